/*
 * Draws closed shapes with cairo straight into the caller's 32-bit pixels, in list order, so later
 * shapes cover earlier ones. Each shape sets its own matrix, path and colours on one shared
 * context. Cairo keeps the first error it meets, so one status check at the end covers the whole
 * list.
 */
#include "gdi/CairoPathAnchor.h"

#include <cairo.h>

#include <cstddef>

namespace plat::gdi {

namespace {

void AnchorPathSource(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
}

}  // namespace

bool AnchorFillAndStrokePaths(uint8_t* pixels, int width, int height, const std::vector<AnchorPathShape>& shapes) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  for (const AnchorPathShape& shape : shapes) {
    const double* m = shape.matrix;
    cairo_matrix_t matrix;
    // The same half-pixel shift the layer applies, so both draw the same pixels.
    cairo_matrix_init(&matrix, m[0], m[1], m[2], m[3], m[4] + 0.5, m[5] + 0.5);
    cairo_set_matrix(cr, &matrix);
    cairo_new_path(cr);
    // xy holds x, y pairs: a start point, then three points for each curve or one for each line,
    // so 14 floats are 7 points, or two curves.
    const size_t n = shape.xy.size() / 2;
    cairo_move_to(cr, shape.xy[0], shape.xy[1]);
    for (size_t i = 1; i < n; i += shape.curves ? 3 : 1) {
      const float* p = &shape.xy[2 * i];
      if (shape.curves) {
        cairo_curve_to(cr, p[0], p[1], p[2], p[3], p[4], p[5]);
      } else {
        cairo_line_to(cr, p[0], p[1]);
      }
    }
    cairo_close_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    AnchorPathSource(cr, shape.fill);
    // The path is kept here because the stroke below uses it again.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, shape.width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 10.0);
    AnchorPathSource(cr, shape.stroke);
    cairo_stroke(cr);
  }
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace plat::gdi
