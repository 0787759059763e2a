/*
 * Checks VXRegExp by running fixed patterns over fixed texts and comparing results, error texts
 * and replaced strings. Two tables hold the bulk of the match and replace cases, and their rows
 * take both routes: an object given its pattern by SetPattern and then asked to Match or Replace,
 * and the static calls that compile a pattern for one use. The routes must agree, except on the
 * empty pattern, which a static call accepts and an object will not match with. Further tests
 * cover failed compiles, matches too costly to finish, escaping, copying and use from several
 * threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/VXRegExp.h"

namespace {

using R = VXRegExp::EResult;

// Results are compared as names so that a failed row prints ReNoMatch rather than a bare number. A
// value outside the enum gives "?", which equals no expected name.
std::string Name(R r) {
  switch (r) {
    case VXRegExp::ReMatch: return "ReMatch";
    case VXRegExp::ReNoMatch: return "ReNoMatch";
    case VXRegExp::ReError: return "ReError";
    case VXRegExp::RePatternSet: return "RePatternSet";
    case VXRegExp::ReOtherError: return "ReOtherError";
  }
  return "?";
}

// A row needs a non-empty pattern that compiles, because the test also demands PatternValid and an
// empty error text. ReError therefore cannot be an expected value here.
struct MatchCase {
  const char16_t* pattern;
  bool caseSensitive;
  const char16_t* text;
  R expected;
};

// Search semantics, case folding through Unicode, anchors, code points.
const MatchCase kMatchCases[] = {
    {u"IMG_\\d+", false, u"x_img_0042.jpg", VXRegExp::ReMatch},  // found inside the text
    {u"IMG_\\d+", true, u"x_img_0042.jpg", VXRegExp::ReNoMatch},
    {u"IMG_\\d+", true, u"x_IMG_0042.jpg", VXRegExp::ReMatch},
    {u"IMG_\\d+", false, u"x_img_.jpg", VXRegExp::ReNoMatch},
    {u"ÄRGER", false, u"so ein ärger", VXRegExp::ReMatch},
    {u"ÄRGER", true, u"so ein ärger", VXRegExp::ReNoMatch},
    {u"ärger", false, u"ÄRGER", VXRegExp::ReMatch},
    {u"ΟΔΟΣ", false, u"οδος", VXRegExp::ReMatch},          // capital sigma and final sigma
    {u"οδοσ", false, u"ΟΔΟΣ", VXRegExp::ReMatch},
    {u"^ς$", false, u"σ", VXRegExp::ReMatch},
    {u"ΟΔΟΣ", true, u"οδος", VXRegExp::ReNoMatch},
    {u"\u212A", false, u"k", VXRegExp::ReMatch},            // Kelvin sign
    {u"[Α-Ω]+", false, u"ς", VXRegExp::ReMatch},
    {u"ПРИВЕТ", false, u"привет, мир", VXRegExp::ReMatch},
    {u"[а-я]+", false, u"МИР", VXRegExp::ReMatch},           // ranges fold too
    {u"^\\w+$", true, u"Ärger", VXRegExp::ReMatch},          // letters beyond ASCII
    {u"^\\d+$", true, u"١٢٣", VXRegExp::ReMatch},            // Arabic-Indic digits
    {u"^abc$", true, u"abc", VXRegExp::ReMatch},
    {u"^abc$", true, u"xabc", VXRegExp::ReNoMatch},
    {u"^abc", true, u"abcx", VXRegExp::ReMatch},
    {u"\\.jpg$", false, u"a.JPG", VXRegExp::ReMatch},
    {u"\\.jpg$", false, u"a.jpg.bak", VXRegExp::ReNoMatch},
    {u"\\bcat\\b", true, u"concat cat", VXRegExp::ReMatch},
    {u"\\bcat\\b", true, u"concatenate", VXRegExp::ReNoMatch},
    {u"^.$", true, u"\U0001F600", VXRegExp::ReMatch},        // one character, two code units
    {u"^..$", true, u"\U0001F600", VXRegExp::ReNoMatch},
    {u"\U0001F600+", true, u"x\U0001F600\U0001F600y", VXRegExp::ReMatch},
    {u"a.b", true, u"a\xDC00" u"b", VXRegExp::ReMatch},      // a lone surrogate is a character
    {u"^\xD800" u"a$", true, u"\xD800" u"a", VXRegExp::ReMatch},
    {u"^$", true, u"", VXRegExp::ReMatch},
    {u"a", true, u"", VXRegExp::ReNoMatch},
    {u"a|b", true, u"xxb", VXRegExp::ReMatch},
    {u"(?i)abc", true, u"ABC", VXRegExp::ReMatch},          // inline flags of Perl syntax
};

TEST(RegExpMatch, TableThroughObjectAndStatic) {
  for (const MatchCase& c : kMatchCases) {
    VXRegExp re;
    CString err;
    // A pattern that does not compile ends the whole test here, so the rows after it are not run.
    ASSERT_EQ(re.SetPattern(c.pattern, c.caseSensitive, &err), VXRegExp::RePatternSet) << CString(c.pattern) << err;
    EXPECT_TRUE(re.PatternValid());
    EXPECT_EQ(Name(re.Match(c.text, &err)), Name(c.expected)) << CString(c.pattern) << " in " << CString(c.text);
    // Finding no match is an ordinary result and must leave no message.
    EXPECT_TRUE(err.IsEmpty());
    EXPECT_EQ(Name(VXRegExp::MatchPattern(c.pattern, c.text, c.caseSensitive, &err)), Name(c.expected))
        << CString(c.pattern) << " in " << CString(c.text);
  }
}

// "^$" can match nothing but an empty text here, so ReMatch shows that null was read as empty. The
// pattern "x" needs a character and must find none.
TEST(RegExpMatch, NullTextCountsAsEmpty) {
  VXRegExp re;
  re.SetPattern(u"^$", true);
  EXPECT_EQ(re.Match(nullptr), VXRegExp::ReMatch);
  EXPECT_EQ(VXRegExp::MatchPattern(u"x", nullptr, true), VXRegExp::ReNoMatch);
}

TEST(RegExpPattern, EmptyPatternIsSetButNotUsable) {
  VXRegExp re;
  // A working pattern goes in first, so the checks below also show that the empty one replaces it
  // instead of being ignored.
  re.SetPattern(u"abc", true);
  CString err = u"stale";
  EXPECT_EQ(re.SetPattern(u"", true, &err), VXRegExp::RePatternSet);
  EXPECT_TRUE(err.IsEmpty());
  EXPECT_FALSE(re.PatternValid());
  EXPECT_EQ(re.Pattern(), CString(u""));
  err = u"stale";
  EXPECT_EQ(re.Match(u"abc", &err), VXRegExp::ReError);
  EXPECT_TRUE(err.IsEmpty());  // no exception, so no message
  // Replace has no result code: failure comes back as an empty string, not as the unchanged text.
  EXPECT_EQ(re.Replace(u"abc", u"x", &err), CString(u""));
  EXPECT_EQ(re.SetPattern(nullptr, false), VXRegExp::RePatternSet);
  EXPECT_FALSE(re.PatternValid());
  // Compiled for a single call, the empty pattern matches everywhere.
  EXPECT_EQ(VXRegExp::MatchPattern(u"", u"abc", true), VXRegExp::ReMatch);
  EXPECT_EQ(VXRegExp::MatchPattern(u"", u"", true), VXRegExp::ReMatch);
}

TEST(RegExpPattern, KeepsPatternAndFlag) {
  VXRegExp re;
  EXPECT_EQ(re.SetPattern(u"a+b", false), VXRegExp::RePatternSet);
  EXPECT_EQ(re.Pattern(), CString(u"a+b"));
  // This matches only if the search ignores case and may start after the "x": "AAB" then fits a+b.
  EXPECT_EQ(re.Match(u"xAAB"), VXRegExp::ReMatch);
  re.Clear();
  EXPECT_FALSE(re.PatternValid());
  EXPECT_TRUE(re.Pattern().IsEmpty());
  // "ab" would have matched before Clear. Without a pattern the answer is ReError, so callers can
  // tell it from ReNoMatch.
  EXPECT_EQ(re.Match(u"ab"), VXRegExp::ReError);
}

TEST(RegExpPattern, BadPatternsReportTheLibraryMessageAndClear) {
  // Each entry breaks a different rule: an unclosed group, a stray parenthesis, an open class,
  // bounds with 3 above 2, a trailing backslash, a repeat with nothing before it, a lookbehind of
  // variable length and an unknown class name.
  const char16_t* bad[] = {u"(abc", u"abc)", u"[a-", u"a{3,2}", u"\\", u"*a", u"(?<=a+)b", u"\\p{NoSuchClass}"};
  for (const char16_t* pattern : bad) {
    VXRegExp re;
    // The valid pattern makes the clearing visible: after the failed SetPattern, "ok" must no
    // longer match.
    re.SetPattern(u"ok", true);
    CString err;
    EXPECT_EQ(re.SetPattern(pattern, true, &err), VXRegExp::ReError) << CString(pattern);
    EXPECT_FALSE(err.IsEmpty()) << CString(pattern);
    EXPECT_FALSE(re.PatternValid());
    EXPECT_TRUE(re.Pattern().IsEmpty()) << CString(pattern);
    EXPECT_EQ(re.Match(u"ok"), VXRegExp::ReError);

    CString err2;
    EXPECT_EQ(VXRegExp::MatchPattern(pattern, u"abc", true, &err2), VXRegExp::ReError) << CString(pattern);
    EXPECT_EQ(err2, err);
    CString err3;
    // The empty return value could also be a genuine result, so the error text is what marks the
    // failure.
    EXPECT_EQ(VXRegExp::ReplacePattern(pattern, u"abc", u"x", true, &err3), CString(u""));
    EXPECT_EQ(err3, err);
  }
  // Without an error text the result is the same.
  VXRegExp re;
  EXPECT_EQ(re.SetPattern(u"(abc", false, nullptr), VXRegExp::ReError);
}

TEST(RegExpPattern, MessageQuotesThePatternReadably) {
  VXRegExp re;
  CString err;
  ASSERT_EQ(re.SetPattern(u"(Ärger", true, &err), VXRegExp::ReError);
  EXPECT_NE(err.Find(u"Unmatched"), -1) << err;
  EXPECT_NE(err.Find(u"'(Ärger>>>HERE>>>'"), -1) << err;
  // U+FFFD is the replacement character. Finding it would mean that a letter beyond ASCII was cut
  // or wrongly converted on its way into the message.
  EXPECT_EQ(err.Find(u'\xFFFD'), -1) << err;

  // A long pattern is quoted as a fragment around the error position.
  ASSERT_EQ(re.SetPattern(u"ΑΒΓΔΕΖΗΘΙΚΛΜΝ{3,2}ΞΟΠΡΣΤΥΦΧΨΩ", true, &err), VXRegExp::ReError);
  EXPECT_NE(err.Find(u"fragment"), -1) << err;
  EXPECT_NE(err.Find(u">>>HERE>>>"), -1) << err;
  EXPECT_EQ(err.Find(u'\xFFFD'), -1) << err;
  // The bounds {3,2} are the error. The letter just before them must come through whole and still
  // adjoin the brace.
  EXPECT_NE(err.Find(u"Ν{3,"), -1) << err;
}

// The text is made stale again before each call. Otherwise the first call to empty it would hide a
// later one that does not.
TEST(RegExpPattern, ErrorTextIsEmptiedFirst) {
  VXRegExp re;
  CString err = u"stale";
  re.SetPattern(u"a", true, &err);
  EXPECT_TRUE(err.IsEmpty());
  err = u"stale";
  re.Match(u"a", &err);
  EXPECT_TRUE(err.IsEmpty());
  err = u"stale";
  re.Replace(u"a", u"b", &err);
  EXPECT_TRUE(err.IsEmpty());
  err = u"stale";
  VXRegExp::MatchPattern(u"a", u"a", true, &err);
  EXPECT_TRUE(err.IsEmpty());
  err = u"stale";
  VXRegExp::ReplacePattern(u"a", u"a", u"b", true, &err);
  EXPECT_TRUE(err.IsEmpty());
}

// The format may be null, which must act like an empty one; the other texts are always given. The
// expected value is the whole resulting text, including the parts that did not match.
struct ReplaceCase {
  const char16_t* pattern;
  bool caseSensitive;
  const char16_t* text;
  const char16_t* format;
  const char16_t* expected;
};

// In a format, $1 to $3 stand for groups and $& for the whole match. In the first row the groups
// are 2021, 03 and 04, so $3.$2.$1 gives 04.03.2021.
const ReplaceCase kReplaceCases[] = {
    {u"(\\d+)-(\\d+)-(\\d+)", true, u"2021-03-04", u"$3.$2.$1", u"04.03.2021"},
    {u"a", true, u"banana", u"o", u"bonono"},                     // every match
    {u"an", true, u"banana", u"[$&]", u"b[an][an]a"},             // the whole match
    {u"z", true, u"abc", u"x", u"abc"},                           // no match: the text as it is
    {u"a", true, u"", u"x", u""},
    {u"b", true, u"abc", u"", u"ac"},                             // empty format deletes
    {u"b", true, u"abc", nullptr, u"ac"},
    {u"ä", false, u"Ärger ärger", u"ae", u"aerger aerger"},
    {u"^IMG_(\\d+)", false, u"img_0042.jpg", u"Photo $1", u"Photo 0042.jpg"},
    {u"(\\w+)\\.(\\w+)$", true, u"Straße.JPG", u"$2.$1", u"JPG.Straße"},
    {u"x", true, u"\U0001F600x\U0001F600", u"y", u"\U0001F600y\U0001F600"},
    {u".", true, u"\U0001F600", u"<$&>", u"<\U0001F600>"},         // a pair stays whole
    {u"x", true, u"\xD800-x-\xDFFF", u"y", u"\xD800-y-\xDFFF"},    // lone surrogates come back unchanged
    {u"(a)(b)?", true, u"ac", u"[$2]", u"[]c"},                    // a group that took no part
    {u"\\s+", true, u"a  b\tc", u" ", u"a b c"},
};

TEST(RegExpReplace, TableThroughObjectAndStatic) {
  for (const ReplaceCase& c : kReplaceCases) {
    VXRegExp re;
    ASSERT_EQ(re.SetPattern(c.pattern, c.caseSensitive), VXRegExp::RePatternSet) << CString(c.pattern);
    CString err;
    EXPECT_EQ(re.Replace(c.text, c.format, &err), CString(c.expected)) << CString(c.pattern) << " in "
                                                                       << CString(c.text);
    // The row with an empty text rightly yields an empty result, and only the empty error text
    // tells that apart from a failure.
    EXPECT_TRUE(err.IsEmpty());
    EXPECT_EQ(VXRegExp::ReplacePattern(c.pattern, c.text, c.format, c.caseSensitive, &err), CString(c.expected))
        << CString(c.pattern) << " in " << CString(c.text);
  }
}

TEST(RegExpReplace, EmptyPatternAndNoPattern) {
  // Compiled for the call, the empty pattern matches between all characters.
  EXPECT_EQ(VXRegExp::ReplacePattern(u"", u"ab", u"-", true), CString(u"-a-b-"));
  VXRegExp re;
  // An object that never got a pattern returns an empty string, unlike a valid pattern without a
  // match, which returns the text.
  EXPECT_EQ(re.Replace(u"abc", u"x"), CString(u""));
  EXPECT_EQ(re.Replace(nullptr, u"x"), CString(u""));
}

// Nested repeats over a long text that does not match: the library refuses
// the work instead of running for ages, and that is reported as an error.
TEST(RegExpFailure, RunawayMatchIsAnErrorNotAHang) {
  // There is no "b" in the text, so every attempt must fail, and the nested repeats can divide 300
  // letters in exponentially many ways before that is certain.
  const std::u16string text(300, u'a');
  const char16_t* patterns[] = {u"(a+)+b", u"(a*)*b", u"((a|aa)+)+b"};
  for (const char16_t* pattern : patterns) {
    VXRegExp re;
    // The patterns are valid and must compile; the error may appear only once matching starts.
    ASSERT_EQ(re.SetPattern(pattern, true), VXRegExp::RePatternSet);
    CString err;
    EXPECT_EQ(re.Match(text.c_str(), &err), VXRegExp::ReError) << CString(pattern);
    EXPECT_FALSE(err.IsEmpty());
    // Emptied by hand so that the next message can only come from the next call.
    err.Empty();
    EXPECT_EQ(re.Replace(text.c_str(), u"x", &err), CString(u""));
    EXPECT_FALSE(err.IsEmpty());
    err.Empty();
    EXPECT_EQ(VXRegExp::MatchPattern(pattern, text.c_str(), false, &err), VXRegExp::ReError);
    EXPECT_FALSE(err.IsEmpty());
    err.Empty();
    EXPECT_EQ(VXRegExp::ReplacePattern(pattern, text.c_str(), u"x", false, &err), CString(u""));
    EXPECT_FALSE(err.IsEmpty());
    // The object stays usable.
    EXPECT_EQ(re.Match(u"aab"), VXRegExp::ReMatch);
  }
}

TEST(RegExpFailure, DeepNestingIsRefused) {
  // The parentheses balance, so the pattern is refused for its depth and not for its syntax.
  std::u16string pattern(2000, u'(');
  pattern += std::u16string(2000, u')');
  CString err;
  VXRegExp re;
  EXPECT_EQ(re.SetPattern(pattern.c_str(), true, &err), VXRegExp::ReError);
  EXPECT_FALSE(err.IsEmpty());
}

TEST(RegExpEscape, SpecialCharactersOnly) {
  struct Case {
    const char16_t* text;
    const char16_t* expected;
  };
  // The second row holds the characters that must gain a backslash, the third punctuation that
  // must stay as it is, including "-" and "#".
  const Case cases[] = {
      {u"a.b(c)", u"a\\.b\\(c\\)"},
      {u"$()*+.?[\\]^{|}", u"\\$\\(\\)\\*\\+\\.\\?\\[\\\\\\]\\^\\{\\|\\}"},
      {u"-/ #<>!=,:'\"&%", u"-/ #<>!=,:'\"&%"},
      {u"Ärger \U0001F600", u"Ärger \U0001F600"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(VXRegExp::Escape(c.text), CString(c.expected)) << CString(c.text);
  EXPECT_EQ(VXRegExp::Escape(nullptr), CString(u""));
}

TEST(RegExpEscape, EscapedTextMatchesItselfLiterally) {
  const char16_t* texts[] = {u"C:\\Pictures\\[2021] (a+b)*.jpg", u"$^.|?{1}", u"a.b"};
  for (const char16_t* t : texts) {
    // The anchors are added after escaping, so they keep their meaning and force the pattern to
    // cover the whole text.
    const CString pattern = u"^" + VXRegExp::Escape(t) + u"$";
    EXPECT_EQ(VXRegExp::MatchPattern(pattern, t, true), VXRegExp::ReMatch) << pattern;
  }
  // An unescaped dot would accept the "x".
  EXPECT_EQ(VXRegExp::MatchPattern(VXRegExp::Escape(u"a.b"), u"axb", true), VXRegExp::ReNoMatch);
}

TEST(RegExpCopy, CopiesRecompileWithTheSameFlag) {
  VXRegExp empty;
  VXRegExp copyOfEmpty(empty);
  EXPECT_FALSE(copyOfEmpty.PatternValid());
  EXPECT_TRUE(copyOfEmpty.Pattern().IsEmpty());

  VXRegExp noCase;
  noCase.SetPattern(u"img_\\d+", false);
  VXRegExp a(noCase);
  EXPECT_TRUE(a.PatternValid());
  EXPECT_EQ(a.Pattern(), CString(u"img_\\d+"));
  // The upper-case text matches only if the copy took over the flag as well as the pattern.
  EXPECT_EQ(a.Match(u"IMG_1"), VXRegExp::ReMatch);

  VXRegExp withCase;
  withCase.SetPattern(u"img_\\d+", true);
  VXRegExp b;
  b = withCase;
  // The target must take the case-sensitive flag from its source: upper case fails here and lower
  // case matches next.
  EXPECT_EQ(b.Match(u"IMG_1"), VXRegExp::ReNoMatch);
  EXPECT_EQ(b.Match(u"img_1"), VXRegExp::ReMatch);

  // Assigning an object without a pattern clears the target.
  b = empty;
  EXPECT_FALSE(b.PatternValid());
  EXPECT_TRUE(b.Pattern().IsEmpty());

  // A copy is independent of its source.
  withCase.SetPattern(u"other", true);
  a = withCase;
  withCase.Clear();
  // "another" contains "other", so the copy still searches with its own pattern after the source
  // was cleared.
  EXPECT_EQ(a.Match(u"another"), VXRegExp::ReMatch);

  // Assignment to itself keeps the pattern.
  VXRegExp& self = a;
  // An assignment that cleared the target before reading the source would lose the pattern here.
  a = self;
  EXPECT_TRUE(a.PatternValid());
  EXPECT_EQ(a.Pattern(), CString(u"other"));
}

// The pattern is set once before the threads start; they then call nothing but Match and Replace
// on the shared object.
TEST(RegExpConcurrency, SharedObjectMatchesFromSeveralThreads) {
  VXRegExp re;
  ASSERT_EQ(re.SetPattern(u"^img_(\\d+)\\.jpg$", false), VXRegExp::RePatternSet);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The thread number is captured by value because the loop variable changes while threads run.
    // The object and the counter are shared by reference and outlive the threads, which are joined
    // below.
    threads.emplace_back([&re, &wrong, t] {
      for (int i = 0; i < 300; ++i) {
        // Neighbouring threads take opposite texts at the same step: at i = 0, thread 0 expects a
        // match and thread 1 none. Match state leaking between calls would show up as a wrong
        // count.
        const bool even = (i + t) % 2 == 0;
        const char16_t* text = even ? u"IMG_0042.JPG" : u"IMG_0042.png";
        if (re.Match(text) != (even ? VXRegExp::ReMatch : VXRegExp::ReNoMatch)) ++wrong;
        if (re.Replace(u"img_7.jpg", u"$1") != CString(u"7")) ++wrong;
      }
    });
  }
  // Joining must come before the counter is read, and destroying a thread that is still joinable
  // would end the program.
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
