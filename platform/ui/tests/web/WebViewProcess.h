#pragma once
// The fixture of the web view's tests: each test has an X server of its own
// (Debian's Xvfb, started by the test and ended with it) and runs in a new
// process of the test program with the GUI started on Qt's xcb platform,
// since the web engine draws through the platform's surfaces:
//
//   TEST_F(WebViewProcess, Name) {
//     if (!StartWebViewProcess()) return;
//     ... the test, on the GUI thread ...
//   }
//
// The engine renders in software (no GPU on a test machine), and the
// sanitizer leaves Chromium's own allocation habits alone (its objects are
// freed through a base of another size) while it looks through the engine's
// frames for the suppressed leaks (scripts/lsan-suppressions.txt).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "qt/GuiProcess.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/XvfbServer.h"
#include "ui/WinUser.h"
#include "xvfb/GuiLoopUntil.h"

namespace uiwebtest {

class WebViewProcess : public uiqttest::GuiProcess {
 protected:
  // True in the test's own process once the GUI runs on its X server; false
  // in the first process, which has waited for the test and taken over its
  // verdict.
  bool StartWebViewProcess() {
    if (testsupport::IsFreshProcess()) return StartGuiProcessOn("xcb", "uiweb_tests");
    testsupport::XvfbServer server;
    EXPECT_FALSE(server.Display().empty()) << "Xvfb did not start";
    if (server.Display().empty()) return false;
    ::setenv("DISPLAY", server.Display().c_str(), 1);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    std::string asan = ::getenv("ASAN_OPTIONS") ? ::getenv("ASAN_OPTIONS") : "";
    // libxkbcommon-x11 hands strndup a name without its NUL, which is
    // correct C but what the strict string checks refuse.
    asan += ":strict_string_checks=0:new_delete_type_mismatch=0:fast_unwind_on_malloc=0";
    ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
    testsupport::InFreshProcess();
    return false;
  }
};

}  // namespace uiwebtest
