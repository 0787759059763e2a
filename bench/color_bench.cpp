// Converting a 24-megapixel picture from Adobe RGB to sRGB: VXPIP's
// ApplyICCProfile (one LittleCMS transform over bands of rows on all cores)
// against libvips' icc_transform of the same pixels with the same profiles,
// in the same run. Goal: within 1.5 times the anchor's time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/VXBlob.h"
#include "imgsdk/IccTransformAnchor.h"
#include "imaging/VXPIP.h"

namespace {

constexpr int kColorBenchWidth = 6000, kColorBenchHeight = 4000;

struct ColorBenchInput {
  std::vector<BYTE> rgb;
  std::string folder, adobe, srgb;
  ColorBenchInput() {
    rgb.resize(size_t(kColorBenchWidth) * kColorBenchHeight * 3);
    // Ramps with a little deterministic noise: every part of the gamut.
    unsigned state = 12345;
    for (int y = 0; y < kColorBenchHeight; ++y)
      for (int x = 0; x < kColorBenchWidth; ++x) {
        state = state * 1103515245u + 12345u;
        BYTE* p = rgb.data() + (size_t(y) * kColorBenchWidth + x) * 3;
        p[0] = BYTE(x * 255 / kColorBenchWidth);
        p[1] = BYTE(y * 255 / kColorBenchHeight);
        p[2] = BYTE((state >> 16) & 0xFF);
      }
    std::string pattern = (std::filesystem::temp_directory_path() / "orvida-color-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    folder = pattern;
    adobe = folder + "/adobe.icc";
    srgb = folder + "/srgb.icc";
    const auto write = [](const std::string& path, const VXBlob& blob) {
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(blob.Buffer(), 1, blob.Size(), f);
        std::fclose(f);
      }
    };
    write(adobe, VXPIP::GetAdobeRGBProfile());
    write(srgb, VXPIP::GetsRGBProfile());
  }
  ~ColorBenchInput() {
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }
};

const ColorBenchInput& TheColorBenchInput() {
  static ColorBenchInput input;
  return input;
}

void BM_ApplyICCProfileAdobeToSRGB(benchmark::State& state) {
  const ColorBenchInput& input = TheColorBenchInput();
  VXBlob samples;
  samples.Create(UINT(input.rgb.size()), input.rgb.data());
  VXPIP original;
  if (!original.SetImage16(samples, kColorBenchWidth, kColorBenchHeight, 24) ||
      !original.SetICCProfile(VXPIP::GetAdobeRGBProfile())) {
    state.SkipWithError("the picture cannot be made");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    VXPIP pip(original);
    state.ResumeTiming();
    if (!pip.ApplyICCProfile(VXPIP::GetsRGBProfile(), VXPIP::eProfileIntentPerceptual, false, false)) {
      state.SkipWithError("the conversion failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kColorBenchWidth) * kColorBenchHeight);
}
BENCHMARK(BM_ApplyICCProfileAdobeToSRGB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VipsIccTransformAdobeToSRGB(benchmark::State& state) {
  const ColorBenchInput& input = TheColorBenchInput();
  std::vector<unsigned char> out;
  for (auto _ : state) {
    if (!plat::img::AnchorIccTransform(input.rgb.data(), kColorBenchWidth, kColorBenchHeight, input.adobe.c_str(),
                                       input.srgb.c_str(), out)) {
      state.SkipWithError("icc_transform failed");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kColorBenchWidth) * kColorBenchHeight);
}
BENCHMARK(BM_VipsIccTransformAdobeToSRGB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
