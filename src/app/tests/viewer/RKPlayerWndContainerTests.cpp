// The player container over files the test writes, on the offscreen
// platform: the player chosen by the format record's class, the extension
// and the two preview settings, never for a record without the play
// option, with the "not supported" text where none fits; text files shown
// one line per line (Unix line ends) or as they are (Windows'), a large
// one cut after its first MiB.
#include <gtest/gtest.h>

#include <string>

#include "src/app/tests/viewer/PlayerWndTestSupport.h"
#include "src/app/viewer/RKPlayerWndText.h"
#include "testsupport/SurfacePixels.h"

namespace {

using EPlayer = CRKPlayerWndContainer::EPlayer;

// The browser player's stand-in: the web engine is not in this program.
class PlayerContainerProbe : public CRKPlayerWnd {
 public:
  using CRKPlayerWnd::CRKPlayerWnd;
};

class PlayerWndContainerTest : public playertest::PlayerFiles {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PlayerFiles::SetUp());
    CRKPlayerWndContainer::SetBrowserPlayerMaker(
        [](CRKPlayerWndContainer* container) { return std::make_unique<PlayerContainerProbe>(container); });
  }
  void TearDown() override {
    CRKPlayerWndContainer::SetBrowserPlayerMaker(nullptr);
    PlayerFiles::TearDown();
  }
  // Whether the middle row of the container's surface shows anything but
  // its background.
  static bool DrawsText(CRKPlayerWndContainer& container) {
    container.UpdateWindow();
    CRect client;
    container.GetClientRect(&client);
    for (int x = 0; x < client.Width(); ++x)
      if (testsupport::SurfacePixel(container.m_hWnd, POINT{x, client.Height() / 2}) !=
          testsupport::SurfaceRgb(CRKPlayerWndContainer::kBackground))
        return true;
    return false;
  }
};

TEST_F(PlayerWndContainerTest, ThePlayerFollowsTheClassTheExtensionAndBothSettings) {
  struct Case {
    const char16_t* file;
    bool showMCI, showMHTML;
    EPlayer expected;
  };
  const Case cases[] = {
      {u"tone.mp3", false, false, EPlayer::ePlayerMCI},
      {u"tone.wav", false, false, EPlayer::ePlayerMCI},
      {u"clip.webm", true, true, EPlayer::ePlayerMCI},
      {u"clip.webm", false, true, EPlayer::ePlayerNone},
      {u"page.mht", true, true, EPlayer::ePlayerBrowser},
      {u"page.mht", true, false, EPlayer::ePlayerNone},
      {u"paper.pdf", false, false, EPlayer::ePlayerBrowser},
      {u"data.xml", false, false, EPlayer::ePlayerBrowser},
      // No viewer of office documents in the web engine.
      {u"letter.odt", true, true, EPlayer::ePlayerNone},
      {u"main.cpp", false, false, EPlayer::ePlayerText},
      {u"notes.txt", false, false, EPlayer::ePlayerText},
      {u"site.css", true, false, EPlayer::ePlayerText},
      {u"site.CSS", false, false, EPlayer::ePlayerText},
      {u"index.html", true, true, EPlayer::ePlayerBrowser},
      {u"index.html", true, false, EPlayer::ePlayerNone},
      // The installed formats file's one class of audio and video.
      {u"film.mkv", true, false, EPlayer::ePlayerMCI},
      {u"film.mkv", false, true, EPlayer::ePlayerNone},
      // Without the play option, whatever the class.
      {u"song.m4a", true, true, EPlayer::ePlayerNone},
      {u"unknown.xyz", true, true, EPlayer::ePlayerNone},
  };
  CRKPlayerWndContainer& container = MakeContainer(u"preview");
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(std::u16string(c.file)) + (c.showMCI ? " mci" : "") + (c.showMHTML ? " mhtml" : ""));
    Setting(CAppSettings::ePrefPreviewShowMCI).SetBool(c.showMCI);
    Setting(CAppSettings::ePrefPreviewShowMHTML).SetBool(c.showMHTML);
    const bool loaded = container.Load(CString(Pic(c.file).c_str()), 7);
    EXPECT_EQ(container.GetPlayerKind(), c.expected);
    EXPECT_EQ(container.GetFileId(), 7u);
    EXPECT_EQ(loaded, c.expected != EPlayer::ePlayerNone);
    CRKPlayerWnd* player = container.GetPlayer();
    EXPECT_EQ(player != nullptr, c.expected != EPlayer::ePlayerNone);
    if (player) {
      EXPECT_TRUE(player->IsWindowVisible());
      CRect placed;
      player->GetWindowRect(&placed);
      EXPECT_EQ(placed.Size(), CSize(640, 480));
      EXPECT_EQ(player->GetDlgCtrlID(), int(CRKPlayerWndContainer::kPlayerID));
    } else {
      EXPECT_TRUE(DrawsText(container)) << "the \"not supported\" text";
    }
  }
  // Emptied, the container shows nothing at all.
  EXPECT_TRUE(container.Unload());
  EXPECT_EQ(container.GetPlayer(), nullptr);
  EXPECT_EQ(container.GetFileId(), 0u);
  EXPECT_TRUE(container.GetPath().IsEmpty());
  EXPECT_FALSE(DrawsText(container));
}

TEST_F(PlayerWndContainerTest, TextShowsLineByLineAndALargeFileOnlyItsFirstMebibyte) {
  struct Case {
    const char* name;
    std::string bytes;
    int lines;
    int length;  // UTF-16 units shown
  };
  std::string large(2 * 1024 * 1024, 'x');
  for (size_t at = 99; at < large.size(); at += 100) large[at] = '\n';
  const Case cases[] = {
      {"unix.txt", "one\ntwo\nthree\n", 4, 3 + 2 + 3 + 2 + 5 + 2},
      {"windows.txt", "one\r\ntwo\r\nthree", 3, 3 + 2 + 3 + 2 + 5},
      // A line feed as the first character alone says nothing of the file's line ends.
      {"leading.txt", "\nab\r\ncd", 3, 1 + 2 + 2 + 2},
      {"large.txt", large, 1024 * 1024 / 100 + 1, 1024 * 1024 + 1024 * 1024 / 100},
      {"bom.txt", "\xEF\xBB\xBF" "caf\xC3\xA9\nbar", 2, 4 + 2 + 3},
  };
  CRKPlayerWndContainer& container = MakeContainer(u"preview");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.Write(std::string("pics/") + c.name, c.bytes);
    ASSERT_TRUE(container.Load(CString(Pic(plat::FromUtf8(c.name)).c_str()), 3));
    auto* player = dynamic_cast<CRKPlayerWndText*>(container.GetPlayer());
    ASSERT_NE(player, nullptr);
    CEdit& edit = player->GetEdit();
    EXPECT_EQ(edit.GetLineCount(), c.lines);
    EXPECT_EQ(edit.GetWindowTextLength(), c.length);
    EXPECT_TRUE(edit.GetStyle() & ES_READONLY);
  }
}

}  // namespace
