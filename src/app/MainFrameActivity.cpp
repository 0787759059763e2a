// CMainFrame's update check and the work of its activity timers: the
// decision on the background check at creation, the worker's ownership
// and the update result of timer 17. The rest of the frame is in
// MainFrame.cpp.
#include <cstdlib>
#include <memory>

#include "base/VXNLS.h"
#include "base/VXProperty.h"
#include "src/app/AppSettings.h"
#include "src/app/MainFrame.h"
#include "src/app/OrvidaApp.h"
#include "src/app/UpdateChecker.h"
#include "ui/WinUser.h"
#include "win32/OleDateTime.h"
#include "win32/Sync.h"
#include "win32/WinApp.h"

namespace {

constexpr const char16_t* kActivityLastCheckEntry = u"LastUpdateCheck";
constexpr LONG kActivityWeeklyDays = 7, kActivityMonthlyDays = 30;
constexpr UINT kActivityUpdateResultDelay = 1000;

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

}  // namespace

// The worker may be in its request: its time-outs bound the wait, and the
// checker must not go while the worker writes it.
void CMainFrame::UpdateCheckerStop::operator()(CUpdateCheckerDelegate* pDelegate) const {
  pDelegate->Kill();
  pDelegate->WaitForThreadEnd(INFINITE);
  delete pDelegate;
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
  COrvidaApp* app = ActivityApp();
  if (app && app->IsUpdateReady()) ::SetTimer(m_hWnd, kTimerUpdateNotice, kActivityUpdateResultDelay, nullptr);
  return true;
}

void CMainFrame::OnActivityTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kTimerUpdateNotice) {
    ::KillTimer(m_hWnd, kTimerUpdateNotice);
    // The checker is the worker's until its run has ended.
    if (m_pUpdateChecker && m_pUpdateChecker->AsynchResult().IsComplete()) m_pUpdateChecker->Checker().ShowResults();
  }
}
