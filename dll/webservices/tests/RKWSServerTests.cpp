// The server, its service map and the dispatcher, served on 127.0.0.1 with
// a route table of the tests' own:
// - keys of versioned and unversioned routes, the first record of a key
//   kept; the service's own tables hold no route yet;
// - on one kept-alive connection an unknown route, a deeper path of a known
//   one, a method the path lacks, a handler that throws and a known route
//   each get exactly one reply, in order, and nothing more comes; handled
//   requests are counted;
// - every unknown path and method, inside the version or not, gets the one
//   error form (400/1101); a file of the document root is still served;
// - maintenance mode closes the routes without the flag only;
// - CORS lines of replies and of OPTIONS with the origin "*", one origin and
//   none, OPTIONS alike on every registered path;
// - Start: both ports without a certificate listen on the plain one only, a
//   port in use fails Start and says so, a loopback listen address binds
//   loopback only, TLS with the test's own certificate, and an access log
//   (mode 0600, named with the process id) without the auth token.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "testsupport/FreshProcess.h"
#include "web/HttpServer.h"
#include "web/JsonReader.h"
#include "webservices/tests/WebServicesHttpSupport.h"

namespace {

// Searched for inside the body of the 503 reply, so a change of the service's wording has to be
// made here as well.
constexpr const char* kServerMaintenanceText =
    "Orvida WebServices are in maintenance mode. Only certain endpoints can be used in this mode.";

// The code of an error body, or 0.
int ServerErrorCode(const wshttp::Reply& reply) {
  // An error body is an object with exactly one member, whose value holds "code". The name of the
  // outer member is not looked at. Text that does not parse, another number of members or a
  // missing "code" all give 0, which the tests use as "no error".
  web::JsonValue root;
  std::string why;
  if (!web::ParseJson(reply.body, root, why) || root.Members().size() != 1) return 0;
  for (const auto& member : root.Members()[0].second.Members())
    if (member.first == "code") return static_cast<int>(wshttp::JsonNumber(member.second));
  return 0;
}

// Each line in extra must bring its own line end, as in "Connection: close\r\n". The last line end
// written here is the blank line that closes the header; without it the server would wait for
// more.
std::string ServerGet(const std::string& path, const std::string& extra = {}) {
  return "GET " + path + " HTTP/1.1\r\nHost: test\r\n" + extra + "\r\n";
}

// Records of the kind the map is made of, for the key test.
class KeyService : public COrvidaWebServicesCW {
 public:
  using COrvidaWebServicesCW::COrvidaWebServicesCW;
  // The two handlers differ only in their body text, so a reply shows which record of a key was
  // kept.
  bool First(CRKWSRequestInfo* r) { return r->SendResponse("first", true, "text/plain", "UTF-8", 200); }
  bool Second(CRKWSRequestInfo* r) { return r->SendResponse("second", true, "text/plain", "UTF-8", 200); }
};

TEST(RKWSServer, KeysJoinMethodVersionAndPathAndTheFirstRecordOfAKeyStays) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  const auto first = static_cast<SService::Handler>(&KeyService::First);
  const auto second = static_cast<SService::Handler>(&KeyService::Second);
  // The map holds pointers to these records, so the tables have to outlive the server; static
  // storage sees to that. The versions are a list: "v1,,v2" makes two keys and its empty piece
  // none, quotes around a version are removed, and an empty text makes a key without a version.
  static const SService tableA[] = {{first, u"GET", u"info", u"", 1},
                                    {first, u"GET", u"files", u"v1,,v2", 0},
                                    {first, u"DELETE", u"idlist", u"\"v1\"", 0}};
  // The first record repeats the key GET:/v2/files of the table above and must lose to it. The
  // second has the same path as a record above but another method, which makes it a key of its
  // own.
  static const SService tableB[] = {{second, u"GET", u"files", u"v2", 0}, {second, u"POST", u"files", u"v1", 0}};
  wshttp::ServedService served(dir);
  {
    // The map is filled when the server is made and stays as it was made.
    CRKWSServer::TablesForTesting tables({CRKWSServer::Table(tableA), CRKWSServer::Table(tableB)});
    ASSERT_TRUE(served.Start()) << served.Log().Text();
  }
  std::vector<std::string> keys;
  for (const auto& entry : served.Service().Server()->Services()) keys.push_back(wstest::Utf8(entry.first));
  // The records ask for six keys, four from the first table and two from the second. One is a
  // repeat, so five remain, in sorted order.
  EXPECT_EQ(keys, (std::vector<std::string>{"DELETE:/v1/idlist", "GET:/info", "GET:/v1/files", "GET:/v2/files",
                                            "POST:/v1/files"}));
  // The address proves which record won, independently of what the handler replies.
  EXPECT_EQ(served.Service().Server()->Services().at(u"GET:/v2/files"), &tableA[1]);
  EXPECT_EQ(served.Service().Server()->WebServices(), &served.Service());
  EXPECT_EQ(wstest::Utf8(CRKWSServer::APIVersion()), "v1");
  EXPECT_EQ(wshttp::Curl({served.Url("/v2/files")}).body, "first");
  EXPECT_EQ(wshttp::Curl({"-X", "POST", served.Url("/v1/files")}).body, "second");
  EXPECT_EQ(wshttp::Curl({served.Url("/info")}).body, "first");
  // A record without a version is reached without one only. The same path below /v1 is unknown.
  EXPECT_EQ(ServerErrorCode(wshttp::Curl({served.Url("/v1/info")})), 1101);

}

// The service's own tables, opened to the test.
class ProbeServer : public CRKWSServer {
 public:
  using CRKWSServer::ServiceTables;
};

// Compares the service's tables record by record with the lists below, handler, method, path,
// version and flags alike. Tables 1 and 12 have checks of their own further down. A route added to
// the service needs its row here, at the same place among the rows of its table.
TEST(RKWSServer, TheServicesOwnFourteenTablesHoldNoRouteUntilTheirHandlersExist) {
  const std::vector<CRKWSServer::Table> tables = ProbeServer::ServiceTables();
  EXPECT_EQ(tables.size(), 14u);
  // Each table holds the routes of the handlers built so far, in this
  // order; a table without any holds none. Log-in and log-off (the
  // thirteenth) are checked below.
  struct Route {
    // Counted from 0. The rows of different tables may come in any order, but those of one table
    // must follow the order inside that table.
    size_t table;
    SService::Handler handler;
    const char* method;
    const char* path;
    DWORD flags;
  };
  const Route routes[] = {
      {0, &COrvidaWebServices::HandlerPOST_AdminMaintenanceMode, "POST", "admin/maintenancemode",
       SService::eMaintenance},
      {0, &COrvidaWebServices::HandlerGET_AdminDBDiag, "GET", "admin/db/diagnosis", SService::eMaintenance},
      {0, &COrvidaWebServices::HandlerPOST_AdminDBDiag, "POST", "admin/db/diagnosis", SService::eMaintenance},
      {3, &COrvidaWebServices::HandlerGET_Folders, "GET", "folders", 0},
      {3, &COrvidaWebServices::HandlerGET_FoldersFiles, "GET", "folders/files", 0},
      {4, &COrvidaWebServices::HandlerGET_Files, "GET", "files", 0},
      {4, &COrvidaWebServices::HandlerGET_FilesRelations, "GET", "files/relations", 0},
      {4, &COrvidaWebServices::HandlerGET_FilesMetadata, "GET", "files/metadata", 0},
      {4, &COrvidaWebServices::HandlerGET_FilesQuery, "GET", "files/query", 0},
      {4, &COrvidaWebServices::HandlerGET_FilesImage, "GET", "files/image", 0},
      {4, &COrvidaWebServices::HandlerGET_FilesGroups, "GET", "files/groups", 0},
      {2, &COrvidaWebServices::HandlerGET_XMPLabelInfo, "GET", "labelinfo", 0},
      {2, &COrvidaWebServices::HandlerGET_KeywordsTopN, "GET", "keywords/topn", 0},
      {2, &COrvidaWebServices::HandlerGET_KeywordsSearch, "GET", "keywords/search", 0},
      {8, &COrvidaWebServices::HandlerGET_AttributesSchema, "GET", "attributes/schema", 0},
      {8, &COrvidaWebServices::HandlerGET_Attributes, "GET", "attributes", 0},
      {9, &COrvidaWebServices::HandlerGET_Variables, "GET", "variables", 0},
      {10, &COrvidaWebServices::HandlerGET_Filters, "GET", "filters", 0},
      {10, &COrvidaWebServices::HandlerGET_SearchFN, "GET", "search/filename", 0},
      {10, &COrvidaWebServices::HandlerGET_SearchMD, "GET", "search/metadata", 0},
      {10, &COrvidaWebServices::HandlerGET_SearchAttributes, "GET", "search/attributes", 0},
      {11, &COrvidaWebServices::HandlerGET_IDList, "GET", "idlist", 0},
      {11, &COrvidaWebServices::HandlerGET_LoadIDList, "GET", "idlist/load", 0},
      {11, &COrvidaWebServices::HandlerGET_ValidateIDList, "GET", "idlist/validate", 0},
      {11, &COrvidaWebServices::HandlerPOST_IDList, "POST", "idlist", 0},
      {11, &COrvidaWebServices::HandlerPOST_SaveIDList, "POST", "idlist/save", 0},
      {11, &COrvidaWebServices::HandlerGET_IDListSize, "GET", "idlist/size", 0},
      {11, &COrvidaWebServices::HandlerDELETE_IDList, "DELETE", "idlist", 0},
      {5, &COrvidaWebServices::HandlerGET_Categories, "GET", "categories", 0},
      {5, &COrvidaWebServices::HandlerGET_CategoriesFiles, "GET", "categories/files", 0},
      {6, &COrvidaWebServices::HandlerGET_Collections, "GET", "collections", 0},
      {6, &COrvidaWebServices::HandlerGET_CollectionsFiles, "GET", "collections/files", 0},
      {7, &COrvidaWebServices::HandlerGET_TimeLineNodes, "GET", "timelinenodes", 0},
      {7, &COrvidaWebServices::HandlerGET_TimeLineNodesFiles, "GET", "timelinenodes/files", 0},
      {13, &COrvidaWebServices::HandlerGET_Data, "GET", "data", SService::eMaintenance},
      {13, &COrvidaWebServices::HandlerGET_DataList, "GET", "data/list", SService::eMaintenance},
      {13, &COrvidaWebServices::HandlerPOST_Data, "POST", "data", SService::eMaintenance},
      {13, &COrvidaWebServices::HandlerDELETE_Data, "DELETE", "data", SService::eMaintenance},
  };
  // Used twice: first as the number of rows expected for each table, then, set back to zero, as
  // the position of the next record to compare.
  size_t inTable[14] = {};
  for (const Route& expected : routes) ++inTable[expected.table];
  for (size_t i = 0; i < tables.size(); ++i) {
    // The sizes are settled before any record is read, and a wrong one ends the test, because the
    // loop below indexes the tables without checking bounds.
    if (i != 12 && i != 1) ASSERT_EQ(tables[i].size(), inTable[i]) << "table " << i;
  }
  std::fill(std::begin(inTable), std::end(inTable), 0);
  for (const Route& expected : routes) {
    // Takes the next unread record of the row's table: the first row for table 4 reads
    // tables[4][0], the second tables[4][1], whatever rows for other tables lie between them.
    const SService& route = tables[expected.table][inTable[expected.table]++];
    EXPECT_EQ(route.handler, expected.handler) << expected.path;
    EXPECT_EQ(wstest::Utf8(route.method), expected.method) << expected.path;
    EXPECT_EQ(wstest::Utf8(route.path), expected.path);
    EXPECT_EQ(wstest::Utf8(route.versions), "v1") << expected.path;
    EXPECT_EQ(route.flags, expected.flags) << expected.path;
  }
  // Must hold before the two references below are bound to the records.
  ASSERT_EQ(tables[12].size(), 2u);
  const SService& login = tables[12][0];
  const SService& logoff = tables[12][1];
  EXPECT_EQ(login.handler, static_cast<SService::Handler>(&COrvidaWebServices::HandlerPOST_Authenticate));
  EXPECT_EQ(logoff.handler, static_cast<SService::Handler>(&COrvidaWebServices::HandlerPOST_TerminateSession));
  // Both routes carry the maintenance flag, so a client can still log in and off while the other
  // routes are closed.
  for (const SService* route : {&login, &logoff}) {
    EXPECT_EQ(wstest::Utf8(route->method), "POST");
    EXPECT_EQ(wstest::Utf8(route->versions), "v1");
    EXPECT_EQ(route->flags, SService::eMaintenance);
  }
  EXPECT_EQ(wstest::Utf8(login.path), "authenticate");
  EXPECT_EQ(wstest::Utf8(logoff.path), "logoff");
  // The service's own routes: "discover" and "info" without a version; only
  // the download is closed in maintenance mode.
  struct SystemRoute {
    SService::Handler handler;
    const char* method;
    const char* path;
    const char* versions;
    DWORD flags;
  };
  // The order is that of the table, since the loop below compares by position. An empty version
  // here means a path directly below the root, such as /info.
  const SystemRoute system[] = {
      {&COrvidaWebServices::HandlerGET_Discover, "GET", "discover", "", SService::eMaintenance},
      {&COrvidaWebServices::HandlerGET_Info, "GET", "info", "", SService::eMaintenance},
      {&COrvidaWebServices::HandlerGET_SystemMessages, "GET", "sysmessages", "v1", SService::eMaintenance},
      {&COrvidaWebServices::HandlerPOST_SystemMessagesClear, "POST", "sysmessages/clear", "v1",
       SService::eMaintenance},
      {&COrvidaWebServices::HandlerGET_Stats, "GET", "statistics", "v1", SService::eMaintenance},
      {&COrvidaWebServices::HandlerGET_SessionState, "GET", "sessionstate", "v1", SService::eMaintenance},
      {&COrvidaWebServices::HandlerGET_DownloadFile, "GET", "download/file", "v1", 0},
      {&COrvidaWebServices::HandlerGET_MaintenanceMode, "GET", "maintenancemode", "v1", SService::eMaintenance},
  };
  // Ends the test on a difference in length, so that the loop cannot read past the end of the
  // shorter list.
  ASSERT_EQ(tables[1].size(), std::size(system));
  for (size_t i = 0; i < std::size(system); ++i) {
    const SService& route = tables[1][i];
    EXPECT_EQ(route.handler, system[i].handler) << system[i].path;
    EXPECT_EQ(wstest::Utf8(route.method), system[i].method) << system[i].path;
    EXPECT_EQ(wstest::Utf8(route.path), system[i].path);
    EXPECT_EQ(wstest::Utf8(route.versions), system[i].versions) << system[i].path;
    EXPECT_EQ(route.flags, system[i].flags) << system[i].path;
  }
}

// Eight requests go over one connection, and the replies are compared by position. A missing or
// doubled reply would shift all the later ones, so the count is checked before the contents.
TEST(RKWSServer, EachRequestOnAKeptAliveConnectionGetsExactlyOneReplyInOrder) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  wshttp::ServedService served(dir);
  ASSERT_TRUE(served.Start()) << served.Log().Text();
  struct Step {
    // The PUT step sends four body bytes to a path that does not take the method. The server has
    // to read them off all the same, or they would be taken for the start of the next request.
    std::string request;
    int status;
    int code;  // of the error body; 0 for none
    std::string body;
  } steps[] = {
      {ServerGet("/v1/unknown"), 400, 1101, ""},
      {ServerGet("/v1/reply/extra"), 400, 1101, ""},
      {"PUT /v1/reply HTTP/1.1\r\nHost: test\r\nContent-Length: 4\r\n\r\nbody", 400, 1101, ""},
      {"POST /v1/unknown HTTP/1.1\r\nHost: test\r\nContent-Length: 0\r\n\r\n", 400, 1101, ""},
      {ServerGet("/v1/throw"), 500, 1100, ""},
      {ServerGet("/v1/reply?size=3&status=204"), 204, 0, ""},
      {ServerGet("/v1/reply?size=5"), 200, 0, "abcde"},
      {ServerGet("/v1/reply?size=2", "Connection: close\r\n"), 200, 0, "ab"},
  };
  wshttp::RawConnection connection(served.Port());
  ASSERT_TRUE(connection.Connected());
  size_t expected = 0;
  for (const Step& step : steps) {
    // The next request is sent only after the reply to this one has come in, so the requests are
    // never queued up on the connection.
    ASSERT_TRUE(connection.Send(step.request));
    ++expected;
    // The text given to the condition holds everything received since the connection was opened,
    // which is why the number of replies to wait for grows with each step.
    connection.ReadUntil([&](const std::string& b) { return wshttp::SplitReplies(b).size() >= expected; });
  }
  // The last request closes the connection: everything the server wrote is here.
  std::string rest;
  // The condition is never true, so the read goes on until the server closes. That works because
  // the last step asks for "Connection: close".
  const std::string bytes = connection.ReadUntil([](const std::string&) { return false; });
  const std::vector<wshttp::Reply> replies = wshttp::SplitReplies(bytes, &rest);
  EXPECT_TRUE(connection.Closed());
  ASSERT_EQ(replies.size(), std::size(steps)) << bytes;
  // Bytes behind the last whole reply would end up here, for example a second answer that was only
  // begun.
  EXPECT_EQ(rest, "") << bytes;
  for (size_t i = 0; i < replies.size(); ++i) {
    SCOPED_TRACE(steps[i].request);
    EXPECT_EQ(replies[i].status, steps[i].status);
    if (steps[i].code) {
      EXPECT_EQ(ServerErrorCode(replies[i]), steps[i].code) << replies[i].body;
      // 1101 goes with the text for an unknown method, and the only other code among the steps,
      // 1100, with the one for an internal error.
      EXPECT_NE(replies[i].body.find(steps[i].code == 1101 ? "\"Unknown or unsupported method.\"" : "\"Internal error.\""),
                std::string::npos)
          << replies[i].body;
    } else {
      // The 204 step asks for size=3 and still expects an empty body. A 204 reply has none by the
      // rules of HTTP, so bytes sent after it would be read as the start of the next reply.
      EXPECT_EQ(replies[i].body, steps[i].body);
    }
  }
  // Only the requests that reached a handler are counted.
  COrvidaWebServices::SStats stats;
  served.Service().GetStats(stats);
  // The four unknown requests are left out. The throwing handler counts, as do the three replies
  // with 204, 200 and 200, which makes 4 of 8.
  EXPECT_EQ(stats.RequestsProcessed, 4u);
}

TEST(RKWSServer, EveryUnknownPathAndMethodGetsTheOneErrorFormAndAFileOfTheRootIsServed) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  wshttp::ServedService served(dir);
  ASSERT_TRUE(served.Start()) << served.Log().Text();
  // Written when the server is already running, so the file has to be found at the time of the
  // request.
  dir.Write("root/page.html", "<p>page</p>");
  const wshttp::Reply page = wshttp::Curl({served.Url("/page.html")});
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<p>page</p>");
  struct Case {
    const char* what;
    // Options for curl. "--data" turns the request into a POST with a form body; "-X" sets only
    // the method.
    std::vector<std::string> curl;  // before the URL
    // The last case uses the page that was just served, so it is the method and not the path that
    // gets refused.
    const char* path;
  } cases[] = {
      {"below the version", {}, "/v1/unknown"},
      {"outside the version", {}, "/v2/files"},
      {"a file the root lacks", {}, "/missing.html"},
      {"a form posted outside the version", {"--data", "a=1"}, "/v2/files"},
      {"a method no route has", {"-X", "PATCH"}, "/v1/reply"},
      {"a method outside the version", {"-X", "DELETE"}, "/v2"},
      {"a method nobody serves", {"-X", "PROPFIND"}, "/page.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments = c.curl;
    arguments.push_back(served.Url(c.path));
    const wshttp::Reply reply = wshttp::Curl(arguments);
    EXPECT_EQ(reply.status, 400);
    // Compared as a whole, without a space after the semicolon. A static file server's own error
    // page would already differ here.
    EXPECT_EQ(reply.Header("Content-Type").value_or(""), "application/json;charset=UTF-8");
    EXPECT_EQ(ServerErrorCode(reply), 1101) << reply.body;
  }
}

TEST(RKWSServer, MaintenanceModeClosesTheRoutesWithoutTheFlagOnly) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  wshttp::ServedService served(dir);
  ASSERT_TRUE(served.Start()) << served.Log().Text();
  // Switched on the running server: the very next request must see it, without a new Start.
  served.Service().SetMaintenanceMode(true);
  // A closed route is known but not available, hence 503 with code 1000 rather than the 400 with
  // 1101 of an unknown one.
  const wshttp::Reply closed = wshttp::Curl({served.Url("/v1/closed")});
  EXPECT_EQ(closed.status, 503);
  EXPECT_EQ(ServerErrorCode(closed), 1000);
  EXPECT_NE(closed.body.find(kServerMaintenanceText), std::string::npos) << closed.body;
  EXPECT_EQ(wshttp::Curl({served.Url("/v1/open")}).body, "open");
  // An unknown route is unknown in maintenance mode too.
  EXPECT_EQ(ServerErrorCode(wshttp::Curl({served.Url("/v1/nothing")})), 1101);
  served.Service().SetMaintenanceMode(false);
  // The route works again as soon as the mode is off.
  EXPECT_EQ(wshttp::Curl({served.Url("/v1/closed")}).body, "closed");
}

TEST(RKWSServer, CorsLinesFollowTheOriginAndOptionsAnswersAlikeOnEveryPath) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  wshttp::ServedService served(dir);
  struct Case {
    const char16_t* origin;
    // True only for the one fixed origin. The reply then names a particular origin, and "Vary:
    // Origin" tells caches not to hand it to others; "*" and no origin need no such line.
    bool vary;
  } cases[] = {{u"*", false}, {u"https://app.example", true}, {u"", false}};
  for (const Case& c : cases) {
    const std::string origin = plat::ToUtf8(c.origin);
    SCOPED_TRACE("origin '" + origin + "'");
    wstest::Settings settings = served.Settings();
    settings.CorsAllowOrigin = c.origin;
    // The origin is part of the settings, so each round starts the service anew with its own.
    ASSERT_TRUE(served.Start(settings)) << served.Log().Text();
    const wshttp::Reply reply = wshttp::Curl({served.Url("/v1/reply?size=3")});
    // A missing header reads as an empty text here, which is how the round without an origin
    // expects no line at all.
    EXPECT_EQ(reply.Header("Access-Control-Allow-Origin").value_or(""), origin);
    EXPECT_EQ(reply.Header("Vary").value_or(""), c.vary ? "Origin" : "");
    // The error reply allows every origin whatever the setting.
    const wshttp::Reply error = wshttp::Curl({served.Url("/v1/error")});
    EXPECT_EQ(error.Header("Access-Control-Allow-Origin").value_or(""), "*");
    EXPECT_FALSE(error.Header("Vary"));

    // OPTIONS must be answered in maintenance mode too, even for /v1/closed, where a GET would get
    // 503. Browsers send it ahead of the real request and would otherwise report a CORS failure
    // instead of the service's own error.
    served.Service().SetMaintenanceMode(true);
    for (const char* path : {"/v1/reply", "/v1/closed", "/v1/seen/deeper"}) {
      SCOPED_TRACE(path);
      const wshttp::Reply options = wshttp::Curl(
          {"-X", "OPTIONS", "-H", "Access-Control-Request-Headers: X-Custom, Content-Type", served.Url(path)});
      EXPECT_EQ(options.statusLine, "HTTP/1.1 200 OK");
      EXPECT_EQ(options.Header("Content-Type").value_or(""), "application/json;charset=UTF-8");
      // The length must be there even though it is 0: on a kept-alive connection the client needs
      // it to know that the reply has ended.
      EXPECT_EQ(options.Header("Content-Length").value_or(""), "0");
      EXPECT_EQ(options.Header("Access-Control-Allow-Origin").value_or(""), origin);
      EXPECT_EQ(options.Header("Vary").value_or(""), c.vary ? "Origin" : "");
      const std::string methods = origin.empty() ? "" : "GET, POST, OPTIONS, PUT, DELETE";
      // The same list goes out under both header names, the plural and the singular. Without an
      // origin neither carries anything.
      EXPECT_EQ(options.Header("Access-Control-Allow-Methods").value_or(""), methods);
      EXPECT_EQ(options.Header("Access-Control-Allow-Method").value_or(""), methods);
      // The header names the client asked for come back unchanged, in their order, instead of a
      // fixed list.
      EXPECT_EQ(options.Header("Access-Control-Allow-Headers").value_or(""),
                origin.empty() ? "" : "X-Custom, Content-Type");
    }
    // Off again, so that the next round begins outside maintenance mode like the first.
    served.Service().SetMaintenanceMode(false);
  }
}

TEST(RKWSServer, BothPortsWithoutACertificateListenOnThePlainOneOnlyAndOnLoopbackOnly) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  wshttp::ServedService served(dir);
  wstest::Settings settings = served.Settings();
  // A TLS port is asked for, but the settings name no certificate for it. Start must succeed all
  // the same and leave this port out.
  settings.SSLPort = testsupport::FreeLoopbackPort();
  ASSERT_TRUE(served.Start(settings)) << served.Log().Text();
  const std::vector<COrvidaWebServicesCW::SListener> listeners = served.Service().Listeners();
  ASSERT_EQ(listeners.size(), 1u);
  EXPECT_FALSE(listeners[0].TLS);
  EXPECT_EQ(wstest::Utf8(listeners[0].Address), "127.0.0.1");
  // The listener reports the port it really has, never 0.
  EXPECT_NE(listeners[0].Port, 0);
  EXPECT_EQ(wshttp::Curl({served.Url("/v1/reply?size=1")}).body, "a");
  // Tried with a connection as well, so the port is really closed and not just absent from the
  // list of listeners.
  EXPECT_FALSE(wshttp::RawConnection(settings.SSLPort).Connected());
}

TEST(RKWSServer, APortInUseFailsStartAndSaysWhichAddress) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder dir;
  wshttp::ServedService served(dir);
  testsupport::HeldLoopbackPort held;
  // Port 0 would mean that nothing is held. Start would then be given 0, which lets the system
  // choose a free port, and could not fail as the test needs.
  ASSERT_NE(held.Port(), 0);
  wstest::Settings settings = served.Settings();
  settings.Port = held.Port();
  // Takes out what has been logged so far, so that the search below sees only the lines of the
  // failing Start.
  served.Log().New();
  EXPECT_FALSE(served.Start(settings));
  EXPECT_FALSE(served.Service().IsRunning());
  EXPECT_TRUE(served.Service().StartFailedOnAddressInUse());
  EXPECT_TRUE(served.Service().Listeners().empty());
  const std::string address = "127.0.0.1:" + std::to_string(held.Port());
  // Nothing is listening now, yet the address that was tried is still named, so a message can say
  // which one was taken.
  EXPECT_EQ(wstest::Utf8(served.Service().ListeningPorts()), address);
  EXPECT_NE(served.Log().New().find("The HTTP server cannot start on " + address), std::string::npos);

  // Once the port is free the same settings start.
  held.Release();
  // A failed Start leaves the service in a state from which it can be started again, and the
  // success clears the mark for the address in use.
  EXPECT_TRUE(served.Start(settings)) << served.Log().New();
  EXPECT_TRUE(served.Service().IsRunning());
  EXPECT_FALSE(served.Service().StartFailedOnAddressInUse());
}

TEST(RKWSServer, TheTlsPortAnswersOverHttpsWithTheCertificateOfTheSettings) {
  if (!testsupport::InFreshProcess()) return;
  if (!web::HttpServer::HasTls()) GTEST_SKIP() << "this build's HTTP server has no TLS (ValidateSettings refuses it)";
  testsupport::TestFolder dir;
  wshttp::ServedService served(dir);
  // Makes a self-signed certificate that is valid for two days. The address has to be in
  // subjectAltName because curl compares it with the host in the URL, and "-nodes" leaves the key
  // unencrypted so that it can be loaded without a passphrase.
  testsupport::ToolOutput({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                                       "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                                       dir.Posix("key.pem"), "-out", dir.Posix("cert.pem")});
  // The settings name a single file, so the private key and the certificate are joined in it.
  dir.Write("server.pem", wshttp::ReadFile(dir.Posix("key.pem")) + wshttp::ReadFile(dir.Posix("cert.pem")));
  // Stops here if openssl made nothing; otherwise the test would fail later with a less telling
  // TLS error.
  ASSERT_FALSE(wshttp::ReadFile(dir.Posix("cert.pem")).empty());
  wstest::Settings settings = served.Settings();
  settings.SSLPort = testsupport::FreeLoopbackPort();
  settings.SSLCertFileName = wstest::Win(dir.Win(u"server.pem"));
  ASSERT_TRUE(served.Start(settings)) << served.Log().Text();
  // With "--cacert" curl accepts only this certificate, so a reply at all shows that the server
  // presents the one from the settings.
  const wshttp::Reply reply =
      wshttp::Curl({"--cacert", dir.Posix("cert.pem"), served.Url("/v1/reply?size=4", true)});
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, "abcd");
  EXPECT_EQ(served.Port(true), settings.SSLPort);
  // The plain port serves beside it.
  EXPECT_EQ(wshttp::Curl({served.Url("/v1/reply?size=2")}).body, "ab");
}

TEST(RKWSServer, TheAccessLogIsPrivateNamedWithTheProcessIdAndHoldsNoAuthToken) {
  if (!testsupport::InFreshProcess()) return;
  struct Name {
    // The process id goes in front of the last extension with at least six digits: 412 becomes
    // 000412. Only a dot in the file name counts. In C:\lo.gs\access the dot belongs to the
    // folder, so the id is put at the end.
    const char16_t* configured;
    const char16_t* made;
  } names[] = {{u"C:\\logs\\access.log", u"C:\\logs\\access.000412.log"},
               {u"C:\\lo.gs\\access", u"C:\\lo.gs\\access.000412"},
               {u"access.txt", u"access.000412.txt"}};
  for (const Name& n : names)
    EXPECT_EQ(wstest::Utf8(wshttp::RouteService::AccessLogFileName(n.configured, 412)), plat::ToUtf8(n.made));

  testsupport::TestFolder dir;
  wshttp::ServedService served(dir);
  wstest::Settings settings = served.Settings();
  settings.AccessLogFileName = wstest::Win(dir.Win(u"access.log"));
  ASSERT_TRUE(served.Start(settings)) << served.Log().Text();
  EXPECT_EQ(wshttp::Curl({served.Url("/v1/reply?auth_token=s3cr3t-t0ken&size=1")}).body, "a");
  char pid[16];
  // Six digits are the least, not the most: a longer id is written in full, and 16 characters hold
  // any int.
  std::snprintf(pid, sizeof pid, "%06d", static_cast<int>(::getpid()));
  const std::string file = dir.Posix(std::string("access.") + pid + ".log");
  // The line may be written after curl has its reply, so the file is polled. "size=1" stands
  // behind the token in the query, so once it is found the token's place has been written too.
  ASSERT_TRUE(testsupport::Eventually([&] { return wshttp::ReadFile(file).find("size=1") != std::string::npos; }))
      << wshttp::ReadFile(file);
  const std::string text = wshttp::ReadFile(file);
  // Looks for the first part of the token only, so a token that was cut short or masked in part
  // fails as well.
  EXPECT_EQ(text.find("s3cr3t"), std::string::npos) << text;
  // The parameter keeps its name and only the value is replaced, so the log still shows that a
  // token was sent.
  EXPECT_NE(text.find("auth_token=***"), std::string::npos) << text;
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask leaves out the file type bits. 0600 lets the owner read and write and gives the group
  // and others nothing.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
