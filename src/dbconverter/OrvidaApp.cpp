// COrvidaApp of the converter: its objects, its folders, help and shutdown;
// the steps of start-up are in OrvidaAppStartup.cpp.
#include "src/dbconverter/OrvidaApp.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/VXSettingsStore.h"
#include "src/toolframe/ToolFrame.h"
#include "ui/MessageBox.h"
#include "win32/FileApi.h"
#include "win32/HtmlHelp.h"
#include "win32/Shell.h"

COrvidaApp::COrvidaApp() : m_log(std::make_unique<CTZLLogfile>()) { EnableHtmlHelp(); }

COrvidaApp::~COrvidaApp() {
  m_engine.reset();
  m_fileSystem.reset();
  m_log.reset();
}

COrvidaApp* COrvidaApp::Current() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// ---- folders
CString COrvidaApp::GetAppDataFolder() { return toolframe::MainAppDataFolder(*m_log, u"the converter"); }

CString COrvidaApp::GetConfigFolder() { return toolframe::AppDataSubFolder(GetAppDataFolder(), u"config\\"); }

CString COrvidaApp::GetResourceFolder() { return toolframe::AppDataSubFolder(GetAppDataFolder(), u"resources\\"); }

CString COrvidaApp::GetProgramFolder() const { return toolframe::ProgramFolder(); }

CString COrvidaApp::GetSettingsFileName() {
  // The configuration folder only when the profile names none: finding it may show its box.
  const CString named = GetProfileString(u"Settings", u"SettingsDBFileName");
  return named.IsEmpty() ? toolframe::AppDataSubFolder(GetConfigFolder(), u"orvida5.pts") : named;
}

// In developer mode the help file, plug-ins and ExifTool come from the
// folder "dev" beside the program, the cache from the temporary folder.
CString COrvidaApp::GetDevelopmentFolder() const { return GetProgramFolder() + u"dev\\"; }

CString COrvidaApp::GetPlugInFolder() const {
  return (m_developerMode ? GetDevelopmentFolder() : GetProgramFolder()) + u"plugins";
}

CString COrvidaApp::GetCacheFolder() {
  if (m_developerMode) return VXFileSystem::GetTempPathW() + u"rk5olc\\";
  const CString appData = GetAppDataFolder();
  return appData.IsEmpty() ? appData : appData + u"previewcache\\";
}
// ----

bool COrvidaApp::GetProgramVersion(DWORD& first, DWORD& second, DWORD& third) const {
  return toolframe::ProgramVersion(first, second, third);
}

// ---- help
void COrvidaApp::WinHelp(DWORD_PTR, UINT) { OpenHelpAtContext(); }
void COrvidaApp::HtmlHelp(DWORD_PTR, UINT) { OpenHelpAtContext(); }

void COrvidaApp::OpenHelpAtContext() {
  m_log->AddFormat(u"Help: '%s' at context %lu", 2, __LINE__, RK_SOURCE_FILE,
                   CString(m_pszHelpFilePath ? m_pszHelpFilePath : u""), kHelpContext);
  ::HtmlHelpW(nullptr, m_pszHelpFilePath, HH_HELP_CONTEXT, kHelpContext);
}
// ----

int COrvidaApp::ExitInstance() {
  m_log->AddInformal(u"  Shutting down plug-in manager", 2, __LINE__, RK_SOURCE_FILE);
  // Also when the manager never started and the store never opened.
  VXPlugInManager::Instance()->Shutdown();
  VXSettingsStore::Instance()->Close();
  m_log->AddInformal(u"Logfile closed.", 2, __LINE__, RK_SOURCE_FILE);
  m_log->Close();
  // COM needs no start on this thread (AfxOleInit) and the toolkit's
  // controls keep nothing to shut down before the frame's own end.
  return CWinApp::ExitInstance();
}
