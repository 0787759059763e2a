#pragma once
// Feedback while long work keeps the user-interface thread busy: the busy
// scope (the frame's busy count, the wait cursor and the busy overlay for
// the length of a block), the status-bar progress scope of pane 503 that
// the task-bar button mirrors, the message-pane texts and the paint pump
// that make a state visible at once. All of them reach the frame through
// the application's main window; the frame's own part (CMainFrame's busy
// block) lives in MainFrameBusy.cpp.
//
// Everything here runs on the user-interface thread. The pumps dispatch
// paint messages only: input that arrives meanwhile stays queued until the
// work returns to the message loop, so no click lands in a half-finished
// operation.
//
// Error rule: every call does nothing when the main window, its status bar
// or the pane it needs is missing; none reports an error or throws.
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CWnd;

// Scopes live on the stack of the work and end in reverse order of their
// making.
class CRKBusyScope {
 public:
  // Busy raises the frame's busy count (with the wait cursor when asked:
  // no wait cursor without busy); overlay shows the busy overlay unless
  // one is up already, which stays its owner's.
  CRKBusyScope(bool bBusy, bool bWaitCursor, bool bOverlay);
  // Only while a main window exists: lowers the count once, ends the wait
  // cursor and hides the overlay, each only when this scope took it.
  ~CRKBusyScope();
  CRKBusyScope(const CRKBusyScope&) = delete;
  CRKBusyScope& operator=(const CRKBusyScope&) = delete;
  // For a scope made without busy that needs it after all: busy and the
  // wait cursor, each once however often it is called.
  void Start();

 private:
  bool m_bBusyHeld = false;
  bool m_bWaitCursorHeld = false;
  bool m_bOverlayShown = false;
};

// Marks a block that uses progress pane 503 of the main window's status
// bar. The task bar mirrors the pane only while the welcome view is shown
// (a database is being opened or made); with the database view up only the
// pane moves. The members work without a scope object too.
class CRKStatusBarProgress {
 public:
  // Range 0..100 at 0, on the pane and the task bar (which shows none yet).
  explicit CRKStatusBarProgress(bool bShow);
  // Hides the pane; the task bar is reset by the frame's busy count.
  ~CRKStatusBarProgress();
  CRKStatusBarProgress(const CRKStatusBarProgress&) = delete;
  CRKStatusBarProgress& operator=(const CRKStatusBarProgress&) = delete;

  static void Show(bool bShow);
  static void SetRange(int nMaximum);
  static void SetPos(int nPosition);
  // The position goes to the range's end and is painted at once.
  static void Complete();
};

// The message pane's text on the main window, painted at once; the id's
// resource string for RKSetStatusTextId.
void RKSetStatusText(LPCWSTR text);
void RKSetStatusTextId(LPCWSTR id);
// Invalidates the window and paints it now.
void RKRepaintNow(CWnd* pWnd);
// Paints what the main window and its children have pending, dispatching
// nothing else; whether any message waits in the thread's queue.
bool RKPumpPaintMessages();
// Removes and dispatches the window's pending messages of the range, one
// after another (WM_PAINT..WM_PAINT: its paints; 0..0: all of its own). A
// quit request met on the way is put back for the message loop.
void RKDispatchWindowMessages(HWND hWnd, UINT nFirst, UINT nLast);
