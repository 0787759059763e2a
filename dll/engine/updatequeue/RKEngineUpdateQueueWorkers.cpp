// The update queue's workers for metadata import, write-back and folder
// relations, their shared wait, the delay starter and the reserve of free
// space in the database file; the core worker is in RKEngineUpdateQueueCore.cpp.
#include "engine/updatequeue/RKEngineUpdateQueueWorkers.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKStats.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/metabase/VXETWrapper.h"
#include "engine/metabase/VXMetabase.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/RKSQLite.h"
#include "win32/AfxMt.h"
#include "win32/FolderNameScope.h"
#include "win32/Sync.h"

namespace {

using UQWEntry = CRKEngineUpdateQueue::SEntry;
using UQWQueue = CRKEngineUpdateQueue;

// Given as the source name with this file's log entries, so write-back and relation messages carry
// the queue's name too.
constexpr const char16_t* kUQWSource = u"RKEngineUpdateQueue";
// Goes through WorkerWait before use, so a wait divisor shortens it: with a divisor of 100 the
// 15000 ms become 150 ms.
constexpr DWORD kUQWDelayMs = 15000;
constexpr DWORD kUQWIdleTimeout = 30000;
// Used once the import worker has been signalled while the queue is disabled; an unsignalled
// worker falls back to the 30000 ms idle wait.
constexpr DWORD kUQWDisabledPollMs = 500;
// Splits growing from shrinking in the write-back pass: a batch of exactly 2000 ms still lets the
// next one grow.
constexpr DWORD kUQWSlowBatchMs = 2000;
// An import tool holds about 50 MB; the tools' share of a process tree that
// catalogues within 1 GB (beside the picture-load helpers and the program
// itself) is 300 MB.
constexpr DWORD kUQWToolMb = 50;
// Divided by kUQWToolMb this gives the hard ceiling in ImportToolCount: 300 / 50 = 6 tools,
// however many workers there are.
constexpr DWORD kUQWToolMemoryMb = 300;
constexpr UINT kUQWEventGroup = 500;
constexpr UINT kUQWEventStarted = 1;
constexpr int kUQWOptWriteBack = 60;
constexpr int kUQWOptExifTool = 140;
constexpr int kUQWOptCharSetRead = 100;
constexpr int kUQWOptCharSetIPTC = 120;
constexpr int kUQWOptCharSetEXIF = 143;
// These two entry flags become bits 1 and 2 of the file's import flags; the second also marks the
// file for the attribute update after its data is stored.
constexpr DWORD kUQWMetaFlagMode1 = 0x20;
constexpr DWORD kUQWMetaFlagMode2 = 0x80;
// An entry with this flag has its subfolders updated as well; Reduce therefore treats the same
// folder with and without it as different work.
constexpr DWORD kUQWRelManSubfolders = 0x1000;
constexpr DWORD kUQWRelManBatch = 5;
constexpr DWORD kUQWRelManPollMs = 1000;
constexpr DWORD kUQWWriteBackQuietMs = 5000;
constexpr DWORD kUQWWriteBackSoonMs = 1000;
constexpr DWORD kUQWWriteBackLaterMs = 2000;
constexpr DWORD kUQWWriteBackIdleMs = 5000;
// Bounds how long user activity can hold back write-back: five postponements of
// kUQWWriteBackQuietMs, 25 seconds in all, after which the pass goes ahead.
constexpr DWORD kUQWWriteBackPostpones = 5;
constexpr DWORD kUQWWriteBackRetryAllMs = 300000;
constexpr DWORD kUQWWriteBackRetryMs = 60000;
// Span of the measuring window for the remaining-time estimate, shared by write-back and folder
// relations. A fresh window lets the estimate follow a change of speed.
constexpr DWORD kUQWWriteBackWindowMs = 30000;
// Space is added only when less than this is left, so most calls after a batch read one number and
// return.
constexpr DWORD kUQWGrowBelow = 10;
constexpr DWORD kUQWGrowBy = 10;

// The workers sleep longer while the user works.
DWORD UQWYieldMs(UQWQueue* queue) { return queue->WorkerUIIdleTime() < 2 ? 100 : 20; }

// Clamps a duration beyond 32 bits to 0xFFFFFFFF; a plain cast would wrap it round to a small
// sample and spoil the average.
void UQWFeedStats(CRKEngine5* engine, const char16_t* avg, const char16_t* max, ULONGLONG ms) {
  const DWORD sample = static_cast<DWORD>(std::min<ULONGLONG>(ms, 0xFFFFFFFFull));
  engine->Stats().UpdateAvg(avg, sample);
  engine->Stats().UpdateMax(max, sample);
}

}  // namespace

// ---- the queue's side of its workers

DWORD CRKEngineUpdateQueue::WorkerWait(DWORD milliseconds) const {
  // Both values have a meaning of their own and must not be scaled. INFINITE divided by 100 would
  // turn an endless wait into one of about twelve hours, and zero means a mere poll.
  if (milliseconds == INFINITE || milliseconds == 0) return milliseconds;
  // The lower bound of 1 keeps a scaled wait from becoming a poll: 50 / 100 gives 0, which would
  // let a waiting loop spin.
  return std::max<DWORD>(1, milliseconds / m_waitDivisor.load());
}

// Runs the caller's change under the statistics lock, so several fields of a record move together
// and GetRecord sees none of them half done. Keep the callbacks short, since other workers wait
// meanwhile. A type outside the table is ignored.
void CRKEngineUpdateQueue::UpdateRecord(EType type, const std::function<void(STypeStats&)>& change) {
  if (type >= kTypeCount) return;
  CSingleLock statsLock(&m_statsLock, TRUE);
  change(m_stats.types[type]);
  // Marks what was derived from the records as stale.
  m_statsValid = false;
}

// Returns a copy taken under the lock, so the caller can read it at leisure; an out-of-range type
// yields an empty record.
CRKEngineUpdateQueue::STypeStats CRKEngineUpdateQueue::GetRecord(EType type) {
  CSingleLock statsLock(&m_statsLock, TRUE);
  return type < kTypeCount ? m_stats.types[type] : STypeStats{};
}

// Counts the listed workers, running or not. CreateAndStartWorkers lists all of them before the
// first one starts, so a worker asking at the top of its Invoke already gets the full number.
DWORD CRKEngineUpdateQueue::WorkerCountOf(EType type) {
  CSingleLock lock(&m_workersLock, TRUE);
  return static_cast<DWORD>(std::count_if(m_workers.begin(), m_workers.end(),
                                          [type](const std::unique_ptr<PUQDelegate>& w) { return w->Type() == type; }));
}

// Finds files with equal content among those whose checksums other workers have computed but not
// yet stored. The look-up in the store and the entry in the shared list happen under one lock: of
// two workers with equal files, the second to come finds the first one's entry. The look-up must
// not call back into these checksum methods, as the mutex is not recursive.
void CRKEngineUpdateQueue::MatchUnstoredChecksum(const void* worker, UINT fileId, DWORD crc, ULONGLONG size,
                                                 CBitVector* matches, const std::function<void()>& lookUp) {
  std::lock_guard<std::mutex> lock(m_unstoredChecksumsLock);
  // Without a result set there is nothing to match, but the checksum is still recorded below for
  // the workers that come later.
  if (matches) {
    lookUp();
    // A checksum of zero counts as none: it is neither compared nor recorded, otherwise all files
    // without one would match each other. Equal size is required too, and a file never matches
    // itself.
    if (crc != 0)
      for (const SUnstoredChecksum& other : m_unstoredChecksums)
        if (other.crc == crc && other.size == size && other.fileId != fileId) matches->Set(other.fileId);
  }
  if (crc != 0) m_unstoredChecksums.push_back({crc, size, fileId, worker});
  // A worker that adds work is no longer finished, so the list cannot be cleared while its new
  // entry may still be needed.
  std::erase(m_unstoredFinished, worker);
}

// Drops only the entries of the given worker and its finished mark; what other workers recorded
// stays available for matching.
void CRKEngineUpdateQueue::ForgetUnstoredChecksums(const void* worker) {
  std::lock_guard<std::mutex> lock(m_unstoredChecksumsLock);
  std::erase_if(m_unstoredChecksums, [worker](const SUnstoredChecksum& kept) { return kept.worker == worker; });
  std::erase(m_unstoredFinished, worker);
}

// Clears the shared list only when as many different workers as given have reported. With three
// workers, the first two calls just note their callers and the third empties both lists. Until
// then a stored checksum stays listed, because another worker may have done its look-up before the
// store was made.
void CRKEngineUpdateQueue::FinishUnstoredChecksums(const void* worker, DWORD workers) {
  std::lock_guard<std::mutex> lock(m_unstoredChecksumsLock);
  // A worker may report several times in a row; counting it twice would clear the list while
  // another is still at work.
  if (std::find(m_unstoredFinished.begin(), m_unstoredFinished.end(), worker) == m_unstoredFinished.end())
    m_unstoredFinished.push_back(worker);
  if (m_unstoredFinished.size() < workers) return;
  m_unstoredChecksums.clear();
  m_unstoredFinished.clear();
}

std::unique_ptr<VXETWrapper> CRKEngineUpdateQueue::MakeImportDriver() {
  {
    std::lock_guard<std::mutex> lock(m_driverFactoryLock);
    // A test factory replaces the real driver. It runs with the lock held, so it must not set
    // another factory itself.
    if (m_driverFactory) return m_driverFactory(m_engine);
  }
  return std::make_unique<VXETWrapper>(m_engine->Log(), m_engine->GetTextOption(kUQWOptExifTool).GetString());
}

void CRKEngineUpdateQueue::SetImportDriverFactoryForTesting(ImportDriverFactory factory) {
  std::lock_guard<std::mutex> lock(m_driverFactoryLock);
  m_driverFactory = std::move(factory);
}

// Takes the smallest of three bounds: one tool per import worker, two thirds of the processors
// rounded up but at least two, and the memory limit. With 8 processors and 4 workers that is
// min(4, 5, 6) = 4; with 16 processors and 12 workers it is min(12, 11, 6) = 6. No import workers
// still gives one tool.
DWORD CRKEngineUpdateQueue::ImportToolCount(DWORD processors, DWORD metaWorkers) {
  const DWORD byProcessors = std::max<DWORD>(2, (2 * processors + 1) / 3);
  return std::min({std::max<DWORD>(1, metaWorkers), byProcessors, kUQWToolMemoryMb / kUQWToolMb});
}

// Hands out an idle driver, makes a new one while the limit allows, or waits for a return. Null
// means that the caller is stopping or that the driver could not be made, so callers must test for
// it. Each driver lent has to come back through ReturnImportDriver, or its place stays taken until
// CloseImportDrivers resets the count.
std::unique_ptr<VXETWrapper> CRKEngineUpdateQueue::LendImportDriver(const std::function<bool()>& stopping) {
  std::unique_lock<std::mutex> lock(m_tools.lock);
  for (;;) {
    // Tested again on each round, before an idle driver is taken, so a stopping worker does not
    // start another read.
    if (stopping && stopping()) return nullptr;
    if (!m_tools.idle.empty()) {
      std::unique_ptr<VXETWrapper> driver = std::move(m_tools.idle.back());
      m_tools.idle.pop_back();
      // Notes the generation the driver was lent in; on its return this tells whether
      // CloseImportDrivers ran in between.
      m_tools.lent[driver.get()] = m_tools.generation;
      return driver;
    }
    // The count covers idle and lent drivers as well as those being made. The limit is raised to
    // one at least, since with zero the loop would wait until the stop.
    if (m_tools.made < std::max<DWORD>(1, m_importTools)) break;
    // Stop is seen within the wait: the stop event wakes no condition.
    m_tools.returned.wait_for(lock, std::chrono::milliseconds(50));
  }
  // The place is taken before the lock is released; otherwise two workers could both see room for
  // one more driver and go past the limit.
  ++m_tools.made;
  const unsigned generation = m_tools.generation;
  // The driver is made and set up without the lock, so other workers can borrow and return theirs
  // meanwhile.
  lock.unlock();
  std::unique_ptr<VXETWrapper> driver;
  try {
    driver = MakeImportDriver();
    if (driver) {
      driver->SetCharSet(VXETWrapper::eCharSetExifToolRead,
                         CRKEngineUpdateQueueDelegateMeta::CharSetName(
                             CRKEngineUpdateQueueWorkerBase::IntOption(m_engine, kUQWOptCharSetRead))
                             .GetString());
      driver->SetCharSet(VXETWrapper::eCharSetIPTCRead,
                         CRKEngineUpdateQueueDelegateMeta::CharSetName(
                             CRKEngineUpdateQueueWorkerBase::IntOption(m_engine, kUQWOptCharSetIPTC))
                             .GetString());
      driver->SetCharSet(VXETWrapper::eCharSetEXIFRead,
                         CRKEngineUpdateQueueDelegateMeta::CharSetName(
                             CRKEngineUpdateQueueWorkerBase::IntOption(m_engine, kUQWOptCharSetEXIF))
                             .GetString());
      // The language the store was opened with, from its option: asking the
      // store would wait for its load, which the read does not need.
      driver->SetLangID(m_engine->GetTextOption(CRKEngine5::eOptLangID).GetString());
    }
  } catch (...) {
    // A driver that failed halfway through its set-up is dropped, and the failure reaches the
    // caller as null instead of an exception.
    driver.reset();
  }
  lock.lock();
  if (!driver) {
    // Gives the place back only within the same generation. After CloseImportDrivers the count has
    // restarted at zero, and subtracting from it would wrap the unsigned number and block new
    // drivers.
    if (generation == m_tools.generation) --m_tools.made;
    // A worker waiting at the limit can now try to make a driver in the freed place.
    m_tools.returned.notify_all();
    return nullptr;
  }
  m_tools.lent[driver.get()] = generation;
  return driver;
}

// Takes ownership back. A driver of the current generation becomes idle for the next borrower; one
// that is unknown or from an earlier generation has its process closed and is destroyed here. Null
// is accepted and ignored.
void CRKEngineUpdateQueue::ReturnImportDriver(std::unique_ptr<VXETWrapper> driver) {
  if (!driver) return;
  {
    std::lock_guard<std::mutex> lock(m_tools.lock);
    const auto found = m_tools.lent.find(driver.get());
    const bool current = found != m_tools.lent.end() && found->second == m_tools.generation;
    // The entry is keyed by the driver's address and must go now, because a later driver may be
    // allocated at the same address.
    if (found != m_tools.lent.end()) m_tools.lent.erase(found);
    if (current) {
      m_tools.idle.push_back(std::move(driver));
      m_tools.returned.notify_all();
      return;
    }
  }
  // Lent before a Stop: its tool ends here, outside the lock.
  driver->ProcessClose(false);
}

DWORD CRKEngineUpdateQueue::ImportToolsMadeForTesting() {
  std::lock_guard<std::mutex> lock(m_tools.lock);
  return m_tools.made;
}

// Ends the idle tools and starts a new generation. Drivers lent at this moment are not touched:
// their users may still be reading, and ReturnImportDriver closes them when they come back. The
// pool can be used again afterwards.
void CRKEngineUpdateQueue::CloseImportDrivers() {
  std::vector<std::unique_ptr<VXETWrapper>> closing;
  {
    std::lock_guard<std::mutex> lock(m_tools.lock);
    // Swapped out under the lock and closed outside it, so returning workers need not wait for the
    // processes to end.
    closing.swap(m_tools.idle);
    ++m_tools.generation;
    m_tools.made = 0;
    m_tools.returned.notify_all();
  }
  // Side by side: the stop lasts as long as the slowest tool's end.
  std::vector<std::thread> enders;
  for (std::unique_ptr<VXETWrapper>& driver : closing)
    enders.emplace_back([tool = driver.get()] { tool->ProcessClose(false); });
  // The threads hold plain pointers into the closing list, so all must be joined before the list
  // destroys the drivers.
  for (std::thread& ender : enders) ender.join();
}

// Builds the workers, lists them and leaves their start to a separate thread, so on return some
// may not be running yet. Nothing is created for a read-only database or when starting is switched
// off.
void CRKEngineUpdateQueue::CreateAndStartWorkers(bool readOnly) {
  // Comes before the early return, so workers left from an earlier stop are cleared away even when
  // no new ones are made.
  ReapLingeringWorkers(false);
  if (readOnly || !m_startsWorkers) return;
  std::vector<std::unique_ptr<PUQDelegate>> created;
  for (DWORD i = 0; i < m_coreWorkers; ++i) created.push_back(std::make_unique<CRKEngineUpdateQueueDelegateCore>(this));
  for (DWORD i = 0; i < m_metaWorkers; ++i) created.push_back(std::make_unique<CRKEngineUpdateQueueDelegateMeta>(this));
  // The option is read only here: with write-back off there is no such worker, and signals of that
  // type find nobody to wake.
  if (CRKEngineUpdateQueueWorkerBase::IntOption(m_engine, kUQWOptWriteBack) != 0)
    created.push_back(std::make_unique<CRKEngineUpdateQueueDelegateMetaWrite>(this));
  created.push_back(std::make_unique<CRKEngineUpdateQueueDelegateRelMan>(this));
  std::vector<PUQDelegate*> starting;
  {
    // Listed before they run, so that the workers find one another.
    CSingleLock lock(&m_workersLock, TRUE);
    for (std::unique_ptr<PUQDelegate>& worker : created) {
      // The plain pointer is taken before the move; from then on m_workers owns the worker and the
      // starter only borrows it.
      starting.push_back(worker.get());
      m_workers.push_back(std::move(worker));
    }
  }
  // Each start waits until its thread runs, a few milliseconds apiece on a
  // loaded machine, which an Open need not wait for. Stop joins the starter
  // before it takes the list, so every worker here outlives its start.
  std::lock_guard<std::mutex> lock(m_fillerLock);
  // Assigning to a thread object that is still joinable ends the program, so an earlier starter is
  // joined first.
  if (m_starter.joinable()) m_starter.join();
  m_starter = std::thread([this, starting = std::move(starting)] {
    for (PUQDelegate* worker : starting) {
      // Lets Stop cut the remaining starts short; a worker already started is ended through its
      // own kill event.
      if (m_stopBeside.load()) break;
      worker->BeginInvoke(-1, false);
    }
  });
}

// Ends a starter still waiting, so the delay counts from the latest call and one starter exists at
// a time.
void CRKEngineUpdateQueue::StartDelayStarter() {
  StopDelayStarter();
  m_delayStarter = std::make_unique<UQDelayStarter>(this);
  m_delayStarter->BeginInvoke(-1, false);
}

void CRKEngineUpdateQueue::StopDelayStarter() {
  if (!m_delayStarter) return;
  // Both waits are needed before the object goes: the thread still uses its kill event and the
  // queue pointer until it has really ended.
  m_delayStarter->KillAndWait(INFINITE);
  m_delayStarter->WaitForThreadEnd(INFINITE);
  m_delayStarter.reset();
}

bool CRKEngineUpdateQueue::DelayStarterEndedForTesting() const {
  return !m_delayStarter || m_delayStarter->AsynchResult().IsComplete();
}

// Destroys the workers whose threads have ended. Without waiting, those still running go back to
// the list for a later call; with it, the call lasts until the last one is gone.
void CRKEngineUpdateQueue::ReapLingeringWorkers(bool wait) {
  std::vector<std::unique_ptr<PUQDelegate>> lingering;
  {
    CSingleLock lock(&m_workersLock, TRUE);
    // The list is taken over whole, so the waits below run without the lock, which a worker still
    // needs for such calls as WorkerCountOf.
    lingering.swap(m_lingering);
  }
  for (std::unique_ptr<PUQDelegate>& worker : lingering) {
    if (worker->WaitForThreadEnd(wait ? INFINITE : 0)) {
      worker.reset();
      continue;
    }
    CSingleLock lock(&m_workersLock, TRUE);
    m_lingering.push_back(std::move(worker));
  }
}

size_t CRKEngineUpdateQueue::LingeringWorkersForTesting() {
  CSingleLock lock(&m_workersLock, TRUE);
  return m_lingering.size();
}

// ---- the reserve of free space

void GrowDatabaseFile__(CRKEngine5* engine) {
  CRKSQLite& db = engine->DB();
  DWORD reserved = 0;
  {
    CSQLiteTransaction transaction(&db, false, u"GrowDatabaseFile__", __LINE__);
    // Waits 100 ms at most for the transaction, so the import is not held up by another writer.
    if (!transaction.TryBeginTrans(100)) return;
    if (db.GetReservedSpace(reserved) != 0) return;
    if (!transaction.Commit()) return;
  }
  // The transaction has ended with its block above, so ReserveSpace below runs outside it.
  if (reserved >= kUQWGrowBelow) return;
  engine->Log()->AddInformal(u"Pre-allocating database space on disk.", 10, __LINE__, kUQWSource);
  db.ReserveSpace(kUQWGrowBy);
}

// ---- the delay starter

UQDelayStarter::UQDelayStarter(CRKEngineUpdateQueue* queue) : VXDelegate(u"UQDelayStarter"), m_queue(queue) {}

// Waits out the start-up delay on its kill event, then wakes the workers of all four types once.
// Anything but a time-out, such as StopDelayStarter's kill, ends it without a signal.
DWORD UQDelayStarter::Invoke() {
  if (WaitForSingleObject(KillEvent(), m_queue->WorkerWait(kUQWDelayMs)) != WAIT_TIMEOUT) return 0;
  for (const UQWQueue::EType type : {UQWQueue::eMetaWrite, UQWQueue::eMeta, UQWQueue::eRelMan, UQWQueue::eCore})
    m_queue->SignalQueue(type);
  return 0;
}

// ---- the workers' shared pieces

CRKEngineUpdateQueueWorkerBase::EWaitResult CRKEngineUpdateQueueWorkerBase::WaitForWork(DWORD timeoutMs) {
  const HANDLE handles[2] = {KillEvent(), WakeEvent()};
  const DWORD result = WaitForMultipleObjects(2, handles, FALSE, Queue()->WorkerWait(timeoutMs));
  if (result == WAIT_OBJECT_0 + 1) {
    // Reset before the work is looked up: a signal that arrives during the look-up sets the event
    // again and is not lost. Several signals before this point count as one.
    ResetEvent(WakeEvent());
    return eWaitWoken;
  }
  if (result == WAIT_TIMEOUT) return eWaitTimeout;
  return eWaitStop;
}

bool CRKEngineUpdateQueueWorkerBase::StopRequested() const {
  // A poll without waiting. Any result but a time-out means stop, a failed wait included.
  return WaitForSingleObject(KillEvent(), 0) != WAIT_TIMEOUT;
}

// Sleeps but ends at once on a stop. True means the full time has passed and the worker may go on;
// false means it has to leave. The time is not scaled by WorkerWait.
bool CRKEngineUpdateQueueWorkerBase::Rest(DWORD milliseconds) {
  return WaitForSingleObject(KillEvent(), milliseconds) == WAIT_TIMEOUT;
}

// Binds the calling thread to its own database instance for as long as the worker runs. It must be
// created on the worker's thread, because the thread id taken here is what the destructor signs
// off and removes.
CRKEngineUpdateQueueWorkerBase::SThreadScope::SThreadScope(CRKEngineUpdateQueue* queue_)
    : queue(queue_), threadId(GetCurrentThreadId()), pauseFree(queue_) {
  queue->Engine()->DB().GetInstance();
}

CRKEngineUpdateQueueWorkerBase::SThreadScope::~SThreadScope() {
  CRKEngine5* engine = queue->Engine();
  // The plug-ins are signed off while the thread still has its database instance, which goes last.
  if (engine->PlugInManager()) engine->PlugInManager()->SignOffThread(threadId);
  engine->DB().RemoveInstance(threadId);
}

// An option the engine does not know reads as 0, which for write-back means off.
__int64 CRKEngineUpdateQueueWorkerBase::IntOption(CRKEngine5* engine, int id) {
  const VXProperty* property = engine->VXPGetProperty(id);
  return property ? property->GetInt() : 0;
}

// Gives a value from the first bound up to, but not including, the second: RandomMs(0, 50) yields
// 0 to 49. The second must be greater, since equal bounds would divide by zero. The generator is
// per thread and needs no lock.
DWORD CRKEngineUpdateQueueWorkerBase::RandomMs(DWORD from, DWORD below) {
  thread_local std::minstd_rand random(std::random_device{}());
  return from + static_cast<DWORD>(random() % (below - from));
}

// Sets the record of this worker's type back to empty and restarts its clock. The record belongs
// to the type, not to the single worker.
void CRKEngineUpdateQueueWorkerBase::ResetOwnRecord() {
  const ULONGLONG now = Queue()->Engine()->GetTickCount64();
  Queue()->UpdateRecord(Type(), [now](CRKEngineUpdateQueue::STypeStats& r) {
    r = CRKEngineUpdateQueue::STypeStats{};
    r.since = now;
  });
}

// The flag is set before the event, so the wait that the event ends finds it. It tells a worker's
// own call for its next batch from a signal by others.
void CRKEngineUpdateQueueWorkerBase::WakeItself() {
  m_ownWake = true;
  SetEvent(WakeEvent());
}

// Reads and clears the flag in one step, so that it counts for a single wake.
bool CRKEngineUpdateQueueWorkerBase::TakeOwnWake() { return std::exchange(m_ownWake, false); }

CTZLLogfile* CRKEngineUpdateQueueWorkerBase::Log() const { return Queue()->Engine()->Log(); }

void CRKEngineUpdateQueueWorkerBase::LogPassException(int line) { Log()->AddCurrentException(line, kUQWSource); }

// Gives a batch back unprocessed, trying every 100 ms until the database accepts it or a stop is
// asked for.
void CRKEngineUpdateQueueWorkerBase::UnlockUntilDone(const std::vector<UQWEntry>& batch, UQWQueue::EType type) {
  // Left locked, the entries would wait for the next start and keep the
  // queue looking busy all session.
  while (!Queue()->UnlockBatch(batch, type))
    if (!Rest(100)) return;
}

// ---- metadata import

CRKEngineUpdateQueueDelegateMeta::CRKEngineUpdateQueueDelegateMeta(CRKEngineUpdateQueue* queue)
    : CRKEngineUpdateQueueWorkerBase(queue, CRKEngineUpdateQueue::eMeta, u"Engine.UPDQDelegate.Meta") {}

// Translates the number stored in the options into the name the import tool expects; a number
// without a row gives an empty name.
CString CRKEngineUpdateQueueDelegateMeta::CharSetName(__int64 option) {
  static const struct {
    __int64 value;
    const char16_t* name;
  } kTable[] = {{10, u"utf8"},          {100, u"Latin"},       {110, u"Latin2"},      {120, u"Cyrillic"},
                {130, u"Greek"},        {140, u"Turkish"},     {150, u"Hebrew"},      {160, u"Arabic"},
                {170, u"Baltic"},       {180, u"Vietnam"},     {190, u"Thai"},        {500, u"MacRoman"},
                {510, u"MacLatin2"},    {520, u"MacCyrillic"}, {530, u"MacGreek"},    {540, u"MacTurkish"},
                {550, u"MacRomanian"},  {560, u"MacIceland"},  {570, u"MacCroatian"}};
  for (const auto& row : kTable)
    if (row.value == option) return CString(row.name);
  return CString();
}

// Sets the bounds between which ImportBatch moves the batch size. A single import worker may go
// down to one file, several go down to two.
CRKEngineUpdateQueueDelegateMeta::SBatchLimits CRKEngineUpdateQueueDelegateMeta::BatchLimits(DWORD processors,
                                                                                              DWORD metaWorkers) {
  SBatchLimits limits{20, 2, processors <= 1 ? 10u : 20u};
  if (metaWorkers < 2) limits = {10, 1, processors <= 1 ? 10u : 20u};
  // A worker's first batch is small, and each after it grows by five: a
  // file's thumbnail waits for its import, so the thumbnail workers begin
  // only once a first batch is read and stored (a camera picture takes the
  // tool about 35 ms: a first batch of 20 kept them waiting most of a second).
  limits.start = std::min<DWORD>(5, limits.maximum);
  return limits;
}

// The import loop: wait, fetch a batch, import it, then wake itself if more is queued. An
// exception within a round is logged and the loop goes on; only a stop or a failed set-up ends the
// worker.
DWORD CRKEngineUpdateQueueDelegateMeta::Invoke() {
  UQWQueue* queue = Queue();
  CRKEngine5* engine = queue->Engine();
  try {
    SThreadScope scope(queue);
    const DWORD processors = queue->CPUCount();
    const SBatchLimits limits = BatchLimits(processors, queue->WorkerCountOf(UQWQueue::eMeta));
    DWORD batchSize = limits.start;
    DWORD timeout = kUQWIdleTimeout;
    bool signalled = false;
    // The names of the folders the reads ask in (the files' own, for their
    // sidecars; the driver's temporary folder), listed once while the
    // worker has imports to do instead of once per batch: a first catalogue
    // hands each worker a few files at a time. Given up once the queue is
    // empty, so an idle worker watches no folder.
    std::optional<plat::FolderNameScope> folderNames;
    for (;;) {
      const EWaitResult woke = WaitForWork(timeout);
      if (woke == eWaitStop) break;
      // Taken on every round, before any branch can leave it, so an old flag cannot pass for a
      // later wake.
      const bool ownWake = TakeOwnWake();
      try {
        if (woke == eWaitWoken) {
          signalled = true;
          // A signal wakes all import workers at once; the random pause of up to 49 ms keeps them
          // from asking the database together. A worker continuing its own run skips it.
          if (!ownWake && !Rest(RandomMs(0, 50))) break;
        }
        if (!queue->Enabled()) {
          timeout = signalled ? kUQWDisabledPollMs : kUQWIdleTimeout;
          continue;
        }
        std::vector<UQWEntry> batch;
        bool queueEmpty = false;
        // False covers two cases that queueEmpty tells apart: nothing left, or entries that cannot
        // be handed out just now. The latter is tried again after 200 ms.
        if (!queue->FetchNextBatch(batch, UQWQueue::eMeta, queueEmpty, batchSize, queue->WorkerCountOf(UQWQueue::eMeta))) {
          SetBusy(false);
          if (queueEmpty) {
            folderNames.reset();
            signalled = false;
            // With the queue empty only a signal can bring work, so the worker sleeps without a
            // time limit.
            timeout = INFINITE;
            // The small first batch matters only at the start. After the queue has run dry, the
            // next run begins at the maximum, or at half of it on a single processor.
            batchSize = processors <= 1 ? std::max<DWORD>(limits.minimum, limits.maximum / 2) : limits.maximum;
            // Folder relations are held back while imports are pending, so their worker is told
            // when the last one is fetched.
            queue->SignalQueue(UQWQueue::eRelMan);
          } else {
            timeout = 200;
          }
          continue;
        }
        SetBusy(true);
        engine->EQAdd(kUQWEventGroup, kUQWEventStarted, 0, 0, nullptr, nullptr, 0);
        // Set before the import, so a round that ends in an exception or without waking itself is
        // followed by another look after a second.
        timeout = 1000;
        const ULONGLONG began = engine->GetTickCount64();
        if (!folderNames) folderNames.emplace();
        // May change batchSize, which the next fetch then uses.
        ImportBatch(batch, batchSize, limits);
        GrowDatabaseFile__(engine);
        SetBusy(false);
        if (!queueEmpty) WakeItself();
        // The core work of the files just imported is free now.
        queue->SignalQueue(UQWQueue::eCore);
        if (!Rest(UQWYieldMs(queue))) break;
        UQWFeedStats(engine, u"engine.upq.meta.avg", u"engine.upq.meta.max", engine->GetTickCount64() - began);
        queue->Pause(0);
      } catch (...) {
        SetBusy(false);
        LogPassException(__LINE__);
      }
    }
  } catch (...) {
    LogPassException(__LINE__);
  }
  SetBusy(false);
  return 0;
}

// Imports one batch in two steps: reading with a borrowed tool and no transaction, then storing in
// a short transaction of its own. On each path the entries are released, unlocked for another try,
// or left for the next start when stopping. Finally it adapts the batch size to the time storing
// took.
void CRKEngineUpdateQueueDelegateMeta::ImportBatch(std::vector<UQWEntry>& batch, DWORD& batchSize,
                                                   const SBatchLimits& limits) {
  UQWQueue* queue = Queue();
  CRKEngine5* engine = queue->Engine();
  VXMetabase& metabase = engine->Metabase();
  std::vector<VXMetabase::SFileDef> files;
  std::vector<UINT> attributeFiles;
  for (const UQWEntry& entry : batch) {
    VXMetabase::SFileDef file;
    file.fileId = entry.oid;
    file.importFlags = ((entry.flags & kUQWMetaFlagMode1) ? 1u : 0u) | ((entry.flags & kUQWMetaFlagMode2) ? 2u : 0u);
    files.push_back(file);
    if (entry.flags & kUQWMetaFlagMode2) attributeFiles.push_back(entry.oid);
  }
  m_largestBatch = std::max<DWORD>(m_largestBatch.load(), static_cast<DWORD>(files.size()));
  std::vector<VXETWrapper::SETFileData> read;
  const DWORD kFlags = VXMetabase::eImportApplyTemplates | VXMetabase::eImportExtractOnly;
  bool readDone = false;
  {
    // The tool goes back as soon as its reply is parsed: another worker
    // reads with it while this one stores.
    std::unique_ptr<VXETWrapper> driver = queue->LendImportDriver([this] { return StopRequested(); });
    if (!driver) {
      // Stopping: the batch stays in the table for the next start; else
      // it is handed out again.
      if (!engine->ShuttingDown() && !StopRequested()) UnlockUntilDone(batch, UQWQueue::eMeta);
      return;
    }
    try {
      readDone = metabase.ImportFiles(files, kFlags, driver.get(), &read);
    } catch (...) {
      // The driver is returned on the exception path too; otherwise its place in the pool would be
      // lost until the next stop.
      queue->ReturnImportDriver(std::move(driver));
      throw;
    }
    queue->ReturnImportDriver(std::move(driver));
  }
  if (!readDone) {
    // A failed read is not retried through the queue.
    queue->ReleaseBatch(batch, UQWQueue::eMeta);
    return;
  }
  // Timing starts after the read, so a slow tool or large pictures do not shrink the batch; only
  // the time the database was occupied counts.
  const ULONGLONG readEnded = engine->GetTickCount64();
  // What was read is stored and the batch released in one transaction: a
  // shutdown, a crash or a busy database leaves the batch queued.
  bool released = false;
  if (!engine->ShuttingDown() && !StopRequested()) {
    CSQLiteTransaction transaction(&engine->DB(), false, u"CRKEngineUpdateQueueDelegateMeta::Invoke", __LINE__);
    if (transaction.BeginTrans()) {
      metabase.ImportFiles(read, kFlags);
      // Asked again because storing may have taken long. If a stop came or the release fails,
      // Commit is not reached and the stored data goes together with the release.
      if (!engine->ShuttingDown() && !StopRequested() && queue->ReleaseBatch(batch, UQWQueue::eMeta)) {
        if (!attributeFiles.empty()) engine->UpdateFileAttributes(attributeFiles, 3);
        released = transaction.Commit();
      }
    }
  }
  if (!released) {
    // Stopping: the batch stays in the table for the next start; else it
    // is handed out again.
    if (!engine->ShuttingDown() && !StopRequested()) UnlockUntilDone(batch, UQWQueue::eMeta);
  }
  const DWORD took = static_cast<DWORD>(engine->GetTickCount64() - readEnded);
  DWORD newSize = batchSize;
  // Shrinks only if storing took over two seconds and core work is waiting: 20 becomes 10, then 5,
  // then 2. Otherwise it grows by five up to the maximum, 5, 10, 15, 20, even after a slow batch,
  // as nobody is kept waiting.
  if (took >= 2001 && queue->Pending(UQWQueue::eCore)) {
    newSize = std::max(limits.minimum, batchSize / 2);
    if (newSize != batchSize)
      Log()->AddFormat(u"    Batch-Adjust (Meta): down to %lu with %lu ms", 10, __LINE__, kUQWSource, newSize, took);
  } else {
    newSize = std::min(limits.maximum, batchSize + 5);
    if (newSize != batchSize)
      Log()->AddFormat(u"    Batch-Adjust (Meta): up to %lu with %lu ms", 10, __LINE__, kUQWSource, newSize, took);
  }
  batchSize = newSize;
}

// ---- metadata write-back

CRKEngineUpdateQueueDelegateMetaWrite::CRKEngineUpdateQueueDelegateMetaWrite(CRKEngineUpdateQueue* queue)
    : CRKEngineUpdateQueueWorkerBase(queue, CRKEngineUpdateQueue::eMetaWrite, u"Engine.UPDQDelegate.MetaWrite") {}

// The write-back loop. Signals never start a pass directly, they only set the next wait; a pass
// runs when that wait ends without another signal. Pass returns the wait that follows it.
DWORD CRKEngineUpdateQueueDelegateMetaWrite::Invoke() {
  UQWQueue* queue = Queue();
  CRKEngine5* engine = queue->Engine();
  try {
    SThreadScope scope(queue);
    ResetOwnRecord();
    DWORD timeout = INFINITE;
    ULONGLONG lastRun = 0;
    DWORD postpone = 0;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(m_timeoutsLock);
        // Each wait chosen is recorded for TimeoutsForTesting, under a lock because that is called
        // from another thread.
        m_timeouts.push_back(timeout);
      }
      const EWaitResult woke = WaitForWork(timeout);
      if (woke == eWaitStop) break;
      try {
        const ULONGLONG now = engine->GetTickCount64();
        if (woke == eWaitWoken) {
          // A pass starts only after a quiet period.
          if (now - lastRun < kUQWWriteBackQuietMs) {
            timeout = kUQWWriteBackSoonMs;
            lastRun = now;
          } else {
            timeout = kUQWWriteBackLaterMs;
          }
          continue;
        }
        if (queue->Enabled() && queue->WorkerUIIdleTime() < kUQWWriteBackIdleMs) {
          // On the sixth time-out in such a series the counter is cleared and the pass runs
          // although the user is still active.
          if (postpone < kUQWWriteBackPostpones) {
            ++postpone;
            ++m_postponed;
            timeout = kUQWWriteBackQuietMs;
            continue;
          }
          postpone = 0;
        }
        // The time-out is kept, so a disabled queue is looked at again after the same interval.
        if (!queue->Enabled()) continue;
        lastRun = now;
        timeout = Pass();
      } catch (...) {
        SetBusy(false);
        queue->SetRecordBusy(UQWQueue::eMetaWrite, false);
        LogPassException(__LINE__);
      }
    }
  } catch (...) {
    LogPassException(__LINE__);
  }
  SetBusy(false);
  queue->SetRecordBusy(UQWQueue::eMetaWrite, false);
  return 0;
}

// Writes back all files with pending changes in batches and returns how long to wait for the next
// pass: INFINITE when nothing is left to retry, otherwise a retry delay.
DWORD CRKEngineUpdateQueueDelegateMetaWrite::Pass() {
  UQWQueue* queue = Queue();
  CRKEngine5* engine = queue->Engine();
  VXMetabase& metabase = engine->Metabase();
  ++m_passes;
  const ULONGLONG passBegan = engine->GetTickCount64();
  queue->UpdateRecord(UQWQueue::eMetaWrite, [](UQWQueue::STypeStats& r) { r.total = 0; });
  std::vector<unsigned int> ids;
  {
    CRKSQLite::CStatement statement(&engine->DB());
    // Collects the files with flagged tags or waiting write-back rows in the language of the
    // store. The descending order pairs with taking ids from the back below: the lowest id is
    // written first, without moving the rest of the list.
    if (statement.Prepare(u"SELECT DISTINCT oid FROM md_tag_data WHERE flags & (1|2|4) AND IFNULL(lang,'') = ?1 "
                          u"UNION SELECT DISTINCT oid FROM md_tag_data_wb WHERE IFNULL(lang,'') = ?1 ORDER BY oid "
                          u"DESC") == 0 &&
        statement.BindString(1, metabase.LangID().GetString()) == 0)
      statement.ExecuteAndFetch(ids);
  }
  if (ids.empty()) {
    ResetOwnRecord();
    return INFINITE;
  }
  engine->EQAdd(kUQWEventGroup, kUQWEventStarted, 0, 0, nullptr, nullptr, 0);
  const DWORD total = static_cast<DWORD>(ids.size());
  // The record's total was set to zero above, before the query; the real number and a fresh
  // measuring window go in together here.
  queue->UpdateRecord(UQWQueue::eMetaWrite, [&](UQWQueue::STypeStats& r) {
    r.total = total;
    r.processed = std::min(r.processed, total);
    r.since = engine->GetTickCount64();
    r.windowCount = 0;
  });
  LONG batchSize = 5;
  ULONGLONG lastBatchMs = 0;
  DWORD handed = 0;
  DWORD lastBatchCount = 0;
  std::vector<UINT> failed;
  while (!ids.empty()) {
    if (StopRequested()) break;
    if (!queue->Enabled()) {
      bool enabled = false;
      // Waits about five seconds, 51 checks 100 ms apart, for a disabled queue to be enabled again
      // before giving up the pass. A stop ends the wait at once.
      for (int check = 0; check < 51 && !enabled; ++check) {
        if (!Rest(100)) break;
        enabled = queue->Enabled();
      }
      if (!enabled) break;
    }
    SetBusy(true);
    queue->SetRecordBusy(UQWQueue::eMetaWrite, true);
    const bool verbose = Log()->GetLogLevel() >= 50;
    // The size is adjusted before each batch. As lastBatchMs starts at zero, the first batch holds
    // 10 files, not 5, and the next 15 if it was quick; after a batch of 2500 ms the size drops by
    // five, but never below one.
    if (lastBatchMs <= kUQWSlowBatchMs) {
      batchSize += 5;
      if (verbose) Log()->AddFormat(u"WriteBack: increase batch size to %ld", 2, __LINE__, kUQWSource, batchSize);
    } else {
      batchSize = std::max<LONG>(1, batchSize - 5);
      if (verbose) Log()->AddFormat(u"WriteBack: decrease batch size to %ld", 2, __LINE__, kUQWSource, batchSize);
    }
    std::vector<VXMetabase::SFileDef> files;
    while (!ids.empty() && static_cast<LONG>(files.size()) < batchSize) {
      const UINT id = ids.back();
      ids.pop_back();
      VXETWrapper::SFileNamePair names;
      // A file without a usable name now is put aside for the retry and takes no place in the
      // batch.
      if (metabase.GetWriteBackFileName(id, names, false)) {
        VXMetabase::SFileDef file;
        file.fileId = id;
        files.push_back(file);
      } else {
        failed.push_back(id);
      }
    }
    // None of the ids taken could be written. The next round goes on with the remaining ones.
    if (files.empty()) continue;
    const ULONGLONG began = engine->GetTickCount64();
    metabase.WriteBack(files, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const ULONGLONG now = engine->GetTickCount64();
    lastBatchMs = now - began;
    // WriteBack reports through each file's status; files that were offline join the ones to be
    // retried.
    for (const VXMetabase::SFileDef& file : files)
      if (file.status == VXMetabase::eWBOffline) failed.push_back(file.fileId);
    const DWORD size = static_cast<DWORD>(files.size());
    handed += size;
    lastBatchCount = size;
    queue->UpdateRecord(UQWQueue::eMetaWrite, [&](UQWQueue::STypeStats& r) {
      r.processed = std::min(r.total, r.processed + size);
      r.windowCount += size;
      const ULONGLONG spent = now - r.since;
      // Average time per file in the current window times the files left: 9000 ms for 30 files
      // with 70 to go gives 300 * 70 = 21000 ms. The divisor is at least 1, and processed is
      // capped at total above, so the subtraction cannot go below zero.
      r.remainingMs = static_cast<DWORD>(spent / std::max<ULONGLONG>(1, r.windowCount) * (r.total - r.processed));
      if (spent > kUQWWriteBackWindowMs) {
        r.since = now;
        r.windowCount = 0;
      }
    });
  }
  Log()->AddFormat(u"UPDQDelegate: %lu ms for %lu files. %lu files left.", 10, __LINE__, kUQWSource,
                   static_cast<DWORD>(engine->GetTickCount64() - passBegan), handed, static_cast<DWORD>(ids.size()));
  SetBusy(false);
  queue->SetRecordBusy(UQWQueue::eMetaWrite, false);
  // The pass was broken off by a stop or a disabled queue. The ids left over are still marked in
  // the database, and the query of the next pass finds them again.
  if (!ids.empty()) return INFINITE;
  ResetOwnRecord();
  if (failed.empty()) return INFINITE;
  // Files that could not be written are tried again after a while; longer
  // when the whole last batch failed.
  return failed.size() == lastBatchCount ? kUQWWriteBackRetryAllMs : kUQWWriteBackRetryMs;
}

std::vector<DWORD> CRKEngineUpdateQueueDelegateMetaWrite::TimeoutsForTesting() const {
  std::lock_guard<std::mutex> lock(m_timeoutsLock);
  return m_timeouts;
}

// ---- folder relations

CRKEngineUpdateQueueDelegateRelMan::CRKEngineUpdateQueueDelegateRelMan(CRKEngineUpdateQueue* queue)
    : CRKEngineUpdateQueueWorkerBase(queue, CRKEngineUpdateQueue::eRelMan, u"Engine.UPDQDelegate.RelMan") {}

// Drops an entry only if it equals the one kept just before it in folder and flags, so the order
// stays and repeats further apart remain. Folder 7 without, without, with and again without the
// subfolder flag becomes three entries.
std::vector<UQWEntry> CRKEngineUpdateQueueDelegateRelMan::Reduce(const std::vector<UQWEntry>& batch) {
  if (batch.size() <= 1) return batch;
  std::vector<UQWEntry> reduced;
  for (const UQWEntry& entry : batch)
    if (reduced.empty() || reduced.back().oid != entry.oid || reduced.back().flags != entry.flags)
      reduced.push_back(entry);
  return reduced;
}

// The folder-relation loop: fetches up to five entries, updates each distinct folder and releases
// the batch. It sleeps without limit until signalled, unless the queue is disabled or its work is
// held back.
DWORD CRKEngineUpdateQueueDelegateRelMan::Invoke() {
  UQWQueue* queue = Queue();
  CRKEngine5* engine = queue->Engine();
  try {
    SThreadScope scope(queue);
    ResetOwnRecord();
    DWORD timeout = INFINITE;
    for (;;) {
      if (WaitForWork(timeout) == eWaitStop) break;
      try {
        // Enabling the queue wakes only the import workers: a disabled
        // queue is looked at again after a bounded wait.
        if (!queue->Enabled()) {
          timeout = kUQWRelManPollMs;
          continue;
        }
        // Set back on each round, so the one-second polling ends as soon as the queue is enabled
        // and its entries are no longer held back.
        timeout = INFINITE;
        SetBusy(false);
        std::vector<UQWEntry> fetched;
        bool queueEmpty = false;
        if (!queue->FetchNextBatch(fetched, UQWQueue::eRelMan, queueEmpty, kUQWRelManBatch)) {
          SetBusy(false);
          if (queueEmpty) {
            ResetOwnRecord();
            // With the relations done, the core workers are told to look for work again.
            if (queue->Enabled()) queue->SignalQueue(UQWQueue::eCore);
          } else {
            // Held back (imports pending, write-back running): looked at again soon.
            timeout = kUQWRelManPollMs;
          }
          continue;
        }
        SetBusy(true);
        engine->EQAdd(kUQWEventGroup, kUQWEventStarted, 0, 0, nullptr, nullptr, 0);
        const ULONGLONG began = engine->GetTickCount64();
        const std::vector<UQWEntry> batch = Reduce(fetched);
        // This inner block catches a failing update so that the release below is still reached;
        // otherwise the batch would stay handed out.
        try {
          for (const UQWEntry& entry : batch) {
            if (engine->ShuttingDown()) break;
            engine->RelationManager().UpdateFolder(entry.oid, (entry.flags & kUQWRelManSubfolders) != 0, true,
                                                   nullptr, 0);
            ++m_folderUpdates;
          }
          if (!engine->ShuttingDown()) {
            const DWORD size = static_cast<DWORD>(batch.size());
            const ULONGLONG now = engine->GetTickCount64();
            // Works as the write-back estimate does, but also adds up the time spent, which here
            // covers only the updates and not the waits between batches.
            queue->UpdateRecord(UQWQueue::eRelMan, [&](UQWQueue::STypeStats& r) {
              r.elapsedMs += static_cast<DWORD>(now - began);
              r.processed = std::min(r.total, r.processed + size);
              r.windowCount += size;
              const ULONGLONG spent = now - r.since;
              r.remainingMs = static_cast<DWORD>(spent / std::max<ULONGLONG>(1, r.windowCount) * (r.total - r.processed));
              if (spent > kUQWWriteBackWindowMs || spent > 0xFFFFFFFFull) {
                r.since = now;
                r.windowCount = 0;
              }
            });
          }
        } catch (...) {
          LogPassException(__LINE__);
        }
        // The entries dropped from the reduced list asked for the same work:
        // released with it, they do not stay handed out for the session.
        queue->ReleaseBatch(fetched, UQWQueue::eRelMan);
        queue->Pause(0);
        // More entries are waiting, so the next wait returns at once instead of sleeping without
        // limit.
        if (!queueEmpty) SetEvent(WakeEvent());
        UQWFeedStats(engine, u"engine.upq.relman.avg", u"engine.upq.relman.max", engine->GetTickCount64() - began);
        SetBusy(false);
      } catch (...) {
        SetBusy(false);
        LogPassException(__LINE__);
      }
    }
  } catch (...) {
    LogPassException(__LINE__);
  }
  SetBusy(false);
  return 0;
}
