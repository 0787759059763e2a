#pragma once
// The one way a script's change runs a task of the user interface: the task
// is made non-interactive (no question, no message, no busy state), detached
// from the program's task manager, runs its one operation on the GUI thread
// (RKGuiThreadRoad.h) and is destroyed right after it. So a script's change
// never lands on the undo list, and never empties the user's undo list
// either, as a task of the user's would before a change it cannot undo.
//
//   const DWORD code = RKRunScriptTask<CRKTaskFile>([&](CRKTaskFile& task) { return task.RenameFile(id, name, nullptr); });
//   const bool done = RKRunScriptTask<CRKTaskRelations>([&](CRKTaskRelations& task) { ... }, nullptr);
//
// The arguments after the operation follow the task's interactive flag in
// its constructor. What the operation throws reaches the caller's guard.
#include <utility>

#include "src/app/atlclasses/RKGuiThreadRoad.h"

template <class Task, class Operation, class... Args>
auto RKRunScriptTask(Operation&& operation, Args&&... args) {
  return RKOnGuiThread([&] {
    Task task(false, std::forward<Args>(args)...);
    task.DetachFromHistory();
    return operation(task);
  });
}
