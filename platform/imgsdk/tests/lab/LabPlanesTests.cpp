#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "imgsdk/ImagingLab.h"
#include "testsupport/TestFolder.h"
#include "testsupport/ToolOutput.h"

using namespace plat::img;

namespace {

// A ramp through greys, primaries, secondaries and mixed colours, and
// saturated colours at the gamut's edge, as R, G, B.
std::vector<BYTE> LabPlanesRamp() {
  std::vector<BYTE> rgb;
  for (int i = 0; i < 256; i += 15) {
    const BYTE v = BYTE(i), w = BYTE(255 - i), m = BYTE((i * 7) & 255);
    for (BYTE c : {v, v, v, v, BYTE(0), BYTE(0), BYTE(0), v, BYTE(0), BYTE(0), BYTE(0), v, v, w, m, m, v, w, BYTE(255), v, m})
      rgb.push_back(c);
  }
  for (BYTE c : {0, 250, 243, 250, 0, 243, 243, 250, 0}) rgb.push_back(c);
  return rgb;
}

// transicc's 16-bit encoded Lab of each colour (absolute colorimetric, the
// version-2 Lab profile), three numbers a colour.
std::vector<int> LabPlanesTransicc(const std::vector<BYTE>& rgb) {
  testsupport::TestFolder folder;
  const std::string input = (folder.Posix() / "colours.txt").string();
  {
    std::ofstream out(input);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) out << int(rgb[i]) << ' ' << int(rgb[i + 1]) << ' ' << int(rgb[i + 2]) << '\n';
  }
  std::istringstream text(
      testsupport::ToolOutput({"transicc", "-i*sRGB", "-o*Lab2", "-t3", "-e", "-w", "-n"}, input));
  std::vector<int> lab;
  for (int v; text >> v;) lab.push_back(v);
  return lab;
}

WORD LabPlanesSample(const std::vector<BYTE>& plane, size_t i) {
  WORD v;
  std::memcpy(&v, plane.data() + i * 2, 2);
  return v;
}

}  // namespace

TEST(LabPlanes, MatchTheReferenceToolInBothRowLayouts) {
  const std::vector<BYTE> rgb = LabPlanesRamp();
  const int width = 3, height = int(rgb.size() / 3 / width);  // an odd width: 24-bit rows are padded
  ASSERT_EQ(rgb.size(), size_t(width * height * 3));
  const std::vector<int> expected = LabPlanesTransicc(rgb);
  ASSERT_EQ(expected.size(), rgb.size()) << "transicc gave no values";
  // The 8-bit transform runs through the library's precalculated table: a
  // tenth of a unit of L*, a* or b* at most, far below any fault of layout,
  // white point or encoding.
  constexpr int kTolerance = 64;
  for (int bytesPerPixel : {3, 4}) {
    SCOPED_TRACE(bytesPerPixel);
    // Bottom-up rows as a DIB stores them: the top row is the last one.
    const size_t stride = (size_t(width) * bytesPerPixel + 3) / 4 * 4;
    std::vector<BYTE> dib(stride * height, 0xEE);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        BYTE* px = dib.data() + size_t(height - 1 - y) * stride + size_t(x) * bytesPerPixel;
        const BYTE* in = rgb.data() + (size_t(y) * width + x) * 3;
        px[0] = in[2], px[1] = in[1], px[2] = in[0];
      }
    std::vector<BYTE> L(size_t(width * height) * 2), a(L.size()), b(L.size());
    ASSERT_TRUE(BgrRowsToLab16Planes(dib.data() + (height - 1) * stride, -ptrdiff_t(stride), width, height,
                                     bytesPerPixel, L.data(), a.data(), b.data()));
    for (size_t i = 0; i < size_t(width * height); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(LabPlanesSample(L, i), expected[i * 3], kTolerance);
      EXPECT_NEAR(LabPlanesSample(a, i), expected[i * 3 + 1], kTolerance);
      EXPECT_NEAR(LabPlanesSample(b, i), expected[i * 3 + 2], kTolerance);
    }
    std::vector<BYTE> back(rgb.size());
    ASSERT_TRUE(Lab16PlanesToRgb(L.data(), a.data(), b.data(), size_t(width * height), back.data()));
    for (size_t i = 0; i < rgb.size(); ++i) EXPECT_NEAR(back[i], rgb[i], 1) << i;
  }
}

TEST(LabPlanes, LeaveOutPlanesNotAskedFor) {
  const BYTE bgr[4] = {0, 0, 255, 0};
  std::vector<BYTE> L(2, 0xAB), b(2, 0xAB);
  ASSERT_TRUE(BgrRowsToLab16Planes(bgr, 4, 1, 1, 3, L.data(), nullptr, b.data()));
  EXPECT_NE(LabPlanesSample(L, 0), 0xABAB);
  EXPECT_NE(LabPlanesSample(b, 0), 0xABAB);
  EXPECT_TRUE(BgrRowsToLab16Planes(bgr, 4, 1, 1, 3, nullptr, nullptr, nullptr));
}

TEST(LabPlanes, RefuseBadArguments) {
  const BYTE bgr[16] = {};
  BYTE plane[16] = {};
  EXPECT_FALSE(BgrRowsToLab16Planes(nullptr, 4, 1, 1, 3, plane, plane, plane));
  EXPECT_FALSE(BgrRowsToLab16Planes(bgr, 4, 1, 1, 2, plane, plane, plane));
  EXPECT_FALSE(BgrRowsToLab16Planes(bgr, 4, -1, 1, 3, plane, plane, plane));
  EXPECT_FALSE(BgrRowsToLab16Planes(bgr, 2, 2, 2, 3, plane, plane, plane));  // rows overlap
  BYTE rgb[3] = {};
  EXPECT_FALSE(Lab16PlanesToRgb(plane, nullptr, plane, 1, rgb));
  EXPECT_FALSE(Lab16PlanesToRgb(plane, plane, plane, 1, nullptr));
}

TEST(LabWhitePoint, WarmToColdInsideTheDaylightRangeOnly) {
  for (int kelvin : {3999, 25001, 0, -5000}) {
    BYTE rgb[3] = {1, 2, 3};
    EXPECT_FALSE(WhitePointOfTemperature(kelvin, rgb)) << kelvin;
    EXPECT_EQ(rgb[0], 1);
    EXPECT_EQ(rgb[2], 3);
  }
  // The identity profile's white is the D50 connection space: about 5000 K
  // is neutral, lower ones warmer, higher ones colder.
  BYTE neutral[3];
  ASSERT_TRUE(WhitePointOfTemperature(5000, neutral));
  EXPECT_NEAR(neutral[0], neutral[2], 8);
  int lastRed = 256, lastBlue = -1;
  for (int kelvin : {4000, 5000, 6500, 9300, 25000}) {
    SCOPED_TRACE(kelvin);
    BYTE rgb[3];
    ASSERT_TRUE(WhitePointOfTemperature(kelvin, rgb));
    EXPECT_LE(rgb[0], lastRed);
    EXPECT_GE(rgb[2], lastBlue);
    lastRed = rgb[0], lastBlue = rgb[2];
  }
  EXPECT_LT(lastRed, 200);
}
