// CRKPaneDBInfoDelegate: the database information pane's wake-up worker
// (see RKPaneDBInfoDelegate.h).
#include "src/app/panes/RKPaneDBInfoDelegate.h"

#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKSQLite.h"
#include "src/app/panes/RKPaneDBInfo.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {
std::atomic<DWORD> g_paneDBInfoWaitDivisor{1};
}  // namespace

void CRKPaneDBInfoDelegate::SetWaitDivisorForTesting(DWORD dwDivisor) {
  g_paneDBInfoWaitDivisor.store(dwDivisor ? dwDivisor : 1);
}

CRKPaneDBInfoDelegate::CRKPaneDBInfoDelegate(const CRKPaneDBInfo* pPane, HWND hWnd, CRKEngine5* pEngine)
    : VXDelegate(u"CRKPaneDBInfoDelegate"),
      m_pPane(pPane),
      m_hWnd(hWnd),
      m_pEngine(pEngine),
      m_dwDivisor(g_paneDBInfoWaitDivisor.load()) {}

CRKPaneDBInfoDelegate::~CRKPaneDBInfoDelegate() {
  KillAndWait(INFINITE);
  WaitForThreadEnd(INFINITE);
}

DWORD CRKPaneDBInfoDelegate::Round(DWORD dwWait) {
  if (!m_pPane->IsVisibleForWorker()) return dwWait;
  const bool busy = m_pEngine && m_pEngine->IsOpen() && m_pEngine->UpdateQueue().HasEntries();
  ::PostMessageW(m_hWnd, CRKPaneDBInfo::kMsgRefresh, 0, 0);
  ++m_nPosts;
  return busy ? kBusyWait : kIdleWait;
}

DWORD CRKPaneDBInfoDelegate::Invoke() {
  DWORD wait = kBusyWait;
  while (::WaitForSingleObject(KillEvent(), wait / m_dwDivisor) != WAIT_OBJECT_0) {
    ++m_nRounds;
    try {
      wait = Round(wait);
    } catch (...) {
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
