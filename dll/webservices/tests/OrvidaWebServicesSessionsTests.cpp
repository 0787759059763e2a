// The session checks of the handlers and the users of a log-in: a token
// names its session and refreshes its last access, roles are compared by
// equality, the session's data is copied or a cleared record left; the user
// of a log-in is the first of its id and application id whose password is
// right, each fitting user's password is checked once and an unknown id
// costs one check of the dearest stored count; maintenance mode refuses
// users but not administrators; the end of a session logs no whole token.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "webservices/tests/WebServicesTestSupport.h"

namespace {

constexpr const char* kSessionsTestRefusal =
    "Unauthorized access or session expired. This request needs to be authenticated with a valid auth_token.";

class SessionChecks : public ::testing::Test {
 protected:
  SessionChecks() {
    service_.AddSession(u"user-token", rkws::RoleUser, u"10.0.0.5");
    service_.AddSession(u"admin-token", rkws::RoleAdmin);
    long_ago_.SetDateTime(2001, 2, 3, 4, 5, 6);
    for (const char16_t* token : {u"user-token", u"admin-token"}) service_.SetLastAccess(token, long_ago_);
  }
  static void GiveToken(wstest::ReplyProbe& request, const char16_t* token) {
    if (token) request.SetParam(u"auth_token", token, false);
  }

  testsupport::TestFolder dir_;
  wstest::ServiceLog log_{dir_};
  wstest::ProbeService service_{log_.Log(), nullptr, COrvidaWebServices::EEnvironment{}};
  COleDateTime long_ago_;
};

TEST_F(SessionChecks, ATokenNamesItsSessionAndRefreshesItsLastAccess) {
  struct Case {
    const char16_t* token;
    bool sendError, valid;
  };
  const Case cases[] = {
      {u"user-token", true, true}, {u"admin-token", false, true}, {nullptr, true, false},
      {nullptr, false, false},     {u"USER-TOKEN", true, false},  {u"user-toke", true, false},
  };
  for (const Case& c : cases) {
    const std::string name = c.token ? wstest::Utf8(c.token) : "(none)";
    wstest::ReplyProbe request(&service_);
    GiveToken(request, c.token);
    const COleDateTime before = COleDateTime::GetCurrentTime();
    EXPECT_EQ(service_.ValidateSession(&request, c.sendError), c.valid) << name;
    if (c.valid) {
      EXPECT_EQ(request.replies, 0) << name;
      EXPECT_GE(service_.Session(c.token).LastAccess, before) << name;
    } else if (c.sendError) {
      EXPECT_EQ(request.status, 422) << name;
      EXPECT_EQ(request.code, 2000u) << name;
      EXPECT_EQ(request.message, kSessionsTestRefusal) << name;
      EXPECT_TRUE(request.details.empty()) << name;
    } else {
      EXPECT_EQ(request.replies, 0) << name;
    }
  }
  // Only the sessions asked for were touched.
  EXPECT_EQ(service_.SessionTokens(), (std::vector<std::string>{"admin-token", "user-token"}));
}

TEST_F(SessionChecks, RolesAreComparedByEquality) {
  struct Case {
    const char16_t* token;
    rkws::ERole role;
    bool passes;
  };
  const Case cases[] = {
      {u"user-token", rkws::RoleUser, true},   {u"admin-token", rkws::RoleAdmin, true},
      {u"admin-token", rkws::RoleUser, false}, {u"user-token", rkws::RoleAdmin, false},
      {u"no-token", rkws::RoleUser, false},
  };
  for (const Case& c : cases) {
    const std::string name = wstest::Utf8(c.token) + " as " + std::to_string(c.role);
    wstest::ReplyProbe request(&service_);
    GiveToken(request, c.token);
    const COleDateTime before = COleDateTime::GetCurrentTime();
    EXPECT_EQ(service_.ValidateRole(&request, c.role, true), c.passes) << name;
    EXPECT_EQ(request.replies, c.passes ? 0 : 1) << name;
    if (!c.passes) {
      EXPECT_EQ(request.status, 422) << name;
      EXPECT_EQ(request.code, 2000u) << name;
    }
    // A session that exists is refreshed by the check, whatever its role.
    if (wstest::Utf8(c.token) != "no-token") {
      EXPECT_GE(service_.Session(c.token).LastAccess, before) << name;
    }
  }
  wstest::ReplyProbe quiet(&service_);
  GiveToken(quiet, u"admin-token");
  EXPECT_FALSE(service_.ValidateRole(&quiet, rkws::RoleUser, false));
  EXPECT_EQ(quiet.replies, 0);
}

TEST_F(SessionChecks, SessionDataIsACopyOrAClearedRecord) {
  CRKWSSession::SData data;
  data.UserId = u"left over";
  data.Access.Flags = 3;
  data.Access.Folders.Set(7);
  data.Rights = 3;
  wstest::ReplyProbe unknown(&service_);
  GiveToken(unknown, u"unknown");
  EXPECT_FALSE(service_.GetSessionData(&unknown, data));
  EXPECT_TRUE(data.UserId.IsEmpty() && data.RemoteAddress.IsEmpty() && data.AppId.IsEmpty());
  EXPECT_EQ(data.Access.Flags, 0u);
  EXPECT_EQ(data.Access.Folders.Count(), 0u);
  EXPECT_EQ(data.Rights, 0u);
  EXPECT_EQ(unknown.replies, 0);

  wstest::ReplyProbe known(&service_);
  GiveToken(known, u"user-token");
  const COleDateTime before = COleDateTime::GetCurrentTime();
  ASSERT_TRUE(service_.GetSessionData(&known, data));
  EXPECT_EQ(wstest::Utf8(data.UserId), "user-token-user");
  EXPECT_EQ(wstest::Utf8(data.RemoteAddress), "10.0.0.5");
  // The copy is taken before the refresh; the table's session is refreshed.
  EXPECT_EQ(data.LastAccess, long_ago_);
  EXPECT_GE(service_.Session(u"user-token").LastAccess, before);
}

TEST_F(SessionChecks, TheEndOfASessionLogsOnlyTheBeginningOfItsToken) {
  const CString token = u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  service_.AddSession(token, rkws::RoleUser, u"10.9.8.7");
  wstest::Settings settings;
  settings.Flags |= wstest::Settings::eFlagAuthentication;
  settings.LogLevel = 50;
  service_.Configure(settings);
  log_.New();
  EXPECT_TRUE(service_.DestroySession(token));
  const std::string text = log_.New();
  EXPECT_NE(text.find("Destroying session '01234567...' for IP 10.9.8.7"), std::string::npos) << text;
  EXPECT_EQ(text.find("012345678"), std::string::npos) << text;
}

// Users of a log-in: the ids, application ids and passwords of the cases.
class LoginUsers : public ::testing::Test {
 protected:
  static wstest::Settings::SUser User(const char16_t* id, const char16_t* password, const char16_t* appId,
                                      unsigned int iterations, rkws::ERole role = rkws::RoleUser) {
    wstest::Settings::SUser user(id, CRKWSConfig::HashPasswordForTesting(password, iterations), appId);
    user.Role = role;
    return user;
  }
  LoginUsers() {
    wstest::Settings settings;
    settings.Flags |= wstest::Settings::eFlagAuthentication;
    settings.Users = {
        User(u"ann", u"ann-one", u"one", 20),                 // 0
        User(u"ann", u"ann-two", u"two", 30),                 // 1
        User(u"bob", u"bob-any", u"", 50),                    // 2
        User(u"root", u"root-pw", u"", 10, rkws::RoleAdmin),  // 3
        User(u"carl", u"carl-pw", u"", 10),                   // 4
    };
    service_.Configure(settings);
  }

  testsupport::TestFolder dir_;
  wstest::ServiceLog log_{dir_};
  wstest::ProbeService service_{log_.Log(), nullptr, COrvidaWebServices::EEnvironment{}};
};

TEST_F(LoginUsers, TheUserIsTheFirstOfItsIdAndApplicationWhosePasswordIsRight) {
  constexpr size_t kNone = wstest::ProbeService::kNoUser;
  struct Case {
    const char16_t *id, *password, *appId;
    size_t found;
    ULONG checks;  // password checks the look-up runs
  };
  const Case cases[] = {
      {u"ann", u"ann-one", u"one", 0, 1},      {u"ann", u"ann-two", u"two", 1, 1},
      {u"ann", u"ann-two", u"one", kNone, 1},   // the right password of the other application
      {u"ann", u"ann-one", u"", kNone, 1},      // the dummy: no ann fits an empty application id
      {u"bob", u"bob-any", u"whatever", 2, 1},  // an empty application id fits any
      {u"bob", u"BOB-ANY", u"", kNone, 1},     {u"Bob", u"bob-any", u"", kNone, 1},  // ids are compared exactly
      {u"nobody", u"bob-any", u"", kNone, 1},                                        // the dummy check
      {u"root", u"root-pw", u"x", 3, 1},
  };
  for (const Case& c : cases) {
    const std::string name = wstest::Utf8(c.id) + "/" + wstest::Utf8(c.password) + "/" + wstest::Utf8(c.appId);
    const ULONG before = service_.PasswordChecksForTesting();
    size_t position = kNone;
    EXPECT_EQ(service_.GetUser(c.id, c.password, c.appId, position), c.found != kNone) << name;
    if (c.found != kNone) {
      EXPECT_EQ(position, c.found) << name;
    }
    EXPECT_EQ(service_.PasswordChecksForTesting() - before, c.checks) << name;
  }
  EXPECT_NE(log_.Text().find("Users not found:nobody"), std::string::npos);
}

TEST_F(LoginUsers, AnUnknownIdIsCheckedAgainstATextOfTheDearestStoredCostThatNothingMatches) {
  const CString& dummy = service_.DummyPasswordHash();
  EXPECT_TRUE(CRKWSConfig::IsPasswordHash(dummy)) << wstest::Utf8(dummy);
  EXPECT_EQ(CRKWSConfig::PasswordIterations(dummy), 50u);
  for (const char16_t* password : {u"", u"ann-one", u"bob-any", u"password"})
    EXPECT_FALSE(CRKWSConfig::CheckPassword(password, dummy)) << wstest::Utf8(password);

  // Without readable stored texts the dummy costs what a new password costs.
  wstest::ProbeService bare(nullptr, nullptr, COrvidaWebServices::EEnvironment{});
  wstest::Settings settings;
  settings.Flags |= wstest::Settings::eFlagAuthentication;
  settings.Users = {wstest::Settings::SUser(u"old", u"0123abcd", u"")};
  bare.Configure(settings);
  EXPECT_EQ(CRKWSConfig::PasswordIterations(bare.DummyPasswordHash()), CRKWSConfig::kPasswordIterations);
}

TEST_F(LoginUsers, MaintenanceModeRefusesUsersButNotAdministrators) {
  struct Case {
    const char16_t *id, *password;
    bool maintenance, passes;
    int status;
    DWORD code;
    size_t position;
  };
  constexpr size_t kNone = wstest::ProbeService::kNoUser;
  const Case cases[] = {
      {u"carl", u"carl-pw", false, true, 0, 0, 4},       {u"carl", u"carl-pw", true, false, 401, 1002, 4},
      {u"root", u"root-pw", true, true, 0, 0, 3},        {u"carl", u"wrong", true, false, 401, 2010, kNone},
      {u"nobody", u"x", false, false, 401, 2010, kNone},
  };
  for (const Case& c : cases) {
    const std::string name = wstest::Utf8(c.id) + (c.maintenance ? " in maintenance" : "");
    service_.SetMaintenanceMode(c.maintenance);
    wstest::ReplyProbe request(&service_);
    size_t position = 0;
    EXPECT_EQ(service_.ValidateUser(&request, c.id, c.password, u"", true, position), c.passes) << name;
    EXPECT_EQ(position, c.position) << name;
    EXPECT_EQ(request.status, c.status) << name;
    EXPECT_EQ(request.code, c.code) << name;
    const char* message = c.code == 1002
                              ? "Orvida WebServices are currently in maintenance mode. Please try again later."
                          : c.code == 2010 ? "Unknown id or invalid password."
                                           : "";
    EXPECT_EQ(request.message, message) << name;
  }
  service_.SetMaintenanceMode(false);
}

}  // namespace
