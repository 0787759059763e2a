/*
 * Draws shapes on small canvases and compares them with expected pictures, spelled as rows of
 * letters in which '.' is a pixel left untouched. Most drawing tests walk a table of cases, give
 * each its own canvas, draw through the CDC wrapper or the plain GDI calls, and read the pixels
 * back through Canvas::Rows. A CDC borrows the canvas's DC and is detached before it goes out of
 * scope. Pens and brushes made for a case have to leave the DC before they are destroyed, because
 * a selected object cannot be deleted. Other tests cover object lifetimes, raster modes and saved
 * DC states.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GdiTestTools.h"
#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "testsupport/TestWindow.h"
#include "win32/WinError.h"

using gditest::Canvas;
using gditest::Px;

namespace {

// GDI paints with alpha 0.
constexpr uint32_t kShapeTestsBlack = Px(0, 0, 0, 0);
constexpr uint32_t kShapeTestsWhite = Px(0, 255, 255, 255);
constexpr uint32_t kShapeTestsRed = Px(0, 255, 0, 0);
// Three different channel values, so a result with red and blue swapped would not match.
constexpr uint32_t kShapeTestsTeal = Px(0, 10, 20, 30);

// What a shape draws on a canvas of the size with a pen (a stock pen, or -1
// for a red pen 2 pixels wide) and a brush (a stock brush, or -2 for the
// DC's own); the DC gets its stock pen and brush back.
std::vector<std::string> ShapeTestsDrawn(int width, int height, int pen, int brush, const char* what,
                                         const std::function<BOOL(CDC&)>& draw) {
  // Declared first and so destroyed last, after the wrapper and the pen that work with its DC.
  Canvas canvas(width, height);
  CDC dc;
  dc.Attach(canvas.dc());
  CPen wide(PS_SOLID, 2, RGB(255, 0, 0));
  CPen* oldPen = pen == -1 ? dc.SelectObject(&wide) : nullptr;
  // Stock indices start at 0, so a negative value leaves what the DC has; -2 for the pen keeps the
  // black pen a DC starts with.
  if (pen >= 0) dc.SelectStockObject(pen);
  if (brush >= 0) dc.SelectStockObject(brush);
  EXPECT_TRUE(draw(dc)) << what;
  // The wide pen has to leave the DC before the CPen is destroyed at the end of this function.
  if (oldPen) dc.SelectObject(oldPen);
  dc.SelectStockObject(BLACK_PEN);
  dc.SelectStockObject(WHITE_BRUSH);
  // Gives the DC back to the canvas, so the wrapper no longer holds it when it goes out of scope.
  dc.Detach();
  return canvas.Rows({{'B', kShapeTestsBlack}, {'W', kShapeTestsWhite}, {'R', kShapeTestsRed}});
}

TEST(Shapes, FillsCoverLeftAndTopEdgesButNotRightAndBottomOnes) {
  struct Case {
    const char* what;
    void (*fill)(CDC& dc, CBrush& brush);
    std::vector<std::string> expected;
  };
  // The rectangle (1,1)-(4,3) covers columns 1 to 3 and rows 1 and 2. By size that is 3 by 2, so
  // both forms of FillSolidRect must give this picture.
  const std::vector<std::string> inner = {"......", ".###..", ".###..", "......", "......"};
  const Case cases[] = {
      {"FillRect",
       [](CDC& dc, CBrush& brush) {
         RECT r{1, 1, 4, 3};
         EXPECT_NE(::FillRect(dc, &r, brush), 0);
       },
       inner},
      {"CDC::FillRect",
       [](CDC& dc, CBrush& brush) {
         CRect r(1, 1, 4, 3);
         dc.FillRect(r, &brush);
       },
       inner},
      {"FillSolidRect by rectangle", [](CDC& dc, CBrush&) { dc.FillSolidRect(CRect(1, 1, 4, 3), RGB(10, 20, 30)); },
       inner},
      {"FillSolidRect by size", [](CDC& dc, CBrush&) { dc.FillSolidRect(1, 1, 3, 2, RGB(10, 20, 30)); }, inner},
      {"FillRgn",
       [](CDC& dc, CBrush& brush) {
         CRgn region;
         region.CreateRectRgn(1, 1, 4, 3);
         EXPECT_TRUE(dc.FillRgn(&region, &brush));
       },
       inner},
      {"clipped to the bitmap",
       [](CDC& dc, CBrush& brush) {
         // Of this rectangle, columns 0 and 1 of row 0 are on the bitmap.
         RECT r{-5, -5, 2, 1};
         ::FillRect(dc, &r, brush);
         // Starts at (4,3) on a 6 x 5 canvas, so 2 x 2 of the 50 x 50 pixels remain.
         dc.FillSolidRect(4, 3, 50, 50, RGB(10, 20, 30));
       },
       {"##....", "......", "......", "....##", "....##"}},
      {"right not past left",
       [](CDC& dc, CBrush& brush) {
         // Right 1 lies before left 4. The sides are not swapped and nothing is drawn, unlike
         // RoundRect, which takes its corners in any order.
         RECT r{4, 1, 1, 3};
         ::FillRect(dc, &r, brush);
         // A width of 0 draws nothing either, though the height is 3.
         dc.FillSolidRect(1, 1, 0, 3, RGB(10, 20, 30));
       },
       {"......", "......", "......", "......", "......"}},
      {"null brush",
       [](CDC& dc, CBrush&) {
         RECT r{0, 0, 6, 5};
         ::FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
       },
       {"......", "......", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    Canvas canvas(6, 5);
    CDC dc;
    dc.Attach(canvas.dc());
    CBrush brush(RGB(10, 20, 30));
    c.fill(dc, brush);
    dc.Detach();
    EXPECT_EQ(canvas.Rows({{'#', kShapeTestsTeal}}), c.expected) << c.what;
  }
}

TEST(Shapes, FramesOfTheDCDrawOnePixelInsideTheRectangleAndNothingForAnEmptyOne) {
  struct Case {
    const char* what;
    void (*frame)(CDC& dc);
    std::vector<std::string> expected;
  };
  // (1,0)-(5,4) is 4 x 4 pixels, columns 1 to 4 and rows 0 to 3. In the 3D frame of that size the
  // dark sides take the shared corners: the light top stops at column 3 and the light left at row
  // 2, while the right and bottom run their full length.
  const Case cases[] = {
      {"CDC::FrameRect",
       [](CDC& dc) {
         CBrush brush(RGB(10, 20, 30));
         dc.FrameRect(CRect(1, 0, 5, 4), &brush);
       },
       {".####.", ".#..#.", ".#..#.", ".####.", "......"}},
      {"Draw3dRect: light top and left, dark right and bottom",
       [](CDC& dc) { dc.Draw3dRect(CRect(1, 0, 5, 4), RGB(10, 20, 30), RGB(255, 0, 0)); },
       {".###R.", ".#..R.", ".#..R.", ".RRRR.", "......"}},
      {"Draw3dRect by size", [](CDC& dc) { dc.Draw3dRect(0, 1, 3, 2, RGB(10, 20, 30), RGB(255, 0, 0)); },
       {"......", "##R...", "RRR...", "......", "......"}},
      {"empty rectangles",
       [](CDC& dc) {
         CBrush brush(RGB(10, 20, 30));
         // 0 wide but 2 high, so an edge drawn from the height alone would show.
         dc.FrameRect(CRect(3, 3, 3, 5), &brush);
         dc.Draw3dRect(CRect(2, 2, 2, 2), RGB(10, 20, 30), RGB(255, 0, 0));
       },
       {"......", "......", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    Canvas canvas(6, 5);
    CDC dc;
    dc.Attach(canvas.dc());
    c.frame(dc);
    dc.Detach();
    EXPECT_EQ(canvas.Rows({{'#', kShapeTestsTeal}, {'R', kShapeTestsRed}}), c.expected) << c.what;
  }
}

// A 3D frame's four sides go to the DC in one call: its pixels are those of
// the four fills it stands for (top, left, right, bottom in that order, the
// corners overlapping), over a background of many values, wherever the
// frame lies (partly off the bitmap, one pixel wide or high, empty) and
// under a moved origin and a scale.
TEST(Shapes, A3dFrameDrawsWhatItsFourFillsDraw) {
  constexpr int kW = 24, kH = 20;
  std::vector<uint32_t> under(kW * kH);
  // The factors make neighbouring pixels differ, so a write in the wrong place shows. At i = 40
  // red is 280 - 256 = 24 and green is 520 - 512 = 8.
  for (size_t i = 0; i < under.size(); ++i) under[i] = Px(0, static_cast<BYTE>(i * 7), static_cast<BYTE>(i * 13), 90);
  struct Case {
    const char* what;
    int x, y, cx, cy;
    std::function<void(HDC)> map;
  };
  const auto origin = [](HDC dc) { ASSERT_TRUE(SetViewportOrgEx(dc, 3, -2, nullptr)); };
  const auto scaled = [](HDC dc) {
    // The mode comes first, because the extents can be set freely only in a mode such as this one.
    // Window 1 to viewport 2 makes one unit 2 pixels: the frame at (1,2) of 8 x 6 lands on (2,4)
    // at 16 x 12, with edges 2 pixels thick.
    ASSERT_NE(SetMapMode(dc, MM_ANISOTROPIC), 0);
    ASSERT_TRUE(SetWindowExtEx(dc, 1, 1, nullptr));
    ASSERT_TRUE(SetViewportExtEx(dc, 2, 2, nullptr));
  };
  const Case cases[] = {
      {"a cell's frame", 2, 3, 15, 11, {}},
      {"one pixel", 5, 5, 1, 1, {}},
      {"one pixel wide", 5, 2, 1, 9, {}},
      {"one pixel high", 3, 7, 12, 1, {}},
      {"two by two", 8, 8, 2, 2, {}},
      {"off the top and left", -4, -3, 10, 9, {}},
      {"beyond the right and bottom", 18, 15, 12, 9, {}},
      {"empty", 4, 4, 0, 6, {}},
      {"inside out", 10, 10, -4, -4, {}},
      {"under a moved origin", 2, 3, 15, 11, origin},
      {"under a scale", 1, 2, 8, 6, scaled},
  };
  const COLORREF light = RGB(250, 240, 10), dark = RGB(5, 80, 160);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Canvas framed(kW, kH, under), filled(kW, kH, under);
    // An empty std::function tests false, so cases without a mapping keep the DC's default.
    if (c.map) {
      c.map(framed.dc());
      c.map(filled.dc());
    }
    CDC dc;
    dc.Attach(framed.dc());
    dc.Draw3dRect(c.x, c.y, c.cx, c.cy, light, dark);
    dc.Detach();
    dc.Attach(filled.dc());
    // The order matters at the corners: the light sides stop one short and the dark ones are drawn
    // last. For a 1 x 1 frame the two light fills are 0 wide or 0 high, so the pixel ends up dark.
    // The frame 0 wide and 6 high at (4,4) has a top of width -1 and a bottom of width 0, yet its
    // left side still fills column 4 and its right side column 3, and Draw3dRect has to match that
    // as well.
    dc.FillSolidRect(c.x, c.y, c.cx - 1, 1, light);
    dc.FillSolidRect(c.x, c.y, 1, c.cy - 1, light);
    dc.FillSolidRect(c.x + c.cx - 1, c.y, 1, c.cy, dark);
    dc.FillSolidRect(c.x, c.y + c.cy - 1, c.cx, 1, dark);
    dc.Detach();
    const std::vector<uint32_t> expected = filled.Pixels();
    EXPECT_TRUE(framed.Pixels() == expected);
    // Guards against comparing two untouched canvases. The inside-out frame gives every fill one
    // negative side, and neither it nor the empty one is held to this check.
    if (std::string(c.what) != "empty" && std::string(c.what) != "inside out")
      EXPECT_FALSE(expected == under) << "the frame shows";
  }
}

TEST(Shapes, AFocusRectangleInvertsEverySecondEdgePixelAndASecondOneTakesItAway) {
  Canvas canvas(7, 5, kShapeTestsWhite);
  CDC dc;
  dc.Attach(canvas.dc());
  // Covers columns 1 to 6 and rows 0 to 3. On its edge the pixels with x + y odd are inverted:
  // (1,0), (3,0) and (5,0) on top, (6,1) on the right, (1,2) on the left, and (2,3), (4,3) and
  // (6,3) at the bottom.
  const CRect frame(1, 0, 7, 4);
  dc.DrawFocusRect(&frame);
  EXPECT_EQ(canvas.Rows({{'W', kShapeTestsWhite}, {'#', kShapeTestsBlack}}),
            (std::vector<std::string>{"W#W#W#W", "WWWWWW#", "W#WWWWW", "WW#W#W#", "WWWWWWW"}));
  // Inverting twice restores a pixel, so the canvas comes back white only if the plain call picks
  // the same pixels as the wrapper did.
  EXPECT_TRUE(::DrawFocusRect(dc, &frame));
  EXPECT_EQ(canvas.Rows({{'W', kShapeTestsWhite}}),
            (std::vector<std::string>{"WWWWWWW", "WWWWWWW", "WWWWWWW", "WWWWWWW", "WWWWWWW"}));
  EXPECT_FALSE(::DrawFocusRect(dc, nullptr));
  dc.Detach();
}

TEST(Shapes, RoundRectFramesWithThePenFillsWithTheBrushAndLosesAPixelWithoutAPen) {
  struct Case {
    const char* what;
    int pen;  // a stock pen, or -1 for a red pen 2 pixels wide
    int brush;
    RECT rect;
    POINT ellipse;
    std::vector<std::string> expected;
  };
  // A rectangle to (6,5) ends at column 5 and row 4 with a pen, and at column 4 and row 3 without
  // one. The 2 pixel pen grows inwards, leaving a 2 x 2 middle in a 6 x 6 square. The last
  // rectangle, from -3 to 3, ends at pixel 1 without a pen, so 2 x 2 pixels are on the bitmap.
  const Case cases[] = {
      {"square corners, the DC's own pen and brush",
       -2,
       -2,
       {0, 0, 6, 5},
       {0, 0},
       {"BBBBBB.", "BWWWWB.", "BWWWWB.", "BWWWWB.", "BBBBBB.", "......."}},
      {"square corners, no pen",
       NULL_PEN,
       BLACK_BRUSH,
       {0, 0, 6, 5},
       {0, 0},
       {"BBBBB..", "BBBBB..", "BBBBB..", "BBBBB..", ".......", "......."}},
      {"corners given in any order",
       NULL_PEN,
       BLACK_BRUSH,
       {6, 5, 0, 0},
       {0, 0},
       {"BBBBB..", "BBBBB..", "BBBBB..", "BBBBB..", ".......", "......."}},
      {"a pen and no brush",
       BLACK_PEN,
       NULL_BRUSH,
       {1, 1, 6, 6},
       {0, 0},
       {".......", ".BBBBB.", ".B...B.", ".B...B.", ".B...B.", ".BBBBB."}},
      {"a wide pen stays inside",
       -1,
       WHITE_BRUSH,
       {0, 0, 6, 6},
       {0, 0},
       {"RRRRRR.", "RRRRRR.", "RRWWRR.", "RRWWRR.", "RRRRRR.", "RRRRRR."}},
      {"partly outside the bitmap",
       NULL_PEN,
       BLACK_BRUSH,
       {-3, -3, 3, 3},
       {0, 0},
       {"BB.....", "BB.....", ".......", ".......", ".......", "......."}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShapeTestsDrawn(7, 6, c.pen, c.brush, c.what, [&](CDC& dc) { return dc.RoundRect(&c.rect, c.ellipse); }),
              c.expected)
        << c.what;
  }
}

TEST(Shapes, FrameRectOutlinesInTheBrushAndRectangleDrawsAsRoundRectWithoutCorners) {
  struct Case {
    const char* what;
    RECT rect;
    std::vector<std::string> expected;
  };
  // For the rectangle from -2 to 3 the left and top edges are off the bitmap, leaving the right
  // edge in column 2 and the bottom edge in row 2.
  const Case cases[] = {
      {"a frame inside the rectangle", {1, 1, 6, 5}, {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."}},
      {"one pixel high", {0, 2, 4, 3}, {".......", ".......", "####...", ".......", ".......", "......."}},
      {"partly outside the bitmap", {-2, -2, 3, 3}, {"..#....", "..#....", "###....", ".......", ".......", "......."}},
      {"empty", {4, 4, 4, 6}, {".......", ".......", ".......", ".......", ".......", "......."}},
  };
  for (const Case& c : cases) {
    Canvas canvas(7, 6);
    CBrush brush(RGB(10, 20, 30));
    // The empty rectangle also counts as success: it draws nothing but returns non-zero, while the
    // null rectangle below returns 0.
    EXPECT_NE(::FrameRect(canvas.dc(), &c.rect, brush), 0) << c.what;
    EXPECT_EQ(canvas.Rows({{'#', kShapeTestsTeal}}), c.expected) << c.what;
  }
  Canvas canvas(7, 6);
  EXPECT_EQ(::FrameRect(canvas.dc(), nullptr, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH))), 0);
  // The null brush draws nothing and succeeds.
  const RECT whole{0, 0, 7, 6};
  EXPECT_NE(::FrameRect(canvas.dc(), &whole, static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH))), 0);
  EXPECT_EQ(canvas.Rows({}), (std::vector<std::string>(6, ".......")));
  // Must give the same picture as the RoundRect case with a pen and no brush.
  EXPECT_EQ(ShapeTestsDrawn(7, 6, BLACK_PEN, NULL_BRUSH, "Rectangle", [](CDC& dc) { return ::Rectangle(dc, 1, 1, 6, 6); }),
            (std::vector<std::string>{".......", ".BBBBB.", ".B...B.", ".B...B.", ".B...B.", ".BBBBB."}));
}

TEST(Shapes, APolygonFillsEveryPixelOnOrInsideItsOutlineAndFramesItWithThePen) {
  struct Case {
    const char* what;
    int pen;  // a stock pen, or -1 for a red pen 2 pixels wide
    int brush;
    std::vector<POINT> points;
    std::vector<std::string> expected;
  };
  // An arrow pointing right, its tip a vertex of two 45-degree edges.
  const std::vector<POINT> arrow = {{0, 0}, {4, 4}, {0, 8}};
  // On row y the arrow reaches column y down to its tip at (4,4), and column 8 - y below it, so
  // rows 2 and 6 both end at column 2. The triangle partly outside crosses row 0 at columns 0 and
  // 4 but row 1 at -1 and 5, so row 1 shows no left outline. The wide pen sets a 2 x 2 square with
  // its top left at each outline pixel: the side at column 4 reaches column 5, and one inner pixel
  // stays white.
  const Case cases[] = {
      {"the pen's outline over the brush's inside",
       BLACK_PEN,
       WHITE_BRUSH,
       arrow,
       {"B......", "BB.....", "BWB....", "BWWB...", "BWWWB..", "BWWB...", "BWB....", "BB.....", "B......"}},
      {"an outline alone",
       BLACK_PEN,
       NULL_BRUSH,
       arrow,
       {"B......", "BB.....", "B.B....", "B..B...", "B...B..", "B..B...", "B.B....", "BB.....", "B......"}},
      // Without a pen the bottom row, which no edge holds, stays empty.
      {"the inside alone",
       NULL_PEN,
       WHITE_BRUSH,
       arrow,
       {"W......", "WW.....", "WWW....", "WWWW...", "WWWWW..", "WWWW...", "WWW....", "WW.....", "......."}},
      {"points in the other turn, partly outside the bitmap",
       BLACK_PEN,
       WHITE_BRUSH,
       {{-2, 2}, {2, -2}, {6, 2}},
       {"BWWWB..", "WWWWWB.", "BBBBBBB", ".......", ".......", ".......", ".......", ".......", "......."}},
      {"a wide pen draws a square of its width at each pixel",
       -1,
       WHITE_BRUSH,
       {{1, 1}, {4, 1}, {4, 4}, {1, 4}},
       {".......", ".RRRRR.", ".RRRRR.", ".RRWRR.", ".RRRRR.", ".RRRRR.", ".......", ".......", "......."}},
  };
  for (const Case& c : cases) {
    // Captures by reference, which holds because ShapeTestsDrawn calls it before returning.
    const auto polygon = [&](CDC& dc) { return dc.Polygon(c.points.data(), static_cast<int>(c.points.size())); };
    EXPECT_EQ(ShapeTestsDrawn(7, 9, c.pen, c.brush, c.what, polygon), c.expected) << c.what;
  }
  Canvas canvas(2, 2);
  const POINT two[2] = {{0, 0}, {1, 1}};
  // The code is cleared for each count, so the refusal of 1 has to set it anew.
  for (int count : {0, 1}) {
    SetLastError(0);
    EXPECT_FALSE(Polygon(canvas.dc(), two, count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_FALSE(Polygon(canvas.dc(), nullptr, 3));
  SetLastError(0);
  // A null DC is reported as a bad handle, not as a bad parameter.
  EXPECT_FALSE(Polygon(nullptr, two, 2));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Shapes, RoundRectCornersFollowTheEllipse) {
  struct Case {
    const char* what;
    bool pen;
    int right;
    int ellipse;
    std::vector<std::string> expected;
  };
  // The right edge serves as the bottom too, and the ellipse is as high as it is wide. An ellipse
  // of 50 gives the picture of one of 8, because the corners are limited to the rectangle. The
  // framed circle ends at 7 instead of 8, since no pixel is lost with a pen, and so has the same
  // outline as the circle without one.
  const Case cases[] = {
      // Without a pen the 8 x 8 rectangle draws as 7 x 7.
      {"small corners",
       false,
       8,
       4,
       {".BBBBB..", "BBBBBBB.", "BBBBBBB.", "BBBBBBB.", "BBBBBBB.", "BBBBBBB.", ".BBBBB..", "........"}},
      {"a circle",
       false,
       8,
       8,
       {"..BBB...", ".BBBBB..", "BBBBBBB.", "BBBBBBB.", "BBBBBBB.", ".BBBBB..", "..BBB...", "........"}},
      {"an ellipse larger than the rectangle",
       false,
       8,
       50,
       {"..BBB...", ".BBBBB..", "BBBBBBB.", "BBBBBBB.", "BBBBBBB.", ".BBBBB..", "..BBB...", "........"}},
      {"a circle in a frame",
       true,
       7,
       7,
       {"..BBB...", ".BWWWB..", "BWWWWWB.", "BWWWWWB.", "BWWWWWB.", ".BWWWB..", "..BBB...", "........"}},
  };
  for (const Case& c : cases) {
    Canvas canvas(8, 8);
    HGDIOBJ oldPen = SelectObject(canvas.dc(), GetStockObject(c.pen ? BLACK_PEN : NULL_PEN));
    // The framed shape needs a white inside to stand out from its black outline; without a pen the
    // black brush alone draws the shape.
    HGDIOBJ oldBrush = SelectObject(canvas.dc(), GetStockObject(c.pen ? WHITE_BRUSH : BLACK_BRUSH));
    EXPECT_TRUE(RoundRect(canvas.dc(), 0, 0, c.right, c.right, c.ellipse, c.ellipse));
    SelectObject(canvas.dc(), oldPen);
    SelectObject(canvas.dc(), oldBrush);
    EXPECT_EQ(canvas.Rows({{'B', kShapeTestsBlack}, {'W', kShapeTestsWhite}}), c.expected) << c.what;
  }
}

TEST(Shapes, ShapesDrawIntoDibSectionsOfOtherLayoutsTheScreenAndWindows) {
  // A bottom-up 24-bit section is drawn through a copy and written back by GdiFlush.
  auto info = gditest::Info(4, 2, 24);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, section);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  RECT r{1, 0, 3, 1};  // the top row, stored last
  ASSERT_NE(FillRect(dc, &r, brush), 0);
  GdiFlush();
  const BYTE* stored = static_cast<const BYTE*>(bits);
  // A row is 4 * 3 = 12 bytes and needs no padding. The bottom row is stored first, so the first
  // 12 bytes belong to the row that was not drawn on.
  EXPECT_EQ(std::vector<BYTE>(stored, stored + 12), std::vector<BYTE>(12, 0));
  // Pixels are stored blue, green, red, so RGB(1, 2, 3) reads 3, 2, 1 in columns 1 and 2.
  EXPECT_EQ(std::vector<BYTE>(stored + 12, stored + 24), (std::vector<BYTE>{0, 0, 0, 3, 2, 1, 3, 2, 1, 0, 0, 0}));
  // Takes the section out of the DC, so that it can be deleted at the end while the DC goes on to
  // hold other bitmaps.
  SelectObject(dc, old);

  // The screen takes shapes too.
  HDC screen = GetDC(nullptr);
  // Of this 6 x 6 rectangle just the last pixel of the screen is visible, so the far corner and
  // the clipping are tested together.
  RECT corner{ORV_SCREEN_WIDTH - 1, ORV_SCREEN_HEIGHT - 1, ORV_SCREEN_WIDTH + 5, ORV_SCREEN_HEIGHT + 5};
  EXPECT_NE(FillRect(screen, &corner, brush), 0);
  HBITMAP one = CreateCompatibleBitmap(dc, 1, 1);
  old = SelectObject(dc, one);
  BitBlt(dc, 0, 0, 1, 1, screen, ORV_SCREEN_WIDTH - 1, ORV_SCREEN_HEIGHT - 1, SRCCOPY);
  SelectObject(dc, old);
  EXPECT_EQ(gditest::ReadPixels(dc, one, 1, 1), std::vector<uint32_t>{Px(0, 1, 2, 3)});
  ReleaseDC(nullptr, screen);

  // And a window's DC, which starts with the white brush and black pen as well.
  HWND window = testsupport::MakeTestWindow(0, 0, 3, 3);
  ASSERT_NE(window, nullptr);
  HDC windowDc = GetDC(window);
  ASSERT_NE(windowDc, nullptr);
  // A one pixel frame round 3 x 3 leaves a single inner pixel, so the copy shows both the starting
  // pen and the starting brush.
  EXPECT_TRUE(RoundRect(windowDc, 0, 0, 3, 3, 0, 0));
  HBITMAP copy = CreateCompatibleBitmap(dc, 3, 3);
  old = SelectObject(dc, copy);
  BitBlt(dc, 0, 0, 3, 3, windowDc, 0, 0, SRCCOPY);
  SelectObject(dc, old);
  const uint32_t k = Px(0, 0, 0, 0), w = Px(0, 255, 255, 255);
  EXPECT_EQ(gditest::ReadPixels(dc, copy, 3, 3), (std::vector<uint32_t>{k, k, k, k, w, k, k, k, k}));
  ReleaseDC(window, windowDc);
  DestroyWindow(window);
  DeleteObject(copy);
  DeleteObject(one);
  DeleteObject(brush);
  DeleteObject(section);
  DeleteDC(dc);
}

TEST(Shapes, StockObjectsBrushesAndPensAreSelectedAndDeletedAsInGdi) {
  // One handle per stock object, the same each time; nothing for other indices.
  const int stock[] = {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN, BLACK_PEN, NULL_PEN};
  // Collects the handles, to show that no two of these stock objects share one.
  std::vector<HGDIOBJ> seen;
  for (int index : stock) {
    HGDIOBJ object = GetStockObject(index);
    ASSERT_NE(object, nullptr) << index;
    EXPECT_EQ(GetStockObject(index), object);
    EXPECT_EQ(std::find(seen.begin(), seen.end(), object), seen.end()) << index;
    seen.push_back(object);
    EXPECT_TRUE(DeleteObject(object));  // does nothing
  }
  // Index 1 lies between WHITE_BRUSH and BLACK_BRUSH, and 9 is just past NULL_PEN.
  EXPECT_EQ(GetStockObject(-1), nullptr);
  EXPECT_EQ(GetStockObject(1), nullptr);
  EXPECT_EQ(GetStockObject(9), nullptr);

  // A DC starts with the white brush and the black pen.
  HDC one = CreateCompatibleDC(nullptr);
  HDC two = GetDC(nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
  HPEN pen = CreatePen(PS_SOLID, 0, RGB(9, 9, 9));
  ASSERT_TRUE(brush && pen);
  // SelectObject returns the object it replaces, which tells what the DC started with.
  EXPECT_EQ(SelectObject(one, brush), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(SelectObject(one, pen), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(two, brush), GetStockObject(WHITE_BRUSH));  // a brush may serve many DCs
  // Not deleted while any DC holds it; free once none does.
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(pen));
  // The brush is now out of the first DC, but the second still holds it, so the next delete fails.
  // Releasing the second DC lets go of the brush without another being selected there.
  EXPECT_EQ(SelectObject(one, GetStockObject(WHITE_BRUSH)), brush);
  EXPECT_FALSE(DeleteObject(brush));
  ReleaseDC(nullptr, two);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteDC(one));
  // The pen was never selected out of the first DC; deleting that DC freed it. The second delete
  // fails because the handle is gone by then.
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen));

  // What is not offered fails plainly.
  SetLastError(0);
  EXPECT_EQ(CreatePen(6 /* inside the frame */, 1, RGB(0, 0, 0)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  HDC dc = CreateCompatibleDC(nullptr);
  HRGN region = CreateRectRgn(0, 0, 1, 1);
  SetLastError(0);
  // A region is a live object but not one that SelectObject takes here, so the error differs from
  // that of a bad handle below.
  EXPECT_EQ(SelectObject(dc, region), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  // A deleted brush, or a DC as a brush, paints nothing.
  HBRUSH dead = CreateSolidBrush(RGB(0, 0, 0));
  DeleteObject(dead);
  RECT r{0, 0, 1, 1};
  // A deleted handle, a handle of another kind and a null one: the calls check what kind of object
  // a handle names as well as whether it still exists.
  for (HBRUSH bad : {dead, reinterpret_cast<HBRUSH>(dc), static_cast<HBRUSH>(nullptr)}) {
    SetLastError(0);
    EXPECT_EQ(FillRect(dc, &r, bad), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(SelectObject(dc, bad), nullptr);
  }
  SetLastError(0);
  // The same check the other way round: a live region is not a DC.
  EXPECT_FALSE(RoundRect(reinterpret_cast<HDC>(region), 0, 0, 1, 1, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  DeleteObject(region);
  DeleteDC(dc);
}

}  // namespace

// R2_MERGEPEN ORs the brush and the pen into what is there, R2_COPYPEN puts
// them; an unknown mode is refused and keeps the one set; a polyline leaves
// its figure open.
TEST(Shapes, MergePenOrsPolygonsIntoThePixelsAndPolylinesStayOpen) {
  // The background has only green 0x80 and the brush only red 200, so an OR keeps both values
  // while a copy leaves the red alone.
  constexpr uint32_t green = Px(0, 0, 0x80, 0), merged = Px(0, 200, 0x80, 0), red = Px(0, 200, 0, 0);
  const POINT square[] = {{1, 1}, {4, 1}, {4, 4}, {1, 4}};
  for (const int mode : {R2_MERGEPEN, R2_COPYPEN}) {
    Canvas canvas(6, 6, std::vector<uint32_t>(36, green));
    CDC dc;
    dc.Attach(canvas.dc());
    CBrush brush(RGB(200, 0, 0));
    CBrush* oldBrush = dc.SelectObject(&brush);
    dc.SelectStockObject(NULL_PEN);
    // SetROP2 returns the mode it replaces, so this also checks that the DC starts in R2_COPYPEN.
    // The refused mode returns 0 instead.
    EXPECT_EQ(dc.SetROP2(mode), R2_COPYPEN);
    EXPECT_EQ(dc.SetROP2(4), 0) << "an unknown mode";
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(dc.GetROP2(), mode);
    EXPECT_TRUE(dc.Polygon(square, 4));
    // The brush has to leave the DC before the CBrush is destroyed at the end of this pass.
    dc.SelectObject(oldBrush);
    dc.Detach();
    const char inside = mode == R2_MERGEPEN ? 'M' : 'R';
    // Without a pen the square fills columns 1 to 4 but rows 1 to 3: its bottom row, 4, stays
    // empty, as the arrow's did.
    const std::string row = std::string("g") + inside + inside + inside + inside + "g";
    EXPECT_EQ(canvas.Rows({{'g', green}, {'M', merged}, {'R', red}}),
              (std::vector<std::string>{"gggggg", row, row, row, "gggggg", "gggggg"}))
        << mode;
  }
  Canvas canvas(5, 4);
  CDC dc;
  dc.Attach(canvas.dc());
  CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
  CPen* oldPen = dc.SelectObject(&pen);
  // If the figure were closed, the diagonal from (3,3) back to (0,0) would colour (1,1) and (2,2).
  // The end point (3,3) is itself drawn.
  const POINT corner[] = {{0, 0}, {3, 0}, {3, 3}};
  EXPECT_TRUE(dc.Polyline(corner, 3));
  EXPECT_FALSE(dc.Polyline(corner, 1));
  dc.SelectObject(oldPen);
  dc.Detach();
  EXPECT_EQ(canvas.Rows({{'R', kShapeTestsRed}}), (std::vector<std::string>{"RRRR.", "...R.", "...R.", "...R."}));
}

// Styled pens draw their runs of pixels along the figure, the pattern
// running on round corners; their gaps take the background colour only
// when it is opaque; wider than a pixel they draw solid; a rectangle's
// frame runs clockwise from its top left corner round a filled inside.
TEST(Shapes, StyledPensDrawTheirRunsAlongTheFigureAndFillTheGapsWhenOpaque) {
  struct Case {
    const char* name;
    int style, width, bkMode;
    int canvasWidth, canvasHeight;
    std::function<BOOL(CDC&)> draw;
    std::vector<std::string> expected;
  };
  // Copies the points into the returned function, because the argument is gone by the time a case
  // draws.
  auto line = [](std::vector<POINT> points) {
    return [points](CDC& dc) { return dc.Polyline(points.data(), static_cast<int>(points.size())); };
  };
  // Runs and gaps in pixels: dots 3, 3; dashes 18, 6; dash and dot 9, 6, 3, 6; dash and two dots
  // 9, 3, 3, 3, 3, 3. Round the corner, the corner pixel (4,0) is number 4 and counts once, so the
  // gap from 3 to 5 ends at (4,1) and the next run covers rows 2 to 4. The rectangle's frame has
  // 20 pixels: number 6 is the top right corner, 12 to 14 are columns 4 to 2 of the bottom row,
  // and 18 and 19 climb the left side to (0,1).
  const std::vector<Case> cases = {
      {"dots", PS_DOT, 1, TRANSPARENT, 14, 1, line({{0, 0}, {13, 0}}), {"RRR...RRR...RR"}},
      {"dashes", PS_DASH, 0, TRANSPARENT, 30, 1, line({{0, 0}, {29, 0}}),
       {std::string(18, 'R') + std::string(6, '.') + std::string(6, 'R')}},
      {"dash and dot", PS_DASHDOT, 1, TRANSPARENT, 26, 1, line({{0, 0}, {25, 0}}),
       {"RRRRRRRRR......RRR......RR"}},
      {"dash and two dots", PS_DASHDOTDOT, 1, TRANSPARENT, 26, 1, line({{0, 0}, {25, 0}}),
       {"RRRRRRRRR...RRR...RRR...RR"}},
      {"the pattern runs on round a corner", PS_DOT, 1, TRANSPARENT, 5, 5, line({{0, 0}, {4, 0}, {4, 4}}),
       {"RRR..", ".....", "....R", "....R", "....R"}},
      {"opaque gaps in the background colour", PS_DOT, 1, OPAQUE, 8, 1, line({{0, 0}, {7, 0}}), {"RRRWWWRR"}},
      {"a wide dotted pen draws solid", PS_DOT, 2, TRANSPARENT, 8, 4, line({{1, 1}, {6, 1}}),
       {"........", ".RRRRRRR", ".RRRRRRR", "........"}},
      {"a rectangle frames clockwise round its inside", PS_DOT, 1, TRANSPARENT, 7, 5,
       [](CDC& dc) { return ::Rectangle(dc.GetSafeHdc(), 0, 0, 7, 5); },
       {"RRR...R", "RWWWWWR", "RWWWWWR", ".WWWWW.", "..RRR.."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(c.canvasWidth, c.canvasHeight);
    CDC dc;
    dc.Attach(canvas.dc());
    CPen pen(c.style, c.width, RGB(255, 0, 0));
    ASSERT_NE(pen.GetSafeHandle(), nullptr);
    CPen* oldPen = dc.SelectObject(&pen);
    ::SetBkMode(dc.GetSafeHdc(), c.bkMode);
    // Set for the transparent cases too, so gaps filled despite that mode would show up white.
    dc.SetBkColor(RGB(255, 255, 255));
    EXPECT_TRUE(c.draw(dc));
    // Selected out while the CPen is still alive; the handle stays valid for GetObjectW below.
    dc.SelectObject(oldPen);
    dc.Detach();
    EXPECT_EQ(canvas.Rows({{'R', kShapeTestsRed}, {'W', kShapeTestsWhite}}), c.expected);
    // The record keeps the style the pen was made with, even for the 2 pixel dotted pen that draws
    // solid.
    LOGPEN record{};
    EXPECT_EQ(::GetObjectW(pen.GetSafeHandle(), sizeof record, &record), static_cast<int>(sizeof record));
    EXPECT_EQ(record.lopnStyle, static_cast<UINT>(c.style));
  }
}

// Hatched brushes draw their lines every 8 pixels of the DC, the
// background colour between them when it is opaque and nothing when it is
// transparent; a rectangle's pen frames the hatched inside. SaveDC and
// RestoreDC bring back the objects, colours and modes of a state, by number
// or counted back, and forget the states after it.
TEST(Shapes, HatchedBrushesDrawTheirLinesAndSavedStatesComeBack) {
  struct Case {
    const char* name;
    int hatch, bkMode;
    RECT rect;
    std::vector<std::string> expected;
  };
  // Backward diagonals fall where x + y is a multiple of 8, forward ones where x - y is: row 1 has
  // column 7 in the first case and columns 1 and 9 in the second. With both diagonals row 1 has 1,
  // 7 and 9. The cross draws row 0 and column 8; counted from the rectangle's left edge at 6, its
  // upright would be in column 6 instead.
  const std::vector<Case> cases = {
      {"backward diagonals, transparent", HS_BDIAGONAL, TRANSPARENT, {0, 0, 10, 3},
       {"R.......R.", ".......R..", "......R..."}},
      {"forward diagonals, opaque", HS_FDIAGONAL, OPAQUE, {0, 0, 10, 3}, {"RWWWWWWWRW", "WRWWWWWWWR", "WWRWWWWWWW"}},
      {"a cross, from the DC's origin not the rectangle's", HS_CROSS, TRANSPARENT, {6, 0, 10, 2},
       {"......RRRR", "........R."}},
      {"horizontal, vertical and both diagonals", HS_DIAGCROSS, TRANSPARENT, {0, 0, 10, 2},
       {"R.......R.", ".R.....R.R"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas canvas(10, static_cast<int>(c.expected.size()));
    HDC dc = canvas.dc();
    HBRUSH hatch = CreateHatchBrush(c.hatch, RGB(255, 0, 0));
    ASSERT_NE(hatch, nullptr);
    SetBkMode(dc, c.bkMode);
    SetBkColor(dc, RGB(255, 255, 255));
    EXPECT_EQ(FillRect(dc, &c.rect, hatch), 1);
    EXPECT_EQ(canvas.Rows({{'R', kShapeTestsRed}, {'W', kShapeTestsWhite}}), c.expected);
    LOGBRUSH record{};
    EXPECT_EQ(GetObjectW(hatch, sizeof record, &record), static_cast<int>(sizeof record));
    EXPECT_EQ(record.lbStyle, static_cast<UINT>(BS_HATCHED));
    EXPECT_EQ(record.lbHatch, static_cast<ULONG_PTR>(c.hatch));
    // FillRect took the brush by handle without it being selected, so it can be deleted at once.
    DeleteObject(hatch);
  }
  SetLastError(0);
  // The hatch styles run from 0 to 5, so 6 is one past the last.
  EXPECT_EQ(CreateHatchBrush(6, RGB(0, 0, 0)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // A hatched inside framed by the pen.
  {
    Canvas canvas(10, 5);
    HDC dc = canvas.dc();
    HBRUSH hatch = CreateHatchBrush(HS_VERTICAL, RGB(255, 0, 0));
    const HGDIOBJ oldBrush = SelectObject(dc, hatch);
    SetBkMode(dc, TRANSPARENT);
    // The vertical lines would be at columns 0 and 8. The pen's frame takes column 0, so one line
    // remains inside.
    EXPECT_TRUE(Rectangle(dc, 0, 0, 10, 5));
    SelectObject(dc, oldBrush);
    DeleteObject(hatch);
    EXPECT_EQ(canvas.Rows({{'R', kShapeTestsRed}, {'B', kShapeTestsBlack}}),
              (std::vector<std::string>{"BBBBBBBBBB", "B.......RB", "B.......RB", "B.......RB", "BBBBBBBBBB"}));
  }

  // Saved states.
  Canvas canvas(4, 1);
  HDC dc = canvas.dc();
  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HBRUSH teal = CreateSolidBrush(RGB(10, 20, 30));
  // States are numbered from 1. State 2 will hold the red pen, the teal brush, text colour (1,2,3)
  // and transparent mode; state 3 differs from it in its text colour, (4,5,6).
  EXPECT_EQ(SaveDC(dc), 1);  // the stock pen and brush, black text, opaque
  SelectObject(dc, red);
  SelectObject(dc, teal);
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkMode(dc, TRANSPARENT);
  EXPECT_EQ(SaveDC(dc), 2);
  SetTextColor(dc, RGB(4, 5, 6));
  EXPECT_EQ(SaveDC(dc), 3);
  SelectObject(dc, GetStockObject(NULL_PEN));
  EXPECT_TRUE(RestoreDC(dc, -1));  // state 3
  EXPECT_EQ(GetTextColor(dc), RGB(4, 5, 6));
  // Selecting the red pen returns the one in place. Getting red and not the null pen shows that
  // the restore brought back objects as well as colours.
  EXPECT_EQ(SelectObject(dc, red), red);  // the red pen was selected again
  // States 1 and 2 are left at this point. Restoring 2 removes it, so asking for it again fails
  // although 1 is still there.
  EXPECT_TRUE(RestoreDC(dc, 2));
  EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
  EXPECT_EQ(GetBkMode(dc), TRANSPARENT);
  SetLastError(0);
  EXPECT_FALSE(RestoreDC(dc, 2)) << "gone with its restoring";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // 0 names no state: numbers start at 1, and counting back starts at -1.
  EXPECT_FALSE(RestoreDC(dc, 0));
  EXPECT_TRUE(RestoreDC(dc, 1));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  // These two calls read the current pen and brush through their return values, showing that state
  // 1 brought the stock ones back.
  EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), GetStockObject(WHITE_BRUSH));
  // State 1 was saved before the red pen and teal brush were selected, so after its return the DC
  // holds neither and both can be deleted.
  EXPECT_TRUE(DeleteObject(red)) << "no longer selected";
  EXPECT_TRUE(DeleteObject(teal));
  EXPECT_FALSE(RestoreDC(dc, -1)) << "no state left";
}
