// The engine-event worker, started by hand with a cache of the test that
// asks for events (no cache of the system does, so the service never
// starts it): the events of its two groups reach the cache in order, those
// of any other group, the database's reports among them, never do; Kill
// ends it at once and takes its listener off the queue. The messages the
// database's reports would give, as one table.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/VXEventQueue.h"
#include "testsupport/Eventually.h"
#include "testsupport/Watchdog.h"
#include "webservices/caches/RKWSCacheBase.h"
#include "webservices/caches/RKWSEventDelegate.h"
#include "webservices/tests/WebServicesTestSupport.h"

namespace {

// A cache that asks for events and keeps their ids.
class EventDelegateTestCache : public CRKWSCacheBase {
 public:
  explicit EventDelegateTestCache(COrvidaWebServices* owner) : CRKWSCacheBase(owner, eWantsEngineEvents) {}
  void OnEngineEvent(const VXEvent& event) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_seen.push_back(std::to_string(event.Major()) + "/" + std::to_string(event.Minor()));
  }
  std::vector<std::string> Seen() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_seen;
  }

 private:
  std::mutex m_lock;
  std::vector<std::string> m_seen;
};

VXEvent EventDelegateTestEvent(UINT group, UINT code) {
  return VXEvent(SEventID{group, code}, 0u, 0u, nullptr, nullptr, nullptr, 100, 0);
}

TEST(EventMonitor, TheCachesGetTheEventsOfItsTwoGroupsInOrderAndNoOthers) {
  engineobjecttest::EngineDatabase db;
  // A queue that hands its events out (the support's queue only records
  // them), dispatched on the test's thread by Flush.
  VXEventQueue events;
  db.Engine().SetEventQueue(&events);
  testsupport::TestFolder dir;
  wstest::ServiceLog log(dir);
  wstest::ProbeService service(log.Log(), &db.Engine(), COrvidaWebServices::EEnvironment{});
  auto owned = std::make_unique<EventDelegateTestCache>(&service);
  EventDelegateTestCache& cache = *owned;
  service.PutCache(COrvidaWebServices::eCacheFolder, std::move(owned));
  CRKWSEventDelegate& monitor = *service.EventMonitor();
  EXPECT_EQ(wstest::Utf8(monitor.Name()), "OrvidaWebServices.QueueMonitor");
  EXPECT_EQ(monitor.Listener().Priority(), 1);
  ASSERT_NE(monitor.BeginInvoke(THREAD_PRIORITY_IDLE, false), nullptr);
  VXEventQueue* queue = &events;
  { VXEvent probe = EventDelegateTestEvent(520, 1); queue->RaiseEvent(&probe); queue->Flush(); }
  // The listener is on the queue once the worker runs: an event raised
  // before would find nobody to go to.
  ASSERT_TRUE(testsupport::Eventually([&] {
    VXEvent probe = EventDelegateTestEvent(520, 1);
    queue->RaiseEvent(&probe);
    queue->Flush();
    return !cache.Seen().empty();
  }));
  for (auto [group, code] : {std::pair<UINT, UINT>{80, 1}, {520, 2}, {10, 0}, {10000, 3}, {80, 100}, {521, 4}}) {
    VXEvent event = EventDelegateTestEvent(group, code);
    queue->RaiseEvent(&event);
  }
  queue->Flush();
  ASSERT_TRUE(testsupport::Eventually([&] {
    const std::vector<std::string> now = cache.Seen();
    return !now.empty() && now.back() == "10000/3";
  }));
  std::vector<std::string> seen = cache.Seen();
  seen.erase(seen.begin(), seen.end() - 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"520/2", "10000/3"}));
  for (const std::string& id : cache.Seen()) EXPECT_TRUE(id.rfind("520/", 0) == 0 || id == "10000/3") << id;
  EXPECT_TRUE(service.MessageIds().empty());
  {
    testsupport::Watchdog watchdog("Kill with the monitor waiting", 30);
    EXPECT_TRUE(monitor.KillAndWait(INFINITE));
  }
  EXPECT_FALSE(queue->RemoveListener(&monitor.Listener()));
  // The engine outlives the test's queue.
  db.Engine().SetEventQueue(&db.Queue());
}

TEST(EventMonitor, TheDatabasesReportsWouldBecomeTheseMessages) {
  testsupport::TestFolder dir;
  wstest::ServiceLog log(dir);
  wstest::ProbeService service(log.Log(), nullptr, COrvidaWebServices::EEnvironment{});
  struct Case {
    UINT group, code;
    const char* id;  // none: no message
    DWORD flags;
  };
  const Case cases[] = {{80, 1, "db.damage", 9},          {80, 3, "db.disk-full", 9},
                        {80, 100, "db.compact-needed", 1}, {80, 200, "db.portability-errors", 5},
                        {80, 201, "db.portability-warnings", 5}, {80, 2, nullptr, 0},
                        {10, 0, "db.update-needed", 5},   {10, 7, "db.update-needed", 5},
                        {520, 1, nullptr, 0},             {10000, 1, nullptr, 0}};
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.group) + "/" + std::to_string(c.code);
    service.ClearSystemMessages();
    service.EventMonitor()->AddMessages({EventDelegateTestEvent(c.group, c.code)});
    std::vector<COrvidaWebServices::SSystemMessage> messages;
    service.GetSystemMessages(messages);
    if (!c.id) {
      EXPECT_TRUE(messages.empty()) << name;
      continue;
    }
    ASSERT_EQ(messages.size(), 1u) << name;
    EXPECT_EQ(wstest::Utf8(messages[0].Id), c.id) << name;
    // The message carries its event.
    EXPECT_EQ(messages[0].Flags, c.flags | COrvidaWebServices::SSystemMessage::eHasEvent) << name;
    EXPECT_EQ(messages[0].Event.Major(), c.group) << name;
    EXPECT_EQ(messages[0].Event.Minor(), c.code) << name;
  }
  // Two reports of one kind give two messages: no uniqueness test.
  service.ClearSystemMessages();
  service.EventMonitor()->AddMessages({EventDelegateTestEvent(80, 1), EventDelegateTestEvent(80, 1)});
  EXPECT_EQ(service.MessageIds(), (std::vector<std::string>{"db.damage", "db.damage"}));
}

}  // namespace
