// The render operations applied to pictures the tests draw: defaults change
// nothing, set values change what they should; results written as PNG files.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "VXPIPOpsTestPictures.h"
#include "gdi/AfxGdi.h"
#include "imaging/VXColor.h"
#include "imaging/VXPIP.h"
#include "imaging/VXRPOpFilters.h"
#include "imaging/VXRPOpGeometry.h"
#include "imaging/VXRPOpTone.h"

namespace {

// 16 x 12: a colour gradient with a white corner and a black one.
COLORREF RPOpTestsScene(int x, int y) {
  if (x < 2 && y < 2) return RGB(255, 255, 255);
  if (x >= 14 && y >= 10) return RGB(0, 0, 0);
  // With x up to 15 and y up to 11, red runs from 20 to 215, green from 30 to 217 and blue from 81
  // to 200. So no BYTE cast wraps, and no gradient pixel is pure white or pure black; only the two
  // corners are.
  return RGB(BYTE(20 + x * 13), BYTE(30 + y * 17), BYTE(200 - x * 5 - y * 4));
}

// A failed ASSERT_TRUE leaves only this helper, not the test that called it. The test is marked as
// failed but goes on with whatever pip then holds.
void RPOpTestsPicture(VXPIP& pip, bool sixteen = false) {
  ASSERT_TRUE(vxpipops::Draw(pip, 16, 12, RPOpTestsScene, sixteen));
}

// Each entry returns a raw pointer to a new operation, which the caller has to own; the loop below
// puts it into a unique_ptr at once.
std::vector<std::function<VXRenderPipelineOperation*()>> RPOpTestsAllClasses() {
  return {&VXRPOpHSVAdjust::CreateInstance,  &VXRPOpUSM::CreateInstance,       &VXRPOpICC::CreateInstance,
          &VXRPOpLevels::CreateInstance,     &VXRPOpContrast::CreateInstance,  &VXRPOpBrightness::CreateInstance,
          &VXRPOpWhiteBalance::CreateInstance, &VXRPOpRotate::CreateInstance,  &VXRPOpClipping::CreateInstance,
          &VXRPOpMask::CreateInstance,       &VXRPOpCrop::CreateInstance,      &VXRPOpAutoEnhance::CreateInstance,
          &VXRPOpTint::CreateInstance,       &VXRPOpRGBAdjust::CreateInstance, &VXRPOpExposure::CreateInstance,
          &VXRPOpGrayscale::CreateInstance,  &VXRPOpNoiseRemoval::CreateInstance};
}

}  // namespace

// Runs each operation as its factory made it, on a new picture. The return value and the picture
// are checked apart, because an operation may report false and still have to leave the samples
// alone.
TEST(VXRPOp, DefaultsLeaveThePictureUnchanged) {
  for (const auto& create : RPOpTestsAllClasses()) {
    std::unique_ptr<VXRenderPipelineOperation> op(create());
    // Grey mode 0 and sharpening mode 0 are real steps: their defaults act.
    if (op->ID() == 1700 || op->ID() == 300) continue;
    VXPIP pip;
    RPOpTestsPicture(pip);
    // The snapshot has to be taken before Apply, since operations work in place on the picture
    // they are given.
    const std::vector<BYTE> before = vxpipops::Samples(pip);
    // The two exceptions return false when they have nothing to work with; the comparisons that
    // follow still hold for them.
    const bool expected = op->ID() != 1100 && op->ID() != 400;  // mask without region, colour profile
    EXPECT_EQ(op->Apply(&pip), expected) << op->ID();
    EXPECT_EQ(pip.BPP(), 24) << op->ID();
    EXPECT_EQ(vxpipops::Samples(pip), before) << op->ID();
  }
  // Their "nothing" values: grey mode 4 and a sharpening of amount 0.
  VXPIP pip;
  RPOpTestsPicture(pip);
  // One snapshot serves both operations below: they run one after the other on the same picture,
  // and the comparison at the end covers the pair.
  const std::vector<BYTE> before = vxpipops::Samples(pip);
  VXRPOpGrayscale grey;
  grey.m_nMode = 4;
  EXPECT_TRUE(grey.Apply(&pip));
  VXRPOpUSM usm;
  // The comma expression sets the mode first and then yields the result of Apply. A mode outside
  // the known ones is refused with false and must not touch the samples.
  EXPECT_FALSE((usm.m_nMode = 2, usm.Apply(&pip)));  // no such mode
  EXPECT_EQ(vxpipops::Samples(pip), before);
}

// The counterpart of the defaults test: each case sets just enough fields for a visible effect,
// and Apply must return true, keep width and depth, and alter at least one sample. The exact
// colours are left to the tests further down.
TEST(VXRPOp, SetValuesChangeThePicture) {
  struct Case {
    const char* name;
    // A case holds a factory and not an object, so the table owns nothing; the operation exists
    // only from the call of make to the end of one loop round.
    std::function<VXRenderPipelineOperation*()> make;
  } cases[] = {
      {"hsv", [] { auto* o = new VXRPOpHSVAdjust; o->m_nHue = 60; return o; }},
      {"rgb", [] { auto* o = new VXRPOpRGBAdjust; o->m_nRed = 30; return o; }},
      {"brightness", [] { auto* o = new VXRPOpBrightness; o->m_nBrightness = 25; return o; }},
      {"contrast", [] { auto* o = new VXRPOpContrast; o->m_nContrast = 50; return o; }},
      {"tint", [] { auto* o = new VXRPOpTint; o->m_nStrength = 80; return o; }},
      {"autoenhance", [] { auto* o = new VXRPOpAutoEnhance; o->m_nFlags = 3; o->m_nSaturation = 40; return o; }},
      {"noise-blur", [] { auto* o = new VXRPOpNoiseRemoval; o->m_dBlurRadius = 2.0; return o; }},
      {"noise-median", [] { auto* o = new VXRPOpNoiseRemoval; o->m_nMedianSize = 3; o->m_nStrength = 50; return o; }},
      {"usm", [] { auto* o = new VXRPOpUSM; o->m_dRadius = 2.0; o->m_nAmount = 200; o->m_nThreshold = 0; return o; }},
      {"usm-lightness", [] { auto* o = new VXRPOpUSM; o->m_nMode = 1; o->m_dRadius = 2.0; o->m_nAmount = 200; o->m_nThreshold = 0; return o; }},
      {"whitebalance-3000", [] { auto* o = new VXRPOpWhiteBalance; o->m_nTemperatureMode = 3000; return o; }},
  };
  // Declared outside the loop so that the pictures of all cases go to one folder, told apart by
  // the case name.
  testsupport::TestFolder folder;
  for (const Case& c : cases) {
    std::unique_ptr<VXRenderPipelineOperation> op(c.make());
    VXPIP pip;
    RPOpTestsPicture(pip);
    const std::vector<BYTE> before = vxpipops::Samples(pip);
    EXPECT_TRUE(op->Apply(&pip)) << c.name;
    EXPECT_EQ(pip.Width(), 16) << c.name;
    EXPECT_EQ(pip.BPP(), 24) << c.name;
    // This says only that something changed, not that the change is right. It would also pass for
    // an effect with the wrong sign, which is why the saved picture is worth a look.
    EXPECT_NE(vxpipops::Samples(pip), before) << c.name;
    vxpipops::Look(pip, folder, std::string("rpop-") + c.name);
  }
}

// The mode works as two bits: 1 paints white pixels red, 2 paints black pixels blue, 3 does both
// and 0 neither. A pixel counts only if all three channels qualify, so (255, 0, 128) stays
// although it has one channel at each end.
TEST(VXRPOp, ClippingMarksWhiteAndBlackPixelsOnly) {
  // white, black, one channel below 255 and one above 0, near white
  const COLORREF row[] = {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 0, 128), RGB(254, 255, 255)};
  // The column is used directly as an index, so the width given to Draw must not exceed the four
  // entries of the row.
  auto scene = [&](int x, int) { return row[x]; };
  VXRPOpClipping clip;
  clip.m_nMode = 3;
  struct Case {
    int mode;
    COLORREF expected[4];
  } cases[] = {
      {3, {RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 0, 128), RGB(254, 255, 255)}},
      {1, {RGB(255, 0, 0), RGB(0, 0, 0), RGB(255, 0, 128), RGB(254, 255, 255)}},
      {2, {RGB(255, 255, 255), RGB(0, 0, 255), RGB(255, 0, 128), RGB(254, 255, 255)}},
      {0, {RGB(255, 255, 255), RGB(0, 0, 0), RGB(255, 0, 128), RGB(254, 255, 255)}},
  };
  for (const Case& c : cases) {
    // Both depths share one table of expected colours, because Pixel gives a COLORREF for a 48-bit
    // picture too. The depth itself must survive the operation: 48 stays 48 and 24 stays 24.
    for (bool sixteen : {false, true}) {
      VXPIP pip;
      ASSERT_TRUE(vxpipops::Draw(pip, 4, 1, scene, sixteen));
      clip.m_nMode = c.mode;
      EXPECT_TRUE(clip.Apply(&pip));
      EXPECT_EQ(pip.BPP(), sixteen ? 48 : 24);
      for (int x = 0; x < 4; ++x) EXPECT_EQ(vxpipops::Pixel(pip, x, 0), c.expected[x]) << c.mode << " " << x;
    }
  }
  // A lower highlight threshold takes the near-white pixel too.
  VXPIP pip;
  ASSERT_TRUE(vxpipops::Draw(pip, 4, 1, scene));
  clip.m_nMode = 1;
  // With the threshold at 250 the pixel (254, 255, 255) has no channel below the limit and turns
  // red. With the default threshold, tested above, the same pixel was left alone.
  clip.m_nHighlightThreshold = 250;
  EXPECT_TRUE(clip.Apply(&pip));
  EXPECT_EQ(vxpipops::Pixel(pip, 3, 0), RGB(255, 0, 0));
}

TEST(VXRPOp, ClippingKeepsTheMaskAndTheProfileOfThePicture) {
  VXPIP pip;
  RPOpTestsPicture(pip);
  // The mask value depends on the column only and reaches 15 * 16 = 240, so it fits a BYTE. Column
  // 5 holds 80, the value checked after the operation.
  ASSERT_TRUE(vxpipops::DrawMask(pip, [](int x, int) { return BYTE(x * 16); }));
  ASSERT_TRUE(pip.SetICCProfile(VXPIP::GetAdobeRGBProfile()));
  // Read after the mask and the profile are attached, so the comparison holds whatever depth the
  // picture has with a mask.
  const int bpp = pip.BPP();
  VXRPOpClipping clip;
  clip.m_nMode = 3;
  EXPECT_TRUE(clip.Apply(&pip));
  EXPECT_EQ(pip.BPP(), bpp);
  // One pixel for each outcome: the white corner turns red, the black corner turns blue, and a
  // gradient pixel keeps its colour.
  EXPECT_EQ(vxpipops::Pixel(pip, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(vxpipops::Pixel(pip, 15, 11), RGB(0, 0, 255));
  EXPECT_EQ(vxpipops::Pixel(pip, 5, 5), RPOpTestsScene(5, 5));
  EXPECT_EQ(vxpipops::MaskAt(pip, 5, 0), 80);
  EXPECT_TRUE(pip.ImageInfo().m_bHasICCProfile);
  VXBlob profile;
  EXPECT_TRUE(pip.GetICCProfile(profile));
  // Only the size of the profile is compared, not its bytes.
  EXPECT_EQ(profile.Size(), VXPIP::GetAdobeRGBProfile().Size());
  testsupport::TestFolder folder;
  vxpipops::Look(pip, folder, "rpop-clipping-masked");
}

// One stop doubles or halves the value, which is the largest channel, and the other channels
// follow in proportion. At +1 stop (200, 100, 50) would reach 400 and is held at 255, a factor of
// 1.275, so green becomes 127 and blue 63. Clamping each channel by itself would give (255, 200,
// 100) and shift the colour.
TEST(VXRPOp, ExposureScalesTheValue) {
  const COLORREF row[] = {RGB(100, 50, 25), RGB(200, 100, 50), RGB(0, 0, 0), RGB(40, 40, 40)};
  auto scene = [&](int x, int) { return row[x]; };
  struct Case {
    double stops;
    COLORREF expected[4];
  } cases[] = {
      {1.0, {RGB(200, 100, 50), RGB(255, 127, 63), RGB(0, 0, 0), RGB(80, 80, 80)}},
      {-1.0, {RGB(50, 25, 12), RGB(100, 50, 25), RGB(0, 0, 0), RGB(20, 20, 20)}},
  };
  for (const Case& c : cases) {
    VXPIP pip;
    ASSERT_TRUE(vxpipops::Draw(pip, 4, 1, scene));
    VXRPOpExposure exposure;
    exposure.m_dExposure = c.stops;
    EXPECT_TRUE(exposure.Apply(&pip));
    for (int x = 0; x < 4; ++x) {
      const COLORREF got = vxpipops::Pixel(pip, x, 0);
      // truncation may land one below the exact value
      EXPECT_NEAR(GetRValue(got), GetRValue(c.expected[x]), 1) << c.stops << " " << x;
      EXPECT_NEAR(GetGValue(got), GetGValue(c.expected[x]), 1) << c.stops << " " << x;
      EXPECT_NEAR(GetBValue(got), GetBValue(c.expected[x]), 1) << c.stops << " " << x;
    }
  }
}

// Mode 0 turns the picture into an 8-bit one; modes 1 to 3 keep 24 bits and write three equal
// channels. Mode 4, which changes nothing, is covered by the defaults test.
TEST(VXRPOp, GreyModes) {
  testsupport::TestFolder folder;
  for (int mode = 0; mode <= 3; ++mode) {
    VXPIP pip;
    RPOpTestsPicture(pip);
    VXRPOpGrayscale grey;
    grey.m_nMode = mode;
    EXPECT_TRUE(grey.Apply(&pip)) << mode;
    EXPECT_EQ(pip.BPP(), mode == 0 ? 8 : 24) << mode;
    // Every third row and column is enough to meet the white corner and the gradient. ASSERT ends
    // the test at the first coloured pixel instead of reporting each one.
    for (int y = 0; y < 12; y += 3)
      for (int x = 0; x < 16; x += 3) {
        const COLORREF c = vxpipops::Pixel(pip, x, y);
        ASSERT_EQ(GetRValue(c), GetGValue(c)) << mode << " " << x << "," << y;
        ASSERT_EQ(GetRValue(c), GetBValue(c)) << mode << " " << x << "," << y;
      }
    vxpipops::Look(pip, folder, "rpop-grey-" + std::to_string(mode));
  }
  // The channel mixer: 40 % red, 30 % green, 30 % blue, and clamped.
  const COLORREF row[] = {RGB(200, 100, 50), RGB(255, 255, 255), RGB(0, 0, 0)};
  VXPIP pip;
  ASSERT_TRUE(vxpipops::Draw(pip, 3, 1, [&](int x, int) { return row[x]; }));
  VXRPOpGrayscale mixer;
  mixer.m_nMode = 3;
  EXPECT_TRUE(mixer.Apply(&pip));
  // 200 * 0.4 + 100 * 0.3 + 50 * 0.3 = 80 + 30 + 15 = 125. The weights come from the defaults, as
  // only the mode has been set.
  EXPECT_EQ(vxpipops::Pixel(pip, 0, 0), RGB(125, 125, 125));
  // Blue keeps its 30 %, so the weights now add up to 230 %. The picture is already grey from the
  // first run: white would reach 586 and must stop at 255, while black stays 0 under any weights.
  mixer.m_nRed = 100;
  mixer.m_nGreen = 100;
  EXPECT_TRUE(mixer.Apply(&pip));
  EXPECT_EQ(vxpipops::Pixel(pip, 1, 0), RGB(255, 255, 255));
  EXPECT_EQ(vxpipops::Pixel(pip, 2, 0), RGB(0, 0, 0));

  // Lightness: a mid grey multiplied with itself at full opacity darkens; at
  // opacity 0 it becomes its lightness (L* 53.6 of sRGB 128: 137 of 255).
  for (double opacity : {100.0, 0.0}) {
    VXPIP mid;
    ASSERT_TRUE(vxpipops::Draw(mid, 2, 2, [](int, int) { return RGB(128, 128, 128); }));
    VXRPOpGrayscale lightness;
    lightness.m_nMode = 2;
    lightness.m_dOpacity = opacity;
    EXPECT_TRUE(lightness.Apply(&mid));
    const int v = GetRValue(vxpipops::Pixel(mid, 0, 0));
    // 128 multiplied with itself is 128 * 128 / 255 = 64, well under the bound of 100. Without the
    // multiplication, 53.6 % of 255 gives 136.7, and the tolerance of 2 allows for rounding.
    if (opacity > 0)
      EXPECT_LT(v, 100);
    else
      EXPECT_NEAR(v, 137, 2);
  }
}

// The same levels are applied to an 8-bit and a 16-bit copy of one row, and the results are
// compared with each other. That shows agreement only; the absolute values are checked after the
// loop.
TEST(VXRPOp, LevelsAt8And16BitsAChannel) {
  const COLORREF row[] = {RGB(0, 0, 0), RGB(64, 64, 64), RGB(100, 150, 200), RGB(255, 255, 255)};
  auto scene = [&](int x, int) { return row[x]; };
  struct Case {
    const char* name;
    // The rows are master, red, green and blue; the columns are the black point, the middle and
    // the white point in percent. A row of 0, 50, 100 changes nothing.
    short levels[4][3];
  } cases[] = {
      {"master white 50", {{0, 50, 50}, {0, 50, 100}, {0, 50, 100}, {0, 50, 100}}},
      {"master black 25", {{25, 50, 100}, {0, 50, 100}, {0, 50, 100}, {0, 50, 100}}},
      {"red black 50", {{0, 50, 100}, {50, 50, 100}, {0, 50, 100}, {0, 50, 100}}},
      {"blue white 50 with master", {{10, 50, 100}, {0, 50, 100}, {0, 50, 100}, {0, 50, 50}}},
      {"neutral", {{0, 50, 100}, {0, 50, 100}, {0, 50, 100}, {0, 50, 100}}},
  };
  for (const Case& c : cases) {
    VXPIP eight, sixteen;
    ASSERT_TRUE(vxpipops::Draw(eight, 4, 1, scene));
    ASSERT_TRUE(vxpipops::Draw(sixteen, 4, 1, scene, true));
    VXRPOpLevels levels;
    // Copies all 12 values, 4 rows of 3, as one run. This needs m_nLevels to have the same element
    // order and no more than these dimensions assumed here.
    std::copy(&c.levels[0][0], &c.levels[0][0] + 12, &levels.m_nLevels[0][0]);
    EXPECT_TRUE(levels.Apply(&eight)) << c.name;
    EXPECT_TRUE(levels.Apply(&sixteen)) << c.name;
    EXPECT_EQ(sixteen.BPP(), 48);
    for (int x = 0; x < 4; ++x) {
      const COLORREF a = vxpipops::Pixel(eight, x, 0), b = vxpipops::Pixel(sixteen, x, 0);
      // both depths give the same picture
      EXPECT_NEAR(GetRValue(a), GetRValue(b), 2) << c.name << " " << x;
      EXPECT_NEAR(GetGValue(a), GetGValue(b), 2) << c.name << " " << x;
      EXPECT_NEAR(GetBValue(a), GetBValue(b), 2) << c.name << " " << x;
    }
  }
  // What the values mean, at 8 bits: white at 50 % (128) makes 128 white; the red
  // black point at 50 % makes red 100 black and leaves green.
  VXPIP pip;
  ASSERT_TRUE(vxpipops::Draw(pip, 4, 1, scene));
  VXRPOpLevels levels;
  levels.m_nLevels[0][2] = 50;
  EXPECT_TRUE(levels.Apply(&pip));
  // The factor is 255 / 128: 64 becomes 127.5 and rounds to 128. In the next pixel 100 becomes
  // 199, while 150 and 200 pass the white point and are held at 255.
  EXPECT_EQ(vxpipops::Pixel(pip, 1, 0), RGB(128, 128, 128));
  EXPECT_EQ(vxpipops::Pixel(pip, 2, 0), RGB(199, 255, 255));
  VXPIP red;
  ASSERT_TRUE(vxpipops::Draw(red, 4, 1, scene));
  VXRPOpLevels redBlack;
  redBlack.m_nLevels[1][0] = 50;
  EXPECT_TRUE(redBlack.Apply(&red));
  // Red 100 lies below the black point of about 128 and drops to 0. Green 150 and blue 200 have
  // neutral rows of their own and a neutral master, so they stay.
  EXPECT_EQ(vxpipops::Pixel(red, 2, 0), RGB(0, 150, 200));
}

// Mode -1 leaves the picture as it is and succeeds, -2 takes the temperature from
// m_nCustomTemperature, and a positive mode is itself the temperature in kelvin.
TEST(VXRPOp, WhiteBalanceTemperatures) {
  // Each call draws a new picture, so results can be compared without one balance adding to
  // another. The return value of Apply goes out through the reference, the samples through the
  // return.
  auto balanced = [](int mode, int custom, bool& result) {
    VXPIP pip;
    RPOpTestsPicture(pip);
    VXRPOpWhiteBalance wb;
    wb.m_nTemperatureMode = mode;
    wb.m_nCustomTemperature = custom;
    result = wb.Apply(&pip);
    return vxpipops::Samples(pip);
  };
  VXPIP plain;
  RPOpTestsPicture(plain);
  const std::vector<BYTE> before = vxpipops::Samples(plain);
  bool result = false;
  EXPECT_EQ(balanced(-1, 5500, result), before);
  EXPECT_TRUE(result);
  const std::vector<BYTE> custom = balanced(-2, 5500, result);
  EXPECT_TRUE(result);
  EXPECT_NE(custom, before);
  // Mode 5500 must match the custom temperature 5500 exactly. The custom value of 0 passed here
  // shows that it is ignored when the mode gives the temperature.
  EXPECT_EQ(balanced(5500, 0, result), custom);
  EXPECT_NE(balanced(-2, 3000, result), custom);
  // Above the table's 40000 K there is no colour to map.
  EXPECT_EQ(balanced(45000, 0, result), before);
  EXPECT_FALSE(result);
  // The limit holds for the custom temperature as well as for the mode; in both cases Apply fails
  // and the samples stay as drawn.
  EXPECT_EQ(balanced(-2, 40100, result), before);
  EXPECT_FALSE(result);
}

// Types 1, 2 and 3 turn clockwise by 90, 180 and 270 degrees, 4, 5 and 6 the other way, 7 mirrors
// left to right and 8 flips top to bottom. Steps run in list order: after {1} the mark is at (1,
// 0) of a 2 x 3 picture, and the mirror of {1, 7} then moves it to (0, 0). An unknown type such as
// 42 is passed over without failing.
TEST(VXRPOp, RotateStepsTurnMirrorAndFlip) {
  // 3 x 2, the marked pixel at the top left
  auto scene = [](int x, int y) { return x == 0 && y == 0 ? RGB(255, 0, 0) : RGB(0, 0, BYTE(10 * (x + 3 * y))); };
  struct Case {
    std::vector<int> steps;
    int width, height, markX, markY;
  } cases[] = {
      {{}, 3, 2, 0, 0},       {{1}, 2, 3, 1, 0},    {{4}, 2, 3, 0, 2},    {{2}, 3, 2, 2, 1},
      {{3}, 2, 3, 0, 2},      {{6}, 2, 3, 1, 0},    {{5}, 3, 2, 2, 1},    {{7}, 3, 2, 2, 0},
      {{8}, 3, 2, 0, 1},      {{1, 7}, 2, 3, 0, 0}, {{7, 7}, 3, 2, 0, 0}, {{42, 8}, 3, 2, 0, 1},
  };
  for (const Case& c : cases) {
    VXPIP pip;
    ASSERT_TRUE(vxpipops::Draw(pip, 3, 2, scene));
    VXRPOpRotate rotate;
    // The steps go straight into m_Ops and not through InsertOp, which would join or cancel some
    // of them: {7, 7} would end up empty and Apply would have nothing to run.
    for (int t : c.steps) rotate.m_Ops.push_back({t, 0.0});
    EXPECT_TRUE(rotate.Apply(&pip));
    ASSERT_EQ(pip.Width(), c.width) << c.steps.size();
    ASSERT_EQ(pip.Height(), c.height);
    EXPECT_EQ(vxpipops::Pixel(pip, c.markX, c.markY), RGB(255, 0, 0))
        << (c.steps.empty() ? 0 : c.steps[0]) << " " << c.steps.size();
  }
  // A free angle: the picture grows to hold the turned one.
  VXPIP pip;
  RPOpTestsPicture(pip);
  VXRPOpRotate rotate;
  // Type 9 uses the second member as its angle in degrees. At 30 degrees a 16 x 12 picture needs
  // about 16 * 0.87 + 12 * 0.5 = 19.9 by 16 * 0.5 + 12 * 0.87 = 18.4 pixels, so both sides must
  // grow.
  rotate.m_Ops.push_back({9, 30.0});
  rotate.m_bTransparentCorners = true;
  EXPECT_TRUE(rotate.Apply(&pip));
  EXPECT_GT(pip.Width(), 16);
  EXPECT_GT(pip.Height(), 12);
  testsupport::TestFolder folder;
  vxpipops::Look(pip, folder, "rpop-rotate-30");
}

// InsertOp looks for a step in the list that the new one completes or undoes. Two equal quarter
// turns become one half turn, opposite turns and repeated mirrors or flips vanish, and anything
// else is appended. In {1, 7, 1} the second 1 meets the first, which is taken out, and the joined
// 2 goes to the end, giving {7, 2}.
TEST(VXRPOp, RotateInsertOpAndClear) {
  struct Case {
    const char* name;
    std::vector<int> inserted;
    std::vector<int> expected;
  } cases[] = {
      {"two +90 make +180", {1, 1}, {2}},
      {"a third +90 follows", {1, 1, 1}, {2, 1}},
      {"then -90 undoes it", {1, 1, 1, 4}, {2}},
      {"two -90 make -180", {4, 4}, {5}},
      {"-90 undoes +90", {4, 1}, {}},
      {"+180 and -180", {2, 5}, {}},
      {"-180 and +180", {5, 2}, {}},
      {"+270 and -270", {3, 6}, {}},
      {"-270 and +270", {6, 3}, {}},
      {"two mirrors", {7, 7}, {}},
      {"two flips", {8, 8}, {}},
      {"mirror after flip", {8, 7}, {8, 7}},
      {"free angles never match", {9, 9}, {9, 9}},
      {"first match only", {1, 7, 1}, {7, 2}},
      {"+180 twice stays", {2, 2}, {2, 2}},
  };
  for (const Case& c : cases) {
    VXRPOpRotate rotate;
    // Both free angles are 5.0, so even equal angles are kept as separate steps.
    for (int t : c.inserted) rotate.InsertOp({t, t == 9 ? 5.0 : 0.0});
    std::vector<int> types;
    for (const auto& op : rotate.m_Ops) types.push_back(op.m_nType);
    EXPECT_EQ(types, c.expected) << c.name;
  }

  VXRPOpRotate rotate;
  rotate.m_Ops = {{1, 0.0}, {9, 12.5}, {7, 0.0}};
  rotate.m_bTransparentCorners = true;
  EXPECT_TRUE(rotate.IsMirrored());
  // Clear(true) takes out the free angle only and keeps the other steps, their order and the
  // corner setting. Clear(false), further down, empties the list and resets that setting too.
  rotate.Clear(true);
  ASSERT_EQ(rotate.m_Ops.size(), 2u);
  EXPECT_EQ(rotate.m_Ops[0].m_nType, 1);
  EXPECT_EQ(rotate.m_Ops[1].m_nType, 7);
  EXPECT_TRUE(rotate.m_bTransparentCorners);
  rotate.m_Ops.push_back({8, 0.0});
  EXPECT_TRUE(rotate.IsMirrored());  // flips do not count
  // A second mirror cancels the first: IsMirrored depends on whether the number of type 7 steps is
  // odd.
  rotate.m_Ops.push_back({7, 0.0});
  EXPECT_FALSE(rotate.IsMirrored());
  rotate.Clear(false);
  EXPECT_TRUE(rotate.m_Ops.empty());
  EXPECT_FALSE(rotate.m_bTransparentCorners);
}

TEST(VXRPOp, CropByCornerPoints) {
  VXPIP pip;
  RPOpTestsPicture(pip);
  VXRPOpCrop crop;
  EXPECT_TRUE(crop.Apply(&pip));  // four points at 0: nothing
  EXPECT_EQ(pip.Width(), 16);
  // The right and bottom edges are not part of the result: x from 3 to 11 gives a width of 8 and y
  // from 2 to 8 a height of 6. The last pixel (7, 5) therefore comes from (10, 7).
  crop.m_Points[0] = CPoint(3, 2);
  crop.m_Points[1] = CPoint(11, 2);
  crop.m_Points[2] = CPoint(11, 8);
  crop.m_Points[3] = CPoint(3, 8);
  EXPECT_TRUE(crop.Apply(&pip));
  EXPECT_EQ(pip.Width(), 8);
  EXPECT_EQ(pip.Height(), 6);
  EXPECT_EQ(vxpipops::Pixel(pip, 0, 0), RPOpTestsScene(3, 2));
  EXPECT_EQ(vxpipops::Pixel(pip, 7, 5), RPOpTestsScene(10, 7));

  // A tilted quadrangle: its bounding box.
  VXPIP tilted;
  RPOpTestsPicture(tilted);
  crop.m_Points[0] = CPoint(5, 1);
  crop.m_Points[1] = CPoint(12, 5);
  crop.m_Points[2] = CPoint(8, 11);
  crop.m_Points[3] = CPoint(1, 6);
  EXPECT_TRUE(crop.Apply(&tilted));
  // The smallest x and y of the four points are both 1, though no single point is (1, 1). The
  // largest are 12 and 11, which gives 11 x 10.
  EXPECT_EQ(vxpipops::Pixel(tilted, 0, 0), RPOpTestsScene(1, 1));
  EXPECT_EQ(tilted.Width(), 11);
  EXPECT_EQ(tilted.Height(), 10);
}

TEST(VXRPOp, SoftAndHardMasks) {
  testsupport::TestFolder folder;
  VXRPOpMask mask;
  VXPIP pip;
  RPOpTestsPicture(pip);
  const std::vector<BYTE> before = vxpipops::Samples(pip);
  EXPECT_FALSE(mask.Apply(&pip));  // no region
  EXPECT_EQ(vxpipops::Samples(pip), before);
  // MaskAt gives -1 for a picture that has no mask, which differs from 0, a masked-out pixel.
  EXPECT_EQ(vxpipops::MaskAt(pip, 0, 0), -1);

  mask.m_pRegion = new CRgn;
  const POINT diamond[] = {{8, 0}, {15, 6}, {8, 12}, {1, 6}};
  ASSERT_TRUE(mask.m_pRegion->CreatePolygonRgn(diamond, 4, ALTERNATE));
  EXPECT_TRUE(mask.Apply(&pip));
  EXPECT_EQ(pip.Width(), 16);
  EXPECT_TRUE(pip.ImageInfo().m_bPreMultiplyAlpha);
  // The soft mode keeps the size and puts the region into a mask: 255 inside, 0 outside. The
  // colour inside stays as drawn, and the picture is flagged as premultiplied.
  EXPECT_EQ(vxpipops::MaskAt(pip, 8, 6), 255);
  EXPECT_EQ(vxpipops::MaskAt(pip, 0, 0), 0);
  EXPECT_EQ(vxpipops::Pixel(pip, 8, 6), RPOpTestsScene(8, 6));
  vxpipops::Look(pip, folder, "rpop-mask-soft");

  // Hard and cropped: the outside takes the background, the box remains.
  VXPIP hard;
  RPOpTestsPicture(hard);
  mask.m_bSoft = false;
  mask.m_bCropToRegion = true;
  // The member is a raw pointer, so the diamond region has to be deleted before the pointer is
  // replaced, or it would be lost.
  delete mask.m_pRegion;
  mask.m_pRegion = new CRgn;
  ASSERT_TRUE(mask.m_pRegion->CreateRectRgn(2, 1, 14, 11));
  EXPECT_TRUE(mask.Apply(&hard));
  // The region box from (2, 1) to (14, 11) leaves 12 x 10 pixels. A hard mask does not set the
  // premultiplied flag.
  EXPECT_EQ(hard.Width(), 12);
  EXPECT_EQ(hard.Height(), 10);
  EXPECT_FALSE(hard.ImageInfo().m_bPreMultiplyAlpha);

  // Clones own their regions: both can go.
  std::unique_ptr<VXRenderPipelineOperation> clone(mask.Clone());
  auto* copy = static_cast<VXRPOpMask*>(clone.get());
  ASSERT_NE(copy->m_pRegion, nullptr);
  // The clone must hold a region object of its own; a shared pointer value would leave both masks
  // with the same region to release.
  EXPECT_NE(copy->m_pRegion, mask.m_pRegion);
  EXPECT_FALSE(copy->m_bSoft);
  EXPECT_TRUE(copy->m_bCropToRegion);
  auto source = std::make_unique<VXRPOpMask>();
  source->m_pRegion = new CRgn;
  ASSERT_TRUE(source->m_pRegion->CreateRectRgn(0, 0, 4, 4));
  std::unique_ptr<VXRenderPipelineOperation> second(source->Clone());
  // The source goes before its clone is used, so Apply below works only if the clone does not
  // depend on the source's region. Pixel (3, 3) is the last one inside the 4 x 4 rectangle, as its
  // right and bottom edges are excluded.
  source.reset();
  VXPIP small;
  RPOpTestsPicture(small);
  EXPECT_TRUE(second->Apply(&small));
  EXPECT_EQ(vxpipops::MaskAt(small, 3, 3), 255);
  EXPECT_EQ(vxpipops::MaskAt(small, 4, 4), 0);
}
