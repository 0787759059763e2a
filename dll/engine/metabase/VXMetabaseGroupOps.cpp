// Keyword categories kept in step with the keywords in the files' metadata:
// a file assigned to a category below the keywords root carries the
// category's keyword path as a hierarchical keyword, and renaming, moving or
// removing categories changes the keyword rows of their files. Also the
// count of files per value of a tag, beside GroupBy.
//
// Keyword paths are category names, typed by users or read out of files:
// they reach the statements only as bound values, never as SQL text.
#include <algorithm>
#include <map>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKFileSetDifference.h"
#include "engine/catalog/RKGroup5.h"
#include "engine/catalog/VXDataGrouper.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "sq/RKSQLite.h"
#include "win32/ScopeExit.h"

namespace {

constexpr DWORD kGroupOpsSuccess = 10001;
constexpr UINT kGroupOpsEventGroup = 10000;
constexpr UINT kGroupOpsEventAssigned = 660;
constexpr UINT kGroupOpsEventRemoved = 665;
constexpr UINT kGroupOpsRowFlags = 2;
constexpr DWORD kGroupOpsSkippedInPath = 0x10000;
constexpr int kGroupOpsOptHierarchyMode = 160;

bool GroupOpsRun(CRKSQLite::CStatement& statement) {
  const int result = statement.Execute();
  return result == 0 || result == 101;
}

// A statement whose text holds an id list; false when it does not prepare.
bool GroupOpsPrepare(CRKSQLite::CStatement& statement, const CString& sql) { return statement.Prepare(sql) == 0; }

std::vector<UINT> GroupOpsIds(const CBitVector& files) {
  std::vector<UINT> ids;
  files.Convert(ids);
  return ids;
}

CBitVector GroupOpsMinus(const CBitVector& files, const CBitVector& removed) {
  CBitVector result(files);
  rk::SubtractFiles(result, removed);
  return result;
}

// Whether keyword rows are matched without regard to case: the keyword
// categories keep the case of keywords only while the first level of the
// keywords root's definition normalises nothing, as the keyword index reads
// it. False when the definition cannot be read.
bool GroupOpsKeywordsIgnoreCase(CRKEngine5* engine, bool& ignoreCase) {
  ignoreCase = true;
  VXDataGrouperManager* manager = engine ? engine->DataGrouperManager() : nullptr;
  if (!manager) return false;
  VXDataGrouper::SData data;
  if (!manager->GetGroupData(engine->GetKeywordsGroupOid(), data)) return false;
  ignoreCase = data.levels.empty() || data.levels.front().normalize != VXDataGrouper::SLevel::eNormNone;
  return true;
}

// The database's own upper-casing, so that both sides of a comparison follow one rule.
bool GroupOpsUpper(CRKSQLite* db, const CString& text, CString& upper) {
  CRKSQLite::CStatement statement(db);
  if (statement.Prepare(u"SELECT vxsql_StrUpper(?1)") != 0) return false;
  statement.BindString(1, text.GetString());
  if (statement.Step() != 100) return false;
  upper = statement.GetString(0);
  return true;
}

// The file's flat keyword tags rewritten from all its hierarchical keywords
// and stored, the file then pending write-back.
bool GroupOpsPromote(VXMetabase& store, UINT fileId) {
  CRKEngine5* engine = store.Engine();
  const VXProperty* property = engine ? engine->VXPGetProperty(kGroupOpsOptHierarchyMode) : nullptr;
  const auto mode = property && !property->IsNull() ? static_cast<VXMetabase::EKWHierarchyMode>(property->GetInt())
                                                    : VXMetabase::eKWHAllLevels;
  VXMetabase::CTagValues values(&store);
  if (!store.GetFileValues(fileId, values, nullptr, nullptr, false)) return false;
  store.PromoteKeywords(fileId, values, 0, mode, true);
  return store.SetFileValues(fileId, values, VXMetabase::eSFVPending, 0);
}

// Stops at the first file that fails.
bool GroupOpsPromote(VXMetabase& store, const std::vector<UINT>& fileIds) {
  for (UINT fileId : fileIds)
    if (!GroupOpsPromote(store, fileId)) return false;
  return true;
}

}  // namespace

// ---- grouping by tag values

bool VXMetabase::GroupByAndCount(UINT tagOid, std::vector<SGroupResultItem>& items, UINT flags, LPCWSTR filter,
                                 LPCWSTR lang) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::GroupByAndCount", __LINE__, RK_SOURCE_FILE);
  items.clear();
  if (!m_db) return false;
  const bool done = rk::GuardedStep(log, __LINE__, [&] {
    const CString val = (flags & eGroupByRawValue) ? u"rdata" : u"tdata";
    CString sql = u"SELECT {val},count(oid) FROM md_tag_data WHERE tag_oid = ?1 ";
    if (filter) sql += (flags & eGroupByLikeFilter) ? u" AND {val} LIKE ?2 " : u" AND {val} = ?2 ";
    if (lang) sql += u" AND IFNULL(lang,'') = ?3 ";
    sql += u"GROUP BY {val} ";
    if (flags & eGroupByDescending)
      sql += u"ORDER BY {val} DESC ";
    else if (flags & eGroupByCountAscending)
      sql += u"ORDER BY count(oid) ASC ";
    else if (flags & eGroupByCountDescending)
      sql += u"ORDER BY count(oid) DESC ";
    else
      sql += u"ORDER BY {val} ASC ";
    sql.Replace(u"{val}", val);
    CRKSQLite::CStatement statement(m_db);
    if (statement.Prepare(sql) != 0) return false;
    statement.BindInt(1, tagOid);
    if (filter)
      statement.BindString(2, filter);
    else
      statement.BindNull(2);
    if (lang)
      statement.BindString(3, lang);
    else
      statement.BindNull(3);
    int step = statement.Step();
    for (; step == 100; step = statement.Step()) {
      SGroupResultItem item;
      item.Index = static_cast<UINT>(items.size()) + 1;
      item.Value = statement.GetString(0);
      item.Count = static_cast<UINT>(statement.GetInt(1));
      items.push_back(std::move(item));
    }
    return step == 101;
  });
  if (!done) items.clear();
  return done;
}

// ---- keyword paths

bool VXMetabase::GroupPath(const CRKGroup5& group, CString& path) {
  path = group.Name();
  if (!m_engine) return false;
  UINT parent = group.Parent();
  if (parent == 0) return false;
  const CString separator = PathSepChar();
  // A parent met twice is a loop in a damaged tree: no path comes of it.
  CBitVector seen;
  seen.Set(group.Oid(), 32);
  while (true) {
    if (seen.Test(parent)) return false;
    seen.Set(parent, 32);
    CRKGroup5 ancestor;
    if (m_engine->GetGroup(parent, &ancestor) != kGroupOpsSuccess) return false;
    if (ancestor.Parent() == 0) return true;
    if (!(ancestor.Flags() & kGroupOpsSkippedInPath)) {
      if (!path.IsEmpty()) path = separator + path;
      path = ancestor.Name() + path;
    }
    parent = ancestor.Parent();
  }
}

bool VXMetabase::GroupPath(UINT groupId, CString& path) {
  if (!m_engine) return false;
  CRKGroup5 group;
  if (m_engine->GetGroup(groupId, &group) != kGroupOpsSuccess) return false;
  return GroupPath(group, path);
}

// ---- assigning and unassigning one category

bool VXMetabase::GroupOperation(UINT groupId, const std::vector<UINT>& files, EGroupOperation operation,
                                const CBitVector* oldFiles) {
  if (!m_groupOperation.load()) return true;
  return GroupOperation(groupId, CBitVector(files), operation, oldFiles);
}

bool VXMetabase::GroupOperation(UINT groupId, const CBitVector& files, EGroupOperation operation,
                                const CBitVector* oldFiles) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 50, u"VXMetabase::GroupOperation", __LINE__, RK_SOURCE_FILE);
  if (!m_groupOperation.load()) return true;
  return rk::GuardedStep(log, __LINE__, [&] {
    ValueCacheRemove(files);
    // Again after the transaction (declared before it, it goes after it): a
    // read begun between the two still saw the old rows and must not keep them.
    const auto again = plat::MakeScopeExit([this, &files] { ValueCacheRemove(files); });
    if (!m_db || !m_engine) return false;
    CSQLiteTransaction transaction(m_db, false, u"VXMetabase::GroupOperation", __LINE__);
    if (!transaction.BeginTrans()) return false;
    bool ignoreCase = true;
    if (!GroupOpsKeywordsIgnoreCase(m_engine, ignoreCase)) return false;
    CString path;
    if (!GroupPath(groupId, path)) return false;
    CString key = path;
    if (ignoreCase && !GroupOpsUpper(m_db, path, key)) return false;
    const UINT keywordsTag = GetTagOid(mbslot::kHierarchicalKeywords);
    if (keywordsTag == 0) return false;
    const std::vector<UINT> ids = GroupOpsIds(files);
    const CString idList = CRKSQLite::OidListToCSVString(ids);
    const CString lookup = ignoreCase ? u" vxsql_StrUpper(tdata) = ?2 " : u" tdata = ?2 ";

    bool result = true;
    switch (operation) {
      case eGroupAssign: {
        if (ids.empty()) break;
        // The keyword goes first, so that no file carries it twice.
        CRKSQLite::CStatement remove(m_db);
        result = GroupOpsPrepare(remove, u"DELETE FROM md_tag_data WHERE oid IN (" + idList +
                                             u") AND tag_oid = ?1 AND " + lookup);
        if (result) {
          remove.BindInt(1, keywordsTag);
          remove.BindString(2, key.GetString());
          result = GroupOpsRun(remove);
        }
        // Only files the catalogue holds get it.
        CRKSQLite::CStatement insert(m_db);
        result = result && GroupOpsPrepare(insert, u"INSERT INTO md_tag_data (oid,tag_oid,tdata,lang,flags) "
                                                   u"SELECT DISTINCT oid,?1,?2,NULL,?3 FROM b4trkc3 c WHERE c.oid IN (" +
                                                       idList + u") ");
        if (result) {
          insert.BindInt(1, keywordsTag);
          insert.BindString(2, path.GetString());
          insert.BindInt(3, kGroupOpsRowFlags);
          result = GroupOpsRun(insert);
        }
        if (result && oldFiles) {
          const std::vector<UINT> added = GroupOpsIds(GroupOpsMinus(files, *oldFiles));
          if (!added.empty()) m_engine->SetFilePending(added, true);
        }
        break;
      }
      case eGroupUnassign: {
        if (ids.empty()) break;
        CRKSQLite::CStatement remove(m_db);
        result = GroupOpsPrepare(remove, u"DELETE FROM md_tag_data WHERE tag_oid = ?1 AND oid in (" + idList + u") AND " +
                                             lookup);
        if (result) {
          remove.BindInt(1, keywordsTag);
          remove.BindString(2, key.GetString());
          result = GroupOpsRun(remove);
        }
        if (result) result = UpdateWriteBackTable(ids, keywordsTag, m_langID.GetString(), 0);
        if (result) m_engine->SetFilePending(ids, true);
        break;
      }
      case eGroupSynchronize: {
        const CBitVector none;
        const CBitVector& before = oldFiles ? *oldFiles : none;
        const CBitVector added = GroupOpsMinus(files, before);
        const CBitVector removed = GroupOpsMinus(before, files);
        if (!added.IsEmpty()) result = GroupOperation(groupId, added, eGroupAssign, nullptr);
        if (result && !removed.IsEmpty()) result = GroupOperation(groupId, removed, eGroupUnassign, nullptr);
        break;
      }
      default:
        return false;
    }
    if (!result) return false;
    if (!GroupOpsPromote(*this, ids)) return false;
    if (!transaction.Commit()) return false;
    m_engine->EQAdd(kGroupOpsEventGroup, kGroupOpsEventAssigned + static_cast<UINT>(operation), groupId, 0, nullptr,
                    nullptr, 0);
    m_engine->UpdateQueue().SignalQueue(CRKEngineUpdateQueue::eMetaWrite);
    return true;
  });
}

// ---- renaming keywords

bool VXMetabase::GroupOperation(const std::map<UINT, SGroupOperationPair>& pairs, bool add) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 50, u"VXMetabase::GroupOperation", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    ValueCacheRemove(0u);
    // Again after the transaction, as above.
    const auto again = plat::MakeScopeExit([this] { ValueCacheRemove(0u); });
    if (!m_db || !m_engine) return false;
    CSQLiteTransaction transaction(m_db, false, u"VXMetabase::GroupOperation", __LINE__);
    // Nothing was renamed: saying so lets a caller undo the category change it made.
    if (!transaction.BeginTrans()) return false;
    bool result = true;
    for (const auto& [groupId, pair] : pairs) {
      CRKGroup5 group;
      if (m_engine->GetGroup(groupId, &group) != kGroupOpsSuccess) continue;
      const std::vector<UINT> files = GroupOpsIds(group.Files());
      if (files.empty()) continue;
      result = add ? KeywordAdd(files, pair.newKeyword, true)
                   : KeywordSwap(files, pair.oldKeyword, pair.newKeyword.GetString(), true);
      if (!result) return false;
    }
    return transaction.Commit();
  });
}

bool VXMetabase::KeywordAdd(const std::vector<UINT>& fileIds, const CString& keyword, bool promote) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 50, u"VXMetabase::KeywordAdd", __LINE__, RK_SOURCE_FILE);
  if (keyword.IsEmpty()) return true;
  return rk::GuardedStep(log, __LINE__, [&] {
    ValueCacheRemove(fileIds);
    // Again after the transaction, as above.
    const auto again = plat::MakeScopeExit([this, &fileIds] { ValueCacheRemove(fileIds); });
    if (!m_db) return false;
    CSQLiteTransaction transaction(m_db, false, u"VXMetabase::KeywordAdd", __LINE__);
    if (!transaction.BeginTrans()) return false;
    const UINT keywordsTag = GetTagOid(mbslot::kHierarchicalKeywords);
    if (keywordsTag == 0) return false;
    if (!fileIds.empty()) {
      CRKSQLite::CStatement insert(m_db);
      if (!GroupOpsPrepare(insert, u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) "
                                   u"SELECT DISTINCT oid,?1,?3,NULL,NULL,?2 FROM md_tag_data d WHERE oid IN (" +
                                       CRKSQLite::OidListToCSVString(fileIds) +
                                       u") AND NOT EXISTS ( SELECT oid FROM md_tag_data WHERE oid = d.oid AND "
                                       u"tag_oid = ?1 AND tdata = ?3)"))
        return false;
      insert.BindInt(1, keywordsTag);
      insert.BindInt(2, kGroupOpsRowFlags);
      insert.BindString(3, keyword.GetString());
      if (!GroupOpsRun(insert)) return false;
    }
    if (promote && !GroupOpsPromote(*this, fileIds)) return false;
    if (!transaction.Commit()) return false;
    UpdateWriteBackFiles(fileIds, true);
    return true;
  });
}

bool VXMetabase::KeywordSwap(const std::vector<UINT>& fileIds, const CString& oldKeyword, LPCWSTR newKeyword,
                             bool promote) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 50, u"VXMetabase::KeywordSwap", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    ValueCacheRemove(fileIds);
    // Again after the transaction, as above.
    const auto again = plat::MakeScopeExit([this, &fileIds] { ValueCacheRemove(fileIds); });
    if (!m_db) return false;
    CSQLiteTransaction transaction(m_db, false, u"VXMetabase::KeywordSwap", __LINE__);
    if (!transaction.BeginTrans()) return false;
    const UINT keywordsTag = GetTagOid(mbslot::kHierarchicalKeywords);
    if (keywordsTag == 0) return false;
    // The new keyword comes before the old one goes: a file whose only row
    // is the old keyword still counts as a file with metadata.
    const CString added = newKeyword ? CString(newKeyword) : CString();
    if (added == oldKeyword) {
      if (promote && !GroupOpsPromote(*this, fileIds)) return false;
      return transaction.Commit();
    }
    if (!added.IsEmpty() && !KeywordAdd(fileIds, added, false)) return false;
    if (!fileIds.empty()) {
      CRKSQLite::CStatement remove(m_db);
      if (!GroupOpsPrepare(remove, u"DELETE FROM md_tag_data WHERE tag_oid = ?1 AND oid IN (" +
                                       CRKSQLite::OidListToCSVString(fileIds) + u") AND tdata = ?2"))
        return false;
      remove.BindInt(1, keywordsTag);
      remove.BindString(2, oldKeyword.GetString());
      if (!GroupOpsRun(remove)) return false;
    }
    if (promote && !GroupOpsPromote(*this, fileIds)) return false;
    if (!transaction.Commit()) return false;
    UpdateWriteBackFiles(fileIds, true);
    return true;
  });
}

// ---- copying keywords between files

bool VXMetabase::GroupCopyKeywords(UINT sourceId, const std::vector<UINT>& targetIds, bool add) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 50, u"VXMetabase::GroupCopyKeywords", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    ValueCacheRemove(targetIds);
    // Again after the transaction, as above.
    const auto again = plat::MakeScopeExit([this, &targetIds] { ValueCacheRemove(targetIds); });
    if (!m_db) return false;
    CSQLiteTransaction transaction(m_db, false, u"VXMetabase::GroupCopyKeywords", __LINE__);
    if (!transaction.BeginTrans()) return false;
    CTagValues source(this);
    if (!GetFileValues(sourceId, source, nullptr, nullptr, false)) return false;
    const UINT tags[] = {GetTagOid(mbslot::kHierarchicalKeywords), GetTagOid(mbslot::kIPTCKeywords),
                         GetTagOid(mbslot::kSubject), GetTagOid(mbslot::kPDFKeywords)};
    auto texts = [](const std::vector<STagValue>& values) {
      std::vector<CString> out;
      for (const STagValue& value : values) out.push_back(value.value.LangID() + u"\x1F" + value.value.Value());
      std::sort(out.begin(), out.end());
      return out;
    };
    for (UINT targetId : targetIds) {
      if (targetId == sourceId) continue;
      CTagValues target(this);
      if (!GetFileValues(targetId, target, nullptr, nullptr, false)) return false;
      bool differs = false;
      for (UINT tag : tags) {
        if (tag == 0) continue;
        std::vector<STagValue> before, from;
        target.GetValue(tag, before);
        source.GetValue(tag, from);
        if (texts(before) == texts(from)) continue;
        differs = true;
        // An empty source empties the target's tag too, unless the target keeps its own.
        if (from.empty() && !add)
          target.SetValue(tag, before, eValueDelete, false, false);
        else
          target.SetValue(tag, from, eValueUpdate, add, false);
      }
      if (differs && !SetFileValues(targetId, target, eSFVPending, 0)) return false;
    }
    return transaction.Commit();
  });
}

// ---- removing a category's keywords

bool VXMetabase::GroupRemove(UINT groupId) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 50, u"VXMetabase::GroupRemove", __LINE__, RK_SOURCE_FILE);
  if (!m_groupOperation.load()) return true;
  return rk::GuardedStep(log, __LINE__, [&] {
    ValueCacheRemove(0u);
    // Again after the transaction, as above.
    const auto again = plat::MakeScopeExit([this] { ValueCacheRemove(0u); });
    if (!m_db || !m_engine) return false;
    CSQLiteTransaction transaction(m_db, false, u"VXMetabase::GroupRemove", __LINE__);
    if (!transaction.BeginTrans()) return false;
    bool ignoreCase = true;
    if (!GroupOpsKeywordsIgnoreCase(m_engine, ignoreCase)) return false;
    const UINT keywordsTag = GetTagOid(mbslot::kHierarchicalKeywords);
    if (keywordsTag == 0) return false;
    std::vector<UINT> groups;
    if (m_engine->GetGroupChildrenRecursive(groupId, groups) != kGroupOpsSuccess) return false;
    groups.push_back(groupId);

    const CString lookup = ignoreCase ? u" AND vxsql_StrUpper(tdata) = ?2 " : u" AND tdata = ?2 ";
    CRKSQLite::CStatement remove(m_db);
    if (remove.Prepare(u"DELETE FROM md_tag_data WHERE tag_oid = ?1 " + lookup) != 0) return false;
    // The files that carry the keyword without being assigned lose it too,
    // and must have it taken out of the files on disk as well.
    CRKSQLite::CStatement carriers(m_db);
    if (carriers.Prepare(u"SELECT DISTINCT oid FROM md_tag_data WHERE tag_oid = ?1 " + lookup) != 0) return false;
    CBitVector files;
    for (UINT id : groups) {
      CRKGroup5 group;
      if (m_engine->GetGroup(id, &group) != kGroupOpsSuccess) return false;
      CString path;
      if (!GroupPath(group, path)) return false;
      if (ignoreCase && !GroupOpsUpper(m_db, path, path)) return false;
      files |= group.Files();
      carriers.BindInt(1, keywordsTag);
      carriers.BindString(2, path.GetString());
      int step = carriers.Step();
      for (; step == 100; step = carriers.Step()) files.Set(static_cast<UINT>(carriers.GetInt(0)), 32);
      carriers.Reset();
      if (step != 101) return false;
      remove.BindInt(1, keywordsTag);
      remove.BindString(2, path.GetString());
      const bool ran = GroupOpsRun(remove);
      remove.Reset();
      if (!ran) return false;
    }
    const std::vector<UINT> ids = GroupOpsIds(files);
    if (!ids.empty()) {
      const UINT tags[] = {keywordsTag, GetTagOid(mbslot::kIPTCKeywords), GetTagOid(mbslot::kSubject),
                           GetTagOid(mbslot::kPDFKeywords)};
      for (UINT tag : tags)
        if (tag != 0 && !UpdateWriteBackTable(ids, tag, nullptr, 0)) return false;
    }
    // The keywords are gone from the rows: that stays even when a flat list could not follow.
    const bool promoted = GroupOpsPromote(*this, ids);
    if (!transaction.Commit()) return false;
    UpdateWriteBackFiles(ids, true);
    m_engine->EQAdd(kGroupOpsEventGroup, kGroupOpsEventRemoved, groupId, 0, nullptr, nullptr, 0);
    return promoted;
  });
}
