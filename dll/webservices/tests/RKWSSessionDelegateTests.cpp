// The session monitor: a sweep ends the sessions idle longer than the
// SessionTimeout setting (rounded to whole seconds, either way of the
// clock) and keeps the rest, a timeout of 0 keeps every session; Start runs
// the monitor and Stop ends it at once, not after its minute's sleep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/Watchdog.h"
#include "webservices/tests/WebServicesTestSupport.h"

namespace {

COleDateTime SessionMonitorTestNow() {
  COleDateTime now;
  now.SetDateTime(2024, 5, 6, 12, 0, 0);
  return now;
}

// Sweeps once with the clock at the test's now and waits for the sweep.
void SessionMonitorTestSweep(wstest::ProbeService& service) {
  CRKWSSessionDelegate& monitor = service.SessionMonitor();
  const ULONG before = monitor.SweepsForTesting();
  monitor.SweepNowForTesting();
  EXPECT_TRUE(testsupport::Eventually([&] { return monitor.SweepsForTesting() > before; }));
}

TEST(SessionMonitor, ASweepEndsTheSessionsIdleLongerThanTheTimeout) {
  struct Case {
    LONG timeout;
    double idleSeconds;  // before the monitor's now; negative: after it
    bool ended;
  };
  const Case cases[] = {
      {600, 601, true},   {600, 600, false}, {600, 600.4, false}, {600, 600.6, true}, {600, -601, true},
      {600, -600, false}, {600, 0, false},   {1, 2, true},        {0, 100000, false}, {0, -100000, false},
  };
  testsupport::TestFolder dir;
  wstest::ServiceLog log(dir);
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.timeout) + " s, idle " + std::to_string(c.idleSeconds) + " s";
    wstest::ProbeService service(log.Log(), nullptr, COrvidaWebServices::EEnvironment{});
    wstest::Settings settings;
    settings.Flags |= wstest::Settings::eFlagAuthentication;
    settings.SessionTimeout = c.timeout;
    service.Configure(settings);
    service.AddSession(u"idle", rkws::RoleUser);
    service.AddSession(u"fresh", rkws::RoleUser);
    const COleDateTime now = SessionMonitorTestNow();
    service.SetLastAccess(u"idle", now - COleDateTimeSpan(c.idleSeconds / 86400.0));
    service.SetLastAccess(u"fresh", now);
    service.SessionMonitor().SetNowForTesting(now);
    ASSERT_NE(service.SessionMonitor().BeginInvoke(THREAD_PRIORITY_IDLE, false), nullptr) << name;
    SessionMonitorTestSweep(service);
    EXPECT_EQ(service.SessionTokens(),
              c.ended ? std::vector<std::string>{"fresh"} : (std::vector<std::string>{"fresh", "idle"}))
        << name;
    EXPECT_TRUE(service.SessionMonitor().KillAndWait(INFINITE)) << name;
  }
}

TEST(SessionMonitor, StartRunsTheMonitorAndStopEndsItWithoutWaitingOutItsSleep) {
  if (!testsupport::InFreshProcess()) return;
  wstest::StartableService startable;
  wstest::ProbeService& service = startable.service;
  wstest::ServiceLog& log = startable.log;
  wstest::Settings settings = startable.StartSettings();
  settings.Flags |= wstest::Settings::eFlagAuthentication;
  settings.SessionTimeout = 600;
  CRKWSSessionDelegate& monitor = service.SessionMonitor();
  EXPECT_EQ(monitor.ThreadId(), 0u);
  ASSERT_TRUE(service.Start(settings)) << log.Text();
  EXPECT_NE(monitor.ThreadId(), 0u);
  EXPECT_EQ(wstest::Utf8(CRKWSSessionDelegate::GetThreadName(monitor.ThreadId())), "OrvidaWebServices.SessionMonitor");
  EXPECT_FALSE(monitor.AsynchResult().IsComplete());

  // The started monitor sweeps with the started settings.
  service.AddSession(u"idle", rkws::RoleUser);
  service.SetLastAccess(u"idle", SessionMonitorTestNow() - COleDateTimeSpan(0, 0, 10, 1));
  monitor.SetNowForTesting(SessionMonitorTestNow());
  SessionMonitorTestSweep(service);
  EXPECT_TRUE(service.SessionTokens().empty());

  {
    testsupport::Watchdog watchdog("Stop with the monitor asleep", 30);
    EXPECT_TRUE(service.Stop());
  }
  EXPECT_TRUE(monitor.AsynchResult().IsComplete());
  const std::string text = log.Text();
  EXPECT_NE(text.find("Starting session monitor..."), std::string::npos) << text;
  EXPECT_NE(text.find("Stopping session monitor..."), std::string::npos) << text;
}

}  // namespace
