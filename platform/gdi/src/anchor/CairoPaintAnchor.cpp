/*
 * Composes pictures with plain Cairo calls in pixel buffers the caller owns: blending, scaling,
 * tiling, zooming and a timed slide. Each function wraps its buffers in image surfaces without
 * copying, draws through one context, reads that context's status and then releases everything, so
 * no state passes from one call to another. Rows are packed at width * 4 bytes, and the sources
 * are only read: their const is cast away because Cairo takes a plain pointer.
 */
#include "gdi/CairoPaintAnchor.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace plat::gdi {

// Blends source over destination, both of the same size with premultiplied alpha. constantAlpha
// weakens the whole source further: 128 multiplies it by about 0.502, and 0 leaves the destination
// as it was.
bool AnchorPaintOver(const uint8_t* source, uint8_t* destination, int width, int height, uint8_t constantAlpha) {
  const int stride = width * 4;
  cairo_surface_t* src = cairo_image_surface_create_for_data(const_cast<uint8_t*>(source), CAIRO_FORMAT_ARGB32, width,
                                                             height, stride);
  cairo_surface_t* dst = cairo_image_surface_create_for_data(destination, CAIRO_FORMAT_ARGB32, width, height, stride);
  cairo_t* cr = cairo_create(dst);
  cairo_set_source_surface(cr, src, 0, 0);
  if (constantAlpha == 255) {
    cairo_paint(cr);
  } else {
    cairo_paint_with_alpha(cr, constantAlpha / 255.0);
  }
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(dst);
  cairo_surface_destroy(src);
  return ok;
}

bool AnchorPaintScaled(const uint8_t* source, int width, int height, uint8_t* destination, int targetWidth,
                       int targetHeight) {
  // RGB24 ignores the fourth byte of a pixel, so whatever alpha the source holds has no effect on
  // the result.
  cairo_surface_t* src = cairo_image_surface_create_for_data(const_cast<uint8_t*>(source), CAIRO_FORMAT_RGB24, width,
                                                             height, width * 4);
  cairo_surface_t* dst = cairo_image_surface_create_for_data(destination, CAIRO_FORMAT_RGB24, targetWidth,
                                                             targetHeight, targetWidth * 4);
  cairo_t* cr = cairo_create(dst);
  cairo_scale(cr, static_cast<double>(targetWidth) / width, static_cast<double>(targetHeight) / height);
  cairo_set_source_surface(cr, src, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  // Replaces the target's pixels instead of blending, so their earlier content does not matter.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(dst);
  cairo_surface_destroy(src);
  return ok;
}

bool AnchorBlitTiles(const std::vector<const uint8_t*>& tiles, int tileWidth, int tileHeight,
                     const std::vector<std::pair<int, int>>& places, uint32_t background, uint8_t* destination,
                     int targetWidth, int targetHeight) {
  cairo_surface_t* dst = cairo_image_surface_create_for_data(destination, CAIRO_FORMAT_RGB24, targetWidth,
                                                             targetHeight, targetWidth * 4);
  cairo_t* cr = cairo_create(dst);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgb(cr, ((background >> 16) & 0xFF) / 255.0, ((background >> 8) & 0xFF) / 255.0,
                       (background & 0xFF) / 255.0);
  cairo_paint(cr);
  // The shorter list decides: three tiles with two places draw two tiles. Later tiles cover
  // earlier ones where they overlap.
  for (size_t i = 0; i < tiles.size() && i < places.size(); ++i) {
    cairo_surface_t* tile = cairo_image_surface_create_for_data(const_cast<uint8_t*>(tiles[i]), CAIRO_FORMAT_RGB24,
                                                                tileWidth, tileHeight, tileWidth * 4);
    cairo_set_source_surface(cr, tile, places[i].first, places[i].second);
    // The rectangle limits the drawing to the tile. With the SOURCE operator, a paint of the whole
    // target would also replace everything around the tile with the emptiness outside its surface.
    cairo_rectangle(cr, places[i].first, places[i].second, tileWidth, tileHeight);
    cairo_fill(cr);
    // Drops only this function's reference; the context holds its own until the next source is set
    // or it is destroyed.
    cairo_surface_destroy(tile);
  }
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(dst);
  return ok;
}

bool AnchorPaintZoomed(const uint8_t* source, int width, int height, uint8_t* destination, int targetWidth,
                       int targetHeight, double zoom, double x, double y) {
  cairo_surface_t* src = cairo_image_surface_create_for_data(const_cast<uint8_t*>(source), CAIRO_FORMAT_ARGB32, width,
                                                             height, width * 4);
  cairo_surface_t* dst = cairo_image_surface_create_for_data(destination, CAIRO_FORMAT_ARGB32, targetWidth,
                                                             targetHeight, targetWidth * 4);
  cairo_t* cr = cairo_create(dst);
  // An opaque colour over the whole target first, so nothing of its earlier content remains around
  // or beneath the picture.
  cairo_set_source_rgb(cr, 0, 0, 0.01);
  cairo_paint(cr);
  // Moving before scaling keeps x and y in target pixels: with x 5 and zoom 2, source column 10
  // lands at 25. In the other order the offset would be zoomed too, giving 30.
  cairo_translate(cr, x, y);
  cairo_scale(cr, zoom, zoom);
  cairo_rectangle(cr, 0, 0, width, height);
  // Needed because of the PAD extend below, which would otherwise smear the picture's edge pixels
  // across the background.
  cairo_clip(cr);
  cairo_set_source_surface(cr, src, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_paint(cr);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(dst);
  cairo_surface_destroy(src);
  return ok;
}

// Slides next in from the right over a resting current, leaving each step in frame. Blocks the
// calling thread until the slide is over and returns the number of frames drawn, or -1 when Cairo
// reported an error.
int AnchorSlideInFrames(const uint8_t* current, const uint8_t* next, uint8_t* frame, int width, int height,
                        double durationMs, int sleepMs) {
  const int stride = width * 4;
  cairo_surface_t* from = cairo_image_surface_create_for_data(const_cast<uint8_t*>(current), CAIRO_FORMAT_ARGB32,
                                                              width, height, stride);
  cairo_surface_t* to = cairo_image_surface_create_for_data(const_cast<uint8_t*>(next), CAIRO_FORMAT_ARGB32, width,
                                                            height, stride);
  cairo_surface_t* target = cairo_image_surface_create_for_data(frame, CAIRO_FORMAT_ARGB32, width, height, stride);
  cairo_t* cr = cairo_create(target);
  const auto start = std::chrono::steady_clock::now();
  int frames = 0;
  bool ok = true;
  // The test comes before p is renewed, so the frame with p at 1 is still drawn and the slide ends
  // with next fully in place.
  for (double p = 0; ok && p < 1.0;) {
    // Progress follows the clock, not the frame count: slow frames make fewer steps, not a longer
    // slide. durationMs must be above 0.
    const double x = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                     durationMs;
    // Eases in and out: x 0.25 gives about 0.10, 0.5 gives 0.5 and 1 gives 1. A frame later than
    // the duration would pass 1, hence the cap.
    p = std::min(x * x * x * (x * (x * 6 - 15) + 10), 1.0);
    cairo_set_source_surface(cr, from, 0, 0);
    cairo_paint(cr);
    // With width 800, p 0.5 puts next's left edge at 400, and p 1 puts it at 0.
    cairo_set_source_surface(cr, to, width - p * width, 0);
    cairo_paint(cr);
    // Finishes any pending drawing, so that frame holds the complete step during the sleep.
    cairo_surface_flush(target);
    ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    ++frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
  }
  cairo_destroy(cr);
  cairo_surface_destroy(target);
  cairo_surface_destroy(to);
  cairo_surface_destroy(from);
  return ok ? frames : -1;
}

}  // namespace plat::gdi
