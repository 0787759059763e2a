#pragma once
// Coordinate arithmetic around geo-locations: the distance between two
// positions and a coordinate's text forms. Holds no data; every working
// function is static.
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
  // Out-of-range values are written as they are. An unknown form gives the
  // suffix alone.
  static CString ConvertCoordinateToStr(double value, bool isLatitude, EStrFormat form);
  // Negative when any part is below 0.
  static CString ConvertCoordinateToStr(double degrees, double minutes, double seconds, bool isLatitude,
                                        EStrFormat form);
};
