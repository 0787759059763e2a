// Scenes drawn through Graphics, checked pixel by pixel at chosen places and
// written as PNG files for a look (see testsupport/Scenes.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "GdiTestTools.h"
#include "gdi/GdiPlus.h"
#include "gdi/WinGdi.h"
#include "gdiplus/GdiplusCanvas.h"
#include "testsupport/Scenes.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"

// The directive stays inside this file's own namespace, out of the other
// files of a unity batch.
namespace gdiplus_graphics_tests {
using namespace Gdiplus;


constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kBlack = 0xFF000000;
constexpr ARGB kGrey = 0xFF808080;

class GdiplusGraphics : public gdiplustest::CanvasTest {
 protected:
  // Pixels of a row between x0 and x1 that are neither of two colours.
  int Others(int y, int x0, int x1, ARGB a, ARGB b) const {
    int n = 0;
    for (int x = x0; x < x1; ++x) n += At(x, y) != a && At(x, y) != b;
    return n;
  }
};

TEST_F(GdiplusGraphics, SmoothingOffFillsWholePixelsAndOnBlendsTheEdges) {
  Canvas(120, 60, kWhite);
  SolidBrush black{Color(kBlack)};
  EXPECT_EQ(g->GetSmoothingMode(), SmoothingModeNone);
  g->FillRectangle(&black, 10, 10, 20, 20);
  g->FillEllipse(&black, 40, 10, 30, 30);
  g->SetSmoothingMode(SmoothingModeHighQuality);
  g->FillRectangle(&black, 80, 10, 20, 20);
  g->FillEllipse(&black, 80, 35, 20, 20);
  Write(u"smoothing");
  // Without smoothing: exactly the 20 x 20 pixels from (10, 10), and an
  // ellipse of pure black and white only.
  EXPECT_EQ(At(10, 10), kBlack);
  EXPECT_EQ(At(29, 29), kBlack);
  EXPECT_EQ(At(30, 20), kWhite);
  EXPECT_EQ(At(20, 30), kWhite);
  EXPECT_EQ(At(9, 20), kWhite);
  EXPECT_EQ(Others(25, 38, 72, kBlack, kWhite), 0);
  // With it: pixel centres lie on the integer coordinates, so the edges of a
  // rectangle on whole coordinates cover half a pixel.
  const Color edge(At(80, 20));
  EXPECT_NEAR(edge.GetRed(), 128, 2);
  EXPECT_EQ(At(81, 20), kBlack);
  EXPECT_NEAR(Color(At(100, 20)).GetRed(), 128, 2);
  EXPECT_GT(Others(45, 78, 102, kBlack, kWhite), 0);
}

TEST_F(GdiplusGraphics, DoubleDashedFrameAlternatesBlackAndWhite) {
  Canvas(100, 80, kGrey);
  // The selection frame: white dashes, then black ones shifted by two widths.
  Pen white(Color(kWhite), 1);
  white.SetDashStyle(DashStyleDash);
  std::unique_ptr<Pen> black(white.Clone());
  black->SetColor(Color(kBlack));
  black->SetDashOffset(2);
  g->SetSmoothingMode(SmoothingModeHighQuality);
  const RectF frame(10.5f, 20, 80, 40);
  g->DrawRectangle(&white, frame);
  g->DrawRectangle(black.get(), frame);
  Write(u"dashed-frame");
  // Along the top edge, pixel 11 + i holds the length [i, i + 1) of the
  // frame: white dashes [0, 3), [4, 7), ...; black ones [-2, 1), [2, 5), ...
  // on top: every fourth pixel from the second is white, the others black.
  for (int i = 1; i < 76; ++i) {
    SCOPED_TRACE(i);
    const Color c(At(11 + i, 20));
    EXPECT_NEAR(c.GetRed(), i % 4 == 1 ? 255 : 0, 2);
  }
  EXPECT_EQ(At(50, 19), kGrey);
  EXPECT_EQ(At(50, 21), kGrey);
  EXPECT_EQ(At(50, 40), kGrey);
}

TEST_F(GdiplusGraphics, ArrowAnchorCapsTheEndOfALine) {
  struct {
    LineCap end;
    ARGB besideTip;  // a pixel the arrow covers and the line does not
  } cases[] = {{LineCapFlat, kWhite}, {LineCapArrowAnchor, kBlack}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.end);
    Canvas(170, 100, kWhite);
    Pen pen(Color(kBlack), 4);
    pen.SetStartCap(LineCapNoAnchor);
    pen.SetEndCap(c.end);
    pen.SetDashCap(DashCapRound);
    ASSERT_EQ(g->DrawLine(&pen, 20, 50, 150, 50), Ok);
    Write(c.end == LineCapFlat ? u"line-flat" : u"line-arrow");
    EXPECT_EQ(At(100, 50), kBlack);
    EXPECT_EQ(At(100, 46), kWhite);
    EXPECT_EQ(At(143, 47), c.besideTip);
    EXPECT_EQ(At(143, 53), c.besideTip);
    EXPECT_EQ(At(153, 50), kWhite);  // nothing past the end point
  }
  // A translucent arrow lays its colour once where line and arrow meet.
  Canvas(170, 100, kWhite);
  Pen half(Color(128, 0, 0, 0), 4);
  half.SetEndCap(LineCapArrowAnchor);
  g->DrawLine(&half, 20, 50, 150, 50);
  EXPECT_EQ(At(100, 50), At(138, 50));  // where line and arrow overlap
  EXPECT_NEAR(Color(At(146, 50)).GetRed(), 127, 2);
  EXPECT_EQ(At(138, 46), At(146, 50));  // the arrow's side, beyond the line
}

TEST_F(GdiplusGraphics, StartCapsTakeTheirShapes) {
  // A line of width 10 from (40, 50) to the right; anchors are 40 across.
  const PointF probes[] = {{37, 50}, {36, 46}, {40, 65}, {28, 62}, {23, 67}, {70, 62}};
  const struct {
    LineCap cap;
    const char16_t* name;
    const char* covered;  // B where the probe is black, W where white
  } cases[] = {
      {LineCapFlat, u"flat", "WWWWWW"},
      {LineCapSquare, u"square", "BBWWWW"},
      {LineCapRound, u"round", "BWWWWW"},
      {LineCapTriangle, u"triangle", "BWWWWW"},
      {LineCapSquareAnchor, u"square-anchor", "BBBBBW"},
      {LineCapRoundAnchor, u"round-anchor", "BBBBWW"},
      {LineCapDiamondAnchor, u"diamond-anchor", "BBBWWW"},
      {LineCapArrowAnchor, u"arrow-anchor", "WWWWWB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cap);
    Canvas(140, 100, kWhite);
    Pen pen(Color(kBlack), 10);
    pen.SetStartCap(c.cap);
    ASSERT_EQ(g->DrawLine(&pen, 40, 50, 120, 50), Ok);
    Write(u"start-cap-" + std::u16string(c.name));
    for (size_t k = 0; k < std::size(probes); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(At(static_cast<int>(probes[k].X), static_cast<int>(probes[k].Y)), c.covered[k] == 'B' ? kBlack : kWhite);
    }
    EXPECT_EQ(At(100, 50), kBlack);
    EXPECT_EQ(At(125, 50), kWhite);  // the flat end stays flat
  }
}

TEST_F(GdiplusGraphics, DashesFollowTheWidthAndTheDashCap) {
  // Dashes of 3 widths and gaps of 1: with width 4, a dash on [20, 32) and a
  // gap on [32, 36) of the line from x = 20.
  struct {
    DashCap cap;
    ARGB atGapStart;  // the pixel at x = 33, one unit into the gap
  } cases[] = {{DashCapFlat, kWhite}, {DashCapRound, kBlack}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cap);
    Canvas(120, 40, kWhite);
    Pen pen(Color(kBlack), 4);
    pen.SetDashStyle(DashStyleDash);
    pen.SetDashCap(c.cap);
    ASSERT_EQ(g->DrawLine(&pen, 20, 20, 110, 20), Ok);
    Write(c.cap == DashCapFlat ? u"dash-flat" : u"dash-round");
    EXPECT_EQ(At(25, 20), kBlack);
    EXPECT_EQ(At(31, 20), kBlack);
    EXPECT_EQ(At(33, 20), c.atGapStart);
    EXPECT_EQ(At(38, 20), kBlack);  // the next dash, [36, 48)
  }
}

TEST_F(GdiplusGraphics, DevicePixelPenDrawsOneRowWhateverTheScale) {
  struct {
    REAL width;
    int rows;
  } cases[] = {{-1, 1}, {0, 1}, {1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    Canvas(120, 100, kWhite);
    g->ScaleTransform(3, 3);
    Pen grid(Color(kBlack), c.width);
    for (int k = 0; k < 4; ++k) {
      g->DrawLine(&grid, 0, k * 10.0f, 40, k * 10.0f);
      g->DrawLine(&grid, k * 10.0f, 0, k * 10.0f, 30);
    }
    Write(u"grid-" + std::u16string(c.width < 0 ? u"minus1" : c.width == 0 ? u"0" : u"1"));
    int rows = 0;
    for (int y = 25; y < 35; ++y) rows += At(50, y) == kBlack;
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(At(50, 30), kBlack);
    EXPECT_EQ(At(30, 50), kBlack);
    EXPECT_EQ(At(45, 45), kWhite);
  }
}

TEST_F(GdiplusGraphics, TransformsSaveAndRestore) {
  Canvas(100, 100, kWhite);
  SolidBrush black{Color(kBlack)};
  g->TranslateTransform(50, 50);
  g->RotateTransform(90);
  const GraphicsState outer = g->Save();
  g->SetSmoothingMode(SmoothingModeAntiAlias);
  g->ScaleTransform(2, 2);
  g->Save();
  g->ResetTransform();
  ASSERT_EQ(g->Restore(outer), Ok);
  EXPECT_EQ(g->GetSmoothingMode(), SmoothingModeNone);
  // The world rotates (0..20, 0..10) to below the translated origin.
  g->FillRectangle(&black, 0, 0, 20, 10);
  Write(u"transform");
  EXPECT_EQ(At(45, 60), kBlack);
  EXPECT_EQ(At(55, 60), kWhite);
  EXPECT_EQ(At(45, 40), kWhite);
  Matrix m;
  g->GetTransform(&m);
  REAL e[6];
  m.GetElements(e);
  EXPECT_NEAR(e[1], 1, 1e-6);
  EXPECT_EQ(e[4], 50);
  // The later state went with the restore.
  EXPECT_EQ(g->Restore(outer), InvalidParameter);
  EXPECT_EQ(g->GetDpiX(), 96);
  EXPECT_EQ(g->GetDpiY(), 96);
  // Appended operations act after the world.
  g->ResetTransform();
  g->TranslateTransform(10, 0);
  g->ScaleTransform(2, 2, MatrixOrderAppend);
  g->GetTransform(&m);
  EXPECT_EQ(m.OffsetX(), 20);
}

TEST_F(GdiplusGraphics, BadCallsFailAndLaterDrawingStillWorks) {
  const REAL nan = std::numeric_limits<REAL>::quiet_NaN();
  const REAL inf = std::numeric_limits<REAL>::infinity();
  Canvas(60, 60, kWhite);
  SolidBrush black{Color(kBlack)};
  Pen pen(Color(kBlack), 2);
  Matrix singular(0, 0, 0, 0, 5, 5);
  GraphicsPath hugePath;
  hugePath.AddRectangle(RectF(-3e37f, -3e37f, 6e37f, 6e37f));
  const struct {
    const char* name;
    std::function<Status()> call;
    Status status;
  } cases[] = {
      {"scale to nothing", [&] { return g->ScaleTransform(0, 0); }, InvalidParameter},
      {"singular world", [&] { return g->SetTransform(&singular); }, InvalidParameter},
      {"multiply by a singular matrix", [&] { return g->MultiplyTransform(&singular); }, InvalidParameter},
      {"translate by NaN", [&] { return g->TranslateTransform(nan, 0); }, InvalidParameter},
      {"line to infinity", [&] { return g->DrawLine(&pen, 0, 0, inf, 10); }, InvalidParameter},
      {"NaN rectangle", [&] { return g->FillRectangle(&black, nan, 0, 10, 10); }, InvalidParameter},
      {"ellipse of NaN size", [&] { return g->DrawEllipse(&pen, 0, 0, nan, nan); }, InvalidParameter},
      {"no brush", [&] { return g->FillRectangle(nullptr, 0, 0, 10, 10); }, InvalidParameter},
      // Finite, but far beyond what Cairo holds: it must not stop later calls.
      {"a path beyond every device", [&] { return g->FillPath(&black, &hugePath); }, Ok},
      {"a rotation of a huge angle", [&] { return g->RotateTransform(3e38f); }, Ok},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g->ResetTransform();
    EXPECT_EQ(c.call(), c.status);
    if (c.status != Ok) {
      EXPECT_EQ(g->GetLastStatus(), c.status);
    }
    EXPECT_EQ(g->GetLastStatus(), Ok);
  }
  Canvas(60, 60, kWhite);
  g->FillPath(&black, &hugePath);
  g->ScaleTransform(0, 1);
  SolidBrush grey{Color(kGrey)};
  g->FillRectangle(&grey, 10, 10, 10, 10);
  g->DrawLine(&pen, 30, 40, 50, 40);
  Write(u"after-bad-calls");
  EXPECT_EQ(At(15, 15), kGrey);
  EXPECT_EQ(At(40, 40), kBlack);
}

TEST_F(GdiplusGraphics, DrawsOnTheBitmapOfADc) {
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(dc, nullptr);
  // A device bitmap and a bottom-up 24-bit section, drawn through a copy.
  auto info = gditest::Info(40, 30, 24);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
  HBITMAP device = CreateCompatibleBitmap(dc, 40, 30);
  for (HBITMAP target : {device, section}) {
    SCOPED_TRACE(target == device ? "device bitmap" : "section");
    HGDIOBJ old = SelectObject(dc, target);
    {
      Graphics graphics(dc);
      SolidBrush red{Color(255, 255, 0, 0)};
      EXPECT_EQ(graphics.FillRectangle(&red, 5, 5, 10, 10), Ok);
      EXPECT_EQ(graphics.GetDpiX(), 96);
    }
    GdiFlush();
    const auto pixels = gditest::ReadPixels(dc, static_cast<HBITMAP>(target), 40, 30);
    ASSERT_EQ(pixels.size(), 1200u);
    EXPECT_EQ(pixels[10 * 40 + 10] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(pixels[4 * 40 + 10] & 0xFFFFFF, 0u);
    EXPECT_EQ(pixels[10 * 40 + 15] & 0xFFFFFF, 0u);
    SelectObject(dc, old);
  }
  DeleteObject(section);
  DeleteObject(device);
  DeleteDC(dc);
  Graphics orphan(static_cast<HDC>(nullptr));
  SolidBrush brush{Color(kBlack)};
  EXPECT_EQ(orphan.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(orphan.FillRectangle(&brush, 0, 0, 1, 1), InvalidParameter);
}

TEST_F(GdiplusGraphics, DrawsOnAWindowsSurface) {
  HWND hwnd = testsupport::MakeTestWindow(0, 0, 30, 20);
  ASSERT_TRUE(hwnd);
  HDC windowDc = GetDC(hwnd);
  {
    Graphics graphics(windowDc);
    SolidBrush red{Color(255, 255, 0, 0)};
    EXPECT_EQ(graphics.FillRectangle(&red, 10, 5, 5, 5), Ok);
  }
  ReleaseDC(hwnd, windowDc);
  // What the window shows, through another of its DCs.
  HDC shown = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(nullptr);
  HBITMAP copy = CreateCompatibleBitmap(memory, 30, 20);
  HGDIOBJ old = SelectObject(memory, copy);
  ASSERT_TRUE(BitBlt(memory, 0, 0, 30, 20, shown, 0, 0, SRCCOPY));
  const auto pixels = gditest::ReadPixels(memory, copy, 30, 20);
  ASSERT_EQ(pixels.size(), 600u);
  EXPECT_EQ(pixels[7 * 30 + 12] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(pixels[7 * 30 + 15] & 0xFFFFFF, 0u);
  SelectObject(memory, old);
  DeleteObject(copy);
  DeleteDC(memory);
  ReleaseDC(hwnd, shown);
  DestroyWindow(hwnd);
}

TEST(GdiplusBitmap, KeepsColoursWithoutPremultipliedAlphaAndLocksBits) {
  Bitmap bitmap(4, 2);
  ASSERT_EQ(bitmap.GetLastStatus(), Ok);
  Color c;
  bitmap.GetPixel(0, 0, &c);
  EXPECT_EQ(c.GetValue(), 0u);  // transparent when made
  {
    Graphics g(&bitmap);
    SolidBrush translucent{Color(128, 255, 0, 0)};
    g.FillRectangle(&translucent, 0, 0, 2, 2);
  }
  bitmap.GetPixel(1, 1, &c);
  EXPECT_EQ(c.GetAlpha(), 128);
  EXPECT_EQ(c.GetRed(), 255);
  EXPECT_EQ(c.GetGreen(), 0);

  BitmapData data{};
  ASSERT_EQ(bitmap.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppPARGB, &data), Ok);
  EXPECT_EQ(data.Width, 4u);
  EXPECT_EQ(data.Stride, 16);
  EXPECT_EQ(static_cast<const uint32_t*>(data.Scan0)[0], 0x80800000u);
  EXPECT_EQ(bitmap.LockBits(nullptr, ImageLockModeRead, PixelFormat32bppARGB, &data), WrongState);
  bitmap.UnlockBits(&data);

  const Rect right(2, 0, 2, 2);
  ASSERT_EQ(bitmap.LockBits(&right, ImageLockModeWrite | ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
  static_cast<uint32_t*>(data.Scan0)[1] = 0x4000FF00u;
  ASSERT_EQ(bitmap.UnlockBits(&data), Ok);
  bitmap.GetPixel(3, 0, &c);
  EXPECT_EQ(c.GetValue(), 0x4000FF00u);
  const Rect outside(3, 0, 2, 1);
  EXPECT_EQ(bitmap.LockBits(&outside, ImageLockModeRead, PixelFormat32bppARGB, &data), InvalidParameter);
  EXPECT_EQ(bitmap.GetPixel(4, 0, &c), InvalidParameter);
  Bitmap none(0, 5);
  EXPECT_EQ(none.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(Graphics(&none).GetLastStatus(), InvalidParameter);
}

TEST(GdiplusStartup, GivesTokensForKnownVersions) {
  GdiplusStartupInput input;
  ULONG_PTR token = 0;
  ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
  EXPECT_NE(token, 0u);
  GdiplusShutdown(token);
  input.GdiplusVersion = 9;
  EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), UnsupportedGdiplusVersion);
  EXPECT_EQ(GdiplusStartup(nullptr, &input, nullptr), InvalidParameter);
}

}  // namespace gdiplus_graphics_tests
