// COrvidaApp's start-up prompts: the high-resolution question on a wide or
// dense screen, the crash-recovery question after a session that did not
// end normally, and the Ctrl start-up question. The rest of the object is in
// OrvidaApp.cpp and its start-up in OrvidaAppStartup.cpp.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "gdi/WinGdi.h"
#include "gui/VXGUIKeyboard.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/SplashWnd.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/Clipboard.h"
#include "ui/WinUser.h"
#include "win32/GlobalMemory.h"
#include "win32/Paths.h"
#include "win32/Process.h"
#include "win32/Shell.h"
#include "win32/TextConv.h"

namespace {

// The answers of the crash-recovery question: its command links.
constexpr int kPromptsSkipDatabase = 1001, kPromptsOpenLog = 1002, kPromptsCopyLogPath = 1003;
// The answers of the Ctrl start-up question: OK and its command links.
constexpr int kPromptsCtrlContinue = 1, kPromptsCtrlSkipDatabase = 1001, kPromptsCtrlResetPlacements = 1002,
              kPromptsCtrlResetSettings = 1003, kPromptsCtrlNoScripts = 1004;

// When the desktop's database names no program for a file's type, the
// desktop's own opener decides. It runs in a session of its own with no
// terminal: an opener that finds a terminal takes a terminal program into
// it, and that terminal's Ctrl+C would end this program too. The file is
// its one argument, never inside a line a shell would read.
constexpr char16_t kPromptsNewSession[] = u"setsid";
constexpr char16_t kPromptsDesktopOpener[] = u"xdg-open";

void PromptsFlash(CWnd& frame, UINT count) {
  if (!frame.m_hWnd) return;
  ::SetForegroundWindow(frame.m_hWnd);
  FLASHWINFO flash{};
  flash.cbSize = sizeof(flash);
  flash.hwnd = frame.m_hWnd;
  flash.dwFlags = FLASHW_ALL | FLASHW_TIMERNOFG;
  flash.uCount = count;
  ::FlashWindowEx(&flash);
}

bool PromptsStart(const std::vector<std::u16string>& arguments) {
  std::u16string line;
  if (!plat::JoinCommandLine(arguments, line)) return false;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  // No handles given: /dev/null in, out and error, nothing of the terminal.
  startup.dwFlags = STARTF_USESTDHANDLES;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

bool PromptsPutTextOnClipboard(HWND owner, const CString& text) {
  const size_t bytes = (static_cast<size_t>(text.GetLength()) + 1) * sizeof(char16_t);
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block) return false;
  if (void* data = ::GlobalLock(block)) {
    std::memcpy(data, text.GetString(), bytes);
    ::GlobalUnlock(block);
  }
  if (!::OpenClipboard(owner)) {
    ::GlobalFree(block);
    return false;
  }
  ::EmptyClipboard();
  const bool placed = ::SetClipboardData(CF_UNICODETEXT, block) != nullptr;
  if (!placed) ::GlobalFree(block);
  // Closing offers the text to the desktop's other programs.
  ::CloseClipboard();
  return placed;
}

// The answers of the high-resolution question: use the larger sizes, or
// keep them as they are; both end the asking.
constexpr int kPromptsUseLargeSizes = 1001, kPromptsKeepSizes = 1002;
constexpr const char16_t* kPromptsScreenAsked = u"app.prompts.screenres";
// A screen wider than this, or denser than the base density, asks.
constexpr int kPromptsWideScreen = 2000, kPromptsBaseDensity = 96;
// What is answered when the screen cannot be read.
constexpr int kPromptsUnreadWidth = 1000;

}  // namespace

bool COrvidaApp::AskHighResolution() {
  VXSettingsStore& store = *VXSettingsStore::Instance();
  if (store.GetBoolUM(kPromptsScreenAsked, false)) return true;
  int density = kPromptsBaseDensity, width = kPromptsUnreadWidth;
  if (HDC screen = ::GetDC(nullptr)) {
    if (const int read = ::GetDeviceCaps(screen, LOGPIXELSY); read > 0) density = read;
    if (const int read = ::GetDeviceCaps(screen, HORZRES); read > 0) width = read;
    ::ReleaseDC(nullptr, screen);
  }
  CSplashWnd::HideSplashScreen();
  // The question's owner object, gone again when it has been answered.
  const bool ownerMade = !m_mainFrame;
  MakeOwnerFrame();
  if (width > kPromptsWideScreen || density > kPromptsBaseDensity) {
    switch (m_resManager->ShowTaskDialog(u"VXR_MSG_APP_HIGH_RES_DETECT", nullptr,
                                         CRKResManager::kButtonYes | CRKResManager::kButtonNo)) {
      case kPromptsUseLargeSizes:
        if (m_appSettings) {
          m_appSettings->SetHighResolutionDefaults();
          m_appSettings->Save();
        }
        store.SetBoolUM(kPromptsScreenAsked, true);
        break;
      case kPromptsKeepSizes: store.SetBoolUM(kPromptsScreenAsked, true); break;
      default: break;  // asked again at the next start
    }
  }
  if (ownerMade) m_mainFrame.reset();
  return true;
}

bool COrvidaApp::AskCrashRecovery() {
  if (!m_bLastSessionCrashed) return true;
  PromptsFlash(*m_mainFrame, 2);
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", ShownPath(GetBackupLogPath()), true);
  switch (m_resManager->ShowTaskDialog(u"VXR_MSG_SHUTDOWNFAILURE", m_mainFrame.get(), 0, &params)) {
    case kPromptsSkipDatabase:
      VXSettingsStore::Instance()->SetBoolUM(u"app.dbloaded", false);
      m_log->AddInformal(u"Skipping database load (crash recovery load)", 1, __LINE__, RK_SOURCE_FILE);
      break;
    case kPromptsOpenLog: OpenBackupLog(); break;
    case kPromptsCopyLogPath:
      if (!PromptsPutTextOnClipboard(m_mainFrame->m_hWnd, ShownPath(GetBackupLogPath())))
        m_log->AddWarning(u"The backup log's path could not be put on the clipboard", 1, __LINE__, RK_SOURCE_FILE);
      break;
    default: break;
  }
  return true;
}

void COrvidaApp::OpenBackupLog() {
  if (!OpenWithDesktop(GetBackupLogPath()))
    m_log->AddWarning(u"No program could open the backup log", 1, __LINE__, RK_SOURCE_FILE);
}

namespace {
COrvidaApp::OpenWithDesktopForTesting* g_promptsOpenRecorder = nullptr;
}  // namespace

COrvidaApp::OpenWithDesktopForTesting::OpenWithDesktopForTesting() { g_promptsOpenRecorder = this; }

COrvidaApp::OpenWithDesktopForTesting::~OpenWithDesktopForTesting() { g_promptsOpenRecorder = nullptr; }

// The shell's open verb starts the desktop's default program (a result
// above 32) with the file as its one argument.
bool COrvidaApp::OpenWithDesktop(const CString& file) {
  if (g_promptsOpenRecorder) {
    g_promptsOpenRecorder->m_opened.push_back(file);
    return true;
  }
  if (reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, u"open", file.GetString(), nullptr, nullptr, SW_SHOWNORMAL)) > 32)
    return true;
  const std::optional<std::string> posix = plat::ToPosixPath(file.view());
  if (posix && PromptsStart({kPromptsNewSession, kPromptsDesktopOpener, plat::FromUtf8(*posix)})) return true;
  // Without an opener the user is told which file could not be shown, so
  // that it can be opened by hand.
  if (CRKResManager* resources = CRKResManager::Instance()) {
    CRKTaskDialogParams params;
    params.SetParam(u"{0}", ShownPath(file));
    resources->ShowTaskDialog(u"VXR_MSG_OPEN_NOPROGRAM", AfxGetMainWnd(), CRKResManager::kButtonOK, &params);
  }
  return false;
}

bool COrvidaApp::ReadCtrlKey() {
  m_bCtrlAtStart = VXGUIKeyboard::CTRLPressed();
  return true;
}

bool COrvidaApp::AskCtrlStartup() {
  if (!m_bCtrlAtStart) return true;
  m_log->AddInformal(u"Orvida started in Ctrl mode", 0, __LINE__, RK_SOURCE_FILE);
  PromptsFlash(*m_mainFrame, 5);
  for (;;) {
    switch (m_resManager->ShowTaskDialog(u"VXR_MSG_CTRLSTARTUP", m_mainFrame.get(), CRKResManager::kButtonOK)) {
      case kPromptsCtrlContinue: return true;
      // Cancel is what a message gives that cannot be shown: asking again
      // would never end.
      case IDCANCEL: return true;
      case kPromptsCtrlSkipDatabase:
        VXSettingsStore::Instance()->SetBoolUM(u"app.dbloaded", false);
        m_log->AddInformal(u"Skipping database load (Ctrl)", 1, __LINE__, RK_SOURCE_FILE);
        m_bStartedWithCtrl = true;
        return true;
      case kPromptsCtrlResetPlacements:
        // The main frame keeps no placements or layouts yet; their reset
        // joins them here.
        m_log->AddWarning(u"Resetting window positions and layout (Ctrl)", 0, __LINE__, RK_SOURCE_FILE);
        m_bSkipStoredLayout = true;
        m_bStartedWithCtrl = true;
        return true;
      case kPromptsCtrlResetSettings:
        if (!VXSettingsStore::Instance()->DeleteUser(nullptr, nullptr))
          m_log->AddWarning(u"The user's settings could not be reset", 0, __LINE__, RK_SOURCE_FILE);
        m_bSkipStoredLayout = true;
        m_bStartedWithCtrl = true;
        return true;
      case kPromptsCtrlNoScripts:
        // No scripts run yet. The script manager, when it comes, is told
        // here to run neither the application script nor the database
        // script events (settings 11 and 12) this session, without changing
        // the stored preferences.
        return true;
      default: break;  // any other answer asks again
    }
  }
}
