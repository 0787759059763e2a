// VXFileWnd: the file commands that act on the selection from the cells:
// the double-click actions, opening in the viewer and rename, with their
// command-table handlers (see VXFileWnd.h). Delete or reject is the
// command table's (VXFileWndCommands.cpp); the cells' notices are in
// VXFileWndNotify.cpp.
//
// Error rule: as the window's (VXFileWnd.h); a task that fails is deleted
// and never reaches the task manager (VXFileWndTaskPattern.h).
#include <algorithm>
#include <vector>

#include "base/VXProperty.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndCommands.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndTaskPattern.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tasks/RKTasksFile.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"

namespace {

constexpr const char16_t* kFileCommandsSource = u"VXFileWndFileCommands";
// DoubleClickChoice picks the entry by adding 1 for Ctrl and 2 for Shift, so Shift alone reads
// entry 2, setting 1802. The order here must keep matching that sum.
constexpr UINT kFileCommandsDblClickSettings[] = {1800, 1801, 1802, 1803};  // none, Ctrl, Shift, both

// The cast gives null when there is no application object or it is of another class. The engine
// and setting helpers below turn that into null or false, so their callers test one result.
COrvidaApp* FileCommandsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

CRKEngine5* FileCommandsEngine() { return FileCommandsApp() ? FileCommandsApp()->GetEngine() : nullptr; }

CMainFrame* FileCommandsFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

// A missing application, settings object or property, or a property holding null, reads as
// switched off.
bool FileCommandsAppSetting(int id) {
  COrvidaApp* app = FileCommandsApp();
  const VXProperty* property = app && app->GetAppSettings() ? app->GetAppSettings()->VXPGetProperty(id) : nullptr;
  return property && !property->IsNull() && property->GetBool();
}

// An info popup of the main frame (none without one); its text id is its key.
void FileCommandsHint(CPoint screen, LPCWSTR textId) {
  CMainFrame* frame = FileCommandsFrame();
  if (CRKInfoPopupManager* popups = frame ? frame->GetInfoPopupManager() : nullptr)
    popups->ShowPopupId(screen, textId, CString(textId), true, true, 0);
}

// A question the user may switch off: shown with its check box unless it
// was switched off, and switched off for good when the box was ticked.
void FileCommandsAskOnce(CWnd* parent, LPCWSTR messageId, LPCWSTR key) {
  CMainFrame* frame = FileCommandsFrame();
  // The key names the switch and the message id names the text, so the two viewer notes share one
  // text but are switched off separately. Without a main frame the note is shown every time and a
  // ticked box is not kept.
  if (frame && !frame->IsInfoPopupEnabled(CString(key))) return;
  CRKTaskDialogParams params;
  params.m_dwFlags = CRKTaskDialogParams::kVerification;
  CRKResManager::Instance()->ShowTaskDialog(CString(messageId), parent, CRKResManager::kButtonOK, &params);
  if (params.m_nVerificationState == 1 && frame) frame->DisableInfoPopup(CString(key));
}

// The stack of a member is collapsed; the version set of a master is.
bool FileCommandsStackCollapsed(CRKRelationManager& relations, const VXFileWndItem& item) {
  // Stack number 0 counts as no stack, so a member flag alone does not make the item collapsed.
  return (item.m_nRelationState & VXFileWndItem::eRelStackMember) && item.m_nStackID != 0 &&
         !relations.StackIsExpanded(item.m_nStackID, eRelationStack);
}

bool FileCommandsVersionsCollapsed(CRKRelationManager& relations, const VXFileWndItem& item) {
  if (!(item.m_nRelationState & VXFileWndItem::eRelHasVersions)) return false;
  UINT stack = 0;
  // The set's number is looked up from the file id first. If that look-up fails the answer is
  // false, and the file opens in the ordinary way.
  return relations.StackGetStack(item.m_nFileID, eRelationVersion, stack) &&
         !relations.StackIsExpanded(stack, eRelationVersion);
}

}  // namespace

// ---- the command table's handlers

void VXFileWndCommands::Rename(VXFileWnd& window, UINT) { window.RenameSelection(); }

void VXFileWndCommands::ViewerSend(VXFileWnd& window, UINT) { window.OpenInViewer(false); }

// ---- the double-click actions

int VXFileWnd::DoubleClickChoice(bool ctrl, bool shift) {
  const UINT id = kFileCommandsDblClickSettings[(ctrl ? 1 : 0) + (shift ? 2 : 0)];
  const VXProperty* property = m_settings.VXPGetProperty(static_cast<int>(id));
  VXPropertySchema::SStringChoiceItem choice;
  // 0 stands for no usable choice; RunDoubleClickAction answers it with a beep and a hint.
  if (!property || property->IsNull() || !property->GetSelectedStringChoice(choice)) return 0;
  return static_cast<int>(choice.Data);
}

void VXFileWnd::RunDoubleClickAction(int choice) {
  CPoint centre(0, 0);
  if (m_hWnd) {
    CRect client;
    GetClientRect(&client);
    centre = client.CenterPoint();
    ClientToScreen(&centre);
  }
  // 1 is the viewer, 2 the slideshow and 3 the file open command. Any other value, such as the 0
  // of an unset choice, ends here without running a command.
  if (choice < 1 || choice > 3) {
    ::MessageBeep(MB_OK);
    FileCommandsHint(centre, u"VXR_INFOPOPUP_FILEWND_DBLCLICK_NONE");
    return;
  }
  FileCommandsHint(centre, u"VXR_INFOPOPUP_FILEWND_DBLCLICK");
  if (choice == 1)
    OpenInViewer(true);
  else if (m_hWnd)
    SendMessage(WM_COMMAND, choice == 2 ? fwcmd::ID_CMD_TOOL_SLIDESHOW : fwcmd::ID_CMD_FILE_OPEN, 0);
}

// ---- the viewer

void VXFileWnd::OpenInViewer(bool fromDoubleClick) {
  std::vector<UINT> ids;
  GetSelectedFileIds(ids, false);
  const VXFileWndItem* focused = GetFocusedItem();
  CRKEngine5* engine = FileCommandsEngine();
  // The stack is tested before the versions, so an item that is both a member of a collapsed stack
  // and the master of a collapsed version set opens its stack. Each branch returns after its
  // command, otherwise the single file would be opened as well.
  if (ids.size() == 1 && focused && engine && FileCommandsAppSetting(CAppSettings::ePrefViewerSingleSelOpenStack)) {
    CRKRelationManager& relations = engine->RelationManager();
    // The whole collapsed family opens, whatever the answer to the note.
    if (FileCommandsStackCollapsed(relations, *focused)) {
      FileCommandsAskOnce(this, u"VXR_MSG_FILEWND_OPEN_STACK_IN_VIEWER", kKeyOpenStackInViewer);
      if (m_hWnd) SendMessage(WM_COMMAND, fwcmd::ID_CMD_STACK_VIEWER, 0);
      return;
    }
    if (FileCommandsVersionsCollapsed(relations, *focused)) {
      FileCommandsAskOnce(this, u"VXR_MSG_FILEWND_OPEN_STACK_IN_VIEWER", kKeyOpenVersionsInViewer);
      if (m_hWnd) SendMessage(WM_COMMAND, fwcmd::ID_CMD_VERSION_VIEWER, 0);
      return;
    }
  }
  // An empty selection comes this way too. With one file selected among 40, the viewer gets the
  // files on display, while the focused file's id still goes along as a separate argument.
  if (ids.size() <= 1 && m_items.size() > 1 && FileCommandsAppSetting(CAppSettings::ePrefViewerSingleSel)) {
    GetDisplayFileIds(ids);
    CPoint centre(0, 0);
    if (m_hWnd) {
      CRect client;
      GetClientRect(&client);
      centre = client.CenterPoint();
      ClientToScreen(&centre);
    }
    FileCommandsHint(centre, u"VXR_INFOPOPUP_VIEWER_SINGLESEL");
  }
  int sortContext[2] = {0, 0};
  CRKSortDefinition definition;
  // The sort definition is asked for only when this kind of window has a custom order context.
  // Otherwise the container gets null in place of the context. The array is local, so the pointer
  // to it is good only during the call.
  const bool sorted = CustomOrderContext(m_nKind) >= 0 && GetSortDefinition(definition);
  if (sorted) {
    const VXFileWndGroup* group = focused ? GetItemGroup(focused) : nullptr;
    sortContext[0] = SortStoreId(m_nKind);
    sortContext[1] = group ? static_cast<int>(group->m_nKeyOid) : 0;
  }
  m_pContainer->OpenInViewer(ids, focused ? focused->m_nFileID : 0, sorted ? sortContext : nullptr,
                             fromDoubleClick ? 1 : 0);
}

// The ids are taken by value because the list is reordered here; the caller's own list keeps its
// order.
void VXFileWnd::OpenSetInViewer(std::vector<UINT> ids, UINT focusFile) {
  if (ids.empty() || !m_pContainer) return;
  std::vector<UINT> rest(ids.begin() + 1, ids.end());
  // The first id keeps its place and the others are sorted behind it: from {9, 4, 7}, 9 stays in
  // front and 4 and 7 take the sorted order. Copying from the second id relies on the test for an
  // empty list above.
  SortFileIds(rest, m_pGroup ? m_pGroup->Oid() : 0);
  ids.resize(1);
  ids.insert(ids.end(), rest.begin(), rest.end());
  int sortContext[2] = {0, 0};
  CRKSortDefinition definition;
  const bool sorted = GetSortDefinition(definition);
  if (sorted) {
    const VXFileWndItem* focused = GetFocusedItem();
    const VXFileWndGroup* group = focused ? GetItemGroup(focused) : nullptr;
    // Unlike OpenInViewer, a kind without a custom order still passes a context here, with 0 as
    // its store id.
    sortContext[0] = CustomOrderContext(m_nKind) >= 0 ? SortStoreId(m_nKind) : 0;
    sortContext[1] = group ? static_cast<int>(group->m_nKeyOid) : 0;
  }
  m_pContainer->OpenInViewer(ids, focusFile, sorted ? sortContext : nullptr, 1);
}

// ---- rename

void VXFileWnd::RenameSelection() {
  std::vector<UINT> ids;
  GetSelectedFileIds(ids, false);
  // 0 means no file yet. An empty selection skips the question below and ends at the test for 0.
  UINT file = ids.size() == 1 ? ids.front() : 0;
  if (ids.size() > 1) {
    const int answer = CRKResManager::Instance()->ShowTaskDialog(
        u"VXR_MSG_FILEWND_FILERENAME", this,
        CRKResManager::kButtonYes | CRKResManager::kButtonNo | CRKResManager::kButtonCancel);
    if (answer == IDCANCEL) return;
    // Yes hands over to the renamer tool and ends here. No goes on with the focused file alone,
    // and Cancel changes nothing.
    if (answer == IDYES) {
      if (m_hWnd) SendMessage(WM_COMMAND, fwcmd::ID_CMD_TOOL_RENAMER, 0);
      return;
    }
    file = GetFocusedFileId();
  }
  CRKEngine5* engine = FileCommandsEngine();
  if (file == 0 || !engine) return;
  // The test comes before the task is made, so a file that is not online costs a beep and no
  // dialog.
  if (!engine->IsFileOnline(file)) {
    ::MessageBeep(MB_OK);
    return;
  }
  FileWndRunTask(new CRKTaskFile(true), kFileCommandsSource,
                 [&](CRKTaskFile& task) { return task.RenameFileDlg(file, this); });
  // Runs whatever the task's result, so the keyboard goes back to the window after a cancelled or
  // failed rename too.
  if (m_hWnd) SetFocus();
}
