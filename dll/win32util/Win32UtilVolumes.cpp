/*
 * Answers questions about drives and volumes: free and total space, the drive list, drive type and
 * mount point. Space queries try GetDiskFreeSpaceExW first and fall back to multiplying cluster
 * counts. Output parameters for sizes are set only on success, and no state is kept between calls.
 */
#include <vector>

#include "win32/FileApi.h"
#include "win32/Handle.h"
#include "win32/Volume.h"
#include "win32/WinError.h"
#include "win32util/Win32Util.h"
#include "win32util/Win32UtilInternal.h"

namespace Win32Util {

using internal::Handle;
using internal::TrimWhite;

bool GetFreeDiskSpace(const std::u16string& path, ULONGLONG& freeBytes) {
  std::u16string root;
  SplitPath(FullPath(path), &root, nullptr, nullptr, nullptr);
  AppendSlash(root);

  // A drive root here is not one volume: folders below it can be other mounts.
  // Ask for the nearest existing folder of the path, which lies on the
  // volume that will hold it, and fall back to the root.
  std::u16string probe = TrimWhite(FullPath(path));
  while (probe.size() > root.size() && !FolderExists(probe)) {
    // Starting at size - 2 skips a trailing backslash, so each round makes probe shorter and the
    // loop ends.
    const size_t sep = probe.find_last_of(u'\\', probe.size() - 2);
    if (sep == std::u16string::npos || sep + 1 < root.size()) break;
    probe.resize(sep + 1);
  }
  if (probe.size() <= root.size() || !FolderExists(probe)) probe = root;

  ULARGE_INTEGER available;
  if (::GetDiskFreeSpaceExW(probe.c_str(), &available, nullptr, nullptr)) {
    // This is the space the calling user may use, which quotas can hold below the volume's free
    // space.
    freeBytes = available.QuadPart;
    return true;
  }
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  // The fallback asks about the root, not about probe.
  if (::GetDiskFreeSpaceW(root.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) {
    freeBytes = static_cast<ULONGLONG>(sectorsPerCluster) * bytesPerSector * freeClusters;
    return true;
  }
  return false;
}

bool GetVolumeSize(const std::u16string& path, ULONGLONG& totalBytes) {
  ULARGE_INTEGER avail, total, free;
  if (GetDiskFreeSpaceExW(path.c_str(), &avail, &total, &free)) {
    totalBytes = total.QuadPart;
    return true;
  }
  DWORD sectorsPerCluster, bytesPerSector, freeClusters, clusters;
  if (!GetDiskFreeSpaceW(path.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) return false;
  totalBytes = static_cast<ULONGLONG>(sectorsPerCluster) * bytesPerSector * clusters;
  return true;
}

std::vector<std::u16string> GetDriveList() {
  std::vector<std::u16string> out;
  // The first call only measures; its answer counts the final NUL.
  const DWORD needed = GetLogicalDriveStringsW(0, nullptr);
  std::vector<char16_t> buf(needed + 1);
  const DWORD n = GetLogicalDriveStringsW(static_cast<DWORD>(buf.size()), buf.data());
  for (DWORD i = 0; i < n && buf[i];) {
    std::u16string d(buf.data() + i);
    i += static_cast<DWORD>(d.size()) + 1;
    out.push_back(d);
  }
  return out;
}

UINT GetDriveType(const std::u16string& path) {
  std::u16string drive;
  SplitPath(path, &drive, nullptr, nullptr, nullptr);
  // GetDriveTypeW wants a root such as C:\, backslash included.
  AppendSlash(drive);
  return GetDriveTypeW(drive.c_str());
}

bool GetVolumeOfPath(const std::u16string& path, std::u16string& mountPoint, std::u16string& volumeName) {
  std::vector<char16_t> buf(32768);
  if (!GetVolumePathNameW(path.c_str(), buf.data(), static_cast<DWORD>(buf.size()))) return false;
  mountPoint = buf.data();
  // Room for a volume name of the form \\?\Volume{GUID}\, which takes 50 characters with its NUL.
  std::vector<char16_t> name(64);
  volumeName = GetVolumeNameForVolumeMountPointW(mountPoint.c_str(), name.data(), static_cast<DWORD>(name.size()))
                   ? std::u16string(name.data())
                   : std::u16string();
  return true;
}

bool GetDriveGeometry(char16_t driveLetter, std::vector<BYTE>& geometry) {
  geometry.clear();
  const char16_t device[] = {u'\\', u'\\', u'.', u'\\', driveLetter, u':', u'\0'};
  Handle h(CreateFileW(device, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  // If the open fails, the last error is the one CreateFileW left.
  if (!h.ok()) return false;
  // A device path never opens here; should it, there is no geometry to ask.
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

}  // namespace Win32Util
