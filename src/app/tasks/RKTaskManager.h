#pragma once
// CRKTaskManager: the application's undo stack over the base library's
// VXTaskManager, made by start-up with at most 10 tasks and deleted by
// shutdown (which finalizes and deletes every task still held). Redo is
// off: an undone task is deleted, never kept. After each undo application
// event 43 tells the windows, synchronously, which family's change was
// taken back (the event's text is the task's id).
//
// Ownership: Add takes the task over; a task that cannot be undone is
// finalized and deleted at once, the oldest leaves when the stack is full.
//
// Everything runs on the user-interface thread.
//
// Error rule: an Undo that fails empties both stacks, so that nothing older
// is undone on top of a half-undone state; what a task throws is logged by
// the base manager and counts as a failure.
#include "base/VXTask.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CTZLLogfile;

class CRKTaskManager : public VXTaskManager {
 public:
  static constexpr DWORD kMaxTasks = 10;

  explicit CRKTaskManager(CTZLLogfile* pLog);
  ~CRKTaskManager() override;

  // Both stacks emptied; with tasks to drop under the busy state and the
  // purge status text.
  void Clear() override;
  // False with an empty stack (no busy state); else the top task's undo
  // under the busy state and the undo status text.
  bool Undo() override;
  // False: redo is off, so there is never a task to redo.
  bool Redo() override;
  // The Undo command's text: the menu template with the top task's title,
  // else the not-available text.
  CString GetUndoText() const;

 protected:
  void AfterUndo(VXTask* pTask, bool bSucceeded) override;

 private:
  CString m_strUndoTemplate;
  CString m_strUndoNotAvailable;
};
