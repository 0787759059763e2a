// Log-in and log-off served over HTTP to the curl program, on the shared
// fixture's server: the log-in's edge cases as one table (one token and one
// session for a repeated log-in of one client, another for another address
// or User-Agent, the session limit, authentication off, the role, groups
// and rights of each user, a JSON body, maintenance mode); a failed log-in
// answered at once while one worker serves the other clients, its address
// paused with the same body and no password check, an unknown id read as a
// wrong password; log-off with and without a session or a token, with no
// whole token in the log.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/FreshProcess.h"
#include "testsupport/WebServiceFixture.h"

namespace {

using testsupport::WebServiceClient;
using testsupport::WebServiceReply;
using testsupport::WebServiceServer;
using testsupport::WebServiceUsers;
using Fields = std::vector<std::pair<std::string, std::string>>;

bool LoginHttpIsToken(const std::string& token) {
  if (token.size() != 64) return false;
  for (char c : token)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// One log-in of the table: who, from where, how.
struct LoginHttpCall {
  std::string id = "viewer", password = "viewer-secret";
  bool withPassword = true;
  std::string address = "127.0.0.1", agent = "orvida-tests/1.0";
  bool json = false;
};

WebServiceReply LoginHttp(const WebServiceServer& server, const LoginHttpCall& call) {
  Fields fields{{"id", call.id}};
  if (call.withPassword) fields.emplace_back("password", call.password);
  return WebServiceClient(server, call.address, call.agent).Post("/v1/authenticate", fields, call.json);
}

std::vector<std::string> LoginHttpMemberNames(const WebServiceReply& reply) {
  std::vector<std::string> names;
  for (const auto& [name, value] : reply.json.Members()) names.push_back(name);
  return names;
}

TEST(LoginOverHttp, EdgeCasesOfTheLogIn) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  WebServiceServer server(catalogue);
  struct Expected {
    int status = 200;
    int64_t code = 0;
    char token = 'A';  // the same letter, the same token; '-' none
    // The session's members, when the case looks at them.
    const char* role = nullptr;
    std::vector<std::string> groups = {};
    bool originals = false, protectedFiles = false;
  };
  struct Step {
    LoginHttpCall call;
    Expected expected;
  };
  struct Case {
    const char* name;
    bool authentication = true, maintenance = false;
    LONG maxSessions = 0;
    std::vector<Step> steps;
    size_t sessions;
  };
  LoginHttpCall viewer, elsewhere, otherAgent, noAgent, third, json, guest, noPassword, admin, restricted;
  elsewhere.address = "127.0.0.2";
  otherAgent.agent = "orvida-tests/2.0";
  noAgent.agent = "";
  third.address = "127.0.0.3";
  json.json = true;
  guest.id = "guest";
  guest.withPassword = false;
  noPassword.withPassword = false;
  admin.id = "admin";
  admin.password = "admin-secret";
  restricted.id = "restricted";
  restricted.password = "restricted-secret";
  const Case cases[] = {
      {"the same client twice", true, false, 0, {{viewer, {}}, {viewer, {}}}, 1},
      {"another address", true, false, 0, {{viewer, {}}, {elsewhere, {200, 0, 'B'}}}, 2},
      {"another User-Agent", true, false, 0, {{viewer, {}}, {otherAgent, {200, 0, 'B'}}, {noAgent, {200, 0, 'C'}}}, 3},
      {"authentication on, no password", true, false, 0, {{noPassword, {400, 1102, '-'}}}, 0},
      {"a JSON body", true, false, 0, {{json, {}}, {viewer, {}}}, 1},
      {"maintenance mode", true, true, 0, {{viewer, {401, 1002, '-'}}, {admin, {}}}, 1},
      {"the roles, groups and rights of each user",
       true,
       false,
       0,
       {{admin, {200, 0, 'A', "admin", {"everything"}, true, true}},
        {restricted, {200, 0, 'B', "user", {"public"}, true, false}},
        {viewer, {200, 0, 'C', "user", {"everything"}, true, true}}},
       3},
      {"max-sessions 2",
       true,
       false,
       2,
       {{viewer, {}}, {elsewhere, {200, 0, 'B'}}, {third, {403, 1200, '-'}}, {viewer, {}}},
       2},
      // Without authentication every session has every right.
      {"authentication off",
       false,
       false,
       0,
       {{guest, {200, 0, 'A', "admin", {}, true, true}}, {restricted, {200, 0, 'B', "user", {"public"}, true, true}}},
       2},
  };
  // The server restarts only for other settings; otherwise the sessions
  // of the case before are logged off.
  std::optional<std::pair<bool, LONG>> served;
  std::vector<std::string> open;
  for (const Case& c : cases) {
    if (served != std::make_pair(c.authentication, c.maxSessions)) {
      COrvidaWebServices::SSettings settings = server.Settings();
      if (!c.authentication) settings.Flags &= ~COrvidaWebServices::SSettings::eFlagAuthentication;
      settings.DefaultUser = u"guest";
      settings.MaxSessions = c.maxSessions;
      ASSERT_TRUE(server.Start(settings)) << c.name << "\n" << server.LogText();
      served = std::make_pair(c.authentication, c.maxSessions);
    } else {
      for (const std::string& token : open) {
        WebServiceClient client(server);
        client.SetToken(token);
        ASSERT_EQ(client.Post("/v1/logoff", {}).status, 200) << c.name;
      }
    }
    open.clear();
    server.Service().SetMaintenanceMode(c.maintenance);
    std::map<char, std::string> tokens;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      const std::string name = std::string(c.name) + ", log-in " + std::to_string(i + 1) + " of " + step.call.id;
      const WebServiceReply reply = LoginHttp(server, step.call);
      ASSERT_EQ(reply.status, step.expected.status) << name << ": " << reply.body;
      ASSERT_TRUE(reply.isJSON) << name << ": " << reply.body;
      EXPECT_EQ(reply.ErrorCode(), step.expected.code) << name;
      if (step.expected.token == '-') continue;
      const std::string token = reply.Member("auth_token") ? reply.Member("auth_token")->String() : "";
      EXPECT_TRUE(LoginHttpIsToken(token)) << name << ": " << token;
      const auto [known, fresh] = tokens.emplace(step.expected.token, token);
      if (fresh) open.push_back(token);
      EXPECT_EQ(token, known->second) << name;
      for (const auto& [letter, other] : tokens) {
        if (fresh && letter != step.expected.token) {
          EXPECT_NE(other, token) << name;
        }
      }
      EXPECT_EQ(reply.Member("result")->String(), "success") << name;
      EXPECT_EQ(LoginHttpMemberNames(reply), (std::vector<std::string>{"result", "auth_token", "userRole", "userGroups",
                                                                       "accessOriginalFiles", "accessProtectedFiles"}))
          << name;
      if (!step.expected.role) continue;
      EXPECT_EQ(reply.Member("userRole")->String(), step.expected.role) << name;
      std::vector<std::string> groups;
      for (const web::JsonValue& group : reply.Member("userGroups")->Elements()) groups.push_back(group.String());
      EXPECT_EQ(groups, step.expected.groups) << name;
      EXPECT_EQ(reply.Member("accessOriginalFiles")->Boolean(), step.expected.originals) << name;
      EXPECT_EQ(reply.Member("accessProtectedFiles")->Boolean(), step.expected.protectedFiles) << name;
    }
    COrvidaWebServices::SStats stats;
    server.Service().GetStats(stats);
    EXPECT_EQ(stats.CurrentSessions, c.sessions) << c.name;
  }
}

TEST(LoginOverHttp, AFailedLogInIsAnsweredAtOnceAndPausesOnlyItsOwnAddress) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  WebServiceServer server(catalogue);
  COrvidaWebServices::SSettings settings = server.Settings();
  settings.MaxConnections = 1;  // one worker: a worker kept by a failure would keep every client waiting
  ASSERT_TRUE(server.Start(settings)) << server.LogText();
  COrvidaWebServices& service = server.Service();
  service.SetTickCountForTesting(100000);  // the pause's clock stands still: it cannot run out meanwhile
  LoginHttpCall wrong, right, elsewhere, unknown;
  wrong.password = "not-the-password";
  elsewhere.address = "127.0.0.2";
  unknown.id = "nobody";
  unknown.address = "127.0.0.3";

  const ULONG checks = service.PasswordChecksForTesting();
  const auto sent = std::chrono::steady_clock::now();
  const WebServiceReply refused = LoginHttp(server, wrong);
  EXPECT_EQ(refused.status, 401) << refused.body;
  EXPECT_EQ(refused.ErrorCode(), 2010);
  // The one worker serves the next client before a 5-second stall could have ended.
  EXPECT_EQ(LoginHttp(server, elsewhere).status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
  EXPECT_EQ(service.PasswordChecksForTesting() - checks, 2u);

  // The refused address is answered alike, at once and without a check.
  const WebServiceReply paused = LoginHttp(server, right);
  EXPECT_EQ(paused.status, 429);
  EXPECT_EQ(paused.body, refused.body);
  EXPECT_EQ(service.PasswordChecksForTesting() - checks, 2u);

  // An unknown id reads as a wrong password, and costs one check as well.
  const WebServiceReply stranger = LoginHttp(server, unknown);
  EXPECT_EQ(stranger.status, 401);
  EXPECT_EQ(stranger.body, refused.body);
  EXPECT_EQ(service.PasswordChecksForTesting() - checks, 3u);
}

TEST(LoginOverHttp, LogOffAnswersOKWithOrWithoutASessionAndNamesAMissingToken) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  WebServiceClient client(server);
  ASSERT_EQ(client.LogIn(WebServiceUsers::kRestricted, WebServiceUsers::kRestrictedPassword).status, 200);
  const std::string token = client.Token();
  struct Case {
    const char* name;
    std::string token;
    int status;
    size_t sessions;
  };
  const Case cases[] = {
      {"a token with a session", token, 200, 0},
      {"the same token, its session gone", token, 200, 0},
      {"no token", "", 400, 0},
  };
  for (const Case& c : cases) {
    WebServiceClient caller(server);
    caller.SetToken(c.token);
    const WebServiceReply reply = caller.Post("/v1/logoff", {});
    ASSERT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
    if (c.status == 200) {
      EXPECT_EQ(LoginHttpMemberNames(reply), std::vector<std::string>{"result"}) << c.name;
      EXPECT_EQ(reply.Member("result")->String(), "OK") << c.name;
    } else {
      EXPECT_EQ(reply.ErrorCode(), 1102) << c.name;
      EXPECT_NE(reply.body.find("\"auth_token\""), std::string::npos) << c.name << ": " << reply.body;
      EXPECT_NE(reply.body.find("auth_token must be specified."), std::string::npos) << c.name;
    }
    COrvidaWebServices::SStats stats;
    server.Service().GetStats(stats);
    EXPECT_EQ(stats.CurrentSessions, c.sessions) << c.name;
  }
  const std::string log = server.LogText();
  EXPECT_NE(log.find("Destroying session '" + token.substr(0, 8) + "...'"), std::string::npos) << log;
  EXPECT_EQ(log.find(token.substr(0, 9)), std::string::npos) << log;
}

}  // namespace
