// DrawDib with halftone of a 6000 x 4000 24-bit picture (an image window's
// large photo) fitted into 600 x 400, and a 600 x 400 part of it at twice
// its size (the loupe's and a zoomed view's kind of draw), each against one
// direct Cairo paint of the same scaling from pixels already in Cairo's
// layout, in the same run: the difference is the layer's reading of the DIB.
#include <benchmark/benchmark.h>

#include <vector>

#include "gdi/CairoPaintAnchor.h"
#include "gdi/Vfw.h"
#include "gdi/WinGdi.h"

namespace {

constexpr int kDrawDibBenchWidth = 6000;
constexpr int kDrawDibBenchHeight = 4000;
constexpr int kDrawDibBenchTargetWidth = 600;
constexpr int kDrawDibBenchTargetHeight = 400;

// The picture as a bottom-up 24-bit DIB, as the image layer keeps one.
struct DrawDibBenchPicture {
  DrawDibBenchPicture() {
    info.biSize = sizeof(BITMAPINFOHEADER);
    info.biWidth = kDrawDibBenchWidth;
    info.biHeight = kDrawDibBenchHeight;
    info.biPlanes = 1;
    info.biBitCount = 24;
    info.biCompression = BI_RGB;
    const size_t stride = (static_cast<size_t>(kDrawDibBenchWidth) * 3 + 3) / 4 * 4;
    bits.resize(stride * kDrawDibBenchHeight);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<BYTE>(i * 7 % 251);
  }
  BITMAPINFOHEADER info{};
  std::vector<BYTE> bits;
};

// Source rectangle per argument: 0 the whole picture, 1 a part at twice its size.
void DrawDibBenchSource(int kind, int& x, int& y, int& w, int& h) {
  x = kind ? 2000 : 0;
  y = kind ? 1500 : 0;
  w = kind ? kDrawDibBenchTargetWidth / 2 : kDrawDibBenchWidth;
  h = kind ? kDrawDibBenchTargetHeight / 2 : kDrawDibBenchHeight;
}

void BM_DrawDibHalftone(benchmark::State& state) {
  const DrawDibBenchPicture picture;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateCompatibleBitmap(dc, kDrawDibBenchTargetWidth, kDrawDibBenchTargetHeight);
  HGDIOBJ old = SelectObject(dc, target);
  HDRAWDIB hdd = DrawDibOpen();
  int x, y, w, h;
  DrawDibBenchSource(static_cast<int>(state.range(0)), x, y, w, h);
  for (auto _ : state) {
    if (!DrawDibDraw(hdd, dc, 0, 0, kDrawDibBenchTargetWidth, kDrawDibBenchTargetHeight,
                     const_cast<BITMAPINFOHEADER*>(&picture.info), const_cast<BYTE*>(picture.bits.data()), x, y, w,
                     h, DDF_HALFTONE))
      state.SkipWithError("DrawDibDraw");
  }
  DrawDibClose(hdd);
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
}
BENCHMARK(BM_DrawDibHalftone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DirectCairoScaledPaint(benchmark::State& state) {
  int x, y, w, h;
  DrawDibBenchSource(static_cast<int>(state.range(0)), x, y, w, h);
  std::vector<uint32_t> source(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
  std::vector<uint32_t> destination(static_cast<size_t>(kDrawDibBenchTargetWidth) * kDrawDibBenchTargetHeight);
  for (auto _ : state) {
    if (!plat::gdi::AnchorPaintScaled(reinterpret_cast<const uint8_t*>(source.data()), w, h,
                                      reinterpret_cast<uint8_t*>(destination.data()), kDrawDibBenchTargetWidth,
                                      kDrawDibBenchTargetHeight))
      state.SkipWithError("cairo");
  }
}
BENCHMARK(BM_DirectCairoScaledPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
