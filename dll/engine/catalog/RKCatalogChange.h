#pragma once
// The frame of the catalogue's changes to files and folders, for the sources
// that define them: the category cache is emptied, the transaction begins
// before the catalogue lock and ends after it, and whatever the body throws
// becomes its result.
#include "engine/RKEngine5.h"
#include "engine/RKResultGuard.h"
#include "engine/catalog/RKCatalog.h"
#include "sq/RKSQLite.h"

template <typename Body>
DWORD CRKCatalog::RecordChange(const char16_t* name, int line, bool commitAtEnd, Body body) {
  InvalidateGroupCache();
  CRKSQLite* db = Connection();
  if (!db) return eResultUnexpected;
  CSQLiteTransaction transaction(db, commitAtEnd, name, line);
  // A change that cannot begin its transaction has changed nothing and says so.
  if (!transaction.BeginTrans(false, false)) return rk::GuardedResult(Log(), line, [] { return eResultUnexpected; });
  CSingleLock lock(&m_cs, TRUE);
  return rk::GuardedResult(Log(), line, [&]() -> DWORD { return body(transaction); });
}
