// The system metrics the program asks for: the shell's icon sizes, which
// the icon provider draws at; and the window colours.
#include "ui/WinUser.h"

#include "win32/Gdi.h"

int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}

COLORREF GetSysColor(int nIndex) {
  switch (nIndex) {
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    default: return static_cast<COLORREF>(0);
  }
}
