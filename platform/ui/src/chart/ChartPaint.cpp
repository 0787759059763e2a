// The chart content's drawing (ui/XTPChartContent.h): the layout of
// ChartLayout.cpp drawn on the DC through the drawing layer: rectangles
// and texts through GDI (Pango), slices and turned labels through GDI+
// (Cairo), anti-aliased.
#include <algorithm>
#include <cmath>

#include "chart/ChartPainter.h"
#include "gdi/GdiPlus.h"

namespace {

// Draws one chart onto a device context in a single pass. DrawContent builds a Painter for the
// call, has it compute the layout, then paints back to front: backgrounds, titles, the pie or the
// axes and bars, labels, legend. The paint methods take their rectangles and angles from the
// shared layout and their colours from look, and the point index ties together a point's shape,
// label, colour and legend entry. The free functions are stateless helpers for mixing colours,
// gradients, arcs and one pixel frames.
constexpr double kChartPaintPi = 3.14159265358979323846;
// One line centred in a box of its own width: drawn so, a text finds the
// layout its measure made (ChartLayout.cpp) among the drawing layer's.
constexpr UINT kChartPaintLine = DT_CENTER | DT_VCENTER | DT_SINGLELINE;

// Bridges the GDI colours of the look to the pens and brushes of GDI+.
Gdiplus::Color ChartPaintColor(COLORREF c) {
  Gdiplus::Color color;
  color.SetFromCOLORREF(c);
  return color;
}

// Blends channel by channel: part 0 gives a, part 1 gives b. From 0 to 255 with part 0.6 a channel
// becomes 153. Keep part within 0 to 1, or a channel can leave the range of a byte.
COLORREF ChartPaintMix(COLORREF a, COLORREF b, double part) {
  auto mix = [part](BYTE x, BYTE y) { return static_cast<BYTE>(std::lround(x + (y - x) * part)); };
  return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

// Black or white, whichever reads on the fill.
COLORREF ChartPaintTextOn(COLORREF fill) {
  // The weights add up to 1000, so luma stays within 0 to 255. Pure red gives 76 and takes white
  // text, pure green gives 149 and takes black.
  const int luma = (GetRValue(fill) * 299 + GetGValue(fill) * 587 + GetBValue(fill) * 114) / 1000;
  return luma < 140 ? RGB(255, 255, 255) : RGB(0, 0, 0);
}

void ChartPaintGradient(CDC* dc, const CRect& rc, const XTPChartColorPair& pair) {
  if (rc.IsRectEmpty()) return;
  // Two equal colours need no gradient, a flat fill gives the same picture.
  if (pair.color == pair.color2) {
    dc->FillSolidRect(&rc, pair.color);
    return;
  }
  // GradientFill takes 16 bit channels, so each 8 bit value moves to the high byte: 0x80 becomes
  // 0x8000. The two vertices are the upper left and lower right corners, and in vertical mode the
  // first colour is at the top.
  TRIVERTEX v[2] = {
      {rc.left, rc.top, static_cast<COLOR16>(GetRValue(pair.color) << 8), static_cast<COLOR16>(GetGValue(pair.color) << 8),
       static_cast<COLOR16>(GetBValue(pair.color) << 8), 0xFF00},
      {rc.right, rc.bottom, static_cast<COLOR16>(GetRValue(pair.color2) << 8),
       static_cast<COLOR16>(GetGValue(pair.color2) << 8), static_cast<COLOR16>(GetBValue(pair.color2) << 8), 0xFF00},
  };
  GRADIENT_RECT r{0, 1};
  ::GradientFill(*dc, v, 2, &r, 1, GRADIENT_FILL_RECT_V);
}

// Points of an arc, degrees clockwise from the top, about one a 3 degrees.
void ChartPaintArc(std::vector<Gdiplus::PointF>& points, CPoint centre, double radius, double from, double sweep) {
  // The sign of sweep gives the direction, so the count uses its absolute value. A sweep of 90
  // makes 30 steps and 31 points; a sweep of 1 still makes 2 steps and 3 points.
  const int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(sweep) / 3)));
  for (int s = 0; s <= steps; ++s) {
    const double a = (from + sweep * s / steps) * kChartPaintPi / 180;
    // Sine goes to x and negated cosine to y because y grows downwards: 0 degrees lies above the
    // centre, 90 to its right.
    points.emplace_back(static_cast<Gdiplus::REAL>(centre.x + std::sin(a) * radius),
                        static_cast<Gdiplus::REAL>(centre.y - std::cos(a) * radius));
  }
}

// A border one pixel wide inside the rectangle.
void ChartPaintFrame(CDC* dc, const CRect& rc, COLORREF color) {
  dc->FillSolidRect(rc.left, rc.top, rc.Width(), 1, color);
  dc->FillSolidRect(rc.left, rc.bottom - 1, rc.Width(), 1, color);
  // The sides leave out the top and bottom rows, which the two horizontal lines already cover.
  dc->FillSolidRect(rc.left, rc.top + 1, 1, rc.Height() - 2, color);
  dc->FillSolidRect(rc.right - 1, rc.top + 1, 1, rc.Height() - 2, color);
}

}  // namespace

void CXTPChartContent::DrawContent(CDC* pDC, const CRect& rcBounds) {
  if (!pDC || !pDC->GetSafeHdc()) return;
  // The painter lives for this one call. Layout has to run before Paint, which reads the
  // rectangles and angles it works out.
  Painter painter(*this, pDC, rcBounds);
  painter.Layout();
  painter.Paint();
}

void CXTPChartContent::Painter::Paint() {
  // The order is the stacking: each step draws over the earlier ones, so labels that sit on bars
  // or slices must follow them.
  PaintBackground();
  PaintTitles();
  if (layout.bPie) {
    PaintPie();
  } else {
    PaintBarAxes();
    PaintBars();
  }
  PaintLabels();
  PaintLegend();
}

void CXTPChartContent::Painter::PaintBackground() {
  ChartPaintGradient(dc, layout.rcBounds, look.m_background);
  // A pie fills its whole diagram area. A bar chart fills the plot only, which leaves the axis
  // texts beside it on the outer background.
  ChartPaintGradient(dc, layout.bPie ? layout.rcDiagram : layout.rcPlot, look.m_diagram);
}

void CXTPChartContent::Painter::PaintTitles() {
  int top = layout.rcTitles.top;
  for (int i = 0; i < content.m_titles.GetCount(); ++i) {
    const CXTPChartTitle* title = content.m_titles.GetAt(i);
    // An empty title takes no height, so the next one moves up into its place.
    if (title->GetText().IsEmpty()) continue;
    const int height = Measure(title->GetText(), title->GetFont()).cy;
    Text(title->GetText(), title->GetFont(), CRect(layout.rcTitles.left, top, layout.rcTitles.right, top + height),
         DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS, look.m_clrText);
    top += height;
  }
}

// ---- bars

void CXTPChartContent::Painter::PaintBarAxes() {
  const CRect& plot = layout.rcPlot;
  const bool rotated = content.m_diagram.IsRotated();
  const CXTPChartFont& font = content.m_diagram.GetAxisXLabelFont();
  const COLORREF grid = ChartPaintMix(look.m_clrAxis, look.m_diagram.color, 0.6);
  // Texts stand at both ends of the scale, so 5 texts make 4 steps. With one text or none steps is
  // 0 or -1, and the loop's condition keeps the divisions by steps from running.
  const int steps = static_cast<int>(scaleTexts.size()) - 1;
  for (int k = 0; k <= steps && steps > 0; ++k) {
    const CSize size = Measure(scaleTexts[k], font);
    if (rotated) {
      // Multiplying before dividing spreads the rounding: a width of 100 in 3 steps gives 0, 33,
      // 66 and 100.
      const int x = plot.left + plot.Width() * k / steps;
      // No grid line at k = 0, where the axis line itself goes.
      if (k > 0) dc->FillSolidRect(x, plot.top, 1, plot.Height(), grid);
      // The right edge is the left edge plus the full width, not x plus half, so an odd width
      // keeps its last pixel: 7 runs from x - 3 to x + 4.
      Text(scaleTexts[k], font, CRect(x - size.cx / 2, plot.bottom + 2, x - size.cx / 2 + size.cx, plot.bottom + 2 + size.cy),
           kChartPaintLine | DT_NOCLIP, look.m_clrText);
    } else {
      const int y = plot.bottom - plot.Height() * k / steps;
      if (k > 0) dc->FillSolidRect(plot.left, y, plot.Width(), 1, grid);
      Text(scaleTexts[k], font, CRect(plot.left - 4 - size.cx, y - size.cy / 2, plot.left - 4, y - size.cy / 2 + size.cy),
           kChartPaintLine | DT_NOCLIP, look.m_clrText);
    }
  }
  // The axis lines come after the grid lines, which would otherwise cut through them where they
  // cross.
  dc->FillSolidRect(plot.left, plot.top, 1, plot.Height(), look.m_clrAxis);
  dc->FillSolidRect(plot.left, plot.bottom - 1, plot.Width(), 1, look.m_clrAxis);
  // Without points the chart still shows its scale and axes.
  if (count == 0) return;
  // Every argument that has room, from the first.
  for (int i = 0; i < count; i += layout.nArgumentStride) {
    const CString argument = series->GetPoints()->GetAt(i)->GetArgument();
    const CSize size = Measure(argument, font);
    const CRect& bar = layout.points[i].rcBar;
    CRect rc;
    if (rotated) {
      const int y = (bar.top + bar.bottom) / 2;
      rc = CRect(plot.left - 4 - size.cx, y - size.cy / 2, plot.left - 4, y - size.cy / 2 + size.cy);
      // A text that fits ends 4 pixels left of the plot. A longer one is cut at the diagram's left
      // edge and aligned right with an ellipsis, so it still ends at the same distance from the
      // axis.
      if (rc.left >= layout.rcDiagram.left) {
        Text(argument, font, rc, kChartPaintLine, look.m_clrText);
      } else {
        rc.left = layout.rcDiagram.left;
        Text(argument, font, rc, DT_RIGHT | DT_SINGLELINE | DT_END_ELLIPSIS, look.m_clrText);
      }
    } else {
      const int x = (bar.left + bar.right) / 2;
      rc = CRect(x - size.cx / 2, plot.bottom + 2, x - size.cx / 2 + size.cx, plot.bottom + 2 + size.cy);
      Text(argument, font, KeepInside(rc), kChartPaintLine, look.m_clrText);
    }
  }
}

void CXTPChartContent::Painter::PaintBars() {
  for (int i = 0; i < count; ++i) {
    const CRect& bar = layout.points[i].rcBar;
    if (bar.IsRectEmpty()) continue;
    // The colour goes by point index, not by bars drawn, so a skipped bar does not shift the
    // colours away from the legend's.
    const XTPChartColorPair pair = look.GetSeriesColor(i);
    dc->FillSolidRect(&bar, pair.color);
    // The frame takes a pixel on each side; from 4 pixels up at least 2 of the fill remain
    // visible.
    if (bar.Width() >= 4 && bar.Height() >= 4) ChartPaintFrame(dc, bar, pair.color2);
  }
}

// ---- the pie

void CXTPChartContent::Painter::PaintPie() {
  if (layout.nRadius <= 0) return;
  Gdiplus::Graphics graphics(*dc);
  graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  std::vector<Gdiplus::PointF> points;
  int slices = 0;
  for (int i = 0; i < count; ++i) {
    const XTPChartPointLayout& p = layout.points[i];
    // A slice without sweep is neither filled nor counted, so it cannot bring on the borders
    // below.
    if (p.sweepAngle <= 0) continue;
    ++slices;
    points.clear();
    ChartPaintArc(points, layout.ptCenter, layout.nRadius, p.startAngle, p.sweepAngle);
    if (layout.nHoleRadius > 0) {
      // The hole's arc runs backwards so that the outline does not cross itself: a slice from 30
      // to 90 goes along the rim from 30 to 90, then along the hole from 90 to 30.
      ChartPaintArc(points, layout.ptCenter, layout.nHoleRadius, p.startAngle + p.sweepAngle, -p.sweepAngle);
    } else {
      // Without a hole the centre closes the wedge.
      points.emplace_back(static_cast<Gdiplus::REAL>(layout.ptCenter.x), static_cast<Gdiplus::REAL>(layout.ptCenter.y));
    }
    Gdiplus::GraphicsPath path;
    path.AddPolygon(points.data(), static_cast<INT>(points.size()));
    Gdiplus::SolidBrush fill(ChartPaintColor(look.GetSeriesColor(i).color));
    graphics.FillPath(&fill, &path);
  }
  // A single slice has no neighbour to part from, and a line would only cut into it.
  if (slices < 2) return;
  // The slices part along their edges, a line from the hole to the rim.
  Gdiplus::Pen border(ChartPaintColor(look.m_clrSliceBorder), 1.0f);
  // A second pass, after all fills, so that no neighbouring slice paints over half of a border.
  // Each slice draws the edge at its start angle only; with no hole the line begins at the centre.
  for (int i = 0; i < count; ++i) {
    if (layout.points[i].sweepAngle <= 0) continue;
    const double a = layout.points[i].startAngle * kChartPaintPi / 180;
    const double sx = std::sin(a), sy = -std::cos(a);
    graphics.DrawLine(&border, static_cast<Gdiplus::REAL>(layout.ptCenter.x + sx * layout.nHoleRadius),
                      static_cast<Gdiplus::REAL>(layout.ptCenter.y + sy * layout.nHoleRadius),
                      static_cast<Gdiplus::REAL>(layout.ptCenter.x + sx * layout.nRadius),
                      static_cast<Gdiplus::REAL>(layout.ptCenter.y + sy * layout.nRadius));
  }
}

// ---- labels and the legend

void CXTPChartContent::Painter::PaintLabels() {
  if (!labelsShown) return;
  const CXTPChartFont& font = series->GetStyle()->GetLabel()->GetFont();
  const bool pie = layout.bPie;
  // The style casts are unchecked and rely on bPie matching the series' style. For bars the value
  // is a filler, as each later use of pieStyle tests pie first.
  const auto pieStyle = pie ? static_cast<CXTPChartPieSeriesStyle*>(series->GetStyle())->GetLabelPosition()
                            : xtpChartPieLabelOutside;
  // Labels on a shape take black or white to suit its fill, the others the look's label colour.
  const bool onShape = pie ? pieStyle == xtpChartPieLabelInside || pieStyle == xtpChartPieLabelRadial
                           : static_cast<CXTPChartBarSeriesStyle*>(series->GetStyle())->GetLabelPosition() ==
                                 xtpChartBarLabelCenter;
  // Created at the first label that needs it and then shared; plain text labels never need it.
  std::unique_ptr<Gdiplus::Graphics> graphics;
  for (int i = 0; i < count; ++i) {
    const XTPChartPointLayout& p = layout.points[i];
    // An empty rectangle means that this point shows no label.
    if (p.rcLabel.IsRectEmpty()) continue;
    const COLORREF color = onShape ? ChartPaintTextOn(look.GetSeriesColor(i).color) : look.m_clrLabel;
    if (pie && !onShape) {
      // A line from the slice's edge to its label.
      if (!graphics) graphics = std::make_unique<Gdiplus::Graphics>(*dc);
      graphics->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
      // The line leaves the rim at the middle of the slice: start 90 and sweep 60 give 120
      // degrees.
      const double a = (p.startAngle + p.sweepAngle / 2) * kChartPaintPi / 180;
      const double ex = layout.ptCenter.x + std::sin(a) * layout.nRadius, ey = layout.ptCenter.y - std::cos(a) * layout.nRadius;
      // On the right half the line ends a pixel before the label's left side, on the left half a
      // pixel past its right side, so it does not run through the text.
      const double lx = std::sin(a) >= 0 ? p.rcLabel.left - 1 : p.rcLabel.right + 1;
      Gdiplus::Pen line(ChartPaintColor(look.m_clrAxis), 1.0f);
      graphics->DrawLine(&line, static_cast<Gdiplus::REAL>(ex), static_cast<Gdiplus::REAL>(ey),
                         static_cast<Gdiplus::REAL>(lx), static_cast<Gdiplus::REAL>((p.rcLabel.top + p.rcLabel.bottom) / 2));
    }
    // A radial label with no turn falls through to the plain text below.
    if (pie && pieStyle == xtpChartPieLabelRadial && labelTurns[i] != 0) {
      // Turned text: its outlines through GDI+, about the label's centre.
      if (!graphics) graphics = std::make_unique<Gdiplus::Graphics>(*dc);
      graphics->SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
      Gdiplus::FontFamily family(font.GetLogFont().lfFaceName);
      // A face that is not installed would give no outlines, so another family stands in.
      if (!family.IsAvailable()) family = Gdiplus::FontFamily(u"DejaVu Sans");
      Gdiplus::StringFormat format;
      format.SetAlignment(Gdiplus::StringAlignmentCenter);
      format.SetLineAlignment(Gdiplus::StringAlignmentCenter);
      const CPoint c = p.rcLabel.CenterPoint();
      Gdiplus::GraphicsPath path;
      // A layout rectangle of no size, with both alignments centred, puts the text's middle on c.
      // The height is made positive because lfHeight is negative when it gives the character
      // height.
      path.AddString(p.strLabel, -1, &family, font.GetLogFont().lfWeight >= FW_BOLD ? Gdiplus::FontStyleBold : 0,
                     static_cast<Gdiplus::REAL>(std::abs(font.GetLogFont().lfHeight)),
                     Gdiplus::RectF(static_cast<Gdiplus::REAL>(c.x), static_cast<Gdiplus::REAL>(c.y), 0, 0), &format);
      Gdiplus::Matrix turn;
      // Turning about the same point keeps the label centred in its place.
      turn.RotateAt(static_cast<Gdiplus::REAL>(labelTurns[i]),
                    Gdiplus::PointF(static_cast<Gdiplus::REAL>(c.x), static_cast<Gdiplus::REAL>(c.y)));
      path.Transform(&turn);
      Gdiplus::SolidBrush brush(ChartPaintColor(color));
      graphics->FillPath(&brush, &path);
      continue;
    }
    Text(p.strLabel, font, p.rcLabel, kChartPaintLine | DT_NOCLIP, color);
  }
}

void CXTPChartContent::Painter::PaintLegend() {
  if (layout.rcLegend.IsRectEmpty()) return;
  ChartPaintGradient(dc, layout.rcLegend, look.m_legend);
  ChartPaintFrame(dc, layout.rcLegend, look.m_clrLegendBorder);
  const CXTPChartFont& font = content.m_legend.GetFont();
  // Entry i belongs to point i, which gives both its text and its colour.
  for (int i = 0; i < static_cast<int>(layout.legendEntries.size()); ++i) {
    const CRect& entry = layout.legendEntries[i];
    if (entry.IsRectEmpty()) continue;
    // An entry 16 high gets a marker of 10 with 3 pixels above and below; one 8 high gets 4, not
    // 2, so the frame leaves some fill.
    const int side = std::max(entry.Height() - 6, 4);
    const CRect marker(entry.left + 2, entry.top + (entry.Height() - side) / 2, entry.left + 2 + side,
                       entry.top + (entry.Height() - side) / 2 + side);
    const XTPChartColorPair pair = look.GetSeriesColor(i);
    dc->FillSolidRect(&marker, pair.color);
    ChartPaintFrame(dc, marker, pair.color2);
    const CString legendText = series->GetPoints()->GetAt(i)->GetLegendText();
    // The box is as wide as the text, so centring it still starts it 4 pixels after the marker.
    // The entry's right edge limits it.
    const CRect text(marker.right + 4, entry.top, std::min<int>(marker.right + 4 + Measure(legendText, font).cx, entry.right),
                     entry.bottom);
    Text(legendText, font, text, kChartPaintLine, look.m_clrLegendText);
  }
}
