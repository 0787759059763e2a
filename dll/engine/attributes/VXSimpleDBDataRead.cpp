// Reading attribute values, counting them, following references to the
// records they point at and finding records by a value.
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXStringHelper.h"
#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/metabase/MBNamedStatement.h"
#include "sq/RKSQLite.h"
#include "win32/Crt.h"

namespace {

// The value of the current row: a NULL text is a null value.
VXSimpleDB::SValue SimpleDBDataReadValue(CRKSQLite::CStatement& statement, int attributeColumn, int typeColumn,
                                         int textColumn) {
  const UINT attribute = static_cast<UINT>(statement.GetInt(attributeColumn));
  const auto type = static_cast<VXSimpleDB::EDataType>(statement.GetInt(typeColumn));
  if (statement.IsNull(textColumn)) return VXSimpleDB::SValue(attribute, u"", VXSimpleDB::SValue::FlagNull, type);
  return VXSimpleDB::SValue(attribute, statement.GetString(textColumn), 0, type);
}

// A fetch that ran to its end: Execute answers 0 for a statement without
// rows, Step 101 after the last.
bool SimpleDBDataReadDone(int step) { return step == 0 || step == 101; }

CString SimpleDBDataReadReplace(CString text, LPCWSTR key, LPCWSTR by) {
  text.Replace(key, by);
  return text;
}

}  // namespace

// Builds one query from a template whose {object}, {inst} and {attr} marks become conditions, or a
// plain 1 that holds for every row. Rows arrive by instance, then by the attributes' sort order
// and name, and each list keeps that order. The map is keyed by instance id alone, so with object
// 0 the rows of different objects that share an instance id go into the same list.
bool VXSimpleDB::DataGet(UINT objectId, InstanceMap& values, UINT domainId, UINT attributeId,
                         const std::vector<UINT>* instances) const {
  m_error = ErrorNone;
  values.clear();
  try {
    CString sql = domainId != 0
                      ? u"SELECT d.attribute_oid,a.dtype,d.inst_oid,d.val FROM vxsdb_data d INNER JOIN "
                        u"vxsdb_attribute a ON a.oid = d.attribute_oid WHERE {object} AND {inst} AND a.domain_oid=?2 "
                        u"AND {attr} ORDER BY d.inst_oid,a.sort_order,a.name"
                      : u"SELECT d.attribute_oid,a.dtype,d.inst_oid,d.val FROM vxsdb_data d INNER JOIN "
                        u"vxsdb_attribute a ON a.oid = d.attribute_oid WHERE {object} AND {inst} AND {attr} ORDER BY "
                        u"d.inst_oid,a.sort_order,a.name";
    sql = SimpleDBDataReadReplace(sql, u"{object}", objectId != 0 ? u" d.obj_oid=?1 " : u" 1 ");
    // A null pointer and an empty list both leave the instances unrestricted.
    CString inst(u" 1 ");
    if (instances && !instances->empty())
      inst.Format(u" d.inst_oid IN (%s) ", CRKSQLite::OidListToCSVString(*instances).GetString());
    sql = SimpleDBDataReadReplace(sql, u"{inst}", inst);
    sql = SimpleDBDataReadReplace(sql, u"{attr}", attributeId != 0 ? u" attribute_oid=?3 " : u" 1 ");
    CRKSQLite::CStatement statement(&m_engine->DB());
    if (statement.Prepare(sql) != 0) {
      m_error = ErrorDatabase;
      return false;
    }
    // The parameters have fixed numbers, so a condition can drop out without renumbering the
    // others. A number that is absent from the text plays no part in the query.
    statement.BindInt(1, objectId);
    statement.BindInt(2, domainId);
    statement.BindInt(3, attributeId);
    int step = statement.Execute();
    for (; step == 100; step = statement.Step())
      values[static_cast<UINT>(statement.GetInt(2))].push_back(SimpleDBDataReadValue(statement, 0, 1, 3));
    // The loop runs while SQLite reports a row (100). Any end but the regular one discards the
    // rows read so far, so that a caller never takes part of a result for the whole.
    if (!SimpleDBDataReadDone(step)) {
      values.clear();
      m_error = ErrorDatabase;
      return false;
    }
    return true;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    values.clear();
    return false;
  }
}

// Fills a map from object to instance to values with a single query. An empty id list reads every
// object, as object 0 does in the single form.
bool VXSimpleDB::DataGet(const std::vector<UINT>& objectIds, ObjectMap& values, UINT domainId, UINT attributeId) const {
  m_error = ErrorNone;
  values.clear();
  try {
    CRKSQLite& db = m_engine->DB();
    CString table = CRKSQLite::CreateTemporaryTableName();
    // From 100 ids on, a temporary table is joined in place of a long IN list. An empty name
    // afterwards means that no table is in use, which is also the outcome for a read-only database
    // or when the table cannot be made; the query then falls back to the list.
    if (db.IsReadOnly() || objectIds.size() < 100 || !db.CreateTemporaryTableOid(table, objectIds)) table.Empty();
    CString obj;
    if (!table.IsEmpty())
      obj.Format(u"INNER JOIN %s _t ON d.obj_oid = _t.oid ", table.GetString());
    else if (objectIds.size() == 1)
      obj.Format(u" WHERE d.obj_oid = %lu ", static_cast<ULONG>(objectIds.front()));
    else if (objectIds.empty())
      obj = u"WHERE 1 ";
    else
      obj.Format(u" WHERE d.obj_oid IN (%s) ", CRKSQLite::OidListToCSVString(objectIds).GetString());
    // The join form brings no WHERE of its own, so the first condition after it must open one.
    // With a table and set 3 the join is followed by WHERE a.domain_oid=?1; with five ids in an IN
    // list the same condition is added with AND.
    bool hasWhere = table.IsEmpty();
    CString dom;
    if (domainId != 0) {
      dom = hasWhere ? u" AND a.domain_oid=?1 " : u" WHERE a.domain_oid=?1 ";
      hasWhere = true;
    }
    CString attr;
    if (attributeId != 0) attr = hasWhere ? u" AND attribute_oid=?2" : u" WHERE attribute_oid=?2";
    CString sql;
    sql.Format(
        u"SELECT d.obj_oid,d.attribute_oid,a.dtype,d.inst_oid,d.val FROM vxsdb_data d INNER JOIN "
        u"vxsdb_attribute a ON a.oid = d.attribute_oid %s %s %s ORDER BY "
        u"d.obj_oid,d.inst_oid,a.sort_order,a.name",
        obj.GetString(), dom.GetString(), attr.GetString());
    bool done = false;
    {
      CRKSQLite::CStatement statement(&db);
      if (statement.Prepare(sql) == 0) {
        statement.BindInt(1, domainId);
        statement.BindInt(2, attributeId);
        int step = statement.Execute();
        for (; step == 100; step = statement.Step())
          values[static_cast<UINT>(statement.GetInt(0))][static_cast<UINT>(statement.GetInt(3))].push_back(
              SimpleDBDataReadValue(statement, 1, 2, 4));
        done = SimpleDBDataReadDone(step);
      }
      // SQLite does not drop a table that an open statement still reads, so the statement is
      // finished first. The table is dropped after a failed query as well.
      statement.Finalize();
    }
    if (!table.IsEmpty()) db.DropTable(table);
    if (!done) {
      values.clear();
      m_error = ErrorDatabase;
    }
    return done;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    values.clear();
    return false;
  }
}

// References are resolved inside the query: for a reference attribute the subselect fetches the
// referenced record's value, for any other the stored text is taken. The values keep the type of
// the object's own attribute, even for a resolved reference, and all carry the resolved mark.
// False also stands for an object without values.
bool VXSimpleDB::DataGetObject(UINT objectId, DomainInstanceMap& values) {
  values.clear();
  try {
    std::shared_ptr<CRKSQLite::CStatement> statement = mbstatement::Named(
        &m_engine->DB(), u"vxsdb_data_getobject",
        u"SELECT a.domain_oid, d.inst_oid, d.attribute_oid, CASE WHEN a.dtype=?1 THEN (SELECT dr.val FROM "
        u"vxsdb_data dr WHERE dr.attribute_oid = a.ref_attribute_oid AND dr.inst_oid = d.val) ELSE d.val END FROM "
        u"vxsdb_data d INNER JOIN vxsdb_attribute a ON a.oid = d.attribute_oid WHERE obj_oid = ?2 ORDER BY "
        u"a.domain_oid,d.inst_oid,a.sort_order,a.name ");
    if (!statement) return false;
    CRKSQLite::CPreparedStatementHolder holder(statement);
    statement->BindInt(1, DataTypeReference);
    statement->BindInt(2, objectId);
    for (int step = statement->Execute(); step == 100; step = statement->Step()) {
      const AttributePtr attribute = GetAttribute(static_cast<UINT>(statement->GetInt(2)));
      if (!attribute) continue;
      values[static_cast<UINT>(statement->GetInt(0))][static_cast<UINT>(statement->GetInt(1))].emplace_back(
          attribute->oid, statement->GetString(3), SValue::FlagResolved, attribute->dtype);
    }
    return !values.empty();
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    values.clear();
    return false;
  }
}

// Follows the path one attribute at a time. For "order.customer.name", where customer refers to
// the set people, it reads order.customer of the object, takes the record ids found there and then
// reads people.name with them.
bool VXSimpleDB::DataGetPath(UINT objectId, const CString& path, InstanceMap& values) {
  values.clear();
  try {
    std::vector<CString> parts;
    VXStringHelper::Tokenize(path, parts, u'.', u'"', false, false);
    if (parts.size() < 2) return false;
    CString key = parts[0] + u"." + parts[1];
    size_t next = 2;
    bool result = false;
    std::vector<UINT> instances;
    for (bool first = true;; first = false) {
      const AttributePtr attribute = GetAttribute(key);
      // An unknown attribute gives false only in the first step. Once a reference has been
      // followed, the answer is true with an empty map.
      if (!attribute) return result;
      InstanceMap working;
      // Only the first step reads the given object; later steps read with object 0 and pass on the
      // instance ids gathered in the step before.
      if (!DataGet(first ? objectId : 0, working, attribute->domain_oid, attribute->oid, first ? nullptr : &instances))
        return false;
      const bool partsLeft = next < parts.size();
      // A plain value ends the walk. If parts are left over there is nothing to follow, and the
      // map stays empty although the answer is true.
      if (attribute->dtype != DataTypeReference) {
        if (!partsLeft) values.swap(working);
        return true;
      }
      if (!partsLeft) {
        // The path ends on a reference, so the referenced values are put in place of the ids. A
        // reference that does not resolve keeps its text.
        for (auto& [instance, list] : working)
          for (SValue& value : list) DataResolveReference(value, value);
        values.swap(working);
        return true;
      }
      instances.clear();
      for (const auto& [instance, list] : working) {
        if (list.empty()) continue;
        // The first value of each instance holds the referenced record's id as text, with the
        // attribute's default standing in for an empty one. "17" becomes 17; text that does not
        // start with a number becomes 0.
        const CString& text = list.front().val.IsEmpty() ? attribute->default_val : list.front().val;
        instances.push_back(static_cast<UINT>(_wtol(text)));
      }
      DomainIterator referenced;
      if (!GetDomain(attribute->ref_domain_oid, referenced)) return false;
      // Each turn uses up one part of the path, so the loop ends even when references lead in a
      // circle.
      key = referenced->first + u"." + parts[next++];
      result = true;
    }
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    values.clear();
    return false;
  }
}

bool VXSimpleDB::DataGetInstanceCount(UINT domainId, __int64& count) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 10, u"VXSimpleDB::DataGetInstanceCount", __LINE__,
                                  RK_SOURCE_FILE);
  m_error = ErrorNone;
  count = 0;
  try {
    CRKSQLite::CStatement statement(&m_engine->DB());
    if (statement.Prepare(u"SELECT COUNT(distinct inst_oid) FROM vxsdb_data d INNER JOIN vxsdb_attribute a ON "
                          u"a.oid = d.attribute_oid WHERE a.domain_oid = ?1") != 0)
      return false;
    statement.BindInt(1, domainId);
    // COUNT without grouping returns one row even when nothing matches, so a set without values
    // gives 0 and true, and any answer but 100 is a failure.
    if (statement.Execute() != 100) return false;
    count = statement.GetInt(0);
    return true;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// Counts the stored values of the set, not its attribute definitions: two instances with three
// stored values each give 6.
bool VXSimpleDB::DataGetAttributeCount(UINT domainId, __int64& count) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 10, u"VXSimpleDB::DataGetAttributeCount", __LINE__,
                                  RK_SOURCE_FILE);
  m_error = ErrorNone;
  count = 0;
  try {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"VXSimpleDB::DataGetAttributeCount", __LINE__);
    if (!transaction.BeginTrans(false, true)) return false;
    bool done = false;
    {
      CRKSQLite::CStatement statement(&db);
      if (statement.Prepare(u"SELECT COUNT(*) FROM vxsdb_data d INNER JOIN vxsdb_attribute a ON a.oid = "
                            u"d.attribute_oid WHERE a.domain_oid = ?1") == 0) {
        statement.BindInt(1, domainId);
        if (statement.Execute() == 100) {
          count = statement.GetInt(0);
          done = true;
        }
      }
    }
    transaction.Commit();
    return done;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

bool VXSimpleDB::LoadDomainRefCache(UINT domainId) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 50, u"VXSimpleDB::LoadDomainRefCache", __LINE__, RK_SOURCE_FILE);
  m_error = ErrorNone;
  // DataResolveReference calls this with the lock already held. A critical section lets the same
  // thread enter again, so the second lock does not block.
  CSingleLock lock(&m_referenceCacheLock, TRUE);
  // The entry is made first and filled in place. A set without records keeps its empty entry, so
  // it is not read again at each resolution.
  InstanceMap& records = m_referenceCache[domainId];
  const bool loaded = DataGet(0, records, domainId, 0, nullptr);
  // A failed read is tried again by the next resolution.
  if (!loaded) m_referenceCache.erase(domainId);
  return loaded;
}

void VXSimpleDB::ClearDomainRefCache(UINT domainId) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 50, u"VXSimpleDB::ClearDomainRefCache", __LINE__,
                                  RK_SOURCE_FILE);
  CSingleLock lock(&m_referenceCacheLock, TRUE);
  if (domainId == 0)
    m_referenceCache.clear();
  else
    m_referenceCache.erase(domainId);
}

// Goes one level only: if the attribute shown is itself a reference, out gets the id stored there,
// with the reference type. Type and text come from the record, while the attribute id stays that
// of the reference.
bool VXSimpleDB::DataResolveReference(const SValue& in, SValue& out) {
  try {
    const AttributePtr attribute = GetAttribute(in.attribute_oid);
    if (!attribute || attribute->dtype != DataTypeReference) return false;
    // out may be in itself.
    const SValue source = in;
    // Held until the method returns, since the record found below lives in the cache and a clear
    // on another thread would destroy it during the read.
    CSingleLock lock(&m_referenceCacheLock, TRUE);
    auto cached = m_referenceCache.find(attribute->ref_domain_oid);
    if (cached == m_referenceCache.end()) {
      if (!LoadDomainRefCache(attribute->ref_domain_oid)) {
        out = source;
        return false;
      }
      cached = m_referenceCache.find(attribute->ref_domain_oid);
    }
    const auto record = cached->second.find(static_cast<UINT>(_wtol(source.val)));
    if (record != cached->second.end()) {
      for (const SValue& value : record->second) {
        if (value.attribute_oid != attribute->ref_attribute_oid) continue;
        out.dtype = value.dtype;
        out.val = value.val;
        out.attribute_oid = source.attribute_oid;
        out.flags = source.flags | SValue::FlagResolved;
        return true;
      }
    }
    out = source;
    return false;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// Reads the one record from the tables and not from the cache, which serves only the references
// within that record. An id without a record gives true and an empty map.
bool VXSimpleDB::DataResolveReference(const SValue& in, InstanceMap& out) {
  out.clear();
  try {
    const AttributePtr attribute = GetAttribute(in.attribute_oid);
    if (!attribute || attribute->dtype != DataTypeReference) return false;
    const std::vector<UINT> instance{static_cast<UINT>(_wtol(in.val))};
    if (!DataGet(0, out, attribute->ref_domain_oid, 0, &instance)) return false;
    for (auto& [id, list] : out)
      for (SValue& value : list)
        if (value.dtype == DataTypeReference) DataResolveReference(value, value);
    return true;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    out.clear();
    return false;
  }
}

bool VXSimpleDB::DataHasReference(UINT instanceId, UINT attributeId) const {
  return DataHasReference(std::vector<UINT>{instanceId}, attributeId);
}

// False also results when the statement cannot be prepared or run, and the error word is left as
// it was, so false alone does not prove that an instance is unreferenced.
bool VXSimpleDB::DataHasReference(const std::vector<UINT>& instanceIds, UINT attributeId) const {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 50, u"VXSimpleDB::DataHasReference", __LINE__, RK_SOURCE_FILE);
  try {
    if (instanceIds.empty()) return false;
    // Every reference attribute that shows the attribute, not only the first.
    CString sql;
    // A reference keeps the record id as text, so val is cast to a number before the comparison.
    // One hit is enough, hence LIMIT 1.
    sql.Format(
        u"SELECT oid FROM vxsdb_data WHERE attribute_oid IN (SELECT oid FROM vxsdb_attribute WHERE "
        u"ref_attribute_oid = ?1) AND CAST(val AS INTEGER) IN (%s) LIMIT 1",
        CRKSQLite::OidListToCSVString(instanceIds).GetString());
    CRKSQLite::CStatement statement(&m_engine->DB());
    if (statement.Prepare(sql) != 0) return false;
    statement.BindInt(1, attributeId);
    return statement.Execute() == 100;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

// The inner select picks the instances that hold a matching value, the outer one returns the
// values of those instances. The attribute id therefore narrows what has to match, not what is
// returned.
bool VXSimpleDB::Find(const CString& text, bool regularExpression, InstanceMap& values, UINT domainId,
                      UINT attributeId) {
  CTZLogfileMethodTracker tracker(m_engine->LogFile(), 50, u"VXSimpleDB::Find", __LINE__, RK_SOURCE_FILE);
  m_error = ErrorNone;
  values.clear();
  try {
    CString sql(
        u"SELECT attribute_oid,inst_oid,val FROM vxsdb_data d INNER JOIN vxsdb_attribute a ON "
        u"d.attribute_oid = a.oid WHERE a.domain_oid = ?1 AND inst_oid IN (\tSELECT DISTINCT d2.inst_oid "
        u"FROM vxsdb_data d2 INNER JOIN vxsdb_attribute a ON d2.attribute_oid = a.oid WHERE ");
    if (domainId != 0) sql += u"(a.domain_oid = ?1) AND ";
    if (attributeId != 0) sql += u"(a.oid = ?2) AND ";
    // The text is a bound parameter, never part of the statement.
    sql += regularExpression ? u"(vxregexp(?3,d2.val))" : u"d2.val = ?3";
    sql += u") ORDER BY a.name,d.inst_oid";
    CRKSQLite& db = m_engine->DB();
    // A read transaction: the search never waits behind a writer.
    CSQLiteTransaction transaction(&db, false, u"VXSimpleDB::Find", __LINE__);
    if (!transaction.BeginTrans(false, true)) {
      m_error = ErrorDatabase;
      return false;
    }
    bool done = false;
    {
      CRKSQLite::CStatement statement(&db);
      if (statement.Prepare(sql) == 0) {
        statement.BindInt(1, domainId);
        statement.BindInt(2, attributeId);
        statement.BindString(3, text);
        int step = statement.Execute(true);
        for (; step == 100; step = statement.Step(true)) {
          // The list is made before the attribute is looked up, so an instance whose attributes
          // are not among the loaded definitions still appears, with an empty list.
          std::vector<SValue>& list = values[static_cast<UINT>(statement.GetInt(1))];
          if (const AttributePtr attribute = GetAttribute(static_cast<UINT>(statement.GetInt(0))))
            list.emplace_back(attribute->oid, statement.GetString(2), 0, attribute->dtype);
        }
        done = SimpleDBDataReadDone(step);
      }
    }
    transaction.Commit();
    if (!done) {
      // Also a pattern that does not compile or runs away.
      values.clear();
      m_error = ErrorDatabase;
    }
    return done;
  } catch (...) {
    m_engine->LogFile()->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    values.clear();
    return false;
  }
}
