// The ID-list endpoints served over HTTP on the shared fixture's server
// (testsupport/WebServiceFixture.h) with 250 more files, to the curl program
// and to raw connections:
// - one session's steps as one table: paging at the list's end and past it
//   (the largest page number too), page sizes cut to 1 and to the list,
//   "page" without "pagesize" on a full and an empty list, a list only in
//   the store loaded by GET idlist, add and remove with and without ids,
//   making a list by "set", an unknown or missing "op", the name missing
//   (404 for the size only), validation without "type", a load whose check
//   changes nothing, DELETE of a list only stored (404, the stored copy
//   kept) and of one in the table (the stored copy gone);
// - isolation: two sessions' lists of one name, a saved list shared by the
//   same user and application id only, log-off and maintenance mode taking
//   the lists with them;
// - sixteen clients of one session adding and removing their own ids 1,000
//   times each lose none of each other's changes; a DELETE racing a save of
//   the same list leaves the whole saved list or none.
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/VXBlob.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/tests/WebServicesHttpSupport.h"

namespace {

using IDListHttpQuery = std::vector<std::pair<std::string, std::string>>;
// At 100 ids a page, 250 files give two full pages and a third of 50. The sixteen-client test
// takes 16 * 10 = 160 of them, so a smaller number must still cover index 159 there and the
// indices up to 249 used in the first test.
constexpr int kIDListHttpBulkFiles = 250;

// The fixture's catalogue with 250 more files in Photos, their ids in order.
struct IDListHttpCatalogue : testsupport::WebServiceFixture {
  // A constructor cannot hold a fatal ASSERT_, which returns from its function, so a failed add is
  // reported with its index and the loop goes on.
  IDListHttpCatalogue() {
    for (int i = 0; i < kIDListHttpBulkFiles; ++i) {
      CString name;
      // The padded number gives bulk000.jpg to bulk249.jpg, distinct names within the one folder.
      name.Format(u"bulk%03d.jpg", i);
      CRKCatFile5 file{name, 0, photos};
      EXPECT_EQ(Engine().AddFile(&file), kEngineOk) << i;
      // Read only after AddFile, which gets the object by pointer, so that bulk holds the id the
      // file has once it is in the catalogue.
      bulk.push_back(file.Oid());
    }
  }
  // Indexed by the order of adding: bulk[i] is the id of the file named with number i.
  std::vector<UINT> bulk;
};

// Keeps the order given: {4, 2} becomes "4,2" and an empty list "". Two joined texts are therefore
// equal only when the order agrees too.
std::string IDListHttpJoin(const std::vector<UINT>& ids) {
  std::string text;
  for (const UINT id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

// A JSON value in short: arrays of more than six elements as their first
// and last element and their length.
std::string IDListHttpValue(const web::JsonValue& value) {
  // The expected texts of the tests are written in exactly this form, so a change here changes
  // what every table row has to say.
  switch (value.GetKind()) {
    case web::JsonValue::Kind::Array: {
      const auto& elements = value.Elements();
      std::vector<std::string> items;
      // Elements are described by the same function, so nested arrays work; all are built first,
      // though the short form uses only two of them.
      for (const web::JsonValue& element : elements) items.push_back(IDListHttpValue(element));
      std::string text;
      // Six elements are still written in full, as in "[1,2,3,4,5,6]"; with a seventh the text is
      // "[1..7](7)". The size test also keeps front() and back() away from an empty vector.
      if (items.size() > 6)
        return "[" + items.front() + ".." + items.back() + "](" + std::to_string(items.size()) + ")";
      for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
      return "[" + text + "]";
    }
    // Without quotes, so the string "7" and the number 7 look the same in a description.
    case web::JsonValue::Kind::String:
      return value.String();
    case web::JsonValue::Kind::Unsigned:
    case web::JsonValue::Kind::Signed:
      return std::to_string(wshttp::JsonNumber(value));
    // Kinds the list replies are not expected to hold, such as objects, show up as "?" and so fail
    // the comparison.
    default:
      return "?";
  }
}

// A reply in short: "204", the members of a 200 reply as "name=value ...",
// an error as "status/code parameter: description".
std::string IDListHttpDescribe(const testsupport::WebServiceReply& reply) {
  // A body on a 204 gets a text of its own, so each step that expects "204" also checks that the
  // body is empty.
  if (reply.status == 204) return reply.body.empty() ? "204" : "204 with a body";
  if (!reply.isJSON) return std::to_string(reply.status) + " not JSON: " + reply.body;
  // Looked for before the status is used: a reply with an "error" member takes the error form
  // whatever its status is.
  if (const web::JsonValue* error = reply.Member("error")) {
    std::string text = std::to_string(reply.status) + "/" + std::to_string(reply.ErrorCode());
    // Without details the text ends after the code, as in "422/2000". A details object that lacks
    // one of its two members shows "?" in its place.
    if (const web::JsonValue* details = wstest::Member(*error, "details")) {
      const web::JsonValue* parameter = wstest::Member(*details, "parameter");
      const web::JsonValue* description = wstest::Member(*details, "description");
      text += " " + (parameter ? parameter->String() : "?") + ": " + (description ? description->String() : "?");
    }
    return text;
  }
  // A 200 is left out, so the usual expectation starts with the first member; another status comes
  // first, followed by a space.
  std::string text = reply.status == 200 ? "" : std::to_string(reply.status) + " ";
  // Members are joined in the order the reply holds them, as in "size=2 index=0 id=[2,4]". The
  // check on the last character avoids a second space after a status.
  for (const auto& [name, value] : reply.json.Members())
    text += (text.empty() || text.back() == ' ' ? "" : " ") + name + "=" + IDListHttpValue(value);
  return text;
}

// A client of another session of the same user: another User-Agent makes
// another token.
testsupport::WebServiceClient IDListHttpViewer(const testsupport::WebServiceServer& server, const std::string& agent) {
  testsupport::WebServiceClient client(server, "127.0.0.1", agent);
  // EXPECT_EQ, because the function returns a client and the fatal ASSERT_ macros need a void
  // function. After a failed log-in the client is still returned, and the caller's next checks
  // fail as well.
  EXPECT_EQ(
      client.LogIn(testsupport::WebServiceUsers::kUnrestricted, testsupport::WebServiceUsers::kUnrestrictedPassword)
          .status,
      200);
  return client;
}

// Runs one table of requests in order against one server. The steps build on each other: a list
// set, loaded or deleted in one row is what later rows read, so moving or removing a row can
// change the expectations below it.
TEST(IDListsOverHttp, OneSessionsStepsAnswerAsTheListsStand) {
  // Where InFreshProcess returns false the body ends here, before a catalogue or a server exists.
  if (!testsupport::InFreshProcess()) return;
  // Declared before the server that is built on it, so that it is destroyed after the server.
  IDListHttpCatalogue catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  // The small lists below name files 1 to 9 by their ids.
  std::vector<UINT> all;
  catalogue.Engine().GetFiles(all);
  // The "id" parameter yields existing files only, so a gap among these ids would silently shorten
  // the small lists and make the steps fail for a reason hard to see.
  for (UINT id = 1; id <= 9; ++id) ASSERT_NE(std::find(all.begin(), all.end(), id), all.end()) << id;
  const std::vector<UINT>& bulk = catalogue.bulk;
  const std::string bulkRange = std::to_string(bulk.front()) + "-" + std::to_string(bulk.back());
  // The range "first-last" names the bulk files and nothing else only if their ids are
  // consecutive: last - first + 1 must be 250.
  ASSERT_EQ(bulk.back() - bulk.front() + 1, static_cast<UINT>(kIDListHttpBulkFiles));
  // Page 0 of 100 covers the indices 0 to 99. Page 2 starts at 2 * 100 = 200 and has only 250 -
  // 200 = 50 ids left. The texts have the form IDListHttpValue gives long arrays.
  const std::string first100 = "[" + std::to_string(bulk[0]) + ".." + std::to_string(bulk[99]) + "](100)";
  const std::string all250 = "[" + std::to_string(bulk[0]) + ".." + std::to_string(bulk[249]) + "](250)";
  const std::string last50 = "[" + std::to_string(bulk[200]) + ".." + std::to_string(bulk[249]) + "](50)";
  // Used both as the ids sent and as the ids expected back; as they come back ascending, this
  // relies on the beach file having the lower id.
  const std::string pair = std::to_string(catalogue.beach) + "," + std::to_string(catalogue.harbour);

  testsupport::WebServiceClient me = IDListHttpViewer(server, "orvida-tests/1.0");
  testsupport::WebServiceClient mine2 = IDListHttpViewer(server, "orvida-tests/2.0");
  testsupport::WebServiceClient mine3 = IDListHttpViewer(server, "orvida-tests/3.0");
  // With equal tokens both clients would share one session, and the list "only stored" for the one
  // would already be in its table.
  ASSERT_NE(me.Token(), mine2.Token());
  // One request and its reply. The client is a pointer to one of the three sessions above, which
  // outlive the table; the expected text is compared with what IDListHttpDescribe makes of the
  // reply.
  struct Step {
    const char* what;
    const testsupport::WebServiceClient* client;
    const char* method;
    const char* path;
    IDListHttpQuery params;
    std::string expected;
  };
  const std::string missing = "404/1102 name: An idlist with the given name does not exist.";
  // The index is page times page size. Page 3 of 100 would start at 300, past the 250 ids, and
  // answers an empty page with index 0. The two huge pages are chosen for 64-bit overflow: 2**62 *
  // 4 is 2**64, which wraps to 0 and would show the first ids, and 2**63 - 1 times an even size
  // wraps to minus that size. Further down, "size" looks only at the session's table, while a
  // plain GET also loads a stored list into it; several rows depend on that difference.
  const Step steps[] = {
      {"250 ids", &me, "POST", "/v1/idlist", {{"name", "big"}, {"op", "set"}, {"id", bulkRange}}, "204"},
      {"page 2 of 100",
       &me,
       "GET",
       "/v1/idlist",
       {{"name", "big"}, {"page", "2"}, {"pagesize", "100"}},
       "size=50 index=200 id=" + last50},
      {"page 3 of 100",
       &me,
       "GET",
       "/v1/idlist",
       {{"name", "big"}, {"page", "3"}, {"pagesize", "100"}},
       "size=0 index=0 id=[]"},
      {"page size 0 is 1",
       &me,
       "GET",
       "/v1/idlist",
       {{"name", "big"}, {"page", "0"}, {"pagesize", "0"}},
       "size=1 index=0 id=[" + std::to_string(bulk[0]) + "]"},
      {"page size 500000 cut",
       &me,
       "GET",
       "/v1/idlist",
       {{"name", "big"}, {"page", "0"}, {"pagesize", "500000"}},
       "size=250 index=0 id=" + all250},
      {"a negative page is page 0",
       &me,
       "GET",
       "/v1/idlist",
       {{"name", "big"}, {"page", "-3"}, {"pagesize", "100"}},
       "size=100 index=0 id=" + first100},
      {"the largest page does not wrap round",
       &me,
       "GET",
       "/v1/idlist",
       {{"name", "big"}, {"page", "9223372036854775807"}, {"pagesize", "100000"}},
       "size=0 index=0 id=[]"},
      {"page 1 of 2**62 does not wrap round",
       &me,
       "GET",
       "/v1/idlist",
       {{"name", "big"}, {"page", "4611686018427387904"}, {"pagesize", "4"}},
       "size=0 index=0 id=[]"},
      {"no paging", &me, "GET", "/v1/idlist", {{"name", "big"}}, "size=250 index=0 id=" + all250},
      {"page without pagesize",
       &me,
       "GET",
       "/v1/idlist",
       {{"name", "big"}, {"page", "1"}},
       "400/1103 pagesize: If the pagenum parameter is used, the pagesize parameter must also be specified."},
      {"an empty list", &me, "POST", "/v1/idlist", {{"name", "empty"}, {"op", "set"}}, "204"},
      {"page without pagesize, empty",
       &me,
       "GET",
       "/v1/idlist",
       {{"name", "empty"}, {"page", "1"}},
       "size=0 index=0 id=[]"},
      {"saved by another session",
       &mine2,
       "POST",
       "/v1/idlist",
       {{"name", "stored"}, {"op", "set"}, {"id", pair}, {"autosave", "true"}},
       "204"},
      {"only stored: no size", &me, "GET", "/v1/idlist/size", {{"name", "stored"}}, missing},
      {"only stored: GET loads it", &me, "GET", "/v1/idlist", {{"name", "stored"}}, "size=2 index=0 id=[" + pair + "]"},
      {"then it is in memory", &me, "GET", "/v1/idlist/size", {{"name", "stored"}}, "id=stored size=2"},
      {"3, 9, 1", &me, "POST", "/v1/idlist", {{"name", "small"}, {"op", "set"}, {"id", "3,9,1"}}, "204"},
      {"add without ids", &me, "POST", "/v1/idlist", {{"name", "small"}, {"op", "add"}}, "204"},
      {"unchanged", &me, "GET", "/v1/idlist", {{"name", "small"}}, "size=3 index=0 id=[1,3,9]"},
      {"remove without ids", &me, "POST", "/v1/idlist", {{"name", "small"}, {"op", "remove"}}, "204"},
      {"still unchanged", &me, "GET", "/v1/idlist", {{"name", "small"}}, "size=3 index=0 id=[1,3,9]"},
      {"add 5, 1", &me, "POST", "/v1/idlist", {{"name", "small"}, {"op", "add"}, {"id", "5,1"}}, "204"},
      {"the union", &me, "GET", "/v1/idlist", {{"name", "small"}}, "size=4 index=0 id=[1,3,5,9]"},
      {"9, 3, 1 again", &me, "POST", "/v1/idlist", {{"name", "small"}, {"op", "set"}, {"id", "9,3,1"}}, "204"},
      {"remove 3", &me, "POST", "/v1/idlist", {{"name", "small"}, {"op", "remove"}, {"id", "3"}}, "204"},
      {"the rest", &me, "GET", "/v1/idlist", {{"name", "small"}}, "size=2 index=0 id=[1,9]"},
      {"set without ids empties", &me, "POST", "/v1/idlist", {{"name", "small"}, {"op", "set"}}, "204"},
      {"emptied", &me, "GET", "/v1/idlist/size", {{"name", "small"}}, "id=small size=0"},
      {"made by set with 4, 2", &me, "POST", "/v1/idlist", {{"name", "fresh"}, {"op", "set"}, {"id", "4,2"}}, "204"},
      // The "id" parameter gives the existing files ascending.
      {"made", &me, "GET", "/v1/idlist", {{"name", "fresh"}}, "size=2 index=0 id=[2,4]"},
      {"an unknown op on a missing name",
       &me,
       "POST",
       "/v1/idlist",
       {{"name", "by-bad-op"}, {"op", "merge"}},
       "400/1102 op: op parameter specifies invalid operation. Supported are set,add,remove"},
      {"the list was made all the same", &me, "GET", "/v1/idlist/size", {{"name", "by-bad-op"}}, "id=by-bad-op size=0"},
      {"no op", &me, "POST", "/v1/idlist", {{"name", "small"}}, "400/1102 op: op parameter missing."},
      {"no name", &me, "POST", "/v1/idlist", {{"op", "set"}}, "400/1102 name: name parameter missing."},
      {"size without name", &me, "GET", "/v1/idlist/size", {}, "404/1102 name: name parameter missing."},
      {"GET without name", &me, "GET", "/v1/idlist", {}, "400/1102 name: name parameter missing."},
      {"an unknown list", &me, "GET", "/v1/idlist", {{"name", "nothing-here"}}, missing},
      {"validate without type",
       &me,
       "GET",
       "/v1/idlist/validate",
       {{"name", "big"}},
       "400/1102 type: type parameter missing."},
      {"validate a clean list", &me, "GET", "/v1/idlist/validate", {{"name", "big"}, {"type", "file"}}, "result=ok"},
      {"validate a missing list",
       &me,
       "GET",
       "/v1/idlist/validate",
       {{"name", "nothing-here"}, {"type", "file"}},
       missing},
      {"GET with a check",
       &me,
       "GET",
       "/v1/idlist",
       {{"name", "fresh"}, {"validate", "true"}, {"type", "File"}},
       "400/1102 type: type parameter invalud."},
      {"load with a check that changes nothing",
       &me,
       "GET",
       "/v1/idlist/load",
       {{"name", "stored"}, {"validate", "true"}, {"type", "file"}},
       "204"},
      {"load of nothing saved", &me, "GET", "/v1/idlist/load", {{"name", "nothing-here"}}, missing},
      {"DELETE of a list only stored", &mine3, "DELETE", "/v1/idlist", {{"name", "stored"}}, missing},
      {"the stored copy kept", &mine3, "GET", "/v1/idlist", {{"name", "stored"}}, "size=2 index=0 id=[" + pair + "]"},
      {"DELETE of a loaded list", &mine3, "DELETE", "/v1/idlist", {{"name", "stored"}}, "204"},
      {"the stored copy gone", &mine2, "GET", "/v1/idlist/load", {{"name", "stored"}}, missing},
      {"the other sessions keep theirs", &me, "GET", "/v1/idlist/size", {{"name", "stored"}}, "id=stored size=2"},
      {"save a missing list: an empty one", &me, "POST", "/v1/idlist/save", {{"name", "blank"}}, "204"},
      {"it is there", &mine2, "GET", "/v1/idlist", {{"name", "blank"}}, "size=0 index=0 id=[]"},
      {"save without name", &me, "POST", "/v1/idlist/save", {}, "400/1102 name: name parameter missing."},
      {"DELETE without name", &me, "DELETE", "/v1/idlist", {}, "400/1102 name: name parameter missing."},
  };
  // The checks are not fatal, so one failing step does not hide the others, though steps that
  // build on it may then fail too. The raw body is printed because the description leaves parts
  // out.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const testsupport::WebServiceReply reply = step.client->Send(step.method, step.path, step.params);
    EXPECT_EQ(IDListHttpDescribe(reply), step.expected) << reply.body;
  }
  // A JSON body's members are parameters of a POST, though not its token.
  const testsupport::WebServiceClient bodyOnly(server);
  // The same three members are sent twice, once with the token among them and once with the token
  // in the query, so only the token's place differs.
  const IDListHttpQuery json{{"name", "json"}, {"op", "set"}, {"id", "7"}};
  IDListHttpQuery withToken = json;
  withToken.emplace_back("auth_token", me.Token());
  // The first eight characters are the status and code, "422/2000"; the details that may follow
  // are left out of the comparison.
  EXPECT_EQ(IDListHttpDescribe(bodyOnly.Post("/v1/idlist", withToken, true)).substr(0, 8), "422/2000");
  EXPECT_EQ(IDListHttpDescribe(bodyOnly.Post("/v1/idlist?auth_token=" + me.Token(), json, true)), "204");
  // Read through the other client: the list belongs to the session of the token in the query, not
  // to the connection or client that sent the body.
  EXPECT_EQ(IDListHttpDescribe(me.Get("/v1/idlist", {{"name", "json"}})), "size=1 index=0 id=[7]");
}

// Five clients differ in session, user or application id, and all use the list name "mine", so
// whatever crosses a border shows up as the wrong id or as a list that should be missing.
TEST(IDListsOverHttp, ListsStayWithTheirSessionUserAndApplication) {
  if (!testsupport::InFreshProcess()) return;
  IDListHttpCatalogue catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  const std::string beach = std::to_string(catalogue.beach), harbour = std::to_string(catalogue.harbour);
  testsupport::WebServiceClient viewer = IDListHttpViewer(server, "orvida-tests/1.0");
  testsupport::WebServiceClient viewer2 = IDListHttpViewer(server, "orvida-tests/2.0");
  testsupport::WebServiceClient restricted(server);
  ASSERT_EQ(
      restricted.LogIn(testsupport::WebServiceUsers::kRestricted, testsupport::WebServiceUsers::kRestrictedPassword)
          .status,
      200);
  // This log-in is posted by hand because it must carry an "appid"; the client then has to be
  // given the token itself. The user is the same as the viewer's, so only the application differs.
  testsupport::WebServiceClient otherApp(server, "127.0.0.1", "orvida-tests/app");
  const testsupport::WebServiceReply appLogin =
      otherApp.Post("/v1/authenticate", {{"id", "viewer"}, {"password", "viewer-secret"}, {"appid", "editor"}});
  // Fatal, because the next line dereferences the "auth_token" member, which a refused log-in need
  // not have.
  ASSERT_EQ(appLogin.status, 200) << appLogin.body;
  otherApp.SetToken(appLogin.Member("auth_token")->String());
  testsupport::WebServiceClient admin(server);
  ASSERT_EQ(admin.LogIn(testsupport::WebServiceUsers::kAdmin, testsupport::WebServiceUsers::kAdminPassword).status,
            200);

  // One name, two sessions, two lists.
  EXPECT_EQ(IDListHttpDescribe(viewer.Post("/v1/idlist", {{"name", "mine"}, {"op", "set"}, {"id", beach}})), "204");
  // The other session sets a different file, so a table shared by name alone would show harbour in
  // the viewer's list.
  EXPECT_EQ(IDListHttpDescribe(restricted.Post("/v1/idlist", {{"name", "mine"}, {"op", "set"}, {"id", harbour}})),
            "204");
  EXPECT_EQ(IDListHttpDescribe(viewer.Get("/v1/idlist", {{"name", "mine"}})), "size=1 index=0 id=[" + beach + "]");
  EXPECT_EQ(IDListHttpDescribe(restricted.Get("/v1/idlist", {{"name", "mine"}})),
            "size=1 index=0 id=[" + harbour + "]");
  // Saved: the same user's other session finds it, another user or application does not.
  EXPECT_EQ(IDListHttpDescribe(viewer.Post("/v1/idlist/save", {{"name", "mine"}})), "204");
  // The explicit load puts the stored copy into the second session's own table, where it stays
  // after the first session logs off below.
  EXPECT_EQ(IDListHttpDescribe(viewer2.Get("/v1/idlist/load", {{"name", "mine"}})), "204");
  EXPECT_EQ(IDListHttpDescribe(viewer2.Get("/v1/idlist", {{"name", "mine"}})), "size=1 index=0 id=[" + beach + "]");
  const std::string missing = "404/1102 name: An idlist with the given name does not exist.";
  // Asked with "load", which goes to the store, so the 404 speaks about the saved copy's scope and
  // not about an empty session table.
  EXPECT_EQ(IDListHttpDescribe(otherApp.Get("/v1/idlist/load", {{"name", "mine"}})), missing);
  EXPECT_EQ(IDListHttpDescribe(admin.Get("/v1/idlist/load", {{"name", "mine"}})), missing);
  // Log-off takes the session's lists: the same client's next session has the same token and no list.
  const std::string token = viewer.Token();
  EXPECT_EQ(viewer.Post("/v1/logoff", {}).status, 200);
  // The old token is refused before any list is looked up, as the code is not the one for a
  // missing list.
  EXPECT_EQ(IDListHttpDescribe(viewer.Get("/v1/idlist/size", {{"name", "mine"}})).substr(0, 8), "422/2000");
  ASSERT_EQ(
      viewer.LogIn(testsupport::WebServiceUsers::kUnrestricted, testsupport::WebServiceUsers::kUnrestrictedPassword)
          .status,
      200);
  // The equal token matters for the next check: a list left behind under the old token would now
  // turn up in the new session.
  EXPECT_EQ(viewer.Token(), token);
  // "size" and not a plain GET, which would load the saved copy and hide whether the log-off took
  // the list.
  EXPECT_EQ(IDListHttpDescribe(viewer.Get("/v1/idlist/size", {{"name", "mine"}})), missing);
  EXPECT_EQ(IDListHttpDescribe(viewer2.Get("/v1/idlist/size", {{"name", "mine"}})), "id=mine size=1");

  // Maintenance mode refuses the lists' endpoints and, switched on, takes every list.
  EXPECT_EQ(IDListHttpDescribe(admin.Post("/v1/idlist", {{"name", "mine"}, {"op", "set"}, {"id", beach}})), "204");
  server.Service().SetMaintenanceMode(true);
  // While the mode is on, the refusal is a 503 even for the admin's valid session.
  EXPECT_EQ(admin.Get("/v1/idlist/size", {{"name", "mine"}}).status, 503);
  server.Service().SetMaintenanceMode(false);
  // A missing list and not a refused token: the admin's session lived through the mode, only its
  // list is gone. The admin never saved it, so no stored copy could bring it back.
  EXPECT_EQ(IDListHttpDescribe(admin.Get("/v1/idlist/size", {{"name", "mine"}})), missing);
  // The saved copy outlives it; the viewer's session ended with it.
  ASSERT_EQ(
      viewer.LogIn(testsupport::WebServiceUsers::kUnrestricted, testsupport::WebServiceUsers::kUnrestrictedPassword)
          .status,
      200);
  // The new session has no such list in its table, so this plain GET is answered from the saved
  // copy.
  EXPECT_EQ(IDListHttpDescribe(viewer.Get("/v1/idlist", {{"name", "mine"}})), "size=1 index=0 id=[" + beach + "]");
}

// One request on a connection of its own; the reply's status.
int IDListHttpRawPost(int port, const std::string& body) {
  wshttp::RawConnection connection(port);
  // The length is that of the body in bytes, which the server needs to find its end. "Connection:
  // close" asks the server to end the connection after the reply, which the read below relies on.
  const std::string request =
      "POST /v1/idlist HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  // 0 is no HTTP status, so a failed connection or send cannot be counted as an answer by the
  // caller.
  if (!connection.Connected() || !connection.Send(request)) return 0;
  // The condition never reports the reply as complete, so reading goes on until the connection
  // ends and the whole reply is parsed.
  return wshttp::ParseReply(connection.ReadUntil([](const std::string&) { return false; })).status;
}

// Every client changes only its own ids but all write the same list. If two requests read the
// list, changed it and wrote it back without excluding each other, one change would vanish and the
// final list would differ from the computed one.
TEST(IDListHttpThreads, SixteenClientsOfOneSessionLoseNoneOfEachOthersChanges) {
  if (!testsupport::InFreshProcess()) return;
  IDListHttpCatalogue catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  testsupport::WebServiceClient client = IDListHttpViewer(server, "orvida-tests/1.0");
  // The list is made empty first, so the final content comes from the clients' requests alone.
  ASSERT_EQ(client.Post("/v1/idlist", {{"name", "shared"}, {"op", "set"}}).status, 204);
  // Client c works on bulk[c * 10] to bulk[c * 10 + 9]; the last client ends at index 159. 1,000
  // requests over 10 ids are 100 rounds, 0 to 99.
  constexpr int kClients = 16, kIdsEach = 10, kRequestsEach = 1000;
  // Each id's last change is an add for every second id of a client.
  std::vector<UINT> expected;
  // One counter for each thread, written by that thread alone and read after the joins, so no lock
  // is needed.
  std::vector<int> answered(kClients, 0);
  std::vector<std::thread> clients;
  // Holds every thread until all sixteen are running, so that their requests overlap from the
  // first one on.
  std::latch start(kClients);
  for (int c = 0; c < kClients; ++c) {
    // The odd k stay in the list: in the last round, 99, round + k is even for them and the
    // operation is an add. That leaves 5 ids a client, 80 in all.
    for (int k = 1; k < kIdsEach; k += 2) expected.push_back(catalogue.bulk[c * kIdsEach + k]);
    // c is copied because the loop changes it; the other captures are references to locals that
    // outlive the threads, which are joined below.
    clients.emplace_back([&, c] {
      start.arrive_and_wait();
      for (int i = 0; i < kRequestsEach; ++i) {
        const int k = i % kIdsEach, round = i / kIdsEach;
        // Each id alternates from round to round: request 2 (round 0, k 2) adds, request 12 (round
        // 1, k 2) removes. A client waits for each reply before its next request, so the order for
        // one id is fixed and its last request decides.
        const std::string op = (round + k) % 2 == 0 ? "add" : "remove";
        const std::string body = "name=shared&op=" + op + "&id=" + std::to_string(catalogue.bulk[c * kIdsEach + k]) +
                                 "&auth_token=" + client.Token();
        // Adds 1 for a 204 and 0 for everything else, including the 0 of a failed connection.
        answered[c] += IDListHttpRawPost(server.Port(), body) == 204;
      }
    });
  }
  // The joins come before the counters and the list are read, so every request has been answered
  // by then.
  for (std::thread& thread : clients) thread.join();
  for (int c = 0; c < kClients; ++c) EXPECT_EQ(answered[c], kRequestsEach) << c;
  // The list is expected back in ascending order, and the texts compared at the end depend on the
  // order.
  std::sort(expected.begin(), expected.end());
  const testsupport::WebServiceReply list = client.Get("/v1/idlist", {{"name", "shared"}});
  const web::JsonValue* ids = list.Member("id");
  // Fatal, since the loop below dereferences the member.
  ASSERT_NE(ids, nullptr) << list.body;
  std::vector<UINT> got;
  for (const web::JsonValue& id : ids->Elements()) got.push_back(static_cast<UINT>(wshttp::JsonNumber(id)));
  // Compared as text so that a failure shows both lists of ids.
  EXPECT_EQ(IDListHttpJoin(got), IDListHttpJoin(expected));
}

// Forty rounds start a save and a delete of one list together. Which comes last is left open;
// checked is that the stored value is then either complete or absent, never a part of the list.
TEST(IDListHttpThreads, ADeleteRacingASaveLeavesTheWholeListOrNone) {
  if (!testsupport::InFreshProcess()) return;
  IDListHttpCatalogue catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  testsupport::WebServiceClient client = IDListHttpViewer(server, "orvida-tests/1.0");
  const std::string bulkRange = std::to_string(catalogue.bulk.front()) + "-" + std::to_string(catalogue.bulk.back());
  // The bytes a whole save of the 250 ids leaves.
  std::vector<BYTE> whole{0x01, 0x00, 0xfa, 0x00, 0x00, 0x00};
  // Each id takes four bytes, lowest first: 260 would be 04 01 00 00. Before them stand the
  // version 1 and the count, 0xfa = 250. With the 8 trailing bytes the value is 6 + 1000 + 8 =
  // 1014 bytes long.
  for (const UINT id : catalogue.bulk)
    for (int shift = 0; shift < 32; shift += 8) whole.push_back(static_cast<BYTE>(id >> shift));
  // Flags: sorted by the default definition when the POST made the list.
  whole.insert(whole.end(), {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  // A second store object on the same database file, so the checks see what was really written and
  // not what the server holds in memory.
  VXSettingsStore witness;
  ASSERT_TRUE(witness.Open(catalogue.dir.Win(u"storage.rkws").c_str(), false, u"settings", false));
  // How the rounds divide is up to timing; either number may be 0.
  int saved = 0, gone = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // Both threads are released together, to bring the two requests as close as possible.
    std::latch start(2);
    int posted = 0, deleted = 0;
    std::thread saver([&] {
      start.arrive_and_wait();
      posted =
          client.Post("/v1/idlist", {{"name", "race"}, {"op", "set"}, {"id", bulkRange}, {"autosave", "1"}}).status;
    });
    std::thread deleter([&] {
      start.arrive_and_wait();
      deleted = client.Delete("/v1/idlist", {{"name", "race"}}).status;
    });
    saver.join();
    deleter.join();
    // The save must succeed whichever request comes first.
    EXPECT_EQ(posted, 204);
    // 204 when the session had the list by then, 404 when the delete came before the save had made
    // it.
    EXPECT_TRUE(deleted == 204 || deleted == 404) << deleted;
    VXBlob value;
    // Looked up without an application id, as this client logged in with none, and under the user
    // of its session.
    if (witness.Get(u"race", value, nullptr, u"viewer")) {
      ++saved;
      EXPECT_EQ(std::vector<BYTE>(value.Buffer(), value.Buffer() + value.Size()), whole);
    } else {
      ++gone;
    }
    // The next round starts from no list in the session and none in the store.
    client.Delete("/v1/idlist", {{"name", "race"}});
    // A DELETE answers 404 and keeps the stored copy when the list is not in the session's table,
    // which can be the state after a round. Making the list again first ensures that the next
    // DELETE finds it and removes the stored copy with it.
    ASSERT_EQ(client.Post("/v1/idlist", {{"name", "race"}, {"op", "set"}}).status, 204);
    ASSERT_EQ(client.Delete("/v1/idlist", {{"name", "race"}}).status, 204);
    // Fatal: a value left over would be counted as this round's save in the next round.
    ASSERT_FALSE(witness.Has(u"race", nullptr, u"viewer"));
  }
  EXPECT_EQ(saved + gone, 40);
}

}  // namespace
