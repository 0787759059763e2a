#include "gui/RKToolBar.h"

#include "gdi/WindowPaint.h"

BEGIN_MESSAGE_MAP(CRKToolBar, CToolBar)
AFX_WND_ENTRY(WM_WINDOWPOSCHANGING, AfxSig_vp, void (CWnd::*)(WINDOWPOS*), OnWindowPosChanging)
END_MESSAGE_MAP()

CRKToolBar::CRKToolBar() = default;

CRKToolBar::~CRKToolBar() = default;

void CRKToolBar::OnWindowPosChanging(WINDOWPOS* lpwndpos) {
  Default();
  if (lpwndpos && (lpwndpos->flags & SWP_NOMOVE)) return;
  CWnd* parent = GetParent();
  if (parent && parent->m_hWnd) {
    CRect area;
    GetWindowRect(&area);
    parent->ScreenToClient(&area);
    ::RedrawWindow(parent->m_hWnd, &area, nullptr, RDW_INVALIDATE | RDW_ERASE);
  }
  PostMessage(WM_NCPAINT);
}
