// The search over the attribute values of files: the text operators of the
// metadata search, "has no value" and typed comparisons. Every text from the
// caller reaches the statement as a bound parameter.
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/attributes/VXSimpleDB.h"
#include "engine/query/RKQueryManager.h"
#include "sq/RKSQLite.h"
#include "win32/WinString.h"

namespace {

// Searches files by attribute values with one SQL statement assembled from the operator, the
// attribute or set asked for and an optional scope. SearchAttributes splits a text value into
// tokens or has BuildTypedComparison write a typed clause; both append their texts to one list of
// values, whose positions give the parameter numbers bound later. Large scopes go through a
// temporary table, small ones through a list of ids in the statement. "Has no value" and the
// negated operators first find the files that do match and then take the rest of the scope.
bool QueryAttributesIsTextOp(int op) {
  switch (op) {
    case 5:
    case 10:
    case 20:
    case 30:
    case 40:
    case 100:
    case 110:
    case 120:
    case 130:
    case 1000:
    case 1010:
      return true;
    default:
      return false;
  }
}

// For these codes the files the statement finds are the ones to leave out, so SearchAttributes
// takes the complement afterwards. Code 5 needs the complement too but is tested separately there,
// because it has its own statement.
bool QueryAttributesIsNegated(int op) { return op == 100 || op == 110 || op == 120 || op == 130 || op == 1010; }

// The value as the numbered parameter after those already listed.
CString QueryAttributesParameter(std::vector<CString>& values, const CString& value) {
  // The value is added before the name is made, so the new size is its 1-based number. With the
  // three reserved places, the first text makes the size 4 and is named ?4.
  values.push_back(value);
  CString name;
  name.Format(u"?%lu", static_cast<ULONG>(values.size()));
  return name;
}

// The files of the scope, or all files, without those found.
void QueryAttributesComplement(CRKEngine5& engine, const CBitVector* scope, CBitVector& files) {
  // With a scope of files 1, 2 and 3 and file 2 found, the result is 1 and 3. The result is built
  // apart because files is still being read while ids are cleared.
  CBitVector rest;
  if (scope)
    rest = *scope;
  else
    engine.GetFiles(rest);
  for (UINT id = files.NextSet(0); id != 0xFFFFFFFF; id = files.NextSet(id + 1)) rest.Clear(id);
  files = rest;
}

// The statement's text names the parameter (an index beyond it fails to bind).
bool QueryAttributesUses(const CString& sql, int index) {
  // A search for ?1 also hits ?10, which does no harm: SQLite accepts every index up to the
  // highest number in the statement, so binding 1 is then still in range.
  CString name;
  name.Format(u"?%d", index);
  return sql.Find(name) >= 0;
}

// The first three parameters are the attribute, the set and the reference
// type; the texts follow from ?4 on.
constexpr size_t kQueryAttributesFixedParameters = 3;

}  // namespace

// Prepares typed operands only. The comma becomes a point because SQLite's cast to REAL stops at
// the first character that is no part of a number: "1,5" would be read as 1, while "1.5" keeps its
// fraction.
CString CRKQueryManager::CleanAttributeValue(const CString& value) {
  CString clean(value);
  clean.Remove(u'"');
  clean.Remove(u'\'');
  clean.Replace(u',', u'.');
  return clean;
}

// Both sides get the same cast, so stored text is compared as a number or a date and not letter by
// letter. For an integer attribute, code 2030 and the first text parameter, the clause is CAST(...
// AS INT) >= CAST(?4 AS INT). A stored text that is no valid date gives NULL in SQLite's date
// functions, so its row doesn't match.
CString CRKQueryManager::BuildTypedComparison(int dataType, CRKQueryBase::ESearchOp op, const CString& value,
                                              const CString& secondValue, const CString& expression,
                                              std::vector<CString>& values) {
  // Code 2060, the range, leaves this empty, as it is written with BETWEEN below.
  const char16_t* compare = u"";
  switch (static_cast<int>(op)) {
    case 2000:
      compare = u"<";
      break;
    case 2010:
      compare = u"<=";
      break;
    case 2020:
      compare = u">";
      break;
    case 2030:
      compare = u">=";
      break;
    case 2040:
      compare = u"=";
      break;
    case 2050:
      compare = u"<>";
      break;
    default:
      break;
  }
  const char16_t* cast = nullptr;  // "%s" stands for each operand
  switch (dataType) {
    case VXSimpleDB::DataTypeBool:
      cast = u"CAST(%s AS BOOLEAN)";
      break;
    case VXSimpleDB::DataTypeDate:
      cast = u"DATE(%s)";
      break;
    case VXSimpleDB::DataTypeTime:
      cast = u"TIME(%s)";
      break;
    case VXSimpleDB::DataTypeDateTime:
      cast = u"DATETIME(%s)";
      break;
    case VXSimpleDB::DataTypeInt:
      cast = u"CAST(%s AS INT)";
      break;
    case VXSimpleDB::DataTypeReal:
    case VXSimpleDB::DataTypeCurrency:
      cast = u"CAST(%s AS REAL)";
      break;
    default:
      // The clause must still be a valid condition after the AND before it. For a type not listed
      // here it is true for each row, and no parameter is added.
      return CString(u"1");
  }
  CString column, low, high;
  column.Format(cast, expression.GetString());
  low.Format(cast, QueryAttributesParameter(values, CleanAttributeValue(value)).GetString());
  CString clause;
  // The low operand was added first, so a range uses ?4 and ?5 in that order. BETWEEN includes
  // both ends and matches nothing when the low value is above the high one.
  if (static_cast<int>(op) == 2060) {
    high.Format(cast, QueryAttributesParameter(values, CleanAttributeValue(secondValue)).GetString());
    clause.Format(u"%s BETWEEN %s AND %s ", column.GetString(), low.GetString(), high.GetString());
  } else {
    clause.Format(u"%s %s %s ", column.GetString(), compare, low.GetString());
  }
  return clause;
}

// Returns true when the search ran, even if it found nothing; false means it could not be carried
// out. A domainId other than 0 decides where to search and takes precedence over attributeId, but
// an attributeId that is given must still exist.
bool CRKQueryManager::SearchAttributes(const CString& value, const CString& secondValue, CRKQueryBase::ESearchOp op,
                                       CBitVector& files, UINT domainId, UINT attributeId, const CBitVector* scope) {
  if (!m_engine) return false;
  CTZLLogfile* log = m_engine->Log();
  CTZLogfileMethodTracker tracker(log, 10, u"CRKQueryManager::SearchAttributes", __LINE__, RK_SOURCE_FILE);
  CRKSQLite& db = m_engine->DB();
  CString table;
  try {
    files.Clear();
    const int code = static_cast<int>(op);
    std::vector<SToken> tokens;
    if (!value.IsEmpty() && QueryAttributesIsTextOp(code)) {
      Tokenize(value, tokens, u'"', code == 1000 || code == 1010);
      if (tokens.empty()) return false;
    }
    VXSimpleDB& simpleDB = m_engine->SimpleDB();
    const VXSimpleDB::AttributePtr attribute = attributeId != 0 ? simpleDB.GetAttribute(attributeId) : nullptr;
    if (attributeId != 0 && !attribute) return false;

    // The scope table is made before the read transaction, which takes no writes.
    if (!db.IsReadOnly() && scope && scope->Count() > 500) {
      // If the table can't be made, its name is emptied and the scope falls back to the id list
      // below, as it does for a read-only database or a scope of 500 files or fewer.
      table = CRKSQLite::CreateTemporaryTableName();
      if (!db.CreateTemporaryTableOid(table, *scope)) table.Empty();
    }
    CString scopeList;
    if (table.IsEmpty() && scope && !scope->IsEmpty()) scopeList = CRKSQLite::OidListToCSVString(*scope);

    // Three empty places stand for ?1 to ?3, which are bound as integers. They keep the list's
    // size equal to the last parameter number used.
    std::vector<CString> values(kQueryAttributesFixedParameters);
    CString sql;
    if (code == 5) {
      // This selects the files that do have a value; the complement at the end turns them into
      // those without one. That way files with no row at all in vxsdb_data are counted as having
      // no value.
      sql = u"SELECT DISTINCT d.obj_oid FROM vxsdb_data d ";
      if (domainId != 0) sql += u"INNER JOIN vxsdb_attribute a ON a.oid = d.attribute_oid ";
      if (!table.IsEmpty()) {
        CString join;
        join.Format(u"INNER JOIN %s _t ON _t.oid = d.obj_oid ", table.GetString());
        sql += join;
      }
      sql += domainId != 0      ? u"WHERE a.domain_oid = ?2 "
             : attributeId != 0 ? u"WHERE d.attribute_oid = ?1 "
                                : u"WHERE 1 ";
      if (!scopeList.IsEmpty()) {
        CString in;
        in.Format(u" AND d.obj_oid IN (%s) ", scopeList.GetString());
        sql += in;
      }
      // IFNULL makes a NULL value count as empty, just like an empty text.
      sql += u"\tAND IFNULL(d.val,'') <> '' ";
    } else {
      sql = u"SELECT distinct obj_oid FROM vxsdb_data d INNER JOIN vxsdb_attribute a ON a.oid = d.attribute_oid ";
      if (!table.IsEmpty()) {
        CString join;
        join.Format(u"INNER JOIN %s t ON t.oid = d.obj_oid ", table.GetString());
        sql += join;
      }
      // A reference attribute stores the inst_oid of a value held under another attribute, so the
      // subquery fetches the text that is really to be compared. The expression may be repeated
      // for several tokens, yet ?3 is bound just once.
      const CString expression(
          u"CASE WHEN a.dtype=?3 THEN (SELECT dr.val FROM vxsdb_data dr WHERE dr.attribute_oid "
          u"= a.ref_attribute_oid AND dr.inst_oid = d.val) ELSE d.val END ");
      if (domainId != 0) {
        // A whole set is searched in its text attributes and references to them.
        CString where;
        where.Format(
            u"WHERE a.domain_oid = ?2 AND  CASE WHEN a.dtype=1000 THEN (SELECT da.dtype FROM "
            u"vxsdb_attribute da WHERE da.oid = a.ref_attribute_oid) ELSE a.dtype END IN (%lu,%lu) AND ",
            static_cast<ULONG>(VXSimpleDB::DataTypeString), static_cast<ULONG>(VXSimpleDB::DataTypeHyperlink));
        sql += where;
      } else if (attributeId != 0) {
        sql += u" WHERE a.oid = ?1 AND ";
      } else {
        sql += u" WHERE  ";
      }
      if (!scopeList.IsEmpty()) {
        CString in;
        in.Format(u" d.obj_oid IN (%s) AND ", scopeList.GetString());
        sql += in;
      }
      if (!tokens.empty()) {
        // The brackets keep an OR between tokens from escaping the scope and attribute conditions
        // joined by AND before it.
        sql += u"(" + TokensToClause(tokens, op, expression, values) + u")";
      } else if (attribute && code >= 2000 && code <= 2060) {
        // A reference is compared by the type of the attribute it points to, since the expression
        // yields that attribute's value.
        int dataType = attribute->dtype;
        if (dataType == VXSimpleDB::DataTypeReference)
          if (const VXSimpleDB::AttributePtr target = simpleDB.GetAttribute(attribute->ref_attribute_oid))
            dataType = target->dtype;
        sql += BuildTypedComparison(dataType, op, value, secondValue, expression, values);
      } else {
        // The WHERE text ends in AND or is empty, so a condition must follow; this one matches no
        // row. A negated operator with an empty value therefore ends up with the whole scope.
        sql += u"0";
      }
      sql += u" ORDER BY d.obj_oid";
    }

    bool ok = false;
    {
      // A read transaction: a search never waits behind a writer for the write lock.
      CSQLiteTransaction transaction(&db, false, u"CRKQueryManager::SearchAttributes", __LINE__);
      if (transaction.BeginTrans(false, true)) {
        CRKSQLite::CStatement statement(&db);
        int rc = statement.Prepare(sql);
        if (rc == 0 && QueryAttributesUses(sql, 1)) rc = statement.BindInt(1, attributeId);
        if (rc == 0 && QueryAttributesUses(sql, 2)) rc = statement.BindInt(2, domainId);
        if (rc == 0 && QueryAttributesUses(sql, 3)) rc = statement.BindInt(3, VXSimpleDB::DataTypeReference);
        // Index 3 in the list is parameter ?4, hence the added 1. The first failing bind ends the
        // loop and keeps the statement from running.
        for (size_t i = kQueryAttributesFixedParameters; rc == 0 && i < values.size(); ++i)
          rc = statement.BindString(static_cast<int>(i) + 1, values[i]);
        // 101 is SQLITE_DONE: only a run that reached the last row counts as a success.
        ok = rc == 0 && statement.ExecuteAndFetch(files, 0, true) == 101;
        if (!ok) {
          CString line;
          line.Format(u"SearchAttributes: the statement failed: %s", db.GetLastErrorMsg().GetString());
          log->AddError(line, __LINE__, RK_SOURCE_FILE);
        }
        // The statement ends before the commit, because an unfinished read would keep SQLite's
        // read lock beyond it.
        statement.Finalize();
        transaction.Commit();
      }
    }
    if (!table.IsEmpty()) db.DropTable(table);
    // With the name emptied, the handler below won't drop the table a second time if the
    // complement throws.
    table.Empty();
    // This must come before the complement; otherwise a failed search with no files found would
    // report the whole scope as matches.
    if (!ok) return false;
    // Files without a value, and the negations, are the rest of the scope (of
    // every file without one).
    if (code == 5 || QueryAttributesIsNegated(code)) QueryAttributesComplement(*m_engine, scope, files);
    return true;
  } catch (...) {
    log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    if (!table.IsEmpty()) db.DropTable(table);
    return false;
  }
}
