#pragma once
// One named place of the user's list: coordinates, an optional altitude and
// time zone, the radius within which a position counts as the place, and
// its postal address. Its stored form is one record of the list that
// CRKGeoLocationManager keeps under "geo.locations".
#include "engine/RKEngineExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKFile;

class RKENGINE_API CRKGeoLocation {
 public:
  // Bits of SData::flags.
  enum : UINT {
    eFlagApplyCoordinates = 0x1,  // a place found by nearness writes its coordinates too
    eFlagKeepPlaceTexts = 0x2,    // address texts only where the file has none
    eFlagTimeZone = 0x4,
    eFlagAltitude = 0x8,
  };

  struct RKENGINE_API SData {
    CString id;
    CString name;
    CString title;
    CString group;
    int sortKey = 0;  // not stored
    UINT flags = eFlagAltitude;
    double latitude = 0.0;
    double longitude = 0.0;
    double altitude = 0.0;
    int timeZone = 0;
    // Set to 1 by the program on every place it makes; kept as read.
    int created = 0;
    double radius = 25.0;  // metres
    // The place texts in their stored order (1 to 6).
    CString countryCode;
    CString country;
    CString state;
    CString city;
    CString postalCode;
    CString location;
    bool operator==(const SData&) const = default;
  };

  CRKGeoLocation();
  CRKGeoLocation(const CRKGeoLocation& other);
  CRKGeoLocation& operator=(const CRKGeoLocation& other);
  virtual ~CRKGeoLocation();

  // A stream cut short throws the stream's exception.
  virtual void Store(CRKFile* file) const;
  // The version is read and not looked at; sortKey keeps its value.
  virtual void Load(CRKFile* file);

  // "latitude,longitude" with six decimals and a point, whatever the locale.
  CString GoogleCoordString() const;
  // By sortKey, then by name in the user's collation.
  bool operator<(const CRKGeoLocation& other) const;

  SData Data;
};
