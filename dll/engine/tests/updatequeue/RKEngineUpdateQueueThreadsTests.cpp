// Four threads fetching and releasing the update queue's entries of two
// types: every entry is handed out exactly once, entries kept out come
// back after a stop and a start, and the table holds them across a reopening.
// The entries an Open loads behind it and the workers it starts behind it:
// answers as from a loaded queue, and a Close or Stop at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "dll/engine/tests/support/UpdateQueueTestSupport.h"
#include "testsupport/TestFolder.h"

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

TEST(RKEngineUpdateQueueThreads, AnOpenAnswersFromEntriesLoadingBehindItAsFromLoadedOnesAndClosesDuringTheLoad) {
  // A first scan leaves an import and a core update for each file; the
  // Open returns before they are in the queue. Whatever is asked at once
  // answers as the loaded queue does, and a Close at once (the load and the
  // workers' starts still running) keeps every row for the next Open.
  static constexpr UINT kFiles = 20000;
  testsupport::TestFolder dir;
  CTZLLogfile log;
  log.Open(dir.Win(u"engine.log"), 1);
  CRKEngine5 engine(&log, nullptr, nullptr);
  engine.VXPGetProperty(1100)->SetString(CString(dir.Win(u"cache").c_str()));
  const CString path(dir.Win(u"scanned.rkd5").c_str());
  CRKEngine5::SCreateInfo info;
  ASSERT_EQ(engine.Create(path, nullptr, 0, info), 10001u);
  ASSERT_EQ(engine.Open(path, nullptr, 0, false, true, true), 10001u);
  ASSERT_EQ(engine.Close(nullptr, 0), 10001u);
  {
    CRKSQLite other;
    ASSERT_EQ(other.Open(dir.Win(u"scanned.rkd5").c_str(), 1, false, true, true, 10), 0);
    CString rows;
    rows.Format(u"INSERT INTO updqueue (oid,type,bdata,priority,ts,flags,mid) WITH RECURSIVE n(i) AS (SELECT 1 UNION "
                u"ALL SELECT i + 1 FROM n WHERE i < %u) SELECT i, t.type, NULL, 0, 46387.0 + (i / 1000) * 0.0001, "
                u"t.flags, 'm' FROM n, (SELECT 4 AS type, 32 AS flags UNION ALL SELECT 3, 15) AS t ORDER BY i, t.type "
                u"DESC",
                kFiles);
    ASSERT_EQ(other.Execute(rows.GetString()), 0);
    other.Close();
  }
  updqtest::Queue& queue = engine.UpdateQueue();
  CBitVector last;
  last.Set(kFiles);
  CBitVector beyond;
  beyond.Set(kFiles + 1);
  const struct {
    const char* name;
    std::function<void()> ask;
  } firsts[] = {
      {"count", [&] { EXPECT_EQ(queue.Count(updqtest::Queue::eCore), kFiles); }},
      {"pending file", [&] {
         EXPECT_TRUE(queue.Pending(kFiles, updqtest::Queue::eMeta));
         EXPECT_FALSE(queue.Pending(kFiles + 1, updqtest::Queue::eAll));
       }},
      {"pending files", [&] {
         EXPECT_TRUE(queue.Pending(last, updqtest::Queue::eCore));
         EXPECT_FALSE(queue.Pending(beyond, updqtest::Queue::eAll));
       }},
      {"pending type", [&] { EXPECT_TRUE(queue.Pending(updqtest::Queue::eCore)); }},
      {"statistics", [&] {
         updqtest::Queue::SStats stats;
         EXPECT_TRUE(queue.GetStats(stats));
         EXPECT_EQ(stats.entries, 2 * kFiles);
       }},
      {"close", [] {}},
  };
  for (const auto& first : firsts) {
    SCOPED_TRACE(first.name);
    ASSERT_EQ(engine.Open(path, nullptr, 0, false, true, true), 10001u);
    EXPECT_FALSE(queue.Empty());
    EXPECT_TRUE(engine.UpdateQueueHasEntries());
    first.ask();
    if (std::string(first.name) != "close") {
      EXPECT_EQ(queue.Count(updqtest::Queue::eMeta), kFiles);
      EXPECT_EQ(queue.Count(updqtest::Queue::eCore), kFiles);
      EXPECT_EQ(queue.CountEntriesForTesting(), 2 * kFiles);
    }
    ASSERT_EQ(engine.Close(nullptr, 0), 10001u);
    EXPECT_EQ(queue.Count(updqtest::Queue::eCore), 0u);
  }
  // What the Closes left: every row, the load's end or not.
  ASSERT_EQ(engine.Open(path, nullptr, 0, false, true, true), 10001u);
  EXPECT_EQ(queue.Count(updqtest::Queue::eMeta), kFiles);
  EXPECT_EQ(queue.Count(updqtest::Queue::eCore), kFiles);
  EXPECT_EQ(engine.Close(nullptr, 0), 10001u);
}

TEST(RKEngineUpdateQueueThreads, StopEndsWorkersWhoseThreadsAreStillStartingAndStartMakesThemAgain) {
  // Start lists its workers at once and starts their threads behind it:
  // a Stop at once ends those that run and frees those not started yet.
  updqtest::QueueDatabase db;
  db.SetStartsWorkers(true);
  db.Reopen();
  updqtest::Queue& queue = db.UpdateQueue();
  queue.SetProcessorCountForTesting(8);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(queue.Start(), 10001u);
    EXPECT_EQ(queue.WorkerCountOf(updqtest::Queue::eCore), queue.CoreWorkerCount());
    EXPECT_NE(queue.GetDelegateForTesting(updqtest::Queue::eRelMan), nullptr);
    ASSERT_EQ(queue.Stop(), 10001u);
    EXPECT_EQ(queue.WorkerCountOf(updqtest::Queue::eCore), 0u);
    EXPECT_EQ(queue.LingeringWorkersForTesting(), 0u);
  }
}
