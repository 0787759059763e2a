/*
 * Answers the Windows volume calls from POSIX folders, the mount table and udev facts. A root
 * argument is first normalised and mapped to a folder by MapRootArg, then matched to a mount,
 * whose file system type and device facts are turned into Windows drive types, names, serials and
 * flags. Network mounts are recognised from the table before their folder is touched, and slow
 * queries on them run on a detached thread with a time limit. The probe timeout and the mount
 * table file name are process-wide and may be changed from any thread.
 */
#include "win32/Volume.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "win32/Paths.h"
#include "win32/TextConv.h"
#include "volumes/VolumeInternal.h"
#include "win32/WinError.h"
#include "kernel/Fail.h"

using plat::detail::FailWith;

namespace {


bool FolderExists(const std::string& posix) {
  struct stat st;
  return ::stat(posix.empty() ? "/" : posix.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The drive letters whose folder exists, "C:" first, then in letter order.
std::vector<std::u16string> Drives() {
  std::vector<std::u16string> out;
  for (const plat::DriveMapping& m : plat::DriveTable())
    if (m.windows.size() == 2 && m.windows[1] == u':' && FolderExists(m.posix)) out.push_back(m.windows);
  // Sorting brings equal letters together, which std::unique needs to drop a letter that is mapped
  // twice.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

UINT TypeOfFileSystem(const std::string& posix) {
  struct statfs fs;
  if (::statfs(posix.empty() ? "/" : posix.c_str(), &fs) != 0) return DRIVE_NO_ROOT_DIR;
  // f_type is signed, and on a 32-bit build a value such as 0xFF534D42 would be negative; the cast
  // lets it match the cases as written.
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

UINT TypeOfFileSystemName(const std::string& fsType) {
  if (posix::IsNetworkFileSystem(fsType)) return DRIVE_REMOTE;
  if (fsType == "tmpfs" || fsType == "ramfs") return DRIVE_RAMDISK;
  if (fsType == "iso9660" || fsType == "udf") return DRIVE_CDROM;
  return DRIVE_FIXED;
}

// Types without a Windows counterpart keep their Linux name, so ext4 is reported as "ext4".
std::u16string WindowsFileSystemName(const std::string& fsType) {
  if (fsType == "vfat" || fsType == "msdos") return u"FAT32";
  if (fsType == "exfat") return u"exFAT";
  if (fsType == "ntfs" || fsType == "ntfs3" || fsType == "fuseblk") return u"NTFS";
  if (fsType == "iso9660") return u"CDFS";
  if (fsType == "udf") return u"UDF";
  return plat::FromUtf8(fsType);
}

// The normalised root ("X:\" or "\\server\share\") and its POSIX folder.
DWORD MapRootArg(LPCWSTR lpRootPathName, std::u16string& normalized, std::string& posix) {
  // A null root means the drive of the current folder: its first three characters, "C:\" out of
  // "C:\work".
  std::u16string root = lpRootPathName ? std::u16string(lpRootPathName) : plat::CurrentFolder().substr(0, 3);
  // On Windows a bare "C:" names the current folder of that drive, so the backslash is added
  // before normalising to make it the root.
  if (root.size() == 2 && root[1] == u':') root += u'\\';
  normalized = plat::NormalizeWindowsPath(root);
  if (normalized.empty() || normalized.back() != u'\\') return ERROR_INVALID_NAME;
  bool isRoot = normalized.size() == 3 && normalized[1] == u':';
  if (!isRoot && normalized.rfind(u"\\\\", 0) == 0) {
    const size_t server = normalized.find(u'\\', 2);
    // The backslash after the share name must be the last character. In "\\srv\pub\" it is at
    // index 9 of 10 characters, so this is a root; "\\srv\pub\dir\" goes on after it, and "\\srv\"
    // has no share at all.
    isRoot = server != std::u16string::npos && normalized.find(u'\\', server + 1) == normalized.size() - 1;
  }
  if (!isRoot) return ERROR_INVALID_NAME;
  if (plat::MapWindowsPath(normalized, nullptr, &posix) != ERROR_SUCCESS) return ERROR_PATH_NOT_FOUND;
  return ERROR_SUCCESS;
}

// In milliseconds; atomic, so it can be read and set without a lock.
std::atomic<DWORD> g_probeTimeout{5000};

// The size counts UTF-16 units including the closing null, so "DATA" needs 5. When it does not
// fit, the buffer is left untouched.
bool CopyOutIfRoom(const std::u16string& text, LPWSTR buffer, DWORD size) {
  if (!buffer || size < text.size() + 1) return false;
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return true;
}

// The mount table the device monitors watch (empty: the kernel's).
std::mutex g_mountTableLock;
std::string g_mountTableFile;

}  // namespace

// Each drive takes four characters, "C:\" and a null, and one more null closes the list. With C:
// and D: that makes 8 characters: a null or short buffer gets the answer 9, the room needed, and a
// successful copy answers 8, without the last null.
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
  std::u16string normalized;
  std::string posix;
  if (MapRootArg(lpRootPathName, normalized, posix) != ERROR_SUCCESS) return DRIVE_NO_ROOT_DIR;
  // Indexing is in range here, as MapRootArg succeeds only with a non-empty root.
  if (normalized[0] == u'\\') return DRIVE_REMOTE;  // a share is a network drive on Windows
  const std::shared_ptr<const posix::MountTableReading> table = posix::KernelMountTable();
  const std::optional<posix::MountEntry> mount = posix::MountOfPath(table->entries, posix);
  // A network mount answers from the table alone: a hung server cannot block this.
  if (mount && posix::IsNetworkFileSystem(mount->fsType)) return DRIVE_REMOTE;
  if (!FolderExists(posix)) return DRIVE_NO_ROOT_DIR;
  if (!mount) return TypeOfFileSystem(posix);
  // A disk type such as ext4 or vfat does not tell a USB stick from a built-in disk, so
  // DRIVE_FIXED is only provisional and udev's flags are asked next.
  const UINT byType = TypeOfFileSystemName(mount->fsType);
  if (byType != DRIVE_FIXED) return byType;
  const posix::DeviceFacts facts = plat::detail::FactsOfMount(*mount, table->generation).device;
  if (facts.cdrom) return DRIVE_CDROM;
  if (facts.removable) return DRIVE_REMOVABLE;
  return TypeOfFileSystem(posix);
}

BOOL GetVolumeInformationW(LPCWSTR lpRootPathName, LPWSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength, LPDWORD lpFileSystemFlags,
                           LPWSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize) {
  std::u16string normalized;
  std::string posix;
  if (DWORD e = MapRootArg(lpRootPathName, normalized, posix)) return FailWith(e);
  const std::shared_ptr<const posix::MountTableReading> table = posix::KernelMountTable();
  const std::optional<posix::MountEntry> mount = posix::MountOfPath(table->entries, posix);
  const bool network = mount && posix::IsNetworkFileSystem(mount->fsType);
  // The status queries run where a hung network mount cannot hold the caller.
  struct Answer {
    int statResult = -1;
    int statErrno = 0;
    bool isFolder = false;
    struct statvfs vfs {};
    int vfsResult = -1;
    int vfsErrno = 0;
  };
  // Shared with the query rather than kept on the stack: after a timeout this call returns while
  // the query may still be running and writing its answer. The path is captured by value for the
  // same reason.
  auto answer = std::make_shared<Answer>();
  auto query = [answer, path = posix.empty() ? std::string("/") : posix] {
    struct stat st;
    answer->statResult = ::stat(path.c_str(), &st);
    // errno is per thread, so it has to be saved on the thread that made the call.
    answer->statErrno = errno;
    if (answer->statResult != 0) return;
    answer->isFolder = S_ISDIR(st.st_mode);
    answer->vfsResult = ::statvfs(path.c_str(), &answer->vfs);
    answer->vfsErrno = errno;
  };
  if (network) {
    // Also taken when no thread could be started. The answer must not be read on this path, since
    // the query may still be writing to it.
    if (!plat::RunWithTimeout(query, plat::VolumeProbeTimeout())) return FailWith(ERROR_NOT_READY);
  } else {
    query();
  }
  if (answer->statResult != 0) return FailWith(ERROR_PATH_NOT_FOUND);
  if (!answer->isFolder) return FailWith(ERROR_DIRECTORY);
  if (answer->vfsResult != 0) return FailWith(plat::Win32ErrorFromErrno(answer->vfsErrno));

  const std::string fsType = mount ? mount->fsType : std::string();
  std::u16string label;
  DWORD serial = 0;
  if (mount) {
    const plat::detail::MountFacts facts = plat::detail::FactsOfMount(*mount, table->generation);
    serial = facts.serial;
    if (!network) label = plat::FromUtf8(facts.device.label);
  } else {
    // With no mount entry to go by, the serial comes from the device number; it stays 0 if the
    // stat fails.
    struct stat st;
    if (::stat(posix.empty() ? "/" : posix.c_str(), &st) == 0) serial = plat::detail::SerialOfDevice(st.st_dev);
  }
  DWORD flags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
  const bool fat = fsType == "vfat" || fsType == "msdos" || fsType == "exfat";
  if (!fat && fsType != "iso9660" && fsType != "udf") flags |= FILE_SUPPORTS_HARD_LINKS;
  if (fsType.starts_with("ext") || fsType == "xfs" || fsType == "btrfs" || fsType == "ntfs3" || fsType == "f2fs")
    flags |= FILE_PERSISTENT_ACLS;
  // Either source is enough: the flag statvfs reports or the option in the mount table.
  if ((answer->vfs.f_flag & ST_RDONLY) || (mount && mount->readOnly)) flags |= FILE_READ_ONLY_VOLUME;

  if (lpVolumeNameBuffer && !CopyOutIfRoom(label, lpVolumeNameBuffer, nVolumeNameSize))
    return FailWith(ERROR_INSUFFICIENT_BUFFER);
  // Both texts must fit before the numeric results are written, so a short buffer leaves those
  // untouched.
  const std::u16string fsName = WindowsFileSystemName(fsType);
  if (lpFileSystemNameBuffer && !CopyOutIfRoom(fsName, lpFileSystemNameBuffer, nFileSystemNameSize))
    return FailWith(ERROR_INSUFFICIENT_BUFFER);
  if (lpVolumeSerialNumber) *lpVolumeSerialNumber = serial;
  // A file system that reports no name limit is given 255.
  if (lpMaximumComponentLength)
    *lpMaximumComponentLength = static_cast<DWORD>(answer->vfs.f_namemax ? answer->vfs.f_namemax : 255);
  if (lpFileSystemFlags) *lpFileSystemFlags = flags;
  return TRUE;
}

// Finds the topmost folder that is on the same device as the path, which need not exist itself. It
// first climbs to the deepest existing folder, then on while the device number stays the same, but
// not above the drive or share root. The result ends in a backslash.
BOOL GetVolumePathNameW(LPCWSTR lpszFileName, LPWSTR lpszVolumePathName, DWORD cchBufferLength) {
  if (!lpszFileName || !lpszVolumePathName) return FailWith(ERROR_INVALID_PARAMETER);
  std::u16string path = plat::NormalizeWindowsPath(lpszFileName);
  if (path.empty()) return FailWith(ERROR_INVALID_NAME);
  // The drive or share root the path lies under: the walk stops there.
  std::u16string root;
  if (path.size() >= 3 && path[1] == u':') {
    root = path.substr(0, 3);
  } else if (path.rfind(u"\\\\", 0) == 0) {
    const size_t server = path.find(u'\\', 2);
    const size_t share = server == std::u16string::npos ? server : path.find(u'\\', server + 1);
    // "\\srv\pub\dir" gives "\\srv\pub\". A path that ends with the share name has no backslash to
    // find there and gets one added.
    root = share == std::u16string::npos ? path + u"\\" : path.substr(0, share + 1);
  }
  if (root.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
  // Walk up from the deepest existing folder while the device stays the same.
  std::u16string current = path;
  // Both loops rely on the closing backslash: they search from the character before it to find the
  // parent.
  if (current.back() != u'\\') current += u'\\';
  std::string posix;
  struct stat st;
  for (;;) {
    if (plat::MapWindowsPath(current, nullptr, &posix) == ERROR_SUCCESS &&
        ::stat(posix.empty() ? "/" : posix.c_str(), &st) == 0)
      break;
    // At the root there is no parent left to try, so the path fails as a whole.
    if (current.size() <= root.size()) return FailWith(ERROR_PATH_NOT_FOUND);
    // Cuts the last component and keeps the backslash before it: "C:\a\b\" becomes "C:\a\".
    current.resize(current.rfind(u'\\', current.size() - 2) + 1);
  }
  while (current.size() > root.size()) {
    std::u16string parent = current.substr(0, current.rfind(u'\\', current.size() - 2) + 1);
    struct stat pst;
    // If a volume is mounted at the folder of "D:\data\", the parent "D:\" has another device
    // number and the walk ends with "D:\data\". An unmapped or unreadable parent ends it too.
    if (plat::MapWindowsPath(parent, nullptr, &posix) != ERROR_SUCCESS ||
        ::stat(posix.empty() ? "/" : posix.c_str(), &pst) != 0 || pst.st_dev != st.st_dev)
      break;
    current = parent;
  }
  if (!CopyOutIfRoom(current, lpszVolumePathName, cchBufferLength)) return FailWith(ERROR_FILENAME_EXCED_RANGE);
  return TRUE;
}

// Fails whatever the arguments and leaves the buffer alone, so callers have to manage without a
// volume GUID name.
BOOL GetVolumeNameForVolumeMountPointW(LPCWSTR, LPWSTR, DWORD) { return FailWith(ERROR_NOT_SUPPORTED); }

void plat::SetMountTableFileForTesting(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mountTableLock);
  g_mountTableFile = path;
}

std::string plat::MountTableFile() {
  std::lock_guard<std::mutex> lock(g_mountTableLock);
  return g_mountTableFile;
}

void plat::ForgetVolumesForTesting() { posix::ForgetKernelMountTable(); }

DWORD plat::VolumeProbeTimeout() { return g_probeTimeout.load(); }
void plat::SetVolumeProbeTimeout(DWORD milliseconds) { g_probeTimeout = milliseconds; }

// Returns true once work has ended within the time, even if it ended by an exception. False means
// that it is still running or was never started. The thread is detached and cannot be cancelled,
// so work must own everything it uses and not refer to the caller's locals.
bool plat::RunWithTimeout(std::function<void()> work, DWORD timeoutMs) {
  struct State {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
  };
  // Held by both sides, so the lock and the condition outlive whichever of them finishes first.
  auto state = std::make_shared<State>();
  try {
    std::thread([state, work = std::move(work)] {
      // An exception leaving the thread function would end the whole process, so it stops here and
      // the work still counts as finished.
      try {
        work();
      } catch (...) {
      }
      std::lock_guard<std::mutex> lock(state->lock);
      state->finished = true;
      state->done.notify_all();
    }).detach();
  } catch (...) {
    return false;  // no thread to run it on
  }
  std::unique_lock<std::mutex> lock(state->lock);
  // The predicate covers work that finished before the wait began as well as spurious wake-ups; on
  // a timeout its last value is the result.
  return state->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return state->finished; });
}

bool plat::FolderReachable(const std::string& posix, DWORD timeoutMs) {
  // A stat that returns after the timeout still writes its result, so the flag is shared with the
  // worker.
  auto ok = std::make_shared<std::atomic<bool>>(false);
  const bool answered = RunWithTimeout(
      [ok, path = posix.empty() ? std::string("/") : posix] {
        struct stat st;
        *ok = ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      },
      timeoutMs);
  // False covers a missing folder, a path that is no folder, and an answer that came too late.
  return answered && ok->load();
}
