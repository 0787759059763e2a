#pragma once
// CRKCollectionTreeCtrlDelegate: the collection tree's count loader, a
// worker ("CRKCollectionTreeCtrlDelegate") that brings the collections the
// tree asks about up to date in the engine, one at a time, the most recent
// request first, and tells the tree's window each one that is done with the
// registered message "CRKCollectionTreeCtrlDelegateMsg" (wParam 0, lParam
// the collection id). The window reads the counts on its own thread.
//
// Requests: a request for an id already queued is dropped. Requests made
// before the database is ready (the predicate given at construction: the
// main frame opened it completely) are queued without waking the worker;
// Wake, or the next request once it is ready, starts it on them.
//
// A collection the engine cannot bring up to date is asked again after a
// pause that grows from kFirstRetryPause, doubling up to kLastRetryPause,
// while the other requests go first; after kMaxFailures failures it is
// given up, named once in the program's log, and no longer taken, until
// ForgetGivenUp (the tree's next load) lets it be asked for again.
//
// Threads: Enqueue, Wake, ForgetGivenUp and the destructor on the window's
// thread, which alone asks the readiness predicate; the worker touches only
// the queue (under its lock) and the engine's collection manager, and posts
// to the window without touching it. A request taken while the database is
// closed is dropped, not counted as a failure. The queue event is set while there is work; the worker resets it only
// under the lock, when nothing queued may be taken now, so a request made
// in between is never lost. When killed, the worker releases its thread's
// database connection. The destructor kills the worker and waits for it.
//
// Error rule: nothing throws; an exception in a round is logged and the
// worker goes on, a failure counts as one of the collection's failures.
#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "win32/AfxMt.h"
#include "win32/WinTypes.h"

class CRKEngine5;

class CRKCollectionTreeCtrlDelegate : public VXDelegate {
 public:
  static constexpr DWORD kFirstRetryPause = 50;
  static constexpr DWORD kLastRetryPause = 10000;
  static constexpr int kMaxFailures = 10;

  CRKCollectionTreeCtrlDelegate(HWND hWnd, CRKEngine5* pEngine, std::function<bool()> databaseReady);
  ~CRKCollectionTreeCtrlDelegate() override;

  // The registered message of the reports.
  static UINT Message();
  // The pause before the next try of a collection that failed that often.
  static DWORD RetryPause(int nFailures, DWORD dwFirst = kFirstRetryPause, DWORD dwLast = kLastRetryPause);

  void Enqueue(int nCollectionId);
  // Starts the worker on what was queued before the database was ready.
  void Wake();
  void ForgetGivenUp();

  DWORD Invoke() override;

  // Tests only: shorter pauses between the tries of a failed collection.
  void SetRetryPausesForTesting(DWORD dwFirst, DWORD dwLast);
  // Nothing is queued and the worker waits for a request without a time limit.
  bool IsIdleForTesting();
  size_t QueuedForTesting();
  int RoundsForTesting() const { return m_nRounds; }

 private:
  struct SRetry {
    int Failures = 0;
    ULONGLONG Due = 0;
  };
  bool DatabaseReady() const;
  // The newest request that may be taken now, out of the queue; false when
  // none may (the event reset, and the wait until the first retry is due).
  bool Take(int& nCollectionId, DWORD& dwWait);
  bool Recalc(int nCollectionId);
  void Served(int nCollectionId);
  void Failed(int nCollectionId);
  void LogGivenUp(int nCollectionId);

  HWND m_hWnd;
  CRKEngine5* m_pEngine;
  std::function<bool()> m_databaseReady;
  VXCriticalSection m_lock;
  CEvent m_evQueue{FALSE, TRUE};
  std::vector<int> m_queue;  // oldest first
  std::map<int, SRetry> m_retries;
  std::set<int> m_givenUp;
  std::set<int> m_logged;  // worker only
  DWORD m_dwFirstPause = kFirstRetryPause;
  DWORD m_dwLastPause = kLastRetryPause;
  bool m_bWaitingIdle = false;
  std::atomic<int> m_nRounds{0};
};
