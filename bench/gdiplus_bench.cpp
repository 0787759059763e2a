// 10,000 transformed paths filled and stroked into a 1920 x 1080 bitmap
// through Graphics, against the same paths drawn by direct Cairo calls in
// the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "gdi/CairoPathAnchor.h"
#include "gdi/GdiPlus.h"

namespace {

// GdiplusBenchShapes makes one repeatable list of shapes, and each benchmark calls it for itself,
// so both draw the same picture. The Graphics side first turns the list into GraphicsPath and
// Matrix objects outside the timing, then draws them by index in the loop. The Cairo side passes
// the list itself to the anchor on each iteration. Both count items as paths, a fill and a stroke
// together being one.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPaths = 10000;

// Stars, ellipses and rectangles of 20 to 80 units, rotated and scaled
// over the whole picture, in translucent colours.
std::vector<plat::gdi::AnchorPathShape> GdiplusBenchShapes() {
  std::vector<plat::gdi::AnchorPathShape> shapes;
  // The fixed seed makes every call return the same shapes. The order of the next() calls matters
  // as well: adding or moving one changes all the values drawn after it.
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    // The upper 24 bits over 2^24 give a value from 0 up to but not including 1; the 32-bit seed
    // wraps on overflow.
    return (seed >> 8) / static_cast<double>(1u << 24);
  };
  for (int i = 0; i < kPaths; ++i) {
    plat::gdi::AnchorPathShape s;
    const double size = 20 + 60 * next();
    switch (i % 3) {
      case 0:
        for (int k = 0; k < 10; ++k) {
          // Ten points 36 degrees apart alternate between two radii, making a five-pointed star:
          // size 40 gives 20 and 10.
          const double a = k * M_PI / 5, r = k % 2 ? size / 4 : size / 2;
          s.xy.push_back(static_cast<float>(r * std::cos(a)));
          s.xy.push_back(static_cast<float>(r * std::sin(a)));
        }
        break;
      case 1: {
        const double k = 0.5522847498 * size / 2, r = size / 2, q = size / 3;
        // One start point plus three for each of four Bezier segments makes 13; the last point
        // repeats the first, so the outline ends where it began.
        const double e[13][2] = {{r, 0},  {r, k},   {k, q},   {0, q},  {-k, q},   {-r, k}, {-r, 0},
                                 {-r, -k}, {-k, -q}, {0, -q}, {k, -q}, {r, -k}, {r, 0}};
        for (const auto& p : e) {
          s.xy.push_back(static_cast<float>(p[0]));
          s.xy.push_back(static_cast<float>(p[1]));
        }
        s.curves = true;
        break;
      }
      default:
        s.xy = {0, 0, static_cast<float>(size), 0, static_cast<float>(size), static_cast<float>(size / 2), 0,
                static_cast<float>(size / 2)};
        break;
    }
    // The scale runs from 0.5 to 1.5, so a shape of 20 to 80 units spans about 10 to 120 pixels.
    const double angle = 360 * next(), scale = 0.5 + next();
    const double c = std::cos(angle * M_PI / 180) * scale, sn = std::sin(angle * M_PI / 180) * scale;
    s.matrix[0] = c;
    s.matrix[1] = sn;
    s.matrix[2] = -sn;
    s.matrix[3] = c;
    // The offset places the shape's own origin, which is the centre of a star but a corner of a
    // rectangle; shapes near an edge are partly cut off.
    s.matrix[4] = kWidth * next();
    s.matrix[5] = kHeight * next();
    // Fills have alpha 0x80, so overlapping shapes must be blended; strokes are opaque.
    s.fill = 0x80000000u | (static_cast<uint32_t>(next() * 0xFFFFFF) & 0xFFFFFF);
    s.stroke = 0xFF000000u | (static_cast<uint32_t>(next() * 0xFFFFFF) & 0xFFFFFF);
    s.width = static_cast<float>(1 + 3 * next());
    shapes.push_back(std::move(s));
  }
  return shapes;
}

void BM_GraphicsFillAndStrokeTransformedPaths(benchmark::State& state) {
  using namespace Gdiplus;
  const auto shapes = GdiplusBenchShapes();
  // The paths and their matrices are made once, as annotations keep theirs.
  std::vector<std::unique_ptr<GraphicsPath>> paths;
  std::vector<Matrix> matrices;
  for (const auto& s : shapes) {
    auto path = std::make_unique<GraphicsPath>();
    std::vector<PointF> points;
    // xy holds x and y in turn, so each step takes a pair.
    for (size_t i = 0; i + 1 < s.xy.size(); i += 2) points.emplace_back(s.xy[i], s.xy[i + 1]);
    if (s.curves) {
      path->AddBeziers(points.data(), static_cast<INT>(points.size()));
      // AddBeziers leaves the figure open; closing it joins the stroke's ends. AddPolygon closes
      // its own figure.
      path->CloseFigure();
    } else {
      path->AddPolygon(points.data(), static_cast<INT>(points.size()));
    }
    paths.push_back(std::move(path));
    const double* m = s.matrix;
    // The same order as s.matrix: the four rotation and scale terms, then the offset.
    matrices.emplace_back(static_cast<REAL>(m[0]), static_cast<REAL>(m[1]), static_cast<REAL>(m[2]),
                          static_cast<REAL>(m[3]), static_cast<REAL>(m[4]), static_cast<REAL>(m[5]));
  }
  Bitmap bitmap(kWidth, kHeight);
  for (auto _ : state) {
    // A new Graphics on each iteration puts its set-up inside the timing, while the bitmap keeps
    // the earlier picture.
    Graphics g(&bitmap);
    g.SetSmoothingMode(SmoothingModeHighQuality);
    for (size_t i = 0; i < shapes.size(); ++i) {
      // Pens and brushes are made for each draw, as the annotations make them.
      SolidBrush brush{Color(shapes[i].fill)};
      Pen pen(Color(shapes[i].stroke), shapes[i].width);
      // Each call replaces the previous transform, so nothing is reset between shapes. It scales
      // the pen too: width 4 at scale 1.5 strokes 6 pixels wide.
      g.SetTransform(&matrices[i]);
      g.FillPath(&brush, paths[i].get());
      g.DrawPath(&pen, paths[i].get());
    }
    if (g.GetLastStatus() != Ok) state.SkipWithError("Graphics");
  }
  state.SetItemsProcessed(state.iterations() * kPaths);
}
BENCHMARK(BM_GraphicsFillAndStrokeTransformedPaths)->Unit(benchmark::kMillisecond);

void BM_DirectCairoFillAndStrokePaths(benchmark::State& state) {
  const auto shapes = GdiplusBenchShapes();
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0);
  for (auto _ : state) {
    // The shapes go in as bare coordinates and matrices, so any path building the anchor does is
    // timed here, unlike on the Graphics side.
    if (!plat::gdi::AnchorFillAndStrokePaths(reinterpret_cast<uint8_t*>(pixels.data()), kWidth, kHeight, shapes)) {
      state.SkipWithError("cairo");
    }
  }
  state.SetItemsProcessed(state.iterations() * kPaths);
}
BENCHMARK(BM_DirectCairoFillAndStrokePaths)->Unit(benchmark::kMillisecond);

}  // namespace
