// The text query runner over files written into the catalogue fixture, as
// one table of cases: empty texts and texts of operators only, with and
// without the inversion; several words as one term; OR, AND and NOT; a term
// right after a bracket; file names without case and as regular
// expressions; metadata and attribute terms, which after OR search the
// whole database; and a regular expression that does not compile in the
// second term, answered 400/1102 naming "search.*.pattern" with nothing
// else sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/BitVector.h"
#include "engine/core/RKEngine5.h"
#include "webservices/service/OrvidaWebServices.h"
#include "webservices/tests/StoredValuesTestSupport.h"
#include "webservices/tests/WebCacheTestSupport.h"
#include "webservices/tests/WebServicesTestSupport.h"

namespace {

using Service = COrvidaWebServices;

struct QueryCase {
  const char* what;
  Service::EQueryType type;
  const char16_t* text;
  bool regExp;
  DWORD flags;
  std::vector<std::string> before;  // the result the caller hands in
  std::vector<std::string> scope;   // empty: every file
  std::vector<std::string> expected;
  bool answered;  // false from Query, after its one error reply
};

class QueryRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char16_t* name : {u"IMG_1.JPG", u"sunset beach.png", u"sunset.png"}) test_.AddFile({name});
    all_ = {"beach.jpg", "harbour.jpg", "family.jpg", "birthday.jpg", "party.jpg",
            "IMG_1.JPG", "sunset beach.png", "sunset.png"};
    // The title (standard slot 105) is one of the tags a metadata search covers.
    const UINT title = test_.AddTag(u"XMP::dc", u"title", u"Title", 105);
    test_.AddValue("beach.jpg", title, u"alpha beta");
    test_.AddValue("party.jpg", title, u"beta");
    test_.Service().LoadMDSearchTags();
    ASSERT_FALSE(test_.Service().MDSearchTags().empty());
    const UINT comment = wstest::AddCommentAttribute(test_.Engine());
    wstest::InsertAttributeValue(test_.Engine(), test_.Id("harbour.jpg"), comment, u"grey sky");
    wstest::InsertAttributeValue(test_.Engine(), test_.Id("family.jpg"), comment, u"blue sky");
  }
  std::vector<UINT> IdsOf(const std::vector<std::string>& names) const {
    return names.empty() ? test_.Ids(all_) : test_.Ids(names);
  }

  wstest::CacheTestCatalogue test_;
  std::vector<std::string> all_;
};

std::vector<std::string> QueryNames(const wstest::CacheTestCatalogue& test, const CBitVector& set) {
  std::vector<UINT> ids;
  set.Convert(ids);
  return test.Names(ids);
}

// An object's members as "name=text" in their order.
std::string QueryMembers(const web::JsonValue& object) {
  std::string text;
  for (const auto& [name, value] : object.Members())
    text += (text.empty() ? "" : ",") + name + "=" + (value.GetKind() == web::JsonValue::Kind::String ? value.String() : "?");
  return text;
}

TEST_F(QueryRunner, TermsAreFoundWhereTheirTypeSaysAndCombinedByTheirOperators) {
  using S = Service;
  const std::vector<std::string> all = all_;
  const std::vector<std::string> everyJpg{"beach.jpg", "harbour.jpg", "family.jpg", "birthday.jpg", "party.jpg",
                                          "IMG_1.JPG"};
  const QueryCase cases[] = {
      {"an empty text", S::eQueryFileName, u"", false, 0, {"party.jpg"}, {}, {"party.jpg"}, true},
      {"an empty text inverted", S::eQueryFileName, u"", false, S::eQueryInvert, {}, {}, all, true},
      {"operators only", S::eQueryFileName, u"OR AND NOT ( )", false, 0, {"harbour.jpg"}, {}, {"harbour.jpg"}, true},
      {"operators only inverted", S::eQueryFileName, u"AND ( )", false, S::eQueryInvert,
       {}, {"beach.jpg", "party.jpg"}, {"beach.jpg", "party.jpg"}, true},
      {"two words are one term", S::eQueryFileName, u"sunset beach", false, 0, {}, {}, {"sunset beach.png"}, true},
      {"two terms joined by OR", S::eQueryFileName, u"sunset OR beach", false, 0,
       {}, {}, {"beach.jpg", "sunset beach.png", "sunset.png"}, true},
      {"AND keeps what both find", S::eQueryFileName, u"sunset AND beach", false, 0,
       {}, {}, {"sunset beach.png"}, true},
      {"NOT alone takes the scope without its hits", S::eQueryFileName, u"NOT beach", false, 0, {}, {},
       {"harbour.jpg", "family.jpg", "birthday.jpg", "party.jpg", "IMG_1.JPG", "sunset.png"}, true},
      {"a term right after an opening bracket is dropped", S::eQueryFileName, u"( party", false, 0, {}, {}, {}, true},
      {"a term right after a closing bracket is dropped", S::eQueryFileName, u"party ) harbour", false, 0,
       {}, {}, {"party.jpg"}, true},
      {"names are compared without case", S::eQueryFileName, u"jpg", false, 0, {}, {}, everyJpg, true},
      {"names are visited in the scope only", S::eQueryFileName, u"a", false, 0,
       {}, {"harbour.jpg", "IMG_1.JPG"}, {"harbour.jpg"}, true},
      {"terms as regular expressions", S::eQueryFileName, u"^b.*h\\.jpg$ OR ^img", true, 0,
       {}, {}, {"beach.jpg", "IMG_1.JPG"}, true},
      {"a quoted term keeps its operator word", S::eQueryFileName, u"\"sunset OR beach\"", false, 0,
       {}, {}, {}, true},
      {"an invalid expression in the second term", S::eQueryFileName, u"beach OR [a", true, 0,
       {}, {}, {}, false},
      {"metadata terms after OR search the whole database", S::eQueryMetadata, u"alpha OR beta", false, 0,
       {}, {"harbour.jpg"}, {"beach.jpg", "party.jpg"}, true},
      {"a metadata term after AND searches the result", S::eQueryMetadata, u"beta AND alpha", false, 0,
       {}, {}, {"beach.jpg"}, true},
      {"metadata inverted within the scope", S::eQueryMetadata, u"beta", false, S::eQueryInvert,
       {}, {"beach.jpg", "harbour.jpg"}, {"harbour.jpg"}, true},
      {"attribute terms", S::eQueryAttributes, u"sky NOT grey", false, 0, {}, {}, {"family.jpg"}, true},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.what);
    wstest::ReplyProbe request(&test_.Service());
    CBitVector result(IdsOf(c.before));
    if (c.before.empty()) result = CBitVector();
    const bool answered =
        test_.Service().Query(c.type, c.text, c.regExp, IdsOf(c.scope), result, c.flags, &request);
    EXPECT_EQ(answered, c.answered);
    if (!c.answered) {
      EXPECT_EQ(request.replies, 1);
      EXPECT_EQ(request.status, 400);
      EXPECT_EQ(request.code, 1102u);
      EXPECT_EQ(request.message, "Invalid parameter.");
      // The details node is written with its name, as a member.
      web::JsonValue wrapped;
      std::string error;
      ASSERT_TRUE(web::ParseJson("{" + request.details + "}", wrapped, error)) << error << request.details;
      const web::JsonValue* details = wstest::Member(wrapped, "details");
      ASSERT_NE(details, nullptr) << request.details;
      EXPECT_EQ(QueryMembers(*details), "parameter=search.*.pattern,description=Invalid regular expression.");
      continue;
    }
    EXPECT_EQ(request.replies, 0);
    EXPECT_EQ(QueryNames(test_, result), test_.Names(test_.Ids(c.expected)));
  }
}

// A search the caller gives its set to (as the file query does) looks at
// that set only; no set is an empty scope, searched by nobody, whose
// pattern is checked all the same.
TEST_F(QueryRunner, AGivenSetIsTheScopeOfASearch) {
  test_.Service().AddSession(u"query-token", rkws::RoleUser);
  const CBitVector given(test_.Ids({"harbour.jpg", "IMG_1.JPG", "sunset.png", "beach.jpg"}));
  struct Case {
    const char* what;
    Service::ESearchScope scope;
    const char16_t* pattern;  // null: none
    int status;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"the given set", Service::eSearchScopeBitVector, u"a", 200, {"beach.jpg", "harbour.jpg"}},
      {"no scope", Service::eSearchScopeNone, u"a", 200, {}},
      {"no scope, no pattern", Service::eSearchScopeNone, nullptr, 400, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wstest::ReplyProbe request(&test_.Service());
    request.SetParam(u"auth_token", u"query-token", false);
    request.SetParam(u"fields", std::vector<CString>{u"id", u"name"}, false);
    if (c.pattern) request.SetParam(u"pattern", c.pattern, false);
    EXPECT_TRUE(test_.Service().SearchScope(&request, Service::eSearchFileName, c.scope, &given));
    ASSERT_EQ(request.replies, 1);
    ASSERT_EQ(request.status, c.status) << request.details;
    if (c.status != 200) {
      EXPECT_NE(request.details.find("A search pattern must be specified."), std::string::npos) << request.details;
      continue;
    }
    const web::JsonValue reply = request.Json();
    const web::JsonValue* files = wstest::Member(reply, "files");
    ASSERT_NE(files, nullptr) << request.body;
    std::vector<UINT> ids;
    for (const web::JsonValue& record : files->Elements()) {
      const web::JsonValue* id = wstest::Member(record, "id");
      ASSERT_NE(id, nullptr) << request.body;
      ids.push_back(static_cast<UINT>(id->GetKind() == web::JsonValue::Kind::Unsigned ? id->Unsigned() : id->Signed()));
    }
    EXPECT_EQ(test_.Names(ids), test_.Names(test_.Ids(c.expected)));
  }
}

}  // namespace
