#pragma once
// The mouse side of Win32 USER over the headless windows: the mouse messages,
// capture, the cursor position, screen-to-client conversion and cursors.
//
// Headless there is no pointer device: the cursor position is a process-wide
// point that SetCursorPos moves (it starts at (0, 0)), and the current cursor
// is the handle SetCursor last set; nothing is shown. While the GUI runs
// (ui/Gui.h) the pointer is real: its moves, buttons and wheel come to the
// GUI thread's windows as the mouse messages below (to the capture window
// while one is set, else to the window under the pointer), GetCursorPos
// follows it and SetCursorPos moves it, capture is the widget's mouse grab,
// and SetCursor shows its cursor on the widget under the pointer.
//
// As the thread takes a mouse message of the input from its queue, a button
// press in a window whose top-level window is not active first sends
// WM_MOUSEACTIVATE (MA_ACTIVATE, the default answer, activates it; the
// ...ANDEAT answers drop the press), then, while no window has the capture,
// WM_SETCURSOR (HTCLIENT and the message) goes to the window; then the
// message is handed out. A second press of a button within the double-click
// time and rectangle (GetDoubleClickTime, SM_CXDOUBLECLK, SM_CYDOUBLECLK) in
// the same window of a CS_DBLCLKS class is its ...DBLCLK message.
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

#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_CONTEXTMENU 0x007B
#define WM_GETDLGCODE 0x0087
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSEWHEEL 0x020A
#define WM_XBUTTONDOWN 0x020B
#define WM_XBUTTONUP 0x020C
#define WM_XBUTTONDBLCLK 0x020D
#define WM_MOUSEHWHEEL 0x020E
#define WM_MOUSELAST 0x020E
#define WM_CAPTURECHANGED 0x0215
#define WM_MOUSELEAVE 0x02A3

// A window class that gets double clicks.
#define CS_DBLCLKS 0x0008

// WM_MOUSEACTIVATE's answers.
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// The X buttons (the high word of the X button messages' wParam).
#define XBUTTON1 0x0001
#define XBUTTON2 0x0002
// One notch of a wheel.
#define WHEEL_DELTA 120

// The words of a message parameter (WM_SETCURSOR's lParam).
#ifndef LOWORD
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xFFFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xFFFF))
#endif
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))
#define GET_KEYSTATE_WPARAM(wp) (LOWORD(wp))
#define GET_WHEEL_DELTA_WPARAM(wp) (static_cast<short>(HIWORD(wp)))
#define GET_XBUTTON_WPARAM(wp) (HIWORD(wp))
#ifndef MAKEWPARAM
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>((static_cast<WORD>(l)) | (static_cast<DWORD>(static_cast<WORD>(h)) << 16))))
#endif
#ifndef MAKELPARAM
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>((static_cast<WORD>(l)) | (static_cast<DWORD>(static_cast<WORD>(h)) << 16))))
#endif

// WM_SETCURSOR's hit-test code for the client area.
#define HTCLIENT 1

// Mouse messages' key flags (wParam).
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define MK_XBUTTON1 0x0020
#define MK_XBUTTON2 0x0040

// The standard cursors (LoadCursorW with a null instance).
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)

// TrackMouseEvent: WM_MOUSELEAVE once the pointer leaves the window.
#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_QUERY 0x40000000
#define TME_CANCEL 0x80000000
typedef struct tagTRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
} TRACKMOUSEEVENT, *LPTRACKMOUSEEVENT;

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

// TME_LEAVE on a window of the calling thread: WM_MOUSELEAVE is posted once
// the pointer leaves it (at once when it is not over it), then tracking
// ends; with TME_CANCEL it ends without a message; TME_QUERY fills the
// structure with the tracking in force. FALSE for a wrong size or window,
// and for TME_HOVER, which nothing here asks for.
UIP_API BOOL TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack);
// 500 ms, Windows' default.
UIP_API UINT GetDoubleClickTime();

// ---- synthesized input
#define INPUT_MOUSE 0
#define INPUT_KEYBOARD 1
#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002
#define KEYEVENTF_UNICODE 0x0004
#define KEYEVENTF_SCANCODE 0x0008
#define MOUSEEVENTF_MOVE 0x0001
#define MOUSEEVENTF_LEFTDOWN 0x0002
#define MOUSEEVENTF_LEFTUP 0x0004
#define MOUSEEVENTF_RIGHTDOWN 0x0008
#define MOUSEEVENTF_RIGHTUP 0x0010
#define MOUSEEVENTF_MIDDLEDOWN 0x0020
#define MOUSEEVENTF_MIDDLEUP 0x0040
#define MOUSEEVENTF_XDOWN 0x0080
#define MOUSEEVENTF_XUP 0x0100
#define MOUSEEVENTF_WHEEL 0x0800
#define MOUSEEVENTF_HWHEEL 0x1000
#define MOUSEEVENTF_ABSOLUTE 0x8000
#define VK_PACKET 0xE7
typedef struct tagMOUSEINPUT {
  LONG dx;
  LONG dy;
  DWORD mouseData;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
} MOUSEINPUT;
typedef struct tagKEYBDINPUT {
  WORD wVk;
  WORD wScan;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
} KEYBDINPUT;
typedef struct tagINPUT {
  DWORD type;
  union {
    MOUSEINPUT mi;
    KEYBDINPUT ki;
  };
} INPUT, *LPINPUT;
// The records become the GUI thread's input as the pointer's and the
// keyboard's would (ui/Gui.h), from any thread: keys to the GUI thread's
// focus window (else its active window), the pointer's to its capture
// window, else the window under it; a move relative to the cursor position
// (MOUSEEVENTF_ABSOLUTE: 0..65535 over the primary monitor), a move of
// nothing a WM_MOUSEMOVE where the pointer is; KEYEVENTF_UNICODE types its
// unit as VK_PACKET. The number of records taken; 0 with
// ERROR_ACCESS_DENIED while no GUI runs, with ERROR_INVALID_PARAMETER for a
// wrong size.
UIP_API UINT SendInput(UINT cInputs, LPINPUT pInputs, int cbSize);

// Confines the cursor to the screen rectangle (right and bottom excluded);
// null frees it. The position SetCursorPos and the input set is kept inside
// it; the toolkit's own pointer is not held back, only what is reported.
UIP_API BOOL ClipCursor(const RECT* lpRect);
// The rectangle in force; the whole coordinate range while none is.
UIP_API BOOL GetClipCursor(LPRECT lpRect);
// The display count: bShow adds one, else subtracts one; the new count.
// While it is below 0 no cursor is shown (SetCursor still records its handle).
UIP_API int ShowCursor(BOOL bShow);
// Where the cursor was (screen) when the message the calling thread took
// last from its queue was made, x in the low and y in the high word, each a
// signed 16-bit value; the cursor position now while it has taken none.
UIP_API DWORD GetMessagePos();
UIP_API BOOL GetCursorPos(LPPOINT lpPoint);
UIP_API BOOL SetCursorPos(int X, int Y);
// Through the window's screen position (GetWindowRect); FALSE for an invalid
// window or a null point.
UIP_API BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint);
UIP_API BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint);

// With a null instance and one of the IDC_ ids: that standard cursor.
// Otherwise a cursor resource of the module (null: the main module); the same handle
// for every call with the same module and id, valid for the life of the
// process. Null with the resource error of FindResourceW, or
// ERROR_INVALID_DATA for bytes not in the layout above.
UIP_API HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
// Returns the previous cursor.
UIP_API HCURSOR SetCursor(HCURSOR hCursor);
UIP_API HCURSOR GetCursor();

// The wait cursor for the object's life (CCmdTarget::BeginWaitCursor and
// EndWaitCursor); Restore shows it again.
class UIP_API CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
  void Restore();
};

namespace plat {
// A loaded cursor's hot spot; FALSE for a handle LoadCursorW did not give.
UIP_API BOOL GetCursorHotSpot(HCURSOR cursor, POINT* hotSpot);
// A loaded cursor's pixel: 0 black, 1 white, 2 transparent, 3 inverted;
// -1 outside the cursor or for an unknown handle.
UIP_API int GetCursorPixel(HCURSOR cursor, int x, int y);
}  // namespace plat
