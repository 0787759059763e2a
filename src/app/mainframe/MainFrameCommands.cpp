// CMainFrame: command routing, the frame's part of the message map and the
// commands the frame handles itself (translator mode and languages of the
// resource manager, the reload of the resource file, preset window sizes,
// the script menu, the info-popup switches, the update notice and the
// daily diagnosis prompt). Creation and layout live in MainFrame.cpp, the
// menu bar's run-time content in MainFrameMenu.cpp.
#include <algorithm>
#include <cstdlib>

#include "base/VXFileSystem.h"
#include "base/VXNLSLocale.h"
#include "base/VXXML.h"
#include "engine/core/RKEngine5.h"
#include "engine/diagnosis/RKEngine5Diagnosis.h"
#include "gui/MultiMonitor.h"
#include "resources/VXRMTester.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/mainframe/IDPlate.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mainframe/RKCommandBarsSiteBase.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "ui/AfxRes.h"
#include "ui/WinUser.h"
#include "ui/XTPToolBar.h"
#include "win32/OleDateTime.h"

namespace {

// The questions' buttons; the other messages bring their command links.
constexpr UINT kFrameCommandsYesNo = CRKResManager::kButtonYes | CRKResManager::kButtonNo;
constexpr int kFrameCommandsCancel = 2, kFrameCommandsYes = 6;
constexpr int kFrameCommandsFirstLink = 1001, kFrameCommandsSecondLink = 1002;
constexpr UINT kFrameCommandsScriptDelay = 500, kFrameCommandsUpdateDelay = 60000;

// The preset sizes, in command order.
constexpr SIZE kFrameCommandsSizes[] = {{1280, 1024}, {1360, 768},  {1600, 1200}, {1920, 1080},
                                        {1920, 1200}, {2560, 1440}, {2560, 1600}};
static_assert(std::size(kFrameCommandsSizes) == CMainFrame::kCmdResizeLast - CMainFrame::kCmdResizeFirst + 1);

COrvidaApp* FrameCommandsApp() { return static_cast<COrvidaApp*>(AfxGetApp()); }

VXSettingsStore& FrameCommandsStore() { return *VXSettingsStore::Instance(); }

// A free space that does not fit counts as none: the frame starts at the
// work area's origin.
LONG FrameCommandsCentred(LONG origin, LONG room, LONG size) { return origin + std::max<LONG>(room - size, 0) / 2; }

}  // namespace

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  if (CWnd* view = GetActiveView(); view && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (m_pIDPlate && m_pIDPlate->GetSafeHwnd() && m_pIDPlate->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  // The framework frame's own routing: its map, then the application. It
  // has no views of its own, so the active view is not asked again.
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CRKEngine5* CMainFrame::GetEngine() const { return FrameCommandsApp() ? FrameCommandsApp()->GetEngine() : nullptr; }

bool CMainFrame::IsDatabaseOpen() const { return GetEngine() && GetEngine()->IsOpen(); }

bool CMainFrame::IsDatabaseReadOnly() const { return IsDatabaseOpen() && GetEngine()->IsReadOnly(); }

void CMainFrame::OnUpdateEnable(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CMainFrame::OnUpdateWritable(CCmdUI* pCmdUI) { pCmdUI->Enable(IsDatabaseOpen() && !IsDatabaseReadOnly()); }

void CMainFrame::OnUpdateNotReadOnly(CCmdUI* pCmdUI) { pCmdUI->Enable(!IsDatabaseReadOnly()); }

void CMainFrame::OnEditUndo() {
  if (CRKTaskManager* manager = FrameCommandsApp() ? FrameCommandsApp()->GetTaskManager() : nullptr) manager->Undo();
}

void CMainFrame::OnUpdateEditUndo(CCmdUI* pCmdUI) {
  CRKTaskManager* manager = FrameCommandsApp() ? FrameCommandsApp()->GetTaskManager() : nullptr;
  pCmdUI->Enable(manager && manager->GetTopUndo());
  if (manager) pCmdUI->SetText(manager->GetUndoText().GetString());
}

LRESULT CMainFrame::OnPopMessageString(WPARAM, LPARAM) {
  CRKCommandBarsSiteBase::ShowMessageText(nullptr);
  return 0;
}

void CMainFrame::OnUpdateTranslatorMode(CCmdUI* pCmdUI) {
  CRKResManager* resources = CRKResManager::Instance();
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(resources && resources->GetTranslatorMode() ? 1 : 0);
}

void CMainFrame::OnTranslatorMode() {
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources) return;
  resources->SetTranslatorMode(!resources->GetTranslatorMode());
  FrameCommandsStore().SetBoolUM(u"app.rm.translatormode", resources->GetTranslatorMode());
}

// The stored setting decides, not the mode now: the two differ only until
// the translator-mode command has stored its switch.
void CMainFrame::OnUpdateResMgrReload(CCmdUI* pCmdUI) {
  pCmdUI->Enable(FrameCommandsStore().GetBoolUM(u"app.rm.translatormode", false));
}

void CMainFrame::OnResMgrReload() {
  CRKResManager* resources = CRKResManager::Instance();
  // Only a yes reloads: a question the resources lack, or one closed
  // without an answer, changes nothing.
  if (!resources || resources->ShowTaskDialog(u"VXR_MSG_RESMGR_RELOAD", this, kFrameCommandsYesNo) != kFrameCommandsYes)
    return;
  while (!ReloadResourcesOnce()) {
  }
}

// The file is read into a scratch manager first: a load that fails empties
// the tables it loads into, and the old texts must stay (the error message
// itself is one of them).
bool CMainFrame::ReloadResourcesOnce() {
  CRKResManager& resources = *CRKResManager::Instance();
  const CString file = resources.LoadedFile();
  CString error;
  bool loaded = false;
  {
    CRKBusyScope busy(true, true, true);
    SetStatusText(u"Reloading resource file...");
    VXResManager trial;
    trial.SetLanguage(resources.GetLanguage());
    loaded = trial.Load(file, error, false) && resources.Load(file, error, false);
  }
  if (loaded) {
    // The second link reopens the open database here once the database
    // commands exist: its file and read-only state kept, CloseDatabase(true)
    // then LoadDatabase (attach only, not new); a reopen that throws posts
    // WM_CLOSE.
    resources.ShowTaskDialog(u"VXR_MSG_RESMGR_RELOAD_OK", this, CRKResManager::kButtonOK);
    return true;
  }
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", VXXML::EscapeString(error), true);
  const int answer = resources.ShowTaskDialog(u"VXR_MSG_RESMGR_RELOAD_ERROR", this, 0, &params);
  if (answer == kFrameCommandsSecondLink) {
    PostMessage(WM_CLOSE);
    return true;
  }
  // A message that cannot be shown (or is cancelled) would retry without
  // end: the command ends with the old texts.
  return answer == kFrameCommandsCancel;
}

void CMainFrame::OnCheckMissingLanguage() {
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources) return;
  BeginWaitCursor();
  const CString report = VXFileSystem::GetTempPathW() + u"OrvidaMissingResources_" + resources->GetLanguage();
  VXRMTester tester;
  tester.CheckMissingLangResources(resources->LoadedFile(), resources->GetLanguage(), report);
  EndWaitCursor();
  // Neither the desktop's program nor the text editor: nothing to report.
  COrvidaApp::OpenWithDesktop(report);
}

void CMainFrame::OnUpdateSetLanguage(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(static_cast<int>(pCmdUI->m_nID) == m_nCurrentLanguageCommand ? 1 : 0);
}

void CMainFrame::OnSetLanguage(UINT nID) {
  CRKResManager* resources = CRKResManager::Instance();
  const size_t index = nID - kCmdLanguageFirst;
  if (!resources || nID < kCmdLanguageFirst || index >= resources->SupportedLanguages().size()) return;
  FrameCommandsStore().SetStringUM(u"app.rm.language", resources->SupportedLanguages()[index].strCode);
  const int answer = resources->ShowTaskDialog(u"VXR_MSG_APP_RESTART", this, 0);
  if (answer == kFrameCommandsFirstLink && FrameCommandsApp()) FrameCommandsApp()->SetRestartAfterExit(true);
  PostMessage(WM_CLOSE);
}

void CMainFrame::OnResizeWindow(UINT nID) {
  if (nID < kCmdResizeFirst || nID > kCmdResizeLast) return;
  const SIZE size = kFrameCommandsSizes[nID - kCmdResizeFirst];
  CMultiMonitor monitors;
  HMONITOR monitor = monitors.GetMonitorFromWindow(m_hWnd);
  if (!monitor) return;
  const CRect work = monitors.GetMonitorWorkRect(monitor);
  m_szPresetSize = CSize(size.cx, size.cy);
  MoveWindow(FrameCommandsCentred(work.left, work.Width(), size.cx),
             FrameCommandsCentred(work.top, work.Height(), size.cy), size.cx, size.cy, TRUE);
  m_szPresetSize = CSize(0, 0);
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CXTPFrameWnd::OnGetMinMaxInfo(lpMMI);
  lpMMI->ptMaxTrackSize.x = std::max<LONG>(lpMMI->ptMaxTrackSize.x, m_szPresetSize.cx);
  lpMMI->ptMaxTrackSize.y = std::max<LONG>(lpMMI->ptMaxTrackSize.y, m_szPresetSize.cy);
}

// The menu closes before the script starts: the timer runs it.
void CMainFrame::OnScriptMenu(UINT nID) {
  m_nPendingScriptCommand = static_cast<int>(nID);
  ::SetTimer(m_hWnd, kTimerScriptMenu, kFrameCommandsScriptDelay, nullptr);
}

void CMainFrame::OnUpdateToggleInfoPopups(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(FrameCommandsStore().GetBoolU(u"infopopup.enabled", false) ? 1 : 0);
}

void CMainFrame::OnToggleInfoPopups() {
  VXSettingsStore& store = FrameCommandsStore();
  store.SetBoolU(u"infopopup.enabled", !store.GetBoolU(u"infopopup.enabled", false));
}

// Every hint comes back, also those shown once in this run.
void CMainFrame::OnResetInfoPopups() {
  FrameCommandsStore().DeleteU(u"vxssipm_%");
  if (m_pInfoPopupManager) m_pInfoPopupManager->ForgetShown();
}

// The notice is shown by timer 17.
LRESULT CMainFrame::OnUpdateAvailable(WPARAM, LPARAM) {
  ::SetTimer(m_hWnd, kTimerUpdateNotice, kFrameCommandsUpdateDelay, nullptr);
  return 0;
}

LRESULT CMainFrame::OnDiagnosisPrompt(WPARAM wParam, LPARAM) {
  CRKEngine5* engine = GetEngine();
  if (!IsDatabaseOpen() || IsDatabaseReadOnly()) return 0;
  VXSettingsStore* store = VXSettingsStore::DBIDInstance();
  const COleDateTime now = COleDateTime::GetCurrentTime();
  CRKResManager& resources = *CRKResManager::Instance();
  if (wParam == 0) {
    const COleDateTime last = store->GetDateTime(u"app.diagprompt");
    const bool due = last.GetStatus() != COleDateTime::valid || std::abs((now - last).GetDays()) > 0;
    if (due) {
      COleDateTime lastRun;
      CRKEngine5Diagnosis diagnosis(engine);
      if (!diagnosis.GetLastRunDate(lastRun)) lastRun.SetStatus(COleDateTime::invalid);
      CRKTaskDialogParams params;
      params.SetParam(u"{0}", VXNLSLocale::Date(lastRun, DATE_LONGDATE));
      if (resources.ShowTaskDialog(u"VXR_MSG_DB_RUNDIAG", this, kFrameCommandsYesNo, &params) == kFrameCommandsYes)
        PostMessage(WM_COMMAND, kCmdDbDiag);
    }
  } else if (wParam == 1) {
    if (resources.ShowTaskDialog(u"VXR_MSG_DB_HOTJOURNALS", this, kFrameCommandsYesNo) == kFrameCommandsYes)
      PostMessage(WM_COMMAND, kCmdDbDiag);
  }
  store->SetDateTime(u"app.diagprompt", now);
  return 0;
}
