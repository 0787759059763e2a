/*
 * Checks the translation of errno values to Win32 errors and the last-error value that carries
 * them. The table covers the pure mapping, and the other tests cover the stored value, which is
 * separate for each thread, and the helper that maps and stores in one call.
 */
#include "win32/WinError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

// Several errno values may share one Win32 error. The last three rows, -1 among them, show the
// general failure given to values without a closer match.
TEST(WinError, ErrnoMapsToTheWin32ErrorWindowsReports) {
  struct Case {
    int err;
    DWORD win;
  } const cases[] = {
      {0, ERROR_SUCCESS},
      {ENOENT, ERROR_FILE_NOT_FOUND},
      {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {EACCES, ERROR_ACCESS_DENIED},
      {EPERM, ERROR_ACCESS_DENIED},
      {EISDIR, ERROR_ACCESS_DENIED},
      {EBUSY, ERROR_SHARING_VIOLATION},
      {ETXTBSY, ERROR_SHARING_VIOLATION},
      {EAGAIN, ERROR_LOCK_VIOLATION},
      {EEXIST, ERROR_ALREADY_EXISTS},
      {ENOSPC, ERROR_DISK_FULL},
      {EDQUOT, ERROR_DISK_QUOTA_EXCEEDED},
      {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
      {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
      {EINVAL, ERROR_INVALID_PARAMETER},
      {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
      {EBADF, ERROR_INVALID_HANDLE},
      {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
      {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
      {EROFS, ERROR_WRITE_PROTECT},
      {EXDEV, ERROR_NOT_SAME_DEVICE},
      {EIO, ERROR_IO_DEVICE},
      {ELOOP, ERROR_CANT_RESOLVE_FILENAME},
      {ETIMEDOUT, ERROR_TIMEOUT},
      {EPIPE, ERROR_BROKEN_PIPE},
      {ENOSYS, ERROR_NOT_SUPPORTED},
      {ENOTSUP, ERROR_NOT_SUPPORTED},
      {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
      {ECANCELED, ERROR_CANCELLED},
      {EDOM, ERROR_GEN_FAILURE},
      {ECONNREFUSED, ERROR_GEN_FAILURE},
      {-1, ERROR_GEN_FAILURE},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::Win32ErrorFromErrno(c.err), c.win) << "errno " << c.err;
}

TEST(WinError, LastErrorBelongsToTheThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  // Neither error used here, so the check proves that the thread ran and read its own fresh value.
  // The join comes before the reads, which keeps them free of a race.
  DWORD seenInThread = 1234;
  std::thread([&] {
    seenInThread = GetLastError();
    SetLastError(ERROR_DISK_FULL);
  }).join();
  EXPECT_EQ(seenInThread, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(WinError, SetLastErrorFromErrnoSetsAndReturns) {
  EXPECT_EQ(plat::SetLastErrorFromErrno(ENOSPC), ERROR_DISK_FULL);
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
  // Set directly before the call without an argument, which reads errno; a library call in between
  // could change it.
  errno = ENOTEMPTY;
  EXPECT_EQ(plat::SetLastErrorFromErrno(), ERROR_DIR_NOT_EMPTY);
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
}

}  // namespace
