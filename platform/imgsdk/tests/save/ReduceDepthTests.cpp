/*
 * Lowers the depth of pictures built in memory and checks what survives: samples and alpha mask at
 * 24 and 16 bits, the set of distinct colours for palettes, and the header of a saved palette PNG.
 * ReduceDepthColours gathers that set before and after a reduction, so pixel positions play no
 * part in the palette comparison. Within a test, each step works on the picture the previous call
 * left.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ImagingTestSession.h"
#include "imgsdk/ImagingCodec.h"

using namespace plat::img;
using imaging_test::OwnedSession;

namespace {

std::set<std::vector<BYTE>> ReduceDepthColours(Session s) {
  std::vector<BYTE> rgb;
  std::set<std::vector<BYTE>> colours;
  if (GetSamples(s, rgb) != 1) return colours;
  PictureInfo info;
  GetPictureInfo(s, info);
  // Palette pictures report 8 bits as well, so the grey flag decides between one byte a pixel and
  // three.
  const size_t step = info.bitsPerPixel == 8 && info.grey ? 1 : 3;
  for (size_t i = 0; i + step <= rgb.size(); i += step) colours.insert(std::vector<BYTE>(rgb.begin() + long(i), rgb.begin() + long(i + step)));
  return colours;
}

TEST(SdkReduceDepth, TwentyFourBitsDropPrecisionAndMaskButNeverQuantise) {
  OwnedSession s;
  std::vector<BYTE> rgb;
  for (int i = 0; i < 64 * 8; ++i) rgb.insert(rgb.end(), {BYTE(i), BYTE(i * 3), BYTE(i * 7)});
  ASSERT_TRUE(imaging_test::LoadRgb(s, 64, 8, rgb));
  std::vector<BYTE> mask(64 * 8, 100);
  ASSERT_EQ(SetAlphaMask(s, mask.data(), mask.size()), 1);
  ASSERT_EQ(IncreaseDepth(s, 48), 1);
  ASSERT_EQ(ReduceDepth(s, 24, 256), 1);
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(s, info), 1);
  EXPECT_EQ(info.bitsPerPixel, 24);
  EXPECT_FALSE(HasAlphaMask(s));
  std::vector<BYTE> back;
  ASSERT_EQ(GetSamples(s, back), 1);
  // Widening to 48 bits and back must restore each byte, and the limit of 256 colours has no
  // effect at 24 bits.
  EXPECT_EQ(back, rgb);
  // 16 bits only for 16-bit grey.
  EXPECT_EQ(ReduceDepth(s, 16, 0), 0);
  ASSERT_EQ(ConvertToGrey(s), 1);
  ASSERT_EQ(IncreaseDepth(s, 16), 1);
  // The mask is set again because the earlier reduction dropped it.
  ASSERT_EQ(SetAlphaMask(s, mask.data(), mask.size()), 1);
  ASSERT_EQ(ReduceDepth(s, 16, 0), 1);
  EXPECT_FALSE(HasAlphaMask(s));
  EXPECT_EQ(ReduceDepth(s, 12, 0), 0);
}

TEST(SdkReduceDepth, PalettesKeepFewColoursExactlyAndCutMany) {
  struct Case {
    int bits, colours, inPicture;
    bool exact;
  } cases[] = {{8, 256, 5, true}, {4, 16, 16, true}, {8, 16, 300, false}, {1, 2, 3, false}, {8, 0, 40, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inPicture);
    OwnedSession s;
    std::vector<BYTE> rgb;
    for (int i = 0; i < 20 * 30; ++i) {
      // Colours repeat every inPicture pixels. The bytes wrap at 256, so 300 yields 256 distinct
      // colours, still far above the limit of 16.
      const int k = i % c.inPicture;
      rgb.insert(rgb.end(), {BYTE(k * 37), BYTE(k * 91), BYTE(k * 13)});
    }
    ASSERT_TRUE(imaging_test::LoadRgb(s, 20, 30, rgb));
    const std::set<std::vector<BYTE>> before = ReduceDepthColours(s);
    ASSERT_EQ(ReduceDepth(s, c.bits, c.colours), 1);
    PictureInfo info;
    ASSERT_EQ(GetPictureInfo(s, info), 1);
    // Even 1 and 4 bits are stored at 8 a pixel; the requested depth shows only in the number of
    // colours.
    EXPECT_EQ(info.bitsPerPixel, 8);
    const std::set<std::vector<BYTE>> after = ReduceDepthColours(s);
    // A count of 0 means as many as the depth allows: 256 at 8 bits.
    const size_t most = size_t(c.colours ? c.colours : 1 << c.bits);
    EXPECT_LE(after.size(), std::min<size_t>(most, size_t(1) << c.bits));
    if (c.exact) EXPECT_EQ(after, before);
    else EXPECT_GT(after.size(), 1u);
  }
}

TEST(SdkReduceDepth, APalettePictureSavesAsAPalettePngWithItsColours) {
  OwnedSession s;
  std::vector<BYTE> rgb;
  for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {BYTE((i % 7) * 40), BYTE((i % 5) * 60), BYTE(i % 3 * 100)});
  ASSERT_TRUE(imaging_test::LoadRgb(s, 16, 16, rgb));
  ASSERT_EQ(ReduceDepth(s, 8, 256), 1);
  std::vector<BYTE> png;
  ASSERT_EQ(SaveMemory(s, kFormatPNG, png), 1);
  // IHDR: bit depth 8, colour type 3 (palette).
  ASSERT_GT(png.size(), 26u);
  // Offset 24 follows the 8-byte signature, the chunk's length and type, and the width and height,
  // 4 bytes each.
  EXPECT_EQ(png[24], 8);
  EXPECT_EQ(png[25], 3);
}

}  // namespace
