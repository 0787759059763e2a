// The output profiles and colour management of DCs (over LittleCMS), the
// ICC profiles of display DCs and the system's colour folder.
#include "gdi/Icm.h"

#include <lcms2.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "objects/GdiObjects.h"
#include "ui/Monitors.h"
#include "win32/Paths.h"
#include "win32/WinError.h"

namespace {

// Gives DCs an ICC output profile and answers which profile or colour folder applies.
// SetICMProfileW builds a LittleCMS transform from a profile file and stores it in the DC with the
// file's name; TransformColor runs a single colour through such a transform. GetICMProfileW
// returns the stored name first and otherwise looks for the profile of a monitor. DC lookups and
// changes to the colour settings happen under the object table's lock, while files are opened
// outside it. Failures are reported through SetLastError.
bool IcmIsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IcmIsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Takes the first absolute entry of XDG_DATA_DIRS that has a color/icc folder. An unset or empty
// variable falls back to the two standard folders, and the last return covers the case where none
// of them has one.
std::string IcmColorFolder() {
  const char* env = std::getenv("XDG_DATA_DIRS");
  const std::string dirs = env && *env ? env : "/usr/local/share:/usr/share";
  size_t start = 0;
  while (start <= dirs.size()) {
    // With no further colon find gives npos, which min cuts to the end of the string; start then
    // passes the size and the loop ends.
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
  // Ten characters need 11 with the zero, or 22 when counted in bytes.
  const DWORD needed = DWORD((text.size() + 1) * (countsBytes ? sizeof(char16_t) : 1));
  const DWORD capacity = *size;
  // A null buffer is a way to ask for the size: it is written, but the call still returns FALSE
  // with ERROR_INSUFFICIENT_BUFFER.
  if (!buffer || capacity < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  *size = needed;
  return TRUE;
}

// The shared pointer keeps the DC object alive after the lock is released, but its changeable
// fields still have to be read under the lock.
std::shared_ptr<plat::gdi::DeviceContext> IcmDc(HDC hdc) {
  auto& table = plat::gdi::ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

}  // namespace

// Made without LittleCMS's one-colour cache, so that any thread may use it.
struct plat::gdi::ColorTransform {
  // Takes ownership of the handle. Copying is disabled because two owners would delete the same
  // transform.
  explicit ColorTransform(cmsHTRANSFORM made) : transform(made) {}
  ~ColorTransform() { cmsDeleteTransform(transform); }
  ColorTransform(const ColorTransform&) = delete;
  ColorTransform& operator=(const ColorTransform&) = delete;
  cmsHTRANSFORM transform;
};

COLORREF plat::gdi::TransformColor(const ColorTransform& transform, COLORREF color) {
  // The bytes are laid out as red, green, blue to match TYPE_RGB_8; the top byte of the COLORREF
  // is not carried over.
  const BYTE in[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
  BYTE out[3] = {in[0], in[1], in[2]};
  cmsDoTransform(transform.transform, in, out, 1);
  return RGB(out[0], out[1], out[2]);
}

int SetICMMode(HDC hdc, int mode) {
  auto& table = plat::gdi::ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  auto dc = table.DcLocked(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // A query returns the mode and changes nothing; setting returns the mode before the change, and
  // 0 means failure.
  if (mode == ICM_QUERY) return dc->icmMode;
  if (mode != ICM_ON && mode != ICM_OFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const int before = dc->icmMode;
  dc->icmMode = mode;
  return before;
}

BOOL SetICMProfileW(HDC hdc, LPWSTR lpFileName) {
  // An early check only, so that a bad handle is reported before any file is touched. The DC is
  // not kept.
  if (!IcmDc(hdc)) return FALSE;
  const auto posix =
      lpFileName ? plat::ToPosixPath(reinterpret_cast<const char16_t*>(lpFileName)) : std::nullopt;
  if (!posix || !IcmIsFile(*posix)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  cmsHPROFILE profile = cmsOpenProfileFromFile(posix->c_str(), "r");
  cmsHTRANSFORM made = nullptr;
  if (profile) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    // An RGB profile is the direct target. Another kind, such as CMYK, would not yield three RGB
    // bytes, so colours go through it and back to sRGB, which still shows the effect of its gamut.
    if (cmsGetColorSpace(profile) == cmsSigRgbData) {
      made = cmsCreateTransform(srgb, TYPE_RGB_8, profile, TYPE_RGB_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    } else {
      cmsHPROFILE through[3] = {srgb, profile, srgb};
      made = cmsCreateMultiprofileTransform(through, 3, TYPE_RGB_8, TYPE_RGB_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    }
    cmsCloseProfile(srgb);
    // A finished transform no longer needs the profiles it was made from.
    cmsCloseProfile(profile);
  }
  // Reached both when the file is not a readable profile and when no transform could be made from
  // it.
  if (!made) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  auto transform = std::make_shared<const plat::gdi::ColorTransform>(made);
  auto& table = plat::gdi::ObjectTable::Get();
  std::lock_guard guard(table.Lock());
  // Looked up again because the DC may have been deleted while the file was read without the lock.
  auto dc = table.DcLocked(hdc);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  dc->icmTransform = std::move(transform);
  // The caller's own spelling of the path is kept, and GetICMProfileW hands back just that.
  dc->icmProfile = reinterpret_cast<const char16_t*>(lpFileName);
  return TRUE;
}

BOOL GetICMProfileW(HDC hdc, LPDWORD pBufSize, LPWSTR pszFilename) {
  std::shared_ptr<plat::gdi::DeviceContext> dc = IcmDc(hdc);
  if (!dc) return FALSE;
  if (!pBufSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string own;
  {
    std::lock_guard guard(plat::gdi::ObjectTable::Get().Lock());
    own = dc->icmProfile;
  }
  if (!own.empty()) return IcmHandOut(own, pszFilename, pBufSize, false);
  std::string profile;
  // Only a screen DC can fall back on a monitor: the one showing its window, else its named
  // device, else the primary. Other DCs without a profile of their own end in
  // ERROR_FILE_NOT_FOUND.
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
  // Only the local machine is served, named by null or an empty string.
  if (pMachineName && *pMachineName) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const std::optional<std::u16string> windows = plat::ToWindowsPath(IcmColorFolder());
  if (!windows) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  // This size is counted in bytes, unlike the one in GetICMProfileW, which is in characters.
  return IcmHandOut(*windows, pBuffer, pdwSize, true);
}
