// CVPCTCtrlDelegate: the collections tree's counting worker (see
// ViewPaneCollectionsTreeCtrl.h).
#include <algorithm>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/core/RKEngine5.h"
#include "sq/RKSQLite.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/dbview/ViewPaneCollectionsTreeCtrl.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

CVPCTCtrlDelegate::CVPCTCtrlDelegate(HWND hWnd, CRKEngine5* pEngine, std::function<bool()> databaseLoaded)
    : VXDelegate(u"CVPCTCtrlDelegate"), m_hWnd(hWnd), m_pEngine(pEngine), m_databaseLoaded(std::move(databaseLoaded)) {}

CVPCTCtrlDelegate::~CVPCTCtrlDelegate() {
  KillAndWait(INFINITE);
  WaitForThreadEnd(INFINITE);
}

UINT CVPCTCtrlDelegate::Message() { return OrvidaRegisteredMessage(EOrvidaMessage::eCVPCTCtrlDelegateMsg); }

void CVPCTCtrlDelegate::RequestCount(UINT collectionId, HTREEITEM item) {
  ++m_nRequests;
  const SRequest request{collectionId, item};
  VXCriticalSectionLock lock(&m_queueLock);
  if (std::find(m_queue.begin(), m_queue.end(), request) == m_queue.end()) m_queue.push_back(request);
  if (m_databaseLoaded && m_databaseLoaded()) m_workEvent.SetEvent();
}

void CVPCTCtrlDelegate::Wake() {
  VXCriticalSectionLock lock(&m_queueLock);
  if (!m_queue.empty() && m_databaseLoaded && m_databaseLoaded()) m_workEvent.SetEvent();
}

std::vector<UINT> CVPCTCtrlDelegate::TakeServed(HTREEITEM item) {
  std::vector<UINT> ids;
  VXCriticalSectionLock lock(&m_queueLock);
  for (auto at = m_served.begin(); at != m_served.end();) {
    if (at->item == item) {
      ids.push_back(at->collectionId);
      at = m_served.erase(at);
    } else {
      ++at;
    }
  }
  return ids;
}

void CVPCTCtrlDelegate::SetTakeHookForTesting(std::function<void(const SRequest&)> hook) {
  VXCriticalSectionLock lock(&m_queueLock);
  m_takeHook = std::move(hook);
}

std::vector<CVPCTCtrlDelegate::SRequest> CVPCTCtrlDelegate::QueueForTesting() {
  VXCriticalSectionLock lock(&m_queueLock);
  return m_queue;
}

bool CVPCTCtrlDelegate::IsIdleForTesting() {
  VXCriticalSectionLock lock(&m_queueLock);
  return m_queue.empty() && m_bWaiting;
}

// The newest request out of the queue; with none, the event is reset under
// the lock, so a request made meanwhile sets it again.
bool CVPCTCtrlDelegate::Take(SRequest& request) {
  VXCriticalSectionLock lock(&m_queueLock);
  if (m_queue.empty()) {
    m_workEvent.ResetEvent();
    m_bWaiting = true;
    return false;
  }
  request = m_queue.back();
  m_queue.pop_back();
  m_bWaiting = false;
  return true;
}

bool CVPCTCtrlDelegate::Recalc(UINT collectionId) {
  if (!m_pEngine || !m_pEngine->IsOpen()) return false;
  return m_pEngine->CollectionManager().CollectionRecalc(static_cast<int>(collectionId));
}

bool CVPCTCtrlDelegate::StillExists(UINT collectionId) {
  return m_pEngine && m_pEngine->IsOpen() &&
         m_pEngine->CollectionManager().GetCollection(static_cast<int>(collectionId), true) != nullptr;
}

DWORD CVPCTCtrlDelegate::Invoke() {
  const HANDLE handles[] = {KillEvent(), static_cast<HANDLE>(m_workEvent)};
  while (::WaitForSingleObject(KillEvent(), 0) != WAIT_OBJECT_0) {
    if (::WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0) continue;
    try {
      SRequest request;
      if (!Take(request)) continue;
      std::function<void(const SRequest&)> hook;
      {
        VXCriticalSectionLock lock(&m_queueLock);
        hook = m_takeHook;
      }
      if (hook) hook(request);
      if (Recalc(request.collectionId)) {
        {
          VXCriticalSectionLock lock(&m_queueLock);
          m_served.push_back(request);
        }
        if (m_hWnd) ::PostMessageW(m_hWnd, Message(), 0, reinterpret_cast<LPARAM>(request.item));
        VXCriticalSectionLock lock(&m_queueLock);
        if (m_queue.empty()) {
          m_workEvent.ResetEvent();
          m_bWaiting = true;
        }
      } else if (StillExists(request.collectionId)) {
        // Tried again after everything else, after a pause, so that a
        // collection that cannot be brought up to date now does not spin.
        {
          VXCriticalSectionLock lock(&m_queueLock);
          if (std::find(m_queue.begin(), m_queue.end(), request) == m_queue.end())
            m_queue.insert(m_queue.begin(), request);
        }
        ::WaitForSingleObject(KillEvent(), kRetryPause);
      }
    } catch (...) {
      if (CTZLLogfile* log = m_pEngine ? m_pEngine->Log() : nullptr) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
    }
  }
  if (m_pEngine) {
    try {
      m_pEngine->DB().RemoveInstance(::GetCurrentThreadId());
    } catch (...) {
    }
  }
  return 0;
}
