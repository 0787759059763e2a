/*
 * Runs CRKSQLite::Vacuum on real files in a temporary folder and checks that it shrinks them, can
 * be stopped by the progress handler and reports failure in SQLite's words. Each test starts from
 * a closed file that lost nine tenths of its rows, so there is free space to win back. Results are
 * mostly judged from outside the call, by file size, raw bytes and queries that are given the
 * path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "connection/SqTestDatabase.h"
#include "maintenance/MaintenanceTestSupport.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

using namespace sqtest;
using namespace sqmaint;

namespace {

// Must agree with the literal 2000 in the SQL below. The rows left are those with id 10, 20 and so
// on up to 2000, which makes 200.
constexpr int kVacuumRows = 2000;

// A closed file of which most rows have been deleted again.
void VacuumFileWithDeletedRows(const std::u16string& path) {
  ClosedFileWith(path,
                 u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000) "
                 u"INSERT INTO t SELECT x, randomblob(1000) FROM c;"
                 u"DELETE FROM t WHERE id % 10 <> 0");
}

TEST(SQLiteVacuum, ShrinksAFileWithDeletedRowsAndKeepsItsRows) {
  for (bool checkpointFirst : {false, true}) {
    SCOPED_TRACE(checkpointFirst);
    // A fresh folder for each round, because a file that was already compacted would have nothing
    // left to shrink.
    testsupport::TestFolder dir;
    const std::u16string path = dir.Win(u"v.db");
    VacuumFileWithDeletedRows(path);
    const auto before = std::filesystem::file_size(dir.Posix("v.db"));
    HandlerCalls record;
    CRKSQLite::SPHData progress = Counting(record);
    CString error;
    ASSERT_TRUE(CRKSQLite::Vacuum(path.c_str(), nullptr, &progress, checkpointFirst, &error))
        << plat::ToUtf8(error.view());
    EXPECT_GT(record.calls, 0) << "the progress handler is called during the compaction";
    // A tenth of the rows is left; asking for less than a fifth of the old size leaves room for
    // page overhead.
    EXPECT_LT(std::filesystem::file_size(dir.Posix("v.db")), before / 5);
    EXPECT_FALSE(dir.Exists("v.db-wal"));
    EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t"), kVacuumRows / 10);
    EXPECT_EQ(QueryOther(path, u"SELECT sum(length(v)) FROM t"), kVacuumRows / 10 * 1000);
  }
}

// The handler stops the compaction at its first call and half-way (the
// number of calls a whole compaction makes is counted first, on a copy).
// SQLite asks the handler once more after the work is done; a stop then
// leaves the file compacted, and the answer says so.
TEST(SQLiteVacuum, ACancelledCompactionLeavesTheFileAsItWas) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"c.db");
  VacuumFileWithDeletedRows(path);
  std::filesystem::copy_file(dir.Posix("c.db"), dir.Posix("count.db"));
  HandlerCalls whole;
  // The stopped runs below pass the same second argument, so the call numbers counted here apply
  // to them too.
  CRKSQLite::SPHData counting = Counting(whole, 1);
  ASSERT_TRUE(CRKSQLite::Vacuum(dir.Win(u"count.db").c_str(), nullptr, &counting, true, nullptr));
  const int total = whole.calls;
  ASSERT_GT(total, 100);

  const std::string bytes = FileBytes(dir.Posix("c.db"));
  // The order matters: the stop at the last call really compacts c.db, so it has to come after the
  // stops that compare the file with the bytes saved above.
  for (int stopAt : {1, total / 2, total}) {
    SCOPED_TRACE(stopAt);
    HandlerCalls record;
    record.stopAt = stopAt;
    CRKSQLite::SPHData progress = Counting(record, 1);
    CString error;
    bool compacted = CRKSQLite::Vacuum(path.c_str(), nullptr, &progress, true, &error);
    EXPECT_FALSE(dir.Exists("c.db-wal"));
    EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t"), kVacuumRows / 10);
    if (stopAt < total) {
      EXPECT_FALSE(compacted);
      EXPECT_EQ(plat::ToUtf8(error.view()), "interrupted");
      EXPECT_TRUE(FileBytes(dir.Posix("c.db")) == bytes) << "the file changed";
    } else {
      EXPECT_TRUE(compacted) << plat::ToUtf8(error.view());
      EXPECT_EQ(FileBytes(dir.Posix("c.db")).size(), std::filesystem::file_size(dir.Posix("count.db")));
    }
  }
}

TEST(SQLiteVacuum, FailsWithSqlitesTextBesideAnotherConnectionsTransaction) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"b.db");
  VacuumFileWithDeletedRows(path);
  CRKSQLite holder;
  ASSERT_EQ(holder.Open(path.c_str(), kSyncFull, false, true, true, 5), 0);
  {
    CSQLiteTransaction transaction(&holder, false, u"holder", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans(false, false));
    // The id lies beyond the 1 to 2000 used by the file, so the insert cannot clash; left
    // uncommitted, it keeps the file locked for writing.
    ASSERT_EQ(holder.Execute(u"INSERT INTO t VALUES (100000, 'pending')"), 0);
    for (bool checkpointFirst : {false, true}) {
      SCOPED_TRACE(checkpointFirst);
      CString error;
      EXPECT_FALSE(CRKSQLite::Vacuum(path.c_str(), nullptr, nullptr, checkpointFirst, &error));
      EXPECT_EQ(plat::ToUtf8(error.view()), "database is locked");
    }
    EXPECT_TRUE(transaction.Commit()) << "the holder's transaction is not harmed";
  }
  // The 200 rows that were left plus the pending one, so 201: the failed compactions lost neither.
  EXPECT_EQ(Query(holder, u"SELECT count(*) FROM t"), kVacuumRows / 10 + 1);
  holder.Close();
  CString error;
  EXPECT_TRUE(CRKSQLite::Vacuum(path.c_str(), nullptr, nullptr, true, &error)) << plat::ToUtf8(error.view());

  // A path without a file is an error with a text, and the attempt must not create an empty
  // database there.
  EXPECT_FALSE(CRKSQLite::Vacuum(dir.Win(u"missing.db").c_str(), nullptr, nullptr, true, &error));
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_FALSE(dir.Exists("missing.db"));
}

}  // namespace
