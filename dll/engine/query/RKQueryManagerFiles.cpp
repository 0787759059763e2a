// The query caches kept in step when the engine removes a file.
#include <algorithm>
#include <memory>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQueryManager.h"
#include "sq/RKSQLite.h"
#include "win32/AfxMt.h"

// A grouping handed out is shared and must not change under its reader:
// the cache then keeps a changed copy.
bool CRKQueryManager::RemoveFromGrouping(std::shared_ptr<SGrouping>& grouping, UINT fileId) {
  const auto holds = [&](const SGroupEntry& entry) { return entry.Files.Test(fileId); };
  if (std::none_of(grouping->Groups.begin(), grouping->Groups.end(), holds)) return false;
  if (grouping.use_count() > 1) grouping = std::make_shared<SGrouping>(*grouping);
  for (SGroupEntry& entry : grouping->Groups) entry.Files.Clear(fileId);
  return true;
}

bool CRKQueryManager::RemoveFromGroupFiles(std::shared_ptr<const SGroupFiles>& lists, UINT fileId) {
  if (std::find(lists->Files.begin(), lists->Files.end(), fileId) == lists->Files.end()) return false;
  auto changed = std::make_shared<SGroupFiles>();
  changed->Tag = lists->Tag;
  changed->Values = lists->Values;
  changed->ValueCount = lists->ValueCount;
  changed->Files.reserve(lists->Files.size());
  for (size_t i = 0; i < lists->Size(); ++i) {
    for (UINT at = lists->Starts[i]; at < lists->Starts[i + 1]; ++at)
      if (lists->Files[at] != fileId) changed->Files.push_back(lists->Files[at]);
    changed->Starts.push_back(static_cast<UINT>(changed->Files.size()));
  }
  lists = std::move(changed);
  return true;
}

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
    for (auto& [key, cached] : m_groupingCache)
      if (RemoveFromGrouping(cached, fileId) && m_engine)
        m_engine->EQAdd(kEventGroup, eEventGroupingChanged, 0, 0, key.GetString(), nullptr, 0);
    for (auto& [key, cached] : m_groupFilesCache)
      if (RemoveFromGroupFiles(cached, fileId) && m_engine)
        m_engine->EQAdd(kEventGroup, eEventGroupingChanged, 0, 0, key.GetString(), nullptr, 0);
  }
  // Outside the grouping lock: the removal begins a transaction and then
  // takes the visual cache locks, which no lock of ours may precede.
  VisualQueryDataRemove(fileId);
  CSingleLock checkSums(&m_checkSumLock, TRUE);
  m_checkSumCacheStale = true;
  m_checkSumCache.clear();
}
