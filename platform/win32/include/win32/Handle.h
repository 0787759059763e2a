#pragma once
// CloseHandle and DuplicateHandle, the calls every kind of kernel handle
// shares (files, pipes, events, threads, processes, jobs). The object model
// behind the handles is in HandleObject.h.
#include "win32/Export.h"
#include "win32/WinTypes.h"

// Closes any live handle. NULL, INVALID_HANDLE_VALUE, a handle already closed
// or a value that never was a handle: FALSE with ERROR_INVALID_HANDLE (no
// crash). A handle whose object reports a failed close is gone all the same.
WIN32P_API BOOL CloseHandle(HANDLE hObject);

#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002

// A second handle to the same object within this process (both process
// handles must be GetCurrentProcess()'s pseudo-handle, else
// ERROR_NOT_SUPPORTED). The object lives until its last handle is closed.
// The access is always the source's, and inheritance means nothing here
// (handles are never inherited); DUPLICATE_CLOSE_SOURCE closes the source,
// also when the duplication fails.
WIN32P_API BOOL DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                                LPHANDLE lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle,
                                DWORD dwOptions);
