// Stack questions the file window asks of every file it draws
// (StackGetFileStatus, StackIsExpanded) for 100,000 files over 10,000
// stacks of five files, each beside plain SQLite queries prepared once and
// run per file over the same rows of the same file (the BM_Bare... runs);
// and automatic stacking of 10,000 files by capture time beside a plain
// read of the same capture-time rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"

namespace {

constexpr UINT kStacksBenchFiles = 100000;
constexpr UINT kStacksBenchStacks = 10000;
constexpr UINT kStacksBenchStackSize = 5;
constexpr UINT kStacksBenchTimedFiles = 10000;
constexpr UINT kStacksBenchCaptureTag = 1039;

// Stack k holds files 5k+1..5k+5 with the first as top; every other stack
// is collapsed, every third coloured. Files 1..10,000 of a second database
// carry capture times 20 s apart.
struct StacksBenchDatabase {
  StacksBenchDatabase() : path(folder.Win(u"stacks.db")), posix(folder.Posix("stacks.db")) {
    if (engine.DB().Create(path.c_str(), 1, true, true, true) != 0 || !engine.RelationManager().Create()) {
      std::fprintf(stderr, "cannot create the relation tables\n");
      std::abort();
    }
    CSQLiteTransaction transaction(&engine.DB(), false, u"StacksBenchDatabase", __LINE__);
    CRKSQLite::CStatement stack(&engine.DB());
    CRKSQLite::CStatement element(&engine.DB());
    CRKSQLite::CStatement capture(&engine.DB());
    if (!transaction.BeginTrans(false, false) ||
        engine.DB().Execute(u"CREATE TABLE md_tag_data (oid INTEGER, tag_oid INTEGER, tdata TEXT, rdata TEXT, "
                            u"lang TEXT, flags INTEGER);CREATE INDEX idx_md_tag_data_tag_oid ON md_tag_data "
                            u"(tag_oid)") != 0 ||
        stack.Prepare(u"INSERT INTO rel_stack (oid,rtype,toid,state,color) VALUES (?1,30,?2,?3,?4)") != 0 ||
        element.Prepare(u"INSERT INTO rel_stack_elem (soid,oid) VALUES (?1,?2)") != 0 ||
        capture.Prepare(u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata) VALUES (?1,?2,?3,?3)") != 0)
      std::abort();
    for (UINT k = 0; k < kStacksBenchStacks; ++k) {
      const UINT first = kStacksBenchStackSize * k + 1;
      stack.BindInt(1, k + 1);
      stack.BindInt(2, first);
      stack.BindInt(3, k % 2);
      if (k % 3 == 0)
        stack.BindInt(4, 0xFF);
      else
        stack.BindNull(4);
      if (stack.Execute() != 0) std::abort();
      for (UINT file = first; file < first + kStacksBenchStackSize; ++file) {
        element.BindInt(1, k + 1);
        element.BindInt(2, file);
        if (element.Execute() != 0) std::abort();
      }
    }
    for (UINT file = 1; file <= kStacksBenchTimedFiles; ++file) {
      const UINT seconds = file * 20;
      CString text;
      text.Format(u"2024:05:%02u %02u:%02u:%02u", 1 + seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60,
                  seconds % 60);
      capture.BindInt(1, 200000 + file);  // files outside the stacks above
      capture.BindInt(2, kStacksBenchCaptureTag);
      capture.BindString(3, text);
      if (capture.Execute() != 0) std::abort();
      timed.push_back(200000 + file);
    }
    stack.Finalize();
    element.Finalize();
    capture.Finalize();
    if (!transaction.Commit()) std::abort();
    engine.Metabase().SetTagOidForTesting(static_cast<VXMetabase::ETagCacheID>(39), kStacksBenchCaptureTag);
  }

  testsupport::TestFolder folder;
  std::u16string path;
  std::string posix;
  CRKEngine5 engine;
  std::vector<UINT> timed;
};

StacksBenchDatabase& StacksBench() {
  static StacksBenchDatabase database;
  return database;
}

template <typename Ask>
void StacksBenchAskEveryFile(benchmark::State& state, Ask ask) {
  StacksBenchDatabase& db = StacksBench();
  for (auto _ : state) {
    UINT answered = 0;
    for (UINT file = 1; file <= kStacksBenchFiles; ++file) answered += ask(db.engine.RelationManager(), file);
    benchmark::DoNotOptimize(answered);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStacksBenchFiles);
}

// The first query per file, the second only when the first found nothing.
void StacksBenchBare(benchmark::State& state, const char* first, const char* second) {
  StacksBenchDatabase& db = StacksBench();
  plat::sq::BarePreparedLookup lookupFirst, lookupSecond;
  if (!lookupFirst.Open(db.posix, first) || (second && !lookupSecond.Open(db.posix, second))) {
    state.SkipWithError("cannot prepare the query");
    return;
  }
  for (auto _ : state) {
    int64_t rows = 0;
    for (UINT file = 1; file <= kStacksBenchFiles; ++file) {
      const int64_t found = lookupFirst.Rows(file);
      rows += found > 0 || !second ? found : lookupSecond.Rows(file);
    }
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStacksBenchFiles);
}

void BM_StackGetFileStatus(benchmark::State& state) {
  StacksBenchAskEveryFile(state, [](CRKRelationManager& manager, UINT file) {
    ULONG flags = 0, color = 0;
    UINT stack = 0;
    return manager.StackGetFileStatus(file, flags, stack, color) ? 1u : 0u;
  });
}

void BM_BareFileStatus(benchmark::State& state) {
  StacksBenchBare(state, "SELECT oid,state,color FROM rel_stack WHERE toid = ?1 and rtype = 30",
                  "SELECT e.soid,s.state,s.color FROM rel_stack_elem e INNER JOIN rel_stack s ON e.soid = s.oid "
                  "WHERE e.oid = ?1 LIMIT 1 ");
}

// Stack ids up to 100,000: one in ten exists, half of those expanded.
void BM_StackIsExpanded(benchmark::State& state) {
  StacksBenchAskEveryFile(state, [](CRKRelationManager& manager, UINT stack) {
    return manager.StackIsExpanded(stack, eRelationStack) ? 1u : 0u;
  });
}

void BM_BareIsExpanded(benchmark::State& state) {
  StacksBenchBare(state, "SELECT state, oid FROM rel_stack WHERE oid = ?1 AND rtype = 30 AND ((state & 1) = 0)",
                  nullptr);
}

// Each run takes the files out of the previous run's 2,500 stacks first.
void BM_StackAutoStackByCaptureTime(benchmark::State& state) {
  StacksBenchDatabase& db = StacksBench();
  for (auto _ : state) {
    if (!db.engine.RelationManager().StackAutoStack(db.timed, CRKRelationManager::eAutoStackCaptureTime, 60, nullptr, 0,
                                                    nullptr, 0))
      state.SkipWithError("automatic stacking failed");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStacksBenchTimedFiles);
}

// The anchor: the capture-time rows read in the order the stacking reads them.
void BM_BareCaptureTimeRows(benchmark::State& state) {
  StacksBenchDatabase& db = StacksBench();
  plat::sq::BareQuery query;
  if (!query.Open(db.posix)) {
    state.SkipWithError("cannot open the file");
    return;
  }
  for (auto _ : state)
    benchmark::DoNotOptimize(
        query.Rows("SELECT tdata, oid FROM md_tag_data WHERE tag_oid = ?1 ORDER BY tdata,oid", kStacksBenchCaptureTag));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStacksBenchTimedFiles);
}

}  // namespace

BENCHMARK(BM_StackGetFileStatus)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareFileStatus)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StackIsExpanded)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareIsExpanded)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StackAutoStackByCaptureTime)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareCaptureTimeRows)->Unit(benchmark::kMillisecond)->Iterations(3);
