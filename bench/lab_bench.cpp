// VXColor::ToLAB16 and FromLAB16 on a 24-megapixel picture (6000 x 4000,
// 24 bits), against libvips' own Lab conversion of the same pixels in
// memory in the same run.
#include <benchmark/benchmark.h>

#include <vector>

#include "imaging/VXColor.h"
#include "imaging/VXPIP.h"
#include "imgsdk/VipsLabAnchor.h"

namespace {

constexpr int kLabBenchWidth = 6000, kLabBenchHeight = 4000;
// The cast comes first so that the product is worked out as size_t: 24,000,000 pixels, and three
// times as many bytes in LabBenchSamples.
constexpr size_t kLabBenchPixels = size_t(kLabBenchWidth) * kLabBenchHeight;

// Colours all over the cube, so no cache of the last pixel helps.
std::vector<BYTE> LabBenchSamples() {
  std::vector<BYTE> rgb(kLabBenchPixels * 3);
  // Multiplies the index, drops the low 13 bits and keeps the next eight: indexes 0, 1 and 2 give
  // 0, 187 and 119, the first pixel. Nothing is random, so each call yields the same picture and
  // both sides convert equal pixels.
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = BYTE((i * 2654435761u) >> 13);
  return rgb;
}

bool LabBenchPicture(VXPIP& pip) {
  std::vector<BYTE> rgb = LabBenchSamples();
  VXBlob blob;
  blob.Create(UINT(rgb.size()), rgb.data());
  return pip.SetImage16(blob, kLabBenchWidth, kLabBenchHeight, 24);
}

void LabBenchToLAB16(benchmark::State& state) {
  VXPIP pip;
  if (!LabBenchPicture(pip)) return state.SkipWithError("the picture could not be made");
  VXColor color;
  // Declared outside the loop, so the same three blobs are passed to each conversion.
  VXBlob L, a, b;
  for (auto _ : state) {
    if (!color.ToLAB16(&pip, &L, &a, &b)) state.SkipWithError("ToLAB16");
    benchmark::DoNotOptimize(L.Buffer());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kLabBenchPixels));
}
// Judged by elapsed time, like the libvips side, whose threads the processor time of the calling
// thread would not cover.
BENCHMARK(LabBenchToLAB16)->Unit(benchmark::kMillisecond)->UseRealTime();

void LabBenchFromLAB16(benchmark::State& state) {
  VXPIP pip;
  if (!LabBenchPicture(pip)) return state.SkipWithError("the picture could not be made");
  VXColor color;
  VXBlob L, a, b;
  // The planes are made once, ahead of the loop, so only the way back is timed. The picture they
  // came from is also the one FromLAB16 is given to fill.
  if (!color.ToLAB16(&pip, &L, &a, &b)) return state.SkipWithError("ToLAB16");
  for (auto _ : state) {
    if (!color.FromLAB16(&pip, kLabBenchWidth, kLabBenchHeight, L, a, b)) state.SkipWithError("FromLAB16");
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kLabBenchPixels));
}
BENCHMARK(LabBenchFromLAB16)->Unit(benchmark::kMillisecond)->UseRealTime();

void LabBenchVipsToLab(benchmark::State& state) {
  const std::vector<BYTE> rgb = LabBenchSamples();
  std::vector<int16_t> lab;
  for (auto _ : state) {
    if (!plat::img::AnchorSrgbToLab16(rgb.data(), kLabBenchWidth, kLabBenchHeight, lab))
      state.SkipWithError("libvips");
    // Makes the compiler treat the result as used, so the work that fills it cannot be dropped.
    benchmark::DoNotOptimize(lab.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kLabBenchPixels));
}
BENCHMARK(LabBenchVipsToLab)->Unit(benchmark::kMillisecond)->UseRealTime();

void LabBenchVipsFromLab(benchmark::State& state) {
  std::vector<int16_t> lab;
  // The sample vector is a temporary that lives until this whole condition has been evaluated, so
  // its pointer stays valid during the call.
  if (!plat::img::AnchorSrgbToLab16(LabBenchSamples().data(), kLabBenchWidth, kLabBenchHeight, lab))
    return state.SkipWithError("libvips");
  std::vector<uint8_t> rgb;
  for (auto _ : state) {
    if (!plat::img::AnchorLab16ToSrgb(lab.data(), kLabBenchWidth, kLabBenchHeight, rgb))
      state.SkipWithError("libvips");
    benchmark::DoNotOptimize(rgb.data());
  }
  // Counted in pixels, as in the other three benchmarks, so the rates compare directly.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kLabBenchPixels));
}
BENCHMARK(LabBenchVipsFromLab)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
