// Changes to the catalogue's file records: adding, replacing, removing,
// renaming, moving and copying, each keeping the folders' file lists and the
// categories' assigned files in step in memory and in the database. A step
// whose store fails puts its record back as it was in memory, so that memory
// holds what the database holds.
#include <algorithm>
#include <optional>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCatalogChange.h"

namespace {

constexpr UINT kFilesBitGrowth = 32;

DWORD FilesMap(int result) { return static_cast<DWORD>(CRKSQLite::MapRKERR(result)); }

[[noreturn]] void FilesRaise(CTZLLogfile* log, DWORD code, int line) {
  if (log) log->AddError(code, line, RK_SOURCE_FILE);
  RKTHROW(code, 0);
}

}  // namespace

void CRKCatalog::InternalAddFile(UINT fileId, UINT folderId, const CRKCatFile5& file) {
  CSingleLock lock(&m_cs, TRUE);
  CRKFolder5* folder = GetFolder(folderId);
  if (!folder) FilesRaise(Log(), eResultNotFound, __LINE__);
  CRKCatFile5 record(file);
  record.Oid() = fileId;
  record.Properties().FolderId = folderId;
  auto found = m_files.find(fileId);
  MarkFile(fileId);
  if (found == m_files.end()) {
    m_files.emplace(fileId, record);
    const DWORD stored = StoreFile(fileId);
    if (stored != eResultSuccess) {
      DeleteRecord(eStoreFiles, fileId);
      m_files.erase(fileId);
      DropFileIndex();
      FilesRaise(Log(), stored, __LINE__);
    }
    // The row holds a good record again.
    m_unreadableFiles.erase(fileId);
    RaiseCounter(eIdFile, fileId);
  } else {
    const CRKCatFile5 old = found->second;
    // A record taken into another folder leaves the list of the one it was
    // in: a file lies in one folder only.
    const UINT oldFolderId = old.Properties().FolderId;
    CRKFolder5* was = oldFolderId != folderId ? GetFolder(oldFolderId) : nullptr;
    if (was && std::find(was->Files().begin(), was->Files().end(), fileId) == was->Files().end()) was = nullptr;
    std::optional<CRKFolder5> wasBefore;
    if (was) {
      wasBefore = *was;
      was->RemoveFile(fileId);
      const DWORD left = StoreFolder(oldFolderId);
      if (left != eResultSuccess) {
        *was = *wasBefore;
        FilesRaise(Log(), left, __LINE__);
      }
    }
    found->second = record;
    const DWORD stored = StoreFile(fileId);
    if (stored != eResultSuccess) {
      m_files.find(fileId)->second = old;
      if (was) {
        *was = *wasBefore;
        StoreFolder(oldFolderId);
      }
      FilesRaise(Log(), stored, __LINE__);
    }
  }
  // A file added is one the next start loads: its format counts as used now.
  m_usedFormats.Set(record.Properties().Format, kFilesBitGrowth);
  if (folder->Thumbnail() == 0) {
    folder->Thumbnail() = fileId;
    if (StoreFolderForAdd(folderId) != eResultSuccess) folder->Thumbnail() = 0;
  }
}

DWORD CRKCatalog::AddFile(UINT folderId, const CRKCatFile5& file) {
  CTZLogfileMethodTracker tracker(Log(), 50, u"CRKCatalog::AddFile", __LINE__, RK_SOURCE_FILE);
  return RecordChange(u"CRKCatalog::AddFile", __LINE__, true, [&](CSQLiteTransaction&) -> DWORD {
    CRKFolder5* folder = GetFolder(folderId);
    if (!folder || file.Oid() == 0) return eResultNotFound;
    const UINT oid = file.Oid();
    InternalAddFile(oid, folderId, file);
    const CRKFolder5 before = *folder;
    folder->AddFile(oid);
    TouchFolderForAdd(folderId, *folder);
    const DWORD stored = StoreFolderForAdd(folderId);
    if (stored != eResultSuccess) {
      if (Log()) Log()->AddError(stored, __LINE__, RK_SOURCE_FILE);
      // The list as it was; a thumbnail the file became goes to the first file left.
      *folder = before;
      if (folder->Thumbnail() == oid) folder->Thumbnail() = folder->Files().empty() ? 0 : folder->Files().front();
      RemoveFile(oid);
      return stored;
    }
    return eResultSuccess;
  });
}

DWORD CRKCatalog::UpdateFile(const CRKCatFile5& file) {
  CTZLogfileMethodTracker tracker(Log(), 50, u"CRKCatalog::UpdateFile", __LINE__, RK_SOURCE_FILE);
  return RecordChange(u"CRKCatalog::UpdateFile", __LINE__, true, [&](CSQLiteTransaction&) -> DWORD {
    CRKCatFile5* stored = GetFile(file.Oid());
    if (!stored) return eResultNotFound;
    CRKFolder5* folder = GetFolder(file.Properties().FolderId);
    if (!folder) {
      if (Log()) Log()->AddWarning(u"Updated file without folder", 0, __LINE__, RK_SOURCE_FILE);
      return eResultSuccess;
    }
    // Only a record that is taken marks its format as used.
    m_usedFormats.Set(file.Properties().Format, kFilesBitGrowth);
    const DATE stamped = folder->LastUpdate();
    // Within a slice the folder's row is stored once, before the commit.
    TouchFolderNow(file.Properties().FolderId, *folder);
    DWORD result = StoreFolderForAdd(file.Properties().FolderId);
    if (result != eResultSuccess) {
      folder->LastUpdate() = stamped;
      return result;
    }
    const CRKCatFile5 old = *stored;
    *stored = file;
    result = StoreFile(file.Oid());
    if (result != eResultSuccess) *stored = old;
    return result;
  });
}

DWORD CRKCatalog::RemoveFile(UINT fileId) {
  CTZLogfileMethodTracker tracker(Log(), 50, u"CRKCatalog::RemoveFile", __LINE__, RK_SOURCE_FILE);
  return RecordChange(u"CRKCatalog::RemoveFile", __LINE__, true, [&](CSQLiteTransaction&) -> DWORD {
    const CRKCatFile5* file = GetFile(fileId);
    if (!file) return m_unreadableFiles.count(fileId) ? RemoveUnreadableHeld(eIdFile, fileId) : eResultNotFound;
    const UINT folderId = file->Properties().FolderId;
    std::optional<CRKFolder5> folderBefore;
    if (folderId == 0) {
      if (Log()) Log()->AddWarning(u"Unlinked file found", 0, __LINE__, RK_SOURCE_FILE);
    } else if (CRKFolder5* folder = GetFolder(folderId);
               folder && std::find(folder->Files().begin(), folder->Files().end(), fileId) != folder->Files().end()) {
      // Only a folder that lists the file changes and is stored.
      folderBefore = *folder;
      folder->RemoveFile(fileId);
      const DWORD stored = StoreFolder(folderId);
      if (stored != eResultSuccess) {
        *folder = *folderBefore;
        return stored;
      }
    }
    std::vector<UINT> leftGroups;
    for (auto& [id, group] : m_groups) {
      if (id == CRKGroup5::kRootId || group.RemoveImage(fileId) != eResultSuccess) continue;
      const DWORD stored = StoreGroup(id);
      if (stored != eResultSuccess) {
        group.Files().Set(fileId, kFilesBitGrowth);
        if (Log()) {
          Log()->AddError(stored, __LINE__, RK_SOURCE_FILE);
          Log()->AddWarning(u"Cannot update group after file remove!", 0, __LINE__, RK_SOURCE_FILE);
        }
        return stored;
      }
      leftGroups.push_back(id);
    }
    const DWORD deleted = FilesMap(DeleteRecord(eStoreFiles, fileId));
    if (deleted == eResultSuccess) {
      m_files.erase(fileId);
      DropFileIndex();
      MarkFile(fileId);
      return deleted;
    }
    // The record stays, as it stays in the table: it goes back into its
    // folder and categories, so that it does not drop out of sight.
    if (folderBefore) {
      *GetFolder(folderId) = *folderBefore;
      StoreFolder(folderId);
    }
    for (UINT id : leftGroups) {
      GetGroup(id)->Files().Set(fileId, kFilesBitGrowth);
      StoreGroup(id);
    }
    return deleted;
  });
}

// Nothing but the id is known of a record that did not load: every folder
// list (and, for a file, every category) that names it lets it go, then its
// row is deleted. A failed store puts back and stores again what was changed.
DWORD CRKCatalog::RemoveUnreadableHeld(EIdKind kind, UINT oid) {
  std::vector<CRKFolder5> folders;
  std::vector<UINT> groups;
  const auto undo = [&](DWORD code) {
    for (const CRKFolder5& folder : folders) {
      *GetFolder(folder.Oid()) = folder;
      StoreFolder(folder.Oid());
    }
    for (UINT id : groups) {
      GetGroup(id)->Files().Set(oid, kFilesBitGrowth);
      StoreGroup(id);
    }
    if (Log()) Log()->AddError(code, __LINE__, RK_SOURCE_FILE);
    return code;
  };
  for (auto& [id, folder] : m_folders) {
    const std::vector<UINT>& list = kind == eIdFile ? folder.Files() : folder.Children();
    if (std::find(list.begin(), list.end(), oid) == list.end()) continue;
    MarkFolder(id);
    folders.push_back(folder);
    if (kind == eIdFile)
      folder.RemoveFile(oid);
    else
      folder.RemoveChild(oid);
    const DWORD stored = StoreFolder(id);
    if (stored != eResultSuccess) return undo(stored);
  }
  for (auto& [id, group] : m_groups) {
    if (kind != eIdFile || id == CRKGroup5::kRootId || group.RemoveImage(oid) != eResultSuccess) continue;
    groups.push_back(id);
    const DWORD stored = StoreGroup(id);
    if (stored != eResultSuccess) return undo(stored);
  }
  const int slot = kind == eIdFile ? eStoreFiles : eStoreFolders;
  const int header = HeaderBeforeDelete(slot, oid);
  const DWORD deleted = FilesMap(header != 0 ? header : m_stores[slot].Delete(oid));
  JournalWritten({}, slot, oid, false);
  if (deleted != eResultSuccess) return undo(deleted);
  (kind == eIdFile ? m_unreadableFiles : m_unreadableFolders).erase(oid);
  return eResultSuccess;
}

DWORD CRKCatalog::RenameFile(UINT fileId, const CString& name) {
  CTZLogfileMethodTracker tracker(Log(), 50, u"CRKCatalog::RenameFile", __LINE__, RK_SOURCE_FILE);
  return RecordChange(u"CRKCatalog::RenameFile", __LINE__, true, [&](CSQLiteTransaction&) -> DWORD {
    CRKCatFile5* file = GetFile(fileId);
    if (!file) return eResultNotFound;
    CRKFolder5* folder = GetFolder(file->Properties().FolderId);
    if (!folder) {
      if (Log())
        Log()->AddWarning(u"Catalog::RenameFile: Failed to update folder for file", 0, __LINE__, RK_SOURCE_FILE);
      return eResultSuccess;
    }
    const DATE stamped = folder->LastUpdate();
    TouchFolder(*folder);
    DWORD result = StoreFolder(file->Properties().FolderId);
    if (result != eResultSuccess) {
      folder->LastUpdate() = stamped;
      return result;
    }
    const CString old = file->Properties().Name;
    file->Properties().Name = name;
    result = StoreFile(fileId);
    if (result != eResultSuccess) file->Properties().Name = old;
    return result;
  });
}

DWORD CRKCatalog::MoveFileW(UINT fileId, UINT targetFolderId, const CString& newName) {
  CTZLogfileMethodTracker tracker(Log(), 50, u"CRKCatalog::MoveFileW", __LINE__, RK_SOURCE_FILE);
  // Its scope commits only when every step was stored. Inside the open
  // slice's transaction the step joins the open scope and takes its own
  // below, under the lock, where it knows what it will write. Only the
  // calling thread begins or ends its transaction and its slice, so the
  // answer holds there still.
  const bool inSlice = SliceKeepsAlready();
  return RecordChange(u"CRKCatalog::MoveFileW", __LINE__, inSlice, [&](CSQLiteTransaction& transaction) -> DWORD {
    CRKCatFile5* file = GetFile(fileId);
    if (!file) return eResultNotFound;
    const UINT sourceId = file->Properties().FolderId;
    CRKFolder5* source = GetFolder(sourceId);
    CRKFolder5* target = GetFolder(targetFolderId);
    // A target that is not catalogued is reported, so that the file is put back on disk.
    if (!target) return eResultNotFound;
    if (!source) return eResultSuccess;
    CRKCatFile5 copy;
    const DWORD looked = LookupFile(fileId, copy);
    if (looked != eResultSuccess) RKTHROW(looked, 0);
    const CString name = newName.IsEmpty() ? copy.Properties().Name : newName;

    // While the slice keeps the folders' stores, a step that replaces no file
    // writes the file's row alone, and no store fails after it: a failed store
    // leaves nothing written, so the journal's frame of the step takes back
    // all it did, as an undone savepoint would. A file of that name in the
    // target (the file itself included, in its own folder) takes a savepoint.
    std::optional<CSQLiteTransaction> own;
    CSQLiteTransaction* scope = &transaction;
    std::optional<CJournalStep> step;
    if (inSlice) {
      if (FolderLookupFile(*target, name) == 0) {
        step.emplace(*this);
      } else {
        own.emplace(Connection(), false, u"CRKCatalog::MoveFileW", __LINE__);
        if (!own->BeginTrans(false, false)) return eResultUnexpected;
        scope = &*own;
      }
    }

    // What the rolled-back database will hold again: the records as they are
    // now. Of the folders only what the step changes is kept (their lists can
    // be long): the file's place in the source's list, whether the target's
    // list grew, their thumbnails and times; the whole target only before a
    // file it holds is replaced. Undone in the reverse order, which holds
    // when both are one folder.
    const DATE sourceTime = source->LastUpdate();
    const DATE targetTime = target->LastUpdate();
    const UINT sourceThumbnail = source->Thumbnail();
    const UINT targetThumbnail = target->Thumbnail();
    const auto listed = std::find(source->Files().begin(), source->Files().end(), fileId);
    const std::optional<size_t> sourcePlace =
        listed != source->Files().end() ? std::optional<size_t>(listed - source->Files().begin()) : std::nullopt;
    std::optional<CRKFolder5> targetBeforeReplace;
    bool targetGrew = false;
    std::optional<CRKCatFile5> replaced;
    std::vector<CRKGroup5> replacedGroups;
    auto restore = [&] {
      *GetFile(fileId) = copy;
      CRKFolder5& targetHeld = *GetFolder(targetFolderId);
      if (targetGrew) targetHeld.RemoveFileAt(targetHeld.Files().size() - 1);
      if (targetBeforeReplace) targetHeld = *targetBeforeReplace;
      CRKFolder5& sourceHeld = *GetFolder(sourceId);
      if (sourcePlace && sourceHeld.Files().size() >= *sourcePlace &&
          std::find(sourceHeld.Files().begin(), sourceHeld.Files().end(), fileId) == sourceHeld.Files().end())
        sourceHeld.InsertFileAt(*sourcePlace, fileId);
      sourceHeld.Thumbnail() = sourceThumbnail;
      sourceHeld.LastUpdate() = sourceTime;
      targetHeld.Thumbnail() = targetThumbnail;
      targetHeld.LastUpdate() = targetTime;
      if (replaced) {
        m_files.insert_or_assign(replaced->Oid(), *replaced);
        MarkFile(replaced->Oid());
      }
      for (const CRKGroup5& group : replacedGroups)
        if (CRKGroup5* held = GetGroup(group.Oid())) held->Files() = group.Files();
    };
    // Within the slice both folders are kept, their times read, once for
    // all the files it moves; a step in its own frame knows that it keeps.
    const auto touch = [&](UINT oid, CRKFolder5& folder) {
      if (step)
        LeaveFolderTimeDue(oid);
      else
        TouchFolderForMove(oid, folder);
    };
    const auto store = [&](UINT oid) { return step ? KeepFolder(oid) : StoreFolderForAdd(oid); };
    // The file's row may hold the step's write when a later step fails.
    bool fileWritten = false;
    try {
      source->RemoveFile(fileId);
      // The look-up below must not find the file in the folder it leaves.
      MarkFolder(sourceId);
      // Taking a file out of the source finds no other of the name in the target.
      const UINT other = step ? 0 : FolderLookupFile(*target, name);
      if (other != 0 && other != fileId) {
        targetBeforeReplace = *target;
        replaced = *GetFile(other);
        for (const auto& [id, group] : m_groups)
          if (id != CRKGroup5::kRootId && group.Files().Test(other)) replacedGroups.push_back(group);
        const DWORD removed = RemoveFile(other);
        if (removed != eResultSuccess) {
          if (Log()) Log()->AddError(removed, __LINE__, RK_SOURCE_FILE);
          RKTHROW(removed, 0);
        }
      }
      file->Properties().FolderId = targetFolderId;
      if (!newName.IsEmpty()) file->Properties().Name = newName;
      MarkFile(fileId);
      const size_t targetFiles = target->Files().size();
      target->AddFile(fileId);
      targetGrew = target->Files().size() > targetFiles;
      MarkFolder(targetFolderId);
      touch(targetFolderId, *target);
      DWORD stored = store(targetFolderId);
      if (stored != eResultSuccess) RKTHROW(stored, 0);
      fileWritten = true;
      stored = StoreFile(fileId);
      if (stored != eResultSuccess) {
        fileWritten = false;
        target->RemoveFile(fileId);
        targetGrew = false;
        store(targetFolderId);
        RKTHROW(stored, 0);
      }
      touch(sourceId, *source);
      stored = store(sourceId);
      if (stored != eResultSuccess) RKTHROW(stored, 0);
      if (!step && !scope->Commit()) RKTHROW(eResultUnexpected, 0);
    } catch (...) {
      restore();
      // Only memory running out fails the step after the file's row was
      // written: without a savepoint the row is written back as it was.
      if (step && fileWritten) StoreFile(fileId);
      throw;
    }
    if (step) step->Keep();
    return eResultSuccess;
  });
}

DWORD CRKCatalog::CopyFileW(UINT fileId, UINT targetFolderId, UINT& newFileId, const CString& newName,
                            std::optional<DATE> lastCacheUpdate) {
  CTZLogfileMethodTracker tracker(Log(), 50, u"CRKCatalog::CopyFileW", __LINE__, RK_SOURCE_FILE);
  newFileId = 0;
  UINT given = 0;
  const DWORD result = RecordChange(u"CRKCatalog::CopyFileW", __LINE__, true, [&](CSQLiteTransaction&) -> DWORD {
    const CRKCatFile5* file = GetFile(fileId);
    CRKFolder5* target = GetFolder(targetFolderId);
    if (!file || !target) return eResultNotFound;
    CRKCatFile5 copy(*file);
    if (!newName.IsEmpty()) copy.Properties().Name = newName;
    if (lastCacheUpdate) copy.Properties().LastCacheUpdate = *lastCacheUpdate;
    if (const UINT existing = FolderLookupFile(*target, copy.Properties().Name)) {
      copy.Oid() = existing;
      copy.Properties().FolderId = GetFile(existing)->Properties().FolderId;
      given = existing;
      return UpdateFile(copy);
    }
    given = GenerateFileOID();
    if (given == 0) return eResultUnexpected;
    copy.Oid() = given;
    const DWORD added = AddFile(targetFolderId, copy);
    if (added != eResultSuccess || !lastCacheUpdate) return added;
    // The update's touch of the folder, which the add's does not make; a
    // failed store of it leaves the folder's time and the copy as they are.
    const DATE stamped = target->LastUpdate();
    TouchFolderNow(targetFolderId, *target);
    if (StoreFolderForAdd(targetFolderId) != eResultSuccess) target->LastUpdate() = stamped;
    return eResultSuccess;
  });
  if (result == eResultSuccess) newFileId = given;
  return result;
}
