#pragma once
// Inside the layer: a Windows path argument mapped to its POSIX form, and the
// folder and last component of a POSIX path.
#include <sys/stat.h>

#include <string>

#include "text/TextView.h"
#include "win32/Paths.h"
#include "win32/WinError.h"
#include "win32/WinTypes.h"

namespace plat::detail {

// What the mapping of a path found of its result on the disk, for the call
// that maps it to act on without looking again.
struct MappedEntry {
  enum State { kUnknown, kPresent, kMissing };
  // Set by the caller: the name is most likely missing (the target of a copy
  // or a move), and its folder's index is asked before the name is looked at.
  bool likelyMissing = false;
  State state = kUnknown;
  struct stat status {};  // kPresent: the lstat of the result
  struct statx full {};   // kPresent: the same look as statx gave it (StatusOfMapped)
  // kMissing (no entry of that name in any case): its folder was seen to be a folder.
  bool parentIsFolder = false;
  // kMissing: a folder of the path has no entry of its name in any case in
  // the folder above it, which the mapping saw.
  bool folderMissing = false;
};

// MapWindowsPath, keeping what its looks at the disk found in entry.
DWORD MapWindowsPathLooked(std::u16string_view windowsPath, std::u16string* normalized, std::string* posix,
                           MappedEntry* entry);

// The error Windows gives for a name the mapping found missing, from its
// looks alone: ERROR_FILE_NOT_FOUND in a folder it saw, ERROR_PATH_NOT_FOUND
// when a folder of the path is missing; ERROR_SUCCESS when the looks did not
// tell (the caller looks at the disk).
inline DWORD MappedMissingError(const MappedEntry* seen) {
  if (!seen || seen->state != MappedEntry::kMissing) return ERROR_SUCCESS;
  if (seen->parentIsFolder) return ERROR_FILE_NOT_FOUND;
  if (seen->folderMissing) return ERROR_PATH_NOT_FOUND;
  return ERROR_SUCCESS;
}

// Maps a Windows argument; false (last error set) when it has no POSIX form.
inline bool MapArg(LPCWSTR path, std::u16string& norm, std::string& posix, MappedEntry* entry = nullptr) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (DWORD e = MapWindowsPathLooked(View(path), &norm, &posix, entry)) {
    SetLastError(e);
    return false;
  }
  return true;
}

// The folder of a POSIX path ("/" for a name in the root or without a folder).
inline std::string DirName(const std::string& posix) {
  size_t sep = posix.rfind('/');
  if (sep == std::string::npos || sep == 0) return "/";
  return posix.substr(0, sep);
}

inline std::string BaseName(const std::string& posix) {
  size_t sep = posix.rfind('/');
  return sep == std::string::npos ? posix : posix.substr(sep + 1);
}

}  // namespace plat::detail
