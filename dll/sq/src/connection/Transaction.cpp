// Transaction scopes: the outermost one is the SQLite transaction, inner ones
// are savepoints that can be undone alone.
#include <sqlite3.h>

#include <atomic>
#include <utility>

#include "base/TZLLogfile.h"
#include "connection/Instance.h"
#include "win32/ScopeExit.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"

namespace {

// Shared by the whole process, and raised by one for each outermost begin. The first transaction
// gets 1, so 0 never belongs to a begun one.
std::atomic<ULONGLONG> g_transactionGenerations{0};

// The verb RELEASE with level 2 gives "RELEASE rksq_scope_2". The level in the name ties the
// statements of one scope together.
CString TransactionSavepoint(const char16_t* verb, int level) {
  CString sql;
  sql.Format(u"%s rksq_scope_%d", verb, level);
  return sql;
}

// The values index both the kept statements of a level and kVerbs in RunScopeStatement, so the
// orders must agree.
enum ScopeVerb { kScopeBegin, kScopeRelease, kScopeUndo };
// The same holds for outerStatements and kTexts in RunOuterStatement.
enum OuterVerb { kOuterDeferred, kOuterImmediate, kOuterExclusive, kOuterCommit, kOuterRollback };

// Runs a transaction statement as RunScript would, but through the handle's
// kept statement for it, prepared on first use: an inner scope per record
// written made their parsing a good part of every write, and the outermost
// scope of a change of one record a good part of that change.
template <typename Text>
int RunKeptStatement(CRKSQLite::SInstanceData::State& state, sqlite3_stmt*& stmt, Text text, CString* errorText) {
  // A SAVEPOINT run in autocommit would start a transaction of its own, so a lost transaction is
  // refused before anything runs.
  if (!plat::sq::TransactionAlive(state)) {
    if (errorText) *errorText = u"the transaction was ended by the database";
    return SQLITE_ABORT;
  }
  auto error = [&] {
    if (errorText) *errorText = CString(static_cast<const char16_t*>(sqlite3_errmsg16(state.db)));
  };
  if (!stmt) {
    const CString sql = text();
    // The persistent flag tells SQLite that the statement will be kept for long. The text is built
    // only on this path, not on later runs.
    const int rc = sqlite3_prepare16_v3(state.db, sql.GetString(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
      error();
      if (stmt) sqlite3_finalize(std::exchange(stmt, nullptr));
      return plat::sq::Primary(rc);
    }
  }
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_DONE) {
    error();
    sqlite3_reset(stmt);
    // A COMMIT that fails as busy leaves the transaction open, autocommit stays off and the state
    // is not marked dead. Only a transaction SQLite has really ended is.
    if (state.depth > 0 && sqlite3_get_autocommit(state.db)) state.dead = true;
    return plat::sq::Primary(rc);
  }
  sqlite3_reset(stmt);
  return SQLITE_OK;
}

int RunScopeStatement(CRKSQLite::SInstanceData::State& state, ScopeVerb verb, int level, CString* errorText) {
  // The level is used directly as index, so level 2 needs a size of 3. Savepoints start at level
  // 2, because level 1 is the transaction itself. The vector must grow before the reference to its
  // slot is taken.
  if (state.scopeStatements.size() <= static_cast<size_t>(level)) state.scopeStatements.resize(level + 1, {});
  return RunKeptStatement(state, state.scopeStatements[level][verb], [&] {
    static constexpr const char16_t* kVerbs[] = {u"SAVEPOINT", u"RELEASE", u"ROLLBACK TO"};
    return TransactionSavepoint(kVerbs[verb], level);
  }, errorText);
}

int RunOuterStatement(CRKSQLite::SInstanceData::State& state, OuterVerb verb, CString* errorText) {
  return RunKeptStatement(state, state.outerStatements[verb], [&] {
    static constexpr const char16_t* kTexts[] = {u"BEGIN DEFERRED", u"BEGIN IMMEDIATE", u"BEGIN EXCLUSIVE", u"COMMIT",
                                                 u"ROLLBACK"};
    return CString(kTexts[verb]);
  }, errorText);
}

}  // namespace

CSQLiteTransaction::CSQLiteTransaction(CRKSQLite* connection, bool commitAtEnd, LPCWSTR label, int line)
    : m_connection(connection), m_commitAtEnd(commitAtEnd), m_label(label ? label : u""), m_line(line) {}

CSQLiteTransaction::CSQLiteTransaction(CRKSQLite* connection, LPCWSTR label, int line)
    : CSQLiteTransaction(connection, false, label, line) {}

// A scope still open at its end is rolled back unless it was made with commitAtEnd. The result is
// dropped here, so a caller who needs to know calls Commit.
CSQLiteTransaction::~CSQLiteTransaction() {
  if (Current()) End(m_commitAtEnd);
}

bool CSQLiteTransaction::BeginTrans(bool exclusive, bool read) { return Begin(exclusive, read, 0); }

// Begin reads 0 as "keep the handle's own busy limit", so a wait of 0 is passed as 1 millisecond.
bool CSQLiteTransaction::TryBeginTrans(DWORD milliseconds, bool read) {
  return Begin(false, read, milliseconds ? milliseconds : 1);
}

bool CSQLiteTransaction::BeginOrJoin(bool read) {
  if (Current()) return true;
  CRKSQLite::SInstanceData* instance = m_connection ? m_connection->GetInstance() : nullptr;
  auto* state = plat::sq::StateOf(instance);
  if (!state || state->depth == 0) return Begin(false, read, 0);
  // Refused as a savepoint would be: the transaction is gone, or a write
  // would join a read transaction.
  if (!plat::sq::TransactionAlive(*state) || (state->readOuter && !(read || m_connection->IsReadOnly())))
    return Begin(false, read, 0);
  // Joining takes the current level without opening a savepoint: at depth 2 the joined scope also
  // has level 2, and it is over once the scope it joined ends.
  m_instance = instance;
  m_level = state->depth;
  m_joined = true;
  m_generation = state->generation;
  m_epoch = m_connection->m_shared->openEpoch.load();
  m_beginTick = GetTickCount64();
  m_connection->Touch();
  return true;
}

bool CRKSQLite::RollbackThreadTransaction() {
  SInstanceData* instance = GetInstance();
  auto* state = plat::sq::StateOf(instance);
  if (!state || state->depth == 0) return false;
  // A scope standing for the outermost one: its end resets the nesting and
  // tells the listeners as any rollback does.
  CSQLiteTransaction outermost(this, false, u"left open", 0);
  // Level 1 makes End take the outermost path, however many scopes are still open. End sets the
  // level to 0, so the destructor of this object does nothing more. Scopes the thread still has on
  // its stack are no longer current, as the depth is 0.
  outermost.m_instance = instance;
  outermost.m_level = 1;
  outermost.m_generation = state->generation;
  outermost.m_epoch = m_shared->openEpoch.load();
  return outermost.End(false);
}

bool CSQLiteTransaction::IsOpen() const { return Current(); }

bool CSQLiteTransaction::Current() const {
  // A scope of an earlier opening of the connection is over: its handle is gone.
  if (m_level == 0 || !m_instance || !m_connection || !m_connection->IsOpen() ||
      m_connection->m_shared->openEpoch.load() != m_epoch)
    return false;
  // The epoch test above must come first, since the instance may be gone after a reopening. The
  // generation rules out a later transaction on the same handle, and the depth a scope closed from
  // outside: ending level 2 at depth 3 leaves depth 1, so the scope of level 3 is over.
  const auto* state = plat::sq::StateOf(m_instance);
  return state->generation == m_generation && state->depth >= m_level;
}

bool CSQLiteTransaction::Begin(bool exclusive, bool read, DWORD busyMs) {
  if (Current()) return true;
  // Cleared first, so that a failed begin leaves a scope that is not current and that the
  // destructor passes over.
  m_level = 0;
  m_joined = false;
  m_instance = m_connection ? m_connection->GetInstance() : nullptr;
  auto* state = plat::sq::StateOf(m_instance);
  if (!state) return false;
  auto fail = [&](const CString& why) {
    if (m_connection->GetLogFile()) {
      CString text;
      text.Format(u"Transaction %s (%d) not begun: %s", m_label.GetString(), m_line, why.GetString());
      m_connection->Log(text);
    }
    return false;
  };
  bool readTransaction = read || m_connection->IsReadOnly();
  CString message;
  if (state->depth == 0) {
    // IMMEDIATE takes the write lock at once, so that waiting for other writers happens here and
    // not at the first write. In write-ahead mode SQLite treats EXCLUSIVE like IMMEDIATE, so the
    // stronger form is used only without it.
    const OuterVerb begin = readTransaction                                         ? kOuterDeferred
                            : exclusive && !m_connection->m_shared->writeAheadLog ? kOuterExclusive
                                                                                    : kOuterImmediate;
    plat::sq::RestoreAutoCheckpoint(*state);
    DWORD saved = state->busyLimitMs;
    if (busyMs) state->busyLimitMs = busyMs;
    // The changed limit covers only the begin statement and is put back on the failing path as
    // well.
    auto restore = plat::MakeScopeExit([&] { state->busyLimitMs = saved; });
    int rc = state->failBeginResult != SQLITE_OK ? std::exchange(state->failBeginResult, SQLITE_OK)
                                                 : RunOuterStatement(*state, begin, &message);
    if (rc != SQLITE_OK) {
      m_connection->NoteResult(rc);
      return fail(message);
    }
    state->depth = 1;
    state->scopeNotes.clear();
    state->dead = false;
    state->readOuter = readTransaction;
    state->generation = g_transactionGenerations.fetch_add(1) + 1;
    // Paired with the subtraction in End's level 1 path. A failed begin has returned before this
    // and is not counted.
    m_connection->m_shared->openTransactions.fetch_add(1);
  } else {
    if (!plat::sq::TransactionAlive(*state)) return fail(u"the transaction was ended by the database");
    if (state->readOuter && !readTransaction) return fail(u"a write scope inside a read transaction");
    // The depth rises only after the savepoint exists, so a failure leaves the nesting as it was.
    int rc = RunScopeStatement(*state, kScopeBegin, state->depth + 1, &message);
    if (rc != SQLITE_OK) {
      m_connection->NoteResult(rc);
      return fail(message);
    }
    ++state->depth;
  }
  m_level = state->depth;
  m_generation = state->generation;
  m_epoch = m_connection->m_shared->openEpoch.load();
  m_beginTick = GetTickCount64();
  m_connection->Touch();
  return true;
}

bool CSQLiteTransaction::Commit() { return Current() && End(true); }

bool CSQLiteTransaction::Rollback() { return Current() && End(false); }

// Callers must have made sure that the scope is current, as the state is used unchecked. The level
// is cleared first, which keeps the scope from being ended twice. For a joined scope Commit gives
// true and Rollback gives false, since nothing is undone.
bool CSQLiteTransaction::End(bool commit) {
  auto& state = *plat::sq::StateOf(m_instance);
  int level = m_level;
  m_level = 0;
  // A joined scope has no savepoint to end: the scope it joined decides.
  if (std::exchange(m_joined, false)) return commit;
  CString message;
  bool ok = true;
  if (level == 1) {
    // The nesting resets whatever happens here.
    auto reset = plat::MakeScopeExit([&] {
      if (ok && commit)
        plat::sq::HandOverCommitCheckpoint(state);
      else
        state.checkpointAfterCommit = false;
      state.depth = 0;
      state.scopeNotes.clear();
      state.dead = false;
      state.readOuter = false;
      m_connection->m_shared->openTransactions.fetch_sub(1);
    });
    // Writes held back for the commit go in first, inside the transaction;
    // the nesting still stands at this level, so their scopes nest in it.
    const bool prepared = !commit || state.readOuter || !plat::sq::TransactionAlive(state) ||
                          m_connection->m_shared->commitListeners.Notify(state.threadId, state.generation);
    // Asked again because the listeners' writes may themselves have made SQLite end the
    // transaction.
    bool dead = !plat::sq::TransactionAlive(state);
    if (dead) {
      if (!sqlite3_get_autocommit(state.db)) plat::sq::RunScript(state, u"ROLLBACK", nullptr);
      // A rollback has what it wanted when the transaction is already gone, so only a commit
      // fails.
      ok = !commit;
      message = u"the transaction was ended by the database";
    } else if (!prepared) {
      // Without what was held back the rest may not commit either.
      plat::sq::RunScript(state, u"ROLLBACK", nullptr);
      ok = false;
      message = u"a write held back for the commit failed";
    } else if (commit) {
      int rc = SQLITE_OK;
      if (state.failCommitResult != SQLITE_OK && state.failCommitAfter-- == 0)
        rc = std::exchange(state.failCommitResult, SQLITE_OK);
      if (rc != SQLITE_OK)
        message = CString(plat::FromUtf8(sqlite3_errstr(rc)).c_str());
      else
        rc = RunOuterStatement(state, kOuterCommit, &message);
      if (rc != SQLITE_OK) {
        m_connection->NoteResult(rc);
        // Nothing of a failed commit may linger into the next transaction.
        if (!sqlite3_get_autocommit(state.db)) plat::sq::RunScript(state, u"ROLLBACK", nullptr);
        ok = false;
      }
    } else {
      int rc = RunOuterStatement(state, kOuterRollback, &message);
      // An error does not matter if SQLite is back in autocommit, because the transaction is then
      // over anyway.
      if (rc != SQLITE_OK && !sqlite3_get_autocommit(state.db)) ok = false;
    }
  } else {
    // Ending a scope ends the scopes opened inside it.
    state.depth = level - 1;
    if (!plat::sq::TransactionAlive(state)) {
      ok = !commit;
      message = u"the transaction was ended by the database";
    } else {
      int rc = commit ? RunScopeStatement(state, kScopeRelease, level, &message)
                      : RunScopeStatement(state, kScopeUndo, level, &message);
      // ROLLBACK TO undoes the changes but leaves the savepoint in place, so it has to be released
      // as well before its level can be used anew.
      if (!commit && rc == SQLITE_OK) rc = RunScopeStatement(state, kScopeRelease, level, &message);
      if (rc != SQLITE_OK) {
        m_connection->NoteResult(rc);
        ok = false;
      } else {
        // Reached only when the scope really ended in SQLite. Listeners learn its level and
        // whether it was undone.
        m_connection->m_shared->scopeListeners.Notify(state.threadId, state.generation, level, !commit,
                                                      state.scopeNotes);
      }
    }
  }
  if (!ok && m_connection->GetLogFile()) {
    CString text;
    text.Format(u"Transaction %s (%d) not %s: %s", m_label.GetString(), m_line,
                commit ? u"committed" : u"rolled back", message.GetString());
    m_connection->Log(text);
  }
  m_connection->Touch();
  return ok;
}
