// Rating, colour label and keywords: ordinary values of three well-known
// tags, read from the value cache or the database, and set for many files at
// once with their write-back marks, the rating and label collections, the
// data-driven categories that follow them, file history and events.
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <unordered_set>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXCriticalSection.h"
#include "base/VXLI.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/history/RKFileHistory.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCollection.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/catalog/RKRelationStatements.h"
#include "engine/metabase/MBNamedStatement.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/metabase/VXMetabaseTagSlots.h"
#include "sq/RKSQLite.h"
#include "win32/ScopeExit.h"

namespace {

constexpr DWORD kRatingPauseMs = 2000;
constexpr UINT kRatingEventGroup = 10000;
constexpr UINT kRatingEventLabel = 602;
constexpr UINT kRatingEventRating = 603;
constexpr UINT kRatingEventBusyGroup = 110;
constexpr UINT kRatingBitGrowth = 32;
// Rating and label values are written pending write-back.
constexpr UINT kRatingValueFlags = 0x2;
constexpr UINT kRatingKeywordFlags = 0x800;
constexpr int kRatingLogLevelFiles = 10;
constexpr int kRatingOptHierarchyMode = 160;

// The rating as the event's unsigned number: its whole part, two's
// complement for negative ratings, without undefined conversions.
UINT RatingEventNumber(double rating) {
  if (!std::isfinite(rating)) return 0;
  const double whole = std::trunc(std::clamp(rating, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
  return static_cast<UINT>(static_cast<int>(whole));
}

// What every change of ratings or labels does once some files changed,
// inside the transaction: categories that follow the tag, pending marks,
// the category cache and the history.
void RatingMarkChanged(CRKEngine5* engine, UINT tagOid, const std::vector<UINT>& changed) {
  if (!engine || changed.empty()) return;
  if (VXDataGrouperManager* grouper = engine->DataGrouperManager()) {
    CBitVector tags;
    tags.Set(tagOid, kRatingBitGrowth);
    grouper->SetDependingGroupsPending(tags);
    grouper->SetVariableGroupsPending();
  }
  engine->SetFilePending(changed, true);
  engine->InvalidateGroupCache(0, false);
  if (CRKFileHistory* history = engine->FileHistory())
    history->AppendHistory(changed, CRKFileHistoryEvent::eMetadataChanged);
}

void RatingLogCount(CTZLLogfile* log, size_t count) {
  if (log && log->GetLogLevel() >= kRatingLogLevelFiles)
    log->AddFormat(u"%lu files", 2, __LINE__, RK_SOURCE_FILE, static_cast<DWORD>(count));
}

}  // namespace

bool VXMetabase::GetLabel(UINT fileId, CString& label) {
  const UINT tagOid = GetTagOid(mbslot::kLabel);
  std::vector<STagValue> cached;
  if (ValueCacheGetValue(fileId, tagOid, cached)) {
    label = cached.empty() ? CString() : cached.front().value.Value();
    return true;
  }
  label.Empty();
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::GetLabel", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    CRKSQLite::CPreparedStatementHolder statement(
        mbstatement::Named(m_db, u"mb_glbl", u"SELECT tdata FROM md_tag_data WHERE oid = ?1 AND tag_oid = ?2"));
    if (!statement) return false;
    statement->BindInt(1, fileId);
    statement->BindInt(2, tagOid);
    if (statement->Execute() != 100) return false;
    label = statement->GetString(0);
    return true;
  });
}

bool VXMetabase::GetRating(UINT fileId, double& rating) {
  const UINT tagOid = GetTagOid(mbslot::kRating);
  std::vector<STagValue> cached;
  if (ValueCacheGetValue(fileId, tagOid, cached)) {
    rating = cached.empty() ? 0.0 : VXLI::StringToDouble(cached.front().value.Value());
    return true;
  }
  rating = 0.0;
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::GetRating", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    CRKSQLite::CPreparedStatementHolder statement(mbstatement::Named(
        m_db, u"mb_grat", u"SELECT CAST(tdata AS REAL) FROM md_tag_data WHERE oid = ?1 AND tag_oid = ?2"));
    if (!statement) return false;
    statement->BindInt(1, fileId);
    statement->BindInt(2, tagOid);
    if (statement->Execute() != 100) return false;
    rating = statement->GetDouble(0);
    return true;
  });
}

namespace {

// The first stored value of the tag for each listed file, in one kept
// statement (the ids bound as a JSON array); the row GetLabel and GetRating
// read for a file is its first one too. Files in the skip map are not read.
// With rowsRead the statement also gives each row's flags (column 2), and
// every file read gets its count of rows and its first row's flags there.
template <typename Value, typename Read>
bool RatingReadPage(CRKSQLite* db, LPCWSTR name, LPCWSTR sql, UINT tagOid, const std::vector<UINT>& fileIds,
                    const std::map<UINT, std::vector<VXMetabase::STagValue>>& skip, std::map<UINT, Value>& out,
                    std::map<UINT, VXMetabase::SRowsRead>* rowsRead, Read read) {
  std::vector<UINT> wanted;
  wanted.reserve(fileIds.size());
  for (UINT fileId : fileIds)
    if (skip.count(fileId) == 0) wanted.push_back(fileId);
  if (wanted.empty()) return true;
  CRKSQLite::CPreparedStatementHolder statement(mbstatement::Named(db, name, sql));
  if (!statement) return false;
  statement->BindInt(1, tagOid);
  statement->BindString(2, rkrelation::RelationQueriesJsonIds(wanted).GetString());
  // The rows come by ascending file: each entry goes in at the end.
  int step = statement->Execute(true);
  for (; step == 100; step = statement->Step(true)) {
    const UINT fileId = static_cast<UINT>(statement->GetInt(0));
    const size_t held = out.size();
    out.emplace_hint(out.end(), fileId, read(*statement.Get()));
    if (!rowsRead) continue;
    const auto rows = rowsRead->emplace_hint(rowsRead->end(), fileId, VXMetabase::SRowsRead());
    if (out.size() != held) rows->second.flags = statement->IsNull(2) ? -1 : statement->GetInt(2);
    ++rows->second.rows;
  }
  if (step != 0 && step != 101) return false;
  // A file without rows was read too.
  if (rowsRead) {
    auto at = rowsRead->begin();
    for (UINT fileId : wanted) at = std::next(rowsRead->emplace_hint(at, fileId, VXMetabase::SRowsRead()));
  }
  return true;
}

}  // namespace

bool VXMetabase::GetFileLabels(const std::vector<UINT>& fileIds, std::map<UINT, CString>& labels) {
  return ReadFileLabels(fileIds, labels, nullptr);
}

bool VXMetabase::GetFileRatings(const std::vector<UINT>& fileIds, std::map<UINT, double>& ratings) {
  return ReadFileRatings(fileIds, ratings, nullptr);
}

bool VXMetabase::ReadFileLabels(const std::vector<UINT>& fileIds, std::map<UINT, CString>& labels,
                                std::map<UINT, SRowsRead>* rowsRead) {
  labels.clear();
  if (rowsRead) rowsRead->clear();
  if (fileIds.empty()) return true;
  const UINT tagOid = GetTagOid(mbslot::kLabel);
  std::map<UINT, std::vector<STagValue>> cached;
  ValueCacheGetValues(fileIds, tagOid, cached);
  for (const auto& [fileId, values] : cached) labels[fileId] = values.empty() ? CString() : values.front().value.Value();
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  const bool read = rk::GuardedStep(log, __LINE__, [&] {
    return rowsRead ? RatingReadPage(m_db, u"mb_glbl_rows",
                                     u"SELECT oid, tdata, flags FROM md_tag_data WHERE tag_oid = ?1 AND oid IN (SELECT "
                                     u"value FROM json_each(?2)) ORDER BY oid, rowid",
                                     tagOid, fileIds, cached, labels, rowsRead,
                                     [](CRKSQLite::CStatement& row) { return row.GetString(1); })
                    : RatingReadPage(m_db, u"mb_glbl_page",
                                     u"SELECT oid, tdata FROM md_tag_data WHERE tag_oid = ?1 AND oid IN (SELECT value "
                                     u"FROM json_each(?2)) ORDER BY oid, rowid",
                                     tagOid, fileIds, cached, labels, nullptr,
                                     [](CRKSQLite::CStatement& row) { return row.GetString(1); });
  });
  if (!read) {
    labels.clear();
    if (rowsRead) rowsRead->clear();
  }
  return read;
}

bool VXMetabase::ReadFileRatings(const std::vector<UINT>& fileIds, std::map<UINT, double>& ratings,
                                 std::map<UINT, SRowsRead>* rowsRead) {
  ratings.clear();
  if (rowsRead) rowsRead->clear();
  if (fileIds.empty()) return true;
  const UINT tagOid = GetTagOid(mbslot::kRating);
  std::map<UINT, std::vector<STagValue>> cached;
  ValueCacheGetValues(fileIds, tagOid, cached);
  for (const auto& [fileId, values] : cached)
    ratings[fileId] = values.empty() ? 0.0 : VXLI::StringToDouble(values.front().value.Value());
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  const bool read = rk::GuardedStep(log, __LINE__, [&] {
    return rowsRead ? RatingReadPage(m_db, u"mb_grat_rows",
                                     u"SELECT oid, CAST(tdata AS REAL), flags FROM md_tag_data WHERE tag_oid = ?1 AND "
                                     u"oid IN (SELECT value FROM json_each(?2)) ORDER BY oid, rowid",
                                     tagOid, fileIds, cached, ratings, rowsRead,
                                     [](CRKSQLite::CStatement& row) { return row.GetDouble(1); })
                    : RatingReadPage(m_db, u"mb_grat_page",
                                     u"SELECT oid, CAST(tdata AS REAL) FROM md_tag_data WHERE tag_oid = ?1 AND oid IN "
                                     u"(SELECT value FROM json_each(?2)) ORDER BY oid, rowid",
                                     tagOid, fileIds, cached, ratings, nullptr,
                                     [](CRKSQLite::CStatement& row) { return row.GetDouble(1); });
  });
  if (!read) {
    ratings.clear();
    if (rowsRead) rowsRead->clear();
  }
  return read;
}

bool VXMetabase::SetLabel(UINT fileId, const CString& label) { return SetLabel(std::vector<UINT>{fileId}, label); }

bool VXMetabase::SetTagValueOfFiles(const std::vector<UINT>& fileIds, const std::vector<UINT>* planned,
                                    const STagValue& value, LPCWSTR transactionName,
                                    const std::function<bool(UINT)>& unchanged,
                                    const std::function<void(UINT, bool)>& written, std::vector<UINT>& changed,
                                    bool& committed, const std::map<UINT, SRowsRead>* rowsRead) {
  committed = false;
  if (!m_db) return false;
  if (m_engine) m_engine->EQAdd(kRatingEventBusyGroup, 0, 0, 0, nullptr, nullptr, 0);
  // Joined, not a savepoint of its own inside a caller's transaction: an
  // open savepoint makes SQLite copy aside, on disk, the pages every one
  // of the writes touches. Nothing here is undone alone.
  CSQLiteTransaction transaction(m_db, false, transactionName, __LINE__);
  if (!transaction.BeginOrJoin()) return false;
  if (m_engine) m_engine->EQAdd(kRatingEventBusyGroup, 0, 0, 0, nullptr, nullptr, 0);
  bool result = true;
  if (planned) {
    // Id 0 is no file, but as SetTagValue did, it empties the whole cache.
    if (std::find(planned->begin(), planned->end(), 0u) != planned->end()) ValueCacheRemove(0u);
    ValueCacheRemove(*planned);
    // Again once the writes have committed (below): a read begun before
    // that still saw the old rows and must not keep them.
    const auto again = plat::MakeScopeExit([&] { ValueCacheRemove(*planned); });
    if (m_engine && !planned->empty()) m_engine->UpdateQueue().Pause(kRatingPauseMs);
    result = WriteTagValueRows(*planned, value, changed, rowsRead);
    for (UINT fileId : changed) written(fileId, true);
    if (!changed.empty()) UpdateWriteBackFiles(changed, true);
  } else {
    for (UINT fileId : fileIds) {
      if (unchanged(fileId)) continue;
      // A file whose write failed keeps its value: it is not counted as changed.
      if (!SetTagValue(fileId, value, false)) {
        result = false;
        continue;
      }
      written(fileId, false);
      changed.push_back(fileId);
    }
  }
  RatingMarkChanged(m_engine, value.oid, changed);
  committed = transaction.Commit();
  if (!committed) return false;
  Touch();
  return result;
}

namespace {

// The files of the list to write, each once in the order of its first
// place: those whose current value (as the map read it) differs. A file
// without a row counts as holding absent, or, without it, is always
// written. A file written once has the new value for its later places.
template <typename Value, typename Same>
std::vector<UINT> RatingPlan(const std::vector<UINT>& fileIds, const std::map<UINT, Value>& current, const Value& value,
                             const Value* absent, Same same) {
  std::vector<UINT> planned;
  planned.reserve(fileIds.size());
  std::unordered_set<UINT> seen;
  seen.reserve(fileIds.size());
  for (UINT fileId : fileIds) {
    const auto it = current.find(fileId);
    const Value* held = it != current.end() ? &it->second : absent;
    if (held && same(*held, value)) continue;
    if (!seen.insert(fileId).second) continue;
    planned.push_back(fileId);
  }
  return planned;
}

}  // namespace

bool VXMetabase::SetLabel(const std::vector<UINT>& fileIds, const CString& label) {
  return SetLabelOfFiles(fileIds, label, nullptr);
}

bool VXMetabase::SetLabel(const std::vector<UINT>& fileIds, const CString& label,
                          const std::map<UINT, CString>& current) {
  return SetLabelOfFiles(fileIds, label, &current);
}

bool VXMetabase::SetLabelOfFiles(const std::vector<UINT>& fileIds, const CString& label,
                                 const std::map<UINT, CString>* known) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::SetLabel", __LINE__, RK_SOURCE_FILE);
  RatingLogCount(log, fileIds.size());
  if (m_engine) m_engine->UpdateQueue().Pause(kRatingPauseMs);
  if (fileIds.empty()) return true;
  return rk::GuardedStep(log, __LINE__, [&] {
    STagValue value(GetTagOid(mbslot::kLabel));
    value.value = VXLangString(CString(), label);
    value.flags = kRatingValueFlags;
    // Only files that were written leave their old collection, so that
    // collection and stored label never disagree.
    std::map<CString, std::vector<UINT>> byOldLabel;
    CString current;
    // All current labels in one read; the file without a row had none.
    std::map<UINT, CString> readHere;
    // Read here, the rows are counted on the way for the write.
    std::map<UINT, SRowsRead> rowsRead;
    const bool read = known || ReadFileLabels(fileIds, readHere, &rowsRead);
    const std::map<UINT, CString>& before = known ? *known : readHere;
    // A file without a label row has the empty label.
    const CString none;
    const std::vector<UINT> planned =
        read ? RatingPlan(fileIds, before, label, &none,
                          [](const CString& a, const CString& b) { return a.Compare(b) == 0; })
             : std::vector<UINT>();
    std::vector<UINT> changed;
    bool committed = false;
    const bool result = SetTagValueOfFiles(
        fileIds, read ? &planned : nullptr, value, u"bool VXMetabase::SetLabel(const std::vector<UINT>&, const CString&)",
        [&](UINT fileId) {
          if (!GetLabel(fileId, current)) current.Empty();
          return current.Compare(label) == 0;
        },
        [&](UINT fileId, bool fromPlan) {
          if (!fromPlan) {
            byOldLabel[current].push_back(fileId);
            return;
          }
          const auto it = before.find(fileId);
          byOldLabel[it == before.end() ? CString() : it->second].push_back(fileId);
        },
        changed, committed, known ? nullptr : &rowsRead);
    if (!committed || changed.empty() || !m_engine) return result;
    CRKCollectionManager& collections = m_engine->CollectionManager();
    if (collections.GetRoot()) {
      for (const auto& [old, files] : byOldLabel)
        if (const int id = collections.CollectionForLabel(old)) collections.CollectionRemoveFiles(id, files, true);
      if (const int id = collections.CollectionForLabel(label)) collections.CollectionAddFiles(id, changed, true);
      if (!label.IsEmpty()) collections.CollectionRemoveFiles(CRKCollectionManager::eTypeLabelNone, changed, true);
    }
    for (UINT fileId : changed)
      m_engine->EQAdd(kRatingEventGroup, kRatingEventLabel, fileId, 0, label.GetString(), nullptr, 0);
    m_engine->UpdateQueue().SignalQueue(CRKEngineUpdateQueue::eMetaWrite);
    return result;
  });
}

bool VXMetabase::SetRating(UINT fileId, double rating) { return SetRating(std::vector<UINT>{fileId}, rating); }

bool VXMetabase::SetRating(const std::vector<UINT>& fileIds, double rating) {
  return SetRatingOfFiles(fileIds, rating, nullptr);
}

bool VXMetabase::SetRating(const std::vector<UINT>& fileIds, double rating, const std::map<UINT, double>& current) {
  return SetRatingOfFiles(fileIds, rating, &current);
}

bool VXMetabase::SetRatingOfFiles(const std::vector<UINT>& fileIds, double rating,
                                  const std::map<UINT, double>* known) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::SetRating", __LINE__, RK_SOURCE_FILE);
  RatingLogCount(log, fileIds.size());
  if (m_engine) m_engine->UpdateQueue().Pause(kRatingPauseMs);
  if (fileIds.empty()) return true;
  return rk::GuardedStep(log, __LINE__, [&] {
    STagValue value(GetTagOid(mbslot::kRating));
    CString text;
    text.Format(u"%0.0f", rating);
    value.value = VXLangString(CString(), text);
    value.flags = kRatingValueFlags;
    std::map<double, std::vector<UINT>> byOldRating;
    double current = 0.0;
    // All current ratings in one read; a file without a rating row is
    // always written.
    std::map<UINT, double> readHere;
    std::map<UINT, SRowsRead> rowsRead;
    const bool read = known || ReadFileRatings(fileIds, readHere, &rowsRead);
    const std::map<UINT, double>& before = known ? *known : readHere;
    const std::vector<UINT> planned =
        read ? RatingPlan(fileIds, before, rating, static_cast<const double*>(nullptr),
                          [](double a, double b) { return a == b; }) : std::vector<UINT>();
    std::vector<UINT> changed;
    bool committed = false;
    const bool result = SetTagValueOfFiles(
        fileIds, read ? &planned : nullptr, value, u"bool VXMetabase::SetRating(const std::vector<UINT>&, double)",
        [&](UINT fileId) { return GetRating(fileId, current) && current == rating; },
        [&](UINT fileId, bool fromPlan) {
          if (!fromPlan) {
            byOldRating[current].push_back(fileId);
            return;
          }
          // A file without a row counted as rated 0, as GetRating leaves it.
          const auto it = before.find(fileId);
          byOldRating[it == before.end() ? 0.0 : it->second].push_back(fileId);
        },
        changed, committed, known ? nullptr : &rowsRead);
    if (!committed || changed.empty() || !m_engine) return result;
    CRKCollectionManager& collections = m_engine->CollectionManager();
    if (collections.GetRoot()) {
      VXCriticalSectionLock lock(&collections.CriticalSection());
      for (const auto& [old, files] : byOldRating)
        if (CRKCollection* collection = collections.GetCollection(CRKCollectionManager::CollectionForRating(old), true))
          collection->RemoveFiles(files, true);
      if (CRKCollection* collection =
              collections.GetCollection(CRKCollectionManager::CollectionForRating(rating), true))
        collection->AddFiles(changed, true);
    }
    const UINT number = RatingEventNumber(rating);
    for (UINT fileId : changed)
      m_engine->EQAdd(kRatingEventGroup, kRatingEventRating, fileId, number, nullptr, nullptr, 0);
    m_engine->UpdateQueue().SignalQueue(CRKEngineUpdateQueue::eMetaWrite);
    return result;
  });
}

bool VXMetabase::GetLabels(std::vector<CString>& labels) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::GetLabels", __LINE__, RK_SOURCE_FILE);
  labels.clear();
  return rk::GuardedStep(log, __LINE__, [&] {
    if (!m_db) return false;
    CRKSQLite::CStatement statement(m_db);
    if (statement.Prepare(u"SELECT DISTINCT tdata FROM md_tag_data WHERE tag_oid = ?1 ORDER BY tdata") != 0)
      return false;
    statement.BindInt(1, GetTagOid(mbslot::kLabel));
    for (int step = statement.Execute(); step == 100; step = statement.Step()) labels.push_back(statement.GetString(0));
    std::stable_sort(labels.begin(), labels.end(), [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
    return true;
  });
}

bool VXMetabase::SetKeywords(UINT fileId, const std::vector<CString>& keywords, bool promote, bool replace,
                             LPCWSTR langID) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::SetKeywords", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    if (!m_db) return false;
    const UINT tagOid = GetTagOid(mbslot::kHierarchicalKeywords);
    if (tagOid == 0) return false;
    ValueCacheRemove(fileId);
    if (m_engine) m_engine->UpdateQueue().Pause(kRatingPauseMs);
    CSQLiteTransaction transaction(
        m_db, false, u"bool VXMetabase::SetKeywords(UINT, const std::vector<CString>&, bool, bool, LPCWSTR)", __LINE__);
    if (!transaction.BeginTrans()) return false;
    CTagValues values(this);
    if (!GetFileValues(fileId, values, nullptr, nullptr, false)) return false;
    std::vector<STagValue> current;
    values.GetValue(tagOid, current);
    std::vector<CString> added;
    std::vector<CString> removed;
    if (replace) {
      for (const STagValue& held : current) removed.push_back(held.value.Value());
      current.clear();
    }
    const CString lang = langID ? CString(langID) : CString();
    for (const CString& keyword : keywords) {
      const bool present = std::any_of(current.begin(), current.end(), [&](const STagValue& held) {
        return held.value.Value().Compare(keyword) == 0 && (!langID || held.value.LangID().CompareNoCase(lang) == 0);
      });
      if (present) continue;
      added.push_back(keyword);
      STagValue value(tagOid);
      value.value = VXLangString(lang, keyword);
      value.flags = kRatingKeywordFlags;
      current.push_back(value);
    }
    // The list replaces what the set held: values no longer in it are
    // deleted, the kept ones stay as stored, the added ones are inserted.
    if (current.empty())
      values.ClearValues(tagOid, true);
    else
      values.SetValue(tagOid, current, eValueDontChange, false, true);
    const EKWHierarchyMode mode = [&] {
      const VXProperty* property = m_engine ? m_engine->VXPGetProperty(kRatingOptHierarchyMode) : nullptr;
      return static_cast<EKWHierarchyMode>(property && !property->IsNull() ? property->GetInt()
                                                                           : static_cast<__int64>(eKWHAllLevels));
    }();
    if (promote) PromoteKeywords(fileId, values, 0, mode, false);
    if (!SetFileValues(fileId, values, eSFVPending, 0)) return false;
    // An emptied tag has no row left to carry its mark.
    if (current.empty() && !UpdateWriteBackTable(fileId, tagOid, langID, 0)) return false;
    UpdateKeywords(fileId, added, removed);
    return transaction.Commit();
  });
}
