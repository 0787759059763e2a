// The filter witness: one direct Cairo paint (see CairoFilterAnchor.h).
#include "gdi/CairoFilterAnchor.h"

#include <cairo.h>

#include <cstring>

namespace plat::gdi {

namespace {

cairo_filter_t FilterAnchorCairo(AnchorFilter filter) {
  switch (filter) {
    case AnchorFilter::Nearest: return CAIRO_FILTER_NEAREST;
    case AnchorFilter::Bilinear: return CAIRO_FILTER_BILINEAR;
    case AnchorFilter::Good: return CAIRO_FILTER_GOOD;
    case AnchorFilter::Best: return CAIRO_FILTER_BEST;
  }
  // Reached only by a value that is none of the enumerators.
  return CAIRO_FILTER_GOOD;
}

}  // namespace

bool AnchorPaintFiltered(const uint8_t* source, int width, int height, uint8_t* destination, int targetWidth,
                         int targetHeight, AnchorFilter filter) {
  cairo_surface_t* from = cairo_image_surface_create_for_data(const_cast<uint8_t*>(source), CAIRO_FORMAT_ARGB32, width,
                                                              height, width * 4);
  // The paint below blends over what is there, so old pixels would show through a translucent
  // source. The size_t cast comes first to keep the product out of int arithmetic.
  std::memset(destination, 0, size_t(targetWidth) * targetHeight * 4);
  cairo_surface_t* to =
      cairo_image_surface_create_for_data(destination, CAIRO_FORMAT_ARGB32, targetWidth, targetHeight, targetWidth * 4);
  cairo_t* cr = cairo_create(to);
  // Maps the source's size onto the whole target: 100 pixels to 250 is a factor of 2.5. Neither
  // source dimension may be 0.
  cairo_scale(cr, double(targetWidth) / width, double(targetHeight) / height);
  cairo_set_source_surface(cr, from, 0, 0);
  // The filter belongs to the pattern that setting the source has just made, so it has to be set
  // after it.
  cairo_pattern_set_filter(cairo_get_source(cr), FilterAnchorCairo(filter));
  // Samples past the border repeat the edge pixels; otherwise the filter would mix transparency
  // into the target's rim.
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_flush(to);
  cairo_surface_destroy(to);
  cairo_surface_destroy(from);
  return ok;
}

}  // namespace plat::gdi
