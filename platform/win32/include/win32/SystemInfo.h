#pragma once
// Names of the machine and of the user the process runs as.
#include "win32/Export.h"
#include "win32/WinTypes.h"

// The longest NetBIOS name Windows gives; our host names may be longer.
#define MAX_COMPUTERNAME_LENGTH 15
// The longest user name Windows allows.
#define UNLEN 256

// The host name (as the kernel keeps it, unchanged in case). *nSize holds the
// buffer's size in characters; on success it receives the length without the
// terminator. A buffer too small fails with ERROR_BUFFER_OVERFLOW and *nSize
// the size needed, terminator included. A null nSize, or a null buffer with a
// non-zero size, fails with ERROR_INVALID_PARAMETER.
WIN32P_API BOOL GetComputerNameW(LPWSTR lpBuffer, LPDWORD nSize);

// The account name of the effective user (its passwd entry). *pcbBuffer holds
// the buffer's size in characters and receives the length with the
// terminator, on success and, with ERROR_INSUFFICIENT_BUFFER, when the buffer
// is too small. A user without an entry fails with ERROR_NONE_MAPPED.
WIN32P_API BOOL GetUserNameW(LPWSTR lpBuffer, LPDWORD pcbBuffer);
