// The catalogue's part in rollbacks: the row of every record the open
// outermost transaction writes is noted before its first write, and when
// that transaction rolls back (whichever frame began it: the catalogue's, an
// engine member's around it, a failed commit) those records are put back in
// memory as the rows are again. The change steps themselves still undo what
// they did when one store fails, for a transaction that goes on and commits.
#include <vector>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKGroupCache.h"
#include "sq/RKSQLite.h"

namespace {

constexpr int kRollbackNotFound = 12;  // SQLITE_NOTFOUND: the blob store has no row of the id
constexpr UINT kRollbackRecordBytes = 4096;

}  // namespace

void CRKCatalog::JournalBefore(int slot, UINT oid, bool rowAbsent) {
  CRKSQLite* db = Connection();
  CRKSQLite::SInstanceData* instance = db ? db->GetInstance() : nullptr;
  const ULONGLONG transaction = instance ? instance->TransactionId() : 0;
  if (transaction == 0) return;
  const DWORD thread = instance->ThreadId();
  {
    CSingleLock lock(&m_cs, TRUE);
    // Writers take turns: a write of another transaction means the one noted has ended.
    if (m_journal.thread != thread || m_journal.transaction != transaction) {
      m_journal = SRollbackJournal();
      m_journal.thread = thread;
      m_journal.transaction = transaction;
    }
    if (m_journal.before[slot].count(oid)) return;
    // The caller knows the row is absent, or a file id the open slice handed out in
    // this transaction has no row to read.
    if (rowAbsent || (slot == eStoreFiles && m_sliceWrites.thread == thread &&
                      m_sliceWrites.transaction == transaction && m_sliceWrites.freshFiles.erase(oid) != 0)) {
      m_journal.before[slot].emplace(oid, std::nullopt);
      return;
    }
  }
  CRKMemFile file(false, kRollbackRecordBytes, kRollbackRecordBytes);
  const int got = m_stores[slot].Get(oid, file);
  std::optional<std::vector<BYTE>> row;
  if (got == 0) {
    const BYTE* bytes = file.GetBuffer();
    row.emplace(bytes, bytes + static_cast<size_t>(file.GetFileSize()));
  } else if (got != kRollbackNotFound) {
    // Not known as it was: a rollback leaves this record as memory has it.
    if (Log()) Log()->AddError(static_cast<DWORD>(CRKSQLite::MapRKERR(got)), __LINE__, RK_SOURCE_FILE);
    return;
  }
  CSingleLock lock(&m_cs, TRUE);
  if (m_journal.transaction == transaction) m_journal.before[slot].emplace(oid, std::move(row));
}

int CRKCatalog::DeleteRecord(int slot, UINT oid) {
  const int header = HeaderBeforeDelete(slot, oid);
  if (header != 0) return header;
  JournalBefore(slot, oid);
  return m_stores[slot].Delete(oid);
}

bool CRKCatalog::ReloadFolder(UINT oid) {
  CRKMemFile file(false, kRollbackRecordBytes, kRollbackRecordBytes);
  if (m_stores[eStoreFolders].Get(oid, file) != 0) return false;
  try {
    CRKFolder5 record;
    file >> record;
    CSingleLock lock(&m_cs, TRUE);
    m_folders.insert_or_assign(oid, std::move(record));
    MarkFolder(oid);
    return true;
  } catch (const CRKException& e) {
    if (Log()) Log()->AddError(&e, __LINE__, RK_SOURCE_FILE);
    return false;
  }
}

void CRKCatalog::WatchRollbacks(CRKSQLite* db) {
  if (db != m_rollbackDb) {
    // The listener of the connection before goes first: it must not see a journal of the next one.
    if (m_rollbackToken != 0) m_rollbackDb->RemoveRollbackListener(m_rollbackToken);
    m_rollbackToken = db ? db->AddRollbackListener([this](DWORD thread, ULONGLONG id) { OnRollback(thread, id); }) : 0;
    m_rollbackDb = db;
  }
  CSingleLock lock(&m_cs, TRUE);
  m_journal = SRollbackJournal();
}

template <typename Record>
void CRKCatalog::RestoreRecords(std::map<UINT, Record>& records, int slot) {
  for (auto& [oid, row] : m_journal.before[slot]) {
    if (!row) {
      records.erase(oid);
      continue;
    }
    try {
      CRKMemFile file(false, static_cast<UINT>(row->size()) + 1, kRollbackRecordBytes);
      if (!row->empty()) file.Write(row->data(), static_cast<UINT>(row->size()));
      file.Rewind();
      Record record;
      file >> record;
      records.insert_or_assign(oid, std::move(record));
    } catch (const CRKException& e) {
      if (Log()) Log()->AddError(&e, __LINE__, RK_SOURCE_FILE);
    }
  }
}

void CRKCatalog::OnRollback(DWORD thread, ULONGLONG transaction) {
  if (transaction == 0) return;
  CSingleLock lock(&m_cs, TRUE);
  // What an open slice kept for that transaction is gone with it.
  if (m_sliceWrites.thread == thread && m_sliceWrites.transaction == transaction) {
    m_sliceWrites.folders.clear();
    m_sliceWrites.header = false;
    m_sliceWrites.folderTimes.clear();
    m_sliceWrites.freshFiles.clear();
  }
  if (m_journal.thread != thread || m_journal.transaction != transaction) return;
  RestoreRecords(m_folders, eStoreFolders);
  RestoreRecords(m_files, eStoreFiles);
  RestoreRecords(m_groups, eStoreGroups);
  // The look-up tables follow the records taken back.
  for (const auto& entry : m_journal.before[eStoreFolders]) MarkFolder(entry.first);
  for (const auto& entry : m_journal.before[eStoreFiles]) MarkFile(entry.first);
  SyncIndex();
  m_journal = SRollbackJournal();
  // Sets computed from the records taken back are stale, the keyword index too.
  if (m_groupCache) {
    m_groupCache->InvalidateKWCache(false);
    m_groupCache->Invalidate(0, false);
  }
}
