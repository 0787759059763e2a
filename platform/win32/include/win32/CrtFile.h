#pragma once
// The C run time's wide-character file and path functions the system calls,
// on Windows paths, with MSVC's results (0, or -1 with errno, unless said).
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "win32/Export.h"

// C run-time path functions.
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256
typedef int errno_t;
// C run-time file functions.
#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080
// Modes 0 (exists), 2 (write), 4 (read), 6 (both); others EINVAL. A
// read-only file is not writable, also for root; folders are.
WIN32P_API int _waccess(const char16_t* path, int mode);
// _S_IWRITE in pmode clears the read-only attribute, its absence sets it: only
// the owner's write permission changes. A folder keeps its permissions (its
// read-only attribute means nothing to Windows either).
WIN32P_API int _wchmod(const char16_t* path, int pmode);
// DeleteFileW: a read-only file, a folder or a file in use give EACCES.
WIN32P_API int _wremove(const char16_t* path);
// MoveFileExW with MOVEFILE_COPY_ALLOWED: an existing target gives EACCES.
WIN32P_API int _wrename(const char16_t* oldName, const char16_t* newName);
// Opens a file by its Windows path (mode as fopen's, "b" and "t" accepted).
WIN32P_API FILE* _wfopen(const char16_t* path, const char16_t* mode);

// NULL absPath: the result is allocated with malloc and freed by the caller.
WIN32P_API char16_t* _wfullpath(char16_t* absPath, const char16_t* relPath, size_t maxLength);
// Returns 0, EINVAL for a NULL path or an output without size, ERANGE when a
// part does not fit its buffer (every output is then emptied).
WIN32P_API errno_t _wsplitpath_s(const char16_t* path, char16_t* drive, size_t driveSize, char16_t* dir, size_t dirSize,
                                 char16_t* fname, size_t nameSize, char16_t* ext, size_t extSize);

namespace plat {
// The parts _wsplitpath_s cuts a path into, as views of the text (read up to
// its first NUL, as the run time reads it), for callers that would otherwise
// give every part a buffer of the whole path's length.
struct SplitPathParts {
  std::u16string_view drive, dir, name, ext;
};
WIN32P_API SplitPathParts SplitPathView(std::u16string_view path);
}  // namespace plat
