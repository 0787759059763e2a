// CViewWndDatabase: the view's own commands, one table from command id to
// its update and its action: the pane toggles, the split modes, pane
// cycling, the viewer modes, undo, the editing shortcuts, favourites,
// write-back and the metadata templates. The print command waits for the
// print window and is not in the table yet.
#include <iterator>

#include "base/TZLLogfile.h"
#include "engine/core/RKEngine5.h"
#include "engine/metabase/VXMDTemplate.h"
#include "engine/metabase/VXMDTemplateManager.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewWndClientBase.h"
#include "src/app/dbview/ViewWndDatabase.h"
#include "src/app/dbview/ViewWndDatabaseClient.h"
#include "src/app/filewnd/ViewPaneFileWndContainerBase.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/mainframe/OrvidaDockingPaneManager.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksFavorites.h"
#include "src/app/tasks/RKTasksMDTemplate.h"
#include "src/app/tasks/RKTasksMetabaseEdit.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "src/app/panes/RKPaneBase.h"
#include "ui/MessageBox.h"
#include "ui/XTPDockingPane.h"

namespace {

using CommandsView = CViewWndDatabase;

// The toggles' panes in the order of their command ids.
constexpr int kCommandsTogglePanes[] = {
    CommandsView::ePaneFavorites, CommandsView::ePaneScriptManager, CommandsView::ePaneDBInfo,   CommandsView::ePaneImportExport, CommandsView::ePaneOutput,
    CommandsView::ePanePreview,   CommandsView::ePaneMetadata,      CommandsView::ePaneKeywords, CommandsView::ePaneFilter,       CommandsView::ePaneHistory,
    CommandsView::ePaneVersions,  CommandsView::ePaneStacks,        CommandsView::ePaneGroups,   CommandsView::ePaneGroupsScope,  CommandsView::ePaneGeo,
    CommandsView::ePaneChart,     CommandsView::ePaneAttr,          CommandsView::ePaneHTML1,    CommandsView::ePaneHTML2,        CommandsView::ePaneHTML3,
    CommandsView::ePaneHTML4};
// The toggles index this table by the distance of the id from kCmdShowPaneFirst, so a missing
// entry would read past its end. With 21 panes listed, kCmdShowPaneLast must be kCmdShowPaneFirst
// + 20. Only the count is checked here: two entries swapped still compile and toggle each other's
// pane.
static_assert(std::size(kCommandsTogglePanes) == CommandsView::kCmdShowPaneLast - CommandsView::kCmdShowPaneFirst + 1);

COrvidaApp* CommandsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// Null without an application object of this class or while it has no engine, so callers test the
// result before using it.
CRKEngine5* CommandsEngine() {
  COrvidaApp* app = CommandsApp();
  return app ? app->GetEngine() : nullptr;
}

// No engine counts as not writable, which greys the editing commands instead of letting them run
// against nothing.
bool CommandsWritable() {
  CRKEngine5* engine = CommandsEngine();
  return engine && !engine->IsReadOnly();
}

// Null when there is no main window or it is of another class; the rows and OnFavorite test for
// that.
CMainFrame* CommandsFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

void CommandsBeep() { ::MessageBeep(MB_OK); }

// One row: the ids it covers, its update (null: always enabled) and its
// action, each given the command id.
struct SCommandsRow {
  // Both ends are inclusive; a row for a single command repeats its id in first and last.
  UINT first;
  UINT last;
  // Plain function pointers, so the lambdas in the table can capture nothing and get the view and
  // the id as arguments.
  void (*update)(CommandsView& view, UINT id, CCmdUI* cmdUI);
  void (*run)(CommandsView& view, UINT id);
};

void CommandsEnableWritable(CommandsView&, UINT, CCmdUI* cmdUI) { cmdUI->Enable(CommandsWritable()); }

// CommandsRow takes the first row that covers an id, so ranges must not overlap: a later row would
// never be reached for the shared ids.
const SCommandsRow kCommandsTable[] = {
    {CommandsView::kCmdShowPaneFirst, CommandsView::kCmdShowPaneLast,
     [](CommandsView& view, UINT id, CCmdUI* cmdUI) {
       // The third id of the range gives index 2, which is ePaneDBInfo. The pane is null until it
       // is first made, and the command then shows unchecked but stays enabled.
       CXTPDockingPane* pane = view.GetPaneManager()->FindPane(kCommandsTogglePanes[id - CommandsView::kCmdShowPaneFirst]);
       cmdUI->Enable(TRUE);
       cmdUI->SetCheck(pane && !pane->IsClosed() ? 1 : 0);
     },
     [](CommandsView& view, UINT id) { view.TogglePaneForCommand(kCommandsTogglePanes[id - CommandsView::kCmdShowPaneFirst]); }},
    {CommandsView::kCmdShowNext, CommandsView::kCmdShowPrev, nullptr, [](CommandsView& view, UINT id) { view.CyclePanesForCommand(id == CommandsView::kCmdShowNext); }},
    {CommandsView::kCmdShowScriptIDE, CommandsView::kCmdShowScriptIDE,
     [](CommandsView&, UINT, CCmdUI* cmdUI) {
       CMainFrame* frame = CommandsFrame();
       cmdUI->Enable(TRUE);
       cmdUI->SetCheck(frame && frame->IsScriptIDEVisible() ? 1 : 0);
     },
     // The script IDE window is made the first time it is asked for.
     [](CommandsView&, UINT) {
       if (CMainFrame* frame = CommandsFrame()) frame->OpenScriptIDE(nullptr, true);
     }},
    {CommandsView::kCmdShowCoach, CommandsView::kCmdShowCoach, [](CommandsView&, UINT, CCmdUI* cmdUI) { cmdUI->Enable(FALSE); }, [](CommandsView&, UINT) {}},
    {CommandsView::kCmdOpenFilterPanel, CommandsView::kCmdOpenFilterPanel, nullptr, [](CommandsView& view, UINT) { view.ShowPanel(CommandsView::ePaneFilter); }},
    {CommandsView::kCmdSplitNone, CommandsView::kCmdSplit2x2,
     [](CommandsView& view, UINT id, CCmdUI* cmdUI) {
       cmdUI->Enable(TRUE);
       // Compared with the mode the user chose, the one the layout record stores, and numbered
       // like the ids: kCmdSplitNone is mode 0, the next id mode 1.
       cmdUI->SetCheck(view.GetChosenSplitMode() == static_cast<int>(id - CommandsView::kCmdSplitNone) ? 1 : 0);
     },
     [](CommandsView& view, UINT id) { view.Split(id - CommandsView::kCmdSplitNone); }},
    {CommandsView::kCmdViewerOff, CommandsView::kCmdViewerOff,
     [](CommandsView& view, UINT, CCmdUI* cmdUI) {
       cmdUI->Enable(TRUE);
       // The mark is the inverse of the bit: it is set while eViewerOff is clear. The action flips
       // that one bit with XOR and keeps the others, so switching back restores the mode that was
       // there.
       cmdUI->SetCheck((view.GetViewerMode() & CommandsView::eViewerOff) == 0 ? 1 : 0);
     },
     [](CommandsView& view, UINT) { view.SetViewerMode(view.GetViewerMode() ^ CommandsView::eViewerOff); }},
    {CommandsView::kCmdViewerPanel, CommandsView::kCmdViewerFullScreen,
     [](CommandsView& view, UINT id, CCmdUI* cmdUI) {
       cmdUI->Enable(TRUE);
       // The offset in the range picks the bit: the first id tests 1, the second 2, the third 4.
       // The action below sets the mode to that single bit, replacing the whole former mode rather
       // than adding to it.
       cmdUI->SetRadio((view.GetViewerMode() & (1 << (id - CommandsView::kCmdViewerPanel))) != 0);
     },
     [](CommandsView& view, UINT id) { view.SetViewerMode(1 << (id - CommandsView::kCmdViewerPanel)); }},
    {CommandsView::kCmdEditUndo, CommandsView::kCmdEditUndo, [](CommandsView&, UINT, CCmdUI* cmdUI) { CRKViewerWnd::UpdateEditUndo(cmdUI); },
     [](CommandsView&, UINT) { CRKViewerWnd::EditUndo(); }},
    {CommandsView::kCmdEditKeywords, CommandsView::kCmdEditKeywords, nullptr,
     [](CommandsView& view, UINT) { view.EditInPaneForCommand(CommandsView::ePaneKeywords, CommandsView::kTimerEditKeywords); }},
    {CommandsView::kCmdEditMetadata, CommandsView::kCmdEditMetadata, nullptr,
     [](CommandsView& view, UINT) { view.EditInPaneForCommand(CommandsView::ePaneMetadata, CommandsView::kTimerEditMetadata); }},
    {CommandsView::kCmdFavorite, CommandsView::kCmdFavorite, CommandsEnableWritable, [](CommandsView& view, UINT) { view.OnFavorite(); }},
    {CommandsView::kCmdWriteBackSel, CommandsView::kCmdWriteBackSel, CommandsEnableWritable,
     [](CommandsView& view, UINT) { view.RunMetabaseTask(CommandsView::eMetabaseWriteBackSelection); }},
    {CommandsView::kCmdWriteBackAll, CommandsView::kCmdWriteBackAll, CommandsEnableWritable,
     [](CommandsView& view, UINT) { view.RunMetabaseTask(CommandsView::eMetabaseWriteBackAll); }},
    {CommandsView::kCmdExifToolProcessor, CommandsView::kCmdExifToolProcessor, CommandsEnableWritable,
     [](CommandsView& view, UINT) { view.RunMetabaseTask(CommandsView::eMetabaseExifTool); }},
    {CommandsView::kCmdMDTemplateFirst, CommandsView::kCmdMDTemplateLast, CommandsEnableWritable,
     [](CommandsView& view, UINT id) { view.OnMDTemplate(id); }},
    {CommandsView::kCmdMDTemplatesManage, CommandsView::kCmdMDTemplatesManage, CommandsEnableWritable,
     [](CommandsView&, UINT) {
       // Checked again in the action because OnViewCommand runs a row without asking its update
       // first; the user gets a message instead of the preferences.
       if (!CommandsWritable()) {
         CRKResManager::Instance()->ShowTaskDialog(u"VXR_MSG_DBREADONLY_NOAVAIL", nullptr, CRKResManager::kButtonOK);
         return;
       }
       if (CMainFrame* frame = CommandsFrame()) frame->ShowPreferences(9);
     }},
};

// A linear search over the inclusive ranges; null tells OnViewCommand that the id is not one of
// the view's own.
const SCommandsRow* CommandsRow(UINT id) {
  for (const SCommandsRow& row : kCommandsTable)
    if (id >= row.first && id <= row.last) return &row;
  return nullptr;
}

}  // namespace

// One entry point for three kinds of request: whether a handler exists, the state of a command's
// user interface, and the command itself. False means that nothing was done here.
bool CViewWndDatabase::OnViewCommand(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
  const SCommandsRow* row = CommandsRow(nID);
  if (!row) return false;
  // A non-null handler info is only MFC's question whether the command has a handler. It must be
  // answered before the code is looked at, or asking would already run the action.
  if (pHandlerInfo) return true;
  if (nCode == CN_UPDATE_COMMAND_UI_CODE) {
    auto* cmdUI = static_cast<CCmdUI*>(pExtra);
    // For an update request the extra pointer carries the CCmdUI; the row's update uses it
    // unchecked, so null stops here.
    if (!cmdUI) return false;
    if (row->update)
      row->update(*this, nID, cmdUI);
    else
      cmdUI->Enable(TRUE);
    return true;
  }
  // Other notification codes can arrive with the same id and must not start the action.
  if (nCode != CN_COMMAND) return false;
  row->run(*this, nID);
  return true;
}

// The reverse of the toggle table: the pane at index 2 gives kCmdShowPaneFirst + 2. A pane without
// a toggle, such as ePaneViewer, gives 0, so 0 must be read as "no command".
UINT CViewWndDatabase::PaneToggleCommand(int nPaneID) {
  for (size_t i = 0; i < std::size(kCommandsTogglePanes); ++i)
    if (kCommandsTogglePanes[i] == nPaneID) return kCmdShowPaneFirst + static_cast<UINT>(i);
  return 0;
}

CXTPDockingPane* CViewWndDatabase::ActivatePanel(int nPaneID, bool bCreate) {
  if (bCreate) ShowPanel(nPaneID);
  CRKDPManager& m = *m_pPaneManager;
  // Looked up only after ShowPanel has had its chance to make the pane. Without bCreate, a pane
  // never made gives null and nothing is shown.
  CXTPDockingPane* pane = m.m_hWnd ? m.FindPane(nPaneID) : nullptr;
  if (!pane) return nullptr;
  if (pane->IsClosed()) pane->SetEnabled(3);
  m.ShowPane(pane);
  return pane;
}

// Open panes close; a closed one opens again with the window it had, and
// one never made is made where its table row says.
void CViewWndDatabase::TogglePaneForCommand(int nPaneID) {
  CRKDPManager& m = *m_pPaneManager;
  if (!m.m_hWnd) return;
  CXTPDockingPane* pane = m.FindPane(nPaneID);
  if (pane && !pane->IsClosed()) {
    m.ClosePane(pane);
    return;
  }
  // Closing leaves a pane disabled, and it would come back ignoring input; it is enabled before
  // ShowPanel brings it up.
  if (pane) pane->SetEnabled(3);
  ShowPanel(nPaneID);
}

// Steps from the active pane if there is one. Otherwise it returns to the last active pane, then
// to the first selected one, and the direction plays no part in either; only when both are missing
// does the manager choose by direction.
void CViewWndDatabase::CyclePanesForCommand(bool bNext) {
  CRKDPManager& m = *m_pPaneManager;
  if (!m.m_hWnd) return;
  if (CXTPDockingPane* active = m.GetActivePane()) return m.ShowNextPane(active, bNext);
  // A negative id means no pane has been active yet; a remembered pane that no longer exists is
  // null here as well and leads to the next choice.
  CXTPDockingPane* target = m.m_nLastActivePane >= 0 ? m.FindPane(m.m_nLastActivePane) : nullptr;
  if (!target) target = m.GetFirstSelectedPane();
  if (target)
    m.ShowPane(target, TRUE);
  else
    m.ShowNextPane(nullptr, bNext);
}

// Editing starts a moment after the pane shows, so that its window has
// loaded the selection first; a read-only database only shows it.
void CViewWndDatabase::EditInPaneForCommand(int nPaneID, UINT_PTR nTimer) {
  ShowPanel(nPaneID);
  // The pane is already on show at this point; without write access only the timer is left out.
  // OnTimer kills that timer on its first tick and calls StartEditingInPane, and setting it again
  // under the same id restarts the wait, so quick repeats start editing once.
  if (!CommandsWritable()) return CommandsBeep();
  ::SetTimer(m_hWnd, nTimer, 500, nullptr);
}

// A side pane that edits moves the keyboard into its first editable
// control; any other pane takes the focus.
void CViewWndDatabase::StartEditingInPane(int nPaneID) {
  // Looked up afresh, since the pane may have been closed while the timer ran.
  auto* pane = dynamic_cast<CRKPaneBase*>(FindPaneWnd(nPaneID));
  if (!pane || !pane->m_hWnd) return;
  if (auto* side = dynamic_cast<CViewPaneFileWndContainerBase*>(pane); side && side->StartEditing()) return;
  pane->SetFocus();
}

// Two answers in one call: the result says whether files are selected, bHasFileWnd whether the
// active tab has a file window at all. A file window with nothing selected gives false with
// bHasFileWnd true, which RunMetabaseTask treats differently from no file window.
bool CViewWndDatabase::GetActiveSelection(std::vector<UINT>& fileIds, bool& bHasFileWnd) const {
  fileIds.clear();
  CViewWndDatabaseClient* client = GetDatabaseClient();
  CViewWndClientBase* tab = client ? client->GetActiveClient() : nullptr;
  bHasFileWnd = tab && tab->GetFileWnd();
  return bHasFileWnd && tab->GetSelectedFileIds(fileIds) && !fileIds.empty();
}

void CViewWndDatabase::RunMetabaseTask(EMetabaseTask eTask) {
  std::vector<UINT> files;
  bool hasFileWnd = false;
  const bool selected = GetActiveSelection(files, hasFileWnd);
  // Needed even for eMetabaseWriteBackAll, which does not use the selection: without a file window
  // in the active tab none of the tasks starts.
  if (!hasFileWnd) return;
  CRKTaskMetabase task;
  switch (eTask) {
    case eMetabaseWriteBackSelection:
      if (!selected) return CommandsBeep();
      task.WriteBack(files, this);
      break;
    case eMetabaseWriteBackAll: task.WriteBackAll(this); break;
    case eMetabaseExifTool:
      // An empty selection is passed over silently here, while writing back a selection beeps.
      if (selected) task.RunExifToolCommandProcessor(files, this);
      break;
  }
}

void CViewWndDatabase::OnMDTemplate(UINT nID) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"CViewWndDatabase::OnMDTemplate", __LINE__,
                                  RK_SOURCE_FILE);
  CRKEngine5* engine = CommandsEngine();
  COrvidaApp* app = CommandsApp();
  // The lower bound is tested before the subtraction: the ids are unsigned, and a smaller one
  // would wrap to a huge index.
  if (!engine || !app || nID < kCmdMDTemplateFirst) return;
  const size_t index = nID - kCmdMDTemplateFirst;
  const VXMDTemplateManager::CTemplates& templates = engine->MDTemplateManager().Templates();
  // The id range is fixed while the number of templates is not. With three templates,
  // kCmdMDTemplateFirst + 2 applies the third and + 3 does nothing.
  if (index >= templates.size()) return;
  std::vector<UINT> files;
  bool hasFileWnd = false;
  if (!GetActiveSelection(files, hasFileWnd)) return;
  // On the heap because it outlives this method once queued, unlike the local tasks in the other
  // commands.
  auto task = std::make_unique<CRKTaskMDTemplate>();
  if (!task->ApplyTemplate(std::next(templates.begin(), static_cast<long>(index))->ID(), files)) return;
  // Ownership is given up only when there is a manager to take the task; otherwise, as after a
  // failed ApplyTemplate, the pointer deletes it on return.
  if (CRKTaskManager* tasks = app->GetTaskManager()) tasks->Add(task.release());
}

void CViewWndDatabase::OnFavorite() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 1, u"CViewWndDatabase::OnFavorite", __LINE__,
                                  RK_SOURCE_FILE);
  std::vector<UINT> files;
  bool hasFileWnd = false;
  if (!GetActiveSelection(files, hasFileWnd)) return;
  CRKTaskFavorites task;
  CString name;
  // Fills the name for the message below; when it returns false no popup appears.
  if (!task.ProcessShortcut(files, this, &name)) return;
  CMainFrame* frame = CommandsFrame();
  CRKInfoPopupManager* popups = frame ? frame->GetInfoPopupManager() : nullptr;
  // The favourite has been processed by now, so a missing frame or popup manager costs only the
  // message.
  if (!popups || !frame->m_hWnd) return;
  CRect window;
  frame->GetWindowRect(&window);
  CString text = CRKResManager::Instance()->GetString(u"VXR_VIEW_DBVIEW_EXEC_FAVORITE");
  text.Replace(u"{0}", name);
  // Screen coordinates, centred across the frame and 30 pixels below its top: a frame from x 100
  // to 1100 with its top at 50 puts the popup at (600, 80).
  popups->ShowPopup(CPoint(window.CenterPoint().x, window.top + 30), text, u"F3ViewWnd", nullptr, false, false, 2000);
}
