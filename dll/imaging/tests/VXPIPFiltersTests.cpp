/*
 * Runs the edge, blur, sharpening, median, noise and softening filters on small drawn pictures
 * whose results can be worked out by hand. Most tests use a table of named operations: draw a
 * fresh picture, apply one operation, then look at a few telling pixels. Where an operation should
 * do nothing, all the samples are compared instead. The last test only checks that operations
 * succeed and passes their results to Look under a name.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "VXPIPOpsTestPictures.h"

namespace {

// One channel is enough where the drawn pictures are grey, with red, green and blue equal.
int FiltersTestsRed(const VXPIP& pip, int x, int y) { return GetRValue(vxpipops::Pixel(pip, x, y)); }

// A 7 x 7 field of 100 with 110 in the middle: each kernel's sums are easy to follow.
TEST(VXPIPFilters, KernelsOnAPoint) {
  // The far pixel is a corner, so it also tests the border. The field must count as continuing
  // there: with black outside, EdgeDetect would give 8 x 100 - 3 x 100 = 500, clipped to 255, and
  // not 0. For EdgeDetectRobertsCross the side pixel is 0 because its kernel sees only 100s, while
  // the diagonal one is 4 x 100 - 3 x 100 - 110 = -10, clipped.
  struct {
    const char* name;
    std::function<bool(VXPIP&)> op;
    int centre, side, diagonal, far;  // at (3, 3), (3, 2), (2, 2), (0, 0)
  } const cases[] = {
      // 8 x 110 - 8 x 100; 8 x 100 - 7 x 100 - 110 is negative and clipped
      {"EdgeDetect", [](VXPIP& p) { return p.EdgeDetect(); }, 80, 0, 0, 0},
      // 4 x 110 - 4 x 100; the diagonal neighbour sees 110 at a corner of its kernel
      {"EdgeDetectRobertsCross", [](VXPIP& p) { return p.EdgeDetectRobertsCross(); }, 40, 0, 0, 0},
      // 5 x 110 - 4 x 100; 5 x 100 - 3 x 100 - 110; the diagonal neighbour is untouched
      {"EdgeEnhance", [](VXPIP& p) { return p.EdgeEnhance(); }, 150, 90, 100, 100},
  };
  // The same numbers are expected at both depths, as Pixel gives 8-bit colours either way.
  for (const auto& c : cases)
    for (bool sixteen : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << " sixteen " << sixteen);
      VXPIP pip;
      ASSERT_TRUE(vxpipops::Draw(
          pip, 7, 7, [](int x, int y) { return x == 3 && y == 3 ? RGB(110, 110, 110) : RGB(100, 100, 100); },
          sixteen));
      // A ramp from 30 to 36. The filter must leave the mask alone, so column 6 still reads 36
      // afterwards.
      ASSERT_TRUE(vxpipops::DrawMask(pip, [](int x, int) { return BYTE(30 + x); }));
      const int bits = pip.BPP();
      ASSERT_TRUE(c.op(pip));
      EXPECT_EQ(pip.BPP(), bits);
      EXPECT_EQ(FiltersTestsRed(pip, 3, 3), c.centre);
      EXPECT_EQ(FiltersTestsRed(pip, 3, 2), c.side);
      EXPECT_EQ(FiltersTestsRed(pip, 2, 2), c.diagonal);
      EXPECT_EQ(FiltersTestsRed(pip, 0, 0), c.far);
      EXPECT_EQ(vxpipops::MaskAt(pip, 6, 0), 36);
    }
  VXPIP empty;
  EXPECT_FALSE(empty.EdgeDetect());
  // Failing isn't enough: the object must also name the missing picture as the reason.
  EXPECT_EQ(empty.GetLastError(), VXPIP::eErrorNoImage);
}

// A one-pixel white line on black: the blur's profile across it is a
// Gaussian whose standard deviation is the radius.
TEST(VXPIPFilters, GaussianBlurRadiusIsTheStandardDeviation) {
  for (double radius : {2.0, 4.0}) {
    SCOPED_TRACE(radius);
    VXPIP pip;
    // Drawn with 16 bits per channel, so the low tails of the curve aren't lost to rounding.
    ASSERT_TRUE(vxpipops::Draw(pip, 61, 5, [](int x, int) { return x == 30 ? RGB(255, 255, 255) : RGB(0, 0, 0); }, true));
    ASSERT_TRUE(pip.GaussianBlur(radius));
    EXPECT_EQ(pip.BPP(), 48);
    VXBlob samples;
    ASSERT_TRUE(pip.GetImage16(samples));
    const auto at = [&](int x) {
      WORD v;
      // Row 2 is the middle of the five, with 61 pixels of 6 bytes to a row and no padding. For x
      // = 30 the offset is (122 + 30) x 6 = 912, the pixel's first channel. The buffer holds
      // bytes, so memcpy reads the WORD without relying on alignment.
      std::memcpy(&v, samples.Buffer() + (size_t(2) * 61 + size_t(x)) * 6, 2);
      return double(v);
    };
    const double peak = at(30);
    // The peak of a Gaussian of unit area times full white: about 13072 for radius 2 and 6536 for
    // radius 4, give or take 655.
    EXPECT_NEAR(peak, 65535.0 / (std::sqrt(2 * M_PI) * radius), 65535.0 * 0.01);
    // One standard deviation away the curve falls to exp(-0.5), about 0.607 of its peak. Both
    // radii are whole numbers, so the cast loses nothing.
    EXPECT_NEAR(at(30 + int(radius)) / peak, std::exp(-0.5), 0.03);
    EXPECT_NEAR(at(30 - int(radius)), at(30 + int(radius)), 2.0);
  }
  VXPIP pip;
  ASSERT_TRUE(vxpipops::Draw(pip, 5, 5, [](int x, int) { return x == 2 ? RGB(255, 255, 255) : RGB(0, 0, 0); }));
  const std::vector<BYTE> before = vxpipops::Samples(pip);
  // Radius 0 succeeds and changes nothing; the sharp line would show even a slight blur.
  EXPECT_TRUE(pip.GaussianBlur(0.0));
  EXPECT_EQ(vxpipops::Samples(pip), before);
  // A flat picture stays flat: the kernel's weights add up to one.
  for (bool sixteen : {false, true}) {
    VXPIP flat;
    ASSERT_TRUE(vxpipops::Draw(flat, 30, 30, [](int, int) { return RGB(100, 150, 200); }, sixteen));
    const std::vector<BYTE> same = vxpipops::Samples(flat);
    ASSERT_TRUE(flat.GaussianBlur(3.0));
    // Every sample is compared, the borders included, so the edges may not darken either.
    EXPECT_EQ(vxpipops::Samples(flat), same) << sixteen;
  }
}

// A step from 100 to 150: the unsharp mask overshoots on both sides of it,
// and a threshold above the step leaves the picture alone.
TEST(VXPIPFilters, UnsharpMaskSharpensSteps) {
  const auto step = [](VXPIP& pip) {
    return vxpipops::Draw(pip, 40, 3, [](int x, int) { return x < 20 ? RGB(100, 100, 100) : RGB(150, 150, 150); });
  };
  // The step is 50 high, so a threshold of 60 holds back even an amount of 200. Sharpen with 0.9
  // must act like 0 and leave every sample as it was.
  struct {
    const char* name;
    std::function<bool(VXPIP&)> op;
    bool changes;
  } const cases[] = {
      {"unsharp", [](VXPIP& p) { return p.UnsharpMask(2.0, 100, 0, false); }, true},
      {"threshold above the detail", [](VXPIP& p) { return p.UnsharpMask(2.0, 200, 60, false); }, false},
      {"sharpen", [](VXPIP& p) { return p.Sharpen(80.7); }, true},
      {"sharpen 0", [](VXPIP& p) { return p.Sharpen(0.9); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VXPIP pip;
    ASSERT_TRUE(step(pip));
    const std::vector<BYTE> before = vxpipops::Samples(pip);
    ASSERT_TRUE(c.op(pip));
    if (!c.changes) {
      EXPECT_EQ(vxpipops::Samples(pip), before);
      continue;
    }
    // Columns 19 and 20 are the two sides of the step: the dark side must get darker than 100 and
    // the light side lighter than 150.
    EXPECT_LT(FiltersTestsRed(pip, 19, 1), 100);
    EXPECT_GT(FiltersTestsRed(pip, 20, 1), 150);
    // Columns 2 and 37 lie 17 pixels from the nearest side of the step, where the picture is flat
    // and must keep its values.
    EXPECT_EQ(FiltersTestsRed(pip, 2, 1), 100);
    EXPECT_EQ(FiltersTestsRed(pip, 37, 1), 150);
  }
}

TEST(VXPIPFilters, SoftenMedianAndNoise) {
  // A lone white pixel on grey: the median takes it away, half-strength noise
  // removal halves it, softening spreads it.
  const auto speck = [](VXPIP& pip) {
    return vxpipops::Draw(pip, 9, 9, [](int x, int y) { return x == 4 && y == 4 ? RGB(250, 250, 250) : RGB(50, 50, 50); });
  };
  // The centre is the speck at (4, 4), and beside is (5, 4). In a 3 x 3 window eight of nine
  // samples are 50, so the median is 50 at both. Noise removal at 50 goes half the way from 250 to
  // that median: 250 - 200 / 2 = 150. Size 1 sees only the pixel itself.
  struct {
    const char* name;
    std::function<bool(VXPIP&)> op;
    int centre, beside;
  } const cases[] = {
      {"median 3", [](VXPIP& p) { return p.Median(3); }, 50, 50},
      {"median 4 as 5", [](VXPIP& p) { return p.Median(4); }, 50, 50},
      {"median 1", [](VXPIP& p) { return p.Median(1); }, 250, 50},
      {"noise 100", [](VXPIP& p) { return p.NoiseRemoval(100); }, 50, 50},
      {"noise 50", [](VXPIP& p) { return p.NoiseRemoval(50); }, 150, 50},
      {"soften 0", [](VXPIP& p) { return p.Soften(0.0); }, 250, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VXPIP pip;
    ASSERT_TRUE(speck(pip));
    ASSERT_TRUE(c.op(pip));
    EXPECT_EQ(FiltersTestsRed(pip, 4, 4), c.centre);
    EXPECT_EQ(FiltersTestsRed(pip, 5, 4), c.beside);
  }
  VXPIP pip;
  ASSERT_TRUE(speck(pip));
  ASSERT_TRUE(pip.Soften(100.0));
  // Bounds rather than exact values, which leaves the kernel open; an even 3 x 3 mean, for
  // instance, would give 50 + 200 / 9, about 72, at both pixels. The corner is four pixels away
  // and must not change.
  EXPECT_LT(FiltersTestsRed(pip, 4, 4), 150);
  EXPECT_GT(FiltersTestsRed(pip, 5, 4), 60);
  EXPECT_EQ(FiltersTestsRed(pip, 0, 0), 50);
  VXPIP empty;
  EXPECT_FALSE(empty.Median(3));
  EXPECT_FALSE(empty.NoiseRemoval(3));
  EXPECT_EQ(empty.GetLastError(), VXPIP::eErrorNoImage);
}

// No pixel is checked here, so a wrong-looking result doesn't fail the test; only a drawing or an
// operation that returns false does.
TEST(VXPIPFilters, ResultsForALook) {
  testsupport::TestFolder folder;
  const auto scene = [](VXPIP& pip) {
    return vxpipops::Draw(pip, 160, 120, [](int x, int y) {
      // A disc of radius 40 around (80, 60) on a board of 10-pixel squares gives curved and
      // straight edges as well as flat areas in several colours.
      const bool disc = (x - 80) * (x - 80) + (y - 60) * (y - 60) < 40 * 40;
      return disc ? RGB(220, 120, 40) : ((x / 10 + y / 10) % 2 ? RGB(40, 60, 160) : RGB(230, 230, 230));
    });
  };
  struct {
    const char* name;
    std::function<bool(VXPIP&)> op;
  } const cases[] = {
      {"blur-3", [](VXPIP& p) { return p.GaussianBlur(3.0); }},
      {"unsharp-2-150", [](VXPIP& p) { return p.UnsharpMask(2.0, 150, 0, false); }},
      {"edge-detect", [](VXPIP& p) { return p.EdgeDetect(); }},
      {"edge-enhance", [](VXPIP& p) { return p.EdgeEnhance(); }},
      {"hsv-120", [](VXPIP& p) { return p.AdjustHSV(120, 0, 0); }},
      {"levels", [](VXPIP& p) { return p.AdjustLevels(40, 90, 220); }},
  };
  // The scene is drawn anew for each case, so no operation works on the result of another.
  for (const auto& c : cases) {
    VXPIP pip;
    ASSERT_TRUE(scene(pip));
    ASSERT_TRUE(c.op(pip)) << c.name;
    vxpipops::Look(pip, folder, c.name);
  }
}

}  // namespace
