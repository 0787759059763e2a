#pragma once
// ReadDirectoryChangesExW: a folder's change records, delivered to an I/O
// completion routine on the thread that asked, during its alertable waits
// (Alertable.h).
//
// The folder handle comes from CreateFileW with FILE_FLAG_BACKUP_SEMANTICS |
// FILE_FLAG_OVERLAPPED. The first read starts the watch with its subtree flag,
// filter and buffer size; from then on changes are collected for the handle
// whether or not a read is pending, as Windows does, and the next read
// completes with as many as its buffer holds. When more has collected than
// the watch keeps (1 MiB of records), when one record is larger than the
// buffer of the first read, or when the system lost changes, the read
// completes with 0 bytes and ERROR_NOTIFY_ENUM_DIR: the caller must assume
// that anything may have changed. CancelIo completes a pending read with 0 bytes and
// ERROR_OPERATION_ABORTED; closing the handle ends the watch (and completes a
// pending read the same way).
//
// Notes on the records:
// - A rename or a move within the watch gives a RENAMED_OLD_NAME record
//   followed by its RENAMED_NEW_NAME; a move out of the watch is a removal, a
//   move into it an addition.
// - A folder created within a subtree watch is watched at once, and whatever
//   was made in it before its watch took hold is reported as added. One
//   renamed or moved within the watch before its watch takes hold is watched
//   under its new name once the rename is reported, one removed meanwhile is
//   reported removed; either way the watch's other records stay whole.
// - Names are relative to the watched folder, with backslashes; names that
//   cannot be Windows names are left out.
// - Only the completion-routine form is offered: a read without an
//   OVERLAPPED record or without a routine fails with ERROR_NOT_SUPPORTED.
#include <cstddef>
#include <functional>
#include <string>

#include "win32/Export.h"
#include "win32/FileApi.h"
#include "win32/WinTypes.h"

#ifndef WINAPI
#define WINAPI
#endif

#define FILE_NOTIFY_CHANGE_FILE_NAME 0x00000001
#define FILE_NOTIFY_CHANGE_DIR_NAME 0x00000002
#define FILE_NOTIFY_CHANGE_ATTRIBUTES 0x00000004
#define FILE_NOTIFY_CHANGE_SIZE 0x00000008
#define FILE_NOTIFY_CHANGE_LAST_WRITE 0x00000010
#define FILE_NOTIFY_CHANGE_LAST_ACCESS 0x00000020
#define FILE_NOTIFY_CHANGE_CREATION 0x00000040
#define FILE_NOTIFY_CHANGE_SECURITY 0x00000100

#define FILE_ACTION_ADDED 0x00000001
#define FILE_ACTION_REMOVED 0x00000002
#define FILE_ACTION_MODIFIED 0x00000003
#define FILE_ACTION_RENAMED_OLD_NAME 0x00000004
#define FILE_ACTION_RENAMED_NEW_NAME 0x00000005

// Records follow each other at NextEntryOffset bytes (0 for the last), each
// starting on a 4-byte boundary; the name has FileNameLength BYTES and no
// terminator.
typedef struct _FILE_NOTIFY_INFORMATION {
  DWORD NextEntryOffset;
  DWORD Action;
  DWORD FileNameLength;
  WCHAR FileName[1];
} FILE_NOTIFY_INFORMATION, *PFILE_NOTIFY_INFORMATION;

// Internal receives the completion's status (0 or the Win32 error) and
// InternalHigh its byte count; hEvent is the caller's own.
typedef struct _OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
} OVERLAPPED;

// The extended records of ReadDirectoryChangesExW; of the fields between
// Action and FileNameLength only FileAttributes is filled
// (FILE_ATTRIBUTE_DIRECTORY for a folder, FILE_ATTRIBUTE_NORMAL otherwise,
// as the change itself tells, also for what was removed); the rest are 0.
// Records start on 8-byte boundaries.
typedef struct _FILE_NOTIFY_EXTENDED_INFORMATION {
  DWORD NextEntryOffset;
  DWORD Action;
  LARGE_INTEGER CreationTime;
  LARGE_INTEGER LastModificationTime;
  LARGE_INTEGER LastChangeTime;
  LARGE_INTEGER LastAccessTime;
  LARGE_INTEGER AllocatedLength;
  LARGE_INTEGER FileSize;
  DWORD FileAttributes;
  DWORD ReparsePointTag;
  LARGE_INTEGER FileId;
  LARGE_INTEGER ParentFileId;
  DWORD FileNameLength;
  WCHAR FileName[1];
} FILE_NOTIFY_EXTENDED_INFORMATION, *PFILE_NOTIFY_EXTENDED_INFORMATION;

typedef enum _READ_DIRECTORY_NOTIFY_INFORMATION_CLASS {
  ReadDirectoryNotifyInformation = 1,
  ReadDirectoryNotifyExtendedInformation
} READ_DIRECTORY_NOTIFY_INFORMATION_CLASS;

typedef void(WINAPI* LPOVERLAPPED_COMPLETION_ROUTINE)(DWORD dwErrorCode, DWORD dwNumberOfBytesTransfered,
                                                      LPOVERLAPPED lpOverlapped);

// TRUE when the read is pending (the routine runs later, also when records
// are waiting already). A second read while one is pending fails with
// ERROR_INVALID_PARAMETER, as does a handle opened without
// FILE_FLAG_OVERLAPPED, a filter of 0 or a missing buffer; a file handle
// gives ERROR_INVALID_PARAMETER, a closed one ERROR_INVALID_HANDLE; a watch
// the system cannot set up gives its error (ERROR_NOT_ENOUGH_QUOTA when the
// system's watch limit is reached). lpBytesReturned is not used.
// The record form is chosen by the class.
WIN32P_API BOOL ReadDirectoryChangesExW(HANDLE hDirectory, LPVOID lpBuffer, DWORD nBufferLength,
                                        BOOL bWatchSubtree, DWORD dwNotifyFilter, LPDWORD lpBytesReturned,
                                        LPOVERLAPPED lpOverlapped,
                                        LPOVERLAPPED_COMPLETION_ROUTINE lpCompletionRoutine,
                                        READ_DIRECTORY_NOTIFY_INFORMATION_CLASS ReadDirectoryNotifyInformationClass);

// Cancels the handle's pending folder read, whichever thread issued it;
// TRUE for any live handle.
WIN32P_API BOOL CancelIo(HANDLE hFile);

namespace plat {

// Hands raw change records of the system (Linux inotify_event records) to the
// reader as if it had read them, for tests of rare cases such as the loss of
// events (IN_Q_OVERFLOW).
WIN32P_API void InjectDirectoryChangeRecordsForTesting(const void* data, size_t size);
// How many folders are watched for all handles together (for tests).
WIN32P_API size_t DirectoryWatchCountForTesting();

// While it lives, the hook runs just before a folder below a subtree watch
// gets its own watch, with the folder's name relative to the watched folder,
// so that a test can move or remove the folder at that moment. It runs on
// the thread that adds the watch with the reader's lock held: it must not
// read changes itself.
class WIN32P_API FolderWatchHookForTesting {
 public:
  explicit FolderWatchHookForTesting(std::function<void(const std::u16string&)> hook);
  ~FolderWatchHookForTesting();
  FolderWatchHookForTesting(const FolderWatchHookForTesting&) = delete;
  FolderWatchHookForTesting& operator=(const FolderWatchHookForTesting&) = delete;
};

}  // namespace plat
