/*
 * Checks how VXPIP pictures are put together: copies at a position, of a rectangle or along a
 * region, canvas changes, merging through a mask, soft shadows, halos and slices of a strip. Many
 * sources are a gradient in which a pixel's red and green are its own column and row, so a colour
 * read from a result tells which source pixel landed there. Masks are read apart from colours,
 * because an operation may change one and leave the other. Each test builds its own pictures, but
 * within a test later steps may reuse a picture, mask or background colour set earlier.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gdi/AfxGdi.h"
#include "gdi/WinGdi.h"
#include "imaging/VXPIP.h"
#include "testsupport/TestFolder.h"
#include "VXPIPOpsTestPictures.h"

namespace {

// A 24-bit picture whose pixel (x, y) is (x, y, 200), without mask.
bool VXPIPComposeGradient(VXPIP& pip, int width, int height) {
  // The coordinates are stored as colour bytes, so a picture must be at most 256 pixels wide and
  // high for its pixels to be unique; the widest drawn here is 160. The fixed blue of 200 sets the
  // gradient apart from the plain fills it is copied onto.
  return vxpipops::Draw(pip, width, height, [](int x, int y) { return RGB(x, y, 200); });
}

// The mask value at (x, y); 0 without mask.
BYTE VXPIPComposeMaskAt(const VXPIP& pip, int x, int y) { return BYTE(std::max(0, vxpipops::MaskAt(pip, x, y))); }

}  // namespace

TEST(VXPIPCompose, CopyAtAPositionIsLimitedToThisPicture) {
  struct Case {
    LONG x, y;
    int landX, landY;  // where other's (0, 0) lands
  };
  // A negative coordinate is raised to 0, so -5 lands in column 0 with other's first column still
  // shown. One beyond the far edge is lowered to the width or height: (50, 50) becomes (10, 8),
  // just outside, so nothing is drawn and Copy still returns true.
  const Case cases[] = {{3, 2, 3, 2}, {-5, 1, 0, 1}, {50, 50, 10, 8}};
  for (const Case& c : cases) {
    VXPIP self, other;
    ASSERT_TRUE(self.Create(10, 8, 24, RGB(9, 9, 9)));
    ASSERT_TRUE(VXPIPComposeGradient(other, 4, 4));
    CPoint at(c.x, c.y);
    ASSERT_TRUE(self.Copy(other, at));
    EXPECT_EQ(self.Width(), 10);
    EXPECT_EQ(self.Height(), 8);
    if (c.landX < 10 && c.landY < 8) {
      EXPECT_EQ(vxpipops::Pixel(self, c.landX, c.landY), RGB(0, 0, 200)) << c.x;
      // The last column of other, 3 to the right of where it landed: column 6 for the first case,
      // column 3 for the second.
      EXPECT_EQ(vxpipops::Pixel(self, std::min(c.landX + 3, 9), c.landY), RGB(std::min(3, 9 - c.landX), 0, 200));
    }
    // Tells whether the 4 x 4 copy covers the bottom right corner (9, 7). In the first case it
    // ends at column 3 + 3 = 6, so the corner must keep the fill colour.
    const bool reaches = c.landX <= 9 && c.landX + 3 >= 9 && c.landY <= 7 && c.landY + 3 >= 7;
    EXPECT_EQ(vxpipops::Pixel(self, 9, 7), reaches ? RGB(9 - c.landX, 7 - c.landY, 200) : RGB(9, 9, 9)) << c.x;
  }
}

TEST(VXPIPCompose, CopyOfARectangleGrowsThisPictureOnlyWhereItMust) {
  VXPIP other;
  ASSERT_TRUE(VXPIPComposeGradient(other, 20, 20));
  // Without a picture: one of the position plus the rectangle.
  VXPIP fresh;
  fresh.Unload();
  CPoint at(2, 3);
  // The rectangle is 4 x 2, so the new picture is 2 + 4 = 6 wide and 3 + 2 = 5 high. Its pixel (5,
  // 4) comes from (5 + 5 - 2, 6 + 4 - 3) = (8, 7).
  ASSERT_TRUE(fresh.Copy(other, CRect(5, 6, 9, 8), at));
  EXPECT_EQ(fresh.Width(), 6);
  EXPECT_EQ(fresh.Height(), 5);
  EXPECT_EQ(vxpipops::Pixel(fresh, 2, 3), RGB(5, 6, 200));
  EXPECT_EQ(vxpipops::Pixel(fresh, 5, 4), RGB(8, 7, 200));
  // A rectangle given right to left and beyond other is normalised and limited.
  VXPIP limited;
  ASSERT_TRUE(limited.Create(4, 4, 24, RGB(1, 1, 1)));
  // Normalised, the rectangle runs from (18, 17) to (30, 19); cut at other's width of 20 it is 2 x
  // 2. With no position given it lands at (0, 0), so column 2 keeps the old colour.
  ASSERT_TRUE(limited.Copy(other, CRect(30, 19, 18, 17)));
  EXPECT_EQ(limited.Width(), 4);
  EXPECT_EQ(vxpipops::Pixel(limited, 0, 0), RGB(18, 17, 200));
  EXPECT_EQ(vxpipops::Pixel(limited, 1, 1), RGB(19, 18, 200));
  EXPECT_EQ(vxpipops::Pixel(limited, 2, 0), RGB(1, 1, 1));
  // Reaching past the right edge only: wider, and the height kept with its pixels.
  VXPIP tall;
  ASSERT_TRUE(tall.Create(10, 30, 24, RGB(4, 4, 4)));
  CPoint right(8, 0);
  // The width becomes 8 + 5 = 13, while the 5 copied rows fit well within the 30 there are. Growth
  // is decided for each direction alone, so a short rectangle must not cut a tall picture.
  ASSERT_TRUE(tall.Copy(other, CRect(0, 0, 5, 5), right));
  EXPECT_EQ(tall.Width(), 13);
  EXPECT_EQ(tall.Height(), 30);
  EXPECT_EQ(vxpipops::Pixel(tall, 12, 4), RGB(4, 4, 200));
  EXPECT_EQ(vxpipops::Pixel(tall, 0, 29), RGB(4, 4, 4));
  EXPECT_EQ(vxpipops::Pixel(tall, 12, 29), RGB(0, 0, 0));  // the new canvas
  // A rectangle of zero width or height empties this picture.
  for (const CRect& empty : {CRect(3, 3, 3, 9), CRect(3, 3, 9, 3)}) {
    VXPIP emptied;
    ASSERT_TRUE(emptied.Create(4, 4, 24, RGB(1, 1, 1)));
    // The picture held 4 x 4 pixels before the call, so the sizes of 0 below show that this
    // failure discards the old content and does not merely leave it alone.
    EXPECT_FALSE(emptied.Copy(other, empty));
    EXPECT_EQ(emptied.Width(), 0);
    EXPECT_EQ(emptied.Height(), 0);
  }
}

TEST(VXPIPCompose, CopyTakesTheProfileAndTheFileNameOfTheSource) {
  testsupport::TestFolder folder;
  VXPIP source;
  ASSERT_TRUE(VXPIPComposeGradient(source, 8, 8));
  ASSERT_TRUE(source.Save(CString(folder.Win(u"src.png").c_str()), VXPIP::eFormatPNG, false, 90, 0.1, true));
  // Loading the file back into the same object makes the copy start from a loaded picture, whose
  // image info is then compared field by field.
  ASSERT_TRUE(source.Load(CString(folder.Win(u"src.png").c_str())));
  VXPIP self;
  ASSERT_TRUE(self.Create(8, 8, 24, RGB(0, 0, 0)));
  CPoint origin(0, 0);
  ASSERT_TRUE(self.Copy(source, origin));
  EXPECT_EQ(self.ImageInfo().m_strFileName, source.ImageInfo().m_strFileName);
  EXPECT_EQ(self.ImageInfo().m_bPreMultiplyAlpha, source.ImageInfo().m_bPreMultiplyAlpha);
  EXPECT_FALSE(self.IsGray());
}

TEST(VXPIPCompose, CanvasSizeGrowsAndShrinksAtEachPosition) {
  struct Case {
    int width, height;
    VXPIP::ECanvasPosition position;
    int fromX, fromY;  // the picture pixel now at the canvas's (probeX, probeY)
    int probeX, probeY;
    bool border;       // the canvas's (0, 0) is the new colour
  };
  // When growing, the centre offset is half the added size: 14 x 12 around 10 x 10 puts the
  // picture at (2, 1), and bottom right puts it at (4, 2). When shrinking to 6 x 4, the centre
  // drops (10 - 6) / 2 = 2 columns and (10 - 4) / 2 = 3 rows at the start, while bottom right
  // still keeps the top left part. The position value 9 is expected to act as top left.
  const Case cases[] = {
      {14, 12, VXPIP::eCanvasTopLeft, 0, 0, 0, 0, false},
      {14, 12, VXPIP::eCanvasCenter, 0, 0, 2, 1, true},
      {14, 12, VXPIP::eCanvasBottomRight, 0, 0, 4, 2, true},
      {14, 12, VXPIP::ECanvasPosition(9), 0, 0, 0, 0, false},
      {6, 4, VXPIP::eCanvasTopLeft, 0, 0, 0, 0, false},
      {6, 4, VXPIP::eCanvasBottomRight, 0, 0, 0, 0, false},
      {6, 4, VXPIP::eCanvasCenter, 2, 3, 0, 0, false},     // the middle kept
      {6, 20, VXPIP::eCanvasCenter, 2, 0, 0, 5, true},     // narrower, taller
      {16, 4, VXPIP::eCanvasTopLeft, 9, 3, 9, 3, false},   // wider, lower
  };
  testsupport::TestFolder folder;
  int n = 0;
  for (const Case& c : cases) {
    VXPIP pip;
    ASSERT_TRUE(VXPIPComposeGradient(pip, 10, 10));
    ASSERT_TRUE(pip.CanvasSize(c.width, c.height, c.position, RGB(250, 0, 0)));
    EXPECT_EQ(pip.Width(), c.width);
    EXPECT_EQ(pip.Height(), c.height);
    EXPECT_EQ(vxpipops::Pixel(pip, c.probeX, c.probeY), RGB(c.fromX, c.fromY, 200)) << n;
    // The comparison is unambiguous because the gradient's blue is 200 everywhere and the canvas
    // colour's is 0.
    EXPECT_EQ(vxpipops::Pixel(pip, 0, 0) == RGB(250, 0, 0), c.border) << n;
    VXBlob mask;
    EXPECT_FALSE(pip.GetAlphaMask(mask)) << n;  // no mask appears
    // The counter moves on only here, after the checks, so the number in a failure message and the
    // letter in the name belong to the same case: 0 is canvasa, 1 is canvasb.
    vxpipops::Look(pip, folder, "canvas" + std::string(1, char('a' + n++)));
  }
}

TEST(VXPIPCompose, MergeLaysOtherOverThroughItsMask) {
  VXPIP self, logo;
  ASSERT_TRUE(self.Create(8, 8, 24, RGB(0, 0, 0)));
  ASSERT_TRUE(logo.Create(2, 2, 24, RGB(200, 100, 50)));
  // Row by row from the top: 255 and 0 in the first row, 128 and 255 in the second.
  const BYTE mask[4] = {255, 0, 128, 255};
  VXBlob blob;
  blob.Create(4, mask);
  ASSERT_TRUE(logo.SetAlphaMask(blob));
  CPoint at(3, 4);
  ASSERT_TRUE(self.Merge(logo, CRect(0, 0, 2, 2), at, 255, 0));
  EXPECT_EQ(vxpipops::Pixel(self, 3, 4), RGB(200, 100, 50));
  EXPECT_EQ(vxpipops::Pixel(self, 4, 4), RGB(0, 0, 0));
  // Half covered over black: 200 * 128 / 255 is about 100, and 100 and 50 likewise fall to 50 and
  // 25.
  EXPECT_EQ(vxpipops::Pixel(self, 3, 5), RGB(100, 50, 25));
  // A picture smaller than the rectangle grows into a 32-bit one first.
  VXPIP small;
  ASSERT_TRUE(small.Create(2, 2, 24, RGB(10, 10, 10)));
  // The rectangle, not the 2 x 2 logo, sets the new size of 5 x 3. Pixel (1, 0) lies under a mask
  // value of 0 and so keeps its old colour.
  ASSERT_TRUE(small.Merge(logo, CRect(0, 0, 5, 3), 255, 0));
  EXPECT_EQ(small.Width(), 5);
  EXPECT_EQ(small.Height(), 3);
  EXPECT_EQ(small.BPP(), 32);
  EXPECT_EQ(vxpipops::Pixel(small, 0, 0), RGB(200, 100, 50));
  EXPECT_EQ(vxpipops::Pixel(small, 1, 0), RGB(10, 10, 10));
}

TEST(VXPIPCompose, MergeTransparencyFillAndMetafiles) {
  VXPIP pip;
  ASSERT_TRUE(pip.Create(2, 1, 24, RGB(200, 0, 0)));
  const BYTE mask[2] = {0, 255};
  VXBlob blob;
  blob.Create(2, mask);
  ASSERT_TRUE(pip.SetAlphaMask(blob));
  pip.SetBackgroundColor(RGB(0, 0, 90));
  // The background shows where the mask is 0 and the picture stays where it is 255. The mask is
  // used up by this, so asking for it afterwards must fail.
  ASSERT_TRUE(pip.MergeTransparency());
  EXPECT_EQ(vxpipops::Pixel(pip, 0, 0), RGB(0, 0, 90));
  EXPECT_EQ(vxpipops::Pixel(pip, 1, 0), RGB(200, 0, 0));
  VXBlob none;
  EXPECT_FALSE(pip.GetAlphaMask(none));

  VXPIP masked;
  ASSERT_TRUE(masked.Create(2, 1, 24, RGB(0, 0, 0)));
  ASSERT_TRUE(masked.SetAlphaMask(blob));
  // Fill replaces the colours under clear pixels too, but is not expected to make them opaque.
  ASSERT_TRUE(masked.Fill(RGB(1, 2, 3)));
  EXPECT_EQ(vxpipops::Pixel(masked, 0, 0), RGB(1, 2, 3));
  EXPECT_EQ(VXPIPComposeMaskAt(masked, 0, 0), 0);
  VXPIP empty;
  EXPECT_FALSE(empty.Fill(RGB(1, 2, 3)));
  EXPECT_EQ(empty.GetLastError(), VXPIP::eErrorNoImage);

  // EMF and WMF are not supported: false, an error, nothing changed.
  EXPECT_FALSE(masked.MergeEnhancedMetafile(CString(u"C:\\tmp\\logo.emf")));
  EXPECT_EQ(masked.GetLastError(), VXPIP::eErrorArgument);
  EXPECT_FALSE(masked.MergeEnhancedMetafile(CString(u"C:\\tmp\\logo.wmf"), 0, 0, 2, 1));
  EXPECT_EQ(vxpipops::Pixel(masked, 1, 0), RGB(1, 2, 3));
}

TEST(VXPIPCompose, SoftShadowAndHalo) {
  testsupport::TestFolder folder;
  VXPIP shape;
  ASSERT_TRUE(shape.Create(400, 300, 24, RGB(40, 90, 200)));
  // A disc inside the picture: opaque inside, clear outside.
  std::vector<BYTE> disc(400 * 300, 0);
  // The disc of radius 120 around (200, 150) stays clear of all four edges, so the growth in size
  // measured below comes from the blur alone.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      if ((x - 200) * (x - 200) + (y - 150) * (y - 150) < 120 * 120) disc[size_t(y) * 400 + x] = 255;
  VXBlob blob;
  blob.Create(UINT(disc.size()), disc.data());
  ASSERT_TRUE(shape.SetAlphaMask(blob));
  vxpipops::Look(shape, folder, "shape");

  VXPIP shadow;
  ASSERT_TRUE(shape.CreateAlphaSoftShadow(shadow, RGB(20, 20, 20), -1));
  EXPECT_EQ(shadow.Width(), 430);  // radius 15 on every side
  EXPECT_EQ(shadow.Height(), 330);
  EXPECT_EQ(vxpipops::Pixel(shadow, 215, 165), RGB(20, 20, 20));
  EXPECT_GE(VXPIPComposeMaskAt(shadow, 215, 165), 250);  // under the disc
  EXPECT_LE(VXPIPComposeMaskAt(shadow, 5, 5), 5);        // far outside it
  // The source centre (200, 150) has moved by the radius of 15 to (215, 165), and 120 further
  // right is the rim. Blurring mixes inside and outside there, hence a value well away from both 0
  // and 255.
  const int edge = VXPIPComposeMaskAt(shadow, 215 + 120, 165);
  EXPECT_GT(edge, 40);  // soft at the disc's rim
  EXPECT_LT(edge, 215);
  EXPECT_TRUE(shadow.ImageInfo().m_bPreMultiplyAlpha);
  vxpipops::Look(shadow, folder, "shadow");

  VXPIP halo;
  // The radius of 10 is added on both sides, giving 420 x 320 and a centre at (210, 160).
  ASSERT_TRUE(shape.CreateHalo(halo, 10, RGB(255, 220, 0)));
  EXPECT_EQ(halo.Width(), 420);
  EXPECT_EQ(halo.Height(), 320);
  EXPECT_EQ(vxpipops::Pixel(halo, 210, 160), RGB(255, 220, 0));
  EXPECT_GE(VXPIPComposeMaskAt(halo, 210, 160), 250);
  EXPECT_EQ(VXPIPComposeMaskAt(halo, 2, 2), 0);
  const int rim = VXPIPComposeMaskAt(halo, 210 + 120, 160);
  EXPECT_GT(rim, 40);
  EXPECT_LT(rim, 215);
  vxpipops::Look(halo, folder, "halo");

  // Without mask: a copy and false.
  VXPIP plain, copy;
  ASSERT_TRUE(VXPIPComposeGradient(plain, 5, 4));
  // False does not mean an empty result here: the target still receives the picture, so a caller
  // may go on using it.
  EXPECT_FALSE(plain.CreateHalo(copy, 10, RGB(255, 0, 0)));
  EXPECT_EQ(copy.Width(), 5);
  EXPECT_EQ(vxpipops::Pixel(copy, 4, 3), RGB(4, 3, 200));
}

TEST(VXPIPCompose, SlicesOfAStrip) {
  VXPIP strip;
  ASSERT_TRUE(VXPIPComposeGradient(strip, 160, 16));
  VXPIP item;
  // Slice 3 of width 16 begins at column 3 * 16 = 48.
  ASSERT_TRUE(strip.GetSlice(3, 16, item));
  EXPECT_EQ(item.Width(), 16);
  EXPECT_EQ(item.Height(), 16);
  EXPECT_EQ(vxpipops::Pixel(item, 0, 5), RGB(48, 5, 200));
  // ItemWidth gives a reference, so it can be assigned to; a slice width of 0 then falls back on
  // it.
  strip.ItemWidth() = 32;
  ASSERT_TRUE(strip.GetSlice(4, 0, item));  // the object's item width
  EXPECT_EQ(item.Width(), 32);
  EXPECT_EQ(vxpipops::Pixel(item, 31, 0), RGB(159, 0, 200));
  // At 32 columns each, the strip of 160 holds slices 0 to 4, so 5 is the first index outside.
  for (int index : {5, 6, -1, -100}) {
    VXPIP outside;
    EXPECT_FALSE(strip.GetSlice(index, 32, outside)) << index;
    EXPECT_EQ(strip.GetLastError(), VXPIP::eErrorArgument) << index;
  }
}

TEST(VXPIPCompose, RegionCopiesCutAlongTheRegion) {
  testsupport::TestFolder folder;
  VXPIP source;
  ASSERT_TRUE(VXPIPComposeGradient(source, 40, 40));
  CRgn square;
  // A rectangular region leaves out its right and bottom edges, so columns and rows 10 to 29 are
  // inside and 30 is not.
  ASSERT_TRUE(square.CreateRectRgn(10, 10, 30, 30));

  // Soft with feather 0: a hard mask, 255 inside and 0 outside, nothing between.
  VXPIP hard;
  ASSERT_TRUE(hard.Copy(source, &square, false, true, 0));
  EXPECT_EQ(hard.Width(), 40);
  EXPECT_EQ(VXPIPComposeMaskAt(hard, 10, 10), 255);
  EXPECT_EQ(VXPIPComposeMaskAt(hard, 29, 29), 255);
  EXPECT_EQ(VXPIPComposeMaskAt(hard, 9, 10), 0);
  EXPECT_EQ(VXPIPComposeMaskAt(hard, 30, 29), 0);
  VXBlob mask;
  ASSERT_TRUE(hard.GetAlphaMask(mask));
  for (UINT i = 0; i < mask.Size(); ++i) ASSERT_TRUE(mask.Buffer()[i] == 0 || mask.Buffer()[i] == 255) << i;
  EXPECT_EQ(vxpipops::Pixel(hard, 5, 5), RGB(5, 5, 200));  // the colours stay
  vxpipops::Look(hard, folder, "hard");

  // Feather 8: graded across the edge.
  VXPIP feathered;
  ASSERT_TRUE(feathered.Copy(source, &square, false, true, 8));
  EXPECT_GT(VXPIPComposeMaskAt(feathered, 20, 20), 150);
  EXPECT_LT(VXPIPComposeMaskAt(feathered, 1, 1), 30);
  // Column 10 is the first one inside the region, so the blurred edge leaves it at a middling
  // value.
  const int edge = VXPIPComposeMaskAt(feathered, 10, 20);
  EXPECT_GT(edge, 60);
  EXPECT_LT(edge, 200);
  vxpipops::Look(feathered, folder, "feathered");

  // Hard cut without a mask: the outside takes the background colour (the
  // source's, which the copy takes over); crop keeps the box.
  source.SetBackgroundColor(RGB(0, 255, 0));
  VXPIP cut;
  // Cropping moves the region's corner (10, 10) to (0, 0) and leaves its 20 x 20 box.
  ASSERT_TRUE(cut.Copy(source, &square, true, false, 0));
  EXPECT_EQ(cut.Width(), 20);
  EXPECT_EQ(cut.Height(), 20);
  EXPECT_EQ(vxpipops::Pixel(cut, 0, 0), RGB(10, 10, 200));
  VXPIP uncropped;
  ASSERT_TRUE(uncropped.Copy(source, &square, false, false, 0));
  EXPECT_EQ(vxpipops::Pixel(uncropped, 5, 5), RGB(0, 255, 0));
  EXPECT_EQ(vxpipops::Pixel(uncropped, 15, 15), RGB(15, 15, 200));

  // A triangle, and the refusals.
  CPoint triangle[3] = {CPoint(0, 0), CPoint(40, 0), CPoint(0, 40)};
  VXPIP corner;
  // The slanted side runs along x + y = 40: (5, 5) lies inside with 10, (35, 35) outside with 70.
  ASSERT_TRUE(corner.Copy(source, triangle, 3, false, true, 0));
  EXPECT_EQ(VXPIPComposeMaskAt(corner, 5, 5), 255);
  EXPECT_EQ(VXPIPComposeMaskAt(corner, 35, 35), 0);
  VXPIP refused;
  // The casts choose between the region and the point overload, each of which must refuse null.
  EXPECT_FALSE(refused.Copy(source, static_cast<CRgn*>(nullptr), false, true, 0));
  EXPECT_FALSE(refused.Copy(source, static_cast<CPoint*>(nullptr), 3, false, true, 0));
  EXPECT_FALSE(refused.Copy(source, triangle, 0, false, true, 0));
}
