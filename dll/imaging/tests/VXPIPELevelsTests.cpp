/*
 * Shows that the levels and HSV effects give the same samples as direct calls of AdjustLevels and
 * AdjustHSV on a copy of the same scene.
 */
#include <gtest/gtest.h>

#include "VXPIPEffectTestSupport.h"
#include "base/VXProperty.h"
#include "imaging/VXPIPEHSVAdjust.h"
#include "imaging/VXPIPELevels.h"

TEST(VXPIPELevels, EqualsAdjustLevelsOfThePercentages) {
  testsupport::TestFolder folder;
  VXPIP direct;
  ASSERT_TRUE(effecttest::Scene(direct));
  VXPIP viaEffect(direct);
  VXPIPELevels levels;
  levels.VXPGetProperty(100)->SetInt(10);
  levels.VXPGetProperty(200)->SetInt(35);
  levels.VXPGetProperty(300)->SetInt(90);
  levels.Apply(&viaEffect);
  // Percentages become levels by integer division: 25.5 is cut to 25, 89.25 to 89 and 229.5 to
  // 229. Multiplying first matters, since 10 / 100 alone would be 0.
  ASSERT_TRUE(direct.AdjustLevels(10 * 255 / 100, 35 * 255 / 100, 90 * 255 / 100));
  vxpipops::Look(viaEffect, folder, "effect-levels");
  EXPECT_EQ(vxpipops::Samples(viaEffect), vxpipops::Samples(direct));
  // Equal results would also come from two calls that do nothing, so the scene must have changed
  // too.
  VXPIP unchanged;
  ASSERT_TRUE(effecttest::Scene(unchanged));
  EXPECT_NE(vxpipops::Samples(viaEffect), vxpipops::Samples(unchanged));
}

TEST(VXPIPEHSVAdjust, EqualsAdjustHSV) {
  testsupport::TestFolder folder;
  VXPIP direct;
  ASSERT_TRUE(effecttest::Scene(direct));
  VXPIP viaEffect(direct);
  VXPIPEHSVAdjust hsv;
  hsv.VXPGetProperty(100)->SetInt(-40);
  hsv.VXPGetProperty(200)->SetInt(60);
  hsv.VXPGetProperty(300)->SetInt(-20);
  hsv.Apply(&viaEffect);
  ASSERT_TRUE(direct.AdjustHSV(-40, 60, -20));
  vxpipops::Look(viaEffect, folder, "effect-hsv");
  EXPECT_EQ(vxpipops::Samples(viaEffect), vxpipops::Samples(direct));
}
