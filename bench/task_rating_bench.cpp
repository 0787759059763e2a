// The rating task rating 100,000 catalogued files with option 71 (propagate
// to versions) on, one file in ten the master of a version, and its Undo
// giving every file its earlier rating back, beside the anchor: the same
// 100,000 rows updated with plain SQLite calls (one prepared upsert per row)
// in one transaction in a plain table of their own, and updated back in a
// second, in the same run. Each figure is the median of the rounds.
// Goal: the rating and its undo within 5 times the anchor's two passes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "bench/BenchGui.h"
#include "bench/BenchRounds.h"
#include "dll/engine/tests/support/SetFileValuesTestSupport.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/tasks/RKTasksMetabase.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"

namespace {

constexpr UINT kRatingBenchFiles = 100000, kRatingBenchFolders = 100;
constexpr UINT kRatingBenchEvery = 10;  // one file in ten is a master
constexpr int kRatingBenchRounds = 3;

// One definition of versions that ratings follow; file n (n mod 10 = 1)
// is the master of file n + 1.
bool RatingBenchLink(CRKEngine5& engine) {
  if (engine.DB().Execute(u"DELETE FROM rel_def") != 0) return false;
  SRelationDef def;
  def.Name = u"Versions";
  def.Type = eRelationVersion;
  def.Flags = SRelationDef::eFlagEnabled;
  def.Seq = 1;
  def.Attributes = 0x4000;
  def.Verbs = eVerbThumbnail;
  if (!engine.RelationManager().AddDef(def)) return false;
  CSQLiteTransaction transaction(&engine.DB(), false, u"bench links", __LINE__);
  if (!transaction.BeginTrans()) return false;
  CRKSQLite::CStatement statement(&engine.DB());
  if (statement.Prepare(u"INSERT INTO rel_rel (moid,loid,def,rtype,man) VALUES (?1,?2,?3,?4,0)") != 0) return false;
  for (UINT master = 1; master + 1 <= kRatingBenchFiles; master += kRatingBenchEvery) {
    statement.Reset();
    statement.BindInt(1, master);
    statement.BindInt(2, master + 1);
    statement.BindInt(3, def.Oid);
    statement.BindInt(4, eRelationVersion);
    if (statement.Execute() != 0) return false;
  }
  if (!transaction.Commit()) return false;
  engine.RelationManager().Open();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  testsupport::TestFolder folder;
  const std::u16string path = folder.Win(u"rating.rkd5");
  CTZLLogfile log;
  VXFileSystem files;
  auto engine = std::make_unique<CRKEngine5>(&log, nullptr, &files);
  engine->VXPGetProperty(1100)->SetString(CString(folder.Win(u"cache").c_str()));
  engine->Metabase().SetCreateLoadsToolListForTesting(false);
  if (engine->Create(CString(path.c_str()), nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u) return 2;
  engine->Close(nullptr, 0);
  {
    CRKSQLite db;
    if (db.Open(path.c_str(), 1, false, true, true, 10) != 0) return 3;
    if (!testsupport::WriteCatalogFixture(db, kRatingBenchFiles, kRatingBenchFolders, 0, {})) return 4;
  }
  if (engine->Open(CString(path.c_str()), nullptr, 0, false, true, false) != 10001u) return 5;
  // The workers stay idle: what is measured is the task's own work.
  engine->UpdateQueue().Enable(false);
  const std::vector<sfvtest::TagSpec>& tags = sfvtest::Tags();
  // The store's rating tag, as a load from the tool's tag list makes it.
  if (engine->Metabase().GetTagOid(mbslot::kRating) == 0)
    sfvtest::PutTags(*engine, {tags[sfvtest::kRating - 1], tags[sfvtest::kLabel - 1]});
  if (engine->Metabase().GetTagOid(mbslot::kRating) == 0) return 11;
  if (!RatingBenchLink(*engine)) return 6;
  engine->VXPGetProperty(71)->SetInt(1);
  std::vector<UINT> all;
  for (UINT id = 1; id <= kRatingBenchFiles; ++id) all.push_back(id);
  // Every file starts rated 1, so that the rating and its undo each write every row.
  if (!engine->Metabase().SetRating(all, 1)) return 7;

  COrvidaApp app;
  app.LendEngineForTesting(engine.get());

  plat::sq::BareBlobTable plain;
  if (!plain.Open(folder.Posix("plain.db"), "ratings", true)) return 8;
  const auto plainPass = [&](double rating) {
    if (!plain.Begin()) return false;
    for (UINT id : all)
      if (!plain.Set(id, &rating, sizeof rating)) return false;
    return plain.Commit();
  };
  if (!plainPass(1)) return 9;

  // The masters alone are given: the task adds their versions.
  std::vector<UINT> given;
  for (UINT id = 1; id <= kRatingBenchFiles; ++id)
    if (id % kRatingBenchEvery != 2) given.push_back(id);
  std::vector<double> anchor, rate, undo;
  bool ok = true;
  for (int round = 0; round < kRatingBenchRounds; ++round) {
    anchor.push_back(bench_tools::TimeMs([&] { ok = plainPass(3) && plainPass(1) && ok; }));
    CRKTaskMetabaseRating task(false);
    rate.push_back(bench_tools::TimeMs([&] { ok = task.SetRating(given, 3) && ok; }));
    ok = task.UndoRecords().size() == kRatingBenchFiles && ok;
    undo.push_back(bench_tools::TimeMs([&] { ok = task.Undo() && ok; }));
  }
  // What the store's own list write costs of it: every file to 3 and back.
  std::vector<double> store;
  for (int round = 0; round < kRatingBenchRounds; ++round)
    store.push_back(bench_tools::TimeMs(
        [&] { ok = engine->Metabase().SetRating(all, 3) && engine->Metabase().SetRating(all, 1) && ok; }));
  double after = 0;
  engine->Metabase().GetRating(kRatingBenchFiles, after);
  const double a = bench_tools::MedianOf(anchor), r = bench_tools::MedianOf(rate), u = bench_tools::MedianOf(undo);
  std::printf("rating task over %u files, %u of them versions, option 71 on (median of %d rounds)%s\n",
              kRatingBenchFiles, kRatingBenchFiles / kRatingBenchEvery, kRatingBenchRounds,
              ok && after == 1 ? "" : "  FAILED: a pass did not succeed");
  std::printf("  anchor: bare SQLite upsert of every row, twice, one transaction each: %8.1f ms\n", a);
  std::printf("  SetRating:                                                       %8.1f ms\n", r);
  std::printf("  Undo:                                                            %8.1f ms\n", u);
  std::printf("  SetRating + Undo:                                                %8.1f ms  ratio %.2f\n", r + u,
              (r + u) / a);
  std::printf("  (of which the store's SetRating of every file and back alone:     %8.1f ms  ratio %.2f)\n",
              bench_tools::MedianOf(store), bench_tools::MedianOf(store) / a);
  std::printf("  goal: the ratio at most 5\n");
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
  return ok ? 0 : 10;
}
