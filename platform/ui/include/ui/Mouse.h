#pragma once
// The mouse side of Win32 USER over the headless windows: the mouse messages,
// capture, the cursor position, screen-to-client conversion and cursors.
//
// There is no pointer device: the cursor position is a process-wide point
// that SetCursorPos moves (it starts at (0, 0)), and the current cursor is
// the handle SetCursor last set; nothing is shown.
//
// Cursor resources (type RT_CURSOR) are registered by their module
// (plat::RegisterResource) in this layout: the hot spot as two WORDs (x, y),
// then the AND mask and the XOR mask, 32 rows of 4 bytes each, top row first,
// the leftmost pixel in a byte's high bit. A pixel is black with AND 0 and
// XOR 0, white with AND 0 and XOR 1, transparent with AND 1 and XOR 0.
#include "ui/Export.h"
#include "ui/Keyboard.h"
#include "ui/WinUser.h"
#include "win32/Geometry.h"
#include "win32/Resource.h"
#include "win32/WinTypes.h"

#define WM_SETCURSOR 0x0020
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_CAPTURECHANGED 0x0215

// The words of a message parameter (WM_SETCURSOR's lParam).
#ifndef LOWORD
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xFFFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xFFFF))
#endif
#ifndef MAKELPARAM
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>((static_cast<WORD>(l)) | (static_cast<DWORD>(static_cast<WORD>(h)) << 16))))
#endif

// WM_SETCURSOR's hit-test code for the client area.
#define HTCLIENT 1

// Mouse messages' key flags (wParam).
#define MK_LBUTTON 0x0001
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

#define RT_CURSOR MAKEINTRESOURCEW(1)

// Cursors are 32 x 32 pixels.
#define UIP_CURSOR_SIZE 32

// Capture is per thread, on a window of the calling thread (null with
// ERROR_ACCESS_DENIED for another thread's window, null for an invalid one).
// The window that loses the capture receives WM_CAPTURECHANGED (the new
// window in lParam). SetCapture returns the previous capture window.
UIP_API HWND SetCapture(HWND hWnd);
UIP_API BOOL ReleaseCapture();
// The calling thread's capture window; null when none or destroyed.
UIP_API HWND GetCapture();

UIP_API BOOL GetCursorPos(LPPOINT lpPoint);
UIP_API BOOL SetCursorPos(int X, int Y);
// Through the window's screen position (GetWindowRect); FALSE for an invalid
// window or a null point.
UIP_API BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
UIP_API BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);

// A cursor resource of the module (null: the main module); the same handle
// for every call with the same module and id, valid for the life of the
// process. Null with the resource error of FindResourceW, or
// ERROR_INVALID_DATA for bytes not in the layout above.
UIP_API HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
// Returns the previous cursor.
UIP_API HCURSOR SetCursor(HCURSOR hCursor);
UIP_API HCURSOR GetCursor();

namespace plat {
// A loaded cursor's hot spot; FALSE for a handle LoadCursorW did not give.
UIP_API BOOL GetCursorHotSpot(HCURSOR cursor, POINT* hotSpot);
// A loaded cursor's pixel: 0 black, 1 white, 2 transparent, 3 inverted;
// -1 outside the cursor or for an unknown handle.
UIP_API int GetCursorPixel(HCURSOR cursor, int x, int y);
}  // namespace plat
