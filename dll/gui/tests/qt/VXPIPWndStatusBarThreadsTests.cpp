// The status bars of several image windows animate on their own threads:
// each spinner turns while its window works, and each bar blinks on its own
// ticks; the flags the threads share are atomics (this runs under
// ThreadSanitizer too).
#include <gtest/gtest.h>

#include <memory>

#include "GuiQtTestSupport.h"
#include "gui/VXPIPWnd.h"
#include "gui/VXPIPWndStatusBar.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "ui/AfxWin.h"

namespace {

TEST(GUIPIPWndStatusBarThreads, EveryBarTurnsItsSpinnerAndBlinksOnItsOwnThread) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(guiqttest::StartGui());
  CWnd owner;
  ASSERT_TRUE(guiqttest::CreateOwner(owner));
  constexpr int kBars = 3;
  std::unique_ptr<VXPIPWnd> windows[kBars];
  for (auto& wnd : windows) {
    wnd = std::make_unique<VXPIPWnd>();
    ASSERT_TRUE(guiqttest::CreateChild(*wnd, owner, true));
    ASSERT_NE(wnd->StatusBar(), nullptr);
    ASSERT_TRUE(wnd->StatusBar()->ThreadRunning());
    wnd->StatusBar()->SetWorking(true);
    wnd->StatusBar()->SetFileOperation(true);
  }
  // The flips each bar was seen to make (each comes about every 600 ms).
  int flips[kBars] = {};
  int phases[kBars] = {};
  bool turned[kBars] = {};
  EXPECT_TRUE(testsupport::Eventually([&] {
    bool all = true;
    for (int i = 0; i < kBars; ++i) {
      VXPIPWndStatusBar& bar = *windows[i]->StatusBar();
      const int phase = bar.FileOpPhase();
      if (phase != phases[i]) ++flips[i];
      phases[i] = phase;
      turned[i] = turned[i] || bar.SpinnerFrame() != 0;
      all = all && flips[i] >= 2 && turned[i];
    }
    return all;
  })) << flips[0] << " " << flips[1] << " " << flips[2];
  for (auto& wnd : windows) {
    wnd->StatusBar()->SetFileOperation(false);
    EXPECT_EQ(wnd->StatusBar()->FileOpPhase(), 0);
    wnd->DestroyWindow();
    wnd.reset();
  }
}

}  // namespace
