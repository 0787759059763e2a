/*
 * Drives the MCI command interface from outside, through mciSendCommandW, with small media files
 * written for each test and a window that receives MM_MCINOTIFY. The fixture wraps open, play,
 * status and seek, and gathers the notifications into one list that grows as a test goes on. A
 * test typically opens a file, starts a play that names the window, then either lets it end or
 * cuts it short, and compares the notice, mode and position with what MCI promises. Two tests at
 * the end need no fixture: they check error texts and commands sent to no device.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "gdi/WinGdi.h"
#include "testsupport/Eventually.h"
#include "testsupport/MediaFiles.h"
#include "media/Mmsystem.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"

namespace {

// The notifications that reached a window, in order.
struct MciNotice {
  // The message's wParam, one of the MCI_NOTIFY_ codes; the id of the device that sent it comes in
  // lParam.
  WPARAM result;
  LPARAM device;
};

class MciTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tone's length is given in tenths of a second: 10 makes the 1000 ms that the tests read
    // back.
    ASSERT_TRUE(testsupport::WriteToneWav(folder.Posix("tone.wav"), 10));
    window = testsupport::MakeTestWindow(0, 0, 0, 0);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    // Devices belong to the process, not to the fixture: one left open would keep its alias and
    // make the next test's open fail as a duplicate. They are closed while the window their plays
    // notify still exists.
    mciSendCommandW(MCI_ALL_DEVICE_ID, MCI_CLOSE, MCI_WAIT, 0);
    DestroyWindow(window);
  }

  // Returns the new device's id, or 0 on failure with the MCI error in *error if the caller asked
  // for it. The default alias is the same for all callers, so a second device opened beside the
  // first needs a name of its own.
  MCIDEVICEID Open(const std::u16string& file, const char16_t* alias = u"VXMCIDEV", MCIERROR* error = nullptr) {
    MCI_OPEN_PARMSW open{};
    open.lpstrDeviceType = u"mpegvideo";
    open.lpstrElementName = file.c_str();
    open.lpstrAlias = alias;
    const MCIERROR result =
        mciSendCommandW(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_OPEN_ALIAS, reinterpret_cast<DWORD_PTR>(&open));
    if (error) *error = result;
    return result == 0 ? open.wDeviceID : 0;
  }
  // Returns as soon as the play has started, since MCI_WAIT is not given; the end is told to the
  // window. Without MCI_FROM it plays from the current position, which is why a play at the end
  // finishes at once.
  MCIERROR Play(MCIDEVICEID id) {
    MCI_PLAY_PARMS play{};
    play.dwCallback = reinterpret_cast<DWORD_PTR>(window);
    return mciSendCommandW(id, MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
  }
  DWORD_PTR Status(MCIDEVICEID id, DWORD item) {
    // Zeroed first, so a failed query gives 0 besides the failed expectation.
    MCI_STATUS_PARMS status{};
    status.dwItem = item;
    EXPECT_EQ(mciSendCommandW(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&status)), 0u);
    return status.dwReturn;
  }
  // Asks for no notification itself, so a notice that follows a seek belongs to the play it
  // interrupted.
  MCIERROR Seek(MCIDEVICEID id, DWORD ms) {
    MCI_SEEK_PARMS seek{};
    seek.dwTo = ms;
    return mciSendCommandW(id, MCI_SEEK, MCI_TO | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&seek));
  }
  // Handles the window's notifications until count of them have come; the
  // default limit only bounds a hang, a shorter one is a window for a check that
  // nothing more comes.
  std::vector<MciNotice> WaitForNotices(size_t count, std::chrono::milliseconds limit = testsupport::kHangLimit) {
    testsupport::Eventually(
        [&] {
          MSG msg;
          // The filter takes only MM_MCINOTIFY off the queue. Notices add up over calls, so count
          // is the total since the list was last empty: after one notice, waiting for the next
          // means asking for 2.
          while (PeekMessageW(&msg, window, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE))
            notices.push_back({msg.wParam, msg.lParam});
          return notices.size() >= count;
        },
        limit);
    return notices;
  }
  // Whatever has come by now, without waiting.
  std::vector<MciNotice> NoticesSoFar() { return WaitForNotices(notices.size() + 1, std::chrono::milliseconds(0)); }

  // GStreamer's fakesink discards the sound, so the tests need no audio hardware. As a member it
  // is set before SetUp runs and outlasts the devices closed in TearDown.
  testsupport::ScopedEnv sink{"ORVIDA_MEDIA_AUDIO_SINK", "fakesink"};
  testsupport::TestFolder folder;
  HWND window = nullptr;
  std::vector<MciNotice> notices;
};

TEST_F(MciTest, PlaysToTheEndAndNotifiesOnceWithTheDeviceId) {
  const MCIDEVICEID id = Open(folder.Win(u"tone.wav"));
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Status(id, MCI_STATUS_TIME_FORMAT), DWORD_PTR(MCI_FORMAT_MILLISECONDS));
  const DWORD_PTR length = Status(id, MCI_STATUS_LENGTH);
  EXPECT_NEAR(double(length), 1000.0, 30.0);
  EXPECT_EQ(Status(id, MCI_STATUS_MODE), DWORD_PTR(MCI_MODE_STOP));
  ASSERT_EQ(Play(id), 0u);
  EXPECT_EQ(Status(id, MCI_STATUS_MODE), DWORD_PTR(MCI_MODE_PLAY));
  auto got = WaitForNotices(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].result, WPARAM(MCI_NOTIFY_SUCCESSFUL));
  EXPECT_EQ(got[0].device, LPARAM(id));
  EXPECT_EQ(Status(id, MCI_STATUS_MODE), DWORD_PTR(MCI_MODE_STOP));
  EXPECT_EQ(Status(id, MCI_STATUS_POSITION), length);
  // Nothing more comes; a play from the end is done at once.
  EXPECT_EQ(WaitForNotices(2, std::chrono::seconds(1)).size(), 1u);
  ASSERT_EQ(Play(id), 0u);
  got = WaitForNotices(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].result, WPARAM(MCI_NOTIFY_SUCCESSFUL));
}

TEST_F(MciTest, CommandsThatEndOrReplaceAPlayTellItsWindowSo) {
  struct Case {
    const char* what;
    int command;  // what ends the first play
    WPARAM expected;
  };
  // With "play again" last, the notice that closing its still running second play brings cannot be
  // taken for another case's: notices.clear() empties the list, not the window's queue.
  const Case cases[] = {
      {"stop", MCI_STOP, MCI_NOTIFY_ABORTED},
      {"seek", MCI_SEEK, MCI_NOTIFY_ABORTED},
      {"close", MCI_CLOSE, MCI_NOTIFY_ABORTED},
      {"play again", MCI_PLAY, MCI_NOTIFY_SUPERSEDED},
  };
  // Long enough that no play ends by itself meanwhile.
  ASSERT_TRUE(testsupport::WriteToneWav(folder.Posix("long.wav"), 100));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    notices.clear();
    const MCIDEVICEID id = Open(folder.Win(u"long.wav"));
    ASSERT_NE(id, 0u);
    ASSERT_EQ(Play(id), 0u);
    if (c.command == MCI_SEEK)
      EXPECT_EQ(Seek(id, 200), 0u);
    else if (c.command == MCI_PLAY)
      EXPECT_EQ(Play(id), 0u);
    else
      EXPECT_EQ(mciSendCommandW(id, c.command, MCI_WAIT, 0), 0u);
    auto got = WaitForNotices(1);
    ASSERT_GE(got.size(), 1u);
    EXPECT_EQ(got[0].result, c.expected);
    // A closed device's id is no longer valid, so its mode cannot be asked and it needs no second
    // close.
    if (c.command != MCI_CLOSE) {
      EXPECT_EQ(Status(id, MCI_STATUS_MODE), DWORD_PTR(c.command == MCI_PLAY ? MCI_MODE_PLAY : MCI_MODE_STOP));
      mciSendCommandW(id, MCI_CLOSE, MCI_WAIT, 0);
    }
  }
}

// Unlike a seek during a play, one during a pause does not abort the play. The tone lasts 3000 ms,
// so after the seek to 2700 about 300 ms remain to be played before the notice.
TEST_F(MciTest, ASeekDuringAPauseStaysPausedThereAndTheResumedPlayStillNotifies) {
  ASSERT_TRUE(testsupport::WriteToneWav(folder.Posix("long.wav"), 30));
  const MCIDEVICEID id = Open(folder.Win(u"long.wav"));
  ASSERT_NE(id, 0u);
  ASSERT_EQ(Play(id), 0u);
  ASSERT_EQ(mciSendCommandW(id, MCI_PAUSE, MCI_WAIT, 0), 0u);
  EXPECT_EQ(Status(id, MCI_STATUS_MODE), DWORD_PTR(MCI_MODE_PAUSE));
  ASSERT_EQ(Seek(id, 2700), 0u);
  EXPECT_EQ(Status(id, MCI_STATUS_MODE), DWORD_PTR(MCI_MODE_PAUSE));
  EXPECT_NEAR(double(Status(id, MCI_STATUS_POSITION)), 2700.0, 30.0);
  EXPECT_TRUE(NoticesSoFar().empty());
  ASSERT_EQ(mciSendCommandW(id, MCI_RESUME, MCI_WAIT, 0), 0u);
  const auto got = WaitForNotices(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].result, WPARAM(MCI_NOTIFY_SUCCESSFUL));
}

TEST_F(MciTest, AnAliasNamesOneDeviceOfTheProcessUntilItIsClosed) {
  const MCIDEVICEID first = Open(folder.Win(u"tone.wav"));
  ASSERT_NE(first, 0u);
  MCIERROR error = 0;
  // Aliases are compared without regard to case: "vxmcidev" collides with the open "VXMCIDEV", and
  // the lookup below finds it as "VxMciDev".
  EXPECT_EQ(Open(folder.Win(u"tone.wav"), u"vxmcidev", &error), 0u);
  EXPECT_EQ(error, MCIERROR(MCIERR_DUPLICATE_ALIAS));
  EXPECT_EQ(mciGetDeviceIDW(u"VxMciDev"), first);
  const MCIDEVICEID other = Open(folder.Win(u"tone.wav"), u"OTHER");
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, first);
  ASSERT_EQ(mciSendCommandW(first, MCI_CLOSE, MCI_WAIT, 0), 0u);
  EXPECT_EQ(mciSendCommandW(first, MCI_STOP, MCI_WAIT, 0), MCIERROR(MCIERR_INVALID_DEVICE_ID));
  EXPECT_EQ(mciGetDeviceIDW(u"VXMCIDEV"), 0u);
  EXPECT_NE(Open(folder.Win(u"tone.wav")), 0u);
}

TEST_F(MciTest, FilesThatCannotBePlayedFailWithMciErrors) {
  folder.Write("notes.wav", "this is no sound at all");
  struct Case {
    std::u16string file;
    MCIERROR expected;
  };
  const Case cases[] = {
      {folder.Win(u"missing.wav"), MCIERR_FILE_NOT_FOUND},
      {folder.Win(u"notes.wav"), MCIERR_INVALID_FILE},
      {folder.Win(u""), MCIERR_FILE_NOT_FOUND},
  };
  // The cases share one alias, so a failed open that kept it could show up as a wrong error in the
  // next case.
  for (const Case& c : cases) {
    MCIERROR error = 0;
    EXPECT_EQ(Open(c.file, u"VXMCIDEV", &error), 0u);
    EXPECT_EQ(error, c.expected);
  }
  // The alias of a failed open is free again.
  EXPECT_NE(Open(folder.Win(u"tone.wav")), 0u);
}

TEST_F(MciTest, VolumeRunsFromZeroToAThousand) {
  const MCIDEVICEID id = Open(folder.Win(u"tone.wav"));
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Status(id, MCI_DGV_STATUS_VOLUME), 1000u);
  MCI_DGV_SETAUDIO_PARMSW audio{};
  audio.dwItem = MCI_DGV_SETAUDIO_VOLUME;
  const DWORD_PTR flags = MCI_DGV_SETAUDIO_ITEM | MCI_DGV_SETAUDIO_VALUE | MCI_WAIT;
  audio.dwValue = 250;
  EXPECT_EQ(mciSendCommandW(id, MCI_SETAUDIO, flags, reinterpret_cast<DWORD_PTR>(&audio)), 0u);
  EXPECT_EQ(Status(id, MCI_DGV_STATUS_VOLUME), 250u);
  // One above the top of the range is refused, not clamped, and the 250 set before stays in force.
  audio.dwValue = 1001;
  EXPECT_EQ(mciSendCommandW(id, MCI_SETAUDIO, flags, reinterpret_cast<DWORD_PTR>(&audio)),
            MCIERROR(MCIERR_OUTOFRANGE));
  EXPECT_EQ(Status(id, MCI_DGV_STATUS_VOLUME), 250u);
}

TEST_F(MciTest, TheVideoSizeComesFromTheStreamAndFramesReachTheWindow) {
  ASSERT_TRUE(testsupport::WriteTestAvi(folder.Posix("clip.avi"), 320, 240, 5));
  const MCIDEVICEID audio = Open(folder.Win(u"tone.wav"), u"SOUND");
  ASSERT_NE(audio, 0u);
  const MCIDEVICEID id = Open(folder.Win(u"clip.avi"));
  ASSERT_NE(id, 0u);
  MCI_DGV_RECT_PARMS where{};
  ASSERT_EQ(mciSendCommandW(id, MCI_WHERE, MCI_DGV_WHERE_SOURCE | MCI_DGV_WHERE_MAX | MCI_WAIT,
                            reinterpret_cast<DWORD_PTR>(&where)),
            0u);
  EXPECT_EQ(where.rc.right, 320);
  EXPECT_EQ(where.rc.bottom, 240);
  // The structure still holds 320 x 240 from the query above, so the zeros show that the
  // sound-only device filled it in.
  ASSERT_EQ(mciSendCommandW(audio, MCI_WHERE, MCI_DGV_WHERE_SOURCE | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&where)),
            0u);
  EXPECT_EQ(where.rc.right, 0);
  EXPECT_EQ(where.rc.bottom, 0);

  HWND video = testsupport::MakeTestWindow(0, 0, 200, 100);
  ASSERT_NE(video, nullptr);
  MCI_DGV_PUT_PARMS put{};
  put.rc = RECT{10, 20, 100, 50};  // left, top, width, height
  // The rectangle is set before there is a window and must survive the change of window. MCI gives
  // width and height in right and bottom, so 100 and 50 come back unchanged, not as 110 and 70.
  ASSERT_EQ(mciSendCommandW(id, MCI_PUT, MCI_DGV_PUT_DESTINATION | MCI_DGV_RECT | MCI_WAIT,
                            reinterpret_cast<DWORD_PTR>(&put)),
            0u);
  MCI_DGV_WINDOW_PARMSW win{};
  win.hWnd = video;
  ASSERT_EQ(mciSendCommandW(id, MCI_WINDOW, MCI_DGV_WINDOW_HWND | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&win)), 0u);
  ASSERT_EQ(mciSendCommandW(id, MCI_WHERE, MCI_DGV_WHERE_DESTINATION | MCI_WAIT, reinterpret_cast<DWORD_PTR>(&where)),
            0u);
  EXPECT_EQ(where.rc.left, 10);
  EXPECT_EQ(where.rc.top, 20);
  EXPECT_EQ(where.rc.right, 100);
  EXPECT_EQ(where.rc.bottom, 50);
  ASSERT_EQ(Play(id), 0u);
  // The notice goes to the fixture's window while the frames go to the other; once it has come,
  // the clip has played through and its picture can be read.
  ASSERT_EQ(WaitForNotices(1).size(), 1u);

  // The test picture's colour bars lie inside the rectangle, nothing outside.
  HDC dc = GetDC(video);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP copy = CreateCompatibleBitmap(dc, 200, 100);
  HGDIOBJ before = SelectObject(memory, copy);
  ASSERT_TRUE(BitBlt(memory, 0, 0, 200, 100, dc, 0, 0, SRCCOPY));
  // GetDIBits requires that the bitmap is not selected into a device context.
  SelectObject(memory, before);
  std::vector<uint32_t> pixels(200 * 100);
  BITMAPINFO bmi{};
  // The negative height asks for rows from the top down, so the pixel at (x, y) is pixels[y * 200
  // + x].
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 200, -100, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  ASSERT_EQ(GetDIBits(memory, copy, 0, 100, pixels.data(), &bmi, DIB_RGB_COLORS), 100);
  DeleteObject(copy);
  DeleteDC(memory);
  ReleaseDC(video, dc);
  // The picture covers x 10 to 109 and y 20 to 69. (15, 30) lies inside; (5, 5) and (150, 80) lie
  // outside and must be black. The mask drops the fourth byte, which holds no colour.
  EXPECT_NE(pixels[30 * 200 + 15] & 0xFFFFFF, 0u);
  EXPECT_EQ(pixels[5 * 200 + 5] & 0xFFFFFF, 0u);
  EXPECT_EQ(pixels[80 * 200 + 150] & 0xFFFFFF, 0u);
  mciSendCommandW(id, MCI_CLOSE, MCI_WAIT, 0);
  DestroyWindow(video);
}

TEST(MciErrorStringTest, GivesMciTextsCutToTheBuffer) {
  char16_t text[128];
  ASSERT_TRUE(mciGetErrorStringW(MCIERR_DUPLICATE_ALIAS, text, 128));
  EXPECT_EQ(std::u16string(text), u"The specified alias is already being used in this application. Use a unique alias.");
  // The size counts the terminating null: 5 leaves room for four characters.
  ASSERT_TRUE(mciGetErrorStringW(MCIERR_FILE_NOT_FOUND, text, 5));
  EXPECT_EQ(std::u16string(text), u"Cann");
  EXPECT_FALSE(mciGetErrorStringW(12345, text, 128));
  // The buffer held "Cann" before, so this shows that an unknown error code empties it.
  EXPECT_EQ(text[0], 0);
}

// The id for all devices is accepted for a close, which succeeds with nothing open, but not for a
// play. An open with an unsupported device type fails by that type, whatever file it names.
TEST(MciCommandTest, CommandsToNoDeviceFail) {
  EXPECT_EQ(mciSendCommandW(4711, MCI_PLAY, 0, 0), MCIERROR(MCIERR_INVALID_DEVICE_ID));
  EXPECT_EQ(mciSendCommandW(MCI_ALL_DEVICE_ID, MCI_PLAY, 0, 0), MCIERROR(MCIERR_CANNOT_USE_ALL));
  EXPECT_EQ(mciSendCommandW(MCI_ALL_DEVICE_ID, MCI_CLOSE, MCI_WAIT, 0), 0u);
  MCI_OPEN_PARMSW open{};
  open.lpstrDeviceType = u"cdaudio";
  open.lpstrElementName = u"C:\\x.wav";
  EXPECT_EQ(mciSendCommandW(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)),
            MCIERROR(MCIERR_INVALID_DEVICE_NAME));
}

}  // namespace
