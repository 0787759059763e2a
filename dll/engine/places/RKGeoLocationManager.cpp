#include "engine/places/RKGeoLocationManager.h"

#include <algorithm>

#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "sq/VXSettingsStore.h"

namespace {

constexpr const char16_t* kGeoLocationsKey = u"geo.locations";
constexpr WORD kGeoLocationsVersion = 1;

}  // namespace

CRKGeoLocationManager::CRKGeoLocationManager(CRKEngine5* engine) : m_engine(engine) {}

CRKGeoLocationManager::~CRKGeoLocationManager() {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKGeoLocationManager::~CRKGeoLocationManager", __LINE__,
                                  RK_SOURCE_FILE);
}

bool CRKGeoLocationManager::Create() {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKGeoLocationManager::Create", __LINE__, RK_SOURCE_FILE);
  return true;
}

bool CRKGeoLocationManager::Open() {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKGeoLocationManager::Open", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] { return Close(); });
}

bool CRKGeoLocationManager::Close() {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKGeoLocationManager::Close", __LINE__, RK_SOURCE_FILE);
  return true;
}

bool CRKGeoLocationManager::GetLocations(std::vector<CRKGeoLocation>& locations) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"CRKGeoLocationManager::GetLocations", __LINE__,
                                  RK_SOURCE_FILE);
  locations.clear();
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    VXSettingsStore* settings = m_engine->Settings();
    CRKMemFile file(false, 4096, 4096);
    if (!settings || !settings->GetFileU(kGeoLocationsKey, &file)) return false;
    file.Rewind();
    WORD version = 0;
    UINT count = 0;
    file >> version >> count;
    for (UINT i = 0; i < count; ++i) {
      CRKGeoLocation location;
      location.Load(&file);
      locations.push_back(location);
    }
    std::sort(locations.begin(), locations.end());
    return true;
  });
}

bool CRKGeoLocationManager::SetLocations(const std::vector<CRKGeoLocation>& locations, ULONG eventFlags) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKGeoLocationManager::SetLocations", __LINE__,
                                  RK_SOURCE_FILE);
  return rk::GuardedStep(m_engine->Log(), __LINE__, [&] {
    VXSettingsStore* settings = m_engine->Settings();
    if (!settings) return false;
    CRKMemFile file(false, 4096, 4096);
    file << kGeoLocationsVersion << static_cast<UINT>(locations.size());
    for (const CRKGeoLocation& location : locations) location.Store(&file);
    file.Rewind();
    if (!settings->SetFileU(kGeoLocationsKey, &file)) return false;
    m_engine->EQAdd(kEventGroup, kEventLocationsChanged, 0, 0, nullptr, nullptr, eventFlags);
    return true;
  });
}
