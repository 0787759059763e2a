#include "engine/catalog/VXDataGrouperManager.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/core/RKStats.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "win32/Sync.h"

namespace {

constexpr UINT kManagerBlobSize = 4096;

DWORD ManagerElapsed(ULONGLONG start) { return static_cast<DWORD>(GetTickCount64() - start); }

bool ManagerUsesVariable(const VXDataGrouper::SData& data) {
  return std::any_of(data.levels.begin(), data.levels.end(), [](const VXDataGrouper::SLevel& level) {
    return (level.flags & VXDataGrouper::SLevel::eVariable) != 0;
  });
}

bool ManagerDependsOnTags(const VXDataGrouper::SData& data, const CBitVector& tags) {
  return std::any_of(data.levels.begin(), data.levels.end(), [&](const VXDataGrouper::SLevel& level) {
    return level.IsEnabled() && (level.flags & VXDataGrouper::SLevel::eVariable) == 0 && tags.Test(level.tag);
  });
}

}  // namespace

VXDataGrouperManager::VXDataGrouperManager(CRKEngine5* engine) : m_engine(engine) {}

VXDataGrouperManager::~VXDataGrouperManager() = default;

CTZLLogfile* VXDataGrouperManager::Log() const { return m_engine ? m_engine->Log() : nullptr; }

void VXDataGrouperManager::RaiseEvent(UINT code, UINT id, UINT data2) {
  if (m_engine) m_engine->EQAdd(kEventGroup, code, id, data2, nullptr, nullptr, 0);
}

bool VXDataGrouperManager::KeywordCaseInsensitive(UINT keywordRoot) const {
  const ULONGLONG published = m_keywordCase.load(std::memory_order_acquire);
  if ((published >> 1) != keywordRoot) return true;
  return (published & 1) != 0;
}

void VXDataGrouperManager::PublishKeywordCase() {
  const UINT root = m_engine->Catalog().GetTagGroup();
  auto found = m_cache.find(root);
  const bool keepsCase =
      found != m_cache.end() && !found->second.Data.levels.empty() && found->second.Data.levels.front().normalize == 0;
  m_keywordCase.store((static_cast<ULONGLONG>(root) << 1) | (keepsCase ? 0 : 1), std::memory_order_release);
}

// ---- the table and the cache

bool VXDataGrouperManager::Create() {
  return rk::GuardedStep(Log(), __LINE__, [&] {
    Close();
    return m_engine->DB().Execute(
               u"CREATE TABLE IF NOT EXISTS groupdd (oid INTEGER PRIMARY KEY, flags INTEGER, ts REAL, bdata BLOB);",
               false, nullptr, 0) == 0;
  });
}

bool VXDataGrouperManager::Open() {
  return rk::GuardedStep(Log(), __LINE__, [&] {
    Close();
    LoadCache();
    return true;
  });
}

void VXDataGrouperManager::Close() {
  CSingleLock lock(&m_cs, TRUE);
  m_cache.clear();
  m_anyFilters = false;
  PublishKeywordCase();
}

bool VXDataGrouperManager::LoadCache() {
  const ULONGLONG start = GetTickCount64();
  {
    CSingleLock lock(&m_cs, TRUE);
    m_cache.clear();
    m_anyFilters = false;
    CRKSQLite::CStatement statement(&m_engine->DB());
    if (statement.Prepare(u"SELECT oid,flags,ts,bdata FROM groupdd") != 0) {
      PublishKeywordCase();
      return false;
    }
    for (int step = statement.Step(); step == 100; step = statement.Step()) {
      const UINT id = static_cast<UINT>(statement.GetInt(0));
      VXBlob blob;
      statement.GetBlob(3, blob);
      CRKMemFile file(false, kManagerBlobSize, kManagerBlobSize);
      file.Attach(blob);
      SEntry entry;
      // Half a definition would drop the categories of its lost levels at the
      // next refresh and could be stored back: it stays out, its row as it is.
      if (!entry.Data.Load(file)) {
        if (Log())
          Log()->AddFormat(u"VXDataGrouperManager: the definition of category %lu cannot be read and is left out.", 0,
                           __LINE__, RK_SOURCE_FILE, id);
        continue;
      }
      entry.Flags = static_cast<DWORD>(statement.GetInt(1));
      entry.Stamp = statement.GetDateTime(2);
      m_cache.insert_or_assign(id, std::move(entry));
    }
    CalculateGroupFilterOids(0);
    PublishKeywordCase();
  }
  const DWORD elapsed = ManagerElapsed(start);
  m_engine->Stats().UpdateAvg(u"grouper.loadcache.avg", elapsed);
  m_engine->Stats().UpdateMax(u"grouper.loadcache.max", elapsed);
  return true;
}

void VXDataGrouperManager::CalculateGroupFilterOids(UINT id) {
  CSingleLock lock(&m_cs, TRUE);
  bool any = false;
  for (auto& [oid, entry] : m_cache) {
    if (id == 0 || oid == id) {
      entry.Filter.Reset();
      std::vector<UINT> found;
      for (const VXDataGrouper::SLevel& level : entry.Data.levels)
        for (const CString& pattern : level.catpattern) {
          found.clear();
          m_engine->Catalog().FindGroupsRegEx(pattern.GetString(), found, true, 0);
          for (UINT group : found) entry.Filter.Set(group, 32);
        }
      entry.Filter.Clear(CRKGroup5::kRootId);
    }
    if (!entry.Filter.IsEmpty()) any = true;
  }
  m_anyFilters = any;
}

bool VXDataGrouperManager::GetGroups(std::vector<UINT>& ids, bool pendingOnly, bool skipManual) {
  CTZLogfileMethodTracker tracker(Log(), 50, u"VXDataGrouperManager::GetGroups", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(Log(), __LINE__, [&] {
    CSingleLock lock(&m_cs, TRUE);
    ids.clear();
    bool dropped = false;
    for (auto it = m_cache.begin(); it != m_cache.end();) {
      if (m_engine->GetGroup(it->first, nullptr) != 10001) {
        it = m_cache.erase(it);
        dropped = true;
        continue;
      }
      const SEntry& entry = it->second;
      if ((!pendingOnly || (entry.Flags & eFlagPending)) &&
          (!skipManual || !(entry.Data.flags & VXDataGrouper::SData::eNoAutoRecalc)))
        ids.push_back(it->first);
      ++it;
    }
    if (dropped) {
      PublishKeywordCase();
      m_anyFilters = std::any_of(m_cache.begin(), m_cache.end(),
                                 [](const auto& item) { return !item.second.Filter.IsEmpty(); });
    }
    return true;
  });
}

bool VXDataGrouperManager::GetGroupData(UINT id, VXDataGrouper::SData& data, DWORD* flags, COleDateTime* stamp) {
  return rk::GuardedStep(Log(), __LINE__, [&] {
    CSingleLock lock(&m_cs, TRUE);
    auto found = m_cache.find(id);
    if (found == m_cache.end()) return false;
    data = found->second.Data;
    if (flags) *flags = found->second.Flags;
    if (stamp) *stamp = found->second.Stamp;
    return !data.levels.empty();
  });
}

bool VXDataGrouperManager::IsGroupPending(UINT id) {
  CSingleLock lock(&m_cs, TRUE);
  auto found = m_cache.find(id);
  return found != m_cache.end() && (found->second.Flags & eFlagPending) != 0;
}

// ---- storing and deleting

bool VXDataGrouperManager::WriteRow(UINT id, const VXDataGrouper::SData& data, const DWORD* flags,
                                    const COleDateTime& stamp) {
  CRKMemFile file(false, kManagerBlobSize, kManagerBlobSize);
  if (!data.Store(file)) return false;
  VXBlob blob;
  file.Detach(blob);
  CRKSQLite::CStatement statement(&m_engine->DB());
  // Without flags the row keeps its own, so that no pending mark is lost at the next opening.
  const char16_t* sql = flags ? u"INSERT OR REPLACE INTO groupdd (oid,ts,bdata,flags) VALUES(?1,?2,?3,?4)"
                              : u"INSERT INTO groupdd (oid,ts,bdata) VALUES(?1,?2,?3) "
                                u"ON CONFLICT(oid) DO UPDATE SET ts = excluded.ts, bdata = excluded.bdata";
  if (statement.Prepare(sql) != 0) return false;
  statement.BindInt(1, id);
  statement.BindDouble(2, static_cast<DATE>(stamp));
  statement.BindBlob(3, blob);
  if (flags) statement.BindInt(4, *flags);
  return statement.Execute() == 0;
}

void VXDataGrouperManager::MakeDataDrivenRoot(UINT id) {
  CRKGroup5 group;
  if (m_engine->GetGroup(id, &group) != 10001) return;
  const DWORD oldFlags = group.Flags();
  const bool wasRoot = group.IsDDRoot();
  const bool hadFormula = !group.InfixExpr().empty() || !group.StackExpr().empty();
  group.InfixExpr().clear();
  group.StackExpr().clear();
  group.Flags() = (oldFlags & ~CRKGroup5::eFlagDDChild) | CRKGroup5::eFlagDDRoot | CRKGroup5::eFlagSealed;
  if (group.Flags() != oldFlags || hadFormula) m_engine->SetGroup(&group, 0x80, 0);
  if (wasRoot) return;
  RaiseEvent(eEventBegin, id, 0);
  m_engine->RemoveGroupsKeepingKeywords(group.Children());
  RaiseEvent(eEventEnd, id, 0);
}

bool VXDataGrouperManager::SetGroupData(UINT id, const VXDataGrouper::SData& data, const DWORD* flags,
                                        const COleDateTime* stamp) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"VXDataGrouperManager::SetGroupData", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(Log(), __LINE__, [&] {
    CSQLiteTransaction transaction(&m_engine->DB(), false, u"VXDataGrouperManager::SetGroupData", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    CSingleLock lock(&m_cs, TRUE);
    const COleDateTime when = stamp ? *stamp : COleDateTime::GetCurrentTime();
    if (!WriteRow(id, data, flags, when)) return false;
    MakeDataDrivenRoot(id);
    if (!transaction.Commit()) return false;
    auto [it, inserted] = m_cache.try_emplace(id);
    it->second.Data = data;
    it->second.Stamp = when;
    if (flags || inserted) it->second.Flags = flags ? *flags : 0;
    CalculateGroupFilterOids(id);
    PublishKeywordCase();
    lock.Unlock();
    RaiseEvent(eEventStored, id, 0);
    return true;
  });
}

void VXDataGrouperManager::RemoveDDChildFlag(UINT id) {
  std::vector<UINT> ids{id};
  m_engine->Catalog().GetGroupChildrenRecursive(id, ids);
  for (UINT oid : ids) {
    CRKGroup5 group;
    if (m_engine->GetGroup(oid, &group) != 10001) continue;
    const DWORD flags = group.Flags() & ~(CRKGroup5::eFlagDDChild | CRKGroup5::eFlagSystem);
    if (flags == group.Flags()) continue;
    group.Flags() = flags;
    m_engine->SetGroup(&group, 0, 0);
  }
}

bool VXDataGrouperManager::DeleteGroupData(UINT id, bool keepChildren) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"VXDataGrouperManager::DeleteGroupData", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(Log(), __LINE__, [&] {
    CSQLiteTransaction transaction(&m_engine->DB(), false, u"VXDataGrouperManager::DeleteGroupData", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    CSingleLock lock(&m_cs, TRUE);
    if (m_cache.find(id) == m_cache.end()) return transaction.Commit();
    CRKSQLite::CStatement statement(&m_engine->DB());
    if (statement.Prepare(u"DELETE FROM groupdd WHERE oid = ?1") != 0) return false;
    statement.BindInt(1, id);
    if (statement.Execute() != 0) return false;
    CRKGroup5 group;
    if (m_engine->GetGroup(id, &group) == 10001) {
      group.Flags() &= ~(CRKGroup5::eFlagDDRoot | CRKGroup5::eFlagSealed);
      m_engine->SetGroup(&group, 0x80, 0);
      if (keepChildren) {
        RemoveDDChildFlag(id);
      } else {
        RaiseEvent(eEventBegin, id, 0);
        m_engine->RemoveGroups(group.Children());
        RaiseEvent(eEventEnd, id, 0);
      }
    }
    if (!transaction.Commit()) return false;
    m_cache.erase(id);
    CalculateGroupFilterOids(id);
    PublishKeywordCase();
    return true;
  });
}

// ---- pending marks

template <typename Select>
std::vector<UINT> VXDataGrouperManager::CollectToMark(bool pending, Select select) {
  CSingleLock lock(&m_cs, TRUE);
  std::vector<UINT> ids;
  for (const auto& [id, entry] : m_cache)
    if (((entry.Flags & eFlagPending) != 0) != pending && select(id, entry)) ids.push_back(id);
  return ids;
}

// The transaction is begun before the lock is taken: a writer elsewhere is
// waited for without holding up the manager (and with it the catalogue).
bool VXDataGrouperManager::MarkPending(const std::vector<UINT>& ids, bool pending, const char16_t* method) {
  if (ids.empty()) return true;
  CTZLogfileMethodTracker tracker(Log(), 50, method, __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(Log(), __LINE__, [&] {
    CSQLiteTransaction transaction(&m_engine->DB(), false, method, __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    CSingleLock lock(&m_cs, TRUE);
    std::vector<UINT> changed;
    for (UINT id : ids) {
      // Looked at again under the lock: another thread may have marked it meanwhile.
      auto found = m_cache.find(id);
      if (found == m_cache.end() || ((found->second.Flags & eFlagPending) != 0) == pending) continue;
      const DWORD flags = pending ? (found->second.Flags | eFlagPending) : (found->second.Flags & ~eFlagPending);
      const VXDataGrouper::SData data = found->second.Data;
      if (!SetGroupData(id, data, &flags, nullptr)) return false;
      changed.push_back(id);
    }
    if (!transaction.Commit()) {
      // The rows went back with the transaction: so do the cached marks.
      for (UINT id : changed) {
        auto found = m_cache.find(id);
        if (found != m_cache.end()) found->second.Flags ^= eFlagPending;
      }
      return false;
    }
    lock.Unlock();
    for (UINT id : changed) RaiseEvent(eEventPending, id, pending ? 1 : 0);
    return true;
  });
}

bool VXDataGrouperManager::SetGroupPending(UINT id, bool pending) {
  return SetGroupPending(std::vector<UINT>{id}, pending);
}

bool VXDataGrouperManager::SetGroupPending(const std::vector<UINT>& ids, bool pending) {
  std::vector<UINT> wanted = ids;
  std::sort(wanted.begin(), wanted.end());
  const std::vector<UINT> toMark = CollectToMark(
      pending, [&](UINT id, const SEntry&) { return std::binary_search(wanted.begin(), wanted.end(), id); });
  return MarkPending(toMark, pending, u"VXDataGrouperManager::SetGroupPending");
}

bool VXDataGrouperManager::SetGroupsPending() {
  const std::vector<UINT> ids = CollectToMark(true, [](UINT, const SEntry&) { return true; });
  return MarkPending(ids, true, u"VXDataGrouperManager::SetGroupsPending");
}

bool VXDataGrouperManager::SetVariableGroupsPending() {
  const std::vector<UINT> ids =
      CollectToMark(true, [](UINT, const SEntry& entry) { return ManagerUsesVariable(entry.Data); });
  return MarkPending(ids, true, u"VXDataGrouperManager::SetVariableGroupsPending");
}

bool VXDataGrouperManager::SetDependingGroupsPending(const CBitVector& tags) {
  const std::vector<UINT> ids =
      CollectToMark(true, [&](UINT, const SEntry& entry) { return ManagerDependsOnTags(entry.Data, tags); });
  return MarkPending(ids, true, u"VXDataGrouperManager::SetDependingGroupsPending");
}

bool VXDataGrouperManager::SetFilteredGroupsPending(UINT id) {
  if (!m_anyFilters) return true;
  const std::vector<UINT> ids = CollectToMark(true, [&](UINT, const SEntry& entry) { return entry.Filter.Test(id); });
  return MarkPending(ids, true, u"VXDataGrouperManager::SetFilteredGroupsPending");
}

// ---- recalculating

bool VXDataGrouperManager::RefreshGroup(UINT id, VXDataGrouper::PFNCALLBACK callback, ULONG_PTR userValue,
                                        const std::vector<UINT>* files) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"VXDataGrouperManager::RefreshGroup", __LINE__, RK_SOURCE_FILE);
  if (m_engine->ShuttingDown()) return false;
  const ULONGLONG start = GetTickCount64();
  RaiseEvent(eEventBegin, id, 0);
  bool ok = false;
  const bool completed = rk::GuardedStep(Log(), __LINE__, [&] {
    CRKGroup5 group;
    if (m_engine->GetGroup(id, &group) != 10001) return true;
    const DWORD count = files ? static_cast<DWORD>(files->size()) : 0;
    if (files)
      Log()->AddFormat(u"RefreshGroup-Begin: '%s' for %lu files.\n", 10, __LINE__, RK_SOURCE_FILE,
                       group.Name().GetString(), count);
    else
      Log()->AddFormat(u"RefreshGroup-Begin: '%s'.\n", 10, __LINE__, RK_SOURCE_FILE, group.Name().GetString());
    VXDataGrouper grouper(m_engine);
    if (GetGroupData(id, grouper.Data())) {
      ok = grouper.Execute(callback, userValue, files);
      // The mark stays until the categories are written too: a write that
      // failed or was cancelled halfway is done again at the next refresh.
      if (ok) ok = !m_engine->ShuttingDown() && grouper.UpdateGroup(id, nullptr, 0);
      if (ok) {
        SetGroupPending(id, false);
        m_engine->InvalidateGroupCache(0, false);
        if (id == m_engine->Catalog().GetTagGroup()) {
          m_engine->InvalidateGroupKWCache(false);
          m_engine->Metabase().KeywordGroupPendingFilesReset();
        }
      }
    }
    const DWORD elapsed = ManagerElapsed(start);
    if (files)
      Log()->AddFormat(u"RefreshGroup-Completed: '%s' for %lu files in %lu ms.\n", 10, __LINE__, RK_SOURCE_FILE,
                       group.Name().GetString(), count, elapsed);
    else
      Log()->AddFormat(u"RefreshGroup-Completed: '%s' in %lu ms.\n", 10, __LINE__, RK_SOURCE_FILE,
                       group.Name().GetString(), elapsed);
    return true;
  });
  RaiseEvent(eEventEnd, id, 0);
  if (!completed) return false;
  const DWORD elapsed = ManagerElapsed(start);
  m_engine->Stats().UpdateAvg(u"grouper.refreshgroup.avg", elapsed);
  m_engine->Stats().UpdateMax(u"grouper.refreshgroup.max", elapsed);
  return ok;
}
