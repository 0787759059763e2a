// The session monitor: one sweep of the session table a minute.
#include "webservices/sessions/RKWSSessionDelegate.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/Sync.h"

CRKWSSessionDelegate::CRKWSSessionDelegate(COrvidaWebServices* service)
    : VXDelegate(CString(u"OrvidaWebServices.SessionMonitor")), m_service(service) {}

CRKWSSessionDelegate::~CRKWSSessionDelegate() = default;

DWORD CRKWSSessionDelegate::Invoke() {
  try {
    const HANDLE waits[2] = {KillEvent(), m_evWake};
    for (;;) {
      if (::WaitForMultipleObjects(2, waits, FALSE, kSweepInterval) == WAIT_OBJECT_0) break;
      m_service->EndIdleSessions(Now());
      ++m_sweeps;
    }
  } catch (...) {
    if (CTZLLogfile* log = m_service->LogFile()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return 0;
}

COleDateTime CRKWSSessionDelegate::Now() {
  VXCriticalSectionLock lock(&m_csNow);
  return m_nowFixed ? m_fixedNow : COleDateTime::GetCurrentTime();
}

void CRKWSSessionDelegate::SetNowForTesting(const COleDateTime& now) {
  VXCriticalSectionLock lock(&m_csNow);
  m_fixedNow = now;
  m_nowFixed = true;
}

void CRKWSSessionDelegate::ClearNowForTesting() {
  VXCriticalSectionLock lock(&m_csNow);
  m_nowFixed = false;
}
