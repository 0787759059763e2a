#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

#include "base/VXDelegate.h"
#include "testsupport/Eventually.h"
#include "testsupport/WaitLimit.h"

namespace {

// Runs until killed, noting what it saw.
class LoopDelegate : public VXDelegate {
 public:
  LoopDelegate() : VXDelegate(u"Test.Loop") {}
  DWORD Invoke() override {
    m_threadId = GetCurrentThreadId();
    m_nameSeen = GetThreadName(m_threadId);
    m_running = true;
    while (!IsKilled()) Sleep(1);
    m_sawKill = true;
    return 7;
  }
  std::atomic<DWORD> m_threadId{0};
  std::atomic<bool> m_running{false}, m_sawKill{false};
  CString m_nameSeen;
};

// Returns at once (or throws, when asked to).
class QuickDelegate : public VXDelegate {
 public:
  explicit QuickDelegate(bool bThrow = false) : VXDelegate(u"Test.Quick"), m_throw(bThrow) {}
  DWORD Invoke() override {
    ++m_runs;
    if (m_throw) throw std::runtime_error("worker failure");
    return 1;
  }
  bool m_throw;
  std::atomic<int> m_runs{0};
};

}  // namespace

TEST(VXDelegate, IdleDelegateIsCompleteAndKillAndWaitReturnsAtOnce) {
  QuickDelegate d;
  EXPECT_TRUE(d.AsynchResult().IsComplete());
  EXPECT_EQ(d.AsynchResult().Delegate(), &d);
  EXPECT_EQ(d.ThreadId(), 0u);
  EXPECT_TRUE(d.KillAndWait(0));
  EXPECT_TRUE(d.MsgKillAndWait(0, nullptr));
  EXPECT_FALSE(d.IsKilled());
}

TEST(VXDelegate, StartKillAndWait) {
  LoopDelegate d;
  VXAsyncResult* r = d.BeginInvoke(THREAD_PRIORITY_NORMAL, false);
  ASSERT_EQ(r, &d.AsynchResult());
  EXPECT_FALSE(r->IsComplete());
  EXPECT_FALSE(r->Wait(20));
  ASSERT_TRUE(testsupport::Eventually([&] { return d.m_running.load(); }));
  EXPECT_EQ(d.m_threadId.load(), d.ThreadId());
  EXPECT_EQ(d.m_nameSeen, CString(u"Test.Loop"));
  EXPECT_EQ(VXDelegate::GetThreadName(d.ThreadId()), CString(u"Test.Loop"));

  EXPECT_TRUE(d.KillAndWait(testsupport::kHangMilliseconds));
  EXPECT_TRUE(d.m_sawKill);
  EXPECT_TRUE(r->IsComplete());
  EXPECT_TRUE(d.IsKilled());  // stays signalled until the next start
  EXPECT_TRUE(d.WaitForThreadEnd(testsupport::kHangMilliseconds));
  // The ended worker's id has left the name table.
  EXPECT_TRUE(VXDelegate::GetThreadName(d.ThreadId()).IsEmpty());

  // Started again, the kill request of the last run is gone.
  d.m_running = false;
  d.m_sawKill = false;
  ASSERT_NE(d.BeginInvoke(), nullptr);
  ASSERT_TRUE(testsupport::Eventually([&] { return d.m_running.load(); }));
  EXPECT_FALSE(d.IsKilled());
  EXPECT_TRUE(d.MsgKillAndWait(INFINITE, nullptr));
  EXPECT_TRUE(d.m_sawKill);
  EXPECT_TRUE(d.WaitForThreadEnd(testsupport::kHangMilliseconds));
}

TEST(VXDelegate, WorkerThatFinishesAtOnceStillReturnsItsResult) {
  for (bool bThrow : {false, true}) {
    QuickDelegate d(bThrow);
    for (int run = 0; run < 20; ++run) {
      VXAsyncResult* r = d.BeginInvoke();
      // A successful start is never reported as a failure, however fast the worker.
      ASSERT_EQ(r, &d.AsynchResult()) << "run " << run;
      EXPECT_TRUE(r->Wait(testsupport::kHangMilliseconds));
      EXPECT_TRUE(d.WaitForThreadEnd(testsupport::kHangMilliseconds));
    }
    EXPECT_EQ(d.m_runs.load(), 20);
  }
}

TEST(VXDelegate, StartHandshakeTimesOut) {
  LoopDelegate d;
  d.SetStartTimeout(50);
  EXPECT_EQ(d.StartTimeout(), 50u);
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(d.BeginInvoke(THREAD_PRIORITY_NORMAL, true), nullptr);
  EXPECT_GE(GetTickCount64() - start, 50u);
  EXPECT_TRUE(d.AsynchResult().IsComplete());
  EXPECT_FALSE(d.m_running);
  // Kill resumes the suspended worker so it can see the request and end.
  d.Kill();
  EXPECT_TRUE(d.WaitForThreadEnd(testsupport::kHangMilliseconds));
  EXPECT_TRUE(d.m_sawKill);
}

// The nice value of the worker's thread, and of a program it starts (the
// nice command prints its own).
class NiceSeeingDelegate : public VXDelegate {
 public:
  NiceSeeingDelegate() : VXDelegate(u"Test.Nice") {}
  DWORD Invoke() override {
    m_threadNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(GetCurrentThreadId()));
    if (FILE* child = ::popen("nice", "r")) {
      char line[32] = {};
      if (std::fgets(line, sizeof line, child)) m_childNice = std::stoi(line);
      ::pclose(child);
    }
    return 1;
  }
  int m_threadNice = 100, m_childNice = 100;
};

TEST(VXDelegate, AWorkerAndTheProgramsItStartsRunAtNoLowerThanTheProcesssLowestPriority) {
  // The cases' nice values are the workers' own: from a process started
  // with a higher one (threads inherit it) they could not be told apart.
  if (::getpriority(PRIO_PROCESS, static_cast<id_t>(GetCurrentThreadId())) != 0)
    GTEST_SKIP() << "the test process runs below normal priority";
  struct Case {
    int lowest, asked, nice;
  };
  constexpr int kNoFloor = std::numeric_limits<int>::min();
  const Case cases[] = {
      {kNoFloor, THREAD_PRIORITY_BELOW_NORMAL, 5},
      {kNoFloor, THREAD_PRIORITY_NORMAL, 0},
      {THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_BELOW_NORMAL, 0},
      {THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_LOWEST, 0},
      {THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_LOWEST, 5},
      {THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_IDLE, 5},
      {kNoFloor, THREAD_PRIORITY_IDLE, 19},
  };
  const int before = VXDelegate::LowestPriority();
  for (const Case& c : cases) {
    VXDelegate::SetLowestPriority(c.lowest);
    NiceSeeingDelegate d;
    ASSERT_EQ(d.BeginInvoke(c.asked, false), &d.AsynchResult());
    ASSERT_TRUE(d.AsynchResult().Wait(testsupport::kHangMilliseconds));
    ASSERT_TRUE(d.WaitForThreadEnd(testsupport::kHangMilliseconds));
    EXPECT_EQ(d.m_threadNice, c.nice) << "lowest " << c.lowest << ", asked " << c.asked;
    EXPECT_EQ(d.m_childNice, c.nice) << "lowest " << c.lowest << ", asked " << c.asked;
  }
  VXDelegate::SetLowestPriority(before);
  EXPECT_EQ(VXDelegate::LowestPriority(), before);
}

TEST(VXDelegate, ThreadNameTableKeepsTheFirstName) {
  static DWORD next = 0x7FFF0000;  // no real thread; fresh for each repetition
  const DWORD id = next += 2;
  EXPECT_TRUE(VXDelegate::GetThreadName(id).IsEmpty());
  VXDelegate::SetThreadName(id, u"First");
  VXDelegate::SetThreadName(id, u"Second");
  EXPECT_EQ(VXDelegate::GetThreadName(id), CString(u"First"));
  VXDelegate::SetThreadName(id + 1, u"Other");
  EXPECT_EQ(VXDelegate::GetThreadName(id + 1), CString(u"Other"));
  EXPECT_EQ(VXDelegate::GetThreadName(id), CString(u"First"));
}

TEST(VXDelegate, EventsNeedAQueue) {
  QuickDelegate d;
  EXPECT_EQ(d.GetEventQueue(), nullptr);
  EXPECT_FALSE(d.RaiseEvent(nullptr));
  EXPECT_FALSE(d.FlushEvents());
}

#include "ui/WinUser.h"

namespace {

std::atomic<int> g_dispatched{0};
std::atomic<bool> g_delegateTestsReleased{false};

// Counts the test message; handling it lets the busy worker go.
LRESULT CALLBACK CountingProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 1) {
    ++g_dispatched;
    g_delegateTestsReleased = true;
    g_delegateTestsReleased.notify_all();
    return 0;
  }
  return DefWindowProcW(hWnd, msg, wParam, lParam);
}

// Ignores the kill request until it is let go, as a worker busy with a step does.
class SlowDelegate : public VXDelegate {
 public:
  DWORD Invoke() override {
    while (!IsKilled()) Sleep(1);
    g_delegateTestsReleased.wait(false);
    return 0;
  }
};

}  // namespace

TEST(VXDelegate, MsgKillAndWaitKeepsTheWindowsMessagesFlowing) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = CountingProc;
  wc.lpszClassName = u"DelegateTestWindow";
  RegisterClassW(&wc);
  HWND hWnd = CreateWindowExW(0, u"DelegateTestWindow", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hWnd, nullptr);
  g_dispatched = 0;
  g_delegateTestsReleased = false;
  PostMessageW(hWnd, WM_USER + 1, 0, 0);

  // The worker ends only once the wait has handled the message.
  SlowDelegate d;
  ASSERT_NE(d.BeginInvoke(), nullptr);
  EXPECT_TRUE(d.MsgKillAndWait(testsupport::kHangMilliseconds, hWnd));
  EXPECT_EQ(g_dispatched.load(), 1);
  EXPECT_TRUE(d.AsynchResult().IsComplete());
  EXPECT_TRUE(d.WaitForThreadEnd(testsupport::kHangMilliseconds));

  // With a time-out shorter than the worker needs, it reports failure.
  g_delegateTestsReleased = false;
  ASSERT_NE(d.BeginInvoke(), nullptr);
  EXPECT_FALSE(d.MsgKillAndWait(50, hWnd));
  g_delegateTestsReleased = true;
  g_delegateTestsReleased.notify_all();
  EXPECT_TRUE(d.KillAndWait(testsupport::kHangMilliseconds));
  EXPECT_TRUE(d.WaitForThreadEnd(testsupport::kHangMilliseconds));
  DestroyWindow(hWnd);
}

namespace {

// Keeps its thread; notes each run's thread and the thread's end. Blocks in
// a run until killed when asked to.
class KeptDelegate : public VXDelegate {
 public:
  explicit KeptDelegate(bool bKeep = true) : VXDelegate(u"Test.Kept") { SetKeepThread(bKeep); }
  ~KeptDelegate() override {
    Kill();
    EndThread(testsupport::kHangMilliseconds);
  }
  DWORD Invoke() override {
    m_runThread = GetCurrentThreadId();
    m_nameSeen = GetThreadName(m_runThread);
    m_killedAtStart = IsKilled();
    m_running = true;
    if (m_block) WaitForSingleObject(KillEvent(), testsupport::kHangMilliseconds);
    m_running = false;
    ++m_runs;
    return 0;
  }
  void OnThreadEnd() override {
    m_endThread = GetCurrentThreadId();
    m_runsAtEnd = m_runs.load();
    ++m_ends;
  }
  std::atomic<DWORD> m_runThread{0}, m_endThread{0};
  std::atomic<int> m_runs{0}, m_runsAtEnd{-1}, m_ends{0};
  std::atomic<bool> m_block{false}, m_running{false}, m_killedAtStart{false};
  CString m_nameSeen;
};

}  // namespace

TEST(VXDelegateThreads, AKeptThreadRunsEveryRunAndEndsOnlyAtEndThread) {
  KeptDelegate d;
  EXPECT_TRUE(d.KeepsThread());
  EXPECT_TRUE(d.WaitForRunEnd(0));  // nothing started yet
  DWORD first = 0;
  for (int run = 1; run <= 5; ++run) {
    SCOPED_TRACE(run);
    VXAsyncResult* r = d.BeginInvoke(THREAD_PRIORITY_NORMAL, false);
    ASSERT_EQ(r, &d.AsynchResult());
    ASSERT_TRUE(r->Wait(testsupport::kHangMilliseconds));
    ASSERT_TRUE(d.WaitForRunEnd(testsupport::kHangMilliseconds));
    EXPECT_EQ(d.m_runs.load(), run);
    if (run == 1) first = d.m_runThread.load();
    EXPECT_EQ(d.m_runThread.load(), first);
    EXPECT_EQ(d.ThreadId(), first);
    // Between runs the thread waits, named, and keeps what it holds.
    EXPECT_FALSE(d.WaitForThreadEnd(0));
    EXPECT_EQ(VXDelegate::GetThreadName(first), CString(u"Test.Kept"));
    EXPECT_EQ(d.m_ends.load(), 0);
  }
  EXPECT_EQ(d.m_nameSeen, CString(u"Test.Kept"));
  ASSERT_TRUE(d.EndThread(testsupport::kHangMilliseconds));
  // Its last step ran on it, after the last run.
  EXPECT_EQ(d.m_ends.load(), 1);
  EXPECT_EQ(d.m_endThread.load(), first);
  EXPECT_EQ(d.m_runsAtEnd.load(), 5);
  EXPECT_TRUE(VXDelegate::GetThreadName(first).IsEmpty());
  // A run after the end starts a thread anew, kept in turn.
  ASSERT_NE(d.BeginInvoke(), nullptr);
  ASSERT_TRUE(d.WaitForRunEnd(testsupport::kHangMilliseconds));
  EXPECT_EQ(d.m_runs.load(), 6);
  EXPECT_FALSE(d.WaitForThreadEnd(0));
  ASSERT_TRUE(d.EndThread(testsupport::kHangMilliseconds));
  EXPECT_EQ(d.m_ends.load(), 2);
}

TEST(VXDelegateThreads, WithoutAKeptThreadARunEndsItsThreadAndTheDelegateMayGoOnceItEnded) {
  KeptDelegate kept(false);
  for (int run = 1; run <= 3; ++run) {
    ASSERT_NE(kept.BeginInvoke(), nullptr);
    ASSERT_TRUE(kept.WaitForRunEnd(testsupport::kHangMilliseconds));
    // The run's end is the thread's end here, without a kept thread's last step.
    EXPECT_TRUE(kept.WaitForThreadEnd(0));
    EXPECT_EQ(kept.m_runs.load(), run);
    EXPECT_EQ(kept.m_ends.load(), 0);
  }
  // Destroyed as soon as its run is complete, while its thread may still be
  // on its way out: the thread no longer touches it.
  for (int run = 0; run < 20; ++run) {
    auto* quick = new QuickDelegate;
    VXAsyncResult* r = quick->BeginInvoke();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->Wait(testsupport::kHangMilliseconds));
    delete quick;
  }
}

TEST(VXDelegateThreads, AKillStopsAKeptThreadsRunAndNotTheThread) {
  KeptDelegate d;
  d.m_block = true;
  ASSERT_NE(d.BeginInvoke(), nullptr);
  ASSERT_TRUE(testsupport::Eventually([&] { return d.m_running.load(); }));
  const DWORD thread = d.m_runThread.load();
  // A start while the run goes on waits for it; given up, it leaves the run alone.
  d.SetStartTimeout(50);
  EXPECT_EQ(d.BeginInvoke(), nullptr);
  EXPECT_FALSE(d.AsynchResult().IsComplete());
  EXPECT_TRUE(d.m_running.load());
  d.SetStartTimeout(VXDelegate::kDefaultStartTimeout);
  ASSERT_TRUE(d.KillAndWait(testsupport::kHangMilliseconds));
  ASSERT_TRUE(d.WaitForRunEnd(testsupport::kHangMilliseconds));
  EXPECT_EQ(d.m_runs.load(), 1);
  EXPECT_FALSE(d.WaitForThreadEnd(0));
  // The next run, on the same thread, no longer sees the kill.
  d.m_block = false;
  ASSERT_NE(d.BeginInvoke(), nullptr);
  ASSERT_TRUE(d.WaitForRunEnd(testsupport::kHangMilliseconds));
  EXPECT_EQ(d.m_runs.load(), 2);
  EXPECT_FALSE(d.m_killedAtStart.load());
  EXPECT_EQ(d.m_runThread.load(), thread);
  EXPECT_EQ(d.m_ends.load(), 0);
}

TEST(VXDelegateThreads, AKeptThreadsRunStartedSuspendedWaitsForResumeOrKillOrIsDropped) {
  enum class Let { kResume, kKill, kEndThread };
  for (Let let : {Let::kResume, Let::kKill, Let::kEndThread}) {
    SCOPED_TRACE(static_cast<int>(let));
    KeptDelegate d;
    ASSERT_NE(d.BeginInvoke(), nullptr);
    ASSERT_TRUE(d.WaitForRunEnd(testsupport::kHangMilliseconds));
    d.SetStartTimeout(50);
    // As a thread made suspended, the held run does not start within the wait.
    EXPECT_EQ(d.BeginInvoke(THREAD_PRIORITY_NORMAL, true), nullptr);
    EXPECT_FALSE(d.WaitForRunEnd(0));
    EXPECT_EQ(d.m_runs.load(), 1);
    switch (let) {
      case Let::kResume:
        d.Resume();
        ASSERT_TRUE(d.WaitForRunEnd(testsupport::kHangMilliseconds));
        EXPECT_EQ(d.m_runs.load(), 2);
        EXPECT_FALSE(d.m_killedAtStart.load());
        break;
      case Let::kKill:
        d.Kill();
        ASSERT_TRUE(d.WaitForRunEnd(testsupport::kHangMilliseconds));
        EXPECT_EQ(d.m_runs.load(), 2);
        EXPECT_TRUE(d.m_killedAtStart.load());
        break;
      case Let::kEndThread:
        ASSERT_TRUE(d.EndThread(testsupport::kHangMilliseconds));
        EXPECT_EQ(d.m_runs.load(), 1);
        EXPECT_TRUE(d.AsynchResult().IsComplete());
        EXPECT_EQ(d.m_ends.load(), 1);
        break;
    }
  }
}
