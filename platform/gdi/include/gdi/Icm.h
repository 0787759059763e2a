#pragma once
// Image colour management of device contexts: their output profiles and
// colour management, the ICC profile of a display DC and the system's
// colour folder.
//
// The colour folder is "color/icc" of the system data folders, as the
// freedesktop convention has it: the first folder of $XDG_DATA_DIRS
// (default /usr/local/share:/usr/share) that holds it, else
// /usr/share/color/icc. Paths are Windows paths (C: is the POSIX root).
#include "gdi/GdiExport.h"
#include "gdi/WinGdi.h"
#include "win32/WinTypes.h"

// ---- colour management of what a DC draws
#define ICM_OFF 1
#define ICM_ON 2
#define ICM_QUERY 3
// ICM_ON makes the colours of pens, brushes, fills, gradients and text the
// DC draws (sRGB) those of its output profile (SetICMProfileW), perceptual;
// copies of bitmaps between DCs are never changed. ICM_OFF, what a DC starts
// with, draws colours as they are. The answer is the mode before (ICM_QUERY:
// the mode now); 0 with ERROR_INVALID_HANDLE for an invalid DC or
// ERROR_INVALID_PARAMETER for another mode.
GDIP_API int SetICMMode(HDC hdc, int mode);
// The DC's output profile from an ICC file (a Windows path). An RGB profile
// takes the colours into its space; a profile of another space (a CMYK
// printer's) gives them as that device would print them, back in sRGB.
// FALSE, the DC's profile unchanged: ERROR_FILE_NOT_FOUND for a file that
// does not read, ERROR_INVALID_DATA for one that is no profile LittleCMS
// can map to, ERROR_INVALID_HANDLE for an invalid DC.
GDIP_API BOOL SetICMProfileW(HDC hdc, LPWSTR lpFileName);
// ----

// The profile SetICMProfileW gave the DC; else the profile file of the
// DC's monitor (ui/Monitors.h): a DC made for a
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
