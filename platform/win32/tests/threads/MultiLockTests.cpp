/*
 * Checks waits on several objects at once, for one of them or for all, and how the result names
 * the object that ended the wait. Auto-reset and manual-reset events are mixed because a
 * successful wait consumes the first kind and leaves the second signalled, so each step depends on
 * the state left by the one before.
 */
#include <gtest/gtest.h>

#include <thread>

#include "win32/AfxMt.h"

namespace {

TEST(MultiLock, WaitsForTheFirstOrForAllAndReportsWhichWasTaken) {
  CEvent manual(FALSE, TRUE);
  CEvent automatic(FALSE, FALSE);
  CSyncObject* objects[] = {&manual, &automatic};
  CMultiLock lock(objects, 2);
  EXPECT_EQ(lock.Lock(0, FALSE), static_cast<DWORD>(WAIT_TIMEOUT));
  automatic.SetEvent();
  EXPECT_EQ(lock.Lock(0, FALSE), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
  EXPECT_FALSE(lock.IsLocked(0));
  EXPECT_TRUE(lock.IsLocked(1));
  // The wait took the auto-reset event; the manual one stays signalled.
  EXPECT_EQ(lock.Lock(0, FALSE), static_cast<DWORD>(WAIT_TIMEOUT));
  manual.SetEvent();
  EXPECT_EQ(lock.Lock(0, TRUE), static_cast<DWORD>(WAIT_TIMEOUT));
  automatic.SetEvent();
  // A wait for all returns WAIT_OBJECT_0 as plain success, not as the index of an object.
  EXPECT_EQ(lock.Lock(0, TRUE), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(lock.IsLocked(0));
  EXPECT_TRUE(lock.IsLocked(1));
  EXPECT_TRUE(lock.Unlock());
  EXPECT_FALSE(lock.IsLocked(1));
  // The wait for all consumed the automatic event, and Unlock did not reset the manual one, so
  // index 0 is reported.
  EXPECT_EQ(lock.Lock(0, FALSE), static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST(MultiLock, ObjectsThatCannotBeWaitedForTogetherFail) {
  CEvent event;
  CCriticalSection section;
  CSyncObject* mixed[] = {&event, &section};
  CMultiLock withSection(mixed, 2);
  EXPECT_EQ(withSection.Lock(0, FALSE), static_cast<DWORD>(WAIT_FAILED));
  const HANDLE none[] = {static_cast<HANDLE>(event), nullptr};
  CMultiLock withNull(none, 2);
  EXPECT_EQ(withNull.Lock(0, FALSE), static_cast<DWORD>(WAIT_FAILED));
  CMultiLock empty(none, 0);
  EXPECT_EQ(empty.Lock(0, FALSE), static_cast<DWORD>(WAIT_FAILED));
  const HANDLE one[] = {static_cast<HANDLE>(event)};
  CMultiLock withMask(one, 1);
  // A nonzero wake mask makes the wait fail even with a valid handle.
  EXPECT_EQ(withMask.Lock(0, FALSE, 1), static_cast<DWORD>(WAIT_FAILED));
}

TEST(MultiLockThreads, AnotherThreadsSignalEndsAnUnlimitedWait) {
  CEvent stop(FALSE, TRUE);
  CEvent work(FALSE, TRUE);
  const HANDLE handles[] = {static_cast<HANDLE>(stop), static_cast<HANDLE>(work)};
  CMultiLock lock(handles, 2);
  std::thread signaller([&] { work.SetEvent(); });
  // The stop event is never set, so only index 1 can end this wait. Manual reset keeps the signal
  // if it arrives first.
  EXPECT_EQ(lock.Lock(INFINITE, FALSE), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
  signaller.join();
  // The handle form leaves the handles as they are: still signalled.
  EXPECT_EQ(WaitForSingleObject(work, 0), static_cast<DWORD>(WAIT_OBJECT_0));
}

}  // namespace
