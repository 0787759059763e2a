// CMainFrame's busy part: the busy count and timer 7 that takes the busy
// pane down, the busy overlay, the frame's progress dialog, the message
// pane's texts and the info-popup switches. The rest of the frame is in
// MainFrame.cpp; the focused file's panes are in MainFrameFocusedFile.cpp.
#include <algorithm>

#include "gdi/WindowPaint.h"
#include "sq/VXSettingsStore.h"
#include "src/app/feedback/MFOverlayWnd.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Taskbar.h"
#include "ui/WinUser.h"

namespace {

void MainFrameBusyResetTaskbar(HWND frame) {
  ITaskbarList3* taskbar = GetTaskbarList3();
  taskbar->SetProgressValue(frame, 0, 100);
  taskbar->SetProgressState(frame, TBPF_NOPROGRESS);
}

}  // namespace

// The busy pane's worker (pane 506's animation) hears the rise through its
// busy event.
void CMainFrame::SetBusy(bool bUp, bool bReset) {
  const int old = m_nBusy;
  if (bReset)
    m_nBusy = 0;
  else if (bUp)
    ++m_nBusy;
  else
    m_nBusy = std::max(0, m_nBusy - 1);
  if (!m_hWnd) return;
  if (m_nBusy > 0 && old <= 0) {
    if (CXTPStatusBarPane* pane = m_pStatusBar->GetSafeHwnd() ? m_pStatusBar->FindPane(kPaneBusy) : nullptr)
      pane->SetVisible(TRUE);
    SetBusyWorkerBusy(true);
    ::SetTimer(m_hWnd, kTimerBusy, kBusyTimerStart, nullptr);
  } else if (m_nBusy == 0) {
    ::SetTimer(m_hWnd, kTimerBusy, kBusyTimerEnd, nullptr);
    MainFrameBusyResetTaskbar(m_hWnd);
  }
}

// A status message written during the work stays until the pane goes, up
// to a second after the last scope ended.
void CMainFrame::OnBusyTimer() {
  if (m_nBusy > 0) return;
  SetBusyWorkerBusy(false);
  if (CXTPStatusBarPane* pane = m_pStatusBar->GetSafeHwnd() ? m_pStatusBar->FindPane(kPaneBusy) : nullptr)
    pane->SetVisible(FALSE);
  ::KillTimer(m_hWnd, kTimerBusy);
  SetStatusText(nullptr);
  if (m_pStatusBar->GetSafeHwnd())
    ::RedrawWindow(m_pStatusBar->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CMainFrame::ShowBusyOverlay(bool bShow) {
  if (!bShow) {
    // The load screen keeps the overlay it lies on.
    if (m_bLoaderOverlay) return;
    if (m_pBusyOverlay) {
      if (m_pBusyOverlay->GetSafeHwnd()) m_pBusyOverlay->DestroyWindow();
      delete m_pBusyOverlay;
      m_pBusyOverlay = nullptr;
    }
    if (m_hWnd) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return;
  }
  if (m_pBusyOverlay || !m_hWnd) return;
  m_pBusyOverlay = new CMFOverlayWnd;
  if (!m_pBusyOverlay->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, kIDBusyOverlay)) {
    delete m_pBusyOverlay;
    m_pBusyOverlay = nullptr;
    return;
  }
  // Seen before the caller's work starts.
  RKDispatchWindowMessages(m_pBusyOverlay->GetSafeHwnd(), WM_PAINT, WM_PAINT);
  if (m_pProgressDialog && m_pProgressDialog->GetSafeHwnd())
    ::SetWindowPos(m_pBusyOverlay->GetSafeHwnd(), m_pProgressDialog->GetSafeHwnd(), 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool CMainFrame::ShowProgressDialog(bool bProgressBar, bool bMarquee, int nWidth, bool bCancellable) {
  // A dialog that has just reported its end is cleaned up first.
  if (m_hWnd) RKDispatchWindowMessages(m_hWnd, CRKProgressDialog::s_nMessage, CRKProgressDialog::s_nMessage);
  if (!m_pProgressDialog) m_pProgressDialog = new CRKProgressDialog(this, bCancellable);
  int dpi = 96;
  if (m_hWnd) {
    CClientDC dc(this);
    dpi = dc.GetDeviceCaps(LOGPIXELSX);
  }
  m_pProgressDialog->SetWidth(nWidth * dpi / 96);
  m_pProgressDialog->PumpMessages();
  m_pProgressDialog->m_nLastEstimate = 0;
  if (bProgressBar || bMarquee) m_pProgressDialog->ShowProgressBar(true, bMarquee);
  // A dialog that is up already is reused as it is.
  if (m_pProgressDialog->GetSafeHwnd()) return true;
  if (!m_pProgressDialog->CreateModeless()) {
    delete m_pProgressDialog;
    m_pProgressDialog = nullptr;
    return false;
  }
  if (m_pBusyOverlay && m_pBusyOverlay->GetSafeHwnd())
    ::SetWindowPos(m_pBusyOverlay->GetSafeHwnd(), m_pProgressDialog->GetSafeHwnd(), 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return true;
}

void CMainFrame::CloseProgressDialog() {
  if (m_pProgressDialog && m_pProgressDialog->GetSafeHwnd()) m_pProgressDialog->DestroyWindow();
}

// The message names no dialog, and other progress dialogs of the frame's
// children post it too: the frame acts only on what its own dialog shows
// (its cancel, its window gone).
LRESULT CMainFrame::OnProgressDialogMessage(WPARAM wParam, LPARAM) {
  if (!m_pProgressDialog) return 0;
  if (wParam == CRKProgressDialog::kMsgButton ||
      (wParam == CRKProgressDialog::kMsgCancel && m_pProgressDialog->m_bCancelled)) {
    CloseProgressDialog();
  } else if (wParam == CRKProgressDialog::kMsgDestroyed && !m_pProgressDialog->GetSafeHwnd()) {
    delete m_pProgressDialog;
    m_pProgressDialog = nullptr;
  }
  return 0;
}

void CMainFrame::SetStatusText(LPCWSTR lpszText) {
  if (!m_pStatusBar->GetSafeHwnd()) return;
  m_pStatusBar->SetWindowText(lpszText ? lpszText : u"");
  ::RedrawWindow(m_pStatusBar->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CMainFrame::SetStatusTextId(LPCWSTR lpszID) {
  CRKResManager* resources = CRKResManager::Instance();
  if (!lpszID || !resources) {
    SetStatusText(nullptr);
    return;
  }
  SetStatusText(resources->GetString(lpszID));
}

bool CMainFrame::CreateInfoPopupManager() {
  if (!m_pInfoPopupManager) m_pInfoPopupManager = new CRKInfoPopupManager;
  return true;
}

bool CMainFrame::IsInfoPopupEnabled(const CString& strKey) const {
  return VXSettingsStore::Instance()->GetBoolU(RKInfoPopupSettingKey(strKey), true);
}

void CMainFrame::DisableInfoPopup(const CString& strKey) {
  if (m_pInfoPopupManager)
    m_pInfoPopupManager->EnablePopup(strKey, false);
  else
    VXSettingsStore::Instance()->SetBoolU(RKInfoPopupSettingKey(strKey), false);
}

void CMainFrame::CloseInfoPopup() {
  if (m_pInfoPopupManager) m_pInfoPopupManager->ClosePopup();
}

bool CMainFrame::ShowInfoPopupAtCentre(CWnd& window, LPCWSTR lpszResID, bool bOnce, bool bCheckBox) {
  if (!m_pInfoPopupManager || !window.GetSafeHwnd()) return false;
  CRect client;
  window.GetClientRect(&client);
  CPoint centre = client.CenterPoint();
  window.ClientToScreen(&centre);
  return m_pInfoPopupManager->ShowPopupId(centre, lpszResID, CString(lpszResID), bOnce, bCheckBox, 0);
}

LRESULT CMainFrame::OnInfoPopupMessage(WPARAM wParam, LPARAM lParam) {
  return m_pInfoPopupManager ? m_pInfoPopupManager->OnPopupMessage(wParam, lParam) : 0;
}
