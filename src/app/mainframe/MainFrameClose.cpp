// CMainFrame's close: OnClose, the one road by which the program ends (the
// close box, the exit, restart and language commands, the retry of timer 1,
// the end of the session), and its two last questions, the log-error
// reminder and the backup reminder. The rest of the frame is in
// MainFrame.cpp; the timers are in MainFrameTimers.cpp.
//
// What always holds: a WM_CLOSE that arrives while a close runs (its waits
// serve the frame's messages) is ignored; the guard is cleared on every way
// out of the handler. Everything runs on the main thread.
#include <cmath>
#include <initializer_list>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXNLSLocale.h"
#include "base/VXProperty.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/dbview/ViewWndWelcome.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/printing/VXPrintQueue.h"
#include "ui/Dialogs.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/OleDateTime.h"
#include "win32/ScopeExit.h"

namespace {

constexpr const char16_t* kCloseLogErrorsKey = u"mainfrm.errorreporting";
constexpr const char16_t* kCloseBackupLastKey = u"app.backup.last";
constexpr int kCloseChoice1 = 1001, kCloseChoice2 = 1002, kCloseChoice3 = 1003;

// The one close in progress: there is one main window per process.
bool g_closeInProgress = false;

COrvidaApp* CloseApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// The backup reminder's choices: at every close (10), or when more than
// the days have passed since the last backup; every other choice never.
bool CloseBackupDue(DWORD choice, double days) {
  switch (choice) {
    case 10: return true;
    case 20: return days > 0;
    case 50: return days > 7;
    case 60: return days > 14;
    case 100: return days > 30;
    default: return false;
  }
}

}  // namespace

bool CMainFrame::IsClosing() { return g_closeInProgress; }

void CMainFrame::OnClose() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 2, u"CMainFrame::OnClose", __LINE__, RK_SOURCE_FILE);
  if (g_closeInProgress) return;
  if (!AskPrintQueue()) return;
  if (!CloseUnderGuard()) return;
  CloseForExit();
}

// Steps 3 to 19 of the close, under the guard: false when the close waits
// for the script editors and is tried again.
bool CMainFrame::CloseUnderGuard() {
  g_closeInProgress = true;
  auto release = plat::MakeScopeExit([] { g_closeInProgress = false; });
  CWaitCursor wait;
  for (UINT_PTR timer : std::initializer_list<UINT_PTR>{kTimerScriptMenus, kTimerReloadDB, kTimerStartup, kTimerScheduler})
    ::KillTimer(m_hWnd, timer);
  if (!LetScriptEditorsGo()) return false;
  CloseInfoPopup();
  StopFrameWork();
  SwitchViews(false, true);
  // What is drawn is drawn before the database goes.
  SetWelcomeBusy(true);
  SetWelcomeStatusId(u"VXR_MAINFRAME_STATUSBAR_CLOSEDB");
  SetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_CLOSEDB");
  RKDispatchWindowMessages(m_hWnd, WM_PAINT, WM_PAINT);
  if (m_pWelcomeView && m_pWelcomeView->GetSafeHwnd()) {
    m_pWelcomeView->Invalidate(TRUE);
    RKDispatchWindowMessages(m_pWelcomeView->GetSafeHwnd(), WM_PAINT, WM_PAINT);
  }
  MSG peek;
  ::PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE);
  CloseDatabase(false);
  // The application script hears the end once its database is closed.
  if (CApplication* source = CloseApp() ? CloseApp()->GetAppEventSource() : nullptr) {
    try {
      source->Fire_Quit();
    } catch (...) {
      if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    }
  }
  StoreLayout();
  DestroyDBView();
  RemindOfLogErrors();
  COrvidaApp* app = CloseApp();
  if (!m_bSkipClosePrompts && app) {
    app->SetPackAndGoAfterExit(false);
    if (!app->GetRestartAfterExit()) RemindOfBackup();
  }
  return true;
}

// Jobs that print or wait would be cancelled by the close: the user is
// asked first, and No keeps the program.
bool CMainFrame::AskPrintQueue() {
  COrvidaApp* app = CloseApp();
  VXPrintQueue* queue = app ? app->GetPrintQueue() : nullptr;
  if (!queue || (!queue->IsBusy() && queue->GetPendingJobCount() == 0)) return true;
  CRKResManager* resources = CRKResManager::Instance();
  const int answer = resources ? resources->ShowTaskDialog(u"VXR_MSG_PRINTUI_QUEUE_JOBSRUNNING", this,
                                                           CRKResManager::kButtonYes | CRKResManager::kButtonNo)
                               : IDYES;
  return answer != IDNO;
}

// A script that runs keeps the close waiting: the close is tried again
// (kTimerCloseRetry, 500 ms) until it ended. Otherwise the script editor
// is hidden and closed.
bool CMainFrame::LetScriptEditorsGo() {
  if (IsScriptRunning()) {
    ::SetTimer(m_hWnd, kTimerCloseRetry, 500, nullptr);
    if (CTZLLogfile* log = COrvidaApp::CurrentLog())
      log->AddInformal(u"    Scripting IDE (OnClose) pending, waiting for IDE to shut-down", 2, __LINE__,
                       RK_SOURCE_FILE);
    return false;
  }
  ShowScriptIDE(false);
  CloseScriptIDE();
  return true;
}

// The four status-pane workers are stopped here (506, 507, 505, then 514,
// each killed and awaited while the frame's messages are served) once they
// exist.
void CMainFrame::StopFrameWork() {
  for (UINT_PTR timer : std::initializer_list<UINT_PTR>{kTimerHotJournal, kTimerDatabasePanic, kTimerPortability, kTimerDiskFull, kTimerCompactPopup,
                         kTimerEngineIdle, kTimerEngineMonitor, kTimerBusy, UINT_PTR{6}, kTimerDataActivity})
    ::KillTimer(m_hWnd, timer);
  if (m_pProgressDialog && m_pProgressDialog->GetSafeHwnd()) m_pProgressDialog->DestroyWindow();
}

// The application lets its automation objects go, then the framework
// destroys the window.
void CMainFrame::CloseForExit() {
  auto* app = CloseApp();
  if (AfxGetMainWnd() == this && app && !app->SaveAllModified()) return;
  CXTPFrameWnd::OnClose();
}

// Asked again after Help; a dismissed message (or one the resources lack,
// which answers as dismissed at once) ends the reminder, so that it cannot
// hold the close for ever.
void CMainFrame::RemindOfLogErrors() {
  const CString key(kCloseLogErrorsKey);
  CTZLLogfile* log = COrvidaApp::CurrentLog();
  if (!IsInfoPopupEnabled(key) || !log || !log->HadErrors()) return;
  CRKTaskDialogParams params;
  params.m_dwFlags = CRKTaskDialogParams::kVerification;
  for (bool again = true; again;) {
    const int answer = CRKResManager::Instance()->ShowTaskDialog(u"VXR_MSG_LOGFILE_HAD_ERROR", this, 0, &params);
    again = answer == kCloseChoice3;
    if (again) CloseApp()->WinHelpInternal(kHelpLogErrors, static_cast<UINT>(-1));
    if (answer == kCloseChoice1) CloseApp()->OnViewLog();
  }
  if (params.m_nVerificationState == 1) DisableInfoPopup(key);
}

// The last backup is kept as a local time: a clock moved across time
// zones may bring the reminder a day early or late, which a reminder can
// afford.
void CMainFrame::RemindOfBackup() {
  COrvidaApp* app = CloseApp();
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* setting = settings ? settings->VXPGetProperty(CAppSettings::ePrefBackupPrompt) : nullptr;
  VXProperty::SStringChoiceItem choice;
  if (!setting || !setting->GetSelectedStringChoice(choice) || choice.Data == 0) return;
  VXSettingsStore& store = *VXSettingsStore::Instance();
  const COleDateTime now = COleDateTime::GetCurrentTime();
  COleDateTime last = store.GetDateTimeUM(kCloseBackupLastKey);
  if (last.GetStatus() != COleDateTime::valid) {
    store.SetDateTimeUM(kCloseBackupLastKey, now);
    last = now;
  }
  const bool due = CloseBackupDue(choice.Data, std::abs((now - last).GetTotalDays()));
  app->SetPackAndGoAfterExit(due);
  if (!due) return;
  if (CTZLLogfile* log = app->GetLog())
    log->AddFormat(u"Backup-Reminder activated. Last backup was on %s %s", 2, __LINE__, RK_SOURCE_FILE,
                   VXNLSLocale::Date(last, DATE_SHORTDATE, nullptr, LOCALE_USER_DEFAULT),
                   VXNLSLocale::Time(last, 0, nullptr, LOCALE_USER_DEFAULT));
  const int answer = CRKResManager::Instance()->ShowTaskDialog(u"VXR_MSG_BACKUP_REMINDER", this, 0);
  // A dismissed reminder starts nothing after the exit and keeps the date,
  // as "later" does.
  app->SetPackAndGoAfterExit(answer == kCloseChoice1);
  if (answer == kCloseChoice1 || answer == kCloseChoice3) store.SetDateTimeUM(kCloseBackupLastKey, now);
}
