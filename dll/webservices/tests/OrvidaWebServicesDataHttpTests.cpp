// The per-user data store served over HTTP on the shared fixture's server
// (testsupport/WebServiceFixture.h), to the curl program:
// - one table of one user's steps: a value written and read back with its
//   time stamp, another application id of the same user not seeing it, the
//   names refused and accepted, an empty value, listing by a pattern in any
//   case, a pattern that does not compile, deleting, a token in a JSON body,
//   a text with commas and quotes coming back whole,
//   and a saved ID list's name through the three data routes;
// - the storage limit of 1 MiB at its edge (what the user holds at 2,097,151
//   and at 2,097,152 bytes) and for one value larger than the limit.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/FreshProcess.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/tests/WebServicesHttpSupport.h"

namespace {

using DataHttpFields = std::vector<std::pair<std::string, std::string>>;

// A reply in short: "status/code parameter: description" for an error, else
// the status when it is not 200 and the members as "name=value" ("names" as
// a list, a time stamp of the right form as "T", the not-found "error" as
// its code and message).
std::string DataHttpDescribe(const testsupport::WebServiceReply& reply) {
  if (!reply.isJSON) return std::to_string(reply.status) + " not JSON: " + reply.body;
  std::string text = reply.status == 200 ? "" : std::to_string(reply.status);
  const web::JsonValue* error = reply.Member("error");
  if (error && reply.status != 200) {
    text += "/" + std::to_string(reply.ErrorCode());
    if (const web::JsonValue* details = wstest::Member(*error, "details")) {
      const web::JsonValue* parameter = wstest::Member(*details, "parameter");
      const web::JsonValue* description = wstest::Member(*details, "description");
      if (parameter || description)
        text += " " + (parameter ? parameter->String() : "?") + ": " + (description ? description->String() : "?");
      else
        text += " {}";
    }
    return text;
  }
  static const std::regex stamp("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d");
  for (const auto& [name, value] : reply.json.Members()) {
    std::string shown;
    if (name == "names") {
      for (const web::JsonValue& element : value.Elements()) shown += (shown.empty() ? "" : ",") + element.String();
      shown = "[" + shown + "]";
    } else if (name == "timestamp") {
      shown = std::regex_match(value.String(), stamp) ? "T" : value.String();
    } else if (name == "error") {
      const web::JsonValue* message = wstest::Member(value, "message");
      shown = std::to_string(reply.ErrorCode()) + " " + (message ? message->String() : "?");
    } else if (value.GetKind() == web::JsonValue::Kind::String) {
      shown = value.String();
    } else {
      shown = wshttp::JsonText(value);
    }
    text += (text.empty() ? "" : " ") + name + "=" + shown;
  }
  return text.empty() ? "{}" : text;
}

TEST(DataStoreOverHttp, OneUsersStepsAnswerAsTheStoreStands) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  using Users = testsupport::WebServiceUsers;
  testsupport::WebServiceClient me(server);
  ASSERT_EQ(me.LogIn(Users::kUnrestricted, Users::kUnrestrictedPassword).status, 200);
  // The same user under another application id: a session of its own.
  testsupport::WebServiceClient otherApp(server);
  const testsupport::WebServiceReply login = otherApp.Post(
      "/v1/authenticate",
      {{"id", plat::ToUtf8(Users::kUnrestricted)}, {"password", plat::ToUtf8(Users::kUnrestrictedPassword)},
       {"appid", "other"}});
  ASSERT_EQ(login.status, 200) << login.body;
  otherApp.SetToken(login.Member("auth_token")->String());
  ASSERT_NE(otherApp.Token(), me.Token());
  // The token in the JSON body itself, none in the form.
  testsupport::WebServiceClient inBody(server);
  const testsupport::WebServiceClient nobody(server);

  struct Step {
    const char* what;
    const testsupport::WebServiceClient* client;
    const char* method;
    const char* path;
    DataHttpFields params;
    std::string expected;
    bool json = false;
  };
  const std::string notFound = "value=true error=1180 Setting does not exist.";
  const std::string reserved = "400/1102 name: Names may not begin with #, & or $.";
  const std::string noName = "400/1102 name: A name must be specified.";
  const Step steps[] = {
      {"write", &me, "POST", "/v1/data", {{"name", "theme"}, {"value", "dark"}}, "result=1"},
      {"read back", &me, "GET", "/v1/data", {{"name", "theme"}}, "value=dark timestamp=T"},
      {"another application's scope", &otherApp, "GET", "/v1/data", {{"name", "theme"}}, notFound},
      {"its own value", &otherApp, "POST", "/v1/data", {{"name", "theme"}, {"value", "light"}}, "result=1"},
      {"mine unchanged", &me, "GET", "/v1/data", {{"name", "theme"}}, "value=dark timestamp=T"},
      {"never written", &me, "GET", "/v1/data", {{"name", "never"}}, notFound},
      {"$ first", &me, "POST", "/v1/data", {{"name", "$x"}, {"value", "1"}}, reserved},
      {"# first", &me, "POST", "/v1/data", {{"name", "#x"}, {"value", "1"}}, reserved},
      {"& first", &me, "POST", "/v1/data", {{"name", "&x"}, {"value", "1"}}, reserved},
      {"$ later", &me, "POST", "/v1/data", {{"name", "a$x"}, {"value", "1"}}, "result=1"},
      {"empty name", &me, "POST", "/v1/data", {{"name", ""}, {"value", "1"}}, noName},
      {"no name", &me, "POST", "/v1/data", {{"value", "1"}}, noName},
      {"no name to read", &me, "GET", "/v1/data", {}, noName},
      {"no value", &me, "POST", "/v1/data", {{"name", "v"}}, "400/1102 value: A value must be specified."},
      {"an empty value", &me, "POST", "/v1/data", {{"name", "e"}, {"value", ""}}, "result=1"},
      {"the empty value", &me, "GET", "/v1/data", {{"name", "e"}}, "value= timestamp=T"},
      {"a text with commas and quotes",
       &me,
       "POST",
       "/v1/data",
       {{"name", "json"}, {"value", "{\"a\":1,\"b\":'x,y'}"}},
       "result=1"},
      {"comes back whole", &me, "GET", "/v1/data", {{"name", "json"}}, "value={\"a\":1,\"b\":'x,y'} timestamp=T"},
      {"uiColor", &me, "POST", "/v1/data", {{"name", "uiColor"}, {"value", "red"}}, "result=1"},
      {"UIsize", &me, "POST", "/v1/data", {{"name", "UIsize"}, {"value", "9"}}, "result=1"},
      {"xui", &me, "POST", "/v1/data", {{"name", "xui"}, {"value", "0"}}, "result=1"},
      {"list ^ui in any case", &me, "GET", "/v1/data/list", {{"name", "^ui"}}, "names=[UIsize,uiColor]"},
      {"list ui anywhere", &me, "GET", "/v1/data/list", {{"name", "ui"}}, "names=[UIsize,uiColor,xui]"},
      {"list of the other scope", &otherApp, "GET", "/v1/data/list", {{"name", "."}}, "names=[theme]"},
      {"a pattern that does not compile",
       &me,
       "GET",
       "/v1/data/list",
       {{"name", "("}},
       "400/1104 regexp: Invalid regular expression."},
      {"no pattern", &me, "GET", "/v1/data/list", {}, noName},
      {"delete", &me, "DELETE", "/v1/data", {{"name", "theme"}}, "{}"},
      {"deleted", &me, "GET", "/v1/data", {{"name", "theme"}}, notFound},
      {"the other scope's kept", &otherApp, "GET", "/v1/data", {{"name", "theme"}}, "value=light timestamp=T"},
      {"the token in a JSON body",
       &inBody,
       "POST",
       "/v1/data",
       {{"auth_token", me.Token()}, {"name", "j"}, {"value", "from json"}},
       "result=1",
       true},
      {"written by it", &me, "GET", "/v1/data", {{"name", "j"}}, "value=from json timestamp=T"},
      // A saved ID list is a value of the store under its name, but no text.
      {"a saved list", &me, "POST", "/v1/idlist", {{"name", "saved"}, {"op", "set"}, {"id", "1,2"}, {"autosave", "true"}},
       "204"},
      {"a list is no text", &me, "GET", "/v1/data", {{"name", "saved"}}, notFound},
      {"listed", &me, "GET", "/v1/data/list", {{"name", "^sav"}}, "names=[saved]"},
      {"deleted as data", &me, "DELETE", "/v1/data", {{"name", "saved"}}, "{}"},
      {"not listed", &me, "GET", "/v1/data/list", {{"name", "^sav"}}, "names=[]"},
      {"no session", &nobody, "GET", "/v1/data", {{"name", "e"}}, "422/2000"},
      {"no session to write", &nobody, "POST", "/v1/data", {{"name", "e"}, {"value", "1"}}, "422/2000"},
  };
  for (const Step& step : steps) {
    const testsupport::WebServiceReply reply = step.client->Send(step.method, step.path, step.params, step.json);
    const std::string got = reply.status == 204 ? (reply.body.empty() ? "204" : "204 with a body") : DataHttpDescribe(reply);
    EXPECT_EQ(got, step.expected) << step.what << ": " << reply.body;
  }
  // The saved list went with its value: loading it finds nothing.
  EXPECT_EQ(me.Get("/v1/idlist/load", {{"name", "saved"}}).status, 404);
}

TEST(DataStoreOverHttp, TheStorageLimitCountsWholeMebibytesOfTheUserAndOfTheNewValue) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::WebServiceFixture catalogue;
  testsupport::WebServiceServer server(catalogue);
  COrvidaWebServices::SSettings settings = server.Settings();
  settings.StorageUserLimit = 1;
  ASSERT_TRUE(server.Start(settings)) << server.LogText();
  testsupport::WebServiceClient admin(server);
  ASSERT_EQ(admin.LogIn(testsupport::WebServiceUsers::kAdmin, testsupport::WebServiceUsers::kAdminPassword).status,
            200);
  // The store counts a value's name and text as UTF-8 bytes.
  auto post = [&](const std::string& name, size_t bytes) {
    if (bytes == 0) return DataHttpDescribe(admin.Post("/v1/data", {{"name", name}, {"value", ""}}));
    const std::string file = catalogue.dir.Posix("value-" + name);
    catalogue.dir.Write("value-" + name, std::string(bytes, 'a'));
    return DataHttpDescribe(admin.PostFromFile("/v1/data", {{"name", name}}, "value", file));
  };
  const std::string refused = "400/1103 {}";
  struct Step {
    const char* what;
    std::string name;
    size_t bytes;
    std::string expected;
  } const steps[] = {
      {"the user then holds 2,097,151 bytes", "fill", 2097151 - 4, "result=1"},
      {"still accepted at 2,097,151", "s", 0, "result=1"},
      {"refused at 2,097,152", "u", 0, refused},
  };
  for (const Step& step : steps) EXPECT_EQ(post(step.name, step.bytes), step.expected) << step.what;
  for (const char* name : {"fill", "s"}) ASSERT_EQ(DataHttpDescribe(admin.Delete("/v1/data", {{"name", name}})), "{}");
  // One value of 2 MiB while the user holds 1,000,000 bytes: what is held
  // is below a whole mebibyte, the value alone is over the limit.
  EXPECT_EQ(post("m", 1000000 - 1), "result=1");
  EXPECT_EQ(post("big", 2097152), refused);
  EXPECT_EQ(DataHttpDescribe(admin.Get("/v1/data", {{"name", "big"}})), "value=true error=1180 Setting does not exist.");
}

}  // namespace
