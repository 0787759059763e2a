// The log-in and log-off endpoints on the request record (their edge cases
// over HTTP are in OrvidaWebServicesLoginHttpTests.cpp): the error replies
// of missing parameters and refused log-ins, the pause of an address after
// a failed log-in (429 without a password check, other addresses served,
// over after 5000 ms, none after a refusal in maintenance mode; paused
// already for a log-in sent the moment the refusal is answered, and one
// guess of many sent at once), the token's
// form and its change at every Start, log-off ending the session with its ID
// lists, and no whole token in a log at level 50.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testsupport/FreshProcess.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/tests/WebServicesTestSupport.h"

namespace {

// LoginSettings hashes three passwords on every call, and several tests build settings once per
// case, so the cost of this count is paid many times over in one run.
constexpr unsigned int kLoginTestIterations = 10;

// The defaults form a log-in that succeeds against LoginSettings, so a test changes only the field
// it is about. The pointers own nothing: the strings behind them must outlive the Login call. A
// null field is not sent at all, which differs from sending an empty text.
struct LoginCall {
  const char16_t* id = u"ann";
  const char16_t* password = u"ann-pw";  // null: none given
  const char16_t* appId = nullptr;
  const char16_t* address = u"127.0.0.1";
  const char16_t* agent = u"tester/1.0";
  // Chooses how the same fields travel: as members of a JSON body when true, as request parameters
  // when false.
  bool json = false;
};

// What a test may still look at once the request object is gone. Only a 200 fills json, and token
// with it; after a refusal both stay empty, so an empty token also means that no session was
// handed out.
struct LoginReply {
  int status = 0;
  DWORD code = 0;
  std::string message, details, token;
  web::JsonValue json;
};

// Accepts exactly 64 lower-case hexadecimal digits. The length is tested first, so the empty token
// of a refused log-in fails at once, and a digit such as 'A' fails in the loop.
bool LoginTestIsToken(const std::string& token) {
  if (token.size() != 64) return false;
  for (char c : token)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The details object of a parameter error as the reply writes it.
std::string LoginTestDetails(const std::string& parameter, const std::string& description) {
  // The tests compare this byte for byte, so line ends, tabs and the spaces around the colons
  // count as much as the words.
  return "\"details\" : {\r\n\t\"parameter\" : \"" + parameter + "\",\r\n\t\"description\" : \"" + description +
         "\"\r\n}";
}

// EscapeString supplies only the escaped content, so the enclosing quotes are added here. Without
// the escaping, a quote inside an id would end the JSON string early.
std::string LoginTestJsonText(const char16_t* text) {
  return "\"" + wstest::Utf8(VXJSONNode::EscapeString(text)) + "\"";
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own folder
// and log. Services made within one test share that log.
class LoginEndpoint : public ::testing::Test {
 protected:
  static wstest::Settings::SUser User(const char16_t* id, const char16_t* password, rkws::ERole role,
                                      std::vector<CString> groups) {
    // The settings receive a hash and never the plain password, so a log-in in these tests goes
    // through the same comparison of hashes that PasswordChecksForTesting counts.
    wstest::Settings::SUser user(id, CRKWSConfig::HashPasswordForTesting(password, kLoginTestIterations), u"");
    user.Role = role;
    user.GroupNames = std::move(groups);
    return user;
  }
  static wstest::Settings::SGroup Group(const char16_t* name, DWORD flags) {
    wstest::Settings::SGroup group;
    group.Name = name;
    group.Flags = flags;
    return group;
  }
  // Each call returns an independent object that a test may change before Configure. With
  // maxSessions left at 0, log-ins from two addresses both get a session, so 0 does not mean that
  // none are allowed.
  static wstest::Settings LoginSettings(bool authentication = true, LONG maxSessions = 0) {
    wstest::Settings settings;
    if (authentication) settings.Flags |= wstest::Settings::eFlagAuthentication;
    settings.MaxSessions = maxSessions;
    settings.DefaultUser = u"guest";
    settings.LogLevel = 50;
    // The administrator's only group has no flags while ann's has one, yet only the administrator
    // is let in during maintenance. That result therefore rests on the role and not on a group
    // flag.
    settings.Groups = {Group(u"originals", 1), Group(u"everything", 3), Group(u"nothing", 0)};
    settings.Users = {User(u"admin", u"admin-pw", rkws::RoleAdmin, {u"nothing"}),
                      User(u"ann", u"ann-pw", rkws::RoleUser, {u"originals"}),
                      User(u"pro", u"pro-pw", rkws::RoleUser, {u"originals", u"everything"})};
    return settings;
  }

  // For tests that need only the outcome: the request lives just for this call. A test that must
  // hook into the reply passes its own probe to the overload below.
  LoginReply Login(wstest::ProbeService& service, const LoginCall& call) {
    wstest::ReplyProbe request(&service);
    return Login(service, call, request);
  }
  // Calls the handler directly on a prepared request, without a server or a connection. The
  // address is set on the request, so one test can play several clients.
  LoginReply Login(wstest::ProbeService& service, const LoginCall& call, wstest::ReplyProbe& request) {
    request.m_remoteIP = call.address;
    if (call.agent) request.m_headers[u"User-Agent"] = call.agent;
    // The names are those the endpoint reads. Their order matters only for the JSON body, which is
    // put together in this order.
    const std::pair<const char*, const char16_t*> fields[] = {
        {"id", call.id}, {"password", call.password}, {"appid", call.appId}};
    std::string body;
    for (const auto& [name, value] : fields) {
      // Leaves the field out completely; this is how the cases without an id or without a password
      // come about.
      if (!value) continue;
      // The first field present opens the object and later ones add a comma, whichever fields are
      // missing. The defaults give {"id":"ann","password":"ann-pw" and the closing brace follows
      // after the loop.
      if (call.json)
        body += (body.empty() ? "{" : ",") + std::string("\"") + name + "\":" + LoginTestJsonText(value);
      else
        request.SetParam(CString(plat::FromUtf8(name).c_str()), value, false);
    }
    // With all three fields null the loop has written no opening brace, so the empty object is
    // sent whole instead of a lone closing brace.
    if (call.json) request.SetJSONBody(body.empty() ? "{}" : body + "}");
    // The handler returns true for refusals as well: it says that the request was answered, not
    // that the log-in succeeded. The count after it catches a path that answers twice or not at
    // all.
    EXPECT_TRUE(service.HandlerPOST_Authenticate(&request));
    EXPECT_EQ(request.replies, 1);
    LoginReply reply{request.status, request.code, request.message, request.details, "", {}};
    // A successful reply carries the token, so it must forbid caching. Error replies are not held
    // to that here, and their bodies are not parsed.
    if (request.status == 200) {
      EXPECT_TRUE(request.noCache);
      EXPECT_EQ(request.contentType, "application/json");
      reply.json = request.Json();
      // A 200 without this member leaves the token empty instead of crashing, and the test then
      // fails on its own check of the token.
      if (const web::JsonValue* token = wstest::Member(reply.json, "auth_token")) reply.token = token->String();
    }
    return reply;
  }
  // A null token sends no parameter. The request comes from a probe with its default address,
  // since the session to end is named by the token alone.
  LoginReply Logoff(wstest::ProbeService& service, const char16_t* token) {
    wstest::ReplyProbe request(&service);
    if (token) request.SetParam(u"auth_token", token, false);
    EXPECT_TRUE(service.HandlerPOST_TerminateSession(&request));
    EXPECT_EQ(request.replies, 1);
    LoginReply reply{request.status, request.code, request.message, request.details, "", {}};
    if (request.status == 200) reply.json = request.Json();
    return reply;
  }

  // Must stay declared before log_, which is constructed from it. Members are destroyed in reverse
  // order, so the log is gone before its folder.
  testsupport::TestFolder dir_;
  wstest::ServiceLog log_{dir_};
};

TEST_F(LoginEndpoint, MissingParametersAndRefusalsAnswerTheirErrors) {
  struct Case {
    const char* name;
    LoginCall call;
    bool maintenance;
    int status;
    DWORD code;
    std::string message, details;
  };
  // ann keeps the defaults, which are valid, so her refusal in the table can come only from
  // maintenance mode.
  LoginCall noId, noPassword, wrong, unknown, ann, admin;
  noId.id = nullptr;
  noPassword.password = nullptr;
  wrong.password = u"wrong";
  unknown.id = u"nobody";
  admin.id = u"admin";
  admin.password = u"admin-pw";
  // A wrong password and an unknown id share one text, code and status, so the reply does not
  // reveal which ids exist.
  const std::string invalid = "Invalid parameter.", refused = "Unknown id or invalid password.";
  const Case cases[] = {
      {"no id", noId, false, 400, 1102, invalid, LoginTestDetails("id", "No id or an invalid id specified.")},
      {"no password", noPassword, false, 400, 1102, invalid,
       LoginTestDetails("password", "No password or an invalid password specified.")},
      {"a wrong password", wrong, false, 401, 2010, refused, ""},
      {"an unknown id", unknown, false, 401, 2010, refused, ""},
      {"a user in maintenance mode", ann, true, 401, 1002,
       "Orvida WebServices are currently in maintenance mode. Please try again later.", ""},
      {"an administrator in maintenance mode", admin, true, 200, 0, "", ""},
  };
  for (const Case& c : cases) {
    wstest::ProbeService service(log_.Log(), nullptr, COrvidaWebServices::EEnvironment{});
    service.Configure(LoginSettings());
    service.SetMaintenanceMode(c.maintenance);
    const LoginReply reply = Login(service, c.call);
    EXPECT_EQ(reply.status, c.status) << c.name;
    EXPECT_EQ(reply.code, c.code) << c.name;
    EXPECT_EQ(reply.message, c.message) << c.name;
    EXPECT_EQ(reply.details, c.details) << c.name;
    // A refusal must leave nothing in the session table; only the administrator's 200 adds an
    // entry.
    EXPECT_EQ(service.SessionTokens().size(), c.status == 200 ? 1u : 0u) << c.name;
  }
}

// The steps run in order on one service and build on each other's state. The clock is set by hand,
// so the pause is tested to the millisecond without waiting.
TEST_F(LoginEndpoint, AFailedLogInPausesItsAddressWithoutAPasswordCheck) {
  wstest::ProbeService service(log_.Log(), nullptr, COrvidaWebServices::EEnvironment{});
  service.Configure(LoginSettings());
  LoginCall wrong, unknown, right, elsewhere;
  wrong.password = u"wrong";
  unknown.id = u"nobody";
  elsewhere.address = u"127.0.0.2";
  struct Step {
    const char* name;
    DWORD tick;
    const LoginCall& call;
    int status;
    DWORD code;
    // Password checks this step alone may add. It tells a refusal by the pause (0) from a refusal
    // after a real comparison (1).
    ULONG checks;
  };
  // The failure at 100000 still blocks at 104999, since 4999 ms have passed, and no longer at
  // 105000. The blocked tries at 100001 and 104999 must not restart the pause, or the log-in at
  // 105000 would be refused. An unknown id costs one check, just as a wrong password does, and
  // pauses the address in the same way.
  const Step steps[] = {
      {"a wrong password", 100000, wrong, 401, 2010, 1},
      {"the right one at once", 100001, right, 429, 2010, 0},
      {"the right one from another address", 100002, elsewhere, 200, 0, 1},
      {"the right one 4999 ms after the failure", 104999, right, 429, 2010, 0},
      {"the right one 5000 ms after the failure", 105000, right, 200, 0, 1},
      {"an unknown id", 200000, unknown, 401, 2010, 1},
      {"the right one after the unknown id", 200001, right, 429, 2010, 0},
  };
  for (const Step& s : steps) {
    // Set before the log-in, because the handler judges the pause by this time.
    service.SetTickCountForTesting(s.tick);
    const ULONG before = service.PasswordChecksForTesting();
    const LoginReply reply = Login(service, s.call);
    EXPECT_EQ(reply.status, s.status) << s.name;
    EXPECT_EQ(reply.code, s.code) << s.name;
    // The 401 and the 429 carry the same code and message, so only the status and the number of
    // checks tell them apart.
    EXPECT_EQ(reply.message, s.code == 2010 ? "Unknown id or invalid password." : "") << s.name;
    EXPECT_EQ(service.PasswordChecksForTesting() - before, s.checks) << s.name;
  }
  // A refusal in maintenance mode follows a right password: it pauses nothing.
  service.SetMaintenanceMode(true);
  // The last failure was at 200000, so its pause ended long ago and cannot be the cause of what
  // follows.
  service.SetTickCountForTesting(300000);
  EXPECT_EQ(Login(service, right).code, 1002u);
  service.SetMaintenanceMode(false);
  // The tick is still 300000. Had the refusal just before paused the address, this log-in would
  // get 429.
  EXPECT_EQ(Login(service, right).status, 200);
}

// A log-in whose refusal, the moment it is sent, makes the next log-in: a
// client that answers the reply at once.
class LoginAnsweredAtOnceProbe : public wstest::ReplyProbe {
 public:
  using ReplyProbe::ReplyProbe;
  // The base class records the reply first, so the hook runs when the refusal counts as sent but
  // the outer handler has not yet returned. The next log-in is thus nested inside the first.
  bool SendError(int status, DWORD code, const CString& message,
                 const std::shared_ptr<VXJSONNode>& details) override {
    ReplyProbe::SendError(status, code, message, details);
    // The hook is emptied before it is called, so it runs once at most, even if another error were
    // sent on this request.
    if (onReply) std::exchange(onReply, nullptr)();
    return true;
  }
  std::function<void()> onReply;
};

// The pause must be in force before the refusal goes out. If the handler set it only after
// sending, the nested log-in would find the address free and get a password check.
TEST_F(LoginEndpoint, ALogInSentTheMomentAFailureIsAnsweredFindsItsAddressPaused) {
  LoginCall wrong, right, elsewhere, wrongElsewhere;
  wrong.password = u"wrong";
  elsewhere.address = u"127.0.0.2";
  wrongElsewhere = elsewhere;
  wrongElsewhere.password = u"wrong";
  struct Case {
    const char* name;
    const LoginCall& first;
    const LoginCall& next;
    int status;
    ULONG checks;  // of the next log-in
  };
  // The last two cases show that the pause belongs to the address that failed and not to the
  // service as a whole: the other address is served at once, whichever of the two failed.
  const Case cases[] = {
      {"wrong, then right from the same address", wrong, right, 429, 0},
      {"wrong, then wrong again from the same address", wrong, wrong, 429, 0},
      {"wrong, then right from another address", wrong, elsewhere, 200, 1},
      {"wrong from the other address, then right from the first", wrongElsewhere, right, 200, 1},
  };
  for (const Case& c : cases) {
    wstest::ProbeService service(log_.Log(), nullptr, COrvidaWebServices::EEnvironment{});
    service.Configure(LoginSettings());
    // A fixed time keeps a slow run from letting the pause expire between the two log-ins.
    service.SetTickCountForTesting(100000);
    LoginReply next;
    ULONG checks = 0;
    LoginAnsweredAtOnceProbe first(&service);
    // Captures by reference, which is sound because the hook runs during the Login call below,
    // while all these locals still exist. Counting inside the hook keeps the first log-in's own
    // check out of the number.
    first.onReply = [&] {
      const ULONG before = service.PasswordChecksForTesting();
      next = Login(service, c.next);
      checks = service.PasswordChecksForTesting() - before;
    };
    EXPECT_EQ(Login(service, c.first, first).status, 401) << c.name;
    // The status starts at 0, so this also fails if the hook never ran.
    EXPECT_EQ(next.status, c.status) << c.name;
    EXPECT_EQ(checks, c.checks) << c.name;
  }
}

// The address has to be claimed before the password is compared. If it were paused only once a
// comparison had failed, several threads could get past the test for the pause together and each
// make a guess.
TEST_F(LoginEndpoint, ParallelWrongPasswordsFromOneAddressMakeOneGuess) {
  wstest::ProbeService service(log_.Log(), nullptr, COrvidaWebServices::EEnvironment{});
  service.Configure(LoginSettings());
  service.SetTickCountForTesting(100000);  // the pause cannot run out meanwhile
  LoginCall wrong;
  wrong.password = u"wrong";
  const ULONG before = service.PasswordChecksForTesting();
  constexpr int kGuessers = 8;
  // Sized before the threads start, and each thread writes only its own element, so no lock is
  // needed.
  std::vector<int> statuses(kGuessers);
  std::atomic<int> ready{0};
  std::vector<std::thread> guessers;
  for (int i = 0; i < kGuessers; ++i)
    guessers.emplace_back([&, i] {
      // Holds each thread until all eight have arrived, so that the log-ins overlap as far as
      // possible instead of running one after another as the threads are created.
      ++ready;
      while (ready.load() < kGuessers) std::this_thread::yield();
      statuses[i] = Login(service, wrong).status;
    });
  for (std::thread& guesser : guessers) guesser.join();
  EXPECT_EQ(service.PasswordChecksForTesting() - before, 1u);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 401), 1);
  // With eight threads, one gets 401 and the other seven get 429; together with the line above
  // this accounts for every reply.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), kGuessers - 1);
}

TEST_F(LoginEndpoint, LogOffEndsTheSessionWithItsIDListsAndAnswersOKWithOrWithoutOne) {
  wstest::ProbeService service(log_.Log(), nullptr, COrvidaWebServices::EEnvironment{});
  wstest::Settings settings = LoginSettings();
  service.Configure(settings);
  const LoginReply login = Login(service, LoginCall());
  ASSERT_EQ(login.status, 200);
  // The table of cases below keeps pointers into this string, so it must stay alive and unchanged
  // until the loop is over.
  const CString token(plat::FromUtf8(login.token).c_str());
  // The key starts with the token, which ties the list to the session. The second list starts with
  // another word and must survive the log-off.
  service.AddIDList(token + u"|picked", {1, 2});
  service.AddIDList(u"other|picked", {3});

  struct Case {
    const char* name;
    const char16_t* token;
    int status;
    std::string reply;
  };
  const std::string ok = "{\r\n\t\"result\" : \"OK\"\r\n}";
  // Ending a session that does not exist counts as success, so a client may repeat a log-off. Only
  // a missing token is an error.
  const Case cases[] = {
      {"a token with a session", token.GetString(), 200, ok},
      {"the same token again, without a session", token.GetString(), 200, ok},
      {"an unknown token", u"unknown", 200, ok},
      {"no token", nullptr, 400, ""},
  };
  for (const Case& c : cases) {
    // Uses a probe of its own instead of Logoff, because the exact body text is compared here.
    wstest::ReplyProbe request(&service);
    if (c.token) request.SetParam(u"auth_token", c.token, false);
    EXPECT_TRUE(service.HandlerPOST_TerminateSession(&request)) << c.name;
    EXPECT_EQ(request.status, c.status) << c.name;
    EXPECT_EQ(request.body, c.reply) << c.name;
    if (c.status == 200) {
      EXPECT_TRUE(request.noCache) << c.name;
    } else {
      EXPECT_EQ(request.code, 1102u) << c.name;
      EXPECT_EQ(request.details, LoginTestDetails("auth_token", "auth_token must be specified.")) << c.name;
    }
    // True from the first case on: that one ends the session, and the later ones must neither
    // bring it back nor touch the list of the other key.
    EXPECT_TRUE(service.SessionTokens().empty()) << c.name;
    EXPECT_EQ(service.IDListKeys(), std::vector<std::string>{"other|picked"}) << c.name;
  }
  // The old token no longer passes the session check.
  wstest::ReplyProbe check(&service);
  check.SetParam(u"auth_token", token, false);
  // On failure ValidateSession writes the error reply itself, which is why the status can be read
  // from the request afterwards.
  EXPECT_FALSE(service.ValidateSession(&check, true));
  EXPECT_EQ(check.status, 422);

  // With a debug level the reply carries its debug block last.
  settings.DebugLevel = 1;
  // Configure is called a second time on the same service, and the new level must take effect
  // without a restart.
  service.Configure(settings);
  const LoginReply debug = Logoff(service, u"unknown");
  std::vector<std::string> members;
  for (const auto& [key, value] : debug.json.Members()) members.push_back(key);
  EXPECT_EQ(members, (std::vector<std::string>{"result", "debug"}));
}

TEST_F(LoginEndpoint, NoLogLineHoldsAWholeToken) {
  wstest::ProbeService service(log_.Log(), nullptr, COrvidaWebServices::EEnvironment{});
  wstest::Settings settings = LoginSettings();
  // Small enough that the session still open counts as idle at the time passed to EndIdleSessions
  // below.
  settings.SessionTimeout = 1;
  service.Configure(settings);
  LoginCall first, second;
  // Another address makes another client. From the same one the second log-in would share the
  // first session, and there would be only one token to look for.
  second.address = u"127.0.0.9";
  const LoginReply a = Login(service, first);
  const LoginReply b = Login(service, second);
  ASSERT_EQ(a.status, 200);
  ASSERT_EQ(b.status, 200);
  // The two sessions end by different routes, the first by log-off and the second by the idle
  // check, so the log lines of both are covered.
  Logoff(service, CString(plat::FromUtf8(a.token).c_str()));
  // One hour ahead, handed to the service as the current time, so nothing has to wait for the
  // timeout.
  COleDateTime later = COleDateTime::GetCurrentTime() + COleDateTimeSpan(0, 1, 0, 0);
  service.EndIdleSessions(later);
  EXPECT_TRUE(service.SessionTokens().empty());
  const std::string text = log_.Text();
  // These searches also prove that the lines were written at all; an empty log would pass the test
  // below without showing anything.
  EXPECT_NE(text.find("Destroying session '" + a.token.substr(0, 8) + "...'"), std::string::npos) << text;
  EXPECT_NE(text.find("Destroying session '" + b.token.substr(0, 8) + "...'"), std::string::npos) << text;
  // Eight characters may appear, nine may not. This is stricter than looking for the whole token,
  // as it also catches a line that cuts the token too late.
  for (const std::string& token : {a.token, b.token}) EXPECT_EQ(text.find(token.substr(0, 9)), std::string::npos);
}

// Runs against a real catalogue, since the folders and files a user may see are worked out from
// the engine's data.
TEST_F(LoginEndpoint, TheSessionHoldsTheAccessSetOfTheUsersGroups) {
  testsupport::WebServiceFixture catalogue;
  wstest::ProbeService service(log_.Log(), &catalogue.Engine(), COrvidaWebServices::EEnvironment{});
  wstest::Settings settings;
  testsupport::WebServiceUsers::Add(settings);
  service.Configure(settings);
  struct Case {
    const char16_t *id, *password;
    DWORD flags, rights;
    std::vector<UINT> folders;
  };
  // The two users without limits have flags 0 and an empty folder list. An empty list must
  // therefore be read together with the flags and does not mean that every folder is forbidden.
  const Case cases[] = {
      {testsupport::WebServiceUsers::kRestricted, testsupport::WebServiceUsers::kRestrictedPassword,
       CRKWSACL::SACLSet::eFolders | CRKWSACL::SACLSet::eFiles, 1, std::vector<UINT>{catalogue.photos}},
      {testsupport::WebServiceUsers::kUnrestricted, testsupport::WebServiceUsers::kUnrestrictedPassword, 0, 3, {}},
      {testsupport::WebServiceUsers::kAdmin, testsupport::WebServiceUsers::kAdminPassword, 0, 3, {}},
  };
  for (const Case& c : cases) {
    LoginCall call;
    call.id = c.id;
    call.password = c.password;
    const LoginReply reply = Login(service, call);
    // Without a token there is no session to look up, so the test stops here instead of comparing
    // an empty one.
    ASSERT_EQ(reply.status, 200) << wstest::Utf8(c.id) << ": " << reply.message;
    const CRKWSSession::SData session = service.Session(CString(plat::FromUtf8(reply.token).c_str()));
    EXPECT_EQ(session.Access.Flags, c.flags) << wstest::Utf8(c.id);
    EXPECT_EQ(session.Rights, c.rights) << wstest::Utf8(c.id);
    std::vector<UINT> folders;
    // Walks the whole set instead of asking for the expected ids, so a folder too many is found as
    // well as a missing one.
    for (UINT id = 0; id < session.Access.Folders.Size(); ++id)
      if (session.Access.Folders.Test(id)) folders.push_back(id);
    EXPECT_EQ(folders, c.folders) << wstest::Utf8(c.id);
  }
  // The restricted user's files are those of the folders left: none below Photos\Private.
  LoginCall restricted;
  restricted.id = testsupport::WebServiceUsers::kRestricted;
  restricted.password = testsupport::WebServiceUsers::kRestrictedPassword;
  const CRKWSSession::SData session =
      service.Session(CString(plat::FromUtf8(Login(service, restricted).token).c_str()));
  // The set may be shorter than the highest id, so the size is tested before the bit; for these
  // two files being out of range is a failure.
  for (UINT file : {catalogue.beach, catalogue.harbour})
    EXPECT_TRUE(session.Access.Files.Size() > file && session.Access.Files.Test(file)) << file;
  // Here an id beyond the end of the set is fine: it counts as not allowed, just like a cleared
  // bit.
  for (UINT file : {catalogue.family, catalogue.birthday, catalogue.party})
    EXPECT_FALSE(session.Access.Files.Size() > file && session.Access.Files.Test(file)) << file;
}

// Log-ins of one client that meet in CreateSession share one session: the
// access set is built outside the session lock and the table asked again.
class LoginEndpointThreads : public LoginEndpoint {};

TEST_F(LoginEndpointThreads, ConcurrentLogInsOfTwoClientsMakeTwoSessions) {
  wstest::ProbeService service(log_.Log(), nullptr, COrvidaWebServices::EEnvironment{});
  wstest::Settings settings = LoginSettings();
  // Exactly as many as there are clients, so there is no room for a second session of either one.
  settings.MaxSessions = 2;
  service.Configure(settings);
  constexpr int kThreads = 8;
  std::vector<std::string> tokens(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      // Two clients, four log-ins each.
      LoginCall call;
      if (i % 2) call.address = u"127.0.0.2";
      tokens[i] = Login(service, call).token;
    });
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_TRUE(LoginTestIsToken(tokens[i])) << i;
    // Compares each token with the first one of the same client: thread 6 with thread 0, thread 7
    // with thread 1.
    EXPECT_EQ(tokens[i], tokens[i % 2]) << i;
  }
  EXPECT_NE(tokens[0], tokens[1]);
  EXPECT_EQ(service.SessionTokens().size(), 2u);
  COrvidaWebServices::SStats stats;
  service.GetStats(stats);
  EXPECT_EQ(stats.CurrentSessions, 2u);
  // The highest count must be 2 as well, which catches a surplus session that was entered and then
  // removed again before the current count was read.
  EXPECT_EQ(stats.HighestSessions, 2u);
}

TEST_F(LoginEndpoint, EveryStartDrawsAnotherTokenKey) {
  // The rest runs only where this returns true, so nothing that the test sets up may be placed
  // above this line.
  if (!testsupport::InFreshProcess()) return;
  wstest::UseAppDataBelow(dir_);
  engineobjecttest::EngineDatabase db;
  wstest::ProbeService service(log_.Log(), &db.Engine(), COrvidaWebServices::EEnvironment{});
  wstest::Settings settings = LoginSettings();
  // The storage file lies in the test folder, and both starts get the same settings. A token that
  // differs after the second start therefore cannot come from a changed configuration.
  settings.StorageDBFileName = wstest::Win(dir_.Win(u"storage.rkws"));
  ASSERT_TRUE(service.Start(settings)) << log_.Text();
  const LoginReply first = Login(service, LoginCall());
  ASSERT_TRUE(LoginTestIsToken(first.token)) << first.token;
  // Within one run the same client gets its existing token back, so the difference found later
  // comes from the restart and not from logging in again.
  EXPECT_EQ(Login(service, LoginCall()).token, first.token);
  service.Stop();
  ASSERT_TRUE(service.Start(settings)) << log_.Text();
  const LoginReply second = Login(service, LoginCall());
  ASSERT_TRUE(LoginTestIsToken(second.token)) << second.token;
  EXPECT_NE(second.token, first.token);
  wstest::ReplyProbe old(&service);
  old.SetParam(u"auth_token", CString(plat::FromUtf8(first.token).c_str()), false);
  // The old token has the right form but no longer belongs to a session, so it gets the same
  // answer as a token that never existed.
  EXPECT_FALSE(service.ValidateSession(&old, true));
  EXPECT_EQ(old.status, 422);
  EXPECT_EQ(old.code, 2000u);
  // Stopped explicitly while the database and the folder still exist; both outlive the service
  // object, which is declared after them.
  service.Stop();
}

}  // namespace
