#pragma once
// CFilterContainerWndDelegate: the worker thread of one filter container
// ("CFilterContainerWndDelegate"). It runs the checked filter sets as a
// chain, each set on the files the sets before it matched, and posts
// "CFilterContainerWndDelegateMsg" to the container's window when the run
// has ended.
//
// What always holds:
// - Start takes deep copies of the sets (each copy keeps its set's ID) and
//   of the originals and the scope; the worker runs only its copies, so the
//   container's forms may keep writing into the active query and another
//   panel may delete or reload a saved set while a run goes on.
// - Every run has a number, carried in bits 1 and up of the end message's
//   wParam (bit 0: success); lParam is the run's duration in milliseconds.
//   The container takes a result with TakeResult for the number of the run
//   it started last: the end message of a replaced run finds nothing.
// - The result crosses threads once: the worker publishes it under the lock
//   as its last step, TakeResult moves it out under the same lock.
// - A failed, cancelled or interrupted run has no result: TakeResult gives
//   false, never the result of an earlier run or a partial one.
// - The cancel flag is atomic: the window's thread sets it, the worker and
//   the connection's progress handler read it.
//
// - One thread serves the container's runs, one after the other, and keeps
//   its database connection between them; both go when the worker is
//   destroyed (the connection sooner when the database closes).
//
// Error rule: Start gives 0 when the thread cannot be started (logged);
// failures inside the run end it without a result, never with an exception.
#include <atomic>
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "engine/query/RKQueryBase.h"
#include "win32/AfxMt.h"
#include "win32/Message.h"
#include "win32/WinTypes.h"

class CRKEngine5;
class CRKQuery;

class CFilterContainerWndDelegate : public VXDelegate {
 public:
  typedef CRKQueryBase::CResultSet CResultSet;

  // Virtual-machine steps between calls of the progress handler.
  static constexpr int kProgressSteps = 2000;
  // The progress handler looks at the thread's queue at most this often.
  static constexpr DWORD kQueuePeekIntervalMs = 2000;

  explicit CFilterContainerWndDelegate(CRKEngine5* engine);
  // Cancels a running chain and waits for the thread's end; the engine
  // outlives the worker.
  ~CFilterContainerWndDelegate() override;

  // Stops a running chain and waits for it, then hands the worker's thread
  // (started by the first run) a chain over copies of the sets, the
  // originals and the scope (null: the query's own rule). The end message
  // goes to window. The run's number, 0 when it could not
  // be started.
  ULONG Start(const std::vector<const CRKQuery*>& sets, const CBitVector* originals, const CBitVector* scope,
              HWND window);
  // Asks the running chain to stop; the running statement is interrupted.
  void Cancel();
  bool IsCancelRequested() const { return m_cancel.load(); }

  // 0 to 100 per set, averaged over the sets of the run.
  int GetProgress();

  // The result of run `run` once it has ended with success: moved out, so
  // that a second call gives false. False for an older run, a run still
  // going, a failed or cancelled one.
  bool TakeResult(ULONG run, CResultSet& result);
  // The number of the last run started (0 before any).
  ULONG LastRun();

  // The two halves of the end message's wParam.
  static WPARAM MakeEndWParam(ULONG run, bool success) { return (static_cast<WPARAM>(run) << 1) | (success ? 1 : 0); }
  static ULONG RunOfEndWParam(WPARAM wParam) { return static_cast<ULONG>(wParam >> 1); }
  static bool SuccessOfEndWParam(WPARAM wParam) { return (wParam & 1) != 0; }

  DWORD Invoke() override;
  void EndInvoke() override;

  // Holds the next run before its set `index` runs (that set already
  // current) until ReleaseForTesting or a stop; IsHeldForTesting tells that
  // it waits. While held, the current set reports ownPercent as its own
  // progress when that is 0 or more.
  void HoldBeforeSetForTesting(size_t index, int ownPercent = -1);
  bool IsHeldForTesting() const { return m_heldForTesting.load(); }
  void ReleaseForTesting();

 private:
  void OnThreadEnd() override;
  static int ProgressHandler(DWORD_PTR self);
  bool RunChain(CResultSet& result);
  bool RunOneSet(size_t index, CBitVector& originals, CBitVector& scope, CResultSet& result, bool& ended);
  void NarrowForNextSet(const CResultSet& matched, CBitVector& originals, CBitVector& scope);
  bool LaterSetHasEnabled(size_t index) const;
  void WaitWhileHeld(size_t index);
  void Publish(bool success, CResultSet&& result);

  CRKEngine5* m_engine;
  HWND m_window = nullptr;
  // The run's own copies; replaced by Start only after the thread ended,
  // released by the thread as its last step.
  std::vector<std::unique_ptr<CRKQuery>> m_sets;
  CBitVector m_originals;
  CBitVector m_scope;
  bool m_hasOriginals = false;
  bool m_hasScope = false;
  std::atomic<bool> m_cancel{false};
  ULONGLONG m_lastPeek = 0;

  // Guards what follows.
  VXCriticalSection m_lock;
  ULONG m_run = 0;
  ULONG m_endedRun = 0;
  const CRKQuery* m_current = nullptr;
  int m_done = 0;
  size_t m_setCount = 0;
  bool m_success = false;
  bool m_resultValid = false;
  CResultSet m_result;
  ULONGLONG m_startTick = 0;

  std::atomic<bool> m_holdForTesting{false};
  std::atomic<bool> m_heldForTesting{false};
  size_t m_holdIndexForTesting = 0;
  std::atomic<int> m_heldPercentForTesting{-1};
  CEvent m_releaseForTesting{FALSE, TRUE};
};
