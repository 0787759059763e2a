#pragma once
// CloseHandle, the one call every kind of kernel handle shares (files,
// events, threads). The object model behind the
// handles is in HandleObject.h.
#include "win32/Export.h"
#include "win32/WinTypes.h"

// Closes any live handle. NULL, INVALID_HANDLE_VALUE, a handle already closed
// or a value that never was a handle: FALSE with ERROR_INVALID_HANDLE (no
// crash). A handle whose object reports a failed close is gone all the same.
WIN32P_API BOOL CloseHandle(HANDLE hObject);
