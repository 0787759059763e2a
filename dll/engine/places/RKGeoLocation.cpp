#include "engine/places/RKGeoLocation.h"

#include "base/RKFile.h"
#include "base/VXLI.h"

namespace {

constexpr WORD kGeoLocationVersion = 1;

}  // namespace

CRKGeoLocation::CRKGeoLocation() = default;
CRKGeoLocation::CRKGeoLocation(const CRKGeoLocation& other) = default;
CRKGeoLocation& CRKGeoLocation::operator=(const CRKGeoLocation& other) = default;
CRKGeoLocation::~CRKGeoLocation() = default;

void CRKGeoLocation::Store(CRKFile* file) const {
  CRKFile& out = *file;
  out << kGeoLocationVersion << Data.id << Data.name << Data.title << Data.group << Data.flags << Data.latitude
      << Data.longitude << Data.altitude << Data.timeZone << Data.created << Data.radius << Data.countryCode
      << Data.country << Data.state << Data.city << Data.postalCode << Data.location;
}

void CRKGeoLocation::Load(CRKFile* file) {
  CRKFile& in = *file;
  WORD version = 0;
  in >> version >> Data.id >> Data.name >> Data.title >> Data.group >> Data.flags >> Data.latitude >>
      Data.longitude >> Data.altitude >> Data.timeZone >> Data.created >> Data.radius >> Data.countryCode >>
      Data.country >> Data.state >> Data.city >> Data.postalCode >> Data.location;
}

CString CRKGeoLocation::GoogleCoordString() const {
  return VXLI::Format(u"%f,%f", Data.latitude, Data.longitude);
}

bool CRKGeoLocation::operator<(const CRKGeoLocation& other) const {
  if (Data.sortKey != other.Data.sortKey) return Data.sortKey < other.Data.sortKey;
  return Data.name.Collate(other.Data.name) < 0;
}
