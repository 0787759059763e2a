// The Categories client on Qt's offscreen platform reloading one category
// of 100,000 files (the category Big, whose 200 sub-categories hold 500
// files each) into its file window: once with the file window's groups
// hidden (the full set through the catalogue's category cache, one flat
// group) and once with them shown (Big's own files and one group per
// sub-category, each computed past the cache); from the category selected
// to the file window holding every file (the tree's and the client's
// coalescing delays left out: the reload runs as their timer runs it).
// Anchor, in the same run: a plain CRKGroup5::Calculate of Big past the
// cache into a bit set. Goal: each reload within 1.5 times the anchor.
// The group the client builds (AddCategoryFiles alone, without the file
// window's load) is measured beside it. A whole-process program: it
// prints the best of five rounds of each and the ratios.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "src/app/dbview/ViewWndClientGroups.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainer.h"
#include "src/app/panes/DBGroupTree.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/panes/TreeModelsTestSupport.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using CategoriesBenchClock = std::chrono::steady_clock;
constexpr int kCategoriesBenchRounds = 5;
constexpr UINT kCategoriesBenchFiles = 100000;
constexpr UINT kCategoriesBenchChildren = 200;

// Big with its sub-categories, and Small (one file) to select in between.
bool CategoriesBenchAdd(CRKEngine5& engine, UINT& big, UINT& small) {
  CSQLiteTransaction transaction(&engine.DB(), true, u"CategoriesBench", __LINE__);
  if (!transaction.BeginTrans()) return false;
  CRKGroup5 top;
  top.Name() = u"Big";
  if (engine.AddGroup(&top, false) != 10001u) return false;
  big = top.Oid();
  const UINT per = kCategoriesBenchFiles / kCategoriesBenchChildren;
  for (UINT i = 0; i < kCategoriesBenchChildren; ++i) {
    CRKGroup5 child;
    child.Name() = (u"Sub-" + plat::FromUtf8(std::to_string(i + 1))).c_str();
    child.Parent() = big;
    for (UINT file = i * per + 1; file <= (i + 1) * per; ++file) child.Files().Set(file, kCategoriesBenchFiles + 1);
    if (engine.AddGroup(&child, false) != 10001u) return false;
  }
  CRKGroup5 other;
  other.Name() = u"Small";
  other.Files().Set(1, kCategoriesBenchFiles + 1);
  if (engine.AddGroup(&other, false) != 10001u) return false;
  small = other.Oid();
  return transaction.Commit();
}

int CategoriesBenchOpen(const testsupport::TestFolder& folder, CTZLLogfile& log, VXFileSystem& files,
                        std::unique_ptr<CRKEngine5>& engine, COrvidaApp& app, UINT& big, UINT& small) {
  engine = treemodelstest::OpenWrittenCatalogue(&log, &files, folder, u"categories", [](CRKSQLite& db) {
    return testsupport::WriteCatalogFixture(db, kCategoriesBenchFiles, 1);
  });
  if (!engine) return 2;
  if (!CategoriesBenchAdd(*engine, big, small)) return 3;
  if (!VXSettingsStore::Instance()->Open(folder.Win(u"settings.vxs").c_str(), true, u"settings", true)) return 4;
  const auto resources =
      plat::ToWindowsPath(testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5/resources/orvida5res.xml");
  CString error;
  if (!resources || !CRKResManager::Instance()->Load(CString(resources->c_str()), error, false)) return 5;
  app.SetFirstRunForTesting(false);
  app.CreateAppSettingsForTesting();
  app.LendEngineForTesting(engine.get());
  if (!app.CreateTreeModelsForTesting() || !app.GetGroupTree()) return 6;
  app.GetGroupTree()->LoadFromDB();
  return 0;
}

double CategoriesBenchPlain(CRKEngine5& engine, UINT big, UINT& count) {
  const auto start = CategoriesBenchClock::now();
  CRKGroup5 group;
  CBitVector bits;
  if (engine.GetGroup(big, &group) == 10001u) group.Calculate(engine.Catalog(), bits, true);
  const double millis = BenchGuiMillisSince(start);
  count = bits.Count();
  return millis;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  testsupport::TestFolder folder;
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine;
  COrvidaApp app;
  UINT big = 0, small = 0;
  if (const int failed = CategoriesBenchOpen(folder, log, files, engine, app, big, small)) {
    std::fprintf(stderr, "the catalogue does not open (step %d)\n", failed);
    return failed;
  }
  CWnd host;
  host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1200, 800), nullptr, 0);
  AfxSetMainWnd(&host);
  {
    CViewWndClientGroups client(nullptr);
    client.CreateEx(0, nullptr, u"categories", WS_CHILD | WS_VISIBLE, CRect(0, 0, 1200, 800), &host, 1);
    while (!client.Tree() || client.Tree()->GetCount() == 0) BenchGuiLetTheWindowShow();
    VXFileWnd::CProperties& settings = client.GetContainer()->GetFileWnd()->GetSettings();
    settings.VXPGetProperty(VXFileWnd::CProperties::ePropGroupLevels)->SetInt(0);
    settings.VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(0);
    CViewPaneGroupTreeCtrl& tree = *client.Tree();
    BenchGuiLetTheWindowShow();
    double best[2] = {1e300, 1e300}, bestBuild[2] = {1e300, 1e300}, bestPlain = 1e300;
    size_t shown[2] = {0, 0};
    size_t groups = 0;
    UINT calculated = 0;
    for (int round = 0; round < kCategoriesBenchRounds; ++round) {
      for (int grouped = 0; grouped < 2; ++grouped) {
        settings.VXPGetProperty(VXFileWnd::CProperties::ePropShowGroups)->SetBool(grouped != 0);
        tree.SelectGroups({small});
        client.ReloadFileWnd(false);
        const auto start = CategoriesBenchClock::now();
        tree.SelectGroups({big});
        client.ReloadFileWnd(false);
        best[grouped] = std::min(best[grouped], BenchGuiMillisSince(start));
        CBitVector all;
        client.GetContainer()->GetAllFiles(all, false);
        shown[grouped] = all.Count();
        const VXGroupBase* group = client.GetContainer()->GetFileWnd()->GetFileGroup();
        if (grouped && group) groups = group->Children().size();
        const auto built = CategoriesBenchClock::now();
        CRKFileGroup root;
        client.AddCategoryFiles(&root, true, big, grouped != 0, 0, nullptr);
        bestBuild[grouped] = std::min(bestBuild[grouped], BenchGuiMillisSince(built));
      }
      bestPlain = std::min(bestPlain, CategoriesBenchPlain(*engine, big, calculated));
    }
    printf("Categories client, a category of %u files in %u sub-categories: select to loaded file window\n",
           kCategoriesBenchFiles, kCategoriesBenchChildren);
    printf("  groups hidden: %.2f ms (%zu files shown)\n", best[0], shown[0]);
    printf("  groups shown: %.2f ms (%zu files shown in %zu groups)\n", best[1], shown[1], groups);
    printf("of which the group alone (AddCategoryFiles): groups hidden %.3f ms, groups shown %.3f ms\n", bestBuild[0],
           bestBuild[1]);
    printf("anchor, plain CRKGroup5::Calculate of the category past the cache: %.3f ms (%u files)\n", bestPlain,
           calculated);
    printf("ratio groups hidden / anchor: %.2f; groups shown / anchor: %.2f (goal at most 1.5)\n", best[0] / bestPlain,
           best[1] / bestPlain);
    printf("ratio of the group alone / anchor: groups hidden %.2f, groups shown %.2f\n", bestBuild[0] / bestPlain,
           bestBuild[1] / bestPlain);
  }
  AfxSetMainWnd(nullptr);
  host.DestroyWindow();
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
  VXSettingsStore::Instance()->Close();
  plat::ui::StopGui();
  return 0;
}
