#pragma once
// How the viewer's commands and gadgets run a change on the current file:
// one undoable task of the kind, one operation on it, handed to the
// application's task manager when it did something and deleted when it
// did not, so that a change that did not happen never reaches the undo
// stack. UI thread only.
#include <memory>

#include "src/app/application/OrvidaApp.h"
#include "src/app/tasks/RKTaskManager.h"

template <class Task, class Operation>
bool RKViewerRunTask(Operation&& operation) {
  auto task = std::make_unique<Task>(true);
  if (!operation(*task)) return false;
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKTaskManager* tasks = app ? app->GetTaskManager() : nullptr;
  if (tasks) tasks->Add(task.release());
  return true;
}
