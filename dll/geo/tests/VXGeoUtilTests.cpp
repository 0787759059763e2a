// The distance in every unit, also between antipodes; the text forms of a
// coordinate in each hemisphere, with the carry of seconds that round up,
// against the exact value; joining degrees, minutes and seconds with a
// hemisphere; the validity bounds; the flat JSON readers with what they keep
// on false.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "geo/VXGeoUtil.h"
#include "win32/WinString.h"

namespace {

TEST(GeoUtil, DistanceInEveryUnit) {
  // A quarter of a meridian: from the equator to the pole is pi/2 radii.
  const double quarter = 1.5707963267948966;
  struct Case {
    VXGeoUtil::EUnits units;
    double radius;
  };
  const Case cases[] = {{VXGeoUtil::Kilometers, 6367},
                        {VXGeoUtil::Miles, 3956},
                        {VXGeoUtil::NauticalMiles, 3437.7},
                        {VXGeoUtil::Meters, 6367000}};
  for (const Case& c : cases) {
    EXPECT_NEAR(VXGeoUtil::GetDistance(0, 10, 90, 10, c.units), quarter * c.radius, c.radius * 1e-9) << c.units;
    EXPECT_EQ(VXGeoUtil::GetDistance(48.1, 11.5, 48.1, 11.5, c.units), 0.0);
  }
  // Paris to London, and the same way back.
  const double km = VXGeoUtil::GetDistance(48.8566, 2.3522, 51.5074, -0.1278, VXGeoUtil::Kilometers);
  EXPECT_NEAR(km, 343.3, 0.5);
  EXPECT_DOUBLE_EQ(VXGeoUtil::GetDistance(51.5074, -0.1278, 48.8566, 2.3522, VXGeoUtil::Kilometers), km);
  EXPECT_EQ(VXGeoUtil::GetDistance(0, 0, 1, 1, static_cast<VXGeoUtil::EUnits>(4)), 0.0);
}

TEST(GeoUtil, AntipodesAreHalfACircumferenceApartInEveryUnit) {
  // Points whose haversine term rounds just above 1, the poles and points
  // across the antimeridian.
  const double pi = 3.141592653589793;
  // One degree of longitude at latitude 10, the short way across.
  const double acrossTheAntimeridian = 2 * std::asin(std::cos(10 * pi / 180) * std::sin(pi / 360));
  struct Case {
    double lat1, lng1, lat2, lng2;
    double radians;
  };
  const Case cases[] = {
      {13.847, -14.631, -13.847, 165.369, pi},
      {13.847, -97.356, -13.847, 82.644, pi},
      {-73.927, -149.455, 73.927, 30.545, pi},
      {57.236, -122.439, -57.236, 57.561, pi},
      {90, 0, -90, 0, pi},
      {-90, 45, 90, -135, pi},
      {0, 179.999, 0, -0.001, pi},
      {0, -90, 0, 90, pi},
      {0, 180, 0, -180, 0},
      {10, 179.5, 10, -179.5, acrossTheAntimeridian},
  };
  const struct {
    VXGeoUtil::EUnits units;
    double radius;
  } units[] = {{VXGeoUtil::Kilometers, 6367},
               {VXGeoUtil::Miles, 3956},
               {VXGeoUtil::NauticalMiles, 3437.7},
               {VXGeoUtil::Meters, 6367000}};
  for (const Case& c : cases) {
    for (const auto& u : units) {
      const double distance = VXGeoUtil::GetDistance(c.lat1, c.lng1, c.lat2, c.lng2, u.units);
      EXPECT_NEAR(distance, c.radians * u.radius, u.radius * 1e-9)
          << c.lat1 << "," << c.lng1 << " to " << c.lat2 << "," << c.lng2 << " unit " << u.units;
    }
  }
  EXPECT_NEAR(VXGeoUtil::GetDistance(13.847, -14.631, -13.847, 165.369, VXGeoUtil::Kilometers), 20002.52, 0.005);
}

TEST(GeoUtil, CoordinateTextInEachFormAndHemisphere) {
  struct Case {
    double value;
    bool latitude;
    VXGeoUtil::EStrFormat form;
    const char16_t* text;
  };
  // 48.1375 = 48°8'15"; -0.5 = 0°30'0" west or south.
  const Case cases[] = {
      {48.1375, true, VXGeoUtil::DegMinSec, u"48°8'15.00\" N"},
      {-48.1375, true, VXGeoUtil::DegMinSecD, u"48d8'15.00\" S"},
      {11.575, false, VXGeoUtil::DegMinSecDeg, u"11 deg 34'30.00\" E"},
      {-0.5, false, VXGeoUtil::DegMinSecSpace, u"0 30'0.00\" W"},
      {-0.5, true, VXGeoUtil::DegMinSecDeg, u"0 deg 30'0.00\" S"},
      {48.1375, true, VXGeoUtil::DegDecMin, u"48°8.250' N"},
      {-122.419416, false, VXGeoUtil::DegDecMin, u"122°25.165' W"},
      {-122.419416, false, VXGeoUtil::Decimal, u"-122.4194160000"},
      {48.1375, true, VXGeoUtil::Decimal, u"48.1375000000"},
      {48.1375, true, static_cast<VXGeoUtil::EStrFormat>(9), u" N"},
      // 12.1 and 48.7 lie just below whole minutes in binary: what rounds
      // up to 60 carries.
      {12.1, true, VXGeoUtil::DegMinSec, u"12°6'0.00\" N"},
      {48.7, true, VXGeoUtil::DegMinSec, u"48°42'0.00\" N"},
      {-12.1, true, VXGeoUtil::DegMinSecD, u"12d6'0.00\" S"},
      {48.7, false, VXGeoUtil::DegMinSecDeg, u"48 deg 42'0.00\" E"},
      {-48.7, false, VXGeoUtil::DegMinSecSpace, u"48 42'0.00\" W"},
      {10.99999999, true, VXGeoUtil::DegMinSec, u"11°0'0.00\" N"},
      {-179.999999, false, VXGeoUtil::DegMinSec, u"180°0'0.00\" W"},
      {10.9999999999, true, VXGeoUtil::DegDecMin, u"11°0.000' N"},
      {12.1, true, VXGeoUtil::DegDecMin, u"12°6.000' N"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::u16string(VXGeoUtil::ConvertCoordinateToStr(c.value, c.latitude, c.form).GetString()),
              std::u16string(c.text))
        << c.value << " form " << c.form;
  // The three-part form: any negative part makes the whole negative.
  EXPECT_EQ(std::u16string(VXGeoUtil::ConvertCoordinateToStr(10, -30, 0, false, VXGeoUtil::DegMinSec).GetString()),
            u"10°30'0.00\" W");
  EXPECT_EQ(std::u16string(VXGeoUtil::ConvertCoordinateToStr(10, 30, 0, true, VXGeoUtil::Decimal).GetString()),
            u"10.5000000000");
  // Three parts: what rounds up carries; what is too large as given stays.
  EXPECT_EQ(std::u16string(VXGeoUtil::ConvertCoordinateToStr(12, 59, 59.999, true, VXGeoUtil::DegMinSec).GetString()),
            u"13°0'0.00\" N");
  EXPECT_EQ(std::u16string(VXGeoUtil::ConvertCoordinateToStr(10, 75, 80, true, VXGeoUtil::DegMinSec).GetString()),
            u"10°75'80.00\" N");
}

// The value's exact binary fraction in hundredths of a second, rounded.
long long GeoUtilExactHundredths(double value) {
  int exponent = 0;
  const double fraction = std::frexp(std::fabs(value), &exponent);
  const auto mantissa = static_cast<unsigned __int128>(std::ldexp(fraction, 53));
  const int shift = 53 - exponent;  // at least 45 below 256 degrees
  if (shift > 100) return 0;
  const unsigned __int128 scaled = mantissa * 360000;
  const unsigned __int128 whole = scaled >> shift;
  const unsigned __int128 rest = scaled - (whole << shift);
  return static_cast<long long>(whole + (rest >= (static_cast<unsigned __int128>(1) << (shift - 1)) ? 1 : 0));
}

TEST(GeoUtil, DegreesMinutesSecondsAgreeWithTheExactValue) {
  for (int k = 0; k < 10000; ++k) {
    const double value = (k - 5000) * 0.0359;
    const long long h = GeoUtilExactHundredths(value);
    CString expected;
    expected.Format(u"%lld°%lld'%lld.%02lld\" %s", h / 360000, h / 6000 % 60, h % 6000 / 100, h % 100,
                    value < 0 ? u"S" : u"N");
    ASSERT_EQ(std::u16string(VXGeoUtil::ConvertCoordinateToStr(value, true, VXGeoUtil::DegMinSec).GetString()),
              std::u16string(expected.GetString()))
        << k << ": " << value;
  }
}

TEST(GeoUtil, JoiningNegatesWestAndSouthInAnyCase) {
  struct Case {
    double degrees, minutes, seconds;
    const char16_t* hemisphere;
    double value;
  } cases[] = {
      {45, 30, 15, u"N", 45.50416666666667},
      {45, 30, 15, u"W", -45.50416666666667},
      {45, 30, 15, u"s", -45.50416666666667},
      {45, 30, 15, u"e", 45.50416666666667},
      {10, 0, 0, u"", 10},       // no hemisphere: as given
      {-10, 30, 0, u"N", -9.5},  // the numbers are used unchanged
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(VXGeoUtil::ConvertCoordinate(c.degrees, c.minutes, c.seconds, c.hemisphere), c.value)
        << CString(c.hemisphere) << " " << c.degrees;
  }
}

TEST(GeoUtil, ValidityBoundsOfLatitudesAndLongitudes) {
  struct Case {
    double value;
    bool longitude;
    bool valid;
  } cases[] = {
      {90, false, true},           {90.000001, false, false}, {-90, false, true}, {-180, true, true},
      {180.000001, true, false},   {120, false, false},       {120, true, true},  {std::nan(""), false, false},
      {std::nan(""), true, false}, {INFINITY, true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(VXGeoUtil::IsValidCoordinate(c.value, c.longitude), c.valid) << c.value;
}

TEST(GeoUtil, FlatJsonObjectOfTextsKeepsWhatCameBeforeAFault) {
  std::map<CString, CString> map;
  // A repeated name keeps its first value.
  EXPECT_TRUE(VXGeoUtil::JSON2Map(u"{\"b\": \"2\", \"a\": \"\u00fcber\", \"b\": \"3\"}", map));
  EXPECT_EQ(map, (std::map<CString, CString>{{u"a", u"über"}, {u"b", u"2"}}));
  // Every member is read in document order, a repeated one too.
  EXPECT_FALSE(VXGeoUtil::JSON2Map(u"{\"a\": \"x\", \"a\": 5}", map));
  EXPECT_EQ(map, (std::map<CString, CString>{{u"a", u"x"}}));
  map[u"stale"] = u"x";
  EXPECT_FALSE(VXGeoUtil::JSON2Map(u"{\"name\": \"Ulm\", \"height\": 478, \"river\": \"Danube\"}", map));
  EXPECT_EQ(map, (std::map<CString, CString>{{u"name", u"Ulm"}}));
  for (const char16_t* notAnObject : {u"[\"a\"]", u"\"text\"", u"{", u""}) {
    EXPECT_FALSE(VXGeoUtil::JSON2Map(notAnObject, map)) << CString(notAnObject);
    EXPECT_TRUE(map.empty());
  }
}

TEST(GeoUtil, JsonArrayOfTextsKeepsWhatCameBeforeAFault) {
  std::vector<CString> texts;
  EXPECT_TRUE(VXGeoUtil::JSON2Vector(u"[\"Ulm\", \"M\u00fcnchen\", \"\"]", texts));
  EXPECT_EQ(texts, (std::vector<CString>{u"Ulm", u"München", u""}));
  EXPECT_FALSE(VXGeoUtil::JSON2Vector(u"[\"Ulm\", \"Bonn\", 3, \"Kiel\"]", texts));
  EXPECT_EQ(texts, (std::vector<CString>{u"Ulm", u"Bonn"}));
  EXPECT_FALSE(VXGeoUtil::JSON2Vector(u"[\"a\", null]", texts));
  EXPECT_EQ(texts, (std::vector<CString>{u"a"}));
  EXPECT_FALSE(VXGeoUtil::JSON2Vector(u"{\"a\": \"b\"}", texts));
  EXPECT_TRUE(texts.empty());
}

}  // namespace

TEST(GeoUtil, ParseStrCoordinateNotations) {
  const double dms = 45 + 30.0 / 60 + 15.0 / 3600;
  struct Case {
    const char16_t* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {u"-45.5", true, -45.5},
      {u"N45.5", true, 45.5},
      {u"S45.5", true, -45.5},
      {u"w12.25", true, -12.25},
      {u"  7.125  ", true, 7.125},
      {u"45\u00B030'15''N", true, dms},
      {u"45 DEG 30' 15'' N", true, dms},
      {u"45D30'15''N", true, dms},
      {u"45d30'15\"s", true, -dms},
      {u"S45\u00B030'15\"", true, -dms},
      {u"-45\u00B030'15\"", true, -dms},  // no letter: the degrees' sign holds
      {u"45 30'15\"E", true, dms},
      {u"45.5 N", false, 0},  // a letter after the degrees alone
      {u"45\u00B030'", false, 0},
      {u"45\u00B0", false, 0},
      {u"abc", false, 0},
      {u"45,5", false, 0},
      {u"45'30", false, 0},
      {u"45\u00B030'15\"N12", true, dms},  // the letter after the seconds ends the text
  };
  for (const Case& c : cases) {
    double value = -1;
    EXPECT_EQ(VXGeoUtil::ParseStrCoordinate(c.text, value, false), c.ok) << CStringA(c.text).GetString();
    if (c.ok) {
      EXPECT_NEAR(value, c.value, 1e-12) << CStringA(c.text).GetString();
    }
  }
  double value = 0;
  EXPECT_TRUE(VXGeoUtil::ParseStrCoordinate(u"", value, true));
  EXPECT_EQ(value, 0.0);
}
