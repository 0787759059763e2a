#include "gui/RKToolBar.h"

#include "gdi/WindowPaint.h"
#include "ui/Mouse.h"

BEGIN_MESSAGE_MAP(CRKToolBar, CToolBar)
AFX_WND_ENTRY(WM_WINDOWPOSCHANGING, AfxSig_vp, void (CWnd::*)(WINDOWPOS*), OnWindowPosChanging)
END_MESSAGE_MAP()

CRKToolBar::CRKToolBar() = default;

CRKToolBar::~CRKToolBar() = default;

void CRKToolBar::OnWindowPosChanging(WINDOWPOS* lpwndpos) {
  Default();
  if (lpwndpos && (lpwndpos->flags & SWP_NOMOVE)) return;
  if (HWND parent = ::GetParent(m_hWnd)) {
    CRect area;
    GetWindowRect(&area);
    ::ScreenToClient(parent, reinterpret_cast<LPPOINT>(&area.left));
    ::ScreenToClient(parent, reinterpret_cast<LPPOINT>(&area.right));
    ::RedrawWindow(parent, &area, nullptr, RDW_INVALIDATE | RDW_ERASE);
  }
  PostMessage(WM_NCPAINT);
}
