// COrvidaApp's life: construction, its commands, the pre-translation of
// input and the start-up messages. The shutdown is in OrvidaAppShutdown.cpp. The start-up steps
// are in OrvidaAppStartup.cpp, the folders in OrvidaAppFolders.cpp, the
// engine in OrvidaAppEngine.cpp.
#include "src/app/application/OrvidaApp.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXDbgDumper.h"
#include "base/VXDelegate.h"
#include "base/VXFileSystem.h"
#include "com/MessageFilter.h"
#include "engine/core/RKEngine5.h"
#include "plugincore/VXPlugInManager.h"
#include "resources/VXResManager.h"
#include "spell/VXHunspell.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppScheduler.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/coach/VXCoach.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/feedback/SplashWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/panes/DBFolderTree.h"
#include "src/app/panes/DBGroupTree.h"
#include "src/app/panes/DBCollectionTree.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/scripting/RKScriptManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/settings/AppVariables.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/settings/RKVarParserContextApp.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/Crt.h"
#include "win32/Sync.h"

namespace {

// Input that counts as the user's (WM_KEYDOWN to WM_UNICHAR, the mouse
// buttons, the horizontal wheel, touch).
constexpr UINT kAppFirstKeyMessage = 0x0100;
constexpr UINT kAppLastKeyMessage = 0x0109;
constexpr UINT kAppFirstButtonMessage = 0x0201;
constexpr UINT kAppLastButtonMessage = 0x0209;
constexpr UINT kAppFirstXButtonMessage = 0x020B;
constexpr UINT kAppLastXButtonMessage = 0x020E;
constexpr UINT kAppTouchMessage = 0x0240;

bool AppIsUserInput(UINT message) {
  return (message >= kAppFirstKeyMessage && message <= kAppLastKeyMessage) ||
         (message >= kAppFirstButtonMessage && message <= kAppLastButtonMessage) ||
         (message >= kAppFirstXButtonMessage && message <= kAppLastXButtonMessage) || message == kAppTouchMessage;
}

}  // namespace

bool COrvidaApp::s_bSkipShutdownWork = false;
bool COrvidaApp::s_bMainFrameCreated = false;

COrvidaApp::COrvidaApp() : m_log(std::make_unique<CTZLLogfile>()), m_resManager(CRKResManager::Instance()) {
  // The C run time here has no invalid-parameter hook to install: its own
  // checks (the fortified string calls, the C++ library's assertions) end
  // the process through abort, which the crash dumper turns into a dump.
  VXDelegate::SetThreadName(::GetCurrentThreadId(), u"Main Thread");
  // The run-time library keeps one locale for the process here; the
  // user's default, as every thread of the design starts with.
  _wsetlocale(LC_ALL, u"");
  EnableHtmlHelp();
  CRKSQLite::EnableErrorCallback(true, m_log.get());
  m_appContext = std::make_unique<COrvidaAppContext>();
  m_scheduler = std::make_unique<CAppScheduler>();
  m_scriptManager = std::make_unique<CRKScriptManager>();
  // The two script drivers are made here with the script editor window.
}

COrvidaApp::~COrvidaApp() {
  ReleaseAutomationObjects();
  // A start that never reached shutdown still stores what it holds.
  m_appVariables.reset();
  m_appSettings.reset();
  // Nothing may write to the log once it is gone.
  CRKSQLite::EnableErrorCallback(false, nullptr);
  m_resManager->SetLogfile(nullptr);
  if (VXSettingsStore::Instance()->GetLogFile() == m_log.get()) VXSettingsStore::Instance()->SetLogFile(nullptr);
  if (VXSettingsStore::DBIDInstance()->GetLogFile() == m_log.get()) VXSettingsStore::DBIDInstance()->SetLogFile(nullptr);
}

BEGIN_MESSAGE_MAP(COrvidaApp, CWinApp)
ON_COMMAND(COrvidaApp::kAppRestartCommand, OnAppRestart)
// The application's commands (OrvidaAppCommands.cpp, OrvidaAppLinks.cpp).
ON_COMMAND_RANGE(COrvidaApp::kCmdRecentFileFirst, COrvidaApp::kCmdRecentFileLast, OnRecentFileCommand)
ON_UPDATE_COMMAND_UI_RANGE(COrvidaApp::kCmdRecentFileFirst, COrvidaApp::kCmdRecentFileLast, OnUpdateRecentFile)
ON_COMMAND(COrvidaApp::kCmdWebHome, OnWebHome)
ON_COMMAND(COrvidaApp::kCmdWebForum, OnWebCommunity)
ON_COMMAND(COrvidaApp::kCmdWebWiki, OnWebCommunity)
ON_COMMAND(COrvidaApp::kCmdWebDownload, OnWebDownload)
ON_COMMAND_RANGE(COrvidaApp::kCmdLogLevelFirst, COrvidaApp::kCmdLogLevelLast, OnLogLevel)
ON_UPDATE_COMMAND_UI_RANGE(COrvidaApp::kCmdLogLevelFirst, COrvidaApp::kCmdLogLevelLast, OnUpdateLogLevel)
ON_COMMAND(COrvidaApp::kCmdViewLog, OnViewLog)
ON_UPDATE_COMMAND_UI(COrvidaApp::kCmdViewLog, OnUpdateLogCommand)
ON_COMMAND(COrvidaApp::kCmdCopyLog, OnCopyLog)
ON_UPDATE_COMMAND_UI(COrvidaApp::kCmdCopyLog, OnUpdateLogCommand)
ON_COMMAND(COrvidaApp::kCmdHelpTutorial, OnHelpTutorial)
ON_COMMAND(COrvidaApp::kCmdCheckForUpdate, OnCheckForUpdate)
END_MESSAGE_MAP()

void COrvidaApp::OnAppRestart() {
  const MSG* message = CWnd::GetCurrentMessage();
  m_bRestartAfterExit = !message || message->lParam == 0;
  if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->PostMessage(WM_CLOSE);
}

BOOL COrvidaApp::PreTranslateMessage(MSG* pMsg) {
  if (!pMsg->hwnd && pMsg->message == kEndRequestMessage) {
    if (pMsg->wParam == kEndRequestRestart && m_mainFrame && m_mainFrame->m_hWnd)
      m_mainFrame->PostMessage(WM_COMMAND, kAppRestartCommand, 0);
    else if (m_mainFrame && m_mainFrame->m_hWnd)
      m_mainFrame->PostMessage(WM_CLOSE);
    else
      ::PostQuitMessage(0);
    return TRUE;
  }
  if (m_mainFrame && m_mainFrame->m_hWnd && AppIsUserInput(pMsg->message)) m_mainFrame->NoteUserInput();
  if (pMsg->message == WM_MOUSEWHEEL) {
    const POINT point{GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam)};
    HWND under = ::WindowFromPoint(point);
    if (under && under != pMsg->hwnd) {
      ::SendMessageW(under, WM_MOUSEWHEEL, pMsg->wParam, pMsg->lParam);
      return TRUE;
    }
  }
  return CWinApp::PreTranslateMessage(pMsg);
}

void COrvidaApp::ShowStartupMessage(const char16_t* id, const Placeholders& values) {
  // A message of start-up is never hidden under the splash.
  CSplashWnd::HideSplashScreen();
  // The start-up messages are plain text: paths go in as they are.
  CRKTaskDialogParams params;
  for (const auto& [key, value] : values) params.SetParam(key, value, true);
  CWnd* owner = m_mainFrame && m_mainFrame->m_hWnd ? m_mainFrame.get() : nullptr;
  m_resManager->ShowTaskDialog(id, owner, CRKResManager::kButtonOK, &params);
}

void COrvidaApp::MakeOwnerFrame() {
  if (!m_mainFrame) m_mainFrame = std::make_unique<CMainFrame>();
}
