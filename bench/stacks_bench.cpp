// Stack questions the file window asks of every file it draws
// (StackGetFileStatus, StackIsExpanded) for 100,000 files over 10,000
// stacks of five files, each beside plain SQLite queries prepared once and
// run per file over the same rows of the same file (the BM_Bare... runs);
// and automatic stacking by capture time of 10,000 files (groups of four,
// 2,500 stacks) in a catalogue that holds those 10,000 stacks besides.
// Each run of StackAutoStack first takes the files out of the stacks the
// previous run made, then reads their capture times, groups them and writes
// a stack per group, with its elements and top, in one transaction. Its
// anchor, BM_BareAutoStackByCaptureTime, does the same on one plain SQLite
// connection in one transaction with statements prepared once per run: the
// files into a temporary table, their element rows deleted and the stacks
// they leave with no file but the top deleted, the capture-time rows read in
// the same order, grouped by the same rule (a file more than 60 s after its
// group's first file starts a group), and the stack rows with their tops and
// the element rows inserted. Both report the stacks they leave ("stacks").
#include <benchmark/benchmark.h>

#include <chrono>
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
    // The catalogue's own metadata tables and indexes, so that the capture
    // times are read as they are in a catalogue.
    engine.Metabase().SetCreateLoadsToolListForTesting(false);
    if (engine.DB().Create(path.c_str(), 1, true, true, true) != 0 || !engine.RelationManager().Create() ||
        !engine.Metabase().Create(&engine.DB(), u"en", u"en")) {
      std::fprintf(stderr, "cannot create the relation and metadata tables\n");
      std::abort();
    }
    CSQLiteTransaction transaction(&engine.DB(), false, u"StacksBenchDatabase", __LINE__);
    CRKSQLite::CStatement stack(&engine.DB());
    CRKSQLite::CStatement element(&engine.DB());
    CRKSQLite::CStatement capture(&engine.DB());
    if (!transaction.BeginTrans(false, false) ||
        engine.DB().Execute(u"INSERT INTO md_tag (oid) VALUES (1039)") != 0 ||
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

// The stacks the runs made: those headed by the timed files.
void StacksBenchCountStacks(benchmark::State& state, const std::string& path) {
  plat::sq::BareRows bare;
  std::vector<std::vector<plat::sq::BareValue>> rows;
  if (bare.Open(path) && bare.Select("SELECT COUNT(*) FROM rel_stack WHERE rtype = 30 AND toid > 200000", rows) &&
      rows.size() == 1)
    state.counters["stacks"] = static_cast<double>(rows[0][0].number);
}

void BM_StackAutoStackByCaptureTime(benchmark::State& state) {
  StacksBenchDatabase& db = StacksBench();
  for (auto _ : state) {
    if (!db.engine.RelationManager().StackAutoStack(db.timed, CRKRelationManager::eAutoStackCaptureTime, 60, nullptr, 0,
                                                    nullptr, 0))
      state.SkipWithError("automatic stacking failed");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStacksBenchTimedFiles);
  StacksBenchCountStacks(state, db.posix);
}

// Seconds of a "YYYY:MM:DD HH:MM:SS" text; false for any other.
bool StacksBenchSeconds(const std::string& text, int64_t& seconds) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(text.c_str(), "%d:%d:%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second) != 6) return false;
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  if (!date.ok()) return false;
  seconds = std::chrono::sys_days{date}.time_since_epoch().count() * 86400LL + hour * 3600LL + minute * 60LL + second;
  return true;
}

plat::sq::BareValue StacksBenchNumber(int64_t number) {
  plat::sq::BareValue value;
  value.number = number;
  return value;
}

// One pass of the anchor, in one transaction (see the opening comment).
bool StacksBenchBarePass(plat::sq::BareRows& bare, const std::vector<std::vector<plat::sq::BareValue>>& files,
                         double span) {
  std::vector<std::vector<plat::sq::BareValue>> times, last;
  if (!bare.Execute("BEGIN IMMEDIATE; CREATE TEMP TABLE bare_files (oid INTEGER)") ||
      !bare.Insert("INSERT INTO bare_files (oid) VALUES (?1)", files) ||
      !bare.Execute("CREATE TEMP TABLE bare_old AS SELECT DISTINCT soid FROM rel_stack_elem WHERE oid IN (SELECT "
                    "oid FROM bare_files); DELETE FROM rel_stack_elem WHERE oid IN (SELECT oid FROM bare_files); "
                    "DELETE FROM rel_stack WHERE rtype = 30 AND oid IN (SELECT soid FROM bare_old) AND NOT EXISTS "
                    "(SELECT 1 FROM rel_stack_elem e WHERE e.soid = rel_stack.oid AND e.oid <> rel_stack.toid)") ||
      !bare.Select("SELECT d.oid,d.tdata FROM md_tag_data d INNER JOIN bare_files f ON d.oid = f.oid WHERE "
                   "d.tag_oid = 1039 ORDER BY d.tdata,d.oid",
                   times) ||
      !bare.Select("SELECT IFNULL(MAX(oid),0) FROM rel_stack", last) || last.size() != 1)
    return false;
  std::vector<std::vector<plat::sq::BareValue>> stacks, elements;
  std::vector<int64_t> group;
  int64_t start = 0;
  int64_t next = last[0][0].number + 1;
  auto close = [&] {
    if (group.size() >= 2) {
      stacks.push_back({StacksBenchNumber(next), StacksBenchNumber(group.front())});
      for (int64_t file : group) elements.push_back({StacksBenchNumber(next), StacksBenchNumber(file)});
      ++next;
    }
    group.clear();
  };
  for (const std::vector<plat::sq::BareValue>& row : times) {
    int64_t seconds = 0;
    if (!StacksBenchSeconds(row[1].text, seconds)) continue;
    if (!group.empty() && static_cast<double>(seconds - start) > span) close();
    if (group.empty()) start = seconds;
    group.push_back(row[0].number);
  }
  close();
  return bare.Insert("INSERT INTO rel_stack (oid,rtype,toid,state) VALUES (?1,30,?2,0)", stacks) &&
         bare.Insert("INSERT INTO rel_stack_elem (soid,oid) VALUES (?1,?2)", elements) &&
         bare.Execute("DROP TABLE bare_files; DROP TABLE bare_old; COMMIT");
}

void BM_BareAutoStackByCaptureTime(benchmark::State& state) {
  StacksBenchDatabase& db = StacksBench();
  plat::sq::BareRows bare;
  if (!bare.Open(db.posix)) {
    state.SkipWithError("cannot open the file");
    return;
  }
  std::vector<std::vector<plat::sq::BareValue>> files;
  for (UINT file : db.timed) files.push_back({StacksBenchNumber(file)});
  for (auto _ : state) {
    if (!StacksBenchBarePass(bare, files, 60)) {
      bare.Execute("ROLLBACK");
      state.SkipWithError("the plain pass failed");
      break;
    }
  }
  bare.Close();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kStacksBenchTimedFiles);
  StacksBenchCountStacks(state, db.posix);
}

}  // namespace

BENCHMARK(BM_StackGetFileStatus)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareFileStatus)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StackIsExpanded)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareIsExpanded)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StackAutoStackByCaptureTime)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareAutoStackByCaptureTime)->Unit(benchmark::kMillisecond)->Iterations(3);
