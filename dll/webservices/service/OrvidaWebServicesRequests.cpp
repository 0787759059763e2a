// What request threads and the host change while the service runs: the
// request statistics and maintenance mode. Sessions are in
// OrvidaWebServicesSessions.cpp, the rest of the object in
// OrvidaWebServices.cpp.
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "webservices/service/OrvidaWebServices.h"
#include "win32/Sync.h"

void COrvidaWebServices::PreparePerThreadResources() {
  // A thread's first statement opens its handle and reads the schema (a
  // catalogue's few dozen tables and indexes): milliseconds a first request
  // of each worker paid.
  {
    std::lock_guard<std::mutex> hold(m_preparedLock);
    m_prepared.insert(::GetCurrentThreadId());
  }
  if (!m_engine || !m_engine->DB().IsOpen()) return;
  m_engine->DB().Execute(u"SELECT 1 FROM sqlite_master LIMIT 1", true);
  // A page's kept statements, prepared by a read of a file no catalogue
  // holds (ids start at 1): the first page of each worker prepared them.
  const std::vector<UINT> none{0};
  std::map<UINT, double> ratings;
  std::map<UINT, CString> labels;
  m_engine->Metabase().GetPageValues(none, nullptr, &ratings, &labels);
  CRKFileHistoryPage events;
  if (CRKFileHistory* history = m_engine->FileHistory()) history->GetHistories(none, events);
  std::vector<CRKRelationManager::SFileStates> states;
  m_engine->RelationManager().GetPageStates(none, states);
}

void COrvidaWebServices::ReleasePerThreadResources() {
  if (m_engine) m_engine->DB().RemoveInstance(::GetCurrentThreadId());
  std::lock_guard<std::mutex> hold(m_preparedLock);
  m_prepared.erase(::GetCurrentThreadId());
}

DWORD COrvidaWebServices::TickCount() const {
  if (m_tickFixed.load(std::memory_order_acquire)) return m_fixedTick.load(std::memory_order_relaxed);
  return ::GetTickCount();
}

namespace {

// The pages a request thread's handle may keep between requests.
constexpr size_t kRequestsCacheBytes = 256 * 1024;

}  // namespace

void COrvidaWebServices::PostRequest(DWORD milliseconds) {
  // The thread's database handle stays for its next request: opened anew
  // for each, it read the schema again and lost every statement it keeps.
  // Past a bound the pages it read go back (the system's file cache still
  // holds them), so a hundred workers' handles do not each keep a full page
  // cache. Below it they stay: giving them back after every request cost
  // about a tenth of the list's throughput, while a listing thread's handle
  // keeps 16 to 32 KiB (most pages come through the memory map and never
  // enter the cache). The server's worker gives the handle back as it ends.
  if (m_engine && m_engine->DB().IsOpen() && m_engine->DB().CacheBytes() > kRequestsCacheBytes)
    m_engine->DB().Execute(u"PRAGMA shrink_memory", true);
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

void COrvidaWebServices::SetMaintenanceMode(bool on) {
  m_maintenance.store(on, std::memory_order_release);
  if (LogAt(2)) m_log->AddFormat(u"Maintenance Mode set to: %d", 2, __LINE__, RK_SOURCE_FILE, on ? 1 : 0);
  if (!on) {
    // Asks a running database diagnosis to stop.
    VXCriticalSectionLock lock(&m_csDiagnosis);
    m_diagnosis.Canceled = true;
    return;
  }
  std::vector<CString> users;
  {
    VXCriticalSectionLock sessions(&m_csSessions);
    for (const auto& [token, session] : m_sessions)
      if (session.Role != rkws::RoleAdmin) users.push_back(token);
  }
  // Outside the session lock, which is never held while the ID-list lock is taken.
  for (const CString& token : users) DestroySession(token);
  VXCriticalSectionLock lists(&m_csIDLists);
  m_idLists.clear();
}
