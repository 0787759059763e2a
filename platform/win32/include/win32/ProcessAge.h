#pragma once
// How long the current process has run, for start-up timings.
#include "win32/Export.h"
#include "win32/WinTypes.h"

namespace plat {

// Milliseconds from the process's start (as the kernel recorded it, to its
// clock tick) to now, on the boot-time clock GetTickCount64 reads; 0 when
// the start cannot be read.
WIN32P_API ULONGLONG ProcessAgeMilliseconds();

}  // namespace plat
