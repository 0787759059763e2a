/*
 * Startup steps for a program that works beside the main application: finding its data folder,
 * reading the program's own path and version, opening the log, setting the locale, then settings
 * and plug-ins. Functions that can fail report through the caller's log, a message box or the
 * return value, and leave it to the caller to stop. Settings and plug-ins meet in one shared
 * object, the VXSettingsStore instance, which OpenSettingsDatabase opens and StartPlugIns hands to
 * the plug-in manager.
 */
#include "src/toolframe/ToolFrame.h"

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "plugincore/VXPlugInManager.h"
#include "sq/VXSettingsStore.h"
#include "ui/MessageBox.h"
#include "win32/Crt.h"
#include "win32/FileApi.h"
#include "win32/Shell.h"

namespace toolframe {

namespace {

// Ends in a backslash, so AppDataSubFolder can append a name directly.
constexpr const char16_t* kToolFrameAppDataBelowCommon = u"Quelltar\\Orvida5\\";

}  // namespace

// An empty result means failure, with the user already told and the error logged.
CString MainAppDataFolder(CTZLLogfile& log, const char16_t* programName) {
  CString folder;
  VXFileSystem::GetSpecialFolder(nullptr, CSIDL_COMMON_APPDATA, folder);
  VXFileSystem::AppendBackslash(folder);
  folder += kToolFrameAppDataBelowCommon;
  if (VXFileSystem::DirectoryExistsStatic(folder)) return folder;
  CString text;
  text.Format(u"Cannot find the folder %s.\r\nPlease run Orvida 5 at least once before running %s.", folder.GetString(),
              programName);
  AfxMessageBox(text, MB_OK | MB_ICONERROR);
  log.AddError(u"App data folder not found. Cannot continue.", __LINE__, RK_SOURCE_FILE);
  return CString();
}

// Passes the empty failure result of MainAppDataFolder through; otherwise a bare name would become
// a relative path.
CString AppDataSubFolder(const CString& appData, const char16_t* name) {
  return appData.IsEmpty() ? appData : appData + name;
}

CString ProgramFolder() {
  char16_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A length equal to the buffer size means the path was cut off, so it counts as failure too.
  if (length == 0 || length >= MAX_PATH) return CString();
  CString drive, folder;
  VXFileSystem::FileSplit(CString(path), &drive, &folder, nullptr, nullptr);
  return drive + folder;
}

// On false the three outputs are left untouched.
bool ProgramVersion(DWORD& first, DWORD& second, DWORD& third) {
  char16_t path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  VXFSFileVersionInfo info;
  if (length == 0 || length >= MAX_PATH || !VXFileSystem::GetVersionInfo(CString(path), info)) return false;
  const VS_FIXEDFILEINFO& fixed = info.m_FixedInfo;
  // Each DWORD packs two 16-bit words: 0x00050008 gives first 5 and second 8.
  first = fixed.dwFileVersionMS >> 16;
  second = fixed.dwFileVersionMS & 0xFFFF;
  // The sum of both words, not the high word alone.
  third = (fixed.dwFileVersionLS >> 16) + (fixed.dwFileVersionLS & 0xFFFF);
  return true;
}

void OpenRotatedLog(CTZLLogfile& log, const char16_t* name, const char16_t* previousName, int level) {
  const CString folder = VXFileSystem::GetTempPathW();
  const CString path = folder + name;
  if (VXFileSystem::FileExistsStatic(path)) {
    // MoveFileW does not replace an existing target, so the older log has to go first. One
    // previous log is kept.
    const CString previous = folder + previousName;
    ::DeleteFileW(previous);
    ::MoveFileW(path, previous);
  }
  log.Open(std::u16string(path.GetString()), level);
}

void SetLocaleCategories() {
  // LC_ALL sets every category, so it must come first; afterwards it would undo the four .OCP
  // settings. LC_CTYPE keeps what this call gives it.
  _wsetlocale(LC_ALL, u"");
  for (int category : {LC_COLLATE, LC_MONETARY, LC_NUMERIC, LC_TIME}) _wsetlocale(category, u".OCP");
}

bool OpenSettingsDatabase(CTZLLogfile& log, const CString& path) {
  VXSettingsStore* store = VXSettingsStore::Instance();
  // Set before Open, so the store has the log while opening.
  store->SetLogFile(&log);
  if (!store->Open(path, true, u"settings", true)) {
    log.AddError((CString(u"Failed to load PTS file from ") + path).GetString(), __LINE__, RK_SOURCE_FILE);
    CString text;
    text.Format(u"Cannot access Settings Database at %s.", path.GetString());
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
    return false;
  }
  log.AddInformal(u"Settings loaded", 0, __LINE__, RK_SOURCE_FILE);
  return true;
}

void ReportResourceLoadFailure(CTZLLogfile& log, const CString& path, const CString& error) {
  CString text;
  text.Format(u"  Ressource Manager: Failed to load application resources from %s. Error: '%s'", path.GetString(),
              error.GetString());
  log.AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
  text.Format(
      u"Critical Error: Failed to load application resources from\n%s\n\nMake sure this file exists and is "
      u"accessible. More information about the error will be in the application log file.\n\nThe application "
      u"will now close.",
      path.GetString());
  AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

// Failure is only logged here, without a message box, unlike in OpenSettingsDatabase.
bool StartPlugIns(CTZLLogfile& log, const CString& folder) {
  if (VXPlugInManager::Instance()->Startup(&log, folder, VXSettingsStore::Instance())) return true;
  log.AddError(
      u"Error initializing the plug-in manager engine. Make sure Orvida is correcly installed and all config files "
      u"are available.",
      __LINE__, RK_SOURCE_FILE);
  return false;
}

}  // namespace toolframe
