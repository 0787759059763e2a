// The load screen on the offscreen platform, its statistics fed by the
// test: the bars' percentages (a total of 0, a falling done count, the
// metadata bar full once ingesting moves), the throughput it counts, the
// histories bounded by the chart's width, the current file looked up once
// per id, and the loader overlay shown, dismissed and hidden by the frame;
// Enter and Escape leave it up, and the focus it gets goes on to the screen.
#include "src/app/feedback/LoadScreenWnd.h"

#include <gtest/gtest.h>

#include "base/VXEvent.h"
#include "src/app/application/AppEvent.h"
#include "src/app/feedback/MFOverlayWnd.h"
#include "src/app/tests/events/WorkspacesTestSupport.h"
#include "testsupport/Eventually.h"

namespace {

using Stats = CRKEngineUpdateQueue::SStats;
constexpr int kLoadScreenMeta = 4, kLoadScreenIngest = 3;

// The statistics the screen reads next, and the screen's progress timer.
struct LoadScreenFeed {
  LoadScreenFeed() {
    CLoadScreenWnd::SetStatsSourceForTesting([this](Stats& out) {
      out = stats;
      return true;
    });
  }
  ~LoadScreenFeed() { CLoadScreenWnd::SetStatsSourceForTesting(nullptr); }
  void Tick(CLoadScreenWnd& screen, int type, DWORD done, DWORD total, bool busy = true) {
    stats.types[type].processed = done;
    stats.types[type].total = total;
    stats.types[type].busy = busy;
    screen.SendMessage(WM_TIMER, CLoadScreenWnd::kTimerProgress);
  }
  Stats stats;
};

struct LoadScreenFramed {
  // A screen of that width (its chart is 40 pixels narrower) over the frame.
  explicit LoadScreenFramed(int width = 740) : screen(nullptr) {
    ready = program.Started() && program.CreateFrame(frame) &&
            screen.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, width, 400), &frame, 1000);
  }
  ~LoadScreenFramed() {
    if (screen.GetSafeHwnd()) screen.DestroyWindow();
    if (frame.m_hWnd) frame.DestroyWindow();
  }
  workspacetest::Program program;
  CMainFrame frame;
  CLoadScreenWnd screen;
  bool ready = false;
};

// Each case on a new screen over one frame.
TEST(LoadScreenWnd, BarsFollowTheDoneCountsAndNeverFall) {
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    const char* what;
    std::vector<std::pair<DWORD, DWORD>> ticks;
    int percent;
    std::vector<DWORD> throughput;
  };
  const std::vector<Case> cases{
      {"a total of 0 counts as 1", {{0, 0}, {1, 0}}, 100, {}},
      {"a total of 0 with more done", {{0, 0}, {7, 0}}, 100, {}},
      {"a share of the total", {{0, 200}, {50, 200}}, 25, {}},
      {"the integer part", {{0, 3}, {2, 3}}, 66, {}},
      {"a falling count lowers nothing and adds nothing", {{50, 100}, {60, 100}, {40, 100}}, 60, {10}},
      {"counted once the count was not 0", {{5, 100}, {8, 100}, {20, 100}}, 20, {3, 12}},
      {"a count from 0 adds no sample for its first step", {{0, 100}, {10, 100}, {30, 100}}, 30, {20}},
  };
  workspacetest::Program program;
  ASSERT_TRUE(program.Started());
  CMainFrame frame;
  ASSERT_TRUE(program.CreateFrame(frame));
  for (const Case& c : cases) {
    CLoadScreenWnd screen(nullptr);
    ASSERT_TRUE(screen.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 740, 400), &frame, 1000)) << c.what;
    LoadScreenFeed feed;
    for (const auto& [done, total] : c.ticks) feed.Tick(screen, kLoadScreenIngest, done, total);
    EXPECT_EQ(screen.GetItem(1).m_nPercent, c.percent) << c.what;
    EXPECT_EQ(screen.GetThroughput(), c.throughput) << c.what;
    screen.DestroyWindow();
  }
  frame.DestroyWindow();
}

TEST(LoadScreenWnd, OnceIngestingMovesTheMetadataBarIsFullAndTheTextShowsTheCounts) {
  if (!testsupport::InFreshProcess()) return;
  LoadScreenFramed f;
  ASSERT_TRUE(f.ready);
  LoadScreenFeed feed;
  feed.stats.types[kLoadScreenMeta] = {0, true, 1000, 0, 0, 0, 0};
  feed.Tick(f.screen, kLoadScreenIngest, 0, 100);
  feed.stats.types[kLoadScreenMeta].processed = 10;
  feed.Tick(f.screen, kLoadScreenIngest, 0, 100);
  EXPECT_EQ(f.screen.GetItem(0).m_nPercent, 1) << "metadata alone";
  feed.Tick(f.screen, kLoadScreenIngest, 12, 100);
  EXPECT_EQ(f.screen.GetItem(1).m_nPercent, 12);
  EXPECT_EQ(f.screen.GetItem(0).m_nPercent, 100);
  EXPECT_NE(f.screen.GetItem(1).m_strText.Find(u"Ingest"), -1);
  EXPECT_NE(f.screen.GetItem(1).m_strText.Find(u"12/100"), -1) << "the counts while busy";
  // Finished work shows its caption alone and a full bar.
  f.screen.Finish();
  EXPECT_EQ(f.screen.GetItem(1).m_nPercent, 100);
  EXPECT_EQ(f.screen.GetItem(1).m_strText, CString(u"Ingest"));
  EXPECT_FALSE(f.screen.GetDismissButton().IsWindowEnabled());
}

TEST(LoadScreenWnd, AChart700PixelsWideKeeps101SamplesPerHistory) {
  if (!testsupport::InFreshProcess()) return;
  LoadScreenFramed f(740);
  ASSERT_TRUE(f.ready);
  EXPECT_EQ(f.screen.GetHistorySize(), 101u);
  LoadScreenFeed feed;
  for (DWORD done = 1; done <= 150; ++done) feed.Tick(f.screen, kLoadScreenIngest, done * 2, 1000);
  ASSERT_EQ(f.screen.GetThroughput().size(), 101u);
  EXPECT_EQ(f.screen.GetThroughput().back(), 2u);
  for (int i = 0; i < 150; ++i) {
    f.screen.SendMessage(WM_TIMER, CLoadScreenWnd::kTimerProcessor);
    f.screen.SendMessage(WM_TIMER, CLoadScreenWnd::kTimerInputOutput);
  }
  EXPECT_EQ(f.screen.GetProcessorHistory().size(), 101u);
  EXPECT_EQ(f.screen.GetInputOutputHistory().size(), 101u);
  // The screen paints its bars and chart without failing.
  ::RedrawWindow(f.screen.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

TEST(LoadScreenWnd, TheSameFileReportedTwiceIsLookedUpOnce) {
  if (!testsupport::InFreshProcess()) return;
  LoadScreenFramed f;
  ASSERT_TRUE(f.ready);
  std::vector<UINT> lookedUp;
  CLoadScreenWnd::SetPathSourceForTesting([&lookedUp](UINT id) {
    lookedUp.push_back(id);
    CString path;
    path.Format(u"C:\\photos\\%u.jpg", id);
    return path;
  });
  const auto report = [&](UINT code, UINT id) {
    VXEvent engineEvent(SEventID{10000, code}, id, 0, nullptr, nullptr, nullptr, 0, 0);
    SAppEvent event(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &engineEvent);
    f.screen.OnAppEvent(event);
    f.screen.SendMessage(WM_TIMER, CLoadScreenWnd::kTimerProcessor);
  };
  report(200, 42);
  report(201, 42);
  report(300, 43);  // no file event
  EXPECT_EQ(lookedUp, std::vector<UINT>{42});
  // The screen names the file by its POSIX path.
  EXPECT_EQ(f.screen.GetCurrentPath(), CString(u"/photos/42.jpg"));
  report(200, 43);
  EXPECT_EQ(lookedUp, (std::vector<UINT>{42, 43}));
  CLoadScreenWnd::SetPathSourceForTesting(nullptr);
}

// Waits for the frame's timer and does its work, as the frame's timer
// handler does with it.
bool LoadScreenRunFrameTimer(CMainFrame& frame, UINT_PTR id) {
  return testsupport::Eventually([&] {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_TIMER && msg.hwnd == frame.m_hWnd && msg.wParam == id) {
        frame.OnLoaderTimer(id);
        return true;
      }
      ::DispatchMessageW(&msg);
    }
    return false;
  });
}

TEST(LoadScreenWnd, TheLoaderOverlayShowsTheScreenOverTheFrameAndTheDismissButtonHidesIt) {
  if (!testsupport::InFreshProcess()) return;
  workspacetest::Program program;
  ASSERT_TRUE(program.Started());
  CMainFrame frame;
  ASSERT_TRUE(program.CreateFrame(frame));
  LoadScreenFeed feed;
  frame.OnLoaderTimer(CMainFrame::kTimerLoaderShow);
  ASSERT_TRUE(frame.IsLoaderOverlayShown());
  CDlgLoadScreen* dialog = frame.GetLoadScreen();
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->GetScreen(), nullptr);
  CLoadScreenWnd& screen = *dialog->GetScreen();
  EXPECT_EQ(screen.GetDlgCtrlID(), 1000);
  CRect client, area;
  dialog->GetClientRect(&client);
  screen.GetClientRect(&area);
  EXPECT_EQ(area.Size(), client.Size());
  EXPECT_NE(::GetWindowLongPtrW(dialog->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE, 0) << "shown (the frame itself is not)";
  EXPECT_NE(frame.GetBusyOverlay(), nullptr);
  // Showing again changes nothing.
  frame.ShowLoaderOverlay(true);
  EXPECT_EQ(frame.GetLoadScreen(), dialog);

  // Enter and Escape as the thread's pump hands them to the dialog, and
  // the commands they make, leave the screen up.
  for (WPARAM key : {WPARAM(VK_RETURN), WPARAM(VK_ESCAPE)}) {
    MSG press{};
    press.hwnd = screen.GetSafeHwnd();
    press.message = WM_KEYDOWN;
    press.wParam = key;
    dialog->PreTranslateMessage(&press);
  }
  for (int id : {IDOK, IDCANCEL}) dialog->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
  EXPECT_TRUE(::IsWindow(dialog->GetSafeHwnd()));
  EXPECT_NE(::GetWindowLongPtrW(dialog->GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE, 0) << "still shown";
  EXPECT_EQ(frame.GetLoadScreen(), dialog);
  // The focus the dialog gets goes on to the screen.
  dialog->SetFocus();
  EXPECT_EQ(::GetFocus(), screen.GetSafeHwnd());

  // Events reach the screen while it is up.
  std::vector<UINT> lookedUp;
  CLoadScreenWnd::SetPathSourceForTesting([&lookedUp](UINT id) {
    lookedUp.push_back(id);
    return CString(u"C:\\a.jpg");
  });
  VXEvent engineEvent(SEventID{10000, 200}, 77, 0, nullptr, nullptr, nullptr, 0, 0);
  frame.OnAppEvent(new SAppEvent(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &engineEvent), true);
  screen.SendMessage(WM_TIMER, CLoadScreenWnd::kTimerProcessor);
  EXPECT_EQ(lookedUp, std::vector<UINT>{77});
  CLoadScreenWnd::SetPathSourceForTesting(nullptr);

  screen.SendMessage(WM_COMMAND, MAKEWPARAM(CLoadScreenWnd::kIDDismiss, BN_CLICKED),
                     reinterpret_cast<LPARAM>(screen.GetDismissButton().GetSafeHwnd()));
  ASSERT_TRUE(LoadScreenRunFrameTimer(frame, CMainFrame::kTimerLoaderIdle));
  EXPECT_FALSE(frame.IsLoaderOverlayShown());
  EXPECT_EQ(frame.GetLoadScreen(), nullptr);
  EXPECT_EQ(frame.GetBusyOverlay(), nullptr);
  EXPECT_TRUE(frame.IsDatabaseViewShown()) << "the database view is rebuilt";
  // Hiding again changes nothing.
  frame.ShowLoaderOverlay(false);
  EXPECT_FALSE(frame.IsLoaderOverlayShown());
  frame.DestroyWindow();
}

}  // namespace
