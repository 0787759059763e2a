#pragma once
// An X server of the test's (Debian's Xvfb) on a free display, ready when
// the constructor returns (the server writes its display number once it
// listens) and ended with the object. By default a window manager (Debian's
// openbox) runs on it as on every Linux desktop, ready when it has claimed
// the screen: windows get frames, the manager places and focuses them, and
// a click lands where the user sees the window. kBare leaves it out, as a
// display without a desktop has none.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "testsupport/Eventually.h"
#include "testsupport/FixtureTimer.h"

namespace testsupport {

class XvfbServer {
 public:
  enum Desktop { kWindowManager, kBare };

  // screen: Xvfb's width x height x depth of screen 0. authFile: an
  // authority file whose cookies the server asks of every client (none: it
  // takes every local client); a server that asks runs bare, as the window
  // manager has no cookie.
  explicit XvfbServer(const char* screen = "1280x1024x24", Desktop desktop = kWindowManager,
                      const std::string& authFile = {}) {
    FixtureTimer timer(fixturekind::kXvfb);
    // Servers started at once by parallel tests now and then lose the race
    // for a display or its socket, and openbox can leave a display it lost
    // at once: a start that failed so is tried again on a fresh display.
    for (int attempt = 0; attempt < 3 && m_display.empty(); ++attempt) {
      if (attempt > 0) End();
      StartOnce(screen, desktop, authFile);
    }
  }
  ~XvfbServer() { End(); }
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N", empty when the server (or its window manager) did not start.
  const std::string& Display() const { return m_display; }

  // Ends the window manager and the server now, as a display closed under
  // its programs ends; the display's name stays for the test to report.
  void End() {
    Stop(m_managerPid);
    Stop(m_pid);
    if (!m_managerHome.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(m_managerHome, ec);
      m_managerHome.clear();
    }
  }

 private:
  void StartOnce(const char* screen, Desktop desktop, const std::string& authFile) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(fds[0]);
      ::dup2(fds[1], 3);
      // "-r": no auto-repeat. A key the test input presses and lets go is
      // one press however long a busy machine keeps it down; with repeat,
      // an F11 held past the repeat delay toggled the viewer twice more.
      if (authFile.empty())
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen, "-noreset", "-r",
                 static_cast<char*>(nullptr));
      else
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0", screen, "-noreset", "-r",
                 "-auth", authFile.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    m_display = ReadDisplay(fds[0]);
    ::close(fds[0]);
    if (!m_display.empty() && desktop == kWindowManager && authFile.empty() && !StartWindowManager())
      m_display.clear();
  }

  static void Stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
  }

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

  // openbox with a home of its own (it keeps its cache and session files
  // there), ready once the root window names its check window.
  bool StartWindowManager() {
    std::string home = (std::filesystem::temp_directory_path() / "orvida-wm-XXXXXX").string();
    if (!::mkdtemp(home.data())) return false;
    m_managerHome = home;
    m_managerPid = ::fork();
    if (m_managerPid == 0) {
      ::setenv("DISPLAY", m_display.c_str(), 1);
      ::setenv("HOME", home.c_str(), 1);
      ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
      ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
      ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
      // The desktop's own folders (its themes among them), not those a test
      // swapped in for the program it tests: openbox ends without a theme.
      ::setenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share", 1);
      ::setenv("XDG_CONFIG_DIRS", "/etc/xdg", 1);
      ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (m_managerPid < 0) return false;
    return Eventually([&] {
      int status = 0;
      if (::waitpid(m_managerPid, &status, WNOHANG) == m_managerPid) {
        m_managerPid = -1;
        return true;  // ended: the check below fails the start
      }
      return WindowManagerClaimed(m_display);
    }) && m_managerPid > 0;
  }

  // Whether a window manager has claimed the display: it names its check
  // window on the root window (the desktop's own convention). The X library
  // is bound at run time, as in XvfbPixels.h.
  static bool WindowManagerClaimed(const std::string& display) {
    void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11) return false;
    auto open = reinterpret_cast<void* (*)(const char*)>(::dlsym(x11, "XOpenDisplay"));
    auto root = reinterpret_cast<unsigned long (*)(void*)>(::dlsym(x11, "XDefaultRootWindow"));
    auto atom = reinterpret_cast<unsigned long (*)(void*, const char*, int)>(::dlsym(x11, "XInternAtom"));
    auto get = reinterpret_cast<int (*)(void*, unsigned long, unsigned long, long, long, int, unsigned long,
                                        unsigned long*, int*, unsigned long*, unsigned long*, unsigned char**)>(
        ::dlsym(x11, "XGetWindowProperty"));
    auto release = reinterpret_cast<int (*)(void*)>(::dlsym(x11, "XFree"));
    auto close = reinterpret_cast<int (*)(void*)>(::dlsym(x11, "XCloseDisplay"));
    bool claimed = false;
    void* server = open && root && atom && get && release && close ? open(display.c_str()) : nullptr;
    if (server) {
      constexpr int kOnlyIfExists = 1;
      constexpr unsigned long kAnyPropertyType = 0;
      if (const unsigned long check = atom(server, "_NET_SUPPORTING_WM_CHECK", kOnlyIfExists)) {
        unsigned long type = 0, count = 0, after = 0;
        int format = 0;
        unsigned char* data = nullptr;
        if (get(server, root(server), check, 0, 1, 0, kAnyPropertyType, &type, &format, &count, &after, &data) == 0) {
          claimed = count > 0;
          if (data) release(data);
        }
      }
      close(server);
    }
    ::dlclose(x11);
    return claimed;
  }

  pid_t m_pid = -1;
  pid_t m_managerPid = -1;
  std::string m_display;
  std::string m_managerHome;
};

}  // namespace testsupport
