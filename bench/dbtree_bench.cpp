// The database view's folder tree on Qt's offscreen platform against bare
// Qt in the same run (ui/QtGuiAnchor.h): Load of 100,000 folders (one root
// folder with 99,999 sub-folders) with the way down to the root folder
// opened and painted once, then 1,000 node-changed events (application
// event 22, each a look-up of the node's item and its icons reset),
// painted once at the end; against a bare QTreeWidget filled with the same
// names in the same shape, opened the same way, then updated by the same
// 1,000 look-ups through a hash. Goals: the load within 3 times the bare
// fill, the events within 5 times the bare updates. A whole-process
// program: it prints its measures and ratios.
// ORVIDA_DBTREE_BENCH_FOLDERS sets how many folders.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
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
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/panes/DBFolderTree.h"
#include "src/app/resmanager/RKResManager.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/TestFolder.h"
#include "ui/QtGuiAnchor.h"
#include "win32/Paths.h"

namespace {

using DBTreeBenchClock = std::chrono::steady_clock;
constexpr int kDBTreeBenchWidth = 400, kDBTreeBenchHeight = 600;
constexpr size_t kDBTreeBenchEvents = 1000;

struct DBTreeBenchTimes {
  double loadMillis = 0;
  double eventMillis = 0;
  double eventLoopMillis = 0;  // before the paint
  size_t items = 0;
};

// The model in pre-order: each node's name and the index of its parent.
struct DBTreeBenchShape {
  std::vector<CDBFolderTree::NodePtr> nodes;
  std::vector<std::u16string> names;
  std::vector<int> parents;
  std::vector<int> opened;  // the way down to the root folder
  std::vector<int> changed; // the nodes of the events
};

DBTreeBenchShape DBTreeBenchShapeOf(CDBFolderTree& model) {
  DBTreeBenchShape shape;
  std::function<void(const CDBFolderTree::NodePtr&, int)> walk = [&](const CDBFolderTree::NodePtr& node, int parent) {
    const int index = static_cast<int>(shape.nodes.size());
    shape.nodes.push_back(node);
    shape.names.push_back(node->Name.str());
    shape.parents.push_back(parent);
    for (const CDBFolderTree::NodePtr& child : node->Children) walk(child, index);
  };
  walk(model.GetRoot(), -1);
  std::unordered_map<const CDBFolderTree::SNode*, int> indexOf;
  for (size_t i = 0; i < shape.nodes.size(); ++i) indexOf[shape.nodes[i].get()] = static_cast<int>(i);
  for (CDBFolderTree::NodePtr node = model.SearchFolder(1); node; node = node->Parent.lock())
    shape.opened.push_back(indexOf[node.get()]);
  const size_t step = std::max<size_t>(shape.nodes.size() / kDBTreeBenchEvents, 1);
  for (size_t i = 1; i < shape.nodes.size() && shape.changed.size() < kDBTreeBenchEvents; i += step)
    shape.changed.push_back(static_cast<int>(i));
  return shape;
}

DBTreeBenchTimes DBTreeBenchOurs(const DBTreeBenchShape& shape) {
  DBTreeBenchTimes times;
  CWnd host;
  host.CreateEx(0, nullptr, u"folders", WS_POPUP | WS_VISIBLE, CRect(0, 0, kDBTreeBenchWidth, kDBTreeBenchHeight),
                nullptr, 0);
  CDBTreeWnd window;
  window.Create(nullptr, u"folder tree", WS_CHILD | WS_VISIBLE, CRect(0, 0, kDBTreeBenchWidth, kDBTreeBenchHeight),
                &host, 1);
  CDBTreeWndTreeCtrl tree(u"TagDefault");
  tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
              CRect(0, 0, kDBTreeBenchWidth, kDBTreeBenchHeight), &window, 100);
  window.AttachTree(&tree);
  window.SetActive(true);
  BenchGuiLetTheWindowShow();
  auto start = DBTreeBenchClock::now();
  tree.Load(false);
  for (int index : shape.opened)
    if (HTREEITEM item = tree.FindItemByNode(shape.nodes[static_cast<size_t>(index)])) tree.Expand(item, TVE_EXPAND);
  tree.Invalidate(FALSE);
  tree.UpdateWindow();
  times.loadMillis = BenchGuiMillisSince(start);
  times.items = tree.GetNodeItemCount();
  start = DBTreeBenchClock::now();
  for (int index : shape.changed) {
    const CDBFolderTree::NodePtr& node = shape.nodes[static_cast<size_t>(index)];
    tree.OnAppEvent(SAppEvent(eFolderTreeNodeChanged, const_cast<CDBFolderTree::NodePtr*>(&node), 0, 0, nullptr,
                              nullptr, nullptr));
  }
  times.eventLoopMillis = BenchGuiMillisSince(start);
  tree.UpdateWindow();
  times.eventMillis = BenchGuiMillisSince(start);
  tree.DestroyWindow();
  window.DestroyWindow();
  host.DestroyWindow();
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const char* given = ::getenv("ORVIDA_DBTREE_BENCH_FOLDERS");
  const UINT count = given ? std::max<UINT>(static_cast<UINT>(std::strtoul(given, nullptr, 10)), 2) : 100000;
  bench_tools::FolderTreeBenchCatalogue catalogue;
  if (const int failed = catalogue.Open(count)) return failed;
  CDBFolderTree& model = catalogue.Model();
  const DBTreeBenchShape shape = DBTreeBenchShapeOf(model);

  const DBTreeBenchTimes ours = DBTreeBenchOurs(shape);
  const plat::ui::AnchorTreeWidgetTimes bare = plat::ui::AnchorTreeWidgetFillAndUpdate(
      shape.names, shape.parents, shape.opened, shape.changed, kDBTreeBenchWidth, kDBTreeBenchHeight);

  printf("database view folder tree, %u folders (%zu items): Load and open %.1f ms; %zu node-changed events %.2f ms "
         "(%.2f ms before the paint)\n",
         count, ours.items, ours.loadMillis, shape.changed.size(), ours.eventMillis, ours.eventLoopMillis);
  printf("bare QTreeWidget of the same names and shape: fill and open %.1f ms; %zu updates through a hash %.2f ms\n",
         bare.fillMillis, shape.changed.size(), bare.updateMillis);
  printf("ratio load / bare fill (goal at most 3): %.2f; events / bare updates (goal at most 5): %.2f\n",
         ours.loadMillis / bare.fillMillis, ours.eventMillis / bare.updateMillis);
  catalogue.Close();
  plat::ui::StopGui();
  return 0;
}
