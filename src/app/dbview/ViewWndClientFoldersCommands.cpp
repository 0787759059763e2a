// CViewWndClientFolders: the commands on the tree's focused node (rescan,
// relocation, friendly names, the folder filter). The rest of the client is
// in ViewWndClientFolders.cpp.
#include <memory>
#include <vector>

#include "base/VXFileSystem.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "gui/VXGUIKeyboard.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/dbview/ViewPaneFoldersTree.h"
#include "src/app/dbview/ViewWndClientFolders.h"
#include "src/app/dialogs/DlgRelocateDriveMedia.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksFolder.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "ui/XTPDockingPane.h"

namespace {

using FoldersCommandsNode = CDBFolderTree::SNode;
using FoldersCommandsOptions = CRKFolderTreeCtrl::CProperties;

constexpr const char16_t* kFoldersCommandsRescanChoice = u"VXR_MSG_RESCAN_OPTIONS";
constexpr const char16_t* kFoldersCommandsRescanPopup = u"VXR_INFOPOPUP_RESCAN";
constexpr UINT kFoldersCommandsChoiceButtons = 2;
constexpr int kFoldersCommandsFilterEnabled = 3;
constexpr DWORD kFoldersCommandsMetadataQueueFlags = 8;

// Answers null when the application object is not a COrvidaApp, so each caller below tests the
// result before using it.
CRKEngine5* FoldersCommandsEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

CMainFrame* FoldersCommandsFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

// The text the tree shows for a drive: the drive itself, or a medium's drive.
CString FoldersCommandsDriveText(const CDBFolderTree::NodePtr& node) {
  CDBFolderTree::NodePtr drive = node ? node->GetDrive() : nullptr;
  return drive ? drive->Name : CString();
}

// A target path ends without its trailing backslash, so that a folder's
// directory (which starts with one) follows it.
CString FoldersCommandsTarget(CString target) {
  // The length is tested first because an empty string has no last character to look at. At most
  // one backslash goes: "E:\" becomes "E:" and "E:\Archive" stays as it is.
  if (target.GetLength() > 0 && target[target.GetLength() - 1] == u'\\') target.Truncate(target.GetLength() - 1);
  return target;
}

}  // namespace

// ---- shared steps

CViewWndClientFolders::NodePtr CViewWndClientFolders::FocusedNode() const {
  return TreeWnd() ? TreeWnd()->GetFocusedNode() : NodePtr();
}

// A missing engine counts as not writable, so the commands are greyed instead of reaching for an
// engine that is not there.
bool CViewWndClientFolders::IsWritable() const {
  CRKEngine5* engine = FoldersCommandsEngine();
  return engine && !engine->IsReadOnly();
}

// For a drive every top-level folder under its name; for a medium those on
// that medium of its drive.
bool CViewWndClientFolders::TopFolders(const NodePtr& node, std::vector<UINT>& folderIds) const {
  CRKEngine5* engine = FoldersCommandsEngine();
  if (!engine || !node) return false;
  const CString drive = FoldersCommandsDriveText(node);
  // A node of any kind but a medium passes serial 0, which leaves the drive's folders unrestricted
  // by medium.
  const ULONG serial = node->Type == FoldersCommandsNode::eMedium ? node->MediumSerial : 0;
  // An empty list counts as a failure like an engine error, so the callers stop before a dialog
  // opens or a rescan starts. A true answer also implies that the node is not null.
  return engine->GetTopFolders(folderIds, drive.GetString(), serial) == rk::kEngineSuccess && !folderIds.empty();
}

// ---- update rules

void CViewWndClientFolders::OnUpdateDriveCommand(CCmdUI* pCmdUI) {
  const NodePtr node = FocusedNode();
  pCmdUI->Enable(IsWritable() && node && node->Type == FoldersCommandsNode::eDrive);
}

void CViewWndClientFolders::OnUpdateMediaCommand(CCmdUI* pCmdUI) {
  const NodePtr node = FocusedNode();
  pCmdUI->Enable(IsWritable() && node && node->Type == FoldersCommandsNode::eMedium);
}

void CViewWndClientFolders::OnUpdateFolderCommand(CCmdUI* pCmdUI) {
  const NodePtr node = FocusedNode();
  pCmdUI->Enable(IsWritable() && node && node->Type == FoldersCommandsNode::eFolder);
}

void CViewWndClientFolders::OnUpdateToggleFriendly(CCmdUI* pCmdUI) {
  CDBTreeWndTreeCtrl* tree = Tree();
  pCmdUI->Enable(IsWritable());
  // Shows the same option that OnToggleFriendly flips; without a tree the command is shown
  // unchecked.
  pCmdUI->SetCheck(tree && tree->Options().GetBool(FoldersCommandsOptions::ePropFriendlyNames) ? 1 : 0);
}

void CViewWndClientFolders::OnUpdateFolderFind(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

// ---- rescan

void CViewWndClientFolders::OnRescanDrive() {
  std::vector<UINT> ids;
  if (TopFolders(FocusedNode(), ids)) RescanFolders(ids);
}

// One handler serves both commands because TopFolders reads the kind of the focused node itself
// and narrows to the medium when it is one.
void CViewWndClientFolders::OnRescanMedia() { OnRescanDrive(); }

// Reduces the folders to those that can be scanned now, settles the kind of rescan and hands both
// to RunRescan. The two lists grow in step, so paths[i] and ids[i] name the same folder: the scans
// work from the paths, the metadata choices from the ids.
void CViewWndClientFolders::RescanFolders(const std::vector<UINT>& folderIds) {
  CRKEngine5* engine = FoldersCommandsEngine();
  if (!engine || !engine->FileSystem()) return;
  std::vector<CString> paths;
  std::vector<UINT> ids;
  for (UINT id : folderIds) {
    CRKFolder5 folder;
    if (engine->GetFolder(id, &folder) != rk::kEngineSuccess) continue;
    const CString path(folder.URI().WindowsPath().c_str());
    // A folder that is not online under its path and stored serial is left out without a message.
    // Of three folders with one offline, the other two are still rescanned.
    if (!engine->FileSystem()->DirectoryOnline(path, folder.MediaSerial())) continue;
    paths.push_back(path);
    ids.push_back(id);
  }
  if (paths.empty()) return;
  // Without Ctrl this default runs at once and a popup tells the user so. With Ctrl the dialog's
  // answer replaces it; an answer outside the four ERescan values, such as a cancelled dialog,
  // ends in RunRescan's default branch and does nothing.
  int choice = eRescanScan;
  if (VXGUIKeyboard::CTRLPressed()) {
    choice = CRKResManager::Instance()->ShowTaskDialog(kFoldersCommandsRescanChoice, this,
                                                       kFoldersCommandsChoiceButtons);
  } else if (CMainFrame* frame = FoldersCommandsFrame()) {
    frame->ShowInfoPopupAtCentre(*this, kFoldersCommandsRescanPopup, true, true);
  }
  RunRescan(choice, paths, ids);
}

void CViewWndClientFolders::RunRescan(int nChoice, const std::vector<CString>& paths, const std::vector<UINT>& ids) {
  CRKBusyScope busy(true, true, false);
  CRKEngine5* engine = FoldersCommandsEngine();
  CMainFrame* frame = FoldersCommandsFrame();
  switch (nChoice) {
    case eRescanScan:
    case eRescanScanAll:
      // Both scans go to the main frame and differ only in the second argument: 0 for eRescanScan,
      // 1 for eRescanScanAll. They leave here, so what follows deals with metadata alone.
      if (frame) frame->ScanFolders(paths, nChoice == eRescanScan ? 0 : 1);
      return;
    case eRescanMetadata:
    case eRescanQueue: break;
    default: return;
  }
  if (!engine) return;
  // The metadata choices follow the engine's scan option for subfolders, so they cover files in
  // deeper folders exactly when that option is on.
  const bool subFolders =
      (engine->GetScanFolderOptions().flags & CRKEngine5::SScanFolderOptions::eSubFolders) != 0;
  for (UINT id : ids) {
    std::vector<UINT> files;
    engine->GetFolderFiles(id, files, subFolders);
    if (nChoice == eRescanQueue) {
      // The queue choice only adds entries to the engine's update queue, while the other choice
      // starts an import task for each folder. The list is a fresh one for each folder, so no file
      // is carried over from the folder before.
      engine->UpdateQueue().AddEntries(files, CRKEngineUpdateQueue::eMeta, kFoldersCommandsMetadataQueueFlags, 0);
      continue;
    }
    auto task = std::make_unique<CRKTaskMetabase>(true);
    task->ImportFiles(files, 1);
  }
}

// ---- relocation

void CViewWndClientFolders::OnRelocateDrive() { RelocateDriveOrMedium(false); }

void CViewWndClientFolders::OnRelocateMedia() { RelocateDriveOrMedium(true); }

void CViewWndClientFolders::RelocateDriveOrMedium(bool bMedium) {
  const NodePtr node = FocusedNode();
  std::vector<UINT> ids;
  if (!TopFolders(node, ids)) return;
  // The node can be read without a test because TopFolders has already answered false for a null
  // one.
  CDlgRelocateDriveMedia dialog(ids, FoldersCommandsDriveText(node), bMedium ? node->MediumSerial : 0, this);
  if (dialog.DoModal() != IDOK) return;
  // Moves the folders the dialog gives back, not the list it was opened with.
  MoveTopFolders(dialog.GetTargetPath(), dialog.GetFolderIds());
  if (CDBTreeWnd* window = TreeWnd()) window->Refresh();
}

// The target's volume is read once, before anything moves: a target that
// cannot be reached would otherwise skip every folder and look like a
// relocation that worked.
void CViewWndClientFolders::MoveTopFolders(const CString& strTarget, const std::vector<UINT>& folderIds) {
  CRKBusyScope busy(true, true, false);
  CRKEngine5* engine = FoldersCommandsEngine();
  if (!engine || !engine->FileSystem()) return;
  const CString target = FoldersCommandsTarget(strTarget);
  VXFileSystem::SVolumeInfo volume;
  // The backslash taken off above is put back for this call, so "E:" and "E:\" both ask about
  // "E:\".
  if (!engine->FileSystem()->GetVolumeInfo(target + u"\\", volume)) {
    CRKResManager::Instance()->ShowErrorMessage(rk::kEngineFolderUnreadable, nullptr, this);
    return;
  }
  for (UINT id : folderIds) {
    CRKFolder5 folder;
    if (engine->GetFolder(id, &folder) != rk::kEngineSuccess) continue;
    CString dir;
    // Only the directory part is kept, so the old drive drops out and the path below it survives.
    // A folder at "D:\Photos\" with the target "E:\Archive" moves to "E:\Archive\Photos\".
    VXFileSystem::FileSplit(CString(folder.URI().WindowsPath().c_str()), nullptr, &dir, nullptr, nullptr);
    const CRKURI location(std::u16string((target + dir).GetString()), true);
    const DWORD result =
        engine->MoveFolder(id, location, std::u16string(volume.m_strVolumeName.GetString()), volume.m_dwSerialNumber);
    // A failed move is reported and the loop goes on; folders moved earlier stay moved.
    if (result != rk::kEngineSuccess) CRKResManager::Instance()->ShowErrorMessage(result, nullptr, this);
  }
}

void CViewWndClientFolders::OnRelocateFolder() {
  const NodePtr node = FocusedNode();
  if (!node || node->Type != FoldersCommandsNode::eFolder) return;
  auto task = std::make_unique<CRKTaskFolder>(true);
  CString location;
  // The tree is refreshed only after a successful relocation; with any other result it keeps what
  // it shows.
  if (task->RelocateFolder(node->FolderId, location, this) == rk::kEngineSuccess)
    if (CDBTreeWnd* window = TreeWnd()) window->Refresh();
}

// ---- friendly names and the folder filter

void CViewWndClientFolders::OnToggleFriendly() {
  CDBTreeWndTreeCtrl* tree = Tree();
  if (!tree) return;
  // A reference to the tree's own options, not a copy: the flip must land in the object that
  // StoreAndApplyOptions then stores and applies.
  FoldersCommandsOptions& options = tree->Options();
  options.SetBool(FoldersCommandsOptions::ePropFriendlyNames,
                  !options.GetBool(FoldersCommandsOptions::ePropFriendlyNames));
  tree->StoreAndApplyOptions();
}

void CViewWndClientFolders::OnFolderFind() {
  // The filter pane belongs to the tree pane's own docking manager, not to the client's
  // m_pPaneManager, so it can be found only once the tree pane exists. Before that the command
  // does nothing, although it is shown enabled.
  CRKDPManager* manager = m_pTreePane ? m_pTreePane->GetPaneManager() : nullptr;
  CXTPDockingPane* pane = manager ? manager->FindPane(CViewPaneFoldersTree::kFilterPaneId) : nullptr;
  if (!pane) return;
  manager->ShowPane(pane, TRUE);
  pane->SetEnabled(kFoldersCommandsFilterEnabled);
}
