// The GPS cache: the coordinates of every file that has them, loaded in one
// pass and then kept current file by file.
#include <map>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "engine/query/RKQueryManager.h"
#include "sq/RKSQLite.h"
#include "win32/AfxMt.h"

namespace {

// The file's latitude, longitude and altitude rows as they come.
struct SQueryManagerGPSRow {
  // Zero means no row has been read yet; the finish step in LoadGPSCache relies on it to skip the
  // initial, empty state.
  UINT file = 0;
  bool hasLatitude = false, hasLongitude = false;
  CRKQueryManager::SGPSCoordinates coordinates;
};

}  // namespace

// The getters call this while they hold m_gpsLock, so the lock must allow the same thread to enter
// again. Without an engine it returns with the stale flag still set, and the next lookup tries
// again.
void CRKQueryManager::LoadGPSCache() {
  if (!m_engine) return;
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKQueryManager::LoadGPSCache", __LINE__, RK_SOURCE_FILE);
  {
    // The stale flag changes only under the lock, once the cache is whole:
    // a reader that finds it clear finds the cache loaded.
    CSingleLock lock(&m_gpsLock, TRUE);
    m_gpsCache.clear();
    try {
      VXMetabase& store = m_engine->Metabase();
      const UINT latitude = store.GetTagOid(mbslot::kGPSLatitude);
      const UINT longitude = store.GetTagOid(mbslot::kGPSLongitude);
      const UINT altitude = store.GetTagOid(mbslot::kGPSAltitude);
      CRKSQLite::CStatement statement(&m_engine->DB());
      // Sorting by oid brings a file's rows together, so a single row state is enough and a change
      // of oid marks the end of a file.
      if (statement.Prepare(u"SELECT d.oid,d.tag_oid,d.rdata FROM md_tag_data d WHERE d.tag_oid IN (?1,?2,?3) "
                            u"ORDER BY d.oid,d.tag_oid") != 0)
        RKTHROW(10000, 0);
      statement.BindInt(1, latitude);
      statement.BindInt(2, longitude);
      statement.BindInt(3, altitude);
      SQueryManagerGPSRow row;
      // Latitude and longitude are both required, while altitude is optional. With rows (7,
      // latitude), (7, longitude), (9, latitude), file 7 is stored when the first row of 9
      // arrives, and 9 is dropped at the end.
      auto finish = [&] {
        if (row.file != 0 && row.hasLatitude && row.hasLongitude) {
          row.coordinates.Valid = true;
          m_gpsCache[row.file] = row.coordinates;
        }
      };
      int step = statement.Execute(true);
      for (; step == 100; step = statement.Step(true)) {
        const UINT file = static_cast<UINT>(statement.GetInt(0));
        if (file != row.file) {
          finish();
          // A fresh state keeps one file's flags and altitude from carrying over to the next.
          row = SQueryManagerGPSRow();
          row.file = file;
        }
        const UINT tag = static_cast<UINT>(statement.GetInt(1));
        const double value = statement.GetDouble(2);
        if (tag == latitude) {
          row.coordinates.Latitude = value;
          row.hasLatitude = true;
        } else if (tag == longitude) {
          row.coordinates.Longitude = value;
          row.hasLongitude = true;
        } else if (tag == altitude) {
          row.coordinates.Altitude = value;
        }
      }
      // No further row follows the last file to trigger this inside the loop.
      finish();
      if (step != 0 && step != 101) RKTHROW(10000, 0);
    } catch (...) {
      // The cache keeps what was loaded and counts as loaded.
      m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    }
    m_gpsCacheStale = false;
  }
  m_engine->EQAdd(kEventGroup, eEventGPSLoaded, 0, 0, nullptr, nullptr, 0);
}

// True means only that the file has an entry, so callers must still check out.Valid. An entry that
// is not valid is looked up in the metabase here and updated in place; if that finds nothing it
// stays invalid, and the next call asks again.
bool CRKQueryManager::GetGPSCoordinates(UINT fileId, SGPSCoordinates& out) {
  CSingleLock lock(&m_gpsLock, TRUE);
  if (m_gpsCacheStale) LoadGPSCache();
  out = SGPSCoordinates();
  auto found = m_gpsCache.find(fileId);
  if (found == m_gpsCache.end()) return false;
  SGPSCoordinates& entry = found->second;
  if (!entry.Valid && m_engine) {
    VXMetabase::CTagValues::SGPSCoords coords;
    entry.Valid = m_engine->Metabase().GetGPSCoordinates(fileId, coords);
    entry.Latitude = coords.latitude;
    entry.Longitude = coords.longitude;
    entry.Altitude = coords.altitude;
  }
  out = entry;
  return true;
}

// The lock is held across the whole loop, so the result reflects one state of the cache. Files
// without an entry are left out, and a repeated id yields one result.
void CRKQueryManager::GetGPSCoordinates(const std::vector<UINT>& files, std::map<UINT, SGPSCoordinates>& out) {
  CSingleLock lock(&m_gpsLock, TRUE);
  if (m_gpsCacheStale) LoadGPSCache();
  out.clear();
  for (UINT file : files) {
    if (m_gpsCache.count(file) == 0) continue;
    SGPSCoordinates coordinates;
    GetGPSCoordinates(file, coordinates);
    out[file] = coordinates;
  }
}

void CRKQueryManager::GetGPSCoordinates(const CBitVector& files, std::map<UINT, SGPSCoordinates>& out) {
  CSingleLock lock(&m_gpsLock, TRUE);
  if (m_gpsCacheStale) LoadGPSCache();
  out.clear();
  // The smaller of the set and the cache is walked.
  for (const auto& [file, entry] : m_gpsCache) {
    if (!files.Test(file)) continue;
    SGPSCoordinates coordinates;
    // This may fill in the entry being visited but inserts none, so the iteration stays valid.
    GetGPSCoordinates(file, coordinates);
    out.emplace_hint(out.end(), file, coordinates);
  }
}

void CRKQueryManager::MarkGPSUnknown(UINT fileId, bool invalidateExisting) {
  bool changed = false;
  {
    CSingleLock lock(&m_gpsLock, TRUE);
    // A stale cache needs no marking, because the next lookup reloads it from the database.
    if (m_gpsCacheStale) return;
    // try_emplace leaves an existing entry untouched; a new one is a placeholder that the next
    // lookup resolves.
    auto [entry, inserted] = m_gpsCache.try_emplace(fileId);
    if (!inserted && invalidateExisting) entry->second.Valid = false;
    changed = true;
  }
  if (changed && m_engine) m_engine->EQAdd(kEventGroup, eEventGPSChanged, fileId, 0, nullptr, nullptr, 0);
}

void CRKQueryManager::OnMetadataUpdate(UINT fileId, const VXMetabase::CTagValues* /*values*/, bool removed) {
  if (!removed) {
    MarkGPSUnknown(fileId, true);
    return;
  }
  bool erased = false;
  {
    CSingleLock lock(&m_gpsLock, TRUE);
    if (m_gpsCacheStale) return;
    // Erasing, unlike marking, makes later lookups return false. The event is sent only if there
    // was an entry to remove.
    erased = m_gpsCache.erase(fileId) > 0;
  }
  if (erased && m_engine) m_engine->EQAdd(kEventGroup, eEventGPSChanged, fileId, 0, nullptr, nullptr, 0);
}

void CRKQueryManager::OnFileAdd(UINT fileId) {
  InvalidateVisualCaches();
  UpdateCheckSum(fileId);
  // Coordinates already cached for this id are kept, whereas OnFileUpdate passes true to have them
  // read again.
  MarkGPSUnknown(fileId, false);
}

void CRKQueryManager::OnFileUpdate(UINT fileId) {
  InvalidateVisualCaches();
  UpdateCheckSum(fileId);
  MarkGPSUnknown(fileId, true);
}
