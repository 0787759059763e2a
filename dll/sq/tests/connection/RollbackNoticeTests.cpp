// The notice of outermost rollbacks: once per rollback of the real
// transaction, whichever way it comes, never for a savepoint alone; and the
// notice of inner scopes ended, to the listeners that noted changes in them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "connection/SqTestDatabase.h"
#include "connection/TestHooks.h"
#include "sq/RKSQLite.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestFolder.h"
#include "testsupport/Watchdog.h"
#include "win32/Sync.h"

using namespace sqtest;

namespace {

// Every notice a connection gave: (thread, transaction).
class RollbackNoticeRecorder {
 public:
  explicit RollbackNoticeRecorder(CRKSQLite& db) : db_(db) {
    token_ = db.AddRollbackListener([this](DWORD thread, ULONGLONG transaction) {
      std::lock_guard<std::mutex> hold(lock_);
      notices_.emplace_back(thread, transaction);
    });
  }
  ~RollbackNoticeRecorder() { db_.RemoveRollbackListener(token_); }
  std::vector<std::pair<DWORD, ULONGLONG>> Notices() {
    std::lock_guard<std::mutex> hold(lock_);
    return notices_;
  }
  ULONGLONG Token() const { return token_; }

 private:
  CRKSQLite& db_;
  ULONGLONG token_ = 0;
  std::mutex lock_;
  std::vector<std::pair<DWORD, ULONGLONG>> notices_;
};

// One way a transaction (with a scope nested in it) can end; it gives the
// id of the outermost transaction, read while it was open.
struct RollbackNoticeCase {
  const char* name;
  std::function<ULONGLONG(CRKSQLite&)> run;
  size_t notices;
};

ULONGLONG RollbackNoticeOpenId(CRKSQLite& db) { return db.GetInstance()->TransactionId(); }

const RollbackNoticeCase kRollbackNoticeCases[] = {
    {"committed", [](CRKSQLite& db) {
       CSQLiteTransaction outer(&db, false, u"outer", __LINE__);
       EXPECT_TRUE(outer.BeginTrans());
       EXPECT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'a')"), 0);
       const ULONGLONG id = RollbackNoticeOpenId(db);
       EXPECT_TRUE(outer.Commit());
       return id;
     }, 0},
    {"rolled back", [](CRKSQLite& db) {
       CSQLiteTransaction outer(&db, false, u"outer", __LINE__);
       EXPECT_TRUE(outer.BeginTrans());
       EXPECT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'a')"), 0);
       const ULONGLONG id = RollbackNoticeOpenId(db);
       EXPECT_TRUE(outer.Rollback());
       return id;
     }, 1},
    {"left open without commit at end", [](CRKSQLite& db) {
       CSQLiteTransaction outer(&db, false, u"outer", __LINE__);
       EXPECT_TRUE(outer.BeginTrans());
       return RollbackNoticeOpenId(db);
     }, 1},
    {"left open and ended by the thread's rollback", [](CRKSQLite& db) {
       CSQLiteTransaction outer(&db, true, u"outer", __LINE__);
       EXPECT_TRUE(outer.BeginTrans());
       CSQLiteTransaction inner(&db, true, u"inner", __LINE__);
       EXPECT_TRUE(inner.BeginTrans());
       EXPECT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'a')"), 0);
       const ULONGLONG id = RollbackNoticeOpenId(db);
       EXPECT_TRUE(db.RollbackThreadTransaction());
       EXPECT_FALSE(db.RollbackThreadTransaction()) << "nothing is left open";
       // Both scopes are over: their ends (and their commit at end) do nothing.
       EXPECT_FALSE(inner.IsOpen());
       EXPECT_FALSE(outer.Commit());
       EXPECT_EQ(Query(db, u"SELECT count(*) FROM t"), 0);
       return id;
     }, 1},
    {"inner scope rolled back, outer committed", [](CRKSQLite& db) {
       CSQLiteTransaction outer(&db, false, u"outer", __LINE__);
       EXPECT_TRUE(outer.BeginTrans());
       {
         CSQLiteTransaction inner(&db, false, u"inner", __LINE__);
         EXPECT_TRUE(inner.BeginTrans());
         EXPECT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'a')"), 0);
         EXPECT_TRUE(inner.Rollback());
       }
       const ULONGLONG id = RollbackNoticeOpenId(db);
       EXPECT_TRUE(outer.Commit());
       return id;
     }, 0},
    {"inner scope committed, outer rolled back", [](CRKSQLite& db) {
       CSQLiteTransaction outer(&db, false, u"outer", __LINE__);
       EXPECT_TRUE(outer.BeginTrans());
       {
         CSQLiteTransaction inner(&db, false, u"inner", __LINE__);
         EXPECT_TRUE(inner.BeginTrans());
         EXPECT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'a')"), 0);
         EXPECT_TRUE(inner.Commit());
       }
       const ULONGLONG id = RollbackNoticeOpenId(db);
       EXPECT_TRUE(outer.Rollback());
       return id;
     }, 1},
    {"commit refused by a deferred constraint", [](CRKSQLite& db) {
       CSQLiteTransaction outer(&db, false, u"outer", __LINE__);
       EXPECT_TRUE(outer.BeginTrans());
       EXPECT_EQ(db.Execute(u"INSERT INTO child VALUES (1, 99)"), 0);
       const ULONGLONG id = RollbackNoticeOpenId(db);
       EXPECT_FALSE(outer.Commit());
       return id;
     }, 1},
    {"ended by SQLite after an interrupt", [](CRKSQLite& db) {
       CSQLiteTransaction outer(&db, true, u"outer", __LINE__);
       EXPECT_TRUE(outer.BeginTrans());
       CSQLiteTransaction inner(&db, true, u"inner", __LINE__);
       EXPECT_TRUE(inner.BeginTrans());
       EXPECT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'a')"), 0);
       const ULONGLONG id = RollbackNoticeOpenId(db);
       EXPECT_EQ(InterruptedBulkInsert(db), 9);
       EXPECT_FALSE(inner.Commit());
       EXPECT_FALSE(outer.Commit());
       return id;
     }, 1},
};

TEST(SQLiteRollbackNotice, OncePerOutermostRollbackWithItsThreadAndTransaction) {
  for (const RollbackNoticeCase& c : kRollbackNoticeCases) {
    SCOPED_TRACE(c.name);
    testsupport::TestFolder dir;
    CRKSQLite db;
    CreateWithTable(db, dir.Win(u"n.db"));
    ASSERT_EQ(db.Execute(u"CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                         u"CREATE TABLE child (id INTEGER PRIMARY KEY, parent_id INTEGER "
                         u"REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)"),
              0);
    RollbackNoticeRecorder recorder(db);
    const ULONGLONG id = c.run(db);
    EXPECT_NE(id, 0u);
    const auto notices = recorder.Notices();
    ASSERT_EQ(notices.size(), c.notices);
    for (const auto& [thread, transaction] : notices) {
      EXPECT_EQ(thread, GetCurrentThreadId());
      EXPECT_EQ(transaction, id);
    }
    EXPECT_FALSE(db.GetInstance()->IsInTransaction());
    EXPECT_EQ(db.GetInstance()->TransactionId(), 0u);
  }
}

TEST(SQLiteRollbackNotice, EveryListenerHearsUntilRemovedAndOtherThreadsAreNamed) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"n.db"));
  RollbackNoticeRecorder first(db);
  auto second = std::make_unique<RollbackNoticeRecorder>(db);
  const auto rollBack = [&db] {
    CSQLiteTransaction tx(&db, false, u"tx", __LINE__);
    ASSERT_TRUE(tx.BeginTrans());
    ASSERT_EQ(db.Execute(u"INSERT INTO t VALUES (1, 'a')"), 0);
  };
  rollBack();
  EXPECT_EQ(first.Notices().size(), 1u);
  EXPECT_EQ(second->Notices().size(), 1u);

  const ULONGLONG token = second->Token();
  second.reset();
  EXPECT_FALSE(db.RemoveRollbackListener(token));
  EXPECT_EQ(db.AddRollbackListener(nullptr), 0u);

  DWORD worker = 0;
  std::thread thread([&] {
    worker = GetCurrentThreadId();
    rollBack();
    EXPECT_TRUE(db.RemoveInstance(GetCurrentThreadId()));
  });
  thread.join();
  const auto notices = first.Notices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1].first, worker);
  EXPECT_NE(notices[1].second, notices[0].second);
}

}  // namespace

namespace {

// Rollbacks on several threads while listeners come and go: the listener
// that stays hears every one of them.
TEST(SQLiteRollbackNoticeThreads, ListenersComeAndGoWhileThreadsRollBack) {
  constexpr int kThreads = 4;
  constexpr int kRollbacks = 40;
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"n.db"));
  RollbackNoticeRecorder stays(db);
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRollbacks; ++i) {
        CSQLiteTransaction tx(&db, false, u"tx", __LINE__);
        if (tx.BeginTrans()) tx.Rollback();
      }
      db.RemoveInstance(GetCurrentThreadId());
    });
  }
  std::thread churn([&] {
    while (!done.load()) RollbackNoticeRecorder passing(db);
  });
  for (std::thread& thread : threads) thread.join();
  done.store(true);
  churn.join();
  const auto notices = stays.Notices();
  EXPECT_EQ(notices.size(), static_cast<size_t>(kThreads * kRollbacks));
  std::set<ULONGLONG> transactions;
  for (const auto& notice : notices) transactions.insert(notice.second);
  EXPECT_EQ(transactions.size(), notices.size());
}

}  // namespace

// Inner scopes are told as they end, innermost first, with their levels:
// released or undone, each once, to the listeners that noted a change in
// them or in a scope inside them, and never the outermost scope, which the
// rollback notice covers; a scope of a transaction SQLite ended is not told.
TEST(SQLiteScopeNotice, InnerScopeEndsAreToldToTheListenersThatNotedChangesInThem) {
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"s.db"));
  struct Notice {
    ULONGLONG transaction;
    int level;
    bool undone;
    bool operator==(const Notice&) const = default;
  };
  std::vector<Notice> notices;
  const ULONGLONG token = db.AddScopeListener([&](DWORD thread, ULONGLONG transaction, int level, bool undone) {
    EXPECT_EQ(thread, GetCurrentThreadId());
    notices.push_back({transaction, level, undone});
  });
  ASSERT_NE(token, 0u);
  int unnoted = 0;
  const ULONGLONG quiet = db.AddScopeListener([&](DWORD, ULONGLONG, int, bool) { ++unnoted; });
  ULONGLONG id = 0;
  {
    CSQLiteTransaction outer(&db, false, u"outer", __LINE__);
    ASSERT_TRUE(outer.BeginTrans());
    id = db.GetInstance()->TransactionId();
    EXPECT_EQ(db.GetInstance()->ScopeLevel(), 1);
    db.GetInstance()->NoteScopeChange(token);  // the outermost scope has no scope notice
    {
      CSQLiteTransaction kept(&db, false, u"kept", __LINE__);
      ASSERT_TRUE(kept.BeginTrans());
      CSQLiteTransaction undone(&db, false, u"undone", __LINE__);
      ASSERT_TRUE(undone.BeginTrans());
      EXPECT_EQ(db.GetInstance()->ScopeLevel(), 3);
      db.GetInstance()->NoteScopeChange(token);
      EXPECT_TRUE(undone.Rollback());
      // Told because the scope inside it was.
      EXPECT_TRUE(kept.Commit());
    }
    {
      CSQLiteTransaction unchanged(&db, false, u"unchanged", __LINE__);
      ASSERT_TRUE(unchanged.BeginTrans());
      EXPECT_TRUE(unchanged.Rollback());
    }
    {
      // Left open, it ends as its frame says: undone.
      CSQLiteTransaction abandoned(&db, false, u"abandoned", __LINE__);
      ASSERT_TRUE(abandoned.BeginTrans());
      db.GetInstance()->NoteScopeChange(token);
    }
    {
      // The note went with the scope before.
      CSQLiteTransaction after(&db, false, u"after", __LINE__);
      ASSERT_TRUE(after.BeginTrans());
      EXPECT_TRUE(after.Commit());
    }
    EXPECT_TRUE(outer.Commit());
  }
  const std::vector<Notice> expected{{id, 3, true}, {id, 2, false}, {id, 2, true}};
  EXPECT_EQ(notices, expected);
  EXPECT_EQ(unnoted, 0);
  EXPECT_EQ(db.GetInstance()->ScopeLevel(), 0);

  notices.clear();
  {
    CSQLiteTransaction outer(&db, true, u"outer", __LINE__);
    ASSERT_TRUE(outer.BeginTrans());
    CSQLiteTransaction inner(&db, true, u"inner", __LINE__);
    ASSERT_TRUE(inner.BeginTrans());
    db.GetInstance()->NoteScopeChange(token);
    EXPECT_EQ(InterruptedBulkInsert(db), 9);
    EXPECT_FALSE(inner.Commit());
  }
  {
    // Nothing noted in the transaction before reaches the next one.
    CSQLiteTransaction outer(&db, true, u"outer", __LINE__);
    ASSERT_TRUE(outer.BeginTrans());
    CSQLiteTransaction inner(&db, true, u"inner", __LINE__);
    ASSERT_TRUE(inner.BeginTrans());
    EXPECT_TRUE(inner.Commit());
    EXPECT_TRUE(outer.Commit());
  }
  EXPECT_TRUE(notices.empty());
  EXPECT_TRUE(db.RemoveScopeListener(token));
  EXPECT_FALSE(db.RemoveScopeListener(token));
  EXPECT_TRUE(db.RemoveScopeListener(quiet));
}

// A scope listener runs outside the list's lock, which would otherwise tie
// the locks its user takes to the locks of whoever ends a scope: another
// thread changes the list while a call runs. Removing the listener from
// another thread waits for that call to end.
TEST(SQLiteScopeNoticeThreads, ListenersRunOutsideTheListLockAndRemovalWaitsForTheirCall) {
  testsupport::Watchdog watchdog("the scope notice with listeners changing on another thread");
  testsupport::TestFolder dir;
  CRKSQLite db;
  CreateWithTable(db, dir.Win(u"s.db"));
  std::promise<void> entered;
  std::atomic<bool> removing{false}, finished{false};
  const ULONGLONG token = db.AddScopeListener([&](DWORD, ULONGLONG, int, bool) {
    std::thread([&] {
      const ULONGLONG added = db.AddScopeListener([](DWORD, ULONGLONG, int, bool) {});
      EXPECT_NE(added, 0u);
      EXPECT_TRUE(db.RemoveScopeListener(added));
    }).join();
    entered.set_value();
    ASSERT_TRUE(testsupport::Eventually([&] { return removing.load(); }));
    // Pacing only, not a wait for an event (the remover's call cannot be
    // seen from here): the remover, about to call, gets time to block in
    // its call while this one runs; the check after its call holds either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    finished.store(true);
  });
  ASSERT_NE(token, 0u);
  std::thread remover([&, heard = entered.get_future()] {
    heard.wait();
    removing.store(true);
    EXPECT_TRUE(db.RemoveScopeListener(token));
    EXPECT_TRUE(finished.load());
  });
  {
    CSQLiteTransaction outer(&db, false, u"outer", __LINE__);
    ASSERT_TRUE(outer.BeginTrans());
    CSQLiteTransaction inner(&db, false, u"inner", __LINE__);
    ASSERT_TRUE(inner.BeginTrans());
    db.GetInstance()->NoteScopeChange(token);
    EXPECT_TRUE(inner.Commit());
    EXPECT_TRUE(outer.Commit());
  }
  remover.join();
}
