// Formula categories: 1,000 of them over 100,000 files in 100 folders, each
// "(Pa OR Pb) AND folder OR Pc" over 200 plain categories of about 1,000
// files each, computed cold (the category cache emptied before each round)
// and cached, against the same set algebra on CBitVector directly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"

namespace {

// Builds one catalogue on first use and shares it among three benchmarks, which combine the same
// operands in the same order. The constructor writes the plain categories to a database, opens it
// through the engine, adds the formula categories and then reads the operand sets back for the
// anchor. Two of the benchmarks run the stored formulas through Calculate, with or without
// emptying the cache first, and the third applies the operators to the sets directly. Both sides
// add up the result counts, so counting is part of either time.
constexpr UINT kFormulaBenchFiles = 100000;
constexpr UINT kFormulaBenchFolders = 100;
constexpr UINT kFormulaBenchPlain = 200;
constexpr UINT kFormulaBenchFormulas = 1000;
constexpr UINT kFormulaBenchFirstPlain = 4;

// The operands of formula i: plain categories a, b, c (from 0) and a folder id.
struct FormulaBenchOperands {
  UINT a, b, c, folder;
};

// Formula 0 gives a 0, b 3, c 5 and folder 2; formula 200 has the same a, b and c but folder 4.
// The categories repeat every 200 formulas and the folders every 99, so no two of the 1,000
// formulas are alike. Folders run from 2 to 100.
FormulaBenchOperands FormulaBenchFor(UINT i) {
  return {i % kFormulaBenchPlain, (i * 7 + 3) % kFormulaBenchPlain, (i * 13 + 5) % kFormulaBenchPlain,
          2 + i % (kFormulaBenchFolders - 1)};
}

// The folder is declared before the engine, so the engine is destroyed first and the database's
// folder outlives it.
struct FormulaBenchCatalogue {
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  std::vector<CRKGroup5> formulas;
  // The anchor's operands: the plain categories' and the folders' files.
  std::vector<CBitVector> plainSets;
  // Indexed by folder id, so slot 0 stays empty; plainSets is indexed by the category number from
  // 0.
  std::vector<CBitVector> folderSets;

  FormulaBenchCatalogue() {
    const std::u16string path = folder.Win(u"formulas.db");
    {
      // The writing connection lives in its own block and is closed before the engine opens the
      // same file.
      CRKSQLite db;
      if (db.Create(path.c_str(), 1, true, true, true) != 0 ||
          !testsupport::WriteCatalogFixture(db, kFormulaBenchFiles, kFormulaBenchFolders, 0) || !WritePlain(db)) {
        std::fprintf(stderr, "cannot write the catalogue\n");
        std::abort();
      }
      db.Close();
    }
    if (engine.DB().Open(path.c_str(), 1, false, true, true, 10) != 0) std::abort();
    CRKCatalog& catalog = engine.Catalog();
    catalog.Open();
    for (UINT i = 0; i < kFormulaBenchFormulas; ++i) {
      const FormulaBenchOperands o = FormulaBenchFor(i);
      CString text;
      text.Format(u"(\"P%u\" OR \"P%u\") AND \"@Folder[file://C:/Fixture/F%u/]\" OR \"P%u\"", o.a, o.b, o.folder, o.c);
      CString name;
      name.Format(u"F%u", i);
      CRKGroup5 group = testsupport::CatalogFixtureGroup(catalog.GenerateGroupOID(), name.GetString(), 0, 0);
      // The group is added first, then given its expression against the catalogue that holds its
      // operands, and then stored again with it.
      if (catalog.AddGroup(group) != 10001u || group.SetExpression(catalog, text).Code != 10001 ||
          catalog.UpdateGroup(group) != 10001u) {
        std::fprintf(stderr, "cannot set formula %u\n", i);
        std::abort();
      }
      formulas.push_back(group);
    }
    plainSets.resize(kFormulaBenchPlain);
    for (UINT j = 0; j < kFormulaBenchPlain; ++j)
      if (catalog.GetGroupFiles(kFormulaBenchFirstPlain + j, plainSets[j]) != 10001u) std::abort();
    folderSets.resize(kFormulaBenchFolders + 1);
    for (UINT f = 1; f <= kFormulaBenchFolders; ++f)
      if (catalog.GetFolderFiles(f, folderSets[f], false) != 10001u) std::abort();
  }

  // Plain category j holds the files whose id leaves j modulo 200, and a
  // run of 500 ids of its own.
  static bool WritePlain(CRKSQLite& db) {
    CSQLiteTransaction transaction(&db, true, u"FormulaBenchCatalogue", __LINE__);
    if (!transaction.BeginTrans()) return false;
    testsupport::CatalogTables tables(db);
    for (UINT j = 0; j < kFormulaBenchPlain; ++j) {
      CString name;
      name.Format(u"P%u", j);
      CRKGroup5 group = testsupport::CatalogFixtureGroup(kFormulaBenchFirstPlain + j, name.GetString(), 0, 0);
      // File ids begin at 1, so category 0 starts at 200 instead of 0. Each category gets 500 ids
      // from this step.
      for (UINT file = j == 0 ? kFormulaBenchPlain : j; file <= kFormulaBenchFiles; file += kFormulaBenchPlain)
        group.Files().Set(file, 1024);
      // Category 0 takes 1 to 500 and category 199 takes 99501 to 100000. Two or three ids of a
      // run are already in the set, which leaves 997 or 998 files per category.
      for (UINT file = j * 500 + 1; file <= j * 500 + 500; ++file) group.Files().Set(file, 1024);
      if (tables.Put(group) != 0) return false;
    }
    if (tables.PutHeader(kFormulaBenchFolders, kFormulaBenchFiles, kFormulaBenchFirstPlain + kFormulaBenchPlain - 1) !=
        0)
      return false;
    return transaction.Commit();
  }
};

FormulaBenchCatalogue& FormulaBench() {
  static std::unique_ptr<FormulaBenchCatalogue> catalogue;
  // Callers fetch the catalogue before their timing loop, so building it is not measured.
  if (!catalogue) catalogue = std::make_unique<FormulaBenchCatalogue>();
  return *catalogue;
}

void FormulaBenchRound(FormulaBenchCatalogue& bench, bool cold, benchmark::State& state) {
  // The cache is emptied once per round, not once per formula, and this call counts towards the
  // cold time.
  if (cold) bench.engine.InvalidateGroupCache(0, false);
  CBitVector files;
  UINT total = 0;
  for (CRKGroup5& group : bench.formulas) {
    if (group.Calculate(bench.engine.Catalog(), files, false) != 10001u) state.SkipWithError("Calculate failed");
    // The sum is at most 1,000 times 100,000, which fits a 32-bit UINT.
    total += files.Count();
  }
  benchmark::DoNotOptimize(total);
}

void BM_FormulasCold(benchmark::State& state) {
  FormulaBenchCatalogue& bench = FormulaBench();
  for (auto _ : state) FormulaBenchRound(bench, true, state);
  state.SetItemsProcessed(state.iterations() * kFormulaBenchFormulas);
}

void BM_FormulasCached(benchmark::State& state) {
  FormulaBenchCatalogue& bench = FormulaBench();
  // This untimed round empties the cache and fills it again, so the cached figure does not depend
  // on which benchmark ran before.
  FormulaBenchRound(bench, true, state);
  for (auto _ : state) FormulaBenchRound(bench, false, state);
  state.SetItemsProcessed(state.iterations() * kFormulaBenchFormulas);
}

// The anchor: the same sets combined on the bit vectors themselves.
void BM_FormulasBitVectorAnchor(benchmark::State& state) {
  FormulaBenchCatalogue& bench = FormulaBench();
  for (auto _ : state) {
    UINT total = 0;
    for (UINT i = 0; i < kFormulaBenchFormulas; ++i) {
      const FormulaBenchOperands o = FormulaBenchFor(i);
      // The operators work in place, so they need a copy; without it the shared set would change
      // for later formulas. The copy is part of the anchor's time.
      CBitVector files = bench.plainSets[o.a];
      files |= bench.plainSets[o.b];
      files &= bench.folderSets[o.folder];
      files |= bench.plainSets[o.c];
      total += files.Count();
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kFormulaBenchFormulas);
}

}  // namespace

BENCHMARK(BM_FormulasBitVectorAnchor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormulasCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormulasCached)->Unit(benchmark::kMillisecond);
