#pragma once
// The clipboard: one per process, headless, holding global memory blocks by
// format in the order they were placed.
//
// One thread at a time has it open (OpenClipboard to CloseClipboard); only
// that thread reads, enumerates, empties or places data. A thread that ends
// with it open closes it. The clipboard owns every block placed on it and
// frees it when the format is replaced or the clipboard emptied.
//
// No format is converted into another here: a bitmap travels as CF_DIB, and
// CF_BITMAP is named for callers that ask for it. Delayed rendering (a null
// handle) is not offered.
#include "ui/Export.h"
#include "win32/GlobalMemory.h"
#include "win32/WinTypes.h"

#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_DIB 8
#define CF_UNICODETEXT 13

// Opens the clipboard for the calling thread and the window (which may be
// null). Opening it again from the same thread and window succeeds (it is
// not counted: one CloseClipboard closes it). Held by another thread or
// window: FALSE with ERROR_ACCESS_DENIED; an invalid window: FALSE with
// ERROR_INVALID_WINDOW_HANDLE.
UIP_API BOOL OpenClipboard(HWND hWndNewOwner);
// The calls below that need the clipboard open by the calling thread fail
// otherwise with ERROR_CLIPBOARD_NOT_OPEN.
UIP_API BOOL CloseClipboard();
// Frees every block held.
UIP_API BOOL EmptyClipboard();
// Places a block and returns it; the block is the clipboard's from then on,
// and an earlier block of the format is freed. On failure (null) the caller
// keeps it: a null handle (delayed rendering) fails with ERROR_NOT_SUPPORTED,
// format 0 with ERROR_INVALID_PARAMETER, a handle that is not a live global
// block with ERROR_INVALID_HANDLE.
UIP_API HANDLE SetClipboardData(UINT uFormat, HANDLE hMem);
// The block of the format, still the clipboard's (lock it to read it), or null.
UIP_API HANDLE GetClipboardData(UINT uFormat);
// From any thread, the clipboard open or not.
UIP_API BOOL IsClipboardFormatAvailable(UINT format);
UIP_API int CountClipboardFormats();
// 0 gives the first format; then the one placed after the given format; 0
// with NO_ERROR after the last one.
UIP_API UINT EnumClipboardFormats(UINT format);
// A format id in 0xC000..0xFFFF for the name, compared without regard to
// case; the ids are shared with RegisterWindowMessageW, as on Windows.
UIP_API UINT RegisterClipboardFormatW(LPCWSTR lpszFormat);
// The name a registered format (0xC000..0xFFFF) was registered under, at
// most cchMaxCount - 1 units and a NUL; its length, or 0 for a format not
// registered (ERROR_INVALID_PARAMETER).
UIP_API int GetClipboardFormatNameW(UINT format, LPWSTR lpszFormatName, int cchMaxCount);

#include <string>

namespace plat::ui {
// The clipboard's text (CF_UNICODETEXT, up to its first NUL), empty when it
// holds none or cannot be opened for the window.
UIP_API std::u16string ClipboardText(HWND owner);
// The text as the clipboard's only content; false when it cannot be opened
// for the window (or the block cannot be made).
UIP_API bool SetClipboardText(HWND owner, const std::u16string& text);
}  // namespace plat::ui
