// Deferred checkpoints: a commit under a CDeferredCheckpoints scope returns
// with its pages in the log only, and a crash then loses none of them; the
// connection's thread copies them once the scope ends, or once the
// transaction the scope ended in commits; the handle copies its own log
// again afterwards; Close ends a copy still asked for and leaves the file
// whole without its log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "connection/SqTestDatabase.h"
#include "connection/TestHooks.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"

using namespace sqtest;

namespace {

constexpr int kCheckpointsRows = 1500;  // a page each: past SQLite's 1,000 pages

__int64 CheckpointsFileBytes(const std::string& posix) {
  struct stat st {};
  return ::stat(posix.c_str(), &st) == 0 ? static_cast<__int64>(st.st_size) : -1;
}

// Rows from first on, about a page of bytes each, in one transaction.
bool CheckpointsWriteRows(CRKSQLite& db, int first) {
  CSQLiteTransaction transaction(&db, false, u"CheckpointsTests", __LINE__);
  CString sql;
  sql.Format(u"WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < %d) "
             u"INSERT INTO t SELECT x + %d, randomblob(3900) FROM n",
             kCheckpointsRows - 1, first);
  return transaction.BeginTrans() && db.Execute(sql.GetString()) == 0 && transaction.Commit();
}

__int64 CheckpointsRowsOf(const std::u16string& path) { return QueryOther(path, u"SELECT count(*) FROM t"); }

}  // namespace

TEST(RKSQLiteCheckpoints, ACommitUnderADeferralLeavesTheCopyToTheConnectionsThread) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"deferred.db");
  CRKSQLite db;
  CreateWithTable(db, path);
  ASSERT_TRUE(plat::sq::HoldDeferredCheckpointsForTesting(db, true));
  const __int64 before = CheckpointsFileBytes(dir.Posix("deferred.db"));
  {
    CRKSQLite::CDeferredCheckpoints deferred(&db);
    ASSERT_TRUE(CheckpointsWriteRows(db, 1));
  }
  EXPECT_EQ(CheckpointsFileBytes(dir.Posix("deferred.db")), before);
  EXPECT_GT(CheckpointsFileBytes(dir.Posix("deferred.db-wal")), kCheckpointsRows * 3900);
  // The files as a crash now would leave them: the log holds the commit.
  for (const char* suffix : {"", "-wal"})
    std::filesystem::copy_file(dir.Posix(std::string("deferred.db") + suffix),
                               dir.Posix(std::string("crashed.db") + suffix));
  EXPECT_EQ(CheckpointsRowsOf(dir.Win(u"crashed.db")), kCheckpointsRows);

  ASSERT_TRUE(plat::sq::HoldDeferredCheckpointsForTesting(db, false));
  db.WaitForDeferredCheckpoint();
  const __int64 copied = CheckpointsFileBytes(dir.Posix("deferred.db"));
  EXPECT_GT(copied, before + kCheckpointsRows * 3900);
  // Without a deferral the committing handle copies its log itself again.
  ASSERT_TRUE(CheckpointsWriteRows(db, kCheckpointsRows + 1));
  EXPECT_GT(CheckpointsFileBytes(dir.Posix("deferred.db")), copied + kCheckpointsRows * 3900);
  EXPECT_EQ(CheckpointsRowsOf(path), 2 * kCheckpointsRows);
}

TEST(RKSQLiteCheckpoints, AScopeEndedInsideATransactionHandsOverThatTransactionsCommit) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"outer.db");
  CRKSQLite db;
  CreateWithTable(db, path);
  ASSERT_TRUE(plat::sq::HoldDeferredCheckpointsForTesting(db, true));
  const __int64 before = CheckpointsFileBytes(dir.Posix("outer.db"));
  CSQLiteTransaction outer(&db, false, u"CheckpointsTests", __LINE__);
  ASSERT_TRUE(outer.BeginTrans());
  {
    CRKSQLite::CDeferredCheckpoints deferred(&db);
    ASSERT_TRUE(CheckpointsWriteRows(db, 1));
  }
  ASSERT_TRUE(outer.Commit());
  EXPECT_EQ(CheckpointsFileBytes(dir.Posix("outer.db")), before);
  ASSERT_TRUE(plat::sq::HoldDeferredCheckpointsForTesting(db, false));
  db.WaitForDeferredCheckpoint();
  EXPECT_GT(CheckpointsFileBytes(dir.Posix("outer.db")), before + kCheckpointsRows * 3900);
  EXPECT_EQ(CheckpointsRowsOf(path), kCheckpointsRows);
}

TEST(RKSQLiteCheckpoints, CloseEndsACopyStillAskedForAndLeavesTheFileWhole) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"closed.db");
  {
    CRKSQLite db;
    CreateWithTable(db, path);
    ASSERT_TRUE(plat::sq::HoldDeferredCheckpointsForTesting(db, true));
    {
      CRKSQLite::CDeferredCheckpoints deferred(&db);
      ASSERT_TRUE(CheckpointsWriteRows(db, 1));
    }
    db.Close();
  }
  EXPECT_FALSE(dir.Exists("closed.db-wal"));
  EXPECT_GT(CheckpointsFileBytes(dir.Posix("closed.db")), kCheckpointsRows * 3900);
  EXPECT_EQ(CheckpointsRowsOf(path), kCheckpointsRows);
}
