/*
 * Checks the Win32 file calls as they run on Linux: opening, access rights, the file pointer,
 * sizes, flushing, closing and moving. Tests act through the Windows functions and then look at
 * the disk by other means, such as stat or std::filesystem, so that a wrong result does not
 * confirm itself. Tables of cases run in one loop, where the last error is set beforehand and
 * compared right after the call, since a later call may replace it. The handle tests also watch
 * the process-wide count of open handles, always as a difference from a count taken earlier in the
 * same test. A last small test covers the C runtime's clock.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/HandleTestSupport.h"
#include "support/PathTestSupport.h"
#include "win32/Crt.h"
#include "win32/FileApi.h"
#include "win32/HandleObject.h"
#include "win32/WinError.h"

using handletest::kReadWrite;
using handletest::kShareAll;
using handletest::Open;
using handletest::ScopedHandle;
using pathtest::ReadText;
using pathtest::U8;
using pathtest::WriteText;

namespace {

namespace fs = std::filesystem;

class FileHandle : public pathtest::TempFolderTest {
 protected:
  mode_t Mode(const std::string& p) {
    struct stat st;
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits, so a
    // result compares directly with an octal mode such as 0444.
    return st.st_mode & 07777;
  }
  static std::string ReadAll(HANDLE h) {
    std::string out;
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
    return out;
  }
};

// ---- Opening ----

TEST_F(FileHandle, DispositionsOnMissingAndExistingFiles) {
  // One row is a disposition met by a missing or an existing file. Success and the last error are
  // separate columns because CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing file and still
  // report ERROR_ALREADY_EXISTS.
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;          // the last error afterwards
    const char* content;  // afterwards; nullptr: no file
  } const cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("disposition " + std::to_string(c.disposition) + (c.exists ? " existing" : " missing"));
    // The rows share one folder, so each starts by emptying it. Otherwise the "old" file that the
    // second row leaves would turn the third row, a missing case, into an existing one.
    for (const auto& name : List()) fs::remove(P(name));
    if (c.exists) WriteText(P("f.txt"), "old");
    // A nonzero value beforehand, so that a row expecting ERROR_SUCCESS cannot pass merely because
    // nothing had failed yet.
    SetLastError(12345);
    {
      // An existing file is found under another case.
      ScopedHandle h(Open(c.exists ? W(u"F.TXT") : W(u"f.txt"), kReadWrite, 0, c.disposition));
      EXPECT_EQ(h.ok(), c.opens);
      EXPECT_EQ(h.error(), c.error);
    }
    // An empty string demands a file of no bytes, nullptr demands that there is no file; the two
    // outcomes must not be mixed up.
    if (c.content) {
      EXPECT_EQ(ReadText(P("f.txt")), c.content);
    } else {
      EXPECT_FALSE(fs::exists(P("f.txt")));
    }
    // Linux would hold F.TXT and f.txt side by side. A count of 2 here means that the open created
    // a second file instead of finding the first.
    EXPECT_LE(List().size(), 1u);
  }
}

TEST_F(FileHandle, RefusalsOfCreateFile) {
  fs::create_directories(P("dir"));
  WriteText(P("ro.txt"), "keep");
  ASSERT_EQ(::chmod(P("ro.txt").c_str(), 0444), 0);
  // The dispositions 0 and 6 lie just outside the valid range of 1 to 5. TRUNCATE_EXISTING without
  // GENERIC_WRITE is a wrong parameter even on a read-only file, while CREATE_ALWAYS with only
  // GENERIC_READ is an access error, since it would replace the content.
  struct Case {
    std::u16string path;
    DWORD access, disposition, flags;
    DWORD error;
  } const cases[] = {
      {W(u"dir"), GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {W(u"dir"), kReadWrite, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED},
      // Linux lets root write a file without write permission; Windows does not.
      {W(u"ro.txt"), GENERIC_WRITE, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {W(u"ro.txt"), kReadWrite, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED},
      {W(u"ro.txt"), GENERIC_READ, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED},
      {W(u"ro.txt"), GENERIC_WRITE, TRUNCATE_EXISTING, 0, ERROR_ACCESS_DENIED},
      {W(u"ro.txt"), GENERIC_WRITE, OPEN_ALWAYS, 0, ERROR_ACCESS_DENIED},
      {W(uR"(nodir\x.txt)"), kReadWrite, CREATE_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
      {uR"(Q:\x.txt)", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
      {W(u"new.txt"), kReadWrite, 0, 0, ERROR_INVALID_PARAMETER},
      {W(u"new.txt"), kReadWrite, 6, 0, ERROR_INVALID_PARAMETER},
      {W(u"ro.txt"), GENERIC_READ, TRUNCATE_EXISTING, 0, ERROR_INVALID_PARAMETER},
      {W(u"new.txt"), kReadWrite, CREATE_ALWAYS, FILE_FLAG_OVERLAPPED, ERROR_NOT_SUPPORTED},
      {W(u"new.txt"), kReadWrite, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, ERROR_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    HANDLE h = Open(c.path, c.access, FILE_SHARE_READ, c.disposition, c.flags);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << U8(c.path) << " " << c.disposition;
    EXPECT_EQ(GetLastError(), c.error) << U8(c.path) << " " << c.disposition;
    // A handle that opened against expectation is closed, so that its share mode cannot upset the
    // rows that follow.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  // A refusal must also leave the disk alone. Truncating before the permission check would have
  // emptied ro.txt, and creating before the parameter check would have left new.txt behind.
  EXPECT_EQ(ReadText(P("ro.txt")), "keep");
  EXPECT_EQ(Mode(P("ro.txt")), 0444u);
  EXPECT_FALSE(fs::exists(P("new.txt")));

  SetLastError(0);
  EXPECT_EQ(CreateFileW(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The file exists and may be read, so the share mask is the only thing left to refuse.
  EXPECT_EQ(Open(W(u"ro.txt"), GENERIC_READ, 0x8), INVALID_HANDLE_VALUE);  // no such share bit
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(FileHandle, TheReadOnlyAttributeOnCreation) {
  {
    ScopedHandle h(Open(W(u"ro.txt"), kReadWrite, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(h.ok());
    // The creating handle may still write.
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h.get(), "data", 4, &n, nullptr));
    EXPECT_EQ(n, 4u);
  }
  EXPECT_EQ(ReadText(P("ro.txt")), "data");
  EXPECT_TRUE(GetFileAttributesW(W(u"ro.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  // The first handle is closed by now, so this refusal comes from the attribute and not from the
  // share mode of 0. The read open below shows that only writing is barred.
  EXPECT_EQ(Open(W(u"ro.txt"), GENERIC_WRITE, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ScopedHandle r(Open(W(u"ro.txt"), GENERIC_READ, FILE_SHARE_READ));
  EXPECT_TRUE(r.ok());

  // CREATE_ALWAYS over a writable file gives it the attribute as well.
  WriteText(P("rw.txt"), "old");
  { ScopedHandle h(Open(W(u"rw.txt"), kReadWrite, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_READONLY)); }
  EXPECT_EQ(ReadText(P("rw.txt")), "");
  // 0200 is the owner's write permission; the result is 0 only if the attribute reached the mode
  // of a file that existed before.
  EXPECT_EQ(Mode(P("rw.txt")) & 0200, 0u);
}

TEST_F(FileHandle, AttributeOnlyOpensNeitherReadNorWrite) {
  WriteText(P("f.txt"), "12345");
  // An access of 0 asks for neither reading nor writing. Such a handle still answers questions
  // about the file, here its size, but refuses to touch the data.
  ScopedHandle h(Open(W(u"f.txt"), 0, 0));
  ASSERT_TRUE(h.ok());
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h.get(), &size));
  EXPECT_EQ(size.QuadPart, 5);
  char c;
  // A value that no call here would return, to show that a refused read sets the count to 0 rather
  // than leaving it.
  DWORD n = 99;
  EXPECT_FALSE(ReadFile(h.get(), &c, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(WriteFile(h.get(), "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// ---- Reading, writing, positions ----

TEST_F(FileHandle, ReadWriteAndThePointer) {
  ScopedHandle h(Open(W(u"data.bin"), kReadWrite, 0, CREATE_ALWAYS, FILE_FLAG_SEQUENTIAL_SCAN));
  ASSERT_TRUE(h.ok());
  std::string data(10000, 0);
  // Cut to a byte, i * 13 repeats only after 256 steps because 13 is odd. A read from a slightly
  // wrong offset therefore gives different bytes.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 13);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h.get(), data.data(), DWORD(data.size()), &n, nullptr));
  EXPECT_EQ(n, 10000u);
  EXPECT_EQ(GetFileSize(h.get(), nullptr), 10000u);

  // A move by 0 from the current position changes nothing and returns the pointer, which the write
  // has carried to 10000.
  EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_CURRENT), 10000u);
  // At the end a read succeeds with 0 bytes.
  char buf[100];
  // Preset so that the 0 below must come from the call: success with a count of 0 is how the end
  // of a file is told from an error.
  n = 77;
  EXPECT_TRUE(ReadFile(h.get(), buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 0u);

  // 10000 - 10 = 9990, so the read that follows asks for 100 bytes and gets the 10 that are left.
  EXPECT_EQ(SetFilePointer(h.get(), -10, nullptr, FILE_END), 9990u);
  EXPECT_TRUE(ReadFile(h.get(), buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(std::string(buf, 10), data.substr(9990));

  EXPECT_EQ(SetFilePointer(h.get(), 100, nullptr, FILE_BEGIN), 100u);
  EXPECT_EQ(SetFilePointer(h.get(), -50, nullptr, FILE_CURRENT), 50u);
  EXPECT_TRUE(ReadFile(h.get(), buf, 4, &n, nullptr));
  EXPECT_EQ(std::string(buf, 4), data.substr(50, 4));

  // Before the start: refused, the pointer stays.
  SetLastError(0);
  // 54 - 1000 would be negative. The call returns the failure value and names the reason in the
  // last error.
  EXPECT_EQ(SetFilePointer(h.get(), -1000, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  LARGE_INTEGER back, pos;
  back.QuadPart = -1;
  EXPECT_FALSE(SetFilePointerEx(h.get(), back, &pos, FILE_BEGIN));
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  back.QuadPart = 0;
  ASSERT_TRUE(SetFilePointerEx(h.get(), back, &pos, FILE_CURRENT));
  // Reading 4 bytes from position 50 left the pointer at 54, and neither refused seek has moved
  // it.
  EXPECT_EQ(pos.QuadPart, 54);
  // The move methods run from 0 to 2, so 3 is the first invalid one.
  EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, 3), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // Beyond the end is allowed; a write there extends the file.
  EXPECT_EQ(SetFilePointer(h.get(), 20000, nullptr, FILE_BEGIN), 20000u);
  EXPECT_TRUE(WriteFile(h.get(), "z", 1, &n, nullptr));
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h.get(), &size));
  // The byte went to offset 20000, which makes the length 20001; the seek alone would have left it
  // at 10000.
  EXPECT_EQ(size.QuadPart, 20001);

  // SetEndOfFile cuts at the pointer, and extends there as well.
  EXPECT_EQ(SetFilePointer(h.get(), 5000, nullptr, FILE_BEGIN), 5000u);
  EXPECT_TRUE(SetEndOfFile(h.get()));
  EXPECT_EQ(GetFileSize(h.get(), nullptr), 5000u);
  // The pointer may pass the end freely; only the SetEndOfFile that follows makes the file longer.
  EXPECT_EQ(SetFilePointer(h.get(), 6000, nullptr, FILE_BEGIN), 6000u);
  EXPECT_TRUE(SetEndOfFile(h.get()));
  EXPECT_EQ(GetFileSize(h.get(), nullptr), 6000u);
  EXPECT_TRUE(FlushFileBuffers(h.get()));
  h.Close();
  std::string onDisk = ReadText(P("data.bin"));
  ASSERT_EQ(onDisk.size(), 6000u);
  EXPECT_EQ(onDisk.substr(0, 5000), data.substr(0, 5000));
  // Bytes 5000 to 5999 once held data, were cut off and came back by the extension. They must read
  // as zeros and not as the old content.
  EXPECT_EQ(onDisk.substr(5000), std::string(1000, '\0'));
}

TEST_F(FileHandle, TheHighWordProtocolBeyondFourGigabytes) {
  ScopedHandle h(Open(W(u"big.bin"), kReadWrite, 0, CREATE_ALWAYS));
  ASSERT_TRUE(h.ok());
  // 5 GiB + 1: a sparse file.
  LONG high = 1;
  // The distance is split in two: a high half of 1 is 4 GiB and a low half of 0x40000000 is 1 GiB.
  // The call returns the low half of the new position and puts the high half into the variable.
  EXPECT_EQ(SetFilePointer(h.get(), 0x40000000, &high, FILE_BEGIN), 0x40000000u);
  EXPECT_EQ(high, 1);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h.get(), "x", 1, &n, nullptr));
  DWORD sizeHigh = 0;
  EXPECT_EQ(GetFileSize(h.get(), &sizeHigh), 0x40000001u);
  EXPECT_EQ(sizeHigh, 1u);
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h.get(), &size));
  EXPECT_EQ(size.QuadPart, 0x140000001LL);

  // Without the high half a position beyond 32 bits cannot be told: refused.
  EXPECT_EQ(SetFilePointer(h.get(), 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A negative high half moves backwards.
  high = -1;
  // A high half of -1 with a low half of 0 is a distance of -0x100000000. From the end that gives
  // 0x140000001 - 0x100000000 = 0x40000001, and the new high half is 0.
  EXPECT_EQ(SetFilePointer(h.get(), 0, &high, FILE_END), 0x40000001u);
  EXPECT_EQ(high, 0);

  // A low half that equals the failure value is told apart by NO_ERROR.
  high = 0;
  // An error set beforehand shows that success really writes NO_ERROR; a caller who gets
  // 0xFFFFFFFF back has no other sign that the call worked.
  SetLastError(ERROR_GEN_FAILURE);
  // With a high half given, the low half counts as unsigned: this is position 4294967295 and not a
  // step of -1.
  EXPECT_EQ(SetFilePointer(h.get(), LONG(0xFFFFFFFF), &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_EQ(high, 0);
  // Cuts the file to 4294967295 bytes, so that GetFileSize meets the same ambiguity with
  // INVALID_FILE_SIZE.
  ASSERT_TRUE(SetEndOfFile(h.get()));
  SetLastError(ERROR_GEN_FAILURE);
  EXPECT_EQ(GetFileSize(h.get(), &sizeHigh), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_EQ(sizeHigh, 0u);
}

TEST_F(FileHandle, OperationsTheAccessForbids) {
  WriteText(P("f.txt"), "abc");
  // Both handles share everything, so the refusals below come from the access each was opened with
  // and not from a sharing conflict.
  ScopedHandle r(Open(W(u"f.txt"), GENERIC_READ, kShareAll));
  ScopedHandle w(Open(W(u"f.txt"), GENERIC_WRITE, kShareAll));
  ASSERT_TRUE(r.ok() && w.ok());
  DWORD n = 5;
  char c;
  EXPECT_FALSE(WriteFile(r.get(), "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(SetEndOfFile(r.get()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // As Windows: flushing needs write access.
  EXPECT_FALSE(FlushFileBuffers(r.get()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(ReadFile(w.get(), &c, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(FlushFileBuffers(w.get()));
  EXPECT_TRUE(WriteFile(w.get(), "X", 1, &n, nullptr));
  // Each handle has its own pointer. The reader still stands at 0, as its refused calls moved
  // nothing, and so it sees the byte the writer has just replaced.
  EXPECT_TRUE(ReadFile(r.get(), &c, 1, &n, nullptr));
  EXPECT_EQ(c, 'X');
}

TEST_F(FileHandle, AFullDiskReportsTheBytesWritten) {
  // /dev/full refuses every byte.
  ScopedHandle full(Open(u"C:\\dev\\full", GENERIC_WRITE, kShareAll));
  ASSERT_TRUE(full.ok()) << full.error();
  DWORD n = 99;
  EXPECT_FALSE(WriteFile(full.get(), "abc", 3, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  EXPECT_EQ(n, 0u);

  // A file size limit takes the first 4096 bytes and refuses the rest.
  ScopedHandle h(Open(W(u"f.bin"), kReadWrite, 0, CREATE_ALWAYS));
  ASSERT_TRUE(h.ok());
  std::string data(10000, 'd');
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Linux sends SIGXFSZ for a write beyond the limit, and by default that ends the process. Once
  // it is ignored, the write fails with an error instead, so this must come before the limit is
  // lowered.
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Only the soft limit drops. The hard limit stays, which lets the test raise the soft one again
  // without privileges.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The results are kept and checked after the limit is restored: the limit holds for the whole
  // process, including a test report that goes to a file, and the calls in between could change
  // the last error.
  BOOL ok = WriteFile(h.get(), data.data(), DWORD(data.size()), &n, nullptr);
  DWORD error = GetLastError();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, ERROR_DISK_FULL);
  // A failed write may still have stored a part. The count is how the caller learns that 4096 of
  // the 10000 bytes arrived.
  EXPECT_EQ(n, 4096u);
}

// Linux reports a lost write-back to one fsync only, and a later one succeeds
// over the lost data; the handle keeps the error instead, to its close.
TEST_F(FileHandle, AFailedFlushFailsEveryLaterFlushAndTheClose) {
  // A plain handle, because the result of CloseHandle is itself under test at the end.
  HANDLE h = Open(W(u"f.bin"), kReadWrite, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "lost", 4, &n, nullptr));
  {
    // The fault lasts for this block only, so the failures after it can come from nothing but the
    // error that the handle has kept.
    plat::FileFlushFaultForTesting fault;
    SetLastError(0);
    EXPECT_FALSE(FlushFileBuffers(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_DEVICE));
  }
  // The disk takes data again, but what was lost stays lost.
  ASSERT_TRUE(WriteFile(h, "more", 4, &n, nullptr));
  // Two rounds, to show that reporting the error does not use it up.
  for (int later = 0; later < 2; ++later) {
    SCOPED_TRACE("later flush " + std::to_string(later));
    SetLastError(0);
    EXPECT_FALSE(FlushFileBuffers(h));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_DEVICE));
  }
  // Taken just before the close, so the difference of one is this handle alone.
  const size_t before = plat::OpenHandleCountForTesting();
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_DEVICE));
  EXPECT_EQ(plat::OpenHandleCountForTesting(), before - 1);  // closed all the same
  // A new handle to the file starts clean.
  ScopedHandle again(Open(W(u"f.bin"), kReadWrite, 0));
  ASSERT_TRUE(again.ok());
  EXPECT_TRUE(FlushFileBuffers(again.get()));
}

// ---- Handles ----

TEST_F(FileHandle, CloseHandleRefusesWhatIsNotALiveHandle) {
  size_t before = plat::OpenHandleCountForTesting();
  WriteText(P("f.txt"), "abc");
  HANDLE h = Open(W(u"f.txt"), GENERIC_READ, kShareAll);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Callers use both null and INVALID_HANDLE_VALUE for "no handle", so a live handle may equal
  // neither.
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(plat::OpenHandleCountForTesting(), before + 1);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(plat::OpenHandleCountForTesting(), before);

  // A closed handle, the two usual empty values, an arbitrary number, and the address of a
  // variable, which is readable memory but still no handle. Each must be refused without being
  // followed as a pointer.
  for (HANDLE bad : {h, HANDLE(nullptr), INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(uintptr_t(0x12345)),
                     reinterpret_cast<HANDLE>(&before)}) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
  // Every call on a closed handle fails the same way.
  char c;
  DWORD n;
  EXPECT_FALSE(ReadFile(h, &c, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // A new handle never takes the value of a closed one.
  HANDLE again = Open(W(u"f.txt"), GENERIC_READ, kShareAll);
  // If the value came back, a stale copy of the old handle would quietly act on the file opened
  // now.
  EXPECT_NE(again, h);
  EXPECT_TRUE(CloseHandle(again));
}

// A kind of handle of its own, to see that calls for files refuse it.
class OtherObject : public plat::HandleObject {
 public:
  // The flag belongs to the test and must outlive the object, because the destructor writes
  // through the pointer.
  explicit OtherObject(bool* destroyed) : destroyed_(destroyed) {}
  ~OtherObject() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

TEST_F(FileHandle, HandlesOfOtherKindsAreNotFiles) {
  bool destroyed = false;
  // The object is handed over as a temporary and the test keeps no reference, so the flag shows
  // when the handle's own reference goes away.
  HANDLE h = plat::RegisterHandle(std::make_shared<OtherObject>(&destroyed));
  DWORD n;
  char c;
  EXPECT_FALSE(ReadFile(h, &c, 1, &n, nullptr));
  // A live handle of the wrong kind gives the same error as a dead one.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_NE(plat::LookupHandleAs<OtherObject>(h), nullptr);
  EXPECT_FALSE(destroyed);
  // Closing works for any kind of handle and drops the last reference, so the destructor has run
  // by the time the call returns.
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(plat::LookupHandle(h), nullptr);
}

// ---- MoveFileExW ----

TEST_F(FileHandle, MoveFileExReplacesOnlyWhenAsked) {
  WriteText(P("new.txt"), "new");
  WriteText(P("old.txt"), "old");
  EXPECT_FALSE(MoveFileExW(W(u"new.txt").c_str(), W(u"old.txt").c_str(), 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(
      MoveFileExW(W(u"new.txt").c_str(), W(u"OLD.TXT").c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  // The target was asked for as OLD.TXT, but the entry already there keeps its stored spelling.
  EXPECT_EQ(List(), std::vector<std::string>{"old.txt"});
  EXPECT_EQ(ReadText(P("old.txt")), "new");

  // A second name of the same file: the move ends with one name.
  ASSERT_EQ(::link(P("old.txt").c_str(), P("link.txt").c_str()), 0);
  // POSIX rename does nothing and reports success when both names belong to one file, so a bare
  // rename would leave link.txt in place.
  EXPECT_TRUE(MoveFileExW(W(u"link.txt").c_str(), W(u"old.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(List(), std::vector<std::string>{"old.txt"});

  // Refusals: a read-only or folder target, a folder as the source.
  WriteText(P("a.txt"), "a");
  WriteText(P("ro.txt"), "ro");
  ASSERT_EQ(::chmod(P("ro.txt").c_str(), 0444), 0);
  fs::create_directories(P("dir"));
  fs::create_directories(P("dir2"));
  // In the two rows to b.txt the source exists and the target is free, which leaves the flag as
  // the only reason to refuse.
  struct Case {
    std::u16string src, dst;
    DWORD flags, error;
  } const cases[] = {
      {W(u"a.txt"), W(u"ro.txt"), MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
      {W(u"a.txt"), W(u"dir"), MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
      {W(u"dir2"), W(u"a.txt"), MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
      {W(u"dir2"), W(u"dir"), MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
      {W(u"a.txt"), W(u"b.txt"), MOVEFILE_DELAY_UNTIL_REBOOT, ERROR_INVALID_PARAMETER},
      {W(u"a.txt"), W(u"b.txt"), MOVEFILE_CREATE_HARDLINK, ERROR_INVALID_PARAMETER},
      {W(u"missing.txt"), W(u"a.txt"), MOVEFILE_REPLACE_EXISTING, ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(MoveFileExW(c.src.c_str(), c.dst.c_str(), c.flags)) << U8(c.src) << " -> " << U8(c.dst);
    EXPECT_EQ(GetLastError(), c.error) << U8(c.src) << " -> " << U8(c.dst);
  }
  EXPECT_EQ(ReadText(P("a.txt")), "a");
  EXPECT_EQ(ReadText(P("ro.txt")), "ro");
  // No refused move may use up its source or create b.txt.
  EXPECT_EQ(List(), (std::vector<std::string>{"a.txt", "dir", "dir2", "old.txt", "ro.txt"}));
}

// Movers that place one new target at once, each asked to replace it: every
// move succeeds, whichever finds the name free and whichever finds it taken
// by a move that came between its look and its rename.
TEST_F(FileHandle, MoveFileExReplacingATargetAnotherMovePlacesMeanwhileSucceeds) {
  // The moment between finding the name free and renaming is short, so many threads and rounds are
  // needed to hit it.
  constexpr int kMovers = 8, kRounds = 40;
  for (int round = 0; round < kRounds; ++round) {
    for (int m = 0; m < kMovers; ++m) WriteText(P("part" + std::to_string(m)), std::to_string(m));
    std::atomic<int> ready{0}, failed{0};
    std::vector<std::thread> movers;
    for (int m = 0; m < kMovers; ++m)
      movers.emplace_back([&, m] {
        // Built before the wait, so that nothing but the move itself follows the common start.
        const std::u16string from = W(u"part" + plat::FromUtf8(std::to_string(m)));
        // Every mover starts as the last is ready, so that they meet at the name.
        for (++ready; ready.load() < kMovers;) std::this_thread::yield();
        // Failures are counted here and asserted after the joins, because a fatal assertion inside
        // the thread would leave only the lambda.
        if (!MoveFileExW(from.c_str(), W(u"target").c_str(), MOVEFILE_REPLACE_EXISTING)) ++failed;
      });
    for (std::thread& mover : movers) mover.join();
    ASSERT_EQ(failed.load(), 0) << "round " << round;
    // All eight sources must be gone and one target left, whichever mover came last.
    ASSERT_EQ(List(), std::vector<std::string>{"target"}) << "round " << round;
    // Frees the name again; otherwise only the first round would race to place a new target.
    ASSERT_TRUE(DeleteFileW(W(u"target").c_str()));
  }
}

TEST_F(FileHandle, MoveFileExBetweenVolumesOnlyWithCopyAllowed) {
  struct stat here, shm;
  // Different device numbers mean that a rename between the two folders cannot work, which is what
  // the test needs. On a single file system it would prove nothing and is skipped.
  if (::stat("/dev/shm", &shm) != 0 || ::stat(P().c_str(), &here) != 0 || shm.st_dev == here.st_dev ||
      ::access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second file system";
  std::string tmpl = "/dev/shm/orvida-test-XXXXXX";
  // mkdtemp replaces the X characters in the string itself, so from here on it holds the real
  // folder name that the drive table and the checks use.
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  ASSERT_TRUE(plat::SetDriveTableForTesting(u"E:=" + plat::FromUtf8(tmpl)));

  WriteText(P("a.txt"), "a");
  EXPECT_FALSE(MoveFileExW(W(u"a.txt").c_str(), uR"(E:\a.txt)", 0));
  // Without leave to copy, a move that cannot be a rename is refused and the source stays.
  EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
  EXPECT_TRUE(fs::exists(P("a.txt")));

  WriteText(tmpl + "/b.txt", "old");
  // Leave to copy is not leave to overwrite: the existing target still needs
  // MOVEFILE_REPLACE_EXISTING.
  EXPECT_FALSE(MoveFileExW(W(u"a.txt").c_str(), uR"(E:\b.txt)", MOVEFILE_COPY_ALLOWED));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileExW(W(u"a.txt").c_str(), uR"(E:\b.txt)", MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadText(tmpl + "/b.txt"), "a");
  EXPECT_FALSE(fs::exists(P("a.txt")));
  // The listing shows that the copy left no temporary file beside the target.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(tmpl)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"b.txt"});
  fs::remove_all(tmpl);
}

TEST(CrtTime, Time64IsSecondsSince1970) {
  __time64_t stored = 0;
  // Two readings of the system clock enclose the call, so the test needs no exact value and holds
  // even when a second passes in between.
  std::time_t before = std::time(nullptr);
  __time64_t now = _time64(&stored);
  std::time_t after = std::time(nullptr);
  EXPECT_EQ(stored, now);
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
  EXPECT_GT(now, 1600000000);  // after September 2020
  // The pointer is optional; the time is returned in either case.
  EXPECT_GE(_time64(nullptr), now);
  static_assert(sizeof(__time64_t) == 8);
}

}  // namespace
