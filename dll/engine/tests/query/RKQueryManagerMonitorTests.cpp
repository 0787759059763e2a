// The query manager's event monitor on a running event queue: file and
// metadata events reach the cache upkeep on the monitor's thread, Close and
// Open stop and start it, and a throwing handler costs only its event.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "base/VXEvent.h"
#include "base/VXEventQueue.h"
#include "dll/engine/tests/query/QueryCacheTestSupport.h"
#include "engine/query/RKQueryManagerMonitor.h"
#include "testsupport/Eventually.h"

namespace {

void MonitorRaise(VXEventQueue& queue, UINT group, UINT code, UINT file) {
  VXEvent event(SEventID{group, code}, file, 0, nullptr, nullptr, nullptr, 100, 0);
  queue.RaiseEvent(&event);
}

// The monitor listens a moment after it starts: the event is raised once it
// listens, and the test then waits for what the event brings about.
template <typename Test>
bool MonitorHeard(CRKQueryManager& manager, VXEventQueue& queue, UINT code, UINT file, Test test) {
  if (!testsupport::Eventually([&] { return manager.MonitorForTesting()->ListeningForTesting(); })) return false;
  MonitorRaise(queue, 10000, code, file);
  return testsupport::Eventually(test);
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
  std::atomic<int> dispatched{0};
  m.MonitorForTesting()->SetDispatchHookForTesting([&](const VXEvent& event) {
    dispatched.fetch_add(1);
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
  EXPECT_TRUE(MonitorHeard(m, queue, 200, 2, [&] { return m.GPSEntriesForTesting() == 2; }));
  EXPECT_NE(handlerThread.load(), ::GetCurrentThreadId());
  MonitorRaise(queue, 10000, 201, 3);  // this handler throws
  MonitorRaise(queue, 10000, 600, 4);  // metadata set
  MonitorRaise(queue, 9999, 200, 5);   // another group: not heard
  EXPECT_TRUE(testsupport::Eventually([&] { return m.GPSEntriesForTesting() == 3; }));
  EXPECT_EQ(thrown.load(), 1);
  MonitorRaise(queue, 10000, 601, 4);  // metadata deleted
  MonitorRaise(queue, 10000, 240, 3);  // transforms changed
  EXPECT_TRUE(testsupport::Eventually([&] {
    CRKQueryManager::SGPSCoordinates at;
    return !m.GetGPSCoordinates(4, at) && m.GetGPSCoordinates(3, at);
  }));
  // Those came after the event of another group, which therefore went by unheard.
  CRKQueryManager::SGPSCoordinates at;
  EXPECT_FALSE(m.GetGPSCoordinates(5, at));

  // Closed, the monitor hears nothing: once the queue has handed the event
  // to its listeners, nothing is left that could take it later.
  m.Close();
  EXPECT_FALSE(m.MonitorForTesting()->ListeningForTesting());
  const int dispatchedBeforeClose = dispatched.load();
  m.LoadGPSCache();
  MonitorRaise(queue, 10000, 200, 2);
  queue.Flush();
  EXPECT_EQ(m.GPSEntriesForTesting(), 1u);
  EXPECT_EQ(dispatched.load(), dispatchedBeforeClose);
  // Opened again, it listens again.
  m.Open(&db.Engine());
  m.LoadGPSCache();
  EXPECT_TRUE(MonitorHeard(m, queue, 200, 2, [&] { return m.GPSEntriesForTesting() == 2; }));
  m.Close();
  db.Engine().SetEventQueue(nullptr);
  queue.KillAndWait(INFINITE);
}

}  // namespace
