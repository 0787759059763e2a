// The category task assigning 100,000 catalogued files (1,000 of them
// version masters, the last 1,000 their versions) to one category in one
// call (the multi-category form the interactive callers use) and its Undo,
// beside the anchor: the same 100,000 (category, file) rows inserted
// into a plain table with plain SQLite calls in one transaction and deleted
// again in another, in the same run. Each figure is the median of the
// rounds. Goal: assignment and undo together within 5 times the anchor's
// insert and delete.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "bench/BenchRounds.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"

namespace {

// Builds a temporary catalogue with version relations and one empty category, then times the task
// and the plain SQLite table by turns on the same id list. The engine lives in main and is lent to
// the application object, through which the tasks run, so lending has to come before the first
// task and end before the engine closes. Each round leaves both sides as it found them, since the
// delete undoes the insert and Undo undoes Assign, which lets the next round start from the same
// state.
constexpr UINT kGroupBenchFiles = 100000;
// Twice this number must not exceed the file count, or a file would be both a master and a
// version.
constexpr UINT kGroupBenchMasters = 1000;
constexpr int kGroupBenchRounds = 5;

}  // namespace

int main() {
  testsupport::TestFolder folder;
  const std::u16string path = folder.Win(u"groups.rkd5");
  // The log and the file system are declared before the engine that gets pointers to them, so they
  // are destroyed after it.
  CTZLLogfile log;
  VXFileSystem files;
  auto engine = std::make_unique<CRKEngine5>(&log, nullptr, &files);
  engine->VXPGetProperty(1100)->SetString(CString(folder.Win(u"cache").c_str()));
  if (engine->Create(CString(path.c_str()), nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u) return 2;
  engine->Close(nullptr, 0);
  {
    // The fixture goes in through a connection of its own while the engine is closed; the scope
    // ends that connection before the engine opens the file again.
    CRKSQLite db;
    if (db.Open(path.c_str(), 1, false, true, true, 10) != 0) return 3;
    if (!testsupport::WriteCatalogFixture(db, kGroupBenchFiles, 100, 0)) return 4;
  }
  if (engine->Open(CString(path.c_str()), nullptr, 0, false, true, false) != 10001u) return 5;
  SRelationDef versions;
  versions.Name = u"Versions";
  versions.Type = eRelationVersion;
  versions.Attributes = CRKTaskGroup::kVersionMask;
  versions.Categories = {{1, CRKRelationManager::eCategoryInclude}};
  if (!engine->RelationManager().AddDef(versions)) return 8;
  // Master n gets file 99,000 + n as its version: 1 pairs with 99,001 and 1,000 with 100,000. The
  // definition is added first because its Oid is used here.
  for (UINT master = 1; master <= kGroupBenchMasters; ++master)
    if (!engine->RelationManager().CreateManualRelation(master, kGroupBenchFiles - kGroupBenchMasters + master,
                                                        versions.Oid))
      return 9;
  COrvidaApp app;
  app.LendEngineForTesting(engine.get());
  CRKGroup5 category;
  category.Name() = u"Bench";
  if (engine->AddGroup(&category, false) != 10001u) return 6;
  std::vector<UINT> ids;
  // Masters and versions are both listed, so the request itself already names every file.
  for (UINT id = 1; id <= kGroupBenchFiles; ++id) ids.push_back(id);

  plat::sq::BareRows bare;
  if (!bare.Open(folder.Posix("anchor.db")) || !bare.Execute("CREATE TABLE groupfiles (gid INTEGER, fid INTEGER)"))
    return 7;
  std::vector<std::vector<plat::sq::BareValue>> rows;
  for (UINT id : ids) {
    plat::sq::BareValue group, file;
    group.number = category.Oid();
    file.number = id;
    rows.push_back({group, file});
  }

  std::vector<double> insert, remove, assign, undo;
  size_t assigned = 0, left = 0;
  for (int round = 0; round < kGroupBenchRounds; ++round) {
    insert.push_back(bench_tools::TimeMs([&] {
      bare.Execute("BEGIN");
      bare.Insert("INSERT INTO groupfiles VALUES (?1, ?2)", rows);
      bare.Execute("COMMIT");
    }));
    // The WHERE clause matches every row but keeps SQLite from clearing the table in one step, as
    // it may for a DELETE without one; the rows are deleted singly.
    remove.push_back(bench_tools::TimeMs([&] { bare.Execute("BEGIN; DELETE FROM groupfiles WHERE gid > 0; COMMIT"); }));
    // A new task each round, so that Undo has only this round's assignment to take back.
    CRKTaskGroup task(false);
    assign.push_back(bench_tools::TimeMs([&] {
      if (!task.Assign({category.Oid()}, ids, nullptr, 0)) std::fprintf(stderr, "the assignment failed\n");
    }));
    std::vector<UINT> now;
    // Counted outside the timed calls; the printed counts are those of the last round.
    engine->GetGroupFiles(category.Oid(), now);
    assigned = now.size();
    undo.push_back(bench_tools::TimeMs([&] {
      if (!task.Undo()) std::fprintf(stderr, "the undo failed\n");
    }));
    engine->GetGroupFiles(category.Oid(), now);
    left = now.size();
  }
  const double i = bench_tools::MedianOf(insert), r = bench_tools::MedianOf(remove), a = bench_tools::MedianOf(assign),
               u = bench_tools::MedianOf(undo);
  std::printf("category task: %u files assigned to one category and undone (median of %d rounds)\n", kGroupBenchFiles,
              kGroupBenchRounds);
  std::printf("  anchor: bare SQLite insert of the rows:   %8.1f ms\n", i);
  std::printf("  anchor: bare SQLite delete of the rows:   %8.1f ms\n", r);
  std::printf("  Assign (one transaction):                 %8.1f ms (%zu files)  ratio to insert %.2f\n", a, assigned,
              a / i);
  std::printf("  Undo:                                     %8.1f ms (%zu left)   ratio to delete %.2f\n", u, left,
              u / r);
  // Sums of medians, so a slow half can be offset: 600 and 100 ms against 100 and 100 ms give 6.0
  // and 1.0 singly, but 3.5 here.
  std::printf("  Assign + Undo against insert + delete:    ratio %.2f\n", (a + u) / (i + r));
  std::printf("  goal: the last ratio at most 5\n");
  // The loan ends while the engine is still open, so the application is not left holding a closed
  // one.
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
  return 0;
}
