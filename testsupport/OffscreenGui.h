#pragma once
// The GUI on the toolkit's offscreen platform for the GUI tests of the
// libraries and programs, each of which runs in a process of its own, and
// the GUI thread's messages handled until what a test waits for holds.
#include <stdlib.h>

#include <functional>

#include "testsupport/Eventually.h"
#include "ui/Gui.h"
#include "ui/WinUser.h"

namespace testsupport {

// Starts the GUI as the named program (its name is the toolkit's
// application name).
inline bool StartOffscreenGui(const char* program) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  return plat::ui::StartGui({program});
}

// Handles the GUI thread's messages until the condition holds (the limit
// only bounds a hang).
inline bool PumpUntil(const std::function<bool()>& done) {
  return Eventually([&] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return done();
  });
}

}  // namespace testsupport
