// The entries a scan adds on its own thread while a slice of its files is
// open, on a real database file: kept by the slice and stored together when
// it is written, each replacing the file's entry of its type in the order
// they came; a slice that does not commit (its write refused, its
// transaction or an outer one rolled back) leaves neither rows nor cached
// entries; other calls on its thread find its entries in place, and other
// threads add theirs as before; a file the catalogue has just given its id
// runs no delete for its first entries, yet keeps one entry of each type
// however its entries come.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "dll/engine/tests/support/UpdateQueueTestSupport.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKSQLite.h"

namespace {

using UpdQSliceQueue = updqtest::Queue;

// The queue started (these tests hand the work out themselves) and enabled.
UpdQSliceQueue& UpdQSliceStart(updqtest::QueueDatabase& db) {
  UpdQSliceQueue& queue = db.UpdateQueue();
  EXPECT_EQ(queue.Start(), 10001u);
  queue.Enable(true);
  return queue;
}

DWORD UpdQSliceAdd(UpdQSliceQueue& queue, UINT oid, UpdQSliceQueue::EType type, DWORD flags) {
  UpdQSliceQueue::SEntry entry(oid, type, flags, 0);
  return queue.AddEntry(entry);
}

std::vector<UINT> UpdQSliceHandedOut(UpdQSliceQueue& queue, UpdQSliceQueue::EType type) {
  std::vector<UpdQSliceQueue::SEntry> batch;
  bool empty = false;
  queue.FetchNextBatch(batch, type, empty, 100);
  queue.UnlockBatch(batch, type);
  return updqtest::BatchIds(batch);
}

TEST(UpdateQueueSlice, ItsEntriesAreStoredWhenItIsWrittenEachReplacingTheFilesEntry) {
  updqtest::QueueDatabase db;
  UpdQSliceQueue& queue = UpdQSliceStart(db);
  ASSERT_EQ(UpdQSliceAdd(queue, 1, UpdQSliceQueue::eCore, 8), 10001u);
  {
    CSQLiteTransaction transaction(&db.Engine().DB(), false, u"slice", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans());
    CRKEngineUpdateQueueSlice slice(&queue);
    ASSERT_TRUE(slice.Active());
    for (const auto& [oid, type, flags] :
         std::vector<std::tuple<UINT, UpdQSliceQueue::EType, DWORD>>{{2, UpdQSliceQueue::eMeta, 0x20},
                                                                     {2, UpdQSliceQueue::eCore, 15},
                                                                     {1, UpdQSliceQueue::eCore, 24},
                                                                     {3, UpdQSliceQueue::eMeta, 0x20},
                                                                     {2, UpdQSliceQueue::eMeta, 0x40}})
      ASSERT_EQ(UpdQSliceAdd(queue, oid, type, flags), 10001u);
    EXPECT_EQ(slice.KeptForTesting(), 5u);
    ASSERT_EQ(slice.Write(), 10001u);
    EXPECT_EQ(slice.KeptForTesting(), 0u);
    ASSERT_TRUE(transaction.Commit());
  }
  EXPECT_EQ(db.Rows(),
            (std::vector<updqtest::StoredRow>{{1, 3, 0, 24}, {2, 3, 0, 15}, {2, 4, 0, 0x40}, {3, 4, 0, 0x20}}));
  // As one entry after another would have left them: a file's second
  // import replaced its first and went behind the other file's.
  EXPECT_EQ(UpdQSliceHandedOut(queue, UpdQSliceQueue::eMeta), (std::vector<UINT>{3, 2}));
  EXPECT_EQ(queue.Count(UpdQSliceQueue::eCore), 2u);
  // From the table, the same.
  queue.Stop();
  ASSERT_EQ(queue.Start(), 10001u);
  queue.Enable(true);
  EXPECT_EQ(queue.Count(UpdQSliceQueue::eMeta), 2u);
  EXPECT_EQ(queue.Count(UpdQSliceQueue::eCore), 2u);
}

TEST(UpdateQueueSlice, ASliceThatDoesNotCommitLeavesNeitherRowsNorCachedEntries) {
  updqtest::QueueDatabase db;
  UpdQSliceQueue& queue = UpdQSliceStart(db);
  ASSERT_EQ(UpdQSliceAdd(queue, 1, UpdQSliceQueue::eCore, 8), 10001u);
  CRKSQLite& connection = db.Engine().DB();
  auto unchanged = [&] {
    EXPECT_EQ(db.Rows(), (std::vector<updqtest::StoredRow>{{1, 3, 0, 8}}));
    EXPECT_EQ(queue.Count(UpdQSliceQueue::eMeta), 0u);
    EXPECT_EQ(UpdQSliceHandedOut(queue, UpdQSliceQueue::eCore), (std::vector<UINT>{1}));
  };
  ASSERT_EQ(db.ExecuteElsewhere(u"CREATE TRIGGER updq_refuse BEFORE INSERT ON updqueue WHEN NEW.oid = 8 "
                                u"BEGIN SELECT RAISE(ABORT, 'refused'); END"),
            0);
  struct SCase {
    const char* name;
    std::vector<std::tuple<UINT, UpdQSliceQueue::EType, DWORD>> entries;
    bool outer;  // the slice commits inside an outer transaction, which rolls back
  };
  const SCase cases[] = {
      {"its transaction rolled back after the write",
       {{5, UpdQSliceQueue::eMeta, 0x20}, {1, UpdQSliceQueue::eCore, 15}},
       false},
      {"an outer transaction rolled back after the slice committed", {{6, UpdQSliceQueue::eMeta, 0x20}}, true},
      {"its write refused", {{7, UpdQSliceQueue::eMeta, 0x20}, {8, UpdQSliceQueue::eMeta, 0x20}}, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CSQLiteTransaction outer(&connection, false, u"outer", __LINE__);
    if (c.outer) ASSERT_TRUE(outer.BeginTrans());
    {
      CSQLiteTransaction transaction(&connection, false, u"slice", __LINE__);
      ASSERT_TRUE(transaction.BeginTrans());
      CRKEngineUpdateQueueSlice slice(&queue);
      bool refused = false;
      for (const auto& [oid, type, flags] : c.entries) {
        ASSERT_EQ(UpdQSliceAdd(queue, oid, type, flags), 10001u);
        refused = refused || oid == 8;
      }
      EXPECT_EQ(slice.Write() == 10001u, !refused);
      if (c.outer)
        ASSERT_TRUE(transaction.Commit());
      else
        transaction.Rollback();
    }
    if (c.outer) outer.Rollback();
    unchanged();
  }
}

// The row ids of one type, by file, as the table holds them and as the cache hands them out.
std::vector<std::pair<UINT, __int64>> UpdQSliceStoredIds(updqtest::QueueDatabase& db, UpdQSliceQueue::EType type) {
  std::vector<std::pair<UINT, __int64>> ids;
  CRKSQLite other;
  if (other.Open(db.Path().c_str(), 1, true, true, true, 10) != 0) return ids;
  CRKSQLite::CStatement statement(&other);
  CString sql;
  sql.Format(u"SELECT oid, rowid FROM updqueue WHERE type = %d ORDER BY rowid", static_cast<int>(type));
  if (statement.Prepare(sql.GetString()) == 0)
    for (int step = statement.Execute(true); step == 100; step = statement.Step(true))
      ids.emplace_back(static_cast<UINT>(statement.GetInt(0)), statement.GetInt(1));
  statement.Finalize();
  other.Close();
  return ids;
}

std::vector<std::pair<UINT, __int64>> UpdQSliceCachedIds(UpdQSliceQueue& queue, UpdQSliceQueue::EType type) {
  std::vector<UpdQSliceQueue::SEntry> batch;
  bool empty = false;
  queue.FetchNextBatch(batch, type, empty, 1000);
  queue.UnlockBatch(batch, type);
  std::vector<std::pair<UINT, __int64>> ids;
  for (const UpdQSliceQueue::SEntry& entry : batch) ids.emplace_back(entry.oid, entry.rowid);
  std::sort(ids.begin(), ids.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  return ids;
}

// A slice of many entries stores the rows, with the row ids, that adding
// its entries one after another outside a slice stores, and the cache
// holds those ids; one row refused anywhere leaves no row of the slice.
TEST(UpdateQueueSlice, ManyEntriesStoreTheRowsAndRowIdsOfEntriesAddedOneByOne) {
  struct SCase {
    UINT entries;
    UINT refused;  // the file whose row is refused; 0 for none
  };
  for (const SCase c : {SCase{63, 0}, SCase{64, 0}, SCase{150, 0}, SCase{150, 170}, SCase{150, 240}}) {
    SCOPED_TRACE(testing::Message() << c.entries << " entries, refused " << c.refused);
    auto flagsOf = [](UINT oid) { return static_cast<DWORD>(0x20 + oid % 3); };
    updqtest::QueueDatabase alone;
    UpdQSliceQueue& single = UpdQSliceStart(alone);
    ASSERT_EQ(UpdQSliceAdd(single, 1, UpdQSliceQueue::eMeta, 8), 10001u);
    for (UINT oid = 101; oid <= 100 + c.entries; ++oid)
      ASSERT_EQ(UpdQSliceAdd(single, oid, UpdQSliceQueue::eMeta, flagsOf(oid)), 10001u);

    updqtest::QueueDatabase db;
    UpdQSliceQueue& queue = UpdQSliceStart(db);
    ASSERT_EQ(UpdQSliceAdd(queue, 1, UpdQSliceQueue::eMeta, 8), 10001u);
    const std::vector<updqtest::StoredRow> before = db.Rows();
    if (c.refused) {
      CString trigger;
      trigger.Format(u"CREATE TRIGGER updq_refuse BEFORE INSERT ON updqueue WHEN NEW.oid = %u "
                     u"BEGIN SELECT RAISE(ABORT, 'refused'); END",
                     c.refused);
      ASSERT_EQ(db.ExecuteElsewhere(trigger.GetString()), 0);
    }
    {
      CSQLiteTransaction transaction(&db.Engine().DB(), false, u"slice", __LINE__);
      ASSERT_TRUE(transaction.BeginTrans());
      CRKEngineUpdateQueueSlice slice(&queue);
      for (UINT oid = 101; oid <= 100 + c.entries; ++oid)
        ASSERT_EQ(UpdQSliceAdd(queue, oid, UpdQSliceQueue::eMeta, flagsOf(oid)), 10001u);
      const bool refused = c.refused != 0 && c.refused <= 100 + c.entries;
      EXPECT_EQ(slice.Write() == 10001u, !refused);
      if (refused) {
        transaction.Rollback();
      } else {
        ASSERT_TRUE(transaction.Commit());
      }
    }
    if (c.refused != 0 && c.refused <= 100 + c.entries) {
      EXPECT_EQ(db.Rows(), before);
      EXPECT_EQ(UpdQSliceCachedIds(queue, UpdQSliceQueue::eMeta), UpdQSliceStoredIds(db, UpdQSliceQueue::eMeta));
      continue;
    }
    EXPECT_EQ(db.Rows(), alone.Rows());
    const std::vector<std::pair<UINT, __int64>> stored = UpdQSliceStoredIds(db, UpdQSliceQueue::eMeta);
    EXPECT_EQ(stored, UpdQSliceStoredIds(alone, UpdQSliceQueue::eMeta));
    EXPECT_EQ(UpdQSliceCachedIds(queue, UpdQSliceQueue::eMeta), stored);
    EXPECT_EQ(stored.size(), c.entries + 1);
  }
}

// Slices written in inner scopes of one transaction: a scope undone alone
// takes back exactly what its slices did to the cache, the entries they
// replaced put back at their places, while the rest commits; the cache then
// hands out what a reload from the table hands out.
TEST(UpdateQueueSlice, AnInnerScopeUndoneAloneTakesBackExactlyItsEntries) {
  using Entries = std::vector<std::tuple<UINT, UpdQSliceQueue::EType, DWORD>>;
  struct SCase {
    const char* name;
    int undoneDepth;    // the scope undone: 2 directly inside the transaction, 3 inside a kept scope
    bool writeInInner;  // the undone entries are written in a scope inside the undone one, released into it
    std::vector<updqtest::StoredRow> rows;
  };
  const std::vector<updqtest::StoredRow> keptOnly{{1, 3, 0, 8}, {5, 3, 0, 15}, {2, 4, 0, 0x20}, {3, 4, 0, 0x20}};
  const SCase cases[] = {
      {"undone directly inside the transaction", 2, false, keptOnly},
      {"undone inside a scope that is kept", 3, false, keptOnly},
      {"written in a scope released into the one undone", 2, true, keptOnly},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    updqtest::QueueDatabase db;
    UpdQSliceQueue& queue = UpdQSliceStart(db);
    ASSERT_EQ(UpdQSliceAdd(queue, 1, UpdQSliceQueue::eCore, 8), 10001u);
    ASSERT_EQ(UpdQSliceAdd(queue, 2, UpdQSliceQueue::eMeta, 0x20), 10001u);
    CRKSQLite& connection = db.Engine().DB();
    auto writeSlice = [&](const Entries& entries) {
      CRKEngineUpdateQueueSlice slice(&queue);
      for (const auto& [oid, type, flags] : entries) ASSERT_EQ(UpdQSliceAdd(queue, oid, type, flags), 10001u);
      ASSERT_EQ(slice.Write(), 10001u);
    };
    {
      CSQLiteTransaction outer(&connection, false, u"outer", __LINE__);
      ASSERT_TRUE(outer.BeginTrans());
      CSQLiteTransaction kept(&connection, false, u"kept", __LINE__);
      ASSERT_TRUE(kept.BeginTrans());
      writeSlice({{3, UpdQSliceQueue::eMeta, 0x20}});
      if (c.undoneDepth == 2) ASSERT_TRUE(kept.Commit());
      {
        CSQLiteTransaction undone(&connection, false, u"undone", __LINE__);
        ASSERT_TRUE(undone.BeginTrans());
        // Replacing entries of the files before, and a new one.
        const Entries replacing{{2, UpdQSliceQueue::eMeta, 0x40}, {1, UpdQSliceQueue::eCore, 15},
                                {4, UpdQSliceQueue::eMeta, 0x20}};
        if (c.writeInInner) {
          CSQLiteTransaction inner(&connection, false, u"inner", __LINE__);
          ASSERT_TRUE(inner.BeginTrans());
          writeSlice(replacing);
          ASSERT_TRUE(inner.Commit());
        } else {
          writeSlice(replacing);
        }
        EXPECT_EQ(queue.Count(UpdQSliceQueue::eMeta), 3u);
        ASSERT_TRUE(undone.Rollback());
      }
      if (c.undoneDepth == 3) ASSERT_TRUE(kept.Commit());
      writeSlice({{5, UpdQSliceQueue::eCore, 15}});
      ASSERT_TRUE(outer.Commit());
    }
    EXPECT_EQ(db.Rows(), c.rows);
    const std::vector<UINT> meta = UpdQSliceHandedOut(queue, UpdQSliceQueue::eMeta);
    const std::vector<UINT> core = UpdQSliceHandedOut(queue, UpdQSliceQueue::eCore);
    EXPECT_EQ(meta, (std::vector<UINT>{2, 3}));
    EXPECT_EQ(core, (std::vector<UINT>{1, 5}));
    // Read again from the table, the same.
    queue.Stop();
    ASSERT_EQ(queue.Start(), 10001u);
    queue.Enable(true);
    EXPECT_EQ(UpdQSliceHandedOut(queue, UpdQSliceQueue::eMeta), meta);
    EXPECT_EQ(UpdQSliceHandedOut(queue, UpdQSliceQueue::eCore), core);
  }
}

TEST(UpdateQueueSlice, OtherCallsOnItsThreadFindItsEntriesAndOtherThreadsAddTheirsAsBefore) {
  updqtest::QueueDatabase db;
  UpdQSliceQueue& queue = UpdQSliceStart(db);
  CSQLiteTransaction transaction(&db.Engine().DB(), false, u"slice", __LINE__);
  ASSERT_TRUE(transaction.BeginTrans());
  CRKEngineUpdateQueueSlice slice(&queue);
  ASSERT_EQ(UpdQSliceAdd(queue, 1, UpdQSliceQueue::eCore, 15), 10001u);
  ASSERT_EQ(UpdQSliceAdd(queue, 2, UpdQSliceQueue::eMeta, 0x20), 10001u);
  EXPECT_TRUE(queue.Pending(2, UpdQSliceQueue::eMeta));
  ASSERT_EQ(UpdQSliceAdd(queue, 3, UpdQSliceQueue::eCore, 15), 10001u);
  ASSERT_EQ(queue.RemoveEntry(3, UpdQSliceQueue::eCore), 10001u);
  EXPECT_EQ(slice.KeptForTesting(), 0u);
  ASSERT_EQ(slice.Write(), 10001u);
  ASSERT_TRUE(transaction.Commit());
  EXPECT_EQ(db.Rows(), (std::vector<updqtest::StoredRow>{{1, 3, 0, 15}, {2, 4, 0, 0x20}}));

  // The slice still open, but its thread outside a transaction: another
  // thread's entry is stored at once.
  std::thread other([&] {
    CRKEngineUpdateQueueSlice second(&queue);
    EXPECT_FALSE(second.Active());
    EXPECT_EQ(UpdQSliceAdd(queue, 9, UpdQSliceQueue::eCore, 8), 10001u);
  });
  other.join();
  EXPECT_EQ(slice.KeptForTesting(), 0u);
  EXPECT_EQ(db.Rows(), (std::vector<updqtest::StoredRow>{{1, 3, 0, 15}, {9, 3, 0, 8}, {2, 4, 0, 0x20}}));
}

TEST(UpdateQueueSlice, AFileNotedNewKeepsOneEntryOfEachTypeHoweverItsEntriesCome) {
  // Each case ends with the slice's entry of 0x40 for file 9, after another
  // entry of its type reached the table first in some way.
  struct SCase {
    const char* name;
    std::function<void(UpdQSliceQueue&, CRKEngineUpdateQueueSlice&, updqtest::QueueDatabase&)> before;
  };
  const SCase cases[] = {
      {"written by the slice before, in the same transaction",
       [](UpdQSliceQueue& queue, CRKEngineUpdateQueueSlice& slice, updqtest::QueueDatabase&) {
         ASSERT_EQ(UpdQSliceAdd(queue, 9, UpdQSliceQueue::eMeta, 0x20), 10001u);
         ASSERT_EQ(slice.Write(), 10001u);
       }},
      {"added on its thread outside the slice",
       [](UpdQSliceQueue& queue, CRKEngineUpdateQueueSlice&, updqtest::QueueDatabase&) {
         ASSERT_EQ(queue.AddEntries({9}, UpdQSliceQueue::eMeta, 0x20, 0), 10001u);
       }},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    updqtest::QueueDatabase db;
    UpdQSliceQueue& queue = UpdQSliceStart(db);
    {
      CSQLiteTransaction transaction(&db.Engine().DB(), false, u"slice", __LINE__);
      ASSERT_TRUE(transaction.BeginTrans());
      CRKEngineUpdateQueueSlice slice(&queue);
      queue.NoteNewFile(9);
      c.before(queue, slice, db);
      ASSERT_EQ(UpdQSliceAdd(queue, 9, UpdQSliceQueue::eMeta, 0x40), 10001u);
      ASSERT_EQ(slice.Write(), 10001u);
      ASSERT_TRUE(transaction.Commit());
    }
    EXPECT_EQ(db.Rows(), (std::vector<updqtest::StoredRow>{{9, 4, 0, 0x40}}));
    EXPECT_EQ(queue.Count(UpdQSliceQueue::eMeta), 1u);
  }
}

TEST(UpdateQueueSlice, ANoteOfAnEarlierTransactionCountsForNothing) {
  updqtest::QueueDatabase db;
  UpdQSliceQueue& queue = UpdQSliceStart(db);
  CRKEngineUpdateQueueSlice slice(&queue);
  CRKSQLite& connection = db.Engine().DB();
  {
    CSQLiteTransaction transaction(&connection, false, u"first", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans());
    queue.NoteNewFile(9);
    ASSERT_TRUE(transaction.Commit());
  }
  // Between the two, another program queues work for the file.
  ASSERT_EQ(db.ExecuteElsewhere(u"INSERT INTO updqueue (oid,type,bdata,priority,ts,flags,mid) "
                                u"VALUES (9,4,NULL,0,45000.0,32,'other')"),
            0);
  {
    CSQLiteTransaction transaction(&connection, false, u"second", __LINE__);
    ASSERT_TRUE(transaction.BeginTrans());
    ASSERT_EQ(UpdQSliceAdd(queue, 9, UpdQSliceQueue::eMeta, 0x40), 10001u);
    ASSERT_EQ(slice.Write(), 10001u);
    ASSERT_TRUE(transaction.Commit());
  }
  EXPECT_EQ(db.Rows(), (std::vector<updqtest::StoredRow>{{9, 4, 0, 0x40}}));
}

}  // namespace
