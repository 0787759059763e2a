#include "base/VXTask.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"

// The manager's operations are traced at level 10 when it has a log.
#define VXTASK_TRACK(name) CTZLogfileMethodTracker track_(m_pLog, 10, u"VXTaskManager::" name, __LINE__, RK_SOURCE_FILE)

namespace {

// Runs one of a task's operations. What it throws is logged as an error, when
// there is a log, and counts as a failure; the history goes on.
template <typename F>
bool VXTaskGuarded(CTZLLogfile* pLog, int line, F&& f) {
  try {
    return f();
  } catch (const CRKException& e) {
    if (pLog) pLog->AddError(&e, line, RK_SOURCE_FILE);
  } catch (const CException& e) {
    if (pLog) pLog->AddError(&e, line, RK_SOURCE_FILE);
  } catch (...) {
    if (pLog) pLog->AddError(u"...", line, RK_SOURCE_FILE);
  }
  return false;
}

}  // namespace

VXTask::VXTask(VXTaskManager* pManager, const CString& strID, const CString& strName, DWORD dwFlags)
    : m_pTaskManager(pManager), m_dwFlags(dwFlags), m_strID(strID), m_strName(strName) {}

VXTask::~VXTask() {
  // Sub-tasks not finalized yet still belong to us.
  for (VXTask* p : m_SubTasks) delete p;
}

// The figures the statistics have always counted (36 a task, 40 the
// manager), whatever this build's layout: the shutdown log's line compares
// across builds.
DWORD VXTask::GetMemorySize() const {
  DWORD size = 36;
  for (const VXTask* p : m_SubTasks)
    if (p) size += p->GetMemorySize();
  return size;
}

bool VXTask::Run() { return false; }
bool VXTask::Redo() { return true; }
bool VXTask::Undo() { return true; }

bool VXTask::Finalize() {
  DeleteSubTasks();
  return true;
}

void VXTask::DeleteSubTasks() {
  for (VXTask*& p : m_SubTasks) {
    if (!p) continue;
    try {
      p->Finalize();
    } catch (...) {
    }
    try {
      delete p;
    } catch (...) {
    }
    p = nullptr;
  }
  m_SubTasks.clear();
}

bool VXTask::UndoSubTasks(bool bContinueOnFailure) {
  bool result = true;
  try {
    for (VXTask* p : m_SubTasks) {
      if (!p || !p->CanUndo()) continue;
      result = p->Undo();
      if (!result && !bContinueOnFailure) break;
    }
  } catch (...) {
    return false;
  }
  return result;
}

VXTaskManager::VXTaskManager(CTZLLogfile* pLog, bool bRedoEnabled) : m_bRedoEnabled(bRedoEnabled), m_pLog(pLog) {}

VXTaskManager::~VXTaskManager() { Clear(); }

void VXTaskManager::DropTask(VXTask* pTask) {
  if (!pTask) return;
  VXTaskGuarded(m_pLog, __LINE__, [pTask] { return pTask->Finalize(); });
  VXTaskGuarded(m_pLog, __LINE__, [pTask] {
    delete pTask;
    return true;
  });
}

DWORD VXTaskManager::MemorySize() const {
  DWORD size = 40;
  for (const VXTask* p : m_UndoQueue) size += p->GetMemorySize();
  for (const VXTask* p : m_RedoQueue) size += p->GetMemorySize();
  return size;
}

void VXTaskManager::Add(VXTask* pTask) {
  VXTASK_TRACK(u"Add");
  if (!pTask) return;
  if (pTask->CanUndo()) {
    while (m_dwMaxTasks != 0 && m_UndoQueue.size() >= m_dwMaxTasks) DeleteOldest();
    m_UndoQueue.push_back(pTask);
  } else {
    DropTask(pTask);
  }
}

void VXTaskManager::DeleteOldest() {
  VXTASK_TRACK(u"DeleteOldest");
  if (m_UndoQueue.empty()) return;
  VXTask* p = m_UndoQueue.front();
  m_UndoQueue.erase(m_UndoQueue.begin());
  DropTask(p);
}

void VXTaskManager::RemoveTopUndo() {
  VXTASK_TRACK(u"RemoveTopUndo");
  if (m_UndoQueue.empty()) return;
  VXTask* p = m_UndoQueue.back();
  m_UndoQueue.pop_back();
  DropTask(p);
}

bool VXTaskManager::IsUndoTop(const CString& strID) const {
  return !m_UndoQueue.empty() && m_UndoQueue.back()->ID().Compare(strID.GetString()) == 0;
}

void VXTaskManager::Clear() {
  VXTASK_TRACK(u"Clear");
  // Take the stacks first, so that a task dropped here never sees itself in them.
  std::vector<VXTask*> undo, redo;
  undo.swap(m_UndoQueue);
  redo.swap(m_RedoQueue);
  for (VXTask* p : undo) DropTask(p);
  for (VXTask* p : redo) DropTask(p);
}

bool VXTaskManager::Undo() {
  VXTASK_TRACK(u"Undo");
  if (m_UndoQueue.empty()) return true;
  VXTask* p = m_UndoQueue.back();
  bool called = false;
  bool result = true;
  if (p->CanUndo()) {
    BeforeUndo(p);
    called = true;
    result = VXTaskGuarded(m_pLog, __LINE__, [p] { return p->Undo(); });
    AfterUndo(p, result);
  }
  // Only a task that was really undone may be redone: redoing one that was
  // never undone would apply its work twice.
  if (!called || !result || !m_bRedoEnabled || !p->CanRedo()) {
    RemoveTopUndo();
  } else {
    m_UndoQueue.pop_back();
    m_RedoQueue.push_back(p);
  }
  if (called && !result) Clear();
  return result;
}

bool VXTaskManager::Redo() {
  VXTASK_TRACK(u"Redo");
  if (!m_bRedoEnabled) return false;
  if (m_RedoQueue.empty()) return true;
  VXTask* p = m_RedoQueue.back();
  if (VXTaskGuarded(m_pLog, __LINE__, [p] { return p->Redo(); })) {
    m_RedoQueue.pop_back();
    m_UndoQueue.push_back(p);
    return true;
  }
  m_RedoQueue.pop_back();
  DropTask(p);
  Clear();
  return false;
}

void VXTaskManager::ClearTasks(std::vector<VXTask*>& stack, CClearFunctor& functor) {
  std::vector<VXTask*> kept;
  std::vector<VXTask*> all;
  all.swap(stack);
  for (VXTask* p : all) {
    bool keep = true;
    try {
      keep = functor(this, p);
    } catch (...) {
      keep = true;  // when in doubt, the history keeps the task
    }
    if (keep)
      kept.push_back(p);
    else
      DropTask(p);
  }
  stack.swap(kept);
}

void VXTaskManager::ClearUndoTasks(CClearFunctor& functor) { ClearTasks(m_UndoQueue, functor); }
void VXTaskManager::ClearRedoTasks(CClearFunctor& functor) { ClearTasks(m_RedoQueue, functor); }

void VXTaskManager::BeforeUndo(VXTask*) {}
void VXTaskManager::AfterUndo(VXTask*, bool) {}
