// CWnd: the window's place on top and its flashing, each the call of the
// same name on the window's handle (ui/WinUser.h).
#include "ui/AfxWin.h"

void CWnd::BringWindowToTop() { ::BringWindowToTop(m_hWnd); }

BOOL CWnd::FlashWindow(BOOL bInvert) { return ::FlashWindow(m_hWnd, bInvert); }
