// The file states kept in stored collections (bookmark, protection, flag,
// colour dot, pins): set for many files at once, optionally along the
// files' versions, read one file at a time, and copied from one file to
// another together with every other membership.
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXCriticalSection.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFileSetDifference.h"
#include "engine/catalog/RKRelationManager.h"
#include "sq/RKSQLite.h"

namespace {

constexpr DWORD kFileStatesNoWaitMs = 10;

// What InnerCopy does with a collection: copy the source's membership to
// the target, or only mark the collection stale.
enum EFileStatesCopy { eFileStatesCopyMember = 1, eFileStatesCopyInvalidate = 2 };

struct SFileStatesCopyRange {
  int first;
  int last;
  EFileStatesCopy action;
};

const SFileStatesCopyRange kFileStatesCopyTable[] = {
    {2, 2, eFileStatesCopyMember},           {4, 4, eFileStatesCopyMember},
    {5, 5, eFileStatesCopyInvalidate},       {11, 13, eFileStatesCopyMember},
    {31, 34, eFileStatesCopyMember},         {51, 54, eFileStatesCopyMember},
    {71, 77, eFileStatesCopyMember},         {91, 97, eFileStatesCopyMember},
    {111, 117, eFileStatesCopyMember},       {10001, 10005, eFileStatesCopyMember},
    {10006, 10006, eFileStatesCopyInvalidate}, {10007, 10007, eFileStatesCopyMember},
    {11000, 11001, eFileStatesCopyInvalidate}, {200000, 200000, eFileStatesCopyInvalidate},
    {220000, 220000, eFileStatesCopyInvalidate}, {230000, 230000, eFileStatesCopyInvalidate},
    {240000, 240000, eFileStatesCopyInvalidate}, {260000, 260000, eFileStatesCopyInvalidate},
    {1200000, 1200000, eFileStatesCopyInvalidate}, {100000, 100002, eFileStatesCopyInvalidate},
};

// The collection with its set up to date (recalculated when still stale
// after the lookup); null when there is none.
CRKCollection* FileStatesFresh(CRKCollectionManager& manager, int id) {
  CRKCollection* collection = manager.GetCollection(id, false);
  if (collection && collection->NeedsRecalc()) collection->Calculate(true);
  return collection;
}

bool FileStatesHolds(CRKCollectionManager& manager, int id, UINT oid) {
  CRKCollection* collection = FileStatesFresh(manager, id);
  if (!collection) return false;
  VXCriticalSectionLock lock(&manager.CriticalSection());
  return collection->Data().Oids.Test(oid);
}

}  // namespace

// ---- setters

bool CRKCollectionManager::ChangeFileStates(LPCWSTR trackerName, const std::vector<UINT>& files, UINT attribute,
                                            bool withVersions, const std::vector<int>& add,
                                            const std::vector<int>& remove, int noneSet) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, trackerName, __LINE__, RK_SOURCE_FILE);
  if (files.empty()) return true;
  SettleHeldCopies();
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    CSQLiteTransaction transaction(&m_engine->DB(), false, trackerName, __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    VXCriticalSectionLock lock(&m_cs);
    CBitVector chosen(files);
    if (withVersions) {
      CBitVector versions;
      if (m_engine->RelationManager().GetVersionsChain(files, versions, attribute, false)) chosen |= versions;
    }
    bool stored = true;
    auto apply = [&](int id, bool adding) {
      CRKCollection* collection = GetCollection(id, true);
      if (!collection) return;
      CBitVector& oids = collection->Data().Oids;
      const CBitVector before = oids;
      if (adding)
        oids |= chosen;
      else
        rk::SubtractFiles(oids, chosen);
      if (rk::SameFiles(before, oids)) return;
      // Marked before the store: a store that fails leaves the mark, and
      // the next StoreAll writes what the user saw set.
      collection->Data().Flags |= CRKCollection::eFlagModified;
      if (!collection->Store()) stored = false;
    };
    for (int id : add) apply(id, true);
    for (int id : remove) apply(id, false);
    if (noneSet != 0) InvalidateCollection(noneSet, false, false);
    lock.Leave();
    // Categories may be formulas over these collections. Their cache is the
    // catalogue's, whose lock a formula holds while it reads collections:
    // it is taken only once the collections' lock is let go.
    m_engine->InvalidateGroupCache(0, true);
    return transaction.Commit() && stored;
  });
}

bool CRKCollectionManager::SetBookmark(const std::vector<UINT>& files, bool set, bool withVersions) {
  const std::vector<int> ids{eTypeBookmarks};
  return ChangeFileStates(u"CRKCollectionManager::SetBookmark", files, eAttrBookmark, withVersions,
                          set ? ids : std::vector<int>(), set ? std::vector<int>() : ids, 0);
}

bool CRKCollectionManager::SetProtection(const std::vector<UINT>& files, bool set, bool withVersions) {
  const std::vector<int> ids{eTypeProtected};
  return ChangeFileStates(u"CRKCollectionManager::SetProtection", files, eAttrProtection, withVersions,
                          set ? ids : std::vector<int>(), set ? std::vector<int>() : ids, 0);
}

bool CRKCollectionManager::SetFlag(const std::vector<UINT>& files, EType flag, bool withVersions) {
  std::vector<int> add, remove;
  switch (flag) {
    case eTypeFlagOn:
      add = {eTypeFlagOn};
      remove = {eTypeFlagOff};
      break;
    case eTypeFlagOff:
      add = {eTypeFlagOff};
      remove = {eTypeFlagOn};
      break;
    case eTypeFlagNone:
      remove = {eTypeFlagOn, eTypeFlagOff};
      break;
    default:
      return true;
  }
  return ChangeFileStates(u"CRKCollectionManager::SetFlag", files, eAttrFlag, withVersions, add, remove,
                          eTypeFlagNone);
}

bool CRKCollectionManager::SetDot(const std::vector<UINT>& files, EType dot, bool withVersions) {
  std::vector<int> add, remove;
  for (int id : {eTypeDotRed, eTypeDotGreen, eTypeDotBlue}) {
    if (id == dot)
      add.push_back(id);
    else
      remove.push_back(id);
  }
  if (dot != eTypeDotNone && add.empty()) return true;
  return ChangeFileStates(u"CRKCollectionManager::SetDot", files, eAttrDot, withVersions, add, remove,
                          eTypeDotNone);
}

bool CRKCollectionManager::SetPin(const std::vector<UINT>& files, UINT pins, bool exclusive, bool withVersions) {
  const struct {
    UINT bit;
    int id;
  } kPins[] = {{ePinsRed, eTypePinRed}, {ePinsGreen, eTypePinGreen}, {ePinsBlue, eTypePinBlue}};
  std::vector<int> add, remove;
  for (const auto& pin : kPins) {
    if (pins == ePinsClear)
      remove.push_back(pin.id);
    else if (pins & pin.bit)
      add.push_back(pin.id);
    else if (exclusive)
      remove.push_back(pin.id);
  }
  // A mask without any pin changes nothing, exclusive or not.
  if (pins != ePinsClear && add.empty()) return true;
  return ChangeFileStates(u"CRKCollectionManager::SetPin", files, eAttrPin, withVersions, add, remove,
                          eTypePinNone);
}

// ---- readers

void CRKCollectionManager::GetFileFlag(UINT oid, EType& flag) {
  SettleHeldCopies();
  if (FileStatesHolds(*this, eTypeFlagOn, oid))
    flag = eTypeFlagOn;
  else if (FileStatesHolds(*this, eTypeFlagOff, oid))
    flag = eTypeFlagOff;
  else
    flag = eTypeFlagNone;
}

bool CRKCollectionManager::GetFileBookmark(UINT oid) {
  SettleHeldCopies();
  return FileStatesHolds(*this, eTypeBookmarks, oid);
}

bool CRKCollectionManager::GetFileProtection(UINT oid) {
  SettleHeldCopies();
  return FileStatesHolds(*this, eTypeProtected, oid);
}

void CRKCollectionManager::GetFileDot(UINT oid, EType& dot) {
  SettleHeldCopies();
  dot = eTypeDotNone;
  for (EType id : {eTypeDotRed, eTypeDotGreen, eTypeDotBlue}) {
    if (FileStatesHolds(*this, id, oid)) {
      dot = id;
      return;
    }
  }
}

void CRKCollectionManager::GetFilePins(UINT oid, bool& red, bool& green, bool& blue) {
  SettleHeldCopies();
  red = FileStatesHolds(*this, eTypePinRed, oid);
  green = FileStatesHolds(*this, eTypePinGreen, oid);
  blue = FileStatesHolds(*this, eTypePinBlue, oid);
}

bool CRKCollectionManager::GetFileData(UINT oid, SFileData& data, bool noWait) {
  static const int kIds[] = {eTypeBookmarks, eTypeProtected, eTypeFlagOn,  eTypeFlagOff,  eTypeDotRed,
                             eTypeDotGreen,  eTypeDotBlue,   eTypePinRed, eTypePinGreen, eTypePinBlue};
  SettleHeldCopies();
  bool stale = false;
  {
    VXCriticalSectionLock lock(&m_cs);
    for (int id : kIds) {
      const CRKCollection* collection = GetCollection(id, true);
      if (collection && (collection->Data().Flags & CRKCollection::eFlagNeedsRecalc)) stale = true;
    }
  }
  // The usual call finds every set fresh and needs no transaction.
  CSQLiteTransaction transaction(&m_engine->DB(), true, u"CRKCollectionManager::GetFileData", __LINE__);
  if (stale) {
    const bool began =
        noWait ? transaction.TryBeginTrans(kFileStatesNoWaitMs) : transaction.BeginTrans(false, false);
    if (!began) return false;
  }
  VXCriticalSectionLock lock(&m_cs);
  data.Bookmark = FileStatesHolds(*this, eTypeBookmarks, oid);
  data.Protected = FileStatesHolds(*this, eTypeProtected, oid);
  GetFileFlag(oid, data.Flag);
  GetFileDot(oid, data.Dot);
  GetFilePins(oid, data.RedPin, data.GreenPin, data.BluePin);
  return true;
}

bool CRKCollectionManager::FileInCollection(int id, UINT oid, bool noRecalc) {
  SettleHeldCopies();
  if (!noRecalc) return FileStatesHolds(*this, id, oid);
  VXCriticalSectionLock lock(&m_cs);
  const CRKCollection* collection = GetCollection(id, true);
  return collection && collection->Data().Oids.Test(oid);
}

bool CRKCollectionManager::FilesInCollection(int id, const CBitVector& oids, CBitVector& members, bool noRecalc) {
  members.Reset();
  SettleHeldCopies();
  CRKCollection* collection = noRecalc ? GetCollection(id, true) : FileStatesFresh(*this, id);
  if (!collection) return false;
  VXCriticalSectionLock lock(&m_cs);
  members = oids;
  members &= collection->Data().Oids;
  return true;
}

bool CRKCollectionManager::FilesInCollection(int id, const std::vector<UINT>& oids, std::vector<UINT>& members,
                                             bool noRecalc) {
  members.clear();
  SettleHeldCopies();
  CRKCollection* collection = noRecalc ? GetCollection(id, true) : FileStatesFresh(*this, id);
  if (!collection) return false;
  VXCriticalSectionLock lock(&m_cs);
  const CBitVector& set = collection->Data().Oids;
  for (UINT oid : oids)
    if (set.Test(oid)) members.push_back(oid);
  return true;
}

bool CRKCollectionManager::GetFileCollections(UINT oid, int id, CBitVector& collections) {
  collections.Reset();
  SettleHeldCopies();
  CRKCollection* collection = FileStatesFresh(*this, id);
  if (!collection) return false;
  VXCriticalSectionLock lock(&m_cs);
  InnerGetFileCollections(oid, collection, collections);
  return true;
}

void CRKCollectionManager::InnerGetFileCollections(UINT oid, CRKCollection* collection, CBitVector& collections) {
  // A copy of the child list: calculating a child may rebuild its own children.
  const std::vector<VXGroupBase*> children = collection->Children();
  for (VXGroupBase* node : children) {
    auto* child = static_cast<CRKCollection*>(node);
    CBitVector below;
    if (!child->Children().empty()) InnerGetFileCollections(oid, child, below);
    if (!below.IsEmpty()) {
      // The deepest collections that hold the file stand for their parents.
      collections |= below;
      continue;
    }
    if (child->ContainsFile(oid)) collections.Set(static_cast<UINT>(child->ID()), 32);
  }
}

// ---- copy

void CRKCollectionManager::Copy(UINT source, UINT target, bool propagate) { InnerCopy(source, target, propagate); }

void CRKCollectionManager::CopyToCopiedFile(UINT source, UINT target) {
  if (!HoldCopy(source, target)) InnerCopy(source, target, true);
}

void CRKCollectionManager::InnerCopy(UINT source, UINT target, bool propagate) {
  // The copies held before this one come first, as their order had them.
  SettleHeldCopies();
  CopyMembers({SCopyPair{source, target}}, propagate, propagate);
}

void CRKCollectionManager::CopyMembers(const std::vector<SCopyPair>& given, bool propagate, bool store) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKCollectionManager::InnerCopy", __LINE__, RK_SOURCE_FILE);
  rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    // Within the caller's transaction this is a savepoint the caller's
    // commit decides on; called alone it commits what it stored.
    CSQLiteTransaction transaction(&m_engine->DB(), true, u"CRKCollectionManager::InnerCopy", __LINE__);
    if (!transaction.BeginTrans(false, false)) return false;
    // With propagation each target's versions follow right after it, as
    // one copy at a time hands them on: a later pair whose source is one of
    // those versions then finds what they took.
    std::vector<SCopyPair> expanded;
    if (propagate) {
      // A copy's new file rarely has versions: one query for all the
      // targets tells, before a chain is followed for each.
      std::vector<UINT> targets;
      for (const SCopyPair& pair : given) targets.push_back(pair.Target);
      CBitVector anyVersions;
      const bool noVersions = given.size() > 1 &&
                              m_engine->RelationManager().GetVersions(targets, anyVersions, 0) &&
                              anyVersions.IsEmpty();
      if (!noVersions) {
        std::vector<UINT> versions;
        for (const SCopyPair& pair : given) {
          expanded.push_back(pair);
          versions.clear();
          m_engine->RelationManager().GetVersionsChain(pair.Target, versions, 0, false);
          for (UINT version : versions) expanded.push_back(SCopyPair{pair.Target, version});
        }
      }
    }
    const std::vector<SCopyPair>& pairs = expanded.empty() ? given : expanded;
    // A copy's file left every date set stale: each kind's are filled at once.
    const CRKCollection::CDateSetBatch dateSets(*this);
    VXCriticalSectionLock lock(&m_cs);
    // Collection by collection in the table's order, so that a none set is
    // made fresh after its members took every target; within one, the
    // pairs in their order, so that a target copied on is a source already.
    auto copyAll = [&](CRKCollection* collection, EFileStatesCopy action) {
      if (action == eFileStatesCopyInvalidate) {
        collection->Invalidate(false, false);
        return;
      }
      // Without pairs the set is only made fresh, as a first lookup would.
      if (pairs.empty() && collection->NeedsRecalc()) collection->Calculate(false);
      // Never takes a target out: only what its source has is added.
      for (const SCopyPair& pair : pairs)
        if (collection->ContainsFile(pair.Source)) collection->AddFile(pair.Target, false);
    };
    for (const SFileStatesCopyRange& range : kFileStatesCopyTable) {
      for (int id = range.first; id <= range.last; ++id) {
        CRKCollection* collection = GetCollection(id, true);
        if (collection) copyAll(collection, range.action);
      }
    }
    if (CRKCollection* labels = GetCollection(eTypeLabelRoot, true)) {
      const std::vector<VXGroupBase*> items = labels->Children();
      for (VXGroupBase* item : items)
        if (item->ID() >= eTypeLabelNone + 1) copyAll(static_cast<CRKCollection*>(item), eFileStatesCopyMember);
    }
    lock.Leave();
    if (store) StoreAll();
    return true;
  });
}
