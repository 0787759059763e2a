// Compacting a database file on a connection of its own.
#include <sqlite3.h>

#include "connection/Instance.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

namespace {

// The compaction waits this long for another connection's write lock.
constexpr int kVacuumBusySeconds = 1;

__int64 VacuumSchemaCookie(CRKSQLite& db) {
  CRKSQLite::CStatement statement(&db);
  if (statement.Prepare(u"PRAGMA schema_version") != SQLITE_OK || statement.Execute(true) != SQLITE_ROW) return -1;
  return statement.GetInt(0);
}

}  // namespace

bool CRKSQLite::Vacuum(LPCWSTR path, CTZLLogfile* log, const SPHData* progress, bool checkpointFirst,
                       CString* errorText) {
  CString message;
  auto report = plat::MakeScopeExit([&] {
    if (errorText) *errorText = message;
  });
  CRKSQLite db;
  db.SetLogFile(log);
  if (db.Open(path, 0, false, true, true, kVacuumBusySeconds) != SQLITE_OK) {
    message = db.GetLastErrorMsg();
    return false;
  }
  CProgressHandlerWrapper handler(&db, progress, true);
  if (checkpointFirst) {
    // The checkpoint answers a row; its first column is 1 when another
    // connection kept it from finishing.
    CStatement checkpoint(&db);
    int rc = checkpoint.Prepare(u"PRAGMA wal_checkpoint(TRUNCATE)");
    if (rc == SQLITE_OK) rc = checkpoint.Execute(false, &message);
    if (rc != SQLITE_ROW) {
      if (message.IsEmpty()) message = db.GetLastErrorMsg();
      return false;
    }
    if (checkpoint.GetInt(0) != 0) {
      message = CString(plat::FromUtf8(sqlite3_errstr(SQLITE_BUSY)).c_str());
      db.Log(message);
      return false;
    }
  }
  // SQLite asks the handler once more when a statement has done its work,
  // and then reports an interrupt even though the compacted file has been
  // written. The compaction counts up the schema cookie: it tells a
  // compaction that is done from one that was cancelled.
  const __int64 cookie = VacuumSchemaCookie(db);
  CString vacuumError;
  int rc = db.Execute(u"VACUUM", true, &vacuumError);
  if (rc == SQLITE_INTERRUPT) {
    handler.RestoreHandler();
    if (cookie >= 0 && VacuumSchemaCookie(db) > cookie) rc = SQLITE_OK;
  }
  if (rc != SQLITE_OK) {
    message = vacuumError;
    db.Log(message);
  }
  return rc == SQLITE_OK;
}
