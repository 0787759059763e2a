/*
 * Checks that a VXPIPDC lets GDI calls draw on a VXPIP picture and that the result reaches the
 * picture only through Flush, Update or PIP(true). The device context works on pixels of its own
 * until then, so going out of scope or binding another picture loses the drawing. Flush also ends
 * the binding, while the other two keep it. The last constructor argument decides whether mask and
 * profile survive the write back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gdi/AfxGdi.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "testsupport/TestFolder.h"

namespace {

// The start value has its top byte set, which RGB never does, so a read that leaves the colour
// untouched cannot match an expected one.
COLORREF VXPIPDCTestsAt(const VXPIP& pip, int x, int y) {
  COLORREF colour = COLORREF(0xFFFFFFFF);
  pip.GetPixelColor(CPoint(x, y), colour);
  return colour;
}

// A 32-bit picture of one colour whose mask runs through every 16th level
// and an embedded sRGB profile.
bool VXPIPDCTestsMasked(VXPIP& pip, int width, int height, COLORREF colour) {
  if (!pip.Create(width, height, 32, colour)) return false;
  VXBlob mask;
  mask.Create(UINT(width * height));
  // The levels run 8, 24, up to 248 and start again after 16 pixels, because 16 * 16 + 8 = 264
  // wraps to 8 in a byte. None is 0 or 255, so every pixel is translucent.
  for (int i = 0; i < width * height; ++i) mask.Buffer()[i] = BYTE(i * 16 + 8);
  return pip.SetAlphaMask(mask) && pip.SetICCProfile(VXPIP::GetsRGBProfile());
}

// Saving works on a copy, so the picture under test is not touched between checks.
void VXPIPDCTestsSave(VXPIP& pip, const testsupport::TestFolder& folder, const char16_t* name) {
  VXPIP copy(pip);
  EXPECT_TRUE(copy.Save(folder.Win(name).c_str(), VXPIP::eFormatPNG, false, 90, 0.1, true));
}

}  // namespace

TEST(VXPIPDC, DrawingIsKeptOnlyWhenWrittenBack) {
  testsupport::TestFolder folder;
  VXPIP pip;
  ASSERT_TRUE(pip.Create(20, 10, 24, RGB(255, 0, 0)));
  {
    VXPIPDC dc(&pip, nullptr, true);
    ASSERT_NE(dc.GetSafeHdc(), nullptr);
    dc.FillSolidRect(2, 2, 5, 5, RGB(0, 0, 255));
  }  // dropped
  EXPECT_EQ(VXPIPDCTestsAt(pip, 3, 3), RGB(255, 0, 0));
  {
    VXPIPDC dc(&pip, nullptr, true);
    // Covers columns and rows 2 to 6, since the last two sizes are width and height.
    dc.FillSolidRect(2, 2, 5, 5, RGB(0, 0, 255));
    dc.Flush(false);
    EXPECT_EQ(dc.GetSafeHdc(), nullptr);
    dc.Flush(false);  // nothing bound any more
  }
  VXPIPDCTestsSave(pip, folder, u"flushed.png");
  EXPECT_EQ(VXPIPDCTestsAt(pip, 2, 2), RGB(0, 0, 255));
  EXPECT_EQ(VXPIPDCTestsAt(pip, 6, 6), RGB(0, 0, 255));
  EXPECT_EQ(VXPIPDCTestsAt(pip, 7, 7), RGB(255, 0, 0));  // right and bottom edges are outside
  EXPECT_EQ(VXPIPDCTestsAt(pip, 1, 3), RGB(255, 0, 0));
  {
    // Update and PIP(true) write back and stay bound; later drawing is dropped.
    VXPIPDC dc(&pip, nullptr, false);
    dc.FillSolidRect(10, 0, 2, 2, RGB(0, 255, 0));
    EXPECT_EQ(dc.PIP(true), &pip);
    EXPECT_EQ(VXPIPDCTestsAt(pip, 10, 0), RGB(0, 255, 0));
    dc.FillSolidRect(14, 0, 2, 2, RGB(0, 255, 0));
    dc.Update();
    EXPECT_EQ(VXPIPDCTestsAt(pip, 14, 0), RGB(0, 255, 0));
    dc.FillSolidRect(18, 0, 2, 2, RGB(0, 255, 0));
    // With false the bound picture is returned without writing back, so the rectangle at column 18
    // is lost when the scope ends.
    EXPECT_EQ(dc.PIP(false), &pip);
  }
  EXPECT_EQ(VXPIPDCTestsAt(pip, 18, 0), RGB(255, 0, 0));
}

TEST(VXPIPDC, KeepHoldsMaskAndProfile) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    testsupport::TestFolder folder;
    VXPIP pip;
    ASSERT_TRUE(VXPIPDCTestsMasked(pip, 8, 6, RGB(10, 200, 30)));
    VXBlob maskBefore, profileBefore;
    ASSERT_TRUE(pip.GetAlphaMask(maskBefore));
    ASSERT_TRUE(pip.GetICCProfile(profileBefore));
    VXPIPDC dc(&pip, nullptr, keep);
    dc.FillSolidRect(0, 0, 3, 3, RGB(250, 250, 0));
    dc.Flush(false);
    EXPECT_EQ(VXPIPDCTestsAt(pip, 1, 1), RGB(250, 250, 0));
    EXPECT_EQ(VXPIPDCTestsAt(pip, 5, 5), RGB(10, 200, 30));
    VXBlob maskAfter, profileAfter;
    EXPECT_EQ(pip.GetAlphaMask(maskAfter), keep);
    // Without keep the second blob is never filled, so it must differ from the mask saved before
    // drawing.
    EXPECT_EQ(maskAfter == maskBefore, keep);
    EXPECT_EQ(pip.GetICCProfile(profileAfter), keep);
    EXPECT_EQ(profileAfter == profileBefore, keep);
    // Losing the mask also takes the picture from 32 to 24 bits.
    EXPECT_EQ(pip.BPP(), keep ? 32 : 24);
    VXPIPDCTestsSave(pip, folder, keep ? u"kept.png" : u"not-kept.png");
  }
}

TEST(VXPIPDC, PreMultipliedPictureKeepsItsColours) {
  VXPIP pip;
  ASSERT_TRUE(VXPIPDCTestsMasked(pip, 4, 4, RGB(200, 100, 50)));
  pip.SetPreMultiplyAlpha(true);
  // Several rounds, because a loss from multiplying and dividing by alpha would add up. At level
  // 8, a red of 200 becomes 6, and dividing back gives only 191. The 4 x 4 pixels take in all 16
  // mask levels.
  for (int round = 0; round < 3; ++round) {
    VXPIPDC dc(&pip, nullptr, true);
    ASSERT_NE(dc.GetSafeHdc(), nullptr);
    dc.Flush(false);
  }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(VXPIPDCTestsAt(pip, x, y), RGB(200, 100, 50)) << x << ", " << y;
  EXPECT_TRUE(pip.ImageInfo().m_bPreMultiplyAlpha);
}

TEST(VXPIPDC, RoundedMaskDrawnWithStockBrushAndNullPen) {
  testsupport::TestFolder folder;
  VXPIP pip;
  ASSERT_TRUE(pip.Create(40, 30, 24, RGB(255, 255, 255)));
  VXPIPDC dc(&pip, nullptr, true);
  // Both objects must be selected before RoundRect: GDI's default white brush and black pen would
  // give a black outline with a white inside.
  dc.SelectStockObject(BLACK_BRUSH);
  dc.SelectStockObject(NULL_PEN);
  ASSERT_TRUE(dc.RoundRect(5, 5, 35, 25, 12, 12));
  dc.Flush(false);
  VXPIPDCTestsSave(pip, folder, u"rounded.png");
  EXPECT_EQ(VXPIPDCTestsAt(pip, 20, 15), RGB(0, 0, 0));
  EXPECT_EQ(VXPIPDCTestsAt(pip, 5, 5), RGB(255, 255, 255));   // a rounded corner
  EXPECT_EQ(VXPIPDCTestsAt(pip, 20, 5), RGB(0, 0, 0));        // the top edge
  EXPECT_EQ(VXPIPDCTestsAt(pip, 20, 24), RGB(255, 255, 255)); // a null pen: one pixel smaller
  EXPECT_EQ(VXPIPDCTestsAt(pip, 2, 15), RGB(255, 255, 255));
}

TEST(VXPIPDC, AttachRefusesAndRebinds) {
  VXPIPDC unbound;
  EXPECT_EQ(unbound.GetSafeHdc(), nullptr);
  // Asking for a write back with nothing bound is allowed and gives null.
  EXPECT_EQ(unbound.PIP(true), nullptr);
  EXPECT_FALSE(unbound.Attach(nullptr, nullptr, true));
  VXPIP empty;
  // A picture object without an image is refused just as null is, and the context stays unbound.
  EXPECT_FALSE(unbound.Attach(&empty, nullptr, true));
  EXPECT_EQ(unbound.GetSafeHdc(), nullptr);

  VXPIP first, second;
  ASSERT_TRUE(first.Create(4, 4, 24, RGB(1, 1, 1)));
  ASSERT_TRUE(second.Create(4, 4, 24, RGB(2, 2, 2)));
  VXPIPDC dc(&first, nullptr, true);
  dc.FillSolidRect(0, 0, 4, 4, RGB(9, 9, 9));
  // Binding another picture drops what was not written back.
  ASSERT_TRUE(dc.Attach(&second, nullptr, true));
  EXPECT_EQ(VXPIPDCTestsAt(first, 0, 0), RGB(1, 1, 1));
  dc.FillSolidRect(0, 0, 4, 4, RGB(9, 9, 9));
  // The write back goes to the newly bound picture, and first keeps its own colour.
  EXPECT_EQ(dc.PIP(true), &second);
  EXPECT_EQ(VXPIPDCTestsAt(second, 3, 3), RGB(9, 9, 9));
}
