#pragma once
#include "win32/Export.h"
#include "win32/WinTypes.h"

// The shell's logical order: digit runs compare by their value, other text by
// the user's locale ignoring case.
WIN32P_API int StrCmpLogicalW(LPCWSTR a, LPCWSTR b);
