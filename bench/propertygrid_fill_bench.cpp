// The program's property grid filled from property containers against the
// toolkit's grid filled with the same rows directly, in the same run, on
// Qt's offscreen platform: 2,000 string properties in 40 containers through
// VXPropertyXTPGrid::LoadContainers (one category per container, each row's
// caption, help and value from its schema and property) and painted,
// against CXTPPropertyGrid given 40 categories of the same captions, help
// texts and values inside one BeginUpdate/EndUpdate and painted (goal: at
// most 1.5 times the direct fill). The median of nine rounds of each; a
// whole-process program: it prints its measures and the ratio.
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "BenchGui.h"
#include "base/VXProperty.h"
#include "base/VXPropertyHandler.h"
#include "src/app/preferences/VXPropertyXTPGrid.h"
#include "ui/Gui.h"
#include "ui/XTPPropertyGrid.h"

namespace {

using GridFillBenchClock = std::chrono::steady_clock;
constexpr int kGridFillBenchWidth = 400;
constexpr int kGridFillBenchHeight = 600;
constexpr int kGridFillBenchContainers = 40;
constexpr int kGridFillBenchRowsEach = 50;
constexpr int kGridFillBenchRounds = 9;

struct GridFillBenchRow {
  std::u16string caption, help, value;
};

double GridFillBenchMedian(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The toolkit's grid given the rows directly.
double GridFillBenchDirect(CWnd& frame, const std::vector<std::u16string>& names,
                           const std::vector<GridFillBenchRow>& rows) {
  CXTPPropertyGrid grid;
  grid.Create(CRect(0, 0, kGridFillBenchWidth, kGridFillBenchHeight), &frame, 1);
  BenchGuiLetTheWindowShow();
  const auto start = GridFillBenchClock::now();
  CXTPPropertyGrid::UpdateContext context;
  grid.BeginUpdate(context);
  grid.ResetContent();
  for (const std::u16string& name : names) {
    CXTPPropertyGridItem* category = grid.AddCategory(name.c_str());
    for (const GridFillBenchRow& row : rows) {
      auto* item = new CXTPPropertyGridItem(row.caption.c_str(), row.value.c_str());
      category->AddChildItem(item);
      item->SetDescription(row.help.c_str());
    }
  }
  grid.EndUpdate(context);
  grid.GetGridView().UpdateWindow();
  const double millis = BenchGuiMillisSince(start);
  grid.DestroyWindow();
  return millis;
}

// The program's grid filled from the containers.
double GridFillBenchContainers(CWnd& frame, VXPropertyHandler& handler) {
  VXPropertyXTPGrid grid;
  grid.Create(CRect(0, 0, kGridFillBenchWidth, kGridFillBenchHeight), &frame, 1000, 0x120);
  BenchGuiLetTheWindowShow();
  std::vector<VXPropertyContainer*> containers;
  for (int i = 0; i < kGridFillBenchContainers; ++i) containers.push_back(handler.VXPGetPropertyContainer(i));
  const auto start = GridFillBenchClock::now();
  grid.LoadContainers(containers);
  grid.GetGridView().UpdateWindow();
  const double millis = BenchGuiMillisSince(start);
  grid.DestroyWindow();
  return millis;
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  const std::vector<std::u16string> names = BenchGuiNames("Container ", kGridFillBenchContainers);
  const std::vector<std::u16string> captions = BenchGuiNames("Setting ", kGridFillBenchRowsEach);
  std::vector<GridFillBenchRow> rows;
  VXPropertyHandler handler;
  for (int c = 0; c < kGridFillBenchContainers; ++c) {
    for (int r = 0; r < kGridFillBenchRowsEach; ++r) {
      const std::u16string& caption = captions[static_cast<size_t>(r)];
      const std::u16string help = u"What " + caption + u" sets", value = u"value of " + caption;
      const int id = c * kGridFillBenchRowsEach + r + 1;
      handler.AddTemplate(VXPropertySchema::TypeString, id, c, caption.c_str(), 0, 0, help.c_str(), u"");
      handler.VXPGetProperty(id)->SetString(value.c_str());
      if (c == 0) rows.push_back({caption, help, value});
    }
    handler.VXPGetPropertyContainer(c)->Name() = names[static_cast<size_t>(c)].c_str();
  }
  CWnd frame;
  frame.CreateEx(0, nullptr, u"grids", WS_POPUP | WS_VISIBLE, CRect(0, 0, kGridFillBenchWidth, kGridFillBenchHeight),
                 nullptr, 0);
  std::vector<double> direct, ours;
  for (int round = 0; round < kGridFillBenchRounds; ++round) {
    direct.push_back(GridFillBenchDirect(frame, names, rows));
    ours.push_back(GridFillBenchContainers(frame, handler));
  }
  const double directMillis = GridFillBenchMedian(direct), oursMillis = GridFillBenchMedian(ours);
  printf("toolkit grid given %d rows in %d categories directly: %.1f ms\n",
         kGridFillBenchContainers * kGridFillBenchRowsEach, kGridFillBenchContainers, directMillis);
  printf("program grid filled from %d containers: %.1f ms\n", kGridFillBenchContainers, oursMillis);
  printf("ratio (goal at most 1.5): %.2f\n", oursMillis / directMillis);
  frame.DestroyWindow();
  return 0;
}
