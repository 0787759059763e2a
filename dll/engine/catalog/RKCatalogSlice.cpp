// The catalogue's part of a scan's slice of new files: a folder gains a
// file and a new id moves the header's counter for every file, but only the
// records as the slice's transaction commits them count. So while a slice is
// open, AddFile and GenerateOID keep the folders and the header they changed
// (their rows noted in the rollback journal first, as a store would) and the
// slice stores each once before the commit: the rows the commit leaves are
// those that a store per file leaves. The folder's time on disk, which
// AddFile reads for every file, is read once a transaction. A move's rename
// changes the time of both folders, so MoveFileW leaves it due instead: it
// is read as the folder is stored, or earlier when the caller is about to
// change the folder on disk without a step of the catalogue after it; so
// does AddFile in a slice whose files arrive on disk (a copy), and
// UpdateFile's time of now, kept too, is not read over. A scope undone
// inside the transaction puts a kept folder back as the slice would have
// stored it when the scope began, and it stays kept.
#include <memory>
#include <string>
#include <utility>

#include "base/TZLLogfile.h"
#include "engine/catalog/RKCatalog.h"
#include "sq/RKSQLite.h"
#include "win32/Sync.h"

CRKCatalogSlice::CRKCatalogSlice(CRKCatalog* catalog, bool filesArrive) : m_catalog(catalog) {
  if (!catalog) return;
  CSingleLock lock(&catalog->m_cs, TRUE);
  if (catalog->m_sliceWrites.thread != 0) return;
  m_thread = ::GetCurrentThreadId();
  catalog->m_sliceWrites = CRKCatalog::SSliceWrites();
  catalog->m_sliceWrites.thread = m_thread;
  catalog->m_sliceWrites.diskChanges = filesArrive;
}

CRKCatalogSlice::~CRKCatalogSlice() {
  if (!m_thread) return;
  CSingleLock lock(&m_catalog->m_cs, TRUE);
  // A rollback has dropped its transaction's writes already.
  if (!m_catalog->m_sliceWrites.folders.empty() || m_catalog->m_sliceWrites.header) m_catalog->StoreSliceWrites();
  m_catalog->m_sliceWrites = CRKCatalog::SSliceWrites();
}

DWORD CRKCatalogSlice::Write() {
  if (!m_thread) return CRKCatalog::eResultSuccess;
  CSingleLock lock(&m_catalog->m_cs, TRUE);
  // Kept for another transaction (SliceKeeps stores those first) or none at all.
  if (!m_catalog->SliceKeeps()) return CRKCatalog::eResultSuccess;
  return m_catalog->StoreSliceWrites();
}

ULONGLONG CRKCatalog::SliceTransaction() {
  CSingleLock lock(&m_cs, TRUE);
  if (m_sliceWrites.thread == 0 || m_sliceWrites.thread != ::GetCurrentThreadId()) return 0;
  CRKSQLite* db = Connection();
  CRKSQLite::SInstanceData* instance = db ? db->GetInstance() : nullptr;
  return instance ? instance->TransactionId() : 0;
}

bool CRKCatalog::SliceKeeps() {
  CSingleLock lock(&m_cs, TRUE);
  const ULONGLONG transaction = SliceTransaction();
  if (transaction == 0) return false;
  if (m_sliceWrites.transaction != transaction) {
    // A rollback drops what its transaction kept (OnRollback): what is
    // still kept was committed without the slice's Write, and is stored now.
    if (!m_sliceWrites.folders.empty() || m_sliceWrites.header) StoreSliceWrites();
    m_sliceWrites.transaction = transaction;
    // Another transaction may find the folder changed on disk; the ids
    // handed out are known to have no row for their own transaction only.
    m_sliceWrites.Drop();
  }
  return true;
}

bool CRKCatalog::SliceKeepsAlready() {
  CSingleLock lock(&m_cs, TRUE);
  const ULONGLONG transaction = SliceTransaction();
  return transaction != 0 && m_sliceWrites.transaction == transaction;
}

void CRKCatalog::SSliceWrites::Drop() {
  folders.clear();
  header = false;
  folderTimes.clear();
  freshFiles.clear();
  timesDue.clear();
  shadows.clear();
  spares.clear();
}

DWORD CRKCatalog::StoreFolderForAdd(UINT oid) {
  CSingleLock lock(&m_cs, TRUE);
  return SliceKeeps() ? KeepFolder(oid) : StoreFolder(oid);
}

DWORD CRKCatalog::KeepFolder(UINT oid) {
  CSingleLock lock(&m_cs, TRUE);
  if (m_folders.find(oid) == m_folders.end()) return eResultNotFound;
  // As a store does: the record counts as changed, its row as it was is noted.
  MarkFolder(oid);
  JournalBefore(eStoreFolders, oid);
  m_sliceWrites.folders.insert(oid);
  ShadowKeptFolder(oid);
  return eResultSuccess;
}

void CRKCatalog::ShadowKeptFolder(UINT oid) {
  CSingleLock lock(&m_cs, TRUE);
  if (!m_sliceWrites.folders.count(oid)) return;
  auto found = m_folders.find(oid);
  if (found == m_folders.end()) return;
  // A picture that no scope's note shares is written over, else a spare
  // one is: a copy into buffers already there, not a new record per step.
  std::shared_ptr<CRKFolder5>& shadow = m_sliceWrites.shadows[oid];
  if (!shadow || shadow.use_count() != 1) {
    std::vector<std::shared_ptr<CRKFolder5>>& spares = m_sliceWrites.spares;
    if (spares.empty()) {
      shadow = std::make_shared<CRKFolder5>();
    } else {
      shadow = std::move(spares.back());
      spares.pop_back();
    }
  }
  *shadow = found->second;
}

void CRKCatalog::TouchFolderForAdd(UINT oid, CRKFolder5& folder) {
  CSingleLock lock(&m_cs, TRUE);
  if (!SliceKeeps()) {
    TouchFolder(folder);
    return;
  }
  // The file has just arrived in the folder on disk, and the next one will.
  if (m_sliceWrites.diskChanges) {
    m_sliceWrites.timesDue.insert(oid);
    return;
  }
  // The time belongs to the place it was read at: a folder moved reads it
  // anew. The place is told by the location as stored, whose disk path is
  // made only when the disk is asked.
  const std::u16string& location = folder.URI().AsString();
  auto known = m_sliceWrites.folderTimes.find(oid);
  if (known != m_sliceWrites.folderTimes.end() && known->second.first == location) {
    folder.LastUpdate() = known->second.second;
    return;
  }
  // Without the folder on disk the time is now, each time, as TouchFolder has it.
  if (!TouchFolderFromDisk(folder)) {
    folder.Touch();
    return;
  }
  m_sliceWrites.folderTimes.insert_or_assign(oid, std::make_pair(location, folder.LastUpdate()));
}

void CRKCatalog::TouchFolderForMove(UINT oid, CRKFolder5& folder) {
  CSingleLock lock(&m_cs, TRUE);
  if (SliceKeeps())
    LeaveFolderTimeDue(oid);
  else
    TouchFolder(folder);
}

void CRKCatalog::LeaveFolderTimeDue(UINT oid) {
  CSingleLock lock(&m_cs, TRUE);
  m_sliceWrites.timesDue.insert(oid);
}

void CRKCatalog::TouchFolderNow(UINT oid, CRKFolder5& folder) {
  CSingleLock lock(&m_cs, TRUE);
  folder.Touch();
  if (m_sliceWrites.thread == ::GetCurrentThreadId()) m_sliceWrites.timesDue.erase(oid);
}

void CRKCatalog::ReadDueFolderTimes() {
  CSingleLock lock(&m_cs, TRUE);
  if (m_sliceWrites.thread != ::GetCurrentThreadId()) return;
  const std::set<UINT> due = std::exchange(m_sliceWrites.timesDue, {});
  for (const UINT oid : due)
    if (CRKFolder5* folder = GetFolder(oid)) TouchFolder(*folder);
}

DWORD CRKCatalog::StoreSliceWrites() {
  CSingleLock lock(&m_cs, TRUE);
  ReadDueFolderTimes();
  const std::set<UINT> folders = std::move(m_sliceWrites.folders);
  const bool header = m_sliceWrites.header;
  m_sliceWrites.folders.clear();
  m_sliceWrites.header = false;
  m_sliceWrites.shadows.clear();
  DWORD result = eResultSuccess;
  for (const UINT oid : folders) {
    // A folder removed since has no record to store; its row went with it.
    if (m_folders.find(oid) == m_folders.end()) continue;
    const DWORD stored = StoreFolder(oid);
    if (stored != eResultSuccess && result == eResultSuccess) result = stored;
  }
  if (header) {
    const DWORD stored = StoreHeader();
    if (stored != eResultSuccess && result == eResultSuccess) result = stored;
  }
  return result;
}
