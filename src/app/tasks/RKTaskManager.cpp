// CRKTaskManager (RKTaskManager.h): the application's undo stack.
#include "src/app/tasks/RKTaskManager.h"

#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskIds.h"

namespace {

COrvidaApp* TaskManagerApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Raises the application event for the task at once, on this thread.
void TaskManagerDispatch(int nType, VXTask* pTask) {
  COrvidaApp* app = TaskManagerApp();
  if (!app || !pTask) return;
  const SAppEvent event(nType, pTask, 0, 0, pTask->ID().GetString(), nullptr, nullptr);
  app->DispatchAppEvent(event, false);
}

}  // namespace

CRKTaskManager::CRKTaskManager(CTZLLogfile* pLog)
    : VXTaskManager(pLog, false),
      m_strUndoTemplate(CRKResManager::Instance()->GetString(u"VXR_TASKMAN_MENU_UNDO")),
      m_strUndoNotAvailable(CRKResManager::Instance()->GetString(u"VXR_TASKMAN_MENU_UNDO_NOAVAIL")) {}

// The base's destructor drops what is left, through its own Clear: no busy
// state while the program ends.
CRKTaskManager::~CRKTaskManager() = default;

void CRKTaskManager::Clear() {
  if (UndoQueueLength() == 0) {
    VXTaskManager::Clear();
    return;
  }
  CRKBusyScope busy(true, true, false);
  RKSetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_TASKMAN_PURGE");
  VXTaskManager::Clear();
}

bool CRKTaskManager::Undo() {
  if (UndoQueueLength() == 0) return false;
  CRKBusyScope busy(true, true, false);
  RKSetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_UNDO");
  return VXTaskManager::Undo();
}

bool CRKTaskManager::Redo() {
  if (RedoQueueLength() == 0) return false;
  // A failed redo deletes the task: its id is taken first.
  const CString id = GetTopRedo()->ID();
  const bool result = VXTaskManager::Redo();
  if (COrvidaApp* app = TaskManagerApp()) {
    const SAppEvent event(rktask::kAppEventTaskRedone, nullptr, 0, 0, id.GetString(), nullptr, nullptr);
    app->DispatchAppEvent(event, false);
  }
  return result;
}

CString CRKTaskManager::GetUndoText() const {
  const VXTask* top = GetTopUndo();
  if (!top) return m_strUndoNotAvailable;
  CString text = m_strUndoTemplate;
  text.Replace(u"{0}", top->Name().GetString());
  return text;
}

void CRKTaskManager::AfterUndo(VXTask* pTask, bool) { TaskManagerDispatch(rktask::kAppEventTaskUndone, pTask); }
