#include "plugincore/VXMCI.h"

#include <gtest/gtest.h>

#include <memory>

#include "media/Mmsystem.h"
#include "testsupport/Eventually.h"
#include "testsupport/MediaFiles.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"

namespace {

class VXMCITest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::WriteToneWav(folder.Posix("tone.wav"), 10));
    ASSERT_TRUE(main.Create(nullptr, u"main", 0, CRect(0, 0, 800, 600), nullptr, 0));
    ASSERT_TRUE(owner.Create(nullptr, u"owner", 0, CRect(0, 0, 10, 10), nullptr, 0));
    AfxSetMainWnd(&main);
  }
  void TearDown() override { AfxSetMainWnd(nullptr); }

  // Handles the thread's messages until the owner was told the end; counts
  // the owner's end messages.
  int PumpUntilOwnerTold() {
    testsupport::Eventually([&] {
      Pump();
      return told != 0;
    });
    return told;
  }
  // Handles what is waiting now.
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.hwnd == owner.GetSafeHwnd() && msg.message == VXMCI::REGMSG) {
        EXPECT_EQ(msg.wParam, 0u);
        EXPECT_EQ(msg.lParam, 0);
        ++told;
      } else {
        DispatchMessageW(&msg);
      }
    }
  }
  // The rectangle MCI draws the video into (left, top, width, height).
  static RECT Destination() {
    MCI_DGV_RECT_PARMS where{};
    mciSendCommandW(mciGetDeviceIDW(u"VXMCIDEV"), MCI_WHERE, MCI_DGV_WHERE_DESTINATION | MCI_WAIT,
                    reinterpret_cast<DWORD_PTR>(&where));
    return where.rc;
  }

  testsupport::ScopedEnv sink{"ORVIDA_MEDIA_AUDIO_SINK", "fakesink"};
  testsupport::TestFolder folder;
  CWnd main;
  CWnd owner;
  int told = 0;
};

TEST_F(VXMCITest, PlayingToTheEndTellsTheOwnerOnce) {
  VXMCI player(nullptr, &owner, nullptr);
  HWND notify = player.NotifyWindowForTesting();
  ASSERT_NE(notify, nullptr);
  EXPECT_EQ(GetParent(notify), main.GetSafeHwnd());
  EXPECT_FALSE(IsWindowVisible(notify));
  EXPECT_EQ(GetWindowLongPtrW(notify, GWLP_ID), 1000);

  ASSERT_TRUE(player.Open(folder.Win(u"tone.wav").c_str()));
  EXPECT_TRUE(player.IsOpen());
  EXPECT_EQ(player.FileName(), CString(folder.Win(u"tone.wav").c_str()));
  DWORD length = 0;
  ASSERT_TRUE(player.GetLength(length));
  EXPECT_NEAR(double(length), 1000.0, 30.0);
  ASSERT_TRUE(player.Play());
  EXPECT_TRUE(player.IsPlaying());
  // Without a video window no rectangle is set.
  const RECT destination = Destination();
  EXPECT_EQ(destination.right, 0);
  EXPECT_EQ(destination.bottom, 0);
  EXPECT_EQ(player.OriginalSize(), CSize(0, 0));
  EXPECT_EQ(PumpUntilOwnerTold(), 1);
  EXPECT_FALSE(player.IsPlaying());
  // Closed, the device tells nothing more: what it told is waiting now.
  EXPECT_TRUE(player.Close());
  Pump();
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(player.IsOpen());
  EXPECT_TRUE(player.FileName().IsEmpty());
  EXPECT_TRUE(player.Close());
}

TEST_F(VXMCITest, ASeekGoesOnPlayingOrStaysPaused) {
  // Long enough that the play does not end before the pause, however busy the machine.
  ASSERT_TRUE(testsupport::WriteToneWav(folder.Posix("long.wav"), 100));
  VXMCI player(nullptr, &owner, nullptr);
  ASSERT_TRUE(player.Open(folder.Win(u"long.wav").c_str()));
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(player.Seek(300));
  DWORD mode = 0, position = 0;
  ASSERT_TRUE(player.GetStatus(mode));
  EXPECT_EQ(mode, DWORD(MCI_MODE_PLAY));
  EXPECT_TRUE(player.IsPlaying());

  ASSERT_TRUE(player.Pause());
  EXPECT_TRUE(player.IsPaused());
  ASSERT_TRUE(player.Seek(9800));
  ASSERT_TRUE(player.GetStatus(mode));
  EXPECT_EQ(mode, DWORD(MCI_MODE_PAUSE));
  ASSERT_TRUE(player.GetPosition(position));
  EXPECT_NEAR(double(position), 9800.0, 30.0);
  EXPECT_TRUE(player.IsPaused());
  // The aborted notice of the first play, posted by the seek, is no end.
  Pump();
  EXPECT_EQ(told, 0);
  ASSERT_TRUE(player.Resume());
  EXPECT_FALSE(player.IsPaused());
  EXPECT_EQ(PumpUntilOwnerTold(), 1);
}

TEST_F(VXMCITest, VolumeAndResumeWithoutADeviceCommand) {
  VXMCI player(nullptr, &owner, nullptr);
  // Stored while nothing is open, applied by the next play.
  EXPECT_TRUE(player.SetVolume(300));
  EXPECT_EQ(player.Volume(), 300u);
  ASSERT_TRUE(player.Open(folder.Win(u"tone.wav").c_str()));
  DWORD volume = 0;
  ASSERT_TRUE(player.GetVolume(volume));
  EXPECT_EQ(volume, 1000u);
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(player.GetVolume(volume));
  EXPECT_EQ(volume, 300u);

  // A failed command leaves its code; resuming what is not paused sends
  // nothing, so the code stays.
  EXPECT_FALSE(player.SetTimeFormat(MCI_FORMAT_FRAMES));
  EXPECT_EQ(player.LastErrorForTesting(), DWORD(MCIERR_BAD_TIME_FORMAT));
  EXPECT_TRUE(player.Resume());
  EXPECT_EQ(player.LastErrorForTesting(), DWORD(MCIERR_BAD_TIME_FORMAT));
  ASSERT_TRUE(player.Stop());
  EXPECT_TRUE(player.Resume());
  EXPECT_EQ(player.LastErrorForTesting(), 0u);
}

TEST_F(VXMCITest, FailuresLeaveMcisText) {
  VXMCI player(nullptr, &owner, nullptr);
  EXPECT_FALSE(player.Open(folder.Win(u"missing.wav").c_str()));
  EXPECT_EQ(player.GetLastErrorMsg(),
            CString(u"Cannot find the specified file. Make sure the path and filename are correct."));
  EXPECT_FALSE(player.IsOpen());
  DWORD length = 7;
  EXPECT_FALSE(player.GetLength(length));
  EXPECT_EQ(length, 0u);

  ASSERT_TRUE(player.Open(folder.Win(u"tone.wav").c_str()));
  EXPECT_TRUE(player.GetLastErrorMsg().IsEmpty());
  VXMCI second(nullptr, &owner, nullptr);
  EXPECT_FALSE(second.Open(folder.Win(u"tone.wav").c_str()));
  EXPECT_EQ(second.GetLastErrorMsg(),
            CString(u"The specified alias is already being used in this application. Use a unique alias."));
  // A player that goes away closes its device.
  {
    VXMCI third(nullptr, &owner, nullptr);
    player.Close();
    EXPECT_TRUE(third.Open(folder.Win(u"tone.wav").c_str()));
  }
  EXPECT_TRUE(second.Open(folder.Win(u"tone.wav").c_str()));
  VXMCI::CloseAllDevices();
  EXPECT_EQ(mciGetDeviceIDW(u"VXMCIDEV"), 0u);
}

TEST_F(VXMCITest, TheVideoFitsIntoTheRectangleCentred) {
  ASSERT_TRUE(testsupport::WriteTestAvi(folder.Posix("clip.avi"), 320, 240, 5));
  CWnd video;
  ASSERT_TRUE(video.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 400), &main, 1));
  VXMCI player(nullptr, &owner, &video);
  // No native size before a video is open: false, and no command.
  EXPECT_FALSE(player.SetRect(CRect(0, 0, 100, 100)));
  EXPECT_EQ(player.LastErrorForTesting(), 0u);

  ASSERT_TRUE(player.Open(folder.Win(u"clip.avi").c_str()));
  EXPECT_EQ(player.OriginalSize(), CSize(320, 240));
  struct Case {
    CRect rect;
    RECT expected;  // left, top, width, height
  };
  const Case cases[] = {
      {CRect(0, 0, 640, 480), {0, 0, 640, 480}},     {CRect(0, 0, 640, 240), {160, 0, 320, 240}},
      {CRect(0, 0, 320, 480), {0, 120, 320, 240}},   {CRect(10, 10, 110, 110), {10, 22, 100, 75}},
      {CRect(0, 0, 101, 50), {17, 0, 67, 50}},       {CRect(-20, 5, 20, 35), {-20, 5, 40, 30}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rect.Width());
    ASSERT_TRUE(player.SetRect(c.rect));
    const RECT got = Destination();
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.top, c.expected.top);
    EXPECT_EQ(got.right, c.expected.right);
    EXPECT_EQ(got.bottom, c.expected.bottom);
  }
  // Play fits the video into the window's client area.
  ASSERT_TRUE(player.Play());
  const RECT got = Destination();
  EXPECT_EQ(got.left, 0);
  EXPECT_EQ(got.top, 50);
  EXPECT_EQ(got.right, 400);
  EXPECT_EQ(got.bottom, 300);
  EXPECT_EQ(PumpUntilOwnerTold(), 1);
}

}  // namespace
