// CRKSorter::SortFiles of 1,000,000 generated files (ORVIDA_SORT_BENCH_FILES
// sets another count), in a shuffled order, under the user's locale (en_US
// when none is set, as the program collates), by each of four keys with the
// numbers of distinct values a real collection has:
//   Name     the file name, collated (nearly every name distinct);
//   Date     the capture date (over ten years, at whole seconds);
//   City     a text tag (about 3,000 city names, some files with two, one in
//            12 with none), collated;
//   Iso      a tag read as numbers (a few dozen values).
// BM_SortFiles/<key> times the sorter alone. Beside it, in the same run and
// on the same database file, the anchor of the key in two figures:
//   anchor_read_ms  one bare SQLite statement reading the same values with
//                   the file ids (the names and dates from a plain table the
//                   benchmark writes beside the catalogue, the tags from
//                   md_tag_data), texts and numbers as SQLite gives them;
//   anchor_sort_ms  std::sort of those rows already in memory (texts by
//                   plain code-unit order, numbers parsed then compared).
// ratio is the sorter's time over anchor_read_ms + anchor_sort_ms of the same
// key and repetition; cpu_ratio the same of the processor times (cpu_ms and
// the anchor's *_cpu_ms), steadier on a loaded machine. BM_SortFilesByComparison/<key> times the sort that
// compares records (collating in each comparison), for the figure before.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchTools.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKSortDefinition.h"
#include "engine/query/RKSorter.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "testsupport/QueryFixture.h"
#include "testsupport/SortFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/Crt.h"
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

// The generated catalogue with its metadata and a plain table of the names
// and dates, written once per run.
SortBenchData& SortBenchDatabase() {
  static SortBenchData d;
  if (d.engine) return d;
  _wsetlocale(LC_ALL, u"");
  testsupport::QueryFixtureShape shape;
  shape.files = SortBenchFiles();
  shape.folders = std::max(1u, shape.files / 1000);
  shape.metadataEvery = 0;  // the sort's own tags instead
  const std::u16string path = d.folder.Win(u"sort.db");
  d.posixPath = d.folder.Posix("sort.db");
  d.engine = std::make_unique<CRKEngine5>();
  CRKSQLite& db = d.engine->DB();
  std::vector<testsupport::QueryFixtureFile> files;
  const char* step = "create the file";
  bool ok = db.Create(path.c_str(), 1, true, true, true) == 0;
  d.engine->Metabase().SetCreateLoadsToolListForTesting(false);
  if (ok) step = "create the metadata tables";
  ok = ok && d.engine->Metabase().Create(&db, u"en", u"en");
  if (ok) step = "write the catalogue";
  ok = ok && testsupport::WriteQueryFixture(db, shape, &files);
  if (ok) step = "write the tags";
  ok = ok && testsupport::WriteSortFixtureTags(db, files);
  if (ok) step = "write the plain table";
  ok = ok && db.Execute(u"CREATE TABLE plain (id INTEGER PRIMARY KEY, name TEXT, date REAL)") == 0;
  {
    CSQLiteTransaction transaction(&db, true, u"SortBenchDatabase", __LINE__);
    ok = ok && transaction.BeginTrans();
    CRKSQLite::CStatement insert(&db);
    ok = ok && insert.Prepare(u"INSERT INTO plain (id, name, date) VALUES (?1, ?2, ?3)") == 0;
    for (size_t i = 0; ok && i < files.size(); ++i) {
      insert.BindInt(1, files[i].id);
      insert.BindString(2, files[i].name.c_str());
      insert.BindDouble(3, files[i].date);
      ok = insert.Execute() == 0;
    }
    insert.Finalize();
    ok = ok && transaction.Commit();
  }
  if (!ok) {
    std::fprintf(stderr, "cannot write the sort benchmark's database: %s failed\n", step);
    std::abort();
  }
  d.engine->Catalog().Open();
  for (const auto& f : files) d.files.push_back(f.id);
  testsupport::QueryFixtureRandom random(7);
  for (size_t i = d.files.size(); i > 1; --i) std::swap(d.files[i - 1], d.files[random.Below(static_cast<UINT>(i))]);
  return d;
}

struct SortBenchKey {
  const char* name;
  int key;
  UINT id;
  int valueKind;
  // The anchor: the statement and whether its first column is a number.
  const char* sql;
  bool numeric;
};

const SortBenchKey kSortBenchKeys[] = {
    {"Name", 20, 0, 0, "SELECT name, id FROM plain", false},
    {"Date", 200, 0, 0, "SELECT date, id FROM plain", true},
    {"City", 1000, testsupport::kSortFixtureTagCity, 0, "SELECT tdata, oid FROM md_tag_data WHERE tag_oid = 5101", false},
    {"Iso", 1000, testsupport::kSortFixtureTagIso, 10, "SELECT tdata, oid FROM md_tag_data WHERE tag_oid = 5103", false},
};

CRKSortDefinition SortBenchDefinition(const SortBenchKey& key) {
  CRKSortDefinition definition;
  CRKSortDefinition::SSortKey k;
  k.Key = key.key;
  k.Id = key.id;
  k.ValueKind = key.valueKind;
  definition.Data().keys.push_back(k);
  return definition;
}

// Wall and processor seconds since a start (the processor time moves less
// on a loaded machine).
struct SortBenchClock {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  double cpu = bench_tools::ProcessSeconds();
  std::pair<double, double> Since() const {
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(),
            bench_tools::ProcessSeconds() - cpu};
  }
};

struct SortBenchAnchorTimes {
  std::pair<double, double> read, sort;  // wall and processor seconds
};

// The anchor of the key: its read, then its sort.
SortBenchAnchorTimes SortBenchAnchor(benchmark::State& state, const SortBenchKey& key) {
  SortBenchData& d = SortBenchDatabase();
  plat::sq::BareQuery bare;
  if (!bare.Open(d.posixPath)) {
    state.SkipWithError("cannot open the file");
    return {};
  }
  std::vector<std::pair<std::u16string, int64_t>> texts;
  std::vector<std::pair<double, int64_t>> numbers;
  SortBenchAnchorTimes times;
  const SortBenchClock readStart;
  const bool read = key.numeric ? bare.ReadNumbers(key.sql, 0, numbers) : bare.Read(key.sql, 0, texts);
  times.read = readStart.Since();
  if (!read) state.SkipWithError("the statement failed");
  const SortBenchClock sortStart;
  const auto byFirst = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (key.valueKind == 10) {
    numbers.reserve(texts.size());
    for (const auto& [text, id] : texts) numbers.emplace_back(std::strtod(plat::ToUtf8(text).c_str(), nullptr), id);
  }
  if (key.numeric || key.valueKind == 10)
    std::sort(numbers.begin(), numbers.end(), byFirst);
  else
    std::sort(texts.begin(), texts.end(), byFirst);
  times.sort = sortStart.Since();
  benchmark::DoNotOptimize(texts.data());
  benchmark::DoNotOptimize(numbers.data());
  return times;
}

void BM_SortFiles(benchmark::State& state, const SortBenchKey& key, bool byComparison) {
  SortBenchData& d = SortBenchDatabase();
  const CRKSortDefinition definition = SortBenchDefinition(key);
  SortBenchAnchorTimes anchor;
  std::pair<double, double> sorted;
  for (auto _ : state) {
    std::vector<UINT> files = d.files;
    CRKSorter sorter(d.engine.get());
    sorter.SetCompareRecordsForTesting(byComparison);
    const SortBenchClock start;
    if (sorter.SortFiles(files, definition, 0, 0, false) != 10001) state.SkipWithError("the sort failed");
    const std::pair<double, double> took = start.Since();
    state.SetIterationTime(took.first);
    sorted.first += took.first;
    sorted.second += took.second;
    benchmark::DoNotOptimize(files.data());
    const SortBenchAnchorTimes a = SortBenchAnchor(state, key);
    anchor.read.first += a.read.first;
    anchor.read.second += a.read.second;
    anchor.sort.first += a.sort.first;
    anchor.sort.second += a.sort.second;
  }
  const double ms = 1000.0 / static_cast<double>(state.iterations());
  const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
  state.counters["anchor_read_ms"] = anchor.read.first * ms;
  state.counters["anchor_sort_ms"] = anchor.sort.first * ms;
  state.counters["ratio"] = ratio(sorted.first, anchor.read.first + anchor.sort.first);
  state.counters["cpu_ms"] = sorted.second * ms;
  state.counters["anchor_read_cpu_ms"] = anchor.read.second * ms;
  state.counters["anchor_sort_cpu_ms"] = anchor.sort.second * ms;
  state.counters["cpu_ratio"] = ratio(sorted.second, anchor.read.second + anchor.sort.second);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(d.files.size()));
}

const bool kSortBenchRegistered = [] {
  for (const SortBenchKey& key : kSortBenchKeys) {
    benchmark::RegisterBenchmark((std::string("BM_SortFiles/") + key.name).c_str(),
                                 [&key](benchmark::State& state) { BM_SortFiles(state, key, false); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(3)
        ->UseManualTime();
  }
  for (const SortBenchKey& key : kSortBenchKeys) {
    benchmark::RegisterBenchmark((std::string("BM_SortFilesByComparison/") + key.name).c_str(),
                                 [&key](benchmark::State& state) { BM_SortFiles(state, key, true); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseManualTime();
  }
  return true;
}();

}  // namespace
