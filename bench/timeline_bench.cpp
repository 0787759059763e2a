// The timeline over a catalogue of 100,000 files (ORVIDA_BENCH_FILES) whose
// capture dates spread across 20 years: rebuilding the tree and its rows from
// the catalogue, opening it from the rows, taking 1,000 files out of it, and
// putting a year's files back in one transaction, beside a bare SELECT of the
// same rows in the same run (BM_BareTimelineRows).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTools.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "engine/core/RKURI.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKFolder5.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/OleDateTime.h"

namespace {

// Measures a timeline kept in a SQLite table against a plain read of that table. The benchmarks
// share one database, built on first use, and reach its engine and timeline through the same
// accessor. The two that take files out put the same ids back within the same pass, so the next
// pass and the next benchmark meet a full timeline.
constexpr int kTimelineBenchYears = 20;
constexpr UINT kTimelineBenchRemoved = 1000;

struct TimelineBenchDatabase {
  // Setup has no benchmark state to report to, so a failed step aborts the program. The order
  // matters: the rows are committed before the catalogue opens, and the catalogue is open before
  // the timeline is made on its engine.
  TimelineBenchDatabase()
      : files(static_cast<UINT>(bench_tools::CountFromEnv("ORVIDA_BENCH_FILES", 100000))),
        path(folder.Win(u"timeline.db")) {
    CRKSQLite& db = engine.DB();
    if (db.Create(path.c_str(), 1, true, true, true) != 0) std::abort();
    {
      CSQLiteTransaction transaction(&db, true, u"TimelineBenchDatabase", __LINE__);
      if (!transaction.BeginTrans()) std::abort();
      testsupport::CatalogTables tables(db);
      CRKFolder5 photos(CRKURI(u"file://C:/Timeline/", true), 1, 0);
      const double first = COleDateTime(2000, 1, 1, 12, 0, 0);
      const double span = 365.25 * kTimelineBenchYears;
      for (UINT id = 1; id <= files; ++id) {
        const std::string number = std::to_string(id);
        // Decimal digits have the same codes in UTF-16, so copying them character by character is
        // enough.
        CRKCatFile5 file(u"IMG_" + std::u16string(number.begin(), number.end()) + u".jpg", id, 1);
        // Dates rise with the id at even steps. With 100,000 files over 7,305 days a step is
        // 0.07305 days: id 1 falls at noon on 1 January 2000 and id 100,000 at about 10:15 on 1
        // January 2020.
        file.Properties().DateTime = first + span * (id - 1) / files;
        file.Properties().StateFlags |= CRKCatFile5::eStateDateTime;
        photos.InsertFileAt(photos.Files().size(), id);
        if (tables.Put(file) != 0) std::abort();
      }
      if (tables.Put(photos) != 0) std::abort();
      testsupport::PutSpecialGroups(tables);
      if (tables.PutHeader(1, files, 3) != 0) std::abort();
      if (db.Execute(u"CREATE TABLE timeline (oid INTEGER PRIMARY KEY, tid INTEGER, ts REAL, pid INTEGER, bdata BLOB)") !=
          0)
        std::abort();
      if (!transaction.Commit()) std::abort();
    }
    engine.Catalog().Open();
    timeline = std::make_unique<CRKTimeline>(&engine);
    if (timeline->Open(1) != 10001) std::abort();
  }

  // Declaration order counts: path is built from folder, and destruction runs backwards, so the
  // timeline goes before its engine and the engine before the folder holding the database.
  testsupport::TestFolder folder;
  UINT files;
  std::u16string path;
  CRKEngine5 engine;
  std::unique_ptr<CRKTimeline> timeline;
};

// The static is built once, by the first benchmark to call this. Each calls it before its timed
// loop, which keeps the setup out of the results.
TimelineBenchDatabase& TimelineBench() {
  static TimelineBenchDatabase database;
  return database;
}

void BM_TimelineRebuild(benchmark::State& state) {
  TimelineBenchDatabase& bench = TimelineBench();
  for (auto _ : state)
    if (!bench.timeline->RebuildTimeLine(1, 0, 0, 0)) state.SkipWithError("rebuild failed");
  state.counters["nodes"] = static_cast<double>(bench.timeline->Data().nodesById.size());
}

void BM_TimelineOpen(benchmark::State& state) {
  TimelineBenchDatabase& bench = TimelineBench();
  for (auto _ : state)
    if (bench.timeline->Open(1) != 10001) state.SkipWithError("open failed");
  state.counters["nodes"] = static_cast<double>(bench.timeline->Data().nodesById.size());
}

// 1,000 files spread over the years taken out, each in its own transaction;
// they are put back untimed.
void BM_TimelineRemove1000(benchmark::State& state) {
  TimelineBenchDatabase& bench = TimelineBench();
  // 100,000 files give a step of 100, so ids 1, 101 up to 99,901. The minimum of 1 keeps the loops
  // advancing when there are fewer than 1,000 files.
  const UINT step = std::max<UINT>(1, bench.files / kTimelineBenchRemoved);
  for (auto _ : state) {
    for (UINT id = 1; id <= bench.files; id += step)
      if (bench.timeline->OnFileRemove(id) != 10001) state.SkipWithError("remove failed");
    state.PauseTiming();
    for (UINT id = 1; id <= bench.files; id += step)
      if (bench.timeline->OnFileAdd(id) != 10001) state.SkipWithError("add failed");
    state.ResumeTiming();
  }
}

// The files of the first year (about 5,000, some 14 a day) taken out
// untimed, then put back in one transaction, as a scan slice or an import
// adds them.
void BM_TimelineAddYearInOneTransaction(benchmark::State& state) {
  TimelineBenchDatabase& bench = TimelineBench();
  // Because dates rise with the id, ids 1 to 5,000 of 100,000 are the earliest files, the last of
  // them on 31 December 2000.
  const UINT year = bench.files / kTimelineBenchYears;
  for (auto _ : state) {
    state.PauseTiming();
    {
      // The inner block ends this transaction before the clock resumes and the timed one begins.
      CSQLiteTransaction transaction(&bench.engine.DB(), false, u"BM_TimelineAddYearInOneTransaction", __LINE__);
      if (!transaction.BeginTrans()) std::abort();
      for (UINT id = 1; id <= year; ++id)
        if (bench.timeline->OnFileRemove(id) != 10001) state.SkipWithError("remove failed");
      if (!transaction.Commit()) std::abort();
    }
    state.ResumeTiming();
    // Begin, adds and commit are all timed, so the cost of writing out the transaction counts.
    CSQLiteTransaction transaction(&bench.engine.DB(), false, u"BM_TimelineAddYearInOneTransaction", __LINE__);
    if (!transaction.BeginTrans()) std::abort();
    for (UINT id = 1; id <= year; ++id)
      if (bench.timeline->OnFileAdd(id) != 10001) state.SkipWithError("add failed");
    if (!transaction.Commit()) state.SkipWithError("commit failed");
  }
  state.counters["files"] = static_cast<double>(year);
}

void BM_BareTimelineRows(benchmark::State& state) {
  TimelineBenchDatabase& bench = TimelineBench();
  for (auto _ : state) {
    CRKSQLite::CStatement rows(&bench.engine.DB());
    if (rows.Prepare(u"SELECT pid,bdata FROM timeline WHERE tid = 1 ORDER BY pid,oid") != 0) std::abort();
    size_t bytes = 0;
    for (int step = rows.Step(); step == 100; step = rows.Step()) {
      // A new buffer for each row makes allocation and copying part of the baseline.
      std::vector<unsigned char> blob(static_cast<size_t>(rows.GetDataSize(1)));
      rows.GetData(1, blob.data(), static_cast<int>(blob.size()));
      bytes += blob.size() + static_cast<size_t>(rows.GetInt(0) != 0);
    }
    // Keeps the compiler from dropping the sum as unused.
    benchmark::DoNotOptimize(bytes);
  }
}

}  // namespace

// Benchmarks run in the order registered, so the two that read come before those that rebuild or
// change the rows.
BENCHMARK(BM_BareTimelineRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimelineOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimelineRebuild)->Unit(benchmark::kMillisecond)->Iterations(2);
// A fixed count also bounds the untimed work of putting files back, which the library's own choice
// of iterations would not take into account.
BENCHMARK(BM_TimelineRemove1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TimelineAddYearInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);
