// The Top keyword list's worker over 1,000,000 keyword values in 5,000
// distinct keywords (BM_TopListWorker: its run from start to end, the most
// used 50 read, numbered and sorted) beside one bare SQLite GROUP BY over
// the same table (BM_BareGroupBy), both in the same run.
#include <benchmark/benchmark.h>

#include "bench/BenchTagStore.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "sq/BareSqliteAnchor.h"
#include "src/app/mdpanel/RKControlKWListDelegates.h"
#include "testsupport/TestFolder.h"

namespace {

// The generated rows spread evenly: 1,000,000 over 20,000 files is 50 a file, and over 5,000
// keywords 200 a keyword. As 5,000 divides 20,000, the 50 rows of a file repeat one keyword.
constexpr UINT kKWListBenchFiles = 20000;
constexpr UINT kKWListBenchTag = 1;
constexpr UINT kKWListBenchRows = 1000000;
constexpr UINT kKWListBenchKeywords = 5000;

struct KWListBenchDatabase {
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  bool ready = false;

  KWListBenchDatabase() {
    if (!bench_tools::MakeBenchTagStore(engine, folder.Win(u"keywords.db"), kKWListBenchFiles, 1)) return;
    // Ties the kSubject slot to tag 1, the same tag the rows below are stored under and the bare
    // query filters on.
    engine.Metabase().SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(mbslot::kSubject), kKWListBenchTag);
    CString sql;
    // Format turns each %% into SQL's modulo sign. 7919 shares no factor with 5000, so each
    // keyword number from 0 to 4999 occurs: i = 1 gives file 2 and 'keyword 2919'.
    sql.Format(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < %u) "
               u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) "
               u"SELECT 1 + i %% %u, %u, 'keyword ' || ((i * 7919) %% %u), NULL, NULL, 0 FROM n",
               kKWListBenchRows, kKWListBenchFiles, kKWListBenchTag, kKWListBenchKeywords);
    ready = engine.DB().Execute(sql.GetString()) == 0;
  }
  static KWListBenchDatabase* Ready(benchmark::State& state) {
    // Built on the first call and shared by both benchmarks, before their timed loops. A failed
    // build is not tried again; each caller is skipped with the error.
    static KWListBenchDatabase bench;
    if (bench.ready) return &bench;
    state.SkipWithError("the store could not be made");
    return nullptr;
  }
};

void BM_TopListWorker(benchmark::State& state) {
  KWListBenchDatabase* bench = KWListBenchDatabase::Ready(state);
  if (!bench) return;
  CRKControlKWListTopNDelegate worker(&bench->engine, nullptr, CString());
  size_t shown = 0;
  for (auto _ : state) {
    // The wait must come before Result() is read, since the worker fills it on its own thread.
    if (!worker.Start() || !worker.WaitForThreadEnd(INFINITE)) state.SkipWithError("the worker did not run");
    shown = worker.Result().size();
  }
  state.counters["keywords"] = static_cast<double>(shown);
}

void BM_BareGroupBy(benchmark::State& state) {
  KWListBenchDatabase* bench = KWListBenchDatabase::Ready(state);
  if (!bench) return;
  plat::sq::BareQuery query;
  if (!query.Open(bench->folder.Posix("keywords.db"))) {
    state.SkipWithError("no bare connection");
    return;
  }
  int64_t rows = 0;
  for (auto _ : state)
    rows = query.Rows(
        "SELECT tdata,count(*) AS cnt FROM md_tag_data WHERE tag_oid = ?1 GROUP BY tdata ORDER BY cnt DESC LIMIT 50",
        kKWListBenchTag);
  state.counters["keywords"] = static_cast<double>(rows);
}

}  // namespace

// Wall time is needed here: the worker runs on another thread, so the benchmark thread's CPU time
// would leave out its work.
BENCHMARK(BM_BareGroupBy)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_TopListWorker)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
