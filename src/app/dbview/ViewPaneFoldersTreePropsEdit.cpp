// CViewPaneFoldersTreeProps: the folder edits typed or chosen in the grid,
// each written after an undo record (the rest is in
// ViewPaneFoldersTreeProps.cpp).
#include <algorithm>
#include <memory>

#include "base/VXProperty.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/core/RKEngine5.h"
#include "engine/core/RKEngineFrame.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/fileops/ShownPaths.h"
#include "src/app/dbview/DBTreeWnd.h"
#include "src/app/dbview/DBTreeWndTreeCtrl.h"
#include "src/app/dbview/ViewPaneFoldersTreeProps.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksFolder.h"
#include "ui/WinUser.h"

namespace {

// Takes a value edited in the grid, routes it by row id and writes it to the engine's folder
// record. Name edits go through a folder task that does the rename itself; the other edits read
// the folder, change that copy, put an undo task on the application's stack and then store the
// copy. When the engine refuses a write, that undo task comes off again and a refresh brings back
// the stored values. Colour edits repeat this for the selected folders as well.
CRKEngine5* PropsEditEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  CRKEngine5* engine = app ? app->GetEngine() : nullptr;
  return engine && engine->IsOpen() ? engine : nullptr;
}

CRKTaskManager* PropsEditTasks() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetTaskManager() : nullptr;
}

void PropsEditShowError(DWORD result, CWnd* parent) {
  if (CRKResManager* resources = CRKResManager::Instance()) resources->ShowErrorMessage(result, nullptr, parent);
}

}  // namespace

void CViewPaneFoldersTreeProps::ApplyFolderEdit(VXPropertyXTPGridItem* pItem) {
  VXProperty* property = pItem ? pItem->GetProperty() : nullptr;
  // The edit methods below use the engine pointer without testing it, so this check for an open
  // engine has to come before the dispatch.
  if (!property || !PropsEditEngine()) return;
  switch (pItem->GetID()) {
    case ePropName: EditName(*property); break;
    case ePropFriendlyName:
    case ePropComment:
    case ePropThumbnail: EditFolderText(pItem->GetID(), *property); break;
    case ePropColorCoded: EditColorMode(*property); break;
    case ePropTextColor:
    case ePropBackColor: EditColor(pItem->GetID(), *property); break;
    default: break;
  }
}

// Must run before SetFolder, while the engine still holds the old values. The task gets only the
// folder id, not the caller's changed copy. On false nothing was put on the stack, and callers
// then skip their write.
bool CViewPaneFoldersTreeProps::RecordUndo(UINT nFolderId) {
  auto task = std::make_unique<CRKTaskFolder>(true);
  if (task->UpdateProperties(nFolderId) != rk::kEngineSuccess) return false;
  CRKTaskManager* tasks = PropsEditTasks();
  if (!tasks) return false;
  // The task manager takes over the task here, hence release() and not get().
  tasks->Add(task.release());
  return true;
}

// The stored values come back at once; the undo step of the refused
// write goes, so that an undo does not "restore" what never changed.
void CViewPaneFoldersTreeProps::Refused(bool bRemoveUndo) {
  if (bRemoveUndo)
    if (CRKTaskManager* tasks = PropsEditTasks()) tasks->RemoveTopUndo();
  RefreshLater(0);
}

void CViewPaneFoldersTreeProps::EditName(VXProperty& property) {
  auto task = std::make_unique<CRKTaskFolder>(true);
  // The task carries out the rename itself, so it goes on the undo stack only after success. A
  // refusal therefore has no undo step to take off, which is why Refused gets false.
  const DWORD result = task->RenameFolder(m_nShownFolderId, TypedName(property.GetString()));
  if (result == rk::kEngineSuccess) {
    if (CRKTaskManager* tasks = PropsEditTasks()) tasks->Add(task.release());
    return;
  }
  PropsEditShowError(result, this);
  Refused(false);
}

void CViewPaneFoldersTreeProps::EditFolderText(int nId, VXProperty& property) {
  CRKEngine5* engine = PropsEditEngine();
  CRKFolder5 folder;
  if (engine->GetFolder(m_nShownFolderId, &folder) != rk::kEngineSuccess) return;
  // The hint tells SetFolder which part changed; the comment and the thumbnail share this one, and
  // only the friendly name replaces it.
  UINT hint = CRKEngine5::eFolderUpdateComment;
  if (nId == ePropFriendlyName) {
    folder.SetFriendlyName(property.GetString());
    hint = CRKEngine5::eFolderUpdateName;
  } else if (nId == ePropComment) {
    folder.Comment() = property.GetString();
  } else {
    const __int64 index = property.GetInt();
    // The row's value is a position in m_thumbFiles, not a file id. With three files, index 2
    // gives the third id, while -1 or 3 gives 0.
    const UINT file =
        index >= 0 && index < static_cast<__int64>(m_thumbFiles.size()) ? m_thumbFiles[static_cast<size_t>(index)] : 0;
    // Choosing the thumbnail already stored returns here, before an undo step that would change
    // nothing is recorded.
    if (file == folder.Thumbnail()) return;
    folder.Thumbnail() = file;
  }
  if (!RecordUndo(m_nShownFolderId)) return;
  const DWORD result = engine->SetFolder(&folder, hint);
  if (result == rk::kEngineSuccess) return;
  PropsEditShowError(result, this);
  Refused(true);
}

// False covers an unreadable folder, a mode already stored, a missing undo record and a refused
// write. Only the refused write sets bStopped, so a caller looping over folders can pass over the
// first three and end on the last.
bool CViewPaneFoldersTreeProps::StoreColorMode(UINT nFolderId, DWORD dwMode, bool& bStopped) {
  CRKEngine5* engine = PropsEditEngine();
  CRKFolder5 folder;
  if (engine->GetFolder(nFolderId, &folder) != rk::kEngineSuccess || folder.ColorCodeSettings() == dwMode)
    return false;
  folder.ColorCodeSettings() = dwMode;
  if (!RecordUndo(nFolderId)) return false;
  if (engine->SetFolder(&folder, CRKEngine5::eFolderUpdateColor) == rk::kEngineSuccess) return true;
  Refused(true);
  bStopped = true;
  return false;
}

void CViewPaneFoldersTreeProps::EditColorMode(VXProperty& property) {
  VXPropertySchema::SStringChoiceItem choice;
  // Modes run from 0 to 2; anything larger is dropped before a folder is touched.
  if (!property.GetSelectedStringChoice(choice) || choice.Data > 2) return;
  const DWORD mode = choice.Data;
  bool stopped = false;
  std::vector<CDBFolderTree::NodePtr> nodes;
  if (m_pTreeWnd && m_pTreeWnd->GetTree()) m_pTreeWnd->GetTree()->GetSelectedNodes(nodes);
  for (const CDBFolderTree::NodePtr& node : nodes) {
    // The shown folder is left for the call after the loop. Written here, it would make that later
    // call find the mode already stored and return false, and the colour rows would keep their old
    // read-only state.
    if (!node || node->Type != eKindFolder || node->FolderId == m_nShownFolderId) continue;
    StoreColorMode(node->FolderId, mode, stopped);
    if (stopped) return;
  }
  if (!StoreColorMode(m_nShownFolderId, mode, stopped)) return;
  // The two colour rows can be edited only in mode 1; modes 0 and 2 make them read-only.
  for (int id : {ePropTextColor, ePropBackColor})
    if (VXProperty* color = m_folderProps.VXPGetProperty(id); color && color->Template())
      color->Template()->SetReadOnly(mode != 1);
}

void CViewPaneFoldersTreeProps::EditColor(int nId, VXProperty& property) {
  CRKEngine5* engine = PropsEditEngine();
  // Whether a folder has its own colour is held in a flag bit, because 0 is also a valid colour,
  // black.
  const DWORD flag = nId == ePropTextColor ? DWORD(eFolderFlagTextColor) : DWORD(eFolderFlagBackColor);
  const bool none = property.IsNull();
  const COLORREF color = none ? COLORREF(0) : static_cast<COLORREF>(property.GetColor());
  std::vector<CDBFolderTree::NodePtr> nodes;
  if (m_pTreeWnd && m_pTreeWnd->GetTree()) m_pTreeWnd->GetTree()->GetSelectedNodes(nodes);
  // The focused node need not be part of the selection. It is added only when absent, so that it
  // is not handled twice.
  if (const CDBFolderTree::NodePtr focused = m_pTreeWnd ? m_pTreeWnd->GetFocusedNode() : nullptr;
      focused && std::find(nodes.begin(), nodes.end(), focused) == nodes.end())
    nodes.push_back(focused);
  bool changed = false;
  for (const CDBFolderTree::NodePtr& node : nodes) {
    CRKFolder5 folder;
    if (!node || node->Type != eKindFolder || engine->GetFolder(node->FolderId, &folder) != rk::kEngineSuccess)
      continue;
    COLORREF& stored = nId == ePropTextColor ? folder.TextColor() : folder.BackColor();
    const bool has = (folder.Flags() & flag) != 0;
    if (none && has) {
      // Only the bit is cleared and the stored colour stays: flags 0xC without the text bit 0x4
      // become 0x8.
      folder.Flags() &= ~flag;
      changed = true;
    } else if (!none && (!has || stored != color)) {
      folder.Flags() |= flag;
      stored = color;
      changed = true;
    } else if (!changed) {
      continue;
    }
    if (!RecordUndo(node->FolderId)) continue;
    if (engine->SetFolder(&folder, CRKEngine5::eFolderUpdateColor) == rk::kEngineSuccess) continue;
    // The first refusal ends the loop; folders written before it keep their new colour and their
    // undo steps.
    Refused(true);
    return;
  }
}
