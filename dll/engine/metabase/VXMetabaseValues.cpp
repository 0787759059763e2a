// Low-level work on the stored values of files: deleting and copying them
// whole, writing one tag's value, the most frequent values of a tag, and
// clearing the write-back marks once the values are in the files.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "engine/history/RKFileHistory.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKRelationStatements.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/metabase/MBNamedStatement.h"
#include "engine/metabase/VXMetabase.h"
#include "sq/RKSQLite.h"
#include "win32/ScopeExit.h"

namespace {

constexpr DWORD kValuesPauseMs = 2000;
constexpr UINT kValuesEventGroup = 10000;
constexpr UINT kValuesEventCopied = 600;
constexpr UINT kValuesEventDeleted = 601;
constexpr UINT kValuesChangeBits = 0xBC00;
constexpr int kValuesDone = 101;
constexpr int kValuesProgressSteps = 100;
// The pending write-back collection.
constexpr int kValuesPendingCollection = 5;

// A statement that returns no rows ran to its end.
bool ValuesRan(int result) { return result == 0 || result == kValuesDone; }

// Prepares the text, binds the file to ?1 and runs it.
bool ValuesRunForFile(CRKSQLite* db, LPCWSTR sql, UINT fileId) {
  CRKSQLite::CStatement statement(db);
  if (statement.Prepare(sql) != 0) return false;
  statement.BindInt(1, fileId);
  return ValuesRan(statement.Execute());
}

bool ValuesRunForList(CRKSQLite* db, const CString& sqlBefore, const std::vector<UINT>& fileIds) {
  const CString sql = sqlBefore + CRKSQLite::OidListToCSVString(fileIds) + u")";
  CRKSQLite::CStatement statement(db);
  return statement.Prepare(sql.GetString()) == 0 && ValuesRan(statement.Execute());
}

bool ValuesHasLang(LPCWSTR langID) { return langID && *langID; }

}  // namespace

bool VXMetabase::DeleteFileW(UINT fileId) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::DeleteFileW", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    if (!m_db) return false;
    ValueCacheRemove(fileId);
    // Again after the transaction (declared before it, it goes after it): a
    // read begun between the two still saw the old rows and must not keep them.
    const auto again = plat::MakeScopeExit([this, fileId] { ValueCacheRemove(fileId); });
    if (m_engine) m_engine->UpdateQueue().Pause(kValuesPauseMs);
    CSQLiteTransaction transaction(m_db, false, u"bool VXMetabase::DeleteFileW(UINT)", __LINE__);
    if (!transaction.BeginTrans()) return false;
    if (!ValuesRunForFile(m_db, u"DELETE FROM md_tag_data WHERE oid = ?1", fileId) ||
        !ValuesRunForFile(m_db, u"DELETE FROM md_tag_data_wb WHERE oid = ?1", fileId) || !transaction.Commit()) {
      transaction.Rollback();
      return false;
    }
    // Only once the rows are gone: a failed delete keeps the file pending.
    UpdateWriteBackFile(fileId, false);
    Touch();
    if (m_engine) m_engine->EQAdd(kValuesEventGroup, kValuesEventDeleted, fileId, 0, nullptr, nullptr, 0);
    return true;
  });
}

bool VXMetabase::DeleteFileValues(UINT fileId, LPCWSTR langID, bool withNeutral) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::DeleteFileValues", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    if (!m_db) return false;
    ValueCacheRemove(fileId);
    const auto again = plat::MakeScopeExit([this, fileId] { ValueCacheRemove(fileId); });
    if (m_engine) m_engine->UpdateQueue().Pause(kValuesPauseMs);
    const bool oneLanguage = ValuesHasLang(langID);
    // The language is always bound; the program's own tags stay when only
    // one language goes.
    CString condition;
    if (oneLanguage) {
      condition = withNeutral ? u" AND IFNULL(lang,'') IN (?3,'') " : u" AND IFNULL(lang,'') = ?3 ";
      condition += u" AND tag_oid NOT IN (SELECT t.oid FROM md_tag t WHERE t.group_oid = ?2) ";
    }
    const auto run = [&](const char16_t* table) {
      CRKSQLite::CStatement statement(m_db);
      const CString sql = CString(u"DELETE FROM ") + table + u" WHERE oid = ?1 " + condition;
      if (statement.Prepare(sql.GetString()) != 0) return false;
      statement.BindInt(1, fileId);
      if (oneLanguage) {
        statement.BindInt(2, m_ownGroupOid);
        statement.BindString(3, langID);
      }
      return ValuesRan(statement.Execute());
    };
    CSQLiteTransaction transaction(m_db, false, u"bool VXMetabase::DeleteFileValues(UINT, LPCWSTR, bool)", __LINE__);
    if (!transaction.BeginTrans()) return false;
    if (!run(u"md_tag_data") || !run(u"md_tag_data_wb")) {
      transaction.Rollback();
      return false;
    }
    if (m_engine) m_engine->SetFilePending(fileId, true);
    if (!transaction.Commit()) return false;
    // Nothing of the file is left to write back once all of it went.
    if (!oneLanguage) UpdateWriteBackFile(fileId, false);
    Touch();
    if (m_engine) m_engine->EQAdd(kValuesEventGroup, kValuesEventDeleted, fileId, 0, nullptr, nullptr, 0);
    return true;
  });
}

bool VXMetabase::DeleteFileValues(const std::vector<UINT>& fileIds) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::DeleteFileValues", __LINE__, RK_SOURCE_FILE);
  if (fileIds.empty()) return true;
  return rk::GuardedStep(log, __LINE__, [&] {
    if (!m_db) return false;
    ValueCacheRemove(fileIds);
    const auto again = plat::MakeScopeExit([&] { ValueCacheRemove(fileIds); });
    if (m_engine) m_engine->UpdateQueue().Pause(kValuesPauseMs);
    CSQLiteTransaction transaction(m_db, false, u"bool VXMetabase::DeleteFileValues(const std::vector<UINT>&)",
                                   __LINE__);
    if (!transaction.BeginTrans()) return false;
    if (!ValuesRunForList(m_db, u"DELETE FROM md_tag_data WHERE oid IN (", fileIds) ||
        !ValuesRunForList(m_db, u"DELETE FROM md_tag_data_wb WHERE oid IN (", fileIds)) {
      transaction.Rollback();
      return false;
    }
    if (m_engine) m_engine->SetFilePending(fileIds, true);
    if (!transaction.Commit()) return false;
    Touch();
    UpdateWriteBackFiles(fileIds, false);
    if (m_engine)
      for (UINT fileId : fileIds)
        m_engine->EQAdd(kValuesEventGroup, kValuesEventDeleted, fileId, 0, nullptr, nullptr, 0);
    return true;
  });
}

bool VXMetabase::CopyFileValuesRows(UINT sourceId, UINT targetId, UINT flags) {
  ValueCacheRemove(targetId);
  if (m_engine) m_engine->UpdateQueue().Pause(kValuesPauseMs);
  // Kept on the thread's handle: a file operation copies the values of every file it copies.
  // Which of the four statements has rows to work on: most copies go to a
  // new file, and many sources have no values, so most of them would find none.
  bool targetRows = true, sourceRows = true, targetMarks = true, sourceMarks = true;
  {
    CRKSQLite::CPreparedStatementHolder probe(mbstatement::Named(
        m_db, u"mb_cfv_probe",
        u"SELECT EXISTS(SELECT 1 FROM md_tag_data WHERE oid=?1),EXISTS(SELECT 1 FROM md_tag_data WHERE oid=?2),"
        u"EXISTS(SELECT 1 FROM md_tag_data_wb WHERE oid=?1),EXISTS(SELECT 1 FROM md_tag_data_wb WHERE oid=?2)"));
    if (!probe) return false;
    probe->BindInt(1, targetId);
    probe->BindInt(2, sourceId);
    if (probe->Execute() != 100) return false;
    targetRows = probe->GetInt(0) != 0;
    sourceRows = probe->GetInt(1) != 0;
    targetMarks = probe->GetInt(2) != 0;
    sourceMarks = probe->GetInt(3) != 0;
  }
  const bool pending = m_engine && (flags & eCopyValuesCoreUpdate);
  if (!targetRows && !sourceRows && !targetMarks && !sourceMarks && !pending) {
    if (m_engine)
      if (VXDataGrouperManager* grouper = m_engine->DataGrouperManager()) grouper->SetGroupsPending();
    return true;
  }
  CSQLiteTransaction transaction(m_db, false, u"bool VXMetabase::CopyFileValues(UINT, UINT, UINT, ULONG)", __LINE__);
  if (!transaction.BeginTrans()) return false;
  const auto run = [&](bool needed, LPCWSTR name, LPCWSTR sql, bool withSource) {
    if (!needed) return true;
    CRKSQLite::CPreparedStatementHolder statement(mbstatement::Named(m_db, name, sql));
    if (!statement) return false;
    statement->BindInt(1, targetId);
    if (withSource) statement->BindInt(2, sourceId);
    return ValuesRan(statement->Execute());
  };
  if (!run(targetRows, u"mb_cfv_del", u"DELETE FROM md_tag_data WHERE oid=?1", false) ||
      !run(sourceRows, u"mb_cfv_ins",
           u"INSERT INTO md_tag_data SELECT ?1,tag_oid,tdata,rdata,lang,flags FROM md_tag_data WHERE oid = ?2", true) ||
      !run(targetMarks, u"mb_cfv_delwb", u"DELETE FROM md_tag_data_wb WHERE oid=?1", false) ||
      !run(sourceMarks, u"mb_cfv_inswb",
           u"INSERT INTO md_tag_data_wb SELECT ?1,tag_oid,lang,flags FROM md_tag_data_wb WHERE oid = ?2", true)) {
    transaction.Rollback();
    return false;
  }
  if (m_engine) {
    if (pending) {
      m_engine->SetFilePending(targetId, true);
      CRKEngineUpdateQueue::SEntry entry(targetId, CRKEngineUpdateQueue::eCore);
      m_engine->UpdateQueue().AddEntry(entry);
    }
    if (VXDataGrouperManager* grouper = m_engine->DataGrouperManager()) grouper->SetGroupsPending();
  }
  return transaction.Commit();
}

void VXMetabase::CopyFileValuesDone(UINT targetId, ULONG eventValue) {
  // The target's file has yet to receive the values it was given.
  UpdateWriteBackFile(targetId, true);
  if (!m_engine) return;
  m_engine->EQAdd(kValuesEventGroup, kValuesEventCopied, targetId, eventValue, nullptr, nullptr, 0);
  if (CRKFileHistory* history = m_engine->FileHistory()) {
    const CRKFileHistoryEvent event(targetId, CRKFileHistoryEvent::eMetadataChanged);
    history->AppendHistory(&event, false);
  }
}

bool VXMetabase::CopyFileValues(UINT sourceId, UINT targetId, UINT flags, ULONG eventValue) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::CopyFileValues", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    if (!m_db || !CopyFileValuesRows(sourceId, targetId, flags)) return false;
    CopyFileValuesDone(targetId, eventValue);
    Touch();
    return true;
  });
}

bool VXMetabase::CopyFileValues(UINT sourceId, const std::vector<UINT>& targetIds, UINT flags, ULONG eventValue) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::CopyFileValues", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    if (!m_db || targetIds.empty()) return false;
    if (m_engine) m_engine->UpdateQueue().Pause(kValuesPauseMs);
    CSQLiteTransaction transaction(
        m_db, false, u"bool VXMetabase::CopyFileValues(UINT, const std::vector<UINT>&, UINT, ULONG)", __LINE__);
    if (!transaction.BeginTrans()) return false;
    for (UINT targetId : targetIds) {
      if (!CopyFileValuesRows(sourceId, targetId, flags)) {
        transaction.Rollback();
        return false;
      }
    }
    if (!transaction.Commit()) return false;
    // Marks, events and history only for what the commit made durable.
    for (UINT targetId : targetIds) CopyFileValuesDone(targetId, eventValue);
    Touch();
    return true;
  });
}

namespace {

// The two statements that give a file the one value of a tag: its values
// of the tag deleted, the value inserted.
std::shared_ptr<CRKSQLite::CStatement> ValuesTagDelete(CRKSQLite* db) {
  return mbstatement::Named(db, u"mb_stv_del", u"DELETE FROM md_tag_data WHERE oid = ?1 AND tag_oid = ?2");
}

std::shared_ptr<CRKSQLite::CStatement> ValuesTagInsert(CRKSQLite* db) {
  return mbstatement::Named(db, u"mb_stv_ins",
                            u"INSERT INTO md_tag_data (oid,tag_oid,tdata,rdata,lang,flags) VALUES(?1,?2,?3,?4,?5,?6)");
}

bool ValuesTagDeleteRun(CRKSQLite::CStatement& remove, UINT fileId, const VXMetabase::STagValue& value) {
  remove.BindInt(1, fileId);
  remove.BindInt(2, value.oid);
  return ValuesRan(remove.Execute());
}

// Binds a value's columns tdata, rdata, lang and flags to ?3 to ?6.
void ValuesTagBindValue(CRKSQLite::CStatement& row, const VXMetabase::STagValue& value) {
  if (value.flags & VXMetabase::eValueUseRaw) {
    row.BindNull(3);
    row.BindString(4, value.raw.Value().GetString());
  } else {
    row.BindString(3, value.value.Value().GetString());
    row.BindNull(4);
  }
  if (value.value.LangID().IsEmpty())
    row.BindNull(5);
  else
    row.BindString(5, value.value.LangID().GetString());
  row.BindInt(6, value.flags & ~kValuesChangeBits);
}

// Runs a statement that takes a row's columns, ?1 to ?6 in the table's order.
bool ValuesTagRowRun(CRKSQLite::CStatement& row, UINT fileId, const VXMetabase::STagValue& value) {
  row.BindInt(1, fileId);
  row.BindInt(2, value.oid);
  ValuesTagBindValue(row, value);
  return ValuesRan(row.Execute());
}

// Of the files, those that hold exactly one row of the tag, read in one
// statement (the ids bound as a JSON array); those whose row has the flags
// already are also in sameFlags.
bool ValuesTagSingleRowFiles(CRKSQLite* db, const std::vector<UINT>& fileIds, UINT tagOid, __int64 flags,
                             std::unordered_set<UINT>& single, std::unordered_set<UINT>& sameFlags) {
  CRKSQLite::CPreparedStatementHolder statement(mbstatement::Named(
      db, u"mb_stv_single",
      u"SELECT oid, flags IS ?3 FROM md_tag_data WHERE tag_oid = ?1 AND oid IN (SELECT value FROM json_each(?2)) "
      u"GROUP BY oid HAVING COUNT(*) = 1"));
  if (!statement) return false;
  statement->BindInt(1, tagOid);
  statement->BindString(2, rkrelation::RelationQueriesJsonIds(fileIds).GetString());
  statement->BindInt(3, flags);
  int step = statement->Execute(true);
  for (; step == 100; step = statement->Step(true)) {
    const UINT fileId = static_cast<UINT>(statement->GetInt(0));
    single.insert(fileId);
    if (statement->GetInt(1) != 0) sameFlags.insert(fileId);
  }
  return step == 0 || step == 101;
}

// Gives every listed file's one row of the tag the value in one statement,
// which changes all of them or, failing, none. Rows that have the flags
// already are not given them again: a column set rewrites its index entry
// of every row, which cost more than the rest of the update.
bool ValuesTagSetSingleRows(CRKSQLite* db, const std::vector<UINT>& fileIds, const VXMetabase::STagValue& value,
                            bool sameFlags) {
  CRKSQLite::CPreparedStatementHolder statement(
      sameFlags ? mbstatement::Named(db, u"mb_stv_upd_many_kf",
                                     u"UPDATE md_tag_data SET tdata = ?3, rdata = ?4, lang = ?5 WHERE tag_oid = ?2 AND "
                                     u"oid IN (SELECT value FROM json_each(?1))")
                : mbstatement::Named(db, u"mb_stv_upd_many",
                                     u"UPDATE md_tag_data SET tdata = ?3, rdata = ?4, lang = ?5, flags = ?6 WHERE "
                                     u"tag_oid = ?2 AND oid IN (SELECT value FROM json_each(?1))"));
  if (!statement) return false;
  statement->BindString(1, rkrelation::RelationQueriesJsonIds(fileIds).GetString());
  statement->BindInt(2, value.oid);
  ValuesTagBindValue(*statement.Get(), value);
  return ValuesRan(statement->Execute(true));
}

}  // namespace

bool VXMetabase::SetTagValue(UINT fileId, const STagValue& value, bool useUnknown) {
  if (useUnknown || !m_db) return false;
  ValueCacheRemove(fileId);
  const auto again = plat::MakeScopeExit([this, fileId] { ValueCacheRemove(fileId); });
  if (m_engine) m_engine->UpdateQueue().Pause(kValuesPauseMs);
  CSQLiteTransaction transaction(m_db, false, u"bool VXMetabase::SetTagValue(UINT, const STagValue&, bool)", __LINE__);
  if (!transaction.BeginTrans()) return false;
  bool ok = false;
  {
    CRKSQLite::CPreparedStatementHolder remove(ValuesTagDelete(m_db));
    if (!remove) return false;
    ok = ValuesTagDeleteRun(*remove.Get(), fileId, value);
  }
  if (ok) {
    CRKSQLite::CPreparedStatementHolder insert(ValuesTagInsert(m_db));
    if (!insert) return false;
    ok = ValuesTagRowRun(*insert.Get(), fileId, value);
  }
  if (!ok || !transaction.Commit()) return false;
  UpdateWriteBackFile(fileId, true);
  return true;
}

bool VXMetabase::WriteTagValueRows(const std::vector<UINT>& fileIds, const STagValue& value,
                                   std::vector<UINT>& written, const std::map<UINT, SRowsRead>* rowsRead) {
  if (!m_db) return false;
  // No scope of its own, nor one per file: while a scope is open, SQLite
  // copies aside every page each statement touches, on disk once the copy
  // grows. A file's one row of the tag takes the value in place (its
  // indexed columns stay, so only the row itself is written); otherwise its
  // new row goes in first and its old rows go after. Either way a file
  // whose write fails keeps its values untouched.
  CRKSQLite::CPreparedStatementHolder inPlace(mbstatement::Named(
      m_db, u"mb_stv_upd_one",
      u"UPDATE md_tag_data SET tdata = ?3, rdata = ?4, lang = ?5, flags = ?6 WHERE oid = ?1 AND tag_oid = ?2 AND "
      u"(SELECT COUNT(*) FROM (SELECT 1 FROM md_tag_data WHERE oid = ?1 AND tag_oid = ?2 LIMIT 2)) = 1"));
  CRKSQLite::CPreparedStatementHolder insert(ValuesTagInsert(m_db));
  CRKSQLite::CPreparedStatementHolder others(mbstatement::Named(
      m_db, u"mb_stv_del_others", u"DELETE FROM md_tag_data WHERE oid = ?1 AND tag_oid = ?2 AND rowid <> ?3"));
  CRKSQLite::CPreparedStatementHolder undo(
      mbstatement::Named(m_db, u"mb_stv_del_row", u"DELETE FROM md_tag_data WHERE rowid = ?1"));
  if (!inPlace || !insert || !others || !undo) return false;
  written.reserve(written.size() + fileIds.size());
  // The files with one row take the value together, in one statement
  // instead of one each; when it fails, each file goes alone below.
  const __int64 flags = value.flags & ~kValuesChangeBits;
  // Of each listed file (by its place): alone, or one row keeping or
  // taking the flags.
  enum EWay : char { eAlone, eKeepFlags, eSetFlags };
  std::vector<char> way(fileIds.size(), eAlone);
  // The files the caller's read did not count are counted here.
  std::vector<size_t> uncounted;
  uncounted.reserve(rowsRead ? 0 : fileIds.size());
  for (size_t at = 0; at < fileIds.size(); ++at) {
    const auto it = rowsRead ? rowsRead->find(fileIds[at]) : std::map<UINT, SRowsRead>::const_iterator();
    if (!rowsRead || it == rowsRead->end())
      uncounted.push_back(at);
    else if (it->second.rows == 1)
      way[at] = it->second.flags == flags ? eKeepFlags : eSetFlags;
  }
  bool counted = true;
  if (!uncounted.empty()) {
    std::vector<UINT> ids;
    ids.reserve(uncounted.size());
    for (size_t at : uncounted) ids.push_back(fileIds[at]);
    std::unordered_set<UINT> single;
    std::unordered_set<UINT> sameFlags;
    counted = ValuesTagSingleRowFiles(m_db, ids, value.oid, flags, single, sameFlags);
    for (size_t at : uncounted)
      if (single.count(fileIds[at])) way[at] = sameFlags.count(fileIds[at]) ? eKeepFlags : eSetFlags;
  }
  if (!counted) std::fill(way.begin(), way.end(), eAlone);
  for (const EWay group : {eKeepFlags, eSetFlags}) {
    std::vector<UINT> rows;
    for (size_t at = 0; at < fileIds.size(); ++at)
      if (way[at] == group) rows.push_back(fileIds[at]);
    // A statement that fails changes none of its rows: those files go alone.
    if (!rows.empty() && !ValuesTagSetSingleRows(m_db, rows, value, group == eKeepFlags))
      std::replace(way.begin(), way.end(), static_cast<char>(group), static_cast<char>(eAlone));
  }
  bool result = true;
  for (size_t at = 0; at < fileIds.size(); ++at) {
    const UINT fileId = fileIds[at];
    if (way[at] != eAlone) {
      written.push_back(fileId);
      continue;
    }
    if (!ValuesTagRowRun(*inPlace.Get(), fileId, value)) {
      result = false;
      continue;
    }
    if (m_db->GetNumberOfRowsModified() == 1) {
      written.push_back(fileId);
      continue;
    }
    if (!ValuesTagRowRun(*insert.Get(), fileId, value)) {
      result = false;
      continue;
    }
    const __int64 row = m_db->GetLastInsertedRowID();
    others->BindInt(1, fileId);
    others->BindInt(2, value.oid);
    others->BindInt(3, row);
    if (!ValuesRan(others->Execute())) {
      // The old rows stay: the new one goes again.
      undo->BindInt(1, row);
      undo->Execute();
      result = false;
      continue;
    }
    written.push_back(fileId);
  }
  return result;
}

bool VXMetabase::GetTopNValues(UINT tagOid, CTagValues& values, LPCWSTR langID, UINT n, CEvent* cancel) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::GetTopNValues", __LINE__, RK_SOURCE_FILE);
  values.Clear();
  return rk::GuardedStep(log, __LINE__, [&] {
    if (!m_db) return false;
    CRKSQLite::SPHData progress;
    progress.handler = &CRKSQLite::EventMonitorCallback;
    progress.userValue = cancel ? reinterpret_cast<DWORD_PTR>(cancel->m_hObject) : 0;
    progress.steps = kValuesProgressSteps;
    CRKSQLite::CProgressHandlerWrapper handler(m_db, progress, cancel != nullptr);
    CString sql = langID ? u"SELECT tag_oid,tdata,rdata,lang,flags,count(*) AS cnt FROM md_tag_data WHERE tag_oid = ?1 "
                           u"AND IFNULL(lang,'') = ?2 GROUP BY tdata ORDER BY cnt DESC "
                         : u"SELECT tag_oid,tdata,rdata,lang,flags,count(*) AS cnt FROM md_tag_data WHERE tag_oid = ?1 "
                           u"GROUP BY tdata ORDER BY cnt DESC ";
    if (n > 0) sql += u" LIMIT ?3";
    CRKSQLite::CStatement statement(m_db);
    if (statement.Prepare(sql.GetString()) != 0) return false;
    statement.BindInt(1, tagOid);
    if (langID) statement.BindString(2, langID);
    if (n > 0) statement.BindInt(3, n);
    int result = statement.Execute();
    const bool ok = result == 100 || ValuesRan(result);
    std::vector<STagValue> found;
    while (result == 100) {
      STagValue value(static_cast<UINT>(statement.GetInt(0)));
      const CString lang = statement.GetString(3);
      value.value = VXLangString(lang, statement.GetString(1));
      value.raw = VXLangString(lang, statement.GetString(2));
      value.flags = static_cast<UINT>(statement.GetInt(4));
      value.number = static_cast<ULONGLONG>(statement.GetInt(5));
      found.push_back(value);
      result = statement.Step();
    }
    // A statement stopped by the cancel event gives nothing.
    if (!ok || !ValuesRan(result)) return false;
    for (const STagValue& value : found) values.m_data[value.oid].values.push_back(value);
    return true;
  });
}

bool VXMetabase::ResetFileFlags(const std::vector<UINT>& fileIds, bool addHistory) {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"VXMetabase::ResetFileFlags", __LINE__, RK_SOURCE_FILE);
  return rk::GuardedStep(log, __LINE__, [&] {
    if (!m_db) return false;
    ValueCacheRemove(fileIds);
    if (m_engine) m_engine->UpdateQueue().Pause(kValuesPauseMs);
    // Only the write-back marks: a value kept raw stays raw.
    CString sql;
    sql.Format(u"UPDATE md_tag_data SET flags = (flags & ~%u) WHERE oid IN (%s) AND (flags & %u) <> 0",
               static_cast<UINT>(eValueWriteBack), CRKSQLite::OidListToCSVString(fileIds).GetString(),
               static_cast<UINT>(eValueWriteBack));
    CRKSQLite::CStatement statement(m_db);
    if (statement.Prepare(sql.GetString()) != 0) return false;
    CSQLiteTransaction transaction(m_db, false, u"bool VXMetabase::ResetFileFlags(const std::vector<UINT>&, bool)",
                                   __LINE__);
    if (!transaction.BeginTrans()) return false;
    // The rows of every language go with the marks of every language.
    if (!ValuesRan(statement.Execute()) ||
        !ValuesRunForList(m_db, u"DELETE FROM md_tag_data_wb WHERE oid IN (", fileIds)) {
      transaction.Rollback();
      return false;
    }
    if (addHistory && m_engine) {
      if (CRKFileHistory* history = m_engine->FileHistory()) {
        for (UINT fileId : fileIds) {
          const CRKFileHistoryEvent event(fileId, CRKFileHistoryEvent::eMetadataChanged);
          history->AppendHistory(&event, false);
        }
      }
    }
    if (!transaction.Commit()) return false;
    UpdateWriteBackFiles(fileIds, false);
    if (m_engine && m_engine->CollectionManager().GetRoot())
      m_engine->CollectionManager().InvalidateCollection(kValuesPendingCollection, true, false);
    Touch();
    return true;
  });
}

bool VXMetabase::DeleteWriteBackTable(UINT fileId, LPCWSTR langID) {
  return DeleteWriteBackTable(std::vector<UINT>{fileId}, langID);
}

bool VXMetabase::DeleteWriteBackTable(const std::vector<UINT>& fileIds, LPCWSTR langID) {
  if (!m_db) return false;
  ValueCacheRemove(fileIds);
  if (m_engine) m_engine->UpdateQueue().Pause(kValuesPauseMs);
  const CString sql = u"DELETE FROM md_tag_data_wb WHERE oid IN (" + CRKSQLite::OidListToCSVString(fileIds) +
                      u") AND IFNULL(lang,'')=?1";
  CRKSQLite::CStatement statement(m_db);
  if (statement.Prepare(sql.GetString()) != 0) return false;
  statement.BindString(1, langID ? langID : u"");
  return ValuesRan(statement.Execute());
}
