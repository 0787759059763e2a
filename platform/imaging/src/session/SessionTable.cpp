/*
 * Maps session ids to shared states in one process-wide table, and carries the progress and abort
 * checks that running work makes on a state. One mutex guards the map, the id counter and the
 * injected failure count; the picture and progress helpers work on a state the caller already
 * holds and do not take it.
 */
#include <mutex>
#include <unordered_map>

#include "session/SessionState.h"

namespace plat::img::session {

namespace {

struct SessionTable {
  std::mutex lock;
  std::unordered_map<Session, std::shared_ptr<State>> sessions;
  Session next = 1;
  int failNext = 0;
};

SessionTable& TheSessionTable() {
  static SessionTable table;
  return table;
}

}  // namespace

// The returned pointer keeps the state alive even if another thread removes the session meanwhile.
std::shared_ptr<State> FindSession(Session session) {
  if (session == 0) return nullptr;
  SessionTable& table = TheSessionTable();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.sessions.find(session);
  return it == table.sessions.end() ? nullptr : it->second;
}

Session AddSession(std::shared_ptr<State> state) {
  SessionTable& table = TheSessionTable();
  std::lock_guard<std::mutex> guard(table.lock);
  // Every id but 0 in use would need 2^32 sessions: memory runs out first.
  while (table.next == 0 || table.sessions.count(table.next)) ++table.next;
  const Session id = table.next++;
  table.sessions.emplace(id, std::move(state));
  return id;
}

bool TakeInjectedSessionFailure() {
  SessionTable& table = TheSessionTable();
  std::lock_guard<std::mutex> guard(table.lock);
  if (table.failNext <= 0) return false;
  --table.failNext;
  return true;
}

bool RemoveSession(Session session) {
  std::shared_ptr<State> state;  // released after the lock
  SessionTable& table = TheSessionTable();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.sessions.find(session);
  if (it == table.sessions.end()) return false;
  state = std::move(it->second);
  table.sessions.erase(it);
  return true;
}

// The pointer is valid only while the state keeps this picture.
store::Picture* PictureOf(State& state) {
  if (!state.picture) {
    Fail(state, u"no picture");
    return nullptr;
  }
  return &*state.picture;
}

// The abort flag is read after the callback, so an abort requested inside it takes effect at once.
// Phases other than Process obey abortLoad.
bool ReportProgress(State& state, Phase phase, short percent) {
  const ProgressHook hook = state.progress[int(phase)];
  if (hook.callback) hook.callback(hook.user, percent);
  return phase == Phase::Process ? !state.abortOperation.load() : !state.abortLoad.load();
}

std::function<bool(int)> RowProgress(State& state, int height) {
  return [&state, height, last = -1](int row) mutable {
    const int percent = height > 0 ? int(int64_t(row) * 100 / height) : 0;
    // Reports once per tenth: with height 48, row 4 (8%) is silent and row 5 (10%) reports. Since
    // -1 / 10 is 0, last >= 0 is what lets the first row report.
    if (percent / 10 == last / 10 && last >= 0) return !state.abortOperation.load();
    last = percent;
    return ReportProgress(state, Phase::Process, short(percent));
  };
}

}  // namespace plat::img::session

namespace plat::img {

void FailNewSessionsForTesting(int n) {
  session::SessionTable& table = session::TheSessionTable();
  std::lock_guard<std::mutex> guard(table.lock);
  table.failNext = n;
}

// An id of 0 or one in use is skipped by AddSession.
void SetNextSessionIdForTesting(Session next) {
  session::SessionTable& table = session::TheSessionTable();
  std::lock_guard<std::mutex> guard(table.lock);
  table.next = next;
}

}  // namespace plat::img
