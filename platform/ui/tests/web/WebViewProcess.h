#pragma once
// The fixture of the web view's tests: each test has an X server of its own
// (Debian's Xvfb, started by the test and ended with it) and runs in a new
// process of the test program with the GUI started on Qt's xcb platform,
// since the web engine draws through the platform's surfaces
// (testsupport/WebEngineXvfb.h):
//
//   TEST_F(WebViewProcess, Name) {
//     if (!StartWebViewProcess()) return;
//     ... the test, on the GUI thread ...
//   }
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
#include "testsupport/WebEngineXvfb.h"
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
    return testsupport::InWebEngineProcessOnXvfb() && StartGuiProcessOn("xcb", "uiweb_tests");
  }
};

}  // namespace uiwebtest
