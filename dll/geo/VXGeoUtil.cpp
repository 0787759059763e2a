#include "geo/VXGeoUtil.h"

#include <cmath>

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

}  // namespace

VXGeoUtil::~VXGeoUtil() = default;

double VXGeoUtil::GetDistance(double latitude1, double longitude1, double latitude2, double longitude2, EUnits units) {
  const double lat1 = latitude1 * kGeoUtilRadians;
  const double lat2 = latitude2 * kGeoUtilRadians;
  const double halfLat = std::sin((lat2 - lat1) / 2);
  const double halfLng = std::sin((longitude2 - longitude1) * kGeoUtilRadians / 2);
  const double a = halfLat * halfLat + std::cos(lat1) * std::cos(lat2) * halfLng * halfLng;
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
  const double wholeMinutes = std::trunc(minutes);
  const double restSeconds = seconds + (minutes - wholeMinutes) * 60;
  const int m = static_cast<int>(wholeMinutes);
  switch (form) {
    case DegMinSec:
      text.Format(u"%d°%d'%0.2f\"", wholeDegrees, m, restSeconds);
      break;
    case DegMinSecD:
      text.Format(u"%dd%d'%0.2f\"", wholeDegrees, m, restSeconds);
      break;
    case DegMinSecDeg:
      text.Format(u"%d deg %d'%0.2f\"", wholeDegrees, m, restSeconds);
      break;
    case DegMinSecSpace:
      text.Format(u"%d %d'%0.2f\"", wholeDegrees, m, restSeconds);
      break;
    case DegDecMin:
      text.Format(u"%d°%0.3f'", wholeDegrees, minutes + seconds / 60);
      break;
    default:
      break;
  }
  if (isLatitude)
    text += negative ? u" S" : u" N";
  else
    text += negative ? u" W" : u" E";
  return text;
}
