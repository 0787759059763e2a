// The update queue on a real database file: entries replaced per file and
// type, hand-out in batches with the dependency rules, release and unlock,
// the failure paths, statistics by the engine's clock, the update counter,
// the enablers and the worker counts.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/UpdateQueueTestSupport.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKSQLiteTesting.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/TestFolder.h"
#include "win32/Handle.h"
#include "win32/Sync.h"
#include "win32/SystemInfo.h"

namespace {

using updqtest::BatchIds;
using updqtest::IdRange;
using updqtest::Queue;
using updqtest::QueueDatabase;
using updqtest::StoredRow;

// The protected members, on a queue of its own over the engine.
class UpdQOpenQueue : public CRKEngineUpdateQueue {
 public:
  using CRKEngineUpdateQueue::Add;
  using CRKEngineUpdateQueue::CanRunFTS;
  using CRKEngineUpdateQueue::CRKEngineUpdateQueue;
};

class UpdQTestWorker : public Queue::PUQDelegate {
 public:
  using PUQDelegate::PUQDelegate;
  DWORD Invoke() override { return 0; }
};

TEST(RKEngineUpdateQueue, EnabledPausedAndBusy) {
  CRKEngine5 engine;
  CRKEngineUpdateQueue& queue = engine.UpdateQueue();
  engine.SetTickCountForTesting(1000);
  EXPECT_FALSE(queue.Enabled());
  EXPECT_FALSE(queue.Paused());
  EXPECT_FALSE(engine.UpdateQueueBusy());
  queue.Enable(true);
  EXPECT_TRUE(queue.Enabled());
  // Enabled but empty is not busy.
  EXPECT_FALSE(queue.Busy());
  queue.SetEmptyForTesting(false);
  EXPECT_TRUE(engine.UpdateQueueBusy());

  queue.Pause(5000);
  queue.Pause(1000);
  EXPECT_TRUE(queue.Paused());
  // The shorter pause did not cut the longer one.
  engine.SetTickCountForTesting(3000);
  EXPECT_FALSE(queue.Enabled());
  EXPECT_FALSE(queue.Busy());
  EXPECT_TRUE(queue.Paused());
  queue.Pause(0);
  EXPECT_FALSE(queue.Paused());
  EXPECT_TRUE(queue.Enabled());

  // A pause that ran out is cleared by the next look.
  queue.Pause(10);
  engine.SetTickCountForTesting(3011);
  EXPECT_TRUE(queue.Paused());
  EXPECT_TRUE(queue.Enabled());
  EXPECT_FALSE(queue.Paused());
  queue.Enable(false);
  EXPECT_FALSE(queue.Enabled());
  EXPECT_FALSE(queue.Busy());

  // Write-back at work has entries though the queue keeps no rows.
  queue.SetEmptyForTesting(true);
  EXPECT_FALSE(engine.UpdateQueueHasEntries());
  queue.SetRecordBusy(Queue::eMetaWrite, true);
  EXPECT_TRUE(engine.UpdateQueueHasEntries());
  EXPECT_TRUE(queue.Busy(Queue::eMetaWrite));
  EXPECT_FALSE(queue.Busy(Queue::eCore));
}

// A thread inside a pause-free scope of a queue sets none of that queue's
// pauses (an end of a pause still ends it); the scope covers its own thread
// and queue only, nests, and once it ends a pause asked there holds again.
TEST(RKEngineUpdateQueue, APauseFreeThreadSetsNoPauseOfItsQueue) {
  CRKEngine5 engine, other;
  CRKEngineUpdateQueue& queue = engine.UpdateQueue();
  engine.SetTickCountForTesting(1000);
  other.SetTickCountForTesting(1000);
  {
    Queue::CPauseFreeThread free(&queue);
    queue.Pause(5000);
    EXPECT_FALSE(queue.Paused());
    {
      Queue::CPauseFreeThread inner(&queue);
      Queue::CPauseFreeThread none(nullptr);
      queue.Pause(5000);
      EXPECT_FALSE(queue.Paused()) << "a scope of no queue keeps the one around it";
    }
    queue.Pause(5000);
    EXPECT_FALSE(queue.Paused()) << "the inner scope's end keeps the outer one";
    other.UpdateQueue().Pause(5000);
    EXPECT_TRUE(other.UpdateQueue().Paused()) << "another queue pauses as before";
    // A pause another thread asks holds, and the end of a pause still ends it.
    std::thread([&] { queue.Pause(5000); }).join();
    EXPECT_TRUE(queue.Paused());
    queue.Pause(0);
    EXPECT_FALSE(queue.Paused());
  }
  queue.Pause(5000);
  EXPECT_TRUE(queue.Paused()) << "after the scope a pause is set again";
}

TEST(RKEngineUpdateQueue, SignalQueueWakesTheWorkersOfThatKindOnlyAndStopEndsThem) {
  CRKEngine5 engine;
  CRKEngineUpdateQueue& queue = engine.UpdateQueue();
  queue.AddWorkerForTesting(std::make_unique<UpdQTestWorker>(&queue, Queue::eMeta, u"meta"));
  queue.AddWorkerForTesting(std::make_unique<UpdQTestWorker>(&queue, Queue::eCore, u"core"));
  Queue::PUQDelegate* meta = queue.GetDelegateForTesting(Queue::eMeta);
  Queue::PUQDelegate* core = queue.GetDelegateForTesting(Queue::eCore);
  ASSERT_TRUE(meta && core);
  EXPECT_EQ(queue.GetDelegateForTesting(Queue::eRelMan), nullptr);
  queue.SignalQueue(Queue::eCore);
  EXPECT_EQ(WaitForSingleObject(core->WakeEvent(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(meta->WakeEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  ResetEvent(core->WakeEvent());
  // Enabling wakes the metadata workers.
  queue.Enable(true);
  EXPECT_EQ(WaitForSingleObject(meta->WakeEvent(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(core->WakeEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(queue.Stop(), 10001u);
  EXPECT_FALSE(queue.Enabled());
  EXPECT_EQ(queue.GetDelegateForTesting(Queue::eMeta), nullptr);
}

TEST(RKEngineUpdateQueue, EntriesAreReplacedPerFileAndTypeAndRemovedByTypeOrAll) {
  QueueDatabase db;
  Queue& queue = db.UpdateQueue();
  ASSERT_EQ(queue.Start(), 10001u);
  EXPECT_TRUE(queue.Empty());
  Queue::SEntry first(1, Queue::eCore, 8, 0);
  ASSERT_EQ(queue.AddEntry(first), 10001u);
  EXPECT_NE(first.rowid, 0);
  Queue::SEntry again(1, Queue::eCore, 24, 50);
  ASSERT_EQ(queue.AddEntry(again), 10001u);
  EXPECT_EQ(db.Rows(), (std::vector<StoredRow>{{1, 3, 50, 24}}));
  EXPECT_EQ(queue.Count(Queue::eCore), 1u);
  EXPECT_EQ(queue.AddEntries({}, Queue::eMeta, 15, 0), 10001u);
  EXPECT_EQ(queue.Count(Queue::eMeta), 0u);
  ASSERT_EQ(queue.AddEntries({2, 3, 1}, Queue::eMeta, 143, 0), 10001u);
  ASSERT_EQ(queue.AddEntries({3}, Queue::eMeta, 15, 0), 10001u);
  EXPECT_EQ(db.Rows(), (std::vector<StoredRow>{{1, 3, 50, 24}, {1, 4, 0, 143}, {2, 4, 0, 143}, {3, 4, 0, 15}}));
  EXPECT_FALSE(queue.Empty());
  EXPECT_TRUE(queue.Pending(Queue::eMeta));
  EXPECT_TRUE(queue.Pending(2, Queue::eMeta));
  EXPECT_FALSE(queue.Pending(2, Queue::eCore));
  EXPECT_TRUE(queue.Pending(2, Queue::eAll));
  EXPECT_FALSE(queue.Pending(9, Queue::eAll));
  CBitVector ids;
  ids.Set(7);
  EXPECT_FALSE(queue.Pending(ids, Queue::eAll));
  ids.Set(2);
  EXPECT_TRUE(queue.Pending(ids, Queue::eAll));
  EXPECT_FALSE(queue.Pending(ids, Queue::eCore));
  Queue::SStats stats;
  ASSERT_TRUE(queue.GetStats(stats));
  EXPECT_EQ(stats.entries, 4u);
  EXPECT_EQ(stats.types[Queue::eMeta].total, 3u);
  EXPECT_EQ(stats.types[Queue::eCore].total, 1u);
  EXPECT_GE(db.EventCount(500, 2), 4u);

  // One type by id, then one type whole, then everything.
  EXPECT_EQ(queue.RemoveEntry(2, Queue::eMeta), 10001u);
  EXPECT_FALSE(queue.Pending(2, Queue::eAll));
  EXPECT_EQ(queue.RemoveEntry(0, Queue::eCore), 10001u);
  EXPECT_EQ(db.Rows(), (std::vector<StoredRow>{{1, 4, 0, 143}, {3, 4, 0, 15}}));
  EXPECT_EQ(queue.Count(Queue::eCore), 0u);
  EXPECT_EQ(queue.Count(Queue::eMeta), 2u);
  EXPECT_EQ(queue.RemoveEntry(0, Queue::eAll), 10001u);
  EXPECT_TRUE(db.Rows().empty());
  EXPECT_TRUE(queue.Empty());
  EXPECT_FALSE(queue.Pending(Queue::eMeta));
  ASSERT_TRUE(queue.GetStats(stats));
  EXPECT_EQ(stats.entries, 0u);
}

// A batch of many files replaces each file's entry of its type once, in
// the table and in a cache read back from it, and leaves the other types'.
TEST(RKEngineUpdateQueue, ManyFilesReplacedAtOnceKeepOneEntryEachAndTheOtherTypes) {
  static constexpr UINT kFiles = 40000;
  QueueDatabase db;
  Queue& queue = db.UpdateQueue();
  ASSERT_EQ(queue.Start(), 10001u);
  ASSERT_EQ(queue.AddEntries(IdRange(1, kFiles / 2), Queue::eMeta, 1, 0), 10001u);
  ASSERT_EQ(queue.AddEntries(IdRange(kFiles / 4, kFiles / 4 + 100), Queue::eCore, 2, 0), 10001u);
  ASSERT_EQ(queue.AddEntries(IdRange(1, kFiles), Queue::eMeta, 3, 0), 10001u);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "as added" : "read back from the table");
    EXPECT_EQ(queue.Count(Queue::eMeta), kFiles);
    EXPECT_EQ(queue.Count(Queue::eCore), 101u);
    std::vector<UINT> meta;
    size_t core = 0;
    for (const StoredRow& row : db.Rows()) {
      if (row.type == Queue::eMeta && row.flags == 3) meta.push_back(row.oid);
      if (row.type == Queue::eCore && row.flags == 2) ++core;
    }
    std::sort(meta.begin(), meta.end());
    EXPECT_EQ(meta, IdRange(1, kFiles));
    EXPECT_EQ(core, 101u);
    ASSERT_EQ(queue.Stop(), 10001u);
    ASSERT_EQ(queue.Start(), 10001u);
  }
}

TEST(RKEngineUpdateQueue, TheTableRefillsTheCacheWithPayloadAndLowPriorityBits) {
  QueueDatabase db;
  Queue& queue = db.UpdateQueue();
  ASSERT_EQ(queue.Start(), 10001u);
  Queue::SEntry entry(5, Queue::eRelMan, 0x1000, 300);
  entry.bdata = {7, 9};
  ASSERT_EQ(queue.AddEntry(entry), 10001u);
  Queue::SEntry plain(6, Queue::eRelMan, 0, 0);
  ASSERT_EQ(queue.AddEntry(plain), 10001u);
  // A fresh start of the program.
  db.Reopen();
  Queue& reopened = db.UpdateQueue();
  ASSERT_EQ(reopened.Start(), 10001u);
  reopened.Enable(true);
  EXPECT_FALSE(reopened.Empty());
  EXPECT_EQ(db.EventCount(500, 1), 2u);  // by Start and by Enable
  std::vector<Queue::SEntry> batch;
  bool empty = true;
  ASSERT_TRUE(reopened.FetchNextBatch(batch, Queue::eRelMan, empty, 10));
  ASSERT_EQ(BatchIds(batch), (std::vector<UINT>{5, 6}));  // priority 44 before 0
  EXPECT_EQ(batch[0].priority, 300 & 0xFF);
  EXPECT_EQ(batch[0].bdata, (std::vector<UINT>{7, 9}));
  EXPECT_EQ(batch[0].flags, 0x1000u);
  EXPECT_TRUE(batch[0].locked);
  EXPECT_TRUE(batch[1].bdata.empty());
}

TEST(RKEngineUpdateQueue, FetchNextBatchReportsDisabledEmptyReadOnlyAndShuttingDown) {
  QueueDatabase db;
  Queue& queue = db.UpdateQueue();
  ASSERT_EQ(queue.Start(), 10001u);
  std::vector<Queue::SEntry> batch;
  bool empty = false;
  queue.Enable(true);
  EXPECT_FALSE(queue.FetchNextBatch(batch, Queue::eCore, empty, 10));
  EXPECT_TRUE(empty);
  ASSERT_EQ(queue.AddEntries({1, 2}, Queue::eCore, 8, 0), 10001u);
  queue.Enable(false);
  EXPECT_FALSE(queue.FetchNextBatch(batch, Queue::eCore, empty, 10));
  EXPECT_FALSE(empty);
  queue.Enable(true);
  queue.Pause(60000);
  EXPECT_FALSE(queue.FetchNextBatch(batch, Queue::eCore, empty, 10));
  EXPECT_FALSE(empty);
  queue.Pause(0);
  // Another type without entries.
  EXPECT_FALSE(queue.FetchNextBatch(batch, Queue::eMeta, empty, 10));
  EXPECT_TRUE(empty);
  db.Engine().SetShuttingDownForTesting(true);
  EXPECT_FALSE(queue.FetchNextBatch(batch, Queue::eCore, empty, 10));
  EXPECT_TRUE(empty);
  std::vector<Queue::SEntry> some{Queue::SEntry(1, Queue::eCore, 8, 0)};
  EXPECT_FALSE(queue.ReleaseBatch(some, Queue::eCore));
  db.Engine().SetShuttingDownForTesting(false);

  db.Reopen(true);
  Queue& readOnly = db.UpdateQueue();
  ASSERT_EQ(readOnly.Start(), 10001u);
  EXPECT_EQ(readOnly.MetaWorkerCount(), 0u);
  EXPECT_NE(readOnly.CoreWorkerCount(), 0u);
  readOnly.Enable(true);
  EXPECT_FALSE(readOnly.FetchNextBatch(batch, Queue::eCore, empty, 10));
  EXPECT_TRUE(empty);
  EXPECT_EQ(db.Rows().size(), 2u);
}

TEST(RKEngineUpdateQueue, ImportsHoldBackCoreAndRelationWorkAndWriteBackHoldsEverything) {
  QueueDatabase db;
  Queue& queue = db.UpdateQueue();
  ASSERT_EQ(queue.Start(), 10001u);
  queue.Enable(true);
  ASSERT_EQ(queue.AddEntries({1, 2}, Queue::eMeta, 0, 0), 10001u);
  ASSERT_EQ(queue.AddEntries({1, 2, 3}, Queue::eCore, 8, 0), 10001u);
  ASSERT_EQ(queue.AddEntries({2, 4}, Queue::eRelMan, 0, 0), 10001u);
  std::vector<Queue::SEntry> core, meta, rel;
  bool empty = true;
  ASSERT_TRUE(queue.FetchNextBatch(core, Queue::eCore, empty, 10));
  EXPECT_EQ(BatchIds(core), (std::vector<UINT>{3}));
  ASSERT_TRUE(queue.FetchNextBatch(rel, Queue::eRelMan, empty, 10));
  EXPECT_EQ(BatchIds(rel), (std::vector<UINT>{4}));
  ASSERT_TRUE(queue.FetchNextBatch(meta, Queue::eMeta, empty, 10));
  EXPECT_EQ(BatchIds(meta), (std::vector<UINT>{1, 2}));
  // Out, not released: still held back; everything left is out or held.
  std::vector<Queue::SEntry> none;
  EXPECT_FALSE(queue.FetchNextBatch(none, Queue::eCore, empty, 10));
  EXPECT_TRUE(empty);
  // The import of file 1 is queued again while its batch is out.
  Queue::SEntry again(1, Queue::eMeta, 15, 0);
  ASSERT_EQ(queue.AddEntry(again), 10001u);
  ASSERT_TRUE(queue.ReleaseBatch(meta, Queue::eMeta));
  EXPECT_EQ(db.Rows(), (std::vector<StoredRow>{{2, 2, 0, 0}, {4, 2, 0, 0}, {1, 3, 0, 8}, {2, 3, 0, 8}, {3, 3, 0, 8},
                                               {1, 4, 0, 15}}));
  EXPECT_TRUE(queue.Pending(1, Queue::eMeta));
  EXPECT_FALSE(queue.Pending(2, Queue::eMeta));
  std::vector<Queue::SEntry> next;
  ASSERT_TRUE(queue.FetchNextBatch(next, Queue::eCore, empty, 10));
  EXPECT_EQ(BatchIds(next), (std::vector<UINT>{2}));
  ASSERT_TRUE(queue.FetchNextBatch(next, Queue::eRelMan, empty, 10));
  EXPECT_EQ(BatchIds(next), (std::vector<UINT>{2}));

  // Write-back pending for a file holds back its import.
  Queue::SEntry write(5, Queue::eMetaWrite, 0, 0);
  ASSERT_EQ(queue.AddEntry(write), 10001u);
  ASSERT_EQ(queue.AddEntries({5}, Queue::eMeta, 0, 0), 10001u);
  ASSERT_TRUE(queue.FetchNextBatch(next, Queue::eMeta, empty, 10));
  EXPECT_EQ(BatchIds(next), (std::vector<UINT>{1}));
  ASSERT_TRUE(queue.UnlockBatch(next, Queue::eMeta));

  // While write-back runs nothing is handed out, and the queue is not empty.
  queue.SetRecordBusy(Queue::eMetaWrite, true);
  EXPECT_TRUE(queue.Busy(Queue::eMetaWrite));
  EXPECT_TRUE(queue.HasEntries());
  EXPECT_FALSE(queue.FetchNextBatch(next, Queue::eMeta, empty, 10));
  EXPECT_FALSE(empty);
  Queue::SStats stats;
  ASSERT_TRUE(queue.GetStats(stats));
  EXPECT_TRUE(stats.types[Queue::eMetaWrite].busy);
  UpdQOpenQueue probe(&db.Engine());
  db.Engine().SetApplicationUIIdleTime(10);
  EXPECT_FALSE(probe.CanRunFTS());
  queue.SetRecordBusy(Queue::eMetaWrite, false);
  ASSERT_TRUE(queue.FetchNextBatch(next, Queue::eMeta, empty, 10));
  EXPECT_EQ(BatchIds(next), (std::vector<UINT>{1}));
}

TEST(RKEngineUpdateQueue, UnlockedAndUnreleasedEntriesComeOutAgain) {
  QueueDatabase db;
  Queue& queue = db.UpdateQueue();
  ASSERT_EQ(queue.Start(), 10001u);
  queue.Enable(true);
  ASSERT_EQ(queue.AddEntries(IdRange(1, 6), Queue::eCore, 8, 0), 10001u);
  std::vector<Queue::SEntry> a, b, c;
  bool empty = true;
  ASSERT_TRUE(queue.FetchNextBatch(a, Queue::eCore, empty, 2));
  ASSERT_TRUE(queue.FetchNextBatch(b, Queue::eCore, empty, 2));
  EXPECT_EQ(BatchIds(b), (std::vector<UINT>{3, 4}));
  ASSERT_TRUE(queue.UnlockBatch(a, Queue::eCore));
  ASSERT_TRUE(queue.FetchNextBatch(c, Queue::eCore, empty, 3));
  EXPECT_EQ(BatchIds(c), (std::vector<UINT>{1, 2, 5}));
  ASSERT_TRUE(queue.Unlock(Queue::eCore));
  ASSERT_TRUE(queue.FetchNextBatch(c, Queue::eCore, empty, 10));
  EXPECT_EQ(BatchIds(c), IdRange(1, 6));
  ASSERT_TRUE(queue.ReleaseBatch(std::vector<Queue::SEntry>(c.begin(), c.begin() + 2), Queue::eCore));
  // Out but never released: after a stop and a start they are handed out again.
  EXPECT_EQ(queue.Stop(), 10001u);
  ASSERT_EQ(queue.Start(), 10001u);
  queue.Enable(true);
  EXPECT_EQ(queue.Count(Queue::eCore), 4u);
  ASSERT_TRUE(queue.FetchNextBatch(c, Queue::eCore, empty, 10));
  EXPECT_EQ(BatchIds(c), IdRange(3, 6));
  ASSERT_TRUE(queue.ReleaseBatch(c, Queue::eCore));
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(db.EventCount(500, 3), 1u);
  EXPECT_FALSE(queue.FetchNextBatch(c, Queue::eCore, empty, 10));
  EXPECT_TRUE(empty);
}

// A writer on another connection holds the database: no transaction of
// the queue can begin.
class UpdQBlockingWriter {
 public:
  explicit UpdQBlockingWriter(const std::u16string& path) {
    EXPECT_EQ(db_.Open(path.c_str(), 1, false, true, true, 1), 0);
    EXPECT_EQ(db_.Execute(u"BEGIN IMMEDIATE"), 0);
  }
  ~UpdQBlockingWriter() {
    db_.Execute(u"ROLLBACK");
    db_.Close();
  }

 private:
  CRKSQLite db_;
};

TEST(RKEngineUpdateQueue, ATransactionThatCannotBeginReports17201AndChangesNothing) {
  QueueDatabase db;
  db.Reopen(false, 1);
  // Each change of the test's thread waits a tenth of a second for the writer's lock.
  plat::sq::SetBusyTimeForTesting(db.Engine().DB(), 100);
  Queue& queue = db.UpdateQueue();
  ASSERT_EQ(queue.Start(), 10001u);
  ASSERT_EQ(queue.AddEntries({1, 2}, Queue::eCore, 8, 0), 10001u);
  UpdQOpenQueue own(&db.Engine());
  {
    UpdQBlockingWriter writer(db.Path());
    Queue::SEntry entry(3, Queue::eCore, 8, 0);
    EXPECT_EQ(queue.AddEntry(entry), 17201u);
    EXPECT_EQ(queue.AddEntries({3}, Queue::eCore, 8, 0), 17201u);
    EXPECT_EQ(queue.RemoveEntry(1, Queue::eCore), 17201u);
    EXPECT_EQ(queue.RemoveEntry(0, Queue::eAll), 17201u);
    EXPECT_EQ(own.Add(entry, 45000.0), 17201u);
    EXPECT_FALSE(queue.Unlock(Queue::eCore));
  }
  EXPECT_EQ(db.Rows(), (std::vector<StoredRow>{{1, 3, 0, 8}, {2, 3, 0, 8}}));
  EXPECT_EQ(queue.Count(Queue::eCore), 2u);
  EXPECT_TRUE(queue.Pending(1, Queue::eCore));
  EXPECT_FALSE(queue.Pending(3, Queue::eCore));
}

TEST(RKEngineUpdateQueue, AddEntriesThatFailsKeepsTheFilesOldEntries) {
  QueueDatabase db;
  Queue& queue = db.UpdateQueue();
  ASSERT_EQ(queue.Start(), 10001u);
  queue.Enable(true);
  ASSERT_EQ(queue.AddEntries({1, 2}, Queue::eCore, 8, 0), 10001u);
  {
    CRKSQLite other;
    ASSERT_EQ(other.Open(db.Path().c_str(), 1, false, true, true, 10), 0);
    ASSERT_EQ(other.Execute(u"CREATE TRIGGER updq_refuse BEFORE INSERT ON updqueue WHEN NEW.oid = 3 "
                            u"BEGIN SELECT RAISE(ABORT, 'refused'); END"),
              0);
    other.Close();
  }
  EXPECT_NE(queue.AddEntries({1, 2, 3}, Queue::eCore, 56, 0), 10001u);
  EXPECT_EQ(db.Rows(), (std::vector<StoredRow>{{1, 3, 0, 8}, {2, 3, 0, 8}}));
  EXPECT_EQ(queue.Count(Queue::eCore), 2u);
  Queue::SEntry single(3, Queue::eCore, 56, 0);
  EXPECT_NE(queue.AddEntry(single), 10001u);
  EXPECT_FALSE(queue.Pending(3, Queue::eCore));
  std::vector<Queue::SEntry> batch;
  bool empty = true;
  ASSERT_TRUE(queue.FetchNextBatch(batch, Queue::eCore, empty, 10));
  ASSERT_EQ(BatchIds(batch), (std::vector<UINT>{1, 2}));
  EXPECT_EQ(batch[0].flags, 8u);
}

TEST(RKEngineUpdateQueue, StatisticsFollowTheEngineClockAndTheCounterAsksForCompactionOnce) {
  QueueDatabase db;
  CRKEngine5& engine = db.Engine();
  Queue& queue = db.UpdateQueue();
  engine.SetTickCountForTesting(1000);
  ASSERT_EQ(queue.Start(), 10001u);
  queue.Enable(true);
  ASSERT_EQ(queue.AddEntries(IdRange(1, 30), Queue::eCore, 8, 0), 10001u);
  std::vector<Queue::SEntry> batch;
  bool empty = true;
  ASSERT_TRUE(queue.FetchNextBatch(batch, Queue::eCore, empty, 10));
  // Inside the first window: no rate yet.
  engine.SetTickCountForTesting(4000);
  ASSERT_TRUE(queue.ReleaseBatch(batch, Queue::eCore));
  Queue::SStats stats;
  ASSERT_TRUE(queue.GetStats(stats));
  EXPECT_EQ(stats.types[Queue::eCore].remainingMs, 0u);
  EXPECT_EQ(stats.types[Queue::eCore].processed, 10u);
  EXPECT_EQ(stats.types[Queue::eCore].elapsedMs, 3000u);
  ASSERT_TRUE(queue.FetchNextBatch(batch, Queue::eCore, empty, 10));
  // The window of 20 fetched entries closes after 12,000 ms.
  engine.SetTickCountForTesting(13000);
  ASSERT_TRUE(queue.ReleaseBatch(batch, Queue::eCore));
  ASSERT_TRUE(queue.GetStats(stats));
  const Queue::STypeStats& core = stats.types[Queue::eCore];
  EXPECT_EQ(stats.entries, 10u);
  EXPECT_EQ(core.total, 30u);
  EXPECT_EQ(core.processed, 20u);
  EXPECT_EQ(core.elapsedMs, 12000u);
  EXPECT_EQ(core.remainingMs, 6000u);  // 10 left / 20 per window * 12,000 ms
  EXPECT_FALSE(core.busy);
  EXPECT_EQ(queue.GetUpdateCounter(), 20u);

  // 49,991 + 10 passes 50,000: compaction is asked for once and the counter restarts.
  queue.SetUpdateCounterForTesting(49991);
  ASSERT_TRUE(queue.FetchNextBatch(batch, Queue::eCore, empty, 20));
  ASSERT_EQ(batch.size(), 10u);
  ASSERT_TRUE(queue.ReleaseBatch(batch, Queue::eCore));
  EXPECT_EQ(db.EventCount(80, 100), 1u);
  EXPECT_EQ(queue.GetUpdateCounter(), 0u);
  unsigned int stored = 99;
  EXPECT_TRUE(engine.Settings()->Get(u"updqueue.updcnt", stored, 99u));
  EXPECT_EQ(stored, 0u);
  EXPECT_TRUE(queue.Empty());
  ASSERT_EQ(queue.AddEntries({40}, Queue::eMeta, 0, 0), 10001u);
  ASSERT_TRUE(queue.FetchNextBatch(batch, Queue::eMeta, empty, 10));
  ASSERT_TRUE(queue.ReleaseBatch(batch, Queue::eMeta));
  EXPECT_EQ(queue.GetUpdateCounter(), 3u);
  EXPECT_EQ(db.EventCount(80, 100), 1u);

  // A counter stored past the limit asks at the next start.
  queue.SetUpdateCounterForTesting(50001);
  EXPECT_EQ(queue.Stop(), 10001u);
  ASSERT_EQ(queue.Start(), 10001u);
  EXPECT_EQ(db.EventCount(80, 100), 2u);
  EXPECT_EQ(queue.GetUpdateCounter(), 0u);
}

TEST(RKEngineUpdateQueue, EnablersLeaveTheQueueAndTheFolderMonitorAsFound) {
  QueueDatabase db;
  Queue& queue = db.UpdateQueue();
  VXFileSystem& fs = db.FileSystem();
  queue.Enable(true);
  {
    Queue::CRKEngineUpdateQueueEnabler outer(&queue, true, true);
    EXPECT_FALSE(queue.Enabled());
    EXPECT_TRUE(fs.FolderMonitoringPaused());
    {
      // Over a queue disabled by the outer one: neither disables nor enables.
      Queue::CRKEngineUpdateQueueEnabler inner(&queue, true, true);
      EXPECT_FALSE(inner.Lock());
    }
    EXPECT_FALSE(queue.Enabled());
    EXPECT_TRUE(fs.FolderMonitoringPaused());
  }
  EXPECT_TRUE(queue.Enabled());
  EXPECT_FALSE(fs.FolderMonitoringPaused());

  // Monitoring already paused stays paused; a disabled queue stays disabled.
  queue.Enable(false);
  fs.PauseFolderMonitoring(true);
  {
    Queue::CRKEngineUpdateQueueEnabler enabler(&queue, true, true);
    EXPECT_FALSE(queue.Enabled());
  }
  EXPECT_FALSE(queue.Enabled());
  EXPECT_TRUE(fs.FolderMonitoringPaused());
  fs.PauseFolderMonitoring(false);

  // Locked later and unlocked by hand, then a copy that takes over.
  queue.Enable(true);
  Queue::CRKEngineUpdateQueueEnabler later(&queue, false, false);
  EXPECT_TRUE(queue.Enabled());
  EXPECT_TRUE(later.Lock());
  EXPECT_FALSE(queue.Enabled());
  EXPECT_FALSE(fs.FolderMonitoringPaused());
  later.Unlock();
  EXPECT_TRUE(queue.Enabled());
  Queue::CRKEngineUpdateQueueEnabler source(&queue, true, false);
  Queue::CRKEngineUpdateQueueEnabler copy(nullptr, false, false);
  copy = source;
  copy.Unlock();
  EXPECT_TRUE(queue.Enabled());
}

TEST(RKEngineUpdateQueue, WorkerCountsFollowTheProcessorsAndTheOptions) {
  // The limit option (0: the processors) bounds every kind; a kind's own
  // option (0: as many as the limit) asks for fewer.
  struct Case {
    DWORD processors;
    int option;
    int limit;
    DWORD workers;
  };
  const Case cases[] = {{1, 0, 0, 1},    {2, 0, 0, 2},    {5, 0, 0, 5},   {6, 0, 0, 6},   {16, 0, 0, 16},
                        {1, 3, 0, 1},    {2, 3, 0, 2},    {5, 3, 0, 3},   {6, 3, 0, 3},   {16, 3, 0, 3},
                        {1, 100, 0, 1},  {2, 100, 0, 2},  {16, 100, 0, 16}, {16, -2, 0, 16}, {16, 0, 4, 4},
                        {16, 8, 4, 4},   {16, 3, 4, 3},   {2, 0, 6, 6},   {2, 4, 6, 4},   {3, 0, -1, 3}};
  QueueDatabase db;
  Queue& queue = db.UpdateQueue();
  EXPECT_GE(queue.CPUCount(), 1u);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.processors << " processors, option " << c.option << ", limit " << c.limit);
    queue.SetProcessorCountForTesting(c.processors);
    db.Engine().VXPGetProperty(90)->SetInt(c.option);
    db.Engine().VXPGetProperty(91)->SetInt(c.option == 0 ? 3 : 0);
    db.Engine().VXPGetProperty(CRKEngine5::eOptUpdateQueueWorkerLimit)->SetInt(c.limit);
    ASSERT_EQ(queue.Start(), 10001u);
    EXPECT_EQ(queue.CoreWorkerCount(), c.workers);
    const DWORD limit = Queue::WorkerLimit(c.limit, c.processors);
    EXPECT_EQ(queue.MetaWorkerCount(), c.option == 0 ? std::min<DWORD>(3, limit) : limit);
    EXPECT_EQ(queue.CPUCount(), c.processors);
    queue.Stop();
  }
}

// The processors of the process's affinity mask, restored at the end.
class UpdQAffinity {
 public:
  UpdQAffinity() { saved_ = ::sched_getaffinity(0, sizeof(old_), &old_) == 0; }
  ~UpdQAffinity() {
    if (saved_) ::sched_setaffinity(0, sizeof(old_), &old_);
  }
  // Down to the first n processors of the mask; false when it has fewer.
  bool KeepFirst(int n) {
    cpu_set_t fewer;
    CPU_ZERO(&fewer);
    int kept = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && kept < n; ++cpu)
      if (CPU_ISSET(cpu, &old_)) {
        CPU_SET(cpu, &fewer);
        ++kept;
      }
    return saved_ && kept == n && ::sched_setaffinity(0, sizeof(fewer), &fewer) == 0;
  }

 private:
  cpu_set_t old_;
  bool saved_ = false;
};

TEST(RKEngineUpdateQueue, TheDefaultWorkerCountsAreTheProcessorsOfTheAffinityMask) {
  for (const int processors : {1, 2}) {
    SCOPED_TRACE(processors);
    UpdQAffinity affinity;
    if (!affinity.KeepFirst(processors)) GTEST_SKIP() << "fewer than " << processors << " processors";
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    ASSERT_EQ(info.dwNumberOfProcessors, static_cast<DWORD>(processors));
    // A queue made under the mask counts its processors.
    QueueDatabase db;
    Queue& queue = db.UpdateQueue();
    EXPECT_EQ(queue.CPUCount(), static_cast<DWORD>(processors));
    ASSERT_EQ(queue.Start(), 10001u);
    EXPECT_EQ(queue.CoreWorkerCount(), static_cast<DWORD>(processors));
    EXPECT_EQ(queue.MetaWorkerCount(), static_cast<DWORD>(processors));
    queue.Stop();
    // The option lifts the limit above the processors or holds it below.
    db.Engine().VXPGetProperty(CRKEngine5::eOptUpdateQueueWorkerLimit)->SetInt(processors + 2);
    ASSERT_EQ(queue.Start(), 10001u);
    EXPECT_EQ(queue.CoreWorkerCount(), static_cast<DWORD>(processors + 2));
    EXPECT_EQ(queue.MetaWorkerCount(), static_cast<DWORD>(processors + 2));
    queue.Stop();
  }
}

TEST(RKEngineUpdateQueue, WorkersThatShareTheQueueTakeEqualSharesOfItsEnd) {
  // Entries queued, workers sharing them, the batch size: the sizes of the
  // batches handed out one after the other until the queue is empty.
  struct Case {
    UINT entries;
    DWORD workers;
    DWORD max;
    std::vector<size_t> sizes;
  };
  const Case cases[] = {
      {100, 1, 20, {20, 20, 20, 20, 20}},
      {100, 2, 20, {20, 20, 20, 20, 10, 5, 3, 1, 1}},
      {10, 3, 20, {4, 2, 2, 1, 1}},
      {7, 8, 20, {1, 1, 1, 1, 1, 1, 1}},
      {5, 3, 1, {1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entries << " entries, " << c.workers << " workers, batches of " << c.max);
    QueueDatabase db;
    Queue& queue = db.UpdateQueue();
    ASSERT_EQ(queue.Start(), 10001u);
    queue.Enable(true);
    ASSERT_EQ(queue.AddEntries(IdRange(1, c.entries), Queue::eCore, 8, 0), 10001u);
    std::vector<size_t> sizes;
    std::vector<UINT> seen;
    std::vector<Queue::SEntry> batch;
    bool empty = false;
    // Every batch stays out: the shares follow what is left to hand out.
    while (queue.FetchNextBatch(batch, Queue::eCore, empty, c.max, c.workers)) {
      sizes.push_back(batch.size());
      for (UINT id : BatchIds(batch)) seen.push_back(id);
      ASSERT_LE(sizes.size(), c.entries);
    }
    EXPECT_EQ(sizes, c.sizes);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, IdRange(1, c.entries)) << "each entry once";
    queue.Stop();
  }
}

TEST(RKEngineUpdateQueue, OptionChangesAndInitQueuesRestartTheQueueAsItWas) {
  QueueDatabase db;
  CRKEngine5& engine = db.Engine();
  Queue& queue = db.UpdateQueue();
  queue.SetProcessorCountForTesting(16);
  ASSERT_EQ(queue.Start(), 10001u);
  queue.Enable(true);
  ASSERT_EQ(queue.AddEntries({1, 2}, Queue::eCore, 8, 0), 10001u);
  std::vector<Queue::SEntry> batch;
  bool empty = true;
  ASSERT_TRUE(queue.FetchNextBatch(batch, Queue::eCore, empty, 1));
  engine.VXPGetProperty(90)->SetInt(2);
  engine.OnPropertiesChanged();
  // Started again with the new option and enabled as before; the batch
  // that was out is handed out again.
  EXPECT_TRUE(queue.Enabled());
  EXPECT_EQ(queue.CoreWorkerCount(), 2u);
  ASSERT_TRUE(queue.FetchNextBatch(batch, Queue::eCore, empty, 10));
  EXPECT_EQ(BatchIds(batch), (std::vector<UINT>{1, 2}));

  queue.Enable(false);
  engine.VXPGetProperty(90)->SetInt(3);
  EXPECT_TRUE(engine.InitQueues());
  EXPECT_FALSE(queue.Enabled());
  EXPECT_EQ(queue.CoreWorkerCount(), 3u);
  queue.Enable(true);
  ASSERT_TRUE(queue.FetchNextBatch(batch, Queue::eCore, empty, 10));
  EXPECT_EQ(BatchIds(batch), (std::vector<UINT>{1, 2}));
  queue.Pause(60000);
  EXPECT_TRUE(engine.InitQueues());
  EXPECT_TRUE(queue.IsEnableSet());
}

TEST(RKEngineUpdateQueue, ClosingTheDatabaseStopsTheQueueAndKeepsItsRows) {
  QueueDatabase db;
  CRKEngine5& engine = db.Engine();
  Queue& queue = engine.UpdateQueue();
  ASSERT_EQ(queue.Start(), 10001u);
  queue.Enable(true);
  ASSERT_EQ(queue.AddEntries({1, 2}, Queue::eMeta, 0, 0), 10001u);
  std::vector<Queue::SEntry> batch;
  bool empty = true;
  ASSERT_TRUE(queue.FetchNextBatch(batch, Queue::eMeta, empty, 1));
  EXPECT_EQ(engine.Close(nullptr, 0), 10001u);
  EXPECT_FALSE(queue.Enabled());
  EXPECT_EQ(queue.Count(Queue::eMeta), 0u);
  EXPECT_EQ(db.Rows(), (std::vector<StoredRow>{{1, 4, 0, 0}, {2, 4, 0, 0}}));
}

TEST(RKEngineUpdateQueue, OpeningStartsTheQueueEnabledUnlessDeferred) {
  testsupport::TestFolder dir;
  CTZLLogfile log;
  log.Open(dir.Win(u"engine.log"), 50);
  CRKEngine5 engine(&log, nullptr, nullptr);
  engine.VXPGetProperty(1100)->SetString(CString(dir.Win(u"cache").c_str()));
  const CString path(dir.Win(u"queue.rkd5").c_str());
  CRKEngine5::SCreateInfo info;
  ASSERT_EQ(engine.Create(path, nullptr, 0, info), 10001u);
  Queue& queue = engine.UpdateQueue();
  // Without a database there is nothing to start.
  engine.StartBackgroundQueues();
  EXPECT_FALSE(queue.IsEnableSet());
  ASSERT_EQ(engine.Open(path, nullptr, 0, false, true, true), 10001u);
  EXPECT_FALSE(queue.IsEnableSet());
  EXPECT_TRUE(queue.Empty());
  ASSERT_EQ(queue.AddEntries({1}, Queue::eCore, 8, 0), 10001u);
  // Paused, so that no worker takes the entry before it is counted again
  // after reopening (a loaded machine gives them the time).
  queue.Pause(600000);
  // The program starts the deferred work once it has settled.
  engine.StartBackgroundQueues();
  EXPECT_TRUE(queue.IsEnableSet());
  EXPECT_EQ(engine.Close(nullptr, 0), 10001u);
  EXPECT_FALSE(queue.IsEnableSet());
  ASSERT_EQ(engine.Open(path, nullptr, 0, false, false, true), 10001u);
  EXPECT_TRUE(queue.IsEnableSet());
  EXPECT_EQ(queue.Count(Queue::eCore), 1u);
  EXPECT_FALSE(queue.Empty());
  queue.Pause(0);
  EXPECT_TRUE(queue.Enabled());
  EXPECT_EQ(engine.Close(nullptr, 0), 10001u);
}

}  // namespace

TEST(RKEngineUpdateQueue, EntriesWaitingAtStartAreHandedOutOnceWhateverTheQueueIsAskedFirst) {
  // The waiting rows load beside Start: whatever comes first after it,
  // each entry is in the queue exactly once, and one added, replaced or
  // removed at once is so in the queue as in the table.
  static constexpr UINT kWaiting = 3000;
  struct SCase {
    const char* name;
    std::function<void(Queue&)> first;
    std::vector<UINT> expected;
  };
  std::vector<UINT> withAdded = IdRange(1, kWaiting);
  withAdded.push_back(kWaiting + 100);
  std::vector<UINT> withoutTwo = IdRange(1, kWaiting);
  withoutTwo.erase(withoutTwo.begin() + 1);
  const SCase cases[] = {
      {"count", [](Queue& q) { EXPECT_EQ(q.Count(Queue::eMeta), kWaiting); }, IdRange(1, kWaiting)},
      {"add", [](Queue& q) { EXPECT_EQ(q.AddEntries({kWaiting + 100}, Queue::eMeta, 0, 0), 10001u); }, withAdded},
      {"replace", [](Queue& q) { EXPECT_EQ(q.AddEntries({1}, Queue::eMeta, 8, 0), 10001u); },
       IdRange(1, kWaiting)},
      {"remove", [](Queue& q) { EXPECT_EQ(q.RemoveEntry(2, Queue::eMeta), 10001u); }, withoutTwo},
      {"stop and start",
       [](Queue& q) {
         EXPECT_EQ(q.Stop(), 10001u);
         EXPECT_EQ(q.Start(), 10001u);
       },
       IdRange(1, kWaiting)},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    QueueDatabase db;
    ASSERT_EQ(db.UpdateQueue().Start(), 10001u);
    ASSERT_EQ(db.UpdateQueue().AddEntries(IdRange(1, kWaiting), Queue::eMeta, 0, 0), 10001u);
    db.Reopen();
    Queue& queue = db.UpdateQueue();
    ASSERT_EQ(queue.Start(), 10001u);
    EXPECT_FALSE(queue.Empty());
    c.first(queue);
    queue.Enable(true);
    EXPECT_EQ(queue.Count(Queue::eMeta), c.expected.size());
    std::vector<UINT> handed;
    std::vector<Queue::SEntry> batch;
    bool empty = false;
    while (queue.FetchNextBatch(batch, Queue::eMeta, empty, 700) && !batch.empty()) {
      const std::vector<UINT> ids = BatchIds(batch);
      handed.insert(handed.end(), ids.begin(), ids.end());
    }
    std::sort(handed.begin(), handed.end());
    EXPECT_EQ(handed, c.expected);
    EXPECT_EQ(queue.Stop(), 10001u);
  }
}

TEST(RKEngineUpdateQueue, TheRefilledCacheHandsOutByStoredPriorityThenAgeThenAsStored) {
  // Rows as another program may have left them: the stored priority orders
  // them (300 above 50, -1 below 0, though their low bits read back as 44
  // and 255), then the time stamp, then the order they were stored in.
  QueueDatabase db;
  ASSERT_EQ(db.UpdateQueue().Start(), 10001u);
  ASSERT_EQ(db.UpdateQueue().Stop(), 10001u);
  ASSERT_EQ(db.ExecuteElsewhere(u"INSERT INTO updqueue (oid,type,bdata,priority,ts,flags,mid) VALUES "
                                u"(10,3,NULL,0,2.0,8,'m'), (11,3,NULL,50,3.0,8,'m'), (20,4,NULL,0,1.0,0,'m'), "
                                u"(12,3,NULL,0,1.0,8,'m'), (13,3,NULL,-1,0.5,8,'m'), (14,3,NULL,300,9.0,8,'m'), "
                                u"(15,3,NULL,0,2.0,8,'m'), (21,4,NULL,0,0.5,0,'m'), (9,3,NULL,0,2.0,8,'m')"),
            0);
  db.Reopen();
  Queue& queue = db.UpdateQueue();
  ASSERT_EQ(queue.Start(), 10001u);
  queue.Enable(true);
  std::vector<Queue::SEntry> batch;
  bool empty = true;
  ASSERT_TRUE(queue.FetchNextBatch(batch, Queue::eCore, empty, 20));
  EXPECT_EQ(BatchIds(batch), (std::vector<UINT>{14, 11, 12, 10, 15, 9, 13}));
  EXPECT_EQ(batch[0].priority, 300 & 0xFF);
  EXPECT_EQ(batch[6].priority, 0xFF);
  // The imports hold back the core updates of their files only.
  ASSERT_TRUE(queue.FetchNextBatch(batch, Queue::eMeta, empty, 20));
  EXPECT_EQ(BatchIds(batch), (std::vector<UINT>{21, 20}));
  EXPECT_EQ(queue.Stop(), 10001u);
}
