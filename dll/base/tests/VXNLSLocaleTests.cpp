/*
 * Compares the number, currency, percentage, size, duration, boolean and numeral formatting of
 * VXNLSLocale, and its parsers, with literal texts. Two fixtures set a US or German user's locale
 * and then build a formatter under it; tests for other locales set their own. A formatter carries
 * default number and currency formats, while the words used for booleans and durations sit in one
 * object shared by all formatters, so a test that changes them holds a TermsGuard. Much of the
 * checking is in tables of inputs at the edges: integer extremes, rounding limits, unit changes,
 * full buffers and unknown locales. Parsers are also checked for the error they report.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "NLSTestSupport.h"
#include "base/VXNLSLocale.h"
#include "testsupport/ScopedEnv.h"
#include "win32/Nls.h"
#include "win32/OleAuto.h"
#include "win32/OleCurrency.h"

namespace {

// Puts the process-wide words back after a test changed them.
class TermsGuard {
 public:
  // Keeps a reference to the shared words and a copy of their present values. It must be made
  // before the first change, or the changed words are what gets put back.
  explicit TermsGuard(VXNLSLocale& locale) : m_terms(locale.NLSTerms()), m_saved(m_terms) {}
  ~TermsGuard() { m_terms = m_saved; }

 private:
  // Declared before m_saved because members are initialised in this order and the copy is read
  // through this reference.
  VXNLSLocaleTerms& m_terms;
  VXNLSLocaleTerms m_saved;
};

// The profile precedes the formatter so that the US locale is already set while m_nls is
// constructed, and is put back after m_nls is destroyed.
class NLSLocaleEnUS : public ::testing::Test {
 protected:
  testsupport::ScopedUserLocale m_profile{"en_US.UTF-8"};
  VXNLSLocale m_nls;
};

class NLSLocaleDeDE : public ::testing::Test {
 protected:
  testsupport::ScopedUserLocale m_profile{"de_DE.UTF-8"};
  VXNLSLocale m_nls;
};

// ---- terms ------------------------------------------------------------------------

TEST(NLSLocaleTerms, StartInEnglish) {
  // A fresh object is used, not the one behind NLSTerms(), so words changed elsewhere cannot
  // influence the defaults tested here.
  const VXNLSLocaleTerms terms;
  const struct {
    // A reference into terms, which lives longer than the table, so no text is copied.
    const CString& field;
    const char16_t* expected;
  } cases[] = {{terms.BoolTrue, u"True"},
               {terms.BoolFalse, u"False"},
               {terms.BoolYes, u"Yes"},
               {terms.BoolNo, u"No"},
               {terms.BoolOn, u"On"},
               {terms.BoolOff, u"Off"},
               {terms.FontPoints, u"pt"},
               {terms.FontBold, u"Bold"},
               {terms.FontItalic, u"Italic"},
               {terms.FontUnderline, u"Underline"},
               {terms.FontStrikeout, u"Strikeout"},
               {terms.TimeHour, u"Hour"},
               {terms.TimeHours, u"Hours"},
               {terms.TimeHourShort, u"h"},
               {terms.TimeHoursShort, u"h"},
               {terms.TimeMinute, u"Minute"},
               {terms.TimeMinutes, u"Minutes"},
               {terms.TimeMinuteShort, u"m"},
               {terms.TimeMinutesShort, u"m"},
               {terms.TimeSecond, u"Second"},
               {terms.TimeSeconds, u"Seconds"},
               {terms.TimeSecondShort, u"s"},
               {terms.TimeSecondsShort, u"s"},
               {terms.TimeMillisecond, u"Millisecond"},
               {terms.TimeMilliseconds, u"Milliseconds"},
               {terms.TimeMillisecondShort, u"ms"},
               {terms.TimeMillisecondsShort, u"ms"},
               {terms.TimeLessThanOneMinute, u"< 1 Minute"},
               {terms.TimeLessThanNSeconds, u"Less than {sec} seconds"}};
  for (const auto& c : cases) EXPECT_EQ(c.field, c.expected);
}

TEST(NLSLocaleTerms, AreOneObjectForEveryFormatter) {
  testsupport::ScopedUserLocale profile("en_US.UTF-8");
  VXNLSLocale a;
  const VXNLSLocale b;
  // Comparing addresses proves sharing; equal contents would also be found in two separate
  // objects. The const formatter gives access to the same object.
  EXPECT_EQ(&a.NLSTerms(), &b.NLSTerms());
  TermsGuard guard(a);
  a.NLSTerms().BoolTrue = u"Wahr";
  EXPECT_EQ(b.Bool(true), u"Wahr");
}

// ---- default formats ------------------------------------------------------------

TEST_F(NLSLocaleEnUS, DefaultFormatsComeFromTheUsersLocale) {
  const NUMBERFMT& n = m_nls.DefNumberFormat();
  EXPECT_EQ(n.NumDigits, 2u);
  EXPECT_EQ(n.LeadingZero, 1u);
  EXPECT_EQ(n.Grouping, 3u);
  // Order 1 puts the minus directly before the digits, as in "-1,234".
  EXPECT_EQ(n.NegativeOrder, 1u);
  EXPECT_EQ(CString(n.lpDecimalSep), u".");
  EXPECT_EQ(CString(n.lpThousandSep), u",");
  const CURRENCYFMT& c = m_nls.DefCurrencyFormat();
  EXPECT_EQ(c.NumDigits, 2u);
  EXPECT_EQ(c.Grouping, 3u);
  // Negative order 0 is parentheses around symbol and digits, "($1.1)". Positive order 0 puts the
  // symbol first without a blank.
  EXPECT_EQ(c.NegativeOrder, 0u);
  EXPECT_EQ(c.PositiveOrder, 0u);
  EXPECT_EQ(CString(c.lpCurrencySymbol), u"$");
  EXPECT_EQ(m_nls.DefListSep(), u",");
}

TEST_F(NLSLocaleDeDE, DefaultFormatsComeFromTheUsersLocale) {
  const NUMBERFMT& n = m_nls.DefNumberFormat();
  EXPECT_EQ(CString(n.lpDecimalSep), u",");
  EXPECT_EQ(CString(n.lpThousandSep), u".");
  const CURRENCYFMT& c = m_nls.DefCurrencyFormat();
  EXPECT_EQ(CString(c.lpDecimalSep), u",");
  EXPECT_EQ(CString(c.lpThousandSep), u".");
  EXPECT_EQ(CString(c.lpCurrencySymbol), u"\u20AC");
  // Order 3 places the symbol after the digits with a blank; negative order 8 does the same behind
  // a leading minus, as in "-1.1" followed by a blank and the euro sign.
  EXPECT_EQ(c.PositiveOrder, 3u);
  EXPECT_EQ(c.NegativeOrder, 8u);
  EXPECT_EQ(m_nls.DefListSep(), u";");
}

TEST(NLSLocaleFormats, SwissGroupingAndSeparatorsFitTheirFields) {
  // The Swiss group separator is one character beyond Latin-1; the grouping
  // "3;0" keeps only its first digit.
  testsupport::ScopedUserLocale profile("de_CH.UTF-8");
  const VXNLSLocale nls;
  EXPECT_EQ(nls.DefNumberFormat().Grouping, 3u);
  EXPECT_EQ(CString(nls.DefNumberFormat().lpThousandSep), u"\u2019");
  // A grouping of 3 repeats to the left, so seven digits take the separator twice.
  EXPECT_EQ(nls.Number(1234567u), u"1\u2019234\u2019567");
}

// NUMBERFMT and CURRENCYFMT refer to their separators and symbol through pointers, and those point
// into the formatter itself. A plain memberwise copy would leave the new object pointing into the
// old one, so copying and assigning have to aim the pointers at the new object's own fields.
TEST(NLSLocaleFormats, CopiesPointAtTheirOwnFields) {
  testsupport::ScopedUserLocale profile("de_DE.UTF-8");
  // On the heap so that the source can be destroyed while its copies are still in use.
  auto original = std::make_unique<VXNLSLocale>();
  VXNLSLocale copy(*original);
  VXNLSLocale assigned;
  {
    testsupport::ScopedUserLocale other("en_US.UTF-8");
    VXNLSLocale english;
    assigned = english;
    EXPECT_EQ(CString(assigned.DefNumberFormat().lpDecimalSep), u".");
    // Assigned while the US locale is active, so the German separators have to come from the
    // source and not from a new look at the user's settings. The target held US values before,
    // which must be replaced.
    assigned = *original;
  }
  for (const VXNLSLocale* nls : {&copy, &assigned}) {
    // The bounds of the formatter as raw addresses. A pointer inside them refers to the object's
    // own storage, one outside to another formatter or to separate memory.
    const char* self = reinterpret_cast<const char*>(nls);
    const char* selfEnd = self + sizeof(VXNLSLocale);
    for (const WCHAR* p : {nls->DefNumberFormat().lpDecimalSep, nls->DefNumberFormat().lpThousandSep,
                           nls->DefCurrencyFormat().lpDecimalSep, nls->DefCurrencyFormat().lpThousandSep,
                           nls->DefCurrencyFormat().lpCurrencySymbol}) {
      const char* at = reinterpret_cast<const char*>(p);
      EXPECT_TRUE(at >= self && at < selfEnd);
    }
  }
  // With the source gone, a pointer left aimed at it would now dangle. The texts below can come
  // only from what the copies hold themselves.
  original.reset();
  EXPECT_EQ(copy.Number(1234.5), u"1.234,50");
  EXPECT_EQ(assigned.Currency(1234.5), u"1.234,50 \u20AC");
}

TEST_F(NLSLocaleEnUS, LocaleItemWrappers) {
  // 77 is neither an expected answer nor zero, so the test can tell a value that was written from
  // one left alone. A failed integer lookup has to leave it alone.
  DWORD value = 77;
  EXPECT_EQ(VXNLSLocale::GetLocaleInfoW(value, LOCALE_IDIGITS, nlstest::kEnUS), 1);
  EXPECT_EQ(value, 2u);
  // A text item read as an integer: its leading number only.
  value = 77;
  EXPECT_EQ(VXNLSLocale::GetLocaleInfoW(value, LOCALE_SGROUPING, nlstest::kEnUS), 1);
  EXPECT_EQ(value, 3u);
  value = 77;
  EXPECT_EQ(VXNLSLocale::GetLocaleInfoW(value, 0xFFFF, nlstest::kEnUS), 0);
  EXPECT_EQ(value, 77u);

  // Starts with text so that the failing call below can show the other rule: a string result is
  // emptied on failure, where an integer is kept.
  CString text(u"old");
  EXPECT_EQ(VXNLSLocale::GetLocaleInfoW(text, LOCALE_SMONTHNAME3, nlstest::kDeDE), 1);
  EXPECT_EQ(text, u"M\u00e4rz");
  EXPECT_EQ(VXNLSLocale::GetLocaleInfoW(text, 0xFFFF, nlstest::kDeDE), 0);
  EXPECT_TRUE(text.IsEmpty());

  // The buffer form: exactly fitting, one short, and failing.
  WCHAR buffer[16];
  // Fills the buffer with non-zero characters and no terminator, so reading back exactly "Monday"
  // also proves that a terminator was written.
  std::memset(buffer, 'x', sizeof buffer);
  // The result counts the terminator: six letters and one make 7.
  EXPECT_EQ(VXNLSLocale::GetLocaleInfoW(buffer, 8, LOCALE_SDAYNAME1, nlstest::kEnUS), 7);
  EXPECT_EQ(CString(buffer), u"Monday");
  std::memset(buffer, 'x', sizeof buffer);
  // Six characters would hold the letters but not the terminator. The call fails and leaves an
  // empty string, not a cut name.
  EXPECT_EQ(VXNLSLocale::GetLocaleInfoW(buffer, 6, LOCALE_SDAYNAME1, nlstest::kEnUS), 0);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(VXNLSLocale::GetLocaleInfoW(buffer, 16, 0xFFFF, nlstest::kEnUS), 0);
  EXPECT_EQ(buffer[0], 0);
}

// ---- numbers --------------------------------------------------------------------

TEST_F(NLSLocaleEnUS, NumbersOfEveryType) {
  // The argument's type selects the overload, hence the casts. Integers show no decimals and
  // floating-point values show the format's two. The 64-bit extremes need integer arithmetic,
  // since a double cannot hold their last digits. Rounding may carry into a new group, as 999.999
  // becomes "1,000.00". The smallest values are written as a subtraction because their positive
  // counterparts do not fit the signed type.
  const struct {
    CString actual;
    const char16_t* expected;
  } cases[] = {
      {m_nls.Number(1234567u), u"1,234,567"},
      {m_nls.Number(1234.5), u"1,234.50"},
      {m_nls.Number(-1234), u"-1,234"},
      {m_nls.Number(static_cast<short>(-32768)), u"-32,768"},
      {m_nls.Number(static_cast<unsigned short>(65535)), u"65,535"},
      {m_nls.Number(static_cast<LONG>(-2147483647 - 1)), u"-2,147,483,648"},
      {m_nls.Number(static_cast<ULONG>(4294967295u)), u"4,294,967,295"},
      {m_nls.Number(static_cast<__int64>(-9223372036854775807LL - 1)), u"-9,223,372,036,854,775,808"},
      {m_nls.Number(static_cast<unsigned __int64>(18446744073709551615ULL)), u"18,446,744,073,709,551,615"},
      {m_nls.Number(0.5f), u"0.50"},
      {m_nls.Number(static_cast<long double>(-0.006)), u"-0.01"},
      {m_nls.Number(999.999), u"1,000.00"},
      // Rounded to the nearest from the six printed decimals, not from the
      // binary value (2.675 is stored as 2.67499999...).
      {m_nls.Number(2.675), u"2.68"},
      {m_nls.Number(0.0), u"0.00"},
      {m_nls.Number(7), u"7"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST_F(NLSLocaleDeDE, NumbersUseTheUsersSeparators) {
  EXPECT_EQ(m_nls.Number(1234567u), u"1.234.567");
  EXPECT_EQ(m_nls.Number(1234.5), u"1.234,50");
  EXPECT_EQ(m_nls.Number(-0.25), u"-0,25");
}

TEST_F(NLSLocaleEnUS, TheUsersFormatAppliesInEveryLocale) {
  // The default format is always passed, so a locale id alone does not
  // change the separators.
  for (LCID lcid : {nlstest::kEnUS, nlstest::kDeDE, nlstest::kEnGB, nlstest::kFrFR})
    EXPECT_EQ(m_nls.Number(1234.5, lcid), u"1,234.50") << lcid;
}

TEST_F(NLSLocaleEnUS, ExplicitFormats) {
  // Writable arrays, because the separator fields of NUMBERFMT are pointers to non-const
  // characters. They have to live as long as fmt is used.
  WCHAR dec[] = u",";
  WCHAR thou[] = u"'";
  // Three decimals, no leading zero, groups of three, and negative order 0 for parentheses.
  // Without the leading zero 0.5 is written ",500".
  NUMBERFMT fmt{3, 0, 3, dec, thou, 0};
  EXPECT_EQ(m_nls.Number(-1234.5, nlstest::kEnUS, 0, &fmt), u"(1'234,500)");
  EXPECT_EQ(m_nls.Number(0.5, nlstest::kEnUS, 0, &fmt), u",500");
  // An integer with a format keeps that format's decimals.
  EXPECT_EQ(m_nls.Number(12, nlstest::kEnUS, 0, &fmt), u"12,000");
  // Order 4 puts the minus behind the digits after a blank, and a grouping of 0 removes the group
  // separator.
  fmt.NegativeOrder = 4;
  fmt.Grouping = 0;
  EXPECT_EQ(m_nls.Number(-1234, nlstest::kEnUS, 0, &fmt), u"1234,000 -");
}

TEST_F(NLSLocaleEnUS, FormatNumberReadsACommaAsTheDecimalMark) {
  // The comma becomes a dot before the text is read, even though a comma separates groups in this
  // locale. Thus "3,5" is three and a half, and "1,234.5" turns into "1.234.5" and is refused.
  EXPECT_EQ(m_nls.FormatNumber(u"3,5"), u"3.50");
  EXPECT_EQ(m_nls.FormatNumber(u"-1234.567"), u"-1,234.57");
  EXPECT_EQ(m_nls.FormatNumber(u""), u"");
  EXPECT_EQ(m_nls.FormatNumber(u"abc"), u"");
  // Grouped input is no number once its comma became a dot.
  EXPECT_EQ(m_nls.FormatNumber(u"1,234.5"), u"");
}

TEST_F(NLSLocaleEnUS, NumberWithACFormat) {
  // A format with a floating-point conversion letter goes to C-style printing; without one, or
  // with a null format, the localised form is used. "%s of %f" has such a letter, so it takes the
  // C path and fails there, because %s does not accept a double.
  const struct {
    const char16_t* format;
    double value;
    const char16_t* expected;
  } cases[] = {
      {u"%.1f", 3.14159, u"3.1"},
      {u"%%.2f", 3.14159, u"3.14"},       // runs of "%" become one
      {u"%e", 12345.678, u"1.234568e+04"},
      {u"%G", 0.5, u"0.5"},
      {u"[%8.3f]", -2.5, u"[  -2.500]"},
      {u"%d", 1234.5, u"1,234.50"},       // no floating-point letter: localised
      {u"plain", 1234.5, u"1,234.50"},
      {nullptr, 1234.5, u"1,234.50"},
      {u"%s of %f", 1.0, u""},            // a wrong argument type gives nothing
  };
  for (const auto& c : cases) EXPECT_EQ(m_nls.Number(c.value, c.format), c.expected) << CString(c.format);
}

TEST_F(NLSLocaleEnUS, NumberWithACFormatFailsWhatDoesNotFitItsBuffer) {
  // The buffer holds 1024 characters with the terminator: 1023 of text.
  const CString literal1100(u'x', 1100);
  // Width, precision and literal text all count towards the limit. "%-1020f!!!!" needs 1020 + 4 =
  // 1024 characters, one too many, and so fails although its field alone would fit. Failure gives
  // an empty text, never a shortened one.
  const struct {
    CString format;
    int length;  // of the result; 0: the format failed
  } cases[] = {
      {u"%1023f", 1023},
      {u"%.1014f", 1016},     // "1." and 1014 decimals
      {u"%1024f", 0},         // a width beyond the buffer
      {u"%10000000f", 0},
      {u"%.1024f", 0},        // a precision beyond the buffer
      {u"%-1020f!!!!", 0},    // the field fits, the text after it does not
      {literal1100 + u"%f", 0},
  };
  for (const auto& c : cases) {
    const CString text = m_nls.Number(1.0, c.format);
    EXPECT_EQ(text.GetLength(), c.length) << c.format.Left(20);
    if (c.length > 0) {
      // The length alone could also be met by padding, so the digits are looked for as well.
      EXPECT_NE(text.Find(u"1.0"), -1) << c.format;
    }
  }
}

TEST_F(NLSLocaleEnUS, NumberWithACFormatFollowsTheRunTimesDecimalPoint) {
  testsupport::CrtLocaleGuard crt(u"de-DE");
  ASSERT_TRUE(crt.ok());
  // C-style output takes its decimal mark from the run-time locale, which the guard has just made
  // German, while the user's locale is still en-US.
  EXPECT_EQ(m_nls.Number(3.25, u"%.2f"), u"3,25");
  // The localised forms do not depend on the run time's locale.
  EXPECT_EQ(m_nls.Number(3.25), u"3.25");
}

TEST_F(NLSLocaleEnUS, NegativeNumberSamples) {
  EXPECT_EQ(VXNLSLocale::NegativeNumberFormat(nlstest::kEnUS), u"-1.1");
  EXPECT_EQ(VXNLSLocale::NegativeNumberFormat(nlstest::kDeDE), u"-1.1");
  // A failed lookup falls back to the form with parentheses, which is order 0.
  EXPECT_EQ(VXNLSLocale::NegativeNumberFormat(0xFFFF), u"(1.1)");  // no such locale
}

// ---- currency -------------------------------------------------------------------

TEST_F(NLSLocaleEnUS, Amounts) {
  EXPECT_EQ(m_nls.Currency(1234.5), u"$1,234.50");
  EXPECT_EQ(m_nls.Currency(-1234.5), u"($1,234.50)");
  // 0.125 is exact in binary, so this is a true half, and it is rounded up to 0.13.
  EXPECT_EQ(m_nls.Currency(0.125f), u"$0.13");
  // The second argument counts ten-thousandths: 3400 is 0.34, and -500 with -4 makes -4.05.
  EXPECT_EQ(m_nls.Currency(COleCurrency(12, 3400)), u"$12.34");
  EXPECT_EQ(m_nls.Currency(COleCurrency(-4, -500)), u"($4.05)");
  EXPECT_EQ(m_nls.FormatCurrency(u"2,5"), u"$2.50");
  EXPECT_EQ(m_nls.FormatCurrency(u""), u"");
  // The blank belongs to the symbol passed in, because the US order adds none between symbol and
  // digits.
  EXPECT_EQ(m_nls.Currency(7.0, u"CHF "), u"CHF 7.00");
  EXPECT_EQ(m_nls.Currency(COleCurrency(7, 0), u"\u20AC"), u"\u20AC7.00");
}

// Amounts format from their exact decimal digits, so the 64-bit extremes
// keep their last digits.
TEST_F(NLSLocaleEnUS, AmountsKeepEveryDigit) {
  COleCurrency amount;
  // The integer counts ten-thousandths, so the largest value is 922337203685477.5807 and rounds to
  // .58.
  amount.m_cur.int64 = 0x7FFFFFFFFFFFFFFFLL;
  EXPECT_EQ(m_nls.Currency(amount), u"$922,337,203,685,477.58");
  amount.m_cur.int64 = -0x7FFFFFFFFFFFFFFFLL - 1;
  EXPECT_EQ(m_nls.Currency(amount, u"\u20AC"), u"(\u20AC922,337,203,685,477.58)");
  // Near 9e18 neighbouring doubles lie 1024 apart, so the trailing 100, which is the 0.01, would
  // vanish on a way through double.
  amount.m_cur.int64 = 9000000000000000100LL;
  EXPECT_EQ(m_nls.Currency(amount), u"$900,000,000,000,000.01");
}

TEST_F(NLSLocaleDeDE, Amounts) {
  EXPECT_EQ(m_nls.Currency(1234.5), u"1.234,50 \u20AC");
  EXPECT_EQ(m_nls.Currency(-1234.5), u"-1.234,50 \u20AC");
  // A replacement symbol takes the place of the locale's own, and the German order supplies the
  // blank before it.
  EXPECT_EQ(m_nls.Currency(1234.5, u"CHF"), u"1.234,50 CHF");
}

TEST_F(NLSLocaleEnUS, ALongCurrencySymbolIsCut) {
  const CString longSymbol(u'S', 150);
  const CString text = m_nls.Currency(1.0, longSymbol);
  // The symbol is cut to 99 characters and the amount is still formatted in full; a long symbol is
  // no error.
  EXPECT_EQ(text, CString(u'S', 99) + u"1.00");
}

TEST_F(NLSLocaleEnUS, NegativeCurrencySamplesFollowTheLocalesOrder) {
  // Indexed by the value of LOCALE_INEGCURR, so the sequence of the entries matters. Entry 0 gives
  // "(EUR1.1)" and entry 8 gives "-1.1 EUR".
  const char16_t* const samples[] = {u"(%s1.1)", u"-%s1.1", u"%s-1.1", u"%s1.1-", u"(1.1%s)",  u"-1.1%s",
                                     u"1.1-%s",  u"1.1%s-", u"-1.1 %s", u"-%s 1.1", u"1.1 %s-", u"%s 1.1-",
                                     u"%s -1.1", u"1.1- %s", u"(%s 1.1)", u"(1.1 %s)"};
  for (LCID lcid : {nlstest::kEnUS, nlstest::kDeDE, nlstest::kEnGB, nlstest::kFrFR, static_cast<LCID>(0x0413)}) {
    // The order is read from the locale itself, so the test needs no fixed number per locale. 99
    // would be caught by the range check below if the lookup wrote nothing.
    DWORD order = 99;
    ASSERT_EQ(VXNLSLocale::GetLocaleInfoW(order, LOCALE_INEGCURR, lcid), 1);
    ASSERT_LT(order, 16u);
    CString expected(samples[order]);
    expected.Replace(u"%s", u"EUR");
    EXPECT_EQ(VXNLSLocale::NegativeCurrencyFormat(u"EUR", lcid), expected) << lcid;
  }
  EXPECT_EQ(VXNLSLocale::NegativeCurrencyFormat(u"$", nlstest::kEnUS), u"($1.1)");
  EXPECT_EQ(VXNLSLocale::NegativeCurrencyFormat(u"\u20AC", nlstest::kDeDE), u"-1.1 \u20AC");
  EXPECT_EQ(VXNLSLocale::NegativeCurrencyFormat(u"$", 0xFFFF), u"(1.1)");
  // A null symbol and an unknown locale both end in the plain sample with parentheses and no
  // symbol.
  EXPECT_EQ(VXNLSLocale::NegativeCurrencyFormat(nullptr, nlstest::kEnUS), u"(1.1)");
}

// ---- percentages ------------------------------------------------------------------

TEST_F(NLSLocaleEnUS, PercentagesAreNotScaled) {
  // en-US places the sign without a blank (negative and positive value 1).
  EXPECT_EQ(m_nls.Percentage(12.5), u"12.50%");
  EXPECT_EQ(m_nls.Percentage(-5.0), u"-5.00%");
  EXPECT_EQ(m_nls.Percentage(static_cast<__int64>(1234)), u"1,234%");
  EXPECT_EQ(m_nls.Percentage(static_cast<__int64>(-9223372036854775807LL - 1)), u"-9,223,372,036,854,775,808%");
  // The locale id chooses the placement; the digits keep the user's format.
  EXPECT_EQ(m_nls.Percentage(-5.0, nlstest::kDeDE), u"-5.00 %");
  EXPECT_EQ(m_nls.Percentage(12.5, nlstest::kFrFR), u"12.50 %");
}

TEST_F(NLSLocaleDeDE, PercentagesWithABlank) {
  EXPECT_EQ(m_nls.Percentage(-5.0), u"-5,00 %");
  EXPECT_EQ(m_nls.Percentage(12.5), u"12,50 %");
  EXPECT_EQ(m_nls.Percentage(0.0), u"0,00 %");
}

// ---- sizes ------------------------------------------------------------------------

TEST_F(NLSLocaleEnUS, FileSizes) {
  // Units step by 1024, with KB as the smallest and TB as the largest. The unit is chosen before
  // rounding, so 1048575 bytes stay in KB and show as 1,024.00, one byte short of 1.00 MB. Whole
  // numbers are cut toward zero, which turns -500 bytes into "0 KB" without a minus.
  const struct {
    __int64 bytes;
    bool whole;
    const char16_t* expected;
  } cases[] = {
      {0, false, u"0.00 KB"},
      {500, false, u"0.49 KB"},
      {500, true, u"0 KB"},
      {1023, false, u"1.00 KB"},
      {1024, false, u"1.00 KB"},
      {1048575, false, u"1,024.00 KB"},
      {1048576, false, u"1.00 MB"},
      {1073741823, false, u"1,024.00 MB"},
      {1073741824, false, u"1.00 GB"},
      {2136746229, true, u"1 GB"},              // 1.99 GB cut toward zero
      {2136746229, false, u"1.99 GB"},
      {1099511627776LL, false, u"1.00 TB"},
      {5LL * 1099511627776LL, true, u"5 TB"},
      {1125899906842624LL, false, u"1,024.00 TB"},
      {-500, false, u"-0.49 KB"},
      {-500, true, u"0 KB"},
      {-2048, true, u"-2 KB"},
  };
  for (const auto& c : cases) EXPECT_EQ(m_nls.FileSize(c.bytes, c.whole), c.expected) << c.bytes << " " << c.whole;
}

TEST_F(NLSLocaleDeDE, FileSizes) {
  EXPECT_EQ(m_nls.FileSize(1536), u"1,50 KB");
  EXPECT_EQ(m_nls.FileSize(1073741823), u"1.024,00 MB");
}

// ---- durations ------------------------------------------------------------------

TEST_F(NLSLocaleEnUS, Durations) {
  // Below a minute the flags matter: tenths applies under one second and rounds, so 449 ms is 0.4
  // and 450 ms is 0.5, and it wins over rough. Rough replaces seconds by the limits 15, 30 and one
  // minute, where a value on a limit moves to the next text. From one minute on neither flag has
  // an effect and leftover seconds are dropped. The count 0 takes the singular, as in "1 Hour 0
  // Minute". The last row needs more than 32 bits for its hours.
  const struct {
    ULONGLONG ms;
    bool tenths;
    bool rough;
    const char16_t* expected;
  } cases[] = {
      {0, false, false, u"0 s"},
      {999, false, false, u"0 s"},
      {400, true, false, u"0.4 s"},
      {449, true, true, u"0.4 s"},
      {450, true, false, u"0.5 s"},
      {999, true, false, u"1.0 s"},
      {1000, false, false, u"1 s"},
      {1999, false, false, u"1 s"},
      {2000, false, false, u"2 s"},
      {45000, false, false, u"45 s"},
      {59999, false, false, u"59 s"},
      {1000, false, true, u"Less than 15 seconds"},
      {14000, false, true, u"Less than 15 seconds"},
      {15000, false, true, u"Less than 30 seconds"},
      {29999, false, true, u"Less than 30 seconds"},
      {30000, false, true, u"< 1 Minute"},
      {45000, false, true, u"< 1 Minute"},
      {60000, false, false, u"1 Minute"},
      {60000, true, true, u"1 Minute"},
      {119999, false, false, u"1 Minute"},
      {120000, false, false, u"2 Minutes"},
      {300000, false, false, u"5 Minutes"},
      {3599999, false, false, u"59 Minutes"},
      {3600000, false, false, u"1 Hour 0 Minute"},
      {3660000, false, false, u"1 Hour 1 Minute"},
      {7260000, false, false, u"2 Hours 1 Minute"},
      {7320000, false, true, u"2 Hours 2 Minutes"},
      // Hours are not folded into days, and do not overflow.
      {360000000, false, false, u"100 Hours 0 Minute"},
      {18446744073709551615ULL, false, false, u"5124095576030 Hours 25 Minutes"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(m_nls.Duration(c.ms, c.tenths, c.rough), c.expected) << c.ms << " " << c.tenths << " " << c.rough;
}

TEST_F(NLSLocaleDeDE, DurationsUseTheTermsAndTheLocalesDecimals) {
  // The words below are shared by all formatters, so without the guard the German ones would leak
  // into later tests.
  TermsGuard guard(m_nls);
  VXNLSLocaleTerms& terms = m_nls.NLSTerms();
  terms.TimeHour = u"Stunde";
  terms.TimeHours = u"Stunden";
  terms.TimeMinute = u"Minute";
  terms.TimeMinutes = u"Minuten";
  terms.TimeSecondsShort = u"Sek.";
  terms.TimeLessThanNSeconds = u"Weniger als {sec} Sekunden ({sec})";
  EXPECT_EQ(m_nls.Duration(7260000), u"2 Stunden 1 Minute");
  // 250 ms is 0.25 s, and the half rounds up to 0.3. The comma is the German separator, and the
  // unit is the plural short word.
  EXPECT_EQ(m_nls.Duration(250, true), u"0,3 Sek.");
  // 20 seconds falls below the 30-second limit, and that limit replaces every {sec} in the text.
  EXPECT_EQ(m_nls.Duration(20000, false, true), u"Weniger als 30 Sekunden (30)");
}

// ---- booleans and numerals --------------------------------------------------------

TEST_F(NLSLocaleEnUS, Booleans) {
  EXPECT_EQ(m_nls.Bool(true), u"True");
  EXPECT_EQ(m_nls.Bool(false), u"False");
  // The text is split at its first semicolon, so "A;B;C" gives "B;C" for false. Without a
  // semicolon, or with an empty first part, the choice is ignored for both values and the normal
  // words are used. An empty second part is accepted and gives empty text.
  const struct {
    bool value;
    const char16_t* choice;
    const char16_t* expected;
  } cases[] = {
      {true, u"Active;Inactive", u"Active"}, {false, u"Active;Inactive", u"Inactive"},
      {true, u";Inactive", u"True"},         {false, u";Inactive", u"False"},
      {true, u"Active", u"True"},            {false, nullptr, u"False"},
      {false, u"A;", u""},                   {false, u"A;B;C", u"B;C"},
  };
  for (const auto& c : cases) EXPECT_EQ(m_nls.Bool(c.value, c.choice), c.expected) << CString(c.choice);
  EXPECT_EQ(m_nls.Bool01(true), u"1");
  EXPECT_EQ(m_nls.Bool01(false), u"0");
}

TEST_F(NLSLocaleEnUS, BooleanWordsLocalisedOrFixed) {
  TermsGuard guard(m_nls);
  VXNLSLocaleTerms& terms = m_nls.NLSTerms();
  terms.BoolTrue = u"Wahr";
  terms.BoolFalse = u"Falsch";
  terms.BoolYes = u"Ja";
  terms.BoolNo = u"Nein";
  terms.BoolOn = u"Ein";
  terms.BoolOff = u"Aus";
  EXPECT_EQ(m_nls.BoolTF(true), u"Wahr");
  // With false as second argument the fixed English word is returned, whatever the shared words
  // say at the time.
  EXPECT_EQ(m_nls.BoolTF(false, false), u"False");
  EXPECT_EQ(m_nls.BoolYN(false), u"Nein");
  EXPECT_EQ(m_nls.BoolYN(true, false), u"Yes");
  EXPECT_EQ(m_nls.BoolOO(true), u"Ein");
  EXPECT_EQ(m_nls.BoolOO(false, false), u"Off");
}

TEST_F(NLSLocaleEnUS, RomanNumerals) {
  // Zero has no numeral and gives empty text. From 4000 on M is simply repeated, so the length
  // grows with the value; the limit of a million keeps it at 1000 characters or fewer for round
  // thousands.
  const struct {
    ULONGLONG value;
    const char16_t* expected;
  } cases[] = {{0, u""},          {1, u"I"},           {4, u"IV"},         {9, u"IX"},
               {14, u"XIV"},      {40, u"XL"},         {90, u"XC"},        {400, u"CD"},
               {1994, u"MCMXCIV"}, {2024, u"MMXXIV"},  {3999, u"MMMCMXCIX"}, {4000, u"MMMM"}};
  for (const auto& c : cases) EXPECT_EQ(m_nls.RomanNumber(c.value), c.expected) << c.value;
  // One "M" per thousand up to a million; beyond that no numeral.
  EXPECT_EQ(m_nls.RomanNumber(1000000), CString(u'M', 1000));
  EXPECT_EQ(m_nls.RomanNumber(1000001), u"");
  EXPECT_EQ(m_nls.RomanNumber(18446744073709551615ULL), u"");
}

TEST_F(NLSLocaleEnUS, CStyleNumbersFromEnglishText) {
  // Group separators and blanks are removed and the locale's decimal mark becomes a dot. A sign
  // and an exponent stay.
  EXPECT_EQ(m_nls.ToCStyleNumber(u"1,234,567.89"), u"1234567.89");
  EXPECT_EQ(m_nls.ToCStyleNumber(u" - 12 "), u"-12");
  EXPECT_EQ(m_nls.ToCStyleNumber(u"+3.5e7"), u"+3.5e7");
  EXPECT_EQ(m_nls.ToCStyleNumber(u""), u"");
}

TEST_F(NLSLocaleDeDE, CStyleNumbersFromGermanText) {
  EXPECT_EQ(m_nls.ToCStyleNumber(u"1.234.567,89"), u"1234567.89");
  // Characters that play no part in the number format are kept, here the euro sign, so the result
  // is not certain to be a number.
  EXPECT_EQ(m_nls.ToCStyleNumber(u"-0,5 \u20AC"), u"-0.5\u20AC");
}

TEST(NLSLocaleFormats, CStyleNumbersFromFrenchText) {
  testsupport::ScopedUserLocale profile("fr_FR.UTF-8");
  const VXNLSLocale nls;
  // French groups are separated by a narrow no-break space, which has to be removed although it is
  // not an ordinary blank.
  EXPECT_EQ(nls.ToCStyleNumber(u"1\u202F234\u202F567,5"), u"1234567.5");
  EXPECT_EQ(nls.Number(1234567.5), u"1\u202F234\u202F567,50");
}

// ---- parsing --------------------------------------------------------------------

TEST_F(NLSLocaleEnUS, ParsingIntegers) {
  // Starts at a value that is neither S_OK nor a failure code, so S_OK afterwards shows that the
  // parser wrote it.
  LONG error = 1;
  EXPECT_EQ(m_nls.ParseInt32(u"-1234", nlstest::kEnUS, &error), -1234);
  EXPECT_EQ(error, S_OK);
  EXPECT_EQ(m_nls.ParseInt32(u"abc", nlstest::kEnUS, &error), 0);
  // Failure codes have the top bit set and are negative as a LONG. For null text just this sign is
  // checked, not a particular code.
  EXPECT_LT(error, 0);
  EXPECT_EQ(error, DISP_E_TYPEMISMATCH);
  EXPECT_EQ(m_nls.ParseInt32(u"99999999999", nlstest::kEnUS, &error), 0);
  EXPECT_EQ(error, DISP_E_OVERFLOW);
  EXPECT_EQ(m_nls.ParseInt32(nullptr, nlstest::kEnUS, &error), 0);
  EXPECT_LT(error, 0);
  EXPECT_EQ(m_nls.ParseInt32(u"42"), 42);  // no error pointer

  EXPECT_EQ(m_nls.ParseUInt32(u"4294967295", nlstest::kEnUS, &error), 4294967295u);
  EXPECT_EQ(error, S_OK);
  // One above the largest value gives 0 and an overflow error, not a wrapped or capped number. A
  // result of 0 therefore says nothing without the error code.
  EXPECT_EQ(m_nls.ParseUInt32(u"4294967296", nlstest::kEnUS, &error), 0u);
  EXPECT_EQ(error, DISP_E_OVERFLOW);

  EXPECT_EQ(m_nls.ParseInt64(u"-9223372036854775808", nlstest::kEnUS, &error), -9223372036854775807LL - 1);
  EXPECT_EQ(error, S_OK);
  // The largest 64-bit value must be read digit by digit as an integer; a double would round it.
  EXPECT_EQ(m_nls.ParseUInt64(u"18446744073709551615", nlstest::kEnUS, &error), 18446744073709551615ULL);
  EXPECT_EQ(error, S_OK);
  EXPECT_EQ(m_nls.ParseUInt64(u"x1", nlstest::kEnUS, &error), 0u);
  EXPECT_EQ(error, DISP_E_TYPEMISMATCH);
}

TEST_F(NLSLocaleEnUS, ParsingRealNumbersInALocale) {
  LONG error = 1;
  EXPECT_DOUBLE_EQ(m_nls.ParseDouble(u"1.5", nlstest::kEnUS, &error), 1.5);
  EXPECT_EQ(error, S_OK);
  EXPECT_DOUBLE_EQ(m_nls.ParseDouble(u"1,5", nlstest::kDeDE, &error), 1.5);
  EXPECT_EQ(error, S_OK);
  // Here the comma is read as the group separator of the locale passed in, unlike in FormatNumber,
  // which turns it into a decimal mark.
  EXPECT_DOUBLE_EQ(m_nls.ParseDouble(u"1,234.5", nlstest::kEnUS, &error), 1234.5);
  EXPECT_EQ(m_nls.ParseDouble(u"one", nlstest::kEnUS, &error), 0.0);
  EXPECT_EQ(error, DISP_E_TYPEMISMATCH);
}

TEST_F(NLSLocaleEnUS, ParsingFileSizes) {
  // The number is read by the rules of the given locale and multiplied by a power of 1024: 1.5 GB
  // is 1.5 x 1073741824. Letter case and surrounding blanks do not matter. "bytes" is not a known
  // unit, so "10 bytes" gives 0 and not 10.
  const struct {
    const char16_t* text;
    LCID lcid;
    ULONGLONG expected;
  } cases[] = {
      {u"1.5 GB", nlstest::kEnUS, 1610612736ULL},
      {u"700", nlstest::kEnUS, 700},
      {u"2kb", nlstest::kEnUS, 2048},
      {u"  0.5 MB ", nlstest::kEnUS, 524288},
      {u"1 TB", nlstest::kEnUS, 1099511627776ULL},
      {u"1,5 MB", nlstest::kDeDE, 1572864},
      {u"1.9", nlstest::kEnUS, 1},  // cut toward zero
      {u"10 bytes", nlstest::kEnUS, 0},
      {u"GB", nlstest::kEnUS, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(m_nls.ParseFileSize(c.text, c.lcid), c.expected) << CString(c.text);

  LONG error = 1;
  EXPECT_EQ(m_nls.ParseFileSize(u"12 KB", nlstest::kEnUS, &error), 12288u);
  EXPECT_EQ(error, S_OK);
  EXPECT_EQ(m_nls.ParseFileSize(u"many KB", nlstest::kEnUS, &error), 0u);
  EXPECT_LT(error, 0);
  // No byte count for a negative size or one beyond 64 bits.
  EXPECT_EQ(m_nls.ParseFileSize(u"-1 KB", nlstest::kEnUS, &error), 0u);
  EXPECT_EQ(error, DISP_E_OVERFLOW);
  // 20000000 x 2^40 is about 2.2e19, above the 64-bit limit of about 1.8e19.
  EXPECT_EQ(m_nls.ParseFileSize(u"20000000 TB", nlstest::kEnUS, &error), 0u);
  EXPECT_EQ(error, DISP_E_OVERFLOW);
}

TEST_F(NLSLocaleEnUS, ParsingBooleans) {
  const struct {
    const char16_t* text;
    bool value;
    bool recognised;
  } cases[] = {
      {u"True", true, true}, {u"False", false, true}, {u"Yes", true, true}, {u"No", false, true},
      {u"On", true, true},   {u"Off", false, true},   {u"1", true, true},   {u"0", false, true},
      {u"true", false, false}, {u"YES", false, false}, {u" 1", false, false}, {u"", false, false},
      {nullptr, false, false},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected flag, so a parser that forgets to set it fails the
    // check.
    bool recognised = !c.recognised;
    EXPECT_EQ(m_nls.ParseBool(c.text, nlstest::kEnUS, &recognised), c.value) << CString(c.text);
    // Unknown text returns false just as "No" does, so this flag is what tells them apart.
    // Matching is exact: other letter case or a leading blank is not recognised.
    EXPECT_EQ(recognised, c.recognised) << CString(c.text);
  }
  TermsGuard guard(m_nls);
  m_nls.NLSTerms().BoolYes = u"Ja";
  // The accepted words are the shared ones in force at the time of the call, so "Yes" stops being
  // recognised once it has been replaced.
  EXPECT_TRUE(m_nls.ParseBool(u"Ja"));
  EXPECT_FALSE(m_nls.ParseBool(u"Yes"));
}

TEST_F(NLSLocaleEnUS, ParsingAmounts) {
  COleCurrency value(1, 0);
  EXPECT_TRUE(m_nls.ParseCurrency(u"1,234.56", value, nlstest::kEnUS));
  // Stored in ten-thousandths: 1234.56 x 10000.
  EXPECT_EQ(value.m_cur.int64, 12345600);
  EXPECT_TRUE(m_nls.ParseCurrency(u"1234,5", value, nlstest::kDeDE));
  EXPECT_EQ(value.m_cur.int64, 12345000);
  // A failed parse must leave both the amount and its status as the last success set them, so a
  // caller can keep a default in the variable.
  EXPECT_FALSE(m_nls.ParseCurrency(u"lots", value, nlstest::kEnUS));
  EXPECT_EQ(value.m_cur.int64, 12345000);  // unchanged
  EXPECT_EQ(value.GetStatus(), COleCurrency::valid);
}

}  // namespace
