// The chart control's anchor (gdi/CairoPaintAnchor.h): a chart's shapes
// drawn by direct Cairo and Pango calls, with nothing of ours in between.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>

#include "gdi/CairoPaintAnchor.h"

namespace plat::gdi {

namespace {

// Reads the low 24 bits as red, green and blue and ignores the top byte, so whatever is drawn with
// it is opaque: 0xFF8000 gives 1.0, 0.502 and 0.0.
void ChartAnchorSource(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgb(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0);
}

// Cairo's angles run clockwise from the right; the chart's from the top.
double ChartAnchorRadians(double degrees) { return (degrees - 90) * M_PI / 180; }

}  // namespace

bool AnchorPaintChart(uint8_t* pixels, int width, int height, uint32_t background,
                      const std::vector<AnchorChartShape>& shapes, const std::string& family, double size) {
  // The surface draws straight into the caller's memory, so rows must be packed at exactly width *
  // 4 bytes.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_t* cr = cairo_create(surface);
  ChartAnchorSource(cr, background);
  cairo_paint(cr);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, family.c_str());
  // An absolute size is in device units, not points, so no resolution enters into it: size 12 is
  // passed as 12 * PANGO_SCALE.
  pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
  pango_layout_set_font_description(layout, desc);
  // The layout took its own copy of the description in the call above, so this one can go.
  pango_font_description_free(desc);
  for (const AnchorChartShape& s : shapes) {
    ChartAnchorSource(cr, s.fill);
    switch (s.kind) {
      case AnchorChartShape::kRect:
        // Without antialiasing the edges fall on whole pixels. The setting stays on the context,
        // which is why a slice sets its own again.
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_rectangle(cr, s.x, s.y, s.width, s.height);
        cairo_fill(cr);
        break;
      case AnchorChartShape::kSlice:
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        // A current point left by an earlier text would otherwise be joined to the arc's start by
        // a line.
        cairo_new_path(cr);
        // Start 0 with sweep 90 runs from -90 to 0 degrees in Cairo's terms: from the top
        // clockwise to the right.
        cairo_arc(cr, s.cx, s.cy, s.radius, ChartAnchorRadians(s.start), ChartAnchorRadians(s.start + s.sweep));
        if (s.hole > 0) {
          // The inner arc runs backwards from the slice's end, so the closed path outlines a piece
          // of a ring; without a hole, the line to the centre makes a wedge.
          cairo_arc_negative(cr, s.cx, s.cy, s.hole, ChartAnchorRadians(s.start + s.sweep), ChartAnchorRadians(s.start));
        } else {
          cairo_line_to(cr, s.cx, s.cy);
        }
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
      case AnchorChartShape::kText: {
        pango_layout_set_text(layout, s.text.data(), static_cast<int>(s.text.size()));
        int w = 0, h = 0;
        pango_layout_get_pixel_size(layout, &w, &h);
        // Centres the text in its box: width 100 and a text 40 wide start it 30 in. A text larger
        // than the box overhangs on both sides.
        cairo_move_to(cr, s.x + (s.width - w) / 2, s.y + (s.height - h) / 2);
        pango_cairo_show_layout(cr, layout);
        break;
      }
    }
  }
  g_object_unref(layout);
  // Cairo keeps a context's first error, so one look before the context is destroyed covers the
  // drawing calls made on it.
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace plat::gdi
