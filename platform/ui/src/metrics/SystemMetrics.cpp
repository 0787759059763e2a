// The system metrics the program asks for: the shell's icon sizes, which
// the icon provider draws at.
#include "ui/WinUser.h"

int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}
