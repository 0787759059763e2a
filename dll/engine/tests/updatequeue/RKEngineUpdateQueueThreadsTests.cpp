// Four threads fetching and releasing the update queue's entries of two
// types: every entry is handed out exactly once, entries kept out come
// back after a stop and a start, and the table holds them across a reopening.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "dll/engine/tests/support/UpdateQueueTestSupport.h"

namespace {


constexpr UINT kUpdQThreadsPerType = 10000;
constexpr int kUpdQThreadCount = 4;
constexpr DWORD kUpdQThreadsBatch = 20;

// What one thread was handed; with keepEvery n > 0, every n-th batch is
// kept out instead of released.
struct UpdQThreadsTake {
  std::vector<UINT> released;
  std::vector<UINT> kept;
};

void UpdQThreadsWork(updqtest::Queue& queue, UpdQThreadsTake& take, int keepEvery) {
  int batches = 0;
  bool coreDone = false;
  bool metaDone = false;
  while (!coreDone || !metaDone) {
    for (updqtest::Queue::EType type : {updqtest::Queue::eCore, updqtest::Queue::eMeta}) {
      bool& done = type == updqtest::Queue::eCore ? coreDone : metaDone;
      if (done) continue;
      std::vector<updqtest::Queue::SEntry> batch;
      bool empty = false;
      if (!queue.FetchNextBatch(batch, type, empty, kUpdQThreadsBatch)) {
        // Nothing free of this type: the rest is out with other threads.
        done = empty;
        continue;
      }
      ++batches;
      std::vector<UINT>& into = keepEvery > 0 && batches % keepEvery == 0 ? take.kept : take.released;
      if (&into == &take.released && !queue.ReleaseBatch(batch, type)) {
        ADD_FAILURE() << "a batch was not released";
        return;
      }
      for (const updqtest::Queue::SEntry& entry : batch) into.push_back(entry.oid);
    }
  }
}

// Runs four threads over the queue; the ids each thread was handed, all together.
UpdQThreadsTake UpdQThreadsRun(updqtest::Queue& queue, int keepEvery) {
  std::vector<UpdQThreadsTake> takes(kUpdQThreadCount);
  std::vector<std::thread> threads;
  for (int i = 0; i < kUpdQThreadCount; ++i)
    threads.emplace_back([&queue, &takes, i, keepEvery] { UpdQThreadsWork(queue, takes[i], keepEvery); });
  for (std::thread& thread : threads) thread.join();
  UpdQThreadsTake all;
  for (const UpdQThreadsTake& take : takes) {
    all.released.insert(all.released.end(), take.released.begin(), take.released.end());
    all.kept.insert(all.kept.end(), take.kept.begin(), take.kept.end());
  }
  std::sort(all.released.begin(), all.released.end());
  std::sort(all.kept.begin(), all.kept.end());
  return all;
}

// The queue started and enabled, with core work for the first ids and imports for the others.
updqtest::Queue& UpdQThreadsStartFilled(updqtest::QueueDatabase& db) {
  updqtest::Queue& queue = db.UpdateQueue();
  EXPECT_EQ(queue.Start(), 10001u);
  queue.Enable(true);
  EXPECT_EQ(queue.AddEntries(updqtest::IdRange(1, kUpdQThreadsPerType), updqtest::Queue::eCore, 8, 0), 10001u);
  EXPECT_EQ(queue.AddEntries(updqtest::IdRange(kUpdQThreadsPerType + 1, 2 * kUpdQThreadsPerType), updqtest::Queue::eMeta, 0, 0),
            10001u);
  return queue;
}

std::vector<UINT> UpdQThreadsJoined(std::vector<UINT> a, const std::vector<UINT>& b) {
  a.insert(a.end(), b.begin(), b.end());
  std::sort(a.begin(), a.end());
  return a;
}

TEST(RKEngineUpdateQueueThreads, FourThreadsGetEveryEntryExactlyOnce) {
  updqtest::QueueDatabase db;
  updqtest::Queue& queue = UpdQThreadsStartFilled(db);
  const UpdQThreadsTake all = UpdQThreadsRun(queue, 0);
  EXPECT_TRUE(all.kept.empty());
  EXPECT_EQ(all.released, updqtest::IdRange(1, 2 * kUpdQThreadsPerType));
  EXPECT_TRUE(db.Rows().empty());
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(queue.Count(updqtest::Queue::eCore) + queue.Count(updqtest::Queue::eMeta), 0u);
  // Core counts its entries, imports two more per batch.
  EXPECT_GT(queue.GetUpdateCounter(), 2 * kUpdQThreadsPerType);
}

TEST(RKEngineUpdateQueueThreads, EntriesKeptOutComeBackAfterStopAndStartAndSurviveReopening) {
  updqtest::QueueDatabase db;
  updqtest::Queue& queue = UpdQThreadsStartFilled(db);
  const UpdQThreadsTake first = UpdQThreadsRun(queue, 3);
  ASSERT_FALSE(first.kept.empty());
  EXPECT_EQ(UpdQThreadsJoined(first.released, first.kept), updqtest::IdRange(1, 2 * kUpdQThreadsPerType));
  EXPECT_EQ(db.Rows().size(), first.kept.size());

  // A fresh start of the program: the kept entries are still in the table.
  db.Reopen();
  updqtest::Queue& reopened = db.UpdateQueue();
  ASSERT_EQ(reopened.Start(), 10001u);
  reopened.Enable(true);
  EXPECT_EQ(reopened.Count(updqtest::Queue::eCore) + reopened.Count(updqtest::Queue::eMeta), first.kept.size());
  // Kept out again, then stopped and started: handed out again, once.
  const UpdQThreadsTake second = UpdQThreadsRun(reopened, 2);
  ASSERT_EQ(reopened.Stop(), 10001u);
  ASSERT_EQ(reopened.Start(), 10001u);
  reopened.Enable(true);
  const UpdQThreadsTake third = UpdQThreadsRun(reopened, 0);
  EXPECT_EQ(third.released, second.kept);
  EXPECT_EQ(UpdQThreadsJoined(second.released, third.released), first.kept);
  EXPECT_TRUE(db.Rows().empty());
  EXPECT_TRUE(reopened.Empty());
}

}  // namespace
