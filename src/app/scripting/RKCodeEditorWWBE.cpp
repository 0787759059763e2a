// CRKCodeEditorWW's part in the engine's callbacks: what the engine's editor
// window (CRKCodeEditorWWBE) reports while it edits and runs, and what the
// host does about it. The rest of the host is in RKCodeEditorWW.cpp.
#include <atomic>

#include "base/TZLLogfile.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/RKScriptDialogManager.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/scripting/RKCodeEditorWW.h"
#include "src/app/scripting/RKScriptManager.h"
#include "ui/AfxDialog.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/Paths.h"
#include "win32/WinThread.h"

namespace req = plat::script::req;

namespace {

constexpr const char16_t* kCodeEditorBESource = u"RKCodeEditorWWBE";
constexpr int kCodeEditorBEOutputChannel = 1;
// The first number thins out the idle callbacks, the second caps the messages that OnRunIdle's
// pump loop takes in one round.
constexpr int kCodeEditorBEIdleEvery = 10, kCodeEditorBEIdleMessages = 10;
constexpr int kCodeEditorBEShowError = plat::script::cmd::kShowError;
constexpr int kCodeEditorBECloseDialogs = plat::script::cmd::kEnd;
constexpr int kCodeEditorBEDesignMode = plat::script::cmd::kDesignMode;
constexpr int kCodeEditorBEContextMenuA = 30588, kCodeEditorBEContextMenuB = 32767, kCodeEditorBEContextMenuAt = 32764;

// Every host's idle callbacks count here: only each tenth does the work.
std::atomic<int> g_codeEditorBEIdleCalls{0};

// The cast gives null while there is no main window or it is of another class, so callers test the
// result before using it.
CMainFrame* CodeEditorBEFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

// A database view that exists but is hidden counts as none: text written meanwhile is dropped, not
// kept for later.
CViewWndDatabase* CodeEditorBEDatabaseView() {
  CMainFrame* frame = CodeEditorBEFrame();
  return frame && frame->IsDatabaseViewShown() ? frame->GetDatabaseView() : nullptr;
}

// Called from catch blocks, which pass their own __LINE__ so that the log entry points at the
// handler and not at this helper.
void CodeEditorBELogCurrent(int line) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kCodeEditorBESource);
}

// The later of the two separators wins: in "C:\a/b.bas" they stand at 2 and 4, so Mid(5) gives
// "b.bas". Without a separator both searches give -1 and the whole string comes back; a path
// ending in a separator gives an empty name.
CString CodeEditorBENameOf(const CString& strPath) {
  const int slash = std::max(strPath.ReverseFind(u'\\'), strPath.ReverseFind(u'/'));
  return slash >= 0 ? strPath.Mid(slash + 1) : strPath;
}

}  // namespace

// ---- the editor window's callbacks go to the host

void CRKCodeEditorWWBE::OnRunBegin() { m_host.OnRunBegins(); }
void CRKCodeEditorWWBE::OnRunEnd() { m_host.OnRunEnds(); }
void CRKCodeEditorWWBE::OnStateChanged() { m_host.OnEngineStateChanged(); }
void CRKCodeEditorWWBE::OnClearDebug() { m_host.OnClearOutput(); }
void CRKCodeEditorWWBE::OnDebugText(const CString& text) { m_host.OnOutputText(text); }
void CRKCodeEditorWWBE::OnIdle() { m_host.OnRunIdle(); }
void CRKCodeEditorWWBE::OnError() { m_host.OnEngineError(); }
void CRKCodeEditorWWBE::OnOwnerWindow(HWND* owner) { m_host.OnOwnerWindow(owner); }
void CRKCodeEditorWWBE::OnActiveSheetChanged() { m_host.OnActiveSheetChanged(); }
void CRKCodeEditorWWBE::OnSheetFile(int sheet) { m_host.OnSheetFile(sheet); }
bool CRKCodeEditorWWBE::OnEditorCommand(int command) { return m_host.OnEditorCommand(command); }

// ---- what the host does

void CRKCodeEditorWW::OnRunBegins() {
  // The frame is told before the idle message is sent, because SendMessage returns only after its
  // handlers ran and these should already find the new run state.
  if (CMainFrame* frame = CodeEditorBEFrame()) frame->SetScriptRunning(true);
  SendMessage(WM_KICKIDLE);
  DispatchPending(m_hWnd);
}

void CRKCodeEditorWW::OnRunEnds() {
  if (CMainFrame* frame = CodeEditorBEFrame()) frame->SetScriptRunning(false);
  SendMessage(WM_KICKIDLE);
  DispatchPending(m_hWnd);
}

void CRKCodeEditorWW::OnEngineStateChanged() { SendMessage(WM_KICKIDLE); }

void CRKCodeEditorWW::OnClearOutput() {
  // Clearing is a write of an empty string with the last argument false; OnOutputText passes true
  // on the same channel.
  if (CViewWndDatabase* view = CodeEditorBEDatabaseView()) view->WriteOutput(kCodeEditorBEOutputChannel, CString(), false);
}

// Without a database view the script's output has nowhere to go.
void CRKCodeEditorWW::OnOutputText(const CString& strText) {
  if (CViewWndDatabase* view = CodeEditorBEDatabaseView()) view->WriteOutput(kCodeEditorBEOutputChannel, strText, true);
}

void CRKCodeEditorWW::DispatchPending(HWND hWnd) {
  // PeekMessageW takes a null handle to mean every window of the thread, so this test keeps the
  // loop to the given window and its children.
  if (!hWnd) return;
  MSG msg;
  // IsWindow is asked again in each round, since a dispatched message may destroy the window.
  // Messages go straight to DispatchMessageW here, so PreTranslateMessage, and with it hot key
  // handling, isn't run for them.
  while (::IsWindow(hWnd) && ::PeekMessageW(&msg, hWnd, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

// The program stays usable while a script runs; the engine must never see
// an exception of ours.
void CRKCodeEditorWW::OnRunIdle() {
  // Calls 1 to 9 return here and the tenth goes on. The count is reset before the work, so that
  // callbacks nested in the pumping below start again from 1 instead of entering at once.
  if (++g_codeEditorBEIdleCalls < kCodeEditorBEIdleEvery) return;
  g_codeEditorBEIdleCalls = 0;
  try {
    CWinThread* thread = AfxGetThread();
    if (thread) thread->OnIdle(0);
    MSG msg;
    // The peek leaves the message in the queue and only proves that there is one, because
    // PumpMessage would otherwise block and hold up the script. PumpMessage answers false on
    // WM_QUIT, which ends the loop.
    for (int i = 0; thread && i < kCodeEditorBEIdleMessages && ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE); ++i)
      if (!thread->PumpMessage()) break;
    if (CWnd* main = AfxGetMainWnd()) DispatchPending(main->GetSafeHwnd());
    DispatchPending(m_hWnd);
    // Tested again because the messages dispatched above may have destroyed this window.
    if (m_hWnd) {
      // Refreshes the enabled state of the host's child controls; FALSE leaves those without a
      // command handler as they are.
      UpdateDialogControls(this, FALSE);
      SendMessage(WM_KICKIDLE);
    }
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
  } catch (...) {
    CodeEditorBELogCurrent(__LINE__);
  }
}

// The error goes into the log too: a script run from a menu has no one
// watching the editor.
void CRKCodeEditorWW::OnEngineError() {
  // Set first and whether or not there is a log or a frame, since the outcome of RunFile depends
  // on it.
  m_bRunFailed = true;
  if (CTZLLogfile* log = COrvidaApp::CurrentLog())
    log->AddFormat(u"Script error %ld at line %ld of '%s': %s", 0, __LINE__, kCodeEditorBESource,
                   static_cast<LONG>(Send(req::kErrorNumber)), static_cast<LONG>(Send(req::kErrorLine)),
                   CString(plat::DisplayPath(m_pEditor->QueryText(req::kErrorFile).str())), m_pEditor->QueryText(req::kErrorText));
  // The IDE is shown before the engine is asked to show the error, so that the editor is in view
  // by then.
  if (CMainFrame* frame = CodeEditorBEFrame()) frame->ShowScriptIDE(true);
  Send(req::kEditorCommand, kCodeEditorBEShowError, 1);
}

// The IDE window's editor while it is shown, else the main window; the
// engine keeps its own window when neither is there.
void CRKCodeEditorWW::OnOwnerWindow(HWND* pOwner) {
  if (!pOwner) return;
  CWnd* ide = GetParent();
  // A hidden IDE window is passed over, so a script started from a menu gets the main window as
  // owner of its dialogs.
  if (ide && ::IsWindow(ide->m_hWnd) && ide->IsWindowVisible() && HasEditor()) {
    *pOwner = m_pEditor->GetSafeHwnd();
    return;
  }
  if (CWnd* main = AfxGetMainWnd(); main && ::IsWindow(main->m_hWnd)) {
    *pOwner = main->m_hWnd;
    return;
  }
  if (HasEditor()) *pOwner = m_pEditor->GetSafeHwnd();
}

void CRKCodeEditorWW::OnActiveSheetChanged() {
  CWnd* ide = GetParent();
  if (!ide) return;
  // For a sheet without a file the name is empty and the caption ends after the colon and blank.
  const CString file = SheetFile(static_cast<int>(Send(req::kActiveSheet)));
  CString caption;
  caption.Format(u"%s: %s", CRKResManager::Instance()->GetString(u"VXR_PANEL_SCRIPTS_IDE_CAPTION"),
                 CodeEditorBENameOf(file));
  ide->SetWindowText(caption.GetString());
}

void CRKCodeEditorWW::OnSheetFile(int nSheet) {
  try {
    const CString file = SheetFile(nSheet);
    // A sheet that has no file yet enters neither the recent files nor the application event.
    if (file.IsEmpty()) return;
    NoteRecentFile(file);
    if (COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp())) {
      SAppEvent event(eAppEventScriptFileOpened, nullptr, 0, 0, file.GetString(), nullptr, nullptr);
      app->DispatchAppEvent(event, false);
    }
    // Last, because the hint waits for the user's answer; the recent list and the event are done
    // by then.
    ShowDesignModeHint(file);
  } catch (...) {
    CodeEditorBELogCurrent(__LINE__);
  }
}

// The application's and the database's scripts hold event handlers, which
// run only outside design mode: the user is told once, until ticked off.
void CRKCodeEditorWW::ShowDesignModeHint(const CString& strPath) {
  CMainFrame* frame = CodeEditorBEFrame();
  if (!frame) return;
  COrvidaApp* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  const CString database = RKGetDatabaseScriptFileName(app ? app->GetEngine() : nullptr);
  // Case is ignored as in Windows file names, so "C:\Data\App.bas" matches "c:\data\app.bas". The
  // comparison is purely textual: another spelling of the same path, such as a short name, doesn't
  // match.
  const bool eventScript = strPath.CompareNoCase(RKGetAppScriptFileName()) == 0 ||
                           (!database.IsEmpty() && strPath.CompareNoCase(database) == 0);
  if (!eventScript || !frame->IsInfoPopupEnabled(kDesignModePrompt)) return;
  CRKTaskDialogParams params;
  params.m_dwFlags |= CRKTaskDialogParams::kVerification;
  CRKResManager::Instance()->ShowTaskDialog(u"VXR_MSG_SCRIPTS_DESIGNMODEHINT", HasEditor() ? CWnd::FromHandle(m_pEditor->GetSafeHwnd()) : this,
                                            CRKResManager::kButtonOK, &params);
  // Only a ticked box turns the hint off; closed without the tick, it comes back the next time one
  // of these scripts is opened.
  if (params.m_nVerificationState != 0)
    if (CRKInfoPopupManager* popups = frame->GetInfoPopupManager()) popups->EnablePopup(kDesignModePrompt, false);
}

// True tells the engine that the host has dealt with the command, false leaves it to the engine.
bool CRKCodeEditorWW::OnEditorCommand(int nCommand) {
  switch (nCommand) {
    case kCodeEditorBECloseDialogs:
      if (CRKScriptDialogManager* dialogs = CRKScriptDialogManager::GetProgramManager())
        dialogs->CloseDialogs(::GetCurrentThreadId());
      // Answers false although the dialogs were closed, since ending the run itself is still the
      // engine's part.
      return false;
    case kCodeEditorBEDesignMode:
      ToggleDesignMode();
      return true;
    case kCodeEditorBEContextMenuA:
    case kCodeEditorBEContextMenuB:
    case kCodeEditorBEContextMenuAt: {
      // The callback brings no position, so the menu opens at the mouse pointer, also when it was
      // asked for by keyboard.
      CPoint point;
      ::GetCursorPos(&point);
      ShowContextMenu(point);
      return true;
    }
    default:
      return false;
  }
}
