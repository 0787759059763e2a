// Writing a computed tree into the catalogue: one category per value node,
// nested as the tree is. Categories that exist already are updated in place,
// so that their ids (and every reference to them) survive a recalculation;
// the categories of vanished values are removed or emptied. One transaction
// holds the whole writing; it is begun only when something must be stored.
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFileSetDifference.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "win32/ScopeExit.h"
#include "win32/Sync.h"

namespace {

constexpr DWORD kUpdateTransactionWait = 10000;
constexpr ULONGLONG kUpdateCallbackInterval = 3001;
constexpr ULONGLONG kUpdateSlowTransaction = 2000;
constexpr UINT kUpdateColorInherit = 2;

struct SUpdateNameHash {
  size_t operator()(const CString& text) const {
    return std::hash<std::u16string_view>()(std::u16string_view(text.GetString(), text.GetLength()));
  }
};

// Empty sets are equal however they were made.
bool UpdateSameMembers(const CBitVector& a, const CBitVector& b) {
  if (a.IsEmpty() || b.IsEmpty()) return a.IsEmpty() && b.IsEmpty();
  return a == b;
}

}  // namespace

void VXDataGrouper::SetResultForTesting(std::unique_ptr<VXDataGrouperGroup> result, std::vector<UINT> scope) {
  m_pResult = std::move(result);
  m_Scope = std::move(scope);
}

bool VXDataGrouper::OpenTransaction(CSQLiteTransaction& transaction, DWORD milliseconds) {
  if (transaction.IsOpen()) return true;
  const bool begun = milliseconds != 0 ? transaction.TryBeginTrans(milliseconds) : transaction.BeginTrans();
  if (!begun && Log()) Log()->AddWarning(u"VXDataGrouper failed to get a transaction", 0, __LINE__, RK_SOURCE_FILE);
  return begun;
}

bool VXDataGrouper::UpdateGroup(UINT groupId, PFNCALLBACK callback, ULONG_PTR userValue) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"VXDataGrouper::UpdateGroup", __LINE__, RK_SOURCE_FILE);
  m_bCanceled = false;
  m_pCallback = callback;
  m_nUserValue = userValue;
  m_nLastCallback = GetTickCount64();
  return rk::GuardedStep(Log(), __LINE__, [&] {
    CSQLiteTransaction transaction(&m_pEngine->DB(), true, u"VXDataGrouper::UpdateGroup", __LINE__);
    CRKGroup5 group;
    if (m_pEngine->GetGroup(groupId, &group) != 10001) return false;
    bool written = true;
    {
      // The keyword categories written here must not write keywords back into the files.
      VXMetabase* metabase = group.IsKeywordRoot() ? &m_pEngine->Metabase() : nullptr;
      const bool previous = metabase ? metabase->EnableGroupOperation(false) : true;
      auto restore = plat::MakeScopeExit([&] {
        if (metabase) metabase->EnableGroupOperation(previous);
      });
      if (m_pResult) written = UpdateLevel(transaction, group, *m_pResult);
    }
    if (transaction.IsOpen()) {
      const ULONGLONG open = GetTickCount64() - transaction.GetBeginTick();
      if (open > kUpdateSlowTransaction && Log())
        Log()->AddFormat(u"  UpdateGroup: %lums transaction time.", 50, __LINE__, RK_SOURCE_FILE,
                         static_cast<DWORD>(open));
      // What was stored stays (nothing here is rolled back); a commit that fails lost it.
      if (!transaction.Commit()) written = false;
    }
    return written && !Canceled();
  });
}

bool VXDataGrouper::UpdateLevel(CSQLiteTransaction& transaction, CRKGroup5& group, const VXDataGrouperGroup& node) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"VXDataGrouper::UpdateLevel", __LINE__, RK_SOURCE_FILE);
  CRKEngine5& engine = *m_pEngine;
  std::map<UINT, CRKGroup5> earlier;
  std::unordered_map<CString, UINT, SUpdateNameHash> byName;
  for (UINT child : group.Children()) {
    CRKGroup5 record;
    if (engine.GetGroup(child, &record) != 10001) continue;
    byName.emplace(record.Name(), child);
    earlier.emplace(child, std::move(record));
  }
  const bool hadChildren = !earlier.empty();
  std::map<UINT, CRKGroup5> added;

  const bool scoped = !m_Scope.empty();
  CBitVector scope;
  if (scoped)
    for (UINT file : m_Scope) scope.Set(file, 32);
  DWORD extraFlags = CRKGroup5::eFlagDDChild | CRKGroup5::eFlagSystem;
  if (m_Data.flags & SData::eKeywords) extraFlags |= CRKGroup5::eFlagKeywordChild;

  bool ok = true;
  std::unordered_set<CString, SUpdateNameHash> names;
  for (VXGroupBase* child = VXGroupBase::FirstChild(const_cast<VXDataGrouperGroup*>(&node)); child;
       child = VXGroupBase::NextSibling(child)) {
    const VXDataGrouperGroup& n = static_cast<const VXDataGrouperGroup&>(*child);
    if (m_pCallback && GetTickCount64() - m_nLastCallback >= kUpdateCallbackInterval) {
      m_nLastCallback = GetTickCount64();
      if (!Callback(eMsgWriting, 0, 0)) {
        m_bCanceled = true;
        break;
      }
    }
    if (engine.ShuttingDown()) {
      m_bCanceled = true;
      break;
    }
    const CString name = CRKGroup5::CleanName(n.Name(), false);
    names.insert(name);
    const DWORD flags = extraFlags | ((n.Flags() & VXDataGrouperGroup::eFlagAutoGroup) ? static_cast<DWORD>(CRKGroup5::eFlagDDAuto) : DWORD{0});
    // A node with children places its files in them: its category holds none
    // of its own, whether it is new or was there before, so a rerun on the
    // same data finds nothing to change.
    const bool hasChildren = VXGroupBase::FirstChild(const_cast<VXDataGrouperGroup*>(&n)) != nullptr;
    CBitVector files;
    if (!hasChildren) files = n.Files();

    auto existing = byName.find(name);
    if (existing != byName.end()) {
      auto record = earlier.find(existing->second);
      CRKGroup5& category = record != earlier.end() ? record->second : added.at(existing->second);
      CBitVector newFiles;
      if (!scoped) {
        newFiles = files;
      } else {
        // Only the scope's files change: they follow the node, the others stay.
        newFiles = category.Files();
        newFiles |= files;
        CBitVector leaving = scope;
        rk::SubtractFiles(leaving, files);
        rk::SubtractFiles(newFiles, leaving);
      }
      const DWORD newFlags = category.Flags() | flags;
      if (newFlags != category.Flags() || !UpdateSameMembers(newFiles, category.Files())) {
        if (!OpenTransaction(transaction, kUpdateTransactionWait)) {
          ok = false;
          break;
        }
        category.Flags() = newFlags;
        category.Files() = newFiles;
        if (engine.SetGroup(&category, 0x82, 0) != 10001) {
          ok = false;
          break;
        }
      }
      ok = UpdateLevel(transaction, category, n);
    } else {
      CRKGroup5 category;
      category.Name() = name;
      category.Parent() = group.Oid();
      category.Flags() = flags;
      category.ColorCodeSettings() = kUpdateColorInherit;
      category.Files() = files;
      OpenTransaction(transaction, kUpdateTransactionWait);
      if (engine.AddGroup(&category, false) != 10001) {
        ok = false;
        break;
      }
      const UINT oid = category.Oid();
      byName.emplace(name, oid);
      CRKGroup5& stored = added.emplace(oid, std::move(category)).first->second;
      // The catalogue may add flags of its own (below the keyword root): read it back.
      engine.GetGroup(oid, &stored);
      if (hasChildren) ok = UpdateLevel(transaction, stored, n);
    }
    if (!ok) break;
    if (engine.ShuttingDown()) {
      m_bCanceled = true;
      ok = false;
      break;
    }
  }

  if (!ok || Canceled() || scoped || !hadChildren) return ok && !Canceled();
  const bool nodeIsAuto = (node.Flags() & VXDataGrouperGroup::eFlagAutoGroup) != 0;
  for (auto& [oid, category] : earlier) {
    if (names.count(category.Name())) continue;
    if (engine.ShuttingDown()) return false;
    if (!(m_Data.flags & SData::eEmptyObsolete) || (category.IsDDAuto() && !nodeIsAuto)) {
      OpenTransaction(transaction, kUpdateTransactionWait);
      std::vector<UINT> aliases;
      engine.GetGroupAliases(oid, aliases);
      if (engine.RemoveGroup(oid) != 10001) return false;
      for (UINT alias : aliases) engine.RemoveGroup(alias);
    } else if (!category.Files().IsEmpty()) {
      if (!OpenTransaction(transaction, kUpdateTransactionWait)) return false;
      category.Files().Reset();
      if (engine.SetGroup(&category, 2, 0) != 10001) return false;
    }
  }
  return true;
}
