// The command bars' pop-up menu over TrackPopupMenuEx.
#include "ui/XTPCommandBars.h"

#include "ui/MenuCmdUI.h"

namespace {
// The owner's update handlers set the items of the menu and of its pop-ups
// before it shows, as the command bars' pop-up asks its owner for each of
// its controls. Items without a handler keep their state: the owner may
// carry out more than it updates.
void XTPCommandBarsUpdateItems(HMENU menu, CWnd* owner, int depth) {
  if (depth > 32) return;
  AfxUpdateMenuItems(menu, owner, FALSE);
  for (int i = 0, count = ::GetMenuItemCount(menu); i < count; ++i)
    if (HMENU sub = ::GetSubMenu(menu, i)) XTPCommandBarsUpdateItems(sub, owner, depth + 1);
}
}  // namespace

BOOL CXTPCommandBars::TrackPopupMenu(CMenu* pMenu, UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT rcExclude,
                                     CWnd* pWndOwner, CXTPCommandBars*) {
  CWnd* owner = pWndOwner ? pWndOwner : pWnd;
  if (!pMenu || !::IsMenu(pMenu->GetSafeHmenu()) || !owner || !::IsWindow(owner->GetSafeHwnd())) return FALSE;
  // A frame updates each pop-up itself as it opens (WM_INITMENUPOPUP).
  if (!(nFlags & TPM_NONOTIFY) && !dynamic_cast<CFrameWnd*>(owner))
    XTPCommandBarsUpdateItems(pMenu->GetSafeHmenu(), owner, 0);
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
