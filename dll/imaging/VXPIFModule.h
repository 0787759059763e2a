#pragma once
// This library's module handle: the address its image is loaded at, which
// GetModuleFileNameW takes and under which the library registers its resources.
#include "win32/WinTypes.h"

HMODULE VXPIFModuleHandle();
