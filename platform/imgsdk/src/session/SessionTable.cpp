/*
 * Keeps the process's one table of sessions and the helpers that calls on a session share. Handles
 * resolve to shared references here, and progress reports go out through the state's hooks and
 * come back as a decision to go on or stop. The count of injected failures has its own mutex,
 * apart from the handle table's.
 */
#include <mutex>

#include "session/HandleTable.h"
#include "session/SessionState.h"

namespace plat::img::session {

namespace {

struct SessionTable {
  HandleTable<State> handles;
  std::mutex lock;  // of failNext
  int failNext = 0;
};

// A function-local static is built on first use, and the language makes that thread-safe.
SessionTable& TheSessionTable() {
  static SessionTable table;
  return table;
}

}  // namespace

std::shared_ptr<State> FindSession(Session session) { return TheSessionTable().handles.Find(session); }

Session AddSession(std::shared_ptr<State> state) { return TheSessionTable().handles.Add(std::move(state)); }

bool TakeInjectedSessionFailure() {
  SessionTable& table = TheSessionTable();
  std::lock_guard<std::mutex> guard(table.lock);
  if (table.failNext <= 0) return false;
  --table.failNext;
  return true;
}

bool RemoveSession(Session session) { return TheSessionTable().handles.Remove(session); }

store::Picture* PictureOf(State& state) {
  if (!state.picture) {
    Fail(state, u"no picture");
    return nullptr;
  }
  return &*state.picture;
}

bool ReportProgress(State& state, Phase phase, short percent) {
  // The hook is copied first, so a callback that replaces its own hook does not change the one
  // being called.
  const ProgressHook hook = state.progress[int(phase)];
  if (hook.callback) hook.callback(hook.user, percent);
  return phase == Phase::Process ? !state.abortOperation.load() : !state.abortLoad.load();
}

// The returned function refers to the state, so it must not outlive it. With a height of 200, row
// 0 reports 0, rows 1 to 19 only check the abort flag, and row 20 reports 10.
std::function<bool(int)> RowProgress(State& state, int height) {
  return [&state, height, last = -1](int row) mutable {
    const int percent = height > 0 ? int(int64_t(row) * 100 / height) : 0;
    // -1 / 10 is 0 in C++, so without the test of last the first row would count as already
    // reported.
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

void SetNextSessionIdForTesting(Session next) { session::TheSessionTable().handles.SetNext(next); }

}  // namespace plat::img
