// The query caches kept in step when the engine removes a file.
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQueryManager.h"
#include "sq/RKSQLite.h"
#include "win32/AfxMt.h"

void CRKQueryManager::OnFileRemove(UINT fileId) {
  InvalidateVisualCaches();
  bool gpsChanged = false;
  {
    CSingleLock lock(&m_gpsLock, TRUE);
    if (!m_gpsCacheStale) gpsChanged = m_gpsCache.erase(fileId) > 0;
  }
  if (gpsChanged && m_engine) m_engine->EQAdd(kEventGroup, eEventGPSChanged, fileId, 0, nullptr, nullptr, 0);
  {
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
  }
  // Outside the grouping lock: the removal begins a transaction and then
  // takes the visual cache locks, which no lock of ours may precede.
  VisualQueryDataRemove(fileId);
  CSingleLock checkSums(&m_checkSumLock, TRUE);
  m_checkSumCacheStale = true;
  m_checkSumCache.clear();
}
