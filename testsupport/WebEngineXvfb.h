#pragma once
// The environment of a test process that shows web pages on an X server of
// its own (Debian's Xvfb): the display, and the web engine rendering in
// software (no GPU on a test machine); the sanitizer leaves Chromium's own
// allocation habits alone (its objects are freed through a base of another
// size) and looks through the engine's frames for the suppressed leaks
// (scripts/lsan-suppressions.txt). Set before the process that starts the
// GUI on Qt's xcb platform begins (testsupport::InFreshProcess).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "testsupport/FreshProcess.h"
#include "testsupport/SetEnv.h"
#include "testsupport/XvfbServer.h"

namespace testsupport {

inline void UseWebEngineOnXvfb(const XvfbServer& server) {
  SetEnv("DISPLAY", server.Display().c_str());
  SetEnv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  SetEnv("QT_QUICK_BACKEND", "software");
  std::string asan = ::getenv("ASAN_OPTIONS") ? ::getenv("ASAN_OPTIONS") : "";
  // libxkbcommon-x11 hands strndup a name without its NUL, which is
  // correct C but what the strict string checks refuse.
  asan += ":strict_string_checks=0:new_delete_type_mismatch=0:fast_unwind_on_malloc=0";
  SetEnv("ASAN_OPTIONS", asan.c_str());
}

// True in the test's own process, which then starts the GUI on Qt's xcb
// platform; false in the first process, which has started an X server for
// the test, waited for the test's process on it and taken over its verdict.
inline bool InWebEngineProcessOnXvfb() {
  if (IsFreshProcess()) {
    RecordFreshProcessStart();
    return true;
  }
  XvfbServer server;
  EXPECT_FALSE(server.Display().empty()) << "Xvfb did not start";
  if (server.Display().empty()) return false;
  UseWebEngineOnXvfb(server);
  InFreshProcess();
  return false;
}

}  // namespace testsupport
