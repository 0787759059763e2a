#pragma once
// The protocol of a category change, for the catalogue's sources that
// change categories: the cache invalidated, a committing transaction, the
// lock, exceptions turned into results; the keyword index marked stale
// after the lock when the body says so.
#include "engine/RKResultGuard.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKGroupCache.h"
#include "sq/RKSQLite.h"

template <typename Body>
DWORD CRKCatalog::GroupChange(const char16_t* name, int line, Body body) {
  InvalidateGroupCache();
  CRKSQLite* db = Connection();
  if (!db) return eResultUnexpected;
  bool keywords = false;
  DWORD result = eResultSuccess;
  {
    CSQLiteTransaction transaction(db, true, name, line);
    if (!transaction.BeginTrans(false, false)) return rk::GuardedResult(Log(), line, [] { return eResultUnexpected; });
    {
      CSingleLock lock(&m_cs, TRUE);
      result = rk::GuardedResult(Log(), line, [&]() -> DWORD { return body(keywords); });
      // Again under the lock: a reader between the first invalidation and
      // the change may have cached a set of the old state.
      if (m_groupCache) m_groupCache->Invalidate(0, false);
    }
    if (keywords) InvalidateKeywordCache();
  }
  return result;
}
