#pragma once
// A database file of one test in its own folder, and a second connection
// that checks what the first really wrote.
#include <gtest/gtest.h>

#include <string>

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
