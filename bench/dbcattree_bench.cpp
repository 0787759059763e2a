// The database view's category tree on Qt's offscreen platform against bare
// Qt in the same run (ui/QtGuiAnchor.h): a catalogue of 20,020 categories
// (20 top-level categories of 10 children of 99 leaves each) written
// straight into its tables, the shipped options (counts shown). Measured:
// every branch opened one after another in the tree's order from a plain
// reload, as a user opens them (each opening and the expand timer's load;
// the timer's 100 ms wait is not counted: its message is sent at once),
// painted once at the end; then a reload keeping that view state (every
// branch loaded again as its state opens it), painted once. Anchor: a bare
// QTreeWidget filled with the same names in the same shape, every parent
// opened, painted once. Goals: both within 3 times the anchor's fill. A
// whole-process program: it prints its measures and ratios, best of three
// rounds each.
// ORVIDA_DBCATTREE_BENCH_TOP sets the top-level categories (20).
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "FolderTreeBenchCatalogue.h"
#include "engine/catalog/RKGroup5.h"
#include "sq/RKSQLite.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "src/app/panes/DBGroupTree.h"
#include "testsupport/CatalogFixture.h"
#include "ui/QtGuiAnchor.h"

namespace {

using DBCatTreeBenchClock = std::chrono::steady_clock;
constexpr int kDBCatTreeBenchWidth = 400, kDBCatTreeBenchHeight = 600;
constexpr UINT kDBCatTreeBenchMiddle = 10, kDBCatTreeBenchLeaves = 99;

std::u16string DBCatTreeBenchName(const char* prefix, std::vector<UINT> path) {
  std::string name = prefix;
  char part[16];
  for (UINT step : path) {
    snprintf(part, sizeof part, "-%02u", step);
    name += part;
  }
  return plat::FromUtf8(name);
}

bool DBCatTreeBenchWrite(CRKSQLite& db, UINT top) {
  CSQLiteTransaction transaction(&db, true, u"DBCatTreeBenchWrite", __LINE__);
  if (!transaction.BeginTrans()) return false;
  testsupport::CatalogTables tables(db);
  testsupport::PutSpecialGroups(tables);
  UINT next = 4;
  for (UINT t = 0; t < top; ++t) {
    CRKGroup5 topGroup = testsupport::CatalogFixtureGroup(next++, DBCatTreeBenchName("T", {t}).c_str(), 0, 0);
    for (UINT m = 0; m < kDBCatTreeBenchMiddle; ++m) {
      CRKGroup5 middle =
          testsupport::CatalogFixtureGroup(next++, DBCatTreeBenchName("M", {t, m}).c_str(), 0, 0, topGroup.Oid());
      topGroup.Children().push_back(middle.Oid());
      for (UINT l = 0; l < kDBCatTreeBenchLeaves; ++l) {
        const UINT id = next++;
        middle.Children().push_back(id);
        if (tables.Put(testsupport::CatalogFixtureGroup(id, DBCatTreeBenchName("L", {t, m, l}).c_str(), 0, 0,
                                                        middle.Oid())) != 0)
          return false;
      }
      if (tables.Put(middle) != 0) return false;
    }
    if (tables.Put(topGroup) != 0) return false;
  }
  if (tables.PutHeader(0, 0, next - 1) != 0) return false;
  return transaction.Commit();
}

// The model in pre-order for the anchor: names, parents' indexes, the parents.
struct DBCatTreeBenchShape {
  std::vector<std::u16string> names;
  std::vector<int> parents;
  std::vector<int> opened;
};

DBCatTreeBenchShape DBCatTreeBenchShapeOf(CDBGroupTree& model) {
  DBCatTreeBenchShape shape;
  std::function<void(const CDBGroupTree::NodePtr&, int)> walk = [&](const CDBGroupTree::NodePtr& node, int parent) {
    const int index = static_cast<int>(shape.names.size());
    shape.names.push_back(node->Name.str());
    shape.parents.push_back(parent);
    if (!node->Children.empty()) shape.opened.push_back(index);
    for (const CDBGroupTree::NodePtr& child : node->Children) walk(child, index);
  };
  walk(model.GetRoot(), -1);
  return shape;
}

struct DBCatTreeBenchTimes {
  double expandMillis = 1e18;
  double reloadMillis = 1e18;
  size_t items = 0;
};

void DBCatTreeBenchRound(DBCatTreeBenchTimes& best) {
  CWnd host;
  host.CreateEx(0, nullptr, u"categories", WS_POPUP | WS_VISIBLE,
                CRect(0, 0, kDBCatTreeBenchWidth, kDBCatTreeBenchHeight), nullptr, 0);
  CViewPaneGroupTreeCtrl tree(u"shared");
  tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
              CRect(0, 0, kDBCatTreeBenchWidth, kDBCatTreeBenchHeight), &host, 1000);
  BenchGuiLetTheWindowShow();
  auto start = DBCatTreeBenchClock::now();
  tree.Reload(false);
  tree.SendMessage(WM_TIMER, CViewPaneGroupTreeCtrl::eTimerExpand, 0);
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.CXTPTreeBase::GetNextItem(item)) {
    if (!tree.ItemHasChildren(item) || (tree.GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED)) continue;
    tree.Expand(item, TVE_EXPAND);
    tree.SendMessage(WM_TIMER, CViewPaneGroupTreeCtrl::eTimerExpand, 0);
  }
  tree.Invalidate(FALSE);
  tree.UpdateWindow();
  best.expandMillis = std::min(best.expandMillis, BenchGuiMillisSince(start));
  best.items = tree.GetNodeItemCount();
  start = DBCatTreeBenchClock::now();
  tree.Reload(true);
  tree.Invalidate(FALSE);
  tree.UpdateWindow();
  best.reloadMillis = std::min(best.reloadMillis, BenchGuiMillisSince(start));
  if (tree.GetNodeItemCount() != best.items) fprintf(stderr, "the reload brought %zu items back of %zu\n", tree.GetNodeItemCount(), best.items);
  tree.DestroyWindow();
  host.DestroyWindow();
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const char* given = ::getenv("ORVIDA_DBCATTREE_BENCH_TOP");
  const UINT top = given ? std::max<UINT>(static_cast<UINT>(std::strtoul(given, nullptr, 10)), 1) : 20;
  bench_tools::FolderTreeBenchCatalogue catalogue;
  if (const int failed = catalogue.Open(1, [top](CRKSQLite& db) { return DBCatTreeBenchWrite(db, top); })) return failed;
  CDBGroupTree& model = catalogue.GroupModel();
  const DBCatTreeBenchShape shape = DBCatTreeBenchShapeOf(model);

  DBCatTreeBenchTimes ours;
  double bare = 1e18;
  for (int round = 0; round < 3; ++round) {
    DBCatTreeBenchRound(ours);
    bare = std::min(bare, plat::ui::AnchorTreeWidgetFillAndUpdate(shape.names, shape.parents, shape.opened, {},
                                                                  kDBCatTreeBenchWidth, kDBCatTreeBenchHeight)
                              .fillMillis);
  }
  printf("database view category tree, %zu categories in the model (%zu items): every branch opened in turn %.1f ms; "
         "a reload keeping them open %.1f ms\n",
         model.NodeCount(), ours.items, ours.expandMillis, ours.reloadMillis);
  printf("bare QTreeWidget of the same names and shape, every parent open: fill %.1f ms\n", bare);
  printf("ratio openings / bare fill (goal at most 3): %.2f; reload / bare fill (goal at most 3): %.2f\n",
         ours.expandMillis / bare, ours.reloadMillis / bare);
  catalogue.Close();
  plat::ui::StopGui();
  return 0;
}
