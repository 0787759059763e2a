#pragma once
// Inside the layer: the Win32 error for a failed call on a path, and the
// errno for a Win32 error where a call answers in errno.
#include <cerrno>
#include <string_view>

#include "files/MappedPath.h"
#include "win32/Paths.h"
#include "win32/WinError.h"

namespace plat::detail {

// A missing name (ENOENT), or a name used as a folder that is no folder
// (ENOTDIR), tells whether its folder exists: ERROR_FILE_NOT_FOUND when it
// does, ERROR_PATH_NOT_FOUND when a folder of the path is missing.
inline DWORD PathError(int err, std::u16string_view norm) {
  if (err == ENOENT || err == ENOTDIR) return MissingPathError(norm);
  return Win32ErrorFromErrno(err);
}

// The same for the result of a mapping that found it missing (seen), with
// nothing of the call between: its looks tell which, without looking again.
inline DWORD PathError(int err, std::u16string_view norm, const MappedEntry* seen) {
  if (err == ENOENT)
    if (const DWORD known = MappedMissingError(seen)) return known;
  return PathError(err, norm);
}

// The errno a Win32 error stands for (EINVAL for any other).
inline int ErrnoForWin32(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE: return ENOENT;
    default: return EINVAL;
  }
}

}  // namespace plat::detail
