#pragma once
// The frame of every catalogue change, for the sources that define them: the
// category cache is emptied, the transaction (or the open scope it joins)
// begins before the catalogue lock and ends after it, whatever the body
// throws becomes its result, and the cache is emptied again under the lock
// after the body, since a reader between the first emptying and the change
// may have cached a set of the old state. A category change also marks the
// keyword index stale, after the transaction, when its body says so.
#include "engine/core/RKEngine5.h"
#include "engine/core/RKResultGuard.h"
#include "engine/catalog/RKCatalog.h"
#include "engine/catalog/RKGroupCache.h"
#include "sq/RKSQLite.h"
#include "win32/ScopeExit.h"

template <typename Body>
DWORD CRKCatalog::RecordChange(const char16_t* name, int line, bool commitAtEnd, Body body) {
  InvalidateGroupCache();
  CRKSQLite* db = Connection();
  if (!db) return eResultUnexpected;
  CSQLiteTransaction transaction(db, commitAtEnd, name, line);
  // A change that cannot begin its transaction has changed nothing and says so.
  // One that always keeps its work joins an open scope instead of a savepoint
  // of its own: its steps undo their own failures, and the scope around it
  // decides for the rest.
  if (!(commitAtEnd ? transaction.BeginOrJoin() : transaction.BeginTrans(false, false)))
    return rk::GuardedResult(Log(), line, [] { return eResultUnexpected; });
  CSingleLock lock(&m_cs, TRUE);
  BeginIndexFrame();
  auto indexed = plat::MakeScopeExit([this] { EndIndexFrame(); });
  const DWORD result = rk::GuardedResult(Log(), line, [&]() -> DWORD { return body(transaction); });
  if (m_groupCache) m_groupCache->Invalidate(0, false);
  return result;
}

template <typename Body>
DWORD CRKCatalog::GroupChange(const char16_t* name, int line, Body body) {
  bool keywords = false;
  const DWORD result = RecordChange(name, line, true, [&](CSQLiteTransaction&) -> DWORD { return body(keywords); });
  if (keywords) InvalidateKeywordCache();
  return result;
}
