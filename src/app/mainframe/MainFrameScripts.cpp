// CMainFrame's part in scripts: the update queue held while a script runs,
// pane 505, the script editor's window, running and stopping scripts, and
// the work of the script timers 14, 15 and 18. The rest of the frame is in
// MainFrame.cpp and the files it names.
//
// The script editor is the script IDE window (CScriptIDEWnd) with the
// host of the scripting engine's editor (CRKCodeEditorWW) inside, made on
// the first run or edit and hidden until it is wanted. The script library's
// menus and hot keys are loaded here with each database (LoadScripts).
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/application/AppScheduler.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/scripting/RKCodeEditorWW.h"
#include "src/app/scripting/RKScriptManager.h"
#include "src/app/scripting/ScriptIDEWnd.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/WinUser.h"
#include "ui/XTPStatusBar.h"

namespace {

constexpr LONG kScriptsWelcomeMenu = 40000, kScriptsDatabaseMenu = 40009;

COrvidaApp* ScriptsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

void ScriptsTrace(const char16_t* method, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddInformal(method, 4, line, RK_SOURCE_FILE);
}

void ScriptsLogException(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, RK_SOURCE_FILE);
}

void ScriptsNoEditor(const char16_t* method, const CString& path, int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog())
    log->AddFormat(u"%s: no script editor is available, '%s' was not run", 1, line, RK_SOURCE_FILE, method, path);
}

}  // namespace

void CMainFrame::ShowScriptPane(bool bRunning) {
  // The pane's worker (its wake-up event set while a script runs) joins
  // with the status-bar activity panes.
  if (!m_pStatusBar || !m_pStatusBar->GetSafeHwnd()) return;
  if (CXTPStatusBarPane* pane = m_pStatusBar->FindPane(kPaneBusyScript)) pane->SetVisible(bRunning ? TRUE : FALSE);
}

bool CMainFrame::SetScriptRunning(bool bRunning) {
  ShowScriptPane(bRunning);
  CRKEngine5* engine = GetEngine();
  const bool open = engine && engine->IsOpen();
  if (!bRunning) {
    if (open && m_bScriptQueueHeld && m_bScriptQueueWasEnabled) engine->UpdateQueue().Enable(true);
    // A database closed while the script ran took its queue with it.
    m_bScriptQueueHeld = false;
  } else if (open && !m_bScriptQueueHeld) {
    m_bScriptQueueWasEnabled = engine->UpdateQueue().Enabled();
    engine->UpdateQueue().Enable(false);
    m_bScriptQueueHeld = true;
  }
  return true;
}

bool CMainFrame::IsScriptRunning() const {
  auto* host = dynamic_cast<CRKCodeEditorWW*>(GetScriptHost());
  return host && host->GetSafeHwnd() && host->IsRunUnderWay();
}

// A test's window may stand in the IDE window's place as a host of its own.
CRKCodeEditor* CMainFrame::GetScriptHost() const {
  if (auto* ide = dynamic_cast<CScriptIDEWnd*>(m_pScriptEditor)) return ide->GetHost();
  return dynamic_cast<CRKCodeEditor*>(m_pScriptEditor);
}

bool CMainFrame::OpenScriptIDE(const CString* pPath, bool bShow) {
  ScriptsTrace(u"CMainFrame::OpenScriptIDE", __LINE__);
  SetScriptRunning(false);
  if (!m_pScriptEditor) m_pScriptEditor = new CScriptIDEWnd;
  auto* ide = dynamic_cast<CScriptIDEWnd*>(m_pScriptEditor);
  if (ide && !ide->GetSafeHwnd() && !ide->Create()) {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog())
      log->AddError(u"The script editor's window could not be made.", __LINE__, RK_SOURCE_FILE);
    return false;
  }
  if (pPath && !pPath->IsEmpty() && ::GetFileAttributesW(pPath->GetString()) != INVALID_FILE_ATTRIBUTES) {
    if (ide)
      ide->OpenFile(*pPath);
    else if (CRKCodeEditor* host = GetScriptHost())
      host->OpenFile(*pPath, true);
  }
  ShowScriptIDE(bShow);
  return true;
}

bool CMainFrame::IsScriptIDEVisible() const {
  return m_pScriptEditor && m_pScriptEditor->GetSafeHwnd() && m_pScriptEditor->IsWindowVisible();
}

void CMainFrame::ShowScriptIDE(bool bShow) {
  ScriptsTrace(u"CMainFrame::ShowScriptIDE", __LINE__);
  if (!m_pScriptEditor || !m_pScriptEditor->GetSafeHwnd()) return;
  if (auto* ide = dynamic_cast<CScriptIDEWnd*>(m_pScriptEditor)) return ide->SetShown(bShow);
  m_pScriptEditor->EnableWindow(bShow ? TRUE : FALSE);
  m_pScriptEditor->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
  if (bShow) m_pScriptEditor->BringWindowToTop();
}

// The idle pump of a running script delivers messages that close the
// editor (a reload of the database): the host that runs the script is not
// deleted under its run, only hidden.
void CMainFrame::CloseScriptIDE() {
  ScriptsTrace(u"CMainFrame::CloseScriptIDE", __LINE__);
  if (!m_pScriptEditor) return;
  if (IsScriptRunning()) {
    ShowScriptIDE(false);
    if (CTZLLogfile* log = COrvidaApp::CurrentLog())
      log->AddWarning(u"The script editor runs a script and stays open.", 1, __LINE__, RK_SOURCE_FILE);
    return;
  }
  try {
    if (m_pScriptEditor->GetSafeHwnd()) m_pScriptEditor->DestroyWindow();
    delete m_pScriptEditor;
  } catch (...) {
    ScriptsLogException(__LINE__);
  }
  m_pScriptEditor = nullptr;
}

bool CMainFrame::RunScript(const CString& strPath) {
  ScriptsTrace(u"CMainFrame::RunScript", __LINE__);
  try {
    SetScriptRunning(false);
    // The editor keeps its visibility; a new one stays hidden.
    OpenScriptIDE(nullptr, IsScriptIDEVisible());
    CRKCodeEditor* host = GetScriptHost();
    if (!host || !host->GetSafeHwnd()) {
      ScriptsNoEditor(u"CMainFrame::RunScript", strPath, __LINE__);
      return false;
    }
    return host->RunFile(strPath);
  } catch (...) {
    ScriptsLogException(__LINE__);
  }
  return false;
}

// The error text may be markup of the engine's: it goes in as it is.
bool CMainFrame::RunPlugInScript(const CString& strPath, const SExecutionContext* pContext) {
  ScriptsTrace(u"CMainFrame::RunPlugInScript", __LINE__);
  try {
    SetScriptRunning(false);
    OpenScriptIDE(nullptr, IsScriptIDEVisible());
    CRKCodeEditor* host = GetScriptHost();
    if (!host || !host->GetSafeHwnd()) {
      ScriptsNoEditor(u"CMainFrame::RunPlugInScript", strPath, __LINE__);
      return false;
    }
    CString error;
    if (host->RunPlugIn(strPath, pContext, error)) return true;
    CRKTaskDialogParams params;
    params.SetParam(u"{err}", error, true);
    COrvidaApp* app = ScriptsApp();
    CRKScriptManager::PScriptInfo script;
    if (CRKScriptManager* scripts = app ? app->GetScriptManager() : nullptr;
        scripts && scripts->FindScript(strPath, script, true) && script)
      params.SetParam(u"{name}", script->Name, true);
    else
      params.SetParam(u"{name}", CString(u"?"));
    CRKResManager::Instance()->ShowTaskDialog(u"VXR_MSG_APP_PLUGINSCRIPT_ERROR", this, CRKResManager::kButtonOK,
                                              &params);
    return true;
  } catch (...) {
    ScriptsLogException(__LINE__);
  }
  return false;
}

bool CMainFrame::StopScript() {
  ScriptsTrace(u"CMainFrame::StopScript", __LINE__);
  if (!m_pScriptEditor || !m_pScriptEditor->GetSafeHwnd()) return true;
  CRKCodeEditor* host = GetScriptHost();
  return host && host->Stop();
}

void CMainFrame::OnScriptTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case kTimerScriptMenu: {
      ::KillTimer(m_hWnd, kTimerScriptMenu);
      COrvidaApp* app = ScriptsApp();
      CRKScriptManager* scripts = app ? app->GetScriptManager() : nullptr;
      if (!scripts || !scripts->RunMenuCommand(static_cast<UINT>(m_nPendingScriptCommand)))
        if (CTZLLogfile* log = COrvidaApp::CurrentLog())
          log->AddFormat(u"The script of command %d was not run", 1, __LINE__, RK_SOURCE_FILE, m_nPendingScriptCommand);
      break;
    }
    case kTimerScriptIDE:
      ::KillTimer(m_hWnd, kTimerScriptIDE);
      ShowScriptIDE(false);
      break;
    case kTimerScheduler: PollScheduler(); break;
    default: break;
  }
}

// The library is read again with each database opened or closed (its
// database entry follows the database), and the menus and hot keys with it.
void CMainFrame::LoadScripts() {
  ScriptsTrace(u"CMainFrame::LoadScripts", __LINE__);
  COrvidaApp* app = ScriptsApp();
  if (CRKScriptManager* scripts = app ? app->GetScriptManager() : nullptr) scripts->Load();
  RegisterScriptHotKeys();
}

void CMainFrame::RegisterScriptHotKeys() {
  if (!m_pHotKeyManager) return;
  m_pHotKeyManager->LoadAccelFromMenu(m_bDatabaseViewShown ? kScriptsDatabaseMenu : kScriptsWelcomeMenu, false);
  COrvidaApp* app = ScriptsApp();
  if (const CRKScriptManager* scripts = app ? app->GetScriptManager() : nullptr)
    scripts->RegisterHotKeys(*m_pHotKeyManager);
}

// Only while the application script is loaded and switched on and a
// schedule exists; each due schedule fires the script's "Scheduler" event
// on the application's own object, in the scheduler's order.
void CMainFrame::PollScheduler() {
  COrvidaApp* app = ScriptsApp();
  CAppScheduler* scheduler = app ? app->GetScheduler() : nullptr;
  CApplication* source = app ? app->GetAppEventSource() : nullptr;
  if (!scheduler || scheduler->IsEmpty() || !source) return;
  std::vector<CAppScheduler::SEntry> due;
  scheduler->CollectDue(due);
  for (const CAppScheduler::SEntry& entry : due) {
    try {
      if (CTZLLogfile* log = COrvidaApp::CurrentLog())
        log->AddFormat(u"Schedule '%s' is due", 4, __LINE__, RK_SOURCE_FILE, entry.m_strName);
      source->Fire_Scheduler(entry.m_strName);
    } catch (...) {
      ScriptsLogException(__LINE__);
    }
  }
}
