// Painting on request: the headless layer has no update regions.
#include "ui/WinUser.h"

BOOL UpdateWindow(HWND hWnd) {
  if (!IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  SendMessageW(hWnd, WM_PAINT, 0, 0);
  return TRUE;
}
