// A whole diagnosis run (analysis and write test included) over a database
// of 100,000 generated files in 1,000 folders without faults
// (BM_DiagnosisRun), beside the SQLite integrity check and a bare walk over
// the same catalogue record rows of the same file (BM_BareIntegrityAndScan),
// in the same run. The checks of the tables (history, metadata and
// relations, annotations, visual data) over rows of every file with 1 %
// orphans (BM_DiagnosisTableChecks), beside the same bare DELETE statements
// (BM_BareOrphanDeletes).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "bench/BenchCatalogRead.h"
#include "engine/core/RKEngine5.h"
#include "engine/diagnosis/RKEngine5Diagnosis.h"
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
    // The creating engine is destroyed before the catalogue rows are written through a plain
    // CRKSQLite connection, and a second engine opens the file only after that connection is
    // closed. The engine thus never holds the database while its tables change underneath it.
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
  // Ends the process with abort, so the destructor of the shared database, with its engine->Close,
  // does not run. The constructor can therefore call it at any step, even when the engine never
  // opened.
  [[noreturn]] static void Fail(const char* what) {
    std::fprintf(stderr, "diagnosis bench: cannot %s the database\n", what);
    std::abort();
  }

  // The order of these members matters. path is built from folder, so folder must come first. The
  // engine holds pointers to log and fs, so it is declared last and destroyed before them.
  testsupport::TestFolder folder;
  std::u16string path;
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine;
};

// Builds the database on the first call and hands the same one to every later benchmark. Each
// benchmark calls it ahead of its loop, so the creation and filling stay out of the measured time.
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
  // This count comes from the opened engine, not from the constant, so the output shows how many
  // files the engine really sees.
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

// The table checks alone, with the report going to a file of their own.
class DiagnosisBenchTables : public CRKEngine5Diagnosis {
 public:
  using CRKEngine5Diagnosis::CRKEngine5Diagnosis;
  // Calls the checks directly and bypasses Run, so the report must be created here before the
  // first check and closed after the last. Both steps count in the measured time.
  void RunChecks(const std::u16string& report) {
    m_logFile->Create(report, false, 0, 0);
    CheckFileHist();
    CheckMetabase();
    CheckAnno();
    CheckVisualQuery();
    m_logFile->Close();
  }
};

// 100,000 / 100 = 1,000 orphans for each table, so one planting adds 5,000 rows over the five
// tables.
constexpr UINT kDiagnosisBenchOrphans = kDiagnosisBenchFiles / 100;

// A row of every file in each table (once), then 1 % orphaned rows.
void DiagnosisBenchPlant(CRKSQLite& db) {
  // Lasts for the whole process, because both table benchmarks share the database. The rows of
  // real files survive the deletes, and a second fill would insert the same oids again.
  static bool rowsOfFiles = false;
  if (!rowsOfFiles) {
    rowsOfFiles = true;
    if (db.Execute(u"INSERT OR IGNORE INTO md_tag (oid, class, id, tag, idx) VALUES (1, 0, 'Bench', 'Bench', 0);"
                   u"INSERT INTO filehist (oid, ts, type) SELECT oid, 0, 1 FROM b4trkc3;"
                   u"INSERT INTO md_tag_data (oid, tag_oid, tdata, flags) SELECT oid, 1, 'x', 0 FROM b4trkc3;"
                   u"INSERT INTO annoc (oid, ts) SELECT oid, 0 FROM b4trkc3;"
                   u"INSERT INTO vxv_core (oid, type) SELECT oid, 1 FROM b4trkc3;") != 0)
      DiagnosisBenchDatabase::Fail("fill");
  }
  CString sql;
  // i runs from 1 to 1,000, giving oids 900001 to 901000. They are orphans only while b4trkc3 has
  // no such oids, which matters if the number of files is raised. A WITH clause covers a single
  // statement, so each INSERT repeats it and takes its own %u.
  sql.Format(
      u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %u) "
      u"INSERT INTO filehist (oid, ts, type) SELECT 900000 + i, 0, 1 FROM n;"
      u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %u) "
      u"INSERT INTO md_tag_data (oid, tag_oid, tdata, flags) SELECT 900000 + i, 1, 'x', 0 FROM n;"
      u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %u) "
      u"INSERT INTO rel_rel (moid, loid, def, rtype) SELECT 900000 + i, 0, 0, 10 FROM n;"
      u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %u) "
      u"INSERT INTO annoc (oid, ts) SELECT 900000 + i, 0 FROM n;"
      u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %u) "
      u"INSERT INTO vxv_core (oid, type) SELECT 900000 + i, 1 FROM n;",
      kDiagnosisBenchOrphans, kDiagnosisBenchOrphans, kDiagnosisBenchOrphans, kDiagnosisBenchOrphans,
      kDiagnosisBenchOrphans);
  if (db.Execute(sql.GetString()) != 0) DiagnosisBenchDatabase::Fail("plant");
}

void BM_DiagnosisTableChecks(benchmark::State& state) {
  DiagnosisBenchDatabase& bench = DiagnosisBench();
  const std::u16string report = bench.folder.Win(u"tables.log");
  for (auto _ : state) {
    // The measured part uses up the orphans, so each iteration needs new ones, planted with the
    // clock stopped. The oids are the same every time, so planting relies on the previous ones
    // having been removed.
    state.PauseTiming();
    DiagnosisBenchPlant(bench.engine->DB());
    state.ResumeTiming();
    DiagnosisBenchTables checks(bench.engine.get());
    checks.RunChecks(report);
  }
  state.counters["files"] = kDiagnosisBenchFiles;
  state.counters["orphans"] = kDiagnosisBenchOrphans;
}

void BM_BareOrphanDeletes(benchmark::State& state) {
  DiagnosisBenchDatabase& bench = DiagnosisBench();
  CRKSQLite& db = bench.engine->DB();
  for (auto _ : state) {
    state.PauseTiming();
    DiagnosisBenchPlant(db);
    state.ResumeTiming();
    // The LEFT JOIN leaves c.oid NULL where no file matches: oid 900001 finds no catalogue row and
    // is deleted, while a row of a real file stays. Relations are matched by moid, since the
    // planted rows all have loid 0.
    if (db.Execute(u"DELETE FROM filehist WHERE oid IN (SELECT h.oid FROM filehist h LEFT JOIN b4trkc3 c ON c.oid = "
                   u"h.oid WHERE c.oid IS NULL);"
                   u"DELETE FROM md_tag_data WHERE rowid IN (SELECT d.rowid FROM md_tag_data d LEFT JOIN b4trkc3 c "
                   u"ON d.oid = c.oid WHERE c.oid IS NULL);"
                   u"DELETE FROM rel_rel WHERE rowid IN (SELECT r.rowid FROM rel_rel r LEFT JOIN b4trkc3 c ON r.moid "
                   u"= c.oid WHERE c.oid IS NULL);"
                   u"DELETE FROM annoc WHERE oid IN (SELECT a.oid FROM annoc a LEFT JOIN b4trkc3 c ON c.oid = a.oid "
                   u"WHERE c.oid IS NULL);"
                   u"DELETE FROM vxv_core WHERE oid IN (SELECT v.oid FROM vxv_core v LEFT JOIN b4trkc3 c ON c.oid = "
                   u"v.oid WHERE c.oid IS NULL);") != 0)
      DiagnosisBenchDatabase::Fail("delete");
  }
  state.counters["files"] = kDiagnosisBenchFiles;
  state.counters["orphans"] = kDiagnosisBenchOrphans;
}

}  // namespace

// The order of registration counts, as the library runs benchmarks in this order by default. The
// first two measure the database before DiagnosisBenchPlant adds its rows, most of which then
// stay. The fixed three iterations keep the library from choosing its own number.
BENCHMARK(BM_DiagnosisRun)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareIntegrityAndScan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DiagnosisTableChecks)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareOrphanDeletes)->Unit(benchmark::kMillisecond)->Iterations(3);
