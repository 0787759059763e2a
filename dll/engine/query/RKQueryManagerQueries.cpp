// The stored queries ("filter.defs" of the database's settings) and the
// invalidation of the query caches.
#include <algorithm>
#include <memory>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXGUID.h"
#include "engine/core/RKEngine5.h"
#include "base/VXProperty.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryCollections.h"
#include "engine/query/RKQueryDateTime.h"
#include "engine/query/RKQueryRLI.h"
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

// Reads the stored set into `loaded`, which the caller's list becomes only
// when every record loaded: a set cut short is no smaller set, and what is
// built on it would be stored over the records that did not load. False,
// logged with the offset where the reading broke, when one does not load.
bool QueryManagerQueriesRead(CRKQueryManager* manager, CRKFile& file, CRKQueryStack& loaded, CTZLLogfile* log) {
  LONGLONG offset = 0;
  try {
    WORD version = 0;
    file >> version;
    file.GetFilePosition(offset);
    const DWORD count = file.ReadCount(CRKQuery::kMinRecordBytes);
    for (DWORD i = 0; i < count; ++i) {
      file.GetFilePosition(offset);
      auto query = std::make_unique<CRKQuery>(manager);
      // The query has logged why.
      if (!query->Load(&file, true)) break;
      loaded.push_back(query.release());
    }
    if (loaded.size() == count) return true;
  } catch (...) {
    QueryManagerQueriesFailed(log, __LINE__);
  }
  if (log) {
    CString text;
    text.Format(u"The stored queries (%s) do not load from offset %I64d on: the set is left as it is",
                kQueryManagerQueriesKey, static_cast<__int64>(offset));
    log->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
  }
  return false;
}

// One query of the default set: its name's engine option (with the text the
// engine registers for it), the filter it uses and what it changes there.
struct SQueryManagerDefault {
  int option;
  const char16_t* name;
  CRKQueryBase::EQueryID filter;
  std::vector<int> collections;  // collections filter: appended, included
  int collectionMode;            // collections filter: -1 keeps the mode
  std::vector<int> states;       // file-state filter: positions of the flags set
  int dateMode;                  // date filter
};

const std::vector<SQueryManagerDefault>& QueryManagerDefaults() {
  using Q = CRKQueryBase;
  static const std::vector<SQueryManagerDefault> defaults = {
      {7020, u"Bookmarked Files", Q::eQueryCols, {2}, -1, {}, 0},
      {7005, u"Hide rejected files", Q::eQueryAttr, {}, -1, {5}, 0},
      {7110, u"Pending Write-back", Q::eQueryAttr, {}, -1, {7, 6}, 0},
      {7000, u"Today", Q::eQueryDateTime, {}, -1, {}, 0},
      {7010, u"This Week", Q::eQueryDateTime, {}, -1, {}, 200},
      {7030, u"Rated 3 stars or better", Q::eQueryCols, {10003, 10004, 10005}, -1, {}, 0},
      {7040, u"Unrated Files", Q::eQueryCols, {10006}, -1, {}, 0},
      {7060, u"Rejected Files", Q::eQueryCols, {10007}, -1, {}, 0},
      {7050, u"Unlabeled Files", Q::eQueryCols, {11001}, -1, {}, 0},
      {7070, u"Pinned", Q::eQueryCols, {51, 52, 53}, 0, {}, 0},
      {7080, u"Dotted", Q::eQueryCols, {31, 32, 33}, -1, {}, 0},
      {7090, u"Hide Buddy Files", Q::eQueryAttr, {}, -1, {0}, 0},
      {7100, u"Offline Files", Q::eQueryAttr, {}, -1, {1}, 0},
  };
  return defaults;
}

// The file-state flags by their position in the filter's record.
void QueryManagerSetState(CRKQueryAttr::SParams& p, int position) {
  bool* const flags[] = {&p.Buddies,  &p.Offline,   &p.ReadOnly, &p.Versions, &p.StackElements,
                         &p.Rejected, &p.Match,     &p.PendingWB, &p.Masters, &p.NotStacked};
  if (position >= 0 && position < 10) *flags[position] = true;
}

// False when the query holds no such filter (it is then left out).
bool QueryManagerApplyDefault(CRKQuery& query, const SQueryManagerDefault& d) {
  CRKQueryBase* filter = query.GetQuery(d.filter);
  if (!filter) return false;
  query.EnableQuery(d.filter, true);
  switch (d.filter) {
    case CRKQueryBase::eQueryCols: {
      auto* cols = static_cast<CRKQueryCols*>(filter);
      CRKQueryCols::SParams p = cols->Params();
      if (d.collectionMode >= 0) p.Mode = d.collectionMode;
      for (int id : d.collections) p.Items.emplace_back(id, true);
      cols->SetParams(p);
      return true;
    }
    case CRKQueryBase::eQueryAttr: {
      auto* states = static_cast<CRKQueryAttr*>(filter);
      CRKQueryAttr::SParams p = states->Params();
      for (int position : d.states) QueryManagerSetState(p, position);
      states->SetParams(p);
      return true;
    }
    case CRKQueryBase::eQueryDateTime: {
      auto* date = static_cast<CRKQueryDateTime*>(filter);
      CRKQueryDateTime::SParams p = date->Params();
      p.Mode = d.dateMode;
      date->SetParams(p);
      return true;
    }
    default:
      return false;
  }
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
    VXSettingsStore* settings = m_engine->Settings();
    CRKMemFile file(false, 8192, 4096);
    if (!settings || !settings->IsOpen()) {
      stack.Delete();
      return true;
    }
    if (settings->GetFile(kQueryManagerQueriesKey, &file)) {
      file.Rewind();
      CRKQueryStack loaded;
      if (!QueryManagerQueriesRead(this, file, loaded, m_engine->Log())) return false;
      stack.Delete();
      stack.swap(loaded);
    } else {
      stack.Delete();
      // The first use of a database: the default set, stored sorted by name.
      for (const SQueryManagerDefault& d : QueryManagerDefaults()) {
        auto query = std::make_unique<CRKQuery>(this);
        const VXProperty* option = m_engine->VXPGetProperty(d.option);
        query->Name() = option ? option->GetString() : CString(d.name);
        if (!QueryManagerApplyDefault(*query, d)) continue;
        stack.push_back(query.release());
      }
      if (!StoreQueries(stack)) return false;
    }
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
