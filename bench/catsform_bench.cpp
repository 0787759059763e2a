// The categories filter form loading as the filter panel makes it, on Qt's
// offscreen platform against bare Qt in the same run (ui/QtGuiAnchor.h): a
// catalogue of 100,000 files and 5,000 top-level categories (category i
// holds every i-th file), written straight into its tables; the filter's
// scope is all 100,000 files. Measured: the categories panel created with
// its form (the tree made and loaded with its counts within the scope),
// the form loaded from the filter and the tree painted once. Anchor: a
// plain loop counting each category's files within the scope, then a bare
// QTreeView over a QStandardItemModel adding the 5,000 names with their
// counts and painting once. Goal: at most 2 times the anchor. A
// whole-process program: it prints its measures and the ratio, best of
// three rounds each.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "FolderTreeBenchCatalogue.h"
#include "base/BitVector.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/filterpanel/FPFVCats.h"
#include "src/app/panes/RKGroupTreeCtrl.h"
#include "testsupport/CatalogFixture.h"
#include "ui/QtGuiAnchor.h"

namespace {

using CatsFormBenchClock = std::chrono::steady_clock;
constexpr UINT kCatsFormBenchFiles = 100000, kCatsFormBenchCategories = 5000, kCatsFormBenchFirst = 4;
constexpr int kCatsFormBenchWidth = 300, kCatsFormBenchHeight = 600;
constexpr double kCatsFormBenchGoal = 2.0;

// What the panel asks of its filter container: its window, colours, query and sets.
class CatsFormBenchContainer : public CWnd, public CFilterContainerBase {
 public:
  SFilterContainerPalette palette;
  CRKQuery query{nullptr};
  CRKQueryStack saved;
  CBitVector scope;

  CWnd* GetContainerWnd() override { return this; }
  const SFilterContainerPalette& GetPalette() const override { return palette; }
  CRKQuery* GetActiveQuery() override { return &query; }
  CRKQueryStack& GetSavedFilterSets() override { return saved; }
  const CBitVector& GetOriginals() const override { return scope; }
  const CBitVector& GetScope() const override { return scope; }
  bool IsPaused() const override { return false; }
  CString GetSettingsKey(const CString& key) const override { return key; }
  ULONG GetEventSender() const override { return 1; }
  void OnPanelChanged(CFilterContainerPanel*) override {}
  void OnPanelEnabled(CFilterContainerPanel*) override {}
  void RecalcLayout(bool) override {}
};

double CatsFormBenchRound(CatsFormBenchContainer& container, size_t& items) {
  CFCPCats panel(&container);
  const auto start = CatsFormBenchClock::now();
  panel.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, kCatsFormBenchWidth, kCatsFormBenchHeight), &container, 1);
  panel.SetExpanded(true);
  panel.MoveWindow(0, 0, kCatsFormBenchWidth, kCatsFormBenchHeight);
  panel.LoadFromQuery();
  CFPFVCats* form = panel.GetCatsForm();
  CRKGroupTreeCtrl* tree = form ? form->GetTree() : nullptr;
  if (!tree || !tree->GetSafeHwnd()) return 1e18;
  tree->Invalidate(FALSE);
  tree->UpdateWindow();
  const double millis = BenchGuiMillisSince(start);
  items = tree->GetCount();
  panel.DestroyWindow();
  return millis;
}

// The plain loop and the bare view: each category's files within the scope, as "name (count)".
double CatsFormBenchAnchor(const std::vector<std::u16string>& names, const std::vector<CBitVector>& sets,
                           const CBitVector& scope) {
  const auto start = CatsFormBenchClock::now();
  std::vector<std::u16string> labels;
  labels.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    CBitVector within(sets[i]);
    within &= scope;
    labels.push_back(names[i] + u" (" + plat::FromUtf8(std::to_string(within.Count())) + u")");
  }
  const double counting = BenchGuiMillisSince(start);
  return counting +
         plat::ui::AnchorTreeViewExpandAndScroll(labels, {}, kCatsFormBenchWidth, kCatsFormBenchHeight).expandMillis;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  bench_tools::FolderTreeBenchCatalogue catalogue;
  const int failed = catalogue.Open(0, [](CRKSQLite& db) {
    return testsupport::WriteCatalogFixture(db, kCatsFormBenchFiles, 1, kCatsFormBenchCategories);
  });
  if (failed) return failed;
  CRKEngine5* engine = catalogue.App().GetEngine();
  if (!engine) return 10;

  CatsFormBenchContainer container;
  container.CreateEx(0, nullptr, u"filters", WS_POPUP | WS_VISIBLE,
                     CRect(0, 0, kCatsFormBenchWidth, kCatsFormBenchHeight), nullptr, 0);
  for (UINT file = 1; file <= kCatsFormBenchFiles; ++file) container.scope.Set(file);
  std::vector<std::u16string> names;
  std::vector<CBitVector> sets;
  for (UINT id = kCatsFormBenchFirst; id < kCatsFormBenchFirst + kCatsFormBenchCategories; ++id) {
    CRKGroup5 record;
    if (engine->GetGroup(id, &record) != 10001u) return 9;
    names.emplace_back(record.Name().GetString());
    sets.push_back(record.Files());
  }
  BenchGuiLetTheWindowShow();
  double ours = 1e18, bare = 1e18;
  size_t items = 0;
  for (int round = 0; round < 3; ++round) {
    ours = std::min(ours, CatsFormBenchRound(container, items));
    bare = std::min(bare, CatsFormBenchAnchor(names, sets, container.scope));
  }
  printf("categories filter form over %u files: %zu tree items loaded with counts, painted: %.2f ms\n",
         kCatsFormBenchFiles, items, ours);
  printf("plain count loop plus bare QTreeView over QStandardItemModel of the same %zu labels: %.2f ms\n", names.size(),
         bare);
  printf("ratio form / bare (goal at most %.0f): %.2f\n", kCatsFormBenchGoal, ours / bare);
  container.DestroyWindow();
  catalogue.Close();
  plat::ui::StopGui();
  return 0;
}
