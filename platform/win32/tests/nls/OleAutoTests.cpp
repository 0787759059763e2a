/*
 * Checks the conversions from text to 32-bit and 64-bit integers, doubles and currency, which
 * share one notion of what a number looks like in a locale. The tables pair a text with the
 * expected result code and value, and mostly tell two kinds of failure apart: text that is no
 * number gives a type mismatch, a number too large for the target gives an overflow. Fractions are
 * rounded to the target first, halves to even, and only then is the range checked. The last test
 * takes the locale from the environment.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "win32/OleAuto.h"
#include "win32/TextConv.h"
#include "testsupport/ScopedEnv.h"
#include "support/LocaleIds.h"
#include "support/TextTestSupport.h"

using testsupport::ScopedEnv;
using texttest::U8;
using namespace localetest;

namespace {

constexpr HRESULT kOk = S_OK, kMismatch = DISP_E_TYPEMISMATCH, kOverflow = DISP_E_OVERFLOW;

TEST(OleAutoNumber, Int32TextsInEnglish) {
  struct Case {
    const char16_t* text;
    HRESULT hr;
    // Compared only in rows that expect success; the 0 in the other rows is a filler.
    LONG value;
  } cases[] = {
      {u"123", kOk, 123},
      {u"  42\t", kOk, 42},
      {u"-17", kOk, -17},
      {u"17-", kOk, -17},
      {u"(17)", kOk, -17},
      {u"+5", kOk, 5},
      {u"1,234", kOk, 1234},
      {u"1,2,3", kOk, 123},  // separators anywhere between digits
      {u"2.5", kOk, 2},      // halves to even
      {u"3.5", kOk, 4},
      {u"-2.5", kOk, -2},
      {u"-3.5", kOk, -4},
      {u"2.50001", kOk, 3},
      {u"0.5", kOk, 0},
      {u"$12", kOk, 12},
      {u"- $12", kOk, -12},
      {u"1e3", kOk, 1000},
      {u"1.5E1", kOk, 15},
      {u"25e-1", kOk, 2},
      {u"0.0000000000000000000000001e30", kOk, 100000},
      {u"&HFF", kOk, 255},
      {u"&o17", kOk, 15},
      {u"&HFFFFFFFF", kOk, -1},
      {u"2147483647", kOk, 2147483647},
      {u"-2147483648", kOk, std::numeric_limits<LONG>::min()},
      {u"2147483648", kOverflow, 0},
      {u"-2147483649", kOverflow, 0},
      {u"2147483647.5", kOverflow, 0},  // rounds up past the range
      {u"1e400", kOverflow, 0},
      {u"&H100000000", kOverflow, 0},
      {u"abc", kMismatch, 0},
      {u"", kMismatch, 0},
      {u"   ", kMismatch, 0},
      {u"12abc", kMismatch, 0},
      {u"1 2", kMismatch, 0},
      {u"(12", kMismatch, 0},
      {u"--1", kMismatch, 0},
      {u"-(1)", kMismatch, 0},
      {u"1e", kMismatch, 0},
      {u",5", kMismatch, 0},
      {u"1.2.3", kMismatch, 0},
      {u"&H", kMismatch, 0},
  };
  // The exponent is applied before rounding, so "25e-1" is 2.5 and gives 2, and a tiny fraction
  // times 1e30 still gives 100000. Hex digits are taken as a bit pattern, which makes &HFFFFFFFF
  // -1 rather than an overflow. Only one sign notation may be used, so "-(1)" is refused although
  // "-1" and "(1)" would each do.
  for (const Case& c : cases) {
    // No row expects 777, so finding it afterwards proves that nothing was written.
    LONG v = 777;
    EXPECT_EQ(VarI4FromStr(c.text, kEnUS, 0, &v), c.hr) << U8(c.text);
    if (c.hr == kOk) {
      EXPECT_EQ(v, c.value) << U8(c.text);
    } else {
      EXPECT_EQ(v, 777) << U8(c.text);  // left alone on failure
    }
  }
}

TEST(OleAutoNumber, TheLocaleDecidesTheSeparators) {
  // The same characters change meaning with the locale: "1.5" is 15 in German, where '.' only
  // groups digits, and 1,5e2 is 150 because the comma marks the decimals.
  struct Case {
    LCID lcid;
    const char16_t* text;
    double value;
  } cases[] = {
      {kEnUS, u"1,234.5", 1234.5},
      {kEnUS, u"($1,234.50)", -1234.5},
      {kDeDE, u"1.234,5", 1234.5},
      {kDeDE, u"1.5", 15},  // '.' groups digits in German
      {kDeDE, u"-12,5 \u20AC", -12.5},
      {kDeDE, u"12,5\u20AC-", -12.5},
      {kDeDE, u"1,5e2", 150},
      {kFrFR, u"1 234,5", 1234.5},         // typed with a plain blank
      {kFrFR, u"1\u202F234,5", 1234.5},   // the locale's own separator
      {kFrFR, u"1\u00A0234,5 ", 1234.5},  // a no-break space, then trailing white space
      {kFrFR, u"1 234,5 \u20AC", 1234.5},
  };
  for (const Case& c : cases) {
    double v = 0;
    EXPECT_EQ(VarR8FromStr(c.text, c.lcid, 0, &v), kOk) << U8(c.text);
    EXPECT_EQ(v, c.value) << U8(c.text);
  }
  double v = 0;
  // In English the '.' already opens the decimals, so the comma after it cannot group digits.
  EXPECT_EQ(VarR8FromStr(u"1.234,5", kEnUS, 0, &v), kMismatch);
  EXPECT_EQ(VarR8FromStr(u"1 234", kEnUS, 0, &v), kMismatch);  // a blank is no separator in English
  EXPECT_EQ(VarR8FromStr(u"1,5 $", kDeDE, 0, &v), kMismatch);  // another locale's symbol

  LONG l = 0;
  EXPECT_EQ(VarI4FromStr(u"1.234,56 \u20AC", kDeDE, LOCALE_NOUSEROVERRIDE, &l), kOk);
  // 1234.56 is nearer to 1235, while the 2,5 below is an exact half and goes to the even 2.
  EXPECT_EQ(l, 1235);
  EXPECT_EQ(VarI4FromStr(u"2,5", kDeDE, 0, &l), kOk);
  EXPECT_EQ(l, 2);
}

TEST(OleAutoNumber, DoublesAreCorrectlyRounded) {
  double v = 0;
  ASSERT_EQ(VarR8FromStr(u"0.1", kEnUS, 0, &v), kOk);
  // Exact comparison is intended: the parser must give the same double as the compiler does for
  // the same digits.
  EXPECT_EQ(v, 0.1);
  ASSERT_EQ(VarR8FromStr(u"-1.5e-3", kEnUS, 0, &v), kOk);
  EXPECT_EQ(v, -0.0015);
  ASSERT_EQ(VarR8FromStr(u"1.7976931348623157e308", kEnUS, 0, &v), kOk);
  EXPECT_EQ(v, std::numeric_limits<double>::max());
  // Too small is not an error: the value sinks to zero with success, while too large, as with
  // 1e309 below, is an overflow.
  ASSERT_EQ(VarR8FromStr(u"1e-400", kEnUS, 0, &v), kOk);
  EXPECT_EQ(v, 0.0);
  ASSERT_EQ(VarR8FromStr(u"123456789012345678901234567890", kEnUS, 0, &v), kOk);
  EXPECT_EQ(v, 123456789012345678901234567890.0);
  ASSERT_EQ(VarR8FromStr(u"000.000", kEnUS, 0, &v), kOk);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(VarR8FromStr(u"1e309", kEnUS, 0, &v), kOverflow);
  EXPECT_EQ(VarR8FromStr(u"NaN", kEnUS, 0, &v), kMismatch);
  EXPECT_EQ(VarR8FromStr(u"inf", kEnUS, 0, &v), kMismatch);
}

TEST(OleAutoNumber, WidthsAndSigns) {
  ULONG u = 0;
  EXPECT_EQ(VarUI4FromStr(u"4294967295", kEnUS, 0, &u), kOk);
  EXPECT_EQ(u, 4294967295u);
  EXPECT_EQ(VarUI4FromStr(u"4294967296", kEnUS, 0, &u), kOverflow);
  // A negative number is still a number, so an unsigned target reports overflow, not a type
  // mismatch.
  EXPECT_EQ(VarUI4FromStr(u"-1", kEnUS, 0, &u), kOverflow);
  EXPECT_EQ(VarUI4FromStr(u"-0.4", kEnUS, 0, &u), kOk);  // rounds to 0
  EXPECT_EQ(u, 0u);

  LONGLONG i8 = 0;
  EXPECT_EQ(VarI8FromStr(u"9223372036854775807", kEnUS, 0, &i8), kOk);
  EXPECT_EQ(i8, std::numeric_limits<LONGLONG>::max());
  EXPECT_EQ(VarI8FromStr(u"-9,223,372,036,854,775,808", kEnUS, 0, &i8), kOk);
  EXPECT_EQ(i8, std::numeric_limits<LONGLONG>::min());
  EXPECT_EQ(VarI8FromStr(u"9223372036854775808", kEnUS, 0, &i8), kOverflow);
  // Its 42 digits exceed even a 128-bit integer, so an accumulator that wrapped around could pass
  // for a valid result.
  EXPECT_EQ(VarI8FromStr(u"123456789012345678901234567890123456789012", kEnUS, 0, &i8), kOverflow);

  ULONGLONG u8 = 0;
  EXPECT_EQ(VarUI8FromStr(u"18446744073709551615", kEnUS, 0, &u8), kOk);
  EXPECT_EQ(u8, std::numeric_limits<ULONGLONG>::max());
  EXPECT_EQ(VarUI8FromStr(u"18446744073709551616", kEnUS, 0, &u8), kOverflow);
  // The half lies above an odd number and rounds up to 18446744073709551616, one past the maximum.
  EXPECT_EQ(VarUI8FromStr(u"18446744073709551615.5", kEnUS, 0, &u8), kOverflow);
}

TEST(OleAutoNumber, CurrencyKeepsFourDecimals) {
  struct Case {
    LCID lcid;
    const char16_t* text;
    HRESULT hr;
    // The amount in units of 1/10000: 1234.56789 scales to 12345678.9 and rounds to 12345679. In
    // the same way 0.00005 is half a unit and gives 0, while 0.00015 is one and a half and gives
    // 2.
    LONGLONG value;
  } cases[] = {
      {kEnUS, u"1234.56789", kOk, 12345679},
      {kEnUS, u"0.00005", kOk, 0},  // halves to even on the fourth decimal
      {kEnUS, u"0.00015", kOk, 2},
      {kEnUS, u"-$1.5", kOk, -15000},
      {kEnUS, u"$1,000,000.00", kOk, 10000000000LL},
      {kEnUS, u"922337203685477.5807", kOk, std::numeric_limits<LONGLONG>::max()},
      {kEnUS, u"-922337203685477.5808", kOk, std::numeric_limits<LONGLONG>::min()},
      {kEnUS, u"922337203685477.5808", kOverflow, 0},
      {kDeDE, u"1.234,56 \u20AC", kOk, 12345600},
      {kDeDE, u"EUR 5", kMismatch, 0},
  };
  for (const Case& c : cases) {
    CY cy{};
    EXPECT_EQ(VarCyFromStr(c.text, c.lcid, 0, &cy), c.hr) << U8(c.text);
    if (c.hr == kOk) {
      EXPECT_EQ(cy.int64, c.value) << U8(c.text);
    }
  }
}

TEST(OleAutoNumber, BadArgumentsAndTheUsersLocale) {
  LONG l = 0;
  double d = 0;
  // Null text is a bad argument here, whereas VarDateFromStr answers it with DISP_E_TYPEMISMATCH.
  EXPECT_EQ(VarI4FromStr(nullptr, kEnUS, 0, &l), E_INVALIDARG);
  EXPECT_EQ(VarI4FromStr(u"1", kEnUS, 0, nullptr), E_INVALIDARG);
  EXPECT_EQ(VarR8FromStr(u"1", 0x1234, 0, &d), E_INVALIDARG);

  // LC_ALL outranks LANG, so it has to be out of the way for LANG to decide.
  ScopedEnv all("LC_ALL", nullptr), lang("LANG", "de_DE.UTF-8");
  ASSERT_EQ(VarR8FromStr(u"1,5", LOCALE_USER_DEFAULT, 0, &d), kOk);
  EXPECT_EQ(d, 1.5);
  ScopedEnv lang2("LANG", "en_US.UTF-8");
  ASSERT_EQ(VarR8FromStr(u"1,5", LOCALE_USER_DEFAULT, 0, &d), kOk);
  // In English the comma groups digits, so "1,5" is 15. Getting 1.5 and then 15 in one process
  // shows that the user's locale is not fixed at first use.
  EXPECT_EQ(d, 15.0);
}

}  // namespace
