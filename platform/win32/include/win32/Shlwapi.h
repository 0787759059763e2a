#pragma once
#include "win32/Export.h"
#include "win32/WinTypes.h"

// The shell's logical order: digit runs compare by their value, other text by
// the user's locale ignoring case.
WIN32P_API int StrCmpLogicalW(LPCWSTR a, LPCWSTR b);

namespace plat {
// The value of a decimal digit of any script (Unicode category Nd), or -1 for
// any other code unit.
WIN32P_API int DecimalDigitValue(char16_t c);
}  // namespace plat
