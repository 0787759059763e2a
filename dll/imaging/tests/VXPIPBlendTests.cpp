#include <gtest/gtest.h>

#include <vector>

#include "imaging/VXPIP.h"

namespace {

// A 24-bit picture of one colour, without mask.
bool VXPIPBlendFlat(VXPIP& pip, BYTE r, BYTE g, BYTE b, int width = 2, int height = 2) {
  std::vector<BYTE> rgb;
  for (int i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {r, g, b});
  VXBlob samples;
  samples.Create(UINT(rgb.size()), rgb.data());
  return pip.SetImage16(samples, width, height, 24);
}

COLORREF VXPIPBlendAt(const VXPIP& pip, int x = 1, int y = 1) {
  COLORREF c = COLORREF(0);
  pip.GetPixelColor(CPoint(x, y), c);
  return c;
}

}  // namespace

// Each mode with two pairs (A the other picture's value, B this one's),
// worked out from the mode's formula, at opacity 100 and 50.
TEST(VXPIPBlend, EveryModeMixesByItsFormulaAtFullAndHalfOpacity) {
  struct Case {
    int mode;
    int first100, first50;    // A = 200, B = 100
    int second100, second50;  // A = 60, B = 180
  };
  const Case cases[] = {
      {0, 200, 150, 60, 120},     {10, 100, 100, 60, 120},    {20, 200, 150, 180, 180},  {30, 78, 89, 42, 111},
      {40, 78, 89, 42, 111},      {50, 150, 125, 120, 150},   {70, 190, 145, 78, 129},   {80, 134, 117, 151, 165},
      {90, 156, 128, 141, 160},   {100, 255, 177, 236, 208},  {110, 57, 78, 0, 90},      {120, 255, 177, 240, 210},
      {130, 45, 72, 0, 90},       {140, 255, 177, 240, 210},  {150, 45, 72, 0, 90},      {160, 100, 100, 120, 150},
      {170, 210, 155, 240, 210},  {180, 222, 161, 198, 189},  {190, 144, 122, 156, 168}, {200, 244, 172, 45, 112},
      {210, 230, 165, 95, 137},   {220, 100, 100, 180, 180},  {230, 255, 177, 0, 90},    {240, 255, 177, 48, 114},
      {250, 181, 140, 166, 173},  {999, 200, 150, 60, 120},
  };
  for (const Case& c : cases) {
    struct Pair {
      BYTE a, b;
      int expect100, expect50;
    };
    for (const Pair& p : {Pair{200, 100, c.first100, c.first50}, Pair{60, 180, c.second100, c.second50}}) {
      for (const int opacity : {100, 50}) {
        VXPIP self, other;
        // The same pair in every channel, so a channel mixed from another's bytes shows.
        ASSERT_TRUE(VXPIPBlendFlat(self, p.b, BYTE(p.b / 2), 0));
        ASSERT_TRUE(VXPIPBlendFlat(other, p.a, BYTE(p.a / 2), 0));
        ASSERT_TRUE(self.Blend(other, VXPIP::EBlendMode(c.mode), opacity));
        const int expect = opacity == 100 ? p.expect100 : p.expect50;
        EXPECT_EQ(GetRValue(VXPIPBlendAt(self)), expect) << "mode " << c.mode << " A " << int(p.a) << " at " << opacity;
        EXPECT_EQ(GetRValue(VXPIPBlendAt(self, 0, 0)), expect) << "mode " << c.mode;
      }
    }
  }
}

TEST(VXPIPBlend, HueTakesThisPicturesHueWithTheOthersSaturationAndValue) {
  VXPIP self, other;
  ASSERT_TRUE(VXPIPBlendFlat(self, 0, 100, 200));   // hue 210
  ASSERT_TRUE(VXPIPBlendFlat(other, 255, 128, 0));  // saturation 1, value 1
  ASSERT_TRUE(self.Blend(other, VXPIP::eBlendHue, 100));
  EXPECT_EQ(VXPIPBlendAt(self), RGB(0, 127, 255));
}

TEST(VXPIPBlend, OpacityZeroSizesAndDepthsAndBlackOverWhite) {
  VXPIP white, black, small;
  ASSERT_TRUE(VXPIPBlendFlat(white, 255, 255, 255));
  ASSERT_TRUE(VXPIPBlendFlat(black, 0, 0, 0));
  ASSERT_TRUE(VXPIPBlendFlat(small, 0, 0, 0, 1, 2));
  EXPECT_TRUE(white.Blend(black, VXPIP::eBlendDarken, 0));
  EXPECT_EQ(VXPIPBlendAt(white), RGB(255, 255, 255));
  EXPECT_FALSE(white.Blend(small, VXPIP::eBlendDarken, 100));
  EXPECT_EQ(white.GetLastError(), VXPIP::eErrorArgument);
  VXPIP deep;
  ASSERT_TRUE(VXPIPBlendFlat(deep, 0, 0, 0));
  ASSERT_TRUE(deep.IncreaseBPP(48));
  EXPECT_FALSE(white.Blend(deep, VXPIP::eBlendDarken, 100));
  VXPIP none;
  EXPECT_FALSE(white.Blend(none, VXPIP::eBlendDarken, 100));
  // Mode 10 of black over white: black, and mid-way at half opacity.
  ASSERT_TRUE(white.Blend(black, VXPIP::eBlendDarken, 50));
  EXPECT_EQ(VXPIPBlendAt(white), RGB(127, 127, 127));
  ASSERT_TRUE(white.Blend(black, VXPIP::eBlendDarken, 100));
  EXPECT_EQ(VXPIPBlendAt(white), RGB(0, 0, 0));
  // An opacity above 100 counts as 100.
  VXPIP again;
  ASSERT_TRUE(VXPIPBlendFlat(again, 255, 255, 255));
  ASSERT_TRUE(again.Blend(black, VXPIP::eBlendDarken, 250));
  EXPECT_EQ(VXPIPBlendAt(again), RGB(0, 0, 0));
}

TEST(VXPIPBlend, ThirtyTwoBitPixelsMixTheirColoursAndKeepTheirAlpha) {
  VXPIP self, other;
  ASSERT_TRUE(VXPIPBlendFlat(self, 200, 100, 50, 3, 1));
  ASSERT_TRUE(VXPIPBlendFlat(other, 100, 200, 150, 3, 1));
  const BYTE selfMask[3] = {10, 20, 30}, otherMask[3] = {250, 250, 250};
  VXBlob a, b;
  a.Create(3, selfMask);
  b.Create(3, otherMask);
  ASSERT_TRUE(self.SetAlphaMask(a));
  ASSERT_TRUE(other.SetAlphaMask(b));
  ASSERT_TRUE(self.IncreaseBPP(32));
  ASSERT_TRUE(other.IncreaseBPP(32));
  ASSERT_TRUE(self.Blend(other, VXPIP::eBlendDarken, 100));
  EXPECT_EQ(self.BPP(), 32);
  // Each pixel in place: the mask bytes between them were neither read as colour nor changed.
  for (int x = 0; x < 3; ++x) EXPECT_EQ(VXPIPBlendAt(self, x, 0), RGB(100, 100, 50)) << x;
  VXBlob mask;
  ASSERT_TRUE(self.GetAlphaMask(mask));
  EXPECT_EQ(std::vector<BYTE>(mask.Buffer(), mask.Buffer() + mask.Size()), (std::vector<BYTE>{10, 20, 30}));
}

TEST(VXPIPBlend, FortyEightBitPicturesBlendAtEightBits) {
  VXPIP self, other;
  ASSERT_TRUE(VXPIPBlendFlat(self, 100, 100, 100));
  ASSERT_TRUE(VXPIPBlendFlat(other, 200, 200, 200));
  ASSERT_TRUE(self.IncreaseBPP(48));
  ASSERT_TRUE(other.IncreaseBPP(48));
  ASSERT_TRUE(self.Blend(other, VXPIP::eBlendAverage, 100));
  EXPECT_EQ(self.BPP(), 24);
  EXPECT_EQ(VXPIPBlendAt(self), RGB(150, 150, 150));
}
