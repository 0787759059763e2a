#include "win32/AfxMt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Whether another thread can take the section right now.
bool OtherThreadCanLock(CCriticalSection& section) {
  bool took = false;
  std::thread other([&] {
    took = section.Lock(0) == TRUE;
    if (took) section.Unlock();
  });
  other.join();
  return took;
}

TEST(AfxMt, SingleLockHoldsForItsScopeAndReleasesOnce) {
  CCriticalSection section;
  {
    CSingleLock lock(&section, TRUE);
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_FALSE(OtherThreadCanLock(section));
    // A second Lock on the same lock does not enter twice: one Unlock frees it.
    EXPECT_TRUE(lock.Lock());
    {
      // Re-entrant: a nested lock on the owning thread enters at once.
      CSingleLock nested(&section, TRUE);
      EXPECT_TRUE(nested.IsLocked());
    }
    EXPECT_FALSE(OtherThreadCanLock(section));
    EXPECT_TRUE(lock.Unlock());
    EXPECT_FALSE(lock.IsLocked());
    EXPECT_TRUE(OtherThreadCanLock(section));
    lock.Lock();
  }
  EXPECT_TRUE(OtherThreadCanLock(section));

  CSingleLock notTaken(&section);
  EXPECT_FALSE(notTaken.IsLocked());
  EXPECT_TRUE(notTaken.Unlock());  // nothing to release
  EXPECT_TRUE(OtherThreadCanLock(section));
}

TEST(AfxMt, TimedLockFailsWhileAnotherThreadHolds) {
  CCriticalSection section;
  CEvent held(FALSE, TRUE);
  CEvent release(FALSE, TRUE);
  std::thread owner([&] {
    CSingleLock lock(&section, TRUE);
    held.SetEvent();
    release.Lock();
  });
  ASSERT_TRUE(held.Lock());
  CSingleLock lock(&section);
  EXPECT_FALSE(lock.Lock(0));
  EXPECT_FALSE(lock.IsLocked());
  release.SetEvent();
  EXPECT_TRUE(lock.Lock(INFINITE));
  owner.join();
}

TEST(AfxMt, EventLockTestsTheSignal) {
  struct Case {
    BOOL manual;
    bool secondLockSucceeds;
  };
  for (const Case c : {Case{FALSE, false}, Case{TRUE, true}}) {
    CEvent event(FALSE, c.manual);
    EXPECT_FALSE(event.Lock(0));
    EXPECT_TRUE(event.SetEvent());
    EXPECT_TRUE(event.Lock(0));
    EXPECT_TRUE(event.Unlock());
    // The wait took an auto-reset event's signal; a manual one stays set.
    EXPECT_EQ(event.Lock(0) == TRUE, c.secondLockSucceeds) << "manual " << c.manual;
    EXPECT_TRUE(event.ResetEvent());
    EXPECT_FALSE(event.Lock(0));
  }
}

TEST(AfxMtThreads, SectionSerialisesWriters) {
  CCriticalSection section;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        CSingleLock lock(&section, TRUE);
        CSingleLock nested(&section, TRUE);
        ++counter;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 40000);
}

}  // namespace
