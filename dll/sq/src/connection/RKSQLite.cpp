// The connection: opening the file, the per-thread handles, scripts, tables
// and the static helpers.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "connection/Instance.h"
#include "connection/SqlFunctions.h"
#include "win32/Paths.h"
#include "win32/ScopeExit.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"
#include "win32/Volume.h"

// Gives each thread its own SQLite handle to one database file. OpenFile opens and configures the
// first handle and stores it in the shared map under its thread id; GetInstance opens one for
// another thread on its first call, using the same open name and ConfigureHandle. Scripts, tables
// and status queries go through the calling thread's handle, so temporary tables, attached files
// and row counts belong to that thread. The shared lock guards the map, and an epoch counter tells
// threads when the handles they remember are stale. Close takes the whole map away before it rolls
// back, checkpoints and closes.
std::atomic<LONG> CRKSQLite::m_BlockCounter{0};

namespace {

const char16_t kSqliteLogSource[] = u"RKSQLite";

// Waits for a lock held elsewhere until the handle's limit has passed, with
// growing pauses; every wait counts in the block counter.
int SqliteBusyWait(void* context, int attempt) {
  auto* state = static_cast<CRKSQLite::SInstanceData::State*>(context);
  ULONGLONG now = GetTickCount64();
  if (attempt == 0) state->busyStart = now;
  if (now - state->busyStart >= state->busyLimitMs) return 0;
  CRKSQLite::m_BlockCounter.fetch_add(1, std::memory_order_relaxed);
  static const DWORD pauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
  DWORD pause = attempt < 12 ? pauses[attempt] : 100;
  // Cannot wrap below zero: the check above has returned already once the elapsed time reaches the
  // limit.
  DWORD left = static_cast<DWORD>(state->busyLimitMs - (now - state->busyStart));
  Sleep(pause < left ? pause : left);
  return 1;
}

// A file that cannot be examined counts as 0 bytes, so GetFileSize can add the "-wal" file without
// asking whether there is one.
ULONGLONG SqliteFileBytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<ULONGLONG>(st.st_size) : 0;
}

// Whether the file lies on a volume of another machine, where the log's
// shared memory cannot be shared.
bool SqliteOnRemoteVolume(LPCWSTR path) {
  char16_t volume[1024] = {};
  // When the volume cannot be found the file is taken as local, and the caller may then use WAL.
  if (!GetVolumePathNameW(path, volume, 1024)) return false;
  return GetDriveTypeW(volume) == DRIVE_REMOTE;
}

// What a read-only connection opens. On read-only media (no "-shm" can be
// made there) a file in WAL mode could not be read at all; when no "-wal"
// exists the file alone holds every page, and nobody can write it from
// there, so it is opened as immutable.
// The file as an SQLite URI without its query: every byte but the unreserved
// ones and '/' escaped, so no name can add a parameter.
std::string SqliteFileUri(const std::string& posixPath) {
  std::string uri = "file:";
  static const char kHex[] = "0123456789ABCDEF";
  // The byte must be unsigned: UTF-8 bytes above 127 would otherwise be negative, which isalnum
  // does not accept and which would index kHex out of bounds. "/a b?.db" becomes
  // "file:/a%20b%3F.db".
  for (const unsigned char c : posixPath) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

// The plain path is returned in three cases: a "-wal" exists and has to be read too, a "-shm"
// exists that can be read and written, or there is no "-shm" but the folder allows making one. The
// immutable form is left for the rest, because SQLite then takes no locks and does not look for
// changes.
std::string SqliteReadOnlyOpenName(const std::string& posixPath) {
  struct stat st {};
  if (::stat((posixPath + "-wal").c_str(), &st) == 0) return posixPath;
  const std::string shm = posixPath + "-shm";
  if (::stat(shm.c_str(), &st) == 0) {
    if (::access(shm.c_str(), R_OK | W_OK) == 0) return posixPath;
  } else {
    const size_t slash = posixPath.rfind('/');
    // "/a/b.db" gives "/a", "/b.db" gives "/", and a bare "b.db" gives the current folder.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : posixPath.substr(0, slash);
    if (::access(folder.c_str(), W_OK | X_OK) == 0) return posixPath;
  }
  return SqliteFileUri(posixPath) + "?immutable=1";
}

}  // namespace

namespace plat::sq {

// lstat looks at the name itself, so a symbolic link whose target is gone still counts as
// existing.
bool FileExists(const std::string& posixPath) {
  struct stat st {};
  return ::lstat(posixPath.c_str(), &st) == 0;
}

bool RestrictToOwner(const std::string& posixPath) { return ::chmod(posixPath.c_str(), 0600) == 0; }

// Goes on to the remaining names after a failure, and a file that was not there counts as removed.
// A journal or log left behind could otherwise be applied to a new database of the same name.
bool RemoveDatabaseFiles(const std::string& posixPath) {
  bool removed = true;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    const std::string file = posixPath + suffix;
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) removed = false;
  }
  return removed;
}

// Makes a name usable as an SQL identifier, whatever it holds, by doubling the quotes inside it:
// a"b becomes "a""b".
CString QuotedName(LPCWSTR name) {
  CString quoted(u"\"");
  for (const char16_t* p = name ? name : u""; *p; ++p) {
    if (*p == u'"') quoted += u'"';
    quoted += *p;
  }
  quoted += u'"';
  return quoted;
}

CRKSQLite::SInstanceData::State* StateOf(CRKSQLite::SInstanceData* instance) {
  return instance ? instance->GetState() : nullptr;
}

// Without an open scope there is nothing to lose, so the answer is true. Inside one, autocommit
// being on again means that SQLite has ended the real transaction itself; the state is then marked
// dead, and stays so here even if another transaction begins on the handle.
bool TransactionAlive(CRKSQLite::SInstanceData::State& state) {
  if (state.depth == 0) return true;
  if (!state.dead && sqlite3_get_autocommit(state.db)) state.dead = true;
  return !state.dead;
}

// Runs the statements one after another and drops the rows they return. It stops at the first
// failure; what earlier statements did stays, unless a surrounding transaction undoes it.
int RunScript(CRKSQLite::SInstanceData::State& state, const char16_t* sql, CString* errorText) {
  const void* tail = sql;
  while (tail && *static_cast<const char16_t*>(tail)) {
    // Asked before each statement: once SQLite has rolled the transaction back, the rest of the
    // script would run in autocommit mode and each statement would be committed on its own.
    if (!TransactionAlive(state)) {
      if (errorText) *errorText = u"the transaction was ended by the database";
      return SQLITE_ABORT;
    }
    sqlite3_stmt* stmt = nullptr;
    // Compiles only the first statement of the text and moves tail behind it, which is what takes
    // the loop forward.
    int rc = sqlite3_prepare16_v2(state.db, tail, -1, &stmt, &tail);
    if (rc != SQLITE_OK) {
      if (errorText) *errorText = CString(static_cast<const char16_t*>(sqlite3_errmsg16(state.db)));
      return Primary(rc);
    }
    if (!stmt) continue;  // white space or a comment
    // Runs at the end of each round, also on the error return below, where the message has been
    // copied before the handle is touched again.
    auto finalize = plat::MakeScopeExit([&] { sqlite3_finalize(stmt); });
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
      if (errorText) *errorText = CString(static_cast<const char16_t*>(sqlite3_errmsg16(state.db)));
      // Some errors, such as a full disk, make SQLite roll back the whole transaction. Marking it
      // here lets the scopes know without waiting for another statement.
      if (state.depth > 0 && sqlite3_get_autocommit(state.db)) state.dead = true;
      return Primary(rc);
    }
  }
  return SQLITE_OK;
}

}  // namespace plat::sq

using plat::sq::Primary;

CRKSQLite::CRKSQLite() : m_shared(std::make_unique<Shared>()) {}

CRKSQLite::~CRKSQLite() { Close(); }

void CRKSQLite::SetLogFile(CTZLLogfile* log) { m_log = log; }

void CRKSQLite::Log(const CString& text) const {
  if (m_log) m_log->AddError(text.GetString(), __LINE__, kSqliteLogSource);
}

// Never creates a file: without the create flag a missing one fails to open.
int CRKSQLite::Open(LPCWSTR path, int syncMode, bool readOnly, bool writeAheadLog, bool foreignKeys,
                    int busySeconds) {
  return OpenFile(path, syncMode, readOnly, writeAheadLog, foreignKeys, busySeconds, false);
}

// Closes first, so that this connection no longer holds the files that may be replaced. Without
// replace an existing file is left untouched. On each failure the connection stays closed, with
// the reason in openError.
int CRKSQLite::Create(LPCWSTR path, int syncMode, bool writeAheadLog, bool foreignKeys, bool replace) {
  Close();
  std::optional<std::string> posix = plat::ToPosixPath(path ? path : u"");
  // A path that cannot be converted passes through here, and OpenFile reports it.
  if (posix && plat::sq::FileExists(*posix)) {
    if (!replace) {
      m_shared->openError = u"The database file exists already.";
      Log(m_shared->openError);
      return SQLITE_CANTOPEN;
    }
    if (!plat::sq::RemoveDatabaseFiles(*posix)) {
      m_shared->openError.Format(u"Cannot replace %s.", path);
      Log(m_shared->openError);
      return SQLITE_CANTOPEN;
    }
  }
  return OpenFile(path, syncMode, false, writeAheadLog, foreignKeys, 15, true);
}

// Records the settings in the shared part first, because ConfigureHandle and later GetInstance
// read them from there. The connection is marked open only as the last step, so a failure on the
// way leaves it closed.
int CRKSQLite::OpenFile(LPCWSTR path, int syncMode, bool readOnly, bool writeAheadLog, bool foreignKeys,
                        int busySeconds, bool create) {
  Close();
  Shared& shared = *m_shared;
  shared.openError.Empty();
  m_hadError = false;
  m_diskFull = false;
  std::optional<std::string> posix = plat::ToPosixPath(path ? path : u"");
  if (!posix) {
    shared.openError.Format(u"No such database file: %s", path ? path : u"");
    Log(shared.openError);
    return SQLITE_CANTOPEN;
  }
  shared.path = path;
  shared.posixPath = *posix;
  // The value indexes the table in ConfigureHandle: 0 is FULL, 1 NORMAL, 2 OFF. Anything else,
  // such as 3 or -1, becomes 0, the most careful setting.
  shared.syncMode = syncMode < 0 || syncMode > 2 ? 0 : syncMode;
  shared.foreignKeys = foreignKeys;
  // 15 seconds become 15000 ms; zero or less means that a locked database fails at once.
  shared.busyMs = busySeconds > 0 ? static_cast<DWORD>(busySeconds) * 1000 : 0;
  // WAL's shared memory does not cross machines: a file on a remote volume
  // keeps a rollback journal.
  shared.remoteVolume = SqliteOnRemoteVolume(path);
  shared.writeAheadLog = writeAheadLog && !shared.remoteVolume;
  m_readOnly = readOnly;

  int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (create) flags |= SQLITE_OPEN_CREATE;
  // Kept for GetInstance, so that the handles of other threads open the file in the same way,
  // immutable or not.
  shared.openName = readOnly && !create ? SqliteReadOnlyOpenName(shared.posixPath) : shared.posixPath;
  sqlite3* db = nullptr;
  // NOMUTEX turns off SQLite's own locking on the handle, which is allowed only because no two
  // threads use a handle at the same time. The URI flag is what makes the "file:" form and its
  // parameters work, also for Attach.
  int rc = sqlite3_open_v2(shared.openName.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
  auto closeOnFailure = plat::MakeScopeExit([&] {
    if (db) sqlite3_close(db);
  });
  // SQLite usually returns a handle even when opening fails, so that the message can be read from
  // it; it is null only when memory ran out. Either way the scope exit above closes what there is.
  if (rc != SQLITE_OK) {
    shared.openError = db ? CString(static_cast<const char16_t*>(sqlite3_errmsg16(db))) : CString(u"out of memory");
    Log(shared.openError);
    return Primary(rc);
  }
  // SQLite falls back to reading when a write-protected file is opened for writing. Without this
  // check Open would succeed and the first write would fail.
  if (!readOnly && sqlite3_db_readonly(db, "main") == 1) {
    shared.openError = u"The database file can only be read.";
    Log(shared.openError);
    return SQLITE_READONLY;
  }
  auto instance = std::unique_ptr<SInstanceData>(new SInstanceData(std::make_unique<SInstanceData::State>()));
  SInstanceData::State& state = *instance->m_state;
  state.owner = this;
  state.threadId = GetCurrentThreadId();
  state.db = db;
  rc = ConfigureHandle(*instance);
  // The journal mode lives in the file; the first handle sets it. Setting it
  // reads the file, so it waits, as every statement does, for a reader of
  // another program that is just making the log's index.
  if (rc == SQLITE_OK && !readOnly) {
    const char* mode = shared.writeAheadLog ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE";
    rc = sqlite3_exec(db, mode, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      shared.openError = CString(static_cast<const char16_t*>(sqlite3_errmsg16(db)));
      Log(shared.openError);
      NoteResult(rc);
      rc = Primary(rc);
    }
  }
  if (rc != SQLITE_OK) {
    // Takes the handle from the instance, which is destroyed first on return; the scope exit then
    // closes it. Leaving it in both would close it twice.
    state.db = nullptr;
    return rc;
  }
  db = nullptr;  // the instance owns it now
  shared.checkpointer.Prepare(shared.openName, [this](const CString& text) { Log(text); });
  {
    std::lock_guard<std::mutex> hold(shared.lock);
    shared.instances[state.threadId] = std::move(instance);
  }
  shared.lastUse = GetTickCount64();
  shared.openEpoch.fetch_add(1);
  // Stored after the map and the settings are filled, with release order, so a thread that sees
  // the connection open also sees them.
  m_open.store(true, std::memory_order_release);
  return SQLITE_OK;
}

// What every handle of the connection has alike.
int CRKSQLite::ConfigureHandle(SInstanceData& instance) {
  SInstanceData::State& state = *instance.GetState();
  Shared& shared = *m_shared;
  sqlite3* db = state.db;
  state.busyLimitMs = shared.busyMs;
  sqlite3_busy_handler(db, SqliteBusyWait, &state);
  state.rollbackListeners = &shared.rollbackListeners;
  sqlite3_rollback_hook(db, plat::sq::RollbackHook, &state);
  state.checkpointer = &shared.checkpointer;
  static const char* const syncs[] = {"PRAGMA synchronous=FULL", "PRAGMA synchronous=NORMAL",
                                      "PRAGMA synchronous=OFF"};
  int rc = sqlite3_exec(db, syncs[shared.syncMode], nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(db, shared.foreignKeys ? "PRAGMA foreign_keys=ON" : "PRAGMA foreign_keys=OFF", nullptr,
                      nullptr, nullptr);
  if (rc == SQLITE_OK) rc = plat::sq::RegisterSqlFunctions(db);
  // A file on a remote volume is not mapped, whatever size was set.
  const ULONGLONG mapped = shared.remoteVolume ? 0 : shared.mappedReadBytes.load();
  if (rc == SQLITE_OK && mapped > 0) {
    const std::string pragma = "PRAGMA mmap_size=" + std::to_string(mapped);
    rc = sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) {
    shared.openError = CString(static_cast<const char16_t*>(sqlite3_errmsg16(db)));
    Log(shared.openError);
    NoteResult(rc);
  }
  return Primary(rc);
}

// Read when a handle is configured: set it before Open to reach all of them, as handles that exist
// already keep what they have.
void CRKSQLite::SetMappedReadBytes(ULONGLONG bytes) { m_shared->mappedReadBytes.store(bytes); }

// Can be called at any time, also twice or before the first Open, when the map is empty and the
// loops do nothing. The map is emptied under the lock, while the slow work on the files follows
// outside it.
void CRKSQLite::Close() {
  Shared& shared = *m_shared;
  std::map<DWORD, std::unique_ptr<SInstanceData>> instances;
  {
    std::lock_guard<std::mutex> hold(shared.lock);
    m_open.store(false, std::memory_order_release);
    shared.openEpoch.fetch_add(1);
    instances.swap(shared.instances);
    // Makes the handles that threads keep in t_keptHandles stale before the instances behind them
    // are destroyed.
    shared.handleEpoch.fetch_add(1, std::memory_order_release);
    // Statements that callers still hold fail from now on.
    for (auto& [id, instance] : instances) {
      for (CStatement* statement : instance->m_state->live) statement->Forget();
      instance->m_state->live.clear();
    }
  }
  // A deferred copy ends first: the one below copies whatever it left.
  shared.checkpointer.Stop();
  // A transaction left open on a handle (a script's that was never ended)
  // ends with the connection, as closing its handle would end it; ended
  // first, so that the copy below does not wait the whole busy time for a
  // lock this connection holds itself.
  for (auto& [id, instance] : instances) {
    SInstanceData::State& state = *instance->m_state;
    if (state.db && !sqlite3_get_autocommit(state.db)) {
      sqlite3_exec(state.db, "ROLLBACK", nullptr, nullptr, nullptr);
      Log(u"Closing with a transaction open: rolled back");
    }
  }
  // The last handle checkpoints the log into the file, so closing it leaves
  // the file complete and removes the log.
  for (auto it = instances.begin(); it != instances.end(); ++it) {
    // Last in the order of the map, which is by thread id, so it need not be the handle that Open
    // made.
    bool last = std::next(it) == instances.end();
    SInstanceData::State& state = *it->second->m_state;
    if (last && state.db && !m_readOnly && shared.writeAheadLog)
      sqlite3_exec(state.db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  }
  instances.clear();
  shared.openTransactions = 0;
}

CString CRKSQLite::GetFileName() const { return CString(std::u16string_view(m_shared->path)); }

// Counts the log as well, because committed pages may still lie there and not in the file. The
// path is kept by Close, so the size can also be asked afterwards.
ULONGLONG CRKSQLite::GetFileSize() const {
  if (m_shared->posixPath.empty()) return 0;
  return SqliteFileBytes(m_shared->posixPath) + SqliteFileBytes(m_shared->posixPath + "-wal");
}

DWORD CRKSQLite::IdleTime() const {
  ULONGLONG last = m_shared->lastUse.load(std::memory_order_relaxed);
  ULONGLONG now = GetTickCount64();
  return now > last ? static_cast<DWORD>(now - last) : 0;
}

// Covers the cache of the calling thread's handle alone, not that of the whole connection.
size_t CRKSQLite::CacheBytes() {
  SInstanceData::State* state = plat::sq::StateOf(GetInstance());
  int used = 0, highest = 0;
  if (!state || sqlite3_db_status(state->db, SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0) != SQLITE_OK) return 0;
  return static_cast<size_t>(used);
}

void CRKSQLite::Touch() { m_shared->lastUse.store(GetTickCount64(), std::memory_order_relaxed); }

// SQLite keeps this per handle, so it has to be asked on the thread that did the insert; another
// thread gets the value of its own handle.
__int64 CRKSQLite::GetLastInsertedRowID() {
  SInstanceData::State* state = plat::sq::StateOf(GetInstance());
  return state ? sqlite3_last_insert_rowid(state->db) : 0;
}

int CRKSQLite::GetNumberOfRowsModified() {
  SInstanceData::State* state = plat::sq::StateOf(GetInstance());
  return state ? sqlite3_changes(state->db) : 0;
}

// While open, this is the state of the calling thread's handle and changes with its next SQLite
// call. When closed, or when no handle could be opened, the text kept from the failed opening is
// given.
CString CRKSQLite::GetLastErrorMsg() {
  if (!IsOpen()) return m_shared->openError;
  SInstanceData::State* state = plat::sq::StateOf(GetInstance());
  if (!state) return m_shared->openError;
  return CString(static_cast<const char16_t*>(sqlite3_errmsg16(state->db)));
}

// Only damage and a full disk are remembered; a busy database or a violated constraint leaves the
// flags alone. Both flags stay set until OpenFile clears them.
void CRKSQLite::NoteResult(int result) {
  switch (Primary(result)) {
    case SQLITE_FULL:
      m_diskFull = true;
      m_hadError = true;
      break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_IOERR:
      m_hadError = true;
      break;
    default:
      break;
  }
}

namespace {

// The calling thread's last handles: every statement asks for its handle, and
// a thread preempted while holding the connection's lock would hold up every
// other thread's statements. A few connections a thread (catalogues, caches).
struct KeptHandle {
  ULONGLONG connection = 0;
  ULONGLONG epoch = 0;
  CRKSQLite::SInstanceData* instance = nullptr;
};
constexpr size_t kKeptHandles = 4;
thread_local std::array<KeptHandle, kKeptHandles> t_keptHandles;
thread_local size_t t_nextKeptHandle = 0;

// An entry of the same connection is overwritten in place, so a stale pointer does not stay beside
// the new one. Otherwise the slots are used in turn: after four connections the fifth takes slot 0
// and the sixth slot 1.
void KeepHandle(ULONGLONG connection, ULONGLONG epoch, CRKSQLite::SInstanceData* instance) {
  for (KeptHandle& kept : t_keptHandles)
    if (kept.connection == connection) {
      kept = {connection, epoch, instance};
      return;
    }
  t_keptHandles[t_nextKeptHandle] = {connection, epoch, instance};
  t_nextKeptHandle = (t_nextKeptHandle + 1) % kKeptHandles;
}

}  // namespace

// Returns the calling thread's handle, from the kept ones if possible, then from the map, and
// opens a new one at last. Null means that the connection is closed or the opening failed, so
// callers must check. The pointer is for the calling thread only and ends with Close or
// RemoveInstance.
CRKSQLite::SInstanceData* CRKSQLite::GetInstance() {
  if (!IsOpen()) return nullptr;
  Shared& shared = *m_shared;
  // The handle is this thread's alone, and the epoch tells whether it left
  // the connection since it was kept (removed, or the connection closed).
  const ULONGLONG epoch = shared.handleEpoch.load(std::memory_order_acquire);
  // The epoch rises when any thread's handle leaves, so the others miss here once too; they find
  // their handle in the map again and keep it with the new epoch.
  for (const KeptHandle& kept : t_keptHandles)
    if (kept.connection == shared.identity && kept.epoch == epoch) return kept.instance;
  DWORD thread = GetCurrentThreadId();
  std::lock_guard<std::mutex> hold(shared.lock);
  // Close may have run since the first check. It empties the map under this lock, so a handle
  // added now would belong to a closed connection.
  if (!IsOpen()) return nullptr;
  auto found = shared.instances.find(thread);
  if (found != shared.instances.end()) {
    KeepHandle(shared.identity, shared.handleEpoch.load(std::memory_order_relaxed), found->second.get());
    return found->second.get();
  }

  sqlite3* db = nullptr;
  int flags = (m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI;
  int rc = sqlite3_open_v2(shared.openName.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    shared.openError = db ? CString(static_cast<const char16_t*>(sqlite3_errmsg16(db))) : CString(u"out of memory");
    if (db) sqlite3_close(db);
    Log(shared.openError);
    NoteResult(rc);
    return nullptr;
  }
  auto instance = std::unique_ptr<SInstanceData>(new SInstanceData(std::make_unique<SInstanceData::State>()));
  SInstanceData::State& state = *instance->m_state;
  state.owner = this;
  state.threadId = thread;
  state.db = db;
  if (ConfigureHandle(*instance) != SQLITE_OK) return nullptr;  // the instance closes the handle
  SInstanceData* result = instance.get();
  shared.instances[thread] = std::move(instance);
  KeepHandle(shared.identity, shared.handleEpoch.load(std::memory_order_relaxed), result);
  return result;
}

// Gives false, and changes nothing, while the handle is still in use: a transaction is open, a
// named statement is shared with a caller, or a caller's own statement is live. With two named
// statements live and three live in all, 3 > 2 shows that one is a caller's. A thread without a
// handle counts as removed.
bool CRKSQLite::RemoveInstance(DWORD threadId) {
  Shared& shared = *m_shared;
  std::unique_ptr<SInstanceData> removed;
  {
    std::lock_guard<std::mutex> hold(shared.lock);
    auto found = shared.instances.find(threadId);
    if (found == shared.instances.end()) return true;
    SInstanceData& instance = *found->second;
    bool held = false;
    for (auto& [name, statement] : instance.m_named) held = held || statement.use_count() > 1;
    // Registered statements are the instance's own; any other live one is a caller's.
    size_t own = 0;
    for (auto& [name, statement] : instance.m_named) own += instance.m_state->live.count(statement.get());
    if (instance.m_state->depth > 0 || held || instance.m_state->live.size() > own) return false;
    removed = std::move(found->second);
    shared.instances.erase(found);
    shared.handleEpoch.fetch_add(1, std::memory_order_release);
  }
  return true;  // the handle closes outside the lock (its statements unregister under it)
}

size_t CRKSQLite::InstanceCountForTesting() const {
  std::lock_guard<std::mutex> hold(m_shared->lock);
  return m_shared->instances.size();
}

bool CRKSQLite::HasInstanceForTesting(DWORD threadId) const {
  std::lock_guard<std::mutex> hold(m_shared->lock);
  return m_shared->instances.count(threadId) != 0;
}

// A busyMs other than 0 replaces the handle's waiting limit for this script alone; the scope exit
// puts the old one back. With quiet only the log entry is left out: the error flags and errorText
// are still set.
int CRKSQLite::Execute(LPCWSTR sql, bool quiet, CString* errorText, DWORD busyMs) {
  SInstanceData::State* state = plat::sq::StateOf(GetInstance());
  if (!state) {
    if (errorText) *errorText = u"The database is not open.";
    return SQLITE_MISUSE;
  }
  Touch();
  DWORD saved = state->busyLimitMs;
  if (busyMs) state->busyLimitMs = busyMs;
  auto restore = plat::MakeScopeExit([&] { state->busyLimitMs = saved; });
  CString message;
  int rc = plat::sq::RunScript(*state, sql ? sql : u"", &message);
  if (rc != SQLITE_OK) {
    NoteResult(rc);
    if (!quiet) Log(message);
    if (errorText) *errorText = message;
  }
  return rc;
}

// The file is attached to the calling thread's handle alone, so statements that use the schema
// must run on this thread, and so must Detach. Unless readOnly is set, a missing file is created.
int CRKSQLite::Attach(LPCWSTR path, LPCWSTR schema, bool readOnly) {
  const std::optional<std::string> posix = plat::ToPosixPath(path ? path : u"");
  if (!posix) return SQLITE_CANTOPEN;
  CString sql(u"ATTACH DATABASE ?1 AS ");
  sql += plat::sq::QuotedName(schema);
  CStatement statement(this);
  if (const int rc = statement.Prepare(sql); rc != SQLITE_OK) return rc;
  statement.BindString(1, plat::FromUtf8(SqliteFileUri(*posix) + (readOnly ? "?mode=ro" : "?mode=rwc")).c_str());
  return statement.Execute(true);
}

int CRKSQLite::Detach(LPCWSTR schema) {
  CString sql(u"DETACH DATABASE ");
  sql += plat::sq::QuotedName(schema);
  return Execute(sql, true);
}

// Looks in the main database and in the temporary tables of this thread's handle, not in attached
// ones. A query that cannot be prepared also gives false, so false does not prove that the table
// is missing.
bool CRKSQLite::TableExists(LPCWSTR name) {
  CStatement statement(this);
  if (statement.Prepare(u"SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 "
                        u"UNION ALL SELECT 1 FROM sqlite_temp_master WHERE type='table' AND name=?1") != SQLITE_OK)
    return false;
  statement.BindString(1, name ? name : u"");
  return statement.Execute() == SQLITE_ROW;
}

bool CRKSQLite::DropTable(LPCWSTR name) {
  CString sql(u"DROP TABLE IF EXISTS ");
  sql += plat::sq::QuotedName(name);
  return Execute(sql) == SQLITE_OK;
}

// The table is seen only by the calling thread's handle. For the ids 7, 7, 3 unique stores two
// rows, as the primary key makes the insert skip the second 7; otherwise all three are stored.
bool CRKSQLite::CreateTemporaryTableOid(LPCWSTR name, const std::vector<unsigned int>& ids, bool unique) {
  CString table = plat::sq::QuotedName(name);
  CString sql;
  sql.Format(unique ? u"CREATE TEMP TABLE %s (oid INTEGER PRIMARY KEY)" : u"CREATE TEMP TABLE %s (oid INTEGER)",
             table.GetString());
  if (Execute(sql) != SQLITE_OK) return false;
  bool ok = false;
  // The table is created before the transaction, so a rollback would not remove it. Declared
  // before the transaction and the statement, this runs after both are destroyed, when neither
  // holds the table any more.
  auto dropOnFailure = plat::MakeScopeExit([&] {
    if (!ok) DropTable(name);
  });
  // One transaction for all the rows; without it each insert would be committed by itself, which
  // is far slower for long lists.
  CSQLiteTransaction transaction(this, false, u"CreateTemporaryTableOid", __LINE__);
  if (!transaction.BeginTrans(false, false)) return false;
  CStatement insert(this);
  sql.Format(unique ? u"INSERT OR IGNORE INTO %s (oid) VALUES (?1)" : u"INSERT INTO %s (oid) VALUES (?1)",
             table.GetString());
  if (insert.Prepare(sql) != SQLITE_OK) return false;
  for (unsigned int id : ids) {
    insert.BindInt(1, id);
    if (insert.Execute() != SQLITE_OK) return false;
  }
  insert.Finalize();
  ok = transaction.Commit();
  return ok;
}

bool CRKSQLite::CreateTemporaryTableOid(LPCWSTR name, const CBitVector& ids, bool unique) {
  std::vector<unsigned int> list;
  ids.Convert(list);
  return CreateTemporaryTableOid(name, list, unique);
}

// The process id keeps names of different processes apart, the atomic counter those of threads
// within one: the prefix "ids" in process 1234 gives ids_1234_1, then ids_1234_2 at the next call,
// whatever its prefix.
CString CRKSQLite::CreateTemporaryTableName(LPCWSTR prefix) {
  static std::atomic<ULONGLONG> counter{0};
  CString name;
  name.Format(u"%s_%lu_%I64u", prefix && *prefix ? prefix : u"tmp", static_cast<ULONG>(::getpid()),
              counter.fetch_add(1) + 1);
  return name;
}

// Several codes share one result, so the SQLite code cannot be got back from it: busy, locked and
// cannot-open all give 10505, and a constraint error falls to 10000.
int CRKSQLite::MapRKERR(int result) {
  switch (Primary(result)) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return 10001;
    case SQLITE_NOTFOUND:
      return 10020;
    case SQLITE_READONLY:
      return 10501;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
      return 10505;
    default:
      return 10000;
  }
}

// For text placed between single quotes in SQL: O'Brien becomes O''Brien. The caller adds the
// outer quotes.
CString CRKSQLite::EscapeStr(LPCWSTR text) {
  CString escaped;
  for (const char16_t* p = text ? text : u""; *p; ++p) {
    if (*p == u'\'') escaped += u'\'';
    escaped += *p;
  }
  return escaped;
}

CString CRKSQLite::OidListToCSVString(const std::vector<unsigned int>& ids) {
  // Room for the longest ids, so the text never grows on the way; handed
  // over, not copied.
  std::u16string text;
  // 4294967295 has ten digits, and the comma makes eleven.
  text.reserve(ids.size() * 11);
  char16_t digits[16];
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) text += u',';
    unsigned int v = ids[i];
    int n = 0;
    // The digits come out last first: 305 is stored as 5, 0, 3 and then copied backwards. Testing
    // at the end lets an id of 0 still write one digit.
    do {
      digits[n++] = static_cast<char16_t>(u'0' + v % 10);
      v /= 10;
    } while (v);
    while (n) text += digits[--n];
  }
  return CString(std::move(text));
}

CString CRKSQLite::OidListToCSVString(const CBitVector& ids) {
  std::vector<unsigned int> list;
  ids.Convert(list);
  return OidListToCSVString(list);
}
