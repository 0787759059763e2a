#pragma once
// The write-aside save: a file is written under a temporary name in its
// target's folder and takes the target's place only once it is complete and
// on disc, so a failure at any point leaves an existing file as it was.
#include <functional>
#include <string>

#include "win32/WinString.h"

namespace plat::img::save {

// Writes the file at the Windows path through write(descriptor, the
// temporary file's POSIX path, error), which fills the open descriptor (read
// and write) and may rewrite the file by its path. An existing target keeps
// its permission bits; keepExisting makes an existing target a failure.
// False with the reason; the temporary file never stays behind.
bool WriteAside(const CString& path, bool keepExisting,
                const std::function<bool(int fd, const std::string& tempPosix, CString& error)>& write,
                CString& error);

// Whether a failure of this save was asked for (FailNextSaveForTesting); asked once.
bool TakeInjectedSaveFailure();

}  // namespace plat::img::save
