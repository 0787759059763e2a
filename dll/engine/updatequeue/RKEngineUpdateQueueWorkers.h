#pragma once
// The update queue's workers: one object per thread, each serving one kind
// of work, woken by the queue and ended by its Stop; and the delay starter
// that wakes them once after start-up.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "base/BitVector.h"
#include "base/VXDelegate.h"
#include "engine/RKEngineExport.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CTZLLogfile;
class VXETWrapper;
class VXPIP;

// Wakes the workers once, 15 s after the queue started, unless stopped first.
class RKENGINE_API UQDelayStarter : public VXDelegate {
 public:
  explicit UQDelayStarter(CRKEngineUpdateQueue* queue);
  DWORD Invoke() override;

 private:
  CRKEngineUpdateQueue* m_queue;
};

// The workers' shared loop pieces.
class RKENGINE_API CRKEngineUpdateQueueWorkerBase : public CRKEngineUpdateQueue::PUQDelegate {
 public:
  using PUQDelegate::PUQDelegate;
  // An engine option's number (0 when there is none).
  static __int64 IntOption(CRKEngine5* engine, int id);

 protected:
  enum EWaitResult { eWaitStop, eWaitWoken, eWaitTimeout };
  // Waits on the stop event and the wake event; a wake event that ended the
  // wait is reset. The time-out is the queue's worker wait of it.
  EWaitResult WaitForWork(DWORD timeoutMs);
  // The stop event, tested without waiting.
  bool StopRequested() const;
  // Sleeps the queue's worker wait of the milliseconds, or until stopped.
  bool Rest(DWORD milliseconds);
  // Registers the thread's connection instance; at the end removes it and
  // signs the thread's plug-in instances off. The worker's own writes set
  // no pause of its queue meanwhile.
  struct SThreadScope {
    explicit SThreadScope(CRKEngineUpdateQueue* queue);
    ~SThreadScope();
    CRKEngineUpdateQueue* queue;
    DWORD threadId;
    CRKEngineUpdateQueue::CPauseFreeThread pauseFree;
  };
  // Logs an exception of one pass with the source name of the queue.
  void LogPassException(int line);
  CTZLLogfile* Log() const;
  // A random number of milliseconds from the first to below the second.
  static DWORD RandomMs(DWORD from, DWORD below);
  // The worker's own statistics record starts again from now.
  void ResetOwnRecord();
  // Unlocks the batch, retried until it succeeds or the worker is stopped.
  void UnlockUntilDone(const std::vector<CRKEngineUpdateQueue::SEntry>& batch, CRKEngineUpdateQueue::EType type);
  // Sets the worker's own wake event to go on with the next batch. The
  // random sleep after a wake spreads workers woken together; a worker that
  // woke itself skips it (TakeOwnWake, which also forgets the wake).
  void WakeItself();
  bool TakeOwnWake();

 private:
  bool m_ownWake = false;  // the worker's thread alone
};

// Reads the metadata of queued files through the ExifTool processes the queue's import workers share.
class RKENGINE_API CRKEngineUpdateQueueDelegateMeta : public CRKEngineUpdateQueueWorkerBase {
 public:
  explicit CRKEngineUpdateQueueDelegateMeta(CRKEngineUpdateQueue* queue);
  DWORD Invoke() override;
  // The ExifTool character-set name of an engine option value (empty: none).
  static CString CharSetName(__int64 option);
  // The batch limits and the starting size for the processors and workers.
  struct SBatchLimits {
    DWORD maximum;
    DWORD minimum;
    DWORD start;
  };
  static SBatchLimits BatchLimits(DWORD processors, DWORD metaWorkers);
  // The largest batch handed to ImportFiles so far.
  DWORD LargestBatchForTesting() const { return m_largestBatch.load(); }

 private:
  // One batch: read with a tool of the queue's, then store and release in one transaction.
  void ImportBatch(std::vector<CRKEngineUpdateQueue::SEntry>& batch, DWORD& batchSize, const SBatchLimits& limits);
  std::atomic<DWORD> m_largestBatch{0};
};

// Writes changed metadata back into files after a quiet period.
class RKENGINE_API CRKEngineUpdateQueueDelegateMetaWrite : public CRKEngineUpdateQueueWorkerBase {
 public:
  explicit CRKEngineUpdateQueueDelegateMetaWrite(CRKEngineUpdateQueue* queue);
  DWORD Invoke() override;
  // Passes run and times a pass was put off, for tests.
  DWORD PassesForTesting() const { return m_passes.load(); }
  DWORD PostponedForTesting() const { return m_postponed.load(); }
  // The time-outs the worker waited with, in order.
  std::vector<DWORD> TimeoutsForTesting() const;

 private:
  // One pass over the files with pending metadata; the time-out to wait with next.
  DWORD Pass();
  std::atomic<DWORD> m_passes{0};
  std::atomic<DWORD> m_postponed{0};
  mutable std::mutex m_timeoutsLock;
  std::vector<DWORD> m_timeouts;
};

// Updates the file relations of queued folders.
class RKENGINE_API CRKEngineUpdateQueueDelegateRelMan : public CRKEngineUpdateQueueWorkerBase {
 public:
  explicit CRKEngineUpdateQueueDelegateRelMan(CRKEngineUpdateQueue* queue);
  DWORD Invoke() override;
  // Consecutive entries of the same folder and flags become one.
  static std::vector<CRKEngineUpdateQueue::SEntry> Reduce(const std::vector<CRKEngineUpdateQueue::SEntry>& batch);
  DWORD FolderUpdatesForTesting() const { return m_folderUpdates.load(); }

 private:
  std::atomic<DWORD> m_folderUpdates{0};
};

// Brings files up to date: record, checksum, duplicates, thumbnail.
class RKENGINE_API CRKEngineUpdateQueueDelegateCore : public CRKEngineUpdateQueueWorkerBase {
 public:
  // Result flags: thumbnail made; visual-query data made; other files share the checksum.
  enum : DWORD { eResultThumb = 0x1, eResultVisualQuery = 0x4, eResultDuplicates = 0x8 };
  struct SCoreResult;

  explicit CRKEngineUpdateQueueDelegateCore(CRKEngineUpdateQueue* queue);
  ~CRKEngineUpdateQueueDelegateCore() override;
  DWORD Invoke() override;

 private:
  struct SState;
  // What became of an entry in the per-file steps.
  enum EOutcome {
    eOutcomeResult,   // processed: its result is stored
    eOutcomeRetry,    // no record yet: unlocked and handed out again
    eOutcomeOffline,  // its medium is not on line: kept, handed out after the next start
    eOutcomeGone,     // the file left a present medium: its entries were removed
  };
  EOutcome ProcessFile(SState& state, CRKEngineUpdateQueue::SEntry& entry, SCoreResult& result);
  // The thumbnail of the loaded picture into the result.
  void MakeThumbnail(SState& state, const CRKEngineUpdateQueue::SEntry& entry, VXPIP& image, SCoreResult& result);
  // Logs a file whose result marks it unreadable: an error the first time.
  void SayUnreadable(const SCoreResult& result);
  // Stores the results in one transaction and releases what is done; the
  // entries to retry are unlocked.
  void StoreBatch(SState& state, const std::vector<CRKEngineUpdateQueue::SEntry>& batch,
                  std::vector<SCoreResult>& results, const std::vector<CRKEngineUpdateQueue::SEntry>& retry,
                  ULONGLONG fetched, ULONGLONG processed, bool queueEmpty);
};
