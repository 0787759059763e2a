// The stored queries ("filter.defs" of the database's settings) and the
// invalidation of the query caches.
#include <algorithm>
#include <memory>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXGUID.h"
#include "engine/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "win32/AfxMt.h"

namespace {

constexpr const char16_t* kQueryManagerQueriesKey = u"filter.defs";
constexpr WORD kQueryManagerQueriesVersion = 1;
constexpr int kQueryManagerQueriesPriority = 100;

// Logs the exception under way; false, for the callers to return.
bool QueryManagerQueriesFailed(CTZLLogfile* log, int line) {
  try {
    throw;
  } catch (const CRKException& e) {
    if (log) log->AddError(&e, line, RK_SOURCE_FILE);
  } catch (const CException& e) {
    if (log) log->AddError(&e, line, RK_SOURCE_FILE);
  } catch (...) {
    if (log) log->AddError(u"...", line, RK_SOURCE_FILE);
  }
  return false;
}

}  // namespace

void CRKQueryManager::InvalidateCaches() {
  try {
    ClearCaches();
    if (m_engine) m_engine->EQAdd(kEventGroup, eEventCachesInvalidated, 0, 0, nullptr, nullptr, 0);
  } catch (...) {
    // Invalidation is best effort: a cache left full is only stale.
  }
}

bool CRKQueryManager::GetQueries(CRKQueryStack& stack) {
  if (!m_engine) return false;
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKQueryManager::GetQueries", __LINE__, RK_SOURCE_FILE);
  try {
    stack.Delete();
    stack.clear();
    VXSettingsStore* settings = m_engine->Settings();
    CRKMemFile file(false, 8192, 4096);
    if (settings && settings->IsOpen() && settings->GetFile(kQueryManagerQueriesKey, &file)) {
      file.Rewind();
      WORD version = 0;
      unsigned int count = 0;
      file >> version >> count;
      for (unsigned int i = 0; i < count; ++i) {
        auto query = std::make_unique<CRKQuery>(this);
        query->Load(&file, true);
        stack.push_back(query.release());
      }
    }
    // Without a stored set the stack stays empty: the default queries are
    // made where their filters are.
    return true;
  } catch (...) {
    return QueryManagerQueriesFailed(m_engine->Log(), __LINE__);
  }
}

bool CRKQueryManager::StoreQueries(CRKQueryStack& stack) {
  if (!m_engine) return false;
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKQueryManager::StoreQueries", __LINE__, RK_SOURCE_FILE);
  try {
    std::sort(stack.begin(), stack.end(),
              [](const CRKQuery* a, const CRKQuery* b) { return a->Name().Collate(b->Name()) < 0; });
    CRKMemFile file(false, 4096, 4096);
    file << kQueryManagerQueriesVersion << static_cast<unsigned int>(stack.size());
    for (CRKQuery* query : stack)
      if (!query->Store(&file, false)) return false;
    file.Rewind();
    VXSettingsStore* settings = m_engine->Settings();
    return settings && settings->IsOpen() && settings->SetFile(kQueryManagerQueriesKey, &file);
  } catch (...) {
    return QueryManagerQueriesFailed(m_engine->Log(), __LINE__);
  }
}

template <typename Change>
bool CRKQueryManager::ChangeStoredQueries(Change change) {
  // The write transaction comes before the lock, as everywhere in the
  // engine; it also keeps writers of other processes out between the read
  // and the write.
  CSQLiteTransaction transaction(&m_engine->DB(), false, u"CRKQueryManager::ChangeStoredQueries", __LINE__);
  if (!transaction.BeginTrans(false, false)) return false;
  CSingleLock lock(&m_storedQueriesLock, TRUE);
  CRKQueryStack stack;
  if (!GetQueries(stack)) return false;
  int stored = change(stack);
  if (stored < 0) return false;
  if (!StoreQueries(stack) || !transaction.Commit()) return false;
  return true;
}

bool CRKQueryManager::AddQuery(CRKQuery* query, ULONG caller) {
  if (!m_engine || !query) return false;
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKQueryManager::AddQuery", __LINE__, RK_SOURCE_FILE);
  try {
    CString id;
    const bool ok = ChangeStoredQueries([&](CRKQueryStack& stack) {
      VXGUID::GenerateGUID(query->ID());
      id = query->ID();
      auto copy = std::make_unique<CRKQuery>(this);
      *copy = *query;
      stack.push_back(copy.release());
      return 1;
    });
    if (!ok) return false;
    VXEvent event(SEventID{kEventGroup, eEventQueryAdded}, 0, 0, id, u"", nullptr, kQueryManagerQueriesPriority,
                  caller);
    m_engine->EQAdd(&event);
    return true;
  } catch (...) {
    return QueryManagerQueriesFailed(m_engine->Log(), __LINE__);
  }
}

bool CRKQueryManager::UpdateQuery(const CRKQuery* query, ULONG caller, EUpdateHint hint) {
  if (!m_engine || !query) return false;
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKQueryManager::UpdateQuery", __LINE__, RK_SOURCE_FILE);
  try {
    const CString id = query->ID();
    const bool ok = ChangeStoredQueries([&](CRKQueryStack& stack) {
      auto found = std::find_if(stack.begin(), stack.end(), [&](const CRKQuery* q) { return q->ID() == id; });
      if (found == stack.end()) return -1;
      **found = *query;
      return 1;
    });
    if (!ok) return false;
    VXEvent event(SEventID{kEventGroup, eEventQueryUpdated}, static_cast<UINT>(hint), 0, id, u"", nullptr,
                  kQueryManagerQueriesPriority, caller);
    m_engine->EQAdd(&event);
    return true;
  } catch (...) {
    return QueryManagerQueriesFailed(m_engine->Log(), __LINE__);
  }
}

bool CRKQueryManager::DeleteQuery(const CString& id, ULONG caller) {
  if (!m_engine) return false;
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKQueryManager::DeleteQuery", __LINE__, RK_SOURCE_FILE);
  try {
    const bool ok = ChangeStoredQueries([&](CRKQueryStack& stack) {
      auto found = std::find_if(stack.begin(), stack.end(), [&](const CRKQuery* q) { return q->ID() == id; });
      if (found != stack.end()) {
        delete *found;
        stack.erase(found);
      }
      return 1;
    });
    if (!ok) return false;
    VXEvent event(SEventID{kEventGroup, eEventQueryDeleted}, 0, 0, id, u"", nullptr, kQueryManagerQueriesPriority,
                  caller);
    m_engine->EQAdd(&event);
    return true;
  } catch (...) {
    return QueryManagerQueriesFailed(m_engine->Log(), __LINE__);
  }
}
