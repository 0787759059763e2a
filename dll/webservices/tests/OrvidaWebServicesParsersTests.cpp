// The request parameter parsers over the fixture's catalogue
// (testsupport/WebServiceFixture.h), through request records that keep the
// reply they are given:
// - one table of malformed parameters, each with its exact status, code,
//   message and details, and no other reply;
// - one table of selections of folders, files, categories (with the
//   level-by-level "@ALL" search and its escapes), collections and timeline
//   nodes, with the defaults and the empty parameter that brings none in;
// - the restricted user's selections: restricted kinds ascending and once,
//   forbidden ids gone, unrestricted kinds as given, files in their order;
//   each kind cut by its own part of an access set; a request without a
//   session sees nothing;
// - file ids kept for existing files, by the engine or, read-only, by the
//   service's set of its start;
// - a saved ID list read with "limit" in pages, and by threads at once;
// - file and folder paths looked up in the catalogue only;
// - ParseImageSize and ParseVariables as tables;
// - a runaway pattern over 1,000 folder names ends, selecting nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dll/webservices/tests/WebServicesTestSupport.h"
#include "engine/catalog/RKCatFile5.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/history/RKTimeline.h"
#include "testsupport/Watchdog.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/imagecache/RKWSImageCache.h"

namespace {

using ParsersTestIds = std::vector<UINT>;
using ParsersTestParams = std::vector<std::pair<CString, std::vector<CString>>>;

// The token is also the first part of a saved list's key, so the paging tests build their keys
// from it: "viewer-token|mine". Changing how sessions are named here changes those keys too.
constexpr const char16_t* kParsersTestViewer = u"viewer-token";
constexpr const char16_t* kParsersTestRestricted = u"restricted-token";

// The service with its parsers opened and sessions of a chosen access set.
class ParsersTestService : public wstest::ProbeService {
 public:
  using COrvidaWebServices::FillAllFiles;
  using COrvidaWebServices::GetIDListKey;
  using COrvidaWebServices::ParseCategoryOids;
  using COrvidaWebServices::ParseCollectionOids;
  using COrvidaWebServices::ParseFileOids;
  using COrvidaWebServices::ParseFolderOids;
  using COrvidaWebServices::ParseImageSize;
  using COrvidaWebServices::ParseTimelineOids;
  using COrvidaWebServices::ParseVariables;
  using wstest::ProbeService::ProbeService;

  // The session must exist before its access set can be replaced: AddSession makes it, and at()
  // throws if the token was not stored. The set is overwritten under the sessions' lock, because
  // the parsers look sessions up there. The default set, SACLSet(), restricts nothing in these
  // tests.
  void AddSessionWithAccess(const CString& token, const CRKWSACL::SACLSet& access) {
    AddSession(token, rkws::RoleUser);
    VXCriticalSectionLock lock(&m_csSessions);
    m_sessions.at(token).Access = access;
  }
  // This flips only the setting. The set of files that read-only mode consults is not built here,
  // so a test that switches to read-only calls FillAllFiles itself.
  void SetDBReadOnly(bool readOnly) { m_settings.DBReadOnly = readOnly; }
  // Both settings are replaced as a whole, so no named size of an earlier table row lives on into
  // the next. In the tests here, flag 1 lets free sizes such as "L400" and "640x480" through,
  // while with 0 only "T" and the named sizes pass.
  void SetCacheSizes(DWORD flags, std::map<CString, LONG> sizes) {
    m_settings.CacheFlags = flags;
    m_settings.CacheSizes = std::move(sizes);
  }
  // This takes the full key, token and bar included, and copies the ids out while the lock is
  // held. An unknown key throws from at() and so fails the test instead of returning an empty
  // list.
  std::vector<UINT> SavedList(const CString& key) {
    VXCriticalSectionLock lock(&m_csIDLists);
    return m_idLists.at(key).oids;
  }
};

enum class ParsersTestKind { Folders, Files, Categories, Collections, Timeline };

// The switch has no default, so a compiler that checks enum switches can point at a kind added
// without a name. The return after it covers a value outside the enumerators.
const char* ParsersTestKindName(ParsersTestKind kind) {
  switch (kind) {
    case ParsersTestKind::Folders:
      return "folders";
    case ParsersTestKind::Files:
      return "files";
    case ParsersTestKind::Categories:
      return "categories";
    case ParsersTestKind::Collections:
      return "collections";
    case ParsersTestKind::Timeline:
      return "timeline";
  }
  return "?";
}

// Names a case in failure messages: the parameter "id" with the values 3 and 0 becomes " id=3,0",
// and a parameter without values becomes " id=", which tells it apart from one that is absent.
std::string ParsersTestParamsText(const ParsersTestParams& params) {
  std::string text;
  for (const auto& [name, values] : params) {
    text += " " + wstest::Utf8(name) + "=";
    for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + wstest::Utf8(values[i]);
  }
  return text;
}

// An empty token leaves "auth_token" out altogether instead of sending it empty. The parameters
// are set in the order of the table, which matters where the first of two names wins, and an empty
// value list still sets the parameter, so "present but empty" can be tested.
void ParsersTestFill(wstest::ReplyProbe& request, const CString& token, const ParsersTestParams& params) {
  if (!token.IsEmpty()) request.SetParam(u"auth_token", token, false);
  for (const auto& [name, values] : params) request.SetParam(name, values, false);
}

// Runs the parser that belongs to the kind and hands its own result back, so one table can mix
// kinds. File selections pass null for the "selected" flag here; the tests that need the flag call
// ParseFileOids directly.
bool ParsersTestRun(ParsersTestService& service, ParsersTestKind kind, wstest::ReplyProbe& request,
                    ParsersTestIds& ids) {
  switch (kind) {
    case ParsersTestKind::Folders:
      return service.ParseFolderOids(&request, ids);
    case ParsersTestKind::Files:
      return service.ParseFileOids(&request, ids, nullptr);
    case ParsersTestKind::Categories:
      return service.ParseCategoryOids(&request, ids);
    case ParsersTestKind::Collections:
      return service.ParseCollectionOids(&request, ids);
    case ParsersTestKind::Timeline:
      return service.ParseTimelineOids(&request, ids);
  }
  return false;
}

std::string ParsersTestDescribe(ParsersTestKind kind, const ParsersTestParams& params) {
  return ParsersTestKindName(kind) + ParsersTestParamsText(params);
}

// The details object of a parameter error as the reply writes it.
std::string ParsersTestDetails(const char16_t* parameter, const char16_t* description) {
  // The details are compared as one string, so each tab, line end and blank round the colons
  // counts. The description goes through the same kind of JSON escaping as a reply needs; the
  // parameter name is put in as it is, so it must hold nothing that JSON would escape.
  return "\"details\" : {\r\n\t\"parameter\" : \"" + wstest::Utf8(parameter) + "\",\r\n\t\"description\" : \"" +
         wstest::Utf8(VXJSONNode::EscapeString(description)) + "\"\r\n}";
}

// Decimal digits are plain ASCII, so widening them one char at a time gives correct UTF-16.
CString ParsersTestId(UINT id) {
  const std::string digits = std::to_string(id);
  return CString(std::u16string(digits.begin(), digits.end()));
}

// For expectations where the parser answers in ascending order: the fixture's ids are handed out
// at run time, so a table cannot write them down already sorted. The list is taken by value and
// the caller's copy keeps its order.
ParsersTestIds ParsersTestSorted(ParsersTestIds ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The fixture's catalogue with two more categories below Places and
// People, sessions of an unrestricted and of the restricted user, and the
// service over it.
class ParsersOnCatalogue : public ::testing::Test {
 protected:
  ParsersOnCatalogue() {
    COrvidaWebServices::SSettings settings;
    testsupport::WebServiceUsers::Add(settings);
    settings.DBReadOnly = false;
    // The settings go in before any session is made. With DBReadOnly false, file ids are checked
    // against the engine, which is the mode the tests run in unless they switch it.
    service_.Configure(settings);
    service_.AddSessionWithAccess(kParsersTestViewer, CRKWSACL::SACLSet());
    CRKWSACL::SACLSet restricted;
    // Users[1] is the second account that WebServiceUsers::Add appended, so the restricted user
    // depends on that order. The access set is worked out once, from the folders and files present
    // now; a test that adds some later does not change it.
    service_.ProcessUserACL(settings.Users[1], restricted);
    restricted_ = restricted;
    service_.AddSessionWithAccess(kParsersTestRestricted, restricted);
    // Both new names begin with "Eur" but hang below different parents. That is what lets the
    // "@ALL" cases tell a search below Places (Europe alone) from one below every top-level
    // category (Europe and Eurasia).
    europe_ = AddCategory(u"Europe", db_.places, u"The old continent");
    eurasia_ = AddCategory(u"Eurasia", db_.people, u"");
  }

  UINT AddCategory(const char16_t* name, UINT parent, const char16_t* description) {
    CRKGroup5 group;
    group.Name() = name;
    group.Parent() = parent;
    group.Description() = description;
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    // The id is read from the record after the call, as AddGroup is what fills it in.
    EXPECT_EQ(db_.Engine().AddGroup(&group, false), testsupport::WebServiceFixture::kEngineOk);
    return group.Oid();
  }
  // The directory is made on disk before the engine is told of it, and the catalogue path gets a
  // closing backslash. If the engine refuses, the expectation fails and the id returned is 0.
  UINT AddFolder(const std::string& relative) {
    std::filesystem::create_directories(db_.dir.Posix(relative));
    UINT id = 0;
    EXPECT_EQ(db_.Engine().AddFolder(db_.FolderPath(relative) + u"\\", id), testsupport::WebServiceFixture::kEngineOk);
    return id;
  }
  CString FilePath(const std::string& relative) const { return db_.FolderPath(relative); }
  CString FullGroupName(UINT group) {
    CString name;
    // The full name comes from the engine, so the path cases hold whatever the engine puts between
    // the levels of a name.
    EXPECT_EQ(db_.Engine().GetFullGroupName(group, name), testsupport::WebServiceFixture::kEngineOk);
    return name;
  }
  // The ids stay in the engine's order, unsorted, because the default folder selection is expected
  // to come back in exactly that order.
  ParsersTestIds AllFolders() {
    ParsersTestIds ids;
    db_.Engine().GetFolders(ids);
    return ids;
  }

  // One parser run that must succeed without a reply.
  ParsersTestIds Select(ParsersTestKind kind, const ParsersTestParams& params,
                        const CString& token = kParsersTestViewer) {
    wstest::ReplyProbe request(&service_);
    ParsersTestFill(request, token, params);
    // The list starts with an id no case expects. A parser that adds to the caller's list instead
    // of replacing it would leave 0xDEAD in the result, and even the cases that expect nothing
    // would fail.
    ParsersTestIds ids{0xDEAD};
    EXPECT_TRUE(ParsersTestRun(service_, kind, request, ids)) << ParsersTestDescribe(kind, params);
    EXPECT_EQ(request.replies, 0) << ParsersTestDescribe(kind, params) << ": " << request.details;
    return ids;
  }

  // The order of these members matters. The log is opened in the fixture's folder, and the service
  // takes both the log and the engine, so each must be built after what it uses. Destruction runs
  // backwards, so the service ends before the log and the engine do.
  testsupport::WebServiceFixture db_;
  wstest::ServiceLog log_{db_.dir, u"parsers.log"};
  ParsersTestService service_{log_.Log(), &db_.Engine(), COrvidaWebServices::EEnvironment{}};
  CRKWSACL::SACLSet restricted_;
  UINT europe_ = 0, eurasia_ = 0;
};

}  // namespace

TEST_F(ParsersOnCatalogue, MalformedParametersAreAnsweredOnceWithTheirCodeAndDetails) {
  constexpr const char16_t* kRange = u"One or more id values out of range.";
  constexpr const char16_t* kSyntax = u"Invalid number of parameters. Syntax: regexp={path,desc},regexp";
  constexpr const char16_t* kRegExp = u"Invalid regular expression.";
  constexpr const char16_t* kTimeline =
      u"Invalid format. Supported are: YYYY-MM-DD, YYYY-MM and YYYY. Examples: "
      u"2015-01-01, 2015-01, 2015.";
  constexpr const char* kInvalid = "Invalid parameter.";
  constexpr const char* kOutOfRange = "Parameter out of range.";
  constexpr const char* kBadRegExp = "Invalid regular expression.";
  using K = ParsersTestKind;
  struct Case {
    K kind;
    ParsersTestParams params;
    DWORD code;
    const char* message;
    const char16_t* parameter;
    const char16_t* description;
  };
  // One bad value refuses the whole parameter, as "3","0" shows. The id 4294963200 is refused as
  // the end of a range, while 4294963199 is accepted in the restricted user's table, so the limit
  // lies between the two. Attribute names are compared with their case: "PATH" is unknown. The
  // dates refused have 5, 6 and 11 characters; "abcd", with four, passes in the selection table
  // and finds nothing. The second "@ALL" level is reported as a bad pattern because Places, the
  // first level, did match.
  const Case cases[] = {
      {K::Folders, {{u"id", {u"0"}}}, 1103, kOutOfRange, u"id", kRange},
      {K::Folders, {{u"id", {u"abc"}}}, 1103, kOutOfRange, u"id", kRange},
      {K::Files, {{u"id", {u"1-4294963200"}}}, 1103, kOutOfRange, u"id", kRange},
      {K::Files, {{u"id", {u"3", u"0"}}}, 1103, kOutOfRange, u"id", kRange},
      {K::Categories, {{u"id", {u"-4"}}}, 1103, kOutOfRange, u"id", kRange},
      {K::Collections, {{u"id", {u"x1"}}}, 1103, kOutOfRange, u"id", kRange},
      {K::Timeline, {{u"id", {u"4294967295"}}}, 1103, kOutOfRange, u"id", kRange},
      {K::Folders, {{u"regexp", {u"path"}}}, 1102, kInvalid, u"regexp", kSyntax},
      {K::Folders, {{u"regexp", {u"path", u"a", u"b"}}}, 1102, kInvalid, u"regexp", kSyntax},
      {K::Folders, {{u"regexp", {}}}, 1102, kInvalid, u"regexp", kSyntax},
      {K::Categories, {{u"regexp", {u"desc", u"a", u"b"}}}, 1102, kInvalid, u"regexp", kSyntax},
      {K::Folders,
       {{u"regexp", {u"foo", u"x"}}},
       1102,
       kInvalid,
       u"regexp",
       u"Invalid 'attribute'. Supported are: path, desc."},
      {K::Folders,
       {{u"regexp", {u"PATH", u"x"}}},
       1102,
       kInvalid,
       u"regexp",
       u"Invalid 'attribute'. Supported are: path, desc."},
      {K::Categories,
       {{u"regexp", {u"name", u"x"}}},
       1102,
       kInvalid,
       u"regexp",
       u"Invalid 'attribute'. Supported are: name, desc."},
      {K::Folders, {{u"regexp", {u"path", u"["}}}, 1104, kBadRegExp, u"regexp", kRegExp},
      {K::Folders, {{u"regexp", {u"name", u"(a"}}}, 1104, kBadRegExp, u"regexp", kRegExp},
      {K::Categories, {{u"regexp", {u"path", u"["}}}, 1104, kBadRegExp, u"regexp", kRegExp},
      {K::Categories, {{u"regexp", {u"path", u"@ALL|Places|["}}}, 1104, kBadRegExp, u"regexp", kRegExp},
      {K::Categories, {{u"regexp", {u"desc", u"@all|.*|(x"}}}, 1104, kBadRegExp, u"regexp", kRegExp},
      {K::Timeline, {{u"path", {u"15-01"}}}, 1102, kInvalid, u"path", kTimeline},
      {K::Timeline, {{u"path", {u"2015", u"2015-1"}}}, 1102, kInvalid, u"path", kTimeline},
      {K::Timeline, {{u"path", {u"2015-01-011"}}}, 1102, kInvalid, u"path", kTimeline},
      {K::Files,
       {{u"idlist", {u"nothing-saved"}}},
       1102,
       kInvalid,
       u"idlist",
       u"An idlist with the given id does not exist."},
  };
  for (const Case& c : cases) {
    const std::string name = ParsersTestDescribe(c.kind, c.params);
    wstest::ReplyProbe request(&service_);
    ParsersTestFill(request, kParsersTestViewer, c.params);
    ParsersTestIds ids;
    EXPECT_FALSE(ParsersTestRun(service_, c.kind, request, ids)) << name;
    // Exactly one reply: a parser that answered and then went on to the next value or parameter
    // could answer the same request again.
    EXPECT_EQ(request.replies, 1) << name;
    EXPECT_EQ(request.status, 400) << name;
    EXPECT_EQ(request.code, c.code) << name;
    EXPECT_EQ(request.message, c.message) << name;
    EXPECT_EQ(request.details, ParsersTestDetails(c.parameter, c.description)) << name;
  }
}

TEST_F(ParsersOnCatalogue, ImageSizesThatAreNoSizeAnswerOnlyWhenAsked) {
  constexpr const char16_t* kText =
      u"The imagesize parameter is invalid or missing. Supported are: "
      u"imagesize=N*, imagesize=T and optionally "
      u"also imagesize=L*, imagesize=S* and imagesize=WxH";
  struct Case {
    DWORD flags;
    std::vector<CString> values;  // none: no "imagesize" at all
  };
  // Numbers must be above zero and a box needs both sides, so "s0", "0x480", "640x" and "x480" are
  // no sizes. With flag 0, "L400" and "640x480" are refused although they are well formed. "small"
  // is refused even though the map holds it, so an entry in the map alone does not make a name
  // valid. A missing parameter and an empty one are treated alike.
  const Case cases[] = {
      {0, {u"bogus"}}, {1, {u"bogus"}}, {1, {u"-5"}},    {1, {u"L-400"}}, {1, {u"s0"}},
      {1, {u"0x480"}}, {1, {u"640x"}},  {1, {u"x480"}},  {0, {u"L400"}},  {0, {u"640x480"}},
      {1, {}},         {1, {u""}},      {1, {u"small"}},
  };
  for (const Case& c : cases) {
    service_.SetCacheSizes(c.flags, {{u"N4", 400}, {u"small", 200}});
    const std::string name = (c.values.empty() ? std::string("(none)") : wstest::Utf8(c.values[0])) + " custom sizes " +
                             std::to_string(c.flags);
    // The result must be false either way; the argument decides only whether the parser answers
    // the request itself or leaves that to its caller.
    for (const bool report : {true, false}) {
      wstest::ReplyProbe request(&service_);
      if (!c.values.empty()) request.SetParam(u"imagesize", c.values, false);
      SImageSize size;
      EXPECT_FALSE(service_.ParseImageSize(&request, size, report)) << name;
      EXPECT_EQ(request.replies, report ? 1 : 0) << name;
      if (!report) continue;
      EXPECT_EQ(request.status, 400) << name;
      EXPECT_EQ(request.code, 1102u) << name;
      EXPECT_EQ(request.message, "Invalid parameter.") << name;
      EXPECT_EQ(request.details, ParsersTestDetails(u"imagesize", kText)) << name;
    }
  }
}

TEST_F(ParsersOnCatalogue, SelectionsOfEveryKind) {
  using K = ParsersTestKind;
  const testsupport::WebServiceFixture& d = db_;
  CRKFolder5 photos;
  ASSERT_EQ(db_.Engine().GetFolder(d.photos, &photos), testsupport::WebServiceFixture::kEngineOk);
  // The serial is read from the catalogue, as it depends on the volume the fixture registered. The
  // cases with "12345" and "-1" show that a right path with another medium's serial selects
  // nothing.
  const CString serial = photos.MediaSerial();
  const CString photosPath = db_.FolderPath("Photos");
  CRKCollectionManager& collections = db_.Engine().CollectionManager();
  CString redName;
  ASSERT_TRUE(collections.GetQualifiedCollectionName(d.kRedPin, redName, u'|', true, false));
  const UINT march2015 = db_.Node({CRKTimelineNode::eMonth, 2015, 3, 0, 0});
  // A day node is given by its day in the year, not by month and day: 10 March 2015 is 31 + 28 +
  // 10 = 69. The month node above uses the month's number in the same place.
  const UINT tenthOfMarch2015 = db_.Node({CRKTimelineNode::eDay, 2015, 69, 0, 0});
  // The expected ids are compared as a sequence, so the tables also fix order and repeats.
  // Selections by path keep both: the same folder given with and without its closing backslash
  // appears twice, and harbour stays before beach because it was asked for first. File ids, in
  // contrast, come back ascending and once.
  struct Case {
    K kind;
    ParsersTestParams params;
    ParsersTestIds expected;
  };
  // A reversed range such as "5-3" selects nothing and does not fall back to the default; an empty
  // "id" lets a following "regexp" decide. Patterns ignore case and match anywhere in the text.
  // "@ALL" splits at bars and applies one pattern per level: "Places|Eur.*" takes Places at the
  // top and then Europe among its children, while "Eur.*" alone finds no top-level match. An
  // escaped bar stays in its pattern, so "Par\|Rom" matches Paris or Rome. Empty pieces are
  // skipped. "Nowhere|[" raises no error, because nothing matched for the second pattern to be
  // tried on.
  const Case cases[] = {
      {K::Folders, {{u"id", {u"5-3"}}}, {}},
      {K::Folders, {{u"id", {}}}, {}},
      {K::Folders, {{u"id", {}}, {u"regexp", {u"name", u"^p"}}}, {d.photos, d.privateFolder}},
      {K::Folders, {{u"id", {ParsersTestId(d.private2016), u"1-2"}}}, {d.private2016, 1, 2}},
      {K::Folders, {{u"path", {photosPath, photosPath + u"\\", db_.FolderPath("Nowhere")}}}, {d.photos, d.photos}},
      {K::Folders, {{u"path", {photosPath}}, {u"mediaid", {serial}}}, {d.photos}},
      {K::Folders, {{u"path", {photosPath}}, {u"mediaid", {u"12345"}}}, {}},
      {K::Folders, {{u"path", {photosPath}}, {u"mediaid", {u"-1"}}}, {}},
      {K::Folders, {{u"path", {}}}, {}},
      {K::Folders, {{u"regexp", {u"name", u"^PRIVATE$"}}}, {d.privateFolder}},
      {K::Folders, {{u"regexp", {u"path", u"\\\\photos\\\\private"}}}, {d.privateFolder, d.private2016}},
      {K::Folders, {{u"regexp", {u"path", u"\\\\$"}}}, {}},
      {K::Files, {{u"id", {u"5-3"}}}, {}},
      {K::Files, {{u"id", {}}}, {}},
      {K::Files, {}, {}},
      {K::Files,
       {{u"id", {ParsersTestId(d.party), ParsersTestId(d.beach), ParsersTestId(d.beach), u"4000000000"}}},
       ParsersTestSorted({d.beach, d.party})},
      {K::Files,
       {{u"path", {photosPath + u"\\harbour.jpg", photosPath + u"\\beach.jpg", photosPath + u"\\none.jpg"}}},
       {d.harbour, d.beach}},
      {K::Files, {{u"path", {photosPath + u"\\beach.jpg"}}, {u"mediaid", {u"12345"}}}, {}},
      {K::Categories, {{u"id", {u"5-3"}}}, {}},
      {K::Categories, {{u"id", {}}}, {}},
      {K::Categories,
       {{u"path", {FullGroupName(d.rome), FullGroupName(d.paris), u"Places", u"rome"}}},
       {d.rome, d.paris, d.places}},
      {K::Categories, {{u"regexp", {u"path", u"@ALL|Places|Eur.*"}}}, {europe_}},
      {K::Categories, {{u"regexp", {u"path", u"@all|PLACES|eur.*"}}}, {europe_}},
      {K::Categories, {{u"regexp", {u"path", u"@ALL|Eur.*"}}}, {}},
      {K::Categories, {{u"regexp", {u"path", u"@ALL|.*|Eur.*"}}}, {europe_, eurasia_}},
      {K::Categories, {{u"regexp", {u"path", u"@ALL|Places|Par\\|Rom"}}}, {d.paris, d.rome}},
      // A backslash keeps only the one bar after it in its piece.
      {K::Categories, {{u"regexp", {u"path", u"@ALL|Places\\|x|Rome"}}}, {d.rome}},
      {K::Categories, {{u"regexp", {u"path", u"@ALL|Places|^\\\\w+ope$"}}}, {europe_}},
      {K::Categories, {{u"regexp", {u"path", u"@ALL||Places||Rome|"}}}, {d.rome}},
      {K::Categories, {{u"regexp", {u"path", u"@ALL|Nowhere|["}}}, {}},
      {K::Categories, {{u"regexp", {u"path", u"^people."}}}, {d.ann, eurasia_}},
      {K::Categories, {{u"regexp", {u"desc", u"CONTINENT"}}}, {europe_}},
      {K::Categories, {{u"regexp", {u"desc", u"@ALL|.*|continent"}}}, {europe_}},
      {K::Collections, {{u"id", {u"root"}}}, {CRKCollectionManager::eTypeRoot}},
      {K::Collections, {{u"id", {u"52", u"51"}}}, {52, 51}},
      {K::Collections, {{u"path", {redName, u"Collections|" + redName, u"Pins|Nowhere"}}}, {51, 51}},
      {K::Collections, {{u"id", {}}}, {}},
      {K::Timeline, {{u"id", {u"root"}}}, {d.year2015, d.year2016, d.year2017}},
      {K::Timeline,
       {{u"path", {u"2015", u"2016-06", u"2015-03", u"2015-03-10"}}},
       {d.year2015, d.june2016, march2015, tenthOfMarch2015}},
      {K::Timeline, {{u"path", {u"2015-02-30", u"2014", u"2015-13", u"abcd"}}}, {}},
      {K::Timeline, {}, {}},
  };
  // These run as the viewer, whose access set restricts nothing, so what is missing from a result
  // was dropped by the parser's own rules.
  for (const Case& c : cases) EXPECT_EQ(Select(c.kind, c.params), c.expected) << ParsersTestDescribe(c.kind, c.params);

  // The defaults: everything of the kind, in the engine's order.
  ParsersTestIds groups;
  db_.Engine().GetGroups(groups);
  EXPECT_EQ(Select(K::Categories, {}), groups);
  EXPECT_EQ(Select(K::Folders, {}), AllFolders());
  std::vector<int> every;
  collections.GetCollections(every);
  // The engine lists collections as int and the parser as UINT, so the two vectors cannot be
  // compared directly; the check is on their number only.
  EXPECT_EQ(Select(K::Collections, {}).size(), every.size());

  // "root": the folders without a parent (here the fixture's top folder),
  // the categories without a parent in the engine's order.
  EXPECT_EQ(Select(K::Folders, {{u"id", {u"root"}}}), ParsersTestIds{d.photos});
  // Categories: the fixture's two and the database's own top-level ones,
  // none below another; "root" among ids outweighs them.
  for (const std::vector<CString>& values : {std::vector<CString>{u"root"}, std::vector<CString>{u"root", u"5"}}) {
    const ParsersTestIds top = Select(K::Categories, {{u"id", values}});
    EXPECT_NE(std::find(top.begin(), top.end(), d.places), top.end());
    EXPECT_NE(std::find(top.begin(), top.end(), d.people), top.end());
    for (const UINT group : top) {
      CRKGroup5 record;
      ASSERT_EQ(db_.Engine().GetGroup(group, &record), testsupport::WebServiceFixture::kEngineOk);
      EXPECT_EQ(record.Parent(), 0u) << group;
    }
  }
}

TEST_F(ParsersOnCatalogue, FileSelectionsSayWhetherAParameterSelected) {
  struct Case {
    ParsersTestParams params;
    bool selected;
  };
  // The flag tells whether a parameter carried values, not whether anything was found: id 999
  // gives true with an empty list, while parameters present without values give false. A caller
  // can thus tell "asked for, but not there" from "not asked for".
  const Case cases[] = {
      {{}, false},
      {{{u"id", {}}, {u"path", {}}, {u"idlist", {}}}, false},
      {{{u"id", {u"999"}}}, true},
      {{{u"path", {u"C:\\none.jpg"}}}, true},
  };
  for (const Case& c : cases) {
    wstest::ReplyProbe request(&service_);
    ParsersTestFill(request, kParsersTestViewer, c.params);
    ParsersTestIds ids;
    // Starting from the opposite of the expected value makes the test fail if the parser leaves
    // the flag unwritten.
    bool selected = !c.selected;
    EXPECT_TRUE(service_.ParseFileOids(&request, ids, &selected))
        << ParsersTestDescribe(ParsersTestKind::Files, c.params);
    EXPECT_EQ(selected, c.selected) << ParsersTestDescribe(ParsersTestKind::Files, c.params);
    EXPECT_TRUE(ids.empty());
  }
}

TEST_F(ParsersOnCatalogue, TheRestrictedUserSeesOnlyWhatItsAccessSetAllows) {
  using K = ParsersTestKind;
  const testsupport::WebServiceFixture& d = db_;
  // The table below rests on these three facts about the restricted user. Folders and files are
  // cut; categories are not, which is why the last row may expect Ann twice. If the fixture's user
  // changes, the test stops here instead of failing row by row.
  ASSERT_NE(restricted_.Flags & CRKWSACL::SACLSet::eFolders, 0u);
  ASSERT_NE(restricted_.Flags & CRKWSACL::SACLSet::eFiles, 0u);
  ASSERT_EQ(restricted_.Flags & CRKWSACL::SACLSet::eCategories, 0u);
  const auto text = [](UINT id) { return ParsersTestId(id); };
  // 9,3,3 of whatever folders those are: the allowed ones, ascending, once.
  ParsersTestIds nineThreeThree;
  // The loop visits 3 before 9 and each once, which is the order and uniqueness expected of the
  // answer to "9,3,3". Testing the bits keeps the case valid whichever folders happen to have
  // these ids.
  for (const UINT id : {3u, 9u})
    if (restricted_.Folders.Test(id)) nineThreeThree.push_back(id);
  // The default for this user is every folder but the two private ones, so the expectation is
  // built from the engine's list by leaving those out.
  ParsersTestIds othersFolders;
  for (const UINT id : AllFolders())
    if (id != d.privateFolder && id != d.private2016) othersFolders.push_back(id);
  struct Case {
    K kind;
    ParsersTestParams params;
    ParsersTestIds expected;
  };
  // Photos is asked for twice among forbidden folders and comes back once. The highest id
  // accepted, 4294963199, is no error but is not allowed either, so nothing is selected. Files
  // given by path lose only the forbidden one: harbour, asked for first and last, still appears at
  // both ends.
  const Case cases[] = {
      {K::Folders, {{u"id", {u"9", u"3", u"3"}}}, nineThreeThree},
      {K::Folders, {{u"id", {text(d.private2016), text(d.photos), text(d.privateFolder), text(d.photos)}}}, {d.photos}},
      {K::Folders, {{u"id", {u"4294963199"}}}, {}},
      {K::Folders, {{u"regexp", {u"name", u"^p"}}}, {d.photos}},
      {K::Folders, {}, othersFolders},
      {K::Files, {{u"id", {text(d.family), text(d.harbour), text(d.beach), text(d.party)}}}, {d.beach, d.harbour}},
      {K::Files,
       {{u"path",
         {FilePath("Photos\\harbour.jpg"), FilePath("Photos\\Private\\family.jpg"), FilePath("Photos\\beach.jpg"),
          FilePath("Photos\\harbour.jpg")}}},
       {d.harbour, d.beach, d.harbour}},
      {K::Categories, {{u"id", {text(d.rome), text(d.ann), text(d.ann)}}}, {d.rome, d.ann, d.ann}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Select(c.kind, c.params, kParsersTestRestricted), c.expected) << ParsersTestDescribe(c.kind, c.params);

  // A request whose session is gone sees nothing of any kind.
  for (const K kind : {K::Folders, K::Files, K::Categories, K::Collections, K::Timeline})
    EXPECT_EQ(Select(kind, {{u"id", {text(d.photos), text(d.beach)}}}, u"ended-token"), ParsersTestIds{})
        << ParsersTestKindName(kind);
}

// Each kind is cut by its own part of the access set, and only when the
// set's flags restrict that kind.
TEST_F(ParsersOnCatalogue, EachKindIsCutByItsOwnPartOfTheAccessSet) {
  using K = ParsersTestKind;
  const testsupport::WebServiceFixture& d = db_;
  CRKWSACL::SACLSet access;
  // Only three kinds are flagged. Folders and files keep empty bit sets, which must not be read as
  // "nothing allowed" while their flags are off.
  access.Flags = CRKWSACL::SACLSet::eCategories | CRKWSACL::SACLSet::eCollections | CRKWSACL::SACLSet::eTimeline;
  // Paris is allowed but its parent Places is not. This makes it visible whether the cut applies
  // to the categories found or already to the levels walked through on the way.
  access.Categories = CBitVector(ParsersTestIds{d.paris, d.people});
  access.Collections = CBitVector(ParsersTestIds{static_cast<UINT>(d.kGreenPin)});
  access.TimelineNodes = CBitVector(ParsersTestIds{d.year2016});
  service_.AddSessionWithAccess(u"kinds-token", access);
  const auto id = ParsersTestId;
  const UINT red = d.kRedPin, green = d.kGreenPin;
  struct Case {
    K kind;
    ParsersTestParams params;
    ParsersTestIds expected;
  };
  // The search "@ALL|.*|.*" still reaches Paris through the forbidden Places, so only the final
  // result is cut; Rome, Ann, Europe and Eurasia drop out there, and People is no second-level
  // category. The timeline's "root" stands for three years, of which 2016 remains. In the flagged
  // kinds repeats vanish and the ids ascend: people, rome, paris, people becomes paris, people.
  const Case cases[] = {
      {K::Categories, {{u"id", {id(d.people), id(d.rome), id(d.paris), id(d.people)}}}, {d.paris, d.people}},
      {K::Categories, {{u"regexp", {u"path", u"@ALL|.*|.*"}}}, {d.paris}},
      {K::Collections, {{u"id", {id(green), id(red), id(green)}}}, {green}},
      {K::Timeline, {{u"id", {u"root"}}}, {d.year2016}},
      {K::Timeline, {{u"path", {u"2017", u"2016", u"2016"}}}, {d.year2016}},
      // Folders and files are not restricted by this set: as given.
      {K::Folders,
       {{u"id", {id(d.private2016), id(d.photos), id(d.private2016)}}},
       {d.private2016, d.photos, d.private2016}},
      {K::Files,
       {{u"path", {FilePath("Photos\\Private\\family.jpg"), FilePath("Photos\\beach.jpg")}}},
       {d.family, d.beach}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Select(c.kind, c.params, u"kinds-token"), c.expected) << ParsersTestDescribe(c.kind, c.params);
}

// Ids of files are kept when the file exists: in the engine while the
// database is written, in the set the service made at its start when read-only.
TEST_F(ParsersOnCatalogue, FileIdsAreKeptForFilesThatExist) {
  const testsupport::WebServiceFixture& d = db_;
  service_.SetDBReadOnly(true);
  // The set of files is taken now, before late.jpg is added. That order makes the two sources
  // differ: the engine knows the late file, the set does not.
  service_.FillAllFiles();
  db_.dir.Write("Photos/late.jpg", "x");
  CRKCatFile5 late{CString(u"late.jpg"), 0, d.photos};
  ASSERT_EQ(db_.Engine().AddFile(&late), testsupport::WebServiceFixture::kEngineOk);
  const ParsersTestParams params{{u"id", {ParsersTestId(late.Oid()), ParsersTestId(d.beach)}}};
  EXPECT_EQ(Select(ParsersTestKind::Files, params), ParsersTestIds{d.beach});
  // The same request now finds both files without the set being filled again, since the engine is
  // asked instead.
  service_.SetDBReadOnly(false);
  EXPECT_EQ(Select(ParsersTestKind::Files, params), ParsersTestSorted({d.beach, late.Oid()}));
}

TEST_F(ParsersOnCatalogue, ASavedListIsReadInPagesOfTheLimit) {
  ParsersTestIds saved;
  for (UINT id = 101; id <= 125; ++id) saved.push_back(id);
  // This is the key the service looks for when the viewer asks for the list "mine": token, bar,
  // name.
  const CString key = CString(kParsersTestViewer) + u"|mine";
  service_.AddIDList(key, saved);
  // Each call is a new request, so a reading position that carries on from one call to the next
  // must be kept by the service. An empty argument leaves "limit" out. A failed read returns
  // 0xDEAD, so it cannot pass for the empty page at the end of the list.
  const auto read = [&](std::vector<CString> limit, const CString& token = kParsersTestViewer) {
    wstest::ReplyProbe request(&service_);
    ParsersTestParams params{{u"idlist", {u"mine"}}};
    if (!limit.empty()) params.push_back({u"limit", limit});
    ParsersTestFill(request, token, params);
    ParsersTestIds ids;
    bool selected = false;
    const bool done = service_.ParseFileOids(&request, ids, &selected);
    EXPECT_EQ(request.replies, 0);
    // Holds for the empty pages as well: naming a list counts as a selection even when nothing is
    // left to read from it.
    EXPECT_TRUE(selected);
    return done ? ids : ParsersTestIds{0xDEAD};
  };
  // Of the 25 ids, pages of ten bring 101 to 110, 111 to 120 and the remaining 121 to 125.
  const ParsersTestIds page1(saved.begin(), saved.begin() + 10), page2(saved.begin() + 10, saved.begin() + 20),
      page3(saved.begin() + 20, saved.end());
  EXPECT_EQ(read({u"10"}), page1);
  // Without a limit, or with one below 1, the whole list; the position stays.
  EXPECT_EQ(read({}), saved);
  EXPECT_EQ(read({u"-3"}), saved);
  // The two unlimited reads came in between, yet this page begins at 111, right after the first
  // one.
  EXPECT_EQ(read({u"10"}), page2);
  EXPECT_EQ(read({u"10"}), page3);
  EXPECT_EQ(read({u"10"}), ParsersTestIds{});
  // The limit is too large for any built-in integer. If it wrapped to a value below 1, the whole
  // list would come back; the answer is the empty page past the end.
  EXPECT_EQ(read({u"99999999999999999999"}), ParsersTestIds{});
  // Paging moves a position only; the ids stay in the service, complete and in order.
  EXPECT_EQ(service_.SavedList(key), saved);

  // A list is its session's: the same name under another token is no list.
  wstest::ReplyProbe other(&service_);
  ParsersTestFill(other, kParsersTestRestricted, {{u"idlist", {u"mine"}}});
  ParsersTestIds ids;
  EXPECT_FALSE(service_.ParseFileOids(&other, ids, nullptr));
  EXPECT_EQ(other.code, 1102u);
  // Without an auth token the caller answers: false and no reply.
  wstest::ReplyProbe anonymous(&service_);
  ParsersTestFill(anonymous, u"", {{u"idlist", {u"mine"}}});
  EXPECT_FALSE(service_.ParseFileOids(&anonymous, ids, nullptr));
  EXPECT_EQ(anonymous.replies, 0);
  // The name is added as it is, so a bar inside it stays.
  EXPECT_EQ(service_.GetIDListKey(&other, u"a|b"), CString(kParsersTestRestricted) + u"|a|b");
}

TEST_F(ParsersOnCatalogue, PathsAreLookedUpInTheCatalogueAlone) {
  using K = ParsersTestKind;
  const testsupport::WebServiceFixture& d = db_;
  // A catalogued file gone from the disk is still found; a file on the disk
  // that the catalogue lacks is not.
  std::filesystem::remove(db_.dir.Posix("Photos/beach.jpg"));
  db_.dir.Write("Photos/loose.jpg", "x");
  std::filesystem::create_directories(db_.dir.Posix("Photos/Loose"));
  const CString beach = FilePath("Photos\\beach.jpg");
  // The text before the NUL is the full path of a catalogued file. A lookup that stopped at the
  // NUL would select beach.jpg, so the case proves that the whole string is compared. The NUL is
  // appended as a single character because appending it as a string literal would add nothing.
  std::u16string withNul = beach.str();
  withNul += u'\0';
  withNul += u"\\..\\..\\etc\\passwd";
  // The same list goes to both parsers. It mixes paths the catalogue never held with a file and a
  // folder that were just made on disk but not added, and with an empty path; none of them selects
  // anything or causes a reply.
  const std::vector<CString> outside{u"/etc/passwd",
                                     u"C:\\..\\..\\etc",
                                     u"C:\\..\\..\\etc\\passwd",
                                     u"C:\\etc\\passwd",
                                     u"\\\\server\\share\\x",
                                     CString(std::move(withNul)),
                                     FilePath("Photos\\loose.jpg"),
                                     FilePath("Photos\\Loose"),
                                     u""};
  EXPECT_EQ(Select(K::Files, {{u"path", outside}}), ParsersTestIds{});
  EXPECT_EQ(Select(K::Folders, {{u"path", outside}}), ParsersTestIds{});
  EXPECT_EQ(Select(K::Files, {{u"path", {beach}}}), ParsersTestIds{d.beach});
  EXPECT_FALSE(std::filesystem::exists(db_.dir.Posix("Photos/beach.jpg")));
}

TEST_F(ParsersOnCatalogue, ImageSizesOfEveryForm) {
  struct Case {
    const char16_t* value;
    DWORD flags;
    LONG type, width, height, size;
  };
  // Marks the fields the parser must not touch. No case yields a negative number, so a field that
  // still holds -7 was left alone.
  constexpr LONG kSentinel = -7;
  // A plain number makes a square box, 500 by 500. Numbers are cut to 99999, also when far too
  // long for an integer and for each side of a box on its own: "123456789x2" gives 99999 by 2.
  // Blanks round the value and letters after the number are ignored, so "L12abc" is 12. Named
  // sizes are found whatever their case: N4, set to 400, becomes a long edge of 400, while NHD,
  // set to 0, means the full image.
  const Case cases[] = {
      {u"l400", 1, SImageSize::eLongEdge, kSentinel, kSentinel, 400},
      {u"640x480", 1, SImageSize::eBox, 640, 480, kSentinel},
      {u"500", 1, SImageSize::eBox, 500, 500, kSentinel},
      {u"L250000", 1, SImageSize::eLongEdge, kSentinel, kSentinel, 99999},
      {u"s99999999999999999999999", 1, SImageSize::eShortEdge, kSentinel, kSentinel, 99999},
      {u"123456789x2", 1, SImageSize::eBox, 99999, 2, kSentinel},
      {u"  S300 ", 1, SImageSize::eShortEdge, kSentinel, kSentinel, 300},
      {u"L12abc", 1, SImageSize::eLongEdge, kSentinel, kSentinel, 12},
      {u"t", 0, SImageSize::eThumbnail, kSentinel, kSentinel, kSentinel},
      {u" T", 1, SImageSize::eThumbnail, kSentinel, kSentinel, kSentinel},
      {u"n4", 0, SImageSize::eLongEdge, kSentinel, kSentinel, 400},
      {u"nhd", 0, SImageSize::eFull, kSentinel, kSentinel, 0},
      // Blanks only: a size asked for as nothing leaves the record as it is.
      {u"   ", 0, kSentinel, kSentinel, kSentinel, kSentinel},
  };
  service_.SetCacheSizes(0, {});
  for (const Case& c : cases) {
    service_.SetCacheSizes(c.flags, {{u"N4", 400}, {u"NHD", 0}});
    wstest::ReplyProbe request(&service_);
    request.SetParam(u"imagesize", c.value, false);
    SImageSize size{kSentinel, kSentinel, kSentinel, kSentinel};
    EXPECT_TRUE(service_.ParseImageSize(&request, size, true)) << wstest::Utf8(c.value);
    EXPECT_EQ(request.replies, 0) << wstest::Utf8(c.value);
    EXPECT_EQ(size.Type, c.type) << wstest::Utf8(c.value);
    EXPECT_EQ(size.Width, c.width) << wstest::Utf8(c.value);
    EXPECT_EQ(size.Height, c.height) << wstest::Utf8(c.value);
    EXPECT_EQ(size.Size, c.size) << wstest::Utf8(c.value);
  }
}

TEST_F(ParsersOnCatalogue, VariablesAreTheVarParametersFirstOneWinning) {
  struct Case {
    ParsersTestParams params;
    std::map<std::string, std::string> expected;
  };
  // "var" is matched in any case and only at the start of a name, so "avar" and "va" do not count.
  // The rest is the variable's name: "VarA" and "varA" both name "A", and the earlier value, 1,
  // stays. Of several values the first is taken, a parameter without values gives no variable, and
  // "vAr" alone gives one with an empty name.
  const Case cases[] = {
      {{{u"VarA", {u"1"}}, {u"varA", {u"2"}}}, {{"A", "1"}}},
      {{{u"var_title", {u"Hello", u"World"}}, {u"VARx", {u"3"}}, {u"varx", {u"4"}}}, {{"_title", "Hello"}, {"x", "3"}}},
      {{{u"varEmpty", {}}, {u"va", {u"1"}}, {u"id", {u"2"}}, {u"avar", {u"3"}}, {u"vAr", {u"whole"}}}, {{"", "whole"}}},
  };
  for (const Case& c : cases) {
    wstest::ReplyProbe request(&service_);
    ParsersTestFill(request, u"", c.params);
    // The old entry must be gone afterwards, which shows that the parser clears the map before it
    // fills it.
    std::map<CString, CString> variables{{u"stale", u"value"}};
    EXPECT_TRUE(service_.ParseVariables(&request, variables));
    std::map<std::string, std::string> got;
    for (const auto& [name, value] : variables) got[wstest::Utf8(name)] = wstest::Utf8(value);
    EXPECT_EQ(got, c.expected) << ParsersTestParamsText(c.params);
    EXPECT_EQ(request.replies, 0);
  }
}

TEST_F(ParsersOnCatalogue, ARunawayPatternOverManyFolderNamesEndsSelectingNothing) {
  // None of the folder names contains a "b", so the pattern "(a*)*b" can never match. A matcher
  // that backtracks would try every way of dividing the 40 letters between the two stars, a number
  // that doubles with each letter, and would do so for each of the 1,000 names.
  const std::string as(40, 'a');
  for (int i = 0; i < 1000; ++i) AddFolder("Runaway/f" + std::to_string(i) + as);
  ASSERT_GE(AllFolders().size(), 1000u);
  // Started after the folders are made, so the time for creating them does not count. It lives to
  // the end of the test and so also covers the second selection, which must find the single folder
  // numbered 999.
  testsupport::Watchdog watchdog("a runaway pattern over 1,000 folder names", 300);
  EXPECT_EQ(Select(ParsersTestKind::Folders, {{u"regexp", {u"name", u"(a*)*b"}}}), ParsersTestIds{});
  // The service goes on matching afterwards.
  EXPECT_EQ(Select(ParsersTestKind::Folders, {{u"regexp", {u"name", u"^f999a+$"}}}).size(), 1u);
}

// Many request threads read one saved list in pages of one at once: each id
// is handed out exactly once.
TEST(WebServicesParsersThreads, PagedReadsOfOneListHandOutEveryIdOnce) {
  testsupport::TestFolder dir;
  wstest::ServiceLog log(dir);
  // The service has no engine here. Reading a saved list must therefore work without the
  // catalogue, and its ids are handed out without a check that such files exist.
  ParsersTestService service(log.Log(), nullptr, COrvidaWebServices::EEnvironment{});
  service.AddSessionWithAccess(kParsersTestViewer, CRKWSACL::SACLSet());
  ParsersTestIds saved;
  for (UINT id = 1; id <= 2000; ++id) saved.push_back(id);
  service.AddIDList(CString(kParsersTestViewer) + u"|shared", saved);
  constexpr int kThreads = 4;
  // The vector has its full size before the first thread starts, and each thread writes to its own
  // element only, so the results need no lock and no element moves while threads run.
  std::vector<ParsersTestIds> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread reads until it gets an empty page. With 2,000 ids in pages of three there are
      // 666 full pages and a last one of two ids; after that, every thread sees an empty page and
      // ends.
      for (;;) {
        wstest::ReplyProbe request(&service);
        ParsersTestFill(request, kParsersTestViewer, {{u"idlist", {u"shared"}}, {u"limit", {u"3"}}});
        ParsersTestIds ids;
        if (!service.ParseFileOids(&request, ids, nullptr) || ids.empty()) return;
        got[t].insert(got[t].end(), ids.begin(), ids.end());
      }
    });
  for (std::thread& thread : threads) thread.join();
  ParsersTestIds all;
  for (const ParsersTestIds& part : got) {
    // The shared position only moves forward, so the pages one thread gets must ascend, even with
    // gaps where other threads took ids.
    EXPECT_TRUE(std::is_sorted(part.begin(), part.end()));
    all.insert(all.end(), part.begin(), part.end());
  }
  // The sorted union has to equal the list itself, so an id handed out twice shows up here just as
  // a lost one does.
  EXPECT_EQ(ParsersTestSorted(all), saved);
}
