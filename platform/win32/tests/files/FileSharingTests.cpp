// Share modes as Windows promises them: between handles of one process and
// between processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/HandleTestSupport.h"
#include "support/PathTestSupport.h"
#include "testsupport/WaitLimit.h"
#include "win32/Afx.h"
#include "win32/CrtFile.h"
#include "win32/FileApi.h"
#include "win32/WinError.h"

using handletest::ChildHolder;
using handletest::kReadWrite;
using handletest::kShareAll;
using handletest::Open;
using handletest::ScopedHandle;
using pathtest::ReadText;
using pathtest::WriteText;

namespace {

namespace fs = std::filesystem;

constexpr DWORD R = GENERIC_READ, Wr = GENERIC_WRITE, RW = kReadWrite;
constexpr DWORD SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE, SD = FILE_SHARE_DELETE;

class FileSharing : public pathtest::TempFolderTest {
 protected:
  void SetUp() override {
    pathtest::TempFolderTest::SetUp();
    WriteText(P("f.txt"), "content");
    file_ = W(u"f.txt");
  }
  std::u16string file_;
};

struct Pair {
  DWORD access1, share1, access2, share2;
  bool compatible;
};

// Each open's access must be allowed by the other's share mode, both ways.
const Pair kPairs[] = {
    {R, SR, R, SR, true},
    {R, SR, Wr, SR | SW, false},  // the first denies writing
    {R, SR | SW, Wr, SR | SW, true},
    {R, SR | SW, R, SR, true},    // the second denies writing, but nobody writes
    {RW, SR | SW, R, SR, false},  // the second denies writing to a writer
    {RW, 0, R, kShareAll, false},
    {R, kShareAll, RW, 0, false},
    {RW, SR | SW, RW, SR | SW, true},
    {R, SW, R, kShareAll, false},  // the first denies reading
    {Wr, SW, Wr, SW, true},        // write-only handles take part as well
    {Wr, SR, Wr, SR | SW, false},
    {Wr, 0, R, kShareAll, false},
    {R | DELETE, kShareAll, R, SR | SW, false},  // the second denies deleting to a deleter
    {R, SR | SW, R | DELETE, kShareAll, false},
    {R | DELETE, kShareAll, R, kShareAll, true},
    // Opens whose share bytes lie just beside, or inside, the ones the other asks for together.
    {R, SR | SD, R, SR, true},
    {R, 0, Wr, kShareAll, false},
    {Wr, SR | SD, R | DELETE, SR | SW, true},
    {RW, 0, 0, 0, true},  // an open for attributes only takes no part
    {0, 0, RW, 0, true},
};

std::string Describe(const Pair& p) {
  return "access " + std::to_string(p.access1 >> 28) + "/" + std::to_string(p.access1 & DELETE ? 1 : 0) + " share " +
         std::to_string(p.share1) + " then access " + std::to_string(p.access2 >> 28) + "/" +
         std::to_string(p.access2 & DELETE ? 1 : 0) + " share " + std::to_string(p.share2);
}

TEST_F(FileSharing, TwoHandlesOfOneProcess) {
  for (const Pair& p : kPairs) {
    SCOPED_TRACE(Describe(p));
    ScopedHandle first(Open(file_, p.access1, p.share1));
    ASSERT_TRUE(first.ok()) << first.error();
    SetLastError(0);
    ScopedHandle second(Open(W(u"F.TXT"), p.access2, p.share2));
    EXPECT_EQ(second.ok(), p.compatible);
    if (!p.compatible) {
      EXPECT_EQ(second.error(), ERROR_SHARING_VIOLATION);
    }
  }
}

TEST_F(FileSharing, AHandleOfAnotherProcess) {
  for (const Pair& p : kPairs) {
    SCOPED_TRACE(Describe(p));
    ChildHolder child(file_, p.access1, p.share1);
    ASSERT_TRUE(child.ok()) << child.error();
    ScopedHandle mine(Open(file_, p.access2, p.share2));
    EXPECT_EQ(mine.ok(), p.compatible);
    if (!p.compatible) {
      EXPECT_EQ(mine.error(), ERROR_SHARING_VIOLATION);
    }
    mine.Close();
    child.Release();
    // And the other way round: the child opens second.
    ScopedHandle first(Open(file_, p.access1, p.share1));
    ASSERT_TRUE(first.ok());
    ChildHolder second(file_, p.access2, p.share2);
    EXPECT_EQ(second.ok(), p.compatible);
    if (!p.compatible) {
      EXPECT_EQ(second.error(), ERROR_SHARING_VIOLATION);
    }
  }
}

TEST_F(FileSharing, ClosingReleases) {
  ScopedHandle exclusive(Open(file_, RW, 0));
  ASSERT_TRUE(exclusive.ok());
  EXPECT_EQ(Open(file_, R, kShareAll), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  exclusive.Close();
  ScopedHandle again(Open(file_, RW, 0));
  EXPECT_TRUE(again.ok());
  again.Close();

  // A process that ends releases its opens, however it ends.
  {
    ChildHolder child(file_, RW, 0);
    ASSERT_TRUE(child.ok());
    EXPECT_EQ(Open(file_, R, kShareAll), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }
  ScopedHandle after(Open(file_, RW, 0));
  EXPECT_TRUE(after.ok());
}

TEST_F(FileSharing, ReadersShareAndAWritableExclusiveOpenExcludes) {
  // The binary stream's pattern: read-only opens share reading ...
  ScopedHandle r1(Open(file_, R, SR));
  ScopedHandle r2(Open(file_, R, SR));
  ChildHolder r3(file_, R, SR);
  EXPECT_TRUE(r1.ok() && r2.ok() && r3.ok());
  // ... and keep writers out, here and elsewhere.
  EXPECT_EQ(Open(file_, RW, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Open(file_, Wr, kShareAll), INVALID_HANDLE_VALUE);
  r1.Close();
  r2.Close();
  r3.Release();

  // A writable open with share mode 0 keeps everyone out.
  ScopedHandle w(Open(file_, RW, 0));
  ASSERT_TRUE(w.ok());
  ChildHolder other(file_, R, kShareAll);
  EXPECT_EQ(other.error(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Open(file_, R, kShareAll), INVALID_HANDLE_VALUE);
}

TEST_F(FileSharing, TruncationWaitsForTheSharingCheck) {
  for (DWORD disposition : {DWORD(CREATE_ALWAYS), DWORD(TRUNCATE_EXISTING)}) {
    SCOPED_TRACE(disposition);
    {
      // A reader that denies writing: the file must stay whole.
      ScopedHandle reader(Open(file_, R, SR));
      ASSERT_TRUE(reader.ok());
      EXPECT_EQ(Open(file_, RW, kShareAll, disposition), INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
      EXPECT_EQ(ReadText(P("f.txt")), "content");
    }
    {
      ChildHolder reader(file_, R, SR);
      ASSERT_TRUE(reader.ok());
      EXPECT_EQ(Open(file_, RW, kShareAll, disposition), INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
      EXPECT_EQ(ReadText(P("f.txt")), "content");
    }
    {
      // A reader that allows writing: truncation goes ahead.
      ScopedHandle reader(Open(file_, R, SR | SW));
      ASSERT_TRUE(reader.ok());
      ScopedHandle writer(Open(file_, RW, SR, disposition));
      EXPECT_TRUE(writer.ok());
      EXPECT_EQ(ReadText(P("f.txt")), "");
    }
    WriteText(P("f.txt"), "content");
  }
  // CREATE_ALWAYS truncates even for a handle that only reads, so a holder
  // that denies writing stops it as well.
  ScopedHandle reader(Open(file_, R, SR));
  EXPECT_EQ(Open(file_, R, kShareAll, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(ReadText(P("f.txt")), "content");
}

TEST_F(FileSharing, DeletingAndRenamingNeedFileShareDelete) {
  WriteText(P("other.txt"), "other");
  {
    ScopedHandle h(Open(file_, R, SR | SW));
    ASSERT_TRUE(h.ok());
    EXPECT_FALSE(DeleteFileW(file_.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    errno = 0;
    EXPECT_EQ(_wremove(file_.c_str()), -1);
    EXPECT_EQ(errno, EACCES);
    EXPECT_FALSE(MoveFileW(file_.c_str(), W(u"moved.txt").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(_wrename(file_.c_str(), W(u"moved.txt").c_str()), -1);
    EXPECT_EQ(errno, EACCES);
    // Nor may it be replaced by another file.
    EXPECT_FALSE(MoveFileExW(W(u"other.txt").c_str(), file_.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadText(P("f.txt")), "content");
    EXPECT_EQ(ReadText(P("other.txt")), "other");
  }
  {
    ChildHolder child(file_, R, SR | SW);
    ASSERT_TRUE(child.ok());
    EXPECT_FALSE(DeleteFileW(file_.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFileExW(file_.c_str(), W(u"moved.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }
  EXPECT_EQ(List(), (std::vector<std::string>{"f.txt", "other.txt"}));
  {
    // With FILE_SHARE_DELETE the file may go while open.
    ScopedHandle h(Open(file_, R, kShareAll));
    ASSERT_TRUE(h.ok());
    EXPECT_TRUE(MoveFileW(file_.c_str(), W(u"moved.txt").c_str()));
    EXPECT_TRUE(DeleteFileW(W(u"moved.txt").c_str()));
  }
  EXPECT_EQ(List(), std::vector<std::string>{"other.txt"});
}

TEST_F(FileSharing, CopyingReadsTheSourceAndWritesTheTargetAsAnOpenWould) {
  WriteText(P("target.txt"), "target");
  {
    ScopedHandle exclusive(Open(file_, RW, 0));
    EXPECT_FALSE(CopyFileW(file_.c_str(), W(u"copy.txt").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  }
  {
    ScopedHandle reader(Open(file_, R, SR));
    EXPECT_TRUE(CopyFileW(file_.c_str(), W(u"copy.txt").c_str(), FALSE));
    EXPECT_EQ(ReadText(P("copy.txt")), "content");
  }
  {
    ScopedHandle held(Open(W(u"target.txt"), R, SR));
    EXPECT_FALSE(CopyFileW(file_.c_str(), W(u"target.txt").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadText(P("target.txt")), "target");
  }
}

// The calls by name hold the guard only while they check and act: after
// each, done or refused, anyone takes the file's guard at once.
TEST_F(FileSharing, CallsByNameLeaveTheGuardFreeWhetherDoneOrRefused) {
  struct Case {
    const char* what;
    bool holdDenyingDelete;  // a handle without FILE_SHARE_DELETE is open on f.txt meanwhile
    std::function<BOOL()> call;
    bool done;
    std::string file;  // whose guard is then free
  };
  const std::vector<Case> cases = {
      {"a move", false, [&] { return MoveFileW(file_.c_str(), W(u"moved.txt").c_str()); }, true, "moved.txt"},
      {"a refused move", true, [&] { return MoveFileW(file_.c_str(), W(u"moved.txt").c_str()); }, false, "f.txt"},
      {"a copy", false, [&] { return CopyFileW(file_.c_str(), W(u"copy.txt").c_str(), TRUE); }, true, "f.txt"},
      {"a delete", false, [&] { return DeleteFileW(file_.c_str()); }, true, ""},
      {"a refused delete", true, [&] { return DeleteFileW(file_.c_str()); }, false, "f.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(P())) fs::remove_all(e.path());
    WriteText(P("f.txt"), "content");
    std::optional<ScopedHandle> held;
    if (c.holdDenyingDelete) held.emplace(Open(file_, R, SR | SW));
    EXPECT_EQ(c.call() != FALSE, c.done);
    held.reset();
    if (c.file.empty()) continue;
    const int fd = ::open(P(c.file).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
    ::close(fd);
  }
}

TEST_F(FileSharing, SimultaneousExclusiveOpensLetOneIn) {
  // Several processes try at the same moment; the check and the
  // registration are one step, so exactly one succeeds each round.
  constexpr int kChildren = 6;
  for (int round = 0; round < 3; ++round) {
    int start[2], results[2], release[2];
    ASSERT_EQ(::pipe(start), 0);
    ASSERT_EQ(::pipe(release), 0);
    ASSERT_EQ(::pipe(results), 0);
    std::vector<pid_t> pids;
    for (int i = 0; i < kChildren; ++i) {
      pid_t pid = ::fork();
      if (pid == 0) {
        ::close(start[1]);
        ::close(release[1]);
        char c;
        ssize_t ignored = ::read(start[0], &c, 1);  // returns when the parent closes its end
        HANDLE h = Open(file_, RW, 0);
        char ok = h != INVALID_HANDLE_VALUE ? 1 : 0;
        ignored = ::write(results[1], &ok, 1);
        (void)ignored;
        // Hold it until every child has tried, however slow the machine is.
        ignored = ::read(release[0], &c, 1);
        ::_exit(0);
      }
      ASSERT_GT(pid, 0);
      pids.push_back(pid);
    }
    ::close(start[0]);
    ::close(results[1]);
    ::close(release[0]);
    ::close(start[1]);
    int successes = 0;
    char c;
    for (int i = 0; i < kChildren; ++i) {
      ASSERT_EQ(::read(results[0], &c, 1), 1);
      successes += c;
    }
    ::close(results[0]);
    ::close(release[1]);
    for (pid_t pid : pids) ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(successes, 1) << "round " << round;
  }
}

TEST_F(FileSharing, AnOpenWaitsForTheCheckOfAnother) {
  // An opener between its check and its registration holds flock(LOCK_EX)
  // on the file (a lock of its own kind, apart from the share bytes).
  // The opener waits for it however long the machine keeps this thread.
  plat::ShareGuardWaitForTesting guardWait(testsupport::kHangMilliseconds);
  int fd = ::open(P("f.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  std::atomic<bool> done{false};
  HANDLE opened = INVALID_HANDLE_VALUE;
  std::thread opener([&] {
    opened = Open(file_, RW, 0);
    done = true;
  });
  // The opener has the file open and comes to the guard; it must not get
  // past it while the guard is held.
  EXPECT_TRUE(handletest::WaitForDescriptors(P("f.txt"), 2));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(done.load());
  ::flock(fd, LOCK_UN);
  opener.join();
  EXPECT_NE(opened, INVALID_HANDLE_VALUE);
  if (opened != INVALID_HANDLE_VALUE) CloseHandle(opened);
  ::close(fd);
}

// ---- CFile's share flags ----

TEST_F(FileSharing, CFileShareFlags) {
  struct Case {
    UINT first, second;
    bool compatible;
  } const cases[] = {
      {CFile::modeRead | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone, false},
      // shareCompat is exclusive, as in MFC.
      {CFile::modeRead | CFile::shareCompat, CFile::modeRead | CFile::shareDenyNone, false},
      {CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyWrite, true},
      {CFile::modeRead | CFile::shareDenyWrite, CFile::modeReadWrite | CFile::shareDenyNone, false},
      {CFile::modeWrite | CFile::shareDenyRead, CFile::modeRead | CFile::shareDenyNone, false},
      {CFile::modeWrite | CFile::shareDenyRead, CFile::modeWrite | CFile::shareDenyRead, true},
      {CFile::modeReadWrite | CFile::shareDenyNone, CFile::modeReadWrite | CFile::shareDenyNone, true},
      {CFile::modeReadWrite | CFile::shareDenyNone, CFile::modeRead | CFile::shareDenyWrite, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.second));
    CFile first(file_.c_str(), c.first);
    CFile second;
    CFileException e;
    EXPECT_EQ(second.Open(file_.c_str(), c.second, &e) != FALSE, c.compatible);
    if (!c.compatible) {
      EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
      EXPECT_EQ(e.m_lOsError, LONG(ERROR_SHARING_VIOLATION));
    }
  }
  // modeCreate on a file held without write sharing leaves it whole.
  {
    CFile reader(file_.c_str(), CFile::modeRead | CFile::shareDenyWrite);
    EXPECT_THROW(CFile(file_.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone), CFileException);
  }
  EXPECT_EQ(ReadText(P("f.txt")), "content");
}

}  // namespace
