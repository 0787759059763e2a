// The notice of outermost rollbacks: SQLite's rollback hook of every handle
// passed on to the connection's listeners.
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

ULONGLONG CRKSQLite::AddRollbackListener(RollbackListener listener) {
  return m_shared->rollbackListeners.Add(std::move(listener));
}

bool CRKSQLite::RemoveRollbackListener(ULONGLONG token) { return m_shared->rollbackListeners.Remove(token); }
