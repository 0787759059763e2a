// Recalculating a data-driven category of three levels (10 x 20 x 25 values)
// over 100,000 files, which writes about 5,200 categories: the first run
// that makes them all, and a rerun on unchanged data that finds nothing to
// store; each beside the computation alone on the same definition (the
// Execute anchor), measured in the same run, to show what the writing adds.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "sq/RKSQLite.h"
#include "testsupport/TagDataFixture.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kRefreshBenchFiles = 100000;
constexpr UINT kRefreshBenchValues[3] = {10, 20, 25};

struct RefreshBenchData {
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  UINT root = 0;
  VXDataGrouper::SData definition;

  RefreshBenchData() {
    const std::u16string path = folder.Win(u"grouper.db");
    if (engine.DB().Create(path.c_str(), 1, true, true, true) != 0) std::abort();
    engine.Catalog().Create();
    if (!engine.DataGrouperManager()->Create()) std::abort();
    if (!Fill()) {
      std::fprintf(stderr, "cannot write the value table\n");
      std::abort();
    }
    for (UINT tag = 1; tag <= 3; ++tag) {
      VXDataGrouper::SLevel level;
      level.tag = tag;
      level.flags = VXDataGrouper::SLevel::eEnabled | VXDataGrouper::SLevel::eTrimBlanks;
      definition.levels.push_back(level);
    }
    CRKGroup5 group;
    group.Name() = u"Values";
    if (engine.AddGroup(&group, false) != 10001u) std::abort();
    root = group.Oid();
    if (!engine.DataGrouperManager()->SetGroupData(root, definition)) std::abort();
    // The values written go from the write-ahead log into the file, as they
    // would lie in a database that was opened again.
    if (engine.DB().Execute(u"PRAGMA wal_checkpoint(TRUNCATE)") != 0) std::abort();
    // One computation first, so that no benchmark pays for reading the file cold.
    VXDataGrouper warm(&engine);
    warm.Data() = definition;
    if (!warm.Execute(nullptr, 0, nullptr)) std::abort();
  }

  // File f has value f mod 10 at level 1, (f / 10) mod 20 at level 2 and
  // (f / 200) mod 25 at level 3: every combination, 20 files each.
  bool Fill() {
    CRKSQLite& db = engine.DB();
    if (!testsupport::WriteTagData(db, {1, 2, 3}, {})) return false;
    CSQLiteTransaction transaction(&db, true, u"RefreshBenchData", __LINE__);
    if (!transaction.BeginTrans()) return false;
    CRKSQLite::CStatement insert(&db);
    if (insert.Prepare(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,flags) VALUES(?1,?2,?3,0)") != 0) return false;
    const UINT divisors[3] = {1, 10, 200};
    for (UINT file = 1; file <= kRefreshBenchFiles; ++file)
      for (UINT tag = 1; tag <= 3; ++tag) {
        const UINT value = (file / divisors[tag - 1]) % kRefreshBenchValues[tag - 1];
        const std::u16string text = u"Level" + plat::FromUtf8(std::to_string(tag)) + u" value " +
                                    plat::FromUtf8(std::to_string(value));
        insert.BindInt(1, file);
        insert.BindInt(2, tag);
        insert.BindString(3, text.c_str());
        if (insert.Execute() != 0) return false;
      }
    return transaction.Commit();
  }

  UINT Categories() {
    std::vector<UINT> below;
    engine.Catalog().GetGroupChildrenRecursive(root, below);
    return static_cast<UINT>(below.size());
  }
};

RefreshBenchData& RefreshBench() {
  static std::unique_ptr<RefreshBenchData> data = std::make_unique<RefreshBenchData>();
  return *data;
}

void BM_RefreshExecuteAnchor(benchmark::State& state) {
  RefreshBenchData& data = RefreshBench();
  for (auto _ : state) {
    VXDataGrouper grouper(&data.engine);
    grouper.Data() = data.definition;
    if (!grouper.Execute(nullptr, 0, nullptr)) state.SkipWithError("computation failed");
    benchmark::DoNotOptimize(grouper.Result());
  }
  state.SetItemsProcessed(state.iterations() * kRefreshBenchFiles);
}

void BM_RefreshFirst(benchmark::State& state) {
  RefreshBenchData& data = RefreshBench();
  UINT written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CRKGroup5 root;
    data.engine.GetGroup(data.root, &root);
    if (data.engine.RemoveGroups(root.Children()) != 10001u) state.SkipWithError("emptying failed");
    state.ResumeTiming();
    if (!data.engine.DataGrouperManager()->RefreshGroup(data.root, nullptr, 0, nullptr))
      state.SkipWithError("refresh failed");
    state.PauseTiming();
    written = data.Categories();
    state.ResumeTiming();
  }
  state.counters["categories"] = written;
  state.SetItemsProcessed(state.iterations() * kRefreshBenchFiles);
}

void BM_RefreshUnchanged(benchmark::State& state) {
  RefreshBenchData& data = RefreshBench();
  if (data.Categories() == 0 && !data.engine.DataGrouperManager()->RefreshGroup(data.root, nullptr, 0, nullptr))
    state.SkipWithError("first refresh failed");
  for (auto _ : state)
    if (!data.engine.DataGrouperManager()->RefreshGroup(data.root, nullptr, 0, nullptr))
      state.SkipWithError("refresh failed");
  state.counters["categories"] = data.Categories();
  state.SetItemsProcessed(state.iterations() * kRefreshBenchFiles);
}

}  // namespace

// The computation alone runs before the refreshes (/0) and again after them
// (/1): measured here, it runs about twice as fast once a refresh has run
// in the process (the cause is not pinned down), so each refresh has an
// anchor taken in the same state of the process beside it.
BENCHMARK(BM_RefreshExecuteAnchor)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RefreshFirst)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RefreshUnchanged)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RefreshExecuteAnchor)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
