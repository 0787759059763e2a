#pragma once
// CPUITaskManager: the print designer's own undo stack over the base
// library's VXTaskManager, apart from the application's: the designer's
// edits of a template are undone in the designer and nowhere else. It keeps
// at most 10 tasks, deletes at once a task that cannot be undone, undoes
// only the newest and never redoes. After a print task was undone the
// listener hears the ids of the pages and containers it restored, so that
// the designer refreshes their views.
//
// Ownership: Add takes the task over (as the base's).
//
// Everything runs on the user-interface thread.
//
// Error rule: an Undo that fails empties the stack, so that nothing older
// is undone on top of a half-undone state; what a task throws is logged by
// the base manager and counts as a failure.
#include <functional>

#include "base/VXTask.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTZLLogfile;

// What an undone print task restored: ids joined by ";".
struct SPrintUndone {
  CString PageIds;
  CString ContainerIds;
};

class CPUITaskManager : public VXTaskManager {
 public:
  static constexpr DWORD kMaxTasks = 10;
  using UndoneListener = std::function<void(const SPrintUndone&)>;

  explicit CPUITaskManager(CTZLLogfile* pLog);
  ~CPUITaskManager() override;

  // False with an empty stack; else the newest task's undo.
  bool Undo() override;
  // False: redo is off.
  bool Redo() override;
  void SetUndoneListener(UndoneListener listener) { m_listener = std::move(listener); }

 protected:
  void AfterUndo(VXTask* pTask, bool bSucceeded) override;

 private:
  UndoneListener m_listener;
};
