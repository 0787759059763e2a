/*
 * Answers which drive letters exist, what kind of file system backs a drive or share, and where
 * the volume holding a path begins. Windows paths are normalized, mapped to POSIX paths and then
 * put to stat or statfs; the code keeps no state of its own between calls. A mapped path may be
 * empty, which stands for the POSIX root, so each system call substitutes "/". The BOOL functions
 * report failure through the last error, while the drive type query answers DRIVE_NO_ROOT_DIR.
 */
#include "win32/Volume.h"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "win32/Paths.h"
#include "win32/WinError.h"

namespace {

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// stat follows symbolic links, so a link to a folder counts as a folder.
bool IsFolder(const std::string& posix) {
  struct stat st;
  return ::stat(posix.empty() ? "/" : posix.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The drive letters whose folder exists, "C:" first, then in letter order.
std::vector<std::u16string> Drives() {
  std::vector<std::u16string> out;
  for (const plat::DriveMapping& m : plat::DriveTable())
    if (m.windows.size() == 2 && m.windows[1] == u':' && IsFolder(m.posix)) out.push_back(m.windows);
  std::sort(out.begin(), out.end());
  // unique drops only neighbouring duplicates and therefore relies on the sort before it.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Classifies by the file system's magic number alone, so DRIVE_REMOVABLE is never returned: a USB
// stick with an ordinary file system counts as fixed.
UINT TypeOfFileSystem(const std::string& posix) {
  struct statfs fs;
  if (::statfs(posix.empty() ? "/" : posix.c_str(), &fs) != 0) return DRIVE_NO_ROOT_DIR;
  // The cast keeps numbers with the top bit set, such as 0xFF534D42, from comparing as negative
  // where f_type is a signed 32-bit type.
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969:      // NFS
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x517B:      // SMB
    case 0x564C:      // NCP
    case 0x65735546:  // FUSE (sshfs and the like)
      return DRIVE_REMOTE;
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
      return DRIVE_RAMDISK;
    case 0x9660:      // ISO 9660
    case 0x15013346:  // UDF
      return DRIVE_CDROM;
    default:
      return DRIVE_FIXED;
  }
}

// size counts characters including the terminator: "C:\" needs 4. On failure the buffer is not
// touched.
bool CopyOut(const std::u16string& text, LPWSTR buffer, DWORD size) {
  if (!buffer || size < text.size() + 1) return false;
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return true;
}

}  // namespace

// With C: and D: the list is 8 characters, 4 for each drive, and needs a buffer of 9. A buffer of
// 9 gives the result 8, a smaller one gives 9, so a result above nBufferLength means nothing was
// written.
DWORD GetLogicalDriveStringsW(DWORD nBufferLength, LPWSTR lpBuffer) {
  std::u16string all;
  for (const std::u16string& d : Drives()) {
    all += d;
    all += u'\\';
    all += u'\0';
  }
  if (!lpBuffer || nBufferLength < all.size() + 1) return static_cast<DWORD>(all.size() + 1);
  std::memcpy(lpBuffer, all.data(), all.size() * sizeof(char16_t));
  lpBuffer[all.size()] = u'\0';
  return static_cast<DWORD>(all.size());
}

UINT GetDriveTypeW(LPCWSTR lpRootPathName) {
  std::u16string root = lpRootPathName ? std::u16string(lpRootPathName) : plat::CurrentFolder().substr(0, 3);
  // A bare "D:" means the drive's current folder on Windows; the backslash makes it the root.
  if (root.size() == 2 && root[1] == u':') root += u'\\';
  const std::u16string normalized = plat::NormalizeWindowsPath(root);
  if (normalized.empty() || normalized.back() != u'\\') return DRIVE_NO_ROOT_DIR;
  // Only a root: "X:\" or "\\server\share\".
  bool isRoot = normalized.size() == 3 && normalized[1] == u':';
  if (!isRoot && normalized.rfind(u"\\\\", 0) == 0) {
    const size_t server = normalized.find(u'\\', 2);
    // In "\\srv\data\" the separator after the server is at index 5 and the next at 10, the last
    // character, so it is a root. In "\\srv\data\x\" index 10 is not the last, so it is not.
    isRoot = server != std::u16string::npos && normalized.find(u'\\', server + 1) == normalized.size() - 1;
  }
  if (!isRoot) return DRIVE_NO_ROOT_DIR;
  std::string posix;
  if (plat::MapWindowsPath(normalized, nullptr, &posix) != ERROR_SUCCESS || !IsFolder(posix)) return DRIVE_NO_ROOT_DIR;
  if (normalized[0] == u'\\') return DRIVE_REMOTE;  // a share is a network drive on Windows
  return TypeOfFileSystem(posix);
}

BOOL GetVolumePathNameW(LPCWSTR lpszFileName, LPWSTR lpszVolumePathName, DWORD cchBufferLength) {
  if (!lpszFileName || !lpszVolumePathName) return Fail(ERROR_INVALID_PARAMETER);
  std::u16string path = plat::NormalizeWindowsPath(lpszFileName);
  if (path.empty()) return Fail(ERROR_INVALID_NAME);
  // The drive or share root the path lies under: the walk stops there.
  std::u16string root;
  if (path.size() >= 3 && path[1] == u':') {
    root = path.substr(0, 3);
  } else if (path.rfind(u"\\\\", 0) == 0) {
    const size_t server = path.find(u'\\', 2);
    const size_t share = server == std::u16string::npos ? server : path.find(u'\\', server + 1);
    root = share == std::u16string::npos ? path + u"\\" : path.substr(0, share + 1);
  }
  if (root.empty()) return Fail(ERROR_PATH_NOT_FOUND);
  // Walk up from the deepest existing folder while the device stays the same.
  std::u16string current = path;
  if (current.back() != u'\\') current += u'\\';
  std::string posix;
  struct stat st;
  for (;;) {
    if (plat::MapWindowsPath(current, nullptr, &posix) == ERROR_SUCCESS &&
        ::stat(posix.empty() ? "/" : posix.c_str(), &st) == 0)
      break;
    if (current.size() <= root.size()) return Fail(ERROR_PATH_NOT_FOUND);
    // current always ends in a backslash, and the search starts before it: "C:\a\b\" has size 7,
    // the backslash at index 4 is found, and "C:\a\" remains. The path itself need not exist, only
    // some folder above it.
    current.resize(current.rfind(u'\\', current.size() - 2) + 1);
  }
  while (current.size() > root.size()) {
    std::u16string parent = current.substr(0, current.rfind(u'\\', current.size() - 2) + 1);
    struct stat pst;
    if (plat::MapWindowsPath(parent, nullptr, &posix) != ERROR_SUCCESS ||
        ::stat(posix.empty() ? "/" : posix.c_str(), &pst) != 0 || pst.st_dev != st.st_dev)
      break;
    current = parent;
  }
  if (!CopyOut(current, lpszVolumePathName, cchBufferLength)) return Fail(ERROR_FILENAME_EXCED_RANGE);
  return TRUE;
}

BOOL GetVolumeNameForVolumeMountPointW(LPCWSTR, LPWSTR, DWORD) { return Fail(ERROR_NOT_SUPPORTED); }
