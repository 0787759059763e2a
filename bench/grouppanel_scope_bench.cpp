// The category panel's scope page filling its list for 1,000 chosen files
// that carry 500 categories (450 assigned by hand to scattered thirds,
// sevenths and all of the files, 50 formula categories joining two of
// them), on Qt's offscreen platform: the categories of the files, their
// sort by the shared tree settings, each one's computed set counted
// against the chosen files, the rows added with their checks and the text
// extent. The main figure is a fill after one over the same categories, as
// when the chosen files change (the rows' text widths measured then); the
// fill measuring every width afresh is printed beside it. Anchor in the
// same run: a bare loop over the same 500 categories' computed file sets
// (sorted id lists read beforehand) intersected with the chosen files and
// counted. Goals: the fill within 100 ms and within 3 times the anchor. A
// whole-process program: it prints its measures and the ratio, best of
// five rounds each.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "FolderTreeBenchCatalogue.h"
#include "GroupPanelBench.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKSQLite.h"
#include "src/app/grouppanel/GroupWnd.h"
#include "src/app/grouppanel/GroupWndScope.h"
#include "testsupport/CatalogFixture.h"

namespace {

constexpr UINT kScopeBenchFiles = 1000;
constexpr UINT kScopeBenchCatalogued = 2000;
constexpr UINT kScopeBenchPlain = 450, kScopeBenchFormulas = 50;
constexpr int kScopeBenchRounds = 5;

CString ScopeBenchName(UINT i) {
  CString name;
  name.Format(u"Scope category %lu", static_cast<ULONG>(i));
  return name;
}

// Every second file of the catalogue is chosen; category i holds every
// (i % 3 + 2)-th chosen file from its own offset, every tenth holds them all.
std::vector<UINT> ScopeBenchFilesOf(UINT i, const std::vector<UINT>& chosen) {
  if (i % 10 == 0) return chosen;
  std::vector<UINT> files;
  for (size_t at = i % 7; at < chosen.size(); at += i % 3 + 2) files.push_back(chosen[at]);
  return files;
}

bool ScopeBenchCategories(CRKEngine5& engine, const std::vector<UINT>& chosen) {
  for (UINT i = 0; i < kScopeBenchPlain; ++i) {
    CRKGroup5 group;
    group.Name() = ScopeBenchName(i);
    if (engine.AddGroup(&group, false) != 10001u) return false;
    if (engine.AddGroupFiles(group.Oid(), ScopeBenchFilesOf(i, chosen), false, 0) != 10001u) return false;
  }
  for (UINT i = 0; i < kScopeBenchFormulas; ++i) {
    CRKGroup5 group;
    group.Name() = ScopeBenchName(kScopeBenchPlain + i);
    if (engine.AddGroup(&group, false) != 10001u) return false;
    const CString formula = u"\"" + ScopeBenchName(i * 2 + 1) + u"\" OR \"" + ScopeBenchName(i * 2 + 2) + u"\"";
    if (group.SetExpression(engine.Catalog(), formula).Code != 10001) return false;
    if (engine.SetGroup(&group, 8, 0) != 10001u) return false;
    // A formula category carries none by hand: one chosen file makes it one of the files' categories.
    if (engine.AddGroupFiles(group.Oid(), std::vector<UINT>{chosen[i]}, false, 0) != 10001u) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  bench_tools::FolderTreeBenchCatalogue catalogue;
  std::vector<UINT> chosen;
  if (const int failed = bench_tools::GroupPanelBenchOpen(catalogue, kScopeBenchCatalogued, chosen)) return failed;
  CRKEngine5* engine = catalogue.App().GetEngine();
  if (!ScopeBenchCategories(*engine, chosen)) return 9;

  CWnd host;
  host.CreateEx(0, nullptr, u"scope", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 600), nullptr, 0);
  CGroupWnd panel(CGroupWnd::kPanelSidePane, 1);
  if (!panel.CreateEx(0, nullptr, u"panel", WS_CHILD | WS_VISIBLE, CRect(0, 0, 320, 600), &host, 1)) return 11;
  auto* page = static_cast<CGroupWndScope*>(panel.GetScopePage());
  if (!page) return 10;
  panel.SetFiles(chosen, chosen.front());
  BenchGuiLetTheWindowShow();

  const std::vector<std::vector<UINT>> sets = bench_tools::GroupPanelBenchSets(*engine, chosen, false);
  double ours = 1e18, bare = 1e18, measuring = 1e18;
  size_t full = 0;
  for (int round = 0; round < kScopeBenchRounds; ++round) {
    page->ForgetPathWidthsForTesting();
    auto start = std::chrono::steady_clock::now();
    page->FillList();
    measuring = std::min(measuring, BenchGuiMillisSince(start));
    start = std::chrono::steady_clock::now();
    page->FillList();
    ours = std::min(ours, BenchGuiMillisSince(start));
    bare = std::min(bare, bench_tools::GroupPanelBenchBare(sets, chosen, full));
  }
  int checked = 0;
  for (int i = 0; i < page->GetList().GetCount(); ++i) checked += page->GetList().GetCheck(i) == 1;
  printf("scope page, %zu chosen files: %d rows (%d checked) filled in %.2f ms (goal at most 100 ms)\n", chosen.size(),
         page->GetList().GetCount(), checked, ours);
  printf("the same fill measuring every row's text width afresh: %.2f ms (ratio %.1f)\n", measuring,
         measuring / bare);
  printf("bare loop over the same %zu categories' sets intersected with the chosen files (%zu full): %.3f ms\n",
         sets.size(), full, bare);
  printf("ratio fill / bare (goal at most 3): %.1f\n", ours / bare);
  panel.DestroyWindow();
  host.DestroyWindow();
  catalogue.Close();
  plat::ui::StopGui();
  return 0;
}
