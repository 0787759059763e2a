#pragma once
// Drive letters, drive types, volume information and device arrival.
//
// The drives are C: (the POSIX root) and the letters of the drive table
// whose folder exists. A drive's type comes from the mount that holds its
// folder (the kernel's mount table, and udev for the device behind it):
// network file systems are remote, tmpfs and ramfs RAM disks, ISO 9660, UDF
// and optical drives CD-ROMs, disks that udev marks removable removable,
// everything else fixed; a letter that maps to nothing has no root
// directory. A mount on a network file system is never touched by a call
// that could hang on it without a time-out (VolumeProbeTimeout).
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "win32/Export.h"
#include "win32/SystemTime.h"
#include "win32/WinTypes.h"

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

// "C:\", "D:\", ... each ended by a NUL, the list by another. Returns the
// characters written without the final NUL, or the size needed (with it)
// when the buffer is too small.
WIN32P_API DWORD GetLogicalDriveStringsW(DWORD nBufferLength, LPWSTR lpBuffer);
// The type of the drive or share whose root the path names (null: the
// current drive). A path that is not a root gives DRIVE_NO_ROOT_DIR, as on Windows.
WIN32P_API UINT GetDriveTypeW(LPCWSTR lpRootPathName);
// The Windows form of the mount point of the volume that holds the path,
// ending in a backslash (for a path mapped below a drive, never above it).
WIN32P_API BOOL GetVolumePathNameW(LPCWSTR lpszFileName, LPWSTR lpszVolumePathName, DWORD cchBufferLength);

// File-system flags of GetVolumeInformationW.
#define FILE_CASE_SENSITIVE_SEARCH 0x00000001
#define FILE_CASE_PRESERVED_NAMES 0x00000002
#define FILE_UNICODE_ON_DISK 0x00000004
#define FILE_PERSISTENT_ACLS 0x00000008
#define FILE_READ_ONLY_VOLUME 0x00080000
#define FILE_SUPPORTS_HARD_LINKS 0x00400000

// The volume whose root is given ("C:\", "D:\", "\\server\share\"; null:
// the current drive): its label (from udev; empty when none is known), its
// serial number (the FAT or exFAT serial, the low half of an NTFS serial, a
// value folded from the UUID of other file systems, one derived from the
// source of a network share, else the device number folded to 32 bits; the
// same number GetFileInformationByHandle gives for files on it), the longest
// name it allows, its flags and its file system's name (FAT32, exFAT, NTFS,
// CDFS and UDF by their Windows names, others by their Linux names). Any
// output may be null. A path that is not a root: ERROR_INVALID_NAME; an
// unmapped drive: ERROR_PATH_NOT_FOUND; a network mount that does not answer
// within VolumeProbeTimeout: ERROR_NOT_READY; a buffer too small:
// ERROR_INSUFFICIENT_BUFFER.
WIN32P_API BOOL GetVolumeInformationW(LPCWSTR lpRootPathName, LPWSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                                      LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                                      LPDWORD lpFileSystemFlags, LPWSTR lpFileSystemNameBuffer,
                                      DWORD nFileSystemNameSize);

// Volume GUID names are not kept here: fails with ERROR_NOT_SUPPORTED.
WIN32P_API BOOL GetVolumeNameForVolumeMountPointW(LPCWSTR lpszVolumeMountPoint, LPWSTR lpszVolumeName,
                                                  DWORD cchBufferLength);

typedef struct _BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;

// The identity of an open file: the volume serial is that of
// GetVolumeInformationW for its volume, the file index the inode.
WIN32P_API BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);

// Device notifications, as WM_DEVICECHANGE carries them.
#define DBT_DEVNODES_CHANGED 0x0007
#define DBT_DEVICEARRIVAL 0x8000
#define DBT_DEVICEREMOVECOMPLETE 0x8004
#define DBT_DEVTYP_VOLUME 0x00000002

typedef struct _DEV_BROADCAST_HDR {
  DWORD dbch_size;
  DWORD dbch_devicetype;
  DWORD dbch_reserved;
} DEV_BROADCAST_HDR, *PDEV_BROADCAST_HDR;

typedef struct _DEV_BROADCAST_VOLUME {
  DWORD dbcv_size;
  DWORD dbcv_devicetype;
  DWORD dbcv_reserved;
  DWORD dbcv_unitmask;  // bit 0 is A:, bit 25 Z:
  WORD dbcv_flags;
} DEV_BROADCAST_VOLUME, *PDEV_BROADCAST_VOLUME;

namespace plat {

// How long a call waits for a network mount to answer before it gives up
// (milliseconds; 5,000 unless set).
WIN32P_API DWORD VolumeProbeTimeout();
WIN32P_API void SetVolumeProbeTimeout(DWORD milliseconds);

// Runs the work on a thread of its own and waits for it at most the
// time-out: true when it finished in time. Work that hangs (a stat on a
// network mount whose server is gone) is left to finish on its own thread,
// so it must own everything it touches; the caller is never held longer.
WIN32P_API bool RunWithTimeout(std::function<void()> work, DWORD timeoutMs);

// Whether a POSIX folder answers a status query within the time-out.
WIN32P_API bool FolderReachable(const std::string& posix, DWORD timeoutMs);

// The serial number a volume with this UUID gets (see GetVolumeInformationW).
WIN32P_API DWORD VolumeSerialOfUuid(std::string_view uuid, std::string_view fsType);

// The volume functions keep what the mount table and udev tell of each mount
// until the kernel marks a change of the table or udev announces one of a
// block device; this makes the next call read them again regardless (to
// time a first call).
WIN32P_API void ForgetVolumesForTesting();

// The mount table the device monitor watches: the kernel's (empty, the
// default) or a file in mountinfo form that a test writes. Read by monitors
// when they start; the volume functions always read the kernel's table.
WIN32P_API void SetMountTableFileForTesting(const std::string& path);
WIN32P_API std::string MountTableFile();

// Hears volumes arrive and go, in place of the hidden window's
// WM_DEVICECHANGE: a new mount gives DBT_DEVICEARRIVAL, an unmount
// DBT_DEVICEREMOVECOMPLETE, with a DEV_BROADCAST_VOLUME whose unit mask
// names the drive letters mapped to that mount point (no data when none is);
// a mount whose device or options changed gives DBT_DEVNODES_CHANGED. The
// callback runs on the monitor's own thread; it may not destroy the monitor.
class WIN32P_API DeviceChangeMonitor {
 public:
  using Callback = std::function<void(UINT eventType, const DEV_BROADCAST_HDR* data)>;
  explicit DeviceChangeMonitor(Callback callback);
  // Stops the thread and waits for it.
  ~DeviceChangeMonitor();
  DeviceChangeMonitor(const DeviceChangeMonitor&) = delete;
  DeviceChangeMonitor& operator=(const DeviceChangeMonitor&) = delete;
  // False when the table could not be watched (no notifications come).
  bool Running() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
