// The category tree through the engine: the special ids, the forwards to the
// catalogue, names and their checks, renaming, moving and reordering
// categories, aliases and dependencies. Renaming or moving a keyword
// category renames the keywords of its files and of those of every category
// below it; when that fails, database and memory both stay as they were.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"

namespace {

// Changes and queries the category tree. RenameGroup and MoveGroup share one pattern: save the
// records as they are, open a transaction, note the old keyword paths, change the catalogue, note
// the new paths, hand the pairs to the metadata store and commit. If one of the later steps fails,
// the database is rolled back and the saved records are written back to the catalogue, because a
// rollback does not reach memory. IsValidGroupName guards new names, and SetGroupAlias keeps
// aliases one level deep, which the alias lookup of the file assignment relies on. The remaining
// methods read the tree or forward to the catalogue.
constexpr DWORD kGroupTreeSuccess = 10001;
constexpr DWORD kGroupTreeNoTransaction = 10000;
constexpr DWORD kGroupTreeUnexpected = 10002;
constexpr DWORD kGroupTreeNotFound = 10020;
constexpr DWORD kGroupTreeInvalidName = 10123;
constexpr DWORD kGroupTreeNameUsed = 10124;
constexpr DWORD kGroupTreeAliasOfAlias = 10160;
constexpr DWORD kGroupTreeReadOnly = 10501;
constexpr UINT kGroupTreeHintRenamed = 1;
constexpr UINT kGroupTreeHintOrder = 4;
constexpr UINT kGroupTreeHintAlias = 256;

using GroupTreePairs = std::map<UINT, VXMetabase::SGroupOperationPair>;

// The name a keyword category takes: normalised as the first level of the
// keywords root's definition says.
void GroupTreeNormalizeKeywordName(CRKEngine5& engine, CString& name) {
  // The name stays as it is when there is no manager, no definition for the keywords root, no
  // level in it, or a first level that asks for no normalising.
  VXDataGrouperManager* manager = engine.DataGrouperManager();
  if (!manager) return;
  VXDataGrouper::SData data;
  if (!manager->GetGroupData(engine.GetKeywordsGroupOid(), data) || data.levels.empty()) return;
  const VXDataGrouper::SLevel& level = data.levels.front();
  if (level.normalize == VXDataGrouper::SLevel::eNormNone) return;
  std::vector<CString> texts{name};
  VXDataGrouper::Normalize(texts, level);
  name = texts.front();
}

// The keyword paths of the category and of everything below it, the category first.
void GroupTreeNotePaths(CRKEngine5& engine, UINT id, GroupTreePairs& pairs, bool after) {
  // Call this once with after false before the tree changes, then once with after true on the same
  // map. The second call takes its ids from the map, so each new path joins the old path of the
  // same category. Collecting the paths only after the change would lose the old ones.
  if (after) {
    for (auto& [oid, pair] : pairs) {
      CString path;
      if (engine.Metabase().GroupPath(oid, path)) pair.newKeyword = path;
    }
    return;
  }
  std::vector<UINT> ids{id};
  engine.Catalog().GetGroupChildrenRecursive(id, ids);
  for (UINT oid : ids) {
    CString path;
    if (engine.Metabase().GroupPath(oid, path)) pairs[oid].oldKeyword = path;
  }
}

// After a rollback: the records in memory as the database holds them again.
void GroupTreeRestore(CRKEngine5& engine, const std::vector<CRKGroup5>& saved) {
  // This has to follow the Rollback, as the saved records describe the state the database returns
  // to.
  for (const CRKGroup5& record : saved) engine.Catalog().UpdateGroup(record);
}

}  // namespace

// ---- special ids and forwards

UINT CRKEngine5::GetBuilderGroupOid() const { return m_catalog->GetInteractiveGroup(); }

UINT CRKEngine5::GetKeywordsGroupOid() const { return m_catalog->GetTagGroup(); }

DWORD CRKEngine5::GetTopLevelGroups(std::vector<UINT>& groups) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::GetTopLevelGroups", __LINE__, RK_SOURCE_FILE);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD { return m_catalog->GetTopLevelGroups(groups); });
}

DWORD CRKEngine5::GetGroupFiles(UINT id, std::vector<UINT>& files) {
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD { return m_catalog->GetGroupFiles(id, files); });
}

DWORD CRKEngine5::GetGroupFiles(UINT id, CBitVector& files) {
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD { return m_catalog->GetGroupFiles(id, files); });
}

DWORD CRKEngine5::GetGroupFilesShared(const std::vector<UINT>& ids,
                                      std::vector<std::shared_ptr<const CBitVector>>& sets) {
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD { return m_catalog->GetGroupFilesShared(ids, sets); });
}

DWORD CRKEngine5::GetGroupReferrers(UINT id, CRKGroup5::ERefType kind, std::vector<UINT>& referrers) {
  return rk::EngineGuard(&m_log, __LINE__,
                           [&]() -> DWORD { return m_catalog->GetGroupReferrers(id, kind, referrers); });
}

DWORD CRKEngine5::FindGroupsRegEx(LPCWSTR pattern, std::vector<UINT>& ids, UINT parent, bool recursive) {
  // Cleared before the guarded call, so no ids of an earlier search remain. A null pattern is
  // searched as an empty one. Note that the catalogue takes recursive before parent, the reverse
  // of this method's order.
  ids.clear();
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    return m_catalog->FindGroupsRegEx(CString(pattern ? pattern : u""), ids, recursive, parent);
  });
}

// ---- names

DWORD CRKEngine5::IsValidGroupName(const std::u16string& name) const {
  // The bar is also the level separator GetLevelGroupNames falls back on: a name such as "A|B"
  // would there be split into two levels.
  if (name.empty() || name.find_first_of(u"\"@|") != std::u16string::npos) return kGroupTreeInvalidName;
  return kGroupTreeSuccess;
}

DWORD CRKEngine5::IsValidGroupName(const std::u16string& name, UINT parent) const {
  const DWORD valid = IsValidGroupName(name);
  if (valid != kGroupTreeSuccess) return valid;
  try {
    std::vector<UINT> siblings;
    // Top level categories have no parent record to read children from, so both 0 and the root id
    // take the separate list.
    if (parent == 0 || parent == CRKGroup5::kRootId) {
      m_catalog->GetTopLevelGroups(siblings);
    } else {
      CRKGroup5 record;
      if (m_catalog->LookupGroup(parent, record) != kGroupTreeSuccess) return kGroupTreeNotFound;
      siblings = record.Children();
    }
    const CString text(name.c_str());
    // A category that is being renamed is among these siblings itself, so giving it the name it
    // already has ends in 10124. A sibling that cannot be read ends the check with 10020, because
    // the name can then not be shown to be free.
    for (UINT id : siblings) {
      CRKGroup5 sibling;
      if (m_catalog->LookupGroup(id, sibling) != kGroupTreeSuccess) return kGroupTreeNotFound;
      if (sibling.Name().Compare(text.GetString()) == 0) return kGroupTreeNameUsed;
    }
    return kGroupTreeSuccess;
  } catch (const CRKException& e) {
    m_log.AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (...) {
    m_log.AddError(u"...", __LINE__, RK_SOURCE_FILE);
  }
  // Reached only after an exception was logged. The answer is a refusal, so RenameGroup and
  // MoveGroup stop before they change anything.
  return kGroupTreeInvalidName;
}

UINT CRKEngine5::GetRootGroupName(UINT id, std::u16string& name) const {
  CRKGroup5 group;
  // An unknown id comes back unchanged, while a loop or an unreadable ancestor gives 0. In these
  // cases name is not written, so callers should look at the returned id first.
  if (m_catalog->LookupGroup(id, group) != kGroupTreeSuccess) return id;
  // A parent met twice is a loop in a damaged tree: there is no top to give.
  CBitVector seen;
  seen.Set(group.Oid(), 32);
  while (group.Parent() != 0) {
    // The parent id is copied out because LookupGroup overwrites group in the same round. For 9
    // below 4 and 4 at the top, the loop reads 4, sees parent 0 and returns 4 with its name.
    const UINT parent = group.Parent();
    if (seen.Test(parent)) return 0;
    seen.Set(parent, 32);
    if (m_catalog->LookupGroup(parent, group) != kGroupTreeSuccess) return 0;
  }
  name = group.Name().GetString();
  return group.Oid();
}

DWORD CRKEngine5::GetLevelGroupNames(UINT id, std::vector<std::u16string>& names) const {
  names.clear();
  CString full;
  const DWORD result = m_catalog->GetFullGroupName(id, full, nullptr, false);
  if (result != kGroupTreeSuccess) return result;
  const std::u16string text = full.GetString();
  // The separator must not be empty: find would then match at start every time, start would not
  // advance, and the loop below would never end.
  const std::u16string separator = m_catalog->GroupSep().IsEmpty() ? u"|" : m_catalog->GroupSep().GetString();
  size_t start = 0;
  for (size_t at = text.find(separator); at != std::u16string::npos; at = text.find(separator, start)) {
    names.push_back(text.substr(start, at - start));
    start = at + separator.size();
  }
  // The rest after the last separator is the category's own level. For "A|B" the loop pushes "A"
  // and sets start to 2, and this line adds "B". A name without a separator gives one entry.
  names.push_back(text.substr(start));
  return result;
}

// ---- renaming and moving

DWORD CRKEngine5::RenameGroup(UINT id, const CString& name) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::RenameGroup", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return kGroupTreeReadOnly;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CRKGroup5 group;
    DWORD result = GetGroup(id, &group);
    if (result != kGroupTreeSuccess) return result;
    result = IsValidGroupName(name.GetString(), group.Parent());
    if (result != kGroupTreeSuccess) return result;
    // A copy from before the name changes. A rename alters this one record, so it is all that
    // GroupTreeRestore needs.
    const std::vector<CRKGroup5> saved{group};
    group.Name() = name;
    const bool keyword = group.IsKeywordChild();
    if (keyword) GroupTreeNormalizeKeywordName(*this, group.Name());
    CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::RenameGroup", __LINE__);
    // Nothing renamed: the engine's one answer for that.
    if (!transaction.BeginTrans(false, false)) return kGroupTreeNoTransaction;
    GroupTreePairs pairs;
    // The old paths must be read before SetGroup, which puts the new name into the catalogue.
    // SetGroup also queues the changed event with hint 1, so no separate event follows here.
    if (keyword) GroupTreeNotePaths(*this, group.Oid(), pairs, false);
    result = SetGroup(&group, kGroupTreeHintRenamed, 0);
    if (result == kGroupTreeSuccess && keyword) {
      GroupTreeNotePaths(*this, group.Oid(), pairs, true);
      if (!Metabase().GroupOperation(pairs, false)) result = kGroupTreeUnexpected;
    }
    // Commit is tried only if all earlier steps succeeded. If it fails, result still holds 10001,
    // which is why the last return turns that into 10002 and does not report a success.
    if (result == kGroupTreeSuccess && transaction.Commit()) return result;
    transaction.Rollback();
    GroupTreeRestore(*this, saved);
    return result == kGroupTreeSuccess ? kGroupTreeUnexpected : result;
  });
}

DWORD CRKEngine5::MoveGroup(UINT id, UINT parent, LPCWSTR name) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::MoveGroup", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return kGroupTreeReadOnly;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    // Top level is written as parent 0 from here on, both for the catalogue's move and for the
    // event.
    if (parent == CRKGroup5::kRootId) parent = 0;
    DWORD result = kGroupTreeSuccess;
    // Without a name the category keeps its own, and the check against the new siblings is not
    // made here.
    if (name) {
      result = IsValidGroupName(name, parent);
      if (result != kGroupTreeSuccess) return result;
    }
    CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::MoveGroup", __LINE__);
    if (!transaction.BeginTrans(false, false)) return kGroupTreeNoTransaction;
    CRKGroup5 group;
    result = GetGroup(id, &group);
    if (result != kGroupTreeSuccess) return result;
    // The records a move changes, as they are now.
    std::vector<CRKGroup5> saved{group};
    // The old and the new parent are saved along with the category. A parent of 0 stands for the
    // top level and has no record to save.
    for (UINT other : {group.Parent(), parent}) {
      CRKGroup5 record;
      if (other != 0 && m_catalog->LookupGroup(other, record) == kGroupTreeSuccess) saved.push_back(record);
    }
    if (name) group.Name() = name;
    const bool keyword = group.IsKeywordChild();
    GroupTreePairs pairs;
    if (keyword) {
      GroupTreeNormalizeKeywordName(*this, group.Name());
      GroupTreeNotePaths(*this, group.Oid(), pairs, false);
    }
    // The name is passed even when the caller gave none; for a keyword category it is the
    // normalised one.
    result = m_catalog->MoveGroup(group.Oid(), parent, group.Name().GetString());
    if (result == kGroupTreeSuccess && keyword) {
      GroupTreeNotePaths(*this, group.Oid(), pairs, true);
      if (!Metabase().GroupOperation(pairs, false)) result = kGroupTreeUnexpected;
    }
    if (result == kGroupTreeSuccess && transaction.Commit()) {
      // Queued only after the commit, so a move that is rolled back raises no event.
      EQAdd(kEventGroup, eEventGroupMoved, group.Oid(), parent, nullptr, nullptr, 0);
      return result;
    }
    transaction.Rollback();
    GroupTreeRestore(*this, saved);
    return result == kGroupTreeSuccess ? kGroupTreeUnexpected : result;
  });
}

DWORD CRKEngine5::ReorderGroup(UINT id, UINT sibling, bool before) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::ReorderGroup", __LINE__, RK_SOURCE_FILE);
  if (id == sibling) return kGroupTreeSuccess;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::ReorderGroup", __LINE__);
    if (!transaction.BeginTrans(false, false)) return kGroupTreeNoTransaction;
    const DWORD result = m_catalog->ReorderGroup(id, sibling, before);
    if (result != kGroupTreeSuccess) return result;
    if (!transaction.Commit()) return kGroupTreeUnexpected;
    // The event names the parent, since it is the order of the parent's children that changed;
    // hint 4 marks it as such. The category is read again to learn that parent, and if this fails
    // the reorder still counts as done, without an event.
    CRKGroup5 group;
    if (GetGroup(id, &group) == kGroupTreeSuccess)
      EQAdd(kEventGroup, eEventGroupChanged, group.Parent(), kGroupTreeHintOrder, nullptr, nullptr, 0);
    return result;
  });
}

DWORD CRKEngine5::SetGroupAlias(UINT id, UINT target) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::SetGroupAlias", __LINE__, RK_SOURCE_FILE);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CRKGroup5 group;
    DWORD result = GetGroup(id, &group);
    if (result != kGroupTreeSuccess) return result;
    // Both ends are checked so that no chain can form. If 5 is an alias of 6, then 8 cannot become
    // an alias of 5, because 5 is an alias, and 6 cannot become an alias of 7, because 5 points to
    // it. A target of 0 takes the alias away and needs no check.
    if (target != 0) {
      CRKGroup5 record;
      result = GetGroup(target, &record);
      if (result != kGroupTreeSuccess) return result;
      if (record.IsAlias()) return kGroupTreeAliasOfAlias;
      std::vector<UINT> aliases;
      m_catalog->GetGroupAliases(id, aliases);
      if (!aliases.empty()) return kGroupTreeAliasOfAlias;
    }
    group.Alias() = target;
    result = SetGroup(&group, kGroupTreeHintAlias, 0);
    if (result != kGroupTreeSuccess) return result;
    // The error mark goes first, so that clearing it cannot wipe out one the calculation might
    // set. The files calculated here only fill a local set; the caller gets the code of SetGroup.
    m_catalog->SetGroupError(id, false);
    CBitVector files;
    group.Calculate(*m_catalog, files, false);
    return result;
  });
}

// ---- dependencies

DWORD CRKEngine5::GroupDependsOn(UINT id, const std::vector<UINT>& ids, bool& depends) const {
  depends = false;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CRKGroup5 group;
    DWORD result = m_catalog->LookupGroup(id, group);
    if (result != kGroupTreeSuccess) return result;
    // The keywords root depends on a listed category as soon as that one is a keyword category.
    // Listed ids that cannot be read are passed over.
    if (group.IsKeywordRoot()) {
      for (UINT listed : ids) {
        CRKGroup5 record;
        if (m_catalog->LookupGroup(listed, record) == kGroupTreeSuccess && record.IsKeywordChild()) {
          depends = true;
          break;
        }
      }
      return result;
    }
    // A data-driven root depends on what lies below it at whatever depth, so one recursive read
    // answers for the whole list.
    if (group.IsDDRoot()) {
      std::vector<UINT> below;
      result = m_catalog->GetGroupChildrenRecursive(id, below);
      if (result != kGroupTreeSuccess) return result;
      const CBitVector set(below);
      for (UINT listed : ids)
        if (set.Test(listed)) depends = true;
      return result;
    }
    // Stops at the first dependency, so that a later call cannot overwrite depends. An empty list
    // gives success with depends false.
    for (UINT listed : ids) {
      result = m_catalog->GroupDependsOn(id, listed, depends);
      if (result != kGroupTreeSuccess || depends) break;
    }
    return result;
  });
}

DWORD CRKEngine5::GroupDependsOnCollection(UINT id, int collection, bool& depends) {
  depends = false;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CRKGroup5 group;
    const DWORD result = m_catalog->LookupGroup(id, group);
    // Asks only the category's own record. When the lookup fails, depends keeps the false set at
    // the start.
    if (result == kGroupTreeSuccess) depends = group.HasReference(static_cast<UINT>(collection), CRKGroup5::eRefCollection);
    return result;
  });
}
