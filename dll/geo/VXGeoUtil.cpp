#include "geo/VXGeoUtil.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "geo/GeoJson.h"

namespace {

constexpr double kGeoUtilRadians = 0.017453292519943295;

// Earth radius in the unit; 0 for an unknown unit.
double GeoUtilRadius(VXGeoUtil::EUnits units) {
  switch (units) {
    case VXGeoUtil::Kilometers:
      return 6367;
    case VXGeoUtil::Miles:
      return 3956;
    case VXGeoUtil::NauticalMiles:
      return 3437.7;
    case VXGeoUtil::Meters:
      return 6367000;
  }
  return 0;
}

// The buffer read in the invariant form ("C": a point for decimals); an
// empty buffer reads as 0. False unless the whole buffer is one number.
bool GeoUtilReadNumber(const CString& buffer, double& number) {
  number = 0;
  if (buffer.IsEmpty()) return true;
  std::string narrow;
  narrow.reserve(static_cast<size_t>(buffer.GetLength()));
  for (int i = 0; i < buffer.GetLength(); ++i) {
    const char16_t c = buffer[i];
    if (c > 0x7f) return false;
    narrow.push_back(static_cast<char>(c));
  }
  const char* first = narrow.data();
  const char* last = first + narrow.size();
  // from_chars takes no leading plus; a sign of its own is read here.
  const auto [end, error] = std::from_chars(first, last, number, std::chars_format::fixed);
  return error == std::errc() && end == last;
}

// The part (seconds or minutes, below 60 as written) rounded to the digits
// written (scale 100 for two); true when it rounds up to 60, which then
// becomes 0 and is carried into the unit above. A part given as 60 or more
// is written as it is.
bool GeoUtilRoundCarries(double& part, double scale) {
  const double rounded = std::round(part * scale) / scale;
  const bool carries = part < 60 && rounded >= 60;
  part = carries ? 0 : rounded;
  return carries;
}

// Form 4: the degrees and the decimal minutes.
CString GeoUtilMinutesText(int degrees, double minutes) {
  if (GeoUtilRoundCarries(minutes, 1000)) ++degrees;
  CString text;
  text.Format(u"%d°%0.3f'", degrees, minutes);
  return text;
}

// Forms 0 to 3: the degrees, the whole minutes and the seconds with the
// minutes' fraction; empty for any other form.
CString GeoUtilSecondsText(VXGeoUtil::EStrFormat form, int degrees, double minutes, double seconds) {
  const double wholeMinutes = std::trunc(minutes);
  seconds += (minutes - wholeMinutes) * 60;
  int m = static_cast<int>(wholeMinutes);
  if (GeoUtilRoundCarries(seconds, 100) && ++m == 60) {
    m = 0;
    ++degrees;
  }
  const char16_t* pattern = nullptr;
  switch (form) {
    case VXGeoUtil::DegMinSec:
      pattern = u"%d°%d'%0.2f\"";
      break;
    case VXGeoUtil::DegMinSecD:
      pattern = u"%dd%d'%0.2f\"";
      break;
    case VXGeoUtil::DegMinSecDeg:
      pattern = u"%d deg %d'%0.2f\"";
      break;
    case VXGeoUtil::DegMinSecSpace:
      pattern = u"%d %d'%0.2f\"";
      break;
    default:
      return CString();
  }
  CString text;
  text.Format(pattern, degrees, m, seconds);
  return text;
}

}  // namespace

VXGeoUtil::~VXGeoUtil() = default;

double VXGeoUtil::GetDistance(double latitude1, double longitude1, double latitude2, double longitude2, EUnits units) {
  const double lat1 = latitude1 * kGeoUtilRadians;
  const double lat2 = latitude2 * kGeoUtilRadians;
  const double halfLat = std::sin((lat2 - lat1) / 2);
  const double halfLng = std::sin((longitude2 - longitude1) * kGeoUtilRadians / 2);
  // Near the antipodes the term rounds just past 1 and the root of its
  // complement would be NaN.
  const double a = std::clamp(halfLat * halfLat + std::cos(lat1) * std::cos(lat2) * halfLng * halfLng, 0.0, 1.0);
  const double c = 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
  return c * GeoUtilRadius(units);
}

void VXGeoUtil::ConvertCoordinate(double value, double& degrees, double& minutes, double& seconds) {
  degrees = std::trunc(value);
  const double fractionMinutes = (value - degrees) * 60;
  minutes = std::trunc(fractionMinutes);
  seconds = (fractionMinutes - minutes) * 60;
}

CString VXGeoUtil::ConvertCoordinateToStr(double value, bool isLatitude, EStrFormat form) {
  double degrees = 0, minutes = 0, seconds = 0;
  ConvertCoordinate(value, degrees, minutes, seconds);
  return ConvertCoordinateToStr(degrees, minutes, seconds, isLatitude, form);
}

CString VXGeoUtil::ConvertCoordinateToStr(double degrees, double minutes, double seconds, bool isLatitude,
                                          EStrFormat form) {
  const bool negative = degrees < 0 || minutes < 0 || seconds < 0;
  degrees = std::fabs(degrees);
  minutes = std::fabs(minutes);
  seconds = std::fabs(seconds);
  CString text;
  if (form == Decimal) {
    const double value = degrees + minutes / 60 + seconds / 3600;
    text.Format(u"%0.10f", negative ? -value : value);
    return text;
  }
  const int wholeDegrees = static_cast<int>(degrees);
  text = form == DegDecMin ? GeoUtilMinutesText(wholeDegrees, minutes + seconds / 60)
                           : GeoUtilSecondsText(form, wholeDegrees, minutes, seconds);
  if (isLatitude)
    text += negative ? u" S" : u" N";
  else
    text += negative ? u" W" : u" E";
  return text;
}

bool VXGeoUtil::ParseStrCoordinate(const CString& source, double& value, bool /*isLongitude*/) {
  value = 0;
  double sign = 1;
  CString text(source);
  text.Trim(u' ');
  text.MakeUpper();
  if (text.Find(u'D') >= 0) text.Remove(u' ');
  text.Replace(u"''", u"\"");

  enum { eNothing = 0, eDegrees = 1, eMinutes = 2, eSeconds = 3, eHemisphereAfter = 4, eMisplacedD = 5 };
  int state = eNothing;
  bool hemisphereBefore = false;
  // A minus on the degrees makes the whole degrees-minutes-seconds value
  // negative, not only its degrees.
  bool negativeDegrees = false;
  CString buffer;
  auto take = [&](double& number) {
    const bool ok = GeoUtilReadNumber(buffer, number);
    buffer.Empty();
    return ok;
  };
  auto takeDegrees = [&]() {
    double number = 0;
    if (!take(number)) return false;
    negativeDegrees = std::signbit(number);
    value = std::fabs(number);
    state = eDegrees;
    return true;
  };
  const int length = text.GetLength();
  for (int i = 0; i < length && state != eHemisphereAfter && state != eMisplacedD; ++i) {
    const char16_t c = text[i];
    switch (c) {
      case u' ':
        if (state == eNothing && !takeDegrees()) return false;
        break;
      case u'\u00B0':
        if (state != eNothing || !takeDegrees()) return false;
        break;
      case u'D':
        if (state == eNothing || state == eDegrees) {
          if (!takeDegrees()) return false;
          if (text.Mid(i, 3) == u"DEG") i += 2;
        } else {
          state = eMisplacedD;
        }
        break;
      case u'\'': {
        double number = 0;
        if (state != eDegrees || !take(number)) return false;
        value += number / 60;
        state = eMinutes;
        break;
      }
      case u'"': {
        double number = 0;
        if (state != eMinutes || !take(number)) return false;
        value += number / 3600;
        state = eSeconds;
        break;
      }
      case u'+':
        break;
      case u'N':
      case u'E':
      case u'S':
      case u'W': {
        const double letterSign = (c == u'S' || c == u'W') ? -1 : 1;
        if (state == eSeconds) {
          sign = letterSign;
          state = eHemisphereAfter;
        } else if (state == eNothing && !hemisphereBefore) {
          sign = letterSign;
          hemisphereBefore = true;
        } else {
          return false;
        }
        break;
      }
      default:
        buffer += c;
        break;
    }
  }
  switch (state) {
    case eNothing: {
      double number = 0;
      if (!take(number)) return false;
      value = number * sign;
      return true;
    }
    case eSeconds:
      // Without a hemisphere letter the degrees' own sign holds.
      if (!buffer.IsEmpty()) return false;
      if (negativeDegrees) value = -value;
      value *= sign;
      return true;
    case eHemisphereAfter:
      if (negativeDegrees) value = -value;
      value *= sign;
      return true;
    default:
      return false;
  }
}

double VXGeoUtil::ConvertCoordinate(double degrees, double minutes, double seconds, const CString& hemisphere) {
  const double value = degrees + minutes / 60 + seconds / 3600;
  return hemisphere.CompareNoCase(u"W") == 0 || hemisphere.CompareNoCase(u"S") == 0 ? -value : value;
}

bool VXGeoUtil::IsValidCoordinate(double value, bool isLongitude) {
  // A comparison with NaN is false, so NaN is not valid.
  return std::fabs(value) <= (isLongitude ? 180.0 : 90.0);
}

bool VXGeoUtil::JSON2Map(const CString& json, std::map<CString, CString>& map) {
  map.clear();
  try {
    web::JsonValue root;
    if (!geojson::Parse(json, root) || root.GetKind() != web::JsonValue::Kind::Object) return false;
    for (const web::JsonValue::Member& m : root.Members()) {
      if (m.second.GetKind() != web::JsonValue::Kind::String) return false;
      map.emplace(geojson::Text(m.first), geojson::Text(m.second.String()));
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool VXGeoUtil::JSON2Vector(const CString& json, std::vector<CString>& texts) {
  texts.clear();
  try {
    web::JsonValue root;
    if (!geojson::Parse(json, root) || root.GetKind() != web::JsonValue::Kind::Array) return false;
    for (const web::JsonValue& element : root.Elements()) {
      if (element.GetKind() != web::JsonValue::Kind::String) return false;
      texts.push_back(geojson::Text(element.String()));
    }
    return true;
  } catch (...) {
    return false;
  }
}
