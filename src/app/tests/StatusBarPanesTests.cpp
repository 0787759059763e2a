// The status bar's activity panes and their workers:
// - a data busy pane repainted every 100 ms moves on about every 300 ms
//   (only after more than 250) and shows its fifth picture for eight steps
//   in a row; every kind comes back to its first step;
// - the engine monitor's choice from the statistics as a table (the
//   add-update entry wins over metadata reading, which wins over writing
//   back), its percentage capped at 100 and a total of 0 counted as 1, and
//   a monitor with nothing to show hides;
// - a busy worker repaints its window while the busy event is set and
//   ends when stopped; the print queue's worker, whose event nobody sets,
//   never repaints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/app/mainframe/StatusBarPanes.h"
#include "testsupport/Eventually.h"
#include "testsupport/TestWindow.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

TEST(StatusBarBusyPane, ADataPaneRepaintedEvery100msStepsAbout300msApart) {
  CStatusBarBusyPane pane(CStatusBarBusyPane::eKindData);
  ASSERT_EQ(pane.StepCount(), 22u);
  // The data pane's table: frame 4 shows for the last eight steps.
  std::vector<UINT> perStep{pane.CurrentFrame()};
  for (ULONGLONG tick = 300; perStep.size() < 23; tick += 300) {
    pane.DrawAt(nullptr, CRect(0, 0, 24, 24), tick);
    perStep.push_back(pane.CurrentFrame());
  }
  const std::vector<UINT> expected = {0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 0};
  EXPECT_EQ(perStep, expected);
  // Repainted every 100 ms (the ticks such repaints see), the picture
  // changes only at each third.
  CStatusBarBusyPane paced(CStatusBarBusyPane::eKindGeneral);
  std::vector<ULONGLONG> changes;
  UINT shown = paced.CurrentFrame();
  for (ULONGLONG tick = 100; tick <= 3000; tick += 100) {
    paced.DrawAt(nullptr, CRect(0, 0, 24, 24), tick);
    if (paced.CurrentFrame() != shown) changes.push_back(tick);
    shown = paced.CurrentFrame();
  }
  const std::vector<ULONGLONG> everyThird = {300, 600, 900, 1200, 1500, 1800, 2100, 2400, 2700, 3000};
  EXPECT_EQ(changes, everyThird);
}

TEST(StatusBarBusyPane, EveryKindComesBackToItsFirstStep) {
  struct Case {
    int kind;
    UINT steps;
  } const cases[] = {{CStatusBarBusyPane::eKindGeneral, 8}, {CStatusBarBusyPane::eKindData, 22},
                     {CStatusBarBusyPane::eKindScript, 2}};
  for (const Case& c : cases) {
    CStatusBarBusyPane pane(c.kind);
    EXPECT_EQ(pane.StepCount(), c.steps) << c.kind;
    for (UINT i = 1; i <= c.steps; ++i) pane.DrawAt(nullptr, CRect(0, 0, 24, 24), 1000ull * i);
    EXPECT_EQ(pane.CurrentFrame(), 0u) << c.kind;
  }
}

CRKEngineUpdateQueue::SStats EngineMonitorStats(std::vector<UINT> busy, DWORD processed = 0, DWORD total = 0) {
  CRKEngineUpdateQueue::SStats stats;
  for (UINT entry : busy) {
    stats.types[entry].busy = true;
    stats.types[entry].processed = processed;
    stats.types[entry].total = total;
  }
  return stats;
}

TEST(StatusBarEngineMonitor, TheBusyEntryChoosesTheActivityAndItsShare) {
  using Q = CRKEngineUpdateQueue;
  struct Case {
    const char* what;
    CRKEngineUpdateQueue::SStats stats;
    int activity;
    double percent;
  } const cases[] = {
      {"nothing busy", EngineMonitorStats({}), CStatusBarEngineMonitor::eNone, 0},
      {"writing back", EngineMonitorStats({Q::eMetaWrite}, 1, 4), CStatusBarEngineMonitor::eMetaWrite, 25},
      {"metadata reading wins over writing back", EngineMonitorStats({Q::eMetaWrite, Q::eMeta}, 10, 40),
       CStatusBarEngineMonitor::eMetaRead, 25},
      {"adding wins over both", EngineMonitorStats({Q::eMetaWrite, Q::eMeta, Q::eCore}, 1, 2),
       CStatusBarEngineMonitor::eAddUpdate, 50},
      {"relations alone show nothing", EngineMonitorStats({Q::eRelMan}, 1, 2), CStatusBarEngineMonitor::eNone, 0},
      {"150 of 100", EngineMonitorStats({Q::eCore}, 150, 100), CStatusBarEngineMonitor::eAddUpdate, 100},
      {"5 of 0", EngineMonitorStats({Q::eCore}, 5, 0), CStatusBarEngineMonitor::eAddUpdate, 100},
  };
  for (const Case& c : cases) {
    CStatusBarEngineMonitor monitor;
    monitor.SetVisible(c.activity == CStatusBarEngineMonitor::eNone);
    EXPECT_EQ(monitor.Show(c.stats), c.activity != CStatusBarEngineMonitor::eNone) << c.what;
    EXPECT_EQ(monitor.GetActivity(), c.activity) << c.what;
    EXPECT_DOUBLE_EQ(monitor.GetPercent(), c.percent) << c.what;
    EXPECT_EQ(monitor.IsVisible() != FALSE, c.activity != CStatusBarEngineMonitor::eNone) << c.what;
    EXPECT_EQ(monitor.ShowsDetails(), c.activity != CStatusBarEngineMonitor::eNone) << c.what;
  }
}

TEST(StatusBarPaneWorkers, ABusyWorkerRepaintsOnlyWhileBusyAndTheQueuesNever) {
  HWND bar = testsupport::MakeTestWindow(0, 0, 200, 20);
  ASSERT_NE(bar, nullptr);
  CStatusBarBusyPane pane(CStatusBarBusyPane::eKindGeneral);
  CStatusBarBusyPaneDelegate busy(&pane, bar);
  CStatusBarPrintQueuePaneDel queue(&pane, bar);
  EXPECT_EQ(busy.Name(), u"CStatusBarBusyPaneDelegate");
  EXPECT_EQ(queue.Name(), u"CStatusBarPrintQueuePaneDel");
  ASSERT_TRUE(busy.BeginInvoke(THREAD_PRIORITY_IDLE, false));
  ASSERT_TRUE(queue.BeginInvoke(THREAD_PRIORITY_IDLE, false));
  busy.SetBusy(true);
  EXPECT_TRUE(busy.IsBusy());
  EXPECT_TRUE(testsupport::Eventually([&] { return busy.RepaintCount() >= 3; }));
  busy.SetBusy(false);
  busy.Kill();
  queue.Kill();
  ASSERT_TRUE(busy.WaitForThreadEnd(120000));
  ASSERT_TRUE(queue.WaitForThreadEnd(120000));
  EXPECT_EQ(queue.RepaintCount(), 0u);
  // Each repaint left a WM_PAINT for the status bar's own thread.
  MSG message{};
  EXPECT_TRUE(::PeekMessageW(&message, bar, WM_PAINT, WM_PAINT, PM_REMOVE));
  ::DestroyWindow(bar);
}

}  // namespace
