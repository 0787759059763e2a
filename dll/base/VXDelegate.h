#pragma once
// Named worker threads: a subclass puts its work into Invoke, the owner
// starts it with BeginInvoke, waits on the returned VXAsyncResult and stops
// it with Kill, KillAndWait or (from a window's thread) MsgKillAndWait.
// A delegate that keeps its thread (SetKeepThread) runs every Invoke on one
// thread that waits between runs, so that what the thread builds up for
// itself (its database connection) serves the next run too.
// The library also keeps the process-wide table of thread names.
#include <atomic>

#include "base/RKLibExport.h"
#include "base/VXCriticalSection.h"
#include "win32/Afx.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class VXDelegate;
class VXEvent;
class VXEventQueue;

class RKLIB_API VXAsyncResult : public CObject {
 public:
  explicit VXAsyncResult(VXDelegate* pDelegate);
  ~VXAsyncResult() override;
  VXAsyncResult(const VXAsyncResult&) = delete;
  VXAsyncResult& operator=(const VXAsyncResult&) = delete;

  bool IsComplete() const;
  bool Wait(DWORD dwMilliseconds) const;
  // The manual-reset completion event.
  HANDLE Event() const { return m_hEvent; }
  VXDelegate* Delegate() const { return m_pDelegate; }

 protected:
  friend class VXDelegate;
  void SetComplete(bool bComplete);

 private:
  HANDLE m_hEvent;
  VXDelegate* m_pDelegate;
};

class RKLIB_API VXDelegate : public CObject {
 public:
  // How long BeginInvoke waits for the worker to start, by default.
  static constexpr DWORD kDefaultStartTimeout = 30000;

  explicit VXDelegate(const CString& strName = CString());
  // Neither stops nor waits for a worker: the owner stops it first.
  ~VXDelegate() override;
  VXDelegate(const VXDelegate&) = delete;
  VXDelegate& operator=(const VXDelegate&) = delete;

  virtual VXAsyncResult* BeginInvoke(int nPriority = 0, bool bStaySuspended = false);
  virtual void EndInvoke();
  virtual void Suspend();
  virtual void Resume();
  virtual DWORD Invoke() = 0;
  virtual void Kill();
  virtual bool KillAndWait(DWORD dwMilliseconds);
  virtual bool MsgKillAndWait(DWORD dwMilliseconds, HWND hWnd);
  virtual bool RaiseEvent(VXEvent* pEvent);
  virtual bool FlushEvents();

  bool IsKilled() const;
  CString& Name() { return m_strName; }
  VXAsyncResult& AsynchResult() { return m_asyncResult; }
  void SetEventQueue(VXEventQueue* pQueue) { m_pEventQueue = pQueue; }
  VXEventQueue* GetEventQueue() const { return m_pEventQueue; }
  DWORD ThreadId() const { return m_dwThreadId; }

  // How long BeginInvoke waits to see the worker start (tests shorten it).
  void SetStartTimeout(DWORD dwMilliseconds) { m_dwStartTimeout = dwMilliseconds; }
  DWORD StartTimeout() const { return m_dwStartTimeout; }
  // Waits until the last worker's thread has ended (not merely finished
  // Invoke), so that the delegate may be destroyed safely; true when no
  // worker was ever started.
  bool WaitForThreadEnd(DWORD dwMilliseconds) const;

  // Set before the first BeginInvoke: the thread outlives its run. After
  // EndInvoke it waits for the next BeginInvoke, which hands it that run
  // instead of starting a thread, until EndThread. Kill stops a run only.
  void SetKeepThread(bool bKeep) { m_keepThread = bKeep; }
  bool KeepsThread() const { return m_keepThread.load(); }
  // Waits until the last run has ended and its thread has left EndInvoke:
  // a kept thread then waits for the next run, any other has ended. True
  // when no worker was ever started.
  bool WaitForRunEnd(DWORD dwMilliseconds) const;
  // Lets a kept thread end once its run (if any) has ended, and waits for
  // the thread's end; otherwise as WaitForThreadEnd. The owner of a kept
  // thread calls it from its own destructor, while OnThreadEnd is still its
  // own, after stopping a run it does not want finished.
  bool EndThread(DWORD dwMilliseconds);

  // The lowest priority any worker of the process takes: a run asked for a
  // lower one takes this instead. A program that serves others (a server
  // has no user to step aside for) sets THREAD_PRIORITY_NORMAL before its
  // first worker starts; the programs it starts from a worker then run at
  // its own priority too, since a child takes its starter's. By default
  // every priority is taken as asked.
  static void SetLowestPriority(int nPriority);
  static int LowestPriority();

  // The first name recorded for an id stays.
  static void SetThreadName(DWORD dwThreadId, const CString& strName);
  static CString GetThreadName(DWORD dwThreadId);

 protected:
  static void SetThreadNameInt(DWORD dwThreadId, const CString& strName);
  // Signalled when the worker was asked to stop; a worker may wait on it.
  HANDLE KillEvent() const { return m_hKill; }
  // A kept thread's last step, after its last run's EndInvoke: what the
  // thread kept for its runs goes here. Nothing leaves it. (A thread that is
  // not kept ends with EndInvoke, after which its owner may destroy it.)
  virtual void OnThreadEnd() {}

 private:
  static DWORD WINAPI ThreadProc(LPVOID pParam);
  // Under m_lock: a kept thread waiting for its next run takes this one.
  // False when the kept thread has ended (a new one is started then).
  bool HandOverToKeptThread(int nPriority, bool bStaySuspended, bool& bStarted);
  bool AwaitStart(HANDLE h, int nPriority);

  CString m_strName;
  CStringA m_strNarrowName;
  std::atomic<DWORD> m_dwThreadId{0};
  int m_nStartPriority = 0;  // the worker takes it as it starts
  VXAsyncResult m_asyncResult;
  // The running worker's thread; null once EndInvoke ran.
  std::atomic<HANDLE> m_hWorker{nullptr};
  // The handle of the last thread started; kept (and closed) by the delegate
  // so that calls on a thread that just ended never see a closed handle.
  HANDLE m_hThread = nullptr;
  HANDLE m_hStarted;
  HANDLE m_hKill;
  HANDLE m_hFinished;
  VXEventQueue* m_pEventQueue = nullptr;
  VXCriticalSection m_lock;
  DWORD m_dwStartTimeout = kDefaultStartTimeout;
  std::atomic<bool> m_keepThread{false};
  // A kept thread's signals: its next run (auto-reset), its end, and that
  // it waits between runs (set from EndInvoke's return to the next hand-over).
  HANDLE m_hNext;
  HANDLE m_hQuit;
  HANDLE m_hIdle;
  // A run handed over with bStaySuspended waits for Resume or Kill (under m_lock).
  bool m_bHeldRun = false;
};
