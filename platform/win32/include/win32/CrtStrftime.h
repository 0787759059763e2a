#pragma once
// The C run time's wide strftime on char16_t text, with MSVC's conversions
// and its '#' flag (%#d: the day without a leading zero). Names and the
// AM/PM designators follow the run time's current locale (as _wsetlocale
// set it; English in the "C" locale).
#include <ctime>

#include "win32/Export.h"

// Writes at most maxsize characters including the terminator and returns
// the characters written without it. 0 when the result does not fit, the
// format holds an unknown conversion or a field the conversion needs is out
// of range (errno EINVAL); the buffer then holds the empty text.
WIN32P_API size_t wcsftime(char16_t* strDest, size_t maxsize, const char16_t* format, const struct tm* timeptr);
