// The property grid on Qt's offscreen platform against bare Qt in the same
// run (ui/QtGuiAnchor.h): 2,000 rows in 40 categories loaded inside one
// BeginUpdate/EndUpdate and painted, then scrolled from the first row to
// the last a page at a time, each page painted; against a bare QTreeView
// over a QStandardItemModel that appends the same rows under each of 40
// top items and expands it (goal: at most 2 times the bare time). A
// whole-process program: it prints its measures and ratios.
// ORVIDA_PROPERTYGRID_BENCH_CATEGORIES sets how many categories.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "ui/Gui.h"
#include "ui/QtGuiAnchor.h"
#include "ui/XTPPropertyGrid.h"

namespace {

using PropertyGridBenchClock = std::chrono::steady_clock;
constexpr int kPropertyGridBenchWidth = 400;
constexpr int kPropertyGridBenchHeight = 600;
constexpr int kPropertyGridBenchRows = 50;

plat::ui::AnchorTreeTimes PropertyGridBenchOurs(const std::vector<std::u16string>& categories,
                                                const std::vector<std::u16string>& rows) {
  plat::ui::AnchorTreeTimes times;
  CWnd frame;
  frame.CreateEx(0, nullptr, u"grid", WS_POPUP | WS_VISIBLE,
                 CRect(0, 0, kPropertyGridBenchWidth, kPropertyGridBenchHeight), nullptr, 0);
  CXTPPropertyGrid grid;
  grid.Create(CRect(0, 0, kPropertyGridBenchWidth, kPropertyGridBenchHeight), &frame, 1);
  grid.ShowHelp(FALSE);
  BenchGuiLetTheWindowShow();
  auto start = PropertyGridBenchClock::now();
  CXTPPropertyGrid::UpdateContext context;
  grid.BeginUpdate(context);
  for (const std::u16string& category : categories) {
    CXTPPropertyGridItem* added = grid.AddCategory(category.c_str());
    for (const std::u16string& row : rows) added->AddChildItem(new CXTPPropertyGridItem(row.c_str(), row.c_str()));
  }
  grid.EndUpdate(context);
  CXTPPropertyGridView& view = grid.GetGridView();
  view.UpdateWindow();
  times.expandMillis = BenchGuiMillisSince(start);
  start = PropertyGridBenchClock::now();
  CRect client;
  view.GetClientRect(&client);
  const int page = std::max(client.Height() / grid.GetItemHeight(), 1);
  for (int top = 0; top < view.GetCount(); top += page) {
    view.SetTopIndex(top);
    view.UpdateWindow();
  }
  times.scrollMillis = BenchGuiMillisSince(start);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const char* given = ::getenv("ORVIDA_PROPERTYGRID_BENCH_CATEGORIES");
  const size_t count = given ? std::max<size_t>(std::strtoul(given, nullptr, 10), 1) : 40;
  const std::vector<std::u16string> categories = BenchGuiNames("Category ", count);
  const std::vector<std::u16string> rows = BenchGuiNames("Setting ", kPropertyGridBenchRows);
  const plat::ui::AnchorTreeTimes ours = PropertyGridBenchOurs(categories, rows);
  const plat::ui::AnchorTreeTimes bare = plat::ui::AnchorTreeViewExpandAndScroll(
      categories, rows, kPropertyGridBenchWidth, kPropertyGridBenchHeight);
  printf("property grid, %zu rows in %zu categories: load %.1f ms, scroll end to end %.1f ms\n",
         count * kPropertyGridBenchRows, count, ours.expandMillis, ours.scrollMillis);
  printf("bare QTreeView over QStandardItemModel: fill and open %.1f ms, scroll end to end %.1f ms\n",
         bare.expandMillis, bare.scrollMillis);
  const double total = ours.expandMillis + ours.scrollMillis, bareTotal = bare.expandMillis + bare.scrollMillis;
  printf("ratio (goal at most 2): load %.2f, scroll %.2f, both %.2f\n", ours.expandMillis / bare.expandMillis,
         ours.scrollMillis / bare.scrollMillis, total / bareTotal);
  plat::ui::StopGui();
  return 0;
}
