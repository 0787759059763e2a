#pragma once
// Text laid out by direct Pango calls, with nothing of ours in between: the
// markup benchmark's anchor (the same plain text in the same run) and the
// markup tests' witness of text sizes. Layouts are unhinted with unrounded
// glyph positions, as the drawing layer lays text out. Only the benchmarks
// and the drawing layer's tests link it (platform_gdi_measure_anchor).
#include <cstdint>
#include <string>

namespace plat::gdi {

struct AnchorTextSize {
  int width = 0;  // the logical extents in whole pixels, from the origin
  int height = 0;
};

// The text (UTF-8) in the installed family at the pixel size, bold or not,
// wrapped at the width when it is above 0.
AnchorTextSize AnchorMeasureText(const std::string& text, const std::string& family, double pixels, bool bold = false,
                                 int wrapWidth = 0);

// Lays the text out as AnchorMeasureText does and shows it in black at the
// top left of width x height pre-multiplied 32-bit pixels. False when Cairo fails.
bool AnchorShowText(uint8_t* pixels, int width, int height, const std::string& text, const std::string& family,
                    double size, int wrapWidth = 0);

}  // namespace plat::gdi
