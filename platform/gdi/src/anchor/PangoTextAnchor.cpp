/*
 * Draws text with Pango and cairo in two ways: labels filled as glyph outlines into the caller's
 * pixels, and whole pages of cells painted off screen with the time of each page taken. Both reuse
 * one layout for every text, so whatever differs between texts is set again before each is
 * measured and drawn. Both centre a text vertically from its measured height, which must therefore
 * be read after the text and width are set.
 */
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
    // Half of the spare height goes above the text: a box 40 high with text 16 high starts it 12
    // down. Text taller than its box gives a negative offset and sticks out at both ends.
    cairo_move_to(cr, l.x, l.y + (l.height - h) / 2);
    // The glyphs become an ordinary path, so they are filled as shapes rather than shown as cached
    // glyph images.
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

// ---- the file window's anchor
#include <chrono>

namespace plat::gdi {

namespace {
// The top byte of the colour is ignored, so cells are painted opaque.
void AnchorCellsSource(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgb(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0);
}
}  // namespace

// Returns one time in milliseconds for each page, in page order, or an empty list if either cairo
// context ended in an error. The layout and the picture surfaces are made before the clock starts,
// so their setup is not counted.
std::vector<double> AnchorPaintCellPages(int width, int height, uint32_t background,
                                         const std::vector<std::vector<AnchorCell>>& pages, const std::string& family,
                                         double size, const std::vector<AnchorImage>& images) {
  std::vector<double> times;
  // The pictures wrapped once, as a window keeps its decoded thumbnails.
  std::vector<cairo_surface_t*> pictures;
  // These surfaces borrow the callers' pixels without copying. They serve only as sources, so the
  // const_cast leads to no write.
  for (const AnchorImage& image : images)
    pictures.push_back(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels.data())), CAIRO_FORMAT_RGB24, image.width,
        image.height, image.width * 4));
  cairo_surface_t* page = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_surface_t* window = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(page);
  cairo_t* shown = cairo_create(window);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, family.c_str());
  pango_font_description_set_absolute_size(desc, size * PANGO_SCALE);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  for (const auto& cells : pages) {
    const auto start = std::chrono::steady_clock::now();
    AnchorCellsSource(cr, background);
    cairo_paint(cr);
    for (const AnchorCell& c : cells) {
      AnchorCellsSource(cr, c.fill);
      cairo_rectangle(cr, c.x, c.y, c.width, c.height);
      cairo_fill(cr);
      AnchorCellsSource(cr, c.thumbFill);
      cairo_rectangle(cr, c.thumbX, c.thumbY, c.thumbWidth, c.thumbHeight);
      cairo_fill(cr);
      // A negative or too large index means no picture, and the plain thumbnail colour stays. A
      // picture is drawn unscaled from the thumbnail's corner and cut at its rectangle.
      if (c.thumbImage >= 0 && c.thumbImage < static_cast<int>(pictures.size())) {
        cairo_set_source_surface(cr, pictures[c.thumbImage], c.thumbX, c.thumbY);
        cairo_rectangle(cr, c.thumbX, c.thumbY, c.thumbWidth, c.thumbHeight);
        cairo_fill(cr);
      }
      pango_layout_set_text(layout, c.text.data(), static_cast<int>(c.text.size()));
      pango_layout_set_width(layout, static_cast<int>(c.textWidth * PANGO_SCALE));
      int w = 0, h = 0;
      pango_layout_get_pixel_size(layout, &w, &h);
      cairo_move_to(cr, c.textX, c.textY + (c.textHeight - h) / 2);
      AnchorCellsSource(cr, 0xFFC0C0C0u);
      pango_cairo_show_layout(cr, layout);
    }
    // The finished page is copied to a second surface inside the timed span, so a time covers both
    // the drawing and the copy.
    cairo_surface_flush(page);
    cairo_set_source_surface(shown, page, 0, 0);
    cairo_paint(shown);
    cairo_surface_flush(window);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS && cairo_status(shown) == CAIRO_STATUS_SUCCESS;
  g_object_unref(layout);
  // The context may still hold a picture as its source; cairo counts references, so that surface
  // lives until the context goes.
  for (cairo_surface_t* picture : pictures) cairo_surface_destroy(picture);
  cairo_destroy(shown);
  cairo_destroy(cr);
  cairo_surface_destroy(window);
  cairo_surface_destroy(page);
  if (!ok) times.clear();
  return times;
}

}  // namespace plat::gdi
// ----
