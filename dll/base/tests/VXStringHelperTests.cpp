#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/VXStringHelper.h"
#include "win32/Crt.h"
#include "testsupport/ScopedEnv.h"

namespace {

using Mode = VXStringHelper::ECompareMode;

Mode M(int v) { return static_cast<Mode>(v); }

int Cmp(const char16_t* a, const char16_t* b, int mode, bool numeric) {
  return VXStringHelper::Compare(CString(a), CString(b), M(mode), numeric);
}

int SignOf(int v) { return (v > 0) - (v < 0); }

std::vector<CString> Parts(std::initializer_list<const char16_t*> items) {
  std::vector<CString> v;
  for (const char16_t* s : items) v.emplace_back(s);
  return v;
}

// ---- Compare without the numeric flag ----

TEST(StringHelperCompare, PlainModes) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int mode;
    int expected;  // sign
  };
  const Case cases[] = {
      {u"10", u"9", 16, 1},            // integers by value
      {u"10", u"9", 4, -1},            // ordinal
      {u"-5", u"3", 16, -1},           // signed
      {u"abc", u"ABC", 4, 1},          // ordinal sees case
      {u"abc", u"ABC", 2, 0},          // ordinal ignoring case
      {u"abc", u"ABD", 2, -1},
      {u"abc", u"ABC", 1, 0},          // collation ignoring case
      {u"b", u"a", 0, 1},              // collation ("C" locale: ordinal)
      {u"file10", u"file9", 8, 1},     // logical order
      {u"1.5", u"1.25", 32, 1},        // real numbers
      {u"2.0", u"2", 32, 0},
      {u"0.5", u"1e0", 32, -1},
      {u"a", u"b", 3, 0},              // no such mode: equal
      {u"x", u"y", 64, 0},
      {u"10", u"9", 0x8000 | 16, 1},   // the bit 0x8000 is ignored
      {u"10", u"9", 0x8000 | 4, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SignOf(Cmp(c.a, c.b, c.mode, false)), c.expected)
        << CString(c.a) << " vs " << CString(c.b) << " mode " << c.mode;
  }
}

TEST(StringHelperCompare, IntegerModeClampsOverflow) {
  // Beyond 32 bits the value clamps to LONG_MAX rather than wrapping.
  EXPECT_EQ(Cmp(u"99999999999", u"2147483647", 16, false), 0);
  EXPECT_EQ(Cmp(u"99999999999", u"2147483646", 16, false), 1);
  EXPECT_EQ(Cmp(u"-99999999999", u"-2147483648", 16, false), 0);
  EXPECT_EQ(Cmp(u"4294967297", u"2", 16, false), 1);  // not wrapped to 1
}

TEST(StringHelperCompare, CollationFollowsRunTimeLocale) {
  EXPECT_LT(Cmp(u"B", u"a", 0, false), 0);  // "C" locale: ordinal
  testsupport::CrtLocaleGuard de(u"de-DE");
  ASSERT_TRUE(de.ok());
  EXPECT_LT(Cmp(u"a", u"B", 0, false), 0);
  EXPECT_LT(Cmp(u"\u00e4", u"b", 0, false), 0);  // ä with a, before b
  EXPECT_GT(Cmp(u"\u00e4", u"b", 4, false), 0);  // ordinal: U+00E4 after b
}

// ---- Compare with the numeric flag ----

TEST(StringHelperCompare, NumericOrdersDigitRunsByValueEverywhere) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int expected;  // sign in mode 0
  };
  const Case cases[] = {
      {u"2", u"10", -1},
      {u"10", u"2", 1},
      {u"abc", u"abcd", -1},
      {u"abcd", u"abc", 1},
      {u"IMG_9", u"IMG_10", -1},      // a digit run after text
      {u"IMG_10", u"IMG_9", 1},
      {u"IMG_9.jpg", u"IMG_10.jpg", -1},
      {u"a2b9", u"a2b10", -1},        // the second digit run decides
      {u"a10b9", u"a9b10", 1},        // the first one first
      {u"x1y", u"x1z", -1},           // text between equal runs by the mode
      {u"IMG_9", u"IMG_9", 0},
      {u"a7", u"a007", -1},           // equal values: the shorter text first
      {u"a008", u"a7", 1},            // leading zeros do not count
      {u"a0", u"a00", -1},
      {u"", u"", 0},
      {u"", u"a", -1},
      {u"a1", u"ab", -1},             // digits before text at the same place
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SignOf(Cmp(c.a, c.b, 0, true)), c.expected) << CString(c.a) << " vs " << CString(c.b);
  }
}

TEST(StringHelperCompare, NumericRunsBeyond32BitsCompareExactly) {
  // Read as 32-bit numbers these would clamp or wrap and compare equal or backwards.
  EXPECT_LT(Cmp(u"f99999999999999999999", u"f100000000000000000000", 0, true), 0);
  EXPECT_LT(Cmp(u"f99999999998", u"f99999999999", 0, true), 0);
  EXPECT_GT(Cmp(u"f4294967297", u"f2", 0, true), 0);
  EXPECT_LT(Cmp(u"f0000000000000000000001", u"f2", 0, true), 0);
}

TEST(StringHelperCompare, NumericKnowsUnicodeDecimalDigits) {
  // Arabic-Indic digits: two before one-zero.
  EXPECT_LT(Cmp(u"\u0662", u"\u0661\u0660", 0, true), 0);
  // Full-width nine before ASCII ten.
  EXPECT_LT(Cmp(u"p\uff19", u"p10", 0, true), 0);
}

TEST(StringHelperCompare, NumericTextRunsUseTheModesComparison) {
  // Mode 2 compares the text between digit runs ordinally, mode 4 ignoring case.
  EXPECT_GT(Cmp(u"a1", u"A1", 2, true), 0);
  EXPECT_EQ(Cmp(u"a1", u"A1", 4, true), 0);
  EXPECT_LT(Cmp(u"a9", u"A10", 4, true), 0);
  // Mode 1: collation ignoring case.
  EXPECT_EQ(Cmp(u"Img9", u"IMG9", 1, true), 0);
  EXPECT_LT(Cmp(u"img9", u"IMG10", 1, true), 0);
  // Mode 8 takes the logical order of the whole texts.
  EXPECT_EQ(SignOf(Cmp(u"x9", u"x10", 8, true)), SignOf(Cmp(u"x9", u"x10", 8, false)));
  EXPECT_LT(Cmp(u"x9", u"x10", 8, true), 0);
  // Other modes do not compare text: only digit runs and lengths count.
  EXPECT_EQ(Cmp(u"a5", u"b5", 16, true), 0);
  EXPECT_LT(Cmp(u"a4", u"b5", 16, true), 0);
  EXPECT_EQ(Cmp(u"anything", u"whatever", 3, true), 0);
  // The bit 0x8000 is ignored here too.
  EXPECT_LT(Cmp(u"IMG_9", u"IMG_10", 0x8000, true), 0);
}

TEST(StringHelperCompare, NumericCollatesTextUnderRunTimeLocale) {
  testsupport::CrtLocaleGuard de(u"de-DE");
  ASSERT_TRUE(de.ok());
  EXPECT_LT(Cmp(u"IMG_9", u"IMG_10", 0, true), 0);
  EXPECT_LT(Cmp(u"\u00e410", u"b9", 0, true), 0);  // ä before b, whatever the numbers
  EXPECT_LT(Cmp(u"a10", u"B9", 0, true), 0);
}

TEST(StringHelperCompare, NumericSortsFileNamesNaturally) {
  std::vector<CString> names = Parts({u"IMG_10.jpg", u"IMG_9.jpg", u"IMG_100.jpg", u"IMG_1.jpg", u"IMG_09a.jpg"});
  std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) {
    return VXStringHelper::Compare(a, b, VXStringHelper::eCompareCollate, true) < 0;
  });
  EXPECT_EQ(names, Parts({u"IMG_1.jpg", u"IMG_9.jpg", u"IMG_09a.jpg", u"IMG_10.jpg", u"IMG_100.jpg"}));
}

// ---- Hash ----

TEST(StringHelperHash, StoredValues) {
  // Values computed independently with the 32-bit formula; stored hashes depend on them.
  EXPECT_EQ(VXStringHelper::Hash(CString()), 0u);
  EXPECT_EQ(VXStringHelper::Hash(CString(u"a")), 0x9E377A1Au);
  EXPECT_EQ(VXStringHelper::Hash(CString(u"ab")), 0xCD94A53Bu);
  EXPECT_EQ(VXStringHelper::Hash(CString(u"Orvida")), 0xAED9E6F9u);
  EXPECT_EQ(VXStringHelper::Hash(CString(u"IMG_0001.JPG")), 0x068F9FCBu);
  EXPECT_EQ(VXStringHelper::Hash(CString(u"\u00e9\u20ac\U0001F600")),
            0x2EBCC08Au);  // code units, surrogates as they are
}

TEST(StringHelperHash, StopsAtFirstNul) {
  const CString withNul(u"ab\0cd", 5);
  ASSERT_EQ(withNul.GetLength(), 5);
  EXPECT_EQ(VXStringHelper::Hash(withNul), VXStringHelper::Hash(CString(u"ab")));
}

// ---- Split ----

TEST(StringHelperSplit, RunsOfSeparatorsCountAsOne) {
  std::vector<CString> list = Parts({u"old"});
  VXStringHelper::Split(u"a;;b", u";", list, false);
  EXPECT_EQ(list, Parts({u"a", u"b"}));

  VXStringHelper::Split(u";a, b;,c;", u";,", list, false);
  EXPECT_EQ(list, Parts({u"a", u" b", u"c"}));

  VXStringHelper::Split(u"", u";", list, false);
  EXPECT_TRUE(list.empty());
  VXStringHelper::Split(u";;;", u";", list, false);
  EXPECT_TRUE(list.empty());
}

TEST(StringHelperSplit, TrimKeepsPartsThatBecomeEmpty) {
  std::vector<CString> list;
  VXStringHelper::Split(u" a ;; b\t", u";", list, true);
  EXPECT_EQ(list, Parts({u"a", u"b"}));

  VXStringHelper::Split(u"a; ;b", u";", list, true);
  EXPECT_EQ(list, Parts({u"a", u"", u"b"}));

  VXStringHelper::Split(u"a; ;b", u";", list, false);
  EXPECT_EQ(list, Parts({u"a", u" ", u"b"}));
}

TEST(StringHelperSplit, NoSeparatorCharactersGiveTheWholeText) {
  std::vector<CString> list;
  VXStringHelper::Split(u" a;b ", u"", list, false);
  EXPECT_EQ(list, Parts({u" a;b "}));
  VXStringHelper::Split(u" a;b ", u"", list, true);
  EXPECT_EQ(list, Parts({u"a;b"}));
  VXStringHelper::Split(u"", u"", list, true);
  EXPECT_TRUE(list.empty());
}

// ---- Tokenize ----

struct TokenCase {
  const char16_t* text;
  char16_t quote;
  bool keepEmpty;
  bool escape;
  std::vector<CString> expected;
};

TEST(StringHelperTokenize, SeparatorCharacter) {
  const TokenCase cases[] = {
      {u"a,\"b,c\",,d", u'"', false, false, Parts({u"a", u"b,c", u"d"})},
      {u"a,\"b,c\",,d", u'"', true, false, Parts({u"a", u"b,c", u"", u"d"})},
      {u"\"say \"\"hi\"\"\",x", u'"', false, false, Parts({u"say \"hi\"", u"x"})},
      {u"a\"\"b", u'"', false, false, Parts({u"a\"b"})},  // doubled outside quotes too
      {u"", u'"', false, false, Parts({})},
      {u"", u'"', true, false, Parts({u""})},
      {u",", u'"', true, false, Parts({u"", u""})},
      {u",a,", u'"', false, false, Parts({u"a"})},
      {u"a,\"b,c\"", 0, false, false, Parts({u"a", u"\"b", u"c\""})},  // quote 0: no quoting
      {u"\"unterminated,x", u'"', false, false, Parts({u"unterminated,x"})},
      {u" a , b ", u'"', false, false, Parts({u" a ", u" b "})},  // not trimmed
      // With the escape flag the quote character protects one character.
      {u"a\\,b,c", u'\\', false, true, Parts({u"a,b", u"c"})},
      {u"a\\\\,b", u'\\', false, true, Parts({u"a\\", u"b"})},
      {u"\\ab,c", u'\\', false, true, Parts({u"ab", u"c"})},
      {u"a\\,b,c", u'\\', false, false, Parts({u"a,b,c"})},  // without it, quoting lasts
  };
  for (const TokenCase& c : cases) {
    std::vector<CString> list = Parts({u"stale"});
    EXPECT_TRUE(VXStringHelper::Tokenize(CString(c.text), list, u',', c.quote, c.keepEmpty, c.escape));
    EXPECT_EQ(list, c.expected) << CString(c.text);
  }
}

TEST(StringHelperTokenize, SeparatorText) {
  const TokenCase cases[] = {
      {u"a\r\nb\r\n\r\nc", u'"', false, false, Parts({u"a", u"b", u"c"})},
      {u"a\r\nb\r\n\r\nc", u'"', true, false, Parts({u"a", u"b", u"", u"c"})},
      {u"a\rb\r\nc", u'"', false, false, Parts({u"a\rb", u"c"})},  // only the whole separator cuts
      {u"\"x\r\ny\"\r\nz", u'"', false, false, Parts({u"x\r\ny", u"z"})},
      {u"a\r\r\nb", u'"', false, false, Parts({u"a\r", u"b"})},  // a partial match moves on by one
      {u"a\r\n", u'"', true, false, Parts({u"a", u""})},
      {u"", u'"', true, false, Parts({u""})},
      {u"a\\\r\nb\r\nc", u'\\', false, true, Parts({u"a\r\nb", u"c"})},
  };
  for (const TokenCase& c : cases) {
    std::vector<CString> list = Parts({u"stale"});
    EXPECT_TRUE(VXStringHelper::Tokenize(CString(c.text), list, CString(u"\r\n"), c.quote, c.keepEmpty, c.escape));
    EXPECT_EQ(list, c.expected) << CString(c.text);
  }
}

TEST(StringHelperTokenize, EmptySeparatorTextNeverMatches) {
  std::vector<CString> list;
  EXPECT_TRUE(VXStringHelper::Tokenize(u"a,b", list, CString(), u'"', false, false));
  EXPECT_EQ(list, Parts({u"a,b"}));
  EXPECT_TRUE(VXStringHelper::Tokenize(u"", list, CString(), u'"', false, false));
  EXPECT_TRUE(list.empty());
}

TEST(StringHelperTokenize, OneCharacterTextAgreesWithCharacterForm) {
  const char16_t* texts[] = {u"a;\"b;c\";;d", u";;", u"\"\"\";x", u"x;\"", u"plain"};
  for (const char16_t* t : texts) {
    for (bool keep : {false, true}) {
      for (bool esc : {false, true}) {
        std::vector<CString> byChar, byText;
        VXStringHelper::Tokenize(CString(t), byChar, u';', u'"', keep, esc);
        VXStringHelper::Tokenize(CString(t), byText, CString(u";"), u'"', keep, esc);
        EXPECT_EQ(byChar, byText) << CString(t) << " keep " << keep << " escape " << esc;
      }
    }
  }
}

// ---- ValidateName, Trim, xstring_comparenocase ----

TEST(StringHelperValidateName, LettersDigitsAndExtras) {
  EXPECT_FALSE(VXStringHelper::ValidateName(u"My Workspace", u"_-"));
  EXPECT_TRUE(VXStringHelper::ValidateName(u"My Workspace", u" _-"));
  EXPECT_TRUE(VXStringHelper::ValidateName(u"", u""));
  EXPECT_TRUE(VXStringHelper::ValidateName(u"Caf\u00e9_2024", u"_"));  // letters beyond ASCII
  EXPECT_FALSE(VXStringHelper::ValidateName(u"a/b", u"_-"));
  EXPECT_FALSE(VXStringHelper::ValidateName(u"a.b", u""));
  EXPECT_TRUE(VXStringHelper::ValidateName(u"a.b", u"."));
}

TEST(StringHelperTrim, SpacesAndTabsAtChosenEnds) {
  struct Case {
    const char16_t* in;
    XStringTrim mode;
    const char16_t* out;
  };
  const Case cases[] = {
      {u" \t \t", XStringTrimBoth, u""},
      {u"\t a b \t", XStringTrimBoth, u"a b"},
      {u"\t a b \t", XStringTrimLeft, u"a b \t"},
      {u"\t a b \t", XStringTrimRight, u"\t a b"},
      {u"a\r\n", XStringTrimBoth, u"a\r\n"},   // other white space stays
      {u" \na ", XStringTrimBoth, u"\na"},
      {u"\u00a0x\u00a0", XStringTrimBoth, u"\u00a0x\u00a0"},
      {u"", XStringTrimBoth, u""},
      {u"  x  ", static_cast<XStringTrim>(0), u"  x  "},
  };
  for (const Case& c : cases) {
    std::u16string s(c.in);
    std::u16string& r = Trim(s, c.mode);
    EXPECT_EQ(&r, &s);
    EXPECT_EQ(s, std::u16string(c.out)) << CString(c.in) << " mode " << c.mode;
  }
}

TEST(StringHelperCompareNoCase, IgnoresCase) {
  EXPECT_EQ(xstring_comparenocase(u"C:\\Photos\\", u"c:\\photos\\"), 0);
  EXPECT_LT(xstring_comparenocase(u"abc", u"ABD"), 0);
  EXPECT_GT(xstring_comparenocase(u"abd", u"ABC"), 0);
  EXPECT_LT(xstring_comparenocase(u"ab", u"abc"), 0);
}

}  // namespace
