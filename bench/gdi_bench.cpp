// AlphaBlend of a 12-megapixel 32-bit DIB section into a memory DC, against
// one direct Cairo paint of the same pixels in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gdi/CairoPaintAnchor.h"
#include "gdi/WinGdi.h"

namespace {

// Two benchmarks blend equal pixels: GdiBenchFill writes the source for both, then one draws
// through the GDI calls and the other hands plain buffers to the Cairo anchor. Both share this
// size and the constant alphas 255 and 128, so their item rates, in pixels, compare directly.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// Pre-multiplied pixels of every alpha, so no blend takes a shortcut.
void GdiBenchFill(uint32_t* pixels) {
  for (size_t i = 0; i < static_cast<size_t>(kWidth) * kHeight; ++i) {
    // Alpha runs from 0 to 250. Pixel 300 gets a = 49 and channels 24, 16 and 12: dividing a keeps
    // them at or below alpha, as pre-multiplied pixels must be.
    uint32_t a = i % 251;
    pixels[i] = (a << 24) | ((a / 2) << 16) | ((a / 3) << 8) | (a / 4);
  }
}

void BM_AlphaBlendSectionIntoMemoryDc(benchmark::State& state) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kWidth;
  // A negative height makes the section top-down, so bits starts at the top row.
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  HDC srcDc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(srcDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  GdiBenchFill(static_cast<uint32_t*>(bits));
  HGDIOBJ srcOld = SelectObject(srcDc, section);
  HDC dstDc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateCompatibleBitmap(dstDc, kWidth, kHeight);
  HGDIOBJ dstOld = SelectObject(dstDc, target);
  // The constant alpha multiplies each pixel's own: at 128 a pixel of alpha 200 blends as about
  // 100.
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(state.range(0)), AC_SRC_ALPHA};
  for (auto _ : state) {
    if (!AlphaBlend(dstDc, 0, 0, kWidth, kHeight, srcDc, 0, 0, kWidth, kHeight, blend)) state.SkipWithError("AlphaBlend");
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
  // The old bitmaps go back first, since GDI does not delete a bitmap still selected into a DC.
  SelectObject(dstDc, dstOld);
  SelectObject(srcDc, srcOld);
  DeleteObject(target);
  DeleteObject(section);
  DeleteDC(dstDc);
  DeleteDC(srcDc);
}
BENCHMARK(BM_AlphaBlendSectionIntoMemoryDc)->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_DirectCairoPaint(benchmark::State& state) {
  std::vector<uint32_t> source(static_cast<size_t>(kWidth) * kHeight);
  // Allocated and zeroed once, outside the timing; later iterations blend over earlier results.
  std::vector<uint32_t> destination(source.size(), 0);
  GdiBenchFill(source.data());
  for (auto _ : state) {
    if (!plat::gdi::AnchorPaintOver(reinterpret_cast<const uint8_t*>(source.data()),
                                    reinterpret_cast<uint8_t*>(destination.data()), kWidth, kHeight,
                                    static_cast<uint8_t>(state.range(0)))) {
      state.SkipWithError("cairo");
    }
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_DirectCairoPaint)->Arg(255)->Arg(128)->Unit(benchmark::kMillisecond);

}  // namespace
