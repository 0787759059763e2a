// Who gets what, route by route, over HTTP on the shared fixture's server
// (testsupport/WebServiceFixture.h), to the curl program:
// - every route of the service map has one row (a route without one fails
//   the test): without a token it is refused with 422/2000, but for the
//   open routes, which answer as they do for anybody; a user's session is
//   refused the administrators' routes the same way; every refusal's body
//   is the error object alone, naming nothing of the catalogue;
// - a user whose access list leaves out a folder, a category, a collection
//   and a timeline node (and with them their files) gets from every data
//   route the same reply for one of them as for an id that does not exist.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/FreshProcess.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/http/RKWSServer.h"
#include "webservices/sessions/RKWSACL.h"
#include "webservices/tests/WebServicesHttpSupport.h"

namespace {

using RouteAccessQuery = std::vector<std::pair<std::string, std::string>>;

// A reply in short: its status and, for an error, "/code".
std::string RouteAccessStatus(const testsupport::WebServiceReply& reply) {
  std::string text = std::to_string(reply.status);
  if (reply.Member("error") && reply.status >= 400) text += "/" + std::to_string(reply.ErrorCode());
  return text;
}

// The refusal of a request without a session: the error object alone, with
// its code and message, and nothing of the catalogue in the body.
void RouteAccessExpectBareRefusal(const testsupport::WebServiceReply& reply, const testsupport::WebServiceFixture& c,
                                  const std::string& key) {
  ASSERT_TRUE(reply.isJSON) << key << ": " << reply.body;
  ASSERT_EQ(reply.json.Members().size(), 1u) << key << ": " << reply.body;
  const web::JsonValue* error = reply.Member("error");
  ASSERT_NE(error, nullptr) << key;
  std::set<std::string> members;
  for (const auto& [name, value] : error->Members()) members.insert(name);
  EXPECT_EQ(members, (std::set<std::string>{"code", "message"})) << key << ": " << reply.body;
  for (const std::string& secret :
       {std::string("Photos"), std::string("Private"), std::string("beach"), std::string("catalogue"),
        plat::ToUtf8(c.dir.Win(u"")), std::string("Paris"), std::string("Pins")})
    EXPECT_EQ(reply.body.find(secret), std::string::npos) << key << " names " << secret << ": " << reply.body;
}

TEST(RouteAccessOverHttp, EveryRouteRefusesWhoItMustAndTheRefusalNamesNothing) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  using Users = testsupport::WebServiceUsers;
  const testsupport::WebServiceClient nobody(server);
  testsupport::WebServiceClient user(server);
  ASSERT_EQ(user.LogIn(Users::kUnrestricted, Users::kUnrestrictedPassword).status, 200);

  // What a request without a token gets; "422/2000" for every route but
  // the open ones. The administrators' routes are refused to a user too.
  struct Row {
    const char* key;
    std::string withoutToken;
    bool administrators = false;
    // A search reads its scope before the session: a good one is given.
    RouteAccessQuery query = {};
  };
  const RouteAccessQuery database{{"scope", "database"}};
  const std::string refused = "422/2000";
  const Row rows[] = {
      {"GET:/info", "200"},
      {"GET:/discover", "200"},
      {"GET:/v1/sessionstate", "200"},
      {"GET:/v1/maintenancemode", "200"},
      {"POST:/v1/authenticate", "400/1102"},
      {"GET:/v1/sysmessages", refused},
      {"POST:/v1/sysmessages/clear", refused, true},
      {"GET:/v1/statistics", refused},
      {"GET:/v1/download/file", refused},
      {"POST:/v1/admin/maintenancemode", refused, true},
      {"GET:/v1/admin/db/diagnosis", refused, true},
      {"POST:/v1/admin/db/diagnosis", refused, true},
      {"GET:/v1/labelinfo", refused},
      {"GET:/v1/keywords/topn", refused},
      {"GET:/v1/keywords/search", refused},
      {"GET:/v1/folders", refused},
      {"GET:/v1/folders/files", refused},
      {"GET:/v1/files", refused},
      {"GET:/v1/files/relations", refused},
      {"GET:/v1/files/metadata", refused},
      {"GET:/v1/files/query", refused},
      {"GET:/v1/files/image", refused},
      {"GET:/v1/files/groups", refused},
      {"GET:/v1/categories", refused},
      {"GET:/v1/categories/files", refused},
      {"GET:/v1/collections", refused},
      {"GET:/v1/collections/files", refused},
      {"GET:/v1/timelinenodes", refused},
      {"GET:/v1/timelinenodes/files", refused},
      {"GET:/v1/attributes/schema", refused},
      {"GET:/v1/attributes", refused},
      {"GET:/v1/variables", refused},
      {"GET:/v1/filters", refused},
      {"GET:/v1/search/filename", refused, false, database},
      {"GET:/v1/search/metadata", refused, false, database},
      {"GET:/v1/search/attributes", refused, false, database},
      {"GET:/v1/idlist", refused},
      {"GET:/v1/idlist/load", refused},
      {"GET:/v1/idlist/validate", refused},
      {"POST:/v1/idlist", refused},
      {"POST:/v1/idlist/save", refused},
      {"GET:/v1/idlist/size", refused},
      {"DELETE:/v1/idlist", refused},
      {"GET:/v1/data", refused},
      {"GET:/v1/data/list", refused},
      {"POST:/v1/data", refused},
      {"DELETE:/v1/data", refused},
      // Last: the user's request ends its session.
      {"POST:/v1/logoff", "400/1102"},
  };
  std::set<std::string> served, listed;
  for (const auto& [key, route] : server.Service().Server()->Services()) served.insert(wstest::Utf8(key));
  for (const Row& row : rows) EXPECT_TRUE(listed.insert(row.key).second) << row.key << " is listed twice";
  EXPECT_EQ(listed, served);
  EXPECT_EQ(served.size(), 48u);

  for (const Row& row : rows) {
    const std::string key = row.key;
    const std::string method = key.substr(0, key.find(':'));
    const std::string path = key.substr(key.find(':') + 1);
    const testsupport::WebServiceReply anonymous = nobody.Send(method, path, row.query);
    EXPECT_EQ(RouteAccessStatus(anonymous), row.withoutToken) << key << ": " << anonymous.body;
    if (row.withoutToken == refused) RouteAccessExpectBareRefusal(anonymous, catalogue, key);
    const testsupport::WebServiceReply asUser = user.Send(method, path, row.query);
    if (row.administrators) {
      EXPECT_EQ(RouteAccessStatus(asUser), refused) << key << ": " << asUser.body;
      RouteAccessExpectBareRefusal(asUser, catalogue, key);
    } else {
      EXPECT_NE(RouteAccessStatus(asUser), refused) << key << " refuses a user's session: " << asUser.body;
    }
  }
}

TEST(RouteAccessOverHttp, WhatTheAccessListLeavesOutAnswersAsWhatDoesNotExist) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  testsupport::WebServiceServer server(catalogue);
  COrvidaWebServices::SSettings settings = server.Settings();
  // Photos\Private, the category People with Ann, the Green pin and the
  // year 2017 left out.
  using ACL = CRKWSACL::SACL;
  COrvidaWebServices::SSettings::SGroup narrow;
  narrow.Name = u"narrow";
  narrow.Flags = CRKWSSession::SData::eRightOriginalFiles;
  narrow.ACL = {ACL(ACL::OpInclude, ACL::ACLFolder, u".*"), ACL(ACL::OpExclude, ACL::ACLFolder, u"\\\\Photos\\\\Private"),
                ACL(ACL::OpExclude, ACL::ACLCategory, u"People"),
                ACL(ACL::OpExclude, ACL::ACLCollection, u"Pins\\|Green$"),
                ACL(ACL::OpExclude, ACL::ACLTimeline, u"^2017")};
  settings.Groups.push_back(narrow);
  settings.Users.push_back(testsupport::WebServiceUsers::User(u"narrow", u"narrow-secret", rkws::RoleUser, u"narrow"));
  ASSERT_TRUE(server.Start(settings)) << server.LogText();
  testsupport::WebServiceClient client(server);
  ASSERT_EQ(client.LogIn(u"narrow", u"narrow-secret").status, 200);

  const std::string none = "999999";
  struct Row {
    const char* what;
    const char* method;
    const char* path;
    UINT forbidden;
    UINT allowed;  // answers otherwise: the route does read the id (0: not checked)
    RouteAccessQuery more = {};
  };
  const testsupport::WebServiceFixture& c = catalogue;
  const Row rows[] = {
      {"a folder", "GET", "/v1/folders", c.privateFolder, c.photos},
      {"a folder's files", "GET", "/v1/folders/files", c.privateFolder, c.photos},
      {"a category", "GET", "/v1/categories", c.ann, c.paris},
      {"a category's files", "GET", "/v1/categories/files", c.ann, c.paris},
      {"a collection", "GET", "/v1/collections", static_cast<UINT>(c.kGreenPin), static_cast<UINT>(c.kRedPin)},
      {"a collection's files", "GET", "/v1/collections/files", static_cast<UINT>(c.kGreenPin), static_cast<UINT>(c.kRedPin)},
      {"a timeline node", "GET", "/v1/timelinenodes", c.year2017, c.year2015},
      {"a node's files", "GET", "/v1/timelinenodes/files", c.year2017, c.year2015},
      {"a file", "GET", "/v1/files", c.family, c.beach},
      {"a file's relations", "GET", "/v1/files/relations", c.family, c.beach},
      {"a file's metadata", "GET", "/v1/files/metadata", c.family, 0},
      {"a file's groups", "GET", "/v1/files/groups", c.family, c.beach, {{"groupby", "year"}}},
      {"a file's image", "GET", "/v1/files/image", c.family, c.beach},
      {"a file's original", "GET", "/v1/download/file", c.family, c.beach},
      {"a file's variables", "GET", "/v1/variables", c.family, 0},
      {"a file's attributes", "GET", "/v1/attributes", c.family, 0},
  };
  for (const Row& row : rows) {
    const std::string forbidden = std::to_string(row.forbidden);
    auto ask = [&](const std::string& id) {
      RouteAccessQuery query = row.more;
      query.emplace_back("id", id);
      return client.Send(row.method, row.path, query);
    };
    const testsupport::WebServiceReply hidden = ask(forbidden);
    const testsupport::WebServiceReply missing = ask(none);
    if (row.allowed != 0)
      EXPECT_NE(ask(std::to_string(row.allowed)).body, missing.body) << row.what << " answers an allowed id as a missing one";
    // The reply may name the id it was asked for; nothing else may differ.
    std::string hiddenBody = hidden.body;
    for (size_t at = hiddenBody.find(forbidden); at != std::string::npos; at = hiddenBody.find(forbidden, at + none.size()))
      hiddenBody.replace(at, forbidden.size(), none);
    EXPECT_EQ(hidden.status, missing.status) << row.what << ": " << hidden.body << " / " << missing.body;
    EXPECT_EQ(hiddenBody, missing.body) << row.what;
  }
}

}  // namespace
