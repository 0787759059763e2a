#pragma once
// The cross-thread event queue. Any thread raises events; equal events that
// wait for the same dispatch are merged into one. The queue's worker hands
// the waiting events, ordered by priority, to its listeners every 250 ms (or
// at once on Flush); each listener keeps the events of the groups it wants
// until its receiver takes them out.
//
// Delivery runs on a snapshot of the listener list with neither the events
// lock nor the listeners lock held, so a listener's callback may raise
// events and add or remove listeners. Once RemoveListener has returned, no
// delivery to that listener is running or will start. A batch is handed to
// each listener once: a listener that fails on it does not make the others
// receive it again.
//
// Window listeners post VXEVENT_QUEUE_MESSAGE (wParam 0) to their window with
// the listener's token in lParam, never its address: the window passes the
// lParam to VXEventQueueListenerWnd::GetMessageEvents, which finds nothing
// once the listener is gone, so a late message can never reach freed memory.
#include <atomic>
#include <memory>
#include <vector>

#include "base/RKLibExport.h"
#include "base/VXCriticalSection.h"
#include "base/VXDelegate.h"
#include "base/VXEvent.h"
#include "win32/Afx.h"
#include "win32/Sync.h"
#include "win32/WinTypes.h"

class VXEventQueue;

class RKLIB_API VXEventQueueListener : public CObject {
 public:
  VXEventQueueListener(UINT nID, int nPriority);
  ~VXEventQueueListener() override;
  VXEventQueueListener(const VXEventQueueListener&) = delete;
  VXEventQueueListener& operator=(const VXEventQueueListener&) = delete;

  // Listeners are the same when their ids are.
  virtual bool operator==(const VXEventQueueListener* pOther) const;
  virtual bool operator==(const VXEventQueueListener& other) const;
  // Adds a wanted event group; no group registered means every group.
  virtual bool RegisterEvent(UINT nGroup);
  virtual bool WantEvent(UINT nGroup);
  // Called when the listener leaves its queue (or the queue stops).
  virtual void OnRemove();
  virtual bool HasEvents();

 protected:
  // Empties the array, then copies the pending events into it in order;
  // with bRemove the pending list is emptied and the signal reset.
  virtual bool GetEvents(VXEventArray& events, bool bRemove);

 public:
  virtual bool GetEvents(VXEventArray& events);
  virtual bool PeekEvents(VXEventArray& events);

 protected:
  friend class VXEventQueue;
  // Called by the queue with each batch.
  virtual bool PostEvents(const VXEventArray& batch);

 public:
  // Higher priorities receive a batch first.
  bool operator<(const VXEventQueueListener& other) const { return m_nPriority > other.m_nPriority; }
  bool operator<(const VXEventQueueListener* pOther) const { return m_nPriority > pOther->m_nPriority; }
  // The newest time stamp among the events seen (OLE date).
  double GetLatestEvent();
  // Manual reset; signalled while events are pending.
  HANDLE EvHasEvents() const { return m_hHasEvents; }
  UINT ID() const { return m_nID; }
  int Priority() const { return m_nPriority; }

 protected:
  std::vector<UINT> m_groups;
  int m_nPriority;
  std::atomic<UINT> m_nID;
  VXEventArray m_events;
  VXCriticalSection m_cs;
  HANDLE m_hHasEvents;
  double m_dtLatestEvent;
};

class RKLIB_API VXEventQueueListenerWnd : public VXEventQueueListener {
 public:
  // The registered message "vxVXEventQueueListenerWndMsg", registered when
  // the library is loaded.
  static const UINT VXEVENT_QUEUE_MESSAGE;

  VXEventQueueListenerWnd(UINT nID, int nPriority, HWND hWnd);
  ~VXEventQueueListenerWnd() override;

  void SetWindow(HWND hWnd);
  // Removes this listener's messages still waiting for the window.
  void OnRemove() override;

  // What the listener posts in lParam: unique in the process, never reused.
  LONG_PTR Token() const { return m_token; }
  // The window's side: takes the pending events out of the listener that
  // posted lParam. False, with an empty array, when that listener is gone.
  static bool GetMessageEvents(LONG_PTR lParam, VXEventArray& events);

 protected:
  bool PostEvents(const VXEventArray& batch) override;

 private:
  HWND m_hWnd;
  const LONG_PTR m_token;
};

// Called once for each delivered event, on the dispatching thread.
typedef void(WINAPI* VXEventQueueCallback)(const VXEvent* pEvent);

// Hands each delivered event to its callback once: the events it was called
// for are taken out of the pending list, so a callback receiver never sees
// an event twice and the list does not grow without bound.
class RKLIB_API VXEventQueueListenerCB : public VXEventQueueListener {
 public:
  VXEventQueueListenerCB(UINT nID, int nPriority, VXEventQueueCallback pfnCallback);

 protected:
  bool PostEvents(const VXEventArray& batch) override;

 private:
  VXEventQueueCallback m_pfnCallback;
};

class RKLIB_API VXEventQueue : public VXDelegate {
 public:
  VXEventQueue();
  // Neither stops the worker nor deletes listeners: the owner stops it
  // first (KillAndWait) and owns its listeners.
  ~VXEventQueue() override;

  void EndInvoke() override;
  DWORD Invoke() override;
  // Queues a copy of the event, or overwrites a waiting equal one (which
  // keeps its place and takes the newer time stamp). Never fails for an
  // event; false only for a null pointer.
  bool RaiseEvent(VXEvent* pEvent) override;
  virtual bool RaiseEvents(const VXEventArray& events);

  bool AddListener(VXEventQueueListener* pListener);
  bool RemoveListener(VXEventQueueListener* pListener);
  // Dispatches on the calling thread, also while paused.
  bool Flush();
  void Clear();
  void Pause(bool bPause) { m_bPaused = bPause; }
  bool Paused() const { return m_bPaused; }
  INT_PTR GetSize();
  // For callers that lock CSEvents() and inspect or change the waiting
  // events themselves.
  VXEventArray& Events();
  VXCriticalSection& CSEvents() { return m_csEvents; }

 protected:
  void DispatchEvents();

 private:
  struct MergeIndex;

  void QueueLocked(const VXEvent& event);

  std::atomic<bool> m_bPaused{false};
  std::atomic<bool> m_bFlushRequested{false};
  UINT m_nNextListenerID = 1;
  VXEventArray m_events;
  DWORD m_dwDispatchInterval = 250;
  VXCriticalSection m_csEvents;
  std::vector<VXEventQueueListener*> m_listeners;
  VXCriticalSection m_csListeners;
  // Held while a batch is handed out: serialises dispatches and lets
  // RemoveListener wait until no delivery can still reach its listener.
  VXCriticalSection m_csDispatch;
  // Where each waiting event stands, by hash, so that merging is not a scan.
  std::unique_ptr<MergeIndex> m_pIndex;
};
