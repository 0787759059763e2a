#pragma once
// The Win32 file functions the system calls, on Windows paths, through the
// path mapping of Paths.h. Results and last errors are those of Windows.
#include <string>
#include <string_view>
#include <type_traits>

#include "win32/Export.h"
#include "win32/Handle.h"
#include "win32/SystemTime.h"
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
// No counterpart here: accepted by the calls that take attributes and never
// reported (a file system's own compression flag is FSCTL_SET_COMPRESSION's,
// IoControl.h).
#define FILE_ATTRIBUTE_COMPRESSED 0x00000800
#define FILE_ATTRIBUTE_ENCRYPTED 0x00004000
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

// Access rights (the generic ones and the file-specific ones they stand for).
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u
#define DELETE 0x00010000u
#define SYNCHRONIZE 0x00100000u
#define FILE_READ_DATA 0x0001u
#define FILE_WRITE_DATA 0x0002u
#define FILE_APPEND_DATA 0x0004u
#define FILE_READ_ATTRIBUTES 0x0080u
#define FILE_WRITE_ATTRIBUTES 0x0100u
// Share modes.
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
// Creation dispositions.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
// Flags beside the attributes.
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_OVERLAPPED 0x40000000u
#define FILE_FLAG_NO_BUFFERING 0x20000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u
// Move methods and failure values of the pointer and size calls.
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
// MoveFileExW flags.
#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004
#define MOVEFILE_WRITE_THROUGH 0x00000008
#define MOVEFILE_CREATE_HARDLINK 0x00000010
#define MOVEFILE_FAIL_IF_NOT_TRACKABLE 0x00000020

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;
// Asynchronous I/O is offered for a folder's change records only
// (DirectoryChanges.h, which defines the record); the calls here refuse a
// non-null OVERLAPPED.
struct _OVERLAPPED;
typedef struct _OVERLAPPED* LPOVERLAPPED;

// ---- File handles ----
// Sharing is enforced as Windows promises it, between processes and within
// one: an open succeeds only when its access is allowed by the share mode of
// every other open of the file and its own share mode allows their access;
// otherwise ERROR_SHARING_VIOLATION. CREATE_ALWAYS and TRUNCATE_EXISTING
// truncate only after that check has passed. Access 0 opens for attributes
// only and takes no part in sharing. A folder gives ERROR_ACCESS_DENIED, as
// does writing a read-only file (also for root). CREATE_ALWAYS and
// OPEN_ALWAYS on an existing file succeed with the last error
// ERROR_ALREADY_EXISTS, otherwise success leaves it ERROR_SUCCESS.
// FILE_ATTRIBUTE_READONLY makes a created file read-only (the creating handle
// may still write). The security attributes and the template are ignored
// (handles are never inherited); FILE_FLAG_DELETE_ON_CLOSE gives
// ERROR_NOT_SUPPORTED, and so does FILE_FLAG_OVERLAPPED for anything but a
// folder. With FILE_FLAG_BACKUP_SEMANTICS an existing folder opens
// (OPEN_EXISTING or OPEN_ALWAYS), for its times and attributes and, with
// FILE_FLAG_OVERLAPPED, for ReadDirectoryChangesExW.
WIN32P_API HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                              LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                              DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// Reads up to the count, fewer only at the end of the file (TRUE, 0 bytes there).
// A handle without read access: ERROR_ACCESS_DENIED.
WIN32P_API BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                         LPOVERLAPPED lpOverlapped);
// Writes everything or fails; a full disk gives ERROR_DISK_FULL with the bytes
// that were written reported.
WIN32P_API BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                          LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped);
// Without lpDistanceToMoveHigh the distance is a signed 32-bit value and a new
// position beyond 32 bits fails (ERROR_INVALID_PARAMETER); with it, the
// distance is the 64-bit value of both halves and the high half of the new
// position is stored back. Returns the low half of the new position, or
// INVALID_SET_FILE_POINTER on failure; a position before 0 fails with
// ERROR_NEGATIVE_SEEK and leaves the position. A successful result that
// equals INVALID_SET_FILE_POINTER sets the last error to NO_ERROR.
WIN32P_API DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
WIN32P_API BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                                 DWORD dwMoveMethod);
// Returns the low half of the size (the high half into *lpFileSizeHigh), or
// INVALID_FILE_SIZE on failure; a successful result equal to it sets NO_ERROR.
WIN32P_API DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
WIN32P_API BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
// Cuts or extends the file at the current position (write access needed).
WIN32P_API BOOL SetEndOfFile(HANDLE hFile);
// Writes the file's data to the disk; a handle without write access fails with
// ERROR_ACCESS_DENIED, as on Windows. A failed flush is kept: every later
// flush of the handle and its CloseHandle fail with the same error (Linux
// reports data lost on its way to the disk to one fsync only).
WIN32P_API BOOL FlushFileBuffers(HANDLE hFile);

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

// Files and symbolic links only: a folder or a read-only file gives
// ERROR_ACCESS_DENIED; a file open without FILE_SHARE_DELETE gives
// ERROR_SHARING_VIOLATION.
WIN32P_API BOOL DeleteFileW(LPCWSTR lpFileName);
// Copies content, permission bits and the time of last write. The copy is
// written aside and renamed into place, so an existing target stays whole
// until the new one is complete. bFailIfExists: ERROR_FILE_EXISTS, even for a
// target that appears meanwhile. A read-only target or a folder:
// ERROR_ACCESS_DENIED; the source itself, a source open by someone who denies
// reading, or a target open by someone who denies writing or deleting:
// ERROR_SHARING_VIOLATION.
WIN32P_API BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
// CopyFileW whose copy is whole and in place when it returns but not yet
// flushed to the disk (CopyFileW flushes the copy and its folder): for a
// caller whose source stays, or that flushes a batch of copies at once
// (FlushFileSystemOf) before it removes any source.
WIN32P_API BOOL CopyFileUnflushed(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
// CopyFileW (bFlush) or CopyFileUnflushed whose copy then holds the times
// GetFileTime of the source gives once it is copied, as SetFileTime on the
// copy would set them (its read-only attribute cleared for it and set
// again), in the same step instead of three more calls by name.
WIN32P_API BOOL CopyFileWithTimes(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists,
                                  BOOL bFlush);
// Flushes the folder's entries (names created, renamed or removed in it) to the disk.
WIN32P_API BOOL FlushFolder(LPCWSTR lpFolder);
// Flushes everything written to the file system that holds the path (a file
// or a folder): data, metadata and folder entries, every file of it at once.
WIN32P_API BOOL FlushFileSystemOf(LPCWSTR lpPath);
// Never replaces an existing target (ERROR_ALREADY_EXISTS), except the same
// file under a name that differs in case; files move between volumes, folders
// do not. A file open without FILE_SHARE_DELETE does not move
// (ERROR_SHARING_VIOLATION).
WIN32P_API BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
// MoveFileW with flags: MOVEFILE_REPLACE_EXISTING replaces an existing file
// atomically (a folder or read-only target, or a folder as the source:
// ERROR_ACCESS_DENIED; a target open without FILE_SHARE_DELETE:
// ERROR_SHARING_VIOLATION); MOVEFILE_COPY_ALLOWED lets files move between
// volumes (otherwise ERROR_NOT_SAME_DEVICE): the copy takes the target's place
// whole, and a source that cannot be removed then stays, the move still
// succeeding, as on Windows; MOVEFILE_WRITE_THROUGH syncs the
// folders before returning. MOVEFILE_DELAY_UNTIL_REBOOT and
// MOVEFILE_CREATE_HARDLINK are not offered (ERROR_INVALID_PARAMETER).
WIN32P_API BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);

// Returns the length without terminator, or the size needed including the
// terminator when the buffer is too small; 0 on failure. *lpFilePart points at
// the last component (NULL when the path ends in a backslash).
WIN32P_API DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart);

// READONLY (a file without write permission for the owner), HIDDEN (a name
// starting with '.'), DIRECTORY, REPARSE_POINT (symbolic link); NORMAL when
// none applies. As GetFileAttributesExW.
WIN32P_API DWORD GetFileAttributesW(LPCWSTR lpFileName);

// The volume of an existing folder (NULL: the current folder); a missing
// folder gives ERROR_PATH_NOT_FOUND, a file ERROR_DIRECTORY. Any output may be
// NULL. The short form reports 512-byte sectors and caps cluster counts at 0xFFFFFFFF.
WIN32P_API BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                    PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes);
WIN32P_API BOOL GetDiskFreeSpaceW(LPCWSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                                  LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters);

// ---- Attributes, times, folders and listings ----
// Attributes mean what they mean to Windows: DIRECTORY, READONLY (a file the
// owner may not write; folders never carry it), HIDDEN (a name starting with
// '.'), REPARSE_POINT (a symbolic link, reported with its target's other
// attributes, sizes and times when it resolves). The creation time is the
// file system's birth time where it keeps one, else the earlier of the last
// write and the last status change.
typedef enum _GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel } GET_FILEEX_INFO_LEVELS;
typedef struct _WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
} WIN32_FILE_ATTRIBUTE_DATA, *LPWIN32_FILE_ATTRIBUTE_DATA;
typedef struct _WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];  // always empty: there are no short names
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

// Folders report size 0.
WIN32P_API BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation);
// Only READONLY can be changed on a file (the owner's write permission);
// HIDDEN follows the name and the other bits have no counterpart, so they are
// accepted and ignored, as READONLY is on a folder.
WIN32P_API BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);
// One folder; an existing name (any case) gives ERROR_ALREADY_EXISTS, a
// missing parent ERROR_PATH_NOT_FOUND. The security attributes are ignored.
WIN32P_API BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
// An empty folder (ERROR_DIR_NOT_EMPTY otherwise; a file: ERROR_DIRECTORY).
WIN32P_API BOOL RemoveDirectoryW(LPCWSTR lpPathName);

// A listing of folder\pattern: * and ? match as on Windows, ignoring case
// ("*.*" matches every name); a name without wildcards finds that entry.
// Entries come in the order NTFS keeps them: "." and ".." first (listed,
// as on Windows, in every folder but a drive root), then by the upper-cased
// name. A POSIX name that cannot be a Windows name is skipped (and reported
// on the standard error). Nothing found: INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND when the folder is missing).
WIN32P_API HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
// FindFirstFileW with an information level and a search filter. Only the
// standard level (and the basic one, the same here) is offered. The filter
// to directories is advisory, as on the Windows file systems that ignore it:
// the caller still sees files and checks the attributes itself.
typedef enum _FINDEX_INFO_LEVELS { FindExInfoStandard, FindExInfoBasic, FindExInfoMaxInfoLevel } FINDEX_INFO_LEVELS;
typedef enum _FINDEX_SEARCH_OPS {
  FindExSearchNameMatch,
  FindExSearchLimitToDirectories,
  FindExSearchLimitToDevices,
  FindExSearchMaxSearchOp
} FINDEX_SEARCH_OPS;
WIN32P_API HANDLE FindFirstFileExW(LPCWSTR lpFileName, FINDEX_INFO_LEVELS fInfoLevelId, LPVOID lpFindFileData,
                                   FINDEX_SEARCH_OPS fSearchOp, LPVOID lpSearchFilter, DWORD dwAdditionalFlags);
// ERROR_NO_MORE_FILES after the last entry.
WIN32P_API BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
WIN32P_API BOOL FindClose(HANDLE hFindFile);

// Times of an open handle (files, and folders opened with
// FILE_FLAG_BACKUP_SEMANTICS). Setting needs a handle opened for writing
// (GENERIC_WRITE or FILE_WRITE_ATTRIBUTES); a null or zero time is left as it
// is, and so is the creation time always: Linux has no call that sets it.
WIN32P_API BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                            LPFILETIME lpLastWriteTime);
WIN32P_API BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                            const FILETIME* lpLastWriteTime);
// -1, 0 or 1.
WIN32P_API LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);

// The bytes the file takes on the disk where that is less than its size by
// at least one block (a sparse or compressed file), else its size. Low half
// returned, high half stored; INVALID_FILE_SIZE with the last error on failure.
WIN32P_API DWORD GetCompressedFileSizeW(LPCWSTR lpFileName, LPDWORD lpFileSizeHigh);
// There are no 8.3 names: both give the path as it stands once it names an
// existing entry (ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND otherwise).
// Lengths as GetFullPathNameW.
WIN32P_API DWORD GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer);
WIN32P_API DWORD GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer);
// Looks for a file in the folders of lpPath (separated by ';') or, when it is
// null, in the program's folder, the current folder and the folders of PATH;
// lpExtension is added to a name without extension. A name with a folder in
// it is only looked up as it stands. Lengths as GetFullPathNameW;
// ERROR_FILE_NOT_FOUND when nothing is found.
WIN32P_API DWORD SearchPathW(LPCWSTR lpPath, LPCWSTR lpFileName, LPCWSTR lpExtension, DWORD nBufferLength,
                             LPWSTR lpBuffer, LPWSTR* lpFilePart);
// A module handle is the load address of a shared object or program (null:
// the program). Copies at most nSize characters with the terminator; a
// truncated name returns nSize with ERROR_INSUFFICIENT_BUFFER. 0 with
// ERROR_MOD_NOT_FOUND for anything else.
WIN32P_API DWORD GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

namespace plat {
// Opens a Windows path as a file descriptor with open(2) flags (O_CLOEXEC is
// always added), refusing what Windows refuses: a folder, a FIFO or a socket,
// and writing or truncating a read-only file (all ERROR_ACCESS_DENIED);
// O_CREAT|O_EXCL on an existing file gives ERROR_FILE_EXISTS. Returns -1 with
// errno and the last error set.
WIN32P_API int OpenPosixFile(std::u16string_view path, int flags, unsigned mode = 0666);

// The last write time of the regular file at exactly this POSIX path, with no
// case resolution: for a name another program derived from a path this layer
// resolved, where a missing name must not cost a scan of its folder. False
// when there is no such file.
WIN32P_API bool ExactFileLastWriteTime(const std::string& posixPath, FILETIME* lastWrite);

// Writes a file anew so that it is never seen half written: write(file,
// context) fills a new temporary file in the target's folder and answers
// whether all went well; the file is then flushed and takes the target's
// place in one step, with the permission bits of the file it replaces
// (MoveFileExW with MOVEFILE_REPLACE_EXISTING, which
// refuses a read-only target, a folder, or a file open without
// FILE_SHARE_DELETE). On any failure the temporary file is removed and an
// existing target stays as it was. ERROR_SUCCESS, or the Win32 error of the
// first failure: ERROR_PATH_NOT_FOUND for a missing folder, the last error a
// failing writer left (ERROR_WRITE_FAULT when it left none). The temporary
// name follows the rules of the target's own path (no 260-character limit),
// so any folder the target can lie in takes it.
WIN32P_API DWORD WriteFileAside(std::u16string_view target, bool (*write)(HANDLE file, void* context), void* context);
// The same with the whole buffer as the file's content.
WIN32P_API DWORD WriteFileAside(std::u16string_view target, const void* data, size_t length);
// The same with any callable taking the file's handle.
template <typename Writer>
DWORD WriteFileAside(std::u16string_view target, Writer&& write) {
  using W = std::remove_reference_t<Writer>;
  return WriteFileAside(
      target, [](HANDLE file, void* context) -> bool { return (*static_cast<W*>(context))(file); },
      const_cast<void*>(static_cast<const void*>(&write)));
}

// Tests only: every file copy made after this call (CopyFileW, and the copy
// that moves a file to another volume) writes at most that many bytes of the
// content and then fails with ERROR_DISK_FULL, as a full volume would;
// ~0ull (the start value) lets copies through again.
WIN32P_API void FailFileCopyAfterBytesForTesting(ULONGLONG bytes);
// The same for the life of the guard.
class FileCopyFaultForTesting {
 public:
  explicit FileCopyFaultForTesting(ULONGLONG bytes) { FailFileCopyAfterBytesForTesting(bytes); }
  ~FileCopyFaultForTesting() { FailFileCopyAfterBytesForTesting(~0ull); }
  FileCopyFaultForTesting(const FileCopyFaultForTesting&) = delete;
  FileCopyFaultForTesting& operator=(const FileCopyFaultForTesting&) = delete;
};

// Tests only: while set, copies give their finished unnamed file its name
// through /proc/self/fd, as on kernels that refuse to link a descriptor
// itself; false (the start value) tries the descriptor first again.
WIN32P_API void LinkCopiesThroughProcForTesting(bool viaProc);
// The same for the life of the guard.
class CopyLinkThroughProcForTesting {
 public:
  CopyLinkThroughProcForTesting() { LinkCopiesThroughProcForTesting(true); }
  ~CopyLinkThroughProcForTesting() { LinkCopiesThroughProcForTesting(false); }
  CopyLinkThroughProcForTesting(const CopyLinkThroughProcForTesting&) = delete;
  CopyLinkThroughProcForTesting& operator=(const CopyLinkThroughProcForTesting&) = delete;
};

// Tests only: while set, every FlushFileBuffers of a file fails as fsync does
// once Linux has lost written data on its way to the disk (EIO, which is
// ERROR_IO_DEVICE); false (the start value) lets flushes through again.
WIN32P_API void FailFileFlushesForTesting(bool fail);
// The same for the life of the guard.
class FileFlushFaultForTesting {
 public:
  FileFlushFaultForTesting() { FailFileFlushesForTesting(true); }
  ~FileFlushFaultForTesting() { FailFileFlushesForTesting(false); }
  FileFlushFaultForTesting(const FileFlushFaultForTesting&) = delete;
  FileFlushFaultForTesting& operator=(const FileFlushFaultForTesting&) = delete;
};

// Tests only: while set, every ReadFile of a file (not of a pipe) fails as a
// read from a failing disk does (EIO, which is ERROR_IO_DEVICE), reading
// nothing; false (the start value) lets reads through again.
WIN32P_API void FailFileReadsForTesting(bool fail);
// The same for the life of the guard.
class FileReadFaultForTesting {
 public:
  FileReadFaultForTesting() { FailFileReadsForTesting(true); }
  ~FileReadFaultForTesting() { FailFileReadsForTesting(false); }
  FileReadFaultForTesting(const FileReadFaultForTesting&) = delete;
  FileReadFaultForTesting& operator=(const FileReadFaultForTesting&) = delete;
};

// Tests only: how long an open or a delete waits for the sharing guard that
// another caller holds between its check and its registration, before it goes
// on without it; 0 (the start value) gives back the usual two seconds. A test
// that holds the guard itself sets a long wait, so that a busy machine never
// lets the waiter go on before the test lets go.
WIN32P_API void SetShareGuardWaitForTesting(DWORD milliseconds);
// The same for the life of the guard.
class ShareGuardWaitForTesting {
 public:
  explicit ShareGuardWaitForTesting(DWORD milliseconds) { SetShareGuardWaitForTesting(milliseconds); }
  ~ShareGuardWaitForTesting() { SetShareGuardWaitForTesting(0); }
  ShareGuardWaitForTesting(const ShareGuardWaitForTesting&) = delete;
  ShareGuardWaitForTesting& operator=(const ShareGuardWaitForTesting&) = delete;
};
}  // namespace plat
