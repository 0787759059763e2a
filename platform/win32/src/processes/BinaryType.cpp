// GetBinaryTypeW: which files are programs this system runs. The rest of
// the processes area is in Process.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "kernel/Fail.h"
#include "posix/Fd.h"
#include "win32/Paths.h"
#include "win32/Process.h"
#include "win32/WinError.h"

namespace {

// The type of a program by its first bytes; false when they are no program's.
bool BinaryTypeOfStart(const unsigned char* start, ssize_t length, DWORD& type) {
  constexpr unsigned char kElfClass32 = 1, kElfClass64 = 2;
  if (length >= 5 && start[0] == 0x7F && start[1] == 'E' && start[2] == 'L' && start[3] == 'F' &&
      (start[4] == kElfClass32 || start[4] == kElfClass64)) {
    type = start[4] == kElfClass64 ? SCS_64BIT_BINARY : SCS_32BIT_BINARY;
    return true;
  }
  if (length >= 2 && start[0] == '#' && start[1] == '!') {
    type = SCS_POSIX_BINARY;
    return true;
  }
  return false;
}

}  // namespace

BOOL GetBinaryTypeW(LPCWSTR lpApplicationName, LPDWORD lpBinaryType) {
  using plat::detail::FailWith;
  if (!lpApplicationName || !lpBinaryType) return FailWith(ERROR_INVALID_PARAMETER);
  std::string posixPath;
  if (const DWORD e = plat::MapWindowsPath(lpApplicationName, nullptr, &posixPath)) return FailWith(e);
  posix::UniqueFd fd(posix::RetryAfterSignal([&] { return ::open(posixPath.c_str(), O_RDONLY | O_CLOEXEC); }));
  if (!fd) return FailWith(plat::Win32ErrorFromErrno(errno));
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return FailWith(plat::Win32ErrorFromErrno(errno));
  // Windows' test is the file's format; here a program also needs the right to run it.
  if (!S_ISREG(st.st_mode) || ::access(posixPath.c_str(), X_OK) != 0) return FailWith(ERROR_BAD_EXE_FORMAT);
  unsigned char start[5] = {};
  const ssize_t length = posix::ReadFull(fd.Get(), start, sizeof start);
  DWORD type = 0;
  if (!BinaryTypeOfStart(start, length, type)) return FailWith(ERROR_BAD_EXE_FORMAT);
  *lpBinaryType = type;
  return TRUE;
}
