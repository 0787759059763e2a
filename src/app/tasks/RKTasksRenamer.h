#pragma once
// CRKTaskRenamer: starts a batch rename of files, either through the
// renamer dialog or by applying a stored preset by its id, first asking for
// the project codes the preset carries. The renaming itself is the
// renamer's (CRenamer); the task records nothing it could undo and derives
// from CRKTaskBase only for the log, the engine and the interactive flag:
//
//   CRKTaskRenamer task(interactive);
//   task.RunPreset(ids, preset.strID, parent);
//
// Everything runs on the user-interface thread.
//
// Error rule: the runs answer bool, false also after an exception, which
// is logged with the source RKTasksRenamer.
#include <vector>

#include "src/app/dialogs/Renamer.h"
#include "src/app/tasks/RKTaskBase.h"

class CRKTaskRenamer : public CRKTaskBase {
 public:
  explicit CRKTaskRenamer(bool bInteractive = true);
  ~CRKTaskRenamer() override;

  // Shows the renamer dialog for the files; true after a run. Callers never
  // hand this task to the task manager.
  bool RunRenamer(const std::vector<UINT>& fileIds, CWnd* pParent);
  bool RunPreset(const std::vector<UINT>& fileIds, const CString& strPreset, CWnd* pParent);
  // The global options are stored back on every way out.
  bool RunRename(std::vector<CRenamer::SFileRec>& files, const CString& strPreset, CWnd* pParent);
  // Each record reset with its own id; a file without a location gets
  // status 100 rather than being dropped.
  void FillFilePaths(std::vector<CRenamer::SFileRec>& files);
  // Nothing to take back.
  bool Undo() override { return true; }

 private:
  // Asks for the code of each project-code operation in turn; false when
  // the user cancels one.
  bool AskProjectCodes(CRenamer::SPreset& preset, CWnd* pParent);
};
