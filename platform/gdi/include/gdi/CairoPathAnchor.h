#pragma once
// The vector benchmarks' anchor: paths filled and stroked by direct Cairo
// calls over the same bytes, with nothing of ours in between, so a benchmark
// can show what the Graphics layer costs in the same run. Only the
// benchmarks link it (platform_gdi_anchor); nothing in the system uses it.
#include <cstdint>
#include <vector>

namespace plat::gdi {

struct AnchorPathShape {
  double matrix[6];        // xx, yx, xy, yy, x0, y0 (row-vector order: m11, m12, m21, m22, dx, dy)
  std::vector<float> xy;   // x, y pairs of one closed figure
  bool curves = false;     // a Bezier chain (1 + 3n points) instead of a polygon
  uint32_t fill = 0;       // ARGB, not pre-multiplied
  uint32_t stroke = 0;
  float width = 1;
};

// Fills and then strokes every shape, anti-aliased, onto width x height
// pre-multiplied 32-bit pixels (rows of width * 4 bytes). False when Cairo fails.
bool AnchorFillAndStrokePaths(uint8_t* pixels, int width, int height, const std::vector<AnchorPathShape>& shapes);

}  // namespace plat::gdi
