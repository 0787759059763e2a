#pragma once
// CRKTaskRenamer: starts a batch rename of files, either through the
// renamer dialog or by applying a stored preset by its id, first asking for
// the project codes the preset carries. The renaming itself is the
// renamer's (CRenamer). A preset run records each file it gave a new name
// (or place) that is there after the run, and Undo gives them their old
// ones back, last renamed first; copies a preset made stay. The dialog's
// runs record nothing:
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

  // Shows the renamer dialog for the files; true after a run. Nothing to undo then.
  bool RunRenamer(const std::vector<UINT>& fileIds, CWnd* pParent);
  bool RunPreset(const std::vector<UINT>& fileIds, const CString& strPreset, CWnd* pParent);
  // The global options are stored back on every way out.
  bool RunRename(std::vector<CRenamer::SFileRec>& files, const CString& strPreset, CWnd* pParent);
  // Each record reset with its own id; a file without a location gets
  // status 100 rather than being dropped.
  void FillFilePaths(std::vector<CRenamer::SFileRec>& files);
  // The renamed files back under their old names and folders, on disk and in
  // the catalogue; true when there was nothing to take back. False when one
  // could not be taken back (gone from its new place, or its rename back
  // failed); the others still are. Not undoable afterwards.
  bool Undo() override;

 private:
  struct SRenamed {
    UINT fileId = 0;
    CString oldPath;
    CString newPath;
  };
  std::vector<SRenamed> m_renamed;

  // Asks for the code of each project-code operation in turn; false when
  // the user cancels one.
  bool AskProjectCodes(CRenamer::SPreset& preset, CWnd* pParent);
};
