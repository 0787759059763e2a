// The timeline window fully expanded over 25 years (1997 to 2021, every day
// of them holding files, 1,000,000 files in all) at 1920 x 1080 pixels,
// scrolled by 100 line steps (one day each), every step painted through the
// window's off-screen bitmap and copied to the window; beside the anchor of
// the same run: a bare Cairo loop drawing the same node rectangles,
// expander places, labels and counts, step by step, onto a surface and
// copying it onto a second one (gdi/PangoTextAnchor.h). The engine's
// calendar is built in memory on an open catalogue; its day nodes carry no
// bit sets of the million ids (they would take half a gigabyte), so the
// nodes are given the counts those files make, as the window caches them.
// Goal: each step within a 16 ms frame and within 2 times the Cairo loop's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "bench/BenchGui.h"
#include "bench/BenchRounds.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "gdi/PangoTextAnchor.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/TimelineWnd.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "testsupport/TestFolder.h"
#include "ui/AfxWin.h"
#include "ui/WinUser.h"
#include "win32/OleDateTime.h"
#include "win32/TextConv.h"

namespace {

constexpr int kTimelineBenchFirstYear = 1997, kTimelineBenchYears = 25;
constexpr int kTimelineBenchFiles = 1000000;
constexpr int kTimelineBenchWidth = 1920, kTimelineBenchHeight = 1080, kTimelineBenchSteps = 100;
constexpr double kTimelineBenchFrameMs = 16.0, kTimelineBenchGoal = 2.0;

// Every day of the years with its place in the engine's tree: year,
// half-year, quarter, month, week and day nodes as the engine makes them.
// The files of each day, by the day node's id.
std::map<int, int> TimelineBenchBuildCalendar(CRKTimeline& timeline) {
  std::vector<int> days;
  VXCriticalSectionLock lock(&timeline.Data().lock);
  auto& byKey = timeline.Data().nodesByKey;
  int nextId = 0;
  const auto nodeOf = [&](const CRKTimelineNode::SKey& key, CRKTimelineNode* parent) {
    const auto found = byKey.find(key);
    if (found != byKey.end()) return found->second;
    auto* node = new CRKTimelineNode(&timeline);
    node->Set(key);
    node->ID() = ++nextId;
    parent->AddChild(node, true);
    byKey[key] = node;
    timeline.Data().nodesById[node->ID()] = node;
    return node;
  };
  for (int year = kTimelineBenchFirstYear; year < kTimelineBenchFirstYear + kTimelineBenchYears; ++year) {
    for (DATE day = COleDateTime(year, 1, 1, 12, 0, 0); COleDateTime(day).GetYear() == year; day += 1) {
      CRKTimelineNode::SDTParts p;
      CRKTimelineNode::PartDT(COleDateTime(day), true, p);
      CRKTimelineNode* node = timeline.Root();
      node = nodeOf({CRKTimelineNode::eYear, year, year, 0, 0}, node);
      node = nodeOf({CRKTimelineNode::eHalfYear, year, p.halfyear, 0, 0}, node);
      node = nodeOf({CRKTimelineNode::eQuarter, year, p.quarter, 0, 0}, node);
      node = nodeOf({CRKTimelineNode::eMonth, year, p.month, 0, 0}, node);
      node = nodeOf({CRKTimelineNode::eWeek, year, p.isoweek, p.month, p.week}, node);
      node = nodeOf({CRKTimelineNode::eDay, year, p.dayofyear, 0, 0}, node);
      days.push_back(node->ID());
    }
  }
  std::map<int, int> files;
  const int each = kTimelineBenchFiles / static_cast<int>(days.size());
  const int rest = kTimelineBenchFiles % static_cast<int>(days.size());
  for (size_t i = 0; i < days.size(); ++i) files[days[i]] = each + (static_cast<int>(i) < rest ? 1 : 0);
  return files;
}

// The window's nodes take the counts of their days.
int TimelineBenchGiveCounts(CTimelineWndNode* node, const std::map<int, int>& dayFiles) {
  int count = 0;
  if (node->ChildCount() == 0) {
    const auto found = dayFiles.find(node->ID());
    count = found == dayFiles.end() ? 0 : found->second;
  }
  for (size_t i = 0; i < node->ChildCount(); ++i) count += TimelineBenchGiveCounts(node->ChildAt(i), dayFiles);
  node->m_nCount = count;
  node->SetFlag(CTimelineWndNode::eFlagCountCached, true);
  return count;
}

uint32_t TimelineBenchArgb(COLORREF color) {
  const DWORD value = static_cast<DWORD>(color);
  return 0xFF000000u | ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

// What the window shows now, as the anchor draws it: each node in view its
// rectangle in its colour, its expander's place, its label and its count.
std::vector<plat::gdi::AnchorCell> TimelineBenchPage(CTimelineWnd& window) {
  std::vector<plat::gdi::AnchorCell> cells;
  const CRect client(0, 0, kTimelineBenchWidth, kTimelineBenchHeight);
  const CPoint scroll = window.ScrollPos();
  const uint32_t back = TimelineBenchArgb(window.GetColor(CTimelineWnd::ePropBkColor));
  const uint32_t expander = TimelineBenchArgb(window.ExpanderFill());
  for (VXGroupBase* base = VXGroupBase::NextGroup(window.Root()); base; base = VXGroupBase::NextGroup(base)) {
    auto* node = static_cast<CTimelineWndNode*>(base);
    const CRect rect = node->GetRect(scroll.x, scroll.y);
    CRect shown;
    if (!node->IsVisible() || !shown.IntersectRect(&rect, &client)) continue;
    plat::gdi::AnchorCell cell;
    cell.x = rect.left, cell.y = rect.top, cell.width = rect.Width(), cell.height = rect.Height();
    cell.fill = back;
    cell.thumbX = rect.left + 4, cell.thumbY = std::max<LONG>(rect.top, 0) + 4, cell.thumbWidth = 8, cell.thumbHeight = 8;
    cell.thumbFill = expander;
    cell.text = plat::ToUtf8(node->Name().GetString());
    cell.textX = rect.left + 20, cell.textY = rect.top + 4, cell.textWidth = rect.Width() - 24, cell.textHeight = 16;
    plat::gdi::AnchorCell count;
    count.text = plat::ToUtf8(CTimelineWnd::CountText(node->GetCount()).GetString());
    count.textX = rect.right - 60, count.textY = rect.top + 4, count.textWidth = 56, count.textHeight = 16;
    cells.push_back(std::move(cell));
    cells.push_back(std::move(count));
  }
  return cells;
}

double TimelineBenchWorst(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (!StartBenchGui(argc, argv)) return 1;
  testsupport::TestFolder folder;
  if (!VXSettingsStore::Instance()->Open(folder.Win(u"settings.vxs").c_str(), true, u"settings", true)) return 2;
  COrvidaApp app;
  app.SetFirstRunForTesting(false);
  app.CreateAppSettingsForTesting();
  CTZLLogfile log;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> engine = apptest::OpenTestCatalogue(&log, &files, folder, u"calendar", false);
  if (!engine || !engine->Timeline()) return 3;
  app.LendEngineForTesting(engine.get());
  const std::map<int, int> dayFiles = TimelineBenchBuildCalendar(*engine->Timeline());
  CWnd host;
  if (!host.CreateEx(0, nullptr, u"Host", WS_OVERLAPPED | WS_VISIBLE,
                     CRect(0, 0, kTimelineBenchWidth + 40, kTimelineBenchHeight + 40), nullptr, 0))
    return 4;
  std::vector<double> steps, anchorSteps;
  double loadMs = 0, layoutMs = 0;
  size_t nodes = 0, cellsPerStep = 0;
  int lineStep = 0;
  {
    CTimelineWnd window(u"TagDefault");
    if (!window.Create(WS_VISIBLE, CRect(0, 0, kTimelineBenchWidth, kTimelineBenchHeight), &host, 100)) return 5;
    BenchGuiLetTheWindowShow();
    loadMs = bench_tools::TimeMs([&] { window.SetActive(true); });
    TimelineBenchGiveCounts(window.Root(), dayFiles);
    window.Root()->SetExpanded(true, true);
    layoutMs = bench_tools::TimeMs([&] { window.UpdateLayout(false, false); });
    for (VXGroupBase* n = VXGroupBase::NextGroup(window.Root()); n; n = VXGroupBase::NextGroup(n)) ++nodes;
    lineStep = window.LineStep();
    window.UpdateWindow();
    std::vector<std::vector<plat::gdi::AnchorCell>> pages;
    for (int step = 0; step < kTimelineBenchSteps; ++step) {
      steps.push_back(bench_tools::TimeMs([&] {
        window.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
        window.UpdateWindow();
      }));
      pages.push_back(TimelineBenchPage(window));
    }
    cellsPerStep = pages.empty() ? 0 : pages.front().size() / 2;
    const uint32_t panel = TimelineBenchArgb(CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(0x40, 0x40, 0x40)));
    anchorSteps = plat::gdi::AnchorPaintCellPages(kTimelineBenchWidth, kTimelineBenchHeight, panel, pages, "DejaVu Sans", 11);
  }
  const double s = bench_tools::MedianOf(steps), a = bench_tools::MedianOf(anchorSteps);
  const auto over = std::count_if(steps.begin(), steps.end(), [](double ms) { return ms > kTimelineBenchFrameMs; });
  std::printf("timeline window, %d years fully expanded (%zu nodes, %d files), %d x %d pixels, %d line steps of %d px\n",
              kTimelineBenchYears, nodes, kTimelineBenchFiles, kTimelineBenchWidth, kTimelineBenchHeight,
              kTimelineBenchSteps, lineStep);
  std::printf("  load %.0f ms, layout of the expanded tree %.0f ms\n", loadMs, layoutMs);
  std::printf("  anchor: bare Cairo loop, same %zu rectangles, labels and counts: %7.2f ms (worst %.2f)\n", cellsPerStep, a,
              TimelineBenchWorst(anchorSteps));
  std::printf("  CTimelineWnd line step and repaint:                              %7.2f ms (worst %.2f, %ld over %.0f ms)"
              "  ratio %.2f\n",
              s, TimelineBenchWorst(steps), static_cast<long>(over), kTimelineBenchFrameMs, a > 0 ? s / a : 0);
  std::printf("  goal: each step within a %.0f ms frame and within %.1f times the Cairo loop\n", kTimelineBenchFrameMs,
              kTimelineBenchGoal);
  host.DestroyWindow();
  app.LendEngineForTesting(nullptr);
  engine->Close(nullptr, 0);
  VXSettingsStore::Instance()->Close();
  return 0;
}
