// Storing changed file records through the engine, the two pending marks
// of a file (waiting for core work, or for a metadata write-back), and
// taking the next pending folder for the folder scanner.
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "engine/history/RKTimeline.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "win32/Volume.h"

namespace {

constexpr DWORD kFileRecordsSuccess = 10001;
// SetFile also returns this for a null record, so the value alone doesn't tell that the
// transaction failed.
constexpr DWORD kFileRecordsNoTransaction = 10000;
// These two update types mark a change of a pending mark only. RaiseFileUpdated treats other
// values as a change of the file itself.
constexpr UINT kFileRecordsCorePending = 1;
constexpr UINT kFileRecordsMetadataPending = 2;
constexpr UINT kFileRecordsFolderContent = 8;

}  // namespace

// Stores the record, then brings history, collections and timeline up to date within the same
// transaction. A failed store returns before any of them is told.
DWORD CRKEngine5::SetFile(const CRKCatFile5* file, bool withHistory, UINT updateType) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::SetFile", __LINE__, RK_SOURCE_FILE);
  if (!file) return kFileRecordsNoTransaction;
  CSQLiteTransaction transaction(&m_db, false, u"DWORD CRKEngine5::SetFile(const CRKCatFile5*, bool, UINT)", __LINE__);
  if (!transaction.BeginTrans()) return kFileRecordsNoTransaction;
  const DWORD result = m_catalog->UpdateFile(*file);
  if (result != kFileRecordsSuccess) return result;
  if (withHistory) AppendFileHistory(file->Oid(), CRKFileHistoryEvent::eUpdated, 0, nullptr);
  // A record naming no catalogued folder is not what the catalogue holds:
  // the timeline looks the file up.
  FileUpdated(*file, updateType, false);
  transaction.Commit();
  // Events follow the commit, so a receiver that reads the file again finds the stored record.
  RaiseFileUpdated(*file, updateType);
  return result;
}

// True means that a timeline exists and accepted the update; with no timeline the answer is false
// even though the collections may have been told.
bool CRKEngine5::FileUpdated(const CRKCatFile5& file, UINT updateType, bool heldRecord) {
  // The collections catch up by themselves once the queue's work is done.
  if (!UpdateQueueBusy()) m_collectionManager->OnFileUpdate(file.Oid(), updateType);
  CRKTimeline* timeline = Timeline();
  if (!timeline) return false;
  // With heldRecord the timeline works from the record passed in; otherwise it gets only the id
  // and uses what the catalogue holds.
  const DWORD told =
      heldRecord ? timeline->OnFileUpdate(file, updateType) : timeline->OnFileUpdate(file.Oid(), updateType);
  return told == kFileRecordsSuccess;
}

void CRKEngine5::RaiseFileUpdated(const CRKCatFile5& file, UINT updateType) {
  // Type 2 sends eEventFilePending with 1, type 1 sends it with 0. Neither queues a folder event,
  // which an ordinary change does.
  if (updateType == kFileRecordsCorePending || updateType == kFileRecordsMetadataPending) {
    EQAdd(kEventGroup, eEventFilePending, file.Oid(), updateType == kFileRecordsMetadataPending ? 1 : 0, nullptr,
          nullptr, 0);
  } else {
    EQAdd(kEventGroup, eEventFileChanged, file.Oid(), updateType, nullptr, nullptr, 0);
    EQAdd(kEventGroup, eEventFolderChanged, file.Properties().FolderId, kFileRecordsFolderContent, nullptr, nullptr,
          0);
  }
}

// Writes the record directly instead of through SetFile, so collections and timeline are not told,
// and it queues the pending event itself. A file that already has the mark causes neither a write
// nor an event.
void CRKEngine5::SetFilePending(UINT fileId, bool metadata) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::SetFilePending", __LINE__, RK_SOURCE_FILE);
  CRKCatFile5 file;
  if (m_catalog->LookupFile(fileId, file) != kFileRecordsSuccess) return;
  if (!metadata) {
    if (file.GetPending()) return;
    file.SetPending(true);
    if (m_catalog->UpdateFile(file) == kFileRecordsSuccess)
      EQAdd(kEventGroup, eEventFilePending, fileId, 0, nullptr, nullptr, 0);
    return;
  }
  if (file.GetPendingMetadata()) return;
  Metabase().UpdateWriteBackFile(fileId, true);
  file.SetPendingMetadata(true);
  if (m_catalog->UpdateFile(file) == kFileRecordsSuccess)
    EQAdd(kEventGroup, eEventFilePending, fileId, 1, nullptr, nullptr, 0);
}

// Marks many files in one transaction. Unlike the single form it goes through SetFile, and it sets
// the metadata mark only where NeedsWriteBackFile agrees.
void CRKEngine5::SetFilePending(const std::vector<UINT>& fileIds, bool metadata) {
  CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::SetFilePending", __LINE__);
  if (!transaction.BeginTrans()) return;
  // Has to come before the loop, which asks the metabase file by file whether a write-back is
  // needed.
  if (metadata) Metabase().UpdateWriteBackFiles(fileIds, true);
  for (UINT fileId : fileIds) {
    CRKCatFile5 file;
    // An id without a record is passed over and the rest of the list goes on.
    if (m_catalog->LookupFile(fileId, file) != kFileRecordsSuccess) continue;
    if (metadata) {
      if (file.GetPendingMetadata() || !Metabase().NeedsWriteBackFile(fileId, Metabase().LangID().GetString()))
        continue;
      file.SetPendingMetadata(true);
      // SetFile opens its own transaction inside this one. History is off, so a pending mark
      // leaves no entry there.
      SetFile(&file, false, kFileRecordsMetadataPending);
    } else {
      if (file.GetPending()) continue;
      file.SetPending(true);
      SetFile(&file, false, kFileRecordsCorePending);
    }
  }
  transaction.Commit();
}

void CRKEngine5::ResetFilePending(UINT fileId, bool metadata) {
  CTZLogfileMethodTracker tracker(&m_log, 50, u"CRKEngine5::ResetFilePending", __LINE__, RK_SOURCE_FILE);
  CRKCatFile5 file;
  if (m_catalog->LookupFile(fileId, file) != kFileRecordsSuccess) return;
  if (metadata) {
    // Cleared even when the record has no mark, so the metabase and the record can't stay at odds
    // over a finished write-back.
    Metabase().UpdateWriteBackFile(fileId, false);
    if (!file.GetPendingMetadata()) return;
    file.SetPendingMetadata(false);
    // A write-back changed the file on disk.
    CRKURI location;
    VXFSFile info;
    // The new time is taken only when both the path and the file's information can be had;
    // otherwise the record keeps its old one.
    if (m_catalog->GetFileURI(fileId, location) == kFileRecordsSuccess &&
        VXFileSystem::GetFileInformationStatic(CString(location.WindowsPath().c_str()), info))
      file.Properties().LastUpdated = info.UTCLastModified().m_dt;
    // Clearing the mark queues the same event with the same arguments as setting it. A receiver
    // has to read the record to know which of the two happened.
    SetFile(&file, false, kFileRecordsMetadataPending);
    return;
  }
  if (!file.GetPending()) return;
  file.SetPending(false);
  SetFile(&file, false, kFileRecordsCorePending);
}

void CRKEngine5::ResetFilePending(const std::vector<UINT>& fileIds, bool metadata) {
  CSQLiteTransaction transaction(&m_db, false, u"CRKEngine5::ResetFilePending", __LINE__);
  if (!transaction.BeginTrans()) return;
  if (metadata) Metabase().UpdateWriteBackFiles(fileIds, false);
  // Each file runs through the single form, whose SetFile calls fall inside this transaction.
  for (UINT fileId : fileIds) ResetFilePending(fileId, metadata);
  transaction.Commit();
}

// Takes a folder out of the pending set and returns its id, or 0 if none qualifies. The lock
// covers the search and the removal, so two callers can't be given the same entry. With 3, 5 and 8
// pending, 3 without a record and 5 on a network drive, a localOnly call returns 8 and leaves 3
// and 5 in place.
UINT CRKEngine5::GetNextPendingFolder(bool localOnly) {
  VXCriticalSectionLock lock(&m_pendingFoldersCS);
  for (auto it = m_pendingFolders.begin(); it != m_pendingFolders.end(); ++it) {
    CRKFolder5 folder;
    // A folder whose record is gone waits until it is catalogued again.
    if (m_catalog->LookupFolder(*it, folder) != kFileRecordsSuccess) continue;
    if (localOnly) {
      CString root(folder.URI().Server().c_str());
      // Windows expects a root path with a trailing backslash when asked for the drive type.
      VXFileSystem::AppendBackslash(root);
      const UINT type = VXFileSystem::GetDriveTypeStatic(root);
      // Skipped folders stay pending, ready for a call without localOnly or for the time the drive
      // is back.
      if (type == DRIVE_REMOTE || type == DRIVE_NO_ROOT_DIR) continue;
    }
    // The id is copied first because erase makes the iterator invalid.
    const UINT id = *it;
    m_pendingFolders.erase(it);
    return id;
  }
  // Zero doesn't prove that the set is empty: folders that were passed over may still be in it.
  return 0;
}
