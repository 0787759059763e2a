// The catalogue's part in rollbacks: the row of every record the open
// outermost transaction writes is noted before its first write in each of
// its scopes, and when that transaction rolls back (whichever frame began
// it: the catalogue's, an engine member's around it, a failed commit) or one
// of its scopes is undone alone, those records are put back in memory as the
// rows are again. The change steps themselves still undo what they did when
// one store fails, for a transaction that goes on and commits.
#include <algorithm>
#include <iterator>
#include <utility>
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
constexpr size_t kRollbackSpares = 4;

}  // namespace

CRKCatalog::SJournalOf CRKCatalog::JournalBefore(int slot, UINT oid, bool rowAbsent) {
  CRKSQLite* db = Connection();
  CRKSQLite::SInstanceData* instance = db ? db->GetInstance() : nullptr;
  const ULONGLONG transaction = instance ? instance->TransactionId() : 0;
  if (transaction == 0) return {};
  const DWORD thread = instance->ThreadId();
  const SJournalOf of{thread, transaction};
  size_t level = static_cast<size_t>(std::max(instance->ScopeLevel(), 1));
  {
    CSingleLock lock(&m_cs, TRUE);
    // Writers take turns: a write of another transaction means the one noted has ended.
    if (m_journal.thread != thread || m_journal.transaction != transaction) {
      m_journal = SRollbackJournal();
      m_journal.thread = thread;
      m_journal.transaction = transaction;
    }
    // A step open without a savepoint notes in its own frame.
    if (m_journal.stepLevel != 0) level = m_journal.stepLevel;
    // Frames of scopes that ended unheard belong to the one open at this level.
    if (m_journal.frames.size() > level) FoldFrames(level);
    m_journal.frames.resize(level);
    instance->NoteScopeChange(m_scopeToken);
    auto& before = m_journal.frames[level - 1].before[slot];
    if (before.count(oid)) return of;
    const bool sliceOfThis = m_sliceWrites.thread == thread && m_sliceWrites.transaction == transaction;
    // A folder the open slice keeps: its row lags behind memory until the
    // slice stores it, so the scope notes the record as the slice would
    // store it before this change.
    if (slot == eStoreFolders && sliceOfThis && m_sliceWrites.folders.count(oid)) {
      SRollbackFrame& frame = m_journal.frames[level - 1];
      auto shadow = m_sliceWrites.shadows.find(oid);
      if (!frame.kept.count(oid) && shadow != m_sliceWrites.shadows.end())
        frame.kept.emplace(oid, SKeptFolder{shadow->second, m_sliceWrites.timesDue.count(oid) != 0});
      return of;
    }
    // The caller knows the row is absent, or a file id the open slice handed out in
    // this transaction has no row to read.
    if (rowAbsent || (slot == eStoreFiles && sliceOfThis && m_sliceWrites.freshFiles.erase(oid) != 0)) {
      before.emplace(oid, std::nullopt);
      return of;
    }
    // A row this transaction wrote holds what was written, unless a scope was undone since.
    for (const SWrittenRow& written : m_journal.written)
      if (written.slot == slot && written.oid == oid) {
        before.emplace(oid, written.bytes);
        return of;
      }
  }
  // The row's bytes are copied once, from where SQLite holds them into the note.
  std::vector<BYTE> bytes;
  const int got = m_stores[slot].Get(oid, bytes);
  std::optional<std::vector<BYTE>> row;
  if (got == 0) {
    row.emplace(std::move(bytes));
  } else if (got != kRollbackNotFound) {
    // Not known as it was: a rollback leaves this record as memory has it.
    if (Log()) Log()->AddError(static_cast<DWORD>(CRKSQLite::MapRKERR(got)), __LINE__, RK_SOURCE_FILE);
    return of;
  }
  CSingleLock lock(&m_cs, TRUE);
  if (m_journal.transaction == transaction && m_journal.frames.size() >= level)
    m_journal.frames[level - 1].before[slot].emplace(oid, std::move(row));
  return of;
}

CRKCatalog::CJournalStep::CJournalStep(CRKCatalog& catalog) : m_catalog(catalog) {
  CRKSQLite* db = catalog.Connection();
  CRKSQLite::SInstanceData* instance = db ? db->GetInstance() : nullptr;
  m_transaction = instance ? instance->TransactionId() : 0;
  // Outside a transaction every write is durable at once: nothing is noted.
  if (m_transaction == 0) return;
  m_thread = instance->ThreadId();
  const size_t around = static_cast<size_t>(std::max(instance->ScopeLevel(), 1));
  CSingleLock lock(&catalog.m_cs, TRUE);
  SRollbackJournal& journal = catalog.m_journal;
  if (journal.thread != m_thread || journal.transaction != m_transaction) {
    journal = SRollbackJournal();
    journal.thread = m_thread;
    journal.transaction = m_transaction;
  }
  // As JournalBefore does: frames of scopes that ended unheard belong to the one open.
  if (journal.frames.size() > around) catalog.FoldFrames(around);
  m_level = around + 1;
  journal.stepLevel = m_level;
}

CRKCatalog::CJournalStep::~CJournalStep() {
  try {
    End(true);
  } catch (...) {
    // Out of memory: the step's own undo has put its records back already.
    if (m_catalog.Log())
      m_catalog.Log()->AddError(u"CRKCatalog: the notes of a step could not be put back", __LINE__, RK_SOURCE_FILE);
  }
}

void CRKCatalog::CJournalStep::Keep() {
  // The step is recorded: a fold that runs out of memory leaves its frame
  // above the scope, where the next note folds it.
  try {
    End(false);
  } catch (...) {
    if (m_catalog.Log())
      m_catalog.Log()->AddError(u"CRKCatalog: the notes of a step were not handed on", __LINE__, RK_SOURCE_FILE);
  }
}

void CRKCatalog::CJournalStep::End(bool undone) {
  if (m_level == 0) return;
  const size_t level = std::exchange(m_level, 0);
  CSingleLock lock(&m_catalog.m_cs, TRUE);
  // A journal begun anew meanwhile (another transaction's write) holds no frame of the step.
  if (m_catalog.m_journal.stepLevel == level) m_catalog.m_journal.stepLevel = 0;
  // What a savepoint's end would have the catalogue hear.
  m_catalog.OnScopeEnd(m_thread, m_transaction, static_cast<int>(level), undone);
}

void CRKCatalog::JournalWritten(const SJournalOf& of, int slot, UINT oid, bool stored, const BYTE* bytes, size_t size) {
  CSingleLock lock(&m_cs, TRUE);
  SWrittenRow* entry = nullptr;
  for (SWrittenRow& written : m_journal.written)
    if (written.slot == slot && written.oid == oid) entry = &written;
  // A row not known as written (a failed store, a delete, a write outside
  // the journal's transaction) is read when noted.
  if (!stored || of.transaction == 0 || m_journal.thread != of.thread || m_journal.transaction != of.transaction) {
    if (entry) entry->slot = -1;
    return;
  }
  if (!entry) {
    entry = &m_journal.written[m_journal.nextWritten];
    m_journal.nextWritten = (m_journal.nextWritten + 1) % kWrittenRows;
    entry->slot = slot;
    entry->oid = oid;
  }
  // Into the buffer already there: no allocation per store once warm.
  entry->bytes.assign(bytes, bytes + size);
}

int CRKCatalog::DeleteRecord(int slot, UINT oid) {
  const int header = HeaderBeforeDelete(slot, oid);
  if (header != 0) return header;
  if (slot == eStoreGroups) {
    CSingleLock lock(&m_cs, TRUE);
    ++m_groupWrites;
  }
  const SJournalOf of = JournalBefore(slot, oid);
  const int deleted = m_stores[slot].Delete(oid);
  JournalWritten(of, slot, oid, false);
  return deleted;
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
  // Lock order at the connection's notices: the locks whoever ends a scope
  // or commits holds (the catalogue's, the update queue's cache, the tag
  // tables, the timeline's), then the lock a listener takes for its user.
  // The lists' own locks are never held across a scope listener's call, and
  // a scope listener is called only for scopes its user noted a change in,
  // so it takes its lock only where its user's own calls ran inside that
  // scope, after the locks those calls were made under. The timeline ends
  // its scopes under its own lock, and they hold the timeline's changes
  // alone: no other user's scope listener is called there.
  if (db != m_rollbackDb) {
    // The listener of the connection before goes first: it must not see a journal of the next one.
    if (m_rollbackToken != 0) m_rollbackDb->RemoveRollbackListener(m_rollbackToken);
    if (m_scopeToken != 0) m_rollbackDb->RemoveScopeListener(m_scopeToken);
    m_rollbackToken = db ? db->AddRollbackListener([this](DWORD thread, ULONGLONG id) { OnRollback(thread, id); }) : 0;
    m_scopeToken = db ? db->AddScopeListener([this](DWORD thread, ULONGLONG id, int level, bool undone) {
      OnScopeEnd(thread, id, level, undone);
    })
                      : 0;
    m_rollbackDb = db;
  }
  CSingleLock lock(&m_cs, TRUE);
  m_journal = SRollbackJournal();
}

template <typename Map>
void CRKCatalog::RestoreRecords(Map& records, const SRollbackFrame& frame, int slot) {
  for (const auto& [oid, row] : frame.before[slot]) {
    if (!row) {
      records.erase(oid);
      continue;
    }
    try {
      CRKMemFile file(false, static_cast<UINT>(row->size()) + 1, kRollbackRecordBytes);
      if (!row->empty()) file.Write(row->data(), static_cast<UINT>(row->size()));
      file.Rewind();
      typename Map::mapped_type record;
      file >> record;
      records.insert_or_assign(oid, std::move(record));
    } catch (const CRKException& e) {
      if (Log()) Log()->AddError(&e, __LINE__, RK_SOURCE_FILE);
    }
  }
}

void CRKCatalog::FoldFrames(size_t into) {
  if (into == 0 || m_journal.frames.size() <= into) return;
  SRollbackFrame& kept = m_journal.frames[into - 1];
  for (size_t i = into; i < m_journal.frames.size(); ++i) {
    SRollbackFrame& inner = m_journal.frames[i];
    // The note of the scope around is the older one, and wins, whether it
    // holds the folder's row or the slice's picture of it.
    for (auto it = inner.kept.begin(); it != inner.kept.end();) {
      const UINT oid = it->first;
      if (!kept.before[eStoreFolders].count(oid) && !kept.kept.count(oid)) {
        // The note's own node moves: nothing is allocated per step.
        const auto next = std::next(it);
        kept.kept.insert(inner.kept.extract(it));
        it = next;
        continue;
      }
      // The note goes: the slice may take its record's buffers for a next
      // picture (a few are enough: a step changes one folder or two).
      SKeptFolder& note = it->second;
      if (note.record && note.record.use_count() == 1 && m_sliceWrites.spares.size() < kRollbackSpares)
        m_sliceWrites.spares.push_back(std::move(note.record));
      ++it;
    }
    if (!kept.kept.empty())
      for (auto it = inner.before[eStoreFolders].begin(); it != inner.before[eStoreFolders].end();)
        it = kept.kept.count(it->first) ? inner.before[eStoreFolders].erase(it) : std::next(it);
    for (int slot = 0; slot < eStoreCount; ++slot) kept.before[slot].merge(inner.before[slot]);
  }
  m_journal.frames.resize(into);
}

void CRKCatalog::RestoreFrame(const SRollbackFrame& frame) {
  for (const auto& [oid, note] : frame.kept) {
    m_folders.insert_or_assign(oid, *note.record);
    MarkFolder(oid);
  }
  RestoreRecords(m_folders, frame, eStoreFolders);
  RestoreRecords(m_files, frame, eStoreFiles);
  DropFileIndex();
  // Rare: the ids of all files are built again rather than followed.
  DropFileIds();
  RestoreRecords(m_groups, frame, eStoreGroups);
  if (!frame.before[eStoreGroups].empty()) ++m_groupWrites;
  // The look-up tables follow the records taken back.
  for (const auto& entry : frame.before[eStoreFolders]) MarkFolder(entry.first);
  for (const auto& entry : frame.before[eStoreFiles]) MarkFile(entry.first);
  SyncIndex();
  // Sets computed from the records taken back are stale, the keyword index too.
  if (m_groupCache) {
    m_groupCache->InvalidateKWCache(false);
    m_groupCache->Invalidate(0, false);
  }
}

void CRKCatalog::OnRollback(DWORD thread, ULONGLONG transaction) {
  if (transaction == 0) return;
  CSingleLock lock(&m_cs, TRUE);
  // What an open slice kept for that transaction is gone with it.
  if (m_sliceWrites.thread == thread && m_sliceWrites.transaction == transaction) m_sliceWrites.Drop();
  if (m_journal.thread != thread || m_journal.transaction != transaction) return;
  FoldFrames(1);
  if (!m_journal.frames.empty()) RestoreFrame(m_journal.frames.front());
  m_journal = SRollbackJournal();
}

void CRKCatalog::OnScopeEnd(DWORD thread, ULONGLONG transaction, int level, bool undone) {
  if (transaction == 0 || level < 2) return;
  CSingleLock lock(&m_cs, TRUE);
  if (m_journal.thread != thread || m_journal.transaction != transaction) return;
  const size_t index = static_cast<size_t>(level) - 1;
  // The scope's writes are gone from the rows: what they wrote is known no longer.
  if (undone)
    for (SWrittenRow& written : m_journal.written) written.slot = -1;
  if (m_journal.frames.size() <= index) return;  // the scope wrote no record
  FoldFrames(index + 1);
  if (!undone) {
    FoldFrames(index);
    return;
  }
  const SRollbackFrame frame = std::move(m_journal.frames[index]);
  m_journal.frames.resize(index);
  // A folder the open slice began keeping inside the undone scope is its
  // row again once the frame is put back: nothing of it is left to store,
  // and the next keep notes it anew in the scope it runs in.
  // One it kept before the scope began is what the slice held then: it
  // stays kept, its time due as it was.
  if (m_sliceWrites.thread == thread && m_sliceWrites.transaction == transaction) {
    for (const auto& entry : frame.before[eStoreFolders]) {
      m_sliceWrites.folders.erase(entry.first);
      m_sliceWrites.timesDue.erase(entry.first);
      m_sliceWrites.shadows.erase(entry.first);
    }
    for (const auto& [oid, note] : frame.kept) {
      m_sliceWrites.shadows.insert_or_assign(oid, note.record);
      if (note.due)
        m_sliceWrites.timesDue.insert(oid);
      else
        m_sliceWrites.timesDue.erase(oid);
    }
  }
  RestoreFrame(frame);
}
