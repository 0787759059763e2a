/*
 * Copies and blends pictures between small canvases and compares the result with values worked out
 * per pixel. Many checks walk the destination, map a pixel back to the source by the offsets, and
 * expect either the source's value there or the untouched background. Over is the reference for
 * blends, while Numbered and DibPicture supply pixels that reveal their position. One blend check
 * instead runs the same call with Cairo's blending switched off and on and compares the two
 * results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "GdiTestTools.h"
#include "gdi/WinGdi.h"
#include "win32/WinError.h"

using gditest::Canvas;
using gditest::Mul255;
using gditest::Px;

namespace {

// Pixels that tell their position, with colour bytes above alpha, which a copy must keep.
std::vector<uint32_t> Numbered(int width, int height) {
  // Pixel (2, 1) becomes 0x10824177: red tells x and green tells y. Rows are pushed top first, so
  // a pixel is found at y * width + x. The values fit their bytes for x below 128 and y below 192.
  std::vector<uint32_t> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(Px(0x10, 0x80 + x, 0x40 + y, 0x77));
  return pixels;
}

// GDI's source-over of pre-multiplied pixels, scaled by sca.
uint32_t Over(uint32_t s, uint32_t d, uint32_t sca) {
  // Alpha is scaled first because its remainder, 255 - sa, is the share the background keeps.
  // Half-transparent red 0x80800000 over opaque blue at sca 255 gives sa = 128: red stays 128,
  // blue becomes 255 * 127 / 255 = 127 and alpha 128 + 127 = 255. For a blend without per-pixel
  // alpha the caller sets the source's top byte to 0xFF.
  uint32_t sa = Mul255(s >> 24, sca);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    uint32_t sc = Mul255((s >> shift) & 0xFF, sca);
    uint32_t dc = (d >> shift) & 0xFF;
    // A colour above its own alpha can push the sum past 255; without the cap the carry would run
    // into the next channel.
    out |= std::min<uint32_t>(255, sc + Mul255(dc, 255 - sa)) << shift;
  }
  return out;
}

TEST(BitBlt, CopiesEveryByteAndClipsToBothBitmapsOnEachEdge) {
  const uint32_t kBack = 0x11111111;
  struct Case {
    int dx, dy, sx, sy;
  };
  // Partly off the destination's left, right, top and bottom, and reading
  // partly outside the source on each side.
  const Case cases[] = {{0, 0, 0, 0},  {-2, 0, 0, 0}, {2, 0, 0, 0},  {0, -2, 0, 0}, {0, 2, 0, 0},
                        {0, 0, -1, 0}, {0, 0, 2, 0},  {0, 0, 0, -2}, {0, 0, 0, 1},  {-1, 3, 1, -1}};
  const auto src = Numbered(3, 3);
  for (const Case& c : cases) {
    Canvas from(3, 3, src);
    Canvas to(4, 4, kBack);
    ASSERT_TRUE(BitBlt(to.dc(), c.dx, c.dy, 3, 3, from.dc(), c.sx, c.sy, SRCCOPY));
    auto got = to.Pixels();
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x) {
        // In case {2, 0, 0, 0}, x = 3 maps to u = 1 and source column 1. In the last case the one
        // row that reaches the canvas, y = 3, maps to source row -1, so nothing is drawn and the
        // call still has to succeed.
        int u = x - c.dx, v = y - c.dy;  // within the copied rectangle
        int sx = u + c.sx, sy = v + c.sy;
        bool drawn = u >= 0 && u < 3 && v >= 0 && v < 3 && sx >= 0 && sx < 3 && sy >= 0 && sy < 3;
        EXPECT_EQ(got[y * 4 + x], drawn ? src[sy * 3 + sx] : kBack) << c.dx << "," << c.dy << " " << x << "," << y;
      }
    }
  }
}

TEST(BitBlt, OverlappingCopyWithinOneBitmapReadsTheOriginal) {
  Canvas canvas(3, 1, {Px(1, 1, 1, 1), Px(2, 2, 2, 2), Px(3, 3, 3, 3)});
  // A plain left-to-right copy would overwrite column 1 before reading it and end with three equal
  // pixels.
  ASSERT_TRUE(BitBlt(canvas.dc(), 1, 0, 2, 1, canvas.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(canvas.Pixels(), (std::vector<uint32_t>{Px(1, 1, 1, 1), Px(1, 1, 1, 1), Px(2, 2, 2, 2)}));
}

TEST(BitBlt, OnlySourceCopyIsDrawn) {
  Canvas a(1, 1, 0u), b(1, 1, 0u);
  // Cleared so that a code left by an earlier call can't pass for the one expected.
  SetLastError(0);
  EXPECT_FALSE(BitBlt(a.dc(), 0, 0, 1, 1, b.dc(), 0, 0, 0x00EE0086 /* SRCPAINT */));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(StretchBlt, PicksTheNearestPixelAndMirrorsOnNegativeSizes) {
  const uint32_t A = Px(0xFF, 1, 0, 0), B = Px(0xFF, 2, 0, 0), C = Px(0xFF, 3, 0, 0), D = Px(0xFF, 4, 0, 0);
  const uint32_t Z = 0;
  struct Case {
    const char* what;
    // A negative dw runs leftwards from dx: with dx = 3 and dw = -4 the first source column lands
    // on column 3 and the last on column 0.
    int dx, dy, dw, dh, sx, sy, sw, sh;
    std::vector<uint32_t> expected;  // 4 x 2 destination
  };
  // Source: 4 x 1, A B C D.
  const Case cases[] = {
      {"same size", 0, 0, 4, 1, 0, 0, 4, 1, {A, B, C, D, Z, Z, Z, Z}},
      {"halved", 0, 0, 2, 1, 0, 0, 4, 1, {A, C, Z, Z, Z, Z, Z, Z}},
      {"doubled", 0, 0, 4, 2, 1, 0, 2, 1, {B, B, C, C, B, B, C, C}},
      {"three to four", 0, 0, 4, 1, 0, 0, 3, 1, {A, A, B, C, Z, Z, Z, Z}},
      {"mirrored", 3, 0, -4, 1, 0, 0, 4, 1, {D, C, B, A, Z, Z, Z, Z}},
      {"off the left", -2, 1, 4, 1, 0, 0, 4, 1, {Z, Z, Z, Z, C, D, Z, Z}},
  };
  for (const Case& c : cases) {
    Canvas from(4, 1, {A, B, C, D});
    Canvas to(4, 2, Z);
    // For positive sizes the expected column is sx + x * sw / dw rounded down, taken from the
    // pixel's left edge and not its centre: 4 to 2 picks columns 0 and 2, and 3 to 4 picks 0, 0,
    // 1, 2.
    ASSERT_TRUE(StretchBlt(to.dc(), c.dx, c.dy, c.dw, c.dh, from.dc(), c.sx, c.sy, c.sw, c.sh, SRCCOPY)) << c.what;
    EXPECT_EQ(to.Pixels(), c.expected) << c.what;
  }
}

TEST(AlphaBlend, ConstantAlphaTreatsTheSourceAsOpaque) {
  // The source's alpha byte is 0 and must be taken as 255 when AlphaFormat is 0. Used as it
  // stands, it would leave the background at full strength under the added colours.
  const uint32_t src = Px(0x00, 200, 100, 50), dst = Px(0xFF, 0, 0, 0xFF);
  for (BYTE sca : {BYTE{255}, BYTE{128}, BYTE{64}, BYTE{1}}) {
    Canvas from(1, 1, src);
    Canvas to(1, 1, dst);
    ASSERT_TRUE(AlphaBlend(to.dc(), 0, 0, 1, 1, from.dc(), 0, 0, 1, 1, {AC_SRC_OVER, 0, sca, 0}));
    EXPECT_EQ(to.Pixels()[0], Over(src | 0xFF000000u, dst, sca)) << int(sca);
  }
  // At 128 exactly: half the red, green and blue, and the blue underneath at half.
  Canvas from(1, 1, src), to(1, 1, dst);
  // Red is 200 * 128 / 255 = 100. Blue is 50 * 128 / 255 = 25 from the source plus 255 * 127 / 255
  // = 127 from the background. Literal figures keep the check from resting on Over alone.
  AlphaBlend(to.dc(), 0, 0, 1, 1, from.dc(), 0, 0, 1, 1, {AC_SRC_OVER, 0, 128, 0});
  EXPECT_EQ(to.Pixels()[0], Px(0xFF, 100, 50, 25 + 127));
}

TEST(AlphaBlend, PerPixelAlphaBlendsPremultipliedHalfTransparentPixels) {
  // Half-transparent red (pre-multiplied), a transparent pixel, an opaque one.
  const std::vector<uint32_t> src = {Px(0x80, 0x80, 0, 0), Px(0, 0, 0, 0), Px(0xFF, 10, 20, 30)};
  const uint32_t dst = Px(0xFF, 0, 0, 0xFF);
  for (BYTE sca : {BYTE{255}, BYTE{128}}) {
    Canvas from(3, 1, src);
    Canvas to(3, 1, dst);
    ASSERT_TRUE(AlphaBlend(to.dc(), 0, 0, 3, 1, from.dc(), 0, 0, 3, 1, {AC_SRC_OVER, 0, sca, AC_SRC_ALPHA}));
    // The middle pixel has neither alpha nor colour, so dst must come through unchanged at either
    // strength. The opaque one hides dst at 255 but lets 127 of 255 parts through at 128.
    EXPECT_EQ(to.Pixels(), (std::vector<uint32_t>{Over(src[0], dst, sca), dst, Over(src[2], dst, sca)}));
  }
  Canvas from(3, 1, src), to(3, 1, dst);
  AlphaBlend(to.dc(), 0, 0, 3, 1, from.dc(), 0, 0, 3, 1, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  EXPECT_EQ(to.Pixels(), (std::vector<uint32_t>{Px(0xFF, 0x80, 0, 127), dst, Px(0xFF, 10, 20, 30)}));
}

TEST(AlphaBlend, PartlyOffEachEdgeShowsTheVisiblePartOfTheSource) {
  std::vector<uint32_t> src;
  for (int i = 0; i < 16; ++i) src.push_back(Px(0x80, 0x40 + i, i, 0x10));
  const uint32_t dst = Px(0xFF, 0, 0, 0xFF);
  struct Case {
    int dx, dy;
  };
  const Case cases[] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}, {-3, -3}, {3, 3}, {-1, 2}};
  for (const Case& c : cases) {
    for (BYTE format : {BYTE{0}, BYTE{AC_SRC_ALPHA}}) {
      Canvas from(4, 4, src);
      Canvas to(4, 4, dst);
      ASSERT_TRUE(AlphaBlend(to.dc(), c.dx, c.dy, 4, 4, from.dc(), 0, 0, 4, 4, {AC_SRC_OVER, 0, 200, format}));
      auto got = to.Pixels();
      for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
          // At offset (-3, -3) a single pixel shows: (0, 0) takes source (3, 3), index 15.
          // Clipping must advance the source as far as the destination, or another index would
          // appear.
          int u = x - c.dx, v = y - c.dy;
          bool inside = u >= 0 && u < 4 && v >= 0 && v < 4;
          uint32_t s = inside ? src[v * 4 + u] : 0;
          if (inside && !format) s |= 0xFF000000u;
          EXPECT_EQ(got[y * 4 + x], inside ? Over(s, dst, 200) : dst) << c.dx << "," << c.dy << " " << x << "," << y;
        }
      }
    }
  }
}

// The unscaled blend done in place gives Cairo's pixels: every source alpha
// with colours below, at and above it, over opaque, half and fully
// transparent backgrounds, with and without the source's alpha, at full
// strength and at the dimmed ones a cell's glyphs take, in place and partly
// off each edge.
TEST(AlphaBlend, AnUnscaledBlendGivesThePixelsOfCairosBlend) {
  constexpr int kW = 256, kH = 4;
  std::vector<uint32_t> src;
  for (int y = 0; y < kH; ++y)
    for (uint32_t a = 0; a < kW; ++a) {
      // The column is the alpha, 0 to 255. Bit 0 of the row lifts red above it and bit 1 blue, so
      // row 3 has both: for a = 100, above is min(255, 100 + 7 + 120) = 227. Such colours can
      // drive the sums into the cap at 255.
      const uint32_t below = a / 2, above = std::min<uint32_t>(255, a + 7 + 40 * y);
      src.push_back(Px(a, y & 1 ? above : a, below, y & 2 ? above : (a * 3) / 4));
    }
  const uint32_t backs[] = {Px(0xFF, 0, 0, 0xFF), Px(0x80, 0x40, 0x7F, 0x10), Px(0, 0, 0, 0), Px(0x33, 0xFF, 0xFF, 0xFF)};
  struct Place {
    int dx, dy;
  };
  const Place places[] = {{0, 0}, {-5, 0}, {9, 0}, {0, -2}, {3, 1}};
  const BYTE strengths[] = {255, 1, 16, 20, 32, 64, 96, 127, 128, 192, 196, 220, 254};
  for (BYTE strength : strengths)
    for (uint32_t back : backs)
      for (BYTE format : {BYTE{AC_SRC_ALPHA}, BYTE{0}})
        for (const Place& p : places) {
          std::vector<uint32_t> got[2];
          // The bool is also the index: got[0] is the in-place blend and got[1] Cairo's. Both
          // passes need fresh canvases, because a blend changes its destination.
          for (bool cairo : {false, true}) {
            // The switch returns its former setting, which is put back after the blend so that
            // later draws don't inherit this one's choice.
            const bool before = plat::gdi::UseCairoBlendsForTesting(cairo);
            Canvas from(kW, kH, src);
            Canvas to(kW, kH, back);
            ASSERT_TRUE(
                AlphaBlend(to.dc(), p.dx, p.dy, kW, kH, from.dc(), 0, 0, kW, kH, {AC_SRC_OVER, 0, strength, format}));
            plat::gdi::UseCairoBlendsForTesting(before);
            got[cairo] = to.Pixels();
          }
          ASSERT_EQ(got[0].size(), got[1].size());
          int differing = 0;
          // The counter goes up on each mismatch before it is tested, so the total is complete
          // although just the first three are printed.
          for (size_t i = 0; i < got[0].size(); ++i)
            if (got[0][i] != got[1][i] && ++differing <= 3)
              ADD_FAILURE() << "strength " << int(strength) << " " << std::hex << back << " format " << int(format)
                            << " at " << std::dec << p.dx << "," << p.dy << " pixel " << i << ": " << std::hex
                            << got[0][i] << " against Cairo's " << got[1][i];
          EXPECT_EQ(differing, 0);
        }
}

TEST(AlphaBlend, StretchesWithTheNearestPixel) {
  Canvas from(2, 1, {Px(0xFF, 1, 2, 3), Px(0x80, 0x80, 0, 0)});
  Canvas to(4, 2, Px(0xFF, 0, 0, 0));
  ASSERT_TRUE(AlphaBlend(to.dc(), 0, 0, 4, 2, from.dc(), 0, 0, 2, 1, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
  const uint32_t a = Px(0xFF, 1, 2, 3), b = Px(0xFF, 0x80, 0, 0);
  EXPECT_EQ(to.Pixels(), (std::vector<uint32_t>{a, a, b, b, a, a, b, b}));
}

TEST(AlphaBlend, RefusesWhatGdiRefuses) {
  Canvas from(2, 2, 0u), to(2, 2, 0u);
  struct Case {
    const char* what;
    int dw, dh, sx, sy, sw, sh;
    BLENDFUNCTION blend;
  };
  // Each row breaks one rule and keeps the rest valid. BitBlt clips a source rectangle that leaves
  // its bitmap, but AlphaBlend must refuse it: sx = 1 with sw = 2 ends at column 3 of a source 2
  // wide.
  const Case cases[] = {
      {"source past the right", 2, 2, 1, 0, 2, 2, {AC_SRC_OVER, 0, 255, 0}},
      {"source past the bottom", 2, 2, 0, 1, 2, 2, {AC_SRC_OVER, 0, 255, 0}},
      {"negative source origin", 2, 2, -1, 0, 2, 2, {AC_SRC_OVER, 0, 255, 0}},
      {"negative width", -2, 2, 0, 0, 2, 2, {AC_SRC_OVER, 0, 255, 0}},
      {"negative source height", 2, 2, 0, 0, 2, -2, {AC_SRC_OVER, 0, 255, 0}},
      {"blend op", 2, 2, 0, 0, 2, 2, {1, 0, 255, 0}},
      {"blend flags", 2, 2, 0, 0, 2, 2, {AC_SRC_OVER, 1, 255, 0}},
      {"alpha format", 2, 2, 0, 0, 2, 2, {AC_SRC_OVER, 0, 255, 2}},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(AlphaBlend(to.dc(), 0, 0, c.dw, c.dh, from.dc(), c.sx, c.sy, c.sw, c.sh, c.blend)) << c.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
  }
}

// A picture of 6 x 3 whose pixel tells its place (from the top), as a DIB of
// the depth and row order asked; only 32-bit BI_RGB rows carry their alpha.
struct DibPicture {
  static constexpr int kWidth = 6, kHeight = 3;
  gditest::InfoWithTable info;
  std::vector<BYTE> bits;
  DibPicture(WORD depth, bool topDown) : info(gditest::Info(kWidth, topDown ? -kHeight : kHeight, depth)) {
    // Six 24-bit pixels take 18 bytes, padded to 20; at depth 32 a row is 24 bytes without
    // padding.
    const size_t stride = ((size_t(kWidth) * depth + 31) / 32) * 4;
    bits.assign(stride * kHeight, 0);
    for (int y = 0; y < kHeight; ++y) {
      BYTE* row = bits.data() + stride * size_t(topDown ? y : kHeight - 1 - y);
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t p = Pixel(x, y);
        if (depth == 32) {
          std::memcpy(row + 4 * x, &p, 4);
        } else {
          row[3 * x] = BYTE(p), row[3 * x + 1] = BYTE(p >> 8), row[3 * x + 2] = BYTE(p >> 16);
        }
      }
    }
  }
  // Pixel (2, 1) is 0x90224163. Alpha 0x90 is neither 0 nor 255, so a cleared, a kept and a forced
  // alpha can be told apart.
  static uint32_t Pixel(int x, int y) { return Px(0x90, 0x20 + x, 0x40 + y, 0x60 + x + y); }
};

// Also the opaque form, which sets every drawn pixel's alpha.
TEST(SetDIBitsToDevice, CopiesTheSourceRectangleInEitherRowOrderClippedToBoth) {
  const uint32_t kBack = 0x11111111;
  struct Case {
    WORD depth;
    bool topDown;
    int dx, dy, w, h, sx, ySrc;  // ySrc as the DIB counts it
    int sy;                      // the source rectangle's top, counted from the top
  };
  // ySrc of a bottom-up DIB counts from its bottom row: the rectangle of
  // height h with top sy has ySrc = 3 - sy - h.
  const Case cases[] = {
      {24, false, 0, 0, 6, 3, 0, 0, 0},  {24, true, 0, 0, 6, 3, 0, 0, 0},   {32, false, 0, 0, 6, 3, 0, 0, 0},
      {24, false, 1, 1, 4, 2, 2, 0, 1},  {24, true, 1, 1, 4, 2, 2, 1, 1},   {24, false, -2, -1, 6, 3, 0, 0, 0},
      {24, true, 3, 2, 6, 3, 0, 0, 0},   {24, false, 0, 0, 6, 2, 3, 1, 0},  {32, true, 2, 0, 5, 3, -1, 0, 0},
      {24, false, 0, 0, 4, 4, 0, -1, 0}, {24, true, 0, 0, 5, 4, 4, -1, -1},
  };
  // With sy = 1 and h = 2 a bottom-up ySrc is 3 - 1 - 2 = 0, whereas a top-down one equals sy. The
  // entries with h = 4 ask for one line more than the picture has, which bottom-up gives 3 - 0 - 4
  // = -1.
  for (const bool opaque : {false, true})
  for (const Case& c : cases) {
    DibPicture picture(c.depth, c.topDown);
    Canvas to(5, 4, kBack);
    const auto draw = opaque ? plat::gdi::SetOpaqueDIBitsToDevice : SetDIBitsToDevice;
    const int inside = draw(to.dc(), c.dx, c.dy, DWORD(c.w), DWORD(c.h), c.sx, c.ySrc, 0, 3, picture.bits.data(),
                            picture.info.get(), DIB_RGB_COLORS);
    auto got = to.Pixels();
    // The return value counts the source rectangle's rows that lie within the picture, before
    // clipping to the canvas: at dy = 2 three lines are reported although two fit.
    int lines = 0;
    for (int v = 0; v < c.h; ++v) lines += c.sy + v >= 0 && c.sy + v < 3;
    EXPECT_EQ(inside, lines) << c.depth << c.topDown << " " << c.dx << "," << c.dy;
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 5; ++x) {
        const int u = x - c.dx, v = y - c.dy, sx = u + c.sx, sy = v + c.sy;
        const bool drawn = u >= 0 && u < c.w && v >= 0 && v < c.h && sx >= 0 && sx < 6 && sy >= 0 && sy < 3;
        // The plain call leaves alpha 0 for 24-bit rows and keeps 0x90 from 32-bit ones; the
        // opaque form writes 0xFF for both.
        const uint32_t alpha = opaque ? 0xFF000000u : c.depth == 32 ? DibPicture::Pixel(sx, sy) & 0xFF000000u : 0u;
        const uint32_t expected = !drawn ? kBack : (DibPicture::Pixel(sx, sy) & 0xFFFFFFu) | alpha;
        EXPECT_EQ(got[y * 5 + x], expected) << opaque << " " << c.depth << c.topDown << " " << c.dx << "," << c.dy
                                            << " at " << x << "," << y;
      }
    }
  }
}

// Rows long enough for the thirty-two- and sixteen-pixel rounds and each of
// the shorter ends behind them, from several first columns, in either row
// order: every pixel in its place, the opaque form's alpha set on each.
TEST(SetDIBitsToDevice, CopiesLongTwentyFourBitRowsWholeFromAnyColumn) {
  constexpr int kWidth = 57, kHeight = 5;
  // Red runs from 16 to 72, green from 128 to 132 and blue from 180 to 240, so swapped channels
  // show and no value leaves its byte.
  const auto pixel = [](int x, int y) { return Px(0, 0x10 + x, 0x80 + y, 0xF0 - x - y); };
  for (const bool topDown : {false, true}) {
    gditest::InfoWithTable info(gditest::Info(kWidth, topDown ? -kHeight : kHeight, 24));
    const size_t stride = ((size_t(kWidth) * 24 + 31) / 32) * 4;
    std::vector<BYTE> bits(stride * kHeight, 0);
    for (int y = 0; y < kHeight; ++y) {
      BYTE* row = bits.data() + stride * size_t(topDown ? y : kHeight - 1 - y);
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t p = pixel(x, y);
        row[3 * x] = BYTE(p), row[3 * x + 1] = BYTE(p >> 8), row[3 * x + 2] = BYTE(p >> 16);
      }
    }
    // These first columns leave rows of 57, 56, 54, 35, 32 and 17 pixels, that is 32 + 16 with 9,
    // 8 or 6 more, 32 + 3, exactly 32, and 16 + 1.
    for (const bool opaque : {false, true})
    for (const int from : {0, 1, 3, 22, 25, 40}) {
      SCOPED_TRACE(testing::Message() << (topDown ? "top-down" : "bottom-up") << (opaque ? " opaque" : "")
                                      << " from column " << from);
      Canvas to(kWidth, kHeight, 0x11111111u);
      const auto draw = opaque ? plat::gdi::SetOpaqueDIBitsToDevice : SetDIBitsToDevice;
      ASSERT_EQ(draw(to.dc(), 0, 0, DWORD(kWidth - from), DWORD(kHeight), from, 0, 0, kHeight, bits.data(), info.get(),
                     DIB_RGB_COLORS),
                kHeight);
      const auto got = to.Pixels();
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          // Columns past the copied width must keep the background, which catches a write beyond
          // the row's end; from column 40 that begins at x = 17.
          const uint32_t expected =
              x + from >= kWidth ? 0x11111111u : (pixel(x + from, y) & 0xFFFFFFu) | (opaque ? 0xFF000000u : 0u);
          ASSERT_EQ(got[size_t(y) * kWidth + size_t(x)], expected) << "at " << x << "," << y;
        }
    }
  }
}

TEST(SetDIBitsToDevice, DrawsOnlyTheScanLinesItIsGiven) {
  // Lines 1 and 2 of a bottom-up picture (its middle and top rows), given alone.
  DibPicture picture(24, false);
  const size_t stride = picture.bits.size() / 3;
  Canvas to(6, 3, 0u);
  EXPECT_EQ(SetDIBitsToDevice(to.dc(), 0, 0, 6, 3, 0, 0, 1, 2, picture.bits.data() + stride, picture.info.get(),
                              DIB_RGB_COLORS),
            2);
  const auto got = to.Pixels();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(got[y * 6 + x], y == 2 ? 0u : DibPicture::Pixel(x, y) & 0xFFFFFFu) << x << "," << y;
}

TEST(SetDIBitsToDevice, RefusesWhatItCannotRead) {
  DibPicture picture(24, true);
  Canvas to(2, 2, 0u);
  // Null bits, palette indices instead of colours, and a null DC must all return 0. The canvas is
  // read last to show that none of the calls drew.
  SetLastError(0);
  EXPECT_EQ(SetDIBitsToDevice(to.dc(), 0, 0, 2, 2, 0, 0, 0, 3, nullptr, picture.info.get(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SetDIBitsToDevice(to.dc(), 0, 0, 2, 2, 0, 0, 0, 3, picture.bits.data(), picture.info.get(), DIB_PAL_COLORS),
            0);
  EXPECT_EQ(SetDIBitsToDevice(nullptr, 0, 0, 2, 2, 0, 0, 0, 3, picture.bits.data(), picture.info.get(), DIB_RGB_COLORS),
            0);
  EXPECT_EQ(to.Pixels(), std::vector<uint32_t>(4, 0u));
}

}  // namespace

TEST(StretchBlt, HalftoneFiltersAScaledCopyAndTheModeGoesWithTheState) {
  const uint32_t black = Px(0xFF, 0, 0, 0), white = Px(0xFF, 0xFF, 0xFF, 0xFF);
  Canvas from(2, 1, {black, white});
  Canvas to(8, 1, 0u);
  EXPECT_EQ(GetStretchBltMode(to.dc()), BLACKONWHITE) << "a new DC's mode";
  ASSERT_TRUE(StretchBlt(to.dc(), 0, 0, 8, 1, from.dc(), 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(to.Pixels(), std::vector<uint32_t>({black, black, black, black, white, white, white, white}))
      << "the nearest pixels";

  EXPECT_EQ(SetStretchBltMode(to.dc(), HALFTONE), BLACKONWHITE);
  ASSERT_TRUE(StretchBlt(to.dc(), 0, 0, 8, 1, from.dc(), 0, 0, 2, 1, SRCCOPY));
  const std::vector<uint32_t> filtered = to.Pixels();
  ASSERT_EQ(filtered.size(), 8u);
  // Exact filter values aren't fixed: the greys must not fall from left to right, at least two
  // must lie clearly between the ends, and the ends must stay near black and white. Red is enough
  // to judge by, since both source pixels are grey.
  int between = 0;
  for (size_t i = 0; i < filtered.size(); ++i) {
    const uint32_t red = (filtered[i] >> 16) & 0xFF;
    if (red > 0x10 && red < 0xF0) ++between;
    if (i > 0) {
      EXPECT_GE(red, (filtered[i - 1] >> 16) & 0xFF) << "from black to white, pixel " << i;
    }
  }
  EXPECT_GE(between, 2) << "greys between the two";
  EXPECT_LT((filtered[0] >> 16) & 0xFF, 0x40u);
  EXPECT_GT((filtered[7] >> 16) & 0xFF, 0xC0u);

  // A copy at its size stays a copy of every byte.
  const std::vector<uint32_t> numbered = Numbered(4, 1);
  // The numbered colours exceed their alpha of 0x10, so a path that caps colours at alpha would
  // change them. At equal sizes HALFTONE must therefore act as a plain copy.
  Canvas exact(4, 1, numbered);
  Canvas copy(4, 1, 0u);
  SetStretchBltMode(copy.dc(), HALFTONE);
  ASSERT_TRUE(StretchBlt(copy.dc(), 0, 0, 4, 1, exact.dc(), 0, 0, 4, 1, SRCCOPY));
  EXPECT_EQ(copy.Pixels(), numbered);

  // The mode is part of the saved state; other modes are refused.
  const int saved = SaveDC(to.dc());
  EXPECT_EQ(SetStretchBltMode(to.dc(), COLORONCOLOR), HALFTONE);
  ASSERT_TRUE(RestoreDC(to.dc(), saved));
  EXPECT_EQ(GetStretchBltMode(to.dc()), HALFTONE);
  SetLastError(0);
  // The stretch modes run from 1 to 4, so 5 is the first value past them. Failure returns 0, which
  // is no mode and can't be mistaken for the previous one.
  EXPECT_EQ(SetStretchBltMode(to.dc(), 5), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SetStretchBltMode(nullptr, HALFTONE), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}
