// The query manager's event monitor on a running event queue: file and
// metadata events reach the cache upkeep on the monitor's thread, Close and
// Open stop and start it, and a throwing handler costs only its event.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "dll/engine/tests/query/QueryCacheTestSupport.h"
#include "engine/query/RKQueryManagerMonitor.h"

namespace {

// Waits up to ten seconds for the test to hold.
template <typename Test>
bool MonitorEventually(Test test) {
  for (int i = 0; i < 1000; ++i) {
    if (test()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return test();
}

// The monitor listens a moment after it starts: the event is raised again
// until it is heard.
template <typename Test>
bool MonitorHeard(VXEventQueue& queue, UINT code, UINT file, Test test) {
  for (int i = 0; i < 100; ++i) {
    VXEvent event(SEventID{10000, code}, file, 0, nullptr, nullptr, nullptr, 100, 0);
    queue.RaiseEvent(&event);
    for (int j = 0; j < 10; ++j) {
      if (test()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return false;
}

void MonitorRaise(VXEventQueue& queue, UINT group, UINT code, UINT file) {
  VXEvent event(SEventID{group, code}, file, 0, nullptr, nullptr, nullptr, 100, 0);
  queue.RaiseEvent(&event);
}

TEST(RKQueryManagerMonitor, EventsReachTheHandlersUntilClosed) {
  querycachetest::CacheDatabase db(4);
  db.PutPosition(1, 1, 1);
  VXEventQueue queue;
  queue.BeginInvoke();
  db.Engine().SetEventQueue(&queue);
  CRKQueryManager& m = db.Manager();
  std::atomic<DWORD> handlerThread{0};
  std::atomic<int> thrown{0};
  m.MonitorForTesting()->SetDispatchHookForTesting([&](const VXEvent& event) {
    handlerThread = ::GetCurrentThreadId();
    if (event.Minor() == 201 && event.Data1() == 3) {
      thrown.fetch_add(1);
      throw std::runtime_error("handler failed");
    }
  });
  m.Open(&db.Engine());
  m.LoadGPSCache();
  ASSERT_EQ(m.GPSEntriesForTesting(), 1u);
  // Added.
  EXPECT_TRUE(MonitorHeard(queue, 200, 2, [&] { return m.GPSEntriesForTesting() == 2; }));
  EXPECT_NE(handlerThread.load(), ::GetCurrentThreadId());
  MonitorRaise(queue, 10000, 201, 3);  // this handler throws
  MonitorRaise(queue, 10000, 600, 4);  // metadata set
  MonitorRaise(queue, 9999, 200, 5);   // another group: not heard
  EXPECT_TRUE(MonitorEventually([&] { return m.GPSEntriesForTesting() == 3; }));
  EXPECT_EQ(thrown.load(), 1);
  MonitorRaise(queue, 10000, 601, 4);  // metadata deleted
  MonitorRaise(queue, 10000, 240, 3);  // transforms changed
  EXPECT_TRUE(MonitorEventually([&] {
    CRKQueryManager::SGPSCoordinates at;
    return !m.GetGPSCoordinates(4, at) && m.GetGPSCoordinates(3, at);
  }));

  // Closed, the monitor hears nothing.
  m.Close();
  m.LoadGPSCache();
  MonitorRaise(queue, 10000, 200, 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(m.GPSEntriesForTesting(), 1u);
  // Opened again, it listens again.
  m.Open(&db.Engine());
  m.LoadGPSCache();
  EXPECT_TRUE(MonitorHeard(queue, 200, 2, [&] { return m.GPSEntriesForTesting() == 2; }));
  m.Close();
  db.Engine().SetEventQueue(nullptr);
  queue.KillAndWait(INFINITE);
}

}  // namespace
