// Two quick choices of the filter panel over 1,000,000 generated files, each
// run as a query and, beside it in the same run, as the same set operations
// done directly on the bit vectors the filter reads:
// - "Rated 3 stars or better": the rating filter with ratings 3, 4 and 5,
//   against the union of the three rating collections within the scope;
// - a folder with its sub-folders: the folder filter on the root folder of
//   the generated folders with its sub-folders, less one sub-folder, against
//   the union of the folders' file sets less that one.
// The collections are computed and the folder sets read once before timing,
// so both sides measure the set work, not the first fill of the caches.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFileSetDifference.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryCollections.h"
#include "engine/query/RKQueryManager.h"
#include "engine/query/RKQueryRLI.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/QueryFixture.h"
#include "testsupport/TestFolder.h"

namespace {

constexpr UINT kStatesBenchFiles = 1000000;
constexpr UINT kStatesBenchFolders = 1000;
constexpr UINT kStatesBenchRoot = kStatesBenchFolders + 1;  // file://C:/Gen/, above every generated folder
constexpr UINT kStatesBenchLeftOut = 2;                     // the sub-folder the folder choice leaves out

struct StatesBenchData {
  testsupport::TestFolder folder;
  std::unique_ptr<CRKEngine5> engine;
  CBitVector all;
};

void StatesBenchFail(const char* what) {
  std::fprintf(stderr, "states_query_bench: %s\n", what);
  std::abort();
}

StatesBenchData& StatesBenchDatabase() {
  static StatesBenchData d;
  if (d.engine) return d;
  const std::u16string path = d.folder.Win(u"states.db");
  testsupport::QueryFixtureShape shape;
  shape.files = kStatesBenchFiles;
  shape.folders = kStatesBenchFolders;
  shape.metadataEvery = 0;
  {
    CRKSQLite db;
    if (db.Create(path.c_str(), 1, true, true, true) != 0 || !testsupport::WriteQueryFixture(db, shape))
      StatesBenchFail("cannot write the catalogue");
    // The folder above the generated ones: opening makes them its sub-folders.
    CSQLiteTransaction transaction(&db, true, u"StatesBenchDatabase", __LINE__);
    if (!transaction.BeginTrans()) StatesBenchFail("cannot begin");
    testsupport::CatalogTables tables(db);
    if (tables.Put(testsupport::CatalogFixtureFolder(kStatesBenchRoot, u"file://C:/Gen/", u"GEN", u"4321", {})) != 0 ||
        tables.PutHeader(kStatesBenchRoot, kStatesBenchFiles, 3) != 0 || !transaction.Commit())
      StatesBenchFail("cannot add the root folder");
    db.Close();
  }
  d.engine = std::make_unique<CRKEngine5>();
  CRKEngine5& engine = *d.engine;
  if (engine.DB().Open(path.c_str(), 1, false, true, true, 10) != 0) StatesBenchFail("cannot open");
  engine.Catalog().Open();
  engine.QueryManager()->SetEngineForTesting(&engine);
  VXMetabase& store = engine.Metabase();
  store.SetCreateLoadsToolListForTesting(false);
  if (!store.Create(&engine.DB(), u"", u"")) StatesBenchFail("cannot create the metadata store");
  // Ratings: file id modulo 7 gives 1 to 5, -1 (rejected) or none.
  if (engine.DB().Execute(u"INSERT INTO md_tag (oid) VALUES (100)") != 0 ||
      engine.DB().Execute(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
                          u"INSERT INTO md_tag_data (oid,tag_oid,tdata) SELECT i, 100, "
                          u"CASE i % 7 WHEN 6 THEN '-1' ELSE CAST(i % 7 AS TEXT) END FROM n WHERE i % 7 <> 0") != 0)
    StatesBenchFail("cannot write the ratings");
  store.SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(44), 100);
  if (engine.CollectionManager().Create() != 10001u) StatesBenchFail("cannot create the collections");
  CBitVector warm;
  engine.CollectionManager().GetCollectionOids(CRKCollectionManager::eTypeRatingRoot + 3, warm);
  engine.GetFiles(d.all);
  return d;
}

void StatesBenchReport(benchmark::State& state, UINT matches) {
  state.counters["matches"] = matches;
  state.SetItemsProcessed(state.iterations() * kStatesBenchFiles);
}

// A new query each time, the one filter set by prepare and switched on.
template <typename Prepare>
void StatesBenchQuery(benchmark::State& state, CRKQueryBase::EQueryID id, Prepare prepare) {
  StatesBenchData& d = StatesBenchDatabase();
  UINT matches = 0;
  for (auto _ : state) {
    CRKQuery query(d.engine->QueryManager());
    prepare(*query.GetQuery(id));
    query.EnableQuery(id, true);
    if (!query.Run(nullptr, &d.all)) state.SkipWithError("the run failed");
    matches = query.Result().CountMatches();
  }
  StatesBenchReport(state, matches);
}

void BM_RatedThreeOrBetterQuery(benchmark::State& state) {
  typedef CRKQueryRLI R;
  StatesBenchQuery(state, CRKQueryBase::eQueryRLI, [](CRKQueryBase& filter) {
    static_cast<R&>(filter).SetParams({R::eFlagAll, {{R::eItemRating, 3}, {R::eItemRating, 4}, {R::eItemRating, 5}}});
  });
}

void BM_RatedThreeOrBetterDirect(benchmark::State& state) {
  StatesBenchData& d = StatesBenchDatabase();
  CBitVector ratings[3];
  for (int r = 0; r < 3; ++r)
    d.engine->CollectionManager().GetCollectionOids(CRKCollectionManager::eTypeRatingRoot + 3 + r, ratings[r]);
  UINT matches = 0;
  for (auto _ : state) {
    CBitVector result(ratings[0]);
    result |= ratings[1];
    result |= ratings[2];
    result &= d.all;
    matches = result.Count();
  }
  StatesBenchReport(state, matches);
}

void BM_FolderTreeQuery(benchmark::State& state) {
  typedef CRKQueryFolders F;
  StatesBenchQuery(state, CRKQueryBase::eQueryFolders, [](CRKQueryBase& filter) {
    static_cast<F&>(filter).SetParams({{{F::eKindFolder, F::eModeIncludeTree, kStatesBenchRoot},
                                        {F::eKindFolder, F::eModeExclude, kStatesBenchLeftOut}}});
  });
}

void BM_FolderTreeDirect(benchmark::State& state) {
  StatesBenchData& d = StatesBenchDatabase();
  std::vector<CBitVector> folders(kStatesBenchFolders);
  for (UINT f = 0; f < kStatesBenchFolders; ++f) d.engine->Catalog().GetFolderFiles(f + 1, folders[f], false);
  UINT matches = 0;
  for (auto _ : state) {
    CBitVector result;
    for (const CBitVector& files : folders) result |= files;
    rk::SubtractFiles(result, folders[kStatesBenchLeftOut - 1]);
    result &= d.all;
    matches = result.Count();
  }
  StatesBenchReport(state, matches);
}

}  // namespace

BENCHMARK(BM_RatedThreeOrBetterQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RatedThreeOrBetterDirect)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FolderTreeQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FolderTreeDirect)->Unit(benchmark::kMillisecond)->Iterations(5);
