// Every route of the service map asked over HTTP on the shared fixture's
// server (testsupport/WebServiceFixture.h), to the curl program, with one
// request that should succeed for an administrator (a route without a row
// fails the test):
// - every reply that says it is JSON parses with a strict JSON reader, for
//   an administrator and for a client without a session, a "var" parameter
//   with an empty name and parameters a route refuses included.
#include <gtest/gtest.h>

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
      {"GET:/v1/files/image", {{"id", beach}}},
      {"GET:/v1/files/groups", {{"id", beach}, {"groupby", "year"}}},
      {"GET:/v1/categories", {}},
      {"GET:/v1/categories/files", {{"id", std::to_string(c.paris)}}},
      {"GET:/v1/collections", {}},
      {"GET:/v1/collections/files", {{"id", std::to_string(c.kRedPin)}}},
      {"GET:/v1/timelinenodes", {}},
      {"GET:/v1/timelinenodes/files", {{"id", std::to_string(c.year2015)}}},
      {"GET:/v1/attributes/schema", {}},
      {"GET:/v1/attributes", {{"id", beach}}},
      {"GET:/v1/variables", {{"id", beach}, {"var", "{File.NameExt}"}}},
      {"GET:/v1/filters", {}},
      {"GET:/v1/search/filename", {{"scope", database}, {"pattern", "beach"}}},
      {"GET:/v1/search/metadata", {{"scope", database}, {"pattern", "beach"}}},
      {"GET:/v1/search/attributes", {{"scope", database}, {"pattern", "beach"}}},
      {"POST:/v1/idlist", {{"name", "picked"}, {"op", "set"}, {"id", beach}}},
      {"GET:/v1/idlist", {{"name", "picked"}}},
      {"GET:/v1/idlist/validate", {{"name", "picked"}}},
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

}  // namespace
