// The All section of the metadata panel on Qt's offscreen platform against
// bare Qt in the same run (ui/QtGuiAnchor.h): a file with 600 tags under
// 40 group headers. Building the section's rows and laying them out (goal:
// within 50 ms), and scrolling the section through the container's
// viewport from top to bottom a page at a time, each step laid out and
// painted (goal: every step within one frame, 16 ms; the whole scroll at
// most twice a bare QListView over a QStringListModel of the same 600
// label and value texts scrolled the same way). A whole-process program:
// it prints its measures and ratios. Runs are repeated (ORVIDA_MDALL_BENCH_RUNS,
// default 3) and each figure is the best of them.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "src/app/mdpanel/RKControlContainerWnd.h"
#include "src/app/mdpanel/RKControlPanelAll.h"
#include "src/app/mdpanel/RKPanelLayout.h"
#include "sq/RKSQLite.h"
#include "testsupport/CatalogFixture.h"
#include "testsupport/TestFolder.h"
#include "ui/Gui.h"
#include "ui/QtGuiAnchor.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kAllBenchGroups = 40, kAllBenchPerGroup = 15;
constexpr int kAllBenchWidth = 400, kAllBenchHeight = 600;

// A store of 40 groups "XMP::g1".."XMP::g40" of 15 string tags each.
bool AllBenchStore(CRKEngine5& engine, const std::u16string& path) {
  if (engine.DB().Create(path.c_str(), 1, true, true, true) != 0) return false;
  if (engine.AttachBlobStoresForTesting(true) != 0) return false;
  if (!testsupport::WriteCatalogFixture(engine.DB(), 1, 10)) return false;
  engine.Catalog().Open();
  VXMetabase& store = engine.Metabase();
  store.SetCreateLoadsToolListForTesting(false);
  if (!store.Create(&engine.DB(), u"en", u"en")) return false;
  UINT oid = 0;
  for (UINT g = 1; g <= kAllBenchGroups; ++g) {
    VXMetabase::STagGroup group;
    group.oid = g;
    group.src = VXMetabase::STagGroup::eSourceET;
    group.id.Format(u"XMP::g%02u", g);
    group.names = {VXLangString(u"en", CString(u"Group ") + group.id)};
    for (UINT t = 0; t < kAllBenchPerGroup; ++t) {
      auto def = std::make_shared<VXMetabase::STag>();
      def->oid = ++oid;
      def->id.Format(u"T%u", oid);
      def->tag.Format(u"Tag%u", oid);
      def->names = {VXLangString(u"en", def->tag)};
      def->flags = 1;
      def->groupId = group.id;
      group.tags[def->Key(group.id)] = def;
    }
    store.AddGroupForTesting(group);
  }
  return true;
}

struct AllBenchTimes {
  double buildMillis = 1e9, scrollMillis = 1e9, worstStepMillis = 1e9;
  int steps = 0;
};

AllBenchTimes AllBenchOurs(VXMetabase& store, const VXMetabase::CTagValues& values) {
  AllBenchTimes times;
  CRKPanelLayout layout(&store);
  auto record = std::make_unique<SPanelRecord>();
  record->strName = u"all";
  layout.m_panels.push_back(std::move(record));
  CRKControlContainerWnd container;
  container.SetMetabase(&store);
  container.SetWorkingLayout(&layout);
  container.SetDisplayValues(values);
  container.CreateEx(0, nullptr, u"metadata", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                     CRect(0, 0, kAllBenchWidth, kAllBenchHeight), nullptr, 0);
  container.RecalcLayout(false);
  CRKControlPanelAll panel(&container, u"all", u"All");
  panel.Create(WS_VISIBLE, CRect(0, 0, kAllBenchWidth, kAllBenchHeight), &container, 2000);
  BenchGuiLetTheWindowShow();
  auto start = std::chrono::steady_clock::now();
  panel.LoadValues(false);
  times.buildMillis = BenchGuiMillisSince(start);
  // The container gives the section its whole height and scrolls it.
  const CSize ideal = panel.GetIdealSize();
  panel.MoveWindow(0, 0, kAllBenchWidth, ideal.cy, TRUE);
  panel.UpdateWindow();
  start = std::chrono::steady_clock::now();
  double worst = 0;
  for (int top = 0; top + kAllBenchHeight < ideal.cy + kAllBenchHeight; top += kAllBenchHeight) {
    const auto step = std::chrono::steady_clock::now();
    panel.MoveWindow(0, -top, kAllBenchWidth, ideal.cy, FALSE);
    panel.RecalcLayout();
    panel.Invalidate(FALSE);
    panel.UpdateWindow();
    worst = std::max(worst, BenchGuiMillisSince(step));
    ++times.steps;
  }
  times.scrollMillis = BenchGuiMillisSince(start);
  times.worstStepMillis = worst;
  panel.DestroyWindow();
  container.DestroyWindow();
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const char* runsText = ::getenv("ORVIDA_MDALL_BENCH_RUNS");
  const int runs = runsText ? std::max(std::atoi(runsText), 1) : 3;
  testsupport::TestFolder folder;
  CRKEngine5 engine;
  if (!AllBenchStore(engine, folder.Win(u"all.rkd5"))) {
    fprintf(stderr, "mdpanel_all_bench: the store cannot be made\n");
    return 1;
  }
  VXMetabase& store = engine.Metabase();
  VXMetabase::CTagValues values(&store);
  std::vector<std::u16string> texts;
  for (UINT tag = 1; tag <= kAllBenchGroups * kAllBenchPerGroup; ++tag) {
    VXMetabase::STagValue value(tag);
    CString text;
    text.Format(u"Value %u of the file", tag);
    value.value = VXLangString(CString(), text);
    values.AddValue(value, false, false);
    CString row;
    row.Format(u"Tag%u\t%s", tag, text.GetString());
    texts.emplace_back(row.GetString());
  }
  AllBenchTimes best;
  double bareScroll = 1e9;
  for (int run = 0; run < runs; ++run) {
    const AllBenchTimes ours = AllBenchOurs(store, values);
    best.buildMillis = std::min(best.buildMillis, ours.buildMillis);
    best.scrollMillis = std::min(best.scrollMillis, ours.scrollMillis);
    best.worstStepMillis = std::min(best.worstStepMillis, ours.worstStepMillis);
    best.steps = ours.steps;
    bareScroll = std::min(bareScroll,
                          plat::ui::AnchorListViewFillAndScroll(texts, kAllBenchWidth, kAllBenchHeight).scrollMillis);
  }
  printf("All section, 600 tags under 40 headers: build and lay out %.2f ms (goal 50 ms)\n", best.buildMillis);
  printf("scroll top to bottom in %d steps: %.2f ms, worst step %.2f ms (goal 16 ms)\n", best.steps,
         best.scrollMillis, best.worstStepMillis);
  printf("bare QListView over QStringListModel of the 600 texts: scroll end to end %.2f ms\n", bareScroll);
  printf("ratio scroll (goal at most 2.0): %.2f\n", best.scrollMillis / bareScroll);
  plat::ui::StopGui();
  return 0;
}
