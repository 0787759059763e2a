// The timeline follows the catalogue's files: a file is sorted into its day
// node (making the calendar levels above it as needed), moved when its date
// changes, and taken out again, pruning the levels that become empty.
#include <array>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "sq/RKSQLite.h"

namespace {

constexpr DWORD kTimelineFilesSuccess = 10001;
constexpr DWORD kTimelineFilesFailed = 10000;
// Update kinds that change nothing the date depends on.
constexpr UINT kTimelineFilesCorePending = 1;
constexpr UINT kTimelineFilesMetadataPending = 2;

}  // namespace

DWORD CRKTimeline::AddFile(UINT fileId, const COleDateTime& date, bool raiseEvent) {
  CRKTimelineNode::SDTParts parts;
  CRKTimelineNode::PartDT(date, m_data.sundayFirst, parts);
  return AddFile(fileId, parts, raiseEvent);
}

CRKTimelineNode* CRKTimeline::DayNode(const CRKTimelineNode::SDTParts& parts, bool raiseEvent,
                                      std::vector<CRKTimelineNode*>& created, DWORD& result,
                                      CSQLiteTransaction* nodeScope) {
  result = kTimelineFilesSuccess;
  const auto level = [&](const CRKTimelineNode::SKey& key, CRKTimelineNode* parent) -> CRKTimelineNode* {
    if (auto found = m_data.nodesByKey.find(key); found != m_data.nodesByKey.end()) return found->second;
    if (nodeScope && !nodeScope->BeginTrans()) {
      result = kTimelineFilesFailed;
      return nullptr;
    }
    auto node = std::make_unique<CRKTimelineNode>(this);
    node->Set(key);
    result = AddNode(node.get(), parent, raiseEvent);
    if (result != kTimelineFilesSuccess) return nullptr;
    CRKTimelineNode* added = node.release();
    created.push_back(added);
    m_data.nodesByKey[key] = added;
    m_data.nodesById[added->ID()] = added;
    NoteChange({SUndo::eNodeAdded, added->ID()});
    return added;
  };
  const std::array<CRKTimelineNode::SKey, 6> path = DayPath(parts);
  CRKTimelineNode* node = level(path[0], m_data.root.get());
  if (node) node = level(path[1], node);
  CRKTimelineNode* quarter = node ? level(path[2], node) : nullptr;
  node = quarter ? level(path[3], quarter) : nullptr;
  if (node) {
    auto month = m_data.nodesByKey.find(path[3]);
    CRKTimelineNode* parent = month != m_data.nodesByKey.end() ? month->second : quarter;
    node = level(path[4], parent);
  }
  return node ? level(path[5], node) : nullptr;
}

std::array<CRKTimelineNode::SKey, 6> CRKTimeline::DayPath(const CRKTimelineNode::SDTParts& parts) {
  const int year = parts.year;
  return {CRKTimelineNode::SKey{CRKTimelineNode::eYear, year, year, 0, 0},
          CRKTimelineNode::SKey{CRKTimelineNode::eHalfYear, year, parts.halfyear, 0, 0},
          CRKTimelineNode::SKey{CRKTimelineNode::eQuarter, year, parts.quarter, 0, 0},
          CRKTimelineNode::SKey{CRKTimelineNode::eMonth, year, parts.month, 0, 0},
          CRKTimelineNode::SKey{CRKTimelineNode::eWeek, year, parts.isoweek, parts.month, parts.week},
          CRKTimelineNode::SKey{CRKTimelineNode::eDay, year, parts.dayofyear, 0, 0}};
}

DWORD CRKTimeline::AddFile(UINT fileId, const CRKTimelineNode::SDTParts& parts, bool raiseEvent) {
  // Inside a transaction a file put into a day the tree has writes no row
  // (the day's row is held for the commit), so the add joins the open scope;
  // the nodes it has to make are stored as they are made, in a scope of its
  // own begun before the first, which a failure undoes with their rows.
  CSQLiteTransaction transaction(&m_data.engine->DB(), false, u"CRKTimeline::AddFile", __LINE__);
  if (!transaction.BeginOrJoin()) return kTimelineFilesFailed;
  CSQLiteTransaction nodes(&m_data.engine->DB(), false, u"CRKTimeline::AddFile", __LINE__);
  VXCriticalSectionLock lock(&m_data.lock);
  CChangeFrame frame(*this);
  std::vector<CRKTimelineNode*> created;
  CRKTimelineNode* day = nullptr;
  bool bitSet = false;
  // What a failure leaves must equal the rows after the rollback: the nodes
  // made here and the bit set here go again.
  const auto undo = [&] {
    if (bitSet) day->Data().files.Clear(fileId);
    for (auto node = created.rbegin(); node != created.rend(); ++node) {
      if (auto keyed = m_data.nodesByKey.find((*node)->Data().key);
          keyed != m_data.nodesByKey.end() && keyed->second == *node)
        m_data.nodesByKey.erase(keyed);
      m_data.nodesById.erase((*node)->ID());
      if (auto* parent = static_cast<CRKTimelineNode*>((*node)->Parent())) parent->DetachChild(*node);
      delete *node;
    }
  };
  DWORD result = kTimelineFilesSuccess;
  try {
    day = DayNode(parts, raiseEvent, created, result, &nodes);
    if (day && !day->Data().files.Test(fileId)) {
      day->Data().files.Set(fileId);
      bitSet = true;
      result = HoldDay(day, NoteChange({SUndo::eFileSet, day->ID(), fileId}));
    }
    if (result == kTimelineFilesSuccess && nodes.IsOpen() && !nodes.Commit()) result = kTimelineFilesFailed;
    if (result == kTimelineFilesSuccess && !transaction.Commit()) result = kTimelineFilesFailed;
  } catch (...) {
    undo();
    throw;
  }
  if (result != kTimelineFilesSuccess) undo();
  return result;
}

DWORD CRKTimeline::PruneNode(CRKTimelineNode* node) {
  VXCriticalSectionLock lock(&m_data.lock);
  CRKTimelineNode* root = m_data.root.get();
  if (!node || node == root || node->Parent() == root || !node->Data().files.IsEmpty()) return kTimelineFilesSuccess;
  for (;;) {
    if (!node->Children().empty()) return kTimelineFilesSuccess;
    const int parentId = node->Parent() ? node->Parent()->ID() : 0;
    const DWORD removed = RemoveNode(node->ID());
    if (removed != kTimelineFilesSuccess) return removed;
    CRKTimelineNode* parent = nullptr;
    if (parentId == 0) {
      parent = root;
    } else if (auto found = m_data.nodesById.find(parentId); found != m_data.nodesById.end()) {
      parent = found->second;
    }
    if (!parent || parent == root || !parent->Parent() || !parent->Data().files.IsEmpty())
      return kTimelineFilesSuccess;
    node = parent;
  }
}

DWORD CRKTimeline::OnFileAdd(UINT fileId) {
  CRKCatFile5 record;
  const DWORD found = m_data.engine->Catalog().LookupFile(fileId, record);
  if (found != kTimelineFilesSuccess) return found;
  return OnFileAdd(record);
}

DWORD CRKTimeline::OnFileAdd(const CRKCatFile5& added) { return AddFile(added.Oid(), added.GetEffectiveDate(), true); }

DWORD CRKTimeline::OnFileUpdate(UINT fileId, UINT updateKind) { return FileUpdated(fileId, nullptr, updateKind); }

DWORD CRKTimeline::OnFileUpdate(const CRKCatFile5& updated, UINT updateKind) {
  return FileUpdated(updated.Oid(), &updated, updateKind);
}

DWORD CRKTimeline::FileUpdated(UINT fileId, const CRKCatFile5* held, UINT updateKind) {
  if (updateKind == kTimelineFilesCorePending || updateKind == kTimelineFilesMetadataPending)
    return kTimelineFilesSuccess;
  // A file no node holds (a copy just made) has nowhere to move from: it is
  // added as any new file is, its day's row held for the commit as theirs.
  if (held) {
    // The record's day, worked out once for the look and the add.
    CRKTimelineNode::SDTParts parts;
    CRKTimelineNode::PartDT(held->GetEffectiveDate(), m_data.sundayFirst, parts);
    if (DayHolding(parts, fileId)) return kTimelineFilesSuccess;
    if (!FileHolder(fileId)) return AddFile(fileId, parts, true);
  } else {
    if (GetFileNode(fileId)) return kTimelineFilesSuccess;
    if (!FileHolder(fileId)) return OnFileAdd(fileId);
  }
  // The rows are read again below when the move fails: what the caller's
  // transaction holds back must be in them.
  if (!WriteHeldDays()) return kTimelineFilesFailed;
  CSQLiteTransaction transaction(&m_data.engine->DB(), false, u"CRKTimeline::OnFileUpdate", __LINE__);
  if (!transaction.BeginTrans()) return kTimelineFilesFailed;
  DWORD result = OnFileRemove(fileId);
  if (result == kTimelineFilesSuccess) result = OnFileAdd(fileId);
  if (result == kTimelineFilesSuccess && transaction.Commit()) return result;
  if (result == kTimelineFilesSuccess) result = kTimelineFilesFailed;
  // The removal from the old day is rolled back with the rest: the tree is
  // read again from the rows as they are now.
  transaction.Rollback();
  ReloadRows();
  return result;
}

DWORD CRKTimeline::OnFileRemove(UINT fileId) {
  CSQLiteTransaction transaction(&m_data.engine->DB(), false, u"CRKTimeline::OnFileRemove", __LINE__);
  if (!transaction.BeginTrans()) return kTimelineFilesFailed;
  VXCriticalSectionLock lock(&m_data.lock);
  CChangeFrame frame(*this);
  CRKTimelineNode* holder = FileHolder(fileId);
  DWORD result = kTimelineFilesSuccess;
  if (holder) {
    // Written at once, unlike an add: a day left empty is pruned only once
    // its row took the change.
    holder->Data().files.Clear(fileId);
    result = UpdateNode(holder, true);
    if (result == kTimelineFilesSuccess) {
      NoteChange({SUndo::eFileCleared, holder->ID(), fileId});
      result = PruneNode(holder);
    } else {
      holder->Data().files.Set(fileId);  // the row still holds it
    }
  }
  transaction.Commit();
  return result;
}

CRKTimelineNode* CRKTimeline::FileHolder(UINT fileId) {
  VXCriticalSectionLock lock(&m_data.lock);
  // Depth first, each node before its children, children in order.
  std::vector<CRKTimelineNode*> pending{m_data.root.get()};
  while (!pending.empty()) {
    CRKTimelineNode* node = pending.back();
    pending.pop_back();
    if (node->Data().files.Test(fileId)) return node;
    const auto& children = node->Children();
    for (auto child = children.rbegin(); child != children.rend(); ++child)
      pending.push_back(static_cast<CRKTimelineNode*>(*child));
  }
  return nullptr;
}

CRKTimelineNode* CRKTimeline::GetFileNode(UINT fileId) {
  VXCriticalSectionLock lock(&m_data.lock);
  CRKCatFile5 record;
  if (m_data.engine->Catalog().LookupFile(fileId, record) != kTimelineFilesSuccess) return nullptr;
  CRKTimelineNode::SDTParts parts;
  CRKTimelineNode::PartDT(record.GetEffectiveDate(), m_data.sundayFirst, parts);
  return DayHolding(parts, fileId);
}

CRKTimelineNode* CRKTimeline::DayHolding(const CRKTimelineNode::SDTParts& parts, UINT fileId) {
  VXCriticalSectionLock lock(&m_data.lock);
  CRKTimelineNode* day = GetNode(CRKTimelineNode::SKey{CRKTimelineNode::eDay, parts.year, parts.dayofyear, 0, 0});
  return day && day->Data().files.Test(fileId) ? day : nullptr;
}

int CRKTimeline::RunDiagnosis() {
  // A failed repair reads the rows again: what the caller's transaction
  // holds back must be in them.
  if (!WriteHeldDays()) return 0;
  // Other threads add and remove files meanwhile: transaction, then lock,
  // as every changer does.
  CSQLiteTransaction transaction(&m_data.engine->DB(), false, u"CRKTimeline::RunDiagnosis", __LINE__);
  if (!transaction.BeginTrans()) {
    m_data.engine->LogFile()->AddError(kTimelineFilesFailed, u"Timeline diagnosis", __LINE__, RK_SOURCE_FILE);
    return 0;
  }
  VXCriticalSectionLock lock(&m_data.lock);
  CChangeFrame frame(*this);
  CBitVector all;
  m_data.engine->GetFiles(all);
  int repaired = 0;
  for (auto& [key, node] : m_data.nodesByKey) {
    CBitVector& files = node->Data().files;
    if (files.IsEmpty()) continue;
    CBitVector kept(files);
    kept &= all;
    if (kept.Count() == files.Count()) continue;
    CBitVector before(files);
    files = kept;
    if (UpdateNode(node, false) == kTimelineFilesSuccess)
      ++repaired;
    else
      files = before;
  }
  if (!transaction.Commit()) {
    // Nothing of the repair reached the table: nor may it stay in memory.
    ReloadRows();
    return 0;
  }
  return repaired;
}
