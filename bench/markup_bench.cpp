// A 40-line tip of mixed runs (bold labels, coloured values, italic notes)
// measured and drawn through the markup engine into a memory DC, 1,000
// times, against Pango laying out and showing the same text as one plain
// layout in the same run (the anchor). The goal is at most three times the
// anchor's time; parsing is measured apart.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gdi/PangoMeasureAnchor.h"
#include "gdi/WinGdi.h"
#include "gdi/XTPMarkup.h"
#include "win32/TextConv.h"

namespace {

constexpr int kMarkupBenchWidth = 420;
constexpr int kMarkupBenchHeight = 720;
constexpr int kMarkupBenchLines = 40;

std::u16string MarkupBenchTip() {
  std::string text = "<Border Padding='4' BorderThickness='1' BorderBrush='#888888' Background='#ffffe1'>"
                     "<TextBlock TextWrapping='Wrap' FontSize='12'>";
  for (int i = 0; i < kMarkupBenchLines; ++i) {
    if (i) text += "<LineBreak/>";
    text += "<Bold>Field " + std::to_string(i) + ":</Bold> value <Run Foreground='#336699'>" +
            std::to_string(1000 + i * 37) + " px</Run> <Italic>(from the file)</Italic>";
  }
  return plat::FromUtf8(text + "</TextBlock></Border>");
}

// The wording has to stay the same as the visible text of MarkupBenchTip(), or the two benchmarks
// no longer lay out equal text.
std::string MarkupBenchPlain() {
  std::string text;
  for (int i = 0; i < kMarkupBenchLines; ++i) {
    if (i) text += "\n";
    text += "Field " + std::to_string(i) + ": value " + std::to_string(1000 + i * 37) + " px (from the file)";
  }
  return text;
}

void BM_MarkupTipMeasureAndRender(benchmark::State& state) {
  CXTPMarkupContext context;
  // Parsed once, ahead of the loop, so that only measuring and drawing are timed.
  CXTPMarkupUIElement* tip = context.Parse(MarkupBenchTip().c_str());
  if (!tip) {
    state.SkipWithError("the tip does not parse");
    return;
  }
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, kMarkupBenchWidth, kMarkupBenchHeight);
  HGDIOBJ before = SelectObject(dc, bitmap);
  const RECT rect{0, 0, kMarkupBenchWidth, kMarkupBenchHeight};
  for (auto _ : state) {
    const CSize size = XTPMarkupMeasureElement(tip, kMarkupBenchWidth);
    // The size is not used otherwise; this keeps the compiler from dropping the measurement.
    benchmark::DoNotOptimize(size);
    XTPMarkupRenderElement(tip, dc, &rect);
  }
  // GDI does not delete a bitmap while it is selected into a DC, so the earlier one goes back
  // first.
  SelectObject(dc, before);
  DeleteObject(bitmap);
  DeleteDC(dc);
  tip->Release();
}
BENCHMARK(BM_MarkupTipMeasureAndRender)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_MarkupTipParse(benchmark::State& state) {
  CXTPMarkupContext context;
  const std::u16string text = MarkupBenchTip();
  for (auto _ : state) {
    CXTPMarkupUIElement* tip = context.Parse(text.c_str());
    if (!tip) state.SkipWithError("the tip does not parse");
    // Releasing happens inside the loop, so the figure covers building the element tree and
    // freeing it.
    XTPMarkupReleaseElement(tip);
  }
}
BENCHMARK(BM_MarkupTipParse)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_DirectPangoPlainTip(benchmark::State& state) {
  const std::string text = MarkupBenchPlain();
  // One 32-bit value per pixel, 420 x 720 = 302,400 in all, allocated once outside the timing.
  std::vector<uint32_t> pixels(static_cast<size_t>(kMarkupBenchWidth) * kMarkupBenchHeight, 0);
  for (auto _ : state) {
    // Measuring and then showing mirrors the two steps of BM_MarkupTipMeasureAndRender, with the
    // same size of 12 and the same wrapping width.
    const auto size = plat::gdi::AnchorMeasureText(text, "DejaVu Sans", 12, false, kMarkupBenchWidth);
    benchmark::DoNotOptimize(size);
    if (!plat::gdi::AnchorShowText(reinterpret_cast<uint8_t*>(pixels.data()), kMarkupBenchWidth, kMarkupBenchHeight,
                                   text, "DejaVu Sans", 12, kMarkupBenchWidth)) {
      state.SkipWithError("pango");
    }
  }
}
BENCHMARK(BM_DirectPangoPlainTip)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
