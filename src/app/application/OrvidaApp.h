#pragma once
// The main program's application object: the one static instance of
// ORVIDA5 (OrvidaMain.cpp), which owns every program-wide service and
// builds them in one fixed order in InitInstance: the display, the single
// instance, the log, the profile's values, the settings database, the
// language and the resource file, the plug-in manager, the engine and the
// main frame; then it shows the main window.
//
// Everything here runs on the main thread.
//
// Error rule: each start-up step answers false to stop start-up, having
// logged why and shown the user a message where the user must know; the
// folder accessors never fail (a folder that could not be made is still
// answered, and start-up's folder check reports it).
//
// The object is in eleven files: this class's life, messages and services
// (OrvidaApp.cpp), its application events and help (OrvidaAppEvents.cpp), its start-up steps (OrvidaAppStartup.cpp), the log, the
// crash dumper and the debug switches (OrvidaAppLog.cpp), its shutdown
// (OrvidaAppShutdown.cpp), its folders and the settings database
// (OrvidaAppFolders.cpp), the engine it starts (OrvidaAppEngine.cpp), its
// start-up prompts (OrvidaAppPrompts.cpp), its own commands and script
// services (OrvidaAppCommands.cpp), its links (OrvidaAppLinks.cpp) and the
// protected files (OrvidaAppProtection.cpp).
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/app/application/RKCommandLineInfo.h"
#include "win32/WinApp.h"
#include "win32/WinString.h"
#include "win32/WinTypes.h"

class CAppScheduler;
class CApplication;
class CDatabase;
class COleMessageFilter;
class IDispatch;
class CAppSettings;
class CCmdUI;
class CAppVariables;
class CDBFolderTree;
class CDBGroupTree;
class CDBCollectionTree;
class COrvidaAppContext;
class COrvidaFileOpUI;
struct SAppEvent;
class CMainFrame;
class CRKEngine5;
class CRKIEManager;
class CRKResManager;
class CRKScriptManager;
class CRKTaskManager;
class CRKVarParserContextApp;
class CTZLLogfile;
class VXClipboardManager;
class VXDbgDumper;
class VXFileSystem;
class VXResManager;
class VXHunspell;
class VXCoach;
class VXPrintQueue;

class COrvidaApp : public CWinApp {
 public:
  COrvidaApp();
  ~COrvidaApp() override;

  // The start-up sequence; FALSE ends the program (the framework then runs
  // ExitInstance).
  BOOL InitInstance() override;
  // Stores what the user changed, shuts the services down in their fixed
  // order, checks the settings database and backs it up, then restarts or
  // starts pack-and-go when asked; nothing at all after a start that ended
  // for a second instance (OrvidaAppShutdown.cpp).
  int ExitInstance() override;
  // While the main window closes: lets the automation objects go; TRUE.
  BOOL SaveAllModified();
  // The command ID_APP_RESTART: LPARAM 0 closes the main window and starts
  // the program again after the exit, any other closes it without.
  void OnAppRestart();
  static constexpr UINT kAppRestartCommand = 45388;
  // One log line on a module: a name of a library the program loaded, of a
  // program on the search path, or a full path (OrvidaAppLog.cpp).
  static void LogModuleInfo(CTZLLogfile& log, const CString& module);
  // A line in the running program's log (nothing while it has none): an
  // error, or information at level 2; file names the caller's source
  // (RK_SOURCE_FILE) (OrvidaAppLog.cpp).
  static void LogToProgram(bool bError, const CString& text, int line, const char16_t* file);
  // Copies the settings database over its ".bak" whole or not at all: the
  // copy is written aside, flushed and renamed; a failure keeps the old
  // backup and is logged. False when it failed.
  static bool BackupSettingsDatabase(CTZLLogfile& log, const CString& database);
  // Keys, mouse buttons, the horizontal wheel and touch are the main
  // frame's last user input; the vertical wheel goes to the window under
  // the cursor. The thread message kEndRequestMessage closes the main window
  // as its close box does (the end of the program without one); with
  // wParam kEndRequestRestart it is the restart command's close.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Posted to the main thread when the program is asked to end from
  // outside: SIGUSR1 asks to end and start again (the end of the session,
  // SIGTERM, SIGINT and SIGHUP, reaches the main window through the
  // framework as WM_QUERYENDSESSION and WM_CLOSE).
  static constexpr UINT kEndRequestMessage = 0x8000 + 0x0E5D;
  static constexpr WPARAM kEndRequestRestart = 1;

  // ---- folders (OrvidaAppFolders.cpp): full paths ending in "\" unless
  // said otherwise; each logs under its label in the folder list.
  // The user's application-data folder + "Quelltar\Orvida5", made when missing.
  CString GetUserAppDataFolder();
  // The user's documents and pictures folders (no "\" when there is none).
  CString GetDocumentsFolder();
  CString GetPicturesFolder();
  // The shared application-data folder + "Quelltar\Orvida5\", made with
  // its config, resources and plugins folders when missing; the per-user
  // folder when there is no shared one.
  CString GetAppDataFolder();
  CString GetConfigFolder();
  CString GetResourceFolder();
  CString GetPresetsFolder();
  CString GetGeoFolder();
  CString GetPlugInFolder();
  CString GetAppPanelFolder();
  // The setting "app.shfscripts" when set, else the shared "Scripts".
  CString GetScriptsFolder();
  // The script library's "system" folder (the program's scripts, read
  // only) and its "user" folder (the user's own, under the user's data
  // folder unless the scripts folder was moved).
  CString GetSystemScriptsFolder();
  CString GetUserScriptsFolder();
  CString GetPrintingFolder();
  CString GetUserPrintingFolder();
  // The program file's drive and folder (a test's folder in its place when set).
  CString GetProgramFolder() const;
  void SetProgramFolderForTesting(const CString& folder) { m_strProgramFolderOverride = folder; }
  // The profile's "SettingsDBFileName", else the config folder's
  // "orvida5.vxs", which is then written there; no trailing "\".
  CString GetSettingsFileName();
  // Opens and checks the settings database; false: the program must not
  // start (VXSCritical was set, the file cannot be written, or it is damaged).
  bool OpenSettingsStore();
  // The annotation library's catalogues from the shared and the per-user
  // "annotations" folders in the user-interface language; a reload with
  // the same folders and language does nothing.
  void InitAnnotationResources(bool reload);
  // ----

  // ---- application events and help (OrvidaAppEvents.cpp)
  // Keeps the application's own state of the event (settings reloaded,
  // the running batch type), then, once the main frame exists, hands the
  // event to it: at once, or with post as a copy through the frame's
  // message queue, which the frame deletes after its listeners ran. A copy
  // that cannot be posted is deleted at once and the failure logged.
  void DispatchAppEvent(const SAppEvent& event, bool post);
  // The path's entry (any case) leaves the recent-file list; none: nothing.
  void RemoveFromRecentFileList(const CString& strPath);
  // The last start-up step: a database named on the command line opens
  // (read-only as the read-only choice says); with none named, the most
  // recent one when it was open at the end of the last session, Ctrl was
  // not held and reopening is on. Another file named opens nothing.
  bool OpenStartupDatabase();
  void SetCommandLineFileForTesting(const CString& strFile) { m_cmdInfo.m_strFileName = strFile; }
  // The type of the file-operation batch that runs (events 18 and 19), 0 when none.
  int GetRunningBatchType() const { return m_nRunningBatchType; }
  // ---- the current file-operation interface (it registers itself while it
  // exists; null: none)
  void SetCurrentFileOpUI(COrvidaFileOpUI* pUI) { m_pCurrentFileOpUI = pUI; }
  COrvidaFileOpUI* GetCurrentFileOpUI() const { return m_pCurrentFileOpUI; }
  // ----
  COrvidaAppContext& AppContext() { return *m_appContext; }
  // Help for a window, a command or a prompt: the framework's help-id base
  // comes off, a context request asks for the application context when one
  // is set, translator mode shows what was asked first; then the
  // framework's help with the result (logged).
  void WinHelpInternal(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT) override;
  // ----

  // ---- the spell checker (OrvidaAppSpelling.cpp)
  // Creates the checker once, then loads the dictionary of the spelling
  // language (exactly, else by its first two letters) unless that language
  // is loaded already, with the user dictionary (its setting filled and the
  // file created when missing). Without a dictionary: a warning in the log
  // and, past a new version's first three days, a message the user can turn
  // off. Exceptions are logged and swallowed.
  void InitHunspell();
  // Null until InitHunspell ran, and after shutdown.
  VXHunspell* GetHunspell() const { return m_hunspell.get(); }
  // The chosen spelling language, else the user-interface language.
  CString GetWantedSpellingLanguage() const;
  // ----

  // ---- the coach: made by start-up (CreateCoach), deleted by shutdown
  // The tips the coach dialog shows, read from the shared folder's
  // "coach\coach.xml"; null before start-up made it and after shutdown.
  VXCoach* GetCoach() const { return m_coach.get(); }
  // ----

  // ---- the task manager: the undo stack of the tasks, made by start-up,
  // deleted by shutdown (null before and after)
  CRKTaskManager* GetTaskManager() const { return m_taskManager.get(); }
  // Start-up's step that makes it, for a test of what works through it.
  bool StartTaskManagerForTesting() { return StartTaskManager(); }
  bool CreateClipboardManagerForTesting() { return CreateClipboardManager(); }
  // ----

  // ---- the engine (OrvidaAppEngine.cpp)
  // The start-up options and the localised default names of the engine.
  void SetEngineOptions(CRKEngine5& engine);
  // ----

  CTZLLogfile* GetLog() const { return m_log.get(); }
  // The running program's log; null when no COrvidaApp runs (a test's own application object).
  static CTZLLogfile* CurrentLog() {
    const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
    return app ? app->GetLog() : nullptr;
  }
  CRKEngine5* GetEngine() const { return m_pLentEngine ? m_pLentEngine : m_engine.get(); }
  // A test's engine in place of the one start-up makes (null: none).
  void SetEngineForTesting(std::unique_ptr<CRKEngine5> engine);
  CRKResManager* GetResManager() const { return m_resManager; }
  CMainFrame* GetMainFrame() const { return m_mainFrame.get(); }
  // The clipboard service, from the main frame's creation to shutdown; null before and after.
  VXClipboardManager* GetClipboardManager() const { return m_clipboardManager.get(); }
  // The folder and category tree models of the open database, from start-up
  // (after the main frame) to shutdown; null before and after.
  CDBFolderTree* GetFolderTree() const { return m_folderTree.get(); }
  CDBGroupTree* GetGroupTree() const { return m_groupTree.get(); }
  // The collection trees' icon table, from start-up (after the category model) to shutdown.
  CDBCollectionTree* GetCollectionTree() const { return m_collectionTree.get(); }
  // Start-up's step that makes both models, for the tests of what fills them.
  bool CreateTreeModelsForTesting() { return CreateTreeModels(); }
  // The program runs for the first time for this user (the profile says so).
  bool IsFirstRun() const { return m_bFirstRun; }
  void SetFirstRunForTesting(bool bFirstRun) { m_bFirstRun = bFirstRun; }
  // An engine the test owns, answered by GetEngine in place of the one
  // start-up makes, until it lends null.
  void LendEngineForTesting(CRKEngine5* engine) { m_pLentEngine = engine; }
  // The program's print queue, from start-up (after the clipboard) to
  // shutdown; null before and after. A test's queue in its place while lent.
  VXPrintQueue* GetPrintQueue() const { return m_pLentPrintQueue ? m_pLentPrintQueue : m_printQueue.get(); }
  void LendPrintQueueForTesting(VXPrintQueue* queue) { m_pLentPrintQueue = queue; }
  // The import/export manager with its modules, from start-up (after the
  // main window, before the task manager) to shutdown; null before and after.
  CRKIEManager* GetIEManager() const { return m_ieManager.get(); }
  bool CreateIEManagerForTesting() { return CreateIEManager(); }
  // Whether protected files are shown (the protected-files pane then stays
  // empty); the commands that switch it set it.
  bool AreProtectedFilesShown() const { return m_bProtectedFilesShown; }
  void SetProtectedFilesShown(bool bShown) { m_bProtectedFilesShown = bShown; }
  const CString& GetLanguage() const { return m_strLanguage; }
  const CString& GetCurrentVersion() const { return m_strCurrentVersion; }
  bool IsDeveloperPC() const { return m_bDevPC; }
  bool LastSessionCrashed() const { return m_bLastSessionCrashed; }
  // The copy of the crashed session's log ("" when none was kept).
  const CString& GetBackupLogPath() const { return m_strBackupLogPath; }
  bool StartedWithCtrl() const { return m_bStartedWithCtrl; }
  void SetLanguageForTesting(const CString& language) { m_strLanguage = language; }
  // The interface language the user's environment asks for (LANGUAGE, then
  // the messages locale) among the resource file's codes: the first of the
  // environment's languages the file has, by its whole tag ("de-at") or
  // else by its language ("de"); "en" when it has none of them.
  static CString SystemLanguage(const std::vector<CString>& supported);
  // The language chooser over the resource file, modal: the language after
  // OK, else "en" (what start-up stores).
  static CString AskLanguage(const CString& strResourceFile);
  // Start-up's step that makes the preferences, for a test of what reads them.
  bool CreateAppSettingsForTesting() { return CreateAppSettings(); }
  // The file the command line names (a Windows path), set before start-up.
  void SetCommandLineFile(const CString& file) { m_strCommandLineFile = file; }

  // ---- the application's commands, links and script services
  // (OrvidaAppCommands.cpp, OrvidaAppLinks.cpp, OrvidaAppProtection.cpp)
  static constexpr UINT kCmdRecentFileFirst = 57616, kCmdRecentFileLast = 57631;  // ID_FILE_MRU_FILE1..16
  static constexpr UINT kCmdHelpTutorial = 45374;                                 // ID_HELP_TUTORIAL
  static constexpr UINT kCmdWebHome = 45376, kCmdWebForum = 45378, kCmdWebWiki = 45379, kCmdWebDownload = 45380;
  static constexpr UINT kCmdLogLevelFirst = 45382, kCmdLogLevelLast = 45385;      // levels 2, 5, 10, 50
  static constexpr UINT kCmdViewLog = 45386, kCmdCopyLog = 45387;
  // Opens a web page (http, https), a mail (mailto; a text with "@" and no
  // ":" is a mail address) or a document (a path or a file address) with
  // the desktop's default program, the address as its one argument; a web
  // or mail address the desktop has no handler for goes to its handler of
  // web pages. Programs, scripts, desktop entries and every other scheme
  // are refused. False, logged, when nothing was opened.
  bool OpenURL(const CString& strAddress);
  // The address of a path on the program's web site, over HTTPS; the host is
  // the settings value "app.website.host".
  static CString GetWebSiteAddress(const CString& strPath);
  // A newer release of the program is available (the last update check
  // said so); any thread.
  bool IsUpdateReady() const { return m_bUpdateReady.load(); }
  void SetUpdateReady(bool bReady) { m_bUpdateReady.store(bReady); }
  static constexpr UINT kCmdCheckForUpdate = 45381;  // ID_APP_CHECKFORUPDATE
  // The recent-file command's entry opens, read-only as the read-only
  // choice says; an id past the entries only beeps, an entry whose file is
  // gone beeps and leaves the list. TRUE.
  BOOL OnOpenRecentFile(UINT nID);
  // The quick-start guide of the user-interface language in the program
  // folder's "docs", else the English one.
  CString GetTutorialPath() const;
  // Load (true) or unload the application script, the database script and
  // its events; false while the program has no script engine.
  bool EnableAppScript(bool bEnable);
  // Loads the open database's script (true, also when there is no script
  // file) or unloads it (false: the loaded script's dispatch pointer is let go).
  bool EnableDBScript(bool bEnable);
  bool EnableDBScriptEvents(bool bEnable);
  // The Database object as the event class "<database script file>|-Database"
  // of the application script (with false: nothing registered, the class
  // dropped); false, logged, when it cannot be registered.
  bool AddDBEventClass(bool bEnable);
  const CString& GetDBEventClass() const { return m_strDBEventClass; }
  // Shows or hides protected files (application event 65); showing asks
  // for the file-protection password when one is set.
  void ShowProtectedFiles(bool bShow);
  // The log in the desktop's program for text (the main window's close
  // offers it too); a warning in the log when nothing could show it.
  void OnViewLog();

 protected:
  void OnRecentFileCommand(UINT nID);
  void OnUpdateRecentFile(CCmdUI* pCmdUI);
  void OnWebHome();
  void OnWebCommunity();
  void OnWebDownload();
  void OnLogLevel(UINT nID);
  void OnUpdateLogLevel(CCmdUI* pCmdUI);
  void OnUpdateLogCommand(CCmdUI* pCmdUI);
  void OnCopyLog();
  void OnHelpTutorial();
  // Checks at once and shows the outcome; the flag goes to "app.updready".
  void OnCheckForUpdate();

 private:
  bool OpenWebOrMailAddress(const CString& address);
  bool OpenDocument(const CString& path, const CString& address);
  bool NoScriptEngine(const char16_t* service, bool bEnable);

 public:
  // The application script's schedules, from construction to destruction.
  CAppScheduler* GetScheduler() const { return m_scheduler.get(); }
  // The script library, from construction to destruction.
  CRKScriptManager* GetScriptManager() const { return m_scriptManager.get(); }
  // Whether the application script is loaded (EnableAppScript, or a
  // test's object in its place).
  bool IsAppScriptLoaded() const { return m_dwAppScriptCookie != 0 || m_pAppScript != nullptr; }
  // ----

  // ---- the automation Application object (OrvidaAppAutomation.cpp): the
  // application's own, from start-up to shutdown (its one reference);
  // null before, after, and when it could not be made.
  CApplication* GetApplicationObject() const { return m_pApplicationObject; }
  // The object whose events are fired now: the application's own while an
  // application script is loaded and the application-script setting is
  // on; null otherwise.
  CApplication* GetAppEventSource() const;
  // The same for the database's events: the application's Database object
  // while a database script is loaded and the database-script switch
  // (setting 12) is on; null otherwise.
  CDatabase* GetDBEventSource() const;
  bool IsDBScriptLoaded() const { return m_pDBScript != nullptr; }
  // Whether the database-script switch (setting 12) is on.
  bool IsDBScriptSwitchOn() const;
  // Start-up's first automation steps alone (the object made and its type
  // information asked for), and their end at shutdown, for the tests.
  void CreateApplicationObjectForTesting() { CreateApplicationObject(); }
  // The application's Database object, made right after the engine and
  // kept to shutdown (its one reference); null before, after, and when it
  // could not be made.
  CDatabase* GetDatabaseObject() const { return m_pDatabaseObject; }
  void CreateDatabaseObjectForTesting() { CreateDatabaseObject(); }
  void ReleaseApplicationObjectForTesting() { ReleaseAutomationObjects(); }
  // A test's dispatch object in the application script's place: connected
  // to the application object's events, it is the loaded application script
  // until null replaces it. False when there is no object to connect to.
  bool SetAppScriptForTesting(IDispatch* pScript);
  // A test's dispatch object in the database script's place: loaded at
  // once and by every EnableDBScript(true) after, as the script file would
  // be, until null replaces it (which unloads it too).
  void SetDBScriptForTesting(IDispatch* pScript);
  bool TypeLibNotRegistered() const { return m_bTypeLibNotRegistered; }
  // ----

  // The program's one resource manager (CRKResManager::Instance).
  CRKResManager& ResManager() { return *m_resManager; }

  // ---- the preferences and the global variables (null before start-up
  // made them and after shutdown deleted them)
  CAppSettings* GetAppSettings() const { return m_appSettings.get(); }
  CAppVariables* GetAppVariables() const { return m_appVariables.get(); }
  // ----

  // ---- the application's variable context in the engine's parsing
  // (OrvidaAppVarContext.cpp): made by start-up with the engine, revoked and
  // deleted by shutdown before the engine goes; null before and after.
  CRKVarParserContextApp* GetAppVarContext() const { return m_appVarContext.get(); }
  // The global variables read from the settings store, as start-up reads them.
  bool LoadAppVariablesForTesting() { return LoadAppVariables(); }
 private:
  void CreateAppVarContext();
  void DeleteAppVarContext();
  std::unique_ptr<CRKVarParserContextApp> m_appVarContext;

 public:
  // ----

  // Process-wide state beside the object: start-up ended early (a second
  // instance), so shutdown must do no work; the main frame's window exists
  // (application events are dispatched only from then on).
  static bool s_bSkipShutdownWork;
  static bool s_bMainFrameCreated;

 private:
  using Placeholders = std::vector<std::pair<CString, CString>>;

  // ---- start-up, in its order (OrvidaAppStartup.cpp)
  bool CheckColorDepth();
  bool InitialiseFramework();
  bool ReadDeveloperPC();
  bool ParseCommandLineSwitches();
  bool CheckSingleInstance();
  bool OpenSessionLog();
  bool InitialiseOle();
  bool SetLocales();
  bool ReadLastVersion();
  bool ReadCurrentVersion();
  bool InstallCrashDumper();
  bool CreateFileSystem();
  bool HandleDebugSwitches();
  // The automation frame: the register and unregister switches (which end
  // the program), else the class objects and the type-library check
  // (OrvidaAppAutomation.cpp).
  bool StartAutomation();
  // Steps 1 and 2 of the automation: the Application object and the check
  // of its type information; a failure is logged and the program goes on.
  void CreateApplicationObject();
  void CreateDatabaseObject();
  // The application's references to its automation objects go (once).
  void ReleaseAutomationObjects();
  // The application script's connection to the object's events ends, and
  // the loaded application script goes.
  void DisconnectAppScript();
  // Takes the script in place of the loaded database script (a reference of its own; null unloads).
  void LoadDBScript(IDispatch* pScript);
  // The script file loaded as a module through the editor control of the
  // script IDE window (opened hidden when it is not shown); the caller's
  // reference, or null.
  IDispatch* LoadScriptModule(const CString& strFile);
  // The object that stands for the database script's file (a test's), loaded now too.
  void SetDBScriptStandIn(IDispatch* pScript);
  bool OpenSettings();
  bool NoteVersionChange();
  bool ChooseLanguage();
  bool LoadResources();
  bool CheckSettingsUsable();
  bool NoteUserAlias();
  bool InitialiseAnnotations();
  bool CreateAppSettings();
  bool LogFolders();
  bool LoadAppVariables();
  bool StartPlugInManager();
  bool CheckStandardFolders();
  bool CreateCoach();
  bool StartEngine();
  bool CreateMainFrame();
  bool ReportMissingFolders();
  bool CreateTreeModels();
  bool CreateClipboardManager();
  bool CreatePrintQueue();
  bool ResetWindowPlacementsOnRequest();
  bool CreateIEManager();
  bool StartTaskManager();
  bool StartSpellChecker();
  bool ShowMainWindow();
  bool PruneRecentFiles();
  // ----
  // Opens the session's log; the log of the run before is kept beside it,
  // and after a session that did not end normally a copy of it too.
  void OpenLogFile(bool lastSessionCrashed);
  // The header: program and year, the machine, the folders, the modules and
  // the time zone.
  void WriteLogHeader(bool lastSessionCrashed);
  // Ends the process through the crash dumper, as an unhandled access
  // violation: the dump is written and the crash-report helper started.
  [[noreturn]] static void RaiseTestCrash();
  // The steps of InitHunspell (OrvidaAppSpelling.cpp).
  void SetUpHunspell();
  void OpenUserDictionary();
  void TellNoSpellingDictionary();
  // ---- shutdown, in its order (OrvidaAppShutdown.cpp)
  void StoreSessionState();
  void StoreUserAlias();
  // True when the settings database must not become the backup.
  bool SettingsDatabaseDamaged();
  void DeleteServices();
  // Logs its statistics and deletes it with the tasks it still holds.
  void DeleteTaskManager();
  void StartAfterExit();
  // ----
  // A resource message with one OK button, the placeholders filled.
  void ShowStartupMessage(const char16_t* id, const Placeholders& values = {});
  // ---- the start-up prompts (OrvidaAppPrompts.cpp)
  // After a crash: skip the last database, open the log kept from that
  // session, or put its path on the clipboard.
  bool AskCrashRecovery();
  // The desktop's program for the file, else the system's text editor.
  void OpenBackupLog();
 public:
  // Opens the file (a Windows path) with the desktop's default program for
  // its type, else with the system's text editor, the path as one argument
  // of an argument vector; false when neither started.
  static bool OpenWithDesktop(const CString& file);
  // While one lives, OpenWithDesktop starts no program: it notes each file
  // it is given and answers true. One at a time, on the main thread.
  class OpenWithDesktopForTesting {
   public:
    OpenWithDesktopForTesting();
    ~OpenWithDesktopForTesting();
    OpenWithDesktopForTesting(const OpenWithDesktopForTesting&) = delete;
    OpenWithDesktopForTesting& operator=(const OpenWithDesktopForTesting&) = delete;
    // The files given so far, in order.
    const std::vector<CString>& Opened() const { return m_opened; }

   private:
    friend class COrvidaApp;
    std::vector<CString> m_opened;
  };
  // Starts the program (a Windows path) with the argument vector as it
  // stands, never through a shell; false, with the last error, when it did not start.
  static bool StartProgram(const CString& program, const std::vector<std::u16string>& arguments);
  // The system's text of a Win32 error without its line end ("" for 0 or
  // a number the system has no text for).
  static CString SystemErrorText(DWORD error);
  // ---- what the main window's close leaves for shutdown
  // Pack-and-go starts after the exit (the backup reminder's answer).
  void SetPackAndGoAfterExit(bool bStart) { m_bPackAndGoAfterExit = bStart; }
  bool GetPackAndGoAfterExit() const { return m_bPackAndGoAfterExit; }
  // The version that ran last for this user ("" on the first run).
  const CString& GetLastVersion() const { return m_strLastVersion; }
  void SetVersionsForTesting(const CString& current, const CString& last) {
    m_strCurrentVersion = current;
    m_strLastVersion = last;
  }
  // ----
  // The program starts again after it has ended.
  void SetRestartAfterExit(bool bRestart) { m_bRestartAfterExit = bRestart; }
  bool GetRestartAfterExit() const { return m_bRestartAfterExit; }

 private:
  // Until answered once, on a wide or dense screen: the larger sizes of the
  // preferences, or only never asking again.
  bool AskHighResolution();
  // Whether Ctrl is held as the frame comes up.
  bool ReadCtrlKey();
  // Ctrl held at start: start without the last database, reset the window
  // placements and layouts, reset the user's settings, or start without
  // scripts; asked again until one of them, or OK, is chosen.
  bool AskCtrlStartup();
  // ----
  // A main frame object without a window, so that the messages of a
  // failing start have an owner.
  void MakeOwnerFrame();
  CString ProgramSubFolder(const char16_t* name) const;
  // A folder below the shared one, ending in "\".
  CString SharedSubFolder(const char16_t* name);

  bool m_bDevPC = false;
  bool m_bFirstRun = true;
  bool m_bPackAndGoAfterExit = false;
  CString m_strLastVersion;
  CString m_strCurrentVersion;
  std::unique_ptr<CTZLLogfile> m_log;
  CString m_strLanguage;
  bool m_bLastSessionCrashed = false;
  CString m_strBackupLogPath;
  bool m_bResManagerReady = false;
  std::unique_ptr<VXFileSystem> m_fileSystem;
  bool m_bRestartAfterExit = false;
  std::unique_ptr<CRKEngine5> m_engine;
  CRKEngine5* m_pLentEngine = nullptr;
  bool m_bProtectedFilesShown = false;
  // Written by the update check's worker while the user-interface thread reads it.
  std::atomic<bool> m_bUpdateReady{false};

  CRKResManager* m_resManager;
  std::unique_ptr<CMainFrame> m_mainFrame;
  std::unique_ptr<VXClipboardManager> m_clipboardManager;
  std::unique_ptr<CDBFolderTree> m_folderTree;
  std::unique_ptr<CDBGroupTree> m_groupTree;
  std::unique_ptr<CDBCollectionTree> m_collectionTree;
  // The single-instance mutex, held until shutdown.
  HANDLE m_hRunningMutex = nullptr;
  // Start-up wrote SessionTracker = 1: shutdown writes 0 back.
  bool m_bSessionTracked = false;
  bool m_bSettingsUsable = false;
  // The object library was not found registered at start-up: the user is
  // told once the main window shows.
  bool m_bTypeLibNotRegistered = false;
  CApplication* m_pApplicationObject = nullptr;
  CDatabase* m_pDatabaseObject = nullptr;
  // The application script's connection to the object's events; 0: none.
  DWORD m_dwAppScriptCookie = 0;
  // The application script's module (a reference of its own): the engine
  // connects its handlers to the Application object's events itself.
  IDispatch* m_pAppScript = nullptr;
  // The loaded database script's dispatch object (its one reference; null:
  // none loaded), the test's object that stands for its file, and the event
  // class its Database object is registered as.
  IDispatch* m_pDBScript = nullptr;
  IDispatch* m_pDBScriptStandIn = nullptr;
  CString m_strDBEventClass;
  // The main thread's OLE message filter, from the OLE start to the end.
  std::unique_ptr<COleMessageFilter> m_messageFilter;
  // The standard folders start-up found missing, one a line, and whether
  // one of them stops start-up.
  CString m_strMissingFolders;
  bool m_bFatalFolderMissing = false;
  CString m_strCommandLineFile;
  CRKCommandLineInfo m_cmdInfo;
  std::unique_ptr<VXDbgDumper> m_dumper;
  // The alias the settings store's user is of this machine's user; empty
  // when the store's user is the system's user.
  CString m_strUserAlias;
  // Made by start-up after the resource file, deleted by shutdown before
  // the settings database closes (the settings store themselves then).
  std::unique_ptr<CAppSettings> m_appSettings;
  std::unique_ptr<CAppVariables> m_appVariables;
  // The help and coach context, from construction to the end of shutdown.
  std::unique_ptr<COrvidaAppContext> m_appContext;
  std::unique_ptr<CAppScheduler> m_scheduler;
  std::unique_ptr<CRKScriptManager> m_scriptManager;
  int m_nRunningBatchType = 0;
  COrvidaFileOpUI* m_pCurrentFileOpUI = nullptr;
  CString m_strProgramFolderOverride;
  // ---- the spell checker, from start-up to shutdown
  std::unique_ptr<VXHunspell> m_hunspell;
  // ----
  // ---- the coach, from start-up to shutdown
  std::unique_ptr<VXCoach> m_coach;
  // ----
  std::unique_ptr<CRKTaskManager> m_taskManager;
  std::unique_ptr<VXPrintQueue> m_printQueue;
  VXPrintQueue* m_pLentPrintQueue = nullptr;
  std::unique_ptr<CRKIEManager> m_ieManager;
  // Ctrl was held at start; an answer of the Ctrl prompt that changes the
  // start (no database, placements or settings reset) makes the program
  // count as started with Ctrl, which keeps the last database closed; the
  // reset answers also skip restoring the stored layout.
  bool m_bCtrlAtStart = false;
  bool m_bStartedWithCtrl = false;
  bool m_bSkipStoredLayout = false;

  DECLARE_MESSAGE_MAP()
};
