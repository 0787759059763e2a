// The engine's folder operations: folders renamed, deleted, copied and moved
// on disk and in the catalogue. A rename and a fast move take the folder
// whole; a copy and a slow move (another volume, or a folder of that name
// already at the target) walk the tree and hand its catalogued files to the
// file operations, so buddies, sidecars and prompts behave as for files.
#include <optional>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXFSFolder.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "engine/fileops/RKEngine5FileOp.h"
#include "engine/fileops/RKEngine5FileOpSteps.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/core/RKURI.h"
#include "engine/files/RKEngineVolumes.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "sq/RKSQLite.h"
#include "win32/Afx.h"
#include "win32/FileApi.h"
#include "win32/FolderNameScope.h"

namespace {

constexpr const char16_t* kFolderOpSource = u"RKEngine5FileOp";
constexpr DWORD kFolderOpSuccess = rk::kEngineSuccess;
constexpr DWORD kFolderOpFailed = rk::kEngineFailed;
constexpr DWORD kFolderOpCancelled = 10010;

using FolderOpUI = CRKEngine5::CRKEngine5FileOpUI;

CString FolderOpPath(const CRKURI& location) { return CString(location.WindowsPath().c_str()); }

CString FolderOpWithoutBackslash(CString path) {
  VXFileSystem::RemoveBackslash(path);
  return path;
}

// The frame of every folder operation: its method tracker, the refusal of a
// read-only database, the folder monitor held off when asked, and the guard
// that turns exceptions into result codes.
template <typename Body>
DWORD FolderOpFrame(CRKEngine5& engine, const char16_t* method, int line, bool holdMonitor, Body body) {
  CTZLLogfile* log = engine.Log();
  CTZLogfileMethodTracker tracker(log, 10, method, line, kFolderOpSource);
  if (engine.IsReadOnly()) return rk::kEngineReadOnly;
  // Before the transaction, as a file operation waits (the store's load
  // may need the write lock).
  engine.AwaitMetabase();
  std::optional<VXFileSystem::VXFSMonitorDisabler> monitor;
  if (holdMonitor) monitor.emplace(engine.FileSystem(), false);
  const DWORD result = rk::EngineGuard(log, line, body);
  if (result != kFolderOpSuccess) log->AddWarning(result, 5, line, kFolderOpSource);
  return result;
}

// Empty folders of the tree, deepest first; a folder that still holds
// anything stays where it is.
void FolderOpRemoveEmptyFolders(const VXFSFolder& tree) {
  for (const VXFSFolder& sub : tree.Subfolders()) FolderOpRemoveEmptyFolders(sub);
  ::RemoveDirectoryW(FolderOpWithoutBackslash(tree.URI()).GetString());
}

}  // namespace

// ---- rename and delete

DWORD CRKEngine5::FileOpRenameFolder(UINT folder, const CString& newName, CRKEngine5FileOpUI* /*ui*/,
                                     __int64 /*callerValue*/, UINT /*flags*/, CRKEngine5FileOpProtocol* protocol) {
  return FolderOpFrame(*this, u"CRKEngine5::FileOpRenameFolder", __LINE__, true, [&]() -> DWORD {
    // Nothing is renamed on disk without the transaction that keeps the catalogue in step.
    CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::FileOpRenameFolder", __LINE__);
    if (!transaction.BeginTrans()) return kFolderOpFailed;
    CRKFolder5 record;
    const DWORD found = GetFolder(folder, &record);
    if (found != kFolderOpSuccess) return found;
    const CString oldPath = FolderOpPath(record.URI());
    if (record.URI().LastName().empty() || oldPath.GetLength() <= 3) return eFolderOpNoName;

    // The new name stays in the parent: a name with a path in it renames nothing.
    if (!rk::FileOpIsPlainName(newName)) return eFolderOpRenameFailed;
    std::u16string text = CRKURI::StripTrailer(record.URI().AsString());
    text = text.substr(0, text.rfind(u'/') + 1) + newName.str();
    const CRKURI newLocation(text, true);
    const CString newPath = FolderOpPath(newLocation);
    if (newPath.Compare(oldPath.GetString()) == 0) return eFolderOpSameName;
    if (newLocation != record.URI() && VXFileSystem::DirectoryExistsStatic(newPath)) {
      m_log.AddWarning(u"Folder already exists", 1, __LINE__, kFolderOpSource);
      return eFolderOpRenameFailed;
    }
    if (!VXFileSystem::RenameFolder(oldPath, newPath, true)) return eFolderOpRenameFailed;
    const DWORD moved = MoveFolder(folder, newLocation, record.MediaID().str(), record.MediaSerialDW());
    if (moved != kFolderOpSuccess) {
      VXFileSystem::RenameFolder(newPath, oldPath, false);
      return moved;
    }
    transaction.Commit();
    rk::FileOpRecord(protocol, eFileOpEntryFolderRenamed, folder, record.URI(), newLocation);
    return kFolderOpSuccess;
  });
}

DWORD CRKEngine5::FileOpDeleteFolder(UINT folder, CRKEngine5FileOpUI* /*ui*/, __int64 /*callerValue*/,
                                     UINT /*flags*/, CRKEngine5FileOpProtocol* protocol) {
  return FolderOpFrame(*this, u"CRKEngine5::FileOpDeleteFolder", __LINE__, false, [&]() -> DWORD {
    CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler queue(m_updateQueue.get(), true, false);
    CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::FileOpDeleteFolder", __LINE__);
    if (!transaction.BeginTrans()) return kFolderOpFailed;
    CRKFolder5 record;
    const DWORD found = GetFolder(folder, &record);
    if (found != kFolderOpSuccess) return found;
    if (!VXFileSystem::DeleteFolder(FolderOpPath(record.URI()), true)) return eFolderOpDeleteFailed;
    const DWORD removed = RemoveFolder(folder, false);
    if (removed != kFolderOpSuccess) return removed;
    rk::FileOpRecord(protocol, eFileOpEntryFolderDeleted, folder, record.URI(), CRKURI());
    transaction.Commit();
    return kFolderOpSuccess;
  });
}

// ---- copy and move

DWORD CRKEngine5::FileOpCopyFolder(UINT folder, UINT targetParent, LPCWSTR targetPath, CRKEngine5FileOpUI* ui,
                                   __int64 callerValue, UINT flags, CRKEngine5FileOpProtocol* protocol) {
  return FolderOpFrame(*this, u"CRKEngine5::FileOpCopyFolder", __LINE__, true, [&]() -> DWORD {
    if (!ui) return kFolderOpFailed;
    CRKEngine5FileOpUI::CRKEngine5FileOpUIBatch batch(this, ui, eFileOpBatchCopyFolder);
    batch.BatchBegin();
    return FileOpProcessFolders(true, folder, targetParent, targetPath, ui, callerValue, flags, protocol);
  });
}

DWORD CRKEngine5::FileOpMoveFolder(UINT folder, UINT targetParent, LPCWSTR targetPath, CRKEngine5FileOpUI* ui,
                                   __int64 callerValue, UINT flags, CRKEngine5FileOpProtocol* protocol) {
  return FolderOpFrame(*this, u"CRKEngine5::FileOpMoveFolder", __LINE__, true, [&]() -> DWORD {
    if (!ui) return kFolderOpFailed;
    // The batch is made but not begun: a move shows no batch of its own.
    CRKEngine5FileOpUI::CRKEngine5FileOpUIBatch batch(this, ui, eFileOpBatchMoveFolder);
    CRKFolder5 source, target;
    // A folder cannot go into itself or below itself.
    if (GetFolder(folder, &source) == kFolderOpSuccess) {
      CString into;
      if (targetParent != 0 && GetFolder(targetParent, &target) == kFolderOpSuccess)
        into = FolderOpPath(target.URI());
      else if (targetParent == 0 && targetPath)
        into = targetPath;
      VXFileSystem::AppendBackslash(into);
      const CString from = FolderOpPath(source.URI());
      if (!into.IsEmpty() && into.GetLength() >= from.GetLength() &&
          into.Left(from.GetLength()).CompareNoCase(from.GetString()) == 0)
        return eFolderOpRenameFailed;
    }
    if (targetParent != 0 && GetFolder(folder, &source) == kFolderOpSuccess &&
        GetFolder(targetParent, &target) == kFolderOpSuccess) {
      const CString oldPath = FolderOpPath(source.URI());
      const CString newPath =
          FolderOpWithoutBackslash(FolderOpPath(target.URI())) + u"\\" + CString(source.URI().LastName().c_str());
      // A folder of that name at the target is merged into file by file; a
      // move to another volume fails here and goes the same way.
      if (!VXFileSystem::DirectoryExistsStatic(newPath) && VXFileSystem::RenameFolder(oldPath, newPath, false)) {
        const CRKURI newLocation(newPath, true);
        const DWORD moved = MoveFolder(folder, newLocation, target.MediaID().str(), target.MediaSerialDW());
        if (moved == kFolderOpSuccess) {
          rk::FileOpRecord(protocol, eFileOpEntryFolderMoved, folder, source.URI(), newLocation, {targetParent});
          rk::FileOpQueueFolder(*this, folder);
          rk::FileOpQueueFolder(*this, targetParent);
          return kFolderOpSuccess;
        }
        VXFileSystem::RenameFolder(newPath, oldPath, false);
      }
    }
    return FileOpProcessFolders(false, folder, targetParent, targetPath, ui, callerValue, flags, protocol);
  });
}

DWORD CRKEngine5::FileOpProcessFolders(bool copy, UINT folder, UINT targetParent, LPCWSTR targetPath,
                                       CRKEngine5FileOpUI* ui, __int64 callerValue, UINT flags,
                                       CRKEngine5FileOpProtocol* protocol) {
  CRKFolder5 source;
  DWORD found = GetFolder(folder, &source);
  if (found != kFolderOpSuccess) RKTHROW(found, 0);
  CString target;
  if (targetParent != 0) {
    CRKFolder5 record;
    found = GetFolder(targetParent, &record);
    if (found != kFolderOpSuccess) RKTHROW(found, 0);
    target = FolderOpPath(record.URI());
  } else {
    target = targetPath ? CString(targetPath) : CString();
  }
  VXFileSystem::AppendBackslash(target);

  const CString sourcePath = FolderOpPath(source.URI());
  // Every target name is looked up without regard to case: one listing of each folder for the whole walk.
  plat::FolderNameScope names;
  // Each drive's volume is asked once, not for every folder and file looked up.
  CEngineVolumes volumes;
  VXFSFolder tree;
  if (!tree.Load(m_fileSystem, sourcePath, VXFSFolder::LoadRecursive, {CString(u"*.*")}, false, 0, nullptr,
                 nullptr) ||
      (ui && ui->Aborted()))
    return kFolderOpSuccess;
  UINT count = 0;
  tree.GetFileCount(count, true);
  int done = 0;
  const DWORD result = FileOpProcessFolder(copy, &tree, folder, target, ui, callerValue, flags, done,
                                           static_cast<int>(count), protocol);
  if (copy || targetParent == 0 || result != kFolderOpSuccess) return result;

  // What the walk moved has left the source; what it did not move (files and
  // folders outside the catalogue) stays there with the folders holding it.
  FolderOpRemoveEmptyFolders(tree);
  std::vector<UINT> below;
  GetFolderChildren(folder, below);
  below.insert(below.begin(), folder);
  for (UINT id : below) {
    CRKFolder5 record;
    if (GetFolder(id, &record) != kFolderOpSuccess) continue;  // went with a folder above it
    if (VXFileSystem::DirectoryExistsStatic(FolderOpPath(record.URI()))) continue;
    RemoveFolder(id, false);
  }
  return result;
}

DWORD CRKEngine5::FileOpProcessFolder(bool copy, const VXFSFolder* folder, UINT folderId,
                                      const CString& targetParentPath, CRKEngine5FileOpUI* ui, __int64 callerValue,
                                      UINT flags, int& done, int total, CRKEngine5FileOpProtocol* protocol) {
  const CString target = targetParentPath + folder->Name() + u"\\";
  UINT targetId = GetFolderOid(target, nullptr, 0);
  rk::FileOpQueueFolder(*this, folderId);
  rk::FileOpQueueFolder(*this, targetId);
  if (ui) {
    VXEvent event;
    event.String1() = FolderOpWithoutBackslash(folder->URI());
    event.String2() = FolderOpWithoutBackslash(target);
    ui->BatchProgress(0, &event);
  }
  const bool existed = VXFileSystem::DirectoryExistsStatic(target);
  if (!existed && !VXFileSystem::CreateDirectoryW(target)) return eFolderOpCreateFailed;
  // A target folder outside the catalogue joins it, so the files arriving there stay catalogued.
  if (targetId == 0) {
    const DWORD added = AddFolder(target, targetId);
    if (added != kFolderOpSuccess) return added;
    rk::FileOpRecord(protocol, eFileOpEntryFolderAdded, targetId, CRKURI(target, true), CRKURI());
  }

  std::vector<UINT> files;
  for (const VXFSFile& file : folder->Files())
    if (const UINT id = GetFile(file.FullName(), 0); id != 0) files.push_back(id);
  if (!files.empty()) {
    // One commit for the level rather than one per file; what is done is kept also after a failure.
    rk::FileOpVolumeMoves moves;
    CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::FileOpProcessFolder", __LINE__);
    transaction.BeginTrans();
    // The level's folder rows and the ids' counter are stored once, before its commit.
    CRKCatalogSlice folders(m_catalog.get(), true);
    rk::FileOpJournal journal(*this, transaction, folders, moves);
    const DWORD result =
        FileOpProcessFiles(copy, files, target, ui, callerValue, flags, done, total, nullptr, protocol);
    // Rows that cannot be stored fail the level's files as a failed store of each would.
    const bool written = rk::FileOpWriteAndCommit(journal);
    if (!written || result != kFolderOpSuccess || (ui && ui->Aborted())) return kFolderOpCancelled;
  }
  for (const VXFSFolder& sub : folder->Subfolders()) {
    const UINT subId = GetFolderOid(sub.URI(), nullptr, 0);
    if (subId == 0) continue;  // outside the catalogue: not copied or moved
    const DWORD result = FileOpProcessFolder(copy, &sub, subId, target, ui, callerValue, flags, done, total, protocol);
    if (result != kFolderOpSuccess) return result;
  }
  return kFolderOpSuccess;
}
