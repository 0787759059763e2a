// The files with pending write-back: an in-memory set rebuilt from the two
// value tables when stale, and the md_tag_data_wb rows that say a tag must be
// rewritten in a file whose stored rows no longer carry a mark.
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/RKEngine5.h"
#include "engine/RKEngineUpdateQueue.h"
#include "engine/catalog/RKRelationStatements.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"

namespace {

constexpr DWORD kWriteBackFilesPauseMs = 2000;
constexpr int kWriteBackFilesDone = 101;

}  // namespace

bool VXMetabase::GetWriteBackFiles(std::vector<UINT>& files, LPCWSTR langID) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 50, u"VXMetabase::GetWriteBackFiles", __LINE__, RK_SOURCE_FILE);
  files.clear();
  {
    CSingleLock lock(&m_writeBackFileCacheLock, TRUE);
    if (!m_writeBackFileCacheInvalid) {
      m_writeBackFileCache.Convert(files);
      return true;
    }
  }
  if (!m_db) return false;
  // A read transaction: the rebuild keeps no writer waiting.
  CSQLiteTransaction transaction(m_db, false, u"VXMetabase::GetWriteBackFiles", __LINE__);
  if (!transaction.BeginTrans(false, true)) return false;
  const LPCWSTR lang = langID ? langID : u"";
  CBitVector marked;
  CRKSQLite::CStatement rows(m_db);
  if (rows.Prepare(u"SELECT DISTINCT oid FROM md_tag_data WHERE ((flags AND (1|2|4)) <> 0) AND IFNULL(lang,'') = ?1 "
                   u"ORDER BY flags") != 0)
    return false;
  rows.BindString(1, lang);
  bool ok = rows.ExecuteAndFetch(marked) == kWriteBackFilesDone;
  if (ok) {
    CBitVector rewrite;
    CRKSQLite::CStatement wb(m_db);
    ok = wb.Prepare(u"SELECT DISTINCT oid FROM md_tag_data_wb WHERE IFNULL(lang,'') = ?1") == 0;
    if (ok) {
      wb.BindString(1, lang);
      ok = wb.ExecuteAndFetch(rewrite) == kWriteBackFilesDone;
    }
    if (ok) {
      marked |= rewrite;
      CSingleLock lock(&m_writeBackFileCacheLock, TRUE);
      m_writeBackFileCache = marked;
      m_writeBackFileCacheInvalid = false;
      m_writeBackFileCache.Convert(files);
    }
  }
  transaction.Commit();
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
  CSingleLock lock(&m_writeBackFileCacheLock, TRUE);
  for (UINT fileId : fileIds) {
    if (pending)
      m_writeBackFileCache.Set(fileId, 32);
    else
      m_writeBackFileCache.Clear(fileId);
  }
}

void VXMetabase::InvalidateWriteBackFileCache() {
  CSingleLock lock(&m_writeBackFileCacheLock, TRUE);
  m_writeBackFileCacheInvalid = true;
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
