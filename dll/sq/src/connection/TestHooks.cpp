// Test hooks of the connection.
#include "connection/TestHooks.h"

#include <sqlite3.h>

#include "connection/Instance.h"
#include "sq/RKSQLiteTesting.h"

namespace {

// Removes itself before returning, so it stops a single statement. The nonzero result makes SQLite
// end that statement with SQLITE_INTERRUPT.
int StatementInterruptOnce(void* context) {
  auto* db = static_cast<sqlite3*>(context);
  sqlite3_progress_handler(db, 0, nullptr, nullptr);
  return 1;
}

}  // namespace

namespace plat::sq {

bool InterruptNextStatementForTesting(CRKSQLite& connection) {
  CRKSQLite::SInstanceData::State* state = StateOf(connection.GetInstance());
  if (!state) return false;
  sqlite3_progress_handler(state->db, 50, StatementInterruptOnce, state->db);
  return true;
}

// Returns the former limit so that a caller can put it back; 0 may also mean there was no handle.
DWORD SetBusyTimeForTesting(CRKSQLite& connection, DWORD ms) {
  CRKSQLite::SInstanceData::State* state = StateOf(connection.GetInstance());
  if (!state) return 0;
  const DWORD previous = state->busyLimitMs;
  state->busyLimitMs = ms;
  return previous;
}

bool HoldDeferredCheckpointsForTesting(CRKSQLite& connection, bool hold) {
  CRKSQLite::SInstanceData::State* state = StateOf(connection.GetInstance());
  if (!state || !state->checkpointer) return false;
  state->checkpointer->Hold(hold);
  return true;
}

}  // namespace plat::sq

// The next outermost begin of this thread's handle uses the result up; inner scopes ignore it.
void CRKSQLite::FailBeginForTesting(int sqliteResult) {
  CRKSQLite::SInstanceData::State* state = plat::sq::StateOf(GetInstance());
  if (state) state->failBeginResult = sqliteResult;
}

// With after at 2, two outermost commits go through and the third fails, once.
void CRKSQLite::FailCommitForTesting(int after, int sqliteResult) {
  CRKSQLite::SInstanceData::State* state = plat::sq::StateOf(GetInstance());
  if (!state) return;
  state->failCommitAfter = after;
  state->failCommitResult = sqliteResult;
}
