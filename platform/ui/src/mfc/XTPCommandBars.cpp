// The command bars' pop-up menu over TrackPopupMenuEx.
#include "ui/XTPCommandBars.h"

BOOL CXTPCommandBars::TrackPopupMenu(CMenu* pMenu, UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT rcExclude,
                                     CWnd* pWndOwner, CXTPCommandBars*) {
  CWnd* owner = pWndOwner ? pWndOwner : pWnd;
  if (!pMenu || !::IsMenu(pMenu->GetSafeHmenu()) || !owner || !::IsWindow(owner->GetSafeHwnd())) return FALSE;
  TPMPARAMS params{sizeof(TPMPARAMS), rcExclude ? *rcExclude : RECT{}};
  SetLastError(ERROR_SUCCESS);
  const BOOL command = ::TrackPopupMenuEx(pMenu->GetSafeHmenu(), nFlags | TPM_RETURNCMD, x, y, owner->GetSafeHwnd(),
                                          rcExclude ? &params : nullptr);
  // Handlers run while the menu is open may leave errors of their own: only
  // a thread that cannot show menus makes the call fail.
  if (command == 0 && GetLastError() == ERROR_NOT_SUPPORTED) return FALSE;
  if (nFlags & TPM_RETURNCMD) return command;
  if (command && !(nFlags & TPM_NONOTIFY)) owner->PostMessage(WM_COMMAND, static_cast<WPARAM>(command) & 0xFFFF, 0);
  return TRUE;
}
