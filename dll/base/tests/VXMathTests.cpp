#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "NLSTestSupport.h"
#include "base/VXMath.h"
#include "testsupport/ScopedEnv.h"

namespace {

TEST(VXMathGCD, BinaryMethod) {
  const struct {
    ULONGLONG a, b, gcd;
  } cases[] = {
      {12, 18, 6},
      {18, 12, 6},
      {0, 7, 7},
      {7, 0, 7},
      {0, 0, 0},
      {17, 5, 1},
      {1, 1, 1},
      {48, 48, 48},
      {1ull << 40, 3ull << 20, 1ull << 20},
      {1ull << 63, 1ull << 62, 1ull << 62},
      {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFull, 0xFFFFFFFFull},  // 2^64-1 = (2^32-1)(2^32+1)
      {600851475143ull, 6857ull * 71, 6857ull * 71},
  };
  for (const auto& c : cases) EXPECT_EQ(VXMath::GCD(c.a, c.b), c.gcd) << c.a << ", " << c.b;
}

TEST(VXMathGetRational, FractionsReadInTheCLocale) {
  testsupport::CrtLocaleGuard de(u"de-DE");
  ASSERT_TRUE(de.ok());
  EXPECT_DOUBLE_EQ(VXMath::GetRational(u"1/250"), 0.004);
  EXPECT_DOUBLE_EQ(VXMath::GetRational(u"2.5/10"), 0.25);  // the dot, whatever the locale
  EXPECT_DOUBLE_EQ(VXMath::GetRational(u"10/4"), 2.5);
  // Without a slash the current C locale reads the number.
  EXPECT_DOUBLE_EQ(VXMath::GetRational(u"0,5"), 0.5);
  const double inf = VXMath::GetRational(u"1/0");
  EXPECT_TRUE(std::isinf(inf) && inf > 0);
  EXPECT_TRUE(std::isnan(VXMath::GetRational(u"0/0")));
}

TEST(VXMathGetRational, WithoutSlashInTheCLocale) {
  testsupport::CrtLocaleGuard c;
  EXPECT_DOUBLE_EQ(VXMath::GetRational(u"0.5"), 0.5);
  EXPECT_DOUBLE_EQ(VXMath::GetRational(u"3"), 3.0);
  EXPECT_DOUBLE_EQ(VXMath::GetRational(u""), 0.0);
}

class VXMathFormat : public ::testing::Test {
 protected:
  nlstest::ScopedUserLocale m_locale{"en_US.UTF-8"};
};

TEST_F(VXMathFormat, ShortFractionsOrDecimals) {
  const struct {
    double value;
    DWORD flags;
    const char16_t* text;
  } cases[] = {
      {0.004, 0, u"1/250"},
      {0.004, 2, u"1/250"},
      {-0.004, 1, u"-1/250"},
      {1.0 / 3, 1, u"+1/3"},
      {-1.0 / 3, 1, u"-1/3"},
      {-1.0 / 3, 0, u"-1/3"},
      {0.5, 0, u"1/2"},
      {0.25, 3, u"+1/4"},
      {1.0 / 60, 0, u"1/60"},
      {1.0 / 8000, 2, u"1/8000"},
      {0.3, 0, u"3/10"},
      {0.3, 2, u"0.30"},  // denominator above 9 with a numerator of 3
      {0.3, 3, u"+0.30"},
      {0.7, 2, u"0.70"},
      {0.2, 2, u"1/5"},   // denominators up to 9 stay fractions
      {0.4, 2, u"2/5"},
      {3.14159265358979 - 3, 0, u"16/113"},  // the best fraction within the limit
      {3.14159265358979 - 3, 2, u"0.14"},
      {1.5, 0, u"1.50"},  // above 1 a fraction would be improper
      {1.5, 1, u"+1.50"},
      {-1.5, 1, u"-1.50"},
      {1.0 / 10001, 0, u"1/10000"},  // just beyond the limit: the nearest fraction it allows
      {1.0 / 30000, 0, u"0"},        // far beyond it: nothing
      {1e-12, 0, u"0"},
      {0.0, 0, u"0"},
      {-0.0, 1, u"0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXMath::FormatRational(c.value, c.flags), CString(c.text)) << c.value << " flags " << c.flags;
}

TEST_F(VXMathFormat, WholeNumbersAreThemselves) {
  const struct {
    double value;
    DWORD flags;
    const char16_t* text;
  } cases[] = {
      {2.0, 0, u"2"},
      {2.0, 1, u"+2"},
      {-2.0, 1, u"-2"},
      {1.0, 0, u"1"},
      {9999.0, 0, u"9999"},
      {10000.0, 0, u"10000"},
      {123456.0, 0, u"123456"},  // not capped at the approximation's limit
      {-123456.0, 0, u"-123456"},
      {123456.0, 1, u"+123456"},
      {1e10, 0, u"10000000000"},
      {4294967296.0, 0, u"4294967296"},
      {1e20, 0, u"100000000000000000000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXMath::FormatRational(c.value, c.flags), CString(c.text)) << c.value << " flags " << c.flags;
}

TEST_F(VXMathFormat, LargeNonIntegralValuesAreDecimals) {
  // The approximation caps at its limit; a value beyond it is no fraction.
  EXPECT_EQ(VXMath::FormatRational(12345.5, 0), CString(u"12,345.50"));
  EXPECT_EQ(VXMath::FormatRational(-12345.5, 1), CString(u"-12,345.50"));
  EXPECT_EQ(VXMath::FormatRational(3e9 + 0.5, 0), CString(u"3,000,000,000.50"));
  // Below the limit too, where no fraction within it comes close.
  EXPECT_EQ(VXMath::FormatRational(5000.5, 0), CString(u"5,000.50"));
  EXPECT_EQ(VXMath::FormatRational(9999.5, 1), CString(u"+9,999.50"));
  EXPECT_EQ(VXMath::FormatRational(100.3, 0), CString(u"100.30"));
  // A value within the approximation's precision of a whole number is that number.
  EXPECT_EQ(VXMath::FormatRational(2.0000000001, 0), CString(u"2"));
  EXPECT_EQ(VXMath::FormatRational(static_cast<double>(2.0000001f), 1), CString(u"+2"));
}

TEST_F(VXMathFormat, NonFiniteValues) {
  EXPECT_EQ(VXMath::FormatRational(std::numeric_limits<double>::infinity(), 0), CString(u"inf"));
  EXPECT_EQ(VXMath::FormatRational(-std::numeric_limits<double>::infinity(), 0), CString(u"-inf"));
  EXPECT_EQ(VXMath::FormatRational(std::numeric_limits<double>::quiet_NaN(), 0), CString(u"nan"));
}

TEST_F(VXMathFormat, NaNCarriesNoSign) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double value;
    DWORD flags;
    const char16_t* text;
  } cases[] = {
      {std::copysign(nan, -1.0), 0, u"nan"},  // what 0/0 gives on most machines
      {std::copysign(nan, -1.0), VXMath::RationalForcePlus, u"nan"},
      {nan, VXMath::RationalForcePlus | VXMath::RationalSimpleOnly, u"nan"},
      {inf, VXMath::RationalForcePlus, u"+inf"},
      {-inf, VXMath::RationalForcePlus, u"-inf"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VXMath::FormatRational(c.value, c.flags), CString(c.text)) << c.value << " flags " << c.flags;
  // A NaN read from a text ("0/0") is written the same way.
  EXPECT_EQ(VXMath::FormatRational(VXMath::GetRational(u"0/0"), 0), CString(u"nan"));
}

TEST(VXMathFormatGerman, DecimalsFollowTheUserLocale) {
  nlstest::ScopedUserLocale de("de_DE.UTF-8");
  EXPECT_EQ(VXMath::FormatRational(0.3, 2), CString(u"0,30"));
  EXPECT_EQ(VXMath::FormatRational(0.3, 3), CString(u"+0,30"));
  EXPECT_EQ(VXMath::FormatRational(12345.5, 0), CString(u"12.345,50"));
  EXPECT_EQ(VXMath::FormatRational(0.004, 0), CString(u"1/250"));
}

}  // namespace
