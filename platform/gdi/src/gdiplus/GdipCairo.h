#pragma once
// How the vector-drawing layer hands paths and pens to Cairo.
#include <cairo.h>

#include <vector>

#include "gdi/GdiPlus.h"

namespace Gdiplus {

// Adds the figures to Cairo's current path (in its current user space).
void GdipAppendPath(cairo_t* cr, const std::vector<PointF>& points, const std::vector<BYTE>& types);

// Line width, dashes, joins and the line cap Cairo gives every end: the dash
// cap on dashed pens, else the pen's start cap where Cairo has its like
// (anchor caps are drawn apart). width is the stroke width in user units.
void GdipApplyPen(cairo_t* cr, const Pen& pen, double width);

// Half the size of anchor caps on a stroke of the width: four widths
// across, six units at least.
inline double GdipAnchorHalfSize(double width) { return width * 2 > 3 ? width * 2 : 3; }

// A context for hit tests and text outlines on this thread, on an unbounded
// surface: identity transform, no path, no error state.
cairo_t* GdipScratchContext();

}  // namespace Gdiplus
