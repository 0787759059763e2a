// The notice of outermost commits: the connection's listeners called by the
// outermost transaction scope before it commits (Transaction.cpp).
#include <mutex>
#include <utility>

#include "connection/Instance.h"

namespace plat::sq {

bool CommitListeners::Notify(DWORD threadId, ULONGLONG transactionId) {
  std::shared_lock<std::shared_mutex> hold(lock);
  for (const auto& [token, listener] : listeners) {
    // A listener that throws wrote less than it held back: the commit fails.
    try {
      if (!listener(threadId, transactionId)) return false;
    } catch (...) {
      return false;
    }
  }
  return true;
}

}  // namespace plat::sq

ULONGLONG CRKSQLite::AddCommitListener(CommitListener listener) {
  return m_shared->commitListeners.Add(std::move(listener));
}

bool CRKSQLite::RemoveCommitListener(ULONGLONG token) { return m_shared->commitListeners.Remove(token); }
