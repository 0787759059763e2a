// Groupings: the distinct values of one metadata tag with the files that
// have each, computed by one statement and kept while the metadata has not
// changed since; as sets per value (GetGrouping) or as id lists read in one
// pass for callers that count (GetGroupFiles).
#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/query/RKQueryManager.h"
#include "sq/RKSQLite.h"
#include "win32/AfxMt.h"
#include "win32/ScopeExit.h"

namespace {

bool QueryManagerGroupingGiven(LPCWSTR text) { return text && *text; }

void QueryManagerGroupingBind(CRKSQLite::CStatement& statement, UINT tag, LPCWSTR value, LPCWSTR language) {
  statement.BindInt(1, tag);
  if (QueryManagerGroupingGiven(value)) statement.BindString(2, value);
  if (QueryManagerGroupingGiven(language)) statement.BindString(3, language);
}

// A cached entry of either form answers while the metadata's change count
// is the one read before its statement ran.
template <typename Cache>
typename Cache::const_iterator QueryManagerGroupingCurrent(const Cache& cache,
                                                           const std::map<CString, ULONGLONG>& stamps,
                                                           const CString& key, ULONGLONG changeCount) {
  auto cached = cache.find(key);
  auto stamp = stamps.find(key);
  if (cached == cache.end() || stamp == stamps.end() || stamp->second != changeCount) return cache.end();
  return cached;
}

// The page cache of the calling thread's connection, in KiB as a negative
// cache_size gives it; 0 when it cannot be read.
__int64 QueryManagerGroupingCacheSize(CRKSQLite& db) {
  CRKSQLite::CStatement read(&db);
  if (read.Prepare(u"PRAGMA cache_size") != 0 || read.Execute(true) != 100) return 0;
  return read.GetInt(0);
}

// The current entry of either cache, shared into out; false without one.
template <typename Cache, typename Shared>
bool QueryManagerGroupingTake(CCriticalSection& lock, const Cache& cache, const std::map<CString, ULONGLONG>& stamps,
                              const CString& key, const VXMetabase& store, Shared& out) {
  CSingleLock held(&lock, TRUE);
  auto cached = QueryManagerGroupingCurrent(cache, stamps, key, store.ChangeCount());
  if (cached == cache.end()) return false;
  out = cached->second;
  return true;
}

// The filter clause of the first flag present in this order; equality without one.
CString QueryManagerGroupingClause(UINT flags, const CString& column) {
  struct SClause {
    UINT flag;
    const char16_t* format;
  };
  static const SClause kClauses[] = {
      {CRKQueryManager::eGroupLike, u" AND %s LIKE ?2 "},
      {CRKQueryManager::eGroupRegExp, u" AND vxregexp(?2,%s) "},
      {CRKQueryManager::eGroupLess, u" AND %s < ?2 "},
      {CRKQueryManager::eGroupLessOrEqual, u" AND %s <= ?2 "},
      {CRKQueryManager::eGroupGreater, u" AND %s > ?2 "},
      {CRKQueryManager::eGroupGreaterOrEqual, u" AND %s >= ?2 "},
  };
  const char16_t* format = u" AND %s = ?2 ";
  for (const SClause& clause : kClauses) {
    if (!(flags & clause.flag)) continue;
    format = clause.format;
    break;
  }
  CString text;
  text.Format(format, column.GetString());
  return text;
}

}  // namespace

CString CRKQueryManager::GetGroupCacheKey(UINT tag, UINT flags, LPCWSTR value, LPCWSTR language) {
  CString key;
  key.Format(u"%lu.%lu", static_cast<ULONG>(tag), static_cast<ULONG>(flags));
  // The lengths keep a value and a language apart however they are split.
  if (QueryManagerGroupingGiven(value)) {
    const CString text(value);
    CString part;
    part.Format(u".v%d:", text.GetLength());
    key += part + text;
  }
  if (QueryManagerGroupingGiven(language)) {
    const CString text(language);
    CString part;
    part.Format(u".l%d:", text.GetLength());
    key += part + text;
  }
  return key;
}

UINT CRKQueryManager::SGroupFiles::CountInScope(size_t index, const CBitVector& scope) const {
  UINT count = 0;
  for (UINT at = Starts[index]; at < Starts[index + 1]; ++at) count += scope.Test(Files[at]) ? 1 : 0;
  return count;
}

CString CRKQueryManager::GroupingStatementText(UINT tag, UINT flags, LPCWSTR value, LPCWSTR language, UINT limit,
                                               EGroupingStatement form) {
  const bool raw = (flags & eGroupRaw) != 0;
  const CString column = raw ? u"rdata" : u"tdata";
  CString sort = raw ? u"IFNULL(rdata,tdata)" : u"tdata";
  if (flags & eGroupNumeric) {
    VXMetabase::STag definition;
    if (m_engine->Metabase().GetTag(tag, definition, nullptr, true) && definition.IsNumeric())
      sort = u"CAST(IFNULL(rdata,tdata) AS REAL)";
  }
  static const char16_t* const kSelects[] = {u"SELECT COUNT(DISTINCT %s) ", u"SELECT DISTINCT %s,oid ",
                                             u"SELECT %s,oid "};
  CString sql;
  sql.Format(kSelects[form], column.GetString());
  sql += u"FROM md_tag_data WHERE tag_oid = ?1 ";
  if (QueryManagerGroupingGiven(value)) sql += QueryManagerGroupingClause(flags, column);
  if (QueryManagerGroupingGiven(language)) sql += u" AND lang = ?3 ";
  const char16_t* direction = (flags & eGroupDescending) ? u"DESC" : u"ASC";
  CString order;
  order.Format(u"ORDER BY %s %s ", sort.GetString(), direction);
  // Values whose sort keys are equal ("1" and "1.0" as numbers) stay apart
  // by their text, so that each value's rows come together.
  CString within;
  if (form == eGroupingLists && sort != column) within.Format(u", %s %s", column.GetString(), direction);
  sql += order + (form == eGroupingLists ? within : CString(u", oid ASC"));
  if (form == eGroupingSets && limit != 0) {
    CString rows;
    rows.Format(u" LIMIT %lu ", static_cast<ULONG>(limit));
    sql += rows;
  }
  return sql;
}

bool CRKQueryManager::CalculateGroup(UINT tag, UINT flags, LPCWSTR value, LPCWSTR language, UINT limit, UINT* count) {
  if (!m_engine) return false;
  CTZLLogfile* log = m_engine->Log();
  CTZLogfileMethodTracker tracker(log, 10, u"CRKQueryManager::CalculateGroup", __LINE__, RK_SOURCE_FILE);
  try {
    auto grouping = std::make_shared<SGrouping>();
    grouping->Tag = tag;
    const CString key = GetGroupCacheKey(tag, flags, value, language);
    VXMetabase& store = m_engine->Metabase();
    if (log->GetLogLevel() >= 50) {
      CString name;
      store.GetFormattedTagName(tag, 8, name);
      log->AddInformal(CString(u"    ") + name, 50, __LINE__, RK_SOURCE_FILE);
    }
    const CString sql =
        GroupingStatementText(tag, flags, value, language, limit, count ? eGroupingCount : eGroupingSets);
    // Read before the statement: a change made while it runs makes the
    // result stale at once.
    const ULONGLONG stamp = store.ChangeCount();
    CRKSQLite::CStatement statement(&m_engine->DB());
    if (statement.Prepare(sql) != 0) RKTHROW(10000, 0);
    QueryManagerGroupingBind(statement, tag, value, language);
    int step = statement.Execute(true);
    if (count) {
      *count = 0;
      if (step == 100) *count = static_cast<UINT>(statement.GetInt(0));
      else if (step != 0 && step != 101) RKTHROW(10000, 0);
      m_engine->EQAdd(kEventGroup, eEventCachesInvalidated, 0, 0, nullptr, nullptr, 0);
      return true;
    }
    SGroupEntry current;
    bool started = false;
    auto finish = [&] {
      if (!started) return;
      if (!(current.Value.IsEmpty() && (flags & eGroupNoEmpty))) grouping->Groups.push_back(std::move(current));
      current = SGroupEntry();
    };
    for (; step == 100; step = statement.Step(true)) {
      const CString text = statement.GetString(0);
      const UINT file = static_cast<UINT>(statement.GetInt(1));
      if (!started || text != current.Value) {
        finish();
        current.Value = text;
        started = true;
      }
      current.Files.Set(file, 32);
    }
    // Execute ends with 0 when there is no row, Step with 101 after the last.
    if (step != 0 && step != 101) RKTHROW(10000, 0);
    finish();
    grouping->Computed = grouping->LastUsed = COleDateTime::GetCurrentTime();
    {
      CSingleLock lock(&m_groupingLock, TRUE);
      m_groupingCache[key] = std::move(grouping);
      m_groupingStamps[key] = stamp;
    }
    m_engine->EQAdd(kEventGroup, eEventCachesInvalidated, 0, 0, nullptr, nullptr, 0);
    return true;
  } catch (...) {
    log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool CRKQueryManager::GetGrouping(UINT tag, SGrouping& out, UINT flags, LPCWSTR value, LPCWSTR language,
                                  UINT limit) {
  out.Reset();
  std::shared_ptr<const SGrouping> shared;
  if (!GetGrouping(tag, shared, flags, value, language, limit)) return false;
  out = *shared;
  out.LastUsed = COleDateTime::GetCurrentTime();
  return true;
}

bool CRKQueryManager::GetGrouping(UINT tag, std::shared_ptr<const SGrouping>& out, UINT flags, LPCWSTR value,
                                  LPCWSTR language, UINT limit) {
  out.reset();
  if (!m_engine) return false;
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKQueryManager::GetGrouping", __LINE__, RK_SOURCE_FILE);
  const CString key = GetGroupCacheKey(tag, flags, value, language);
  if (QueryManagerGroupingTake(m_groupingLock, m_groupingCache, m_groupingStamps, key, m_engine->Metabase(), out))
    return true;
  CalculateGroup(tag, flags, value, language, limit, nullptr);
  CSingleLock lock(&m_groupingLock, TRUE);
  auto cached = m_groupingCache.find(key);
  if (cached == m_groupingCache.end()) return false;
  out = cached->second;
  return true;
}

bool CRKQueryManager::CalcGrouping(UINT& count, UINT tag, UINT flags, LPCWSTR value, LPCWSTR language) {
  if (!m_engine) return false;
  const CString key = GetGroupCacheKey(tag, flags, value, language);
  {
    CSingleLock lock(&m_groupingLock, TRUE);
    count = 0;
    const ULONGLONG changes = m_engine->Metabase().ChangeCount();
    auto cached = QueryManagerGroupingCurrent(m_groupingCache, m_groupingStamps, key, changes);
    if (cached != m_groupingCache.end()) {
      count = static_cast<UINT>(cached->second->Groups.size());
      return true;
    }
    auto listed = QueryManagerGroupingCurrent(m_groupFilesCache, m_groupFilesStamps, key, changes);
    if (listed != m_groupFilesCache.end()) {
      count = listed->second->ValueCount;
      return true;
    }
  }
  return CalculateGroup(tag, flags, value, language, 0, &count);
}

// ---- the file lists

bool CRKQueryManager::GetGroupFiles(UINT tag, std::shared_ptr<const SGroupFiles>& out, UINT flags, LPCWSTR value,
                                    LPCWSTR language, UINT maxValues) {
  out.reset();
  if (!m_engine) return false;
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKQueryManager::GetGroupFiles", __LINE__, RK_SOURCE_FILE);
  const CString key = GetGroupCacheKey(tag, flags, value, language);
  if (QueryManagerGroupingTake(m_groupingLock, m_groupFilesCache, m_groupFilesStamps, key, m_engine->Metabase(), out))
    return true;
  // Read before the statement: a change made while it runs makes the
  // result stale at once.
  const ULONGLONG stamp = m_engine->Metabase().ChangeCount();
  auto lists = std::make_shared<SGroupFiles>();
  if (!ReadGroupFiles(tag, flags, value, language, maxValues, *lists)) return false;
  if (lists->ValueCount == lists->Size()) {
    CSingleLock lock(&m_groupingLock, TRUE);
    m_groupFilesCache[key] = lists;
    m_groupFilesStamps[key] = stamp;
  }
  out = std::move(lists);
  m_engine->EQAdd(kEventGroup, eEventCachesInvalidated, 0, 0, nullptr, nullptr, 0);
  return true;
}

// The rows come in value order: a value ends where the text changes. Its
// files are put in order and counted once as the value ends.
bool CRKQueryManager::ReadGroupFiles(UINT tag, UINT flags, LPCWSTR value, LPCWSTR language, UINT maxValues,
                                     SGroupFiles& out) {
  CTZLLogfile* log = m_engine->Log();
  try {
    out.Tag = tag;
    // The pass sorts all of the tag's rows: with room for them in memory
    // the database sorts without spilling into temporary files. The
    // connection's own size comes back whatever happens.
    CRKSQLite& db = m_engine->DB();
    const __int64 pages = QueryManagerGroupingCacheSize(db);
    if (pages != 0) db.Execute(u"PRAGMA cache_size = -65536", true);
    auto restore = plat::MakeScopeExit([&] {
      if (pages == 0) return;
      CString back;
      back.Format(u"PRAGMA cache_size = %I64d", pages);
      db.Execute(back, true);
    });
    CRKSQLite::CStatement statement(&db);
    if (statement.Prepare(GroupingStatementText(tag, flags, value, language, 0, eGroupingLists)) != 0)
      RKTHROW(10000, 0);
    QueryManagerGroupingBind(statement, tag, value, language);
    const bool noEmpty = (flags & eGroupNoEmpty) != 0;
    const auto kept = [&] { return maxValues == 0 || out.ValueCount <= maxValues; };
    const auto finish = [&] {
      if (out.Starts.size() > out.Values.size()) return;
      auto first = out.Files.begin() + out.Starts.back();
      std::sort(first, out.Files.end());
      out.Files.erase(std::unique(first, out.Files.end()), out.Files.end());
      out.Starts.push_back(static_cast<UINT>(out.Files.size()));
    };
    CString current;
    bool started = false, skipping = false;
    int step = statement.Execute(true);
    for (; step == 100; step = statement.Step(true)) {
      // Only a new value's text is copied.
      const std::u16string_view text = statement.GetStringView(0);
      if (!started || text != current.view()) {
        if (kept()) finish();
        started = true;
        current = CString(text);
        skipping = noEmpty && current.IsEmpty();
        if (skipping) continue;
        ++out.ValueCount;
        if (kept()) out.Values.push_back(current);
      }
      if (!skipping && kept()) out.Files.push_back(static_cast<UINT>(statement.GetInt(1)));
    }
    // Execute ends with 0 when there is no row, Step with 101 after the last.
    if (step != 0 && step != 101) RKTHROW(10000, 0);
    if (!kept()) {
      out.Values.clear();
      out.Starts.assign(1, 0);
      out.Files.clear();
    } else {
      finish();
    }
    return true;
  } catch (...) {
    log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}
