#pragma once
// The environment of a test process that shows web pages on an X server of
// its own (Debian's Xvfb): the display, and the web engine rendering in
// software (no GPU on a test machine); the sanitizer leaves Chromium's own
// allocation habits alone (its objects are freed through a base of another
// size); the leaks suppressed in the libraries below
// (scripts/lsan-suppressions.txt) are known by the module that allocated
// them. Set before the process that starts the GUI on Qt's xcb platform
// begins (testsupport::InFreshProcess).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "testsupport/FreshProcess.h"
#include "testsupport/SetEnv.h"
#include "testsupport/XvfbServer.h"

namespace testsupport {

// Mesa's software driver, which its GLX loads for the toolkit's shared
// OpenGL context and unloads as the display closes (Debian's path).
inline constexpr char kMesaSoftwareDriver[] = "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so";

// Loads the driver for good: the block it keeps for the process is then
// reported at the exit's leak check under the driver's name, which the
// suppressions name; an unloaded driver's frames name no module. (The
// sanitizer's fast unwinding stops in the driver; the slow one, through
// every frame, cost most of these tests' processor time.)
inline void KeepMesaDriverLoaded() {
  if (::access(kMesaSoftwareDriver, R_OK) == 0) ::dlopen(kMesaSoftwareDriver, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
}

inline void UseWebEngineOnXvfb(const XvfbServer& server) {
  SetEnv("DISPLAY", server.Display().c_str());
  SetEnv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  SetEnv("QT_QUICK_BACKEND", "software");
  std::string asan = ::getenv("ASAN_OPTIONS") ? ::getenv("ASAN_OPTIONS") : "";
  // libxkbcommon-x11 hands strndup a name without its NUL, which is
  // correct C but what the strict string checks refuse.
  asan += ":strict_string_checks=0:new_delete_type_mismatch=0";
  SetEnv("ASAN_OPTIONS", asan.c_str());
}

// True in the test's own process, which then starts the GUI on Qt's xcb
// platform; false in the first process, which has started an X server for
// the test, waited for the test's process on it and taken over its verdict.
inline bool InWebEngineProcessOnXvfb() {
  if (IsFreshProcess()) {
    RecordFreshProcessStart();
    KeepMesaDriverLoaded();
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
