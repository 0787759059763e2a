// The chart content's layout (ui/XTPChartContent.h): the painter's texts
// and measures, the titles, the legend's box and entries, the bar
// diagram's scale, bars and labels, the pie's slices and labels; and the
// hit test that reads the layout back. The drawing is in ChartPaint.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart/ChartPainter.h"

namespace {

constexpr int kChartLayoutMargin = 6;    // around the diagram and between parts
constexpr int kChartLayoutPadding = 4;   // inside the legend's box and its entries
constexpr double kChartLayoutPi = 3.14159265358979323846;
// The number of measured texts kept before the whole cache is emptied.
constexpr size_t kChartLayoutMeasuresKept = 4096;
// How many of the longest axis arguments are measured to stand for all of them.
constexpr size_t kChartLayoutLongestMeasured = 4;
constexpr int kChartLayoutMarkupRoom = 32767;  // a markup text measured without a limit

// The scale's step: 1, 2 or 5 times a power of ten that gives about five
// steps up to the largest value.
double ChartLayoutStep(double largest) {
  // largest must be above 0 for the logarithm. For 230 the raw step is 46, the magnitude 10 and
  // the norm 4.6, so the step is 50. For 37 the raw step is 7.4, which goes up to 10.
  const double raw = largest / 5;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  const double norm = raw / magnitude;
  const double factor = norm <= 1 ? 1 : norm <= 2 ? 2 : norm <= 5 ? 5 : 10;
  return factor * magnitude;
}

CString ChartLayoutNumber(double value) {
  char text[48];
  // Ten significant digits hide the rounding noise of a multiple such as 3 * 0.1, which prints as
  // 0.3.
  std::snprintf(text, sizeof text, "%.10g", value);
  CString out;
  for (const char* c = text; *c; ++c) out += static_cast<char16_t>(*c);
  return out;
}

// The point on a circle at degrees clockwise from the top.
CPoint ChartLayoutOnCircle(CPoint centre, double radius, double degrees) {
  const double a = degrees * kChartLayoutPi / 180;
  // Sine goes to x and cosine to y because the angle starts at the top, not at the right; y is
  // subtracted because it grows downwards. At radius 100, 90 degrees is 100 to the right of the
  // centre.
  return CPoint(centre.x + static_cast<int>(std::lround(std::sin(a) * radius)),
                centre.y - static_cast<int>(std::lround(std::cos(a) * radius)));
}

CRect ChartLayoutCentred(CPoint at, CSize size) {
  // The far edges are the near edges plus the size, so an odd size isn't lost to the halving: a
  // width of 15 around x = 50 runs from 43 to 58.
  return CRect(at.x - size.cx / 2, at.y - size.cy / 2, at.x - size.cx / 2 + size.cx, at.y - size.cy / 2 + size.cy);
}

}  // namespace

// Starts a new layout in the content itself, not in the painter, so that it is still there for
// HitTest and GetPointBounds once the painter is gone. Only the first series is used; without one,
// count is 0.
CXTPChartContent::Painter::Painter(CXTPChartContent& owner, CDC* pDC, const CRect& bounds)
    : content(owner), dc(pDC), layout(owner.m_layout), look(owner.m_appearance) {
  layout = XTPChartLayout{};
  layout.rcBounds = bounds;
  series = owner.m_series.GetAt(0);
  count = series ? series->GetPoints()->GetCount() : 0;
  // A value that is not a number or not finite draws as 0, as a negative one does.
  for (int i = 0; i < count; ++i) {
    const double v = series->GetPoints()->GetAt(i)->GetValue(0);
    // values gets exactly one entry per point, so its indices match those of the points and of
    // layout.points.
    values.push_back(std::isfinite(v) && v > 0 ? v : 0);
  }
  labelsShown = series && series->GetStyle()->GetLabel()->IsVisible();
  labelTurns.assign(count, 0);
  dpi = dc->GetDeviceCaps(LOGPIXELSY);
}

CXTPChartContent::Painter::~Painter() {
  if (markup) XTPMarkupReleaseContext(markup);
}

// Two fonts with the same key share one CFont and the same measured sizes. The resolution is part
// of the key because the measurements outlast this painter, and another device may have another
// one.
std::u16string CXTPChartContent::Painter::FontKey(const CXTPChartFont& font) const {
  const LOGFONTW& lf = font.GetLogFont();
  std::u16string key(lf.lfFaceName);
  key += u'|';
  // Reduced to 16 bits so that a negative height fits in one character.
  key += static_cast<char16_t>(lf.lfHeight & 0xFFFF);
  key += static_cast<char16_t>(lf.lfWeight);
  key += static_cast<char16_t>(lf.lfItalic);
  key += static_cast<char16_t>(dpi);
  return key;
}

HFONT CXTPChartContent::Painter::Font(const CXTPChartFont& font) {
  // An empty entry is made for a new key and filled below, so each font is created once per
  // painter. The handle stays valid as long as the painter, which owns the CFont.
  auto& made = fonts[FontKey(font)];
  if (!made) {
    made = std::make_unique<CFont>();
    made->CreateFontIndirect(&font.GetLogFont());
  }
  return *made;
}

// Returns the size of a text on one line, from the cache if it was measured before. The cache
// belongs to the content, so later paintings profit from it too.
CSize CXTPChartContent::Painter::Measure(const CString& text, const CXTPChartFont& font) {
  if (text.IsEmpty()) return CSize(0, 0);
  const bool asMarkup = content.m_bMarkup && text[0] == u'<';
  std::u16string key = FontKey(font);
  // The same string has another size as markup than as plain text, so the key tells the two apart.
  key += asMarkup ? u'm' : u'|';
  key += text.GetString();
  const auto known = content.m_measured.find(key);
  if (known != content.m_measured.end()) return CSize(known->second.cx, known->second.cy);
  SIZE size{};
  // If the text doesn't parse as markup, element is null and the text is measured as plain text;
  // Text makes the same choice when it draws.
  CXTPMarkupUIElement* element = asMarkup ? ParseMarkup(text) : nullptr;
  if (element) {
    HGDIOBJ old = ::SelectObject(*dc, Font(font));
    CXTPMarkupDrawingContext context(*dc);
    // Measured with practically no limit, so the result is the text's natural size and not one
    // wrapped to some width.
    const CSize measured = element->Measure(&context, CSize(kChartLayoutMarkupRoom, kChartLayoutMarkupRoom));
    ::SelectObject(*dc, old);
    XTPMarkupReleaseElement(element);
    size = SIZE{measured.cx, measured.cy};
  } else {
    // Measured as a centred line is drawn, so that drawing it finds the
    // layout the measure made among the drawing layer's recent ones.
    HGDIOBJ old = ::SelectObject(*dc, Font(font));
    RECT box{0, 0, 0, 0};
    ::DrawTextW(*dc, text, text.GetLength(), &box, DT_CALCRECT | DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
    size = SIZE{box.right, box.bottom};
    ::SelectObject(*dc, old);
  }
  // Emptying everything at once keeps the cache bounded without tracking which entries were used
  // last. The only cost is measuring again.
  if (content.m_measured.size() >= kChartLayoutMeasuresKept) content.m_measured.clear();
  content.m_measured.emplace(std::move(key), size);
  return CSize(size.cx, size.cy);
}

CXTPMarkupUIElement* CXTPChartContent::Painter::ParseMarkup(const CString& text) {
  // The context is made for the first markup text and shared by the rest; the destructor releases
  // it. The caller has to release the returned element.
  if (!markup) markup = XTPMarkupCreateContext();
  return XTPMarkupParseText(markup, text);
}

// Draws in the given rectangle with the same font and the same choice of markup as Measure, so the
// room reserved in the layout fits.
void CXTPChartContent::Painter::Text(const CString& text, const CXTPChartFont& font, const CRect& rc, UINT format,
                                     COLORREF color) {
  if (text.IsEmpty() || rc.IsRectEmpty()) return;
  HGDIOBJ old = ::SelectObject(*dc, Font(font));
  dc->SetTextColor(color);
  ::SetBkMode(*dc, TRANSPARENT);
  CXTPMarkupUIElement* element = content.m_bMarkup && text[0] == u'<' ? ParseMarkup(text) : nullptr;
  if (element) {
    // A markup text in the DC's font and colour, placed as a line would be.
    CXTPMarkupDrawingContext context(*dc);
    const CSize size = element->Measure(&context, CSize(kChartLayoutMarkupRoom, kChartLayoutMarkupRoom));
    int x = rc.left;
    // The markup element doesn't know the DT_ flags, so they are turned into a position here. A
    // text 40 wide in a rectangle from 10 to 110 starts at 40 when centred and at 70 when
    // right-aligned.
    if (format & DT_CENTER) x = rc.left + (rc.Width() - size.cx) / 2;
    if (format & DT_RIGHT) x = rc.right - size.cx;
    const int y = (format & DT_VCENTER) ? rc.top + (rc.Height() - size.cy) / 2 : rc.top;
    element->Arrange(CRect(x, y, x + size.cx, y + size.cy));
    element->Render(&context);
    XTPMarkupReleaseElement(element);
  } else {
    // A copy, because DrawTextW may change the rectangle it is given and rc is constant.
    CRect box = rc;
    ::DrawTextW(*dc, text, text.GetLength(), &box, format | DT_NOPREFIX);
  }
  ::SelectObject(*dc, old);
}

// Moves the rectangle into the chart's bounds without resizing it. Left and top are corrected
// last, so of a rectangle too large for the bounds the beginning stays visible rather than the
// end.
CRect CXTPChartContent::Painter::KeepInside(CRect rc) const {
  const CRect& b = layout.rcBounds;
  if (rc.right > b.right) rc.OffsetRect(b.right - rc.right, 0);
  if (rc.bottom > b.bottom) rc.OffsetRect(0, b.bottom - rc.bottom);
  if (rc.left < b.left) rc.OffsetRect(b.left - rc.left, 0);
  if (rc.top < b.top) rc.OffsetRect(0, b.top - rc.top);
  return rc;
}

// ---- the parts from the top

void CXTPChartContent::Painter::Layout() {
  // rest is the room not yet given away. Titles and legend each cut their part from it, in that
  // order, and the diagram gets what remains.
  CRect rest = layout.rcBounds;
  LayoutTitles(rest);
  LayoutLegend(rest);
  rest.DeflateRect(kChartLayoutMargin, kChartLayoutMargin);
  // In a very small window the margin can turn the rectangle inside out; it is then collapsed to
  // zero size, so later widths are not negative.
  if (rest.right < rest.left) rest.right = rest.left;
  if (rest.bottom < rest.top) rest.bottom = rest.top;
  layout.rcDiagram = rest;
  // Decides which layout runs, and also how HitTest and GetPointBounds read it. The casts to the
  // pie or the bar style further down rely on this choice.
  layout.bPie = series && series->GetStyle()->IsPie();
  // One entry per point from the start, so an index into the layout is an index into the series
  // even for points that get no bar or slice.
  layout.points.assign(count, XTPChartPointLayout{});
  if (layout.bPie) {
    LayoutPie();
  } else {
    LayoutBars();
  }
}

void CXTPChartContent::Painter::LayoutTitles(CRect& rest) {
  int top = rest.top + kChartLayoutPadding;
  for (int i = 0; i < content.m_titles.GetCount(); ++i) {
    const CXTPChartTitle* title = content.m_titles.GetAt(i);
    if (title->GetText().IsEmpty()) continue;
    // Titles are stacked, so their heights add up; empty ones take no room.
    top += Measure(title->GetText(), title->GetFont()).cy;
  }
  // No title had any height, so rest stays as it is and no padding is lost.
  if (top == rest.top + kChartLayoutPadding) return;
  layout.rcTitles = CRect(rest.left, rest.top + kChartLayoutPadding, rest.right, top);
  rest.top = std::min(top, rest.bottom);
}

void CXTPChartContent::Painter::LayoutLegend(CRect& rest) {
  const CXTPChartLegend& legend = content.m_legend;
  if (!legend.IsVisible() || count == 0) return;
  CSize cell(0, 0);
  for (int i = 0; i < count; ++i) {
    const CSize text = Measure(series->GetPoints()->GetAt(i)->GetLegendText(), legend.GetFont());
    // A cell is wider than its text by one text height and three paddings. A text of 50 by 14
    // needs 14 + 4 + 50 + 8 = 76 across and 18 down. All cells get the size of the largest.
    cell.cx = std::max<LONG>(cell.cx, text.cy + kChartLayoutPadding + text.cx + 2 * kChartLayoutPadding);
    cell.cy = std::max<LONG>(cell.cy, text.cy + kChartLayoutPadding);
  }
  // At least one cell wide, even when the room is narrower, so the division below finds room for a
  // column.
  const int roomWidth = std::max<int>(rest.Width() - 2 * kChartLayoutMargin, cell.cx);
  int columns = legend.GetColumnCount();
  // A column count of 0 means automatic: one column for a legend that runs down, otherwise as many
  // as fit. A room of 400 and cells of 76 give (400 - 8) / 76 = 5 columns.
  if (columns == 0) {
    columns = legend.GetDirection() == xtpChartLegendTopToBottom
                  ? 1
                  : std::max<int>(1, (roomWidth - 2 * kChartLayoutPadding) / std::max<LONG>(cell.cx, 1));
  }
  columns = std::min(columns, count);
  // Rounded up, so the last row or column may be partly empty: 5 entries in 2 columns need 3 rows.
  const int rows = (count + columns - 1) / columns;
  // The box is limited to the available room. Entries that no longer fit are dropped in the loop
  // at the end, not squeezed.
  const int width = std::min<int>(columns * cell.cx + 2 * kChartLayoutPadding, rest.Width() - 2 * kChartLayoutMargin);
  const int height = std::min<int>(rows * cell.cy + 2 * kChartLayoutPadding, rest.Height() - 2 * kChartLayoutMargin);
  // No room at all: the legend's rectangle stays empty and the diagram keeps the whole of rest.
  if (width <= 0 || height <= 0) return;
  layout.nLegendColumns = columns;
  layout.nLegendRows = rows;

  // Outside alignments take the legend's room from the diagram: across
  // first (a legend beside the diagram only slides up and down), else down.
  const auto h = legend.GetHorizontalAlignment();
  const auto v = legend.GetVerticalAlignment();
  const bool besideDiagram = h == xtpChartLegendNearOutside || h == xtpChartLegendFarOutside;
  CRect room = rest;
  room.DeflateRect(kChartLayoutMargin, kChartLayoutMargin);
  // Centred unless an alignment says otherwise. Near and far apply inside and outside alike; the
  // difference comes below, where only an outside legend takes room from the diagram and an inside
  // one lies over it.
  int x = room.left + (room.Width() - width) / 2;
  if (h == xtpChartLegendNearOutside || h == xtpChartLegendNear) x = room.left;
  if (h == xtpChartLegendFarOutside || h == xtpChartLegendFar) x = room.right - width;
  int y = room.top + (room.Height() - height) / 2;
  if (v == xtpChartLegendNearOutside || v == xtpChartLegendNear) y = room.top;
  if (v == xtpChartLegendFarOutside || v == xtpChartLegendFar) y = room.bottom - height;
  layout.rcLegend = CRect(x, y, x + width, y + height);
  if (besideDiagram) {
    if (h == xtpChartLegendNearOutside) rest.left = layout.rcLegend.right;
    if (h == xtpChartLegendFarOutside) rest.right = layout.rcLegend.left;
  } else if (v == xtpChartLegendNearOutside) {
    rest.top = layout.rcLegend.bottom;
  } else if (v == xtpChartLegendFarOutside) {
    rest.bottom = layout.rcLegend.top;
  }
  // The entries in their cells; those past the box are not shown (empty).
  for (int i = 0; i < count; ++i) {
    const bool acrossFirst = legend.GetDirection() == xtpChartLegendLeftToRight;
    // With 5 entries, 2 columns and 3 rows, entry 3 is in column 1, row 1 when filling across, and
    // in column 1, row 0 when filling down.
    const int column = acrossFirst ? i % columns : i / rows;
    const int row = acrossFirst ? i / columns : i % rows;
    CRect entry(0, 0, cell.cx, cell.cy);
    entry.OffsetRect(x + kChartLayoutPadding + column * cell.cx, y + kChartLayoutPadding + row * cell.cy);
    const bool shown = entry.right <= layout.rcLegend.right && entry.bottom <= layout.rcLegend.bottom;
    // An entry that isn't shown still gets an empty rectangle, so the entries keep the same
    // indices as the points.
    layout.legendEntries.push_back(shown ? entry : CRect());
  }
}

// ---- bars

void CXTPChartContent::Painter::LayoutBarScale() {
  const double largest = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
  // With no values, or only zeros, the scale is made for 1, since ChartLayoutStep needs a positive
  // number.
  layout.dAxisStep = ChartLayoutStep(largest > 0 ? largest : 1);
  // The end is the first multiple of the step at or above the largest value: 230 at step 50 gives
  // 250. The small amount taken off keeps a quotient a hair above a whole number from adding an
  // empty step, so 100 at step 20 ends at 100 and not at 120.
  layout.dAxisMaximum = std::max(1.0, std::ceil((largest > 0 ? largest : 1) / layout.dAxisStep - 1e-9)) * layout.dAxisStep;
  const int steps = static_cast<int>(std::lround(layout.dAxisMaximum / layout.dAxisStep));
  // Each text is computed from k rather than by adding up steps, so rounding errors don't grow
  // along the axis. Zero and the maximum are both included: 0 to 250 by 50 makes 6 texts.
  for (int k = 0; k <= steps; ++k) scaleTexts.push_back(ChartLayoutNumber(k * layout.dAxisStep));
}

void CXTPChartContent::Painter::LayoutBars() {
  LayoutBarScale();
  const CXTPChartFont& axisFont = content.m_diagram.GetAxisXLabelFont();
  const CXTPChartFont& labelFont = series ? series->GetStyle()->GetLabel()->GetFont() : axisFont;
  const bool rotated = content.m_diagram.IsRotated();
  // The largest sizes of the scale's numbers, the arguments and the labels; they decide how far
  // the plot stands off from the diagram's edges.
  CSize scale(0, 0), argument(0, 0), label(0, 0);
  for (const CString& t : scaleTexts) {
    const CSize size = Measure(t, axisFont);
    scale = CSize(std::max(scale.cx, size.cx), size.cy);
  }
  // Of the arguments only the longest few are measured: they give the
  // room and the stride, and most of them are not drawn on a crowded axis.
  std::vector<CString> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(series->GetPoints()->GetAt(i)->GetArgument());
  const size_t measured = std::min<size_t>(arguments.size(), kChartLayoutLongestMeasured);
  // Sorts only the longest few to the front. arguments is a copy for this purpose, so the points
  // keep their order. Length in characters stands in for width here.
  std::partial_sort(arguments.begin(), arguments.begin() + measured, arguments.end(),
                    [](const CString& a, const CString& b) { return a.GetLength() > b.GetLength(); });
  for (size_t i = 0; i < measured; ++i) {
    const CSize a = Measure(arguments[i], axisFont);
    argument = CSize(std::max(argument.cx, a.cx), std::max(argument.cy, a.cy));
  }
  for (int i = 0; i < count; ++i) {
    const CXTPChartSeriesPoint* p = series->GetPoints()->GetAt(i);
    if (!labelsShown) continue;
    const CSize l = Measure(p->GetLabelText(), labelFont);
    label = CSize(std::max(label.cx, l.cx), std::max(label.cy, l.cy));
  }
  const bool labelsOnTop =
      labelsShown && static_cast<CXTPChartBarSeriesStyle*>(series->GetStyle())->GetLabelPosition() == xtpChartBarLabelTop;
  const CRect& d = layout.rcDiagram;
  CRect plot = d;
  if (rotated) {
    // Rotated, the arguments stand at the left and may take at most a third of the width; the
    // numbers of the scale stand below.
    plot.left += std::min<int>(argument.cx, d.Width() / 3) + kChartLayoutMargin;
    plot.bottom -= scale.cy + kChartLayoutPadding;
    // Labels past the end of the bars need their full width at the right. Otherwise half a number
    // is enough, as the last one is centred on the plot's edge.
    plot.right -= labelsOnTop ? label.cx + kChartLayoutPadding : scale.cx / 2 + kChartLayoutPadding;
    plot.top += kChartLayoutPadding;
  } else {
    plot.left += scale.cx + kChartLayoutMargin;
    plot.bottom -= argument.cy + kChartLayoutPadding;
    plot.top += labelsOnTop ? label.cy + kChartLayoutPadding : scale.cy / 2;
    plot.right -= kChartLayoutPadding;
  }
  // In a tiny diagram the plot shrinks to zero size instead of turning inside out.
  plot.right = std::max(plot.right, plot.left);
  plot.bottom = std::max(plot.bottom, plot.top);
  layout.rcPlot = plot;
  // Nothing to place without points, and the slot below would divide by 0. The scale and the plot
  // are already set.
  if (count == 0) return;
  // Each point gets an equal slot and its bar 60 percent of it. 4 points on 200 pixels have slots
  // of 50 and bars of 30, so the first runs from 10 to 40 and the second from 60 to 90. A bar is
  // at least 1 pixel thick, however many there are.
  const double slot = (rotated ? plot.Height() : plot.Width()) / static_cast<double>(count);
  const double thickness = std::max(1.0, slot * 0.6);
  const double across = rotated ? plot.Width() : plot.Height();
  const int spaceNeeded = (rotated ? argument.cy : argument.cx) + kChartLayoutPadding;
  // Only each nth argument has room: with slots of 20 and 70 pixels of text plus 4 of padding, 74
  // / 20 rounds up to 4. The slot counts as at least 1, which keeps the division bounded on a
  // crowded axis.
  layout.nArgumentStride = std::max(1, static_cast<int>(std::ceil(spaceNeeded / std::max(slot, 1.0))));
  for (int i = 0; i < count; ++i) {
    const int from = static_cast<int>(std::lround(i * slot + (slot - thickness) / 2));
    // The rounded thickness is added to the rounded start, so all bars are equally thick; rounding
    // both ends separately could make them differ by a pixel.
    const int to = from + static_cast<int>(std::lround(thickness));
    // dAxisMaximum is at least the largest value, so no bar is longer than the plot: 150 of 250 on
    // 200 pixels is 120.
    const int length = static_cast<int>(std::lround(values[i] / layout.dAxisMaximum * across));
    CRect& bar = layout.points[i].rcBar;
    // Rotated bars grow to the right from the left edge, the others upwards from the bottom. A
    // value of 0 gives an empty rectangle, which no point can hit.
    bar = rotated ? CRect(plot.left, plot.top + from, plot.left + length, plot.top + to)
                  : CRect(plot.left + from, plot.bottom - length, plot.left + to, plot.bottom);
    LayoutBarLabel(i, layout.points[i]);
  }
}

void CXTPChartContent::Painter::LayoutBarLabel(int index, XTPChartPointLayout& point) {
  if (!labelsShown) return;
  const CXTPChartSeriesPoint* p = series->GetPoints()->GetAt(index);
  point.strLabel = p->GetLabelText();
  // strLabel stays empty for a point without a text, and so does its rectangle.
  if (point.strLabel.IsEmpty()) return;
  const CSize size = Measure(point.strLabel, series->GetStyle()->GetLabel()->GetFont());
  const auto* style = static_cast<CXTPChartBarSeriesStyle*>(series->GetStyle());
  const CRect& bar = point.rcBar;
  const CPoint centre((bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2);
  // Centred on the bar first; a label at the top then moves only along the bar, so it stays
  // centred across it.
  CRect rc = ChartLayoutCentred(centre, size);
  if (style->GetLabelPosition() == xtpChartBarLabelTop) {
    if (content.m_diagram.IsRotated()) {
      rc.OffsetRect(bar.right + kChartLayoutPadding - rc.left, 0);
    } else {
      rc.OffsetRect(0, bar.top - kChartLayoutPadding - rc.bottom);
    }
  }
  // The label of a bar near the edge is pushed back into the chart and may then cover part of the
  // bar.
  point.rcLabel = KeepInside(rc);
}

// ---- the pie

void CXTPChartContent::Painter::LayoutPie() {
  const auto* style = static_cast<CXTPChartPieSeriesStyle*>(series->GetStyle());
  const CXTPChartFont& font = style->GetLabel()->GetFont();
  CSize label(0, 0);
  // The loop doesn't run when labels are hidden, so they take no room from the pie.
  for (int i = 0; labelsShown && i < count; ++i) {
    const CSize l = Measure(series->GetPoints()->GetAt(i)->GetLabelText(), font);
    label = CSize(std::max(label.cx, l.cx), std::max(label.cy, l.cy));
  }
  const CRect& d = layout.rcDiagram;
  // Half the shorter side less the padding: 300 by 200 gives a radius of 96. The cases below
  // replace this value when labels stand outside and need room of their own. With labels of 40 by
  // 14 outside, the same diagram gives the smaller of 92 and 74.
  int radius = std::min(d.Width(), d.Height()) / 2 - kChartLayoutPadding;
  if (labelsShown && style->GetLabelPosition() == xtpChartPieLabelOutside)
    radius = std::min<int>(d.Width() / 2 - label.cx - 3 * kChartLayoutMargin, d.Height() / 2 - label.cy - 2 * kChartLayoutMargin);
  if (labelsShown && style->GetLabelPosition() == xtpChartPieLabelTwoColumns)
    radius = std::min<int>(d.Width() / 2 - label.cx - 4 * kChartLayoutMargin, d.Height() / 2 - kChartLayoutMargin);
  // A narrow diagram still shows a small pie; its labels then overlap it.
  radius = std::max(radius, std::min(d.Width(), d.Height()) / 4);
  // In an empty diagram the radius would be negative; 0 leaves a pie without area.
  layout.nRadius = std::max(radius, 0);
  // The hole is a share of the final radius: 50 percent of 96 is 48.
  layout.nHoleRadius = layout.nRadius * style->GetHolePercent() / 100;
  layout.ptCenter = d.CenterPoint();
  double total = 0;
  for (double v : values) total += v;
  // All values 0 (folders of empty files): no slices, nothing to divide.
  if (total <= 0) return;
  double start = 0;
  for (int i = 0; i < count; ++i) {
    XTPChartPointLayout& point = layout.points[i];
    point.startAngle = start;
    // Each slice begins where the one before it ends. The values 1, 1 and 2 get 90, 90 and 180
    // degrees, starting at 0, 90 and 180. A value of 0 keeps its place with a sweep of 0.
    point.sweepAngle = values[i] / total * 360;
    start += point.sweepAngle;
    LayoutPieLabel(i, point);
  }
}

void CXTPChartContent::Painter::LayoutPieLabel(int index, XTPChartPointLayout& point) {
  // A slice without a sweep gets no label, as there is nothing for it to name on the pie.
  if (!labelsShown || point.sweepAngle <= 0) return;
  point.strLabel = series->GetPoints()->GetAt(index)->GetLabelText();
  if (point.strLabel.IsEmpty()) return;
  const auto* style = static_cast<CXTPChartPieSeriesStyle*>(series->GetStyle());
  const CSize size = Measure(point.strLabel, style->GetLabel()->GetFont());
  const double middle = point.startAngle + point.sweepAngle / 2;
  // The distance from the centre for labels inside: the middle of the ring if there is a hole,
  // otherwise 62 percent of the radius, where a slice is wider than at half way.
  const double ring = layout.nHoleRadius > 0 ? (layout.nRadius + layout.nHoleRadius) / 2.0 : layout.nRadius * 0.62;
  // The sine is positive on the right half, from 0 to 180 degrees, as angles run clockwise from
  // the top.
  const bool right = std::sin(middle * kChartLayoutPi / 180) >= 0;
  CRect rc;
  switch (style->GetLabelPosition()) {
    case xtpChartPieLabelInside:
      rc = ChartLayoutCentred(ChartLayoutOnCircle(layout.ptCenter, ring, middle), size);
      break;
    case xtpChartPieLabelRadial: {
      // Along the slice's middle, read from the centre outwards (turned
      // over on the left half so that it never stands on its head).
      labelTurns[index] = right ? middle - 90 : middle + 90;
      const double t = labelTurns[index] * kChartLayoutPi / 180;
      // The box that holds the turned text: its width and height each add a share by the angle. A
      // text of 40 by 14 at middle 90 isn't turned and keeps 40 by 14.
      const int w = static_cast<int>(std::ceil(std::fabs(size.cx * std::cos(t)) + std::fabs(size.cy * std::sin(t))));
      const int h = static_cast<int>(std::ceil(std::fabs(size.cx * std::sin(t)) + std::fabs(size.cy * std::cos(t))));
      rc = ChartLayoutCentred(ChartLayoutOnCircle(layout.ptCenter, ring, middle), CSize(w, h));
      break;
    }
    case xtpChartPieLabelTwoColumns: {
      const CPoint at = ChartLayoutOnCircle(layout.ptCenter, layout.nRadius + kChartLayoutMargin, middle);
      // All labels of a side line up at the diagram's edge; only their height follows the slice.
      const int x = right ? layout.rcDiagram.right - size.cx : layout.rcDiagram.left;
      rc = CRect(x, at.y - size.cy / 2, x + size.cx, at.y - size.cy / 2 + size.cy);
      break;
    }
    default: {
      const CPoint at = ChartLayoutOnCircle(layout.ptCenter, layout.nRadius + 2 * kChartLayoutMargin, middle);
      // The label starts just beyond the circle and grows away from the pie, so on the left its
      // right edge is the one placed near the slice.
      const int x = right ? at.x + 2 : at.x - 2 - size.cx;
      rc = CRect(x, at.y - size.cy / 2, x + size.cx, at.y - size.cy / 2 + size.cy);
      break;
    }
  }
  point.rcLabel = KeepInside(rc);
}

// ---- reading the layout back

int CXTPChartContent::HitTest(CPoint point) const {
  const int n = static_cast<int>(m_layout.points.size());
  if (!m_layout.bPie) {
    for (int i = 0; i < n; ++i)
      if (m_layout.points[i].rcBar.PtInRect(point)) return i;
    return -1;
  }
  const double dx = point.x - m_layout.ptCenter.x, dy = point.y - m_layout.ptCenter.y;
  const double distance = std::sqrt(dx * dx + dy * dy);
  // Outside the circle or inside the hole there is no slice, whatever the angle.
  if (distance > m_layout.nRadius || distance < m_layout.nHoleRadius) return -1;
  // The reverse of ChartLayoutOnCircle: with dx first and dy negated the angle runs clockwise from
  // the top. A point straight to the left gives -90, which becomes 270 below, so it can be
  // compared with the start angles from 0 to 360.
  double angle = std::atan2(dx, -dy) * 180 / kChartLayoutPi;
  if (angle < 0) angle += 360;
  for (int i = 0; i < n; ++i) {
    const XTPChartPointLayout& p = m_layout.points[i];
    // The start belongs to the slice and the end to the next one, so a point on a border finds
    // just one slice.
    if (p.sweepAngle > 0 && angle >= p.startAngle && angle < p.startAngle + p.sweepAngle) return i;
  }
  return -1;
}

// The area for a point's tooltip: the bar itself, or a box around the slice. An index outside the
// layout, or a slice without a sweep, gives an empty rectangle.
CRect CXTPChartContent::GetPointBounds(int nIndex) const {
  if (nIndex < 0 || nIndex >= static_cast<int>(m_layout.points.size())) return CRect();
  const XTPChartPointLayout& p = m_layout.points[nIndex];
  if (!m_layout.bPie) return p.rcBar;
  if (p.sweepAngle <= 0) return CRect();
  // The box of the slice's corners and of the circle's extremes it passes.
  CRect box(m_layout.ptCenter, CSize(0, 0));
  auto take = [&box](CPoint at) {
    box.left = std::min(box.left, at.x);
    box.top = std::min(box.top, at.y);
    // One is added because a rectangle's right and bottom edges lie outside it; otherwise the
    // outermost pixel would be missing.
    box.right = std::max(box.right, at.x + 1);
    box.bottom = std::max(box.bottom, at.y + 1);
  };
  take(ChartLayoutOnCircle(m_layout.ptCenter, m_layout.nRadius, p.startAngle));
  take(ChartLayoutOnCircle(m_layout.ptCenter, m_layout.nRadius, p.startAngle + p.sweepAngle));
  // The corners alone are not enough when the arc bulges past them. A slice from 45 to 135 degrees
  // reaches furthest right at 90, so that point is added. Quarters equal to the start or the end
  // are already covered by the corners.
  for (int quarter = 0; quarter <= 360; quarter += 90)
    if (quarter > p.startAngle && quarter < p.startAngle + p.sweepAngle)
      take(ChartLayoutOnCircle(m_layout.ptCenter, m_layout.nRadius, quarter));
  return box;
}
