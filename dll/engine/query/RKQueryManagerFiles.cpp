// A file's visual-query data copied and removed, and the query caches kept
// in step when the engine removes a file.
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/RKEngine5.h"
#include "engine/query/RKQueryManager.h"
#include "sq/RKSQLite.h"
#include "win32/AfxMt.h"

DWORD CRKQueryManager::VisualQueryDataCopy(UINT source, UINT target) {
  if (!m_engine) return 0;
  try {
    CString sql;
    sql.Format(u"DELETE FROM vxv_core WHERE oid = %lu; INSERT INTO vxv_core SELECT %lu,type,data FROM vxv_core where "
               u"oid = %lu;",
               static_cast<ULONG>(target), static_cast<ULONG>(target), static_cast<ULONG>(source));
    return static_cast<DWORD>(CRKSQLite::MapRKERR(m_engine->DB().Execute(sql)));
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return 0;
  }
}

bool CRKQueryManager::VisualQueryDataRemove(UINT fileId) {
  if (!m_engine) return false;
  try {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKQueryManager::VisualQueryDataRemove", __LINE__);
    if (transaction.BeginTrans(false, false)) {
      CString sql;
      sql.Format(u"DELETE FROM vxv_core WHERE oid = %lu", static_cast<ULONG>(fileId));
      if (db.Execute(sql) == 0) transaction.Commit();
    }
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
  return false;
}

void CRKQueryManager::OnFileRemove(UINT fileId) {
  // The visual caches' valid flags belong to the visual query data.
  bool gpsChanged = false;
  {
    CSingleLock lock(&m_gpsLock, TRUE);
    if (!m_gpsCacheStale) gpsChanged = m_gpsCache.erase(fileId) > 0;
  }
  if (gpsChanged && m_engine) m_engine->EQAdd(kEventGroup, eEventGPSChanged, fileId, 0, nullptr, nullptr, 0);
  CSingleLock grouping(&m_groupingLock, TRUE);
  for (auto& [key, cached] : m_groupingCache) {
    bool cleared = false;
    for (SGroupEntry& entry : cached.Groups) {
      if (!entry.Files.Test(fileId)) continue;
      entry.Files.Clear(fileId);
      cleared = true;
    }
    if (cleared && m_engine) m_engine->EQAdd(kEventGroup, eEventGroupingChanged, 0, 0, key.GetString(), nullptr, 0);
  }
  VisualQueryDataRemove(fileId);
  CSingleLock checkSums(&m_checkSumLock, TRUE);
  m_checkSumCacheStale = true;
  m_checkSumCache.clear();
}
