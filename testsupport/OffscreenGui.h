#pragma once
// The GUI on the toolkit's offscreen platform for the GUI tests of the
// libraries and programs, each of which runs in a process of its own, and
// the GUI thread's messages handled until what a test waits for holds.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/Eventually.h"
#include "testsupport/FixtureTimer.h"
#include "testsupport/SetEnv.h"
#include "ui/Gui.h"
#include "ui/WinUser.h"

namespace testsupport {

// plat::ui::StartGui, timed as a set-up of the toolkit (FixtureTimer.h).
inline bool StartTimedGui(const std::vector<std::string>& arguments) {
  return TimedFixture(fixturekind::kQt, [&] { return plat::ui::StartGui(arguments); });
}

// Starts the GUI as the named program (its name is the toolkit's
// application name).
inline bool StartOffscreenGui(const char* program) {
  SetEnv("QT_QPA_PLATFORM", "offscreen");
  return StartTimedGui({program});
}

// Handles the GUI thread's messages until the condition holds (the limit
// only bounds a hang). Between two looks it waits in the message queue, not
// in a sleep: the toolkit's events (a web engine's many small tasks among
// them) and our messages are handled as they come; a condition that no
// message announces is looked at as often as Eventually looks.
inline bool PumpUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kHangLimit;
  DWORD pause = 1;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, pause, QS_ALLINPUT);
    pause = std::min<DWORD>(pause * 2, 20);
  }
}

}  // namespace testsupport
