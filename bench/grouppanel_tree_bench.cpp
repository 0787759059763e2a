// The category panel's tree page recomputing its checks (RefreshChecks) for
// 1,000 chosen files over a tree of 10,000 categories (100 top-level
// categories of 99 children each; every category holds 20 scattered chosen
// files, every hundredth all of them), on Qt's offscreen platform: the
// files' categories, each one's computed set counted against the chosen
// files and its check state set in the tree (only the top level is loaded,
// as the page shows it). Anchor in the same run: a bare loop over the same
// categories' computed file sets (sorted id lists read beforehand)
// intersected with the chosen files and counted. Goals: the refresh within
// 100 ms and within 2 times the anchor. A whole-process program: it prints
// its measures and the ratio, best of five rounds each.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "GroupPanelBench.h"
#include "engine/catalog/RKGroup5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/grouppanel/GroupWnd.h"
#include "src/app/grouppanel/GroupWndGroups.h"

namespace {

constexpr UINT kTreeBenchCatalogued = 2000;
constexpr UINT kTreeBenchTop = 100, kTreeBenchChildren = 99;
constexpr UINT kTreeBenchPerCategory = 20;
constexpr int kTreeBenchRounds = 5;

// Category i holds 20 chosen files spread from its own offset; every
// hundredth holds them all.
std::vector<UINT> TreeBenchFilesOf(UINT i, const std::vector<UINT>& chosen) {
  if (i % 100 == 50) return chosen;
  std::vector<UINT> files;
  const size_t step = chosen.size() / kTreeBenchPerCategory;
  for (size_t at = i % step; at < chosen.size(); at += step) files.push_back(chosen[at]);
  return files;
}

bool TreeBenchAdd(CRKEngine5& engine, UINT i, UINT parent, const std::vector<UINT>& chosen, UINT& id) {
  CRKGroup5 group;
  group.Name().Format(u"Tree category %lu", static_cast<ULONG>(i));
  group.Parent() = parent;
  if (engine.AddGroup(&group, false) != 10001u) return false;
  id = group.Oid();
  return engine.AddGroupFiles(id, TreeBenchFilesOf(i, chosen), false, 0) == 10001u;
}

// One transaction for the lot: each category alone would be a commit.
bool TreeBenchCategories(CRKEngine5& engine, const std::vector<UINT>& chosen) {
  CSQLiteTransaction transaction(&engine.DB(), true, u"grouppanel_tree_bench", __LINE__);
  if (!transaction.BeginTrans()) return false;
  UINT i = 0;
  for (UINT top = 0; top < kTreeBenchTop; ++top) {
    UINT parent = 0;
    if (!TreeBenchAdd(engine, i++, 0, chosen, parent)) return false;
    for (UINT child = 0; child < kTreeBenchChildren; ++child) {
      UINT id = 0;
      if (!TreeBenchAdd(engine, i++, parent, chosen, id)) return false;
    }
  }
  return transaction.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  bench_tools::FolderTreeBenchCatalogue catalogue;
  std::vector<UINT> chosen;
  if (const int failed = bench_tools::GroupPanelBenchOpen(catalogue, kTreeBenchCatalogued, chosen)) return failed;
  CRKEngine5* engine = catalogue.App().GetEngine();
  if (!TreeBenchCategories(*engine, chosen)) return 9;
  catalogue.GroupModel().LoadFromDB();
  // The panel's configuration is kept per database: its pages come from it.
  VXSettingsStore::DBIDInstance()->Attach(VXSettingsStore::Instance()->GetConnection(), u"settings");
  VXSettingsStore::DBIDInstance()->SetDBID(u"bench");

  CWnd host;
  host.CreateEx(0, nullptr, u"tree", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 600), nullptr, 0);
  CGroupWnd panel(CGroupWnd::kPanelSidePane, 0);
  if (!panel.CreateEx(0, nullptr, u"panel", WS_CHILD | WS_VISIBLE, CRect(0, 0, 320, 600), &host, 1)) return 11;
  const auto& pages = panel.GetCategoryPages();
  auto* page = pages.empty() ? nullptr : dynamic_cast<CGroupWndGroups*>(pages.front().pPage.get());
  if (!page) return 10;
  panel.SetFiles(chosen, chosen.front());
  page->SetActive(true);
  BenchGuiLetTheWindowShow();

  const std::vector<std::vector<UINT>> sets = bench_tools::GroupPanelBenchSets(*engine, chosen, true);
  double ours = 1e18, bare = 1e18;
  size_t full = 0;
  for (int round = 0; round < kTreeBenchRounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    page->RefreshChecks(false);
    ours = std::min(ours, BenchGuiMillisSince(start));
    bare = std::min(bare, bench_tools::GroupPanelBenchBare(sets, chosen, full));
  }
  auto& tree = page->GetTree();
  int checked = 0, partly = 0;
  for (HTREEITEM root = tree.GetRootItem(); root; root = tree.GetNextSiblingItem(root))
    for (HTREEITEM item = tree.GetChildItem(root); item; item = tree.GetNextSiblingItem(item)) {
      checked += tree.GetCheckState(item) == CRKObjectTreeBase::eStateSecondMark;
      partly += tree.GetCheckState(item) == CRKObjectTreeBase::eStateSecondMarkOther;
    }
  printf("tree page, %zu chosen files over %zu categories: checks refreshed in %.2f ms (goal at most 100 ms); "
         "top level %d checked, %d partly\n",
         chosen.size(), sets.size(), ours, checked, partly);
  printf("bare loop over the same %zu categories' sets intersected with the chosen files (%zu full): %.3f ms\n",
         sets.size(), full, bare);
  printf("ratio refresh / bare (goal at most 2): %.1f\n", ours / bare);
  panel.DestroyWindow();
  host.DestroyWindow();
  VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
  VXSettingsStore::DBIDInstance()->Close();
  catalogue.Close();
  plat::ui::StopGui();
  return 0;
}
