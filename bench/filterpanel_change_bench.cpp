// One change of the filter panel over a file window showing a group of
// 100,000 catalogued files, half of them rejected: the file state filter's
// "hide rejected files" applied (the worker runs the active query, the
// panel takes its result, the file window reloads the group with the 50,000
// files kept), in rounds, the box toggled between rounds so that every run
// computes afresh; beside the anchor of the same run: the bare CRKQuery::Run
// of the same active query on this thread, plus a bare QListView filled
// with the names of the same kept files.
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

// The file window's container and database view: it hands the window the
// filter panel's codes and offers the filter pane.
class FilterBenchHost : public CWnd, public VXFileWndContainerBase, public VXFileWndDatabaseView {
 public:
  void SetLocked(bool) override {}
  bool IsLocked() const override { return false; }
  void ReloadFileWnd(bool) override {}
  VXFileWndDatabaseView* GetDatabaseView() override { return this; }
  bool IsDatabaseViewShown() override { return true; }
  VXFileWndPane* GetPane(UINT id) override { return id == VXFileWndPane::ePaneFilter ? pane : nullptr; }
  void GetGroupFiles(CBitVector& files) override {
    if (window) window->GetAllFileIds(files, false);
  }
  VXFileWnd* window = nullptr;
  VXFileWndPane* pane = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == OrvidaRegisteredMessage(EOrvidaMessage::eCFilterContainerWndMsg) && window) {
      window->OnFilterNotify(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

bool FilterBenchPump(CFilterContainerWnd& panel, VXFileWnd& window) {
  MSG msg;
  for (int spins = 0; spins < 10000000; ++spins) {
    if (!panel.IsFilterRunning() && !window.IsFilterPending()) return true;
    if (::GetMessageW(&msg, nullptr, 0, 0) <= 0) return false;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return false;
}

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
  std::vector<double> changes, queries, reloads;
  std::vector<std::u16string> keptNames;
  {
    FilterBenchHost host;
    if (!host.CreateEx(0, nullptr, u"Host", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 1240, 840), nullptr, 0)) return 3;
    VXFileWnd window(3, &host);
    if (!window.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 800), &host, 100)) return 4;
    window.SetActive(true);
    // A group this large would pause the display otherwise.
    window.GetSettings().VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount)->SetInt(0);
    host.window = &window;
    CViewPaneFileWndContainerFilter pane;
    pane.SetFileWndContainer(&host);
    if (!pane.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(900, 0, 1200, 800), &host, 200)) return 5;
    pane.SetFileWndContainer(&host);
    host.pane = &pane;
    auto* panel = dynamic_cast<CFilterContainerWnd*>(pane.GetFilterPanel());
    if (!panel) return 6;
    BenchGuiLetTheWindowShow();
    while (!panel->IsFirstLoadReported()) BenchGuiLetTheWindowShow();
    CRKFileGroup group;
    group.Oid() = 1;
    group.SetFiles(ids, 100.0);
    window.LoadGroup(&group, VXFileWnd::eKindFolder, true, 1, false, false);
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
      const double ms = bench_tools::TimeMs([&] {
        panel->RunFilter();
        FilterBenchPump(*panel, window);
      });
      if (round % 2 == 1) continue;
      changes.push_back(ms);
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
  std::printf("  anchor: bare CRKQuery::Run of the same active query:     %7.1f ms\n", q);
  std::printf("  anchor: bare QListView filled with the kept names:       %7.1f ms\n", l);
  std::printf("  anchor together:                                          %7.1f ms\n", q + l);
  std::printf("  panel change (worker run, result taken, window reloaded): %7.1f ms  ratio %.2f\n", c,
              q + l > 0 ? c / (q + l) : 0);
  std::printf("  of it the file window's reload of the kept files alone:   %7.1f ms\n", bench_tools::MedianOf(reloads));
  std::printf("  goal: within %.0f ms and within %.1f times the anchor\n", kFilterBenchGoalMs, kFilterBenchGoal);
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
  VXSettingsStore::DBIDInstance()->SetDBID(nullptr);
  VXSettingsStore::DBIDInstance()->Close();
  VXSettingsStore::Instance()->Close();
  return 0;
}
