// The start's steps on a clock of the test's: a step over a second, and
// only such a step, is logged and shows its line on the splash (painted
// there at once, or when a splash comes after it) or, with no splash, in
// the frame's status bar; the user's time answering a step's question does
// not count; the step's answer is returned either way.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "gdi/WindowPaint.h"
#include "imaging/VXPIP.h"
#include "src/app/feedback/SplashWnd.h"
#include "src/app/feedback/StartSteps.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxRes.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/TextConv.h"

namespace {

ULONGLONG g_startStepsTestNow = 0;

// The clock of the test's and a splash of a plain dark picture, shown.
class StartStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CStartSteps::SetClockForTesting([] { return g_startStepsTestNow; });
    CSplashWnd::ClearStepLinesForTesting();
    VXPIP picture;
    ASSERT_TRUE(picture.Create(500, 300, 24, COLORREF(0x402010)));
    const CString path(folder_.Win(u"splash.png").c_str());
    ASSERT_TRUE(picture.Save(path, VXPIP::eFormatPNG, false, 0, 0, false));
    CSplashWnd::SetPicturePathForTesting(path);
    CSplashWnd::EnableSplashScreen(true);
  }
  void TearDown() override {
    CSplashWnd::HideSplashScreen();
    CSplashWnd::EnableSplashScreen(false);
    CSplashWnd::SetPicturePathForTesting(CString());
    CSplashWnd::ClearStepLinesForTesting();
    CStartSteps::SetClockForTesting(nullptr);
  }

  // A step that takes that long of the test's clock, of which the user
  // spends waited answering its question; its answer is answer.
  static bool RunStep(CStartSteps& steps, const CString& text, ULONGLONG took, ULONGLONG waited = 0,
                      bool answer = true) {
    return steps.Run(text, [&] {
      g_startStepsTestNow += took - waited;
      if (waited) {
        CStartSteps::CUserWait wait;
        g_startStepsTestNow += waited;
      }
      return answer;
    });
  }

  // The splash's pixels as bright as its text (the lines and the version)
  // in its lower half above the notice, where the lines are listed.
  static int BrightPixelsOfLines() {
    CSplashWnd* splash = CSplashWnd::Current();
    if (!splash) return -1;
    int bright = 0;
    plat::gdi::ShowWindowPixels(splash->GetSafeHwnd(), [&](const BYTE* bits, int width, int height, int stride) {
      if (!bits) return;
      for (int y = height / 2; y < height - 75; ++y)
        for (int x = 0; x < width; ++x) {
          const BYTE* p = bits + y * stride + x * 4;
          if (p[0] > 0x90 && p[1] > 0x90 && p[2] > 0x90) ++bright;
        }
    });
    return bright;
  }

  testsupport::TestFolder folder_;
};

TEST_F(StartStepsTest, OnlyAStepOverASecondWithoutTheUsersAnswerShowsItsLineOnTheSplashAndInTheLog) {
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(folder_.Win(u"start.log"), 2));
  CSplashWnd::ShowSplashScreen();
  ASSERT_NE(CSplashWnd::Current(), nullptr);
  CSplashWnd::Current()->UpdateWindow();
  const int brightBefore = BrightPixelsOfLines();
  EXPECT_EQ(brightBefore, 0) << "nothing is listed yet";

  struct Case {
    ULONGLONG took, waited;
    const char* line;  // null: none
  } const cases[] = {
      {900, 0, nullptr},       {1000, 0, nullptr},
      {1001, 0, "Opening the catalogue took 1.0 s"},
      {6000, 5500, nullptr},   {1550, 0, "Opening the catalogue took 1.5 s"},
      {7400, 5000, "Opening the catalogue took 2.4 s"},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    CStartSteps steps(&log);
    EXPECT_TRUE(RunStep(steps, u"Opening the catalogue", c.took, c.waited)) << c.took;
    if (c.line) expected.push_back(c.line);
    std::vector<std::string> shown;
    for (const CString& line : CSplashWnd::StepLines()) shown.push_back(plat::ToUtf8(line.GetString()));
    EXPECT_EQ(shown, expected) << c.took << " ms, " << c.waited << " ms answering";
  }
  // Painted on the splash at once, without a message loop.
  EXPECT_GT(BrightPixelsOfLines(), 100);
  log.Close();
  EXPECT_EQ(testsupport::LogLinesWith(testsupport::LogFileAsUtf8(folder_.Posix("start.log")),
                                      "Start step took over a second: Opening the catalogue, "),
            3u);
  EXPECT_EQ(testsupport::LogLinesWith(testsupport::LogFileAsUtf8(folder_.Posix("start.log")),
                                      "Start step took over a second: Opening the catalogue, 2400 ms"),
            1u);
}

TEST_F(StartStepsTest, ALineBeforeTheSplashWaitsForItAndAfterItGoesToTheFramesStatusBar) {
  CStartSteps steps(nullptr);
  // The step's answer is the run's, a failing slow step's line shows too.
  EXPECT_FALSE(RunStep(steps, u"Opening the settings", 2000, 0, false));
  ASSERT_EQ(CSplashWnd::StepLines().size(), 1u);
  CSplashWnd::ShowSplashScreen();
  ASSERT_NE(CSplashWnd::Current(), nullptr);
  CSplashWnd::Current()->UpdateWindow();
  EXPECT_GT(BrightPixelsOfLines(), 100) << "the splash lists the line that came before it";

  // A frame with a status bar, the splash gone: the bar shows the line.
  CSplashWnd::HideSplashScreen();
  CFrameWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, u"", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
  CWnd bar;
  ASSERT_TRUE(bar.CreateEx(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, CRect(0, 280, 400, 300), &frame,
                           AFX_IDW_STATUS_BAR));
  steps.SetFrame(&frame);
  EXPECT_TRUE(RunStep(steps, u"Loading the spelling dictionary", 3200));
  CString shown;
  bar.GetWindowText(shown);
  EXPECT_EQ(plat::ToUtf8(shown.GetString()), "Loading the spelling dictionary took 3.2 s");
  // The idle text a new frame posts for itself comes first; the line stays.
  for (MSG msg; ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);) ::DispatchMessageW(&msg);
  bar.GetWindowText(shown);
  EXPECT_EQ(plat::ToUtf8(shown.GetString()), "Loading the spelling dictionary took 3.2 s");
  EXPECT_EQ(CSplashWnd::StepLines().size(), 1u) << "not listed for a splash to come";
  // A quick step leaves the bar as it was.
  EXPECT_TRUE(RunStep(steps, u"Showing the main window", 300));
  bar.GetWindowText(shown);
  EXPECT_EQ(plat::ToUtf8(shown.GetString()), "Loading the spelling dictionary took 3.2 s");
  bar.DestroyWindow();
  frame.DestroyWindow();
}

}  // namespace
