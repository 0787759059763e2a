// CRKProgressDialog and CRKProgressDialogHelper (RKProgressDialog.h).
#include "src/app/feedback/RKProgressDialog.h"

#include <algorithm>
#include <utility>

#include "base/VXNLS.h"
#include "gdi/WindowPaint.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Taskbar.h"
#include "ui/WinUser.h"
#include "win32/Power.h"
#include "win32/Sync.h"

namespace {

// The innermost open progress dialog's window: the user-interface thread's.
HWND g_progressDialogCurrent = nullptr;

// The function object is built at the first call, and callers get a reference to it, so
// SetClockForTesting replaces the very object that ProgressDialogNow reads.
std::function<ULONGLONG()>& ProgressDialogClock() {
  static std::function<ULONGLONG()> clock;
  return clock;
}

// An empty function tests false, so the system's tick count is used until a clock is set. The
// count has 64 bits, so the differences taken by UpdateEstimate do not wrap as a 32-bit count
// would after some 49 days.
ULONGLONG ProgressDialogNow() {
  const auto& clock = ProgressDialogClock();
  return clock ? clock() : ::GetTickCount64();
}

// Without a resource manager or an id the answer is an empty string, so a setter that takes an id
// then clears its text.
CString ProgressDialogString(LPCWSTR id) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources && id ? resources->GetString(id) : CString();
}

HWND ProgressDialogMainWindow() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

// The span of a range for the bar and the estimate: never 0 or less.
int ProgressDialogSpan(int minimum, int maximum) { return maximum - minimum <= 0 ? 1 : maximum - minimum; }

}  // namespace

// The number is known only at run time, so an owner compares with this variable and cannot use it
// as a case label.
const UINT CRKProgressDialog::s_nMessage = OrvidaRegisteredMessage(EOrvidaMessage::eCRKProgressDialogMsg);

// The creating thread is noted here because PumpMessages forces a redraw only on that thread.
CRKProgressDialog::CRKProgressDialog(CWnd* pParentWnd, bool bCancellable)
    : CRKTaskDialog(pParentWnd, CRKResManager::Instance()),
      m_bCancellable(bCancellable),
      m_nStartTime(ProgressDialogNow()),
      m_nOwnerThread(::GetCurrentThreadId()) {
  m_pParentWnd = pParentWnd;
  SetWindowTitle(ProgressDialogString(u"VXR_APP_APPNAME"));
  // The button is present even in a dialog that cannot be cancelled; OnDialogConstructed then
  // disables it.
  SetCommonButtons(TDCBF_CANCEL_BUTTON);
  EnableRelativePosition(FALSE);
  // This timer leads to OnTimer, which refreshes the estimate when the work goes a long time
  // without a new position.
  EnableCallbackTimer(TRUE);
}

CRKProgressDialog::~CRKProgressDialog() = default;

HWND CRKProgressDialog::CurrentProgressWindow() { return g_progressDialogCurrent; }

void CRKProgressDialog::SetClockForTesting(std::function<ULONGLONG()> clock) {
  ProgressDialogClock() = std::move(clock);
}

// The flag is set before Create because the window's handlers can run during it, and
// OnButtonClicked and OnDestroyed tell the owner only when it is set.
bool CRKProgressDialog::CreateModeless() {
  m_bModeless = true;
  return Create(m_pParentWnd) != FALSE;
}

void CRKProgressDialog::ShowProgressBar(bool bShow, bool bMarquee) {
  m_bBarWanted = bShow;
  m_bMarqueeWanted = bMarquee;
  CXTPTaskDialog::ShowProgressBar(bShow ? TRUE : FALSE, bMarquee ? TRUE : FALSE);
  // Zero lifts the two-second limit, so the next estimate that is due is written at once.
  m_nLastEstimate = 0;
}

// The task bar counts in the range's units from its minimum.
void CRKProgressDialog::SetTaskbar(int nState, bool bValue) {
  const HWND main = ProgressDialogMainWindow();
  if (!main) return;
  ITaskbarList3* taskbar = GetTaskbarList3();
  // The button's scale starts at 0, so the minimum is taken off: position 35 in the range 10 to 60
  // is shown as 25 of 50.
  if (bValue)
    taskbar->SetProgressValue(main, static_cast<ULONGLONG>(std::max(0, m_nPosition - m_nRangeMin)),
                              static_cast<ULONGLONG>(ProgressDialogSpan(m_nRangeMin, m_nRangeMax)));
  // The state comes after the value because setting a value by itself turns the button to the
  // normal state.
  taskbar->SetProgressState(main, static_cast<TBPFLAG>(nState));
}

void CRKProgressDialog::SetRange(int nMinimum, int nMaximum) {
  m_nRangeMin = nMinimum;
  m_nRangeMax = nMaximum;
  m_nLastEstimate = 0;
  SetTaskbar(TBPF_NORMAL, true);
  // SetPos applies the new range to the bar. It also raises the maximum to the current position:
  // at position 80, a new range of 0 to 50 ends as 0 to 80, so a shorter second pass must first
  // set its position back.
  if (m_hWnd) SetPos(m_nPosition);
  if (m_bEstimate) UpdateEstimate();
}

void CRKProgressDialog::SetPos(int nPosition) {
  // The maximum grows before the bar is computed: with a range of 0 to 100, position 120 makes the
  // maximum 120 and the bar stays full at 100.
  m_nRangeMax = std::max(m_nRangeMax, nPosition);
  m_nPosition = std::max(nPosition, m_nRangeMin);
  SetTaskbar(TBPF_NORMAL, true);
  if (m_hWnd) {
    // The bar runs from 0 to 100 whatever the range: from a minimum of 0, position 30 of 120 gives
    // 25. The product is 64 bits wide since an int would overflow above about 21 million.
    const long long percent =
        static_cast<long long>(m_nPosition) * 100 / ProgressDialogSpan(m_nRangeMin, m_nRangeMax);
    SetProgressBarPos(static_cast<int>(std::clamp<long long>(percent, 0, 100)));
  }
  if (m_bEstimate) UpdateEstimate();
  // The window is tested again because UpdateEstimate dispatches messages, and one of them may
  // have destroyed it.
  if (m_hWnd) RKRepaintNow(this);
  PumpMessages();
}

// A step from the maximum raises the maximum too, so a work loop that counts too low keeps a full
// bar.
void CRKProgressDialog::StepIt() { SetPos(m_nPosition + 1); }

void CRKProgressDialog::SetMainInstruction(const CString& strText) {
  m_strMainInstructionText = strText;
  // The qualified call reaches the toolkit's setter; without the class name this method would call
  // itself.
  CXTPTaskDialog::SetMainInstruction(strText);
  PumpMessages();
}

void CRKProgressDialog::SetMainInstructionId(LPCWSTR lpszID) { SetMainInstruction(ProgressDialogString(lpszID)); }

void CRKProgressDialog::SetContent(const CString& strText) {
  m_strContentText = strText;
  CXTPTaskDialog::SetContent(strText);
  if (m_hWnd) RKRepaintNow(this);
  PumpMessages();
}

void CRKProgressDialog::SetContentText(LPCWSTR lpszID) { SetContent(ProgressDialogString(lpszID)); }

void CRKProgressDialog::SetFooter(const CString& strText) {
  m_strFooterText = strText;
  // With the estimate on, UpdateEstimate writes the footer, so the new text appears together with
  // the next estimate that is due.
  if (m_bEstimate)
    UpdateEstimate();
  else
    CXTPTaskDialog::SetFooter(strText);
  PumpMessages();
}

void CRKProgressDialog::SetFooterId(LPCWSTR lpszID) { SetFooter(ProgressDialogString(lpszID)); }

void CRKProgressDialog::SetWidth(int nWidth) {
  // The width is kept because OnDialogConstructed applies it again once the window exists; 0
  // leaves the toolkit's width.
  m_nWidth = nWidth;
  CXTPTaskDialog::SetWidth(nWidth);
  PumpMessages();
}

void CRKProgressDialog::EnableEstimate(bool bOn) {
  m_nLastEstimate = 0;
  // The time per item is counted from this moment, not from the construction of the dialog.
  // Switching off goes through UpdateEstimate as well, which puts the plain footer back.
  m_nStartTime = ProgressDialogNow();
  m_bEstimate = bOn;
  UpdateEstimate();
}

CString CRKProgressDialog::EstimateText(DWORD nRemaining) const {
  const VXNLSLocale& formatter = VXNLS::Instance().Formatter();
  // The remaining time is in milliseconds: a minute or more is spelled out, 30000 to 59999 is
  // "less than one minute", 15000 to 29999 gives 30 seconds and anything shorter 15. So 20000
  // reads as less than 30 seconds.
  if (nRemaining > 59999) return formatter.Duration(nRemaining);
  if (nRemaining >= 30000) return formatter.NLSTerms().TimeLessThanOneMinute;
  CString seconds;
  seconds.Format(u"%d", nRemaining < 15000 ? 15 : 30);
  CString text = formatter.NLSTerms().TimeLessThanNSeconds;
  text.Replace(u"{sec}", seconds);
  return text;
}

void CRKProgressDialog::UpdateEstimate() {
  if (!m_bEstimate) {
    CXTPTaskDialog::SetFooter(m_strFooterText);
    PumpMessages();
    return;
  }
  const ULONGLONG now = ProgressDialogNow();
  const ULONGLONG elapsed = now - m_nStartTime;
  const int span = ProgressDialogSpan(m_nRangeMin, m_nRangeMax);
  // An estimate is due after five seconds or beyond a tenth of the span, so position 11 of 100
  // qualifies after one second. The factor 100.0 makes this a floating-point comparison, without
  // integer rounding or overflow.
  const bool due = elapsed > kEstimateWait || m_nPosition * 100.0 / span > 10;
  if (due && (m_nLastEstimate == 0 || now - m_nLastEstimate > kEstimateEvery)) {
    m_nLastEstimate = now;
    // The average so far is carried forward: 20 of 100 items in 10000 ms are 500 ms each, so 80
    // items leave 40000 ms. At position 0 there is no average, and 1 ms avoids a division by zero.
    const ULONGLONG perItem = m_nPosition > 0 ? elapsed / static_cast<ULONGLONG>(m_nPosition) : 1;
    // The floor of 0 matters because the count becomes unsigned below, where a negative one would
    // turn into a huge time.
    const long long remainingItems = std::max(0LL, static_cast<long long>(m_nRangeMax) - m_nPosition - m_nRangeMin);
    const DWORD remaining = static_cast<DWORD>(perItem * static_cast<ULONGLONG>(remainingItems));
    CString footer = m_strFooterText;
    if (!footer.IsEmpty()) footer += u"\n";
    CString estimate = ProgressDialogString(u"VXR_PROGRESSDIALOG_ESTIMATE");
    estimate.Replace(u"{0}", EstimateText(remaining));
    CXTPTaskDialog::SetFooter(footer + estimate);
  }
  PumpMessages();
}

void CRKProgressDialog::PumpMessages() {
  // Setters called before the window exists end here, having stored their values only.
  if (!m_hWnd) return;
  // A click on Cancel arrives through this dispatch, so the work loop sees m_bCancelled change
  // only if it calls a setter or this method regularly.
  RKDispatchWindowMessages(m_hWnd, 0, 0);
  // The main window gets its paints only; its input stays queued, so no other command starts in
  // the middle of the work.
  if (const HWND main = ProgressDialogMainWindow()) RKDispatchWindowMessages(main, WM_PAINT, WM_PAINT);
  // A handler that ran above may have destroyed the window.
  if (!m_hWnd) return;
  if (::GetCurrentThreadId() == m_nOwnerThread) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  // Peeking without removing leaves the queued input in place but counts as a look at the queue,
  // which keeps Windows from marking the program as not responding.
  MSG msg;
  ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  // A script running in the visible script editor keeps the dialog where
  // it is; that check joins here with the script editor.
  ArmBringToTop();
  ::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
}

void CRKProgressDialog::ArmBringToTop() {
  const HWND main = ProgressDialogMainWindow();
  if (!main) return;
  const HWND top = ::GetWindow(main, GW_CHILD);
  // The first child is the topmost one. If that is the dialog or contains it, nothing covers the
  // dialog and no timer is needed.
  if (top == m_hWnd || (top && ::IsChild(top, m_hWnd))) return;
  ::SetTimer(m_hWnd, kBringToTopTimer, 1000, nullptr);
}

void CRKProgressDialog::OnBringToTopTimer() {
  ::KillTimer(m_hWnd, kBringToTopTimer);
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

LRESULT CRKProgressDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The timer is started by ArmBringToTop and handled here; other timers go on to the base class,
  // which uses its own ids.
  if (message == WM_TIMER && wParam == kBringToTopTimer) {
    OnBringToTopTimer();
    return 0;
  }
  return CRKTaskDialog::WindowProc(message, wParam, lParam);
}

void CRKProgressDialog::OnDialogConstructed() {
  SetProgressBarState(PBST_NORMAL);
  SetProgressBarRange(0, 100);
  // The position set before the window existed reaches the bar now that there is a window.
  SetPos(m_nPosition);
  EnableRelativePosition(FALSE);
  EnableCancellation(m_bCancellable ? TRUE : FALSE);
  // The dialogs are chained through these saved handles, and OnDestroyed puts the saved one back,
  // so nested dialogs must close innermost first.
  m_hPreviousProgressWindow = g_progressDialogCurrent;
  g_progressDialogCurrent = m_hWnd;
  // The focus is read before the dialog takes it, so that OnDestroyed can return it.
  m_hPreviousFocus = ::GetFocus();
  ::SetFocus(m_hWnd);
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  // Only the dialog that raised the overlay takes it down: a nested one finds it up, leaves
  // m_bOverlayShown false and does not remove it under the outer dialog.
  if (frame && !frame->GetBusyOverlay()) {
    frame->ShowBusyOverlay(true);
    m_bOverlayShown = frame->GetBusyOverlay() != nullptr;
  }
  if (!m_bCancellable) EnableButton(IDCANCEL, FALSE);
  if (m_nWidth > 0) CXTPTaskDialog::SetWidth(m_nWidth);
  HICON icon = nullptr;
  if (CRKResManager* resources = CRKResManager::Instance();
      resources && resources->GetIcon(1, VXRMIconTable::eIconSizeSystem, icon) && icon)
    SetMainIcon(icon);
  SetTaskbar(TBPF_NORMAL, true);
  if (m_bMarqueeWanted) SetProgressBarMarquee(TRUE, 10);
  PumpMessages();
}

// Cancel asks the work to stop and leaves the dialog to its owner; the
// button is disabled, so that one request is made only.
void CRKProgressDialog::OnButtonClicked(int nButtonID, BOOL& bCloseDialog) {
  if (nButtonID == IDCANCEL) {
    bCloseDialog = FALSE;
    // IDCANCEL may come again without the button, for instance by the Escape key; the flag keeps
    // the owner from getting a second message.
    if (m_bCancelled) return;
    m_bCancelled = true;
    EnableButton(IDCANCEL, FALSE);
    PostToOwner(kMsgCancel);
    return;
  }
  bCloseDialog = TRUE;
  if (m_bModeless) PostToOwner(kMsgButton);
}

void CRKProgressDialog::OnTimer(DWORD dwMilliSeconds, BOOL& bReset) {
  // The count runs from the last reset, and bReset starts it again, so the estimate is refreshed
  // about every five seconds.
  if (dwMilliSeconds < 5001) return;
  bReset = TRUE;
  if (m_bEstimate) UpdateEstimate();
}

void CRKProgressDialog::OnDestroyed() {
  ::KillTimer(m_hWnd, kBringToTopTimer);
  g_progressDialogCurrent = m_hPreviousProgressWindow;
  if (const HWND main = ProgressDialogMainWindow()) {
    GetTaskbarList3()->SetProgressValue(main, 0, static_cast<ULONGLONG>(ProgressDialogSpan(m_nRangeMin, m_nRangeMax)));
    // This has to follow the value, which would otherwise bring the progress display back.
    GetTaskbarList3()->SetProgressState(main, TBPF_NOPROGRESS);
  }
  // The window that had the focus may have been destroyed while the work ran.
  if (m_hPreviousFocus && ::IsWindow(m_hPreviousFocus)) ::SetFocus(m_hPreviousFocus);
  if (m_bOverlayShown)
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->ShowBusyOverlay(false);
  m_bOverlayShown = false;
  // The system may sleep again once no progress is reported.
  if (!g_progressDialogCurrent) ::SetThreadExecutionState(ES_CONTINUOUS);
  CRKTaskDialog::OnDestroyed();
  // The message is posted, so the owner handles it after this teardown has returned.
  if (m_bModeless) PostToOwner(kMsgDestroyed);
  if (CWnd* main = AfxGetMainWnd()) main->Invalidate();
}

void CRKProgressDialog::PostNcDestroy() {
  CRKTaskDialog::PostNcDestroy();
  // The deletion is the last step, since no member may be touched after it.
  if (m_bDeleteOnDestroy) delete this;
}

void CRKProgressDialog::PostToOwner(WPARAM wParam) {
  CWnd* owner = GetOwner();
  if (!owner) owner = m_pParentWnd;
  // PumpMessages does not deliver this to a main window that is the owner, as it dispatches only
  // paints there; the message waits for an ordinary message loop. A running work loop must
  // therefore poll m_bCancelled.
  if (owner && owner->GetSafeHwnd()) ::PostMessageW(owner->GetSafeHwnd(), s_nMessage, wParam, 0);
}

// ---- CRKProgressDialogHelper

CRKProgressDialogHelper::CRKProgressDialogHelper(bool bShowBar, bool bMarquee, int nWidth, bool bCancellable,
                                                 CWnd* pParentWnd) {
  try {
    m_pDialog = new CRKProgressDialog(pParentWnd, bCancellable);
    // The width and the bar are set before the window is made, so that it opens with them.
    m_pDialog->SetWidth(nWidth);
    m_pDialog->ShowProgressBar(bShowBar, bMarquee);
    if (!m_pDialog->CreateModeless()) {
      // m_bDeleteOnDestroy is still false here, so a failed creation has not deleted the object
      // and this is the one deletion.
      delete m_pDialog;
      m_pDialog = nullptr;
      return;
    }
    m_pDialog->EnableEstimate(!bMarquee);
  } catch (...) {
    // If the construction itself threw, the pointer is still null and the deletion does nothing.
    // The helper then works as one without a dialog.
    delete m_pDialog;
    m_pDialog = nullptr;
  }
}

CRKProgressDialogHelper::~CRKProgressDialogHelper() {
  if (!m_pDialog) return;
  try {
    // The member is cleared first, so that a handler that runs during the destruction and calls
    // this helper finds no dialog.
    CRKProgressDialog* dialog = std::exchange(m_pDialog, nullptr);
    // A window that is already gone went without m_bDeleteOnDestroy set, so the object is still
    // there and is deleted directly.
    if (!dialog->GetSafeHwnd()) {
      delete dialog;
      return;
    }
    // The flag must be set before DestroyWindow, because PostNcDestroy runs inside that call and
    // deletes the object. The dialog must not be used afterwards.
    dialog->m_bDeleteOnDestroy = true;
    dialog->DestroyWindow();
  } catch (...) {
  }
}

void CRKProgressDialogHelper::Delete(CRKProgressDialogHelper*& pHelper) {
  try {
    delete pHelper;
  } catch (...) {
  }
  pHelper = nullptr;
}

CRKProgressDialog* CRKProgressDialogHelper::Live() const {
  // The object can outlast its window, so both are tested; the forwarding methods drop their call
  // when either is missing.
  return m_pDialog && m_pDialog->GetSafeHwnd() ? m_pDialog : nullptr;
}

// This reads the object and not Live(), so a cancellation stays visible after the window has gone.
bool CRKProgressDialogHelper::IsCancelled() const { return m_pDialog && m_pDialog->m_bCancelled; }

void CRKProgressDialogHelper::PumpMessages() {
  if (CRKProgressDialog* dialog = Live()) dialog->PumpMessages();
}
void CRKProgressDialogHelper::SetMainInstruction(const CString& strText) {
  if (CRKProgressDialog* dialog = Live()) dialog->SetMainInstruction(strText);
}
void CRKProgressDialogHelper::SetMainInstructionId(LPCWSTR lpszID) {
  if (CRKProgressDialog* dialog = Live()) dialog->SetMainInstructionId(lpszID);
}
void CRKProgressDialogHelper::SetContent(const CString& strText) {
  if (CRKProgressDialog* dialog = Live()) dialog->SetContent(strText);
}
void CRKProgressDialogHelper::SetContentId(LPCWSTR lpszID) {
  if (CRKProgressDialog* dialog = Live()) dialog->SetContentText(lpszID);
}
void CRKProgressDialogHelper::SetRange(int nMinimum, int nMaximum) {
  if (CRKProgressDialog* dialog = Live()) dialog->SetRange(nMinimum, nMaximum);
}
void CRKProgressDialogHelper::SetPos(int nPosition) {
  if (CRKProgressDialog* dialog = Live()) dialog->SetPos(nPosition);
}
// A step takes the whole way through SetPos, with its repaint and message dispatch, so a pending
// Cancel can be seen by the next IsCancelled.
void CRKProgressDialogHelper::StepIt() {
  if (CRKProgressDialog* dialog = Live()) dialog->StepIt();
}
