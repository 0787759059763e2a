// Painting on request: a window that is not on the screen has no update
// region and paints when asked; one on the screen paints its update region
// and its widget shows it at once.
#include "ui/WinUser.h"
#include "user/GuiHost.h"

BOOL UpdateWindow(HWND hWnd) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!plat::ui::detail::UpdateWindowOnScreen(hWnd)) SendMessageW(hWnd, WM_PAINT, 0, 0);
  return TRUE;
}

void plat::ui::ShowSurfaceChange(HWND hWnd, const RECT& rect) {
  // The widget shows the surface again there; the update region stays as it is.
  if (!IsWindow(hWnd) || detail::ShownByPaintingWindow(hWnd, rect)) return;
  if (detail::GuiHost* host = detail::RunningGuiHost()) host->WindowInvalidated(hWnd, rect, false);
}
