// The regular-expression object: the results of setting, matching and
// replacing as one table, case sensitivity given as any non-zero value,
// a search the library gives up, and the calls by name.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "src/app/atlclasses/RKRegExp.h"
#include "src/app/tests/atlclasses/ServiceObjectFixture.h"

namespace {

// Drives CRKRegExp through its interface pointer and, for the calls by name, through IDispatch.
// Each test and each table row that uses the pointer makes its own object, sets the expression
// first and then runs Match and Replace on it. Outcomes come back on two channels: the HRESULT,
// which stays S_OK even for a bad pattern, and the RKRegExpResult, which tells success, match, no
// match or invalid pattern.
class RKRegExpObject : public ServiceObjectTest {};

struct RegExpCall {
  RKRegExpResult result = RegExpGeneric;
  std::u16string replaced;
};

TEST_F(RKRegExpObject, SetMatchAndReplaceGiveTheCodesAndTextsOfTheTable) {
  struct Case {
    const char* what;
    const char16_t* pattern;  // null: no SetExpression at all
    // VARIANT_TRUE is -1, so the row with 1 fails if the object compares with VARIANT_TRUE instead
    // of testing for non-zero.
    VARIANT_BOOL caseSensitive;
    // Not compared in the row with the null pattern, where the call that would give it is skipped.
    RKRegExpResult set;
    const char16_t* text;
    RKRegExpResult match;
    const char16_t* format;
    // A text without a match comes back unchanged, but an invalid, empty or missing expression
    // gives an empty text.
    const char16_t* replaced;
  };
  // In a12b3c456 the pattern \d+ finds 12, 3 and 456, which gives a#b#c#; digit by digit it would
  // be a##b#c###. An empty expression is accepted by SetExpression, and only Match then answers
  // RegExpInvalidPattern.
  const Case cases[] = {
      {"letters in another case, case ignored", u"needle", VARIANT_FALSE, RegExpSuccess, u"hay NEEDLE stack",
       RegExpMatch, u"pin", u"hay pin stack"},
      {"letters in another case, case counts", u"needle", VARIANT_TRUE, RegExpSuccess, u"hay NEEDLE stack",
       RegExpNoMatch, u"pin", u"hay NEEDLE stack"},
      {"1 counts as true", u"needle", VARIANT_BOOL(1), RegExpSuccess, u"hay NEEDLE stack", RegExpNoMatch, u"pin",
       u"hay NEEDLE stack"},
      {"an unbalanced parenthesis", u"(", VARIANT_FALSE, RegExpInvalidPattern, u"(", RegExpInvalidPattern, u"x", u""},
      {"an empty expression", u"", VARIANT_FALSE, RegExpSuccess, u"abc", RegExpInvalidPattern, u"x", u""},
      {"no expression yet", nullptr, VARIANT_FALSE, RegExpSuccess, u"abc", RegExpInvalidPattern, u"x", u""},
      {"runs of digits, not each digit", u"\\d+", VARIANT_FALSE, RegExpSuccess, u"a12b3c456", RegExpMatch, u"#",
       u"a#b#c#"},
      {"the whole match in brackets", u"\\d+", VARIANT_FALSE, RegExpSuccess, u"a12b3", RegExpMatch, u"[$&]",
       u"a[12]b[3]"},
      {"a group", u"(\\w+)@(\\w+)", VARIANT_FALSE, RegExpSuccess, u"ann@host", RegExpMatch, u"$2:$1", u"host:ann"},
  };
  for (const Case& c : cases) {
    // A new object for each row, as the row without an expression needs one that never had any.
    _com_ptr_t<IRKRegExp> re(new CRKRegExp);
    RKRegExpResult result = RegExpGeneric;
    if (c.pattern) {
      // The cast only drops const. The literals are no allocated BSTRs, so the methods must
      // neither write to them nor free them.
      ASSERT_EQ(re->SetExpression(const_cast<BSTR>(c.pattern), c.caseSensitive, &result), S_OK) << c.what;
      EXPECT_EQ(result, c.set) << c.what;
    }
    ASSERT_EQ(re->Match(const_cast<BSTR>(c.text), &result), S_OK) << c.what;
    EXPECT_EQ(result, c.match) << c.what;
    BSTR replaced = nullptr;
    ASSERT_EQ(re->Replace(const_cast<BSTR>(c.text), const_cast<BSTR>(c.format), &replaced), S_OK) << c.what;
    EXPECT_EQ(ServiceObjectTake(replaced), c.replaced) << c.what;
  }
}

// Nested repeats over a long text: the library gives the search up, Match
// answers RegExpGeneric, Replace keeps the text, each logged once; shorter
// texts come back within a second whatever they answer.
TEST_F(RKRegExpObject, ASearchTheLibraryGivesUpNeitherHangsNorLosesTheText) {
  _com_ptr_t<IRKRegExp> re(new CRKRegExp);
  RKRegExpResult result = RegExpGeneric;
  // Without a b in the text, n letters can be shared out among the nested repeats in 2^(n-1) ways;
  // for 40 letters that is about 550 billion tries for a plain backtracking matcher.
  ASSERT_EQ(re->SetExpression(const_cast<BSTR>(u"(a*)*b"), VARIANT_FALSE, &result), S_OK);
  ASSERT_EQ(result, RegExpSuccess);
  const std::u16string forty(40, u'a');
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(re->Match(const_cast<BSTR>(forty.c_str()), &result), S_OK);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  // Giving up is as good as finding no match here; only RegExpMatch would be wrong, since the text
  // holds no b.
  EXPECT_TRUE(result == RegExpNoMatch || result == RegExpGeneric) << result;

  // Cut off from the log below, so that a line from the Match over 40 letters is not counted.
  const std::string before = Log();
  const std::u16string long_(300, u'a');
  ASSERT_EQ(re->Match(const_cast<BSTR>(long_.c_str()), &result), S_OK);
  EXPECT_EQ(result, RegExpGeneric);
  BSTR replaced = nullptr;
  ASSERT_EQ(re->Replace(const_cast<BSTR>(long_.c_str()), const_cast<BSTR>(u"x"), &replaced), S_OK);
  EXPECT_EQ(ServiceObjectTake(replaced), long_);
  const std::string after = Log().substr(before.size());
  // The total of 2, beside one line for each call, rules out a further line with other words.
  EXPECT_EQ(testsupport::LogLinesWith(after, "atlclasses/RKRegExp"), 2u) << after;
  EXPECT_EQ(testsupport::LogLinesWith(after, "Match: 4 '"), 1u) << after;
  EXPECT_EQ(testsupport::LogLinesWith(after, "Replace: 4 '"), 1u) << after;
  // The expression stays usable.
  ASSERT_EQ(re->Match(const_cast<BSTR>(u"aab"), &result), S_OK);
  EXPECT_EQ(result, RegExpMatch);
}

TEST_F(RKRegExpObject, NullTextsCountAsEmptyAndANullResultIsRefused) {
  _com_ptr_t<IRKRegExp> re(new CRKRegExp);
  RKRegExpResult result = RegExpGeneric;
  // This pattern matches where there is nothing between start and end, so a match shows that the
  // null text was read as an empty one.
  ASSERT_EQ(re->SetExpression(const_cast<BSTR>(u"^$"), VARIANT_FALSE, &result), S_OK);
  ASSERT_EQ(re->Match(nullptr, &result), S_OK);
  EXPECT_EQ(result, RegExpMatch);
  BSTR replaced = nullptr;
  ASSERT_EQ(re->Replace(nullptr, const_cast<BSTR>(u"empty"), &replaced), S_OK);
  EXPECT_EQ(ServiceObjectTake(replaced), u"empty");
  EXPECT_EQ(re->SetExpression(nullptr, VARIANT_FALSE, nullptr), E_INVALIDARG);
  // A null text alone is accepted above, so the refusal is due to the null result pointer.
  EXPECT_EQ(re->Match(nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(re->Replace(nullptr, nullptr, nullptr), E_INVALIDARG);
}

// By name: CaseSensitive left out is false, a number 1 is true; the class
// is made through its class object as other programs make it.
TEST_F(RKRegExpObject, CallsByNameReadCaseSensitiveAsTheMemberDoes) {
  IClassFactory* factory = CRKRegExp::MakeClassFactory();
  _com_ptr_t<IDispatch> re;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&re)), S_OK);
  // The object made holds its own reference and is used after the factory is given up.
  factory->Release();
  struct Case {
    const char* what;
    std::vector<VARIANT> args;
    // Expected for the text xxabcxx, which holds Abc only when case is ignored.
    LONG match;
  };
  const Case cases[] = {
      {"left out", {_variant_t(u"Abc")}, RegExpMatch},
      {"the number 1", {_variant_t(u"Abc"), _variant_t(LONG(1))}, RegExpNoMatch},
      {"false", {_variant_t(u"Abc"), _variant_t(false)}, RegExpMatch},
  };
  for (const Case& c : cases) {
    VARIANT result;
    ASSERT_EQ(CallByName(re, u"SetExpression", DISPATCH_METHOD, c.args, &result), S_OK) << c.what;
    // By name, the code comes back as the call's return value and is read as a number.
    EXPECT_EQ(result.lVal, RegExpSuccess) << c.what;
    ASSERT_EQ(CallByName(re, u"Match", DISPATCH_METHOD, {_variant_t(u"xxabcxx")}, &result), S_OK) << c.what;
    EXPECT_EQ(result.lVal, c.match) << c.what;
  }
}

}  // namespace
