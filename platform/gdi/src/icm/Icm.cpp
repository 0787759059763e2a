// The ICC profiles of display DCs and the system's colour folder.
#include "gdi/Icm.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "objects/GdiObjects.h"
#include "ui/Monitors.h"
#include "win32/Paths.h"
#include "win32/WinError.h"

namespace {

bool IcmIsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IcmIsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string IcmColorFolder() {
  const char* env = std::getenv("XDG_DATA_DIRS");
  const std::string dirs = env && *env ? env : "/usr/local/share:/usr/share";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    std::string folder = dirs.substr(start, end - start);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Relative entries are ignored: a data folder must be an absolute path.
    if (!folder.empty() && folder[0] == '/' && IcmIsFolder(folder + "/color/icc")) return folder + "/color/icc";
    start = end + 1;
  }
  return "/usr/share/color/icc";
}

// Copies the text with its zero when *size holds it (counted in bytes or in
// characters), else gives the size needed.
BOOL IcmHandOut(const std::u16string& text, LPWSTR buffer, LPDWORD size, bool countsBytes) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD needed = DWORD((text.size() + 1) * (countsBytes ? sizeof(char16_t) : 1));
  const DWORD capacity = *size;
  if (!buffer || capacity < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  *size = needed;
  return TRUE;
}

}  // namespace

BOOL GetICMProfileW(HDC hdc, LPDWORD pBufSize, LPWSTR pszFilename) {
  std::shared_ptr<plat::gdi::DeviceContext> dc;
  {
    auto& table = plat::gdi::ObjectTable::Get();
    std::lock_guard guard(table.Lock());
    dc = table.DcLocked(hdc);
  }
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!pBufSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string profile;
  if (dc->screen) {
    plat::ui::MonitorEntry monitor;
    // A window's DC: the monitor that shows most of the window.
    const HMONITOR shows = dc->window ? MonitorFromWindow(dc->window, MONITOR_DEFAULTTOPRIMARY) : nullptr;
    if (shows) {
      for (const plat::ui::MonitorEntry& m : plat::ui::Monitors())
        if (m.handle == shows) profile = m.profile;
    } else if (!dc->device.empty()) {
      if (plat::ui::MonitorOfDevice(dc->device, monitor)) profile = monitor.profile;
    } else {
      for (const plat::ui::MonitorEntry& m : plat::ui::Monitors())
        if (m.primary) profile = m.profile;
    }
  }
  const std::optional<std::u16string> windows =
      profile.empty() || !IcmIsFile(profile) ? std::nullopt : plat::ToWindowsPath(profile);
  if (!windows) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  return IcmHandOut(*windows, pszFilename, pBufSize, false);
}

BOOL GetColorDirectoryW(LPCWSTR pMachineName, LPWSTR pBuffer, LPDWORD pdwSize) {
  if (pMachineName && *pMachineName) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const std::optional<std::u16string> windows = plat::ToWindowsPath(IcmColorFolder());
  if (!windows) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  return IcmHandOut(*windows, pBuffer, pdwSize, true);
}
