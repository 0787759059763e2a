// The media player through the real GStreamer, in a player container on
// the offscreen platform, over an MP3 tone and a WebM video the test
// writes: auto-play starting at once; the position trackbar seeking once,
// 200 ms after its last move, with the position display held while it is
// dragged; the end of the media rewinding; the auto-play flag and the
// volume stored per container name when the player closes and read back,
// a damaged stored volume held to the device's range; the cover above the
// controls for audio and hidden behind a video.
#include <gtest/gtest.h>

#include <chrono>

#include "plugincore/VXMCI.h"
#include "src/app/tests/viewer/PlayerWndTestSupport.h"
#include "src/app/viewer/RKPlayerWndMCI.h"
#include "testsupport/SurfacePixels.h"
#include "ui/CommonCtrls.h"

namespace {

using Form = CRKPlayerWndMCIFormView;

class PlayerWndMCITest : public playertest::PlayerFiles {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PlayerFiles::SetUp());
    ASSERT_TRUE(playertest::WriteToneMp3(dir.Posix("pics/long.mp3"), 100));
    ASSERT_TRUE(playertest::WriteToneMp3(dir.Posix("pics/short.mp3"), 6));
  }
  static CString Key(const char16_t* pattern, const char16_t* name) {
    CString key;
    key.Format(pattern, name);
    return key;
  }
  void StoreAuto(const char16_t* name, bool on) {
    VXSettingsStore::Instance()->SetBoolU(Key(CRKPlayerWndMCI::kAutoKey, name), on);
  }
  CRKPlayerWndMCI& LoadMedia(CRKPlayerWndContainer& container, const char16_t* file, UINT fileId = 0) {
    EXPECT_TRUE(container.Load(CString(Pic(file).c_str()), fileId));
    auto* player = dynamic_cast<CRKPlayerWndMCI*>(container.GetPlayer());
    EXPECT_NE(player, nullptr);
    return *player;
  }
  static DWORD Position(CRKPlayerWndMCI& player) {
    DWORD ms = 0;
    player.GetMCI()->GetPosition(ms);
    return ms;
  }
  // The trackbar moved by the user to the second: it tells its form.
  static void Move(CSliderCtrl& bar, int pos) {
    bar.SetPos(pos);
    bar.GetParent()->SendMessage(WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, pos), reinterpret_cast<LPARAM>(bar.m_hWnd));
  }
};

TEST_F(PlayerWndMCITest, AutoPlayStartsAtOnceAndTheEndRewinds) {
  StoreAuto(u"preview", true);
  CRKPlayerWndContainer& container = MakeContainer(u"preview");
  CRKPlayerWndMCI& player = LoadMedia(container, u"short.mp3");
  ASSERT_TRUE(player.IsAutoPlay());
  EXPECT_TRUE(player.GetMCI()->IsPlaying());
  Form& form = *player.GetForm();
  EXPECT_TRUE(form.IsWindowVisible());
  EXPECT_TRUE(form.GetButton(Form::eIdStop).IsWindowEnabled());
  EXPECT_FALSE(form.GetButton(Form::eIdPlay).IsWindowEnabled());
  EXPECT_TRUE(form.GetPositionBar().IsWindowEnabled());

  // The end: back at the start, stopped, ready to play again.
  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return !player.GetMCI()->IsPlaying(); }));
  EXPECT_TRUE(player.GetMCI()->IsOpen());
  EXPECT_LT(Position(player), 100u);
  EXPECT_TRUE(form.GetButton(Form::eIdPlay).IsWindowEnabled());
  EXPECT_FALSE(form.GetButton(Form::eIdStop).IsWindowEnabled());
  CString shown;
  form.GetTimeText().GetWindowText(shown);
  EXPECT_EQ(shown, CString(u"00:00:00"));
  // Without auto-play a load leaves the media closed until play.
  StoreAuto(u"other", false);
  CRKPlayerWndContainer& other = MakeContainer(u"other");
  CRKPlayerWndMCI& quiet = LoadMedia(other, u"short.mp3");
  EXPECT_FALSE(quiet.GetMCI()->IsOpen());
  EXPECT_TRUE(quiet.GetForm()->GetButton(Form::eIdPlay).IsWindowEnabled());
}

TEST_F(PlayerWndMCITest, ThePositionTrackbarSeeksOnce200msAfterItsLastMove) {
  StoreAuto(u"preview", true);
  CRKPlayerWndContainer& container = MakeContainer(u"preview");
  CRKPlayerWndMCI& player = LoadMedia(container, u"long.mp3");
  ASSERT_TRUE(player.GetMCI()->IsPlaying());
  Form& form = *player.GetForm();
  CSliderCtrl& bar = form.GetPositionBar();
  // The length of an MP3 is known once it played a while.
  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return bar.GetRangeMax() == 10; }));

  // Moves in a burst: none seeks, and the display does not pull the thumb back.
  for (int second : {2, 4, 6}) Move(bar, second);
  const auto lastMove = std::chrono::steady_clock::now();
  EXPECT_TRUE(form.IsDragging());
  EXPECT_LT(Position(player), 2000u);
  form.UpdatePosition();
  EXPECT_EQ(bar.GetPos(), 6);

  ASSERT_TRUE(dxcachetest::PumpUntil([&] { return !form.IsDragging(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - lastMove, std::chrono::milliseconds(200));
  EXPECT_GE(Position(player), 6000u);
  EXPECT_LT(Position(player), 8000u);
  EXPECT_TRUE(player.GetMCI()->IsPlaying());
  EXPECT_EQ(bar.GetPos(), 6);
}

TEST_F(PlayerWndMCITest, TheFlagAndTheVolumeAreStoredPerContainerAndHeldToTheRange) {
  {
    CRKPlayerWndContainer& container = MakeContainer(u"alpha");
    CRKPlayerWndMCI& player = LoadMedia(container, u"long.mp3");
    EXPECT_FALSE(player.IsAutoPlay());
    EXPECT_EQ(player.GetMCI()->Volume(), 1000u);
    Form& form = *player.GetForm();
    CButton& automatic = form.GetButton(Form::eIdAuto);
    automatic.SetCheck(BST_CHECKED);
    form.SendMessage(WM_COMMAND, MAKEWPARAM(Form::eIdAuto, BN_CLICKED), reinterpret_cast<LPARAM>(automatic.m_hWnd));
    Move(form.GetVolumeBar(), 400);
    ASSERT_TRUE(dxcachetest::PumpUntil([&] { return player.GetMCI()->Volume() == 400u; }));
    // The player closes with the next load and with its container.
    containers_.clear();
  }
  VXSettingsStore& settings = *VXSettingsStore::Instance();
  EXPECT_TRUE(settings.GetBoolU(Key(CRKPlayerWndMCI::kAutoKey, u"alpha"), false));
  EXPECT_EQ(settings.GetInt32U(Key(CRKPlayerWndMCI::kVolumeKey, u"alpha"), 0), 400);

  struct Case {
    const char16_t* name;
    int stored;  // -1: none
    bool autoPlay;
    DWORD volume;
  };
  settings.SetInt32U(Key(CRKPlayerWndMCI::kVolumeKey, u"loud"), 5000);
  settings.SetInt32U(Key(CRKPlayerWndMCI::kVolumeKey, u"negative"), -20);
  const Case cases[] = {
      {u"alpha", 400, true, 400},
      {u"beta", -1, false, 1000},
      {u"loud", 5000, false, 1000},
      {u"negative", -20, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(std::u16string(c.name)));
    CRKPlayerWndContainer& container = MakeContainer(c.name);
    CRKPlayerWndMCI& player = LoadMedia(container, u"long.mp3");
    EXPECT_EQ(player.IsAutoPlay(), c.autoPlay);
    EXPECT_EQ(player.GetMCI()->IsPlaying(), c.autoPlay);
    EXPECT_EQ(player.GetMCI()->Volume(), c.volume);
    EXPECT_EQ(player.GetForm()->GetVolumeBar().GetPos(), int(c.volume));
    EXPECT_EQ(player.GetForm()->GetButton(Form::eIdAuto).GetCheck(), c.autoPlay ? BST_CHECKED : BST_UNCHECKED);
  }
}

TEST_F(PlayerWndMCITest, TheCoverShowsAboveTheControlsForAudioAndAVideoHidesIt) {
  ASSERT_TRUE(playertest::WriteTestWebm(dir.Posix("pics/clip.webm"), 30));
  std::vector<BYTE> green(size_t(160) * 160 * 3);
  for (size_t i = 0; i < green.size(); i += 3) green[i + 1] = 200;
  ASSERT_TRUE(dxcachetest::SavePicture(Pic(u"cover.jpg"), 160, 160, green, plat::img::kFormatJPEG));
  const UINT audio = Catalogue(u"long.mp3"), video = Catalogue(u"clip.webm");
  StoreThumbnail(audio, Pic(u"cover.jpg"));
  StoreThumbnail(video, Pic(u"cover.jpg"));
  const auto greenAt = [](CWnd& window) {
    window.UpdateWindow();
    CRect client;
    window.GetClientRect(&client);
    const uint32_t rgb = testsupport::SurfacePixel(window.m_hWnd, client.CenterPoint());
    return ((rgb >> 8) & 0xFF) > 150 && ((rgb >> 16) & 0xFF) < 60 && (rgb & 0xFF) < 60;
  };

  StoreAuto(u"preview", true);
  CRKPlayerWndContainer& container = MakeContainer(u"preview");
  {
    CRKPlayerWndMCI& player = LoadMedia(container, u"long.mp3", audio);
    CRKPlayerWndMCI::CRenderWnd& render = player.GetRenderWnd();
    ASSERT_TRUE(render.IsWindowVisible());
    CRect cover, controls;
    render.GetWindowRect(&cover);
    player.GetForm()->GetWindowRect(&controls);
    EXPECT_EQ(cover.bottom, controls.top);
    EXPECT_EQ(controls.bottom, 480);
    EXPECT_GT(cover.Height(), 300);
    EXPECT_GT(render.GetThumbnail().Width(), 0);
    EXPECT_TRUE(greenAt(render)) << std::hex << testsupport::SurfacePixel(render.m_hWnd, POINT{320, 200});
  }
  {
    CRKPlayerWndMCI& player = LoadMedia(container, u"clip.webm", video);
    ASSERT_TRUE(player.GetMCI()->IsOpen());
    EXPECT_EQ(player.GetMCI()->OriginalSize(), CSize(160, 120));
    EXPECT_TRUE(player.GetRenderWnd().IsWindowVisible());
    EXPECT_FALSE(greenAt(player.GetRenderWnd()));
  }
}

}  // namespace
