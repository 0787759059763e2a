// CMainFrame: the loader overlay: the load screen shown over the frame
// while a database's first background work runs, its timers 27 and 28, and
// the load screen's dismiss message. The screen itself is LoadScreenWnd.*.
#include "base/RKException.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/feedback/LoadScreenWnd.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/mainframe/MainFrame.h"
#include "ui/XTPStatusBar.h"

namespace {

constexpr UINT kLoaderHideAfterDismiss = 1000;

}  // namespace

void CMainFrame::ShowLoaderOverlay(bool bShow) {
  Log(false, u"CMainFrame::ShowLoaderOverlay", __LINE__);
  try {
    if (bShow && !m_bLoaderOverlay)
      ShowLoadScreen();
    else if (!bShow && m_bLoaderOverlay)
      HideLoadScreen();
  } catch (const CRKException& e) {
    Log(true, CString(e.GetErrorMessage().c_str()), __LINE__);
    // A hide that failed half-way still ends the overlay.
    if (!bShow) m_bLoaderOverlay = false;
  } catch (const std::exception& e) {
    Log(true, CString(e.what()), __LINE__);
    if (!bShow) m_bLoaderOverlay = false;
  }
}

// The database view takes no input under the screen; without a screen it
// is the user's again, under the overlay until that goes.
void CMainFrame::ShowLoadScreen() {
  EnableDatabaseView(false);
  ShowBusyOverlay(true);
  m_bLoaderOverlay = true;
  RKDispatchWindowMessages(m_hWnd, WM_PAINT, WM_PAINT);
  m_pLoadScreen = new CDlgLoadScreen(this);
  if (!m_pLoadScreen->Create(CDlgLoadScreen::kTemplateID, this)) {
    Log(true, u"The load screen cannot be shown.", __LINE__);
    delete m_pLoadScreen;
    m_pLoadScreen = nullptr;
    EnableDatabaseView(true);
    return;
  }
  ::SetWindowPos(m_pLoadScreen->GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  m_pLoadScreen->ShowWindow(SW_SHOW);
  m_pLoadScreen->CenterWindow(this);
  RKDispatchWindowMessages(m_pLoadScreen->GetSafeHwnd(), WM_PAINT, WM_PAINT);
}

void CMainFrame::EnableDatabaseView(bool bEnable) {
  if (m_pDatabaseView && m_pDatabaseView->GetSafeHwnd()) m_pDatabaseView->EnableWindow(bEnable ? TRUE : FALSE);
}

void CMainFrame::HideLoadScreen() {
  if (m_pLoadScreen && m_pLoadScreen->GetScreen() && m_pLoadScreen->GetScreen()->GetSafeHwnd())
    m_pLoadScreen->GetScreen()->Finish();
  CRKBusyScope busy(true, true, false);
  ::KillTimer(m_hWnd, kTimerEngineMonitor);
  if (CXTPStatusBarPane* pane =
          m_pStatusBar && m_pStatusBar->GetSafeHwnd() ? m_pStatusBar->FindPane(kPaneEngineMonitor) : nullptr)
    pane->SetVisible(FALSE);
  // Whatever the dialog's end throws, the overlay ends.
  auto clear = [this]() {
    m_pLoadScreen = nullptr;
    m_bLoaderOverlay = false;
  };
  try {
    if (m_pLoadScreen && m_pLoadScreen->GetSafeHwnd()) m_pLoadScreen->DestroyWindow();
    delete m_pLoadScreen;
  } catch (const CRKException& e) {
    Log(true, CString(e.GetErrorMessage().c_str()), __LINE__);
  }
  clear();
  SwitchViews(true, true);
  ShowBusyOverlay(false);
}

void CMainFrame::OnLoaderTimer(UINT_PTR nIDEvent) {
  ::KillTimer(m_hWnd, nIDEvent);
  if (nIDEvent == kTimerLoaderIdle)
    ShowLoaderOverlay(false);
  else if (nIDEvent == kTimerLoaderShow)
    ShowLoaderOverlay(true);
}

LRESULT CMainFrame::OnLoadScreenMessage(WPARAM wParam, LPARAM) {
  if (wParam == 0) ::SetTimer(m_hWnd, kTimerLoaderIdle, kLoaderHideAfterDismiss, nullptr);
  return 0;
}
