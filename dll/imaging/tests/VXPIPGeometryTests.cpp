/*
 * Exercises the resizing, turning, mirroring and cropping of VXPIP pictures on small synthetic
 * images whose result can be worked out by hand. A test draws its picture, usually four solid
 * colour quadrants, adds an alpha mask where the mask matters, runs one operation and then probes
 * size, depth, colours and mask values. Where a filter reads neighbouring pixels, the probes sit
 * well away from colour borders, so that exact colours can still be expected. A mask value of -1
 * stands for a picture without a mask. No picture is shared between tests, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VXPIPOpsTestPictures.h"

namespace {


const COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255);

// Quadrants: red top left, green top right, blue bottom left, white bottom right.
COLORREF GeometryTestsQuadrant(int x, int y, int width, int height) {
  // Integer division puts the middle column and row of an odd size on the right and bottom side: a
  // width of 101 splits into 50 columns on the left and 51 on the right.
  const bool right = x >= width / 2, bottom = y >= height / 2;
  return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
}

// Sixteen asks for 16 bits a channel, which the tests below see as a depth of 48 instead of 24.
bool GeometryTestsQuadrants(VXPIP& pip, int width, int height, bool sixteen = false) {
  return vxpipops::Draw(
      pip, width, height, [&](int x, int y) { return GeometryTestsQuadrant(x, y, width, height); }, sixteen);
}

TEST(VXPIPGeometry, ResizeByPercentTruncatesAndRefusesSizesBelowOne) {
  // The sizes follow from 101 x 75. At 50 percent 50.5 x 37.5 becomes 50 x 37, and at 2 percent
  // 2.02 x 1.5 becomes 2 x 1. At 1 percent the height is 0.75, which truncates to 0, so the call
  // is refused and the old size is expected.
  struct {
    double percent;
    bool done;
    int width, height;
  } const cases[] = {
      {50.0, true, 50, 37}, {200.0, true, 202, 150}, {2.0, true, 2, 1}, {1.0, false, 101, 75},
      {-50.0, false, 101, 75}, {0.0, false, 101, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    VXPIP pip;
    ASSERT_TRUE(GeometryTestsQuadrants(pip, 101, 75));
    EXPECT_EQ(pip.Resize(c.percent, VXPIP::eResampleBilinear, true), c.done);
    EXPECT_EQ(pip.Width(), c.width);
    EXPECT_EQ(pip.Height(), c.height);
  }
}

TEST(VXPIPGeometry, ResizeRefusesItsOwnSizeAndSizesBelowOne) {
  VXPIP pip;
  ASSERT_TRUE(GeometryTestsQuadrants(pip, 20, 10));
  const std::vector<BYTE> before = vxpipops::Samples(pip);
  // Asking for the size the picture already has returns false as well, so a caller can't read
  // false as an error in every case. The samples are compared after each refusal because an equal
  // size alone would not show changed pixels.
  for (const CSize size : {CSize(20, 10), CSize(0, 10), CSize(20, -1)}) {
    EXPECT_FALSE(pip.Resize(int(size.cx), int(size.cy), VXPIP::eResampleBicubic, true));
    EXPECT_EQ(vxpipops::Samples(pip), before);
  }
}

// Every resampling kind gives the exact size, keeps the depth, and keeps or
// drops the mask as asked; the quadrants stay where they were.
TEST(VXPIPGeometry, ResizeKindsKeepSizeDepthAndMask) {
  // The kinds are walked by number and cast to the enumeration, so a resampling kind numbered
  // above 6 needs this limit raised to be covered.
  for (int kind = 0; kind <= 6; ++kind)
    for (bool sixteen : {false, true})
      for (bool keepAlpha : {false, true}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << " sixteen " << sixteen << " keep " << keepAlpha);
        VXPIP pip;
        ASSERT_TRUE(GeometryTestsQuadrants(pip, 64, 48, sixteen));
        ASSERT_TRUE(vxpipops::DrawMask(pip, [](int x, int) { return BYTE(x < 32 ? 255 : 60); }));
        const int bits = pip.BPP();
        // The width grows from 64 to 97 while the height shrinks from 48 to 31, so one call takes
        // a kind through enlarging and reducing.
        ASSERT_TRUE(pip.Resize(97, 31, VXPIP::EResampleType(kind), keepAlpha));
        EXPECT_EQ(pip.Width(), 97);
        EXPECT_EQ(pip.Height(), 31);
        EXPECT_EQ(pip.BPP(), bits);
        // Scaled back, (5, 5) lies near (3, 8) and (90, 25) near (59, 39) of the 64 x 48 source.
        // Both are far from the borders at 32 and 24, so even a wide filter meets one colour and
        // one mask value there.
        EXPECT_EQ(vxpipops::Pixel(pip, 5, 5), kRed);
        EXPECT_EQ(vxpipops::Pixel(pip, 90, 25), kWhite);
        if (keepAlpha) {
          EXPECT_EQ(vxpipops::MaskAt(pip, 5, 5), 255);
          EXPECT_EQ(vxpipops::MaskAt(pip, 90, 25), 60);
        } else {
          EXPECT_EQ(vxpipops::MaskAt(pip, 5, 5), -1);
        }
      }
}

// Each source pixel becomes a block of 3 x 2. The quadrant function split at 3 and 2 describes the
// same picture, so it can serve as the expected value for all 24 pixels.
TEST(VXPIPGeometry, NearestResizeRepeatsPixels) {
  VXPIP pip;
  ASSERT_TRUE(GeometryTestsQuadrants(pip, 2, 2));
  ASSERT_TRUE(pip.Resize(6, 4, VXPIP::eResampleNearest, true));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(vxpipops::Pixel(pip, x, y), GeometryTestsQuadrant(x, y, 6, 4)) << x << "," << y;
}

TEST(VXPIPGeometry, ResizeToNewImageLeavesTheSource) {
  struct {
    int bits;
  } const cases[] = {{24}, {32}, {48}, {8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    VXPIP pip;
    // Drawing gives 24 or 48 bits; the 32 and 8 bit cases are made from the 24 bit picture by the
    // two conversions below.
    ASSERT_TRUE(GeometryTestsQuadrants(pip, 40, 30, c.bits == 48));
    if (c.bits == 32) {
      ASSERT_TRUE(pip.IncreaseBPP(32));
    }
    if (c.bits == 8) {
      ASSERT_TRUE(pip.GrayScale());
    }
    ASSERT_EQ(pip.BPP(), c.bits);
    VXPIP target;
    ASSERT_TRUE(pip.ResizeToNewImage(target, 20, 15, VXPIP::eResampleFinest, true));
    EXPECT_EQ(target.Width(), 20);
    EXPECT_EQ(target.Height(), 15);
    EXPECT_EQ(target.BPP(), c.bits);
    EXPECT_EQ(pip.Width(), 40);
    // The new picture must have a session of its own, or a later change to one picture would reach
    // the other.
    EXPECT_NE(target.Session(), pip.Session());
    EXPECT_FALSE(pip.ResizeToNewImage(target, 0, 15, VXPIP::eResampleFinest, true));
  }
}

// Where the top-left red quadrant's corner pixel lands, and the mask with it.
TEST(VXPIPGeometry, TurnsMirrorAndFlipMoveThePixelsAndTheMask) {
  // The turns count clockwise. In a 40 x 20 picture a quarter turn takes (x, y) to (19 - y, x), so
  // (0, 0) lands on (19, 0). The turn by -90 takes it to (y, 39 - x), which is (0, 39), and 270
  // must give the same.
  struct {
    const char* name;
    std::function<bool(VXPIP&)> op;
    int width, height;  // after the step, of a 40 x 20 picture
    CPoint redCorner;   // where pixel (0, 0) went
  } const cases[] = {
      {"RotateFix 90", [](VXPIP& p) { return p.RotateFix(90); }, 20, 40, CPoint(19, 0)},
      {"RotateFix -90", [](VXPIP& p) { return p.RotateFix(-90); }, 20, 40, CPoint(0, 39)},
      {"RotateFix 180", [](VXPIP& p) { return p.RotateFix(180); }, 40, 20, CPoint(39, 19)},
      {"RotateFix 270", [](VXPIP& p) { return p.RotateFix(270); }, 20, 40, CPoint(0, 39)},
      {"Rotate 90", [](VXPIP& p) { return p.Rotate(90.0, true); }, 20, 40, CPoint(19, 0)},
      {"Mirror", [](VXPIP& p) { return p.Mirror(); }, 40, 20, CPoint(39, 0)},
      {"Flip", [](VXPIP& p) { return p.Flip(); }, 40, 20, CPoint(0, 19)},
  };
  for (const auto& c : cases)
    for (bool sixteen : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << " sixteen " << sixteen);
      VXPIP pip;
      ASSERT_TRUE(GeometryTestsQuadrants(pip, 40, 20, sixteen));
      // Only the corner pixel is opaque.
      ASSERT_TRUE(vxpipops::DrawMask(pip, [](int x, int y) { return BYTE(x == 0 && y == 0 ? 255 : 10); }));
      const int bits = pip.BPP();
      ASSERT_TRUE(c.op(pip));
      EXPECT_EQ(pip.Width(), c.width);
      EXPECT_EQ(pip.Height(), c.height);
      EXPECT_EQ(pip.BPP(), bits);
      EXPECT_EQ(vxpipops::Pixel(pip, c.redCorner.x, c.redCorner.y), kRed);
      EXPECT_EQ(vxpipops::MaskAt(pip, c.redCorner.x, c.redCorner.y), 255);
      // The diagonally opposite corner must hold the background value 10. Without this check a
      // mask filled with 255 throughout would pass.
      EXPECT_EQ(vxpipops::MaskAt(pip, c.width - 1 - c.redCorner.x, c.height - 1 - c.redCorner.y), 10);
    }
}

TEST(VXPIPGeometry, RotateMakesAMaskOnlyForCornersThatAppear) {
  testsupport::TestFolder folder;
  {
    VXPIP pip;
    ASSERT_TRUE(GeometryTestsQuadrants(pip, 40, 20));
    ASSERT_TRUE(pip.Rotate(90.0, true));
    // A quarter turn fills its new rectangle completely, so no corners appear and no mask is made.
    EXPECT_EQ(vxpipops::MaskAt(pip, 0, 0), -1);
    EXPECT_TRUE(pip.Rotate(0.0, true));
  }
  VXPIP pip;
  ASSERT_TRUE(GeometryTestsQuadrants(pip, 80, 60));
  // The expected size is 80 * 0.7071 + 60 * 0.7071 = 98.99 in both directions. The tolerance of 2
  // leaves room for rounding outwards.
  ASSERT_TRUE(pip.Rotate(45.0, true));
  // The whole turned picture fits: 80 x 60 at 45 degrees spans about 99 x 99.
  EXPECT_NEAR(pip.Width(), 99, 2);
  EXPECT_NEAR(pip.Height(), 99, 2);
  EXPECT_EQ(vxpipops::MaskAt(pip, 0, 0), 0);
  EXPECT_EQ(vxpipops::MaskAt(pip, pip.Width() - 1, pip.Height() - 1), 0);
  EXPECT_EQ(vxpipops::MaskAt(pip, pip.Width() / 2, pip.Height() / 2), 255);
  // The mask made for the corners has to come with the flag that asks for the colours to be
  // multiplied by it.
  EXPECT_TRUE(pip.ImageInfo().m_bPreMultiplyAlpha);
  vxpipops::Look(pip, folder, "rotate-45");
}

TEST(VXPIPGeometry, RotateKeepsAMaskOfItsOwnAndTurnsIt) {
  VXPIP pip;
  ASSERT_TRUE(GeometryTestsQuadrants(pip, 40, 40, true));
  ASSERT_TRUE(vxpipops::DrawMask(pip, [](int x, int) { return BYTE(x < 20 ? 200 : 100); }));
  ASSERT_TRUE(pip.Rotate(30.0, false));
  EXPECT_EQ(pip.BPP(), 48);
  // The drawn mask has no value below 100, so the 0 here can come only from the corner the turn
  // uncovered.
  EXPECT_EQ(vxpipops::MaskAt(pip, 0, 0), 0);
  // The left half, turned clockwise, lies above the middle.
  EXPECT_EQ(vxpipops::MaskAt(pip, pip.Width() / 2, pip.Height() / 2 - 8), 200);
  // Turned back by 30 degrees, a point 8 below the centre lies 4 columns right of the split and
  // the one 8 above lies 4 columns left of it. That is far enough for interpolation not to mix 200
  // and 100.
  EXPECT_EQ(vxpipops::MaskAt(pip, pip.Width() / 2, pip.Height() / 2 + 8), 100);
}

TEST(VXPIPGeometry, RotateToSizeTurnsBackIntoTheSizeBeforeTheFirstTurn) {
  for (double degrees : {30.0, 90.0, 45.0, -15.0}) {
    SCOPED_TRACE(testing::Message() << degrees << " degrees");
    VXPIP pip;
    ASSERT_TRUE(GeometryTestsQuadrants(pip, 80, 60));
    // The first turn enlarges the picture: at 30 degrees 80 x 60 grows to about 99 x 92. A plain
    // turn back would grow it again, so the second call is given the size to cut down to.
    ASSERT_TRUE(pip.Rotate(-degrees, false));
    ASSERT_TRUE(pip.RotateToSize(degrees, false, 80, 60));
    EXPECT_EQ(pip.Width(), 80);
    EXPECT_EQ(pip.Height(), 60);
    // Each quadrant is back in its place.
    const std::pair<CPoint, COLORREF> probes[] = {
        {CPoint(20, 15), kRed}, {CPoint(60, 15), kGreen}, {CPoint(20, 45), kBlue}, {CPoint(60, 45), kWhite}};
    for (const auto& [at, expected] : probes) {
      COLORREF colour{};
      ASSERT_TRUE(pip.GetPixelColor(at, colour));
      EXPECT_EQ(static_cast<DWORD>(colour), static_cast<DWORD>(expected)) << at.x << "," << at.y;
    }
  }
  // A size the turned picture does not reach keeps the whole of it.
  VXPIP pip;
  ASSERT_TRUE(GeometryTestsQuadrants(pip, 80, 60));
  // The size given is an upper bound: nothing is padded to reach 500 x 500.
  ASSERT_TRUE(pip.RotateToSize(45.0, false, 500, 500));
  EXPECT_NEAR(pip.Width(), 99, 2);
  EXPECT_NEAR(pip.Height(), 99, 2);
}

TEST(VXPIPGeometry, CropToTheOperationRectangleKeepsTheMask) {
  VXPIP pip;
  ASSERT_TRUE(GeometryTestsQuadrants(pip, 40, 20));
  ASSERT_TRUE(vxpipops::DrawMask(pip, [](int x, int y) { return BYTE(x + y); }));
  // The rectangle straddles both quadrant borders, at 20 and 10, so the cut piece still has red at
  // its first pixel, source (15, 5), and white at its last, source (24, 14).
  ASSERT_TRUE(pip.SetOpRect(CRect(15, 5, 25, 15), 0));
  ASSERT_TRUE(pip.Crop());
  EXPECT_EQ(pip.Width(), 10);
  EXPECT_EQ(pip.Height(), 10);
  EXPECT_EQ(vxpipops::Pixel(pip, 0, 0), kRed);
  EXPECT_EQ(vxpipops::Pixel(pip, 9, 9), kWhite);
  // Pixel (3, 2) of the piece is (18, 7) of the source, whose mask value is 18 + 7 = 25.
  EXPECT_EQ(vxpipops::MaskAt(pip, 3, 2), 15 + 3 + 5 + 2);
}

TEST(VXPIPGeometry, CropWithoutAnAreaChangesNothing) {
  struct {
    float x1, y1, x2, y2;
  } const cases[] = {{0.5f, 0.1f, 0.5f, 0.9f}, {0.1f, 0.3f, 0.9f, 0.3f}};
  for (const auto& c : cases) {
    VXPIP pip;
    ASSERT_TRUE(GeometryTestsQuadrants(pip, 40, 20));
    // Equal x values or equal y values enclose nothing. That counts as success, and the angle of
    // 10 must not turn the picture either.
    EXPECT_TRUE(pip.Crop(10.0f, c.x1, c.y1, c.x2, c.y2));
    EXPECT_EQ(pip.Width(), 40);
    EXPECT_EQ(pip.Height(), 20);
  }
}

TEST(VXPIPGeometry, GetCroppedSizeTruncatesEachEdge) {
  int width = 0, height = 0;
  // The angle of 33 has no influence here: the call further down with angle 0 expects the same 45
  // x 52. The height comes from 67.5 truncated to 67, less 15.
  EXPECT_TRUE(VXPIP::GetCroppedSize(101, 75, 33.0f, 0.1f, 0.2f, 0.55f, 0.9f, width, height));
  EXPECT_EQ(width, int(101 * 0.55f) - int(101 * 0.1f));  // 55 - 10
  EXPECT_EQ(height, 67 - 15);
  VXPIP pip;
  ASSERT_TRUE(GeometryTestsQuadrants(pip, 101, 75));
  int w2 = 0, h2 = 0;
  EXPECT_TRUE(pip.GetCroppedSize(0.0f, 0.1f, 0.2f, 0.55f, 0.9f, w2, h2));
  EXPECT_EQ(w2, 45);
  EXPECT_EQ(h2, 52);
}

// A red rectangle, turned by the angle on a white picture, comes out of the
// rotated crop upright, red all over, at the size the corners give.
TEST(VXPIPGeometry, RotatedCropCutsATurnedRectangleUpright) {
  testsupport::TestFolder folder;
  for (float angle : {20.0f, -35.0f}) {
    SCOPED_TRACE(angle);
    const int rw = 120, rh = 60;
    VXPIP pip;
    ASSERT_TRUE(vxpipops::Draw(pip, 240, 200, [&](int x, int y) {
      return std::abs(x - 120) < rw / 2 && std::abs(y - 100) < rh / 2 ? kRed : kWhite;
    }));
    // The background gets the colour of the drawn ground before the turn, so red remains the mark
    // of the rectangle alone.
    pip.SetBackgroundColor(kWhite);
    ASSERT_TRUE(pip.Rotate(angle, false));
    // A small operation rectangle is left set on purpose, so that the checks after the crop can
    // tell whether it was dropped.
    ASSERT_TRUE(pip.SetOpRect(CRect(0, 0, 5, 5), 0));
    // The rectangle's corners after the turn: (cx, cy) + rot(±rw/2, ±rh/2).
    const double a = angle / 180.0 * M_PI, cx = pip.Width() / 2.0, cy = pip.Height() / 2.0;
    // With y pointing down this is a clockwise turn of the offset (dx, dy) about the centre of the
    // turned picture.
    const auto corner = [&](double dx, double dy) {
      return CPoint(LONG(cx + dx * std::cos(a) - dy * std::sin(a)), LONG(cy + dy * std::cos(a) + dx * std::sin(a)));
    };
    // The corners are drawn in by 3 pixels on each side, to (-57, -27) and (57, 27), so the piece
    // is 114 x 54 and stays inside the red.
    const CPoint p1 = corner(-rw / 2 + 3, -rh / 2 + 3), p2 = corner(rw / 2 - 3, rh / 2 - 3);
    // Half a pixel is added to aim at the pixel's centre, and the division turns the position into
    // the fraction of width or height that Crop takes.
    const float x1 = float(p1.x + 0.5) / pip.Width(), y1 = float(p1.y + 0.5) / pip.Height();
    const float x2 = float(p2.x + 0.5) / pip.Width(), y2 = float(p2.y + 0.5) / pip.Height();
    ASSERT_TRUE(pip.Crop(angle, x1, y1, x2, y2));
    EXPECT_NEAR(pip.Width(), rw - 6, 2);
    EXPECT_NEAR(pip.Height(), rh - 6, 2);
    EXPECT_FALSE(pip.HasOpRect());
    CRect rect;
    short flag = 1;
    // With no rectangle set the call still succeeds and hands back the whole picture.
    ASSERT_TRUE(pip.GetOpRect(rect, flag));
    EXPECT_EQ(rect, CRect(0, 0, pip.Width(), pip.Height()));
    // Red everywhere but a thin edge softened by the two resamplings.
    for (int y = 2; y < pip.Height() - 2; ++y)
      for (int x = 2; x < pip.Width() - 2; ++x) {
        const COLORREF c = vxpipops::Pixel(pip, x, y);
        // A fatal check ends the test at the first wrong pixel instead of reporting thousands of
        // them.
        ASSERT_TRUE(GetRValue(c) > 240 && GetGValue(c) < 15 && GetBValue(c) < 15) << x << "," << y;
      }
    vxpipops::Look(pip, folder, angle > 0 ? "crop-rotated-20" : "crop-rotated-minus-35");
  }
}

}  // namespace
