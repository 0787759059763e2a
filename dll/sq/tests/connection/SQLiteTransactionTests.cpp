#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "connection/SqTestDatabase.h"
#include "connection/TestHooks.h"
#include "sq/RKSQLite.h"
#include "testsupport/Eventually.h"
#include "testsupport/SQLiteWriteLock.h"
#include "testsupport/TestFolder.h"
#include "testsupport/WaitLimit.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

using namespace sqtest;

namespace {

enum class End { Commit, Rollback, AbandonCommitting, AbandonRollingBack };

bool CommitsAtEnd(End e) { return e == End::AbandonCommitting; }

void Finish(CSQLiteTransaction& tx, End e) {
  if (e == End::Commit) {
    EXPECT_TRUE(tx.Commit());
  }
  if (e == End::Rollback) {
    EXPECT_TRUE(tx.Rollback());
  }
}

bool Keeps(End e) { return e == End::Commit || e == End::AbandonCommitting; }

// Every way an inner scope and its outer scope can end, checked from a
// second connection: the outer decides, and an inner scope that does not
// keep its work undoes its own writes only.
TEST(SQLiteTransaction, OuterAndInnerScopesEndedEveryWay) {
  const End ends[] = {End::Commit, End::Rollback, End::AbandonCommitting, End::AbandonRollingBack};
  for (End outerEnd : ends) {
    for (End innerEnd : ends) {
      SCOPED_TRACE(testing::Message() << "outer " << int(outerEnd) << " inner " << int(innerEnd));
      testsupport::TestFolder dir;
      const std::u16string path = dir.Win(u"n.db");
      CRKSQLite db;
      CreateWithTable(db, path);
      {
        CSQLiteTransaction outer(&db, CommitsAtEnd(outerEnd), u"outer", __LINE__);
        ASSERT_TRUE(outer.BeginTrans(false, false));
        ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'outer before')"), 0);
        {
          CSQLiteTransaction inner(&db, CommitsAtEnd(innerEnd), u"inner", __LINE__);
          ASSERT_TRUE(inner.BeginTrans(false, false));
          EXPECT_TRUE(inner.IsOpen());
          ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (2, 'inner')"), 0);
          Finish(inner, innerEnd);
        }
        EXPECT_TRUE(outer.IsOpen()) << "the outer goes on whatever the inner did";
        ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (3, 'outer after')"), 0);
        Finish(outer, outerEnd);
      }
      const bool outerKept = Keeps(outerEnd), innerKept = outerKept && Keeps(innerEnd);
      EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t WHERE id IN (1, 3)"), outerKept ? 2 : 0);
      EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t WHERE id = 2"), innerKept ? 1 : 0);
      EXPECT_FALSE(db.GetInstance()->IsInTransaction());
    }
  }
}

// A scope that joins instead of opening a savepoint: however it ends, its
// writes go the way of the scope it joined, which stays open at its level;
// a Rollback of it is refused rather than undoing the other scope's work.
TEST(SQLiteTransaction, AJoinedScopeLeavesItsWritesToTheScopeItJoined) {
  const End ends[] = {End::Commit, End::Rollback, End::AbandonCommitting, End::AbandonRollingBack};
  for (End joinedEnd : ends) {
    for (End middleEnd : ends) {
      SCOPED_TRACE(testing::Message() << "joined " << int(joinedEnd) << " middle " << int(middleEnd));
      testsupport::TestFolder dir;
      const std::u16string path = dir.Win(u"j.db");
      CRKSQLite db;
      CreateWithTable(db, path);
      {
        CSQLiteTransaction outer(&db, u"outer", __LINE__);
        ASSERT_TRUE(outer.BeginTrans(false, false));
        ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'outer')"), 0);
        {
          CSQLiteTransaction middle(&db, CommitsAtEnd(middleEnd), u"middle", __LINE__);
          ASSERT_TRUE(middle.BeginTrans(false, false));
          {
            CSQLiteTransaction joined(&db, CommitsAtEnd(joinedEnd), u"joined", __LINE__);
            ASSERT_TRUE(joined.BeginOrJoin());
            EXPECT_TRUE(joined.IsOpen());
            EXPECT_EQ(db.GetInstance()->ScopeLevel(), 2) << "no savepoint of its own";
            ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (2, 'joined')"), 0);
            if (joinedEnd == End::Commit) {
              EXPECT_TRUE(joined.Commit());
            }
            if (joinedEnd == End::Rollback) {
              EXPECT_FALSE(joined.Rollback()) << "not undone alone";
            }
          }
          EXPECT_TRUE(middle.IsOpen());
          EXPECT_EQ(db.GetInstance()->ScopeLevel(), 2);
          EXPECT_EQ(Query(db, u"SELECT count(*) FROM t WHERE id = 2"), 1);
          Finish(middle, middleEnd);
        }
        ASSERT_TRUE(outer.Commit());
      }
      EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t WHERE id = 1"), 1);
      EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t WHERE id = 2"), Keeps(middleEnd) ? 1 : 0);
    }
  }
}

// Outside a transaction a joining scope is the transaction, ended as any
// other; inside a read transaction a write cannot join.
TEST(SQLiteTransaction, AJoiningScopeWithNothingToJoinIsTheTransaction) {
  const End ends[] = {End::Commit, End::Rollback, End::AbandonCommitting, End::AbandonRollingBack};
  for (End end : ends) {
    SCOPED_TRACE(testing::Message() << "end " << int(end));
    testsupport::TestFolder dir;
    const std::u16string path = dir.Win(u"alone.db");
    CRKSQLite db;
    CreateWithTable(db, path);
    {
      CSQLiteTransaction alone(&db, CommitsAtEnd(end), u"alone", __LINE__);
      ASSERT_TRUE(alone.BeginOrJoin());
      EXPECT_EQ(db.GetInstance()->ScopeLevel(), 1);
      ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'alone')"), 0);
      Finish(alone, end);
    }
    EXPECT_FALSE(db.GetInstance()->IsInTransaction());
    EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t"), Keeps(end) ? 1 : 0);
  }
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"read.db"));
  CSQLiteTransaction read(&db, u"read", __LINE__);
  ASSERT_TRUE(read.BeginTrans(false, true));
  CSQLiteTransaction write(&db, u"write", __LINE__);
  EXPECT_FALSE(write.BeginOrJoin());
  EXPECT_FALSE(write.IsOpen());
  CSQLiteTransaction innerRead(&db, u"inner read", __LINE__);
  EXPECT_TRUE(innerRead.BeginOrJoin(true));
  EXPECT_EQ(db.GetInstance()->ScopeLevel(), 1);
}

TEST(SQLiteTransaction, AnInterruptedStatementKillsTheTransactionAndNothingAfterItWrites) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"i.db");
  CRKSQLite db;
  CreateWithTable(db, path);
  {
    CSQLiteTransaction outer(&db, true, u"outer", __LINE__);
    ASSERT_TRUE(outer.BeginTrans());
    CSQLiteTransaction inner(&db, true, u"inner", __LINE__);
    ASSERT_TRUE(inner.BeginTrans());
    ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'a')"), 0);
    EXPECT_EQ(InterruptedBulkInsert(db), 9);
    // Without the dead-transaction rule this would run in autocommit and stay.
    EXPECT_NE(db.Execute(u"INSERT INTO t VALUES (2, 'after')", true), 0);
    CRKSQLite::CStatement st(&db);
    ASSERT_EQ(st.Prepare(u"INSERT INTO t VALUES (3, 'after')"), 0);
    EXPECT_NE(st.Execute(true), 0);
    CSQLiteTransaction nested(&db, true, u"nested", __LINE__);
    EXPECT_FALSE(nested.BeginTrans());
    EXPECT_FALSE(inner.Commit());
    EXPECT_FALSE(outer.Commit());
  }
  EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t"), 0);
  // The nesting reset with the outermost scope: work goes on normally.
  CSQLiteTransaction next(&db, false, u"next", __LINE__);
  ASSERT_TRUE(next.BeginTrans());
  ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (4, 'next')"), 0);
  EXPECT_TRUE(next.Commit());
  EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t"), 1);
}

TEST(SQLiteTransaction, AWriteScopeInsideAReadOneIsRefusedAndAReadInsideAWriteJoins) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"rw.db"));
  {
    CSQLiteTransaction read(&db, u"read", __LINE__);
    ASSERT_TRUE(read.BeginTrans(false, true));
    CSQLiteTransaction write(&db, u"write", __LINE__);
    EXPECT_FALSE(write.BeginTrans(false, false));
    EXPECT_FALSE(write.IsOpen());
    CSQLiteTransaction innerRead(&db, u"inner read", __LINE__);
    EXPECT_TRUE(innerRead.BeginTrans(false, true));
  }
  CSQLiteTransaction write(&db, u"write", __LINE__);
  ASSERT_TRUE(write.BeginTrans(true, false));
  EXPECT_GT(write.GetBeginTick(), 0u);
  CSQLiteTransaction innerRead(&db, u"inner read", __LINE__);
  EXPECT_TRUE(innerRead.BeginTrans(false, true));
}

// The begin fault fails the next outermost begin once, read or write, and
// leaves the handle able to begin again.
TEST(SQLiteTransaction, ABeginFaultFailsTheNextBeginOnceOnly) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"begin.db"));
  for (const bool read : {true, false}) {
    db.FailBeginForTesting();
    CSQLiteTransaction failed(&db, u"failed", __LINE__);
    EXPECT_FALSE(failed.BeginTrans(false, read)) << read;
    EXPECT_FALSE(failed.IsOpen()) << read;
    CSQLiteTransaction next(&db, u"next", __LINE__);
    EXPECT_TRUE(next.BeginTrans(false, read)) << read;
  }
}

TEST(SQLiteTransaction, AnOuterScopeEndedFirstEndsTheInnerOnes) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"o.db");
  CRKSQLite db;
  CreateWithTable(db, path);
  CSQLiteTransaction outer(&db, u"outer", __LINE__);
  ASSERT_TRUE(outer.BeginTrans());
  CSQLiteTransaction inner(&db, u"inner", __LINE__);
  ASSERT_TRUE(inner.BeginTrans());
  ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'x')"), 0);
  EXPECT_TRUE(outer.Commit());
  EXPECT_FALSE(inner.IsOpen());
  EXPECT_FALSE(inner.Rollback()) << "nothing left to undo";
  EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t"), 1);
  // A new outermost scope is not confused with the ended inner one.
  CSQLiteTransaction again(&db, u"again", __LINE__);
  ASSERT_TRUE(again.BeginTrans());
  EXPECT_FALSE(inner.IsOpen());
}

// Read-then-write transactions on many threads: with the write lock taken at
// the start no thread works on a stale snapshot, so no increment is lost.
TEST(SQLiteThreads, ReadThenWriteTransactionsLoseNothing) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"c.db");
  CRKSQLite db;
  CreateWithTable(db, path);
  ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 0)"), 0);
  constexpr int kThreads = 4, kRounds = 40;
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kThreads; ++w) {
    workers.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        CSQLiteTransaction tx(&db, u"increment", __LINE__);
        if (!tx.BeginTrans()) {
          ++failures;
          continue;
        }
        __int64 v = Query(db, u"SELECT v FROM t WHERE id = 1");
        CRKSQLite::CStatement up(&db);
        up.Prepare(u"UPDATE t SET v = ?1 WHERE id = 1");
        up.BindInt(1, v + 1);
        if (up.Execute() != 0 || !tx.Commit()) ++failures;
      }
      db.RemoveInstance(GetCurrentThreadId());
    });
  }
  for (auto& w : workers) w.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(QueryOther(path, u"SELECT v FROM t WHERE id = 1"), kThreads * kRounds);
}

TEST(SQLiteThreads, AnotherThreadsTransactionIsWorkInProgressAndTryBeginGivesUp) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"p.db"));
  EXPECT_FALSE(db.GetInstance()->IsWorkInProgress());
  std::atomic<bool> holding{false}, release{false};
  std::thread holder([&] {
    CSQLiteTransaction tx(&db, true, u"holder", __LINE__);
    EXPECT_TRUE(tx.BeginTrans());
    holding = true;
    EXPECT_TRUE(testsupport::Eventually([&] { return release.load(); }));
  });
  ASSERT_TRUE(testsupport::Eventually([&] { return holding.load(); })) << "the holder did not begin";
  EXPECT_TRUE(db.GetInstance()->IsWorkInProgress());
  EXPECT_FALSE(db.GetInstance()->IsInTransaction());
  const LONG blocked = CRKSQLite::m_BlockCounter.load();
  CSQLiteTransaction mine(&db, u"mine", __LINE__);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(mine.TryBeginTrans(100));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << "not the 15 s busy time";
  EXPECT_GT(CRKSQLite::m_BlockCounter.load(), blocked);
  release = true;
  holder.join();
  EXPECT_TRUE(mine.TryBeginTrans(testsupport::kHangMilliseconds));
  EXPECT_TRUE(mine.Commit());
}

// Another process holds the write lock: the sqlite3 program in a transaction.
TEST(SQLiteThreads, TryBeginGivesUpAgainstAnotherProcess) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"x.db");
  CRKSQLite db;
  CreateWithTable(db, path);
  testsupport::SQLiteWriteLock other(dir.Posix("x.db"), "INSERT INTO t VALUES (7, 'other')");
  ASSERT_TRUE(other.Held()) << "the other process did not take the lock";
  CSQLiteTransaction tx(&db, u"try", __LINE__);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(tx.TryBeginTrans(200));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  other.Release();  // it ends and its transaction with it
  EXPECT_TRUE(tx.TryBeginTrans(testsupport::kHangMilliseconds));
  EXPECT_EQ(Query(db, u"SELECT count(*) FROM t"), 0);
}

}  // namespace

namespace {

// A scope's journal of the pages it changed first, far past the size at
// which SQLite moves it from memory into a temporary file, still lets the
// writes go on and the scope undo them. (SQLite writes such a file in one
// write per block it kept in memory, and its file layer writes at most
// 128 KiB at once: kept in memory up to a size past that, a journal's move
// into its file failed as a full disk, and with it the statement.)
TEST(SQLiteTransaction, AScopeWhoseJournalOutgrowsMemoryStillWritesAndUndoes) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"j.db");
  CRKSQLite db;
  CreateWithTable(db, path);
  // Some 12 MiB of rows, each in pages of its own.
  const char16_t* fill = u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 3000) "
                         u"INSERT INTO t SELECT x, zeroblob(4000) FROM n";
  ASSERT_EQ(db.Execute(fill), 0);
  CSQLiteTransaction outer(&db, false, u"outer", __LINE__);
  ASSERT_TRUE(outer.BeginTrans(false, false));
  {
    CSQLiteTransaction scope(&db, false, u"scope", __LINE__);
    ASSERT_TRUE(scope.BeginTrans(false, false));
    // Every page changes inside the scope, so every page is journaled.
    ASSERT_EQ(db.Execute(u"UPDATE t SET v = randomblob(4000)"), 0) << plat::ToUtf8(db.GetLastErrorMsg().view());
    EXPECT_EQ(Query(db, u"SELECT count(*) FROM t WHERE v = zeroblob(4000)"), 0);
    EXPECT_TRUE(scope.Rollback());
  }
  EXPECT_EQ(Query(db, u"SELECT count(*) FROM t WHERE v = zeroblob(4000)"), 3000);
  EXPECT_TRUE(outer.Commit());
  EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t WHERE v = zeroblob(4000)"), 3000);
}

TEST(SQLiteTransaction, AScopeOutlivingItsConnectionsCloseIsOver) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"re.db");
  CRKSQLite db;
  CreateWithTable(db, path);
  auto stale = std::make_unique<CSQLiteTransaction>(&db, true, u"stale", __LINE__);
  ASSERT_TRUE(stale->BeginTrans());
  ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'lost with the close')"), 0);
  db.Close();
  ASSERT_EQ(db.Open(path.c_str(), 0, false, true, true, 5), 0);
  EXPECT_FALSE(stale->IsOpen());
  EXPECT_FALSE(stale->Commit());
  stale.reset();  // must not touch the new opening's handle
  EXPECT_EQ(Query(db, u"SELECT count(*) FROM t"), 0);
  CSQLiteTransaction fresh(&db, u"fresh", __LINE__);
  EXPECT_TRUE(fresh.BeginTrans());
}

// A transaction left open while another thread holds a handle of the
// connection: the close ends it (its rows gone) without waiting out the busy
// time for the lock the connection holds itself.
TEST(SQLiteTransaction, ACloseWithATransactionOpenEndsItWithoutWaitingForItself) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"open.db");
  CRKSQLite db;
  CreateWithTable(db, path);
  db.Close();
  ASSERT_EQ(db.Open(path.c_str(), 0, false, true, true, 10), 0);
  std::thread reader([&] { EXPECT_EQ(Query(db, u"SELECT count(*) FROM t"), 0); });
  reader.join();
  auto left = std::make_unique<CSQLiteTransaction>(&db, true, u"left", __LINE__);
  ASSERT_TRUE(left->BeginTrans());
  ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'lost with the close')"), 0);
  const auto start = std::chrono::steady_clock::now();
  db.Close();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  left.reset();
  EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t"), 0);
}

// One handle's inner scopes over many transactions, at several depths,
// each round undoing one of them, across a change of the schema and a
// reopening: a scope undone takes its writes and those of the scopes it
// holds, and nothing else.
TEST(SQLiteTransaction, InnerScopesOfOneHandleStayRightOverManyTransactions) {
  testsupport::TestFolder dir;
  const std::u16string path = dir.Win(u"many.db");
  CRKSQLite db;
  CreateWithTable(db, path);
  int id = 0;
  __int64 total = 0;
  // Scopes 0 to depth-1 inside one transaction, a row in each; the one at
  // undoLevel is undone, the others kept, so the rows of the scopes outside
  // it stay.
  auto round = [&](int depth, int undoLevel) {
    SCOPED_TRACE(testing::Message() << "depth " << depth << " undone " << undoLevel);
    {
      CSQLiteTransaction outer(&db, u"outer", __LINE__);
      ASSERT_TRUE(outer.BeginTrans(false, false));
      std::vector<std::unique_ptr<CSQLiteTransaction>> scopes;
      for (int level = 0; level < depth; ++level) {
        scopes.push_back(std::make_unique<CSQLiteTransaction>(&db, u"inner", __LINE__));
        ASSERT_TRUE(scopes.back()->BeginTrans(false, false));
        CString insert;
        insert.Format(u"INSERT INTO t (id, v) VALUES (%d, 'level %d')", ++id, level);
        ASSERT_EQ(db.Execute(insert.GetString()), 0);
      }
      for (int level = depth - 1; level >= 0; --level) {
        if (level == undoLevel) {
          EXPECT_TRUE(scopes[level]->Rollback());
        } else {
          EXPECT_TRUE(scopes[level]->Commit());
        }
      }
      ASSERT_TRUE(outer.Commit());
    }
    total += undoLevel;
    EXPECT_EQ(QueryOther(path, u"SELECT count(*) FROM t"), total);
  };
  for (int depth = 1; depth <= 5; ++depth)
    for (int undo = 0; undo < depth; ++undo) round(depth, undo);
  ASSERT_EQ(db.Execute(u"CREATE TABLE u (x)"), 0);
  ASSERT_EQ(db.Execute(u"ALTER TABLE t ADD COLUMN w"), 0);
  for (int depth = 5; depth >= 1; --depth)
    for (int undo = depth - 1; undo >= 0; --undo) round(depth, undo);
  db.Close();
  ASSERT_EQ(db.Open(path.c_str(), 0, false, true, true, 5), 0);
  round(4, 2);
  EXPECT_FALSE(db.GetInstance()->IsInTransaction());
}

}  // namespace
