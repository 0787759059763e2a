// What the database view's folder tree shows, on Qt's offscreen platform
// against a bare QTreeView in the same run (ui/QtGuiAnchor.h): 1,000
// folders (one root folder with 999 sub-folders) opened, with counts in the
// labels (asked of the engine once per node, for the items shown) and every
// folder's reachability asked while its volume's test does not answer (held
// 5 s, as on a server that is gone), scrolled from the first row to the
// last a page at a time, each page painted; against a bare QTreeView over
// a QStandardItemModel of the same names, scrolled the same way. Goal: the
// scroll within 3 times the bare one, and no page waiting on the held test.
// A whole-process program: it prints its measures and ratios.
// ORVIDA_DBTREE_DISPLAY_BENCH_FOLDERS sets how many folders.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "FolderTreeBenchCatalogue.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/panes/DBFolderTree.h"
#include "ui/QtGuiAnchor.h"

namespace {

using DBTreeDisplayBenchClock = std::chrono::steady_clock;
constexpr int kDBTreeDisplayBenchWidth = 400, kDBTreeDisplayBenchHeight = 600;

struct DBTreeDisplayBenchTimes {
  double scrollMillis = 0;
  double slowestPageMillis = 0;
  size_t pages = 0;
};

DBTreeDisplayBenchTimes DBTreeDisplayBenchOurs(CDBFolderTree& model) {
  DBTreeDisplayBenchTimes times;
  CWnd host;
  host.CreateEx(0, nullptr, u"folders", WS_POPUP | WS_VISIBLE,
                CRect(0, 0, kDBTreeDisplayBenchWidth, kDBTreeDisplayBenchHeight), nullptr, 0);
  CDBTreeWnd window;
  window.Create(nullptr, u"folder tree", WS_CHILD | WS_VISIBLE,
                CRect(0, 0, kDBTreeDisplayBenchWidth, kDBTreeDisplayBenchHeight), &host, 1);
  CDBTreeWndTreeCtrl tree(u"TagDefault");
  tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
              CRect(0, 0, kDBTreeDisplayBenchWidth, kDBTreeDisplayBenchHeight), &window, 100);
  window.AttachTree(&tree);
  window.SetActive(true);
  tree.Options().SetBool(CRKFolderTreeCtrl::CProperties::ePropShowCounts, true);
  BenchGuiLetTheWindowShow();
  tree.Load(false);
  for (CDBFolderTree::NodePtr node = model.SearchFolder(1); node; node = node->Parent.lock())
    if (HTREEITEM item = tree.FindItemByNode(node)) tree.Expand(item, TVE_EXPAND);
  tree.GetOnlineProbe()->HoldProbesForTesting(5000);
  tree.GetOnlineProbe()->Forget();
  const auto start = DBTreeDisplayBenchClock::now();
  const int page = std::max(static_cast<int>(tree.GetVisibleCount()), 1);
  for (HTREEITEM top = tree.GetRootItem(); top;) {
    const auto pageStart = DBTreeDisplayBenchClock::now();
    tree.SelectSetFirstVisible(top);
    tree.Invalidate(FALSE);
    tree.UpdateWindow();
    times.slowestPageMillis = std::max(times.slowestPageMillis, BenchGuiMillisSince(pageStart));
    ++times.pages;
    for (int i = 0; top && i < page; ++i) top = tree.GetNextVisibleItem(top);
  }
  times.scrollMillis = BenchGuiMillisSince(start);
  tree.GetOnlineProbe()->HoldProbesForTesting(0);
  tree.DestroyWindow();
  window.DestroyWindow();
  host.DestroyWindow();
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const char* given = ::getenv("ORVIDA_DBTREE_DISPLAY_BENCH_FOLDERS");
  const UINT count = given ? std::max<UINT>(static_cast<UINT>(std::strtoul(given, nullptr, 10)), 2) : 1000;
  bench_tools::FolderTreeBenchCatalogue catalogue;
  if (const int failed = catalogue.Open(count)) return failed;
  CDBFolderTree& model = catalogue.Model();
  std::vector<std::u16string> children;
  const CDBFolderTree::NodePtr top = model.SearchFolder(1);
  if (!top) return 2;
  for (const CDBFolderTree::NodePtr& child : top->Children) children.push_back(child->Name.str());

  const DBTreeDisplayBenchTimes ours = DBTreeDisplayBenchOurs(model);
  const plat::ui::AnchorTreeTimes bare = plat::ui::AnchorTreeViewExpandAndScroll(
      {top->Name.str()}, children, kDBTreeDisplayBenchWidth, kDBTreeDisplayBenchHeight);

  printf("database view folder tree, %u folders with counts, every volume test held: scroll end to end %.1f ms "
         "(%zu pages, the slowest %.1f ms)\n",
         count, ours.scrollMillis, ours.pages, ours.slowestPageMillis);
  printf("bare QTreeView over QStandardItemModel of the same names: scroll end to end %.1f ms\n", bare.scrollMillis);
  printf("ratio scroll / bare scroll (goal at most 3): %.2f; slowest page against the held test's 5,000 ms: %.4f\n",
         ours.scrollMillis / bare.scrollMillis, ours.slowestPageMillis / 5000.0);
  catalogue.Close();
  plat::ui::StopGui();
  return 0;
}
