#pragma once
// CRKTaskRelations: the commands on file relations. Re-detecting the
// versions of files, folders or a drive or medium; making and removing
// manual version relations; copying metadata from version masters to their
// versions (propagation); finding the versions of files; and the stack
// commands (stacking, unstacking, tops, deleting, toggling, expanding and
// collapsing, automatic stacking, opening a stack). The file window, the
// trees, the relations strip and scripts make one with the interactive flag
// and the issuing file window, call one operation and hand it to the task
// manager or delete it. Relation changes are not undoable, with one
// exception: a re-detection that replaces the manual relations keeps them
// and its undo makes them again. Otherwise CanUndo stays false and the
// manager discards the task after the operation. The work is the engine's
// relation manager's.
//
// This file's operations are in RKTasksRelations.cpp; the stack commands
// in RKTasksStacks.cpp.
//
// Everything runs on the user-interface thread; the progress callback of a
// re-detection comes on the same thread and pumps the progress dialog.
//
// Error rule: an operation answers the relation manager's actual result,
// false when any call of a loop failed or an exception ended it (logged,
// source RKTasksRelations). A loop that stops at the first failure keeps
// doing so; stack loops inside one transaction then commit nothing, while
// a propagation keeps what it did before a failure or a cancel and answers
// false.
#include <functional>
#include <memory>
#include <vector>

#include "src/app/tasks/RKTaskBase.h"

class CBitVector;
class CDlgStackingAutoStack;
class CRKProgressDialog;
class VXEvent;

class CRKTaskRelations : public CRKTaskBase {
 public:
  // States of SetStackState.
  enum EStackState : int { eStackToggle = 1, eStackExpanded = 2, eStackCollapsed = 3 };
  // Relation types the commands use (the relation manager's numbers).
  static constexpr int kTypeVersions = 20, kTypeStacks = 30;
  // The definition flag that allows manual relations.
  static constexpr UINT kDefAllowsManual = 0x1;
  // The unstack question's answer that takes only the files out of their stacks.
  static constexpr int kUnstackFilesOnly = 1001;
  // The automatic stacking flag the task always adds to the dialog's.
  static constexpr ULONG kAutoStackFlagAlways = 0x4;

  CRKTaskRelations(bool bInteractive, CWnd* pFileWnd);
  ~CRKTaskRelations() override;

  // ---- relations (RKTasksRelations.cpp)
  // Detects the versions of the files anew and replaces their automatic
  // links; bKeepManual keeps the manual ones. Without it the manual links
  // the files took part in are kept by the task, which can then be undone.
  // False when the detection was cancelled or failed: nothing changes then.
  bool UpdateFiles(const CBitVector& files, bool bKeepManual, CWnd* pParent);
  bool UpdateFiles(const std::vector<UINT>& fileIds, bool bKeepManual, CWnd* pParent);
  // The files of the folders and their sub-folders.
  bool UpdateFolders(const std::vector<UINT>& folderIds, UINT nUnused, bool bKeepManual, CWnd* pParent);
  // The files directly in the drive's (or medium's) top folders; false,
  // with nothing shown, when the catalogue has none.
  bool UpdateDriveOrMedia(LPCWSTR lpszDriveOrMedium, ULONG nSelector, bool bKeepManual, CWnd* pParent);
  // A manual version link under the definition. An interactive task shows
  // a note when the definition does not allow manual relations (the link
  // is made all the same).
  bool CreateManualRelation(UINT nMaster, UINT nVersion, UINT nDef);
  // With bCollapse the master's version stack is collapsed afterwards.
  bool CreateManualRelation(UINT nMaster, const std::vector<UINT>& versions, UINT nDef, bool bCollapse);
  bool DeleteManualRelation(UINT nMaster, UINT nVersion, UINT nDef);
  bool DeleteManualRelation(UINT nMaster, const std::vector<UINT>& versions, UINT nDef);
  // The masters among the files give their versions (those in the scope,
  // when given) what their definitions propagate and are written back.
  bool Propagate(const std::vector<UINT>& fileIds, bool bUnused, const CBitVector* pScope, CWnd* pParent);
  // The masters of the given versions propagate to these versions only;
  // true, with nothing done, when none of them is a version.
  bool PropagateToVersions(const std::vector<UINT>& versions, UINT nUnused1, UINT nUnused2, CWnd* pParent);
  bool InnerPropagate(const std::vector<UINT>& fileIds, bool bUnused, const CBitVector* pScope, CWnd* pParent);
  // The versions of the files as a query; interactive only.
  bool RunQueryFindVersions(const CBitVector& files, CWnd* pParent);
  // The manual links a re-detection replaced made again; else nothing to
  // take back (true).
  bool Undo() override;

  // ---- stacks (RKTasksStacks.cpp)
  // One regular stack of the files headed by the top, collapsed.
  bool StackFiles(const std::vector<UINT>& fileIds, UINT nTop);
  // The files join the stack, which is collapsed.
  bool StackAddFiles(UINT nStack, const std::vector<UINT>& fileIds);
  // The files leave their stacks. When one of them is a stack's top, an
  // interactive task asks first: Cancel changes nothing, kUnstackFilesOnly
  // takes only the files out, any other answer dissolves the tops' stacks.
  bool UnstackFiles(const std::vector<UINT>& fileIds, CWnd* pParent);
  // The file becomes the top of its stack.
  bool StackSetTop(UINT nFile);
  // The stacks of the files go, in one transaction: all or none. False when
  // no file belongs to a stack.
  bool StackDelete(const std::vector<UINT>& fileIds, bool bUnused);
  // The stack by its id, or (bByFile) the stack of the file.
  bool StackDelete(UINT nId, bool bByFile);
  bool StackToggleState(UINT nStack, int nType);
  // The version stacks the files head: toggled (each once), expanded or
  // collapsed, in one transaction.
  bool SetStackState(const std::vector<UINT>& fileIds, int nUnused, EStackState eState);
  // The regular stacks that hold the files, expanded or collapsed.
  bool StackExpand(const std::vector<UINT>& fileIds, bool bExpand);
  // Automatic stacking of the files (or of the folders' files, with their
  // sub-folders when the user asks) by the rule the user chooses in the
  // automatic stacking dialog; false unless it ends with OK and the
  // relation manager stacked.
  bool StackAutoStack(const std::vector<UINT>& fileIds, CWnd* pParent);
  bool StackAutoStackFolders(const std::vector<UINT>& folderIds, CWnd* pParent);
  // The stack's files, top first, in a new Result tab of the shown
  // database view (the stack expanded, the top focused there), or in the
  // viewer of the active file window container. Interactive only: false
  // otherwise; true when the stack cannot be read (nothing opens).
  bool OpenStackInResultWindow(UINT nStack, UINT nUnused);
  bool OpenStackInViewer(UINT nStack, UINT nUnused);
  // The stack's files with its top first, the others in their order; empty
  // when the stack's elements or top cannot be read.
  std::vector<UINT> StackFilesTopFirst(UINT nStack);

  CRKProgressDialog* GetProgressDialog() const { return m_pProgress.get(); }
  CWnd* GetFileWnd() const { return m_pFileWnd; }
  // Runs in an interactive propagation after each master, with the number
  // of masters done (the progress dialog is up when it could be made).
  void SetPropagateStepHookForTesting(std::function<void(size_t done)> hook) { m_propagateStepHook = std::move(hook); }

  // The re-detection's progress: the dialog's range, footer and position;
  // 0 when the user pressed Cancel. The value is the task.
  static int RKRelationUpdateProgress(VXEvent* pEvent, DWORD_PTR dwValue);

 private:
  struct SProgressCloser {
    void operator()(CRKProgressDialog* pDialog) const;
  };
  void OpenUpdateProgress(CWnd* pParent);
  bool OpenPropagateProgress(CWnd* pParent, size_t nMasters);
  void CloseProgress();
  // The relation manager's automatic stacking with the dialog's choices.
  bool AutoStackChosen(const std::vector<UINT>& fileIds, const CDlgStackingAutoStack& dialog);
  // The common part of opening a stack: interactive only, busy, the files
  // read top first and handed to the step when there are any.
  bool OpenStack(UINT nStack, const std::function<void(const std::vector<UINT>&)>& open);
  // After a manual relation was made: the note on a definition that does
  // not allow manual relations.
  void NoteDisabledDefinition(UINT nDef) const;
  // The given files that are masters, in their order; false when the
  // relation manager cannot tell.
  bool MastersAmong(const std::vector<UINT>& fileIds, std::vector<UINT>& masters);
  // Whether every touched version may be changed, or the user chose to go on.
  bool AcceptUnchangeable(const CBitVector& touched, CWnd* pParent);
  bool PropagateEach(const std::vector<UINT>& masters, const CBitVector* pScope);
  // UnstackFiles' dissolving of the tops' stacks before the files leave theirs.
  bool DissolveAndUnstack(const std::vector<UINT>& tops, const std::vector<UINT>& fileIds);
  bool ToggleVersionStacks(const std::vector<UINT>& fileIds);
  void NoteManualLinks(const std::vector<UINT>& fileIds);

  struct SManualLink {
    UINT master;
    UINT linked;
    UINT def;
    auto operator<=>(const SManualLink&) const = default;
  };

  std::unique_ptr<CRKProgressDialog, SProgressCloser> m_pProgress;
  CWnd* m_pFileWnd;
  std::function<void(size_t)> m_propagateStepHook;
  // UpdateFiles without bKeepManual: the manual links before the run.
  std::vector<SManualLink> m_manualLinks;
};
