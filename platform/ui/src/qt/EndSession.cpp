// The end of the session from outside: SIGTERM (a logout, a kill), SIGINT
// (Ctrl+C in a terminal) and SIGHUP (the terminal went) of the GUI process
// end it the way the desktop's end of a session does, on the GUI thread:
// the main window is asked (WM_QUERYENDSESSION), then closed (WM_CLOSE), so
// that the program stores what it keeps and ends through its own close and
// ExitInstance.
//
// What always holds: the three signals are blocked in every thread made
// after the installation and taken by one watcher thread with sigwait, so
// no code runs in a signal handler; the watcher only posts a thread message
// to the GUI thread's queue, which wakes its wait. The message is handled
// wherever the GUI thread dispatches (its own loop, a modal dialog's, a
// loop of the toolkit's). A signal while an earlier one is being handled is
// ignored; once the main window has answered (it refused, or its close
// left it open), the next signal asks again. Without a main window the
// thread's message loop ends.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "qt/GuiQt.h"
#include "ui/AfxWin.h"
#include "ui/Gui.h"
#include "ui/WinUser.h"
#include "user/PreTranslate.h"

namespace plat::ui {
namespace {

// A thread message of the framework's own, outside the range programs post.
constexpr UINT kEndSessionMessage = 0xBFFE;

std::atomic<bool> g_endSessionInstalled{false};
// On the GUI thread only: a signal is being handled; the main window went
// by the close a signal asked for (what follows is the program's shutdown).
bool g_endSessionRunning = false;
bool g_endSessionClosed = false;

sigset_t EndSessionSignals() {
  sigset_t endings;
  sigemptyset(&endings);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&endings, signal);
  return endings;
}

void EndSessionOnGuiThread(const MSG& msg) {
  if (msg.message != kEndSessionMessage || g_endSessionRunning || g_endSessionClosed) return;
  CWnd* main = AfxGetMainWnd();
  const HWND hwnd = main ? main->GetSafeHwnd() : nullptr;
  if (!hwnd) {
    ::PostQuitMessage(0);
    return;
  }
  g_endSessionRunning = true;
  if (::SendMessageW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF)) ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
  g_endSessionClosed = !::IsWindow(hwnd);
  g_endSessionRunning = false;
}

}  // namespace

namespace qt {
void EndSessionNow() {
  CWnd* main = AfxGetMainWnd();
  const HWND hwnd = main ? main->GetSafeHwnd() : nullptr;
  if (!hwnd) {
    ::PostQuitMessage(0);
    return;
  }
  g_endSessionRunning = true;
  // The window may not refuse: nothing keeps a session the desktop has lost.
  ::SendMessageW(hwnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
  ::SendMessageW(hwnd, WM_CLOSE, 0, 0);
  g_endSessionClosed = !::IsWindow(hwnd);
  g_endSessionRunning = false;
}
}  // namespace qt

void InstallEndSession() {
  const sigset_t endings = EndSessionSignals();
  pthread_sigmask(SIG_BLOCK, &endings, nullptr);
  if (g_endSessionInstalled.exchange(true)) return;
  // The queue must exist before the first post reaches it.
  MSG msg;
  ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  detail::InstallThreadMessageHandler(&EndSessionOnGuiThread);
  const DWORD guiThread = ::GetCurrentThreadId();
  std::thread([endings, guiThread] {
    for (;;) {
      int signal = 0;
      if (sigwait(&endings, &signal) == 0) ::PostThreadMessageW(guiThread, kEndSessionMessage, signal, 0);
    }
  }).detach();
}

}  // namespace plat::ui
