// The relation questions the file window asks of every file it draws: the
// relation state (GetFileStatus), the colour (GetDominantColor) and the
// stand-in for thumbnails (GetVerbFile), for 100,000 files over 20,000
// links, each beside a plain SQLite query prepared once and run per file
// over the same rows of the same file (the BM_Bare... runs).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKRelationManager.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "testsupport/TestFolder.h"

namespace {

// Tied to the link count: the last link, k = 19999, joins files 99996 and 99997, so the file count
// must stay at least five times the link count for every linked file to be asked about.
constexpr UINT kRelationBenchFiles = 100000;
constexpr UINT kRelationBenchLinks = 20000;

// One database for the run: a version and a buddy definition (both
// enabled, showing their colour, verb 1), and master 5k+1 linked to 5k+2,
// every other link a version, every fourth made by hand.
struct RelationBenchDatabase {
  RelationBenchDatabase() : path(folder.Win(u"relations.db")), posix(folder.Posix("relations.db")) {
    if (engine.DB().Create(path.c_str(), 1, true, true, true) != 0 || !engine.RelationManager().Create()) {
      std::fprintf(stderr, "cannot create the relation tables\n");
      std::abort();
    }
    CRKRelationManager& manager = engine.RelationManager();
    UINT defs[2] = {};
    for (int i = 0; i < 2; ++i) {
      SRelationDef def;
      def.Name = i == 0 ? u"Versions" : u"Buddies";
      def.Type = i == 0 ? eRelationVersion : eRelationBuddy;
      // The bare colour and verb queries sort by seq descending, so the buddy definition (11)
      // would outrank the version one (10). No file here has both, as each link uses two files of
      // its own.
      def.Seq = 10 + i;
      def.Flags = SRelationDef::eFlagEnabled | SRelationDef::eFlagShowColor;
      def.Verbs = eVerbThumbnail;
      def.Color = i == 0 ? 0x0000FF : 0x00FF00;
      if (!manager.AddDef(def)) std::abort();
      defs[i] = def.Oid;
    }
    // One transaction holds all the inserts; without it SQLite would commit each of the 20,000
    // rows on its own and the setup would crawl.
    CSQLiteTransaction transaction(&engine.DB(), false, u"RelationBenchDatabase", __LINE__);
    CRKSQLite::CStatement insert(&engine.DB());
    if (!transaction.BeginTrans(false, false) ||
        insert.Prepare(u"INSERT INTO rel_rel (moid,loid,def,rtype,man) VALUES (?1,?2,?3,?4,?5)") != 0)
      std::abort();
    for (UINT k = 0; k < kRelationBenchLinks; ++k) {
      // Odd k never divides by 4, so only versions are marked as made by hand: k = 0 links 1 to 2
      // as a manual version, k = 1 links 6 to 7 as a buddy, k = 2 links 11 to 12 as a version not
      // made by hand.
      const bool version = k % 2 == 0;
      insert.BindInt(1, 5 * k + 1);
      insert.BindInt(2, 5 * k + 2);
      insert.BindInt(3, defs[version ? 0 : 1]);
      insert.BindInt(4, version ? eRelationVersion : eRelationBuddy);
      insert.BindInt(5, k % 4 == 0 ? 1 : 0);
      if (insert.Execute() != 0) std::abort();
    }
    insert.Finalize();
    if (!transaction.Commit()) std::abort();
    // Opened only after the commit, because the links went in by plain SQL and not through the
    // manager.
    manager.Open();
  }

  // Must stay the first member: path and posix are initialised from it, and members are built in
  // declaration order. In reverse order, the engine is destroyed before the folder that holds its
  // database.
  testsupport::TestFolder folder;
  std::u16string path;
  std::string posix;
  CRKEngine5 engine;
};

// Built on the first call and shared by every run after it. Both helpers call it ahead of their
// timed loop, so the setup is in no figure.
RelationBenchDatabase& RelationBench() {
  static RelationBenchDatabase database;
  return database;
}

// Takes any callable that returns a number for a manager and a file id. The sum goes to
// DoNotOptimize so that the compiler cannot drop the calls.
template <typename Ask>
void RelationBenchAskEveryFile(benchmark::State& state, Ask ask) {
  RelationBenchDatabase& db = RelationBench();
  for (auto _ : state) {
    UINT answered = 0;
    for (UINT file = 1; file <= kRelationBenchFiles; ++file) answered += ask(db.engine.RelationManager(), file);
    benchmark::DoNotOptimize(answered);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRelationBenchFiles);
}

void RelationBenchBare(benchmark::State& state, const char* sql) {
  RelationBenchDatabase& db = RelationBench();
  plat::sq::BarePreparedLookup lookup;
  if (!lookup.Open(db.posix, sql)) {
    state.SkipWithError("cannot prepare the query");
    // SkipWithError only marks the run as failed and does not leave the function, so the return is
    // needed to keep an unopened lookup out of the loop.
    return;
  }
  for (auto _ : state) {
    int64_t rows = 0;
    for (UINT file = 1; file <= kRelationBenchFiles; ++file) rows += lookup.Rows(file);
    benchmark::DoNotOptimize(rows);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRelationBenchFiles);
}

void BM_RelationFileStatus(benchmark::State& state) {
  RelationBenchAskEveryFile(state, [](CRKRelationManager& manager, UINT file) {
    UINT status = 0;
    return manager.GetFileStatus(file, status) ? status : 0u;
  });
}

void BM_BareFileStatus(benchmark::State& state) {
  // The leading 1 or 2 tells whether the file is the moid or the loid of the link, so UNION keeps
  // both sides apart.
  RelationBenchBare(state,
                    "SELECT DISTINCT 1, man FROM rel_rel WHERE moid = ?1 and rtype = 20 UNION SELECT DISTINCT 2, man "
                    "FROM rel_rel WHERE loid = ?1 and rtype = 20");
}

void BM_RelationDominantColor(benchmark::State& state) {
  RelationBenchAskEveryFile(state, [](CRKRelationManager& manager, UINT file) {
    UINT color = 0;
    return manager.GetDominantColor(file, color) ? 1u : 0u;
  });
}

void BM_BareDominantColor(benchmark::State& state) {
  // ORDER BY and LIMIT apply to the whole UNION, so a file gives at most one row, the one with the
  // highest seq.
  RelationBenchBare(state,
                    "SELECT DISTINCT rd.oid,rd.seq FROM rel_rel rr INNER JOIN rel_def rd ON rr.def = rd.oid WHERE "
                    "rd.Flags & 2 AND moid = ?1 UNION SELECT DISTINCT rd.oid,rd.seq FROM rel_rel rr INNER JOIN "
                    "rel_def rd ON rr.def = rd.oid WHERE rd.Flags & 2 AND loid = ?1 ORDER BY rd.seq DESC LIMIT 1");
}

void BM_RelationVerbFile(benchmark::State& state) {
  RelationBenchAskEveryFile(
      state, [](CRKRelationManager& manager, UINT file) { return manager.GetVerbFile(file, eVerbThumbnail); });
}

// What the verb cache saves: the master's links read for each file.
void BM_BareVerbFile(benchmark::State& state) {
  // Asks only for the moid side, so at most 20,000 of the 100,000 files, those numbered 5k+1, can
  // return a row.
  RelationBenchBare(state,
                    "SELECT rr.loid,rd.verbs FROM rel_rel rr INNER JOIN rel_def rd ON rr.def = rd.oid WHERE rd.Flags "
                    "& 1 AND rr.moid = ?1 ORDER BY rd.seq DESC,rr.rowid");
}

}  // namespace

// Three fixed iterations make 300,000 questions per benchmark.
BENCHMARK(BM_RelationFileStatus)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareFileStatus)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RelationDominantColor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareDominantColor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RelationVerbFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareVerbFile)->Unit(benchmark::kMillisecond)->Iterations(3);
