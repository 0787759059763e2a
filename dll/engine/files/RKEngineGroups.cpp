// Categories through the engine: reading, adding, storing and removing
// categories, each change raising its engine event and keeping the
// data-driven categories and the keywords of keyword categories in the
// files' metadata in step; a removed category leaves the favourite sets,
// and removed alone it takes its custom file order with it.
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"

namespace {

// Reads, adds, stores and removes category records. The methods that change something refuse a
// read-only engine, let the catalogue do the storing, and queue an event only once that worked;
// EndGroupBatch instead goes by the ids the catalogue reports. SetGroup is the common way to store
// a change, used by the file assignment, renaming and alias methods too. Categories added in a
// batch go through BeginGroupBatch, AddGroupToBatch and EndGroupBatch in that order, and their
// events wait until the end. The two list removals differ only in whether keywords leave the
// files.
constexpr DWORD kEngineGroupsSuccess = 10001;
constexpr DWORD kEngineGroupsNoTransaction = 10000;
constexpr DWORD kEngineGroupsNotFound = 10020;
constexpr DWORD kEngineGroupsUnexpected = 10002;
constexpr DWORD kEngineGroupsReadOnly = 10501;
// Stands for the previous file set of a category that has just been added: it had no files, so the
// metadata operation is told that all of them are new.
const CBitVector kEngineGroupsNoFiles;

}  // namespace

DWORD CRKEngine5::GetGroup(UINT id, CRKGroup5* group) const {
  // An id of 0 means the root here, so callers can pass a top level category's parent as it is.
  // With a null group the method only tests whether the category exists.
  const UINT oid = id == 0 ? CRKGroup5::kRootId : id;
  if (!group) return m_catalog->GroupExists(oid) ? kEngineGroupsSuccess : kEngineGroupsNotFound;
  return m_catalog->LookupGroup(oid, *group);
}

DWORD CRKEngine5::GetGroupAliases(UINT id, std::vector<UINT>& aliases) {
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD { return m_catalog->GetGroupAliases(id, aliases); });
}

DWORD CRKEngine5::AddGroup(CRKGroup5* group, bool keepId) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::AddGroup", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return kEngineGroupsReadOnly;
  if (!group) return kEngineGroupsNotFound;
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    if (!keepId) {
      const UINT oid = m_catalog->GenerateGroupOID();
      // No id without the transaction that stores the counter.
      if (oid == 0) return kEngineGroupsNoTransaction;
      // Written into the caller's record, so the caller can read the new id there after the call.
      group->Oid() = oid;
    } else if (m_catalog->GroupExists(group->Oid())) {
      return kEngineGroupsNotFound;
    }
    const DWORD result = m_catalog->AddGroup(*group);
    if (result != kEngineGroupsSuccess) return result;
    // A keyword category that comes with files gives them its keyword.
    if (group->IsKeywordChild() && !group->Files().IsEmpty())
      Metabase().GroupOperation(group->Oid(), group->Files(), VXMetabase::eGroupAssign, &kEngineGroupsNoFiles);
    EQAdd(kEventGroup, eEventGroupAdded, group->Oid(), 0, nullptr, nullptr, 0);
    return result;
  });
}

DWORD CRKEngine5::BeginGroupBatch() {
  if (IsReadOnly()) return kEngineGroupsReadOnly;
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    // The catalogue's failure codes are all reported as 10000, so a caller has just one code to
    // test besides read-only.
    return m_catalog->BeginGroupBatch() == kEngineGroupsSuccess ? kEngineGroupsSuccess : kEngineGroupsNoTransaction;
  });
}

bool CRKEngine5::InGroupBatch() { return m_catalog->InGroupBatch(); }

DWORD CRKEngine5::AddGroupToBatch(CRKGroup5* group) {
  if (IsReadOnly()) return kEngineGroupsReadOnly;
  if (!group) return kEngineGroupsNotFound;
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    // No event is queued here; EndGroupBatch does that. The keywords, however, are written for
    // each category as it is added.
    const DWORD result = m_catalog->AddGroupToBatch(*group);
    if (result != kEngineGroupsSuccess) return result;
    if (group->IsKeywordChild() && !group->Files().IsEmpty())
      Metabase().GroupOperation(group->Oid(), group->Files(), VXMetabase::eGroupAssign, &kEngineGroupsNoFiles);
    return result;
  });
}

DWORD CRKEngine5::EndGroupBatch(bool keep) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::EndGroupBatch", __LINE__, RK_SOURCE_FILE);
  std::vector<UINT> added;
  const DWORD result =
      rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD { return m_catalog->EndGroupBatch(keep, &added); });
  // Goes by the ids the catalogue put into added, not by keep or the result code.
  for (UINT oid : added) EQAdd(kEventGroup, eEventGroupAdded, oid, 0, nullptr, nullptr, 0);
  return result;
}

DWORD CRKEngine5::SetGroup(const CRKGroup5* group, UINT hint, DWORD flags) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::SetGroup", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return kEngineGroupsReadOnly;
  if (!group) return kEngineGroupsNotFound;
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    const DWORD result = m_catalog->UpdateGroup(*group);
    if (result != kEngineGroupsSuccess) return result;
    // The hint tells listeners what changed: 1 for a rename, 2 for files, 256 for an alias, as the
    // callers in this engine pass them.
    EQAdd(kEventGroup, eEventGroupChanged, group->Oid(), hint, nullptr, nullptr, flags);
    // Done after the update, so the pending mark is set only for a change that was stored. The
    // manager may be null.
    if (VXDataGrouperManager* manager = DataGrouperManager()) manager->SetFilteredGroupsPending(group->Oid());
    return result;
  });
}

DWORD CRKEngine5::RemoveGroup(UINT id) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::RemoveGroup", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return kEngineGroupsReadOnly;
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    CRKGroup5 group;
    DWORD result = GetGroup(id, &group);
    if (result != kEngineGroupsSuccess) return result;
    CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::RemoveGroup", __LINE__);
    // Nothing was removed: saying so keeps callers from dropping what they hold for it.
    if (!transaction.BeginTrans(false, false)) return kEngineGroupsNoTransaction;
    VXDataGrouperManager* manager = DataGrouperManager();
    // The keyword stays in the files while the category stays.
    if (group.IsKeywordChild() && !Metabase().GroupRemove(group.Oid())) {
      transaction.Rollback();
      // The category stays in this case, so its data-driven state is marked as pending and not
      // deleted.
      if (manager) manager->SetGroupPending(group.Oid(), true);
      return kEngineGroupsNoTransaction;
    }
    result = m_catalog->RemoveGroup(group.Oid());
    if (result != kEngineGroupsSuccess) {
      transaction.Rollback();
      if (manager) manager->SetGroupPending(group.Oid(), true);
      return result;
    }
    // The custom order, the favourites and the grouper's data are dropped before the commit, once
    // the catalogue has let the category go. The event waits for the commit, so a failed one gives
    // 10002 and no event.
    RemoveSortArray(eBlobSortArray2, group.Oid());
    FavoriteRemoveElement(CRKFavorite::eTypeGroup, group.Oid(), nullptr);
    if (manager) manager->DeleteGroupData(group.Oid(), true);
    if (!transaction.Commit()) return kEngineGroupsUnexpected;
    EQAdd(kEventGroup, eEventGroupRemoved, group.Oid(), 0, nullptr, nullptr, 0);
    return result;
  });
}

DWORD CRKEngine5::RemoveGroups(const std::vector<UINT>& ids) { return RemoveGroupsOf(ids, false); }

DWORD CRKEngine5::RemoveGroupsKeepingKeywords(const std::vector<UINT>& ids) { return RemoveGroupsOf(ids, true); }

DWORD CRKEngine5::RemoveGroupsOf(const std::vector<UINT>& ids, bool keepKeywords) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::RemoveGroups", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return kEngineGroupsReadOnly;
  if (ids.empty()) return kEngineGroupsSuccess;
  return rk::GuardedResult(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::RemoveGroups", __LINE__);
    if (!transaction.BeginTrans(false, false)) return kEngineGroupsNoTransaction;
    for (UINT id : ids) {
      // One gone already (below another of the list, or never there) is passed over.
      CRKGroup5 group;
      // For the list 3, 7 with 7 below 3, a removal of 3 that takes 7 along makes this lookup fail
      // for 7, and the loop goes on.
      if (m_catalog->LookupGroup(id, group) != kEngineGroupsSuccess) continue;
      if (!keepKeywords && group.IsKeywordChild() && !Metabase().GroupRemove(id)) return kEngineGroupsNotFound;
      const DWORD result = m_catalog->RemoveGroup(id);
      if (result != kEngineGroupsSuccess) return result;
    }
    VXDataGrouperManager* manager = DataGrouperManager();
    // Runs over the whole list, including ids passed over above: a category that went with its
    // parent may still be in the favourites or in the grouper's data.
    for (UINT id : ids) {
      FavoriteRemoveElement(CRKFavorite::eTypeGroup, id, nullptr);
      if (manager) manager->DeleteGroupData(id, true);
    }
    if (!transaction.Commit()) return kEngineGroupsUnexpected;
    // One event per listed id, queued only after the commit has succeeded.
    for (UINT id : ids) EQAdd(kEventGroup, eEventGroupRemoved, id, 0, nullptr, nullptr, 0);
    return kEngineGroupsSuccess;
  });
}

// ---- metadata templates: categories by full name

UINT CRKEngine5::GetGroup(const CString& fullName) const { return m_catalog->LookupGroup(fullName); }
