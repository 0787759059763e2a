// Copying a file's attribute values onto another and removing the values of
// a file that left the catalogue.
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/metabase/MBNamedStatement.h"
#include "sq/RKSQLite.h"

// A domainId of 0 removes all values of the file. Any other id limits the delete to one set, which
// takes a join because a value row names its attribute and only the attribute names its set. The
// two SQL texts go under different statement names.
bool VXSimpleDB::DataDelete(UINT objectId, UINT domainId, DWORD flags) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 10, u"VXSimpleDB::DataDelete", __LINE__, RK_SOURCE_FILE);
  if (domainId == 0)
    return DeleteValues(objectId, u"VXSimpleDB::DataDelete", u"DELETE FROM vxsdb_data WHERE obj_oid=?1 ", {objectId},
                        flags, u"sdb_del");
  return DeleteValues(objectId, u"VXSimpleDB::DataDelete",
                      u"DELETE FROM vxsdb_data WHERE oid IN (SELECT d.oid FROM vxsdb_data d INNER JOIN "
                      u"vxsdb_attribute a ON a.oid = d.attribute_oid WHERE d.obj_oid=?1 AND a.domain_oid=?2)",
                      {objectId, domainId}, flags, u"sdb_deldomain");
}

// Replaces rather than merges: the target's values are deleted first and the source's are then
// inserted, in one transaction. With a domainId other than 0 both steps are limited to that set,
// and the target's values in other sets stay.
bool VXSimpleDB::DataCopy(UINT source, UINT target, UINT domainId, DWORD flags) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 10, u"VXSimpleDB::DataCopy", __LINE__, RK_SOURCE_FILE);
  m_error = ErrorNone;
  try {
    CRKSQLite& db = m_engine->DB();
    // Whole copies first look for rows: most go to a new file from a source
    // without values, where neither the delete nor the insert has work.
    bool targetRows = true, sourceRows = true;
    if (domainId == 0) {
      // One query answers both questions: column 0 is for the target and column 1 for the source.
      // It is skipped for a single set, where both flags stay true and both steps run.
      CRKSQLite::CPreparedStatementHolder probe(mbstatement::Named(
          &db, u"sdb_copyprobe",
          u"SELECT EXISTS(SELECT 1 FROM vxsdb_data WHERE obj_oid=?1),EXISTS(SELECT 1 FROM vxsdb_data WHERE obj_oid=?2)"));
      if (!probe) {
        m_error = ErrorDatabase;
        return false;
      }
      probe->BindInt(1, target);
      probe->BindInt(2, source);
      // A SELECT of two EXISTS terms yields exactly one row even when the table is empty, so
      // anything but 100, SQLite's code for a row, is a failure.
      if (probe->Execute() != 100) {
        m_error = ErrorDatabase;
        return false;
      }
      targetRows = probe->GetInt(0) != 0;
      sourceRows = probe->GetInt(1) != 0;
    }
    // If neither file has values there is nothing to write, so no transaction is begun. The commit
    // further down tests the same flag and must keep doing so.
    const bool writes = targetRows || sourceRows;
    CSQLiteTransaction transaction(&db, false, u"VXSimpleDB::DataCopy", __LINE__);
    if (writes) {
      if (!transaction.BeginTrans()) {
        m_error = ErrorDatabase;
        return false;
      }
    }
    if (targetRows) {
      // Runs inside the transaction begun above. On failure the return comes before Commit, so the
      // delete is not committed without the copy.
      if (!DataDelete(target, domainId, flags)) {
        m_error = ErrorDatabase;
        return false;
      }
    } else {
      // Announced as the delete announces it: listeners see the same events.
      Touch();
      m_engine->EQAdd(kEventGroup, eEventDataDeleted, target, 0, nullptr, nullptr, flags);
    }
    bool done = true;
    if (sourceRows) {
      // Kept on the thread's handle: a file operation copies the values of every file it copies.
      CRKSQLite::CPreparedStatementHolder insert(
          domainId != 0 ? mbstatement::Named(&db, u"sdb_copydomain",
                                             u"INSERT INTO vxsdb_data (obj_oid,attribute_oid,inst_oid,val) SELECT "
                                             u"?1,d.attribute_oid,d.inst_oid,d.val FROM vxsdb_data d  INNER JOIN "
                                             u"vxsdb_attribute a on a.oid = d.attribute_oid INNER JOIN vxsdb_domain o ON "
                                             u"o.oid = a.domain_oid AND o.oid = ?3 WHERE d.obj_oid = ?2 ")
                        : mbstatement::Named(&db, u"sdb_copy",
                                             u"INSERT INTO vxsdb_data (obj_oid,attribute_oid,inst_oid,val) SELECT "
                                             u"?1,attribute_oid,inst_oid,val FROM vxsdb_data WHERE obj_oid = ?2 "));
      done = static_cast<bool>(insert);
      if (done) {
        insert->BindInt(1, target);
        insert->BindInt(2, source);
        if (domainId != 0) insert->BindInt(3, domainId);
        // An INSERT returns no rows, so success is 0 here and not the 100 expected of the probe.
        done = insert->Execute() == 0;
      }
    }
    if (done && writes) done = transaction.Commit();
    Touch();
    if (!done) {
      m_error = ErrorDatabase;
      return false;
    }
    // Raised only after a successful commit, but also when the source had no values and nothing
    // was inserted.
    m_engine->EQAdd(kEventGroup, eEventDataCopied, target, 0, nullptr, nullptr, flags);
    return true;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// There is no result to return: an exception is logged, while a failed begin, delete or commit
// just ends the call.
void VXSimpleDB::OnFileRemove(UINT objectId) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 50, u"VXSimpleDB::OnFileRemove", __LINE__, RK_SOURCE_FILE);
  // Without loaded sets no value can have been stored.
  if (Domains().empty()) return;
  try {
    CSQLiteTransaction transaction(&m_engine->DB(), false, u"VXSimpleDB::OnFileRemove", __LINE__);
    if (!transaction.BeginTrans()) return;
    // Id 0 stands for all sets. The commit depends on the delete, so a failed delete is not
    // committed.
    if (DataDelete(objectId, 0, 0)) transaction.Commit();
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}
