#pragma once
// Image colour management of device contexts: the ICC profile of a display
// DC and the system's colour folder.
//
// The colour folder is "color/icc" of the system data folders, as the
// freedesktop convention has it: the first folder of $XDG_DATA_DIRS
// (default /usr/local/share:/usr/share) that holds it, else
// /usr/share/color/icc. Paths are Windows paths (C: is the POSIX root).
#include "gdi/GdiExport.h"
#include "gdi/WinGdi.h"
#include "win32/WinTypes.h"

// The profile file of the DC's monitor (ui/Monitors.h): a DC made for a
// monitor's device gives that monitor's, a window's DC that of the monitor
// showing most of the window, a screen DC (GetDC(NULL),
// CreateDCW(L"DISPLAY", NULL, ...)) the primary monitor's. *pBufSize counts
// characters with the terminating zero: when it is too small, or the buffer
// is null, FALSE with ERROR_INSUFFICIENT_BUFFER and the size needed. A DC
// whose monitor has no profile (or one that is no file, or a memory DC):
// FALSE with ERROR_FILE_NOT_FOUND; an invalid DC: ERROR_INVALID_HANDLE.
GDIP_API BOOL GetICMProfileW(HDC hdc, LPDWORD pBufSize, LPWSTR pszFilename);
// The colour folder, without a trailing backslash. pdwSize counts bytes:
// too small (or a null buffer), FALSE with ERROR_INSUFFICIENT_BUFFER and
// the bytes needed. A machine name (a remote machine) is not supported.
GDIP_API BOOL GetColorDirectoryW(LPCWSTR pMachineName, LPWSTR pBuffer, LPDWORD pdwSize);
