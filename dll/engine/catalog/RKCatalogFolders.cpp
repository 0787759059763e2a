// Changes to the catalogue's folder records: adding, replacing, removing
// (with their files, and their sub-folders when asked), giving a folder a new
// location (which may move it in the tree or merge it into a catalogued
// folder), the category formulas that name folders, and the folders' last
// update time. A step whose store fails puts its records back as they were
// in memory.
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCatalogChange.h"
#include "win32/ScopeExit.h"
#include "win32/TimeZone.h"

namespace {

DWORD FoldersMap(int result) { return static_cast<DWORD>(CRKSQLite::MapRKERR(result)); }

[[noreturn]] void FoldersRaise(CTZLLogfile* log, DWORD code, int line) {
  if (log) log->AddError(code, line, RK_SOURCE_FILE);
  RKTHROW(code, 0);
}

void FoldersLogPlace(CTZLLogfile* log, const CRKFolder5& folder, int line) {
  if (log)
    log->AddFormat(u"  %s (%s %s)", 10, line, RK_SOURCE_FILE, folder.URI().AsString(), folder.MediaID(),
                   folder.MediaSerial());
}

// The location of a sub-folder once its parent lies at the given location.
CRKURI FoldersChildLocation(const CRKURI& parent, const CRKFolder5& child) {
  return CRKURI(parent.AsString() + child.URI().LastName(), true);
}

}  // namespace

bool CRKCatalog::TouchFolderFromDisk(CRKFolder5& folder) {
  FILETIME creation{}, access{}, write{};
  SYSTEMTIME utc{};
  if (!VXFileSystem::GetFolderTime(CString(folder.URI().WindowsPath()), creation, access, write) ||
      !FileTimeToSystemTime(&write, &utc))
    return false;
  utc.wMilliseconds = 0;
  folder.LastUpdate() = COleDateTime(utc);
  return true;
}

void CRKCatalog::TouchFolder(CRKFolder5& folder) {
  // A UTC field: without the folder on disk, the current UTC time.
  if (!TouchFolderFromDisk(folder)) folder.Touch();
}

void CRKCatalog::RestoreFolderRecords(const std::vector<CRKFolder5>& records) {
  CSingleLock lock(&m_cs, TRUE);
  for (const CRKFolder5& record : records)
    if (CRKFolder5* stored = GetFolder(record.Oid())) {
      *stored = record;
      MarkFolder(record.Oid());
    }
  SyncIndex();
  // Sets computed from the changed records are stale as well.
  InvalidateGroupCache();
}

void CRKCatalog::InternalAddFolder(UINT folderId, const CRKFolder5& folder) {
  CSingleLock lock(&m_cs, TRUE);
  if (FolderExists(folderId)) FoldersRaise(Log(), eResultAlreadyPresent, __LINE__);
  CRKFolder5 record(folder);
  record.Oid() = folderId;
  // An id that memory lacks has no row unless the row did not load: the
  // rollback notes of a new folder need no read of the table.
  if (!m_unreadableFolders.count(folderId)) JournalBefore(eStoreFolders, folderId, true);
  m_folders.emplace(folderId, record);
  MarkFolder(folderId);
  const DWORD stored = StoreFolder(folderId);
  if (stored != eResultSuccess) {
    DeleteRecord(eStoreFolders, folderId);
    m_folders.erase(folderId);
    FoldersRaise(Log(), stored, __LINE__);
  }
  // The row holds a good record again.
  m_unreadableFolders.erase(folderId);
  RaiseCounter(eIdFolder, folderId);
  if (record.ParentFolder() != 0) {
    if (CRKFolder5* parent = GetFolder(record.ParentFolder())) {
      const CRKFolder5 before = *parent;
      parent->AddChild(folderId);
      const DWORD connected = StoreFolder(record.ParentFolder());
      if (connected != eResultSuccess) {
        *parent = before;
        if (Log()) Log()->AddError(connected, __LINE__, RK_SOURCE_FILE);
      }
    }
  }
  ConnectChildren(folderId);
  CRKFolder5* added = GetFolder(folderId);
  if (added->Thumbnail() == 0 && !added->Files().empty()) {
    added->Thumbnail() = added->Files().front();
    const DWORD thumb = StoreFolder(folderId);
    if (thumb != eResultSuccess) {
      added->Thumbnail() = 0;
      if (Log()) Log()->AddError(thumb, __LINE__, RK_SOURCE_FILE);
    }
  }
}

DWORD CRKCatalog::AddFolder(const CRKFolder5& folder) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::AddFolder", __LINE__, RK_SOURCE_FILE);
  FoldersLogPlace(Log(), folder, __LINE__);
  return RecordChange(u"CRKCatalog::AddFolder", __LINE__, true, [&](CSQLiteTransaction&) -> DWORD {
    if (folder.Oid() == 0) return eResultNotFound;
    if (FolderExists(folder.Oid())) return eResultAlreadyPresent;
    InternalAddFolder(folder.Oid(), folder);
    return eResultSuccess;
  });
}

DWORD CRKCatalog::UpdateFolder(const CRKFolder5& folder, bool reconnect) {
  CTZLogfileMethodTracker tracker(Log(), 50, u"CRKCatalog::UpdateFolder", __LINE__, RK_SOURCE_FILE);
  return RecordChange(u"CRKCatalog::UpdateFolder", __LINE__, true, [&](CSQLiteTransaction&) -> DWORD {
    CRKFolder5* stored = GetFolder(folder.Oid());
    if (!stored) return eResultNotFound;
    const CRKFolder5 before = *stored;
    *stored = folder;
    stored->Touch();
    if (stored->Thumbnail() == 0 && !stored->Files().empty()) stored->Thumbnail() = stored->Files().front();
    // A record that could not be stored is not kept: memory stays what the database holds.
    const DWORD result = StoreFolder(folder.Oid());
    if (result != eResultSuccess) {
      *stored = before;
      return result;
    }
    if (reconnect) ConnectChildren(0);
    return eResultSuccess;
  });
}

DWORD CRKCatalog::SetFolderTime(UINT folderId, DATE lastUpdate) {
  CTZLogfileMethodTracker tracker(Log(), 50, u"CRKCatalog::SetFolderTime", __LINE__, RK_SOURCE_FILE);
  return RecordChange(u"CRKCatalog::SetFolderTime", __LINE__, true, [&](CSQLiteTransaction&) -> DWORD {
    CRKFolder5* stored = GetFolder(folderId);
    if (!stored) return eResultNotFound;
    const DATE before = stored->LastUpdate();
    TouchFolderNow(folderId, *stored);
    stored->LastUpdate() = lastUpdate;
    const DWORD result = StoreFolder(folderId);
    if (result != eResultSuccess) stored->LastUpdate() = before;
    return result;
  });
}

DWORD CRKCatalog::RemoveFolder(UINT folderId, bool recursive) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::RemoveFolder", __LINE__, RK_SOURCE_FILE);
  return RecordChange(u"CRKCatalog::RemoveFolder", __LINE__, true, [&](CSQLiteTransaction&) -> DWORD {
    CRKFolder5* folder = GetFolder(folderId);
    if (!folder)
      return m_unreadableFolders.count(folderId) ? RemoveUnreadableHeld(eIdFolder, folderId) : eResultNotFound;
    FoldersLogPlace(Log(), *folder, __LINE__);
    // The folders whose removal is under way above this one: a child list
    // that names one of them (a damaged tree that goes round) is not followed.
    m_removingFolders.insert(folderId);
    auto removing = plat::MakeScopeExit([&] { m_removingFolders.erase(folderId); });
    // Each file removed is stored as gone, so a later failure leaves the
    // folder with the files it still has, as the database does.
    while (!folder->Files().empty()) {
      const UINT first = folder->Files().front();
      const DWORD removed = RemoveFile(first);
      if (removed != eResultSuccess && removed != eResultNotFound) return removed;
      // A dangling id, or a file whose record names another folder, leaves the list here.
      if (!folder->Files().empty() && folder->Files().front() == first) folder->RemoveFileAt(0);
    }
    const std::vector<UINT> children = folder->Children();
    for (UINT child : children) {
      if (!FolderExists(child)) continue;
      if (m_removingFolders.count(child)) {
        CString text;
        text.Format(u"Folder %lu lists folder %lu, whose removal is under way: the folder tree goes round there",
                    static_cast<DWORD>(folderId), static_cast<DWORD>(child));
        if (Log()) Log()->AddError(eResultCycle, text.GetString(), __LINE__, RK_SOURCE_FILE);
        continue;
      }
      if (recursive) {
        const DWORD removed = RemoveFolder(child, true);
        if (removed != eResultSuccess) return removed;
        continue;
      }
      // A sub-folder that stays becomes a top-level folder: a parent id of a
      // folder that is gone would hide it from the tree.
      CRKFolder5* kept = GetFolder(child);
      kept->ParentFolder() = 0;
      const DWORD stored = StoreFolder(child);
      if (stored != eResultSuccess) {
        kept->ParentFolder() = folderId;
        return stored;
      }
    }
    const UINT parentId = folder->ParentFolder();
    if (CRKFolder5* parent = parentId != 0 ? GetFolder(parentId) : nullptr) {
      const CRKFolder5 before = *parent;
      parent->RemoveChild(folderId);
      const DWORD stored = StoreFolder(parentId);
      if (stored != eResultSuccess) {
        *parent = before;
        if (Log()) Log()->AddError(stored, __LINE__, RK_SOURCE_FILE);
        return stored;
      }
    }
    const DWORD deleted = FoldersMap(DeleteRecord(eStoreFolders, folderId));
    if (deleted != eResultSuccess) {
      if (Log()) Log()->AddError(deleted, __LINE__, RK_SOURCE_FILE);
      return deleted;
    }
    m_folders.erase(folderId);
    MarkFolder(folderId);
    // Formulas naming the folder would fail from now on: they are cleared.
    for (auto& [id, group] : m_groups) {
      if (!group.HasReference(folderId, CRKGroup5::eRefFolder)) continue;
      const CRKGroup5 before = group;
      CRKGroup5 cleared(group);
      cleared.InfixExpr().clear();
      cleared.StackExpr().clear();
      const DWORD updated = UpdateGroup(cleared);
      if (updated != eResultSuccess) {
        group = before;
        if (Log()) Log()->AddError(updated, __LINE__, RK_SOURCE_FILE);
      }
    }
    return eResultSuccess;
  });
}

DWORD CRKCatalog::RenameFolder(UINT folderId, const CRKURI& location, const CString& mediaId, DWORD mediaSerial) {
  CString serial;
  serial.Format(u"%lu", mediaSerial);
  return RenameFolder(folderId, location, mediaId, serial);
}

DWORD CRKCatalog::RenameFolder(UINT folderId, const CRKURI& location, const CString& mediaId,
                               const CString& mediaSerial) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::RenameFolder", __LINE__, RK_SOURCE_FILE);
  return RecordChange(u"CRKCatalog::RenameFolder", __LINE__, true, [&](CSQLiteTransaction&) -> DWORD {
    CRKFolder5* folder = GetFolder(folderId);
    if (!folder) return eResultNotFound;
    const UINT catalogued = LookupFolder(location, mediaId, mediaSerial);
    const CRKFolder5 before = *folder;

    if (catalogued == folderId) {
      // The same place: only a change of letter case is written.
      if (folder->URI().WindowsPath() == location.WindowsPath()) return eResultSuccess;
      folder->URI() = location;
      MarkFolder(folderId);
      ConnectChildren(folderId);
      const DWORD stored = StoreFolder(folderId);
      if (stored != eResultSuccess) *GetFolder(folderId) = before;
      return stored;
    }
    if (catalogued != 0) {
      CRKFolder5* target = GetFolder(catalogued);
      if (!target) {
        if (Log()) Log()->AddError(u"Target not found!", __LINE__, RK_SOURCE_FILE);
        return eResultNotFound;
      }
      return MergeFolderHeld(*folder, *target);
    }

    // A place not catalogued: the folder leaves its parent for the one that
    // contains the new place, if any. A failure puts back the records as
    // they were and stores the parents that were stored changed.
    folder->URI() = location;
    folder->MediaID() = mediaId;
    folder->MediaSerial() = mediaSerial;
    MarkFolder(folderId);
    std::vector<CRKFolder5> parents;
    auto undo = [&](DWORD code) {
      *GetFolder(folderId) = before;
      for (const CRKFolder5& parent : parents) {
        *GetFolder(parent.Oid()) = parent;
        StoreFolder(parent.Oid());
      }
      FoldersRaise(Log(), code, __LINE__);
    };
    const UINT oldParentId = folder->ParentFolder();
    if (CRKFolder5* oldParent = oldParentId != 0 ? GetFolder(oldParentId) : nullptr) {
      parents.push_back(*oldParent);
      oldParent->RemoveChild(folderId);
      const DWORD stored = StoreFolder(oldParentId);
      if (stored != eResultSuccess) undo(stored);
    }
    folder->ParentFolder() = 0;
    MarkFolder(folderId);
    const UINT newParentId = FindParentFolder(location, mediaId, mediaSerial, 0);
    if (newParentId != 0 && newParentId != folderId) {
      CRKFolder5* newParent = GetFolder(newParentId);
      if (!newParent) undo(eResultNotFound);
      folder->MediaID() = newParent->MediaID();
      folder->MediaSerial() = newParent->MediaSerial();
      folder->ParentFolder() = newParentId;
      MarkFolder(folderId);
      if (newParentId != oldParentId) parents.push_back(*newParent);
      newParent->AddChild(folderId);
      const DWORD stored = StoreFolder(newParentId);
      if (stored != eResultSuccess) undo(stored);
      // The ancestors changed below them; a walk longer than the folders goes round a cycle.
      size_t steps = 0;
      for (UINT up = newParentId; up != 0 && steps <= m_folders.size(); ++steps) {
        CRKFolder5* ancestor = GetFolder(up);
        if (!ancestor) break;
        const CRKFolder5 untouched = *ancestor;
        ancestor->Touch();
        const DWORD touched = StoreFolder(up);
        if (touched != eResultSuccess) {
          // The move goes on; memory keeps the time the file holds.
          *ancestor = untouched;
          if (Log()) Log()->AddError(touched, __LINE__, RK_SOURCE_FILE);
        }
        up = ancestor->ParentFolder();
      }
    }
    const std::vector<UINT> children = folder->Children();
    const CRKURI placed = folder->URI();
    const CString placedId = folder->MediaID();
    const CString placedSerial = folder->MediaSerial();
    for (UINT child : children) {
      const CRKFolder5* record = GetFolder(child);
      if (!record) continue;
      const DWORD moved = RenameFolder(child, FoldersChildLocation(placed, *record), placedId, placedSerial);
      if (moved != eResultSuccess && Log()) Log()->AddError(moved, __LINE__, RK_SOURCE_FILE);
    }
    ConnectChildren(folderId);
    // The folder itself not stored: when nothing stored it on the way (a
    // child's move or a connection stores it as their parent), its old
    // place comes back with its parents as they were; else memory keeps
    // what was stored last.
    const DWORD stored = StoreFolder(folderId);
    if (stored != eResultSuccess && ReloadFolder(folderId)) {
      const CRKFolder5* held = GetFolder(folderId);
      if (held->URI().AsString() == before.URI().AsString() && held->ParentFolder() == before.ParentFolder())
        undo(stored);
    }
    return stored;
  });
}

// The folder's files and sub-folders go to the catalogued target, then the
// folder itself goes. The caller holds the lock inside the transaction.
DWORD CRKCatalog::MergeFolderHeld(CRKFolder5& folder, CRKFolder5& target) {
  const UINT folderId = folder.Oid();
  const UINT targetId = target.Oid();
  const CRKFolder5 folderBefore = folder;
  const CRKFolder5 targetBefore = target;
  bool targetStored = false;
  // Everything back: both records, and each file's folder id, stored.
  auto undo = [&](DWORD code) {
    folder = folderBefore;
    target = targetBefore;
    MarkFolder(folderId);
    MarkFolder(targetId);
    if (targetStored) {
      const DWORD stored = StoreFolder(targetId);
      if (stored != eResultSuccess && Log()) Log()->AddError(stored, __LINE__, RK_SOURCE_FILE);
    }
    for (UINT fileId : folderBefore.Files()) {
      CRKCatFile5* file = GetFile(fileId);
      if (!file || file->Properties().FolderId == folderId) continue;
      file->Properties().FolderId = folderId;
      const DWORD stored = StoreFile(fileId);
      if (stored != eResultSuccess && Log()) Log()->AddError(stored, __LINE__, RK_SOURCE_FILE);
    }
    return code;
  };
  DWORD result = eResultSuccess;
  for (UINT fileId : folderBefore.Files()) {
    CRKCatFile5* file = GetFile(fileId);
    if (!file) continue;
    file->Properties().FolderId = targetId;
    target.AddFile(fileId);
    result = StoreFile(fileId);
    if (result != eResultSuccess) break;
  }
  if (result == eResultSuccess) result = StoreFolder(targetId);
  if (result != eResultSuccess) return undo(result);
  targetStored = true;
  folder.SetFiles({});
  folder.Thumbnail() = 0;
  // A folder that still lists the files in the database keeps them in memory too.
  result = StoreFolder(folderId);
  if (result != eResultSuccess) return undo(result);
  const CRKURI targetPlace = target.URI();
  const CString targetMediaId = target.MediaID();
  const CString targetSerial = target.MediaSerial();
  const std::vector<UINT> children = folder.Children();
  for (UINT child : children) {
    const CRKFolder5* record = GetFolder(child);
    if (!record) continue;
    result = RenameFolder(child, FoldersChildLocation(targetPlace, *record), targetMediaId, targetSerial);
    if (result != eResultSuccess) return result;
  }
  GetFolder(folderId)->Children().clear();
  return RemoveFolder(folderId, true);
}

DWORD CRKCatalog::MoveFolderReferences(UINT oldFolderId, UINT newFolderId) {
  CTZLogfileMethodTracker tracker(Log(), 10, u"CRKCatalog::MoveFolderReferences", __LINE__, RK_SOURCE_FILE);
  return RecordChange(u"CRKCatalog::MoveFolderReferences", __LINE__, true, [&](CSQLiteTransaction&) -> DWORD {
    for (auto& [id, group] : m_groups) {
      CRKGroup5 moved(group);
      if (!moved.UpdateFolderReference(*this, oldFolderId, newFolderId)) continue;
      // The category takes the record even when it cannot be stored: it gets its own back.
      const CRKGroup5 before = group;
      const DWORD stored = UpdateGroup(moved);
      if (stored != eResultSuccess) {
        group = before;
        if (Log()) Log()->AddError(stored, u"CRKCatalog::MoveFolderReferences", __LINE__, RK_SOURCE_FILE);
        return stored;
      }
    }
    return eResultSuccess;
  });
}
