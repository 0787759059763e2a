#pragma once
// A database file of one test in its own folder, and a second connection
// that checks what the first really wrote.
#include <gtest/gtest.h>

#include <string>

#include "connection/TestHooks.h"
#include "testsupport/TestFolder.h"
#include "sq/RKSQLite.h"
#include "win32/TextConv.h"

namespace sqtest {

inline constexpr int kSyncFull = 0;

// Creates the file with a table t (id INTEGER PRIMARY KEY, v) and opens it.
inline void CreateWithTable(CRKSQLite& db, const std::u16string& path) {
  ASSERT_EQ(db.Create(path.c_str(), kSyncFull, true, true, true), 0) << plat::ToUtf8(db.GetLastErrorMsg().view());
  ASSERT_EQ(db.Execute(u"CREATE TABLE t (id INTEGER PRIMARY KEY, v)"), 0);
}

// A statement long enough to be stopped, stopped by an interrupt: SQLite
// ends the transaction under it. The statement's result (9 when it was
// interrupted), -1 when the interrupt could not be set.
inline int InterruptedBulkInsert(CRKSQLite& db) {
  if (!plat::sq::InterruptNextStatementForTesting(db)) return -1;
  return db.Execute(u"WITH RECURSIVE n(x) AS (SELECT 10 UNION ALL SELECT x + 1 FROM n WHERE x < 100000) "
                    u"INSERT INTO t SELECT x, 'bulk' FROM n",
                    true);
}

// One number from a query on a connection of its own.
inline __int64 QueryOther(const std::u16string& path, const char16_t* sql) {
  CRKSQLite other;
  if (other.Open(path.c_str(), kSyncFull, true, true, true, 5) != 0) return -1;
  CRKSQLite::CStatement st(&other);
  if (st.Prepare(sql) != 0 || st.Execute() != 100) return -2;
  return st.GetInt(0);
}

inline __int64 Query(CRKSQLite& db, const char16_t* sql) {
  CRKSQLite::CStatement st(&db);
  if (st.Prepare(sql) != 0 || st.Execute() != 100) return -2;
  return st.GetInt(0);
}

inline CString QueryText(CRKSQLite& db, const char16_t* sql) {
  CRKSQLite::CStatement st(&db);
  if (st.Prepare(sql) != 0 || st.Execute() != 100) return CString(u"<failed>");
  return st.GetString(0);
}

}  // namespace sqtest
