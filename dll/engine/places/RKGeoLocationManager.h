#pragma once
// The user's list of named places, kept whole as the database setting
// "geo.locations": a word version 1, a 32-bit count, then each place's
// stored form.
#include <vector>

#include "engine/RKEngineExport.h"
#include "engine/places/RKGeoLocation.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class RKENGINE_API CRKGeoLocationManager {
 public:
  // The list was replaced: group 10000, code 1000, both numbers 0.
  static constexpr UINT kEventGroup = 10000;
  static constexpr UINT kEventLocationsChanged = 1000;

  explicit CRKGeoLocationManager(CRKEngine5* engine);
  ~CRKGeoLocationManager();
  // A copy serves the same engine.
  CRKGeoLocationManager(const CRKGeoLocationManager&) = default;
  CRKGeoLocationManager& operator=(const CRKGeoLocationManager&) = default;

  bool Create();
  bool Open();
  bool Close();

  // The stored places, sorted (by name, since sortKey is not stored).
  // False with an empty list when none is stored; after a damaged list,
  // false with the places read so far.
  bool GetLocations(std::vector<CRKGeoLocation>& locations);
  // Replaces the stored list; the event goes out only after a store that succeeded.
  bool SetLocations(const std::vector<CRKGeoLocation>& locations, ULONG eventFlags);

 private:
  CRKEngine5* m_engine;
};
