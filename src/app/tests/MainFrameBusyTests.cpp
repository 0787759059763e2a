// The main frame's busy state on the offscreen platform: nested busy
// scopes, the count's floor, scopes that are made without busy, the
// overlay that belongs to its first owner and stays under the load screen,
// and timer 7 taking the busy pane down; status texts that reach the
// screen at once while the thread is busy, with the user's click held
// back until the work returns to the loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/VXPIP.h"
#include "src/app/feedback/MFOverlayWnd.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/tests/MainFrameBusyTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/TestWindow.h"
#include "ui/Mouse.h"
#include "ui/Taskbar.h"
#include "ui/WidgetTesting.h"
#include "ui/XTPStatusBar.h"
#include "win32/TextConv.h"

namespace {

// A failed query puts the state back to its initial values, so nothing half filled is returned;
// the tests read armings 0 as no busy timer running.
plat::ui::WindowTimerStateForTesting BusyTestTimer(CMainFrame& frame) {
  plat::ui::WindowTimerStateForTesting state;
  if (!plat::ui::WindowTimerForTesting(frame.GetSafeHwnd(), CMainFrame::kTimerBusy, &state)) state = {};
  return state;
}

// The pane has to stay in the bar while hidden: its visibility is tested here, not its presence.
bool BusyTestPaneShown(CMainFrame& frame) {
  return frame.GetStatusBar()->FindPane(CMainFrame::kPaneBusy)->IsVisible() != FALSE;
}

// Walks the frame's direct children instead of asking GetBusyOverlay, so a second overlay window,
// or one left behind after the frame dropped its pointer, would still be counted.
int BusyTestOverlayWindows(CMainFrame& frame) {
  int count = 0;
  for (HWND child = ::GetWindow(frame.GetSafeHwnd(), GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    if (::GetWindowLongPtrW(child, GWLP_ID) == static_cast<LONG_PTR>(CMainFrame::kIDBusyOverlay)) ++count;
  return count;
}

}  // namespace

TEST(MainFrameBusy, ScopesCountsAndTheOverlayFollowTheirEdgeCases) {
  // The program under test lives in process-wide state (the settings store, the resource manager,
  // the main window), so the body runs only where this answers true.
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  // Declared after the folder, so it is destroyed first: its log and settings database are closed
  // before the folder object goes.
  busytest::Program program(folder);
  ASSERT_TRUE(program.Started());
  CMainFrame& frame = program.Frame();
  const HWND hwnd = frame.GetSafeHwnd();
  // LoadCursorW hands out the shared system cursor, so comparing handles with GetCursor is enough
  // to tell whether the wait cursor is set.
  const HCURSOR wait = ::LoadCursorW(nullptr, IDC_WAIT);
  ASSERT_FALSE(BusyTestPaneShown(frame));
  {
    SCOPED_TRACE("two nested scopes");
    {
      CRKBusyScope outer(true, true, false);
      EXPECT_EQ(frame.GetBusyCount(), 1);
      EXPECT_TRUE(BusyTestPaneShown(frame));
      EXPECT_EQ(::GetCursor(), wait);
      // Going from 0 to 1 arms the timer once, at 250 ms. The inner scope below moves the count 1,
      // 2, 1 and must not arm it again, so armings stays 1.
      EXPECT_EQ(BusyTestTimer(frame).elapse, 250u);
      EXPECT_EQ(BusyTestTimer(frame).armings, 1u);
      {
        CRKBusyScope inner(true, true, false);
        EXPECT_EQ(frame.GetBusyCount(), 2);
      }
      EXPECT_EQ(frame.GetBusyCount(), 1);
      EXPECT_EQ(BusyTestTimer(frame).elapse, 250u);
      EXPECT_EQ(BusyTestTimer(frame).armings, 1u);
      EXPECT_EQ(::GetCursor(), wait);
      // Progress that the work left on the task bar.
      GetTaskbarList3()->SetProgressValue(hwnd, 40, 100);
    }
    EXPECT_EQ(frame.GetBusyCount(), 0);
    EXPECT_NE(::GetCursor(), wait);
    // Only the drop from 1 to 0 arms the timer a second time, now at 1000 ms; the pane is taken
    // down later, when that timer fires.
    EXPECT_EQ(BusyTestTimer(frame).elapse, 1000u);
    EXPECT_EQ(BusyTestTimer(frame).armings, 2u);
    plat::ui::TaskbarStateForTesting taskbar;
    ASSERT_TRUE(plat::ui::TaskbarStateOfWindowForTesting(hwnd, &taskbar));
    // The 40 of 100 set inside the outer scope is cleared when the count reaches 0, though no
    // scope set it.
    EXPECT_EQ(taskbar.state, TBPF_NOPROGRESS);
    EXPECT_EQ(taskbar.completed, 0u);
  }
  {
    SCOPED_TRACE("down at 0");
    // One drop too many leaves the count at 0 rather than -1, yet still arms the timer again:
    // armings goes from 2 to 3.
    frame.SetBusy(false);
    EXPECT_EQ(frame.GetBusyCount(), 0);
    EXPECT_EQ(BusyTestTimer(frame).elapse, 1000u);
    EXPECT_EQ(BusyTestTimer(frame).armings, 3u);
  }
  {
    SCOPED_TRACE("timer 7 at 0 takes the pane and the message down");
    frame.SetStatusText(u"Working");
    // The 1000 ms timer can fire only while messages are handled, so the test pumps until it is
    // gone.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return BusyTestTimer(frame).armings == 0; }));
    EXPECT_FALSE(BusyTestPaneShown(frame));
    EXPECT_EQ(plat::ToUtf8(frame.GetStatusBar()->GetPaneText(0).view()), "");
  }
  {
    SCOPED_TRACE("a scope without busy, never started, then started twice");
    { CRKBusyScope idle(false, false, false); }
    EXPECT_EQ(frame.GetBusyCount(), 0);
    // SetBusy(false) at 0 would have armed the timer, as shown above, so 0 armings proves that a
    // scope never started doesn't lower the count when it ends.
    EXPECT_EQ(BusyTestTimer(frame).armings, 0u);
    {
      CRKBusyScope late(false, false, false);
      late.Start();
      // The second Start must not count again: the destructor lowers the count once, so a count of
      // 2 would leave the frame busy for good.
      late.Start();
      EXPECT_EQ(frame.GetBusyCount(), 1);
      EXPECT_EQ(::GetCursor(), wait);
    }
    EXPECT_EQ(frame.GetBusyCount(), 0);
    EXPECT_NE(::GetCursor(), wait);
  }
  {
    SCOPED_TRACE("an overlay scope while an overlay is up");
    // Raised by the frame itself, so the scope below finds an overlay it didn't make and must
    // leave it up when it ends.
    frame.ShowBusyOverlay(true);
    CMFOverlayWnd* first = frame.GetBusyOverlay();
    ASSERT_NE(first, nullptr);
    CRect client;
    frame.GetClientRect(&client);
    EXPECT_EQ(first->Snapshot().Width(), client.Width());
    EXPECT_EQ(first->Snapshot().Height(), client.Height());
    {
      CRKBusyScope scope(false, false, true);
      EXPECT_EQ(frame.GetBusyOverlay(), first);
      EXPECT_EQ(BusyTestOverlayWindows(frame), 1);
    }
    EXPECT_EQ(frame.GetBusyOverlay(), first);
    EXPECT_EQ(BusyTestOverlayWindows(frame), 1);
  }
  {
    SCOPED_TRACE("hiding while the load screen is up");
    // While this flag is set a request to hide is refused; the same call takes the overlay down
    // once the flag is cleared.
    frame.SetLoaderOverlayForTesting(true);
    frame.ShowBusyOverlay(false);
    EXPECT_NE(frame.GetBusyOverlay(), nullptr);
    EXPECT_EQ(BusyTestOverlayWindows(frame), 1);
    frame.SetLoaderOverlayForTesting(false);
    frame.ShowBusyOverlay(false);
    EXPECT_EQ(frame.GetBusyOverlay(), nullptr);
    EXPECT_EQ(BusyTestOverlayWindows(frame), 0);
  }
  {
    SCOPED_TRACE("an overlay scope of its own");
    {
      CRKBusyScope scope(false, false, true);
      EXPECT_NE(frame.GetBusyOverlay(), nullptr);
    }
    EXPECT_EQ(frame.GetBusyOverlay(), nullptr);
  }
}

namespace {
// The probe's clicks, and whether the loop had ended when each came.
struct BusyTestClicks {
  int during = 0, after = 0;
  bool loopEnded = false;
};
// Global because a window procedure is a plain function with no object of its own to count in.
BusyTestClicks g_busyTestClicks;

LRESULT CALLBACK BusyTestProbe(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The conditional yields one of the two counters itself, not a copy, so the increment lands in
  // the struct.
  if (message == WM_LBUTTONDOWN) ++(g_busyTestClicks.loopEnded ? g_busyTestClicks.after : g_busyTestClicks.during);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
}  // namespace

TEST(MainFrameBusy, StatusTextsReachTheScreenAtOnceWhileAClickWaitsForTheLoop) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  busytest::Program program(folder);
  ASSERT_TRUE(program.Started());
  CMainFrame& frame = program.Frame();
  // The click is the probe's: the welcome view, which fills the client
  // area, steps aside.
  if (CWnd* welcome = frame.GetActiveView()) welcome->ShowWindow(SW_HIDE);
  // Below the bars and the ID plate, which take the top of the client area.
  const HWND probe = testsupport::MakeTestWindow(10, 160, 120, 80, frame.GetSafeHwnd(), &BusyTestProbe,
                                                 WS_CHILD | WS_VISIBLE);
  ASSERT_NE(probe, nullptr);
  CRKStatusBar* bar = frame.GetStatusBar();
  // The pane has no rectangle until the bar has been laid out, and an empty one would leave
  // nothing to compare on the screen.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !bar->GetPane(0)->GetRect().IsRectEmpty(); }));
  CRect pane = bar->GetPane(0)->GetRect();
  bar->ClientToScreen(&pane);
  RECT probeRect{};
  ::GetWindowRect(probe, &probeRect);
  const POINT click{(probeRect.left + probeRect.right) / 2, (probeRect.top + probeRect.bottom) / 2};

  // Taken before the first text, so round 0 too has a picture it must differ from.
  std::vector<uint32_t> shown = plat::ui::GrabScreenForTesting(pane);
  bool waiting = false;
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    CString text;
    text.Format(u"Importing file %d of 100", i + 1);
    RKSetStatusText(text);
    // Ten texts pass with no click sent; from the eleventh on, the press and release wait through
    // the remaining 90 rounds.
    if (i == 10) {
      plat::ui::MouseEventForTesting press{2, 1, 1, click, 1000};
      plat::ui::MouseEventForTesting release{3, 1, 0, click, 1010};
      ASSERT_TRUE(plat::ui::SendMouseEventForTesting(probe, press));
      ASSERT_TRUE(plat::ui::SendMouseEventForTesting(probe, release));
    }
    waiting = RKPumpPaintMessages();
    const std::vector<uint32_t> now = plat::ui::GrabScreenForTesting(pane);
    // Neighbouring texts differ in their number, so an unchanged picture means the new text was
    // not painted within this round.
    EXPECT_NE(now, shown) << plat::ToUtf8(text.view());
    shown = now;
    // Must hold in each later round as well: the paint pump reports the waiting click but neither
    // delivers nor discards it.
    if (i >= 10) EXPECT_TRUE(waiting);
  }
  EXPECT_EQ(g_busyTestClicks.during, 0);
  EXPECT_EQ(plat::ToUtf8(bar->GetPaneText(0).view()), "Importing file 100 of 100");
  // Set before the loop runs, since the probe files the click under "during" or "after" by this
  // flag.
  g_busyTestClicks.loopEnded = true;
  EXPECT_TRUE(testsupport::PumpUntil([] { return g_busyTestClicks.after == 1; }));
  EXPECT_EQ(g_busyTestClicks.during, 0);
  ::DestroyWindow(probe);
}

// Pane 503 through the progress scope: range and position on the pane, the
// task bar following while the welcome view is up (a database loading) and
// staying as it was while the database view is up; Complete fills both.
TEST(MainFrameBusy, TheStatusBarProgressMirrorsTheTaskBarOnlyWithoutTheDatabaseView) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  busytest::Program program(folder);
  ASSERT_TRUE(program.Started());
  CMainFrame& frame = program.Frame();
  const HWND hwnd = frame.GetSafeHwnd();
  // The cast gives null both for a missing pane and for one of another kind, so the check below
  // covers the two.
  auto* pane = dynamic_cast<CXTPStatusBarProgressPane*>(frame.GetStatusBar()->FindPane(CMainFrame::kPaneProgress));
  ASSERT_NE(pane, nullptr);
  ASSERT_FALSE(pane->IsVisible());
  plat::ui::TaskbarStateForTesting taskbar;
  {
    CRKStatusBarProgress progress(true);
    EXPECT_TRUE(pane->IsVisible());
    ASSERT_TRUE(plat::ui::TaskbarStateOfWindowForTesting(hwnd, &taskbar));
    EXPECT_EQ(taskbar.state, TBPF_NOPROGRESS);
    CRKStatusBarProgress::SetRange(40);
    CRKStatusBarProgress::SetPos(10);
    int lower = -1, upper = -1;
    pane->GetRange(lower, upper);
    EXPECT_EQ(upper, 40);
    EXPECT_EQ(pane->GetPos(), 10);
    ASSERT_TRUE(plat::ui::TaskbarStateOfWindowForTesting(hwnd, &taskbar));
    EXPECT_EQ(taskbar.state, TBPF_NORMAL);
    EXPECT_EQ(taskbar.completed, 10u);
    EXPECT_EQ(taskbar.total, 40u);

    // From here the pane and the task bar part: position 30 reaches the pane, while the task bar
    // keeps its 10 of 40.
    frame.SetDatabaseViewShownForTesting(true);
    CRKStatusBarProgress::SetPos(30);
    EXPECT_EQ(pane->GetPos(), 30);
    ASSERT_TRUE(plat::ui::TaskbarStateOfWindowForTesting(hwnd, &taskbar));
    EXPECT_EQ(taskbar.completed, 10u);
    // Cleared before Complete, which could not fill the task bar to 40 while the database view
    // counts as shown.
    frame.SetDatabaseViewShownForTesting(false);

    CRKStatusBarProgress::Complete();
    EXPECT_EQ(pane->GetPos(), 40);
    ASSERT_TRUE(plat::ui::TaskbarStateOfWindowForTesting(hwnd, &taskbar));
    EXPECT_EQ(taskbar.completed, 40u);
    CRKStatusBarProgress::Show(false);
    EXPECT_FALSE(pane->IsVisible());
    // Shown again so that the check after the block proves the scope's end hides the pane, not the
    // Show(false) above.
    CRKStatusBarProgress::Show(true);
  }
  EXPECT_FALSE(pane->IsVisible());
  // The task bar is the busy count's to reset.
  ASSERT_TRUE(plat::ui::TaskbarStateOfWindowForTesting(hwnd, &taskbar));
  EXPECT_EQ(taskbar.state, TBPF_NORMAL);
}
