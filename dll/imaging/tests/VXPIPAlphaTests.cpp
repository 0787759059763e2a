/*
 * Checks how VXPIP creates, fills, inverts, copies and exports its 8-bit alpha mask. The helpers
 * build a small picture from plain bytes and read the mask back as a vector, one byte a pixel with
 * the top row first, so the tests can compare whole masks at once. Most pictures are 3 x 2, which
 * makes a mask six bytes long. Several tests go on changing one picture, so their steps depend on
 * the order they stand in.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imaging/VXPIP.h"

namespace {

VXBlob VXPIPAlphaTestsBlob(const std::vector<BYTE>& bytes) {
  VXBlob blob;
  blob.Create(UINT(bytes.size()), bytes.data());
  return blob;
}

std::vector<BYTE> VXPIPAlphaTestsMask(const VXPIP& pip) {
  VXBlob mask;
  // A picture without a mask gives an empty vector, so a comparison with an expected mask fails
  // instead of reading an empty blob.
  if (!pip.GetAlphaMask(mask)) return {};
  return std::vector<BYTE>(mask.Buffer(), mask.Buffer() + mask.Size());
}

// A 24-bit picture without mask, from R, G, B samples of 3 x 2 pixels.
void VXPIPAlphaTestsPicture(VXPIP& pip, const std::vector<BYTE>& rgb) {
  VXBlob samples = VXPIPAlphaTestsBlob(rgb);
  // The fatal assertion needs a function returning void, which is why the picture is handed in by
  // reference.
  ASSERT_TRUE(pip.SetImage16(samples, 3, 2, 24));
}

TEST(VXPIPAlpha, FillRectWithoutMaskLeavesTheRestTransparent) {
  VXPIP pip;
  VXPIPAlphaTestsPicture(pip, std::vector<BYTE>(18, 40));
  VXBlob none;
  EXPECT_FALSE(pip.GetAlphaMask(none));
  // Reaches beyond the right and bottom edges: only the part inside changes.
  ASSERT_TRUE(pip.FillAlphaMask(CRect(1, 1, 9, 9), 255));
  // The right and bottom edges of a CRect are exclusive, so of the 3 x 2 pixels only columns 1 and
  // 2 of row 1 are covered: indices 4 and 5.
  EXPECT_EQ(VXPIPAlphaTestsMask(pip), (std::vector<BYTE>{0, 0, 0, 0, 255, 255}));
  // Over an existing mask, from before the left and top edges.
  ASSERT_TRUE(pip.FillAlphaMask(CRect(-2, -2, 1, 1), 7));
  // The part inside the picture is the single pixel at column 0, row 0.
  EXPECT_EQ(VXPIPAlphaTestsMask(pip), (std::vector<BYTE>{7, 0, 0, 0, 255, 255}));
  ASSERT_TRUE(pip.FillAlphaMask(BYTE(9)));
  EXPECT_EQ(VXPIPAlphaTestsMask(pip), std::vector<BYTE>(6, 9));
}

TEST(VXPIPAlpha, ColourKeyWithTolerance) {
  // Top row first: the mask is top-down while the DIB it is read from is bottom-up.
  const std::vector<BYTE> rgb = {10, 20, 30, 15, 25, 35, 21, 20, 30,    //
                                 10, 20, 30, 0,  0,  0,  255, 255, 255};
  struct {
    COLORREF key;
    BYTE tolerance;
    std::vector<BYTE> mask;
  } const cases[] = {
      {RGB(10, 20, 30), 0, {0, 255, 255, 0, 255, 255}},
      {RGB(10, 20, 30), 10, {0, 0, 255, 0, 255, 255}},
      {RGB(15, 25, 35), 0, {255, 0, 255, 255, 255, 255}},
      {RGB(250, 250, 250), 10, {255, 255, 255, 255, 255, 0}},  // the range stops at 255
      {RGB(5, 5, 5), 5, {255, 255, 255, 255, 0, 255}},         // and at 0
  };
  // Pixels that match the key become 0 and the others 255. Key (10, 20, 30) with tolerance 10
  // accepts red 0 to 20, green 10 to 30 and blue 20 to 40, so (15, 25, 35) matches while (21, 20,
  // 30) misses by one step of red.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << int(c.tolerance));
    VXPIP pip;
    VXPIPAlphaTestsPicture(pip, rgb);
    ASSERT_TRUE(pip.FillAlphaMaskFromColor(c.key, c.tolerance));
    EXPECT_EQ(VXPIPAlphaTestsMask(pip), c.mask);
  }
}

TEST(VXPIPAlpha, ColourKeyRaisesAGreyPicture) {
  VXPIP pip;
  ASSERT_TRUE(pip.Create(2, 2, 8, RGB(50, 50, 50)));
  ASSERT_TRUE(pip.FillAlphaMaskFromColor(RGB(50, 50, 50), 0));
  // The 8-bit picture has been converted to 24 bits by the colour key call.
  EXPECT_EQ(pip.BPP(), 24);
  EXPECT_EQ(VXPIPAlphaTestsMask(pip), std::vector<BYTE>(4, 0));
}

TEST(VXPIPAlpha, Inversions) {
  VXPIP pip;
  VXBlob bytes = VXPIPAlphaTestsBlob({0, 55, 200, 255});
  EXPECT_TRUE(pip.InvertAlphaMask(bytes));
  EXPECT_EQ(std::vector<BYTE>(bytes.Buffer(), bytes.Buffer() + 4), (std::vector<BYTE>{255, 200, 55, 0}));

  VXPIPAlphaTestsPicture(pip, std::vector<BYTE>(18, 1));
  EXPECT_FALSE(pip.InvertAlphaMask());  // no mask yet
  ASSERT_TRUE(pip.FillAlphaMask(CRect(0, 0, 2, 1), 200));
  ASSERT_TRUE(pip.InvertAlphaMask());
  // The two filled pixels go from 200 to 255 - 200 = 55, and the four that the fill left at 0
  // become 255.
  EXPECT_EQ(VXPIPAlphaTestsMask(pip), (std::vector<BYTE>{55, 55, 255, 255, 255, 255}));
}

TEST(VXPIPAlpha, SetAndCopyRefuseMasksOfAnotherSize) {
  VXPIP pip;
  ASSERT_TRUE(pip.Create(3, 2, 24, RGB(0, 0, 0)));
  ASSERT_TRUE(pip.FillAlphaMask(BYTE(77)));
  VXBlob empty;
  // An empty blob is accepted and changes nothing, unlike a blob of a wrong size.
  EXPECT_TRUE(pip.SetAlphaMask(empty));
  EXPECT_EQ(VXPIPAlphaTestsMask(pip), std::vector<BYTE>(6, 77));
  // Six bytes are right for 3 x 2; 5 and 7 miss by one on either side, and each refusal must keep
  // the old mask.
  for (size_t size : {1u, 5u, 7u, 600u}) {
    SCOPED_TRACE(size);
    VXBlob wrong = VXPIPAlphaTestsBlob(std::vector<BYTE>(size, 1));
    EXPECT_FALSE(pip.SetAlphaMask(wrong));
    EXPECT_EQ(pip.GetLastError(), VXPIP::eErrorArgument);
    EXPECT_EQ(VXPIPAlphaTestsMask(pip), std::vector<BYTE>(6, 77));
  }
  VXBlob right = VXPIPAlphaTestsBlob({1, 2, 3, 4, 5, 6});
  ASSERT_TRUE(pip.SetAlphaMask(right));
  EXPECT_EQ(VXPIPAlphaTestsMask(pip), (std::vector<BYTE>{1, 2, 3, 4, 5, 6}));

  VXPIP larger, same, withoutMask;
  ASSERT_TRUE(larger.Create(4, 2, 24, RGB(0, 0, 0)));
  EXPECT_FALSE(pip.CopyAlphaMask(larger));
  EXPECT_EQ(VXPIPAlphaTestsMask(pip), (std::vector<BYTE>{1, 2, 3, 4, 5, 6}));
  VXPIPAlphaTestsPicture(withoutMask, std::vector<BYTE>(18, 0));
  EXPECT_FALSE(pip.CopyAlphaMask(withoutMask));
  // The depth differs from the source's 24 bits on purpose: the width and height have to agree,
  // the depth does not.
  ASSERT_TRUE(same.Create(3, 2, 32, RGB(0, 0, 0)));
  ASSERT_TRUE(same.CopyAlphaMask(pip));
  EXPECT_EQ(VXPIPAlphaTestsMask(same), (std::vector<BYTE>{1, 2, 3, 4, 5, 6}));
}

TEST(VXPIPAlpha, MaskAsAPictureAndBack) {
  struct {
    int bits;
    int maskBits;
  } const cases[] = {{24, 8}, {32, 16}, {48, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    VXPIP pip;
    ASSERT_TRUE(pip.Create(3, 2, c.bits, RGB(9, 9, 9)));
    VXBlob values = VXPIPAlphaTestsBlob({0, 1, 127, 128, 254, 255});
    ASSERT_TRUE(pip.SetAlphaMask(values));
    VXPIP mask;
    ASSERT_TRUE(pip.GetAlphaMask(mask));
    EXPECT_EQ(mask.BPP(), c.maskBits);
    EXPECT_TRUE(mask.IsGray());
    VXBlob samples;
    ASSERT_TRUE(mask.GetImage16(samples));
    ASSERT_EQ(samples.Size(), 6u * (c.maskBits / 8));
    if (c.maskBits == 16) {
      WORD third;
      std::memcpy(&third, samples.Buffer() + 4, 2);
      // The third sample starts at byte 4. Multiplying by 257 spreads a byte over 16 bits so that
      // 255 becomes 65535; here 127 becomes 32639.
      EXPECT_EQ(third, 127 * 257);
    }
    VXPIP other;
    ASSERT_TRUE(other.Create(3, 2, 24, RGB(0, 0, 0)));
    ASSERT_TRUE(other.SetAlphaMask(mask));
    EXPECT_EQ(VXPIPAlphaTestsMask(other), (std::vector<BYTE>{0, 1, 127, 128, 254, 255}));
    VXPIP small;
    ASSERT_TRUE(small.Create(2, 2, 24, RGB(0, 0, 0)));
    EXPECT_FALSE(small.SetAlphaMask(mask));
  }
}

TEST(VXPIPAlpha, MakeAlphaMaskGivesAGreyCopy) {
  VXPIP pip, mask;
  ASSERT_TRUE(pip.Create(4, 3, 24, RGB(200, 100, 50)));
  ASSERT_TRUE(pip.MakeAlphaMask(mask));
  EXPECT_TRUE(mask.IsGray());
  EXPECT_EQ(mask.BPP(), 8);
  EXPECT_EQ(mask.Width(), 4);
  COLORREF color;
  ASSERT_TRUE(mask.GetPixelColor(CPoint(3, 2), color));
  // The usual luma weights give 0.299 * 200 + 0.587 * 100 + 0.114 * 50 = 124.2, hence 124.
  EXPECT_EQ(color, RGB(124, 124, 124));
  // The source keeps its depth, as only the copy turns grey.
  EXPECT_EQ(pip.BPP(), 24);
  VXPIP empty;
  EXPECT_FALSE(empty.MakeAlphaMask(mask));
}

}  // namespace
