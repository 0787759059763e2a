#include "base/VXEventQueue.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>

#include "ui/WinUser.h"
#include "win32/Handle.h"
#include "win32/OleDateTime.h"

// ---------------------------------------------------------------------------
// Listeners

VXEventQueueListener::VXEventQueueListener(UINT nID, int nPriority)
    : m_nPriority(nPriority),
      m_nID(nID),
      m_hHasEvents(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_dtLatestEvent(COleDateTime::GetCurrentTime().m_dt) {}

VXEventQueueListener::~VXEventQueueListener() { CloseHandle(m_hHasEvents); }

bool VXEventQueueListener::operator==(const VXEventQueueListener* pOther) const {
  return pOther && m_nID == pOther->m_nID;
}

bool VXEventQueueListener::operator==(const VXEventQueueListener& other) const { return m_nID == other.m_nID; }

bool VXEventQueueListener::RegisterEvent(UINT nGroup) {
  VXCriticalSectionLock lock(&m_cs);
  if (std::find(m_groups.begin(), m_groups.end(), nGroup) == m_groups.end()) m_groups.push_back(nGroup);
  return true;
}

bool VXEventQueueListener::WantEvent(UINT nGroup) {
  VXCriticalSectionLock lock(&m_cs);
  return m_groups.empty() || std::find(m_groups.begin(), m_groups.end(), nGroup) != m_groups.end();
}

void VXEventQueueListener::OnRemove() {}

bool VXEventQueueListener::HasEvents() {
  VXCriticalSectionLock lock(&m_cs);
  return !m_events.empty();
}

bool VXEventQueueListener::GetEvents(VXEventArray& events, bool bRemove) {
  events.clear();
  VXCriticalSectionLock lock(&m_cs);
  if (bRemove) {
    events.swap(m_events);
    ResetEvent(m_hHasEvents);
  } else {
    events = m_events;
  }
  return true;
}

bool VXEventQueueListener::GetEvents(VXEventArray& events) { return GetEvents(events, true); }

bool VXEventQueueListener::PeekEvents(VXEventArray& events) { return GetEvents(events, false); }

bool VXEventQueueListener::PostEvents(const VXEventArray& batch) {
  VXCriticalSectionLock lock(&m_cs);
  if (!m_groups.empty()) {
    for (const VXEvent& e : batch) {
      if (WantEvent(e.Major())) m_events.push_back(e);
      if (e.Timestamp() > m_dtLatestEvent) m_dtLatestEvent = e.Timestamp();
    }
  } else {
    m_events.insert(m_events.end(), batch.begin(), batch.end());
  }
  if (!m_events.empty()) SetEvent(m_hHasEvents);
  return true;
}

double VXEventQueueListener::GetLatestEvent() {
  VXCriticalSectionLock lock(&m_cs);
  return m_dtLatestEvent;
}

// Window listeners are found by token, so that a message that outlives its
// listener finds nothing instead of freed memory. The table is built on first
// use and never destroyed, so that listeners going away late find it intact.
namespace {

struct WndListenerTable {
  std::mutex lock;
  std::map<LPARAM, VXEventQueueListenerWnd*> listeners;
  LPARAM next = 1;
};

WndListenerTable& WndListeners() {
  static WndListenerTable* table = new WndListenerTable;
  return *table;
}

LPARAM RegisterWndListener(VXEventQueueListenerWnd* p) {
  WndListenerTable& t = WndListeners();
  std::lock_guard<std::mutex> guard(t.lock);
  const LPARAM token = t.next++;
  t.listeners.emplace(token, p);
  return token;
}

}  // namespace

const UINT VXEventQueueListenerWnd::VXEVENT_QUEUE_MESSAGE = RegisterWindowMessageW(u"vxVXEventQueueListenerWndMsg");

VXEventQueueListenerWnd::VXEventQueueListenerWnd(UINT nID, int nPriority, HWND hWnd)
    : VXEventQueueListener(nID, nPriority), m_hWnd(hWnd), m_token(RegisterWndListener(this)) {}

VXEventQueueListenerWnd::~VXEventQueueListenerWnd() {
  {
    // Waits for a window that is taking events out of this listener.
    WndListenerTable& t = WndListeners();
    std::lock_guard<std::mutex> guard(t.lock);
    t.listeners.erase(m_token);
  }
  VXCriticalSectionLock lock(&m_cs);
  if (m_hWnd && IsWindow(m_hWnd))
    plat::ui::RemovePostedMessages(m_hWnd, VXEVENT_QUEUE_MESSAGE, VXEVENT_QUEUE_MESSAGE, m_token);
}

void VXEventQueueListenerWnd::SetWindow(HWND hWnd) {
  VXCriticalSectionLock lock(&m_cs);
  m_hWnd = hWnd;
}

void VXEventQueueListenerWnd::OnRemove() {
  VXCriticalSectionLock lock(&m_cs);
  // Only this listener's messages: another listener may tell the same window.
  if (m_hWnd && IsWindow(m_hWnd))
    plat::ui::RemovePostedMessages(m_hWnd, VXEVENT_QUEUE_MESSAGE, VXEVENT_QUEUE_MESSAGE, m_token);
}

bool VXEventQueueListenerWnd::PostEvents(const VXEventArray& batch) {
  VXCriticalSectionLock lock(&m_cs);
  if (!VXEventQueueListener::PostEvents(batch)) return false;
  if (!m_events.empty() && m_hWnd && IsWindow(m_hWnd))
    PostMessageW(m_hWnd, VXEVENT_QUEUE_MESSAGE, 0, m_token);
  return true;
}

bool VXEventQueueListenerWnd::GetMessageEvents(LPARAM lParam, VXEventArray& events) {
  events.clear();
  WndListenerTable& t = WndListeners();
  // Held while the events are taken out, so the listener cannot go away meanwhile.
  std::lock_guard<std::mutex> guard(t.lock);
  auto it = t.listeners.find(lParam);
  if (it == t.listeners.end()) return false;
  return it->second->GetEvents(events);
}

VXEventQueueListenerCB::VXEventQueueListenerCB(UINT nID, int nPriority, VXEventQueueCallback pfnCallback)
    : VXEventQueueListener(nID, nPriority), m_pfnCallback(pfnCallback) {}

bool VXEventQueueListenerCB::PostEvents(const VXEventArray& batch) {
  VXEventArray delivered;
  {
    VXCriticalSectionLock lock(&m_cs);
    if (!VXEventQueueListener::PostEvents(batch)) return false;
    if (!m_pfnCallback) return true;
    delivered.swap(m_events);
    ResetEvent(m_hHasEvents);
  }
  // The callbacks run without the listener's lock, so that a receiver may
  // peek at the listener (or wait on another thread that does) meanwhile.
  for (size_t i = 0; i < delivered.size(); ++i) {
    try {
      m_pfnCallback(&delivered[i]);
    } catch (...) {
      // The events not yet handed over stay pending for the next batch.
      VXCriticalSectionLock lock(&m_cs);
      m_events.insert(m_events.begin(), std::make_move_iterator(delivered.begin() + i + 1),
                      std::make_move_iterator(delivered.end()));
      if (!m_events.empty()) SetEvent(m_hHasEvents);
      throw;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// The queue

// Positions of the waiting events by hash. It is stale after a caller
// changed Events() directly; it is then rebuilt at the next raise.
struct VXEventQueue::MergeIndex {
  std::unordered_multimap<size_t, size_t> positions;
  bool stale = false;

  void Rebuild(const VXEventArray& events) {
    positions.clear();
    positions.reserve(events.size());
    for (size_t i = 0; i < events.size(); ++i) positions.emplace(events[i].Hash(), i);
    stale = false;
  }
  void Reset() {
    positions.clear();
    stale = false;
  }
};

VXEventQueue::VXEventQueue() : VXDelegate(u"VXEventQueue"), m_pIndex(std::make_unique<MergeIndex>()) {}

VXEventQueue::~VXEventQueue() = default;

void VXEventQueue::QueueLocked(const VXEvent& event) {
  if (m_pIndex->stale) m_pIndex->Rebuild(m_events);
  const size_t hash = event.Hash();
  auto range = m_pIndex->positions.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    if (m_events[it->second] == event) {
      m_events[it->second] = event;
      return;
    }
  }
  m_events.push_back(event);
  m_pIndex->positions.emplace(hash, m_events.size() - 1);
}

bool VXEventQueue::RaiseEvent(VXEvent* pEvent) {
  if (!pEvent) return false;
  VXCriticalSectionLock lock(&m_csEvents);
  QueueLocked(*pEvent);
  return true;
}

bool VXEventQueue::RaiseEvents(const VXEventArray& events) {
  VXCriticalSectionLock lock(&m_csEvents);
  for (const VXEvent& e : events) QueueLocked(e);
  return true;
}

VXEventArray& VXEventQueue::Events() {
  VXCriticalSectionLock lock(&m_csEvents);
  m_pIndex->stale = true;
  return m_events;
}

INT_PTR VXEventQueue::GetSize() {
  VXCriticalSectionLock lock(&m_csEvents);
  return static_cast<INT_PTR>(m_events.size());
}

void VXEventQueue::Clear() {
  VXCriticalSectionLock lock(&m_csEvents);
  m_events.clear();
  m_pIndex->Reset();
}

bool VXEventQueue::AddListener(VXEventQueueListener* pListener) {
  if (!pListener) return false;
  VXCriticalSectionLock lock(&m_csListeners);
  if (std::find(m_listeners.begin(), m_listeners.end(), pListener) != m_listeners.end()) return false;
  pListener->m_nID = m_nNextListenerID++;
  m_listeners.push_back(pListener);
  // Listeners of equal priority keep the order they were added in.
  std::stable_sort(m_listeners.begin(), m_listeners.end(),
                   [](const VXEventQueueListener* a, const VXEventQueueListener* b) { return *a < *b; });
  return true;
}

bool VXEventQueue::RemoveListener(VXEventQueueListener* pListener) {
  {
    VXCriticalSectionLock lock(&m_csListeners);
    auto it = std::find(m_listeners.begin(), m_listeners.end(), pListener);
    if (it == m_listeners.end()) return false;
    m_listeners.erase(it);
  }
  // A delivery running on another thread may still hold the listener in its
  // snapshot; once it is over, none can reach it. (On the dispatching thread
  // itself the section is re-entered, and the delivery skips the listener.)
  VXCriticalSectionLock dispatch(&m_csDispatch);
  pListener->OnRemove();
  return true;
}

bool VXEventQueue::Flush() {
  m_bFlushRequested = true;
  DispatchEvents();
  return true;
}

void VXEventQueue::DispatchEvents() {
  VXCriticalSectionLock dispatch(&m_csDispatch);
  VXEventArray batch;
  {
    VXCriticalSectionLock lock(&m_csEvents);
    if (m_events.empty()) return;
    m_bFlushRequested = false;
    batch.swap(m_events);
    m_pIndex->Reset();
  }
  std::vector<VXEventQueueListener*> snapshot;
  try {
    // Events of equal priority keep the order they were raised in.
    if (!std::is_sorted(batch.begin(), batch.end())) std::stable_sort(batch.begin(), batch.end());
    VXCriticalSectionLock lock(&m_csListeners);
    snapshot = m_listeners;
  } catch (...) {
    // Nothing was handed out yet: the batch waits for the next dispatch,
    // ahead of what was raised meanwhile.
    VXCriticalSectionLock lock(&m_csEvents);
    for (const VXEvent& e : m_events) batch.push_back(e);
    m_events.swap(batch);
    m_pIndex->stale = true;
    return;
  }
  for (VXEventQueueListener* p : snapshot) {
    {
      // A callback earlier in this delivery may have removed it.
      VXCriticalSectionLock lock(&m_csListeners);
      if (std::find(m_listeners.begin(), m_listeners.end(), p) == m_listeners.end()) continue;
    }
    try {
      p->PostEvents(batch);
    } catch (...) {
      // The listener that failed loses this batch; the others still get it,
      // and nobody gets it twice.
    }
  }
}

DWORD VXEventQueue::Invoke() {
  while (WaitForSingleObject(KillEvent(), m_dwDispatchInterval) == WAIT_TIMEOUT) {
    if (!m_bPaused) DispatchEvents();
  }
  if (m_bPaused) return 1;  // what waits stays undelivered
  Flush();
  DispatchEvents();
  return 1;
}

void VXEventQueue::EndInvoke() {
  {
    // Under the dispatch section, so that a listener being removed meanwhile
    // is not destroyed while it is told.
    VXCriticalSectionLock dispatch(&m_csDispatch);
    std::vector<VXEventQueueListener*> snapshot;
    {
      VXCriticalSectionLock lock(&m_csListeners);
      snapshot = m_listeners;
    }
    for (VXEventQueueListener* p : snapshot) {
      {
        VXCriticalSectionLock lock(&m_csListeners);
        if (std::find(m_listeners.begin(), m_listeners.end(), p) == m_listeners.end()) continue;
      }
      try {
        p->OnRemove();
      } catch (...) {
      }
    }
  }
  VXDelegate::EndInvoke();
}
