// DeviceIoControl: a file's compression as the file system's flag.
#include "win32/IoControl.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "kernel/Fail.h"
#include "files/FileObject.h"
#include "win32/HandleObject.h"
#include "win32/WinError.h"

namespace {

using plat::detail::FailWith;

// A file system without the flags (or without this one) answers one of these.
DWORD IoControlFlagError(int err) {
  if (err == ENOTTY || err == EOPNOTSUPP || err == EINVAL || err == ENOSYS) return ERROR_INVALID_FUNCTION;
  if (err == EPERM || err == EACCES) return ERROR_ACCESS_DENIED;
  return plat::Win32ErrorFromErrno(err);
}

// Sets or clears FS_COMPR_FL and reads it back: a file system that takes the
// call but keeps nothing has no compression to switch on.
DWORD IoControlSetCompressionFlag(int fd, bool on) {
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return IoControlFlagError(errno);
  const int wanted = on ? (flags | FS_COMPR_FL) : (flags & ~FS_COMPR_FL);
  if (wanted != flags && ::ioctl(fd, FS_IOC_SETFLAGS, &wanted) != 0) return IoControlFlagError(errno);
  int kept = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &kept) != 0) return IoControlFlagError(errno);
  if (((kept & FS_COMPR_FL) != 0) != on) return ERROR_INVALID_FUNCTION;
  return ERROR_SUCCESS;
}

}  // namespace

BOOL DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize, LPVOID, DWORD,
                     LPDWORD lpBytesReturned, struct _OVERLAPPED* lpOverlapped) {
  if (lpBytesReturned) *lpBytesReturned = 0;
  auto f = plat::LookupHandleAs<plat::detail::FileObject>(hDevice);
  if (!f) return FALSE;
  if (lpOverlapped) return FailWith(ERROR_INVALID_PARAMETER);
  if (dwIoControlCode != FSCTL_SET_COMPRESSION || f->pipe || f->folder) return FailWith(ERROR_INVALID_FUNCTION);
  if (!lpInBuffer || nInBufferSize < sizeof(USHORT)) return FailWith(ERROR_INVALID_PARAMETER);
  USHORT format = 0;
  std::memcpy(&format, lpInBuffer, sizeof format);
  if (format != COMPRESSION_FORMAT_NONE && format != COMPRESSION_FORMAT_DEFAULT && format != COMPRESSION_FORMAT_LZNT1)
    return FailWith(ERROR_INVALID_PARAMETER);
  if (!f->canWrite) return FailWith(ERROR_ACCESS_DENIED);
  if (DWORD e = IoControlSetCompressionFlag(f->fd, format != COMPRESSION_FORMAT_NONE)) return FailWith(e);
  return TRUE;
}
