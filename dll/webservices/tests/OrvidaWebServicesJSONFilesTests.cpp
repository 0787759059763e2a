// File lists built over the fixture catalogue and read back with the JSON
// reader: the fields a request selects and their order, every key compared
// with what the engine, the metadata store and the caches hold; stacks
// hidden and counted; saved filters; sorting by terms, profiles and the
// default, with an order of the caller's own kept; paging at its edges (a
// page number near the 64-bit limit included); labels with and without a
// colour; tag values raw and formatted, one or many, with quotes and
// backslashes in keys and texts; variables with and without braces, and a
// variable that would look beyond the listed file; the error replies of bad
// list options. Then the history of a file: events oldest first with the
// keys asked for, type names, and the names of users, a deleted one empty.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/RKException.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKURI.h"
#include "engine/history/RKFileHistory.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryFile.h"
#include "engine/query/RKQueryManager.h"
#include "engine/query/RKSortDefinition.h"
#include "sq/RKSQLite.h"
#include "webservices/caches/RKWSRelationCache.h"
#include "webservices/http/VXJSONNode.h"
#include "webservices/imagecache/RKWSImageCache.h"
#include "webservices/tests/WebCacheTestSupport.h"
#include "webservices/tests/WebServicesHttpSupport.h"
#include "webservices/tests/WebServicesTestSupport.h"
#include "win32/FileApi.h"
#include "win32/Paths.h"

namespace {

using wstest::Member;
using Params = std::vector<std::pair<CString, std::vector<CString>>>;

// The reader keeps a number as unsigned or as signed. A negative one wraps here, -1 to the largest
// 64-bit value, so callers that expect negative numbers cast the result back to int64_t.
uint64_t FilesNumber(const web::JsonValue& value) {
  return value.GetKind() == web::JsonValue::Kind::Unsigned ? value.Unsigned() : static_cast<uint64_t>(value.Signed());
}

// The member of a record; a failure and a null value when it has none.
const web::JsonValue& FilesAt(const web::JsonValue& object, const std::string& name) {
  // The empty value is static because the function returns a reference: a local one would be gone
  // when the caller reads it. The recorded failure does not stop the test, so several missing
  // members are reported in one run.
  static const web::JsonValue kNone;
  if (const web::JsonValue* member = Member(object, name)) return *member;
  ADD_FAILURE() << "no member " << name;
  return kNone;
}

// A time as the replies write it.
std::string FilesDateText(const COleDateTime& when) {
  // A time that is not valid, or whose year is below 0, is expected as an empty string and not as
  // a row of zeros.
  if (when.GetStatus() != COleDateTime::valid || when.GetYear() < 0) return std::string();
  char text[32];
  // Fixed widths give 19 characters, for example "2020-01-02T03:04:05", without fraction or time
  // zone; the buffer of 32 leaves room for the terminating null.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", when.GetYear(), when.GetMonth(), when.GetDay(),
                when.GetHour(), when.GetMinute(), when.GetSecond());
  return text;
}

// What the builder appended to an empty reply object, and the error reply it
// sent instead, if any.
struct FilesAnswer {
  // The defaults describe a request without an error reply: replies stays 0, and status, code and
  // details are filled from a reply if there was one. A test can therefore compare all of them
  // whatever the outcome.
  bool result = false;
  int replies = 0;
  int status = 0;
  DWORD code = 0;
  std::string message;
  web::JsonValue details;
  std::string body;
  web::JsonValue json;

  // Null when the reply has no "files" member, as after a refusal or for "idlist". The helpers
  // below go through this pointer unchecked, so a test first asserts the result or the pointer.
  const web::JsonValue* Files() const { return Member(json, "files"); }
  std::vector<std::string> Keys(size_t record) const {
    std::vector<std::string> keys;
    // The members are walked in the order they were written, so comparing this vector also checks
    // the order of the keys. An index past the last record throws through at().
    for (const auto& [key, value] : Files()->Elements().at(record).Members()) keys.push_back(key);
    return keys;
  }
  // For replies whose elements are objects with an "id". When "id" is the one field asked for, the
  // elements are plain numbers, and ArrayIds has to be used.
  std::vector<UINT> RecordIds() const {
    std::vector<UINT> ids;
    for (const web::JsonValue& record : Files()->Elements())
      ids.push_back(static_cast<UINT>(FilesNumber(FilesAt(record, "id"))));
    return ids;
  }
  std::vector<UINT> ArrayIds() const {
    std::vector<UINT> ids;
    for (const web::JsonValue& id : Files()->Elements()) ids.push_back(static_cast<UINT>(FilesNumber(id)));
    return ids;
  }
  uint64_t Hidden() const { return FilesNumber(FilesAt(json, "hiddenByStacks")); }
};

// A text that is not valid JSON fails the test and prints the parser's message with the whole
// text; the caller still gets a value back, so the remaining checks run.
web::JsonValue FilesParse(const std::string& text) {
  web::JsonValue value;
  std::string error;
  EXPECT_TRUE(web::ParseJson(text, value, error)) << error << "\n" << text;
  return value;
}

// The tests share one way in: Run hands a request and a list of ids to the service and parses what
// came of it. The catalogue with its service and engine lives in test_, and all_ holds the ids of
// its seven files.
class FileRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    COrvidaWebServices::SSettings settings;
    settings.LogLevel = 50;
    // The cache writes into the catalogue's own folder, so a test finds no cached images from
    // another run.
    settings.CacheFolder = CString(test_.Catalogue().dir.Win(u"webcache").c_str());
    // One size is configured. Requests name it in any case ("large"), while "HUGE" has no entry
    // here and is used as the bad size.
    settings.CacheSizes = {{u"LARGE", 800}};
    Service().Configure(settings);
    // Starting the cache needs the folder and the sizes set by Configure. If it fails, ASSERT ends
    // the set-up and the log text tells why.
    ASSERT_TRUE(Service().Cache(COrvidaWebServices::eCacheImage)->Start()) << test_.Log().Text();
    // Two shapes the edge rules need: a square, where width equals height, and a landscape image
    // larger than the 800 pixel cache size.
    test_.AddFile({u"square.jpg", 500, 500});
    test_.AddFile({u"wide.jpg", 3000, 2000});
    // Taken after both files were added, as their ids do not exist before. Several tests compare a
    // reply with exactly this order.
    all_ = {Id("beach.jpg"), Id("harbour.jpg"), Id("family.jpg"), Id("birthday.jpg"),
            Id("party.jpg"), Id("square.jpg"),  Id("wide.jpg")};
    // No sort definition of the engine's own: only a request orders a list.
    Engine().SetSortDefinitions({}, 0);
  }

  wstest::ProbeService& Service() { return test_.Service(); }
  CRKEngine5& Engine() { return test_.Engine(); }
  UINT Id(const std::string& name) const { return test_.Id(name); }
  // Keeps the order of the names, so the result serves both as a list given in a certain order and
  // as an expected order.
  std::vector<UINT> Ids(const std::vector<std::string>& names) const {
    std::vector<UINT> ids;
    for (const std::string& name : names) ids.push_back(Id(name));
    return ids;
  }
  std::vector<std::string> Names(const std::vector<UINT>& ids) const { return test_.Names(ids); }

  // One request from start to end: parameters in, the builder called on an empty root object, then
  // its result, the error reply and the parsed text collected. keepOrder says that the ids already
  // have an order of the caller's own.
  FilesAnswer Run(const Params& params, const std::vector<UINT>& ids, bool keepOrder = false) {
    wstest::ReplyProbe request(&Service());
    for (const auto& [name, values] : params) request.SetParam(name, values, false);
    // The builder appends its members to this node. It is new for each call, so an error that left
    // something half written shows up as members of answer.json.
    auto root = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
    FilesAnswer answer;
    answer.result = Service().JSONFiles(&request, ids, root, 0, 0, keepOrder);
    answer.replies = request.replies;
    answer.status = request.status;
    answer.code = request.code;
    answer.message = request.message;
    // The details node is written with its name, as a member is.
    if (!request.details.empty()) {
      const web::JsonValue wrapped = FilesParse("{" + request.details + "}");
      if (const web::JsonValue* details = Member(wrapped, "details")) answer.details = *details;
    }
    // The raw text is kept beside the parsed value because spacing, escapes and number formats are
    // lost in parsing, and some tests compare replies byte for byte.
    answer.body = root->AsStringUTF8();
    answer.json = FilesParse(answer.body);
    return answer;
  }

  // A stored sort definition: the file name in the order given.
  void AddSortDefinitions(bool withDefault) {
    // Both definitions live on the stack and are gone when this method returns, yet the tests sort
    // by them afterwards; what the engine sorts by cannot be these two objects.
    CRKSortDefinition byName, byNameDown;
    byName.Data().name = u"By name";
    // A sort key as constructed stands for the file name, ascending, which is what the tests
    // expect of "By name".
    byName.Data().keys = {CRKSortDefinition::SSortKey{}};
    byNameDown.Data().name = u"By name down";
    CRKSortDefinition::SSortKey down;
    down.Order = CRKSortDefinition::eDescending;
    byNameDown.Data().keys = {down};
    // The descending definition is made the default on purpose: a list sorted by the default then
    // cannot be mistaken for one sorted by "By name".
    if (withDefault) byNameDown.Data().flags = CRKSortDefinition::eFlagDefault;
    Engine().SetSortDefinitions({&byName, &byNameDown}, 0);
  }

  // Label, rating and GPS tags are given a slot, by which the service finds them without a request
  // naming the tag. The default of -1 is for tags a request asks for by their key.
  UINT AddTag(const char16_t* group, const char16_t* id, const char16_t* name, int slot = -1) {
    return test_.AddTag(group, id, name, slot);
  }

  // Checks each member of a record against the engine's own answer for the file.
  void ExpectRecordHoldsTheEngineValues(const web::JsonValue& record, const std::string& what) {
    // The record names its own file, so it must contain "id"; the engine is then asked about that
    // file independently of the reply.
    const UINT id = static_cast<UINT>(FilesNumber(FilesAt(record, "id")));
    CRKCatFile5 file;
    ASSERT_EQ(Engine().GetFile(id, &file), testsupport::WebServiceFixture::kEngineOk) << what;
    const CRKCatFile5::SData& p = file.Properties();
    // Width and height are brought to one signed type, as std::max and std::min need both
    // arguments to be of the same type.
    const LONG width = static_cast<LONG>(p.Width), height = static_cast<LONG>(p.Height);
    CRKURI location;
    ASSERT_EQ(Engine().GetFileURI(id, location), testsupport::WebServiceFixture::kEngineOk);
    const GUID ltid = p.Ltid;
    const DATE updated = p.LastUpdated;
    const std::map<std::string, std::string> texts = {
        {"name", wstest::Utf8(p.Name)},
        {"namene", wstest::Utf8(VXFileSystem::GetNameFromFileName(p.Name))},
        {"ext", wstest::Utf8(VXFileSystem::GetExtFromFileName(p.Name))},
        {"fileName", plat::ToPosixPath(location.WindowsPath()).value_or("?")},
        {"ltid", wstest::Utf8(VXGUID::GUIDToString(ltid))},
        {"class", wstest::Utf8(Engine().GetPlugInFileClass(id))},
        {"format", wstest::Utf8(Engine().GetPlugInFileTag(id))},
        {"lastUpdated", FilesDateText(COleDateTime(updated))},
        {"dateTime", FilesDateText(file.GetEffectiveDate())},
    };
    // Held as int64_t so that signed and unsigned properties can share one map; the comparison
    // below casts the JSON number to the same type.
    const std::map<std::string, int64_t> numbers = {
        {"folderId", p.FolderId},
        {"size", static_cast<int64_t>(p.Size)},
        {"crc", p.CRC},
        {"width", width},
        {"height", height},
        {"longEdge", std::max(width, height)},
        {"shortEdge", std::min(width, height)},
        {"bpp", p.Bpp},
    };
    const std::map<std::string, bool> flags = {
        {"offline", !Engine().IsFileOnline(id)},
        {"protected", Engine().CollectionManager().GetFileProtection(id)},
        {"readOnly", !Engine().IsFileMutable(id)},
        {"portrait", width <= height},
    };
    // The loop follows the record's members and not the maps, so a record with two fields is
    // checked for those two. Keys in none of the maps, such as "index", "rating" or "history",
    // pass here without a check and are covered by tests of their own.
    for (const auto& [key, value] : record.Members()) {
      SCOPED_TRACE(what + " " + key);
      if (texts.count(key)) {
        EXPECT_EQ(value.String(), texts.at(key));
      } else if (numbers.count(key)) {
        EXPECT_EQ(static_cast<int64_t>(FilesNumber(value)), numbers.at(key));
      } else if (flags.count(key)) {
        EXPECT_EQ(value.Boolean(), flags.at(key));
      }
    }
  }

  wstest::CacheTestCatalogue test_;
  std::vector<UINT> all_;
};

// The order is that of the reply, not of a request. "labelColor" and "gps" are absent because a
// record without such a value leaves those keys out, and the test that uses this list stores
// neither.
const std::vector<std::string> kFilesEveryKey = {
    "id",       "index",     "folderId", "name",  "namene",     "ext",          "fileName",
    "size",     "crc",       "ltid",     "class", "format",     "lastUpdated",  "dateTime",
    "offline",  "protected", "readOnly", "width", "height",     "longEdge",     "shortEdge",
    "portrait", "bpp",       "rating",   "label", "stackState", "versionState", "history"};

TEST_F(FileRecords, FieldsSelectTheKeysInTheirFixedOrderAndEveryValueIsTheEngines) {
  struct Case {
    const char* what;
    Params params;
    std::vector<std::string> keys;  // of every record
  };
  // In the row with "Name", the unknown spelling is dropped without an error. Because two fields
  // were asked for, the elements are still objects with just an "id", unlike the bare array that
  // "id" alone gives.
  const Case cases[] = {
      {"no fields: every key but the image sizes", {}, kFilesEveryKey},
      {"id and name", {{u"fields", {u"id", u"name"}}}, {"id", "name"}},
      {"the order of the tokens does not matter", {{u"fields", {u"name", u"size", u"id"}}}, {"id", "name", "size"}},
      {"field names are compared with case", {{u"fields", {u"id", u"Name"}}}, {"id"}},
      {"the edges and the orientation",
       {{u"fields", {u"portrait", u"shortedge", u"longedge", u"id"}}},
       {"id", "longEdge", "shortEdge", "portrait"}},
      {"the paths, ids and times",
       {{u"fields", {u"id", u"folderid", u"filename", u"ltid", u"lastupdated", u"datetime", u"namene", u"ext"}}},
       {"id", "folderId", "namene", "ext", "fileName", "ltid", "lastUpdated", "dateTime"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FilesAnswer answer = Run(c.params, all_);
    ASSERT_TRUE(answer.result);
    EXPECT_EQ(answer.replies, 0);
    ASSERT_NE(answer.Files(), nullptr);
    ASSERT_EQ(answer.Files()->Elements().size(), all_.size());
    // Every record is checked, not just the first, so a file whose properties lead to a missing or
    // an extra key would be found.
    for (size_t i = 0; i < all_.size(); ++i) {
      EXPECT_EQ(answer.Keys(i), c.keys) << i;
      if (Member(answer.Files()->Elements()[i], "id"))
        ExpectRecordHoldsTheEngineValues(answer.Files()->Elements()[i], c.what);
    }
    EXPECT_EQ(answer.Hidden(), 0u);
  }
}

TEST_F(FileRecords, ProtectedFilesAreMarkedAsTheProtectionCollectionHoldsThemAtEachRequest) {
  // The two files lie apart in the list, so a mark written to a neighbouring record would be
  // noticed.
  const UINT harbour = Id("harbour.jpg"), wide = Id("wide.jpg");
  struct Step {
    const char* what;
    std::vector<UINT> protect, release;
    std::vector<UINT> expected;
  };
  // The steps build on each other: the second protects harbour and wide, the third releases
  // harbour, and wide must still be marked from the step before.
  const Step steps[] = {
      {"none protected", {}, {}, {}},
      {"two protected", {harbour, wide}, {}, {harbour, wide}},
      {"one given back", {}, {harbour}, {wide}},
  };
  for (const Step& step : steps) {
    // Protection is changed through the engine between requests, without telling the service. A
    // reply that used an earlier state would fail at the next step.
    if (!step.protect.empty()) ASSERT_TRUE(Engine().CollectionManager().SetProtection(step.protect, true, false));
    if (!step.release.empty()) ASSERT_TRUE(Engine().CollectionManager().SetProtection(step.release, false, false));
    // Asked once with the default fields and once with "protected" named, so the mark is checked
    // both in a full record and in a small one.
    for (const Params& params : {Params{}, Params{{u"fields", {u"id", u"protected"}}}}) {
      SCOPED_TRACE(std::string(step.what) + (params.empty() ? ", default fields" : ", two fields"));
      const FilesAnswer answer = Run(params, all_);
      ASSERT_TRUE(answer.result);
      ASSERT_NE(answer.Files(), nullptr);
      std::vector<UINT> marked;
      for (const web::JsonValue& record : answer.Files()->Elements()) {
        if (FilesAt(record, "protected").Boolean())
          marked.push_back(static_cast<UINT>(FilesNumber(FilesAt(record, "id"))));
        ExpectRecordHoldsTheEngineValues(record, step.what);
      }
      // Both sides are sorted because the test is about which files are marked, not about the
      // order of the records.
      std::sort(marked.begin(), marked.end());
      std::vector<UINT> expected = step.expected;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(marked, expected);
    }
  }
}

TEST_F(FileRecords, OnlyIdAnswersABareIdArrayAndAnEmptyListAnEmptyOne) {
  // The ids keep the caller's order here, so the array can be compared with all_ element by
  // element.
  const FilesAnswer ids = Run({{u"fields", {u"id"}}}, all_, true);
  ASSERT_TRUE(ids.result);
  EXPECT_EQ(ids.ArrayIds(), all_);
  EXPECT_EQ(ids.Hidden(), 0u);
  // Looks at the raw text: the array must hold plain numbers, with no object and no "id" key
  // around them.
  EXPECT_EQ(ids.body.find("\"id\""), std::string::npos) << ids.body;
  // An empty list is a success, with a "files" array that exists and holds nothing, whether
  // objects or bare ids were asked for.
  for (const Params& params : {Params{}, Params{{u"fields", {u"id"}}}}) {
    const FilesAnswer empty = Run(params, {});
    ASSERT_TRUE(empty.result);
    EXPECT_TRUE(empty.Files()->Elements().empty()) << empty.body;
    EXPECT_EQ(empty.Hidden(), 0u);
  }
}

TEST_F(FileRecords, AnUnknownIdIsSkippedAndTheIndexStaysConsecutive) {
  // Page 1 of size 3 covers positions 3 to 5: birthday, the unknown 4242 and party. The page is
  // cut before the unknown id drops out, so two records are left and no later file moves up to
  // fill the gap.
  const FilesAnswer answer =
      Run({{u"fields", {u"id", u"index"}}, {u"page", {u"1"}}, {u"pagesize", {u"3"}}},
          {Id("beach.jpg"), Id("harbour.jpg"), Id("family.jpg"), Id("birthday.jpg"), 4242, Id("party.jpg")}, true);
  ASSERT_TRUE(answer.result);
  EXPECT_EQ(answer.RecordIds(), Ids({"birthday.jpg", "party.jpg"}));
  std::vector<uint64_t> indexes;
  for (const web::JsonValue& record : answer.Files()->Elements())
    indexes.push_back(FilesNumber(FilesAt(record, "index")));
  // The index starts at the page's first position and counts the records written: party gets 4,
  // although it stands at position 5 of the given list.
  EXPECT_EQ(indexes, (std::vector<uint64_t>{3, 4}));
}

TEST_F(FileRecords, OnlyIdListStoresThePageAsTheSessionsListAndAnswersItsNameAndSize) {
  const CString token = u"token-of-the-session";
  // A kept list is filed under a session, so the token must belong to a known one before the
  // requests below can succeed.
  Service().AddSession(token, rkws::RoleUser);
  struct Case {
    const char* what;
    Params params;
    std::string name;  // empty: a new GUID
    std::vector<std::string> files;
  };
  // In the first row the sorted names start beach, birthday, family, harbour; page 1 of size 2
  // takes positions 2 and 3, so the stored list holds the page and not all seven files. In the
  // last row page 9 starts at 63, past the end, and an empty list is stored under the name.
  const Case cases[] = {
      {"named by the client, a page of the sorted list",
       {{u"idlistname", {u"picked"}}, {u"sortby", {u"filename"}}, {u"page", {u"1"}}, {u"pagesize", {u"2"}}},
       "picked",
       {"family.jpg", "harbour.jpg"}},
      {"a new name, stacks and filters applied first",
       {{u"sortby", {u"filename-desc"}}},
       "",
       {"wide.jpg", "square.jpg", "party.jpg", "harbour.jpg", "family.jpg", "birthday.jpg", "beach.jpg"}},
      {"an empty list", {{u"idlistname", {u"nothing"}}, {u"page", {u"9"}}, {u"pagesize", {u"7"}}}, "nothing", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Params params = c.params;
    // "idlist" as the field replaces the records altogether: the reply then carries the list's
    // name and size, and no "files" member.
    params.push_back({u"fields", {u"idlist"}});
    params.push_back({u"auth_token", {token}});
    const FilesAnswer answer = Run(params, all_);
    ASSERT_TRUE(answer.result) << answer.message;
    std::vector<std::string> keys;
    for (const auto& [key, value] : answer.json.Members()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"idlist", "idlistSize", "hiddenByStacks"}));
    const std::string name = FilesAt(answer.json, "idlist").String();
    // The 36 characters are the length of a GUID in text form; its value differs with each request
    // and cannot be compared.
    if (c.name.empty())
      EXPECT_EQ(name.size(), 36u) << name;
    else
      EXPECT_EQ(name, c.name);
    EXPECT_EQ(FilesNumber(FilesAt(answer.json, "idlistSize")), c.files.size());
    // Reads the stored list back through token, bar and name, which shows that the name in the
    // reply is the one the list was really filed under.
    EXPECT_EQ(Names(Service().IDList(token + u"|" + CString(plat::FromUtf8(name).c_str()))), c.files);
  }
  // Without a token no list can be made. Here the builder sends the error itself, so the client
  // gets exactly one reply, and nothing is appended to the root object.
  const FilesAnswer anonymous = Run({{u"fields", {u"idlist"}}}, all_);
  EXPECT_FALSE(anonymous.result);
  EXPECT_EQ(anonymous.replies, 1);
  EXPECT_EQ(anonymous.status, 400);
  EXPECT_EQ(anonymous.code, 1100u);
  EXPECT_EQ(FilesAt(anonymous.details, "parameter").String(), "idlist");
  EXPECT_EQ(FilesAt(anonymous.details, "description").String(), "Could not create a new idlist.");
  EXPECT_TRUE(anonymous.json.Members().empty()) << anonymous.body;
}

TEST_F(FileRecords, PagesAtTheirEdges) {
  const std::vector<std::string> byName = {"beach.jpg", "birthday.jpg", "family.jpg", "harbour.jpg",
                                           "party.jpg", "square.jpg",   "wide.jpg"};
  struct Case {
    const char* what;
    // An empty vector means that the parameter is not sent at all, which differs from sending one
    // with an empty or a bad value.
    std::vector<CString> page, pagesize;  // empty: absent
    std::vector<std::string> files;
    uint64_t firstIndex;
  };
  // A page starts at page times size: page 2 of size 3 starts at 6 and holds just the seventh
  // file. Sizes below 1 and sizes that are no number count as 1, so "many" with page 2 gives the
  // third file. Numbers too large for the product must end in an empty page and not in one near
  // the start.
  const Case cases[] = {
      {"page 0 of size 0 gives the first file only", {u"0"}, {u"0"}, {"beach.jpg"}, 0},
      {"a size that is no number counts as 1", {u"2"}, {u"many"}, {"family.jpg"}, 2},
      {"a size of 500000 gives at most 100000 files", {u"0"}, {u"500000"}, byName, 0},
      {"page -3 counts as page 0", {u"-3"}, {u"2"}, {"beach.jpg", "birthday.jpg"}, 0},
      {"the last page is cut at the end", {u"2"}, {u"3"}, {"wide.jpg"}, 6},
      {"a page that starts at the end is empty", {u"7"}, {u"1"}, {}, 0},
      {"a page beyond the end is empty", {u"4"}, {u"3"}, {}, 0},
      {"the largest page number is empty", {u"9223372036854775807"}, {u"100000"}, {}, 0},
      {"a page number past the 64-bit range is empty", {u"99999999999999999999"}, {u"7"}, {}, 0},
      // 7905747460161236407 x 7 is 1 beyond a multiple of 2^64: a start that wraps would be file 1.
      {"a page whose start wraps round 2^64 is empty", {u"7905747460161236407"}, {u"7"}, {}, 0},
      {"no page: every file", {}, {u"2"}, byName, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sorted by name, so the expected files of each page follow from byName. "index" is asked for
    // to show the position in the whole list, not in the page.
    Params params = {{u"fields", {u"id", u"index"}}, {u"sortby", {u"filename"}}};
    if (!c.page.empty()) params.push_back({u"page", c.page});
    if (!c.pagesize.empty()) params.push_back({u"pagesize", c.pagesize});
    const FilesAnswer answer = Run(params, all_);
    ASSERT_TRUE(answer.result);
    EXPECT_EQ(Names(answer.RecordIds()), c.files);
    // A page without files has no first record to look at; the 0 given as its firstIndex in the
    // table is not used.
    if (!c.files.empty()) EXPECT_EQ(FilesNumber(FilesAt(answer.Files()->Elements()[0], "index")), c.firstIndex);
  }
}

TEST_F(FileRecords, APageWithoutItsSizeIsRefusedUnlessTheListIsEmpty) {
  // With no ids the reply is finished before the missing "pagesize" matters, so the same
  // parameters that are refused below succeed here.
  const FilesAnswer empty = Run({{u"page", {u"2"}}}, {});
  EXPECT_TRUE(empty.result);
  EXPECT_EQ(empty.replies, 0);
  EXPECT_TRUE(empty.Files()->Elements().empty());
  const FilesAnswer refused = Run({{u"page", {u"2"}}}, all_);
  EXPECT_FALSE(refused.result);
  EXPECT_EQ(refused.replies, 1);
  EXPECT_EQ(refused.status, 400);
  // A parameter that is missing has code 1103; one whose value is bad has 1102, as in the table of
  // bad options further down.
  EXPECT_EQ(refused.code, 1103u);
  ASSERT_NE(Member(refused.details, "parameter"), nullptr);
  EXPECT_EQ(FilesAt(refused.details, "parameter").String(), "pagesize");
  EXPECT_TRUE(refused.json.Members().empty()) << refused.body;
}

TEST_F(FileRecords, SortTermsProfilesAndTheDefaultOrderTheList) {
  AddSortDefinitions(true);
  // Given in an order that is neither ascending nor descending by name, so each of the three
  // outcomes (sorted up, sorted down, left alone) can be told from the others.
  const std::vector<UINT> given = Ids({"party.jpg", "beach.jpg", "wide.jpg", "family.jpg"});
  struct Case {
    const char* what;
    Params params;
    bool keepOrder;
    std::vector<std::string> files;
  };
  // With keepOrder, only explicit "sortby" terms still sort; a named profile and the default give
  // way to the caller's order. Without it, terms, a profile and the default all take effect, and
  // the default here is the descending definition.
  const Case cases[] = {
      {"terms", {{u"sortby", {u"filename"}}}, false, {"beach.jpg", "family.jpg", "party.jpg", "wide.jpg"}},
      {"terms also over an order of its own",
       {{u"sortby", {u"filename"}}},
       true,
       {"beach.jpg", "family.jpg", "party.jpg", "wide.jpg"}},
      {"DESC in capitals",
       {{u"sortby", {u"filename"}}, {u"sortdir", {u"DESC"}}},
       false,
       {"wide.jpg", "party.jpg", "family.jpg", "beach.jpg"}},
      {"another direction ascends",
       {{u"sortby", {u"filename"}}, {u"sortdir", {u"down"}}},
       false,
       {"beach.jpg", "family.jpg", "party.jpg", "wide.jpg"}},
      {"a profile", {{u"sortprofile", {u"By name"}}}, false, {"beach.jpg", "family.jpg", "party.jpg", "wide.jpg"}},
      {"a known profile keeps an order of its own",
       {{u"sortprofile", {u"By name"}}},
       true,
       {"party.jpg", "beach.jpg", "wide.jpg", "family.jpg"}},
      {"the default", {}, false, {"wide.jpg", "party.jpg", "family.jpg", "beach.jpg"}},
      {"no default for an order of its own", {}, true, {"party.jpg", "beach.jpg", "wide.jpg", "family.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Params params = c.params;
    params.push_back({u"fields", {u"id", u"name"}});
    const FilesAnswer answer = Run(params, given, c.keepOrder);
    ASSERT_TRUE(answer.result);
    EXPECT_EQ(Names(answer.RecordIds()), c.files);
  }
  // With all definitions taken away, a request without any sort parameter has nothing to sort by,
  // and the list must come back as given although keepOrder is false.
  Engine().SetSortDefinitions({}, 0);
  const FilesAnswer unsorted = Run({{u"fields", {u"id"}}}, given);
  EXPECT_EQ(unsorted.ArrayIds(), given) << "without a default the order stays";
}

TEST_F(FileRecords, BadListOptionsAreAnsweredWithTheirDetailsAndNothingElse) {
  // The definitions are present but none is the default, so a request for an unknown profile
  // cannot be confused with one that finds no profiles at all.
  AddSortDefinitions(false);
  struct Case {
    const char* what;
    Params params;
    bool keepOrder;
    DWORD code;
    std::string parameter, description;
  };
  // Each row has exactly one bad option. The unknown term stands behind a good one, and the
  // unknown profile is refused also with keepOrder, where a known profile would have had no effect
  // on the order.
  const Case cases[] = {
      {"an unknown filter",
       {{u"filters", {u"No such filter"}}},
       false,
       1102,
       "filters",
       "One or more of the specified filters don't exist or are invalid."},
      {"an unknown sort term",
       {{u"sortby", {u"filename", u"colour"}}},
       false,
       1102,
       "sortby",
       "One or more sort critzeria are unknown."},
      {"an unknown profile",
       {{u"sortprofile", {u"Nowhere"}}},
       false,
       1102,
       "sortprofile",
       "The sortprofile parameter must specifiy a valid sort profile or the special Custom sort profile."},
      {"an unknown profile over an order of its own",
       {{u"sortprofile", {u"Nowhere"}}},
       true,
       1102,
       "sortprofile",
       "The sortprofile parameter must specifiy a valid sort profile or the special Custom sort profile."},
      {"a page without its size",
       {{u"page", {u"0"}}},
       false,
       1103,
       "pagesize",
       "If the pagenum parameter is used, the pagesize parameter must also be specified."},
      {"an unknown tag",
       {{u"tagX", {u"no\\such\\tag\\0"}}},
       false,
       1102,
       "tag specifiers",
       "One or more tag specifiers refer to unknown or invalid tags."},
      {"image sizes without a valid size",
       {{u"fields", {u"id", u"imagewidth"}}, {u"imagesize", {u"HUGE"}}},
       false,
       1102,
       "imagesize",
       ""},
      {"image sizes without a size", {{u"fields", {u"imageheight"}}}, false, 1102, "imagesize", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FilesAnswer answer = Run(c.params, all_, c.keepOrder);
    EXPECT_FALSE(answer.result);
    EXPECT_EQ(answer.replies, 1);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.code, c.code);
    ASSERT_NE(Member(answer.details, "parameter"), nullptr);
    EXPECT_EQ(FilesAt(answer.details, "parameter").String(), c.parameter);
    // An empty description in the table means that the text is not compared; the parameter's name
    // and the code are still checked.
    if (!c.description.empty()) EXPECT_EQ(FilesAt(answer.details, "description").String(), c.description);
    // The check also covers options that are looked at late, such as the tag and the image size:
    // no part of a record may be left in the root object after a refusal.
    EXPECT_TRUE(answer.json.Members().empty()) << answer.body;
  }
}

TEST_F(FileRecords, SavedFiltersNarrowTheList) {
  CRKQueryManager& manager = *Engine().QueryManager();
  CRKQueryStack none;
  // Storing an empty stack first takes away the saved queries the catalogue came with, so the name
  // "With r" can refer to one query only.
  ASSERT_TRUE(manager.StoreQueries(none));
  CRKQuery query(&manager);
  query.Name() = u"With r";
  CRKQueryFileName::SParams params;
  params.Mode = CRKQueryBase::eOpContains;
  params.Pattern = u"r";
  // GetQuery returns the part by its type number as a base pointer; the cast is right because the
  // same number, eQueryFileName, belongs to this class. The two have to be changed together.
  static_cast<CRKQueryFileName*>(query.GetQuery(CRKQueryBase::eQueryFileName))->SetParams(params);
  query.EnableQuery(CRKQueryBase::eQueryFileName, true);
  ASSERT_TRUE(manager.AddQuery(&query, 0));
  const FilesAnswer answer = Run({{u"fields", {u"id"}}, {u"filters", {u"With r"}}}, all_, true);
  ASSERT_TRUE(answer.result);
  std::vector<UINT> left = answer.ArrayIds();
  // Sorted by id, as the test is about which files pass: harbour, birthday, party and square
  // contain an "r", while beach, family and wide do not.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, test_.Ids({"harbour.jpg", "birthday.jpg", "party.jpg", "square.jpg"}));
}

TEST_F(FileRecords, RemoveStackedHidesWhatCollapsedStacksHideAndCountsIt) {
  CRKRelationManager& relations = Engine().RelationManager();
  SRelationDef def;
  def.Name = u"Versions";
  def.Type = eRelationVersion;
  def.Flags = SRelationDef::eFlagEnabled;
  ASSERT_TRUE(relations.AddDef(def));
  // Beach becomes the master and harbour its version. Closing the version stack in the next line
  // is what makes harbour a hidden file.
  ASSERT_TRUE(relations.CreateManualRelation(Id("beach.jpg"), Id("harbour.jpg"), def.Oid));
  ASSERT_TRUE(relations.StackExpand(std::vector<UINT>{Id("beach.jpg")}, eRelationVersion, false));
  UINT stack = 0;
  // Family is the top of the stack and birthday its other element, so once the stack is closed
  // birthday is hidden and family stays visible.
  ASSERT_TRUE(relations.StackStackFiles({Id("family.jpg"), Id("birthday.jpg")}, Id("family.jpg"), &stack));
  ASSERT_TRUE(relations.StackExpand(stack, eRelationStack, false));

  // The hidden files stand at positions 1 and 2, between files that stay. Taking them out must
  // leave party, family, beach in that order and count 2.
  const std::vector<UINT> given = Ids({"party.jpg", "birthday.jpg", "harbour.jpg", "family.jpg", "beach.jpg"});
  const FilesAnswer kept =
      Run({{u"removestacked", {u"true"}}, {u"fields", {u"id", u"stackstate", u"versionstate"}}}, given, true);
  ASSERT_TRUE(kept.result);
  EXPECT_EQ(Names(kept.RecordIds()), (std::vector<std::string>{"party.jpg", "family.jpg", "beach.jpg"}));
  EXPECT_EQ(kept.Hidden(), 2u);
  auto* cache = static_cast<CRKWSRelationCache*>(Service().Cache(COrvidaWebServices::eCacheRelation));
  for (const web::JsonValue& record : kept.Files()->Elements()) {
    const UINT id = static_cast<UINT>(FilesNumber(FilesAt(record, "id")));
    const auto data = cache->GetData(id);
    ASSERT_NE(data, nullptr);
    // The bit 0x400 is added to the version word when the file is a master (bit 1 of
    // VersionStatus) and its stack is not open (bit 1 of Flags is clear). A VersionStatus of 1 on
    // a closed master is thus written as 0x401.
    const bool collapsedMaster = (data->VersionStatus & 1) != 0 && (data->Flags & 1) == 0;
    EXPECT_EQ(FilesNumber(FilesAt(record, "stackState")), data->StackStatus) << Names({id})[0];
    EXPECT_EQ(FilesNumber(FilesAt(record, "versionState")), data->VersionStatus + (collapsedMaster ? 0x400u : 0u))
        << Names({id})[0];
  }
  // Element 2 is beach, the last file left in the list. The fixed bits are tested here as well, so
  // the comparison above cannot pass merely because the cache holds zeros.
  const UINT beachVersion = static_cast<UINT>(FilesNumber(FilesAt(kept.Files()->Elements()[2], "versionState")));
  EXPECT_EQ(beachVersion & 0x401u, 0x401u) << "a master whose version stack is closed";
  EXPECT_EQ(FilesNumber(FilesAt(kept.Files()->Elements()[1], "stackState")) & 0x6u, 0x6u) << "the collapsed top";

  // "yes" turns the option on just as "true" does. The bare id array goes through the same removal
  // and reports the same count.
  const FilesAnswer bare = Run({{u"removestacked", {u"yes"}}, {u"fields", {u"id"}}}, given, true);
  EXPECT_EQ(Names(bare.ArrayIds()), (std::vector<std::string>{"party.jpg", "family.jpg", "beach.jpg"}));
  EXPECT_EQ(bare.Hidden(), 2u) << "the id array counts what it hid too";
  const FilesAnswer all = Run({{u"removestacked", {u"false"}}, {u"fields", {u"id"}}}, given, true);
  EXPECT_EQ(all.ArrayIds(), given);
  EXPECT_EQ(all.Hidden(), 0u);
}

TEST_F(FileRecords, LabelsRatingsAndGPSComeFromTheStore) {
  const UINT label = AddTag(u"XMP::xmp", u"Label", u"Label", mbslot::kLabel);
  const UINT rating = AddTag(u"XMP::xmp", u"Rating", u"Rating", mbslot::kRating);
  const UINT latitude = AddTag(u"Composite", u"GPSLatitude", u"GPS Latitude", mbslot::kGPSLatitude);
  const UINT longitude = AddTag(u"Composite", u"GPSLongitude", u"GPS Longitude", mbslot::kGPSLongitude);
  const UINT altitude = AddTag(u"Composite", u"GPSAltitude", u"GPS Altitude", mbslot::kGPSAltitude);
  // COLORREF holds red in its lowest byte, so 0x000000FF is written as "#ff0000". The second "Red"
  // is blue and must not win: the first definition of a name counts. The last value tells whether
  // the colour is used, which keeps Grey without one.
  Engine().XMPSetLabelDefs(
      {{u"Red", COLORREF(0x000000FF), 1}, {u"Grey", COLORREF(0x00808080), 0}, {u"Red", COLORREF(0x00FF0000), 1}});
  test_.AddValue("beach.jpg", label, u"Red");
  test_.AddValue("harbour.jpg", label, u"Purple");
  test_.AddValue("family.jpg", label, u"Grey");
  test_.AddValue("birthday.jpg", label, u"red");
  // A rating is written as a whole number with its fraction cut off, so 3.7 is expected as 3 and
  // not as 4.
  test_.AddValue("beach.jpg", rating, u"3.7");
  test_.AddValue("beach.jpg", latitude, u"48.8566", u"48.8566");
  test_.AddValue("beach.jpg", longitude, u"2.3522", u"2.3522");
  test_.AddValue("beach.jpg", altitude, u"35", u"35");

  const FilesAnswer answer = Run({{u"fields", {u"id", u"rating", u"label", u"labelcolor", u"gps"}}},
                                 Ids({"beach.jpg", "harbour.jpg", "family.jpg", "birthday.jpg", "party.jpg"}), true);
  ASSERT_TRUE(answer.result);
  const auto& records = answer.Files()->Elements();
  ASSERT_EQ(records.size(), 5u);
  struct Expected {
    std::vector<std::string> keys;
    int64_t rating;
    std::string label, color;
  };
  // Rating and label are present in every record, as 0 and an empty text when nothing is stored.
  // "labelColor" and "gps" are left out when there is no value, so the key lists differ from file
  // to file.
  const Expected expected[] = {
      {{"id", "rating", "label", "labelColor", "gps"}, 3, "Red", "#ff0000"},
      {{"id", "rating", "label"}, 0, "Purple", ""},  // no definition of that name
      {{"id", "rating", "label"}, 0, "Grey", ""},    // a definition whose colour is not used
      {{"id", "rating", "label"}, 0, "red", ""},     // names compare with case
      {{"id", "rating", "label"}, 0, "", ""},
  };
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(answer.Keys(i), expected[i].keys);
    EXPECT_EQ(static_cast<int64_t>(FilesNumber(FilesAt(records[i], "rating"))), expected[i].rating);
    EXPECT_EQ(FilesAt(records[i], "label").String(), expected[i].label);
    if (!expected[i].color.empty()) EXPECT_EQ(FilesAt(records[i], "labelColor").String(), expected[i].color);
  }
  const web::JsonValue& gps = FilesAt(records[0], "gps");
  EXPECT_DOUBLE_EQ(FilesAt(gps, "lat").Double(), 48.8566);
  EXPECT_DOUBLE_EQ(FilesAt(gps, "lon").Double(), 2.3522);
  EXPECT_DOUBLE_EQ(FilesAt(gps, "alt").Double(), 35.0);
  // Checks the digits in the text: the coordinate must be written as 48.8566, not with the long
  // tail a double can have when printed with full precision.
  EXPECT_NE(answer.body.find("\"lat\" : 48.8566"), std::string::npos) << answer.body;
}

TEST_F(FileRecords, ImageSizesComeFromTheImageCacheAndASquareIsPortrait) {
  // The size is asked for as "large" although it is configured as "LARGE", so the name must be
  // found without regard to case.
  const FilesAnswer answer =
      Run({{u"fields", {u"id", u"portrait", u"longedge", u"shortedge", u"imagewidth", u"imageheight"}},
           {u"imagesize", {u"large"}}},
          Ids({"wide.jpg", "square.jpg"}), true);
  ASSERT_TRUE(answer.result) << answer.message;
  const auto& records = answer.Files()->Elements();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(FilesNumber(FilesAt(records[0], "imageWidth")), 800u);
  // The long edge of 3000 becomes 800, and 2000 x 800 / 3000 = 533.3 is cut to 533.
  EXPECT_EQ(FilesNumber(FilesAt(records[0], "imageHeight")), 533u);
  EXPECT_FALSE(FilesAt(records[0], "portrait").Boolean());
  EXPECT_TRUE(FilesAt(records[1], "portrait").Boolean());
  EXPECT_EQ(FilesNumber(FilesAt(records[1], "longEdge")), 500u);
  EXPECT_EQ(FilesNumber(FilesAt(records[1], "shortEdge")), 500u);
  auto* images = static_cast<CRKWSImageCache*>(Service().Cache(COrvidaWebServices::eCacheImage));
  // For the square, smaller than the configured size, the expected values are taken from the image
  // cache itself. The test thus holds the reply to whatever the cache reports, without fixing how
  // small images are treated.
  SImageSize size;
  size.Type = SImageSize::eLongEdge;
  size.Size = 800;
  LONG width = 0, height = 0;
  ASSERT_TRUE(images->GetImageDimensions(Id("square.jpg"), CString(), size, width, height, true));
  EXPECT_EQ(static_cast<LONG>(FilesNumber(FilesAt(records[1], "imageWidth"))), width);
  EXPECT_EQ(static_cast<LONG>(FilesNumber(FilesAt(records[1], "imageHeight"))), height);

  const FilesAnswer onlyWidth =
      Run({{u"fields", {u"id", u"imagewidth"}}, {u"imagesize", {u"large"}}}, Ids({"wide.jpg"}), true);
  // Asking for one of the two dimensions must not bring in the other, although both come from a
  // single look-up.
  EXPECT_EQ(onlyWidth.Keys(0), (std::vector<std::string>{"id", "imageWidth"}));
}

TEST_F(FileRecords, TagValuesAreWrittenRawOrFormattedOneOrManyEscapedOnce) {
  const UINT subject = AddTag(u"XMP::dc", u"subject", u"Subject");
  // The third argument is the formatted text and the fourth the raw one. Beach gets two values,
  // harbour one with characters JSON must escape, and family none.
  test_.AddValue("beach.jpg", subject, u"Sea", u"sea-raw");
  test_.AddValue("beach.jpg", subject, u"Sand", u"sand-raw");
  test_.AddValue("harbour.jpg", subject, u"Say \"hi\" \\ there", u"say-raw");
  const CString key = u"XMP::dc\\subject\\Subject\\0";
  // The prefix chooses the form, "tag" for the formatted text and "rtag" for the raw one, and the
  // rest of the parameter's name becomes the key in the record. One tag can therefore appear three
  // times under different keys.
  const FilesAnswer answer =
      Run({{u"fields", {u"id", u"name"}}, {u"tagSubject", {key}}, {u"rtagRawSubject", {key}}, {u"tagQ\"uo\\te", {key}}},
          Ids({"beach.jpg", "harbour.jpg", "family.jpg"}), true);
  ASSERT_TRUE(answer.result);
  ASSERT_EQ(answer.Files()->Elements().size(), 3u) << answer.body;
  // Tag members in the order of their parameter names (ordinal).
  const std::vector<std::string> keys = {"id", "name", "RawSubject", "Q\"uo\\te", "Subject"};
  // A single text is marked with a leading "=", so a plain string and an array of one element do
  // not compare as equal. One value must be a string, two an array, and none an empty string.
  const auto texts = [](const web::JsonValue& value) {
    std::vector<std::string> out;
    if (value.GetKind() == web::JsonValue::Kind::String) return std::vector<std::string>{"=" + value.String()};
    for (const web::JsonValue& element : value.Elements()) out.push_back(element.String());
    return out;
  };
  struct Expected {
    std::vector<std::string> formatted, raw;
  };
  const Expected expected[] = {
      {{"Sea", "Sand"}, {"sea-raw", "sand-raw"}},
      {{"=Say \"hi\" \\ there"}, {"=say-raw"}},
      {{"="}, {"="}},
  };
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const web::JsonValue& record = answer.Files()->Elements()[i];
    EXPECT_EQ(answer.Keys(i), keys);
    EXPECT_EQ(texts(FilesAt(record, "Subject")), expected[i].formatted);
    EXPECT_EQ(texts(FilesAt(record, "Q\"uo\\te")), expected[i].formatted);
    EXPECT_EQ(texts(FilesAt(record, "RawSubject")), expected[i].raw);
  }
  // Reading the JSON back would hide a wrong escape that happens to parse, so the raw text is
  // searched for each quote and backslash escaped exactly once, in the key and in the value.
  EXPECT_NE(answer.body.find("\"Q\\\"uo\\\\te\" : \"Say \\\"hi\\\" \\\\ there\""), std::string::npos) << answer.body;
}

TEST_F(FileRecords, StoredValuesThatCannotBeReadLeaveTheirKeysEmptyAndTheTagKeysOut) {
  const UINT subject = AddTag(u"XMP::dc", u"subject", u"Subject");
  const UINT label = AddTag(u"XMP::xmp", u"Label", u"Label", mbslot::kLabel);
  test_.AddValue("beach.jpg", subject, u"Sea");
  test_.AddValue("beach.jpg", label, u"Red");
  CRKSQLite::CStatement rename(&Engine().DB());
  // With the table renamed, the read of the page's stored values fails inside the database, while
  // the file records themselves can still be read.
  ASSERT_EQ(rename.Prepare(u"ALTER TABLE md_tag_data RENAME TO md_tag_data_gone"), 0);
  ASSERT_EQ(rename.Execute(), 0);
  test_.Log().New();  // only what this request logs is read below
  const FilesAnswer answer =
      Run({{u"fields", {u"id", u"label", u"rating", u"gps"}}, {u"tagSubject", {u"XMP::dc\\subject\\Subject\\0"}}},
          Ids({"beach.jpg", "harbour.jpg"}), true);
  // The failure costs the values, not the reply: the request succeeds, rating and label show their
  // empty values, and the "Subject" and "gps" keys are missing.
  ASSERT_TRUE(answer.result) << answer.message;
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(answer.Keys(i), (std::vector<std::string>{"id", "rating", "label"}));
    EXPECT_EQ(FilesAt(answer.Files()->Elements()[i], "label").String(), "");
    EXPECT_EQ(FilesNumber(FilesAt(answer.Files()->Elements()[i], "rating")), 0u);
  }
  EXPECT_NE(test_.Log().New().find("Failed to retrieve metadata for oid list."), std::string::npos);
}

TEST_F(FileRecords, VariablesAreExpandedPerFileAndOneThatLooksBeyondTheFileIsLeftOut) {
  // Three kinds of variable are mixed: text without braces, one that the file's properties can
  // answer, and two that ask for a cache file. The last shows that neither text before the brace
  // nor another spelling by case makes a difference.
  const FilesAnswer answer = Run({{u"fields", {u"id", u"size"}},
                                  {u"varPlain", {u"no braces here"}},
                                  {u"VARname", {u"<{File.Name}>"}},
                                  {u"varCache", {u"{File.CacheFileName}"}},
                                  {u"varImageCache", {u"x{Image.cachefilename}"}}},
                                 Ids({"beach.jpg", "party.jpg"}), true);
  ASSERT_TRUE(answer.result);
  const char* names[] = {"beach", "party"};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(names[i]);
    const web::JsonValue& record = answer.Files()->Elements()[i];
    // The two cache variables leave no key at all, not an empty value, and do not disturb the
    // others. "VARname" yields "name": the prefix is found in any case and the rest is kept as
    // written.
    EXPECT_EQ(answer.Keys(i), (std::vector<std::string>{"id", "size", "Plain", "name"}));
    EXPECT_EQ(FilesAt(record, "Plain").String(), "no braces here");
    // File.Name stands for the name without its extension, so beach.jpg gives "<beach>".
    EXPECT_EQ(FilesAt(record, "name").String(), std::string("<") + names[i] + ">");
  }
  // The values are escaped for markup unless the request says otherwise; the template's own text is not.
  test_.AddFile({u"rock&roll.jpg", 10, 10});
  // The null flag means that the parameter is not sent, and must act like "true". Just the
  // inserted value is escaped: the "&" of the name becomes "&amp;", while the angle brackets of
  // the template stay.
  for (const auto& [flag, expected] : {std::pair<const char16_t*, const char*>{u"true", "<rock&amp;roll>"},
                                       {u"false", "<rock&roll>"},
                                       {nullptr, "<rock&amp;roll>"}}) {
    Params params = {{u"fields", {u"id", u"size"}}, {u"varName", {u"<{File.Name}>"}}};
    if (flag) params.push_back({u"escapevariables", {flag}});
    const FilesAnswer escaped = Run(params, Ids({"rock&roll.jpg"}), true);
    EXPECT_EQ(FilesAt(escaped.Files()->Elements().at(0), "Name").String(), expected)
        << (flag ? wstest::Utf8(flag) : "absent");
  }
}

// An image cache whose size look-up fails the way an engine read can: by throwing.
class FilesThrowingImageCache : public CRKWSImageCache {
 public:
  using CRKWSImageCache::CRKWSImageCache;
  // The signature has to match the base method, which override enforces; otherwise the request
  // would reach the real look-up and succeed. The method is called when a request asks for an
  // image width or height.
  bool GetImageDimensions(UINT, const CString&, const SImageSize&, LONG&, LONG&, bool) override {
    throw CRKException(10000, 0, u"test", __LINE__, true);
  }
};

TEST_F(FileRecords, AnythingThrownWhileRecordsAreBuiltIsAnInternalErrorWithNothingElse) {
  // From here on the service's image cache is the throwing one, so the request fails in the middle
  // of a record, after "id" and "name" were asked for too.
  Service().PutCache(COrvidaWebServices::eCacheImage, std::make_unique<FilesThrowingImageCache>(&Service()));
  test_.Log().New();  // only what this request logs is read below
  const FilesAnswer answer =
      Run({{u"fields", {u"id", u"name", u"imagewidth"}}, {u"imagesize", {u"large"}}, {u"varName", {u"{File.Name}"}}},
          all_, true);
  EXPECT_FALSE(answer.result);
  EXPECT_EQ(answer.replies, 1);
  EXPECT_EQ(answer.status, 400);
  EXPECT_EQ(answer.code, 1100u);
  // The client gets the general message without details, while the place of the failure goes to
  // the log.
  EXPECT_EQ(answer.message, "Internal error.");
  EXPECT_TRUE(answer.details.Members().empty()) << "no details";
  // Records begun before the exception must not reach the root object, or the client's reply would
  // mix an error with part of a list.
  EXPECT_TRUE(answer.json.Members().empty()) << answer.body;
  EXPECT_NE(test_.Log().New().find("OrvidaWebServicesJSONFiles.cpp"), std::string::npos) << "logged with its place";
  // The next request on the same service is answered as usual.
  Service().PutCache(COrvidaWebServices::eCacheImage, std::make_unique<CRKWSImageCache>(&Service()));
  // Shows that the exception left nothing behind in the service, such as a lock or a half-used
  // statement, that would spoil the next request.
  const FilesAnswer next = Run({{u"fields", {u"id", u"name"}}, {u"varName", {u"{File.Name}"}}}, all_, true);
  EXPECT_TRUE(next.result);
  EXPECT_EQ(next.RecordIds(), all_);
}

// Adds events and users to the catalogue of the base fixture. The name History has two uses:
// without arguments it is the engine's event store, with a file and parameters it runs a request
// for that file's history.
class FileHistoryRecords : public FileRecords {
 protected:
  CRKFileHistory& History() { return *Engine().FileHistory(); }
  // The file's stored events, the ones its cataloguing left included.
  std::vector<CRKFileHistoryEvent> Stored(UINT file) {
    std::vector<CRKFileHistoryEvent> events;
    // EXPECT is used because the method returns a value: GoogleTest's ASSERT macros return without
    // one and compile in void functions only.
    EXPECT_TRUE(History().GetHistory(file, events, false, nullptr));
    return events;
  }
  void Append(UINT file, CRKFileHistoryEvent::EType type, __int64 user, const char16_t* title, const char16_t* text,
              UINT second, const COleDateTime& when) {
    CRKFileHistoryEvent event(file, type, 0, second, text, title, user);
    // The time is set after construction, so the tests decide the order of the events and do not
    // depend on the clock.
    event.Data().ts = when;
    ASSERT_TRUE(History().AppendHistory(&event, true));
  }
  __int64 AddUser(const char16_t* name) {
    // The user is written with plain SQL and then read back through the engine, which gives the
    // row id that events refer to.
    CRKSQLite::CStatement insert(&Engine().DB());
    EXPECT_EQ(insert.Prepare(u"INSERT INTO user (name, password) VALUES (?1, '')"), 0);
    insert.BindString(1, name);
    EXPECT_EQ(insert.Execute(), 0);
    CRKEngine5::SUserInfo user;
    EXPECT_TRUE(Engine().GetUser(CString(name), user));
    return user.rowid;
  }
  // Removes the user's row and leaves the events that carry its id, which is how a test gets an
  // event of a user who no longer exists.
  void DeleteUser(__int64 id) {
    CRKSQLite::CStatement remove(&Engine().DB());
    ASSERT_EQ(remove.Prepare(u"DELETE FROM user WHERE rowid = ?1"), 0);
    remove.BindInt(1, id);
    ASSERT_EQ(remove.Execute(), 0);
  }
  // Two events of ann's for harbour.jpg, one of the catalogue's user for
  // party.jpg; the label Red (with a colour) on beach.jpg, Grey (without a
  // definition) on family.jpg; ratings on beach.jpg and wide.jpg.
  void AddHistoriesLabelsAndRatings() {
    History().Flush(false);
    const __int64 ann = AddUser(u"ann");
    Append(Id("harbour.jpg"), CRKFileHistoryEvent::eUserDefined, ann, u"one", u"text", 7,
           COleDateTime(2020, 1, 2, 3, 4, 5));
    // The same second as the event before it: events of one file with equal times must come out in
    // a stable order for the byte comparisons that use this data.
    Append(Id("harbour.jpg"), CRKFileHistoryEvent::eMoved, ann, u"two", u"", 0, COleDateTime(2020, 1, 2, 3, 4, 5));
    Append(Id("party.jpg"), CRKFileHistoryEvent::eEdited, 0, u"", u"", 0, COleDateTime(2021, 5, 6, 7, 8, 9));
    const UINT label = AddTag(u"XMP::xmp", u"Label", u"Label", mbslot::kLabel);
    const UINT rating = AddTag(u"XMP::xmp", u"Rating", u"Rating", mbslot::kRating);
    Engine().XMPSetLabelDefs({{u"Red", COLORREF(0x000000FF), 1}});
    test_.AddValue("beach.jpg", label, u"Red");
    test_.AddValue("family.jpg", label, u"Grey");
    test_.AddValue("beach.jpg", rating, u"4");
    test_.AddValue("wide.jpg", rating, u"2");
  }
  FilesAnswer History(UINT file, const Params& params) {
    Params all = params;
    // Works on a copy of the parameters, so a test can pass the same set again without collecting
    // a second "fields" entry.
    all.push_back({u"fields", {u"id", u"history"}});
    return Run(all, {file}, true);
  }
};

TEST_F(FileHistoryRecords, EventsComeOldestFirstWithTypeNamesAndUserNames) {
  History().Flush(false);
  const UINT file = Id("harbour.jpg");
  const __int64 ann = AddUser(u"ann");
  // This user writes one event and is deleted before the request, so the event's user id no longer
  // leads to a name.
  const __int64 gone = AddUser(u"gone");
  Append(file, CRKFileHistoryEvent::eUserDefined, ann, u"Title \"one\"", u"text one", 7,
         COleDateTime(2020, 1, 2, 3, 4, 5));
  // The type 3 has no name in the service; the cast makes an event whose "name" has to be written
  // as "unknown".
  Append(file, static_cast<CRKFileHistoryEvent::EType>(3), gone, u"", u"", 0, COleDateTime(2020, 1, 3, 0, 0, 0));
  Append(file, CRKFileHistoryEvent::eMoved, ann, u"moved", u"", 9, COleDateTime(2020, 1, 4, 0, 0, 0));
  DeleteUser(gone);

  const std::vector<CRKFileHistoryEvent> stored = Stored(file);
  // At least three and not exactly three, because cataloguing the file may have stored an event
  // too. The reply is compared with whatever the store holds.
  ASSERT_GE(stored.size(), 3u);
  const FilesAnswer answer = History(file, {});
  ASSERT_TRUE(answer.result);
  const web::JsonValue& history = FilesAt(answer.Files()->Elements()[0], "history");
  ASSERT_EQ(history.Elements().size(), stored.size()) << answer.body;
  const std::map<int, std::string> names = {{1, "added"}, {20, "moved"}, {1000, "user-defined event"}, {3, "unknown"}};
  for (size_t i = 0; i < stored.size(); ++i) {
    SCOPED_TRACE(i);
    const CRKFileHistoryEvent::SData& data = stored[i].Data();
    const web::JsonValue& element = history.Elements()[i];
    // Each array element is an object with the single member "event", and the event's keys are one
    // level below it.
    ASSERT_EQ(element.Members().size(), 1u);
    EXPECT_EQ(element.Members()[0].first, "event");
    const web::JsonValue& event = FilesAt(element, "event");
    std::vector<std::string> keys;
    for (const auto& [key, value] : event.Members()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "name", "id", "id2", "dateTime", "title", "text", "user"}));
    EXPECT_EQ(static_cast<int>(FilesNumber(FilesAt(event, "type"))), static_cast<int>(data.type));
    // A type missing from the map is passed over here; its number and its other members are still
    // compared with the stored event.
    if (names.count(data.type)) EXPECT_EQ(FilesAt(event, "name").String(), names.at(data.type));
    EXPECT_EQ(FilesNumber(FilesAt(event, "id")), data.oid);
    EXPECT_EQ(FilesNumber(FilesAt(event, "id2")), data.oid2);
    EXPECT_EQ(FilesAt(event, "dateTime").String(), FilesDateText(data.ts));
    EXPECT_EQ(FilesAt(event, "title").String(), wstest::Utf8(data.title));
    EXPECT_EQ(FilesAt(event, "text").String(), wstest::Utf8(data.tdata));
    CRKEngine5::SUserInfo user;
    // The expected name comes from the engine for each event. A user id that is not found gives an
    // empty text, not a missing key.
    EXPECT_EQ(FilesAt(event, "user").String(), Engine().GetUser(data.userid, user) ? wstest::Utf8(user.name) : "");
  }
  // The cataloguing's own event is the newest; the three written here come first.
  const auto byType = [&history](int type) -> const web::JsonValue& {
    for (const web::JsonValue& element : history.Elements())
      if (static_cast<int>(FilesNumber(FilesAt(FilesAt(element, "event"), "type"))) == type)
        return FilesAt(element, "event");
    // Reached when no event has the type. The array is returned just to have a valid reference;
    // the failure has already been recorded.
    ADD_FAILURE() << type;
    return history;
  };
  const web::JsonValue& defined = byType(1000);
  EXPECT_EQ(FilesAt(defined, "name").String(), "user-defined event");
  EXPECT_EQ(FilesAt(defined, "user").String(), "ann");
  EXPECT_EQ(FilesAt(defined, "title").String(), "Title \"one\"");
  EXPECT_EQ(FilesAt(defined, "dateTime").String(), "2020-01-02T03:04:05");
  EXPECT_EQ(FilesNumber(FilesAt(defined, "id2")), 7u);
  const web::JsonValue& unknown = byType(3);
  EXPECT_EQ(FilesAt(unknown, "name").String(), "unknown");
  EXPECT_EQ(FilesAt(unknown, "user").String(), "") << "a deleted user";
  EXPECT_EQ(FilesAt(byType(20), "name").String(), "moved");
  EXPECT_EQ(FilesAt(byType(20), "user").String(), "ann");
  // The element at index 0 is the event of 2 January 2020, the earliest one written by this test.
  EXPECT_EQ(FilesNumber(FilesAt(FilesAt(history.Elements()[0], "event"), "type")), 1000u) << "oldest first";
}

TEST_F(FileHistoryRecords, APageReadAtOnceIsTheFilesReadOneByOne) {
  // Histories, labels, ratings, GPS, a stack and a read-only file among the page's files.
  AddHistoriesLabelsAndRatings();
  // Square alone gets coordinates, so the page mixes records with and without a "gps" member.
  const UINT latitude = AddTag(u"Composite", u"GPSLatitude", u"GPS Latitude", mbslot::kGPSLatitude);
  const UINT longitude = AddTag(u"Composite", u"GPSLongitude", u"GPS Longitude", mbslot::kGPSLongitude);
  test_.AddValue("square.jpg", latitude, u"48.8566", u"48.8566");
  test_.AddValue("square.jpg", longitude, u"2.3522", u"2.3522");
  UINT stack = 0;
  ASSERT_TRUE(Engine().RelationManager().StackStackFiles({Id("family.jpg"), Id("birthday.jpg")}, Id("family.jpg"),
                                                         &stack));
  CRKURI location;
  ASSERT_EQ(Engine().GetFileURI(Id("wide.jpg"), location), testsupport::WebServiceFixture::kEngineOk);
  const CString path(location.WindowsPath().c_str());
  // The attribute makes the "readOnly" key of one file differ from the rest. It is set back at the
  // end, since a read-only file can stand in the way of removing the test's folder.
  ASSERT_TRUE(::SetFileAttributesW(path, FILE_ATTRIBUTE_READONLY));

  // The first round takes the default keys. The second asks for GPS and the label colour, which
  // are left out of a record without a value, so records of different shapes have to be joined.
  for (const Params& params : {Params{}, Params{{u"fields", {u"id", u"gps", u"history", u"rating", u"labelcolor"}}}}) {
    const FilesAnswer page = Run(params, all_, true);
    ASSERT_TRUE(page.result);
    // Each file as a page of its own, at its index in the list.
    const std::string head = "{\r\n\t\"files\" : [\r\n", tail = "\r\n\t],\r\n\t\"hiddenByStacks\" : 0\r\n}";
    std::string joined = head;
    for (size_t i = 0; i < all_.size(); ++i) {
      Params one = params;
      CString number;
      // Page i of size 1 keeps the file at its real position. Were each file passed as a list of
      // its own, "index" would be 0 every time and the texts could not match.
      number.Format(u"%d", static_cast<int>(i));
      one.push_back({u"page", {number}});
      one.push_back({u"pagesize", {u"1"}});
      const FilesAnswer alone = Run(one, all_, true);
      ASSERT_TRUE(alone.result);
      // rfind with position 0 tests whether the text starts with the head. Head and tail are
      // checked before they are cut off, as an unexpected frame would otherwise shift the records.
      ASSERT_EQ(alone.body.rfind(head, 0), 0u) << alone.body;
      ASSERT_GE(alone.body.size(), head.size() + tail.size());
      ASSERT_EQ(alone.body.substr(alone.body.size() - tail.size()), tail) << alone.body;
      // What remains of each reply is one record's text; joined with the separator the builder
      // puts between records, the seven must make up the whole page byte for byte.
      joined += (i ? ",\r\n" : "") + alone.body.substr(head.size(), alone.body.size() - head.size() - tail.size());
    }
    EXPECT_EQ(page.body, joined + tail);
    // Guards against a comparison of two replies without histories: the event "two" of harbour has
    // to be in the page.
    EXPECT_NE(page.body.find("\"title\" : \"two\""), std::string::npos) << page.body;
  }
  ::SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
}

// A page's records read with the page's statements (the histories, the
// relation states, the ratings and labels each read once for the page) are
// what each file's own reads give it: its history as the one-file builder
// writes it, its stack and version words as the relation manager's
// per-file look-ups give them, its rating and label as the store reads them
// one file at a time; over files with and without history, rating and
// label, the top and an element of a collapsed stack, masters with an open
// and a closed version stack, their versions (one linked by hand), a buddy
// and files in no relation. The page read again from the kept states is
// the same page.
TEST_F(FileHistoryRecords, APageReadWithItsBatchedStatementsIsEachFileReadAlone) {
  AddHistoriesLabelsAndRatings();
  CRKRelationManager& relations = Engine().RelationManager();
  SRelationDef versions, buddies;
  versions.Name = u"Versions";
  versions.Type = eRelationVersion;
  versions.Flags = SRelationDef::eFlagEnabled;
  buddies.Name = u"Buddies";
  buddies.Type = eRelationBuddy;
  buddies.Flags = SRelationDef::eFlagEnabled;
  ASSERT_TRUE(relations.AddDef(versions));
  ASSERT_TRUE(relations.AddDef(buddies));
  // Beach and harbour form the version stack that is closed in the next line; wide and square,
  // linked below, form the one that stays open.
  ASSERT_TRUE(relations.CreateManualRelation(Id("beach.jpg"), Id("harbour.jpg"), versions.Oid));
  ASSERT_TRUE(relations.StackExpand(std::vector<UINT>{Id("beach.jpg")}, eRelationVersion, false));
  SRelationLink link;
  link.Oid = Id("wide.jpg");
  link.Def = versions.Oid;
  link.Type = eRelationVersion;
  // The link names the master and is stored for the other file: square becomes a version of wide.
  // The link object is used again below with all three members set anew.
  ASSERT_TRUE(relations.SetRelationInfo(Id("square.jpg"), link));
  link.Oid = Id("birthday.jpg");
  link.Def = buddies.Oid;
  link.Type = eRelationBuddy;
  ASSERT_TRUE(relations.SetRelationInfo(Id("party.jpg"), link));
  UINT stack = 0;
  // Birthday is now both an element of this stack and the file party is linked to as a buddy, so
  // one file takes part in two kinds of relation.
  ASSERT_TRUE(relations.StackStackFiles({Id("family.jpg"), Id("birthday.jpg")}, Id("family.jpg"), &stack));
  ASSERT_TRUE(relations.StackExpand(stack, eRelationStack, false));

  const FilesAnswer page = Run({}, all_, true);
  ASSERT_TRUE(page.result);
  ASSERT_EQ(page.Files()->Elements().size(), all_.size());
  // A relation cache of the test's own starts empty, so its answers come from its own look-ups and
  // not from the states the service kept while it built the page.
  CRKWSRelationCache alone(&Service());
  std::set<std::string> seen;
  for (const web::JsonValue& record : page.Files()->Elements()) {
    const UINT id = static_cast<UINT>(FilesNumber(FilesAt(record, "id")));
    const std::string name = Names({id})[0];
    SCOPED_TRACE(name);
    // The history as the one-file builder writes it.
    wstest::ReplyProbe request(&Service());
    auto file = std::make_shared<VXJSONNode>(nullptr, VXJSONNode::TypeObject);
    // The one-file builder reads the history of this file alone. Comparing its text with the
    // page's shows that events of neighbouring files were not mixed when they were read together.
    ASSERT_TRUE(Service().JSONFileHistory(&request, id, file));
    const web::JsonValue own = FilesParse(file->AsStringUTF8());
    EXPECT_EQ(wshttp::JsonText(FilesAt(record, "history")), wshttp::JsonText(FilesAt(own, "history")));
    // The relation words from each file's own look-ups.
    const auto data = alone.GetData(id);
    ASSERT_NE(data, nullptr);
    const bool collapsedMaster = (data->VersionStatus & 1) != 0 && (data->Flags & 1) == 0;
    EXPECT_EQ(FilesNumber(FilesAt(record, "stackState")), data->StackStatus);
    EXPECT_EQ(FilesNumber(FilesAt(record, "versionState")), data->VersionStatus + (collapsedMaster ? 0x400u : 0u));
    // The rating and label as the store reads them for one file.
    double stars = 0;
    CString text;
    Engine().Metabase().GetRating(id, stars);
    Engine().Metabase().GetLabel(id, text);
    EXPECT_EQ(wshttp::JsonNumber(FilesAt(record, "rating")), static_cast<int64_t>(stars));
    EXPECT_EQ(FilesAt(record, "label").String(), wstest::Utf8(text));
    // Collects which kinds of state really occurred on the page. If a change to the data above
    // made one of them disappear, the comparisons would still pass, but the set at the end would
    // not.
    if (FilesAt(record, "history").Elements().size() > 0) seen.insert("history");
    if (FilesNumber(FilesAt(record, "stackState")) != 0) seen.insert("stack");
    if ((FilesNumber(FilesAt(record, "versionState")) & 0x400u) != 0) seen.insert("closed master");
    // The mask takes in the master bit and the closed bit, and the result 1 means a master whose
    // stack is open; a closed one would give 0x401.
    if ((FilesNumber(FilesAt(record, "versionState")) & 0x401u) == 1) seen.insert("open master");
    if ((FilesNumber(FilesAt(record, "versionState")) & 0x8u) != 0) seen.insert("version by hand");
    if (stars != 0) seen.insert("rating");
    if (!text.IsEmpty()) seen.insert("label");
  }
  EXPECT_EQ(seen, (std::set<std::string>{"history", "stack", "closed master", "open master", "version by hand",
                                         "rating", "label"}));
  // The first run has filled the service's caches, so the second may be answered from them; its
  // text must not differ.
  EXPECT_EQ(Run({}, all_, true).body, page.body) << "the page again from the kept states";
}

// The engine reads a page's histories from an index its writable open adds;
// a catalogue that no writer has opened since (served read-only) has only
// the older ones, and an engine that cannot write may hold every event in
// memory. The reply is the same byte for byte in each: events of several
// types, two of them stored at one time in the reverse of their types'
// order, files without events, the page in name order.
TEST_F(FileHistoryRecords, APageReadsTheSameFromACatalogueWithoutTheHistoryPageIndex) {
  AddHistoriesLabelsAndRatings();
  const __int64 bob = AddUser(u"bob");
  // Viewed and renamed get the same time and are stored in this order. The metadata change is
  // stored last but dated a day earlier, so neither the order of storing nor that of the types
  // gives the expected sequence.
  const COleDateTime when(2022, 3, 4, 5, 6, 7);
  Append(Id("beach.jpg"), CRKFileHistoryEvent::eViewed, bob, u"", u"", 0, when);
  Append(Id("beach.jpg"), CRKFileHistoryEvent::eRenamed, 0, u"old", u"new", 0, when);
  Append(Id("beach.jpg"), CRKFileHistoryEvent::eMetadataChanged, bob, u"Keywords", u"sea", 0,
         when - COleDateTimeSpan(1, 0, 0, 0));
  // All events of square go, the one from its cataloguing included, which leaves one file on the
  // page with an empty history.
  for (const CRKFileHistoryEvent& event : Stored(Id("square.jpg"))) ASSERT_TRUE(History().DeleteHistory(&event));
  const Params sorted = {{u"sortby", {u"filename"}}};
  const FilesAnswer indexed = Run(sorted, all_);
  ASSERT_TRUE(indexed.result);
  // From here the catalogue lacks the index that a page's histories are read from, so the engine
  // has to reach the same events by another way.
  ASSERT_EQ(Engine().DB().Execute(u"DROP INDEX idx_filehist_oidts"), 0);
  const FilesAnswer older = Run(sorted, all_);
  ASSERT_TRUE(older.result);
  EXPECT_EQ(older.body, indexed.body);
  // An engine that cannot write, as a read-only service's, reads them from memory.
  Engine().SetWritableForTesting(false);
  // Events are loaded into memory while the engine counts as not writable. They are dropped and
  // the engine is made writable again before the next ASSERT, so a failing check does not leave
  // the engine in this state.
  ASSERT_TRUE(History().KeepStored());
  const FilesAnswer kept = Run(sorted, all_);
  History().DropStored();
  Engine().SetWritableForTesting(true);
  ASSERT_TRUE(kept.result);
  EXPECT_EQ(kept.body, indexed.body);
  // The beach's events oldest first: the metadata change, then the two of
  // one time as stored (viewed before renamed), which the index orders the other way.
  const std::string body = indexed.body;
  // The positions of three texts in the reply stand for the order of the events; all three belong
  // to beach, so comparing the positions is enough.
  const size_t keywords = body.find("\"text\" : \"sea\""), viewed = body.find("\"name\" : \"viewed\""),
               renamed = body.find("\"name\" : \"renamed\"");
  ASSERT_NE(keywords, std::string::npos) << body;
  ASSERT_NE(viewed, std::string::npos) << body;
  ASSERT_NE(renamed, std::string::npos) << body;
  EXPECT_LT(keywords, viewed);
  EXPECT_LT(viewed, renamed);
  for (const web::JsonValue& record : indexed.Files()->Elements())
    EXPECT_EQ(FilesAt(record, "history").Elements().empty(), FilesAt(record, "name").String() == "square.jpg")
        << FilesAt(record, "name").String();
  EXPECT_EQ(Names(indexed.RecordIds()),
            (std::vector<std::string>{"beach.jpg", "birthday.jpg", "family.jpg", "harbour.jpg", "party.jpg",
                                      "square.jpg", "wide.jpg"}));
}

// A worker prepared as it begins holds the page's kept statements before
// its first page, and that page is the one an unprepared thread answers.
TEST_F(FileHistoryRecords, AWorkerPreparedAsItBeginsHoldsThePageStatementsAndAnswersAlike) {
  History().Flush(false);
  Append(Id("party.jpg"), CRKFileHistoryEvent::eEdited, 0, u"", u"", 0, COleDateTime(2021, 5, 6, 7, 8, 9));
  const UINT rating = AddTag(u"XMP::xmp", u"Rating", u"Rating", mbslot::kRating);
  test_.AddValue("beach.jpg", rating, u"4");
  // The names under which the database connection keeps the prepared statements for a page.
  // PreparePerThreadResources and the page itself have to use the same names, or the prepared
  // worker would gain nothing.
  const char16_t* const kept[] = {u"mb_page_values", u"fh_any", u"fh_get_page", u"rm_gps"};
  struct Seen {
    std::vector<bool> before, after;
    std::string body;
  };
  // Each call uses a thread of its own, because the prepared statements belong to a thread's
  // database instance. The test's main thread has run queries before and could not show an empty
  // start.
  const auto onWorker = [&](bool prepare) {
    Seen seen;
    std::thread worker([&] {
      // Has to run on the worker: GetInstance gives the instance of the calling thread. A thread
      // without one counts as holding no statement.
      const auto holds = [&] {
        std::vector<bool> held;
        CRKSQLite::SInstanceData* instance = Engine().DB().GetInstance();
        for (const char16_t* name : kept) held.push_back(instance && instance->GetPreparedStatement(name, false));
        return held;
      };
      if (prepare) Service().PreparePerThreadResources();
      seen.before = holds();
      seen.body = Run({}, all_, true).body;
      seen.after = holds();
      // Releases what the worker's instance holds while the thread still runs, as it cannot be
      // reached from another thread by the same call.
      Service().ReleasePerThreadResources();
    });
    // The thread writes to seen through a reference, so seen may be read and returned only after
    // the join.
    worker.join();
    return seen;
  };
  const Seen plain = onWorker(false), prepared = onWorker(true);
  // A new thread holds none of the statements and, after one page, all of them. That proves the
  // list is the set a page needs, without which the check of the prepared thread would say little.
  EXPECT_EQ(plain.before, std::vector<bool>(std::size(kept), false));
  EXPECT_EQ(plain.after, std::vector<bool>(std::size(kept), true)) << "the page uses each of them";
  EXPECT_EQ(prepared.before, std::vector<bool>(std::size(kept), true));
  EXPECT_EQ(prepared.body, plain.body);
  // The rating shows that the page really contained stored values and that the equal replies are
  // not both empty of them.
  EXPECT_NE(plain.body.find("\"rating\" : 4"), std::string::npos) << plain.body;
}

TEST_F(FileHistoryRecords, HistoryFieldsSelectTheKeysAndAFileWithoutEventsHasAnEmptyArray) {
  History().Flush(false);
  const UINT file = Id("party.jpg");
  // Stored returns a vector of its own, so the events can be deleted from the store while the loop
  // runs over it.
  for (const CRKFileHistoryEvent& event : Stored(file)) ASSERT_TRUE(History().DeleteHistory(&event));
  const FilesAnswer none = History(file, {});
  ASSERT_TRUE(none.result);
  const web::JsonValue* empty = Member(none.Files()->Elements()[0], "history");
  ASSERT_NE(empty, nullptr) << none.body;
  // A file without events still gets its "history" key, with an empty array, so a client need not
  // tell a missing key from an empty one.
  EXPECT_EQ(empty->GetKind(), web::JsonValue::Kind::Array);
  EXPECT_TRUE(empty->Elements().empty());

  Append(file, CRKFileHistoryEvent::eViewed, 0, u"t", u"x", 0, COleDateTime(2021, 5, 6, 7, 8, 9));
  struct Case {
    const char* what;
    std::vector<CString> fields;
    std::vector<std::string> keys;
  };
  // "type" brings "name" with it, as the name is derived from the type. "Type" is not recognised
  // and is left out without an error, so just "title" remains.
  const Case cases[] = {
      {"type alone gives its name too", {u"type"}, {"type", "name"}},
      {"in their fixed order", {u"user", u"datetime", u"id2"}, {"id2", "dateTime", "user"}},
      {"names compare with case", {u"Type", u"title"}, {"title"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const FilesAnswer answer = History(file, {{u"historyfields", c.fields}});
    const web::JsonValue& history = FilesAt(answer.Files()->Elements()[0], "history");
    ASSERT_EQ(history.Elements().size(), 1u) << answer.body;
    std::vector<std::string> keys;
    // Collects the keys as written, so the rows also check that the order of "historyfields" has
    // no influence.
    for (const auto& [key, value] : FilesAt(history.Elements()[0], "event").Members()) keys.push_back(key);
    EXPECT_EQ(keys, c.keys);
  }
  const FilesAnswer typed = History(file, {{u"historyfields", {u"type"}}});
  const web::JsonValue& event = FilesAt(FilesAt(typed.Files()->Elements()[0], "history").Elements().at(0), "event");
  // The number 100 is the stored type and "viewed" its name, which shows that both members
  // describe the one event.
  EXPECT_EQ(FilesNumber(FilesAt(event, "type")), 100u);
  EXPECT_EQ(FilesAt(event, "name").String(), "viewed");
}

// While read-only the service keeps sorted orders for reuse: a reply whose
// order was sorted afresh, sorted into the cache or taken from it is the same
// byte for byte, and so is a list the session keeps. Lists, definitions and
// directions that differ in anything an order depends on (the given order of
// the ids too: ties keep it) make entries of their own; a writable service
// keeps none.
TEST_F(FileRecords, SortedOrdersKeptWhileReadOnlyAnswerAsAFreshSortDoes) {
  AddSortDefinitions(true);
  const CString token = u"token-of-the-sorting-session";
  Service().AddSession(token, rkws::RoleUser);
  // A subset in mixed order and the full list reversed: the same sort asked for over either of
  // them needs a kept order of its own, since the ids and their sequence are part of what an order
  // depends on.
  const std::vector<UINT> some = Ids({"party.jpg", "beach.jpg", "wide.jpg", "family.jpg"});
  const std::vector<UINT> reversed(all_.rbegin(), all_.rend());
  struct Case {
    const char* what;
    Params params;
    const std::vector<UINT>* ids;
    // How many kept orders the first read-only run of the case must add. The value -1 also marks
    // the case whose stored session list is compared as well.
    int newEntries;  // -1: not counted
  };
  // The rows depend on their sequence. The second adds no entry because paging happens after
  // sorting and the first row has sorted the same files. The profile "By name" adds none either:
  // it has the same key as the term "filename", so what counts is the keys, not where they came
  // from.
  const Case cases[] = {
      {"by name", {{u"sortby", {u"filename"}}}, &all_, 1},
      {"a page of the same order", {{u"sortby", {u"filename"}}, {u"page", {u"1"}}, {u"pagesize", {u"3"}}}, &all_, 0},
      {"the same files given in another order", {{u"sortby", {u"filename"}}}, &reversed, 1},
      {"a part of the files", {{u"sortby", {u"filename"}}}, &some, 1},
      {"descending", {{u"sortby", {u"filename"}}, {u"sortdir", {u"desc"}}}, &all_, 1},
      {"the term descending", {{u"sortby", {u"filename-desc"}}}, &all_, 1},
      {"by size, ties in the given order", {{u"sortby", {u"size"}}}, &all_, 1},
      {"by size over the reversed files", {{u"sortby", {u"size"}}}, &reversed, 1},
      {"by size, then name", {{u"sortby", {u"size", u"filename"}}}, &all_, 1},
      {"a profile of the same keys as a term", {{u"sortprofile", {u"By name"}}}, &all_, 0},
      {"the default profile", {}, &all_, 1},
      {"a kept list, sorted again from the sorted order",
       {{u"fields", {u"idlist"}}, {u"idlistname", {u"kept"}}, {u"auth_token", {token}}, {u"sortby", {u"datetime"}}},
       &some,
       -1},
  };
  const CString keptKey = token + u"|kept";
  // Gives one text per case for comparison. For the kept list the reply holds just name and size,
  // so the names of the files in the stored list are added; otherwise a wrong order would go
  // unnoticed.
  auto answers = [&](const Case& c) {
    Params params = c.params;
    // The counted cases share these three fields. The kept list has "idlist" in its own
    // parameters, and a second "fields" entry would change that request.
    if (c.newEntries >= 0) params.push_back({u"fields", {u"id", u"name", u"size"}});
    const FilesAnswer answer = Run(params, *c.ids);
    EXPECT_TRUE(answer.result) << answer.message;
    std::string text = answer.body;
    if (c.newEntries < 0) text += " kept: " + ::testing::PrintToString(Names(Service().IDList(keptKey)));
    return text;
  };
  Service().SetDBReadOnly(false);
  ASSERT_FALSE(Service().ReadOnly());
  std::vector<std::string> fresh;
  // The replies of the writable service are the measure for both runs below, and are made first,
  // while no order can come from the cache.
  for (const Case& c : cases) fresh.push_back(answers(c));
  EXPECT_EQ(Service().SortCacheEntries(), 0u);

  Service().SetDBReadOnly(true);
  size_t entries = 0;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    // The first run after the switch finds no order kept for a new combination and sorts it; the
    // second run of the same case, below, must find it there.
    EXPECT_EQ(answers(c), fresh[i]) << "sorted into the cache";
    if (c.newEntries >= 0) {
      EXPECT_EQ(Service().SortCacheEntries(), entries + static_cast<size_t>(c.newEntries));
    }
    // Taken from the service and not added up, so that the case with -1, whose number of entries
    // is left open, does not upset the count that follows.
    entries = Service().SortCacheEntries();
    EXPECT_EQ(answers(c), fresh[i]) << "taken from the cache";
    EXPECT_EQ(Service().SortCacheEntries(), entries) << "a kept order is not kept again";
  }
}

}  // namespace
