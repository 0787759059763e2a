// CViewPaneGroupTreeCtrl: the commands on the tree's categories: the
// pane's view history, automatic stacking, relation detection run again,
// the data-driven categories' refresh and reset, and the sort order reset
// (see ViewPaneGroupTreeCtrl.h; the rest of the class is in
// ViewPaneGroupTreeCtrl.cpp and ViewPaneGroupTreeCtrlEvents.cpp).
//
// The questions are resource messages with two choices; their answers are
// EChoice. Every task here is made interactive with this tree as its
// parent window.
#include <memory>
#include <vector>

#include "base/BitVector.h"
#include "base/TZLLogfile.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewPaneGroupTree.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "src/app/dialogs/DlgGroupData.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTaskManager.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "src/app/tasks/RKTasksRelations.h"
#include "src/app/workspaces/RKViewHistory.h"
#include "ui/MessageBox.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

using GroupCommandsNode = CDBGroupTree::SNode;

constexpr const char16_t* kGroupCommandsRelationsRerun = u"VXR_MSG_RELATIONS_RERUN";
constexpr const char16_t* kGroupCommandsRefreshAll = u"VXR_MSG_CATEGORY_DATA_REFRESHALL";
constexpr const char16_t* kGroupCommandsReset = u"VXR_MSG_CATEGORY_DATA_RESET";
constexpr const char16_t* kGroupCommandsRestoreOrder = u"VXR_MSG_CATEGORY_RESTORESORTORDER";
constexpr const char16_t* kGroupCommandsRestoreOrderMode = u"VXR_MSG_CATEGORY_RESTORESORTORDER_MODE";
constexpr const char16_t* kGroupCommandsRefreshStatus = u"VXR_CATEGORY_DD_REFRESH";
// Cancel is the only button asked for here; the two choices come back as eChoiceFirst and
// eChoiceSecond, beside eChoiceCancel.
constexpr UINT kGroupCommandsTwoChoices = CRKResManager::kButtonCancel;
// The compare mode of ResetGroupOrder that resets the categories' own order.
constexpr DWORD kGroupCommandsManualOrder = CViewPaneGroupTreeCtrl::kManualSortBit;

// Null when there is no application object or it is of another class, so callers test the result
// before using it.
COrvidaApp* GroupCommandsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

// A null node counts as not data-driven, which lets the update handler pass GetFocusedNode()
// straight in.
bool GroupCommandsIsDataDriven(const CDBGroupTree::NodePtr& node) {
  return node && (node->DataDrivenFlags & (GroupCommandsNode::eDataDrivenRoot | GroupCommandsNode::eDataDrivenChild));
}

}  // namespace

// ---- shared steps

CViewPaneGroupTree* CViewPaneGroupTreeCtrl::Pane() const {
  // The window test comes first because GetParent needs a window. The result is also null when the
  // parent is of another class, so every user of the pane has to test it.
  return m_hWnd ? dynamic_cast<CViewPaneGroupTree*>(GetParent()) : nullptr;
}

// False without an engine as well as for a read-only database, so the update handlers that ask
// this grey their commands in both cases.
bool CViewPaneGroupTreeCtrl::IsWritable() const {
  CRKEngine5* engine = Engine();
  return engine && !engine->IsReadOnly();
}

int CViewPaneGroupTreeCtrl::Ask(const char16_t* lpszMessage, UINT nButtons) {
  CRKResManager* resources = CRKResManager::Instance();
  // Without a resource manager the question cannot be shown and counts as cancelled, so no command
  // goes ahead unanswered.
  return resources ? resources->ShowTaskDialog(CString(lpszMessage), this, nButtons) : eChoiceCancel;
}

void CViewPaneGroupTreeCtrl::KeepTask(std::unique_ptr<CRKTaskBase> task, bool bSucceeded) {
  COrvidaApp* app = GroupCommandsApp();
  CRKTaskManager* tasks = app ? app->GetTaskManager() : nullptr;
  // release() hands the ownership to the task manager. In the other cases the unique_ptr still
  // owns the task and deletes it on return; a successful change then stays in place but has no
  // undo step.
  if (bSucceeded && tasks) tasks->Add(task.release());
}

// ---- the pane's history

void CViewPaneGroupTreeCtrl::OnViewHistPrev() {
  if (CViewPaneGroupTree* pane = Pane())
    pane->HistoryBack();
  else
    ::MessageBeep(MB_OK);
}

void CViewPaneGroupTreeCtrl::OnViewHistNext() {
  if (CViewPaneGroupTree* pane = Pane()) pane->HistoryForward();
}

void CViewPaneGroupTreeCtrl::OnViewHistClear() {
  if (CViewPaneGroupTree* pane = Pane()) pane->ClearHistory();
}

// An id past the entries goes nowhere (GoToHistoryEntry checks the index).
void CViewPaneGroupTreeCtrl::OnViewHistItem(UINT nID) {
  // The menu ids run in the order of the entries: 45438 gives index 0, 45440 index 2 and 45487
  // index 49.
  if (CViewPaneGroupTree* pane = Pane()) pane->GoToHistoryEntry(static_cast<int>(nID - eCmdHistoryItemFirst));
}

// Stays enabled even without a pane or entries; the handler beeps when there is no pane.
void CViewPaneGroupTreeCtrl::OnUpdateViewHistPrev(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CViewPaneGroupTreeCtrl::OnUpdateViewHistNext(CCmdUI* pCmdUI) {
  const CViewPaneGroupTree* pane = Pane();
  // With three entries the command is greyed at current index 0 and enabled at 1 and 2.
  pCmdUI->Enable(pane && !pane->History().GetEntries().empty() && pane->History().GetCurrentIndex() >= 1);
}

void CViewPaneGroupTreeCtrl::OnUpdateViewHistClear(CCmdUI* pCmdUI) {
  const CViewPaneGroupTree* pane = Pane();
  pCmdUI->Enable(pane && !pane->History().GetEntries().empty());
}

void CViewPaneGroupTreeCtrl::OnUpdateViewHistItem(CCmdUI* pCmdUI) {
  const CViewPaneGroupTree* pane = Pane();
  pCmdUI->Enable(TRUE);
  // The check mark sits on the item whose offset from the first id equals the current index; a
  // negative index marks none of the items.
  pCmdUI->SetCheck(pane && static_cast<int>(pCmdUI->m_nID - eCmdHistoryItemFirst) == pane->History().GetCurrentIndex());
}

// ---- stacking and relations

void CViewPaneGroupTreeCtrl::OnUpdateAutoStack(CCmdUI* pCmdUI) { pCmdUI->Enable(IsWritable() && GetFocusedNode()); }

void CViewPaneGroupTreeCtrl::OnAutoStack() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneGroupTreeCtrl::OnAutoStack", __LINE__,
                                  RK_SOURCE_FILE);
  const NodePtr node = GetFocusedNode();
  CRKEngine5* engine = Engine();
  if (!node || !engine) return;
  std::vector<UINT> files;
  // The node's type decides which files are stacked: the whole catalogue, or the files of one
  // category. A node of another type leaves the list empty, and the size test below ends the
  // command.
  if (node->Type == GroupCommandsNode::eAllFiles) {
    CBitVector all;
    // The bits become file ids only on result 10001; after another result the list stays empty.
    if (engine->GetFiles(all) == 10001u) all.Convert(files);
  } else if (node->Type == GroupCommandsNode::eBuilder || node->Type == GroupCommandsNode::eOther) {
    engine->GetGroupFiles(node->CategoryId, files);
  }
  // A stack needs at least two files. This also stops the command when the queries above gave
  // nothing.
  if (files.size() < 2) return;
  auto task = std::make_unique<CRKTaskRelations>(true, nullptr);
  // The result is kept in a variable because the task is moved away in the next statement.
  const bool stacked = task->StackAutoStack(files, this);
  KeepTask(std::move(task), stacked);
}

void CViewPaneGroupTreeCtrl::OnUpdateRelationRun(CCmdUI* pCmdUI) { pCmdUI->Enable(IsWritable()); }

// The second choice replaces the manual relations too: the task keeps them
// for its undo, so the run goes onto the undo stack.
void CViewPaneGroupTreeCtrl::OnRelationRun() {
  std::vector<UINT> ids;
  // Kind filter 0 leaves out no kind. With top-level only, a selected category below another
  // selected one is not listed by itself.
  GetSelectedIds(ids, true, 0);
  CRKEngine5* engine = Engine();
  if (ids.empty() || !engine) {
    ::MessageBeep(MB_OK);
    return;
  }
  const int choice = Ask(kGroupCommandsRelationsRerun, kGroupCommandsTwoChoices);
  if (choice == eChoiceCancel) return;
  CBitVector files;
  for (UINT id : ids) {
    CBitVector own;
    // The union holds a file once even when several categories contain it: {1, 2} and {2, 3} give
    // {1, 2, 3}. A category whose query fails adds nothing, and the others are still processed.
    if (engine->GetGroupFiles(id, own) == 10001u) files |= own;
  }
  auto task = std::make_unique<CRKTaskRelations>(true, nullptr);
  const bool updated = task->UpdateFiles(files, choice == eChoiceFirst, this);
  KeepTask(std::move(task), updated);
}

// ---- data-driven categories

UINT CViewPaneGroupTreeCtrl::DataDrivenRefreshTarget(const NodePtr& node) {
  if (!node) return 0;
  // Without the child flag the node's own id is returned, whether or not it is data-driven;
  // callers that care have to check that themselves.
  if (!(node->DataDrivenFlags & GroupCommandsNode::eDataDrivenChild)) return node->CategoryId;
  // Climbs through the weak parent links, each lock() keeping the parent alive for its step. With
  // root 10 above child 11 above child 12, a start at 12 passes 11, which has no root flag, and
  // returns 10.
  for (NodePtr up = node->Parent.lock(); up; up = up->Parent.lock())
    if (up->DataDrivenFlags & GroupCommandsNode::eDataDrivenRoot) return up->CategoryId;
  return 0;
}

// A generated category, a keyword category and a system category (other
// than a data-driven root) take no definition of their own.
void CViewPaneGroupTreeCtrl::OnUpdateCategoryDDProperties(CCmdUI* pCmdUI) {
  const NodePtr node = GetFocusedNode();
  // Category id 0 is refused because the definition is stored by category id.
  const bool takes = node && node->CategoryId != 0 && !(node->DataDrivenFlags & GroupCommandsNode::eDataDrivenChild) &&
                     !(node->CategoryFlags & GroupCommandsNode::eCategoryKeywordChild) &&
                     (!(node->CategoryFlags & GroupCommandsNode::eCategorySystem) ||
                      (node->DataDrivenFlags & GroupCommandsNode::eDataDrivenRoot));
  pCmdUI->Enable(IsWritable() && takes);
}

void CViewPaneGroupTreeCtrl::OnCategoryDDProperties() {
  const NodePtr node = GetFocusedNode();
  if (!node || !node->CategoryId) return;
  // From here on only the id is used, since the dialog runs its own message loop and the tree may
  // change while it is open.
  const UINT id = node->CategoryId;
  CDlgGroupData dialog(id, this);
  if (dialog.DoModal() != IDOK) return;
  CWaitCursor wait;
  const VXDataGrouper::SData& definition = dialog.GetData();
  // This task lives on the stack and never reaches KeepTask, so storing the definition adds no
  // step to the undo stack.
  CRKTaskGroup task(true);
  if (!task.UpdateDDDef(id, definition)) return;
  // The definition is already stored at this point; the flag only decides between marking the
  // category pending and recalculating it now.
  if (definition.flags & VXDataGrouper::SData::eNoAutoRecalc) {
    CRKEngine5* engine = Engine();
    if (VXDataGrouperManager* grouper = engine ? engine->DataGrouperManager() : nullptr)
      grouper->SetGroupPending(id, true);
    return;
  }
  task.RefreshDD(id, this);
}

void CViewPaneGroupTreeCtrl::OnUpdateCategoryDDRefresh(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsWritable() && GroupCommandsIsDataDriven(GetFocusedNode()));
}

// A child without a root above it names no category to refresh: a beep,
// never a refresh of category 0.
void CViewPaneGroupTreeCtrl::OnCategoryDDRefresh() {
  const NodePtr node = GetFocusedNode();
  if (!node) return;
  const UINT id = DataDrivenRefreshTarget(node);
  if (!id) {
    ::MessageBeep(MB_OK);
    return;
  }
  // The refresh can change the items below the category, so the view state is taken before it and
  // put back after it. The order matters: saved later, it would record the changed tree.
  CTreeItemStateMap states;
  SaveViewState(states);
  CRKTaskGroup task(true);
  task.RefreshDD(id, this);
  RestoreViewState(states);
}

void CViewPaneGroupTreeCtrl::OnUpdateCategoryDDRefreshAll(CCmdUI* pCmdUI) { pCmdUI->Enable(IsWritable()); }

void CViewPaneGroupTreeCtrl::OnCategoryDDRefreshAll() {
  CRKEngine5* engine = Engine();
  VXDataGrouperManager* grouper = engine ? engine->DataGrouperManager() : nullptr;
  if (!grouper) return;
  const int choice = Ask(kGroupCommandsRefreshAll, kGroupCommandsTwoChoices);
  if (choice == eChoiceCancel) return;
  // Only the second choice takes all data-driven categories; any other answer but Cancel keeps to
  // the pending ones, the smaller job.
  const bool pendingOnly = choice != eChoiceSecond;
  CRKBusyScope busy(true, true, false);
  COrvidaApp* app = GroupCommandsApp();
  if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr) frame->SetStatusTextId(kGroupCommandsRefreshStatus);
  std::vector<UINT> ids;
  // The list is read after the question is answered, so it reflects the state at the start of the
  // work, not when the question opened.
  grouper->GetGroups(ids, pendingOnly, false);
  CTreeItemStateMap states;
  SaveViewState(states);
  CRKTaskGroup task(true);
  task.RefreshDD(ids, this);
  RestoreViewState(states);
}

void CViewPaneGroupTreeCtrl::OnUpdateCategoryDDReset(CCmdUI* pCmdUI) {
  const NodePtr node = GetFocusedNode();
  // Only the root qualifies: a generated child carries no definition that could be removed.
  pCmdUI->Enable(IsWritable() && node && (node->DataDrivenFlags & GroupCommandsNode::eDataDrivenRoot));
}

void CViewPaneGroupTreeCtrl::OnCategoryDDReset() {
  // The shared pointer keeps the node readable while the question is open, even if the model drops
  // it meanwhile.
  const NodePtr node = GetFocusedNode();
  if (!node) return;
  const int choice = Ask(kGroupCommandsReset, kGroupCommandsTwoChoices);
  if (choice == eChoiceCancel) return;
  auto task = std::make_unique<CRKTaskGroup>(true);
  const bool removed = task->RemoveDDDef(node->CategoryId, choice == eChoiceSecond);
  KeepTask(std::move(task), removed);
}

// ---- the sort order

void CViewPaneGroupTreeCtrl::OnUpdateCategoryRestoreSortOrder(CCmdUI* pCmdUI) {
  pCmdUI->Enable(IsWritable() && GetFocusedNode());
}

// The reset overwrites the categories' manual order: the task keeps the
// order it found for its undo, so it goes onto the undo stack.
void CViewPaneGroupTreeCtrl::OnCategoryRestoreSortOrder() {
  std::vector<UINT> ids;
  // 0x7C is 0x04 + 0x08 + 0x10 + 0x20 + 0x40: the builder, data-driven roots and children, the
  // keyword root and keywords are left out. The bits 0x01 and 0x02 are not set, so the filter
  // itself does not exclude the root or system categories.
  GetSelectedIds(ids, true, kRestoreSortOrderKinds);
  if (ids.empty()) {
    ::MessageBeep(MB_OK);
    return;
  }
  const int choice = Ask(kGroupCommandsRestoreOrder, kGroupCommandsTwoChoices);
  DWORD mode = 0;
  if (choice == eChoiceFirst) {
    mode = kGroupCommandsManualOrder;
  } else if (choice == eChoiceSecond) {
    // The second choice writes the order of the current sort mode into the categories. With bit
    // 0x8000 set, as in 0x8001, the tree already shows their own sequences, so a message is shown
    // instead and nothing is changed.
    if (m_nSortMode & kManualSortBit) {
      Ask(kGroupCommandsRestoreOrderMode, CRKResManager::kButtonOK);
      return;
    }
    // Here the mode is free of bit 0x8000, so it cannot be mistaken for the first choice's value.
    mode = m_nSortMode;
  } else {
    // Cancel ends here, and so does any answer that is neither of the two choices.
    return;
  }
  auto task = std::make_unique<CRKTaskGroup>(true);
  // ResetGroupOrder returns a result code, not a bool, so it is compared with kResultSuccess
  // before KeepTask decides whether the task is kept.
  const bool reset = task->ResetGroupOrder(ids, static_cast<VXStringHelper::ECompareMode>(mode)) ==
                     CRKTaskGroup::kResultSuccess;
  KeepTask(std::move(task), reset);
}
