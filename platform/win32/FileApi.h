#pragma once
// The Win32 file functions the system calls, on Windows paths, through the
// path mapping of Paths.h. Results and last errors are those of Windows.
#include <string_view>

#include "win32/Export.h"
#include "win32/WinTypes.h"

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_DEVICE 0x00000040
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

// The private per-user temporary folder (mode 0700, created on first use), in
// folder form with a trailing backslash. Returns the length without the
// terminator, or the size needed including it when the buffer is too small; 0 on failure.
WIN32P_API DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
// pathName\ + the first three characters of the prefix + the number in
// upper-case hexadecimal without leading zeros (1 to 4 digits, as Windows
// writes it: "RKT1A.tmp") + ".tmp". Only the low 16 bits of uUnique count.
// uUnique 0: a free number is chosen (starting from the clock) and the empty
// file is created; ERROR_FILE_EXISTS when all 65535 are taken, ERROR_DIRECTORY
// when the folder does not exist. Otherwise only the name is made. Returns
// the number used, 0 on failure. The buffer holds MAX_PATH characters.
WIN32P_API UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName);

// Files and symbolic links only: a folder or a read-only file gives ERROR_ACCESS_DENIED.
WIN32P_API BOOL DeleteFileW(LPCWSTR lpFileName);
// Copies content, permission bits and the time of last write. The copy is
// written aside and renamed into place, so an existing target stays whole
// until the new one is complete. bFailIfExists: ERROR_FILE_EXISTS, even for a
// target that appears meanwhile. A read-only target or a folder:
// ERROR_ACCESS_DENIED; the source itself: ERROR_SHARING_VIOLATION.
WIN32P_API BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
// Never replaces an existing target (ERROR_ALREADY_EXISTS), except the same
// file under a name that differs in case; files move between volumes, folders do not.
WIN32P_API BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);

// Returns the length without terminator, or the size needed including the
// terminator when the buffer is too small; 0 on failure. *lpFilePart points at
// the last component (NULL when the path ends in a backslash).
WIN32P_API DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart);

// READONLY (no write permission for the owner), HIDDEN (a name starting with
// '.'), DIRECTORY, REPARSE_POINT (symbolic link); NORMAL when none applies.
WIN32P_API DWORD GetFileAttributesW(LPCWSTR lpFileName);

// The volume of an existing folder (NULL: the current folder); a missing
// folder gives ERROR_PATH_NOT_FOUND, a file ERROR_DIRECTORY. Any output may be
// NULL. The short form reports 512-byte sectors and caps cluster counts at 0xFFFFFFFF.
WIN32P_API BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                    PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes);
WIN32P_API BOOL GetDiskFreeSpaceW(LPCWSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                                  LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters);

namespace plat {
// Opens a Windows path as a file descriptor with open(2) flags (O_CLOEXEC is
// always added), refusing what Windows refuses: a folder, a FIFO or a socket,
// and writing or truncating a read-only file (all ERROR_ACCESS_DENIED);
// O_CREAT|O_EXCL on an existing file gives ERROR_FILE_EXISTS. Returns -1 with
// errno and the last error set.
WIN32P_API int OpenPosixFile(std::u16string_view path, int flags, unsigned mode = 0666);
}  // namespace plat

// C run-time path functions.
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256
typedef int errno_t;
// NULL absPath: the result is allocated with malloc and freed by the caller.
WIN32P_API char16_t* _wfullpath(char16_t* absPath, const char16_t* relPath, size_t maxLength);
// Returns 0, EINVAL for a NULL path or an output without size, ERANGE when a
// part does not fit its buffer (every output is then emptied).
WIN32P_API errno_t _wsplitpath_s(const char16_t* path, char16_t* drive, size_t driveSize, char16_t* dir, size_t dirSize,
                                 char16_t* fname, size_t nameSize, char16_t* ext, size_t extSize);
