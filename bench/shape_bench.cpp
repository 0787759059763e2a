// Shape signatures: CShape::CalcShapeInfo of 1,000 pictures of 640 x 480
// and 100,000 comparisons in mode 3 (shape and colour with the search of
// neighbouring cells), against the anchor of one plain pass that sums the
// same pixels as the 1,000 pictures hold, in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/VXBlob.h"
#include "engine/catalog/OrvidaSettings.h"
#include "engine/catalog/Shape.h"
#include "imaging/VXPIP.h"

namespace {

// Three benchmarks share one input of four generated pictures, each held twice: as raw 24-bit
// samples for the plain sum and as a VXPIP for CShape. An index taken modulo four stretches these
// to 1,000 pictures or 100,000 comparisons. Signatures for the comparisons are computed ahead of
// the timed loop, so that figure covers Compare alone.
constexpr int kShapeBenchWidth = 640, kShapeBenchHeight = 480;
constexpr int kShapeBenchPictures = 1000;
constexpr int kShapeBenchDistinct = 4;  // the pictures measured in turn
constexpr int kShapeBenchComparisons = 100000;

struct ShapeBenchInput {
  std::vector<std::vector<BYTE>> rgb;
  std::vector<std::unique_ptr<VXPIP>> pictures;
  ShapeBenchInput() {
    // The fixed seed gives the same noise in every run, so figures stay comparable.
    unsigned state = 2024;
    for (int n = 0; n < kShapeBenchDistinct; ++n) {
      std::vector<BYTE> samples(size_t(kShapeBenchWidth) * kShapeBenchHeight * 3);
      for (int y = 0; y < kShapeBenchHeight; ++y)
        for (int x = 0; x < kShapeBenchWidth; ++x) {
          state = state * 1103515245u + 12345u;
          BYTE* p = samples.data() + (size_t(y) * kShapeBenchWidth + x) * 3;
          // The shift by n * 40 makes the pictures differ and wraps at 256: for n = 3, x = 341
          // gives 135 + 120 = 255 and x = 342 gives 0.
          p[0] = BYTE(x * 255 / kShapeBenchWidth + n * 40);
          p[1] = BYTE(y * 255 / kShapeBenchHeight);
          // Noise of 0 to 63 from the generator's higher bits, as its lowest ones repeat after
          // short periods.
          p[2] = BYTE((state >> 16) & 0x3F);
        }
      VXBlob blob;
      blob.Create(UINT(samples.size()), samples.data());
      auto pip = std::make_unique<VXPIP>();
      pip->SetImage16(blob, kShapeBenchWidth, kShapeBenchHeight, 24);
      pictures.push_back(std::move(pip));
      // Moved last, because the blob is made from these samples above.
      rgb.push_back(std::move(samples));
    }
  }
};

// Built at the first call; each benchmark calls this before its loop, which keeps the generation
// out of the timings.
const ShapeBenchInput& TheShapeBenchInput() {
  static ShapeBenchInput input;
  return input;
}

// The anchor: every byte of the 1,000 pictures summed once.
void BM_PlainPixelSumOf1000Pictures(benchmark::State& state) {
  const ShapeBenchInput& input = TheShapeBenchInput();
  for (auto _ : state) {
    // 921,600,000 bytes of up to 255 can exceed 32 bits.
    uint64_t sum = 0;
    for (int n = 0; n < kShapeBenchPictures; ++n) {
      const std::vector<BYTE>& p = input.rgb[n % kShapeBenchDistinct];
      for (BYTE b : p) sum += b;
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PlainPixelSumOf1000Pictures)->Unit(benchmark::kMillisecond);

void BM_CalcShapeInfoOf1000Pictures(benchmark::State& state) {
  const ShapeBenchInput& input = TheShapeBenchInput();
  CShape shape;
  SRKMatchInfo signature;
  for (auto _ : state) {
    for (int n = 0; n < kShapeBenchPictures; ++n) {
      if (!shape.CalcShapeInfo(*input.pictures[n % kShapeBenchDistinct], signature, 127)) {
        state.SkipWithError("CalcShapeInfo failed");
        // SkipWithError does not leave the loop by itself.
        return;
      }
    }
    benchmark::DoNotOptimize(signature);
  }
}
BENCHMARK(BM_CalcShapeInfoOf1000Pictures)->Unit(benchmark::kMillisecond);

void BM_100000ComparisonsInMode3(benchmark::State& state) {
  const ShapeBenchInput& input = TheShapeBenchInput();
  CShape measure;
  std::vector<SRKMatchInfo> signatures(kShapeBenchDistinct);
  for (int n = 0; n < kShapeBenchDistinct; ++n) measure.CalcShapeInfo(*input.pictures[n], signatures[n], 127);
  CShape shape;
  // Every fourth comparison therefore sets picture 0 against itself.
  shape.SetOriginal(signatures[0]);
  COrvidaSettings settings;
  settings.Properties().MatchMode = 3;
  settings.Properties().MatchThreshold = 1e9;  // no early stop: every cell compared
  for (auto _ : state) {
    double total = 0;
    for (int n = 0; n < kShapeBenchComparisons; ++n)
      total += shape.Compare(signatures[n % kShapeBenchDistinct], settings.Properties());
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_100000ComparisonsInMode3)->Unit(benchmark::kMillisecond);

}  // namespace
