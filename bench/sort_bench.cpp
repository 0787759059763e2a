// CRKSorter::SortFiles of 1,000,000 generated files (ORVIDA_SORT_BENCH_FILES
// sets another count) by a metadata text key (the city tag), a numeric key
// (the ISO tag read as numbers) and the file name. Beside each, in the same
// run and on the same file: the same values read by one bare SQLite
// statement and put in order by std::sort (the texts by plain code-unit
// order, where the sorter collates under the locale).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "testsupport/QueryFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

UINT SortBenchFiles() {
  const char* text = std::getenv("ORVIDA_SORT_BENCH_FILES");
  const long count = text ? std::atol(text) : 0;
  return count > 1 ? static_cast<UINT>(count) : 1000000u;
}

struct SortBenchData {
  testsupport::TestFolder folder;
  std::unique_ptr<CRKEngine5> engine;
  std::vector<UINT> files;  // every id, in a shuffled order
  std::string posixPath;
};

// The generated catalogue with its metadata and a plain table of the names,
// written once per run.
SortBenchData& SortBenchDatabase() {
  static SortBenchData d;
  if (d.engine) return d;
  testsupport::QueryFixtureShape shape;
  shape.files = SortBenchFiles();
  shape.folders = std::max(1u, shape.files / 1000);
  const std::u16string path = d.folder.Win(u"sort.db");
  d.posixPath = d.folder.Posix("sort.db");
  d.engine = std::make_unique<CRKEngine5>();
  CRKSQLite& db = d.engine->DB();
  std::vector<testsupport::QueryFixtureFile> files;
  bool ok = db.Create(path.c_str(), 1, true, true, true) == 0;
  d.engine->Metabase().SetCreateLoadsToolListForTesting(false);
  ok = ok && d.engine->Metabase().Create(&db, u"en", u"en");
  ok = ok && testsupport::WriteQueryFixture(db, shape, &files);
  ok = ok && db.Execute(u"CREATE TABLE plain (id INTEGER PRIMARY KEY, name TEXT)") == 0;
  {
    CSQLiteTransaction transaction(&db, true, u"SortBenchDatabase", __LINE__);
    ok = ok && transaction.BeginTrans();
    CRKSQLite::CStatement insert(&db);
    ok = ok && insert.Prepare(u"INSERT INTO plain (id, name) VALUES (?1, ?2)") == 0;
    for (size_t i = 0; ok && i < files.size(); ++i) {
      insert.BindInt(1, files[i].id);
      insert.BindString(2, files[i].name.c_str());
      ok = insert.Execute() == 0;
    }
    insert.Finalize();
    ok = ok && transaction.Commit();
  }
  if (!ok) {
    std::fprintf(stderr, "cannot write the sort benchmark's database\n");
    std::abort();
  }
  d.engine->Catalog().Open();
  for (const auto& f : files) d.files.push_back(f.id);
  testsupport::QueryFixtureRandom random(7);
  for (size_t i = d.files.size(); i > 1; --i) std::swap(d.files[i - 1], d.files[random.Below(static_cast<UINT>(i))]);
  return d;
}

CRKSortDefinition SortBenchDefinition(int key, UINT id, int valueKind) {
  CRKSortDefinition definition;
  CRKSortDefinition::SSortKey k;
  k.Key = key;
  k.Id = id;
  k.ValueKind = valueKind;
  definition.Data().keys.push_back(k);
  return definition;
}

void SortBenchFilesBy(benchmark::State& state, const CRKSortDefinition& definition) {
  SortBenchData& d = SortBenchDatabase();
  for (auto _ : state) {
    std::vector<UINT> files = d.files;
    CRKSorter sorter(d.engine.get());
    if (sorter.SortFiles(files, definition, 0, 0, false) != 10001) state.SkipWithError("the sort failed");
    benchmark::DoNotOptimize(files.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(d.files.size()));
}

void BM_SortFilesTagText(benchmark::State& state) {
  SortBenchFilesBy(state, SortBenchDefinition(1000, testsupport::kQueryFixtureTagCity, 0));
}
void BM_SortFilesTagNumber(benchmark::State& state) {
  SortBenchFilesBy(state, SortBenchDefinition(1000, testsupport::kQueryFixtureTagIso, 10));
}
void BM_SortFilesName(benchmark::State& state) { SortBenchFilesBy(state, SortBenchDefinition(20, 0, 0)); }

// The anchor: one statement's rows, then std::sort.
template <typename Sort>
void SortBenchBare(benchmark::State& state, const char* sql, Sort sort) {
  SortBenchData& d = SortBenchDatabase();
  plat::sq::BareQuery bare;
  if (!bare.Open(d.posixPath)) {
    state.SkipWithError("cannot open the file");
    return;
  }
  std::vector<std::pair<std::u16string, int64_t>> rows;
  for (auto _ : state) {
    if (!bare.Read(sql, 0, rows)) state.SkipWithError("the statement failed");
    sort(rows);
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["rows"] = static_cast<double>(rows.size());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(d.files.size()));
}

void SortBenchByText(std::vector<std::pair<std::u16string, int64_t>>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void BM_BareSortTagText(benchmark::State& state) {
  SortBenchBare(state, "SELECT tdata, oid FROM md_tag_data WHERE tag_oid = 5001", SortBenchByText);
}
void BM_BareSortTagNumber(benchmark::State& state) {
  SortBenchBare(state, "SELECT tdata, oid FROM md_tag_data WHERE tag_oid = 5003", [](auto& rows) {
    std::vector<std::pair<double, int64_t>> numbers;
    numbers.reserve(rows.size());
    for (const auto& [text, id] : rows) numbers.emplace_back(std::strtod(plat::ToUtf8(text).c_str(), nullptr), id);
    std::stable_sort(numbers.begin(), numbers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    benchmark::DoNotOptimize(numbers.data());
  });
}
void BM_BareSortName(benchmark::State& state) {
  SortBenchBare(state, "SELECT name, id FROM plain", SortBenchByText);
}

}  // namespace

BENCHMARK(BM_SortFilesTagText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareSortTagText)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SortFilesTagNumber)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareSortTagNumber)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SortFilesName)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareSortName)->Unit(benchmark::kMillisecond)->Iterations(1);
