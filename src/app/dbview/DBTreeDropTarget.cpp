// CDBTreeDropTarget: what may be dropped where on the folder tree, the
// drop's tasks and the scan of a drop from outside (see DBTreeDropTarget.h).
#include "src/app/dbview/DBTreeDropTarget.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "base/VXFileSystem.h"
#include "engine/catalog/RKCollectionManager.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "gui/VXGUIKeyboard.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksFile.h"
#include "src/app/tasks/RKTasksFolder.h"
#include "ui/WinUser.h"

namespace {

using DropTargetNode = CDBFolderTree::SNode;

constexpr const char16_t* kDBTreeDropSource = u"DBTreeWndTreeCtrlDropTarget";
constexpr const char16_t* kDBTreeDropQuestion = u"VXR_MSG_DROPFILES";
// The result that marks success for the engine's GetFolder and for the file and folder tasks;
// every other value counts as failure here.
constexpr DWORD kDBTreeDropSuccess = 10001;

COrvidaApp* DBTreeDropApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// A closed engine is answered as null too, so callers need one test for both cases.
CRKEngine5* DBTreeDropEngine() {
  COrvidaApp* app = DBTreeDropApp();
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? engine : nullptr;
}

// No open engine counts as read-only, which makes drag enter and drag over refuse without a test
// of their own.
bool DBTreeDropReadOnly() {
  CRKEngine5* engine = DBTreeDropEngine();
  return !engine || engine->IsReadOnly();
}

// The database folder of a volume's root path ("D:\"), 0 when it has none.
UINT DBTreeDropRootFolder(CRKEngine5& engine, const CDBFolderTree::NodePtr& drive, CString& path) {
  if (!drive) return 0;
  // The path is written before the lookup, so it is filled in even when the answer is 0. A drive
  // named "D:" is looked up as "D:\".
  path = drive->Name;
  VXFileSystem::AppendBackslash(path);
  return engine.GetFolderOid(path, nullptr, 0);
}

// The task manager keeps a task whose operation succeeded; the others go.
bool DBTreeDropKeep(std::unique_ptr<CRKTaskBase> task, DWORD result) {
  // The task is taken by value: on the failing path it is destroyed on return, while release()
  // hands the pointer to the task manager, which must then own it.
  COrvidaApp* app = DBTreeDropApp();
  CRKTaskManager* tasks = app ? app->GetTaskManager() : nullptr;
  if (result != kDBTreeDropSuccess || !tasks) return false;
  tasks->Add(task.release());
  return true;
}

}  // namespace

CDBTreeDropTarget::CDBTreeDropTarget(CDBTreeWndTreeCtrl* pTree) : CRKTreeDropTarget(pTree), m_pFolders(pTree) {}

CDBTreeDropTarget::~CDBTreeDropTarget() = default;

// Call it only from a catch block. With bRefuseDrag the kind becomes 0, which OnDragOver tests
// before its own work, so a failing drag is not logged again at every mouse move.
void CDBTreeDropTarget::LogCurrentException(int line, bool bRefuseDrag) {
  if (CTZLLogfile* log = COrvidaApp::CurrentLog()) log->AddCurrentException(line, kDBTreeDropSource);
  if (bRefuseDrag) m_data.m_nKind = VXDragDropData::eKindNone;
}

// A drag that comes while a drop waits for its scan is not classified, so
// it stays refused to its end, also once the scan has started.
DROPEFFECT CDBTreeDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  // This returns before the path lists are cleared: a pending scan still has to read them in
  // RunScan, and a new drag must not empty them.
  if (DBTreeDropReadOnly() || m_bScanPending) {
    m_data.Clear();
    return DROPEFFECT_NONE;
  }
  m_folderPaths.clear();
  m_filePaths.clear();
  return CRKTreeDropTarget::OnDragEnter(pWnd, pDataObject, dwKeyState, point);
}

DROPEFFECT CDBTreeDropTarget::OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) {
  if (DBTreeDropReadOnly()) return DROPEFFECT_NONE;
  // The base is called for its side effects only; the effect it returns is dropped and decided
  // anew below.
  CRKTreeDropTarget::OnDragOver(pWnd, pDataObject, dwKeyState, point);
  if (m_bScanPending || m_data.m_nKind == VXDragDropData::eKindNone || !m_pFolders || !m_pFolders->m_hWnd)
    return DROPEFFECT_NONE;
  try {
    // Files from outside are read where they lie, so the node under the pointer does not matter
    // and no hit test is made.
    if (m_data.m_nKind == VXDragDropData::eKindShellFiles) return DROPEFFECT_COPY;
    UINT flags = 0;
    const HTREEITEM item = m_pFolders->HitTest(point, &flags);
    // TVHT_ONITEM covers the icon and label of an item. The indent and the space to the right of
    // the label give no node, hence no drop.
    const CDBFolderTree::NodePtr node = item && (flags & TVHT_ONITEM) ? m_pFolders->GetNode(item) : nullptr;
    if (!node || node->Type == DropTargetNode::eDatabase) return DROPEFFECT_NONE;
    const bool folder = node->Type == DropTargetNode::eFolder;
    // What is left here is a folder, a drive or a medium; the latter two take dragged folders
    // only.
    if (!folder && m_data.m_nKind != VXDragDropData::eKindFolders) return DROPEFFECT_NONE;
    // The highlight is more than feedback: OnDrop takes its target from it and not from the drop
    // point.
    m_pFolders->SelectDropTarget(item);
    switch (m_data.m_nKind) {
      case VXDragDropData::eKindFolders: return FoldersEffect(node, dwKeyState);
      case VXDragDropData::eKindFileList:
      case VXDragDropData::eKindFileWindowFiles:
      case VXDragDropData::eKindCollections: return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
      default: return DROPEFFECT_NONE;
    }
  } catch (...) {
    LogCurrentException(__LINE__, true);
  }
  return DROPEFFECT_NONE;
}

// Shared by drag over and drop, so both resolve a node in the same way. The target may be partly
// filled when the answer is false, so use it only after true.
bool CDBTreeDropTarget::TargetOf(const CDBFolderTree::NodePtr& node, STarget& target) const {
  CRKEngine5* engine = DBTreeDropEngine();
  if (!engine || !node) return false;
  switch (node->Type) {
    case DropTargetNode::eDrive:
    case DropTargetNode::eMedium:
      target.folderId = DBTreeDropRootFolder(*engine, node->GetDrive(), target.path);
      return target.folderId != 0;
    case DropTargetNode::eFolder: {
      CRKFolder5 record;
      // The path comes from the database record and not from the node, whose FolderId is the only
      // part used here.
      if (engine->GetFolder(node->FolderId, &record) != kDBTreeDropSuccess) return false;
      target.folderId = node->FolderId;
      target.path = CString(record.URI().WindowsPath().c_str());
      return true;
    }
    default: return false;
  }
}

// Never onto a dragged folder itself, the folder that holds it, or a folder below it.
DROPEFFECT CDBTreeDropTarget::FoldersEffect(const CDBFolderTree::NodePtr& node, DWORD dwKeyState) {
  CRKEngine5* engine = DBTreeDropEngine();
  STarget target;
  CRKFolder5 record;
  // The record's content is not used; reading it only proves that the database still knows the
  // folder.
  if (!engine || !TargetOf(node, target) || engine->GetFolder(target.folderId, &record) != kDBTreeDropSuccess ||
      !engine->IsFolderOnline(target.folderId))
    return DROPEFFECT_NONE;
  for (UINT dragged : m_data.m_arrIds)
    if (dragged == target.folderId || engine->IsFolderChildOf(dragged, target.folderId, false) ||
        engine->IsFolderChildOf(target.folderId, dragged, true))
      return DROPEFFECT_NONE;
  return (dwKeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

BOOL CDBTreeDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) {
  bool result = false;
  try {
    // The base's answer is ignored; the value returned to the drag source is the result gathered
    // below.
    CRKTreeDropTarget::OnDrop(pWnd, pDataObject, dropEffect, point);
    if (m_pFolders && m_pFolders->m_hWnd) {
      if (m_data.m_nKind == VXDragDropData::eKindShellFiles && dropEffect != DROPEFFECT_NONE) {
        result = DropFromOutside();
      } else {
        // Read before the next line, which removes the highlight and with it the only record of
        // the target.
        const HTREEITEM highlighted = m_pFolders->GetDropHilightItem();
        m_pFolders->SelectDropTarget(nullptr);
        if (m_data.m_nKind != VXDragDropData::eKindNone && highlighted && dropEffect != DROPEFFECT_NONE)
          result = DropPayload(highlighted, dropEffect);
      }
    }
  } catch (...) {
    LogCurrentException(__LINE__, false);
  }
  // Reached after an exception as well. The window is tested again because the question and the
  // tasks have run in between.
  if (m_pFolders && m_pFolders->m_hWnd) {
    if (const HTREEITEM caret = m_pFolders->GetSelectedItem()) m_pFolders->EnsureVisible(caret);
    m_pFolders->Invalidate();
  }
  return result ? TRUE : FALSE;
}

// The paths are sorted into files and folders at once, while the drop's
// list is at hand; the scan itself waits for the posted message.
bool CDBTreeDropTarget::DropFromOutside() {
  CRKEngine5* engine = DBTreeDropEngine();
  CRKResManager* resources = CRKResManager::Instance();
  if (!engine || !resources) return false;
  // The drag may come from another program's window, so the main window is brought forward and
  // repainted at once, before the question appears over it.
  if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) {
    ::SetForegroundWindow(main->GetSafeHwnd());
    ::RedrawWindow(main->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
  CRKTaskDialogParams params;
  params.m_dwFlags |= CRKTaskDialogParams::kVerification;
  // The check box starts from the engine's own scan option and the user's choice comes back in the
  // same field. If the option is on it starts at 1; when the user clears it, 0 comes back and
  // m_bIncludeSubFolders becomes false.
  params.m_nVerificationState =
      (engine->GetScanFolderOptions().flags & CRKEngine5::SScanFolderOptions::eSubFolders) ? 1 : 0;
  const int answer = resources->ShowTaskDialog(kDBTreeDropQuestion, m_pFolders,
                                               CRKResManager::kButtonYes | CRKResManager::kButtonNo, &params);
  // Any answer but Yes ends here, before the lists are touched or a message is posted.
  if (answer != IDYES) return false;
  CRKBusyScope busy(true, true, false);
  m_folderPaths.clear();
  m_filePaths.clear();
  for (const CString& path : m_data.m_arrPaths) {
    // A path that is neither an existing file nor an existing folder is left out without a
    // message.
    if (VXFileSystem::FileExistsStatic(path))
      m_filePaths.push_back(path);
    else if (VXFileSystem::DirectoryExistsStatic(path))
      m_folderPaths.push_back(path);
  }
  for (const CString& file : m_filePaths) {
    const CString folder = VXFileSystem::GetPathFromFileName(file);
    // A file in a folder that the database does not know adds that folder to the scan. Dropping
    // D:\new\a.jpg puts the file in m_filePaths and, if D:\new has no id, D:\new in m_folderPaths.
    if (engine->GetFolderOid(folder, nullptr, 0) == 0) m_folderPaths.push_back(folder);
  }
  m_bIncludeSubFolders = params.m_nVerificationState == 1;
  // PostMessage returns at once, so the drop can end first. The lists and the sub-folder flag wait
  // in the members until RunScan reads them.
  m_pFolders->PostMessage(CDBTreeWndTreeCtrl::kMsgStartDropScan, 0, 0);
  return true;
}

bool CDBTreeDropTarget::DropPayload(HTREEITEM hHighlighted, DROPEFFECT dropEffect) {
  CRKEngine5* engine = DBTreeDropEngine();
  STarget target;
  CRKFolder5 record;
  // Drag over tests the online state for dragged folders only, so for files and collections this
  // is the first check. It also catches a folder that has gone since the last drag over.
  if (!engine || !TargetOf(m_pFolders->GetNode(hHighlighted), target) || !engine->IsFolderOnline(target.folderId) ||
      engine->GetFolder(target.folderId, &record) != kDBTreeDropSuccess)
    return false;
  const bool move = dropEffect == DROPEFFECT_MOVE;
  switch (m_data.m_nKind) {
    case VXDragDropData::eKindFileList:
    case VXDragDropData::eKindFileWindowFiles: {
      std::vector<UINT> ids;
      m_data.GetOids(ids);
      // Held files are skipped for a move only: a copy into the folder that already holds the file
      // still reaches the task.
      return DropFiles(std::move(ids), target, move, move);
    }
    case VXDragDropData::eKindFolders: return DropFolders(target);
    case VXDragDropData::eKindCollections: {
      // The bit vector joins the collections and removes repeats: files 3 and 5 in one and 5 and 9
      // in another give 3, 5 and 9. A collection that cannot be read adds nothing.
      CBitVector all;
      for (UINT id : m_data.m_arrIds) {
        CBitVector files;
        if (engine->CollectionManager().GetCollectionOids(static_cast<int>(id), files, false)) all |= files;
      }
      std::vector<UINT> ids;
      all.Convert(ids);
      // Skipping applies to copies too, since a collection's files can lie in many folders, the
      // target among them.
      return DropFiles(std::move(ids), target, move, true);
    }
    default: return false;
  }
}

// Files already in the target folder are left out when asked: a move
// there would do nothing but report each as its own error.
bool CDBTreeDropTarget::DropFiles(std::vector<UINT> ids, const STarget& target, bool bMove, bool bSkipHeld) {
  // Used without a null test: DropPayload, the only caller, has already found the engine open.
  CRKEngine5* engine = DBTreeDropEngine();
  CRKFolder5 record;
  // When the record cannot be read the filter is passed over and all ids go to the task.
  if (bSkipHeld && engine->GetFolder(target.folderId, &record) == kDBTreeDropSuccess && !record.Files().empty()) {
    const std::unordered_set<UINT> held(record.Files().begin(), record.Files().end());
    // With ids 4, 7 and 9 and file 7 already in the folder, 4 and 9 remain.
    ids.erase(std::remove_if(ids.begin(), ids.end(), [&](UINT id) { return held.count(id) != 0; }), ids.end());
  }
  // Nothing to do is answered as false, and no task is created for the undo list.
  if (ids.empty()) return false;
  auto task = std::make_unique<CRKTaskFile>(true);
  const DWORD result = bMove ? task->MoveFiles(ids, target.path, m_pFolders, true)
                             : task->CopyFiles(ids, target.path, m_pFolders, true);
  // The result is taken first, as the task itself is moved into the call and is gone from here
  // afterwards.
  return DBTreeDropKeep(std::move(task), result);
}

// Ctrl as the drop happens, not the effect the drag showed.
bool CDBTreeDropTarget::DropFolders(const STarget& target) {
  // The file tasks take the target's path, the folder tasks its id.
  auto task = std::make_unique<CRKTaskFolder>(true);
  const DWORD result = VXGUIKeyboard::CTRLPressed() ? task->CopyFolders(m_data.m_arrIds, target.folderId, m_pFolders)
                                                    : task->MoveFolders(m_data.m_arrIds, target.folderId, m_pFolders);
  return DBTreeDropKeep(std::move(task), result);
}

void CDBTreeDropTarget::RunScan() {
  try {
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    // Folders come before files, so a folder that was added for the sake of a dropped file is
    // handed over before that file. Without a main frame the folders are skipped, but the files
    // are still read.
    if (!m_folderPaths.empty() && frame)
      frame->ScanFolders(m_folderPaths, m_bIncludeSubFolders ? kScanWithSubFolders : kScanWithoutSubFolders);
    if (CRKEngine5* engine = DBTreeDropEngine(); engine && !m_filePaths.empty()) engine->ScanFiles(m_filePaths, false);
  } catch (...) {
    LogCurrentException(__LINE__, false);
  }
  // Cleared after an exception too; otherwise OnDragEnter would refuse every later drag. Until
  // this line a drag that enters during the scan is still refused.
  m_bScanPending = false;
}
