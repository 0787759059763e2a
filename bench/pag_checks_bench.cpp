// What the packaging engine's database checks pay for being abortable: the
// integrity check of a restored database through the engine
// (BM_PaGIntegrityCheck: a connection of its own, the progress handler
// every 100 steps with its look at the abort flag, the protocol lines)
// beside the same check on a connection without a handler
// (BM_BareIntegrityCheck), and the compaction through the engine
// (BM_PaGCompact) beside the wrapper's compaction without a handler
// (BM_BareVacuum), on one file of 100,000 indexed rows, in the same run.
// On a shared machine compare CPU times, with the benchmarks interleaved
// (--benchmark_enable_random_interleaving): the wall time of a compaction
// follows the disk.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/RKFile.h"
#include "sq/RKSQLite.h"
#include "src/packandgo/RKPaG.h"
#include "testsupport/TestFolder.h"

namespace {

constexpr int kPaGBenchRows = 100000;

// The engine with its checks only; it packs, restores and verifies nothing.
class PaGBenchEngine : public CRKPaG {
 public:
  using CRKPaG::CRKPaG;
  bool CreatePackage() override { return false; }
  bool RestorePackage() override { return false; }
  bool VerifyPackage() override { return false; }
};

struct PaGBenchDatabase {
  PaGBenchDatabase() : path(folder.Win(u"restored.rkd5")) {
    CRKSQLite db;
    CString sql;
    sql.Format(
        u"CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); CREATE INDEX t_v ON t(v); "
        u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %d) "
        u"INSERT INTO t SELECT i, printf('%%08d', (i * 7919) %% 100003) || hex(randomblob(96)) FROM n;",
        kPaGBenchRows);
    if (db.Create(path.c_str(), 1, true, true, true) != 0 || db.Execute(sql.GetString()) != 0) Fail("write");
    db.Close();
    // Compacted once, the file is as every compaction leaves it, for every benchmark alike.
    if (!CRKSQLite::Vacuum(path.c_str(), nullptr, nullptr, true, nullptr)) Fail("compact");
    protocol.Create(folder.Win(u"protocol.txt"), 0, 0);
  }
  [[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "pack-and-go checks bench: cannot %s the database\n", what);
    std::abort();
  }

  testsupport::TestFolder folder;
  std::u16string path;
  CRKFile protocol;
};

PaGBenchDatabase& PaGBench() {
  static PaGBenchDatabase database;
  return database;
}

void BM_BareIntegrityCheck(benchmark::State& state) {
  PaGBenchDatabase& bench = PaGBench();
  for (auto _ : state) {
    CRKSQLite db;
    if (db.Open(bench.path.c_str(), 0, false, true, true, 1) != 0) PaGBenchDatabase::Fail("open");
    CRKSQLite::CStatement statement(&db);
    if (statement.Prepare(u"PRAGMA integrity_check(10)") != 0 || statement.Execute() != 100 ||
        statement.GetString(0) != u"ok")
      PaGBenchDatabase::Fail("check");
    statement.Finalize();
    db.Close();
  }
  state.counters["rows"] = kPaGBenchRows;
}
BENCHMARK(BM_BareIntegrityCheck)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PaGIntegrityCheck(benchmark::State& state) {
  PaGBenchDatabase& bench = PaGBench();
  PaGBenchEngine engine(&bench.protocol, nullptr, nullptr);
  for (auto _ : state) {
    engine.RunIntegrityCheck(CString(bench.path.c_str()));
    if (engine.HasError()) PaGBenchDatabase::Fail("check");
  }
  state.counters["rows"] = kPaGBenchRows;
}
BENCHMARK(BM_PaGIntegrityCheck)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareVacuum(benchmark::State& state) {
  PaGBenchDatabase& bench = PaGBench();
  for (auto _ : state)
    if (!CRKSQLite::Vacuum(bench.path.c_str(), nullptr, nullptr, true, nullptr)) PaGBenchDatabase::Fail("compact");
  state.counters["rows"] = kPaGBenchRows;
}
BENCHMARK(BM_BareVacuum)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PaGCompact(benchmark::State& state) {
  PaGBenchDatabase& bench = PaGBench();
  PaGBenchEngine engine(&bench.protocol, nullptr, nullptr);
  for (auto _ : state) {
    engine.RunCompact(CString(bench.path.c_str()));
    if (engine.HasError()) PaGBenchDatabase::Fail("compact");
  }
  state.counters["rows"] = kPaGBenchRows;
}
BENCHMARK(BM_PaGCompact)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
