/*
 * Exercises mutexes and events that processes share by name. Each test builds a fresh name before
 * it forks, so parent and child open the same object, and children report back through their exit
 * code or a pipe. The tests cover ownership, abandonment, the lifetime and reach of a name,
 * signalling between processes and access rights. Where one side must wait for the other to reach
 * a certain state, it waits for an event, a pipe or a count of sleeping waits, and not for a fixed
 * delay.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "kernel/NamedSegment.h"
#include "testsupport/Eventually.h"
#include "testsupport/ForkedChild.h"
#include "testsupport/WaitLimit.h"
#include "win32/Handle.h"
#include "win32/HandleObject.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

// A name no other test or run shares.
std::u16string UniqueSyncName(const char* what) {
  // The process id separates runs and the counter separates calls within one. A call made inside a
  // forked child would give another name, so names are made in the parent and captured.
  static std::atomic<int> serial{0};
  return plat::FromUtf8(std::string("OrvNamedSyncTest-") + what + "-" + std::to_string(::getpid()) + "-" +
                        std::to_string(serial++));
}

// Owns the handle and closes it at the end of the scope; null is allowed and skipped. A copy would
// close the same handle twice.
struct NamedSyncHandle {
  HANDLE h;
  ~NamedSyncHandle() {
    if (h) CloseHandle(h);
  }
};

}  // namespace

TEST(NamedMutex, IsRecursiveForItsOwnerAndRefusesOthersRelease) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    const std::u16string name = UniqueSyncName("recursive");
    NamedSyncHandle mutex{CreateMutexW(nullptr, TRUE, named ? name.c_str() : nullptr)};
    ASSERT_NE(mutex.h, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // Creation already made this thread the owner, so this wait raises the count to two. That is
    // why two releases succeed below and the third fails.
    EXPECT_EQ(WaitForSingleObject(mutex.h, 0), WAIT_OBJECT_0);
    DWORD otherWait = 0;
    BOOL otherRelease = TRUE;
    DWORD otherError = 0;
    std::thread other([&] {
      otherWait = WaitForSingleObject(mutex.h, 0);
      otherRelease = ReleaseMutex(mutex.h);
      // The last error belongs to the calling thread, so it has to be read here and not after the
      // join.
      otherError = GetLastError();
    });
    other.join();
    EXPECT_EQ(otherWait, static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(otherRelease);
    EXPECT_EQ(otherError, static_cast<DWORD>(ERROR_NOT_OWNER));
    EXPECT_TRUE(ReleaseMutex(mutex.h));
    EXPECT_TRUE(ReleaseMutex(mutex.h));
    EXPECT_FALSE(ReleaseMutex(mutex.h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
  }
}

TEST(NamedMutex, ExcludesAnotherProcessAndIsAbandonedWhenItsOwnerDies) {
  const std::u16string name = UniqueSyncName("process");
  NamedSyncHandle mutex{CreateMutexW(nullptr, TRUE, name.c_str())};
  ASSERT_NE(mutex.h, nullptr);
  // The child asks for initial ownership of a mutex that exists already. Exit code 1 means the
  // name was not found, 2 that the wait did not time out; the wait result is passed back as text.
  testsupport::ChildResult child = testsupport::RunInChild([&](std::string& out) {
    HANDLE opened = CreateMutexW(nullptr, TRUE, name.c_str());
    if (!opened || GetLastError() != ERROR_ALREADY_EXISTS) return 1;
    // Opening an existing mutex does not take it.
    const DWORD busy = WaitForSingleObject(opened, 0);
    out = std::to_string(busy);
    return busy == WAIT_TIMEOUT ? 0 : 2;
  });
  EXPECT_EQ(child.exitCode, 0) << child.out;
  // The next child waits for this mutex, so it has to be free before that child starts.
  ASSERT_TRUE(ReleaseMutex(mutex.h));

  // A child takes it and ends holding it: the next wait here takes it abandoned.
  child = testsupport::RunInChild([&](std::string&) {
    HANDLE opened = CreateMutexW(nullptr, FALSE, name.c_str());
    return opened && WaitForSingleObject(opened, testsupport::kHangMilliseconds) == WAIT_OBJECT_0 ? 0 : 1;
  });
  ASSERT_EQ(child.exitCode, 0);
  // WAIT_ABANDONED still hands over ownership, so a release must follow. The state is reported
  // once: the wait after that returns plain WAIT_OBJECT_0.
  EXPECT_EQ(WaitForSingleObject(mutex.h, testsupport::kHangMilliseconds), static_cast<DWORD>(WAIT_ABANDONED));
  EXPECT_TRUE(ReleaseMutex(mutex.h));
  EXPECT_EQ(WaitForSingleObject(mutex.h, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex.h));
}

TEST(NamedMutex, WaitInOneProcessEndsWhenAnotherReleases) {
  const std::u16string name = UniqueSyncName("handover");
  const std::u16string released = UniqueSyncName("handover-released");
  NamedSyncHandle mutex{CreateMutexW(nullptr, TRUE, name.c_str())};
  NamedSyncHandle ready{CreateEventW(nullptr, TRUE, FALSE, released.c_str())};
  ASSERT_TRUE(mutex.h && ready.h);
  // The child is collected only after this thread, the owner, let go.
  const testsupport::RunningChild running = testsupport::StartChild([&](std::string&) {
    HANDLE opened = CreateMutexW(nullptr, FALSE, name.c_str());
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, released.c_str());
    // The zero wait proves that the mutex is held before the event tells the parent to let go.
    if (!opened || !event || WaitForSingleObject(opened, 0) != WAIT_TIMEOUT) return 1;
    SetEvent(event);
    // The parent may release before or after this wait begins, and both orders succeed. The
    // distinct exit codes tell which step failed.
    if (WaitForSingleObject(opened, testsupport::kHangMilliseconds) != WAIT_OBJECT_0) return 2;
    return ReleaseMutex(opened) ? 0 : 3;
  });
  // Lets go once the child has shown that it found the mutex taken.
  EXPECT_EQ(WaitForSingleObject(ready.h, testsupport::kHangMilliseconds), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex.h));
  EXPECT_EQ(testsupport::FinishChild(running).exitCode, 0);
}

// The running-instance check of the programs: a name exists for as long as
// a process holds it, and a holder killed outright frees it.
TEST(NamedMutex, TheNameLivesWithItsHolderAndAHolderKilledFreesIt) {
  const std::u16string name = UniqueSyncName("holder");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  // The child must not run on into the rest of the test, so it sleeps until it is killed. It then
  // gets no chance to close the handle itself.
  if (holder == 0) {
    HANDLE held = CreateMutexW(nullptr, FALSE, name.c_str());
    // The answer is 'y' only if the child created the name, not if it opened an existing one.
    const char made = held && GetLastError() == ERROR_SUCCESS ? 'y' : 'n';
    [[maybe_unused]] ssize_t n = ::write(ready[1], &made, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char made = 0;
  // The read blocks until the child has made the mutex. With the write end closed here, a child
  // that dies early makes it return 0 instead of hanging.
  ASSERT_EQ(::read(ready[0], &made, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(made, 'y');
  {
    NamedSyncHandle second{CreateMutexW(nullptr, FALSE, name.c_str())};
    ASSERT_NE(second.h, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  }
  // Closing the second handle leaves the holder's name in place.
  {
    NamedSyncHandle third{CreateMutexW(nullptr, FALSE, name.c_str())};
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  }
  ::kill(holder, SIGKILL);
  int status = 0;
  // kill returns before the process is necessarily gone, so the name is tried again only after the
  // child has been collected.
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  ASSERT_TRUE(WIFSIGNALED(status));
  NamedSyncHandle fresh{CreateMutexW(nullptr, FALSE, name.c_str())};
  ASSERT_NE(fresh.h, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

// A session is the runtime folder: a process of another one has names of
// its own, one of the same session sees ours.
TEST(NamedMutex, NamesAreThoseOfTheSession) {
  const std::u16string name = UniqueSyncName("session");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string ours = runtime ? runtime : "";
  NamedSyncHandle mutex{CreateMutexW(nullptr, FALSE, name.c_str())};
  ASSERT_NE(mutex.h, nullptr);
  struct Case {
    const char* runtimeDir;  // null: unset
    bool shared;
  };
  for (const Case& c :
       {Case{"/run/user/orvida-other-session", false}, Case{ours.empty() ? nullptr : ours.c_str(), true}}) {
    // The environment is changed in the child alone, and before its first use of the name there.
    // Exit code 1 means it found our mutex, 0 that it made a new one, 2 that creation failed.
    testsupport::ChildResult child = testsupport::RunInChild([&](std::string&) {
      if (c.runtimeDir)
        ::setenv("XDG_RUNTIME_DIR", c.runtimeDir, 1);
      else
        ::unsetenv("XDG_RUNTIME_DIR");
      HANDLE opened = CreateMutexW(nullptr, FALSE, name.c_str());
      if (!opened) return 2;
      return GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
    });
    EXPECT_EQ(child.exitCode, c.shared ? 1 : 0) << (c.runtimeDir ? c.runtimeDir : "(unset)");
  }
}

TEST(NamedEvent, SignalsAcrossProcessesAndPulsesWakeAWaitingThread) {
  const std::u16string name = UniqueSyncName("event");
  NamedSyncHandle event{CreateEventW(nullptr, TRUE, FALSE, name.c_str())};
  ASSERT_NE(event.h, nullptr);
  testsupport::ChildResult child = testsupport::RunInChild([&](std::string&) {
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    return opened && SetEvent(opened) ? 0 : 1;
  });
  ASSERT_EQ(child.exitCode, 0);
  EXPECT_EQ(WaitForSingleObject(event.h, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event.h, 0), WAIT_OBJECT_0);  // manual reset: it stays
  child = testsupport::RunInChild([&](std::string&) {
    HANDLE opened = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    return opened && ResetEvent(opened) ? 0 : 1;
  });
  ASSERT_EQ(child.exitCode, 0);
  EXPECT_EQ(WaitForSingleObject(event.h, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // A pulse satisfies the waiting thread's wait and leaves the event not signalled.
  NamedSyncHandle second{CreateEventW(nullptr, TRUE, FALSE, name.c_str())};
  ASSERT_NE(second.h, nullptr);
  std::atomic<DWORD> woke{WAIT_FAILED};
  // A pulse reaches only waits that are already asleep. The count is taken before the thread
  // starts, and the pulse is sent once it has risen; sent too early, it would be lost and the
  // waiter would run into its time limit.
  const size_t asleepBefore = plat::SleepingWaitCountForTesting();
  std::thread waiter([&] { woke = WaitForSingleObject(second.h, testsupport::kHangMilliseconds); });
  ASSERT_TRUE(testsupport::Eventually([&] { return plat::SleepingWaitCountForTesting() > asleepBefore; }));
  // The pulse goes through one handle and the waiter sleeps on the other, so this also shows that
  // both refer to the same event.
  EXPECT_TRUE(PulseEvent(event.h));
  waiter.join();
  EXPECT_EQ(woke.load(), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(second.h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(NamedEvent, AutoResetEventReleasesOneWait) {
  const std::u16string name = UniqueSyncName("auto");
  NamedSyncHandle a{CreateEventW(nullptr, FALSE, TRUE, name.c_str())};
  // The object exists already, so the manual-reset and not-signalled arguments given here have no
  // effect. The wait on b succeeds because a was created signalled, and it consumes that signal,
  // so a times out.
  NamedSyncHandle b{CreateEventW(nullptr, TRUE, FALSE, name.c_str())};
  ASSERT_TRUE(a.h && b.h);
  EXPECT_EQ(WaitForSingleObject(b.h, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(a.h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(SetEvent(a.h));
  EXPECT_EQ(WaitForSingleObject(a.h, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(b.h, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(NamedSync, ObjectsArePrivateToTheirUser) {
  const std::u16string name = UniqueSyncName("private");
  // The mutex and the event can share one name because each kind has its own segment name, "mtx"
  // or "evt".
  NamedSyncHandle mutex{CreateMutexW(nullptr, FALSE, name.c_str())};
  NamedSyncHandle event{CreateEventW(nullptr, TRUE, FALSE, name.c_str())};
  ASSERT_TRUE(mutex.h && event.h);
  for (const char* kind : {"mtx", "evt"}) {
    SCOPED_TRACE(kind);
    struct stat st;
    // On Linux, POSIX shared memory objects appear as files under /dev/shm, so their mode and
    // owner can be read with stat.
    ASSERT_EQ(::stat(("/dev/shm" + plat::NamedSegmentPosixName(kind, name)).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
  }
  if (!testsupport::CanBecomeNobody()) GTEST_SKIP() << "not run as root: no child can become another user";
  // The names are the owner's (they hold the user id): made before the child changes user.
  const std::string posixNames[] = {plat::NamedSegmentPosixName("mtx", name), plat::NamedSegmentPosixName("evt", name)};
  testsupport::ChildResult child = testsupport::RunInChild([&](std::string& out) {
    if (!testsupport::BecomeNobody()) return 1;
    for (const std::string& kind : posixNames) {
      const int fd = ::shm_open(kind.c_str(), O_RDONLY, 0);
      // Only EACCES counts: another error, such as a missing object, would not show that access
      // was refused. The name concerned is passed back for the message.
      if (fd >= 0 || errno != EACCES) {
        out = kind;
        return 2;
      }
    }
    return 0;
  });
  EXPECT_EQ(child.exitCode, 0) << child.out;
}
