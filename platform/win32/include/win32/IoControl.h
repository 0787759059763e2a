#pragma once
// DeviceIoControl for the one control code the system sends: a file's
// compression (FSCTL_SET_COMPRESSION) becomes the file system's own
// compression flag (FS_COMPR_FL), where the file system keeps one. Results
// and last errors are those of Windows.
#include "win32/Export.h"
#include "win32/WinTypes.h"

struct _OVERLAPPED;

#define FSCTL_SET_COMPRESSION 0x0009C040u
// The input of FSCTL_SET_COMPRESSION, one USHORT.
#define COMPRESSION_FORMAT_NONE 0
#define COMPRESSION_FORMAT_DEFAULT 1
#define COMPRESSION_FORMAT_LZNT1 2

// FSCTL_SET_COMPRESSION on a file handle opened for writing: NONE clears the
// flag, DEFAULT and LZNT1 set it. A file system that cannot keep the flag
// (tmpfs, say, or one that accepts and drops it) gives ERROR_INVALID_FUNCTION,
// as a Windows volume without compression does; a handle without write access
// ERROR_ACCESS_DENIED; another format or an input shorter than a USHORT
// ERROR_INVALID_PARAMETER. Every other control code gives
// ERROR_INVALID_FUNCTION, and a non-null OVERLAPPED ERROR_INVALID_PARAMETER.
// Nothing is returned in the output buffer (*lpBytesReturned becomes 0).
WIN32P_API BOOL DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                                LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                                struct _OVERLAPPED* lpOverlapped);
