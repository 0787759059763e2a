#include "gdi/PangoTextAnchor.h"

#include <cairo.h>
#include <pango/pangocairo.h>

namespace plat::gdi {

bool AnchorFillTextLabels(uint8_t* pixels, int width, int height, const std::vector<AnchorTextLabel>& labels) {
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  for (const auto& l : labels) {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, l.family.c_str());
    pango_font_description_set_absolute_size(desc, l.size * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, l.text.data(), static_cast<int>(l.text.size()));
    pango_layout_set_width(layout, static_cast<int>(l.width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    cairo_new_path(cr);
    cairo_move_to(cr, l.x, l.y + (l.height - h) / 2);
    pango_cairo_layout_path(cr, layout);
    cairo_set_source_rgba(cr, ((l.fill >> 16) & 0xFF) / 255.0, ((l.fill >> 8) & 0xFF) / 255.0, (l.fill & 0xFF) / 255.0,
                          (l.fill >> 24) / 255.0);
    cairo_fill(cr);
  }
  g_object_unref(layout);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace plat::gdi
