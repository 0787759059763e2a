// CMainFrame's window and system messages: move, size, focus, destroy, the
// system's setting changes, the application's activation, command help,
// the docking-pane and popup notifications, the property editor's, print
// queue's and load screen's messages, and the program settings. The rest of
// the frame is in MainFrame.cpp; its timers are in MainFrameTimers.cpp.
//
// Everything runs on the main thread. No handler throws.
#include <initializer_list>
#include <memory>
#include <utility>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXBlob.h"
#include "engine/caches/ThumbCache.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "gui/MultiMonitor.h"
#include "gui/RKPaintManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndWelcome.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/preferences/PSPrefs.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPStatusBar.h"
#include "win32/Shell.h"

namespace {

constexpr UINT kMessagesWallpaper = 20;  // SPI_SETDESKWALLPAPER
constexpr UINT kMessagesRefreshDelay = 2000;
constexpr int kMessagesHelpContextBase = 0x0F100000;
constexpr WPARAM kMessagesPanePopping = 1, kMessagesPaneRightClick = 2;
constexpr WPARAM kMessagesPrintQueuePrinting = 5, kMessagesPrintQueueEnded = 6;

COrvidaApp* MessagesApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

void MessagesLog(const CString& text, int level) {
  COrvidaApp* app = MessagesApp();
  CTZLLogfile* log = app ? app->GetLog() : nullptr;
  if (log) log->AddInformal(text.GetString(), level, __LINE__, RK_SOURCE_FILE);
}

}  // namespace

void CMainFrame::OnSize(UINT nType, int cx, int cy) { CXTPFrameWnd::OnSize(nType, cx, cy); }

// Thumbnails follow the colour profile of the monitor that shows most of
// the frame.
void CMainFrame::OnMove(int x, int y) {
  CXTPFrameWnd::OnMove(x, y);
  const HMONITOR monitor = CMultiMonitor().GetMonitorFromWindow(m_hWnd);
  if (monitor == m_hCurrentMonitor) return;
  m_hCurrentMonitor = monitor;
  CRKEngine5* engine = GetEngine();
  if (CThumbCache* cache = engine && engine->IsOpen() ? engine->ThumbCache() : nullptr) cache->SetMonitor(monitor);
}

// The frame itself takes no keys: the window that had them when the frame
// lost the activation does, when it still shows (a user who went to
// another program and back, or closed a dialog, finds the keys where they
// were); else the shown view.
void CMainFrame::OnSetFocus(CWnd* pOldWnd) {
  CXTPFrameWnd::OnSetFocus(pOldWnd);
  const HWND before = std::exchange(m_hFocusBeforeInactive, nullptr);
  if (before && ::IsWindow(before) && ::IsChild(m_hWnd, before) && ::IsWindowVisible(before) &&
      ::IsWindowEnabled(before)) {
    ::SetFocus(before);
    return;
  }
  CWnd* view = m_bDatabaseViewShown ? static_cast<CWnd*>(m_pDatabaseView) : m_pWelcomeView;
  if (view && view->GetSafeHwnd()) view->SetFocus();
}

// The load screen is destroyed, the notification popups closed and the
// script editor closed here once each exists. The placement is stored
// last, so that the next start opens the window where it was.
void CMainFrame::OnDestroy() {
  CTZLogfileMethodTracker tracker(MessagesApp() ? MessagesApp()->GetLog() : nullptr, 2, u"CMainFrame::OnDestroy",
                                  __LINE__, RK_SOURCE_FILE);
  if (m_pProgressDialog && m_pProgressDialog->GetSafeHwnd()) m_pProgressDialog->DestroyWindow();
  // The script editor stores its settings while the settings store is open.
  CloseScriptIDE();
  for (UINT_PTR timer : std::initializer_list<UINT_PTR>{kTimerRepairNotice, kTimerMetricsRefresh, kTimerCompactPopup, kTimerEngineIdle,
                         kTimerIdleReport, kTimerScheduler, kTimerStartup, kTimerDiagnosisPrompt})
    ::KillTimer(m_hWnd, timer);
  VXSettingsStore::Instance()->SetInt32UM(u"app.editfontsize",
                                          CRKPaintManager::Instance().GetFontPointSize(CRKPaintManager::FontUser));
  if (m_hOverlayIcon) {
    ::DestroyIcon(m_hOverlayIcon);
    m_hOverlayIcon = nullptr;
  }
  ShowBusyOverlay(false);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (::GetWindowPlacement(m_hWnd, &placement)) {
    VXBlob blob;
    blob.Create(sizeof placement, reinterpret_cast<const BYTE*>(&placement));
    VXSettingsStore::Instance()->SetBlobUM(kKeyPlacement, blob);
  }
  CXTPFrameWnd::OnDestroy();
}

// The desktop's colour-set notices come in bursts and change nothing here;
// a burst of real changes ends in one refresh, 2 s after its last change.
void CMainFrame::OnSettingChange(UINT uFlags, LPCTSTR lpszSection) {
  COrvidaApp* app = MessagesApp();
  if (CTZLLogfile* log = app ? app->GetLog() : nullptr; log && log->GetLogLevel() > 4) {
    CString line;
    if (lpszSection)
      line.Format(u"System Settings Changed. Flags: 0x%x, String: '%s'", uFlags, lpszSection);
    else
      line.Format(u"System Settings Changed. Flags: 0x%x, no section", uFlags);
    MessagesLog(line, 5);
  }
  if (lpszSection) {
    CString section(lpszSection);
    section.MakeUpper();
    if (section.Find(u"IMMERSIVECOLORSET") >= 0) return;
  }
  if (uFlags == kMessagesWallpaper) return;
  ::KillTimer(m_hWnd, kTimerMetricsRefresh);
  if (!m_pDockingPaneManager || !m_bCreated) return;
  CXTPFrameWnd::OnSettingChange(uFlags, lpszSection);
  ::SetTimer(m_hWnd, kTimerMetricsRefresh, kMessagesRefreshDelay, nullptr);
}

// Notes where the keys were as the frame loses the activation (OnSetFocus
// gives them back there).
void CMainFrame::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
  if (nState == WA_INACTIVE) {
    const HWND focus = ::GetFocus();
    m_hFocusBeforeInactive = focus && ::IsChild(m_hWnd, focus) ? focus : nullptr;
  }
  CXTPFrameWnd::OnActivate(nState, pWndOther, bMinimized);
  // Kept for the activation's own focus only: a later focus of the frame
  // goes to the shown view.
  if (nState != WA_INACTIVE) m_hFocusBeforeInactive = nullptr;
}

// An info popup must not stay over the program the user came back to.
void CMainFrame::OnActivateApp(BOOL bActive, DWORD dwThreadID) {
  CXTPFrameWnd::OnActivateApp(bActive, dwThreadID);
  if (bActive && m_pInfoPopupManager) m_pInfoPopupManager->ClosePopup();
}

LRESULT CMainFrame::OnCommandHelp(WPARAM, LPARAM lParam) {
  COrvidaApp* app = MessagesApp();
  if (!app) return FALSE;
  const int context = app->AppContext().GetContext();
  const DWORD_PTR id = context == kMessagesHelpContextBase ? static_cast<DWORD_PTR>(lParam)
                                                           : static_cast<DWORD_PTR>(context);
  if (id) app->WinHelpInternal(id);
  return TRUE;
}

// The toolkit asks before a pane pops up and on a right click (no context
// menu); everything else may have moved the panes.
LRESULT CMainFrame::OnDockingPaneNotify(WPARAM wParam, LPARAM) {
  if (wParam == kMessagesPanePopping || wParam == kMessagesPaneRightClick) return 1;
  if (m_hWnd) RecalcLayout();
  return 0;
}

// The edited containers are copied into the application settings here
// (VXPropertyHandler::VXPCopy) once the preference sheet's editor exists.
LRESULT CMainFrame::OnPropertyEditorMessage(WPARAM wParam, LPARAM) {
  if (wParam != 0) return 0;
  m_bSettingsChanged = true;
  if (COrvidaApp* app = MessagesApp()) app->DispatchAppEvent(SAppEvent(eAppEventSettingsChanged, 0, 0), false);
  if (GetCommandBars()) GetCommandBars()->RedrawCommandBars();
  Invalidate();
  UpdateWindow();
  return 0;
}

// The pane shows while a job prints; every record the queue posted is the
// frame's to free.
LRESULT CMainFrame::OnPrintQueueMessage(WPARAM wParam, LPARAM lParam) {
  std::unique_ptr<SPrintQueueMsg> record(reinterpret_cast<SPrintQueueMsg*>(lParam));
  if (record && !record->Posted) (void)record.release();  // a sender's own record, not ours
  CXTPStatusBarPane* pane = m_pStatusBar->GetSafeHwnd() ? m_pStatusBar->FindPane(kPanePrintQueue) : nullptr;
  if (m_pPrintQueueWorker && (wParam == kMessagesPrintQueuePrinting || wParam == kMessagesPrintQueueEnded))
    m_pPrintQueueWorker->SetBusy(wParam == kMessagesPrintQueuePrinting);
  if (wParam == kMessagesPrintQueuePrinting && m_pPrintQueueWorker && pane) {
    pane->SetVisible(TRUE);
    ::RedrawWindow(m_pStatusBar->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  } else if (wParam == kMessagesPrintQueueEnded && pane) {
    pane->SetVisible(FALSE);
    if (m_pPrintQueueWorker)
      ::RedrawWindow(m_pStatusBar->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  }
  return 0;
}

void CMainFrame::OnAppSettings() { ShowPreferences(0); }

// The background work waits while the settings are edited. A caller that
// names a page gets it; the menu's command (0) opens where the user left.
// The active file window gets the focus back here once it exists.
void CMainFrame::ShowPreferences(int nPage) {
  CRKBusyScope busy(true, true, false);
  CRKEngine5* engine = GetEngine();
  CRKEngineUpdateQueue::CRKEngineUpdateQueueEnabler hold(engine ? &engine->UpdateQueue() : nullptr, true, true);
  CRKResManager* resources = CRKResManager::Instance();
  const CString caption = resources ? resources->GetString(u"VXR_APP_SETTINGS_DLG_CAPTION") : CString();
  CPSPrefs sheet(caption.GetString(), this, nPage, nPage != 0);
  sheet.DoModal();
}
