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
// The rectangles in order, each in its colour, as as many PaintSolidRect (or
// PaintSolidDeviceRect) calls paint them, with one look-up of the DC and one
// hold of its pixels for all: a frame's sides and a gradient's bands cost
// each call's look-up more than their pixels.
BOOL PaintSolidRects(HDC hdc, const RECT* rects, const COLORREF* colors, size_t count, bool device = false);

}  // namespace plat::gdi
