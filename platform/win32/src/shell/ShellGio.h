#pragma once
// Internal to the platform library: what the shell calls take from GIO, kept
// out of every other header.
#include <string>

#include "win32/WinTypes.h"

namespace plat::detail {

enum class TrashResult { kDone, kNoTrash, kFailed };
// Moves a file or folder to the desktop's trash; kNoTrash when its volume has
// none; kFailed with a Win32 error number otherwise.
TrashResult TrashPath(const std::string& posix, DWORD& error);

// The description of a file's content type judged by its name ("JPEG
// image"), or empty when the type is not known.
std::u16string ContentTypeDescription(const std::string& posixName, bool folder);

// The full POSIX path of the default application's program for a file's
// content type judged by its name, or empty when there is none.
std::string DefaultProgramFor(const std::string& posixName);

}  // namespace plat::detail
