// The toolkit's chart control, headless, as the chart panel configures it:
// every series style of the panel's table drawn into a 400 x 300 picture
// written as a PNG file and read back, each bar or slice in its palette
// colour, the doughnut's hole in the diagram's colour, labels drawn where
// the style shows them and nowhere else; the legend's positions and column
// count read back from the layout; the dark and light appearances; one
// table of hit tests; the tool tip of a bar; a picture of another size
// holding the same layout scaled; all-zero values and no points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gdi/GdiPlus.h"
#include "testsupport/DibCanvas.h"
#include "testsupport/Scenes.h"
#include "testsupport/TestFolder.h"
#include "ui/XTPChartControl.h"
#include "win32/TextConv.h"

namespace {

// The values add up to 100, so each is also its share of a pie in percent: 30 sweeps 108 degrees.
// They are all different, with the largest first and the smallest last, which the hit tests count
// on when they look above the lowest bar at index 4.
constexpr double kChartTestsValues[] = {30, 20, 25, 15, 10};
const char16_t* const kChartTestsArguments[] = {u"Canon", u"Nikon", u"Sony", u"Fuji", u"Leica"};

// A picture read back from its PNG file: 0xRRGGBB pixels.
struct ChartTestsPicture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  // Rows are stored one after another from the top. The point isn't checked, so callers must keep
  // it inside the picture; HoldsText cuts its rectangle down first for this reason.
  uint32_t At(CPoint p) const { return pixels[p.y * width + p.x]; }
};

// A COLORREF keeps red in its lowest byte while a picture's pixel keeps blue there, so a colour of
// the chart goes through this before it is compared with a pixel.
uint32_t ChartTestsRgb(COLORREF c) { return testsupport::SurfaceRgb(c); }

// Sum of the differences of the three channels, from 0 for equal colours to 765 between black and
// white. The channels become int before the subtraction because an unsigned difference would wrap
// round instead of going negative.
int ChartTestsDistance(uint32_t a, uint32_t b) {
  return std::abs(int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF)) + std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF)) +
         std::abs(int(a & 0xFF) - int(b & 0xFF));
}

// Weighted brightness from 0 to 255. The weights add up to 1000, so white gives 255 * 1000 / 1000
// = 255.
int ChartTestsLuma(uint32_t p) { return (((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000; }

// Sets the series up as the chart panel does for a style of its table.
void ChartTestsStyle(CXTPChartContent& content, CXTPChartSeries* series, int style) {
  // The hundreds give the kind of chart and the tens its variant: 310 is group 3, variant 1, and
  // 440 is group 4, variant 4. Groups 1 and 2 are bars, the others pies, with a hole for group 4.
  const int group = style / 100, variant = style % 100 / 10;
  if (group == 1 || group == 2) {
    auto* bar = new CXTPChartBarSeriesStyle();
    // Of the bar styles used here 100 and 200 divide by 20 and get centred labels; 110 and 210
    // leave 10 and get them at the top.
    bar->SetLabelPosition(style % 20 == 0 ? xtpChartBarLabelCenter : xtpChartBarLabelTop);
    series->SetStyle(bar);
    // Rotation belongs to the content's diagram and not to the series, so it is set both ways
    // here: on for group 2, off for group 1.
    content.GetDiagram()->SetRotated(group == 2);
    return;
  }
  auto* pie = new CXTPChartPieSeriesStyle();
  if (group == 4) pie->SetHolePercent(50);
  if (variant == 0) {
    pie->GetLabel()->SetVisible(FALSE);
  } else {
    // Variants 1 to 4 become the enumeration's values 0 to 3, so this depends on the order in
    // which the label positions are declared. Variant 0 has no position and hides the label
    // instead.
    pie->SetLabelPosition(static_cast<XTPChartPieLabelPosition>(variant - 1));
  }
  series->SetStyle(pie);
}

class ChartTests : public ::testing::Test {
 protected:
  // A series of the five cameras in the style, its value texts as labels.
  CXTPChartSeries* Fill(CXTPChartContent& content, int style, const std::vector<double>& values = {}) {
    auto* series = content.GetSeries()->Add(new CXTPChartSeries());
    series->SetName(u"Cameras");
    for (int i = 0; i < 5; ++i) {
      const double value = values.empty() ? kChartTestsValues[i] : values[i];
      auto* point = series->GetPoints()->Add(new CXTPChartSeriesPoint(kChartTestsArguments[i], value, i));
      const std::string text = std::to_string(static_cast<int>(value));
      // The digits are plain ASCII, so widening them one char at a time gives the right UTF-16
      // text.
      point->SetValueText(CString(std::u16string(text.begin(), text.end()).c_str()));
    }
    ChartTestsStyle(content, series, style);
    return series;
  }
  // Draws the content into a picture of the size, through a PNG file.
  ChartTestsPicture Draw(CXTPChartContent& content, int width, int height, const std::u16string& name) {
    testsupport::DibCanvas canvas(width, height);
    CDC dc;
    dc.Attach(canvas.Dc());
    // Drawing also works out the layout that GetLayout returns, so the tests call Draw before they
    // read any rectangle, angle or axis value.
    content.DrawContent(&dc, CRect(0, 0, width, height));
    // The handle belongs to the canvas. MFC's CDC deletes a handle it still holds when it is
    // destroyed, so it is given back before dc goes out of scope.
    dc.Detach();
    Gdiplus::Bitmap bitmap(width, height);
    Gdiplus::Rect all(0, 0, width, height);
    Gdiplus::BitmapData data{};
    EXPECT_EQ(bitmap.LockBits(&all, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppARGB, &data), Gdiplus::Ok);
    // The stride counts bytes and the buffer is indexed in 32-bit pixels, hence the division by 4.
    // The alpha byte is set to opaque; with an alpha of 0 the picture would leave no colour when
    // it is drawn again below.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        static_cast<uint32_t*>(data.Scan0)[y * data.Stride / 4 + x] = 0xFF000000u | canvas.Pixel(x, y);
    bitmap.UnlockBits(&data);
    const std::u16string file = testsupport::SceneFile(folder, name + u".png");
    EXPECT_EQ(Gdiplus::SaveAsPngForTesting(bitmap, file), Gdiplus::Ok);
    Gdiplus::Image png(file.c_str());
    Gdiplus::Bitmap read(width, height);
    Gdiplus::Graphics graphics(&read);
    // Giving the width and height draws the file pixel for pixel; without them GDI+ would size the
    // image by its resolution and could blend neighbouring pixels, which would spoil the exact
    // colour comparisons.
    EXPECT_EQ(graphics.DrawImage(&png, 0.0f, 0.0f, float(width), float(height)), Gdiplus::Ok);
    ChartTestsPicture picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        Gdiplus::Color c;
        read.GetPixel(x, y, &c);
        // GetValue returns the alpha in the top byte; the mask leaves 0xRRGGBB. Pixels are added
        // row by row, the order that At expects.
        picture.pixels.push_back(c.GetValue() & 0xFFFFFF);
      }
    }
    return picture;
  }
  // A point well inside the bar or slice that no label covers.
  static CPoint Inside(const XTPChartLayout& layout, int index) {
    const XTPChartPointLayout& p = layout.points[index];
    std::vector<CPoint> candidates;
    if (!layout.bPie) {
      const CRect& b = p.rcBar;
      const CPoint c = b.CenterPoint();
      // The centre comes first, then points a fifth of the way in from the bottom, the left and
      // the top: in a bar 100 high, 20 above its lower edge. A label at the centre or at one end
      // therefore leaves another place to try.
      candidates = {c, CPoint(c.x, b.bottom - b.Height() / 5), CPoint(b.left + b.Width() / 5, c.y), CPoint(c.x, b.top + b.Height() / 5)};
    } else {
      // The middle of the slice, in degrees clockwise from the top. Sine therefore gives the x
      // offset and cosine the y offset, subtracted because y grows downwards. A slice from 0
      // sweeping 108 has its middle at 54 degrees, right of and above the centre.
      const double a = (p.startAngle + p.sweepAngle / 2) * 3.14159265358979 / 180;
      // The fractions run from the hole's edge to the rim, so no candidate falls into the hole:
      // with a radius of 100 and a hole of 50, 0.3 gives 65 and 0.85 gives 92.5.
      for (double part : {0.3, 0.45, 0.6, 0.85}) {
        const double r = layout.nHoleRadius + (layout.nRadius - layout.nHoleRadius) * part;
        candidates.emplace_back(layout.ptCenter.x + int(std::sin(a) * r), layout.ptCenter.y - int(std::cos(a) * r));
      }
    }
    for (const CPoint& at : candidates) {
      bool covered = false;
      // The labels of all points are looked at, since a neighbour's text can reach into this bar
      // or slice.
      for (const XTPChartPointLayout& other : layout.points) {
        CRect label = other.rcLabel;
        label.InflateRect(3, 3);
        // Emptiness is asked of the label as laid out and not of the widened copy: an empty
        // rectangle grown by 3 on each side is 6 by 6 and would cover points although nothing is
        // drawn there.
        covered = covered || (!other.rcLabel.IsRectEmpty() && label.PtInRect(at));
      }
      if (!covered) return at;
    }
    // With every candidate covered the first is returned all the same. It still lies in the bar or
    // slice, but its pixel may belong to a text.
    return candidates.front();
  }
  // Whether the rectangle holds a pixel of text: near the colour, or (on a
  // bar or slice) near black or white.
  static bool HoldsText(const ChartTestsPicture& picture, const CRect& rc, COLORREF text) {
    // The rectangle is cut to the picture because At checks nothing. An empty rectangle runs no
    // loop and holds no text.
    for (int y = std::max<int>(rc.top, 0); y < std::min<int>(rc.bottom, picture.height); ++y)
      for (int x = std::max<int>(rc.left, 0); x < std::min<int>(rc.right, picture.width); ++x) {
        const uint32_t p = picture.At(CPoint(x, y));
        if (ChartTestsDistance(p, ChartTestsRgb(text)) < 80 || ChartTestsDistance(p, 0) < 80 ||
            ChartTestsDistance(p, 0xFFFFFF) < 40)
          return true;
      }
    return false;
  }

  // Google Test builds a new fixture for each test, so each has its own folder. Loops that reuse a
  // file name are not mixed up, because Draw reads its file back before it returns.
  testsupport::TestFolder folder;
};

TEST_F(ChartTests, EachStyleDrawsItsPointsInThePaletteColoursWithLabelsWhereTheStyleShowsThem) {
  struct Case {
    int style;
    bool labels;
  };
  // Only 300 and 400, the pies and doughnuts of variant 0, show no labels.
  const Case cases[] = {{100, true}, {110, true}, {200, true}, {210, true}, {300, false}, {310, true}, {320, true},
                        {330, true}, {340, true}, {400, false}, {410, true}, {420, true}, {430, true}, {440, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    CXTPChartContent content;
    Fill(content, c.style);
    const std::string digits = std::to_string(c.style);
    const ChartTestsPicture picture = Draw(content, 400, 300, u"chart-style-" + std::u16string(digits.begin(), digits.end()));
    const XTPChartLayout& layout = content.GetLayout();
    ASSERT_EQ(layout.points.size(), 5u);
    EXPECT_EQ(layout.bPie != FALSE, c.style >= 300);
    const CXTPChartAppearance& look = *content.GetAppearance();
    for (int i = 0; i < 5; ++i) {
      const CPoint at = Inside(layout, i);
      // The colours must be equal, not just close: the point lies inside an evenly filled area and
      // PNG loses nothing.
      EXPECT_EQ(picture.At(at), ChartTestsRgb(look.GetSeriesColor(i).color)) << "point " << i << " at " << at.x << "," << at.y;
      EXPECT_EQ(content.HitTest(at), i);
      const CRect& label = layout.points[i].rcLabel;
      EXPECT_EQ(!label.IsRectEmpty(), c.labels) << "point " << i;
      EXPECT_TRUE(label.IsRectEmpty() || (label.left >= 0 && label.top >= 0 && label.right <= 400 && label.bottom <= 300))
          << "point " << i << " label outside the picture";
      if (c.labels) {
        EXPECT_TRUE(HoldsText(picture, label, look.m_clrLabel)) << "point " << i;
      }
    }
    if (c.style >= 400) {
      // ChartTestsStyle asks for a hole of 50 percent, rounded down to whole pixels: a radius of
      // 101 has a hole of 50.
      EXPECT_EQ(layout.nHoleRadius, layout.nRadius / 2);
      EXPECT_EQ(picture.At(layout.ptCenter), ChartTestsRgb(look.m_diagram.color));
    }
    if (!c.labels) {
      // No text anywhere: no title, no legend, no axes on a pie.
      int dark = 0;
      // Each comparison adds 0 or 1, so this counts the pixels close to the label colour over the
      // whole picture.
      for (uint32_t p : picture.pixels) dark += ChartTestsDistance(p, ChartTestsRgb(look.m_clrLabel)) < 80;
      EXPECT_EQ(dark, 0);
    }
  }
}

TEST_F(ChartTests, BarScaleRunsInStepsOfOneTwoOrFiveUpToTheLargestValue) {
  struct Case {
    double largest, step, maximum;
  };
  // Each step is 1, 2 or 5 times a power of ten, and the maximum is the first multiple of it that
  // reaches the largest value: 9 in steps of 2 ends at 10, 1200 in steps of 500 at 1500, while 100
  // in steps of 20 is met exactly.
  const Case cases[] = {{30, 10, 30}, {8, 2, 8}, {9, 2, 10}, {0.7, 0.2, 0.8}, {1200, 500, 1500}, {100, 20, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE("largest " + std::to_string(c.largest));
    CXTPChartContent content;
    // The largest value stands second, between smaller ones and a zero, so a scale taken from the
    // first or last point would fail.
    Fill(content, 110, {c.largest / 2, c.largest, 0, c.largest / 3, c.largest / 4});
    Draw(content, 400, 300, u"chart-scale");
    // Compared to within a few units in the last place, since a maximum such as 0.8 may come from
    // adding or multiplying 0.2, which binary fractions can't hold exactly.
    EXPECT_DOUBLE_EQ(content.GetLayout().dAxisStep, c.step);
    EXPECT_DOUBLE_EQ(content.GetLayout().dAxisMaximum, c.maximum);
  }
}

TEST_F(ChartTests, LegendPositionsPlaceItBelowOrRightOfTheDiagramAndKeepItsColumnCount) {
  struct Case {
    int position;  // the panel's legend position: 0 none, 10 below, 20 right
    int columns;
    int drawnColumns, drawnRows;
  };
  // A column count of 0 leaves the choice to the direction: five entries make one row from left to
  // right, or one column from top to bottom. A given count fills as many rows as it needs: 2
  // columns take 3 rows, 3 columns take 2.
  const Case cases[] = {{0, 0, 0, 0}, {10, 0, 5, 1}, {10, 2, 2, 3}, {20, 0, 1, 5}, {20, 3, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("position " + std::to_string(c.position) + " columns " + std::to_string(c.columns));
    CXTPChartContent content;
    Fill(content, 310);
    CXTPChartLegend* legend = content.GetLegend();
    legend->SetVisible(c.position != 0);
    if (c.position == 10) {
      legend->SetVerticalAlignment(xtpChartLegendFarOutside);
      legend->SetHorizontalAlignment(xtpChartLegendCenter);
      legend->SetDirection(xtpChartLegendLeftToRight);
    }
    if (c.position == 20) {
      legend->SetVerticalAlignment(xtpChartLegendNear);
      legend->SetHorizontalAlignment(xtpChartLegendFarOutside);
      legend->SetDirection(xtpChartLegendTopToBottom);
    }
    legend->SetColumnCount(c.columns);
    const ChartTestsPicture picture = Draw(content, 400, 300, u"chart-legend");
    const XTPChartLayout& layout = content.GetLayout();
    EXPECT_EQ(layout.nLegendColumns, c.drawnColumns);
    EXPECT_EQ(layout.nLegendRows, c.drawnRows);
    if (c.position == 0) {
      EXPECT_TRUE(layout.rcLegend.IsRectEmpty());
      // Without a legend the diagram takes the whole picture of 400 x 300 but for 6 pixels on each
      // side.
      EXPECT_EQ(layout.rcDiagram, CRect(6, 6, 394, 294));
      continue;
    }
    if (c.position == 10) {
      EXPECT_GE(layout.rcLegend.top, layout.rcDiagram.bottom);
      // The middle of a picture 400 wide; one pixel is allowed because a legend of odd width can't
      // be centred exactly.
      EXPECT_NEAR(layout.rcLegend.CenterPoint().x, 200, 1);
      // A legend below takes height only, so the right edge stays where it is with no legend; one
      // on the right likewise leaves the bottom at 294.
      EXPECT_EQ(layout.rcDiagram.right, 394);
    } else {
      EXPECT_GE(layout.rcLegend.left, layout.rcDiagram.right);
      EXPECT_LE(layout.rcLegend.top, layout.rcDiagram.top + 6);
      EXPECT_EQ(layout.rcDiagram.bottom, 294);
    }
    // Each entry's marker in its point's colour, in the columns asked for.
    std::vector<int> lefts;
    ASSERT_EQ(layout.legendEntries.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      const CRect& entry = layout.legendEntries[i];
      ASSERT_FALSE(entry.IsRectEmpty()) << "entry " << i;
      EXPECT_TRUE(layout.rcLegend.PtInRect(entry.TopLeft()));
      // The point looked at is the middle of a square 6 pixels lower than the entry and starting 2
      // pixels from its left: for an entry 16 high, 7 to the right and 8 down. A change to the
      // marker's size or indent has to be followed here.
      EXPECT_EQ(picture.At(CPoint(entry.left + 2 + (entry.Height() - 6) / 2, entry.top + entry.Height() / 2)),
                ChartTestsRgb(content.GetAppearance()->GetSeriesColor(i).color))
          << "entry " << i;
      // Entries in one column share their left edge, so the number of different edges is the
      // number of columns really laid out.
      if (std::find(lefts.begin(), lefts.end(), entry.left) == lefts.end()) lefts.push_back(entry.left);
    }
    EXPECT_EQ(static_cast<int>(lefts.size()), c.drawnColumns);
  }
}

TEST_F(ChartTests, BlackAppearanceDrawsDarkAndNatureLightWithTheNamedPalette) {
  struct Case {
    const char16_t* appearance;
    const char16_t* palette;
    bool dark;
  };
  const Case cases[] = {{u"CHART_APPEARANCE_NATURE", u"CHART_PALETTE_BLUE", false},
                        {u"CHART_APPEARANCE_BLACK", u"CHART_PALETTE_TROPICAL", true},
                        {u"CHART_APPEARANCE_BLACK", u"CHART_PALETTE_POSTMODERN", true},
                        {u"CHART_APPEARANCE_NATURE", u"CHART_PALETTE_VIBRANTPASTEL", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.appearance) + " " + plat::ToUtf8(c.palette));
    CXTPChartContent content;
    Fill(content, 110);
    ASSERT_TRUE(content.GetAppearance()->LoadAppearance(c.appearance));
    ASSERT_TRUE(content.GetAppearance()->LoadPalette(c.palette));
    const ChartTestsPicture picture = Draw(content, 400, 300, u"chart-appearance");
    // The corners lie within the 6 pixels around the diagram, so they show the chart's own
    // background.
    for (CPoint corner : {CPoint(1, 1), CPoint(398, 1), CPoint(1, 298), CPoint(398, 298)}) {
      const int luma = ChartTestsLuma(picture.At(corner));
      EXPECT_EQ(luma < 80, c.dark) << "luma " << luma;
      // Together the two limits leave out the middle: a brightness of 130 is neither below 80 nor
      // above 180, so it fails one of the checks whether dark or light is expected.
      EXPECT_EQ(luma > 180, !c.dark) << "luma " << luma;
    }
    const XTPChartLayout& layout = content.GetLayout();
    EXPECT_EQ(ChartTestsLuma(picture.At(CPoint(layout.rcPlot.left + 2, layout.rcPlot.top + 2))) < 80, c.dark);
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(picture.At(Inside(layout, i)), ChartTestsRgb(content.GetAppearance()->GetSeriesColor(i).color));
    // Dark or light, the axis texts stand out from the background.
    EXPECT_GT(std::abs(ChartTestsLuma(ChartTestsRgb(content.GetAppearance()->m_clrText)) -
                       ChartTestsLuma(picture.At(CPoint(1, 150)))),
              100);
  }
  // A fresh content, on which no load has succeeded yet: an unknown name must be refused and leave
  // the background as it was, and the palette is still the one a content starts with.
  CXTPChartContent content;
  CXTPChartAppearance* look = content.GetAppearance();
  const COLORREF before = look->m_background.color;
  EXPECT_FALSE(look->LoadAppearance(u"CHART_APPEARANCE_NONE"));
  EXPECT_FALSE(look->LoadPalette(u"CHART_PALETTE_NONE"));
  EXPECT_EQ(look->m_background.color, before);
  EXPECT_EQ(look->GetPaletteName(), CString(u"CHART_PALETTE_RAINBOW"));
  for (const char16_t* palette : {u"CHART_PALETTE_BLUE", u"CHART_PALETTE_RAINBOW", u"CHART_PALETTE_VIBRANTPASTEL",
                                  u"CHART_PALETTE_POSTMODERN", u"CHART_PALETTE_PRIMARYCOLORS", u"CHART_PALETTE_TROPICAL"}) {
    EXPECT_TRUE(look->LoadPalette(palette)) << plat::ToUtf8(palette);
    // Five colours at least, one for each point of the series.
    EXPECT_GE(look->GetPaletteCount(), 5);
  }
}

TEST_F(ChartTests, HitTestsAnswerTheBarOrSliceUnderThePointOrMinusOne) {
  CXTPChartContent bars, pie, doughnut;
  Fill(bars, 110);
  Fill(pie, 300);
  Fill(doughnut, 400);
  for (CXTPChartContent* content : {&bars, &pie, &doughnut}) Draw(*content, 400, 300, u"chart-hits");
  // References into the contents, valid as long as these live; the cases below are worked out from
  // them, so all three must have been drawn already.
  const XTPChartLayout& b = bars.GetLayout();
  const XTPChartLayout& p = pie.GetLayout();
  const XTPChartLayout& d = doughnut.GetLayout();
  struct Case {
    const char* what;
    CXTPChartContent* content;
    CPoint at;
    int index;
  };
  // The cases sit a few pixels either side of an edge. Slices run clockwise from the top, so 2
  // pixels to its right is slice 0 and 2 to its left the last, slice 4. On the doughnut 3 pixels
  // inside the hole's edge hits nothing and 5 beyond it hits the ring.
  std::vector<Case> cases = {
      {"the background", &bars, CPoint(2, 2), -1},
      {"between the first two bars", &bars, CPoint((b.points[0].rcBar.right + b.points[1].rcBar.left) / 2, b.rcPlot.bottom - 2), -1},
      {"above the lowest bar", &bars, CPoint(b.points[4].rcBar.CenterPoint().x, b.points[4].rcBar.top - 3), -1},
      {"beside the pie", &pie, CPoint(p.ptCenter.x + p.nRadius + 3, p.ptCenter.y), -1},
      {"just above the pie's centre", &pie, CPoint(p.ptCenter.x, p.ptCenter.y - 3), 0},
      {"the doughnut's hole", &doughnut, d.ptCenter, -1},
      {"the doughnut's hole near its ring", &doughnut, CPoint(d.ptCenter.x, d.ptCenter.y - d.nHoleRadius + 3), -1},
      {"the doughnut's ring at the top", &doughnut, CPoint(d.ptCenter.x + 2, d.ptCenter.y - d.nHoleRadius - 5), 0},
      {"just right of the top on the pie", &pie, CPoint(p.ptCenter.x + 2, p.ptCenter.y - p.nRadius / 2), 0},
      {"just left of the top on the pie", &pie, CPoint(p.ptCenter.x - 2, p.ptCenter.y - p.nRadius / 2), 4},
  };
  for (int i = 0; i < 5; ++i) {
    cases.push_back({"inside a bar", &bars, b.points[i].rcBar.CenterPoint(), i});
    cases.push_back({"inside a slice", &pie, Inside(p, i), i});
    cases.push_back({"inside a ring slice", &doughnut, Inside(d, i), i});
  }
  for (const Case& c : cases) {
    EXPECT_EQ(c.content->HitTest(c.at), c.index) << c.what << " at " << c.at.x << "," << c.at.y;
    CXTPChartSeriesPoint* point = c.content->HitTestPoint(c.at);
    // Fill stored the index as the second value, so both hit tests must name the same point, and a
    // null point must go with -1.
    EXPECT_EQ(point ? static_cast<int>(point->GetValue(1)) : -1, c.index) << c.what;
  }
}

TEST_F(ChartTests, ToolTipOfABarNamesItsArgumentAndValueTextAndItsWindowShowsTheChart) {
  CWnd owner;
  ASSERT_TRUE(owner.Create(nullptr, u"", 0, CRect(0, 0, 500, 400), nullptr, 0));
  CXTPChartControl chart;
  ASSERT_TRUE(chart.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &owner, 1000));
  CXTPChartContent* content = chart.GetContent();
  content->EnableMarkup(FALSE);
  Fill(*content, 110);
  content->GetSeries()->GetAt(0)->GetPoints()->GetAt(3)->SetTooltipText(u"Fuji: 15 files");
  content->OnChartChanged();
  // The layout is made while painting, so the window has to be painted before the bars' rectangles
  // are read.
  chart.UpdateWindow();
  const XTPChartLayout& layout = content->GetLayout();
  ASSERT_EQ(layout.rcBounds, CRect(0, 0, 400, 300));
  const CPoint second = layout.points[1].rcBar.CenterPoint();
  EXPECT_EQ(testsupport::SurfacePixel(chart.m_hWnd, second), ChartTestsRgb(content->GetAppearance()->GetSeriesColor(1).color));

  TOOLINFO info{};
  EXPECT_EQ(chart.OnToolHitTest(second, &info), -1) << "tips are off";
  chart.EnableToolTips(TRUE);
  // Cleared before each call that should fill it, so that nothing from an earlier call can pass
  // for its result.
  info = TOOLINFO{};
  // The answer is the point's index plus one, 2 for the bar at index 1 and 4 for the one at index
  // 3; -1 means no tip.
  ASSERT_EQ(chart.OnToolHitTest(second, &info), 2);
  ASSERT_NE(info.lpszText, nullptr);
  // With no tip text of its own a point gets its argument, a colon and its value text; the point
  // at index 3 was given one, which replaces this.
  EXPECT_EQ(std::u16string(info.lpszText), u"Nikon: 20");
  EXPECT_TRUE(CRect(info.rect).PtInRect(second));
  // The text is allocated with malloc for the caller, who must free it after each hit.
  std::free(info.lpszText);
  info = TOOLINFO{};
  ASSERT_EQ(chart.OnToolHitTest(layout.points[3].rcBar.CenterPoint(), &info), 4);
  EXPECT_EQ(std::u16string(info.lpszText), u"Fuji: 15 files");
  std::free(info.lpszText);
  EXPECT_EQ(chart.OnToolHitTest(CPoint(2, 2), &info), -1);

  // A new size lays the chart out again at its next painting.
  chart.MoveWindow(0, 0, 300, 200);
  chart.UpdateWindow();
  EXPECT_EQ(content->GetLayout().rcBounds, CRect(0, 0, 300, 200));
  chart.DestroyWindow();
  owner.DestroyWindow();
}

TEST_F(ChartTests, PictureOfAnotherSizeHoldsTheSameLayoutScaled) {
  for (int style : {110, 210, 310, 430}) {
    SCOPED_TRACE("style " + std::to_string(style));
    CXTPChartContent content;
    Fill(content, style);
    content.GetTitles()->Add(new CXTPChartTitle())->SetText(u"Cameras");
    const ChartTestsPicture small = Draw(content, 400, 300, u"chart-small");
    // A copy, because the next Draw lays the same content out again and a reference would then
    // show the new layout. The second layout can stay a reference, as nothing is drawn after it.
    const XTPChartLayout first = content.GetLayout();
    const ChartTestsPicture large = Draw(content, 800, 600, u"chart-large");
    const XTPChartLayout& second = content.GetLayout();
    for (int i = 0; i < 5; ++i) {
      const CPoint at = Inside(first, i);
      // The same place relative to the plot area or the pie's circle.
      CPoint scaled;
      if (first.bPie) {
        // Offsets from the centre grow with the radius: if it goes from 100 to 210, a point 40 to
        // the right moves to 84.
        const double k = double(second.nRadius) / first.nRadius;
        scaled = CPoint(second.ptCenter.x + int(std::lround((at.x - first.ptCenter.x) * k)),
                        second.ptCenter.y + int(std::lround((at.y - first.ptCenter.y) * k)));
      } else {
        const CRect& a = first.rcPlot;
        const CRect& b = second.rcPlot;
        // The point keeps its fraction of the plot area in each direction: 50 of 200 pixels across
        // becomes 100 of 400.
        scaled = CPoint(b.left + int(std::lround(double(at.x - a.left) * b.Width() / a.Width())),
                        b.top + int(std::lround(double(at.y - a.top) * b.Height() / a.Height())));
      }
      EXPECT_EQ(content.HitTest(scaled), i) << "point " << i;
      EXPECT_EQ(large.At(scaled), small.At(at)) << "point " << i;
      // The texts keep their size, so the proportions hold, not each pixel.
      if (!first.bPie) {
        const auto length = [&](const XTPChartLayout& l, int k) {
          return double(content.GetDiagram()->IsRotated() ? l.points[k].rcBar.Width() : l.points[k].rcBar.Height());
        };
        // Each bar is measured against the first, so 20 beside 30 is about 0.667 at both sizes;
        // the tolerance takes up the rounding to whole pixels.
        EXPECT_NEAR(length(second, i) / length(second, 0), length(first, i) / length(first, 0), 0.03) << "point " << i;
      } else {
        EXPECT_DOUBLE_EQ(second.points[i].sweepAngle, first.points[i].sweepAngle);
      }
    }
    // The borders need not double with the picture: with 6 pixels on each side at both sizes the
    // widths are 388 and 788, 12 more than twice the first.
    EXPECT_NEAR(second.rcDiagram.Width(), first.rcDiagram.Width() * 2, 40);
    EXPECT_GT(second.nRadius, first.nRadius * 2 - 10);
  }
}

TEST_F(ChartTests, AllZeroValuesAndNoPointsDrawWithoutAFault) {
  for (int style : {110, 210, 310, 440}) {
    SCOPED_TRACE("style " + std::to_string(style));
    CXTPChartContent content;
    Fill(content, style, {0, 0, 0, 0, 0});
    content.GetLegend()->SetVisible(TRUE);
    const ChartTestsPicture picture = Draw(content, 400, 300, u"chart-zero");
    const XTPChartLayout& layout = content.GetLayout();
    EXPECT_EQ(layout.legendEntries.size(), 5u);
    for (int i = 0; i < 5; ++i) {
      EXPECT_TRUE(layout.points[i].rcBar.IsRectEmpty());
      EXPECT_EQ(layout.points[i].sweepAngle, 0);
      // Labels must be gone on a pie only; a bar of value zero may keep its text.
      EXPECT_TRUE(layout.points[i].rcLabel.IsRectEmpty() || !layout.bPie);
    }
    if (layout.bPie) {
      // Three quarters of the radius lies between the hole at one half and the rim, so on the
      // doughnut too this is where a slice would be; with nothing to share out it shows the
      // diagram's colour.
      EXPECT_EQ(picture.At(CPoint(layout.ptCenter.x + layout.nRadius * 3 / 4, layout.ptCenter.y)),
                ChartTestsRgb(content.GetAppearance()->m_diagram.color));
      for (CPoint at : {layout.ptCenter, CPoint(layout.ptCenter.x, layout.ptCenter.y - layout.nRadius * 3 / 4)})
        EXPECT_EQ(content.HitTest(at), -1);
    } else {
      // When the largest value is zero the axis still runs to 1, so the scale has a length to
      // divide by.
      EXPECT_DOUBLE_EQ(layout.dAxisMaximum, 1);
    }
  }
  for (int style : {110, 310}) {
    CXTPChartContent content;
    // The style is set directly because Fill would add its five points; here the series stays
    // empty.
    ChartTestsStyle(content, content.GetSeries()->Add(new CXTPChartSeries()), style);
    content.GetLegend()->SetVisible(TRUE);
    Draw(content, 400, 300, u"chart-empty");
    EXPECT_TRUE(content.GetLayout().points.empty());
    EXPECT_EQ(content.HitTest(CPoint(200, 150)), -1);
    EXPECT_EQ(content.HitTestPoint(CPoint(200, 150)), nullptr);
  }
  // No series at all, in a picture smaller than the borders around the diagram.
  CXTPChartContent nothing;
  Draw(nothing, 1, 1, u"chart-tiny");
  EXPECT_EQ(nothing.HitTest(CPoint(0, 0)), -1);
}

TEST_F(ChartTests, TitlesAreMarkupOnlyWhileMarkupIsOn) {
  // The literal text of the tags is much wider than the bold word they make.
  int widths[2] = {0, 0};
  for (BOOL markup : {TRUE, FALSE}) {
    CXTPChartContent content;
    // Style 300 draws no labels, so the title is the only text in the picture.
    Fill(content, 300);
    content.EnableMarkup(markup);
    content.GetTitles()->Add(new CXTPChartTitle())->SetText(u"<TextBlock><Bold>Cameras</Bold></TextBlock>");
    const ChartTestsPicture picture = Draw(content, 400, 300, markup ? u"chart-markup-on" : u"chart-markup-off");
    const CRect& titles = content.GetLayout().rcTitles;
    ASSERT_FALSE(titles.IsRectEmpty());
    // Starts with the edges the wrong way round, so the first dark pixel sets both. With none
    // found the width is -400, which fails the check for more than 20.
    int left = 400, right = 0;
    for (int y = titles.top; y < titles.bottom; ++y)
      for (int x = 0; x < 400; ++x)
        if (ChartTestsLuma(picture.At(CPoint(x, y))) < 140) left = std::min(left, x), right = std::max(right, x);
    widths[markup ? 0 : 1] = right - left;
  }
  EXPECT_GT(widths[0], 20);
  EXPECT_GT(widths[1], widths[0] * 2);
}

TEST_F(ChartTests, FontsFromLogicalFontsSizeTheTitleLabelsLegendAndAxis) {
  struct Measured {
    int title, label, legend, axis;
  };
  auto measure = [this](int pixels) {
    LOGFONTW lf{};
    // A negative height asks for the size of the characters themselves; a positive one would
    // include the space above them in the cell.
    lf.lfHeight = -pixels;
    const std::u16string face = u"DejaVu Sans";
    // copy writes no terminating zero; the zeroed structure supplies it, and the 11 characters fit
    // well within the 32 of the face name.
    face.copy(lf.lfFaceName, face.size());
    // The chart parts are given this font by pointer, so it is declared ahead of the content and
    // outlives it.
    const CXTPChartFont font(&lf);
    CXTPChartContent content;
    CXTPChartSeries* series = Fill(content, 110);
    content.GetTitles()->Add(new CXTPChartTitle())->SetText(u"Cameras");
    content.GetTitles()->GetAt(0)->SetFont(&font);
    series->GetStyle()->GetLabel()->SetFont(&font);
    content.GetLegend()->SetVisible(TRUE);
    content.GetLegend()->SetFont(&font);
    content.GetDiagram()->SetAxisXLabelFont(&font);
    Draw(content, 400, 300, u"chart-fonts");
    const XTPChartLayout& layout = content.GetLayout();
    // The axis texts have no rectangle of their own here; their height is taken from the strip
    // between the bottom of the plot area and that of the diagram.
    return Measured{layout.rcTitles.Height(), layout.points[0].rcLabel.Height(), layout.legendEntries[0].Height(),
                    layout.rcDiagram.bottom - layout.rcPlot.bottom};
  };
  const Measured small = measure(10), large = measure(20);
  // The font doubles but only half as much again is asked for, because spacing around the texts
  // need not grow with them.
  EXPECT_GT(large.title, small.title * 3 / 2);
  EXPECT_GT(large.label, small.label * 3 / 2);
  EXPECT_GT(large.legend, small.legend * 3 / 2);
  EXPECT_GT(large.axis, small.axis * 3 / 2);
}

TEST_F(ChartTests, ValuesThatAreNotFiniteNumbersDrawAsZero) {
  for (int style : {110, 310}) {
    CXTPChartContent content;
    // Of these only 30 and 20 count; the negative value is finite but is drawn as zero too.
    Fill(content, style, {30, std::nan(""), 20, HUGE_VAL, -5});
    Draw(content, 400, 300, u"chart-nonfinite");
    const XTPChartLayout& layout = content.GetLayout();
    if (layout.bPie) {
      // The shares are of 50, the sum of the two values left: 30 / 50 * 360 = 216 and 20 / 50 *
      // 360 = 144 degrees.
      EXPECT_DOUBLE_EQ(layout.points[0].sweepAngle, 216);
      EXPECT_DOUBLE_EQ(layout.points[2].sweepAngle, 144);
      for (int i : {1, 3, 4}) EXPECT_EQ(layout.points[i].sweepAngle, 0);
    } else {
      // The infinite value must not stretch the axis, so the largest is 30.
      EXPECT_DOUBLE_EQ(layout.dAxisMaximum, 30);
      for (int i : {1, 3, 4}) EXPECT_TRUE(layout.points[i].rcBar.IsRectEmpty());
    }
  }
}

}  // namespace
