#pragma once
// GetGuiResources: the counts of a process's GDI and USER objects.
//
// Nothing here keeps such objects in a kernel table that could be counted:
// windows are our own handles and drawing goes through Cairo. The answer is
// therefore the one Windows gives for a process that owns no GUI objects:
// 0 for each count. The arguments are still checked as Windows checks them.
#include "ui/Export.h"
#include "win32/WinTypes.h"

#define GR_GDIOBJECTS 0
#define GR_USEROBJECTS 1
#define GR_GDIOBJECTS_PEAK 2
#define GR_USEROBJECTS_PEAK 4

// 0 for every count of the current process (GetCurrentProcess()); 0 with
// ERROR_INVALID_HANDLE for any other process handle and ERROR_INVALID_PARAMETER
// for a flag other than the four above.
UIP_API DWORD GetGuiResources(HANDLE hProcess, DWORD uiFlags);
