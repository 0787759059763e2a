#pragma once
// The chart content's one drawing pass (ui/XTPChartContent.h): it lays the
// content out into the content's layout (ChartLayout.cpp) and then draws
// that layout (ChartPaint.cpp) on one DC, with the fonts it made for the
// pass. Only the content makes it, for one DrawContent.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gdi/XTPMarkup.h"
#include "ui/XTPChartContent.h"

struct CXTPChartContent::Painter {
  Painter(CXTPChartContent& content, CDC* pDC, const CRect& bounds);
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // ---- text: through Pango, or the markup engine for a markup text
  std::u16string FontKey(const CXTPChartFont& font) const;
  HFONT Font(const CXTPChartFont& font);
  CSize Measure(const CString& text, const CXTPChartFont& font);
  // A markup text's tree (null when it does not parse); the caller releases it.
  CXTPMarkupUIElement* ParseMarkup(const CString& text);
  void Text(const CString& text, const CXTPChartFont& font, const CRect& rc, UINT format, COLORREF color);

  // ---- the layout (ChartLayout.cpp)
  void Layout();
  void LayoutTitles(CRect& rest);
  void LayoutLegend(CRect& rest);
  void LayoutBars();
  void LayoutBarScale();
  void LayoutBarLabel(int index, XTPChartPointLayout& point);
  void LayoutPie();
  void LayoutPieLabel(int index, XTPChartPointLayout& point);
  // A rectangle moved (not cut) to lie inside the bounds where it fits.
  CRect KeepInside(CRect rc) const;

  // ---- the drawing (ChartPaint.cpp)
  void Paint();
  void PaintBackground();
  void PaintTitles();
  void PaintBarAxes();
  void PaintBars();
  void PaintPie();
  void PaintLabels();
  void PaintLegend();

  // What the series draws: its points (value 0, never below 0), labels.
  CXTPChartSeries* series = nullptr;
  int count = 0;
  std::vector<double> values;
  BOOL labelsShown = FALSE;
  // The scale's texts of the bar diagram.
  std::vector<CString> scaleTexts;
  // Radial labels are drawn turned along their slice's middle (degrees).
  std::vector<double> labelTurns;

  CXTPChartContent& content;
  CDC* dc;
  XTPChartLayout& layout;
  CXTPChartAppearance& look;
  std::map<std::u16string, std::unique_ptr<CFont>> fonts;
  CXTPMarkupContext* markup = nullptr;
  int dpi = 96;
};
