// Mapping modes: logical rectangles filled through each drawing path land
// on the device pixels the window and viewport give (read back from the
// bitmap); pens and borders scaled, never below a pixel; points mapped
// there and back; the mapping kept by SaveDC and brought back by RestoreDC;
// text drawn at a logical point and height as drawn directly at the mapped
// pixel and height; the isotropic aspect rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "GdiTestTools.h"
#include "gdi/Vfw.h"
#include "gdi/WinGdi.h"
#include "win32/WinError.h"

namespace {

// Side of the square canvas that MapModePaintedBox scans; that function works only on canvases of
// this size.
constexpr int kMapModeCanvas = 40;
// The alpha of 0 matters: MapModePaintedBox compares this with pixels cut to their low 24 bits,
// and a value with any higher bit set would never match.
constexpr uint32_t kMapModeRed = gditest::Px(0, 255, 0, 0);

// One full mapping. A logical x becomes (x - windowOrg) * viewportExt / windowExt + viewportOrg on
// the device, and y likewise.
struct MapModeSetting {
  int mode;
  SIZE windowExt, viewportExt;
  POINT windowOrg, viewportOrg;
};

// The order matters. The mode comes first because MM_TEXT ignores extents, and the window extent
// comes before the viewport's because MM_ISOTROPIC fits the viewport to the window it has at that
// moment. ASSERT needs a void function, and a failure leaves only this helper, not the test that
// called it.
void MapModeApply(HDC dc, const MapModeSetting& s) {
  ASSERT_NE(SetMapMode(dc, s.mode), 0);
  ASSERT_TRUE(SetWindowExtEx(dc, s.windowExt.cx, s.windowExt.cy, nullptr));
  ASSERT_TRUE(SetViewportExtEx(dc, s.viewportExt.cx, s.viewportExt.cy, nullptr));
  ASSERT_TRUE(SetWindowOrgEx(dc, s.windowOrg.x, s.windowOrg.y, nullptr));
  ASSERT_TRUE(SetViewportOrgEx(dc, s.viewportOrg.x, s.viewportOrg.y, nullptr));
}

// The box of the pixels that are not the marker, and whether all of them
// are red, whatever their alpha (an empty box when none was painted).
RECT MapModePaintedBox(const gditest::Canvas& canvas, bool& allRed) {
  const std::vector<uint32_t> pixels = canvas.Pixels();
  // Starts inside out, so the first painted pixel sets all four sides; with nothing painted it
  // stays 40,40 - 0,0.
  RECT box{kMapModeCanvas, kMapModeCanvas, 0, 0};
  allRed = true;
  for (int y = 0; y < kMapModeCanvas; ++y) {
    for (int x = 0; x < kMapModeCanvas; ++x) {
      const uint32_t p = pixels[static_cast<size_t>(y) * kMapModeCanvas + x];
      if (p == gditest::Canvas::kMarker) continue;
      allRed = allRed && (p & 0xFFFFFFu) == kMapModeRed;
      // Right and bottom are exclusive, as in any RECT: a lone pixel at (3, 5) gives 3,5 - 4,6.
      box = RECT{std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                 std::max<LONG>(box.bottom, y + 1)};
    }
  }
  return box;
}

// As text, two rectangles compare with one EXPECT_EQ, and a failure prints all four sides.
std::string MapModeText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Runs every mapping through every way of drawing, so a path that skips the mapping or rounds
// differently shows up by name in the trace.
TEST(MapMode, ALogicalRectangleFillsTheMappedPixelsInEveryDrawingPath) {
  struct Case {
    const char* what;
    MapModeSetting setting;
    RECT logical;
    RECT device;
  };
  // With both origins in MM_TEXT, x = 2 lands at 2 - 3 + 10 = 9. For the isotropic 40 x 20
  // viewport the scales are 4 and 2, and 2 is used on both axes. With y upward, 1 and 3 land at 28
  // and 24, so top and bottom change places. At half scale 1, 5 and 7 give 0.5, 2.5 and 3.5,
  // rounded to 1, 3 and 4.
  const Case cases[] = {
      {"the default: one unit a pixel", {MM_TEXT, {1, 1}, {1, 1}, {0, 0}, {0, 0}}, {2, 3, 6, 5}, {2, 3, 6, 5}},
      {"MM_TEXT moved by both origins", {MM_TEXT, {1, 1}, {1, 1}, {3, 1}, {10, 5}}, {2, 3, 6, 5}, {9, 7, 13, 9}},
      {"MM_TEXT ignores extents", {MM_TEXT, {10, 10}, {20, 40}, {0, 0}, {0, 0}}, {2, 3, 6, 5}, {2, 3, 6, 5}},
      {"anisotropic, 2 across and 3 down", {MM_ANISOTROPIC, {10, 10}, {20, 30}, {0, 0}, {0, 0}}, {1, 1, 4, 3},
       {2, 3, 8, 9}},
      {"isotropic keeps the smaller scale", {MM_ISOTROPIC, {10, 10}, {40, 20}, {0, 0}, {0, 0}}, {1, 1, 4, 3},
       {2, 2, 8, 6}},
      {"isotropic with y upward", {MM_ISOTROPIC, {10, 10}, {20, -20}, {0, 0}, {0, 30}}, {1, 1, 4, 3},
       {2, 24, 8, 28}},
      {"a half scale rounds halves up", {MM_ANISOTROPIC, {4, 4}, {2, 2}, {0, 0}, {0, 0}}, {1, 1, 5, 7}, {1, 1, 3, 4}},
      {"both origins and a scale", {MM_ISOTROPIC, {5, 5}, {10, 10}, {-2, 4}, {6, -3}}, {0, 4, 3, 9}, {10, -3, 16, 7}},
  };
  using Fill = BOOL (*)(HDC, const RECT&);
  struct Way {
    const char* what;
    Fill fill;
  };
  // Static so that the lambdas can use it without a capture; a lambda that captures doesn't
  // convert to the plain function pointer Fill.
  static HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const Way ways[] = {
      {"FillRect", [](HDC dc, const RECT& r) { return static_cast<BOOL>(FillRect(dc, &r, red)); }},
      {"FillRgn",
       [](HDC dc, const RECT& r) {
         // The region is built in logical units, and it is FillRgn that must map it.
         HRGN region = CreateRectRgnIndirect(&r);
         const BOOL ok = FillRgn(dc, region, red);
         DeleteObject(region);
         return ok;
       }},
      {"GradientFill",
       [](HDC dc, const RECT& r) {
         // Vertex colours have 16 bits a channel, so 0xFF00 is 255 in the high byte. Both corners
         // have the same colour, which makes the gradient a flat fill.
         TRIVERTEX v[2] = {{r.left, r.top, 0xFF00, 0, 0, 0}, {r.right, r.bottom, 0xFF00, 0, 0, 0}};
         GRADIENT_RECT mesh{0, 1};
         return GradientFill(dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
       }},
      {"StretchBlt of a red pixel",
       [](HDC dc, const RECT& r) {
         // The source canvas has its own DC, still at one unit a pixel, so only the destination
         // rectangle is mapped.
         gditest::Canvas source(1, 1, kMapModeRed);
         return StretchBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source.dc(), 0, 0, 1, 1, SRCCOPY);
       }},
      {"AlphaBlend of a red pixel",
       [](HDC dc, const RECT& r) {
         gditest::Canvas source(1, 1, kMapModeRed);
         // The blend has no AC_SRC_ALPHA flag, so the red pixel's alpha of 0 isn't used and the
         // constant 255 makes it cover fully.
         return AlphaBlend(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, source.dc(), 0, 0, 1, 1,
                           BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0});
       }},
      {"DrawDibDraw of a red pixel",
       [](HDC dc, const RECT& r) {
         auto info = gditest::Info(1, -1, 32);
         uint32_t red = kMapModeRed;
         HDRAWDIB dib = DrawDibOpen();
         const BOOL ok = DrawDibDraw(dib, dc, r.left, r.top, r.right - r.left, r.bottom - r.top, &info.header, &red,
                                     0, 0, 1, 1, 0);
         DrawDibClose(dib);
         return ok;
       }},
      {"Rectangle without a pen, a pixel over",
       [](HDC dc, const RECT& r) {
         // The stock pen and the shared brush are selected only for this call, and what the DC
         // held before is put back.
         HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
         HGDIOBJ brush = SelectObject(dc, red);
         // Without a pen the shape loses its last pixel on the device.
         const BOOL ok = Rectangle(dc, r.left, r.top, r.right, r.bottom);
         SelectObject(dc, pen);
         SelectObject(dc, brush);
         return ok;
       }},
  };
  for (const Case& c : cases) {
    for (const Way& w : ways) {
      SCOPED_TRACE(std::string(c.what) + ", " + w.what);
      // A new canvas for each pair, or paint from the way before would widen the box.
      gditest::Canvas canvas(kMapModeCanvas, kMapModeCanvas);
      MapModeApply(canvas.dc(), c.setting);
      ASSERT_TRUE(w.fill(canvas.dc(), c.logical));
      bool allRed = false;
      RECT expected = c.device;
      // The pixel is taken off after mapping, in device units whatever the scale: 2,3 - 8,9
      // becomes 2,3 - 7,8.
      if (std::string(w.what).starts_with("Rectangle")) {
        --expected.right;
        --expected.bottom;
      }
      // The part of the device rectangle on the bitmap.
      expected.left = std::max<LONG>(expected.left, 0);
      // The last case maps to a top of -3, which can show only from row 0. Right and bottom need
      // no such cut, since no case reaches past 40.
      expected.top = std::max<LONG>(expected.top, 0);
      EXPECT_EQ(MapModeText(MapModePaintedBox(canvas, allRed)), MapModeText(expected));
      EXPECT_TRUE(allRed);
    }
  }
}

TEST(MapMode, PenWidthsAndBordersAreLogicalUnitsButNeverBelowAPixel) {
  struct Case {
    const char* what;
    MapModeSetting setting;
    int pen;  // -1: FrameRect in place of Rectangle
    RECT logical;
    std::vector<std::string> rows;
  };
  // Maps the logical 1,1 - 5,4 to the device's 2,2 - 10,8, the 8 by 6 block in the pictures.
  const MapModeSetting twice{MM_ANISOTROPIC, {1, 1}, {2, 2}, {0, 0}, {0, 0}};
  const std::vector<std::string> none(2, "............");
  // Puts two blank rows above and below the six given, to match the canvas height of 10.
  const auto picture = [&](std::vector<std::string> middle) {
    std::vector<std::string> rows = none;
    rows.insert(rows.end(), middle.begin(), middle.end());
    rows.insert(rows.end(), none.begin(), none.end());
    return rows;
  };
  const std::string full = "..rrrrrrrr..";
  // At twice the size a border of one unit is 2 pixels thick, but a pen of width 0 stays at 1. At
  // half the size the one-unit border of FrameRect would be half a pixel and is held at 1.
  // Rectangle also fills its inside with the DC's white brush, shown as w, where FrameRect leaves
  // the inside unpainted.
  const Case cases[] = {
      {"a pen of one unit at twice the size", twice, 1, {1, 1, 5, 4},
       picture({full, full, "..rrwwwwrr..", "..rrwwwwrr..", full, full})},
      {"a cosmetic pen stays a pixel", twice, 0, {1, 1, 5, 4},
       picture({full, "..rwwwwwwr..", "..rwwwwwwr..", "..rwwwwwwr..", "..rwwwwwwr..", full})},
      {"FrameRect's border at twice the size", twice, -1, {1, 1, 5, 4},
       picture({full, full, "..rr....rr..", "..rr....rr..", full, full})},
      {"FrameRect's border at half the size", {MM_ANISOTROPIC, {2, 2}, {1, 1}, {0, 0}, {0, 0}}, -1, {4, 4, 20, 16},
       picture({full, "..r......r..", "..r......r..", "..r......r..", "..r......r..", full})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gditest::Canvas canvas(12, 10);
    HDC dc = canvas.dc();
    MapModeApply(dc, c.setting);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    if (c.pen < 0) {
      ASSERT_TRUE(FrameRect(dc, &c.logical, red));
    } else {
      HPEN pen = CreatePen(PS_SOLID, c.pen, RGB(255, 0, 0));
      HGDIOBJ before = SelectObject(dc, pen);
      ASSERT_TRUE(Rectangle(dc, c.logical.left, c.logical.top, c.logical.right, c.logical.bottom));
      // The pen must be out of the DC before it is deleted.
      SelectObject(dc, before);
      DeleteObject(pen);
    }
    DeleteObject(red);
    EXPECT_EQ(canvas.Rows({{'r', kMapModeRed}, {'w', gditest::Px(0, 255, 255, 255)}}), c.rows);
  }
}

TEST(MapMode, PointsMapToTheDeviceAndBack) {
  gditest::Canvas canvas(4, 4);
  HDC dc = canvas.dc();
  // Values other than 0, so the zeros checked below must come from the call.
  POINT origin{7, -2};
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  ASSERT_TRUE(GetViewportOrgEx(dc, &origin));
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  struct Case {
    const char* what;
    MapModeSetting setting;
    POINT logical;
    POINT device;
  };
  // Second row: the scale is 6 / 2 = 3, so x = (-3 - 1) * 3 = -12 and y = 7 * 3 + 4 = 25. Third
  // row: the viewport of 300 x -500 is shrunk to 300 x -300, so x = 21 * 3 + 10 = 73 and y = 400 -
  // 33 * 3 = 301.
  const Case cases[] = {
      {"MM_TEXT", {MM_TEXT, {1, 1}, {1, 1}, {5, 6}, {-1, 2}}, {10, 20}, {4, 16}},
      {"three device pixels a unit", {MM_ANISOTROPIC, {2, 2}, {6, 6}, {1, 0}, {0, 4}}, {-3, 7}, {-12, 25}},
      {"isotropic, y upward", {MM_ISOTROPIC, {100, 100}, {300, -500}, {0, 0}, {10, 400}}, {21, 33}, {73, 301}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MapModeApply(dc, c.setting);
    // The second point has x on the other side of zero and shows that the whole array is
    // converted, not just its first entry.
    POINT p[2] = {c.logical, {-c.logical.x, c.logical.y + 1}};
    // Both calls write over the points in place, so the originals are kept for the comparison.
    const POINT given[2] = {p[0], p[1]};
    ASSERT_TRUE(LPtoDP(dc, p, 2));
    EXPECT_EQ(p[0].x, c.device.x);
    EXPECT_EQ(p[0].y, c.device.y);
    // Device pixels finer than the units: every logical point comes back.
    ASSERT_TRUE(DPtoLP(dc, p, 2));
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(p[i].x, given[i].x);
      EXPECT_EQ(p[i].y, given[i].y);
    }
  }
  // Coarser units than pixels: each device point comes back.
  MapModeApply(dc, {MM_ANISOTROPIC, {6, 6}, {2, 2}, {0, 0}, {3, 3}});
  // Here 3 units make one pixel. Device -4 becomes (-4 - 3) * 3 = -21, and back again -21 / 3 + 3
  // = -4. Starting from logical points would not work, as several of them share a pixel.
  for (LONG d = -4; d <= 4; ++d) {
    POINT p{d, -d};
    ASSERT_TRUE(DPtoLP(dc, &p, 1));
    ASSERT_TRUE(LPtoDP(dc, &p, 1));
    EXPECT_EQ(p.x, d);
    EXPECT_EQ(p.y, -d);
  }
  // Offsetting the viewport answers the origin before.
  POINT before{};
  ASSERT_TRUE(OffsetViewportOrgEx(dc, 4, -1, &before));
  EXPECT_EQ(before.x, 3);
  ASSERT_TRUE(GetViewportOrgEx(dc, &origin));
  EXPECT_EQ(origin.x, 7);
  EXPECT_EQ(origin.y, 2);
  // What is refused leaves the mapping as it was.
  SetLastError(0);
  EXPECT_EQ(SetMapMode(dc, 2 /* a metric mode */), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // An extent of 0 is refused, and the 2 read back below shows that the 5 wasn't taken either way.
  EXPECT_FALSE(SetViewportExtEx(dc, 0, 5, nullptr));
  SIZE extent{};
  ASSERT_TRUE(GetViewportExtEx(dc, &extent));
  EXPECT_EQ(extent.cx, 2);
  EXPECT_EQ(GetMapMode(dc), MM_ANISOTROPIC);
  // Far past any bitmap the mapping stops short of overflowing, and a fill
  // there still covers what lies on the bitmap.
  MapModeApply(dc, {MM_ANISOTROPIC, {1, 1}, {1 << 30, 1 << 30}, {0, 0}, {INT32_MAX, 0}});
  POINT far[2] = {{1 << 30, -(1 << 30)}, {-1, 0}};
  // The first point's product is 2 to the 60th, far past 32 bits, and is held at 2 to the 30th
  // with its sign kept. The second, with x = -1, lands at 2147483647 - 1073741824 = 1073741823,
  // one below that limit, and so stays exact.
  ASSERT_TRUE(LPtoDP(dc, far, 2));
  EXPECT_EQ(far[0].x, 1 << 30);
  EXPECT_EQ(far[0].y, -(1 << 30));
  EXPECT_EQ(far[1].x, INT32_MAX - (1 << 30));
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  const RECT all{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};
  ASSERT_TRUE(SetViewportOrgEx(dc, 0, 0, nullptr));
  // The corners are held at the limit on either side of zero, which still encloses the 4 x 4
  // canvas.
  ASSERT_TRUE(FillRect(dc, &all, red));
  EXPECT_EQ(canvas.Pixels(), std::vector<uint32_t>(16, kMapModeRed));
  DeleteObject(red);
  // Back to MM_TEXT: the extents are 1 again.
  EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_ANISOTROPIC);
  ASSERT_TRUE(GetWindowExtEx(dc, &extent));
  EXPECT_EQ(extent.cx, 1);
  EXPECT_EQ(extent.cy, 1);
  SetLastError(0);
  POINT p{1, 1};
  EXPECT_FALSE(LPtoDP(reinterpret_cast<HDC>(0x5), &p, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // The failure value is 0, which is none of the modes used here.
  EXPECT_EQ(GetMapMode(reinterpret_cast<HDC>(0x5)), 0);
}

TEST(MapMode, SaveDcKeepsTheMappingAndRestoreDcBringsItBack) {
  gditest::Canvas canvas(kMapModeCanvas, kMapModeCanvas);
  HDC dc = canvas.dc();
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // One unit square shows the whole mapping: its size on the device is the scale, and its place is
  // the scale plus the origin. Scale 5 with an x origin of 10 gives 15,5 - 20,10.
  const RECT unit{1, 1, 2, 2};
  // Wipes the canvas back to the marker by stretching a fresh one-pixel canvas over it, then fills
  // the unit square through the mapping in force and returns the box it covers.
  const auto filledAt = [&]() {
    gditest::Canvas fresh(1, 1);
    // Clear the canvas through a copy at MM_TEXT of its own.
    const int state = SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    // MM_TEXT resets the extents but not the origins, so both are zeroed by hand; otherwise the
    // wipe would miss part of the canvas.
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, 0, 0, kMapModeCanvas, kMapModeCanvas, fresh.dc(), 0, 0, 1, 1, SRCCOPY);
    // Restores its own level by number, so each call leaves the save stack as it found it and the
    // RestoreDC(dc, -1) below still means the test's own last save.
    RestoreDC(dc, state);
    FillRect(dc, &unit, red);
    bool allRed = false;
    return MapModeText(MapModePaintedBox(canvas, allRed));
  };
  MapModeApply(dc, {MM_ANISOTROPIC, {1, 1}, {2, 2}, {0, 0}, {0, 0}});
  EXPECT_EQ(filledAt(), "2,2 - 4,4");
  // Saves the anisotropic mapping of scale 2; the number is kept to return to this very level at
  // the end.
  const int first = SaveDC(dc);
  MapModeApply(dc, {MM_ISOTROPIC, {1, 1}, {5, 5}, {0, 0}, {10, 0}});
  EXPECT_EQ(filledAt(), "15,5 - 20,10");
  ASSERT_GT(SaveDC(dc), first);
  MapModeApply(dc, {MM_TEXT, {1, 1}, {1, 1}, {0, 0}, {30, 30}});
  EXPECT_EQ(filledAt(), "31,31 - 32,32");
  // -1 means the most recent save, here the isotropic mapping.
  ASSERT_TRUE(RestoreDC(dc, -1));
  EXPECT_EQ(GetMapMode(dc), MM_ISOTROPIC);
  EXPECT_EQ(filledAt(), "15,5 - 20,10");
  ASSERT_TRUE(RestoreDC(dc, first));
  EXPECT_EQ(GetMapMode(dc), MM_ANISOTROPIC);
  POINT origin{};
  ASSERT_TRUE(GetViewportOrgEx(dc, &origin));
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(filledAt(), "2,2 - 4,4");
  DeleteObject(red);
}

TEST(MapMode, TextAtALogicalPointLandsAtTheMappedPixelInTheMappedHeight) {
  const auto font = [](LONG height) {
    LOGFONTW lf{};
    // A negative height asks for the height of the characters, without the font's internal
    // leading.
    lf.lfHeight = height;
    lf.lfWeight = 400;
    const char16_t face[] = u"DejaVu Sans";
    // std::end of the array lies past its terminating zero, so that is copied too.
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    return CreateFontIndirectW(&lf);
  };
  constexpr int kSide = 120;
  HFONT small = font(-11), large = font(-22);
  // Drawn directly: 22 pixels high at (17, 34).
  gditest::Canvas direct(kSide, kSide, gditest::Px(0, 255, 255, 255));
  HGDIOBJ before = SelectObject(direct.dc(), large);
  SetBkMode(direct.dc(), TRANSPARENT);
  RECT at{17, 34, kSide, kSide};
  ASSERT_GT(DrawTextW(direct.dc(), u"Pq", -1, &at, DT_SINGLELINE | DT_NOPREFIX), 0);
  SelectObject(direct.dc(), before);
  // Through a mapping of 2 pixels a unit from (5, 10): 11 units high at (6, 12).
  gditest::Canvas mapped(kSide, kSide, gditest::Px(0, 255, 255, 255));
  HDC dc = mapped.dc();
  before = SelectObject(dc, small);
  SetBkMode(dc, TRANSPARENT);
  // Set after the font was selected, so the match needs the font height scaled by the mapping in
  // force at drawing. The numbers meet the direct drawing: 11 * 2 = 22 high, at 6 * 2 + 5 = 17 and
  // 12 * 2 + 10 = 34.
  MapModeApply(dc, {MM_ISOTROPIC, {50, 50}, {100, 100}, {0, 0}, {5, 10}});
  RECT logical{6, 12, 60, 60};
  ASSERT_GT(DrawTextW(dc, u"Pq", -1, &logical, DT_SINGLELINE | DT_NOPREFIX), 0);
  const std::vector<uint32_t> drawn = mapped.Pixels();
  EXPECT_EQ(drawn, direct.Pixels());
  // Two blank canvases would be equal as well, so at least one pixel must differ from the white
  // background.
  EXPECT_NE(std::count(drawn.begin(), drawn.end(), gditest::Px(0, 255, 255, 255)), kSide * kSide)
      << "the text drew nothing";
  // Measured in logical units: half the pixels.
  RECT measured{0, 0, 0, 0};
  DrawTextW(dc, u"Pq", -1, &measured, DT_SINGLELINE | DT_NOPREFIX | DT_CALCRECT);
  SIZE extent{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"Pq", 2, &extent));
  SelectObject(dc, large);
  // With the larger font at one unit a pixel, the same text is measured in device pixels for
  // comparison.
  SetMapMode(dc, MM_TEXT);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SIZE pixels{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc, u"Pq", 2, &pixels));
  // An odd number of pixels has no whole half: 27 would be 13.5 units, and 13 or 14 is accepted.
  EXPECT_NEAR(extent.cx, pixels.cx / 2.0, 0.5);
  EXPECT_NEAR(extent.cy, pixels.cy / 2.0, 0.5);
  EXPECT_EQ(measured.right, extent.cx);
  EXPECT_EQ(measured.bottom, extent.cy);
  // Both fonts have been in this DC, so the one it had at first goes back in before they are
  // deleted.
  SelectObject(dc, before);
  DeleteObject(small);
  DeleteObject(large);
}

TEST(MapMode, IsotropicShrinksTheViewportOnTheAxisThatWouldStretchMore) {
  gditest::Canvas canvas(2, 2);
  HDC dc = canvas.dc();
  struct Case {
    const char* what;
    int mode;
    bool windowFirst;
    SIZE window, viewport;
    SIZE expected;
  };
  // In the first row the scales are 400 / 100 = 4 and 400 / 50 = 8; the smaller is kept, so y
  // becomes 50 * 4 = 200. Scales are compared without their signs. With the viewport set first,
  // 300 x 200 is cut to 200 x 200 against 1 x 1, then to 200 x 100 against 100 x 50; the other
  // order would have given 300 x 150.
  const Case cases[] = {
      {"taller scale: y shrunk", MM_ISOTROPIC, true, {100, 50}, {400, 400}, {400, 200}},
      {"wider scale: x shrunk", MM_ISOTROPIC, true, {100, 100}, {300, 200}, {200, 200}},
      {"each axis keeps its sign", MM_ISOTROPIC, true, {100, 100}, {300, -200}, {200, -200}},
      {"a negative window extent", MM_ISOTROPIC, true, {-80, 40}, {160, 160}, {160, 80}},
      {"equal scales stay", MM_ISOTROPIC, true, {10, 20}, {30, 60}, {30, 60}},
      // The viewport set first is shrunk against the window of 1 x 1, then
      // again when the window comes: not what was meant.
      {"the viewport set before the window", MM_ISOTROPIC, false, {100, 50}, {300, 200}, {200, 100}},
      {"anisotropic keeps both", MM_ANISOTROPIC, true, {100, 50}, {300, 200}, {300, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The DC is shared by all rows. Going through MM_TEXT sets the extents back to 1, which the
    // row with the viewport first depends on.
    SetMapMode(dc, MM_TEXT);
    ASSERT_EQ(SetMapMode(dc, c.mode), MM_TEXT);
    if (c.windowFirst) {
      ASSERT_TRUE(SetWindowExtEx(dc, c.window.cx, c.window.cy, nullptr));
      ASSERT_TRUE(SetViewportExtEx(dc, c.viewport.cx, c.viewport.cy, nullptr));
    } else {
      ASSERT_TRUE(SetViewportExtEx(dc, c.viewport.cx, c.viewport.cy, nullptr));
      ASSERT_TRUE(SetWindowExtEx(dc, c.window.cx, c.window.cy, nullptr));
    }
    SIZE viewport{}, window{};
    ASSERT_TRUE(GetViewportExtEx(dc, &viewport));
    ASSERT_TRUE(GetWindowExtEx(dc, &window));
    EXPECT_EQ(viewport.cx, c.expected.cx);
    EXPECT_EQ(viewport.cy, c.expected.cy);
    // Only the viewport is ever adjusted; the window extent must read back as it was given.
    EXPECT_EQ(window.cx, c.window.cx);
    EXPECT_EQ(window.cy, c.window.cy);
    // The window's corner lands on the viewport's.
    POINT corner = {c.window.cx, c.window.cy};
    ASSERT_TRUE(LPtoDP(dc, &corner, 1));
    // The origins are never moved in this test, so the window extent taken as a point maps exactly
    // to the viewport extent: -80 * 160 / -80 = 160.
    EXPECT_EQ(corner.x, c.expected.cx);
    EXPECT_EQ(corner.y, c.expected.cy);
  }
}

}  // namespace
