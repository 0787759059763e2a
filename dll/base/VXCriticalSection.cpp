/*
 * Wraps a re-entrant critical section, counts a scope's entries into it, and steps a thread's
 * priority. The scoped lock calls the section and raises its count only after an entry succeeded,
 * so its destructor gives back just what is still held. The priority helper remembers the first
 * and the last priority it knows of and goes by these, not by asking the system again.
 */
#include "base/VXCriticalSection.h"

#include <iterator>

VXCriticalSection::VXCriticalSection() { InitializeCriticalSectionAndSpinCount(&m_cs, 4000); }

VXCriticalSection::~VXCriticalSection() { DeleteCriticalSection(&m_cs); }

void VXCriticalSection::Enter() { EnterCriticalSection(&m_cs); }

void VXCriticalSection::Leave() { LeaveCriticalSection(&m_cs); }

bool VXCriticalSection::TryEnter(DWORD dwMilliseconds) {
  if (TryEnterCriticalSection(&m_cs)) return true;
  if (dwMilliseconds == 0) return false;
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    // Polls rather than waits, so entry is not in order of arrival. The time is tested after each
    // failed try: with 25 ms, the tries come at about 0, 10, 20 and 30 ms, and the last one gives
    // up. INFINITE never gives up.
    Sleep(10);
    if (TryEnterCriticalSection(&m_cs)) return true;
    if (dwMilliseconds != INFINITE && GetTickCount64() - start > dwMilliseconds) return false;
  }
}

HANDLE VXCriticalSection::OwningThread() const {
  // The value is a thread id in a handle's type: it must not be waited on or closed.
  return reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(plat::CriticalSectionOwner(&m_cs)));
}

VXCriticalSectionLock::VXCriticalSectionLock(VXCriticalSection* pSection, int bLockNow) : m_pSection(pSection) {
  if (bLockNow) Enter();
}

// Must run on the thread that entered, since a critical section belongs to its thread, and while
// the section still exists.
VXCriticalSectionLock::~VXCriticalSectionLock() {
  while (m_nLockCount > 0) Leave();
}

void VXCriticalSectionLock::Enter() {
  m_pSection->Enter();
  ++m_nLockCount;
}

bool VXCriticalSectionLock::TryEnter(DWORD dwMilliseconds) {
  if (!m_pSection->TryEnter(dwMilliseconds)) return false;
  ++m_nLockCount;
  return true;
}

void VXCriticalSectionLock::Leave() {
  // Only leave what this lock entered: an unbalanced Leave must not release
  // an entry that belongs to someone else.
  if (m_nLockCount <= 0) return;
  --m_nLockCount;
  m_pSection->Leave();
}

namespace {
// The steps, lowest first; lowest (-2) and time-critical are left out.
constexpr int kSteps[] = {THREAD_PRIORITY_IDLE, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                          THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST};
}  // namespace

VXThreadPriority::VXThreadPriority(HANDLE hThread) : m_hThread(hThread ? hThread : GetCurrentThread()) {
  m_nInitialPriority = GetThreadPriority(m_hThread);
  m_nCurrentPriority = m_nInitialPriority;
}

VXThreadPriority::~VXThreadPriority() {
  if (m_hThread && !m_bKeep && m_nCurrentPriority != m_nInitialPriority)
    SetThreadPriority(m_hThread, m_nInitialPriority);
}

bool VXThreadPriority::LowerPrio() {
  if (!m_hThread) return false;
  // Walks from the top, so the first step below the current priority is the nearest: normal goes
  // to below normal, then to idle. A step the system refuses is passed over for the next lower
  // one.
  for (int i = static_cast<int>(std::size(kSteps)) - 1; i >= 0; --i) {
    if (kSteps[i] < m_nCurrentPriority && SetThreadPriority(m_hThread, kSteps[i])) {
      m_nCurrentPriority = kSteps[i];
      return true;
    }
  }
  return false;
}

bool VXThreadPriority::RaisePrio() {
  if (!m_hThread) return false;
  for (int step : kSteps) {
    if (step > m_nCurrentPriority && SetThreadPriority(m_hThread, step)) {
      m_nCurrentPriority = step;
      return true;
    }
  }
  return false;
}

bool VXThreadPriority::SetPrio(int nPriority) {
  if (!m_hThread || !SetThreadPriority(m_hThread, nPriority)) return false;
  m_nCurrentPriority = nPriority;
  return true;
}

bool VXThreadPriority::RestoreInitialPrio() {
  if (!m_hThread) return false;
  if (m_nCurrentPriority == m_nInitialPriority) return true;
  if (!SetThreadPriority(m_hThread, m_nInitialPriority)) return false;
  m_nCurrentPriority = m_nInitialPriority;
  return true;
}
