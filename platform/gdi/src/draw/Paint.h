#pragma once
// Painting for the MFC classes of this layer, beside the GDI calls.
#include "gdi/WinGdi.h"

namespace plat::gdi {

// Fills [left, right) x [top, bottom) of what the DC draws into with the
// colour, as GDI fills (alpha 0, nothing outside the bitmap).
// The rectangle is in the DC's logical units; PaintSolidDeviceRect takes
// device pixels (for callers that mapped it already).
BOOL PaintSolidRect(HDC hdc, const RECT& rect, COLORREF color);
BOOL PaintSolidDeviceRect(HDC hdc, const RECT& rect, COLORREF color);

}  // namespace plat::gdi
