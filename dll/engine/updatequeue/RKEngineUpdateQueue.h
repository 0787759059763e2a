#pragma once
// The engine's background update queue: the work still to be done for
// catalogued files (core updates, metadata imports, folder relations), one
// row of the table "updqueue" per piece of work, mirrored in an entry cache
// that hands the work out in batches to the queue's workers and deletes it
// when a batch is done. Lock order: an SQL transaction before the cache
// lock, the statistics lock before the cache lock. A scan adds the entries
// of a slice of its files together (CRKEngineUpdateQueueSlice).
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/BitVector.h"
#include "base/VXDelegate.h"
#include "engine/RKEngineExport.h"
#include "win32/AfxMt.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKEngineUpdateQueueSlice;
class VXETWrapper;

class RKENGINE_API CRKEngineUpdateQueue {
 public:
  enum EType : UINT { eNone = 0, eMetaWrite = 1, eRelMan = 2, eCore = 3, eMeta = 4, eAll = 5 };
  static constexpr UINT kTypeCount = 5;  // the record types 0-4

  // Result codes beside the engine's usual ones.
  static constexpr DWORD kResultNoTransaction = 17201;

  // One piece of work in memory.
  struct RKENGINE_API SEntry {
    // The fifth argument is accepted and ignored.
    SEntry(UINT oid = 0, EType type = eNone, DWORD flags = 0, short priority = 0, DWORD unused = 0);
    __int64 rowid = 0;
    EType type = eNone;
    UINT oid = 0;
    DWORD flags = 0;
    std::vector<UINT> bdata;  // empty is NULL in the table
    short priority = 0;       // read back from the table as its low 8 bits
    bool locked = false;      // handed out and not yet released or unlocked
    double ts = 0;            // OLE date
  };

  // One type's entries in hand-out order, with their ids and rate figures.
  struct RKENGINE_API SCacheItem {
    std::list<SEntry> entries;
    CBitVector pending;
    DWORD highWater = 0;
    DWORD elapsedMs = 0;
    DWORD processed = 0;
    ULONGLONG windowStart = 0;
    DWORD windowFetched = 0;
    ULONGLONG lastFetch = 0;
    DWORD lastWindowCount = 0;
    DWORD lastWindowMs = 0;
    // The entries by row id, for releasing and unlocking batches.
    std::unordered_map<__int64, std::list<SEntry>::iterator> byRow;
    // Every field from highWater on becomes 0.
    void ResetStats();
  };

  struct RKENGINE_API STypeStats {
    DWORD processed = 0;
    bool busy = false;
    DWORD total = 0;
    DWORD elapsedMs = 0;
    DWORD remainingMs = 0;
    ULONGLONG since = 0;
    DWORD windowCount = 0;
  };
  struct RKENGINE_API SStats {
    STypeStats types[kTypeCount];
    DWORD entries = 0;
  };

  // The common base of the queue's workers: the type served, the wake-up
  // event (manual reset) that SignalQueue sets, and the busy flag.
  class RKENGINE_API PUQDelegate : public VXDelegate {
   public:
    PUQDelegate(CRKEngineUpdateQueue* queue, EType type, const CString& threadName);
    ~PUQDelegate() override;
    DWORD Invoke() override = 0;
    EType Type() const { return m_type; }
    HANDLE WakeEvent() const { return m_wakeEvent; }
    bool IsBusy() const { return m_busy.load(std::memory_order_acquire); }
    void SetBusy(bool on) { m_busy.store(on, std::memory_order_release); }
    CRKEngineUpdateQueue* Queue() const { return m_queue; }

   private:
    CRKEngineUpdateQueue* m_queue;
    EType m_type;
    HANDLE m_wakeEvent;
    std::atomic<bool> m_busy{false};
  };

  // Disables the queue (and pauses folder monitoring when asked) for its
  // life, leaving both as it found them.
  class RKENGINE_API CRKEngineUpdateQueueEnabler {
   public:
    CRKEngineUpdateQueueEnabler(CRKEngineUpdateQueue* queue, bool lockNow, bool pauseFolderMonitoring);
    ~CRKEngineUpdateQueueEnabler();
    CRKEngineUpdateQueueEnabler(const CRKEngineUpdateQueueEnabler&) = delete;
    CRKEngineUpdateQueueEnabler& operator=(const CRKEngineUpdateQueueEnabler& other);
    bool Lock();
    void Unlock();

   private:
    bool m_locked = false;
    bool m_wasEnabled = false;
    bool m_pauseMonitoring = false;
    bool m_monitoringWasPaused = false;
    bool m_monitoringPausedHere = false;
    CRKEngineUpdateQueue* m_queue;
  };

  // While one lives, pauses this thread asks of the queue are not set: its
  // writes hold none of the queue's work back. A queue worker's writes are
  // its own batch's, which no other worker reads, and a worker that stops
  // for them would only leave its tool or helper idle; a scan holds the
  // queue off while it runs, and its end should let the queue go at once,
  // not a pause later. Scopes nest; each ends on the thread that made it.
  class RKENGINE_API CPauseFreeThread {
   public:
    explicit CPauseFreeThread(const CRKEngineUpdateQueue* queue);
    ~CPauseFreeThread();
    CPauseFreeThread(const CPauseFreeThread&) = delete;
    CPauseFreeThread& operator=(const CPauseFreeThread&) = delete;

   private:
    const CRKEngineUpdateQueue* m_previous;
  };

  explicit CRKEngineUpdateQueue(CRKEngine5* engine);
  ~CRKEngineUpdateQueue();
  CRKEngineUpdateQueue(const CRKEngineUpdateQueue&) = delete;
  CRKEngineUpdateQueue& operator=(const CRKEngineUpdateQueue&) = delete;

  CRKEngine5* Engine() const { return m_engine; }

  // Creates the table, fills the cache and computes the worker counts.
  DWORD Start();
  // Ends and deletes every worker, stores the update counter; the cache
  // is refilled from the table by the next use.
  DWORD Stop();

  // Enabling wakes the metadata workers.
  void Enable(bool on);
  // Enabled and not paused; a pause that has run out is cleared here.
  bool Enabled();
  // The enabled flag alone, paused or not (what a restart keeps).
  bool IsEnableSet() const { return m_enabled.load(); }
  // A pause end is set, run out or not.
  bool Paused() const { return m_pauseUntil.load() != 0; }
  // Enabled, not paused, and entries are waiting.
  bool Busy();
  // The busy flag of that type's statistics record.
  bool Busy(EType type) const;
  bool Empty() const { return m_empty.load(); }
  // Not empty, or the write-back worker is busy.
  bool HasEntries() const;
  // 0 ends a pause; otherwise the end becomes the later of the current end
  // and now plus the milliseconds: a pause is never shortened. Asked on a
  // thread inside a CPauseFreeThread of this queue, a pause is not set.
  void Pause(DWORD milliseconds);

  // Replaces the file's entry of that type. On the thread of an open slice
  // the entry is kept by the slice (its row id stays 0) and 10001 given.
  DWORD AddEntry(SEntry& entry);
  // Replaces the entries of many files of one type, all or nothing.
  DWORD AddEntries(const std::vector<UINT>& ids, EType type, DWORD flags, short priority,
                   const std::vector<UINT>* unused = nullptr);
  // Id 0 removes every entry of the type; eAll every type.
  DWORD RemoveEntry(UINT oid, EType type);
  // On the thread of an open slice, inside its transaction: the catalogue
  // has just given the file its id, so no row of the table names it yet and
  // the slice's first entries for it replace nothing (no delete is run for
  // them). Elsewhere nothing is noted.
  void NoteNewFile(UINT oid);

  // Hands out up to max entries that are neither out already nor held back
  // by a pending entry they wait for. Workers that share the work pass
  // their number: once fewer than max entries per worker are left, a batch
  // takes only its share of them, so that the last batches end together.
  bool FetchNextBatch(std::vector<SEntry>& batch, EType type, bool& queueEmpty, DWORD max, DWORD workers = 1);
  // Deletes a finished batch.
  bool ReleaseBatch(const std::vector<SEntry>& batch, EType type);
  // Returns unfinished entries to the queue.
  bool UnlockBatch(const std::vector<SEntry>& batch, EType type);
  // Returns every handed-out entry of the type.
  bool Unlock(EType type);

  bool Pending(EType type);
  bool Pending(UINT oid, EType type);
  bool Pending(const CBitVector& ids, EType type);
  DWORD Count(EType type);

  bool GetStats(SStats& stats);
  DWORD GetUpdateCounter() const { return m_updateCounter.load(); }
  void ResetUpdateCounter();
  // Sets the wake-up event of every worker of that type.
  void SignalQueue(EType type);
  // The processors of the process at construction.
  DWORD CPUCount() const { return m_cpuCount.load(); }

  // Written by the workers of the types that keep no rows (write-back).
  void SetRecordBusy(EType type, bool on);

  // The worker counts Start computed (on a read-only database the
  // metadata-read count is 0).
  DWORD CoreWorkerCount() const { return m_coreWorkers; }
  DWORD MetaWorkerCount() const { return m_metaWorkers; }
  // Workers of one type for its option's value (0 automatic: as many as
  // the limit) under the limit of workers per type.
  static DWORD WorkerCount(__int64 option, DWORD limit);
  // The limit of workers per type for the limit option's value (0 or less:
  // the processors).
  static DWORD WorkerLimit(__int64 option, DWORD processors);
  // The checksums of the files the core workers went through since each
  // last found the queue empty: a batch's records reach the catalogue only
  // with its commit, which another worker's search may not see yet. Under
  // one lock: lookUp (the catalogue's matches of the file) runs, matches
  // (when given) takes the other listed files of the same checksum and
  // size, and the file's checksum (0: none) joins the list under its
  // worker. So of files with one checksum in the batches of several
  // workers exactly the first is not a duplicate, wherever the others are.
  void MatchUnstoredChecksum(const void* worker, UINT fileId, DWORD crc, ULONGLONG size, CBitVector* matches,
                             const std::function<void()>& lookUp);
  // The worker ends: its checksums leave the list.
  void ForgetUnstoredChecksums(const void* worker);
  // The worker found the queue empty. Once each of the `workers` core
  // workers has since its last file, the run is over and the list empties:
  // a stored file reaches the catalogue's checksums only through its event,
  // after the commit, so a worker that is through keeps its files listed
  // while others may still look for them.
  void FinishUnstoredChecksums(const void* worker, DWORD workers);
  // The metadata driver of an import worker: by default the tool of the
  // engine's option; a bench's factory makes drivers that record.
  using ImportDriverFactory = std::function<std::unique_ptr<VXETWrapper>(CRKEngine5*)>;
  std::unique_ptr<VXETWrapper> MakeImportDriver();
  void SetImportDriverFactoryForTesting(ImportDriverFactory factory);
  // The import workers share their metadata tools: a worker holds a tool
  // while it reads a batch and parses the reply, not while it stores the
  // batch, which waits for the database, so fewer tools than workers keep
  // the reads going, each tool process about 50 MB. Lends a free tool, one
  // made (and set up with the engine's character sets and language) while
  // fewer than ImportToolCount are; waits while all are lent; null once
  // stopping says so. A tool comes back through ReturnImportDriver; Stop
  // ends them all, and one given back after that is ended then.
  std::unique_ptr<VXETWrapper> LendImportDriver(const std::function<bool()>& stopping);
  void ReturnImportDriver(std::unique_ptr<VXETWrapper> driver);
  // The tools Start allows: ImportToolCount(processors, metadata workers).
  DWORD ImportToolCount() const { return m_importTools; }
  // Two thirds of the processors, at least two, at most one a worker and
  // six in all (about 50 MB each). The tools take about half of a first
  // catalogue's processor time and the picture-load helpers most of the
  // rest; a file's thumbnail waits for its import, so the tools must not
  // fall behind: two fifths of six processors kept them the slowest stage.
  static DWORD ImportToolCount(DWORD processors, DWORD metaWorkers);
  // The tools made since Start, lent or not.
  DWORD ImportToolsMadeForTesting();

  void SetEmptyForTesting(bool empty) { m_empty = empty; }
  void SetProcessorCountForTesting(DWORD processors) { m_cpuCount = processors; }
  void SetUpdateCounterForTesting(DWORD count) { m_updateCounter = count; }
  // The queue owns the worker from here on.
  void AddWorkerForTesting(std::unique_ptr<PUQDelegate> worker);
  PUQDelegate* GetDelegateForTesting(EType type) { return GetDelegate(type); }
  DWORD CountEntriesForTesting() { return CountEntries(); }

  // ---- the workers (RKEngineUpdateQueueWorkers.cpp, RKEngineUpdateQueueCore.cpp)
  // A worker's wait of the given milliseconds, divided by the test's divisor
  // (INFINITE and 0 stay as they are).
  DWORD WorkerWait(DWORD milliseconds) const;
  // Tests run the workers' 15 s, 5 s and 30 s waits in milliseconds (1000).
  void SetWaitDivisorForTesting(DWORD divisor) { m_waitDivisor = divisor ? divisor : 1; }
  // Tests of the queue alone hand the work out themselves: Start makes no workers.
  void SetStartsWorkersForTesting(bool on) { m_startsWorkers = on; }
  // Changes a record of the statistics under the statistics lock (the
  // records of the workers that keep their own progress).
  void UpdateRecord(EType type, const std::function<void(STypeStats&)>& change);
  // The record as it is kept, under the statistics lock.
  STypeStats GetRecord(EType type);
  // The user interface's idle time, for the workers.
  DWORD WorkerUIIdleTime() const { return GetUIIdleTime(); }
  // The workers of one type, started or not.
  DWORD WorkerCountOf(EType type);
  // Workers that Stop could not end in time, kept until their threads end.
  size_t LingeringWorkersForTesting();
  // The delay starter's thread has ended (or it never ran).
  bool DelayStarterEndedForTesting() const;

 protected:
  // Inserts one row and caches it.
  DWORD Add(SEntry& entry, double ts);
  DWORD CountEntries();
  // Reloads the cache from the table. With held, the cache's lock is taken
  // first and the rows' state fixed by a read before held is set (on every
  // path); the fill then runs on under the lock, and ends early once
  // m_stopBeside is set, leaving the cache empty and dirty.
  void FillEntryCache(std::promise<void>* held = nullptr);
  // The cache filled beside the caller (see Start); a fill still running is
  // waited for first.
  void FillEntryCacheBeside();
  void AwaitFill();
  // Stop's first step: the fill and the worker starts beside Start end
  // early and are joined.
  void StopBeside();
  // The first worker of that type, or null.
  PUQDelegate* GetDelegate(EType type);
  DWORD GetUIIdleTime() const;
  bool CanRunFTS();

 private:
  friend class CRKEngineUpdateQueueSlice;
  ULONGLONG Now() const;
  void RefillIfDirty();
  // ---- the entries of a scan slice (RKEngineUpdateQueueSlice.cpp)
  // The slice open on the calling thread, or null.
  CRKEngineUpdateQueueSlice* SliceOfThisThread();
  // On the thread of an open slice, the entries it kept are stored before
  // any other use of the queue there, so that the use finds them in place.
  void SettleSlice();
  // Inside the caller's transaction, in one scope of its own: each entry
  // replaces the file's entry of its type, in order (the last of a file and
  // type wins, at its own place); all or nothing. The kept list is emptied.
  DWORD StoreSliceEntries(std::vector<SEntry>& kept);
  // The cache took slice entries inside the thread's open transaction: when
  // that transaction rolls back (a failed commit, an outer scope undone),
  // the cache is read from the table again at its next use. The listener
  // is added once, by the first slice, outside every lock of the queue.
  void WatchRollbacks();
  void WatchSliceTransaction();
  void OnSliceRollback(DWORD thread, ULONGLONG transaction);
  // What one StoreSliceEntries did to the cache inside an open transaction,
  // so that an inner scope undone alone takes exactly that back: the
  // entries it replaced, each with the row id of the entry behind it then
  // (0 at the end), and the row ids of the entries it added.
  struct SSliceBatch {
    DWORD thread = 0;
    ULONGLONG transaction = 0;
    int level = 0;
    std::vector<std::pair<SEntry, __int64>> replaced;
    std::vector<std::pair<EType, __int64>> added;
  };
  // Under the cache lock: the entries of the ids leave the item, noted in the batch.
  void CacheRemoveIdsNoted(SCacheItem& item, const CBitVector& ids, SSliceBatch& batch);
  // Under the cache lock: the cache as it was before the batch.
  void CacheTakeBack(const SSliceBatch& batch);
  // Under the cache lock: the batch kept while the scope around it is open.
  void NoteSliceBatch(SSliceBatch batch);
  void OnSliceScopeEnd(DWORD thread, ULONGLONG transaction, int level, bool undone);
  // The row of the entry, without the cache; 10001 with the entry's row id set.
  // The file is no longer taken for one without rows (NoteNewFile).
  DWORD InsertRow(SEntry& entry, double ts);
  // The rows of the entries, each at its own time stamp, in their order and
  // as InsertRow stores them one by one, a statement for many of them; 10001
  // with each entry's row id set.
  DWORD InsertRows(std::vector<SEntry>& entries);
  // Under the cache lock: the ids without a file NoteNewFile named in the
  // transaction open on this thread.
  std::vector<UINT> IdsWithRows(const std::vector<UINT>& ids) const;
  // The rows of the ids' entries of the type, without the cache; one kept
  // statement whatever the ids.
  DWORD DeleteRows(const std::vector<UINT>& ids, EType type);
  // Under the cache lock: the entry joins its type's list.
  void CacheAppend(const SEntry& entry);
  // Under the cache lock: every entry of the ids leaves the item.
  void CacheRemoveIds(SCacheItem& item, const CBitVector& ids);
  void CacheClearItem(SCacheItem& item);
  // The ids' entries of the type are deleted and added anew in one
  // transaction; single, when given, is the one entry to add (and gets its
  // row id and time stamp).
  DWORD ReplaceEntries(const std::vector<UINT>& ids, EType type, DWORD flags, short priority, SEntry* single);
  DWORD CountEntriesLocked();
  void ResetRecord(EType type);
  bool AnyWorkerBusy(EType type);
  void CountUpdates(DWORD count);
  void StoreUpdateCounter();
  bool Writable() const;
  // Creates and lists the workers Start's counts ask for and starts their
  // threads beside the caller (RKEngineUpdateQueueWorkers.cpp): a worker
  // listed is woken by SignalQueue whether its thread runs yet or not.
  void CreateAndStartWorkers(bool readOnly);
  // Ends the delay starter; workers whose threads already ended are freed.
  void StartDelayStarter();
  void StopDelayStarter();
  void ReapLingeringWorkers(bool wait);

  CRKEngine5* m_engine;
  std::atomic<DWORD> m_cpuCount{1};
  CString m_machineName;

  // Guards the cache, the dirty flag and the queue's table writes.
  mutable CCriticalSection m_cacheLock;
  std::map<EType, SCacheItem> m_cache;
  bool m_cacheDirty = true;
  // The thread filling the cache after Start; joined before the next fill
  // and by Stop.
  std::thread m_filler;
  // The thread starting the workers Start made, one after the other (each
  // start waits for its thread to run); joined by Stop.
  std::thread m_starter;
  // Guards both threads' objects.
  std::mutex m_fillerLock;
  // Set by Stop: the fill and the starts end early.
  std::atomic<bool> m_stopBeside{false};

  CCriticalSection m_statsLock;
  SStats m_stats;
  std::atomic<bool> m_statsValid{false};
  std::atomic<bool> m_recordBusy[kTypeCount] = {};

  std::atomic<bool> m_enabled{false};
  std::atomic<bool> m_empty{true};
  std::atomic<ULONGLONG> m_pauseUntil{0};
  std::atomic<DWORD> m_updateCounter{0};
  // Start read the counter from this database: only then is it stored back,
  // so a queue that never started (a refused opening) writes nothing.
  std::atomic<bool> m_counterLoaded{false};

  CCriticalSection m_workersLock;
  std::vector<std::unique_ptr<PUQDelegate>> m_workers;
  DWORD m_coreWorkers = 0;
  DWORD m_metaWorkers = 0;
  std::mutex m_driverFactoryLock;
  ImportDriverFactory m_driverFactory;
  // The shared tools: the idle ones, how many are made (lent or idle), and
  // the generation a tool belongs to (Stop begins the next).
  struct SImportTools {
    std::mutex lock;
    std::condition_variable returned;
    std::vector<std::unique_ptr<VXETWrapper>> idle;
    DWORD made = 0;
    unsigned generation = 0;
    std::unordered_map<const VXETWrapper*, unsigned> lent;
  };
  SImportTools m_tools;
  DWORD m_importTools = 0;
  // Ends the idle tools side by side; the lent ones are ended as they come back.
  void CloseImportDrivers();
  struct SUnstoredChecksum {
    DWORD crc;
    ULONGLONG size;
    UINT fileId;
    const void* worker;
  };
  std::mutex m_unstoredChecksumsLock;
  std::vector<SUnstoredChecksum> m_unstoredChecksums;
  std::vector<const void*> m_unstoredFinished;  // the workers through since their last file

  // The open scan slice (one at a time, under the cache lock) and its thread, 0 when none.
  CRKEngineUpdateQueueSlice* m_slice = nullptr;
  std::atomic<DWORD> m_sliceThread{0};
  // Per thread, the transaction whose slice entries the cache holds (under the cache lock).
  std::map<DWORD, ULONGLONG> m_sliceTransactions;
  std::once_flag m_rollbackWatch;
  ULONGLONG m_rollbackToken = 0;
  ULONGLONG m_scopeToken = 0;
  // The batches of open transactions, oldest first (under the cache lock).
  std::vector<SSliceBatch> m_sliceBatches;
  // The files NoteNewFile named that no row was inserted for since, valid
  // in that thread's transaction alone (under the cache lock).
  std::unordered_set<UINT> m_newFiles;
  DWORD m_newFilesThread = 0;
  ULONGLONG m_newFilesTransaction = 0;

  // ---- the workers
  std::unique_ptr<VXDelegate> m_delayStarter;
  std::vector<std::unique_ptr<PUQDelegate>> m_lingering;
  std::atomic<DWORD> m_waitDivisor{1};
  bool m_startsWorkers = true;
};

// The entries a scan adds on its own thread while one slice of its files is
// open: AddEntry there keeps them here, and Write stores them together
// inside the slice's transaction, so that a slice that fails leaves none of
// them. Every other call of the queue on that thread stores them first. One
// slice is open at a time; one opened while another is keeps nothing. The
// slice's thread owns it.
class RKENGINE_API CRKEngineUpdateQueueSlice {
 public:
  // Null keeps nothing.
  explicit CRKEngineUpdateQueueSlice(CRKEngineUpdateQueue* queue);
  // What was not stored is dropped.
  ~CRKEngineUpdateQueueSlice();
  CRKEngineUpdateQueueSlice(const CRKEngineUpdateQueueSlice&) = delete;
  CRKEngineUpdateQueueSlice& operator=(const CRKEngineUpdateQueueSlice&) = delete;

  bool Active() const { return m_thread != 0; }
  // Inside the slice's transaction, before its commit: 10001, 17201 when
  // its scope cannot begin, or the mapped code of the statement that failed
  // (nothing of it stays). The slice stays open for the next one.
  DWORD Write();
  // The slice's transaction did not commit: what it kept is dropped.
  void Abandon() { m_entries.clear(); }
  size_t KeptForTesting() const { return m_entries.size(); }

 private:
  friend class CRKEngineUpdateQueue;
  CRKEngineUpdateQueue* m_queue = nullptr;
  DWORD m_thread = 0;
  std::vector<CRKEngineUpdateQueue::SEntry> m_entries;
};

// Keeps free space reserved in the database file after heavy batches.
RKENGINE_API void GrowDatabaseFile__(CRKEngine5* engine);
