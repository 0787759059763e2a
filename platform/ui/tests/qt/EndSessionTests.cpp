// The end of the session from outside, through the framework's entry on the
// offscreen platform, each run in a process of its own that signals itself:
// SIGTERM, SIGINT and SIGHUP each give the main window WM_QUERYENDSESSION
// and then WM_CLOSE on the GUI thread, and the program ends through its
// loop with exit code 0; a signal that arrives during the close is ignored;
// a window that refuses the query stays, and the next signal asks again.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testsupport/FreshProcess.h"
#include "testsupport/Watchdog.h"
#include "ui/AfxWin.h"
#include "ui/Gui.h"
#include "ui/WinUser.h"
#include "win32/WinApp.h"

namespace {

// The thread message the framework's watcher posted, once it is queued.
bool EndSessionTestsQueued() {
  MSG msg;
  return ::PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_NOREMOVE) != FALSE;
}

// Pumps until the framework's message for the signal is queued, then lets
// it be dispatched where the loop stands.
void EndSessionTestsDeliver() {
  while (!EndSessionTestsQueued()) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
}

class EndSessionTestsWindow : public CWnd {
 public:
  std::vector<std::string> heard;
  int refusals = 0;        // queries answered FALSE before agreeing
  int signalInClose = 0;   // a signal raised inside the close

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_QUERYENDSESSION:
        heard.push_back("query");
        if (refusals > 0) {
          --refusals;
          heard.push_back("refused");
          ::kill(::getpid(), SIGTERM);  // the next ending asks again
          return FALSE;
        }
        break;
      case WM_CLOSE:
        heard.push_back("close");
        if (signalInClose) {
          ::kill(::getpid(), signalInClose);
          EndSessionTestsDeliver();
        }
        break;
      case WM_NCDESTROY:
        ::PostQuitMessage(0);
        break;
      default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class EndSessionTestsApp : public CWinApp {
 public:
  int signal = SIGTERM;
  EndSessionTestsWindow window;
  BOOL InitInstance() override {
    if (!window.CreateEx(0, nullptr, u"main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0)) return FALSE;
    m_pMainWnd = &window;
    ::kill(::getpid(), signal);
    return TRUE;
  }
};

struct EndSessionTestsCase {
  int signal;
  int signalInClose;
  int refusals;
  std::vector<std::string> heard;
};

void EndSessionTestsRun(const EndSessionTestsCase& c) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Before the watchdog's thread, which must not take the signals either;
  // a signal that never reached the window would leave the loop running.
  plat::ui::InstallEndSession();
  testsupport::Watchdog watchdog("the end of the session");
  EndSessionTestsApp app;
  app.signal = c.signal;
  app.window.signalInClose = c.signalInClose;
  app.window.refusals = c.refusals;
  EXPECT_EQ(plat::ui::AfxWinMain({"uiqt_tests"}), 0);
  EXPECT_EQ(app.window.heard, c.heard);
}

}  // namespace

TEST(EndSession, SigtermAsksTheMainWindowThenClosesIt) {
  if (!testsupport::InFreshProcess()) return;
  EndSessionTestsRun({SIGTERM, 0, 0, {"query", "close"}});
}

TEST(EndSession, SigintEndsTheSessionTheSameWay) {
  if (!testsupport::InFreshProcess()) return;
  EndSessionTestsRun({SIGINT, 0, 0, {"query", "close"}});
}

TEST(EndSession, SighupEndsTheSessionTheSameWay) {
  if (!testsupport::InFreshProcess()) return;
  EndSessionTestsRun({SIGHUP, 0, 0, {"query", "close"}});
}

TEST(EndSession, ASecondSignalDuringTheCloseIsIgnored) {
  if (!testsupport::InFreshProcess()) return;
  EndSessionTestsRun({SIGTERM, SIGINT, 0, {"query", "close"}});
}

TEST(EndSession, ARefusedQueryKeepsTheWindowAndTheNextSignalAsksAgain) {
  if (!testsupport::InFreshProcess()) return;
  EndSessionTestsRun({SIGTERM, 0, 1, {"query", "refused", "query", "close"}});
}
