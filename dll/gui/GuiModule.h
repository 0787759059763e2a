#pragma once
// The library's own module: its resources (dialogs, cursors) are registered
// under it, so a program's resource of the same id is never taken for one
// of the library's.
#include "gui/RKGuiExport.h"
#include "win32/WinTypes.h"

RKGUI_API HINSTANCE RKGuiModule();
