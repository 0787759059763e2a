// What request threads and the host change while the service runs: the
// request statistics, the end of sessions with their ID lists, and
// maintenance mode. The rest of the object is in OrvidaWebServices.cpp.
#include <algorithm>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "webservices/OrvidaWebServices.h"
#include "win32/Sync.h"

void COrvidaWebServices::ReleasePerThreadResources() {
  if (m_engine) m_engine->DB().RemoveInstance(::GetCurrentThreadId());
}

DWORD COrvidaWebServices::TickCount() const {
  if (m_tickFixed.load(std::memory_order_acquire)) return m_fixedTick.load(std::memory_order_relaxed);
  return ::GetTickCount();
}

void COrvidaWebServices::PostRequest(DWORD milliseconds) {
  ReleasePerThreadResources();
  VXCriticalSectionLock lock(&m_csStats);
  SStats& stats = m_stats;
  ++stats.RequestsProcessed;
  stats.TotalServiceTime += milliseconds;
  stats.LongestServiceTime = std::max(stats.LongestServiceTime, milliseconds);
  const DWORD now = TickCount();
  if (now - stats.WindowStart > stats.WindowLength) {
    // The request that rolls the window is counted in neither window.
    stats.LastWindowCount = stats.WindowCount;
    stats.LastWindowAverage = stats.WindowTime / std::max<DWORD>(stats.WindowCount, 1);
    stats.WindowCount = 0;
    stats.WindowTime = 0;
    stats.WindowStart = now;
  } else {
    ++stats.WindowCount;
    stats.WindowTime += milliseconds;
  }
}

bool COrvidaWebServices::GetStats(SStats& stats) {
  VXCriticalSectionLock lock(&m_csStats);
  stats = m_stats;
  return true;
}

bool COrvidaWebServices::DestroySession(const CString& token) {
  CTZLogfileMethodTracker tracker(m_log, 50, u"COrvidaWebServices::DestroySession", __LINE__, RK_SOURCE_FILE);
  {
    VXCriticalSectionLock lock(&m_csSessions);
    try {
      const auto found = m_sessions.find(token);
      if (found != m_sessions.end()) {
        if (LogAt(50))
          m_log->AddFormat(u"Destroying session '%s' for IP %s", 50, __LINE__, RK_SOURCE_FILE, token,
                           found->second.RemoteAddress);
        m_sessions.erase(found);
        VXCriticalSectionLock stats(&m_csStats);
        ++m_stats.EndedSessions;
        m_stats.CurrentSessions = static_cast<DWORD>(m_sessions.size());
      }
    } catch (...) {
      if (m_log) m_log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    }
  }
  // Keys are the token, "|" and the list name, so the session's lists sit
  // together from the token on in the table's order.
  VXCriticalSectionLock lock(&m_csIDLists);
  auto list = m_idLists.lower_bound(token);
  while (list != m_idLists.end() && list->first.Find(token) == 0) list = m_idLists.erase(list);
  return true;
}

void COrvidaWebServices::SetMaintenanceMode(bool on) {
  m_maintenance.store(on, std::memory_order_release);
  if (LogAt(2)) m_log->AddFormat(u"Maintenance Mode set to: %d", 2, __LINE__, RK_SOURCE_FILE, on ? 1 : 0);
  if (!on) {
    // Asks a running database diagnosis to stop.
    VXCriticalSectionLock lock(&m_csDiagnosis);
    m_diagnosis.Canceled = true;
    return;
  }
  VXCriticalSectionLock sessions(&m_csSessions);
  std::vector<CString> users;
  for (const auto& [token, session] : m_sessions)
    if (session.Role != rkws::RoleAdmin) users.push_back(token);
  for (const CString& token : users) DestroySession(token);
  VXCriticalSectionLock lists(&m_csIDLists);
  m_idLists.clear();
}
