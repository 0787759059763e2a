#pragma once
// An X server of the test's (Debian's Xvfb) on a free display, ready when
// the constructor returns (the server writes its display number once it
// listens) and ended with the object.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "testsupport/Eventually.h"
#include "testsupport/FixtureTimer.h"

namespace testsupport {

class XvfbServer {
 public:
  // screen: Xvfb's width x height x depth of screen 0.
  explicit XvfbServer(const char* screen = "1280x1024x24") {
    FixtureTimer timer(fixturekind::kXvfb);
    int fds[2];
    if (::pipe(fds) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(fds[0]);
      ::dup2(fds[1], 3);
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen, "-noreset",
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

}  // namespace testsupport
