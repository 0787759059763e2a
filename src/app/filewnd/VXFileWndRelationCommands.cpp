// VXFileWndCommands: the version and stack commands that choose among the
// selection's masters, sets and stacks before one relations task runs (see
// VXFileWndCommands.h); the plain ones are in VXFileWndCommands.cpp.
#include <algorithm>
#include <optional>
#include <utility>

#include "base/BitVector.h"
#include "engine/catalog/RKRelationManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/dialogs/DlgRelationDefSelector.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/filewnd/VXFileWndCommandIds.h"
#include "src/app/filewnd/VXFileWndCommands.h"
#include "src/app/filewnd/VXFileWndItem.h"
#include "src/app/filewnd/VXFileWndTaskPattern.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksRelations.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPBrowseDialog.h"

namespace {

constexpr const char16_t* kRelationCommandsSource = u"VXFileWndRelationCommands";
// The colour dialog's style flags of the stack colour.
constexpr DWORD kRelationCommandsColorFlags = 1280;
// The first going to a master only arms the timer: the command that sent
// it (a menu, a key) is done before the selection moves.
bool s_bRelationCommandsGotoArmed = false;

// Null when the application object is not a COrvidaApp, or while it has no engine to give. Every
// command that calls this tests the result before it reaches for the relation manager.
CRKEngine5* RelationCommandsEngine() {
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetEngine() : nullptr;
}

// Runs the operation on a new relations task owned by the window. The commands pass lambdas that
// capture their locals by reference, so an operation is valid only until the command that made it
// returns.
template <typename Operation>
bool RelationCommandsRun(VXFileWnd& window, Operation&& operation, bool local) {
  return FileWndRunTask(new CRKTaskRelations(true, &window), kRelationCommandsSource,
                        std::forward<Operation>(operation), local);
}

// The file's first version master, 0 for none.
UINT RelationCommandsFirstMaster(CRKRelationManager& relations, UINT file) {
  std::vector<SRelationLink> links;
  // A failed look-up and a file without a master both give 0, and callers treat the two alike.
  if (!relations.GetLinkMasters(file, links, 0, eRelationVersion)) return 0;
  // The type is tested again on each link and the order of the links decides. Links of (another
  // type, 7), (version, 0), (version, 12) give 12.
  for (const SRelationLink& link : links)
    if (link.Type == eRelationVersion && link.Oid != 0) return link.Oid;
  return 0;
}

// The item's relation flags, read again first when they are stale.
DWORD RelationCommandsFlags(VXFileWndItem& item) {
  if (item.m_bRelationsDirty) item.LoadRelationState();
  return item.m_nRelationFlags;
}

// The stack (relation type 30) of the focused file; 0 for none.
UINT RelationCommandsFocusedStack(const VXFileWnd& window, CRKRelationManager& relations) {
  const UINT file = window.GetFocusedFileId();
  UINT stack = 0;
  // No focus, a failed look-up and a file outside any stack all come back as 0, so callers need a
  // single test.
  if (file == 0 || !relations.StackGetStack(file, eRelationStack, stack)) return 0;
  return stack;
}

// Returns what the task dialog returned, or 0 without showing anything when there is no resource
// manager. The commands here use it for notices and ignore the result.
int RelationCommandsAsk(VXFileWnd& window, LPCWSTR message, UINT buttons) {
  CRKResManager* resources = CRKResManager::Instance();
  return resources ? resources->ShowTaskDialog(message, &window, buttons) : 0;
}

}  // namespace

// The master: the focused file when it is one, else the first selected
// master, else the focused file; every other selected file is linked to it.
void VXFileWndCommands::VersionLink(VXFileWnd& window, UINT) {
  CRKEngine5* engine = RelationCommandsEngine();
  std::vector<VXFileWndItem*> items;
  window.GetSelectedItems(items, false);
  const UINT focused = window.GetFocusedFileId();
  if (!engine) return;
  if (focused == 0 || items.size() < 2) {
    RelationCommandsAsk(window, u"VXR_MSG_RELATIONS_LINK_WRONGSEL", CRKResManager::kButtonOK);
    return;
  }
  CRKRelationManager& relations = engine->RelationManager();
  // A file whose status cannot be read counts as no master.
  const auto isMaster = [&](UINT file) {
    UINT status = 0;
    return relations.GetFileStatus(file, status) && (status & CRKRelationManager::eStatusMaster) != 0;
  };
  UINT master = focused;
  if (!isMaster(focused)) {
    // The order of the selection decides between several masters. With 5 focused and not a master,
    // and 5, 8, 9 selected of which 8 and 9 are masters, 8 becomes the master and 5 and 9 its
    // versions.
    const auto found =
        std::find_if(items.begin(), items.end(), [&](const VXFileWndItem* item) { return isMaster(item->m_nFileID); });
    if (found != items.end()) master = (*found)->m_nFileID;
  }
  // One file can stand behind several items, so each id is taken once. The master is left out so
  // that it is never linked to itself.
  std::vector<UINT> versions;
  for (const VXFileWndItem* item : items)
    if (item->m_nFileID != master && std::find(versions.begin(), versions.end(), item->m_nFileID) == versions.end())
      versions.push_back(item->m_nFileID);
  // The dialog must outlive the task: the operation below reads the chosen definition and the
  // collapse setting from it after it has closed. Cancelling, or a definition of 0, leaves the
  // relations as they were.
  CDlgRelationDefSelector dialog(versions, &window);
  if (dialog.DoModal() != IDOK || dialog.GetChosenDef() == 0) return;
  RelationCommandsRun(
      window,
      [&](CRKTaskRelations& task) {
        return task.CreateManualRelation(master, versions, dialog.GetChosenDef(), dialog.GetCollapse());
      },
      true);
  if (window.m_hWnd) window.Invalidate(FALSE);
}

// The masters of the selection (a version stands for its shown master) are
// all expanded or all collapsed, as the deciding master's set is not.
void VXFileWndCommands::VersionStackToggle(VXFileWnd& window, UINT) {
  CRKEngine5* engine = RelationCommandsEngine();
  std::vector<VXFileWndItem*> items;
  window.GetSelectedItems(items, false);
  VXFileWndItem* focused = window.GetFocusedItem();
  if (!engine || items.empty() || !focused) {
    ::MessageBeep(MB_OK);
    return;
  }
  CRKRelationManager& relations = engine->RelationManager();
  const auto selected = [&](UINT file) {
    return std::any_of(items.begin(), items.end(), [&](const VXFileWndItem* item) { return item->m_nFileID == file; });
  };
  std::vector<UINT> masters;
  std::optional<bool> expandOfFirst;
  // A master stands for itself. A version adds its first master only when that master has an item
  // in this window and is not selected too, since a selected master is added by its own item. With
  // master 20 and its version 21 both selected, 21 adds nothing and 20 goes in once. Items that
  // are neither are passed over.
  for (VXFileWndItem* item : items) {
    const DWORD flags = RelationCommandsFlags(*item);
    UINT master = 0;
    if (flags & VXFileWndItemBase::eRelFlagMaster) {
      master = item->m_nFileID;
    } else if (flags & VXFileWndItemBase::eRelFlagVersion) {
      const UINT candidate = RelationCommandsFirstMaster(relations, item->m_nFileID);
      std::vector<VXFileWndItem*> shown;
      if (candidate) window.FindItemsOfFile(candidate, shown);
      if (!shown.empty() && !selected(candidate)) master = candidate;
    }
    // Two selected versions of one master lead to the same id, which is kept once.
    if (master == 0 || std::find(masters.begin(), masters.end(), master) != masters.end()) continue;
    masters.push_back(master);
    // Only the first master found sets this fallback: the opposite of its set's present state. If
    // its set cannot be found the value is false, which means collapse.
    if (!expandOfFirst) {
      UINT set = 0;
      expandOfFirst = relations.StackGetStack(master, eRelationVersion, set) &&
                      !relations.StackIsExpanded(set, eRelationVersion);
    }
  }
  if (masters.empty()) return;
  bool expand = expandOfFirst.value_or(false);
  // The focused item is asked first, then the first selected one, and the first of them that is a
  // master overrides the fallback. This matters when only versions are selected: neither decider
  // is a master then, and the state of the first master found above stands.
  for (VXFileWndItem* decider : {focused, items.front()}) {
    const DWORD flags = RelationCommandsFlags(*decider);
    if (!(flags & VXFileWndItemBase::eRelFlagMaster)) continue;
    expand = (flags & VXFileWndItemBase::eRelFlagCollapsedMaster) != 0;
    break;
  }
  // One target state goes to all the masters, so a mixed selection ends uniform. If the decider is
  // collapsed, masters already expanded are simply asked to be expanded again.
  const auto state = expand ? CRKTaskRelations::eStackExpanded : CRKTaskRelations::eStackCollapsed;
  RelationCommandsRun(window, [&](CRKTaskRelations& task) { return task.SetStackState(masters, 0, state); }, true);
  for (VXFileWndItem* item : items) item->InvalidateRelations();
  if (window.m_hWnd) window.Invalidate(FALSE);
}

// Searches for versions of the selected files. The ids go in as bits of a set, so a repeated id
// counts once and the order of the selection has no influence.
void VXFileWndCommands::VersionFind(VXFileWnd& window, UINT) {
  std::vector<UINT> ids;
  window.GetSelectedFileIds(ids, false);
  if (ids.empty()) {
    ::MessageBeep(MB_OK);
    return;
  }
  CBitVector files;
  for (UINT id : ids) files.Set(id);
  RelationCommandsRun(window, [&](CRKTaskRelations& task) { return task.RunQueryFindVersions(files, &window); },
                      false);
}

// Armed by the first call, done by the second one that timer 18 sends.
void VXFileWndCommands::GotoMaster(VXFileWnd& window, UINT) {
  if (!s_bRelationCommandsGotoArmed) {
    s_bRelationCommandsGotoArmed = true;
    window.StartTimer(VXFileWnd::kTimerGotoMaster, VXFileWnd::kGotoMasterDelay);
    return;
  }
  // Disarmed before the checks that may return early; otherwise a call that finds no engine, focus
  // or master would leave the flag set, and the next command would move at once instead of
  // starting the timer.
  s_bRelationCommandsGotoArmed = false;
  CRKEngine5* engine = RelationCommandsEngine();
  const UINT focused = window.GetFocusedFileId();
  if (!engine || focused == 0) return;
  CWaitCursor wait;
  const UINT master = RelationCommandsFirstMaster(engine->RelationManager(), focused);
  if (master == 0) return;
  window.ClearSelection();
  window.SelectFileIds({master}, master);
  // The focus tells whether the selection reached the master. If it did not, the master is not
  // among this window's files, and the database view is sent to the master's folder instead.
  if (window.GetFocusedFileId() == master) return;
  const UINT folder = engine->GetFileFolder(master);
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  CViewWndDatabase* view = frame ? frame->GetDatabaseView() : nullptr;
  CViewWndDatabaseClient* client = view ? view->GetDatabaseClient() : nullptr;
  if (folder != 0 && client) client->GotoFolder(folder, master);
}

// The focused master first, then its versions in the window's order.
void VXFileWndCommands::VersionViewer(VXFileWnd& window, UINT) {
  CRKEngine5* engine = RelationCommandsEngine();
  const UINT focused = window.GetFocusedFileId();
  if (!engine || focused == 0) return;
  std::vector<SRelationLink> links;
  // The result is not tested: with no links the viewer still opens on the focused file alone. The
  // other ids follow in the order the links come back, each once, and links with id 0 are dropped.
  engine->RelationManager().GetRelationInfo(focused, links, false, eRelationVersion);
  std::vector<UINT> ids{focused};
  for (const SRelationLink& link : links)
    if (link.Oid != 0 && std::find(ids.begin(), ids.end(), link.Oid) == ids.end()) ids.push_back(link.Oid);
  window.OpenSetInViewer(ids, focused);
}

// The versions of the selected masters join the selection; a collapsed
// master's hidden versions cannot, and the user is told so.
void VXFileWndCommands::VersionSelectAll(VXFileWnd& window, UINT) {
  CRKEngine5* engine = RelationCommandsEngine();
  std::vector<VXFileWndItem*> items;
  window.GetSelectedItems(items, false);
  if (!engine || items.empty() || window.GetFocusedFileId() == 0) {
    ::MessageBeep(MB_OK);
    return;
  }
  std::vector<UINT> masters;
  bool collapsed = false;
  // Only masters contribute versions; other selected items stay selected but add nothing. One
  // collapsed master is enough to raise the notice.
  for (VXFileWndItem* item : items) {
    const DWORD flags = RelationCommandsFlags(*item);
    if (!(flags & VXFileWndItemBase::eRelFlagMaster)) continue;
    masters.push_back(item->m_nFileID);
    collapsed = collapsed || (flags & VXFileWndItemBase::eRelFlagCollapsedMaster) != 0;
  }
  // The notice does not end the command: versions that do have items in the window are still
  // selected below.
  if (collapsed) RelationCommandsAsk(window, u"VXR_MSG_RELATIONS_SELALL_COLLAPSED_MASTER", CRKResManager::kButtonOK);
  CBitVector versions;
  if (masters.empty() || !engine->RelationManager().GetVersions(masters, versions, 0)) return;
  bool changed = false;
  // Walks the items until GetItem gives null. Those already selected are skipped, so changed
  // becomes true only when the selection really grows, and without growth the window neither
  // scrolls nor repaints.
  for (int index = 0; VXFileWndItem* item = window.GetItem(index); ++index) {
    if (item->IsSelected() || !versions.Test(item->m_nFileID)) continue;
    window.SetItemSelected(item, true, false);
    changed = true;
  }
  if (!changed) return;
  // A focused item with a negative row has no place to scroll to.
  if (const VXFileWndItem* focused = window.GetFocusedItem(); focused && focused->m_nRow >= 0)
    window.EnsureRowVisible(focused->m_nRow);
  if (window.m_hWnd) window.Invalidate(FALSE);
}

// The elements of the focused file's stack, the focus kept; a collapsed
// stack hides them, so the user is asked to expand it first.
void VXFileWndCommands::StackSelect(VXFileWnd& window, UINT) {
  CRKEngine5* engine = RelationCommandsEngine();
  VXFileWndItem* focused = window.GetFocusedItem();
  if (!engine || !focused) return;
  if (RelationCommandsFlags(*focused) & VXFileWndItemBase::eRelFlagStackCollapsed) {
    RelationCommandsAsk(window, u"VXR_MSG_FILEWND_STACK_SELECT_EXPAND", CRKResManager::kButtonOK);
    return;
  }
  CRKRelationManager& relations = engine->RelationManager();
  const UINT stack = RelationCommandsFocusedStack(window, relations);
  std::vector<UINT> elements;
  // All the ways to come up empty return before the selection is touched, so the user keeps the
  // present one.
  if (stack == 0 || !relations.StackGetElements(stack, elements) || elements.empty()) return;
  window.SelectFileIds(elements, focused->m_nFileID);
}

// Hands the selected files to the automatic stacking task. A stack needs at least two files, so a
// smaller selection only beeps.
void VXFileWndCommands::StackAutoStack(VXFileWnd& window, UINT) {
  std::vector<UINT> ids;
  window.GetSelectedFileIds(ids, false);
  if (ids.size() < 2) {
    ::MessageBeep(MB_OK);
    return;
  }
  RelationCommandsRun(window, [&](CRKTaskRelations& task) { return task.StackAutoStack(ids, &window); }, false);
}

// Set (after the colour dialog) or remove the colour of the focused file's stack.
void VXFileWndCommands::StackColor(VXFileWnd& window, UINT id) {
  CRKEngine5* engine = RelationCommandsEngine();
  if (!engine) return;
  CRKRelationManager& relations = engine->RelationManager();
  const UINT stack = RelationCommandsFocusedStack(window, relations);
  if (stack == 0) return;
  // The reset command removes the colour; any other id that reaches this method opens the colour
  // dialog.
  if (id == fwcmd::ID_CMD_STACK_RESETCOLOR) {
    RelationCommandsRun(
        window, [&](CRKTaskRelations&) { return relations.StackRemoveColor(stack, eRelationStack); }, false);
  } else {
    // Starts at 0, which is black as a COLORREF, so the dialog has a defined colour to open with
    // even if the look-up writes none.
    ULONG color = 0;
    bool found = false;
    relations.StackGetColor(stack, eRelationStack, color, found);
    CXTPColorDialog dialog(static_cast<COLORREF>(color), static_cast<COLORREF>(color), kRelationCommandsColorFlags,
                           &window);
    // Cancelling leaves before the task, so neither the stored colour nor the items change.
    if (dialog.DoModal() != IDOK) return;
    const ULONG chosen = static_cast<ULONG>(dialog.GetColor());
    RelationCommandsRun(
        window, [&](CRKTaskRelations&) { return relations.StackSetColor(stack, eRelationStack, chosen); }, false);
  }
  // Every item is invalidated, not just the selected ones, because other elements of the stack may
  // be shown anywhere in the window.
  for (int index = 0; VXFileWndItem* item = window.GetItem(index); ++index) item->InvalidateRelations();
  if (window.m_hWnd) window.Invalidate(FALSE);
}

// The focused file's stack in a new Result tab.
void VXFileWndCommands::StackFind(VXFileWnd& window, UINT) {
  CRKEngine5* engine = RelationCommandsEngine();
  // A missing engine is folded into the "no stack" value, so one test covers both.
  const UINT stack = engine ? RelationCommandsFocusedStack(window, engine->RelationManager()) : 0;
  if (stack == 0) return;
  RelationCommandsRun(window, [&](CRKTaskRelations& task) { return task.OpenStackInResultWindow(stack, 0); }, true);
}

// The focused file, its stack's elements, and the top moved to the front.
void VXFileWndCommands::StackViewer(VXFileWnd& window, UINT) {
  CRKEngine5* engine = RelationCommandsEngine();
  const UINT focused = window.GetFocusedFileId();
  if (!engine || focused == 0) return;
  CRKRelationManager& relations = engine->RelationManager();
  const UINT stack = RelationCommandsFocusedStack(window, relations);
  if (stack == 0) return;
  // Starting with the focused file keeps it in the list even if the elements cannot be read; the
  // loop then skips it among them.
  std::vector<UINT> ids{focused}, elements;
  relations.StackGetElements(stack, elements);
  for (UINT file : elements)
    if (std::find(ids.begin(), ids.end(), file) == ids.end()) ids.push_back(file);
  UINT top = 0;
  // The top is removed before it is inserted, so it appears once, and it is added even when the
  // elements did not name it. With 5 focused, elements 3, 5, 8 and top 8, the list goes from 5, 3,
  // 8 to 8, 5, 3. The focused file is still passed on as the second argument.
  if (relations.StackGetTop(stack, top) && top != 0) {
    ids.erase(std::remove(ids.begin(), ids.end(), top), ids.end());
    ids.insert(ids.begin(), top);
  }
  window.OpenSetInViewer(ids, focused);
}
