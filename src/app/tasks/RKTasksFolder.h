#pragma once
// CRKTaskFolder: the task for operations on catalogue folders: creating
// folders on disk and in the catalogue, renaming, deleting (disk and
// catalogue), removing from the catalogue only, copying and moving folder
// trees, pointing a folder at a new location, and keeping a folder's
// properties before the caller changes them. The engine does the disk and
// catalogue work and records its steps in the task's protocol; the task
// chooses the calls, asks the questions and keeps what Undo needs.
//
//   auto* task = new CRKTaskFolder(true);
//   if (task->CreateFolders(parent, {u"2024\\Trip"}, &made) == 10001) manager->Add(task); else delete task;
//
// Everything runs on the user-interface thread.
//
// Error rule: the operations return the engine's codes (10001 success,
// 10002 after an exception, 10010 when the user declined), logged with the
// source RKTasksFolder. Undo never destroys what the user put on disk since
// the operation: a folder that holds anything the task did not make, or a
// file at the place a file goes back to, stays as it is; that step is
// logged and Undo answers false, which empties the manager's stacks.
#include <memory>
#include <vector>

#include "src/app/tasks/RKTaskBase.h"
#include "win32/OleDateTime.h"

class CRKFolder5;
class CWnd;

class CRKTaskFolder : public CRKTaskBase {
 public:
  enum EKind : UINT {
    eKindNone = 0,
    eKindCreate = 1,
    eKindDelete = 2,
    eKindRemove = 3,
    eKindCopy = 4,
    eKindMove = 5,
    eKindRename = 6,
    eKindProperties = 7,
  };
  // At most this many unknown files are named by the delete question.
  static constexpr size_t kMaxExternalNames = 6;

  explicit CRKTaskFolder(bool bInteractive = true);
  ~CRKTaskFolder() override;

  // A name that makes exactly one folder inside its parent on every file
  // system the program reaches: not empty, not "." or "..", no path
  // separator, drive colon or character Windows refuses in a name, no
  // trailing dot or space, no device name.
  static bool IsPlainFolderName(const CString& strName);
  // A full Windows path of plain names: "X:\a\b" or "\\server\share\a"
  // (the server and share plain names too), one trailing backslash allowed.
  // An empty or relative path, or one with "." or "..", would name a place
  // that depends on the current folder or on how the path is read.
  static bool IsFullFolderPath(const CString& strPath);

  // Each name relative to the parent's location (a Windows path), or
  // absolute when it holds a colon or starts with two backslashes; the
  // levels that do not exist are made, parent first. A network path's
  // server and share are never made.
  DWORD CreateFolders(UINT nParent, const std::vector<CString>& names, std::vector<UINT>* pNewIds);
  DWORD RenameFolder(UINT nFolder, const CString& strNewName);
  // True when the deletion may go on: the disk holds no more files than the
  // catalogue, or the user answers yes to the question naming the unknown ones.
  bool ConfirmExternalFiles(const std::vector<UINT>& folderIds, CWnd* pParent);
  DWORD DeleteFolder(UINT nFolder, CWnd* pParent, bool bCancellable);
  DWORD DeleteFolders(const std::vector<UINT>& folderIds, CWnd* pParent);
  DWORD RemoveFolder(UINT nFolder, bool bKeepSubFolders, CWnd* pParent);
  DWORD RemoveFolders(const std::vector<UINT>& folderIds, bool bKeepSubFolders, CWnd* pParent);
  DWORD CopyFolders(const std::vector<UINT>& folderIds, UINT nTarget, CWnd* pParent);
  DWORD MoveFolders(const std::vector<UINT>& folderIds, UINT nTarget, CWnd* pParent);
  // An empty location asks for one in the relocation dialog, which comes
  // with the program's folder dialogs: until then 10010, logged (10002 for
  // a script's task). 10020 when the location's volume is unknown.
  DWORD RelocateFolder(UINT nFolder, CString& strLocation, CWnd* pParent);
  // Keeps the folder's record; the caller changes and stores it after.
  DWORD UpdateProperties(UINT nFolder);
  bool Undo() override;
  DWORD GetMemorySize() const override;

  UINT Kind() const { return m_nKind; }
  size_t ProtocolSize() const;

 private:
  struct SState;
  DWORD CopyOrMove(bool bCopy, const std::vector<UINT>& folderIds, UINT nTarget, CWnd* pParent);
  DWORD RemoveOrDelete(bool bDelete, const std::vector<UINT>& folderIds, bool bKeepSubFolders, CWnd* pParent,
                       bool bCancellable, bool bMarquee, bool bShowError);
  void Begin(LPCWSTR lpszTitle, UINT nKind);
  bool UndoCreate();
  bool UndoCopyOrMove(bool bCopy);
  bool UndoRename();
  bool UndoProperties();

  ULONGLONG m_nStartTick;
  UINT m_nKind = eKindNone;
  COleDateTime m_time;
  std::unique_ptr<SState> m_pState;
};
