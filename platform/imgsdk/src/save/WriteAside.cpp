/*
 * Checks the target path, has the caller's callback fill a temporary file in the same folder, then
 * moves that file over the target. Early returns rely on two scope guards to undo what was set up
 * so far. The injected-failure flag is separate: WriteAside does not read it, so a caller has to
 * ask TakeInjectedSaveFailure itself.
 */
#include "save/WriteAside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "imgsdk/ImagingCodec.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"
#include "win32/ScopeExit.h"

namespace plat::img::save {

namespace {

std::atomic<bool> g_writeAsideFailNext{false};

CString WriteAsideFolderOf(const std::u16string& path) {
  const size_t separator = path.rfind(u'\\');
  return CString(std::u16string_view(path).substr(0, separator + 1));
}

}  // namespace

bool WriteAside(const CString& path, bool keepExisting,
                const std::function<bool(int fd, const std::string& tempPosix, CString& error)>& write,
                CString& error) {
  const std::u16string full = NormalizeWindowsPath(std::u16string_view(path.GetString()));
  const size_t separator = full.rfind(u'\\');
  const std::optional<std::string> posix = ToPosixPath(full);
  // A path without a backslash gives no folder for the temporary file, and one that ends in a
  // backslash names no file.
  if (full.empty() || separator == std::u16string::npos || separator + 1 == full.size() || !posix) {
    error = u"the path is not valid";
    return false;
  }
  struct stat existing {};
  const bool exists = ::stat(posix->c_str(), &existing) == 0;
  if (exists && keepExisting) {
    error = u"the file exists and is kept";
    return false;
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    error = u"the path is not a file";
    return false;
  }
  char16_t temp[MAX_PATH + 1] = {};
  // With 0 as the number, GetTempFileNameW creates the file it names, so the open below needs no
  // O_CREAT.
  if (::GetTempFileNameW(WriteAsideFolderOf(full), u"ORV", 0, temp) == 0) {
    error = u"the file's folder cannot be written";
    return false;
  }
  bool placed = false;
  auto removeTemp = MakeScopeExit([&] {
    if (!placed) ::DeleteFileW(temp);
  });
  const std::optional<std::string> tempPosix = ToPosixPath(std::u16string_view(temp));
  const int fd = tempPosix ? OpenPosixFile(std::u16string_view(temp), O_RDWR | O_TRUNC) : -1;
  if (fd < 0) {
    error = u"the file's folder cannot be written";
    return false;
  }
  bool open = true;
  // Guards run in reverse order of declaration, so the descriptor is closed before removeTemp
  // deletes the file.
  auto closeFd = MakeScopeExit([&] {
    if (open) ::close(fd);
  });
  if (exists) ::fchmod(fd, existing.st_mode & 07777);
  if (!write(fd, *tempPosix, error)) return false;
  // Cleared before the explicit close, or the guard would close the same descriptor number again.
  open = false;
  const bool synced = ::fsync(fd) == 0;
  // close comes first in the condition so that it runs even after a failed fsync.
  if (!(::close(fd) == 0 && synced)) {
    error = u"the file could not be written";
    return false;
  }
  if (!::MoveFileExW(temp, full.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = u"the file cannot be replaced";
    return false;
  }
  placed = true;
  return true;
}

bool TakeInjectedSaveFailure() { return g_writeAsideFailNext.exchange(false); }

}  // namespace plat::img::save

namespace plat::img {

void FailNextSaveForTesting() { save::g_writeAsideFailNext = true; }

}  // namespace plat::img
