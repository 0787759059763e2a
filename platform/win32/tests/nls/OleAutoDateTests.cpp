/*
 * Checks how VarDateFromStr turns text into an OLE DATE, the count of days from 30 December 1899
 * with the time of day as a fraction. Most tests are tables of locale, text and expected value
 * that run through ExpectParses, where the expectation comes from calendar arithmetic in Ole and
 * TimeOnly rather than from the parser. Separate tests cover refused text, dates out of range, bad
 * arguments and the user's own locale. The last one feeds the output of GetDateFormatW and
 * GetTimeFormatW back into the parser, so a change to a locale's formats can break it as well as a
 * change to the parser.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "testsupport/ScopedEnv.h"
#include "win32/Nls.h"
#include "win32/OleAuto.h"
#include "win32/SystemTime.h"
#include "win32/TimeZone.h"
#include "support/LocaleIds.h"

using testsupport::ScopedUserLocale;
using namespace localetest;

namespace {

// The OLE DATE of a date and time, computed independently of the parser.
DATE Ole(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  using namespace std::chrono;
  // Nothing here validates the date, so callers must pass a real calendar day.
  const sys_days date = year{y} / month{static_cast<unsigned>(mo)} / day{static_cast<unsigned>(d)};
  const double days = static_cast<double>((date - sys_days{year{1899} / December / 30}).count());
  const double fraction = (h * 3600 + mi * 60 + s) / 86400.0;
  // A DATE keeps the day in its integer part and the time as a magnitude, so before the epoch the
  // fraction is subtracted. 1899-12-29 06:00 has days = -1 and fraction = 0.25, giving -1.25;
  // adding would give -0.75.
  return days < 0 ? days - fraction : days + fraction;
}

// A time without a date lies on day 0, so only the fraction remains: 17:05 is 61500 / 86400, about
// 0.7118.
DATE TimeOnly(int h, int mi, int s = 0) { return (h * 3600 + mi * 60 + s) / 86400.0; }

// Text that names no year, such as "3/4", is expected to land in the current local year.
int ThisYear() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now.wYear;
}

// Encodes each UTF-16 unit on its own as one to three bytes, which suits the characters used in
// these tests, none of which needs a surrogate pair. It serves only the failure messages.
std::string Utf8(const char16_t* s) {
  std::string out;
  for (; *s; ++s) {
    const char16_t c = *s;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // U+00E4 becomes C3 A4: the top bits 0xE4 >> 6 = 3 go into the lead byte, the low six bits
      // 0x24 into the second.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

struct Parsed {
  HRESULT hr;
  DATE value;
};

Parsed Parse(const char16_t* text, LCID lcid, ULONG flags = 0) {
  // A start value that no expected result equals, so a test can tell whether a failing call left
  // the output untouched.
  DATE d = -12345.0;
  const HRESULT hr = VarDateFromStr(text, lcid, flags, &d);
  return {hr, d};
}

struct ParseCase {
  LCID lcid;
  const char16_t* text;
  DATE expected;
  ULONG flags = 0;
};

void ExpectParses(const ParseCase& c) {
  const Parsed p = Parse(c.text, c.lcid, c.flags);
  EXPECT_EQ(p.hr, S_OK) << Utf8(c.text) << " in " << std::hex << c.lcid;
  // 1e-9 of a day is under a tenth of a millisecond: wide enough for rounding in the fraction, far
  // too narrow to hide a wrong second.
  EXPECT_NEAR(p.value, c.expected, 1e-9) << Utf8(c.text) << " in " << std::hex << c.lcid;
}

// The supported forms, one row each.
TEST(VarDateFromStrTest, DatesInTheLocalesOrder) {
  // The separator does not choose the order, the locale does: "3.4.2024" is 4 March in US English
  // even with dots. A four-digit year in front overrides the locale. Two-digit years up to 29 fall
  // in the 2000s and from 30 in the 1900s. A missing day becomes the 1st.
  const ParseCase cases[] = {
      {kEnUS, u"3/4/2024", Ole(2024, 3, 4)},
      {kEnUS, u"3-4-2024", Ole(2024, 3, 4)},
      {kEnUS, u"3.4.2024", Ole(2024, 3, 4)},
      {kEnUS, u" 3 4 2024 ", Ole(2024, 3, 4)},
      {kEnUS, u"03/04/24", Ole(2024, 3, 4)},
      {kEnUS, u"13/1/2024", Ole(2024, 1, 13)},  // no month 13: day and month swap
      {kDeDE, u"4.3.2024", Ole(2024, 3, 4)},
      {kDeDE, u"04.03.24", Ole(2024, 3, 4)},
      {kDeDE, u"4/3/2024", Ole(2024, 3, 4)},
      {kDeDE, u"4-3-2024", Ole(2024, 3, 4)},
      {kEnGB, u"4/3/2024", Ole(2024, 3, 4)},
      {kFrFR, u"04/03/2024", Ole(2024, 3, 4)},
      {kJaJP, u"2024/03/04", Ole(2024, 3, 4)},
      {kJaJP, u"24/3/4", Ole(2024, 3, 4)},
      // ISO order in every locale.
      {kEnUS, u"2024-03-04", Ole(2024, 3, 4)},
      {kDeDE, u"2024-03-04", Ole(2024, 3, 4)},
      {kEnGB, u"2024/3/4", Ole(2024, 3, 4)},
      // Two-digit years.
      {kEnUS, u"3/4/00", Ole(2000, 3, 4)},
      {kEnUS, u"3/4/29", Ole(2029, 3, 4)},
      {kEnUS, u"3/4/30", Ole(1930, 3, 4)},
      {kEnUS, u"3/4/99", Ole(1999, 3, 4)},
      {kEnUS, u"3/4/0130", Ole(130, 3, 4)},  // three or more digits: as written
      // Month and year, day and month.
      {kEnUS, u"3/2024", Ole(2024, 3, 1)},
      {kEnUS, u"2024-03", Ole(2024, 3, 1)},
      {kEnUS, u"3/4", Ole(ThisYear(), 3, 4)},
      {kDeDE, u"4.3.", Ole(ThisYear(), 3, 4)},
      // The extremes of the DATE range, and a date before its epoch.
      {kEnUS, u"0100-01-01", Ole(100, 1, 1)},
      {kEnUS, u"12/31/9999", Ole(9999, 12, 31)},
      {kEnUS, u"1899-12-30", 0.0},
  };
  for (const ParseCase& c : cases) ExpectParses(c);
}

TEST(VarDateFromStrTest, MonthNames) {
  // A month name settles which number is the day, so "4 March 2024" and "March 4, 2024" agree in
  // one locale. Case is ignored, also for non-ASCII letters, and filler such as the Spanish "de"
  // is passed over.
  const ParseCase cases[] = {
      {kEnUS, u"March 4, 2024", Ole(2024, 3, 4)},
      {kEnUS, u"Monday, March 4, 2024", Ole(2024, 3, 4)},
      {kEnUS, u"MONDAY, MARCH 4, 2024", Ole(2024, 3, 4)},
      {kEnUS, u"4 March 2024", Ole(2024, 3, 4)},
      {kEnUS, u"Mar 4 2024", Ole(2024, 3, 4)},
      {kEnUS, u"4-Mar-2024", Ole(2024, 3, 4)},
      {kEnUS, u"4 mar 24", Ole(2024, 3, 4)},
      {kEnUS, u"Sept 4, 2024", Ole(2024, 9, 4)},
      {kEnUS, u"2024 Mar 4", Ole(2024, 3, 4)},
      {kEnUS, u"March 2024", Ole(2024, 3, 1)},
      {kEnUS, u"March 4", Ole(ThisYear(), 3, 4)},
      {kDeDE, u"Montag, 4. M\u00E4rz 2024", Ole(2024, 3, 4)},
      {kDeDE, u"4. M\u00C4RZ 2024", Ole(2024, 3, 4)},
      {kDeDE, u"4. Dezember 2024", Ole(2024, 12, 4)},
      {kDeDE, u"4 December 2024", Ole(2024, 12, 4)},  // English names in every locale
      {kEnGB, u"04 March 2024", Ole(2024, 3, 4)},
      {kFrFR, u"lundi 4 mars 2024", Ole(2024, 3, 4)},
      {kFrFR, u"4 f\u00E9vr. 2024", Ole(2024, 2, 4)},
      {kEsES, u"lunes, 4 de marzo de 2024", Ole(2024, 3, 4)},
      {kJaJP, u"2024\u5E743\u67084\u65E5", Ole(2024, 3, 4)},
      {0x0419, u"4 \u043C\u0430\u0440\u0442\u0430 2024 \u0433.", Ole(2024, 3, 4)},  // genitive
  };
  for (const ParseCase& c : cases) ExpectParses(c);
}

TEST(VarDateFromStrTest, TimesAndBoth) {
  // Twelve o'clock is the edge of the 12-hour clock: 12:00 AM is 0.0 while 12:30 PM keeps its
  // hour. The value-only flags cut the parsed result: the date part of -1.25 is -1.0, and a date
  // without a time yields 0.0 as its time.
  const ParseCase cases[] = {
      {kEnUS, u"10:30", TimeOnly(10, 30)},
      {kEnUS, u"17:05:09", TimeOnly(17, 5, 9)},
      {kEnUS, u"5:05:09 PM", TimeOnly(17, 5, 9)},
      {kEnUS, u"5:05 pm", TimeOnly(17, 5)},
      {kEnUS, u"5:05PM", TimeOnly(17, 5)},
      {kEnUS, u"PM 5:05", TimeOnly(17, 5)},
      {kEnUS, u"12:00 AM", 0.0},
      {kEnUS, u"12:30 PM", TimeOnly(12, 30)},
      {kEnUS, u"5 PM", TimeOnly(17, 0)},
      {kEnUS, u"0:00", 0.0},
      {kDeDE, u"17:05:09", TimeOnly(17, 5, 9)},
      {kDeDE, u"5:05 PM", TimeOnly(17, 5)},  // the English designators in every locale
      {kJaJP, u"\u5348\u5F8C5:05", TimeOnly(17, 5)},
      {kEnUS, u"3/4/2024 5:05:09 PM", Ole(2024, 3, 4, 17, 5, 9)},
      {kEnUS, u"5:05 PM 3/4/2024", Ole(2024, 3, 4, 17, 5)},
      {kEnUS, u"2024-03-04 17:05:09", Ole(2024, 3, 4, 17, 5, 9)},
      {kEnUS, u"March 4, 2024 5:05 AM", Ole(2024, 3, 4, 5, 5)},
      {kDeDE, u"04.03.2024 17:05", Ole(2024, 3, 4, 17, 5)},
      {kEnUS, u"1899-12-29 06:00", -1.25},  // before the epoch the fraction still counts forward
      // Only the date, only the time.
      {kEnUS, u"3/4/2024 17:05", Ole(2024, 3, 4), VAR_DATEVALUEONLY},
      {kEnUS, u"3/4/2024 17:05", TimeOnly(17, 5), VAR_TIMEVALUEONLY},
      {kEnUS, u"3/4/2024", 0.0, VAR_TIMEVALUEONLY},
      {kEnUS, u"17:05", TimeOnly(17, 5), VAR_TIMEVALUEONLY},
      {kEnUS, u"1899-12-29 06:00", -1.0, VAR_DATEVALUEONLY},
  };
  for (const ParseCase& c : cases) ExpectParses(c);
}

TEST(VarDateFromStrTest, TextThatIsNoDate) {
  // Much of this is nearly valid: a day the month lacks, a 24-hour value with PM, a dangling
  // separator, two months or two times, or a lone number that could be anything. The whole text
  // must make sense; no valid beginning is accepted by itself.
  const char16_t* texts[] = {
      u"", u"   ", u"hello", u"3/4/2024x", u"2/30/2024", u"2/29/2023", u"13/13/2024", u"0/1/2024", u"25:00", u"10:60",
      u"10:30:61", u"13:00 PM", u"1/2/3/4", u"10:30:", u"10:30:00.5", u"/3/4/2024", u"3/4/2024/", u"1,5", u"5",
      u"20240304", u"March", u"March April 2024", u"10:30 11:30", u"AM", u"3/4/2024 AM PM", u"12345678901",
      u"3/4/2024 +", u"Ma 4 2024"};
  for (const char16_t* text : texts) {
    const Parsed p = Parse(text, kEnUS);
    EXPECT_EQ(p.hr, DISP_E_TYPEMISMATCH) << "'" << Utf8(text) << "'";
    EXPECT_EQ(p.value, -12345.0) << "the result is written only on success: " << Utf8(text);
  }
  // Swapping day and month cannot rescue this one, since neither 13 nor 25 is a month.
  EXPECT_EQ(Parse(u"13.25.2024", kDeDE).hr, DISP_E_TYPEMISMATCH);
  // Null text counts as text that is no date, unlike a null result pointer, which gives
  // E_INVALIDARG.
  EXPECT_EQ(Parse(nullptr, kEnUS).hr, DISP_E_TYPEMISMATCH);
}

TEST(VarDateFromStrTest, DatesOutOfRangeAndBadArguments) {
  // These are well-formed dates whose year lies outside 100 to 9999, so the error is overflow,
  // whereas an impossible day such as 2/30 is a type mismatch.
  for (const char16_t* text : {u"1/1/10000", u"0099-01-01", u"12/31/0099"}) {
    EXPECT_EQ(Parse(text, kEnUS).hr, DISP_E_OVERFLOW) << Utf8(text);
  }
  EXPECT_EQ(VarDateFromStr(u"3/4/2024", kEnUS, 0, nullptr), E_INVALIDARG);
  DATE d = 0;
  EXPECT_EQ(VarDateFromStr(u"3/4/2024", 0x1234, 0, &d), E_INVALIDARG);
}

TEST(VarDateFromStrTest, UserDefaultLocaleDecidesTheOrder) {
  {
    ScopedUserLocale locale("de_DE.UTF-8");
    EXPECT_NEAR(Parse(u"4.3.2024", LOCALE_USER_DEFAULT).value, Ole(2024, 3, 4), 1e-9);
    EXPECT_NEAR(Parse(u"4. M\u00E4rz 2024", LOCALE_USER_DEFAULT).value, Ole(2024, 3, 4), 1e-9);
  }
  {
    ScopedUserLocale locale("en_US.UTF-8");
    // The same text was 4 March under the German locale and is 3 April here, so the order must
    // come from the locale in force at the time of the call.
    EXPECT_NEAR(Parse(u"4.3.2024", LOCALE_USER_DEFAULT).value, Ole(2024, 4, 3), 1e-9);
  }
}

// What the date functions write, the parser reads back: short and long
// dates of every month, in several locales.
TEST(VarDateFromStrTest, ReadsWhatGetDateFormatWrites) {
  for (LCID lcid : {kEnUS, kEnGB, kDeDE, kFrFR, kEsES, LCID{0x0410}, LCID{0x0413}, kJaJP, LCID{0x0419}, LCID{0x0415}}) {
    for (WORD month = 1; month <= 12; ++month) {
      SYSTEMTIME st{};
      // If a format wrote the year with two digits, "31" would be read back as 1931 and the
      // comparison would fail.
      st.wYear = 2031;
      st.wMonth = month;
      st.wDay = 13;
      // An hour past noon makes 12-hour locales depend on their designator surviving the round
      // trip.
      st.wHour = 21;
      st.wMinute = 7;
      st.wSecond = 45;
      for (DWORD flags : {DWORD{DATE_SHORTDATE}, DWORD{DATE_LONGDATE}}) {
        WCHAR date[128], time[64];
        // ASSERT rather than EXPECT, because after a failed call the code below would read
        // uninitialized buffers.
        ASSERT_GT(GetDateFormatW(lcid, flags, &st, nullptr, date, 128), 0);
        ASSERT_GT(GetTimeFormatW(lcid, 0, &st, nullptr, time, 64), 0);
        const std::u16string both = std::u16string(date) + u" " + time;
        const Parsed p = Parse(both.c_str(), lcid);
        EXPECT_EQ(p.hr, S_OK) << Utf8(both.c_str()) << " in " << std::hex << lcid;
        EXPECT_NEAR(p.value, Ole(2031, month, 13, 21, 7, 45), 1e-9) << Utf8(both.c_str()) << " in " << std::hex << lcid;
      }
    }
  }
}

}  // namespace
