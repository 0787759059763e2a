// Opens and deletes by name that race with a delete and a new file at the
// same name: Linux lets a file be unlinked while another caller has opened it
// and waits to check its sharing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>

#include "support/HandleTestSupport.h"
#include "support/PathTestSupport.h"
#include "testsupport/WaitLimit.h"
#include "win32/FileApi.h"
#include "win32/WinError.h"

using handletest::kReadWrite;
using handletest::WaitForDescriptors;
using handletest::Open;
using handletest::ScopedHandle;
using pathtest::ReadText;
using pathtest::WriteText;

namespace {

class FileSharingRace : public pathtest::TempFolderTest {
 protected:
  void SetUp() override {
    pathtest::TempFolderTest::SetUp();
    WriteText(P("f.txt"), "old");
    file_ = W(u"f.txt");
    // Holding the guard keeps the other caller between its open and its check.
    guard_ = ::open(P("f.txt").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(guard_, 0);
    ASSERT_EQ(::flock(guard_, LOCK_EX), 0);
  }
  void TearDown() override {
    if (guard_ >= 0) ::close(guard_);
    pathtest::TempFolderTest::TearDown();
  }
  std::u16string file_;
  int guard_ = -1;
  // The other caller waits for the guard until the test lets go, however
  // slow the machine: it never goes on without it.
  plat::ShareGuardWaitForTesting guardWait_{testsupport::kHangMilliseconds};
};

TEST_F(FileSharingRace, AnOpenTakesTheFileTheNameHoldsNow) {
  HANDLE opened = INVALID_HANDLE_VALUE;
  std::thread opener([&] { opened = Open(file_, kReadWrite, 0, OPEN_ALWAYS); });
  const bool waiting = WaitForDescriptors(P("f.txt"), 2);
  ::unlink(P("f.txt").c_str());  // as a delete that found no opener registered
  ::flock(guard_, LOCK_UN);
  opener.join();
  ASSERT_TRUE(waiting);
  ASSERT_NE(opened, INVALID_HANDLE_VALUE);
  ScopedHandle held(opened);
  // The handle holds the file at the name, so the name is locked.
  EXPECT_TRUE(std::filesystem::exists(P("f.txt")));
  ScopedHandle second(Open(file_, kReadWrite, 0, OPEN_ALWAYS));
  EXPECT_FALSE(second.ok());
  EXPECT_EQ(second.error(), DWORD(ERROR_SHARING_VIOLATION));
}

TEST_F(FileSharingRace, ADeleteChecksTheFileTheNameHoldsNow) {
  BOOL deleted = TRUE;
  DWORD error = 0;
  std::thread deleter([&] {
    deleted = DeleteFileW(file_.c_str());
    error = GetLastError();
  });
  const bool waiting = WaitForDescriptors(P("f.txt"), 2);
  // Meanwhile the file is replaced, and the new one is held without
  // sharing deletion.
  ::unlink(P("f.txt").c_str());
  WriteText(P("f.txt"), "new");
  ScopedHandle holder(Open(file_, GENERIC_READ, FILE_SHARE_READ));
  ::flock(guard_, LOCK_UN);
  deleter.join();
  ASSERT_TRUE(waiting);
  ASSERT_TRUE(holder.ok());
  EXPECT_FALSE(deleted);
  EXPECT_EQ(error, DWORD(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(ReadText(P("f.txt")), "new");
}

}  // namespace
