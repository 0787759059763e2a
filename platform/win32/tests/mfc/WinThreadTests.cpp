// CWinThread without a window layer: threads started by AfxBeginThread (a
// function, or a class made by name) with their thread objects, priorities
// and suspended starts; the application object as its thread's object; and
// a loop that has no queue to run (this binary links no window layer).
#include "win32/WinThread.h"

#include <gtest/gtest.h>

#include <atomic>

#include "win32/Handle.h"
#include "win32/Sync.h"
#include "win32/WinApp.h"

namespace {

struct WinThreadRun {
  std::atomic<CWinThread*> seen{nullptr};
  std::atomic<int> runs{0};
};

UINT WinThreadRecord(LPVOID param) {
  auto* run = static_cast<WinThreadRun*>(param);
  run->seen = AfxGetThread();
  ++run->runs;
  return 17;
}

// A thread class made by name: InitInstance decides whether Run comes.
class WinThreadByName : public CWinThread {
  DECLARE_DYNCREATE(WinThreadByName)

 public:
  static std::atomic<int> s_inits;
  static std::atomic<int> s_runs;
  BOOL InitInstance() override {
    ++s_inits;
    return FALSE;
  }
  int ExitInstance() override { return 23; }
  int Run() override {
    ++s_runs;
    return 0;
  }
};
std::atomic<int> WinThreadByName::s_inits{0};
std::atomic<int> WinThreadByName::s_runs{0};
IMPLEMENT_DYNCREATE(WinThreadByName, CWinThread)

}  // namespace

TEST(WinThread, AFunctionThreadRunsWithItsOwnThreadObject) {
  WinThreadRun run;
  CWinThread* thread = AfxBeginThread(&WinThreadRecord, &run, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  // Kept with its handle: the test waits for it.
  thread->m_bAutoDelete = FALSE;
  EXPECT_EQ(thread->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_NE(thread->m_nThreadID, 0u);
  EXPECT_EQ(run.runs, 0);  // suspended until resumed
  EXPECT_EQ(thread->ResumeThread(), 1u);
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread->m_hThread, &code));
  EXPECT_EQ(code, 17u);
  EXPECT_EQ(run.seen, thread);
  EXPECT_EQ(AfxGetThread(), nullptr);
  delete thread;
  EXPECT_EQ(AfxBeginThread(static_cast<AFX_THREADPROC>(nullptr), nullptr), nullptr);
}

TEST(WinThread, AThreadClassIsMadeByNameAndEndsThroughExitInstanceWhenInitRefuses) {
  CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(WinThreadByName), THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(thread->IsKindOf(RUNTIME_CLASS(CWinThread)));
  thread->m_bAutoDelete = FALSE;
  thread->ResumeThread();
  ASSERT_EQ(WaitForSingleObject(thread->m_hThread, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread->m_hThread, &code);
  EXPECT_EQ(code, 23u);
  EXPECT_EQ(WinThreadByName::s_inits, 1);
  EXPECT_EQ(WinThreadByName::s_runs, 0);
  delete thread;
  // A class that cannot be made by name, or that is no thread class.
  EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CWinThread)), nullptr);
  EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CCmdTarget)), nullptr);
}

TEST(WinThread, WithoutAWindowLayerThereIsNoLoopToRun) {
  CWinApp app;
  EXPECT_EQ(AfxGetThread(), &app);
  EXPECT_EQ(app.m_nThreadID, GetCurrentThreadId());
  EXPECT_EQ(app.Run(), 0);
  EXPECT_FALSE(app.PumpMessage());
  EXPECT_FALSE(AfxPumpMessage());
  EXPECT_TRUE(AfxOleInit());
}
