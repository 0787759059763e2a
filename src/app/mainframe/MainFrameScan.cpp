// CMainFrame, folder scans: ScanFolders, the one road every scan the user
// starts takes (the folder tree, the file window's drop target and the
// scan command), with the caller's recursion choice, the sub-folder
// warning, the two notes and the loader overlay afterwards. The rest of
// the frame is in MainFrame.cpp and the files it names.
//
// The scan command (OnFolderRescan) opens the scan folder dialog and, on
// OK, calls ScanFolders with its folders and its two check boxes as flags
// 1, and 2 or 4.
//
// Everything runs on the main thread. The scan's own errors are reported by
// the engine callback; exceptions are logged with their line and the focus
// is given back in every case.
#include <algorithm>
#include <exception>

#include "base/RKException.h"
#include "base/TZLLogfile.h"
#include "base/VXFSFolder.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dialogs/DlgScanFolder.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/WinUser.h"

namespace {

constexpr const char16_t* kScanKeyKeepOffline = u"mainfrm.keepoffline";
constexpr const char16_t* kScanKeyBackgroundInfo = u"mainfrm.bgtaskinfo";
constexpr const char16_t* kScanSubfolderWarning = u"VXR_INFOPOPUP_RESCAN_SUBFOLDERWARNING";
// The sub-folder check reads one level: the folder's own entries and its sub-folders.
constexpr DWORD kScanCheckLoadMode = 7;
constexpr int kScanCheckDepth = 1;
constexpr int kScanDialogWidth = 500;
constexpr DWORD kScanOverlayEntries = 200;
constexpr UINT kScanOverlayDelay = 100;

COrvidaApp* ScanApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

bool ScanSettingBool(int id) {
  COrvidaApp* app = ScanApp();
  const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
  const VXProperty* setting = settings ? settings->VXPGetProperty(id) : nullptr;
  return setting && setting->GetBool();
}

void ScanLogException(const CRKException* rk, const char* what, int line) {
  COrvidaApp* app = ScanApp();
  CTZLLogfile* log = app ? app->GetLog() : nullptr;
  if (!log) return;
  if (rk)
    log->AddError(rk, line, RK_SOURCE_FILE);
  else
    log->AddError(CString(what).GetString(), line, RK_SOURCE_FILE);
}

// The caller's recursion choice into the options: bit 2 recurses and wins
// over bit 4, which does not recurse; 0 leaves the engine's choice.
void ScanApplyFlags(CRKEngine5::SScanFolderOptions& options, int flags) {
  using Options = CRKEngine5::SScanFolderOptions;
  if (flags & CMainFrame::kScanRecurse)
    options.flags |= Options::eSubFolders;
  else if (flags & CMainFrame::kScanDoNotRecurse)
    options.flags &= ~static_cast<DWORD>(Options::eSubFolders);
  if (flags & CMainFrame::kScanUpdateOnly) options.flags |= Options::eUpdateOnly;
}

void ScanRun(CMainFrame& frame, CRKEngine5& engine, const std::vector<CString>& folders, bool force,
             CRKEngine5::SScanFolderOptions& options) {
  CRect client(0, 0, 0, 0);
  if (frame.m_hWnd) frame.GetClientRect(&client);
  const bool shown = frame.ShowProgressDialog(true, false, std::min(client.Width() / 2, kScanDialogWidth), true);
  if (CRKProgressDialog* dialog = shown ? frame.GetProgressDialog() : nullptr) {
    dialog->EnableEstimate(true);
    dialog->SetPos(0);
    dialog->SetMainInstructionId(u"VXR_MAINFRAME_PROGRESSDLG_SCANFOLDERS_HEADLINE");
    dialog->SetFooterId(u"VXR_MAINFRAME_PROGRESSDLG_SCANFOLDERS_FOOTER");
  }
  // The scan's own failures reach the user through the callback.
  engine.ScanFolders(folders, force, nullptr, &options, &CMainFrame::EngineCallback, reinterpret_cast<DWORD_PTR>(&frame));
}

}  // namespace

void CMainFrame::ScanFolders(const std::vector<CString>& folders, int flags) {
  COrvidaApp* app = ScanApp();
  CTZLogfileMethodTracker tracker(app ? app->GetLog() : nullptr, 1, u"CMainFrame::ScanFolders", __LINE__,
                                  RK_SOURCE_FILE);
  m_lastScanRequest = SScanRequest{folders, flags};
  if (folders.empty()) return;
  m_scanCheckedFolders.clear();
  const HWND focus = ::GetFocus();
  try {
    CRKEngine5* engine = GetEngine();
    if (!engine) return;
    CRKEngine5::SScanFolderOptions options = engine->GetScanFolderOptions();
    if (!(options.flags & CRKEngine5::SScanFolderOptions::eRemoveOffline))
      ShowScanNote(kScanKeyKeepOffline, u"VXR_MSG_APP_RESCAN_KEEP_OFFLINE");
    ScanApplyFlags(options, flags);
    if (!(options.flags & CRKEngine5::SScanFolderOptions::eSubFolders)) WarnOfSubfolders(*engine, folders);
    ScanRun(*this, *engine, folders, (flags & kScanForce) != 0, options);
    AfterScan(*engine);
  } catch (const CRKException& e) {
    ScanLogException(&e, nullptr, __LINE__);
  } catch (const std::exception& e) {
    ScanLogException(nullptr, e.what(), __LINE__);
  }
  if (focus && ::IsWindow(focus)) ::SetFocus(focus);
}

// A note shown at most once per run, and never again once the user left
// its box checked.
void CMainFrame::ShowScanNote(const char16_t* key, const char16_t* messageID) {
  if (!m_pInfoPopupManager || !IsInfoPopupEnabled(key) || m_pInfoPopupManager->WasShown(key)) return;
  m_pInfoPopupManager->MarkShown(key);
  CRKTaskDialogParams params;
  params.m_dwFlags |= CRKTaskDialogParams::kVerification;
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->ShowTaskDialog(messageID, this, CRKResManager::kButtonOK, &params);
  if (params.m_nVerificationState == 1) DisableInfoPopup(key);
}

// Loads the folders in order up to the first that has sub-folders, which a
// scan without recursion leaves out, and warns of it once; a folder that
// cannot be read counts as one without.
void CMainFrame::WarnOfSubfolders(CRKEngine5& engine, const std::vector<CString>& folders) {
  for (const CString& path : folders) {
    m_scanCheckedFolders.push_back(path);
    VXFSFolder folder;
    if (!folder.Load(engine.FileSystem(), path, kScanCheckLoadMode, {}, false, kScanCheckDepth, nullptr, nullptr) ||
        folder.Subfolders().empty())
      continue;
    if (m_pInfoPopupManager) {
      CRect client;
      GetClientRect(&client);
      CPoint centre = client.CenterPoint();
      ClientToScreen(&centre);
      m_pInfoPopupManager->ShowPopupId(centre, kScanSubfolderWarning, kScanSubfolderWarning, true, true, 0);
    }
    return;
  }
}

void CMainFrame::AfterScan(CRKEngine5& engine) {
  const bool overlay = ScanSettingBool(CAppSettings::ePrefUseLoaderOverlay);
  // Without the overlay the database information panel shows the
  // background work the scan left.
  if (!overlay && m_pDatabaseView && m_pDatabaseView->GetSafeHwnd())
    m_pDatabaseView->ShowPanel(CViewWndDatabase::ePaneDBInfo);
  CloseProgressDialog();
  RKPumpPaintMessages();
  if (!overlay) {
    ShowScanNote(kScanKeyBackgroundInfo, u"VXR_MSG_APP_INFO_BACKGROUNDPROCESSING");
    return;
  }
  CRKEngineUpdateQueue::SStats stats;
  if (engine.IsOpen() && engine.UpdateQueue().GetStats(stats) && stats.entries > kScanOverlayEntries && m_hWnd)
    ::SetTimer(m_hWnd, kTimerLoaderShow, kScanOverlayDelay, nullptr);
}

void CMainFrame::OnFolderRescan() {
  HWND focus = ::GetFocus();
  CDlgScanFolder dialog(this);
  if (dialog.DoModal() != IDOK) return;
  if (focus && ::IsWindow(focus)) ::SetFocus(focus);
  ScanFolders(dialog.GetFolders(), dialog.ScanFlags());
}
