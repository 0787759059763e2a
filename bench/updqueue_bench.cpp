// The update queue's round of 100,000 core entries: AddEntries of all of
// them, then batches of 20 fetched and released until the queue is empty
// (BM_UpdateQueueRound), beside the same rows inserted in one transaction
// and deleted by row id 20 at a time, one transaction per batch, with plain
// SQLite calls (BM_BareQueueRound), in the same run. The queue's own workers
// are not started, so the bench alone takes the entries; each side's time is
// the round itself (the database made and removed outside it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/TestFolder.h"

namespace {

constexpr UINT kUpdQBenchEntries = 100000;
constexpr DWORD kUpdQBenchBatch = 20;

testsupport::TestFolder& UpdQBenchFolder() {
  static testsupport::TestFolder folder;
  return folder;
}

// One round on a queue whose workers are held back (Start makes none), so
// that only the bench takes entries; an error ends the benchmark at once.
void BM_UpdateQueueRound(benchmark::State& state) {
  std::vector<UINT> ids;
  for (UINT id = 1; id <= kUpdQBenchEntries; ++id) ids.push_back(id);
  int run = 0;
  for (auto _ : state) {
    const std::string name = "queue" + std::to_string(run++) + ".db";
    const std::u16string path = UpdQBenchFolder().Win(std::u16string(name.begin(), name.end()));
    const char* error = nullptr;
    {
      CRKEngine5 engine;
      if (engine.DB().Create(path.c_str(), 1, true, true, true) != 0 ||
          !engine.Settings()->Attach(&engine.DB(), u"dbset")) {
        state.SkipWithError("cannot create the database");
        break;
      }
      CRKEngineUpdateQueue& queue = engine.UpdateQueue();
      queue.SetStartsWorkersForTesting(false);
      queue.Start();
      queue.Enable(true);
      const auto begin = std::chrono::steady_clock::now();
      UINT released = 0;
      if (queue.AddEntries(ids, CRKEngineUpdateQueue::eCore, 8, 0) != 10001u) {
        error = "AddEntries failed";
      } else {
        std::vector<CRKEngineUpdateQueue::SEntry> batch;
        bool empty = false;
        while (!error && queue.FetchNextBatch(batch, CRKEngineUpdateQueue::eCore, empty, kUpdQBenchBatch)) {
          if (!queue.ReleaseBatch(batch, CRKEngineUpdateQueue::eCore)) error = "ReleaseBatch failed";
          released += static_cast<UINT>(batch.size());
        }
      }
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
      if (!error && released != kUpdQBenchEntries) error = "entries missing";
      queue.Stop();
      engine.Settings()->Close();
      engine.DB().Close();
    }
    std::filesystem::remove(UpdQBenchFolder().Posix(name));
    if (error) {
      state.SkipWithError(error);
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kUpdQBenchEntries);
}

void BM_BareQueueRound(benchmark::State& state) {
  std::vector<std::vector<plat::sq::BareValue>> rows;
  rows.reserve(kUpdQBenchEntries);
  for (UINT id = 1; id <= kUpdQBenchEntries; ++id) {
    std::vector<plat::sq::BareValue> row(7);
    row[0].number = id;
    row[1].number = CRKEngineUpdateQueue::eCore;
    row[2].isNull = true;
    row[3].number = 0;
    row[4].isText = false;
    row[4].number = 46000;
    row[5].number = 8;
    row[6].isText = true;
    row[6].text = "bench";
    rows.push_back(std::move(row));
  }
  int run = 0;
  for (auto _ : state) {
    const std::string path = UpdQBenchFolder().Posix("bare" + std::to_string(run++) + ".db");
    const char* error = nullptr;
    {
      plat::sq::BareRows bare;
      if (!bare.Open(path) ||
          !bare.Execute("CREATE TABLE updqueue (oid INTEGER, type INTEGER, bdata BLOB, priority INTEGER, ts REAL, "
                        "flags INTEGER, mid TEXT); CREATE INDEX idx_updqueue_oid ON updqueue (oid); CREATE INDEX "
                        "idx_updqueue_oidtype ON updqueue (oid,type); CREATE INDEX idx_updqueue_type ON updqueue "
                        "(type);")) {
        state.SkipWithError("cannot create the table");
        break;
      }
      const auto begin = std::chrono::steady_clock::now();
      if (!bare.Execute("BEGIN IMMEDIATE") ||
          !bare.Insert("INSERT INTO updqueue (oid,type,bdata,priority,ts,flags,mid) VALUES(?1,?2,?3,?4,?5,?6,?7)",
                       rows) ||
          !bare.Execute("COMMIT"))
        error = "insert failed";
      for (UINT first = 1; !error && first <= kUpdQBenchEntries; first += kUpdQBenchBatch) {
        std::string list;
        for (UINT row = first; row < first + kUpdQBenchBatch && row <= kUpdQBenchEntries; ++row) {
          if (!list.empty()) list += ',';
          list += std::to_string(row);
        }
        if (!bare.Execute("BEGIN IMMEDIATE; DELETE FROM updqueue WHERE rowid IN (" + list + "); COMMIT"))
          error = "delete failed";
      }
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    std::filesystem::remove(path);
    if (error) {
      state.SkipWithError(error);
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * kUpdQBenchEntries);
}

}  // namespace

BENCHMARK(BM_UpdateQueueRound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BareQueueRound)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
