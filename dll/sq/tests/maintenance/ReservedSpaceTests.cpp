/*
 * Checks that reserving space grows a database file by free pages, and that rows written
 * afterwards use these up instead of growing the file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"

TEST(SQLiteReservedSpace, ReservedChunksAreFreePagesThatLaterWritesFill) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"r.db");
  CRKSQLite db;
  ASSERT_EQ(db.Create(path.c_str(), 1, true, true, true), 0);
  ASSERT_EQ(db.Execute(u"CREATE TABLE t (b BLOB)"), 0);
  // A value the call must overwrite: a new file has nothing reserved.
  DWORD chunks = 99;
  ASSERT_EQ(db.GetReservedSpace(chunks), 0);
  EXPECT_EQ(chunks, 0u);

  ASSERT_EQ(db.ReserveSpace(10), 0);
  ASSERT_EQ(db.GetReservedSpace(chunks), 0);
  EXPECT_GE(chunks, 10u);
  // The checkpoint moves pages still in the write-ahead log into the database file; without it
  // file_size could miss them.
  ASSERT_EQ(db.Execute(u"PRAGMA wal_checkpoint(TRUNCATE)"), 0);
  const auto grown = std::filesystem::file_size(dir.Posix("r.db"));
  EXPECT_GE(grown, 10u * CRKSQLite::kReserveChunkBytes);

  // Rows written now take the free pages: the file does not grow.
  ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (zeroblob(300000))"), 0);
  ASSERT_EQ(db.Execute(u"PRAGMA wal_checkpoint(TRUNCATE)"), 0);
  EXPECT_EQ(std::filesystem::file_size(dir.Posix("r.db")), grown);
  DWORD left = 0;
  ASSERT_EQ(db.GetReservedSpace(left), 0);
  EXPECT_LT(left, chunks);
  db.Close();
}
