// The update queue's round of 100,000 core entries: AddEntries of all of
// them, then batches of 20 fetched and released until the queue is empty
// (BM_UpdateQueueRound), beside the same rows inserted in one transaction
// and deleted by row id 20 at a time, one transaction per batch, with plain
// SQLite calls (BM_BareQueueRound), in the same run.
#include <benchmark/benchmark.h>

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

void BM_UpdateQueueRound(benchmark::State& state) {
  std::vector<UINT> ids;
  for (UINT id = 1; id <= kUpdQBenchEntries; ++id) ids.push_back(id);
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string name = "queue" + std::to_string(run++) + ".db";
    const std::u16string path = UpdQBenchFolder().Win(std::u16string(name.begin(), name.end()));
    {
      CRKEngine5 engine;
      if (engine.DB().Create(path.c_str(), 1, true, true, true) != 0 ||
          !engine.Settings()->Attach(&engine.DB(), u"dbset")) {
        state.SkipWithError("cannot create the database");
        return;
      }
      CRKEngineUpdateQueue& queue = engine.UpdateQueue();
      queue.Start();
      queue.Enable(true);
      state.ResumeTiming();
      if (queue.AddEntries(ids, CRKEngineUpdateQueue::eCore, 8, 0) != 10001u) state.SkipWithError("AddEntries failed");
      std::vector<CRKEngineUpdateQueue::SEntry> batch;
      bool empty = false;
      UINT released = 0;
      while (queue.FetchNextBatch(batch, CRKEngineUpdateQueue::eCore, empty, kUpdQBenchBatch)) {
        if (!queue.ReleaseBatch(batch, CRKEngineUpdateQueue::eCore)) state.SkipWithError("ReleaseBatch failed");
        released += static_cast<UINT>(batch.size());
      }
      state.PauseTiming();
      if (released != kUpdQBenchEntries) state.SkipWithError("entries missing");
      queue.Stop();
      engine.Settings()->Close();
      engine.DB().Close();
    }
    std::filesystem::remove(UpdQBenchFolder().Posix(name));
    state.ResumeTiming();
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
    state.PauseTiming();
    const std::string path = UpdQBenchFolder().Posix("bare" + std::to_string(run++) + ".db");
    {
      plat::sq::BareRows bare;
      if (!bare.Open(path) ||
          !bare.Execute("CREATE TABLE updqueue (oid INTEGER, type INTEGER, bdata BLOB, priority INTEGER, ts REAL, "
                        "flags INTEGER, mid TEXT); CREATE INDEX idx_updqueue_oid ON updqueue (oid); CREATE INDEX "
                        "idx_updqueue_oidtype ON updqueue (oid,type); CREATE INDEX idx_updqueue_type ON updqueue "
                        "(type);")) {
        state.SkipWithError("cannot create the table");
        return;
      }
      state.ResumeTiming();
      bare.Execute("BEGIN IMMEDIATE");
      if (!bare.Insert("INSERT INTO updqueue (oid,type,bdata,priority,ts,flags,mid) VALUES(?1,?2,?3,?4,?5,?6,?7)", rows))
        state.SkipWithError("insert failed");
      bare.Execute("COMMIT");
      for (UINT first = 1; first <= kUpdQBenchEntries; first += kUpdQBenchBatch) {
        std::string list;
        for (UINT row = first; row < first + kUpdQBenchBatch && row <= kUpdQBenchEntries; ++row)
          list += (list.empty() ? "" : ",") + std::to_string(row);
        if (!bare.Execute("BEGIN IMMEDIATE; DELETE FROM updqueue WHERE rowid IN (" + list + "); COMMIT"))
          state.SkipWithError("delete failed");
      }
      state.PauseTiming();
    }
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kUpdQBenchEntries);
}

}  // namespace

BENCHMARK(BM_UpdateQueueRound)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BareQueueRound)->Unit(benchmark::kMillisecond)->Iterations(2);
