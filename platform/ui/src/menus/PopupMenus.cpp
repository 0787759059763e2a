// Pop-up menus: TrackPopupMenu's checks, the place of the menu on the
// monitor, and the command it gives. The toolkit shows the menu and runs
// its loop (GuiHost::TrackPopup).
#include <algorithm>

#include "ui/Menus.h"
#include "ui/Monitors.h"
#include "user/GuiHost.h"

namespace {

// The monitor's work area that holds the point.
RECT PopupMenusWorkArea(POINT pt) {
  const RECT at{pt.x, pt.y, pt.x + 1, pt.y + 1};
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(MonitorFromRect(&at, MONITOR_DEFAULTTONEAREST), &info)) return info.rcWork;
  return RECT{0, 0, 1920, 1080};
}

LONG PopupMenusClamp(LONG start, LONG size, LONG low, LONG high) { return std::max(low, std::min(start, high - size)); }

bool PopupMenusOverlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

POINT plat::ui::PopupMenuPosition(POINT pt, SIZE size, UINT flags, const RECT* exclude, const RECT& workArea) {
  POINT at = pt;
  if (flags & TPM_RIGHTALIGN)
    at.x -= size.cx;
  else if (flags & TPM_CENTERALIGN)
    at.x -= size.cx / 2;
  if (flags & TPM_BOTTOMALIGN)
    at.y -= size.cy;
  else if (flags & TPM_VCENTERALIGN)
    at.y -= size.cy / 2;
  at.x = PopupMenusClamp(at.x, size.cx, workArea.left, workArea.right);
  at.y = PopupMenusClamp(at.y, size.cy, workArea.top, workArea.bottom);
  if (!exclude) return at;
  const RECT menu{at.x, at.y, at.x + size.cx, at.y + size.cy};
  if (!PopupMenusOverlap(menu, *exclude)) return at;
  // Off the rectangle on the side that has room: below (right of) it
  // first, else above (left of) it.
  if (flags & TPM_VERTICAL) {
    if (exclude->bottom + size.cy <= workArea.bottom)
      at.y = exclude->bottom;
    else if (exclude->top - size.cy >= workArea.top)
      at.y = exclude->top - size.cy;
  } else {
    if (exclude->right + size.cx <= workArea.right)
      at.x = exclude->right;
    else if (exclude->left - size.cx >= workArea.left)
      at.x = exclude->left - size.cx;
  }
  return at;
}

BOOL TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS lptpm) {
  if (!IsMenu(hMenu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  plat::ui::detail::GuiHost* host = plat::ui::detail::GuiThreadHost();
  if (!host) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const bool notify = !(uFlags & TPM_NONOTIFY);
  // The owner's update handlers set the items before the menu is measured.
  if (notify) SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(hMenu), 0);
  if (!IsMenu(hMenu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  const POINT pt{x, y};
  const RECT* exclude = lptpm && lptpm->cbSize >= sizeof(TPMPARAMS) ? &lptpm->rcExclude : nullptr;
  const POINT topLeft =
      plat::ui::PopupMenuPosition(pt, host->PopupSize(hMenu), uFlags, exclude, PopupMenusWorkArea(pt));
  const UINT command = host->TrackPopup(hMenu, uFlags, topLeft, hwnd);
  if (notify) SendMessageW(hwnd, WM_MENUSELECT, 0xFFFF0000u, 0);
  if (uFlags & TPM_RETURNCMD) return static_cast<BOOL>(command);
  if (command == 0) return FALSE;
  if (notify) PostMessageW(hwnd, WM_COMMAND, command & 0xFFFF, 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int, HWND hWnd, const RECT*) {
  return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}
