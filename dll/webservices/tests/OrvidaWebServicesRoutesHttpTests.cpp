// Every route of the service map asked over HTTP on the shared fixture's
// server (testsupport/WebServiceFixture.h), to the curl program, with one
// request that should succeed for an administrator (a route without a row
// fails the test):
// - every reply that says it is JSON parses with a strict JSON reader, for
//   an administrator and for a client without a session, a "var" parameter
//   with an empty name and parameters a route refuses included;
// - the discovery document's success status of every route is what the
//   administrator's request gets, and a client without a session gets one
//   of the statuses the route's description names.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/FreshProcess.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/http/RKWSServer.h"
#include "webservices/tests/WebServicesHttpSupport.h"

namespace {

using RoutesQuery = std::vector<std::pair<std::string, std::string>>;

// One route and an administrator's request that it answers with success.
struct RoutesRow {
  std::string key;  // METHOD ":" path
  RoutesQuery query;
  // False where the fixture has nothing the route could succeed on (no
  // global attribute set): its refusal must then be a described one.
  bool succeeds = true;
};

std::vector<RoutesRow> RoutesRows(const testsupport::WebServiceFixture& c) {
  const std::string beach = std::to_string(c.beach), photos = std::to_string(c.photos);
  const std::string database = "database";
  return {
      {"GET:/info", {}},
      {"GET:/discover", {}},
      {"GET:/v1/sessionstate", {}},
      {"GET:/v1/maintenancemode", {}},
      {"POST:/v1/authenticate", {{"id", "admin"}, {"password", "admin-secret"}}},
      {"GET:/v1/sysmessages", {}},
      {"POST:/v1/sysmessages/clear", {}},
      {"GET:/v1/statistics", {}},
      {"GET:/v1/download/file", {{"id", beach}}},
      {"POST:/v1/admin/maintenancemode", {{"enable", "0"}}},
      {"GET:/v1/admin/db/diagnosis", {}},
      {"POST:/v1/admin/db/diagnosis", {{"run", "false"}}},
      {"GET:/v1/labelinfo", {}},
      {"GET:/v1/keywords/topn", {{"n", "5"}}},
      {"GET:/v1/keywords/search", {{"pattern", "a"}}},
      {"GET:/v1/folders", {}},
      {"GET:/v1/folders/files", {{"id", photos}}},
      // A variable without a name: its member is named "".
      {"GET:/v1/files", {{"id", beach}, {"var", "{File.NameExt}"}, {"varName", "{File.NameExt}"}}},
      {"GET:/v1/files/relations", {{"id", beach}}},
      {"GET:/v1/files/metadata", {{"id", beach}}},
      {"GET:/v1/files/query", {{"query", "{\"folders\":{\"id\":[\"" + photos + "\"]}}"}}},
      {"GET:/v1/files/image", {{"id", beach}, {"imagesize", "original"}}},
      {"GET:/v1/files/groups", {{"id", beach}, {"groupby", "year"}}},
      {"GET:/v1/categories", {}},
      {"GET:/v1/categories/files", {{"id", std::to_string(c.paris)}}},
      {"GET:/v1/collections", {}},
      {"GET:/v1/collections/files", {{"id", std::to_string(c.kRedPin)}}},
      {"GET:/v1/timelinenodes", {}},
      {"GET:/v1/timelinenodes/files", {{"id", std::to_string(c.year2015)}}},
      {"GET:/v1/attributes/schema", {}},
      {"GET:/v1/attributes", {{"set", "Nowhere"}}, false},
      {"GET:/v1/variables", {{"id", beach}, {"var", "{File.NameExt}"}}},
      {"GET:/v1/filters", {}},
      {"GET:/v1/search/filename", {{"scope", database}, {"pattern", "beach"}}},
      {"GET:/v1/search/metadata", {{"scope", database}, {"pattern", "beach"}}},
      {"GET:/v1/search/attributes", {{"scope", database}, {"pattern", "beach"}}},
      {"POST:/v1/idlist", {{"name", "picked"}, {"op", "set"}, {"id", beach}}},
      {"GET:/v1/idlist", {{"name", "picked"}}},
      {"GET:/v1/idlist/validate", {{"name", "picked"}, {"type", "file"}}},
      {"GET:/v1/idlist/size", {{"name", "picked"}}},
      {"POST:/v1/idlist/save", {{"name", "picked"}}},
      {"GET:/v1/idlist/load", {{"name", "picked"}}},
      {"DELETE:/v1/idlist", {{"name", "picked"}}},
      {"POST:/v1/data", {{"name", "colour"}, {"value", "blue"}}},
      {"GET:/v1/data", {{"name", "colour"}}},
      {"GET:/v1/data/list", {{"name", "col*"}}},
      {"DELETE:/v1/data", {{"name", "colour"}}},
      // Last: it ends the session.
      {"POST:/v1/logoff", {}},
  };
}

std::string RoutesMethod(const std::string& key) { return key.substr(0, key.find(':')); }
std::string RoutesPath(const std::string& key) { return key.substr(key.find(':') + 1); }

bool RoutesIsJSON(const testsupport::WebServiceReply& reply) {
  return reply.contentType.starts_with("application/json");
}

// The reply's own strict parse: the fixture's parse may have been of an
// empty or non-JSON body.
void RoutesExpectStrictJSON(const testsupport::WebServiceReply& reply, const std::string& what) {
  if (!RoutesIsJSON(reply)) return;
  web::JsonValue value;
  std::string error;
  EXPECT_TRUE(web::ParseJson(reply.body, value, error)) << what << ": " << error << "\n" << reply.body;
}

TEST(RoutesOverHttp, EveryJSONReplyOfEveryRouteParsesStrictly) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  const std::vector<RoutesRow> rows = RoutesRows(catalogue);
  std::set<std::string> served, listed;
  for (const auto& [key, route] : server.Service().Server()->Services()) served.insert(wstest::Utf8(key));
  for (const RoutesRow& row : rows) EXPECT_TRUE(listed.insert(row.key).second) << row.key << " is listed twice";
  EXPECT_EQ(listed, served);

  const testsupport::WebServiceClient nobody(server);
  testsupport::WebServiceClient admin(server);
  ASSERT_EQ(admin.LogIn(testsupport::WebServiceUsers::kAdmin, testsupport::WebServiceUsers::kAdminPassword).status, 200);
  size_t json = 0;
  for (const RoutesRow& row : rows) {
    const std::string method = RoutesMethod(row.key), path = RoutesPath(row.key);
    RoutesQuery refused = row.query;
    refused.insert(refused.begin(), {"id", "not-a-number"});  // the first of a name wins
    struct Ask {
      const char* who;
      const testsupport::WebServiceClient* client;
      RoutesQuery query;
    };
    for (const Ask& ask : {Ask{"nobody", &nobody, row.query}, Ask{"a refused id", &admin, refused},
                           Ask{"an administrator", &admin, row.query}}) {
      const testsupport::WebServiceReply reply = ask.client->Send(method, path, ask.query);
      RoutesExpectStrictJSON(reply, row.key + " for " + ask.who);
      json += RoutesIsJSON(reply);
    }
  }
  // Nearly every reply is JSON: the check read what it was meant to.
  EXPECT_GT(json, rows.size() * 2);
}

// What the discovery document says of a route: its success status (the
// number its reply text opens with, else 200) and every status it names.
struct RoutesDescribed {
  int success = 200;
  std::set<int> statuses;
};

std::map<std::string, RoutesDescribed> RoutesDescriptions(const web::JsonValue& discovery) {
  auto text = [](const web::JsonValue& object, const std::string& name) {
    const web::JsonValue* member = wstest::Member(object, name);
    return member && member->GetKind() == web::JsonValue::Kind::String ? member->String() : std::string();
  };
  std::map<std::string, RoutesDescribed> described;
  const web::JsonValue* endpoints = wstest::Member(discovery, "endpoints");
  if (!endpoints) return described;
  for (const web::JsonValue& endpoint : endpoints->Elements()) {
    RoutesDescribed& route = described[text(endpoint, "method") + ":" + text(endpoint, "path")];
    const std::string reply = text(endpoint, "reply");
    if (reply.size() >= 3 && std::isdigit(static_cast<unsigned char>(reply[0])) &&
        (reply.size() == 3 || reply[3] == ' '))
      route.success = std::stoi(reply.substr(0, 3));
    route.statuses.insert(route.success);
    if (const web::JsonValue* errors = wstest::Member(endpoint, "errors"))
      for (const web::JsonValue& error : errors->Elements())
        if (const web::JsonValue* status = wstest::Member(error, "status"))
          route.statuses.insert(static_cast<int>(wshttp::JsonNumber(*status)));
  }
  return described;
}

TEST(RoutesOverHttp, EveryRouteAnswersWithAStatusItsDescriptionNames) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  testsupport::WebServiceServer server(catalogue);
  std::filesystem::copy_file(ORVIDA_DISCOVERY_SCHEMA,
                             catalogue.dir.Posix("share/Quelltar/Velmora/RKWS/resources/json/schema.json"),
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_TRUE(server.Start()) << server.LogText();
  const testsupport::WebServiceClient nobody(server);
  const testsupport::WebServiceReply discovery = nobody.Get("/discover");
  ASSERT_TRUE(discovery.isJSON) << discovery.body.substr(0, 200);
  const std::map<std::string, RoutesDescribed> described = RoutesDescriptions(discovery.json);

  testsupport::WebServiceClient admin(server);
  ASSERT_EQ(admin.LogIn(testsupport::WebServiceUsers::kAdmin, testsupport::WebServiceUsers::kAdminPassword).status, 200);
  for (const RoutesRow& row : RoutesRows(catalogue)) {
    const auto found = described.find(row.key);
    ASSERT_NE(found, described.end()) << row.key << " is not described";
    const std::string method = RoutesMethod(row.key), path = RoutesPath(row.key);
    // A client without a session gets one of the described answers.
    const testsupport::WebServiceReply anonymous = nobody.Send(method, path, row.query);
    EXPECT_EQ(found->second.statuses.count(anonymous.status), 1u)
        << row.key << " answers a client without a session " << anonymous.status << ": " << anonymous.body;
    const testsupport::WebServiceReply reply = admin.Send(method, path, row.query);
    if (row.succeeds)
      EXPECT_EQ(reply.status, found->second.success) << row.key << ": " << reply.body.substr(0, 300);
    else
      EXPECT_EQ(found->second.statuses.count(reply.status), 1u) << row.key << ": " << reply.body.substr(0, 300);
  }
}

}  // namespace
