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
