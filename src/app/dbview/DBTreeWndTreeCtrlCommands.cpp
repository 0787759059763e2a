// CDBTreeWndTreeCtrl: the commands, label editing, the clipboard, the start
// of a drag, the context menus and the options dialog (see
// DBTreeWndTreeCtrl.h); the drop target is in DBTreeDropTarget.cpp.
//
// Every change of data runs as a task made for it; the task manager keeps
// it when its operation succeeded, otherwise it is deleted. The tree
// changes only when the model reports what the task did.
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "engine/updatequeue/RKEngineUpdateQueue.h"
#include "gui/VXGUIKeyboard.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/dataexchange/VXDataSource.h"
#include "src/app/dbview/DBTreeDropTarget.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/dbview/DBTreeWndTreeCtrlVal.h"
#include "src/app/dialogs/DlgFolderAddMulti.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/preferences/VXPropertyEditorDlg.h"
#include "src/app/preferences/VXPropertyXTPGrid.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksCache.h"
#include "src/app/tasks/RKTasksFile.h"
#include "src/app/tasks/RKTasksFolder.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "src/app/tasks/RKTasksRelations.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"
#include "win32/Shell.h"

namespace {

using CmdNode = CDBFolderTree::SNode;
using CmdOptions = CRKFolderTreeCtrl::CProperties;

// The engine and the tasks report success with this code and not with 0, so a DWORD result that
// still holds its initial 0 counts as a failure wherever it is compared with it.
constexpr DWORD kTreeCmdSuccess = 10001;
constexpr UINT kTreeCmdYesNo = CRKResManager::kButtonYes | CRKResManager::kButtonNo;
constexpr UINT kTreeCmdYesNoCancel = kTreeCmdYesNo | CRKResManager::kButtonCancel;
// Every tree that stores its options through this name writes the same set; the dialog's own key,
// by contrast, is built from the settings name of the one tree.
constexpr const char16_t* kTreeCmdOptionsName = u"shared";
// Scan flags of CMainFrame::ScanFolders: with sub-folders for this scan, and updating only.
constexpr int kTreeCmdScanOwnRecursion = CMainFrame::kScanRecurse | CMainFrame::kScanUpdateOnly;
constexpr DWORD kTreeCmdQueueFlags = 8;
// Number of the engine property that OnCachePurgeRebuild reads to choose between its two
// questions.
constexpr int kTreeCmdCacheRebuildJpegOption = 690;
constexpr UINT kTreeCmdMenuFlags = 11;
constexpr int kTreeCmdDragIcon = 0;
constexpr int kTreeCmdDragBackground = 1000;  // application colour

// Null when the running application is of another class, so each caller tests the pointer before
// using it.
COrvidaApp* TreeCmdApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Answers null for an engine that exists but is not open, so one null test in the callers covers
// no application, no engine and a closed database.
CRKEngine5* TreeCmdEngine() {
  COrvidaApp* app = TreeCmdApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? engine : nullptr;
}

// Null when the main window is missing or of another class; a scan is then silently left out.
CMainFrame* TreeCmdFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

// Without a resource manager nothing can be asked and the answer is IDCANCEL, which the delete,
// remove, relation and cache commands take as a refusal. The params go both ways: they carry the
// texts in and bring the state of the verification box back.
int TreeCmdAsk(const char16_t* id, CWnd* pParent, UINT buttons, CRKTaskDialogParams* params = nullptr) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->ShowTaskDialog(CString(id), pParent, buttons, params) : IDCANCEL;
}

// The path as the file system takes it, for scans, targets and the desktop. A path meant for the
// user's eyes goes through ShownPath first.
CString TreeCmdPath(const CRKFolder5& record) { return CString(record.URI().WindowsPath().c_str()); }

// The ids of the selected folders; drives, media and the root left out.
std::vector<UINT> TreeCmdFolderIds(const CDBTreeWndTreeCtrl& tree) {
  std::vector<UINT> ids, folders;
  tree.GetSelectedFolderIds(ids);
  // A selected node that is no folder arrives here as 0, so a selection read as 12, 0, 31 gives
  // 12, 31. The order of the selection is kept, and the result is empty when no folder is
  // selected.
  for (UINT id : ids)
    if (id != 0) folders.push_back(id);
  return folders;
}

// The files of the folders, with their sub-folders' when the scan options include them.
std::vector<UINT> TreeCmdFolderFiles(CRKEngine5& engine, const std::vector<UINT>& folders) {
  const bool subFolders = (engine.GetScanFolderOptions().flags & CRKEngine5::SScanFolderOptions::eSubFolders) != 0;
  // The bit vector merges the folders' files without duplicates. With sub-folders included and
  // both folder 5 and its sub-folder 9 selected, the files of 9 are found twice but appear once in
  // the result.
  CBitVector all;
  for (UINT id : folders) {
    CBitVector files;
    // A folder the engine cannot answer for adds nothing, and the others still count.
    if (engine.GetFolderFiles(id, files, subFolders) == kTreeCmdSuccess) all |= files;
  }
  std::vector<UINT> ids;
  all.Convert(ids);
  return ids;
}

// The options dialog of the tree with its rule for the size and count rows.
class TreeCmdOptionsDlg : public VXPropertyEditorDlg {
 public:
  TreeCmdOptionsDlg(CDBTreeWndTreeCtrl* tree, const CString& key, const CString& caption)
      : VXPropertyEditorDlg(key, caption, tree->Options().VXPGetPropertyContainers(), true, false, tree), m_tree(tree) {}
  BOOL OnInitDialog() override {
    // The base class runs first because the grid and the edited containers are asked for right
    // after it; without either, the dialog works on with no validator.
    const BOOL result = VXPropertyEditorDlg::OnInitDialog();
    const auto& edited = GetEditedContainers();
    if (VXPropertyXTPGrid* grid = GetGrid(); grid && !edited.empty())
      grid->AddValidator(new CDBTreeWndTreeCtrlVal(grid, edited.front(), m_tree));
    return result;
  }

 private:
  // Not owned. The dialog lives on the stack of the tree's own OnConfigure, so the tree outlives
  // it.
  CDBTreeWndTreeCtrl* m_tree;
};

}  // namespace

// ---- the options' validator

void CDBTreeWndTreeCtrlVal::OnValueChanged(VXPropertyXTPGridItem* pItem) {
  if (!pItem || !pItem->GetProperty() || !GetGrid()) return;
  const int id = static_cast<int>(pItem->GetID());
  // Stays 0 for every row but the two that exclude each other, and then nothing more is done.
  int other = 0;
  if (id == CmdOptions::ePropShowSize) other = CmdOptions::ePropShowCounts;
  if (id == CmdOptions::ePropShowCounts) other = CmdOptions::ePropShowSize;
  // Switching a row off never touches its partner, so both may be off together. It also ends any
  // chain: a partner that has just been set to false would stop here if it were reported as
  // changed.
  if (other == 0 || pItem->GetProperty()->IsNull() || !pItem->GetProperty()->GetBool()) return;
  VXPropertyXTPGridItem* otherItem = GetGrid()->FindItemByID(other);
  VXProperty* otherProperty = otherItem ? otherItem->GetProperty() : nullptr;
  if (!otherProperty || otherProperty->IsNull() || !otherProperty->GetBool()) return;
  // With counts on, ticking size arrives here and sets counts to false. The property is changed
  // directly, so the grid has to be told to show the new value.
  otherProperty->SetBool(false);
  GetGrid()->UpdateItemValue(otherItem);
}

// ---- shared steps

bool CDBTreeWndTreeCtrl::IsPlainFolderName(const CString& strName) { return CRKTaskFolder::IsPlainFolderName(strName); }

// True implies an open engine. Handlers that test this first rely on it and then use the engine
// pointer without a null test of their own, so the test must stay ahead of those uses.
bool CDBTreeWndTreeCtrl::IsWritable() const {
  CRKEngine5* engine = TreeCmdEngine();
  return engine && !engine->IsReadOnly();
}

// The gate of the commands that work on one folder. Under multi-selection it goes by the focused
// item, not by the whole selection. The record is for use only after true: a drive, a medium, the
// root, an unreachable folder when reachability is asked for, or a failed read all give false.
bool CDBTreeWndTreeCtrl::FocusedFolder(CRKFolder5& record, bool bReachable) {
  const NodePtr node = GetFocusedNode();
  CRKEngine5* engine = TreeCmdEngine();
  if (!node || node->Type != CmdNode::eFolder || !engine) return false;
  if (bReachable && !engine->IsFolderOnline(node->FolderId)) return false;
  return engine->GetFolder(node->FolderId, &record) == kTreeCmdSuccess;
}

// Takes the task over in every case. release() hands it to the task manager; after a failure, or
// without a manager, the unique_ptr destroys it on return, so callers must not touch the task
// afterwards.
void CDBTreeWndTreeCtrl::KeepTask(std::unique_ptr<CRKTaskBase> task, bool bSucceeded) {
  COrvidaApp* app = TreeCmdApp();
  CRKTaskManager* tasks = app ? app->GetTaskManager() : nullptr;
  if (bSucceeded && tasks) tasks->Add(task.release());
}

void CDBTreeWndTreeCtrl::ShowInvalidName() {
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->ShowErrorMessage(CRKEngine5::eFolderOpRenameFailed, nullptr, this);
}

// Friendly names show no folder names to pick from: creating asks to show
// the names on disk instead.
bool CDBTreeWndTreeCtrl::FolderNameModeAllowsCreate() {
  // With the names on disk already showing there is nothing to ask.
  if (!m_options.GetBool(CmdOptions::ePropFriendlyNames)) return true;
  if (TreeCmdAsk(u"VXR_MSG_FOLDER_FRIENDLYFOLDERNAME_CREATEFOLDER", this, kTreeCmdYesNo) == IDNO) return false;
  // Changes the options of this tree in memory; unlike OnConfigure, nothing is stored here.
  m_options.SetBool(CmdOptions::ePropFriendlyNames, false);
  ApplyColors();
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  return true;
}

CString CDBTreeWndTreeCtrl::FreeFolderCandidate(const CString& strBase, const CString& strName) const {
  CString candidate = strBase + strName;
  if (!VXFileSystem::DirectoryExistsStatic(candidate)) return candidate;
  for (int i = 1; i <= kMaxNameCandidates; ++i) {
    candidate.Format(u"%s%s-%d", strBase.GetString(), strName.GetString(), i);
    if (!VXFileSystem::DirectoryExistsStatic(candidate)) return candidate;
  }
  return CString();
}

// ---- creating folders

// With every candidate taken nothing is made: the task would be asked for
// a folder that is there, and the editor would open on the user's folder.
void CDBTreeWndTreeCtrl::OnFolderCreate() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDBTreeWndTreeCtrl::OnFolderCreate", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    CRKFolder5 record;
    // The record is filled by the last test, so it must stay last to be reached only when the
    // others hold. The new folder goes on the disk, hence the demand that the focused folder be
    // reachable.
    if (!IsWritable() || !FolderNameModeAllowsCreate() || !FocusedFolder(record, true)) return;
    CRKResManager* resources = CRKResManager::Instance();
    const CString name = resources ? resources->GetString(u"VXR_DBCLIENT_FOLDERS_DEFAULTNEWFOLDERNAME") : CString();
    // The default name is a resource text that may differ by language, so it has to pass the same
    // test as a name typed by the user.
    if (!IsPlainFolderName(name)) return ShowInvalidName();
    CString base = TreeCmdPath(record);
    VXFileSystem::AppendBackslash(base);
    const CString candidate = FreeFolderCandidate(base, name);
    if (candidate.IsEmpty()) {
      CRKTaskDialogParams params;
      params.SetParam(u"{0}", name);
      params.SetParam(u"{1}", ShownPath(base));
      TreeCmdAsk(u"VXR_MSG_FOLDER_CREATE_NOFREENAME", this, CRKResManager::kButtonOK, &params);
      return;
    }
    auto task = std::make_unique<CRKTaskFolder>(true);
    std::vector<UINT> made;
    const DWORD result = task->CreateFolders(record.Oid(), {candidate}, &made);
    // The id of the new folder is noted for the tree as the one to select. An empty list leaves
    // the earlier id as it was.
    if (result == kTreeCmdSuccess && !made.empty()) m_nSelectFolderId = made.front();
    KeepTask(std::move(task), result == kTreeCmdSuccess);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// Each name makes one folder: a name with a path in it is refused whole,
// before anything is made.
void CDBTreeWndTreeCtrl::OnFolderCreateMulti() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDBTreeWndTreeCtrl::OnFolderCreateMulti", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    CRKFolder5 record;
    if (!IsWritable() || !FolderNameModeAllowsCreate() || !FocusedFolder(record, true)) return;
    CDlgFolderAddMulti dialog(record.Oid(), this);
    m_bReloadPending = true;
    const INT_PTR answer = m_addMultiRunner ? m_addMultiRunner(dialog) : dialog.DoModal();
    m_bReloadPending = false;
    if (answer != IDOK || dialog.GetNames().empty()) return;
    for (const CString& name : dialog.GetNames())
      if (!IsPlainFolderName(name)) return ShowInvalidName();
    // The new folders go inside the focused folder unless the dialog asks for siblings. With
    // D:\Photos\2020 focused, siblings are made in D:\Photos. When the node above is a drive or a
    // medium there is no folder id to take, and the focused folder remains the parent.
    UINT parent = record.Oid();
    const NodePtr focused = GetFocusedNode();
    const NodePtr above = focused ? focused->Parent.lock() : nullptr;
    if (!dialog.GetSubFolders() && above && above->Type == CmdNode::eFolder) parent = above->FolderId;
    auto task = std::make_unique<CRKTaskFolder>(true);
    std::vector<UINT> made;
    const DWORD result = task->CreateFolders(parent, dialog.GetNames(), &made);
    KeepTask(std::move(task), result == kTreeCmdSuccess);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// ---- renaming in place

void CDBTreeWndTreeCtrl::OnFolderRename() {
  // EditLabel makes the control send its begin notification, so OnBeginLabelEdit decides whether
  // this item may be renamed at all; no test is needed here.
  if (const HTREEITEM caret = IsMultiSelect() ? GetFocusedItem() : GetSelectedItem()) EditLabel(caret);
  Invalidate();
}

void CDBTreeWndTreeCtrl::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* info = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR);
  *pResult = TRUE;
  // The result was set to TRUE above, which refuses the edit. Each early return therefore means
  // no, and it becomes FALSE only at the end, once everything is prepared.
  const NodePtr node = GetNode(info->item.hItem);
  CRKEngine5* engine = TreeCmdEngine();
  CRKFolder5 record;
  // The editor exists already when this notification comes, filled with the item's label. That
  // label can carry sizes or counts, so the text is replaced below by the bare name.
  const auto edit = reinterpret_cast<HWND>(SendMessage(TVM_GETEDITCONTROL, 0, 0));
  if (!node || !IsWritable() || node->Type != CmdNode::eFolder || (node->Flags & CmdNode::eFlagFixedLocation) ||
      !engine->IsFolderOnline(node->FolderId) || engine->GetFolder(node->FolderId, &record) != kTreeCmdSuccess || !edit)
    return;
  // The editor opens with the name that the current mode will change: the friendly name, or the
  // last part of the folder's path. EndLabelEdit tests the same option to decide where the text
  // goes.
  const CString text = m_options.GetBool(CmdOptions::ePropFriendlyNames) ? ShownName(record.FriendlyName())
                                                                         : ShownName(CString(record.URI().LastName().c_str()));
  ::SetWindowTextW(edit, text.GetString());
  // EndLabelEdit works on this item. It is set together with switching the hot keys off, and
  // OnEndLabelEdit undoes both.
  m_hEditItem = info->item.hItem;
  // Typed keys go to the editor, not to the commands.
  m_pHotKeys->Enable(false);
  *pResult = FALSE;
}

void CDBTreeWndTreeCtrl::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  auto* info = reinterpret_cast<NMTVDISPINFOW*>(pNMHDR);
  *pResult = 0;
  // Comes before every return, so that a cancelled edit or a refused name also gives the program
  // its shortcut keys back.
  m_pHotKeys->Enable(true);
  // The handle is copied and the member cleared before the rename, so while the rename and its
  // messages run no item counts as being edited.
  const HTREEITEM item = m_hEditItem;
  m_hEditItem = nullptr;
  // The control passes a null text when the user cancelled the edit.
  if (!info->item.pszText) return;
  try {
    // Folder items show their labels by callback, from the node the edit
    // has just renamed; an accepted text would replace the callback with a
    // fixed text, and sizes, counts and friendly names would stop following.
    if (EndLabelEdit(item, CString(info->item.pszText))) Invalidate();
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

bool CDBTreeWndTreeCtrl::EndLabelEdit(HTREEITEM hItem, CString text) {
  // Blanks around the name are dropped first, so a text of blanks alone counts as empty in the
  // next test.
  text.Trim();
  const bool friendly = m_options.GetBool(CmdOptions::ePropFriendlyNames);
  // A folder on disk needs a name, but an empty friendly name is let through and stored as such.
  if (text.IsEmpty() && !friendly) {
    ::MessageBeep(MB_OK);
    return false;
  }
  const NodePtr node = GetNode(hItem);
  CRKEngine5* engine = TreeCmdEngine();
  CRKResManager* resources = CRKResManager::Instance();
  CRKFolder5 record;
  // A node that has gone, or an engine that has closed, becomes a "not found" code, so that it is
  // reported through the same message as a failed read.
  const DWORD read = node && engine ? engine->GetFolder(node->FolderId, &record) : rk::kEngineNotFound;
  if (read != kTreeCmdSuccess) {
    if (resources) resources->ShowErrorMessage(read, nullptr, this);
    return false;
  }
  if (friendly) {
    // A friendly name lives in the database alone. It is written straight to the folder's record
    // without a task, so the task manager gets nothing to keep for it.
    record.SetFriendlyName(text);
    const DWORD stored = engine->SetFolder(&record, 2);
    if (stored != kTreeCmdSuccess) {
      if (resources) resources->ShowErrorMessage(stored, nullptr, this);
      return false;
    }
    // The database comes first and the node second: after a failed write the label still shows the
    // old name. The label is asked for by callback and picks the new name up at the next paint.
    node->FriendlyName = text;
    return true;
  }
  // The name as typed, in its real characters, in the form it is kept in.
  text = TypedName(text);
  // The comparison is exact: another case is a new name.
  if (text == CString(record.URI().LastName().c_str())) return true;
  if (!IsPlainFolderName(text)) {
    ShowInvalidName();
    return false;
  }
  auto task = std::make_unique<CRKTaskFolder>(true);
  const DWORD renamed = task->RenameFolder(node->FolderId, text);
  if (renamed != kTreeCmdSuccess) {
    if (resources) resources->ShowErrorMessage(renamed, nullptr, this);
    return false;
  }
  KeepTask(std::move(task), true);
  // Reached after the rename has succeeded, so that the label shown by callback never gets a name
  // the folder does not have.
  node->Name = text;
  return true;
}

// ---- deleting and removing

void CDBTreeWndTreeCtrl::OnDelete() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDBTreeWndTreeCtrl::OnDelete", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    CRKEngine5* engine = TreeCmdEngine();
    const std::vector<UINT> ids = TreeCmdFolderIds(*this);
    // Nothing happens when the selection holds only drives, media or the root. This test also
    // stands in front of the engine's use below.
    if (!IsWritable() || ids.empty()) return;
    // Ctrl held while the command runs skips the question, for one folder as for many.
    const bool ask = !VXGUIKeyboard::CTRLPressed();
    auto task = std::make_unique<CRKTaskFolder>(true);
    DWORD result = 0;
    // One folder is named by its path in the question; for several a single general question
    // covers them all. A refusal returns before the task has done anything, and the unused task is
    // destroyed with its pointer.
    if (ids.size() == 1) {
      CRKFolder5 record;
      if (engine->GetFolder(ids.front(), &record) != kTreeCmdSuccess) return;
      CRKTaskDialogParams params;
      params.SetParam(u"{0}", ShownPath(TreeCmdPath(record)));
      if (ask && TreeCmdAsk(u"VXR_MSG_FOLDER_DELETE", this, kTreeCmdYesNo, &params) != IDYES) return;
      result = task->DeleteFolder(ids.front(), this, true);
    } else {
      if (ask && TreeCmdAsk(u"VXR_MSG_FOLDER_DELETE_MULTI", this, kTreeCmdYesNo) != IDYES) return;
      result = task->DeleteFolders(ids, this);
    }
    KeepTask(std::move(task), result == kTreeCmdSuccess);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// A removal cannot be undone, and the tasks before it named folders that
// may now be gone: the history goes whatever the result.
void CDBTreeWndTreeCtrl::OnRemoveFolder() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDBTreeWndTreeCtrl::OnRemoveFolder", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    CRKEngine5* engine = TreeCmdEngine();
    const std::vector<UINT> ids = TreeCmdFolderIds(*this);
    if (!IsWritable() || ids.empty()) return;
    bool removed = false, withSub = false;
    // On the stack, unlike the task of OnDelete: a removal is not handed to the task manager.
    CRKTaskFolder task(true);
    if (ids.size() == 1) {
      CRKFolder5 record;
      if (engine->GetFolder(ids.front(), &record) != kTreeCmdSuccess) return;
      CRKTaskDialogParams params;
      params.SetParam(u"{0}", ShownPath(TreeCmdPath(record)));
      if (TreeCmdAsk(u"VXR_MSG_FOLDER_REMOVE", this, kTreeCmdYesNo, &params) == IDYES) {
        // The second question is put when there are sub-folders to decide about. Yes takes them
        // out as well, No removes the folder without them, and Cancel gives up the whole removal.
        if (!record.Children().empty()) {
          const int answer = TreeCmdAsk(u"VXR_MSG_FOLDER_REMOVE_SUBFOLDERS", this, kTreeCmdYesNoCancel, &params);
          if (answer == IDCANCEL) return;
          withSub = answer == IDYES;
        }
        // The flag is the reverse of the answer: true tells the task to leave the sub-folders out
        // of the removal.
        task.RemoveFolder(ids.front(), !withSub, this);
        removed = true;
      }
    } else if (TreeCmdAsk(u"VXR_MSG_FOLDER_REMOVE_MULTI", this, kTreeCmdYesNo) == IDYES) {
      // Looks for the first selected folder that has sub-folders, asks once with its path, and
      // applies the answer to the whole selection. With A empty and B and C both having
      // sub-folders, the question names B and C is not asked about. If none has any, withSub stays
      // false.
      for (UINT id : ids) {
        CRKFolder5 record;
        if (engine->GetFolder(id, &record) != kTreeCmdSuccess || record.Children().empty()) continue;
        CRKTaskDialogParams params;
        params.SetParam(u"{0}", ShownPath(TreeCmdPath(record)));
        const int answer = TreeCmdAsk(u"VXR_MSG_FOLDER_REMOVE_SUBFOLDERS", this, kTreeCmdYesNoCancel, &params);
        if (answer == IDCANCEL) return;
        withSub = answer == IDYES;
        break;
      }
      task.RemoveFolders(ids, !withSub, this);
      removed = true;
    }
    COrvidaApp* app = TreeCmdApp();
    // The history is cleared once a removal has been carried out. The reload timer below also
    // starts after a No to the first question, but not after a Cancel about sub-folders, which has
    // already returned.
    if (removed && app && app->GetTaskManager()) app->GetTaskManager()->Clear();
    ::SetTimer(m_hWnd, eTimerReload, kRemoveReloadDelay, nullptr);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// ---- the desktop, scans, relations, stacks and caches

void CDBTreeWndTreeCtrl::OnShellOpen() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDBTreeWndTreeCtrl::OnShellOpen", __LINE__,
                                  RK_SOURCE_FILE);
  CRKFolder5 record;
  // Reachability is not asked for here; the path goes to the desktop as the catalogue has it.
  if (!FocusedFolder(record, false)) return;
  CWnd* main = AfxGetMainWnd();
  ::ShellExecuteW(main ? main->GetSafeHwnd() : nullptr, u"open", TreeCmdPath(record).GetString(), nullptr, nullptr,
                  SW_SHOWNORMAL);
}

void CDBTreeWndTreeCtrl::OnScanFolder() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDBTreeWndTreeCtrl::OnScanFolder", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    CRKEngine5* engine = TreeCmdEngine();
    CMainFrame* frame = TreeCmdFrame();
    CRKFolder5 focused;
    // A focused folder is the condition for the command, but what is scanned is the whole
    // selection gathered below.
    if (!engine || !FocusedFolder(focused, false)) return;
    const bool subFolders = (engine->GetScanFolderOptions().flags & CRKEngine5::SScanFolderOptions::eSubFolders) != 0;
    // When the scan options already include sub-folders no flag is needed. When they do not, this
    // scan brings its own recursion, limited to updating.
    const int flags = subFolders ? 0 : kTreeCmdScanOwnRecursion;
    const std::vector<UINT> ids = TreeCmdFolderIds(*this);
    std::vector<CString> paths;
    for (UINT id : ids) {
      CRKFolder5 record;
      // Folders that cannot be read are left out and the rest are still scanned.
      if (engine->GetFolder(id, &record) == kTreeCmdSuccess) paths.push_back(TreeCmdPath(record));
    }
    // The plain command scans at once and shows a short notice. With Ctrl held the user is first
    // asked which of four kinds of work to do.
    if (!VXGUIKeyboard::CTRLPressed()) {
      if (frame) frame->ShowInfoPopupAtCentre(*this, u"VXR_INFOPOPUP_RESCAN", true, true);
      if (frame) frame->ScanFolders(paths, flags);
      return;
    }
    CRKBusyScope busy(true, false, false);
    // The dialog's own buttons answer by number: IDOK is the normal scan, 1001 the same scan with
    // kScanForce added, 1002 an import for the files, 1003 entries in the update queue. Cancel
    // falls to the default and does nothing.
    switch (TreeCmdAsk(u"VXR_MSG_RESCAN_OPTIONS", this, CRKResManager::kButtonCancel)) {
      case IDOK:
        if (frame) frame->ScanFolders(paths, flags);
        break;
      case 1001:
        if (frame) frame->ScanFolders(paths, flags | CMainFrame::kScanForce);
        break;
      case 1002: {
        // Works on files, not folders: the selection is first turned into file ids, with those of
        // sub-folders if the scan options say so.
        CRKTaskMetabase task(true);
        task.ImportFiles(TreeCmdFolderFiles(*engine, ids), 1);
        break;
      }
      case 1003:
        // Hands the files to the engine's update queue; no task is made for this choice.
        engine->UpdateQueue().AddEntries(TreeCmdFolderFiles(*engine, ids), CRKEngineUpdateQueue::eCore,
                                         kTreeCmdQueueFlags, 0);
        break;
      default: break;
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// The answer 1001 keeps the relations made by hand; the run is not undoable.
void CDBTreeWndTreeCtrl::OnRelationRun() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDBTreeWndTreeCtrl::OnRelationRun", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    CRKEngine5* engine = TreeCmdEngine();
    const NodePtr node = GetFocusedNode();
    if (!engine || !node || !IsWritable()) return;
    const int answer = TreeCmdAsk(u"VXR_MSG_RELATIONS_RERUN", this, CRKResManager::kButtonCancel);
    if (answer == IDCANCEL) return;
    // Any answer other than Cancel and 1001 runs with keep false.
    const bool keep = answer == 1001;
    CRKTaskRelations task(true, nullptr);
    // Used by the medium case alone: a medium is addressed by the name of its drive together with
    // its own serial.
    const NodePtr drive = node->GetDrive();
    // The kind of the focused node sets the scope. For the root it is every file of the database,
    // for a drive its name with serial 0, for a medium its drive and serial. For a folder it is
    // the whole selection, not just the focused one.
    switch (node->Type) {
      case CmdNode::eDatabase: {
        CBitVector files;
        engine->GetFiles(files);
        task.UpdateFiles(files, keep, this);
        break;
      }
      case CmdNode::eDrive: task.UpdateDriveOrMedia(node->Name.GetString(), 0, keep, this); break;
      case CmdNode::eMedium:
        if (drive) task.UpdateDriveOrMedia(drive->Name.GetString(), node->MediumSerial, keep, this);
        break;
      case CmdNode::eFolder: task.UpdateFolders(TreeCmdFolderIds(*this), 0, keep, this); break;
      default: break;
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

void CDBTreeWndTreeCtrl::OnAutoStack() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDBTreeWndTreeCtrl::OnAutoStack", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    const NodePtr node = GetFocusedNode();
    // A beep tells the user that the command does not apply to a drive, a medium, the root or a
    // read-only database.
    if (!node || node->Type != CmdNode::eFolder || !IsWritable()) {
      ::MessageBeep(MB_OK);
      return;
    }
    auto task = std::make_unique<CRKTaskRelations>(true, nullptr);
    // This operation answers with a bool instead of a result code, and KeepTask takes it as it is.
    const bool stacked = task->StackAutoStackFolders(TreeCmdFolderIds(*this), this);
    KeepTask(std::move(task), stacked);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

void CDBTreeWndTreeCtrl::OnCachePurgeRebuild() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDBTreeWndTreeCtrl::OnCachePurgeRebuild", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    CRKEngine5* engine = TreeCmdEngine();
    const NodePtr node = GetFocusedNode();
    if (!engine || !node || !IsWritable()) return;
    const VXProperty* jpeg = engine->VXPGetProperty(kTreeCmdCacheRebuildJpegOption);
    // A missing or null option counts as off and leads to the general question.
    const bool jpegOnly = jpeg && !jpeg->IsNull() && jpeg->GetBool();
    CRKTaskDialogParams params;
    params.m_dwFlags |= CRKTaskDialogParams::kVerification;
    // The verification box starts ticked; the dialog writes the user's choice back into the same
    // field, which is read again below.
    params.m_nVerificationState = 1;
    const int answer = TreeCmdAsk(jpegOnly ? u"VXR_MSG_CACHEMANAGER_PURGEREBUILD_JPEG"
                                           : u"VXR_MSG_CACHEMANAGER_PURGEREBUILD",
                                  this, CRKResManager::kButtonCancel, &params);
    if (answer == IDCANCEL) return;
    // The button picks the base value and the verification box adds the lowest bit. Button 1003
    // with the box ticked gives 4 | 1 = 5, button 1001 with it cleared gives 2, and any other
    // button with it ticked gives 1.
    DWORD mode = answer == 1001 ? 2 : (answer == 1003 ? 4 : 0);
    if (params.m_nVerificationState == 1) mode |= 1;
    CRKTaskCache task(true);
    const NodePtr drive = node->GetDrive();
    // The scope follows the same pattern as in OnRelationRun: a folder stands for the whole
    // selection, the other kinds for the focused node.
    switch (node->Type) {
      case CmdNode::eDatabase: {
        std::vector<UINT> files;
        engine->GetFiles(files);
        task.PurgeRebuildFiles(files, mode, this);
        break;
      }
      case CmdNode::eDrive: task.PurgeRebuildDriveOrMedia(node->Name.GetString(), mode, 0, this); break;
      case CmdNode::eMedium:
        if (drive) task.PurgeRebuildDriveOrMedia(drive->Name.GetString(), mode, node->MediumSerial, this);
        break;
      case CmdNode::eFolder: task.PurgeRebuildFolders(TreeCmdFolderIds(*this), mode, this); break;
      default: break;
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// ---- options

void CDBTreeWndTreeCtrl::ApplyOptionChanges() {
  // Shared by the dialog's Apply and its end. Colours and thumbnails change at once, while the
  // items are rebuilt by the timer.
  ApplyColors();
  SwitchFolderThumbs(m_options.GetBool(CmdOptions::ePropShowThumbnails));
  // Setting the same timer again restarts it, so several changes within 100 ms lead to one reload.
  // The window test is needed because SetTimer with a null window would start a timer that belongs
  // to the thread, not to the tree.
  if (m_hWnd) ::SetTimer(m_hWnd, eTimerReload, kShortReloadDelay, nullptr);
}

// Whatever the dialog's answer the options are stored: a cancelled dialog
// stores the values it restored.
void CDBTreeWndTreeCtrl::OnConfigure() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDBTreeWndTreeCtrl::OnConfigure", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    // Taken before the dialog opens, because each Apply writes the edited values into m_options
    // while it is still open (OnPropertyEditorMsg). Without this copy a later Cancel could not
    // take them back.
    const VXPropertyHandler backup(static_cast<const VXPropertyHandler&>(m_options));
    CString key;
    key.Format(u"foldertree.conf.%s", m_strSettingsName.GetString());
    CRKResManager* resources = CRKResManager::Instance();
    const CString caption = resources ? resources->GetString(u"VXR_DBCLIENT_FOLDERS_CONFIGURE_CAPTION") : CString();
    INT_PTR answer = IDCANCEL;
    {
      // The inner block destroys the dialog, which was given the tree's own property containers,
      // before m_options is written over below.
      TreeCmdOptionsDlg dialog(this, key, caption);
      answer = m_configureRunner ? m_configureRunner(dialog) : dialog.DoModal();
    }
    // The order matters from here on: restore first, then apply, then store. Applying is needed
    // after a Cancel too, since an earlier Apply may have changed colours and thumbnails on the
    // screen.
    if (answer != IDOK) m_options.VXPCopy(backup.VXPGetPropertyContainers());
    ApplyOptionChanges();
    CRKFolderTreeCtrl::StoreSettings(m_options, kTreeCmdOptionsName);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// The dialog's Apply while it stays open: the tree shows the edited values at once, but they are
// not stored before OnConfigure ends. Other codes, or a notice without a dialog, are ignored.
LRESULT CDBTreeWndTreeCtrl::OnPropertyEditorMsg(WPARAM wParam, LPARAM lParam) {
  const auto* record = reinterpret_cast<const VXPropertyEditorDlg::SNotify*>(lParam);
  if (wParam != VXPropertyEditorDlg::kCodeApply || !record || !record->pDialog) return 0;
  m_options.VXPCopy(record->pDialog->GetEditedContainers());
  ApplyOptionChanges();
  Invalidate();
  return 0;
}

// ---- the clipboard

bool CDBTreeWndTreeCtrl::SetClipboardData(bool bCopy) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDBTreeWndTreeCtrl::SetClipboardData", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    CWaitCursor wait;
    CRKEngine5* engine = TreeCmdEngine();
    const std::vector<UINT> ids = TreeCmdFolderIds(*this);
    // Without a selected folder it stops before the clipboard is opened, so what another program
    // put there stays.
    if (!engine || ids.empty()) return false;
    VXClipboardManager clipboard(this);
    if (!clipboard.Open(true)) return false;
    CString text;
    // Builds one path per line for programs that take text, with no line break after the last. A
    // folder that cannot be read is missing from the text, yet its id stays in the list placed
    // below.
    for (UINT id : ids) {
      CRKFolder5 record;
      if (engine->GetFolder(id, &record) != kTreeCmdSuccess) continue;
      if (!text.IsEmpty()) text += u"\r\n";
      text += ShownPath(TreeCmdPath(record));
    }
    clipboard.SetClipboardText(text);
    // The id list is what OnFolderPaste reads. It carries the identity of the database, because
    // the ids have a meaning in that one alone, and the mode that later decides between copying
    // and moving. The result goes by this format, not by the text.
    const bool placed = clipboard.SetClipboardOidList(
        VXClipboardManager::eFormatFolders, engine->GetUniqueIDString(), ids,
        bCopy ? VXClipboardManager::eHeaderCopy : VXClipboardManager::eHeaderCut);
    clipboard.Close();
    return placed;
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return false;
}

void CDBTreeWndTreeCtrl::OnCopy() { SetClipboardData(true); }

void CDBTreeWndTreeCtrl::OnCut() {
  // A cut moves nothing yet; it marks the list so that the paste moves the folders. As that
  // changes data it needs a writable database, while a plain copy does not.
  if (IsWritable()) SetClipboardData(false);
}

// A list another database put on the clipboard names other folders and
// files: GetClipboardOidList refuses it, and nothing happens.
void CDBTreeWndTreeCtrl::OnFolderPaste() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CDBTreeWndTreeCtrl::OnFolderPaste", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    CRKBusyScope busy(true, true, false);
    CRKEngine5* engine = TreeCmdEngine();
    CRKFolder5 record;
    // The target must be a reachable folder, since the paste works on the disk.
    if (!engine || !IsWritable() || !FocusedFolder(record, true)) return;
    CString target = TreeCmdPath(record);
    // The file tasks get the target as a path ending in a backslash; the folder tasks below get
    // the folder's id instead.
    VXFileSystem::AppendBackslash(target);
    VXClipboardManager clipboard(this);
    std::vector<UINT> ids;
    DWORD mode = 0;
    CString database = engine->GetUniqueIDString();
    // Files go before folders: when the clipboard offers both formats, the folder list is not
    // looked at.
    if (clipboard.IsFormatAvailable(VXClipboardManager::eFormatFiles)) {
      if (!clipboard.GetClipboardOidList(VXClipboardManager::eFormatFiles, database, ids, mode)) return;
      auto task = std::make_unique<CRKTaskFile>(true);
      DWORD result = 0;
      if (mode == VXClipboardManager::eHeaderCopy) {
        result = task->CopyFiles(ids, target, this, true);
      } else {
        result = task->MoveFiles(ids, target, this, true);
        clipboard.Clear(true);
      }
      KeepTask(std::move(task), result == kTreeCmdSuccess);
    } else if (clipboard.IsFormatAvailable(VXClipboardManager::eFormatFolders)) {
      if (!clipboard.GetClipboardOidList(VXClipboardManager::eFormatFolders, database, ids, mode)) return;
      auto task = std::make_unique<CRKTaskFolder>(true);
      const DWORD result = mode == VXClipboardManager::eHeaderCopy ? task->CopyFolders(ids, record.Oid(), this)
                                                                   : task->MoveFolders(ids, record.Oid(), this);
      // After a failure the tree is reloaded so that it shows what the model now holds; after a
      // success it follows the model's events.
      if (result != kTreeCmdSuccess) ::SetTimer(m_hWnd, eTimerReload, kShortReloadDelay, nullptr);
      KeepTask(std::move(task), result == kTreeCmdSuccess);
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// ---- dragging folders

void CDBTreeWndTreeCtrl::OnBeginDrag(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const HTREEITEM dragged = reinterpret_cast<NMTREEVIEWW*>(pNMHDR)->itemNew.hItem;
  CRKEngine5* engine = TreeCmdEngine();
  // A drag without an item in the notification still goes on if something is selected. In a
  // read-only database no drag starts.
  if (!IsWritable() || !engine || (!dragged && !GetSelectedItem())) return;
  try {
    // Dragging an item outside the selection selects it first, so that the ids read below are
    // those of what the user grabbed. An item already selected leaves the selection alone, and a
    // group of folders is dragged as a whole.
    if (dragged && !(GetItemState(dragged, TVIS_SELECTED) & TVIS_SELECTED)) SelectItem(dragged);
    const NodePtr node = GetFocusedNode();
    if (!node || node->Type != CmdNode::eFolder || !engine->IsFolderOnline(node->FolderId)) return;
    VXDataSource source;
    source.m_data.m_nKind = VXDragDropData::eKindFolders;
    // Must come after the selection above has been brought up to date. Drives and media selected
    // along with the folders are dropped here.
    source.m_data.m_arrIds = TreeCmdFolderIds(*this);
    COrvidaApp* app = TreeCmdApp();
    const CAppSettings* settings = app ? app->GetAppSettings() : nullptr;
    const VXProperty* colour = settings ? settings->VXPGetProperty(kTreeCmdDragBackground) : nullptr;
    source.SetDragImageFromStrip(kTreeCmdDragIcon, this,
                                 colour && !colour->IsNull() ? static_cast<COLORREF>(colour->GetColor()) : COLORREF(0));
    // The ids mean nothing without their database, so its identity travels with them; if it cannot
    // be attached the drag does not start.
    const GUID database = engine->GetUniqueID();
    if (!source.SetGlobalData(VXDataSource::eFormatPrivate, &database)) return;
    if (m_dragRunner)
      m_dragRunner(source);
    else
      source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// ---- the context menus

void CDBTreeWndTreeCtrl::OnRButtonDown(UINT nFlags, CPoint point) {
  // Read before the base class handles the click, since that may move the focus; the comparison
  // below needs the state from before.
  const HTREEITEM before = IsMultiSelect() ? GetFocusedItem() : GetSelectedItem();
  CRKTreeBase::OnRButtonDown(nFlags, point);
  SetFocus();
  // Kept in client coordinates, the kind ShowContextMenu expects.
  m_rightClick = SRightClick{nFlags, point.x, point.y};
  // The menu selects the item under the pointer: a change unless it is the focused one.
  UINT flags = 0;
  const HTREEITEM hit = HitTest(point, &flags);
  const HTREEITEM after = IsMultiSelect() ? GetFocusedItem() : GetSelectedItem();
  // A click that changes the focused item, or will do so once the menu selects it, delays the menu
  // by 500 ms; one on the item already focused waits 50 ms. A hit beside the icon and label does
  // not count as a change.
  const bool moved = after != before || (hit && hit != before && (flags & TVHT_ONITEM));
  ::SetTimer(m_hWnd, eTimerContextMenu, moved ? kMenuElsewhereDelay : kMenuOnFocusedDelay, nullptr);
}

void CDBTreeWndTreeCtrl::OnContextMenu(CWnd*, CPoint) {
  // The point passed in is ignored in favour of the pointer's place. For the menu key Windows
  // passes -1, -1, which names no position; the menu then belongs to the item under the pointer.
  CPoint at;
  ::GetCursorPos(&at);
  ScreenToClient(&at);
  ShowContextMenu(at.x, at.y);
}

void CDBTreeWndTreeCtrl::ShowContextMenu(int x, int y) {
  // A tip still showing would otherwise lie over the menu.
  if (const auto tips = reinterpret_cast<HWND>(SendMessage(TVM_GETTOOLTIPS))) ::SendMessageW(tips, TTM_POP, 0, 0);
  UINT flags = 0;
  const HTREEITEM item = HitTest(CPoint(x, y), &flags);
  // Over the empty part of the tree no menu opens.
  if (!item) return;
  // HitTest also names an item when the pointer is in its indent or to the right of its label. The
  // selection stays as it is then, but the menu is still chosen by that item's node.
  if (flags & TVHT_ONITEM) SelectItem(item);
  const NodePtr node = GetNode(item);
  if (!node) return;
  switch (node->Type) {
    case CmdNode::eDatabase: m_nLastMenu = eMenuDatabase; break;
    case CmdNode::eDrive: m_nLastMenu = eMenuDrive; break;
    case CmdNode::eMedium: m_nLastMenu = eMenuMedium; break;
    default: m_nLastMenu = eMenuFolder; break;
  }
  // The menu is placed in screen coordinates, while x and y count from the tree's client area.
  CPoint screen(x, y);
  ClientToScreen(&screen);
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->TrackPopupMenu(m_nLastMenu, GetCommandBars(), nullptr, kTreeCmdMenuFlags, this,
                              static_cast<DWORD>(kAppContext), screen.x, screen.y);
}

// ---- the scan of a drop from outside

void CDBTreeWndTreeCtrl::SetUpDropTarget() {
  // Safe to call more than once: a second call keeps the target that is already registered.
  if (m_pDropTarget) return;
  m_pDropTarget = std::make_unique<CDBTreeDropTarget>(this);
  m_pDropTarget->Register(this);
}

LRESULT CDBTreeWndTreeCtrl::OnStartDropScan(WPARAM, LPARAM) {
  if (!m_pDropTarget) return 0;
  // Marks the scan as waiting before the timer starts. Another drop within the 500 ms restarts the
  // same timer, and RunDropScan then runs once, after the last one.
  m_pDropTarget->SetScanPending(true);
  ::SetTimer(m_hWnd, eTimerDropScan, kDropScanDelay, nullptr);
  return 0;
}

void CDBTreeWndTreeCtrl::RunDropScan() {
  if (m_pDropTarget) m_pDropTarget->RunScan();
}

// ---- update handlers

void CDBTreeWndTreeCtrl::OnUpdateAlways(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CDBTreeWndTreeCtrl::OnUpdateWritable(CCmdUI* pCmdUI) { pCmdUI->Enable(IsWritable()); }

void CDBTreeWndTreeCtrl::OnUpdateFolder(CCmdUI* pCmdUI) {
  const NodePtr node = GetFocusedNode();
  // Asks neither for a writable database nor for a reachable folder.
  pCmdUI->Enable(node && node->Type == CmdNode::eFolder);
}

void CDBTreeWndTreeCtrl::OnUpdateWritableFolder(CCmdUI* pCmdUI) {
  const NodePtr node = GetFocusedNode();
  pCmdUI->Enable(IsWritable() && node && node->Type == CmdNode::eFolder);
}

void CDBTreeWndTreeCtrl::OnUpdateReachableFolder(CCmdUI* pCmdUI) {
  const NodePtr node = GetFocusedNode();
  CRKEngine5* engine = TreeCmdEngine();
  // IsWritable stands first because it guards the engine pointer used at the end, and the
  // reachability test is last so that it is made for folders alone.
  pCmdUI->Enable(IsWritable() && node && node->Type == CmdNode::eFolder && engine->IsFolderOnline(node->FolderId));
}

void CDBTreeWndTreeCtrl::OnUpdateRename(CCmdUI* pCmdUI) {
  const NodePtr node = GetFocusedNode();
  // With no focused node the command keeps the state it had.
  if (!node) return;
  CRKEngine5* engine = TreeCmdEngine();
  // A friendly name is stored in the database, so the command is offered for an offline folder
  // too; a name on disk needs the folder to be reachable.
  pCmdUI->Enable(IsWritable() && node->Type == CmdNode::eFolder &&
                 (m_options.GetBool(CmdOptions::ePropFriendlyNames) || engine->IsFolderOnline(node->FolderId)));
}

void CDBTreeWndTreeCtrl::OnUpdateScanFolder(CCmdUI* pCmdUI) {
  if (!GetFocusedNode()) return;
  OnUpdateReachableFolder(pCmdUI);
}

void CDBTreeWndTreeCtrl::OnUpdatePaste(CCmdUI* pCmdUI) {
  const NodePtr node = GetFocusedNode();
  bool enable = IsWritable() && node && node->Type == CmdNode::eFolder;
  // The clipboard is looked at only when the focused node could take a paste at all.
  if (enable) {
    VXClipboardManager clipboard(this);
    // Goes by the formats alone. A list from another database also enables the command; it is
    // refused when OnFolderPaste reads it.
    enable = clipboard.IsFormatAvailable(VXClipboardManager::eFormatFiles) ||
             clipboard.IsFormatAvailable(VXClipboardManager::eFormatFolders);
  }
  pCmdUI->Enable(enable);
}
