#pragma once
// CVXPIPEffectControlWnd: the scrolling child window of the export's
// effects page in which the user switches the effects of a queue on and
// off and tunes their parameters. One group per effect, in the queue's
// order: a header row (check box and title) and a row per visible
// parameter (VXPIPEffectControl.h). A switched-off effect collapses to its
// header.
//
// The window edits the effects in place through the queue's shared
// pointers and keeps them alive while it shows them; it stores and loads
// nothing. After every change it posts the registered message
// "CVXPIPEffectControlWndMsg" (wParam 0, lParam 0) to its owner, or its
// parent without one; the owner coalesces them (a slider drag posts one per
// step).
//
// Child ids come from the window's own counter in blocks, one block per
// row, so no two children share an id however many groups and rows there
// are; rows match notifications by the control's window handle.
//
// Messages are offered to the rows only while the routing flag is set:
// it is off while groups are built or cleared.
//
// GUI thread only. Error rule: nothing throws out of the window; Clear
// swallows what a row's destruction throws.
#include <memory>
#include <vector>

#include "imaging/VXPIPEffectQueue.h"
#include "ui/AfxWin.h"
#include "win32/Gdi.h"

class CVXPIPEffectControl;
class CVXPIPEffectControlBase;
class CVXPIPEffectControlHeader;

class CVXPIPEffectControlWnd : public CWnd {
 public:
  static constexpr const char16_t* kMessageName = u"CVXPIPEffectControlWndMsg";
  static constexpr int kLabelWidthMax = 150;
  static constexpr int kGroupGap = 4;
  static constexpr int kRowGap = 4;
  static constexpr int kFirstControlID = 1000;

  struct SEffectGroup {
    SEffectGroup(int nGroupID, CVXPIPEffectControlWnd* pOwner, VXPIPEffectPtr pEffect);
    ~SEffectGroup();
    SEffectGroup(const SEffectGroup&) = delete;
    SEffectGroup& operator=(const SEffectGroup&) = delete;

    int nGroupID;
    CVXPIPEffectControlWnd* pOwner;
    CVXPIPEffectControlHeader* pHeader = nullptr;
    VXPIPEffectPtr pEffect;
    std::vector<CVXPIPEffectControl*> rows;
    int x = 0, y = 0, width = 0, height = 0;
  };
  typedef std::shared_ptr<SEffectGroup> SEffectGroupPtr;

  // The six colours of the window.
  struct SColors {
    COLORREF background{}, text{}, disabledText{};
    COLORREF headerBackground{}, headerText{}, headerDisabledText{};
  };

  CVXPIPEffectControlWnd();
  ~CVXPIPEffectControlWnd() override;

  // The registered change message.
  static UINT ChangeMessage();

  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  // Every group anew from the queue (null: none).
  void SetEffectQueue(VXPIPEffectQueuePtr pQueue);
  void Clear();
  // The groups one below the other; bKeepPos keeps the scroll position,
  // pulled back to the new maximum.
  void RecalcLayout(bool bKeepPos);

  virtual void OnControlChanged(CVXPIPEffectControl* pRow);
  virtual void OnEffectToggled();

  // ---- for the rows
  // A block of nCount ids of its own.
  int AllocateControlIDs(int nCount);
  const SColors& GetColors() const { return m_colors; }
  // Label width for the client width: a third, at most kLabelWidthMax.
  static int LabelWidthFor(int nClientWidth);
  // ----

  const std::vector<SEffectGroupPtr>& GetGroups() const { return m_groups; }
  int GetTotalHeight() const { return m_nTotalHeight; }
  int GetScrollPosition() const { return m_nScrollPos; }
  int GetClientWidth() const { return m_nClientWidth; }

 protected:
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSize(UINT nType, int cx, int cy);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnDestroy();
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

 private:
  void SetColors();
  SEffectGroupPtr BuildGroup(int nGroupID, const VXPIPEffectPtr& pEffect);
  void LayoutGroup(SEffectGroup& group);
  // The group's height as laid out: full when its effect is on, else the header's.
  static int ShownHeight(const SEffectGroup& group);
  void PostChange();
  bool IsHeaderCheckBox(HWND hwnd) const;

  int m_nClientWidth = 0;
  int m_nTotalHeight = 0;
  SColors m_colors;
  CBrush m_brBackground;
  CBrush m_brHeader;
  bool m_bRouting = false;
  int m_nScrollPos = 0;
  int m_nNextControlID = kFirstControlID;
  std::vector<SEffectGroupPtr> m_groups;
};
