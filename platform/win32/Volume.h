#pragma once
// Drive letters, drive types and the volume that holds a path.
//
// The drives are C: (the POSIX root) and the letters of the drive table
// whose folder exists. A drive's type comes from the file system that holds
// its folder: network file systems are remote, tmpfs and ramfs RAM disks,
// ISO 9660 and UDF CD-ROMs, everything else fixed; a letter that maps to
// nothing has no root directory.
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

// The identity of an open file: the volume serial is the low 32 bits of
// the device number (folded), the file index the inode.
WIN32P_API BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation);
