// The service's own routes served over HTTP on the shared fixture's server
// (testsupport/WebServiceFixture.h) to the curl program:
// - info: the ordinary view without a session (no paths, the database's
//   bare name), the full view for an administrator (versions from the
//   library's version block, its file, the process id, the database's path
//   and format 57-4) and for everybody at debug level 2, the image sizes by
//   size with "T" first, "requestInfo" of a request that sends only "Host",
//   the short database object once no database is open;
// - system messages: administrators' own shown to administrators only,
//   flags 12 as critical, an event's data with only its second text;
//   clearing refused to a user (422/2000), done for an administrator (204);
// - statistics: no request processed gives an average of 0 and one request
//   its own time as the average, an up time of one
//   day, two hours, three minutes and four seconds by the statistics clock,
//   the process monitor before its first snapshot, with 8 GB of which 2 GB
//   free (75 percent in use), and stopped (no "processInfo");
// - session state without a token (200, "expired") and with one (its
//   times, the last access left where it was); a client that stops reading
//   its session-state reply holds up none of 100 requests of another;
// - maintenance mode: read without a session; "enable" no and maybe switch
//   it off, a missing one answers 400/1102 with its details, the current
//   value answers 204 without switching (each switch logs itself);
//   switching it on ends a user's session;
// - discovery without a session and in maintenance mode: the schema of the
//   tree names every route of the service map and no other, a schema
//   changed on disk is sent at the next request, one deleted keeps the text;
// - the workers' catalogue handles: opened as each worker begins, closed as
//   it ends.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/VXEvent.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/http/RKWSServer.h"
#include "webservices/monitor/RKWSProcessMonitor.h"
#include "webservices/tests/WebServicesHttpSupport.h"
#include "win32/OleDateTime.h"
#include "win32/TextConv.h"

namespace {

using ServiceUsers = testsupport::WebServiceUsers;

// The member of the object; null when there is none.
const web::JsonValue* ServiceMember(const web::JsonValue& object, const std::string& name) {
  for (const auto& [key, value] : object.Members())
    if (key == name) return &value;
  return nullptr;
}
// The member's text (strings as they are, other values as JsonText); "-" when absent.
std::string ServiceText(const web::JsonValue& object, const std::string& name) {
  const web::JsonValue* value = ServiceMember(object, name);
  if (!value) return "-";
  return value->GetKind() == web::JsonValue::Kind::String ? value->String() : wshttp::JsonText(*value);
}
double ServiceDouble(const web::JsonValue& object, const std::string& name) {
  const web::JsonValue* value = ServiceMember(object, name);
  if (!value) return -1;
  return value->GetKind() == web::JsonValue::Kind::Double ? value->Double()
                                                          : static_cast<double>(wshttp::JsonNumber(*value));
}
std::vector<std::string> ServiceKeys(const web::JsonValue& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.Members()) keys.push_back(key);
  return keys;
}

std::string ServiceSchemaPath(testsupport::WebServiceFixture& catalogue) {
  return catalogue.dir.Posix("share/Quelltar/Velmora/RKWS/resources/json/schema.json");
}

// Each of the server's workers opens its handle on the catalogue as it
// begins: the first requests find them open, and the stop closes them.
// Only the workers' own handles are counted: the engine's background
// threads open and close theirs at any time.
TEST(ServiceWorkersOverHttp, EachWorkerOpensItsCatalogueHandleBeforeItsFirstRequest) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  CRKSQLite& db = catalogue.Engine().DB();
  auto withHandles = [&db](const std::set<DWORD>& threads) {
    size_t held = 0;
    for (DWORD thread : threads) held += db.HasInstanceForTesting(thread) ? 1 : 0;
    return held;
  };
  std::set<DWORD> workers;
  {
    testsupport::WebServiceServer server(catalogue);
    const COrvidaWebServices::SSettings settings = server.Settings();
    ASSERT_TRUE(server.Start(settings)) << server.LogText();
    const size_t count = static_cast<size_t>(settings.MaxConnections);
    ASSERT_TRUE(testsupport::Eventually([&] {
      workers = server.Service().PreparedThreadsForTesting();
      return workers.size() == count && withHandles(workers) == count;
    })) << withHandles(workers) << " of " << workers.size() << " workers (of " << count << ") hold a handle";
    testsupport::WebServiceClient client(server);
    ASSERT_EQ(client.LogIn(ServiceUsers::kUnrestricted, ServiceUsers::kUnrestrictedPassword).status, 200);
    for (int i = 0; i < 8; ++i) {
      const testsupport::WebServiceReply reply = client.Get("/v1/files", {{"fields", "id,name"}});
      ASSERT_EQ(reply.status, 200) << reply.body;
    }
    EXPECT_EQ(server.Service().PreparedThreadsForTesting(), workers) << "the workers changed while requests were served";
    EXPECT_EQ(withHandles(workers), count) << "a worker gave its handle back between requests";
    server.Service().Stop();
    EXPECT_TRUE(server.Service().PreparedThreadsForTesting().empty());
    EXPECT_EQ(withHandles(workers), 0u) << "a worker kept its handle past the stop";
  }
}

TEST(ServiceInfoOverHttp, EachViewAnswersItsMembers) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  testsupport::WebServiceClient anonymous(server), admin(server);
  ASSERT_EQ(admin.LogIn(ServiceUsers::kAdmin, ServiceUsers::kAdminPassword).status, 200);

  testsupport::WebServiceReply ordinary = anonymous.Get("/info");
  ASSERT_EQ(ordinary.status, 200) << ordinary.body;
  EXPECT_EQ(ServiceText(ordinary.json, "appName"), "Orvida Webservices");
  EXPECT_EQ(ServiceText(ordinary.json, "version"), "2017.1.6");
  EXPECT_EQ(ServiceText(ordinary.json, "apiVersion"), "v1");
  EXPECT_EQ(ServiceText(ordinary.json, "requiresAuth"), "true");
  for (const char* member : {"serverVersion", "serverDLL", "processId", "cacheFolder", "debug", "updateInfo"})
    EXPECT_EQ(ServiceMember(ordinary.json, member), nullptr) << member;
  const web::JsonValue* sizes = ServiceMember(ordinary.json, "cacheSizes");
  ASSERT_NE(sizes, nullptr);
  EXPECT_EQ(ServiceKeys(*sizes), (std::vector<std::string>{"T", "N4", "N8", "N12", "N16", "NHD"}));
  std::string values;
  for (const auto& [key, value] : sizes->Members()) values += wshttp::JsonText(value) + " ";
  EXPECT_EQ(values, "0 400 800 1200 1600 1920 ");
  const web::JsonValue* database = ServiceMember(ordinary.json, "database");
  ASSERT_NE(database, nullptr);
  EXPECT_EQ(ServiceText(*database, "filename"), "catalogue");
  EXPECT_EQ(ServiceText(*database, "version"), "-");
  EXPECT_EQ(ServiceText(*database, "files"), "5");
  EXPECT_EQ(ServiceText(*database, "folders"), "3");
  EXPECT_EQ(ServiceText(*database, "uniqueId"), plat::ToUtf8(catalogue.Engine().GetUniqueIDString().GetString()));
  ASSERT_NE(ServiceMember(*database, "sortprofiles"), nullptr);
  EXPECT_NE(ServiceMember(*ServiceMember(*database, "sortprofiles"), "list"), nullptr);

  testsupport::WebServiceReply full = admin.Get("/info");
  ASSERT_EQ(full.status, 200) << full.body;
  EXPECT_EQ(ServiceText(full.json, "serverVersion"), "17.1.6");
  EXPECT_NE(ServiceText(full.json, "serverDLL").find("rkws5E"), std::string::npos) << full.body;
  EXPECT_EQ(ServiceText(full.json, "processId"), std::to_string(::getpid()));
  EXPECT_EQ(ServiceMember(full.json, "cacheFolder"), nullptr);
  database = ServiceMember(full.json, "database");
  ASSERT_NE(database, nullptr);
  EXPECT_EQ(ServiceText(*database, "filename"), catalogue.dir.Posix("catalogue.rkd5"));
  EXPECT_EQ(catalogue.Engine().DBVersion(), 0x5704);
  EXPECT_EQ(ServiceText(*database, "version"), "57-4");

  // curl's own headers left out but the one HTTP/1.1 requires.
  const wshttp::Reply onlyHost =
      wshttp::Curl({"-H", "User-Agent:", "-H", "Accept:", "-H", "Accept-Encoding:", server.Url("/info")});
  testsupport::WebServiceReply parsed;
  std::string error;
  ASSERT_TRUE(web::ParseJson(onlyHost.body, parsed.json, error)) << onlyHost.body;
  const web::JsonValue* headers = ServiceMember(parsed.json, "requestInfo");
  ASSERT_NE(headers, nullptr);
  EXPECT_EQ(ServiceKeys(*headers), std::vector<std::string>{"host"});
  EXPECT_EQ(ServiceText(*headers, "host"), "127.0.0.1:" + std::to_string(server.Port()));

  COrvidaWebServices::SSettings debug = server.Settings();
  debug.DebugLevel = 2;
  debug.CacheFolder = CString(catalogue.dir.Win(u"webcache").c_str());
  ASSERT_TRUE(server.Start(debug)) << server.LogText();
  testsupport::WebServiceReply debugView = anonymous.Get("/info");
  EXPECT_EQ(ServiceText(debugView.json, "processId"), std::to_string(::getpid()));
  EXPECT_EQ(ServiceText(debugView.json, "cacheFolder"), catalogue.dir.Posix("webcache"));
  EXPECT_NE(ServiceMember(debugView.json, "debug"), nullptr);
  ASSERT_NE(ServiceMember(debugView.json, "database"), nullptr);
  EXPECT_EQ(ServiceText(*ServiceMember(debugView.json, "database"), "filename"),
            catalogue.dir.Posix("catalogue.rkd5"));

  ASSERT_EQ(catalogue.Engine().Close(nullptr, 0), catalogue.kEngineOk);
  testsupport::WebServiceReply closed = anonymous.Get("/info");
  ASSERT_EQ(closed.status, 200) << closed.body;
  database = ServiceMember(closed.json, "database");
  ASSERT_NE(database, nullptr);
  EXPECT_EQ(ServiceKeys(*database), std::vector<std::string>{"filename"});
  EXPECT_EQ(ServiceText(*database, "filename"), "No database loaded.");
  EXPECT_EQ(ServiceMember(closed.json, "updateInfo"), nullptr);
}

TEST(SystemMessagesOverHttp, AdministratorsSeeTheirOwnAndClearThem) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  server.Service().ClearSystemMessages();
  using Message = COrvidaWebServices::SSystemMessage;
  server.Service().AddSystemMessage(Message(u"test.admin", u"for administrators", 9), false);
  server.Service().AddSystemMessage(Message(u"test.both", u"a warning and critical", 12), false);
  const VXEvent event(SEventID{80, 3}, 7u, 8u, u"", u"the second text", nullptr, 0, 0u);
  server.Service().AddSystemMessage(Message(u"test.event", u"with an event", 0, &event), false);
  testsupport::WebServiceClient admin(server), user(server);
  ASSERT_EQ(admin.LogIn(ServiceUsers::kAdmin, ServiceUsers::kAdminPassword).status, 200);
  ASSERT_EQ(user.LogIn(ServiceUsers::kUnrestricted, ServiceUsers::kUnrestrictedPassword).status, 200);

  const auto listed = [](const testsupport::WebServiceClient& client) {
    testsupport::WebServiceReply reply = client.Get("/v1/sysmessages");
    EXPECT_EQ(reply.status, 200) << reply.body;
    std::vector<std::string> seen;
    if (const web::JsonValue* messages = ServiceMember(reply.json, "messages"))
      for (const web::JsonValue& message : messages->Elements())
        seen.push_back(ServiceText(message, "id") + " " + ServiceText(message, "severity"));
    return std::make_pair(seen, reply);
  };
  EXPECT_EQ(listed(admin).first,
            (std::vector<std::string>{"test.admin critical", "test.both critical", "test.event normal"}));
  const auto [userSees, userReply] = listed(user);
  EXPECT_EQ(userSees, (std::vector<std::string>{"test.both critical", "test.event normal"}));
  const web::JsonValue& withEvent = ServiceMember(userReply.json, "messages")->Elements()[1];
  EXPECT_EQ(ServiceText(withEvent, "text"), "with an event");
  EXPECT_EQ(ServiceText(withEvent, "dateTime").size(), 19u);
  const web::JsonValue* data = ServiceMember(withEvent, "eventData");
  ASSERT_NE(data, nullptr) << userReply.body;
  EXPECT_EQ(ServiceKeys(*data), (std::vector<std::string>{"idMajor", "idMinor", "dateTime", "data1", "data2", "str2"}));
  EXPECT_EQ(ServiceText(*data, "idMajor") + " " + ServiceText(*data, "idMinor") + " " + ServiceText(*data, "data1") +
                " " + ServiceText(*data, "data2") + " " + ServiceText(*data, "str2"),
            "80 3 7 8 the second text");
  EXPECT_EQ(ServiceMember(ServiceMember(userReply.json, "messages")->Elements()[0], "eventData"), nullptr);

  testsupport::WebServiceReply refused = user.Post("/v1/sysmessages/clear", {});
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.ErrorCode(), 2000);
  EXPECT_EQ(listed(admin).first.size(), 3u);
  EXPECT_EQ(admin.Post("/v1/sysmessages/clear", {}).status, 204);
  const auto [none, emptyReply] = listed(admin);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(ServiceText(emptyReply.json, "messages"), "[]");
}

TEST(StatisticsOverHttp, ServiceSessionCacheAndProcessFigures) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  testsupport::WebServiceServer server(catalogue);
  // The monitor's first sample waits until the test lets it go.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  bool let = false;
  const auto letGo = [&] {
    if (!let) release.set_value();
    let = true;
  };
  struct LetGo {
    std::function<void()> f;
    ~LetGo() { f(); }
  } guard{letGo};
  server.Service().ProcessMonitor()->SetSamplerForTesting([released] {
    released.wait();
    CRKWSProcessMonitor::SSnapshot snapshot;
    snapshot.TotalPhysical = 8ull << 30;
    snapshot.AvailablePhysical = 2ull << 30;
    snapshot.MemoryLoad = 75;
    return snapshot;
  });
  ASSERT_TRUE(server.Start()) << server.LogText();
  COrvidaWebServices::SStats stats;
  server.Service().GetStats(stats);
  server.Service().SetStatisticsClockForTesting(stats.StartTime + COleDateTimeSpan(1, 2, 3, 4));
  testsupport::WebServiceClient user(server);
  ASSERT_EQ(user.LogIn(ServiceUsers::kRestricted, ServiceUsers::kRestrictedPassword).status, 200);

  testsupport::WebServiceReply reply = user.Get("/v1/statistics");
  ASSERT_EQ(reply.status, 200) << reply.body;
  EXPECT_EQ(ServiceKeys(reply.json), (std::vector<std::string>{"service", "sessions", "caches", "processInfo"}));
  const web::JsonValue& service = *ServiceMember(reply.json, "service");
  EXPECT_EQ(ServiceText(service, "upTime"), "01:02:03:04");
  EXPECT_EQ(ServiceText(service, "maintenanceMode"), "false");
  EXPECT_EQ(ServiceText(service, "reqProcessed"), "1");  // the log-in
  // One request so far: its time is the total and the average.
  EXPECT_EQ(ServiceText(service, "avgReqServiceTime"), ServiceText(service, "totalReqServiceTime"));
  EXPECT_EQ(ServiceText(service, "startTime").size(), 19u);
  const web::JsonValue& sessions = *ServiceMember(reply.json, "sessions");
  EXPECT_EQ(ServiceText(sessions, "current") + " " + ServiceText(sessions, "max"), "1 1");
  const std::vector<std::string> caches = ServiceKeys(*ServiceMember(reply.json, "caches"));
  ASSERT_FALSE(caches.empty()) << reply.body;
  EXPECT_EQ(caches.front(), "images");  // the cache table's first
  const web::JsonValue* before = ServiceMember(reply.json, "processInfo");
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(ServiceMember(*ServiceMember(*before, "max"), "minMemoryAvailPhysPercent"), nullptr) << reply.body;
  EXPECT_EQ(ServiceText(*before, "snapshots"), "[]");

  letGo();
  testsupport::WebServiceReply sampled;
  ASSERT_TRUE(testsupport::Eventually([&] {
    sampled = user.Get("/v1/statistics");
    const web::JsonValue* info = ServiceMember(sampled.json, "processInfo");
    const web::JsonValue* snapshots = info ? ServiceMember(*info, "snapshots") : nullptr;
    return snapshots && !snapshots->Elements().empty();
  })) << sampled.body;
  const web::JsonValue& info = *ServiceMember(sampled.json, "processInfo");
  const web::JsonValue& snapshot = ServiceMember(info, "snapshots")->Elements()[0];
  EXPECT_DOUBLE_EQ(ServiceDouble(snapshot, "globalMemoryAvailPhysPercent"), 75.0) << sampled.body;
  EXPECT_EQ(ServiceText(snapshot, "globalMemoryTotalPhys"), std::to_string(8ull << 30));
  EXPECT_DOUBLE_EQ(ServiceDouble(*ServiceMember(info, "max"), "minMemoryAvailPhysPercent"), 25.0) << sampled.body;
  EXPECT_EQ(ServiceText(*ServiceMember(info, "max"), "minMemoryAvailPhys"), std::to_string(2ull << 30));

  ASSERT_TRUE(server.Service().ProcessMonitor()->KillAndWait(INFINITE));
  testsupport::WebServiceReply stopped = user.Get("/v1/statistics");
  EXPECT_EQ(ServiceMember(stopped.json, "processInfo"), nullptr) << stopped.body;

  testsupport::WebServiceClient nobody(server);
  testsupport::WebServiceReply refused = nobody.Get("/v1/statistics");
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.ErrorCode(), 2000);
}

// Without the HTTP server no request is counted: the first statistics
// request sees none processed.
TEST(StatisticsOverHttp, TheAverageOfNoRequestIsZero) {
  if (!testsupport::InFreshProcess()) return;
  wstest::StartableService startable;
  ASSERT_TRUE(startable.service.Start(startable.StartSettings())) << startable.log.Text();
  startable.service.AddSession(u"token", rkws::RoleUser);
  wstest::ReplyProbe request(&startable.service);
  request.SetParam(u"auth_token", u"token", false);
  EXPECT_TRUE(startable.service.HandlerGET_Stats(&request));
  ASSERT_EQ(request.status, 200) << request.code;
  const web::JsonValue reply = request.Json();
  const web::JsonValue* service = ServiceMember(reply, "service");
  ASSERT_NE(service, nullptr) << request.body;
  EXPECT_EQ(ServiceText(*service, "reqProcessed"), "0");
  EXPECT_EQ(ServiceText(*service, "totalReqServiceTime"), "0");
  EXPECT_EQ(ServiceText(*service, "avgReqServiceTime"), "0");
  EXPECT_EQ(ServiceText(*service, "upTime").size(), 11u);
}

TEST(SessionStateOverHttp, ATokenIsAnsweredWithItsTimesAndNotRefreshed) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  testsupport::WebServiceClient nobody(server), user(server);
  testsupport::WebServiceReply expired = nobody.Get("/v1/sessionstate");
  EXPECT_EQ(expired.status, 200) << expired.body;
  EXPECT_EQ(ServiceKeys(expired.json), std::vector<std::string>{"state"});
  EXPECT_EQ(ServiceText(expired.json, "state"), "expired");
  nobody.SetToken(std::string(64, 'a'));
  EXPECT_EQ(ServiceText(nobody.Get("/v1/sessionstate").json, "state"), "expired");

  ASSERT_EQ(user.LogIn(ServiceUsers::kRestricted, ServiceUsers::kRestrictedPassword).status, 200);
  testsupport::WebServiceReply first = user.Get("/v1/sessionstate");
  EXPECT_EQ(ServiceKeys(first.json), (std::vector<std::string>{"state", "created", "lastAccess"}));
  EXPECT_EQ(ServiceText(first.json, "state"), "valid");
  const std::string lastAccess = ServiceText(first.json, "lastAccess");
  EXPECT_EQ(lastAccess.size(), 19u);
  EXPECT_LE(ServiceText(first.json, "created"), lastAccess);
  // Once the clock has passed that second, asking again leaves the time
  // where it was, and a request that uses the session moves it.
  ASSERT_TRUE(testsupport::Eventually([&] {
    const COleDateTime now = COleDateTime::GetCurrentTime();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", now.GetYear(), now.GetMonth(), now.GetDay(),
                  now.GetHour(), now.GetMinute(), now.GetSecond());
    return std::string(text) > lastAccess;
  }));
  EXPECT_EQ(ServiceText(user.Get("/v1/sessionstate").json, "lastAccess"), lastAccess);
  EXPECT_EQ(user.Get("/v1/statistics").status, 200);
  EXPECT_GT(ServiceText(user.Get("/v1/sessionstate").json, "lastAccess"), lastAccess);
}

// A connection whose client reads nothing: a small receive buffer, so that
// a large reply stays in the server's send.
class ServiceStalledClient {
 public:
  explicit ServiceStalledClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const int small = 4096;
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~ServiceStalledClient() { ::close(fd_); }
  ServiceStalledClient(const ServiceStalledClient&) = delete;
  ServiceStalledClient& operator=(const ServiceStalledClient&) = delete;

  bool Send(const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<size_t>(n);
    }
    return connected_;
  }
  // Whether reply bytes wait to be read (none is read).
  bool ReplyWaiting() const {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }

 private:
  int fd_;
  bool connected_ = false;
};

TEST(SessionStateOverHttp, AClientThatStopsReadingHoldsUpNoOtherRequest) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  testsupport::WebServiceServer server(catalogue);
  // At debug level 2 the reply repeats the request's parameters: a large
  // parameter makes a reply no socket buffer holds.
  COrvidaWebServices::SSettings settings = server.Settings();
  settings.DebugLevel = 2;
  // The server gives up on the stalled send only after this, long after
  // curl gives up on a request held up behind it.
  settings.RequestTimeout = 600;
  ASSERT_TRUE(server.Start(settings)) << server.LogText();
  testsupport::WebServiceClient stalled(server), other(server, "127.0.0.2", "another-client/1.0");
  ASSERT_EQ(stalled.LogIn(ServiceUsers::kRestricted, ServiceUsers::kRestrictedPassword).status, 200);
  ASSERT_EQ(other.LogIn(ServiceUsers::kUnrestricted, ServiceUsers::kUnrestrictedPassword).status, 200);

  const std::string body = "auth_token=" + stalled.Token() + "&padding=" + std::string(24u << 20, 'p');
  ServiceStalledClient client(server.Port());
  ASSERT_TRUE(client.Send("GET /v1/sessionstate HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\n\r\n" + body));
  // The reply has begun: the handler is sending what the client does not read.
  ASSERT_TRUE(testsupport::Eventually([&] { return client.ReplyWaiting(); }));
  for (int i = 0; i < 100; ++i) {
    testsupport::WebServiceReply reply = other.Get("/v1/sessionstate");
    ASSERT_EQ(ServiceText(reply.json, "state"), "valid") << i << ": " << reply.body.substr(0, 200);
  }
  EXPECT_EQ(other.Get("/v1/statistics").status, 200);
}

TEST(MaintenanceModeOverHttp, EnableSwitchesOnlyWhenItDiffersAndEndsUsersSessions) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  testsupport::WebServiceClient nobody(server), admin(server), user(server);
  ASSERT_EQ(admin.LogIn(ServiceUsers::kAdmin, ServiceUsers::kAdminPassword).status, 200);
  ASSERT_EQ(user.LogIn(ServiceUsers::kRestricted, ServiceUsers::kRestrictedPassword).status, 200);
  const auto enabled = [&] { return ServiceText(nobody.Get("/v1/maintenancemode").json, "enabled"); };
  // Each switch logs the new mode once.
  const auto switches = [&] {
    const std::string log = server.LogText();
    size_t count = 0;
    for (size_t at = log.find("Maintenance Mode set to"); at != std::string::npos;
         at = log.find("Maintenance Mode set to", at + 1))
      ++count;
    return count;
  };
  EXPECT_EQ(enabled(), "false");

  testsupport::WebServiceReply missing = admin.Post("/v1/admin/maintenancemode", {});
  EXPECT_EQ(missing.status, 400);
  EXPECT_EQ(missing.ErrorCode(), 1102);
  const web::JsonValue* details = ServiceMember(*ServiceMember(missing.json, "error"), "details");
  ASSERT_NE(details, nullptr) << missing.body;
  EXPECT_EQ(ServiceText(*details, "parameter"), "enable");
  EXPECT_EQ(ServiceText(*details, "description"), "enable parameter missing or invalid.");
  testsupport::WebServiceReply byUser = user.Post("/v1/admin/maintenancemode", {{"enable", "yes"}});
  EXPECT_EQ(byUser.status, 422);
  EXPECT_EQ(byUser.ErrorCode(), 2000);

  // Off already: nothing is switched.
  const size_t before = switches();
  EXPECT_EQ(admin.Post("/v1/admin/maintenancemode", {{"enable", "no"}}).status, 204);
  EXPECT_EQ(enabled(), "false");
  EXPECT_EQ(switches(), before);

  EXPECT_EQ(admin.Post("/v1/admin/maintenancemode", {{"enable", " ON "}}).status, 204);
  EXPECT_EQ(enabled(), "true");
  EXPECT_EQ(ServiceText(user.Get("/v1/sessionstate").json, "state"), "expired");
  EXPECT_EQ(ServiceText(admin.Get("/v1/sessionstate").json, "state"), "valid");
  // Discovery, info and the mode answer in maintenance mode.
  EXPECT_EQ(nobody.Get("/discover").status, 200);
  EXPECT_EQ(nobody.Get("/info").status, 200);
  EXPECT_EQ(switches(), before + 1);
  EXPECT_EQ(admin.Post("/v1/admin/maintenancemode", {{"enable", "true"}}).status, 204);
  EXPECT_EQ(enabled(), "true");
  EXPECT_EQ(switches(), before + 1);

  EXPECT_EQ(admin.Post("/v1/admin/maintenancemode", {{"enable", "maybe"}}).status, 204);
  EXPECT_EQ(enabled(), "false");
  EXPECT_EQ(switches(), before + 2);
  EXPECT_EQ(admin.Post("/v1/admin/maintenancemode", {{"enable", "1"}}).status, 204);
  EXPECT_EQ(enabled(), "true");
  EXPECT_EQ(admin.Post("/v1/admin/maintenancemode", {{"enable", "no"}}).status, 204);
  EXPECT_EQ(enabled(), "false");
}

TEST(DiscoveryOverHttp, TheSchemaNamesEveryRouteAndIsReadAgainWhenNewer) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  testsupport::WebServiceServer server(catalogue);
  const std::string schema = ServiceSchemaPath(catalogue);
  std::filesystem::copy_file(ORVIDA_DISCOVERY_SCHEMA, schema, std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(server.Start()) << server.LogText();
  testsupport::WebServiceClient nobody(server);

  testsupport::WebServiceReply reply = nobody.Get("/discover");
  ASSERT_EQ(reply.status, 200);
  ASSERT_TRUE(reply.isJSON) << reply.body.substr(0, 200);
  EXPECT_EQ(reply.body.find("{{"), std::string::npos);
  EXPECT_EQ(ServiceText(reply.json, "name"), "Orvida Webservices");
  EXPECT_EQ(ServiceText(reply.json, "version"), "2017.1.6");
  EXPECT_EQ(ServiceText(reply.json, "apiVersion"), "v1");
  std::set<std::string> described, served;
  const web::JsonValue* endpoints = ServiceMember(reply.json, "endpoints");
  ASSERT_NE(endpoints, nullptr);
  for (const web::JsonValue& endpoint : endpoints->Elements()) {
    const std::string key = ServiceText(endpoint, "method") + ":" + ServiceText(endpoint, "path");
    EXPECT_TRUE(described.insert(key).second) << key << " is described twice";
    EXPECT_NE(ServiceMember(endpoint, "parameters"), nullptr) << key;
    EXPECT_NE(ServiceMember(endpoint, "errors"), nullptr) << key;
    EXPECT_NE(ServiceText(endpoint, "reply"), "-") << key;
  }
  for (const auto& [key, route] : server.Service().Server()->Services()) served.insert(wstest::Utf8(key));
  EXPECT_EQ(described, served);
  const wshttp::Reply raw = wshttp::Curl({server.Url("/discover")});
  EXPECT_EQ(raw.Header("Cache-Control").value_or("").find("no-cache"), std::string::npos);

  // A newer file is read at the next request.
  catalogue.dir.Write("share/Quelltar/Velmora/RKWS/resources/json/schema.json",
                      "{\"name\":\"{{app-name}}\",\"changed\":true}");
  std::filesystem::last_write_time(schema, std::filesystem::last_write_time(schema) + std::chrono::seconds(10));
  EXPECT_EQ(nobody.Get("/discover").body, "{\"name\":\"Orvida Webservices\",\"changed\":true}");
  EXPECT_EQ(nobody.Get("/discover").body, "{\"name\":\"Orvida Webservices\",\"changed\":true}");
  // A file gone keeps the text last read.
  ASSERT_TRUE(std::filesystem::remove(schema));
  EXPECT_EQ(nobody.Get("/discover").body, "{\"name\":\"Orvida Webservices\",\"changed\":true}");
  server.Service().SetMaintenanceMode(true);
  testsupport::WebServiceReply closed = nobody.Get("/discover");
  EXPECT_EQ(closed.status, 200);
  EXPECT_EQ(closed.body, "{\"name\":\"Orvida Webservices\",\"changed\":true}");
}

}  // namespace
