// COrvidaApp's shutdown: what the user changed is stored while the services
// still run, the services go in their fixed order, the settings database is
// checked and backed up, the log goes last, and the program may start again.
// The rest of the class is in OrvidaApp.cpp (see OrvidaApp.h).
#include <string>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "plugincore/VXPlugInManager.h"
#include "resources/VXResManager.h"
#include "spell/VXHunspell.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "script/BasicEdit.h"
#include "src/app/atlclasses/OrvidaModule.h"
#include "src/app/atlclasses/RKGuiThreadRoad.h"
#include "src/app/coach/VXCoach.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/panes/DBFolderTree.h"
#include "src/app/panes/DBGroupTree.h"
#include "src/app/panes/DBCollectionTree.h"
#include "src/app/importexport/RKIEManager.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/settings/AppVariables.h"
#include "src/app/tasks/RKTaskManager.h"
#include "win32/CommandLineInfo.h"
#include "win32/FileApi.h"
#include "win32/Process.h"
#include "win32/Sync.h"

namespace {

constexpr const char16_t* kShutdownBackupSuffix = u".bak";
constexpr const char16_t* kShutdownPackAndGo = u"RKPackAndGo5";
constexpr size_t kShutdownIntegrityLines = 12;
constexpr DWORD kShutdownPathRoom = 4096;

// One service's end: whatever it throws, shutdown goes on and the owner
// forgets it.
template <typename Owner>
void ShutdownDelete(CTZLLogfile* log, Owner& owner) {
  try {
    owner.reset();
  } catch (...) {
    if (log) log->AddCurrentException(__LINE__, RK_SOURCE_FILE);
  }
}

}  // namespace

bool COrvidaApp::StartProgram(const CString& program, const std::vector<std::u16string>& arguments) {
  std::u16string line;
  if (!plat::JoinCommandLine(arguments, line)) return false;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = 1;  // shown normally
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

CString COrvidaApp::SystemErrorText(DWORD error) {
  if (error == 0) return CString();
  char16_t buffer[512] = {};
  const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        buffer, 512, nullptr);
  CString text(buffer, static_cast<int>(length));
  text.TrimRight(u"\r\n");
  return text;
}

// The main window closes: the application lets its automation objects go
// (the Quit event has been fired), so no script call reaches it after.
BOOL COrvidaApp::SaveAllModified() {
  ReleaseAutomationObjects();
  return TRUE;
}

int COrvidaApp::ExitInstance() {
  m_log->AddInformal(u"ExitInstance", 2, __LINE__, RK_SOURCE_FILE);
  // A second instance leaves the first one's profile, log and settings alone.
  if (s_bSkipShutdownWork) return CWinApp::ExitInstance();
  // The main window is gone; its object goes with it.
  m_mainFrame.reset();
  m_pMainWnd = nullptr;
  StoreSessionState();
  StoreUserAlias();
  if (m_coach) m_coach->StoreLastTopic();
  plat::script::CWW_Basic::UnloadEngine();
  ShutdownDelete(m_log.get(), m_hunspell);
  // Object ids mean
  // nothing outside this run's database: the program's own formats leave
  // the clipboard, other programs' data stays.
  if (m_clipboardManager) m_clipboardManager->Clear(true);
  m_log->AddInformal(u"  Shutting down plug-in manager", 2, __LINE__, RK_SOURCE_FILE);
  VXPlugInManager::Instance()->Shutdown();
  // The settings store themselves as they go, while the database is open.
  ShutdownDelete(m_log.get(), m_appVariables);
  ShutdownDelete(m_log.get(), m_appSettings);
  const bool damaged = SettingsDatabaseDamaged();
  VXSettingsStore::DBIDInstance()->Close();
  VXSettingsStore::Instance()->Close();
  if (!damaged && m_bSettingsUsable) BackupSettingsDatabase(*m_log, GetSettingsFileName());
  DeleteServices();
  COrvidaModule::Instance().RevokeClassObjects();
  // A start that ended before the main window closed still holds them.
  ReleaseAutomationObjects();
  CRKGuiThreadRoad::Close();
  // There is no mail support to end here.
  const int code = CWinApp::ExitInstance();
  if (m_bSessionTracked) WriteProfileInt(u"Settings", u"SessionTracker", 0);
  StartAfterExit();
  return code;
}

// Only a session that began (past the single instance and the log) has
// state of its own to store.
void COrvidaApp::StoreSessionState() {
  if (!m_bSessionTracked) return;
  if (m_bSettingsUsable) VXSettingsStore::Instance()->SetBoolU(u"app.updready", m_bUpdateReady.load());
  WriteProfileInt(u"Settings", u"FirstRun", 0);
  WriteProfileString(u"Settings", u"LastVersion", m_strCurrentVersion);
}

void COrvidaApp::StoreUserAlias() {
  if (!m_bSettingsUsable) return;
  VXSettingsStore& store = *VXSettingsStore::Instance();
  const CString machine = VXSettingsStore::GetMachineName(), user = VXSettingsStore::GetWindowsUserName();
  if (m_strUserAlias.IsEmpty())
    store.Delete(u"app.settings.user.alias", machine, user);
  else
    store.Set(u"app.settings.user.alias", m_strUserAlias, machine, user);
}

// A damaged database must not replace the last good backup; VXSCritical
// makes the next start stop once and check again.
bool COrvidaApp::SettingsDatabaseDamaged() {
  VXSettingsStore& store = *VXSettingsStore::Instance();
  bool damaged = false;
  if (store.GetConnection() && store.GetConnection()->HasError()) {
    m_log->AddError(u"Critical error in settings database detected.", __LINE__, RK_SOURCE_FILE);
    damaged = true;
  }
  std::vector<CString> messages;
  if (store.IsOpen() && !store.TestIntegrity(true, messages)) {
    m_log->AddError(u"Critical error in settings database detected:", __LINE__, RK_SOURCE_FILE);
    for (size_t i = 0; i < messages.size() && i < kShutdownIntegrityLines; ++i)
      m_log->AddError((u"    " + messages[i]).GetString(), __LINE__, RK_SOURCE_FILE);
    damaged = true;
  }
  if (damaged) WriteProfileInt(u"Settings", u"VXSCritical", 1);
  return damaged;
}

// The platform's copy writes aside in the target's folder, flushes and
// renames over the target, so a crash or a full disk during the copy
// leaves the old backup whole.
bool COrvidaApp::BackupSettingsDatabase(CTZLLogfile& log, const CString& database) {
  const CString backup = database + kShutdownBackupSuffix;
  if (::CopyFileW(database, backup, FALSE)) return true;
  const DWORD error = ::GetLastError();
  log.AddFormat(u"Failed to back up the settings database %s to %s (error %lu); the previous backup is kept.", 0,
                __LINE__, RK_SOURCE_FILE, database, backup, error);
  log.AddError(u"The settings database could not be backed up.", __LINE__, RK_SOURCE_FILE);
  return false;
}

// Each deletion guarded; the engine only after the managers that use it,
// the log last so that every step can still log.
void COrvidaApp::DeleteServices() {
  ShutdownDelete(m_log.get(), m_printQueue);
  m_resManager->SetLogfile(nullptr);
  CRKSQLite::EnableErrorCallback(false, nullptr);
  // The engine's statistics are logged here, and the script manager
  // deleted once it exists; the import/export modules and the tasks still
  // held go before the engine they worked through, then the trees; then the
  // application variable context leaves the engine.
  ShutdownDelete(m_log.get(), m_ieManager);
  DeleteTaskManager();
  ShutdownDelete(m_log.get(), m_collectionTree);
  ShutdownDelete(m_log.get(), m_groupTree);
  ShutdownDelete(m_log.get(), m_folderTree);
  DeleteAppVarContext();
  ShutdownDelete(m_log.get(), m_engine);
  // The automation Database object is released here once it exists.
  ShutdownDelete(m_log.get(), m_fileSystem);
  ShutdownDelete(m_log.get(), m_clipboardManager);
  ShutdownDelete(m_log.get(), m_coach);
  if (VXSettingsStore::Instance()->GetLogFile() == m_log.get()) VXSettingsStore::Instance()->SetLogFile(nullptr);
  if (VXSettingsStore::DBIDInstance()->GetLogFile() == m_log.get()) VXSettingsStore::DBIDInstance()->SetLogFile(nullptr);
  m_log->Close();
  // The application context is deleted here once it exists. The log object
  // itself stays until the application object goes (the destructor of a
  // static object may still ask it), closed.
}

void COrvidaApp::DeleteTaskManager() {
  if (!m_taskManager) return;
  m_log->AddFormat(u"TaskManager Stats: %lu entries, %lu KB memory usage", 2, __LINE__, RK_SOURCE_FILE,
                   m_taskManager->UndoQueueLength(), m_taskManager->MemorySize() / 1024);
  ShutdownDelete(m_log.get(), m_taskManager);
}

// The mutex goes first, so that the new process passes its single-instance
// check; it starts with this process's argument vector, whole.
void COrvidaApp::StartAfterExit() {
  if (m_hRunningMutex) {
    ::CloseHandle(m_hRunningMutex);
    m_hRunningMutex = nullptr;
  }
  if (m_bRestartAfterExit) {
    char16_t program[kShutdownPathRoom] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, program, kShutdownPathRoom);
    if (length > 0 && length < kShutdownPathRoom) StartProgram(CString(program), plat::ProgramArguments());
  } else if (m_bPackAndGoAfterExit) {
    const CString program = GetProgramFolder() + kShutdownPackAndGo;
    StartProgram(program, {std::u16string(program.GetString())});
  }
}
