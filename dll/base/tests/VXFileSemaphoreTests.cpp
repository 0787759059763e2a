/*
 * Checks the lock that VXFileSemaphore puts on a guarded file by way of a second file beside it,
 * whose name is the guarded name plus an extension. The tests take and release locks through
 * objects in this process, and through LockHolder or forked children where a second process has to
 * compete. They look at the returned result, at the state the object reports and at whether the
 * semaphore file is on disk. The rule behind most of them is that the file goes away with its last
 * holder, and that a file nobody holds does not block a new lock.
 */
#include "base/VXFileSemaphore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/TZLLogfile.h"
#include "testsupport/FileSemaphoreHolder.h"
#include "testsupport/LogFile.h"
#include "testsupport/TestFolder.h"

namespace {

using LockHolder = testsupport::FileSemaphoreHolder;

class FileSemaphore : public ::testing::Test {
 protected:
  // LockFile answers FileNotFound when the guarded file is missing, so it has to exist before each
  // test body runs.
  void SetUp() override { folder.Write("photos.rkd5", "data"); }

  CString Guarded() const { return CString(folder.Win(u"photos.rkd5").c_str()); }
  // Looks for the default extension only; a lock taken with another extension is not seen here.
  bool SemaphoreExists() const { return folder.Exists("photos.rkd5.sema"); }

  testsupport::TestFolder folder;
};

TEST_F(FileSemaphore, SemaphoreExtension) {
  // An empty extension becomes .sema, and one without a dot gets a dot in front. A dot anywhere is
  // enough to leave the text alone, so a.b is appended as it is and gives photos.rkd5a.b.
  struct Case {
    const char16_t* given;
    const char16_t* used;
  } cases[] = {
      {u"", u".sema"},       {u"rksema", u".rksema"}, {u".rksema", u".rksema"},
      {u"a.b", u"a.b"},
  };
  for (const Case& c : cases) {
    // The second and third cases both use photos.rkd5.rksema, so the third can lock it only
    // because the object of the second is destroyed at the end of its pass.
    VXFileSemaphore semaphore;
    ASSERT_EQ(semaphore.LockFile(Guarded(), VXFileSemaphore::Exclusive, CString(c.given)), VXFileSemaphore::Locked)
        << std::u16string(c.given).size();
    const std::u16string expected = folder.Win(u"photos.rkd5") + c.used;
    EXPECT_EQ(std::u16string(semaphore.SemaphoreFileName().GetString()), expected);
    EXPECT_EQ(std::u16string(semaphore.FileName().GetString()), folder.Win(u"photos.rkd5"));
    EXPECT_EQ(semaphore.Mode(), VXFileSemaphore::Exclusive);
    EXPECT_TRUE(semaphore.IsLocked());
    // The extensions are plain ASCII, so copying them character by character into a narrow string
    // loses nothing.
    std::u16string used(c.used);
    EXPECT_TRUE(folder.Exists("photos.rkd5" + std::string(used.begin(), used.end())));
  }
}

TEST_F(FileSemaphore, MissingGuardedFileTouchesNothing) {
  VXFileSemaphore semaphore;
  EXPECT_EQ(semaphore.Mode(), 0);
  // One object serves both modes, so a refusal must leave nothing behind that the next call or the
  // getters would show.
  for (auto mode : {VXFileSemaphore::Exclusive, VXFileSemaphore::Shared}) {
    EXPECT_EQ(semaphore.LockFile(CString(folder.Win(u"missing.rkd5").c_str()), mode), VXFileSemaphore::FileNotFound);
    EXPECT_FALSE(semaphore.IsLocked());
    EXPECT_TRUE(semaphore.FileName().IsEmpty());
    EXPECT_TRUE(semaphore.SemaphoreFileName().IsEmpty());
    EXPECT_EQ(semaphore.Mode(), 0);
    EXPECT_FALSE(folder.Exists("missing.rkd5.sema"));
  }
  // A folder is no guarded file either.
  std::filesystem::create_directory(folder.Posix("sub"));
  EXPECT_EQ(semaphore.LockFile(CString(folder.Win(u"sub").c_str()), VXFileSemaphore::Shared),
            VXFileSemaphore::FileNotFound);
}

TEST_F(FileSemaphore, HoldersInAnotherProcess) {
  using S = VXFileSemaphore;
  // The result of a refusal depends on the mode asked for: an exclusive request gets
  // AlreadyLocked, a shared one CannotOpen.
  struct Case {
    S::ELockMode held, asked;
    S::EResult result;
  } cases[] = {
      {S::Exclusive, S::Exclusive, S::AlreadyLocked},
      {S::Exclusive, S::Shared, S::CannotOpen},
      {S::Shared, S::Exclusive, S::AlreadyLocked},
      {S::Shared, S::Shared, S::Locked},
      // Every mode but Exclusive is a shared lock.
      {S::Shared, S::ELockMode(7), S::Locked},
      {S::ELockMode(0), S::Exclusive, S::AlreadyLocked},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "held " << c.held << ", asked " << c.asked);
    LockHolder holder(folder.Win(u"photos.rkd5"), c.held);
    ASSERT_EQ(holder.Result(), S::Locked);
    {
      // The inner scope destroys this object while the holder still has its lock. In the shared
      // and shared case that releases a real lock, yet the file must stay.
      S semaphore;
      EXPECT_EQ(semaphore.LockFile(Guarded(), c.asked), c.result);
      EXPECT_EQ(semaphore.IsLocked(), c.result == S::Locked);
      // A refused lock leaves the holder's semaphore file alone.
      EXPECT_TRUE(SemaphoreExists());
    }
    // This object's unlock did not remove what the holder still holds.
    EXPECT_TRUE(SemaphoreExists());
    holder.Unlock();
    EXPECT_FALSE(SemaphoreExists());
  }
}

TEST_F(FileSemaphore, KilledHolderDoesNotBlock) {
  for (auto held : {VXFileSemaphore::Exclusive, VXFileSemaphore::Shared}) {
    for (auto asked : {VXFileSemaphore::Exclusive, VXFileSemaphore::Shared}) {
      SCOPED_TRACE(testing::Message() << "held " << held << ", asked " << asked);
      LockHolder holder(folder.Win(u"photos.rkd5"), held);
      ASSERT_EQ(holder.Result(), VXFileSemaphore::Locked);
      // Killing the holder skips its unlock, so the file is left on disk but the lock on it is
      // gone.
      holder.Kill();
      // The file stays behind without a holder.
      ASSERT_TRUE(SemaphoreExists());
      VXFileSemaphore semaphore;
      EXPECT_EQ(semaphore.LockFile(Guarded(), asked), VXFileSemaphore::Locked);
      // And the lock it gives is a real one.
      LockHolder other(folder.Win(u"photos.rkd5"), VXFileSemaphore::Exclusive);
      EXPECT_EQ(other.Result(), VXFileSemaphore::AlreadyLocked);
      // The refused holder owns nothing, which makes this object the last one and its unlock the
      // one that removes the file.
      semaphore.UnlockFile();
      EXPECT_FALSE(SemaphoreExists());
    }
  }
}

TEST_F(FileSemaphore, StaleFileWithoutHolder) {
  for (auto mode : {VXFileSemaphore::Exclusive, VXFileSemaphore::Shared}) {
    // Written anew in each pass, because the unlock of the pass before removed it.
    folder.Write("photos.rkd5.sema", "left behind");
    VXFileSemaphore semaphore;
    EXPECT_EQ(semaphore.LockFile(Guarded(), mode), VXFileSemaphore::Locked);
    EXPECT_EQ(semaphore.UnlockFile(), VXFileSemaphore::Locked);
    EXPECT_FALSE(SemaphoreExists());
  }
}

TEST_F(FileSemaphore, LastSharedHolderRemovesTheFile) {
  // Two holders in this process, one in another.
  VXFileSemaphore first, second;
  ASSERT_EQ(first.LockFile(Guarded(), VXFileSemaphore::Shared), VXFileSemaphore::Locked);
  ASSERT_EQ(second.LockFile(Guarded(), VXFileSemaphore::Shared), VXFileSemaphore::Locked);
  LockHolder third(folder.Win(u"photos.rkd5"), VXFileSemaphore::Shared);
  ASSERT_EQ(third.Result(), VXFileSemaphore::Locked);
  EXPECT_EQ(first.UnlockFile(), VXFileSemaphore::Locked);
  EXPECT_FALSE(first.IsLocked());
  // Removing the file at the first unlock would let a writer create and lock a new one while the
  // other two still hold the old.
  EXPECT_TRUE(SemaphoreExists());
  second.UnlockFile();
  EXPECT_TRUE(SemaphoreExists());
  // Still excluded by the remaining holder.
  VXFileSemaphore writer;
  EXPECT_EQ(writer.LockFile(Guarded(), VXFileSemaphore::Exclusive), VXFileSemaphore::AlreadyLocked);
  third.Unlock();
  EXPECT_FALSE(SemaphoreExists());
  // The same object that was refused above can lock once the last shared holder is gone.
  EXPECT_EQ(writer.LockFile(Guarded(), VXFileSemaphore::Exclusive), VXFileSemaphore::Locked);
}

TEST_F(FileSemaphore, UnlockAndDestructor) {
  VXFileSemaphore idle;
  EXPECT_EQ(idle.UnlockFile(), VXFileSemaphore::Locked);  // nothing held: still 1
  {
    VXFileSemaphore semaphore;
    ASSERT_EQ(semaphore.LockFile(Guarded(), VXFileSemaphore::Exclusive), VXFileSemaphore::Locked);
    EXPECT_TRUE(SemaphoreExists());
    EXPECT_EQ(semaphore.UnlockFile(), VXFileSemaphore::Locked);
    EXPECT_FALSE(semaphore.IsLocked());
    EXPECT_FALSE(SemaphoreExists());
    // The names stay recorded.
    EXPECT_EQ(std::u16string(semaphore.FileName().GetString()), folder.Win(u"photos.rkd5"));
    EXPECT_EQ(semaphore.Mode(), VXFileSemaphore::Exclusive);
    // Locked again and left without an UnlockFile call, so the check after the scope shows that
    // the destructor releases the lock and removes the file.
    ASSERT_EQ(semaphore.LockFile(Guarded(), VXFileSemaphore::Shared), VXFileSemaphore::Locked);
    EXPECT_EQ(semaphore.Mode(), VXFileSemaphore::Shared);
  }
  EXPECT_FALSE(SemaphoreExists());
}

TEST_F(FileSemaphore, SemaphoreFileThatCannotBeCreated) {
  // A folder in the way of the semaphore file: nothing can be created there.
  std::filesystem::create_directory(folder.Posix("photos.rkd5.sema"));
  VXFileSemaphore semaphore;
  // The same obstacle reads differently by mode: CannotCreate for shared, AlreadyLocked for
  // exclusive. AlreadyLocked therefore does not prove that another holder exists.
  EXPECT_EQ(semaphore.LockFile(Guarded(), VXFileSemaphore::Shared), VXFileSemaphore::CannotCreate);
  EXPECT_FALSE(semaphore.IsLocked());
  EXPECT_EQ(semaphore.LockFile(Guarded(), VXFileSemaphore::Exclusive), VXFileSemaphore::AlreadyLocked);
  EXPECT_FALSE(semaphore.IsLocked());
  EXPECT_TRUE(std::filesystem::is_directory(folder.Posix("photos.rkd5.sema")));
}

TEST_F(FileSemaphore, ReadOnlyFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
  // Mode 0555 takes away writing but keeps searching, so the guarded file is still found and only
  // creating the semaphore file fails.
  ASSERT_EQ(::chmod(folder.Posix().c_str(), 0555), 0);
  VXFileSemaphore semaphore;
  EXPECT_EQ(semaphore.LockFile(Guarded(), VXFileSemaphore::Shared), VXFileSemaphore::CannotCreate);
  EXPECT_EQ(semaphore.LockFile(Guarded(), VXFileSemaphore::Exclusive), VXFileSemaphore::AlreadyLocked);
  ::chmod(folder.Posix().c_str(), 0755);
}

TEST_F(FileSemaphore, ManyLockersNeverOverlap) {
  // Children lock, unlock and lock again at once; whoever holds the
  // exclusive lock must be alone, also while the last holder's unlock
  // removes the file that a new holder is opening.
  constexpr int kChildren = 4, kRounds = 150;
  const std::u16string path = folder.Win(u"photos.rkd5");
  const std::string marker = folder.Posix("inside");
  pid_t pids[kChildren];
  for (int i = 0; i < kChildren; ++i) {
    pids[i] = ::fork();
    ASSERT_GE(pids[i], 0);
    // The child leaves through _exit, so it never returns into the test or runs the destructors of
    // the objects it shares by copy with the parent.
    if (pids[i] == 0) {
      int overlaps = 0;
      for (int round = 0; round < kRounds; ++round) {
        // Destroyed at the end of each round, which unlocks only after the marker has been checked
        // and removed.
        VXFileSemaphore semaphore;
        // Every third round is shared, shifted by the child's number: child 0 shares in rounds 0,
        // 3, 6, child 1 in rounds 2, 5, 8.
        const auto mode = (round + i) % 3 == 0 ? VXFileSemaphore::Shared : VXFileSemaphore::Exclusive;
        // Being refused is normal while others hold the lock, so such a round is skipped and not
        // counted as an overlap.
        if (semaphore.LockFile(CString(path.c_str()), mode) != VXFileSemaphore::Locked) continue;
        if (mode == VXFileSemaphore::Exclusive) {
          // Only the exclusive holder may create the marker.
          if (::mkdir(marker.c_str(), 0700) != 0) ++overlaps;
          else ::rmdir(marker.c_str());
        } else {
          // Several shared holders may be here together, so they create nothing; a marker seen now
          // means an exclusive holder is inside at the same time.
          struct stat st;
          if (::stat(marker.c_str(), &st) == 0) ++overlaps;
        }
      }
      ::_exit(overlaps == 0 ? 0 : 1);
    }
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

TEST_F(FileSemaphore, TrackedInTheLog) {
  // Declared before the semaphore, so the log is still there when the destructor writes to it.
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(folder.Win(u"test.log"), 10));
  {
    VXFileSemaphore semaphore(&log);
    semaphore.LockFile(Guarded(), VXFileSemaphore::Exclusive);
    semaphore.SetLogFile(nullptr);
    semaphore.UnlockFile();  // not logged
    // Attached again so that the destructor's UnlockFile is logged, although the lock is already
    // released by then.
    semaphore.SetLogFile(&log);
  }
  log.Flush();
  const std::string text = testsupport::LogTextOf(folder.Read("test.log"));
  // Counts matches that do not overlap, going on after the end of each one found.
  auto count = [&](const std::string& what) {
    int n = 0;
    for (size_t pos = 0; (pos = text.find(what, pos)) != std::string::npos; pos += what.size()) ++n;
    return n;
  };
  EXPECT_EQ(count("VXFileSemaphore::LockFile"), 2);    // entry and exit
  EXPECT_EQ(count("VXFileSemaphore::UnlockFile"), 2);  // the destructor's
}

}  // namespace
