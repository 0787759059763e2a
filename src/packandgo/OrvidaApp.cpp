// COrvidaApp of pack-and-go: its folders, the main program's settings, its
// own settings database with the run settings, and help.
#include "src/packandgo/OrvidaApp.h"

#include "base/RKException.h"
#include "base/RKMemFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/VXSettingsStore.h"
#include "src/toolframe/ToolFrame.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "win32/HtmlHelp.h"

namespace {

constexpr const char16_t* kAppRunSettingsKey = u"pag.settings";
constexpr const char16_t* kAppPackageName = u"Orvida5.rkpag";
constexpr UINT kAppRunSettingsStreamSize = 4096;

// The main program's folder settings, in the order their items and map entries are made.
constexpr struct {
  const char16_t* key;
  const char16_t* location;
  int kind;  // 0: no system item
} kAppMainProgramFolders[] = {
    {u"pag.app.cachefolder", u"etFolderCache", 0},
    {u"pag.folders.presets", u"etFolderPresets", pag::etFolderPresets},
    {u"pag.folders.printing", u"etFolderPrinting", pag::etFolderPrinting},
    {u"pag.folders.config", u"etFolderConfig", pag::etFolderConfig},
    {u"pag.folders.scripts", u"etFolderScripts", pag::etFolderScripts},
    {u"pag.folders.apppanel", u"etFolderApp", pag::etFolderApp},
    {u"pag.folders.user", u"etFolderUser", pag::etFolderUser},
};

CString WithBackslash(CString folder) {
  VXFileSystem::AppendBackslash(folder);
  return folder;
}

}  // namespace

COrvidaApp::COrvidaApp() : m_log(std::make_unique<CTZLLogfile>()), m_protocol(std::make_unique<CRKFile>()) {
  EnableHtmlHelp();
  m_bLargeScreen = GetSystemMetrics(SM_CXSCREEN) >= kLargeScreenWidth;
}

COrvidaApp::~COrvidaApp() {
  // The store outlives this object: it must not keep the log deleted here.
  CloseSettingsDB();
  VXSettingsStore::Instance()->SetLogFile(nullptr);
  m_protocol.reset();
  m_log.reset();
}

// ---- folders
CString COrvidaApp::GetAppDataFolder() { return toolframe::MainAppDataFolder(*m_log, u"Pack and Go"); }

CString COrvidaApp::GetConfigFolder() { return toolframe::AppDataSubFolder(GetAppDataFolder(), u"config\\"); }

CString COrvidaApp::GetResourceFolder() { return toolframe::AppDataSubFolder(GetAppDataFolder(), u"resources\\"); }

CString COrvidaApp::GetProgramFolder() const { return toolframe::ProgramFolder(); }

CString COrvidaApp::GetSettingsFileName() {
  // The configuration folder only when the profile names none: finding it may show its box.
  const CString named = GetProfileString(u"Settings", u"SettingsDBFileName");
  return named.IsEmpty() ? toolframe::AppDataSubFolder(GetConfigFolder(), u"orvida5.pts") : named;
}

CString COrvidaApp::GetOwnSettingsFileName() {
  const CString config = GetConfigFolder();
  return config.IsEmpty() ? config : config + u"orvidapag5.pts";
}

CString COrvidaApp::GetCacheFolder() {
  if (m_bDeveloperMode) return VXFileSystem::GetTempPathW() + u"rk5olc\\";
  return toolframe::AppDataSubFolder(GetAppDataFolder(), u"previewcache\\");
}

// ExifTool as the metadata driver expects it: the tool link of the tool
// folder beside the program (in developer mode, of the development folder).
CRKPaG::SDatabaseSetup COrvidaApp::GetDatabaseSetup() {
  CRKPaG::SDatabaseSetup setup;
  setup.m_strCacheFolder = GetCacheFolder();
  setup.m_strConfigFolder = GetConfigFolder();
  setup.m_strLanguage = m_strLanguage;
  setup.m_strExifTool = (m_bDeveloperMode ? GetDevelopmentFolder() : GetProgramFolder()) + u"exiftool\\exiftool";
  setup.m_pPlugIns = VXPlugInManager::Instance();
  return setup;
}
// ----

// ---- settings
bool COrvidaApp::LoadOrvida5Settings() {
  CTZLogfileMethodTracker tracker(m_log.get(), 0, u"COrvidaApp::LoadOrvida5Settings", __LINE__, RK_SOURCE_FILE);
  m_AppRunSettings.Reset();
  m_strLanguage = u"en";
  m_FolderMap.clear();
  VXSettingsStore* store = VXSettingsStore::Instance();
  store->SetLogFile(m_log.get());
  const CString path = GetSettingsFileName();
  m_log->AddFormat(u"Using Orvida settings database from %s", 2, __LINE__, RK_SOURCE_FILE, path);
  if (!store->Open(path, true, u"settings", true)) {
    CString text;
    text.Format(u"Failed to open Orvida settings database from %s", path.GetString());
    m_log->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
    return false;
  }
  const CString language = store->GetStringUM(u"pag.app.lang", u"");
  if (!language.IsEmpty()) m_strLanguage = language;
  CString drive, folder;
  VXFileSystem::FileSplit(path, &drive, &folder, nullptr, nullptr);
  m_AppRunSettings.m_ScanItems.push_back({pag::etFileSettingsDB, 0, path});
  m_FolderMap[u"etFileSettingsDB"] = WithBackslash(drive + folder);
  for (const auto& setting : kAppMainProgramFolders) {
    const CString value = store->GetStringUM(setting.key, u"");
    m_FolderMap[setting.location] = setting.kind == 0 ? value : WithBackslash(value);
    if (setting.kind != 0) m_AppRunSettings.m_ScanItems.push_back({setting.kind, 0, value});
  }
  store->Close();
  return true;
}

bool COrvidaApp::OpenSettingsDB() {
  if (VXSettingsStore::Instance()->IsOpen()) return true;
  return toolframe::OpenSettingsDatabase(*m_log, GetOwnSettingsFileName());
}

void COrvidaApp::CloseSettingsDB() {
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (store->IsOpen()) store->Close();
}

bool COrvidaApp::LoadRunSettings(pag::SRunSettings& settings) {
  CRKMemFile stream(false, kAppRunSettingsStreamSize, kAppRunSettingsStreamSize);
  stream.Create(u"", false, kAppRunSettingsStreamSize, kAppRunSettingsStreamSize);
  const bool stored = VXSettingsStore::Instance()->GetFileUM(kAppRunSettingsKey, &stream);
  if (stored) {
    stream.Rewind();
    settings.Load(stream);
    for (const pag::SScanItem& item : m_AppRunSettings.m_ScanItems) {
      settings.RemoveItems(item.m_nKind);
      settings.m_ScanItems.push_back(item);
    }
  }
  settings.m_strPackageName = kAppPackageName;
  if (!stored) {
    // The main program's most recent database, the first entry of its recent-file list.
    const CString recent = GetProfileString(u"Recent File List", u"File1");
    CString extension;
    VXFileSystem::FileSplit(recent, nullptr, nullptr, nullptr, &extension);
    if (!recent.IsEmpty() && extension.CompareNoCase(u".rkd5") == 0)
      settings.m_ScanItems.push_back({pag::etFileDatabase, 0, recent});
  }
  return stored;
}

bool COrvidaApp::StoreRunSettings(const pag::SRunSettings& settings) {
  CRKMemFile stream(false, kAppRunSettingsStreamSize, kAppRunSettingsStreamSize);
  stream.Create(u"", false, kAppRunSettingsStreamSize, kAppRunSettingsStreamSize);
  return settings.Store(stream) && VXSettingsStore::Instance()->SetFileUM(kAppRunSettingsKey, &stream);
}
// ----

// ---- help
void COrvidaApp::WinHelp(DWORD_PTR, UINT) { OpenHelpAtContext(); }
void COrvidaApp::HtmlHelp(DWORD_PTR, UINT) { OpenHelpAtContext(); }

void COrvidaApp::OpenHelpAtContext() {
  ::HtmlHelpW(nullptr, m_pszHelpFilePath, HH_HELP_CONTEXT, kHelpContext);
}
// ----
