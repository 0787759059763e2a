// The template units: their text forms; conversions between px, cm, in and
// mm at two resolutions that come back to where they started, the lengths
// the layout relies on (inches and millimetres to pixels), and the lengths
// that cannot be converted (percent, an unknown unit, a resolution of 0),
// which stay as they are with a warning in the program's log.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/TZLLogfile.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/printing/PrintUnits.h"
#include "src/app/tests/printing/PrintingTestSupport.h"
#include "testsupport/FileBytes.h"
#include "testsupport/TestFolder.h"

TEST(PrintUnits, EachTemplateUnitHasItsTextAndOtherCodesNone) {
  const struct {
    int unit;
    const char* text;
  } cases[] = {{10, "px"}, {20, "cm"}, {30, "in"}, {40, "mm"}, {100, "%"}, {0, ""}, {50, ""}, {-10, ""}};
  for (const auto& c : cases) EXPECT_EQ(printtest::Utf8(VXPrintUnitToString(c.unit)), c.text) << c.unit;
}

TEST(PrintUnits, LengthsConvertBetweenEveryPairOfUnitsAndBack) {
  const int units[] = {ePrintUnitPixel, ePrintUnitCentimetre, ePrintUnitInch, ePrintUnitMillimetre};
  const int resolutions[] = {96, 300};
  const float values[] = {2.0f, 0.35f, 17.5f};
  for (int from : units)
    for (int to : units)
      for (int fromDpi : resolutions)
        for (int toDpi : resolutions)
          for (float value : values) {
            const float there = VXPrintConvertUnit(value, from, fromDpi, to, toDpi);
            const float back = VXPrintConvertUnit(there, to, toDpi, from, fromDpi);
            EXPECT_NEAR(back, value, 1e-4 * std::max(1.0f, value))
                << value << " " << printtest::Utf8(VXPrintUnitToString(from)) << " at " << fromDpi << " to "
                << printtest::Utf8(VXPrintUnitToString(to)) << " at " << toDpi << " gave " << there;
          }
}

TEST(PrintUnits, TemplateLengthsBecomeThePixelsOfTheDevice) {
  const struct {
    const char* what;
    float value;
    int from, fromDpi, to, toDpi;
    float expected;
  } cases[] = {
      {"2 in at 300 to px", 2.0f, ePrintUnitInch, 300, ePrintUnitPixel, 300, 600.0f},
      {"25.4 mm at 96 to px", 25.4f, ePrintUnitMillimetre, 96, ePrintUnitPixel, 96, 96.0f},
      {"2.54 cm at 150 to px", 2.54f, ePrintUnitCentimetre, 150, ePrintUnitPixel, 150, 150.0f},
      {"px to px at one resolution", 123.25f, ePrintUnitPixel, 300, ePrintUnitPixel, 300, 123.25f},
      {"300 px at 300 to in at 96", 300.0f, ePrintUnitPixel, 300, ePrintUnitInch, 96, 1.0f},
      {"1 in to mm", 1.0f, ePrintUnitInch, 300, ePrintUnitMillimetre, 300, 25.4f},
      {"5 cm to mm", 5.0f, ePrintUnitCentimetre, 72, ePrintUnitMillimetre, 72, 50.0f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(VXPrintConvertUnit(c.value, c.from, c.fromDpi, c.to, c.toDpi), c.expected, 1e-4f * c.expected)
        << c.what;
}

TEST(PrintUnits, LengthsWithoutASizeStayAsTheyAreAndAreLogged) {
  testsupport::TestFolder folder;
  COrvidaApp app;
  ASSERT_TRUE(app.GetLog()->Open(folder.Win(u"log.txt").c_str(), 10));
  const struct {
    const char* what;
    int from, fromDpi, to, toDpi;
  } cases[] = {
      {"percent to px", ePrintUnitPercent, 300, ePrintUnitPixel, 300},
      {"percent to mm", ePrintUnitPercent, 300, ePrintUnitMillimetre, 96},
      {"an unknown unit to in", 77, 300, ePrintUnitInch, 300},
      {"px at 0 to in", ePrintUnitPixel, 0, ePrintUnitInch, 300},
      {"in to mm at 0", ePrintUnitInch, 300, ePrintUnitMillimetre, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(VXPrintConvertUnit(42.5f, c.from, c.fromDpi, c.to, c.toDpi), 42.5f) << c.what;
  // The same unit at the same resolution is an answer, not a failure, even for percent.
  EXPECT_EQ(VXPrintConvertUnit(12.0f, ePrintUnitPercent, 300, ePrintUnitPercent, 300), 12.0f);
  app.GetLog()->Close();
  const std::string log = testsupport::FileBytes(folder.Posix("log.txt"));
  size_t warnings = 0;
  for (size_t at = log.find("cannot be converted"); at != std::string::npos; at = log.find("cannot be converted", at + 1))
    ++warnings;
  EXPECT_EQ(warnings, std::size(cases)) << log;
}
