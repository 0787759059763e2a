#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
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
    std::ofstream out(input);
    for (UINT i = 0; i + 2 < rgb.Size(); i += 3)
      out << int(rgb.Buffer()[i]) << ' ' << int(rgb.Buffer()[i + 1]) << ' ' << int(rgb.Buffer()[i + 2]) << '\n';
  }
  std::istringstream text(
      testsupport::ToolOutput({"transicc", "-i*sRGB", "-o*Lab2", "-t3", "-e", "-w", "-n"}, input));
  std::vector<int> lab;
  for (int v; text >> v;) lab.push_back(v);
  return lab;
}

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
  VXBlob rgb;
  ASSERT_TRUE(pip.GetImage16(rgb));
  const std::vector<int> expected = VXColorTestsTransicc(rgb);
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
    if (bits == 32) {
      ASSERT_TRUE(deeper.FillAlphaMask(CRect(0, 0, 5, 5), 7));
    }
    VXBlob L, a, b;
    ASSERT_TRUE(color.ToLAB16(&deeper, &L, &a, &b));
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
  shortPlane.Create(L.Size() - 1, L.Buffer());
  struct {
    int width, height;
    const VXBlob *l, *a, *b;
  } const cases[] = {{4, 3, &shortPlane, &a, &b}, {4, 3, &L, &shortPlane, &b}, {4, 3, &L, &a, &shortPlane},
                     {5, 3, &L, &a, &b},          {4, -3, &L, &a, &b}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    EXPECT_FALSE(color.FromLAB16(&pip, c.width, c.height, *c.l, *c.a, *c.b));
    EXPECT_EQ(pip.Width(), 4);
    EXPECT_EQ(vxpiptest::MaxDifference(pip, original), 0);
  }
  EXPECT_FALSE(color.FromLAB16(nullptr, 4, 3, L, a, b));
}
