/*
 * Checks the tone operations by exact pixel values: brightness, contrast, gamma, levels, HSV,
 * automatic stretches, colour points, greyscale and fixed palettes. Most cases go through
 * ToneTestsRun, which draws a small picture with a mask, applies one operation at both sample
 * depths and compares the first pixel. The expected colours are worked out by hand from the
 * starting pixel (20, 100, 200). Tests that need a ramp, a flat colour or a rectangle draw their
 * own picture.
 */
#include <gtest/gtest.h>

#include "VXPIPOpsTestPictures.h"

namespace {


// Three pixels whose channels differ: (20, 100, 200), (200, 20, 100), (100, 200, 20).
bool ToneTestsPixels(VXPIP& pip, bool sixteen = false) {
  // Pixel x starts the triple x places further on, so pixel 0 is (20, 100, 200) and pixel 1 is
  // (100, 200, 20).
  return vxpipops::Draw(
      pip, 3, 1,
      [](int x, int) {
        const BYTE v[3] = {20, 100, 200};
        return RGB(v[x % 3], v[(x + 1) % 3], v[(x + 2) % 3]);
      },
      sixteen);
}

// One operation with the first pixel it should give; the name appears in failure messages.
struct ToneCase {
  const char* name;
  std::function<bool(VXPIP&)> op;
  COLORREF first;  // the expected first pixel, from (20, 100, 200)
};

// Runs one case on 8-bit and on 16-bit samples. Besides the colour it checks that the operation
// leaves the depth and the mask alone.
void ToneTestsRun(const ToneCase& c) {
  for (bool sixteen : {false, true}) {
    SCOPED_TRACE(testing::Message() << c.name << " sixteen " << sixteen);
    VXPIP pip;
    ASSERT_TRUE(ToneTestsPixels(pip, sixteen));
    // The mask differs from pixel to pixel (50, 51, 52), so one that was reset to opaque or
    // shifted would show at pixel 2.
    ASSERT_TRUE(vxpipops::DrawMask(pip, [](int x, int) { return BYTE(50 + x); }));
    const int bits = pip.BPP();
    ASSERT_TRUE(c.op(pip));
    EXPECT_EQ(pip.BPP(), bits);
    const COLORREF got = vxpipops::Pixel(pip, 0, 0);
    // 16-bit samples round on their own scale: their high bytes may differ by one.
    const int slack = sixteen ? 1 : 0;
    EXPECT_NEAR(GetRValue(got), GetRValue(c.first), slack);
    EXPECT_NEAR(GetGValue(got), GetGValue(c.first), slack);
    EXPECT_NEAR(GetBValue(got), GetBValue(c.first), slack);
    EXPECT_EQ(vxpipops::MaskAt(pip, 2, 0), 52);
  }
}

TEST(VXPIPTone, BrightnessAndContrastSteps) {
  // Brightness works in percent of 255: 20 adds 51, so 20, 100, 200 become 71, 151, 251, and -20
  // takes 20 below zero, where it stops at 0. Contrast 50 means the factor 1.5: (200 - 127.5) x
  // 1.5 + 127.5 = 236.25, giving 236.
  const ToneCase cases[] = {
      {"brightness 20", [](VXPIP& p) { return p.AdjustBrightness(20); }, RGB(71, 151, 251)},
      {"brightness -20", [](VXPIP& p) { return p.AdjustBrightness(-20); }, RGB(0, 49, 149)},
      {"brightness 100", [](VXPIP& p) { return p.AdjustBrightness(100); }, RGB(255, 255, 255)},
      {"brightness 300 as 100", [](VXPIP& p) { return p.AdjustBrightness(300); }, RGB(255, 255, 255)},
      // (v - 127.5) x factor + 127.5
      {"contrast 50", [](VXPIP& p) { return p.AdjustContrast(50); }, RGB(0, 86, 236)},
      {"contrast -50", [](VXPIP& p) { return p.AdjustContrast(-50); }, RGB(74, 114, 164)},
      {"contrast -100", [](VXPIP& p) { return p.AdjustContrast(-100); }, RGB(128, 128, 128)},
      // 255 x (v / 255)^(1 / gamma)
      {"gamma 2", [](VXPIP& p) { return p.AdjustGamma(2.0); }, RGB(71, 160, 226)},
      {"gamma 0.5", [](VXPIP& p) { return p.AdjustGamma(0.5); }, RGB(2, 39, 157)},
      {"rgb 20 0 -20", [](VXPIP& p) { return p.AdjustRGB(20, 0, -20); }, RGB(71, 100, 149)},
      {"invert", [](VXPIP& p) { return p.Invert(); }, RGB(235, 155, 55)},
  };
  for (const auto& c : cases) ToneTestsRun(c);
}

// Levels are on the samples' scale: 16-bit pictures take the values times 257 (midtones times 256).
unsigned short ToneTestsLevel(const VXPIP& pip, int v) { return (unsigned short)(pip.BPP() == 48 ? v * 257 : v); }
// The two factors differ because the values do: 255 x 257 = 65535 is the top of the 16-bit scale,
// while 128 x 256 = 32768 is its middle.
unsigned short ToneTestsMid(const VXPIP& pip, int v) { return (unsigned short)(pip.BPP() == 48 ? v * 256 : v); }

TEST(VXPIPTone, LevelsTriples) {
  const auto L = ToneTestsLevel;
  const auto M = ToneTestsMid;
  // Each triple is black, midtone and white, and a midtone of 128 bends nothing. For black 50 and
  // white 150 the middle channel gives (100 - 50) / 100 x 255 = 127.5, so 128.
  const ToneCase cases[] = {
      {"neutral", [&](VXPIP& p) { return p.AdjustLevels(L(p, 0), M(p, 128), L(p, 255)); }, RGB(20, 100, 200)},
      // (v - 50) / 100 x 255, clipped
      {"black 50 white 150", [&](VXPIP& p) { return p.AdjustLevels(L(p, 50), M(p, 128), L(p, 150)); },
       RGB(0, 128, 255)},
      // midtone at a quarter: 255 x sqrt(v / 255)
      {"midtone 64", [&](VXPIP& p) { return p.AdjustLevels(L(p, 0), M(p, 64), L(p, 255)); }, RGB(71, 160, 226)},
      // red (0, 128, 200), green neutral, blue (50, 128, 255)
      {"per channel",
       [&](VXPIP& p) {
         // Nine values are three triples for red, green and blue. Red gives 20 / 200 x 255 = 25.5,
         // so 26; blue gives (200 - 50) / 205 x 255 = 186.6, so 187.
         return p.AdjustLevels(L(p, 0), M(p, 128), L(p, 200), L(p, 0), M(p, 128), L(p, 255), L(p, 50), M(p, 128),
                               L(p, 255));
       },
       RGB(26, 100, 187)},
  };
  for (const auto& c : cases) ToneTestsRun(c);
}

TEST(VXPIPTone, HsvChanges) {
  {
    VXPIP empty;
    // A change of nothing succeeds even without a picture; any real change needs one.
    EXPECT_TRUE(empty.AdjustHSV(0, 0, 0));
    EXPECT_FALSE(empty.AdjustHSV(0, 0, 5));
  }
  // Value is a percentage of the present brightness: 5 multiplies by 1.05, so 200 becomes 210. At
  // saturation -50 the middle channel keeps its relative place: (100 - 20) / 180 of the new span
  // of 90 is 40, and 110 + 40 = 150.
  const ToneCase cases[] = {
      {"nothing", [](VXPIP& p) { return p.AdjustHSV(0, 0, 0); }, RGB(20, 100, 200)},
      {"value 5", [](VXPIP& p) { return p.AdjustHSV(0, 0, 5); }, RGB(21, 105, 210)},
      {"value -50", [](VXPIP& p) { return p.AdjustHSV(0, 0, -50); }, RGB(10, 50, 100)},
      // a whole turn of hue is none: darker alone, each channel by the same factor
      {"value -25, hue 360", [](VXPIP& p) { return p.AdjustHSV(360, 0, -25); }, RGB(15, 75, 150)},
      {"saturation -100", [](VXPIP& p) { return p.AdjustHSV(0, -100, 0); }, RGB(200, 200, 200)},
      // S from 0.9 to 0.45: the smallest channel rises to 200 x 0.55, the middle one keeps its place between
      {"saturation -50", [](VXPIP& p) { return p.AdjustHSV(0, -50, 0); }, RGB(110, 150, 200)},
      // hue 213.3 + 120 = 333.3: magenta-red, the channels' roles turned
      {"hue 120", [](VXPIP& p) { return p.AdjustHSV(120, 0, 0); }, RGB(200, 20, 100)},
  };
  for (const auto& c : cases) ToneTestsRun(c);
}

TEST(VXPIPTone, AutomaticStretches) {
  // Red spans 50..150 and green 0..255 over the ramp; blue is constant.
  const auto ramp = [](VXPIP& pip) {
    // The ramp has 101 pixels so that x runs from 0 to 100 and both ends of the red and green
    // ranges are met exactly.
    return vxpipops::Draw(pip, 101, 1, [](int x, int) { return RGB(50 + x, x * 255 / 100, 80); });
  };
  {
    VXPIP pip;
    ASSERT_TRUE(ramp(pip));
    ASSERT_TRUE(pip.AutoLevel(0.0));
    EXPECT_EQ(vxpipops::Pixel(pip, 0, 0), RGB(0, 0, 80));  // a constant channel stays
    EXPECT_EQ(vxpipops::Pixel(pip, 100, 0), RGB(255, 255, 80));
    // Red is 100 at the middle: (100 - 50) / 100 x 255 = 127.5, rounded up.
    EXPECT_EQ(GetRValue(vxpipops::Pixel(pip, 50, 0)), 128);
  }
  {
    // Clipping 10 % at each end lets the outer tenths of the ramp go to 0 and 255.
    VXPIP pip;
    ASSERT_TRUE(ramp(pip));
    ASSERT_TRUE(pip.AutoLevel(10.0));
    // Ten percent of 101 pixels is about ten at each end, so pixels 5 and 95 lie well inside the
    // clipped parts.
    EXPECT_EQ(GetRValue(vxpipops::Pixel(pip, 5, 0)), 0);
    EXPECT_EQ(GetRValue(vxpipops::Pixel(pip, 95, 0)), 255);
    EXPECT_NEAR(GetRValue(vxpipops::Pixel(pip, 50, 0)), 128, 2);
  }
  {
    // By luminance: every channel takes the same stretch, so the constant blue changes too.
    VXPIP pip;
    ASSERT_TRUE(vxpipops::Draw(pip, 2, 1, [](int x, int) { return x ? RGB(150, 150, 150) : RGB(50, 50, 100); }));
    ASSERT_TRUE(pip.AutoContrast(0.0));
    // Luminances 56 and 150: v' = (v - 56) / 94 x 255.
    EXPECT_EQ(vxpipops::Pixel(pip, 1, 0), RGB(255, 255, 255));
    // Red and green are below the darkest luminance and stop at 0; blue gives (100 - 56) / 94 x
    // 255 = 119.4.
    EXPECT_EQ(vxpipops::Pixel(pip, 0, 0), RGB(0, 0, 119));
  }
}

TEST(VXPIPTone, ColourPoints) {
  const COLORREF warm = RGB(200, 100, 50);
  struct {
    VXPIP::EColorPoint point;
    COLORREF of, from, to;
  } const cases[] = {
      {VXPIP::eColorPointWhite, warm, warm, RGB(255, 255, 255)},
      {VXPIP::eColorPointWhite, warm, RGB(100, 50, 25), RGB(128, 128, 128)},
      {VXPIP::eColorPointBlack, warm, warm, RGB(0, 0, 0)},
      {VXPIP::eColorPointBlack, warm, RGB(255, 255, 255), RGB(255, 255, 255)},
      // luminance of (200, 100, 50): 124
      {VXPIP::eColorPointGray, warm, warm, RGB(124, 124, 124)},
  };
  for (const auto& c : cases) {
    VXPIP pip;
    ASSERT_TRUE(vxpipops::Draw(pip, 1, 1, [&](int, int) { return c.from; }));
    ASSERT_TRUE(pip.SetColorPoint(c.point, c.of));
    EXPECT_EQ(vxpipops::Pixel(pip, 0, 0), c.to);
  }
}

TEST(VXPIPTone, GreyAndNegativeKeepTheMask) {
  VXPIP pip;
  ASSERT_TRUE(ToneTestsPixels(pip));
  ASSERT_TRUE(vxpipops::DrawMask(pip, [](int x, int) { return BYTE(7 * x); }));
  // Greyscale changes the depth to 8 bits, and the inversion after it must work on that single
  // channel: 255 - 87 = 168.
  ASSERT_TRUE(pip.GrayScale());
  EXPECT_TRUE(pip.IsGray());
  EXPECT_EQ(pip.BPP(), 8);
  // 0.299 x 20 + 0.587 x 100 + 0.114 x 200 = 87.48
  EXPECT_EQ(vxpipops::Pixel(pip, 0, 0), RGB(87, 87, 87));
  ASSERT_TRUE(pip.Invert());
  EXPECT_EQ(pip.BPP(), 8);
  EXPECT_EQ(vxpipops::Pixel(pip, 0, 0), RGB(168, 168, 168));
  EXPECT_EQ(vxpipops::MaskAt(pip, 2, 0), 14);
}

TEST(VXPIPTone, OperationRectangleBoundsTheChange) {
  VXPIP pip;
  ASSERT_TRUE(vxpipops::Draw(pip, 6, 4, [](int, int) { return RGB(100, 100, 100); }));
  // The right and bottom edges are exclusive, so columns 2 and 3 of rows 1 and 2 change: 100 + 51
  // = 151.
  ASSERT_TRUE(pip.SetOpRect(CRect(2, 1, 4, 3), 0));
  ASSERT_TRUE(pip.AdjustBrightness(20));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 2 && x < 4 && y >= 1 && y < 3;
      EXPECT_EQ(vxpipops::Pixel(pip, x, y), inside ? RGB(151, 151, 151) : RGB(100, 100, 100)) << x << "," << y;
    }
  // A rectangle outside the picture changes nothing.
  ASSERT_TRUE(pip.SetOpRect(CRect(10, 10, 20, 20), 0));
  ASSERT_TRUE(pip.AdjustBrightness(20));
  EXPECT_EQ(vxpipops::Pixel(pip, 0, 0), RGB(100, 100, 100));
}

TEST(VXPIPTone, StandardPalettes) {
  testsupport::TestFolder folder;
  {
    VXPIP pip;
    ASSERT_TRUE(ToneTestsPixels(pip));
    ASSERT_TRUE(vxpipops::DrawMask(pip, [](int x, int) { return BYTE(9 * x); }));
    // The colours of the 8-bit palette lie 51 apart in each channel, so 20 goes to 0, 100 to 102
    // and 200 to 204.
    ASSERT_TRUE(pip.MatchStandardPalette(8, false));
    EXPECT_EQ(pip.BPP(), 8);
    EXPECT_EQ(vxpipops::Pixel(pip, 0, 0), RGB(0, 102, 204));
    EXPECT_EQ(vxpipops::MaskAt(pip, 2, 0), 18);
  }
  struct {
    int bits;
    COLORREF from, to;
  } const nearest[] = {
      {1, RGB(200, 200, 180), RGB(255, 255, 255)}, {1, RGB(60, 40, 90), RGB(0, 0, 0)},
      {4, RGB(250, 10, 10), RGB(255, 0, 0)},       {4, RGB(120, 130, 125), RGB(128, 128, 128)},
      {4, RGB(180, 200, 190), RGB(192, 192, 192)}, {8, RGB(130, 26, 250), RGB(153, 51, 255)},
  };
  // Ties are avoided, but some cases are close: 26 lies 25 from 51 and 26 from 0, so it goes up,
  // and 130 lies 23 from 153 and 28 from 102.
  for (const auto& c : nearest) {
    VXPIP pip;
    ASSERT_TRUE(vxpipops::Draw(pip, 1, 1, [&](int, int) { return c.from; }));
    ASSERT_TRUE(pip.MatchStandardPalette(BYTE(c.bits), false));
    EXPECT_EQ(vxpipops::Pixel(pip, 0, 0), c.to) << c.bits;
  }
  {
    VXPIP empty;
    EXPECT_FALSE(empty.MatchStandardPalette(8, false));
    EXPECT_EQ(empty.GetLastError(), VXPIP::eErrorNoImage);
  }
  // Dithering keeps the mean of a flat grey between two of the cube's steps; without it every pixel snaps.
  for (bool dither : {false, true}) {
    VXPIP pip;
    ASSERT_TRUE(vxpipops::Draw(pip, 64, 64, [](int, int) { return RGB(90, 90, 90); }));
    ASSERT_TRUE(pip.MatchStandardPalette(8, dither));
    // The grey 90 lies between 51 and 102. Without dithering every pixel takes the nearer 102; a
    // mix of the two averages 90 when about 76 % of the pixels are 102.
    double sum = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) sum += GetRValue(vxpipops::Pixel(pip, x, y));
    EXPECT_NEAR(sum / (64 * 64), dither ? 90.0 : 102.0, 1.0) << dither;
    if (dither) vxpipops::Look(pip, folder, "palette-dithered");
  }
}

}  // namespace
