#pragma once
// Anonymous pipes and the cancelling of synchronous I/O.
//
// A pipe end is a file handle: ReadFile, WriteFile, FlushFileBuffers and
// CloseHandle work on it as on Windows. ReadFile returns as soon as some
// bytes are there (fewer than asked is normal) and fails with
// ERROR_BROKEN_PIPE once every write end is closed and the data is read;
// WriteFile to a pipe whose read ends are all closed fails with
// ERROR_NO_DATA (never a SIGPIPE); FlushFileBuffers on a write end waits
// until the reader has taken everything written. A read, write or flush on a
// pipe blocked in one thread is ended by CancelSynchronousIo from another
// (ERROR_OPERATION_ABORTED). Pipe descriptors are never inherited by child
// processes except as a child's standard handles (see Process.h).
#include "win32/Export.h"
#include "win32/FileApi.h"
#include "win32/WinTypes.h"

// The size hint and the security attributes (inheritance) are accepted and ignored.
WIN32P_API BOOL CreatePipe(PHANDLE hReadPipe, PHANDLE hWritePipe, LPSECURITY_ATTRIBUTES lpPipeAttributes,
                           DWORD nSize);

// The bytes waiting in a pipe (either end), without taking them. Only the
// counts are offered: a buffer to copy into gives ERROR_NOT_SUPPORTED. An
// empty pipe whose write ends are all closed fails with ERROR_BROKEN_PIPE.
WIN32P_API BOOL PeekNamedPipe(HANDLE hNamedPipe, LPVOID lpBuffer, DWORD nBufferSize, LPDWORD lpBytesRead,
                              LPDWORD lpTotalBytesAvail, LPDWORD lpBytesLeftThisMessage);

// Cancels the pipe read, write or flush the thread is blocked in; FALSE with
// ERROR_NOT_FOUND when it is in none, ERROR_INVALID_HANDLE for a handle that
// is not a live thread of CreateThread (or the current thread's pseudo-handle).
WIN32P_API BOOL CancelSynchronousIo(HANDLE hThread);
