/*
 * Checks where an alpha mask lives and when it can be set, read and removed. Below 32 bits and at
 * 48 it is a separate top-down plane with its own pointer; at 32 bits it is the fourth byte of
 * each pixel and that pointer is null. Each test makes a plain picture, sets a mask and reads it
 * back, through a copy or in place.
 */
#include <gtest/gtest.h>

#include "ImagingTestSession.h"

using namespace plat::img;
using imaging_test::OwnedSession;

TEST(SdkMask, MasksStayApartBelowThirtyTwoBits) {
  for (int bits : {8, 24, 48}) {
    SCOPED_TRACE(bits);
    OwnedSession s;
    ASSERT_EQ(NewPicture(s, 3, 2, RGB(9, 9, 9)), 1);
    // A new picture starts at 24 bits, so only the other two depths need a conversion.
    if (bits == 8) {
      ASSERT_EQ(ConvertToGrey(s), 1);
    }
    if (bits == 48) {
      ASSERT_EQ(IncreaseDepth(s, 48), 1);
    }
    EXPECT_FALSE(HasAlphaMask(s));
    EXPECT_EQ(GetAlphaMaskPtr(s), nullptr);
    std::vector<BYTE> mask;
    EXPECT_EQ(GetAlphaMask(s, mask), 0);
    EXPECT_EQ(GetLastErrorText(s), CString(u"the picture has no alpha mask"));
    const BYTE bytes[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(SetAlphaMask(s, bytes, 6), 1);
    EXPECT_TRUE(HasAlphaMask(s));
    ASSERT_EQ(GetAlphaMask(s, mask), 1);
    EXPECT_EQ(mask, std::vector<BYTE>(bytes, bytes + 6));
    // Read in place, the same bytes top-down.
    const BYTE* stored = GetAlphaMaskPtr(s);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(std::vector<BYTE>(stored, stored + 6), mask);
    PictureInfo info;
    ASSERT_EQ(GetPictureInfo(s, info), 1);
    // Adding a mask must not turn the picture into a 32-bit one.
    EXPECT_EQ(info.bitsPerPixel, bits);
    ASSERT_EQ(RemoveAlphaMask(s), 1);
    EXPECT_FALSE(HasAlphaMask(s));
    EXPECT_EQ(GetAlphaMaskPtr(s), nullptr);
  }
}

TEST(SdkMask, MismatchedSizesAreRefusedAndChangeNothing) {
  OwnedSession s;
  ASSERT_EQ(NewPicture(s, 3, 2, RGB(0, 0, 0)), 1);
  const BYTE old[6] = {7, 7, 7, 7, 7, 7};
  ASSERT_EQ(SetAlphaMask(s, old, 6), 1);
  const BYTE bytes[7] = {};
  // The picture needs 3 x 2 = 6 bytes; the sizes tried are none, one too few and one too many.
  for (size_t size : {size_t(0), size_t(5), size_t(7)}) {
    SCOPED_TRACE(size);
    EXPECT_EQ(SetAlphaMask(s, bytes, size), 0);
    EXPECT_EQ(GetLastErrorText(s), CString(u"the mask's size does not match the picture"));
  }
  // A null mask is refused even with the right size, and the old mask must survive this call as
  // well.
  EXPECT_EQ(SetAlphaMask(s, nullptr, 6), 0);
  std::vector<BYTE> mask;
  ASSERT_EQ(GetAlphaMask(s, mask), 1);
  EXPECT_EQ(mask, std::vector<BYTE>(old, old + 6));
}

TEST(SdkMask, ThirtyTwoBitsAlwaysHaveAMaskAndLoseTheFourthByteWithIt) {
  OwnedSession s;
  ASSERT_EQ(NewPicture(s, 2, 1, RGB(1, 2, 3)), 1);
  ASSERT_EQ(IncreaseDepth(s, 32), 1);
  // No mask was set, yet there is one: the raise fills the fourth byte.
  EXPECT_TRUE(HasAlphaMask(s));
  const BYTE bytes[2] = {0, 99};
  ASSERT_EQ(SetAlphaMask(s, bytes, 2), 1);
  EXPECT_EQ(GetBitsPtr(s)[7], 99);  // the fourth byte of the second pixel
  EXPECT_EQ(GetAlphaMaskPtr(s), nullptr);  // no mask apart: it is in the rows
  // A 32-bit picture cannot be without a mask, so removing it takes the picture down to 24 bits.
  ASSERT_EQ(RemoveAlphaMask(s), 1);
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(s, info), 1);
  EXPECT_EQ(info.bitsPerPixel, 24);
  EXPECT_FALSE(HasAlphaMask(s));
  WORD rgb[3];
  ASSERT_EQ(GetPixel(s, 1, 0, rgb), 1);
  // Blue of the second pixel, read after the fourth bytes are gone, shows that the colours were
  // repacked correctly.
  EXPECT_EQ(rgb[2], 3);
}
