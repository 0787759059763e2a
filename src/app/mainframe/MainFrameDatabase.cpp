// CMainFrame, the open database: LoadDatabase, the one road every opener
// takes, creating a database with the defaults a new one gets,
// CloseDatabase and the close command, the window title and the switch
// between the welcome view and the database view. The rest of the frame is
// in MainFrame.cpp and the files it names.
//
// Everything runs on the main thread. Engine failures are shown once as a
// message and leave no database open; exceptions of the optional steps are
// logged with their line and change no outcome.
#include <algorithm>
#include <cstdlib>
#include <exception>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXFileAssociation.h"
#include "base/VXFileSystem.h"
#include "base/VXGUID.h"
#include "base/VXProperty.h"
#include "engine/caches/RKCacheManager.h"
#include "engine/caches/ThumbCache.h"
#include "engine/catalog/RKFavorite.h"
#include "engine/core/RKEngine5.h"
#include "engine/diagnosis/RKEngine5Diagnosis.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "engine/metabase/VXMetabase.h"
#include "engine/places/RKGeoLocation.h"
#include "engine/places/RKGeoLocationManager.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "sq/RKSQLite.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/atlclasses/Database.h"
#include "src/app/dialogs/DlgNewDB.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/filewnd/VXFileWndInfoTip.h"
#include "src/app/importexport/RKIEGroupsImport.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/printing/VXPrintQueue.h"
#include "src/app/panes/DBFolderTree.h"
#include "src/app/panes/DBGroupTree.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksGeoLocations.h"
#include "src/app/settings/AppSettings.h"
#include "win32/ScopeExit.h"
#include "ui/AfxDlgs.h"
#include "ui/CommDlg.h"
#include "ui/XTPStatusBar.h"
#include "win32/CrtFile.h"
#include "win32/FileApi.h"
#include "win32/OleDateTime.h"
#include "win32/Process.h"
#include "win32/ProcessAge.h"
#include "win32/Shell.h"
#include "win32/Volume.h"

namespace {

constexpr DWORD kDatabaseSuccess = 10001, kDatabaseNoPassword = 10010, kDatabaseNewerVersion = 10504,
                kDatabaseLocked = 10505, kDatabaseNeedsMigration = 10506;
// The engine's internal option set before every open.
constexpr int kDatabaseOpenOption = 600;
// Database versions below these missed the tag manager and face updates.
constexpr WORD kDatabaseVersionTagManager = 0x5310, kDatabaseVersionFaces = 0x5308;
constexpr UINT kDatabaseTimerDiagnosis = 2000, kDatabaseTimerQueues = 10000, kDatabaseTimerPanicOpen = 5000,
               kDatabaseTimerPanicClose = 100;
constexpr const char16_t* kDatabaseKeyLoaded = u"app.dbloaded";
constexpr const char16_t* kDatabaseKeyLastOpenPath = u"app.lastdbopenpath";
constexpr int kDatabaseYes = 6, kDatabaseOK = 1;

COrvidaApp* DatabaseApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

void DatabaseLog(bool error, const CString& text, int line) {
  COrvidaApp* app = DatabaseApp();
  CTZLLogfile* log = app ? app->GetLog() : nullptr;
  if (!log) return;
  if (error)
    log->AddError(text.GetString(), line, RK_SOURCE_FILE);
  else
    log->AddInformal(text.GetString(), 2, line, RK_SOURCE_FILE);
}

void DatabaseMemoryInfo() {
  COrvidaApp* app = DatabaseApp();
  if (app && app->GetLog()) app->GetLog()->AddMemoryInfo();
}

const VXProperty* DatabaseSetting(int id) {
  COrvidaApp* app = DatabaseApp();
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  return settings ? settings->VXPGetProperty(id) : nullptr;
}

bool DatabaseSettingBool(int id) {
  const VXProperty* setting = DatabaseSetting(id);
  return setting && setting->GetBool();
}

int DatabaseSettingInt(int id) {
  const VXProperty* setting = DatabaseSetting(id);
  return setting ? static_cast<int>(setting->GetInt()) : 0;
}

int DatabaseMessage(CWnd* frame, const char16_t* id, UINT buttons, CRKTaskDialogParams* params = nullptr,
                    int width = 0) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->ShowTaskDialog(id, frame, buttons, params, width) : 0;
}

void DatabasePaneVisible(CRKStatusBar* bar, UINT id, bool visible) {
  if (!bar || !bar->GetSafeHwnd()) return;
  if (CXTPStatusBarPane* pane = bar->FindPane(id)) pane->SetVisible(visible ? TRUE : FALSE);
}

// Runs the step, logging what it throws with the caller's line.
template <typename Step>
void DatabaseGuarded(int line, Step step) {
  try {
    step();
  } catch (const CRKException& e) {
    COrvidaApp* app = DatabaseApp();
    if (app && app->GetLog()) app->GetLog()->AddError(&e, line, RK_SOURCE_FILE);
  } catch (const std::exception& e) {
    DatabaseLog(true, CString(e.what()), line);
  }
}

// The file's volume and index (device and inode); false when it cannot be read.
bool DatabaseFileIdentity(const CString& path, DWORD& volume, ULONGLONG& index) {
  HANDLE file = ::CreateFileW(path.GetString(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = ::GetFileInformationByHandle(file, &info) != FALSE;
  ::CloseHandle(file);
  if (!ok) return false;
  volume = info.dwVolumeSerialNumber;
  index = (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

// Two paths of one file: the same text without case, or the same file
// reached another way (a link, a second drive mapped onto the folder).
bool DatabaseSameFile(const CString& a, const CString& b) {
  if (a.CompareNoCase(b) == 0) return true;
  DWORD volumeA = 0, volumeB = 0;
  ULONGLONG indexA = 0, indexB = 0;
  return DatabaseFileIdentity(a, volumeA, indexA) && DatabaseFileIdentity(b, volumeB, indexB) &&
         volumeA == volumeB && indexA == indexB;
}

// The drive and folder of a path, with its trailing backslash.
CString DatabaseFolderOf(const CString& path) {
  char16_t drive[8] = {}, folder[1024] = {};
  _wsplitpath_s(path.GetString(), drive, 8, folder, 1024, nullptr, 0, nullptr, 0);
  return CString(drive) + folder;
}

}  // namespace

bool CMainFrame::LoadDatabase(const CString& strPath, bool bReadOnly, bool bAttachOnly, bool bNewDatabase) {
  DatabaseLog(false, u"CMainFrame::LoadDatabase", __LINE__);
  DatabaseMemoryInfo();
  m_bDatabaseReady = false;
  if (!bAttachOnly) CloseDatabase(false);
  CRKEngine5* engine = GetEngine();
  bool success = false;
  {
    SetWelcomeBusy(true);
    const auto welcomeIdle = plat::MakeScopeExit([this] { SetWelcomeBusy(false); });
    CRKBusyScope busy(true, true, false);
    SetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_LOADDB");
    success = engine && (bAttachOnly || OpenInEngine(*engine, strPath, bReadOnly));
    if (success) success = ShowOpenedDatabase(*engine, strPath, bNewDatabase);
    UpdateTitle();
    DatabasePaneVisible(m_pStatusBar.get(), kPaneReadOnly, success && engine->IsReadOnly());
    if (success && !bAttachOnly) DatabaseGuarded(__LINE__, [&] { ArmDiagnosisPrompt(*engine); });
    if (success) DatabaseGuarded(__LINE__, [&] { OpenDatabaseScript(); });
    // Only damage is called damage: the engine is in panic for an unclean
    // end (the diagnosis prompt asks about it), a full disk or a portable
    // configuration too, each of which has its own message.
    const bool damaged = engine && (engine->IsDBDamaged() ||
                                    (engine->IsOpen() && engine->DB().HasError() && !engine->DB().IsDiskFull()));
    if (damaged)
      ::SetTimer(m_hWnd, kTimerDatabasePanic, kDatabaseTimerPanicOpen, nullptr);
  }
  m_bDatabaseReady = true;
  if (success) {
    m_bLogOpenedPaint = true;
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
    AfterDatabaseOpened(*engine, strPath, bAttachOnly);
  } else {
    AfterDatabaseFailed();
  }
  DatabaseMemoryInfo();
  return success;
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CXTPFrameWnd::WindowProc(message, wParam, lParam);
  if (message == WM_PAINT) OnFramePainted();
  return result;
}

// The database view covers the client area and paints in the frame's
// place, so its paint counts as the frame's.
void CMainFrame::OnFramePainted() {
  if (!m_bLogOpenedPaint) return;
  m_bLogOpenedPaint = false;
  CString text;
  text.Format(u"  Main frame painted with the database open, %llu ms after the process started",
              static_cast<unsigned long long>(plat::ProcessAgeMilliseconds()));
  DatabaseLog(false, text, __LINE__);
}

// The engine's open and the message of its result; true on success.
bool CMainFrame::OpenInEngine(CRKEngine5& engine, const CString& strPath, bool bReadOnly) {
  if (VXProperty* option = engine.VXPGetProperty(kDatabaseOpenOption)) option->SetInt(1);
  const DWORD result =
      engine.Open(strPath, &CMainFrame::EngineCallback, reinterpret_cast<DWORD_PTR>(this), bReadOnly, true, false);
  if (result == kDatabaseSuccess) return true;
  if (result != kDatabaseNoPassword) {
    CString code;
    code.Format(u"%lu", result);
    DatabaseLog(true, u"CMainFrame::LoadDatabase: the engine refused the database with " + code, __LINE__);
  }
  switch (result) {
    case kDatabaseNoPassword: break;
    case kDatabaseNewerVersion: DatabaseMessage(this, u"VXR_MSG_ERR_INVALIDVERSION", CRKResManager::kButtonOK); break;
    case kDatabaseLocked: DatabaseMessage(this, u"VXR_MSG_ERR_LOCKEDDB_RKWS", CRKResManager::kButtonOK); break;
    case kDatabaseNeedsMigration: DatabaseMessage(this, u"VXR_MSG_ERR_NEEDMIGRATION", CRKResManager::kButtonOK); break;
    default: ShowOpenError(strPath, result); break;
  }
  return false;
}

// The user sees the message naming the file before it leaves the recent
// list, also when its volume is only not mounted yet.
void CMainFrame::ShowOpenError(const CString& strPath, DWORD nResult) {
  CRKResManager* resources = CRKResManager::Instance();
  CString error;
  error.Format(u"[%lu] %s", nResult, resources ? resources->GetErrorMessage(nResult).GetString() : u"");
  CRKTaskDialogParams params;
  params.SetParam(u"{fn}", ShownPath(strPath));
  params.SetParam(u"{err}", error);
  DatabaseMessage(this, u"VXR_MSG_ERR_OPENDB", CRKResManager::kButtonOK, &params);
  if (COrvidaApp* app = DatabaseApp()) app->RemoveFromRecentFileList(strPath);
}

bool CMainFrame::ShowOpenedDatabase(CRKEngine5& engine, const CString& strPath, bool bNewDatabase) {
  engine.UpdateQueue().Enable(false);
  CThumbCache* thumbs = engine.ThumbCache();
  if (thumbs) thumbs->SetMonitor(m_hCurrentMonitor);
  engine.Metabase().SetVerboseOutout(true);
  if (bNewDatabase) SetupNewDatabaseDefaults();
  VXSettingsStore::Instance()->SetBoolUM(kDatabaseKeyLoaded, true);
  SetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_INITVIEWS");
  if (thumbs) {
    thumbs->SetSharpen(DatabaseSettingInt(CAppSettings::ePrefThumbnailSharpen));
    thumbs->SetVibrance(DatabaseSettingInt(CAppSettings::ePrefThumbnailVibrance));
    thumbs->EnableThumbnailSettings(DatabaseSettingBool(CAppSettings::ePrefThumbnailSettings));
    thumbs->EnableICCProfile(DatabaseSettingBool(CAppSettings::ePrefThumbnailApplyICC));
  }
  if (VXSettingsStore* dbSettings = VXSettingsStore::DBIDInstance()) {
    dbSettings->SetDBID(engine.GetUniqueIDString());
    dbSettings->SetUserName(engine.UserInfo().name);
  }
  if (CRKResManager* resources = CRKResManager::Instance()) resources->RegisterLabelBitmaps();
  COrvidaApp* app = DatabaseApp();
  if (app && app->m_pRecentFileList) app->m_pRecentFileList->Add(strPath);
  // The trees of every view read the two models, folders first.
  if (app && app->GetFolderTree()) app->GetFolderTree()->InnerLoadFromDB();
  if (app && app->GetGroupTree()) app->GetGroupTree()->LoadFromDB();
  SwitchViews(true, false);
  if (m_bDatabaseViewShown) return true;
  // A database nobody can see would stay open behind the welcome view.
  DatabaseLog(true, u"CMainFrame::LoadDatabase: the database view could not be shown; the database is closed.",
              __LINE__);
  VXSettingsStore::Instance()->SetBoolUM(kDatabaseKeyLoaded, false);
  CloseInEngine();
  return false;
}

// A writable database the diagnosis has not looked at for longer than the
// chosen number of days (or never) asks for one soon after it opened.
void CMainFrame::ArmDiagnosisPrompt(CRKEngine5& engine) {
  if (engine.IsReadOnly()) return;
  const VXProperty* setting = DatabaseSetting(CAppSettings::ePrefDiagnosisPrompt);
  VXProperty::SStringChoiceItem item;
  if (!setting || !setting->GetSelectedStringChoice(item)) return;
  const DWORD days = item.Data;
  if (days == 0) return;
  CRKEngine5Diagnosis diagnosis(&engine);
  COleDateTime last;
  const bool due = !diagnosis.GetLastRunDate(last) ||
                   std::abs((COleDateTime::GetCurrentTime() - last).GetTotalDays()) > days;
  if (due) ::SetTimer(m_hWnd, kTimerDiagnosisPrompt, kDatabaseTimerDiagnosis, nullptr);
}

void CMainFrame::AfterDatabaseOpened(CRKEngine5& engine, const CString& strPath, bool bAttachOnly) {
  ::SHAddToRecentDocs(SHARD_PATHW, strPath.GetString());
  if (COrvidaApp* app = DatabaseApp()) app->DispatchAppEvent(SAppEvent(eAppEventDatabaseOpened, 0, 0), false);
  if (!::SetTimer(m_hWnd, kTimerStartQueues, kDatabaseTimerQueues, nullptr)) {
    engine.StartBackgroundQueues();
    if (COrvidaApp* app = DatabaseApp()) app->DispatchAppEvent(SAppEvent(eAppEventQueuesStarted, 0, 0), false);
  }
  if (engine.IsReadOnly()) DatabaseMessage(this, u"VXR_MSG_DB_READONLY", CRKResManager::kButtonOK);
  const CRKCacheManager* cache = engine.CacheManager();
  if (cache && !VXFileSystem::DirectoryExistsStatic(cache->RootFolder())) {
    CRKTaskDialogParams params;
    params.SetParam(u"{0}", ShownPath(cache->RootFolder()));
    DatabaseMessage(this, u"VXR_MSG_DB_CACHEFOLDER_DOESNOTEXIST", CRKResManager::kButtonOK, &params, 500);
  }
  if (!bAttachOnly) ShowDatabaseUpdateNotes(engine.DBVersion());
  // Each opening lists the printers afresh; the frame hears the jobs.
  if (VXPrintQueue* queue = DatabaseApp() ? DatabaseApp()->GetPrintQueue() : nullptr) {
    queue->Start();
    queue->SetStatusWindow(m_hWnd);
  }
}

void CMainFrame::ShowDatabaseUpdateNotes(WORD nVersion) {
  if (nVersion < kDatabaseVersionTagManager)
    DatabaseMessage(this, u"VXR_MSG_DB_UPDATE_5_2_10_TAGMAN", CRKResManager::kButtonOK, nullptr, 600);
  // Its first command link opens the program settings at page 8 once the
  // preferences dialog is the frame's.
  if (nVersion < kDatabaseVersionFaces) DatabaseMessage(this, u"VXR_MSG_DB_UPDATE_5_2_8_FACE", 0, nullptr, 600);
}

// An open the engine refused half-way never reported its end: the welcome
// view would keep its bar at the last step.
void CMainFrame::AfterDatabaseFailed() {
  DatabasePaneVisible(m_pStatusBar.get(), kPaneProgress, false);
  SetWelcomeProgress(false, 0);
  SetWelcomeStatusId(nullptr);
  SetBusy(false, true);
  SwitchViews(false, true);
}

// The database script is loaded with the database it belongs to, and told
// that the database opened.
void CMainFrame::OpenDatabaseScript() {
  COrvidaApp* app = DatabaseApp();
  if (!app) return;
  if (app->IsDBScriptSwitchOn()) {
    app->AddDBEventClass(true);
    app->EnableDBScript(true);
  }
  if (CDatabase* database = app->GetDBEventSource()) database->Fire_Open();
}

// The script hears Close while its database is still open, then goes with it.
void CMainFrame::CloseDatabaseScript() {
  COrvidaApp* app = DatabaseApp();
  CRKEngine5* engine = GetEngine();
  if (!app) return;
  if (engine && engine->IsOpen())
    if (CDatabase* database = app->GetDBEventSource()) DatabaseGuarded(__LINE__, [&] { database->Fire_Close(); });
  app->EnableDBScript(false);
  app->AddDBEventClass(false);
}

void CMainFrame::CloseDatabase(bool bInterfaceOnly) {
  DatabaseLog(false, u"CMainFrame::CloseDatabase", __LINE__);
  if (!bInterfaceOnly) CloseDatabaseScript();
  m_bDatabaseReady = false;
  // A running script is stopped here once scripts run from the frame.
  for (UINT_PTR timer : {24u, 25u, 15u, 14u, 11u, 9u, 8u}) ::KillTimer(m_hWnd, timer);
  DatabasePaneVisible(m_pStatusBar.get(), kPaneEngineMonitor, false);
  DatabasePaneVisible(m_pStatusBar.get(), kPaneReadOnly, false);
  CRKBusyScope busy(true, true, false);
  SetStatusTextId(u"VXR_MAINFRAME_STATUSBAR_CLOSEDB");
  ShowFocusedFileInfo(0);
  // The private clipboard formats are emptied here once they exist; the
  // workspace is stored once workspaces do.
  COrvidaApp* app = DatabaseApp();
  // Jobs print the open catalogue's files: they end with it.
  if (VXPrintQueue* queue = app ? app->GetPrintQueue() : nullptr) queue->Stop();
  if (app) app->DispatchAppEvent(SAppEvent(eAppEventDatabaseClosing, 0, 0), false);
  SwitchViews(false, true);
  if (!bInterfaceOnly) CloseInEngine();
  SetBusy(false, true);
  SetWindowText(u"");
  SetStatusText(nullptr);
}

// The engine's close under the frame's progress dialog; a failing close is
// only logged, the user interface is closed regardless.
void CMainFrame::CloseInEngine() {
  CRKEngine5* engine = GetEngine();
  if (!engine) return;
  if (engine->IsOpen()) {
    CRect client;
    GetClientRect(&client);
    const bool shown = ShowProgressDialog(true, true, std::min<int>(client.Width() / 2, 500), false);
    if (shown && m_pProgressDialog) {
      m_pProgressDialog->EnableEstimate(false);
      m_pProgressDialog->SetMainInstructionId(u"VXR_MAINFRAME_PROGRESSDLG_DBCLOSE_HEADLINE");
      m_pProgressDialog->SetContentText(u"VXR_MAINFRAME_PROGRESSDLG_DBCLOSE_TEXT");
      m_pProgressDialog->PumpMessages();
    }
  }
  const DWORD result = engine->Close(&CMainFrame::EngineCallback, reinterpret_cast<DWORD_PTR>(this));
  if (result != kDatabaseSuccess) {
    CString text;
    text.Format(u"CMainFrame::CloseDatabase: the engine's close gave %lu", result);
    DatabaseLog(true, text, __LINE__);
  }
  CloseProgressDialog();
  if (COrvidaApp* app = DatabaseApp()) app->DispatchAppEvent(SAppEvent(eAppEventDatabaseClosed, 0, 0), false);
  if (engine->IsDBDamaged()) ::SetTimer(m_hWnd, kTimerDatabasePanic, kDatabaseTimerPanicClose, nullptr);
}

void CMainFrame::OnDatabaseClose() {
  CRKBusyScope busy(true, true, false);
  VXSettingsStore::Instance()->SetBoolUM(kDatabaseKeyLoaded, false);
  CloseDatabase(false);
}

void CMainFrame::UpdateTitle() {
  CRKEngine5* engine = GetEngine();
  if (!engine || !engine->IsOpen()) {
    COrvidaApp* app = DatabaseApp();
    SetWindowText(app && app->m_pszAppName ? app->m_pszAppName : u"");
    return;
  }
  const CString file = engine->DB().GetFileName();
  char16_t name[260] = {}, extension[260] = {};
  _wsplitpath_s(file.GetString(), nullptr, 0, nullptr, 0, name, 260, extension, 260);
  // The file's name, and the read-only mark one blank after it: no blank
  // at either end, which a window list or a task bar would show.
  CString title = CString(name) + extension;
  if (engine->IsReadOnly()) {
    CRKResManager* resources = CRKResManager::Instance();
    CString mark = resources ? resources->GetString(u"VXR_MAINFRAME_DB_READONLY_CAPTION") : CString();
    mark.Trim();
    if (!mark.IsEmpty()) title += u" " + mark;
  }
  SetWindowText(title);
  // The ID plate is invalidated here once it exists.
}

void CMainFrame::SwitchViews(bool bShowDatabaseView, bool bStoreWorkspace) {
  DatabaseLog(false, u"CMainFrame::SwitchViews", __LINE__);
  CRKBusyScope busy(true, true, false);
  if (m_bDatabaseViewShown && bStoreWorkspace) StoreWorkspaceData();
  m_bDatabaseViewShown = bShowDatabaseView;
  ShowDatabaseView(bShowDatabaseView);
  // The database entry of the script library follows the database.
  LoadScripts();
  BuildMainMenu(m_bDatabaseViewShown ? 40009 : 40000);
  if (m_bDatabaseViewShown) LoadWorkspaces();
  UpdateTitle();
}


CString CMainFrame::ChooseDatabaseFile(DWORD dwFlags) {
  CRKResManager* resources = CRKResManager::Instance();
  const CString filter = resources ? resources->GetString(u"VXR_FILEDIALOG_MASK_DB") : CString();
  const CString start = VXSettingsStore::Instance()->GetStringUM(kDatabaseKeyLastOpenPath, u"");
  // A resource file without the filter shows every file.
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_EXPLORER | dwFlags, filter.IsEmpty() ? nullptr : filter.GetString(),
                     this);
  dialog.m_ofn.lpstrInitialDir = start.GetString();
  if (dialog.DoModal() != IDOK) return CString();
  const CString path = dialog.GetPathName();
  VXSettingsStore::Instance()->SetStringUM(kDatabaseKeyLastOpenPath, DatabaseFolderOf(path));
  return path;
}

void CMainFrame::OnFileOpen() {
  const CString path = ChooseDatabaseFile(OFN_FILEMUSTEXIST);
  if (!path.IsEmpty()) LoadDatabase(path, DatabaseSettingBool(CAppSettings::ePrefReadOnlyDB), false, false);
}

void CMainFrame::OnDatabaseOpenReadOnly() {
  DatabaseGuarded(__LINE__, [&] {
    COrvidaApp* app = DatabaseApp();
    CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
    VXProperty* setting = settings ? settings->VXPGetProperty(CAppSettings::ePrefReadOnlyDB) : nullptr;
    if (!setting) return;
    const bool readOnly = !setting->GetBool();
    setting->SetBool(readOnly);
    settings->Save();
    CRKEngine5* engine = GetEngine();
    if (!engine || !engine->IsOpen()) return;
    const char16_t* question = readOnly ? u"VXR_MSG_DB_READONLY_INFO" : u"VXR_MSG_DB_READONLY_INFO2";
    if (DatabaseMessage(this, question, CRKResManager::kButtonYes | CRKResManager::kButtonNo) != kDatabaseYes) return;
    const CString path = engine->DB().GetFileName();
    CloseDatabase(false);
    LoadDatabase(path, readOnly, false, false);
  });
}

void CMainFrame::OnUpdateDatabaseOpenReadOnly(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(DatabaseSettingBool(CAppSettings::ePrefReadOnlyDB) ? 1 : 0);
}

void CMainFrame::OnDatabaseDelete() {
  CRKBusyScope busy(true, true, false);
  DatabaseGuarded(__LINE__, [&] {
    if (DatabaseMessage(this, u"VXR_MSG_DB_DELETE_PROMPT", CRKResManager::kButtonOK | CRKResManager::kButtonCancel) !=
        kDatabaseOK)
      return;
    const CString path = ChooseDatabaseFile(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    if (path.IsEmpty()) return;
    if (IsOpenDatabaseFile(path)) {
      DatabaseMessage(this, u"VXR_MSG_DB_DELETE_CANNOTDELETEOPENDB", CRKResManager::kButtonOK);
      return;
    }
    CRKTaskDialogParams params;
    params.SetParam(u"{0}", ShownPath(path));
    if (DatabaseMessage(this, u"VXR_MSG_DB_DELETE_PROMPT2", CRKResManager::kButtonYes | CRKResManager::kButtonNo,
                        &params) != kDatabaseYes)
      return;
    DeleteDatabaseFile(path);
  });
  if (m_pProgressDialog) CloseProgressDialog();
}

// Compared as text and as files: the same database reached through a link
// or another drive mapping is the open one too.
bool CMainFrame::IsOpenDatabaseFile(const CString& strPath) const {
  CRKEngine5* engine = GetEngine();
  return engine && engine->IsOpen() && DatabaseSameFile(engine->DB().GetFileName(), strPath);
}

void CMainFrame::DeleteDatabaseFile(const CString& strPath) {
  COrvidaApp* app = DatabaseApp();
  CString settingsID;
  const DWORD result = CRKEngine5::DeleteDatabase(strPath, app ? app->GetLog() : nullptr, settingsID);
  if (result != kDatabaseSuccess) {
    if (CRKResManager* resources = CRKResManager::Instance()) resources->ShowErrorMessage(result, nullptr, this);
    return;
  }
  if (!settingsID.IsEmpty()) VXSettingsStore::Instance()->DeleteDB(settingsID);
}

// ---- creating a database and its defaults

namespace {

// The file types whose programs become the applications favourites, in order.
constexpr const char16_t* kDatabaseFavoriteExtensions[] = {
    u".psd", u".jpg", u".tif", u".tiff", u".dng", u".crw", u".cr2", u".nef", u".nrw", u".orf", u".raf",
    u".srf", u".sr2", u".arw", u".x3f", u".raw", u".rw2", u".rwl", u".pef", u".psp", u".pdf"};

struct DatabaseGeoDefault {
  const char16_t* name;
  double latitude, longitude, altitude;
  const char16_t *countryCode, *country, *state, *city, *postalCode, *location;
};
// The places every new database knows; the blank after "Eiffel" belongs to the value.
constexpr DatabaseGeoDefault kDatabaseGeoDefaults[] = {
    {u"London, U.K.", 51.508129, -0.128005, 0, u"GBR", u"United Kingdom", u"England", u"London", u"WC2N",
     u"Trafalgar Square"},
    {u"Frankfurt, Germany", 50.11439, 8.68623, 0, u"DEU", u"Germany", u"Hessen", u"Frankfurt am Main", u"60313",
     u"Zeil"},
    {u"Paris, France", 48.858334, 2.294447, 0, u"FRA", u"France", u"\u00CEle-de-France", u"Paris", u"75007",
     u"Avenue Gustave Eiffel "},
    {u"New York, USA", 40.759424, -73.985139, -8.0, u"USA", u"United States", u"New York", u"New York", u"10036",
     u"Broadway"},
};
constexpr double kDatabaseGeoRadius = 25.0;
constexpr int kDatabaseGeoTimeZone = 1;

CRKGeoLocation DatabaseGeoLocation(const DatabaseGeoDefault& d) {
  CRKGeoLocation place;
  CRKGeoLocation::SData& data = place.Data;
  VXGUID::GenerateGUID(data.id);
  data.flags |= CRKGeoLocation::eFlagApplyCoordinates;
  data.name = d.name;
  data.latitude = d.latitude;
  data.longitude = d.longitude;
  data.altitude = d.altitude;
  data.created = 1;  // made by the program
  data.radius = kDatabaseGeoRadius;
  data.timeZone = kDatabaseGeoTimeZone;
  data.countryCode = d.countryCode;
  data.country = d.country;
  data.state = d.state;
  data.city = d.city;
  data.postalCode = d.postalCode;
  data.location = d.location;
  return place;
}

// "<folder>system-<language>.<extension>", else the English one; empty when
// neither exists.
CString DatabasePresetFile(const CString& folder, const CString& language, const char16_t* extension) {
  for (const CString& code : {language, CString(u"en")}) {
    CString path;
    path.Format(u"%ssystem-%s.%s", folder.GetString(), code.GetString(), extension);
    if (VXFileSystem::FileExistsStatic(path)) return path;
  }
  return CString();
}

void DatabaseLogFormat(bool warning, const char16_t* format, const CString& value, int line) {
  COrvidaApp* app = DatabaseApp();
  CTZLLogfile* log = app ? app->GetLog() : nullptr;
  if (!log) return;
  CString text;
  text.Format(format, value.GetString());
  if (warning)
    log->AddWarning(text.GetString(), 0, line, RK_SOURCE_FILE);
  else
    log->AddInformal(text.GetString(), 2, line, RK_SOURCE_FILE);
}

}  // namespace

void CMainFrame::OnFileNew() {
  CRKEngine5* engine = GetEngine();
  if (!engine) return;
  // The dialog's DoModal sets the resource manager's modal flag while it is up.
  CDlgNewDB dialog;
  if (dialog.DoModal() != IDOK) return;
  const SNewDatabaseAnswers answers{dialog.GetFileName(), dialog.GetThumbnailSize(), dialog.GetPassword()};
  CloseDatabase(false);
  SetWelcomeBusy(true);
  SetWelcomeStatusId(nullptr);
  CRKBusyScope busy(true, true, false);
  CreateNewDatabase(*engine, answers);
}

void CMainFrame::CreateNewDatabase(CRKEngine5& engine, const SNewDatabaseAnswers& answers) {
  CRKEngine5::SCreateInfo info;
  info.ThumbInfo.width = answers.thumbnailSize;
  info.ThumbInfo.height = answers.thumbnailSize;
  info.Password = answers.password;
  const DWORD result =
      engine.Create(answers.path, &CMainFrame::EngineCallback, reinterpret_cast<DWORD_PTR>(this), info);
  if (result != kDatabaseSuccess) {
    CRKTaskDialogParams params;
    params.SetParam(u"{fn}", ShownPath(answers.path));
    params.SetParamUIntBracketed(u"{err}", result);
    DatabaseMessage(this, u"VXR_MSG_ERR_CREATEDB", CRKResManager::kButtonOK, &params);
    SetWelcomeBusy(false);
    return;
  }
  // A new database that then fails to open has shown why; it gets no defaults.
  if (LoadDatabase(answers.path, false, false, true)) SetDatabaseDefaults();
  // The dialog after creation (CDlgNewDBPostCreate) runs here, with the
  // modal flag set, once it exists.
  DatabaseMessage(this, u"VXR_MSG_CREATE_DB_OK", CRKResManager::kButtonOK);
}

void CMainFrame::SetDatabaseDefaults() {
  DatabaseGuarded(__LINE__, [&] {
    COrvidaApp* app = DatabaseApp();
    CRKEngine5* engine = GetEngine();
    if (!app || !engine || !engine->IsOpen()) return;
    CString folder = app->GetPresetsFolder();
    VXFileSystem::AppendBackslash(folder);
    const CString categories = DatabasePresetFile(folder, app->GetLanguage(), u"rkcsx");
    if (categories.IsEmpty()) {
      DatabaseLog(false, u"DBINIT: No default categories found.", __LINE__);
    } else {
      DatabaseLogFormat(false, u"DBINIT: Loading default categories from %s", categories, __LINE__);
      if (!CRKIEGroupsImport::ImportCategories(categories))
        DatabaseLogFormat(true, u"DBINIT: failed loading default categories from %s", categories, __LINE__);
    }
    const CString templates = DatabasePresetFile(folder, app->GetLanguage(), u"rkmdt");
    if (templates.IsEmpty()) {
      DatabaseLog(false, u"DBINIT: No default metadata templates found.", __LINE__);
      return;
    }
    DatabaseLogFormat(false, u"DBINIT: Loading default metadata templates from %s", templates, __LINE__);
    VXMDTemplateManager& manager = engine->MDTemplateManager();
    VXMDTemplateManager::CTemplates loaded;
    if (!manager.Load(templates, loaded)) {
      DatabaseLogFormat(true, u"DBINIT: failed loading metadata templates from %s", templates, __LINE__);
      return;
    }
    {
      VXCriticalSectionLock lock(&manager.Lock());
      manager.Templates().clear();
    }
    // Added one by one, so the manager keeps its list in name order.
    for (VXMDTemplate& tmpl : loaded) manager.SetTemplate(tmpl, false);
    manager.Store(true);
  });
}

void CMainFrame::SetupNewDatabaseDefaults() {
  CRKEngine5* engine = GetEngine();
  if (!engine || !engine->IsOpen()) return;
  DatabaseGuarded(__LINE__, [&] {
    AddApplicationFavorites(*engine);
    std::vector<CRKGeoLocation> places;
    for (const DatabaseGeoDefault& d : kDatabaseGeoDefaults) places.push_back(DatabaseGeoLocation(d));
    std::sort(places.begin(), places.end());
    // Through the task, as every change of the list goes, but never onto the
    // undo stack: a new database's defaults are not the user's edit.
    CRKTaskGeoLocations task;
    task.SetLocations(places, 0);
  });
  // A new database starts with the presets' info-tip templates; their own
  // guard keeps a damaged file from costing the defaults above.
  DatabaseGuarded(__LINE__, [&] {
    COrvidaApp* app = DatabaseApp();
    if (!app) return;
    const CString path = app->GetPresetsFolder() + VXFileWndInfoTip::kSystemFile;
    if (!VXFileSystem::FileExistsStatic(path)) return;
    CRKFile file;
    if (!file.Open(path.GetString(), true, 0)) return;
    VXFileWndInfoTip tips;
    if (tips.Load(file)) tips.SaveTemplates();
  });
}

void CMainFrame::AddApplicationFavorites(CRKEngine5& engine) {
  CRKFavoriteSet set;
  if (CRKResManager* resources = CRKResManager::Instance())
    set.Name() = resources->GetString(u"VXR_DBCORE_FAVORITES_SET_APPLICATIONS");
  for (const char16_t* extension : kDatabaseFavoriteExtensions) RKAddApplicationFavorite(extension, set);
  if (!set.Favorites().empty()) engine.AddFavoriteSet(&set, 0);
}

void RKAddApplicationFavorite(const CString& strExtension, CRKFavoriteSet& set) {
  VXFileAssociation association;
  VXFileAssociation::SInfo info;
  if (!association.GetFileAssoc(strExtension, info)) return;
  // Windows takes only an ".exe"; here, a file this system runs as a program.
  DWORD type = 0;
  if (!::GetBinaryTypeW(info.m_strProgramPath.GetString(), &type)) return;
  COrvidaApp* app = DatabaseApp();
  CString shortcut;
  if (!app || !association.CreateShortcut(app->GetUserAppDataFolder(), info, shortcut)) return;
  for (const CRKFavorite& favorite : set.Favorites())
    if (std::find(favorite.Data().Names.begin(), favorite.Data().Names.end(), shortcut) != favorite.Data().Names.end())
      return;
  // The favourite names this machine (VXSettingsStore::GetMachineName) once
  // favourites have a field for it.
  CRKFavorite favorite;
  favorite.Data().Type = CRKFavorite::eTypeApplication;
  favorite.Data().Name = info.m_strProgramName;
  favorite.Data().Names = {shortcut};
  set.Favorites().push_back(favorite);
}
