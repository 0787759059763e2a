// The engine's events on their way through the database view, in the main
// frame over a real catalogue on the offscreen platform: a thousand events
// raised by a worker thread reach a pane window of the view, a fixed client,
// its file window container and that container's file window as application
// event 15, all of them, in the order they were raised and on the
// user-interface thread, also while a handler in the middle runs a modal
// loop (which sees no newer event before it returns); a batch end (event
// 17) with fifty of the batch's events still queued delivers those fifty
// before the batch end goes any further.
#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

#include "base/VXEventQueue.h"
#include "src/app/tests/dbview/DbViewFramedTestSupport.h"
#include "testsupport/FreshProcess.h"

namespace {

constexpr UINT kEventsTestGroup = dbviewframed::Heard::kGroup;

std::vector<UINT> EventsTestCount(UINT from, UINT to) {
  std::vector<UINT> numbers(to - from + 1);
  std::iota(numbers.begin(), numbers.end(), from);
  return numbers;
}

void EventsTestRaise(CRKEngine5& engine, UINT from, UINT to) {
  for (UINT n = from; n <= to; ++n) engine.EQAdd(kEventsTestGroup, 1, n, 0, u"", u"", 0);
}

TEST(ViewWndDatabaseEvents, AThousandEventsReachEveryWindowInOrderAndAModalLoopSeesNoNewerOne) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  dbviewframed::Pane& pane = shown.AddPane(CViewWndDatabase::ePaneOutput);
  dbviewframed::Client& client = shown.FirstClient();
  ASSERT_TRUE(client.container.m_hWnd);
  ASSERT_NE(client.container.GetFileWnd(), nullptr);
  dbviewframed::Heard fileWnd;
  client.container.GetFileWnd()->SetAppEventProbeForTesting([&](const SAppEvent& event) { fileWnd.Note(event); });
  CRKEngine5& engine = *shown.engine;

  // The worker raises the second half only once the pane's handler of
  // event 500 runs, which then pumps messages until those events were
  // taken from the listener.
  std::atomic<bool> secondHalf{false}, raised{false};
  std::vector<UINT> seenDuringLoop;
  pane.heard.during = [&](UINT n) {
    if (n != 500) return;
    secondHalf = true;
    EXPECT_TRUE(testsupport::PumpUntil([&] {
      return raised && engine.EventQueue()->GetSize() == 0 && !shown.view->GetEventListener()->HasEvents();
    }));
    seenDuringLoop = client.container.heard.data;
  };
  std::thread worker([&] {
    EventsTestRaise(engine, 1, 500);
    while (!secondHalf) std::this_thread::yield();
    EventsTestRaise(engine, 501, 1000);
    raised = true;
  });
  const bool done = testsupport::PumpUntil([&] { return client.container.heard.data.size() >= 1000; });
  secondHalf = true;
  worker.join();
  ASSERT_TRUE(done) << "the container heard " << client.container.heard.data.size();

  const std::vector<UINT> all = EventsTestCount(1, 1000);
  for (const dbviewframed::Heard* heard : {&pane.heard, &client.heard, &client.container.heard, &fileWnd}) {
    EXPECT_EQ(heard->data, all);
    EXPECT_FALSE(heard->offThread);
  }
  EXPECT_EQ(seenDuringLoop, EventsTestCount(1, 499)) << "the modal loop ran inside the pane's handler of 500";
}

TEST(ViewWndDatabaseEvents, ABatchEndDeliversTheBatchsQueuedEventsFirst) {
  if (!testsupport::InFreshProcess()) return;
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  dbviewframed::Client& client = shown.FirstClient();
  CRKEngine5& engine = *shown.engine;
  // Held in the queue until the batch end flushes it. The view's own panes
  // and workers may queue events of theirs meanwhile: the fifty are at least there.
  engine.EventQueue()->Pause(true);
  const auto before = engine.EventQueue()->GetSize();
  EventsTestRaise(engine, 1, 50);
  ASSERT_GE(engine.EventQueue()->GetSize(), before + 50);
  std::vector<UINT> whenEnded;
  shown.framed.frame.SetAppEventListenerForTesting(CMainFrame::EAppEventPlace::eDatabaseView, [&](const SAppEvent& e) {
    if (e.m_nType == eAppEventBatchEnding) whenEnded = client.heard.data;
  });
  shown.framed.program.App().DispatchAppEvent(SAppEvent(eAppEventBatchEnding, 0, 0), false);
  engine.EventQueue()->Pause(false);
  EXPECT_EQ(whenEnded, EventsTestCount(1, 50)) << "the fifty were handed on before the batch end went further";
  EXPECT_EQ(client.heard.data, EventsTestCount(1, 50));
}

}  // namespace
