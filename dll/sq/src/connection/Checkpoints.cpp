// Deferred checkpoints: the scope that defers a handle's automatic copy of
// the log into the file, and the connection's thread that makes the copy.
#include <sqlite3.h>

#include <utility>

#include "connection/Instance.h"
#include "win32/TextConv.h"

namespace {

// The handle's automatic checkpoint in pages (0: off); SQLite's default
// when it cannot be read.
int CheckpointsAutoPages(sqlite3* db) {
  sqlite3_stmt* pragma = nullptr;
  int pages = plat::sq::kAutoCheckpointPages;
  if (sqlite3_prepare_v2(db, "PRAGMA main.wal_autocheckpoint", -1, &pragma, nullptr) == SQLITE_OK &&
      sqlite3_step(pragma) == SQLITE_ROW)
    pages = sqlite3_column_int(pragma, 0);
  sqlite3_finalize(pragma);
  return pages;
}

bool CheckpointsWritable(const CRKSQLite::SInstanceData::State& state) {
  return state.checkpointer && sqlite3_db_readonly(state.db, "main") == 0;
}

}  // namespace

namespace plat::sq {

void Checkpointer::Prepare(std::string openName, std::function<void(const CString&)> log) {
  std::lock_guard<std::mutex> hold(m_lock);
  m_openName = std::move(openName);
  m_log = std::move(log);
  m_stop = false;
}

void Checkpointer::Request() {
  std::lock_guard<std::mutex> hold(m_lock);
  if (m_stop || m_openName.empty()) return;
  m_requested = true;
  if (!m_worker.joinable()) m_worker = std::thread([this] { Run(); });
  m_changed.notify_all();
}

bool Checkpointer::Busy() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_requested || m_running;
}

void Checkpointer::WaitIdle() {
  std::unique_lock<std::mutex> hold(m_lock);
  m_changed.wait(hold, [this] { return !m_requested && !m_running; });
}

void Checkpointer::Stop() {
  std::thread worker;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_stop = true;
    m_requested = false;
    worker = std::move(m_worker);
    m_changed.notify_all();
  }
  if (worker.joinable()) worker.join();
}

void Checkpointer::Hold(bool hold) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_held = hold;
  m_changed.notify_all();
}

void Checkpointer::Run() {
  std::unique_lock<std::mutex> hold(m_lock);
  for (;;) {
    m_changed.wait(hold, [this] { return (m_requested && !m_held) || m_stop; });
    if (m_stop) break;
    m_requested = false;
    m_running = true;
    hold.unlock();
    CopyOnce();
    hold.lock();
    m_running = false;
    m_changed.notify_all();
  }
}

void Checkpointer::CopyOnce() {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(m_openName.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                           nullptr);
  // A handle finds the log at its first read only; until then it would
  // checkpoint nothing.
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA main.schema_version", nullptr, nullptr, nullptr);
  // Passive: a reader or writer in the way leaves the rest to a later copy.
  if (rc == SQLITE_OK) rc = sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  if (rc != SQLITE_OK && rc != SQLITE_BUSY && m_log) {
    CString text;
    text.Format(u"Deferred checkpoint failed: %s",
                db ? static_cast<const char16_t*>(sqlite3_errmsg16(db)) : u"out of memory");
    m_log(text);
  }
  sqlite3_close(db);
}

void RestoreAutoCheckpoint(CRKSQLite::SInstanceData::State& state) {
  if (state.autoCheckpointToRestore < 0 || state.checkpointDeferrals > 0 || state.checkpointer->Busy()) return;
  // A value set on the handle meanwhile is its user's and stays.
  if (CheckpointsAutoPages(state.db) == 0) sqlite3_wal_autocheckpoint(state.db, state.autoCheckpointToRestore);
  state.autoCheckpointToRestore = -1;
}

void HandOverCommitCheckpoint(CRKSQLite::SInstanceData::State& state) {
  if (!std::exchange(state.checkpointAfterCommit, false)) return;
  state.checkpointer->Request();
}

}  // namespace plat::sq

CRKSQLite::CDeferredCheckpoints::CDeferredCheckpoints(CRKSQLite* connection) : m_connection(connection) {
  SInstanceData::State* state = connection ? plat::sq::StateOf(connection->GetInstance()) : nullptr;
  if (!state || !connection->m_shared->writeAheadLog || !CheckpointsWritable(*state)) return;
  if (state->checkpointDeferrals++ == 0) {
    // A handle still waiting to copy itself again keeps what it then sets.
    if (state->autoCheckpointToRestore < 0) state->autoCheckpointToRestore = CheckpointsAutoPages(state->db);
    sqlite3_wal_autocheckpoint(state->db, 0);
  }
  m_epoch = connection->m_shared->openEpoch.load();
}

CRKSQLite::CDeferredCheckpoints::~CDeferredCheckpoints() {
  if (m_epoch == 0 || !m_connection->IsOpen() || m_connection->m_shared->openEpoch.load() != m_epoch) return;
  SInstanceData::State* state = plat::sq::StateOf(m_connection->GetInstance());
  if (!state || state->checkpointDeferrals == 0 || --state->checkpointDeferrals > 0) return;
  state->checkpointer->Request();
  if (state->depth > 0) state->checkpointAfterCommit = true;
}

void CRKSQLite::WaitForDeferredCheckpoint() { m_shared->checkpointer.WaitIdle(); }
