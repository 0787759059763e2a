// The notice of outermost rollbacks: SQLite's rollback hook of every handle
// passed on to the connection's listeners; and the notice of inner scopes
// ended, which the transaction scopes give (Transaction.cpp).
#include <sqlite3.h>

#include <mutex>
#include <utility>

#include "connection/Instance.h"

namespace plat::sq {

void RollbackListeners::Notify(DWORD threadId, ULONGLONG transactionId) {
  std::shared_lock<std::shared_mutex> hold(lock);
  for (const auto& [token, listener] : listeners) {
    // Nothing may unwind through SQLite's frames; a listener's failure is its own.
    try {
      listener(threadId, transactionId);
    } catch (...) {
    }
  }
}

void ScopeListeners::Notify(DWORD threadId, ULONGLONG transactionId, int level, bool undone) {
  std::shared_lock<std::shared_mutex> hold(lock);
  for (const auto& [token, listener] : listeners) {
    // A listener's failure is its own: the scope has ended either way.
    try {
      listener(threadId, transactionId, level, undone);
    } catch (...) {
    }
  }
}

void RollbackHook(void* context) {
  auto* state = static_cast<CRKSQLite::SInstanceData::State*>(context);
  if (!state || !state->rollbackListeners) return;
  // SQLite calls the hook once per rollback of the real transaction (never
  // for a savepoint undone alone), while the outermost scope still counts
  // as open, also when SQLite itself ends it inside a statement.
  const ULONGLONG transactionId = state->depth > 0 ? state->generation : 0;
  state->rollbackListeners->Notify(state->threadId, transactionId);
}

}  // namespace plat::sq

ULONGLONG CRKSQLite::SInstanceData::TransactionId() const { return m_state->depth > 0 ? m_state->generation : 0; }

int CRKSQLite::SInstanceData::ScopeLevel() const { return m_state->depth; }

ULONGLONG CRKSQLite::AddRollbackListener(RollbackListener listener) {
  return m_shared->rollbackListeners.Add(std::move(listener));
}

bool CRKSQLite::RemoveRollbackListener(ULONGLONG token) { return m_shared->rollbackListeners.Remove(token); }

ULONGLONG CRKSQLite::AddScopeListener(ScopeListener listener) { return m_shared->scopeListeners.Add(std::move(listener)); }

bool CRKSQLite::RemoveScopeListener(ULONGLONG token) { return m_shared->scopeListeners.Remove(token); }
