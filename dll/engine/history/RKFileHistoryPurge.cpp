// Copying one file's history onto another and purging a file's history by
// kind of event, each after the buffered events have been written out.
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXNLS.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKFileHistory.h"
#include "sq/RKSQLite.h"
#include "win32/OleDateTime.h"

namespace {

// The delete of PurgeHistory for its flags; empty for flags that choose nothing.
CString HistoryPurgeStatement(ULONG flags, const COleDateTime* date) {
  CString sql;
  if (flags & CRKFileHistory::ePurgeAll) {
    sql = u"DELETE FROM filehist WHERE oid = ?1 ";
  } else if ((flags & CRKFileHistory::ePurgeKeepAdded) && (flags & CRKFileHistory::ePurgeUserDefined)) {
    sql.Format(u"DELETE FROM filehist WHERE type NOT IN (%ld) AND (oid = ?1) ", static_cast<LONG>(CRKFileHistoryEvent::eAdded));
  } else if (flags & CRKFileHistory::ePurgeKeepAdded) {
    sql.Format(u"DELETE FROM filehist WHERE type NOT IN (%ld,%ld) AND (oid = ?1) ",
               static_cast<LONG>(CRKFileHistoryEvent::eAdded), static_cast<LONG>(CRKFileHistoryEvent::eUserDefined));
  } else if (flags & CRKFileHistory::ePurgeUserDefined) {
    sql.Format(u"DELETE FROM filehist WHERE type = %ld AND (oid = ?1) ",
               static_cast<LONG>(CRKFileHistoryEvent::eUserDefined));
  } else {
    return sql;
  }
  if (date) sql += (flags & CRKFileHistory::ePurgeFromDate) ? u"AND (ts >= ?2)" : u"AND (ts < ?2)";
  return sql;
}

}  // namespace

bool CRKFileHistory::CopyHistory(UINT source, UINT target) {
  if (!Writable()) return false;
  CRKSQLite& db = m_engine->DB();
  try {
    CSQLiteTransaction transaction(&db, false, u"CRKFileHistory::CopyHistory", __LINE__);
    if (!transaction.BeginTrans()) return false;
    SWritten written;
    WriteOut(written);
    CRKSQLite::CStatement remove(&db);
    if (remove.Prepare(u"DELETE FROM filehist WHERE oid = ?1") != 0) return false;
    remove.BindInt(1, target);
    if (remove.Execute() != 0) return false;
    CRKSQLite::CStatement insert(&db);
    if (insert.Prepare(u"INSERT INTO filehist (oid,ts,type,userid,oid2,flags,title,tdata,bdata) SELECT "
                       u"?1,ts,type,userid,oid2,flags,title,tdata,bdata FROM filehist WHERE oid = ?2") != 0)
      return false;
    insert.BindInt(1, target);
    insert.BindInt(2, source);
    TakeNewFile(m_engine, target);
    if (insert.Execute() != 0 || !transaction.Commit()) return false;
    Announce(m_engine, written);
    m_engine->EQAdd(kEventGroup, kEventUpdated, target, CRKFileHistoryEvent::eUpdated, nullptr, nullptr, 0);
    return true;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool CRKFileHistory::PurgeFile(UINT fileId, ULONG flags, const COleDateTime* date) {
  CRKSQLite& db = m_engine->DB();
  const CString sql = HistoryPurgeStatement(flags, date);
  if (sql.IsEmpty()) return false;
  CRKSQLite::CStatement remove(&db);
  if (remove.Prepare(sql) != 0) return false;
  remove.BindInt(1, fileId);
  if (date) remove.BindDouble(2, VXNLS::LocalDateTimeToUTC(*date));
  if (remove.Execute() != 0) return false;
  // Other events no longer point at the purged file.
  CRKSQLite::CStatement unlink(&db);
  if (unlink.Prepare(u"UPDATE filehist SET oid2 = 0 WHERE (oid2 = ?1)") != 0) return false;
  unlink.BindInt(1, fileId);
  return unlink.Execute() == 0;
}

bool CRKFileHistory::PurgeHistory(UINT fileId, ULONG flags, const COleDateTime* date) {
  return PurgeHistory(std::vector<UINT>{fileId}, flags, date);
}

bool CRKFileHistory::PurgeHistory(const std::vector<UINT>& fileIds, ULONG flags, const COleDateTime* date) {
  if (!Writable()) return false;
  try {
    CSQLiteTransaction transaction(&m_engine->DB(), false, u"CRKFileHistory::PurgeHistory", __LINE__);
    // Nothing purged is no success.
    if (!transaction.BeginTrans()) return false;
    SWritten written;
    WriteOut(written);
    for (UINT fileId : fileIds)
      if (!PurgeFile(fileId, flags, date)) return false;
    if (!transaction.Commit()) return false;
    // Announced once the whole batch is stored.
    Announce(m_engine, written);
    for (UINT fileId : fileIds) m_engine->EQAdd(kEventGroup, kEventPurgedFile, fileId, 0, nullptr, nullptr, 0);
    return true;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}
