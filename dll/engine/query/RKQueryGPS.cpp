// The filter on GPS positions.
#include "engine/query/RKQueryGPS.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/places/RKGeoLocation.h"
#include "engine/places/RKGeoLocationManager.h"
#include "engine/query/RKQueryManager.h"
#include "geo/VXGeoUtil.h"

namespace {

// Finds the files of a scope that lie within a radius of a reference position and scores them by
// closeness. Run fetches the candidates' coordinates from the query manager, takes its reference
// positions from one source chosen by the flags, and adds the hits under id 0 for named locations
// or a typed coordinate, or under the original's id for originals. Store and Load keep the
// parameters in a versioned record, so both must go through the fields in the same order.
constexpr WORD kQueryGPSRecordVersion = 2;

// The altitude text as a decimal number with a point, whatever the user's
// locale; 0 when it is not a number.
double QueryGPSAltitude(const CString& text) {
  CString trimmed(text);
  trimmed.Trim();
  std::string narrow;
  for (int i = 0; i < trimmed.GetLength(); ++i) {
    const char16_t c = trimmed[i];
    // A character outside ASCII makes the whole text count as 0; past this check the cast to char
    // loses nothing.
    if (c > 0x7f) return 0;
    narrow.push_back(static_cast<char>(c));
  }
  // std::from_chars takes a leading minus but no plus, so "+120" would otherwise fail and give 0.
  if (!narrow.empty() && narrow.front() == '+') narrow.erase(0, 1);
  double value = 0;
  const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  // Parsing stops at the first character that does not fit: "120 m" gives 120. An empty text is an
  // error and gives 0.
  return error == std::errc() ? value : 0;
}

}  // namespace

CRKQueryGPS::CRKQueryGPS(CRKQuery* query) : CRKQueryBase(eQueryGPS, query) {}

CRKQueryGPS::CRKQueryGPS(CRKQuery* query, const SParams& params) : CRKQueryGPS(query) { SetParams(params); }

CRKQueryGPS::CRKQueryGPS(const CRKQueryGPS& other) = default;

CRKQueryGPS& CRKQueryGPS::operator=(const CRKQueryGPS& other) = default;

CRKQueryGPS::~CRKQueryGPS() = default;

void CRKQueryGPS::SetParams(const SParams& params) {
  AssignParams(m_params, params);
}

CRKQueryBase* CRKQueryGPS::Clone() const { return new CRKQueryGPS(*this); }

void CRKQueryGPS::Clear() {
  CRKQueryBase::Clear();
  m_params = SParams();
}

// At distance 5 with radius 20 the score is 75. The lower limit of 1 also keeps a radius of 0 from
// dividing by zero.
double CRKQueryGPS::Score(double distance, double radius) { return 100.0 - distance * 100.0 / std::max(1.0, radius); }

// False means cancelled. A missing manager or scope, a coordinate that does not parse and a search
// without hits all end normally with no entries.
bool CRKQueryGPS::Run(CResultSet& out, const CBitVector* originals, const CBitVector* scope) {
  CTZLogfileMethodTracker tracker(LogFile(), 10, u"CRKQueryGPS::Run", __LINE__, RK_SOURCE_FILE);
  CRKQueryBase::Run(out, originals, scope);
  out.Clear();
  CRKEngine5* engine = Engine();
  CRKQueryManager* manager = engine ? engine->QueryManager() : nullptr;
  const SParams& p = m_params;
  const bool altitude = (p.Flags & eFlagAltitude) != 0;
  const VXGeoUtil::EUnits units = static_cast<VXGeoUtil::EUnits>(p.Units);
  const double radius = p.Radius;
  if (manager && scope) {
    std::map<UINT, CRKQueryManager::SGPSCoordinates> files;
    manager->GetGPSCoordinates(*scope, files);
    if (p.Flags & eFlagLocations) {
      std::vector<CRKGeoLocation> all, chosen;
      engine->GeoLocationManager().GetLocations(all);
      // A stored name that no location bears is simply passed over, and locations sharing a listed
      // name are all taken.
      for (const CRKGeoLocation& location : all)
        if (std::find(p.Locations.begin(), p.Locations.end(), location.Data.name) != p.Locations.end())
          chosen.push_back(location);
      const bool ownRadius = (p.Flags & eFlagLocationRadius) != 0;
      for (const auto& [id, at] : files) {
        if (Canceled()) return false;
        for (const CRKGeoLocation& location : chosen) {
          const CRKGeoLocation::SData& place = location.Data;
          // With own radii the distance is measured in metres whatever Units holds, so both sides
          // of the comparison agree: 100 m from a place of radius 500 scores 80.
          const double r = ownRadius ? place.radius : radius;
          const double d = VXGeoUtil::GetDistance(place.latitude, place.longitude, at.Latitude, at.Longitude,
                                                  ownRadius ? VXGeoUtil::Meters : units);
          // A file exactly on the radius is kept, with score 0.
          if (d > r) continue;
          // The altitude is compared only under the common radius; with own radii the altitude
          // flag has no effect here.
          if (altitude && !ownRadius && std::fabs(place.altitude - at.Altitude) > p.AltitudeTolerance) continue;
          // A later location replaces the entry of an earlier one.
          out.Add(0, SResultEntry(Score(d, r), id));
        }
      }
    } else if (p.Flags & eFlagOriginals) {
      if (originals) {
        std::map<UINT, CRKQueryManager::SGPSCoordinates> references;
        manager->GetGPSCoordinates(*originals, references);
        for (const auto& [original, from] : references) {
          if (Canceled()) return false;
          std::vector<SResultEntry> found;
          for (const auto& [id, at] : files) {
            // An original is no hit of its own, but it can be one of another original if the scope
            // holds it.
            if (id == original) continue;
            const double d = VXGeoUtil::GetDistance(from.Latitude, from.Longitude, at.Latitude, at.Longitude, units);
            if (d > radius) continue;
            if (altitude && std::fabs(from.Altitude - at.Altitude) > p.AltitudeTolerance) continue;
            found.emplace_back(Score(d, radius), id);
          }
          if (!found.empty()) out.Add(original, found);
        }
      }
    } else if (p.Flags & eFlagCoordinate) {
      double latitude = 0, longitude = 0;
      // Both texts must parse before any file is compared.
      if (VXGeoUtil::ParseStrCoordinate(p.Longitude, longitude, true) &&
          VXGeoUtil::ParseStrCoordinate(p.Latitude, latitude, false)) {
        const double height = QueryGPSAltitude(p.Altitude);
        std::vector<SResultEntry> found;
        for (const auto& [id, at] : files) {
          if (Canceled()) return false;
          const double d = VXGeoUtil::GetDistance(latitude, longitude, at.Latitude, at.Longitude, units);
          if (d > radius) continue;
          if (altitude && std::fabs(height - at.Altitude) > p.AltitudeTolerance) continue;
          found.emplace_back(Score(d, radius), id);
        }
        if (!found.empty()) out.Add(0, found);
      }
    }
  }
  if (out.Entries().empty()) out.Add(0, std::vector<SResultEntry>());
  out.Touch();
  return !Canceled();
}

void CRKQueryGPS::Store(CRKFile* file) {
  CRKQueryBase::Store(file);
  const SParams& p = m_params;
  *file << kQueryGPSRecordVersion << p.Flags << p.Longitude << p.Latitude << p.Altitude << p.Radius << p.Units
        << p.AltitudeTolerance << p.Locations;
}

void CRKQueryGPS::Load(CRKFile* file) {
  // Starting from the defaults leaves Locations empty after a version 1 record instead of keeping
  // the previous names.
  m_params = SParams();
  CRKQueryBase::Load(file);
  SParams& p = m_params;
  WORD version = 0;
  *file >> version >> p.Flags >> p.Longitude >> p.Latitude >> p.Altitude >> p.Radius >> p.Units >>
      p.AltitudeTolerance;
  // Records below version 2 carry no location list; reading one would run past their end.
  if (version >= 2) *file >> p.Locations;
}
