#pragma once
// A named statement of the calling thread's handle on the store's
// connection, prepared on first use; while an outer caller holds it, the
// caller gets one of its own, so that nested use never shares bindings.
#include <memory>

#include "sq/RKSQLite.h"
#include "win32/WinTypes.h"

namespace mbstatement {

inline std::shared_ptr<CRKSQLite::CStatement> Named(CRKSQLite* db, LPCWSTR name, LPCWSTR sql) {
  if (!db) return nullptr;
  if (CRKSQLite::SInstanceData* instance = db->GetInstance())
    if (instance->CreatePreparedStatement(db, name, sql))
      if (std::shared_ptr<CRKSQLite::CStatement> statement = instance->GetPreparedStatement(name, true))
        return statement;
  auto statement = std::make_shared<CRKSQLite::CStatement>(db);
  return statement->Prepare(sql) == 0 ? statement : nullptr;
}

}  // namespace mbstatement
