// The part of the update queue a scan uses: the entries of one slice of its
// files, stored together inside the slice's transaction (the queue's other
// parts are in RKEngineUpdateQueue.cpp and the workers' files).
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <unordered_set>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKSQLite.h"
#include "win32/Sync.h"

namespace {

constexpr DWORD kUpdQSliceSuccess = 10001;
constexpr const char16_t* kUpdQSliceSource = u"RKEngineUpdateQueue";
constexpr const char16_t* kUpdQSliceName = u"CRKEngineUpdateQueue::AddEntry";
constexpr UINT kUpdQSliceEventGroup = 500;
constexpr UINT kUpdQSliceEventChanged = 2;

// The entries as replacing them one after another leaves them: the last
// of each file and type, at its own place.
std::vector<CRKEngineUpdateQueue::SEntry> UpdQSliceLastOfEach(std::vector<CRKEngineUpdateQueue::SEntry>& kept) {
  std::unordered_set<unsigned long long> seen;
  seen.reserve(kept.size());
  std::vector<CRKEngineUpdateQueue::SEntry> last;
  last.reserve(kept.size());
  for (auto it = kept.rbegin(); it != kept.rend(); ++it)
    if (seen.insert((static_cast<unsigned long long>(it->type) << 32) | it->oid).second) last.push_back(std::move(*it));
  std::reverse(last.begin(), last.end());
  return last;
}

// The files of each type, the types in the order they first come.
using UpdQSliceTypes = std::vector<std::pair<CRKEngineUpdateQueue::EType, std::vector<UINT>>>;

UpdQSliceTypes UpdQSliceTypesOf(const std::vector<CRKEngineUpdateQueue::SEntry>& entries) {
  UpdQSliceTypes types;
  for (const CRKEngineUpdateQueue::SEntry& entry : entries) {
    auto it = std::find_if(types.begin(), types.end(), [&](const auto& type) { return type.first == entry.type; });
    if (it == types.end()) it = types.insert(types.end(), {entry.type, {}});
    it->second.push_back(entry.oid);
  }
  return types;
}

}  // namespace

CRKEngineUpdateQueueSlice::CRKEngineUpdateQueueSlice(CRKEngineUpdateQueue* queue) : m_queue(queue) {
  if (!queue) return;
  queue->WatchRollbacks();
  CSingleLock lock(&queue->m_cacheLock, TRUE);
  if (queue->m_slice) return;
  m_thread = ::GetCurrentThreadId();
  queue->m_slice = this;
  queue->m_sliceThread = m_thread;
}

CRKEngineUpdateQueueSlice::~CRKEngineUpdateQueueSlice() {
  if (!m_thread) return;
  CSingleLock lock(&m_queue->m_cacheLock, TRUE);
  m_queue->m_slice = nullptr;
  m_queue->m_sliceThread = 0;
}

DWORD CRKEngineUpdateQueueSlice::Write() {
  if (!m_thread || m_entries.empty()) return kUpdQSliceSuccess;
  return m_queue->StoreSliceEntries(m_entries);
}

CRKEngineUpdateQueueSlice* CRKEngineUpdateQueue::SliceOfThisThread() {
  const DWORD thread = ::GetCurrentThreadId();
  if (m_sliceThread.load(std::memory_order_relaxed) != thread) return nullptr;
  CSingleLock lock(&m_cacheLock, TRUE);
  return m_slice && m_slice->m_thread == thread ? m_slice : nullptr;
}

void CRKEngineUpdateQueue::SettleSlice() {
  CRKEngineUpdateQueueSlice* slice = SliceOfThisThread();
  if (slice && !slice->m_entries.empty()) StoreSliceEntries(slice->m_entries);
}

DWORD CRKEngineUpdateQueue::StoreSliceEntries(std::vector<SEntry>& kept) {
  std::vector<SEntry> entries = UpdQSliceLastOfEach(kept);
  kept.clear();
  const UpdQSliceTypes types = UpdQSliceTypesOf(entries);
  CTZLLogfile* log = m_engine->Log();
  CRKSQLite& db = m_engine->DB();
  const DWORD result = rk::GuardedCode(log, __LINE__, [&]() -> DWORD {
    CSQLiteTransaction transaction(&db, false, kUpdQSliceName, __LINE__);
    if (!transaction.BeginTrans()) return kResultNoTransaction;
    CSingleLock lock(&m_cacheLock, TRUE);
    // The rows the entries replace, one statement a type; files given their
    // ids in this transaction have none yet.
    DWORD stored = kUpdQSliceSuccess;
    for (auto it = types.begin(); stored == kUpdQSliceSuccess && it != types.end(); ++it)
      if (const std::vector<UINT> withRows = IdsWithRows(it->second); !withRows.empty())
        stored = DeleteRows(withRows, it->first);
    if (stored == kUpdQSliceSuccess) stored = InsertRows(entries);
    if (stored == kUpdQSliceSuccess && !transaction.Commit()) stored = 10000;
    if (stored != kUpdQSliceSuccess) {
      // Nothing of it stays: the files keep the entries they had.
      transaction.Rollback();
      return stored;
    }
    SSliceBatch batch;
    for (const auto& [type, ids] : types)
      if (auto it = m_cache.find(type); it != m_cache.end()) CacheRemoveIdsNoted(it->second, CBitVector(ids), batch);
    for (const SEntry& entry : entries) {
      CacheAppend(entry);
      batch.added.emplace_back(entry.type, entry.rowid);
    }
    m_empty = false;
    m_statsValid = false;
    WatchSliceTransaction();
    NoteSliceBatch(std::move(batch));
    return stored;
  });
  if (result != kUpdQSliceSuccess) log->AddError(result, kUpdQSliceName, __LINE__, kUpdQSliceSource);
  m_engine->EQAdd(kUpdQSliceEventGroup, kUpdQSliceEventChanged, 1, 0, nullptr, nullptr, 0);
  if (result == kUpdQSliceSuccess && Enabled())
    for (const auto& [type, ids] : types) SignalQueue(type);
  return result;
}

void CRKEngineUpdateQueue::NoteNewFile(UINT oid) {
  if (!SliceOfThisThread()) return;
  CRKSQLite::SInstanceData* instance = m_engine->DB().GetInstance();
  const ULONGLONG transaction = instance ? instance->TransactionId() : 0;
  if (transaction == 0) return;
  CSingleLock lock(&m_cacheLock, TRUE);
  if (m_newFilesThread != instance->ThreadId() || m_newFilesTransaction != transaction) {
    m_newFiles.clear();
    m_newFilesThread = instance->ThreadId();
    m_newFilesTransaction = transaction;
  }
  m_newFiles.insert(oid);
}

std::vector<UINT> CRKEngineUpdateQueue::IdsWithRows(const std::vector<UINT>& ids) const {
  if (m_newFiles.empty()) return ids;
  // Another transaction (a later one of this thread included) may have written rows for any of them.
  CRKSQLite::SInstanceData* instance = m_engine->DB().GetInstance();
  if (!instance || instance->ThreadId() != m_newFilesThread || instance->TransactionId() != m_newFilesTransaction)
    return ids;
  std::vector<UINT> withRows;
  withRows.reserve(ids.size());
  for (const UINT id : ids)
    if (!m_newFiles.count(id)) withRows.push_back(id);
  return withRows;
}

void CRKEngineUpdateQueue::WatchRollbacks() {
  // The lock order at these notices is written where the catalogue listens
  // (CRKCatalog::WatchRollbacks); the scope listener hears only scopes a
  // slice batch was noted in.
  std::call_once(m_rollbackWatch, [this] {
    m_rollbackToken =
        m_engine->DB().AddRollbackListener([this](DWORD thread, ULONGLONG id) { OnSliceRollback(thread, id); });
    m_scopeToken = m_engine->DB().AddScopeListener([this](DWORD thread, ULONGLONG id, int level, bool undone) {
      OnSliceScopeEnd(thread, id, level, undone);
    });
  });
}

void CRKEngineUpdateQueue::NoteSliceBatch(SSliceBatch batch) {
  CRKSQLite::SInstanceData* instance = m_engine->DB().GetInstance();
  const ULONGLONG transaction = instance ? instance->TransactionId() : 0;
  // Batches of this thread's transactions before are settled, committed or rolled back.
  std::erase_if(m_sliceBatches, [&](const SSliceBatch& kept) {
    return kept.thread == ::GetCurrentThreadId() && kept.transaction != transaction;
  });
  // Outside a transaction, and in the outermost scope, only a rollback of the whole can take it back.
  if (transaction == 0 || instance->ScopeLevel() < 2) return;
  batch.thread = instance->ThreadId();
  batch.transaction = transaction;
  batch.level = instance->ScopeLevel();
  instance->NoteScopeChange(m_scopeToken);
  m_sliceBatches.push_back(std::move(batch));
}

void CRKEngineUpdateQueue::CacheRemoveIdsNoted(SCacheItem& item, const CBitVector& ids, SSliceBatch& batch) {
  CBitVector both(ids);
  both &= item.pending;
  if (both.IsEmpty()) return;
  for (auto it = item.entries.begin(); it != item.entries.end();) {
    if (!ids.Test(it->oid)) {
      ++it;
      continue;
    }
    const auto next = std::next(it);
    batch.replaced.emplace_back(*it, next == item.entries.end() ? 0 : next->rowid);
    item.pending.Clear(it->oid);
    item.byRow.erase(it->rowid);
    it = item.entries.erase(it);
  }
}

void CRKEngineUpdateQueue::CacheTakeBack(const SSliceBatch& batch) {
  for (auto added = batch.added.rbegin(); added != batch.added.rend(); ++added) {
    auto item = m_cache.find(added->first);
    if (item == m_cache.end()) continue;
    auto row = item->second.byRow.find(added->second);
    if (row == item->second.byRow.end()) continue;  // handed out and done since
    item->second.pending.Clear(row->second->oid);
    item->second.entries.erase(row->second);
    item->second.byRow.erase(row);
  }
  // Newest first, each before the entry that followed it: the list as it was.
  for (auto replaced = batch.replaced.rbegin(); replaced != batch.replaced.rend(); ++replaced) {
    const SEntry& entry = replaced->first;
    SCacheItem& item = m_cache[entry.type];
    const auto behind = replaced->second ? item.byRow.find(replaced->second) : item.byRow.end();
    const auto place = behind == item.byRow.end() ? item.entries.end() : behind->second;
    item.byRow[entry.rowid] = item.entries.insert(place, entry);
    item.pending.Set(entry.oid);
  }
}

void CRKEngineUpdateQueue::OnSliceScopeEnd(DWORD thread, ULONGLONG transaction, int level, bool undone) {
  if (transaction == 0) return;
  CSingleLock lock(&m_cacheLock, TRUE);
  // The scope's batches are the newest of its transaction: every batch of a
  // scope that ended went to the one around it, so none is deeper than the
  // scope open now.
  std::vector<size_t> ofScope;
  for (size_t i = m_sliceBatches.size(); i-- > 0;) {
    const SSliceBatch& batch = m_sliceBatches[i];
    if (batch.thread != thread || batch.transaction != transaction) continue;
    if (batch.level < level) break;
    ofScope.push_back(i);
  }
  if (ofScope.empty()) return;
  if (!undone) {
    for (const size_t i : ofScope) m_sliceBatches[i].level = level - 1;
    return;
  }
  for (const size_t i : ofScope) CacheTakeBack(m_sliceBatches[i]);
  // Newest first: each erase leaves the places still to come as they were.
  for (const size_t i : ofScope) m_sliceBatches.erase(m_sliceBatches.begin() + static_cast<std::ptrdiff_t>(i));
  m_statsValid = false;
}

void CRKEngineUpdateQueue::WatchSliceTransaction() {
  CRKSQLite::SInstanceData* instance = m_engine->DB().GetInstance();
  const ULONGLONG transaction = instance ? instance->TransactionId() : 0;
  if (transaction != 0) m_sliceTransactions[instance->ThreadId()] = transaction;
}

void CRKEngineUpdateQueue::OnSliceRollback(DWORD thread, ULONGLONG transaction) {
  if (transaction == 0) return;
  CSingleLock lock(&m_cacheLock, TRUE);
  auto it = m_sliceTransactions.find(thread);
  if (it == m_sliceTransactions.end() || it->second != transaction) return;
  m_sliceTransactions.erase(it);
  m_cacheDirty = true;
  std::erase_if(m_sliceBatches, [&](const SSliceBatch& batch) {
    return batch.thread == thread && batch.transaction == transaction;
  });
}
