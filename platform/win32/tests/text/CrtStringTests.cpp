#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "win32/Crt.h"
#include "nls/CrtLocale.h"
#include "win32/TextConv.h"
#include "win32/WinString.h"
#include "testsupport/ScopedEnv.h"
#include "support/TextTestSupport.h"

using testsupport::ScopedEnv;
using texttest::TextOrNull;
using texttest::U8;

namespace {

// Every test leaves the run time in the "C" locale it starts in.
class CrtLocaleTest : public ::testing::Test {
 protected:
  void TearDown() override { ASSERT_NE(_wsetlocale(LC_ALL, u"C"), nullptr); }
};

TEST(CrtString, NoCaseComparesAfterSimpleFolding) {
  struct Case {
    const char16_t* a;
    const char16_t* b;
    int cmp;
  } cases[] = {
      {u"\u00C4\u00D6", u"\u00E4\u00F6", 0},   // ÄÖ / äö
      {u"Hello", u"hELLO", 0},
      {u"\U00010400", u"\U00010428", 0},       // Deseret capital / small: one code point, two units
      {u"\u03A3", u"\u03C2", 0},               // Σ and final ς fold alike
      {u"stra\u00DFe", u"STRASSE", 1},          // ß has no simple folding to "ss"
      {u"a", u"B", -1},
      {u"_", u"A", -1},                        // folds to lower case: '_' < 'a'
      // Alike up to a point, then apart in case, in order, or in length.
      {u"C:\\Photos\\IMG_1.CR2", u"C:\\Photos\\img_1.cr2", 0},
      {u"C:\\Photos\\_1", u"C:\\Photos\\A1", -1},
      {u"C:\\Photos\\a", u"C:\\Photos\\", 1},
      {u"x\u00C4y", u"x\u00E4Y", 0},
      // One lead surrogate in both, then the trails of a capital and its small letter.
      {u"x\U00010400", u"x\U00010428", 0},
      {u"x\U00010400a", u"x\U00010428B", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(_wcsicmp(c.a, c.b), c.cmp) << U8(c.a) << " / " << U8(c.b);
    EXPECT_EQ(_wcsicmp(c.b, c.a), -c.cmp);
  }
}

// A table keyed by the folded form must find exactly what the comparison
// finds: equal forms for equal texts, and the comparison's order.
TEST(CrtString, FoldedFormsCompareAsTheNoCaseComparison) {
  static const char16_t kLoneSurrogate[] = {0xD800, u'x', 0};
  const char16_t* texts[] = {u"",         u"a",          u"A",         u"_",          u"\u00C4\u00D6",
                             u"\u00E4\u00F6", u"\U00010400", u"\U00010428", u"\u03A3",      u"\u03C2",
                             u"\u03C3",    u"stra\u00DFe", u"STRASSE",   u"\u0130",      u"i\u0307",
                             u"\u212A",    u"k",          kLoneSurrogate,    u"\uFFFF",      u"file://C:/Photos/",
                             u"FILE://c:/photos/", u"file://C:/Photos",
                             // An ASCII start, then more.
                             u"Photo\u00C4", u"PHOTO\u00E4", u"A\U00010400", u"a\U00010428", u"Z\u212A"};
  for (const char16_t* a : texts)
    for (const char16_t* b : texts) {
      const std::u16string fa = plat::FoldForCompare(a), fb = plat::FoldForCompare(b);
      const int byForms = fa == fb ? 0 : (fa < fb ? -1 : 1);
      EXPECT_EQ(byForms, _wcsicmp(a, b)) << U8(a) << " / " << U8(b);
    }
}

TEST(CrtString, CharacterClassesAreUnicodes) {
  struct Case {
    char16_t c;
    bool digit, alpha, space;
  } cases[] = {
      {u'7', true, false, false},
      {u'\u0663', true, false, false},   // Arabic-Indic three
      {u'\u00B2', false, false, false},  // superscript two is no decimal digit
      {u'\u00C9', false, true, false},
      {u'\u00DF', false, true, false},
      {u'\u4E2D', false, true, false},
      {u'\t', false, false, true},
      {u'\v', false, false, true},
      {u'\u00A0', false, false, true},  // no-break space
      {u'\u3000', false, false, true},
      {u'_', false, false, false},
      {u'\xD800', false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    EXPECT_EQ(iswdigit(c.c) != 0, c.digit);
    EXPECT_EQ(iswalpha(c.c) != 0, c.alpha);
    EXPECT_EQ(iswalnum(c.c) != 0, c.alpha || c.digit);
    EXPECT_EQ(iswspace(c.c) != 0, c.space);
  }
  EXPECT_EQ(towlower(u'\u00C4'), u'\u00E4');
  EXPECT_EQ(towupper(u'\u00FF'), u'\u0178');
  EXPECT_EQ(towupper(u'\u00DF'), u'\u00DF');  // no single-character upper case
  EXPECT_EQ(towlower(u'\u0130'), u'i');
  EXPECT_EQ(towlower(u'\xD801'), u'\xD801');
  EXPECT_EQ(towupper(u'1'), u'1');
}

TEST_F(CrtLocaleTest, SetLocaleNamesAndQueries) {
  EXPECT_EQ(TextOrNull(_wsetlocale(LC_ALL, nullptr)), u"C");
  EXPECT_EQ(plat::CrtDecimalPoint(), u'.');
  struct Case {
    const char16_t* name;
    const char16_t* result;  // null: no such locale
  } cases[] = {
      {u"de-DE", u"de-DE"},  {u"de_DE", u"de-DE"}, {u"de_DE.UTF-8", u"de-DE"}, {u"en-us", u"en-US"},
      {u"fr", u"fr"},        {u"C", u"C"},         {u"POSIX", u"C"},          {u"xx-YY", nullptr},
      {u"de-XX", nullptr},   {u"no such", nullptr},
  };
  for (const auto& c : cases) {
    ASSERT_NE(_wsetlocale(LC_ALL, u"C"), nullptr);
    EXPECT_EQ(TextOrNull(_wsetlocale(LC_ALL, c.name)), TextOrNull(c.result)) << U8(c.name);
  }
  // A refused name leaves the locale as it was.
  ASSERT_EQ(TextOrNull(_wsetlocale(LC_NUMERIC, u"de-DE")), u"de-DE");
  EXPECT_EQ(_wsetlocale(LC_ALL, u"xx-YY"), nullptr);
  EXPECT_EQ(TextOrNull(_wsetlocale(LC_COLLATE, nullptr)), u"de-DE");
  EXPECT_EQ(plat::CrtDecimalPoint(), u',');
  // Only the combined categories are kept: a category without a state of its own is refused, and
  // times join the numbers' state.
  EXPECT_EQ(_wsetlocale(LC_MESSAGES, u"C"), nullptr);
  EXPECT_EQ(plat::CrtDecimalPoint(), u',');
  EXPECT_EQ(TextOrNull(_wsetlocale(LC_TIME, u"C")), u"C");
  EXPECT_EQ(plat::CrtDecimalPoint(), u'.');
  ASSERT_NE(_wsetlocale(LC_ALL, u"C"), nullptr);
  EXPECT_EQ(plat::CrtDecimalPoint(), u'.');
}

TEST_F(CrtLocaleTest, EmptyNameTakesTheUsersLocale) {
  struct Case {
    const char* lcAll;
    const char* lcNumeric;
    const char* lcCollate;
    const char* lang;
    const char16_t* result;
    char16_t decimal;
    int collated;  // wcscoll of "ä" and "b"
  } cases[] = {
      // The user's locale is reported as the environment names it, as a Linux program reports it.
      {nullptr, nullptr, nullptr, "de_AT.UTF-8", u"de_AT.UTF-8", u',', -1},
      {"fr_FR.UTF-8", nullptr, nullptr, "de_AT.UTF-8", u"fr_FR.UTF-8", u',', -1},  // LC_ALL wins
      {"", nullptr, nullptr, "it_IT", u"it_IT", u',', -1},                       // empty counts as unset
      {nullptr, nullptr, nullptr, "C.UTF-8", u"C.UTF-8", u'.', -1},
      {nullptr, nullptr, nullptr, "POSIX", u"POSIX", u'.', -1},
      {nullptr, nullptr, nullptr, nullptr, u"C", u'.', -1},
      // A category of its own decides what it decides; the name lists every category then.
      {nullptr, "de_DE.UTF-8", nullptr, "C.UTF-8",
       u"LC_CTYPE=C.UTF-8;LC_NUMERIC=de_DE.UTF-8;LC_TIME=C.UTF-8;LC_COLLATE=C.UTF-8;LC_MONETARY=C.UTF-8;"
       u"LC_MESSAGES=C.UTF-8",
       u',', -1},
      {nullptr, nullptr, "sv_SE.UTF-8", "de_DE.UTF-8",
       u"LC_CTYPE=de_DE.UTF-8;LC_NUMERIC=de_DE.UTF-8;LC_TIME=de_DE.UTF-8;LC_COLLATE=sv_SE.UTF-8;"
       u"LC_MONETARY=de_DE.UTF-8;LC_MESSAGES=de_DE.UTF-8",
       u',', 1},  // Swedish sorts ä after z
      {"de_DE.UTF-8", "C", "sv_SE.UTF-8", nullptr, u"de_DE.UTF-8", u',', -1},  // LC_ALL over every category
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang ? c.lang : "-");
    testsupport::ScopedLocaleVariables variables(
        {{"LC_ALL", c.lcAll}, {"LC_NUMERIC", c.lcNumeric}, {"LC_COLLATE", c.lcCollate}, {"LANG", c.lang}});
    EXPECT_EQ(TextOrNull(_wsetlocale(LC_ALL, u"")), c.result);
    EXPECT_EQ(plat::CrtDecimalPoint(), c.decimal);
    EXPECT_EQ(wcscoll(u"\u00E4", u"b"), c.collated);
  }
}

TEST_F(CrtLocaleTest, CollationFollowsTheLocale) {
  // "C": ordinal, so ä sorts after b and case counts by code unit.
  EXPECT_EQ(wcscoll(u"\u00E4", u"b"), 1);
  EXPECT_EQ(wcscoll(u"B", u"a"), -1);

  ASSERT_NE(_wsetlocale(LC_ALL, u"de-DE"), nullptr);
  EXPECT_EQ(wcscoll(u"a", u"\u00E4"), -1);
  EXPECT_EQ(wcscoll(u"\u00E4", u"b"), -1);
  EXPECT_EQ(wcscoll(u"B", u"a"), 1);
  EXPECT_EQ(wcscoll(u"a", u"A"), -1);    // tertiary: lower case first, but different

  // Swedish puts ä after z: the collator is the locale's, not a generic one.
  ASSERT_NE(_wsetlocale(LC_ALL, u"sv-SE"), nullptr);
  EXPECT_EQ(wcscoll(u"\u00E4", u"z"), 1);
}

// The keys order every pair of texts as the comparison does, equal keys for
// equal texts, in the ordinal "C" locale and under collators, with and
// without case.
TEST_F(CrtLocaleTest, CollationKeysOrderAsTheComparison) {
  const std::u16string texts[] = {u"", u"a", u"A", u"ab", u"a b", u"a-b", u"\u00E4", u"a\u0308", u"b", u"B",
                                  u"z", u"Zz", u"\u00DF", u"ss", u"SS", u"10", u"9", u"\u00C5ngstr\u00F6m",
                                  u"\U0001F600", u"\uFF21", u"\u0130", u"Stra\u00DFe", u"STRASSE",
                                  std::u16string(300, u'x') + u"\u00E9"};
  const auto sign = [](int v) { return (v > 0) - (v < 0); };
  const auto keyOrder = [&](const std::string& a, const std::string& b) {
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return c ? sign(c) : sign(static_cast<int>(a.size()) - static_cast<int>(b.size()));
  };
  for (const char16_t* locale : {u"C", u"en-US", u"de-DE", u"sv-SE"}) {
    ASSERT_NE(_wsetlocale(LC_ALL, locale), nullptr);
    for (const bool ignoreCase : {false, true}) {
      for (const std::u16string& a : texts) {
        std::string ka = "prefix";
        plat::AppendCollationKey(a, ignoreCase, ka);
        ASSERT_EQ(ka.compare(0, 6, "prefix"), 0) << "appends";
        ka.erase(0, 6);
        for (const std::u16string& b : texts) {
          std::string kb;
          plat::AppendCollationKey(b, ignoreCase, kb);
          const CString ca(a.c_str()), cb(b.c_str());
          const int expected = sign(ignoreCase ? ca.CollateNoCase(cb) : ca.Collate(cb));
          EXPECT_EQ(keyOrder(ka, kb), expected) << U8(locale) << " " << ignoreCase << " " << U8(a) << " / " << U8(b);
        }
      }
    }
  }
}

// Keys kept for later sorts are checked against the locale they followed.
TEST_F(CrtLocaleTest, CollationKeyLocaleNamesTheLocaleTheKeysFollow) {
  ASSERT_NE(_wsetlocale(LC_ALL, u"C"), nullptr);
  EXPECT_EQ(plat::CollationKeyLocale(), "");
  ASSERT_NE(_wsetlocale(LC_ALL, u"de-DE"), nullptr);
  const std::string german = plat::CollationKeyLocale();
  ASSERT_NE(_wsetlocale(LC_ALL, u"sv-SE"), nullptr);
  const std::string swedish = plat::CollationKeyLocale();
  EXPECT_FALSE(german.empty());
  EXPECT_FALSE(swedish.empty());
  EXPECT_NE(german, swedish);
  ASSERT_NE(_wsetlocale(LC_ALL, u"de_DE.UTF-8"), nullptr);
  EXPECT_EQ(plat::CollationKeyLocale(), german);
}

TEST_F(CrtLocaleTest, CreatedLocalesAreIndependent) {
  _locale_t de = _create_locale(LC_ALL, "de_DE.UTF-8");
  ASSERT_NE(de, nullptr);
  EXPECT_EQ(de->name, u"de-DE");
  EXPECT_EQ(de->decimalPoint, u',');
  EXPECT_EQ(de->thousandsSep, u'.');
  EXPECT_EQ(TextOrNull(_wsetlocale(LC_ALL, nullptr)), u"C");  // the process locale is untouched
  _locale_t c = _create_locale(LC_ALL, "C");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->decimalPoint, u'.');
  EXPECT_TRUE(c->icuLocale.empty());
  EXPECT_EQ(c->thousandsSep, 0);
  EXPECT_EQ(_create_locale(LC_ALL, "xx_YY"), nullptr);
  _free_locale(de);
  _free_locale(c);
  _free_locale(nullptr);
}

TEST_F(CrtLocaleTest, LocaleChangesWhileOtherThreadsCollate) {
  // Readers hold the locale they started with while the main thread swaps it.
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t) {
    readers.emplace_back([&] {
      while (!stop.load()) {
        // a < b in every locale used here.
        if (wcscoll(u"a", u"b") != -1) ++wrong;
        char16_t dp = plat::CrtDecimalPoint();
        if (dp != u'.' && dp != u',') ++wrong;
      }
    });
  }
  for (int i = 0; i < 200; ++i) {
    ASSERT_NE(_wsetlocale(LC_ALL, i % 3 == 0 ? u"C" : (i % 3 == 1 ? u"de-DE" : u"fr-FR")), nullptr);
  }
  stop = true;
  for (auto& t : readers) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
