#pragma once
// A scaled paint by direct Cairo calls with nothing of ours in between: the
// Direct2D tests' witness of what each of Cairo's filters gives. Only the
// drawing layer's tests link it (platform_gdi_filter_anchor).
#include <cstdint>

namespace plat::gdi {

enum class AnchorFilter { Nearest, Bilinear, Good, Best };

// Paints width x height pre-multiplied 32-bit pixels (rows of width * 4
// bytes) scaled to targetWidth x targetHeight, source-over onto a
// transparent destination of that size and layout, with the filter and
// edges padded. False when Cairo fails.
bool AnchorPaintFiltered(const uint8_t* source, int width, int height, uint8_t* destination, int targetWidth,
                         int targetHeight, AnchorFilter filter);

}  // namespace plat::gdi
