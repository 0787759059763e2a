#pragma once
// A statement the engine runs again and again, prepared once per thread.
#include "sq/RKSQLite.h"

namespace rk {

// The named statement of the calling thread's handle, prepared on first use
// and reset with its bindings cleared when the holder ends; an empty holder
// when the handle or the statement is not to be had (a caller of the same
// thread holding it already prepares its own).
inline CRKSQLite::CPreparedStatementHolder NamedStatement(CRKSQLite& db, LPCWSTR name, LPCWSTR sql) {
  CRKSQLite::SInstanceData* instance = db.GetInstance();
  if (!instance || !instance->CreatePreparedStatement(&db, name, sql))
    return CRKSQLite::CPreparedStatementHolder(nullptr);
  return CRKSQLite::CPreparedStatementHolder(instance->GetPreparedStatement(name));
}

// A statement run again and again: the named one when the thread's handle
// can give it, else one of its own prepared here.
class CReusedStatement {
 public:
  CReusedStatement(CRKSQLite& db, LPCWSTR name, LPCWSTR sql) : m_named(NamedStatement(db, name, sql)), m_own(&db) {
    if (m_named)
      m_statement = m_named.Get();
    else if (m_own.Prepare(sql) == 0)
      m_statement = &m_own;
  }
  CReusedStatement(const CReusedStatement&) = delete;
  CReusedStatement& operator=(const CReusedStatement&) = delete;

  // Null when the statement cannot be prepared.
  CRKSQLite::CStatement* Get() const { return m_statement; }

 private:
  CRKSQLite::CPreparedStatementHolder m_named;
  CRKSQLite::CStatement m_own;
  CRKSQLite::CStatement* m_statement = nullptr;
};

}  // namespace rk
