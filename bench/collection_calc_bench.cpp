// The rating and label collections computed in bulk over 100,000 files
// (every rating and label collection stale, one reader asks for one of
// them), each against the one bare SELECT of the same rows that the bulk
// calculation runs (BM_BareRatingRows, BM_BareLabelRows).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"

namespace {

constexpr UINT kCalcBenchFiles = 100000;
constexpr UINT kCalcBenchRatingTag = 100;
constexpr UINT kCalcBenchLabelTag = 200;

const char16_t* const kCalcBenchLabels[] = {u"Red", u"Yellow", u"Green", u"Blue", u"Purple", u"Select",
                                            u"Approved", u"Custom A", u"Custom B", u""};

struct CalcBenchDatabase {
  testsupport::TestFolder folder;
  CRKEngine5 engine;

  CalcBenchDatabase() {
    const std::u16string path = folder.Win(u"collections.db");
    {
      CRKSQLite db;
      if (db.Create(path.c_str(), 1, true, true, true) != 0 ||
          !testsupport::WriteCatalogFixture(db, kCalcBenchFiles, 10, 0)) {
        std::fprintf(stderr, "cannot write the catalogue\n");
        std::abort();
      }
      db.Close();
    }
    if (engine.DB().Open(path.c_str(), 1, false, true, true, 10) != 0) std::abort();
    engine.Catalog().Open();
    VXMetabase& store = engine.Metabase();
    store.SetCreateLoadsToolListForTesting(false);
    if (!store.Create(&engine.DB(), u"", u"")) std::abort();
    store.SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(44), kCalcBenchRatingTag);
    store.SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(48), kCalcBenchLabelTag);
    engine.SetupDefaultLabelDefsForTesting();
    WriteValues();
    if (engine.CollectionManager().Create() != 10001) std::abort();
  }

  // Ratings -1 to 5 and 3.5 on every file but each ninth; ten label values,
  // one of them empty.
  void WriteValues() {
    CSQLiteTransaction transaction(&engine.DB(), true, u"CalcBenchDatabase", __LINE__);
    if (engine.DB().Execute(u"INSERT INTO md_tag (oid) VALUES (100),(200)") != 0 || !transaction.BeginTrans())
      std::abort();
    CRKSQLite::CStatement insert(&engine.DB());
    if (insert.Prepare(u"INSERT INTO md_tag_data (oid,tag_oid,tdata) VALUES (?1,?2,?3)") != 0) std::abort();
    for (UINT oid = 1; oid <= kCalcBenchFiles; ++oid) {
      if (oid % 9 != 0) {
        CString rating;
        if (oid % 8 == 7)
          rating = u"3.5";
        else
          rating.Format(u"%d", static_cast<int>(oid % 7) - 1);
        insert.BindInt(1, oid);
        insert.BindInt(2, kCalcBenchRatingTag);
        insert.BindString(3, rating);
        if (insert.Execute() != 0) std::abort();
      }
      insert.BindInt(1, oid);
      insert.BindInt(2, kCalcBenchLabelTag);
      insert.BindString(3, kCalcBenchLabels[oid % std::size(kCalcBenchLabels)]);
      if (insert.Execute() != 0) std::abort();
    }
    if (!transaction.Commit()) std::abort();
  }
};

CalcBenchDatabase& CalcBench() {
  static CalcBenchDatabase database;
  return database;
}

void CalcBenchBulk(benchmark::State& state, int root, int asked) {
  CRKCollectionManager& manager = CalcBench().engine.CollectionManager();
  // The label root lists its labels once; later rounds find them unchanged.
  if (!manager.GetCollection(root, false)) std::abort();
  for (auto _ : state) {
    manager.InvalidateCollection(root, false, true);
    CBitVector oids;
    if (!manager.GetCollectionOids(asked, oids)) std::abort();
    benchmark::DoNotOptimize(oids.Count());
  }
}

void BM_CollectionCalcRatingBulk(benchmark::State& state) {
  CalcBenchBulk(state, CRKCollectionManager::eTypeRatingRoot, 10003);
}

void BM_CollectionCalcLabelBulk(benchmark::State& state) {
  CalcBenchBulk(state, CRKCollectionManager::eTypeLabelRoot, 11002);
}

void CalcBenchBare(benchmark::State& state, LPCWSTR sql, UINT tag) {
  CRKSQLite& db = CalcBench().engine.DB();
  for (auto _ : state) {
    CRKSQLite::CStatement statement(&db);
    if (statement.Prepare(sql) != 0) std::abort();
    statement.BindInt(1, tag);
    size_t rows = 0;
    for (int step = statement.Step(); step == 100; step = statement.Step()) {
      benchmark::DoNotOptimize(statement.GetString(0));
      benchmark::DoNotOptimize(statement.GetInt(1));
      ++rows;
    }
    benchmark::DoNotOptimize(rows);
  }
}

void BM_BareRatingRows(benchmark::State& state) {
  CalcBenchBare(state, u"SELECT CAST(tdata AS REAL),oid FROM md_tag_data WHERE tag_oid = ?1 ORDER BY 1",
                kCalcBenchRatingTag);
}

void BM_BareLabelRows(benchmark::State& state) {
  CalcBenchBare(state, u"SELECT tdata,oid FROM md_tag_data WHERE tag_oid = ?1 AND IFNULL(tdata,'') <> '' ORDER BY 1",
                kCalcBenchLabelTag);
}

}  // namespace

BENCHMARK(BM_CollectionCalcRatingBulk)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareRatingRows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CollectionCalcLabelBulk)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareLabelRows)->Unit(benchmark::kMillisecond)->Iterations(5);
