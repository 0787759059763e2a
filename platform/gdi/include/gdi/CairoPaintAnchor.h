#pragma once
// The benchmarks' anchor: a blend done by one direct Cairo paint over the
// same bytes, with nothing of ours in between, so a benchmark can show what
// the drawing layer costs in the same run. Only the benchmarks link it
// (platform_gdi_anchor); nothing in the system uses it.
#include <cstdint>

namespace plat::gdi {

// Paints width x height pre-multiplied 32-bit pixels (rows of width * 4
// bytes) source-over onto a destination of the same layout at (0, 0),
// scaled by constantAlpha / 255. False when Cairo fails.
bool AnchorPaintOver(const uint8_t* source, uint8_t* destination, int width, int height, uint8_t constantAlpha);

// Paints opaque 32-bit pixels (rows of width * 4 bytes) smoothly scaled
// (Cairo's good filter) onto a destination of targetWidth x targetHeight of
// the same layout. False when Cairo fails.
bool AnchorPaintScaled(const uint8_t* source, int width, int height, uint8_t* destination, int targetWidth,
                       int targetHeight);

// Clears a destination of targetWidth x targetHeight (rows of targetWidth *
// 4 bytes) and paints pre-multiplied 32-bit pixels (rows of width * 4 bytes)
// onto it scaled by zoom and placed at (x, y) with Cairo's best filter, as
// the display window draws an image. False when Cairo fails.
bool AnchorPaintZoomed(const uint8_t* source, int width, int height, uint8_t* destination, int targetWidth,
                       int targetHeight, double zoom, double x, double y);

}  // namespace plat::gdi
