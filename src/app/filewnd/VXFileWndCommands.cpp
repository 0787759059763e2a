// VXFileWndCommands: the handlers of the file window's command table (see
// VXFileWndCommands.h). Every command that changes files acts on the
// selected files, never on the focused one alone.
#include "src/app/filewnd/VXFileWndCommands.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "base/BitVector.h"
#include "base/RKException.h"
#include "base/VXFileSystem.h"
#include "base/VXProperty.h"
#include "engine/catalog/RKFileGroup.h"
#include "engine/catalog/RKFolder5.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/RKAnnoManager.h"
#include "gui/VXGUIKeyboard.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/dialogs/DlgRelationUnlink.h"
#include "src/app/filewnd/FileWndFindDelegate.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndContainerBase.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndTaskPattern.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksAnnotations.h"
#include "src/app/tasks/RKTasksFile.h"
#include "src/app/tasks/RKTasksFolder.h"
#include "src/app/tasks/RKTasksMetabase.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "src/app/tasks/RKTasksRelations.h"
#include "src/app/settings/AppSettings.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPToolBar.h"

namespace {

// Goes along with each task that FileWndCommandsRun starts in this file, as the name of where the
// task came from.
constexpr const char16_t* kFileWndCommandsSource = u"VXFileWndCommands";
// GetFolder and SetFolder return this value on success. FolderSetThumbnail treats every other
// result as a failure.
constexpr DWORD kFileWndCommandsSuccess = 10001;
// The re-detection question's answer that keeps the relations made by hand.
constexpr int kFileWndCommandsKeepManual = 1001;

// The cast gives null when there is no application object or it has another type, so callers test
// the result before they use it.
COrvidaApp* FileWndCommandsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// A non-null engine also proves that the application object exists, which FolderSetThumbnail
// relies on. Handlers that need the engine leave early when this is null.
CRKEngine5* FileWndCommandsEngine() { return FileWndCommandsApp() ? FileWndCommandsApp()->GetEngine() : nullptr; }

// The task is created with new at the call and handed on to FileWndRunTask; nothing here deletes
// it or touches it afterwards. The operations capture the handler's locals by reference, so they
// have to be finished before the handler returns. The bool is the run's result, which most
// handlers drop because they have nothing to undo or follow up.
template <typename Task, typename Operation>
bool FileWndCommandsRun(Task* task, Operation&& operation, bool local = false) {
  return FileWndRunTask(task, kFileWndCommandsSource, std::forward<Operation>(operation), local);
}

// The false argument leaves the focused file out when it is not selected itself, so the list can
// be empty even though a file has the focus. VersionUnlink passes true where it wants that file
// counted.
std::vector<UINT> FileWndCommandsSelection(const VXFileWnd& window) {
  std::vector<UINT> ids;
  window.GetSelectedFileIds(ids, false);
  return ids;
}

// While the display is paused, the sort and group commands still store their new setting but start
// no reload of their own.
bool FileWndCommandsCanReload(const VXFileWnd& window) {
  return !window.IsDisplayPaused();
}

CMainFrame* FileWndCommandsFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

// The resource message's answer (IDOK, IDCANCEL, IDYES, IDNO ...); 0 without resources.
int FileWndCommandsAsk(VXFileWnd& window, LPCWSTR message, UINT buttons) {
  // The 0 equals none of the button answers. A handler that goes on only for IDOK or IDYES
  // therefore stops without resources, while one that stops only for IDCANCEL carries on.
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->ShowTaskDialog(message, &window, buttons) : 0;
}

// A note with an OK button and a check box that switches it off for good
// under its key.
void FileWndCommandsNote(VXFileWnd& window, LPCWSTR key, LPCWSTR message) {
  // Without a main frame there is nowhere to look up or keep the switched-off state, so the note
  // is shown each time.
  CMainFrame* frame = FileWndCommandsFrame();
  if (frame && !frame->IsInfoPopupEnabled(key)) return;
  CRKTaskDialogParams params;
  params.m_dwFlags |= CRKTaskDialogParams::kVerification;
  if (CRKResManager* resources = CRKResManager::Instance())
    resources->ShowTaskDialog(message, &window, CRKResManager::kButtonOK, &params);
  // State 1 is a ticked check box. The key is switched off only after the dialog has closed,
  // because the state comes back in the same params object that was passed in.
  if (frame && params.m_nVerificationState == 1) frame->DisableInfoPopup(key);
}

// The info popup of the resource text (its key the same id) at the window's centre.
void FileWndCommandsInfoPopup(VXFileWnd& window, LPCWSTR id, bool once) {
  if (CMainFrame* frame = FileWndCommandsFrame()) frame->ShowInfoPopupAtCentre(window, id, once, true);
}

bool FileWndCommandsRejectsUseDelete() {
  // A missing application, settings object or property all count as "off", so the delete key then
  // deletes rather than rejects.
  COrvidaApp* app = FileWndCommandsApp();
  const VXProperty* useDelete =
      app && app->GetAppSettings() ? app->GetAppSettings()->VXPGetProperty(CAppSettings::ePrefRejectsUseDel) : nullptr;
  return useDelete && useDelete->GetBool();
}

// Some of the files hide others: a stack shown collapsed, or a master
// whose version set is collapsed.
bool FileWndCommandsHidesCollapsed(CRKEngine5& engine, const std::vector<UINT>& ids) {
  // The first file that hides others settles the answer; the remaining ones are not looked at. A
  // file whose status cannot be read counts as hiding nothing.
  CRKRelationManager& relations = engine.RelationManager();
  for (UINT file : ids) {
    ULONG flags = 0, colour = 0;
    UINT stack = 0;
    // The flags are filled by the call on the left, so the order within this condition matters.
    if (relations.StackGetFileStatus(file, flags, stack, colour) && (flags & CRKRelationManager::eStackStatusCollapsed))
      return true;
    // The version check needs three steps in this order: the file must be a master, StackGetStack
    // then writes the id of its version stack into the same variable used above, and only then can
    // StackIsExpanded be asked about that id.
    UINT status = 0;
    if (relations.GetFileStatus(file, status) && (status & CRKRelationManager::eStatusMaster) &&
        relations.StackGetStack(file, eRelationVersion, stack) && !relations.StackIsExpanded(stack, eRelationVersion))
      return true;
  }
  return false;
}

// The key under which the user's "do not show again" for the reject note is kept. Another text
// here would bring the note back for users who had switched it off.
constexpr const char16_t* kFileWndCommandsRejectPrompt = u"filewnd.rejectprompt";
constexpr UINT kFileWndCommandsCollapsedReloadDelay = 200;
constexpr UINT kFileWndCommandsFolderHint = 64;

}  // namespace

// ---- what the handlers' files share

CRKEngine5* VXFileWndCommands::Engine() { return FileWndCommandsEngine(); }

int VXFileWndCommands::Ask(VXFileWnd& window, LPCWSTR message, UINT buttons) {
  return FileWndCommandsAsk(window, message, buttons);
}

void VXFileWndCommands::InfoPopup(VXFileWnd& window, LPCWSTR id, bool once) {
  FileWndCommandsInfoPopup(window, id, once);
}

// ---- the find bar

void VXFileWndCommands::FileFind(VXFileWnd& window, UINT) {
  // The box is a control of the tool bar, not a window of its own: the
  // window keeps the keyboard and the hot keys act on the find bar.
  window.SetFocus();
  if (COrvidaApp* app = FileWndCommandsApp()) app->AppContext().SetContext(VXFileWnd::kContextFindBar);
  FileWndCommandsInfoPopup(window, u"VXR_INFOPOPUP_FILEWND_FIND", false);
}

void VXFileWndCommands::FindMode(VXFileWnd& window, UINT id) {
  // The two lowest bits hold one three-way choice: 0x1 for the scope, 0x2 for file names, neither
  // for a search in everything. Each of these commands sets its own bit and clears the other, so
  // both are never set together. The bits 0x200 and 0x400 are independent switches. Example: mode
  // 0x201 with the file name command becomes 0x203, then 0x202; the attribute switch survives.
  DWORD mode = window.GetFindMode();
  int op = window.GetFindOperator();
  switch (id) {
    case fwcmd::ID_FILEWND_SEARCHBAR_MODE_SEARCHSCOPE: mode = (mode | 0x1) & ~DWORD(0x2); break;
    case fwcmd::ID_FILEWND_SEARCHBAR_MODE_SEARCHALL: mode &= ~DWORD(0x3); break;
    case fwcmd::ID_FILEWND_SEARCHBAR_MODE_SEARCHFILENAME: mode = (mode | 0x2) & ~DWORD(0x1); break;
    case fwcmd::ID_FILEWND_SEARCHBAR_MODE_SEARCHATTR: mode ^= 0x200; break;
    // The regular expression is an operator, not a mode bit. Switching it off gives operator 20,
    // whatever operator was in use before it was switched on.
    case fwcmd::ID_FILEWND_SEARCHBAR_MODE_REGEXP: op = op == 1000 ? 20 : 1000; break;
    case fwcmd::ID_FILEWND_SEARCHBAR_MODE_ALLNOTSCOPE: mode ^= 0x400; break;
    default: return;
  }
  // The new mode is stored even when the box is empty and counts for the next search. Only when
  // there is text is the filter applied again at once.
  window.SetFindMode(mode, op);
  if (CXTPControlComboBox* box = window.GetFindBox(); box && !box->GetEditText().IsEmpty()) window.ApplyFind(true);
}

// The result is 1 for checked, 0 for unchecked and -1 for an id that is not a find mode. The tests
// mirror the bits written by FindMode, so a change to one needs the same change in the other.
int VXFileWndCommands::FindModeCheck(const VXFileWnd& window, UINT id) {
  const DWORD mode = window.GetFindMode();
  switch (id) {
    case fwcmd::ID_FILEWND_SEARCHBAR_MODE_SEARCHSCOPE: return (mode & 0x1) ? 1 : 0;
    case fwcmd::ID_FILEWND_SEARCHBAR_MODE_SEARCHALL: return (mode & 0x3) == 0 ? 1 : 0;
    case fwcmd::ID_FILEWND_SEARCHBAR_MODE_SEARCHFILENAME: return (mode & 0x2) ? 1 : 0;
    case fwcmd::ID_FILEWND_SEARCHBAR_MODE_SEARCHATTR: return (mode & 0x200) ? 1 : 0;
    case fwcmd::ID_FILEWND_SEARCHBAR_MODE_REGEXP: return window.GetFindOperator() == 1000 ? 1 : 0;
    case fwcmd::ID_FILEWND_SEARCHBAR_MODE_ALLNOTSCOPE: return (mode & 0x400) ? 1 : 0;
    default: return -1;
  }
}

void VXFileWndCommands::FindResetHistory(VXFileWnd& window, UINT) {
  // The list in the box and the stored history are two copies. Clearing only the list would leave
  // the old searches in the settings store.
  if (CXTPControlComboBox* box = window.GetFindBox()) box->ResetContent();
  VXSettingsStore::Instance()->DeleteU(VXFileWnd::kKeyFindHistory);
}

void VXFileWndCommands::FindClear(VXFileWnd& window, UINT) {
  // The text goes first, then the result, and only then is the window told, so that
  // OnFindStartStop already meets an empty box and a reset result.
  if (CXTPControlComboBox* box = window.GetFindBox()) box->SetEditText(u"");
  if (CFileWndFindDelegate* find = window.GetFindDelegate()) find->ResetResult();
  window.OnFindStartStop();
}

// ---- sort, pause and groups

void VXFileWndCommands::SortOrder(VXFileWnd& window, UINT) {
  // The order lives in the member and in the window's settings. Both are written from the same
  // flipped value, so they cannot drift apart here; the button's icon then follows the member as
  // well.
  window.m_bSortDescending = !window.m_bSortDescending;
  if (VXProperty* order = window.m_settings.VXPGetProperty(VXFileWnd::CProperties::ePropSortDescending))
    order->SetBool(window.m_bSortDescending);
  if (CXTPToolBar* bar = window.GetToolBar())
    if (CXTPControl* button = bar->GetControls()->FindControl(VXFileWnd::kCmdSortOrder))
      button->SetIconId(window.m_bSortDescending ? fwcmd::ID_FILEWND_SORT_ORDER_DESC : fwcmd::ID_FILEWND_SORT_ORDER_ASC);
  // The reload is left to a timer instead of being run inside the command. A paused window starts
  // no timer and keeps its present order on screen.
  if (FileWndCommandsCanReload(window)) window.StartTimer(VXFileWnd::kTimerReload, VXFileWnd::kSortReloadDelay);
}

int VXFileWndCommands::SortOrderCheck(const VXFileWnd& window, UINT) { return window.m_bSortDescending ? 1 : 0; }

// The user's pause is the container's lock: resumed when paused or locked, else paused.
void VXFileWndCommands::Pause(VXFileWnd& window, UINT) { window.SetPaused(!window.IsDisplayPaused()); }

int VXFileWndCommands::PauseCheck(const VXFileWnd& window, UINT) { return window.IsDisplayPaused() ? 1 : 0; }

namespace {
// The position in this table is the distance of the command id from ID_FILEWND_PAUSE_NEVER, so the
// ids must be consecutive and in the same order as the values. Example: the id two above it
// selects 2000.
constexpr __int64 kFileWndCommandsPauseTimes[] = {0, 1000, 2000, 5000, 10000};
}

void VXFileWndCommands::PauseTime(VXFileWnd& window, UINT id) {
  // The subtraction is unsigned: an id below the first one wraps round to a huge number, so the
  // single upper check rejects ids on both sides of the range.
  const UINT index = id - fwcmd::ID_FILEWND_PAUSE_NEVER;
  if (index >= std::size(kFileWndCommandsPauseTimes)) return;
  if (VXProperty* count = window.m_settings.VXPGetProperty(VXFileWnd::CProperties::ePropPauseCount))
    count->SetInt(kFileWndCommandsPauseTimes[index]);
}

int VXFileWndCommands::PauseTimeCheck(const VXFileWnd& window, UINT id) {
  const UINT index = id - fwcmd::ID_FILEWND_PAUSE_NEVER;
  if (index >= std::size(kFileWndCommandsPauseTimes)) return -1;
  // With nothing stored the value is 1000, which checks the second entry. A stored value that is
  // not in the table leaves all entries unchecked. The const_cast is needed because GetSettings is
  // not a const method.
  const __int64 now = const_cast<VXFileWnd&>(window).GetSettings().GetInt(VXFileWnd::CProperties::ePropPauseCount, 1000);
  return now == kFileWndCommandsPauseTimes[index] ? 1 : 0;
}

void VXFileWndCommands::ShowGroups(VXFileWnd& window, UINT) {
  // As with the sort order, the member and the stored property are changed together. The reload
  // goes through the view, which hands the set over again.
  window.m_bShowGroups = !window.m_bShowGroups;
  if (VXProperty* show = window.m_settings.VXPGetProperty(VXFileWnd::CProperties::ePropShowGroups))
    show->SetBool(window.m_bShowGroups);
  if (FileWndCommandsCanReload(window)) window.ReloadThroughView();
}

int VXFileWndCommands::ShowGroupsCheck(const VXFileWnd& window, UINT) {
  // A query window reports the command as unchecked even when its member is on.
  return window.m_bShowGroups && window.GetKind() != VXFileWnd::eKindQuery ? 1 : 0;
}

void VXFileWndCommands::GroupLevels(VXFileWnd& window, UINT id) {
  // The ids for the levels 0, 1 and 2 must follow one another from ID_FILEWND_SHOWGROUPS_ALL. An
  // id below that becomes a negative number through the cast and is turned away with those above
  // 2.
  const int levels = static_cast<int>(id - fwcmd::ID_FILEWND_SHOWGROUPS_ALL);
  if (levels < 0 || levels > 2) return;
  if (VXProperty* property = window.m_settings.VXPGetProperty(VXFileWnd::CProperties::ePropGroupLevels))
    property->SetInt(levels);
  // The groups button carries the icon of the chosen level, whose icon id is the command id
  // itself.
  if (CXTPToolBar* bar = window.GetToolBar())
    if (CXTPControl* button = bar->GetControls()->FindControl(fwcmd::ID_FILEWND_SHOWGROUPS))
      button->SetIconId(static_cast<int>(id));
  // Choosing a level also switches hidden groups on. ShowGroups then does the reload, and the else
  // branch covers groups that were already visible, so the set is asked for once at most. The
  // level has to be stored before this point for the reload to use it.
  if (!window.m_bShowGroups)
    ShowGroups(window, fwcmd::ID_FILEWND_SHOWGROUPS);
  else if (FileWndCommandsCanReload(window))
    window.ReloadThroughView();
}

int VXFileWndCommands::GroupLevelsCheck(const VXFileWnd& window, UINT id) {
  // The default of 1 checks the second level entry as long as no level has been stored.
  const __int64 levels = const_cast<VXFileWnd&>(window).GetSettings().GetInt(VXFileWnd::CProperties::ePropGroupLevels, 1);
  return levels == static_cast<__int64>(id - fwcmd::ID_FILEWND_SHOWGROUPS_ALL) ? 1 : 0;
}

// The window never fetches a set itself: its view hands the set again.
void VXFileWndCommands::Refresh(VXFileWnd& window, UINT) { window.ReloadThroughView(); }

void VXFileWndCommands::Nothing(VXFileWnd&, UINT) {}

void VXFileWndCommands::GotoSelected(VXFileWnd& window, UINT id) {
  // An index of -1 stands for "no such file" and stays when nothing is focused. The item is tested
  // for null below rather than the index.
  int index = -1;
  if (id == fwcmd::ID_CMD_FILE_GOTO_FIRST_SELECTED)
    index = window.GetFirstSelectedIndex();
  else if (id == fwcmd::ID_CMD_FILE_GOTO_LAST_SELECTED)
    index = window.GetLastSelectedIndex();
  else if (window.GetFocusedItem())
    index = window.GetFocus();
  const VXFileWndItem* item = window.GetItem(index);
  // An item can exist without a row, marked by a negative row number. There is nothing to scroll
  // to then, so the user hears a beep instead.
  if (!item || item->m_nRow < 0) {
    ::MessageBeep(MB_OK);
    return;
  }
  window.EnsureRowVisible(item->m_nRow);
  window.Invalidate(FALSE);
}

// ---- files

void VXFileWndCommands::Transform(VXFileWnd& window, UINT id) {
  // Rotation is the preset kind, so the three rotate commands set only their angle: positive is
  // clockwise, negative counter-clockwise. The other kinds leave the angle at 0.
  int kind = CRKTaskFile::eTransformRotate;
  float angle = 0.0f;
  switch (id) {
    case fwcmd::ID_CMD_FILE_TRANSFORM_ROTATE90CW: angle = 90.0f; break;
    case fwcmd::ID_CMD_FILE_TRANSFORM_ROTATE90CCW: angle = -90.0f; break;
    case fwcmd::ID_CMD_FILE_TRANSFORM_ROTATE180: angle = 180.0f; break;
    case fwcmd::ID_CMD_FILE_TRANSFORM_MIRROR: kind = CRKTaskFile::eTransformMirror; break;
    case fwcmd::ID_CMD_FILE_TRANSFORM_FLIP: kind = CRKTaskFile::eTransformFlip; break;
    // Every id without a case of its own resets the transformation, so a new transform command
    // needs a case here before it is routed to this handler.
    default: kind = CRKTaskFile::eTransformReset; break;
  }
  const std::vector<UINT> ids = FileWndCommandsSelection(window);
  if (ids.empty()) return;
  FileWndCommandsRun(new CRKTaskFile(true), [&](CRKTaskFile& task) { return task.TransformRotate(ids, kind, angle); });
}

void VXFileWndCommands::TransformCrop(VXFileWnd& window, UINT) {
  const std::vector<UINT> ids = FileWndCommandsSelection(window);
  if (ids.empty()) return;
  FileWndCommandsRun(new CRKTaskFile(true), [&](CRKTaskFile& task) { return task.TransformCropToggle(ids); });
}

// With the rejects' setting on (and no Ctrl) the key rejects the files
// instead, after the window's own note; Ctrl deletes even then.
void VXFileWndCommands::Delete(VXFileWnd& window, UINT) {
  const std::vector<UINT> ids = FileWndCommandsSelection(window);
  CRKEngine5* engine = FileWndCommandsEngine();
  if (ids.empty() || !engine) return;
  // Both states are read once, before any dialog opens. Ctrl may be released while a question is
  // on screen, and the decision must stay the one made at the key press.
  const bool ctrl = VXGUIKeyboard::CTRLPressed(), rejects = FileWndCommandsRejectsUseDelete();
  if (rejects && !ctrl) {
    FileWndCommandsNote(window, kFileWndCommandsRejectPrompt, u"VXR_MSG_FILEWND_FILEDEL_PROMPT_REJECT");
    // A rating of -1 is the reject mark. As the call is a toggle, it is not a plain assignment of
    // that value.
    FileWndCommandsRun(new CRKTaskMetabaseRating(true),
                       [&](CRKTaskMetabaseRating& task) { return task.ToggleRating(ids, -1.0); });
    return;
  }
  // Found out before the deletion, because the relations it reads belong to files that may be gone
  // afterwards. The result serves twice: for the question here and for the later reload.
  const bool collapsed = FileWndCommandsHidesCollapsed(*engine, ids);
  if (collapsed && FileWndCommandsAsk(window, u"VXR_MSG_RELATIONS_DELETE_COLLAPSED_MASTER",
                                      CRKResManager::kButtonOK | CRKResManager::kButtonCancel) == IDCANCEL)
    return;
  // The last argument is true only for Ctrl with the rejects' setting off. With the setting on,
  // Ctrl has already been used up to choose deleting over rejecting, so it passes false.
  FileWndCommandsRun(new CRKTaskFile(true),
                     [&](CRKTaskFile& task) { return task.DeleteFiles(ids, &window, true, ctrl && !rejects); });
  // The window handle is checked again since the window may have been destroyed while the task
  // ran. The view is reloaded only if collapsed files were involved.
  if (collapsed && window.m_hWnd) window.StartTimer(VXFileWnd::kTimerReloadView, kFileWndCommandsCollapsedReloadDelay);
}

// The files the window shows are the scope (while it is paused, its loaded
// group's, not only the filter's): rejects it does not show stay. An empty
// window has no scope to offer, and the task would take that for all rejects.
void VXFileWndCommands::DeleteRejects(VXFileWnd& window, UINT) {
  CBitVector shown;
  window.GetShownFileIds(shown, false);
  std::vector<UINT> scope;
  // The task takes a list of ids, so the bit vector is converted first. The list is also what
  // shows whether there is a scope at all.
  shown.Convert(scope);
  if (scope.empty()) return;
  FileWndCommandsRun(new CRKTaskFile(true), [&](CRKTaskFile& task) { return task.DeleteRejects(&window, &scope); });
}

void VXFileWndCommands::RemoveFromDB(VXFileWnd& window, UINT) {
  const std::vector<UINT> ids = FileWndCommandsSelection(window);
  if (ids.empty()) return;
  FileWndCommandsRun(new CRKTaskFile(true), [&](CRKTaskFile& task) { return task.RemoveFromDB(ids, &window); });
}

void VXFileWndCommands::WriteBack(VXFileWnd& window, UINT) {
  const std::vector<UINT> ids = FileWndCommandsSelection(window);
  if (ids.empty()) return;
  FileWndCommandsRun(
      new CRKTaskMetabase(true), [&](CRKTaskMetabase& task) { return task.WriteBack(ids, &window); }, true);
}

// The folder's record before the change goes with the task for its undo;
// a record that cannot be stored takes the task off again.
void VXFileWndCommands::FolderSetThumbnail(VXFileWnd& window, UINT) {
  CRKEngine5* engine = FileWndCommandsEngine();
  // One folder has one thumbnail, so this command uses the focused file and ignores the selection.
  // An id of 0 means that no file has the focus.
  const UINT file = window.GetFocusedFileId();
  if (!engine || file == 0) return;
  const UINT folder = engine->GetFileFolder(file);
  CRKFolder5 record;
  if (folder == 0 || engine->GetFolder(folder, &record) != kFileWndCommandsSuccess) return;
  // The change is made in the local record only. The engine still holds the old one when the task
  // runs below, and it gets the new one from SetFolder.
  record.Thumbnail() = file;
  if (!FileWndCommandsRun(new CRKTaskFolder(true), [&](CRKTaskFolder& task) { return task.UpdateProperties(folder); }))
    return;
  if (engine->SetFolder(&record, kFileWndCommandsFolderHint) == kFileWndCommandsSuccess) return;
  // This must directly follow the failed store: it removes whatever is on top of the undo list,
  // and that has to be the task just run. The application needs no null test, as the engine above
  // came from it.
  if (CRKTaskManager* manager = FileWndCommandsApp()->GetTaskManager()) manager->RemoveTopUndo();
}

// No order is cleared here: the order in which the window shows its files now is what gets stored.
void VXFileWndCommands::ResetCustomSort(VXFileWnd& window, UINT) { window.StoreShownOrder(); }

// ---- relations and stacks

void VXFileWndCommands::RelationPropagate(VXFileWnd& window, UINT) {
  const std::vector<UINT> ids = FileWndCommandsSelection(window);
  if (ids.empty()) return;
  FileWndCommandsRun(new CRKTaskRelations(true, &window),
                     [&](CRKTaskRelations& task) { return task.Propagate(ids, false, nullptr, &window); });
}

// The user chooses whether the relations made by hand stay (1001) or are
// detected anew too; Cancel runs nothing.
void VXFileWndCommands::RelationRun(VXFileWnd& window, UINT) {
  const std::vector<UINT> ids = FileWndCommandsSelection(window);
  if (ids.empty()) return;
  // Only Cancel is asked for as a standard button; the other answers come from the message itself.
  // The answer 1001 passes true and keeps the manual relations, any other except Cancel passes
  // false.
  const int answer = FileWndCommandsAsk(window, u"VXR_MSG_RELATIONS_RERUN", CRKResManager::kButtonCancel);
  if (answer == IDCANCEL) return;
  FileWndCommandsRun(
      new CRKTaskRelations(true, &window),
      [&](CRKTaskRelations& task) { return task.UpdateFiles(ids, answer == kFileWndCommandsKeepManual, &window); },
      true);
}

namespace {

// One manual or automatic version link of a file to its master.
struct SFileWndCommandsLink {
  UINT master = 0, def = 0;
  bool manual = false;
  // All three fields are compared. Links to one master under two definitions are two entries, and
  // so are a manual and an automatic link under the same definition.
  bool operator==(const SFileWndCommandsLink&) const = default;
};

// The version links of the files that are no masters themselves, each once.
std::vector<SFileWndCommandsLink> FileWndCommandsMasterLinks(CRKRelationManager& relations,
                                                              const std::vector<UINT>& files) {
  std::vector<SFileWndCommandsLink> links;
  for (UINT file : files) {
    UINT status = 0;
    // A file counts as a master only if its status could be read. If the read fails, its links are
    // still collected.
    if (relations.GetFileStatus(file, status) && (status & CRKRelationManager::eStatusMaster)) continue;
    std::vector<SRelationLink> found;
    if (!relations.GetLinkMasters(file, found, 0, eRelationVersion)) continue;
    for (const SRelationLink& link : found) {
      // Example: two files linked by hand to master 7 under definition 3 give the same entry {7,
      // 3, true}, and the second is dropped. The list tells which links exist, not which file has
      // them.
      const SFileWndCommandsLink entry{link.Oid, link.Def, link.Manual};
      if (link.Type == eRelationVersion && std::find(links.begin(), links.end(), entry) == links.end())
        links.push_back(entry);
    }
  }
  return links;
}

}  // namespace

// The manual links of the selection (the focused file counted) to one
// master go: the only master, else the one selected master. Without one
// the user may remove every manual link of the files. Links of several
// definitions: the user chooses among them in the unlink dialog.
void VXFileWndCommands::VersionUnlink(VXFileWnd& window, UINT) {
  CRKEngine5* engine = FileWndCommandsEngine();
  std::vector<UINT> items;
  // True adds the focused file to the selected ones. The list is used for finding the links and
  // again for removing them.
  window.GetSelectedFileIds(items, true);
  if (!engine || items.empty()) return;
  CRKRelationManager& relations = engine->RelationManager();
  const std::vector<SFileWndCommandsLink> links = FileWndCommandsMasterLinks(relations, items);
  if (links.empty()) return;
  // From here on 0 means "no single master". The count is of links, not masters: master 7 under
  // definitions 1 and 2 gives two entries, so the master is then taken from the selection.
  UINT master = links.size() < 2 ? links.front().master : 0;
  if (links.size() >= 2) {
    int matches = 0;
    // Looks for selected files that are the master of one of the links. One match becomes the
    // master; a second one makes the choice ambiguous, and the command ends with a message and no
    // change.
    for (UINT file : FileWndCommandsSelection(window)) {
      if (std::none_of(links.begin(), links.end(), [&](const SFileWndCommandsLink& l) { return l.master == file; }))
        continue;
      if (++matches == 2) {
        FileWndCommandsAsk(window, u"VXR_MSG_RELATIONS_UNLINK_MULTIMASTER", CRKResManager::kButtonOK);
        return;
      }
      master = file;
    }
  }
  // Reached with 0 only when there are several links and none of their masters is selected. Yes
  // leaves the master at 0, which from here on stands for every master.
  if (master == 0 && FileWndCommandsAsk(window, u"VXR_MSG_RELATIONS_UNLINK_MULTIMASTER_REMOVEALL",
                                        CRKResManager::kButtonYes | CRKResManager::kButtonNo) != IDYES)
    return;
  // Collects each definition once, from manual links only, so automatic links never lead to a
  // removal. Example with master 7: the links {7, 1, manual}, {7, 2, automatic} and {9, 3, manual}
  // leave just definition 1, and no dialog is needed.
  std::vector<UINT> defs;
  for (const SFileWndCommandsLink& link : links)
    if (link.manual && (master == 0 || link.master == master) &&
        std::find(defs.begin(), defs.end(), link.def) == defs.end())
      defs.push_back(link.def);
  if (defs.empty()) return;
  if (defs.size() >= 2) {
    CDlgRelationUnlink dialog(defs, &window);
    if (dialog.DoModal() != IDOK) return;
    // The user's choice replaces the full list, and the task below works with nothing but these
    // definitions.
    defs = dialog.GetChosen();
  }
  FileWndCommandsRun(
      new CRKTaskRelations(true, &window),
      [&](CRKTaskRelations& task) {
        if (master != 0) {
          // The call stands left of the && on purpose: after a failure the remaining relations are
          // still tried, and the result remembers that one failed. Swapped round, the first
          // failure would skip all later calls.
          bool all = true;
          for (UINT def : defs)
            for (UINT file : items) all = task.DeleteManualRelation(master, file, def) && all;
          return all;
        }
        // Every manual link of each file, read again, in one transaction.
        CWaitCursor wait;
        // This branch calls the relation manager directly instead of the task's own method, so it
        // opens the transaction itself. If it cannot begin, nothing is changed.
        CRKTaskTransaction transaction(engine, false, u"VXFileWndCommands::VersionUnlink", __LINE__);
        if (!transaction.Begin()) return false;
        bool all = true;
        for (UINT file : items) {
          // The links are read per file because the earlier list does not say which file a link
          // belongs to, and here each link can have a different master.
          std::vector<SRelationLink> found;
          if (!relations.GetLinkMasters(file, found, 0, eRelationVersion)) continue;
          for (const SRelationLink& link : found)
            if (link.Manual && std::find(defs.begin(), defs.end(), link.Def) != defs.end())
              all = relations.DeleteManualRelation(link.Oid, file, link.Def) && all;
        }
        // The commit comes first in the condition, so the removals that worked are kept even if
        // one failed. The result is true only if the commit and every removal succeeded.
        return transaction.Commit() && all;
      },
      true);
  // The task may have outlived the window, hence the handle test before the repaint.
  if (window.m_hWnd) window.Invalidate(FALSE);
}

void VXFileWndCommands::VersionPropagate(VXFileWnd& window, UINT) {
  const std::vector<UINT> ids = FileWndCommandsSelection(window);
  if (ids.empty()) return;
  FileWndCommandsRun(new CRKTaskRelations(true, &window),
                     [&](CRKTaskRelations& task) { return task.PropagateToVersions(ids, 0, 0, &window); });
}

void VXFileWndCommands::StackFiles(VXFileWnd& window, UINT) {
  const std::vector<UINT> ids = FileWndCommandsSelection(window);
  // A stack needs at least two files; a smaller selection gets a beep and starts no task.
  if (ids.size() < 2) {
    ::MessageBeep(MB_OK);
    return;
  }
  // The focused file becomes the top of the stack. Without a focus the id is 0 and the first
  // selected file takes its place.
  const UINT top = window.GetFocusedFileId() ? window.GetFocusedFileId() : ids.front();
  FileWndCommandsRun(new CRKTaskRelations(true, &window),
                     [&](CRKTaskRelations& task) { return task.StackFiles(ids, top); });
}

void VXFileWndCommands::Unstack(VXFileWnd& window, UINT) {
  const std::vector<UINT> ids = FileWndCommandsSelection(window);
  if (ids.empty()) return;
  FileWndCommandsRun(new CRKTaskRelations(true, &window),
                     [&](CRKTaskRelations& task) { return task.UnstackFiles(ids, &window); });
}

void VXFileWndCommands::StackSetTop(VXFileWnd& window, UINT) {
  // Only one file can be on top, so the focused file counts here, not the selection.
  const UINT file = window.GetFocusedFileId();
  if (file == 0) return;
  FileWndCommandsRun(new CRKTaskRelations(true, &window),
                     [&](CRKTaskRelations& task) { return task.StackSetTop(file); });
}

void VXFileWndCommands::StackDelete(VXFileWnd& window, UINT) {
  std::vector<UINT> ids = FileWndCommandsSelection(window);
  // With nothing selected this command falls back to the focused file, unlike Unstack, which does
  // nothing in that case.
  if (ids.empty() && window.GetFocusedFileId()) ids.push_back(window.GetFocusedFileId());
  if (ids.empty()) return;
  FileWndCommandsRun(new CRKTaskRelations(true, &window),
                     [&](CRKTaskRelations& task) { return task.StackDelete(ids, false); });
}

void VXFileWndCommands::StackExpand(VXFileWnd& window, UINT id) {
  const std::vector<UINT> ids = FileWndCommandsSelection(window);
  if (ids.empty()) return;
  // One handler serves both directions: the expand id passes true, and any other id routed here
  // passes false and collapses.
  FileWndCommandsRun(new CRKTaskRelations(true, &window), [&](CRKTaskRelations& task) {
    return task.StackExpand(ids, id == fwcmd::ID_CMD_STACK_EXPAND);
  });
  if (window.m_hWnd) window.Invalidate(FALSE);
}

// ---- faces

// The metadata's regions of the selected files become faces of the face layer.
void VXFileWndCommands::ImportRegions(VXFileWnd& window, UINT) {
  const std::vector<UINT> ids = FileWndCommandsSelection(window);
  CRKEngine5* engine = FileWndCommandsEngine();
  if (ids.empty() || !engine) return;
  // Only OK goes on; Cancel, and the 0 that comes back without resources, leave the files alone.
  if (FileWndCommandsAsk(window, u"VXR_MSG_FILEWND_FACEIMPORT",
                         CRKResManager::kButtonOK | CRKResManager::kButtonCancel) != IDOK)
    return;
  // The target layer is an engine option and is read at each call, so a changed option takes
  // effect with the next import.
  const CString layer = engine->GetTextOption(CRKAnnoManager::eOptRegionLayer);
  FileWndCommandsRun(new CRKTaskAnnotations(),
                     [&](CRKTaskAnnotations& task) { return task.RegionsToFaces(ids, layer); });
}

void VXFileWndCommands::FaceDelete(VXFileWnd& window, UINT) {
  const std::vector<UINT> ids = FileWndCommandsSelection(window);
  if (ids.empty()) return;
  // The question comes before the task is created, so any answer but Yes leaves neither a change
  // nor a task behind.
  if (FileWndCommandsAsk(window, u"VXR_MSG_FILEWND_FACE_DELETE",
                         CRKResManager::kButtonYes | CRKResManager::kButtonNo) != IDYES)
    return;
  FileWndCommandsRun(
      new CRKTaskAnnotations(),
      [&](CRKTaskAnnotations& task) { return task.DeleteFaces(ids, &window, nullptr, 0, 0); }, true);
}

void VXFileWndCommands::FacesXmp(VXFileWnd& window, UINT id) {
  const std::vector<UINT> ids = FileWndCommandsSelection(window);
  if (ids.empty()) return;
  // The direction is fixed once from the id and picks both the question and the operation, so the
  // user is asked about the same direction that is then run. Any id other than the write command
  // reads.
  const bool write = id == fwcmd::ID_CMD_TOOL_FACE_WRITE_XMP;
  if (FileWndCommandsAsk(window, write ? u"VXR_MSG_FILEWND_FACE_WRITE_XMP" : u"VXR_MSG_FILEWND_FACE_READ_XMP",
                         CRKResManager::kButtonOK | CRKResManager::kButtonCancel) != IDOK)
    return;
  FileWndCommandsRun(new CRKTaskAnnotations(), [&](CRKTaskAnnotations& task) {
    return write ? task.WriteFacesToXMP(ids, &window) : task.ReadFacesFromXMP(ids, &window);
  }, true);
}
