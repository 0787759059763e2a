#pragma once
// Inside the layer: the Win32 error for a failed call on a path.
#include <cerrno>
#include <string_view>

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

}  // namespace plat::detail
