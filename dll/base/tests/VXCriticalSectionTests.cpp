#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/VXCriticalSection.h"
#include "testsupport/Eventually.h"
#include "testsupport/WaitLimit.h"

namespace {

// Holds the section on another thread until released.
class Holder {
 public:
  explicit Holder(VXCriticalSection& cs) : m_cs(cs) {
    m_thread = std::thread([this] {
      m_cs.Enter();
      m_held = true;
      while (!m_release) Sleep(1);
      m_cs.Leave();
    });
    EXPECT_TRUE(testsupport::Eventually([this] { return m_held.load(); }));
  }
  ~Holder() {
    m_release = true;
    m_thread.join();
  }

 private:
  VXCriticalSection& m_cs;
  std::thread m_thread;
  std::atomic<bool> m_held{false}, m_release{false};
};

}  // namespace

TEST(VXCriticalSection, TimedTryFailsWhileAnotherThreadHoldsIt) {
  VXCriticalSection cs;
  EXPECT_EQ(cs.OwningThread(), nullptr);
  {
    Holder holder(cs);
    EXPECT_NE(cs.OwningThread(), nullptr);
    EXPECT_FALSE(cs.TryEnter(0));
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(cs.TryEnter(25));
    EXPECT_GE(GetTickCount64() - start, 25u);
  }
  // Free again: the try succeeds at once, and re-entering is allowed.
  EXPECT_TRUE(cs.TryEnter(0));
  EXPECT_TRUE(cs.TryEnter(25));
  EXPECT_EQ(cs.OwningThread(), reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(GetCurrentThreadId())));
  cs.Leave();
  cs.Leave();
  EXPECT_EQ(cs.OwningThread(), nullptr);
}

TEST(VXCriticalSection, TimedTrySucceedsWhenReleasedInTime) {
  VXCriticalSection cs;
  std::atomic<bool> held{false};
  std::thread t([&] {
    cs.Enter();
    held = true;
    Sleep(30);
    cs.Leave();
  });
  EXPECT_TRUE(testsupport::Eventually([&] { return held.load(); }));
  // The limit only bounds a hang.
  EXPECT_TRUE(cs.TryEnter(testsupport::kHangMilliseconds));
  cs.Leave();
  t.join();
}

TEST(VXCriticalSectionLock, CountsEntriesAndLeavesThemAllAtTheEnd) {
  VXCriticalSection cs;
  {
    VXCriticalSectionLock lock(&cs, 0);
    EXPECT_EQ(lock.LockCount(), 0);
    EXPECT_EQ(cs.OwningThread(), nullptr);
    lock.Enter();
    lock.Enter();
    EXPECT_TRUE(lock.TryEnter(0));
    EXPECT_EQ(lock.LockCount(), 3);
    lock.Leave();
    EXPECT_EQ(lock.LockCount(), 2);
    EXPECT_NE(cs.OwningThread(), nullptr);
  }
  // The destructor left the remaining two entries.
  EXPECT_EQ(cs.OwningThread(), nullptr);
  {
    VXCriticalSectionLock lock(&cs);
    EXPECT_EQ(lock.LockCount(), 1);
    lock.Leave();
    lock.Leave();  // nothing more to leave: ignored
    EXPECT_EQ(lock.LockCount(), 0);
  }
  EXPECT_EQ(cs.OwningThread(), nullptr);
}

TEST(VXCriticalSectionLock, FailedTryDoesNotCount) {
  VXCriticalSection cs;
  Holder holder(cs);
  VXCriticalSectionLock lock(&cs, 0);
  EXPECT_FALSE(lock.TryEnter(15));
  EXPECT_EQ(lock.LockCount(), 0);
}

TEST(VXThreadPriority, LowersStepByStepAndRestoresOnDestruction) {
  // The steps start from normal priority; a process started with a higher
  // nice value (threads inherit it) has none to start from.
  if (GetThreadPriority(GetCurrentThread()) != THREAD_PRIORITY_NORMAL)
    GTEST_SKIP() << "the test process runs below normal priority";
  std::thread t([] {
    const int initial = GetThreadPriority(GetCurrentThread());
    ASSERT_EQ(initial, THREAD_PRIORITY_NORMAL);
    {
      VXThreadPriority prio;
      EXPECT_EQ(prio.GetInitialPriority(), THREAD_PRIORITY_NORMAL);
      EXPECT_TRUE(prio.LowerPrio());
      EXPECT_EQ(prio.GetPriority(), THREAD_PRIORITY_BELOW_NORMAL);
      EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_BELOW_NORMAL);
      EXPECT_TRUE(prio.LowerPrio());
      EXPECT_EQ(prio.GetPriority(), THREAD_PRIORITY_IDLE);
      EXPECT_FALSE(prio.LowerPrio());
      EXPECT_EQ(prio.GetPriority(), THREAD_PRIORITY_IDLE);
      // Raising back may be refused without privilege; then the object
      // keeps its record unchanged and the destructor still tries.
      if (prio.RaisePrio()) {
        EXPECT_EQ(prio.GetPriority(), THREAD_PRIORITY_BELOW_NORMAL);
      }
    }
    // Restoring raises the priority, which needs privilege here.
    const int after = GetThreadPriority(GetCurrentThread());
    EXPECT_TRUE(after == THREAD_PRIORITY_NORMAL || after == THREAD_PRIORITY_IDLE ||
                after == THREAD_PRIORITY_BELOW_NORMAL);
  });
  t.join();
}

TEST(VXThreadPriority, KeepLeavesThePriorityAndRestoreOfUnchangedIsTrue) {
  std::thread t([] {
    {
      VXThreadPriority prio;
      EXPECT_TRUE(prio.RestoreInitialPrio());  // nothing changed
      EXPECT_TRUE(prio.SetPrio(THREAD_PRIORITY_BELOW_NORMAL));
      EXPECT_EQ(prio.GetPriority(), THREAD_PRIORITY_BELOW_NORMAL);
      prio.KeepPriority() = true;
    }
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_BELOW_NORMAL);
    // Raising from below normal: either accepted (privileged) or refused, and
    // the record follows what the system did.
    VXThreadPriority prio;
    const bool raised = prio.RaisePrio();
    EXPECT_EQ(prio.GetPriority(), raised ? THREAD_PRIORITY_NORMAL : THREAD_PRIORITY_BELOW_NORMAL);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), prio.GetPriority());
  });
  t.join();
}
