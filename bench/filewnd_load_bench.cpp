// The file window loading a folder tree of 100,000 catalogued files in
// 1,000 folders, sorted by name, flat and grouped, beside the anchor: the
// same ids and names read with plain SQLite calls from a table of their
// own in the same file, then put in name order with std::sort, in the same
// run. Each figure is the median of the rounds, on Qt's offscreen platform.
// Goal: each load within 3 times the anchor.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "bench/BenchGui.h"
#include "bench/FileWndBenchSettings.h"
#include "bench/BenchRounds.h"
#include "bench/FileWndBenchCatalogue.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKSortDefinition.h"
#include "sq/BareSqliteAnchor.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "win32/TextConv.h"

namespace {

// The file count must divide evenly by the folder count, here 100 files each: main fills the
// folders by integer division, so a remainder would leave files out of the tree that the anchor
// still reads. It must also stay below 100003, the modulus in LoadBenchName, or names would start
// to repeat.
constexpr UINT kLoadBenchFiles = 100000, kLoadBenchFolders = 1000;
constexpr int kLoadBenchRounds = 5;

// Scattered against the ids, so that the sort has work to do.
std::u16string LoadBenchName(UINT id) {
  // Id 1 gives IMG_7919.jpg, id 2 IMG_15838.jpg, and id 13 wraps round to IMG_2944.jpg (102947 -
  // 100003). As 100003 is prime and larger than the highest id, no two ids share a name. The cast
  // keeps the product from wrapping at 32 bits if the file count is raised.
  return u"IMG_" + plat::FromUtf8(std::to_string((static_cast<unsigned long long>(id) * 7919u) % 100003u)) + u".jpg";
}

class LoadBenchGroup : public CRKFileGroup {
 public:
  explicit LoadBenchGroup(int id) {
    ID() = id;
    Oid() = static_cast<UINT>(id);
    m_strName = CString(u"F") + CString(plat::FromUtf8(std::to_string(id)).c_str());
  }
};

// The least a window needs from its container: the lock is merely remembered, and a reload request
// does nothing, so loads come only from the calls main times.
class LoadBenchHost : public CWnd, public VXFileWndContainerBase {
 public:
  void SetLocked(bool value) override { locked = value; }
  bool IsLocked() const override { return locked; }
  void ReloadFileWnd(bool) override {}
  VXFileWndDatabaseView* GetDatabaseView() override { return nullptr; }
  bool locked = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  testsupport::TestFolder folder;
  // Both callbacks take their names from LoadBenchName, so the window and the anchor sort
  // identical data.
  FileWndBenchCatalogue catalogue(folder, u"load.rkd5", kLoadBenchFiles, kLoadBenchFolders,
      [](CRKCatFile5& file) { file.Properties().Name = LoadBenchName(file.Oid()).c_str(); },
      [](CRKSQLite& db) {
        // One prepared insert: a script of 100,000 statements is read again from each one on.
        if (db.Execute(u"CREATE TABLE bench_names (name TEXT, id INTEGER); BEGIN;") != 0) return false;
        {
          // The inner block ends the statement's life before COMMIT runs. The surrounding
          // transaction spares SQLite a commit for each row.
          CRKSQLite::CStatement insert(&db);
          if (insert.Prepare(u"INSERT INTO bench_names VALUES (?1, ?2)") != 0) return false;
          for (UINT id = 1; id <= kLoadBenchFiles; ++id) {
            insert.BindString(1, LoadBenchName(id).c_str());
            insert.BindInt(2, id);
            if (insert.Execute() != 0) return false;
          }
        }
        return db.Execute(u"COMMIT;") == 0;
      });
  if (!catalogue.Opened()) return 2;
  CRKEngine5* engine = &catalogue.Engine();
  CRKSortDefinition byName;
  byName.Data().name = u"By name";
  byName.Data().flags = CRKSortDefinition::eFlagDefault;
  byName.Data().keys.push_back({CRKSortDefinition::eKeyFileNameLogical, CRKSortDefinition::eAscending});
  engine->SetSortDefinitions({&byName}, 0);

  if (!FileWndBenchOpenSettings(folder)) return 7;
  COrvidaApp app;
  FileWndBenchPrepareApp(app);
  app.LendEngineForTesting(engine);
  LoadBenchHost host;
  if (!host.CreateEx(0, nullptr, u"Host", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 1280, 900), nullptr, 0)) return 8;
  {
    // This block destroys the window before the host window goes and the engine is closed below.
    VXFileWnd window(3, &host);
    if (!window.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1200, 860), &host, 100)) return 9;
    window.GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(0);
    BenchGuiLetTheWindowShow();

    LoadBenchGroup tree(1);
    // Ids run on from folder to folder: group 2 holds files 1 to 100, group 3 holds 101 to 200,
    // and group 1001 ends at 100,000. Group id 1 is taken by the root, hence f + 2.
    UINT next = 1;
    for (UINT f = 0; f < kLoadBenchFolders; ++f) {
      auto* child = new LoadBenchGroup(static_cast<int>(f + 2));
      std::vector<UINT> ids;
      for (UINT i = 0; i < kLoadBenchFiles / kLoadBenchFolders; ++i) ids.push_back(next++);
      child->SetFiles(ids, 100.0);
      tree.AddChild(child, true);
    }

    plat::sq::BareQuery bare;
    if (!bare.Open(folder.Posix("load.rkd5"))) return 10;
    std::vector<double> anchor, flat, grouped;
    size_t anchorRows = 0, flatItems = 0, groupedItems = 0;
    for (int round = 0; round < kLoadBenchRounds; ++round) {
      anchor.push_back(bench_tools::TimeMs([&] {
        std::vector<std::pair<std::u16string, int64_t>> rows;
        // The condition names no column, so it filters nothing out.
        bare.Read("SELECT name, id FROM bench_names WHERE ?1 >= 0", 0, rows);
        // Pairs compare by name first; the id would only settle equal names.
        std::sort(rows.begin(), rows.end());
        anchorRows = rows.size();
      }));
      // The two loads differ only in the third argument, true for flat and false for grouped. Each
      // item count is read straight after its own load, outside the timing.
      flat.push_back(
          bench_tools::TimeMs([&] { window.LoadGroup(&tree, VXFileWnd::eKindFolder, true, 1, false, false); }));
      flatItems = window.GetItems().size();
      grouped.push_back(
          bench_tools::TimeMs([&] { window.LoadGroup(&tree, VXFileWnd::eKindFolder, false, 1, false, false); }));
      groupedItems = window.GetItems().size();
    }
    std::vector<double> sortOnly;
    for (int round = 0; round < kLoadBenchRounds; ++round) {
      std::vector<VXFileWnd::SResultEntry> entries;
      // Refilled in id order before each timing, so that no round is handed the list an earlier
      // one sorted.
      for (UINT id = 1; id <= kLoadBenchFiles; ++id) entries.emplace_back(100.0, id);
      sortOnly.push_back(bench_tools::TimeMs([&] { window.SortResults(entries, 1); }));
    }
    const double a = bench_tools::MedianOf(anchor), f = bench_tools::MedianOf(flat), g = bench_tools::MedianOf(grouped);
    // Timed in rounds of its own, not inside the loads, so it is a guide to their share and not an
    // exact part of either figure.
    std::printf("  (of which the engine's sort of all files alone: %.1f ms)\n", bench_tools::MedianOf(sortOnly));
    std::printf("filewnd load of %u files in %u folders, sorted by name (median of %d rounds)\n", kLoadBenchFiles,
                kLoadBenchFolders, kLoadBenchRounds);
    std::printf("  anchor: bare SQLite read of ids and names + std::sort: %8.1f ms (%zu rows)\n", a, anchorRows);
    std::printf("  LoadGroup flat:                                       %8.1f ms (%zu items)  ratio %.2f\n", f,
                flatItems, f / a);
    std::printf("  LoadGroup grouped:                                    %8.1f ms (%zu items)  ratio %.2f\n", g,
                groupedItems, g / a);
    // The goal is printed, not enforced: the exit code is 0 whatever the ratios, and the other
    // codes mark a setup step that failed.
    std::printf("  goal: each ratio at most 3\n");
  }
  host.DestroyWindow();
  // The app gives up the engine before it is closed, so it is not left holding a closed one.
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
  return 0;
}
