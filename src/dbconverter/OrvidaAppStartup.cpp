// COrvidaApp::InitInstance: start-up as a list of named steps, each one
// answering false to stop (OrvidaApp.h); the main dialog is made once the
// application-data folder is known and runs modally after the last step.
#include <ctime>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/VXSettingsStore.h"
#include "src/dbconverter/OrvidaApp.h"
#include "src/dbconverter/RKDBConverterDlg.h"
#include "src/toolframe/ToolFrame.h"
#include "ui/CommonCtrls.h"
#include "ui/Dialogs.h"
#include "ui/MessageBox.h"
#include "win32/Crt.h"
#include "win32/FileApi.h"
#include "win32/ScopeExit.h"
#include "win32/Sync.h"
#include "win32/WinError.h"

namespace {

// The main program's running-instance mutex. The converter holds it from
// its check until the process ends, so that the main program does not start
// meanwhile; the handle is never closed.
constexpr const char16_t* kStartupRunningMutex = u"OrvidaIsRunningMutx5";
HANDLE g_startupRunningMutex = nullptr;

constexpr const char16_t* kStartupMainProgramRuns =
    u"The Database Converter has detected that Orvida 5 is currently running.\r\n\r\nPlease close Orvida 5 now via "
    u"the Database > Exit menu and then click OK in this dialog to continue.";

constexpr const char16_t* kStartupLogName = u"OrvidaDBConverterLog.txt";
constexpr const char16_t* kStartupPreviousLogName = u"OrvidaDBConverterLog.tx_";
constexpr int kStartupLogLevel = 999999;

// The engine's options the converter sets (the engine's option ids).
constexpr int kStartupOptionConfigFolder = CRKEngine5::eOptConfigFolder;
constexpr int kStartupOptionUILanguage = CRKEngine5::eOptUILangID;
constexpr int kStartupOptionExifTool = CRKEngine5::eOptETPath;
constexpr int kStartupOptionCacheFolder = 1100;

}  // namespace

BOOL COrvidaApp::InitInstance() {
  using Step = bool (COrvidaApp::*)();
  static constexpr Step kBeforeDialog[] = {
      &COrvidaApp::WaitForMainProgram,
      &COrvidaApp::InitialiseFramework,
      &COrvidaApp::UseMainProgramsProfile,
      &COrvidaApp::SetLocaleCategories,
      &COrvidaApp::EnableControlContainment,
      &COrvidaApp::CreateFileSystem,
      &COrvidaApp::FindAppDataFolder,
  };
  static constexpr Step kWithDialog[] = {
      &COrvidaApp::ReadDeveloperMode,
      &COrvidaApp::SetHelpFile,
      &COrvidaApp::OpenLog,
      &COrvidaApp::LogTitleAndVersion,
      // Again: the folder may have gone while the log was being opened.
      &COrvidaApp::FindAppDataFolder,
      &COrvidaApp::OpenSettings,
      &COrvidaApp::StartPlugInManager,
      &COrvidaApp::BuildExifToolPath,
      &COrvidaApp::CreateEngine,
  };
  for (Step step : kBeforeDialog)
    if (!(this->*step)()) return FALSE;
  // Made here, so that its protocol file is new at every start, also when a
  // later step stops start-up; the main window until start-up ends.
  CRKDBConverterDlg dialog;
  m_pMainWnd = &dialog;
  const auto noMainWindow = plat::MakeScopeExit([this] { m_pMainWnd = nullptr; });
  for (Step step : kWithDialog)
    if (!(this->*step)()) return FALSE;
  dialog.DoModal();
  return FALSE;
}

// Asks until the main program has ended; any answer but OK stops.
bool COrvidaApp::WaitForMainProgram() {
  for (;;) {
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, kStartupRunningMutex);
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      g_startupRunningMutex = mutex;
      return true;
    }
    ::CloseHandle(mutex);
    if (AfxMessageBox(kStartupMainProgramRuns, MB_OKCANCEL | MB_ICONINFORMATION) != IDOK) return false;
  }
}

bool COrvidaApp::InitialiseFramework() {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);
  CWinApp::InitInstance();
  AfxOleInit();
  return true;
}

bool COrvidaApp::UseMainProgramsProfile() {
  SetRegistryKey(u"Quelltar");
  SetProfileName(u"Orvida\\5");
  return true;
}

bool COrvidaApp::SetLocaleCategories() {
  toolframe::SetLocaleCategories();
  return true;
}

bool COrvidaApp::EnableControlContainment() {
  AfxEnableControlContainer();
  return true;
}

bool COrvidaApp::CreateFileSystem() {
  m_fileSystem = std::make_unique<VXFileSystem>(m_log.get(), nullptr, 0);
  return true;
}

// The getter has shown the box and logged the error.
bool COrvidaApp::FindAppDataFolder() { return !GetAppDataFolder().IsEmpty(); }

bool COrvidaApp::ReadDeveloperMode() {
  m_developerMode = GetProfileInt(u"Settings", u"DevPC", 0) == 1;
  return true;
}

bool COrvidaApp::SetHelpFile() {
  SetHelpFilePath((m_developerMode ? GetDevelopmentFolder() : GetProgramFolder()) + u"orvida.chm");
  return true;
}

// One previous log survives, beside the new one.
bool COrvidaApp::OpenLog() {
  toolframe::OpenRotatedLog(*m_log, kStartupLogName, kStartupPreviousLogName, kStartupLogLevel);
  return true;
}

bool COrvidaApp::LogTitleAndVersion() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  m_log->AddFormat(u"Orvida 5 Database Converter (RKDBConverter5), (c) %d Quelltar", 2, __LINE__, RK_SOURCE_FILE,
                   local.tm_year + 1900);
  DWORD first = 0, second = 0, third = 0;
  if (GetProgramVersion(first, second, third)) {
    char16_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    m_log->AddFormat(u"  [%s], version info: %lu.%lu.%lu", 2, __LINE__, RK_SOURCE_FILE, CString(path), first, second,
                     third);
  }
  return true;
}

bool COrvidaApp::OpenSettings() { return toolframe::OpenSettingsDatabase(*m_log, GetSettingsFileName()); }

// A failure stops start-up without a box: the log says why.
bool COrvidaApp::StartPlugInManager() { return toolframe::StartPlugIns(*m_log, GetPlugInFolder()); }

// The tool link of the program's tool folder, as the metadata driver expects it.
bool COrvidaApp::BuildExifToolPath() {
  m_exifToolPath = (m_developerMode ? GetDevelopmentFolder() : GetProgramFolder()) + u"exiftool\\exiftool";
  return true;
}

bool COrvidaApp::CreateEngine() {
  m_engine = std::make_unique<CRKEngine5>(m_log.get(), VXPlugInManager::Instance(), m_fileSystem.get());
  SetEngineOptions(*m_engine);
  return true;
}

void COrvidaApp::SetEngineOptions(CRKEngine5& engine) {
  engine.VXPGetProperty(kStartupOptionConfigFolder)->SetString(GetConfigFolder());
  engine.VXPGetProperty(kStartupOptionUILanguage)->SetString(u"en");
  engine.VXPGetProperty(kStartupOptionExifTool)->SetString(m_exifToolPath);
  VXProperty* cache = engine.VXPGetProperty(kStartupOptionCacheFolder);
  if (cache->GetString().IsEmpty()) cache->SetString(GetCacheFolder());
}
