/*
 * Checks the colour conversions of VXColor against an external tool, fixed values and their own
 * inverses. The Lab tests turn a generated pattern into three 16-bit planes, compare these with
 * the numbers transicc prints for the same pixels, and convert them back into a picture. The HSV,
 * LCH and temperature tests call static functions with known colours, including inputs at and
 * beyond the ends of the accepted range. The last test runs one conversion on two threads. The Lab
 * comparison needs transicc to be runnable; the other tests do without it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "VXPIPTestFiles.h"
#include "imaging/VXColor.h"
#include "imaging/VXPIP.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"

namespace {

// transicc's 16-bit encoded Lab (built-in sRGB to the version-2 Lab profile,
// absolute colorimetric) of 8-bit R, G, B samples, three numbers a pixel.
std::vector<int> VXColorTestsTransicc(const VXBlob& rgb) {
  testsupport::TestFolder folder;
  const std::string input = (folder.Posix() / "colours.txt").string();
  {
    // The stream lives in an inner scope so that the file is flushed and closed before the tool
    // reads it.
    std::ofstream out(input);
    // Written as i + 2 < Size because the size is unsigned: Size - 2 would wrap round for an empty
    // blob.
    for (UINT i = 0; i + 2 < rgb.Size(); i += 3)
      out << int(rgb.Buffer()[i]) << ' ' << int(rgb.Buffer()[i + 1]) << ' ' << int(rgb.Buffer()[i + 2]) << '\n';
  }
  std::istringstream text(
      testsupport::ToolOutput({"transicc", "-i*sRGB", "-o*Lab2", "-t3", "-e", "-w", "-n"}, input));
  std::vector<int> lab;
  // Reading stops at the first text that is not a number, so a tool that printed nothing usable
  // gives an empty vector, which the caller's size check reports.
  for (int v; text >> v;) lab.push_back(v);
  return lab;
}

// The index counts samples, not bytes: sample 3 starts at byte 6. The copy through memcpy avoids
// reading a WORD through a byte pointer that may not be aligned for it.
int VXColorTestsSample(const VXBlob& plane, size_t i) {
  WORD v;
  std::memcpy(&v, plane.Buffer() + i * 2, 2);
  return v;
}

}  // namespace

TEST(VXColorLab, PlanesMatchTheReferenceToolAtEveryDepth) {
  VXPIP pip;
  // An odd width: the 24-bit rows in memory are padded.
  ASSERT_TRUE(vxpiptest::MakePattern(pip, 13, 8));
  // A row of 13 pixels takes 39 bytes and is padded to 40, so a conversion that ignored the
  // padding would drift by one byte a row.
  VXBlob rgb;
  ASSERT_TRUE(pip.GetImage16(rgb));
  const std::vector<int> expected = VXColorTestsTransicc(rgb);
  // Fatal, because the loop below indexes the expected values by pixel and would read past the end
  // of a short list.
  ASSERT_EQ(expected.size(), size_t(rgb.Size())) << "transicc gave no values";
  VXColor color;
  VXBlob L24, a24, b24;
  ASSERT_TRUE(color.ToLAB16(&pip, &L24, &a24, &b24));
  ASSERT_EQ(L24.Size(), 13u * 8u * 2u);
  // The library's precalculated 8-bit table: within a tenth of a unit.
  for (size_t i = 0; i < 13 * 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(VXColorTestsSample(L24, i), expected[i * 3], 64);
    EXPECT_NEAR(VXColorTestsSample(a24, i), expected[i * 3 + 1], 64);
    EXPECT_NEAR(VXColorTestsSample(b24, i), expected[i * 3 + 2], 64);
  }
  // The same colours held at 32 bits (with a mask) and at 48 bits.
  for (int bits : {32, 48}) {
    SCOPED_TRACE(bits);
    VXPIP deeper(pip);
    ASSERT_TRUE(deeper.IncreaseBPP(BYTE(bits)));
    // Only a part of the mask is filled, so the fourth byte varies over the picture and would show
    // up in the planes if it were taken for colour.
    if (bits == 32) {
      ASSERT_TRUE(deeper.FillAlphaMask(CRect(0, 0, 5, 5), 7));
    }
    VXBlob L, a, b;
    ASSERT_TRUE(color.ToLAB16(&deeper, &L, &a, &b));
    // No tolerance here: the depth the colours are held at must not change a single sample.
    EXPECT_TRUE(L == L24);
    EXPECT_TRUE(a == a24);
    EXPECT_TRUE(b == b24);
  }
}

TEST(VXColorLab, RoundTripGivesThePictureBack) {
  VXPIP pip, original;
  ASSERT_TRUE(vxpiptest::MakePattern(pip, 13, 8));
  original.Copy(pip);
  VXColor color;
  VXBlob L, a, b;
  ASSERT_TRUE(color.ToLAB16(&pip, &L, &a, &b));
  // The picture is replaced by one of another size and colour, so the comparison below can succeed
  // only if FromLAB16 sets both the size and the pixels.
  ASSERT_TRUE(pip.Create(2, 2, 24, RGB(1, 2, 3)));  // whatever was there goes
  ASSERT_TRUE(color.FromLAB16(&pip, 13, 8, L, a, b));
  EXPECT_EQ(pip.BPP(), 24);
  EXPECT_LE(vxpiptest::MaxDifference(pip, original), 1);
}

TEST(VXColorLab, PlanesLeftOutOrRefused) {
  VXColor color;
  VXPIP pip;
  ASSERT_TRUE(vxpiptest::MakePattern(pip, 4, 3));
  VXBlob L;
  // Only the lightness, as the lightness-based grey conversion asks.
  ASSERT_TRUE(color.ToLAB16(&pip, &L, nullptr, nullptr));
  // Four by three pixels at two bytes a sample make 24 bytes.
  EXPECT_EQ(L.Size(), 24u);
  // Below 24 bits: the planes are sized but the result is false.
  VXPIP grey;
  VXBlob grey8;
  grey8.Create(12);
  grey8.Fill(100);
  ASSERT_TRUE(grey.SetImage16(grey8, 4, 3, 8));
  VXBlob gL, ga, gb;
  EXPECT_FALSE(color.ToLAB16(&grey, &gL, &ga, &gb));
  EXPECT_EQ(gL.Size(), 24u);
  EXPECT_EQ(gb.Size(), 24u);
  EXPECT_FALSE(color.ToLAB16(nullptr, &gL, nullptr, nullptr));
  VXPIP empty;
  EXPECT_FALSE(color.ToLAB16(&empty, &gL, nullptr, nullptr));
}

TEST(VXColorLab, PlanesSmallerThanThePictureAreRefused) {
  VXColor color;
  VXPIP pip, original;
  ASSERT_TRUE(vxpiptest::MakePattern(pip, 4, 3));
  original.Copy(pip);
  VXBlob L, a, b;
  ASSERT_TRUE(color.ToLAB16(&pip, &L, &a, &b));
  VXBlob shortPlane;
  // One byte less than the 24 needed, the smallest possible shortage.
  shortPlane.Create(L.Size() - 1, L.Buffer());
  struct {
    int width, height;
    const VXBlob *l, *a, *b;
  } const cases[] = {{4, 3, &shortPlane, &a, &b}, {4, 3, &L, &shortPlane, &b}, {4, 3, &L, &a, &shortPlane},
                     {5, 3, &L, &a, &b},          {4, -3, &L, &a, &b}};
  // Each plane is short in turn, then the size is wrong: 5 x 3 needs 30 bytes a plane where 24 are
  // given, and the last height is negative. A refusal must leave the picture alone, which also
  // lets all the cases share it.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    EXPECT_FALSE(color.FromLAB16(&pip, c.width, c.height, *c.l, *c.a, *c.b));
    EXPECT_EQ(pip.Width(), 4);
    EXPECT_EQ(vxpiptest::MaxDifference(pip, original), 0);
  }
  EXPECT_FALSE(color.FromLAB16(nullptr, 4, 3, L, a, b));
}

TEST(VXColorHSV, PrimariesSecondariesAndGreys) {
  // Worked example for 0.8, 0.4, 0.2: the largest is 0.8 and the spread 0.6, so s is 0.6 / 0.8 =
  // 0.75 and h is 60 * (0.4 - 0.2) / 0.6 = 20. Greys have no spread and are expected to give hue
  // 0.
  struct {
    double r, g, b, h, s, v;
  } const cases[] = {
      {1, 0, 0, 0, 1, 1},     {0, 1, 0, 120, 1, 1},   {0, 0, 1, 240, 1, 1},     {1, 1, 0, 60, 1, 1},
      {0, 1, 1, 180, 1, 1},   {1, 0, 1, 300, 1, 1},   {0.5, 0.5, 0.5, 0, 0, 0.5}, {0, 0, 0, 0, 0, 0},
      {1, 1, 1, 0, 0, 1},     {0.8, 0.4, 0.2, 20, 0.75, 0.8}, {0.2, 0.4, 0.8, 220, 0.75, 0.8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << ", " << c.g << ", " << c.b);
    // The outputs start at -1, outside their ranges, so one that is never written fails the
    // comparison.
    double h = -1, s = -1, v = -1;
    VXColor::RGBtoHSV(c.r, c.g, c.b, h, s, v);
    EXPECT_NEAR(h, c.h, 1e-9);
    EXPECT_NEAR(s, c.s, 1e-9);
    EXPECT_NEAR(v, c.v, 1e-9);
    double r = -1, g = -1, b = -1;
    VXColor::HSVtoRGB(h, s, v, r, g, b);
    EXPECT_NEAR(r, c.r, 1e-9);
    EXPECT_NEAR(g, c.g, 1e-9);
    EXPECT_NEAR(b, c.b, 1e-9);
  }
  // The top of the hue range is red again, as are hues a turn away.
  for (double hue : {360.0, 720.0, -360.0}) {
    double r = -1, g = -1, b = -1;
    VXColor::HSVtoRGB(hue, 1.0, 1.0, r, g, b);
    EXPECT_NEAR(r, 1.0, 1e-12) << hue;
    EXPECT_NEAR(g, 0.0, 1e-12) << hue;
    EXPECT_NEAR(b, 0.0, 1e-12) << hue;
  }
  // Without saturation the hue does not count.
  double r = -1, g = -1, b = -1;
  VXColor::HSVtoRGB(200.0, 0.0, 0.3, r, g, b);
  // Compared exactly, since the value is expected to pass through to all three channels unchanged.
  EXPECT_EQ(r, 0.3);
  EXPECT_EQ(g, 0.3);
  EXPECT_EQ(b, 0.3);
}

TEST(VXColorLCH, RoundTripsAndLightness) {
  // X, Y and Z are not divided by a white point, so a bright grey's Z reaches
  // the limit of 65535 above 60000 and no longer comes back.
  const __int64 cases[][3] = {{0, 0, 0},         {60000, 60000, 60000}, {65535, 0, 0},   {0, 65535, 0},
                              {0, 0, 65535},     {12000, 30000, 50000}, {40000, 40000, 4000}, {300, 200, 100},
                              {32768, 32768, 32768}};
  for (const auto& rgb : cases) {
    SCOPED_TRACE(testing::Message() << rgb[0] << ", " << rgb[1] << ", " << rgb[2]);
    double lch[3];
    VXColor::RGBtoLCH(rgb, lch);
    EXPECT_GE(lch[0], 0.0);
    EXPECT_LE(lch[0], 100.0 + 1e-9);
    __int64 back[3] = {-1, -1, -1};
    VXColor::LCHtoRGB(lch, back);
    // Two steps out of 65535 are allowed for the rounding to integers on the way back.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(double(back[k]), double(rgb[k]), 2.0) << k;
  }
  double lch[3];
  // White is checked for lightness only, because it lies above the range that comes back.
  const __int64 white[3] = {65535, 65535, 65535}, black[3] = {0, 0, 0};
  VXColor::RGBtoLCH(white, lch);
  EXPECT_NEAR(lch[0], 100.0, 0.01);
  VXColor::RGBtoLCH(black, lch);
  EXPECT_NEAR(lch[0], 0.0, 0.01);
}

TEST(VXColorTemperature, TableRowsAndLookups) {
  struct {
    int kelvin;
    BYTE r, g, b;
  } const rows[] = {{1000, 255, 56, 0},    {2700, 255, 169, 87}, {5000, 255, 228, 206},
                    {6500, 255, 249, 253}, {9300, 210, 223, 255}, {40000, 155, 188, 255}};
  for (const auto& row : rows) {
    COLORREF colour = COLORREF(0);
    EXPECT_TRUE(VXColor::RGBFromTemperature(row.kelvin, colour));
    EXPECT_EQ(colour, RGB(row.r, row.g, row.b)) << row.kelvin;
  }
  // Between rows and below the table: the next temperature up.
  COLORREF at999 = COLORREF(1), at1000 = COLORREF(2), at6550 = COLORREF(3), at6600 = COLORREF(4);
  EXPECT_TRUE(VXColor::RGBFromTemperature(999, at999));
  EXPECT_TRUE(VXColor::RGBFromTemperature(1000, at1000));
  EXPECT_TRUE(VXColor::RGBFromTemperature(6550, at6550));
  EXPECT_TRUE(VXColor::RGBFromTemperature(6600, at6600));
  // The variables start with the values 1 to 4, so these equalities cannot hold merely because a
  // lookup left them unwritten.
  EXPECT_EQ(at999, at1000);
  EXPECT_EQ(at6550, at6600);
  COLORREF at6500 = COLORREF(0);
  ASSERT_TRUE(VXColor::RGBFromTemperature(6500, at6500));
  // Shows that the neighbouring rows differ, without which the match of 6550 with 6600 would say
  // nothing about the direction of the rounding.
  EXPECT_NE(at6550, at6500);
  COLORREF untouched = RGB(1, 2, 3);
  // Above the last row there is no next temperature to move up to, so the call fails and must not
  // write the colour.
  EXPECT_FALSE(VXColor::RGBFromTemperature(40001, untouched));
  EXPECT_EQ(untouched, RGB(1, 2, 3));

  int kelvin = 0;
  EXPECT_TRUE(VXColor::TemperatureFromRGB(RGB(255, 249, 253), kelvin));
  EXPECT_EQ(kelvin, 6500);
  // Every table colour finds a temperature whose colour has its hue.
  for (int t = 1000; t <= 40000; t += 1300) {
    // Steps of 1300 from 1000 meet the last row exactly: 1000 + 30 * 1300 is 40000.
    COLORREF colour = COLORREF(0);
    ASSERT_TRUE(VXColor::RGBFromTemperature(t, colour));
    int found = 0;
    EXPECT_TRUE(VXColor::TemperatureFromRGB(colour, found));
    COLORREF again = COLORREF(0);
    ASSERT_TRUE(VXColor::RGBFromTemperature(found, again));
    double h1, h2, s, v;
    VXColor::RGBtoHSV(GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0, h1, s, v);
    VXColor::RGBtoHSV(GetRValue(again) / 255.0, GetGValue(again) / 255.0, GetBValue(again) / 255.0, h2, s, v);
    EXPECT_EQ(h1, h2) << t;
    // Several temperatures can share a hue, so the one found may be lower than the one asked for,
    // but not higher.
    EXPECT_LE(found, t);
  }
}

TEST(VXColorTemperature, WhitePointPackedRedHighest) {
  for (int kelvin : {3999, 25001}) {
    ULONG colour = 0x123456;
    VXColor::WhitePointFromTemp(kelvin, colour);
    // The call is made without a result to test, so a refused temperature shows only in the colour
    // keeping its old value.
    EXPECT_EQ(colour, 0x123456u) << kelvin;
  }
  ULONG warm = 0, cold = 0;
  VXColor::WhitePointFromTemp(4000, warm);
  VXColor::WhitePointFromTemp(20000, cold);
  // Red sits in bits 16 to 23 and blue in bits 0 to 7, the reverse of a COLORREF, so GetRValue
  // would read blue here.
  EXPECT_GT((warm >> 16) & 0xFF, warm & 0xFF);
  EXPECT_LT((cold >> 16) & 0xFF, cold & 0xFF);
  EXPECT_EQ(warm >> 24, 0u);
}

// Two threads converting at once, each the first to ask for the cube-root
// table in this process.
TEST(VXColorThreads, LchFromTwoThreadsAtOnce) {
  const __int64 rgb[3] = {12000, 30000, 50000};
  double results[2][3] = {};
  // Each thread writes its own row of the results, and both rows are read only after the joins, so
  // the test itself adds no race.
  std::thread first([&] { VXColor::RGBtoLCH(rgb, results[0]); });
  std::thread second([&] { VXColor::RGBtoLCH(rgb, results[1]); });
  first.join();
  second.join();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(results[0][k], results[1][k]);
  // Rules out that both rows match only because they still hold their initial zeros.
  EXPECT_GT(results[0][0], 0.0);
}
