// CRKTaskFolder (RKTasksFolder.h): folder operations on disk and in the
// catalogue through the engine, and their undo.
#include "src/app/tasks/RKTasksFolder.h"

#include <algorithm>
#include <utility>

#include "base/BitVector.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "base/VXStringHelper.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/fileops/RKEngine5FileOp.h"
#include "src/app/fileops/OrvidaFileOpUI.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskIds.h"
#include "ui/Dialogs.h"
#include "win32/FileApi.h"
#include "win32/Sync.h"

namespace {

// Runs the folder operations of one task and keeps what is needed to take them back. Each
// operation clears the undo flag, sets a title and a kind, and then calls the engine inside a
// guarded lambda that turns an exception into a failure code. Creating, renaming, copying and
// moving write their steps to the shared protocol in the task's state, while a property change
// keeps a whole folder record instead. Undo picks a routine by the stored kind; the routines that
// walk the whole protocol do so backwards. Deleting, removing and relocating leave the flag down,
// so those tasks cannot be undone.
constexpr DWORD kTaskFolderSuccess = 10001;
constexpr DWORD kTaskFolderException = 10002;
constexpr DWORD kTaskFolderDeclined = 10010;
constexpr DWORD kTaskFolderRefused = 10020;

// A macro and not a function, so that __LINE__ is the line of the operation that uses it. The name
// has to be a string literal because it is joined to the class prefix at compile time, and the
// variadic tail lets a lambda with commas in its body through. RemoveOrDelete and CopyOrMove
// choose their name at run time and so call RKTaskRun directly.
#define TASKFOLDER_RUN(name, failure, ...) \
  RKTaskRun(Log(), u"CRKTaskFolder::" name, RK_SOURCE_FILE, __LINE__, failure, __VA_ARGS__)

CString TaskFolderWinPath(const CRKURI& location) { return CString(location.WindowsPath().c_str()); }

// Takes the path by value, so the caller's string keeps its trailing backslash.
CString TaskFolderNoBackslash(CString path) {
  VXFileSystem::RemoveBackslash(path);
  return path;
}

// Accepts a null log and then does nothing. The line comes from the caller, so the entry points at
// the step that failed and not at this helper.
void TaskFolderLog(CTZLLogfile* log, const char16_t* text, const CString& path, int line) {
  if (log) log->AddFormat(u"%s: %s", 1, line, RK_SOURCE_FILE, text, path.GetString());
}

// The disk's folder rename merges into a folder that exists at the new
// path, so a place the user has taken since is never renamed onto.
bool TaskFolderRenameBack(CTZLLogfile* log, const CString& current, const CString& former, bool allowUndo, int line) {
  if (VXFileSystem::DirectoryExistsStatic(former) || VXFileSystem::FileExistsStatic(former)) {
    TaskFolderLog(log, u"Not renamed back, the former place is taken", former, line);
    return false;
  }
  // allowUndo goes straight to the disk rename: UndoRename passes true, the undo of a folder move
  // passes false.
  return VXFileSystem::RenameFolder(current, former, allowUndo);
}

// Windows refuses these as a whole name, also with an extension ("con.txt").
bool TaskFolderIsDeviceName(const CString& name) {
  // Only the part before the first dot counts, in upper case: "con.txt" becomes "CON" and
  // "com1.tar.gz" becomes "COM1", and both match.
  CString stem = name;
  if (const int dot = stem.Find(u'.'); dot >= 0) stem = stem.Left(dot);
  stem.MakeUpper();
  for (const char16_t* device : {u"CON", u"PRN", u"AUX", u"NUL"})
    if (stem == device) return true;
  // The length test keeps longer names usable and makes the access to the fourth character valid:
  // "LPT9" is a device, while "COM10" has five characters and "COM0" has a digit below 1, so both
  // are plain names.
  return stem.GetLength() == 4 && (stem.Left(3) == u"COM" || stem.Left(3) == u"LPT") && stem[3] >= u'1' &&
         stem[3] <= u'9';
}

}  // namespace

// Defined here so that the header needs neither the engine's protocol type nor the full folder
// record. The protocol feeds the undo of create, copy, move and rename; the saved record feeds
// only the undo of a property change.
struct CRKTaskFolder::SState {
  CRKEngine5::CRKEngine5FileOpProtocol protocol;
  std::unique_ptr<CRKFolder5> saved = std::make_unique<CRKFolder5>();
};

// The tick is read once per task, and every engine file operation of the task gets it as its
// stamp, so all folders of one batch carry the same value.
CRKTaskFolder::CRKTaskFolder(bool bInteractive)
    : CRKTaskBase(rktask::kIdFolder, u"VXR_TASKMAN_FOLDER_GENERIC", bInteractive),
      m_nStartTick(GetTickCount64()),
      m_time(COleDateTime::GetCurrentTime()),
      m_pState(std::make_unique<SState>()) {
  m_bCanUndo = false;
  m_bCanRedo = false;
}

// The destructor has to be defined in this file, because SState is an incomplete type in the
// header and unique_ptr can only delete a complete one.
CRKTaskFolder::~CRKTaskFolder() {
  try {
    m_pState.reset();
  } catch (...) {
    if (CTZLLogfile* log = Log()) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

bool CRKTaskFolder::IsPlainFolderName(const CString& strName) {
  // The empty name must be refused first, since the test of the last character below reads at
  // length minus one.
  if (strName.IsEmpty() || strName == u"." || strName == u"..") return false;
  if (strName.FindOneOf(u"\\/:*?\"<>|") >= 0) return false;
  for (int i = 0; i < strName.GetLength(); ++i)
    if (strName[i] < 0x20) return false;
  const char16_t last = strName[strName.GetLength() - 1];
  return last != u'.' && last != u' ' && !TaskFolderIsDeviceName(strName);
}

bool CRKTaskFolder::IsFullFolderPath(const CString& strPath) {
  std::vector<CString> parts;
  int start = 0;
  // A drive path needs at least its three characters "X:\", with an ASCII letter. Something like
  // "C:photos" fails here because it depends on the current folder of that drive.
  if (strPath.GetLength() >= 3 && strPath[1] == u':' && strPath[2] == u'\\' &&
      ((strPath[0] >= u'A' && strPath[0] <= u'Z') || (strPath[0] >= u'a' && strPath[0] <= u'z'))) {
    start = 3;
  } else if (strPath.Left(2) == u"\\\\") {
    start = 2;
  } else {
    return false;
  }
  CString rest = strPath.Mid(start);
  // One trailing backslash is dropped, not more: of "C:\a\\" the rest is still "a\", whose empty
  // last part is refused below.
  if (rest.Right(1) == u"\\") rest = rest.Left(rest.GetLength() - 1);
  // Nothing after the prefix means a drive root such as "C:\", which is a full path; a bare "\\"
  // names no place.
  if (rest.IsEmpty()) return start == 3;
  int from = 0;
  // For "C:\a\b" the rest is "a\b": the first cut at 1 gives "a" and moves from to 2, then no cut
  // is found, so "b" is taken up to the length 3 and from becomes 4, which ends the loop. The
  // comparison includes the length itself, so that a closing backslash yields an empty part and
  // the path is refused.
  for (int cut = rest.Find(u'\\'); from <= rest.GetLength(); cut = rest.Find(u'\\', from)) {
    const int end = cut < 0 ? rest.GetLength() : cut;
    parts.push_back(rest.Mid(from, end - from));
    from = end + 1;
  }
  // A network path needs both server and share; "\\server" alone is no folder.
  if (start == 2 && parts.size() < 2) return false;
  for (const CString& part : parts)
    if (!IsPlainFolderName(part)) return false;
  return true;
}

DWORD CRKTaskFolder::GetMemorySize() const {
  // Grows with the recorded steps: a protocol of three entries adds 56 + 3 * 104 = 368 to the base
  // figure.
  return CRKTaskBase::GetMemorySize() + 56 + static_cast<DWORD>(ProtocolSize() * 104);
}

size_t CRKTaskFolder::ProtocolSize() const { return m_pState->protocol.Entries().size(); }

// Sets the kind that Undo later switches on. It runs before the work, so a failed operation has a
// kind as well; only the undo flag tells whether there is something to take back.
void CRKTaskFolder::Begin(LPCWSTR lpszTitle, UINT nKind) {
  SetName(lpszTitle);
  m_nKind = nKind;
  m_time = COleDateTime::GetCurrentTime();
}

// Makes every missing level of each path on disk, then registers it in the catalogue, and records
// it only when both worked. pNewIds follows the levels and not the names: a name already in the
// catalogue adds no id, while "2024\Trip" can add two.
DWORD CRKTaskFolder::CreateFolders(UINT nParent, const std::vector<CString>& names, std::vector<UINT>* pNewIds) {
  m_bCanUndo = false;
  const DWORD result = TASKFOLDER_RUN(u"CreateFolders", kTaskFolderException, [&]() -> DWORD {
    SetName(u"VXR_TASKMAN_FOLDER_CREATE");
    const VXFileSystem::VXFSMonitorDisabler monitor(m_pEngine->FileSystem(), false);
    const CRKBusyScope busy = Busy();
    m_nKind = eKindCreate;
    m_time = COleDateTime::GetCurrentTime();
    CRKFolder5 parent;
    const DWORD found = m_pEngine->GetFolder(nParent, &parent);
    if (found != kTaskFolderSuccess) return found;
    CString base = TaskFolderWinPath(parent.URI());
    VXFileSystem::AppendBackslash(base);
    DWORD last = kTaskFolderSuccess;
    for (const CString& name : names) {
      // With a parent at "D:\Photos\" the name "2024\Trip" becomes "D:\Photos\2024\Trip", while
      // "E:\Scans" or a name holding two backslashes in a row is taken as it is.
      CString path = (name.Find(u':') < 0 && name.Find(u"\\\\") < 0) ? base + name : name;
      path.Trim();
      CString asFolder = path;
      VXFileSystem::AppendBackslash(asFolder);
      // The catalogue is asked with a trailing backslash here and for each level below; the disk
      // calls use the form without one.
      if (m_pEngine->GetFolderOid(asFolder, nullptr, 0) != 0) continue;
      std::vector<CString> parts;
      VXStringHelper::Split(path, u"\\", parts, true);
      // Splitting a network path leaves empty parts for its leading backslashes. They have to go,
      // because the loop counts on part 0 being the drive or server and part 1 the share.
      parts.erase(std::remove_if(parts.begin(), parts.end(), [](const CString& p) { return p.IsEmpty(); }),
                  parts.end());
      const bool network = path.Left(2) == u"\\\\";
      CString partial;
      for (size_t i = 0; i < parts.size(); ++i) {
        if (i == 0)
          partial = network ? CString(u"\\\\") + parts[0] : parts[0];
        else
          partial += CString(u"\\") + parts[i];
        // A network path's server and share cannot be made.
        if (network && i < 2) continue;
        CString candidate = partial;
        // A bare drive such as "D:" has two characters and means the current folder of that drive,
        // so it becomes "D:\" before it is looked up. A short first part without a colon is no
        // place of its own and is only carried into the next level.
        if (candidate.GetLength() < 3) {
          if (candidate.Find(u':') < 0) continue;
          candidate += u"\\";
        }
        CString candidateFolder = candidate;
        VXFileSystem::AppendBackslash(candidateFolder);
        // The order matters: catalogue, then disk, and the creation last. A level gets past this
        // line only when this call has just made it, so a folder that was there before never
        // enters the protocol and Undo never removes it.
        if (m_pEngine->GetFolderOid(candidateFolder, nullptr, 0) != 0 ||
            VXFileSystem::DirectoryExistsStatic(candidate) || !VXFileSystem::CreateDirectoryW(candidate))
          continue;
        UINT id = 0;
        last = m_pEngine->AddFolder(candidateFolder, id);
        if (last == kTaskFolderSuccess) {
          // The entry keeps the id for the catalogue and the path for the disk, because UndoCreate
          // has to clear both. Parents are recorded before their children, which is why that undo
          // walks backwards.
          CRKEngine5::SFileOpProtocolEntry entry;
          entry.kind = CRKEngine5::eFileOpEntryFolderAdded;
          entry.id = id;
          entry.source = CRKURI(candidateFolder, true);
          m_pState->protocol.Add(std::move(entry));
          if (pNewIds) pNewIds->push_back(id);
        } else {
          // Just made and still empty: nothing of the user's goes with it.
          ::RemoveDirectoryW(TaskFolderNoBackslash(candidate).GetString());
        }
      }
      if (last != kTaskFolderSuccess) break;
    }
    return last;
  });
  // A failure part of the way through still leaves the task undoable when the protocol holds
  // folders that were made. A success that made nothing is undoable too, and its undo walks an
  // empty protocol and answers true.
  m_bCanUndo = result == kTaskFolderSuccess || ProtocolSize() > 0;
  return result;
}

DWORD CRKTaskFolder::RenameFolder(UINT nFolder, const CString& strNewName) {
  m_bCanUndo = false;
  const DWORD result = TASKFOLDER_RUN(u"RenameFolder", kTaskFolderException, [&]() -> DWORD {
    const CRKBusyScope busy = Busy();
    Begin(u"VXR_TASKMAN_FOLDER_RENAME", eKindRename);
    return m_pEngine->FileOpRenameFolder(nFolder, strNewName, nullptr, static_cast<__int64>(m_nStartTick), 0,
                                         &m_pState->protocol);
  });
  // Needs a recorded step as well as success, because UndoRename works from the first protocol
  // entry.
  m_bCanUndo = result == kTaskFolderSuccess && ProtocolSize() > 0;
  return result;
}

// Compares file counts per folder and stops at the first one that differs, so the question names
// files of that folder only. An exception answers false, which the caller treats as declined, so a
// failed check never lets a deletion through.
bool CRKTaskFolder::ConfirmExternalFiles(const std::vector<UINT>& folderIds, CWnd* pParent) {
  return TASKFOLDER_RUN(u"ConfirmExternalFiles", false, [&] {
    std::vector<VXFSFile> disk;
    bool differs = false;
    for (UINT id : folderIds) {
      CRKFolder5 record;
      // A folder the catalogue cannot read has no location to scan and raises no question by
      // itself.
      if (m_pEngine->GetFolder(id, &record) != kTaskFolderSuccess) continue;
      CBitVector known;
      m_pEngine->GetFolderFiles(id, known, true);
      VXFSFolder tree;
      // Emptied for each folder, so that a failed scan leaves no files from the folder before it
      // and an empty list raises no question.
      disk.clear();
      if (m_pEngine->FileSystem()->ScanFolder(TaskFolderWinPath(record.URI()), VXFSFolder::LoadRecursive,
                                              {CString(u"*.*")}, false, tree, -1, nullptr))
        tree.Files(disk, true, false);
      if (!disk.empty() && disk.size() != known.Count()) {
        differs = true;
        break;
      }
    }
    if (!differs) return true;
    CString names;
    size_t count = 0;
    for (const VXFSFile& file : disk) {
      // The limit counts the unknown files and not the ones looked at: files the catalogue knows
      // are skipped without using up one of the six places.
      if (count == kMaxExternalNames) break;
      if (m_pEngine->GetFile(file.FullName(), 0) != 0) continue;
      if (count++) names += u", ";
      names += ShownName(file.Name());
    }
    CRKTaskDialogParams params;
    // Escaped for the message's markup here, so a name shows as it is on disk.
    params.SetParam(u"{0}", names);
    // A script's task keeps what the catalogue does not know.
    return ShowMessage(u"VXR_MSG_FILEOP_DELETE_FOLDER_EXTTFILES", pParent,
                       CRKResManager::kButtonYes | CRKResManager::kButtonNo, IDNO, &params) == IDYES;
  });
}

DWORD CRKTaskFolder::DeleteFolder(UINT nFolder, CWnd* pParent, bool bCancellable) {
  return RemoveOrDelete(true, {nFolder}, false, pParent, bCancellable, true, true);
}

DWORD CRKTaskFolder::DeleteFolders(const std::vector<UINT>& folderIds, CWnd* pParent) {
  return RemoveOrDelete(true, folderIds, false, pParent, true, false, false);
}

DWORD CRKTaskFolder::RemoveFolder(UINT nFolder, bool bKeepSubFolders, CWnd* pParent) {
  return RemoveOrDelete(false, {nFolder}, bKeepSubFolders, pParent, false, true, false);
}

DWORD CRKTaskFolder::RemoveFolders(const std::vector<UINT>& folderIds, bool bKeepSubFolders, CWnd* pParent) {
  return RemoveOrDelete(false, folderIds, bKeepSubFolders, pParent, false, false, false);
}

// The common body of the four delete and remove calls. The undo flag is cleared and never raised
// again, so neither way can be undone, even though a delete still writes its steps to the
// protocol.
DWORD CRKTaskFolder::RemoveOrDelete(bool bDelete, const std::vector<UINT>& folderIds, bool bKeepSubFolders,
                                    CWnd* pParent, bool bCancellable, bool bMarquee, bool bShowError) {
  m_bCanUndo = false;
  return RKTaskRun(
      Log(), bDelete ? u"CRKTaskFolder::DeleteFolders" : u"CRKTaskFolder::RemoveFolders", RK_SOURCE_FILE, __LINE__,
      kTaskFolderException, [&]() -> DWORD {
        const CRKBusyScope busy = Busy();
        if (bDelete)
          Begin(u"VXR_TASKMAN_FOLDER_DELETE", eKindDelete);
        else
          Begin(u"VXR_TASKMAN_FOLDER_REMOVE", eKindRemove);
        if (folderIds.empty()) return kTaskFolderSuccess;
        // Asked before the progress window opens and before anything is touched, so a "no" leaves
        // disk and catalogue as they were. Removing from the catalogue leaves the disk alone and
        // needs no question.
        if (bDelete && !ConfirmExternalFiles(folderIds, pParent)) return kTaskFolderDeclined;
        COrvidaFileOpUI ui(m_pEngine, bCancellable ? COrvidaFileOpUI::kCancellable : 0, pParent, bMarquee);
        ui.BatchBegin(bDelete ? CRKEngine5::eFileOpBatchDeleteFolder : CRKEngine5::eFileOpBatchRemoveFolder);
        DWORD result = kTaskFolderSuccess;
        for (size_t i = 0; i < folderIds.size(); ++i) {
          result = bDelete ? m_pEngine->FileOpDeleteFolder(folderIds[i], &ui, static_cast<__int64>(m_nStartTick), 0,
                                                           &m_pState->protocol)
                           : m_pEngine->RemoveFolder(folderIds[i], bKeepSubFolders);
          // Stops at the first failure; the folders handled before it stay deleted or removed.
          if (result != kTaskFolderSuccess) break;
          // The figure is the share before the current folder: with four folders it reports 0, 25,
          // 50 and 75, never 100. A single folder reports no progress.
          if (folderIds.size() > 1) ui.BatchProgress(static_cast<int>(i * 100 / folderIds.size()), nullptr);
        }
        ui.BatchEnd();
        // Comes after BatchEnd, so the message does not appear while the batch is still open.
        if (bShowError && result != kTaskFolderSuccess) ShowFailure(result, pParent);
        return result;
      });
}

DWORD CRKTaskFolder::CopyFolders(const std::vector<UINT>& folderIds, UINT nTarget, CWnd* pParent) {
  return CopyOrMove(true, folderIds, nTarget, pParent);
}

DWORD CRKTaskFolder::MoveFolders(const std::vector<UINT>& folderIds, UINT nTarget, CWnd* pParent) {
  return CopyOrMove(false, folderIds, nTarget, pParent);
}

// The common body of copying and moving, which differ only in title, kind and engine call. All
// folders write into one protocol, so a single Undo takes back the whole batch.
DWORD CRKTaskFolder::CopyOrMove(bool bCopy, const std::vector<UINT>& folderIds, UINT nTarget, CWnd* pParent) {
  m_bCanUndo = false;
  const DWORD result = RKTaskRun(
      Log(), bCopy ? u"CRKTaskFolder::CopyFolders" : u"CRKTaskFolder::MoveFolders", RK_SOURCE_FILE, __LINE__,
      kTaskFolderException, [&]() -> DWORD {
        const CRKBusyScope busy = Busy();
        if (bCopy)
          Begin(u"VXR_TASKMAN_FOLDER_COPY", eKindCopy);
        else
          Begin(u"VXR_TASKMAN_FOLDER_MOVE", eKindMove);
        COrvidaFileOpUI ui(m_pEngine, COrvidaFileOpUI::kCancellable, pParent, false);
        ui.BatchBegin(bCopy ? CRKEngine5::eFileOpBatchCopyFolder : CRKEngine5::eFileOpBatchMoveFolder);
        DWORD code = kTaskFolderSuccess;
        const __int64 stamp = static_cast<__int64>(m_nStartTick);
        for (size_t i = 0; i < folderIds.size(); ++i) {
          code = bCopy ? m_pEngine->FileOpCopyFolder(folderIds[i], nTarget, nullptr, &ui, stamp, 0, &m_pState->protocol)
                       : m_pEngine->FileOpMoveFolder(folderIds[i], nTarget, nullptr, &ui, stamp, 0, &m_pState->protocol);
          if (code != kTaskFolderSuccess) break;
          // A cancel keeps what is done: that much can be undone.
          if (ui.Aborted()) break;
          ui.BatchProgress(static_cast<int>(i * 100 / folderIds.size()), nullptr);
        }
        ui.BatchEnd();
        return code;
      });
  // A cancel that comes with a success code leaves the task undoable for the folders already done.
  // A run that recorded no step has nothing to take back and stays off the undo stack.
  m_bCanUndo = result == kTaskFolderSuccess && ProtocolSize() > 0;
  return result;
}

DWORD CRKTaskFolder::RelocateFolder(UINT nFolder, CString& strLocation, CWnd* pParent) {
  m_bCanUndo = false;
  return TASKFOLDER_RUN(u"RelocateFolder", kTaskFolderException, [&]() -> DWORD {
    Begin(u"VXR_TASKMAN_FOLDER_MOVE", eKindMove);
    if (strLocation.IsEmpty()) {
      if (!m_bInteractive) return kTaskFolderException;
      // The relocation dialog comes with the program's folder dialogs.
      if (CTZLLogfile* log = Log())
        log->AddWarning(u"The relocation dialog is not available: nothing relocated", 1, __LINE__, RK_SOURCE_FILE);
      return kTaskFolderDeclined;
    }
    const CRKBusyScope busy = Busy();
    COrvidaFileOpUI ui(m_pEngine, 0, pParent, true);
    ui.BatchBegin(CRKEngine5::eFileOpBatchRelocateFolder);
    VXFileSystem::SVolumeInfo volume;
    // The volume is looked up before the catalogue is changed, since the engine stores its name
    // and serial number with the new location. The early return has to close the batch itself.
    if (!m_pEngine->FileSystem()->GetVolumeInfo(strLocation, volume)) {
      ui.BatchEnd();
      TaskFolderLog(Log(), u"The volume of the location is unknown", strLocation, __LINE__);
      return kTaskFolderRefused;
    }
    CString medium = volume.m_strVolumeName;
    medium.MakeUpper();
    const DWORD code =
        m_pEngine->MoveFolder(nFolder, CRKURI(strLocation, true), medium.GetString(), volume.m_dwSerialNumber);
    ui.BatchEnd();
    if (code != kTaskFolderSuccess) ShowFailure(code, pParent);
    return code;
  });
}

// Changes nothing by itself: it must run before the caller stores the new properties, or the saved
// record would already hold them.
DWORD CRKTaskFolder::UpdateProperties(UINT nFolder) {
  m_bCanUndo = false;
  const DWORD result = TASKFOLDER_RUN(u"UpdateProperties", kTaskFolderException, [&]() -> DWORD {
    const CRKBusyScope busy = Busy();
    Begin(u"VXR_TASKMAN_FOLDER_UPDATE", eKindProperties);
    return m_pEngine->GetFolder(nFolder, m_pState->saved.get());
  });
  m_bCanUndo = result == kTaskFolderSuccess;
  return result;
}

bool CRKTaskFolder::Undo() {
  return TASKFOLDER_RUN(u"Undo", false, [&] {
    const CRKBusyScope busy = Busy();
    const CRKTaskQueuePause pause(m_pEngine, true);
    const VXFileSystem::VXFSMonitorDisabler monitor(m_pEngine->FileSystem(), false);
    // Each case returns from inside the lambda, so the busy state, the queue pause and the monitor
    // guard last until the chosen routine has finished.
    switch (m_nKind) {
      case eKindCreate: return UndoCreate();
      case eKindCopy: return UndoCopyOrMove(true);
      case eKindMove: return UndoCopyOrMove(false);
      case eKindRename: return UndoRename();
      case eKindProperties: return UndoProperties();
      default: return true;
    }
  });
}

// The deepest first: a folder goes only when it is empty, so a folder that
// holds anything the user put there since stays, with every folder above it.
bool CRKTaskFolder::UndoCreate() {
  bool all = true;
  const auto& entries = m_pState->protocol.Entries();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (it->kind != CRKEngine5::eFileOpEntryFolderAdded) continue;
    const CString path = TaskFolderNoBackslash(TaskFolderWinPath(it->source));
    // A folder already gone from disk counts as undone: only its catalogue entry is left to
    // remove, and the result stays true.
    if (!VXFileSystem::DirectoryExistsStatic(path)) {
      if (m_pEngine->FolderExists(it->id)) m_pEngine->RemoveFolder(it->id, false);
      continue;
    }
    // RemoveDirectoryW refuses a folder that is not empty, and this refusal is what protects later
    // files. The disk goes first, so a folder that stays on disk also stays in the catalogue.
    if (!::RemoveDirectoryW(path.GetString())) {
      TaskFolderLog(Log(), u"The folder holds files since its creation and stays", path, __LINE__);
      all = false;
      continue;
    }
    if (m_pEngine->FolderExists(it->id) && m_pEngine->RemoveFolder(it->id, false) != kTaskFolderSuccess) all = false;
  }
  return all;
}

// The last step first, so files leave a folder before the folder goes.
// A copy's undo stops at the first step that fails; a move's goes on.
bool CRKTaskFolder::UndoCopyOrMove(bool bCopy) {
  bool all = true;
  const auto& entries = m_pState->protocol.Entries();
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    bool ok = true;
    switch (it->kind) {
      case CRKEngine5::eFileOpEntryFileMoved: {
        CRKURI current;
        const CString former = TaskFolderWinPath(it->source);
        // In an entry for a moved file the first of the ids is the destination handed to the
        // engine for the way back, so an entry without one cannot be undone.
        ok = !it->ids.empty() && m_pEngine->GetFileURI(it->id, current) == kTaskFolderSuccess;
        if (ok) {
          // The former folder may be gone by now, so it is made again. The result is not looked
          // at, because the move that follows decides whether the step worked.
          VXFileSystem::CreateDirectoryW(VXFileSystem::GetPathFromFileName(former));
          // A file at the former place since then stays.
          ok = VXFileSystem::MoveFileW(TaskFolderWinPath(current), former, true);
          if (!ok) TaskFolderLog(Log(), u"Not moved back, the place is taken", former, __LINE__);
        }
        UINT moved = 0;
        // The catalogue follows only after the file is back on disk; a move that was refused
        // leaves its entry at the current place.
        ok = ok && m_pEngine->MoveFileW(it->id, it->ids.front(), moved, nullptr, false, false) == kTaskFolderSuccess;
        break;
      }
      case CRKEngine5::eFileOpEntryFileCopied: {
        CRKURI copy;
        // Here the first id is the copy itself, not a destination. Its path has to be read before
        // the catalogue entry goes, and the entry goes only once the file is deleted.
        ok = !it->ids.empty() && m_pEngine->GetFileURI(it->ids.front(), copy) == kTaskFolderSuccess &&
             VXFileSystem::DeleteFileW(TaskFolderWinPath(copy), false) &&
             m_pEngine->RemoveFile(it->ids.front(), true, true) == kTaskFolderSuccess;
        break;
      }
      case CRKEngine5::eFileOpEntryFolderMoved: {
        CRKFolder5 record;
        ok = m_pEngine->GetFolder(it->id, &record) == kTaskFolderSuccess;
        const CString current = TaskFolderNoBackslash(TaskFolderWinPath(record.URI()));
        const CString former = TaskFolderNoBackslash(TaskFolderWinPath(it->source));
        // Skipped when the record could not be read, as the current path would then come from an
        // empty record.
        ok = ok && TaskFolderRenameBack(Log(), current, former, false, __LINE__);
        if (ok && m_pEngine->MoveFolder(it->id, it->source, record.MediaID().str(), record.MediaSerialDW()) !=
                      kTaskFolderSuccess) {
          // The catalogue refused the former location, so the disk rename is reversed to keep both
          // at the same place.
          VXFileSystem::RenameFolder(former, current, false);
          ok = false;
        }
        break;
      }
      case CRKEngine5::eFileOpEntryFolderAdded: {
        const CString path = TaskFolderNoBackslash(TaskFolderWinPath(it->source));
        ok = ::RemoveDirectoryW(path.GetString()) && m_pEngine->RemoveFolder(it->id, false) == kTaskFolderSuccess;
        if (!ok) TaskFolderLog(Log(), u"The folder holds files the task did not put there and stays", path, __LINE__);
        break;
      }
      default: break;
    }
    if (!ok) {
      all = false;
      if (bCopy) break;
    }
  }
  return all;
}

bool CRKTaskFolder::UndoRename() {
  const auto& entries = m_pState->protocol.Entries();
  if (entries.empty()) return true;
  // Only the first entry is used: its source is the path before the rename, while the current path
  // comes from the catalogue and not from the protocol.
  const CRKEngine5::SFileOpProtocolEntry& entry = entries.front();
  CRKFolder5 record;
  if (m_pEngine->GetFolder(entry.id, &record) != kTaskFolderSuccess) return false;
  const CString current = TaskFolderNoBackslash(TaskFolderWinPath(record.URI()));
  const CString former = TaskFolderNoBackslash(TaskFolderWinPath(entry.source));
  if (!TaskFolderRenameBack(Log(), current, former, true, __LINE__)) {
    TaskFolderLog(Log(), u"The folder could not get its former name back", former, __LINE__);
    return false;
  }
  if (m_pEngine->MoveFolder(entry.id, entry.source, record.MediaID().str(), record.MediaSerialDW()) ==
      kTaskFolderSuccess)
    return true;
  // As with a moved folder, the disk goes back to the current name when the catalogue does not
  // follow.
  VXFileSystem::RenameFolder(former, current, false);
  return false;
}

// Reads the folder as it is now and lays only the editable properties of the saved record over it,
// so a location that has changed since is not set back with them.
bool CRKTaskFolder::UndoProperties() {
  const CRKFolder5& saved = *m_pState->saved;
  CRKFolder5 record;
  if (m_pEngine->GetFolder(saved.Oid(), &record) != kTaskFolderSuccess) return false;
  record.SetFriendlyName(saved.FriendlyNameText());
  record.LastUpdate() = saved.LastUpdate();
  record.Comment() = saved.Comment();
  record.Thumbnail() = saved.Thumbnail();
  // The colour coding is a property the pane edits too; the other flag bits
  // (a pending scan) belong to what happened since.
  constexpr DWORD kOwnColours = 0x4 | 0x8;
  record.ColorCodeSettings() = saved.ColorCodeSettings();
  record.TextColor() = saved.TextColor();
  record.BackColor() = saved.BackColor();
  // With flags 0x15 now and 0x2A saved, the mask 0xC leaves 0x11 of the first and 0x8 of the
  // second, which gives 0x19.
  record.Flags() = (record.Flags() & ~kOwnColours) | (saved.Flags() & kOwnColours);
  return m_pEngine->SetFolder(&record, 0) == kTaskFolderSuccess;
}
