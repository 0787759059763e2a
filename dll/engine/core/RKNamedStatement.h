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

}  // namespace rk
