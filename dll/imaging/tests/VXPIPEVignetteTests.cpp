/*
 * Checks two effects that work on the borders of the scene and leave its centre alone. The
 * vignette is judged by brightness in the corners, by where its clear centre lies and by how many
 * pixels of the middle row it leaves unchanged; the blur is judged by how far pixels near the
 * border move. Effects run on copies, so the untouched scene remains the reference.
 */
#include <gtest/gtest.h>

#include "VXPIPEffectTestSupport.h"
#include "base/VXProperty.h"
#include "imaging/VXPIPEBlur.h"
#include "imaging/VXPIPEVignette.h"

namespace {

// Pixels of the middle row the effect left exactly as they were.
int VignetteTestsUntouched(const VXPIP& before, const VXPIP& after) {
  int count = 0;
  // Every second column is looked at, so the count is in samples and one sample stands for two
  // pixels of width.
  for (int x = 0; x < effecttest::kSceneWidth; x += 2) count += effecttest::Change(before, after, x, effecttest::kSceneHeight / 2) == 0 ? 1 : 0;
  return count;
}

}  // namespace

TEST(VXPIPEVignette, DarkensCornersMoreThanTheCentre) {
  testsupport::TestFolder folder;
  VXPIP before;
  ASSERT_TRUE(effecttest::Scene(before));
  VXPIP after(before);
  VXPIPEVignette vignette;
  vignette.VXPGetProperty(100)->SetInt(10);  // a dark grey layer
  vignette.Apply(&after);
  vxpipops::Look(after, folder, "effect-vignette");
  ASSERT_EQ(after.Width(), effecttest::kSceneWidth);
  ASSERT_EQ(after.Height(), effecttest::kSceneHeight);
  // The points lie two pixels in from each corner and must lose more than 5 levels, so a rounding
  // difference cannot pass for darkening.
  for (auto [x, y] : {std::pair{2, 2}, {effecttest::kSceneWidth - 3, 2}, {2, effecttest::kSceneHeight - 3}, {effecttest::kSceneWidth - 3, effecttest::kSceneHeight - 3}}) {
    EXPECT_LT(effecttest::Level(vxpipops::Pixel(after, x, y)) + 5, effecttest::Level(vxpipops::Pixel(before, x, y)))
        << x << "," << y;
  }
  EXPECT_EQ(effecttest::Change(before, after, effecttest::kSceneWidth / 2, effecttest::kSceneHeight / 2), 0);
}

TEST(VXPIPEVignette, OffsetMovesTheClearCentre) {
  VXPIP before;
  ASSERT_TRUE(effecttest::Scene(before));
  VXPIP after(before);
  VXPIPEVignette vignette;
  vignette.VXPGetProperty(600)->SetInt(40);  // 480 pixels to the right
  vignette.Apply(&after);
  // The clear centre moves from x = 600 to 600 + 480 = 1080. Column 1000 is only 80 pixels from it
  // and stays unchanged, while column 100 is 980 pixels away and is covered.
  EXPECT_EQ(effecttest::Change(before, after, 1000, effecttest::kSceneHeight / 2), 0);
  EXPECT_GT(effecttest::Change(before, after, 100, effecttest::kSceneHeight / 2), 0);
}

TEST(VXPIPEVignette, ScaleWidensTheFeather) {
  testsupport::TestFolder folder;
  VXPIP before;
  ASSERT_TRUE(effecttest::Scene(before));
  VXPIP plain(before);
  VXPIP scaled(before);
  VXPIPEVignette vignette;
  vignette.Apply(&plain);
  // The same object is used again, so the plain picture has to be made before the scale is set.
  vignette.SetScale(3, 3);
  vignette.Apply(&scaled);
  vxpipops::Look(scaled, folder, "effect-vignette-scaled");
  // A wider soft edge reaches further into the picture.
  EXPECT_LT(VignetteTestsUntouched(before, scaled) + 20, VignetteTestsUntouched(before, plain));
}

TEST(VXPIPEBlur, BlursTheEdgesAndKeepsTheCentre) {
  testsupport::TestFolder folder;
  VXPIP before;
  ASSERT_TRUE(effecttest::Scene(before));
  for (DWORD mode : {0u, 70u, 30u}) {
    SCOPED_TRACE(mode);
    VXPIP after(before);
    // A new effect for each mode keeps its other settings at their defaults.
    VXPIPEBlur blur;
    ASSERT_TRUE(blur.VXPGetProperty(400)->SetStringChoiceFromData(mode));
    blur.Apply(&after);
    vxpipops::Look(after, folder, "effect-blur-" + std::to_string(mode));
    EXPECT_GT(effecttest::Change(before, after, 3, 3), 8);
    EXPECT_EQ(effecttest::Change(before, after, effecttest::kSceneWidth / 2, effecttest::kSceneHeight / 2), 0);
  }
  // Plain blur at the edge: a stripe pattern of 40 levels is smoothed out.
  VXPIP blurred(before);
  VXPIPEBlur blur;
  blur.VXPGetProperty(100)->SetInt(20);
  ASSERT_TRUE(blur.VXPGetProperty(400)->SetStringChoiceFromData(0));
  blur.Apply(&blurred);
  int spread = 0;
  // Takes the largest change among the first 24 pixels of the top row, since single pixels may
  // happen to lie close to the blurred value.
  for (int x = 0; x < 24; ++x) spread = std::max(spread, effecttest::Change(blurred, before, x, 0));
  EXPECT_GT(spread, 10);
}
