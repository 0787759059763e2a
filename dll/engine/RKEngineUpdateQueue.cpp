/*
 * Decides whether background update work may run and wakes the workers waiting for it. Enabled
 * combines the on/off flag with a pause end in GetTickCount64 ticks, and Busy adds the empty flag.
 * These values are atomics read without a lock, while the list of worker events has a lock of its
 * own.
 */
#include "engine/RKEngineUpdateQueue.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/RKEngine5.h"
#include "win32/Sync.h"

CRKEngineUpdateQueue::CRKEngineUpdateQueue(CRKEngine5* engine) : m_engine(engine) {}

CRKEngineUpdateQueue::~CRKEngineUpdateQueue() = default;

void CRKEngineUpdateQueue::Enable(bool on) {
  CTZLogfileMethodTracker tracker(m_engine ? m_engine->Log() : nullptr, 10, u"CRKEngineUpdateQueue::Enable", __LINE__,
                                  RK_SOURCE_FILE);
  // Stored before the signal, so that a woken worker asking Enabled finds the queue switched on.
  m_enabled = on;
  if (!on) return;
  SignalQueue(eMeta);
  // Work waiting: the program hears that the queue starts on it.
  if (!m_empty && m_engine) m_engine->EQAdd(500, 1, 0, 0, nullptr, nullptr, 0);
}

bool CRKEngineUpdateQueue::Enabled() {
  if (!m_enabled) return false;
  ULONGLONG until = m_pauseUntil.load();
  if (until == 0) return true;
  if (GetTickCount64() <= until) return false;
  // Run out: cleared unless a later pause came meanwhile.
  m_pauseUntil.compare_exchange_strong(until, 0);
  return m_pauseUntil.load() == 0;
}

bool CRKEngineUpdateQueue::Busy() { return Enabled() && !m_empty; }

void CRKEngineUpdateQueue::Pause(DWORD milliseconds) {
  if (milliseconds == 0) {
    m_pauseUntil = 0;
    return;
  }
  const ULONGLONG wanted = GetTickCount64() + milliseconds;
  ULONGLONG current = m_pauseUntil.load();
  // A failed exchange reloads current, so the test runs again on the newest end. At tick 5000 with
  // an end of 9000, Pause(1000) wants 6000 and changes nothing.
  while (current < wanted && !m_pauseUntil.compare_exchange_weak(current, wanted)) {
  }
}

void CRKEngineUpdateQueue::SignalQueue(EType type) {
  CSingleLock lock(&m_workersLock, TRUE);
  for (const auto& [kind, event] : m_workerEvents)
    if (kind == type) SetEvent(event);
}

void CRKEngineUpdateQueue::AddWorkerEvent(EType type, HANDLE event) {
  CSingleLock lock(&m_workersLock, TRUE);
  m_workerEvents.emplace_back(type, event);
}

void CRKEngineUpdateQueue::RemoveWorkerEvent(HANDLE event) {
  // The lock is shared with SignalQueue: once this returns, no SetEvent from there is still using
  // the handle.
  CSingleLock lock(&m_workersLock, TRUE);
  std::erase_if(m_workerEvents, [event](const auto& entry) { return entry.second == event; });
}
