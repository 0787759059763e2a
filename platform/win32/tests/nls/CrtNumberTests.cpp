/*
 * Feeds texts to the run time's number readers and checks the value, errno and, for wcstoul, where
 * reading stopped. Most tests are tables of rows run through one loop, with IntCase shared by the
 * 32-bit and 64-bit integer readers and RealCase used for doubles. Two kinds of locale matter: the
 * run time's own, set with _wsetlocale or passed as a handle, decides the decimal separator, while
 * the C library's setlocale must have no effect. Tests that change either one put it back, since
 * later tests count on "C".
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "win32/Crt.h"
#include "win32/TextConv.h"
#include "testsupport/ScopedEnv.h"

// Restores the run time's "C" locale however the test ends.
using testsupport::CrtLocaleGuard;

namespace {

// The value is 64 bits wide so that one row type serves both _wtol and _wtoi64.
struct IntCase {
  std::u16string text;
  int64_t value;
  bool range;  // errno ERANGE expected
};

// Reading skips white space, takes one optional sign and stops at the first character that is no
// ASCII digit. A text without digits gives 0 and is no error: errno stays 0.
TEST(CrtNumber, WtolReadsSignDigitsAndStops) {
  const IntCase cases[] = {
      {u"0", 0, false},
      {u"42", 42, false},
      {u" \t\r\n42", 42, false},
      {u"\u30007", 7, false},  // ideographic space is white space too
      {u"+7", 7, false},
      {u"-7", -7, false},
      {u"12abc", 12, false},
      {u"1e5", 1, false},
      {u"3.9", 3, false},
      {u"0000000000000000000000042", 42, false},  // leading zeros never overflow
      {u"abc", 0, false},
      {u"", 0, false},
      {u"-", 0, false},
      {u"+-1", 0, false},
      {u"- 1", 0, false},
      {u"\uFF11\uFF12", 0, false},  // full-width digits are not digits here
      {u"1\u0663", 1, false},        // neither are Arabic-Indic ones
  };
  for (const auto& c : cases) {
    // Cleared for each row, because a successful call need not reset errno and an old ERANGE would
    // linger.
    errno = 0;
    EXPECT_EQ(_wtol(c.text.c_str()), c.value) << plat::ToUtf8(c.text);
    EXPECT_EQ(errno, 0) << plat::ToUtf8(c.text);
  }
}

// The last value that fits and the first that does not stand side by side: 2147483647 is plain,
// 2147483648 gives the same value with ERANGE. Digits after the overflow are still read as part of
// the number.
TEST(CrtNumber, WtolClampsAtBothEnds) {
  const std::u16string huge(40, u'9');
  const IntCase cases[] = {
      {u"2147483647", INT32_MAX, false},
      {u"2147483648", INT32_MAX, true},
      {u"-2147483648", INT32_MIN, false},
      {u"-2147483649", INT32_MIN, true},
      {u"4294967296", INT32_MAX, true},  // would wrap to 0 with 32-bit arithmetic
      {u"4294967297", INT32_MAX, true},
      {u"-4294967297", INT32_MIN, true},
      {huge, INT32_MAX, true},
      {u"-" + huge, INT32_MIN, true},
      {u"  +" + huge + u"xyz", INT32_MAX, true},
  };
  for (const auto& c : cases) {
    errno = 0;
    LONG v = _wtol(c.text.c_str());
    EXPECT_EQ(v, c.value) << plat::ToUtf8(c.text);
    EXPECT_EQ(errno, c.range ? ERANGE : 0) << plat::ToUtf8(c.text);
  }
}

// The same limits for 64 bits. 4294967296, which overflows _wtol, must come through unchanged
// here.
TEST(CrtNumber, Wtoi64ClampsAtBothEnds) {
  const std::u16string huge(60, u'7');
  const IntCase cases[] = {
      {u"9223372036854775807", INT64_MAX, false},
      {u"9223372036854775808", INT64_MAX, true},
      {u"-9223372036854775808", INT64_MIN, false},
      {u"-9223372036854775809", INT64_MIN, true},
      {u"18446744073709551617", INT64_MAX, true},  // would wrap to 1 with 64-bit arithmetic
      {huge, INT64_MAX, true},
      {u"-" + huge, INT64_MIN, true},
      {u"4294967296", 4294967296LL, false},
      {u"  -12x", -12, false},
      {u"", 0, false},
  };
  for (const auto& c : cases) {
    errno = 0;
    EXPECT_EQ(_wtoi64(c.text.c_str()), c.value) << plat::ToUtf8(c.text);
    EXPECT_EQ(errno, c.range ? ERANGE : 0) << plat::ToUtf8(c.text);
  }
}

// A null pointer gives 0 like a text without digits, but _wtol tells the two apart by setting
// EINVAL.
TEST(CrtNumber, NullTextGivesZero) {
  errno = 0;
  EXPECT_EQ(_wtol(nullptr), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(_wtoi64(nullptr), 0);
  EXPECT_EQ(_wtof(nullptr), 0.0);
}

struct RealCase {
  std::u16string text;
  double value;
};

// An exponent counts only if it has digits, so "1e+" is 1. Hexadecimal texts scale by powers of
// two: "0x1.8p3" is 1.5 times 8, or 12.
TEST(CrtNumber, WtofInTheCLocale) {
  const double inf = std::numeric_limits<double>::infinity();
  const RealCase cases[] = {
      {u"2.5", 2.5},
      {u"  -2.5e3", -2500.0},
      {u"\u3000 3.25", 3.25},
      {u"+.5", 0.5},
      {u"5.", 5.0},
      {u"1e", 1.0},
      {u"1e+", 1.0},
      {u"1E-2x", 0.01},
      {u"12abc", 12.0},
      {u"2.5\u20AC", 2.5},
      {u"1.2.3", 1.2},
      {u"1,5", 1.0},  // the comma is no decimal point in "C"
      {u"abc", 0.0},
      {u"", 0.0},
      {u"-", 0.0},
      {u".", 0.0},
      {u"inf", inf},
      {u"-Infinity", -inf},
      {u"INFx", inf},
      {u"0x1.8p3", 12.0},
      {u"0X10", 16.0},
      {u"-0x.8", -0.5},
      {u"123456789012345678901234567890", 123456789012345678901234567890.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(_wtof(c.text.c_str()), c.value) << plat::ToUtf8(c.text);
    // A null locale means the current one, so both functions have to agree.
    EXPECT_DOUBLE_EQ(_wtof_l(c.text.c_str(), nullptr), c.value) << plat::ToUtf8(c.text);
  }
  // NaN is unequal even to itself and -0.0 equals 0.0, so neither can be checked by comparing
  // values in the table.
  EXPECT_TRUE(std::isnan(_wtof(u"nan")));
  EXPECT_TRUE(std::isnan(_wtof(u"NaN(123)")));
  EXPECT_TRUE(std::signbit(_wtof(u"-0.0")));
}

TEST(CrtNumber, WtofOverflowAndLongDigitRuns) {
  errno = 0;
  EXPECT_EQ(_wtof(u"1e400"), HUGE_VAL);
  EXPECT_EQ(errno, ERANGE);
  errno = 0;
  EXPECT_EQ(_wtof(u"-1e400"), -HUGE_VAL);
  EXPECT_EQ(errno, ERANGE);
  EXPECT_EQ(_wtof(u"1e-400"), 0.0);

  // Longer than any small buffer: the whole run still counts.
  std::u16string big = u"1" + std::u16string(400, u'0');
  EXPECT_EQ(_wtof(big.c_str()), HUGE_VAL);
  // The digits 15 stand at decimal places 301 and 302, which makes 15e-302, or 1.5e-301. Cutting
  // the run of zeros short would give a far larger number.
  std::u16string small = u"0." + std::u16string(300, u'0') + u"15x";
  EXPECT_DOUBLE_EQ(_wtof(small.c_str()), 1.5e-301);
  // The final 1 is far below the precision of a double, so the result is exactly 1.
  std::u16string longOne = u"1." + std::u16string(500, u'0') + u"1";
  EXPECT_EQ(_wtof(longOne.c_str()), 1.0);
}

TEST(CrtNumber, WtofFollowsTheCurrentLocale) {
  // Puts the locale back even if an ASSERT leaves the test early.
  CrtLocaleGuard guard;
  ASSERT_NE(_wsetlocale(LC_ALL, u"de-DE"), nullptr);
  EXPECT_DOUBLE_EQ(_wtof(u"1,5"), 1.5);
  EXPECT_DOUBLE_EQ(_wtof(u"-2,25e1"), -22.5);
  EXPECT_DOUBLE_EQ(_wtof(u"1.5"), 1.0);  // a dot ends the number in German
  EXPECT_DOUBLE_EQ(_wtof_l(u"1,5", nullptr), 1.5);
  // Integers stop at the comma in German too; it is not read as a fraction and rounded.
  EXPECT_EQ(_wtol(u"1,5"), 1);

  // The invariant locale reads dots whatever the process locale is.
  _locale_t c = _create_locale(LC_ALL, "C");
  ASSERT_NE(c, nullptr);
  EXPECT_DOUBLE_EQ(_wtof_l(u"1.5", c), 1.5);
  EXPECT_DOUBLE_EQ(_wtof_l(u"1,5", c), 1.0);
  EXPECT_EQ(_wtol_l(u" 1000", c), 1000);
  _free_locale(c);

  // Switching back has to take effect at once: the comma ends the number again and the dot is the
  // separator.
  ASSERT_NE(_wsetlocale(LC_ALL, u"C"), nullptr);
  EXPECT_DOUBLE_EQ(_wtof(u"1,5"), 1.0);
  EXPECT_DOUBLE_EQ(_wtof(u"1.5"), 1.5);
}

TEST(CrtNumber, WtofIgnoresTheProcessLocale) {
  // The C library's own process locale (setlocale) is not the run time's locale.
  std::string old = setlocale(LC_NUMERIC, nullptr);
  bool set = false;
  // Locale names differ between systems, so several are tried and the first one installed is used.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"})
    if ((set = setlocale(LC_NUMERIC, name) != nullptr)) break;
  // Nothing needs restoring here, as a failed setlocale leaves the locale unchanged.
  if (!set) GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_DOUBLE_EQ(_wtof(u"1.5"), 1.5);
  EXPECT_DOUBLE_EQ(_wtof(u"1,5"), 1.0);
  // The old name was copied into a string because later setlocale calls may overwrite the text
  // returned. The checks above are EXPECTs, so a failure still reaches this line.
  setlocale(LC_NUMERIC, old.c_str());
}

TEST(CrtNumber, WtofLUsesTheGivenLocale) {
  _locale_t de = _create_locale(LC_ALL, "de-DE");
  ASSERT_NE(de, nullptr);
  EXPECT_DOUBLE_EQ(_wtof_l(u"1,5", de), 1.5);
  EXPECT_DOUBLE_EQ(_wtof_l(u"1.5", de), 1.0);
  EXPECT_DOUBLE_EQ(_wtof(u"1.5"), 1.5);  // the current locale is still "C"
  // Integers ignore the locale.
  EXPECT_EQ(_wtol_l(u"1.000", de), 1);
  // Clamping works the same through the locale variant: one below the minimum gives the minimum.
  EXPECT_EQ(_wtol_l(u"-2147483649", de), INT32_MIN);
  _free_locale(de);
}

// Base 0 picks the base from the prefix: 0x for 16, a leading 0 for 8, otherwise 10. A minus
// negates modulo 2 to the 32nd, so "-1" is 0xFFFFFFFF without ERANGE, while "-4294967296" is too
// large before negation and is clamped.
TEST(CrtNumber, WcstoulReadsEveryBaseAndClampsAt32Bits) {
  struct Case {
    std::u16string text;
    int base;
    uint32_t value;
    size_t used;  // code units up to the end pointer
    bool range;
  };
  const Case cases[] = {
      {u"4294967295", 0, 0xFFFFFFFFu, 10, false},
      {u"4294967296", 0, 0xFFFFFFFFu, 10, true},
      {u"99999999999999999999x", 10, 0xFFFFFFFFu, 20, true},
      {u"0xFFFFFFFF", 0, 0xFFFFFFFFu, 10, false},
      {u"0x100000000", 0, 0xFFFFFFFFu, 11, true},
      {u"0X1a2B", 0, 0x1A2Bu, 6, false},
      {u"0x1A2B", 16, 0x1A2Bu, 6, false},
      {u"1A2B", 16, 0x1A2Bu, 4, false},
      {u"017", 0, 15u, 3, false},
      {u"019", 0, 1u, 2, false},  // 9 is no octal digit
      {u"0", 0, 0u, 1, false},
      {u"0x", 0, 0u, 1, false},  // no hexadecimal digit: the 0 alone
      {u"0xg", 16, 0u, 1, false},
      {u"  \t+123abc", 0, 123u, 7, false},
      {u"-1", 0, 0xFFFFFFFFu, 2, false},  // negated as unsigned
      {u"-4294967296", 0, 0xFFFFFFFFu, 11, true},
      {u"1011", 2, 11u, 4, false},
      {u"zZ", 36, 35u * 36 + 35, 2, false},
      {u"abc", 0, 0u, 0, false},
      {u"", 10, 0u, 0, false},
      {u"-", 0, 0u, 0, false},
      {u"12", 1, 0u, 0, false},
      {u"12", 37, 0u, 0, false},
      {u"\uFF11", 0, 0u, 0, false},  // only ASCII digits count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.text) + " base " + std::to_string(c.base));
    errno = 0;
    char16_t* end = nullptr;
    EXPECT_EQ(wcstoul(c.text.c_str(), &end, c.base), c.value);
    // On overflow the end still lies behind the last digit, so 20 units are used of the twenty
    // nines. Without a number, or with base 1 or 37, it is the start of the text.
    EXPECT_EQ(static_cast<size_t>(end - c.text.c_str()), c.used);
    // Only ERANGE is compared; a bad base may set errno to something else.
    EXPECT_EQ(errno == ERANGE, c.range);
  }
  // The end pointer is optional. In base 8, "77" is 7 times 8 plus 7.
  EXPECT_EQ(wcstoul(u"77", nullptr, 8), 63u);
}

}  // namespace
