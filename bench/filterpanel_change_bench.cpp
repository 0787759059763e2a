// One change of the filter panel over a file window showing a group of
// 100,000 catalogued files, half of them rejected: the file state filter's
// "hide rejected files" applied (the worker runs the active query, the
// panel takes its result, the file window reloads the group with the 50,000
// files kept, then paints them), in rounds, the box toggled between rounds
// so that every run computes afresh, the messages and paints a round left
// handled before the next is timed; beside the anchor of the same run: the
// bare CRKQuery::Run of the same active query on this thread, plus a bare
// QListView filled with the names of the same kept files.
// Goal: the change's median within 300 ms and within 1.5 times the anchor's.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchGui.h"
#include "bench/FileWndBenchSettings.h"
#include "bench/BenchRounds.h"
#include "bench/FileWndBenchCatalogue.h"
#include "bench/FileWndBenchPage.h"
#include "bench/FilterPanelBenchHost.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryRLI.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/VXFileWndPane.h"
#include "src/app/filewnd/ViewPaneFileWndContainerFilter.h"
#include "src/app/filterpanel/FPFVAttr.h"
#include "src/app/filterpanel/FilterContainerWnd.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "ui/QtGuiAnchor.h"
#include "ui/WinUser.h"

namespace {

constexpr UINT kFilterBenchFiles = 100000;
constexpr int kFilterBenchRounds = 7;
constexpr double kFilterBenchGoalMs = 300.0, kFilterBenchGoal = 1.5;

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  testsupport::TestFolder folder;
  FileWndBenchCatalogue catalogue(folder, u"filter.rkd5", kFilterBenchFiles, 100, [](CRKCatFile5& file) {
    file.Properties().Name = FileWndBenchName(file.Oid()).c_str();
  });
  if (!catalogue.Opened()) return 20;
  CRKEngine5* engine = &catalogue.Engine();
  std::vector<UINT> ids, rejected;
  for (UINT id = 1; id <= kFilterBenchFiles; ++id) {
    ids.push_back(id);
    if (id % 2 == 0) rejected.push_back(id);
  }
  if (!engine->CollectionManager().CollectionAddFiles(CRKCollectionManager::eTypeRatingReject, rejected, true))
    return 21;
  if (!FileWndBenchOpenSettings(folder)) return 2;
  COrvidaApp app;
  FileWndBenchPrepareApp(app);
  app.LendEngineForTesting(engine);
  std::vector<double> changes, queries, reloads, paints;
  std::vector<std::u16string> keptNames;
  {
    FilterBenchScene scene;
    if (const int failed = scene.Make(ids)) return failed;
    CFilterContainerWnd* panel = scene.panel;
    VXFileWnd& window = *scene.window;
    CFCPAttr* attr = nullptr;
    for (CFilterContainerPanel* each : panel->GetPanels())
      if (auto* found = dynamic_cast<CFCPAttr*>(each)) attr = found;
    if (!attr || !attr->GetAttrForm()) return 7;
    attr->SetChecked(true);
    attr->SetEnabled(true);
    if (!FilterBenchPump(*panel, window)) return 8;
    CFilterContainerFormView::CFCFVButton* hideRejected = attr->GetAttrForm()->BoxOfParam(5);
    for (int round = 0; round < 2 * kFilterBenchRounds; ++round) {
      // Off and on again: the query's cached result is stale at every change.
      hideRejected->SetCheck(round % 2 == 0 ? BST_CHECKED : BST_UNCHECKED);
      // What the round before left to do (its paint among it) is not this change's.
      FilterBenchSettle();
      double paintMs = 0;
      const double ms = bench_tools::TimeMs([&] {
        panel->RunFilter();
        FilterBenchPump(*panel, window);
        // The change ends when the window shows its result, as the anchor's list does.
        paintMs = bench_tools::TimeMs([&] { window.UpdateWindow(); });
      });
      if (round % 2 == 1) continue;
      changes.push_back(ms);
      paints.push_back(paintMs);
      // The part of the change that is the file window's own reload.
      reloads.push_back(bench_tools::TimeMs([&] { window.Reload(true); }));
      if (round == 0) {
        CBitVector shown;
        window.GetShownFileIds(shown, false);
        std::vector<UINT> kept;
        shown.Convert(kept);
        for (UINT id : kept) keptNames.push_back(FileWndBenchName(id));
      }
      // The anchor: the same active query run bare on this thread.
      CRKQuery bare(*panel->GetActiveQuery());
      CBitVector scope(ids);
      queries.push_back(bench_tools::TimeMs([&] { bare.Run(nullptr, &scope); }));
    }
    if (keptNames.size() != kFilterBenchFiles / 2) std::printf("  (the file window shows %zu files)\n", keptNames.size());
  }
  std::vector<double> lists;
  for (int round = 0; round < kFilterBenchRounds; ++round)
    lists.push_back(plat::ui::AnchorListViewFillAndScroll(keptNames, 900, 800).fillMillis);
  const double c = bench_tools::MedianOf(changes), q = bench_tools::MedianOf(queries), l = bench_tools::MedianOf(lists);
  std::printf("filter panel change: %u files shown, %zu kept by the file state filter, median of %zu rounds\n",
              kFilterBenchFiles, keptNames.size(), changes.size());
  const double p = bench_tools::MedianOf(paints), anchor = q + l;
  // A figure's line; with the ratio to the anchor when asked.
  const auto line = [anchor](const char* what, double ms, bool ratio) {
    std::printf("  %-68s %7.1f ms", what, ms);
    if (ratio) std::printf("  ratio %.2f", anchor > 0 ? ms / anchor : 0);
    std::printf("\n");
  };
  line("anchor: bare CRKQuery::Run of the same active query:", q, false);
  line("anchor: bare QListView filled with the kept names:", l, false);
  line("anchor together:", anchor, false);
  line("panel change (worker run, result taken, window reloaded, painted):", c, true);
  line("of it the file window's reload of the kept files alone:", bench_tools::MedianOf(reloads), false);
  line("of it the file window's paint of its result:", p, false);
  line("the change without that paint:", c - p, true);
  std::printf("  goal: within %.0f ms and within %.1f times the anchor\n", kFilterBenchGoalMs, kFilterBenchGoal);
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
  VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
  VXSettingsStore::DBIDInstance()->Close();
  VXSettingsStore::Instance()->Close();
  return 0;
}
