// DeviceIoControl with FSCTL_SET_COMPRESSION: the file system's compression
// flag where it keeps one (ext4 and btrfs here), the Windows failure of a
// volume without compression elsewhere (tmpfs), and the refusals of a handle
// or an input it cannot take. Also the read fault that file tests switch on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/HandleTestSupport.h"
#include "support/PathTestSupport.h"
#include "testsupport/CompressionFlag.h"
#include "testsupport/FileFaults.h"
#include "testsupport/TestFolder.h"
#include "win32/FileApi.h"
#include "win32/IoControl.h"
#include "win32/WinError.h"

using handletest::kReadWrite;
using handletest::Open;
using handletest::ScopedHandle;

namespace {

BOOL IoControlTestsSetCompression(HANDLE h, USHORT format) {
  // Starts at a value other than zero, so the check below shows that the call itself stored 0, on
  // success and on failure alike.
  DWORD returned = 7;
  const BOOL ok = DeviceIoControl(h, FSCTL_SET_COMPRESSION, &format, sizeof format, nullptr, 0, &returned, nullptr);
  EXPECT_EQ(returned, 0u);
  return ok;
}

class IoControl : public pathtest::TempFolderTest {};
class FileReadFault : public pathtest::TempFolderTest {};

// The flag is switched off between the two formats that switch it on. Without that step the last
// check would pass on the flag left by COMPRESSION_FORMAT_DEFAULT, even if
// COMPRESSION_FORMAT_LZNT1 did nothing.
TEST_F(IoControl, CompressionSwitchesTheFileSystemFlagOnAndOff) {
  if (!testsupport::KeepsCompressionFlag(P()))
    GTEST_SKIP() << "the test folder's file system keeps no compression flag";
  pathtest::WriteText(P("a.bin"), "content");
  ScopedHandle h(Open(W(u"a.bin"), kReadWrite, 0));
  ASSERT_TRUE(h.ok());
  ASSERT_TRUE(IoControlTestsSetCompression(h.get(), COMPRESSION_FORMAT_DEFAULT)) << GetLastError();
  EXPECT_EQ(testsupport::CompressionFlag(P("a.bin")), true);
  ASSERT_TRUE(IoControlTestsSetCompression(h.get(), COMPRESSION_FORMAT_NONE)) << GetLastError();
  EXPECT_EQ(testsupport::CompressionFlag(P("a.bin")), false);
  ASSERT_TRUE(IoControlTestsSetCompression(h.get(), COMPRESSION_FORMAT_LZNT1)) << GetLastError();
  EXPECT_EQ(testsupport::CompressionFlag(P("a.bin")), true);
  // Switching the flag three times must leave the file's content as it was.
  EXPECT_EQ(pathtest::ReadText(P("a.bin")), "content");
}

TEST_F(IoControl, AFileSystemWithoutCompressionFailsAsAVolumeWithoutIt) {
  // tmpfs has the flags but refuses this one.
  struct statfs fs {};
  // Runs only where /dev/shm exists, is a tmpfs and can be written to; elsewhere the test is
  // skipped, not failed.
  if (::statfs("/dev/shm", &fs) != 0 || fs.f_type != 0x01021994 || ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no tmpfs at /dev/shm";
  // A folder of its own in /dev/shm, because the fixture's folder may be on a file system that
  // does keep the flag.
  testsupport::TestFolder shm("/dev/shm");
  shm.Write("a.bin", "content");
  ScopedHandle h(Open(shm.Win(u"a.bin"), kReadWrite, 0));
  ASSERT_TRUE(h.ok());
  EXPECT_FALSE(IoControlTestsSetCompression(h.get(), COMPRESSION_FORMAT_DEFAULT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  EXPECT_EQ(shm.Read("a.bin"), "content");
}

// Each row departs in one respect from a call with a writable handle, the right control code and a
// two-byte format, so the error can be put down to that one difference.
TEST_F(IoControl, RefusesWhatItCannotTake) {
  pathtest::WriteText(P("a.bin"), "content");
  // Both handles are open on the same file at once, which works only because each shares all
  // access with the other.
  ScopedHandle writable(Open(W(u"a.bin"), kReadWrite, handletest::kShareAll));
  ScopedHandle readOnly(Open(W(u"a.bin"), GENERIC_READ, handletest::kShareAll));
  ASSERT_TRUE(writable.ok() && readOnly.ok());
  USHORT format = COMPRESSION_FORMAT_DEFAULT;
  const USHORT badFormat = 9;
  // Only the address of this int is used, as a pointer that is not null. It is no real OVERLAPPED,
  // so the call has to refuse it without reading through it.
  int overlapped = 0;
  struct Case {
    const char* what;
    HANDLE h;
    DWORD code;
    // Const so that the table can point at badFormat; the cast in the loop is there because
    // DeviceIoControl takes a pointer to non-const.
    const void* input;
    DWORD inputSize;
    struct _OVERLAPPED* overlapped;
    DWORD error;
  } const cases[] = {
      {"a handle without write access", readOnly.get(), FSCTL_SET_COMPRESSION, &format, 2, nullptr,
       ERROR_ACCESS_DENIED},
      {"another control code", writable.get(), 0x00090000u, &format, 2, nullptr, ERROR_INVALID_FUNCTION},
      {"an input shorter than a USHORT", writable.get(), FSCTL_SET_COMPRESSION, &format, 1, nullptr,
       ERROR_INVALID_PARAMETER},
      {"no input", writable.get(), FSCTL_SET_COMPRESSION, nullptr, 2, nullptr, ERROR_INVALID_PARAMETER},
      {"an unknown format", writable.get(), FSCTL_SET_COMPRESSION, &badFormat, 2, nullptr, ERROR_INVALID_PARAMETER},
      {"an OVERLAPPED", writable.get(), FSCTL_SET_COMPRESSION, &format, 2,
       reinterpret_cast<struct _OVERLAPPED*>(&overlapped), ERROR_INVALID_PARAMETER},
      {"no handle", INVALID_HANDLE_VALUE, FSCTL_SET_COMPRESSION, &format, 2, nullptr, ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    // Clears the error of the row before, since two neighbouring rows may expect the same code and
    // a stale one would pass.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(
        DeviceIoControl(c.h, c.code, const_cast<void*>(c.input), c.inputSize, nullptr, 0, nullptr, c.overlapped))
        << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
}

// The fault lasts as long as its object lives, so the inner block sets its reach. The handle is
// opened before it and used again after it, which shows that the fault also strikes handles
// already open and does not spoil them.
TEST_F(FileReadFault, FailsFileReadsOnlyWhileItLasts) {
  pathtest::WriteText(P("a.bin"), "content");
  ScopedHandle h(Open(W(u"a.bin"), GENERIC_READ, handletest::kShareAll));
  ASSERT_TRUE(h.ok());
  char buffer[16] = {};
  // Not zero at the start, so the 0 expected after the failed read must have been stored by
  // ReadFile.
  DWORD got = 5;
  {
    plat::FileReadFaultForTesting fault;
    EXPECT_FALSE(ReadFile(h.get(), buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_DEVICE));
    EXPECT_EQ(got, 0u);
  }
  ASSERT_TRUE(ReadFile(h.get(), buffer, sizeof buffer, &got, nullptr));
  // All seven bytes arrive, so the failed read did not move the file position.
  EXPECT_EQ(std::string(buffer, got), "content");
}

}  // namespace
