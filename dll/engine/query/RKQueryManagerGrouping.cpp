// Groupings: the distinct values of one metadata tag with the files that
// have each, computed by one statement and kept while the metadata has not
// changed since.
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

namespace {

bool QueryManagerGroupingGiven(LPCWSTR text) { return text && *text; }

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

bool CRKQueryManager::CalculateGroup(UINT tag, UINT flags, LPCWSTR value, LPCWSTR language, UINT limit, UINT* count) {
  if (!m_engine) return false;
  CTZLLogfile* log = m_engine->Log();
  CTZLogfileMethodTracker tracker(log, 10, u"CRKQueryManager::CalculateGroup", __LINE__, RK_SOURCE_FILE);
  try {
    SGrouping grouping;
    grouping.Tag = tag;
    const CString key = GetGroupCacheKey(tag, flags, value, language);
    VXMetabase& store = m_engine->Metabase();
    if (log->GetLogLevel() >= 50) {
      CString name;
      store.GetFormattedTagName(tag, 8, name);
      log->AddInformal(CString(u"    ") + name, 50, __LINE__, RK_SOURCE_FILE);
    }
    const bool raw = (flags & eGroupRaw) != 0;
    const CString column = raw ? u"rdata" : u"tdata";
    CString sort = raw ? u"IFNULL(rdata,tdata)" : u"tdata";
    if (flags & eGroupNumeric) {
      VXMetabase::STag definition;
      if (store.GetTag(tag, definition, nullptr, true) && definition.IsNumeric())
        sort = u"CAST(IFNULL(rdata,tdata) AS REAL)";
    }
    CString sql;
    sql.Format(count ? u"SELECT COUNT(DISTINCT %s) FROM md_tag_data WHERE tag_oid = ?1 "
                     : u"SELECT DISTINCT %s,oid FROM md_tag_data WHERE tag_oid = ?1 ",
               column.GetString());
    const bool hasValue = QueryManagerGroupingGiven(value);
    const bool hasLanguage = QueryManagerGroupingGiven(language);
    if (hasValue) sql += QueryManagerGroupingClause(flags, column);
    if (hasLanguage) sql += u" AND lang = ?3 ";
    CString order;
    order.Format((flags & eGroupDescending) ? u"ORDER BY %s DESC " : u"ORDER BY %s ASC ", sort.GetString());
    sql += order + u", oid ASC";
    if (!count && limit != 0) {
      CString rows;
      rows.Format(u" LIMIT %lu ", static_cast<ULONG>(limit));
      sql += rows;
    }

    // Read before the statement: a change made while it runs makes the
    // result stale at once.
    const ULONGLONG stamp = store.ChangeCount();
    CRKSQLite::CStatement statement(&m_engine->DB());
    if (statement.Prepare(sql) != 0) RKTHROW(10000, 0);
    statement.BindInt(1, tag);
    if (hasValue) statement.BindString(2, value);
    if (hasLanguage) statement.BindString(3, language);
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
      if (!(current.Value.IsEmpty() && (flags & eGroupNoEmpty))) grouping.Groups.push_back(std::move(current));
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
    grouping.Computed = grouping.LastUsed = COleDateTime::GetCurrentTime();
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
  if (!m_engine) return false;
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKQueryManager::GetGrouping", __LINE__, RK_SOURCE_FILE);
  const CString key = GetGroupCacheKey(tag, flags, value, language);
  {
    CSingleLock lock(&m_groupingLock, TRUE);
    out.Reset();
    auto cached = m_groupingCache.find(key);
    auto stamp = m_groupingStamps.find(key);
    if (cached != m_groupingCache.end() && stamp != m_groupingStamps.end() &&
        stamp->second == m_engine->Metabase().ChangeCount()) {
      cached->second.LastUsed = COleDateTime::GetCurrentTime();
      out = cached->second;
      return true;
    }
  }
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
    auto cached = m_groupingCache.find(key);
    auto stamp = m_groupingStamps.find(key);
    if (cached != m_groupingCache.end() && stamp != m_groupingStamps.end() &&
        stamp->second == m_engine->Metabase().ChangeCount()) {
      count = static_cast<UINT>(cached->second.Groups.size());
      return true;
    }
  }
  return CalculateGroup(tag, flags, value, language, 0, &count);
}
