#include "win32/Shlwapi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "win32/TextConv.h"
#include "testsupport/ScopedEnv.h"

using testsupport::ScopedEnv;

namespace {

// The user's locale comes from the environment; the tests pin it.
class StrCmpLogical : public ::testing::Test {
 protected:
  ScopedEnv m_all{"LC_ALL", nullptr};
  ScopedEnv m_lang{"LANG", "en_US.UTF-8"};
};

TEST_F(StrCmpLogical, NumbersByValueTextIgnoringCase) {
  const std::u16string longer = u"n1" + std::u16string(40, u'0');
  const std::u16string shorter = u"n" + std::u16string(40, u'9');
  struct Case {
    std::u16string a, b;
    int cmp;
  } cases[] = {
      {u"IMG_9.jpg", u"IMG_10.jpg", -1},
      {u"a2", u"A10", -1},
      {u"abc", u"ABC", 0},
      {u"file", u"file1", -1},
      {u"img.jpg", u"img1.jpg", -1},  // punctuation before digits
      {u"file1", u"file1a", -1},
      {u"a1b", u"a1c", -1},
      {u"x001", u"x2", -1},         // leading zeros do not count for the value
      {u"x1", u"x01", -1},          // equal value: the shorter text first
      {u"x01y", u"x1z", -1},        // ... but only once everything else is equal
      {u"1", u"a", -1},             // digits before letters
      {longer, shorter, 1},         // 41 digits against 40, far beyond 64 bits
      {u"n" + std::u16string(30, u'7') + u"1", u"n" + std::u16string(30, u'7') + u"2", -1},
      {u"\u0663", u"10", -1},       // Arabic-Indic three
      {u"1\u0663", u"12", 1},       // one run of mixed decimal digits: 13
      {u"a", u"\u00E4", -1},        // accents count, case does not
      {u"\u00E4 1", u"b 1", -1},
      {u"", u"a", -1},
      {u"", u"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.a) + " / " + plat::ToUtf8(c.b));
    EXPECT_EQ(StrCmpLogicalW(c.a.c_str(), c.b.c_str()), c.cmp);
    EXPECT_EQ(StrCmpLogicalW(c.b.c_str(), c.a.c_str()), -c.cmp);
  }
  EXPECT_EQ(StrCmpLogicalW(nullptr, u"a"), -1);
  EXPECT_EQ(StrCmpLogicalW(nullptr, nullptr), 0);
}

TEST_F(StrCmpLogical, SortsFileNamesNaturally) {
  std::vector<std::u16string> names = {u"img12.jpg", u"IMG2.jpg", u"img1.jpg", u"img10b.jpg",
                                       u"img10a.jpg", u"Img011.jpg", u"img.jpg"};
  std::sort(names.begin(), names.end(),
            [](const std::u16string& a, const std::u16string& b) { return StrCmpLogicalW(a.c_str(), b.c_str()) < 0; });
  const std::vector<std::u16string> want = {u"img.jpg",    u"img1.jpg",   u"IMG2.jpg",  u"img10a.jpg",
                                            u"img10b.jpg", u"Img011.jpg", u"img12.jpg"};
  EXPECT_EQ(names, want);
}

TEST_F(StrCmpLogical, TextFollowsTheUsersLocale) {
  {
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(StrCmpLogicalW(u"\u00E41", u"z1"), -1);
  }
  {
    ScopedEnv lang("LANG", "sv_SE.UTF-8");  // Swedish sorts ä after z
    EXPECT_EQ(StrCmpLogicalW(u"\u00E41", u"z1"), 1);
  }
}

}  // namespace

namespace {

// Names a sort meets, and those it should not trip on: case, accents
// precomposed and combining, digits of other scripts and beyond the BMP,
// leading zeros, equal and empty names, punctuation before numbers,
// characters collation ignores, a lone surrogate.
std::vector<std::u16string> LogicalKeyNames() {
  std::vector<std::u16string> names = {
      u"", u"", u"a", u"A", u"a", u"\u00E1", u"\u00C1", u"a\u0301", u"a1", u"A1", u"a01", u"a001", u"a1b", u"a1B",
      u"a10", u"a2", u"a 1", u"a-1", u"a_1", u"a b", u"ab", u"a\tb", u"1", u"01", u"001", u"0", u"00", u"10", u"2",
      u"1a", u"1.jpg", u"-1", u" 1", u".hidden", u"_x", u"IMG_9.jpg", u"IMG_10.jpg", u"img_010.jpg", u"IMG_0010.JPG",
      u"IMG_10.jpg", u"\u00C9mile", u"emile", u"Zo\u00EB", u"zoe", u"\u00DF", u"ss", u"stra\u00DFe", u"strasse",
      u"\u65E5\u672C", u"\u65E5\u672C1", u"\U0001F600", u"a\U0001F600", u"a\U0001F6001", u"\U0001D7CF",
      u"x\U0001D7CF\U0001D7D0", u"x12", u"x\u0663", u"x3", u"\u0663", u"\u0663x", u"\u00E41", u"z1", u"file",
      u"file1", u"file.jpg", u"file1.jpg", u"\u0001", u"x\u0001y", u"\u0130stanbul", u"istanbul"};
  names.push_back(u"n" + std::u16string(40, u'9'));
  names.push_back(u"n1" + std::u16string(40, u'0'));
  names.push_back(u"n" + std::u16string(40, u'0') + u"1");
  names.push_back(u"x" + std::u16string(1, char16_t(0xD800)) + u"1");
  return names;
}

int LogicalKeyCompare(const std::string& a, const std::string& b) {
  const int c = a.compare(b);  // char_traits<char> compares as unsigned char
  return (c > 0) - (c < 0);
}

TEST_F(StrCmpLogical, KeysOrderEveryPairAsTheComparisonInEachLocale) {
  for (const char* locale : {"en_US.UTF-8", "de_DE.UTF-8", "sv_SE.UTF-8", "tr_TR.UTF-8"}) {
    ScopedEnv lang("LANG", locale);
    const std::vector<std::u16string> names = LogicalKeyNames();
    plat::LogicalKeyMaker maker;
    std::vector<std::string> keys(names.size());
    for (size_t i = 0; i < names.size(); ++i)
      ASSERT_TRUE(maker.Append(names[i], keys[i])) << locale << " " << plat::ToUtf8(names[i]);
    for (size_t i = 0; i < names.size(); ++i)
      for (size_t j = 0; j < names.size(); ++j)
        ASSERT_EQ(LogicalKeyCompare(keys[i], keys[j]), StrCmpLogicalW(names[i].c_str(), names[j].c_str()))
            << locale << " " << plat::ToUtf8(names[i]) << " / " << plat::ToUtf8(names[j]);
    // Appended after other bytes, a key keeps them.
    std::string after = "prefix";
    ASSERT_TRUE(maker.Append(u"IMG_10.jpg", after));
    EXPECT_EQ(after, "prefix" + keys[36]);
  }
}

// Keys kept for later sorts are checked against the locale they collate with.
TEST_F(StrCmpLogical, AMakerNamesTheLocaleOfItsKeys) {
  std::string german, swedish;
  {
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    german = plat::LogicalKeyMaker().Locale();
    EXPECT_EQ(plat::LogicalKeyMaker().Locale(), german);
  }
  {
    ScopedEnv lang("LANG", "sv_SE.UTF-8");
    swedish = plat::LogicalKeyMaker().Locale();
  }
  EXPECT_FALSE(german.empty());
  EXPECT_NE(german, swedish);
}

TEST_F(StrCmpLogical, AKeyOfATextThatCollatesAmongTheDigitsIsRefused) {
  plat::LogicalKeyMaker maker;
  // Superscript and circled digits are no decimal digits, yet collate as them,
  // and so does an ignorable character before a number.
  for (const std::u16string text : {u"\u00B9", u"\u2460 photo", u"\u00B2nd.jpg", u"\u00011"}) {
    std::string key = "kept";
    EXPECT_FALSE(maker.Append(text, key)) << plat::ToUtf8(text);
    EXPECT_EQ(key, "kept");
  }
}

}  // namespace
