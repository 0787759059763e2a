// What requests and the host change while the service runs: maintenance
// mode ends the users' sessions (not the administrators') and every ID
// list; the end of a session takes its own ID lists only; the request
// statistics count every request and roll their one-minute window; the
// counters add up when many threads report at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "webservices/tests/WebServicesTestSupport.h"

namespace {


class ServiceRequests : public ::testing::Test {
 protected:
  testsupport::TestFolder dir_;
  wstest::ServiceLog log_{dir_};
  wstest::ProbeService service_{log_.Log(), nullptr, COrvidaWebServices::EEnvironment{}};
};

TEST_F(ServiceRequests, MaintenanceModeEndsTheUsersSessionsAndEveryIDList) {
  service_.AddSession(u"user-1", rkws::RoleUser);
  service_.AddSession(u"admin-1", rkws::RoleAdmin);
  service_.AddSession(u"user-2", rkws::RoleUser);
  service_.AddIDList(u"user-1|picked", {1, 2});
  service_.AddIDList(u"admin-1|picked", {3});
  service_.AddIDList(u"gone|old", {4});
  service_.ClearDiagnosisCancel();

  service_.SetMaintenanceMode(true);
  EXPECT_TRUE(service_.MaintenanceMode());
  EXPECT_EQ(service_.SessionTokens(), std::vector<std::string>{"admin-1"});
  EXPECT_TRUE(service_.IDListKeys().empty());
  COrvidaWebServices::SStats stats;
  service_.GetStats(stats);
  EXPECT_EQ(stats.EndedSessions, 2u);
  EXPECT_EQ(stats.CurrentSessions, 1u);
  EXPECT_FALSE(service_.DiagnosisCanceled());
  EXPECT_NE(log_.Text().find("Maintenance Mode set to: 1"), std::string::npos);

  // Switching off asks a running diagnosis to stop and ends nothing.
  service_.SetMaintenanceMode(false);
  EXPECT_FALSE(service_.MaintenanceMode());
  EXPECT_TRUE(service_.DiagnosisCanceled());
  EXPECT_EQ(service_.SessionTokens(), std::vector<std::string>{"admin-1"});
  EXPECT_NE(log_.Text().find("Maintenance Mode set to: 0"), std::string::npos);
}

TEST_F(ServiceRequests, EndingASessionTakesItsOwnIDListsOnly) {
  service_.AddSession(u"token-a", rkws::RoleUser, u"10.0.0.7");
  service_.AddSession(u"token-b", rkws::RoleUser);
  for (const char16_t* key : {u"token-a|one", u"token-a|two", u"token-b|one", u"token-|x", u"xtoken-a|y"})
    service_.AddIDList(key, {1});

  EXPECT_TRUE(service_.DestroySession(u"token-a"));
  EXPECT_EQ(service_.SessionTokens(), std::vector<std::string>{"token-b"});
  EXPECT_EQ(service_.IDListKeys(), (std::vector<std::string>{"token-b|one", "token-|x", "xtoken-a|y"}));
  COrvidaWebServices::SStats stats;
  service_.GetStats(stats);
  EXPECT_EQ(stats.EndedSessions, 1u);
  EXPECT_EQ(stats.CurrentSessions, 1u);

  // A token without a session still loses its lists; the count stays.
  service_.AddIDList(u"token-z|left", {2});
  EXPECT_TRUE(service_.DestroySession(u"token-z"));
  EXPECT_EQ(service_.IDListKeys(), (std::vector<std::string>{"token-b|one", "token-|x", "xtoken-a|y"}));
  service_.GetStats(stats);
  EXPECT_EQ(stats.EndedSessions, 1u);
}

TEST_F(ServiceRequests, TheStatisticsWindowRollsAfterAMinute) {
  struct Step {
    DWORD tick, ms;
    DWORD processed, total, longest, windowCount, windowTime, lastCount, lastAverage, windowStart;
  };
  // After a reset the window began at tick 0, so the first request rolls it
  // and is counted in no window.
  const Step steps[] = {
      {100000, 5, 1, 5, 5, 0, 0, 0, 0, 100000},
      {100001, 5, 2, 10, 5, 1, 5, 0, 0, 100000},
      {130000, 9, 3, 19, 9, 2, 14, 0, 0, 100000},
      {160000, 2, 4, 21, 9, 3, 16, 0, 0, 100000},   // 60000 on: still this window
      {160001, 7, 5, 28, 9, 0, 0, 3, 5, 160001},    // rolled: 16 / 3
      {220002, 1, 6, 29, 9, 0, 0, 0, 0, 220002},    // an empty window averages 0
      {220003, 3, 7, 32, 9, 1, 3, 0, 0, 220002},
  };
  for (const Step& s : steps) {
    service_.SetTickCountForTesting(s.tick);
    service_.PostRequest(s.ms);
    COrvidaWebServices::SStats stats;
    ASSERT_TRUE(service_.GetStats(stats));
    EXPECT_EQ(stats.RequestsProcessed, s.processed) << s.tick;
    EXPECT_EQ(stats.TotalServiceTime, s.total) << s.tick;
    EXPECT_EQ(stats.LongestServiceTime, s.longest) << s.tick;
    EXPECT_EQ(stats.WindowCount, s.windowCount) << s.tick;
    EXPECT_EQ(stats.WindowTime, s.windowTime) << s.tick;
    EXPECT_EQ(stats.LastWindowCount, s.lastCount) << s.tick;
    EXPECT_EQ(stats.LastWindowAverage, s.lastAverage) << s.tick;
    EXPECT_EQ(stats.WindowStart, s.windowStart) << s.tick;
    EXPECT_EQ(stats.RequestsWithError, 0u);
    EXPECT_EQ(stats.WindowLength, 60000u);
  }
}

TEST(ServiceRequestsThreads, CountersAddUpWhenEightThreadsReportAtOnce) {
  testsupport::TestFolder dir;
  engineobjecttest::EngineDatabase db;
  wstest::ServiceLog log(dir);
  wstest::ProbeService service(log.Log(), &db.Engine(), COrvidaWebServices::EEnvironment{});
  service.SetTickCountForTesting(1000);  // every request inside the first window
  constexpr int kThreads = 8, kRequests = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRequests; ++i) {
        // Each request uses the engine's connection on its thread, as a handler does.
        CRKSQLite::CStatement statement(&db.Engine().DB());
        if (statement.Prepare(u"SELECT 1") == 0) statement.Execute(true);
        statement.Finalize();
        service.PostRequest(static_cast<DWORD>(t + 1));
      }
    });
  for (std::thread& thread : threads) thread.join();
  COrvidaWebServices::SStats stats;
  service.GetStats(stats);
  EXPECT_EQ(stats.RequestsProcessed, static_cast<DWORD>(kThreads * kRequests));
  EXPECT_EQ(stats.TotalServiceTime, static_cast<DWORD>(kRequests * (1 + 8) * 8 / 2));
  EXPECT_EQ(stats.LongestServiceTime, 8u);
  EXPECT_EQ(stats.WindowCount, static_cast<DWORD>(kThreads * kRequests));
  EXPECT_EQ(stats.WindowTime, stats.TotalServiceTime);
}

}  // namespace
