#pragma once
// CRKTaskFile: the task behind the commands that act on files as files:
// delete (also the rejected files), copy and move to a folder, rename,
// relocate a catalogue record to another folder or name, remove from the
// database only, and set or clear the read-only attribute. The engine's
// file operations do the disk and catalogue work and record each step in
// the task's protocol; the task chooses the calls, asks the questions and
// undoes renames, read-only changes, relocations and transform changes
// from what it recorded. Copy, move and delete cannot be undone.
//
//   auto* task = new CRKTaskFile(true);
//   if (task->RenameFile(id, u"IMG_2.jpg", parent) == 10001) manager->Add(task); else delete task;
//
// Everything runs on the user-interface thread.
//
// Error rule: the operations return the engine's codes (10001 success,
// 10002 after an exception, 10000 for a relocation's exception, 10010 when
// the user declined, 17201 when a transaction cannot begin) or false, all
// logged with the source RKTasksFile. An undo never overwrites what the user
// put at a place since the operation: such a step is passed over, logged,
// and the undo answers false, which empties the manager's stacks.
#include <memory>
#include <vector>

#include "src/app/tasks/RKTaskBase.h"
#include "win32/OleDateTime.h"

class CWnd;

class CRKTaskFile : public CRKTaskBase {
 public:
  // Which operation ran last; it chooses the undo branch.
  enum EKind : int {
    eKindNone = 0,
    eKindDelete = 1,
    eKindCopy = 2,
    eKindMove = 3,
    eKindRename = 4,
    eKindReadOnly = 5,
    eKindRelocate = 6,
    eKindTransforms = 7,
    eKindCopyImage = 8,
    eKindCopyFiles = 9,
  };
  // A file whose read-only attribute was changed, with its state before.
  struct SReadOnlyRec {
    UINT fileId = 0;
    bool readOnly = false;
  };
  // The rejects collection and the relocation's own protocol step.
  static constexpr int kCollectionRejects = 10007;
  static constexpr int kEntryRelocated = 14;

  explicit CRKTaskFile(bool bInteractive = true);
  ~CRKTaskFile() override;

  // Nothing, 10001, when the first file is offline; else the whole list to
  // the engine (after the offline message when an offline file follows).
  DWORD DeleteFiles(const std::vector<UINT>& fileIds, CWnd* pParent, bool bCancellable, bool bAnswerWithoutAsking);
  // The files of the rejects collection, with a scope those inside it or
  // all as the user chooses; 10010 when there are none or the user declines.
  DWORD DeleteRejects(CWnd* pParent, const std::vector<UINT>* pScope);
  // Into the folder (a Windows path), the stacks' options applied.
  DWORD CopyFiles(const std::vector<UINT>& fileIds, const CString& strTarget, CWnd* pParent, bool bCancellable);
  DWORD CopyFilesToFolder(const std::vector<UINT>& fileIds, UINT nFolder, CWnd* pParent, bool bCancellable);
  DWORD MoveFiles(const std::vector<UINT>& fileIds, const CString& strTarget, CWnd* pParent, bool bCancellable);
  DWORD MoveFilesToFolder(const std::vector<UINT>& fileIds, UINT nFolder, CWnd* pParent, bool bCancellable);
  // The new name with its extension; undoable once the engine renamed.
  DWORD RenameFile(UINT nFileId, const CString& strNewName, CWnd* pParent);
  // 10208 offline, 16013 when the user keeps the buddy files; the rename
  // dialog comes with the file-operation dialogs, and until then this form
  // answers 10010, logged.
  DWORD RenameFileDlg(UINT nFileId, CWnd* pParent);
  // Each file whose location resolves gets the state; undoable when any did.
  bool SetReadOnly(const std::vector<UINT>& fileIds, bool bReadOnly);
  // The dialog form: the open-file dialog comes with the program's file
  // dialogs; until then false, logged.
  bool Relocate(UINT nFileId, CWnd* pParent);
  // The catalogue record to the folder (and name); the file is there
  // already. 10124 when the place holds that name.
  DWORD Relocate(UINT nFileId, UINT nFolder, LPCWSTR lpszNewName);
  // Out of the catalogue, not off the disk.
  bool RemoveFromDB(const std::vector<UINT>& fileIds, CWnd* pParent);
  bool Undo() override;
  DWORD GetMemorySize() const override;

  int Kind() const { return m_nKind; }
  const std::vector<SReadOnlyRec>& ReadOnlyRecords() const { return m_readOnly; }
  size_t ProtocolSize() const;

 private:
  struct SProtocol;
  DWORD CopyOrMove(bool bCopy, const std::vector<UINT>& fileIds, const CString& strTarget, CWnd* pParent,
                   bool bCancellable);
  void ClearUndoStack();
  bool UndoRename();
  bool UndoReadOnly();
  bool UndoRelocate();
  bool UndoTransforms();

  ULONGLONG m_nStartStamp;
  int m_nKind = eKindNone;
  COleDateTime m_time;
  std::unique_ptr<SProtocol> m_pProtocol;
  std::vector<SReadOnlyRec> m_readOnly;
};
