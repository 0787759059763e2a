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

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_CLOSE 0x0010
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
#define WM_SYSCOMMAND 0x0112
#define WM_EXITSIZEMOVE 0x0232
#define WM_PRINTCLIENT 0x0318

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
// No display and no painting cycle here: TRUE for a live window, which
// repaints when its owner draws it.
UIP_API BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
// Sends WM_PAINT to a live window: with no painting cycle, a window is
// painted when its owner asks.
UIP_API BOOL UpdateWindow(HWND hWnd);
// The window colours of the default scheme: white windows with black text
// (0 for other indices).
UIP_API COLORREF GetSysColor(int nIndex);
// ----

// Answers every message with 0, except WM_NCCREATE (TRUE) and WM_CLOSE
// (destroys the window).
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
// No keyboard here: nothing to translate; FALSE.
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

// ---- System metrics ----
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXSMICON 49
#define SM_CYSMICON 50

// The icon sizes of the shell's icons at 96 dpi: 32 (SM_CXICON, SM_CYICON)
// and 16 (SM_CXSMICON, SM_CYSMICON); 0 for any other index, as Windows
// answers an index it does not know.
UIP_API int GetSystemMetrics(int nIndex);

namespace plat::ui {
// Removes the posted messages of a window in the range low..high (0..0: all)
// from its owner's queue, from any thread; returns how many were removed.
// PeekMessageW sees only the calling thread's queue, so an object that posts
// to a window and goes away on another thread clears its messages with this.
UIP_API size_t RemovePostedMessages(HWND hWnd, UINT low, UINT high);
// The same, for messages whose lParam is the given one only.
UIP_API size_t RemovePostedMessages(HWND hWnd, UINT low, UINT high, LPARAM lParam);
// An object another layer keeps with a window under a key of its own (the
// address of something of its own); it is released when the window is
// destroyed or its thread ends. Get gives null for a dead window or a key
// without object; Set fails (ERROR_INVALID_WINDOW_HANDLE) for a dead window.
UIP_API std::shared_ptr<void> GetWindowAttachment(HWND hWnd, const void* key);
UIP_API bool SetWindowAttachment(HWND hWnd, const void* key, std::shared_ptr<void> value);
}  // namespace plat::ui
