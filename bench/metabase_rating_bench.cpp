// Ratings and the most frequent values of a tag: VXMetabase::SetRating of
// 10,000 catalogued files in one call (BM_SetRating: each file's rating
// read, rewritten and marked for write-back, with the collections, events
// and history) beside bare inserts of the same 10,000 rows with plain SQLite
// calls in one transaction (BM_BareRatingInserts); and GetTopNValues over a
// tag of 1,000,000 rows (BM_GetTopNValues) beside the bare GROUP BY of the
// same query (BM_BareGroupBy), all in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchTagStore.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"

namespace {

// File ids run from 1 to this number. The bound holds for the rated files only, as the generated
// rows of the values tag run on to id 1,000,000.
constexpr UINT kRatingBenchFiles = 10000;
constexpr UINT kRatingBenchRatingTag = 1;
constexpr UINT kRatingBenchValuesTag = 2;
constexpr UINT kRatingBenchValueRows = 1000000;
// BM_BareGroupBy has the same 10 written out in its LIMIT, so a change here has to be made there
// too, or the two queries return different amounts.
constexpr UINT kRatingBenchTopN = 10;
// A plain number that is cast to VXMetabase::ETagCacheID below. The compiler will not notice if
// the enum is renumbered.
constexpr int kRatingBenchRatingSlot = 44;

// 10,000 catalogued files, tag 1 as the rating tag, and 1,000,000 rows of
// tag 2 spread over 997 values.
struct RatingBenchDatabase {
  // Declared before the engine, and so destroyed after it: the folder object outlives the engine
  // whose database lies in it.
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  std::vector<UINT> files;
  bool ready = false;

  RatingBenchDatabase() {
    if (!bench_tools::MakeBenchTagStore(engine, folder.Win(u"rating.db"), kRatingBenchFiles, 2)) return;
    // Ties the slot to tag 1, the tag whose rows BM_BareRatingInserts also writes.
    engine.Metabase().SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(kRatingBenchRatingSlot),
                                          kRatingBenchRatingTag);
    for (UINT file = 1; file <= kRatingBenchFiles; ++file) files.push_back(file);
    CString sql;
    // One statement makes all the rows. The doubled percent sign is Format's escape for SQL's
    // modulo. As i and 997 - i have the same square modulo 997, the texts take 499 different
    // values: 'value 0' comes 1003 times, the others 2006 times, and the squares of 1 to 9 once
    // more, 2007 times. So nine places of the top ten are settled and the tenth is a tie.
    sql.Format(
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < %u) "
        u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) "
        u"SELECT i, %u, 'value ' || ((i * i) %% 997), NULL, NULL, 0 FROM n",
        kRatingBenchValueRows, kRatingBenchValuesTag);
    ready = engine.DB().Execute(sql.GetString()) == 0;
  }
  // The store is built on the first call and shared by the benchmarks that follow, outside their
  // timed loops. A failed build is not tried again: each caller gets null, is reported as skipped
  // and has to return.
  static RatingBenchDatabase* Ready(benchmark::State& state) {
    static RatingBenchDatabase bench;
    if (bench.ready) return &bench;
    state.SkipWithError("the store could not be made");
    return nullptr;
  }
};

void BM_SetRating(benchmark::State& state) {
  RatingBenchDatabase* bench = RatingBenchDatabase::Ready(state);
  if (!bench) return;
  VXMetabase& store = bench->engine.Metabase();
  int rating = 0;
  for (auto _ : state) {
    // A new rating each round, so that every file is written.
    rating = rating % 5 + 1;
    // The ratings run 1, 2, 3 over the three rounds, and 5 would be followed by 1. They stay in
    // rating.db afterwards, but under tag 1, so the counts over tag 2 do not change.
    if (!store.SetRating(bench->files, rating)) state.SkipWithError("SetRating failed");
  }
  state.counters["files"] = static_cast<double>(bench->files.size());
}

void BM_BareRatingInserts(benchmark::State& state) {
  RatingBenchDatabase* bench = RatingBenchDatabase::Ready(state);
  if (!bench) return;
  plat::sq::BareRows rows;
  // A database file of its own beside rating.db, so the bare rows never mix with the store's. IF
  // NOT EXISTS lets the function run again on the same file.
  if (!rows.Open(bench->folder.Posix("bare.db")) ||
      !rows.Execute("CREATE TABLE IF NOT EXISTS md_tag_data (oid INTEGER, tag_oid INTEGER, tdata TEXT, rdata TEXT, "
                    "lang TEXT, flags INTEGER);"
                    "CREATE INDEX IF NOT EXISTS idx_bare_oid_tag ON md_tag_data (oid, tag_oid);")) {
    state.SkipWithError("no bare database");
    return;
  }
  std::vector<std::vector<plat::sq::BareValue>> values;
  values.reserve(kRatingBenchFiles);
  plat::sq::BareValue none;
  none.isNull = true;
  for (UINT file = 1; file <= kRatingBenchFiles; ++file) {
    plat::sq::BareValue oid, tag, text, flags;
    oid.number = file;
    tag.number = kRatingBenchRatingTag;
    text.isText = true;
    text.text = "3";
    flags.number = 2;
    // The order has to follow ?1 to ?6 of the insert below; the two nulls are rdata and lang.
    values.push_back({oid, tag, text, none, none, flags});
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Empties the table outside the measured time, so that each round inserts into a table without
    // rows.
    rows.Execute("DELETE FROM md_tag_data");
    state.ResumeTiming();
    // The commit belongs to the measured time, since that is where SQLite makes the rows durable.
    if (!rows.Execute("BEGIN IMMEDIATE") ||
        !rows.Insert("INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES (?1,?2,?3,?4,?5,?6)",
                     values) ||
        !rows.Execute("COMMIT"))
      state.SkipWithError("bare inserts failed");
  }
  state.counters["rows"] = static_cast<double>(values.size());
}

void BM_GetTopNValues(benchmark::State& state) {
  RatingBenchDatabase* bench = RatingBenchDatabase::Ready(state);
  if (!bench) return;
  VXMetabase& store = bench->engine.Metabase();
  size_t found = 0;
  for (auto _ : state) {
    // A new set each round, so results do not pile up; making it and reading it out are timed as
    // well.
    VXMetabase::CTagValues values(&store);
    if (!store.GetTopNValues(kRatingBenchValuesTag, values, nullptr, kRatingBenchTopN, nullptr))
      state.SkipWithError("GetTopNValues failed");
    std::vector<VXMetabase::STagValue> top;
    values.GetValue(kRatingBenchValuesTag, top);
    found = top.size();
  }
  state.counters["values"] = static_cast<double>(found);
}

void BM_BareGroupBy(benchmark::State& state) {
  RatingBenchDatabase* bench = RatingBenchDatabase::Ready(state);
  if (!bench) return;
  plat::sq::BareQuery query;
  // A second connection to the file the engine holds open, so both queries read the same rows.
  if (!query.Open(bench->folder.Posix("rating.db"))) {
    state.SkipWithError("no bare connection");
    return;
  }
  int64_t rows = 0;
  for (auto _ : state)
    rows = query.Rows(
        "SELECT tdata,count(*) AS cnt FROM md_tag_data WHERE tag_oid = ?1 GROUP BY tdata "
        "ORDER BY cnt DESC LIMIT 10",
        kRatingBenchValuesTag);
  state.counters["values"] = static_cast<double>(rows);
}

}  // namespace

BENCHMARK(BM_SetRating)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BareRatingInserts)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_GetTopNValues)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BareGroupBy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
