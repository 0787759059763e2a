// A query of a name, a size and a format filter over 100,000 and 1,000,000
// generated files: run cold (a new query), as the first query after the
// catalogue opened (when the filters' columns are first read from its
// records), and again after its last filter (the name) changed, so that the
// cached results of the earlier filters are reused. Beside it, in the same
// run and on the same file: one bare SQLite query applying the same tests to
// a plain table of the same names, sizes and formats that the benchmark
// writes, and a plain loop over the same records in memory. BM_QueryFixtureWrite times the generated catalogue's
// writing alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryFile.h"
#include "engine/query/RKQueryManager.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "testsupport/QueryFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

// The tests all three measure: the name (without extension) contains BEACH
// or PHOTO ignoring case, the size is within 100,000 to 2,000,000 bytes, the
// format is 1 or 3.
constexpr ULONGLONG kQueryBenchMin = 100000;
constexpr ULONGLONG kQueryBenchMax = 2000000;
constexpr const char* kQueryBenchBare =
    "SELECT name, id FROM plain WHERE format IN (1, 3) AND size BETWEEN 100000 AND 2000000 "
    "AND (name LIKE '%beach%' OR name LIKE '%photo%') AND id > ?1";

testsupport::TestFolder& QueryBenchFolder() {
  static testsupport::TestFolder folder;
  return folder;
}

std::string QueryBenchName(int64_t files) { return "query" + std::to_string(files) + ".db"; }

struct QueryBenchData {
  std::vector<testsupport::QueryFixtureFile> files;
  std::unique_ptr<CRKEngine5> engine;
};

// The file of that many generated files and its plain table, written once
// per run, and an engine with its catalogue open on it.
QueryBenchData& QueryBenchDatabase(int64_t count) {
  static std::map<int64_t, QueryBenchData> data;
  QueryBenchData& d = data[count];
  if (d.engine) return d;
  const std::string name = QueryBenchName(count);
  const std::u16string path = QueryBenchFolder().Win(plat::FromUtf8(name));
  testsupport::QueryFixtureShape shape;
  shape.files = static_cast<UINT>(count);
  shape.folders = static_cast<UINT>(count / 1000);
  shape.metadataEvery = 0;
  {
    CRKSQLite db;
    bool ok = db.Create(path.c_str(), 1, true, true, true) == 0 && testsupport::WriteQueryFixture(db, shape, &d.files);
    ok = ok && db.Execute(u"CREATE TABLE plain (id INTEGER PRIMARY KEY, name TEXT, size INTEGER, format INTEGER)") == 0;
    CSQLiteTransaction transaction(&db, true, u"QueryBenchDatabase", __LINE__);
    ok = ok && transaction.BeginTrans();
    CRKSQLite::CStatement insert(&db);
    ok = ok && insert.Prepare(u"INSERT INTO plain (id, name, size, format) VALUES (?1, ?2, ?3, ?4)") == 0;
    for (size_t i = 0; ok && i < d.files.size(); ++i) {
      const auto& f = d.files[i];
      const std::u16string stem = f.name.substr(0, f.name.rfind(u'.'));
      insert.BindInt(1, f.id);
      insert.BindString(2, stem.c_str());
      insert.BindInt(3, static_cast<__int64>(f.size));
      insert.BindInt(4, f.format);
      ok = insert.Execute() == 0;
    }
    insert.Finalize();
    ok = ok && transaction.Commit();
    if (!ok) {
      std::fprintf(stderr, "cannot write %s\n", name.c_str());
      std::abort();
    }
    db.Close();
  }
  d.engine = std::make_unique<CRKEngine5>();
  if (d.engine->DB().Open(path.c_str(), 1, false, true, true, 10) != 0) {
    std::fprintf(stderr, "cannot open %s\n", name.c_str());
    std::abort();
  }
  d.engine->Catalog().Open();
  d.engine->QueryManager()->SetEngineForTesting(d.engine.get());
  return d;
}

void QueryBenchPrepare(CRKQuery& query, const char16_t* pattern) {
  static_cast<CRKQueryFileFormat*>(query.GetQuery(CRKQueryBase::eQueryFileFormat))->SetParams({1, false, {1, 3}});
  static_cast<CRKQueryFileSize*>(query.GetQuery(CRKQueryBase::eQueryFileSize))
      ->SetParams({1, 10, kQueryBenchMin, kQueryBenchMax});
  static_cast<CRKQueryFileName*>(query.GetQuery(CRKQueryBase::eQueryFileName))
      ->SetParams({20, false, pattern, true, false});
  query.EnableQuery(CRKQueryBase::eQueryFileFormat, true);
  query.EnableQuery(CRKQueryBase::eQueryFileSize, true);
  query.EnableQuery(CRKQueryBase::eQueryFileName, true);
}

void BM_QueryCold(benchmark::State& state) {
  QueryBenchData& d = QueryBenchDatabase(state.range(0));
  UINT matches = 0;
  for (auto _ : state) {
    CRKQuery query(d.engine->QueryManager());
    QueryBenchPrepare(query, u"beach photo");
    if (!query.Run(nullptr, nullptr)) state.SkipWithError("the run failed");
    matches = query.Result().CountMatches();
  }
  state.counters["matches"] = matches;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The first query after the catalogue opened: the filters' columns are read
// from the records then (each iteration opens the catalogue again, untimed).
void BM_QueryFirstAfterOpen(benchmark::State& state) {
  QueryBenchData& d = QueryBenchDatabase(state.range(0));
  const std::u16string path = QueryBenchFolder().Win(plat::FromUtf8(QueryBenchName(state.range(0))));
  UINT matches = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto engine = std::make_unique<CRKEngine5>();
    if (engine->DB().Open(path.c_str(), 1, false, true, true, 10) != 0) {
      state.SkipWithError("cannot open the file");
      return;
    }
    engine->Catalog().Open();
    engine->QueryManager()->SetEngineForTesting(engine.get());
    state.ResumeTiming();
    CRKQuery query(engine->QueryManager());
    QueryBenchPrepare(query, u"beach photo");
    if (!query.Run(nullptr, nullptr)) state.SkipWithError("the run failed");
    matches = query.Result().CountMatches();
    state.PauseTiming();
    query.Clear();
    engine.reset();
    state.ResumeTiming();
  }
  (void)d;
  state.counters["matches"] = matches;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The name filter alternates between two patterns of the same meaning: it
// runs every time, the format and size filters only the first time.
void BM_QueryLastFilterChanged(benchmark::State& state) {
  QueryBenchData& d = QueryBenchDatabase(state.range(0));
  CRKQuery query(d.engine->QueryManager());
  QueryBenchPrepare(query, u"beach photo");
  query.Run(nullptr, nullptr);
  bool flip = false;
  UINT matches = 0;
  auto* name = static_cast<CRKQueryFileName*>(query.GetQuery(CRKQueryBase::eQueryFileName));
  for (auto _ : state) {
    flip = !flip;
    name->SetParams({20, false, flip ? u"photo beach" : u"beach photo", true, false});
    if (!query.Run(nullptr, nullptr)) state.SkipWithError("the run failed");
    matches = query.Result().CountMatches();
  }
  state.counters["matches"] = matches;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BareSQLiteQuery(benchmark::State& state) {
  QueryBenchDatabase(state.range(0));
  plat::sq::BareQuery bare;
  if (!bare.Open(QueryBenchFolder().Posix(QueryBenchName(state.range(0))))) {
    state.SkipWithError("cannot open the file");
    return;
  }
  int64_t rows = 0;
  for (auto _ : state) rows = bare.Rows(kQueryBenchBare, 0);
  state.counters["matches"] = static_cast<double>(rows);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainLoop(benchmark::State& state) {
  QueryBenchData& d = QueryBenchDatabase(state.range(0));
  UINT matches = 0;
  for (auto _ : state) {
    matches = 0;
    for (const auto& f : d.files) {
      if (f.format != 1 && f.format != 3) continue;
      if (f.size < kQueryBenchMin || f.size > kQueryBenchMax) continue;
      CString stem(f.name.substr(0, f.name.rfind(u'.')).c_str());
      stem.MakeUpper();
      if (stem.Find(u"BEACH") >= 0 || stem.Find(u"PHOTO") >= 0) ++matches;
    }
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = matches;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Writing the generated catalogue alone (without the plain table): each
// iteration a new file.
void BM_QueryFixtureWrite(benchmark::State& state) {
  testsupport::QueryFixtureShape shape;
  shape.files = static_cast<UINT>(state.range(0));
  shape.folders = static_cast<UINT>(state.range(0) / 1000);
  shape.metadataEvery = 0;
  int round = 0;
  for (auto _ : state) {
    const std::string name = "fixture" + std::to_string(state.range(0)) + "_" + std::to_string(round++) + ".db";
    CRKSQLite db;
    if (db.Create(QueryBenchFolder().Win(plat::FromUtf8(name)).c_str(), 1, true, true, true) != 0 ||
        !testsupport::WriteQueryFixture(db, shape)) {
      state.SkipWithError("cannot write the fixture");
      return;
    }
    db.Close();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_QueryFixtureWrite)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_QueryCold)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QueryFirstAfterOpen)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QueryLastFilterChanged)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareSQLiteQuery)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainLoop)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
