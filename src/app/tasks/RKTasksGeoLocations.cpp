// CRKTaskGeoLocations (RKTasksGeoLocations.h): the stored places replaced,
// with undo.
#include "src/app/tasks/RKTasksGeoLocations.h"

#include "engine/core/RKEngine5.h"
#include "engine/places/RKGeoLocationManager.h"
#include "src/app/tasks/RKTaskIds.h"

// Replaces the stored list of places and keeps the former list in memory, so that Undo can store
// it back through the same manager. The state becomes 1 only after a successful store.
CRKTaskGeoLocations::CRKTaskGeoLocations() : CRKTaskBase(rktask::kIdGeoLocations, u"VXR_TASKMAN_GEO_GENERIC", true) {}

CRKTaskGeoLocations::~CRKTaskGeoLocations() = default;

bool CRKTaskGeoLocations::SetLocations(const std::vector<CRKGeoLocation>& locations, ULONG nUserValue) {
  const bool stored = RKTaskRun(Log(), u"CRKTaskGeoLocations::SetLocations", RK_SOURCE_FILE, __LINE__, false, [&] {
    if (!m_pEngine) return false;
    CRKGeoLocationManager& manager = m_pEngine->GeoLocationManager();
    // No list stored yet reads as an empty one, which is what Undo restores.
    manager.GetLocations(m_previous);
    return manager.SetLocations(locations, nUserValue);
  });
  if (stored) m_nState = 1;
  m_bCanUndo = stored;
  return stored;
}

bool CRKTaskGeoLocations::Undo() {
  return RKTaskRun(Log(), u"CRKTaskGeoLocations::Undo", RK_SOURCE_FILE, __LINE__, false, [&] {
    const CRKBusyScope busy = Busy();
    // Without a successful store there is no former list to put back, so nothing is written and
    // the answer is true. Otherwise an empty former list would wipe the stored places.
    if (m_nState != 1) return true;
    return m_pEngine && m_pEngine->GeoLocationManager().SetLocations(m_previous, 0);
  });
}
