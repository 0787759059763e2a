// The files with pending write-back: an in-memory set rebuilt from the two
// value tables when stale, and the md_tag_data_wb rows that say a tag must be
// rewritten in a file whose stored rows no longer carry a mark.
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/catalog/RKRelationStatements.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "win32/Sync.h"

namespace {

constexpr DWORD kWriteBackFilesPauseMs = 2000;
constexpr int kWriteBackFilesDone = 101;

}  // namespace

bool VXMetabase::GetWriteBackFiles(std::vector<UINT>& files, LPCWSTR /*langID*/) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 50, u"VXMetabase::GetWriteBackFiles", __LINE__, RK_SOURCE_FILE);
  files.clear();
  ULONGLONG startSeq = 0;
  {
    CSingleLock lock(&m_writeBackFileCacheLock, TRUE);
    if (!m_writeBackFileCacheInvalid) {
      m_writeBackFileCache.Convert(files);
      return true;
    }
    if (!m_db) return false;
    startSeq = m_writeBackSeq;
    ++m_writeBackRebuilds;
  }
  // However the read ends, the rebuild is over: edits noted for it may go.
  CBitVector marked;
  bool ok = false;
  {
    struct SRebuildEnd {
      VXMetabase& store;
      ~SRebuildEnd() {
        CSingleLock lock(&store.m_writeBackFileCacheLock, TRUE);
        if (--store.m_writeBackRebuilds == 0) store.m_writeBackEdits.clear();
      }
    } rebuildEnd{*this};
    // A read transaction: the rebuild keeps no writer waiting.
    CSQLiteTransaction transaction(m_db, false, u"VXMetabase::GetWriteBackFiles", __LINE__);
    if (!transaction.BeginTrans(false, true)) return false;
    // A bit test: a value kept raw (0x4000) without marks is not pending.
    // Marks of every language count: the set answers for the file, which
    // write-back writes whole, and rebuilds asked for different languages
    // must not drop each other's files.
    CRKSQLite::CStatement rows(m_db);
    if (rows.Prepare(u"SELECT DISTINCT oid FROM md_tag_data WHERE (flags & (1|2|4)) <> 0") != 0) return false;
    ok = rows.ExecuteAndFetch(marked) == kWriteBackFilesDone;
    if (ok) {
      CBitVector rewrite;
      CRKSQLite::CStatement wb(m_db);
      ok = wb.Prepare(u"SELECT DISTINCT oid FROM md_tag_data_wb") == 0 &&
           wb.ExecuteAndFetch(rewrite) == kWriteBackFilesDone;
      if (ok) marked |= rewrite;
    }
    transaction.Commit();
    if (ok) {
      CSingleLock lock(&m_writeBackFileCacheLock, TRUE);
      // A rebuild that began later has published already: its read is newer.
      if (startSeq >= m_writeBackPublishedFrom) {
        for (const SWriteBackEdit& edit : m_writeBackEdits) {
          if (edit.seq <= startSeq) continue;
          if (edit.pending)
            marked.Set(edit.file, 32);
          else
            marked.Clear(edit.file);
        }
        for (const auto& [thread, inFlight] : m_writeBackInFlight) marked |= inFlight.files;
        m_writeBackFileCache = marked;
        m_writeBackPublishedFrom = startSeq;
        // Invalidated again while reading: the next use reads once more.
        m_writeBackFileCacheInvalid = m_writeBackInvalidatedAt > startSeq;
      }
      m_writeBackFileCache.Convert(files);
    }
  }
  return ok;
}

// The rebuild runs without the lock: it opens a transaction, which may wait
// for a writer that itself waits for the lock to mark its files.
void VXMetabase::RebuildWriteBackFilesIfStale(LPCWSTR langID) {
  {
    CSingleLock lock(&m_writeBackFileCacheLock, TRUE);
    if (!m_writeBackFileCacheInvalid) return;
  }
  std::vector<UINT> files;
  GetWriteBackFiles(files, langID);
}

bool VXMetabase::NeedsWriteBackFile(UINT fileId, LPCWSTR langID) {
  RebuildWriteBackFilesIfStale(langID);
  CSingleLock lock(&m_writeBackFileCacheLock, TRUE);
  return m_writeBackFileCache.Test(fileId);
}

void VXMetabase::UpdateWriteBackFile(UINT fileId, bool pending) { UpdateWriteBackFiles({fileId}, pending); }

void VXMetabase::UpdateWriteBackFiles(const std::vector<UINT>& fileIds, bool pending) {
  RebuildWriteBackFilesIfStale(m_langID.GetString());
  CRKSQLite::SInstanceData* instance = m_db ? m_db->GetInstance() : nullptr;
  const ULONGLONG transaction = instance ? instance->TransactionId() : 0;
  const DWORD thread = GetCurrentThreadId();
  CSingleLock lock(&m_writeBackFileCacheLock, TRUE);
  // This thread's earlier transaction is over: its rows are in the tables,
  // or its rollback took the marks back. A rebuild that read the tables
  // before the commit still needs the marks: they become edits.
  const auto own = m_writeBackInFlight.find(thread);
  if (own != m_writeBackInFlight.end() && own->second.transaction != transaction) {
    if (m_writeBackRebuilds > 0) {
      std::vector<UINT> ended;
      own->second.files.Convert(ended);
      for (UINT file : ended) m_writeBackEdits.push_back({++m_writeBackSeq, file, true});
    }
    m_writeBackInFlight.erase(own);
  }
  SWriteBackInFlight* inFlight = nullptr;
  if (pending && transaction) {
    inFlight = &m_writeBackInFlight[thread];
    inFlight->transaction = transaction;
  }
  for (UINT fileId : fileIds) {
    if (pending) {
      m_writeBackFileCache.Set(fileId, 32);
      if (inFlight) inFlight->files.Set(fileId, 32);
    } else {
      m_writeBackFileCache.Clear(fileId);
      for (auto& [other, marks] : m_writeBackInFlight) marks.files.Clear(fileId);
    }
    if (m_writeBackRebuilds > 0) m_writeBackEdits.push_back({++m_writeBackSeq, fileId, pending});
  }
}

void VXMetabase::InvalidateWriteBackFileCache() {
  CSingleLock lock(&m_writeBackFileCacheLock, TRUE);
  m_writeBackFileCacheInvalid = true;
  m_writeBackInvalidatedAt = ++m_writeBackSeq;
}

void VXMetabase::ClearWriteBackFileSet() {
  CSingleLock lock(&m_writeBackFileCacheLock, TRUE);
  m_writeBackFileCache.Clear();
  m_writeBackFileCacheInvalid = true;
  m_writeBackInvalidatedAt = ++m_writeBackSeq;
  m_writeBackEdits.clear();
  m_writeBackInFlight.clear();
}

void VXMetabase::OnWriteBackRollback(DWORD thread, ULONGLONG transaction) {
  if (transaction == 0) return;
  // The bits stay: a superset, which the next write-back of those files corrects.
  CSingleLock lock(&m_writeBackFileCacheLock, TRUE);
  const auto own = m_writeBackInFlight.find(thread);
  if (own != m_writeBackInFlight.end() && own->second.transaction == transaction) m_writeBackInFlight.erase(own);
}

bool VXMetabase::GetWriteBackTags(UINT fileId, LPCWSTR langID, std::vector<UINT>& tags) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 50, u"VXMetabase::GetWriteBackTags", __LINE__, RK_SOURCE_FILE);
  tags.clear();
  if (!m_db) return false;
  CRKSQLite::CStatement statement(m_db);
  if (statement.Prepare(u"SELECT DISTINCT tag_oid FROM md_tag_data WHERE oid = ?2 AND ((flags & (1|2|4)) <> 0) AND "
                        u"IFNULL(lang,'') = ?1 UNION SELECT DISTINCT tag_oid FROM md_tag_data_wb WHERE oid = ?2 AND "
                        u"IFNULL(lang,'') = ?1") != 0)
    return false;
  statement.BindString(1, langID ? langID : u"");
  statement.BindInt(2, fileId);
  return statement.ExecuteAndFetch(tags) == kWriteBackFilesDone;
}

bool VXMetabase::UpdateWriteBackTable(UINT fileId, UINT tagOid, LPCWSTR langID, UINT flags) {
  return UpdateWriteBackTable(std::vector<UINT>{fileId}, tagOid, langID, flags);
}

bool VXMetabase::UpdateWriteBackTable(const std::vector<UINT>& fileIds, UINT tagOid, LPCWSTR langID, UINT flags) {
  if (!m_db) return false;
  ValueCacheRemove(fileIds);
  if (m_engine) m_engine->UpdateQueue().Pause(kWriteBackFilesPauseMs);
  const LPCWSTR lang = langID ? langID : u"";
  bool ok = false;
  {
    // One file, the common case of every store, runs a named statement.
    std::shared_ptr<CRKSQLite::CStatement> shared;
    if (fileIds.size() == 1) {
      shared = rkrelation::RelationQueriesNamed(
          *m_db, u"mb_uwbt_del",
          u"DELETE FROM md_tag_data_wb WHERE oid = ?1 AND tag_oid=?2 AND IFNULL(lang,'')=?3 AND flags=?4");
    } else {
      shared = std::make_shared<CRKSQLite::CStatement>(m_db);
      const CString sql = u"DELETE FROM md_tag_data_wb WHERE oid IN (" + CRKSQLite::OidListToCSVString(fileIds) +
                          u") AND tag_oid=?2 AND IFNULL(lang,'')=?3 AND flags=?4";
      if (shared->Prepare(sql.GetString()) != 0) shared.reset();
    }
    if (!shared) return false;
    CRKSQLite::CPreparedStatementHolder remove(shared);
    if (fileIds.size() == 1) remove->BindInt(1, fileIds.front());
    remove->BindInt(2, tagOid);
    remove->BindString(3, lang);
    remove->BindInt(4, flags);
    ok = remove->Execute() == 0;
  }
  if (ok) {
    std::shared_ptr<CRKSQLite::CStatement> shared = rkrelation::RelationQueriesNamed(
        *m_db, u"mb_uwbt_ins", u"INSERT INTO md_tag_data_wb (oid,tag_oid,lang,flags) VALUES (?1,?2,?3,?4)");
    ok = shared != nullptr;
    if (ok) {
      CRKSQLite::CPreparedStatementHolder insert(shared);
      for (UINT fileId : fileIds) {
        insert->BindInt(1, fileId);
        insert->BindInt(2, tagOid);
        if (*lang)
          insert->BindString(3, lang);
        else
          insert->BindNull(3);
        insert->BindInt(4, flags);
        ok = insert->Execute() == 0;
        insert->Reset();
        if (!ok) break;
      }
    }
  }
  // Also after a failed insert: the caller's rollback leaves the set a
  // superset, which the next write-back corrects.
  UpdateWriteBackFiles(fileIds, true);
  return ok;
}
