#pragma once
// Statement helpers of the relation manager's sources: named statements of
// the calling thread's handle, one-shot statements with integer parameters,
// and id lists for "IN (...)" (as text, or as a JSON array to bind).
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "sq/RKSQLite.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

namespace rkrelation {

using RelationQueriesStatementPtr = std::shared_ptr<CRKSQLite::CStatement>;

// A named statement of the calling thread's handle, prepared on first use;
// while an outer caller holds it, this call prepares its own.
inline RelationQueriesStatementPtr RelationQueriesNamed(CRKSQLite& db, LPCWSTR name, LPCWSTR sql) {
  if (CRKSQLite::SInstanceData* instance = db.GetInstance()) {
    if (instance->CreatePreparedStatement(&db, name, sql))
      if (RelationQueriesStatementPtr statement = instance->GetPreparedStatement(name, true)) return statement;
  }
  auto statement = std::make_shared<CRKSQLite::CStatement>(&db);
  return statement->Prepare(sql) == 0 ? statement : nullptr;
}

// The named statement (as RelationQueriesNamed) with ?1, ?2, ... bound in
// order, run: 100 when it gave a row, 0 when it ran to its end, else the error.
inline int RelationQueriesRunNamed(CRKSQLite& db, LPCWSTR name, LPCWSTR sql, std::initializer_list<__int64> binds,
                                   bool quiet = true) {
  RelationQueriesStatementPtr statement = RelationQueriesNamed(db, name, sql);
  if (!statement) return 1;
  CRKSQLite::CPreparedStatementHolder holder(statement);
  int index = 1;
  for (__int64 value : binds) holder->BindInt(index++, value);
  return holder->Execute(quiet);
}

// Prepares the text, binds ?1, ?2, ... in order and runs it; 0 when it ran.
inline int RelationQueriesRun(CRKSQLite& db, LPCWSTR sql, std::initializer_list<__int64> binds) {
  CRKSQLite::CStatement statement(&db);
  int result = statement.Prepare(sql);
  if (result != 0) return result;
  int index = 1;
  for (__int64 value : binds) statement.BindInt(index++, value);
  result = statement.Execute(true);
  return result == 100 ? 0 : result;
}

// Every row's first column into the set (emptied first); true when the
// fetch ran to its end.
inline bool RelationQueriesFetch(CRKSQLite& db, LPCWSTR sql, std::initializer_list<__int64> binds, CBitVector& out) {
  out.Reset();
  CRKSQLite::CStatement statement(&db);
  if (statement.Prepare(sql) != 0) return false;
  int index = 1;
  for (__int64 value : binds) statement.BindInt(index++, value);
  return statement.ExecuteAndFetch(out, 0, true) == 101;
}

// As RelationQueriesFetch, through the named statement of the calling
// thread's handle: for the questions asked at every load of a view.
inline bool RelationQueriesFetchNamed(CRKSQLite& db, LPCWSTR name, LPCWSTR sql, CBitVector& out,
                                      std::initializer_list<__int64> binds = {}) {
  out.Reset();
  RelationQueriesStatementPtr statement = RelationQueriesNamed(db, name, sql);
  if (!statement) return false;
  CRKSQLite::CPreparedStatementHolder holder(statement);
  int index = 1;
  for (__int64 value : binds) holder->BindInt(index++, value);
  return holder->ExecuteAndFetch(out, 0, true) == 101;
}

// Every row's first column in row order (emptied first); true when the
// fetch ran to its end.
inline bool RelationQueriesFetch(CRKSQLite& db, LPCWSTR sql, std::initializer_list<__int64> binds,
                                 std::vector<unsigned int>& out) {
  out.clear();
  CRKSQLite::CStatement statement(&db);
  if (statement.Prepare(sql) != 0) return false;
  int index = 1;
  for (__int64 value : binds) statement.BindInt(index++, value);
  return statement.ExecuteAndFetch(out, 0, true) == 101;
}

// The ids as a JSON array, for "IN (SELECT value FROM json_each(?N))" with
// the text bound: one kept statement then serves lists of every length.
inline CString RelationQueriesJsonIds(const std::vector<UINT>& ids) {
  // Made once at its length: each page's reads bind one of these.
  const CString list = CRKSQLite::OidListToCSVString(ids);
  std::u16string text;
  text.reserve(static_cast<size_t>(list.GetLength()) + 2);
  text += u'[';
  text += list.view();
  text += u']';
  return CString(std::move(text));
}

// Ids for the text inside "IN (...)": a temporary table of the calling
// thread's handle when one can be made (never on a read-only connection),
// else the ids themselves. The table goes with the object. A short list is
// written out as it is: making, filling and dropping a table cost far more
// than its few numbers in the text (a scan asks for each folder's files).
constexpr size_t kRelationQueriesInlineIds = 100;

class RelationQueriesIdSet {
 public:
  RelationQueriesIdSet(CRKSQLite& db, const std::vector<UINT>& ids) : m_db(db) {
    const CString table = ids.size() > kRelationQueriesInlineIds ? CRKSQLite::CreateTemporaryTableName() : CString();
    if (!table.IsEmpty() && !db.IsReadOnly() && db.CreateTemporaryTableOid(table, ids)) {
      m_table = table;
      m_in.Format(u"SELECT oid FROM %s", table.GetString());
    } else {
      m_in = CRKSQLite::OidListToCSVString(ids);
    }
  }
  ~RelationQueriesIdSet() {
    if (!m_table.IsEmpty()) m_db.DropTable(m_table);
  }
  RelationQueriesIdSet(const RelationQueriesIdSet&) = delete;
  RelationQueriesIdSet& operator=(const RelationQueriesIdSet&) = delete;
  LPCWSTR In() const { return m_in.GetString(); }

 private:
  CRKSQLite& m_db;
  CString m_table;
  CString m_in;
};

}  // namespace rkrelation
