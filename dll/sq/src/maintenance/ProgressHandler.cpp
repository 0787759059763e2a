// Progress handlers on a thread's handle: a stack per handle, so that
// wrappers nest and may end in any order.
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "connection/Instance.h"
#include "win32/Sync.h"

namespace {

using ProgressState = CRKSQLite::SInstanceData::State;

std::atomic<ULONGLONG> progressWrapperTokens{0};

int ProgressHandlerDispatch(void* context) {
  auto* state = static_cast<ProgressState*>(context);
  if (state->progressHandlers.empty()) return 0;
  // A copy: the handler may set wrappers of its own, which moves the stack.
  const CRKSQLite::SPHData data = state->progressHandlers.back().second;
  if (!data.handler) return 0;
  try {
    return data.handler(data.userValue);
  } catch (...) {
    // Nothing may unwind through SQLite; stopping is the safe answer.
    return 1;
  }
}

// Installs the handler in force on the handle, or none.
void ProgressHandlerInstallTop(ProgressState& state) {
  if (state.progressHandlers.empty()) {
    sqlite3_progress_handler(state.db, 0, nullptr, nullptr);
    return;
  }
  int steps = std::max(1, state.progressHandlers.back().second.steps);
  sqlite3_progress_handler(state.db, steps, ProgressHandlerDispatch, &state);
}

}  // namespace

int CRKSQLite::EventMonitorCallback(DWORD_PTR event) {
  HANDLE handle = reinterpret_cast<HANDLE>(event);
  return handle && WaitForSingleObject(handle, 0) == WAIT_OBJECT_0 ? 1 : 0;
}

CRKSQLite::CProgressHandlerWrapper::CProgressHandlerWrapper(CRKSQLite* connection, const SPHData& data,
                                                            bool activate)
    : m_connection(connection), m_data(data) {
  if (activate) SetHandler();
}

CRKSQLite::CProgressHandlerWrapper::CProgressHandlerWrapper(CRKSQLite* connection, const SPHData* data,
                                                            bool activate)
    : m_connection(connection), m_data(data ? *data : SPHData{}) {
  if (activate) SetHandler();
}

CRKSQLite::CProgressHandlerWrapper::~CProgressHandlerWrapper() { RestoreHandler(); }

bool CRKSQLite::CProgressHandlerWrapper::SetHandler() {
  if (m_token) return true;
  if (!m_connection || !m_data.handler) return false;
  ProgressState* state = plat::sq::StateOf(m_connection->GetInstance());
  if (!state) return false;
  m_token = progressWrapperTokens.fetch_add(1, std::memory_order_relaxed) + 1;
  m_threadId = state->threadId;
  state->progressHandlers.emplace_back(m_token, m_data);
  ProgressHandlerInstallTop(*state);
  return true;
}

void CRKSQLite::CProgressHandlerWrapper::RestoreHandler() {
  ULONGLONG token = std::exchange(m_token, 0);
  if (!token) return;
  // Found by thread and token under the lock: after a Close the handle (and
  // its handlers) may be gone, or a new handle may stand under that thread.
  Shared& shared = *m_connection->m_shared;
  std::lock_guard<std::mutex> hold(shared.lock);
  auto found = shared.instances.find(m_threadId);
  if (found == shared.instances.end()) return;
  ProgressState& state = *found->second->GetState();
  auto& handlers = state.progressHandlers;
  auto entry = std::find_if(handlers.begin(), handlers.end(), [&](const auto& e) { return e.first == token; });
  if (entry == handlers.end()) return;
  bool inForce = std::next(entry) == handlers.end();
  handlers.erase(entry);
  if (inForce) ProgressHandlerInstallTop(state);
}
