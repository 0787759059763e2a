// InitCommonControlsEx: the classes are registered when the library loads.
#include "ui/CommonCtrls.h"

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce) {
  return picce && picce->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}
