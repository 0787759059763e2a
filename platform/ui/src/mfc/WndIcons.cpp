// CWnd: the window's icons and its system menu, over the window's messages
// and the menus of ui/Menus.h.
#include "ui/AfxWin.h"
#include "ui/Menus.h"

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  return reinterpret_cast<HICON>(
      SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
  return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}

BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const {
  const HMENU menu = ::GetSystemMenu(m_hWnd, bRevert);
  return menu ? CMenu::FromHandle(menu) : nullptr;
}
