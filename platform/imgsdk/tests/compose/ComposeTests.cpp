/*
 * Checks the operations that put pictures together or change their canvas: copying a rectangle,
 * merging with opacity, flattening transparency, enlarging and filling. Each case builds small
 * pictures in sessions of its own, runs one operation and reads single pixels and mask values back
 * through the helpers. The gradient gives neighbouring pixels different colours, so a probe shows
 * which source pixel landed there, while plain targets show what was left untouched. Colour and
 * mask are checked separately, because an operation may change one and must keep the other.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ImagingTestSession.h"
#include "imgsdk/ImagingCompose.h"

using namespace plat::img;
using imaging_test::OwnedSession;

namespace {

// A picture whose pixel (x, y) is (10x, 10y, 200), as 8-bit RGB samples.
bool ComposeGradient(Session session, int width, int height) {
  // Values are cut to a byte, so 10x stays distinct only up to x = 25 (250), and 26 would wrap to
  // 4. The pictures here are much smaller.
  std::vector<BYTE> rgb;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rgb.insert(rgb.end(), {BYTE(10 * x), BYTE(10 * y), BYTE(200)});
  return imaging_test::LoadRgb(session, width, height, rgb);
}

// A failed read returns a value that RGB cannot produce, since RGB leaves the top byte zero, so it
// never equals an expected colour. RGB also keeps only the low byte of each channel, which is why
// the 48-bit checks call GetPixel directly.
COLORREF ComposePixel(Session session, int x, int y) {
  WORD rgb[3] = {};
  if (GetPixel(session, x, y, rgb) != 1) return COLORREF(0xFFFFFFFF);
  return RGB(rgb[0], rgb[1], rgb[2]);
}

// The mask has one byte per pixel, row after row without padding, so (x, y) is at y * width + x. A
// failed read also gives 0.
BYTE ComposeMask(Session session, int x, int y) {
  std::vector<BYTE> mask;
  PictureInfo info;
  if (GetAlphaMask(session, mask) != 1 || GetPictureInfo(session, info) != 1) return 0;
  return mask[size_t(y) * size_t(info.width) + size_t(x)];
}

}  // namespace

TEST(SdkCompose, CopyRectLandsClippedOnEverySideAndLeavesTheRest) {
  struct Case {
    int x, y, left, top, width, height;
    int probeX, probeY;  // a target pixel that must now hold the source pixel below
    int fromX, fromY;
    int untouchedX, untouchedY;
  };
  // Clipping must keep the offset between source and target. In the second case x = -2 drops
  // source columns 0 and 1, so source (2, 0) lands at target (0, 0), and column 2 is already
  // outside the copy. In the last one the rectangle starts at (-3, -1), so source (0, 0) lands at
  // (3, 1) and not in the corner.
  const Case cases[] = {
      {2, 1, 0, 0, 3, 2, 2, 1, 0, 0, 5, 1},     // inside
      {-2, 0, 0, 0, 4, 4, 0, 0, 2, 0, 2, 0},    // cut on the left of the target
      {6, 4, 1, 1, 5, 5, 7, 5, 2, 2, 5, 4},     // cut at the target's right and bottom
      {0, 0, -3, -1, 5, 5, 3, 1, 0, 0, 2, 0},   // a rectangle starting before the source
  };
  for (const Case& c : cases) {
    OwnedSession target, source;
    ASSERT_EQ(NewPicture(target, 8, 6, RGB(1, 2, 3)), 1);
    ASSERT_TRUE(ComposeGradient(source, 6, 6));
    ASSERT_EQ(CopyRect(target, c.x, c.y, source, c.left, c.top, c.width, c.height), 1);
    EXPECT_EQ(ComposePixel(target, c.probeX, c.probeY), ComposePixel(source, c.fromX, c.fromY)) << c.x << "," << c.y;
    EXPECT_EQ(ComposePixel(target, c.untouchedX, c.untouchedY), RGB(1, 2, 3)) << c.x << "," << c.y;
    // Neither picture has a mask, so the copy must not create one.
    EXPECT_FALSE(HasAlphaMask(target));
  }
  // Nothing left to copy is a success that changes nothing.
  OwnedSession target, source;
  ASSERT_EQ(NewPicture(target, 4, 4, RGB(1, 2, 3)), 1);
  ASSERT_TRUE(ComposeGradient(source, 4, 4));
  EXPECT_EQ(CopyRect(target, 10, 10, source, 0, 0, 4, 4), 1);
  EXPECT_EQ(CopyRect(target, 0, 0, source, 0, 0, 0, 4), 1);
  EXPECT_EQ(ComposePixel(target, 0, 0), RGB(1, 2, 3));
  // A session without a picture and the session 0 are errors, unlike the empty copies above.
  OwnedSession empty;
  EXPECT_EQ(CopyRect(target, 0, 0, empty, 0, 0, 4, 4), 0);
  EXPECT_EQ(CopyRect(target, 0, 0, 0, 0, 0, 4, 4), 0);
}

TEST(SdkCompose, CopyRectConvertsDepthsAndCarriesTheMask) {
  // A 48-bit target takes 8-bit values widened; a grey target their luminance.
  OwnedSession source;
  ASSERT_TRUE(ComposeGradient(source, 4, 4));
  std::vector<BYTE> mask(16, 255);
  mask[5] = 40;  // (1, 1)
  ASSERT_EQ(SetAlphaMask(source, mask.data(), mask.size()), 1);

  OwnedSession deep;
  ASSERT_EQ(NewPicture(deep, 4, 4, RGB(0, 0, 0)), 1);
  ASSERT_EQ(IncreaseDepth(deep, 48), 1);
  ASSERT_EQ(CopyRect(deep, 0, 0, source, 0, 0, 4, 4), 1);
  WORD rgb[3] = {};
  ASSERT_EQ(GetPixel(deep, 1, 2, rgb), 1);
  // 8-bit values widen by 257, so that 255 becomes 65535: here 10 becomes 2570.
  EXPECT_EQ(rgb[0], 10 * 257);
  EXPECT_EQ(rgb[1], 20 * 257);
  EXPECT_EQ(rgb[2], 200 * 257);
  EXPECT_EQ(ComposeMask(deep, 1, 1), 40);  // the target gained the source's mask
  EXPECT_EQ(ComposeMask(deep, 2, 2), 255);

  OwnedSession grey;
  ASSERT_EQ(NewPicture(grey, 4, 4, RGB(0, 0, 0)), 1);
  ASSERT_EQ(ConvertToGrey(grey), 1);
  ASSERT_EQ(CopyRect(grey, 0, 0, source, 0, 0, 4, 4), 1);
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(grey, info), 1);
  EXPECT_EQ(info.bitsPerPixel, 8);
  // The sum is 2.99 + 11.74 + 22.8 = 37.53.
  EXPECT_EQ(ComposePixel(grey, 1, 2), RGB(38, 38, 38));  // 0.299*10 + 0.587*20 + 0.114*200, rounded

  // A target with mask takes 255 where an unmasked source lands.
  OwnedSession masked, plain;
  ASSERT_EQ(NewPicture(masked, 4, 4, RGB(0, 0, 0)), 1);
  const std::vector<BYTE> clear(16, 0);
  ASSERT_EQ(SetAlphaMask(masked, clear.data(), clear.size()), 1);
  ASSERT_EQ(IncreaseDepth(masked, 32), 1);
  ASSERT_TRUE(ComposeGradient(plain, 2, 2));
  ASSERT_EQ(CopyRect(masked, 1, 1, plain, 0, 0, 2, 2), 1);
  EXPECT_EQ(ComposeMask(masked, 1, 1), 255);
  // The 2 x 2 source covers (1, 1) to (2, 2), so the mask outside it keeps its 0.
  EXPECT_EQ(ComposeMask(masked, 0, 0), 0);
  EXPECT_EQ(ComposePixel(masked, 2, 2), RGB(10, 10, 200));
}

TEST(SdkCompose, CopyRectWithinOnePictureReadsTheOriginal) {
  OwnedSession picture;
  ASSERT_TRUE(ComposeGradient(picture, 6, 1));
  // Overlapping shift right by one: each pixel takes its left neighbour's old value.
  ASSERT_EQ(CopyRect(picture, 1, 0, picture, 0, 0, 5, 1), 1);
  // The old reds are 0, 10, 20, 30, 40, 50. Copying in place from left to right would carry the
  // first 0 along the whole row, so the source has to be read before it is overwritten.
  for (int x = 1; x < 6; ++x) EXPECT_EQ(ComposePixel(picture, x, 0), RGB(10 * (x - 1), 0, 200));
}

TEST(SdkCompose, MergeWeighsBySourceMaskAndOpacity) {
  struct Case {
    BYTE sourceMask;
    int opacity;
    BYTE expectRed;  // white source over a black target
  };
  // The weight is mask * opacity / 255, so either of them at 128 with the other at 255 gives 128.
  // An opacity of 999 counts as 255.
  const Case cases[] = {{255, 255, 255}, {255, 0, 0}, {255, 128, 128}, {128, 255, 128}, {0, 255, 0}, {255, 999, 255}};
  for (const Case& c : cases) {
    OwnedSession target, source;
    ASSERT_EQ(NewPicture(target, 3, 3, RGB(0, 0, 0)), 1);
    ASSERT_EQ(NewPicture(source, 1, 1, RGB(255, 255, 255)), 1);
    ASSERT_EQ(SetAlphaMask(source, &c.sourceMask, 1), 1);
    ASSERT_EQ(MergePicture(target, source, 1, 1, c.opacity, 0), 1);
    EXPECT_EQ(GetRValue(ComposePixel(target, 1, 1)), c.expectRed) << int(c.sourceMask) << " " << c.opacity;
    EXPECT_EQ(ComposePixel(target, 0, 0), RGB(0, 0, 0));
  }
  // Over a transparent target the colour is the source's and the coverage combines.
  OwnedSession target, source;
  ASSERT_EQ(NewPicture(target, 1, 1, RGB(0, 0, 0)), 1);
  const BYTE none = 0, half = 128;
  ASSERT_EQ(SetAlphaMask(target, &none, 1), 1);
  ASSERT_EQ(NewPicture(source, 1, 1, RGB(200, 100, 50)), 1);
  ASSERT_EQ(SetAlphaMask(source, &half, 1), 1);
  ASSERT_EQ(MergePicture(target, source, 0, 0, 255, 0), 1);
  // Weighing against the hidden black would give a red of about 100. A target pixel with no
  // coverage must add nothing, so the source's colour comes through whole and its coverage of 128
  // becomes the result's.
  EXPECT_EQ(ComposePixel(target, 0, 0), RGB(200, 100, 50));
  EXPECT_EQ(ComposeMask(target, 0, 0), 128);
}

TEST(SdkCompose, MergeTransparencyLaysThePictureOverTheBackground) {
  OwnedSession picture;
  ASSERT_EQ(NewPicture(picture, 2, 1, RGB(200, 0, 0)), 1);
  const BYTE mask[2] = {0, 255};
  ASSERT_EQ(SetAlphaMask(picture, mask, 2), 1);
  ASSERT_EQ(IncreaseDepth(picture, 32), 1);
  SessionSettings settings;
  ASSERT_EQ(GetSettings(picture, settings), 1);
  settings.backgroundColor = RGB(0, 0, 100);
  ASSERT_EQ(SetSettings(picture, settings), 1);
  // Mask 0 takes the background colour and mask 255 keeps the picture's own. The result is opaque,
  // so the mask goes and the depth falls from 32 to 24 bits.
  ASSERT_EQ(MergeTransparency(picture), 1);
  EXPECT_EQ(ComposePixel(picture, 0, 0), RGB(0, 0, 100));
  EXPECT_EQ(ComposePixel(picture, 1, 0), RGB(200, 0, 0));
  EXPECT_FALSE(HasAlphaMask(picture));
  PictureInfo info;
  ASSERT_EQ(GetPictureInfo(picture, info), 1);
  EXPECT_EQ(info.bitsPerPixel, 24);
}

TEST(SdkCompose, EnlargeCanvasPlacesThePictureAndFillsTheBorder) {
  struct Case {
    int place;
    int originX, originY;  // where the picture's (0, 0) lands on a 10 x 8 canvas
  };
  // The free space is 10 - 4 = 6 columns and 8 - 3 = 5 rows. Centring halves it and rounds down,
  // to (3, 2), and the bottom right takes all of it, (6, 5). The place 7 has to land at the top
  // left.
  const Case cases[] = {{kCanvasTopLeft, 0, 0}, {kCanvasCentre, 3, 2}, {kCanvasBottomRight, 6, 5}, {7, 0, 0}};
  for (const Case& c : cases) {
    OwnedSession picture;
    ASSERT_TRUE(ComposeGradient(picture, 4, 3));
    const std::vector<BYTE> mask(12, 90);
    ASSERT_EQ(SetAlphaMask(picture, mask.data(), mask.size()), 1);
    ASSERT_EQ(EnlargeCanvas(picture, 10, 8, c.place, RGB(7, 8, 9)), 1);
    PictureInfo info;
    ASSERT_EQ(GetPictureInfo(picture, info), 1);
    EXPECT_EQ(info.width, 10);
    EXPECT_EQ(info.height, 8);
    // (3, 2) is the last pixel of the 4 x 3 picture, so this also shows that its far corner was
    // not cut off.
    EXPECT_EQ(ComposePixel(picture, c.originX + 3, c.originY + 2), RGB(30, 20, 200)) << c.place;
    EXPECT_EQ(ComposeMask(picture, c.originX, c.originY), 90) << c.place;
    // Picks a column of row 0 outside the picture: with the picture at the left edge it covers
    // columns 0 to 3, so 9 is border, otherwise column 0 is.
    const int borderX = c.originX == 0 ? 9 : 0;
    EXPECT_EQ(ComposePixel(picture, borderX, 0), RGB(7, 8, 9)) << c.place;
    // The new border is opaque, while the picture's own area keeps its 90.
    EXPECT_EQ(ComposeMask(picture, borderX, 0), 255) << c.place;
  }
  OwnedSession picture;
  ASSERT_EQ(NewPicture(picture, 4, 4, RGB(0, 0, 0)), 1);
  // The height grows but 3 columns cannot hold 4, and one side too small is enough to refuse.
  EXPECT_EQ(EnlargeCanvas(picture, 3, 8, kCanvasTopLeft, RGB(0, 0, 0)), 0);
}

TEST(SdkCompose, FillKeepsTheMaskAndTheDepth) {
  OwnedSession picture;
  ASSERT_EQ(NewPicture(picture, 2, 2, RGB(0, 0, 0)), 1);
  const BYTE mask[4] = {1, 2, 3, 4};
  ASSERT_EQ(SetAlphaMask(picture, mask, 4), 1);
  ASSERT_EQ(IncreaseDepth(picture, 48), 1);
  ASSERT_EQ(FillPicture(picture, RGB(10, 20, 30)), 1);
  WORD rgb[3] = {};
  ASSERT_EQ(GetPixel(picture, 1, 1, rgb), 1);
  EXPECT_EQ(rgb[0], 10 * 257);
  EXPECT_EQ(rgb[1], 20 * 257);
  EXPECT_EQ(rgb[2], 30 * 257);
  // The fill replaces colour only: (1, 1) is the fourth entry of the mask and still holds 4.
  EXPECT_EQ(ComposeMask(picture, 1, 1), 4);
}
