// COrvidaApp::InitInstance of pack-and-go: start-up as a list of named
// steps, each answering false to stop (OrvidaApp.h), and the shutdown.
#include <ctime>
#include <memory>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/VXSettingsStore.h"
#include "src/packandgo/OrvidaApp.h"
#include "src/packandgo/PAGResManager.h"
#include "src/packandgo/RKPackAndGoDlg.h"
#include "src/packandgo/RKPaG.h"
#include "src/toolframe/ToolFrame.h"
#include "ui/CommonCtrls.h"
#include "ui/Dialogs.h"
#include "ui/MessageBox.h"
#include "win32/Crt.h"
#include "win32/FileApi.h"
#include "win32/ScopeExit.h"
#include "win32/Version.h"

namespace {

constexpr const char16_t* kPackStartupLogName = u"OrvidaPackAndGoLog.txt";
constexpr const char16_t* kPackStartupPreviousLogName = u"OrvidaPackAndGoLog.tx_";
constexpr const char16_t* kPackStartupProtocolName = u"OrvidaPackAndGo.txt";
constexpr const char16_t* kPackStartupResourceName = u"rkpag5res.xml";
constexpr int kPackStartupLogLevel = 999999;
// Read sharing.
constexpr DWORD kPackStartupProtocolShareMode = 1;

}  // namespace

BOOL COrvidaApp::InitInstance() {
  using Step = bool (COrvidaApp::*)();
  static constexpr Step kSteps[] = {
      &COrvidaApp::InitialiseFramework,   &COrvidaApp::FindAppDataFolder,     &COrvidaApp::OpenLog,
      &COrvidaApp::UseMainProgramsProfile, &COrvidaApp::ReadMainProgramsSettings, &COrvidaApp::OpenOwnSettings,
      &COrvidaApp::ReadDeveloperMode,     &COrvidaApp::SetLocaleCategories,   &COrvidaApp::EnableControlContainment,
      &COrvidaApp::SetHelpFile,           &COrvidaApp::CreateProtocolFile,    &COrvidaApp::WriteTitleAndVersion,
      &COrvidaApp::LoadResources,         &COrvidaApp::StartPlugInManager,    &COrvidaApp::SetUpRunSettings,
      &COrvidaApp::TakeCommandLinePackage,
  };
  for (Step step : kSteps)
    if (!(this->*step)()) return FALSE;
  RunMainDialog();
  return FALSE;
}

// The engine works on the run settings start-up loaded; what the pages
// changed in them is what shutdown stores. Declared before the dialog, the
// engine outlives the dialog's worker, which runs its jobs.
void COrvidaApp::RunMainDialog() {
  std::unique_ptr<CRKPaG> engine;
  CRKPackAndGoDlg dialog;
  engine = std::make_unique<CRKPaG>(m_protocol.get(), m_log.get(), &dialog);
  engine->GetRunSettings() = m_RunSettings;
  engine->SetDatabaseSetup(GetDatabaseSetup());
  dialog.SetEngine(engine.get(), m_log.get());
  dialog.SetCurrentTab(m_nStartPage);
  m_pMainWnd = &dialog;
  const auto noMainWindow = plat::MakeScopeExit([this] { m_pMainWnd = nullptr; });
  dialog.DoModal();
  m_RunSettings = engine->GetRunSettings();
  // The exit code is the last message's value: the click that closed the
  // dialog (its button's id) is no failure of the program.
  m_msgCur = MSG{};
}

bool COrvidaApp::InitialiseFramework() {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), 0xFF};
  ::InitCommonControlsEx(&controls);
  CWinApp::InitInstance();
  AfxOleInit();
  return true;
}

// The getter has shown the box and logged the error.
bool COrvidaApp::FindAppDataFolder() { return !GetAppDataFolder().IsEmpty(); }

// One previous log survives, beside the new one.
bool COrvidaApp::OpenLog() {
  toolframe::OpenRotatedLog(*m_log, kPackStartupLogName, kPackStartupPreviousLogName, kPackStartupLogLevel);
  return true;
}

bool COrvidaApp::UseMainProgramsProfile() {
  SetRegistryKey(u"Quelltar");
  SetProfileName(u"Orvida\\5");
  return true;
}

// Its result does not stop start-up: without them, "en" and no folders.
bool COrvidaApp::ReadMainProgramsSettings() {
  LoadOrvida5Settings();
  return true;
}

bool COrvidaApp::OpenOwnSettings() { return OpenSettingsDB(); }

bool COrvidaApp::ReadDeveloperMode() {
  m_bDeveloperMode = GetProfileInt(u"Settings", u"DevPC", 0) == 1;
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

// In developer mode the help file comes from the folder "dev" beside the program.
CString COrvidaApp::GetDevelopmentFolder() const { return GetProgramFolder() + u"dev\\"; }

bool COrvidaApp::SetHelpFile() {
  SetHelpFilePath((m_bDeveloperMode ? GetDevelopmentFolder() : GetProgramFolder()) + u"orvida.chm");
  return true;
}

// A protocol that cannot be made is logged; start-up goes on without it.
bool COrvidaApp::CreateProtocolFile() {
  const CString path = VXFileSystem::GetTempPathW() + kPackStartupProtocolName;
  ::DeleteFileW(path);
  try {
    m_protocol->Create(std::u16string(path.GetString()), false, kPackStartupProtocolShareMode, 0);
    const BYTE byteOrderMark[2] = {0xFF, 0xFE};
    m_protocol->Write(byteOrderMark, sizeof(byteOrderMark));
  } catch (const CRKException& e) {
    m_log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (const CException& e) {
    m_log->AddError(&e, __LINE__, RK_SOURCE_FILE);
  } catch (...) {
    m_log->AddError(u"...", __LINE__, RK_SOURCE_FILE);
  }
  return true;
}

bool COrvidaApp::WriteTitleAndVersion() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  CString title;
  title.Format(u"Orvida 5 Pack and Go (RKPackAndGo5), (c) %d Quelltar", local.tm_year + 1900);
  m_log->AddInformal(title.GetString(), 2, __LINE__, RK_SOURCE_FILE);
  const bool protocolOpen = m_protocol->IsOpen();
  if (protocolOpen) m_protocol->WriteString(title + u"\r\n");
  DWORD first = 0, second = 0, third = 0;
  if (!toolframe::ProgramVersion(first, second, third)) return true;
  char16_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  m_strVersion.Format(u"%lu.%lu.%lu", first, second, third);
  CString line;
  line.Format(u"[%s], version info: %lu.%lu.%lu", path, first, second, third);
  m_log->AddInformal(line.GetString(), 2, __LINE__, RK_SOURCE_FILE);
  if (protocolOpen) m_protocol->WriteString(line + u"\r\n\r\n");
  return true;
}

bool COrvidaApp::LoadResources() {
  CPAGResManager* resources = CPAGResManager::Instance();
  resources->SetLogfile(m_log.get());
  resources->SetLanguage(m_strLanguage);
  const CString path = GetResourceFolder() + kPackStartupResourceName;
  CString error;
  if (!resources->Load(path, error, false)) {
    toolframe::ReportResourceLoadFailure(*m_log, path, error);
    return false;
  }
  m_log->AddFormat(u"Loaded application resources from %s", 2, __LINE__, RK_SOURCE_FILE, path);
  return true;
}

// A failure stops start-up without a box: the log says why.
bool COrvidaApp::StartPlugInManager() {
  return toolframe::StartPlugIns(*m_log, (m_bDeveloperMode ? GetDevelopmentFolder() : GetProgramFolder()) + u"plugins");
}

bool COrvidaApp::SetUpRunSettings() {
  LoadRunSettings(m_RunSettings);
  m_bRunSettingsReady = true;
  return true;
}

// A package on the command line, in any letter case of its extension, is the one to restore.
bool COrvidaApp::TakeCommandLinePackage() {
  if (m_strCommandLineFile.IsEmpty()) return true;
  CString extension;
  VXFileSystem::FileSplit(m_strCommandLineFile, nullptr, nullptr, nullptr, &extension);
  extension.MakeUpper();
  if (extension == u".RKPAG") {
    m_RunSettings.m_strRestorePackage = m_strCommandLineFile;
    m_nStartPage = 1;
  }
  return true;
}

int COrvidaApp::ExitInstance() {
  if (m_bRunSettingsReady && OpenSettingsDB()) StoreRunSettings(m_RunSettings);
  CloseSettingsDB();
  // Before the log goes: the manager would otherwise write to it when the process ends.
  VXPlugInManager::Instance()->Shutdown();
  m_log->AddInformal(u"Logfile closed.", 2, __LINE__, RK_SOURCE_FILE);
  m_log->Close();
  return CWinApp::ExitInstance();
}
