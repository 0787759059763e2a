#pragma once
// The benchmarks' anchor: a blend done by one direct Cairo paint over the
// same bytes, with nothing of ours in between, so a benchmark can show what
// the drawing layer costs in the same run. Only the benchmarks link it
// (platform_gdi_anchor); nothing in the system uses it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// Fills a frame of targetWidth x targetHeight opaque 32-bit pixels with the
// background (0xRRGGBB) and copies each tile (opaque 32-bit pixels of
// tileWidth x tileHeight) unscaled to its place, as a window of cached page
// pictures paints a frame. False when Cairo fails.
bool AnchorBlitTiles(const std::vector<const uint8_t*>& tiles, int tileWidth, int tileHeight,
                     const std::vector<std::pair<int, int>>& places, uint32_t background, uint8_t* destination,
                     int targetWidth, int targetHeight);

// The slide show's slide-in frames over the same schedule as the show's:
// for each frame the eased progress p of the elapsed time over duration
// milliseconds (6x^5 - 15x^4 + 10x^3, held at 1), current painted at the
// origin and next at x = width - p x width, both source-over into a frame
// of the same layout (pre-multiplied 32-bit rows of width * 4 bytes), then
// sleepMs of sleep; the last frame is the first with p = 1. The number of
// frames drawn, or -1 when Cairo fails.
int AnchorSlideInFrames(const uint8_t* current, const uint8_t* next, uint8_t* frame, int width, int height,
                        double durationMs, int sleepMs);

// ---- the chart control's anchor
// One shape of a chart: a filled rectangle, a filled slice of a ring (a
// pie's when hole is 0; degrees clockwise from the top) or a one-line
// text (UTF-8) centred in its box.
struct AnchorChartShape {
  enum Kind { kRect, kSlice, kText } kind = kRect;
  double x = 0, y = 0, width = 0, height = 0;  // a rectangle, a text's box
  double cx = 0, cy = 0, radius = 0, hole = 0, start = 0, sweep = 0;
  uint32_t fill = 0xFF000000;  // ARGB, opaque
  std::string text;
};
// Clears width x height 32-bit pixels (rows of width * 4 bytes) to the
// background and draws the shapes in order, slices anti-aliased, texts
// through one Pango layout in the family at size pixels to the em. False
// when Cairo fails.
bool AnchorPaintChart(uint8_t* pixels, int width, int height, uint32_t background,
                      const std::vector<AnchorChartShape>& shapes, const std::string& family, double size);
// ----

}  // namespace plat::gdi
