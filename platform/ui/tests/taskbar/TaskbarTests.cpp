// The task bar's progress of a window: the state its calls leave, kept
// without a session bus, and the launcher-entry signal on a private
// session bus (dbus-run-session), sent once per change and not for a call
// that changes nothing; the timer hook the frame's busy tests read.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "testsupport/Eventually.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/SessionBusProcess.h"
#include "testsupport/TestFolder.h"
#include "testsupport/TestWindow.h"
#include "ui/Taskbar.h"
#include "ui/WinUser.h"

namespace {
// Uses EXPECT_TRUE because ASSERT_TRUE can't be used in a function that returns a value; if the
// lookup fails, the test is marked failed but carries on with the returned state.
plat::ui::TaskbarStateForTesting TaskbarTestState(HWND hwnd) {
  plat::ui::TaskbarStateForTesting state;
  EXPECT_TRUE(plat::ui::TaskbarStateOfWindowForTesting(hwnd, &state));
  return state;
}
}  // namespace

TEST(Taskbar, AWindowKeepsItsProgressWithoutASessionBus) {
  testsupport::TestFolder dir;
  // The address names a socket path in the test's own folder where nothing listens, so the state
  // checked below can't depend on a bus.
  testsupport::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.Posix("no-bus")).c_str());
  const HWND hwnd = testsupport::MakeTestWindow(0, 0, 100, 100);
  ASSERT_NE(hwnd, nullptr);
  plat::ui::TaskbarStateForTesting state;
  // A window has no state to report until its first progress call, so this check has to come
  // before the steps.
  EXPECT_FALSE(plat::ui::TaskbarStateOfWindowForTesting(hwnd, &state));
  ITaskbarList3* taskbar = GetTaskbarList3();
  struct Step {
    const char* what;
    TBPFLAG setState;  // TBPF_ERROR here: set a value instead
    ULONGLONG completed, total;
    TBPFLAG expected;
  };
  // The rows run in order on one window, and each starts from the state the row before left. In a
  // row that sets a state, completed and total aren't passed to the call: they are the values that
  // must survive it, such as 3 of 10 after pausing.
  const Step steps[] = {
      {"a value shows progress", TBPF_ERROR, 3, 10, TBPF_NORMAL},
      {"paused keeps the value", TBPF_PAUSED, 3, 10, TBPF_PAUSED},
      {"a value while paused stays paused", TBPF_ERROR, 4, 10, TBPF_PAUSED},
      {"indeterminate", TBPF_INDETERMINATE, 4, 10, TBPF_INDETERMINATE},
      {"a value ends the indeterminate state", TBPF_ERROR, 5, 10, TBPF_NORMAL},
      {"no progress", TBPF_NOPROGRESS, 5, 10, TBPF_NOPROGRESS},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.setState == TBPF_ERROR)
      EXPECT_EQ(taskbar->SetProgressValue(hwnd, s.completed, s.total), S_OK);
    else
      EXPECT_EQ(taskbar->SetProgressState(hwnd, s.setState), S_OK);
    state = TaskbarTestState(hwnd);
    EXPECT_EQ(state.state, s.expected);
    EXPECT_EQ(state.completed, s.completed);
    EXPECT_EQ(state.total, s.total);
  }
  ::DestroyWindow(hwnd);
  // The handle no longer names a window once destroyed, so the call must be refused.
  EXPECT_EQ(taskbar->SetProgressState(hwnd, TBPF_NORMAL), E_INVALIDARG);
}

TEST(Taskbar, EachChangeIsOneLauncherEntrySignalOnTheSessionBus) {
  if (!testsupport::InSessionBusProcess()) return;
  const char* address = ::getenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_NE(address, nullptr);
  plat::ui::LauncherEntryListenerForTesting launcher(address);
  // A D-Bus signal isn't kept for late listeners. Without this wait the first update could be lost
  // and the count would never reach three.
  ASSERT_TRUE(testsupport::Eventually([&] { return launcher.Ready(); }));
  const HWND hwnd = testsupport::MakeTestWindow(0, 0, 100, 100);
  ITaskbarList3* taskbar = GetTaskbarList3();
  taskbar->SetProgressValue(hwnd, 1, 4);
  taskbar->SetProgressValue(hwnd, 1, 4);  // nothing changed: nothing sent
  taskbar->SetProgressValue(hwnd, 4, 4);
  taskbar->SetProgressState(hwnd, TBPF_NOPROGRESS);
  // Waiting for at least three lets the exact count below catch an extra signal. If the repeated
  // call did send one, the wait might also end on 0.25, 0.25, 1.0, which fails at index 1.
  ASSERT_TRUE(testsupport::Eventually([&] { return launcher.Updates().size() >= 3; }));
  // The last one is sent after the others; once it is heard, all are.
  const std::vector<plat::ui::LauncherEntryListenerForTesting::Update> heard = launcher.Updates();
  ASSERT_EQ(heard.size(), 3u);
  // 1 of 4 gives 0.25 and 4 of 4 gives 1.0, both exact in a double, so plain equality holds.
  // Ending the progress only hides it: the third update still carries 1.0.
  const double progress[] = {0.25, 1.0, 1.0};
  const bool visible[] = {true, true, false};
  for (size_t i = 0; i < heard.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(heard[i].appUri, "application://orvida5.desktop");
    EXPECT_EQ(heard[i].progress, progress[i]);
    EXPECT_EQ(heard[i].visible, visible[i]);
  }
  ::DestroyWindow(hwnd);
}

TEST(WindowTimers, TheHookTellsAPeriodAndHowOftenItWasArmed) {
  const HWND hwnd = testsupport::MakeTestWindow(0, 0, 10, 10);
  plat::ui::WindowTimerStateForTesting state;
  EXPECT_FALSE(plat::ui::WindowTimerForTesting(hwnd, 7, &state));
  ::SetTimer(hwnd, 7, 250, nullptr);
  ::SetTimer(hwnd, 7, 1000, nullptr);
  ASSERT_TRUE(plat::ui::WindowTimerForTesting(hwnd, 7, &state));
  // Setting the same window and id again replaces the timer, so the period is 1000 rather than
  // 250, while the arming count goes on to 2.
  EXPECT_EQ(state.elapse, 1000u);
  EXPECT_EQ(state.armings, 2u);
  ::KillTimer(hwnd, 7);
  // Killing the timer drops its record, so the hook answers as it did before the first SetTimer.
  EXPECT_FALSE(plat::ui::WindowTimerForTesting(hwnd, 7, &state));
  ::DestroyWindow(hwnd);
}
