// Changing file records through the engine: touching, adding, removing with
// their dependent data, renaming and moving. Each member raises the events
// that tell the views what changed, and appends the file's history.
#include <set>
#include <string>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFile.h"
#include "base/VXFileSystem.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/history/RKFileHistory.h"
#include "engine/history/RKTimeline.h"
#include "engine/core/RKURI.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/metabase/RKAnnoManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKQueryManager.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/RKSQLite.h"
#include "win32/Guid.h"

namespace {

// Update kinds of SetFile used here.
constexpr UINT kFileChangesTouched = 16;
constexpr UINT kFileChangesFolderContent = 8;
// SetQuelltarTags: the name after a rename; name and folder after a move.
constexpr UINT kFileChangesOwnTagsRenamed = 1;
constexpr UINT kFileChangesOwnTagsMoved = 3;
// The records of purged history: every event of the file.
constexpr ULONG kFileChangesPurgeAll = 4;

// The record's modification time from the file on disk, when it answers.
void FileChangesRefreshTime(CRKCatalog& catalog, CRKCatFile5& record) {
  CRKURI location;
  VXFSFile info;
  if (catalog.GetFileURI(record.Oid(), location) == rk::kEngineSuccess &&
      VXFileSystem::GetFileInformationStatic(CString(location.WindowsPath().c_str()), info))
    record.Properties().LastUpdated = info.UTCLastModified().m_dt;
}

// 10020 from a removal step means the thing was gone already.
bool FileChangesRemoved(DWORD result) { return result == rk::kEngineSuccess || result == rk::kEngineNotFound; }

}  // namespace

void CRKEngine5::AppendFileHistory(UINT fileId, int type, UINT secondId, LPCWSTR title) {
  if (!m_fileHistory) return;
  const CRKFileHistoryEvent event(fileId, static_cast<CRKFileHistoryEvent::EType>(type), 0, secondId, nullptr, title);
  m_fileHistory->AppendHistory(&event, false);
}

void CRKEngine5::SetDataGroupsPending() {
  if (m_dataGrouperManager) m_dataGrouperManager->SetGroupsPending();
}

DWORD CRKEngine5::TouchFile(UINT fileId, bool touchFolder) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::TouchFile", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return rk::kEngineReadOnly;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CRKCatFile5 record;
    const DWORD found = m_catalog->LookupFile(fileId, record);
    if (found != rk::kEngineSuccess) return found;
    FileChangesRefreshTime(*m_catalog, record);
    if (touchFolder) TouchFolder(record.Properties().FolderId);
    SetFile(&record, false, kFileChangesTouched);
    return found;
  });
}

DWORD CRKEngine5::TouchFiles(const std::vector<UINT>& fileIds, bool touchFolders) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::TouchFiles", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return rk::kEngineReadOnly;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(&m_db, false, u"DWORD CRKEngine5::TouchFiles(const std::vector<UINT>&, bool)",
                                   __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    DWORD last = rk::kEngineSuccess;
    std::set<UINT> folders;
    for (UINT fileId : fileIds) {
      CRKCatFile5 record;
      last = m_catalog->LookupFile(fileId, record);
      if (last != rk::kEngineSuccess) continue;
      folders.insert(record.Properties().FolderId);
      FileChangesRefreshTime(*m_catalog, record);
      SetFile(&record, false, kFileChangesTouched);
    }
    if (touchFolders)
      for (UINT folder : folders) TouchFolder(folder);
    if (last == rk::kEngineSuccess) transaction.Commit();
    return last;
  });
}

DWORD CRKEngine5::AddFile(CRKCatFile5* file) { return AddFile(file, false); }

DWORD CRKEngine5::AddFile(CRKCatFile5* file, bool undoneByCaller, bool knownNew) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::AddFile", __LINE__, RK_SOURCE_FILE);
  if (IsReadOnly()) return rk::kEngineReadOnly;
  if (!file) return rk::kEngineFailed;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    SetDataGroupsPending();
    const UINT folderId = file->Properties().FolderId;
    // Asked without a copy of the folder's record and its list of files.
    if (!m_catalog->FolderExists(folderId)) {
      m_log.AddError(u"Folder not found", __LINE__, RK_SOURCE_FILE);
      return rk::kEngineFolderUnknown;
    }
    CSQLiteTransaction transaction(&m_db, false, u"DWORD CRKEngine5::AddFile(CRKCatFile5*)", __LINE__);
    if (!(undoneByCaller ? transaction.BeginOrJoin() : transaction.BeginTrans(false, false))) return rk::kEngineFailed;
    // The write lock was held since the caller looked: no one added the name meanwhile.
    file->Oid() = knownNew && undoneByCaller ? 0 : LookupDiskFile(folderId, file->Properties().Name);
    if (file->Oid() != 0) {
      const DWORD result = m_catalog->UpdateFile(*file);
      if (result != rk::kEngineSuccess) return result;
      AppendFileHistory(file->Oid(), CRKFileHistoryEvent::eUpdated, 0, nullptr);
      if (!UpdateQueueBusy()) m_collectionManager->OnFileUpdate(file->Oid(), 0);
      if (CRKTimeline* timeline = Timeline()) timeline->OnFileUpdate(file->Oid(), 0);
      transaction.Commit();
      EQAdd(kEventGroup, eEventFileChanged, file->Oid(), 0, nullptr, nullptr, 0);
      EQAdd(kEventGroup, eEventFolderChanged, folderId, kFileChangesFolderContent, nullptr, nullptr, 0);
      return result;
    }
    file->Oid() = m_catalog->GenerateFileOID();
    if (file->Oid() == 0) return rk::kEngineUnexpected;
    CoCreateGuid(&file->Properties().Ltid);
    const DWORD result = m_catalog->AddFile(folderId, *file);
    if (result != rk::kEngineSuccess) return result;
    AppendFileHistory(file->Oid(), CRKFileHistoryEvent::eAdded, 0, nullptr);
    m_collectionManager->OnFileAdd(file->Oid());
    if (CRKTimeline* timeline = Timeline()) timeline->OnFileAdd(*file);
    m_relationManager->OnFileAdd(file->Oid(), 0);
    transaction.Commit();
    EQAdd(kEventGroup, eEventFileAdded, file->Oid(), folderId, nullptr, nullptr, 0);
    EQAdd(kEventGroup, eEventFolderChanged, folderId, kFileChangesFolderContent, nullptr, nullptr, 0);
    return result;
  });
}

DWORD CRKEngine5::RemoveFiles(const std::vector<UINT>& fileIds, bool withMetadata) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::RemoveFiles", __LINE__, RK_SOURCE_FILE);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(&m_db, false, u"DWORD CRKEngine5::RemoveFiles(const std::vector<UINT>&, bool)",
                                   __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    SetDataGroupsPending();
    DWORD result = rk::kEngineSuccess;
    std::vector<UINT> removed;
    removed.reserve(fileIds.size());
    size_t done = 0;
    for (UINT fileId : fileIds) {
      result = RemoveFile(fileId, withMetadata, false);
      if (result == rk::kEngineNotFound) result = rk::kEngineSuccess;
      if (result != rk::kEngineSuccess) break;
      removed.push_back(fileId);
      if (++done % 20 == 0) ScanProgressWhenDue();
    }
    // The files removed before a failure are out of memory already: they
    // stay removed in the file as well, taken out of the collections too.
    const DWORD collections = m_collectionManager->OnFileRemove(removed);
    if (collections != rk::kEngineSuccess) return collections;
    transaction.Commit();
    return result;
  });
}

DWORD CRKEngine5::RemoveFile(UINT fileId, bool withMetadata, bool withCollections) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::RemoveFile", __LINE__, RK_SOURCE_FILE);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    // The outer scope ends by its destructor; the inner one carries the work.
    CSQLiteTransaction outer(&m_db, true, u"DWORD CRKEngine5::RemoveFile(UINT, bool, bool)", __LINE__);
    if (!outer.BeginTrans(false, false)) return rk::kEngineFailed;
    SetDataGroupsPending();
    CSQLiteTransaction inner(&m_db, false, u"DWORD CRKEngine5::RemoveFile(UINT, bool, bool)", __LINE__);
    if (!inner.BeginTrans(false, false)) return rk::kEngineFailed;
    DWORD result = RemoveFileDependends(fileId, withMetadata, withCollections);
    if (!FileChangesRemoved(result)) return result;
    const UINT folder = GetFileFolder(fileId);
    result = m_catalog->RemoveFile(fileId);
    if (!FileChangesRemoved(result)) return result;
    TouchFolder(folder);
    inner.Commit();
    EQAdd(kEventGroup, eEventFileRemoved, fileId, 0, nullptr, nullptr, 0);
    EQAdd(kEventGroup, eEventFolderChanged, folder, kFileChangesFolderContent, nullptr, nullptr, 0);
    return rk::kEngineSuccess;
  });
}

DWORD CRKEngine5::RemoveFileDependends(UINT fileId, bool withMetadata, bool withCollections) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::RemoveFileDependends", __LINE__, RK_SOURCE_FILE);
  m_updateQueue->RemoveEntry(fileId, CRKEngineUpdateQueue::eAll);
  DWORD result = RemoveThumb(fileId);
  if (!FileChangesRemoved(result)) {
    m_log.AddError(result, u"", __LINE__, RK_SOURCE_FILE);
    return result;
  }
  if (m_fileHistory) m_fileHistory->PurgeHistory(fileId, kFileChangesPurgeAll, nullptr);
  m_annoManager->DeleteContainer(fileId, 0, false, true, 0);
  if (withMetadata) Metabase().DeleteFileW(fileId);
  m_simpleDB->OnFileRemove(fileId);
  // Each step only after the one before succeeded; without withCollections
  // the caller takes the whole list out of the collections at its end.
  result = rk::kEngineSuccess;
  if (withCollections) result = m_collectionManager->OnFileRemove(fileId);
  if (CRKTimeline* timeline = Timeline(); result == rk::kEngineSuccess && timeline)
    result = timeline->OnFileRemove(fileId);
  if (result == rk::kEngineSuccess) result = m_relationManager->OnFileRemove(fileId);
  if (result == rk::kEngineSuccess && m_cacheManager) result = m_cacheManager->RemoveCacheImage(fileId);
  if (result == rk::kEngineSuccess) {
    // Deleting transforms the file never had is no failure: without this the
    // visual-query data of every such file would stay behind.
    result = SetFileTransforms(fileId, nullptr, true);
    if (result == rk::kEngineNotFound) result = rk::kEngineSuccess;
  }
  if (result == rk::kEngineSuccess && m_queryManager) m_queryManager->OnFileRemove(fileId);
  if (result != rk::kEngineSuccess) m_log.AddError(result, u"", __LINE__, RK_SOURCE_FILE);
  return result;
}

DWORD CRKEngine5::RenameFile(UINT fileId, const std::u16string& newName, bool withHistory) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::RenameFile", __LINE__, RK_SOURCE_FILE);
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(&m_db, true,
                                   u"DWORD CRKEngine5::RenameFile(UINT, const std::u16string&, bool)", __LINE__);
    if (!transaction.BeginTrans(false, false)) return rk::kEngineFailed;
    CRKCatFile5 record;
    const bool known = m_catalog->LookupFile(fileId, record) == rk::kEngineSuccess;
    const CString oldName = known ? record.Properties().Name : CString();
    const CString name(newName.c_str());
    DWORD result = m_catalog->RenameFile(fileId, name);
    if (result == rk::kEngineSuccess) {
      if (known && VXFileSystem::GetExtFromFileName(name).CollateNoCase(VXFileSystem::GetExtFromFileName(oldName)) != 0) {
        // Another extension may be another format.
        UINT format = 0;
        CString tag, formatClass;
        if (!m_plugInManager ||
            !m_plugInManager->GetFormatTagFromExtension(VXFileSystem::GetExtFromFileName(name), format, tag,
                                                        formatClass))
          format = 0;
        CRKCatFile5 renamed;
        if (m_catalog->LookupFile(fileId, renamed) == rk::kEngineSuccess) {
          renamed.Properties().Format = format;
          result = m_catalog->UpdateFile(renamed);
        }
      }
      if (withHistory && known)
        AppendFileHistory(fileId, CRKFileHistoryEvent::eRenamed, record.Properties().FolderId, oldName.GetString());
      EQAdd(kEventGroup, eEventFileRenamed, fileId, 0, oldName.GetString(), name.GetString(), 0);
      Metabase().SetQuelltarTags(fileId, kFileChangesOwnTagsRenamed);
    }
    // Also after a failed rename: what was done before it stays.
    transaction.Commit();
    return result;
  });
}

DWORD CRKEngine5::MoveFileW(UINT fileId, UINT targetFolder, UINT& outFile, LPCWSTR newName, bool keepReplacedData,
                            bool withHistory) {
  return MoveFileFrom(fileId, nullptr, targetFolder, outFile, newName, keepReplacedData, withHistory);
}

DWORD CRKEngine5::MoveFileFrom(UINT fileId, const SMoveSource* known, UINT targetFolder, UINT& outFile, LPCWSTR newName,
                               bool keepReplacedData, bool withHistory) {
  CTZLogfileMethodTracker tracker(&m_log, 10, u"CRKEngine5::MoveFileW", __LINE__, RK_SOURCE_FILE);
  outFile = fileId;
  return rk::EngineGuard(&m_log, __LINE__, [&]() -> DWORD {
    // The scope keeps its work on every path, at its end too, so a savepoint
    // of its own would undo nothing: inside the caller's transaction it joins
    // the open scope. The catalogue's step undoes itself when it fails.
    CSQLiteTransaction transaction(
        &m_db, true, u"DWORD CRKEngine5::MoveFileW(UINT, UINT, UINT&, LPCWSTR, bool, bool)", __LINE__);
    if (!transaction.BeginOrJoin()) return rk::kEngineFailed;
    // The record itself only for its name when no new one is given.
    CRKCatFile5 record;
    if (!known || !newName) m_catalog->LookupFile(fileId, record);
    const UINT formerFolder = known ? known->folder : record.Properties().FolderId;
    // The former path is the history's title, taken before the move changes it.
    CString formerPath;
    if (withHistory && !(known && known->path)) {
      CRKURI formerLocation;
      m_catalog->GetFileURI(fileId, formerLocation);
      formerPath = CString(formerLocation.WindowsPath().c_str());
    }
    const CString name = newName ? CString(newName) : record.Properties().Name;
    // Looked up in the folder as held, not in a copy of its list of files.
    const UINT replaced = m_catalog->LookupFile(name, targetFolder);
    if (replaced != 0 && replaced != fileId) {
      if (keepReplacedData) {
        m_catalog->CopyFileGroups(replaced, fileId, false, false, false);
        m_simpleDB->DataCopy(replaced, fileId, 0, 0);
        m_annoManager->CopyContainer(replaced, fileId, 0);
        m_collectionManager->InnerCopy(replaced, fileId, true);
      }
      const DWORD removed = RemoveFile(replaced, true, true);
      if (removed != rk::kEngineSuccess) {
        transaction.Commit();
        return removed;
      }
    }
    const DWORD result = m_catalog->MoveFileW(fileId, targetFolder, newName ? name : CString());
    if (result == rk::kEngineSuccess) {
      if (withHistory)
        AppendFileHistory(outFile, CRKFileHistoryEvent::eMoved, outFile,
                          (known && known->path ? *known->path : formerPath).GetString());
      Metabase().SetQuelltarTags(outFile, kFileChangesOwnTagsMoved);
      EQAddEach({{kEventGroup, eEventFolderChanged, formerFolder, kFileChangesFolderContent},
                 {kEventGroup, eEventFolderChanged, targetFolder, kFileChangesFolderContent},
                 {kEventGroup, eEventFileMoved, outFile, targetFolder}});
    }
    transaction.Commit();
    return result;
  });
}
