/*
 * Reads PDF files back through Poppler, giving the title and page sizes or the colour at one point
 * of a rendered page. Each call opens the document afresh and releases it before returning, so no
 * state is kept between calls.
 */
#include "gdi/PopplerPdfWitness.h"

#include <cairo.h>
#include <glib.h>
#include <poppler.h>

namespace plat::gdi {

namespace {

// Returns a document the caller must unref, or null when the path gives no URI or the file does
// not open. GLib makes a URI only from an absolute path, so a relative one also ends in null.
PopplerDocument* WitnessOpenPdf(const std::string& path) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (!uri) {
    g_clear_error(&error);
    return nullptr;
  }
  PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, &error);
  g_free(uri);
  g_clear_error(&error);
  return document;
}

}  // namespace

WitnessPdf WitnessReadPdf(const std::string& path) {
  WitnessPdf pdf;
  PopplerDocument* document = WitnessOpenPdf(path);
  if (!document) return pdf;
  pdf.readable = true;
  if (gchar* title = poppler_document_get_title(document)) {
    pdf.title = title;
    g_free(title);
  }
  const int count = poppler_document_get_n_pages(document);
  for (int i = 0; i < count; ++i) {
    PopplerPage* page = poppler_document_get_page(document, i);
    WitnessPdfPage size;
    poppler_page_get_size(page, &size.width, &size.height);
    pdf.pages.push_back(size);
    g_object_unref(page);
  }
  g_object_unref(document);
  return pdf;
}

// The page is rendered at one pixel per point, with x and y counted from the top left. A sampled
// colour has a zero top byte, so white on the page is 0x00FFFFFF, while 0xFFFFFFFF means that
// nothing was sampled.
uint32_t WitnessPdfColor(const std::string& path, int index, double x, double y) {
  PopplerDocument* document = WitnessOpenPdf(path);
  if (!document) return 0xFFFFFFFFu;
  uint32_t color = 0xFFFFFFFFu;
  if (PopplerPage* page = poppler_document_get_page(document, index)) {
    double width = 0, height = 0;
    poppler_page_get_size(page, &width, &height);
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width + 0.5), static_cast<int>(height + 0.5));
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    poppler_page_render(page, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const int px = static_cast<int>(x), py = static_cast<int>(y);
    if (px >= 0 && py >= 0 && px < cairo_image_surface_get_width(surface) &&
        py < cairo_image_surface_get_height(surface)) {
      const auto* row = cairo_image_surface_get_data(surface) + py * cairo_image_surface_get_stride(surface);
      // The top byte of an RGB24 pixel is undefined in cairo, so it is masked off.
      color = reinterpret_cast<const uint32_t*>(row)[px] & 0xFFFFFFu;
    }
    cairo_surface_destroy(surface);
    g_object_unref(page);
  }
  g_object_unref(document);
  return color;
}

}  // namespace plat::gdi
