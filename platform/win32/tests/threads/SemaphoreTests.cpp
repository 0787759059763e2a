/*
 * Checks the semaphore calls by what a caller can see: the units that waits take, the count a
 * release reports and the last error after a refusal. Several handles are opened on one name, here
 * and in a holder process, to show that they share a single count. A wait with a limit of 0 serves
 * as a probe: it takes a unit if one is free and reports WAIT_TIMEOUT otherwise, so a probe that
 * succeeds changes the count the next line sees. The last tests add threads that contend for units
 * and a sleeping wait ended through another handle.
 */
#include "win32/Semaphore.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/Eventually.h"
#include "testsupport/SemaphoreHolder.h"
#include "testsupport/WaitLimit.h"
#include "win32/Handle.h"
#include "win32/HandleObject.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

// A name no other test or run shares.
std::u16string UniqueSemaphoreName(const char* what) {
  // The process id keeps runs side by side apart and the serial keeps names within a run apart. In
  // process 123 a first call with "count" gives OrvSemTest-count-123-0, and the next call ends in
  // -1 whatever its word.
  static std::atomic<int> serial{0};
  return plat::FromUtf8(std::string("OrvSemTest-") + what + "-" + std::to_string(::getpid()) + "-" +
                        std::to_string(serial++));
}

// Closes the handle when the scope ends, also when an ASSERT leaves the test early. Each value
// must be the sole owner of its handle, since a copy would close it a second time.
struct ClosesHandle {
  HANDLE h;
  ~ClosesHandle() {
    if (h) CloseHandle(h);
  }
};

}  // namespace

TEST(Semaphore, CountsUnitsAndRefusesTooManyReleases) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    const std::u16string name = UniqueSemaphoreName("count");
    ClosesHandle sem{CreateSemaphoreW(nullptr, 1, 2, named ? name.c_str() : nullptr)};
    ASSERT_NE(sem.h, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(WaitForSingleObject(sem.h, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(sem.h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    LONG previous = -1;
    // The count began at 1 and the first wait took it to 0, so a release of 2 fills it to the
    // maximum and reports the 0 it found.
    EXPECT_TRUE(ReleaseSemaphore(sem.h, 2, &previous));
    EXPECT_EQ(previous, 0);
    // One more would make 3 of at most 2. The refused release must leave the count alone, which
    // the next two successful waits and the time-out after them confirm.
    EXPECT_FALSE(ReleaseSemaphore(sem.h, 1, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    EXPECT_EQ(WaitForSingleObject(sem.h, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(sem.h, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(sem.h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  }
}

TEST(Semaphore, RefusesBadArguments) {
  EXPECT_EQ(CreateSemaphoreW(nullptr, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CreateSemaphoreW(nullptr, 3, 2, nullptr), nullptr);
  EXPECT_EQ(CreateSemaphoreW(nullptr, 1, 1, u"a\\b"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
}

// The creator fixes the count; an opener while it is open gets that count.
TEST(Semaphore, ASecondOpenSharesTheCreatorsCount) {
  const std::u16string name = UniqueSemaphoreName("share");
  ClosesHandle first{CreateSemaphoreW(nullptr, 1, 1, name.c_str())};
  ASSERT_NE(first.h, nullptr);
  // The name exists, so the 5 and 5 count for nothing. The call still succeeds, and the last error
  // tells the caller that it opened rather than created.
  ClosesHandle second{CreateSemaphoreW(nullptr, 5, 5, name.c_str())};
  ASSERT_NE(second.h, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(WaitForSingleObject(first.h, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(second.h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // Any handle of the process gives back what the process holds.
  EXPECT_TRUE(ReleaseSemaphore(second.h, 1, nullptr));
  EXPECT_EQ(WaitForSingleObject(second.h, 0), static_cast<DWORD>(WAIT_OBJECT_0));
}

// Another process holds every unit; once it dies, the units are free again.
TEST(Semaphore, ADeadProcesssUnitsComeBack) {
  const std::u16string name = UniqueSemaphoreName("dead");
  ClosesHandle sem{CreateSemaphoreW(nullptr, 2, 2, name.c_str())};
  ASSERT_NE(sem.h, nullptr);
  testsupport::SemaphoreHolder holder(plat::ToUtf8(name), 2);
  ASSERT_TRUE(holder.Holding());
  EXPECT_EQ(WaitForSingleObject(sem.h, 50), static_cast<DWORD>(WAIT_TIMEOUT));
  holder.Kill();
  EXPECT_EQ(WaitForSingleObject(sem.h, testsupport::kHangMilliseconds), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(sem.h, testsupport::kHangMilliseconds), static_cast<DWORD>(WAIT_OBJECT_0));
}

// A wait for all that misses one object takes no unit.
TEST(Semaphore, AWaitForAllThatFailsKeepsNoUnit) {
  const std::u16string name = UniqueSemaphoreName("all");
  ClosesHandle sem{CreateSemaphoreW(nullptr, 1, 1, name.c_str())};
  // Looks at the shared count from a second handle, so the check does not depend on the handle
  // used in the failed wait.
  ClosesHandle other{CreateSemaphoreW(nullptr, 1, 1, name.c_str())};
  ClosesHandle event{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  const HANDLE both[] = {sem.h, event.h};
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(other.h, 0), static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST(SemaphoreThreads, AtMostTheCountHoldAtOnce) {
  const std::u16string name = UniqueSemaphoreName("threads");
  ClosesHandle sem{CreateSemaphoreW(nullptr, 2, 2, name.c_str())};
  ASSERT_NE(sem.h, nullptr);
  std::atomic<int> inside{0}, most{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(WaitForSingleObject(sem.h, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
        const int now = ++inside;
        int seen = most.load();
        // Raises most to now without a lock. A failed exchange reloads seen, so the loop ends as
        // soon as another thread has stored a value at least as high.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::yield();
        // Has to come before the release. Afterwards another thread could enter while this one is
        // still counted, and most could reach 3 although only 2 units were out.
        --inside;
        ASSERT_TRUE(ReleaseSemaphore(sem.h, 1, nullptr));
      }
    });
  for (auto& t : threads) t.join();
  // Only the upper bound tests the semaphore. The scheduler may never let two threads overlap, so
  // reaching 2 cannot be demanded.
  EXPECT_LE(most.load(), 2);
  EXPECT_GE(most.load(), 1);
}

// A wait asleep on one open of a name takes the unit a release through
// another open of the same name gives back.
TEST(SemaphoreThreads, AReleaseThroughOneOpenEndsAWaitOnAnother) {
  const std::u16string name = UniqueSemaphoreName("opens");
  // The creator holds the one unit; the second open shares it.
  ClosesHandle opens[] = {{CreateSemaphoreW(nullptr, 0, 1, name.c_str())},
                          {CreateSemaphoreW(nullptr, 0, 1, name.c_str())}};
  for (const ClosesHandle& open : opens) ASSERT_NE(open.h, nullptr);
  ClosesHandle &first = opens[0], &second = opens[1];
  const size_t asleep = plat::SleepingWaitCountForTesting();
  std::atomic<DWORD> result{WAIT_FAILED};
  std::thread waiter([&] { result = WaitForSingleObject(first.h, testsupport::kHangMilliseconds); });
  EXPECT_TRUE(testsupport::Eventually([&] { return plat::SleepingWaitCountForTesting() > asleep; }));
  EXPECT_TRUE(ReleaseSemaphore(second.h, 1, nullptr));
  waiter.join();
  EXPECT_EQ(result.load(), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(second.h, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "the waiter holds the one unit";
  EXPECT_TRUE(ReleaseSemaphore(first.h, 1, nullptr));
  EXPECT_EQ(WaitForSingleObject(second.h, 0), static_cast<DWORD>(WAIT_OBJECT_0));
}
