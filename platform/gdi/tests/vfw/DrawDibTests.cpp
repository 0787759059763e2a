// DrawDib: a picture drawn at its size, stretched to the nearest pixel and
// smoothly with halftone (enlarged, and reduced to the means of the pixels
// each destination pixel covers), from either row order, with source
// rectangles that reach past the picture (the part inside keeps its place),
// and the handle rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GdiTestTools.h"
#include "gdi/Vfw.h"
#include "win32/WinError.h"

using gditest::Canvas;
using gditest::Px;

namespace {

// A 24-bit picture of w x h, its pixels given top row first; stored with
// the row order asked for.
struct DrawDibPicture {
  DrawDibPicture(int w, int h, const std::vector<uint32_t>& pixels, bool topDown)
      : info(gditest::Info(w, topDown ? -h : h, 24)) {
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    bits.assign(stride * h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t p = pixels[static_cast<size_t>(y) * w + x];
        BYTE* at = bits.data() + stride * (topDown ? y : h - 1 - y) + x * 3;
        at[0] = p & 0xFF;
        at[1] = (p >> 8) & 0xFF;
        at[2] = (p >> 16) & 0xFF;
      }
  }
  gditest::InfoWithTable info;
  std::vector<BYTE> bits;
};

constexpr uint32_t kDrawDibBlack = Px(0xFF, 0, 0, 0);
constexpr uint32_t kDrawDibWhite = Px(0xFF, 0xFF, 0xFF, 0xFF);
constexpr uint32_t kDrawDibRed = Px(0xFF, 0xFF, 0, 0);
constexpr uint32_t kDrawDibBlue = Px(0xFF, 0, 0, 0xFF);

// Red, blue in the top row; white, black below.
std::vector<uint32_t> DrawDibQuarters() { return {kDrawDibRed, kDrawDibBlue, kDrawDibWhite, kDrawDibBlack}; }

TEST(DrawDib, DrawsAtSizeAndStretchesToTheNearestPixelFromEitherRowOrder) {
  HDRAWDIB hdd = DrawDibOpen();
  ASSERT_NE(hdd, nullptr);
  struct Case {
    const char* what;
    int x, y, w, h, sx, sy, sw, sh;
    std::vector<std::string> rows;
  } cases[] = {
      {"at its size", 1, 1, 2, 2, 0, 0, 2, 2, {"....", ".RB.", ".WK.", "...."}},
      {"doubled", 0, 0, 4, 4, 0, 0, 2, 2, {"RRBB", "RRBB", "WWKK", "WWKK"}},
      {"the whole picture by -1", 0, 0, -1, -1, 0, 0, -1, -1, {"RB..", "WK..", "....", "...."}},
      {"one pixel of it", 2, 2, 2, 2, 1, 1, 1, 1, {"....", "....", "..KK", "..KK"}},
      // From (-1, -1): only the picture's pixels are drawn, each where it
      // falls at the magnification.
      {"reaching past the top left", 0, 0, 4, 4, -1, -1, 2, 2, {"....", "....", "..RR", "..RR"}},
      {"reaching past the bottom right", 0, 0, 4, 4, 1, 1, 2, 2, {"KK..", "KK..", "....", "...."}},
      {"outside altogether", 0, 0, 4, 4, 5, 5, 2, 2, {"....", "....", "....", "...."}},
  };
  for (bool topDown : {false, true}) {
    DrawDibPicture picture(2, 2, DrawDibQuarters(), topDown);
    for (const Case& c : cases) {
      Canvas canvas(4, 4);
      ASSERT_TRUE(DrawDibDraw(hdd, canvas.dc(), c.x, c.y, c.w, c.h, &picture.info.header, picture.bits.data(), c.sx,
                              c.sy, c.sw, c.sh, 0))
          << c.what;
      EXPECT_EQ(canvas.Rows({{'R', kDrawDibRed}, {'B', kDrawDibBlue}, {'W', kDrawDibWhite}, {'K', kDrawDibBlack}}),
                c.rows)
          << c.what << (topDown ? " top-down" : " bottom-up");
    }
  }
  EXPECT_TRUE(DrawDibClose(hdd));
}

TEST(DrawDib, HalftoneStretchesSmoothlyWithoutDarkeningTheEdges) {
  HDRAWDIB hdd = DrawDibOpen();
  // Black and white side by side, stretched to 20 x 2.
  DrawDibPicture picture(2, 1, {kDrawDibBlack, kDrawDibWhite}, false);
  Canvas canvas(20, 2);
  ASSERT_TRUE(DrawDibDraw(hdd, canvas.dc(), 0, 0, 20, 2, &picture.info.header, picture.bits.data(), 0, 0, 2, 1,
                          DDF_HALFTONE));
  const std::vector<uint32_t> pixels = canvas.Pixels();
  ASSERT_EQ(pixels.size(), 40u);
  std::vector<int> blue;
  for (int x = 0; x < 20; ++x) blue.push_back(static_cast<int>(pixels[static_cast<size_t>(x)] & 0xFF));
  // The outer pixels keep the picture's colours; between them the values
  // rise, with greys in the middle.
  EXPECT_EQ(blue.front(), 0);
  EXPECT_EQ(blue.back(), 255);
  for (size_t i = 1; i < blue.size(); ++i) EXPECT_GE(blue[i], blue[i - 1]) << i;
  int greys = 0;
  for (int b : blue) greys += b > 20 && b < 235;
  EXPECT_GE(greys, 4);
  // Every pixel drawn is opaque, both rows alike.
  for (int x = 0; x < 20; ++x) {
    EXPECT_EQ(pixels[static_cast<size_t>(x)] >> 24, 0xFFu) << x;
    EXPECT_EQ(pixels[static_cast<size_t>(x)], pixels[static_cast<size_t>(20 + x)]) << x;
  }
  EXPECT_TRUE(DrawDibClose(hdd));
}

TEST(DrawDib, HalftoneReductionAveragesTheSourcePixelsEachDestinationCovers) {
  HDRAWDIB hdd = DrawDibOpen();
  // A grey ramp: column x has the value 8 x, both rows alike.
  std::vector<uint32_t> ramp;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 30; ++x) ramp.push_back(Px(0xFF, 8 * x, 8 * x, 8 * x));
  DrawDibPicture picture(30, 2, ramp, false);
  struct Case {
    int width;
    std::vector<int> values;
    int tolerance;
  } cases[] = {
      // Ten columns each: their means exactly.
      {3, {36, 116, 196}, 1},
      // Seven and a half each: near their means.
      {4, {30, 90, 150, 210}, 10},
      // All thirty.
      {1, {116}, 1},
  };
  for (const Case& c : cases) {
    Canvas canvas(c.width, 1);
    ASSERT_TRUE(DrawDibDraw(hdd, canvas.dc(), 0, 0, c.width, 1, &picture.info.header, picture.bits.data(), 0, 0, 30,
                            2, DDF_HALFTONE));
    const std::vector<uint32_t> pixels = canvas.Pixels();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(c.width));
    for (int x = 0; x < c.width; ++x) {
      const int value = static_cast<int>(pixels[static_cast<size_t>(x)] & 0xFF);
      EXPECT_NEAR(value, c.values[static_cast<size_t>(x)], c.tolerance) << c.width << " wide, pixel " << x;
      EXPECT_EQ(pixels[static_cast<size_t>(x)] >> 8 & 0xFFFF, static_cast<uint32_t>(value * 0x101)) << x;
    }
  }
  EXPECT_TRUE(DrawDibClose(hdd));
}

TEST(DrawDib, HandlesAndHeadersAreChecked) {
  DrawDibPicture picture(2, 2, DrawDibQuarters(), false);
  Canvas canvas(4, 4);
  HDRAWDIB hdd = DrawDibOpen();
  // Negative sizes and a header of an unsupported depth are refused.
  SetLastError(0);
  EXPECT_FALSE(DrawDibDraw(hdd, canvas.dc(), 0, 0, -4, 4, &picture.info.header, picture.bits.data(), 0, 0, 2, 2, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  auto deep = gditest::Info(2, 2, 16);
  EXPECT_FALSE(DrawDibDraw(hdd, canvas.dc(), 0, 0, 4, 4, &deep.header, picture.bits.data(), 0, 0, 2, 2, 0));
  // Bits after the header when none are given.
  std::vector<BYTE> packed(sizeof(BITMAPINFOHEADER));
  std::memcpy(packed.data(), &picture.info.header, sizeof(BITMAPINFOHEADER));
  packed.insert(packed.end(), picture.bits.begin(), picture.bits.end());
  ASSERT_TRUE(DrawDibDraw(hdd, canvas.dc(), 0, 0, 2, 2, reinterpret_cast<LPBITMAPINFOHEADER>(packed.data()), nullptr,
                          0, 0, 2, 2, 0));
  EXPECT_EQ(canvas.Rows({{'R', kDrawDibRed}, {'B', kDrawDibBlue}, {'W', kDrawDibWhite}, {'K', kDrawDibBlack}}),
            std::vector<std::string>({"RB..", "WK..", "....", "...."}));
  // A closed handle, or one never opened, draws nothing.
  EXPECT_TRUE(DrawDibClose(hdd));
  SetLastError(0);
  EXPECT_FALSE(DrawDibDraw(hdd, canvas.dc(), 0, 0, 4, 4, &picture.info.header, picture.bits.data(), 0, 0, 2, 2, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(DrawDibClose(hdd));
  EXPECT_FALSE(DrawDibClose(nullptr));
}

}  // namespace
