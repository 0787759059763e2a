// Resize, blur and sharpen of a 24-megapixel picture in the pixel store,
// each against the same libvips operation called directly on the same
// pixels in memory in the same run.
#include <benchmark/benchmark.h>

#include "BenchPictures.h"

#include <vector>

#include "imgsdk/ImagingCodec.h"
#include "imgsdk/ImagingOps.h"
#include "imgsdk/ImagingSdk.h"
#include "imgsdk/VipsOpsAnchor.h"

namespace {

namespace img = plat::img;

// 6000 x 4000 is 24,000,000 pixels, or 72,000,000 bytes at three bytes a pixel. Both sides of a
// pair take their size from here, and both numbers are even, so the halving to 3000 x 2000 is
// exact.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Made on the first call and kept until the program ends, so later calls only hand out the same
// buffer. In the registered order that first call comes from OpsBenchSession, ahead of the first
// timed loop.
const std::vector<uint8_t>& OpsBenchPixels() {
  static const std::vector<uint8_t> pixels = bench_pictures::GradientRGB(kWidth, kHeight);
  return pixels;
}

// A session holding the picture for the whole benchmark.
struct OpsBenchSession {
  img::Session session = img::NewSession();
  OpsBenchSession() {
    const auto& rgb = OpsBenchPixels();
    img::LoadSamples(session, rgb.data(), rgb.size(), kWidth, kHeight, 24);
  }
  ~OpsBenchSession() { img::DestroySession(session); }
};

void BM_StoreResizeHalfLanczos(benchmark::State& state) {
  OpsBenchSession s;
  for (auto _ : state) {
    // The result arrives in a session of its own, which has to be destroyed in the same iteration
    // or one 3000 x 2000 picture would stay behind for each pass. That release is therefore part
    // of the measured time.
    const img::Session made = img::ResizeIntoNewSession(s.session, kWidth / 2, kHeight / 2, img::kResampleFinest, true);
    if (!made) state.SkipWithError("resize failed");
    img::DestroySession(made);
  }
}

void BM_AnchorResizeHalfLanczos(benchmark::State& state) {
  plat::img::anchor::AnchorResult out;
  for (auto _ : state)
    if (!plat::img::anchor::AnchorResize(OpsBenchPixels().data(), kWidth, kHeight, kWidth / 2, kHeight / 2, out))
      state.SkipWithError("resize failed");
}

void BM_StoreGaussianBlur2(benchmark::State& state) {
  OpsBenchSession s;
  // The call returns a status and no new session, and nothing reloads the picture between
  // iterations.
  for (auto _ : state)
    if (img::GaussianBlur(s.session, 2.0) != 1) state.SkipWithError("blur failed");
}

void BM_AnchorGaussianBlur2(benchmark::State& state) {
  plat::img::anchor::AnchorResult out;
  for (auto _ : state)
    if (!plat::img::anchor::AnchorBlur(OpsBenchPixels().data(), kWidth, kHeight, 2.0, out))
      state.SkipWithError("blur failed");
}

void BM_StoreUnsharpMask1(benchmark::State& state) {
  OpsBenchSession s;
  // These settings have their counterparts in BM_AnchorUnsharpMask1, so changing one call without
  // the other ends the comparison of equal work.
  for (auto _ : state)
    if (img::UnsharpMask(s.session, 1.0, 100, 0) != 1) state.SkipWithError("sharpen failed");
}

void BM_AnchorUnsharpMask1(benchmark::State& state) {
  plat::img::anchor::AnchorResult out;
  for (auto _ : state)
    if (!plat::img::anchor::AnchorUnsharp(OpsBenchPixels().data(), kWidth, kHeight, 1.0, 1.0, out))
      state.SkipWithError("sharpen failed");
}

// Real time decides here because libvips spreads its work over threads, which the processor time
// of the calling thread alone would miss. Each store benchmark is registered next to its anchor.
BENCHMARK(BM_StoreResizeHalfLanczos)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnchorResizeHalfLanczos)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreGaussianBlur2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnchorGaussianBlur2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreUnsharpMask1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnchorUnsharpMask1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
