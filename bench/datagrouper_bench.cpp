// Computing a data-driven category of three levels (camera, lens, a
// three-part keyword hierarchy) over 100,000 files: Execute on one processor
// (the process's affinity cut to one) and on all; and each level alone
// (BM_DataGrouperLevel/<tag>) beside a bare SELECT of the same rows through
// plain SQLite (BM_BareLevelSelect/<tag>), both in the same run, so that the
// cost of turning rows into a level tree shows against the query itself.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/VXDataGrouper.h"
#include "sq/BareSqliteAnchor.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TagDataFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kGrouperBenchFiles = 100000;
enum : UINT { kGrouperBenchCamera = 10, kGrouperBenchLens = 11, kGrouperBenchKeywords = 12 };

std::u16string GrouperBenchText(const char* prefix, UINT n) { return plat::FromUtf8(prefix + std::to_string(n)); }

// The catalogue and its tag values, written once; an engine opened on it.
struct GrouperBenchData {
  // The folder gives the database file its path. The constructor writes the file through a
  // connection of its own and then opens the engine on it.
  testsupport::TestFolder folder;
  CRKEngine5 engine;

  GrouperBenchData() {
    const std::u16string path = folder.Win(u"grouper.db");
    {
      CRKSQLite db;
      std::vector<testsupport::TagRow> rows;
      // Three rows a file is the upper bound: files whose id divides by 3 get no lens, so 266,667
      // rows are written.
      rows.reserve(kGrouperBenchFiles * 3);
      for (UINT id = 1; id <= kGrouperBenchFiles; ++id) {
        rows.push_back({id, kGrouperBenchCamera, GrouperBenchText("Camera ", id % 12), {}, u""});
        if (id % 3) rows.push_back({id, kGrouperBenchLens, GrouperBenchText("Lens ", id % 40), {}, u""});
        // A "|" parts the levels of the hierarchy. File 1234 gets "Country 4|City 4|Street 34". As
        // 30 is a multiple of 5, each city lies in one country; the paths repeat after 600 ids,
        // which makes 5 countries, 30 cities and 600 streets below them.
        rows.push_back({id, kGrouperBenchKeywords,
                        GrouperBenchText("Country ", id % 5) + GrouperBenchText("|City ", id % 30) +
                            GrouperBenchText("|Street ", id % 200),
                        {}, u""});
      }
      if (db.Create(path.c_str(), 1, true, true, true) != 0 ||
          !testsupport::WriteCatalogFixture(db, kGrouperBenchFiles, 1000, 0) ||
          !testsupport::WriteTagData(db, {kGrouperBenchCamera, kGrouperBenchLens, kGrouperBenchKeywords}, rows)) {
        std::fprintf(stderr, "cannot write the tag values\n");
        std::abort();
      }
      // The writing connection is closed before the engine opens the same file.
      db.Close();
    }
    if (engine.DB().Open(path.c_str(), 1, false, true, true, 10) != 0) std::abort();
    engine.Catalog().Open();
  }
};

// Built on the first call and never deleted, so all benchmarks share one catalogue. Callers fetch
// it before their timed loop, which keeps the writing out of the measurements.
GrouperBenchData& GrouperBench() {
  static auto* data = new GrouperBenchData;
  return *data;
}

VXDataGrouper::SLevel GrouperBenchLevel(UINT tag) {
  VXDataGrouper::SLevel level;
  level.tag = tag;
  // Added with |= so that the flags a new level starts with stay set.
  level.flags |= VXDataGrouper::SLevel::eEnabled;
  level.othername = u"Other";
  if (tag == kGrouperBenchKeywords) level.flags |= VXDataGrouper::SLevel::eProcessHierarchies;
  return level;
}

// Cuts the process's affinity to its first processor for one scope.
class GrouperBenchOneProcessor {
 public:
  GrouperBenchOneProcessor() {
    m_saved = ::sched_getaffinity(::getpid(), sizeof(m_old), &m_old) == 0;
    for (int cpu = 0; m_saved && cpu < CPU_SETSIZE; ++cpu) {
      // Taking the processor from the saved mask keeps to those the process may use: with 4 to 7
      // allowed, it picks 4.
      if (!CPU_ISSET(cpu, &m_old)) continue;
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cpu, &one);
      m_set = ::sched_setaffinity(::getpid(), sizeof(one), &one) == 0;
      break;
    }
  }
  ~GrouperBenchOneProcessor() {
    if (m_saved) ::sched_setaffinity(::getpid(), sizeof(m_old), &m_old);
  }
  // A copy's destructor would put the old mask back while the first object still counts on the
  // narrow one.
  GrouperBenchOneProcessor(const GrouperBenchOneProcessor&) = delete;
  GrouperBenchOneProcessor& operator=(const GrouperBenchOneProcessor&) = delete;
  bool Set() const { return m_set; }

 private:
  cpu_set_t m_old;
  // m_old holds a mask only when this is true; otherwise the destructor leaves the affinity alone.
  bool m_saved = false;
  bool m_set = false;
};

void GrouperBenchRun(benchmark::State& state, const std::vector<VXDataGrouper::SLevel>& levels) {
  GrouperBenchData& data = GrouperBench();
  VXDataGrouper grouper(&data.engine);
  grouper.Data().levels = levels;
  for (auto _ : state) {
    // SkipWithError does not leave the loop by itself; the return also keeps the code below from
    // reading the result of a failed run.
    if (!grouper.Execute(nullptr, 0, nullptr)) {
      state.SkipWithError("the computation failed");
      return;
    }
    benchmark::DoNotOptimize(grouper.Result());
  }
  // Runs after the timed loop, on the last iteration's result, so counting the files costs the
  // measurement nothing.
  CBitVector files;
  grouper.Result()->Calculate(files, false);
  state.counters["files_placed"] = files.Count();
  state.counters["top_nodes"] = static_cast<double>(grouper.Result()->Children().size());
  state.SetItemsProcessed(state.iterations() * kGrouperBenchFiles);
}

// Arg 1: one processor; 0: all of them.
void BM_DataGrouperExecute(benchmark::State& state) {
  // Builds the data before the affinity is cut; otherwise GrouperBenchRun would write and open the
  // catalogue on one processor.
  GrouperBench();
  // Declared outside the if so that the cut lasts through GrouperBenchRun and is undone on every
  // return.
  std::unique_ptr<GrouperBenchOneProcessor> one;
  if (state.range(0) == 1) {
    one = std::make_unique<GrouperBenchOneProcessor>();
    if (!one->Set()) {
      state.SkipWithError("the affinity could not be set");
      return;
    }
  }
  GrouperBenchRun(state, {GrouperBenchLevel(kGrouperBenchCamera), GrouperBenchLevel(kGrouperBenchLens),
                          GrouperBenchLevel(kGrouperBenchKeywords)});
}

void BM_DataGrouperLevel(benchmark::State& state) {
  GrouperBenchRun(state, {GrouperBenchLevel(static_cast<UINT>(state.range(0)))});
}

// The level's query with plain SQLite calls, every row read.
void BM_BareLevelSelect(benchmark::State& state) {
  GrouperBenchData& data = GrouperBench();
  plat::sq::BareQuery query;
  if (!query.Open(data.folder.Posix("grouper.db"))) {
    state.SkipWithError("cannot open the database");
    return;
  }
  int64_t rows = 0;
  for (auto _ : state) {
    rows = query.Rows(
        "SELECT tdata,oid FROM md_tag_data WHERE tag_oid = ?1 AND (IFNULL(tdata,'') <> '') "
        "ORDER BY length(tdata) DESC,tdata",
        state.range(0));
    if (rows < 0) {
      state.SkipWithError("the query failed");
      return;
    }
  }
  state.counters["rows"] = static_cast<double>(rows);
  // Counts files, not rows, as GrouperBenchRun does: the lens query reads 66,667 rows, yet both
  // rates rest on 100,000.
  state.SetItemsProcessed(state.iterations() * kGrouperBenchFiles);
}

}  // namespace

// Wall-clock time is used because the main thread's CPU time would leave out work done on other
// threads.
BENCHMARK(BM_DataGrouperExecute)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_DataGrouperLevel)
    ->Arg(kGrouperBenchCamera)
    ->Arg(kGrouperBenchLens)
    ->Arg(kGrouperBenchKeywords)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
// Without UseRealTime the item rate here goes by CPU time, so compare the Time columns with
// BM_DataGrouperLevel, not the rates.
BENCHMARK(BM_BareLevelSelect)
    ->Arg(kGrouperBenchCamera)
    ->Arg(kGrouperBenchLens)
    ->Arg(kGrouperBenchKeywords)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
