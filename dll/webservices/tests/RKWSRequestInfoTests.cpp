// The request record's parameters: the typed reads, changes and splitting,
// ids from values with their bounds (no range may ask for more ids than the
// service can hold), and the JSON body as parameters, including bodies a
// client could use to crash the service and a decimal-comma locale.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

#include <limits>
#include <string>
#include <vector>

#include "webservices/tests/WebServicesTestSupport.h"

namespace {

using RequestInfoStrings = std::vector<std::string>;

// Each row sets one parameter and reads it in the four typed forms. The result of a read says
// whether the parameter has a value, not whether the value makes sense: "letters" reads as true
// with the number 0.
TEST(RequestParams, GetParamFormsTable) {
  struct Case {
    const char16_t* value;  // null: a parameter without values
    bool text;
    // The leading number after spaces and a sign, so "  +17abc" gives 17. A number beyond 64 bits
    // stops at the nearer limit instead of wrapping.
    __int64 wide;
    // Case and surrounding spaces do not matter for the true words. A number other than 1 is not
    // true: "2" reads as false.
    bool flag;
    // A negative number gives 0; otherwise the low 32 bits of the wide value are kept. 4294967297
    // is 2^32 + 1 and gives 1, and a value stopped at the 64-bit maximum gives 0xFFFFFFFF.
    UINT narrow;
  };
  const Case cases[] = {
      {nullptr, false, 0, false, 0},
      {u"", true, 0, false, 0},
      {u"  Yes ", true, 0, true, 0},
      {u"2", true, 2, false, 2},
      {u"-5", true, -5, false, 0},
      {u"  +17abc", true, 17, false, 17},
      {u"4294967297", true, 4294967297LL, false, 1},
      {u"99999999999999999999999", true, std::numeric_limits<__int64>::max(), false, 0xFFFFFFFFu},
      {u"-99999999999999999999999", true, std::numeric_limits<__int64>::min(), false, 0},
      {u"9223372036854775808", true, std::numeric_limits<__int64>::max(), false, 0xFFFFFFFFu},
      {u"-9223372036854775808", true, std::numeric_limits<__int64>::min(), false, 0},
      {u"letters", true, 0, false, 0},
      {u"TRUE", true, 0, true, 0},
      {u"on", true, 0, true, 0},
      {u"1", true, 1, true, 1},
      {u"off", true, 0, false, 0},
  };
  for (const Case& c : cases) {
    const std::string what = c.value ? wstest::Utf8(c.value) : "(no values)";
    wstest::ProbeRequest r(nullptr);
    // The null row stores an entry with an empty value list, so HasParam is true while all four
    // reads return false.
    if (c.value)
      r.SetParam(u"p", CString(c.value), false);
    else
      r.SetParam(u"p", std::vector<CString>{}, false);
    EXPECT_TRUE(r.HasParam(u"p")) << what;
    // The start values differ from what the rows expect, so a read that leaves its output
    // untouched is noticed.
    CString text = u"stale";
    __int64 wide = 99;
    bool flag = true;
    UINT narrow = 99;
    EXPECT_EQ(r.GetParam(u"p", text), c.text) << what;
    EXPECT_EQ(r.GetParam(u"p", wide), c.text) << what;
    EXPECT_EQ(r.GetParam(u"p", flag), c.text) << what;
    EXPECT_EQ(r.GetParam(u"p", narrow), c.text) << what;
    EXPECT_EQ(wstest::Utf8(text), c.value ? wstest::Utf8(c.value) : "") << what;
    EXPECT_EQ(wide, c.wide) << what;
    EXPECT_EQ(flag, c.flag) << what;
    EXPECT_EQ(narrow, c.narrow) << what;
  }
  // A request without the parameter: the reads fail but still reset their outputs, so a caller
  // cannot go on with an older value.
  wstest::ProbeRequest r(nullptr);
  CString text = u"stale";
  __int64 wide = 5;
  EXPECT_FALSE(r.HasParam(u"p"));
  EXPECT_EQ(r.GetParam(u"p"), nullptr);
  EXPECT_FALSE(r.GetParam(u"p", text));
  EXPECT_FALSE(r.GetParam(u"p", wide));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(wide, 0);
  // Names are compared with their case: "P" does not answer for "p".
  r.SetParam(u"P", CString(u"other case"), false);
  EXPECT_FALSE(r.HasParam(u"p"));
  EXPECT_TRUE(r.AuthToken().IsEmpty());
  // With several tokens the first one counts.
  r.SetParam(u"auth_token", std::vector<CString>{u"t1", u"t2"}, false);
  EXPECT_EQ(wstest::Utf8(r.AuthToken()), "t1");
}

// The last argument of SetParam chooses between appending (true) and replacing (false). It affects
// only the ordered list in values; the set that HasValue looks into just grows.
TEST(RequestParams, SetParamReplacesOrAppendsAndClearEmpties) {
  wstest::ProbeRequest r(nullptr);
  r.SetParam(u"a", std::vector<CString>{u"1", u"2"}, true);  // absent: a new entry either way
  r.SetParam(u"a", std::vector<CString>{u"3"}, false);
  const auto* a = r.GetParam(u"a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(wstest::Utf8List(a->values), (RequestInfoStrings{"3"}));
  EXPECT_TRUE(a->HasValue(u"1"));  // the old values stay in the set
  EXPECT_TRUE(a->HasValue(u"3"));
  r.SetParam(u"a", CString(u"4"), true);
  // Read through the pointer taken before the append, so SetParam has to change the entry in
  // place.
  EXPECT_EQ(wstest::Utf8List(a->values), (RequestInfoStrings{"3", "4"}));
  EXPECT_TRUE(a->HasValue(u"4"));
  EXPECT_FALSE(a->HasValue(u"5"));
  r.SetParam(u"b", CString(u"x"), false);
  RequestInfoStrings names;
  for (const auto& [name, values] : r.Params()) names.push_back(wstest::Utf8(name));
  EXPECT_EQ(names, (RequestInfoStrings{"a", "b"}));
  r.Clear();
  EXPECT_TRUE(r.Params().empty());
}

// Quotes are removed and a doubled quote stands for one, while braces stay in the piece. Empty
// pieces are dropped but spaces are kept, so ",, a ,," gives " a ". In "'{',x" the quoted brace
// raises the depth to 1, the comma after it no longer splits, and the single piece is "{,x".
TEST(RequestParams, TokenizeSplitsAtCommasOutsideQuotesAndBraces) {
  struct Case {
    std::u16string text;
    RequestInfoStrings pieces;
  };
  const Case cases[] = {
      {u"1,'a,b',x''y,{2,3}", {"1", "a,b", "x'y", "{2,3}"}},
      {u"{a,{b,{c,d}},e},f", {"{a,{b,{c,d}},e}", "f"}},
      {u"}},a,b", {"}}", "a", "b"}},  // the depth never goes below 0
      {u"'{',x", {"{,x"}},            // braces count inside quotes too
      {u",, a ,,", {" a "}},
      {u"", {}},
      {u"''''", {"''"}},  // two doubled quotes
  };
  for (const Case& c : cases) {
    // The stale piece has to vanish in every row, the empty text included: the output is replaced,
    // not added to.
    std::vector<CString> pieces{u"stale"};
    EXPECT_TRUE(wstest::ProbeRequest::Tokenize(CString(c.text), pieces, u'\''));
    EXPECT_EQ(wstest::Utf8List(pieces), c.pieces) << wstest::Utf8(CString(c.text));
  }
  wstest::ProbeRequest r(nullptr);
  EXPECT_FALSE(r.TokenizeParam(u"ids"));
  r.SetParam(u"ids", std::vector<CString>{u"a,b", u"c"}, false);
  EXPECT_TRUE(r.TokenizeParam(u"ids"));
  const auto* ids = r.GetParam(u"ids");
  // Every value is split and the pieces take its place in order. The set behind HasValue is not
  // rebuilt: it still knows "a,b" as a whole and does not know "a".
  EXPECT_EQ(wstest::Utf8List(ids->values), (RequestInfoStrings{"a", "b", "c"}));
  EXPECT_TRUE(ids->HasValue(u"a,b"));
  EXPECT_TRUE(ids->HasValue(u"c"));
  EXPECT_FALSE(ids->HasValue(u"a"));
}

// An id lies between 1 and 4294963199, and both ends of a range must keep to that. A reversed
// range such as "5-3" is no error and gives no ids. A range with a bad end adds nothing, but ids
// of earlier elements stay in the output after a failure, so callers must look at the result
// first.
TEST(RequestParams, GetOidsTable) {
  struct Case {
    std::vector<CString> values;
    bool ok;
    std::vector<UINT> ids;  // what is in the output afterwards
  };
  const Case cases[] = {
      {{u"5-3"}, true, {}},
      {{}, true, {}},
      {{u"0"}, false, {}},
      {{u"abc"}, false, {}},
      {{u"-4"}, false, {}},
      {{u"12abc"}, true, {12}},
      {{u"4294963199"}, true, {4294963199u}},
      {{u"4294963200"}, false, {}},
      {{u" 7 - 9 "}, true, {7, 8, 9}},
      {{u"3", u"1-2", u"x", u"9"}, false, {3, 1, 2}},  // stops at the first bad element
      {{u"0-2"}, false, {}},
      {{u"2-4294963200"}, false, {}},
      {{u"1-99999999999999999999"}, false, {}},
      {{u"4294963198-4294963199"}, true, {4294963198u, 4294963199u}},
  };
  for (const Case& c : cases) {
    CRKWSRequestInfo::SValues values(c.values);
    // The 77 must be gone in every row, the failing ones too: the output is cleared before the
    // first element is read.
    std::vector<UINT> ids{77};
    std::string what;
    for (const std::string& v : wstest::Utf8List(c.values)) what += "[" + v + "]";
    EXPECT_EQ(values.GetOids(ids), c.ok) << what;
    EXPECT_EQ(ids, c.ids) << what;
  }
}

// The limit of 10000000 ids holds for all the values of one call together. Two ranges of 5000000
// reach it exactly and the single "8" goes over it; repeated ids count each time.
TEST(RequestParams, GetOidsRefusesMoreIdsThanOneCallMayGive) {
  std::vector<UINT> ids;
  EXPECT_FALSE(CRKWSRequestInfo::SValues({u"1-10000001"}).GetOids(ids));
  EXPECT_TRUE(ids.empty());
  EXPECT_FALSE(CRKWSRequestInfo::SValues({u"1-4294963199"}).GetOids(ids));
  EXPECT_FALSE(CRKWSRequestInfo::SValues({u"1-5000000", u"1-5000000", u"8"}).GetOids(ids));
  ASSERT_TRUE(CRKWSRequestInfo::SValues({u"1-10000000"}).GetOids(ids));
  // The same vector served the failed calls before, so the exact size also shows that nothing of
  // them is left.
  ASSERT_EQ(ids.size(), CRKWSRequestInfo::kMaxOidsPerCall);
  EXPECT_EQ(ids.front(), 1u);
  EXPECT_EQ(ids.back(), 10000000u);
}

// Scalars become text, doubles with six decimals. Nulls, nested objects and nested arrays are left
// out of a list; a member that is only null makes no parameter, whereas an empty array makes one
// without values.
TEST(RequestParams, JSONBodyToParamsTable) {
  struct Case {
    const char* what;
    std::string body;
    bool ok;
    std::vector<std::pair<std::string, RequestInfoStrings>> params;  // after the query's "q" = "query"
  };
  const Case cases[] = {
      {"an array body", "[1,2]", false, {}},
      {"an empty body", "", true, {}},
      {"only a null member", R"({"n": null})", true, {}},
      {"a number, a string and a null", R"({"a": [5, "s", null]})", true, {{"a", {"5", "s"}}}},
      {"every scalar", R"({"t": true, "f": false, "neg": -7, "big": 18446744073709551615, "d": 1.5, "e": "\u00e9"})",
       true,
       {{"big", {"18446744073709551615"}},
        {"d", {"1.500000"}},
        {"e", {"\xc3\xa9"}},
        {"f", {"false"}},
        {"neg", {"-7"}},
        {"t", {"true"}}}},
      {"nested objects and arrays skipped", R"({"o": {"x": 1}, "a": [[1], {"y": 2}, 3], "empty": []})", true,
       {{"a", {"3"}}, {"empty", {}}}},
      {"a member already in the query", R"({"q": "body", "r": "body"})", true, {{"r", {"body"}}}},
      {"an object inside a string", R"("{}")", false, {}},
      {"broken text", R"({"a": )", false, {}},
      {"not UTF-8", "{\"a\": \"\xc3\x28\"}", false, {}},
      {"100000 nested arrays", "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}", false, {}},
  };
  for (const Case& c : cases) {
    wstest::ProbeRequest r(nullptr);
    r.SetParam(u"q", CString(u"query"), false);
    r.SetJSONBody(c.body);
    EXPECT_EQ(r.JSONToParams(), c.ok) << c.what;
    // The parameters come in the order of their names, so the expected lists are sorted: "t" is
    // first in its body and last in its row.
    std::vector<std::pair<std::string, RequestInfoStrings>> params;
    for (const auto& [name, values] : r.Params())
      if (name != u"q") params.emplace_back(wstest::Utf8(name), wstest::Utf8List(values.values));
    // What a refused body leaves behind is not compared. The query's own value must survive in
    // either case.
    if (c.ok) {
      EXPECT_EQ(params, c.params) << c.what;
    }
    EXPECT_EQ(wstest::Utf8List(r.GetParam(u"q")->values), RequestInfoStrings{"query"}) << c.what;
  }
  // Filling m_body directly skips the mark that SetJSONBody sets. Without it valid JSON text is
  // refused too.
  wstest::ProbeRequest plain(nullptr);
  plain.m_body = R"({"a": 1})";  // not marked as JSON
  EXPECT_FALSE(plain.JSONToParams());
  EXPECT_FALSE(plain.HasParam(u"a"));
}

// The process's locale writes 1,5; the parameter must still read 1.500000.
TEST(RequestParams, JSONDoublesIgnoreADecimalCommaLocale) {
  // The statement runs in a child process, so the changed environment and locale do not reach
  // other tests. The exit code tells the failures apart: 3 when the German locale is not
  // installed, 4 when it writes no decimal comma, 5 when the parameter is wrong. Only 0 passes, so
  // a machine without that locale fails here.
  EXPECT_EXIT(
      {
        ::setenv("LC_ALL", "de_DE.UTF-8", 1);
        if (!::setlocale(LC_ALL, "")) ::_exit(3);
        char own[32];
        ::snprintf(own, sizeof own, "%f", 1.5);
        if (std::string(own) != "1,500000") ::_exit(4);
        wstest::ProbeRequest r(nullptr);
        r.SetJSONBody(R"({"d": 1.5})");
        CString text;
        ::_exit(r.JSONToParams() && r.GetParam(u"d", text) && text == u"1.500000" ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
