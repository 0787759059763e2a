// GET /v1/files/query served over HTTP on the shared fixture's server
// (testsupport/WebServiceFixture.h) to the curl program:
// - every malformed query as a row of one table: the one error reply with
//   its status, code, message, parameter and description and nothing else,
//   ids that are fractions or beyond 64 bits refused as values of the wrong
//   type, a 1 MiB query of nested arrays refused as invalid JSON;
// - the criteria on a catalogue with keywords, ratings, labels and a city
//   tag: each alone and combined under the global mode, levels, id ranges,
//   unknown keywords, ratings and labels, searches alone and after a
//   criterion, a filter asking for files without a value, two query
//   values, file sets and ID lists, compared with the engine's own sets;
// - the roles: no token (422/2000 only), the restricted user's queries
//   naming forbidden folders, categories, keywords, searches and files
//   answering only its own files with no trace of the others, and the
//   administrator's answering all.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/tests/WebCacheTestSupport.h"
#include "webservices/tests/WebServicesHttpSupport.h"

namespace {

using QueryParams = std::vector<std::pair<std::string, std::string>>;

// Joins ids with commas and adds no brackets, so ids 3 and 7 give "3,7" and an empty list gives
// "". The same text serves as a form value in POST requests and as the inside of a JSON array,
// where the caller supplies the brackets.
std::string QueryHttpIds(std::initializer_list<UINT> ids) {
  std::string text;
  // The parentheses matter: without them the + would belong to the else branch alone, the first id
  // would append "", and the text would stay empty for good.
  for (const UINT id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

// The fixture's catalogue with what the criteria read, written before the
// service starts (the keyword cache reads its keywords then):
//   keywords  Holiday: beach, family, party; Sea: beach, harbour
//   rating    beach 5, harbour -1 (rejected), family 3
//   label     beach and birthday Red, harbour Green
//   City      beach and family Paris, harbour Genoa, birthday Rome
struct QueryHttpCatalogue : testsupport::WebServiceFixture {
  // Runs after the base fixture has been built, since it uses the file ids the base holds. The
  // expected texts of the tests below depend on exactly these values, so a changed value here
  // means recomputing the rows.
  QueryHttpCatalogue() {
    // Lets expected results be spelled as file names, whatever numeric ids the fixture's files
    // received.
    names = {{beach, "beach.jpg"},
             {harbour, "harbour.jpg"},
             {family, "family.jpg"},
             {birthday, "birthday.jpg"},
             {party, "party.jpg"}};
    // Creates one tag, then writes its values file by file with the same text for both value
    // arguments. A file listed twice gets two values, as beach does with Holiday and Sea.
    const auto add = [this](const char16_t* group, const char16_t* id, int slot, const char16_t* shortName,
                            std::initializer_list<std::pair<UINT, const char16_t*>> values) {
      const UINT tag = wstest::CacheTestAddTag(*this, group, id, id, slot, shortName);
      for (const auto& [file, text] : values) wstest::CacheTestAddValue(*this, file, tag, text, text);
    };
    // Beach is the one file with both keywords, so it alone answers an AND of the two. Birthday
    // has none and must stay out of every keyword result.
    add(u"XMP::Lightroom", u"hierarchicalSubject", mbslot::kHierarchicalKeywords, nullptr,
        {{beach, u"Holiday"}, {family, u"Holiday"}, {party, u"Holiday"}, {beach, u"Sea"}, {harbour, u"Sea"}});
    // Birthday and party get no rating on purpose: they make up the unrated set checked further
    // down.
    add(u"XMP::xmp", u"Rating", mbslot::kRating, nullptr, {{beach, u"5"}, {harbour, u"-1"}, {family, u"3"}});
    // Family and party stay without a label, which is what the row asking for the empty label
    // expects.
    add(u"XMP::xmp", u"Label", mbslot::kLabel, nullptr, {{beach, u"Red"}, {birthday, u"Red"}, {harbour, u"Green"}});
    // City has no slot constant, hence -1, and carries the short name by which the filter rows
    // address it. Party is left out so that exactly one file has no City value.
    add(u"XMP::photoshop", u"City", -1, u"City",
        {{beach, u"Paris"}, {family, u"Paris"}, {harbour, u"Genoa"}, {birthday, u"Rome"}});
    // Defines the two label texts used above. A COLORREF holds its bytes as 0x00BBGGRR, so
    // 0x0000FF is red and 0x00FF00 is green.
    engine->XMPSetLabelDefs({{u"Red", COLORREF(0x0000FF), 1}, {u"Green", COLORREF(0x00FF00), 1}});
  }

  // The names of the ids, sorted and joined by commas.
  std::string Names(const std::vector<UINT>& ids) const {
    std::vector<std::string> out;
    for (const UINT id : ids) {
      const auto found = names.find(id);
      // An id outside the map appears as "#" and its number instead of being dropped, so an
      // unexpected file makes the comparison fail and can be identified.
      out.push_back(found == names.end() ? "#" + std::to_string(id) : found->second);
    }
    // Sorting by name makes the result independent of id order and reply order. Expected literals
    // must therefore be alphabetical. Duplicates are kept, so a file returned twice shows twice.
    std::sort(out.begin(), out.end());
    std::string text;
    for (const std::string& name : out) text += (text.empty() ? "" : ",") + name;
    return text;
  }
  // Turns an engine set into ids and uses the overload above, so engine sets and HTTP replies end
  // up in the same textual form and can be compared directly.
  std::string Names(const CBitVector& set) const {
    std::vector<UINT> ids;
    set.Convert(ids);
    return Names(ids);
  }
  // The reply's "files" as names; "!" when it holds no such array.
  std::string FileNames(const testsupport::WebServiceReply& reply) const {
    const web::JsonValue* files = reply.Member("files");
    // The leading "!" can't match a row's expected names, not even the empty text of a row that
    // selects nothing, and the body shows what came instead.
    if (!files || files->GetKind() != web::JsonValue::Kind::Array) return "! " + reply.body;
    std::vector<UINT> ids;
    // "fields" "id" alone writes each file as its id.
    for (const web::JsonValue& record : files->Elements())
      if (const web::JsonValue* id =
              record.GetKind() == web::JsonValue::Kind::Object ? wstest::Member(record, "id") : &record)
        ids.push_back(static_cast<UINT>(wshttp::JsonNumber(*id)));
    // An empty array ends as "", which is how the rows write "no files". Records may be bare ids
    // or objects with an "id" member; an object without one contributes nothing.
    return Names(ids);
  }

  // Filled by the constructor with the five files that the tests refer to.
  std::map<UINT, std::string> names;
};

// An error reply in one line: status, code, message, the details' parameter
// and description, and the names of every member of the reply, its error
// and its details, so that anything more shows.
std::string QueryHttpError(const testsupport::WebServiceReply& reply) {
  // Lists the member names in the order Members() yields them, in parentheses. The comparison
  // therefore fixes the order of the members as well as their presence.
  const auto members = [](const web::JsonValue& object) {
    std::string text;
    for (const auto& [name, value] : object.Members()) text += (text.empty() ? "" : ",") + name;
    return "(" + text + ")";
  };
  // A null object or a missing member gives "-", so a reply of another shape still produces a
  // readable line. Strings are taken without quotes and other kinds as their JSON text, so a
  // numeric code prints as 1102.
  const auto text = [](const web::JsonValue* object, const char* name) {
    const web::JsonValue* member = object ? wstest::Member(*object, name) : nullptr;
    if (!member) return std::string("-");
    return member->GetKind() == web::JsonValue::Kind::String ? member->String() : wshttp::JsonText(*member);
  };
  const web::JsonValue* error = reply.Member("error");
  const web::JsonValue* details = error ? wstest::Member(*error, "details") : nullptr;
  // For a request without a query the result is "400 1102 Invalid parameter. query: The query
  // parameter is missing or invalid. (error)(code,message,details)(parameter,description)".
  return std::to_string(reply.status) + " " + text(error, "code") + " " + text(error, "message") + " " +
         text(details, "parameter") + ": " + text(details, "description") + " " + members(reply.json) +
         (error ? members(*error) : "") + (details ? members(*details) : "");
}

// The ending that QueryHttpError yields for an error reply with nothing extra. It starts with a
// space because that function puts one before the first parenthesis.
constexpr const char* kReplyMembers = " (error)(code,message,details)(parameter,description)";

}  // namespace

// Reduces each reply to one line with QueryHttpError and compares it with a line assembled from
// the fragments below, so status, wording and member names are checked together. One logged-in
// session serves all rows.
TEST(FilesQueryOverHttp, EachMalformedQueryGetsItsOwnErrorAndNothingElse) {
  // The rest of the body runs only where this returns true, so the catalogue and the server are
  // built there alone.
  if (!testsupport::InFreshProcess()) return;
  // Declared before the server and the client because the server is given the catalogue and the
  // client the server. Destruction runs in reverse, so each outlives what was built on it.
  QueryHttpCatalogue catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  testsupport::WebServiceClient admin(server);
  // An assertion that ends the test, because without a session the rows would compare login errors
  // instead of query errors.
  ASSERT_EQ(admin.LogIn(testsupport::WebServiceUsers::kAdmin, testsupport::WebServiceUsers::kAdminPassword).status,
            200);
  // These fragments fit around a parameter name: this one ends in a space and the next two start
  // with a colon. So invalid + "levels" + badValue reads "400 1102 Invalid parameter. levels:
  // Invalid value or data type."
  const std::string invalid = "400 1102 Invalid parameter. ";
  const std::string badValue = ": Invalid value or data type.";
  const std::string badMode = ": Not a valid string. Must be AND or OR";
  const std::string badJson = invalid + "query: The query parameter contains invalid JSON data.";
  // Names the parameter "id" whichever criterion held the value, so folders, categories, timeline
  // and file sets share this one text.
  const std::string outOfRange = "400 1103 Parameter out of range. id: One or more id values out of range or invalid.";
  const std::string badFilter = invalid + "filters: invalid tag or elements member.";
  struct Row {
    const char* what;
    QueryParams params;
    std::string expected;  // with a trailing "*" the description only begins so (the reader's text follows)
  };
  // Parameter names are compared literally, including their differences: "folders.id" with a dot,
  // "collections/ids" with a slash, "ratinglabel.mode" in lower case. The id 18446744073709551617
  // is 2^64 + 1, which would become the valid-looking 1 if it were cut to 64 bits; it must be
  // refused as a wrong type (1102). Ids of a proper type but outside the permitted values, such as
  // 0, get 1103 instead.
  const Row rows[] = {
      {"no query", {}, invalid + "query: The query parameter is missing or invalid."},
      {"a query without value", {{"query", ""}}, invalid + "query: The query parameter is missing or invalid."},
      {"text that is no JSON", {{"query", "{not json"}}, badJson + "*"},
      {"a JSON array", {{"query", "[1]"}}, badJson},
      {"ratingLabel a text", {{"query", R"({"ratingLabel":"x"})"}}, badJson + "*"},
      {"search a number", {{"query", R"({"search":5})"}}, badJson + "*"},
      {"folders a number", {{"query", R"({"folders":5})"}}, invalid + "folders.id" + badValue},
      {"a folder id an object", {{"query", R"({"folders":{"id":[1,{}]}})"}}, invalid + "folders.id" + badValue},
      {"a folder id a fraction", {{"query", R"({"folders":{"id":[1.5]}})"}}, invalid + "folders.id" + badValue},
      {"a folder id beyond 64 bits",
       {{"query", R"({"folders":{"id":[18446744073709551617]}})"}},
       invalid + "folders.id" + badValue},
      {"categories a text", {{"query", R"({"categories":"x"})"}}, invalid + "categories.id" + badValue},
      {"a category id true", {{"query", R"({"categories":{"id":[true]}})"}}, invalid + "categories.id" + badValue},
      {"collections an array", {{"query", R"({"collections":[1]})"}}, invalid + "collections/ids" + badValue},
      {"a collection id null", {{"query", R"({"collections":{"id":[null]}})"}}, invalid + "collections/ids" + badValue},
      {"timeline a number", {{"query", R"({"timeline":1})"}}, invalid + "timeline/ids" + badValue},
      {"a timeline id an array", {{"query", R"({"timeline":{"id":[[1]]}})"}}, invalid + "timeline/ids" + badValue},
      {"levels true", {{"query", R"({"folders":{"id":[1],"levels":true}})"}}, invalid + "levels" + badValue},
      {"levels an object", {{"query", R"({"folders":{"id":[1],"levels":{}}})"}}, invalid + "levels" + badValue},
      {"keywords a text", {{"query", R"({"keywords":"Sea"})"}}, invalid + "keywords" + badValue},
      {"kwMode a number", {{"query", R"({"keywords":["Sea"],"kwMode":1})"}}, invalid + "kwMode" + badMode},
      {"ratingLabel mode a number",
       {{"query", R"({"ratingLabel":{"mode":1}})"}},
       invalid + "ratinglabel.mode" + badMode},
      {"a filter mode a number",
       {{"query", R"({"filters":[{"tag":"City","elements":["Rome"],"mode":2}]})"}},
       invalid + "filters.mode" + badMode},
      {"ratings a number", {{"query", R"({"ratingLabel":{"ratings":5}})"}}, invalid + "ratings: Not an array."},
      {"labels a text", {{"query", R"({"ratingLabel":{"labels":"Red"}})"}}, invalid + "labels: Not an array."},
      {"filters an object", {{"query", R"({"filters":{"tag":"City"}})"}}, invalid + "filters" + badValue},
      {"a filter without tag", {{"query", R"({"filters":[{"elements":["Rome"]}]})"}}, badFilter},
      {"a filter without elements", {{"query", R"({"filters":[{"tag":"City"}]})"}}, badFilter},
      {"a filter tag a number", {{"query", R"({"filters":[{"tag":1,"elements":[]}]})"}}, badFilter},
      {"an unknown filter tag",
       {{"query", R"({"filters":[{"tag":"NoSuchTag","elements":["x"]}]})"}},
       invalid + "filters: Unknown tag: NoSuchTag"},
      {"folder id 0", {{"query", R"({"folders":{"id":[0]}})"}}, outOfRange},
      {"category id past the largest", {{"query", R"({"categories":{"id":["4294963200"]}})"}}, outOfRange},
      {"a range past 64 bits", {{"query", R"({"timeline":{"id":["1-99999999999"]}})"}}, outOfRange},
      {"a file set id out of range", {{"query", R"({"fileSets":[{"id":["4294963200"]}]})"}}, outOfRange},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string got = QueryHttpError(admin.Get("/v1/files/query", row.params));
    // For rows ending in "*" the beginning and the ending are checked separately, which leaves
    // just the reader's own wording in between open. Reading back() relies on each row having a
    // non-empty expected text.
    if (row.expected.back() == '*') {
      const std::string prefix = row.expected.substr(0, row.expected.size() - 1);
      EXPECT_EQ(got.substr(0, prefix.size()), prefix) << got;
      EXPECT_EQ(got.substr(got.size() - std::string(kReplyMembers).size()), kReplyMembers) << got;
    } else {
      EXPECT_EQ(got, row.expected + kReplyMembers);
    }
  }

  // Nested far deeper than the reader follows, sent as a JSON body.
  const std::string nested = std::string(512 * 1024 - 8, '[') + std::string(512 * 1024 - 8, ']');
  catalogue.dir.Write("nested.json", "{\"query\":\"" + nested + "\"}");
  // The body is read from a file because it is too long for a command-line argument. Curl would
  // switch to POST when given data, so -X GET keeps the method. The token goes into the URL since
  // this call bypasses the client object.
  const wshttp::Reply deep = wshttp::Curl({"-X", "GET", "-H", "Content-Type: application/json", "--data-binary",
                                           "@" + catalogue.dir.Posix("nested.json"),
                                           server.Url("/v1/files/query?auth_token=" + admin.Token())});
  // Curl's answer is copied into the client's reply type, with the JSON parsed by hand, so that
  // QueryHttpError can read it like the replies above.
  testsupport::WebServiceReply reply;
  reply.status = deep.status;
  reply.body = deep.body;
  std::string error;
  ASSERT_TRUE(web::ParseJson(reply.body, reply.json, error)) << reply.body.substr(0, 200);
  const std::string got = QueryHttpError(reply);
  EXPECT_EQ(got.substr(0, badJson.size()), badJson) << got;
  EXPECT_EQ(got.substr(got.size() - std::string(kReplyMembers).size()), kReplyMembers) << got;
  // The service still answers after it.
  EXPECT_EQ(admin.Get("/v1/files/query", {{"query", "{}"}}).status, 200);
}

// Collects sets straight from the engine, first confirms them against the catalogue's known
// contents, then sends each row over HTTP and compares names. Rows without a matching engine set
// use literal names worked out from the catalogue.
TEST(FilesQueryOverHttp, EachCriterionSelectsTheEnginesOwnSetAndCombinesByTheMode) {
  if (!testsupport::InFreshProcess()) return;
  QueryHttpCatalogue catalogue;
  QueryHttpCatalogue& c = catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  testsupport::WebServiceClient admin(server);
  ASSERT_EQ(admin.LogIn(testsupport::WebServiceUsers::kAdmin, testsupport::WebServiceUsers::kAdminPassword).status,
            200);
  // Stored before the rows run, because the "an ID list" row refers to it by name from the same
  // session.
  ASSERT_EQ(
      admin.Post("/v1/idlist", {{"name", "chosen"}, {"op", "set"}, {"id", QueryHttpIds({c.birthday, c.party})}}).status,
      204);

  // The engine's own sets the rows are checked against.
  CRKEngine5& engine = c.Engine();
  CBitVector photos, privateOwn, privateAll, red, year2016, rated5, rejected, unrated, paris, ann;
  // The last argument decides whether subfolders count. The private folder is read both ways, to
  // tell "levels":2 from "levels":"all" in the rows.
  ASSERT_EQ(engine.GetFolderFiles(c.photos, photos, false), c.kEngineOk);
  ASSERT_EQ(engine.GetFolderFiles(c.privateFolder, privateOwn, false), c.kEngineOk);
  ASSERT_EQ(engine.GetFolderFiles(c.privateFolder, privateAll, true), c.kEngineOk);
  ASSERT_EQ(engine.GetGroupFiles(c.paris, paris), c.kEngineOk);
  ASSERT_EQ(engine.GetGroupFiles(c.ann, ann), c.kEngineOk);
  CRKCollectionManager& collections = engine.CollectionManager();
  ASSERT_TRUE(collections.GetCollectionOids(c.kRedPin, red, false));
  // Star ratings are addressed as the rating root plus the number of stars, while rejected and
  // unrated files have collection ids of their own.
  ASSERT_TRUE(collections.GetCollectionOids(CRKCollectionManager::eTypeRatingRoot + 5, rated5, false));
  ASSERT_TRUE(collections.GetCollectionOids(CRKCollectionManager::eTypeRatingReject, rejected, false));
  ASSERT_TRUE(collections.GetCollectionOids(CRKCollectionManager::eTypeRatingNone, unrated, false));
  ASSERT_TRUE(engine.Timeline()->GetNodeFiles(static_cast<int>(c.year2016), year2016));
  // The engine agrees with what the catalogue was given.
  ASSERT_EQ(c.Names(photos), "beach.jpg,harbour.jpg");
  ASSERT_EQ(c.Names(privateAll), "birthday.jpg,family.jpg,party.jpg");
  ASSERT_EQ(c.Names(rated5) + "|" + c.Names(rejected) + "|" + c.Names(unrated),
            "beach.jpg|harbour.jpg|birthday.jpg,party.jpg");
  // Works on a copy so that rated5 keeps its own meaning. The union gives beach and harbour, the
  // answer expected for ratings 5 and -1.
  CBitVector either = rated5;
  either |= rejected;
  // Photos holds beach and harbour, Holiday holds beach, family and party; the intersection leaves
  // beach. The same two criteria under OR give all four files.
  CBitVector photosWithHoliday = photos;
  photosWithHoliday &= CBitVector(std::vector<UINT>{c.beach, c.family, c.party});
  CBitVector parisOrAnn = paris;
  parisOrAnn |= ann;

  const std::string photosId = std::to_string(c.photos), privateId = std::to_string(c.privateFolder);
  // Has no outer braces, so that a row can put a "mode" member in front of it. The keyword is in
  // lower case although the catalogue stores "Holiday", so these rows also require a match
  // regardless of case.
  const std::string folderAndHoliday = R"("folders":{"id":[)" + photosId + R"(]},"keywords":["holiday"])";
  // Bounds of an id range covering beach, harbour and family, whatever order they were created in.
  // The range row expects no birthday, so it holds only while birthday's id lies outside these
  // bounds.
  const std::string first = std::to_string(std::min({c.beach, c.harbour, c.family}));
  const std::string last = std::to_string(std::max({c.beach, c.harbour, c.family}));
  struct Row {
    const char* what;
    std::vector<std::string> queries;  // the values of "query", in order, sent as one text split at its commas
    std::string expected;
  };
  // Defaults differ by criterion: the global mode, categories and ratingLabel combine by AND,
  // keywords and filter elements by OR. Mode words are accepted in either case, but "ALL" as a
  // level is not "all". In the search row under OR, beach matches the pattern yet stays out,
  // because the search looks only at the files the folder gave. An empty filter element turns the
  // filter into "files without a value": ["Paris","",5] yields party alone, without the Paris
  // files.
  const Row rows[] = {
      {"no applicable member", {R"({"mode":"OR","folders":null,"keywords":[],"fileSets":[{}]})"}, ""},
      {"a folder and a keyword, AND by default", {"{" + folderAndHoliday + "}"}, c.Names(photosWithHoliday)},
      {"the same under AND", {R"({"mode":"AND",)" + folderAndHoliday + "}"}, c.Names(photosWithHoliday)},
      {"the same under or",
       {R"({"mode":"or",)" + folderAndHoliday + "}"},
       "beach.jpg,family.jpg,harbour.jpg,party.jpg"},
      {"the same under OR",
       {R"({"mode":"OR",)" + folderAndHoliday + "}"},
       "beach.jpg,family.jpg,harbour.jpg,party.jpg"},
      {"levels 2: the folder's own files",
       {R"({"folders":{"id":[)" + privateId + R"(],"levels":2}})"},
       c.Names(privateOwn)},
      {"levels all: every depth", {R"({"folders":{"id":[)" + privateId + R"(],"levels":"all"}})"}, c.Names(privateAll)},
      {"levels ALL is no all", {R"({"folders":{"id":[)" + privateId + R"(],"levels":"ALL"}})"}, c.Names(privateOwn)},
      {"a range and a number",
       {R"({"fileSets":[{"id":[")" + first + "-" + last + R"(",)" + std::to_string(c.party) + "]}]}"},
       "beach.jpg,family.jpg,harbour.jpg,party.jpg"},
      {"a reversed range selects nothing", {R"({"fileSets":[{"id":[")" + last + "-" + first + R"("]}]})"}, ""},
      {"categories AND by default", {R"({"categories":{"id":[)" + QueryHttpIds({c.paris, c.ann}) + "]}}"}, ""},
      {"categories under OR",
       {R"({"categories":{"id":[)" + QueryHttpIds({c.paris, c.ann}) + R"(],"mode":"OR"}})"},
       c.Names(parisOrAnn)},
      {"a collection", {R"({"collections":{"id":[)" + std::to_string(c.kRedPin) + "]}}"}, c.Names(red)},
      {"a timeline node", {R"({"timeline":{"id":[)" + std::to_string(c.year2016) + "]}}"}, c.Names(year2016)},
      {"unknown keywords under AND", {R"({"folders":{"id":[)" + photosId + R"(]},"keywords":["nope","none"]})"}, ""},
      {"keywords and", {R"({"keywords":["Holiday","Sea"],"kwMode":"and"})"}, "beach.jpg"},
      {"keywords by default or",
       {R"({"keywords":["Holiday","Sea","nope"]})"},
       "beach.jpg,family.jpg,harbour.jpg,party.jpg"},
      {"ratings 5 and -1", {R"({"ratingLabel":{"ratings":[5,"-1"]}})"}, c.Names(either)},
      {"a rating that is no number", {R"({"ratingLabel":{"ratings":["many"]}})"}, c.Names(unrated)},
      {"a rating of no collection", {R"({"ratingLabel":{"ratings":[7,-2]}})"}, ""},
      {"a label", {R"({"ratingLabel":{"labels":["Red"]}})"}, "beach.jpg,birthday.jpg"},
      {"no label", {R"({"ratingLabel":{"labels":[""]}})"}, "family.jpg,party.jpg"},
      {"a rating and a label, AND", {R"({"ratingLabel":{"ratings":[5],"labels":["Green"]}})"}, ""},
      {"a rating and a label, or",
       {R"({"ratingLabel":{"ratings":[5],"labels":["Green"],"mode":"or"}})"},
       "beach.jpg,harbour.jpg"},
      {"search alone", {R"({"search":{"filename":{"pattern":"beach"}}})"}, "beach.jpg"},
      {"search inverted",
       {R"({"search":{"invert":true,"filename":{"pattern":"beach"}}})"},
       "birthday.jpg,family.jpg,harbour.jpg,party.jpg"},
      {"search after a criterion looks at its files only",
       {R"({"mode":"OR","folders":{"id":[)" + privateId +
        R"(],"levels":"all"},"search":{"filename":{"pattern":"beach"}}})"},
       "birthday.jpg,family.jpg,party.jpg"},
      {"search after a criterion, AND",
       {R"({"folders":{"id":[)" + privateId + R"(],"levels":"all"},"search":{"filename":{"pattern":"party"}}})"},
       "party.jpg"},
      {"a filter",
       {R"({"filters":[{"tag":"City","elements":["Paris","Rome"]}]})"},
       "beach.jpg,birthday.jpg,family.jpg"},
      {"a filter under AND", {R"({"filters":[{"tag":"City","elements":["Paris","Rome"],"mode":"and"}]})"}, ""},
      {"a filter with the empty element", {R"({"filters":[{"tag":"City","elements":["Paris","",5]}]})"}, "party.jpg"},
      {"two query values: the second's first criterion replaces",
       {R"({"keywords":["Holiday"]})", R"({"folders":{"id":[)" + photosId + "]}}"},
       "beach.jpg,harbour.jpg"},
      {"an ID list", {R"({"fileSets":[{"idlist":"chosen"}]})"}, "birthday.jpg,party.jpg"},
      {"a missing ID list without ids", {R"({"fileSets":[{"idlist":"no such list"}]})"}, ""},
      {"a missing ID list keeps the ids",
       {R"({"fileSets":[{"idlist":"no such list","id":[)" + std::to_string(c.beach) + "]}]}"},
       "beach.jpg"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Asking for the id alone keeps replies small and gives FileNames all it needs.
    QueryParams params{{"fields", "id"}};
    std::string joined;
    // One query passes through unchanged. Two become one value such as
    // {"keywords":["Holiday"]},{"folders":{"id":[7]}}, and the expected result is the folder's
    // files alone, without family and party from the keyword.
    for (const std::string& query : row.queries) joined += (joined.empty() ? "" : ",") + query;
    params.emplace_back("query", joined);
    const testsupport::WebServiceReply reply = admin.Get("/v1/files/query", params);
    // Checks that don't end the test, so one failing row still lets the remaining ones run under
    // their own trace.
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(c.FileNames(reply), row.expected) << reply.body;
  }
}

// Sends the same query through three clients of one server. Since only the session differs, a
// shorter answer for the restricted user must come from its rights and not from the query.
TEST(FilesQueryOverHttp, ARestrictedSessionGetsOnlyItsOwnFilesAndAnAdministratorAll) {
  if (!testsupport::InFreshProcess()) return;
  QueryHttpCatalogue catalogue;
  const QueryHttpCatalogue& c = catalogue;
  testsupport::WebServiceServer server(catalogue);
  ASSERT_TRUE(server.Start()) << server.LogText();
  // The first client never logs in, so its requests go out without a session.
  testsupport::WebServiceClient nobody(server), restricted(server), admin(server);
  ASSERT_EQ(
      restricted.LogIn(testsupport::WebServiceUsers::kRestricted, testsupport::WebServiceUsers::kRestrictedPassword)
          .status,
      200);
  ASSERT_EQ(admin.LogIn(testsupport::WebServiceUsers::kAdmin, testsupport::WebServiceUsers::kAdminPassword).status,
            200);
  // Both sessions store the same two ids under the same name. Storing succeeds for the restricted
  // user too, although family is forbidden to it; the last row then expects only harbour back.
  for (testsupport::WebServiceClient* client : {&restricted, &admin})
    ASSERT_EQ(client->Post("/v1/idlist", {{"name", "mine"}, {"op", "set"}, {"id", QueryHttpIds({c.family, c.harbour})}})
                  .status,
              204);

  // Names the permitted folder along with two private ones, so a single request mixes allowed and
  // forbidden ids.
  const std::string folders = QueryHttpIds({c.photos, c.privateFolder, c.private2016});
  struct Row {
    const char* what;
    std::string query;
    std::string restricted;  // what the restricted user gets
    std::string admin;
  };
  // In each row the restricted column is the administrator's column reduced to beach and harbour.
  // For the keyword row, beach, family and party shrink to beach. Where nothing remains the text
  // is empty and the status is still 200, so a forbidden id looks the same as one that selects no
  // files.
  const Row rows[] = {
      {"folders at every depth", R"({"folders":{"id":[)" + folders + R"(],"levels":"all"}})", "beach.jpg,harbour.jpg",
       "beach.jpg,birthday.jpg,family.jpg,harbour.jpg,party.jpg"},
      {"a forbidden folder", R"({"folders":{"id":[)" + std::to_string(c.privateFolder) + "]}}", "", "family.jpg"},
      {"categories", R"({"mode":"OR","categories":{"id":[)" + QueryHttpIds({c.paris, c.rome}) + R"(],"mode":"OR"}})",
       "beach.jpg", "beach.jpg,birthday.jpg,family.jpg"},
      {"keywords", R"({"keywords":["Holiday"]})", "beach.jpg", "beach.jpg,family.jpg,party.jpg"},
      {"a search", R"({"search":{"filename":{"pattern":"family|party|beach","regexp":true}}})", "beach.jpg",
       "beach.jpg,family.jpg,party.jpg"},
      {"an inverted search", R"({"search":{"invert":true,"filename":{"pattern":"beach"}}})", "harbour.jpg",
       "birthday.jpg,family.jpg,harbour.jpg,party.jpg"},
      {"a filter for files without a value", R"({"filters":[{"tag":"City","elements":[""]}]})", "", "party.jpg"},
      {"file sets naming forbidden ids",
       R"({"fileSets":[{"id":[)" + QueryHttpIds({c.family, c.birthday, c.beach}) + "]}]}", "beach.jpg",
       "beach.jpg,birthday.jpg,family.jpg"},
      {"the session's ID list", R"({"fileSets":[{"idlist":"mine"}]})", "harbour.jpg", "family.jpg,harbour.jpg"},
  };
  // Searched as case-sensitive substrings of the whole body: three file names without their
  // extension, and the private folder's name as it would appear in a path.
  const std::vector<std::string> forbidden{"family", "birthday", "party", "Private"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Name and path are requested so that the search for forbidden names means something; a reply
    // made of ids alone could never contain them.
    const QueryParams params{{"query", row.query}, {"fields", "id,name,path"}};
    const testsupport::WebServiceReply none = nobody.Get("/v1/files/query", params);
    EXPECT_EQ(none.status, 422);
    EXPECT_EQ(none.ErrorCode(), 2000);
    // One top-level member means the error came alone, with no "files" array beside it.
    EXPECT_EQ(none.json.Members().size(), 1u) << none.body;
    const testsupport::WebServiceReply own = restricted.Get("/v1/files/query", params);
    EXPECT_EQ(own.status, 200) << own.body;
    EXPECT_EQ(c.FileNames(own), row.restricted) << own.body;
    // Goes beyond the file list: a forbidden name must not turn up anywhere in the reply, be it in
    // a path or in another member.
    for (const std::string& name : forbidden) EXPECT_EQ(own.body.find(name), std::string::npos) << name;
    // Shows that the query really does reach the forbidden files, without which the restricted
    // user's short answer would prove nothing.
    const testsupport::WebServiceReply all = admin.Get("/v1/files/query", params);
    EXPECT_EQ(all.status, 200) << all.body;
    EXPECT_EQ(c.FileNames(all), row.admin) << all.body;
  }
}
