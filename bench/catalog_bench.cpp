// Opening a catalogue of 100,000 and 1,000,000 file records (with 1,000 and
// 10,000 folders and 50 categories): the catalogue's Open, which loads every record into
// memory, beside a plain SQLite walk over the same rows of the same file
// (BM_BareCatalogRead), and the resident memory the loaded catalogue takes
// per file record (counter resident_per_file, bytes).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchCatalogRead.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"

namespace {

testsupport::TestFolder& CatalogBenchFolder() {
  static testsupport::TestFolder folder;
  return folder;
}

std::string CatalogBenchName(int64_t files) { return "catalog" + std::to_string(files) + ".db"; }

// The file of that many file records, written once per run.
std::u16string CatalogBenchDatabase(int64_t files) {
  static std::map<int64_t, bool> written;
  const std::string name = CatalogBenchName(files);
  const std::u16string path = CatalogBenchFolder().Win(std::u16string(name.begin(), name.end()));
  if (!written[files]) {
    CRKSQLite db;
    if (db.Create(path.c_str(), 1, true, true, true) != 0 ||
        !testsupport::WriteCatalogFixture(db, static_cast<UINT>(files), static_cast<UINT>(files / 100), 50)) {
      std::fprintf(stderr, "cannot write %s\n", name.c_str());
      std::abort();
    }
    db.Close();
    written[files] = true;
  }
  return path;
}

void BM_CatalogOpen(benchmark::State& state) {
  const std::u16string path = CatalogBenchDatabase(state.range(0));
  CRKEngine5 engine;
  if (engine.DB().Open(path.c_str(), 1, false, true, true, 10) != 0) {
    state.SkipWithError("cannot open the database");
    return;
  }
  CRKCatalog& catalog = engine.Catalog();
  double residentPerFile = 0;
  for (auto _ : state) {
    state.PauseTiming();
    catalog.Close();
    ::malloc_trim(0);
    const size_t before = benchcatalog::ResidentBytes();
    state.ResumeTiming();
    catalog.Open();
    state.PauseTiming();
    residentPerFile = static_cast<double>(benchcatalog::ResidentBytes() - before) / static_cast<double>(state.range(0));
    if (catalog.NumberOfFiles() != state.range(0)) state.SkipWithError("files missing");
    state.ResumeTiming();
  }
  state.counters["resident_per_file"] = residentPerFile;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The rows of the three record tables read with plain SQLite calls, each
// blob copied out, nothing decoded.
void BM_BareCatalogRead(benchmark::State& state) {
  const std::u16string path = CatalogBenchDatabase(state.range(0));
  const std::string posix = CatalogBenchFolder().Posix(CatalogBenchName(state.range(0)));
  for (auto _ : state) {
    const int64_t seen = benchcatalog::BareReadRecords(posix);
    if (seen < 0) {
      state.SkipWithError("cannot open the table");
      return;
    }
    benchmark::DoNotOptimize(seen);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_CatalogOpen)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareCatalogRead)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
