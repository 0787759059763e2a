/*
 * Checks the locale functions of win32/Nls.h: locale items, conversion between ids and names,
 * number and currency formatting, the thread's locale and string comparison. Info, Number and
 * Money wrap one call each and turn a failure into "<error N>", so one text comparison covers
 * success and refusal alike. The NlsTest fixture fixes the environment to en_US before each of its
 * tests, and tests that need another default change the variables themselves. Fmt and CurFmt build
 * the format structures, so a table row can vary just the fields it is about. Since the user's
 * locale is cached, the order of environment changes and lookups matters.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "win32/Nls.h"
#include "win32/TextConv.h"
#include "testsupport/ScopedEnv.h"
#include "support/LocaleIds.h"
#include "support/TextTestSupport.h"

using testsupport::ScopedEnv;
using texttest::U8;
using namespace localetest;

namespace {

// The text of one locale item, or "<error N>".
std::u16string Info(LCID lcid, LCTYPE type) {
  // The buffer has to hold the longest item asked for. A value that did not fit would come back as
  // "<error 122>", the code for an insufficient buffer.
  char16_t buf[256];
  // Clearing the code first keeps an older error out of the "<error N>" text.
  SetLastError(0);
  int n = GetLocaleInfoW(lcid, type, buf, 256);
  if (n <= 0) return u"<error " + plat::FromUtf8(std::to_string(GetLastError())) + u">";
  // The count includes the terminator, so an empty item returns 1 and passes the failure check
  // above.
  EXPECT_EQ(static_cast<size_t>(n), std::char_traits<char16_t>::length(buf) + 1);
  return buf;
}

// A null fmt means the locale's own number format. The tests below expect "<error 87>" for a bad
// parameter and "<error 1004>" for bad flags.
std::u16string Number(LCID lcid, const char16_t* value, const NUMBERFMTW* fmt = nullptr, DWORD flags = 0) {
  char16_t buf[128];
  SetLastError(0);
  int n = GetNumberFormatW(lcid, flags, value, fmt, buf, 128);
  if (n <= 0) return u"<error " + plat::FromUtf8(std::to_string(GetLastError())) + u">";
  return buf;
}

// Like Number, but for amounts of money and with the flags fixed at 0.
std::u16string Money(LCID lcid, const char16_t* value, const CURRENCYFMTW* fmt = nullptr) {
  char16_t buf[128];
  SetLastError(0);
  int n = GetCurrencyFormatW(lcid, 0, value, fmt, buf, 128);
  if (n <= 0) return u"<error " + plat::FromUtf8(std::to_string(GetLastError())) + u">";
  return buf;
}

// Tests that read the user's default pin it; the rest name their locale.
class NlsTest : public ::testing::Test {
 protected:
  // LC_ALL takes precedence over LANG, so it has to be unset for the en_US setting to count.
  NlsTest() : m_all("LC_ALL", nullptr), m_lang("LANG", "en_US.UTF-8") {}

 private:
  // The members hold the settings for the length of one test, because the fixture is built anew
  // for each.
  ScopedEnv m_all, m_lang;
};

// Each row holds one item for four locales. Numeric items also come back as text, and the language
// id as four hexadecimal digits. The order codes are those the currency tests spell out:
// LOCALE_INEGCURR 0 is "($1.10)", 1 is "-$1.10" and 8 is "-1.10 $". For the first day of the week
// 0 is Monday and 6 is Sunday.
TEST_F(NlsTest, LocaleItemsAsWindowsHasThem) {
  struct Case {
    LCTYPE type;
    const char16_t *enUs, *enGb, *deDe, *frFr;
  } cases[] = {
      {LOCALE_SNAME, u"en-US", u"en-GB", u"de-DE", u"fr-FR"},
      {LOCALE_ILANGUAGE, u"0409", u"0809", u"0407", u"040c"},
      {LOCALE_SENGLISHLANGUAGENAME, u"English", u"English", u"German", u"French"},
      {LOCALE_SENGLISHCOUNTRYNAME, u"United States", u"United Kingdom", u"Germany", u"France"},
      {LOCALE_SNATIVELANGUAGENAME, u"English", u"English", u"Deutsch", u"fran\u00E7ais"},
      {LOCALE_SABBREVLANGNAME, u"ENU", u"ENG", u"DEU", u"FRA"},
      {LOCALE_SISO3166CTRYNAME, u"US", u"GB", u"DE", u"FR"},
      {LOCALE_SDECIMAL, u".", u".", u",", u","},
      {LOCALE_STHOUSAND, u",", u",", u".", u"\u202F"},
      {LOCALE_SGROUPING, u"3;0", u"3;0", u"3;0", u"3;0"},
      {LOCALE_SLIST, u",", u",", u";", u";"},
      {LOCALE_IDIGITS, u"2", u"2", u"2", u"2"},
      {LOCALE_ILZERO, u"1", u"1", u"1", u"1"},
      {LOCALE_INEGNUMBER, u"1", u"1", u"1", u"1"},
      {LOCALE_IMEASURE, u"1", u"0", u"0", u"0"},
      {LOCALE_SCURRENCY, u"$", u"\u00A3", u"\u20AC", u"\u20AC"},
      {LOCALE_SINTLSYMBOL, u"USD", u"GBP", u"EUR", u"EUR"},
      {LOCALE_SMONDECIMALSEP, u".", u".", u",", u","},
      {LOCALE_SMONTHOUSANDSEP, u",", u",", u".", u"\u202F"},
      {LOCALE_ICURRDIGITS, u"2", u"2", u"2", u"2"},
      {LOCALE_ICURRENCY, u"0", u"0", u"3", u"3"},
      {LOCALE_INEGCURR, u"0", u"1", u"8", u"8"},
      {LOCALE_IPOSITIVEPERCENT, u"1", u"1", u"0", u"0"},
      {LOCALE_INEGATIVEPERCENT, u"1", u"1", u"0", u"0"},
      {LOCALE_SDATE, u"/", u"/", u".", u"/"},
      {LOCALE_STIME, u":", u":", u":", u":"},
      {LOCALE_SSHORTDATE, u"M/d/yyyy", u"dd/MM/yyyy", u"dd.MM.yyyy", u"dd/MM/yyyy"},
      {LOCALE_SLONGDATE, u"dddd, MMMM d, yyyy", u"dd MMMM yyyy", u"dddd, d. MMMM yyyy", u"dddd d MMMM yyyy"},
      {LOCALE_STIMEFORMAT, u"h:mm:ss tt", u"HH:mm:ss", u"HH:mm:ss", u"HH:mm:ss"},
      {LOCALE_SSHORTTIME, u"h:mm tt", u"HH:mm", u"HH:mm", u"HH:mm"},
      {LOCALE_SYEARMONTH, u"MMMM yyyy", u"MMMM yyyy", u"MMMM yyyy", u"MMMM yyyy"},
      {LOCALE_S1159, u"AM", u"AM", u"", u""},
      {LOCALE_S2359, u"PM", u"PM", u"", u""},
      {LOCALE_IDATE, u"0", u"1", u"1", u"1"},
      {LOCALE_ITIME, u"0", u"1", u"1", u"1"},
      {LOCALE_ICENTURY, u"1", u"1", u"1", u"1"},
      {LOCALE_IFIRSTDAYOFWEEK, u"6", u"0", u"0", u"0"},
      {LOCALE_IFIRSTWEEKOFYEAR, u"0", u"2", u"2", u"2"},
      {LOCALE_IDEFAULTANSICODEPAGE, u"1252", u"1252", u"1252", u"1252"},
      {LOCALE_IDEFAULTCODEPAGE, u"437", u"850", u"850", u"850"},
      {LOCALE_ICOUNTRY, u"1", u"44", u"49", u"33"},
      {LOCALE_SDAYNAME1, u"Monday", u"Monday", u"Montag", u"lundi"},
      {LOCALE_SDAYNAME7, u"Sunday", u"Sunday", u"Sonntag", u"dimanche"},
      {LOCALE_SABBREVDAYNAME1, u"Mon", u"Mon", u"Mo", u"lun."},
      {LOCALE_SABBREVDAYNAME7, u"Sun", u"Sun", u"So", u"dim."},
      {LOCALE_SMONTHNAME1, u"January", u"January", u"Januar", u"janvier"},
      {LOCALE_SMONTHNAME3, u"March", u"March", u"M\u00E4rz", u"mars"},
      {LOCALE_SMONTHNAME12, u"December", u"December", u"Dezember", u"d\u00E9cembre"},
      {LOCALE_SABBREVMONTHNAME1, u"Jan", u"Jan", u"Jan", u"janv."},
      {LOCALE_SABBREVMONTHNAME3, u"Mar", u"Mar", u"M\u00E4r", u"mars"},
      {LOCALE_SMONTHNAME13, u"", u"", u"", u""},
  };
  // The trace names the item type in hexadecimal, since a failing comparison by itself would show
  // just the two texts.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type 0x" << std::hex << c.type);
    EXPECT_EQ(U8(Info(kEnUS, c.type)), U8(c.enUs));
    EXPECT_EQ(U8(Info(kEnGB, c.type)), U8(c.enGb));
    EXPECT_EQ(U8(Info(kDeDE, c.type)), U8(c.deDe));
    EXPECT_EQ(U8(Info(kFrFR, c.type)), U8(c.frFr));
  }
}

// Spot checks on further locales, mostly where they depart from their neighbours: Swiss German has
// a decimal point where German has a comma, and Austria has its own name for January.
TEST_F(NlsTest, MoreTableLocales) {
  EXPECT_EQ(U8(Info(kDeCH, LOCALE_SDECIMAL)), ".");
  EXPECT_EQ(U8(Info(kDeCH, LOCALE_STHOUSAND)), U8(u"\u2019"));
  EXPECT_EQ(U8(Info(kDeCH, LOCALE_SCURRENCY)), "CHF");
  EXPECT_EQ(U8(Info(0x0C07, LOCALE_SMONTHNAME1)), U8(u"J\u00E4nner"));  // Austrian German
  // The words "de" are quoted inside the picture because a bare d would be read as a day field.
  EXPECT_EQ(U8(Info(0x0C0A, LOCALE_SLONGDATE)), "dddd, d' de 'MMMM' de 'yyyy");
  EXPECT_EQ(U8(Info(0x0413, LOCALE_SSHORTDATE)), "d-M-yyyy");
  EXPECT_EQ(U8(Info(0x0410, LOCALE_SSHORTDATE)), "dd/MM/yyyy");
  // The yen is shown without decimals, which is why 1234.5 becomes 1,235 in the currency test
  // further down.
  EXPECT_EQ(U8(Info(kJaJP, LOCALE_ICURRDIGITS)), "0");
  EXPECT_EQ(U8(Info(kJaJP, LOCALE_SSHORTDATE)), "yyyy/MM/dd");
  EXPECT_EQ(U8(Info(kJaJP, LOCALE_IDEFAULTANSICODEPAGE)), "932");
  // The invariant locale: fixed, culture-neutral forms with English names.
  EXPECT_EQ(U8(Info(LOCALE_INVARIANT, LOCALE_SNAME)), "");
  // Month and day are padded here, unlike the "M/d/yyyy" of en-US.
  EXPECT_EQ(U8(Info(LOCALE_INVARIANT, LOCALE_SSHORTDATE)), "MM/dd/yyyy");
  EXPECT_EQ(U8(Info(LOCALE_INVARIANT, LOCALE_SCURRENCY)), U8(u"\u00A4"));
  EXPECT_EQ(U8(Info(LOCALE_INVARIANT, LOCALE_SMONTHNAME2)), "February");
}

TEST_F(NlsTest, LocalesWithoutARowFollowIcuInWindowsForms) {
  // Swedish: ISO dates, Monday first, comma decimal, so ';' lists.
  const LCID svSe = 0x041D;
  EXPECT_EQ(U8(Info(svSe, LOCALE_SNAME)), "sv-SE");
  EXPECT_EQ(U8(Info(svSe, LOCALE_SSHORTDATE)), "yyyy-MM-dd");
  // The separator agrees with the short date "yyyy-MM-dd" checked just above; the two items have
  // to stay consistent.
  EXPECT_EQ(U8(Info(svSe, LOCALE_SDATE)), "-");
  EXPECT_EQ(U8(Info(svSe, LOCALE_SDECIMAL)), ",");
  EXPECT_EQ(U8(Info(svSe, LOCALE_SLIST)), ";");
  EXPECT_EQ(U8(Info(svSe, LOCALE_STIMEFORMAT)), "HH:mm:ss");
  EXPECT_EQ(U8(Info(svSe, LOCALE_IFIRSTDAYOFWEEK)), "0");
  EXPECT_EQ(U8(Info(svSe, LOCALE_ICURRENCY)), "3");  // 1 234,56 kr
  EXPECT_EQ(U8(Info(svSe, LOCALE_SCURRENCY)), "kr");
  EXPECT_EQ(U8(Info(svSe, LOCALE_IDIGITS)), "2");  // no such notion in ICU: en-US's value
  // Australian English keeps the day before the month, unlike en-US's row.
  EXPECT_EQ(U8(Info(0x0C09, LOCALE_SSHORTDATE)), "d/M/yyyy");
  EXPECT_EQ(U8(Info(0x0C09, LOCALE_SLONGDATE)), "dddd, d MMMM yyyy");
  // The value 1 means day before month, in line with "d/M/yyyy".
  EXPECT_EQ(U8(Info(0x0C09, LOCALE_IDATE)), "1");
  // Polish: its own code page; the time zone of ICU's long patterns is dropped.
  EXPECT_EQ(U8(Info(0x0415, LOCALE_IDEFAULTANSICODEPAGE)), "1250");
  EXPECT_EQ(U8(Info(0x0415, LOCALE_STIMEFORMAT)), "HH:mm:ss");
}

// Without the flag a month name is the nominative, "marzec"; with LOCALE_RETURN_GENITIVE_NAMES it
// is the form used beside a day number, "marca".
TEST_F(NlsTest, GenitiveMonthNamesWhereTheLanguageHasThem) {
  char16_t buf[64];
  const LCID plPl = 0x0415;
  // The lookups are asserted rather than merely expected, because buf has no initial value and
  // must not be read after a failure.
  ASSERT_GT(GetLocaleInfoW(plPl, LOCALE_SMONTHNAME3, buf, 64), 0);
  EXPECT_EQ(U8(buf), "marzec");
  ASSERT_GT(GetLocaleInfoW(plPl, LOCALE_SMONTHNAME3 | LOCALE_RETURN_GENITIVE_NAMES, buf, 64), 0);
  EXPECT_EQ(U8(buf), "marca");
  // Elsewhere the genitive is the plain name.
  ASSERT_GT(GetLocaleInfoW(kDeDE, LOCALE_SABBREVMONTHNAME3 | LOCALE_RETURN_GENITIVE_NAMES, buf, 64), 0);
  EXPECT_EQ(U8(buf), U8(u"M\u00E4r"));
  // Only month names have a genitive form.
  SetLastError(0);
  // The flag on a day name is an error, not something to be ignored.
  EXPECT_EQ(GetLocaleInfoW(kDeDE, LOCALE_SDAYNAME1 | LOCALE_RETURN_GENITIVE_NAMES, buf, 64), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
}

// A call either writes the whole value with its terminator and returns that count, or returns 0
// and sets an error. "dd.MM.yyyy" has 10 characters, so 11 units are enough and 10 are not.
TEST_F(NlsTest, BufferProtocolAndErrors) {
  char16_t buf[32];
  // Size query: characters needed including the terminator.
  EXPECT_EQ(GetLocaleInfoW(kDeDE, LOCALE_SSHORTDATE, nullptr, 0), 11);
  EXPECT_EQ(GetLocaleInfoW(kDeDE, LOCALE_SSHORTDATE, buf, 11), 11);
  EXPECT_EQ(U8(buf), "dd.MM.yyyy");
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoW(kDeDE, LOCALE_SSHORTDATE, buf, 10), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  // An empty value still needs its terminator.
  EXPECT_EQ(GetLocaleInfoW(kDeDE, LOCALE_S1159, nullptr, 0), 1);
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoW(kDeDE, LOCALE_SSHORTDATE, buf, -1), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  // A null buffer is valid only with size 0, where the call is a size query.
  EXPECT_EQ(GetLocaleInfoW(kDeDE, LOCALE_SSHORTDATE, nullptr, 5), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  // An unknown item type counts as bad flags, whereas an unknown locale, tried next, counts as a
  // bad parameter.
  EXPECT_EQ(GetLocaleInfoW(kDeDE, 0x0FFF, buf, 32), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
  SetLastError(0);
  EXPECT_EQ(GetLocaleInfoW(0x1234, LOCALE_SDECIMAL, buf, 32), 0);  // no such locale
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  // There are no user overrides: the flag changes nothing.
  EXPECT_EQ(U8(Info(kDeDE, LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE)), ",");
}

// With LOCALE_RETURN_NUMBER the buffer receives a binary DWORD instead of digits. Sizes are still
// counted in 16-bit units, so 4 bytes make 2 units and no terminator is added.
TEST_F(NlsTest, ReturnNumberWritesADword) {
  char16_t buf[4] = {};
  DWORD value = 0;
  EXPECT_EQ(GetLocaleInfoW(kDeDE, LOCALE_IFIRSTDAYOFWEEK | LOCALE_RETURN_NUMBER, nullptr, 0), 2);
  ASSERT_EQ(GetLocaleInfoW(kDeDE, LOCALE_INEGCURR | LOCALE_RETURN_NUMBER, buf, 2), 2);
  // Copying the bytes avoids reading a char16_t array through a DWORD pointer, which alignment and
  // aliasing rules do not permit in general.
  std::memcpy(&value, buf, sizeof value);
  EXPECT_EQ(value, 8u);
  ASSERT_EQ(GetLocaleInfoW(kDeDE, LOCALE_ILANGUAGE | LOCALE_RETURN_NUMBER, buf, 2), 2);
  std::memcpy(&value, buf, sizeof value);
  EXPECT_EQ(value, 0x0407u);  // the language id is written in hexadecimal
  SetLastError(0);
  // One unit would hold only half of the DWORD.
  EXPECT_EQ(GetLocaleInfoW(kDeDE, LOCALE_INEGCURR | LOCALE_RETURN_NUMBER, buf, 1), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  SetLastError(0);
  // The decimal separator is text and has no numeric form, so asking for a number is a flag error.
  EXPECT_EQ(GetLocaleInfoW(kDeDE, LOCALE_SDECIMAL | LOCALE_RETURN_NUMBER, buf, 2), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
}

// LC_ALL comes before LANG, and an encoding or "@" suffix does not affect the choice. "C",
// "POSIX", an unknown name and no setting at all fall back to en-US.
TEST_F(NlsTest, TheDefaultsFollowTheEnvironment) {
  struct Case {
    const char* lcAll;
    const char* lang;
    LCID expected;
  } cases[] = {
      {nullptr, "de_DE.UTF-8", kDeDE},
      {"fr_FR.UTF-8", "de_DE.UTF-8", kFrFR},  // LC_ALL wins
      {"", "en_GB", kEnGB},                   // empty counts as unset
      {nullptr, "de_CH.UTF-8@euro", kDeCH},
      {nullptr, "de", kDeDE},                  // a language alone: its default country
      {nullptr, "sv_SE.UTF-8", 0x041D},
      {nullptr, "C.UTF-8", kEnUS},
      {nullptr, "POSIX", kEnUS},
      {nullptr, "xx_YY", kEnUS},
      {nullptr, nullptr, kEnUS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang ? c.lang : "(unset)");
    // The lookups below depend on values set through ScopedEnv taking effect at once, in contrast
    // to the plain setenv further down.
    ScopedEnv all("LC_ALL", c.lcAll), lang("LANG", c.lang);
    EXPECT_EQ(GetUserDefaultLCID(), c.expected);
    EXPECT_EQ(GetSystemDefaultLCID(), c.expected);
    EXPECT_EQ(GetThreadLocale(), c.expected);
    EXPECT_EQ(ConvertDefaultLocale(LOCALE_USER_DEFAULT), c.expected);
    // The three placeholder ids must answer like the resolved locale; comparing names shows that
    // they reach the same record.
    for (LCID def : {LCID(LOCALE_USER_DEFAULT), LCID(LOCALE_SYSTEM_DEFAULT), LCID(LOCALE_NEUTRAL)})
      EXPECT_EQ(Info(def, LOCALE_SNAME), Info(c.expected, LOCALE_SNAME)) << def;
  }
  // The environment is read once: a change behind the process's back is
  // seen only when the variables are read again, also for cached records.
  ScopedEnv lang("LANG", "de_DE.UTF-8");
  // This lookup fills the cache with the German format before the variable is changed.
  EXPECT_EQ(U8(Number(LOCALE_USER_DEFAULT, u"1234.5")), "1.234,50");
  // A direct setenv does not announce the change, so both the number format and the default id
  // must stay German until the reset.
  setenv("LANG", "en_US.UTF-8", 1);
  EXPECT_EQ(U8(Number(LOCALE_USER_DEFAULT, u"1234.5")), "1.234,50");
  EXPECT_EQ(GetUserDefaultLCID(), kDeDE);
  // The reset discards the stored choice, and the next lookups read en_US from the environment.
  plat::ResetUserLocaleForTesting();
  EXPECT_EQ(U8(Number(LOCALE_USER_DEFAULT, u"1234.5")), "1,234.50");
  EXPECT_EQ(GetUserDefaultLCID(), kEnUS);
  char16_t name[LOCALE_NAME_MAX_LENGTH];
  // "en-US" is 5 characters plus the terminator.
  EXPECT_EQ(GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH), 6);
  EXPECT_EQ(U8(name), "en-US");
}

// Names match without regard to case, and a known language with an unknown country is refused, not
// mapped to the language's default. A language alone gives its specific locale, "de" becoming the
// id of de-DE, unless LOCALE_ALLOW_NEUTRAL_NAMES asks for the neutral id 0x0007.
TEST_F(NlsTest, IdsAndNames) {
  struct Case {
    const char16_t* name;
    DWORD flags;
    LCID lcid;
  } cases[] = {
      {u"de-DE", 0, kDeDE},
      {u"en-GB", 0, kEnGB},
      {u"fr-fr", 0, kFrFR},
      {u"de-CH", 0, kDeCH},
      {u"ja-JP", 0, kJaJP},
      {u"sr-Latn-RS", 0, 0x241A},
      {u"zh-TW", 0, 0x0404},  // ICU keeps it as zh_Hant_TW
      {u"zh-CN", 0, 0x0804},
      {u"de", 0, kDeDE},  // a neutral name means its specific locale
      {u"de", LOCALE_ALLOW_NEUTRAL_NAMES, 0x0007},
      {u"", 0, LCID(LOCALE_INVARIANT)},
      {u"xx-YY", 0, 0},
      {u"de-XX", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.name));
    SetLastError(0);
    EXPECT_EQ(LocaleNameToLCID(c.name, c.flags), c.lcid);
    // Zero is the failure value, so the error code is checked for those rows alone. The empty name
    // is not among them: it stands for the invariant locale, whose id is not zero.
    if (!c.lcid) {
      EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    }
  }
  // LOCALE_NAME_USER_DEFAULT is a null pointer and thus distinct from the empty name above; the
  // fixture makes it en-US.
  EXPECT_EQ(LocaleNameToLCID(LOCALE_NAME_USER_DEFAULT, 0), kEnUS);

  char16_t buf[LOCALE_NAME_MAX_LENGTH];
  EXPECT_EQ(LCIDToLocaleName(kFrFR, nullptr, 0, 0), 6);
  EXPECT_EQ(LCIDToLocaleName(kFrFR, buf, LOCALE_NAME_MAX_LENGTH, 0), 6);
  EXPECT_EQ(U8(buf), "fr-FR");
  // The invariant locale's name is empty, so success returns 1 for the terminator alone.
  EXPECT_EQ(LCIDToLocaleName(LOCALE_INVARIANT, buf, LOCALE_NAME_MAX_LENGTH, 0), 1);
  EXPECT_EQ(U8(buf), "");
  EXPECT_EQ(LCIDToLocaleName(0x0007, buf, LOCALE_NAME_MAX_LENGTH, LOCALE_ALLOW_NEUTRAL_NAMES), 3);
  EXPECT_EQ(U8(buf), "de");
  SetLastError(0);
  // Five units hold "fr-FR" but not its terminator.
  EXPECT_EQ(LCIDToLocaleName(kFrFR, buf, 5, 0), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(LCIDToLocaleName(0x1234, buf, LOCALE_NAME_MAX_LENGTH, 0), 0);

  // Language-only ids and ids with a sort order answer as their locale.
  EXPECT_EQ(U8(Info(0x0007, LOCALE_SNAME)), "de-DE");
  EXPECT_EQ(U8(Info(0x0009, LOCALE_SSHORTDATE)), "M/d/yyyy");
  // The sort order sits above the low 16 bits that carry the language, so the item lookup has to
  // find German despite it.
  EXPECT_EQ(U8(Info(MAKELCID(kDeDE, 1), LOCALE_SDECIMAL)), ",");  // German phone-book order
  EXPECT_EQ(ConvertDefaultLocale(0x000C), kFrFR);
  EXPECT_EQ(U8(Info(0x0404, LOCALE_IDEFAULTANSICODEPAGE)), "950");
  EXPECT_EQ(U8(Info(0x0804, LOCALE_IDEFAULTANSICODEPAGE)), "936");
  // A language id is the sublanguage shifted left by 10 bits, combined with the primary language:
  // 2 and 7 give 0x0807. The two lines after it take the id apart again.
  EXPECT_EQ(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_SWISS), SORT_DEFAULT), kDeCH);
  EXPECT_EQ(PRIMARYLANGID(LANGIDFROMLCID(kDeCH)), LANG_GERMAN);
  EXPECT_EQ(SUBLANGID(LANGIDFROMLCID(kDeCH)), SUBLANG_GERMAN_SWISS);
  EXPECT_TRUE(IsValidLocale(kDeDE, LCID_SUPPORTED));
  EXPECT_FALSE(IsValidLocale(0x1234, LCID_SUPPORTED));
  // The placeholder for the user's default is not itself a valid locale; ConvertDefaultLocale
  // turns it into one.
  EXPECT_FALSE(IsValidLocale(LOCALE_USER_DEFAULT, LCID_SUPPORTED));

  char16_t text[16];
  ASSERT_GT(GetLocaleInfoEx(u"de-CH", LOCALE_SCURRENCY, text, 16), 0);
  EXPECT_EQ(U8(text), "CHF");
  ASSERT_GT(GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SNAME, text, 16), 0);
  EXPECT_EQ(U8(text), "en-US");
}

// SetThreadLocale affects the calling thread alone. The second thread starts from the user's
// default, not from the locale of the thread that created it.
TEST_F(NlsTest, ThreadLocaleIsPerThread) {
  EXPECT_EQ(GetThreadLocale(), kEnUS);
  ASSERT_TRUE(SetThreadLocale(kDeDE));
  EXPECT_EQ(GetThreadLocale(), kDeDE);
  LCID other = 0;
  std::thread([&] { other = GetThreadLocale(); }).join();
  EXPECT_EQ(other, kEnUS);
  // A refused id leaves the earlier choice in force, as the next line confirms.
  EXPECT_FALSE(SetThreadLocale(0x1234));
  EXPECT_EQ(GetThreadLocale(), kDeDE);
  // Choosing the user's default again also keeps the German setting from reaching later tests on
  // this thread.
  ASSERT_TRUE(SetThreadLocale(LOCALE_USER_DEFAULT));
  EXPECT_EQ(GetThreadLocale(), kEnUS);
}

// The defaults describe the usual English form, so a row names only what it varies. The parameter
// order differs from the order of the structure's fields: leadingZero is last among the numbers
// here but second in NUMBERFMTW.
NUMBERFMTW Fmt(UINT digits, UINT grouping = 3, UINT negative = 1, UINT leadingZero = 1,
               const char16_t* dec = u".", const char16_t* thou = u",") {
  // The structure wants writable pointers and stores them without copying, so the casts are
  // needed, and the texts passed in must outlive it. String literals do.
  return NUMBERFMTW{digits, leadingZero, grouping, const_cast<LPWSTR>(dec), const_cast<LPWSTR>(thou), negative};
}

// Rounding works on the digits of the text, so values too long for a 64-bit integer or a double
// stay exact. A carry may lengthen the number and must come before grouping: 999999.9999 becomes
// 1,000,000.00. The sign is decided after rounding, hence "0.00" for -0.001.
TEST_F(NlsTest, NumberFormatRoundsTheDecimalTextHalfAwayFromZero) {
  struct Case {
    const char16_t* value;
    UINT digits;
    const char* expected;
  } cases[] = {
      {u"1234567.891", 2, "1,234,567.89"},
      {u"1.005", 2, "1.01"},  // exact decimal: binary floating point would give 1.00
      {u"1.0049999", 2, "1.00"},
      {u"0.125", 2, "0.13"},
      {u"2.5", 0, "3"},
      {u"-2.5", 0, "-3"},
      {u"9.995", 2, "10.00"},
      {u"999999.9999", 2, "1,000,000.00"},
      {u"-0.001", 2, "0.00"},  // rounds to zero: no sign
      {u"-0", 0, "0"},
      {u"007.50", 2, "7.50"},
      {u".5", 2, "0.50"},
      {u"5.", 2, "5.00"},
      {u"1.5", 9, "1.500000000"},
      {u"12345678901234567890123.5", 0, "12,345,678,901,234,567,890,124"},
      {u"0.000000000000000000000000000000000000015", 9, "0.000000000"},
  };
  for (const Case& c : cases) {
    NUMBERFMTW f = Fmt(c.digits);
    EXPECT_EQ(U8(Number(kEnUS, c.value, &f)), c.expected) << U8(c.value);
  }
}

// The digits of the grouping value are group sizes counted from the right, and the last one
// repeats: 32 gives 890, then 67, 45, 23 and 1. A trailing 0 stops the repetition, so 30 splits
// off a single group. Negative orders run from 0 to 4. Without a leading zero 0.5 is ".50", but
// 0.4 rounded to no decimals still needs a digit and gives "0".
TEST_F(NlsTest, NumberFormatGroupingNegativesAndLeadingZero) {
  struct Case {
    const char16_t* value;
    NUMBERFMTW fmt;
    const char* expected;
  } cases[] = {
      {u"1234567890", Fmt(0, 3), "1,234,567,890"},
      {u"1234567890", Fmt(0, 32), "1,23,45,67,890"},  // "3;2;0"
      {u"1234567890", Fmt(0, 30), "1234567,890"},     // "3": one group only
      {u"1234567890", Fmt(0, 0), "1234567890"},
      {u"123", Fmt(0, 3), "123"},
      {u"1234", Fmt(0, 3, 1, 1, u".", u""), "1234"},
      {u"-1.1", Fmt(1, 3, 0), "(1.1)"},
      {u"-1.1", Fmt(1, 3, 1), "-1.1"},
      {u"-1.1", Fmt(1, 3, 2), "- 1.1"},
      {u"-1.1", Fmt(1, 3, 3), "1.1-"},
      {u"-1.1", Fmt(1, 3, 4), "1.1 -"},
      {u"0.5", Fmt(2, 3, 1, 0), ".50"},
      {u"-0.5", Fmt(2, 3, 1, 0), "-.50"},
      {u"0.4", Fmt(0, 3, 1, 0), "0"},
      {u"1234.5", Fmt(2, 3, 1, 1, u" dec ", u"'"), "1'234 dec 50"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(Number(kEnUS, c.value, &c.fmt)), c.expected) << U8(c.value);
}

// The null format takes separators, digits and grouping from the locale's items, so these texts
// agree with the table at the top.
TEST_F(NlsTest, NumberFormatWithTheLocalesOwnFormat) {
  EXPECT_EQ(U8(Number(kEnUS, u"-1234567.5")), "-1,234,567.50");
  EXPECT_EQ(U8(Number(kEnGB, u"-1234567.5")), "-1,234,567.50");
  EXPECT_EQ(U8(Number(kDeDE, u"-1234567.5")), "-1.234.567,50");
  EXPECT_EQ(U8(Number(kFrFR, u"-1234567.5")), U8(u"-1\u202F234\u202F567,50"));
  EXPECT_EQ(U8(Number(kDeCH, u"1234567.5")), U8(u"1\u2019234\u2019567.50"));
  // LOCALE_NOUSEROVERRIDE is accepted because no format is passed, and 0.125 rounds up to 0,13.
  EXPECT_EQ(U8(Number(kDeDE, u"0.125", nullptr, LOCALE_NOUSEROVERRIDE)), "0,13");
}

TEST_F(NlsTest, NumberFormatRefusesWhatWindowsRefuses) {
  NUMBERFMTW good = Fmt(2);
  // A value may have one leading minus, ASCII digits and at most one point, with at least one
  // digit somewhere; ".5" and "5." passed earlier, while "." does not. The input syntax is the
  // same for every locale, so a comma is refused. The last entry is a digit from another script.
  for (const char16_t* bad : {u"1,5", u" 1", u"1 ", u"+1", u"1e5", u"", u"-", u".", u"-.", u"1.2.3", u"abc",
                              u"--1", u"1-", u"\u0661"}) {
    SetLastError(0);
    EXPECT_EQ(U8(Number(kEnUS, bad, &good)), "<error 87>") << U8(bad);
  }
  EXPECT_EQ(U8(Number(kEnUS, nullptr, &good)), "<error 87>");
  EXPECT_EQ(U8(Number(kEnUS, u"1", &good, LOCALE_NOUSEROVERRIDE)), "<error 1004>");  // flags need a null format
  EXPECT_EQ(U8(Number(kEnUS, u"1", nullptr, 0x1)), "<error 1004>");
  // Each format breaks one limit by the smallest step: 9 decimals and order 4 were accepted above,
  // 10 and 5 are not. A separator may be empty but not null.
  NUMBERFMTW tooManyDigits = Fmt(10), badOrder = Fmt(2, 3, 5), noSep = Fmt(2);
  noSep.lpDecimalSep = nullptr;
  EXPECT_EQ(U8(Number(kEnUS, u"1", &tooManyDigits)), "<error 87>");
  EXPECT_EQ(U8(Number(kEnUS, u"1", &badOrder)), "<error 87>");
  EXPECT_EQ(U8(Number(kEnUS, u"1", &noSep)), "<error 87>");
  EXPECT_EQ(U8(Number(0x1234, u"1")), "<error 87>");

  // The buffer protocol.
  char16_t buf[16];
  // "1,234.50" is 8 characters, so 9 units are needed and 8 fail.
  EXPECT_EQ(GetNumberFormatW(kEnUS, 0, u"1234.5", nullptr, nullptr, 0), 9);  // "1,234.50"
  EXPECT_EQ(GetNumberFormatW(kEnUS, 0, u"1234.5", nullptr, buf, 9), 9);
  EXPECT_EQ(U8(buf), "1,234.50");
  SetLastError(0);
  EXPECT_EQ(GetNumberFormatW(kEnUS, 0, u"1234.5", nullptr, buf, 8), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

// Fixes two decimals, a leading zero and groups of three, leaving the orders and the symbol to
// vary. As with Fmt, the texts are referenced and not copied.
CURRENCYFMTW CurFmt(UINT negative, UINT positive, const char16_t* symbol = u"$") {
  return CURRENCYFMTW{2, 1, 3, const_cast<LPWSTR>(u"."), const_cast<LPWSTR>(u","), negative, positive,
                      const_cast<LPWSTR>(symbol)};
}

TEST_F(NlsTest, CurrencyFormatOrders) {
  // The index into the array is the negative order itself, so the position of each text matters.
  // Together the 16 entries cover the accepted range of 0 to 15.
  const char* negatives[16] = {"($1.10)",  "-$1.10",  "$-1.10",   "$1.10-",  "(1.10$)",  "-1.10$",
                               "1.10-$",   "1.10$-",  "-1.10 $",  "-$ 1.10", "1.10 $-",  "$ 1.10-",
                               "$ -1.10",  "1.10- $", "($ 1.10)", "(1.10 $)"};
  for (UINT i = 0; i < 16; ++i) {
    CURRENCYFMTW f = CurFmt(i, 0);
    EXPECT_EQ(U8(Money(kEnUS, u"-1.1", &f)), negatives[i]) << i;
  }
  // The same holds for the positive order, from 0 to 3. The negative order stays at a valid 0,
  // since both orders are checked.
  const char* positives[4] = {"$1,234.10", "1,234.10$", "$ 1,234.10", "1,234.10 $"};
  for (UINT i = 0; i < 4; ++i) {
    CURRENCYFMTW f = CurFmt(0, i);
    EXPECT_EQ(U8(Money(kEnUS, u"1234.1", &f)), positives[i]) << i;
  }
  // The value is positive, yet the bad negative order is refused: a format is checked as a whole,
  // whichever order the value would use.
  CURRENCYFMTW badNeg = CurFmt(16, 0), badPos = CurFmt(0, 4), noSym = CurFmt(0, 0);
  noSym.lpCurrencySymbol = nullptr;
  EXPECT_EQ(U8(Money(kEnUS, u"1", &badNeg)), "<error 87>");
  EXPECT_EQ(U8(Money(kEnUS, u"1", &badPos)), "<error 87>");
  EXPECT_EQ(U8(Money(kEnUS, u"1", &noSym)), "<error 87>");
  // The input must be a plain number; a currency symbol in it is an error.
  EXPECT_EQ(U8(Money(kEnUS, u"1 $")), "<error 87>");
}

// With a null format the layout follows the locale's order codes: Swiss German puts the minus
// between symbol and number, and Dutch adds a space before it. Rounding is half away from zero, so
// -1234.565 gives 1 234,57 in French, and 1234.5 without decimals gives 1,235 in Japanese.
TEST_F(NlsTest, CurrencyFormatWithTheLocalesOwnFormat) {
  struct Case {
    LCID lcid;
    const char16_t* value;
    const char16_t* expected;
  } cases[] = {
      {kEnUS, u"1234.56", u"$1,234.56"},
      {kEnUS, u"-1234.56", u"($1,234.56)"},
      {kEnGB, u"1234.56", u"\u00A31,234.56"},
      {kEnGB, u"-1234.56", u"-\u00A31,234.56"},
      {kDeDE, u"1234.56", u"1.234,56 \u20AC"},
      {kDeDE, u"-1234.56", u"-1.234,56 \u20AC"},
      {kFrFR, u"1234.56", u"1\u202F234,56 \u20AC"},
      {kFrFR, u"-1234.565", u"-1\u202F234,57 \u20AC"},
      {kDeCH, u"-1234.5", u"CHF-1\u2019234.50"},
      {kJaJP, u"1234.5", u"\u00A51,235"},
      {0x0413, u"-5", u"\u20AC -5,00"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(Money(c.lcid, c.value)), U8(c.expected)) << U8(c.value);
}

// Texts order by the locale's collation: letters before their accented
// forms and case as the last difference, unless case is ignored; Swedish
// puts "ä" after "z" where German sorts it with "a".
TEST(Nls, CompareStringOrdersByTheLocalesCollation) {
  struct Case {
    LCID lcid;
    DWORD flags;
    const char16_t* a;
    const char16_t* b;
    int expected;
  };
  // The answer is one of the three CSTR codes, and zero is kept for failure, so these are not the
  // signed results of strcmp. The row with "b" against "aé" shows that the first letter outweighs
  // a later accent.
  const Case cases[] = {
      {kEnUS, 0, u"a", u"A", CSTR_LESS_THAN},
      {kEnUS, NORM_IGNORECASE, u"a", u"A", CSTR_EQUAL},
      {kEnUS, 0, u"A", u"b", CSTR_LESS_THAN},
      {kEnUS, 0, u"abc", u"abc", CSTR_EQUAL},
      {kEnUS, 0, u"b", u"a\u00e9", CSTR_GREATER_THAN},
      {kDeDE, 0, u"\u00e4", u"z", CSTR_LESS_THAN},
      {LCID(0x041D), 0, u"\u00e4", u"z", CSTR_GREATER_THAN},
      {LOCALE_USER_DEFAULT, 0, u"x", u"y", CSTR_LESS_THAN},
  };
  // A length of -1 means that the text runs to its terminator.
  for (const Case& c : cases)
    EXPECT_EQ(CompareStringW(c.lcid, c.flags, c.a, -1, c.b, -1), c.expected) << U8(c.a) << " " << U8(c.b);
  // Counted texts end at their counts.
  EXPECT_EQ(CompareStringW(kEnUS, 0, u"abX", 2, u"abY", 2), CSTR_EQUAL);
  // A flag the function does not take makes the call fail instead of being ignored. The null text
  // after it must replace that code with its own.
  SetLastError(0);
  EXPECT_EQ(CompareStringW(kEnUS, 0x1000, u"a", -1, u"b", -1), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_FLAGS));
  EXPECT_EQ(CompareStringW(kEnUS, 0, nullptr, -1, u"b", -1), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

}  // namespace
