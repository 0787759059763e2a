// The notice before outermost commits: called once per commit of a write
// transaction, inside it, so that what a listener writes commits with the
// rest; a listener that fails takes the whole transaction back; inner
// scopes, rollbacks and read transactions call no listener.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "connection/SqTestDatabase.h"
#include "connection/TestHooks.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"
#include "win32/Sync.h"

using namespace sqtest;

namespace {

// Each call writes a row (v 'held') into the transaction being committed and
// notes (thread, transaction, rows of t that the other connection saw then).
class CommitNoticeWriter {
 public:
  // The listener captures this, so the object has to stay in place, and db alive, until the
  // destructor removes the listener. With answer false the listener fails only after its own write
  // has succeeded.
  CommitNoticeWriter(CRKSQLite& db, std::u16string path, bool answer = true)
      : db_(db), path_(std::move(path)), answer_(answer) {
    token_ = db.AddCommitListener([this](DWORD thread, ULONGLONG transaction) {
      // The other connection sees committed rows only, so this count tells whether the commit had
      // already happened when the listener ran.
      calls_.push_back({thread, transaction, QueryOther(path_, u"SELECT count(*) FROM t")});
      // Opened while the outer transaction is still open, this is an inner scope: its Commit only
      // releases it, so the listener is not called again from within itself.
      CSQLiteTransaction scope(&db_, false, u"listener", __LINE__);
      if (!scope.BeginTrans()) return false;
      if (db_.Execute(u"INSERT INTO t (v) VALUES ('held')") != 0) return false;
      // The scope is released whatever answer_ is. With false the row is already part of the outer
      // transaction, and only that one's rollback can remove it.
      return scope.Commit() && answer_;
    });
  }
  ~CommitNoticeWriter() { db_.RemoveCommitListener(token_); }
  struct Call {
    DWORD thread;
    ULONGLONG transaction;
    __int64 rowsSeenElsewhere;
  };
  const std::vector<Call>& Calls() const { return calls_; }
  ULONGLONG Token() const { return token_; }

 private:
  CRKSQLite& db_;
  std::u16string path_;
  bool answer_;
  ULONGLONG token_ = 0;
  std::vector<Call> calls_;
};

}  // namespace

TEST(SQLiteCommitNotice, TheListenersWritesCommitWithTheTransactionOnceAtItsOutermostEnd) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"c.db");
  CRKSQLite db;
  CreateWithTable(db, path);
  CommitNoticeWriter writer(db, path);
  ULONGLONG id = 0;
  {
    CSQLiteTransaction outer(&db, false, u"outer", __LINE__);
    ASSERT_TRUE(outer.BeginTrans());
    ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'a')"), 0);
    {
      CSQLiteTransaction inner(&db, false, u"inner", __LINE__);
      ASSERT_TRUE(inner.BeginTrans());
      ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (2, 'b')"), 0);
      ASSERT_TRUE(inner.Commit());
    }
    EXPECT_TRUE(writer.Calls().empty()) << "an inner scope's release is no commit";
    // Read while the transaction is still open, to compare with the id handed to the listener.
    id = db.GetInstance()->TransactionId();
    ASSERT_TRUE(outer.Commit());
  }
  ASSERT_EQ(writer.Calls().size(), 1u);
  EXPECT_EQ(writer.Calls()[0].thread, GetCurrentThreadId());
  EXPECT_EQ(writer.Calls()[0].transaction, id);
  EXPECT_EQ(writer.Calls()[0].rowsSeenElsewhere, 0) << "called before the commit";
  // Rows 1 and 2 and the listener's own make 3, and exactly one of them is 'held'.
  EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t"), 3);
  EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t WHERE v = 'held'"), 1);
  EXPECT_FALSE(db.GetInstance()->IsInTransaction());

  // A scope that commits at its end calls it as well.
  {
    // With true as the second argument the destructor commits at the closing brace; Commit is
    // never called here.
    CSQLiteTransaction atEnd(&db, true, u"at end", __LINE__);
    ASSERT_TRUE(atEnd.BeginTrans());
    ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (10, 'c')"), 0);
  }
  EXPECT_EQ(writer.Calls().size(), 2u);
  EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t WHERE v = 'held'"), 2);
}

TEST(SQLiteCommitNotice, RollbacksReadTransactionsAndEndedTransactionsCallNoListener) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"c.db");
  CRKSQLite db;
  CreateWithTable(db, path);
  CommitNoticeWriter writer(db, path);
  {
    CSQLiteTransaction rolledBack(&db, false, u"rolled back", __LINE__);
    ASSERT_TRUE(rolledBack.BeginTrans());
    ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'a')"), 0);
    ASSERT_TRUE(rolledBack.Rollback());
  }
  {
    // Neither committed nor rolled back: with false as the second argument the scope's end must
    // not commit, so no listener is called.
    CSQLiteTransaction leftOpen(&db, false, u"left open", __LINE__);
    ASSERT_TRUE(leftOpen.BeginTrans());
  }
  {
    CSQLiteTransaction read(&db, false, u"read", __LINE__);
    ASSERT_TRUE(read.BeginTrans(false, true));
    EXPECT_EQ(Query(db, u"SELECT count(*) FROM t"), 0);
    EXPECT_TRUE(read.Commit());
  }
  {
    CSQLiteTransaction ended(&db, false, u"ended", __LINE__);
    ASSERT_TRUE(ended.BeginTrans());
    ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'a')"), 0);
    // 9 is SQLITE_INTERRUPT. SQLite takes the whole transaction back when a write is interrupted,
    // so the Commit below has nothing left to commit and fails without asking a listener.
    ASSERT_EQ(InterruptedBulkInsert(db), 9);
    EXPECT_FALSE(ended.Commit());
  }
  EXPECT_TRUE(writer.Calls().empty());
  EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t"), 0);
}

TEST(SQLiteCommitNotice, AListenerThatFailsTakesTheWholeTransactionBackWithItsRollbackNotice) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"c.db");
  CRKSQLite db;
  CreateWithTable(db, path);
  std::vector<ULONGLONG> rolledBack;
  const ULONGLONG rollbackToken =
      db.AddRollbackListener([&](DWORD, ULONGLONG transaction) { rolledBack.push_back(transaction); });
  // Added before the second listener, so it is asked first. It inserts its row, releases its scope
  // and then answers false.
  auto failing = std::make_unique<CommitNoticeWriter>(db, path, false);
  bool laterCalled = false;
  // The lambda returns the value of the assignment, true, so this listener agrees to any commit;
  // the transaction at the end of the test needs that.
  const ULONGLONG later = db.AddCommitListener([&](DWORD, ULONGLONG) { return laterCalled = true; });
  ULONGLONG id = 0;
  {
    CSQLiteTransaction outer(&db, false, u"outer", __LINE__);
    ASSERT_TRUE(outer.BeginTrans());
    ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'a')"), 0);
    id = db.GetInstance()->TransactionId();
    EXPECT_FALSE(outer.Commit());
  }
  EXPECT_EQ(failing->Calls().size(), 1u);
  // The first refusal ends the round: listeners added later are not asked.
  EXPECT_FALSE(laterCalled);
  // One notice, with the id the transaction had while it was open.
  EXPECT_EQ(rolledBack, std::vector<ULONGLONG>{id});
  // Both rows are gone, the test's and the listener's, although the listener's own scope had ended
  // with a successful Commit.
  EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t"), 0);
  EXPECT_FALSE(db.GetInstance()->IsInTransaction());

  // Once removed it is called no more, and the next transaction commits.
  const ULONGLONG token = failing->Token();
  failing.reset();
  // The destructor has already removed the listener, so its token is unknown by now. The token was
  // copied before the reset because the object is gone after it.
  EXPECT_FALSE(db.RemoveCommitListener(token));
  // A null listener is not registered and gets 0 instead of a token.
  EXPECT_EQ(db.AddCommitListener(nullptr), 0u);
  {
    CSQLiteTransaction next(&db, false, u"next", __LINE__);
    ASSERT_TRUE(next.BeginTrans());
    ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'a')"), 0);
    EXPECT_TRUE(next.Commit());
  }
  EXPECT_TRUE(laterCalled);
  EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t"), 1);
  // Both remaining lambdas refer to locals declared after db, which are destroyed before it; they
  // are removed while those locals still exist.
  EXPECT_TRUE(db.RemoveCommitListener(later));
  EXPECT_TRUE(db.RemoveRollbackListener(rollbackToken));
}
