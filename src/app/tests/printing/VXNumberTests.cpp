// VXNumber: what typed lengths parse to (number, unit, whether the unit is
// known) and how each is shown again in an English and a German user
// locale; the conversion to pixels at a resolution, with the units that
// have no size and the resolution 0.
#include <gtest/gtest.h>

#include <string>

#include "src/app/printing/VXNumber.h"
#include "src/app/tests/printing/PrintingTestSupport.h"
#include "testsupport/ScopedEnv.h"

namespace {

// One typed text with what Parse has to return and leave behind, and how Format shows it in two
// locales. Unit and value are checked for texts that fail to parse too.
struct NumberTestsParseCase {
  const char16_t* text;
  bool parsed;
  int unit;
  double value;
  const char* english;
  const char* german;
};

// A comma and a point both count as the decimal sign: "12,5 mm" and "12.5mm" give 12.5. Case,
// blanks and dots around the unit do not matter, so "10 M" is metres and "c.m." centimetres. An
// empty text succeeds as 0 without a unit. A unit that cannot be read fails but keeps the number
// before it: "1 2 cm" gives 1 with eUnitUnknown, shown as a bare "1.00".
const NumberTestsParseCase kNumberTestsParseCases[] = {
    {u"12,5 mm", true, VXNumber::eUnitMillimetre, 12.5, "12.50 mm", "12,50 mm"},
    {u"12.5mm", true, VXNumber::eUnitMillimetre, 12.5, "12.50 mm", "12,50 mm"},
    {u" 3 in ", true, VXNumber::eUnitInch, 3.0, "3.00 in", "3,00 in"},
    {u"\t3\tIn", true, VXNumber::eUnitInch, 3.0, "3.00 in", "3,00 in"},
    {u"7", true, VXNumber::eUnitNone, 7.0, "7.00", "7,00"},
    {u"", true, VXNumber::eUnitNone, 0.0, "0.00", "0,00"},
    {u"5 furlongs", false, VXNumber::eUnitUnknown, 5.0, "5.00", "5,00"},
    {u"1 2 cm", false, VXNumber::eUnitUnknown, 1.0, "1.00", "1,00"},
    {u"10 M", true, VXNumber::eUnitMetre, 10.0, "10.00 m", "10,00 m"},
    {u"10 m", true, VXNumber::eUnitMetre, 10.0, "10.00 m", "10,00 m"},
    {u"10 mm", true, VXNumber::eUnitMillimetre, 10.0, "10.00 mm", "10,00 mm"},
    {u"2.54 c.m.", true, VXNumber::eUnitCentimetre, 2.54, "2.54 cm", "2,54 cm"},
    {u"-4 pt", true, VXNumber::eUnitPoint, -4.0, "-4.00 pt", "-4,00 pt"},
    {u"40px", true, VXNumber::eUnitPixel, 40.0, "40.00 px", "40,00 px"},
    {u"50 %", true, VXNumber::eUnitPercent, 50.0, "50.00 %", "50,00 %"},
    {u"1234.5 mm", true, VXNumber::eUnitMillimetre, 1234.5, "1,234.50 mm", "1.234,50 mm"},
    {u"mm", true, VXNumber::eUnitMillimetre, 0.0, "0.00 mm", "0,00 mm"},
};

}  // namespace

TEST(VXNumber, TypedLengthsParseToTheirValueAndUnitAndShowInTheUsersLocale) {
  for (const NumberTestsParseCase& c : kNumberTestsParseCases) {
    SCOPED_TRACE(printtest::Utf8(c.text));
    // Starts as 99 pt, so a member that Parse leaves alone is noticed; an empty text, for one, has
    // to bring it to 0 without a unit.
    VXNumber number(99.0, VXNumber::eUnitPoint);
    EXPECT_EQ(number.Parse(c.text), c.parsed);
    EXPECT_EQ(number.Unit, c.unit);
    EXPECT_DOUBLE_EQ(number.Value, c.value);
    {
      // Each locale has a block of its own, so the first setting's object is gone before the
      // second is made. The same number is formatted twice, so Format has to follow the locale of
      // the moment.
      testsupport::ScopedEnv locale("LC_ALL", "en_US.UTF-8");
      EXPECT_EQ(printtest::Utf8(number.Format()), c.english);
    }
    {
      testsupport::ScopedEnv locale("LC_ALL", "de_DE.UTF-8");
      EXPECT_EQ(printtest::Utf8(number.Format()), c.german);
    }
  }
}

TEST(VXNumber, ToPixelsUsesTheResolutionOnlyForPhysicalUnits) {
  // Physical lengths become inches times resolution: 72 pt is one inch and gives 96 at 96. Pixels
  // pass through unchanged, even at resolution 0, which makes an inch fail.
  struct Case {
    const char* what;
    VXNumber number;
    UINT resolution;
    bool converted;
    double pixels;
  } cases[] = {
      {"1 in at 300", VXNumber(1.0, VXNumber::eUnitInch), 300, true, 300.0},
      {"72 pt at 96", VXNumber(72.0, VXNumber::eUnitPoint), 96, true, 96.0},
      {"25.4 mm at 300", VXNumber(25.4, VXNumber::eUnitMillimetre), 300, true, 300.0},
      {"2.54 cm at 600", VXNumber(2.54, VXNumber::eUnitCentimetre), 600, true, 600.0},
      {"0.0254 m at 72", VXNumber(0.0254, VXNumber::eUnitMetre), 72, true, 72.0},
      {"40 px at 0", VXNumber(40.0, VXNumber::eUnitPixel), 0, true, 40.0},
      {"40 px at 300", VXNumber(40.0, VXNumber::eUnitPixel), 300, true, 40.0},
      {"50 % at 300", VXNumber(50.0, VXNumber::eUnitPercent), 300, false, 0.0},
      {"7 without a unit", VXNumber(7.0, VXNumber::eUnitNone), 300, false, 0.0},
      {"5 of an unknown unit", VXNumber(5.0, VXNumber::eUnitUnknown), 300, false, 0.0},
      {"1 in at 0", VXNumber(1.0, VXNumber::eUnitInch), 0, false, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A start value that no row expects, so a written result and an untouched one can be told
    // apart.
    VXNumber out(-1.0, VXNumber::eUnitMetre);
    EXPECT_EQ(c.number.ToPixels(out, c.resolution), c.converted);
    if (c.converted) {
      EXPECT_EQ(out.Unit, VXNumber::eUnitPixel);
      EXPECT_NEAR(out.Value, c.pixels, 1e-9);
    } else {
      EXPECT_EQ(out.Unit, VXNumber::eUnitMetre) << "a failed conversion leaves the output as it was";
      EXPECT_EQ(out.Value, -1.0);
    }
  }
}
