// The process monitor with its sampler, processor count and clock set by
// the test: at most 24 snapshots (the 25th drops the oldest), the first
// processor use 0, 2 seconds of processor time in 5 seconds on 4 processors
// giving 10 percent, the extremes over every snapshot taken; the update
// check started at the first pass, even when it ran a day ago in another
// run, and again only after 7 days, never without an address; the real
// figures of the process; Start runs the session and process monitors in
// order (the event monitor not, while no cache asks for events) and Stop
// ends them without waiting out their sleep.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "sq/VXSettingsStore.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/HttpPeer.h"
#include "testsupport/Watchdog.h"
#include "webservices/caches/RKWSEventDelegate.h"
#include "webservices/monitor/RKWSProcessMonitor.h"
#include "webservices/service/RKWSUpdateCheck.h"
#include "webservices/tests/WebServicesTestSupport.h"
#include "win32/NetTls.h"
#include "win32/TimeZone.h"

namespace {

using Snapshot = CRKWSProcessMonitor::SSnapshot;

FILETIME ProcessMonitorTestUnits(double seconds) {
  const auto units = static_cast<unsigned long long>(seconds * 1e7);
  return FILETIME{static_cast<DWORD>(units & 0xFFFFFFFFu), static_cast<DWORD>(units >> 32)};
}

double ProcessMonitorTestSeconds(const FILETIME& time) {
  return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
}

// Passes the monitor once more and waits for the pass.
void ProcessMonitorTestPass(CRKWSProcessMonitor& monitor) {
  const ULONG before = monitor.PassesForTesting();
  monitor.PassNowForTesting();
  EXPECT_TRUE(testsupport::Eventually([&] { return monitor.PassesForTesting() > before; }));
}

TEST(ProcessMonitor, KeepsTwentyFourSnapshotsWithTheirProcessorUseAndTheExtremes) {
  testsupport::TestFolder dir;
  wstest::ServiceLog log(dir);
  wstest::ProbeService service(log.Log(), nullptr, COrvidaWebServices::EEnvironment{});
  CRKWSProcessMonitor& monitor = *service.ProcessMonitor();
  EXPECT_EQ(wstest::Utf8(monitor.Name()), "OrvidaWebServices.ProcessMonitor");
  monitor.SetProcessorCountForTesting(4);
  struct Sample {
    double at, user, kernel;  // seconds
    DWORD load;
    ULONGLONG available;
    DWORD peak;
    double use;  // the processor use expected
  };
  // The highest load is in the first snapshot, which the 25th drops: the
  // extremes remember every snapshot taken.
  std::vector<Sample> samples = {
      {100, 1, 1, 95, 4000, 10, 0},      // the first: nothing to compare with
      {105, 2.5, 1.5, 20, 3000, 20, 10},  // 2 s in 5 s on 4 processors
      {105, 2.5, 1.5, 20, 3000, 20, 0},   // no time passed: counted as one unit
      {110, 3, 2, 30, 500, 70, 5},
  };
  for (int i = 4; i < 25; ++i) samples.push_back({110.0 + 5 * (i - 3), 3 + 0.5 * (i - 3), 2, 40, 2000, 30, 2.5});
  std::atomic<size_t> next{0};
  monitor.SetSamplerForTesting([&] {
    const Sample& s = samples[std::min(next++, samples.size() - 1)];
    Snapshot snapshot;
    snapshot.SampleTime = ProcessMonitorTestUnits(s.at);
    snapshot.UserTime = ProcessMonitorTestUnits(s.user);
    snapshot.KernelTime = ProcessMonitorTestUnits(s.kernel);
    snapshot.MemoryLoad = s.load;
    snapshot.AvailablePhysical = s.available;
    snapshot.PeakWorkingSet = s.peak;
    return snapshot;
  });
  ASSERT_NE(monitor.BeginInvoke(THREAD_PRIORITY_IDLE, false), nullptr);
  // The first pass comes by itself.
  ASSERT_TRUE(testsupport::Eventually([&] { return monitor.PassesForTesting() >= 1; }));
  while (monitor.PassesForTesting() < samples.size()) ProcessMonitorTestPass(monitor);
  EXPECT_TRUE(monitor.KillAndWait(INFINITE));

  std::vector<Snapshot> kept;
  CRKWSProcessMonitor::SExtremes extremes;
  monitor.GetSnapshots(kept, extremes);
  ASSERT_EQ(kept.size(), 24u);
  for (size_t i = 0; i < kept.size(); ++i) {
    const Sample& s = samples[i + 1];
    EXPECT_DOUBLE_EQ(ProcessMonitorTestSeconds(kept[i].SampleTime), s.at) << i;
    EXPECT_NEAR(kept[i].ProcessorUse, s.use, 1e-9) << i;
  }
  EXPECT_NEAR(extremes.HighestProcessorUse, 10, 1e-9);
  EXPECT_EQ(extremes.HighestMemoryLoad, 95u);
  EXPECT_EQ(extremes.LowestAvailablePhysical, 500u);
  EXPECT_EQ(extremes.HighestPeakWorkingSet, 70u);
}

TEST(ProcessMonitor, TheSystemsFiguresOfTheProcess) {
  const Snapshot snapshot = CRKWSProcessMonitor::Sample();
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  EXPECT_LE(ProcessMonitorTestSeconds(snapshot.SampleTime), ProcessMonitorTestSeconds(now));
  EXPECT_GT(ProcessMonitorTestSeconds(snapshot.SampleTime), ProcessMonitorTestSeconds(now) - 60);
  EXPECT_GT(ProcessMonitorTestSeconds(snapshot.UserTime) + ProcessMonitorTestSeconds(snapshot.KernelTime), 0);
  EXPECT_GT(snapshot.TotalPhysical, snapshot.AvailablePhysical);
  EXPECT_LE(snapshot.MemoryLoad, 100u);
  EXPECT_GT(snapshot.WorkingSet, 0u);
  EXPECT_GE(snapshot.PeakWorkingSet, snapshot.WorkingSet);
  EXPECT_EQ(snapshot.ProcessorUse, 0);
}

TEST(ProcessMonitor, StartsTheUpdateCheckAtTheFirstPassAndThenAfterSevenDays) {
  testsupport::TestFolder dir;
  wstest::ServiceLog log(dir);
  wstest::ProbeService service(log.Log(), nullptr, COrvidaWebServices::EEnvironment{});
  ASSERT_TRUE(service.ServerStore()->Open(dir.Win(u"storage.rkws").c_str(), true, u"RKWS", true));
  plat::SetCertificateAuthoritiesForTesting(nettest::TestCertificate::Get().cert);
  nettest::HttpPeer peer([](const nettest::Request&) { return nettest::Response("200 OK", "", "{}"); }, true);
  peer.m_tls = true;
  wstest::Settings settings;
  settings.UpdateCheckUrl = CString(peer.Url("").c_str());
  service.Configure(settings);
  CRKWSProcessMonitor& monitor = *service.ProcessMonitor();
  CRKWSUpdateCheck& checker = *service.UpdateChecker();
  const COleDateTime start(2024, 6, 1, 8, 0, 0);
  // Another run of the service checked a day ago.
  ASSERT_TRUE(service.ServerStore()->Set(CRKWSUpdateCheck::kKeyAttempt, start - COleDateTimeSpan(1.0)));
  checker.SetNowForTesting(start);
  monitor.SetNowForTesting(start);
  ASSERT_NE(monitor.BeginInvoke(THREAD_PRIORITY_IDLE, false), nullptr);
  ASSERT_TRUE(testsupport::Eventually([&] { return peer.Requests().size() == 1 && !checker.IsRunning(); }));
  EXPECT_EQ(checker.RunsForTesting(), 1u);

  // Both clocks move together: each run attempts at the monitor's now.
  struct Step {
    COleDateTimeSpan since;
    ULONG runs;
  };
  const Step steps[] = {{COleDateTimeSpan(0, 0, 0, 5), 1},  {COleDateTimeSpan(6, 23, 59, 59), 1},
                        {COleDateTimeSpan(7, 0, 0, 0), 2},  {COleDateTimeSpan(7, 0, 0, 5), 2},
                        {COleDateTimeSpan(13, 23, 59, 59), 2}, {COleDateTimeSpan(14, 0, 0, 0), 3}};
  for (const Step& step : steps) {
    monitor.SetNowForTesting(start + step.since);
    checker.SetNowForTesting(start + step.since);
    ProcessMonitorTestPass(monitor);
    EXPECT_EQ(checker.RunsForTesting(), step.runs) << step.since.GetTotalSeconds();
    EXPECT_TRUE(testsupport::Eventually([&] { return !checker.IsRunning(); }));
  }
  EXPECT_EQ(checker.LastAttempt(), start + COleDateTimeSpan(14, 0, 0, 0));
  EXPECT_EQ(peer.Requests().size(), 3u);
  EXPECT_TRUE(monitor.KillAndWait(INFINITE));
  plat::SetCertificateAuthoritiesForTesting("");
}

TEST(ProcessMonitor, WithoutAnAddressNoUpdateCheckIsStarted) {
  testsupport::TestFolder dir;
  wstest::ServiceLog log(dir);
  wstest::ProbeService service(log.Log(), nullptr, COrvidaWebServices::EEnvironment{});
  service.Configure(wstest::Settings());
  CRKWSProcessMonitor& monitor = *service.ProcessMonitor();
  monitor.SetNowForTesting(COleDateTime(2030, 1, 1, 0, 0, 0));
  ASSERT_NE(monitor.BeginInvoke(THREAD_PRIORITY_IDLE, false), nullptr);
  ASSERT_TRUE(testsupport::Eventually([&] { return monitor.PassesForTesting() >= 1; }));
  ProcessMonitorTestPass(monitor);
  EXPECT_TRUE(monitor.KillAndWait(INFINITE));
  EXPECT_EQ(service.UpdateChecker()->RunsForTesting(), 0u);
  EXPECT_EQ(service.UpdateChecker()->ThreadId(), 0u);
}

TEST(ProcessMonitor, StartRunsTheMonitorsInOrderAndStopEndsThemWithoutWaitingOutTheirSleep) {
  if (!testsupport::InFreshProcess()) return;
  wstest::StartableService startable;
  wstest::ProbeService& service = startable.service;
  wstest::ServiceLog& log = startable.log;
  const wstest::Settings settings = startable.StartSettings();
  CRKWSProcessMonitor& monitor = *service.ProcessMonitor();
  ASSERT_TRUE(service.Start(settings)) << log.Text();
  EXPECT_EQ(wstest::Utf8(CRKWSProcessMonitor::GetThreadName(monitor.ThreadId())), "OrvidaWebServices.ProcessMonitor");
  EXPECT_TRUE(testsupport::Eventually([&] { return monitor.PassesForTesting() >= 1; }));
  std::vector<Snapshot> kept;
  CRKWSProcessMonitor::SExtremes extremes;
  monitor.GetSnapshots(kept, extremes);
  ASSERT_GE(kept.size(), 1u);
  EXPECT_EQ(kept[0].ProcessorUse, 0);
  {
    testsupport::Watchdog watchdog("Stop with the monitors asleep", 30);
    EXPECT_TRUE(service.Stop());
  }
  EXPECT_TRUE(monitor.AsynchResult().IsComplete());
  EXPECT_EQ(service.UpdateChecker()->ThreadId(), 0u);  // no address, no check
  // Stop keeps what the monitor took.
  monitor.GetSnapshots(kept, extremes);
  EXPECT_GE(kept.size(), 1u);
  const std::string text = log.Text();
  size_t at = 0;
  for (const char* line : {"Starting session monitor...", "Starting process monitor...", "Stopping event monitor...",
                           "Stopping session monitor...", "Stopping process monitor..."}) {
    const size_t found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << text;
    if (found != std::string::npos) at = found;
  }
  // No cache asks for the engine's events: the event monitor never ran.
  EXPECT_EQ(text.find("Starting event monitor..."), std::string::npos) << text;
  EXPECT_EQ(service.EventMonitor()->ThreadId(), 0u);
}

}  // namespace
