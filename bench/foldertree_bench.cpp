// The reusable folder tree on Qt's offscreen platform against bare Qt in the
// same run (ui/QtGuiAnchor.h): Load of 100,000 folders (one root folder
// with 99,999 sub-folders, one file each) with counts on, the drive and the
// root folder opened and painted once, then scrolled from the first row to
// the last a page at a time, each page painted with its counts and online
// icons made as the rows are shown; against a bare QTreeView over a
// QStandardItemModel that appends rows of the same names under one folder
// and opens it, then scrolls the same way. Goals: the load within 3 times
// the bare fill, each scroll step within a 16 ms frame. A whole-process
// program: it prints its measures and ratios.
// ORVIDA_FOLDERTREE_BENCH_FOLDERS sets how many folders.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "FolderTreeBenchCatalogue.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/panes/DBFolderTree.h"
#include "src/app/panes/RKFolderTreeCtrl.h"
#include "src/app/resmanager/RKResManager.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "ui/QtGuiAnchor.h"
#include "win32/Paths.h"

namespace {

using FolderTreeBenchClock = std::chrono::steady_clock;
constexpr int kFolderTreeBenchWidth = 400, kFolderTreeBenchHeight = 600;
constexpr double kFolderTreeBenchFrame = 16.0;

struct FolderTreeBenchTimes {
  double loadMillis = 0;
  double loadOnlyMillis = 0;  // Load alone, before the root folder is opened
  std::vector<double> stepMillis;
};

FolderTreeBenchTimes FolderTreeBenchOurs(CDBFolderTree& model) {
  FolderTreeBenchTimes times;
  CWnd host;
  host.CreateEx(0, nullptr, u"folders", WS_POPUP | WS_VISIBLE,
                CRect(0, 0, kFolderTreeBenchWidth, kFolderTreeBenchHeight), nullptr, 0);
  CRKFolderTreeCtrl tree(u"bench");
  tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
              CRect(0, 0, kFolderTreeBenchWidth, kFolderTreeBenchHeight), &host, 1);
  BenchGuiLetTheWindowShow();
  auto start = FolderTreeBenchClock::now();
  tree.Load(false, nullptr);
  times.loadOnlyMillis = BenchGuiMillisSince(start);
  // Open the way down to the root folder: the drive (and a medium, if any) and the folder.
  for (CDBFolderTree::NodePtr node = model.SearchFolder(1); node; node = node->Parent.lock())
    if (HTREEITEM item = tree.ItemOfNode(node->Id)) tree.Expand(item, TVE_EXPAND);
  tree.Invalidate(FALSE);
  tree.UpdateWindow();
  times.loadMillis = BenchGuiMillisSince(start);
  const int page = std::max(static_cast<int>(tree.GetVisibleCount()), 1);
  for (HTREEITEM top = tree.GetRootItem(); top;) {
    start = FolderTreeBenchClock::now();
    tree.SelectSetFirstVisible(top);
    tree.Invalidate(FALSE);
    tree.UpdateWindow();
    times.stepMillis.push_back(BenchGuiMillisSince(start));
    for (int i = 0; top && i < page; ++i) top = tree.GetNextVisibleItem(top);
  }
  tree.DestroyWindow();
  host.DestroyWindow();
  return times;
}

double FolderTreeBenchMedian(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const char* given = ::getenv("ORVIDA_FOLDERTREE_BENCH_FOLDERS");
  const UINT count = given ? std::max<UINT>(static_cast<UINT>(std::strtoul(given, nullptr, 10)), 2) : 100000;
  bench_tools::FolderTreeBenchCatalogue catalogue;
  if (const int failed = catalogue.Open(count)) return failed;
  CDBFolderTree& model = catalogue.Model();

  const FolderTreeBenchTimes ours = FolderTreeBenchOurs(model);
  std::vector<std::u16string> names;
  names.reserve(count);
  for (UINT id = 2; id <= count; ++id) names.push_back(std::u16string(u"F").append(plat::FromUtf8(std::to_string(id))));
  const plat::ui::AnchorTreeTimes bare =
      plat::ui::AnchorTreeViewExpandAndScroll({u"Fixture"}, names, kFolderTreeBenchWidth, kFolderTreeBenchHeight);

  double scroll = 0, worst = 0;
  for (double step : ours.stepMillis) scroll += step, worst = std::max(worst, step);
  const size_t over = static_cast<size_t>(std::count_if(ours.stepMillis.begin(), ours.stepMillis.end(),
                                                        [](double s) { return s > kFolderTreeBenchFrame; }));
  printf("folder tree, %u folders with counts: Load %.1f ms, load and open %.1f ms; scroll end to end %.1f ms in %zu steps, "
         "median step %.2f ms, worst %.2f ms, %zu steps over %.0f ms\n",
         count, ours.loadOnlyMillis, ours.loadMillis, scroll, ours.stepMillis.size(), FolderTreeBenchMedian(ours.stepMillis), worst, over,
         kFolderTreeBenchFrame);
  printf("bare QTreeView over QStandardItemModel of the same names: fill and open %.1f ms, scroll end to end %.1f ms\n",
         bare.expandMillis, bare.scrollMillis);
  printf("ratio load / bare fill (goal at most 3): %.2f; scroll / bare scroll: %.2f; worst step / frame (goal at most 1): "
         "%.2f\n",
         ours.loadMillis / bare.expandMillis, scroll / bare.scrollMillis, worst / kFolderTreeBenchFrame);
  catalogue.Close();
  plat::ui::StopGui();
  return 0;
}
