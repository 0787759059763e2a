/*
 * Exercises critical sections, events, waits for any and for all, threads with their priorities
 * and names, and the tick count, as a caller sees them. Many tests run a body on a TestThread,
 * which joins in its destructor, and steer it with events. Where a wait must be asleep before the
 * next step, the test reads the process-wide count of sleeping waits before it starts the thread
 * and then waits for the count to rise. The WaitHub tests also look at how many waits are listed
 * with an object, to show that a wait which returns leaves the lists of all the objects it named.
 */
#include "win32/Sync.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/Eventually.h"
#include "testsupport/WaitLimit.h"
#include "win32/Handle.h"
#include "win32/HandleObject.h"
#include "win32/TextConv.h"
#include "threads/Waitable.h"
#include "win32/WinError.h"

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::kHangMilliseconds;

// Cuts to whole milliseconds, so 59.9 ms gives 59 and a check for at least 60 needs 60 full ones.
long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Runs a function on a thread of CreateThread; its result is the exit code.
class TestThread {
 public:
  // The thread gets a pointer to this object and calls body_ through it. So body_ is set before
  // CreateThread, and the object must stay in place until the thread ends, which is why it cannot
  // be copied.
  explicit TestThread(std::function<DWORD()> body, DWORD flags = 0) : body_(std::move(body)) {
    handle_ = CreateThread(nullptr, 0, &TestThread::Run, this, flags, &id_);
    EXPECT_NE(handle_, nullptr);
  }
  // Waits before the members go, since the thread may still be inside body_. Whatever the body
  // captures by reference must be declared before the TestThread, so that it is destroyed after
  // this wait. A thread created suspended must have been resumed by then, or the wait runs to its
  // limit and fails.
  ~TestThread() {
    if (handle_) {
      EXPECT_EQ(WaitForSingleObject(handle_, kHangMilliseconds), WAIT_OBJECT_0);
      EXPECT_TRUE(CloseHandle(handle_));
    }
  }
  TestThread(const TestThread&) = delete;
  TestThread& operator=(const TestThread&) = delete;
  HANDLE handle() const { return handle_; }
  DWORD id() const { return id_; }
  // Takes nothing from the handle: an ended thread stays signalled, so the destructor's wait
  // succeeds again after an explicit Join.
  bool Join(DWORD ms = kHangMilliseconds) const { return WaitForSingleObject(handle_, ms) == WAIT_OBJECT_0; }

 private:
  static DWORD WINAPI Run(LPVOID self) { return static_cast<TestThread*>(self)->body_(); }
  std::function<DWORD()> body_;
  HANDLE handle_ = nullptr;
  DWORD id_ = 0;
};

// The flags are manual reset, then initial state: (false, true) makes an auto-reset event that
// starts signalled. The close is checked too, so a test must not close h itself.
struct ScopedEvent {
  ScopedEvent(bool manual, bool initial) : h(CreateEventW(nullptr, manual, initial, nullptr)) { EXPECT_NE(h, nullptr); }
  ~ScopedEvent() { EXPECT_TRUE(CloseHandle(h)); }
  ScopedEvent(const ScopedEvent&) = delete;
  ScopedEvent& operator=(const ScopedEvent&) = delete;
  HANDLE h;
};

// Declare it before the threads that use it, so that they are joined before the section is
// deleted. ReentrantWithOwnerAndCount reads the spin count of 4000 back.
struct ScopedSection {
  ScopedSection() { EXPECT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 4000)); }
  ~ScopedSection() { DeleteCriticalSection(&cs); }
  CRITICAL_SECTION cs;
};

// Waits until the process has the given number of waits more asleep than it had
// at `before` (SleepingWaitCountForTesting): the threads that were to wait are
// in their waits, having found nothing signalled.
bool SyncTestsWaitsAsleep(size_t before, size_t more) {
  // Tests for at least this many, so it can show that waits went to sleep but not that some woke:
  // with before at 5 and more at 1, a count of 7 passes too.
  return testsupport::Eventually([&] { return plat::SleepingWaitCountForTesting() >= before + more; });
}

// Whether another thread can enter the section now (it leaves at once).
bool OtherThreadCanEnter(CRITICAL_SECTION& cs) {
  std::atomic<bool> entered{false};
  // The try needs a thread of its own because the section is reentrant: made by the thread that
  // holds it, it would succeed and say nothing about others.
  TestThread t([&] {
    if (TryEnterCriticalSection(&cs)) {
      entered = true;
      LeaveCriticalSection(&cs);
    }
    return DWORD{0};
  });
  EXPECT_TRUE(t.Join());
  return entered;
}

TEST(CriticalSectionTest, ReentrantWithOwnerAndCount) {
  ScopedSection s;
  const DWORD me = GetCurrentThreadId();
  EXPECT_EQ(s.cs.OwningThread, nullptr);
  EXPECT_EQ(plat::CriticalSectionOwner(&s.cs), 0u);
  EXPECT_EQ(s.cs.SpinCount, 4000u);

  EnterCriticalSection(&s.cs);
  // The plain, the try and the timed entry count alike, so they bring RecursionCount to 3 and
  // three leaves are needed to free the section.
  EXPECT_TRUE(TryEnterCriticalSection(&s.cs));
  EXPECT_TRUE(plat::TryEnterCriticalSectionFor(&s.cs, 50));
  EXPECT_EQ(s.cs.RecursionCount, 3);
  // OwningThread has the type of a handle but holds the thread id as a number, so it is cast and
  // compared, not looked up.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(s.cs.OwningThread), me);
  EXPECT_EQ(plat::CriticalSectionOwner(&s.cs), me);
  EXPECT_FALSE(OtherThreadCanEnter(s.cs));

  // Two of the three leaves take the count from 3 to 1 and must keep the owner; only the third
  // clears it and lets another thread in.
  LeaveCriticalSection(&s.cs);
  LeaveCriticalSection(&s.cs);
  EXPECT_EQ(s.cs.RecursionCount, 1);
  EXPECT_FALSE(OtherThreadCanEnter(s.cs)) << "still held once";
  LeaveCriticalSection(&s.cs);
  EXPECT_EQ(s.cs.RecursionCount, 0);
  EXPECT_EQ(s.cs.OwningThread, nullptr);
  EXPECT_EQ(plat::CriticalSectionOwner(&s.cs), 0u);
  EXPECT_TRUE(OtherThreadCanEnter(s.cs));
}

TEST(CriticalSectionTest, OtherThreadSeesOwnerAndTimedTryWaits) {
  ScopedSection s;
  EnterCriticalSection(&s.cs);
  const DWORD me = GetCurrentThreadId();
  // These start at values the checks below reject, so a body that never ran cannot pass. They need
  // no atomics, as they are read only after the join.
  DWORD seenOwner = 0;
  bool timedEntered = true;
  long long waited = 0;
  TestThread t([&] {
    seenOwner = plat::CriticalSectionOwner(&s.cs);
    // Leaving a section one does not own changes nothing.
    LeaveCriticalSection(&s.cs);
    auto start = Clock::now();
    // The main thread keeps the section until after the join, so this try has to use up its 60 ms
    // and give up.
    timedEntered = plat::TryEnterCriticalSectionFor(&s.cs, 60);
    waited = MsSince(start);
    return DWORD{0};
  });
  ASSERT_TRUE(t.Join());
  EXPECT_EQ(seenOwner, me);
  EXPECT_FALSE(timedEntered);
  EXPECT_GE(waited, 60);
  EXPECT_EQ(s.cs.RecursionCount, 1);
  EXPECT_EQ(plat::CriticalSectionOwner(&s.cs), me);
  LeaveCriticalSection(&s.cs);
}

TEST(CriticalSectionTest, TimedTrySucceedsWhenReleasedInTime) {
  ScopedSection s;
  // Set from inside the section, so that the timed try starts after the other thread has entered.
  // Without it the main thread might get in first and never have to wait.
  ScopedEvent held(true, false);
  TestThread t([&] {
    EnterCriticalSection(&s.cs);
    SetEvent(held.h);
    Sleep(30);
    LeaveCriticalSection(&s.cs);
    return DWORD{0};
  });
  ASSERT_EQ(WaitForSingleObject(held.h, kHangMilliseconds), WAIT_OBJECT_0);
  ASSERT_TRUE(plat::TryEnterCriticalSectionFor(&s.cs, kHangMilliseconds));
  EXPECT_EQ(plat::CriticalSectionOwner(&s.cs), GetCurrentThreadId());
  LeaveCriticalSection(&s.cs);
}

TEST(CriticalSectionTest, ExcludesOtherThreads) {
  ScopedSection s;
  int counter = 0;  // deliberately not atomic: the section guards it
  {
    // The inner scope makes the TestThread destructors join all four threads before counter is
    // read.
    std::vector<std::unique_ptr<TestThread>> threads;
    for (int i = 0; i < 4; ++i)
      threads.push_back(std::make_unique<TestThread>([&] {
        for (int j = 0; j < 20000; ++j) {
          EnterCriticalSection(&s.cs);
          // Nested on purpose, so that threads contend for a section whose recursion count goes to
          // 2 and back in each round.
          EnterCriticalSection(&s.cs);
          ++counter;
          LeaveCriticalSection(&s.cs);
          LeaveCriticalSection(&s.cs);
        }
        return DWORD{0};
      }));
  }
  // 4 threads of 20000 rounds each; two increments that overlapped could lose one and leave less.
  EXPECT_EQ(counter, 80000);
}

TEST(EventTest, AutoResetTakesTheSignalOnce) {
  ScopedEvent e(false, true);
  EXPECT_EQ(WaitForSingleObject(e.h, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e.h, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(e.h));
  EXPECT_TRUE(SetEvent(e.h));  // signals do not add up
  EXPECT_EQ(WaitForSingleObject(e.h, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e.h, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(e.h));
  EXPECT_TRUE(ResetEvent(e.h));
  EXPECT_EQ(WaitForSingleObject(e.h, 0), WAIT_TIMEOUT);
}

TEST(EventTest, ManualResetStaysSignalled) {
  ScopedEvent e(true, false);
  EXPECT_EQ(WaitForSingleObject(e.h, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(e.h));
  EXPECT_EQ(WaitForSingleObject(e.h, 0), WAIT_OBJECT_0);
  // Returns at once because the event is still signalled. Had the wait before it reset the event,
  // this one would never end.
  EXPECT_EQ(WaitForSingleObject(e.h, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(e.h));
  EXPECT_EQ(WaitForSingleObject(e.h, 0), WAIT_TIMEOUT);
}

TEST(EventTest, AutoResetWakesExactlyOneWaiter) {
  ScopedEvent e(false, false);
  std::atomic<int> waiting{0}, woken{0};
  const size_t asleep = plat::SleepingWaitCountForTesting();
  std::vector<std::unique_ptr<TestThread>> threads;
  for (int i = 0; i < 3; ++i)
    threads.push_back(std::make_unique<TestThread>([&] {
      ++waiting;
      if (WaitForSingleObject(e.h, kHangMilliseconds) == WAIT_OBJECT_0) ++woken;
      return DWORD{0};
    }));
  // waiting rises just before the wait begins, so it shows only that the threads have started; the
  // sleeping count checked next shows that they are in their waits.
  ASSERT_TRUE(testsupport::Eventually([&] { return waiting == 3; }));
  ASSERT_TRUE(SyncTestsWaitsAsleep(asleep, 3)) << "all three are in their waits";
  ASSERT_TRUE(SetEvent(e.h));
  ASSERT_TRUE(testsupport::Eventually([&] { return woken >= 1; }));
  // Gives a second waiter, if one was wrongly woken, the time to raise woken. A check made at once
  // could pass before that thread ran.
  Sleep(100);
  EXPECT_EQ(woken, 1);
  EXPECT_EQ(WaitForSingleObject(e.h, 0), WAIT_TIMEOUT) << "the waiter took the signal";
  // One signal at a time, each seen to be taken before the next. Two SetEvent calls in a row could
  // merge into one signal and leave a waiter asleep.
  for (int i = 0; i < 2; ++i) {
    int before = woken;
    ASSERT_TRUE(SetEvent(e.h));
    ASSERT_TRUE(testsupport::Eventually([&] { return woken == before + 1; }));
  }
  for (auto& t : threads) EXPECT_TRUE(t->Join());
  EXPECT_EQ(woken, 3);
}

TEST(EventTest, ManualResetWakesAllWaiters) {
  ScopedEvent e(true, false);
  std::atomic<int> waiting{0}, woken{0};
  std::vector<std::unique_ptr<TestThread>> threads;
  for (int i = 0; i < 3; ++i)
    threads.push_back(std::make_unique<TestThread>([&] {
      ++waiting;
      if (WaitForSingleObject(e.h, kHangMilliseconds) == WAIT_OBJECT_0) ++woken;
      return DWORD{0};
    }));
  // No check that the threads sleep is needed here: the event stays set, so a thread that has
  // counted itself but not yet begun its wait returns from it at once.
  ASSERT_TRUE(testsupport::Eventually([&] { return waiting == 3; }));
  ASSERT_TRUE(SetEvent(e.h));
  std::vector<HANDLE> handles;
  for (auto& t : threads) handles.push_back(t->handle());
  // Waits for the threads themselves to end, so woken has its final value when it is read.
  EXPECT_EQ(WaitForMultipleObjects(3, handles.data(), TRUE, kHangMilliseconds), WAIT_OBJECT_0);
  EXPECT_EQ(woken, 3);
  EXPECT_EQ(WaitForSingleObject(e.h, 0), WAIT_OBJECT_0);
}

TEST(WaitTest, AnyReturnsTheFirstSignalledIndex) {
  ScopedEvent a(false, false), b(false, false), c(true, false);
  HANDLE handles[] = {a.h, b.h, c.h};
  auto start = Clock::now();
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 50), WAIT_TIMEOUT);
  EXPECT_GE(MsSince(start), 50);
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_TIMEOUT);

  SetEvent(c.h);
  SetEvent(b.h);
  // c was set first, yet b is reported: among signalled objects the lowest index wins, not the
  // earliest signal.
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
  // b was taken; c is manual and stays.
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 2);
  SetEvent(a.h);
  // a at index 0 now comes before c, which is still signalled. The wait takes a's signal, so the
  // probe of a alone that follows times out.
  EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(a.h, 0), WAIT_TIMEOUT);
}

TEST(WaitTest, AnyWakesOnALaterSignal) {
  ScopedEvent a(false, false), b(false, false);
  HANDLE handles[] = {a.h, b.h};
  const size_t asleep = plat::SleepingWaitCountForTesting();
  TestThread t([&] {
    SyncTestsWaitsAsleep(asleep, 1);  // the signal comes once the wait sleeps
    SetEvent(b.h);
    return DWORD{0};
  });
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, kHangMilliseconds), WAIT_OBJECT_0 + 1);
}

TEST(WaitTest, AllTakesNothingUntilEverythingIsSignalled) {
  ScopedEvent a(false, true), b(false, false), m(true, false);
  HANDLE handles[] = {a.h, b.h, m.h};
  auto start = Clock::now();
  EXPECT_EQ(WaitForMultipleObjects(3, handles, TRUE, 50), WAIT_TIMEOUT);
  EXPECT_GE(MsSince(start), 50);
  // The signalled auto-reset event was not taken by the failed wait.
  SetEvent(m.h);
  // a and m are signalled and b is not, so the wait fails as a whole. The next line finds a's
  // signal still there, and takes it.
  EXPECT_EQ(WaitForMultipleObjects(3, handles, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(a.h, 0), WAIT_OBJECT_0);
  // Puts back the signal that the probe above took, so that the wait below lacks only b.
  SetEvent(a.h);

  const size_t asleep = plat::SleepingWaitCountForTesting();
  TestThread t([&] {
    SyncTestsWaitsAsleep(asleep, 1);  // b comes once the wait sleeps on it
    SetEvent(b.h);
    return DWORD{0};
  });
  EXPECT_EQ(WaitForMultipleObjects(3, handles, TRUE, kHangMilliseconds), WAIT_OBJECT_0);
  // The successful wait took both auto-reset events together and left the manual-reset one set.
  EXPECT_EQ(WaitForSingleObject(a.h, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(b.h, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(m.h, 0), WAIT_OBJECT_0);
}

TEST(WaitTest, BadArgumentsFail) {
  ScopedEvent e(true, true);
  HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, u"named");
  ASSERT_TRUE(CloseHandle(closed));

  // Cleared first, so that the error read after the wait must come from that wait.
  SetLastError(0);
  EXPECT_EQ(WaitForSingleObject(closed, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // e is signalled and comes first, yet the closed handle fails the whole call, so a signalled
  // object does not excuse a bad handle behind it.
  HANDLE withClosed[] = {e.h, closed};
  EXPECT_EQ(WaitForMultipleObjects(2, withClosed, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForSingleObject(INVALID_HANDLE_VALUE, 0), WAIT_FAILED);

  EXPECT_EQ(WaitForMultipleObjects(0, withClosed, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Naming an object twice is refused in a wait for all but allowed in a wait for any, which
  // reports the first of the two places.
  HANDLE twice[] = {e.h, e.h};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);

  EXPECT_FALSE(SetEvent(closed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ResetEvent(closed));
  EXPECT_FALSE(CloseHandle(closed));
}

TEST(WaitTest, NamesJoinEventsAndUnnamedOnesStayApart) {
  const std::u16string name = u"OrvSyncTest-same-" + plat::FromUtf8(std::to_string(::getpid()));
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
  // A create that succeeds also sets the last error, and that is how a caller tells a new event
  // from one opened by name.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE b = CreateEventW(nullptr, FALSE, TRUE, name.c_str());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Two handles to one event, each of which needs its own CloseHandle.
  ASSERT_NE(a, b);
  // The second call opens the first's manual-reset event, not signalled.
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
  SetEvent(a);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  CloseHandle(a);
  CloseHandle(b);

  HANDLE c = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE d = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetEvent(c);
  EXPECT_EQ(WaitForSingleObject(d, 0), WAIT_TIMEOUT);
  CloseHandle(c);
  CloseHandle(d);
}

// A kind of waitable object another layer might add: signalled while it
// holds items, each wait that it satisfies takes one.
class CountingObject final : public plat::Waitable {
 public:
  bool Signalled() const override { return items > 0; }
  // Does not check that an item is left: at 0 it would go to -1, so it may only follow a Signalled
  // that returned true.
  void Acquire() override { --items; }
  int items = 0;  // under the wait lock
};

TEST(WaitTest, OtherKindsOfObjectsJoinTheWaits) {
  auto counter = std::make_shared<CountingObject>();
  HANDLE h = plat::RegisterHandle(counter);
  ScopedEvent e(false, false);
  HANDLE handles[] = {e.h, h};
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, 0), WAIT_TIMEOUT);
  const size_t asleep = plat::SleepingWaitCountForTesting();
  TestThread t([&] {
    SyncTestsWaitsAsleep(asleep, 1);  // the change comes once the wait sleeps
    // Naming no object, this form wakes every listed wait. Writing items without it would leave
    // the sleeping wait asleep.
    plat::ChangeWaitState([&] { counter->items = 2; });
    return DWORD{0};
  });
  EXPECT_EQ(WaitForMultipleObjects(2, handles, FALSE, kHangMilliseconds), WAIT_OBJECT_0 + 1);
  // Of the 2 items the sleeping wait took one and this wait takes the other, so the next finds
  // none.
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);

  // Objects outside the handle table are waited on directly.
  std::shared_ptr<plat::Waitable> direct[] = {counter};
  // The arguments are the objects, their number, whether all are wanted and the limit in
  // milliseconds. With a single object, any and all come to the same.
  EXPECT_EQ(plat::WaitForWaitables(direct, 1, false, 0), WAIT_TIMEOUT);
  plat::ChangeWaitState([&] { counter->items = 1; });
  EXPECT_EQ(plat::WaitForWaitables(direct, 1, true, 0), WAIT_OBJECT_0);
  EXPECT_FALSE(SetEvent(h)) << "not an event";
  EXPECT_TRUE(CloseHandle(h));
}

// How many waits are listed with the object behind the handle.
size_t ListedWaits(HANDLE h) {
  // A null result is recorded as a failure without ending the test, and the 0 returned then keeps
  // the null from being dereferenced.
  std::shared_ptr<plat::Waitable> object = plat::LookupHandleAs<plat::Waitable>(h);
  EXPECT_TRUE(object);
  return object ? plat::ListedWaitCountForTesting(*object) : 0;
}

TEST(WaitHubThreads, ASignalWakesTheWaitOnItWhileWaitsOnOtherObjectsSleepOn) {
  // Waits that share objects in several orders, so that each one that
  // returns leaves the lists of the others from their heads, middles and ends.
  ScopedEvent a(false, false), b(false, false), c(false, false), d(false, false);
  const size_t asleep = plat::SleepingWaitCountForTesting();
  // WAIT_FAILED here means that the wait has not returned yet; the checks below read it to show
  // which waits sleep on.
  std::atomic<DWORD> first{WAIT_FAILED}, second{WAIT_FAILED}, third{WAIT_FAILED};
  TestThread waitsOnAB([&] {
    HANDLE handles[] = {a.h, b.h};
    first = WaitForMultipleObjects(2, handles, FALSE, kHangMilliseconds);
    return DWORD{0};
  });
  // Each wait is asleep before the next starts, which fixes the order of listing: the first wait
  // comes before the second on b, and the second before the third on d.
  ASSERT_TRUE(SyncTestsWaitsAsleep(asleep, 1));
  TestThread waitsOnCBD([&] {
    HANDLE handles[] = {c.h, b.h, d.h};
    second = WaitForMultipleObjects(3, handles, FALSE, kHangMilliseconds);
    return DWORD{0};
  });
  ASSERT_TRUE(SyncTestsWaitsAsleep(asleep, 2));
  TestThread waitsOnD([&] {
    third = WaitForSingleObject(d.h, kHangMilliseconds);
    return DWORD{0};
  });
  ASSERT_TRUE(SyncTestsWaitsAsleep(asleep, 3));
  EXPECT_EQ(ListedWaits(b.h), 2u);
  EXPECT_EQ(ListedWaits(d.h), 2u);

  // Ends the first wait through a. That wait was listed with b as well and must leave there too,
  // which takes b from 2 waits to 1.
  ASSERT_TRUE(SetEvent(a.h));
  ASSERT_TRUE(waitsOnAB.Join());
  EXPECT_EQ(first.load(), WAIT_OBJECT_0);
  EXPECT_EQ(ListedWaits(a.h), 0u);
  EXPECT_EQ(ListedWaits(b.h), 1u) << "the other wait on b stays listed";
  EXPECT_EQ(second.load(), static_cast<DWORD>(WAIT_FAILED)) << "a signal of a woke no wait on b, c or d";
  EXPECT_EQ(third.load(), static_cast<DWORD>(WAIT_FAILED));

  // Each later signal reaches the wait still listed on it.
  ASSERT_TRUE(SetEvent(b.h));
  ASSERT_TRUE(waitsOnCBD.Join());
  // b is at index 1 of c, b, d. The same wait also leaves d, so one wait stays listed there.
  EXPECT_EQ(second.load(), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(third.load(), static_cast<DWORD>(WAIT_FAILED));
  EXPECT_EQ(ListedWaits(d.h), 1u);
  ASSERT_TRUE(SetEvent(d.h));
  ASSERT_TRUE(waitsOnD.Join());
  EXPECT_EQ(third.load(), WAIT_OBJECT_0);
  for (HANDLE h : {a.h, b.h, c.h, d.h}) {
    EXPECT_EQ(ListedWaits(h), 0u);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT) << "every signal was taken once";
  }
  EXPECT_TRUE(testsupport::Eventually([&] { return plat::SleepingWaitCountForTesting() == asleep; }));
}

TEST(WaitHubThreads, TwoWaitsForAllContendForTheSameAutoResetEvents) {
  ScopedEvent a(false, false), b(false, false);
  std::atomic<int> done{0};
  const size_t asleep = plat::SleepingWaitCountForTesting();
  auto waitForBoth = [&](HANDLE x, HANDLE y) {
    // x and y are captured by value because they are parameters of the outer lambda and are gone
    // when the thread runs; done outlives both threads and is shared by reference.
    return [&, x, y] {
      HANDLE handles[] = {x, y};
      const DWORD r = WaitForMultipleObjects(2, handles, TRUE, kHangMilliseconds);
      if (r == WAIT_OBJECT_0) ++done;
      return r;
    };
  };
  // The two waits name the events in opposite orders. If a wait took them one at a time, each
  // could end up with one event and wait for ever for the other.
  TestThread one(waitForBoth(a.h, b.h));
  TestThread two(waitForBoth(b.h, a.h));
  ASSERT_TRUE(SyncTestsWaitsAsleep(asleep, 2));

  // One of the two alone satisfies nobody and is taken by nobody: a wait on
  // it alone gets it while both waits for all sleep on.
  ASSERT_TRUE(SetEvent(a.h));
  // The main thread takes a's signal back, so the next part starts again with neither event set.
  EXPECT_EQ(WaitForSingleObject(a.h, kHangMilliseconds), WAIT_OBJECT_0);
  EXPECT_EQ(done.load(), 0);

  // Both signalled: exactly one wait takes both; the other sleeps on.
  ASSERT_TRUE(SetEvent(a.h));
  ASSERT_TRUE(SetEvent(b.h));
  ASSERT_TRUE(testsupport::Eventually([&] { return done == 1; }));
  // SetEvent may have roused the loser as well; this waits until it counts as asleep before its
  // place in the lists is checked.
  ASSERT_TRUE(SyncTestsWaitsAsleep(asleep, 1));
  HANDLE both[] = {a.h, b.h};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT) << "the winner took both";
  EXPECT_EQ(ListedWaits(a.h), 1u);
  EXPECT_EQ(ListedWaits(b.h), 1u);

  // Set in the other order this time, b before a, so the remaining wait is completed by a.
  ASSERT_TRUE(SetEvent(b.h));
  ASSERT_TRUE(SetEvent(a.h));
  ASSERT_TRUE(one.Join());
  ASSERT_TRUE(two.Join());
  EXPECT_EQ(done.load(), 2);
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(ListedWaits(a.h), 0u);
  EXPECT_EQ(ListedWaits(b.h), 0u);
}

TEST(WaitHubThreads, AWaitThatTimesOutLeavesNoTrace) {
  ScopedEvent a(false, false), b(true, false);
  const size_t asleep = plat::SleepingWaitCountForTesting();
  DWORD result = WAIT_FAILED;
  TestThread t([&] {
    // a twice: a wait for any may name an object more than once.
    HANDLE handles[] = {a.h, b.h, a.h};
    result = WaitForMultipleObjects(3, handles, FALSE, 50);
    return DWORD{0};
  });
  ASSERT_TRUE(t.Join());
  EXPECT_EQ(result, static_cast<DWORD>(WAIT_TIMEOUT));
  // a had two places in the array, so a count of 0 shows that both have been given up.
  EXPECT_EQ(ListedWaits(a.h), 0u);
  EXPECT_EQ(ListedWaits(b.h), 0u);
  EXPECT_EQ(plat::SleepingWaitCountForTesting(), asleep);

  // Signals after the time-out are kept for the next wait; the next wait
  // on the same objects sleeps and wakes as any other.
  ASSERT_TRUE(SetEvent(a.h));
  EXPECT_EQ(WaitForSingleObject(a.h, 0), WAIT_OBJECT_0);
  TestThread next([&] {
    HANDLE handles[] = {a.h, b.h};
    return WaitForMultipleObjects(2, handles, FALSE, kHangMilliseconds);
  });
  ASSERT_TRUE(SyncTestsWaitsAsleep(asleep, 1));
  ASSERT_TRUE(SetEvent(b.h));
  ASSERT_TRUE(next.Join());
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(next.handle(), &code));
  // The body returned the result of its wait, so the exit code carries it: b is at index 1.
  EXPECT_EQ(code, WAIT_OBJECT_0 + 1);
  EXPECT_EQ(ListedWaits(a.h), 0u);
  EXPECT_EQ(ListedWaits(b.h), 0u);
}

TEST(WaitHubThreads, ASignalRacingATimeOutIsTakenOrKeptNeverLost) {
  // turn starts a round, e carries the signal under test and looked tells that result has been
  // written.
  ScopedEvent e(false, false), turn(false, false), looked(false, false);
  constexpr int kRounds = 300;
  std::atomic<DWORD> result{WAIT_FAILED};
  std::atomic<bool> stop{false};
  TestThread waiter([&] {
    // stop is read only after turn has been taken. The test sets stop first and turn after it, so
    // the last wake-up ends the loop without another round.
    while (WaitForSingleObject(turn.h, kHangMilliseconds) == WAIT_OBJECT_0 && !stop) {
      result = WaitForSingleObject(e.h, 1);
      SetEvent(looked.h);
    }
    return DWORD{0};
  });
  // The pause before the signal goes 0, 1 and 2 ms in turn against a wait of 1 ms, to bring
  // signals before, around and after the time-out.
  for (int round = 0; round < kRounds; ++round) {
    ASSERT_TRUE(SetEvent(turn.h));
    // Every round's verdict holds wherever the signal lands about the
    // waiter's one-millisecond time-out.
    if (round % 3) Sleep(static_cast<DWORD>(round % 3));  // only paces the signal; not a wait
    ASSERT_TRUE(SetEvent(e.h));
    ASSERT_EQ(WaitForSingleObject(looked.h, kHangMilliseconds), WAIT_OBJECT_0);
    const DWORD r = result;
    ASSERT_TRUE(r == WAIT_OBJECT_0 || r == WAIT_TIMEOUT) << r;
    // This probe also empties e, so no signal is left over for the next round.
    const bool left = WaitForSingleObject(e.h, 0) == WAIT_OBJECT_0;
    // The two must differ. Both true would mean one signal was taken twice, and both false that it
    // was lost.
    EXPECT_NE(r == WAIT_OBJECT_0, left) << "round " << round << ": the signal is either taken or kept, once";
    EXPECT_EQ(ListedWaits(e.h), 0u);
  }
  stop = true;
  ASSERT_TRUE(SetEvent(turn.h));
  ASSERT_TRUE(waiter.Join());
}

TEST(WaitHubThreads, AChangeThatNamesItsObjectWakesTheWaitOnIt) {
  auto counter = std::make_shared<CountingObject>();
  auto other = std::make_shared<CountingObject>();
  const size_t asleep = plat::SleepingWaitCountForTesting();
  DWORD onCounter = WAIT_FAILED, onOther = WAIT_FAILED;
  TestThread waitsOnCounter([&] {
    std::shared_ptr<plat::Waitable> objects[] = {counter};
    onCounter = plat::WaitForWaitables(objects, 1, false, kHangMilliseconds);
    return DWORD{0};
  });
  TestThread waitsOnOther([&] {
    std::shared_ptr<plat::Waitable> objects[] = {other};
    onOther = plat::WaitForWaitables(objects, 1, false, kHangMilliseconds);
    return DWORD{0};
  });
  ASSERT_TRUE(SyncTestsWaitsAsleep(asleep, 2));
  // Names the object that changes. The wait on counter ends, while the one on other stays listed
  // until its own change.
  plat::ChangeWaitState(*counter, [&] { counter->items = 1; });
  ASSERT_TRUE(waitsOnCounter.Join());
  EXPECT_EQ(onCounter, WAIT_OBJECT_0);
  EXPECT_EQ(plat::ListedWaitCountForTesting(*counter), 0u);
  EXPECT_EQ(plat::ListedWaitCountForTesting(*other), 1u);
  plat::ChangeWaitState(*other, [&] { other->items = 1; });
  ASSERT_TRUE(waitsOnOther.Join());
  EXPECT_EQ(onOther, WAIT_OBJECT_0);
  EXPECT_EQ(plat::ListedWaitCountForTesting(*other), 0u);
}

// A child forked while the parent's threads sleep in waits has none of those
// threads; its own threads, on the stacks the C library takes back from
// them, wait, signal and end as in any process. (Not among the concurrency
// tests: the thread checker refuses new threads after a fork.)
TEST(WaitHubFork, AForkedChildWaitsAndSignalsWhileTheParentsWaitsStillSleep) {
  ScopedEvent never(true, false);
  const size_t asleep = plat::SleepingWaitCountForTesting();
  std::vector<std::thread> sleepers;
  for (int i = 0; i < 4; ++i)
    sleepers.emplace_back([&] { WaitForSingleObject(never.h, kHangMilliseconds); });
  // The fork must come while all four sleep, so that the child starts with a copy of the state
  // they left behind but without the threads.
  ASSERT_TRUE(SyncTestsWaitsAsleep(asleep, 4));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit code: it counts failures instead of asserting, and _exit
  // ends it without the destructors and exit handlers copied from the parent.
  if (child == 0) {
    ScopedEvent ping(false, false), pong(false, false);
    std::vector<std::thread> players;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
      players.emplace_back([&] {
        for (int round = 0; round < 200; ++round) {
          if (WaitForSingleObject(ping.h, kHangMilliseconds) != WAIT_OBJECT_0) ++failures;
          SetEvent(pong.h);
        }
      });
    // 800 pings match 4 players of 200 rounds, so no player is left waiting at the join. Each ping
    // is answered before the next is sent, which keeps the signals from merging.
    for (int round = 0; round < 800; ++round) {
      SetEvent(ping.h);
      if (WaitForSingleObject(pong.h, kHangMilliseconds) != WAIT_OBJECT_0) ++failures;
      // The form that wakes every listed wait walks the whole list.
      plat::ChangeWaitState([] {});
    }
    for (auto& player : players) player.join();
    ::_exit(failures == 0 && plat::SleepingWaitCountForTesting() == 0 ? 0 : 1);
  }
  int status = -1;
  // WNOHANG with retries puts a limit on the wait, so a child that hangs is killed and reaped
  // below and does not hang the test too.
  const bool ended = testsupport::Eventually([&] { return ::waitpid(child, &status, WNOHANG) == child; });
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  // The sleepers are woken and joined before any ASSERT on the child. An early return with threads
  // still joinable would end the whole process through std::terminate.
  SetEvent(never.h);
  for (auto& sleeper : sleepers) sleeper.join();
  ASSERT_TRUE(ended) << "the child hung";
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The parameter is the handle itself, not a pointer to one. The 42 is returned even if the wait
// times out, so it shows that the thread ended and not why.
DWORD WINAPI WaitThenReturn(LPVOID param) {
  WaitForSingleObject(static_cast<HANDLE>(param), kHangMilliseconds);
  return 42;
}

TEST(ThreadTest, HandleSignalledAtExitWithExitCode) {
  ScopedEvent go(true, false);
  // Read after go was made and compared while go is still open, so the two counts agree only if
  // the thread's own handle has gone.
  const size_t handlesBefore = plat::OpenHandleCountForTesting();
  DWORD id = 0;
  HANDLE h = CreateThread(nullptr, 0, &WaitThenReturn, go.h, 0, &id);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(GetThreadId(h), id);

  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(h, 30), WAIT_TIMEOUT);

  SetEvent(go.h);
  EXPECT_EQ(WaitForSingleObject(h, kHangMilliseconds), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0) << "stays signalled";
  EXPECT_TRUE(GetExitCodeThread(h, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_FALSE(SetEvent(h)) << "a thread is not an event";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(CloseHandle(h));
  // The thread's exit code was readable through h until the close; from then on the calls on h
  // fail although its value is unchanged.
  EXPECT_FALSE(GetExitCodeThread(h, &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
  EXPECT_EQ(plat::OpenHandleCountForTesting(), handlesBefore);
}

TEST(ThreadTest, ClosingTheHandleLeavesTheThreadRunning) {
  ScopedEvent go(true, false), done(true, false);
  std::atomic<bool> finished{false};
  // Lives on the test's stack, so the test must not return while the thread still uses it. The
  // thread's last use is to read done for SetEvent, and the test waits for that event.
  struct Args {
    HANDLE go, done;
    std::atomic<bool>* finished;
  } args{go.h, done.h, &finished};
  HANDLE h = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        auto* a = static_cast<Args*>(p);
        WaitForSingleObject(a->go, kHangMilliseconds);
        *a->finished = true;
        SetEvent(a->done);
        return 0;
      },
      &args, 0, nullptr);
  ASSERT_NE(h, nullptr);
  // go is not set yet, so the thread is certainly still unfinished when its only handle is closed.
  EXPECT_TRUE(CloseHandle(h));
  SetEvent(go.h);
  EXPECT_EQ(WaitForSingleObject(done.h, kHangMilliseconds), WAIT_OBJECT_0);
  EXPECT_TRUE(finished);
}

TEST(ThreadTest, SuspendedUntilResumed) {
  std::atomic<bool> ran{false};
  DWORD seenId = 0;
  TestThread t(
      [&] {
        ran = true;
        seenId = GetCurrentThreadId();
        return DWORD{7};
      },
      CREATE_SUSPENDED);
  EXPECT_NE(t.id(), 0u) << "the id is known before the thread runs";
  EXPECT_EQ(WaitForSingleObject(t.handle(), 50), WAIT_TIMEOUT);
  EXPECT_FALSE(ran);
  // ResumeThread returns the suspend count it found: 1 for a thread made suspended, and 0 further
  // down once the thread has ended.
  EXPECT_EQ(ResumeThread(t.handle()), 1u);
  ASSERT_TRUE(t.Join());
  EXPECT_TRUE(ran);
  EXPECT_EQ(seenId, t.id());
  EXPECT_EQ(ResumeThread(t.handle()), 0u);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t.handle(), &code));
  EXPECT_EQ(code, 7u);
}

TEST(ThreadTest, IdsAreStableAndDistinct) {
  const DWORD me = GetCurrentThreadId();
  EXPECT_EQ(me, GetCurrentThreadId());
  // Ids are the kernel's own thread ids, which is what lets NiceOfThread hand them to getpriority.
  EXPECT_EQ(me, static_cast<DWORD>(::syscall(SYS_gettid)));
  EXPECT_EQ(GetThreadId(GetCurrentThread()), me);
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
  DWORD other = 0;
  TestThread t([&] {
    other = GetCurrentThreadId();
    return DWORD{0};
  });
  ASSERT_TRUE(t.Join());
  EXPECT_EQ(other, t.id());
  EXPECT_NE(other, me);
}

// Linux takes a thread id here and gives that thread's own nice value. A result of -1 can be an
// error or a real value; no priority checked below maps to -1, so a failed call cannot pass for a
// match.
int NiceOfThread(DWORD id) {
  errno = 0;
  return ::getpriority(PRIO_PROCESS, static_cast<id_t>(id));
}

TEST(ThreadPriorityTest, SetAndGetOnTheCurrentThread) {
  // On a thread of its own, so the test runner keeps its priority.
  TestThread t([] {
    const DWORD me = GetCurrentThreadId();
    HANDLE self = GetCurrentThread();
    // Lowering always works.
    const struct {
      int priority, nice;
    } lower[] = {{THREAD_PRIORITY_BELOW_NORMAL, 5}, {THREAD_PRIORITY_LOWEST, 10}, {THREAD_PRIORITY_IDLE, 19}};
    // The steps go from nice 5 to 19, each lower than the one before, because a step back up could
    // be refused.
    for (const auto& c : lower) {
      EXPECT_TRUE(SetThreadPriority(self, c.priority)) << c.priority;
      EXPECT_EQ(GetThreadPriority(self), c.priority);
      EXPECT_EQ(NiceOfThread(me), c.nice);
    }
    // Raising needs privilege: either it works or the thread keeps its priority.
    const struct {
      int priority, nice;
    } higher[] = {{THREAD_PRIORITY_NORMAL, 0},
                  {THREAD_PRIORITY_ABOVE_NORMAL, -5},
                  {THREAD_PRIORITY_HIGHEST, -10},
                  {THREAD_PRIORITY_TIME_CRITICAL, -20}};
    // The loop above left the thread at idle, nice 19, so even the normal priority is a raise
    // here.
    for (const auto& c : higher) {
      int before = GetThreadPriority(self);
      if (SetThreadPriority(self, c.priority)) {
        EXPECT_EQ(GetThreadPriority(self), c.priority);
        EXPECT_EQ(NiceOfThread(me), c.nice);
      } else {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        EXPECT_EQ(GetThreadPriority(self), before);
      }
    }
    // 7 is not a defined priority level, so it is refused as an argument whatever the thread's
    // privileges.
    EXPECT_FALSE(SetThreadPriority(self, 7));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    return DWORD{0};
  });
  EXPECT_TRUE(t.Join());
}

TEST(ThreadPriorityTest, SetThroughTheThreadHandle) {
  ScopedEvent go(true, false);
  int seenInside = 0;
  TestThread t([&] {
    WaitForSingleObject(go.h, kHangMilliseconds);
    seenInside = GetThreadPriority(GetCurrentThread());
    return DWORD{0};
  });
  // The thread is alive, waiting on go or about to, while its priority is set from outside.
  // seenInside then shows that it reads the same value about itself.
  EXPECT_TRUE(SetThreadPriority(t.handle(), THREAD_PRIORITY_LOWEST));
  EXPECT_EQ(GetThreadPriority(t.handle()), THREAD_PRIORITY_LOWEST);
  EXPECT_EQ(NiceOfThread(t.id()), 10);
  SetEvent(go.h);
  ASSERT_TRUE(t.Join());
  EXPECT_EQ(seenInside, THREAD_PRIORITY_LOWEST);
  // The thread has ended: its id may belong to another thread by now.
  EXPECT_FALSE(SetThreadPriority(t.handle(), THREAD_PRIORITY_NORMAL));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetThreadPriority(t.handle()), THREAD_PRIORITY_ERROR_RETURN);

  // An open handle of the wrong kind gets the same error as the handle of a thread that has ended.
  ScopedEvent notAThread(true, false);
  EXPECT_FALSE(SetThreadPriority(notAThread.h, THREAD_PRIORITY_NORMAL));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
}

// A thread made without asking for its id: the creator does not wait for
// it, and the handle's calls that need the id wait for its report instead.
TEST(ThreadPriorityTest, AThreadMadeWithoutItsIdGivesItThroughItsHandle) {
  struct Probe {
    ScopedEvent go{true, false};
    std::atomic<DWORD> seen{0};
  };
  // Covers a thread that may run at once and one that is still suspended when its id is first
  // needed.
  for (const DWORD flags : {DWORD{0}, DWORD{CREATE_SUSPENDED}}) {
    Probe probe;
    const HANDLE h = CreateThread(
        nullptr, 0,
        [](LPVOID context) -> DWORD {
          auto* p = static_cast<Probe*>(context);
          WaitForSingleObject(p->go.h, kHangMilliseconds);
          p->seen = GetCurrentThreadId();
          return 0;
        },
        &probe, flags, nullptr);
    ASSERT_NE(h, nullptr) << flags;
    EXPECT_TRUE(SetThreadPriority(h, THREAD_PRIORITY_LOWEST)) << flags;
    const DWORD id = GetThreadId(h);
    EXPECT_NE(id, 0u) << flags;
    EXPECT_EQ(NiceOfThread(id), 10) << flags;
    // A suspended thread has to be resumed before the wait on h, which would otherwise run to its
    // limit. Priority and id were already available while it was suspended.
    if (flags & CREATE_SUSPENDED) EXPECT_EQ(ResumeThread(h), 1u);
    SetEvent(probe.go.h);
    ASSERT_EQ(WaitForSingleObject(h, kHangMilliseconds), WAIT_OBJECT_0) << flags;
    EXPECT_EQ(probe.seen.load(), id) << flags;
    CloseHandle(h);
  }
}

TEST(ThreadNameTest, CutsAtACharacterBoundary) {
  // The limit of 15 counts bytes, not characters: a Linux thread name has room for 16 bytes with
  // the closing zero. With 14 bytes before a three-byte character, the character is dropped whole
  // and 14 bytes remain.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"short", "short"},
      {"exactly15bytes!", "exactly15bytes!"},
      {"sixteen bytes ok", "sixteen bytes o"},
      {"abcdefghijklmn\xE2\x82\xAC", "abcdefghijklmn"},     // a euro sign across bytes 15-17
      {"abcdefghijklm\xC3\xA4Z", "abcdefghijklm\xC3\xA4"},  // a two-byte character ending at 15
      {"abcdefghijkl\xF0\x9F\x98\x80x", "abcdefghijkl"},    // a four-byte character across 15
  };
  for (const auto& c : cases) EXPECT_EQ(plat::CutUtf8(c.in, 15), c.out) << c.in;
}

TEST(ThreadNameTest, KernelGetsTheShortenedName) {
  ScopedEvent named(true, false), go(true, false);
  std::u16string ownName;
  TestThread t([&] {
    EXPECT_TRUE(plat::SetThreadName(u"Löwe-Thread-ÄÖÜ long name"));
    ownName = plat::GetThreadName(GetCurrentThreadId());
    SetEvent(named.h);
    // Keeps the thread alive while the test reads its name and renames it by id. ownName is
    // written before named is set, so the test may read it after its wait.
    WaitForSingleObject(go.h, kHangMilliseconds);
    return DWORD{0};
  });
  ASSERT_EQ(WaitForSingleObject(named.h, kHangMilliseconds), WAIT_OBJECT_0);
  // "Löwe-Thread-Ä" is 15 bytes in UTF-8 (ö and Ä take two each).
  EXPECT_EQ(ownName, u"Löwe-Thread-Ä");
  EXPECT_EQ(plat::GetThreadName(t.id()), u"Löwe-Thread-Ä");

  // Named from another thread by its id.
  EXPECT_TRUE(plat::SetThreadName(t.id(), u"Scanner €€€€€€"));
  // "Scanner " takes 8 bytes and each euro sign 3, so two fit in 14 bytes and a third would need
  // 17.
  EXPECT_EQ(plat::GetThreadName(t.id()), u"Scanner €€");
  SetEvent(go.h);
  ASSERT_TRUE(t.Join());

  // An id far above those Linux gives out, so it belongs to no thread: setting fails with an
  // error, and reading gives an empty name.
  EXPECT_FALSE(plat::SetThreadName(0x7FFFFFF0u, u"none"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(plat::GetThreadName(0x7FFFFFF0u), u"");
}

TEST(TickCountTest, MonotonicAndFollowsSleep) {
  ULONGLONG a = GetTickCount64();
  EXPECT_GT(a, 0u);
  // The differences below are taken in unsigned 32 bits, so they hold across the wrap: from
  // 0xFFFFFFFE to 1 is 3.
  DWORD low = GetTickCount();
  ULONGLONG full = GetTickCount64();
  // The same clock, cut to 32 bits: read between the two full readings,
  // however long the thread was kept from running between them.
  EXPECT_LE(static_cast<DWORD>(low - static_cast<DWORD>(a)), static_cast<DWORD>(full - a))
      << "the same clock, cut to 32 bits";
  Sleep(60);
  ULONGLONG b = GetTickCount64();
  EXPECT_GE(b - a, 59u);  // whole milliseconds: allow for where the first tick fell
  // Loose enough for a busy machine, but a clock that counted microseconds would show 60000 or
  // more after this sleep.
  EXPECT_LT(b - a, 60000u);
  Sleep(0);
}

}  // namespace
