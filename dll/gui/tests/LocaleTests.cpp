// CLocale: numbers, amounts, names and parsing as the user's locale writes
// them (each locale in a child process, as the formats are read once when the
// object is made), and dates and times that are empty rather than raising.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "gui/Locale.h"
#include "testsupport/ForkedChild.h"
#include "testsupport/ScopedEnv.h"
#include "win32/TextConv.h"
#include "win32/TimeZone.h"

namespace {

// What a CLocale made under LANG writes, one "name=text" line each.
std::map<std::string, std::string> LocaleTestsUnder(const char* lang) {
  // The environment changes stay in the child, so the cases cannot influence each other or later
  // tests. The text collected in out comes back as child.out.
  testsupport::ChildResult child = testsupport::RunInChild([&](std::string& out) {
    ::setenv("LANG", lang, 1);
    ::unsetenv("LC_ALL");
    // Needed after the environment is set and before the CLocale is made, or the formats of an
    // earlier locale could be read. LC_ALL is removed above because it takes precedence over LANG.
    plat::ResetUserLocaleForTesting();
    const CLocale locale;
    auto line = [&](const char* name, const CString& text) {
      out += std::string(name) + "=" + plat::ToUtf8(text.GetString()) + "\n";
    };
    line("int", locale.FormatNumber(1234567));
    // The casts here and below choose the overload under test; the value does not fit into 32
    // bits.
    line("int64", locale.FormatNumber(static_cast<__int64>(-9876543210LL)));
    line("ushort", locale.FormatNumber(static_cast<unsigned short>(65535)));
    line("double", locale.FormatNumber(1234.5));
    line("currency", locale.FormatCurrency(1234.5));
    line("negcurrency", locale.FormatCurrency(-1234.5));
    // Day 0 is Monday and day 6 Sunday, unlike SYSTEMTIME, where 0 is Sunday.
    line("day0", locale.GetDayName(0));
    line("abbrevday6", locale.GetAbbrevDayName(6));
    line("month0", locale.GetMonthName(0));
    line("abbrevmonth11", locale.GetAbbrevMonthName(11));
    std::ostringstream parsed;
    // The same four texts are read in each locale, so the two separators swap their roles: German
    // takes "1.234,5" as 1234.5 and "1,234.5" as 1.2345. Blanks around a number are skipped and an
    // empty text gives 0.
    parsed << locale.ParseNumber(u"1.234,5") << " " << locale.ParseNumber(u"1,234.5") << " "
           << locale.ParseNumber(u"  -7 ") << " " << locale.ParseNumber(u"");
    out += "parse=" + parsed.str() + "\n";
    return 0;
  });
  // Does not stop the run: if the child failed, the caller also reports the first name that is
  // missing.
  EXPECT_EQ(child.exitCode, 0) << lang;
  std::map<std::string, std::string> values;
  std::istringstream lines(child.out);
  // Split at the first "=", so a text may itself contain one.
  for (std::string l; std::getline(lines, l);) values[l.substr(0, l.find('='))] = l.substr(l.find('=') + 1);
  return values;
}

// The expected map may be partial; names left out, as in the French case, are not checked.
struct LocaleCase {
  const char* lang;
  std::map<std::string, std::string> expected;
};

TEST(Locale, NumbersAmountsNamesAndParsingFollowTheUsersLocale) {
  const LocaleCase cases[] = {
      {"en_US.UTF-8",
       {{"int", "1,234,567"},
        {"int64", "-9,876,543,210"},
        {"ushort", "65,535"},
        {"double", "1,234.50"},
        {"currency", "$1,234.50"},
        {"negcurrency", "($1,234.50)"},
        {"day0", "Monday"},
        {"abbrevday6", "Sun"},
        {"month0", "January"},
        {"abbrevmonth11", "Dec"},
        // The German text reads with "," dropped as a thousands separator.
        {"parse", "1.2345 1234.5 -7 0"}}},
      {"de_DE.UTF-8",
       {{"int", "1.234.567"},
        {"int64", "-9.876.543.210"},
        {"ushort", "65.535"},
        {"double", "1.234,50"},
        {"currency", "1.234,50 \u20AC"},
        {"negcurrency", "-1.234,50 \u20AC"},
        {"day0", "Montag"},
        {"abbrevday6", "So"},
        {"month0", "Januar"},
        {"abbrevmonth11", "Dez"},
        {"parse", "1234.5 1.2345 -7 0"}}},
      {"fr_FR.UTF-8",
       {{"int", "1\u202F234\u202F567"},
        {"double", "1\u202F234,50"},
        {"currency", "1\u202F234,50 \u20AC"},
        {"day0", "lundi"},
        {"month0", "janvier"}}},
  };
  for (const LocaleCase& c : cases) {
    const std::map<std::string, std::string> got = LocaleTestsUnder(c.lang);
    for (const auto& [name, text] : c.expected) {
      auto it = got.find(name);
      // Fatal, because the next line dereferences the iterator.
      ASSERT_NE(it, got.end()) << c.lang << " " << name;
      EXPECT_EQ(it->second, text) << c.lang << " " << name;
    }
  }
}

// The original is destroyed before the copy is read. A copy that had taken over the format's raw
// string pointers would then point into freed text.
TEST(Locale, CopiesPointIntoTheirOwnSeparators) {
  // Set in the test process itself, so the guards put both variables back at the end; a null value
  // stands for no LC_ALL.
  testsupport::ScopedEnv lang("LANG", "de_DE.UTF-8");
  testsupport::ScopedEnv all("LC_ALL", nullptr);
  plat::ResetUserLocaleForTesting();
  CLocale copy;
  {
    const CLocale original;
    copy = original;
  }
  EXPECT_NE(copy.NumberFormat().lpDecimalSep, nullptr);
  EXPECT_EQ(std::u16string(copy.NumberFormat().lpDecimalSep), u",");
  EXPECT_EQ(std::u16string(copy.CurrencyFormat().lpCurrencySymbol), u"\u20AC");
  EXPECT_EQ(copy.NumberFormat().Grouping, 3u);
  EXPECT_EQ(copy.CurrencyFormat().NumDigits, 2u);
  // The German formats must not outlast this test in the shared process.
  plat::ResetUserLocaleForTesting();
}

TEST(Locale, DatesAndTimesOutsideTheCalendarAreEmpty) {
  testsupport::ScopedEnv lang("LANG", "en_US.UTF-8");
  // With UTC as the local zone, the conversions through CTime and FILETIME cannot shift the hour
  // or the day.
  testsupport::ScopedEnv tz("TZ", "UTC");
  ::tzset();
  plat::ResetUserLocaleForTesting();
  const CLocale locale;
  // The fields are year, month, day of week, day, then the time: 2 is Tuesday, 5 the day of the
  // month.
  SYSTEMTIME good{2024, 3, 2, 5, 14, 7, 9, 0};
  EXPECT_EQ(plat::ToUtf8(locale.FormatDate(good, 0, u"yyyy-MM-dd").GetString()), "2024-03-05");
  EXPECT_EQ(plat::ToUtf8(locale.FormatTime(good, 0, u"HH:mm:ss").GetString()), "14:07:09");
  EXPECT_EQ(plat::ToUtf8(locale.FormatDate(CTime(good), 0, u"yyyy-MM-dd").GetString()), "2024-03-05");
  EXPECT_EQ(plat::ToUtf8(locale.FormatTime(COleDateTime(good), 0, u"HH:mm").GetString()), "14:07");
  FILETIME file{};
  SystemTimeToFileTime(&good, &file);
  // Single letters write no leading zero, so March the 5th is "5.3" and not "05.03".
  EXPECT_EQ(plat::ToUtf8(locale.FormatDate(file, 0, u"d.M.yyyy").GetString()), "5.3.2024");

  // Each row puts one field just outside its range and leaves the others valid, so a failure names
  // the check that is missing.
  const struct {
    const char* what;
    SYSTEMTIME time;
  } outside[] = {
      {"month 13", {2024, 13, 0, 5, 10, 0, 0, 0}},
      {"month 0", {2024, 0, 0, 5, 10, 0, 0, 0}},
      {"day 32", {2024, 3, 0, 32, 10, 0, 0, 0}},
      {"day 0", {2024, 3, 0, 0, 10, 0, 0, 0}},
      {"hour 24", {2024, 3, 0, 5, 24, 0, 0, 0}},
      {"minute 60", {2024, 3, 0, 5, 10, 60, 0, 0}},
      {"second 60", {2024, 3, 0, 5, 10, 0, 60, 0}},
  };
  for (const auto& c : outside) {
    // Both functions check the whole time: the date is empty for hour 24, and the time is empty
    // for month 13.
    EXPECT_TRUE(locale.FormatDate(c.time).IsEmpty()) << c.what;
    EXPECT_TRUE(locale.FormatTime(c.time).IsEmpty()) << c.what;
  }
  // Negative times lie before 1970: -86400 is the start of 31 December 1969, -1 its last second.
  EXPECT_TRUE(locale.FormatDate(CTime(-86400)).IsEmpty());
  EXPECT_TRUE(locale.FormatTime(CTime(-1)).IsEmpty());
  COleDateTime invalid;
  // Here the status alone makes the value unusable.
  invalid.SetStatus(COleDateTime::invalid);
  EXPECT_TRUE(locale.FormatDate(invalid).IsEmpty());
  plat::ResetUserLocaleForTesting();
}

}  // namespace
