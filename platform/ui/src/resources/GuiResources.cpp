/*
 * Reports zero objects for the current process; failures return zero too, so only the last error
 * set here tells them apart.
 */
#include "ui/GuiResources.h"

#include "win32/Memory.h"
#include "win32/WinError.h"

DWORD GetGuiResources(HANDLE hProcess, DWORD uiFlags) {
  if (hProcess != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  switch (uiFlags) {
    case GR_GDIOBJECTS:
    case GR_USEROBJECTS:
    case GR_GDIOBJECTS_PEAK:
    case GR_USEROBJECTS_PEAK:
      return 0;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
}
