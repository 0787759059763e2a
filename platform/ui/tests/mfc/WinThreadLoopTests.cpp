// The thread objects' message loop over this layer's queues: Run ends with
// the quit code; OnIdle is called with its counts between bursts of
// messages; PreTranslateMessage keeps a message from its window; a thread
// started by AfxBeginThread has its own queue at once; AfxPumpMessage; and
// the main window of a thread with a thread object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/Handle.h"
#include "win32/WinApp.h"
#include "win32/WinThread.h"

namespace {

std::vector<std::string>* g_threadLoopLog = nullptr;

LRESULT CALLBACK ThreadLoopProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_APP && g_threadLoopLog) g_threadLoopLog->push_back("window " + std::to_string(wParam));
  // The last message ends the loop.
  if (message == WM_APP + 9) PostQuitMessage(static_cast<int>(wParam));
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Logs its idle calls and the messages it takes before their windows.
class ThreadLoopApp : public CWinApp {
 public:
  std::vector<std::string> log;
  // How many idle calls a burst gets: OnIdle asks for more below it.
  LONG idleCalls = 2;
  HWND window = nullptr;
  int burst = 0;

  BOOL OnIdle(LONG lCount) override {
    log.push_back("idle " + std::to_string(lCount));
    if (lCount + 1 < idleCalls) return TRUE;
    // The next burst, posted from the idle time as a worker's would come.
    ++burst;
    if (burst == 1) {
      PostMessageW(window, WM_APP, 1, 0);
      PostMessageW(window, WM_APP, 2, 0);
    } else if (burst == 2) {
      PostMessageW(window, WM_APP + 1, 3, 0);  // taken before its window
      PostMessageW(window, WM_APP + 9, 4, 0);
    }
    return FALSE;
  }
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message != WM_APP + 1) return FALSE;
    log.push_back("pretranslated " + std::to_string(pMsg->wParam));
    return TRUE;
  }
};

UINT ThreadLoopWorker(LPVOID) {
  CWinThread* self = AfxGetThread();
  return static_cast<UINT>(self ? self->Run() : -1);
}

}  // namespace

TEST(WinThreadLoop, RunCallsOnIdleBetweenBurstsAndEndsWithTheQuitCode) {
  ThreadLoopApp app;
  g_threadLoopLog = &app.log;
  app.window = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, &ThreadLoopProc);
  ASSERT_TRUE(app.window);
  EXPECT_EQ(app.Run(), 4);
  g_threadLoopLog = nullptr;
  const std::vector<std::string> expected = {"idle 0",   "idle 1",          "window 1", "window 2",
                                             "idle 0",   "idle 1",          "pretranslated 3", "window 4"};
  EXPECT_EQ(app.log, expected);
  DestroyWindow(app.window);
}

TEST(WinThreadLoop, AStartedThreadHasItsQueueAtOnceAndItsOwnMainWindow) {
  CWinThread* thread = AfxBeginThread(&ThreadLoopWorker, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  thread->m_bAutoDelete = FALSE;
  thread->ResumeThread();
  // Posted at once: the queue was made before the start returned.
  ASSERT_TRUE(PostThreadMessageW(thread->m_nThreadID, WM_QUIT, 6, 0));
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread->m_hThread, &code);
  // A posted WM_QUIT ends the loop with its wParam.
  EXPECT_EQ(code, 6u);
  delete thread;

  CWinApp app;
  CWnd main;
  AfxSetMainWnd(&main);
  EXPECT_EQ(app.m_pMainWnd, &main);
  EXPECT_EQ(AfxGetMainWnd(), &main);
  AfxSetMainWnd(nullptr);
}

TEST(WinThreadLoop, AfxPumpMessageDispatchesOneMessageAndStopsAtQuit) {
  std::vector<std::string> log;
  g_threadLoopLog = &log;
  HWND hwnd = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, &ThreadLoopProc);
  ASSERT_TRUE(hwnd);
  PostMessageW(hwnd, WM_APP, 8, 0);
  PostQuitMessage(2);
  EXPECT_TRUE(AfxPumpMessage());
  EXPECT_FALSE(AfxPumpMessage());
  EXPECT_EQ(log, (std::vector<std::string>{"window 8"}));
  g_threadLoopLog = nullptr;
  DestroyWindow(hwnd);
}
