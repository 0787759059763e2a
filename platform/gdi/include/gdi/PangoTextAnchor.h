#pragma once
// The text benchmarks' anchor: labels laid out and filled by direct Pango
// and Cairo calls, with nothing of ours in between, so a benchmark can show
// what text paths cost in the same run. Only the benchmarks link it
// (platform_gdi_anchor); nothing in the system uses it.
#include <cstdint>
#include <string>
#include <vector>

namespace plat::gdi {

struct AnchorTextLabel {
  std::string text;    // UTF-8, may hold line breaks
  std::string family;  // an installed family
  double size = 16;    // pixels to the em
  double x = 0, y = 0, width = 0, height = 0;  // the layout rectangle, text centred in it
  uint32_t fill = 0xFF000000;                  // ARGB, not pre-multiplied
};

// Lays out each label (word wrap at the width, centred across and down) and
// fills its outlines, anti-aliased, onto width x height pre-multiplied
// 32-bit pixels. False when Cairo fails.
bool AnchorFillTextLabels(uint8_t* pixels, int width, int height, const std::vector<AnchorTextLabel>& labels);

}  // namespace plat::gdi

namespace plat::gdi {

// ---- the file window's anchor
// One cell of a page: its rectangle in one colour, its thumbnail's place in
// another (and a picture over it), and a one-line label (UTF-8) centred in
// its own rectangle.
struct AnchorCell {
  double x = 0, y = 0, width = 0, height = 0;
  uint32_t fill = 0xFF000000;  // ARGB, opaque
  double thumbX = 0, thumbY = 0, thumbWidth = 0, thumbHeight = 0;
  uint32_t thumbFill = 0xFF000000;
  int thumbImage = -1;  // one of the images handed in, drawn at the thumbnail's place over its fill
  std::string text;
  double textX = 0, textY = 0, textWidth = 0, textHeight = 0;
};
// Each page drawn in turn: a surface of width x height cleared to the
// background, its cells drawn, the text of the family at size pixels to
// the em with Pango's glyph rendering, then the surface copied whole onto a
// second one (the window's). The milliseconds of each page; empty when
// Cairo fails.
// A picture for the cells' thumbnails: 32-bit pixels, top row first, the
// high byte ignored.
struct AnchorImage {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
};
std::vector<double> AnchorPaintCellPages(int width, int height, uint32_t background,
                                         const std::vector<std::vector<AnchorCell>>& pages, const std::string& family,
                                         double size, const std::vector<AnchorImage>& images = {});
// ----

}  // namespace plat::gdi
