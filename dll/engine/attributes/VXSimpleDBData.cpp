// Creating value lists and writing and deleting attribute values. Every
// writing call runs in a transaction of its own (the list forms nest the
// objects' transactions in one outer transaction) and raises its event once
// committed.
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/metabase/MBNamedStatement.h"
#include "sq/RKSQLite.h"

namespace {

// Either bit sends a value to DataSet's removal pass. A null value marked as updated has flags
// 0x401, and 0x401 & 0x801 is 0x1, so its row is deleted and not written.
constexpr DWORD kSimpleDBDataRemoved = VXSimpleDB::SValue::FlagNull | VXSimpleDB::SValue::FlagDeleted;

// One statement with ?1, ?2, ... bound in order, run in a transaction of its
// own; false when the begin, the statement or the commit fails. With a name
// the thread's handle keeps the statement prepared under it.
bool SimpleDBDataRunInTransaction(CRKSQLite& db, LPCWSTR label, LPCWSTR sql, std::initializer_list<__int64> binds,
                                  LPCWSTR name) {
  CSQLiteTransaction transaction(&db, false, label, __LINE__);
  if (!transaction.BeginTrans()) return false;
  {
    CRKSQLite::CPreparedStatementHolder statement(name ? mbstatement::Named(&db, name, sql) : [&] {
      auto once = std::make_shared<CRKSQLite::CStatement>(&db);
      return once->Prepare(sql) == 0 ? once : nullptr;
    }());
    if (!statement) return false;
    int index = 1;
    // Bind positions start at 1, so the first value of the list becomes ?1. Callers list the
    // values in the order of the numbers in their SQL, whatever the order of their own parameters.
    for (__int64 value : binds) statement->BindInt(index++, value);
    if (statement->Execute() != 0) return false;
  }
  return transaction.Commit();
}

}  // namespace

// An unknown set gives false and an empty list, since the list is cleared before the look-up. The
// values are built in memory; no row is written here.
bool VXSimpleDB::DataCreate(UINT domainId, std::vector<SValue>& values, bool applyDefaults) {
  values.clear();
  DomainIterator it;
  if (!GetDomain(domainId, it)) return false;
  for (const AttributePtr& attribute : it->second.attributes) {
    if (attribute->dtype == DataTypeBool)
      values.emplace_back(attribute->oid, u"0", 0, attribute->dtype);
    else
      values.emplace_back(attribute->oid, u"", SValue::FlagNull, attribute->dtype);
  }
  if (applyDefaults) DataApplyDefaults(values);
  return true;
}

// Only the text and the null flag change. The value is not marked as updated, so DataSet with
// onlyUpdated skips a default filled in here unless the caller marks it.
void VXSimpleDB::DataApplyDefaults(SValue& value) {
  if (!value.IsNull()) return;
  const AttributePtr attribute = GetAttribute(value.attribute_oid);
  if (!attribute || (attribute->flags & AttributeHasDefault) == 0) return;
  value.val = attribute->default_val;
  value.SetNull(false);
}

void VXSimpleDB::DataApplyDefaults(std::vector<SValue>& values) {
  for (SValue& value : values) DataApplyDefaults(value);
}

// Works in two passes within one transaction: the first writes the values to keep and notes
// whether any are to go, the second deletes the rows of those.
bool VXSimpleDB::DataSet(UINT objectId, const InstanceMap& values, bool onlyUpdated, UINT* newInstance, DWORD flags) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 10, u"VXSimpleDB::DataSet", __LINE__, RK_SOURCE_FILE);
  m_error = ErrorNone;
  if (newInstance) *newInstance = 0;
  try {
    // With nothing marked the call succeeds without a transaction, a change stamp or an event. A
    // null value counts here only if it is also marked as updated or deleted.
    if (onlyUpdated) {
      bool marked = false;
      for (const auto& [key, list] : values)
        for (const SValue& value : list)
          if (value.flags & (SValue::FlagUpdated | SValue::FlagDeleted)) marked = true;
      if (!marked) return true;
    }
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"VXSimpleDB::DataSet", __LINE__);
    bool done = transaction.BeginTrans();
    bool removals = false;
    if (done) {
      // An existing instance is written with OR REPLACE, so that a stored value gives way to the
      // new one. A new instance uses the plain INSERT, which fails on a conflict instead of
      // overwriting a row.
      CRKSQLite::CStatement replace(&db), insert(&db);
      done = replace.Prepare(
                 u"INSERT OR REPLACE INTO vxsdb_data (obj_oid,attribute_oid,inst_oid,val) "
                 u"VALUES(?1,?2,?3,?4)") == 0 &&
             insert.Prepare(u"INSERT INTO vxsdb_data (obj_oid,attribute_oid,inst_oid,val) VALUES(?1,?2,?3,?4)") == 0;
      for (auto at = values.begin(); done && at != values.end(); ++at) {
        UINT instance = at->first;
        CRKSQLite::CStatement* write = &replace;
        // Instance ids count per object, and the query runs inside the transaction. With 7 as the
        // object's highest id the new instance gets 8; without rows MAX is NULL and IFNULL gives
        // 1.
        if (at->first == 0) {
          CRKSQLite::CStatement next(&db);
          done = next.Prepare(u"SELECT IFNULL(MAX(inst_oid)+1,1) FROM vxsdb_data WHERE obj_oid=?1") == 0;
          if (done) {
            next.BindInt(1, objectId);
            done = next.Execute() == 100;
          }
          if (!done) break;
          instance = static_cast<UINT>(next.GetInt(0));
          if (newInstance) *newInstance = instance;
          write = &insert;
        }
        for (const SValue& value : at->second) {
          // Tested before the updated mark, so null and deleted values never reach the write
          // statement. For a new instance this just means that no row is made.
          if (value.flags & kSimpleDBDataRemoved) {
            removals = true;
            continue;
          }
          if (onlyUpdated && !value.IsUpdated()) continue;
          write->BindInt(1, objectId);
          write->BindInt(2, value.attribute_oid);
          write->BindInt(3, instance);
          write->BindString(4, value.val);
          if (write->Execute() != 0) {
            done = false;
            break;
          }
          // The statement must be reset before it can run again. Bindings survive a reset, but all
          // four are set anew for each value.
          write->Reset();
        }
      }
      replace.Finalize();
      insert.Finalize();
      if (done && removals) {
        CRKSQLite::CStatement remove(&db);
        done = remove.Prepare(u"DELETE FROM vxsdb_data WHERE obj_oid=?1 AND attribute_oid = ?2 AND inst_oid=?3") == 0;
        for (auto at = values.begin(); done && at != values.end(); ++at) {
          for (const SValue& value : at->second) {
            if ((value.flags & kSimpleDBDataRemoved) == 0) continue;
            remove.BindInt(1, objectId);
            remove.BindInt(2, value.attribute_oid);
            remove.BindInt(3, at->first);
            if (remove.Execute() != 0) {
              done = false;
              break;
            }
            remove.Reset();
          }
        }
      }
    }
    Touch();
    if (done) done = transaction.Commit();
    // The id was handed out before the commit, so it is taken back here: a caller sees a nonzero
    // id only after a successful call.
    if (!done) {
      m_error = ErrorDatabase;
      if (newInstance) *newInstance = 0;
      return false;
    }
    m_engine->EQAdd(kEventGroup, eEventDataSet, objectId, 0, nullptr, nullptr, flags);
    // Records of object 0 are what references show.
    if (objectId == 0) ClearDomainRefCache(0);
    return true;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    m_error = ErrorDatabase;
    if (newInstance) *newInstance = 0;
    return false;
  }
}

// Each object's DataSet opens its own transaction within this outer one, and the loop stops at the
// first failure, so the outer commit is reached only when every object succeeded. With key 0 in
// the map each object gets a new id of its own, which is not reported. An empty list succeeds.
bool VXSimpleDB::DataSet(const std::vector<UINT>& objectIds, const InstanceMap& values, bool onlyUpdated, DWORD flags) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 10, u"VXSimpleDB::DataSet", __LINE__, RK_SOURCE_FILE);
  m_error = ErrorNone;
  try {
    CSQLiteTransaction transaction(&m_engine->DB(), false, u"VXSimpleDB::DataSet", __LINE__);
    bool done = transaction.BeginTrans();
    for (size_t i = 0; done && i < objectIds.size(); ++i)
      done = DataSet(objectIds[i], values, onlyUpdated, nullptr, flags);
    if (done) done = transaction.Commit();
    Touch();
    if (!done) m_error = ErrorDatabase;
    return done;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    m_error = ErrorDatabase;
    Touch();
    return false;
  }
}

bool VXSimpleDB::DataSet(const ObjectMap& values, bool onlyUpdated, DWORD flags) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 10, u"VXSimpleDB::DataSet", __LINE__, RK_SOURCE_FILE);
  m_error = ErrorNone;
  try {
    CSQLiteTransaction transaction(&m_engine->DB(), false, u"VXSimpleDB::DataSet", __LINE__);
    bool done = transaction.BeginTrans();
    for (auto at = values.begin(); done && at != values.end(); ++at)
      done = DataSet(at->first, at->second, onlyUpdated, nullptr, flags);
    if (done) done = transaction.Commit();
    Touch();
    // The inner calls do not see a failed outer begin or commit, so the error word is set here.
    if (!done) m_error = ErrorDatabase;
    return done;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    m_error = ErrorDatabase;
    Touch();
    return false;
  }
}

// True means that the statement ran and was committed, not that rows went: a delete that matches
// nothing still moves the change stamp and raises the event.
bool VXSimpleDB::DeleteValues(UINT objectId, LPCWSTR label, LPCWSTR sql, std::initializer_list<__int64> binds,
                              DWORD flags, LPCWSTR name) {
  m_error = ErrorNone;
  try {
    const bool done = SimpleDBDataRunInTransaction(m_engine->DB(), label, sql, binds, name);
    Touch();
    if (!done) {
      m_error = ErrorDatabase;
      return false;
    }
    m_engine->EQAdd(kEventGroup, eEventDataDeleted, objectId, 0, nullptr, nullptr, flags);
    return true;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    m_error = ErrorDatabase;
    Touch();
    return false;
  }
}

bool VXSimpleDB::DataDeleteInstance(UINT objectId, UINT domainId, UINT instanceId, DWORD flags) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 10, u"VXSimpleDB::DataDeleteInstance", __LINE__, RK_SOURCE_FILE);
  // Data rows are tied to a set only through their attribute, hence the subquery. The binds follow
  // the SQL and not the parameters: ?2 is the instance, ?3 the set.
  return DeleteValues(objectId, u"VXSimpleDB::DataDeleteInstance",
                      u"DELETE FROM vxsdb_data WHERE obj_oid = ?1 AND inst_oid = ?2 AND attribute_oid IN "
                      u"(SELECT oid FROM vxsdb_attribute WHERE domain_oid = ?3)",
                      {objectId, instanceId, domainId}, flags);
}

bool VXSimpleDB::DataDelete(UINT objectId, const std::vector<UINT>& attributeIds, DWORD flags) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 10, u"VXSimpleDB::DataDelete", __LINE__, RK_SOURCE_FILE);
  if (attributeIds.empty()) {
    m_error = ErrorEmptyList;
    return false;
  }
  CString sql;
  sql.Format(u"DELETE FROM vxsdb_data WHERE obj_oid=?1 AND attribute_oid IN (%s)",
             CRKSQLite::OidListToCSVString(attributeIds).GetString());
  // The ids stand in the text, as in IN (4,9), so the SQL varies from call to call and gets no
  // name to stay prepared under.
  return DeleteValues(objectId, u"VXSimpleDB::DataDelete", sql.GetString(), {objectId}, flags);
}

// The overload with three arguments takes a set id in second place, so a call that loses its
// instance argument still compiles but deletes by set.
bool VXSimpleDB::DataDelete(UINT objectId, UINT attributeId, UINT instanceId, DWORD flags) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 10, u"VXSimpleDB::DataDelete", __LINE__, RK_SOURCE_FILE);
  return DeleteValues(objectId, u"VXSimpleDB::DataDelete",
                      u"DELETE FROM vxsdb_data WHERE obj_oid=?1 AND attribute_oid=?2 AND inst_oid=?3",
                      {objectId, attributeId, instanceId}, flags);
}
