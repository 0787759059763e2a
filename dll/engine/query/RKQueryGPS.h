#pragma once
// The filter on GPS positions: the distance of each file from the originals,
// from a typed coordinate or from named geo locations, and optionally the
// difference in altitude.
#include <vector>

#include "engine/RKEngineExport.h"
#include "engine/query/RKQueryBase.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class RKENGINE_API CRKQueryGPS : public CRKQueryBase {
 public:
  // When several of the sources are set, locations win over originals and
  // originals over the typed coordinate.
  enum : UINT {
    eFlagOriginals = 0x1,
    eFlagCoordinate = 0x2,
    eFlagLocations = 0x4,
    eFlagAltitude = 0x8,
    eFlagLocationRadius = 0x10,  // each location's own radius, in metres
  };
  struct RKENGINE_API SParams {
    UINT Flags = eFlagCoordinate;
    CString Longitude;
    CString Latitude;
    CString Altitude;
    int Radius = 20;
    int Units = 0;  // VXGeoUtil::EUnits
    double AltitudeTolerance = 100.0;  // in the stored altitudes' unit (metres)
    std::vector<CString> Locations;  // geo location names, compared exactly
    bool operator==(const SParams& other) const = default;
  };

  explicit CRKQueryGPS(CRKQuery* query);
  CRKQueryGPS(CRKQuery* query, const SParams& params);
  CRKQueryGPS(const CRKQueryGPS& other);
  CRKQueryGPS& operator=(const CRKQueryGPS& other);
  ~CRKQueryGPS() override;

  const SParams& Params() const { return m_params; }
  void SetParams(const SParams& params);

  // A candidate at this distance within the radius: 100 at the centre,
  // falling to 0 at the radius (a radius below 1 counts as 1).
  static double Score(double distance, double radius);

  bool RequiresOriginals() const override { return (m_params.Flags & eFlagOriginals) != 0; }
  bool Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) override;
  CRKQueryBase* Clone() const override;
  void Clear() override;
  void Store(CRKFile* file) override;
  void Load(CRKFile* file) override;

 private:
  SParams m_params;
};
