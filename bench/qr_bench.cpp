// 1,000 QR codes of 100-character texts made into pictures (second Generate
// form, no size: module size 8, margin 4), against the QR encoder alone on
// the same texts in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "imgsdk/QrEncodeAnchor.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPQR.h"
#include "win32/TextConv.h"

namespace {

constexpr int kCodes = 1000;

// Distinct texts of 100 characters, as file links of a batch export.
std::vector<std::u16string> QrBenchTexts() {
  std::vector<std::u16string> texts;
  for (int i = 0; i < kCodes; ++i) {
    std::u16string t = u"https://example.org/orvida/files/" + plat::FromUtf8(std::to_string(100000 + i)) + u"?v=";
    while (t.size() < 100) t += char16_t(u'a' + (t.size() * 7 + i) % 26);
    texts.push_back(t);
  }
  return texts;
}

void BM_GenerateQrPictures(benchmark::State& state) {
  const std::vector<std::u16string> texts = QrBenchTexts();
  VXPIPQR qr;
  VXPIP image;
  for (auto _ : state) {
    for (const std::u16string& t : texts)
      if (!qr.Generate(CString(t), &image, 0u, 0, 0)) state.SkipWithError("Generate");
    benchmark::DoNotOptimize(image.Width());
  }
  state.SetItemsProcessed(state.iterations() * kCodes);
}
BENCHMARK(BM_GenerateQrPictures)->Unit(benchmark::kMillisecond);

void BM_EncoderAlone(benchmark::State& state) {
  std::vector<std::string> texts;
  for (const std::u16string& t : QrBenchTexts()) texts.push_back(plat::ToUtf8(t));
  for (auto _ : state) {
    int widths = 0;
    for (const std::string& t : texts) widths += plat::img::AnchorQrEncodeWidth(t.c_str(), 0);
    benchmark::DoNotOptimize(widths);
  }
  state.SetItemsProcessed(state.iterations() * kCodes);
}
BENCHMARK(BM_EncoderAlone)->Unit(benchmark::kMillisecond);

}  // namespace
