/*
 * Measures and draws text through Pango with hinting switched off. Both entry points build their
 * layout in the same helper, so a measured size and a drawn text follow the same font, wrapping
 * and rounding settings. Each call makes its own layout and releases it before returning.
 */
#include "gdi/PangoMeasureAnchor.h"

#include <pango/pangocairo.h>

namespace plat::gdi {

namespace {

PangoLayout* AnchorUnhintedLayout(const std::string& text, const std::string& family, double pixels, bool bold,
                                  int wrapWidth) {
  PangoContext* context = pango_font_map_create_context(pango_cairo_font_map_get_default());
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  // With metric hinting off as well, glyph advances keep their fractions instead of snapping to
  // whole pixels.
  pango_context_set_round_glyph_positions(context, FALSE);
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, family.c_str());
  // An absolute size is in device units, so no screen resolution enters; 12 pixels become 12 *
  // 1024 = 12288 Pango units.
  pango_font_description_set_absolute_size(desc, pixels * PANGO_SCALE);
  pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  // With a width of zero or less the text breaks only at its own line ends.
  if (wrapWidth > 0) {
    pango_layout_set_width(layout, wrapWidth * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  g_object_unref(context);  // the layout keeps its context
  return layout;
}

}  // namespace

AnchorTextSize AnchorMeasureText(const std::string& text, const std::string& family, double pixels, bool bold,
                                 int wrapWidth) {
  PangoLayout* layout = AnchorUnhintedLayout(text, family, pixels, bold, wrapWidth);
  PangoRectangle logical{};
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  // Adding x gives the right edge measured from the layout's origin, not just the width of the
  // box.
  return AnchorTextSize{logical.x + logical.width, logical.height};
}

bool AnchorShowText(uint8_t* pixels, int width, int height, const std::string& text, const std::string& family,
                    double size, int wrapWidth) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width, height, width * 4);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = AnchorUnhintedLayout(text, family, size, false, wrapWidth);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, 0, 0);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  // Empty text has no width, so it reports false even when cairo met no error.
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS && w > 0 && h > 0;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return ok;
}

}  // namespace plat::gdi
