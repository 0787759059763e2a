/*
 * Compares the channel mixer's output with values worked out apart from it. The tests draw or
 * create a picture, set mixer properties by number, let Apply change the picture in place and look
 * at the result. ChannelMixerTestsColour supplies varied input, and ChannelMixerTestsMono gives
 * the grey expected with property 100 at 100 and property 500 on, so it holds for that pair of
 * settings only.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "VXPIPEffectTestSupport.h"
#include "VXPIPOpsTestPictures.h"
#include "base/VXProperty.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPEChannelMixer.h"

namespace {

// Every channel runs through its range along a different direction.
COLORREF ChannelMixerTestsColour(int x, int y) { return RGB((x * 37) % 256, (y * 53) % 256, (x * 11 + y * 7) % 256); }

// Red is doubled and capped at 255 before it is weighted, and the sum is scaled by 0.75. For (90,
// 90, 90) red counts as 180, so 38.268 + 64.368 + 6.498 = 109.134, times 0.75 is 81.85, which the
// cast cuts to 81.
BYTE ChannelMixerTestsMono(int r, int g, int b) {
  const double grey = (0.2126 * std::min(255, 2 * r) + 0.7152 * g + 0.0722 * b) * 0.75;
  return BYTE(std::min(255.0, grey));
}

}  // namespace

TEST(VXPIPEChannelMixer, DefaultsLeaveTheImageUnchanged) {
  VXPIP pip;
  ASSERT_TRUE(vxpipops::Draw(pip, 61, 23, ChannelMixerTestsColour));  // rows need padding
  const auto before = vxpipops::Samples(pip);
  VXPIPEChannelMixer mixer;
  mixer.Apply(&pip);
  EXPECT_EQ(pip.BPP(), 24);
  EXPECT_EQ(vxpipops::Samples(pip), before);
}

TEST(VXPIPEChannelMixer, RedMonochromePreservingLuminance) {
  VXPIP pip;
  ASSERT_TRUE(vxpipops::Draw(pip, 61, 23, ChannelMixerTestsColour));
  VXPIPEChannelMixer mixer;
  mixer.VXPGetProperty(100)->SetInt(100);
  mixer.VXPGetProperty(500)->SetBool(true);
  mixer.Apply(&pip);
  ASSERT_EQ(pip.BPP(), 24);
  for (int y = 0; y < pip.Height(); ++y)
    for (int x = 0; x < pip.Width(); ++x) {
      const COLORREF c = ChannelMixerTestsColour(x, y);
      const BYTE v = ChannelMixerTestsMono(GetRValue(c), GetGValue(c), GetBValue(c));
      ASSERT_EQ(vxpipops::Pixel(pip, x, y), RGB(v, v, v)) << x << "," << y;
    }
}

TEST(VXPIPEChannelMixer, ChannelsScaleAndClampWithoutMonochrome) {
  VXPIP pip;
  ASSERT_TRUE(pip.Create(5, 3, 24, RGB(200, 100, 50)));
  VXPIPEChannelMixer mixer;
  // The settings are changes in percent, one for each channel: 200 * 1.5 = 300, 100 * 0.7 = 70 and
  // 50 * 0 = 0.
  mixer.VXPGetProperty(100)->SetInt(50);    // 300 clamps to 255
  mixer.VXPGetProperty(200)->SetInt(-30);   // 70
  mixer.VXPGetProperty(300)->SetInt(-100);  // 0
  mixer.Apply(&pip);
  EXPECT_EQ(vxpipops::Pixel(pip, 4, 2), RGB(255, 70, 0));
}

TEST(VXPIPEChannelMixer, OtherDepthsAreMixedAsTwentyFourBits) {
  // Grey 8 bits is raised; 48 bits lose their low bytes; 32 bits keep their
  // mask apart from the 24-bit rows.
  for (int bits : {8, 32, 48}) {
    SCOPED_TRACE(bits);
    VXPIP pip;
    ASSERT_TRUE(pip.Create(9, 7, bits, RGB(90, 90, 90)));
    if (bits == 32) {
      // x ends at 8, so the largest mask value is 8 * 25 = 200 and fits a byte. Columns 0 and 8
      // are read back below as 0 and 200.
      ASSERT_TRUE(vxpipops::DrawMask(pip, [](int x, int) { return BYTE(x * 25); }));
    }
    VXPIPEChannelMixer mixer;
    mixer.VXPGetProperty(100)->SetInt(100);
    mixer.VXPGetProperty(500)->SetBool(true);
    mixer.Apply(&pip);
    EXPECT_EQ(pip.BPP(), 24);
    const BYTE v = ChannelMixerTestsMono(90, 90, 90);
    EXPECT_EQ(vxpipops::Pixel(pip, 8, 6), RGB(v, v, v));
    if (bits == 32) {
      EXPECT_EQ(vxpipops::MaskAt(pip, 0, 3), 0);
      EXPECT_EQ(vxpipops::MaskAt(pip, 8, 3), 200);
    }
  }
}

TEST(VXPIPEChannelMixer, TintFollowsTheMixWithItsColourAndSaturation) {
  VXPIP expected;
  ASSERT_TRUE(vxpipops::Draw(expected, 30, 20, ChannelMixerTestsColour));
  // Copied before the plain mix, so both pictures start from the same pixels.
  VXPIP pip(expected);
  VXPIPEChannelMixer plain;
  plain.VXPGetProperty(500)->SetBool(true);
  plain.Apply(&expected);
  // COLORREF keeps red in its low byte, so this is red 255, green 128, blue 64. The mixer below is
  // given no colour, so the match also pins its default.
  ASSERT_TRUE(expected.Tint(COLORREF(0x004080FF), 60));

  VXPIPEChannelMixer mixer;
  mixer.VXPGetProperty(500)->SetBool(true);
  mixer.VXPGetProperty(600)->SetBool(true);
  mixer.VXPGetProperty(800)->SetInt(60);
  mixer.Apply(&pip);
  EXPECT_EQ(vxpipops::Samples(pip), vxpipops::Samples(expected));
  const COLORREF tinted = vxpipops::Pixel(pip, 10, 10);
  EXPECT_FALSE(GetRValue(tinted) == GetGValue(tinted) && GetGValue(tinted) == GetBValue(tinted));
}

TEST(VXPIPEChannelMixer, NothingHappensWithoutPixels) {
  VXPIP empty;
  VXPIPEChannelMixer mixer;
  mixer.VXPGetProperty(100)->SetInt(100);
  mixer.Apply(&empty);
  // A null picture must be accepted just like one that has no image.
  mixer.Apply(nullptr);
  EXPECT_FALSE(empty.HasImage());
}

TEST(VXPIPEChannelMixer, MonochromeAndTintedScenes) {
  testsupport::TestFolder folder;
  VXPIP mono;
  ASSERT_TRUE(effecttest::Scene(mono));
  VXPIP tinted(mono);
  VXPIPEChannelMixer mixer;
  mixer.VXPGetProperty(100)->SetInt(100);
  mixer.VXPGetProperty(500)->SetBool(true);
  mixer.Apply(&mono);
  vxpipops::Look(mono, folder, "effect-channelmixer-mono");
  for (auto [x, y] : {std::pair{0, 0}, {600, 400}, {1199, 799}, {317, 555}}) {
    const COLORREF c = effecttest::SceneColour(x, y);
    const BYTE v = ChannelMixerTestsMono(GetRValue(c), GetGValue(c), GetBValue(c));
    EXPECT_EQ(vxpipops::Pixel(mono, x, y), RGB(v, v, v)) << x << "," << y;
  }
  // The mixer still holds its monochrome settings, so the tint goes on top of the same grey mix.
  // The picture itself was copied before the first Apply and is still unmixed.
  mixer.VXPGetProperty(600)->SetBool(true);
  mixer.VXPGetProperty(800)->SetInt(50);
  mixer.Apply(&tinted);
  vxpipops::Look(tinted, folder, "effect-channelmixer-tinted");
  const COLORREF warm = vxpipops::Pixel(tinted, 600, 400);
  EXPECT_GT(GetRValue(warm), GetBValue(warm));  // the tint colour is orange
}
