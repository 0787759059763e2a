#pragma once
// File mappings backed by the paging file (shared memory) and their views.
//
// A named mapping is shared by every process of the user and session
// (Sync.h) that names it: a POSIX shared-memory object, mode 0600, that
// other users can neither read nor write whatever security attributes are
// given. The name lives until
// the last handle to it (and the last view) in any process is gone, as on
// Windows. Mappings of files (hFile other than INVALID_HANDLE_VALUE) are not
// offered (ERROR_NOT_SUPPORTED). Names hold no backslash (ERROR_INVALID_NAME).
#include "win32/Export.h"
#include "win32/FileApi.h"
#include "win32/WinTypes.h"

#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F

// A new mapping of the given size (high and low words; 0 is
// ERROR_INVALID_PARAMETER), zero-filled, with ERROR_SUCCESS; an existing
// name opens that mapping with its own size and sets ERROR_ALREADY_EXISTS.
// flProtect PAGE_READWRITE or PAGE_READONLY.
WIN32P_API HANDLE CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                                     DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName);
// An existing named mapping; null with ERROR_FILE_NOT_FOUND when nobody has
// made it, ERROR_ACCESS_DENIED when the name is another user's.
WIN32P_API HANDLE OpenFileMappingW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);

// Maps dwNumberOfBytesToMap bytes (0: to the end) from the offset, which is
// a multiple of the allocation granularity (65536; else ERROR_MAPPED_ALIGNMENT).
// A view past the mapping's end (what its object holds when the view is
// made) fails with ERROR_ACCESS_DENIED; FILE_MAP_WRITE
// on a read-only mapping or handle too. The view keeps the mapping alive
// after its handle is closed.
WIN32P_API LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
// lpBaseAddress must be a view's base (else ERROR_INVALID_ADDRESS).
WIN32P_API BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);
// Writes the pages of the range within one view back (0 bytes: to the view's
// end). Shared memory is seen by every process at once; this only keeps the
// call's contract. An address in no view fails with ERROR_INVALID_ADDRESS.
WIN32P_API BOOL FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush);

#ifndef ERROR_INVALID_ADDRESS
#define ERROR_INVALID_ADDRESS 487L
#endif
#ifndef ERROR_MAPPED_ALIGNMENT
#define ERROR_MAPPED_ALIGNMENT 1132L
#endif
