#include "engine/catalog/RKColorConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(RKColorConvert, RGB2C3OfPackedColours) {
  struct Case {
    DWORD packed;
    int i, c1, c2;
  };
  const Case cases[] = {
      {0x000000, 0, 127, 127},    {0xFFFFFF, 255, 127, 127}, {0x0000FF, 85, 255, 191},
      {0x00FF00, 85, 127, 0},     {0xFF0000, 85, 0, 191},    {0xFF00FF, 170, 127, 255},
      {0x00102030, 32, 143, 127}, {0xAB000000, 0, 127, 127},  // the top byte is no colour
  };
  for (const Case& c : cases) {
    BYTE i = 1, c1 = 1, c2 = 1;
    RGB2C3(SRKColor{c.packed}, i, c1, c2);
    EXPECT_EQ(i, c.i) << std::hex << c.packed;
    EXPECT_EQ(c1, c.c1) << std::hex << c.packed;
    EXPECT_EQ(c2, c.c2) << std::hex << c.packed;
  }
}

TEST(RKColorConvert, RGB2C3OfACellReadsItsFirstThreeBytes) {
  const BYTE stored[4] = {0x30, 0x20, 0x10, 0x99};
  ShapeColorInfo cell;
  std::memcpy(&cell, stored, sizeof cell);
  BYTE i = 0, c1 = 0, c2 = 0;
  RGB2C3(cell, i, c1, c2);
  BYTE pi = 0, pc1 = 0, pc2 = 0;
  RGB2C3(SRKColor{0x00102030}, pi, pc1, pc2);
  EXPECT_EQ(i, pi);
  EXPECT_EQ(c1, pc1);
  EXPECT_EQ(c2, pc2);
}

TEST(RKColorConvert, RGBtoHSVCases) {
  struct Case {
    double r, g, b, h, s, v;
  };
  const Case cases[] = {
      {255, 0, 0, 0, 1, 1},         {0, 0, 255, 240, 1, 1},     {0, 255, 0, 120, 1, 1},
      {128, 128, 128, 0, 0, 128.0 / 255}, {0, 0, 0, 0, 0, 0},   {255, 0, 255, 300, 1, 1},
      {255, 255, 0, 60, 1, 1},      {255, 0, 1, 360 - 60.0 / 255, 1, 1},
  };
  for (const Case& c : cases) {
    double h = -1, s = -1, v = -1;
    RGBtoHSV(c.r, c.g, c.b, h, s, v);
    EXPECT_NEAR(h, c.h, 1e-9) << c.r << " " << c.g << " " << c.b;
    EXPECT_NEAR(s, c.s, 1e-9) << c.r << " " << c.g << " " << c.b;
    EXPECT_NEAR(v, c.v, 1e-9) << c.r << " " << c.g << " " << c.b;
  }
}

TEST(RKColorConvert, HSVtoRGBSectorsAndWrappedHues) {
  struct Case {
    double h, s, v, r, g, b;
  };
  const Case cases[] = {
      {0, 1, 1, 1, 0, 0},     {60, 1, 1, 1, 1, 0},    {120, 1, 1, 0, 1, 0},  {180, 1, 1, 0, 1, 1},
      {240, 1, 1, 0, 0, 1},   {300, 1, 1, 1, 0, 1},   {30, 1, 1, 1, 0.5, 0}, {77, 0, 0.4, 0.4, 0.4, 0.4},
      {360, 1, 1, 1, 0, 0},   {420, 1, 1, 1, 1, 0},   {-60, 1, 1, 1, 0, 1},  {NAN, 1, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    double r = -1, g = -1, b = -1;
    HSVtoRGB(c.h, c.s, c.v, r, g, b);
    EXPECT_NEAR(r, c.r, 1e-9) << c.h;
    EXPECT_NEAR(g, c.g, 1e-9) << c.h;
    EXPECT_NEAR(b, c.b, 1e-9) << c.h;
  }
}

TEST(RKColorConvert, HSVRoundTripOverAColourGrid) {
  for (int r = 0; r <= 255; r += 15)
    for (int g = 0; g <= 255; g += 15)
      for (int b = 0; b <= 255; b += 15) {
        double h = 0, s = 0, v = 0, r2 = 0, g2 = 0, b2 = 0;
        RGBtoHSV(r, g, b, h, s, v);
        ASSERT_GE(h, 0.0);
        ASSERT_LT(h, 360.0);
        HSVtoRGB(h, s, v, r2, g2, b2);
        ASSERT_NEAR(r2 * 255, r, 1e-9) << r << " " << g << " " << b;
        ASSERT_NEAR(g2 * 255, g, 1e-9) << r << " " << g << " " << b;
        ASSERT_NEAR(b2 * 255, b, 1e-9) << r << " " << g << " " << b;
      }
}
