/*
 * Runs the special effects by preset number and checks where and how each one alters the scene.
 * SpecialEffectsTestsApplied builds a fresh scene and a fresh effect for each call, so presets
 * cannot influence one another. The remaining tests rebuild one preset from its single steps, try
 * a number without a preset, and examine the mask on its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "VXPIPEffectTestSupport.h"
#include "base/VXProperty.h"
#include "imaging/VXPIPESpecialEffects.h"

namespace {

// Uses EXPECT because ASSERT returns without a value and does not compile in a function that
// returns a picture. A failure here is therefore recorded and the caller goes on.
VXPIP SpecialEffectsTestsApplied(DWORD preset) {
  VXPIP pip;
  EXPECT_TRUE(effecttest::Scene(pip));
  VXPIPESpecialEffects effect;
  EXPECT_TRUE(effect.VXPGetProperty(100)->SetStringChoiceFromData(preset));
  effect.Apply(&pip);
  return pip;
}

}  // namespace

TEST(VXPIPESpecialEffects, EveryPresetChangesThePicture) {
  testsupport::TestFolder folder;
  VXPIP before;
  ASSERT_TRUE(effecttest::Scene(before));
  for (DWORD preset : {100u, 200u, 300u, 400u, 500u, 600u, 700u, 800u, 900u}) {
    SCOPED_TRACE(preset);
    VXPIP after = SpecialEffectsTestsApplied(preset);
    vxpipops::Look(after, folder, "effect-special-" + std::to_string(preset));
    EXPECT_EQ(after.Width(), effecttest::kSceneWidth);
    EXPECT_EQ(after.Height(), effecttest::kSceneHeight);
    EXPECT_NE(vxpipops::Samples(after), vxpipops::Samples(before));
  }
}

TEST(VXPIPESpecialEffects, CentreAndEdgePresetsWorkWhereTheirMaskOpens) {
  VXPIP before;
  ASSERT_TRUE(effecttest::Scene(before));
  const int cx = effecttest::kSceneWidth / 2, cy = effecttest::kSceneHeight / 2;
  // Dodge and burn centre: the inverted mask opens the middle only.
  VXPIP dodged = SpecialEffectsTestsApplied(100);
  VXPIP burnt = SpecialEffectsTestsApplied(200);
  // Pointers keep the two pictures from being copied into the list.
  for (const auto& [preset, after] : {std::pair<DWORD, const VXPIP*>{100u, &dodged}, {200u, &burnt}}) {
    EXPECT_GT(effecttest::Change(before, *after, cx, cy), 0) << preset;
    EXPECT_LE(effecttest::Change(before, *after, 0, 0), 2) << preset;  // the feather's far tail only
  }
  EXPECT_GT(effecttest::Level(vxpipops::Pixel(dodged, cx, cy)), effecttest::Level(vxpipops::Pixel(before, cx, cy)));
  EXPECT_LT(effecttest::Level(vxpipops::Pixel(burnt, cx, cy)), effecttest::Level(vxpipops::Pixel(before, cx, cy)));
  // Burn edges: the mask as made opens the corners.
  VXPIP edges = SpecialEffectsTestsApplied(300);
  // Where the mask is black the picture must stay exactly as it was, hence 0 and no tolerance.
  EXPECT_EQ(effecttest::Change(before, edges, cx, cy), 0);
  EXPECT_LT(effecttest::Level(vxpipops::Pixel(edges, 1, 1)), effecttest::Level(vxpipops::Pixel(before, 1, 1)));
}

TEST(VXPIPESpecialEffects, VintageIsItsStepsRunDirectly) {
  VXPIP direct;
  ASSERT_TRUE(effecttest::Scene(direct));
  VXPIP layer(direct);
  ASSERT_TRUE(layer.AdjustHSV(0, -50, 0));
  // Low byte first, this colour is red 220, green 170, blue 80.
  ASSERT_TRUE(layer.Tint(COLORREF(0x0050AADC), 90));
  ASSERT_TRUE(direct.Blend(layer, VXPIP::eBlendColorDodge, 50));
  // The copy has to be taken after the colour dodge, because the multiply step blends the dodged
  // picture with itself. Copied earlier, it would multiply in the original scene and the samples
  // would differ.
  VXPIP self(direct);
  ASSERT_TRUE(direct.Blend(self, VXPIP::eBlendMultiply, 50));
  EXPECT_EQ(vxpipops::Samples(SpecialEffectsTestsApplied(400)), vxpipops::Samples(direct));
}

TEST(VXPIPESpecialEffects, UnknownPresetDoesNothing) {
  VXPIP pip;
  ASSERT_TRUE(effecttest::Scene(pip));
  const auto before = vxpipops::Samples(pip);
  VXPIPESpecialEffects effect;
  VXPropertySchema::SStringChoiceItem item;
  item.Text = u"Unknown";
  item.Data = 450;
  // 450 lies between the presets 400 and 500. The item is handed over whole, so the number does
  // not have to come from a listed choice.
  effect.VXPGetProperty(100)->SetStringChoice(item);
  effect.Apply(&pip);
  EXPECT_EQ(vxpipops::Samples(pip), before);
}

TEST(VXPIPESpecialEffects, MaskIsWhiteOutsideAndBlackInside) {
  VXPIP mask;
  ASSERT_TRUE(mask.Create(200, 100, 24, RGB(0, 0, 0)));
  VXPIPESpecialEffects::MaskForTesting(mask, 10, 0, 10);
  // e = 200 * 10 / 200 = 10: a black rectangle 10 pixels in from every edge.
  EXPECT_EQ(vxpipops::Pixel(mask, 5, 50), RGB(255, 255, 255));
  // With a border of 10, x = 5 and y = 5 fall outside the rectangle and turn white, while x = 12
  // is already inside and stays black.
  EXPECT_EQ(vxpipops::Pixel(mask, 100, 5), RGB(255, 255, 255));
  EXPECT_EQ(vxpipops::Pixel(mask, 100, 50), RGB(0, 0, 0));
  EXPECT_EQ(vxpipops::Pixel(mask, 12, 50), RGB(0, 0, 0));
  VXPIP empty;
  VXPIPESpecialEffects::MaskForTesting(empty, 10, 5, 10);
  EXPECT_FALSE(empty.HasImage());
}
