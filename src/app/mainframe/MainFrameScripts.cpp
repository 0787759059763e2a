// CMainFrame's part in scripts: the update queue held while a script runs,
// pane 505, the script editor's window, running and stopping scripts, and
// the work of the script timers 14, 15 and 18. The rest of the frame is in
// MainFrame.cpp and the files it names.
//
// The script editor (its window with the code editor of the scripting
// engine) comes with the program's scripting: until then the frame has no
// script editor, so no script runs, StopScript has nothing to stop, and the
// scheduler's timer fires only for an object that a test put in the
// application script's place. The script library's menus and hot keys are
// loaded here with each database (LoadScripts).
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
#include "src/app/scripting/RKScriptManager.h"
#include "resources/VXRMHotKeyManager.h"
#include "script/ScriptEngine.h"
#include "ui/MessageBox.h"
#include "win32/ScopeExit.h"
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

// What the frame's own engine tells: the busy pane and the held update
// queue while the script runs, its errors into the log, and the frame as
// the owner of the script's message boxes.
class ScriptsFrameHost : public plat::script::IScriptHost {
 public:
  explicit ScriptsFrameHost(CMainFrame& frame) : m_frame(frame) {}
  void OnRunBegin() override { m_frame.SetScriptRunning(true); }
  void OnRunEnd() override { m_frame.SetScriptRunning(false); }
  void OnError(const plat::script::ScriptErrorInfo& error) override {
    if (CTZLLogfile* log = COrvidaApp::CurrentLog())
      log->AddFormat(u"Script error %ld at line %ld of '%s': %s", 0, __LINE__, RK_SOURCE_FILE, error.number, error.line,
                     error.file, error.text);
  }
  HWND OwnerWindow() override { return m_frame.GetSafeHwnd(); }
  plat::script::ScriptDialogAnswer ShowDialog(const plat::script::ScriptDialog& dialog) override {
    plat::script::ScriptDialogAnswer answer;
    answer.text = dialog.defaultText;
    if (dialog.kind == plat::script::ScriptDialog::Kind::kMessage)
      answer.button = ::MessageBoxW(dialog.owner, dialog.prompt.GetString(), dialog.title.GetString(),
                                    static_cast<UINT>(dialog.buttons));
    return answer;
  }

 private:
  CMainFrame& m_frame;
};

// The Application object's members become the script's global names, and
// its type library the names of the script's types.
void ScriptsAttach(plat::script::Engine& engine, CApplication& object) {
  IDispatch* dispatch = static_cast<IApplication*>(&object);
  engine.SetApplicationClass(dispatch);
  ITypeInfo* info = nullptr;
  if (FAILED(dispatch->GetTypeInfo(0, 1033, &info)) || !info) return;
  ITypeLib* library = nullptr;
  UINT index = 0;
  if (SUCCEEDED(info->GetContainingTypeLib(&library, &index)) && library) {
    engine.SetTypeLibrary(library);
    library->Release();
  }
  info->Release();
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

bool CMainFrame::IsScriptRunning() const { return m_pRunningScript != nullptr; }

bool CMainFrame::IsScriptIDEVisible() const {
  return m_pScriptEditor && m_pScriptEditor->GetSafeHwnd() && m_pScriptEditor->IsWindowVisible();
}

void CMainFrame::ShowScriptIDE(bool bShow) {
  ScriptsTrace(u"CMainFrame::ShowScriptIDE", __LINE__);
  if (!m_pScriptEditor || !m_pScriptEditor->GetSafeHwnd()) return;
  // The code editor's own window follows the editor's once it exists.
  m_pScriptEditor->EnableWindow(bShow ? TRUE : FALSE);
  m_pScriptEditor->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
  if (bShow) m_pScriptEditor->BringWindowToTop();
}

void CMainFrame::CloseScriptIDE() {
  ScriptsTrace(u"CMainFrame::CloseScriptIDE", __LINE__);
  if (!m_pScriptEditor) return;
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
    // With the script editor: OpenScriptIDE with its present visibility,
    // then its code editor runs the file.
    if (m_pScriptEditor) {
      ScriptsNoEditor(u"CMainFrame::RunScript", strPath, __LINE__);
      return false;
    }
    // One script at a time: a second would run inside the first one's idle time.
    if (m_pRunningScript) return false;
    return RunScriptInFrame(strPath);
  } catch (...) {
    ScriptsLogException(__LINE__);
  }
  return false;
}

bool CMainFrame::RunScriptInFrame(const CString& strPath) {
  ScriptsFrameHost host(*this);
  plat::script::Engine engine(&host);
  COrvidaApp* app = ScriptsApp();
  if (CApplication* object = app ? app->GetApplicationObject() : nullptr) ScriptsAttach(engine, *object);
  m_pRunningScript = &engine;
  const auto done = plat::MakeScopeExit([this] { m_pRunningScript = nullptr; });
  const HRESULT result = engine.RunFile(strPath);
  if (CTZLLogfile* log = COrvidaApp::CurrentLog())
    log->AddFormat(u"Script '%s' ran: 0x%08lX", 2, __LINE__, RK_SOURCE_FILE, strPath, static_cast<ULONG>(result));
  return SUCCEEDED(result);
}

bool CMainFrame::RunPlugInScript(const CString& strPath, const CString&) {
  ScriptsTrace(u"CMainFrame::RunPlugInScript", __LINE__);
  try {
    SetScriptRunning(false);
    // With the script editor: its code editor runs the plug-in script with
    // the argument, and a failure shows "VXR_MSG_APP_PLUGINSCRIPT_ERROR"
    // with the error text and the script's name.
    ScriptsNoEditor(u"CMainFrame::RunPlugInScript", strPath, __LINE__);
  } catch (...) {
    ScriptsLogException(__LINE__);
  }
  return false;
}

// An editor window without its code editor cannot stop what it runs.
bool CMainFrame::StopScript() {
  ScriptsTrace(u"CMainFrame::StopScript", __LINE__);
  if (m_pRunningScript) {
    m_pRunningScript->Stop();
    return true;
  }
  return !m_pScriptEditor || !m_pScriptEditor->GetSafeHwnd();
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
