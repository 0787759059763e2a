// An effect preset (vignette, glamour and the Vintage look) applied to a
// 12-megapixel picture, against libvips' Gaussian blur of the same pixels at
// the glamour's radius, called directly in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "base/VXBlob.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPEffect.h"
#include "imaging/VXPIPEffectQueue.h"
#include "imgsdk/VipsOpsAnchor.h"

namespace {

constexpr int kEffectWidth = 4000;
constexpr int kEffectHeight = 3000;
// The glamour's default amount at scale 1.
constexpr double kGlamourRadius = 30.0;

const std::vector<uint8_t>& EffectBenchPixels() {
  static const std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> rgb(size_t(kEffectWidth) * kEffectHeight * 3);
    for (int y = 0; y < kEffectHeight; ++y)
      for (int x = 0; x < kEffectWidth; ++x) {
        uint8_t* p = rgb.data() + (size_t(y) * kEffectWidth + x) * 3;
        p[0] = uint8_t(x * 255 / kEffectWidth);
        p[1] = uint8_t(y * 255 / kEffectHeight);
        p[2] = uint8_t((x * 7 + y * 13) % 256);
      }
    return rgb;
  }();
  return pixels;
}

void BM_EffectQueueVignetteGlamourVintage(benchmark::State& state) {
  VXBlob samples;
  samples.Create(UINT(EffectBenchPixels().size()), EffectBenchPixels().data());
  VXPIP source;
  if (!source.SetImage16(samples, kEffectWidth, kEffectHeight, 24)) {
    state.SkipWithError("no picture");
    return;
  }
  VXPIPEffectQueue queue;
  queue.Init();
  for (const auto& effect : queue.Effects()) {
    const int id = effect->ID();
    // The special effects start on Vintage.
    effect->Enable(id == VXPIPEffect::eVignette || id == VXPIPEffect::eGlamour || id == VXPIPEffect::eSpecialEffects);
  }
  for (auto _ : state) {
    state.PauseTiming();
    VXPIP pip(source);
    state.ResumeTiming();
    queue.Apply(&pip);
    benchmark::DoNotOptimize(pip.Width());
  }
}

void BM_AnchorGaussianBlurGlamourRadius(benchmark::State& state) {
  plat::img::anchor::AnchorResult out;
  for (auto _ : state)
    if (!plat::img::anchor::AnchorBlur(EffectBenchPixels().data(), kEffectWidth, kEffectHeight, kGlamourRadius, out))
      state.SkipWithError("blur failed");
}

BENCHMARK(BM_EffectQueueVignetteGlamourVintage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_AnchorGaussianBlurGlamourRadius)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
