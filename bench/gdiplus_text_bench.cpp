// 1,000 two-line labels added to paths and filled into a 1920 x 1080 bitmap
// through GraphicsPath::AddString and Graphics, against the same layouts
// laid out and filled by direct Pango calls in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gdi/GdiPlus.h"
#include "gdi/PangoTextAnchor.h"
#include "win32/TextConv.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kLabels = 1000;

// Names and dates under face regions, 12 to 20 pixels to the em, in
// 160 x 60 rectangles over the picture.
std::vector<plat::gdi::AnchorTextLabel> TextBenchLabels() {
  static const char* const kNames[] = {"Anna Lindqvist", "Jonas Berg", "Maria Costa", "Peter Novak", "Li Wei"};
  std::vector<plat::gdi::AnchorTextLabel> labels;
  uint32_t seed = 4242;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) / static_cast<double>(1u << 24);
  };
  for (int i = 0; i < kLabels; ++i) {
    plat::gdi::AnchorTextLabel l;
    l.text = std::string(kNames[i % 5]) + "\nSummer " + std::to_string(1990 + i % 35);
    l.family = "DejaVu Sans";
    l.size = 12 + 8 * next();
    l.width = 160;
    l.height = 60;
    l.x = (kWidth - l.width) * next();
    l.y = (kHeight - l.height) * next();
    l.fill = 0xFF000000u | (static_cast<uint32_t>(next() * 0xFFFFFF) & 0xFFFFFF);
    labels.push_back(std::move(l));
  }
  return labels;
}

void BM_GraphicsTextPathLabels(benchmark::State& state) {
  using namespace Gdiplus;
  const auto labels = TextBenchLabels();
  std::vector<std::u16string> texts;
  for (const auto& l : labels) texts.push_back(plat::FromUtf8(l.text));
  Bitmap bitmap(kWidth, kHeight);
  // The family is found once, as a text block keeps its family.
  FontFamily family(u"DejaVu Sans");
  StringFormat format;
  format.SetAlignment(StringAlignmentCenter);
  format.SetLineAlignment(StringAlignmentCenter);
  for (auto _ : state) {
    Graphics g(&bitmap);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    for (size_t i = 0; i < labels.size(); ++i) {
      const auto& l = labels[i];
      GraphicsPath path;
      path.AddString(texts[i].c_str(), -1, &family, FontStyleRegular, static_cast<REAL>(l.size),
                     RectF(static_cast<REAL>(l.x), static_cast<REAL>(l.y), static_cast<REAL>(l.width),
                           static_cast<REAL>(l.height)),
                     &format);
      SolidBrush brush{Color(l.fill)};
      g.FillPath(&brush, &path);
    }
    if (g.GetLastStatus() != Ok) state.SkipWithError("Graphics");
  }
  state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_GraphicsTextPathLabels)->Unit(benchmark::kMillisecond);

void BM_DirectPangoLabels(benchmark::State& state) {
  const auto labels = TextBenchLabels();
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight, 0);
  for (auto _ : state) {
    if (!plat::gdi::AnchorFillTextLabels(reinterpret_cast<uint8_t*>(pixels.data()), kWidth, kHeight, labels)) {
      state.SkipWithError("pango");
    }
  }
  state.SetItemsProcessed(state.iterations() * kLabels);
}
BENCHMARK(BM_DirectPangoLabels)->Unit(benchmark::kMillisecond);

}  // namespace
