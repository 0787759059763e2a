#include "ops/OpsInPlace.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "codec/DirectJpeg.h"
#include "imgsdk/ImagingOps.h"

namespace plat::img::ops {

namespace {

std::atomic<int> g_inPlaceOff{0};
std::atomic<ULONG> g_inPlaceUses{0};
constexpr float kInPlaceRoundFloat = 12582912.0f;  // 1.5 x 2^23

// The Gaussian of standard deviation 1 as the engine samples it: taps out
// to the last one at or above 1 % of the peak, in double precision, with
// their sum as the divisor.
struct InPlaceKernel {
  std::vector<double> taps;
  double sum = 0;
  InPlaceKernel() {
    constexpr double kReach = 0.01, kTwoSigmaSquared = 2.0;
    int half = 0;
    while (std::exp(-double((half + 1) * (half + 1)) / kTwoSigmaSquared) >= kReach) ++half;
    for (int x = -half; x <= half; ++x) taps.push_back(std::exp(-double(x * x) / kTwoSigmaSquared));
    for (const double t : taps) sum += t;
  }
};

const InPlaceKernel& InPlaceTheKernel() {
  static const InPlaceKernel kernel;
  return kernel;
}

// Whether the picture is one the in-place forms take: 24 bits or 8-bit
// grey, no operation rectangle, at most as many pixels as the engine
// computes in one piece (its pass then reports its end twice).
bool InPlaceTakes(const session::State& state, const store::Picture& picture) {
  const int width = picture.Width(), height = picture.Height(), bits = picture.BitsPerPixel();
  return g_inPlaceOff.load() == 0 && !state.rect.IsSet() && width > 0 && height > 0 &&
         static_cast<long long>(width) * height <= codec::kInlinePixels &&
         (bits == 24 || (bits == 8 && picture.IsGrey()));
}

// The engine's two reports of its end (the pixels, then the whole
// operation); false with the session's text when an abort is answered at
// either. Called before the picture changes, so an abort leaves it as it
// was, and before a thread's buffers are in use.
bool InPlaceReportEnd(session::State& state) {
  for (int report = 0; report < 2; ++report)
    if (!session::ReportProgress(state, Phase::Process, 100)) {
      session::Fail(state, u"the operation was aborted");
      return false;
    }
  return true;
}

// The source index of each new index along one side, or false when the
// side's ratio is not one the nearest-neighbour form takes.
bool InPlaceNearestIndices(int from, int to, std::vector<int>& indices) {
  if (to <= 0 || (to & (to - 1)) != 0 || from < to || from > 2 * to) return false;
  const double ratio = double(from) / double(to);  // exact: to is a power of two
  indices.resize(size_t(to));
  for (int x = 0; x < to; ++x) indices[size_t(x)] = std::min(from - 1, int(std::floor((x + 0.5) * ratio)));
  return true;
}

}  // namespace

std::optional<int> SharpenInPlace(session::State& state, store::Picture& picture, double amount) {
  if (!InPlaceTakes(state, picture)) return std::nullopt;
  session::OperationScope operation(state);
  // Reported before the passes: a callback that sharpens another picture on
  // this thread must not meet this one's buffers half used.
  if (!InPlaceReportEnd(state)) return 0;
  const InPlaceKernel& kernel = InPlaceTheKernel();
  const int taps = int(kernel.taps.size()), half = taps / 2;
  const int width = picture.Width(), height = picture.Height();
  const int channels = picture.BitsPerPixel() == 24 ? 3 : 1;
  const size_t rowSamples = size_t(width) * size_t(channels);
  // Each output sample sums its taps in kernel order, as the engine does,
  // tap by tap across the row so that the loops vectorise without changing
  // a single rounding. The buffers stay with the thread for its next picture.
  thread_local std::vector<double> padded, sums;
  thread_local std::vector<float> across;
  padded.resize(size_t(width + 2 * half) * size_t(channels));
  sums.resize(rowSamples);
  across.resize(rowSamples * size_t(height));
  // The horizontal pass of every row, edges repeated.
  for (int y = 0; y < height; ++y) {
    const BYTE* row = picture.Row(y);
    for (int x = -half; x < width + half; ++x) {
      const BYTE* pixel = row + size_t(std::clamp(x, 0, width - 1)) * size_t(channels);
      for (int c = 0; c < channels; ++c) padded[size_t(x + half) * size_t(channels) + size_t(c)] = double(pixel[c]);
    }
    // The first tap starts each sum (0 + its product, exactly).
    for (size_t s = 0; s < rowSamples; ++s) sums[s] = kernel.taps[0] * padded[s];
    for (int i = 1; i < taps; ++i) {
      const double tap = kernel.taps[size_t(i)];
      const double* from = padded.data() + size_t(i) * size_t(channels);
      for (size_t s = 0; s < rowSamples; ++s) sums[s] += tap * from[s];
    }
    float* out = across.data() + size_t(y) * rowSamples;
    for (size_t s = 0; s < rowSamples; ++s) out[s] = float(sums[s] / kernel.sum);
  }
  // The vertical pass, edges repeated, and the detail added in float.
  const float share = float(amount);
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < taps; ++i) {
      const double tap = kernel.taps[size_t(i)];
      const float* from = across.data() + size_t(std::clamp(y + i - half, 0, height - 1)) * rowSamples;
      if (i == 0)
        for (size_t s = 0; s < rowSamples; ++s) sums[s] = tap * double(from[s]);
      else
        for (size_t s = 0; s < rowSamples; ++s) sums[s] += tap * double(from[s]);
    }
    BYTE* row = picture.Row(y);
    for (size_t s = 0; s < rowSamples; ++s) {
      const float in = float(row[s]);
      const float detail = in - float(sums[s] / kernel.sum);
      const float sharpened = in + share * detail;
      // Rounded to nearest even as rint does (|sharpened| stays far below
      // 2^22, where adding and taking away 1.5 x 2^23 leaves the integer).
      const float rounded = (sharpened + kInPlaceRoundFloat) - kInPlaceRoundFloat;
      row[s] = BYTE(std::clamp(rounded, 0.0f, 255.0f));
    }
  }
  ++g_inPlaceUses;
  return 1;
}

std::optional<int> ApplyCurvesInPlace(session::State& state, store::Picture& picture, const Curves& curves) {
  const int channels = picture.BitsPerPixel() == 24 ? 3 : 1;
  if (!InPlaceTakes(state, picture) || curves.size() != size_t(channels)) return std::nullopt;
  session::OperationScope operation(state);
  // The store keeps blue, green, red; the curves come red first.
  BYTE tables[3][256];
  for (int c = 0; c < channels; ++c)
    for (size_t i = 0; i < 256; ++i)
      tables[channels == 3 ? 2 - c : 0][i] = BYTE(std::clamp(std::rint(curves[size_t(c)][i]), 0.0, 255.0));
  if (!InPlaceReportEnd(state)) return 0;
  for (int y = 0; y < picture.Height(); ++y) {
    BYTE* row = picture.Row(y);
    for (int x = 0; x < picture.Width(); ++x)
      for (int c = 0; c < channels; ++c, ++row) *row = tables[c][*row];
  }
  ++g_inPlaceUses;
  return 1;
}

std::optional<int> ResizeNearestInPlace(session::State& state, store::Picture& picture, int width, int height) {
  thread_local std::vector<int> columns, rows;
  if (!InPlaceTakes(state, picture) || picture.HasMask() ||
      static_cast<long long>(width) * height > codec::kInlinePixels ||
      !InPlaceNearestIndices(picture.Width(), width, columns) || !InPlaceNearestIndices(picture.Height(), height, rows))
    return std::nullopt;
  session::OperationScope operation(state);
  const int bits = picture.BitsPerPixel(), channels = bits == 24 ? 3 : 1;
  store::Picture result;
  CString error;
  if (!result.Allocate(width, height, bits, error, store::Picture::Clear::PaddingOnly))
    return session::Fail(state, error);
  for (int y = 0; y < height; ++y) {
    const BYTE* from = picture.Row(rows[size_t(y)]);
    BYTE* to = result.Row(y);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) *to++ = from[size_t(columns[size_t(x)]) * size_t(channels) + size_t(c)];
  }
  result.CopyRecord(picture);
  if (!InPlaceReportEnd(state)) return 0;
  picture = std::move(result);
  ++g_inPlaceUses;
  return 1;
}

}  // namespace plat::img::ops

namespace plat::img {

DirectOpsOffForTesting::DirectOpsOffForTesting() { ++ops::g_inPlaceOff; }
DirectOpsOffForTesting::~DirectOpsOffForTesting() { --ops::g_inPlaceOff; }

ULONG DirectOpsUsesForTesting() { return ops::g_inPlaceUses.load(); }

}  // namespace plat::img
