// CRKTaskFile (RKTasksFile.h): file operations on disk and in the catalogue
// through the engine, and the undo of renames, read-only changes,
// relocations and transform changes.
#include "src/app/tasks/RKTasksFile.h"

#include <algorithm>
#include <set>
#include <utility>

#include "base/BitVector.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFileTransform5.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/fileops/RKEngine5FileOp.h"
#include "engine/history/RKFileHistory.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/OrvidaFileOpUI.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskIds.h"
#include "src/app/tasks/RKTasksFileProtocol.h"
#include "ui/MessageBox.h"
#include "win32/Sync.h"

namespace {

constexpr DWORD kTaskFileSuccess = 10001;
constexpr DWORD kTaskFileFailed = 10000;
constexpr DWORD kTaskFileException = 10002;
constexpr DWORD kTaskFileDeclined = 10010;
constexpr DWORD kTaskFileNameTaken = 10124;
constexpr DWORD kTaskFileOffline = 10208;
constexpr DWORD kTaskFileNoTransaction = 17201;
// Copy flags of the engine: copies stacked with their originals or not; move.
constexpr UINT kTaskFileCopyStacked = 0x1600;
// The two copy masks differ only in the 0x400 bit, which is therefore what the stacking choice in
// CopyOrMove switches on or off.
constexpr UINT kTaskFileCopyPlain = 0x1200;
constexpr UINT kTaskFileMoveFlags = 0x200;
// A file's read-only attribute changed: engine event 10000/230.
constexpr UINT kTaskFileEventGroup = 10000;
constexpr UINT kTaskFileEventReadOnly = 230;
// History purge of the rename undo: every event but 'added' from the time on.
constexpr ULONG kTaskFilePurgeFlags =
    CRKFileHistory::ePurgeKeepAdded | CRKFileHistory::ePurgeUserDefined | CRKFileHistory::ePurgeFromDate;
// Choices of "app.autostackcopies" as its items name them.
constexpr DWORD kTaskFileStackNever = 0;
// Items of the preference carry these numbers as their data, so a renumbered item needs the same
// change here. CopyOrMove compares against "always" and "ask" only, and any other value leaves the
// copies unstacked.
constexpr DWORD kTaskFileStackAsk = 1;
constexpr DWORD kTaskFileStackAlways = 2;

// A macro, so that __LINE__ and the source file are those of the calling method. The name must be
// a u"" literal, because it is joined to the class prefix at compile time. The lambda goes through
// __VA_ARGS__ because commas in its body would otherwise split it into several macro arguments.
// The failure value is what the caller gets after an exception.
#define TASKFILE_RUN(name, failure, ...) \
  RKTaskRun(Log(), u"CRKTaskFile::" name, RK_SOURCE_FILE, __LINE__, failure, __VA_ARGS__)

CString TaskFileWinPath(const CRKURI& location) { return CString(location.WindowsPath().c_str()); }

// Null when there is no application object or it is not a COrvidaApp. The two readers below then
// answer with their fallbacks, so the task also runs without settings.
CAppSettings* TaskFileSettings() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetAppSettings() : nullptr;
}

// The data of the choice preference; the default choice when it is not set.
DWORD TaskFileChoice(int id, DWORD fallback) {
  CAppSettings* settings = TaskFileSettings();
  const VXProperty* property = settings ? settings->VXPGetProperty(id) : nullptr;
  VXPropertySchema::SStringChoiceItem item;
  // The selected item is fetched last, since the property must exist and hold a value first. A
  // failure at any of the three tests gives the fallback, so item is read only after it was
  // filled.
  if (!property || property->IsNull() || !property->GetSelectedStringChoice(item)) return fallback;
  return item.Data;
}

// The fallback applies when the settings or the property are absent or the property is null. A
// stored false is returned as false and does not turn into the fallback.
bool TaskFileYesNo(int id, bool fallback) {
  CAppSettings* settings = TaskFileSettings();
  const VXProperty* property = settings ? settings->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() ? property->GetBool() : fallback;
}

}  // namespace

// The start stamp is taken once here and handed to every engine file operation of this task, so
// all its calls carry the same number. The protocol is also created once, and the operations add
// to it without emptying it. One task object should therefore carry one operation, as an undo may
// walk everything that was recorded.
CRKTaskFile::CRKTaskFile(bool bInteractive)
    : CRKTaskBase(rktask::kIdFile, u"VXR_TASKMAN_FILE_GENERIC", bInteractive),
      m_nStartStamp(GetTickCount64()),
      m_time(COleDateTime::GetCurrentTime()),
      m_pProtocol(std::make_unique<SProtocol>()) {
  // A new task has nothing to take back. Only an operation that recorded enough for its undo
  // branch sets this flag again.
  m_bCanUndo = false;
  m_bCanRedo = false;
}

// Defined here and not in the header because SProtocol is only declared there, and the unique_ptr
// needs the complete type to delete it.
CRKTaskFile::~CRKTaskFile() = default;

// The base's figure, the task's own fields and each protocol entry's.
DWORD CRKTaskFile::GetMemorySize() const {
  // An estimate for the task manager, not a measurement. A read-only record counts 8 bytes, a UINT
  // plus a padded bool. Ten such records and two protocol entries add 48 + 80 + 208 = 336 bytes to
  // the base's figure.
  return CRKTaskBase::GetMemorySize() + 48 + static_cast<DWORD>(m_readOnly.size() * 8) +
         static_cast<DWORD>(ProtocolSize() * 104);
}

size_t CRKTaskFile::ProtocolSize() const { return m_pProtocol->protocol.Entries().size(); }

// Empties the whole stack of the manager, not only this task's place in it. A task that has no
// manager skips it.
void CRKTaskFile::ClearUndoStack() {
  if (m_pTaskManager) m_pTaskManager->Clear();
}

DWORD CRKTaskFile::DeleteFiles(const std::vector<UINT>& fileIds, CWnd* pParent, bool bCancellable,
                               bool bAnswerWithoutAsking) {
  m_bCanUndo = false;
  return TASKFILE_RUN(u"DeleteFiles", kTaskFileException, [&]() -> DWORD {
    SetName(u"VXR_TASKMAN_FILE_DELETE");
    const CRKBusyScope busy = Busy();
    ClearUndoStack();
    m_nKind = eKindDelete;
    m_time = COleDateTime::GetCurrentTime();
    UINT mode = bCancellable ? COrvidaFileOpUI::kCancellable : 0;
    // A script's task must not stop at a confirmation, so it deletes without asking whatever the
    // caller passed.
    if (bAnswerWithoutAsking || !m_bInteractive) mode |= COrvidaFileOpUI::kDeleteWithoutAsking;
    bool offline = false;
    bool onlineBefore = false;
    // The scan stops at the first offline file, so onlineBefore tells whether at least one online
    // file came ahead of it. With files 5, 6 and 7 where 6 is offline, the flag is set by 5, the
    // message is shown, and all three still go to the engine.
    for (UINT id : fileIds) {
      if (!m_pEngine->IsFileOnline(id)) {
        offline = true;
        break;
      }
      onlineBefore = true;
    }
    if (offline) ShowMessage(u"VXR_MSG_FILEOP_CANT_DELETE_OFFLINE", pParent, CRKResManager::kButtonOK, IDOK);
    // Also the way out for an empty list: the loop never ran, so the answer is success without a
    // call to the engine.
    if (!onlineBefore) return kTaskFileSuccess;
    COrvidaFileOpUI ui(m_pEngine, mode, pParent, false);
    return m_pEngine->FileOpDeleteFile(fileIds, &ui, static_cast<__int64>(m_nStartStamp), 0, &m_pProtocol->protocol);
  });
}

// Collects the rejects, lets the user choose between them, and passes the chosen ones to
// DeleteFiles, whose result becomes its own. The undo stack is left alone when there are no
// rejects, because that test comes before it is cleared.
DWORD CRKTaskFile::DeleteRejects(CWnd* pParent, const std::vector<UINT>* pScope) {
  m_bCanUndo = m_bCanRedo = false;
  const DWORD result = TASKFILE_RUN(u"DeleteRejects", kTaskFileException, [&]() -> DWORD {
    std::vector<UINT> rejects;
    // A failed query is treated like an empty collection, so the user gets the "no files" message
    // and the result is 10010.
    if (!m_pEngine->CollectionManager().GetCollectionOids(kCollectionRejects, rejects)) rejects.clear();
    if (rejects.empty()) {
      ShowMessage(u"VXR_MSG_FILEOP_DELETE_REJECTS_NOFILES", pParent, CRKResManager::kButtonOK, IDOK);
      return kTaskFileDeclined;
    }
    std::sort(rejects.begin(), rejects.end());
    ClearUndoStack();
    std::vector<UINT> chosen;
    if (pScope && !pScope->empty()) {
      // The scope is turned into a set for quick lookups, and duplicates in it do no harm. Scope
      // files that are not rejects are ignored, so nothing but rejects can be deleted here.
      const std::set<UINT> scope(pScope->begin(), pScope->end());
      std::vector<UINT> inside;
      for (UINT id : rejects)
        if (scope.count(id)) inside.push_back(id);
      // With 12 rejects of which 3 lie in the scope, {0} is 3 and {1} is 12. Answer 1001 deletes
      // the 3 and 1002 all 12. With none in the scope the question still appears, and 1001 then
      // hands DeleteFiles an empty list, which returns success.
      CRKTaskDialogParams params;
      params.SetParamUInt(u"{0}", inside.size());
      params.SetParamUInt(u"{1}", rejects.size());
      // A script's task has no one to ask: it keeps every file.
      const int answer = ShowMessage(u"VXR_MSG_FILEOP_DELETE_REJECTS_SCOPE", pParent, CRKResManager::kButtonCancel,
                                     IDCANCEL, &params);
      if (answer == 1001)
        chosen = std::move(inside);
      else if (answer == 1002)
        chosen = rejects;
      else
        return kTaskFileDeclined;
    } else {
      CRKTaskDialogParams params;
      params.SetParamUInt(u"{0}", rejects.size());
      // IDCANCEL as the answer of a task that cannot ask means that a script never deletes all
      // rejects through this path.
      const int answer = ShowMessage(u"VXR_MSG_FILEOP_DELETE_REJECTS_ALL", pParent,
                                     CRKResManager::kButtonOK | CRKResManager::kButtonCancel, IDCANCEL, &params);
      if (answer != IDOK) return kTaskFileDeclined;
      chosen = rejects;
    }
    // The user has confirmed already: the engine asks nothing more.
    return DeleteFiles(chosen, pParent, true, true);
  });
  m_bCanUndo = false;
  return result;
}

DWORD CRKTaskFile::CopyFiles(const std::vector<UINT>& fileIds, const CString& strTarget, CWnd* pParent,
                             bool bCancellable) {
  return CopyOrMove(true, fileIds, strTarget, pParent, bCancellable);
}

DWORD CRKTaskFile::MoveFiles(const std::vector<UINT>& fileIds, const CString& strTarget, CWnd* pParent,
                             bool bCancellable) {
  return CopyOrMove(false, fileIds, strTarget, pParent, bCancellable);
}

DWORD CRKTaskFile::CopyOrMove(bool bCopy, const std::vector<UINT>& fileIds, const CString& strTarget, CWnd* pParent,
                              bool bCancellable) {
  m_bCanUndo = false;
  // Calls RKTaskRun directly because the name is chosen at run time, and TASKFILE_RUN can only
  // join literals.
  return RKTaskRun(Log(), bCopy ? u"CRKTaskFile::CopyFiles" : u"CRKTaskFile::MoveFiles", RK_SOURCE_FILE, __LINE__,
                   kTaskFileException, [&]() -> DWORD {
                     SetName(bCopy ? u"VXR_TASKMAN_FILE_COPY" : u"VXR_TASKMAN_FILE_MOVE");
                     const CRKBusyScope busy = Busy();
                     ClearUndoStack();
                     m_nKind = bCopy ? eKindCopy : eKindMove;
                     m_time = COleDateTime::GetCurrentTime();
                     CRKRelationManager& relations = m_pEngine->RelationManager();
                     // A move keeps this value. The stacking preference and its question below
                     // concern copies only.
                     UINT flags = kTaskFileMoveFlags;
                     if (bCopy) {
                       bool stack = false;
                       // An unset preference counts as "ask". Under "ask" a script's task, or
                       // files of which none is stacked as StackIsStacked reports it, get plain
                       // copies without a question.
                       const DWORD choice = TaskFileChoice(CAppSettings::ePrefAutoStackCopies, kTaskFileStackAsk);
                       if (choice == kTaskFileStackAlways) {
                         stack = true;
                       } else if (choice == kTaskFileStackAsk && m_bInteractive &&
                                  relations.StackIsStacked(fileIds, eRelationStack, nullptr)) {
                         const int answer = ShowMessage(
                             u"VXR_MSG_RELATIONS_STACK_COPY_AUTOSTACK", pParent,
                             CRKResManager::kButtonYes | CRKResManager::kButtonNo | CRKResManager::kButtonCancel,
                             IDCANCEL);
                         // Cancel ends the whole copy and is not the same as "no", which copies
                         // without stacking. The kind was set above already, so it goes back to
                         // none for a copy that never started.
                         if (answer == IDCANCEL) {
                           m_nKind = eKindNone;
                           return kTaskFileDeclined;
                         }
                         stack = answer == IDYES;
                       }
                       flags = stack ? kTaskFileCopyStacked : kTaskFileCopyPlain;
                     }
                     std::vector<UINT> files = fileIds;
                     if (TaskFileYesNo(CAppSettings::ePrefMoveCopyStacks, true)) {
                       // Starting from the caller's own files guarantees that none is lost when a
                       // stack cannot be read. The set also drops duplicates, since a stack's
                       // elements may include files that were selected anyway.
                       std::set<UINT> whole(fileIds.begin(), fileIds.end());
                       for (UINT id : fileIds) {
                         ULONG status = 0;
                         ULONG color = 0;
                         UINT stackId = 0;
                         // Both bits are required. A collapsed stack shows only its top, so
                         // choosing the top stands for the whole stack, while in an open stack the
                         // chosen files are taken as they are. With files 40 and 12, where 40 tops
                         // a collapsed stack of 40, 41 and 42, the engine gets 12, 40, 41, 42.
                         constexpr ULONG kTopCollapsed =
                             CRKRelationManager::eStackStatusTop | CRKRelationManager::eStackStatusCollapsed;
                         if (!relations.StackGetFileStatus(id, status, stackId, color) ||
                             (status & kTopCollapsed) != kTopCollapsed)
                           continue;
                         std::vector<UINT> elements;
                         if (relations.StackGetElements(stackId, elements)) whole.insert(elements.begin(), elements.end());
                       }
                       // The list is now in ascending order of ids. Without the preference the
                       // engine gets the caller's order, duplicates included.
                       files.assign(whole.begin(), whole.end());
                     }
                     // The engine's questions are asked even for a script's task.
                     COrvidaFileOpUI ui(m_pEngine, bCancellable ? COrvidaFileOpUI::kCancellable : 0, pParent, false);
                     const __int64 stamp = static_cast<__int64>(m_nStartStamp);
                     return bCopy ? m_pEngine->FileOpCopyFiles(files, strTarget, &ui, stamp, flags, nullptr,
                                                               &m_pProtocol->protocol)
                                  : m_pEngine->FileOpMoveFiles(files, strTarget, &ui, stamp, flags, nullptr,
                                                               &m_pProtocol->protocol);
                   });
}

DWORD CRKTaskFile::CopyFilesToFolder(const std::vector<UINT>& fileIds, UINT nFolder, CWnd* pParent,
                                     bool bCancellable) {
  CRKFolder5 folder;
  // The folder is looked up outside the task runner, so the engine pointer is tested here. A
  // failed lookup returns its code before CopyFiles clears the undo stack or sets a kind.
  const DWORD found = m_pEngine ? m_pEngine->GetFolder(nFolder, &folder) : kTaskFileFailed;
  if (found != kTaskFileSuccess) return found;
  return CopyFiles(fileIds, TaskFileWinPath(folder.URI()), pParent, bCancellable);
}

DWORD CRKTaskFile::MoveFilesToFolder(const std::vector<UINT>& fileIds, UINT nFolder, CWnd* pParent,
                                     bool bCancellable) {
  CRKFolder5 folder;
  const DWORD found = m_pEngine ? m_pEngine->GetFolder(nFolder, &folder) : kTaskFileFailed;
  if (found != kTaskFileSuccess) return found;
  return MoveFiles(fileIds, TaskFileWinPath(folder.URI()), pParent, bCancellable);
}

DWORD CRKTaskFile::RenameFile(UINT nFileId, const CString& strNewName, CWnd* pParent) {
  m_bCanUndo = m_bCanRedo = false;
  const DWORD result = TASKFILE_RUN(u"RenameFile", kTaskFileException, [&]() -> DWORD {
    SetName(u"VXR_TASKMAN_FILE_RENAME");
    const CRKBusyScope busy = Busy();
    ClearUndoStack();
    m_nKind = eKindRename;
    // Taken before the engine renames, because UndoRename purges history from this time on. A
    // later time would leave the rename's own events behind.
    m_time = COleDateTime::GetCurrentTime();
    COrvidaFileOpUI ui(m_pEngine, 0, pParent, false);
    return m_pEngine->FileOpRenameFile(nFileId, strNewName, &ui, static_cast<__int64>(m_nStartStamp), 0,
                                       &m_pProtocol->protocol);
  });
  // Success alone is not enough: without a recorded step UndoRename would have nothing to reverse.
  m_bCanUndo = result == kTaskFileSuccess && ProtocolSize() > 0;
  return result;
}

DWORD CRKTaskFile::RenameFileDlg(UINT nFileId, CWnd* pParent) {
  return TASKFILE_RUN(u"RenameFileDlg", kTaskFileException, [&]() -> DWORD {
    // Checked first so that an offline file gets a beep and 10208 and no question about its
    // companions.
    if (!m_pEngine->IsFileOnline(nFileId)) {
      MessageBeep(MB_OK);
      return kTaskFileOffline;
    }
    // The companions on disk, as the rename itself finds them.
    std::vector<SBuddy> buddies;
    if (m_pEngine->RelationManager().GetBuddyFiles(nFileId, buddies, 0) && !buddies.empty()) {
      const int answer = ShowMessage(u"VXR_MSG_RENAME_BUDDY_FILE", pParent,
                                     CRKResManager::kButtonOK | CRKResManager::kButtonCancel, IDOK);
      if (answer == IDCANCEL) return CRKEngine5::eFileOpBuddyNotRenamed;
    }
    // The rename dialog comes with the program's file-operation dialogs.
    if (CTZLLogfile* log = Log())
      log->AddWarning(u"The rename dialog is not available: nothing renamed", 1, __LINE__, RK_SOURCE_FILE);
    return kTaskFileDeclined;
  });
}

bool CRKTaskFile::SetReadOnly(const std::vector<UINT>& fileIds, bool bReadOnly) {
  m_bCanUndo = false;
  const bool result = TASKFILE_RUN(u"SetReadOnly", false, [&] {
    SetName(u"VXR_TASKMAN_FILE_SETREADONLY");
    // Drops the records of an earlier call, so an undo restores only what the latest call changed.
    m_readOnly.clear();
    const CRKBusyScope busy = Busy();
    m_nKind = eKindReadOnly;
    VXFileSystem* files = m_pEngine->FileSystem();
    for (UINT id : fileIds) {
      CRKURI location;
      if (m_pEngine->GetFileURI(id, location) != kTaskFileSuccess) continue;
      const CString path = TaskFileWinPath(location);
      // Read before the change, as the undo needs each file's own former state and not simply the
      // opposite of bReadOnly.
      const bool before = VXFileSystem::IsReadOnly(path);
      // A file that cannot be changed gets neither an event nor a record, and the loop goes on.
      // The method therefore returns true even when no file was changed, and m_bCanUndo tells
      // whether any was.
      if (!files->SetReadOnly(path, bReadOnly)) continue;
      m_pEngine->EQAdd(kTaskFileEventGroup, kTaskFileEventReadOnly, id, 0, nullptr, nullptr, 0);
      m_readOnly.push_back({id, before});
    }
    return true;
  });
  m_bCanUndo = result && !m_readOnly.empty();
  return result;
}

bool CRKTaskFile::Relocate(UINT nFileId, CWnd* pParent) {
  (void)pParent;
  return TASKFILE_RUN(u"Relocate", false, [&] {
    ClearUndoStack();
    CRKURI location;
    if (m_pEngine->GetFileURI(nFileId, location) != kTaskFileSuccess) return false;
    // The open-file dialog comes with the program's file dialogs.
    if (CTZLLogfile* log = Log())
      log->AddWarning(u"The open-file dialog is not available: nothing relocated", 1, __LINE__, RK_SOURCE_FILE);
    return false;
  });
}

DWORD CRKTaskFile::Relocate(UINT nFileId, UINT nFolder, LPCWSTR lpszNewName) {
  m_bCanUndo = false;
  const DWORD result = TASKFILE_RUN(u"Relocate", kTaskFileFailed, [&]() -> DWORD {
    SetName(u"VXR_TASKMAN_FILE_RELOCATE");
    ClearUndoStack();
    m_nKind = eKindRelocate;
    const CRKBusyScope busy = Busy();
    CRKEngine5::SFileOpProtocolEntry entry;
    entry.kind = static_cast<CRKEngine5::EFileOpEntryType>(kEntryRelocated);
    entry.id = nFileId;
    CRKCatFile5 record;
    const DWORD loaded = m_pEngine->GetFile(nFileId, &record);
    if (loaded != kTaskFileSuccess) return loaded;
    const UINT current = record.Properties().FolderId;
    // The order matters, because UndoRelocate moves the record back to the first id, the former
    // folder.
    entry.ids = {current, nFolder};
    CString name = record.Properties().Name;
    if (lpszNewName && *lpszNewName) {
      // The old name is kept only when a new one is given. An empty entry.name tells the undo that
      // the name did not change. File 7, "a.jpg", moved from folder 3 to folder 5 as "b.jpg" is
      // recorded with ids {3, 5} and name "a.jpg".
      entry.name = name;
      name = lpszNewName;
    }
    // Asking for the place the record already has is refused before the catalogue is searched. The
    // comparison ignores case, so in the same folder "IMG.jpg" to "img.jpg" is also answered with
    // 10124.
    if (current == nFolder && name.CompareNoCase(record.Properties().Name) == 0) return kTaskFileNameTaken;
    if (m_pEngine->HasFolderFile(nFolder, name)) return kTaskFileNameTaken;
    // Opened after the checks, so a refused relocation never starts a transaction.
    CRKTaskTransaction transaction(m_pEngine, false, u"DWORD CRKTaskFile::Relocate(UINT, UINT, LPCWSTR)", __LINE__);
    if (!transaction.Begin()) return kTaskFileNoTransaction;
    UINT moved = 0;
    DWORD code = m_pEngine->MoveFileW(nFileId, nFolder, moved, name.GetString(), true, true);
    if (code == kTaskFileSuccess && !transaction.Commit()) code = kTaskFileFailed;
    // Recorded only after the commit, so the undo cannot move back a relocation that the catalogue
    // did not keep.
    if (code == kTaskFileSuccess) m_pProtocol->protocol.Add(std::move(entry));
    return code;
  });
  m_bCanUndo = result == kTaskFileSuccess;
  return result;
}

bool CRKTaskFile::RemoveFromDB(const std::vector<UINT>& fileIds, CWnd* pParent) {
  m_bCanUndo = m_bCanRedo = false;
  return TASKFILE_RUN(u"RemoveFromDB", false, [&] {
    const CRKBusyScope busy = Busy();
    ClearUndoStack();
    const CRKTaskQueuePause pause(m_pEngine, true);
    // IDOK is the answer of a task that cannot ask, so a script's removal goes ahead without a
    // confirmation.
    if (ShowMessage(u"VXR_MSG_FILEOP_REMOVEFILE", pParent, CRKResManager::kButtonOK | CRKResManager::kButtonCancel,
                    IDOK) == IDCANCEL)
      return false;
    CRKTaskTransaction transaction(m_pEngine, false, u"bool CRKTaskFile::RemoveFromDB(const std::vector<UINT>&, CWnd*)",
                                   __LINE__);
    if (!transaction.Begin()) {
      if (CTZLLogfile* log = Log())
        log->AddError(kTaskFileNoTransaction, u"The transaction did not begin", __LINE__, RK_SOURCE_FILE);
      return false;
    }
    // All or none: the first file that cannot be removed ends the method before the commit.
    for (UINT id : fileIds)
      if (m_pEngine->RemoveFile(id, true, true) != kTaskFileSuccess) return false;
    return transaction.Commit();
  });
}

// Picks the branch by m_nKind, which the operation set. The three guards are local objects, so the
// busy state, the queue pause and the silenced monitor last until the chosen branch has returned.
// Deleting, copying and moving have no branch and give false.
bool CRKTaskFile::Undo() {
  return TASKFILE_RUN(u"Undo", false, [&] {
    const CRKBusyScope busy = Busy();
    const CRKTaskQueuePause pause(m_pEngine, true);
    // The task's own disk changes are no outside changes to report.
    const VXFileSystem::VXFSMonitorDisabler monitor(m_pEngine->FileSystem(), false);
    switch (m_nKind) {
      case eKindRename: return UndoRename();
      case eKindReadOnly: return UndoReadOnly();
      case eKindRelocate: return UndoRelocate();
      case eKindTransforms: return UndoTransforms();
      default: return false;
    }
  });
}

// Takes the protocol's steps back one by one, disk first and catalogue second. A step that fails
// is noted in all and the rest still run, so a partial undo is possible and is reported as false.
bool CRKTaskFile::UndoRename() {
  CRKTaskTransaction transaction(m_pEngine, false, u"bool CRKTaskFile::Undo()", __LINE__);
  if (!transaction.Begin()) {
    if (CTZLLogfile* log = Log())
      log->AddError(kTaskFileNoTransaction, u"The transaction did not begin", __LINE__, RK_SOURCE_FILE);
    return false;
  }
  bool all = true;
  const auto& entries = m_pProtocol->protocol.Entries();
  // Newest first, since a later step may build on an earlier one. After a to b and then b to c, c
  // must become b again before b can become a.
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const CString source = TaskFileWinPath(it->source);
    const CString target = TaskFileWinPath(it->target);
    // The catalogue's rename takes a bare name with extension, while the protocol holds full
    // locations.
    const std::u16string sourceName = VXFileSystem::GetNameExtFromFileName(source).GetString();
    switch (it->kind) {
      case CRKEngine5::eFileOpEntryFileRenamed:
      case CRKEngine5::eFileOpEntryBuddyRenamed:
        // What the user put at the old name since stays: the step is passed over.
        if (!VXFileSystem::RenameFile(target, source, true)) {
          all = false;
          if (CTZLLogfile* log = Log())
            log->AddFormat(u"Not renamed back, the old name is taken or the file is gone: %s", 1, __LINE__,
                           RK_SOURCE_FILE, source.GetString());
          break;
        }
        // Reached only when the disk rename worked, otherwise the record would name a file that is
        // not there. An id of 0 means the step has no catalogue record to rename.
        if (it->id != 0 && m_pEngine->RenameFile(it->id, sourceName, false) != kTaskFileSuccess) all = false;
        break;
      case CRKEngine5::eFileOpEntryBuddyCopied:
        // A companion was copied here and not renamed, so the undo deletes the copy. If that fails
        // its record stays too, because the file still exists.
        if (!VXFileSystem::DeleteFileW(target, true)) {
          all = false;
          break;
        }
        if (!it->ids.empty() && m_pEngine->RemoveFile(it->ids.front(), true, true) != kTaskFileSuccess) all = false;
        break;
      default: break;
    }
  }
  std::vector<UINT> ids;
  m_pProtocol->protocol.GetOids(ids, 3);
  if (CRKFileHistory* history = m_pEngine->FileHistory(); history && !ids.empty()) {
    // The rename's events may still wait in the buffer: stored, they are purged too.
    history->Flush(false);
    history->PurgeHistory(ids, kTaskFilePurgeFlags, &m_time);
  }
  // Commit stands first on purpose. The steps that succeeded have already changed the disk, so
  // their catalogue changes must be kept even when another step failed. With the operands swapped,
  // a false all would skip the commit.
  return transaction.Commit() && all;
}

// Gives each file its recorded state. If files 1 and 2 were set read-only and 2 was so before, the
// records are {1, false} and {2, true}: the undo clears 1 and leaves 2 read-only. No transaction
// is opened, as this branch works on disk attributes.
bool CRKTaskFile::UndoReadOnly() {
  bool all = true;
  VXFileSystem* files = m_pEngine->FileSystem();
  for (const SReadOnlyRec& record : m_readOnly) {
    // The location is resolved anew from the id and was not stored, so the path is the one the
    // catalogue holds now.
    CRKURI location;
    if (m_pEngine->GetFileURI(record.fileId, location) != kTaskFileSuccess) {
      all = false;
      continue;
    }
    if (!files->SetReadOnly(TaskFileWinPath(location), record.readOnly)) all = false;
    m_pEngine->EQAdd(kTaskFileEventGroup, kTaskFileEventReadOnly, record.fileId, 0, nullptr, nullptr, 0);
  }
  return all;
}

bool CRKTaskFile::UndoRelocate() {
  const auto& entries = m_pProtocol->protocol.Entries();
  if (entries.empty()) return true;
  CRKTaskTransaction transaction(m_pEngine, false, u"bool CRKTaskFile::Undo()", __LINE__);
  if (!transaction.Begin()) {
    if (CTZLLogfile* log = Log())
      log->AddError(kTaskFileNoTransaction, u"The transaction did not begin", __LINE__, RK_SOURCE_FILE);
    return false;
  }
  // Relocate adds one entry for its one file, so the first entry is all there is to reverse.
  const CRKEngine5::SFileOpProtocolEntry& entry = entries.front();
  if (entry.ids.empty()) return false;
  UINT moved = 0;
  // Moves the record back to the former folder. A null name is passed when the relocation changed
  // only the folder, as entry.name is then empty.
  const DWORD code = m_pEngine->MoveFileW(entry.id, entry.ids.front(), moved,
                                          entry.name.IsEmpty() ? nullptr : entry.name.GetString(), true, true);
  return code == kTaskFileSuccess && transaction.Commit();
}

bool CRKTaskFile::UndoTransforms() {
  const auto& entries = m_pProtocol->protocol.Entries();
  if (entries.empty()) return true;
  CRKTaskTransaction transaction(m_pEngine, false, u"bool CRKTaskFile::Undo()", __LINE__);
  if (!transaction.Begin()) {
    if (CTZLLogfile* log = Log())
      log->AddError(kTaskFileNoTransaction, u"The transaction did not begin", __LINE__, RK_SOURCE_FILE);
    return false;
  }
  for (const CRKEngine5::SFileOpProtocolEntry& entry : entries) {
    if (!entry.transforms) continue;
    // An entry whose saved list is empty passes null in place of an empty object. An entry without
    // any saved object was skipped above, which is a different case.
    const CRKFileTransform5* saved = entry.transforms->Transforms().empty() ? nullptr : entry.transforms.get();
    // Unlike the rename undo, one failure ends this branch before the commit. Only the catalogue
    // call is made for each file, so no disk step has to be matched by a partial commit.
    if (m_pEngine->SetFileTransforms(entry.id, saved, true) != kTaskFileSuccess) return false;
  }
  return transaction.Commit();
}
