// CRKBusyScope, CRKStatusBarProgress and the status-text and paint helpers
// (RKBusyScope.h).
#include "src/app/feedback/RKBusyScope.h"

#include "gdi/WindowPaint.h"
#include "src/app/dbview/ViewWndWelcome.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Taskbar.h"
#include "ui/WinUser.h"
#include "ui/XTPStatusBar.h"

namespace {

// The cast gives null both when there is no main window and when the main window is of another
// class, so callers need one null test for either case.
CMainFrame* BusyScopeFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

// Pane 503 of the main window's status bar, or null.
CXTPStatusBarProgressPane* BusyScopeProgressPane(CMainFrame** frame = nullptr) {
  // The frame is handed out before the bar and pane are checked. Callers test the returned pane,
  // and a pane that is not null implies a frame that is not null.
  CMainFrame* main = BusyScopeFrame();
  if (frame) *frame = main;
  CRKStatusBar* bar = main ? main->GetStatusBar() : nullptr;
  if (!bar || !bar->GetSafeHwnd()) return nullptr;
  return dynamic_cast<CXTPStatusBarProgressPane*>(bar->FindPane(CMainFrame::kPaneProgress));
}

// The task bar mirrors the pane only while the welcome view is up.
bool BusyScopeMirrorsTaskbar(const CMainFrame& frame) { return !frame.IsDatabaseViewShown(); }

void BusyScopePaintBarNow(CMainFrame& frame) {
  if (CRKStatusBar* bar = frame.GetStatusBar(); bar && bar->GetSafeHwnd()) RKRepaintNow(bar);
}

}  // namespace

// Each flag records what this scope took itself. CRKBusyScope(false, true, false) takes nothing,
// because the wait cursor is asked for only inside the busy branch; a later Start() takes both.
CRKBusyScope::CRKBusyScope(bool bBusy, bool bWaitCursor, bool bOverlay) {
  CMainFrame* frame = BusyScopeFrame();
  if (!frame) return;
  if (bBusy) {
    frame->SetBusy(true);
    m_bBusyHeld = true;
    if (bWaitCursor && AfxGetApp()) {
      AfxGetApp()->BeginWaitCursor();
      m_bWaitCursorHeld = true;
    }
  }
  if (bOverlay && !frame->GetBusyOverlay()) {
    frame->ShowBusyOverlay(true);
    // The flag is read back from the frame, so the destructor hides an overlay only if one was
    // really made. In a nested scope it stays false and the outer scope's overlay survives.
    m_bOverlayShown = frame->GetBusyOverlay() != nullptr;
  }
}

// The flags decide here, not the constructor's arguments, so whatever Start() took later is given
// back too.
CRKBusyScope::~CRKBusyScope() {
  CMainFrame* frame = BusyScopeFrame();
  if (!frame) return;
  if (m_bBusyHeld) frame->SetBusy(false);
  if (m_bWaitCursorHeld && AfxGetApp()) AfxGetApp()->EndWaitCursor();
  if (m_bOverlayShown) frame->ShowBusyOverlay(false);
}

// Busy and the cursor are tested separately: after CRKBusyScope(true, false, false) this adds only
// the wait cursor and does not raise the count again.
void CRKBusyScope::Start() {
  CMainFrame* frame = BusyScopeFrame();
  if (!frame) return;
  if (!m_bBusyHeld) {
    frame->SetBusy(true);
    m_bBusyHeld = true;
  }
  if (!m_bWaitCursorHeld && AfxGetApp()) {
    AfxGetApp()->BeginWaitCursor();
    m_bWaitCursorHeld = true;
  }
}

// ---- CRKStatusBarProgress

CRKStatusBarProgress::CRKStatusBarProgress(bool bShow) {
  CMainFrame* frame = nullptr;
  CXTPStatusBarProgressPane* pane = BusyScopeProgressPane(&frame);
  if (!pane) return;
  pane->SetRange(0, 100);
  pane->SetPos(0);
  GetTaskbarList3()->SetProgressValue(frame->GetSafeHwnd(), 0, 100);
  // This has to follow SetProgressValue, which by itself puts the task-bar button into its normal
  // progress state; in the reverse order an empty bar would appear.
  GetTaskbarList3()->SetProgressState(frame->GetSafeHwnd(), TBPF_NOPROGRESS);
  if (bShow) Show(true);
}

CRKStatusBarProgress::~CRKStatusBarProgress() {
  if (CXTPStatusBarProgressPane* pane = BusyScopeProgressPane()) pane->SetVisible(FALSE, TRUE);
}

void CRKStatusBarProgress::Show(bool bShow) {
  CXTPStatusBarProgressPane* pane = BusyScopeProgressPane();
  // IsVisible answers a BOOL, so it is reduced to bool before the comparison. A call that changes
  // nothing leaves the pane alone.
  if (pane && (pane->IsVisible() != FALSE) != bShow) pane->SetVisible(bShow ? TRUE : FALSE, TRUE);
}

void CRKStatusBarProgress::SetRange(int nMaximum) {
  CMainFrame* frame = nullptr;
  CXTPStatusBarProgressPane* pane = BusyScopeProgressPane(&frame);
  if (!pane) return;
  pane->SetRange(0, nMaximum);
  // Paints what the bar has pending now, since the busy thread may not get back to its message
  // loop for a while.
  frame->GetStatusBar()->UpdateWindow();
  if (BusyScopeMirrorsTaskbar(*frame))
    GetTaskbarList3()->SetProgressValue(frame->GetSafeHwnd(), static_cast<ULONGLONG>(std::max(0, pane->GetPos())),
                                        static_cast<ULONGLONG>(std::max(0, nMaximum)));
}

// The welcome view draws the position while a database loads.
void CRKStatusBarProgress::SetPos(int nPosition) {
  CMainFrame* frame = nullptr;
  CXTPStatusBarProgressPane* pane = BusyScopeProgressPane(&frame);
  if (!pane) return;
  pane->SetPos(nPosition);
  pane->Redraw();
  if (CViewWndWelcome* welcome = frame->GetWelcomeView();
      welcome && welcome->GetSafeHwnd() && !frame->IsDatabaseViewShown())
    welcome->SetProgress(nPosition);
  frame->GetStatusBar()->Invalidate();
  if (!BusyScopeMirrorsTaskbar(*frame)) return;
  int lower = 0, upper = 0;
  // The members are static and keep no range of their own, so the upper end is read from the pane.
  // After SetRange(200), a pane standing at 50 shows as 50 of 200, a quarter, on the task bar.
  pane->GetRange(lower, upper);
  GetTaskbarList3()->SetProgressState(frame->GetSafeHwnd(), TBPF_NORMAL);
  GetTaskbarList3()->SetProgressValue(frame->GetSafeHwnd(), static_cast<ULONGLONG>(std::max(0, pane->GetPos())),
                                      static_cast<ULONGLONG>(std::max(0, upper)));
  BusyScopePaintBarNow(*frame);
}

void CRKStatusBarProgress::Complete() {
  CMainFrame* frame = nullptr;
  CXTPStatusBarProgressPane* pane = BusyScopeProgressPane(&frame);
  if (!pane) return;
  int lower = 0, upper = 0;
  pane->GetRange(lower, upper);
  pane->SetPos(upper);
  pane->Redraw();
  if (BusyScopeMirrorsTaskbar(*frame)) {
    GetTaskbarList3()->SetProgressState(frame->GetSafeHwnd(), TBPF_NORMAL);
    GetTaskbarList3()->SetProgressValue(frame->GetSafeHwnd(), static_cast<ULONGLONG>(std::max(0, upper)),
                                        static_cast<ULONGLONG>(std::max(0, upper)));
  }
  // Unlike SetPos, this paints the bar with the database view up as well, so the full bar is seen
  // before the work goes on.
  BusyScopePaintBarNow(*frame);
  RKPumpPaintMessages();
}

// ---- status texts and painting

void RKSetStatusText(LPCWSTR text) {
  if (CMainFrame* frame = BusyScopeFrame()) frame->SetStatusText(text);
}

void RKSetStatusTextId(LPCWSTR id) {
  CRKResManager* resources = CRKResManager::Instance();
  RKSetStatusText(resources && id ? resources->GetString(id).GetString() : u"");
}

void RKRepaintNow(CWnd* pWnd) {
  if (pWnd && pWnd->GetSafeHwnd())
    ::RedrawWindow(pWnd->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void RKDispatchWindowMessages(HWND hWnd, UINT nFirst, UINT nLast) {
  // PeekMessageW takes a null handle to mean every window of the thread, which would let other
  // windows' messages through.
  if (!hWnd) return;
  MSG msg;
  // The window is tested before each peek because a dispatched message may destroy it. PM_REMOVE
  // does not take WM_PAINT off the queue: the handler must validate the window, or the loop meets
  // the same paint again.
  while (::IsWindow(hWnd) && ::PeekMessageW(&msg, hWnd, nFirst, nLast, PM_REMOVE)) {
    // A quit request passes every filter: it is the message loop's.
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      // Going on would fetch the quit request just posted again, without end.
      return;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

bool RKPumpPaintMessages() {
  if (CWnd* main = AfxGetMainWnd()) RKDispatchWindowMessages(main->GetSafeHwnd(), WM_PAINT, WM_PAINT);
  MSG msg;
  // Looks at the whole thread's queue without a filter and removes nothing, so waiting input makes
  // the answer true and stays queued.
  return ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE) != FALSE;
}
