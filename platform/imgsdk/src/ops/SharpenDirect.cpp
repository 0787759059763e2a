#include "ops/SharpenDirect.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "codec/DirectJpeg.h"
#include "imgsdk/ImagingOps.h"

namespace plat::img::ops {

namespace {

std::atomic<int> g_sharpenDirectOff{0};
std::atomic<ULONG> g_sharpenDirectUses{0};

// The Gaussian of standard deviation 1 as the engine samples it: taps out
// to the last one at or above 1 % of the peak, in double precision, with
// their sum as the divisor.
struct SharpenDirectKernel {
  std::vector<double> taps;
  double sum = 0;
  SharpenDirectKernel() {
    constexpr double kReach = 0.01, kTwoSigmaSquared = 2.0;
    int half = 0;
    while (std::exp(-double((half + 1) * (half + 1)) / kTwoSigmaSquared) >= kReach) ++half;
    for (int x = -half; x <= half; ++x) taps.push_back(std::exp(-double(x * x) / kTwoSigmaSquared));
    for (const double t : taps) sum += t;
  }
};

const SharpenDirectKernel& SharpenDirectTheKernel() {
  static const SharpenDirectKernel kernel;
  return kernel;
}

}  // namespace

std::optional<int> SharpenDirect(session::State& state, store::Picture& picture, double amount) {
  const int width = picture.Width(), height = picture.Height(), bits = picture.BitsPerPixel();
  if (g_sharpenDirectOff.load() != 0 || state.rect.IsSet() || width <= 0 || height <= 0 ||
      static_cast<long long>(width) * height > codec::kInlinePixels || !(bits == 24 || (bits == 8 && picture.IsGrey())))
    return std::nullopt;
  session::OperationScope operation(state);
  const SharpenDirectKernel& kernel = SharpenDirectTheKernel();
  const int half = int(kernel.taps.size() / 2);
  const int channels = bits == 24 ? 3 : 1;
  const size_t rowSamples = size_t(width) * size_t(channels);
  // The horizontal pass for every row, kept by the thread for its next picture.
  thread_local std::vector<float> across;
  across.resize(rowSamples * size_t(height));
  for (int y = 0; y < height; ++y) {
    const BYTE* row = picture.Row(y);
    float* out = across.data() + size_t(y) * rowSamples;
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) {
        double sum = 0;
        for (int i = 0; i < int(kernel.taps.size()); ++i) {
          const int sx = std::clamp(x + i - half, 0, width - 1);
          sum += kernel.taps[size_t(i)] * double(row[size_t(sx) * size_t(channels) + size_t(c)]);
        }
        out[size_t(x) * size_t(channels) + size_t(c)] = float(sum / kernel.sum);
      }
  }
  // The engine's pass reports its end twice (the pixels, then the whole
  // operation); an abort answered at either leaves the picture as it was.
  for (int report = 0; report < 2; ++report)
    if (!session::ReportProgress(state, Phase::Process, 100)) return session::Fail(state, u"the operation was aborted");
  const float share = float(amount);
  for (int y = 0; y < height; ++y) {
    BYTE* row = picture.Row(y);
    for (size_t s = 0; s < rowSamples; ++s) {
      double sum = 0;
      for (int i = 0; i < int(kernel.taps.size()); ++i) {
        const int sy = std::clamp(y + i - half, 0, height - 1);
        sum += kernel.taps[size_t(i)] * double(across[size_t(sy) * rowSamples + s]);
      }
      const float blurred = float(sum / kernel.sum);
      const float in = float(row[s]);
      const float detail = in - blurred;
      const float sharpened = in + share * detail;
      row[s] = BYTE(std::clamp(std::rint(sharpened), 0.0f, 255.0f));
    }
  }
  ++g_sharpenDirectUses;
  return 1;
}

}  // namespace plat::img::ops

namespace plat::img {

DirectSharpenOffForTesting::DirectSharpenOffForTesting() { ++ops::g_sharpenDirectOff; }
DirectSharpenOffForTesting::~DirectSharpenOffForTesting() { --ops::g_sharpenDirectOff; }

ULONG DirectSharpenUsesForTesting() { return ops::g_sharpenDirectUses.load(); }

}  // namespace plat::img
