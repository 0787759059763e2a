/*
 * Keeps a persistent list of work waiting per file: rows in the table updqueue, mirrored by a
 * cache in memory from which worker threads are served. Adding and removing write the table in a
 * transaction and bring the cache in step under m_cacheLock. Workers take entries with
 * FetchNextBatch, which only marks them locked, and end with ReleaseBatch, which deletes them, or
 * UnlockBatch, which offers them again. Start creates the table, loads the cache on a thread
 * beside and starts the workers; Stop undoes this in reverse. Where locks nest, the order is
 * m_statsLock, m_cacheLock, m_workersLock, and a write transaction begins before m_cacheLock is
 * taken.
 */
#include "engine/updatequeue/RKEngineUpdateQueue.h"

#include <algorithm>
#include <optional>

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/metabase/MBNamedStatement.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "win32/OleDateTime.h"
#include "win32/ScopeExit.h"
#include "win32/Sync.h"
#include "win32/SystemInfo.h"

namespace {

constexpr const char16_t* kUpdQSource = u"RKEngineUpdateQueue";
// Start reads the count of updates under this key and StoreUpdateCounter writes it, so the count
// towards a compaction goes on from one session to the next.
constexpr const char16_t* kUpdQCounterKey = u"updqueue.updcnt";
// Two result conventions meet here: codes that passed through MapRKERR report success as 10001,
// while Prepare and a plain Execute are compared with SQLite's own 0.
constexpr DWORD kUpdQSuccess = 10001;
constexpr UINT kUpdQEventGroup = 500;
constexpr UINT kUpdQEventStarted = 1;
constexpr UINT kUpdQEventChanged = 2;
constexpr UINT kUpdQEventEmpty = 3;
constexpr UINT kUpdQPanicGroup = 80;
constexpr UINT kUpdQCompactRequested = 100;
// The count must exceed this: 50000 updates ask for nothing, 50001 ask for a compaction.
constexpr DWORD kUpdQCompactAfter = 50000;
// The shortest time over which a rate of work is measured for the estimate of the time left.
constexpr ULONGLONG kUpdQRateWindowMs = 10000;
constexpr ULONGLONG kUpdQSlowReleaseMs = 1000;
constexpr DWORD kUpdQStopWaitMs = 60000;
constexpr DWORD kUpdQFTSIdle = 3;
constexpr int kUpdQOptWriteBack = 60;
constexpr int kUpdQOptCoreWorkers = 90;
constexpr int kUpdQOptMetaWorkers = 91;
constexpr int kUpdQOptWorkerLimit = CRKEngine5::eOptUpdateQueueWorkerLimit;

// Nothing here is unique, so the table itself would take two rows for one file and type;
// ReplaceEntries keeps them apart by deleting before it inserts. Entries are told apart by
// SQLite's implicit rowid. IF NOT EXISTS lets every Start run this over a queue left from before.
constexpr const char16_t* kUpdQCreateSql =
    u"CREATE TABLE IF NOT EXISTS updqueue (oid INTEGER, type INTEGER, bdata BLOB, priority INTEGER, ts REAL, "
    u"flags INTEGER, mid TEXT); CREATE INDEX IF NOT EXISTS idx_updqueue_oid ON updqueue (oid); CREATE INDEX IF NOT "
    u"EXISTS idx_updqueue_oidtype ON updqueue (oid,type); CREATE INDEX IF NOT EXISTS idx_updqueue_type ON updqueue "
    u"(type);";
// The order of the columns is the order in which UpdQBindRow binds its values; change both
// together, and the text of UpdQManyRowsSql with them.
constexpr const char16_t* kUpdQInsertSql =
    u"INSERT INTO updqueue (oid,type,bdata,priority,ts,flags,mid) VALUES(?1,?2,?3,?4,?5,?6,?7)";

// The public members' rule: a CRKException gives its code, a framework
// exception 10003, anything else 10002; each is logged.
template <typename Body>
DWORD UpdQGuarded(CTZLLogfile* log, int line, Body body) {
  // The order of the handlers decides the code a caller gets: the specific exceptions come first
  // and the catch-all last, so that nothing leaves a worker's or a caller's call as an exception.
  try {
    return body();
  } catch (const CRKException& e) {
    if (log) log->AddError(&e, line, kUpdQSource);
    return e.GetCode();
  } catch (const CException& e) {
    if (log) log->AddError(&e, line, kUpdQSource);
    return 10003;
  } catch (...) {
    if (log) log->AddError(u"...", line, kUpdQSource);
    return 10002;
  }
}

// The same rule for members that answer yes or no: the exception is logged, its code is dropped
// and the caller sees false, just as for an ordinary refusal.
template <typename Body>
bool UpdQGuardedBool(CTZLLogfile* log, int line, Body body) {
  try {
    return body();
  } catch (const CRKException& e) {
    if (log) log->AddError(&e, line, kUpdQSource);
  } catch (const CException& e) {
    if (log) log->AddError(&e, line, kUpdQSource);
  } catch (...) {
    if (log) log->AddError(u"...", line, kUpdQSource);
  }
  return false;
}

// Goes into the column mid of each row. If the system gives no name the text is empty and the rows
// are stored all the same.
CString UpdQMachineName() {
  char16_t name[256] = {};
  DWORD size = 256;
  if (!::GetComputerNameW(name, &size)) return CString();
  return CString(name);
}

// A DATE counts days, so one second is 1/86400 of its unit; ts values are compared as plain
// numbers when entries are sorted by age.
double UpdQNowDate() { return static_cast<DATE>(COleDateTime::GetCurrentTime()); }

// The queue whose pauses this thread does not set (CPauseFreeThread).
thread_local const CRKEngineUpdateQueue* t_updQPauseFree = nullptr;

}  // namespace

// ---- entries, cache items and workers

CRKEngineUpdateQueue::SEntry::SEntry(UINT oid_, EType type_, DWORD flags_, short priority_, DWORD /*unused*/)
    : type(type_), oid(oid_), flags(flags_), priority(priority_), ts(UpdQNowDate()) {}

// Called when a type has nothing to hand out or its last entry is released, so the next run of
// work starts its total, progress and rate from nothing. A windowStart of 0 means that no window
// is open, which ReleaseBatch checks for.
void CRKEngineUpdateQueue::SCacheItem::ResetStats() {
  highWater = 0;
  elapsedMs = 0;
  processed = 0;
  windowStart = 0;
  windowFetched = 0;
  lastFetch = 0;
  lastWindowCount = 0;
  lastWindowMs = 0;
}

// The event is made with manual reset and unset: once signalled it stays set until it is reset, so
// a signal given while the worker is busy is not lost.
CRKEngineUpdateQueue::PUQDelegate::PUQDelegate(CRKEngineUpdateQueue* queue, EType type, const CString& threadName)
    : VXDelegate(threadName), m_queue(queue), m_type(type), m_wakeEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

CRKEngineUpdateQueue::PUQDelegate::~PUQDelegate() {
  if (m_wakeEvent) CloseHandle(m_wakeEvent);
}

// ---- construction

CRKEngineUpdateQueue::CRKEngineUpdateQueue(CRKEngine5* engine) : m_engine(engine), m_machineName(UpdQMachineName()) {
  // At least one processor is assumed, because the worker counts are derived from this number.
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  m_cpuCount = std::max<DWORD>(1, info.dwNumberOfProcessors);
  for (UINT type = 0; type < kTypeCount; ++type) ResetRecord(static_cast<EType>(type));
}

// The listeners come off the database before the queue is taken down, so that no rollback or scope
// notice reaches members that are being destroyed.
CRKEngineUpdateQueue::~CRKEngineUpdateQueue() {
  if (m_rollbackToken != 0) m_engine->DB().RemoveRollbackListener(m_rollbackToken);
  if (m_scopeToken != 0) m_engine->DB().RemoveScopeListener(m_scopeToken);
  Stop();
  // A worker still running uses this queue: it is freed only once its thread has ended.
  ReapLingeringWorkers(true);
}

// The engine's clock is preferred, and the pause and the statistics use this one source; times
// taken from the system directly must not be mixed with it.
ULONGLONG CRKEngineUpdateQueue::Now() const { return m_engine ? m_engine->GetTickCount64() : ::GetTickCount64(); }

bool CRKEngineUpdateQueue::Writable() const {
  return m_engine && m_engine->DB().IsOpen() && !m_engine->DB().IsReadOnly();
}

// Besides the figures this clears the type's busy flag. For eMetaWrite that flag also holds back
// FetchNextBatch, so resetting that record while write-back runs would let work out.
void CRKEngineUpdateQueue::ResetRecord(EType type) {
  STypeStats& record = m_stats.types[type];
  record = STypeStats{};
  record.since = Now();
  m_recordBusy[type] = false;
}

// ---- start and stop

DWORD CRKEngineUpdateQueue::WorkerLimit(__int64 option, DWORD processors) {
  // A setting above 0 wins over the number of processors, capped at 65535; 0 or less means no
  // setting. With option 0 and 8 processors the limit is 8, with option 70000 it is 65535.
  if (option > 0) return static_cast<DWORD>(std::min<__int64>(option, 0xFFFF));
  return std::max<DWORD>(1, processors);
}

DWORD CRKEngineUpdateQueue::WorkerCount(__int64 option, DWORD limit) {
  // An option of 0 or less takes the whole limit. With a limit of 8, option 3 gives 3 workers,
  // option 12 gives 8 and option 0 gives 8; a limit of 0 counts as 1.
  limit = std::max<DWORD>(1, limit);
  return option > 0 ? static_cast<DWORD>(std::min<__int64>(option, limit)) : limit;
}

DWORD CRKEngineUpdateQueue::Start() {
  CTZLLogfile* log = m_engine->Log();
  CTZLogfileMethodTracker tracker(log, 0, u"CRKEngineUpdateQueue::Start", __LINE__, kUpdQSource);
  return UpdQGuarded(log, __LINE__, [&]() -> DWORD {
    // An earlier Stop leaves this flag set, and the fill started below would end at its first row
    // if it stayed so.
    m_stopBeside = false;
    {
      // Held until the workers are created: whoever asks for statistics meanwhile, the filling
      // thread included, waits and then sees the records of this start and not a half-reset
      // mixture.
      CSingleLock statsLock(&m_statsLock, TRUE);
      for (UINT type = 0; type < kTypeCount; ++type) ResetRecord(static_cast<EType>(type));
      m_empty = true;
      m_statsValid = false;
      // Without the table no later step can work, so a failure here ends Start before a thread is
      // started.
      const DWORD created = static_cast<DWORD>(CRKSQLite::MapRKERR(m_engine->DB().Execute(kUpdQCreateSql)));
      if (created != kUpdQSuccess) return created;
      // Whether rows wait is known at once; the rows themselves come in
      // beside, and whoever asks for them waits for them.
      m_empty = CountEntries() == 0;
      FillEntryCacheBeside();
      // A property that does not exist reads as 0, which WorkerLimit and WorkerCount take as no
      // setting.
      auto option = [this](int id) -> __int64 {
        const VXProperty* property = m_engine->VXPGetProperty(id);
        return property ? property->GetInt() : 0;
      };
      const bool readOnly = m_engine->IsReadOnly();
      const DWORD limit = WorkerLimit(option(kUpdQOptWorkerLimit), CPUCount());
      m_coreWorkers = WorkerCount(option(kUpdQOptCoreWorkers), limit);
      // A read-only catalogue cannot store what a metadata import finds, so it gets no such
      // workers whatever the option says.
      m_metaWorkers = readOnly ? 0 : WorkerCount(option(kUpdQOptMetaWorkers), limit);
      m_importTools = ImportToolCount(CPUCount(), m_metaWorkers);
      log->AddFormat(u"UpdQueue: %lu core threads, %lu metaread threads, %lu metadata tools.", 5, __LINE__,
                     kUpdQSource, m_coreWorkers, m_metaWorkers, m_importTools);
      CreateAndStartWorkers(readOnly);
    }
    StartDelayStarter();
    if (!m_empty) m_engine->EQAdd(kUpdQEventGroup, kUpdQEventStarted, 0, 0, nullptr, nullptr, 0);
    // The count stays 0 when the settings are not open, as on a first start.
    DWORD counter = 0;
    if (VXSettingsStore* settings = m_engine->Settings(); settings && settings->IsOpen())
      settings->Get(kUpdQCounterKey, counter, 0u);
    m_updateCounter = counter;
    // From here on StoreUpdateCounter may write. It has to come before the reset below, which
    // would otherwise clear the count in memory and leave the old one stored, asking for the same
    // compaction at the next start.
    m_counterLoaded = true;
    log->AddFormat(u"UpdQueue: UpdCounter %lu.", 10, __LINE__, kUpdQSource, counter);
    if (counter > kUpdQCompactAfter) {
      log->AddFormat(u"UpdQueue: UpdCounter compact requested at %lu updates.", 5, __LINE__, kUpdQSource, counter);
      m_engine->EQAdd(kUpdQPanicGroup, kUpdQCompactRequested, 0, 0, nullptr, nullptr, 0);
      ResetUpdateCounter();
    }
    const VXProperty* writeBack = m_engine->VXPGetProperty(kUpdQOptWriteBack);
    // Write-back workers are woken only if the option is on; its entries may have been left by an
    // earlier session.
    if (writeBack && writeBack->GetInt() != 0) SignalQueue(eMetaWrite);
    return kUpdQSuccess;
  });
}

// Does nothing until Start has read the stored count: writing before that would replace it with a
// value that was not loaded.
void CRKEngineUpdateQueue::StoreUpdateCounter() {
  if (!Writable() || !m_counterLoaded) return;
  if (VXSettingsStore* settings = m_engine->Settings(); settings && settings->IsOpen())
    settings->Set(kUpdQCounterKey, static_cast<unsigned int>(m_updateCounter.load()));
}

DWORD CRKEngineUpdateQueue::Stop() {
  CTZLLogfile* log = m_engine ? m_engine->Log() : nullptr;
  CTZLogfileMethodTracker tracker(log, 10, u"CRKEngineUpdateQueue::Stop", __LINE__, kUpdQSource);
  // What Start left running beside ends first: the cache it fills is
  // cleared below anyway, and a worker not started yet is ended as one
  // that ran.
  StopBeside();
  // The workers move into this local list under the lock and are waited for without it. A worker
  // that is finishing may need m_workersLock itself, for instance through GetStats, and would
  // never end if Stop held it. From the swap on, SignalQueue and GetDelegate find no worker.
  std::vector<std::unique_ptr<PUQDelegate>> workers;
  {
    CSingleLock lock(&m_workersLock, TRUE);
    workers.swap(m_workers);
  }
  const DWORD result = UpdQGuarded(log, __LINE__, [&]() -> DWORD {
    // Turned off before the workers are told to end, so that FetchNextBatch gives none of them a
    // new batch in the meantime.
    m_enabled = false;
    StopDelayStarter();
    // Stored while m_counterLoaded is still true; after the next line the call would do nothing.
    StoreUpdateCounter();
    m_counterLoaded = false;
    // Every worker is told first: each ends its own tools at once, so the
    // stop lasts as long as the slowest worker, not as long as all of them.
    for (std::unique_ptr<PUQDelegate>& worker : workers) worker->Kill();
    for (std::unique_ptr<PUQDelegate>& worker : workers) {
      if (log)
        log->AddFormat(u"  Stopping UpdateQueue delegate %X", 10, __LINE__, kUpdQSource,
                       static_cast<DWORD>(reinterpret_cast<uintptr_t>(worker.get())));
      // Two waits of up to 60 seconds each: first for the worker to answer the request, then, only
      // if it did, for its thread to be gone. Either one running out sends the worker to
      // m_lingering.
      if (!worker->KillAndWait(kUpdQStopWaitMs) || !worker->WaitForThreadEnd(kUpdQStopWaitMs)) {
        // Its thread still runs: it must not be destroyed under it, so it
        // is kept until its thread has ended.
        if (log) log->AddWarning(u"UpdateQueue delegate did not end in time", 1, __LINE__, kUpdQSource);
        CSingleLock lingering(&m_workersLock, TRUE);
        m_lingering.push_back(std::move(worker));
        continue;
      }
      if (log) log->AddInformal(u"Done", 10, __LINE__, kUpdQSource);
      worker.reset();
    }
    // The drivers are closed after the wait for the workers, which may use them up to their end.
    CloseImportDrivers();
    return kUpdQSuccess;
  });
  // Outside the guarded body, so the cache is dropped even if stopping threw. The dirty mark makes
  // the next question after a restart read the table again and not take the cleared cache for an
  // empty queue.
  CSingleLock lock(&m_cacheLock, TRUE);
  m_cache.clear();
  m_cacheDirty = true;
  return result;
}

// Memory first, then the settings, since StoreUpdateCounter writes whatever m_updateCounter holds.
void CRKEngineUpdateQueue::ResetUpdateCounter() {
  m_updateCounter = 0;
  StoreUpdateCounter();
}

// ---- enabled, paused, busy

void CRKEngineUpdateQueue::Enable(bool on) {
  CTZLogfileMethodTracker tracker(m_engine ? m_engine->Log() : nullptr, 10, u"CRKEngineUpdateQueue::Enable", __LINE__,
                                  kUpdQSource);
  // This switch and the pause are separate: enabling does not end a pause, and Enabled still
  // answers false until that has run out.
  m_enabled = on;
  if (!on) return;
  SignalQueue(eMeta);
  // Work waiting: the program hears that the queue starts on it.
  if (!m_empty && m_engine) m_engine->EQAdd(kUpdQEventGroup, kUpdQEventStarted, 0, 0, nullptr, nullptr, 0);
}

// Nobody has to end a pause: it is found to be over, and cleared, by the first caller who asks
// late enough. A pause until tick 5000 still holds at 5000 and is over at 5001.
bool CRKEngineUpdateQueue::Enabled() {
  if (!m_enabled) return false;
  ULONGLONG until = m_pauseUntil.load();
  if (until == 0) return true;
  if (Now() <= until) return false;
  // Run out: cleared unless a later pause came meanwhile.
  m_pauseUntil.compare_exchange_strong(until, 0);
  // If the exchange failed, another thread has set a new pause in between; reading the value again
  // makes this call answer for that one.
  return m_pauseUntil.load() == 0;
}

// A disabled or paused queue does not count as busy, even with work waiting.
bool CRKEngineUpdateQueue::Busy() { return Enabled() && !m_empty; }

// The flag of one type, set by SetRecordBusy and refreshed by GetStats, so it can lag behind the
// workers. The test of the range keeps values beyond the counted types, which have no flag, from
// indexing the array.
bool CRKEngineUpdateQueue::Busy(EType type) const { return type < kTypeCount && m_recordBusy[type].load(); }

// Running write-back counts as work even when no entry is left.
bool CRKEngineUpdateQueue::HasEntries() const { return !m_empty || m_recordBusy[eMetaWrite].load(); }

// More than a display flag: while eMetaWrite is set, FetchNextBatch hands out nothing of any type.
// Whoever sets it must also clear it.
void CRKEngineUpdateQueue::SetRecordBusy(EType type, bool on) {
  if (type < kTypeCount) m_recordBusy[type] = on;
  m_statsValid = false;
}

// The mark belongs to the thread, so the object must be destroyed on the thread that made it.
// Scopes nest: the earlier mark is kept and put back at the end, and a null queue leaves the
// current one in force.
CRKEngineUpdateQueue::CPauseFreeThread::CPauseFreeThread(const CRKEngineUpdateQueue* queue)
    : m_previous(t_updQPauseFree) {
  if (queue) t_updQPauseFree = queue;
}

CRKEngineUpdateQueue::CPauseFreeThread::~CPauseFreeThread() { t_updQPauseFree = m_previous; }

void CRKEngineUpdateQueue::Pause(DWORD milliseconds) {
  // Zero ends a pause at once. It is tested before the thread's mark, so a pause-free thread can
  // still lift a pause though it cannot set one.
  if (milliseconds == 0) {
    m_pauseUntil = 0;
    return;
  }
  if (t_updQPauseFree == this) return;
  // A pause is only ever lengthened. With one until tick 6000, a call at tick 1500 for 2000 ms
  // wants 3500 and changes nothing, so a short pause cannot cut a longer one off.
  const ULONGLONG wanted = Now() + milliseconds;
  ULONGLONG current = m_pauseUntil.load();
  // A failed exchange loads the value another thread has just set into current, and the comparison
  // is made anew; the loop ends once the stored end is late enough.
  while (current < wanted && !m_pauseUntil.compare_exchange_weak(current, wanted)) {
  }
}

// ---- workers

void CRKEngineUpdateQueue::SignalQueue(EType type) {
  // Every worker of the type is woken, not just one; those that find nothing to fetch get an empty
  // batch.
  CSingleLock lock(&m_workersLock, TRUE);
  for (const std::unique_ptr<PUQDelegate>& worker : m_workers)
    if (worker->Type() == type) SetEvent(worker->WakeEvent());
}

// Gives the first worker of the type or null. The queue keeps ownership, and Stop destroys the
// worker, so the pointer must not be kept across a Stop.
CRKEngineUpdateQueue::PUQDelegate* CRKEngineUpdateQueue::GetDelegate(EType type) {
  CSingleLock lock(&m_workersLock, TRUE);
  for (const std::unique_ptr<PUQDelegate>& worker : m_workers)
    if (worker->Type() == type) return worker.get();
  return nullptr;
}

// GetStats calls this with the statistics and cache locks held. Code that holds m_workersLock must
// therefore not ask for either of them, or two threads can wait for each other.
bool CRKEngineUpdateQueue::AnyWorkerBusy(EType type) {
  CSingleLock lock(&m_workersLock, TRUE);
  return std::any_of(m_workers.begin(), m_workers.end(),
                     [type](const std::unique_ptr<PUQDelegate>& w) { return w->Type() == type && w->IsBusy(); });
}

void CRKEngineUpdateQueue::AddWorkerForTesting(std::unique_ptr<PUQDelegate> worker) {
  CSingleLock lock(&m_workersLock, TRUE);
  m_workers.push_back(std::move(worker));
}

DWORD CRKEngineUpdateQueue::GetUIIdleTime() const { return m_engine->GetApplicationUIIdleTime(); }

bool CRKEngineUpdateQueue::CanRunFTS() {
  // The cheap tests come first; Pending may have to wait for a fill. Entries handed out but not
  // released still count as pending, so indexing also waits for batches in work.
  return !Busy(eMetaWrite) && GetUIIdleTime() >= kUpdQFTSIdle && !Pending(eMeta) && !Pending(eCore);
}

// ---- the cache

void CRKEngineUpdateQueue::CacheAppend(const SEntry& entry) {
  // The caller holds m_cacheLock and the entry has its row id already, since byRow is keyed by it.
  // The entry goes to the end whatever its priority; sorting is done by FillEntryCache.
  SCacheItem& item = m_cache[entry.type];
  item.entries.push_back(entry);
  // The map holds iterators into entries, so that list must be of a kind whose iterators outlive
  // insertions and the removal of other elements.
  item.byRow[entry.rowid] = std::prev(item.entries.end());
  // Grown by half at a time: the ids of a scan's new files come one by one.
  item.pending.Set(entry.oid, entry.oid / 2);
  // The largest length reached since the last reset serves as the total against which progress is
  // shown.
  item.highWater = std::max<DWORD>(item.highWater, static_cast<DWORD>(item.entries.size()));
}

// Works by file id and removes locked entries too. A worker still holding such an entry can
// release it later: ReleaseBatch no longer finds its row id and passes over it.
void CRKEngineUpdateQueue::CacheRemoveIds(SCacheItem& item, const CBitVector& ids) {
  // The two bit sets are intersected first, so the list is not walked when none of the files has
  // an entry.
  CBitVector both(ids);
  both &= item.pending;
  if (both.IsEmpty()) return;
  for (auto it = item.entries.begin(); it != item.entries.end();) {
    if (ids.Test(it->oid)) {
      item.pending.Clear(it->oid);
      item.byRow.erase(it->rowid);
      it = item.entries.erase(it);
    } else {
      ++it;
    }
  }
}

// The three views of one type's entries are emptied together, since each of them must describe the
// same set. The statistics stay.
void CRKEngineUpdateQueue::CacheClearItem(SCacheItem& item) {
  item.entries.clear();
  item.byRow.clear();
  item.pending.Reset();
}

void CRKEngineUpdateQueue::FillEntryCacheBeside() {
  // An earlier filler has to be joined first: assigning to a std::thread that is still joinable
  // ends the program.
  AwaitFill();
  // The statistics are taken from the entries once they are in.
  auto takeStats = [this] {
    SStats ignored;
    GetStats(ignored);
  };
  // With the database closed or read-only the fill returns at once, so no thread is spent on it
  // and only the statistics are taken.
  if (!m_engine->DB().IsOpen() || m_engine->IsReadOnly()) {
    FillEntryCache();
    takeStats();
    return;
  }
  // Loading every waiting entry takes most of an Open of a catalogue just
  // scanned. The filler holds the cache's lock before this returns, and has
  // fixed the rows it reads before anyone can add one, so each row is in the
  // cache once: read by the fill, or added after it.
  std::promise<void> held;
  // The promise moves into the thread and is kept by it. The caller's future is all that tells
  // when the filler has the lock and its rows are fixed.
  std::future<void> holding = held.get_future();
  std::lock_guard<std::mutex> lock(m_fillerLock);
  m_filler = std::thread([this, takeStats, held = std::move(held)]() mutable {
    UpdQGuarded(m_engine->Log(), __LINE__, [&]() -> DWORD {
      FillEntryCache(&held);
      return kUpdQSuccess;
    });
    // Skipped on a stop, when the entries were not all read and the figures would be thrown away.
    if (!m_stopBeside.load()) takeStats();
    // The instance is looked up by the number of the current thread, so this has to run on the
    // filler itself, as its last step.
    m_engine->DB().RemoveInstance(GetCurrentThreadId());
  });
  // Returns after a failed fill as well, because FillEntryCache tells on every way out.
  holding.wait();
}

// Afterwards the thread is no longer joinable, so a second call returns at once.
void CRKEngineUpdateQueue::AwaitFill() {
  std::lock_guard<std::mutex> lock(m_fillerLock);
  if (m_filler.joinable()) m_filler.join();
}

void CRKEngineUpdateQueue::StopBeside() {
  // Set before the join: the filler looks at it every 1024 rows and ends early, where otherwise
  // the join would last until every row was read.
  m_stopBeside = true;
  std::lock_guard<std::mutex> lock(m_fillerLock);
  if (m_filler.joinable()) m_filler.join();
  if (m_starter.joinable()) m_starter.join();
}

// Rebuilds the whole cache from the table. With held it runs on the filler thread, takes the cache
// lock first and tells the starter when its rows are fixed; without it the lock is taken after the
// transaction has begun.
void CRKEngineUpdateQueue::FillEntryCache(std::promise<void>* held) {
  // A promise may be set only once, and both the normal path and the scope's end call tell.
  bool told = false;
  auto tell = [&] {
    if (held && !told) held->set_value();
    told = true;
  };
  // Covers the early returns and exceptions. Without it FillEntryCacheBeside would wait forever
  // for a fill that ended before its first read.
  auto tellAtEnd = plat::MakeScopeExit(tell);
  // Declared before the transaction, so it is destroyed after it: the lock is let go only when the
  // read has ended.
  std::optional<CSingleLock> heldLock;
  if (held) heldLock.emplace(&m_cacheLock, TRUE);
  if (!m_engine->DB().IsOpen() || m_engine->IsReadOnly()) return;
  CTZLogfileMethodTracker tracker(m_engine->Log(), 10, u"CRKEngineUpdateQueue::FillEntryCache", __LINE__,
                                  kUpdQSource);
  CRKSQLite& db = m_engine->DB();
  // A read transaction: it never waits for a writer, so it may run while
  // a caller holds the cache lock (or, filling beside, hold it itself).
  CSQLiteTransaction transaction(&db, false, u"CRKEngineUpdateQueue::FillEntryCache", __LINE__);
  // On failure the cache and its dirty mark stay as they were, and a dirty cache is tried again by
  // the next caller.
  if (!transaction.BeginTrans(false, true)) return;
  if (held) {
    // The first read fixes the state the transaction reads.
    CRKSQLite::CStatement first(&db);
    if (first.Prepare(u"SELECT 1 FROM updqueue LIMIT 1") == 0) first.Execute(true);
    first.Finalize();
    tell();
  }
  // When filling beside, this thread already holds the lock from above and takes it a second time,
  // so m_cacheLock must allow re-entry.
  CSingleLock lock(&m_cacheLock, TRUE);
  m_cache.clear();
  m_cacheDirty = false;
  // The rows come in the table's own order, which costs neither an index
  // walk nor a sort on disk, and each type's are put in hand-out order here:
  // the higher stored priority first, then the older, then as stored.
  struct SLoaded {
    // The full stored value is kept for sorting because the entry keeps only its low byte. A
    // stored 300 sorts as 300 but leaves 300 & 0xFF = 44 in the entry.
    __int64 priority;
    SEntry entry;
  };
  std::map<EType, std::vector<SLoaded>> loaded;
  const SEntry blank;  // its constructor reads the clock: once, not for each row
  bool stopped = false;
  CRKSQLite::CStatement statement(&db);
  if (statement.Prepare(u"SELECT rowid,oid,type,bdata,priority,ts,flags FROM updqueue ORDER BY rowid") == 0) {
    size_t read = 0;
    // 100 is SQLite's answer that a row is ready.
    for (int step = statement.Execute(true); step == 100; step = statement.Step(true), ++read) {
      // Stop ends a fill beside at once: it clears the cache anyway.
      if (held && read % 1024 == 0 && m_stopBeside.load()) {
        stopped = true;
        break;
      }
      const EType type = static_cast<EType>(statement.GetInt(2));
      std::vector<SLoaded>& rows = loaded[type];
      rows.push_back({statement.GetInt(4), blank});
      SEntry& entry = rows.back().entry;
      entry.type = type;
      entry.oid = static_cast<UINT>(statement.GetInt(1));
      entry.flags = static_cast<DWORD>(statement.GetInt(6));
      entry.priority = static_cast<short>(rows.back().priority & 0xFF);
      entry.rowid = statement.GetInt(0);
      entry.ts = statement.GetDouble(5);
      // NULL stands for an entry without bdata, as UpdQBindRow stores it; the field then stays as
      // in blank.
      if (!statement.IsNull(3)) {
        VXBlob blob;
        if (statement.GetBlob(3, blob) && blob.Size() > 0) {
          CRKMemFile file(false, 256, 256);
          file.Attach(blob);
          file >> entry.bdata;
        }
      }
    }
  }
  statement.Finalize();
  transaction.Commit();
  // A part of the rows must not pass for the whole queue. The mark makes the next use read them
  // again, and m_empty keeps the value counted by Start.
  if (stopped) {
    m_cacheDirty = true;
    return;
  }
  // Set once, at the end: Empty reads it without the lock.
  bool empty = true;
  for (auto& [type, rows] : loaded) {
    // Priorities 5, 7 and 5 with times 10, 20 and 8 come out as 7, then 5 of time 8, then 5 of
    // time 10. Row ids differ, so the order is the same at every load.
    std::sort(rows.begin(), rows.end(), [](const SLoaded& a, const SLoaded& b) {
      if (a.priority != b.priority) return a.priority > b.priority;
      if (a.entry.ts != b.entry.ts) return a.entry.ts < b.entry.ts;
      return a.entry.rowid < b.entry.rowid;
    });
    SCacheItem& item = m_cache[type];
    UINT largest = 0;
    for (const SLoaded& one : rows) largest = std::max(largest, one.entry.oid);
    // Sized once for the largest id, where setting bits one by one could grow the vector many
    // times. The test also keeps largest + 1 from wrapping to 0.
    if (largest < CBitVector::maxSize) item.pending.Resize(largest + 1);
    item.byRow.reserve(rows.size());
    for (SLoaded& one : rows) {
      item.pending.Set(one.entry.oid);
      // The entry is moved from here on, so its row id is read from the list below and its file id
      // was taken before.
      item.entries.push_back(std::move(one.entry));
      item.byRow[item.entries.back().rowid] = std::prev(item.entries.end());
    }
    item.highWater = static_cast<DWORD>(item.entries.size());
    if (!item.entries.empty()) empty = false;
  }
  m_empty = empty;
}

void CRKEngineUpdateQueue::RefillIfDirty() {
  bool dirty;
  {
    // Waiting for this lock is also how callers wait for a fill running beside, which holds it to
    // the end. It is let go before FillEntryCache, which begins its transaction before taking the
    // lock.
    CSingleLock lock(&m_cacheLock, TRUE);
    dirty = m_cacheDirty;
  }
  if (dirty) FillEntryCache();
}

// The caller holds m_cacheLock. A cache with any type in it is believed, even if all its lists are
// empty; a cache with no types may simply not be loaded, so the table is counted instead. A failed
// count gives 0.
DWORD CRKEngineUpdateQueue::CountEntriesLocked() {
  if (!m_cache.empty()) {
    size_t count = 0;
    for (const auto& [type, item] : m_cache) count += item.entries.size();
    return static_cast<DWORD>(count);
  }
  if (!m_engine->DB().IsOpen()) return 0;
  CRKSQLite::CStatement statement(&m_engine->DB());
  if (statement.Prepare(u"SELECT count(*) FROM updqueue") != 0 || statement.Execute(true) != 100) return 0;
  return static_cast<DWORD>(statement.GetInt(0));
}

DWORD CRKEngineUpdateQueue::CountEntries() {
  CSingleLock lock(&m_cacheLock, TRUE);
  return CountEntriesLocked();
}

// Entries handed out are counted too, since they stay in the cache until they are released.
DWORD CRKEngineUpdateQueue::Count(EType type) {
  SettleSlice();
  RefillIfDirty();
  CSingleLock lock(&m_cacheLock, TRUE);
  auto it = m_cache.find(type);
  return it == m_cache.end() ? 0 : static_cast<DWORD>(it->second.entries.size());
}

bool CRKEngineUpdateQueue::Pending(EType type) {
  SettleSlice();
  RefillIfDirty();
  CSingleLock lock(&m_cacheLock, TRUE);
  if (m_empty) return false;
  auto it = m_cache.find(type);
  return it != m_cache.end() && !it->second.entries.empty();
}

// The bit set answers without walking the list. With eAll a file is pending if it has an entry of
// any type.
bool CRKEngineUpdateQueue::Pending(UINT oid, EType type) {
  SettleSlice();
  RefillIfDirty();
  CSingleLock lock(&m_cacheLock, TRUE);
  if (m_empty) return false;
  if (type == eAll)
    return std::any_of(m_cache.begin(), m_cache.end(), [oid](const auto& pair) { return pair.second.pending.Test(oid); });
  auto it = m_cache.find(type);
  return it != m_cache.end() && it->second.pending.Test(oid);
}

bool CRKEngineUpdateQueue::Pending(const CBitVector& ids, EType type) {
  SettleSlice();
  RefillIfDirty();
  CSingleLock lock(&m_cacheLock, TRUE);
  if (m_empty) return false;
  auto meets = [&ids](const SCacheItem& item) {
    // The intersection changes its left side, so it is made on a copy for each type and the
    // caller's set stays whole.
    CBitVector both(ids);
    both &= item.pending;
    return !both.IsEmpty();
  };
  if (type == eAll)
    return std::any_of(m_cache.begin(), m_cache.end(), [&](const auto& pair) { return meets(pair.second); });
  auto it = m_cache.find(type);
  return it != m_cache.end() && meets(it->second);
}

// ---- adding and removing

namespace {

// The columns of one row of the insert statements, bound from parameter base + 1 on.
void UpdQBindRow(CRKSQLite::CStatement& statement, int base, const CRKEngineUpdateQueue::SEntry& entry, double ts,
                 const CString& machine) {
  // The base is the number of parameters before this row. In the statement for many rows, row 2
  // has base 14 and fills parameters 15 to 21; the single insert uses base 0.
  statement.BindInt(base + 1, entry.oid);
  statement.BindInt(base + 2, entry.type);
  if (entry.bdata.empty()) {
    // An empty bdata becomes NULL and not an empty blob, which spares writing and reading back a
    // serialized nothing.
    statement.BindNull(base + 3);
  } else {
    CRKMemFile file(false, 256, 256);
    file << entry.bdata;
    VXBlob blob;
    file.Detach(blob);
    statement.BindBlob(base + 3, blob);
  }
  statement.BindInt(base + 4, entry.priority);
  statement.BindDouble(base + 5, ts);
  statement.BindInt(base + 6, entry.flags);
  statement.BindString(base + 7, machine.GetString());
}

// Rows a statement of InsertRows stores at most; the rest go one by one.
constexpr size_t kUpdQRowsPerInsert = 64;
// Must equal the number of values UpdQBindRow binds and of question marks in each group below; 64
// rows make 448 parameters.
constexpr int kUpdQColumns = 7;

// Plain question marks are numbered by SQLite from 1 in the order they appear, which is what the
// base passed to UpdQBindRow counts on.
CString UpdQManyRowsSql() {
  CString sql(u"INSERT INTO updqueue (oid,type,bdata,priority,ts,flags,mid) VALUES");
  for (size_t row = 0; row < kUpdQRowsPerInsert; ++row) sql += row == 0 ? u"(?,?,?,?,?,?,?)" : u",(?,?,?,?,?,?,?)";
  return sql;
}

}  // namespace

// Writes only the table and opens no transaction of its own. On a failure it returns at once with
// earlier rows already written, so the caller must roll back, and must bring the cache up to date
// itself.
DWORD CRKEngineUpdateQueue::InsertRows(std::vector<SEntry>& entries) {
  CRKSQLite& db = m_engine->DB();
  size_t at = 0;
  if (entries.size() >= kUpdQRowsPerInsert) {
    static const CString sql = UpdQManyRowsSql();
    std::shared_ptr<CRKSQLite::CStatement> shared = mbstatement::Named(&db, u"updq_addmany", sql.GetString());
    if (!shared) return 10000;
    CRKSQLite::CPreparedStatementHolder statement(shared);
    // 150 entries go as two statements of 64 rows and then 22 single inserts.
    for (; at + kUpdQRowsPerInsert <= entries.size(); at += kUpdQRowsPerInsert) {
      for (size_t row = 0; row < kUpdQRowsPerInsert; ++row) {
        const SEntry& entry = entries[at + row];
        UpdQBindRow(*statement.Get(), static_cast<int>(row) * kUpdQColumns, entry, entry.ts, m_machineName);
      }
      const DWORD result = static_cast<DWORD>(CRKSQLite::MapRKERR(statement->Execute(true)));
      // Whether the rows stay or their statement failed half way, the files may have rows now.
      if (!m_newFiles.empty())
        for (size_t row = 0; row < kUpdQRowsPerInsert; ++row) m_newFiles.erase(entries[at + row].oid);
      if (result != kUpdQSuccess) return result;
      // The table's row ids are its own: the rows of one statement take the
      // ones after the largest, one by one in their order, as single inserts do.
      const __int64 last = db.GetLastInsertedRowID();
      for (size_t row = 0; row < kUpdQRowsPerInsert; ++row) {
        SEntry& entry = entries[at + row];
        // If the last row id is 200, the first of the 64 rows has 200 - 63 = 137 and the last has
        // 200.
        entry.rowid = last - static_cast<__int64>(kUpdQRowsPerInsert - 1 - row);
        entry.locked = false;
      }
    }
  }
  for (; at < entries.size(); ++at)
    if (const DWORD stored = InsertRow(entries[at], entries[at].ts); stored != kUpdQSuccess) return stored;
  return kUpdQSuccess;
}

// Row id and time are put into the entry only on success. The cache is left to the caller, who
// updates it after the commit.
DWORD CRKEngineUpdateQueue::InsertRow(SEntry& entry, double ts) {
  CRKSQLite& db = m_engine->DB();
  std::shared_ptr<CRKSQLite::CStatement> shared = mbstatement::Named(&db, u"updq_add", kUpdQInsertSql);
  if (!shared) return 10000;
  CRKSQLite::CPreparedStatementHolder statement(shared);
  UpdQBindRow(*statement.Get(), 0, entry, ts, m_machineName);
  const DWORD result = static_cast<DWORD>(CRKSQLite::MapRKERR(statement->Execute(true)));
  // Whether the row stays or its statement failed half way, the file may have rows now.
  if (!m_newFiles.empty()) m_newFiles.erase(entry.oid);
  if (result == kUpdQSuccess) {
    entry.ts = ts;
    entry.rowid = db.GetLastInsertedRowID();
    entry.locked = false;
  }
  return result;
}

// Touches the table alone; ReplaceEntries removes the cached entries once the commit has gone
// through. Files 3 and 7 are bound as the text [3,7].
DWORD CRKEngineUpdateQueue::DeleteRows(const std::vector<UINT>& ids, EType type) {
  // The ids go in as one JSON array: a text of its own for every list would
  // be parsed and planned anew each time, which is most of a scan slice's
  // statement work for a folder of few files.
  std::shared_ptr<CRKSQLite::CStatement> shared =
      mbstatement::Named(&m_engine->DB(), u"updq_rlist",
                         u"DELETE FROM updqueue WHERE oid IN (SELECT value FROM json_each(?2)) AND type = ?1");
  if (!shared) return 10000;
  CRKSQLite::CPreparedStatementHolder statement(shared);
  statement->BindInt(1, type);
  statement->BindString(2, (u"[" + CRKSQLite::OidListToCSVString(ids) + u"]").GetString());
  return static_cast<DWORD>(CRKSQLite::MapRKERR(statement->Execute(true)));
}

// Adds beside whatever the file already has of this type, where AddEntry replaces it.
DWORD CRKEngineUpdateQueue::Add(SEntry& entry, double ts) {
  CRKSQLite& db = m_engine->DB();
  CSQLiteTransaction transaction(&db, false, u"CRKEngineUpdateQueue::Add", __LINE__);
  if (!transaction.BeginTrans()) return kResultNoTransaction;
  DWORD result;
  {
    CSingleLock lock(&m_cacheLock, TRUE);
    result = InsertRow(entry, ts);
    // The cache is changed only after the commit, so no worker can be handed an entry whose row
    // might still be undone.
    if (result == kUpdQSuccess && transaction.Commit()) {
      CacheAppend(entry);
      m_empty = false;
      m_statsValid = false;
    } else {
      // Success at this point means that the insert worked and the commit did not, so a failure
      // code has to be put in its place.
      if (result == kUpdQSuccess) result = 10000;
      transaction.Rollback();
      m_engine->Log()->AddError(result, u"CRKEngineUpdateQueue::AddEntry", __LINE__, kUpdQSource);
    }
  }
  if (result == kUpdQSuccess) {
    // Event and wake-up are sent after the cache lock is let go, so a woken worker does not run
    // straight into it.
    m_engine->EQAdd(kUpdQEventGroup, kUpdQEventChanged, 1, 0, nullptr, nullptr, 0);
    if (entry.type == eCore || entry.type == eMeta) SignalQueue(entry.type);
  }
  return result;
}

DWORD CRKEngineUpdateQueue::AddEntry(SEntry& entry) {
  CTZLLogfile* log = m_engine->Log();
  CTZLogfileMethodTracker tracker(log, 50, u"CRKEngineUpdateQueue::AddEntry", __LINE__, kUpdQSource);
  // While this thread has a slice open the entry is only collected there. Success then means
  // noted, not stored, and the caller's entry gets no row id.
  if (CRKEngineUpdateQueueSlice* slice = SliceOfThisThread()) {
    slice->m_entries.push_back(entry);
    return kUpdQSuccess;
  }
  // The file's old entry goes and the new one comes in one transaction, so
  // a failure leaves the old one queued.
  const DWORD result =
      UpdQGuarded(log, __LINE__, [&] { return ReplaceEntries({entry.oid}, entry.type, entry.flags, entry.priority, &entry); });
  if (result == kUpdQSuccess && Enabled()) SignalQueue(entry.type);
  return result;
}

DWORD CRKEngineUpdateQueue::AddEntries(const std::vector<UINT>& ids, EType type, DWORD flags, short priority,
                                       const std::vector<UINT>* /*unused*/) {
  CTZLogfileMethodTracker tracker(m_engine->Log(), 50, u"CRKEngineUpdateQueue::AddEntries", __LINE__, kUpdQSource);
  // An empty list is a success without a transaction or a wake-up.
  if (ids.empty()) return kUpdQSuccess;
  SettleSlice();
  const DWORD result =
      UpdQGuarded(m_engine->Log(), __LINE__, [&] { return ReplaceEntries(ids, type, flags, priority, nullptr); });
  SignalQueue(type);
  return result;
}

// Replaces the entries of one type for the given files. With single, ids must hold just that
// entry's file, and the entry's own data are stored; without it, a plain entry is made for each
// id.
DWORD CRKEngineUpdateQueue::ReplaceEntries(const std::vector<UINT>& ids, EType type, DWORD flags, short priority,
                                           SEntry* single) {
  CRKSQLite& db = m_engine->DB();
  CTZLLogfile* log = m_engine->Log();
  CSQLiteTransaction transaction(&db, false, u"CRKEngineUpdateQueue::AddEntry", __LINE__);
  if (!transaction.BeginTrans()) {
    log->AddError(kResultNoTransaction, u"CRKEngineUpdateQueue::AddEntry", __LINE__, kUpdQSource);
    return kResultNoTransaction;
  }
  DWORD result;
  {
    CSingleLock lock(&m_cacheLock, TRUE);
    if (single) {
      // The name updq_r3 is used by RemoveEntry too, with the same text; the two must stay alike,
      // as the statement is found by its name.
      std::shared_ptr<CRKSQLite::CStatement> shared =
          mbstatement::Named(&db, u"updq_r3", u"DELETE FROM updqueue WHERE oid = ?1 AND type = ?2");
      if (!shared) {
        result = 10000;
      } else {
        CRKSQLite::CPreparedStatementHolder statement(shared);
        statement->BindInt(1, single->oid);
        statement->BindInt(2, type);
        result = static_cast<DWORD>(CRKSQLite::MapRKERR(statement->Execute(true)));
      }
    } else {
      result = DeleteRows(ids, type);
    }
    std::vector<SEntry> added;
    if (result == kUpdQSuccess) {
      added.reserve(ids.size());
      // One time for the whole list, so its entries are equally old and, at equal priority, are
      // handed out by row id, that is in the order of ids.
      const double ts = UpdQNowDate();
      for (UINT id : ids) {
        SEntry entry = single ? *single : SEntry(id, type, flags, priority);
        entry.type = type;
        result = InsertRow(entry, ts);
        // One failed row ends the whole replacement; the rollback below also brings back the
        // deleted entries.
        if (result != kUpdQSuccess) break;
        added.push_back(std::move(entry));
      }
    }
    if (result == kUpdQSuccess && !transaction.Commit()) result = 10000;
    if (result == kUpdQSuccess) {
      // The old entries must leave the cache before the new ones come in: CacheRemoveIds goes by
      // file id and would take the new ones out as well.
      if (auto it = m_cache.find(type); it != m_cache.end()) CacheRemoveIds(it->second, CBitVector(ids));
      for (const SEntry& entry : added) CacheAppend(entry);
      // The caller's entry receives the row id and the time it was stored with.
      if (single) *single = added.front();
      m_empty = false;
      m_statsValid = false;
    } else {
      // Nothing of it stays: the files keep the entries they had.
      transaction.Rollback();
      log->AddError(result, u"CRKEngineUpdateQueue::AddEntry", __LINE__, kUpdQSource);
    }
  }
  m_engine->EQAdd(kUpdQEventGroup, kUpdQEventChanged, 1, 0, nullptr, nullptr, 0);
  return result;
}

// Zero for the file means every file and eAll means every type, so RemoveEntry(0, eAll) empties
// the queue. Entries that a worker holds are removed as well.
DWORD CRKEngineUpdateQueue::RemoveEntry(UINT oid, EType type) {
  CTZLLogfile* log = m_engine->Log();
  CTZLogfileMethodTracker tracker(log, 50, u"CRKEngineUpdateQueue::RemoveEntry", __LINE__, kUpdQSource);
  SettleSlice();
  return UpdQGuarded(log, __LINE__, [&]() -> DWORD {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKEngineUpdateQueue::RemoveEntry", __LINE__);
    if (!transaction.BeginTrans()) {
      log->AddError(kResultNoTransaction, u"CRKEngineUpdateQueue::RemoveEntry", __LINE__, kUpdQSource);
      return kResultNoTransaction;
    }
    DWORD result;
    {
      CSingleLock lock(&m_cacheLock, TRUE);
      const char16_t* name;
      const char16_t* sql;
      // Four cases with a name each: one file in all types, everything, one file in one type, and
      // all files of one type.
      if (type == eAll) {
        name = oid ? u"updq_r1" : u"updq_r2";
        sql = oid ? u"DELETE FROM updqueue WHERE oid = ?1" : u"DELETE FROM updqueue";
      } else {
        name = oid ? u"updq_r3" : u"updq_r4";
        sql = oid ? u"DELETE FROM updqueue WHERE oid = ?1 AND type = ?2" : u"DELETE FROM updqueue WHERE type = ?2";
      }
      std::shared_ptr<CRKSQLite::CStatement> shared = mbstatement::Named(&db, name, sql);
      if (!shared) {
        result = 10000;
      } else {
        CRKSQLite::CPreparedStatementHolder statement(shared);
        // Both values are bound whichever statement was chosen; the type keeps the number ?2 even
        // where ?1 does not occur.
        statement->BindInt(1, oid);
        statement->BindInt(2, type);
        result = static_cast<DWORD>(CRKSQLite::MapRKERR(statement->Execute(true)));
      }
      // The cache below is touched only once the rows are gone for good; on failure table and
      // cache both keep the entries.
      if (result == kUpdQSuccess && !transaction.Commit()) result = 10000;
      if (result != kUpdQSuccess) {
        transaction.Rollback();
        log->AddError(result, u"CRKEngineUpdateQueue::RemoveEntry", __LINE__, kUpdQSource);
        return result;
      }
      m_statsValid = false;
      auto clean = [&](SCacheItem& item) {
        if (oid == 0) {
          CacheClearItem(item);
        } else if (item.pending.Test(oid)) {
          CBitVector one;
          one.Set(oid);
          CacheRemoveIds(item, one);
        }
      };
      if (type == eAll) {
        for (auto& [kind, item] : m_cache) clean(item);
      } else if (auto it = m_cache.find(type); it != m_cache.end()) {
        clean(it->second);
      }
      // Other files or types may still have entries, so emptiness is counted anew.
      m_empty = CountEntriesLocked() == 0;
    }
    m_engine->EQAdd(kUpdQEventGroup, kUpdQEventChanged, 0, 0, nullptr, nullptr, 0);
    return result;
  });
}

// ---- handing out work

bool CRKEngineUpdateQueue::FetchNextBatch(std::vector<SEntry>& batch, EType type, bool& queueEmpty, DWORD max,
                                          DWORD workers) {
  // The two results tell a worker what to do. False with queueEmpty still false means that work
  // may exist but is held back, by a pause or by write-back; queueEmpty true means there is
  // nothing to take at present.
  batch.clear();
  queueEmpty = false;
  SettleSlice();
  return UpdQGuardedBool(m_engine->Log(), __LINE__, [&]() -> bool {
    if (!Enabled()) return false;
    if (m_engine->ShuttingDown() || m_engine->IsReadOnly() || m_empty) {
      queueEmpty = true;
      return false;
    }
    RefillIfDirty();
    CSingleLock lock(&m_cacheLock, TRUE);
    // While write-back runs, files may change under any other work.
    if (m_recordBusy[eMetaWrite]) return false;
    if (m_cache.empty()) m_empty = true;
    auto it = m_cache.find(type);
    if (it == m_cache.end() || it->second.entries.empty()) {
      if (it != m_cache.end()) it->second.ResetStats();
      queueEmpty = true;
      return false;
    }
    SCacheItem& item = it->second;
    // A file's core and relation work waits for its metadata import; its
    // import waits for its write-back.
    EType blockingType = eNone;
    // The types form a chain: eMetaWrite holds up eMeta, and eMeta holds up eRelMan and eCore. It
    // applies file by file, so other files' entries go on.
    if (type == eRelMan || type == eCore) blockingType = eMeta;
    if (type == eMeta) blockingType = eMetaWrite;
    const SCacheItem* blocking = nullptr;
    if (blockingType != eNone)
      if (auto found = m_cache.find(blockingType); found != m_cache.end()) blocking = &found->second;
    // The blocking entry counts while it is being worked on too, because its bit is cleared only
    // when it is released or removed.
    auto available = [&](const SEntry& entry) {
      return !entry.locked && !(blocking && blocking->pending.Test(entry.oid));
    };
    // When less is left than a full batch for every worker, it is shared out. With max 100 and 4
    // workers, 10 available entries give (10 + 3) / 4 = 3 each, so the last work does not all land
    // on one thread. Counting stops at 400, where full batches are certain.
    if (workers > 1 && max > 1) {
      const size_t full = static_cast<size_t>(max) * workers;
      size_t left = 0;
      for (const SEntry& entry : item.entries)
        if (available(entry) && ++left >= full) break;
      if (left < full) max = static_cast<DWORD>(std::max<size_t>(1, (left + workers - 1) / workers));
    }
    batch.reserve(max);
    for (SEntry& entry : item.entries) {
      if (batch.size() >= max) break;
      if (!available(entry)) continue;
      // The entry stays in the list and is only marked, so it still counts and still blocks. The
      // mark lives in memory alone: the table has no column for it, and work cut off by the
      // program's end is offered again after the next load.
      entry.locked = true;
      batch.push_back(entry);
    }
    const ULONGLONG now = Now();
    item.lastFetch = now;
    // The first fetch after a window was closed opens the next one.
    if (item.windowFetched == 0) item.windowStart = now;
    item.windowFetched += static_cast<DWORD>(batch.size());
    queueEmpty = batch.empty();
    m_statsValid = false;
    if (batch.empty()) item.ResetStats();
    return !batch.empty();
  });
}

void CRKEngineUpdateQueue::CountUpdates(DWORD count) {
  // fetch_add gives the value before the addition, so count is added again to get this thread's
  // own result.
  const DWORD counter = m_updateCounter.fetch_add(count) + count;
  CTZLLogfile* log = m_engine->Log();
  if (counter % 1000 == 0) log->AddFormat(u"UpdQueue: UpdCounter %lu.", 10, __LINE__, kUpdQSource, counter);
  if (counter > kUpdQCompactAfter) {
    // Only the thread that takes the counter back to 0 asks for compaction.
    DWORD expected = counter;
    // The exchange fails if another thread has added updates in between. That thread saw a higher
    // count, which is over the threshold too, and makes the request in this one's place.
    if (m_updateCounter.compare_exchange_strong(expected, 0)) {
      log->AddFormat(u"UpdQueue: UpdCounter compact requested at %lu updates.", 5, __LINE__, kUpdQSource, counter);
      m_engine->EQAdd(kUpdQPanicGroup, kUpdQCompactRequested, 0, 0, nullptr, nullptr, 0);
      ResetUpdateCounter();
    }
  }
}

bool CRKEngineUpdateQueue::ReleaseBatch(const std::vector<SEntry>& batch, EType type) {
  if (batch.empty()) return true;
  if (m_engine->ShuttingDown()) return false;
  SettleSlice();
  // The system's clock and not Now: this measures how long the release really took, for the log.
  const ULONGLONG began = ::GetTickCount64();
  CTZLLogfile* log = m_engine->Log();
  const bool committed = UpdQGuardedBool(log, __LINE__, [&]() -> bool {
    CRKSQLite& db = m_engine->DB();
    CSQLiteTransaction transaction(&db, false, u"CRKEngineUpdateQueue::ReleaseBatch", __LINE__);
    if (!transaction.BeginTrans()) return false;
    CSingleLock lock(&m_cacheLock, TRUE);
    const DWORD size = static_cast<DWORD>(batch.size());
    // The entries are deleted by row id, which names exactly the rows that were handed out.
    CString rows;
    for (const SEntry& entry : batch) {
      CString one;
      one.Format(rows.IsEmpty() ? u"%I64u" : u",%I64u", static_cast<unsigned __int64>(entry.rowid));
      rows += one;
    }
    const bool deleted = db.Execute(u"DELETE FROM updqueue WHERE rowid IN (" + rows + u")", true) == 0;
    if (deleted) {
      if (auto it = m_cache.find(type); it != m_cache.end()) {
        SCacheItem& item = it->second;
        // By row id: an entry of the same file added while the batch was
        // out is other work and stays queued.
        for (const SEntry& entry : batch) {
          auto row = item.byRow.find(entry.rowid);
          if (row == item.byRow.end() || !row->second->locked) continue;
          item.pending.Clear(row->second->oid);
          item.entries.erase(row->second);
          item.byRow.erase(row);
        }
        if (item.entries.empty()) {
          item.ResetStats();
          m_statsValid = false;
        }
        const ULONGLONG now = Now();
        item.elapsedMs += static_cast<DWORD>(now - item.lastFetch);
        item.processed += size;
        // A window that began at tick 1000 and is seen at 12000 has lasted 11000 ms: its length
        // and the number fetched in it become the rate GetStats works with, and a new one starts.
        if (now - item.windowStart > kUpdQRateWindowMs) {
          // After ResetStats there is no window to close, and the time since 0 would give a
          // meaningless rate.
          if (item.windowStart != 0) {
            item.lastWindowMs = static_cast<DWORD>(now - item.windowStart);
            item.lastWindowCount = item.windowFetched;
          }
          item.windowFetched = 0;
          item.windowStart = now;
          m_statsValid = false;
        }
      }
    }
    m_empty = CountEntriesLocked() == 0;
    if (m_empty) m_engine->EQAdd(kUpdQEventGroup, kUpdQEventEmpty, 0, 0, nullptr, nullptr, 0);
    if (type == eCore) CountUpdates(size);
    if (type == eMeta) CountUpdates(size + 2);
    m_statsValid = false;
    m_engine->EQAdd(kUpdQEventGroup, kUpdQEventChanged, 0, 0, nullptr, nullptr, 0);
    return transaction.Commit() && deleted;
  });
  // Done after the commit and with the cache lock released.
  if (committed) m_engine->CollectionManager().InvalidateCollections(false);
  const ULONGLONG took = ::GetTickCount64() - began;
  if (took > kUpdQSlowReleaseMs)
    log->AddFormat(u"UpdQueue: ReleaseBatch %lums.", 50, __LINE__, kUpdQSource, static_cast<DWORD>(took));
  return committed;
}

// Gives a batch back undone. The entries never left their places in the list, so they come up
// again in their old order.
bool CRKEngineUpdateQueue::UnlockBatch(const std::vector<SEntry>& batch, EType type) {
  if (batch.empty()) return true;
  CTZLLogfile* log = m_engine->Log();
  CTZLogfileMethodTracker tracker(log, 50, u"CRKEngineUpdateQueue::UnlockBatch", __LINE__, kUpdQSource);
  SettleSlice();
  bool unlocked = false;
  const bool committed = UpdQGuardedBool(log, __LINE__, [&]() -> bool {
    CSQLiteTransaction transaction(&m_engine->DB(), false, u"CRKEngineUpdateQueue::UnlockBatch", __LINE__);
    if (!transaction.BeginTrans()) return false;
    CSingleLock lock(&m_cacheLock, TRUE);
    if (auto it = m_cache.find(type); it != m_cache.end()) {
      for (const SEntry& entry : batch) {
        auto row = it->second.byRow.find(entry.rowid);
        // Entries removed or already unlocked meanwhile are passed over, and workers are woken
        // only if at least one entry became available.
        if (row == it->second.byRow.end() || !row->second->locked) continue;
        row->second->locked = false;
        unlocked = true;
      }
    }
    m_statsValid = false;
    return transaction.Commit();
  });
  if (committed && unlocked && Enabled()) SignalQueue(type);
  return committed;
}

// Clears the marks of the whole type, also of entries a worker still has in hand, which can then
// be handed out a second time. It suits a moment when no batch of the type is in work.
bool CRKEngineUpdateQueue::Unlock(EType type) {
  CTZLLogfile* log = m_engine->Log();
  CTZLogfileMethodTracker tracker(log, 50, u"CRKEngineUpdateQueue::Unlock", __LINE__, kUpdQSource);
  SettleSlice();
  bool hasItem = false;
  const bool committed = UpdQGuardedBool(log, __LINE__, [&]() -> bool {
    CSQLiteTransaction transaction(&m_engine->DB(), false, u"CRKEngineUpdateQueue::Unlock", __LINE__);
    if (!transaction.BeginTrans()) return false;
    CSingleLock lock(&m_cacheLock, TRUE);
    if (auto it = m_cache.find(type); it != m_cache.end()) {
      hasItem = true;
      for (SEntry& entry : it->second.entries) entry.locked = false;
    }
    m_empty = CountEntriesLocked() == 0;
    m_statsValid = false;
    return transaction.Commit();
  });
  if (committed && hasItem && Enabled()) SignalQueue(type);
  return committed;
}

// ---- statistics

bool CRKEngineUpdateQueue::GetStats(SStats& stats) {
  SettleSlice();
  return UpdQGuardedBool(m_engine->Log(), __LINE__, [&]() -> bool {
    CSingleLock statsLock(&m_statsLock, TRUE);
    if (m_statsValid) {
      stats = m_stats;
      return true;
    }
    // Marked valid before the figures are taken: a change that comes during the work clears the
    // mark again, and the next call counts anew.
    m_statsValid = true;
    if (!m_engine->DB().IsOpen()) {
      for (UINT type = 0; type < kTypeCount; ++type) ResetRecord(static_cast<EType>(type));
      m_stats.entries = 0;
      stats = m_stats;
      return false;
    }
    // eMetaWrite is left out on purpose of the resets below: ResetRecord would clear the busy flag
    // that holds other work back during write-back.
    static constexpr EType kCounted[] = {eNone, eRelMan, eCore, eMeta};
    CSingleLock cacheLock(&m_cacheLock, TRUE);
    if (m_empty) {
      for (EType type : kCounted) ResetRecord(type);
      m_stats.entries = 0;
      for (auto& [type, item] : m_cache) item.ResetStats();
    } else if (m_cache.empty()) {
      for (EType type : kCounted) ResetRecord(type);
    } else {
      m_stats.entries = 0;
      for (EType type : kCounted) {
        auto it = m_cache.find(type);
        if (it == m_cache.end()) continue;
        const SCacheItem& item = it->second;
        STypeStats& record = m_stats.types[type];
        const DWORD size = static_cast<DWORD>(item.entries.size());
        m_stats.entries += size;
        record.total = item.highWater;
        record.processed = item.processed;
        record.elapsedMs = item.elapsedMs;
        // With 200 entries left and 50 fetched in a window of 10000 ms, 200 / 50 * 10000 gives
        // 40000 ms. Before the first window is closed its length is 0, and so is the estimate.
        record.remainingMs = static_cast<DWORD>(static_cast<double>(size) /
                                                std::max<DWORD>(1, item.lastWindowCount) * item.lastWindowMs);
        // More processed than the total means that the figures belong to different runs, so
        // progress is shown from nothing.
        if (record.processed > record.total) record.processed = record.elapsedMs = record.remainingMs = 0;
        record.busy = AnyWorkerBusy(type);
        // Published for Busy(type), which reads the flag without any lock.
        m_recordBusy[type] = record.busy;
      }
      for (STypeStats& record : m_stats.types)
        if (record.total == 0) {
          record.processed = 0;
          record.since = 0;
          record.windowCount = 0;
          record.elapsedMs = 0;
          record.remainingMs = 0;
        }
    }
    m_stats.types[eMetaWrite].busy = m_recordBusy[eMetaWrite];
    stats = m_stats;
    return true;
  });
}

// ---- the enabler

CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler::CRKEngineUpdateQueueEnabler(CRKEngineUpdateQueue* queue,
                                                                               bool lockNow, bool pauseFolderMonitoring)
    : m_pauseMonitoring(pauseFolderMonitoring), m_queue(queue) {
  if (lockNow) Lock();
}

// Leaving the scope gives back whatever Lock took; after an explicit Unlock there is nothing left
// to do.
CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler::~CRKEngineUpdateQueueEnabler() { Unlock(); }

CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler& CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler::operator=(
    const CRKEngineUpdateQueueEnabler& other) {
  m_locked = other.m_locked;
  m_wasEnabled = other.m_wasEnabled;
  m_pauseMonitoring = other.m_pauseMonitoring;
  m_monitoringWasPaused = other.m_monitoringWasPaused;
  m_monitoringPausedHere = other.m_monitoringPausedHere;
  m_queue = other.m_queue;
  return *this;
}

// Turns the queue off only if it was running. If it is already disabled or paused, nothing is
// taken and the answer is false, so of two nested enablers only the outer one turns the queue on
// again.
bool CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler::Lock() {
  if (!m_queue) return m_locked;
  if (!m_locked) {
    m_wasEnabled = m_queue->Enabled();
    if (m_wasEnabled) {
      m_queue->Enable(false);
      m_locked = true;
    }
  }
  // Monitoring is paused independently of the queue and also when the queue was not locked; the
  // answer speaks of the queue alone.
  VXFileSystem* fileSystem = m_queue->Engine() ? m_queue->Engine()->FileSystem() : nullptr;
  if (m_pauseMonitoring && fileSystem && !m_monitoringPausedHere) {
    m_monitoringWasPaused = fileSystem->FolderMonitoringPaused();
    if (!m_monitoringWasPaused) {
      fileSystem->PauseFolderMonitoring(true);
      // Remembers that this object paused the monitoring, so that Unlock does not resume a pause
      // someone else had set.
      m_monitoringPausedHere = true;
    }
  }
  return m_locked;
}

// May be called repeatedly: each part is undone only if its flag is set, and the flag is cleared
// with it.
void CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler::Unlock() {
  if (!m_queue) return;
  if (m_locked) {
    if (m_wasEnabled) m_queue->Enable(true);
    m_locked = false;
  }
  VXFileSystem* fileSystem = m_queue->Engine() ? m_queue->Engine()->FileSystem() : nullptr;
  if (m_pauseMonitoring && m_monitoringPausedHere && fileSystem) {
    fileSystem->PauseFolderMonitoring(false);
    m_monitoringPausedHere = false;
  }
}
