// COrvidaApp's folders, the opening and checking of the settings database
// and the annotation resources; the rest of the class is in OrvidaApp.cpp.
#include <vector>

#include "annotations/VXAnnoRessourceManager.h"
#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/settings/AppSettings.h"
#include "src/toolframe/ToolFrame.h"
#include "win32/FileApi.h"
#include "win32/Shell.h"
#include "win32/WinError.h"

namespace {

constexpr const char16_t* kFoldersProduct = u"Quelltar\\Orvida5";
constexpr const char16_t* kFoldersSettingsFile = u"orvida5.vxs";
// At most this many lines of a failed integrity test reach the log.
constexpr size_t kFoldersIntegrityLines = 12;

CString FoldersSpecial(int csidl) {
  CString folder;
  VXFileSystem::GetSpecialFolder(nullptr, csidl, folder);
  return folder;
}

CString FoldersWithBackslash(CString folder) {
  VXFileSystem::AppendBackslash(folder);
  return folder;
}

// Whether the file can be opened for writing as the store will open it (or,
// when there is none, a new one can be made there).
bool FoldersCanWrite(CTZLLogfile& log, const CString& path) {
  HANDLE file = ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) return ::CloseHandle(file), true;
  if (::GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  file = ::CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    log.AddError(u"Failed to create settings database.", __LINE__, RK_SOURCE_FILE);
    return false;
  }
  ::CloseHandle(file);
  ::DeleteFileW(path);
  return true;
}

// The store's user becomes the alias stored for this machine and the
// Windows user, when there is one.
void FoldersApplyUserAlias(CTZLLogfile& log, VXSettingsStore& store) {
  const CString windowsUser = VXSettingsStore::GetWindowsUserName();
  CString alias;
  store.Get(u"app.settings.user.alias", alias, u"", VXSettingsStore::GetMachineName(), windowsUser);
  if (alias.IsEmpty()) {
    store.SetUserName(windowsUser);
    return;
  }
  store.SetUserName(alias);
  log.AddFormat(u"User '%s' aliased to '%s'", 2, __LINE__, RK_SOURCE_FILE, windowsUser, alias);
}

// True when the database is sound: its connection saw no critical error
// and SQLite's full check finds nothing.
bool FoldersIntegrityHolds(CTZLLogfile& log, VXSettingsStore& store) {
  CRKSQLite* connection = store.GetConnection();
  if (!connection || !connection->IsOpen()) return true;
  std::vector<CString> messages;
  if (!connection->HasError() && store.TestIntegrity(true, messages)) return true;
  log.AddError(u"Critical error in settings database found, database damaged on disk:", __LINE__, RK_SOURCE_FILE);
  for (size_t i = 0; i < messages.size() && i < kFoldersIntegrityLines; ++i)
    log.AddError((CString(u"    ") + messages[i]).GetString(), __LINE__, RK_SOURCE_FILE);
  return false;
}

}  // namespace

CString COrvidaApp::GetUserAppDataFolder() {
  // A new account has no configuration folder yet: made, or the user's
  // folder would be one below the root.
  CString folder = FoldersSpecial(CSIDL_APPDATA | CSIDL_FLAG_CREATE);
  if (folder.IsEmpty()) m_log->AddError(u"The user's configuration folder cannot be made", __LINE__, RK_SOURCE_FILE);
  if (!folder.IsEmpty()) folder = FoldersWithBackslash(folder) + kFoldersProduct;
  folder = FoldersWithBackslash(folder);
  if (!VXFileSystem::DirectoryExistsStatic(folder)) {
    m_log->AddFormat(u"Creating personal folder for user at '%s'", 2, __LINE__, RK_SOURCE_FILE, folder);
    VXFileSystem::CreateDirectoryW(folder);
  }
  return folder;
}

CString COrvidaApp::GetDocumentsFolder() {
  const CString folder = FoldersSpecial(CSIDL_PERSONAL);
  return folder.IsEmpty() ? folder : FoldersWithBackslash(folder);
}

CString COrvidaApp::GetPicturesFolder() {
  const CString folder = FoldersSpecial(CSIDL_MYPICTURES);
  return folder.IsEmpty() ? folder : FoldersWithBackslash(folder);
}

CString COrvidaApp::GetAppDataFolder() {
  const CString common = FoldersSpecial(CSIDL_COMMON_APPDATA);
  if (common.IsEmpty()) {
    m_log->AddWarning(u"Failed to get common app data folder!", 0, __LINE__, RK_SOURCE_FILE);
    return GetUserAppDataFolder();
  }
  const CString folder = FoldersWithBackslash(FoldersWithBackslash(common) + kFoldersProduct);
  if (!VXFileSystem::DirectoryExistsStatic(folder) && !VXFileSystem::CreateDirectoryW(folder))
    m_log->AddWarning(u"  Failed to create a folder under common app data (1)", 0, __LINE__, RK_SOURCE_FILE);
  for (const char16_t* name : {u"config", u"resources", u"plugins"}) {
    const CString below = folder + name;
    if (!VXFileSystem::DirectoryExistsStatic(below) && !VXFileSystem::CreateDirectoryW(below))
      m_log->AddFormat(u"Failed to open/create folder %s", 0, __LINE__, RK_SOURCE_FILE, below);
  }
  return folder;
}

CString COrvidaApp::SharedSubFolder(const char16_t* name) { return FoldersWithBackslash(GetAppDataFolder() + name); }

CString COrvidaApp::GetConfigFolder() { return SharedSubFolder(u"config"); }
CString COrvidaApp::GetResourceFolder() { return SharedSubFolder(u"resources"); }
CString COrvidaApp::GetGeoFolder() { return SharedSubFolder(u"geo"); }
CString COrvidaApp::GetPlugInFolder() { return SharedSubFolder(u"plugins"); }
CString COrvidaApp::GetPrintingFolder() { return SharedSubFolder(u"printing"); }
CString COrvidaApp::GetUserPrintingFolder() { return GetUserAppDataFolder() + u"printing\\"; }
// The presets, app-panel and scripts folders of the application settings
// (80 to 82), when not empty, take the place of these with the settings.
CString COrvidaApp::GetPresetsFolder() { return SharedSubFolder(u"Presets"); }
CString COrvidaApp::GetAppPanelFolder() {
  const VXProperty* chosen = m_appSettings ? m_appSettings->VXPGetProperty(CAppSettings::ePrefHtmlPanelFolder) : nullptr;
  if (chosen && !chosen->IsNull() && !CString(chosen->GetString()).IsEmpty())
    return FoldersWithBackslash(CString(chosen->GetString()));
  return SharedSubFolder(u"apppanel");
}
CString COrvidaApp::GetScriptsFolder() {
  const VXProperty* chosen = m_appSettings ? m_appSettings->VXPGetProperty(CAppSettings::ePrefScriptsFolder) : nullptr;
  if (chosen && !chosen->IsNull() && !CString(chosen->GetString()).IsEmpty())
    return FoldersWithBackslash(CString(chosen->GetString()));
  return SharedSubFolder(u"Scripts");
}
// The program's own scripts are installed into the shared folder, which a
// user cannot write; a user's scripts live in the user's data folder unless
// the scripts folder was moved, which takes both kinds along.
CString COrvidaApp::GetSystemScriptsFolder() { return GetScriptsFolder() + u"system\\"; }
CString COrvidaApp::GetUserScriptsFolder() {
  const CString scripts = GetScriptsFolder();
  if (scripts.CompareNoCase(SharedSubFolder(u"Scripts")) != 0) return scripts + u"user\\";
  CString data = FoldersSpecial(CSIDL_LOCAL_APPDATA);
  if (data.IsEmpty()) return scripts + u"user\\";
  return FoldersWithBackslash(data) + kFoldersProduct + u"\\Scripts\\user\\";
}

CString COrvidaApp::GetProgramFolder() const {
  return m_strProgramFolderOverride.IsEmpty() ? toolframe::ProgramFolder() : m_strProgramFolderOverride;
}

CString COrvidaApp::ProgramSubFolder(const char16_t* name) const { return GetProgramFolder() + name; }

// The database is the user's, in the per-user folder: the shared folder
// is every user's and may be read-only. A profile that still names the
// shared config folder's file (where earlier versions kept it) moves on to
// the per-user one and takes a copy of that file along, once.
CString COrvidaApp::GetSettingsFileName() {
  CString path = GetProfileString(u"Settings", u"SettingsDBFileName");
  const CString shared = GetConfigFolder() + kFoldersSettingsFile;
  if (!path.IsEmpty() && path != shared) return path;
  const CString own = GetUserAppDataFolder() + kFoldersSettingsFile;
  if (!path.IsEmpty() && VXFileSystem::FileExistsStatic(shared) && !VXFileSystem::FileExistsStatic(own)) {
    if (::CopyFileW(shared, own, TRUE))
      m_log->AddFormat(u"Settings database taken over from %s", 1, __LINE__, RK_SOURCE_FILE, shared);
    else
      m_log->AddFormat(u"The settings database %s could not be taken over", 0, __LINE__, RK_SOURCE_FILE, shared);
  }
  WriteProfileString(u"Settings", u"SettingsDBFileName", own);
  return own;
}

bool COrvidaApp::OpenSettingsStore() {
  CTZLogfileMethodTracker tracker(m_log.get(), 0, u"COrvidaApp::OpenSettingsStore", __LINE__, RK_SOURCE_FILE);
  // Set by a session that found the database damaged: this start fails, the next checks again.
  bool critical = GetProfileInt(u"Settings", u"VXSCritical", 0) != 0;
  WriteProfileInt(u"Settings", u"VXSCritical", 0);
  VXSettingsStore& store = *VXSettingsStore::Instance();
  store.SetLogFile(m_log.get());
  const CString path = GetSettingsFileName();
  m_log->AddFormat(u"Opening settings database: %s", 2, __LINE__, RK_SOURCE_FILE, path);
  if (!VXFileSystem::FileExistsStatic(path)) {
    m_log->AddInformal(u"    Settings database does not exist. Making sure the folder exists.", 2, __LINE__,
                       RK_SOURCE_FILE);
    CString drive, folder;
    VXFileSystem::FileSplit(path, &drive, &folder, nullptr, nullptr);
    VXFileSystem::CreateDirectoryW(drive + folder);
  }
  bool usable = false;
  if (!FoldersCanWrite(*m_log, path)) {
    m_log->AddError(u"Cannot open the settings database in writable mode or cannot create a new database.", __LINE__,
                    RK_SOURCE_FILE);
  } else if (store.Open(path, true, u"settings", true)) {
    m_log->AddInformal(u"Settings loaded", 2, __LINE__, RK_SOURCE_FILE);
    FoldersApplyUserAlias(*m_log, store);
    usable = store.SetBoolUM(u"sys_writetest", true);
    VXSettingsStore& perDatabase = *VXSettingsStore::DBIDInstance();
    perDatabase.SetLogFile(m_log.get());
    perDatabase.Attach(store.GetConnection(), u"settings");
    perDatabase.SetUserName(store.GetUserName());
    m_log->AddInformal(u"DB-specific Settings loaded", 2, __LINE__, RK_SOURCE_FILE);
  }
  if (!critical) critical = !FoldersIntegrityHolds(*m_log, store);
  if (critical)
    m_log->AddError(u"Critical error in settings database detected during last session.", __LINE__, RK_SOURCE_FILE);
  return usable && !critical;
}

void COrvidaApp::InitAnnotationResources(bool reload) {
  const CString common = SharedSubFolder(u"annotations");
  const CString user = GetUserAppDataFolder() + u"annotations\\";
  VXAnnoRessourceManager& annotations = VXAnnoRessourceManager::Instance();
  if (reload && FoldersWithBackslash(annotations.RessourceFolder()) == common &&
      FoldersWithBackslash(annotations.UserFolder()) == user && annotations.LangID() == m_strLanguage)
    return;
  annotations.Init(m_log.get(), common, user, m_strLanguage);
  CString error;
  annotations.Load(error);
}
