// The chart control's drawing at 800 x 600: a bar chart of 200 points with
// their labels on top and a title, and a pie of 20 points with labels
// outside and a legend at the right; each against a bare Cairo and Pango
// loop over the same rectangles, arcs and texts, taken from the layout our
// drawing made (gdi/CairoPaintAnchor.h), in the same run. Goal: at most 2
// times the bare loop. A repainted chart reuses its measured text sizes;
// the first drawing of a new chart measures every text.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "gdi/AfxGdi.h"
#include "gdi/CairoPaintAnchor.h"
#include "ui/XTPChartContent.h"
#include "win32/TextConv.h"

namespace {

constexpr int kChartBenchWidth = 800;
constexpr int kChartBenchHeight = 600;

uint32_t ChartBenchArgb(COLORREF c) { return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// A DC over a 32-bit top-down picture.
struct ChartBenchCanvas {
  ChartBenchCanvas() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = kChartBenchWidth;
    info.bmiHeader.biHeight = -kChartBenchHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc.Attach(::CreateCompatibleDC(nullptr));
    bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = ::SelectObject(dc, bitmap);
  }
  ~ChartBenchCanvas() {
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
  }
  CDC dc;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  void* bits = nullptr;
};

// The points' names carry the round, so a first drawing meets texts that
// no drawing laid out before.
void ChartBenchFill(CXTPChartContent& content, int points, bool pie, int round = 0) {
  content.GetTitles()->Add(new CXTPChartTitle())->SetText(u"Lenses");
  auto* series = content.GetSeries()->Add(new CXTPChartSeries());
  for (int i = 0; i < points; ++i) {
    // Appended, not joined with a temporary: GCC 12 takes that join for an
    // overlapping copy at -O3.
    std::string name = "Lens " + std::to_string(i + 1);
    if (round) name.append("/").append(std::to_string(round));
    const std::string value = std::to_string(5 + (i * 37) % 200);
    auto* point = series->GetPoints()->Add(
        new CXTPChartSeriesPoint(plat::FromUtf8(name).c_str(), 5 + (i * 37) % 200, i));
    point->SetValueText(plat::FromUtf8(value).c_str());
  }
  if (pie) {
    series->SetStyle(new CXTPChartPieSeriesStyle());
    content.GetLegend()->SetVisible(TRUE);
  }
}

// The shapes our drawing made, for the bare loop: fills, bars with their
// edges, grid lines, slices, the legend's markers and every text.
std::vector<plat::gdi::AnchorChartShape> ChartBenchShapes(CXTPChartContent& content) {
  using Shape = plat::gdi::AnchorChartShape;
  const XTPChartLayout& layout = content.GetLayout();
  const CXTPChartAppearance& look = *content.GetAppearance();
  CXTPChartSeries* series = content.GetSeries()->GetAt(0);
  std::vector<Shape> shapes;
  auto rect = [&shapes](const CRect& rc, uint32_t fill) {
    Shape s;
    s.x = rc.left, s.y = rc.top, s.width = rc.Width(), s.height = rc.Height(), s.fill = fill;
    shapes.push_back(s);
  };
  auto text = [&shapes](const CRect& rc, const CString& t, uint32_t fill) {
    Shape s;
    s.kind = Shape::kText;
    s.x = rc.left, s.y = rc.top, s.width = rc.Width(), s.height = rc.Height(), s.fill = fill;
    s.text = plat::ToUtf8(t.GetString());
    shapes.push_back(s);
  };
  rect(layout.bPie ? layout.rcDiagram : layout.rcPlot, ChartBenchArgb(look.m_diagram.color));
  text(layout.rcTitles, u"Lenses", ChartBenchArgb(look.m_clrText));
  const int n = static_cast<int>(layout.points.size());
  if (!layout.bPie) {
    const CRect& plot = layout.rcPlot;
    const int steps = static_cast<int>(layout.dAxisMaximum / layout.dAxisStep + 0.5);
    for (int k = 0; k <= steps; ++k) {
      const int y = plot.bottom - plot.Height() * k / steps;
      rect(CRect(plot.left, y, plot.right, y + 1), ChartBenchArgb(look.m_clrAxis));
      text(CRect(layout.rcDiagram.left, y - 7, plot.left - 4, y + 7), u"100", ChartBenchArgb(look.m_clrText));
    }
    for (int i = 0; i < n; ++i) {
      const CRect& bar = layout.points[i].rcBar;
      rect(bar, ChartBenchArgb(look.GetSeriesColor(i).color));
      text(layout.points[i].rcLabel, layout.points[i].strLabel, ChartBenchArgb(look.m_clrLabel));
      if (i % layout.nArgumentStride == 0)
        text(CRect(bar.left - 20, plot.bottom + 2, bar.right + 20, plot.bottom + 16),
             series->GetPoints()->GetAt(i)->GetArgument(), ChartBenchArgb(look.m_clrText));
    }
    return shapes;
  }
  for (int i = 0; i < n; ++i) {
    const XTPChartPointLayout& p = layout.points[i];
    Shape s;
    s.kind = Shape::kSlice;
    s.cx = layout.ptCenter.x, s.cy = layout.ptCenter.y, s.radius = layout.nRadius, s.hole = layout.nHoleRadius;
    s.start = p.startAngle, s.sweep = p.sweepAngle, s.fill = ChartBenchArgb(look.GetSeriesColor(i).color);
    shapes.push_back(s);
    text(p.rcLabel, p.strLabel, ChartBenchArgb(look.m_clrLabel));
  }
  rect(layout.rcLegend, ChartBenchArgb(look.m_legend.color));
  for (int i = 0; i < static_cast<int>(layout.legendEntries.size()); ++i) {
    const CRect& entry = layout.legendEntries[i];
    rect(CRect(entry.left + 2, entry.top + 3, entry.left + entry.Height() - 4, entry.bottom - 3),
         ChartBenchArgb(look.GetSeriesColor(i).color));
    text(CRect(entry.left + entry.Height(), entry.top, entry.right, entry.bottom),
         series->GetPoints()->GetAt(i)->GetLegendText(), ChartBenchArgb(look.m_clrLegendText));
  }
  return shapes;
}

void ChartBenchOurs(benchmark::State& state, int points, bool pie) {
  CXTPChartContent content;
  ChartBenchFill(content, points, pie);
  ChartBenchCanvas canvas;
  const CRect bounds(0, 0, kChartBenchWidth, kChartBenchHeight);
  for (auto _ : state) content.DrawContent(&canvas.dc, bounds);
  state.SetItemsProcessed(state.iterations() * points);
}

// A chart's first drawing: a new content of new names each time.
void ChartBenchFirst(benchmark::State& state, int points, bool pie) {
  ChartBenchCanvas canvas;
  const CRect bounds(0, 0, kChartBenchWidth, kChartBenchHeight);
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto content = std::make_unique<CXTPChartContent>();
    ChartBenchFill(*content, points, pie, ++round);
    state.ResumeTiming();
    content->DrawContent(&canvas.dc, bounds);
    state.PauseTiming();
    content.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * points);
}

void ChartBenchBare(benchmark::State& state, int points, bool pie) {
  CXTPChartContent content;
  ChartBenchFill(content, points, pie);
  ChartBenchCanvas canvas;
  content.DrawContent(&canvas.dc, CRect(0, 0, kChartBenchWidth, kChartBenchHeight));
  const auto shapes = ChartBenchShapes(content);
  const uint32_t background = ChartBenchArgb(content.GetAppearance()->m_background.color);
  std::vector<uint32_t> pixels(static_cast<size_t>(kChartBenchWidth) * kChartBenchHeight);
  for (auto _ : state) {
    if (!plat::gdi::AnchorPaintChart(reinterpret_cast<uint8_t*>(pixels.data()), kChartBenchWidth, kChartBenchHeight,
                                     background, shapes, "DejaVu Sans", 11))
      state.SkipWithError("cairo");
  }
  state.SetItemsProcessed(state.iterations() * points);
}

void BM_ChartBars200(benchmark::State& state) { ChartBenchOurs(state, 200, false); }
void BM_ChartBars200FirstDrawing(benchmark::State& state) { ChartBenchFirst(state, 200, false); }
void BM_BareCairoBars200(benchmark::State& state) { ChartBenchBare(state, 200, false); }
void BM_ChartPie20(benchmark::State& state) { ChartBenchOurs(state, 20, true); }
void BM_ChartPie20FirstDrawing(benchmark::State& state) { ChartBenchFirst(state, 20, true); }
void BM_BareCairoPie20(benchmark::State& state) { ChartBenchBare(state, 20, true); }
BENCHMARK(BM_ChartBars200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartBars200FirstDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCairoBars200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartPie20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartPie20FirstDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCairoPie20)->Unit(benchmark::kMillisecond);

}  // namespace
