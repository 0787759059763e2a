// Free pages kept in a database file, so that heavy batches reuse them
// rather than growing the file page by page.
#include <sqlite3.h>

#include "connection/Instance.h"
#include "sq/RKSQLite.h"

namespace {

__int64 ReservedSpacePragma(CRKSQLite& db, LPCWSTR sql, int& rc) {
  CRKSQLite::CStatement statement(&db);
  rc = statement.Prepare(sql);
  if (rc != SQLITE_OK) return 0;
  rc = statement.Execute(true);
  if (rc != SQLITE_ROW) return 0;
  rc = SQLITE_OK;
  return statement.GetInt(0);
}

}  // namespace

int CRKSQLite::GetReservedSpace(DWORD& chunks) {
  chunks = 0;
  int rc = SQLITE_OK;
  const __int64 freePages = ReservedSpacePragma(*this, u"PRAGMA freelist_count", rc);
  if (rc != SQLITE_OK) return rc;
  const __int64 pageSize = ReservedSpacePragma(*this, u"PRAGMA page_size", rc);
  if (rc != SQLITE_OK) return rc;
  chunks = static_cast<DWORD>(freePages * pageSize / kReserveChunkBytes);
  return SQLITE_OK;
}

int CRKSQLite::ReserveSpace(DWORD chunks) {
  if (chunks == 0) return SQLITE_OK;
  CSQLiteTransaction transaction(this, false, u"CRKSQLite::ReserveSpace", __LINE__);
  if (!transaction.BeginTrans()) return SQLITE_BUSY;
  // Pages written and then freed stay in the file as its free list (the
  // files are made without auto-vacuum).
  const CString table = CreateTemporaryTableName(u"rkreserve");
  CString sql;
  sql.Format(u"CREATE TABLE %s (b BLOB)", table.GetString());
  int rc = Execute(sql, true);
  for (DWORD chunk = 0; rc == SQLITE_OK && chunk < chunks; ++chunk) {
    sql.Format(u"INSERT INTO %s VALUES (zeroblob(%lu))", table.GetString(), kReserveChunkBytes);
    rc = Execute(sql, true);
  }
  if (rc == SQLITE_OK) {
    sql.Format(u"DROP TABLE %s", table.GetString());
    rc = Execute(sql, true);
  }
  if (rc != SQLITE_OK) return rc;
  return transaction.Commit() ? SQLITE_OK : SQLITE_ERROR;
}
