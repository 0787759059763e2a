// A whole diagnosis run (analysis and write test included) over a database
// of 100,000 generated files in 1,000 folders without faults
// (BM_DiagnosisRun), beside the SQLite integrity check and a bare walk over
// the same catalogue record rows of the same file (BM_BareIntegrityAndScan),
// in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "bench/BenchCatalogRead.h"
#include "engine/RKEngine5.h"
#include "engine/RKEngine5Diagnosis.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"

namespace {

constexpr UINT kDiagnosisBenchFiles = 100000;

struct DiagnosisBenchDatabase {
  DiagnosisBenchDatabase() : path(folder.Win(u"diagnosis.rkd5")) {
    MakeEngine();
    if (engine->Create(CString(path.c_str()), nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u) Fail("create");
    engine.reset();
    {
      CRKSQLite db;
      if (db.Open(path.c_str(), 1, false, true, true, 10) != 0 ||
          !testsupport::WriteCatalogFixture(db, kDiagnosisBenchFiles, kDiagnosisBenchFiles / 100, 20))
        Fail("catalogue");
      db.Close();
    }
    MakeEngine();
    if (engine->Open(CString(path.c_str()), nullptr, 0, false, true, false) != 10001u) Fail("open");
  }
  ~DiagnosisBenchDatabase() { engine->Close(nullptr, 0); }

  // No tool: the database keeps no tag list, which the run does not read.
  void MakeEngine() {
    engine = std::make_unique<CRKEngine5>(&log, nullptr, &fs);
    engine->VXPGetProperty(1100)->SetString(CString(folder.Win(u"cache").c_str()));
    engine->VXPGetProperty(35)->SetString(u"bench");
    engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(folder.Win(u"no-tool").c_str()));
    engine->Metabase().SetCreateLoadsToolListForTesting(false);
  }
  [[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "diagnosis bench: cannot %s the database\n", what);
    std::abort();
  }

  testsupport::TestFolder folder;
  std::u16string path;
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine;
};

DiagnosisBenchDatabase& DiagnosisBench() {
  static DiagnosisBenchDatabase database;
  return database;
}

void BM_DiagnosisRun(benchmark::State& state) {
  DiagnosisBenchDatabase& bench = DiagnosisBench();
  const CString report(bench.folder.Win(u"diagnosis.log").c_str());
  for (auto _ : state) {
    CRKEngine5Diagnosis diagnosis(bench.engine.get());
    if (diagnosis.Run(report, nullptr, true, 0) != CRKEngine5Diagnosis::eResultOK) DiagnosisBenchDatabase::Fail("diagnose");
  }
  state.counters["files"] = bench.engine->GetNumberOfFiles();
}

void BM_BareIntegrityAndScan(benchmark::State& state) {
  DiagnosisBenchDatabase& bench = DiagnosisBench();
  CRKSQLite& db = bench.engine->DB();
  const std::string posix = bench.folder.Posix("diagnosis.rkd5");
  for (auto _ : state) {
    CRKSQLite::CStatement check(&db);
    if (check.Prepare(u"PRAGMA integrity_check(100)") != 0 || check.Execute() != 100) DiagnosisBenchDatabase::Fail("check");
    benchmark::DoNotOptimize(check.GetString(0));
    check.Finalize();
    benchmark::DoNotOptimize(benchcatalog::BareReadRecords(posix));
  }
  state.counters["files"] = kDiagnosisBenchFiles;
}

}  // namespace

BENCHMARK(BM_DiagnosisRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareIntegrityAndScan)->Unit(benchmark::kMillisecond)->Iterations(3);
