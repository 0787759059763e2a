// The categories of files, evaluated through the category cache: 1,000
// files over 5,000 categories (50 top-level ones, each category below them
// with up to five children, five files in each), asked for all files at
// once and for each file alone, cold (the cache emptied before each
// question) and cached side by side, with the cache's hit rate over the
// rounds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKGroupCache.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kGroupFilesBenchFiles = 1000;
constexpr UINT kGroupFilesBenchGroups = 5000;
constexpr UINT kGroupFilesBenchTop = 50;
constexpr UINT kGroupFilesBenchFirst = 4;
constexpr UINT kGroupFilesBenchFanOut = 5;

// Category i (from 0) has id 4 + i; the first 50 are top-level, the others
// hang below category (i - 50) / 5.
UINT GroupFilesBenchParent(UINT index) {
  return index < kGroupFilesBenchTop ? 0 : kGroupFilesBenchFirst + (index - kGroupFilesBenchTop) / kGroupFilesBenchFanOut;
}

struct GroupFilesBenchCatalogue {
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  std::vector<UINT> files;

  GroupFilesBenchCatalogue() {
    const std::u16string path = folder.Win(u"groupfiles.db");
    {
      CRKSQLite db;
      if (db.Create(path.c_str(), 1, true, true, true) != 0 ||
          !testsupport::WriteCatalogFixture(db, kGroupFilesBenchFiles, 10, 0) || !Write(db)) {
        std::fprintf(stderr, "cannot write the catalogue\n");
        std::abort();
      }
      db.Close();
    }
    if (engine.DB().Open(path.c_str(), 1, false, true, true, 10) != 0) std::abort();
    engine.Catalog().Open();
    if (engine.Catalog().NumberOfGroups() != kGroupFilesBenchGroups + 3) std::abort();
    for (UINT id = 1; id <= kGroupFilesBenchFiles; ++id) files.push_back(id);
  }

  static bool Write(CRKSQLite& db) {
    CSQLiteTransaction transaction(&db, true, u"GroupFilesBenchCatalogue", __LINE__);
    if (!transaction.BeginTrans()) return false;
    testsupport::CatalogTables tables(db);
    std::vector<std::vector<UINT>> children(kGroupFilesBenchFirst + kGroupFilesBenchGroups);
    for (UINT i = 0; i < kGroupFilesBenchGroups; ++i)
      if (const UINT parent = GroupFilesBenchParent(i)) children[parent].push_back(kGroupFilesBenchFirst + i);
    for (UINT i = 0; i < kGroupFilesBenchGroups; ++i) {
      const UINT id = kGroupFilesBenchFirst + i;
      std::u16string name(u"G");
      name += plat::FromUtf8(std::to_string(i));
      CRKGroup5 group = testsupport::CatalogFixtureGroup(id, name.c_str(), 0, 0, GroupFilesBenchParent(i));
      for (UINT k = 0; k < 5; ++k) group.Files().Set((i * 7 + k * 13) % kGroupFilesBenchFiles + 1, 1024);
      group.Children() = children[id];
      if (tables.Put(group) != 0) return false;
    }
    if (tables.PutHeader(10, kGroupFilesBenchFiles, kGroupFilesBenchFirst + kGroupFilesBenchGroups - 1) != 0)
      return false;
    return transaction.Commit();
  }
};

GroupFilesBenchCatalogue& GroupFilesBench() {
  static std::unique_ptr<GroupFilesBenchCatalogue> catalogue;
  if (!catalogue) catalogue = std::make_unique<GroupFilesBenchCatalogue>();
  return *catalogue;
}

// One round: all files at once (range 0) or each file alone (range 1);
// cold, the cache is emptied before each question.
void GroupFilesBenchRound(GroupFilesBenchCatalogue& bench, bool eachAlone, bool cold, benchmark::State& state) {
  std::vector<UINT> groups;
  if (!eachAlone) {
    if (cold) bench.engine.InvalidateGroupCache(0, false);
    if (bench.engine.Catalog().GetFileGroups(bench.files, groups, true, false) != 10001u)
      state.SkipWithError("GetFileGroups failed");
    benchmark::DoNotOptimize(groups.data());
    return;
  }
  for (UINT file : bench.files) {
    if (cold) bench.engine.InvalidateGroupCache(0, false);
    if (bench.engine.Catalog().GetFileGroups(file, groups, true, false) != 10001u)
      state.SkipWithError("GetFileGroups failed");
    benchmark::DoNotOptimize(groups.data());
  }
}

void GroupFilesBenchRun(benchmark::State& state, bool cold) {
  GroupFilesBenchCatalogue& bench = GroupFilesBench();
  const bool eachAlone = state.range(0) != 0;
  CRKGroupCache* cache = bench.engine.Catalog().GroupCacheForTesting();
  if (!cold) GroupFilesBenchRound(bench, eachAlone, false, state);
  const UINT hits = cache->OidHits();
  const UINT misses = cache->OidMisses();
  for (auto _ : state) GroupFilesBenchRound(bench, eachAlone, cold, state);
  const double asked = double(cache->OidHits() - hits) + double(cache->OidMisses() - misses);
  state.counters["hit_rate"] = asked > 0 ? double(cache->OidHits() - hits) / asked : 0;
  state.SetItemsProcessed(state.iterations() * (eachAlone ? kGroupFilesBenchFiles : 1));
}

void BM_FileGroupsCold(benchmark::State& state) { GroupFilesBenchRun(state, true); }
void BM_FileGroupsCached(benchmark::State& state) { GroupFilesBenchRun(state, false); }

}  // namespace

BENCHMARK(BM_FileGroupsCold)->ArgName("each_file_alone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileGroupsCached)->ArgName("each_file_alone")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
