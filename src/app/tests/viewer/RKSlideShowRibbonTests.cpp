// The slide show's control ribbon in the show of the window's tests, with
// the program's own resource file and button strip: its buttons and their
// size with small and large controls (the pictures at half size with small
// ones), a command the resource file lacks leaving its button out; presses
// (a disabled button beeps and sends nothing, a release outside sends
// nothing, one inside sends its command; the keyboard staying with the
// show); Play, Pause and Stop following
// the window's update handlers; leaving the ribbon hiding it unless a
// button is held.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "src/app/tests/EnglishResources.h"
#include "src/app/tests/viewer/SlideShowWndTestSupport.h"
#include "src/app/viewer/RKSlideShowRibbon.h"
#include "testsupport/OwnProgram.h"
#include "ui/MessageBox.h"

namespace {

using slideshowtest::SlideShowWndTest;
using slideshowtest::Show;
using Ribbon = CRKSlideShowRibbon;

class SlideShowRibbonTest : public SlideShowWndTest {
 protected:
  // A paused show of three slides at the first, its ribbon slid in by a
  // pointer moved over the ribbon's strip.
  Ribbon& Shown(DWORD flags = CRKSlideShow::eFlagWrap) {
    Show& show = Make(flags);
    EXPECT_TRUE(show.Start(Ids(3), ids_[0], 1));
    show.SendMessage(WM_TIMER, Show::eTimerLayout, 0);
    const CRect strip = show.GetRibbonRect();
    EXPECT_FALSE(strip.IsRectEmpty());
    show.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(strip.CenterPoint().x, strip.CenterPoint().y));
    EXPECT_TRUE(show.IsRibbonShown());
    return *show.GetRibbon();
  }
  // The middle of the button of the command.
  static CPoint ButtonOf(const Ribbon& ribbon, UINT command) {
    for (const auto& button : ribbon.GetButtons())
      if (button.command == command) return CPoint(button.x + ribbon.GetButtonSize() / 2, ribbon.GetButtonSize() / 2);
    ADD_FAILURE() << "no button of " << command;
    return CPoint(-1, -1);
  }
  static DWORD FlagsOf(const Ribbon& ribbon, UINT command) {
    for (const auto& button : ribbon.GetButtons())
      if (button.command == command) return button.flags;
    return 0xFFFFFFFF;
  }
  // The command the ribbon posted to the show, taken off its queue; 0 for none.
  UINT PostedCommand() {
    MSG msg;
    return ::PeekMessageW(&msg, show_->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE) ? UINT(LOWORD(msg.wParam)) : 0;
  }
};

// The drawn picture's width in the first button: its light pixels on the ribbon's dark ground.
int RibbonDrawnWidth(Ribbon& ribbon) {
  CRect client;
  ribbon.GetClientRect(&client);
  VXPIP canvas;
  if (!canvas.Create(client.Width(), client.Height(), 24, RGB(0, 0, 0))) return -1;
  const HDC hdc = canvas.GetPIPDC();
  ribbon.SendMessage(WM_PRINTCLIENT, WPARAM(hdc), 0);
  canvas.ReleasePIPDC(hdc);
  const int x0 = ribbon.GetButtons()[0].x, size = ribbon.GetButtonSize();
  int left = size, right = -1;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      COLORREF c{};
      canvas.GetPixelColor(CPoint(x0 + x, y), c);
      if (GetRValue(c) <= 60) continue;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  return right < 0 ? 0 : right - left + 1;
}

TEST_F(SlideShowRibbonTest, SmallControlsMakeButtonsOfFortyPixelsWithPicturesAtHalfSize) {
  apptest::EnglishResources resources;
  ASSERT_TRUE(resources.Loaded()) << resources.Error();
  struct Case {
    const char* what;
    DWORD flags;
    int size;
  };
  const Case cases[] = {{"large", CRKSlideShow::eFlagWrap, 80},
                        {"small", CRKSlideShow::eFlagWrap | CRKSlideShow::eFlagSmallControls, 40}};
  int widths[2] = {};
  for (size_t i = 0; i < 2; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    Ribbon& ribbon = Shown(c.flags);
    EXPECT_EQ(ribbon.GetButtonSize(), c.size);
    EXPECT_EQ(show_->GetRibbonRect().Height(), c.size) << "the ribbon is one button high";
    CRect client;
    show_->GetClientRect(&client);
    EXPECT_EQ(show_->GetRibbonRect().bottom, client.bottom);
    ASSERT_EQ(ribbon.GetButtons().size(), 7u);
    const int first = (client.Width() - 7 * c.size) / 2;
    for (size_t b = 0; b < 7; ++b) {
      EXPECT_EQ(ribbon.GetButtons()[b].command, Ribbon::kCommands[b]);
      EXPECT_EQ(ribbon.GetButtons()[b].x, std::max(first, 0) + int(b) * c.size) << "centred, side by side";
    }
    widths[i] = RibbonDrawnWidth(ribbon);
    EXPECT_GT(widths[i], c.size / 4) << "the button shows its picture";
  }
  EXPECT_NEAR(widths[1] * 2, widths[0], 4) << "the small picture is the large one halved";
}

TEST_F(SlideShowRibbonTest, ACommandTheResourceFileLacksLeavesItsButtonOutAndTheOthersCloseRanks) {
  apptest::EnglishResources program;
  ASSERT_TRUE(program.Loaded()) << program.Error();
  std::ifstream in(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  std::stringstream text;
  text << in.rdbuf();
  std::string without = text.str();
  const size_t from = without.find("<cmd resid=\"ID_SLIDESHOW_REWIND\"");
  ASSERT_NE(from, std::string::npos);
  without.erase(from, without.find("</cmd>", from) + 6 - from);
  // Its menu items go with it (the loader refuses an item without command).
  const std::string item = "<item>ID_SLIDESHOW_REWIND</item>";
  for (size_t at; (at = without.find(item)) != std::string::npos;) without.erase(at, item.size());
  std::ofstream(dir.Posix("lacking.xml")) << without;
  std::vector<UINT> commands;
  int size = 0;
  std::vector<int> places;
  {
    apptest::EnglishResources lacking(u"en", CString(dir.Win(u"lacking.xml").c_str()), true);
    ASSERT_TRUE(lacking.Loaded()) << lacking.Error();
    const Ribbon& ribbon = Shown();
    size = ribbon.GetButtonSize();
    for (const auto& button : ribbon.GetButtons()) commands.push_back(button.command), places.push_back(button.x);
    show_.reset();
  }
  // The next test finds the program's own file again.
  apptest::EnglishResources restored;
  ASSERT_TRUE(restored.Loaded()) << restored.Error();
  EXPECT_EQ(commands, (std::vector<UINT>{Show::ID_SLIDESHOW_PLAY, Show::ID_SLIDESHOW_PAUSE, Show::ID_SLIDESHOW_STOP,
                                         Show::ID_SLIDESHOW_CONFIGURE, Show::ID_SLIDESHOW_TOGGLEFULLSCREEN,
                                         Show::ID_SLIDESHOW_EXIT}));
  for (size_t b = 1; b < places.size(); ++b) EXPECT_EQ(places[b] - places[b - 1], size) << "side by side";
}

TEST_F(SlideShowRibbonTest, PressesSendTheirCommandOnlyFromAnEnabledButtonReleasedOverIt) {
  apptest::EnglishResources resources;
  ASSERT_TRUE(resources.Loaded()) << resources.Error();
  struct Case {
    const char* what;
    UINT command;
    bool releaseInside;
    UINT sent;
    unsigned beeps;
  };
  const Case cases[] = {
      {"rewind on the first slide is disabled", Show::ID_SLIDESHOW_REWIND, true, 0, 1},
      {"stop released outside", Show::ID_SLIDESHOW_STOP, false, 0, 0},
      {"stop released over it", Show::ID_SLIDESHOW_STOP, true, Show::ID_SLIDESHOW_STOP, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ribbon& ribbon = Shown();
    const CPoint at = ButtonOf(ribbon, c.command);
    const CPoint up = c.releaseInside ? at : CPoint(at.x, -30);
    const unsigned beeps = plat::ui::MessageBeepsForTesting();
    ribbon.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(ribbon.IsCapturing(), c.beeps == 0);
    ribbon.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(up.x, WORD(short(up.y))));
    EXPECT_EQ((FlagsOf(ribbon, c.command) & Ribbon::eFlagPressed) != 0, c.beeps == 0 && c.releaseInside)
        << "the pressed look follows the pointer";
    ribbon.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(up.x, WORD(short(up.y))));
    EXPECT_EQ(plat::ui::MessageBeepsForTesting() - beeps, c.beeps);
    EXPECT_EQ(PostedCommand(), c.sent);
    EXPECT_FALSE(ribbon.IsCapturing());
    EXPECT_EQ(FlagsOf(ribbon, c.command) & Ribbon::eFlagPressed, 0u);
    ::SetFocus(ribbon.m_hWnd);
    EXPECT_EQ(::GetFocus(), show_->m_hWnd) << "the keyboard stays with the show";
  }
}

TEST_F(SlideShowRibbonTest, PlayPauseAndStopFollowTheWindowsUpdateHandlers) {
  apptest::EnglishResources resources;
  ASSERT_TRUE(resources.Loaded()) << resources.Error();
  Ribbon& ribbon = Shown(CRKSlideShow::eFlagWrap);
  struct Case {
    const char* what;
    UINT command;  // what the show is sent first, 0 for nothing
    DWORD play, pause, stop;
  };
  constexpr DWORD off = Ribbon::eFlagDisabled, checked = Ribbon::eFlagChecked;
  const Case cases[] = {
      {"paused", 0, 0, checked, 0},
      {"playing", Show::ID_SLIDESHOW_PLAY, off, 0, 0},
      {"paused again", Show::ID_SLIDESHOW_PAUSE, 0, checked, 0},
      {"stopped", Show::ID_SLIDESHOW_STOP, 0, 0, off},
  };
  constexpr DWORD state = Ribbon::eFlagDisabled | Ribbon::eFlagChecked;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.command) show_->SendMessage(WM_COMMAND, c.command, 0);
    show_->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    EXPECT_EQ(FlagsOf(ribbon, Show::ID_SLIDESHOW_PLAY) & state, c.play);
    EXPECT_EQ(FlagsOf(ribbon, Show::ID_SLIDESHOW_PAUSE) & state, c.pause);
    EXPECT_EQ(FlagsOf(ribbon, Show::ID_SLIDESHOW_STOP) & state, c.stop);
    EXPECT_FALSE(ribbon.UpdateButtons()) << "nothing changed since the last update";
  }
}

TEST_F(SlideShowRibbonTest, LeavingTheRibbonHidesItUnlessAButtonIsHeld) {
  apptest::EnglishResources resources;
  ASSERT_TRUE(resources.Loaded()) << resources.Error();
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "a button held" : "no button held");
    Ribbon& ribbon = Shown();
    const CPoint at = ButtonOf(ribbon, Show::ID_SLIDESHOW_EXIT);
    if (held) ribbon.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    ribbon.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(show_->IsRibbonShown(), held);
    EXPECT_EQ(::IsWindowVisible(ribbon.m_hWnd) != FALSE, held);
    if (held) ribbon.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    EXPECT_EQ(PostedCommand(), held ? UINT(Show::ID_SLIDESHOW_EXIT) : 0u);
  }
}

}  // namespace
