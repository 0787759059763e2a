// CViewPaneGroupTreeCtrl: the context menu, several new categories at
// once, the refresh of the data-driven categories and the tree's options
// (see ViewPaneGroupTreeCtrl.h).
//
// A right click arms the menu instead of showing it: when the click moved
// the focus, the selection's message comes first and the menu half a
// second later; on the focused item it shows after 50 ms.
#include <memory>
#include <vector>

#include "base/TZLLogfile.h"
#include "engine/catalog/VXDataGrouperManager.h"
#include "engine/core/RKEngine5.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "src/app/dialogs/DlgGroupAddMulti.h"
#include "src/app/feedback/RKBusyScope.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/preferences/VXPropertyEditorDlg.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tasks/RKTasksGroup.h"
#include "ui/MessageBox.h"
#include "ui/WinUser.h"

namespace {

using GroupMenuNode = CDBGroupTree::SNode;

// The category id that stands for the tree's root. OnCategoryAddMulti turns it into 0 before it
// names a parent to the task.
constexpr UINT kGroupMenuRootId = 1;
constexpr DWORD kGroupMenuSuccess = CRKTaskGroup::kResultSuccess;
// The script context of the category menus.
constexpr DWORD kGroupMenuScripts = 4;

// Null when the running application object is of another class, so each caller tests the result.
COrvidaApp* GroupMenuApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

void GroupMenuStatus(const char16_t* id) {
  COrvidaApp* app = GroupMenuApp();
  if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr) frame->SetStatusTextId(id);
}

}  // namespace

// ---- the context menu

void CViewPaneGroupTreeCtrl::OnRButtonDown(UINT nFlags, CPoint point) {
  // Read before the base handler and SetFocus run, since either may move the focus; the later
  // comparison needs the item that had it before the click.
  const HTREEITEM before = GetFocusedItem();
  CRKTreeBase::OnRButtonDown(nFlags, point);
  SetFocus();
  m_nRButtonFlags = nFlags;
  m_ptRButton = point;
  // The menu selects the item under the pointer: a change unless it is the
  // focused one, whose selection message must come first.
  UINT flags = 0;
  const HTREEITEM hit = HitTest(point, &flags);
  // With the focus on A, a right click on B's label counts as a move and gets the longer delay,
  // while one on A's own label gets the short one. A click beside B's label sets none of the three
  // flags, so it counts only if the base handler moved the focus itself.
  const bool moved = GetFocusedItem() != before ||
                     (hit && hit != before && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)));
  ::SetTimer(m_hWnd, eTimerContextMenu, moved ? kMenuElsewhereDelay : kMenuOnFocusedDelay, nullptr);
}

// The point that comes with the message is not used. The menu opens at the mouse pointer,
// converted to the client coordinates that ShowContextMenu expects.
void CViewPaneGroupTreeCtrl::OnContextMenu(CWnd*, CPoint) {
  CPoint at;
  ::GetCursorPos(&at);
  ScreenToClient(&at);
  ShowContextMenu(at.x, at.y);
}

void CViewPaneGroupTreeCtrl::ShowContextMenu(int x, int y) {
  // Hides a tooltip that is still showing, so that it does not stay up beside the menu.
  if (const auto tips = reinterpret_cast<HWND>(SendMessage(TVM_GETTOOLTIPS))) ::SendMessageW(tips, TTM_POP, 0, 0);
  UINT flags = 0;
  const HTREEITEM item = HitTest(CPoint(x, y), &flags);
  if (!item) return;
  // HitTest also returns an item for its indent, its button and the space to its right. Those
  // still lead to a menu for that item but leave the selection as it is.
  if (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) SelectAlone(item);
  const NodePtr node = GetNode(item);
  CRKResManager* resources = CRKResManager::Instance();
  if (!node || !resources) return;
  LONG menu = 0;
  std::vector<LONG> remove;
  switch (node->Type) {
    case SNode::eAllFiles: menu = kMenuRoot; break;
    case SNode::eKeywords: menu = kMenuKeywords; break;
    case SNode::eOther:
      menu = kMenuCategory;
      // Refreshing makes sense only for a data-driven category or one below it; for others the
      // command is taken out of the shared category menu.
      if (!(node->DataDrivenFlags & (SNode::eDataDrivenRoot | SNode::eDataDrivenChild)))
        remove.push_back(kDataDrivenRefreshCommand);
      // Keyword categories use the same menu as plain ones, less the two paste commands.
      if (node->CategoryFlags & (SNode::eCategoryKeywordRoot | SNode::eCategoryKeywordChild)) {
        remove.push_back(eCmdCategoryPasteRef);
        remove.push_back(eCmdCategoryPasteAlias);
      }
      break;
    default: return;  // the builder has no menu
  }
  CPoint screen(x, y);
  ClientToScreen(&screen);
  // Counted only here, past the early returns, so a click without a menu leaves the number
  // unchanged.
  ++m_nMenus;
  resources->TrackPopupMenu(menu, GetCommandBars(), &remove, TPM_RIGHTBUTTON, AfxGetMainWnd(), kGroupMenuScripts,
                            screen.x, screen.y);
}

// ---- several new categories

DWORD CViewPaneGroupTreeCtrl::AddMultiOptions(const NodePtr& node) {
  // Inheriting is offered regardless of the node; the other two bits follow the same tests that
  // enable the command.
  DWORD options = CDlgGroupAddMulti::eOptionInherit;
  if (CanAddSibling(node)) options |= CDlgGroupAddMulti::eOptionSiblings;
  if (CanAddChild(node)) options |= CDlgGroupAddMulti::eOptionChildren;
  return options;
}

void CViewPaneGroupTreeCtrl::OnUpdateCategoryAddMulti(CCmdUI* pCmdUI) {
  const NodePtr node = GetFocusedNode();
  pCmdUI->Enable(IsWritable() && node && (CanAddSibling(node) || CanAddChild(node)));
}

void CViewPaneGroupTreeCtrl::OnCategoryAddMulti() {
  const NodePtr node = GetFocusedNode();
  if (!node) {
    ::MessageBeep(MB_OK);
    return;
  }
  CDlgGroupAddMulti dialog(node->CategoryId, AddMultiOptions(node), this);
  // A runner, when set, gives the answer in place of the modal loop; the code below reads the
  // dialog's choices the same way in both cases.
  const INT_PTR answer = m_addMultiRunner ? m_addMultiRunner(dialog) : dialog.DoModal();
  if (answer != IDOK) return;
  CRKBusyScope busy(true, true, false);
  // The new categories go below the focused one, or beside it for the sibling choice. With
  // category 12 focused under 5, the child choice gives parent 12 and the sibling choice 5. A node
  // without a living parent gives 0, as does a parent id of 1.
  UINT parent = node->CategoryId;
  if (!dialog.IsChildChoice()) {
    const NodePtr up = node->Parent.lock();
    parent = up ? up->CategoryId : 0;
  }
  if (parent == kGroupMenuRootId) parent = 0;
  // Held on the heap because KeepTask takes it over and it outlives this call, unlike the
  // temporary task in OnRefresh.
  auto task = std::make_unique<CRKTaskGroup>(true);
  const DWORD result = task->AddGroups(parent, dialog.GetNames(), nullptr, dialog.IsInheritChoice());
  KeepTask(std::move(task), result == kGroupMenuSuccess);
  ShowNameResult(result);
}

// ---- refresh and options

void CViewPaneGroupTreeCtrl::OnRefresh() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneGroupTreeCtrl::OnRefresh", __LINE__,
                                  u"ViewPaneGroupTreeCtrl");
  try {
    CRKBusyScope busy(true, true, false);
    GroupMenuStatus(u"VXR_CATEGORY_DD_REFRESH");
    CRKEngine5* engine = Engine();
    // Without an engine or a grouper the recalculation is skipped, but the tree is still reloaded.
    if (VXDataGrouperManager* grouper = engine ? engine->DataGrouperManager() : nullptr) {
      std::vector<UINT> pending;
      grouper->GetGroups(pending, true, false);
      // Recalculating is no change of the user's to undo.
      if (!pending.empty()) CRKTaskGroup(true).RefreshDD(pending, this);
    }
    // Comes after the recalculation so that the tree is built from its results. An exception above
    // skips it and is only logged.
    Reload(true);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

void CViewPaneGroupTreeCtrl::OnConfigure() {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 10, u"CViewPaneGroupTreeCtrl::OnConfigure", __LINE__,
                                  u"ViewPaneGroupTreeCtrl");
  try {
    // Taken before the dialog opens, because Apply writes into m_options while the dialog is still
    // up. Cancel after Apply has to return to these values.
    const CProperties backup(m_options);
    CString key;
    key.Format(u"grouptree.conf.%s", m_strSettingsName.GetString());
    CRKResManager* resources = CRKResManager::Instance();
    const CString caption = resources ? resources->GetString(u"VXR_DBCLIENT_CATEGORY_CONFIGURE_CAPTION") : CString();
    INT_PTR answer = IDCANCEL;
    {
      // The inner block destroys the dialog before the options are stored or put back.
      VXPropertyEditorDlg dialog(key, caption, m_options.VXPGetPropertyContainers(), true, false, this);
      answer = m_configureRunner ? m_configureRunner(dialog) : dialog.DoModal();
    }
    if (answer == IDOK) {
      // Stored and read back under the same name, so the pane goes on with the values as the
      // settings hold them.
      CRKGroupTreeCtrl::StoreSettings(m_options, m_strSettingsName);
      CRKGroupTreeCtrl::LoadSettings(m_options, m_strSettingsName);
      ReadSortMode();
    } else {
      m_options.VXPCopy(backup.VXPGetPropertyContainers());
      ReadSortMode();
    }
    // Needed after Cancel too: an earlier Apply may have left its colours and order on the screen.
    ApplyColors();
    Reload(true);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// Apply in the options dialog: its working copies shown at once.
LRESULT CViewPaneGroupTreeCtrl::OnPropertyEditorMsg(WPARAM wParam, LPARAM lParam) {
  const auto* record = reinterpret_cast<const VXPropertyEditorDlg::SNotify*>(lParam);
  // The code is tested before the record is touched, so lParam is followed only for an Apply
  // message.
  if (wParam != VXPropertyEditorDlg::kCodeApply || !record || !record->pDialog) return 0;
  try {
    // Changes the pane's options in memory only. OK stores them later in OnConfigure, and Cancel
    // overwrites them with the backup taken there.
    m_options.VXPCopy(record->pDialog->GetEditedContainers());
    ReadSortMode();
    ApplyColors();
    Reload(true);
    Invalidate(FALSE);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return 0;
}
