// CViewWndClientBase: activation, the loaded mark and the deferred reload.
#include "src/app/dbview/ViewWndClientBase.h"

#include "src/app/dbview/ViewWndDatabaseClient.h"

BEGIN_MESSAGE_MAP(CViewWndClientBase, CViewWndBase)
ON_WM_TIMER()
END_MESSAGE_MAP()

CViewWndClientBase::CViewWndClientBase(CViewWndDatabaseClient* pOwner) : m_pOwner(pOwner) {}

void CViewWndClientBase::ActivateClient(bool bActive) {
  if (!bActive) return;
  // Runs before the mark is set, so a hook can recognise the first activation by IsClientLoaded()
  // still being false.
  OnClientActivating();
  m_bLoaded = true;
}

bool CViewWndClientBase::IsActiveClient() const { return m_pOwner && m_pOwner->GetActiveClient() == this; }

void CViewWndClientBase::ArmReloadTimer() {
  // With a null window, SetTimer would make a thread timer under another id.
  if (m_hWnd) ::SetTimer(m_hWnd, kTimerReload, kReloadDelay, nullptr);
}

void CViewWndClientBase::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimerReload) return CViewWndBase::OnTimer(nIDEvent);
  ::KillTimer(m_hWnd, kTimerReload);
  // A Windows timer repeats until killed, hence the kill before the reload.
  ReloadFileWnd(false);
}
