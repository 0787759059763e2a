/*
 * Checks how a picture changes its sample depth: raising it, turning it grey and dropping 16-bit
 * precision. Each test loads a few hand-picked samples, converts them and compares depth, samples
 * and mask with values worked out by hand. Colour moves between 24, 32 and 48 bits and grey
 * between 8 and 16. A mask must survive each move, whether held apart or in the fourth byte.
 */
#include <gtest/gtest.h>

#include "ImagingTestSession.h"

using namespace plat::img;
using imaging_test::LoadRgb;
using imaging_test::OwnedSession;

namespace {

// Returns -1 when there is no information, which matches no real depth, so a failed read shows up
// as a mismatch.
int DepthOf(Session s) {
  PictureInfo info;
  return GetPictureInfo(s, info) == 1 ? info.bitsPerPixel : -1;
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one.
std::vector<BYTE> DepthSamples(Session s) {
  std::vector<BYTE> samples;
  EXPECT_EQ(GetSamples(s, samples), 1);
  return samples;
}

}  // namespace

TEST(SdkDepth, RaisesKeepTheColoursAndNeverLower) {
  const std::vector<BYTE> rgb = {0, 128, 255, 7, 8, 9};
  // A request below the current depth succeeds and changes nothing: 48 -> 24 returns 1 and stays
  // at 48.
  struct Case {
    int from, to, expected;
  } cases[] = {
      {24, 32, 32}, {24, 48, 48}, {24, 16, 24}, {32, 24, 32}, {32, 48, 48}, {48, 24, 48}, {24, 24, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    OwnedSession s;
    ASSERT_TRUE(LoadRgb(s, 2, 1, rgb));
    if (c.from != 24) {
      ASSERT_EQ(IncreaseDepth(s, c.from), 1);
    }
    ASSERT_EQ(IncreaseDepth(s, c.to), 1);
    EXPECT_EQ(DepthOf(s), c.expected);
    for (int x = 0; x < 2; ++x) {
      WORD p[3];
      ASSERT_EQ(GetPixel(s, x, 0, p), 1);
      // 128 becomes 128 x 257 = 32896, which is 0x8080, and 255 becomes exactly 65535.
      const WORD scale = c.expected == 48 ? 257 : 1;  // 8-bit values widen to the full 16-bit range
      EXPECT_EQ(p[0], rgb[x * 3] * scale);
      EXPECT_EQ(p[1], rgb[x * 3 + 1] * scale);
      EXPECT_EQ(p[2], rgb[x * 3 + 2] * scale);
    }
  }
}

TEST(SdkDepth, ThirtyTwoBitsTakeTheMaskOrAnOpaqueOne) {
  OwnedSession plain, masked;
  ASSERT_TRUE(LoadRgb(plain, 2, 1, {1, 2, 3, 4, 5, 6}));
  ASSERT_TRUE(LoadRgb(masked, 2, 1, {1, 2, 3, 4, 5, 6}));
  const BYTE mask[2] = {10, 20};
  // The mask goes in while the picture still has 24 bits, so the raise itself must weave it into
  // the pixels. The unmasked picture gets 255 there.
  ASSERT_EQ(SetAlphaMask(masked, mask, 2), 1);
  ASSERT_EQ(IncreaseDepth(plain, 32), 1);
  ASSERT_EQ(IncreaseDepth(masked, 32), 1);
  EXPECT_EQ(DepthSamples(plain), (std::vector<BYTE>{1, 2, 3, 255, 4, 5, 6, 255}));
  EXPECT_EQ(DepthSamples(masked), (std::vector<BYTE>{1, 2, 3, 10, 4, 5, 6, 20}));
  // 32 -> 48 moves the mask apart again.
  ASSERT_EQ(IncreaseDepth(masked, 48), 1);
  std::vector<BYTE> back;
  ASSERT_EQ(GetAlphaMask(masked, back), 1);
  EXPECT_EQ(back, (std::vector<BYTE>{10, 20}));
}

TEST(SdkDepth, SixteenBitsOnlyForGrey) {
  OwnedSession colour;
  ASSERT_TRUE(LoadRgb(colour, 1, 1, {1, 2, 3}));
  EXPECT_EQ(IncreaseDepth(colour, 16), 1);  // 24 bits already exceed 16
  // An unknown depth is refused even though 12 is below the current 24; it does not count as a
  // lowering request.
  EXPECT_EQ(IncreaseDepth(colour, 12), 0);
  EXPECT_EQ(GetLastErrorText(colour), CString(u"the depth is not supported"));

  OwnedSession grey;
  const BYTE samples[2] = {0x12, 0xFF};
  ASSERT_EQ(LoadSamples(grey, samples, 2, 2, 1, 8), 1);
  ASSERT_EQ(IncreaseDepth(grey, 16), 1);
  EXPECT_EQ(DepthOf(grey), 16);
  const std::vector<BYTE> wide = DepthSamples(grey);
  ASSERT_EQ(wide.size(), 4u);
  WORD values[2];
  // Copied out rather than cast, since a byte buffer should not be read through a WORD pointer.
  // The byte is repeated in both halves, 0x12 to 0x1212, so 0xFF reaches full white.
  std::memcpy(values, wide.data(), 4);
  EXPECT_EQ(values[0], 0x1212);
  EXPECT_EQ(values[1], 0xFFFF);
}

TEST(SdkDepth, GreyConversionRoundsTheLuminanceAndKeepsTheMask) {
  OwnedSession s;
  // Luminance 0.299 R + 0.587 G + 0.114 B: 76.245, 149.685, 29.07, 128.0 -> 76, 150, 29, 128.
  ASSERT_TRUE(LoadRgb(s, 4, 1, {255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128}));
  const BYTE mask[4] = {0, 1, 2, 3};
  ASSERT_EQ(SetAlphaMask(s, mask, 4), 1);
  // Puts the mask into the fourth byte, so the grey conversion has to take it out again and keep
  // it beside the 8-bit samples.
  ASSERT_EQ(IncreaseDepth(s, 32), 1);
  ASSERT_EQ(ConvertToGrey(s), 1);
  EXPECT_EQ(DepthOf(s), 8);
  EXPECT_EQ(DepthSamples(s), (std::vector<BYTE>{76, 150, 29, 128}));
  std::vector<BYTE> back;
  ASSERT_EQ(GetAlphaMask(s, back), 1);
  EXPECT_EQ(back, std::vector<BYTE>(mask, mask + 4));
}

TEST(SdkDepth, FortyEightBitsTurnSixteenBitGreyAndLoseThePrecisionOnRequest) {
  OwnedSession s;
  const WORD samples[6] = {0xFFFF, 0, 0, 0x1000, 0x2000, 0x3000};
  ASSERT_EQ(LoadSamples(s, reinterpret_cast<const BYTE*>(samples), sizeof samples, 2, 1, 48), 1);
  ASSERT_EQ(ConvertToGrey(s), 1);
  EXPECT_EQ(DepthOf(s), 16);
  const std::vector<BYTE> grey = DepthSamples(s);
  WORD values[2];
  std::memcpy(values, grey.data(), 4);
  EXPECT_EQ(values[0], 19595);  // 0.299 x 65535 = 19594.97
  EXPECT_EQ(values[1], 7434);   // 0.299 x 4096 + 0.587 x 8192 + 0.114 x 12288 = 7434.2
  // Keeps the high byte without rounding: 19595 >> 8 = 76 and 7434 >> 8 = 29.
  ASSERT_EQ(Remove16BitPrecision(s), 1);
  EXPECT_EQ(DepthOf(s), 8);
  EXPECT_EQ(DepthSamples(s), (std::vector<BYTE>{19595 >> 8, 7434 >> 8}));

  // Loading again replaces the grey picture in the same session, so the colour case starts from
  // full 48-bit samples.
  ASSERT_EQ(LoadSamples(s, reinterpret_cast<const BYTE*>(samples), sizeof samples, 2, 1, 48), 1);
  ASSERT_EQ(Remove16BitPrecision(s), 1);
  EXPECT_EQ(DepthOf(s), 24);
  EXPECT_EQ(DepthSamples(s), (std::vector<BYTE>{0xFF, 0, 0, 0x10, 0x20, 0x30}));
}

TEST(SdkDepth, OperationsWithoutPictureFail) {
  OwnedSession s;
  // The session never held a picture. The list runs all three calls before the loop looks at a
  // result.
  for (int result : {IncreaseDepth(s, 24), ConvertToGrey(s), Remove16BitPrecision(s)}) {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(GetLastErrorText(s), CString(u"no picture"));
  }
}
