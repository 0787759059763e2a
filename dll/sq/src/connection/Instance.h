#pragma once
// What the library keeps per connection and per thread handle. Internal.
//
// Locking: Shared::lock guards the instance map, every State::live set and
// the sqlite3_stmt pointers of registered statements while a statement is
// registered or finalized, so Close on one thread can finalize what another
// thread still holds. A handle itself is used only by its own thread (or by
// Close and RemoveInstance once that thread is done with it).
#include <sqlite3.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sq/RKSQLite.h"

namespace plat::sq {

// Listeners of a connection with their tokens. Calls share the lock, so
// removing a listener waits for a call under way.
template <typename Listener>
struct ListenerList {
  std::shared_mutex lock;
  std::vector<std::pair<ULONGLONG, Listener>> listeners;
  ULONGLONG lastToken = 0;

  ULONGLONG Add(Listener listener) {
    if (!listener) return 0;
    std::unique_lock<std::shared_mutex> hold(lock);
    listeners.emplace_back(++lastToken, std::move(listener));
    return lastToken;
  }
  bool Remove(ULONGLONG token) {
    std::unique_lock<std::shared_mutex> hold(lock);
    return std::erase_if(listeners, [token](const auto& entry) { return entry.first == token; }) > 0;
  }
};

struct RollbackListeners : ListenerList<CRKSQLite::RollbackListener> {
  void Notify(DWORD threadId, ULONGLONG transactionId);
};

// The scope listeners' tokens that noted a change in a handle's open
// transaction, each with the deepest scope level it noted one in.
using ScopeNotes = std::vector<std::pair<ULONGLONG, int>>;

// The scope listeners are looked up under the list's lock and called
// outside it: scopes end under their enders' locks and a listener takes its
// user's, so a lock held across the call would tie every user's lock to
// every ender's. Removal waits for a call under way instead.
struct ScopeListeners {
  struct Entry {
    CRKSQLite::ScopeListener listener;
    std::atomic<int> calls{0};  // under way
  };
  std::shared_mutex lock;
  std::vector<std::pair<ULONGLONG, std::shared_ptr<Entry>>> listeners;
  ULONGLONG lastToken = 0;

  ULONGLONG Add(CRKSQLite::ScopeListener listener);
  bool Remove(ULONGLONG token);
  // Calls the listeners whose notes reach the scope's level; their notes
  // pass to the scope around it.
  void Notify(DWORD threadId, ULONGLONG transactionId, int level, bool undone, ScopeNotes& notes);
};

struct CommitListeners : ListenerList<CRKSQLite::CommitListener> {
  // False at the first listener that fails; the rest are not called.
  bool Notify(DWORD threadId, ULONGLONG transactionId);
};

// The connection's checkpoint thread (connection/Checkpoints.cpp): copies
// the log into the file for the handles that deferred it, on a handle of its
// own opened for each copy. Started on the first request, ended by Stop.
class Checkpointer {
 public:
  Checkpointer() = default;
  ~Checkpointer() { Stop(); }
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

  // The file the copies open (SQLite's open name) and where a failed copy is
  // told; before any request of an opening.
  void Prepare(std::string openName, std::function<void(const CString&)> log);
  // A copy after those asked for or running.
  void Request();
  // A copy is asked for or running.
  bool Busy();
  // Until no copy is asked for or running.
  void WaitIdle();
  // A copy under way ends, one asked for is dropped, the thread is joined.
  void Stop();
  // While held, copies asked for wait (Stop still ends the thread); for a test's hook.
  void Hold(bool hold);

 private:
  void Run();
  void CopyOnce();

  std::mutex m_lock;
  std::condition_variable m_changed;
  bool m_requested = false;
  bool m_running = false;
  bool m_stop = false;
  bool m_held = false;
  std::string m_openName;
  std::function<void(const CString&)> m_log;
  std::thread m_worker;
};

// SQLite's own rule: a commit that leaves the log at this many pages copies it.
constexpr int kAutoCheckpointPages = 1000;

}  // namespace plat::sq

struct CRKSQLite::Shared {
  std::mutex lock;
  std::map<DWORD, std::unique_ptr<SInstanceData>> instances;
  // Names this connection in the threads' kept look-ups (never reused, unlike
  // an address), and changes under the lock whenever a handle leaves
  // instances, so a kept look-up of a handle that is gone is never taken.
  const ULONGLONG identity = NextIdentity();
  std::atomic<ULONGLONG> handleEpoch{0};
  static ULONGLONG NextIdentity() {
    static std::atomic<ULONGLONG> next{0};
    return next.fetch_add(1) + 1;
  }

  std::u16string path;    // as the caller gave it
  std::string posixPath;  // the file
  std::string openName;   // what SQLite opens: the file, or its immutable URI
  int syncMode = 0;
  bool writeAheadLog = false;  // the file is kept in WAL mode
  bool foreignKeys = true;
  DWORD busyMs = 15000;
  bool remoteVolume = false;                 // the file lies on another machine
  std::atomic<ULONGLONG> mappedReadBytes{0};  // SQLite's mmap_size for handles opened next

  std::atomic<ULONGLONG> openEpoch{0};   // changes with every Open and Close
  std::atomic<int> openTransactions{0};  // outermost scopes open over all threads
  std::atomic<ULONGLONG> lastUse{0};     // GetTickCount64 of the last statement
  CString openError;                     // why the last Open failed
  plat::sq::RollbackListeners rollbackListeners;
  plat::sq::CommitListeners commitListeners;
  plat::sq::ScopeListeners scopeListeners;
  plat::sq::Checkpointer checkpointer;
};

struct CRKSQLite::SInstanceData::State {
  CRKSQLite* owner = nullptr;
  plat::sq::RollbackListeners* rollbackListeners = nullptr;  // the connection's
  DWORD threadId = 0;
  sqlite3* db = nullptr;
  std::set<CStatement*> live;  // statements prepared on this handle (Shared::lock)

  // The transaction nesting of this handle.
  int depth = 0;                    // open scopes; 0 outside a transaction
  bool dead = false;                // SQLite ended the transaction under the scopes
  bool readOuter = false;           // the outermost scope is a read transaction
  ULONGLONG generation = 0;         // counts outermost scopes, so stale inner scopes know they are gone
  plat::sq::ScopeNotes scopeNotes;  // of the open transaction
  // The savepoint statements of each nesting level (begin, release, undo),
  // prepared on first use and finalized with the handle.
  std::vector<std::array<sqlite3_stmt*, 3>> scopeStatements;
  // The same for the outermost scope: BEGIN DEFERRED, IMMEDIATE, EXCLUSIVE, COMMIT, ROLLBACK.
  std::array<sqlite3_stmt*, 5> outerStatements{};

  // The busy handler's wait: the limit in force and when the current wait began.
  DWORD busyLimitMs = 15000;
  ULONGLONG busyStart = 0;

  // Progress handlers set by wrappers, with their tokens; the last one is in force.
  std::vector<std::pair<ULONGLONG, CRKSQLite::SPHData>> progressHandlers;

  // Deferred checkpoints (CDeferredCheckpoints): the scopes open on the
  // handle; the automatic checkpoint's pages to set again once the
  // checkpoint thread is idle (-1: nothing to set); and whether the open
  // transaction's commit goes to that thread too.
  plat::sq::Checkpointer* checkpointer = nullptr;  // the connection's
  int checkpointDeferrals = 0;
  int autoCheckpointToRestore = -1;
  bool checkpointAfterCommit = false;

  // A test's fault: after failCommitAfter more commits the next fails with
  // failCommitResult (0: none).
  int failCommitAfter = 0;
  int failCommitResult = 0;
  // A test's fault: the next outermost begin fails with it (0: none).
  int failBeginResult = 0;
};

namespace plat::sq {

// Primary result code of a possibly extended one.
inline int Primary(int result) { return result & 0xff; }

// A name as an SQL identifier: in double quotes, inner ones doubled, so any
// text names one table and nothing else.
CString QuotedName(LPCWSTR name);

// Whether a file (or a link) of that POSIX path exists.
bool FileExists(const std::string& posixPath);
// Read and written by its owner only (mode 0600): a file that holds secrets.
bool RestrictToOwner(const std::string& posixPath);
// Removes a database file with its journal, log and shared-memory files;
// false when one that exists could not be removed.
bool RemoveDatabaseFiles(const std::string& posixPath);

// The handle state of an instance, or null.
CRKSQLite::SInstanceData::State* StateOf(CRKSQLite::SInstanceData* instance);

// Runs every statement of a UTF-16 text on a handle; the dead-transaction
// rule applies. Gives the primary result; the message goes to errorText.
int RunScript(CRKSQLite::SInstanceData::State& state, const char16_t* sql, CString* errorText);

// SQLite's rollback hook of a handle (its context the handle's State): tells
// the connection's listeners.
void RollbackHook(void* state);

// At an outermost transaction's begin: the handle copies its log itself
// again once the checkpoint thread finished the copy it was handed.
void RestoreAutoCheckpoint(CRKSQLite::SInstanceData::State& state);
// After an outermost commit: the checkpoint thread copies what a deferral
// scope ended inside the transaction left to its commit.
void HandOverCommitCheckpoint(CRKSQLite::SInstanceData::State& state);

// Whether a statement may run on the handle now: false (and the transaction
// marked dead) when SQLite ended the transaction under open scopes.
bool TransactionAlive(CRKSQLite::SInstanceData::State& state);

}  // namespace plat::sq
