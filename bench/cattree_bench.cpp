// The reusable category tree on Qt's offscreen platform against bare Qt in
// the same run (ui/QtGuiAnchor.h): a catalogue of 50,000 categories in ten
// top-level branches of 5,000 children each, written straight into its
// tables; Load with counts off, which shows the top level only, painted
// once; then one branch of 5,000 opened as a user opens it (the opening
// and the expand timer's load, painted once; the timer's 100 ms wait is
// not counted: its message is sent at once). Anchors: a bare QTreeView over a QStandardItemModel adding
// the same top-level names, and one adding one branch's 5,000 names and
// opening it. Goals: the opening within 2 times its anchor, the expansion
// within 3 times its. A whole-process program: it prints its measures and
// ratios, best of three rounds each.
// ORVIDA_CATTREE_BENCH_CHILDREN sets the children per branch.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/panes/DBGroupTree.h"
#include "src/app/panes/RKGroupTreeCtrl.h"
#include "src/app/resmanager/RKResManager.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "ui/QtGuiAnchor.h"
#include "win32/Paths.h"

namespace {

using CatTreeBenchClock = std::chrono::steady_clock;
constexpr int kCatTreeBenchWidth = 400, kCatTreeBenchHeight = 600;
constexpr UINT kCatTreeBenchBranches = 10, kCatTreeBenchFirstChild = 100;

std::u16string CatTreeBenchName(const char* prefix, UINT id) { return plat::FromUtf8(prefix + std::to_string(id)); }

bool CatTreeBenchWrite(CRKSQLite& db, UINT children) {
  CSQLiteTransaction transaction(&db, true, u"CatTreeBenchWrite", __LINE__);
  if (!transaction.BeginTrans()) return false;
  testsupport::CatalogTables tables(db);
  testsupport::PutSpecialGroups(tables);
  UINT next = kCatTreeBenchFirstChild;
  for (UINT b = 0; b < kCatTreeBenchBranches; ++b) {
    const UINT branch = 4 + b;
    CRKGroup5 group = testsupport::CatalogFixtureGroup(branch, CatTreeBenchName("Branch ", branch).c_str(), 0, 0);
    for (UINT c = 0; c < children; ++c) {
      const UINT id = next++;
      group.Children().push_back(id);
      if (tables.Put(testsupport::CatalogFixtureGroup(id, CatTreeBenchName("K", id).c_str(), 0, 0, branch)) != 0)
        return false;
    }
    if (tables.Put(group) != 0) return false;
  }
  if (tables.PutHeader(0, 0, next - 1) != 0) return false;
  return transaction.Commit();
}

struct CatTreeBenchTimes {
  double openMillis = 1e18;
  double expandMillis = 1e18;
  size_t loaded = 0;
};

void CatTreeBenchRound(CatTreeBenchTimes& best) {
  CWnd host;
  host.CreateEx(0, nullptr, u"categories", WS_POPUP | WS_VISIBLE, CRect(0, 0, kCatTreeBenchWidth, kCatTreeBenchHeight),
                nullptr, 0);
  CRKGroupTreeCtrl tree(u"bench");
  tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
              CRect(0, 0, kCatTreeBenchWidth, kCatTreeBenchHeight), &host, 1);
  tree.ShowCounts(false);
  BenchGuiLetTheWindowShow();
  auto start = CatTreeBenchClock::now();
  tree.Load(false, nullptr, 0);
  tree.Invalidate(FALSE);
  tree.UpdateWindow();
  best.openMillis = std::min(best.openMillis, BenchGuiMillisSince(start));
  const HTREEITEM branch = tree.FindItemById(4);
  start = CatTreeBenchClock::now();
  tree.Expand(branch, TVE_EXPAND);
  // The expand timer's 100 ms are a wait by design, not work: its message
  // is sent at once, and the load and the paint are what is measured.
  tree.SendMessage(WM_TIMER, CRKGroupTreeCtrl::kExpandTimer, 0);
  tree.Invalidate(FALSE);
  tree.UpdateWindow();
  best.expandMillis = std::min(best.expandMillis, BenchGuiMillisSince(start));
  best.loaded = 0;
  for (HTREEITEM child = tree.GetChildItem(branch); child; child = tree.GetNextSiblingItem(child)) ++best.loaded;
  tree.DestroyWindow();
  host.DestroyWindow();
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const char* given = ::getenv("ORVIDA_CATTREE_BENCH_CHILDREN");
  const UINT children = given ? std::max<UINT>(static_cast<UINT>(std::strtoul(given, nullptr, 10)), 1) : 5000;
  testsupport::TestFolder folder;
  const std::u16string path = folder.Win(u"categories.rkd5");
  CTZLLogfile log;
  VXFileSystem files;
  auto engine = std::make_unique<CRKEngine5>(&log, nullptr, &files);
  engine->VXPGetProperty(1100)->SetString(CString(folder.Win(u"cache").c_str()));
  engine->Metabase().SetCreateLoadsToolListForTesting(false);
  engine->VXPGetProperty(CRKEngine5::eOptETPath)->SetString(CString(folder.Win(u"no-tool\\exiftool").c_str()));
  if (engine->Create(CString(path.c_str()), nullptr, 0, CRKEngine5::SCreateInfo()) != 10001u) return 2;
  engine->Close(nullptr, 0);
  {
    CRKSQLite db;
    if (db.Open(path.c_str(), 1, false, true, true, 10) != 0) return 3;
    if (!CatTreeBenchWrite(db, children)) return 4;
  }
  if (engine->Open(CString(path.c_str()), nullptr, 0, false, true, false) != 10001u) return 5;
  if (!VXSettingsStore::Instance()->Open(folder.Win(u"settings.vxs").c_str(), true, u"settings", true)) return 6;
  COrvidaApp app;
  const auto resources =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  CString error;
  if (!resources || !CRKResManager::Instance()->Load(CString(resources->c_str()), error, false)) {
    fprintf(stderr, "the resource file does not load: %s\n", plat::ToUtf8(error.view()).c_str());
    return 8;
  }
  app.SetFirstRunForTesting(false);
  app.CreateAppSettingsForTesting();
  app.LendEngineForTesting(engine.get());
  if (!app.CreateTreeModelsForTesting() || !app.GetGroupTree()) return 7;
  app.GetGroupTree()->LoadFromDB();
  const size_t nodes = app.GetGroupTree()->NodeCount();

  std::vector<std::u16string> top{u"@Builder", u"@Keywords"}, branch;
  for (UINT b = 0; b < kCatTreeBenchBranches; ++b) top.push_back(CatTreeBenchName("Branch ", 4 + b));
  for (UINT c = 0; c < children; ++c) branch.push_back(CatTreeBenchName("K", kCatTreeBenchFirstChild + c));
  CatTreeBenchTimes ours;
  double bareOpen = 1e18, bareExpand = 1e18;
  for (int round = 0; round < 3; ++round) {
    CatTreeBenchRound(ours);
    bareOpen = std::min(bareOpen, plat::ui::AnchorTreeViewExpandAndScroll(top, {}, kCatTreeBenchWidth,
                                                                           kCatTreeBenchHeight).expandMillis);
    bareExpand = std::min(bareExpand, plat::ui::AnchorTreeViewExpandAndScroll({u"Branch 4"}, branch, kCatTreeBenchWidth,
                                                                              kCatTreeBenchHeight).expandMillis);
  }
  printf("category tree, %zu categories in the model: open (top level only) %.2f ms; a branch of %zu opened %.2f ms\n",
         nodes, ours.openMillis, ours.loaded, ours.expandMillis);
  printf("bare QTreeView over QStandardItemModel: the same top level %.2f ms; one branch of %u opened %.2f ms\n", bareOpen,
         children, bareExpand);
  printf("ratio open / bare (goal at most 2): %.2f; expansion / bare (goal at most 3): %.2f\n", ours.openMillis / bareOpen,
         ours.expandMillis / bareExpand);
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
  VXSettingsStore::Instance()->Close();
  plat::ui::StopGui();
  return 0;
}
