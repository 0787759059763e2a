// COrvidaApp::InitInstance: the start-up as a list of named steps in their
// fixed order, each answering false to stop (OrvidaApp.h). Services of
// later parts of the program join the list at their places, as the
// comments in the table say.

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "gdi/WinGdi.h"
#include "plugincore/VXPlugInManager.h"
#include "resources/VXResManager.h"
#include "com/MessageFilter.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/coach/VXCoach.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/dialogs/DlgLangChooser.h"
#include "src/app/feedback/SplashWnd.h"
#include "src/app/feedback/StartSteps.h"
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
#include "src/toolframe/ToolFrame.h"
#include "ui/CommonCtrls.h"
#include "ui/MessageBox.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"
#include "win32/Crt.h"
#include "win32/FileApi.h"
#include "win32/Nls.h"
#include "win32/OleDateTime.h"
#include "win32/Sync.h"
#include "win32/WinError.h"

namespace {

constexpr const char16_t* kStartupRunningMutex = u"OrvidaIsRunningMutx5";
constexpr const char16_t* kStartupResourceFile = u"orvida5res.xml";
constexpr int kStartupRecentFiles = 8;
constexpr int kStartupColorDepth = 32;

}  // namespace

BOOL COrvidaApp::InitInstance() {
  CTZLogfileMethodTracker tracker(m_log.get(), 0, u"COrvidaApp::InitInstance", __LINE__, RK_SOURCE_FILE);
  using Step = bool (COrvidaApp::*)();
  // Each step with its words for the line a step over a second shows
  // (CStartSteps); steps that wait for the user's answer have none and are
  // not timed.
  static constexpr struct {
    Step step;
    const char16_t* text;
  } kSteps[] = {
      // The file the command line names is taken in its Windows form at the
      // program's entry (SetCommandLineFile).
      {&COrvidaApp::ParseCommandLineSwitches, u"Reading the command line"},
      {&COrvidaApp::CheckColorDepth, u"Checking the display"},
      {&COrvidaApp::InitialiseFramework, u"Starting the user interface"},
      {&COrvidaApp::ReadDeveloperPC, u"Reading the profile"},
      {&COrvidaApp::CheckSingleInstance, u"Looking for a running Orvida"},
      {&COrvidaApp::OpenSessionLog, u"Opening the log"},
      {&COrvidaApp::InitialiseOle, u"Starting the object services"},
      {&COrvidaApp::SetLocales, u"Setting the locale"},
      {&COrvidaApp::ReadLastVersion, u"Reading the last version"},
      {&COrvidaApp::ReadCurrentVersion, u"Reading the version"},
      // The scripting engine's library, the automation Application object
      // and its type-library check open the automation step.
      {&COrvidaApp::InstallCrashDumper, u"Installing the crash reporter"},
      {&COrvidaApp::CreateFileSystem, u"Starting the file system"},
      {&COrvidaApp::HandleDebugSwitches, u"Reading the debug switches"},
      {&COrvidaApp::StartAutomation, u"Starting the automation objects"},
      {&COrvidaApp::OpenSettings, u"Opening the settings"},
      {&COrvidaApp::NoteVersionChange, u"Noting the version"},
      {&COrvidaApp::ChooseLanguage, u"Choosing the language"},
      {&COrvidaApp::LoadResources, u"Loading the resources"},
      {&COrvidaApp::CheckSettingsUsable, u"Checking the settings"},
      {&COrvidaApp::NoteUserAlias, u"Reading the user"},
      {&COrvidaApp::InitialiseAnnotations, u"Loading the annotations"},
      {&COrvidaApp::CreateAppSettings, u"Reading the preferences"},
      {&COrvidaApp::LogFolders, u"Listing the folders"},
      {&COrvidaApp::LoadAppVariables, u"Loading the variables"},
      {&COrvidaApp::StartPlugInManager, u"Starting the plug-ins"},
      {&COrvidaApp::CheckStandardFolders, u"Checking the folders"},
      // The CMYK profile is checked here with the printing subsystem.
      {&COrvidaApp::CreateCoach, u"Loading the coach"},
      {&COrvidaApp::StartEngine, u"Starting the database engine"},
      {&COrvidaApp::AskHighResolution, nullptr},
      {&COrvidaApp::CreateMainFrame, u"Making the main window"},
      {&COrvidaApp::ReportMissingFolders, nullptr},
      // The script library exists from the application's construction: the
      // main window's first menu (made above) already offers its scripts.
      {&COrvidaApp::CreateTreeModels, u"Making the trees"},
      {&COrvidaApp::CreateClipboardManager, u"Starting the clipboard"},
      {&COrvidaApp::CreatePrintQueue, u"Starting the print queue"},
      {&COrvidaApp::ReadCtrlKey, u"Reading the keyboard"},
      {&COrvidaApp::AskCrashRecovery, nullptr},
      {&COrvidaApp::AskCtrlStartup, nullptr},
      // The shell command is processed here.
      {&COrvidaApp::ResetWindowPlacementsOnRequest, u"Resetting the window layout"},
      {&COrvidaApp::CreateIEManager, u"Loading the import and export modules"},
      {&COrvidaApp::StartTaskManager, u"Starting the task manager"},
      {&COrvidaApp::StartSpellChecker, u"Loading the spelling dictionary"},
      {&COrvidaApp::ShowMainWindow, u"Showing the main window"},
      // The application script loads here.
      {&COrvidaApp::PruneRecentFiles, u"Checking the recent files"},
      {&COrvidaApp::OpenStartupDatabase, u"Opening the catalogue"},
  };
  CStartSteps steps(m_log.get());
  for (const auto& entry : kSteps) {
    const bool done = entry.text ? steps.Run(entry.text, [&] { return (this->*entry.step)(); }) : (this->*entry.step)();
    if (!done) return FALSE;
    // Once the frame is there, a slow step's line goes to its status bar.
    steps.SetFrame(m_mainFrame.get());
  }
  return TRUE;
}

// The screen DC's bits a pixel: 32 on a true-colour screen.
bool COrvidaApp::CheckColorDepth() {
  HDC screen = ::GetDC(nullptr);
  const int bits = ::GetDeviceCaps(screen, BITSPIXEL);
  ::ReleaseDC(nullptr, screen);
  if (bits >= kStartupColorDepth) return true;
  AfxMessageBox(u"Orvida needs a display with 32 bit color depth to operate.\n", MB_OK | MB_ICONERROR);
  return false;
}

bool COrvidaApp::InitialiseFramework() {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  ::InitCommonControlsEx(&controls);
  CWinApp::InitInstance();
  SetRegistryKey(u"Quelltar");
  SetProfileName(u"Orvida\\5");
  return true;
}

bool COrvidaApp::ReadDeveloperPC() {
  m_bDevPC = GetProfileInt(u"Settings", u"DevPC", 0) == 1;
  return true;
}

bool COrvidaApp::ParseCommandLineSwitches() {
  ParseCommandLine(m_cmdInfo);
  return true;
}

// Before the log opens: a second instance must leave the first one's log alone.
bool COrvidaApp::CheckSingleInstance() {
  s_bSkipShutdownWork = false;
  m_hRunningMutex = ::CreateMutexW(nullptr, FALSE, kStartupRunningMutex);
  if (::GetLastError() != ERROR_ALREADY_EXISTS || m_bDevPC) return true;
  AfxMessageBox(u"Another instance of Orvida is already running. You cannot run Orvida more than once on one computer!",
                MB_OK | MB_ICONINFORMATION);
  s_bSkipShutdownWork = true;
  return false;
}

// A SessionTracker still 1 means the last session did not end normally.
bool COrvidaApp::OpenSessionLog() {
  m_bLastSessionCrashed = GetProfileInt(u"Settings", u"SessionTracker", 0) != 0;
  OpenLogFile(m_bLastSessionCrashed);
  WriteProfileInt(u"Settings", u"SessionTracker", 1);
  m_bSessionTracked = true;
  return true;
}

// Sockets and mail need no start here; OLE's objects work on every thread.
bool COrvidaApp::InitialiseOle() {
  if (!AfxOleInit()) {
    AfxMessageBox(u"OLE initialization failed. Make sure that the OLE libraries are the correct version.",
                  MB_OK | MB_ICONERROR);
    return false;
  }
  AfxEnableControlContainer();
  // The main thread's message filter: how long its calls to other programs
  // may wait (the scripts' OLEServerBusyTimeout sets it).
  m_messageFilter = std::make_unique<COleMessageFilter>();
  m_messageFilter->Register();
  m_log->AddInformal(u"OLE initialization completed", 2, __LINE__, RK_SOURCE_FILE);
  return true;
}

// Every category from the user's default in the environment: the OEM code
// page of the design has no meaning here. The log's header names it.
bool COrvidaApp::SetLocales() {
  _wsetlocale(LC_ALL, u"");
  return true;
}

bool COrvidaApp::ReadLastVersion() {
  m_bFirstRun = GetProfileInt(u"Settings", u"FirstRun", 1) == 1;
  m_strLastVersion = GetProfileString(u"Settings", u"LastVersion");
  m_log->AddFormat(u"Last version run: %s", 2, __LINE__, RK_SOURCE_FILE, m_strLastVersion);
  return true;
}

bool COrvidaApp::ReadCurrentVersion() {
  DWORD first = 0, second = 0, third = 0;
  if (toolframe::ProgramVersion(first, second, third)) m_strCurrentVersion.Format(u"%lu.%lu.%lu", first, second, third);
  WriteProfileString(u"Settings", u"InstallLocation", GetProgramFolder());
  return true;
}

bool COrvidaApp::CreateFileSystem() {
  m_fileSystem = std::make_unique<VXFileSystem>(m_log.get(), nullptr, 0);
  SetHelpFilePath(GetProgramFolder() + u"orvida.chm");
  LoadStdProfileSettings(kStartupRecentFiles);
  m_log->AddInformal(u"Registry loaded", 2, __LINE__, RK_SOURCE_FILE);
  if (m_bLastSessionCrashed)
    m_log->AddWarning(u"Last session did not shut-down properly.", 0, __LINE__, RK_SOURCE_FILE);
  return true;
}

// Whether the store is usable decides after the resource file (its message needs it).
bool COrvidaApp::OpenSettings() {
  m_bSettingsUsable = OpenSettingsStore();
  return true;
}

// A crash of another version is not reported.
bool COrvidaApp::NoteVersionChange() {
  VXSettingsStore& store = *VXSettingsStore::Instance();
  if (m_strLastVersion != m_strCurrentVersion) {
    store.SetDateTimeUM(u"app.firstrunver", COleDateTime::GetCurrentTime());
    m_bLastSessionCrashed = false;
    store.SetBoolU(u"app.updready", false);
    m_bUpdateReady = false;
  }
  m_bUpdateReady = store.GetBoolU(u"app.updready", false);
  return true;
}

CString COrvidaApp::SystemLanguage(const std::vector<CString>& supported) {
  ULONG count = 0, size = 0;
  std::u16string preferred;
  if (GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) && size > 0) {
    preferred.assign(size, u'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, preferred.data(), &size)) preferred.clear();
  }
  const auto find = [&](const CString& code) {
    for (const CString& language : supported)
      if (language.CompareNoCase(code) == 0) return language;
    return CString();
  };
  for (size_t at = 0; at < preferred.size() && preferred[at]; at = preferred.find(u'\0', at) + 1) {
    const CString tag(preferred.c_str() + at);
    if (CString whole = find(tag); !whole.IsEmpty()) return whole;
    const int dash = tag.Find(u'-');
    if (CString language = find(dash > 0 ? tag.Left(dash) : tag); !language.IsEmpty()) return language;
  }
  return u"en";
}

CString COrvidaApp::AskLanguage(const CString& strResourceFile) {
  CDlgLangChooser chooser(nullptr, strResourceFile);
  return chooser.DoModal() == IDOK ? chooser.m_strLanguage : CString(u"en");
}

// An empty language or a first run asks the user, before any text is
// loaded; a chooser closed without OK means English.
bool COrvidaApp::ChooseLanguage() {
  if (m_log) m_log->AddInformal(u"Initializing Ressource Manager", 2, __LINE__, RK_SOURCE_FILE);
  VXSettingsStore& store = *VXSettingsStore::Instance();
  m_strLanguage = store.GetStringUM(u"app.rm.language", u"");
  if (!m_strLanguage.IsEmpty() && !m_bFirstRun) return true;
  m_strLanguage = AskLanguage(GetResourceFolder() + kStartupResourceFile);
  // The chooser's last message (its OK) is no exit code of a start that
  // fails later: that is the current message's word when it ends.
  m_msgCur = MSG{};
  if (m_log)
    m_log->AddFormat(u"User interface language chosen: %s", 2, __LINE__, RK_SOURCE_FILE, m_strLanguage.GetString());
  store.SetStringUM(u"app.rm.language", m_strLanguage);
  return true;
}

// The splash window shows from here until the frame is made or start-up fails.
bool COrvidaApp::LoadResources() {
  m_bResManagerReady = true;
  CSplashWnd::EnableSplashScreen(true);
  CSplashWnd::ShowSplashScreen();
  m_resManager->SetLogfile(m_log.get());
  m_resManager->SetLanguage(m_strLanguage);
  m_resManager->SetTranslatorMode(VXSettingsStore::Instance()->GetBoolUM(u"app.rm.translatormode", false));
  const CString path = GetResourceFolder() + kStartupResourceFile;
  CString error;
  if (m_resManager->Load(path, error, false)) {
    m_log->AddFormat(u"Loaded application resources from %s", 2, __LINE__, RK_SOURCE_FILE, path);
    m_resManager->RegisterMarkupBitmaps();
    return true;
  }
  CSplashWnd::HideSplashScreen();
  toolframe::ReportResourceLoadFailure(*m_log, path, error);
  return false;
}

bool COrvidaApp::CheckSettingsUsable() {
  if (m_bSettingsUsable) return true;
  MakeOwnerFrame();
  m_log->AddError(u"Error opening the orvida.vxs in writable mode. Check security for this file in Windows Explorer.",
                  __LINE__, RK_SOURCE_FILE);
  ShowStartupMessage(u"VXR_MSG_ERR_STARTVXS", {{u"{0}", GetSettingsFileName()}});
  return false;
}

// The store's user is an alias when it is not the system's user.
bool COrvidaApp::NoteUserAlias() {
  const CString storeUser = VXSettingsStore::Instance()->GetUserName();
  m_strUserAlias.Empty();
  if (storeUser.CompareNoCase(VXSettingsStore::GetWindowsUserName()) != 0) m_strUserAlias = storeUser;
  return true;
}

bool COrvidaApp::InitialiseAnnotations() {
  InitAnnotationResources(false);
  return true;
}

// Setting 1 names the database the settings came from; setting 3 holds the
// alias, null when the store's user is the system's.
bool COrvidaApp::CreateAppSettings() {
  m_appSettings = std::make_unique<CAppSettings>();
  m_log->AddInformal(u"Application settings initialized", 2, __LINE__, RK_SOURCE_FILE);
  if (VXProperty* file = m_appSettings->VXPGetProperty(CAppSettings::ePrefSettingsFileName))
    file->SetString(GetSettingsFileName());
  if (VXProperty* alias = m_appSettings->VXPGetProperty(CAppSettings::ePrefUserAlias)) {
    if (m_strUserAlias.IsEmpty())
      alias->SetNull(true);
    else
      alias->SetString(m_strUserAlias);
  }
  return true;
}

bool COrvidaApp::LoadAppVariables() {
  m_appVariables = std::make_unique<CAppVariables>();
  m_appVariables->Load();
  m_log->AddInformal(u"Application variables loaded", 2, __LINE__, RK_SOURCE_FILE);
  return true;
}

bool COrvidaApp::LogFolders() {
  // The process is DPI-aware: the toolkit scales for the screen.
  m_log->AddFormat(u"Process DPI-aware: %ld", 2, __LINE__, RK_SOURCE_FILE, LONG(1));
  m_log->AddInformal(u"List of folders used by Orvida", 2, __LINE__, RK_SOURCE_FILE);
  const struct {
    const char16_t* label;
    CString (COrvidaApp::*folder)();
  } folders[] = {
      {u"    Personal Folder: %s", &COrvidaApp::GetUserAppDataFolder},
      {u"    User Documents Folder: %s", &COrvidaApp::GetDocumentsFolder},
      {u"    Common Images Folder: %s", &COrvidaApp::GetPicturesFolder},
      {u"    Common AppData Folder: %s", &COrvidaApp::GetAppDataFolder},
      {u"    Common Config Folder: %s", &COrvidaApp::GetConfigFolder},
      {u"    Common Resource Folder: %s", &COrvidaApp::GetResourceFolder},
      {u"    Common Presets Folder: %s", &COrvidaApp::GetPresetsFolder},
      {u"    Common Geo Folder: %s", &COrvidaApp::GetGeoFolder},
      {u"    PlugIn Folder: %s", &COrvidaApp::GetPlugInFolder},
      {u"    HTML Template Folder: %s", &COrvidaApp::GetAppPanelFolder},
      {u"    Script Folder: %s", &COrvidaApp::GetScriptsFolder},
  };
  for (const auto& entry : folders) m_log->AddFormat(entry.label, 2, __LINE__, RK_SOURCE_FILE, (this->*entry.folder)());
  return true;
}

// The program's plug-ins lie beside it. A manager that read no format
// table can decode nothing: the program does not start without one.
bool COrvidaApp::StartPlugInManager() {
  m_log->AddInformal(u"  Starting plug-in manager", 2, __LINE__, RK_SOURCE_FILE);
  const bool started = toolframe::StartPlugIns(*m_log, ProgramSubFolder(u"plugins"));
  if (started && !VXPlugInManager::Instance()->Formats().empty()) return true;
  if (started)
    m_log->AddError(
        u"Error initializing the plug-in manager engine. Make sure Orvida is correcly installed and all config files "
        u"are available.",
        __LINE__, RK_SOURCE_FILE);
  MakeOwnerFrame();
  ShowStartupMessage(u"VXR_MSG_ERR_STARTPIM");
  return false;
}

// A missing resource or plug-in folder stops start-up once the frame has
// shown the list; the others are only reported.
bool COrvidaApp::CheckStandardFolders() {
  const struct {
    CString (COrvidaApp::*folder)();
    bool fatal;
  } folders[] = {
      {&COrvidaApp::GetResourceFolder, true},  {&COrvidaApp::GetPresetsFolder, false},
      {&COrvidaApp::GetGeoFolder, false},      {&COrvidaApp::GetPlugInFolder, true},
      {&COrvidaApp::GetAppPanelFolder, false}, {&COrvidaApp::GetScriptsFolder, false},
  };
  for (const auto& entry : folders) {
    const CString folder = (this->*entry.folder)();
    if (VXFileSystem::DirectoryExistsStatic(folder)) continue;
    if (!m_strMissingFolders.IsEmpty()) m_strMissingFolders += u"\r\n";
    m_strMissingFolders += folder;
    m_bFatalFolderMissing = m_bFatalFolderMissing || entry.fatal;
  }
  return true;
}

// A coach that cannot read its topics shows none; start-up goes on.
bool COrvidaApp::CreateCoach() {
  m_log->AddInformal(u"  Creating coach", 2, __LINE__, RK_SOURCE_FILE);
  m_coach = std::make_unique<VXCoach>(m_log.get());
  const CString data = GetAppDataFolder();
  const CString file = data + u"coach\\coach.xml";
  CString html;
  html.Format(u"%scoach\\html", data.GetString());
  if (m_coach->Open(file, html, m_strLanguage)) return true;
  CString text;
  text.Format(u"  Failed to load coach config file from '%s'", file.GetString());
  m_log->AddError(text.GetString(), __LINE__, RK_SOURCE_FILE);
  return true;
}

bool COrvidaApp::StartEngine() {
  m_log->AddInformal(u"  Creating database engine", 2, __LINE__, RK_SOURCE_FILE);
  m_engine = std::make_unique<CRKEngine5>(m_log.get(), VXPlugInManager::Instance(), m_fileSystem.get());
  CreateDatabaseObject();
  CreateAppVarContext();
  SetEngineOptions(*m_engine);
  if (m_engine->Startup()) return true;
  m_log->AddError(
      u"Error initializing the database engine. Make sure Orvida is correctly installed and all config files are "
      u"available.",
      __LINE__, RK_SOURCE_FILE);
  ShowStartupMessage(u"VXR_MSG_ERR_STARTENGINE");
  return false;
}

bool COrvidaApp::CreateMainFrame() {
  m_log->AddInformal(u"  Creating main frame", 2, __LINE__, RK_SOURCE_FILE);
  m_mainFrame = std::make_unique<CMainFrame>();
  if (!m_mainFrame->Create(nullptr, u"", WS_OVERLAPPEDWINDOW, CRect(0, 0, 0, 0))) {
    m_log->AddError(u"Failed to create the main frame window.", __LINE__, RK_SOURCE_FILE);
    return false;
  }
  m_pMainWnd = m_mainFrame.get();
  s_bMainFrameCreated = true;
  CSplashWnd::HideSplashScreen();
  return true;
}

// The folder model first, then the category model, then the collection
// trees' icon table.
bool COrvidaApp::CreateTreeModels() {
  m_folderTree = std::make_unique<CDBFolderTree>();
  m_groupTree = std::make_unique<CDBGroupTree>();
  m_collectionTree = std::make_unique<CDBCollectionTree>();
  return true;
}

bool COrvidaApp::StartTaskManager() {
  m_log->AddInformal(u"  Starting Task Manager", 2, __LINE__, RK_SOURCE_FILE);
  m_taskManager = std::make_unique<CRKTaskManager>(m_log.get());
  m_taskManager->SetMaxTasks(CRKTaskManager::kMaxTasks);
  m_log->AddFormat(u"  Done, with %lu max. tasks", 2, __LINE__, RK_SOURCE_FILE,
                   m_taskManager->MaxTasks());
  return true;
}

bool COrvidaApp::CreateClipboardManager() {
  m_clipboardManager = std::make_unique<VXClipboardManager>(m_mainFrame.get());
  return true;
}

// Its modules' panel items and hidden window need the main window.
bool COrvidaApp::CreateIEManager() {
  m_ieManager = std::make_unique<CRKIEManager>();
  m_ieManager->Load();
  return true;
}

// Its printers are listed when the main frame starts it, after a database opened.
bool COrvidaApp::CreatePrintQueue() {
  m_printQueue = std::make_unique<VXPrintQueue>(m_log.get());
  return true;
}

bool COrvidaApp::ReportMissingFolders() {
  if (m_strMissingFolders.IsEmpty()) return true;
  ShowStartupMessage(u"VXR_MSG_ERR_STARTFOLDERS", {{u"{0}", m_strMissingFolders}});
  m_log->AddError(u"One or more standard folders missing or inaccessible.", __LINE__, RK_SOURCE_FILE);
  return !m_bFatalFolderMissing;
}

// The other windows' placements join the main frame's as they come.
bool COrvidaApp::ResetWindowPlacementsOnRequest() {
  if (!m_cmdInfo.m_bResetWindowPlacements) return true;
  m_log->AddWarning(u"Resetting window positions and layout on user's request", 0, __LINE__, RK_SOURCE_FILE);
  m_mainFrame->ResetLayout();
  return true;
}

// The frame placed itself when it was made; a window still without a size
// takes the middle of the primary monitor's work area. The stored bars and
// panes come back first (not after the Ctrl prompt's resets, which will
// skip this).
bool COrvidaApp::ShowMainWindow() {
  m_mainFrame->LoadLayout();
  CRect window;
  m_mainFrame->GetWindowRect(&window);
  if (window.IsRectEmpty()) {
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const CRect area(work);
    CRect placed(0, 0, area.Width() * 3 / 4, area.Height() * 3 / 4);
    placed.OffsetRect(area.left + (area.Width() - placed.Width()) / 2, area.top + (area.Height() - placed.Height()) / 2);
    m_mainFrame->MoveWindow(&placed);
  }
  m_mainFrame->ShowWindow(SW_SHOW);
  m_mainFrame->UpdateWindow();
  m_log->AddInformal(u"  Main frame shown", 2, __LINE__, RK_SOURCE_FILE);
  // Scripts and other programs cannot call the objects by name without it.
  if (m_bTypeLibNotRegistered) ShowStartupMessage(u"VXR_MSG_TYPELIB_NOT_REGISTERED");
  return true;
}

// Files that are gone leave the recent-file list.
bool COrvidaApp::PruneRecentFiles() {
  if (!m_pRecentFileList) return true;
  for (int i = m_pRecentFileList->GetSize() - 1; i >= 0; --i) {
    const CString& file = (*m_pRecentFileList)[i];
    if (!file.IsEmpty() && !VXFileSystem::FileExistsStatic(file)) m_pRecentFileList->Remove(i);
  }
  return true;
}

void COrvidaApp::RemoveFromRecentFileList(const CString& strPath) {
  if (!m_pRecentFileList) return;
  for (int i = m_pRecentFileList->GetSize() - 1; i >= 0; --i)
    if ((*m_pRecentFileList)[i].CompareNoCase(strPath) == 0) m_pRecentFileList->Remove(i);
}

bool COrvidaApp::OpenStartupDatabase() {
  auto* frame = dynamic_cast<CMainFrame*>(m_pMainWnd);
  const CAppSettings* settings = GetAppSettings();
  if (!frame || !settings) return true;
  const VXProperty* readOnly = settings->VXPGetProperty(CAppSettings::ePrefReadOnlyDB);
  const bool bReadOnly = readOnly && readOnly->GetBool();
  const CString& named = m_cmdInfo.m_strFileName;
  if (!named.IsEmpty()) {
    if (named.Right(5).CompareNoCase(u".rkd5") == 0 && VXFileSystem::FileExistsStatic(named))
      frame->LoadDatabase(named, bReadOnly, false, false);
    return true;
  }
  const VXProperty* autoLoad = settings->VXPGetProperty(CAppSettings::ePrefAutoLoadDB);
  if (!VXSettingsStore::Instance()->GetBoolUM(u"app.dbloaded", false) || StartedWithCtrl() || !autoLoad ||
      !autoLoad->GetBool())
    return true;
  // An empty list opens nothing (a beep).
  OnOpenRecentFile(kCmdRecentFileFirst);
  return true;
}
