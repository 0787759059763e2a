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
#include "ui/WinUser.h"
#include "xvfb/GuiLoopUntil.h"

namespace uiwebtest {

// An X server on a free display, ready when the constructor returns (the
// server writes its display number once it listens).
class XvfbServer {
 public:
  XvfbServer() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(fds[0]);
      ::dup2(fds[1], 3);
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", "1280x1024x24", "-noreset",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    m_display = ReadDisplay(fds[0]);
    ::close(fds[0]);
  }
  ~XvfbServer() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
  }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N", empty when the server did not start.
  const std::string& Display() const { return m_display; }

 private:
  static std::string ReadDisplay(int fd) {
    std::string number;
    const auto end = std::chrono::steady_clock::now() + testsupport::kHangLimit;
    char c = 0;
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) continue;
      if (::read(fd, &c, 1) != 1) return {};
      if (c == '\n') return number.empty() ? std::string() : ":" + number;
      number += c;
    }
    return {};
  }

  pid_t m_pid = -1;
  std::string m_display;
};

class WebViewProcess : public uiqttest::GuiProcess {
 protected:
  // True in the test's own process once the GUI runs on its X server; false
  // in the first process, which has waited for the test and taken over its
  // verdict.
  bool StartWebViewProcess() {
    if (testsupport::IsFreshProcess()) return StartGuiProcessOn("xcb", "uiweb_tests");
    XvfbServer server;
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
