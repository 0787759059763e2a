#pragma once
// The common dialogs of Win32 (GetOpenFileNameW, GetSaveFileNameW) over
// the toolkit's own widgets-based file dialog: never the desktop's native
// one, so they behave alike everywhere and run on the offscreen platform.
// They live in the GUI library (orvuiqt) and run on the GUI thread.
//
// Paths go in and come out as Windows paths through the drive table: the
// initial folder and name are mapped to POSIX paths, the chosen files back
// to Windows paths. Filters keep Windows' form (pairs of a name and
// patterns such as "*.jpg;*.jpeg", each ending in a NUL, the list in a
// second NUL). A multi-selection answers in Windows' form: the folder, a
// NUL, each name and a NUL, and a final NUL (one file: its whole path).
//
// A dialog cancelled or closed, or whose choice has no Windows path (a name
// Windows cannot hold, a folder no drive covers), answers FALSE with an empty
// lpstrFile: never the initial or an earlier name. With OFN_OVERWRITEPROMPT
// a save dialog asks (a message box over the dialog's owner) before it
// answers an existing file; No goes back to the dialog. lpstrDefExt is added
// to a name typed without an extension. The current folder is never changed
// (OFN_NOCHANGEDIR is what always happens here).
//
// Error rule: FALSE; CommDlgExtendedError gives 0 for a cancel, else the
// reason (FNERR_BUFFERTOOSMALL when lpstrFile cannot hold the answer, its
// first character then the length it needs; CDERR_STRUCTSIZE for a bad
// lStructSize; CDERR_DIALOGFAILURE without a GUI on the calling thread).
#include "ui/Gui.h"
#include "ui/WinUser.h"

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000

#define CDERR_DIALOGFAILURE 0xFFFF
#define CDERR_STRUCTSIZE 0x0001
#define FNERR_BUFFERTOOSMALL 0x3003

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagOFNW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  // 1-based; the filter chosen comes back here.
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
} OPENFILENAMEW, *LPOPENFILENAMEW;

UIQT_API BOOL GetOpenFileNameW(LPOPENFILENAMEW lpofn);
UIQT_API BOOL GetSaveFileNameW(LPOPENFILENAMEW lpofn);
UIQT_API DWORD CommDlgExtendedError();
