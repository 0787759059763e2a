#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>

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
