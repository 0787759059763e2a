// The Media & Folders client on Qt's offscreen platform selecting the drive
// of a catalogue of 100,000 files in 1,000 folders (ten top-level folders
// of 99 sub-folders each, 100 files in every folder): from the click on the
// drive's item to the file window holding every file, grouped along the
// tree at all levels (the tree's and the client's coalescing delays of 100
// and 250 ms left out: the reload runs as their timer runs it); against the
// same run's bare engine calls that collect the same file ids folder by
// folder (GetFolder of each, its files copied into a plain vector of its
// own). Goal: the reload within 3 times the bare collection. A
// whole-process program: it prints its measures and the ratio of the best
// of five rounds each, and the first round apart (the engine keeps no
// sort keys of the names yet).
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/dbview/ViewWndClientFolders.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/panes/DBFolderTree.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/dbview/FoldersClientTestSupport.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"

namespace {

using FoldersBenchClock = std::chrono::steady_clock;
constexpr int kFoldersBenchRounds = 5;

int FoldersBenchOpen(const testsupport::TestFolder& folder, const foldersclienttest::Catalogue& catalogue,
                     CTZLLogfile& log, VXFileSystem& files, std::unique_ptr<CRKEngine5>& engine, COrvidaApp& app) {
  const std::u16string path = folder.Win(u"folders.rkd5");
  engine = std::make_unique<CRKEngine5>(&log, nullptr, &files);
  engine->VXPGetProperty(1100)->SetString(CString(folder.Win(u"cache").c_str()));
  engine->Metabase().SetCreateLoadsToolListForTesting(false);
  engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(folder.Win(u"no-tool\\exiftool").c_str()));
  if (engine->Create(CString(path.c_str()), nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u) return 2;
  engine->Close(nullptr, 0);
  {
    CRKSQLite db;
    if (db.Open(path.c_str(), 1, false, true, true, 10) != 0) return 3;
    CSQLiteTransaction transaction(&db, true, u"FoldersBench", __LINE__);
    testsupport::CatalogTables tables(db);
    if (!transaction.BeginTrans() || !catalogue.Write(tables) || !transaction.Commit()) return 4;
  }
  if (engine->Open(CString(path.c_str()), nullptr, 0, false, true, false) != 10001u) return 5;
  if (!VXSettingsStore::Instance()->Open(folder.Win(u"settings.vxs").c_str(), true, u"settings", true)) return 6;
  const auto resources =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  CString error;
  if (!resources || !CRKResManager::Instance()->Load(CString(resources->c_str()), error, false)) return 8;
  app.SetFirstRunForTesting(false);
  app.CreateAppSettingsForTesting();
  app.LendEngineForTesting(engine.get());
  if (!app.CreateTreeModelsForTesting() || !app.GetFolderTree()) return 7;
  app.GetFolderTree()->InnerLoadFromDB();
  return 0;
}

// The bare collection: every folder below the drive's top-level folders,
// read by id, its files copied into a vector of its own.
double FoldersBenchBare(CRKEngine5& engine, size_t& collected) {
  const auto start = FoldersBenchClock::now();
  std::vector<UINT> tops;
  engine.GetTopFolders(tops, u"C:", ULONG(0));
  std::vector<std::vector<UINT>> perFolder;
  std::function<void(UINT)> walk = [&](UINT id) {
    CRKFolder5 folder;
    if (engine.GetFolder(id, &folder) != 10001u) return;
    perFolder.emplace_back(folder.Files().begin(), folder.Files().end());
    for (UINT child : folder.Children()) walk(child);
  };
  for (UINT top : tops) walk(top);
  const double millis = BenchGuiMillisSince(start);
  collected = 0;
  for (const auto& files : perFolder) collected += files.size();
  return millis;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  testsupport::TestFolder folder;
  std::filesystem::create_directories(folder.Posix("photos"));
  const foldersclienttest::Catalogue catalogue(folder, {{10, 99}, 100, 0, 0});
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine;
  COrvidaApp app;
  if (const int failed = FoldersBenchOpen(folder, catalogue, log, files, engine, app)) {
    std::fprintf(stderr, "the catalogue does not open (step %d)\n", failed);
    return failed;
  }
  CWnd host;
  host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1200, 800), nullptr, 0);
  AfxSetMainWnd(&host);
  {
    CViewWndClientFolders client(nullptr);
    client.CreateEx(0, nullptr, u"folders", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1200, 800), &host, 1);
    while (!client.Tree() || client.Tree()->GetNodeItemCount() == 0) BenchGuiLetTheWindowShow();
    VXFileWnd::CProperties& settings = client.GetContainer()->GetFileWnd()->GetSettings();
    settings.VXPGetProperty(VXFileWnd::CProperties::ePropShowGroups)->SetBool(true);
    settings.VXPGetProperty(VXFileWnd::CProperties::ePropGroupLevels)->SetInt(0);
    settings.VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(0);
    CDBTreeWndTreeCtrl& tree = *client.Tree();
    const HTREEITEM drive = tree.FindItemByNode(app.GetFolderTree()->FindDrive(u"C:"));
    const HTREEITEM other = tree.FindItemByNode(app.GetFolderTree()->GetRoot());
    BenchGuiLetTheWindowShow();
    double best = 1e300, bestBare = 1e300, bestBuild = 1e300, first = 0;
    size_t shown = 0, collected = 0;
    for (int round = 0; round < kFoldersBenchRounds; ++round) {
      tree.SelectItem(other);
      client.GetContainer()->Clear();
      const auto start = FoldersBenchClock::now();
      tree.SelectItem(drive);
      client.ReloadFileWnd(false);
      const double took = BenchGuiMillisSince(start);
      if (round == 0) first = took;
      best = std::min(best, took);
      CBitVector all;
      client.GetContainer()->GetAllFiles(all, false);
      shown = all.Count();
      bestBare = std::min(bestBare, FoldersBenchBare(*engine, collected));
      const auto built = FoldersBenchClock::now();
      std::unique_ptr<CRKFileGroup> group(
          client.BuildFileGroup(nullptr, app.GetFolderTree()->FindDrive(u"C:"), 0, true, 0, 0, nullptr));
      bestBuild = std::min(bestBuild, BenchGuiMillisSince(built));
    }
    printf("Media & Folders client, drive of %u files in %zu folders, grouped at all levels: click to loaded file "
           "window %.2f ms (%zu files shown)\n",
           catalogue.FileCount(), catalogue.Folders().size(), best, shown);
    printf("the first click, the names' sort keys made as the groups load: %.1f ms\n", first);
    printf("of which the tree of groups alone (BuildFileGroup): %.3f ms\n", bestBuild);
    printf("bare engine collection of the same ids folder by folder: %.3f ms (%zu ids)\n", bestBare, collected);
    printf("ratio reload / bare collection (goal at most 3): %.2f; groups alone / bare collection: %.2f\n",
           best / bestBare, bestBuild / bestBare);
  }
  AfxSetMainWnd(nullptr);
  host.DestroyWindow();
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
  VXSettingsStore::Instance()->Close();
  plat::ui::StopGui();
  return 0;
}
