/*
 * Replays path points as Cairo path calls, turns a pen into Cairo stroke settings, and keeps a
 * reusable scratch context for each thread. The path and pen functions only prepare the context
 * they are given: its transform, source and the stroke itself are left to the caller. Contexts are
 * reused between calls, so the pen's settings are written in full each time.
 */
#include "gdiplus/GdipCairo.h"

#include <memory>

namespace Gdiplus {

// types must be at least as long as points, since it is indexed without a check.
void GdipAppendPath(cairo_t* cr, const std::vector<PointF>& points, const std::vector<BYTE>& types) {
  const size_t n = points.size();
  for (size_t i = 0; i < n; ++i) {
    const BYTE kind = types[i] & PathPointTypePathTypeMask;
    if (kind == PathPointTypeStart) {
      cairo_move_to(cr, points[i].X, points[i].Y);
    } else if (kind == PathPointTypeBezier && i + 2 < n) {
      cairo_curve_to(cr, points[i].X, points[i].Y, points[i + 1].X, points[i + 1].Y, points[i + 2].X,
                     points[i + 2].Y);
      // A curve uses up three points. Moving i to the last of them also makes the close test below
      // read that point's flag, where a figure ending in a curve carries it.
      i += 2;
    } else {
      cairo_line_to(cr, points[i].X, points[i].Y);
    }
    if (types[i] & PathPointTypeCloseSubpath) cairo_close_path(cr);
  }
}

void GdipApplyPen(cairo_t* cr, const Pen& pen, double width) {
  cairo_set_line_width(cr, width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, 10.0);
  const INT count = pen.GetDashPatternCount();
  if (pen.GetDashStyle() != DashStyleSolid && count > 0) {
    std::vector<REAL> pattern(static_cast<size_t>(count));
    pen.GetDashPattern(pattern.data(), count);
    std::vector<double> dashes(pattern.begin(), pattern.end());
    // Pattern lengths are in pen widths, Cairo's in user units: {3, 1} at width 4 becomes {12, 4}.
    for (double& d : dashes) d *= width;
    // Round dash caps add half a width at each end of a dash; the lengths
    // stay those of the pattern.
    cairo_set_dash(cr, dashes.data(), count, pen.GetDashOffset() * width);
    cairo_set_line_cap(cr, pen.GetDashCap() == DashCapRound ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    return;
  }
  // Clears dashes an earlier pen may have left on the context.
  cairo_set_dash(cr, nullptr, 0, 0);
  switch (pen.GetStartCap()) {
    case LineCapSquare: cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE); break;
    case LineCapRound: cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND); break;
    default: cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT); break;
  }
}

namespace {

struct CairoScratch {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  ~CairoScratch() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
  }
};

}  // namespace

cairo_t* GdipScratchContext() {
  thread_local CairoScratch scratch;
  // A Cairo context never recovers from an error, so a failed one is replaced.
  if (scratch.cr && cairo_status(scratch.cr) != CAIRO_STATUS_SUCCESS) {
    cairo_destroy(scratch.cr);
    scratch.cr = nullptr;
  }
  // Unbounded: text outlines traced here may lie anywhere (Pango skips
  // glyphs outside the clip).
  if (!scratch.surface) scratch.surface = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
  if (!scratch.cr) scratch.cr = cairo_create(scratch.surface);
  cairo_identity_matrix(scratch.cr);
  cairo_new_path(scratch.cr);
  return scratch.cr;
}

}  // namespace Gdiplus
