/*
 * Checks that VXLI formats and parses numbers the same way under any C run-time locale. The tests
 * put a German locale in force, prove through CString::Format or _wtof that it has taken effect,
 * and then expect unchanged VXLI results. Without that proof they could pass with no locale change
 * at all.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "base/VXLI.h"
#include "win32/Crt.h"
#include "testsupport/ScopedEnv.h"

namespace {

TEST(VXLIFormat, FormatsWithDotWhateverTheLocale) {
  EXPECT_EQ(VXLI::Format(u"%.2f", 2.5), CString(u"2.50"));
  testsupport::CrtLocaleGuard de(u"de-DE");
  ASSERT_TRUE(de.ok());
  // The locale is in force (CString::Format follows it) ...
  CString localised;
  localised.Format(u"%.2f", 2.5);
  EXPECT_EQ(localised, CString(u"2,50"));
  // ... and VXLI ignores it.
  EXPECT_EQ(VXLI::Format(u"%.2f", 2.5), CString(u"2.50"));
  EXPECT_EQ(VXLI::Format(u"%f,%f", 50.1136, 8.6797), CString(u"50.113600,8.679700"));
  // 128 / 255.0 is about 0.50196, which two decimals cut to 0.50.
  EXPECT_EQ(VXLI::Format(u"rgba(%d,%d,%d,%0.2f)", 1, 2, 3, 128 / 255.0), CString(u"rgba(1,2,3,0.50)"));
  EXPECT_EQ(VXLI::Format(u"%d", 1234567), CString(u"1234567"));  // no grouping
}

TEST(VXLIFormat, TakesTheUsualArguments) {
  EXPECT_EQ(VXLI::Format(u"plain"), CString(u"plain"));
  // 2 to the power of 40 doesn't fit in 32 bits, so a truncated argument would show.
  EXPECT_EQ(VXLI::Format(u"%s=%I64d", CString(u"size"), static_cast<__int64>(1) << 40),
            CString(u"size=1099511627776"));
  EXPECT_EQ(VXLI::Format(u"%+d/%d", 1, 3), CString(u"+1/3"));
  // The doubled percent sign stays as one, so the result is itself a format string.
  EXPECT_EQ(VXLI::Format(u"%%0.%luf", 3u), CString(u"%0.3f"));
  // An argument that doesn't fit its specifier throws instead of being read as a string pointer.
  EXPECT_THROW(VXLI::Format(u"%s", 5), plat::fmt::FormatError);
}

TEST(VXLIStringToDouble, CommaIsTheDecimalSeparator) {
  struct Case {
    const char16_t* text;
    double value;
  };
  const Case cases[] = {
      {u"1.5", 1.5},
      {u"1,5", 1.5},
      {u"-0,25", -0.25},
      {u"1,234.5", 1234.5},  // beside a dot, commas group digits
      {u"12,345,678.25", 12345678.25},
      {u"1,2,3", 1.2},       // without a dot the first comma is the decimal separator
      {u"  3.75e2", 375.0},
      {u"12abc", 12.0},
      {u"abc", 0.0},
      {u"", 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(VXLI::StringToDouble(c.text), c.value) << CString(c.text);
}

TEST(VXLIStringToDouble, IgnoresTheRunTimeLocale) {
  testsupport::CrtLocaleGuard de(u"de-DE");
  ASSERT_TRUE(de.ok());
  EXPECT_DOUBLE_EQ(_wtof(u"1,5"), 1.5);  // the locale is in force
  EXPECT_DOUBLE_EQ(VXLI::StringToDouble(u"1.5"), 1.5);
  EXPECT_DOUBLE_EQ(VXLI::StringToDouble(u"1,5"), 1.5);
  EXPECT_DOUBLE_EQ(VXLI::StringToDouble(u"1,234.5"), 1234.5);
}

TEST(VXLIStringToDouble, RoundTripsFormattedValues) {
  for (double v : {0.1, -123.456, 1e300, DBL_MIN, 2.0 / 3.0}) {
    // Seventeen significant digits identify a double uniquely, so the comparison can be exact.
    EXPECT_EQ(VXLI::StringToDouble(VXLI::Format(u"%.17g", v)), v);
  }
}

}  // namespace
