// CPUITaskManager (VXPrintUITaskManager.h): the print designer's undo stack.
#include "src/app/printing/VXPrintUITaskManager.h"

#include "src/app/tasks/RKTasksPrint.h"

CPUITaskManager::CPUITaskManager(CTZLLogfile* pLog) : VXTaskManager(pLog, false) { SetMaxTasks(kMaxTasks); }

CPUITaskManager::~CPUITaskManager() = default;

bool CPUITaskManager::Undo() {
  if (UndoQueueLength() == 0) return false;
  return VXTaskManager::Undo();
}

bool CPUITaskManager::Redo() { return false; }

void CPUITaskManager::AfterUndo(VXTask* pTask, bool bSucceeded) {
  // Calling an empty std::function would throw, so a missing listener ends here.
  if (!bSucceeded || !m_listener) return;
  // The cast yields null for a null task as for one that is no print task; either way the listener
  // stays silent.
  const auto* task = dynamic_cast<const CRKTaskPrint*>(pTask);
  if (!task) return;
  m_listener(SPrintUndone{task->GetUndonePageIds(), task->GetUndoneContainerIds()});
}
