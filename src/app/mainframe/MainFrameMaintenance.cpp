// CMainFrame, the Database menu's maintenance commands: diagnosis, repair,
// compaction, the rebuilds of the visual-query data and the timeline, the
// companion programs and the backup command. The rest of the frame is in
// MainFrame.cpp and the files it names.
//
// A command that takes the database away brings it back through
// LoadDatabase on every path, also after an exception; a repair never
// works on the file the engine holds.
//
// The diagnosis shows its dialog between closing and loading the database.
// Clearing the queues waits for the database task that clears them and
// stays out of the message map until then.
//
// Everything runs on the main thread but the compaction, which runs on its
// worker while the main thread polls it. Exceptions are logged with their
// line.
#include <algorithm>
#include <exception>
#include <vector>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXNLS.h"
#include "base/VXNLSLocale.h"
#include "engine/core/RKEngine5.h"
#include "engine/history/RKTimeline.h"
#include "engine/query/RKQueryManager.h"
#include "sq/RKSQLite.h"
#include "src/app/dialogs/DlgDBDiag.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/mainframe/CompactDel.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/AfxDlgs.h"
#include "ui/CommDlg.h"
#include "ui/WinUser.h"
#include "win32/CrtFile.h"
#include "win32/OleDateTime.h"
#include "win32/ScopeExit.h"
#include "win32/Sync.h"

namespace {

// The help context of compaction and repair.
constexpr int kMaintenanceContext = 45368;
constexpr int kMaintenanceDialogWidth = 500;
constexpr ULONGLONG kMaintenanceSpareBytes = 0x2000000;  // 32 MiB beside the file's size
constexpr DWORD kMaintenancePoll = 500;
constexpr int kMaintenanceOK = 1, kMaintenanceYes = 6;
constexpr int kMaintenanceTimelineDefault = 1;
constexpr const char16_t* kMaintenanceDurationKey = u"app.dbcompact.%s.dur";
constexpr const char16_t* kMaintenanceFilesKey = u"app.dbcompact.%s.files";
constexpr const char16_t* kMaintenanceLastOpenPath = u"app.lastdbopenpath";
// The companion programs of the program folder.
constexpr const char16_t* kMaintenanceConverter = u"RKDBConverter5";
constexpr const char16_t* kMaintenancePackAndGo = u"RKPackAndGo5";

COrvidaApp* MaintenanceApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

void MaintenanceLog(bool error, const CString& text, int line) {
  COrvidaApp* app = MaintenanceApp();
  CTZLLogfile* log = app ? app->GetLog() : nullptr;
  if (!log) return;
  if (error)
    log->AddError(text.GetString(), line, RK_SOURCE_FILE);
  else
    log->AddInformal(text.GetString(), 1, line, RK_SOURCE_FILE);
}

// Runs the step, logging what it throws with the caller's line; false when it threw.
template <typename Step>
bool MaintenanceGuarded(int line, Step step) {
  try {
    step();
    return true;
  } catch (...) {
    COrvidaApp* app = MaintenanceApp();
    if (app && app->GetLog()) app->GetLog()->AddCurrentException(line, RK_SOURCE_FILE, u"Unknown exception.");
  }
  return false;
}

int MaintenanceMessage(CWnd* frame, const char16_t* id, UINT buttons, CRKTaskDialogParams* params = nullptr) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->ShowTaskDialog(id, frame, buttons, params) : 0;
}

CString MaintenanceText(const char16_t* id, const CRKTaskDialogParams* params = nullptr) {
  CRKResManager* resources = CRKResManager::Instance();
  const CString text = resources ? resources->GetString(id) : CString();
  return params ? params->Substitute(text) : text;
}

CString MaintenanceDuration(ULONGLONG milliseconds) {
  return VXNLS::Instance().Formatter().Duration(milliseconds);
}

// The application context of compaction and repair, restored when the scope ends.
class MaintenanceContextScope {
 public:
  MaintenanceContextScope() {
    if (COrvidaApp* app = MaintenanceApp()) {
      app->AppContext().PushContext(kMaintenanceContext);
      m_pushed = true;
    }
  }
  ~MaintenanceContextScope() {
    if (!m_pushed) return;
    if (COrvidaApp* app = MaintenanceApp()) app->AppContext().PopContext();
  }
  MaintenanceContextScope(const MaintenanceContextScope&) = delete;
  MaintenanceContextScope& operator=(const MaintenanceContextScope&) = delete;

 private:
  bool m_pushed = false;
};

// The drive of the path as the space message names it ("C:" upper case).
CString MaintenanceDrive(const CString& path) {
  char16_t drive[8] = {};
  ::_wsplitpath_s(path.GetString(), drive, 8, nullptr, 0, nullptr, 0, nullptr, 0);
  CString text(drive);
  if (text.GetLength() == 2 && text[1] == u':') text.MakeUpper();
  return text;
}

CString MaintenanceKey(const char16_t* format, const CString& databaseID) {
  CString key;
  key.Format(format, databaseID.GetString());
  return key;
}

int MaintenanceDialogWidth(CWnd& frame) {
  CRect client(0, 0, 0, 0);
  if (frame.m_hWnd) frame.GetClientRect(&client);
  return std::min(client.Width() / 2, kMaintenanceDialogWidth);
}

// The timeline rebuild's progress handler on the engine's connection: it
// pumps the dialog and answers its cancel at most every 500 ms.
int MaintenanceTimelineProgress(DWORD_PTR dialog) {
  static std::atomic<ULONGLONG> last{0};
  if (!dialog) return 0;
  const ULONGLONG now = ::GetTickCount64();
  if (now - last.load() <= kMaintenancePoll) return 0;
  auto* progress = reinterpret_cast<CRKProgressDialog*>(dialog);
  progress->PumpMessages();
  last.store(now);
  return progress->m_bCancelled ? 1 : 0;
}

bool MaintenanceVisualQueryProgress(CRKQueryManager::EQMCallbackMessage, ULONG position, ULONG, LPCWSTR,
                                    DWORD_PTR dialog) {
  if (!dialog) return true;
  auto* progress = reinterpret_cast<CRKProgressDialog*>(dialog);
  progress->SetPos(static_cast<int>(position));
  return !progress->m_bCancelled;
}

}  // namespace

// ---- diagnosis

void CMainFrame::OnDatabaseDiagnosis() {
  CRKEngine5* engine = GetEngine();
  if (!engine || !engine->IsOpen()) return;
  const CString path = engine->DB().GetFileName();
  const bool readOnly = engine->IsReadOnly();
  CloseDatabase(true);
  // The diagnosis dialog works here on the engine's open database.
  const bool ran = MaintenanceGuarded(__LINE__, [&] {
    CDlgDBDiag dialog(this);
    dialog.DoModal();
  });
  // After a failure the engine's database is closed and opened again.
  LoadDatabase(path, readOnly, ran, false);
}

// ---- repair

CString CMainFrame::ChooseRepairFile() {
  CRKResManager* resources = CRKResManager::Instance();
  CString filter = resources ? resources->GetString(u"VXR_FILEDIALOG_MASK_DB") : CString();
  // The dialog reads name and pattern pairs up to an empty name: a text
  // that does not end so would be read beyond its end.
  if (filter.Right(2) != u"||") filter.Empty();
  const CString start = VXSettingsStore::Instance()->GetStringUM(kMaintenanceLastOpenPath, u"");
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_EXPLORER | OFN_FILEMUSTEXIST,
                     filter.IsEmpty() ? nullptr : filter.GetString(), this);
  dialog.m_ofn.lpstrInitialDir = start.GetString();
  return dialog.DoModal() == IDOK ? dialog.GetPathName() : CString();
}

void CMainFrame::OnDatabaseRepair() {
  if (MaintenanceMessage(this, u"VXR_MSG_DB_REPAIR_INFO", CRKResManager::kButtonOK | CRKResManager::kButtonCancel) !=
      kMaintenanceOK)
    return;
  const CString path = ChooseRepairFile();
  if (path.IsEmpty()) return;
  // Also by link or another drive mapping: a second connection must never
  // repair the file the engine has open.
  if (IsOpenDatabaseFile(path)) {
    MaintenanceMessage(this, u"VXR_MSG_DB_REPAIR_OPENDB", CRKResManager::kButtonOK);
    return;
  }
  MaintenanceGuarded(__LINE__, [&] { RepairDatabaseFile(path); });
  if (m_pProgressDialog) CloseProgressDialog();
}

void CMainFrame::RepairDatabaseFile(const CString& strPath) {
  COrvidaApp* app = MaintenanceApp();
  CRKSQLite db;
  db.SetLogFile(app ? app->GetLog() : nullptr);
  if (db.Open(strPath.GetString(), 0, false, true, true, 1) != 0) {
    MaintenanceLog(true, u"Repair: Failed to open database.", __LINE__);
    return;
  }
  auto close = plat::MakeScopeExit([&] { db.Close(); });
  MaintenanceContextScope context;
  if (!ShowProgressDialog(false, true, MaintenanceDialogWidth(*this), false) || !m_pProgressDialog) return;
  m_pProgressDialog->EnableEstimate(false);
  m_pProgressDialog->SetMainInstructionId(u"VXR_MAINFRAME_PROGRESSDLG_DBREPAIR_RUN");
  const bool repaired = db.AttemptRepair();
  MaintenanceMessage(this, repaired ? u"VXR_MSG_DB_REPAIR_SUCCESS" : u"VXR_MSG_DB_REPAIR_FAIL",
                     CRKResManager::kButtonOK);
  CloseProgressDialog();
}

// ---- compaction

void CMainFrame::OnDatabaseCompact() {
  CRKEngine5* engine = GetEngine();
  // A database open read-only may be another program's to write: it is not compacted.
  if (!engine || !engine->IsOpen() || engine->IsReadOnly()) return;
  std::vector<UINT> files;
  engine->GetFiles(files);
  const CString databaseID = engine->GetUniqueIDString();
  const CString path = engine->DB().GetFileName();
  const bool readOnly = engine->IsReadOnly();
  VXFileSystem* fileSystem = engine->FileSystem();
  CloseDatabase(false);
  MaintenanceGuarded(__LINE__, [&] {
    if (!CompactionHasSpace(fileSystem, path)) return;
    MaintenanceContextScope context;
    CompactDatabaseFile(path, databaseID, static_cast<int>(files.size()));
  });
  if (m_pProgressDialog) CloseProgressDialog();
  LoadDatabase(path, readOnly, false, false);
  // A notification popup follows here when popups are on and the main
  // window is not in front, once the popup manager exists.
}

// The file's size and 32 MiB more must be free where the file lies (the
// compaction writes the file's pages again through its journal).
bool CMainFrame::CompactionHasSpace(VXFileSystem* pFileSystem, const CString& strPath) {
  ULONGLONG size = 0, free = 0;
  const bool known = VXFileSystem::GetFileSize(strPath, size) && pFileSystem &&
                     pFileSystem->GetDiskFreeBytes(VXFileSystem::GetPathFromFileName(strPath), free);
  const ULONGLONG needed = size + kMaintenanceSpareBytes;
  if (known && free >= needed) return true;
  CRKTaskDialogParams params;
  params.SetParamUInt(u"{0}", needed >> 20);
  params.SetParam(u"{1}", ShownMountPoint(MaintenanceDrive(strPath)));
  MaintenanceMessage(this, u"VXR_MSG_DB_COMPACT_DISKSPACE", CRKResManager::kButtonOK, &params);
  return false;
}

void CMainFrame::ShowCompactionDialog(const CString& strDatabaseID, int nFiles) {
  if (!ShowProgressDialog(false, true, MaintenanceDialogWidth(*this), true) || !m_pProgressDialog) return;
  m_pProgressDialog->EnableEstimate(false);
  m_pProgressDialog->SetMainInstructionId(u"VXR_MAINFRAME_PROGRESSDLG_DBCOMPACT_HEADLINE");
  VXSettingsStore* store = VXSettingsStore::Instance();
  const int duration = store->GetInt32UM(MaintenanceKey(kMaintenanceDurationKey, strDatabaseID), 0);
  const int lastFiles = store->GetInt32UM(MaintenanceKey(kMaintenanceFilesKey, strDatabaseID), 0);
  if (lastFiles != 0) {
    CRKTaskDialogParams params;
    params.SetParam(u"{0}", MaintenanceDuration(static_cast<ULONGLONG>(duration) * 1000));
    params.SetParamInt(u"{1}", lastFiles);
    params.SetParamInt(u"{2}", nFiles);
    m_pProgressDialog->SetContent(MaintenanceText(u"VXR_MAINFRAME_PROGRESSDLG_DBCOMPACT_LAST", &params));
  } else {
    m_pProgressDialog->SetContentText(u"VXR_MAINFRAME_PROGRESSDLG_DBCOMPACT_TEXT");
  }
  m_pProgressDialog->PumpMessages();
}

void CMainFrame::CompactDatabaseFile(const CString& strPath, const CString& strDatabaseID, int nFiles) {
  ShowCompactionDialog(strDatabaseID, nFiles);
  CCompactDel worker(strPath);
  const ULONGLONG startTick = ::GetTickCount64();
  const COleDateTime startTime = COleDateTime::GetCurrentTime();
  if (!worker.BeginInvoke(THREAD_PRIORITY_BELOW_NORMAL)) {
    MaintenanceMessage(this, u"VXR_MSG_DB_COMPACT_FAILED", CRKResManager::kButtonOK);
    MaintenanceLog(true, u"The compaction's worker did not start.", __LINE__);
    return;
  }
  // The worker reads the frame's dialog only through its own flag; it is
  // stopped and waited for before anything it uses goes.
  auto stop = plat::MakeScopeExit([&] {
    worker.m_bCancel = true;
    worker.AsynchResult().Wait(INFINITE);
    worker.WaitForThreadEnd(INFINITE);
  });
  while (!worker.IsKilled() && !worker.AsynchResult().Wait(kMaintenancePoll)) {
    if (!m_pProgressDialog) continue;
    CRKTaskDialogParams params;
    params.SetParam(u"{0}", MaintenanceDuration(::GetTickCount64() - startTick));
    m_pProgressDialog->SetFooter(MaintenanceText(u"VXR_MAINFRAME_PROGRESSDLG_DBCOMPACT_TIMER", &params));
    if (m_pProgressDialog->m_bCancelled && !worker.m_bCancel.exchange(true))
      MaintenanceLog(false, u"The compaction was cancelled by the user.", __LINE__);
    m_pProgressDialog->PumpMessages();
    MSG message;
    ::PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  }
  CloseProgressDialog();
  if (!worker.m_bResult) {
    MaintenanceMessage(this, u"VXR_MSG_DB_COMPACT_FAILED", CRKResManager::kButtonOK);
    MaintenanceLog(true, u"Compaction failed: " + worker.m_strError, __LINE__);
    return;
  }
  const COleDateTimeSpan took = COleDateTime::GetCurrentTime() - startTime;
  const int seconds = static_cast<int>(took.GetTotalSeconds() + 0.5);
  VXSettingsStore* store = VXSettingsStore::Instance();
  store->SetInt32UM(MaintenanceKey(kMaintenanceDurationKey, strDatabaseID), seconds);
  store->SetInt32UM(MaintenanceKey(kMaintenanceFilesKey, strDatabaseID), nFiles);
}

// ---- rebuilds

void CMainFrame::OnRebuildVisualQueryData() {
  CRKBusyScope busy(true, true, false);
  if (MaintenanceMessage(this, u"VXR_MSG_DB_VISUALQUERY_REBUILD", CRKResManager::kButtonYes | CRKResManager::kButtonNo) !=
      kMaintenanceYes)
    return;
  CRKEngine5* engine = GetEngine();
  if (ShowProgressDialog(true, false, MaintenanceDialogWidth(*this), true) && m_pProgressDialog) {
    m_pProgressDialog->EnableEstimate(false);
    m_pProgressDialog->SetMainInstructionId(u"VXR_MAINFRAME_PROGRESSDLG_VISUALQUERYREBUILD_HEADLINE");
    m_pProgressDialog->SetContentText(u"VXR_MAINFRAME_PROGRESSDLG_VISUALQUERYREBUILD_TEXT");
    m_pProgressDialog->PumpMessages();
  }
  MaintenanceGuarded(__LINE__, [&] {
    if (engine && engine->IsOpen() && engine->QueryManager())
      engine->QueryManager()->VisualQueryDataRebuild(&MaintenanceVisualQueryProgress,
                                                     reinterpret_cast<DWORD_PTR>(m_pProgressDialog));
  });
  CloseProgressDialog();
  // The background-task popup follows here when popups are on and the
  // main window is not in front, once the popup manager exists.
}

void CMainFrame::OnRebuildTimeline() {
  CRKBusyScope busy(true, true, false);
  if (MaintenanceMessage(this, u"VXR_MSG_DB_TIMELINE_REBUILD", CRKResManager::kButtonYes | CRKResManager::kButtonNo) !=
      kMaintenanceYes)
    return;
  CRKEngine5* engine = GetEngine();
  if (ShowProgressDialog(false, true, MaintenanceDialogWidth(*this), true) && m_pProgressDialog) {
    m_pProgressDialog->EnableEstimate(false);
    m_pProgressDialog->SetMainInstructionId(u"VXR_MAINFRAME_PROGRESSDLG_TIMELINEREBUILD_HEADLINE");
    m_pProgressDialog->SetContentText(u"VXR_MAINFRAME_PROGRESSDLG_TIMELINEREBUILD_TEXT");
    m_pProgressDialog->PumpMessages();
  }
  MaintenanceGuarded(__LINE__, [&] {
    if (!engine || !engine->IsOpen() || !engine->Timeline()) return;
    const CRKSQLite::SPHData handler{&MaintenanceTimelineProgress, reinterpret_cast<DWORD_PTR>(m_pProgressDialog),
                                     CCompactDel::kProgressSteps};
    CRKSQLite::CProgressHandlerWrapper progress(&engine->DB(), handler, true);
    engine->Timeline()->RebuildTimeLine(kMaintenanceTimelineDefault, 0, 0, 0);
  });
  CloseProgressDialog();
  if (COrvidaApp* app = MaintenanceApp()) app->DispatchAppEvent(SAppEvent(eAppEventReloadDatabase, 0, 0), true);
  // The background-task popup follows here as after the visual-query rebuild.
}

// ---- the companion programs and the backup

// A companion that did not start is said to the user with the system's
// reason, not only logged: the command would otherwise seem to do nothing.
bool CMainFrame::StartCompanion(const char16_t* program) {
  COrvidaApp* app = MaintenanceApp();
  if (!app) return false;
  const CString path = app->GetProgramFolder() + program;
  if (COrvidaApp::StartProgram(path, {std::u16string(path.GetString())})) return true;
  const DWORD error = ::GetLastError();
  CString text;
  text.Format(u"%s could not be started (error %lu).", path.GetString(), error);
  MaintenanceLog(true, text, __LINE__);
  CRKTaskDialogParams params;
  params.SetParam(u"{0}", CString(program));
  params.SetParam(u"{1}", COrvidaApp::SystemErrorText(error));
  params.SetParam(u"{2}", ShownPath(path));
  MaintenanceMessage(this, u"VXR_MSG_PROGRAM_START_FAILED", CRKResManager::kButtonOK, &params);
  return false;
}

void CMainFrame::OnDatabaseConverter() { StartCompanion(kMaintenanceConverter); }

void CMainFrame::OnPackAndGo() {
  // Pack-and-go waits for this program to end before it touches its data,
  // so the frame closes, without its questions, once it runs: the user
  // agrees first, and Cancel (or a start that fails) leaves the frame and
  // its database as they were.
  if (MaintenanceMessage(this, u"VXR_MSG_PACKANDGO_CLOSE", CRKResManager::kButtonOK | CRKResManager::kButtonCancel) !=
      kMaintenanceOK)
    return;
  m_bSkipClosePrompts = true;
  if (!StartCompanion(kMaintenancePackAndGo)) {
    m_bSkipClosePrompts = false;
    return;
  }
  if (m_hWnd) PostMessage(WM_CLOSE);
}

void CMainFrame::OnDatabaseBackup() {
  MaintenanceMessage(this, u"VXR_MSG_NOTIMPLEMENTED", CRKResManager::kButtonOK);
}
