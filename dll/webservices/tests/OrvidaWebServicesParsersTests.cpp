// The request parameter parsers over the fixture's catalogue
// (testsupport/WebServiceFixture.h), through request records that keep the
// reply they are given: ParseImageSize and ParseVariables as tables, the
// sizes that are none answered only when the caller asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dll/webservices/tests/WebServicesTestSupport.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/history/RKTimeline.h"
#include "testsupport/WebServiceFixture.h"
#include "webservices/RKWSImageCache.h"

namespace {

using ParsersTestIds = std::vector<UINT>;
using ParsersTestParams = std::vector<std::pair<CString, std::vector<CString>>>;

constexpr const char16_t* kParsersTestViewer = u"viewer-token";
constexpr const char16_t* kParsersTestRestricted = u"restricted-token";

// The service with its parsers opened and sessions of a chosen access set.
class ParsersTestService : public wstest::ProbeService {
 public:
  using COrvidaWebServices::GetIDListKey;
  using COrvidaWebServices::ParseImageSize;
  using COrvidaWebServices::ParseVariables;
  using wstest::ProbeService::ProbeService;

  void AddSessionWithAccess(const CString& token, const CRKWSACL::SACLSet& access) {
    AddSession(token, rkws::RoleUser);
    VXCriticalSectionLock lock(&m_csSessions);
    m_sessions.at(token).Access = access;
  }
  void SetCacheSizes(DWORD flags, std::map<CString, LONG> sizes) {
    m_settings.CacheFlags = flags;
    m_settings.CacheSizes = std::move(sizes);
  }
  std::vector<UINT> SavedList(const CString& key) {
    VXCriticalSectionLock lock(&m_csIDLists);
    return m_idLists.at(key).oids;
  }
};

std::string ParsersTestParamsText(const ParsersTestParams& params) {
  std::string text;
  for (const auto& [name, values] : params) {
    text += " " + wstest::Utf8(name) + "=";
    for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + wstest::Utf8(values[i]);
  }
  return text;
}

void ParsersTestFill(wstest::ReplyProbe& request, const CString& token, const ParsersTestParams& params) {
  if (!token.IsEmpty()) request.SetParam(u"auth_token", token, false);
  for (const auto& [name, values] : params) request.SetParam(name, values, false);
}

// The details object of a parameter error as the reply writes it.
std::string ParsersTestDetails(const char16_t* parameter, const char16_t* description) {
  return "\"details\" : {\r\n\t\"parameter\" : \"" + wstest::Utf8(parameter) + "\",\r\n\t\"description\" : \"" +
         wstest::Utf8(VXJSONNode::EscapeString(description)) + "\"\r\n}";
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
    service_.Configure(settings);
    service_.AddSessionWithAccess(kParsersTestViewer, CRKWSACL::SACLSet());
    CRKWSACL::SACLSet restricted;
    service_.ProcessUserACL(settings.Users[1], restricted);
    restricted_ = restricted;
    service_.AddSessionWithAccess(kParsersTestRestricted, restricted);
    europe_ = AddCategory(u"Europe", db_.places, u"The old continent");
    eurasia_ = AddCategory(u"Eurasia", db_.people, u"");
  }

  UINT AddCategory(const char16_t* name, UINT parent, const char16_t* description) {
    CRKGroup5 group;
    group.Name() = name;
    group.Parent() = parent;
    group.Description() = description;
    EXPECT_EQ(db_.Engine().AddGroup(&group, false), testsupport::WebServiceFixture::kEngineOk);
    return group.Oid();
  }
  UINT AddFolder(const std::string& relative) {
    std::filesystem::create_directories(db_.dir.Posix(relative));
    UINT id = 0;
    EXPECT_EQ(db_.Engine().AddFolder(db_.FolderPath(relative) + u"\\", id), testsupport::WebServiceFixture::kEngineOk);
    return id;
  }
  CString FilePath(const std::string& relative) const { return db_.FolderPath(relative); }
  CString FullGroupName(UINT group) {
    CString name;
    EXPECT_EQ(db_.Engine().GetFullGroupName(group, name), testsupport::WebServiceFixture::kEngineOk);
    return name;
  }
  ParsersTestIds AllFolders() {
    ParsersTestIds ids;
    db_.Engine().GetFolders(ids);
    return ids;
  }

  testsupport::WebServiceFixture db_;
  wstest::ServiceLog log_{db_.dir, u"parsers.log"};
  ParsersTestService service_{log_.Log(), &db_.Engine(), COrvidaWebServices::EEnvironment{}};
  CRKWSACL::SACLSet restricted_;
  UINT europe_ = 0, eurasia_ = 0;
};

}  // namespace

TEST_F(ParsersOnCatalogue, ImageSizesThatAreNoSizeAnswerOnlyWhenAsked) {
  constexpr const char16_t* kText =
      u"The imagesize parameter is invalid or missing. Supported are: imagesize=N*, imagesize=T and optionally "
      u"also imagesize=L*, imagesize=S* and imagesize=WxH";
  struct Case {
    DWORD flags;
    std::vector<CString> values;  // none: no "imagesize" at all
  };
  const Case cases[] = {
      {0, {u"bogus"}}, {1, {u"bogus"}}, {1, {u"-5"}},    {1, {u"L-400"}}, {1, {u"s0"}},
      {1, {u"0x480"}}, {1, {u"640x"}},  {1, {u"x480"}},  {0, {u"L400"}},  {0, {u"640x480"}},
      {1, {}},         {1, {u""}},      {1, {u"small"}},
  };
  for (const Case& c : cases) {
    service_.SetCacheSizes(c.flags, {{u"N4", 400}, {u"small", 200}});
    const std::string name = (c.values.empty() ? std::string("(none)") : wstest::Utf8(c.values[0])) + " custom sizes " +
                             std::to_string(c.flags);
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

TEST_F(ParsersOnCatalogue, ImageSizesOfEveryForm) {
  struct Case {
    const char16_t* value;
    DWORD flags;
    LONG type, width, height, size;
  };
  constexpr LONG kSentinel = -7;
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
  const Case cases[] = {
      {{{u"VarA", {u"1"}}, {u"varA", {u"2"}}}, {{"A", "1"}}},
      {{{u"var_title", {u"Hello", u"World"}}, {u"VARx", {u"3"}}, {u"varx", {u"4"}}}, {{"_title", "Hello"}, {"x", "3"}}},
      {{{u"varEmpty", {}}, {u"va", {u"1"}}, {u"id", {u"2"}}, {u"avar", {u"3"}}, {u"vAr", {u"whole"}}}, {{"", "whole"}}},
  };
  for (const Case& c : cases) {
    wstest::ReplyProbe request(&service_);
    ParsersTestFill(request, u"", c.params);
    std::map<CString, CString> variables{{u"stale", u"value"}};
    EXPECT_TRUE(service_.ParseVariables(&request, variables));
    std::map<std::string, std::string> got;
    for (const auto& [name, value] : variables) got[wstest::Utf8(name)] = wstest::Utf8(value);
    EXPECT_EQ(got, c.expected) << ParsersTestParamsText(c.params);
    EXPECT_EQ(request.replies, 0);
  }
}
