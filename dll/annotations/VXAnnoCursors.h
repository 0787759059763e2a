#pragma once
// The library's eleven cursor resources (ids 130 to 140, 32 x 32
// monochrome), registered under the library's module when it loads.
#include "annotations/RKAnnoExport.h"
#include "win32/WinTypes.h"

struct HICON__;

namespace VXAnnoCursors {
constexpr UINT kRotate = 130;      // circular arrow
constexpr UINT kPoint = 131;       // thin cross
constexpr UINT kMove = 132;        // hand
constexpr UINT kSizeWE = 133;      // horizontal double arrow
constexpr UINT kSizeNS = 134;      // vertical double arrow
constexpr UINT kSizeNESW = 135;    // upper right to lower left
constexpr UINT kSizeNWSE = 136;    // upper left to lower right
constexpr UINT kFirst = 130;
constexpr UINT kLast = 140;

// The module the cursors are registered under.
RKANNO_API HMODULE ModuleHandle();
// The cursor with that id from the library's resources (null when unknown).
RKANNO_API HICON__* Load(UINT id);
}  // namespace VXAnnoCursors
