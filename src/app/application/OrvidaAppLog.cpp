// COrvidaApp's diagnostics at start: the session's log with the copy of a
// log that did not end normally and its header on the machine and the
// components, the crash dumper, and the DBG and CRASH switches. The rest
// of the class is in OrvidaApp.cpp (see OrvidaApp.h).
#include <ctime>
#include <optional>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXDbgDumper.h"
#include "base/VXFileSystem.h"
#include "gui/Locale.h"
#include "src/app/application/OrvidaApp.h"
#include "src/toolframe/ToolFrame.h"
#include "ui/MessageBox.h"
#include "win32/Crt.h"
#include "win32/DbgHelp.h"
#include "win32/FileApi.h"
#include "win32/Module.h"
#include "win32/Nls.h"
#include "win32/SystemInfo.h"
#include "win32/TimeZone.h"

namespace {

constexpr const char16_t* kAppLogName = u"Orvida5_LOG.TXT";
constexpr const char16_t* kAppLogPreviousName = u"Orvida5_LOG.TX_";
constexpr const char16_t* kAppLogBackupName = u"Orvida5_LOG_BACKUP.TXT";
constexpr const char16_t* kAppLogDumpName = u"orvida5.dmp";
constexpr const char16_t* kAppLogCrashHelper = u"VXDEBUG";

// The deliverables, each by its own file, in the order of the header.
constexpr const char16_t* kAppLogDeliverables[] = {
    u"ORVIDA5",          u"libRKEngine5E.so", u"librklib5E.so",    u"librkgui5E.so",  u"libvxpif5E.so",
    u"librksq5E.so",     u"libvxresmgr5E.so", u"libvxpicore5E.so", u"librkanno5E.so", u"libvxvision5E.so",
    u"libvxgeo5E.so",    u"RKPL5",            kAppLogCrashHelper,  u"RKDBConverter5", u"RKPackAndGo5",
};
// The outside libraries that stand in for the system's components, by the
// start of their file names as the loader has them.
constexpr const char16_t* kAppLogOutsideLibraries[] = {
    u"libQt6Widgets.so", u"libsqlite3.so", u"libxml2.so",   u"libvips.so",
    u"liblcms2.so",      u"libicuuc.so",   u"libicui18n.so",
};
// The metadata tool's link and its argument files, below the program folder.
constexpr const char16_t* kAppLogMetadataTool[] = {
    u"exiftool\\exiftool",
    u"exiftool\\arg_files\\exif2xmp.args",
    u"exiftool\\arg_files\\iptc2xmp.args",
    u"exiftool\\arg_files\\pdf2xmp.args",
    u"exiftool\\arg_files\\gps2xmp.args",
    u"exiftool\\arg_files\\xmp2exif.args",
    u"exiftool\\arg_files\\xmp2iptc.args",
    u"exiftool\\arg_files\\xmp2pdf.args",
    u"exiftool\\arg_files\\xmp2gps.args",
};

// The loaded object whose file name is the name (whole) or starts with it.
std::optional<CString> AppLogLoadedModule(const CString& name, bool prefix) {
  for (const std::u16string& loaded : plat::LoadedModulePaths()) {
    const CString file = VXFileSystem::GetNameExtFromFileName(CString(loaded.c_str()));
    if (prefix ? file.Left(name.GetLength()).CompareNoCase(name) == 0 : file.CompareNoCase(name) == 0)
      return CString(loaded.c_str());
  }
  return std::nullopt;
}

// "libicuuc.so.72.1" carries 72.1: up to three numbers after ".so.".
bool AppLogVersionFromName(const CString& file, DWORD numbers[3]) {
  const int at = file.Find(u".so.");
  if (at < 0) return false;
  CString rest = file.Mid(at + 4);
  for (int i = 0; i < 3; ++i) {
    numbers[i] = 0;
    if (rest.IsEmpty() || rest[0] < u'0' || rest[0] > u'9') continue;
    numbers[i] = static_cast<DWORD>(_wtol(rest));
    const int dot = rest.Find(u'.');
    rest = dot < 0 ? CString() : rest.Mid(dot + 1);
  }
  return true;
}

CString AppLogFileTimes(const CString& path) {
  FILETIME created{}, accessed{}, modified{};
  if (!VXFileSystem::GetFileTime(path, created, accessed, modified)) return CString();
  const CLocale locale;
  CString text;
  text.Format(u"    Created(%s,%s), Accessed(%s,%s), Modified(%s,%s)", locale.FormatDate(created).GetString(),
              locale.FormatTime(created).GetString(), locale.FormatDate(accessed).GetString(),
              locale.FormatTime(accessed).GetString(), locale.FormatDate(modified).GetString(),
              locale.FormatTime(modified).GetString());
  return text;
}

// One module's line: its version resource, else the version its file name
// carries as the loader has it ("libsqlite3.so.0"), else none.
void AppLogModuleLine(CTZLLogfile& log, const CString& path) {
  const int slash = path.ReverseFind(u'\\');
  const CString folder = path.Left(slash + 1), name = path.Mid(slash + 1);
  VXFSFileVersionInfo info;
  DWORD numbers[3] = {};
  if (VXFileSystem::GetVersionInfo(path, info)) {
    const VS_FIXEDFILEINFO& fixed = info.m_FixedInfo;
    numbers[0] = fixed.dwFileVersionMS >> 16;
    numbers[1] = fixed.dwFileVersionMS & 0xFFFF;
    numbers[2] = (fixed.dwFileVersionLS >> 16) + (fixed.dwFileVersionLS & 0xFFFF);
  } else if (!AppLogVersionFromName(name, numbers)) {
    log.AddFormat(u"  [%s%s], no version information in file", 0, __LINE__, RK_SOURCE_FILE, folder, name);
    return;
  }
  log.AddFormat(u"  [%s%s], version info: %lu.%lu.%lu - %s", 0, __LINE__, RK_SOURCE_FILE, folder, name, numbers[0],
                numbers[1], numbers[2], AppLogFileTimes(path));
}

void AppLogNotFound(CTZLLogfile& log, const CString& folder, const CString& name) {
  log.AddFormat(u"  [%s%s] not found", 0, __LINE__, RK_SOURCE_FILE, folder, name);
}

}  // namespace

void COrvidaApp::OpenLogFile(bool lastSessionCrashed) {
  const CString folder = VXFileSystem::GetTempPathW();
  const CString path = folder + kAppLogName;
  m_strBackupLogPath.Empty();
  // The log of a session that did not end normally is kept for the user.
  if (lastSessionCrashed && VXFileSystem::FileExistsStatic(path)) {
    const CString backup = folder + kAppLogBackupName;
    if (::CopyFileW(path, backup, FALSE) && VXFileSystem::FileExistsStatic(backup)) m_strBackupLogPath = backup;
  }
  const int level = static_cast<int>(GetProfileInt(u"Settings", u"LogLevel", 2));
  WriteProfileInt(u"Settings", u"LogLevel", level);
  toolframe::OpenRotatedLog(*m_log, kAppLogName, kAppLogPreviousName, level);
  if (m_log->Enabled()) WriteLogHeader(lastSessionCrashed);
}

void COrvidaApp::WriteLogHeader(bool lastSessionCrashed) {
  CTZLLogfile& log = *m_log;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  log.AddFormat(u"Orvida 5 (ORVIDA5), (c) %d Quelltar", 0, __LINE__, RK_SOURCE_FILE, local.tm_year + 1900);
  if (lastSessionCrashed)
    log.AddFormat(
        u"# The last Orvida session did apparently not complete normally. The log file has been saved to this file: "
        u"'%s'",
        1, __LINE__, RK_SOURCE_FILE, m_strBackupLogPath);
  const char16_t* locale = _wsetlocale(LC_ALL, nullptr);
  log.AddFormat(u"Application running using the locale '%s'", 0, __LINE__, RK_SOURCE_FILE,
                CString(locale ? locale : u""));
  // A locale the environment names that has no data here: the program
  // runs on in the default English form, said once.
  CString unknown;
  for (const std::u16string& name : plat::UnknownUserLocaleNames())
    unknown += (unknown.IsEmpty() ? u"'" : u"', '") + CString(name.c_str());
  if (!unknown.IsEmpty())
    log.AddFormat(u"The locale %s' has no data on this system: dates and numbers show in the default English form", 1,
                  __LINE__, RK_SOURCE_FILE, unknown);
  SYSTEM_INFO system{};
  ::GetSystemInfo(&system);
  log.AddFormat(u"Processor Architecture: %lu, Number of processors: %lu, type: %lu, level: %06x, revision: %lu", 0,
                __LINE__, RK_SOURCE_FILE, DWORD(system.wProcessorArchitecture), system.dwNumberOfProcessors,
                system.dwProcessorType, DWORD(system.wProcessorLevel), DWORD(system.wProcessorRevision));
  const CString temp = VXFileSystem::GetTempPathW();
  ULONGLONG freeBytes = 0;
  VXFileSystem(m_log.get()).GetDiskFreeBytes(temp, freeBytes);
  log.AddFormat(u"Temporary folder (TEMP/TMP): '%s' with %s free bytes", 0, __LINE__, RK_SOURCE_FILE, temp,
                CLocale().FormatNumber(static_cast<unsigned __int64>(freeBytes)));
  log.AddFormat(u"Orvida executable located at: %s", 0, __LINE__, RK_SOURCE_FILE, GetProgramFolder());
  LogModuleInfo(log, kAppLogDeliverables[0]);
  if (m_bDevPC) log.AddFormat(u"* * * USING DEVELOPER PC CONFIGURATION SETTINGS (DEVPC) * * *", 0, __LINE__, RK_SOURCE_FILE);
  log.AddFormat(u"List of required libraries and components", 0, __LINE__, RK_SOURCE_FILE);
  for (const char16_t* name : kAppLogDeliverables) LogModuleInfo(log, name);
  for (const char16_t* name : kAppLogOutsideLibraries) {
    if (const auto loaded = AppLogLoadedModule(name, true))
      AppLogModuleLine(log, *loaded);
    else
      AppLogNotFound(log, CString(), name);
  }
  for (const char16_t* name : kAppLogMetadataTool) LogModuleInfo(log, GetProgramFolder() + name);
  TIME_ZONE_INFORMATION zone{};
  const DWORD zoneId = ::GetTimeZoneInformation(&zone);
  const LONG daylight = zoneId == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0;
  log.AddFormat(u"Time Zone Information: Bias: %ld, Daylight-Bias: %ld. Full Bias: %ld.", 0, __LINE__, RK_SOURCE_FILE,
                zone.Bias, daylight, LONG(zone.Bias + daylight));
  log.AddFormat(u"", 0, __LINE__, RK_SOURCE_FILE);
}

// A library is found among the objects the program loaded, a program
// through the search path (its own folder first); a path is taken as it is.
void COrvidaApp::LogModuleInfo(CTZLLogfile& log, const CString& module) {
  if (module.Find(u'\\') >= 0) {
    const int slash = module.ReverseFind(u'\\');
    if (VXFileSystem::FileExistsStatic(module))
      AppLogModuleLine(log, module);
    else
      AppLogNotFound(log, module.Left(slash + 1), module.Mid(slash + 1));
    return;
  }
  if (const auto loaded = AppLogLoadedModule(module, false)) return AppLogModuleLine(log, *loaded);
  CString folder;
  if (!VXFileSystem::SearchPathW(module, folder)) return AppLogNotFound(log, CString(), module);
  VXFileSystem::AppendBackslash(folder);
  AppLogModuleLine(log, folder + module);
}

// An old dump would be sent again with the next report.
bool COrvidaApp::InstallCrashDumper() {
  const CString dump = VXFileSystem::GetTempPathW() + kAppLogDumpName;
  ::DeleteFileW(dump);
  const CString helper = GetProgramFolder() + kAppLogCrashHelper;
  const auto type = static_cast<MINIDUMP_TYPE>(GetProfileInt(u"Settings", u"DumpType", 2));
  m_dumper = std::make_unique<VXDbgDumper>(dump, type, helper);
  return true;
}

// A real fault raised by the crash layer, not a write through a null
// pointer: the optimiser may drop such a write (it did in the release
// build, and /CRASH then ended the program normally). The fault reaches the
// installed filter through the handler any crash takes.
void COrvidaApp::RaiseTestCrash() {
  ::RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

bool COrvidaApp::HandleDebugSwitches() {
  if (m_cmdInfo.m_bDebugPause)
    AfxMessageBox(u"Do you want to jump into the Debugger?", MB_YESNO | MB_ICONINFORMATION | MB_SYSTEMMODAL);
  if (!m_cmdInfo.m_bTestCrash) return true;
  AfxMessageBox(
      u"/CRASH parameter given on command line.\r\nOrvida will now crash and write a debug orvida5.dmp file into the "
      u"TEMP folder on your system.",
      MB_OK);
  RaiseTestCrash();
}

void COrvidaApp::LogToProgram(bool bError, const CString& text, int line, const char16_t* file) {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CTZLLogfile* log = app ? app->GetLog() : nullptr;
  if (!log) return;
  if (bError)
    log->AddError(text.GetString(), line, file);
  else
    log->AddInformal(text.GetString(), 2, line, file);
}
