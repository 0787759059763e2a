// The shared parameters of the data endpoints read from request records: the
// search scope (trimmed, any case, the ID list accepted, one 400/1102 reply
// only when asked), the tag-value members of file lists ("tag" and "rtag" in
// any case, "tags" and empty ones skipped, an unknown key stopping the walk),
// tag keys, and tag-group patterns (every match per pattern, a pattern that
// does not compile, matches nothing or runs away failing), none of them
// answering the request.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/metabase/VXMetabase.h"
#include "webservices/tests/WebCacheTestSupport.h"
#include "webservices/tests/WebServicesTestSupport.h"

namespace tagparamstest {

struct TagParamsExpected {
  std::string name;
  UINT tag;
  bool raw;
  bool operator==(const TagParamsExpected&) const = default;
};

void PrintTo(const TagParamsExpected& p, std::ostream* out) {
  *out << "{" << p.name << ", " << p.tag << ", " << p.raw << "}";
}

}  // namespace tagparamstest

namespace {

using tagparamstest::TagParamsExpected;

using Scope = COrvidaWebServices::ESearchScope;

constexpr const char* kTagParamsScopeDetails =
    "\"details\" : {\r\n\t\"parameter\" : \"scope\",\r\n\t\"description\" : \"The scope parameter is invalid. "
    "Supported are the following values: database, folders, categories, collections, timeline, files.\"\r\n}";

TEST(WebServicesScope, TheScopeParameterNamesOneScope) {
  wstest::ProbeService service(nullptr, nullptr, COrvidaWebServices::EEnvironment{});
  struct Case {
    const char* what;
    std::vector<CString> values;  // none: no parameter
    bool present;
    Scope scope;
  };
  const Case cases[] = {
      {"lower case with spaces", {u"  folders \t"}, true, COrvidaWebServices::eSearchScopeFolders},
      {"upper case", {u"DATABASE"}, true, COrvidaWebServices::eSearchScopeDatabase},
      {"mixed case", {u"Categories"}, true, COrvidaWebServices::eSearchScopeCategories},
      {"collections", {u"collections"}, true, COrvidaWebServices::eSearchScopeCollections},
      {"timeline", {u"timeline"}, true, COrvidaWebServices::eSearchScopeTimeline},
      {"the first of two values", {u"files", u"folders"}, true, COrvidaWebServices::eSearchScopeFiles},
      {"the ID list, left out of the error text", {u"idlist"}, true, COrvidaWebServices::eSearchScopeIDList},
      {"missing", {}, false, COrvidaWebServices::eSearchScopeNone},
      {"without a value", {}, true, COrvidaWebServices::eSearchScopeNone},
      {"empty", {u"  "}, true, COrvidaWebServices::eSearchScopeNone},
      {"unknown", {u"everything"}, true, COrvidaWebServices::eSearchScopeNone},
      {"a scope no request names", {u"8"}, true, COrvidaWebServices::eSearchScopeNone},
  };
  for (const Case& c : cases) {
    for (bool sendError : {true, false}) {
      wstest::ReplyProbe request(&service);
      if (c.present) request.SetParam(u"scope", c.values, false);
      Scope scope = COrvidaWebServices::eSearchScopeBitVector;
      const bool known = c.scope != COrvidaWebServices::eSearchScopeNone;
      EXPECT_EQ(service.ParseSearchScope(&request, scope, sendError), known) << c.what;
      EXPECT_EQ(scope, c.scope) << c.what;
      if (known || !sendError) {
        EXPECT_EQ(request.replies, 0) << c.what;
        continue;
      }
      EXPECT_EQ(request.replies, 1) << c.what;
      EXPECT_EQ(request.status, 400) << c.what;
      EXPECT_EQ(request.code, 1102u) << c.what;
      EXPECT_EQ(request.message, "Invalid parameter.") << c.what;
      EXPECT_EQ(request.details, kTagParamsScopeDetails) << c.what;
    }
  }
}

class TagParameters : public ::testing::Test {
 protected:
  void SetUp() override {
    title_ = catalogue_.AddTag(u"XMP::dc", u"title", u"Title");
    city_ = catalogue_.AddTag(u"XMP::photoshop", u"City", u"City");
    for (int i = 0; i < 3; ++i)
      catalogue_.AddTag((u"Fixture" + std::u16string(1, static_cast<char16_t>(u'A' + i))).c_str(), u"x", u"X");
    catalogue_.AddTag(std::u16string(40, u'a').c_str(), u"x", u"X");
  }

  std::vector<std::pair<CString, UINT>> Groups() {
    std::vector<std::pair<CString, UINT>> groups;
    for (const auto& [name, group] : catalogue_.Store().Groups()) groups.emplace_back(name, group.oid);
    return groups;
  }
  UINT Group(const CString& name) {
    for (const auto& [key, id] : Groups())
      if (key == name) return id;
    ADD_FAILURE() << wstest::Utf8(name);
    return 0;
  }

  wstest::CacheTestCatalogue catalogue_;
  UINT title_ = 0, city_ = 0;
  const CString titleKey_ = u"XMP::dc\\title\\Title\\0";
  const CString cityKey_ = u"XMP::photoshop\\City\\City";
};


std::vector<TagParamsExpected> TagParamsRead(const std::vector<COrvidaWebServices::STagParam>& params) {
  std::vector<TagParamsExpected> read;
  for (const auto& p : params) read.push_back({wstest::Utf8(p.Name), p.TagId, p.Raw});
  return read;
}

TEST_F(TagParameters, TagAndRawTagParametersBecomeMembersInNameOrder) {
  wstest::ReplyProbe request(&catalogue_.Service());
  request.SetParam(u"tagTitle", titleKey_, false);
  request.SetParam(u"TAGTitle", titleKey_, false);
  request.SetParam(u"TagTitle", titleKey_, false);
  request.SetParam(u"tag_x", cityKey_, false);
  request.SetParam(u"rtagTitle", titleKey_, false);
  request.SetParam(u"RTAGCity", cityKey_, false);
  request.SetParam(u"tags", u"not\\a\\tag", false);
  request.SetParam(u"tagEmpty", std::vector<CString>{}, false);
  request.SetParam(u"fields", u"not\\a\\tag", false);
  request.SetParam(u"xtagTitle", u"not\\a\\tag", false);
  std::vector<COrvidaWebServices::STagParam> params(1);
  ASSERT_TRUE(catalogue_.Service().ParseTagParams(&request, params));
  // Ordinal name order: upper case before lower case, "_" after the letters.
  const std::vector<TagParamsExpected> expected = {
      {"City", city_, true},  {"Title", title_, false}, {"Title", title_, false},
      {"Title", title_, true}, {"Title", title_, false}, {"_x", city_, false},
  };
  EXPECT_EQ(TagParamsRead(params), expected);
  EXPECT_EQ(request.replies, 0);
}

TEST_F(TagParameters, AnUnknownTagKeyStopsTheWalkWithTheMembersBeforeIt) {
  wstest::ReplyProbe request(&catalogue_.Service());
  request.SetParam(u"tagA", titleKey_, false);
  request.SetParam(u"tagB", u"No\\Such\\Tag", false);
  request.SetParam(u"tagC", cityKey_, false);
  std::vector<COrvidaWebServices::STagParam> params;
  EXPECT_FALSE(catalogue_.Service().ParseTagParams(&request, params));
  EXPECT_EQ(TagParamsRead(params), (std::vector<TagParamsExpected>{{"A", title_, false}}));
  EXPECT_EQ(request.replies, 0);
}

TEST_F(TagParameters, TagKeysGiveTheirIdsUntilTheFirstUnknownOne) {
  struct Case {
    std::vector<CString> keys;
    bool result;
    std::vector<UINT> ids;
  };
  const Case cases[] = {
      {{}, true, {}},
      {{cityKey_, titleKey_, cityKey_}, true, {city_, title_, city_}},
      {{titleKey_, u"No\\Such\\Tag", cityKey_}, false, {title_}},
      {{u""}, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<UINT> ids = {999};
    EXPECT_EQ(catalogue_.Service().ParseTags(c.keys, ids), c.result) << c.keys.size();
    EXPECT_EQ(ids, c.ids) << c.keys.size();
  }
}

TEST_F(TagParameters, GroupPatternsGiveEveryGroupTheyMatchEachInTurn) {
  std::vector<UINT> every;
  for (const auto& [name, id] : Groups()) every.push_back(id);
  ASSERT_GE(every.size(), 6u);
  const UINT a = Group(u"FixtureA"), b = Group(u"FixtureB"), c3 = Group(u"FixtureC"), dc = Group(u"XMP::dc");
  struct Case {
    const char* what;
    std::vector<CString> patterns;
    bool result;
    std::vector<UINT> ids;
  };
  const Case cases[] = {
      {"every group", {u".*"}, true, every},
      {"without regard to case", {u"^fixture[ab]$"}, true, {a, b}},
      {"each pattern in turn, a group twice", {u"xmp::dc", u"Fixture"}, true, {dc, a, b, c3}},
      {"twice", {u"FixtureC", u"fixturec"}, true, {c3, c3}},
      {"no pattern", {}, true, {}},
      {"a pattern that matches nothing", {u"FixtureA", u"^Nothing$"}, false, {a}},
      {"a pattern that does not compile", {u"FixtureA", u"(["}, false, {a}},
      {"a match that runs away counts as none", {u"^(a*)*b$"}, false, {}},
  };
  for (const Case& c : cases) {
    std::vector<UINT> ids = {999};
    EXPECT_EQ(catalogue_.Service().ParseTagGroups(c.patterns, ids), c.result) << c.what;
    EXPECT_EQ(ids, c.ids) << c.what;
  }
}

}  // namespace
