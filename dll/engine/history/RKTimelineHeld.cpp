// The timeline's part in transactions: the rows of the days a transaction
// moved files into or out of are written once, just before it commits, and
// when it rolls back the tree is put back as its rows are again; so are the
// changes of an inner scope undone alone (the days stay held: their rows are
// written from the tree as it is then). The rest
// of the class is in RKTimeline.cpp, RKTimelineFiles.cpp and
// RKTimelineStorage.cpp.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "sq/RKSQLite.h"

namespace {

constexpr DWORD kTimelineHeldSuccess = 10001;
constexpr UINT kTimelineHeldEventGroup = 10000;
constexpr UINT kTimelineHeldNodeUpdated = 421;

}  // namespace

CRKTimeline::CChangeFrame::CChangeFrame(CRKTimeline& timeline) : m_timeline(timeline) { ++timeline.m_held.changing; }

CRKTimeline::CChangeFrame::~CChangeFrame() {
  SHeld& held = m_timeline.m_held;
  if (--held.changing != 0) return;
  if (held.rolledBack) {
    m_timeline.UndoHeld();
  } else if (held.scopeUndone.first < held.scopeUndone.second) {
    const auto [from, to] = std::exchange(held.scopeUndone, {0, 0});
    m_timeline.UndoChanges(from, to);
  }
}

void CRKTimeline::ListenToTransactions() {
  if (!m_data.engine) return;
  // The lock order at these notices is written where the catalogue listens
  // (CRKCatalog::WatchRollbacks): the timeline's lock is taken last, and a
  // scope it ends under that lock calls only its own scope listener.
  m_notices = &m_data.engine->DB();
  m_commitToken =
      m_notices->AddCommitListener([this](DWORD thread, ULONGLONG transaction) { return OnCommit(thread, transaction); });
  m_rollbackToken = m_notices->AddRollbackListener(
      [this](DWORD thread, ULONGLONG transaction) { OnRollback(thread, transaction); });
  m_scopeToken = m_notices->AddScopeListener([this](DWORD thread, ULONGLONG transaction, int level, bool undone) {
    OnScopeEnd(thread, transaction, level, undone);
  });
}

void CRKTimeline::StopListening() {
  if (!m_notices) return;
  m_notices->RemoveCommitListener(m_commitToken);
  m_notices->RemoveRollbackListener(m_rollbackToken);
  m_notices->RemoveScopeListener(m_scopeToken);
  m_notices = nullptr;
}

bool CRKTimeline::NoteChange(SUndo change) {
  CRKSQLite::SInstanceData* instance = m_notices ? m_notices->GetInstance() : nullptr;
  const ULONGLONG transaction = instance ? instance->TransactionId() : 0;
  if (transaction == 0) return false;
  const DWORD thread = instance->ThreadId();
  VXCriticalSectionLock lock(&m_data.lock);
  // Writers take turns: a change of another transaction means the one noted has ended.
  if (m_held.thread != thread || m_held.transaction != transaction) {
    DropHeld();
    m_held.thread = thread;
    m_held.transaction = transaction;
    m_heldTransaction = transaction;
  }
  change.level = instance->ScopeLevel();
  instance->NoteScopeChange(m_scopeToken);
  m_held.undo.push_back(std::move(change));
  return true;
}

DWORD CRKTimeline::HoldDay(CRKTimelineNode* day, bool noted) {
  if (!noted) return UpdateNode(day, true);
  VXCriticalSectionLock lock(&m_data.lock);
  m_held.days.insert(day->ID());
  m_data.engine->EQAdd(kTimelineHeldEventGroup, kTimelineHeldNodeUpdated, static_cast<UINT>(day->ID()), 0, nullptr,
                       nullptr, 0);
  return kTimelineHeldSuccess;
}

bool CRKTimeline::HeldHere() {
  CRKSQLite::SInstanceData* instance = m_notices ? m_notices->GetInstance() : nullptr;
  const ULONGLONG transaction = instance ? instance->TransactionId() : 0;
  VXCriticalSectionLock lock(&m_data.lock);
  return transaction != 0 && m_held.transaction == transaction && m_held.thread == instance->ThreadId();
}

bool CRKTimeline::WriteHeldDays() {
  VXCriticalSectionLock lock(&m_data.lock);
  if (m_held.days.empty() || !HeldHere()) return true;
  CChangeFrame frame(*this);
  // Taken out first: a write that ends the transaction brings its rollback
  // notice, which must find nothing left to write.
  const std::set<int> days = std::exchange(m_held.days, {});
  for (const int id : days) {
    auto found = m_data.nodesById.find(id);
    if (found == m_data.nodesById.end()) continue;  // pruned since
    if (UpdateNode(found->second, false) != kTimelineHeldSuccess) return false;
  }
  return true;
}

bool CRKTimeline::OnCommit(DWORD thread, ULONGLONG transaction) {
  if (m_heldTransaction.load() != transaction) return true;
  VXCriticalSectionLock lock(&m_data.lock);
  if (m_held.thread != thread || m_held.transaction != transaction) return true;
  // The changes stay noted: a commit that fails after this still rolls back.
  return WriteHeldDays();
}

void CRKTimeline::OnRollback(DWORD thread, ULONGLONG transaction) {
  if (transaction == 0 || m_heldTransaction.load() != transaction) return;
  VXCriticalSectionLock lock(&m_data.lock);
  if (m_held.thread != thread || m_held.transaction != transaction) return;
  if (m_held.changing > 0)
    m_held.rolledBack = true;
  else
    UndoHeld();
}

void CRKTimeline::OnScopeEnd(DWORD thread, ULONGLONG transaction, int level, bool undone) {
  if (transaction == 0 || m_heldTransaction.load() != transaction) return;
  VXCriticalSectionLock lock(&m_data.lock);
  if (m_held.thread != thread || m_held.transaction != transaction) return;
  // The scope's changes are the newest: every change of a scope that ended
  // went to the one around it, so none is deeper than the scope open now.
  std::vector<SUndo>& undo = m_held.undo;
  size_t first = undo.size();
  while (first > 0 && undo[first - 1].level >= level) --first;
  if (!undone) {
    for (size_t i = first; i < undo.size(); ++i) undo[i].level = level - 1;
  } else if (m_held.changing > 0) {
    auto& [from, to] = m_held.scopeUndone;
    from = from < to ? std::min(from, first) : first;
    to = undo.size();
  } else {
    UndoChanges(first, undo.size());
  }
}

void CRKTimeline::UndoHeld() {
  VXCriticalSectionLock lock(&m_data.lock);
  UndoChanges(0, m_held.undo.size());
  DropHeld();
}

void CRKTimeline::UndoChanges(size_t from, size_t to) {
  VXCriticalSectionLock lock(&m_data.lock);
  to = std::min(to, m_held.undo.size());
  if (from >= to) return;
  const auto node = [&](int id) -> CRKTimelineNode* {
    auto found = m_data.nodesById.find(id);
    return found == m_data.nodesById.end() ? nullptr : found->second;
  };
  // Newest first; each step leaves alone what is already as it was (a tree
  // read again from the rows, a failed add that undid itself).
  for (auto change = m_held.undo.rbegin() + static_cast<std::ptrdiff_t>(m_held.undo.size() - to);
       change != m_held.undo.rend() - static_cast<std::ptrdiff_t>(from); ++change) {
    switch (change->kind) {
      case SUndo::eFileSet:
        if (CRKTimelineNode* day = node(change->nodeId)) day->Data().files.Clear(change->fileId);
        break;
      case SUndo::eFileCleared:
        if (CRKTimelineNode* day = node(change->nodeId)) day->Data().files.Set(change->fileId);
        break;
      case SUndo::eNodeAdded:
        if (CRKTimelineNode* added = node(change->nodeId)) {
          if (auto keyed = m_data.nodesByKey.find(added->Data().key);
              keyed != m_data.nodesByKey.end() && keyed->second == added)
            m_data.nodesByKey.erase(keyed);
          m_data.nodesById.erase(change->nodeId);
          if (auto* parent = static_cast<CRKTimelineNode*>(added->Parent())) parent->DetachChild(added);
          delete added;
        }
        break;
      case SUndo::eNodeRemoved: {
        CRKTimelineNode* parent = change->parentId == 0 ? m_data.root.get() : node(change->parentId);
        if (!parent || !change->removed || node(change->nodeId)) break;
        CRKTimelineNode* back = change->removed.release();
        parent->AddChild(back, true);
        parent->SortChildren(false);
        m_data.nodesByKey[back->Data().key] = back;
        m_data.nodesById[back->ID()] = back;
        break;
      }
    }
  }
  m_held.undo.erase(m_held.undo.begin() + static_cast<std::ptrdiff_t>(from),
                    m_held.undo.begin() + static_cast<std::ptrdiff_t>(to));
}

void CRKTimeline::DropHeld() {
  VXCriticalSectionLock lock(&m_data.lock);
  m_held.days.clear();
  m_held.undo.clear();
  m_held.thread = 0;
  m_held.transaction = 0;
  m_held.rolledBack = false;
  m_held.scopeUndone = {0, 0};
  m_heldTransaction = 0;
}

void CRKTimeline::ReloadRows() {
  VXCriticalSectionLock lock(&m_data.lock);
  m_data.nodesByKey.clear();
  m_data.nodesById.clear();
  m_data.root->ClearChildren();
  m_held.days.clear();
  LoadRows(m_data.timelineId);
  m_data.root->SortChildren(true);
}
