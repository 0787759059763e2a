#pragma once
// CRKViewerWndContainer: one of the viewer's four side panels (ids 2 to 5:
// favourites, annotations, categories, thumbnail strip). A plain window
// that hosts one child and shows a 6-pixel splitter on the edge facing the
// pictures (side 2 right, 4 left, 8 bottom, 16 top); dragging the splitter
// sends the viewer "CRKViewerWndContainerMsg" (WPARAM 0, LPARAM an SNotify
// valid during the call) with the panel's proposed window rectangle in the
// viewer's client coordinates, and the viewer keeps the new size. Every
// panel carries the four window-switch keys (45098 to 45101), which move
// the focus from pane to pane through CRKViewerWnd::CyclePaneFocus, so the
// keys work wherever inside a panel the focus is. CTRView is the drag's
// tracker: one axis only, the bar moved as a whole wherever it is pressed.
//
// User-interface thread only. Error rule: without a viewer or a child the
// calls do nothing; a cancelled drag sends nothing.
#include <memory>

#include "ui/AfxWin.h"
#include "ui/RectTracker.h"
#include "win32/Geometry.h"

class CRKViewerWnd;
class VXRMHotKeyManager;

class CTRView : public CRectTracker {
 public:
  // bHorizontal: the splitter moves left and right.
  CTRView(LPCRECT lpSrcRect, UINT nStyle, bool bHorizontal);
  UINT GetHandleMask() const override;
  void AdjustRect(int nHandle, LPRECT lpRect) override;

 private:
  CRect m_rcStart;
  bool m_bHorizontal;
};

class CRKViewerWndContainer : public CWnd {
 public:
  enum ESide : int { eSideRight = 2, eSideLeft = 4, eSideBottom = 8, eSideTop = 16 };
  enum ECommand : UINT { eCmdSwitchNext = 45098, eCmdSwitchPrev = 45099, eCmdSwitchNextTab = 45100, eCmdSwitchPrevTab = 45101 };
  struct SNotify {
    CRKViewerWndContainer* pSender;
    RECT rect;  // the proposed window rectangle, in the viewer's client coordinates
  };
  static constexpr int kSplitterWidth = 6;
  // The panels' first control id (panel n is 200 + n).
  static constexpr UINT kFirstCtrlId = 200;
  static constexpr COLORREF kBackground = COLORREF(0x1E1E1E);
  // "CRKViewerWndContainerMsg".
  static UINT NotifyMessage();

  CRKViewerWndContainer(CRKViewerWnd* pViewer, int nId, int nSide);
  ~CRKViewerWndContainer() override;

  virtual void SetChild(CWnd* pChild);
  virtual void SetSide(int nSide);
  // The splitter width is added along the axis the splitter moves on.
  virtual void SetMinSize(CSize size);
  virtual void RecalcLayout();

  BOOL PreTranslateMessage(MSG* pMsg) override;

  int GetId() const { return m_nId; }
  int GetSide() const { return m_nSide; }
  CWnd* GetChild() const { return m_pChild; }
  CSize GetMinSize() const { return m_minSize; }
  CRect GetSplitterRect() const { return m_splitter; }
  bool IsHot() const { return m_bHot; }
  bool IsHorizontal() const { return m_nSide == eSideRight || m_nSide == eSideLeft; }

 protected:
  void OnSize(UINT nType, int cx, int cy);
  void OnPaint();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnSetFocus(CWnd* pOldWnd);
  void OnKillFocus(CWnd* pNewWnd);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnSwitchPane(UINT nID);
  void OnUpdateSwitchPane(CCmdUI* pCmdUI);
  DECLARE_MESSAGE_MAP()

 private:
  bool InSplitter(CPoint point) const;
  void Drag(CPoint point);

  CRKViewerWnd* m_pViewer;
  int m_nId;
  CWnd* m_pChild = nullptr;
  int m_nSplitterWidth = kSplitterWidth;
  CRect m_splitter;
  bool m_bHot = false;
  int m_nSide;
  CSize m_minSize;
  std::unique_ptr<VXRMHotKeyManager> m_pHotKeys;
};
