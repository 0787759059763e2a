// Opening a whole database of 100,000 and of 1,000,000 catalogued files
// (with 1,000 and 10,000 folders and 50 categories) through the engine's
// Open, background work deferred, which loads the catalogue and opens every
// store and manager, beside a plain SQLite walk over the same catalogue
// record rows of the same file (BM_BareCatalogRead, the anchor), in the same
// run. BM_EngineOpenFirst is the first Open after the catalogue was written
// (each iteration on a fresh copy of the written file): it also builds
// whatever the engine keeps beside the catalogue and finds missing, as the
// timeline. BM_TimelineStoreFloor is the floor of that build: the timeline
// rows an Open stored for the same files, deleted and inserted again with
// bare SQLite statements in one transaction (each iteration on a fresh
// copy of the file holding them). BM_EngineOpenFirstTimeline is the same first Open of a file
// whose timeline was written with its catalogue, as a scan leaves it (here
// by an Open in the making). BM_EngineOpenLater is every Open after the
// first, of the same file. BM_EngineOpenFirstDated is BM_EngineOpenFirst of
// files as a scan finds them, with a modification time and no capture date
// (one every 471 seconds from 2010 on, so no two share a second): the
// timeline's build turns each into local time, in the zone of TZ (Europe/Berlin
// when TZ is not set). BM_EngineOpenFirstDatedTimeline is the first Open of
// those dated files written with their timeline, as a scan leaves them (the
// first Open after writing them), beside BM_BareCatalogReadDatedTimeline, the
// bare read of the same file's catalogue rows and timeline rows (counter
// timeline_bytes: the timeline's stored bytes). BM_TimelineStoreFloorDated
// is the floor of BM_EngineOpenFirstDated's build: those stored rows
// inserted with bare SQLite statements in one transaction into a fresh copy
// of the dated file without a timeline. A day's row holds a bit for every
// file id below its last file's, so those bytes grow with days x files.
// The timeline's rows load behind the Open: BM_EngineOpenFirstDatedTimelineLoaded
// is that first Open with the wait for its timeline (as the first caller
// that needs the tree waits), BM_EngineOpenLaterDatedTimeline every Open
// after the first of the same file. Counter resident_per_file: the resident
// bytes after the Open (and its timeline's load), less those of the same engine after opening an empty database, per file. The
// databases are made by Create and filled with the catalogue's records
// written in one transaction. ORVIDA_OPEN_BENCH_FILES names other counts
// (comma-separated) in place of 100000,1000000.
// BM_EngineOpenAfterScan is every Open of the dated files with their
// timeline and the update queue's rows a first scan leaves (a metadata
// import and a core update a file, none done yet: a scan's Open defers the
// workers), beside BM_BareCatalogReadAfterScan, the bare read of the same
// file's catalogue rows: the queue's entries load behind the Open. Counters iteration1_ms and
// later_iterations_ms: the engine Opens' first timed iteration and the mean
// of the others, apart, so that a mean mixing a first Open with later ones
// would show (each First… iteration opens a fresh copy; each Later… one
// the untimed first Open left behind).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "bench/BenchCatalogRead.h"
#include "sq/BareSqliteAnchor.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"

namespace {

testsupport::TestFolder& EngineOpenBenchFolder() {
  static testsupport::TestFolder folder;
  return folder;
}

// What a bench database holds beside its catalogue, or how its files are dated.
enum class EngineOpenBenchKind { ePlain, eTimeline, eDated, eDatedTimeline };

std::string EngineOpenBenchName(int64_t files, EngineOpenBenchKind kind = EngineOpenBenchKind::ePlain) {
  const char* stem = kind == EngineOpenBenchKind::eTimeline        ? "opentl"
                     : kind == EngineOpenBenchKind::eDated         ? "opendt"
                     : kind == EngineOpenBenchKind::eDatedTimeline ? "opendtl"
                                                                   : "open";
  return stem + std::to_string(files) + ".rkd5";
}

// A modification time of its own for each file, 2010-01-01 on.
void EngineOpenBenchDate(CRKCatFile5& file) {
  constexpr double kFirstDay = 40179;  // 2010-01-01 as a DATE
  file.Properties().LastUpdated = kFirstDay + static_cast<double>(file.Oid()) * 471.0 / 86400.0;
}

// An engine as a program makes it: the tool of the build's tool folder
// beside this program (Create stores its whole tag list, as for a user),
// the cache folder in the benchmark's folder.
std::unique_ptr<CRKEngine5> EngineOpenBenchEngine(CTZLLogfile* log, VXFileSystem* fs) {
  auto engine = std::make_unique<CRKEngine5>(log, nullptr, fs);
  const std::string tool = testsupport::OwnProgramFolder() + "/exiftool/exiftool";
  engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(plat::ToWindowsPath(tool).value_or(u"").c_str()));
  engine->VXPGetProperty(1100)->SetString(CString(EngineOpenBenchFolder().Win(u"cache").c_str()));
  engine->VXPGetProperty(35)->SetString(u"bench");
  return engine;
}

// Create, then the catalogue's records of that many files; with timeline,
// then an Open and Close, which writes the timeline of those files.
bool EngineOpenBenchMake(const std::u16string& path, int64_t files, EngineOpenBenchKind kind) {
  const bool timeline = kind == EngineOpenBenchKind::eTimeline || kind == EngineOpenBenchKind::eDatedTimeline;
  const bool dated = kind == EngineOpenBenchKind::eDated || kind == EngineOpenBenchKind::eDatedTimeline;
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine = EngineOpenBenchEngine(&log, &fs);
  if (engine->Create(CString(path.c_str()), nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u) return false;
  if (files == 0) return true;
  CRKSQLite db;
  const bool written = db.Open(path.c_str(), 1, false, true, true, 10) == 0 &&
                       testsupport::WriteCatalogFixture(db, static_cast<UINT>(files), static_cast<UINT>(files / 100), 50,
                                                    dated
                                                        ? std::function<void(CRKCatFile5&)>(EngineOpenBenchDate)
                                                        : std::function<void(CRKCatFile5&)>());
  db.Close();
  if (!written || !timeline) return written;
  const bool opened = engine->Open(CString(path.c_str()), nullptr, 0, false, true, true) == 10001u;
  engine->Close(nullptr, 0);
  return opened;
}

// A database of that many files (none: an empty one), made once per run in
// a child process, so that the memory the making takes is not counted.
std::u16string EngineOpenBenchDatabase(int64_t files, EngineOpenBenchKind kind = EngineOpenBenchKind::ePlain) {
  static std::map<std::string, bool> written;
  const std::string name = EngineOpenBenchName(files, kind);
  const std::u16string path = EngineOpenBenchFolder().Win(std::u16string(name.begin(), name.end()));
  if (!written[name]) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) ::_exit(EngineOpenBenchMake(path, files, kind) ? 0 : 1);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "cannot make %s\n", name.c_str());
      std::abort();
    }
    written[name] = true;
  }
  return path;
}

// The written database as a file no engine has opened yet, for one first Open.
std::u16string EngineOpenBenchFreshCopy(int64_t files, EngineOpenBenchKind kind = EngineOpenBenchKind::ePlain) {
  const std::u16string written = EngineOpenBenchDatabase(files, kind);
  const std::string from = EngineOpenBenchFolder().Posix(EngineOpenBenchName(files, kind));
  const std::string to = EngineOpenBenchFolder().Posix("first-" + EngineOpenBenchName(files, kind));
  namespace fs = std::filesystem;
  for (const char* suffix : {"", "-wal", "-shm", ".rksema"}) fs::remove(to + suffix);
  fs::copy_file(from, to);
  if (fs::exists(from + "-wal")) fs::copy_file(from + "-wal", to + "-wal");
  const std::string name = "first-" + EngineOpenBenchName(files, kind);
  return EngineOpenBenchFolder().Win(std::u16string(name.begin(), name.end()));
}

// Times engine Opens of the database of state.range(0) files; next gives
// the file of each timed Open (first: true before the first iteration).
// Loaded, the time also takes in the wait for what loads behind the Open
// (the timeline's tree), as the first caller that needs it waits.
template <typename Next>
void EngineOpenBenchRun(benchmark::State& state, Next next, bool loaded = false) {
  const std::u16string empty = EngineOpenBenchDatabase(0);
  CTZLLogfile log;
  VXFileSystem fs;
  std::unique_ptr<CRKEngine5> engine = EngineOpenBenchEngine(&log, &fs);
  auto open = [&](const std::u16string& file) {
    return engine->Open(CString(file.c_str()), nullptr, 0, false, true, true) == 10001u;
  };
  // The engine's own share, measured before any large database was open.
  if (!open(empty)) {
    state.SkipWithError("cannot open the empty database");
    return;
  }
  engine->Close(nullptr, 0);
  ::malloc_trim(0);
  if (!open(empty)) {
    state.SkipWithError("cannot open the empty database");
    return;
  }
  const size_t emptyResident = benchcatalog::ResidentBytes();
  double residentPerFile = 0;
  bool first = true;
  // The first timed Open apart from the others: a mean of iterations that
  // differ (one warming what the others find) shows here.
  int iteration = 0;
  double firstIterationMs = 0, laterIterationsMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    engine->Close(nullptr, 0);
    ::malloc_trim(0);
    const std::u16string path = next(*engine, first);
    first = false;
    if (path.empty()) {
      state.SkipWithError("cannot prepare the database");
      return;
    }
    state.ResumeTiming();
    const auto begin = std::chrono::steady_clock::now();
    const bool opened = open(path);
    if (opened && loaded) engine->Timeline();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    state.PauseTiming();
    (iteration++ == 0 ? firstIterationMs : laterIterationsMs) += ms;
    // What loads behind the opening counts among the resident bytes.
    engine->Timeline();
    if (!opened || engine->Catalog().NumberOfFiles() != state.range(0)) {
      state.SkipWithError("the database did not open whole");
      return;
    }
    residentPerFile = (static_cast<double>(benchcatalog::ResidentBytes()) - static_cast<double>(emptyResident)) /
                      static_cast<double>(state.range(0));
    state.ResumeTiming();
  }
  engine->Close(nullptr, 0);
  state.counters["resident_per_file"] = residentPerFile;
  state.counters["iteration1_ms"] = firstIterationMs;
  if (iteration > 1) state.counters["later_iterations_ms"] = laterIterationsMs / (iteration - 1);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_EngineOpenFirst(benchmark::State& state) {
  const int64_t files = state.range(0);
  EngineOpenBenchRun(state, [files](CRKEngine5&, bool) { return EngineOpenBenchFreshCopy(files); });
}

void BM_EngineOpenFirstTimeline(benchmark::State& state) {
  const int64_t files = state.range(0);
  EngineOpenBenchRun(state, [files](CRKEngine5&, bool) {
    return EngineOpenBenchFreshCopy(files, EngineOpenBenchKind::eTimeline);
  });
}

void BM_EngineOpenFirstDated(benchmark::State& state) {
  const int64_t files = state.range(0);
  EngineOpenBenchRun(state, [files](CRKEngine5&, bool) {
    return EngineOpenBenchFreshCopy(files, EngineOpenBenchKind::eDated);
  });
}

void BM_EngineOpenFirstDatedTimeline(benchmark::State& state) {
  const int64_t files = state.range(0);
  EngineOpenBenchRun(state, [files](CRKEngine5&, bool) {
    return EngineOpenBenchFreshCopy(files, EngineOpenBenchKind::eDatedTimeline);
  });
}

void BM_EngineOpenFirstDatedTimelineLoaded(benchmark::State& state) {
  const int64_t files = state.range(0);
  EngineOpenBenchRun(
      state, [files](CRKEngine5&, bool) { return EngineOpenBenchFreshCopy(files, EngineOpenBenchKind::eDatedTimeline); },
      true);
}

// Every Open after the first of the dated files with their timeline.
void BM_EngineOpenLaterDatedTimeline(benchmark::State& state) {
  const int64_t files = state.range(0);
  std::u16string path;
  EngineOpenBenchRun(state, [files, &path](CRKEngine5& engine, bool first) {
    if (first) {
      // The first Open of the copy, untimed.
      path = EngineOpenBenchFreshCopy(files, EngineOpenBenchKind::eDatedTimeline);
      const bool opened = engine.Open(CString(path.c_str()), nullptr, 0, false, true, true) == 10001u;
      engine.Close(nullptr, 0);
      ::malloc_trim(0);
      if (!opened) path.clear();
    }
    return path;
  });
}

void BM_EngineOpenLater(benchmark::State& state) {
  const int64_t files = state.range(0);
  std::u16string path;
  EngineOpenBenchRun(state, [files, &path](CRKEngine5& engine, bool first) {
    if (first) {
      // The first Open of the copy, untimed: what it builds stays in the file.
      path = EngineOpenBenchFreshCopy(files);
      const bool opened = engine.Open(CString(path.c_str()), nullptr, 0, false, true, true) == 10001u;
      engine.Close(nullptr, 0);
      ::malloc_trim(0);
      if (!opened) path.clear();
    }
    return path;
  });
}

// The dated files with their timeline, and the update queue's rows a first
// scan of them leaves, as it writes them: per file a metadata import (flags
// 32) and then a core update (flags 15), one time stamp for each 1,000.
std::u16string EngineOpenBenchScanned(int64_t files) {
  static std::map<int64_t, bool> written;
  const std::string name = "openscan" + std::to_string(files) + ".rkd5";
  const std::u16string path = EngineOpenBenchFolder().Win(std::u16string(name.begin(), name.end()));
  if (written[files]) return path;
  EngineOpenBenchDatabase(files, EngineOpenBenchKind::eDatedTimeline);
  const std::string from = EngineOpenBenchFolder().Posix(EngineOpenBenchName(files, EngineOpenBenchKind::eDatedTimeline));
  const std::string to = EngineOpenBenchFolder().Posix(name);
  namespace fs = std::filesystem;
  for (const char* suffix : {"", "-wal", "-shm", ".rksema"}) fs::remove(to + suffix);
  fs::copy_file(from, to);
  if (fs::exists(from + "-wal")) fs::copy_file(from + "-wal", to + "-wal");
  plat::sq::BareRows bare;
  const std::string rows =
      "INSERT INTO updqueue (oid,type,bdata,priority,ts,flags,mid) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
      "i + 1 FROM n WHERE i < " +
      std::to_string(files) +
      ") SELECT i, t.type, NULL, 0, 46387.0 + (i / 1000) * 0.0001, t.flags, 'bench' FROM n, (SELECT 4 AS type, 32 AS "
      "flags UNION ALL SELECT 3, 15) AS t ORDER BY i, t.type DESC";
  if (!bare.Open(to) || !bare.Execute("BEGIN") || !bare.Execute(rows) || !bare.Execute("COMMIT")) {
    std::fprintf(stderr, "cannot write the queue's rows into %s\n", name.c_str());
    std::abort();
  }
  bare.Close();
  written[files] = true;
  return path;
}

// The bare read of the file's records at every iteration; false (the run
// marked as failed) when they are not all there.
bool EngineOpenBenchBareReads(benchmark::State& state, const std::string& posix, bool withTimeline = false) {
  for (auto _ : state) {
    const int64_t seen = benchcatalog::BareReadRecords(posix, withTimeline);
    if (seen < state.range(0)) {
      state.SkipWithError("the rows are not all there");
      return false;
    }
    benchmark::DoNotOptimize(seen);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  return true;
}

void BM_EngineOpenAfterScan(benchmark::State& state) {
  const int64_t files = state.range(0);
  EngineOpenBenchRun(state, [files](CRKEngine5&, bool) { return EngineOpenBenchScanned(files); });
}

void BM_BareCatalogReadAfterScan(benchmark::State& state) {
  EngineOpenBenchScanned(state.range(0));
  EngineOpenBenchBareReads(state, EngineOpenBenchFolder().Posix("openscan" + std::to_string(state.range(0)) + ".rkd5"));
}

void BM_BareCatalogRead(benchmark::State& state) {
  EngineOpenBenchDatabase(state.range(0));
  EngineOpenBenchBareReads(state, EngineOpenBenchFolder().Posix(EngineOpenBenchName(state.range(0))));
}

void BM_BareCatalogReadDatedTimeline(benchmark::State& state) {
  EngineOpenBenchDatabase(state.range(0), EngineOpenBenchKind::eDatedTimeline);
  const std::string posix =
      EngineOpenBenchFolder().Posix(EngineOpenBenchName(state.range(0), EngineOpenBenchKind::eDatedTimeline));
  if (!EngineOpenBenchBareReads(state, posix, true)) return;
  std::vector<plat::sq::BareTable> tables;
  double bytes = 0;
  if (plat::sq::BareReadTables(posix, tables))
    for (const plat::sq::BareTable& table : tables)
      if (table.name == "timeline")
        for (const std::vector<plat::sq::BareValue>& row : table.rows)
          for (const plat::sq::BareValue& value : row)
            if (value.isBlob) bytes += static_cast<double>(value.text.size());
  state.counters["timeline_bytes"] = bytes;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The timeline rows an Open stored for the files of kind, inserted with bare
// statements in one transaction into a fresh copy of the file of into
// (its own rows, if any, deleted first).
void EngineOpenBenchStoreFloor(benchmark::State& state, EngineOpenBenchKind kind, EngineOpenBenchKind into) {
  const int64_t files = state.range(0);
  EngineOpenBenchDatabase(files, kind);
  std::vector<plat::sq::BareTable> tables;
  if (!plat::sq::BareReadTables(EngineOpenBenchFolder().Posix(EngineOpenBenchName(files, kind)), tables)) {
    state.SkipWithError("cannot read the stored timeline");
    return;
  }
  const std::vector<std::vector<plat::sq::BareValue>>* rows = nullptr;
  for (const plat::sq::BareTable& table : tables)
    if (table.name == "timeline") rows = &table.rows;
  if (!rows || rows->empty()) {
    state.SkipWithError("the file holds no timeline");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    const std::u16string copy = EngineOpenBenchFreshCopy(files, into);
    const std::string posix = EngineOpenBenchFolder().Posix("first-" + EngineOpenBenchName(files, into));
    plat::sq::BareRows bare;
    const bool opened = !copy.empty() && bare.Open(posix);
    state.ResumeTiming();
    const bool stored = opened && bare.Execute("BEGIN IMMEDIATE") && bare.Execute("DELETE FROM timeline WHERE tid = 1") &&
                        bare.Insert("INSERT INTO timeline (oid,tid,ts,pid,bdata) VALUES(?1,?2,?3,?4,?5)", *rows) &&
                        bare.Execute("COMMIT");
    state.PauseTiming();
    bare.Close();
    state.ResumeTiming();
    if (!stored) {
      state.SkipWithError("cannot store the timeline rows");
      return;
    }
  }
  state.counters["rows"] = static_cast<double>(rows->size());
  state.SetItemsProcessed(state.iterations() * files);
}

void BM_TimelineStoreFloor(benchmark::State& state) {
  EngineOpenBenchStoreFloor(state, EngineOpenBenchKind::eTimeline, EngineOpenBenchKind::eTimeline);
}

// The floor of BM_EngineOpenFirstDated's build: the dated files' rows into
// the file that has none yet.
void BM_TimelineStoreFloorDated(benchmark::State& state) {
  EngineOpenBenchStoreFloor(state, EngineOpenBenchKind::eDatedTimeline, EngineOpenBenchKind::eDated);
}

std::vector<int64_t> EngineOpenBenchCounts() {
  std::vector<int64_t> counts;
  if (const char* text = std::getenv("ORVIDA_OPEN_BENCH_FILES")) {
    std::stringstream list(text);
    for (std::string item; std::getline(list, item, ',');)
      if (const long long count = std::atoll(item.c_str()); count > 0) counts.push_back(count);
  }
  if (counts.empty()) counts = {100000, 1000000};
  return counts;
}

// Each count's engine Opens beside their anchor. Set before any thread runs.
const bool kEngineOpenBenchRegistered = [] {
  ::setenv("TZ", "Europe/Berlin", 0);
  for (const int64_t count : EngineOpenBenchCounts()) {
    benchmark::RegisterBenchmark("BM_EngineOpenFirst", BM_EngineOpenFirst)
        ->Arg(count)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_EngineOpenFirstTimeline", BM_EngineOpenFirstTimeline)
        ->Arg(count)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_EngineOpenFirstDated", BM_EngineOpenFirstDated)
        ->Arg(count)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_EngineOpenFirstDatedTimeline", BM_EngineOpenFirstDatedTimeline)
        ->Arg(count)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_EngineOpenFirstDatedTimelineLoaded", BM_EngineOpenFirstDatedTimelineLoaded)
        ->Arg(count)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_EngineOpenLaterDatedTimeline", BM_EngineOpenLaterDatedTimeline)
        ->Arg(count)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_EngineOpenLater", BM_EngineOpenLater)
        ->Arg(count)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_TimelineStoreFloor", BM_TimelineStoreFloor)
        ->Arg(count)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_TimelineStoreFloorDated", BM_TimelineStoreFloorDated)
        ->Arg(count)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_BareCatalogRead", BM_BareCatalogRead)
        ->Arg(count)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_BareCatalogReadDatedTimeline", BM_BareCatalogReadDatedTimeline)
        ->Arg(count)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("BM_EngineOpenAfterScan", BM_EngineOpenAfterScan)
        ->Arg(count)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark("BM_BareCatalogReadAfterScan", BM_BareCatalogReadAfterScan)
        ->Arg(count)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  }
  return true;
}();

}  // namespace
