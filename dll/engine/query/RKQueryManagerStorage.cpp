// The query manager's life with a database: the table of the visual query
// data for a new database, attaching the engine, and emptying the caches.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQueryManager.h"
#include "engine/query/RKQueryManagerMonitor.h"
#include "sq/RKSQLite.h"

namespace {

// One text: the connection runs its statements in order.
constexpr const char16_t* kQueryManagerStorageVisualTable =
    u"DROP TABLE IF EXISTS vxv_core;CREATE TABLE vxv_core (oid INTEGER, type INTEGER, data BLOB);"
    u"CREATE INDEX vxv_core_oid ON vxv_core (oid);CREATE INDEX vxv_core_type ON vxv_core (type);";

}  // namespace

bool CRKQueryManager::Create(CRKEngine5* engine) {
  m_engine = engine;
  CTZLogfileMethodTracker tracker(engine->LogFile(), 0, u"CRKQueryManager::Create", __LINE__, RK_SOURCE_FILE);
  try {
    // The table is of our form from the start: the loads take its rows.
    return engine->DB().Execute(kQueryManagerStorageVisualTable) == 0 && WriteVisualDataVersion();
  } catch (...) {
    engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

void CRKQueryManager::Open(CRKEngine5* engine) {
  m_engine = engine;
  CTZLogfileMethodTracker tracker(engine->LogFile(), 0, u"CRKQueryManager::Open", __LINE__, RK_SOURCE_FILE);
  // Closing stops the monitor and leaves the caches stale: each loads on its first use.
  Close();
  InvalidateVisualCaches();
  if (m_monitor) {
    m_monitor->BeginInvoke(-1, false);
  }
}

void CRKQueryManager::Close() {
  try {
    ClearCaches();
    if (m_engine && m_monitor) {
      CTZLogfileMethodTracker tracker(m_engine->LogFile(), 0, u"CRKQueryManager::Close", __LINE__, RK_SOURCE_FILE);
      m_monitor->KillAndWait(INFINITE);
    }
  } catch (...) {
    // Closing is best effort: caches left full are only stale.
  }
}
