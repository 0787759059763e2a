// The user's locale as a Linux program has it: each category from LC_ALL,
// else its own variable, else LANG; the C locale in the default English
// form with ISO 8601 dates and times; a locale without data in the default
// English form, named among the unknown ones; the interface languages from
// LANGUAGE before the messages locale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/LocaleIds.h"
#include "support/TextTestSupport.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/SystemTimeOf.h"
#include "win32/Crt.h"
#include "win32/Nls.h"
#include "win32/SystemTime.h"

using testsupport::CrtLocaleGuard;
using testsupport::ScopedLocaleVariables;
using testsupport::SystemTimeOf;
using texttest::U8;
using namespace localetest;

namespace {

// The day cannot be a month number and the hour lies past noon, so the expected texts show both
// the order of day and month and whether the clock runs to 12 or 24.
const SYSTEMTIME kNewYearsEve = SystemTimeOf(2024, 12, 31, 23, 59, 58);  // a Tuesday

// The null picture makes the locale's own format apply, with the flags choosing the short or the
// long form. A failed call comes back as "<error>", which matches no expected text, so the
// comparison fails visibly instead of reading an unfilled buffer.
std::string UserDate(DWORD flags) {
  WCHAR buf[128];
  return GetDateFormatW(LOCALE_USER_DEFAULT, flags, &kNewYearsEve, nullptr, buf, 128) > 0 ? U8(buf) : "<error>";
}

std::string UserTime() {
  WCHAR buf[64];
  return GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &kNewYearsEve, nullptr, buf, 64) > 0 ? U8(buf) : "<error>";
}

// The value is passed in one neutral spelling in every locale: digits with '.' for the decimals
// and no grouping. All grouping in the result, and its second decimal, come from the locale, so
// u"1234567.5" becomes "1.234.567,50" in German.
std::string UserNumber(const char16_t* value) {
  WCHAR buf[64];
  return GetNumberFormatW(LOCALE_USER_DEFAULT, 0, value, nullptr, buf, 64) > 0 ? U8(buf) : "<error>";
}

std::string UserMoney(const char16_t* value) {
  WCHAR buf[64];
  return GetCurrencyFormatW(LOCALE_USER_DEFAULT, 0, value, nullptr, buf, 64) > 0 ? U8(buf) : "<error>";
}

// Joins the preferred languages with ':' so that a test can compare order and content as one
// string. The first call, without a buffer, only asks for the size in UTF-16 units, NULs included;
// the second fills a buffer of exactly that size and must report the same size again.
std::string UiLanguages() {
  ULONG count = 0, size = 0;
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size)) return "<error>";
  std::u16string buffer(size, u'?');
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &size) || size != buffer.size())
    return "<error>";
  std::string joined;
  // Steps from one NUL to the start of the next name and stops at the empty name that closes the
  // list. With "fr\0de-DE\0\0", at takes the values 0, 3 and 9, and the result is "fr:de-DE".
  for (size_t at = 0; at < buffer.size() && buffer[at]; at = buffer.find(u'\0', at) + 1)
    joined += (joined.empty() ? "" : ":") + U8(buffer.c_str() + at);
  return joined;
}

TEST(NlsUserLocale, EachCategoryFollowsItsVariable) {
  struct Case {
    // An initializer_list only refers to its array. Because it is brace-initialized inside the
    // named cases array, the pairs live as long as cases does.
    std::initializer_list<std::pair<const char*, const char*>> variables;
    // Changing LC_TIME, LC_NUMERIC or LC_MONETARY alone does not move the LCID: with LANG=C.UTF-8
    // and a German LC_TIME it stays kEnUS although the dates turn German.
    LCID lcid;
    const char* shortDate;
    const char* longDate;
    const char* time;
    const char* number;
    const char* money;
    // One plain name when all categories agree, otherwise the "LC_CTYPE=...;LC_NUMERIC=..." list
    // of all six in a fixed order.
    const char* reported;  // _wsetlocale(LC_ALL, "")
  } cases[] = {
      {{{"LANG", "de_DE.UTF-8"}},
       kDeDE, "31.12.2024", "Dienstag, 31. Dezember 2024", "23:59:58", "1.234.567,50", "1.234.567,50 \u20AC",
       "de_DE.UTF-8"},
      // The C locale: the default English form, dates and times in ISO 8601.
      {{{"LANG", "C.UTF-8"}},
       kEnUS, "2024-12-31", "Tuesday, December 31, 2024", "23:59:58", "1,234,567.50", "$1,234,567.50", "C.UTF-8"},
      {{{"LANG", "POSIX"}},
       kEnUS, "2024-12-31", "Tuesday, December 31, 2024", "23:59:58", "1,234,567.50", "$1,234,567.50", "POSIX"},
      {{}, kEnUS, "2024-12-31", "Tuesday, December 31, 2024", "23:59:58", "1,234,567.50", "$1,234,567.50", "C"},
      {{{"LANG", "en_US.UTF-8"}},
       kEnUS, "12/31/2024", "Tuesday, December 31, 2024", "11:59:58 PM", "1,234,567.50", "$1,234,567.50",
       "en_US.UTF-8"},
      // A category of its own.
      {{{"LANG", "C.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}},
       kEnUS, "31.12.2024", "Dienstag, 31. Dezember 2024", "23:59:58", "1,234,567.50", "$1,234,567.50",
       "LC_CTYPE=C.UTF-8;LC_NUMERIC=C.UTF-8;LC_TIME=de_DE.UTF-8;LC_COLLATE=C.UTF-8;LC_MONETARY=C.UTF-8;"
       "LC_MESSAGES=C.UTF-8"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_NUMERIC", "C"}, {"LC_MONETARY", "en_GB.UTF-8"}},
       kDeDE, "31.12.2024", "Dienstag, 31. Dezember 2024", "23:59:58", "1,234,567.50", "\u00A31,234,567.50",
       "LC_CTYPE=de_DE.UTF-8;LC_NUMERIC=C;LC_TIME=de_DE.UTF-8;LC_COLLATE=de_DE.UTF-8;LC_MONETARY=en_GB.UTF-8;"
       "LC_MESSAGES=de_DE.UTF-8"},
      // LC_ALL over every category; an empty one counts as unset.
      {{{"LC_ALL", "en_GB.UTF-8"}, {"LANG", "de_DE.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}},
       kEnGB, "31/12/2024", "31 December 2024", "23:59:58", "1,234,567.50", "\u00A31,234,567.50", "en_GB.UTF-8"},
      {{{"LC_ALL", ""}, {"LANG", "fr_FR.UTF-8"}},
       kFrFR, "31/12/2024", "mardi 31 d\u00E9cembre 2024", "23:59:58", "1\u202F234\u202F567,50",
       "1\u202F234\u202F567,50 \u20AC", "fr_FR.UTF-8"},
      // A locale without data: the default English form, the name as given.
      {{{"LANG", "xx_YY.UTF-8"}},
       kEnUS, "12/31/2024", "Tuesday, December 31, 2024", "11:59:58 PM", "1,234,567.50", "$1,234,567.50",
       "xx_YY.UTF-8"},
  };
  for (const Case& c : cases) {
    // The row without variables expects "C", which can only hold if no locale variable from the
    // machine's own environment remains in force here.
    ScopedLocaleVariables variables(c.variables);
    SCOPED_TRACE(c.reported);
    // Declared after the variables and so destroyed before them, while the row's environment is
    // still in place.
    CrtLocaleGuard crt;
    EXPECT_EQ(GetUserDefaultLCID(), c.lcid);
    EXPECT_EQ(UserDate(DATE_SHORTDATE), c.shortDate);
    EXPECT_EQ(UserDate(DATE_LONGDATE), c.longDate);
    EXPECT_EQ(UserTime(), c.time);
    EXPECT_EQ(UserNumber(u"1234567.5"), c.number);
    EXPECT_EQ(UserMoney(u"1234567.5"), c.money);
    EXPECT_EQ(U8(plat::UserLocaleDisplayName().c_str()), c.reported);
    // This call switches the CRT locale of the whole process as well as returning its name, so it
    // comes last in the row, under the guard above.
    const char16_t* reported = _wsetlocale(LC_ALL, u"");
    EXPECT_EQ(reported ? U8(reported) : "<null>", c.reported);
  }
}

// The C locale is never reported as unknown, and a name appears as it was given, with its codeset
// if it had one. Two categories set to xx_YY yield one entry.
TEST(NlsUserLocale, ALocaleWithoutDataIsNamedOnceAmongTheUnknown) {
  struct Case {
    std::initializer_list<std::pair<const char*, const char*>> variables;
    std::vector<std::string> unknown;
  } cases[] = {
      {{{"LANG", "de_DE.UTF-8"}}, {}},
      {{{"LANG", "C.UTF-8"}}, {}},
      {{}, {}},
      {{{"LANG", "xx_YY.UTF-8"}}, {"xx_YY.UTF-8"}},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_TIME", "xx_YY"}, {"LC_NUMERIC", "xx_YY"}}, {"xx_YY"}},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_TIME", "qq_QQ"}, {"LC_MONETARY", "xx_YY"}}, {"qq_QQ", "xx_YY"}},
  };
  for (const Case& c : cases) {
    ScopedLocaleVariables variables(c.variables);
    std::vector<std::string> unknown;
    for (const std::u16string& name : plat::UnknownUserLocaleNames()) unknown.push_back(U8(name.c_str()));
    // Comparing whole vectors checks order and duplicates too, not just membership.
    EXPECT_EQ(unknown, c.unknown);
  }
  // The default English form stands in for them.
  ScopedLocaleVariables variables({{"LANG", "de_DE.UTF-8"}, {"LC_TIME", "xx_YY"}});
  EXPECT_EQ(UserDate(DATE_SHORTDATE), "12/31/2024");
  // The fallback applies per category: LC_TIME has no data and turns to English, while numbers
  // still follow the German LANG.
  EXPECT_EQ(UserNumber(u"1234567.5"), "1.234.567,50");
}

TEST(NlsUserLocale, InterfaceLanguagesComeFromLanguageThenTheMessagesLocale) {
  struct Case {
    std::initializer_list<std::pair<const char*, const char*>> variables;
    const char* languages;
    // The id of the first name in the list. A bare "fr" gives 0x040C, the same id as fr-FR.
    LANGID first;
  } cases[] = {
      {{{"LANG", "de_DE.UTF-8"}}, "de-DE", 0x0407},
      {{{"LANG", "C.UTF-8"}}, "en-US", 0x0409},
      {{}, "en-US", 0x0409},
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr:de"}}, "fr:de:de-DE", 0x040C},
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}, "en-US", 0x0409},  // LANGUAGE means nothing in the C locale
      {{{"LANG", "C.UTF-8"}, {"LC_MESSAGES", "de_AT.UTF-8"}}, "de-AT", 0x0C07},
      {{{"LC_ALL", "fr_FR.UTF-8"}, {"LC_MESSAGES", "de_AT.UTF-8"}}, "fr-FR", 0x040C},
      {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "xx::de_CH"}}, "de-CH:de-DE", 0x0807},  // no data, empty: passed over
      {{{"LANG", "xx_YY.UTF-8"}}, "en-US", 0x0409},
  };
  // For LANGUAGE=xx::de_CH the list splits into "xx", an empty entry and "de_CH". Only the last
  // survives, and the messages locale follows it, giving "de-CH:de-DE". In the "fr:de" row both
  // "de" and "de-DE" stay, since they are different names.
  for (const Case& c : cases) {
    ScopedLocaleVariables variables(c.variables);
    SCOPED_TRACE(c.languages);
    EXPECT_EQ(UiLanguages(), c.languages);
    EXPECT_EQ(GetUserDefaultUILanguage(), c.first);
  }
  ScopedLocaleVariables variables({{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr"}});
  // On input size is the capacity in UTF-16 units, on output the number needed or used. Three
  // units would hold "fr" and its NUL but not the rest, so the call has to fail as a whole.
  ULONG count = 0, size = 3;
  char16_t small[3];
  EXPECT_FALSE(GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, small, &size));
  // Read straight after the failing call, before another API call can replace the error code.
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, 10u);  // "fr", "de-DE", each with its NUL, and the closing NUL
  char16_t ids[16];
  size = 16;
  ASSERT_TRUE(GetUserPreferredUILanguages(MUI_LANGUAGE_ID, &count, ids, &size));
  EXPECT_EQ(count, 2u);
  // The ids are four hex digits without a prefix: 4 + 1 + 4 + 1 + 1 = 11 units. The literal is
  // split because "\00407" would be read as the octal escape \004 followed by "07", and the length
  // is given because a plain pointer would end the string at its first NUL.
  EXPECT_EQ(std::u16string(ids, size), std::u16string(u"040C\0" u"0407\0\0", 11));
}

}  // namespace
