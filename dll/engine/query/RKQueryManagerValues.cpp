// The files that have, or lack, given values of one tag.
#include <set>
#include <vector>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/query/RKQuery.h"
#include "engine/query/RKQueryManager.h"
#include "sq/RKSQLite.h"
#include "win32/WinString.h"

namespace {

// "?first,?first+1,..." for count parameters.
CString QueryManagerValuesParameters(size_t first, size_t count) {
  // A count of 0 gives an empty list; first 2 with count 3 gives "?2,?3,?4".
  CString list;
  for (size_t i = 0; i < count; ++i) {
    CString one;
    one.Format(i == 0 ? u"?%lu" : u",?%lu", static_cast<ULONG>(first + i));
    list += one;
  }
  return list;
}

}  // namespace

// Sorts the values by their flags into wanted and excluded texts, builds one statement from them
// and fetches its oids into files. True with empty files means nothing matched or nothing was
// asked; false means no engine, no transaction or a failed statement.
bool CRKQueryManager::GetFilesForValues(UINT tag, const std::vector<SMDQueryValue>& values, CBitVector& files,
                                        const CBitVector* scope, EGFVType type, bool rawData) {
  if (!m_engine) return false;
  CTZLLogfile* log = m_engine->Log();
  CTZLogfileMethodTracker tracker(log, 10, u"CRKQueryManager::GetFilesForValues", __LINE__, RK_SOURCE_FILE);
  files.Clear();
  // eGFVNonEmpty tests only whether the tag has text, so it alone can go on without values.
  if (tag == 0 || (values.empty() && type != eGFVNonEmpty)) return true;
  CRKSQLite& db = m_engine->DB();
  // A read transaction: the look-up never waits behind a writer for the write lock.
  CSQLiteTransaction transaction(&db, false, u"CRKQueryManager::GetFilesForValues", __LINE__);
  if (!transaction.BeginTrans(false, true)) {
    log->AddError(u"GetFilesForValues: the read transaction did not begin", __LINE__, RK_SOURCE_FILE);
    return false;
  }

  // Each distinct text once: a file has a value or not, however often it is
  // listed and in however many languages it is stored.
  std::vector<CString> wanted, excluded;
  std::set<CString> seenWanted, seenExcluded;
  for (const SMDQueryValue& value : values) {
    // The order of the tests decides: 4 drops a value whatever else is set, 1 wins over 2, and a
    // value with none of the three is ignored.
    if (value.Flags & 4) continue;
    if (value.Flags & 1) {
      if (seenWanted.insert(value.Value).second) wanted.push_back(value.Value);
    } else if (value.Flags & 2) {
      if (seenExcluded.insert(value.Value).second) excluded.push_back(value.Value);
    }
  }
  // The wanted texts play no part in eGFVNonEmpty; emptying them here, before the lists are
  // numbered, lets the excluded ones start at ?2.
  if (type == eGFVNonEmpty) wanted.clear();
  // Raw data falls back to tdata in rows where rdata is NULL.
  const CString data = rawData ? u"IFNULL(rdata,tdata)" : u"tdata";
  // ?1 is the tag, then the wanted values, then the excluded ones.
  const CString wantedList = QueryManagerValuesParameters(2, wanted.size());
  // With two wanted values, ?2 and ?3 are theirs and the excluded ones start at ?4; the binding
  // below repeats this arithmetic.
  const CString excludedList = QueryManagerValuesParameters(2 + wanted.size(), excluded.size());

  CString sql;
  if (type == eGFVNonEmpty) {
    sql.Format(u"SELECT DISTINCT oid FROM md_tag_data WHERE tag_oid = ?1 AND IFNULL(%s,'') <> '' ", data.GetString());
  } else if (!wanted.empty()) {
    sql.Format(u"SELECT DISTINCT oid FROM md_tag_data WHERE tag_oid = ?1 AND %s IN (%s) ", data.GetString(),
               wantedList.GetString());
    if (type == eGFVAll) {
      CString having;
      // Relies on wanted holding no duplicates: a text listed twice would raise the expected count
      // to 2, which a file with that one text could not reach.
      having.Format(u"GROUP BY oid HAVING count(DISTINCT %s) = %lu ", data.GetString(),
                    static_cast<ULONG>(wanted.size()));
      sql += having;
    }
  } else if (!excluded.empty()) {
    // The set that eGFVAll subtracts from when nothing is wanted; the other types replace this
    // text below.
    sql = u"SELECT DISTINCT oid FROM b4trkc3 ";
  }
  if (!excluded.empty()) {
    CString except;
    except.Format(u"SELECT oid from md_tag_data WHERE tag_oid = ?1 AND %s IN (%s) ", data.GetString(),
                  excludedList.GetString());
    if (type == eGFVAll) {
      sql += u" EXCEPT " + except;
    } else if (!wanted.empty() || type == eGFVNonEmpty) {
      // SQLite groups compound selects from the left, so the union comes last: with A wanted and B
      // excluded, a file holding both stays in, while under eGFVAll the EXCEPT removes it.
      sql = u"SELECT DISTINCT oid FROM b4trkc3 EXCEPT " + except + u"UNION " + sql;
    } else {
      sql = u"SELECT DISTINCT oid FROM b4trkc3 EXCEPT " + except;
    }
  }
  // Still empty when no value counted as wanted or excluded: the result is no files, and that is a
  // success.
  if (sql.IsEmpty()) {
    transaction.Commit();
    return true;
  }
  // Sorts the whole compound, not just its last SELECT.
  sql += u"ORDER BY oid";

  CRKSQLite::CStatement statement(&db);
  int rc = statement.Prepare(sql);
  // One binding serves every ?1 in the statement.
  if (rc == 0) rc = statement.BindInt(1, tag);
  for (size_t i = 0; rc == 0 && i < wanted.size(); ++i) rc = statement.BindString(static_cast<int>(2 + i), wanted[i]);
  for (size_t i = 0; rc == 0 && i < excluded.size(); ++i)
    rc = statement.BindString(static_cast<int>(2 + wanted.size() + i), excluded[i]);
  if (rc == 0) rc = statement.ExecuteAndFetch(files, 0, true);
  // A failed prepare or bind skips the later steps and keeps its code, so this one test catches it
  // too; 101 is SQLite's "done".
  if (rc != 101) {
    CString line;
    line.Format(u"GetFilesForValues: the statement failed: %s", db.GetLastErrorMsg().GetString());
    log->AddError(line, __LINE__, RK_SOURCE_FILE);
    files.Clear();
    return false;
  }
  statement.Finalize();
  transaction.Commit();
  // The statement knows nothing of the scope, so files found merely for lacking an excluded value
  // are narrowed to it here.
  if (scope) files &= *scope;
  return true;
}
