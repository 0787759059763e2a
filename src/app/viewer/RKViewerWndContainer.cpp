// CRKViewerWndContainer and its tracker CTRView (RKViewerWndContainer.h).
#include "src/app/viewer/RKViewerWndContainer.h"

#include "gdi/AfxGdi.h"
#include "gui/RKPaintManager.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

// No handle: a press on a handle would move one edge of the bar alone,
// and the bar of a panel below the pictures has its bottom-middle handle
// where the user grabs it; its drag then collapsed the panel. Wherever the
// bar is pressed, it moves as a whole.
constexpr UINT kViewerContainerHandles = 0;
// How far around the splitter the pointer still counts as on it.
constexpr int kViewerContainerSlack = 2;

}  // namespace

// ---- the tracker

CTRView::CTRView(LPCRECT lpSrcRect, UINT nStyle, bool bHorizontal)
    : CRectTracker(lpSrcRect, nStyle), m_rcStart(*lpSrcRect), m_bHorizontal(bHorizontal) {}

// With no handle on offer, a press on the bar counts as a hit on its middle, which CRectTracker
// treats as moving the whole rectangle.
UINT CTRView::GetHandleMask() const { return kViewerContainerHandles; }

// The base class adjusts the rectangle on both axes; the axis across the drag is then put back to
// its starting values. An upright bar at left 193, top 1 that is pulled to 150, 20 ends at 150, 1.
void CTRView::AdjustRect(int nHandle, LPRECT lpRect) {
  CRectTracker::AdjustRect(nHandle, lpRect);
  if (m_bHorizontal) {
    lpRect->top = m_rcStart.top;
    lpRect->bottom = m_rcStart.bottom;
  } else {
    lpRect->left = m_rcStart.left;
    lpRect->right = m_rcStart.right;
  }
}

// ---- the panel

BEGIN_MESSAGE_MAP(CRKViewerWndContainer, CWnd)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_SETCURSOR()
ON_WM_LBUTTONDOWN()
ON_COMMAND_RANGE(CRKViewerWndContainer::eCmdSwitchNext, CRKViewerWndContainer::eCmdSwitchPrevTab, OnSwitchPane)
ON_UPDATE_COMMAND_UI_RANGE(CRKViewerWndContainer::eCmdSwitchNext, CRKViewerWndContainer::eCmdSwitchPrevTab,
                           OnUpdateSwitchPane)
END_MESSAGE_MAP()

UINT CRKViewerWndContainer::NotifyMessage() {
  // Windows returns the same number for the same string throughout a session, and the static keeps
  // it after the first call. The value is known only at run time, so a receiver has to compare
  // against it and cannot use it as a case label.
  static const UINT message = ::RegisterWindowMessageW(u"CRKViewerWndContainerMsg");
  return message;
}

CRKViewerWndContainer::CRKViewerWndContainer(CRKViewerWnd* pViewer, int nId, int nSide)
    : m_pViewer(pViewer),
      m_nId(nId),
      m_nSide(nSide),
      m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {
  // Depends on m_nSide and m_nSplitterWidth being initialised already. Even a minimum of zero
  // leaves room for the bar: 6 by 0 on a left or right panel.
  SetMinSize(CSize(0, 0));
  for (LONG command : {LONG(eCmdSwitchNext), LONG(eCmdSwitchPrev), LONG(eCmdSwitchNextTab), LONG(eCmdSwitchPrevTab)})
    m_pHotKeys->AddAccel(command);
}

CRKViewerWndContainer::~CRKViewerWndContainer() {
  // The window goes while this class's handlers and the key manager still exist.
  if (m_hWnd) DestroyWindow();
  m_pHotKeys.reset();
}

void CRKViewerWndContainer::SetChild(CWnd* pChild) {
  // The pointer is borrowed: the panel neither creates nor deletes the child object. It must be
  // replaced or cleared before that object goes away, because layout and focus handling keep using
  // it.
  m_pChild = pChild;
  RecalcLayout();
  if (m_hWnd) Invalidate(FALSE);
}

void CRKViewerWndContainer::SetSide(int nSide) {
  m_nSide = nSide;
  if (!m_hWnd) return;
  RecalcLayout();
  Invalidate(FALSE);
}

void CRKViewerWndContainer::SetMinSize(CSize size) {
  // Callers pass the child's minimum without the bar. 100 by 50 becomes 106 by 50 on a left or
  // right panel and 100 by 56 on a top or bottom one.
  m_minSize = size;
  if (m_nSide == eSideRight || m_nSide == eSideLeft) m_minSize.cx += m_nSplitterWidth;
  if (m_nSide == eSideBottom || m_nSide == eSideTop) m_minSize.cy += m_nSplitterWidth;
}

void CRKViewerWndContainer::RecalcLayout() {
  if (!m_hWnd) return;
  CRect c;
  GetClientRect(&c);
  // The margin is taken off before the bar is placed. In a client area of 200 by 100 with the bar
  // on the right, c runs from 1,1 to 199,99, the bar takes 193 to 199, and the child, shrunk by
  // one more pixel, gets 1,1 to 192,98.
  c.DeflateRect(1, 1);
  const int w = m_nSplitterWidth;
  CRect child;
  switch (m_nSide) {
    case eSideRight:
      m_splitter.SetRect(c.right - w, c.top, c.right, c.bottom);
      child.SetRect(0, 0, c.right - w, c.bottom);
      break;
    case eSideLeft:
      m_splitter.SetRect(0, c.top, w, c.bottom);
      child.SetRect(w, 0, c.right, c.bottom);
      break;
    case eSideBottom:
      m_splitter.SetRect(c.left, c.bottom - w, c.right, c.bottom);
      child.SetRect(0, 0, c.right, c.bottom - w);
      break;
    case eSideTop:
      m_splitter.SetRect(c.left, c.top, c.right, w);
      child.SetRect(0, w, c.right, c.bottom);
      break;
    default:
      // An empty rectangle stands for a panel without a bar: OnPaint then draws none and
      // InSplitter refuses every point.
      m_splitter.SetRectEmpty();
      break;
  }
  child.DeflateRect(1, 1);
  if (m_pChild && m_pChild->GetSafeHwnd()) m_pChild->MoveWindow(&child, TRUE);
}

BOOL CRKViewerWndContainer::PreTranslateMessage(MSG* pMsg) {
  const HWND target = m_pViewer ? m_pViewer->GetSafeHwnd() : nullptr;
  // The keys are translated for the viewer's window, not for this panel, so the viewer is where
  // the resulting command is sent. A key handled here goes no further.
  if (m_pHotKeys && target && VXRMHotKeyManager::IsMessageOfInterest(pMsg->message) &&
      m_pHotKeys->TranslateAcceleratorW(target, pMsg, false, false, nullptr))
    return TRUE;
  return CWnd::PreTranslateMessage(pMsg);
}

void CRKViewerWndContainer::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  RecalcLayout();
}

void CRKViewerWndContainer::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, kBackground);
  if (m_splitter.IsRectEmpty()) return;
  if (!m_bHot) {
    dc.FillSolidRect(&m_splitter, CRKPaintManager::LightenColor(kBackground, 25));
    return;
  }
  dc.FillSolidRect(&m_splitter, CRKPaintManager::LightenColor(kBackground, 32));
  dc.Draw3dRect(&m_splitter, CRKPaintManager::LightenColor(kBackground, 64),
                CRKPaintManager::DarkenColor(kBackground, 16));
}

// OnPaint fills the whole client area, so erasing first would only add flicker.
BOOL CRKViewerWndContainer::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKViewerWndContainer::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  if (m_pChild && m_pChild->GetSafeHwnd()) m_pChild->SetFocus();
  Invalidate(FALSE);
}

void CRKViewerWndContainer::OnKillFocus(CWnd* pNewWnd) {
  CWnd::OnKillFocus(pNewWnd);
  Invalidate(FALSE);
}

bool CRKViewerWndContainer::InSplitter(CPoint point) const {
  if (m_splitter.IsRectEmpty()) return false;
  CRect area = m_splitter;
  // The slack makes the 6-pixel bar 10 pixels wide for the mouse: a bar from 193 to 199 answers
  // from 191 to 200, as PtInRect leaves out the right and bottom edges.
  area.InflateRect(kViewerContainerSlack, kViewerContainerSlack);
  return area.PtInRect(point) != FALSE;
}

void CRKViewerWndContainer::OnMouseMove(UINT nFlags, CPoint point) {
  CWnd::OnMouseMove(nFlags, point);
  if (InSplitter(point)) {
    // A leave request is used up once WM_MOUSELEAVE arrives, so it is renewed at each move over
    // the bar. Without it the bar would stay lit when the pointer goes straight from it to another
    // window.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    ::TrackMouseEvent(&track);
    if (!m_bHot) {
      m_bHot = true;
      Invalidate(FALSE);
    }
  } else if (m_bHot) {
    m_bHot = false;
    Invalidate(FALSE);
  }
}

void CRKViewerWndContainer::OnMouseLeave() {
  m_bHot = false;
  Invalidate(FALSE);
}

BOOL CRKViewerWndContainer::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  CPoint point;
  ::GetCursorPos(&point);
  // WM_SETCURSOR carries no position, so the pointer is read in screen coordinates and converted
  // for InSplitter.
  ScreenToClient(&point);
  if (InSplitter(point)) {
    ::SetCursor(::LoadCursorW(nullptr, IsHorizontal() ? IDC_SIZEWE : IDC_SIZENS));
    return TRUE;
  }
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

void CRKViewerWndContainer::OnLButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDown(nFlags, point);
  if (InSplitter(point)) Drag(point);
}

// The panel's edge facing the pictures follows the splitter.
void CRKViewerWndContainer::Drag(CPoint point) {
  CTRView tracker(&m_splitter, CRectTracker::hatchedBorder, IsHorizontal());
  // Track runs its own message loop until the button is released and returns false when the drag
  // is cancelled, for instance with Escape. The rectangle it leaves is in this panel's client
  // coordinates.
  if (!tracker.Track(this, point, FALSE, GetParent())) return;
  CWnd* parent = GetParent();
  if (!parent) return;
  CRect r;
  GetWindowRect(&r);
  parent->ScreenToClient(&r);
  const CRect& t = tracker.m_rect;
  switch (m_nSide) {
    case eSideRight: r.right = t.left; break;
    case eSideLeft: r.left = r.left + t.right; break;
    case eSideBottom: r.bottom = t.top; break;
    case eSideTop: r.top = r.top + t.top; break;
    default: break;
  }
  SNotify notice{this, r};
  // This has to be a sent message, not a posted one: notice lives on the stack and is gone when
  // Drag returns. The panel does not resize itself; that is left to the receiver.
  parent->SendMessage(NotifyMessage(), 0, reinterpret_cast<LPARAM>(&notice));
  Invalidate(FALSE);
}

void CRKViewerWndContainer::OnSwitchPane(UINT nID) {
  if (!m_pViewer) return;
  const bool previous = nID == eCmdSwitchPrev || nID == eCmdSwitchPrevTab;
  m_pViewer->CyclePaneFocus(previous ? CRKViewerWnd::ePaneFocusPrevious : CRKViewerWnd::ePaneFocusNext);
  Invalidate(FALSE);
}

void CRKViewerWndContainer::OnUpdateSwitchPane(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
