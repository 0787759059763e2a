#pragma once
// The filter below the panels of the thesaurus picker (RKThesHierWnd.h):
// CRKThesHierWndFilterBar, an icon and an edit, tells the picker half a
// second after typing stops that its text changed, and that it was cleared
// (a click on the bar, or Escape in the edit 100 ms later); Enter neither
// searches nor clears. CRKThesHierWndFilterResultWnd lists the elements
// found when there are several, each with its full keyword path and a check
// box, in place of the panels; its notices go to the picker.
//
// Notices: "CRKThesHierWndFilterBarMsg" is posted to the picker (wParam
// eNotifyChanged or eNotifyCleared, lParam 0);
// "CRKThesHierWndFilterResultWndMsg" is sent to it (wParam eResultCheck,
// eResultGoto or eResultClose, lParam the CRKThesHierWnd::SHierNotify of
// the entry, valid for the call only).
//
// User-interface thread only; both are children of the picker, which owns
// them and outlives them. Nothing here throws.
#include <memory>
#include <vector>

#include "engine/metabase/VXThesaurus.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "src/app/mdpanel/RKControlCheckListBox.h"
#include "ui/AfxCtrls.h"
#include "ui/AfxWin.h"

class CRKThesHierWnd;

class CRKThesHierWndFilterBar : public CWnd {
 public:
  enum : WPARAM { eNotifyChanged = 0, eNotifyCleared = 1 };
  static constexpr UINT kIDEdit = 100;
  static constexpr int kEditLeft = 22;
  static constexpr UINT kSearchDelay = 500, kClearDelay = 100;
  static constexpr const char16_t* kCueText = u"VXR_MDCONTAINER_PANEL_HIER_FILTERCUE";
  // The bar's icon: picture 0 of the bitmap's strip without a filter, 1
  // with one, 2 pixels in.
  static constexpr LONG kIconBitmap = 10;
  static constexpr int kIconLeft = 2;
  static UINT NotifyMessage();

  class CInnerEdit : public CEdit {
   public:
    enum : UINT_PTR { eTimerSearch = 1, eTimerClear = 2 };
    explicit CInnerEdit(CRKThesHierWndFilterBar* pBar) : m_pBar(pBar) {}
    BOOL PreTranslateMessage(MSG* pMsg) override;
    const CString& GetCueText() const { return m_strCue; }
    // The edit shows the cue while it is empty and without the focus.
    void SetCueText(const CString& strCue);

   protected:
    void OnChange();
    void OnTimer(UINT_PTR nIDEvent);
    void OnDestroy();
    void OnSetFocus(CWnd* pOldWnd);
    void OnKillFocus(CWnd* pNewWnd);
    DECLARE_MESSAGE_MAP()

   private:
    CRKThesHierWndFilterBar* m_pBar;
    CString m_strCue;
  };

  explicit CRKThesHierWndFilterBar(CRKThesHierWnd* pPicker);
  ~CRKThesHierWndFilterBar() override;
  BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID);

  // The edit emptied and the picker told, the bar repainted.
  void ClearFilter();
  CInnerEdit& GetEdit() { return m_edit; }
  int GetHeight() const { return m_nHeight; }
  bool HasText() const { return m_bHasText; }
  // The edit's timer ran out: the picker hears of the text.
  void OnTextSettled();

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSetFocus(CWnd* pOldWnd);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void Notify(WPARAM nCode);

  CRKThesHierWnd* m_pPicker;
  CInnerEdit m_edit;
  int m_nHeight = 20;
  bool m_bHasText = false;
};

class CRKThesHierWndFilterResultWnd : public CRKCommandBarsSiteBase {
 public:
  enum : WPARAM { eResultCheck = 0, eResultGoto = 1, eResultClose = 2 };
  static constexpr UINT kIDList = 100;
  // The result list's menu and its commands.
  static constexpr LONG kMenu = 40136;
  static constexpr UINT kCmdClose = 46275, kCmdGoto = 46276;
  static UINT NotifyMessage();

  // The found elements' paths with their check boxes.
  class CLB : public CRKControlCheckListBox {
   public:
    CLB(CRKThesHierWndFilterResultWnd* pResult, CRKControlContainerWnd* pColorSource)
        : CRKControlCheckListBox(pColorSource), m_pResult(pResult) {}
    void Init() override;

   protected:
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnGoto();
    void OnUpdateGoto(CCmdUI* pCmdUI);
    void OnClose();
    void OnUpdateClose(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

   private:
    CRKThesHierWndFilterResultWnd* m_pResult;
  };

  explicit CRKThesHierWndFilterResultWnd(CRKThesHierWnd* pPicker);
  ~CRKThesHierWndFilterResultWnd() override;
  BOOL Create(const RECT& rect, CWnd* pParentWnd, UINT nID);

  // The elements' paths in the picker's language, their checks from the
  // picker's keywords; with a filter text, of the elements whose name is
  // that text (ignoring case) the one with the shortest path is selected,
  // else the first entry.
  void SetResult(const std::vector<VXThesaurus::SElement>& elements, const CString& strFilter);
  void UpdateChecks();
  const std::vector<VXThesaurus::SElement>& GetElements() const { return m_elements; }
  CLB& GetList() { return m_list; }
  // The picker hears of the entry (eResult...).
  void NotifyPicker(WPARAM nCode, int nEntry);

 protected:
  int OnCreate(LPCREATESTRUCTW lpCreateStruct);
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSetFocus(CWnd* pOldWnd);
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  DECLARE_MESSAGE_MAP()

 private:
  void ApplyCheckStyle();

  CRKThesHierWnd* m_pPicker;
  CLB m_list;
  std::vector<VXThesaurus::SElement> m_elements;
};
