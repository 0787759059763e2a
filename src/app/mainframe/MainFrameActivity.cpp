// CMainFrame's update check, its status bar's activity panes and the work
// of its activity timers: the decision on the background check at
// creation, the panes' classes, the workers' start on timer 2 and their
// stop, the engine monitor of timer 9 and the update result of timer 17.
// The rest of the frame is in MainFrame.cpp.
#include <cstdlib>
#include <memory>

#include "base/VXNLS.h"
#include "base/VXProperty.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/UpdateChecker.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mainframe/StatusBarPanes.h"
#include "src/app/settings/AppSettings.h"
#include "ui/WinUser.h"
#include "win32/OleDateTime.h"
#include "win32/Sync.h"
#include "win32/WinApp.h"

namespace {

constexpr const char16_t* kActivityLastCheckEntry = u"LastUpdateCheck";
constexpr LONG kActivityWeeklyDays = 7, kActivityMonthlyDays = 30;
constexpr UINT kActivityUpdateResultDelay = 1000, kActivityWorkersDelay = 1000;

COrvidaApp* ActivityApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CString ActivityDateText(const COleDateTime& when) {
  CString text;
  text.Format(u"%04d-%02d-%02d", when.GetYear(), when.GetMonth(), when.GetDay());
  return text;
}

bool ActivityWeeklyCheckOn(COrvidaApp& app) {
  const CAppSettings* settings = app.GetAppSettings();
  const VXProperty* weekly = settings ? settings->VXPGetProperty(CAppSettings::ePrefCheckForUpdate) : nullptr;
  return !weekly || weekly->GetBool();
}

template <typename Worker>
void ActivityStopWorker(Worker* worker) {
  worker->Kill();
  worker->WaitForThreadEnd(INFINITE);
  delete worker;
}

}  // namespace

// The update check's worker may be in its request: its time-outs bound the
// wait, and the checker must not go while the worker writes it. The busy
// workers end within their 250 and 1000 ms waits.
void CMainFrame::ActivityWorkerStop::operator()(CUpdateCheckerDelegate* pDelegate) const {
  ActivityStopWorker(pDelegate);
}
void CMainFrame::ActivityWorkerStop::operator()(CStatusBarBusyPaneDelegate* pDelegate) const {
  ActivityStopWorker(pDelegate);
}
void CMainFrame::ActivityWorkerStop::operator()(CStatusBarPrintQueuePaneDel* pDelegate) const {
  ActivityStopWorker(pDelegate);
}

CXTPStatusBarPane* CMainFrame::MakeActivityPane(UINT nID) {
  switch (nID) {
    case kPaneBusy:
      return new CStatusBarBusyPane(CStatusBarBusyPane::eKindGeneral);
    case kPaneBusyData:
      return new CStatusBarBusyPane(CStatusBarBusyPane::eKindData);
    case kPaneBusyScript:
      return new CStatusBarBusyPane(CStatusBarBusyPane::eKindScript);
    case kPaneEngineMonitor:
      return new CStatusBarEngineMonitor;
    case kPanePrintQueue:
      return new CStatusBarPrintQueuePane;
    default:
      return nullptr;
  }
}

void CMainFrame::StartActivityWorkers() {
  if (m_pBusyWorkers[0] || !m_pStatusBar->GetSafeHwnd()) return;
  const HWND bar = m_pStatusBar->GetSafeHwnd();
  static constexpr UINT kBusyPanes[] = {kPaneBusy, kPaneBusyData, kPaneBusyScript};
  for (int i = 0; i < 3; ++i) {
    m_pBusyWorkers[i].reset(new CStatusBarBusyPaneDelegate(m_pStatusBar->FindPane(kBusyPanes[i]), bar));
    m_pBusyWorkers[i]->BeginInvoke(THREAD_PRIORITY_IDLE, false);
  }
  m_pPrintQueueWorker.reset(new CStatusBarPrintQueuePaneDel(m_pStatusBar->FindPane(kPanePrintQueue), bar));
  m_pPrintQueueWorker->BeginInvoke(THREAD_PRIORITY_IDLE, false);
  // A rise of the busy count before the workers existed is not lost.
  if (m_nBusy > 0) SetBusyWorkerBusy(true);
}

void CMainFrame::StopActivityWorkers() {
  for (auto& worker : m_pBusyWorkers) worker.reset();
  m_pPrintQueueWorker.reset();
}

void CMainFrame::SetBusyWorkerBusy(bool bBusy) {
  if (m_pBusyWorkers[0]) m_pBusyWorkers[0]->SetBusy(bBusy);
}

bool CMainFrame::IsUpdateCheckDue(const CString& strLastCheck, const COleDateTime& now, bool bWeeklyCheck) {
  if (strLastCheck.IsEmpty()) return true;
  const COleDateTime last = VXNLS::ParseDateISO8601(strLastCheck);
  // An unreadable date would otherwise stop the checks for good.
  if (last.GetStatus() != COleDateTime::valid) return true;
  const LONG days = std::labs(static_cast<LONG>((now - last).GetDays()));
  if (days < kActivityWeeklyDays) return false;
  return days > kActivityMonthlyDays || bWeeklyCheck;
}

bool CMainFrame::DecideUpdateCheck() {
  COrvidaApp* app = ActivityApp();
  if (!app || app->IsFirstRun()) return true;
  const COleDateTime now = COleDateTime::GetCurrentTime();
  const CString last = app->GetProfileString(CUpdateChecker::kProfileSection, kActivityLastCheckEntry, u"");
  if (!IsUpdateCheckDue(last, now, ActivityWeeklyCheckOn(*app))) return true;
  app->WriteProfileString(CUpdateChecker::kProfileSection, kActivityLastCheckEntry, ActivityDateText(now));
  if (!m_pUpdateChecker) m_pUpdateChecker.reset(new CUpdateCheckerDelegate(m_hWnd));
  m_pUpdateChecker->BeginInvoke(THREAD_PRIORITY_BELOW_NORMAL, false);
  return true;
}

bool CMainFrame::ArmActivityTimers() {
  ::SetTimer(m_hWnd, kTimerStatusWorkers, kActivityWorkersDelay, nullptr);
  COrvidaApp* app = ActivityApp();
  if (app && app->IsUpdateReady()) ::SetTimer(m_hWnd, kTimerUpdateNotice, kActivityUpdateResultDelay, nullptr);
  return true;
}

void CMainFrame::OnActivityTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kTimerStatusWorkers) {
    ::KillTimer(m_hWnd, kTimerStatusWorkers);
    StartActivityWorkers();
  }
  if (nIDEvent == kTimerEngineMonitor && m_pStatusBar->GetSafeHwnd())
    if (auto* monitor = dynamic_cast<CStatusBarEngineMonitor*>(m_pStatusBar->FindPane(kPaneEngineMonitor)))
      monitor->Update();
  if (nIDEvent == kTimerUpdateNotice) {
    ::KillTimer(m_hWnd, kTimerUpdateNotice);
    // The checker is the worker's until its run has ended.
    if (m_pUpdateChecker && m_pUpdateChecker->AsynchResult().IsComplete()) m_pUpdateChecker->Checker().ShowResults();
  }
}
