// The database-diagnosis endpoints served over HTTP to the curl program on
// the shared fixture's server, with the fixture's users:
// - a service that never ran reports the engine's stored last run as its
//   end; a run starts only in maintenance mode, "run" must be given, a
//   run=false with nothing running changes nothing;
// - in maintenance mode a run with compact=1 answers 204, then shows
//   running with its start, a second start during it changes nothing, and
//   it finishes with its end, its report and the compaction;
// - run=maybe cancels the run going on;
// - only an administrator's session reaches either endpoint, and the
//   others get the session error and nothing else;
// - a client that stops reading the status holds up no diagnosis;
// and, through the handlers, a read-only database is examined by nobody,
// not compacted, and counted as a warning.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/diagnosis/RKEngine5Diagnosis.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/service/RKWSDBiagDelegate.h"
#include "webservices/tests/WebServicesHttpSupport.h"
#include "testsupport/LogFile.h"

namespace {

using DiagnosisClient = testsupport::WebServiceClient;
using DiagnosisReply = testsupport::WebServiceReply;
using DiagnosisUsers = testsupport::WebServiceUsers;

constexpr const char* kDiagnosisPath = "/v1/admin/db/diagnosis";

// The served service with its temporary folder in the test's folder, so
// that the diagnosis report lands there.
struct DiagnosisServed {
  DiagnosisServed() { std::filesystem::create_directories(catalogue.dir.Posix("tmp")); }
  ~DiagnosisServed() { server.Service().DiagnosisWorker()->ReleaseForTesting(); }

  CRKWSDBiagDelegate& Worker() { return *server.Service().DiagnosisWorker(); }
  DiagnosisClient Admin() {
    DiagnosisClient client(server);
    EXPECT_EQ(client.LogIn(DiagnosisUsers::kAdmin, DiagnosisUsers::kAdminPassword).status, 200);
    return client;
  }
  // Started, in maintenance mode, with a run started by the administrator
  // and held at its first progress event.
  void StartHeldRun(DiagnosisClient& admin) {
    ASSERT_TRUE(server.Start()) << server.LogText();
    ASSERT_EQ(admin.LogIn(DiagnosisUsers::kAdmin, DiagnosisUsers::kAdminPassword).status, 200);
    server.Service().SetMaintenanceMode(true);
    Worker().HoldForTesting();
    ASSERT_EQ(admin.Post(kDiagnosisPath, {{"run", "1"}}).status, 204);
    ASSERT_TRUE(testsupport::Eventually([&] { return Worker().HeldForTesting(); }));
  }
  // The report as text (its UTF-16 read as ASCII).
  std::string Report() {
    std::ifstream in(catalogue.dir.Posix("tmp") + "/orvida-" + std::to_string(::geteuid()) + "/" +
                         plat::ToUtf8(CRKWSDBiagDelegate::kLogFileName),
                     std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      if (bytes[i + 1] == 0) text += bytes[i];
    return text;
  }
  std::string EngineLog() {
    catalogue.log.Flush();
    return testsupport::LogFileAsUtf8(catalogue.dir.Posix("engine.log"));
  }

  testsupport::WebServiceFixture catalogue;
  testsupport::ScopedEnv tmp{"TMPDIR", catalogue.dir.Posix("tmp").c_str()};
  testsupport::WebServiceServer server{catalogue};
};

std::vector<std::string> DiagnosisMemberNames(const DiagnosisReply& reply) {
  std::vector<std::string> names;
  for (const auto& [name, value] : reply.json.Members()) names.push_back(name);
  return names;
}

bool DiagnosisFlag(const DiagnosisReply& reply, const std::string& name) {
  const web::JsonValue* value = reply.Member(name);
  EXPECT_NE(value, nullptr) << name << " in " << reply.body;
  return value && value->Boolean();
}

int64_t DiagnosisNumber(const DiagnosisReply& reply, const std::string& name) {
  const web::JsonValue* value = reply.Member(name);
  EXPECT_NE(value, nullptr) << name << " in " << reply.body;
  return value ? wshttp::JsonNumber(*value) : -1;
}

std::string DiagnosisText(const DiagnosisReply& reply, const std::string& name) {
  const web::JsonValue* value = reply.Member(name);
  return value ? value->String() : std::string();
}

const std::vector<std::string> kDiagnosisCounts = {"runOnce", "running", "canceled", "state", "errors", "warnings"};

std::vector<std::string> DiagnosisMembersWith(std::vector<std::string> times) {
  std::vector<std::string> names = kDiagnosisCounts;
  names.insert(names.end(), times.begin(), times.end());
  return names;
}

TEST(DiagnosisOverHttp, ARunInMaintenanceModeFromItsStartToItsEnd) {
  if (!testsupport::InFreshProcess()) return;
  DiagnosisServed served;
  ASSERT_TRUE(served.catalogue.Engine().Settings()->Set(CRKEngine5Diagnosis::kLastRunKey,
                                                         COleDateTime(2024, 1, 2, 3, 4, 5)));
  ASSERT_TRUE(served.server.Start()) << served.server.LogText();
  DiagnosisClient admin = served.Admin();

  // Never ran here: the engine's last run is the end.
  DiagnosisReply status = admin.Get(kDiagnosisPath);
  ASSERT_EQ(status.status, 200) << status.body;
  EXPECT_EQ(DiagnosisMemberNames(status), DiagnosisMembersWith({"endTime"}));
  EXPECT_FALSE(DiagnosisFlag(status, "runOnce"));
  EXPECT_FALSE(DiagnosisFlag(status, "running"));
  EXPECT_EQ(DiagnosisText(status, "endTime"), "2024-01-02T03:04:05");

  // Refusals, and a cancel with nothing to cancel.
  DiagnosisReply reply = admin.Post(kDiagnosisPath, {{"run", "true"}});
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.ErrorCode(), 1001);
  reply = admin.Post(kDiagnosisPath, {{"compact", "1"}});
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.ErrorCode(), 1102);
  EXPECT_NE(reply.body.find("\"run\""), std::string::npos) << reply.body;
  EXPECT_NE(reply.body.find("run parameter missing or invalid."), std::string::npos) << reply.body;
  // (Start stops first, and a stop cancels: the flag is set from the start.)
  const bool canceled = DiagnosisFlag(status, "canceled");
  reply = admin.Post(kDiagnosisPath, {{"run", "false"}});
  EXPECT_EQ(reply.status, 204);
  EXPECT_TRUE(reply.body.empty());
  const DiagnosisReply unchanged = admin.Get(kDiagnosisPath);
  EXPECT_EQ(unchanged.body, status.body);
  EXPECT_EQ(DiagnosisFlag(unchanged, "canceled"), canceled);
  EXPECT_EQ(served.Worker().ThreadId(), 0u);

  // In maintenance mode the run starts and shows itself running.
  served.server.Service().SetMaintenanceMode(true);
  served.Worker().HoldForTesting();
  reply = admin.Post(kDiagnosisPath, {{"run", "true"}, {"compact", "1"}});
  EXPECT_EQ(reply.status, 204);
  EXPECT_TRUE(reply.body.empty());
  ASSERT_TRUE(testsupport::Eventually([&] { return served.Worker().HeldForTesting(); }));
  status = admin.Get(kDiagnosisPath);
  EXPECT_EQ(DiagnosisMemberNames(status), DiagnosisMembersWith({"startTime"}));
  EXPECT_FALSE(DiagnosisFlag(status, "canceled"));  // a start resets the status
  EXPECT_TRUE(DiagnosisFlag(status, "runOnce"));
  EXPECT_TRUE(DiagnosisFlag(status, "running"));
  EXPECT_EQ(DiagnosisNumber(status, "state"), 2);
  const std::string started = DiagnosisText(status, "startTime");
  EXPECT_EQ(started.size(), 19u) << started;

  // A second start changes nothing.
  const DWORD thread = served.Worker().ThreadId();
  reply = admin.Post(kDiagnosisPath, {{"run", "true"}});
  EXPECT_EQ(reply.status, 204);
  status = admin.Get(kDiagnosisPath);
  EXPECT_EQ(DiagnosisText(status, "startTime"), started);
  EXPECT_TRUE(DiagnosisFlag(status, "running"));
  EXPECT_EQ(served.Worker().ThreadId(), thread);

  // Released, it runs to its end, with its report and the compaction.
  served.Worker().ReleaseForTesting();
  ASSERT_TRUE(testsupport::Eventually([&] {
    status = admin.Get(kDiagnosisPath);
    return status.status == 200 && !DiagnosisFlag(status, "running");
  }));
  EXPECT_EQ(DiagnosisMemberNames(status), DiagnosisMembersWith({"startTime", "endTime"}));
  EXPECT_EQ(DiagnosisText(status, "startTime"), started);
  EXPECT_GE(DiagnosisText(status, "endTime"), started);
  EXPECT_EQ(DiagnosisNumber(status, "errors"), 0);
  EXPECT_FALSE(DiagnosisFlag(status, "canceled"));
  const std::string report = served.Report();
  EXPECT_NE(report.find("Orvida database diagnosis logfile closed"), std::string::npos) << report;
  EXPECT_NE(served.EngineLog().find("CRKEngine5Diagnosis::Compact"), std::string::npos);
}

TEST(DiagnosisOverHttp, MaybeCancelsTheRunGoingOn) {
  if (!testsupport::InFreshProcess()) return;
  DiagnosisServed served;
  DiagnosisClient admin(served.server);
  served.StartHeldRun(admin);
  if (HasFatalFailure()) return;
  EXPECT_EQ(admin.Post(kDiagnosisPath, {{"run", "maybe"}, {"compact", "true"}}).status, 204);
  DiagnosisReply status = admin.Get(kDiagnosisPath);
  EXPECT_TRUE(DiagnosisFlag(status, "canceled"));
  EXPECT_TRUE(DiagnosisFlag(status, "running"));
  served.Worker().ReleaseForTesting();
  ASSERT_TRUE(testsupport::Eventually([&] {
    status = admin.Get(kDiagnosisPath);
    return status.status == 200 && !DiagnosisFlag(status, "running");
  }));
  EXPECT_TRUE(DiagnosisFlag(status, "canceled"));
  EXPECT_NE(served.Report().find("Database diagnosis aborted by user!"), std::string::npos) << served.Report();
  EXPECT_EQ(served.EngineLog().find("CRKEngine5Diagnosis::Compact"), std::string::npos);
}

TEST(DiagnosisOverHttp, OnlyAnAdministratorsSessionReachesIt) {
  if (!testsupport::InFreshProcess()) return;
  DiagnosisServed served;
  ASSERT_TRUE(served.server.Start()) << served.server.LogText();
  DiagnosisClient restricted(served.server), viewer(served.server), nobody(served.server), stale(served.server);
  ASSERT_EQ(restricted.LogIn(DiagnosisUsers::kRestricted, DiagnosisUsers::kRestrictedPassword).status, 200);
  ASSERT_EQ(viewer.LogIn(DiagnosisUsers::kUnrestricted, DiagnosisUsers::kUnrestrictedPassword).status, 200);
  stale.SetToken(std::string(64, 'a'));
  struct Case {
    const char* who;
    const DiagnosisClient* client;
    bool post;
  };
  const Case cases[] = {{"a restricted user's GET", &restricted, false}, {"a restricted user's POST", &restricted, true},
                        {"an unrestricted user's GET", &viewer, false}, {"an unrestricted user's POST", &viewer, true},
                        {"no session's GET", &nobody, false},            {"no session's POST", &nobody, true},
                        {"an unknown token's POST", &stale, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    const DiagnosisReply reply =
        c.post ? c.client->Post(kDiagnosisPath, {{"run", "true"}}) : c.client->Get(kDiagnosisPath);
    EXPECT_EQ(reply.status, 422) << reply.body;
    EXPECT_EQ(reply.ErrorCode(), 2000) << reply.body;
    EXPECT_EQ(DiagnosisMemberNames(reply), std::vector<std::string>{"error"}) << reply.body;
  }
  EXPECT_EQ(served.Worker().ThreadId(), 0u);
  EXPECT_FALSE(DiagnosisFlag(served.Admin().Get(kDiagnosisPath), "runOnce"));
}

TEST(DiagnosisOverHttp, AClientThatStopsReadingTheStatusHoldsUpNoDiagnosis) {
  if (!testsupport::InFreshProcess()) return;
  DiagnosisServed served;
  DiagnosisClient admin(served.server);
  served.StartHeldRun(admin);
  if (HasFatalFailure()) return;

  // Every reply from now on waits long before its first byte: the client
  // reads nothing for as long.
  served.server.Service().SetOutputDelay(30000);
  wshttp::RawConnection client(served.server.Port());
  ASSERT_TRUE(client.Connected());
  ASSERT_TRUE(client.Send(std::string("GET ") + kDiagnosisPath + "?auth_token=" + admin.Token() +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
  // The handler has read the status once its entry is in the log.
  ASSERT_TRUE(testsupport::Eventually(
      [&] { return served.server.LogText().find("HandlerGET_AdminDBDiag") != std::string::npos; }));
  served.Worker().ReleaseForTesting();
  ASSERT_TRUE(testsupport::Eventually([&] { return served.Worker().AsynchResult().IsComplete(); }));
  // The diagnosis ended while the client still had no byte of the status.
  int looks = 0;
  EXPECT_TRUE(client.ReadUntil([&](const std::string&) { return looks++ > 0; }).empty());
  // Seen: the held reply may go on now instead of at the end of its delay.
  served.server.Service().EndOutputDelaysForTesting();
  const std::string bytes = client.ReadUntil([](const std::string& got) { return got.find("}") != std::string::npos; });
  const wshttp::Reply status = wshttp::ParseReply(bytes);
  EXPECT_EQ(status.status, 200) << bytes;
  // What the handler read while the diagnosis was held: a run going on.
  web::JsonValue json;
  std::string error;
  ASSERT_TRUE(web::ParseJson(status.body, json, error)) << error << status.body;
  ASSERT_NE(wstest::Member(json, "running"), nullptr) << status.body;
  EXPECT_TRUE(wstest::Member(json, "running")->Boolean()) << status.body;
  served.server.Service().SetOutputDelay(0);
}

// The handlers over a database the service may not write, with an
// administrator's session: read-only through its connection, or by the
// service's settings over a connection that could write.
TEST(DiagnosisReadOnly, ARunExaminesNothingCompactsNothingAndCountsAWarning) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  std::filesystem::create_directories(dir.Posix("tmp"));
  testsupport::ScopedEnv tmp("TMPDIR", dir.Posix("tmp").c_str());
  wstest::ServiceLog log(dir);
  struct Case {
    const char* what;
    bool connectionReadOnly, settingsReadOnly;
    std::string said;  // in the report, or else in the service's log
  };
  const Case cases[] = {{"read-only through its connection", true, false, "Database is read-only. Diagnosis cannot run."},
                        {"read-only by the settings", false, true, "read-only for the web services"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engineobjecttest::EngineDatabase db(c.connectionReadOnly);
    ASSERT_EQ(db.Engine().IsReadOnly(), c.connectionReadOnly);
    std::string posix = plat::ToUtf8(db.Path()).substr(2);
    for (char& ch : posix)
      if (ch == '\\') ch = '/';
    const std::string before = wshttp::ReadFile(posix);
    ASSERT_FALSE(before.empty());
    wstest::ProbeService service(log.Log(), &db.Engine(), COrvidaWebServices::EEnvironment{});
    wstest::Settings settings;
    settings.Flags |= wstest::Settings::eFlagAuthentication;
    settings.DBReadOnly = c.settingsReadOnly;
    service.Configure(settings);
    service.AddSession(u"admin-token", rkws::RoleAdmin);
    service.SetMaintenanceMode(true);
    log.New();
    wstest::ReplyProbe start(&service);
    start.SetParam(u"auth_token", u"admin-token", false);
    start.SetParam(u"run", u"on", false);
    start.SetParam(u"compact", u"yes", false);
    EXPECT_TRUE(service.HandlerPOST_AdminDBDiag(&start));
    EXPECT_EQ(start.status, 204);
    ASSERT_TRUE(testsupport::Eventually([&] { return service.DiagnosisWorker()->AsynchResult().IsComplete(); }));
    wstest::ReplyProbe read(&service);
    read.SetParam(u"auth_token", u"admin-token", false);
    EXPECT_TRUE(service.HandlerGET_AdminDBDiag(&read));
    ASSERT_EQ(read.status, 200);
    const web::JsonValue status = read.Json();
    EXPECT_FALSE(wstest::Member(status, "running")->Boolean()) << read.body;
    EXPECT_EQ(wshttp::JsonNumber(*wstest::Member(status, "errors")), 0) << read.body;
    EXPECT_EQ(wshttp::JsonNumber(*wstest::Member(status, "warnings")), 1) << read.body;
    EXPECT_NE(wstest::Member(status, "endTime"), nullptr) << read.body;
    // Nothing repaired, compacted or stored in the database.
    EXPECT_EQ(wshttp::ReadFile(posix), before);
    std::string report;
    const std::string bytes = wshttp::ReadFile(dir.Posix("tmp") + "/orvida-" + std::to_string(::geteuid()) + "/" +
                                               plat::ToUtf8(CRKWSDBiagDelegate::kLogFileName));
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      if (bytes[i + 1] == 0) report += bytes[i];
    const std::string logged = log.New();
    EXPECT_TRUE(report.find(c.said) != std::string::npos || logged.find(c.said) != std::string::npos)
        << report << "\n" << logged;
    std::filesystem::remove(dir.Posix("tmp") + "/orvida-" + std::to_string(::geteuid()) + "/" +
                            plat::ToUtf8(CRKWSDBiagDelegate::kLogFileName));
  }
}

}  // namespace
