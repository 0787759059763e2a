// The notice of outermost rollbacks: SQLite's rollback hook of every handle
// passed on to the connection's listeners; and the notice of inner scopes
// ended, which the transaction scopes give (Transaction.cpp).
#include <sqlite3.h>

#include <algorithm>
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

ULONGLONG ScopeListeners::Add(CRKSQLite::ScopeListener listener) {
  if (!listener) return 0;
  auto entry = std::make_shared<Entry>();
  entry->listener = std::move(listener);
  std::unique_lock<std::shared_mutex> hold(lock);
  listeners.emplace_back(++lastToken, std::move(entry));
  return lastToken;
}

bool ScopeListeners::Remove(ULONGLONG token) {
  std::shared_ptr<Entry> removed;
  {
    std::unique_lock<std::shared_mutex> hold(lock);
    const auto found =
        std::find_if(listeners.begin(), listeners.end(), [&](const auto& kept) { return kept.first == token; });
    if (found == listeners.end()) return false;
    removed = std::move(found->second);
    listeners.erase(found);
  }
  for (int calls = removed->calls.load(); calls != 0; calls = removed->calls.load()) removed->calls.wait(calls);
  return true;
}

void ScopeListeners::Notify(DWORD threadId, ULONGLONG transactionId, int level, bool undone, ScopeNotes& notes) {
  const auto reaches = [&](ULONGLONG token) {
    return std::any_of(notes.begin(), notes.end(),
                       [&](const auto& note) { return note.first == token && note.second >= level; });
  };
  std::vector<std::shared_ptr<Entry>> called;
  if (std::any_of(notes.begin(), notes.end(), [&](const auto& note) { return note.second >= level; })) {
    std::shared_lock<std::shared_mutex> hold(lock);
    for (const auto& [token, entry] : listeners) {
      if (!reaches(token)) continue;
      entry->calls.fetch_add(1);
      called.push_back(entry);
    }
  }
  for (const auto& entry : called) {
    // A listener's failure is its own: the scope has ended either way.
    try {
      entry->listener(threadId, transactionId, level, undone);
    } catch (...) {
    }
    if (entry->calls.fetch_sub(1) == 1) entry->calls.notify_all();
  }
  // What was noted in the scope now belongs to the one around it, unless that is the outermost.
  for (auto& note : notes) note.second = std::min(note.second, level - 1);
  std::erase_if(notes, [](const auto& entry) { return entry.second < 2; });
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

void CRKSQLite::SInstanceData::NoteScopeChange(ULONGLONG scopeToken) {
  const int level = m_state->depth;
  if (scopeToken == 0 || level < 2) return;
  auto& notes = m_state->scopeNotes;
  const auto note =
      std::find_if(notes.begin(), notes.end(), [&](const auto& entry) { return entry.first == scopeToken; });
  if (note == notes.end())
    notes.emplace_back(scopeToken, level);
  else
    note->second = std::max(note->second, level);
}

ULONGLONG CRKSQLite::AddRollbackListener(RollbackListener listener) {
  return m_shared->rollbackListeners.Add(std::move(listener));
}

bool CRKSQLite::RemoveRollbackListener(ULONGLONG token) { return m_shared->rollbackListeners.Remove(token); }

ULONGLONG CRKSQLite::AddScopeListener(ScopeListener listener) {
  return m_shared->scopeListeners.Add(std::move(listener));
}

bool CRKSQLite::RemoveScopeListener(ULONGLONG token) { return m_shared->scopeListeners.Remove(token); }
