// Writers and loaders of the visual query data at once: stores, copies,
// removals inside the caller's write transaction, loads, rebuilds and the
// loader thread for a fixed number of rounds. Every thread must finish (a
// watchdog ends the process on a hang), and the caches then equal the table.
// The data is made by hand, so no thread passes through the image codecs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "base/VXBlob.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/query/RKQueryManager.h"
#include "engine/query/RKQueryManagerVisual.h"
#include "engine/tests/support/EngineObjectTestSupport.h"
#include "sq/RKSQLite.h"
#include "vision/VXVision.h"

namespace {

// Runs five threads against one query manager and its loader, each repeating one kind of work, and
// then compares the caches with the table. The count keeps the run finite, so a watchdog can tell
// slow from stuck. Results of single calls are mostly ignored while the threads run, because work
// may be refused under contention. Only after the threads are joined and the manager is closed are
// the caches loaded once more and checked.
constexpr int kVisualThreadsRounds = 25;

// Ends the process when the threads are not done in time: a hang fails loudly.
class VisualThreadsWatchdog {
 public:
  explicit VisualThreadsWatchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          // The predicate covers spurious wake-ups and the case where the flag was set before the
          // wait began.
          if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "RKQueryManagerVisualThreads: the threads hang\n");
            // A hung thread cannot be joined, so a normal test failure would never be reported;
            // ending the process is what gets the message out.
            std::abort();
          }
        }) {}
  // Sets the flag, wakes the thread and joins it, in that order. Joining without the flag would
  // block for the rest of the limit and then abort.
  ~VisualThreadsWatchdog() {
    {
      // Changing the flag under the mutex prevents a lost wake-up between the predicate's check
      // and the start of the wait.
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  // Declared last because members are initialised in declaration order: the thread starts in the
  // initialiser and uses the mutex, the condition and the flag at once.
  std::thread thread_;
};

// Sizes come from the descriptor classes, so the loads do not drop these rows for their length,
// and the content depends on the seed so that successive stores differ.
CRKQueryManager::SVisualQueryData VisualThreadsData(int seed) {
  CRKQueryManager::SVisualQueryData data;
  data.ColorLayout.Create(VXVisionDescriptorCLD::kSize);
  data.ColorLayout.Fill(static_cast<BYTE>(seed));
  data.EdgeHistogram.Create(VXVisionDescriptorEdgeHistogram::kSize);
  data.EdgeHistogram.Fill(static_cast<BYTE>(seed + 1));
  data.DominantColor.Create(VXVisionDescriptorDomColor::kSize);
  data.DominantColor.Fill(0);
  // A single non-zero weight, so the file is in exactly one bin. Adding 1 keeps the weight from
  // being 0, which would mean no bin: with 22 bins, seed 25 gives bin 3 and weight 26.
  data.DominantColor.Buffer()[seed % VXVisionDescriptorDomColor::kSize] = static_cast<BYTE>(1 + seed % 200);
  return data;
}

TEST(RKQueryManagerVisualThreads, WritersLoadsRebuildsAndTheLoaderAllFinish) {
  engineobjecttest::EngineDatabase fixture;
  CRKEngine5& engine = fixture.Engine();
  CRKSQLite& db = engine.DB();
  CRKQueryManager manager;
  ASSERT_TRUE(manager.Create(&engine));
  engine.UpdateQueue().Enable(true);
  // With this and the database idle time below, the loader counts the program as idle and loads
  // while the writers are at work.
  engine.SetApplicationUIIdleTime(60000);
  CUQVisualQueryDataLoaderDel* loader = manager.VisualQueryDataLoader();
  loader->SetMaxWaitForTesting(1);
  loader->SetDBIdleTimeForTesting(60000);
  {
    // Declared ahead of the threads, in a scope that also holds the joins and Close, so a hang in
    // closing the manager is caught too.
    VisualThreadsWatchdog watchdog(std::chrono::seconds(240));
    manager.StartVisualQueryDataLoader();
    std::atomic<int> stored{0};
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
      for (int round = 0; round < kVisualThreadsRounds; ++round)
        for (UINT file = 1; file <= 4; ++file)
          if (manager.VisualQueryDataStore(file, VisualThreadsData(round * 4 + int(file)))) ++stored;
    });
    threads.emplace_back([&] {
      // Pairs run 1 to 4, 2 to 3, 3 to 2 and 4 to 1, so source and target are never the same file
      // and each file is both read and written.
      for (int round = 0; round < kVisualThreadsRounds; ++round) manager.VisualQueryDataCopy(1 + round % 4, 4 - round % 4);
    });
    threads.emplace_back([&] {
      // As the engine removes a file: inside its own write transaction.
      for (int round = 0; round < kVisualThreadsRounds; ++round) {
        // This thread enters the manager with a transaction already open, while the others enter
        // without one. That difference in order is where a deadlock between connection and cache
        // locks would show.
        CSQLiteTransaction transaction(&db, false, u"VisualThreadsRemoval", __LINE__);
        // A refused transaction costs a round and nothing more; the test asks that the threads
        // finish, not that each removal happens.
        if (!transaction.BeginTrans()) continue;
        manager.OnFileRemove(1 + round % 4);
        transaction.Commit();
      }
    });
    threads.emplace_back([&] {
      for (int round = 0; round < kVisualThreadsRounds; ++round) {
        manager.LoadVQColorCache(false);
        manager.LoadVQCache(false);
        manager.LoadMatrixCache();
      }
    });
    threads.emplace_back([&] {
      for (int round = 0; round < 3; ++round) {
        manager.VisualQueryDataRebuild(nullptr, 0);
        // Starting the loader again while it may still be running has to be harmless.
        manager.StartVisualQueryDataLoader();
      }
    });
    for (std::thread& t : threads) t.join();
    // One success is enough to show that the writers did real work; asking for all 100 would fail
    // under mere contention.
    EXPECT_GT(stored.load(), 0);
    manager.Close();
  }
  // Loaded once more, the caches hold what the table holds.
  manager.LoadVQColorCache(false);
  manager.LoadVQCache(false);
  manager.LoadMatrixCache();
  std::map<UINT, std::vector<UINT>> kinds;
  std::map<UINT, std::vector<UINT>> binsOfFiles;
  size_t matrices = 0;
  {
    CRKSQLite::CStatement rows(&db);
    ASSERT_EQ(rows.Prepare(u"SELECT oid,type,data FROM vxv_core ORDER BY oid,type"), 0);
    // 100 is SQLite's code for a row being ready; any other code ends the loop.
    for (int step = rows.Execute(); step == 100; step = rows.Step()) {
      const UINT file = static_cast<UINT>(rows.GetInt(0));
      const UINT type = static_cast<UINT>(rows.GetInt(1));
      // Matrices live in their own cache, so they are counted apart and kept out of the kinds.
      if (type == 40) {
        ++matrices;
        continue;
      }
      // The query's ORDER BY puts the types in ascending order, as the vectors compared below
      // need.
      kinds[file].push_back(type);
      if (type != 20) continue;
      VXBlob data;
      rows.GetBlob(2, data);
      for (UINT bin = 0; bin < data.Size(); ++bin)
        if (data.Buffer()[bin]) binsOfFiles[file].push_back(bin);
    }
  }
  EXPECT_TRUE(manager.IsCacheValidVC() && manager.IsCacheValidColor() && manager.IsCacheValidMatrix());
  EXPECT_EQ(manager.VQCacheKindsForTesting(), kinds);
  EXPECT_EQ(manager.MatrixCacheForTesting().size(), matrices);
  std::map<UINT, std::vector<UINT>> cachedBins;
  const CRKQueryManager::ColorCache colors = manager.ColorCacheForTesting();
  // The cache lists files by bin and the table gives bins by file. Walking the bins upwards turns
  // one into the other with the bins ascending, so the maps can be compared directly.
  for (UINT bin = 0; bin < colors.size(); ++bin)
    for (const CRKQueryManager::SColorEntry& entry : colors[bin].Files) cachedBins[entry.File].push_back(bin);
  EXPECT_EQ(cachedBins, binsOfFiles);
}

}  // namespace
