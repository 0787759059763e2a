// CRKCollectionTreeCtrlDelegate: the collection tree's count loader (see
// RKCollectionTreeCtrlDelegate.h).
#include "src/app/panes/RKCollectionTreeCtrlDelegate.h"

#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaApp.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

CRKCollectionTreeCtrlDelegate::CRKCollectionTreeCtrlDelegate(HWND hWnd, CRKEngine5* pEngine,
                                                             std::function<bool()> databaseReady)
    : VXDelegate(u"CRKCollectionTreeCtrlDelegate"),
      m_hWnd(hWnd),
      m_pEngine(pEngine),
      m_databaseReady(std::move(databaseReady)) {}

CRKCollectionTreeCtrlDelegate::~CRKCollectionTreeCtrlDelegate() {
  KillAndWait(INFINITE);
  WaitForThreadEnd(INFINITE);
}

UINT CRKCollectionTreeCtrlDelegate::Message() {
  static const UINT message = ::RegisterWindowMessageW(u"CRKCollectionTreeCtrlDelegateMsg");
  return message;
}

DWORD CRKCollectionTreeCtrlDelegate::RetryPause(int nFailures, DWORD dwFirst, DWORD dwLast) {
  ULONGLONG pause = dwFirst;
  for (int i = 1; i < nFailures && pause < dwLast; ++i) pause *= 2;
  return static_cast<DWORD>(std::min<ULONGLONG>(pause, dwLast));
}

bool CRKCollectionTreeCtrlDelegate::DatabaseReady() const { return m_databaseReady && m_databaseReady(); }

void CRKCollectionTreeCtrlDelegate::Enqueue(int nCollectionId) {
  VXCriticalSectionLock lock(&m_lock);
  if (m_givenUp.count(nCollectionId)) return;
  if (std::find(m_queue.begin(), m_queue.end(), nCollectionId) == m_queue.end()) m_queue.push_back(nCollectionId);
  if (DatabaseReady()) m_evQueue.SetEvent();
}

void CRKCollectionTreeCtrlDelegate::Wake() {
  VXCriticalSectionLock lock(&m_lock);
  if (!m_queue.empty() && DatabaseReady()) m_evQueue.SetEvent();
}

void CRKCollectionTreeCtrlDelegate::ForgetGivenUp() {
  VXCriticalSectionLock lock(&m_lock);
  m_givenUp.clear();
}

void CRKCollectionTreeCtrlDelegate::SetRetryPausesForTesting(DWORD dwFirst, DWORD dwLast) {
  VXCriticalSectionLock lock(&m_lock);
  m_dwFirstPause = dwFirst;
  m_dwLastPause = dwLast;
}

bool CRKCollectionTreeCtrlDelegate::IsIdleForTesting() {
  VXCriticalSectionLock lock(&m_lock);
  return m_queue.empty() && m_bWaitingIdle;
}

size_t CRKCollectionTreeCtrlDelegate::QueuedForTesting() {
  VXCriticalSectionLock lock(&m_lock);
  return m_queue.size();
}

// A collection waiting for its retry stays queued behind the newer
// requests; the worker sleeps only until the first of them is due.
bool CRKCollectionTreeCtrlDelegate::Take(int& nCollectionId, DWORD& dwWait) {
  VXCriticalSectionLock lock(&m_lock);
  const ULONGLONG now = ::GetTickCount64();
  ULONGLONG firstDue = ~0ull;
  for (size_t i = m_queue.size(); i-- > 0;) {
    const auto retry = m_retries.find(m_queue[i]);
    if (retry == m_retries.end() || retry->second.Due <= now) {
      nCollectionId = m_queue[i];
      m_queue.erase(m_queue.begin() + static_cast<std::ptrdiff_t>(i));
      m_bWaitingIdle = false;
      dwWait = INFINITE;
      return true;
    }
    firstDue = std::min(firstDue, retry->second.Due);
  }
  m_evQueue.ResetEvent();
  const bool waiting = firstDue != ~0ull;
  dwWait = waiting ? static_cast<DWORD>(firstDue - now) : INFINITE;
  m_bWaitingIdle = m_queue.empty();
  return false;
}

bool CRKCollectionTreeCtrlDelegate::Recalc(int nCollectionId) {
  try {
    return m_pEngine->CollectionManager().CollectionRecalc(nCollectionId);
  } catch (...) {
    if (CTZLLogfile* log = m_pEngine ? m_pEngine->Log() : nullptr) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    return false;
  }
}

void CRKCollectionTreeCtrlDelegate::Served(int nCollectionId) {
  if (m_hWnd) ::PostMessageW(m_hWnd, Message(), 0, static_cast<LPARAM>(nCollectionId));
  VXCriticalSectionLock lock(&m_lock);
  m_retries.erase(nCollectionId);
  // What is still queued (a retry among it) is looked at in the next round.
  if (m_queue.empty()) {
    m_evQueue.ResetEvent();
    m_bWaitingIdle = true;
  } else {
    m_evQueue.SetEvent();
  }
}

// The failed id goes back to the front of the queue, taken again after
// every newer request once its pause has passed; the event stays set so
// that the next round looks when that is.
void CRKCollectionTreeCtrlDelegate::Failed(int nCollectionId) {
  VXCriticalSectionLock lock(&m_lock);
  m_evQueue.SetEvent();
  SRetry& retry = m_retries[nCollectionId];
  if (++retry.Failures >= kMaxFailures) {
    m_retries.erase(nCollectionId);
    m_givenUp.insert(nCollectionId);
    m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), nCollectionId), m_queue.end());
    lock.Leave();
    LogGivenUp(nCollectionId);
    return;
  }
  retry.Due = ::GetTickCount64() + RetryPause(retry.Failures, m_dwFirstPause, m_dwLastPause);
  if (std::find(m_queue.begin(), m_queue.end(), nCollectionId) == m_queue.end())
    m_queue.insert(m_queue.begin(), nCollectionId);
}

void CRKCollectionTreeCtrlDelegate::LogGivenUp(int nCollectionId) {
  if (!m_logged.insert(nCollectionId).second) return;
  CTZLLogfile* log = m_pEngine ? m_pEngine->Log() : nullptr;
  if (!log) return;
  CString name;
  try {
    if (m_pEngine->IsOpen()) name = m_pEngine->CollectionManager().GetCollectionName(nCollectionId, false);
  } catch (...) {
  }
  log->AddFormat(u"CRKCollectionTreeCtrlDelegate: collection %d '%s' could not be brought up to date %d times; its count "
                 u"stays unknown",
                 1, __LINE__, RK_SOURCE_FILE, nCollectionId, name, kMaxFailures);
}

DWORD CRKCollectionTreeCtrlDelegate::Invoke() {
  DWORD wait = INFINITE;
  const HANDLE handles[] = {KillEvent(), static_cast<HANDLE>(m_evQueue)};
  while (::WaitForSingleObject(KillEvent(), 0) != WAIT_OBJECT_0) {
    if (::WaitForMultipleObjects(2, handles, FALSE, wait) == WAIT_OBJECT_0) break;
    ++m_nRounds;
    int id = 0;
    if (!Take(id, wait)) continue;
    // A request outlives a closed database only as far as here: the next
    // load of the tree asks again.
    if (!m_pEngine || !m_pEngine->IsOpen()) continue;
    if (Recalc(id))
      Served(id);
    else
      Failed(id);
  }
  if (m_pEngine) {
    try {
      m_pEngine->DB().RemoveInstance(::GetCurrentThreadId());
    } catch (...) {
    }
  }
  return 0;
}
