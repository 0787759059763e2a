#pragma once
// VXFileWndPreloader: the file window's thumbnail worker. The window hands
// it the ids of the files just before and after its visible rows, nearest
// first, with the thumbnail size; the worker
// ("VXFileWndPreloaderDelegate") has the engine's thumbnail cache prepare
// them ten at a time, so that they are there when their rows are painted.
// It never reports back: a thumbnail still missing at paint time is the
// window's to fetch.
//
// Threads: SetQueue runs on the user-interface thread, Invoke on the
// worker. The queue and the size travel together under m_lock, so the
// worker always fetches a batch at the size it was queued with; the
// prefetch and the pause after a failed one run outside the lock, so a
// SetQueue never waits for either. The newest SetQueue replaces whatever
// was still queued.
//
// A batch the cache refuses is offered again after 200 ms ahead of the
// rest; after five refused passes it is dropped (logged), so one file the
// cache cannot read never blocks the files behind it.
//
// Error rule: an exception in SetQueue is logged and SetQueue answers
// false; one in the worker loop is logged and ends the worker, which
// still releases its database connection.
#include <functional>
#include <vector>

#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "win32/Geometry.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class VXFileWndPreloader : public VXDelegate {
 public:
  static constexpr size_t kBatchSize = 10;
  static constexpr DWORD kRetryPauseMs = 200;
  static constexpr int kMaxFailedPasses = 5;
  // The cache's answer for one batch at a size.
  using PrefetchFn = std::function<bool(const std::vector<UINT>& ids, const CSize& size)>;

  // Prefetches through the engine's thumbnail cache (flags 1: the
  // relation's thumbnail) and releases the worker's connection of the
  // engine's database when it ends.
  explicit VXFileWndPreloader(CRKEngine5* engine);
  // Any other fetch; no connection to release.
  explicit VXFileWndPreloader(PrefetchFn prefetch);
  // Stops the worker and waits for its thread.
  ~VXFileWndPreloader() override;

  // The thumbnail size for the next SetQueue.
  void SetSize(const CSize& size);
  // Replaces the queue with ids, fetched in their order at the size last set.
  bool SetQueue(const std::vector<UINT>& ids);
  // Starts the worker below normal priority; false when it did not start.
  bool Start();
  // Stops the worker and waits for it without limit.
  void Stop();

  DWORD Invoke() override;

  // What is still queued (tests).
  size_t QueuedForTesting();
  // A longer pause after a refused batch shows that nothing waits for it.
  void SetRetryPauseForTesting(DWORD ms) { m_retryPauseMs = ms; }

 private:
  // Waits for work or the stop; false when the loop should end.
  bool WaitForWork();
  // The next batch and its size, taken from the queue's front.
  bool TakeBatch(std::vector<UINT>& batch, CSize& size, int& failedPasses, unsigned& generation);
  // A refused batch goes back in front of what was queued since, unless a
  // newer SetQueue replaced the queue meanwhile or it failed too often.
  void PutBack(const std::vector<UINT>& batch, int failedPasses, unsigned generation);
  void ClearEventIfIdle();

  CRKEngine5* m_engine = nullptr;
  PrefetchFn m_prefetch;
  DWORD m_retryPauseMs = kRetryPauseMs;  // set before the worker starts
  HANDLE m_evWork;  // manual reset: set while the queue holds work
  VXCriticalSection m_lock;
  // ---- under m_lock
  std::vector<UINT> m_queue;
  CSize m_size{0, 0};        // the size the window set for its next queue
  CSize m_queueSize{0, 0};   // the size of what is queued
  unsigned m_generation = 0;  // counts SetQueue calls
  int m_frontFailures = 0;    // refused passes of the batch at the front
};
