// Grouping the files of the catalogue by the values of one tag: the label
// collections, data-driven categories and the web services build their
// groups from it.
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"

namespace {

// The statement text; every part but the tag, the filter and the language
// is fixed, so nothing from outside reaches the text.
CString GroupByStatement(UINT flags, bool filter, bool lang) {
  const CString val = (flags & VXMetabase::eGroupByRawValue) ? u"rdata" : u"tdata";
  CString sql = u"SELECT {val},oid FROM md_tag_data WHERE tag_oid = ?1 ";
  if (flags & VXMetabase::eGroupBySkipEmpty) sql += u" AND IFNULL({val},'') <> '' ";
  if (filter) sql += (flags & VXMetabase::eGroupByLikeFilter) ? u" AND {val} LIKE ?2 " : u" AND {val} = ?2 ";
  if (lang) sql += u" AND IFNULL(lang,'') = ?3 ";
  if (flags & VXMetabase::eGroupByNumericAscending)
    sql += u"ORDER BY CAST({val} AS NUMERIC) ASC ";
  else if (flags & VXMetabase::eGroupByNumericDescending)
    sql += u"ORDER BY CAST({val} AS NUMERIC) DESC ";
  else if (flags & VXMetabase::eGroupByDescending)
    sql += u"ORDER BY {val} DESC ";
  else if (flags & VXMetabase::eGroupByRawAscending)
    sql += u"ORDER BY rdata ASC ";
  else if (flags & VXMetabase::eGroupByRawDescending)
    sql += u"ORDER BY rdata DESC ";
  else
    sql += u"ORDER BY {val} ASC ";
  sql += u", oid ASC";
  sql.Replace(u"{val}", val);
  return sql;
}

void GroupByClose(std::vector<VXMetabase::SGroupResultItem>& items, VXMetabase::SGroupResultItem& group,
                  CBitVector& files) {
  files.Convert(group.Oids);
  group.Count = static_cast<UINT>(group.Oids.size());
  group.Index = static_cast<UINT>(items.size()) + 1;
  items.push_back(std::move(group));
  group = VXMetabase::SGroupResultItem();
  files.Reset();
}

}  // namespace

bool VXMetabase::GroupBy(UINT tagOid, std::vector<SGroupResultItem>& items, UINT flags, LPCWSTR filter,
                         LPCWSTR lang) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::GroupBy", __LINE__, RK_SOURCE_FILE);
  items.clear();
  if (!m_db) return false;
  try {
    CRKSQLite::CStatement statement(m_db);
    if (statement.Prepare(GroupByStatement(flags, filter != nullptr, lang != nullptr)) != 0) return false;
    statement.BindInt(1, tagOid);
    if (filter)
      statement.BindString(2, filter);
    else
      statement.BindNull(2);
    if (lang)
      statement.BindString(3, lang);
    else
      statement.BindNull(3);
    SGroupResultItem group;
    CBitVector files;
    bool first = true;
    int step = statement.Step();
    for (; step == 100; step = statement.Step()) {
      const CString value = statement.GetString(0);
      if (!first && value.Compare(group.Value) != 0) GroupByClose(items, group, files);
      first = false;
      group.Value = value;
      files.Set(static_cast<UINT>(statement.GetInt(1)), 32);
    }
    // The last group, also the single empty one when no row came back.
    GroupByClose(items, group, files);
    return step == 101;
  } catch (const CRKException& e) {
    if (log) log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (...) {
    if (log) log->AddError(u"...", __LINE__, RK_SOURCE_FILE);
  }
  items.clear();
  return false;
}
