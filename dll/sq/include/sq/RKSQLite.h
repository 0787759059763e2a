#pragma once
// One database file, reached from many threads.
//
// A CRKSQLite names a file; every thread that uses it gets a handle of its
// own (SInstanceData), opened alike on first use: write-ahead log (or a
// rollback journal where the file lies on a remote volume, since the log's
// shared memory does not cross machines), the synchronous mode given to
// Open, foreign keys, a busy handler that waits up to the busy time, and the
// SQL functions vxsql_StrUpper, vxregexp and vxsql_ShownNames. Statements, named prepared
// statements and transactions belong to the handle of the thread that made
// them and are used on that thread only.
//
// Transactions nest per handle: the outermost begins the SQLite transaction
// (BEGIN IMMEDIATE, so a writer never works on a stale snapshot; DEFERRED for
// a read transaction or a read-only connection), inner ones are savepoints.
// An inner scope that rolls back, or ends uncommitted without commit-at-end,
// undoes its own writes only; the outermost decides what stays. When SQLite
// ends the transaction itself (an interrupt, a full disk, an I/O error), the
// transaction is dead: statements inside it fail instead of running in
// autocommit, its Commit fails, and the nesting resets when its outermost
// scope ends.
//
// Error rule: calls that mirror SQLite give SQLite's result code (0 success,
// 100 a row, 101 done; extended codes are reduced to their primary code);
// calls that answer a question give bool and log the reason of a failure.
// Only CORRUPT, NOTADB, IOERR and FULL set the error indicator (FULL also the
// disk-full indicator); they stay set until the connection is opened anew
// or ResetErrorIndicators clears them.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sq/RKSQExport.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

struct sqlite3;
struct sqlite3_stmt;
class CBitVector;
class COleDateTime;
class CTZLLogfile;
class VXBlob;
class CSQLiteTransaction;

class RKSQ_API CRKSQLite {
 public:
  class CStatement;
  struct SInstanceData;
  class CPreparedStatementHolder;
  class CProgressHandlerWrapper;
  class CDeferredCheckpoints;

  // A progress handler: while a statement of the handle runs, SQLite calls
  // handler(userValue) every steps virtual-machine steps; a non-zero answer
  // interrupts the statement (result 9). A handler that throws interrupts it too.
  struct SPHData {
    int (*handler)(DWORD_PTR userValue) = nullptr;
    DWORD_PTR userValue = 0;
    int steps = 100;  // fewer than 1 counts as 1
  };
  // A progress handler whose user value is an event handle (CreateEventW):
  // non-zero once the event is set. A manual-reset event stays set and stops
  // every later statement under the handler too; waiting takes an auto-reset
  // event's signal, so that one stops one statement.
  static int EventMonitorCallback(DWORD_PTR event);

  // SQLite's own log (recoverable errors, warnings and notices of every
  // connection in the process) is always caught; these switch where it goes.
  // On: each message is an error of the log, a notice or warning a warning;
  // off, or without a log, the messages are dropped. Once the call returns,
  // no message goes to a log switched away from. False when SQLite had been
  // started by someone else before this library was loaded, so that its log
  // could not be caught.
  static bool EnableErrorCallback(bool on, CTZLLogfile* log);

  // Compacts the database file on a connection of its own (VACUUM); the log
  // receives failures, progress (may be null) is installed for the run, and
  // a handler that interrupts cancels the compaction and leaves the file as
  // it was. checkpointFirst: the write-ahead log is first written into the
  // file and emptied; the call fails while another connection keeps it in
  // use. Fails, with SQLite's message in errorText, while another connection
  // holds a write transaction on the file (after a wait of a second).
  static bool Vacuum(LPCWSTR path, CTZLLogfile* log, const SPHData* progress, bool checkpointFirst,
                     CString* errorText);

  // On an open connection that no thread is using in a transaction: checks
  // the file (integrity_check) and, when it is damaged, rebuilds it from what
  // can still be read (the sqlite3 program's dump) into a new file beside it,
  // checks that one and puts it in the damaged one's place. The damaged file
  // is kept beside as "<name>.damaged" (".damaged.2" and on when that name is
  // taken). The connection ends up open again, with the settings it had, on
  // the repaired file (on the damaged one when the repair failed). True when
  // the file is sound, already or after the repair; a sound file is left
  // untouched. A read-only connection is never repaired.
  bool AttemptRepair();

  // ---- free space kept in the file (maintenance/ReservedSpace.cpp)
  // The unit of the reserved space: free pages of this many bytes.
  static constexpr DWORD kReserveChunkBytes = 65536;
  // The file's free pages, in whole chunks; SQLite's result.
  int GetReservedSpace(DWORD& chunks);
  // Grows the file by that many chunks of free pages, which later writes
  // fill without growing it; in a transaction of its own (nested in the
  // thread's open one). SQLite's result.
  int ReserveSpace(DWORD chunks);

  // Times any connection's busy handler waited for a lock held elsewhere.
  static std::atomic<LONG> m_BlockCounter;

  CRKSQLite();
  virtual ~CRKSQLite();
  CRKSQLite(const CRKSQLite&) = delete;
  CRKSQLite& operator=(const CRKSQLite&) = delete;

  // The log for failures; not owned, may be null.
  void SetLogFile(CTZLLogfile* log);
  CTZLLogfile* GetLogFile() const { return m_log; }

  // Opens an existing file (never creates one) on the calling thread's handle.
  // syncMode: 0 FULL, 1 NORMAL, 2 OFF. writeAheadLog: the log where the volume
  // allows it (false keeps a rollback journal). foreignKeys: enforced on every
  // handle. busySeconds: how long a statement or BeginTrans waits for a lock.
  // Gives 0, or 8 when the file can only be read and readOnly was false (the
  // connection stays closed), 14 when it is missing, else SQLite's result.
  virtual int Open(LPCWSTR path, int syncMode, bool readOnly, bool writeAheadLog, bool foreignKeys,
                   int busySeconds);
  // Makes a new database file and opens it for writing. An existing file is
  // replaced when replace is true, else the call gives 14 and changes nothing.
  virtual int Create(LPCWSTR path, int syncMode, bool writeAheadLog, bool foreignKeys, bool replace);
  // Ends every thread's handle and statements; the log is checkpointed and
  // removed, so the file alone holds the data. Statements that callers still
  // hold are finalized and fail from then on.
  virtual void Close();

  // Handles opened from now on read the first bytes of the file through a
  // memory map (SQLite's mmap_size), not through a page cache of their own:
  // many threads' handles then share the system's cached pages, without a
  // copy each and without re-reading them after a shrink. Not on a remote
  // volume, whose file a map cannot follow safely; 0 turns it off again.
  void SetMappedReadBytes(ULONGLONG bytes);
  bool IsOpen() const { return m_open.load(std::memory_order_acquire); }
  bool IsReadOnly() const { return m_readOnly; }
  CString GetFileName() const;
  // The file's bytes, the write-ahead log included.
  ULONGLONG GetFileSize() const;
  // Milliseconds since any thread last ran a statement on the connection.
  DWORD IdleTime() const;
  // Bytes of pages the calling thread's handle keeps in its cache (SQLite's
  // own count, cheap to ask); 0 when the connection is closed.
  size_t CacheBytes();
  // Of the calling thread's handle.
  __int64 GetLastInsertedRowID();
  int GetNumberOfRowsModified();
  CString GetLastErrorMsg();

  // The database system reported damage, an I/O error or a full disk.
  bool HasError() const { return m_hadError.load(std::memory_order_relaxed); }
  // That error was a full disk.
  bool IsDiskFull() const { return m_diskFull.load(std::memory_order_relaxed); }
  // A test's fault on the calling thread's handle: once `after` more
  // transactions have committed, the next commit fails with this SQLite
  // result (13: the disk is full) and rolls back, as the database would make
  // it fail; the connection notes and logs it as every failed commit.
  void FailCommitForTesting(int after = 0, int sqliteResult = 13);
  // A test's fault on the calling thread's handle: the next outermost
  // transaction begun fails with this SQLite result (5: the database is
  // busy, as while another connection holds it) without running anything;
  // once only.
  void FailBeginForTesting(int sqliteResult = 5);
  // Clears both indicators, so that damage reported from now on can be told
  // from damage already known (the diagnosis reports each once).
  void ResetErrorIndicators() {
    m_hadError.store(false, std::memory_order_relaxed);
    m_diskFull.store(false, std::memory_order_relaxed);
  }

  // Runs every statement of the text on the calling thread's handle; 0 when
  // all ran. quiet: no log line on failure; errorText: receives SQLite's
  // message; busyMs: the lock wait for this call (0: the busy time).
  int Execute(LPCWSTR sql, bool quiet = false, CString* errorText = nullptr, DWORD busyMs = 0);
  // Attaches the database file (a Windows path) to the calling thread's
  // handle under the schema name (quoted as an identifier): read-only, or
  // made when missing. Not inside a transaction. SQLite's result code; a
  // failure is not logged, the caller says what it meant.
  int Attach(LPCWSTR path, LPCWSTR schema, bool readOnly);
  int Detach(LPCWSTR schema);

  // Table names are quoted as identifiers, so any text names a table and
  // nothing else.
  bool TableExists(LPCWSTR name);
  bool DropTable(LPCWSTR name);
  // A temporary table of the calling thread's handle with one column oid
  // holding the ids; unique makes oid the table's key (duplicates kept once).
  bool CreateTemporaryTableOid(LPCWSTR name, const CBitVector& ids, bool unique = false);
  bool CreateTemporaryTableOid(LPCWSTR name, const std::vector<unsigned int>& ids, bool unique = false);
  // A name no other call in this process has given ("tmp" without a prefix).
  static CString CreateTemporaryTableName(LPCWSTR prefix = nullptr);

  // SQLite result to engine result: 0, 100, 101 give 10001; NOTFOUND 10020;
  // READONLY 10501; BUSY, LOCKED, CANTOPEN 10505; anything else 10000.
  static int MapRKERR(int result);
  // Single quotes doubled, for use inside a single-quoted literal.
  static CString EscapeStr(LPCWSTR text);
  static CString OidListToCSVString(const std::vector<unsigned int>& ids);
  static CString OidListToCSVString(const CBitVector& ids);

  // The calling thread's handle, opened on first use; null when the
  // connection is closed or the handle cannot be opened (logged).
  SInstanceData* GetInstance();
  // Ends the calling thread's open transaction, every scope of it, as a
  // rollback (with its notice), for an owner that closes what a caller left
  // open: a script's transaction when the database closes. The scopes'
  // objects find themselves ended. False when none was open.
  bool RollbackThreadTransaction();
  // Closes the handle of that thread; a handle in use (in a transaction, or
  // with statements alive) is spared and false given. True when none is left.
  bool RemoveInstance(DWORD threadId);
  // How many threads hold a handle of the connection now.
  size_t InstanceCountForTesting() const;
  // Whether that thread holds a handle of the connection now.
  bool HasInstanceForTesting(DWORD threadId) const;

  // ---- checkpoints
  // With the write-ahead log, a commit that leaves the log at 1,000 pages or
  // more copies it into the file (a checkpoint) on the committing thread
  // before the commit returns: a transaction that wrote hundreds of
  // megabytes waits for them to be copied once more. A thread that writes
  // much at once defers that copy with a CDeferredCheckpoints scope: its
  // commits return once the log holds them, and the copy runs on a thread of
  // the connection's own, which waits for no reader or writer (a passive
  // checkpoint). A committed transaction stays committed as before: the log
  // holds it, written as the synchronous mode says, and a crash replays it
  // from there; only the time of the copy changes. Close waits for a copy
  // under way, then checkpoints as always.
  // Until the copy handed over to that thread has ended; at once when none
  // is asked for or running.
  void WaitForDeferredCheckpoint();

  // ---- rollback notice
  // Users that keep state beside the tables (in-memory copies of rows, ids
  // handed out) hear when an outermost transaction of any handle rolls back,
  // so they can drop what it wrote. A listener is called once per such
  // rollback, on the thread whose handle rolled back, with that thread's id
  // and the transaction's id (SInstanceData::TransactionId while it was open;
  // 0 for one begun outside CSQLiteTransaction): on Rollback, on a failed
  // Commit, and when SQLite ended the transaction itself (an interrupt, a
  // full disk, an I/O error). An inner scope undone alone is no rollback of
  // the transaction; the outermost one that rolls back later is. A listener
  // must not use the connection and must not add or remove listeners.
  using RollbackListener = std::function<void(DWORD threadId, ULONGLONG transactionId)>;
  // A token for RemoveRollbackListener; 0 (nothing added) for an empty listener.
  ULONGLONG AddRollbackListener(RollbackListener listener);
  // Once it returns the listener is called no more (a call under way on
  // another thread is waited for). False for an unknown token.
  bool RemoveRollbackListener(ULONGLONG token);

  // ---- scope notice
  // The same users hear when an inner scope of a transaction ends, so that
  // they can undo what that scope changed beside the tables alone (the
  // savepoint undone) or count it to the scope around it (released). A
  // listener is called on the thread whose scope ended, with its id, the
  // transaction's id, the scope's level (SInstanceData::ScopeLevel while it
  // was open: 2 for a scope directly inside the outermost one) and whether
  // it was undone, once the statement succeeded; never for the outermost
  // scope (the commit and rollback notices are for that) or for a scope of
  // a transaction that SQLite already ended. A listener hears only the ends
  // of scopes its user noted a change in (SInstanceData::NoteScopeChange with
  // the listener's token), and of the scopes around them as they end in
  // turn: a scope its user wrote nothing in passes it by. So a listener's
  // locks are taken only where its user's own calls ran inside the scope,
  // and the locks the ender holds come before them as those calls ordered
  // them. A listener must not use the connection and must not add or
  // remove listeners.
  using ScopeListener = std::function<void(DWORD threadId, ULONGLONG transactionId, int level, bool undone)>;
  // A token for RemoveScopeListener; 0 (nothing added) for an empty listener.
  ULONGLONG AddScopeListener(ScopeListener listener);
  // Once it returns the listener is called no more (a call under way on
  // another thread is waited for, so the caller must not hold a lock that
  // listener takes). False for an unknown token.
  bool RemoveScopeListener(ULONGLONG token);

  // ---- commit notice
  // Users that hold writes back while a transaction is open (a row rewritten
  // once a transaction instead of once a change) write them here. A listener
  // is called on the committing thread, with its id and the transaction's,
  // just before the outermost scope of a write transaction commits, inside
  // that transaction: it may run statements and scopes on the connection,
  // and what it writes commits with the rest. A listener that answers false
  // (or throws) fails the commit: the transaction rolls back, with its
  // rollback notice, and the listeners after it are not called. Not called
  // for an inner scope, a rollback, a read transaction, or a transaction
  // SQLite already ended. A listener must not add or remove listeners.
  using CommitListener = std::function<bool(DWORD threadId, ULONGLONG transactionId)>;
  // A token for RemoveCommitListener; 0 (nothing added) for an empty listener.
  ULONGLONG AddCommitListener(CommitListener listener);
  // Once it returns the listener is called no more (a call under way on
  // another thread is waited for). False for an unknown token.
  bool RemoveCommitListener(ULONGLONG token);

 private:
  friend class CStatement;
  friend class CSQLiteTransaction;
  struct Shared;

  int OpenFile(LPCWSTR path, int syncMode, bool readOnly, bool writeAheadLog, bool foreignKeys, int busySeconds,
               bool create);
  int ConfigureHandle(SInstanceData& instance);
  void NoteResult(int result);
  void Touch();
  void Log(const CString& text) const;

  CTZLLogfile* m_log = nullptr;
  std::atomic<bool> m_open{false};
  bool m_readOnly = false;
  std::atomic<bool> m_hadError{false};
  std::atomic<bool> m_diskFull{false};
  std::unique_ptr<Shared> m_shared;
};

// A thread's handle on the connection, with its named prepared statements.
struct RKSQ_API CRKSQLite::SInstanceData {
  SInstanceData(const SInstanceData&) = delete;
  SInstanceData& operator=(const SInstanceData&) = delete;
  ~SInstanceData();

  // The statement registered under the name; with hold true, none while
  // another caller still holds it (so a nested caller prepares its own).
  std::shared_ptr<CStatement> GetPreparedStatement(LPCWSTR name, bool hold = true);
  // Registers (or replaces) the statement under the name; false for none.
  bool SetPreparedStatement(LPCWSTR name, std::shared_ptr<CStatement> statement);
  // Prepares and registers the SQL under the name unless the name is known.
  bool CreatePreparedStatement(CRKSQLite* connection, LPCWSTR name, LPCWSTR sql);

  // This thread's handle is inside a transaction.
  bool IsInTransaction() const;
  // The id of the handle's open outermost transaction (unique in the
  // process, never 0); 0 outside a transaction.
  ULONGLONG TransactionId() const;
  // The level of the handle's innermost open scope: 1 for the outermost
  // one, 0 outside a transaction.
  int ScopeLevel() const;
  // The scope listener of the token (AddScopeListener) will hear the end of
  // the innermost open scope and of each around it; nothing outside a
  // transaction or in its outermost scope, which no scope notice concerns.
  void NoteScopeChange(ULONGLONG scopeToken);
  // Some thread of the connection is inside a transaction.
  bool IsWorkInProgress() const;
  DWORD ThreadId() const;

  struct State;  // the library's own (src/connection/Instance.h)
  State* GetState() const { return m_state.get(); }

 private:
  friend class CRKSQLite;
  friend class CStatement;
  friend class ::CSQLiteTransaction;
  explicit SInstanceData(std::unique_ptr<State> state);
  std::unique_ptr<State> m_state;
  // Looked up by the caller's text itself, not a string made of it for each look-up.
  std::map<std::u16string, std::shared_ptr<CStatement>, std::less<>> m_named;
};

// One prepared statement on the calling thread's handle. Binds copy their
// values; texts are UTF-16. Parameters count from 1, columns from 0.
class RKSQ_API CRKSQLite::CStatement {
 public:
  explicit CStatement(CRKSQLite* connection);
  ~CStatement();
  CStatement(const CStatement&) = delete;
  CStatement& operator=(const CStatement&) = delete;

  // The first statement of the text; 0 on success.
  int Prepare(LPCWSTR sql);
  bool IsPrepared() const { return m_stmt != nullptr; }

  // Binding a parameter the text does not use is harmless (0).
  int BindInt(int index, __int64 value);
  int BindDouble(int index, double value);
  int BindString(int index, LPCWSTR text);
  int BindNull(int index);
  // An empty blob binds a zero-length blob, a null pointer NULL.
  int BindBlob(int index, const VXBlob* blob);
  int BindBlob(int index, const VXBlob& blob) { return BindBlob(index, &blob); }
  int BindData(int index, const void* data, int bytes, bool copy = true);
  int ClearBindings();

  // Runs the statement from its start (bindings kept): 0 when that step ends
  // it, 100 when a row is ready, else the error. The arguments are those of
  // CRKSQLite::Execute.
  int Execute(bool quiet = false, CString* errorText = nullptr, DWORD busyMs = 0);
  // The next row: 100, 101 at the end, else the error.
  int Step(bool quiet = false);
  // From the start, adds the column of every row; 101 after the last row.
  int ExecuteAndFetch(std::vector<unsigned int>& ids, int column = 0, bool quiet = false);
  int ExecuteAndFetch(CBitVector& ids, int column = 0, bool quiet = false);

  // Columns of the current row; NULL reads as 0, empty, or none.
  __int64 GetInt(int column);
  double GetDouble(int column);
  CString GetString(int column);
  // As GetString, but the text stays where SQLite keeps it: valid until
  // the next step, reset or read of another form of the column. For a
  // reader of many rows that keeps few of their texts.
  std::u16string_view GetStringView(int column);
  // A number is an OLE date; NULL gives a null date.
  COleDateTime GetDateTime(int column);
  // True for a blob (a zero-length one included), the blob then holds it;
  // false, and the blob emptied, for NULL or any other type.
  bool GetBlob(int column, VXBlob& blob);
  bool GetBlob(int column, VXBlob* blob) { return blob && GetBlob(column, *blob); }
  // As GetBlob, but the bytes stay where SQLite keeps them: valid until the
  // next step, reset or read of another form of the column.
  bool GetBlobBytes(int column, const BYTE*& data, UINT& bytes);
  // SQLite's storage class of the column: 1 integer, 2 real, 3 text, 4 blob,
  // 5 NULL (also without a row).
  int GetColumnType(int column);
  // True for a text, which then lies in data as UTF-8 without a terminator;
  // false, with no bytes, for any other type. Valid as GetBlobBytes's bytes.
  bool GetTextBytes(int column, const char*& data, UINT& bytes);
  // Copies up to bytes of the column's bytes; gives how many were copied.
  int GetData(int column, void* buffer, int bytes);
  int GetDataSize(int column);
  bool IsNull(int column);
  int GetColumnCount();

  int Reset();
  void Finalize();
  // The result of the last Prepare, Execute, Step or Reset.
  int GetLastResult() const { return m_last; }

 private:
  friend class CRKSQLite;
  int StepOnce(bool quiet, CString* errorText);
  bool CheckRow(int column) const;
  bool ReadyToBind();
  void Forget();  // the handle closed under us

  CRKSQLite* m_connection;
  SInstanceData* m_instance = nullptr;
  sqlite3_stmt* m_stmt = nullptr;
  int m_last = 0;
  bool m_row = false;      // a row is ready
  bool m_stepped = false;  // stepped since the last reset
  UINT m_untouched = 0;    // steps of this run since the connection's last-use time was set
};

// Holds a named prepared statement for one use; on release it is reset with
// its bindings cleared, ready for the next caller.
class RKSQ_API CRKSQLite::CPreparedStatementHolder {
 public:
  explicit CPreparedStatementHolder(std::shared_ptr<CStatement> statement);
  ~CPreparedStatementHolder();
  CPreparedStatementHolder(const CPreparedStatementHolder&) = delete;
  CPreparedStatementHolder& operator=(const CPreparedStatementHolder&) = delete;

  CStatement* Get() const { return m_statement.get(); }
  CStatement* operator->() const { return m_statement.get(); }
  explicit operator bool() const { return m_statement != nullptr; }

 private:
  std::shared_ptr<CStatement> m_statement;
};

// Installs a progress handler on the calling thread's handle for the
// wrapper's life. Wrappers nest: the one set last is in force, and when a
// wrapper ends (or RestoreHandler is called) the one in force before it comes
// back, whichever order the wrappers end in. The record is copied; a null
// record or one without a handler installs nothing. Set and restore on the
// same thread; a handle closed meanwhile took its handlers with it.
class RKSQ_API CRKSQLite::CProgressHandlerWrapper {
 public:
  CProgressHandlerWrapper(CRKSQLite* connection, const SPHData& data, bool activate = true);
  CProgressHandlerWrapper(CRKSQLite* connection, const SPHData* data, bool activate = true);
  ~CProgressHandlerWrapper();
  CProgressHandlerWrapper(const CProgressHandlerWrapper&) = delete;
  CProgressHandlerWrapper& operator=(const CProgressHandlerWrapper&) = delete;

  // True when the handler is installed (already, or now).
  bool SetHandler();
  // Takes the handler off; what was in force before it is in force again.
  void RestoreHandler();
  bool IsSet() const { return m_token != 0; }

 private:
  CRKSQLite* m_connection;
  SPHData m_data;
  DWORD m_threadId = 0;
  ULONGLONG m_token = 0;  // this wrapper's entry on the handle; 0 while not set
};

// While alive, the calling thread's handle defers its checkpoints (see
// "checkpoints" above). Scopes nest on a handle; when the last one ends, what
// its commits left in the log is handed to the connection's checkpoint
// thread, and a scope that ends inside a transaction hands over that
// transaction's commit too. The handle copies the log itself again from its
// first transaction begun after that thread's copy. Made and ended on one
// thread; nothing when the connection is closed or reopened meanwhile, or
// keeps a rollback journal.
class RKSQ_API CRKSQLite::CDeferredCheckpoints {
 public:
  explicit CDeferredCheckpoints(CRKSQLite* connection);
  ~CDeferredCheckpoints();
  CDeferredCheckpoints(const CDeferredCheckpoints&) = delete;
  CDeferredCheckpoints& operator=(const CDeferredCheckpoints&) = delete;

 private:
  CRKSQLite* m_connection;
  ULONGLONG m_epoch = 0;  // the connection's opening the scope began in; 0: nothing deferred
};

// One transaction scope on the calling thread's handle (see the nesting rule
// above). commitAtEnd: a scope that ends open commits, else it rolls back.
// The label and line name the scope's origin in the log.
class RKSQ_API CSQLiteTransaction {
 public:
  CSQLiteTransaction(CRKSQLite* connection, bool commitAtEnd, LPCWSTR label = nullptr, int line = 0);
  explicit CSQLiteTransaction(CRKSQLite* connection, LPCWSTR label = nullptr, int line = 0);
  ~CSQLiteTransaction();
  CSQLiteTransaction(const CSQLiteTransaction&) = delete;
  CSQLiteTransaction& operator=(const CSQLiteTransaction&) = delete;

  // Waits up to the busy time. exclusive: the outermost scope also keeps
  // readers out where the journal mode allows; read: a read transaction
  // (DEFERRED). A write scope inside a read one is refused. True when open.
  bool BeginTrans(bool exclusive = false, bool read = false);
  // As BeginTrans, waiting at most the milliseconds for the write lock.
  bool TryBeginTrans(DWORD milliseconds, bool read = false);
  // For a scope whose work is never undone alone: inside an open
  // transaction of this handle it opens no savepoint of its own but joins
  // the innermost open scope, which decides for its writes (ScopeLevel
  // stays that scope's); outside one it begins the transaction as
  // BeginTrans does. A joined scope's Commit keeps its work for the scope
  // around it; its Rollback is refused (false) and, like its end, leaves the
  // work to that scope.
  bool BeginOrJoin(bool read = false);
  bool Commit();
  bool Rollback();

  bool IsOpen() const;
  // GetTickCount64 when the scope began; 0 while it is not open.
  ULONGLONG GetBeginTick() const { return m_beginTick; }

 private:
  friend class CRKSQLite;  // RollbackThreadTransaction ends the outermost scope as its own
  bool Begin(bool exclusive, bool read, DWORD busyMs);
  bool End(bool commit);
  bool Current() const;

  CRKSQLite* m_connection;
  CRKSQLite::SInstanceData* m_instance = nullptr;
  bool m_commitAtEnd;
  CString m_label;
  int m_line;
  int m_level = 0;             // 1 outermost; 0 not open
  bool m_joined = false;       // the scope of m_level is another's, joined
  ULONGLONG m_generation = 0;  // of the outermost scope it belongs to
  ULONGLONG m_epoch = 0;       // of the connection's opening it was begun in
  ULONGLONG m_beginTick = 0;
};
