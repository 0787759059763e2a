// CMainFrame's timers: the one WM_TIMER handler over the table of the
// frame's timers, the timers armed at creation and the work of each timer
// whose work is the frame's own. The busy pane's timer 7 is in
// MainFrameBusy.cpp; the rest of the frame is in MainFrame.cpp.
//
// What always holds: a one-shot timer is killed before its work runs, so
// the work may arm it again; a timer that waits while the resource
// manager's modal flag is set returns untouched and fires again after its
// interval, so its prompt comes after the dialog (none of them counts its
// tries). Everything runs on the main thread; no timer's work blocks.
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "gui/RKPaintManager.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mainframe/StatusBarPanes.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/WinUser.h"
#include "ui/XTPStatusBar.h"

namespace {

constexpr UINT kTimersStartupFollowers = 1000, kTimersNotesAgain = 5000, kTimersLoaderShow = 100,
               kTimersIdleReport = 5000, kTimersDataIdle = 5000, kTimersEngineMonitor = 2000;
constexpr DWORD kTimersLoaderQueueThreshold = 100;
constexpr LONG kTimersDatabaseMenu = 40009;
constexpr const char16_t* kTimersCodecPopupKey = u"mainfrm.wicwarning";

COrvidaApp* TimersApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

bool TimersSettingOn(int id) {
  COrvidaApp* app = TimersApp();
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* setting = settings ? settings->VXPGetProperty(id) : nullptr;
  return setting && setting->GetBool();
}

bool TimersModalFlag() {
  CRKResManager* resources = CRKResManager::Instance();
  return resources && resources->IsModal();
}

int TimersMessage(CWnd* owner, const char16_t* id, CRKTaskDialogParams* params = nullptr) {
  return CRKResManager::Instance()->ShowTaskDialog(id, owner, CRKResManager::kButtonOK, params);
}

}  // namespace

// The kinds and the work of the frame's timers. Timers 14, 15 and 18 run
// OnScriptTimer, 24 and 25 OnPopupTimer, 27 and 28 OnLoaderTimer, which
// kill their one-shot timers themselves; 7 is the busy pane's
// (MainFrameBusy.cpp).
const CMainFrame::STimerRow* CMainFrame::FindTimerRow(UINT_PTR nIDEvent) {
  static constexpr STimerRow kRows[] = {
      {kTimerCloseRetry, true, false, &CMainFrame::OnCloseRetryTimer},
      {kTimerStartup, true, false, &CMainFrame::OnStartupTimer},
      {kTimerDataActivity, false, false, &CMainFrame::OnDataActivityTimer},
      // 9: the engine monitor's update of pane 508 joins here with its class;
      // until then there is nothing to show (see OnEngineMonitorTimer).
      {kTimerEngineMonitor, false, false, &CMainFrame::OnEngineMonitorTimer},
      {kTimerDiagnosisPrompt, true, true, &CMainFrame::OnDiagnosisPromptTimer},
      {kTimerStartQueues, true, false, &CMainFrame::OnStartQueuesTimer},
      {kTimerDatabasePanic, true, true, &CMainFrame::OnDatabasePanicTimer},
      {kTimerHotJournal, true, true, &CMainFrame::OnHotJournalTimer},
      // 17: the update checker's ShowResults joins here with its worker;
      // without one the timer does nothing.
      {kTimerUpdateNotice, true, false, nullptr},
      {kTimerReloadDB, true, false, &CMainFrame::ReloadDB},
      {kTimerScriptMenus, true, false, &CMainFrame::OnScriptMenusTimer},
      {kTimerDiskFull, true, true, &CMainFrame::OnDiskFullTimer},
      {kTimerIdleReport, false, false, &CMainFrame::OnIdleReportTimer},
      // 23 kills itself only once the flag is clear (its own rule).
      {kTimerStartupNotes, false, true, &CMainFrame::OnStartupNotesTimer},
      {kTimerMetricsRefresh, true, false, &CMainFrame::OnMetricsRefreshTimer},
      {kTimerRepairNotice, true, false, &CMainFrame::OnRepairNoticeTimer},
      {kTimerPortability, true, true, &CMainFrame::OnPortabilityTimer},
  };
  for (const STimerRow& row : kRows)
    if (row.id == nIDEvent) return &row;
  return nullptr;
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kTimerBusy) {
    OnBusyTimer();
  } else if (nIDEvent == kTimerScriptMenu || nIDEvent == kTimerScriptIDE || nIDEvent == kTimerScheduler) {
    OnScriptTimer(nIDEvent);
  } else if (nIDEvent == kTimerCompactPopup || nIDEvent == kTimerQueueEmptyPopup) {
    OnPopupTimer(nIDEvent);
  } else if (nIDEvent == kTimerLoaderIdle || nIDEvent == kTimerLoaderShow) {
    OnLoaderTimer(nIDEvent);
  } else if (nIDEvent == kTimerUpdateNotice) {
    OnActivityTimer(nIDEvent);
  } else if (const STimerRow* row = FindTimerRow(nIDEvent)) {
    if (row->waitsWhileModal && TimersModalFlag()) return;
    if (row->oneShot) ::KillTimer(m_hWnd, nIDEvent);
    if (row->work) (this->*row->work)();
  }
  Default();
}

// The frame's own timers of its creation: the start-up timer and the idle
// report. The update notice (17) is armed here with the update checker.
bool CMainFrame::ArmCreationTimers() {
  ::SetTimer(m_hWnd, kTimerStartup, kTimersStartupFollowers, nullptr);
  ::SetTimer(m_hWnd, kTimerIdleReport, kTimersIdleReport, nullptr);
  return true;
}

void CMainFrame::NoteUserInput() {
  m_nLastUserInput = ::GetTickCount64();
  m_nIdleSince = m_nLastUserInput;
}

bool CMainFrame::IsModalDialogUp() const {
  if (!m_hWnd) return false;
  if (!::IsWindowEnabled(m_hWnd)) return true;
  const HWND active = ::GetActiveWindow();
  return active && active != m_hWnd && ::GetWindow(active, GW_OWNER) == m_hWnd;
}

// The status panes' workers start here at idle priority once they exist;
// the application script hears that the program has started.
void CMainFrame::OnStartupTimer() {
  if (m_hWnd) OnActivityTimer(kTimerStatusWorkers);
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (CApplication* source = app ? app->GetAppEventSource() : nullptr) {
    try {
      source->Fire_Start();
    } catch (...) {
      if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    }
  }
  ::SetTimer(m_hWnd, kTimerScheduler, kTimersStartupFollowers, nullptr);
  ::SetTimer(m_hWnd, kTimerStartupNotes, kTimersStartupFollowers, nullptr);
}

// The data pane's worker is put to sleep here once the busy panes have
// their workers.
void CMainFrame::OnDataActivityTimer() {
  if (::GetTickCount64() - m_nLastDataActivity <= kTimersDataIdle) return;
  if (CXTPStatusBarPane* pane = m_pStatusBar->GetSafeHwnd() ? m_pStatusBar->FindPane(kPaneBusyData) : nullptr)
    pane->SetVisible(FALSE);
  ::KillTimer(m_hWnd, kTimerDataActivity);
}

// The engine monitor's "nothing to show" hides its pane and stops the
// poll; while the pane shows something the poll goes on every 2 s.
void CMainFrame::OnEngineMonitorTimer() {
  CXTPStatusBarPane* pane = m_pStatusBar->GetSafeHwnd() ? m_pStatusBar->FindPane(kPaneEngineMonitor) : nullptr;
  auto* monitor = dynamic_cast<CStatusBarEngineMonitor*>(pane);
  if (!monitor || !monitor->Update()) {
    if (pane) pane->SetVisible(FALSE);
    ::KillTimer(m_hWnd, kTimerEngineMonitor);
  } else if (pane->IsVisible()) {
    ::KillTimer(m_hWnd, kTimerEngineMonitor);
    ::SetTimer(m_hWnd, kTimerEngineMonitor, kTimersEngineMonitor, nullptr);
  }
}

void CMainFrame::OnDiagnosisPromptTimer() { PostMessage(kMsgDiagnosisPrompt, 0); }

void CMainFrame::OnStartQueuesTimer() {
  CRKEngine5* engine = GetEngine();
  if (!engine) return;
  engine->StartBackgroundQueues();
  if (COrvidaApp* app = TimersApp()) app->DispatchAppEvent(SAppEvent(eAppEventQueuesStarted, 0, 0), false);
  if (!TimersSettingOn(CAppSettings::ePrefUseLoaderOverlay)) return;
  CRKEngineUpdateQueue::SStats stats;
  if (engine->UpdateQueue().GetStats(stats) && stats.entries > kTimersLoaderQueueThreshold)
    ::SetTimer(m_hWnd, kTimerLoaderShow, kTimersLoaderShow, nullptr);
}

// Armed by a close of a damaged database too: without a database opened
// again since, there is nothing left to warn about.
void CMainFrame::OnDatabasePanicTimer() {
  if (IsDatabaseOpen()) TimersMessage(this, u"VXR_MSG_DB_PANIC");
}

void CMainFrame::OnHotJournalTimer() { PostMessage(kMsgDiagnosisPrompt, 1); }

// The menus of a script changed: the accelerators anew with the script
// hot keys, and the menus with their commands.
void CMainFrame::OnScriptMenusTimer() {
  RegisterScriptHotKeys();
  BuildMainMenu(kTimersDatabaseMenu);
}

void CMainFrame::OnDiskFullTimer() { TimersMessage(this, u"VXR_MSG_DB_PANIC_DISKFULL"); }

// The engine schedules its background work by this: a user who looks at a
// modal dialog is not idle, and the count starts again at the next input.
void CMainFrame::OnIdleReportTimer() {
  CRKEngine5* engine = GetEngine();
  if (!engine || !engine->IsOpen()) return;
  if (IsModalDialogUp()) {
    m_nIdleSince = 0;
    engine->SetApplicationUIIdleTime(0);
    return;
  }
  if (m_nIdleSince != 0) engine->SetApplicationUIIdleTime(static_cast<DWORD>(::GetTickCount64() - m_nIdleSince));
}

// The coach dialog of a later run is shown here once the dialog exists;
// until then the notes after an update (the help topic) are all there is.
void CMainFrame::OnStartupNotesTimer() {
  ::KillTimer(m_hWnd, kTimerStartupNotes);
  COrvidaApp* app = TimersApp();
  if (!app || app->IsFirstRun()) return;
  if (app->GetCurrentVersion().Compare(app->GetLastVersion()) <= 0) return;
  if (IsModalDialogUp()) {
    ::SetTimer(m_hWnd, kTimerStartupNotes, kTimersNotesAgain, nullptr);
    return;
  }
  app->WinHelpInternal(kHelpWhatsNew, static_cast<UINT>(-1));
}

void CMainFrame::OnMetricsRefreshTimer() {
  CRKPaintManager::Instance().RefreshMetrics();
  if (COrvidaApp* app = TimersApp()) app->DispatchAppEvent(SAppEvent(eAppEventSettingsChanged, 0, 0), false);
}

void CMainFrame::OnRepairNoticeTimer() {
  const CString key(kTimersCodecPopupKey);
  if (!IsInfoPopupEnabled(key)) return;
  CRKTaskDialogParams params;
  params.m_dwFlags = CRKTaskDialogParams::kVerification;
  params.SetParam(u"{0}", RepairNoticeText());
  TimersMessage(this, u"VXR_MSG_WIC_CODEC_MISSING", &params);
  if (params.m_nVerificationState == 1) DisableInfoPopup(key);
}

void CMainFrame::OnPortabilityTimer() {
  CRKEngine5* engine = GetEngine();
  if (!engine || !engine->IsOpen()) return;
  CString errors;
  for (const CString& error : engine->PortabilityErrors()) {
    if (!errors.IsEmpty()) errors += u", ";
    errors += error;
  }
  CRKTaskDialogParams params;
  params.SetParam(u"{errors}", errors);
  TimersMessage(this, u"VXR_MSG_DB_PANIC_PORTABILITY", &params);
}

void CMainFrame::OnCloseRetryTimer() { PostMessage(WM_CLOSE); }
