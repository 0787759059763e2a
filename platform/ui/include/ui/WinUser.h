#pragma once
// The headless core of Win32 USER: window classes and handles with window
// procedures, one message queue per thread, posted and sent messages,
// registered messages, timers and the message loop. No display is involved;
// a window here is a handle, a procedure and its data.
//
// A window belongs to the thread that created it; its messages are handled
// only on that thread. A thread's queue is created on its first use of any
// call here and goes away when the thread ends, which also invalidates the
// thread's windows (without WM_DESTROY) and answers the messages still sent
// to it with 0.
//
// Order in which a thread looks into its queue (GetMessageW, PeekMessageW):
// messages sent by other threads are handled first, then posted messages in
// the order they were posted, then WM_QUIT from PostQuitMessage, then
// WM_TIMER of a timer whose period has elapsed.
#include <memory>

#include "ui/Export.h"
#include "win32/Gdi.h"
#include "win32/Geometry.h"
#include "win32/Message.h"
#include "win32/Sync.h"
#include "win32/WinError.h"
#include "win32/WinTypes.h"

#ifndef CALLBACK
#define CALLBACK
#endif

typedef WORD ATOM;
typedef DWORD_PTR* PDWORD_PTR;

struct HMENU__;
typedef HMENU__* HMENU;
struct HICON__;
typedef HICON__* HICON;
typedef HICON HCURSOR;
struct HBRUSH__;
typedef HBRUSH__* HBRUSH;
struct HDC__;
typedef HDC__* HDC;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_ENDSESSION 0x0016
#define ENDSESSION_CLOSEAPP 0x00000001
#define ENDSESSION_LOGOFF 0x80000000
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_TIMER 0x0113
#define WM_DEVICECHANGE 0x0219
#define WM_USER 0x0400
#define WM_APP 0x8000

// WM_SIZE's wParam.
#define SIZE_RESTORED 0

// ---- the messages of windows on the screen (the GUI thread's windows)
#define WM_ACTIVATE 0x0006
#define WM_SETREDRAW 0x000B
#define WM_SETTINGCHANGE 0x001A
#define WM_ACTIVATEAPP 0x001C
#define WM_GETMINMAXINFO 0x0024
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_DISPLAYCHANGE 0x007E
// Named for the programs that watch for it; the window core sends none yet.
#define WM_NCACTIVATE 0x0086
#define WM_SYSCOMMAND 0x0112
#define WM_EXITSIZEMOVE 0x0232
#define WM_PRINTCLIENT 0x0318
// ---- a window's frame to be drawn again (windows have no frame here: nothing is drawn)
#define WM_NCPAINT 0x0085
// A class whose windows cast a shadow (kept with the class; no shadow is drawn).
#define CS_DROPSHADOW 0x00020000
// A sunken edge round the client area (windows have no frame: kept as a style only).
#define WS_EX_CLIENTEDGE 0x00000200L
// ----

// WM_ACTIVATE's low word of wParam.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

typedef struct tagMINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
} MINMAXINFO, *PMINMAXINFO, *LPMINMAXINFO;

#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D

#define WS_POPUP 0x80000000L
#define WS_MINIMIZE 0x20000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_THICKFRAME 0x00040000L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_LAYERED 0x00080000L
#define GWL_EXSTYLE (-20)

#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_MINIMIZE 6
#define SW_RESTORE 9

// WM_SIZE's wParam, beside SIZE_RESTORED.
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

#define SC_CLOSE 0xF060
// ---- the system menu's commands (ui/Menus.h GetSystemMenu)
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
// ----
// ---- a window's icons: WM_SETICON answers the icon it replaces, WM_GETICON
// the one kept (ICON_SMALL2: the small one, else the big one), null for none
#define WM_QUERYDRAGICON 0x0037
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define ICON_SMALL 0
#define ICON_BIG 1
#define ICON_SMALL2 2
// ----

// SetWindowPos.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
// The window's pixels on the screen are not carried to its new place: the
// toolkit shows it there afresh from what the window drew (its surface; no
// WM_PAINT unless its update region asks). Moving siblings through each
// other's places has the toolkit show every place they leave again anyway,
// and the window with it: a carried copy would only be drawn over.
#define SWP_NOCOPYBITS 0x0100
// In WINDOWPOS only: the window was minimised, maximised or restored.
#define SWP_STATECHANGED 0x8000
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<intptr_t>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-2)))

// GetWindow and GetAncestor.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// WINDOWPLACEMENT's flags.
#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002

typedef struct {
  UINT cbSize;
  HWND hwnd;
  DWORD dwFlags;
  UINT uCount;
  DWORD dwTimeout;
} FLASHWINFO, *PFLASHWINFO;
#define FLASHW_STOP 0
#define FLASHW_CAPTION 0x00000001
#define FLASHW_TRAY 0x00000002
#define FLASHW_ALL (FLASHW_CAPTION | FLASHW_TRAY)
#define FLASHW_TIMER 0x00000004
#define FLASHW_TIMERNOFG 0x0000000C

#define AW_HIDE 0x00010000
#define AW_ACTIVATE 0x00020000
#define AW_SLIDE 0x00040000
#define AW_BLEND 0x00080000
#define AW_VER_POSITIVE 0x00000004
#define AW_VER_NEGATIVE 0x00000008

#define LWA_COLORKEY 0x00000001
#define LWA_ALPHA 0x00000002

typedef struct tagWINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
} WINDOWPOS, *PWINDOWPOS, *LPWINDOWPOS;
// ----

// ---- window state: styles, visibility, enabling, focus
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_PAINT 0x000F
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018

#define WS_OVERLAPPED 0x00000000L
// ---- the frame styles of a top-level window (the boxes share their bits
// with WS_GROUP and WS_TABSTOP of child windows)
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// WS_OVERLAPPED, WS_CAPTION, WS_SYSMENU, WS_THICKFRAME and both boxes.
#define WS_OVERLAPPEDWINDOW 0x00CF0000L
// ----
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L

#define GWL_STYLE (-16)

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWNA 8

#define COLOR_WINDOW 5
#define COLOR_WINDOWTEXT 8
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
// ----

// Parent of a message-only window.
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<intptr_t>(-3)))

// Window data indices.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_ID (-12)
#define GWLP_USERDATA (-21)

// PeekMessageW.
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
// Input only: on the GUI thread the toolkit's pending input is let in before
// the look, while its queued repaints wait for the next full turn (a look
// for a key in the middle of long work paints nothing).
#define PM_QS_INPUT (QS_INPUT << 16)

// SendMessageTimeoutW.
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008

// Queue status for MsgWaitForMultipleObjects.
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_RAWINPUT 0x0400
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)

// Shortest and longest timer period; SetTimer clamps to them.
#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF

#define MAKEINTATOM(i) (reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))

typedef struct tagWNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
} WNDCLASSW, *PWNDCLASSW, *LPWNDCLASSW;

typedef struct tagWNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
} WNDCLASSEXW, *PWNDCLASSEXW, *LPWNDCLASSEXW;

typedef struct tagCREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

// Window classes. Class names compare without regard to case; the atom
// returned may stand for the name (MAKEINTATOM). A second class of the same
// name fails with ERROR_CLASS_ALREADY_EXISTS. cbWndExtra bytes per window are
// reachable through Get/SetWindowLongPtrW at non-negative offsets.
UIP_API ATOM RegisterClassW(const WNDCLASSW* lpWndClass);
UIP_API ATOM RegisterClassExW(const WNDCLASSEXW* lpWndClass);
// Fails with ERROR_CLASS_HAS_WINDOWS while windows of the class exist.
UIP_API BOOL UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
// The window's class: its background (hbrBackground, a brush or a system
// colour's index plus one, which DefWindowProcW's WM_ERASEBKGND fills the
// area being erased with: nonzero when it did, 0 for a class without one),
// its cursor or its style; 0 with ERROR_INVALID_INDEX for another index.
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCL_STYLE (-26)
UIP_API LONG_PTR GetClassLongPtrW(HWND hWnd, int nIndex);
// Only GCL_STYLE can be changed (for every window of the class, as on
// Windows); the style before comes back, 0 with ERROR_INVALID_INDEX for
// another index.
UIP_API LONG_PTR SetClassLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);

// Creates a window owned by the calling thread. The procedure receives
// WM_NCCREATE (FALSE from it fails the creation) and then WM_CREATE (-1 fails
// it), both with a CREATESTRUCTW in lParam. There is no display: the window
// keeps its position (within its parent, else on the screen) and its size (a
// negative one counts as 0); styles are recorded in the CREATESTRUCTW only.
UIP_API HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                             int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                             LPVOID lpParam);
// Only the owning thread may destroy a window (else ERROR_ACCESS_DENIED). The
// procedure receives WM_DESTROY, then WM_NCDESTROY; then the handle is
// invalid, its timers are gone and its posted messages are dropped.
UIP_API BOOL DestroyWindow(HWND hWnd);
UIP_API BOOL IsWindow(HWND hWnd);
// The owning thread's id (0 with ERROR_INVALID_WINDOW_HANDLE for an invalid window).
UIP_API DWORD GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
// GWLP_USERDATA, GWLP_WNDPROC, GWLP_ID, GWLP_HINSTANCE, or a byte offset into
// the window's extra bytes; the Set form returns the previous value. An index
// out of range gives 0 with ERROR_INVALID_INDEX.
UIP_API LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex);
UIP_API LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);

// Geometry. Windows have no frame: the client area is the whole window, so
// GetClientRect gives (0, 0, width, height) and GetWindowRect the same size
// at the window's screen position (its own position plus its ancestors').
UIP_API BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
UIP_API BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
// Sends WM_MOVE (position in lParam) when the position changed and WM_SIZE
// (SIZE_RESTORED, width and height in lParam) when the size changed; a
// negative size counts as 0. Nothing is painted.
UIP_API BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);

// ---- window state
// The style given to CreateWindowExW (GWL_STYLE) is kept and changed by
// these calls; WS_VISIBLE and WS_DISABLED are the window's visibility and
// enabling. Nothing is drawn: they are states that callers read back.
// A window's children are destroyed with it, after its WM_DESTROY.
UIP_API HWND GetParent(HWND hWnd);
// The child of that control id (GWLP_ID); null with ERROR_CONTROL_ID_NOT_FOUND.
UIP_API HWND GetDlgItem(HWND hDlg, int nIDDlgItem);
// Makes the window a child of the new parent (null: top-level) and returns
// the old parent; null with ERROR_INVALID_PARAMETER when the new parent is
// the window or one of its descendants.
UIP_API HWND SetParent(HWND hWndChild, HWND hWndNewParent);
// SW_HIDE hides, the other commands show; sends WM_SHOWWINDOW when the
// state changes. Returns whether the window was visible before.
UIP_API BOOL ShowWindow(HWND hWnd, int nCmdShow);
// Visible only with every ancestor visible.
UIP_API BOOL IsWindowVisible(HWND hWnd);
// Sends WM_ENABLE when the state changes; a disabled window loses the
// focus. Returns whether the window was disabled before.
UIP_API BOOL EnableWindow(HWND hWnd, BOOL bEnable);
UIP_API BOOL IsWindowEnabled(HWND hWnd);
// The focus is per thread, on a window of the calling thread. Sends
// WM_KILLFOCUS (the new window in wParam) to the window that had it, then
// WM_SETFOCUS (the old one in wParam) to the new one; null takes the focus
// away. Returns the previous focus window; null with ERROR_ACCESS_DENIED for
// another thread's window, null for a disabled one.
UIP_API HWND SetFocus(HWND hWnd);
UIP_API HWND GetFocus();
// A window that is not on the screen has no painting cycle: TRUE for a live
// window, which repaints when its owner draws it. A window on the screen
// (see below) collects the rectangle (null: the client area) into its update
// region, kept as the rectangle round everything invalidated, and its
// widget repaints it: WM_PAINT comes when the widget paints (the paint
// structure's rectangle is the update region) and BeginPaint sends
// WM_ERASEBKGND first when erasing was asked. WM_SETREDRAW FALSE holds the
// painting (invalidations are kept) until WM_SETREDRAW TRUE lets it go on.
UIP_API BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
// Takes the rectangle out of the update region when it holds all of it
// (null: the whole client area).
UIP_API BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
// The update region's rectangle; FALSE when it is empty. bErase sends no
// WM_ERASEBKGND here (that is BeginPaint's).
UIP_API BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
// A window not on the screen: sends WM_PAINT (there is no painting cycle,
// a window is painted when its owner asks). On the screen: sends WM_PAINT
// when the update region is not empty, and shows what was painted at once.
UIP_API BOOL UpdateWindow(HWND hWnd);
// The colours of the default scheme of Windows 10, fixed values of ours so
// that every machine draws alike: white windows with black text, buttons
// RGB(240, 240, 240), selections RGB(0, 120, 215) with white text, grey
// text RGB(109, 109, 109), tips RGB(255, 255, 225) with black text, hot
// links RGB(0, 102, 204) (0 for other indices).
UIP_API COLORREF GetSysColor(int nIndex);
// ----

// ---- windows on the screen: stacking, activation, placement
// Windows of the GUI thread (ui/Gui.h), other than message-only ones, are on
// the screen: each has a widget whose state is the window's. For them the
// state calls send the messages Windows sends, in its order: a change of
// position, size, visibility or stacking goes WM_WINDOWPOSCHANGING (whose
// default answer asks a resizable top-level window for WM_GETMINMAXINFO and
// keeps the size within it), then activation (WM_ACTIVATEAPP when the
// program had no active window, WM_ACTIVATE to the window losing and the one
// gaining it, whose default answer moves the focus: WM_KILLFOCUS,
// WM_SETFOCUS), then WM_WINDOWPOSCHANGED (whose default answer sends WM_MOVE
// and WM_SIZE). ShowWindow sends WM_SHOWWINDOW first when the visibility
// changes; a window made visible by CreateWindowExW is shown by ShowWindow
// after WM_CREATE, WM_SIZE and WM_MOVE. What the user does on the screen
// comes back the same way: a move or resize as WM_GETMINMAXINFO (resizing
// only), the position sequence and WM_EXITSIZEMOVE; the close box as
// WM_SYSCOMMAND (SC_CLOSE), whose default answer sends WM_CLOSE; activation
// and focus as the messages above. Windows that are not on the screen keep
// the headless answers of the calls above, and the calls below change their
// state without a screen.
//
// Stacking: the children of a window, and the top-level windows, each form
// a stack; a new child goes to the bottom of its siblings, a new top-level
// window to the top (below the topmost ones, WS_EX_TOPMOST).
// Sets the position and size (unless SWP_NOMOVE, SWP_NOSIZE), the place in
// the stack (unless SWP_NOZORDER: HWND_TOP, HWND_BOTTOM, HWND_TOPMOST,
// HWND_NOTOPMOST, or below a sibling), shows or hides (SWP_SHOWWINDOW,
// SWP_HIDEWINDOW) and activates a top-level window (unless SWP_NOACTIVATE).
UIP_API BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
// GW_CHILD: the topmost child; GW_HWNDNEXT, GW_HWNDPREV: the sibling below,
// above; GW_HWNDFIRST, GW_HWNDLAST: the top and bottom of the window's stack;
// GW_OWNER: the owner of a top-level window. Null when there is none.
UIP_API HWND GetWindow(HWND hWnd, UINT uCmd);
typedef BOOL(CALLBACK* WNDENUMPROC)(HWND, LPARAM);
// Every descendant, each before its own children, siblings from the top of
// their stack; stops when the callback gives FALSE.
UIP_API BOOL EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);
// Whether hWnd is a descendant of hWndParent through WS_CHILD windows.
UIP_API BOOL IsChild(HWND hWndParent, HWND hWnd);
// ---- the window at a point of the screen
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_NOACTIVATE 0x08000000L
// The deepest visible, enabled window whose rectangle holds the point: the
// top-level windows from the top of their stack, then each one's children
// from the top of theirs. A top-level WS_EX_TRANSPARENT window (a tip) lets
// the point through, as the pointer passes through it. Null over no window.
UIP_API HWND WindowFromPoint(POINT Point);
// ---- the child at a point, and class names
#define CWP_ALL 0x0000
#define CWP_SKIPINVISIBLE 0x0001
#define CWP_SKIPDISABLED 0x0002
#define CWP_SKIPTRANSPARENT 0x0004
// A mirrored window: its DCs answer GetLayout with LAYOUT_RTL.
#define WS_EX_LAYOUTRTL 0x00400000L
// The direct child whose rectangle holds the point (the parent's client
// coordinates), from the top of the stack, skipping what the CWP_ flags
// say (WS_EX_TRANSPARENT for CWP_SKIPTRANSPARENT); the parent itself when
// no child holds it, null when the point is outside the parent.
UIP_API HWND ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags);
// The window's class name, cut to nMaxCount - 1 characters and ended with
// a NUL; the characters copied, 0 for no window.
UIP_API int GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);
// ----
// ----
// GA_PARENT (the parent of a child, else null), GA_ROOT (the top-level
// window above it), GA_ROOTOWNER (the root's owners followed to the last).
UIP_API HWND GetAncestor(HWND hwnd, UINT gaFlags);
// The top of its stack, and activated when top-level.
UIP_API BOOL BringWindowToTop(HWND hWnd);
// Activates the top-level window (it becomes the program's active and
// foreground window, its widget's window raised and activated).
UIP_API BOOL SetForegroundWindow(HWND hWnd);
// The active window of the program (the process), null when none.
UIP_API HWND GetForegroundWindow();
// The calling thread's active window.
UIP_API HWND GetActiveWindow();
UIP_API BOOL IsIconic(HWND hWnd);
UIP_API BOOL IsZoomed(HWND hWnd);
// The show state and the restored rectangle (in its parent's or the
// screen's coordinates); the minimised and maximised positions are not
// kept (0, 0 and -1, -1 answer them).
UIP_API BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl);
// Sets the restored rectangle, then shows the window with showCmd.
UIP_API BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl);
// Asks the desktop to draw the user's attention to the window (the urgency
// hint); FLASHW_STOP asks nothing. Returns whether the window was active.
UIP_API BOOL FlashWindowEx(PFLASHWINFO pfwi);
// One flash: bInvert asks for the desktop's attention as FlashWindowEx does
// (the caption, once), FALSE takes nothing back (an urgency hint ends when
// the window is activated). Returns whether the window was active.
UIP_API BOOL FlashWindow(HWND hWnd, BOOL bInvert);
namespace plat::ui {
// How many times FlashWindow was called in this process, for tests of
// windows that flash.
UIP_API unsigned WindowFlashesForTesting();
}  // namespace plat::ui
// Shows (or with AW_HIDE hides) the window at once: there is no animation.
UIP_API BOOL AnimateWindow(HWND hWnd, DWORD dwTime, DWORD dwFlags);
// The opacity of a WS_EX_LAYERED top-level window (LWA_ALPHA); a colour key
// is not supported (FALSE, ERROR_NOT_SUPPORTED).
UIP_API BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags);
// The opacity last set on a WS_EX_LAYERED top-level window (LWA_ALPHA in
// *pdwFlags; 255 before any was set); FALSE for a window that is not one.
// Offscreen the opacity is recorded, not drawn.
UIP_API BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags);
// Sends WM_SETTEXT; the default answer keeps the text as the window's (a
// top-level window's title) and WM_GETTEXT gives it back.
UIP_API BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString);
// ----

// ---- the items of a dialog (any parent's children by control id)
#define WM_GETTEXTLENGTH 0x000E
// The check state of buttons (the standard controls answer them).
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
// Each finds the parent's child of the id (GetDlgItem) and sends it a
// message; without such a child they give 0 (FALSE) and send nothing.
// The text's length copied (WM_GETTEXT), cchMax counting the ending NUL.
UIP_API UINT GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
UIP_API BOOL SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
// The text read as a decimal number: spaces before and after, a minus sign
// when bSigned; anything else, no digit, or a value beyond the type (INT
// when signed, UINT when not) gives 0 with *lpTranslated FALSE.
UIP_API UINT GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
// The value as decimal text (as a signed INT when bSigned).
UIP_API BOOL SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
// BM_SETCHECK with BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
UIP_API BOOL CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
// BM_GETCHECK's answer (BST_UNCHECKED without the button).
UIP_API UINT IsDlgButtonChecked(HWND hDlg, int nIDButton);
// Checks the button nIDCheckButton and unchecks every other child whose id
// lies in nIDFirstButton..nIDLastButton; FALSE when the checked one is missing.
UIP_API BOOL CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
UIP_API LRESULT SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam);
// ----

// ---- the scroll bars of a window
// A window's own scroll bars are states it keeps (range, page, position);
// windows have no frame, so nothing is drawn for them and they take no room
// from the client area. WS_HSCROLL and WS_VSCROLL tell whether a bar is
// shown: a bar whose range the page covers whole is hidden, unless
// SIF_DISABLENOSCROLL keeps it.
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
// WM_HSCROLL's and WM_VSCROLL's codes (the low word of wParam; the high
// word is the thumb's position for SB_THUMBPOSITION and SB_THUMBTRACK).
// That word is the low 16 bits of the position, cut as on Windows: a range
// beyond 65,535 reads the whole 32-bit position through GetScrollInfo with
// SIF_TRACKPOS (while the thumb is dragged) or SIF_POS.
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
typedef struct tagSCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;
// SB_HORZ or SB_VERT of the window, SB_CTL of a "SCROLLBAR" control (hwnd
// the control). The page is kept within 0..nMax - nMin + 1 and the position
// within nMin..nMax - max(page - 1, 0); nTrackPos is the thumb's position
// while the user drags it, else the position. The position after the change.
UIP_API int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
UIP_API BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
// The position before the change.
UIP_API int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
UIP_API int GetScrollPos(HWND hWnd, int nBar);
UIP_API BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
UIP_API BOOL GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos);
// Without lpRect: moves every child by (XAmount, YAmount) and invalidates
// the client area (lpClipRect: that part). With lpRect the children stay
// and only what it (or lpClipRect) covers is invalidated.
UIP_API BOOL ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect);
// Shows or hides SB_HORZ, SB_VERT or SB_BOTH of the window whatever its
// range (the style bits follow); SB_CTL shows or hides the control.
UIP_API BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
#define ESB_ENABLE_BOTH 0x0000
#define ESB_DISABLE_BOTH 0x0003
#define ESB_DISABLE_LEFT 0x0001
#define ESB_DISABLE_RIGHT 0x0002
#define ESB_DISABLE_UP 0x0001
#define ESB_DISABLE_DOWN 0x0002
#define ESB_DISABLE_LTUP ESB_DISABLE_LEFT
#define ESB_DISABLE_RTDN ESB_DISABLE_RIGHT
// Disables the arrows of SB_HORZ, SB_VERT, SB_BOTH or SB_CTL (ESB_...):
// the user's scrolling towards a disabled end sends nothing. FALSE when the
// arrows already were in that state.
UIP_API BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);
// The disabled arrows of one bar (ESB_...).
UIP_API UINT GetScrollBarDisabledArrows(HWND hWnd, int nBar);
// "SCROLLBAR" controls: SBS_VERT is vertical, else horizontal. They tell
// their parent WM_HSCROLL or WM_VSCROLL with themselves in lParam, and take
// the arrows, Page Up, Page Down, Home and End from the keyboard.
#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#define SBM_ENABLE_ARROWS 0x00E4
#define SBM_SETRANGEREDRAW 0x00E6
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA
// ----

// Answers every message with 0, except WM_NCCREATE (TRUE) and WM_CLOSE
// (destroys the window). For the messages of windows on the screen see
// above: WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_ACTIVATE,
// WM_SYSCOMMAND (SC_CLOSE), WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH.
UIP_API LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
UIP_API LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// The same name, compared without regard to case, gives the same id in
// 0xC000..0xFFFF for the life of the process; 0 with ERROR_INVALID_PARAMETER
// for a null or empty name.
UIP_API UINT RegisterWindowMessageW(LPCWSTR lpString);

// Queues a message for a window's thread and returns at once. A null window
// posts to the calling thread. An invalid window: FALSE with
// ERROR_INVALID_WINDOW_HANDLE. A queue has no length limit: unlike Windows,
// which refuses posts beyond 10,000 waiting messages, no message is ever
// dropped because a queue is long.
UIP_API BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// FALSE with ERROR_INVALID_THREAD_ID when the thread has no message queue.
UIP_API BOOL PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
UIP_API void PostQuitMessage(int nExitCode);

// On the window's own thread the procedure is called directly. For another
// thread's window the message waits in that thread's queue until it looks
// into it; meanwhile the sender handles messages sent to its own windows, so
// two threads sending to each other do not block each other. 0 with
// ERROR_INVALID_WINDOW_HANDLE for an invalid window.
UIP_API LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// As SendMessageW, giving up after uTimeout ms (0 with ERROR_TIMEOUT; the
// message is still handled later). SMTO_BLOCK: the sender handles no messages
// while it waits. SMTO_ABORTIFHUNG is accepted and has no effect.
UIP_API LRESULT SendMessageTimeoutW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags, UINT uTimeout,
                                    PDWORD_PTR lpdwResult);

// Waits for a message of the filter (hWnd: null for all of the thread's
// messages, (HWND)-1 for thread messages only, else that window; a range of
// 0..0 for all kinds). 0 for WM_QUIT, -1 for an invalid window, else nonzero.
UIP_API BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
UIP_API BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// A key message the input made (ui/Keyboard.h): TRUE, and for WM_KEYDOWN
// (WM_SYSKEYDOWN) the key's text posted as WM_CHAR (WM_SYSCHAR) messages,
// one per UTF-16 unit with the key's lParam, ahead of every message queued
// after the key. FALSE for any other message.
UIP_API BOOL TranslateMessage(const MSG* lpMsg);
// Calls the window's procedure; WM_TIMER with a TIMERPROC in lParam calls that
// instead, when it is the procedure of a live timer of the calling thread
// (else the message goes to the window, if any). A window of another thread:
// 0 with ERROR_ACCESS_DENIED.
UIP_API LRESULT DispatchMessageW(const MSG* lpMsg);
// Waits until a message is in the queue (handling sent messages meanwhile).
// Messages already there count: the wait returns at once while any is
// pending, also one that a filtered PeekMessageW left in place.
UIP_API BOOL WaitMessage();
// Waits for any (or, with fWaitAll, all) of the handles or for queue input of
// the kinds in dwWakeMask; WAIT_OBJECT_0 + nCount for input. As WaitMessage,
// input already in the queue counts. Sent messages are handled during the
// wait. fWaitAll with handles is not supported (WAIT_FAILED,
// ERROR_INVALID_PARAMETER).
UIP_API DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll, DWORD dwMilliseconds,
                                        DWORD dwWakeMask);

// A timer of a window of the calling thread (by window and id, replacing a
// timer of the same id) or, with a null window, of the calling thread (a new
// id is chosen, unless nIDEvent names an existing thread timer, which is
// replaced). The period is clamped to USER_TIMER_MINIMUM..MAXIMUM and
// measured on a monotonic clock. WM_TIMER is made when the thread looks into
// its queue after the period elapsed; at most one is pending per timer.
UIP_API UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
UIP_API BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);
namespace plat::ui {
// A window's timer as the window core keeps it: its period and how many
// times SetTimer armed it since it was made (KillTimer forgets it). False
// when the window has no timer of that id.
struct WindowTimerStateForTesting {
  UINT elapse = 0;
  unsigned armings = 0;
};
UIP_API bool WindowTimerForTesting(HWND hWnd, UINT_PTR id, WindowTimerStateForTesting* state);
}  // namespace plat::ui

// ---- System metrics ----
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXSMICON 49
#define SM_CYSMICON 50

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_MENUDROPALIGNMENT 40
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80

// The icon sizes of the shell's icons at 96 dpi: 32 (SM_CXICON, SM_CYICON)
// and 16 (SM_CXSMICON, SM_CYSMICON); the primary monitor's size
// (SM_CXSCREEN, SM_CYSCREEN), the rectangle of all monitors
// (SM_XVIRTUALSCREEN ... SM_CYVIRTUALSCREEN) and their count; the smallest
// size a user may give a top-level window (SM_CXMINTRACK, SM_CYMINTRACK:
// 136 x 39, as Windows at 96 dpi) and the largest (the virtual screen and a
// frame's width more, SM_CXMAXTRACK, SM_CYMAXTRACK); Windows' values at 96
// dpi for the scroll bars (17), the caption (23), 3-D edges (2), the
// double-click rectangle (4) and menus opening to the right (0); 0 for any
// other index, as Windows answers an index it does not know. With the GUI
// running, the monitors are the screens the toolkit reports.
UIP_API int GetSystemMetrics(int nIndex);

#define SPI_GETICONTITLELOGFONT 0x001F
#define SPI_GETNONCLIENTMETRICS 0x0029
#define SPI_GETWORKAREA 0x0030
#define SPI_GETFONTSMOOTHINGTYPE 0x200A
#define FE_FONTSMOOTHINGSTANDARD 0x0001
#define FE_FONTSMOOTHINGCLEARTYPE 0x0002

typedef struct tagNONCLIENTMETRICSW {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTW lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTW lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTW lfMenuFont;
  LOGFONTW lfStatusFont;
  LOGFONTW lfMessageFont;
  int iPaddedBorderWidth;
} NONCLIENTMETRICSW, *LPNONCLIENTMETRICSW;

// SPI_GETWORKAREA: the primary monitor's work area (a RECT in pvParam).
// SPI_GETICONTITLELOGFONT (a LOGFONTW, uiParam its size) and
// SPI_GETNONCLIENTMETRICS (cbSize set; its fonts): the system font, a fixed
// value of ours, DejaVu Sans at 11 pixels (the drawing layer's stock GUI
// font), and Windows' sizes at 96 dpi. Other actions and sizes: FALSE with
// ERROR_INVALID_PARAMETER. SPI_GETFONTSMOOTHINGTYPE (a UINT): grey-scale
// smoothing, FE_FONTSMOOTHINGSTANDARD, as the drawing layer draws text.
UIP_API BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, LPVOID pvParam, UINT fWinIni);

namespace plat::ui {
// While it lives, the system font SystemParametersInfoW answers is this one
// (a user changing the desktop's font), and the smoothing type this one.
class UIP_API DesktopFontForTesting {
 public:
  explicit DesktopFontForTesting(const LOGFONTW& font, UINT smoothing = FE_FONTSMOOTHINGSTANDARD);
  ~DesktopFontForTesting();
  DesktopFontForTesting(const DesktopFontForTesting&) = delete;
  DesktopFontForTesting& operator=(const DesktopFontForTesting&) = delete;
};
}  // namespace plat::ui

namespace plat::ui {
// Removes the posted messages of a window in the range low..high (0..0: all)
// from its owner's queue, from any thread; returns how many were removed.
// PeekMessageW sees only the calling thread's queue, so an object that posts
// to a window and goes away on another thread clears its messages with this.
UIP_API size_t RemovePostedMessages(HWND hWnd, UINT low, UINT high);
// The window's update region (its rectangle) and whether erasing was
// asked, taken out (BeginPaint's); false when it was empty. A window not on
// the screen paints its whole client area, without erasing.
UIP_API bool TakeUpdateRegion(HWND hWnd, RECT* rect, bool* erase);
// The same, for messages whose lParam is the given one only.
UIP_API size_t RemovePostedMessages(HWND hWnd, UINT low, UINT high, LPARAM lParam);
// DefWindowProcW's painting, which needs the drawing layer above this one:
// paint takes the update region as BeginPaint does (erasing it first when
// it asks so) and paints nothing; erase fills the area the DC is erasing
// with the brush (or system colour index plus one) and says whether it did.
// The drawing layer installs them as it loads; without them WM_PAINT only
// validates and WM_ERASEBKGND erases nothing.
struct DefaultPainting {
  void (*paint)(HWND) = nullptr;
  bool (*erase)(HWND, HDC, HBRUSH) = nullptr;
};
UIP_API void SetDefaultPainting(DefaultPainting painting);
// An object another layer keeps with a window under a key of its own (the
// address of something of its own); it is released when the window is
// destroyed or its thread ends. Get gives null for a dead window or a key
// without object; Set fails (ERROR_INVALID_WINDOW_HANDLE) for a dead window.
UIP_API std::shared_ptr<void> GetWindowAttachment(HWND hWnd, const void* key);
UIP_API bool SetWindowAttachment(HWND hWnd, const void* key, std::shared_ptr<void> value);
// Moves every child of the window by (dx, dy), as ScrollWindow and
// ScrollWindowEx's SW_SCROLLCHILDREN do.
UIP_API void MoveChildWindows(HWND hWnd, int dx, int dy);
// The window's surface changed outside painting (its pixels were moved):
// a window on the screen shows that rectangle (client coordinates) again
// without a WM_PAINT for it.
UIP_API void ShowSurfaceChange(HWND hWnd, const RECT& rect);
// A DC of the window that drew on its surface was released: a window on the
// screen shows its client area at once, before the call returns, when the
// call comes on the window's own thread (a loop that draws frame after
// frame through client DCs shows each without returning to the event
// loop); from another thread, as ShowSurfaceChange. Nothing while the
// window's redrawing is held.
UIP_API void ShowSurfaceDrawn(HWND hWnd);
}  // namespace plat::ui
