#pragma once
// The private per-user temporary folder as a POSIX path, for the layer's
// own files there (the temporary names, the named semaphores' lock files).
#include <string>

#include "win32/WinTypes.h"

namespace plat {

// $TMPDIR (when absolute) or /tmp, plus orvida-<uid>, made 0700 on first
// use; a Win32 error when it is a link, not a folder, someone else's, or
// cannot be made private.
DWORD PrivateTempFolder(std::string& out);

}  // namespace plat
