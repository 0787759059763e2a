#pragma once
// Coordinate arithmetic around geo-locations: the distance between two
// positions, a coordinate's text forms and its validity, and the readers of
// a flat JSON object and a JSON array of texts. Holds no data; every
// working function is static and may run on any thread. Nothing is logged;
// the JSON readers answer false for what they cannot read.
#include <map>
#include <vector>

#include "geo/VXGeoExport.h"
#include "win32/WinString.h"

class VXGEO_API VXGeoUtil {
 public:
  enum EUnits : int { Kilometers = 0, Miles = 1, NauticalMiles = 2, Meters = 3 };
  // D, M and S are whole degrees, whole minutes and seconds. Forms 0 to 4
  // end in " N"/" S" for a latitude, " E"/" W" for a longitude; form 5
  // carries the sign instead.
  enum EStrFormat : int {
    DegMinSec = 0,       // D°M'S.ss"
    DegMinSecD = 1,      // DdM'S.ss"
    DegMinSecDeg = 2,    // D deg M'S.ss"
    DegMinSecSpace = 3,  // D M'S.ss"
    DegDecMin = 4,       // D°M.mmm'
    Decimal = 5,         // signed decimal degrees, ten decimals
  };

  VXGeoUtil() = default;
  VXGeoUtil(const VXGeoUtil&) = default;
  VXGeoUtil& operator=(const VXGeoUtil&) = default;
  virtual ~VXGeoUtil();

  // Great-circle distance (haversine) between positions in degrees; 0 for
  // an unknown unit.
  static double GetDistance(double latitude1, double longitude1, double latitude2, double longitude2, EUnits units);
  // Reads decimal degrees or degrees, minutes and seconds (markers °, D,
  // DEG, ' and " or two apostrophes), with a hemisphere letter before the
  // number or after the seconds (S and W negative). False when the text
  // cannot be read completely; the value then holds what was read so far.
  static bool ParseStrCoordinate(const CString& text, double& value, bool isLongitude);
  // Splits decimal degrees; all three parts carry the value's sign.
  static void ConvertCoordinate(double value, double& degrees, double& minutes, double& seconds);
  // Joins degrees, minutes and seconds as they are; negative for the
  // hemisphere "W" or "S" (in any case).
  static double ConvertCoordinate(double degrees, double minutes, double seconds, const CString& hemisphere);
  // At most 180 for a longitude, 90 for a latitude, as absolute values; a
  // value that is no number is not valid.
  static bool IsValidCoordinate(double value, bool isLongitude);
  // The members of a JSON object whose values are all texts, in document
  // order (a repeated name keeps its first value). False for a text that is
  // no JSON object and at the first member that is no text, with the
  // members before it kept.
  static bool JSON2Map(const CString& json, std::map<CString, CString>& map);
  // The texts of a JSON array; false for a text that is no array and at the
  // first element that is no text, with the elements before it kept.
  static bool JSON2Vector(const CString& json, std::vector<CString>& texts);
  // Out-of-range values are written as they are. Seconds (or decimal
  // minutes) that round up to 60 in the digits written carry into the unit
  // above. An unknown form gives the suffix alone.
  static CString ConvertCoordinateToStr(double value, bool isLatitude, EStrFormat form);
  // Negative when any part is below 0.
  static CString ConvertCoordinateToStr(double degrees, double minutes, double seconds, bool isLatitude,
                                        EStrFormat form);
};
