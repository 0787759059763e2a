// Propagation from masters to versions: what a version definition says a
// master gives its versions (categories, collection marks, rating, label,
// annotations) is
// copied along the version links, recursively through versions that are
// masters themselves, each master once per run.
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

constexpr const char16_t* kRelationPropagateSource = u"RKRelationManager";
constexpr DWORD kRelationPropagateSuccess = 10001;
constexpr ULONGLONG kRelationPropagatePeekMs = 2000;
constexpr UINT kRelationPropagateBitGrowth = 1024;
// A category flagged data-driven (root or child) is never given to versions.
constexpr DWORD kRelationPropagateDDFlags = CRKGroup5::eFlagDDRoot | CRKGroup5::eFlagDDChild;

// One mark for the whole process: the window thread that propagates sees
// its pending messages at least every two seconds, whichever run it is in.
std::atomic<ULONGLONG> g_relationPropagateLastPeek{0};

// PM_NOREMOVE leaves posted messages in the queue, yet the call still delivers messages sent from
// other threads, so a window procedure can run here while the propagation transaction is open.
void RelationPropagatePeek() {
  const ULONGLONG now = GetTickCount64();
  // Relaxed order is enough because the mark guards no other data; threads racing past this test
  // cost an extra peek at worst.
  if (now - g_relationPropagateLastPeek.load(std::memory_order_relaxed) <= kRelationPropagatePeekMs) return;
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  g_relationPropagateLastPeek.store(now, std::memory_order_relaxed);
}

bool RelationPropagateIsMaster(UINT status) {
  return (status & (CRKRelationManager::eStatusMaster | CRKRelationManager::eStatusManualMaster)) != 0;
}

}  // namespace

// Works in two modes. With targets null it copies data to the versions; with targets given it
// copies nothing and collects the versions that would be reached. A null allowed means no
// restriction. Files that aren't masters are skipped without failing the run.
bool CRKRelationManager::Propagate(const std::vector<UINT>& masters, bool writeBack, CBitVector* targets,
                                   const CBitVector* allowed, bool writeBackFlag) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKRelationManager::Propagate", __LINE__,
                                  kRelationPropagateSource);
  if (targets) targets->Reset();
  // Declared outside the guarded step so that it is still alive for the rollback after the step
  // has failed.
  CSQLiteTransaction transaction(&m_engine->DB(), false,
                                 u"bool CRKRelationManager::Propagate(const std::vector<UINT>&, bool, CBitVector*, "
                                 u"const CBitVector*, bool)",
                                 __LINE__);
  CBitVector visited;
  const bool done = rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    if (!transaction.BeginTrans()) return false;
    // Shared by all masters of the run, so a category set worked out for one version can serve the
    // next.
    SPropagateState state;
    for (UINT file : masters) {
      UINT status = 0;
      // The result is not checked; status starts at 0, so a file whose status isn't filled in
      // counts as no master.
      GetFileStatus(file, status);
      if (!RelationPropagateIsMaster(status)) continue;
      // One failure ends the loop before Commit, so the database work done for earlier masters is
      // rolled back with it.
      if (!InnerPropagate(file, visited, targets, allowed, state, 0)) return false;
    }
    return transaction.Commit();
  });
  if (!done) {
    if (targets) targets->Reset();
    // The step also fails when BeginTrans does, and then there may be no open transaction to roll
    // back.
    if (transaction.IsOpen()) transaction.Rollback();
    return false;
  }
  // The masters' pending metadata goes into their files and on to their
  // versions by the definitions' rules (only the allowed versions).
  if (!visited.IsEmpty() && !targets && writeBack) {
    std::vector<UINT> written;
    // visited holds masters, including versions that turned out to be masters on the way down, not
    // the plain versions. This runs after the commit: a failed write-back makes the method return
    // false, but the propagated data stays.
    visited.Convert(written);
    UINT flags = VXMetabase::eWBResolveVersions;
    if (writeBackFlag) flags |= VXMetabase::eWBSkipNotNeeded;
    return rk::GuardedStep(m_engine->Log(), __LINE__,
                           [&] { return m_engine->Metabase().WriteBack(written, flags, allowed, nullptr); });
  }
  return true;
}

bool CRKRelationManager::Propagate(UINT master, bool writeBack, CBitVector* targets, const CBitVector* allowed,
                                   bool writeBackFlag) {
  // The braces matter: in parentheses, master would be taken as the number of elements.
  return Propagate(std::vector<UINT>{master}, writeBack, targets, allowed, writeBackFlag);
}

bool CRKRelationManager::InnerPropagate(UINT master, CBitVector& visited, CBitVector* targets,
                                        const CBitVector* allowed, SPropagateState& state, int depth) {
  if (visited.Test(master)) return true;
  // Marked before its links are followed, so a cycle such as 5 to 7 and back to 5 ends at the
  // second visit to 5 instead of recursing forever.
  visited.Set(master, kRelationPropagateBitGrowth);
  std::vector<SRelationLink> links;
  if (!GetRelationInfo(master, links, false, eRelationVersion)) return false;
  for (const SRelationLink& link : links) {
    // A version that isn't allowed also cuts off the chain below it. With links 5 to 7 to 9 and
    // allowed holding just 9, nothing reaches 9 from 5.
    if (allowed && !allowed->Test(link.Oid)) continue;
    // The copy comes before the descent, so a version that is itself a master already has its new
    // data when it passes it on.
    if (!targets && !Propagate(master, link, state)) return false;
    if (targets) targets->Set(link.Oid, kRelationPropagateBitGrowth);
    UINT status = 0;
    GetFileStatus(link.Oid, status);
    if (RelationPropagateIsMaster(status) && !InnerPropagate(link.Oid, visited, targets, allowed, state, depth + 1))
      return false;
    RelationPropagatePeek();
  }
  return true;
}

// Applies one link. Only a definition that can't be loaded fails it; a copy that doesn't succeed
// is passed over and the run goes on. A version with several masters is handled once per link, so
// for single values such as the rating the last master wins.
bool CRKRelationManager::Propagate(UINT master, const SRelationLink& link, SPropagateState& state) {
  std::shared_ptr<const SRelationDef> def;
  if (!GetDef(link.Def, def)) return false;
  const UINT version = link.Oid;
  if (def->Attributes & ePropagateCategories) {
    CBitVector groups;
    const std::vector<UINT> versions{version};
    std::vector<UINT> masterGroups;
    // False also stands for an empty set, and then categories are neither removed nor added.
    if (InnerGetPropagationGroups(master, groups, &state, nullptr, &versions) &&
        m_engine->GetFileGroups(master, masterGroups, false, false) == kRelationPropagateSuccess) {
      // Example with the propagate flag set: groups {3,4,5}, master in {3,8}, version in {4,9}.
      // The version leaves 4, keeps 9 because it is outside groups, and joins 3; 8 is not given
      // because groups lacks it. Without the flag 4 would stay too.
      const CBitVector masterSet(masterGroups);
      CRKCatalog& catalog = m_engine->Catalog();
      if (def->Flags & SRelationDef::eFlagPropagate) {
        // The version leaves what the definitions would give it but its
        // master no longer has; categories outside their reach stay.
        std::vector<UINT> versionGroups;
        if (m_engine->GetFileGroups(version, versionGroups, false, false) == kRelationPropagateSuccess) {
          for (UINT id : versionGroups) {
            if (id == CRKGroup5::kRootId || !groups.Test(id) || masterSet.Test(id)) continue;
            CRKGroup5 group;
            if (m_engine->GetGroup(id, &group) != kRelationPropagateSuccess) continue;
            if (group.RemoveImage(version) == kRelationPropagateSuccess) m_engine->SetGroup(&group, 2, 0);
          }
        }
      }
      for (UINT id : masterGroups) {
        if (!groups.Test(id)) continue;
        CRKGroup5 group;
        if (m_engine->GetGroup(id, &group) != kRelationPropagateSuccess || group.HasFile(catalog, version)) continue;
        if (group.AddImage(catalog, version) == kRelationPropagateSuccess) m_engine->SetGroup(&group, 2, 0);
      }
    }
  }
  // The collection marks; passing no versions keeps each setter from
  // following version chains of its own. Their results are not checked.
  CRKCollectionManager& collections = m_engine->CollectionManager();
  const std::vector<UINT> target{version};
  if (def->Attributes & ePropagateBookmark) collections.SetBookmark(target, collections.GetFileBookmark(master), false);
  if (def->Attributes & ePropagateFlag) {
    // Preset to none, so if the getter leaves it alone the version's flag is cleared; the dot
    // below works the same way.
    CRKCollectionManager::EType flag = CRKCollectionManager::eTypeFlagNone;
    collections.GetFileFlag(master, flag);
    collections.SetFlag(target, flag, false);
  }
  if (def->Attributes & ePropagateDot) {
    CRKCollectionManager::EType dot = CRKCollectionManager::eTypeDotNone;
    collections.GetFileDot(master, dot);
    collections.SetDot(target, dot, false);
  }
  if (def->Attributes & ePropagatePins) {
    bool red = false, green = false, blue = false;
    collections.GetFilePins(master, red, green, blue);
    // Exclusive: the version ends with exactly the master's pins.
    const UINT pins = CRKCollectionManager::ePinsClear + (red ? CRKCollectionManager::ePinsRed : 0u) +
                      (green ? CRKCollectionManager::ePinsGreen : 0u) + (blue ? CRKCollectionManager::ePinsBlue : 0u);
    collections.SetPin(target, pins, true, false);
  }
  // Rating and label through the metadata store, which marks them for write-back.
  VXMetabase& store = m_engine->Metabase();
  if (def->Attributes & ePropagateRating) {
    double rating = 0.0;
    // A master without a readable rating resets the version's rating to 0 rather than leaving the
    // old one; the label is likewise emptied.
    if (!store.GetRating(master, rating)) rating = 0.0;
    store.SetRating(version, rating);
  }
  if (def->Attributes & ePropagateLabel) {
    CString label;
    if (!store.GetLabel(master, label)) label.Empty();
    store.SetLabel(target, label);
  }
  if (def->Attributes & ePropagateAnnotations) m_engine->AnnoManager().CopyContainer(master, version, 0);
  if (def->Attributes & ePropagateAttributes) m_engine->SimpleDB().DataCopy(master, version, 0, 0);
  return true;
}

bool CRKRelationManager::GetPropagationGroups(UINT master, CBitVector& groups, const std::vector<UINT>* defs,
                                              const std::vector<UINT>* versions) {
  return InnerGetPropagationGroups(master, groups, nullptr, defs, versions);
}

// Returns true only when at least one category is left, so callers can't tell a failure from an
// empty result. A null state turns the reuse of earlier results off.
bool CRKRelationManager::InnerGetPropagationGroups(UINT master, CBitVector& groups, SPropagateState* state,
                                                   const std::vector<UINT>* defs,
                                                   const std::vector<UINT>* versions) {
  groups.Reset();
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    std::vector<UINT> linking;
    if (!GetMasterDefs(master, linking, eRelationVersion, versions)) return false;
    if (state) {
      // A null filter and an empty one differ: null admits every definition, an empty list none.
      const bool sameFilter = state->hasFilter == (defs != nullptr) && (!defs || state->filter == *defs);
      // The master isn't part of the key because the set depends on the definitions alone. Only
      // the latest result is kept: for versions linked by {1,2}, {1,2}, {3}, {1,2} the second
      // reuses the first, and the last is computed again.
      if (state->computed && state->defs == linking && sameFilter) {
        groups = state->groups;
        return !groups.IsEmpty();
      }
      // Cleared before the key changes, so leaving early can't pair the new key with the old
      // groups.
      state->computed = false;
      state->defs = linking;
      state->hasFilter = defs != nullptr;
      state->filter = defs ? *defs : std::vector<UINT>();
    }
    // Gathered apart across all definitions, so an exclusion wins whatever the order. If one
    // definition includes the subtree {10,11,12} and another excludes 11, {10,12} remains.
    CBitVector include;
    CBitVector exclude;
    bool everything = false;
    for (UINT id : linking) {
      if (defs && std::find(defs->begin(), defs->end(), id) == defs->end()) continue;
      std::shared_ptr<const SRelationDef> def;
      // Unlike in the copying of a link, a definition that can't be loaded is skipped here.
      if (!GetDef(id, def)) continue;
      for (const SRelationCategory& entry : def->Categories) {
        // Including the root means every category, even without the subtree bit. The full list is
        // fetched once at most; an exclusion of the root falls through to the general handling
        // below.
        if (entry.GroupOid == CRKGroup5::kRootId && (entry.Mode & eCategoryInclude)) {
          if (everything) continue;
          everything = true;
          CBitVector all;
          if (m_engine->GetGroups(all) == kRelationPropagateSuccess) include |= all;
          continue;
        }
        if (entry.Mode & eCategorySubtree) {
          CBitVector subtree;
          m_engine->GetGroupChildrenRecursive(entry.GroupOid, subtree);
          // The category itself belongs to its subtree, so it is set along with its descendants.
          subtree.Set(entry.GroupOid, kRelationPropagateBitGrowth);
          if (entry.Mode & eCategoryExclude)
            exclude |= subtree;
          else
            include |= subtree;
        } else if (entry.Mode & eCategoryExclude) {
          exclude.Set(entry.GroupOid, kRelationPropagateBitGrowth);
        } else if (entry.Mode & eCategoryInclude) {
          include.Set(entry.GroupOid, kRelationPropagateBitGrowth);
        }
      }
    }
    std::vector<UINT> candidates;
    include.Convert(candidates);
    for (UINT id : candidates) {
      if (exclude.Test(id)) continue;
      CRKGroup5 group;
      if (m_engine->GetGroup(id, &group) != kRelationPropagateSuccess) continue;
      // Checked last, on the loaded group, so even an explicit inclusion can't bring in a sealed
      // or data-driven category.
      if (group.IsSealed() || (group.Flags() & kRelationPropagateDDFlags)) continue;
      groups.Set(id, kRelationPropagateBitGrowth);
    }
    if (state) {
      // An empty set is kept as well, and its reuse returns false again.
      state->groups = groups;
      state->computed = true;
    }
    return !groups.IsEmpty();
  });
}
