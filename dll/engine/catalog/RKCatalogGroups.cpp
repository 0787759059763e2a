// The category tree of the catalogue: reading it, and moving, ordering and
// removing categories with their error states. Every walk of the tree stops
// with 15014 at a category it meets twice, so a damaged tree cannot hang it.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCatalogChange.h"
#include "engine/catalog/RKGroupCache.h"

namespace {

// The tree is kept twice in m_groups: a record's Parent() points up and its Children() lists ids
// downward, so a change to one side must be matched on the other. Walks down share
// AppendGroupChildren and a SGroupSeen; walks up follow Parent() until GroupsIsTop. The reading
// methods take m_cs and call one another while holding it, so the lock has to be re-entrant.
// Removing, moving and ordering run as lambdas inside GroupChange, alter the records in memory and
// write them with StoreGroup, and report through the keywords flag whether a keyword category was
// touched.
constexpr UINT kGroupsBitGrowth = 32;

// A parent of 0 and a parent of kRootId both mean the top level, so a walk up has to stop at
// either.
bool GroupsIsTop(UINT parent) { return parent == 0 || parent == CRKGroup5::kRootId; }

}  // namespace

// The categories a walk has met: a bit per id while the ids are about as
// many as the categories, a hash set for any id beyond that.
struct CRKCatalog::SGroupSeen {
  std::vector<bool> bits;
  std::unordered_set<UINT> others;

  explicit SGroupSeen(const std::map<UINT, CRKGroup5>& groups) {
    const size_t top = groups.empty() ? 0 : groups.rbegin()->first;
    // The bit table is sized by the highest id, not by the count, so one huge id could make it
    // enormous. With 100 categories the limit is 16 * 100 + 4096 = 5696: a highest id of 5000 gets
    // 5001 bits, while one of 1000000 leaves bits empty and sends each id to the hash set.
    if (top <= 16 * groups.size() + 4096) bits.assign(top + 1, false);
  }
  // False when the id was met before.
  bool Insert(UINT id) {
    // This also covers an empty bits: no id is below 0, so the set takes over without a separate
    // flag.
    if (id < bits.size()) {
      if (bits[id]) return false;
      bits[id] = true;
      return true;
    }
    return others.insert(id).second;
  }
};

void CRKCatalog::InvalidateKeywordCache() {
  CSingleLock lock(&m_cs, TRUE);
  if (m_groupCache) m_groupCache->InvalidateKWCache(false);
}

// ---- reading

UINT CRKCatalog::LookupGroup(const CString& fullName) {
  // Returns the lowest matching id, as the map is walked in ascending order, and 0 when none
  // matches. The names are built with m_groupSep, so fullName must use that separator too.
  CSingleLock lock(&m_cs, TRUE);
  CString candidate;
  for (const auto& [id, group] : m_groups) {
    // The full name ends with the category's own: most categories are passed over without a walk.
    const int own = group.Name().GetLength();
    // With "|" as separator, "Animals|Dogs" lets both "Dogs" and "Animals|Dogs" through as own
    // names; the full name built next decides.
    if (own > fullName.GetLength() || fullName.Right(own) != group.Name()) continue;
    if (GetFullGroupName(id, candidate, nullptr, false) == eResultSuccess && candidate == fullName) return id;
  }
  return 0;
}

// The two outputs are left as they were when the category is not found.
DWORD CRKCatalog::GetGroupSortInfo(UINT oid, int& sortSequence, CString& name) {
  CSingleLock lock(&m_cs, TRUE);
  const CRKGroup5* group = GetGroup(oid);
  if (!group) return eResultNotFound;
  sortSequence = group->SortSequence();
  name = group->Name();
  return eResultSuccess;
}

// A null separator stands for m_groupSep. skipAutomatic leaves out automatic ancestors, but the
// category's own name stays even when it is automatic itself. name is written on success alone.
DWORD CRKCatalog::GetFullGroupName(UINT oid, CString& name, LPCWSTR separator, bool skipAutomatic) {
  CSingleLock lock(&m_cs, TRUE);
  const CRKGroup5* group = GetGroup(oid);
  if (!group) return eResultNotFound;
  const CString sep = separator ? CString(separator) : m_groupSep;
  // Pointers into the records, gathered from the category upward; they hold because the lock is
  // kept until the names are joined.
  std::vector<const CString*> names{&group->Name()};
  // A walk up longer than the catalogue has categories goes round a cycle.
  const size_t limit = m_groups.size();
  for (UINT parent = group->Parent(); !GroupsIsTop(parent);) {
    if (names.size() > limit) return eResultCycle;
    const CRKGroup5* ancestor = GroupHeld(parent);
    if (!ancestor) return eResultNotFound;
    if (!(skipAutomatic && ancestor->IsDDAuto())) names.push_back(&ancestor->Name());
    parent = ancestor->Parent();
  }
  CString joined;
  // The names were gathered nearest first, so they are joined backwards to put the topmost
  // ancestor in front.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (it != names.rbegin()) joined += sep;
    joined += **it;
  }
  name = joined;
  return eResultSuccess;
}

// Marks the id of every record in the map, the root and any category that cannot be reached from
// the top included, unlike the overload below, which follows the tree.
DWORD CRKCatalog::GetGroups(CBitVector& groups) {
  CSingleLock lock(&m_cs, TRUE);
  groups.Reset();
  for (const auto& entry : m_groups) groups.Set(entry.first, kGroupsBitGrowth);
  return eResultSuccess;
}

// Gives each category before its descendants. One walk starts at each record with parent 0, and
// all of them share one SGroupSeen, so a category listed under two parents is reported as a cycle.
// On an error the ids found so far stay in groups.
DWORD CRKCatalog::GetGroups(std::vector<UINT>& groups) {
  CSingleLock lock(&m_cs, TRUE);
  groups.clear();
  groups.reserve(m_groups.size());
  SGroupSeen seen(m_groups);
  for (const auto& [id, group] : m_groups) {
    if (group.Parent() != 0) continue;
    // The start of a walk is marked here because AppendGroupChildren marks the children it meets,
    // not the category it was given.
    if (!seen.Insert(id)) return eResultCycle;
    groups.push_back(id);
    const DWORD result = AppendGroupChildren(id, groups, seen);
    if (result != eResultSuccess) return result;
  }
  return eResultSuccess;
}

// The root has parent 0 as well and is left out by its id. The ids come in ascending order, not in
// sort order.
DWORD CRKCatalog::GetTopLevelGroups(std::vector<UINT>& groups) {
  CSingleLock lock(&m_cs, TRUE);
  groups.clear();
  for (const auto& [id, group] : m_groups)
    if (group.Parent() == 0 && id != CRKGroup5::kRootId) groups.push_back(id);
  return eResultSuccess;
}

// Depth first without recursion, so a deep tree cannot exhaust the stack.
// The caller holds the lock: the map is searched directly.
DWORD CRKCatalog::AppendGroupChildren(UINT oid, std::vector<UINT>& children, SGroupSeen& seen) {
  auto found = m_groups.find(oid);
  if (found == m_groups.end()) return eResultNotFound;
  const CRKGroup5* start = &found->second;
  struct Level {
    const std::vector<UINT>* ids;
    size_t next;
  };
  // Each level remembers a child list and the position reached in it. The lists are pointed to,
  // not copied, so no record's children may change during the walk.
  std::vector<Level> stack{{&start->Children(), 0}};
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next == level.ids->size()) {
      stack.pop_back();
      continue;
    }
    // The position moves on before a level is pushed: push_back may move the stack's storage and
    // leave the level reference dangling.
    const UINT child = (*level.ids)[level.next++];
    found = m_groups.find(child);
    if (found == m_groups.end()) return eResultNotFound;
    const CRKGroup5* group = &found->second;
    // Tested before the id is appended, so children holds no id twice even when the walk fails.
    // What was appended before a failure stays there.
    if (!seen.Insert(child)) return eResultCycle;
    children.push_back(child);
    if (!group->Children().empty()) stack.push_back({&group->Children(), 0});
  }
  return eResultSuccess;
}

DWORD CRKCatalog::GetGroupChildrenRecursive(UINT oid, std::vector<UINT>& children) {
  CSingleLock lock(&m_cs, TRUE);
  return rk::GuardedResult(Log(), __LINE__, [&]() -> DWORD {
    if (!GetGroup(oid)) return eResultNotFound;
    SGroupSeen seen(m_groups);
    // The result is appended to what the caller passes in, and ids already there count as met: a
    // descendant that is already listed ends the walk with eResultCycle. Pass an empty list for a
    // plain query.
    for (UINT listed : children) seen.Insert(listed);
    return AppendGroupChildren(oid, children, seen);
  });
}

// Bits already set in groups count as met, so a set filled by an earlier call turns any overlap
// into eResultCycle. When the walk fails, the descendants found before the failure are still
// marked and its code is returned.
DWORD CRKCatalog::_RecurseGroup(UINT oid, CBitVector& groups) {
  CSingleLock lock(&m_cs, TRUE);
  std::vector<UINT> children;
  SGroupSeen seen(m_groups);
  DWORD result = AppendGroupChildren(oid, children, seen);
  for (UINT child : children) {
    if (groups.Test(child)) return eResultCycle;
    groups.Set(child, kGroupsBitGrowth);
  }
  return result;
}

DWORD CRKCatalog::GetGroupParentsRecursive(UINT oid, CBitVector& parents) {
  CSingleLock lock(&m_cs, TRUE);
  parents.Reset();
  const CRKGroup5* group = GetGroup(oid);
  if (!group) return eResultNotFound;
  for (UINT parent = group->Parent(); !GroupsIsTop(parent);) {
    // The category itself is not put in parents, so a cycle that leads back to it needs its own
    // test.
    if (parent == oid || parents.Test(parent)) return eResultCycle;
    const CRKGroup5* ancestor = GroupHeld(parent);
    if (!ancestor) return eResultNotFound;
    parents.Set(parent, kGroupsBitGrowth);
    parent = ancestor->Parent();
  }
  return eResultSuccess;
}

DWORD CRKCatalog::GetGroupAliases(UINT oid, std::vector<UINT>& aliases) {
  CSingleLock lock(&m_cs, TRUE);
  aliases.clear();
  if (!GetGroup(oid)) return eResultNotFound;
  for (const auto& [id, group] : m_groups)
    if (group.Alias() == oid) aliases.push_back(id);
  return eResultSuccess;
}

// A category's reference to itself is not reported.
DWORD CRKCatalog::GetGroupReferrers(UINT oid, CRKGroup5::ERefType kind, std::vector<UINT>& referrers) {
  CSingleLock lock(&m_cs, TRUE);
  referrers.clear();
  if (!GetGroup(oid)) return eResultNotFound;
  for (const auto& [id, group] : m_groups)
    if (id != oid && group.HasReference(oid, kind)) referrers.push_back(id);
  return eResultSuccess;
}

// True when b lies below a, or when the formula of a or of any of its descendants refers to b. The
// tree is asked first, as it needs no formula.
DWORD CRKCatalog::GroupDependsOn(UINT a, UINT b, bool& depends) {
  CSingleLock lock(&m_cs, TRUE);
  depends = false;
  const CRKGroup5* group = GetGroup(a);
  if (!group) return eResultNotFound;
  std::vector<UINT> descendants;
  DWORD result = GetGroupChildrenRecursive(a, descendants);
  if (result != eResultSuccess) return result;
  if (std::find(descendants.begin(), descendants.end(), b) != descendants.end()) {
    depends = true;
    return eResultSuccess;
  }
  // A descendant depends on b when its formula does: b cannot lie below it,
  // as it lies below a. So each descendant's formula, then a's own.
  descendants.push_back(a);
  for (UINT id : descendants) {
    const CRKGroup5* below = GetGroup(id);
    if (!below) return eResultNotFound;
    // Stops at the first error or the first reference found; depends is then already set for the
    // caller.
    result = below->HasGroupReference(*this, b, depends);
    if (result != eResultSuccess || depends) return result;
  }
  return eResultSuccess;
}

// ---- changing

std::vector<UINT> CRKCatalog::SortedGroups(std::vector<UINT> ids) {
  // Records that are missing sort after those that exist and count as equal among themselves,
  // which keeps the ordering consistent as std::stable_sort requires. ids is a copy, so a parent's
  // own list is not reordered.
  std::stable_sort(ids.begin(), ids.end(), [this](UINT x, UINT y) {
    const CRKGroup5* gx = GetGroup(x);
    const CRKGroup5* gy = GetGroup(y);
    if (!gx || !gy) return gx != nullptr && gy == nullptr;
    return *gx < *gy;
  });
  return ids;
}

DWORD CRKCatalog::RemoveGroup(UINT oid) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::RemoveGroup", __LINE__, RK_SOURCE_FILE);
  return GroupChange(u"CRKCatalog::RemoveGroup", __LINE__, [&](bool& keywords) -> DWORD {
    const CRKGroup5* group = GetGroup(oid);
    // The root and the builder category cannot be removed, and are answered as if they did not
    // exist. The same holds below for a subtree that contains either.
    if (!group || oid == CRKGroup5::kRootId || oid == m_builderGroup) return eResultNotFound;
    // The whole subtree is known before anything goes: a damaged one stays as it is.
    std::vector<UINT> subtree;
    const DWORD listed = GetGroupChildrenRecursive(oid, subtree);
    if (listed != eResultSuccess) return listed;
    if (std::find(subtree.begin(), subtree.end(), CRKGroup5::kRootId) != subtree.end() ||
        std::find(subtree.begin(), subtree.end(), m_builderGroup) != subtree.end())
      return eResultNotFound;
    const UINT parentId = group->Parent();
    if (parentId != 0) SetGroupError(parentId, false);
    // Deepest first; on a failed delete the records taken so far come back.
    std::vector<CRKGroup5> removed;
    // Puts records back both in the map and in the store. The record whose delete failed is not
    // among them, as it leaves the map only after its delete succeeded.
    auto restore = [&] {
      for (const CRKGroup5& record : removed) {
        m_groups.insert_or_assign(record.Oid(), record);
        StoreGroup(record.Oid());
      }
    };
    // The list has parents before children, so reading it backwards removes children first. For 5
    // with children 7 and 8, and 9 below 7, it is 5, 7, 9, 8 and the deletes go 8, 9, 7, 5.
    subtree.insert(subtree.begin(), oid);
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
      const int deleted = DeleteRecord(eStoreGroups, *it);
      const DWORD code = static_cast<DWORD>(CRKSQLite::MapRKERR(deleted));
      if (code != eResultSuccess) {
        restore();
        RKTHROW(code, 0);
      }
      auto found = m_groups.find(*it);
      if (found->second.IsKeywordChild()) keywords = true;
      removed.push_back(found->second);
      m_groups.erase(found);
    }
    if (parentId != 0) {
      CRKGroup5* parent = GetGroup(parentId);
      // Kept so that a failed store of the parent can bring back the child list in its old order.
      // A parent that is missing or does not list the category does not stop the removal.
      const std::vector<UINT> before = parent ? parent->Children() : std::vector<UINT>();
      if (parent && parent->RemoveChild(oid) == eResultSuccess) {
        const DWORD stored = StoreGroup(parentId);
        if (stored != eResultSuccess) {
          parent->Children() = before;
          restore();
          return stored;
        }
      }
    }
    return eResultSuccess;
  });
}

// Takes the child out of the parent without deleting it: its parent becomes 0, which makes it a
// top-level category. A listed id without a record is simply dropped from the list.
DWORD CRKCatalog::RemoveGroupChild(UINT parentId, UINT childId) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::RemoveGroupChild", __LINE__, RK_SOURCE_FILE);
  return GroupChange(u"CRKCatalog::RemoveGroupChild", __LINE__, [&](bool& keywords) -> DWORD {
    CRKGroup5* parent = GetGroup(parentId);
    if (!parent) return eResultNotFound;
    const DWORD removed = parent->RemoveChild(childId);
    if (removed != eResultSuccess) return removed;
    if (CRKGroup5* child = GetGroup(childId)) {
      child->Parent() = 0;
      const DWORD stored = StoreGroup(childId);
      if (stored != eResultSuccess) return stored;
    }
    keywords = parent->IsKeywordChild();
    return StoreGroup(parentId);
  });
}

// A newParent of 0 or kRootId moves the category to the top level, and a null newName keeps its
// name. Moving within the same parent is allowed.
DWORD CRKCatalog::MoveGroup(UINT oid, UINT newParent, LPCWSTR newName) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::MoveGroup", __LINE__, RK_SOURCE_FILE);
  return GroupChange(u"CRKCatalog::MoveGroup", __LINE__, [&](bool& keywords) -> DWORD {
    CRKGroup5* group = GetGroup(oid);
    if (!group) return eResultNotFound;
    if (newParent == CRKGroup5::kRootId) newParent = 0;
    // The new place is checked before the category leaves the old one.
    CRKGroup5* target = nullptr;
    if (newParent != 0) {
      target = GetGroup(newParent);
      if (!target) return eResultNotFound;
      if (newParent == oid) return eResultCycle;
      std::vector<UINT> below;
      const DWORD listed = GetGroupChildrenRecursive(oid, below);
      if (listed != eResultSuccess) return listed;
      // If 3 lies below 7, moving 7 under 3 would cut both off from the top and close a ring.
      if (std::find(below.begin(), below.end(), newParent) != below.end()) return eResultCycle;
    }
    const UINT oldParent = group->Parent();
    CRKGroup5* parent = oldParent != 0 ? GetGroup(oldParent) : nullptr;
    if (oldParent != 0 && !parent) return eResultNotFound;
    // The records as they were, put back and stored again when a store fails.
    std::vector<CRKGroup5> saved{*group};
    if (parent) saved.push_back(*parent);
    if (target) saved.push_back(*target);
    auto undo = [&](DWORD code) {
      for (const CRKGroup5& record : saved) {
        *GetGroup(record.Oid()) = record;
        StoreGroup(record.Oid());
      }
      return code;
    };
    if (parent) {
      SetGroupError(oldParent, false);
      // Removed before it is added to the target, so that with the same parent on both sides the
      // category ends up listed once.
      parent->RemoveChild(oid);
      const DWORD stored = StoreGroup(oldParent);
      if (stored != eResultSuccess) return undo(stored);
    }
    group->Parent() = newParent;
    if (newName) group->Name() = newName;
    if (target) {
      target->AddChild(oid);
      const DWORD stored = StoreGroup(newParent);
      if (stored != eResultSuccess) return undo(stored);
    }
    keywords = group->IsKeywordChild() || (target && target->IsKeywordChild());
    const DWORD stored = StoreGroup(oid);
    return stored == eResultSuccess ? stored : undo(stored);
  });
}

// Places oid directly before or after sibling and renumbers the whole level. With sibling 0 it
// instead resets the children of oid, not its siblings.
DWORD CRKCatalog::ReorderGroup(UINT oid, UINT sibling, bool before) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::ReorderGroup", __LINE__, RK_SOURCE_FILE);
  return GroupChange(u"CRKCatalog::ReorderGroup", __LINE__, [&](bool&) -> DWORD {
    CRKGroup5* group = GetGroup(oid);
    if (!group) return eResultNotFound;
    std::vector<UINT> topLevel;
    if (sibling == 0) {
      // Back to name order: the children's own sequences go to 0.
      if (oid == CRKGroup5::kRootId) GetTopLevelGroups(topLevel);
      for (UINT child : oid == CRKGroup5::kRootId ? topLevel : group->Children()) {
        CRKGroup5* record = GetGroup(child);
        if (!record) continue;
        // Negative sequences are left alone here and in the numbering below.
        if (record->SortSequence() > 0) record->SortSequence() = 0;
        const DWORD stored = StoreGroup(child);
        if (stored != eResultSuccess) return stored;
      }
      return eResultSuccess;
    }
    const UINT parentId = group->Parent();
    CRKGroup5* parent = parentId != 0 ? GetGroup(parentId) : nullptr;
    if (parentId != 0 && !parent) return eResultNotFound;
    if (!parent) GetTopLevelGroups(topLevel);
    const std::vector<UINT> sorted = SortedGroups(parent ? parent->Children() : topLevel);
    std::vector<UINT> order;
    order.reserve(sorted.size());
    for (UINT id : sorted) {
      // With sorted 4, 5, 6, putting 6 before 4 gives 6, 4, 5, and putting it after 4 gives 4, 6,
      // 5. When oid is its own sibling it is added once and the order stays.
      if (id == sibling) {
        if (!before && id != oid) order.push_back(id);
        order.push_back(oid);
        if (before && id != oid) order.push_back(id);
      } else if (id != oid) {
        order.push_back(id);
      }
    }
    // A sibling that is none leaves the list one short.
    if (order.size() != sorted.size()) return eResultNotFound;
    int counter = 1;
    for (UINT id : order) {
      CRKGroup5* record = GetGroup(id);
      // A skipped record uses up no number, so the others are still numbered 1, 2, 3 without a
      // gap.
      if (!record || record->SortSequence() < 0) continue;
      record->SortSequence() = counter++;
      const DWORD stored = StoreGroup(id);
      if (stored != eResultSuccess) return stored;
    }
    if (parent) {
      // A top-level category has no parent record to hold the order, so there the sequences alone
      // carry it.
      parent->Children() = order;
      return StoreGroup(parentId);
    }
    return eResultSuccess;
  });
}

DWORD CRKCatalog::SetGroupError(UINT oid, bool error) {
  CSingleLock lock(&m_cs, TRUE);
  // Done before any early return, so the cache is dropped even when errors are ignored or the
  // state stays the same.
  if (m_groupCache) m_groupCache->Invalidate(0, false);
  if (m_ignoreGroupErrors > 0) return eResultSuccess;
  CRKGroup5* group = GetGroup(oid);
  if (!group) return eResultNotFound;
  // Clearing a category that is not in error ends here and leaves the errors of the others in
  // place.
  if (group->InError() == error) return eResultSuccess;
  group->SetInError(error);
  if (m_engine) m_engine->EQAdd(kEventGroupError, kEventGroupErrorCode, oid, error ? 1 : 0, nullptr, nullptr, 0);
  if (!error) {
    // One cleared error may have been the cause of the others.
    for (auto& [id, other] : m_groups)
      if (other.InError()) {
        other.SetInError(false);
        if (m_engine) m_engine->EQAdd(kEventGroupError, kEventGroupErrorCode, id, 0, nullptr, nullptr, 0);
      }
  }
  return eResultSuccess;
}

// Calls nest: two calls with true need two with false before errors are recorded again. A surplus
// false is ignored, so the count does not fall below 0.
void CRKCatalog::SetIgnoreGroupError(bool ignore) {
  CSingleLock lock(&m_cs, TRUE);
  if (ignore)
    ++m_ignoreGroupErrors;
  else if (m_ignoreGroupErrors > 0)
    --m_ignoreGroupErrors;
}
