// GET /v1/search/filename, /v1/search/metadata and /v1/search/attributes
// served over HTTP on the shared fixture's server to the curl program, over
// the fixture's catalogue with titles in the metadata store, comments in an
// attribute set and three more files in Photos (IMG_0001, IMG_2019,
// DSC_2019) and an empty folder:
// - every scope kind with its parser (database, folders, categories,
//   collections, timeline, files, an ID list) as rows of one table, each
//   asked by the restricted user (only its own files are found, and no
//   name of another file is in the reply) and by the administrator (all),
//   served writable and read-only;
// - the edge cases: folders without files, "img OR dsc", "IMG AND 2019",
//   "between" without "pattern2" for metadata, several "pattern" values;
// - every error reply with its details, one table, each with nothing but
//   the error in its body, a scope that selects nothing checking its
//   parameters too;
// - no token: 422/2000 only, except that a bad "scope" is answered first.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/RKCatFile5.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/tests/StoredValuesTestSupport.h"
#include "webservices/tests/WebServicesHttpSupport.h"

namespace {

using SearchHttpQuery = std::vector<std::pair<std::string, std::string>>;
using SearchHttpUsers = testsupport::WebServiceUsers;

// The fixture with the values the searches look at.
struct SearchHttpCatalogue : testsupport::WebServiceFixture {
  // Seeds the catalogue before a server is started on it. The checks are EXPECT because gtest's
  // ASSERT macros return from the function and can't be used in a constructor, so a failed step
  // here is reported and the test runs on.
  SearchHttpCatalogue() {
    // The three names tell OR from AND: IMG_0001 has only "img", DSC_2019 only "2019", IMG_2019
    // both. "img OR dsc" must therefore find all three and "IMG AND 2019" only IMG_2019.jpg.
    for (const char16_t* name : {u"IMG_0001.jpg", u"IMG_2019.jpg", u"DSC_2019.jpg"}) {
      dir.Write("Photos/" + plat::ToUtf8(name), "x");
      CRKCatFile5 file{CString(name), 0, photos};
      EXPECT_EQ(Engine().AddFile(&file), kEngineOk);
      // The id is read after AddFile has succeeded in storing the file. Found() translates ids
      // back through this map, so a file left out of it would show as "?".
      names[file.Oid()] = plat::ToUtf8(name);
    }
    // A folder that holds no file, made on disk and in the catalogue. AddFolder gets the path with
    // a closing backslash and fills in the id that the rows later send as a scope.
    std::filesystem::create_directories(dir.Posix("Photos/Empty"));
    EXPECT_EQ(Engine().AddFolder(FolderPath("Photos/Empty") + u"\\", empty), kEngineOk);
    VXMetabase& store = Engine().Metabase();
    // The tag must exist before its id can be looked up, and AddTitle needs that id. The row
    // "metadata in a tag" sends the same path, XMP::dc\title\Title\0, as its "tags" value.
    EXPECT_TRUE(store.AddTag(u"XMP::dc", u"title", u"Title", 0));
    title = store.GetOid(u"XMP::dc\\title\\Title\\0");
    // Two titles share the word "Sunset", one on a file the restricted user may see (beach) and
    // one on a file it may not (family). A search for "sunset" thus finds one file for that user
    // and two for the administrator.
    AddTitle(beach, u"Sunset at sea");
    AddTitle(family, u"Sunset at home");
    AddTitle(party, u"Garden");
    // Comments are split the same way: "sky" is on harbour, which the restricted user sees, and on
    // family, which it doesn't. "cake" on birthday is the only comment starting with "c". The
    // beach file gets none, which the negated search relies on.
    const UINT comment = wstest::AddCommentAttribute(Engine());
    wstest::InsertAttributeValue(Engine(), harbour, comment, u"grey sky");
    wstest::InsertAttributeValue(Engine(), family, comment, u"blue sky");
    wstest::InsertAttributeValue(Engine(), birthday, comment, u"cake");
    // Adds the fixture's own five files to the three entered above, so that the map covers the
    // whole catalogue.
    for (const auto& [id, name] : std::map<UINT, std::string>{{beach, "beach"}, {harbour, "harbour"},
                                                              {family, "family"}, {birthday, "birthday"},
                                                              {party, "party"}})
      names[id] = name + ".jpg";
  }
  // Reads the member title, so it may be called only after the constructor has looked the tag up.
  void AddTitle(UINT file, const char16_t* text) { wstest::InsertTagValue(Engine(), file, title, text, text); }
  // The reply's file records by name, sorted; "!" without a "files" array.
  std::string Found(const testsupport::WebServiceReply& reply) const {
    const web::JsonValue* files = reply.Member("files");
    // "!" keeps a reply without the array apart from one with an empty array, which gives "". Rows
    // that expect no file would otherwise pass on a malformed reply.
    if (!files || files->GetKind() != web::JsonValue::Kind::Array) return "!";
    std::vector<std::string> found;
    for (const web::JsonValue& record : files->Elements()) {
      const web::JsonValue* id = wstest::Member(record, "id");
      // A record without an id, or with an id the map doesn't know, becomes "?" instead of being
      // skipped, so an unexpected record makes the comparison fail.
      const auto name = id ? names.find(static_cast<UINT>(wshttp::JsonNumber(*id))) : names.end();
      found.push_back(name == names.end() ? "?" : name->second);
    }
    // Sorting makes the result independent of the order of the reply. It goes by character code,
    // capitals first, so expected lists must read DSC_, IMG_ and then the lower-case names.
    // Duplicates stay, so a file reported twice fails.
    std::sort(found.begin(), found.end());
    std::string text;
    for (const std::string& name : found) text += (text.empty() ? "" : ",") + name;
    return text;
  }

  UINT empty = 0, title = 0;
  std::map<UINT, std::string> names;
};

// Lets a test compare the complete set of members, which shows that nothing stands beside the
// expected one.
std::vector<std::string> SearchHttpMemberNames(const web::JsonValue& object) {
  std::vector<std::string> names;
  for (const auto& [name, value] : object.Members()) names.push_back(name);
  return names;
}

// Accepts null, so the result of a member lookup can be passed on unchecked. A missing member or
// one that isn't a string reads "(none)", which no row expects.
std::string SearchHttpText(const web::JsonValue* value) {
  return value && value->GetKind() == web::JsonValue::Kind::String ? value->String() : "(none)";
}

// One client for each kind of asker; nobody never logs in. The log-ins are HTTP requests, so the
// server must be running before this is built.
struct SearchHttpSessions {
  explicit SearchHttpSessions(const testsupport::WebServiceServer& server)
      : restricted(server), admin(server), nobody(server) {
    EXPECT_EQ(restricted.LogIn(SearchHttpUsers::kRestricted, SearchHttpUsers::kRestrictedPassword).status, 200);
    EXPECT_EQ(admin.LogIn(SearchHttpUsers::kAdmin, SearchHttpUsers::kAdminPassword).status, 200);
  }
  testsupport::WebServiceClient restricted, admin, nobody;
};

TEST(SearchOverHttp, EveryScopeFindsOnlyTheFilesOfTheSession) {
  if (!testsupport::InFreshProcess()) return;
  SearchHttpCatalogue c;
  testsupport::WebServiceServer server(c);
  const auto id = [](UINT value) { return std::to_string(value); };
  // The files in Photos, which are all the restricted user may see. Both lists are written in the
  // order Found() sorts by.
  const std::string restrictedAll = "DSC_2019.jpg,IMG_0001.jpg,IMG_2019.jpg,beach.jpg,harbour.jpg";
  const std::string adminAll = "DSC_2019.jpg,IMG_0001.jpg,IMG_2019.jpg,beach.jpg,birthday.jpg,family.jpg,"
                               "harbour.jpg,party.jpg";
  struct Row {
    const char* what;
    const char* path;
    SearchHttpQuery query;
    // Lists as Found() returns them, joined by commas; "" means that the search succeeds and finds
    // nothing.
    std::string restricted, admin;  // the names found by each
  };
  // Patterns are regular expressions: "." matches any name, while "a" drops the IMG and DSC files
  // but keeps beach and harbour. " Folders " shows that blanks and case in a scope don't matter.
  // In the negated row harbour's "grey sky" is excluded, while beach matches although it has no
  // comment at all. Both users send the same query, so a difference between the two columns comes
  // from the session alone.
  const Row rows[] = {
      {"database", "/v1/search/filename", {{"scope", "database"}, {"pattern", "."}}, restrictedAll, adminAll},
      {"folders", "/v1/search/filename", {{"scope", " Folders "}, {"id", id(c.photos) + "," + id(c.privateFolder)},
                                          {"pattern", "a"}}, "beach.jpg,harbour.jpg", "beach.jpg,family.jpg,harbour.jpg"},
      {"folders without files", "/v1/search/filename", {{"scope", "folders"}, {"id", id(c.empty)}, {"pattern", "."}},
       "", ""},
      {"categories", "/v1/search/filename", {{"scope", "categories"}, {"id", id(c.paris)}, {"pattern", "a"}},
       "beach.jpg", "beach.jpg,family.jpg"},
      {"collections", "/v1/search/filename", {{"scope", "collections"}, {"id", id(c.kRedPin)}, {"pattern", "."}},
       "beach.jpg", "beach.jpg,birthday.jpg"},
      {"timeline", "/v1/search/filename", {{"scope", "timeline"}, {"path", "2016"}, {"pattern", "a"}},
       "harbour.jpg", "birthday.jpg,family.jpg,harbour.jpg"},
      {"files", "/v1/search/filename",
       {{"scope", "files"}, {"id", id(c.beach) + "," + id(c.family) + "," + id(c.party)}, {"pattern", "."}},
       "beach.jpg", "beach.jpg,family.jpg,party.jpg"},
      {"an ID list", "/v1/search/filename", {{"scope", "idlist"}, {"idlist", "mine"}, {"pattern", "."}},
       restrictedAll, adminAll},
      {"either text, without case", "/v1/search/filename", {{"scope", "database"}, {"pattern", "img OR dsc"}},
       "DSC_2019.jpg,IMG_0001.jpg,IMG_2019.jpg", "DSC_2019.jpg,IMG_0001.jpg,IMG_2019.jpg"},
      {"both texts", "/v1/search/filename", {{"scope", "database"}, {"pattern", "IMG AND 2019"}}, "IMG_2019.jpg",
       "IMG_2019.jpg"},
      {"only the first pattern", "/v1/search/filename", {{"scope", "database"}, {"pattern", "harbour,beach"}},
       "harbour.jpg", "harbour.jpg"},
      {"metadata", "/v1/search/metadata", {{"scope", "database"}, {"pattern", "sunset"}}, "beach.jpg",
       "beach.jpg,family.jpg"},
      {"metadata in a tag", "/v1/search/metadata",
       {{"scope", "folders"}, {"pattern", "Garden"}, {"op", "equals"}, {"tags", "XMP::dc\\title\\Title\\0"}}, "",
       "party.jpg"},
      {"metadata between without pattern2", "/v1/search/metadata",
       {{"scope", "database"}, {"pattern", "a"}, {"op", "between"}}, "", ""},
      {"attributes", "/v1/search/attributes", {{"scope", "database"}, {"pattern", "sky"}}, "harbour.jpg",
       "family.jpg,harbour.jpg"},
      {"attributes of a set and attribute", "/v1/search/attributes",
       {{"scope", "categories"}, {"pattern", "c"}, {"set", "Notes"}, {"attribute", "Notes.Comment"},
        {"op", "startswith"}}, "", "birthday.jpg"},
      {"attributes negated", "/v1/search/attributes",
       {{"scope", "files"}, {"id", id(c.harbour) + "," + id(c.family) + "," + id(c.beach)}, {"pattern", "grey"},
        {"op", "not-contains"}}, "beach.jpg", "beach.jpg,family.jpg"},
  };
  // Read-only, the database scope comes from the set the service read at its start.
  for (const bool readOnly : {false, true}) {
    // Only the read-only flag differs between the two passes; the server is started anew with it,
    // and the sessions below are made for that start.
    COrvidaWebServices::SSettings settings = server.Settings();
    settings.DBReadOnly = readOnly;
    ASSERT_TRUE(server.Start(settings)) << server.LogText();
    SearchHttpSessions sessions(server);
    // Stores what each session sees as its ID list "mine", which the row "an ID list" searches. It
    // must come before the rows, as an unknown list is answered with an error. Both lists have the
    // same name but differ in content, so that row also shows that each session gets its own.
    for (testsupport::WebServiceClient* client : {&sessions.restricted, &sessions.admin})
      ASSERT_EQ(client->Get("/v1/files", {{"fields", "idlist"}, {"idlistname", "mine"}}).status, 200);
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.what) + (readOnly ? ", read-only" : ""));
      // Pairs each client with its expected column; the pointers refer to the row, which outlives
      // the loop.
      const std::pair<testsupport::WebServiceClient*, const std::string*> askers[] = {
          {&sessions.restricted, &row.restricted}, {&sessions.admin, &row.admin}};
      for (const auto& [client, expected] : askers) {
        const testsupport::WebServiceReply reply = client->Get(row.path, row.query);
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(c.Found(reply), *expected) << (client == &sessions.admin ? "administrator" : "restricted");
        if (client != &sessions.restricted) continue;
        // Found() only compares ids, so the raw body is searched too: a hidden file's name
        // anywhere in the reply fails. This works because no row's query contains one of these
        // words, and a new row must keep to that.
        for (const char* hidden : {"family", "birthday", "party"})
          EXPECT_EQ(reply.body.find(hidden), std::string::npos);
      }
    }
  }
}

TEST(SearchOverHttp, EveryBadParameterIsAnsweredWithItsDetailsAndNothingElse) {
  if (!testsupport::InFreshProcess()) return;
  SearchHttpCatalogue c;
  testsupport::WebServiceServer server(c);
  ASSERT_TRUE(server.Start()) << server.LogText();
  SearchHttpSessions sessions(server);
  const std::string scopeText =
      "The scope parameter is invalid. Supported are the following values: database, folders, categories, "
      "collections, timeline, files.";
  // One request with the error code expected and the two texts expected in the error's "details".
  struct Row {
    const char* path;
    SearchHttpQuery query;
    int code;
    std::string parameter, description;
  };
  // Named strings because the rows keep only c_str() pointers into them; they must live as long as
  // the rows do.
  const std::string fn = "/v1/search/filename", md = "/v1/search/metadata", at = "/v1/search/attributes";
  // Each row has one thing wrong, so the parameter named in the reply can be traced to it. "a[" is
  // reported under "filename", but a broken text within an OR under "search.*.pattern". Operators
  // are case-sensitive, unlike scopes: "Contains" is refused. "between" without "pattern2" is an
  // error for attributes, whereas the metadata search answers it with 200 and no files. An id of 0
  // is the one case with code 1103.
  const Row rows[] = {
      {fn.c_str(), {{"pattern", "a"}}, 1102, "scope", scopeText},
      {md.c_str(), {{"scope", "everywhere"}, {"pattern", "a"}}, 1102, "scope", scopeText},
      {at.c_str(), {{"scope", ""}, {"pattern", "a"}}, 1102, "scope", scopeText},
      {fn.c_str(), {{"scope", "database"}}, 1102, "pattern", "A search pattern must be specified."},
      {md.c_str(), {{"scope", "database"}, {"pattern", ""}}, 1102, "pattern", "A search pattern must be specified."},
      {fn.c_str(), {{"scope", "database"}, {"pattern", "a["}}, 1102, "filename", "the regular expression is invalid."},
      {fn.c_str(), {{"scope", "database"}, {"pattern", "\"[a\" OR \"b]\""}}, 1102, "search.*.pattern",
       "Invalid regular expression."},
      {at.c_str(), {{"scope", "database"}, {"pattern", "a"}, {"set", "Nothing"}}, 1102, "set",
       "Invalid attribute set specified."},
      {at.c_str(), {{"scope", "database"}, {"pattern", "a"}, {"attribute", "Notes.Nothing"}}, 1102, "attribute",
       "Invalid attribute specified. Use set.attribute syntax, e.g. Notes.Comment."},
      {at.c_str(), {{"scope", "database"}, {"pattern", "a"}, {"op", "Contains"}}, 1102, "op",
       "Invalid search operator specified."},
      {at.c_str(), {{"scope", "database"}, {"pattern", "a"}, {"op", "between"}}, 1102, "op", "Missing pattern2."},
      {md.c_str(), {{"scope", "database"}, {"pattern", "a"}, {"op", "Contains"}}, 1102, "op",
       "Invalid search operator specified."},
      {md.c_str(), {{"scope", "database"}, {"pattern", "a"}, {"groups", "^no such group$"}}, 1102, "groups",
       "One or more group ids are invalid or don't exist."},
      {md.c_str(), {{"scope", "database"}, {"pattern", "a"}, {"tags", "No\\Such\\Tag\\0"}}, 1102, "tags",
       "One or more tag ids are invalid or don't exist."},
      // A scope that selects nothing is searched by nobody, but its parameters are checked.
      {md.c_str(), {{"scope", "folders"}, {"id", std::to_string(c.empty)}, {"pattern", "a"}, {"op", "<<"}}, 1102,
       "op", "Invalid search operator specified."},
      {fn.c_str(), {{"scope", "files"}, {"id", "0"}, {"pattern", "a"}}, 1103, "id",
       "One or more id values out of range."},
      {fn.c_str(), {{"scope", "idlist"}, {"idlist", "missing"}, {"pattern", "a"}}, 1102, "idlist",
       "An idlist with the given id does not exist."},
      {fn.c_str(), {{"scope", "timeline"}, {"path", "20"}, {"pattern", "a"}}, 1102, "path",
       "Invalid format. Supported are: YYYY-MM-DD, YYYY-MM and YYYY. Examples: 2015-01-01, 2015-01, 2015."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.path) + " " + row.parameter + ": " + row.description);
    // Asked as administrator, so that no refusal can be due to missing rights.
    const testsupport::WebServiceReply reply = sessions.admin.Get(row.path, row.query);
    EXPECT_EQ(reply.status, 400) << reply.body;
    EXPECT_EQ(reply.ErrorCode(), row.code) << reply.body;
    // "error" as the sole member means that no "files" array, not even an empty one, comes with a
    // refusal.
    EXPECT_EQ(SearchHttpMemberNames(reply.json), std::vector<std::string>{"error"}) << reply.body;
    const web::JsonValue* error = reply.Member("error");
    const web::JsonValue* details = error ? wstest::Member(*error, "details") : nullptr;
    // Stops the test here, since the next checks dereference details.
    ASSERT_NE(details, nullptr) << reply.body;
    EXPECT_EQ(SearchHttpText(wstest::Member(*details, "parameter")), row.parameter);
    EXPECT_EQ(SearchHttpText(wstest::Member(*details, "description")), row.description);
  }

  // Without a token: the scope is read first, then the session is asked for.
  const testsupport::WebServiceReply badScope = sessions.nobody.Get(fn, {{"scope", "nowhere"}, {"pattern", "a"}});
  // A client without a session still gets 400/1102 and not 422/2000, which shows that the scope is
  // checked before the session.
  EXPECT_EQ(badScope.status, 400) << badScope.body;
  EXPECT_EQ(badScope.ErrorCode(), 1102);
  // With a valid scope and pattern only the session is lacking, so each of the three routes must
  // answer 422/2000, again with nothing beside the error.
  for (const std::string& path : {fn, md, at}) {
    const testsupport::WebServiceReply reply = sessions.nobody.Get(path, {{"scope", "database"}, {"pattern", "a"}});
    EXPECT_EQ(reply.status, 422) << path << reply.body;
    EXPECT_EQ(reply.ErrorCode(), 2000) << path;
    EXPECT_EQ(SearchHttpMemberNames(reply.json), std::vector<std::string>{"error"}) << reply.body;
  }
}

}  // namespace
