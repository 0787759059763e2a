// The welcome view on the offscreen platform: its two button columns around
// the client area's centre, again after a resize; a click that starts and
// ends on the same button posts its command to the main window, one that
// ends on another button posts nothing; while busy clicks post nothing and
// the captions are drawn dimmed (pixels of the painted surface, written
// as PNG beside the test); a progress of 150 draws the bar full; the page's
// headline turns its written line breaks into LineBreak and escapes its
// text; a status text is drawn at once below the buttons and an empty one
// clears it.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "gui/RKPaintManager.h"
#include "src/app/dbview/ViewWndWelcome.h"
#include "src/app/tests/dbview/DbViewTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/SurfacePixels.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

class ViewWndWelcomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_ = std::make_unique<dbviewtest::Program>(folder_, CSize(1000, 700));
    if (!program_->Started()) return;
    view_ = std::make_unique<CViewWndWelcome>();
    created_ = view_->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1000, 700), &program_->HostWindow(),
                             500, nullptr) != FALSE;
  }
  void TearDown() override { view_.reset(); }

  // A press at one button's centre and a release at another's.
  void Click(int down, int up) {
    const CPoint from = view_->GetButtons()[static_cast<size_t>(down)].rect.CenterPoint();
    const CPoint to = view_->GetButtons()[static_cast<size_t>(up)].rect.CenterPoint();
    view_->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    view_->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
  }
  // The brightest red level of the button's caption area as painted.
  int CaptionBrightness(int index) {
    view_->RedrawNow();
    const CRect rect = view_->GetButtons()[static_cast<size_t>(index)].rect;
    int brightest = 0;
    for (int y = rect.top + 2; y < rect.bottom - 2; ++y)
      for (int x = rect.left + 24; x < rect.right - 2; ++x)
        brightest = std::max<int>(brightest, (testsupport::SurfacePixel(view_->m_hWnd, CPoint(x, y)) >> 16) & 0xFF);
    return brightest;
  }
  void WritePng(const char* name) {
    CRect client;
    view_->GetClientRect(&client);
    testsupport::Picture picture = testsupport::Picture::Filled(client.Width(), client.Height(), 0);
    for (int y = 0; y < client.Height(); ++y)
      for (int x = 0; x < client.Width(); ++x) picture.At(x, y) = testsupport::SurfacePixel(view_->m_hWnd, CPoint(x, y));
    const std::vector<uint8_t> png = testsupport::PngBytes(picture);
    folder_.Write(name, std::string(png.begin(), png.end()));
  }

  testsupport::TestFolder folder_;
  std::unique_ptr<dbviewtest::Program> program_;
  std::unique_ptr<CViewWndWelcome> view_;
  bool created_ = false;
};

TEST_F(ViewWndWelcomeTest, TheButtonColumnsStandAroundTheCentreAndFollowAResize) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(created_);
  for (CSize size : {CSize(1000, 700), CSize(640, 900)}) {
    view_->MoveWindow(0, 0, size.cx, size.cy);
    const CPoint centre(size.cx / 2, size.cy / 2);
    const auto& buttons = view_->GetButtons();
    ASSERT_EQ(buttons.size(), 5u);
    const int height = buttons[0].rect.Height();
    EXPECT_GE(height, 64);
    EXPECT_EQ(buttons[0].rect.right, centre.x) << size.cx;
    EXPECT_EQ(buttons[0].rect.bottom, centre.y) << size.cy;
    EXPECT_EQ(buttons[1].rect.top, centre.y) << "the second row lies one height lower";
    EXPECT_EQ(buttons[2].rect.left, centre.x);
    EXPECT_EQ(buttons[4].rect.bottom, centre.y + 2 * height);
    EXPECT_EQ(view_->GetButtonArea(), CRect(buttons[0].rect.left, buttons[0].rect.top, buttons[4].rect.right,
                                            buttons[4].rect.bottom));
  }
}

TEST_F(ViewWndWelcomeTest, OnlyAClickThatEndsOnItsOwnButtonPostsTheCommand) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(created_);
  dbviewtest::Host& main = program_->HostWindow();
  Click(0, 1);
  EXPECT_EQ(view_->GetPressedIndex(), -1);
  Click(4, 4);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !main.commands.empty(); }));
  // Only the second click's command arrived.
  EXPECT_EQ(main.commands, (std::vector<WPARAM>{dbviewtest::kCmdHome}));
  struct Case {
    int button;
    WPARAM command;
  } const cases[] = {{0, 45322}, {1, 45321}, {2, 45374}, {3, 57667}};
  for (const Case& c : cases) {
    main.commands.clear();
    Click(c.button, c.button);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !main.commands.empty(); })) << c.button;
    EXPECT_EQ(main.commands.front(), c.command) << c.button;
  }
}

TEST_F(ViewWndWelcomeTest, WhileBusyClicksPostNothingAndTheCaptionsAreDimmed) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(created_);
  const int idle = CaptionBrightness(0);
  WritePng("welcome-idle.png");
  view_->SetBusy(true);
  EXPECT_FALSE(view_->IsWindowEnabled());
  const int busy = CaptionBrightness(0);
  WritePng("welcome-busy.png");
  EXPECT_EQ(idle, 192) << "panels.colors.textcolordark";
  EXPECT_EQ(busy, 128) << "panels.colors.textcolordark.dimmed";
  EXPECT_NE(view_->GetPage().Find(u"#808080"), -1) << plat::ToUtf8(view_->GetPage().GetString());
  dbviewtest::Host& main = program_->HostWindow();
  Click(4, 4);
  // Busy ends; the next click is the only one that posts.
  view_->SetBusy(false);
  EXPECT_TRUE(view_->IsWindowEnabled());
  Click(0, 0);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !main.commands.empty(); }));
  EXPECT_EQ(main.commands, (std::vector<WPARAM>{45322}));
}

TEST_F(ViewWndWelcomeTest, AProgressAbove100DrawsAFullBar) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(created_);
  view_->SetBusy(true);
  view_->SetShowProgress(true);
  const CRect bar = view_->GetProgressRect();
  ASSERT_FALSE(bar.IsRectEmpty());
  auto end = [&](int progress) {
    view_->SetProgress(progress);
    view_->RedrawNow();
    // A full bar reaches 100 times the integer hundredth of its width.
    const int fullEnd = bar.left + bar.Width() / 100 * 100 - 1;
    return testsupport::SurfacePixel(view_->m_hWnd, CPoint(fullEnd, bar.CenterPoint().y));
  };
  const uint32_t empty = end(0);
  const uint32_t full = end(100);
  EXPECT_NE(empty, full);
  EXPECT_EQ(end(150), full);
  // Through the window's own paint, which draws only the band below the
  // buttons: the same bar, and the page above it as it was.
  const CPoint page(bar.left, 4);
  const uint32_t pageBefore = testsupport::SurfacePixel(view_->m_hWnd, page);
  for (const auto& [progress, expected] : {std::pair{0, empty}, std::pair{100, full}}) {
    view_->SetProgress(progress);
    ::UpdateWindow(view_->m_hWnd);
    EXPECT_EQ(testsupport::SurfacePixel(view_->m_hWnd, CPoint(bar.left + bar.Width() / 100 * 100 - 1, bar.CenterPoint().y)),
              expected)
        << progress;
    EXPECT_EQ(testsupport::SurfacePixel(view_->m_hWnd, page), pageBefore) << progress;
  }
}

TEST_F(ViewWndWelcomeTest, ThePageBreaksTheHeadlineAndEscapesItsTexts) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(created_);
  const std::string page = plat::ToUtf8(view_->GetPage().GetString());
  EXPECT_NE(page.find(">Welcome<LineBreak/>to the test</TextBlock>"), std::string::npos) << page;
  EXPECT_NE(page.find("Open &lt;or&gt; make a database"), std::string::npos) << page;
  EXPECT_NE(page.find("Width=\"520\""), std::string::npos) << page;
  EXPECT_EQ(page.find('{'), std::string::npos) << "every placeholder is filled: " << page;
}

// The program's own resource file names every button's command, so the
// right-hand column shows its captions and its clicks reach their
// handlers.
TEST(ViewWndWelcomeResources, TheProgramsOwnFileGivesEveryButtonItsCaptionAndCommand) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  const std::optional<std::u16string> resources =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  ASSERT_TRUE(resources);
  dbviewtest::Program program(folder, CSize(1000, 700), {}, *resources);
  ASSERT_TRUE(program.Started());
  CViewWndWelcome view;
  ASSERT_TRUE(view.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1000, 700), &program.HostWindow(), 500,
                          nullptr));
  struct Case {
    const char* caption;
    int command;
  } const cases[] = {{"Open Database... (Ctrl+O)", 45322},
                     {"New Database... (Ctrl+N)", 45321},
                     {"Tutorial", 45374},
                     {"Help", 57667},
                     {"Orvida Home Page", 45376}};
  const auto& buttons = view.GetButtons();
  ASSERT_EQ(buttons.size(), std::size(cases));
  for (size_t i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(plat::ToUtf8(buttons[i].caption.GetString()), cases[i].caption) << i;
    EXPECT_EQ(buttons[i].command, cases[i].command) << i;
  }
  view.DestroyWindow();
}

// The status line is drawn at once in the band below the buttons; the
// buttons above it stay as they were painted, and an empty text clears it.
TEST_F(ViewWndWelcomeTest, AStatusTextIsDrawnAtOnceBelowTheButtonsAndAnEmptyOneClearsIt) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(created_);
  view_->SetBusy(true);
  view_->RedrawNow();
  const CRect area = view_->GetButtonArea();
  auto pixels = [&](const CRect& r) {
    std::vector<uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) out.push_back(testsupport::SurfacePixel(view_->m_hWnd, CPoint(x, y)));
    return out;
  };
  const uint32_t back = testsupport::SurfacePixel(view_->m_hWnd, CPoint(2, 698));
  const CRect line(0, area.bottom + 32, 1000, std::min(700L, area.bottom + 64L));
  auto drawn = [&] {
    const std::vector<uint32_t> band = pixels(line);
    return std::count_if(band.begin(), band.end(), [&](uint32_t p) { return p != back; });
  };
  const std::vector<uint32_t> buttons = pixels(area);
  EXPECT_EQ(drawn(), 0);
  view_->SetStatusText(u"Opening the catalogue");
  EXPECT_GT(drawn(), 20) << "the status line is not drawn at once";
  EXPECT_TRUE(pixels(area) == buttons) << "the buttons changed";
  view_->SetStatusText(u"");
  EXPECT_EQ(drawn(), 0);
}


}  // namespace
