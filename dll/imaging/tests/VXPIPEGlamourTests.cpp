/*
 * Runs the glamour effect over copies of one scene with different settings and compares the copies
 * with each other and with the untouched scene. One effect object serves several runs, so its
 * settings carry over and the order of the calls matters.
 */
#include <gtest/gtest.h>

#include "VXPIPEffectTestSupport.h"
#include "base/VXProperty.h"
#include "imaging/VXPIPEGlamour.h"

TEST(VXPIPEGlamour, GlowsSoftlyAndProtectsTheEdges) {
  testsupport::TestFolder folder;
  VXPIP before;
  ASSERT_TRUE(effecttest::Scene(before));
  VXPIP protectedEdges(before);
  VXPIPEGlamour glamour;
  glamour.Apply(&protectedEdges);
  vxpipops::Look(protectedEdges, folder, "effect-glamour");
  EXPECT_EQ(protectedEdges.Width(), effecttest::kSceneWidth);

  VXPIP open(before);
  glamour.VXPGetProperty(400)->SetBool(false);
  glamour.Apply(&open);
  vxpipops::Look(open, folder, "effect-glamour-unprotected");
  VXPIP soft(before);
  // Property 400 is still off, so this picture differs from the open one only by the choice in
  // 300.
  ASSERT_TRUE(glamour.VXPGetProperty(300)->SetStringChoiceFromData(1));
  glamour.Apply(&soft);
  vxpipops::Look(soft, folder, "effect-glamour-softlight");

  long long movedOpen = 0, movedProtected = 0;
  // The grid takes 17 rows of 25 columns, 425 samples, all at least 100 pixels away from the
  // borders.
  for (int y = 100; y < 700; y += 37)
    for (int x = 100; x < 1100; x += 41) {
      movedOpen += effecttest::Change(before, open, x, y);
      movedProtected += effecttest::Change(before, protectedEdges, x, y);
    }
  EXPECT_GT(movedOpen, 0);
  // On a picture of fine stripes the edge mask holds most of the glow back.
  EXPECT_LT(movedProtected, movedOpen);
  EXPECT_NE(vxpipops::Samples(soft), vxpipops::Samples(open));
}

TEST(VXPIPEGlamour, ScaleWidensTheBlur) {
  VXPIP before;
  ASSERT_TRUE(effecttest::Scene(before));
  VXPIP full(before);
  VXPIP scaled(before);
  VXPIPEGlamour glamour;
  glamour.VXPGetProperty(400)->SetBool(false);
  glamour.Apply(&full);
  glamour.SetScale(0.1, 0.1);  // a radius of 3 in place of 30
  glamour.Apply(&scaled);
  EXPECT_NE(vxpipops::Samples(full), vxpipops::Samples(scaled));
}
