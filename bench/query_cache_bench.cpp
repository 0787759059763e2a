// The query manager's caches beside the bare work they stand for, in the
// same run: the grouping of the keyword tag over 1,000,000 generated files
// computed cold (the cache emptied before each) against the bare SELECT
// DISTINCT of the same rows; and the GPS filter from one original over
// 100,000 files with known positions against the same haversine loop over a
// vector of the positions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryGPS.h"
#include "engine/query/RKQueryManager.h"
#include "geo/VXGeoUtil.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "testsupport/QueryFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

// The `?1` is the tag id that BM_GroupingBareSelect passes to Rows along with this text.
constexpr const char* kCacheBenchBare =
    "SELECT DISTINCT tdata,oid FROM md_tag_data WHERE tag_oid = ?1 ORDER BY tdata ASC, oid ASC";

// The folder is made on the first call and shared by every later one, so a file written by one
// benchmark can be opened by another.
testsupport::TestFolder& CacheBenchFolder() {
  static testsupport::TestFolder folder;
  return folder;
}

// Both the writer and the bare reader build the name here, so they meet on one file: 1000000 gives
// cache1000000.db.
std::string CacheBenchName(int64_t files) { return "cache" + std::to_string(files) + ".db"; }

struct CacheBenchData {
  std::vector<testsupport::QueryFixtureFile> files;
  // Non-null only once the file has been written and opened; CacheBenchDatabase takes it as the
  // sign that the entry is ready.
  std::unique_ptr<CRKEngine5> engine;
};

// The generated catalogue with its metadata rows, written once per run.
CacheBenchData& CacheBenchDatabase(int64_t count) {
  static std::map<int64_t, CacheBenchData> data;
  // A map keeps its elements in place, so references handed out earlier stay valid when another
  // count is added.
  CacheBenchData& d = data[count];
  if (d.engine) return d;
  const std::string name = CacheBenchName(count);
  const std::u16string path = CacheBenchFolder().Win(plat::FromUtf8(name));
  testsupport::QueryFixtureShape shape;
  shape.files = static_cast<UINT>(count);
  // One folder per 1,000 files, by integer division: 100,000 files give 100 folders, and fewer
  // than 1,000 files would give 0.
  shape.folders = static_cast<UINT>(count / 1000);
  {
    // The block ends the writing connection before the engine opens the same file below.
    CRKSQLite db;
    if (db.Create(path.c_str(), 1, true, true, true) != 0 || !testsupport::WriteQueryFixture(db, shape, &d.files)) {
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

void BM_GroupingCold(benchmark::State& state) {
  CacheBenchData& d = CacheBenchDatabase(state.range(0));
  CRKQueryManager& manager = *d.engine->QueryManager();
  size_t groups = 0;
  for (auto _ : state) {
    // Inside the timed loop, so the emptying counts towards the measure; without it, later
    // iterations could be answered from the first one's result.
    manager.ClearCaches();
    CRKQueryManager::SGrouping grouping;
    if (!manager.GetGrouping(testsupport::kQueryFixtureTagKeyword, grouping, 0, nullptr, nullptr, 0))
      state.SkipWithError("the grouping failed");
    groups = grouping.Groups.size();
  }
  state.counters["groups"] = static_cast<double>(groups);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GroupingBareSelect(benchmark::State& state) {
  // Called only for its effect: the file must exist before the bare query opens it. Any writing
  // happens here, outside the timing.
  CacheBenchDatabase(state.range(0));
  plat::sq::BareQuery bare;
  if (!bare.Open(CacheBenchFolder().Posix(CacheBenchName(state.range(0))))) {
    state.SkipWithError("cannot open the file");
    return;
  }
  int64_t rows = 0;
  for (auto _ : state) rows = bare.Rows(kCacheBenchBare, testsupport::kQueryFixtureTagKeyword);
  state.counters["rows"] = static_cast<double>(rows);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Positions for every file: the fixture's latitude and longitude ranges.
std::vector<CRKQueryManager::SGPSCoordinates> CacheBenchPositions(int64_t count) {
  // The fixed seed gives both GPS benchmarks the same positions, so they do the same work.
  testsupport::QueryFixtureRandom random(7);
  // One extra element lets a file id serve as the index; element 0 belongs to no file.
  std::vector<CRKQueryManager::SGPSCoordinates> positions(static_cast<size_t>(count) + 1);
  for (auto& p : positions) {
    // Steps of a thousandth of a degree: a draw of 12345 gives latitude 52.345, and the same draw
    // below gives longitude 7.345.
    p.Latitude = 40.0 + random.Below(20000) / 1000.0;
    p.Longitude = -5.0 + random.Below(20000) / 1000.0;
    p.Valid = true;
  }
  return positions;
}

void BM_GPSFilterFromOneOriginal(benchmark::State& state) {
  CacheBenchData& d = CacheBenchDatabase(state.range(0));
  CRKQueryManager& manager = *d.engine->QueryManager();
  const auto positions = CacheBenchPositions(state.range(0));
  // The order matters: empty the caches, put in a position for each id from 1, and mark them fresh
  // only when all are in.
  manager.ClearCaches();
  for (UINT id = 1; id < positions.size(); ++id) manager.SetGPSForTesting(id, positions[id]);
  manager.SetCachesFreshForTesting();
  CRKQuery query(&manager);
  CRKQueryGPS::SParams p;
  p.Flags = CRKQueryGPS::eFlagOriginals;
  // The same number as the limit in BM_GPSHaversineLoop; change both together or the two no longer
  // compare.
  p.Radius = 50;
  CRKQueryGPS filter(&query, p);
  CBitVector scope;
  d.engine->GetFiles(scope);
  CBitVector original;
  // File 1 is the original, matching `positions[1]` in the plain loop.
  original.Set(1);
  size_t found = 0;
  for (auto _ : state) {
    // A new result set for each iteration, so matches from an earlier run cannot add to the count.
    CRKQueryBase::CResultSet out;
    filter.Run(out, &original, &scope);
    found = out.CountMatches();
  }
  state.counters["found"] = static_cast<double>(found);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GPSHaversineLoop(benchmark::State& state) {
  const auto positions = CacheBenchPositions(state.range(0));
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    const auto& from = positions[1];
    // Starts at 2 because id 1 is the original itself, at distance 0, and would otherwise count as
    // found.
    for (size_t id = 2; id < positions.size(); ++id) {
      const double d =
          VXGeoUtil::GetDistance(from.Latitude, from.Longitude, positions[id].Latitude, positions[id].Longitude,
                                 VXGeoUtil::Kilometers);
      // A file at exactly 50 kilometres counts as found.
      if (d <= 50) ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["found"] = static_cast<double>(found);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_GroupingCold)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GroupingBareSelect)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
// The argument is the number of files, so this builds a second, smaller catalogue beside the one
// the grouping pair shares.
BENCHMARK(BM_GPSFilterFromOneOriginal)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GPSHaversineLoop)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);
