// The layout editor's tree (see PSMDPanelLayout.h).
#include <algorithm>
#include <vector>

#include "base/RKMemFile.h"
#include "base/VXStringHelper.h"
#include "resources/VXRMHotKeyManager.h"
#include "resources/VXResManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dataexchange/VXClipboardManager.h"
#include "src/app/mdpanel/PPMDPanelBase.h"
#include "src/app/mdpanel/PSMDPanelLayout.h"
#include "src/app/resmanager/RKResManager.h"
#include "ui/Clipboard.h"
#include "ui/Mouse.h"
#include "ui/XTPCommandBarsFrame.h"
#include "ui/WinCtrls.h"

namespace {

constexpr const char16_t* kLayoutTreeSource = u"PSMDPanelLayoutTree";
constexpr UINT kLayoutTreeStreamSize = 4096;
// A hit on an item's icon, label or state icon.
constexpr UINT kLayoutTreeHitFlags = 0x46;
constexpr UINT kLayoutTreeRightButton = 2;

// Without a resource manager the id itself becomes the text, so the label is never blank for want
// of one.
CString LayoutTreeText(VXResManager* resources, const char16_t* id) {
  return resources ? resources->GetString(id) : CString(id);
}

void LayoutTreeLog(const CString& text, int line) { COrvidaApp::LogToProgram(true, text, line, kLayoutTreeSource); }

// Zero means no menu: the standard folder and its panels show none on a right click, and selecting
// them leaves the hot keys of the earlier node loaded. IsCommandEnabled then keeps those keys from
// acting on the wrong kind of node.
LONG LayoutTreeMenuOf(ELayoutNodeKind kind) {
  switch (kind) {
    case eLayoutNodeRoot: return CPSMDPanelLayoutTree::kMenuRoot;
    case eLayoutNodeLayout: return CPSMDPanelLayoutTree::kMenuLayout;
    case eLayoutNodeCustomFolder: return CPSMDPanelLayoutTree::kMenuCustomFolder;
    case eLayoutNodeCustom: return CPSMDPanelLayoutTree::kMenuCustom;
    default: return 0;
  }
}

// Null when the running application is not a COrvidaApp; copy and paste then do nothing.
VXClipboardManager* LayoutTreeClipboard() {
  auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  return app ? app->GetClipboardManager() : nullptr;
}

}  // namespace

// A custom panel with id "abc" in layout "Main" gives "9abcMain", the layout's own node "1Main"
// and the root "0". The layout's name is what tells the folders of two layouts apart, as their
// panel ids are empty. Since the name is read through the pointer, the layout must still exist
// when the key is made.
CString SLayoutTreeItem::GetStateKey() const {
  CString key;
  key.Format(u"%d%s", static_cast<int>(kind), panelId.GetString());
  if (layout) key += layout->m_strName;
  return key;
}

BEGIN_MESSAGE_MAP(CPSMDPanelLayoutTree, CTreeCtrl)
ON_WM_DESTROY()
ON_WM_CONTEXTMENU()
ON_NOTIFY_REFLECT(TVN_SELCHANGING, OnSelChanging)
ON_NOTIFY_REFLECT(TVN_BEGINLABELEDIT, OnBeginLabelEdit)
ON_NOTIFY_REFLECT(TVN_ENDLABELEDIT, OnEndLabelEdit)
ON_MESSAGE(CPSMDPanelLayoutTree::kMsgResortSiblings, OnResortSiblings)
ON_COMMAND_RANGE(CPSMDPanelLayoutTree::eCmdCustomAdd, CPSMDPanelLayoutTree::eCmdLayoutDelete, OnCommandRange)
ON_COMMAND_RANGE(CPSMDPanelLayoutTree::eCmdCopy, CPSMDPanelLayoutTree::eCmdCopy, OnCommandRange)
ON_COMMAND_RANGE(CPSMDPanelLayoutTree::eCmdPaste, CPSMDPanelLayoutTree::eCmdPaste, OnCommandRange)
ON_UPDATE_COMMAND_UI_RANGE(CPSMDPanelLayoutTree::eCmdCustomAdd, CPSMDPanelLayoutTree::eCmdLayoutDelete,
                           OnUpdateCommandRange)
ON_UPDATE_COMMAND_UI_RANGE(CPSMDPanelLayoutTree::eCmdCopy, CPSMDPanelLayoutTree::eCmdCopy, OnUpdateCommandRange)
ON_UPDATE_COMMAND_UI_RANGE(CPSMDPanelLayoutTree::eCmdPaste, CPSMDPanelLayoutTree::eCmdPaste, OnUpdateCommandRange)
END_MESSAGE_MAP()

CPSMDPanelLayoutTree::CPSMDPanelLayoutTree(CPSMDPanelLayout* pSheet, VXResManager* pResManager)
    : m_pSheet(pSheet), m_pResManager(pResManager),
      m_pHotKeys(std::make_unique<VXRMHotKeyManager>(CRKResManager::Instance())) {}

// The window is destroyed here, while the object is still a CPSMDPanelLayoutTree, so that its own
// OnDestroy runs and can store the state from records that still exist.
CPSMDPanelLayoutTree::~CPSMDPanelLayoutTree() {
  if (m_hWnd) DestroyWindow();
}

BOOL CPSMDPanelLayoutTree::Create() {
  if (!GetSheet() || !CTreeCtrl::Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | kTreeStyles,
                                        CRect(0, 0, 10, 10), GetSheet(), kIDTree))
    return FALSE;
  SetNavigatorWidth(kNavigatorWidth);
  // A missing image list is no failure; the tree then simply has no icons. The control only refers
  // to the list, so m_images has to live as long as the window.
  if (m_pResManager && m_pResManager->CreateImageList(kImageList, m_images)) SetImageList(&m_images, TVSIL_NORMAL);
  return TRUE;
}

BOOL CPSMDPanelLayoutTree::PreTranslateMessage(MSG* pMsg) {
  // Hot keys are aimed at the sheet, whose OnCmdMsg offers the command back to this tree. Keys and
  // menus thus end in the same RunCommand.
  if (m_pHotKeys && m_pSheet && m_pHotKeys->TranslateAcceleratorW(m_pSheet, pMsg, true, true, m_hWnd)) return TRUE;
  return CTreeCtrl::PreTranslateMessage(pMsg);
}

void CPSMDPanelLayoutTree::OnDestroy() {
  // The state is stored first, as it is read from the items and records that the next call
  // removes.
  StoreTreeState();
  DeleteAllNodes();
  CTreeCtrl::OnDestroy();
}

// ---- nodes

SLayoutTreeItem* CPSMDPanelLayoutTree::GetRecord(HTREEITEM hItem) const {
  // A null handle gives null, so callers can pass the result of GetSelectedItem or GetChildItem
  // without a test of their own.
  const auto found = hItem ? m_records.find(hItem) : m_records.end();
  return found == m_records.end() ? nullptr : found->second.get();
}

SLayoutTreeItem* CPSMDPanelLayoutTree::GetSelectedRecord() const { return m_hWnd ? GetRecord(GetSelectedItem()) : nullptr; }

HTREEITEM CPSMDPanelLayoutTree::FindNode(ELayoutNodeKind kind, const CRKPanelLayout* pLayout,
                                         const CString& panelId) const {
  for (const auto& [item, record] : m_records)
    if (record->kind == kind && record->layout == pLayout && record->panelId.str() == panelId.str()) return item;
  return nullptr;
}

HTREEITEM CPSMDPanelLayoutTree::InsertNode(HTREEITEM hParent, ELayoutNodeKind kind, const CString& text, int nImage,
                                           CRKPanelLayout* pLayout, const CString& panelId, int nOrder, bool bBold) {
  // The record is built before the item so that its address can be stored as the item's data.
  // CompareNodes gets that address as its sort parameter.
  auto record = std::make_unique<SLayoutTreeItem>();
  record->kind = kind;
  record->order = nOrder;
  record->layout = pLayout;
  record->panelId = panelId;
  int page = CPSMDPanelLayout::ePageRoot;
  switch (kind) {
    case eLayoutNodeRoot: page = CPSMDPanelLayout::ePageRoot; break;
    case eLayoutNodeLayout: page = CPSMDPanelLayout::ePageLayout; break;
    case eLayoutNodeStandardFolder: page = CPSMDPanelLayout::ePageStandardRoot; break;
    case eLayoutNodeCustomFolder: page = CPSMDPanelLayout::ePageCustomRoot; break;
    case eLayoutNodeRLI: page = CPSMDPanelLayout::ePageRLI; break;
    case eLayoutNodeAll: page = CPSMDPanelLayout::ePageAll; break;
    case eLayoutNodeCamDashboard: page = CPSMDPanelLayout::ePageCamDashboard; break;
    case eLayoutNodeHistogram: page = CPSMDPanelLayout::ePageHistogram; break;
    case eLayoutNodeCustom: page = CPSMDPanelLayout::ePageCustom; break;
  }
  // The record only borrows the page from the sheet. Several nodes share one page: every custom
  // panel shows ePageCustom, loaded anew on each selection.
  record->page = m_pSheet ? m_pSheet->GetPanelPage(page) : nullptr;
  const HTREEITEM item = InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE, text,
                                    nImage, nImage, bBold ? TVIS_BOLD : 0, TVIS_BOLD, 0, hParent, TVI_LAST);
  // If the control refuses the item, the record is freed on return and nothing is left in the map.
  if (!item) return nullptr;
  record->item = item;
  SetItemData(item, reinterpret_cast<DWORD_PTR>(record.get()));
  // Moving the pointer into the map leaves the record where it is, so the address held as item
  // data stays good until the entry is erased.
  m_records[item] = std::move(record);
  return item;
}

void CPSMDPanelLayoutTree::DeleteAllNodes() {
  // The pages let go of their nodes first, because the records they point to are freed at the end
  // of this method.
  if (m_pSheet) m_pSheet->ForgetNode(nullptr);
  // Deleting the selected item can raise a selection change; with the flag set, OnSelChanging
  // returns before it switches or fills a page.
  m_bDeleting = true;
  if (m_hWnd) DeleteAllItems();
  m_bDeleting = false;
  // Last, so that the item data stays valid until the control has dropped its items.
  m_records.clear();
}

// The flag of DeleteAllNodes is not set here, so a change of selection during the deletion is
// handled like one made by the user. DeleteCustomPanel therefore moves the selection away before
// it calls this.
void CPSMDPanelLayoutTree::DeleteNode(HTREEITEM hItem) {
  if (!GetRecord(hItem)) return;
  // The node's children go with it, and so do their records.
  std::vector<HTREEITEM> doomed{hItem};
  // The list grows while it is walked, which is why the loop uses an index. It collects the node,
  // then its children, then theirs, before the control deletes them all with the one item.
  for (size_t i = 0; i < doomed.size(); ++i)
    for (HTREEITEM child = GetChildItem(doomed[i]); child; child = GetNextSiblingItem(child)) doomed.push_back(child);
  for (HTREEITEM item : doomed)
    if (m_pSheet) m_pSheet->ForgetNode(GetRecord(item));
  DeleteItem(hItem);
  // The handles are dead by now and serve only as keys to the records.
  for (HTREEITEM item : doomed) m_records.erase(item);
}

int CALLBACK CPSMDPanelLayoutTree::CompareNodes(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort) {
  const auto* a = reinterpret_cast<const SLayoutTreeItem*>(lParam1);
  const auto* b = reinterpret_cast<const SLayoutTreeItem*>(lParam2);
  const auto* tree = reinterpret_cast<const CPSMDPanelLayoutTree*>(lParamSort);
  if (!a || !b || !tree) return 0;
  // The kind decides first, by its enum value: under a layout the standard folder (2) comes before
  // the custom folder (3). Changing those values would change the display order.
  if (a->kind != b->kind) return a->kind < b->kind ? -1 : 1;
  // Custom panels follow their number; equal numbers, and all other kinds, fall through to the
  // comparison of the labels.
  if (a->kind == eLayoutNodeCustom && a->order != b->order) return a->order < b->order ? -1 : 1;
  return VXStringHelper::Compare(tree->GetItemText(a->item), tree->GetItemText(b->item),
                                 VXStringHelper::eCompareCollate, true);
}

void CPSMDPanelLayoutTree::SortChildren(HTREEITEM hItem) {
  if (!m_hWnd) return;
  // Custom nodes sort by their panels' places as they are now.
  for (auto& [item, record] : m_records)
    if (record->kind == eLayoutNodeCustom && m_pSheet)
      if (const SPanelDef* panel = m_pSheet->FindPanelById(record->panelId)) record->order = panel->nOrder;
  // Only the direct children are sorted, not the levels below. A null handle stands for the top
  // level.
  TVSORTCB sort{hItem ? hItem : TVI_ROOT, &CompareNodes, reinterpret_cast<LPARAM>(this)};
  SortChildrenCB(&sort);
}

void CPSMDPanelLayoutTree::BuildTree() {
  if (!m_hWnd || !m_pSheet) return;
  CWaitCursor wait;
  // The page shown is left first, so that it stores its values.
  if (HTREEITEM root = GetRootItem()) SelectItem(root);
  // Needed besides the selection above: if the root is already selected, selecting it again raises
  // no change, yet another page may still be shown.
  if (m_pSheet->m_hWnd) m_pSheet->SetActivePage(CPSMDPanelLayout::ePageRoot);
  DeleteAllNodes();
  const HTREEITEM root = InsertNode(TVI_ROOT, eLayoutNodeRoot,
                                    LayoutTreeText(m_pResManager, u"VXR_MDCONTAINER_PANEL_CAPTION_ROOT"), 0, nullptr,
                                    CString(), 0, true);
  const CString standard = LayoutTreeText(m_pResManager, u"VXR_MDCONTAINER_PANEL_CAPTION_STANDARD");
  const CString custom = LayoutTreeText(m_pResManager, u"VXR_MDCONTAINER_PANEL_CAPTION_CUSTOM");
  for (const auto& layout : m_pSheet->GetLayouts()) {
    CRKPanelLayout* owner = layout.get();
    const HTREEITEM node = InsertNode(root, eLayoutNodeLayout, owner->m_strName, 5, owner, CString(), 0);
    const HTREEITEM standardFolder = InsertNode(node, eLayoutNodeStandardFolder, standard, 1, owner, CString(), 0);
    const HTREEITEM customFolder = InsertNode(node, eLayoutNodeCustomFolder, custom, 3, owner, CString(), 0);
    // The standard folder is not sorted afterwards, so its nodes keep the order of m_panels; the
    // custom folder is sorted by number below.
    for (const auto& panel : owner->m_panels) {
      switch (panel->nKind) {
        case SPanelRecord::eKindRLI:
          InsertNode(standardFolder, eLayoutNodeRLI, panel->strCaption, 2, owner, panel->strID, 0);
          break;
        case SPanelRecord::eKindAll:
          InsertNode(standardFolder, eLayoutNodeAll, panel->strCaption, 2, owner, panel->strID, 0);
          break;
        case SPanelRecord::eKindCamDashboard:
          InsertNode(standardFolder, eLayoutNodeCamDashboard, panel->strCaption, 2, owner, panel->strID, 0);
          break;
        case SPanelRecord::eKindHistogram:
          InsertNode(standardFolder, eLayoutNodeHistogram, panel->strCaption, 2, owner, panel->strID, 0);
          break;
        case SPanelRecord::eKindTags:
          InsertNode(customFolder, eLayoutNodeCustom, panel->strCaption, 4, owner, panel->strID, panel->nOrder);
          break;
        // Keyword panels, and kinds the editor does not know, keep their
        // settings untouched without a node.
        default: break;
      }
    }
    SortChildren(root);
    SortChildren(customFolder);
  }
  // The root is the selection to fall back on. RestoreTreeState replaces it only when the stored
  // node still exists.
  SelectItem(root);
  Expand(root, TVE_EXPAND);
  RestoreTreeState();
}

// ---- the stored expansion and selection

void CPSMDPanelLayoutTree::StoreTreeState() {
  // An empty tree stores nothing, so the state saved before is not overwritten with a blank one.
  if (!m_hWnd || m_records.empty()) return;
  // A failure is logged and goes no further, because the callers continue by removing or
  // rebuilding the nodes.
  try {
    CTreeItemStateMap states;
    const HTREEITEM caret = GetSelectedItem();
    for (const auto& [item, record] : m_records) {
      STreeItemState state;
      const UINT shown = GetItemState(item, TVIS_EXPANDED | TVIS_SELECTED);
      if (shown & TVIS_EXPANDED) state.m_dwFlags |= STreeItemState::eExpanded;
      // Only the selected item gets these flags; RestoreTreeState looks for eFocused to find it
      // again.
      if (item == caret) state.m_dwFlags |= STreeItemState::eSelected | STreeItemState::eFocused;
      states[record->GetStateKey()] = state;
    }
    CRKMemFile stream(false, kLayoutTreeStreamSize, kLayoutTreeStreamSize);
    RKStoreTreeState(stream, states);
    // Writing leaves the position behind the data, so it is set back to the start before the
    // stream is handed on.
    stream.Seek(0, CRKFile::eSeekBegin);
    VXSettingsStore::Instance()->SetFileUM(kTreeStateKey, &stream);
  } catch (...) {
    LayoutTreeLog(u"The tree's state could not be stored.", __LINE__);
  }
}

void CPSMDPanelLayoutTree::RestoreItemState(HTREEITEM hItem, const CTreeItemStateMap& states) {
  // Works from the innermost nodes outwards, so a folder has its state before its layout is
  // expanded or collapsed.
  for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child)) RestoreItemState(child, states);
  const SLayoutTreeItem* record = GetRecord(hItem);
  if (!record) return;
  const auto found = states.find(record->GetStateKey());
  // A node without a stored state, such as one of a layout just added, stays as BuildTree left it.
  if (found == states.end()) return;
  // Expansion here; the selection once every node has its state.
  Expand(hItem, (found->second.m_dwFlags & STreeItemState::eExpanded) ? TVE_EXPAND : TVE_COLLAPSE);
}

void CPSMDPanelLayoutTree::RestoreTreeState() {
  if (!m_hWnd) return;
  try {
    CRKMemFile stream(false, kLayoutTreeStreamSize, kLayoutTreeStreamSize);
    // With nothing stored, the tree keeps the expanded and selected root that BuildTree gave it.
    if (!VXSettingsStore::Instance()->GetFileUM(kTreeStateKey, &stream)) return;
    stream.Seek(0, CRKFile::eSeekBegin);
    CTreeItemStateMap states;
    if (!RKLoadTreeState(stream, states)) return;
    const HTREEITEM root = GetRootItem();
    // Starts below the root, so the root stays expanded even if it was collapsed when the state
    // was stored.
    for (HTREEITEM child = GetChildItem(root); child; child = GetNextSiblingItem(child)) RestoreItemState(child, states);
    for (const auto& [item, record] : m_records) {
      const auto found = states.find(record->GetStateKey());
      if (found != states.end() && (found->second.m_dwFlags & STreeItemState::eFocused)) {
        // This selection also passes through OnSelChanging, so the matching page is shown and
        // filled.
        SelectItem(item);
        EnsureVisible(item);
        break;
      }
    }
  } catch (...) {
    LayoutTreeLog(u"The tree's state could not be restored.", __LINE__);
  }
}

// ---- switching nodes

void CPSMDPanelLayoutTree::OnSelChanging(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  if (m_bDeleting || !m_pSheet) return;
  const auto* change = reinterpret_cast<const NMTREEVIEW*>(pNMHDR);
  // The notification comes before the change, so GetSelectedRecord still answers the old node
  // here; the new one has to be taken from itemNew. An item without a record is refused by the
  // result 1.
  SLayoutTreeItem* record = GetRecord(change->itemNew.hItem);
  if (!record) {
    *pResult = 1;
    return;
  }
  // A node without a page of its own borrows that of its first child; if that gives none either,
  // the change is refused.
  CXTPPropertyPage* page = record->page;
  if (!page)
    if (const SLayoutTreeItem* child = GetRecord(GetChildItem(record->item))) page = child->page;
  // Page 0 first: the page left always stores its values, also when the
  // new node shows the same page.
  if (!page || !m_pSheet->SetActivePage(CPSMDPanelLayout::ePageRoot) || !m_pSheet->SetActivePage(page)) {
    *pResult = 1;
    return;
  }
  // The page is filled only once it is active, after the old values were stored. That matters when
  // both nodes share a page, since filling it earlier would overwrite what it had yet to store.
  // Layout and folder nodes pass no panel.
  if (auto* panelPage = dynamic_cast<CPPMDPanelBase*>(page))
    panelPage->SetPanelData(record, record->panelId.IsEmpty() ? nullptr : m_pSheet->FindPanelById(record->panelId));
  if (const LONG menu = LayoutTreeMenuOf(record->kind); menu && m_pHotKeys) m_pHotKeys->LoadAccelFromMenu(menu, false);
}

// ---- label editing

void CPSMDPanelLayoutTree::OnBeginLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  const auto* info = reinterpret_cast<const NMTVDISPINFO*>(pNMHDR);
  const SLayoutTreeItem* record = GetRecord(info->item.hItem);
  // Only layouts and custom panels can be renamed; the result 1 cancels the edit for other nodes.
  if (!record || (record->kind != eLayoutNodeLayout && record->kind != eLayoutNodeCustom)) {
    *pResult = 1;
    return;
  }
  if (CEdit* edit = GetEditControl(); edit && edit->m_hWnd) edit->ModifyStyle(0, ES_WANTRETURN);
  // Off during the edit, so that a key typed into the label is not taken for a command on the
  // node. OnEndLabelEdit turns them on again before any of its returns.
  if (m_pHotKeys) m_pHotKeys->Enable(false);
  *pResult = 0;
}

void CPSMDPanelLayoutTree::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  if (m_pHotKeys) m_pHotKeys->Enable(true);
  const auto* info = reinterpret_cast<const NMTVDISPINFO*>(pNMHDR);
  SLayoutTreeItem* record = GetRecord(info->item.hItem);
  if (!record || !info->item.pszText || !m_pSheet) return;
  CString text(info->item.pszText);
  text.Trim();
  // A cancelled edit, or one that leaves no name, changes nothing.
  if (text.IsEmpty()) return;
  auto* page = dynamic_cast<CPPMDPanelBase*>(m_pSheet->GetActivePage());
  // The page matters only if it shows the renamed node; otherwise the name goes straight into the
  // panel.
  if (page && page->GetNode() != record) page = nullptr;
  if (record->kind == eLayoutNodeCustom) {
    SPanelDef* panel = m_pSheet->FindPanelById(record->panelId);
    if (!panel) return;
    if (page) {
      // The page's values so far, with the new caption; the panel takes
      // them when the page is left.
      SPanelDef copy = page->GetPanelCopy() ? *page->GetPanelCopy() : *panel;
      if (!page->GetPanelData(record, copy)) return;
      // Set after GetPanelData, which fills the copy from the page and could put the old caption
      // back.
      copy.strCaption = text;
      page->SetPanelData(record, &copy);
    } else {
      panel->strCaption = text;
    }
  } else if (record->kind == eLayoutNodeLayout && record->layout) {
    // Written to the layout at once, since a layout's name is not part of any panel copy. The page
    // is then loaded again to show it.
    record->layout->m_strName = text;
    if (page) page->SetPanelData(record, nullptr);
  } else {
    return;
  }
  // The text as kept, trimmed; the edit's own text would show the blanks.
  SetItemText(record->item, text);
  *pResult = 0;
  // Posted, not called, so that the control has finished with the label edit before its items are
  // reordered.
  PostMessage(kMsgResortSiblings, 1, 0);
}

LRESULT CPSMDPanelLayoutTree::OnResortSiblings(WPARAM wParam, LPARAM) {
  if (wParam != 1) return 0;
  // Sorts around whichever node is selected when the message arrives. For the root the parent is
  // null, which SortChildren takes as the top level.
  if (HTREEITEM selected = GetSelectedItem()) SortChildren(GetParentItem(selected));
  return 0;
}

// ---- context menus and commands

// One menu a right click: the tree's release of the right button sends
// WM_CONTEXTMENU, so the press shows none of its own.
void CPSMDPanelLayoutTree::OnContextMenu(CWnd*, CPoint point) {
  // Windows sends -1, -1 when the menu is asked for from the keyboard. The menu then opens at the
  // middle of the selected label, whose rectangle is already in client coordinates and needs no
  // conversion.
  if (point.x == -1 && point.y == -1) {
    CRect rect;
    if (HTREEITEM selected = GetSelectedItem(); selected && GetItemRect(selected, &rect, TRUE)) {
      ShowNodeMenu(rect.CenterPoint());
    }
    return;
  }
  ScreenToClient(&point);
  ShowNodeMenu(point);
}

void CPSMDPanelLayoutTree::ShowNodeMenu(CPoint point) {
  TVHITTESTINFO hit{};
  hit.pt = point;
  const HTREEITEM item = HitTest(&hit);
  if (!item || !(hit.flags & kLayoutTreeHitFlags)) return;
  // Selected before the menu opens, because the commands act on the selected node and not on the
  // one clicked.
  SelectItem(item);
  const SLayoutTreeItem* record = GetRecord(item);
  const LONG menu = record ? LayoutTreeMenuOf(record->kind) : 0;
  if (!menu) return;
  if (m_pHotKeys) m_pHotKeys->LoadAccelFromMenu(menu, true);
  ClientToScreen(&point);
  // The menus are built by the main frame's command bars; the sheet gets the command.
  auto* frame = dynamic_cast<CXTPFrameWnd*>(AfxGetMainWnd());
  CXTPCommandBars* bars = frame ? frame->GetCommandBars() : nullptr;
  if (CRKResManager* resources = CRKResManager::Instance(); resources && bars)
    resources->TrackPopupMenu(menu, bars, nullptr, kLayoutTreeRightButton, m_pSheet, 0, point.x, point.y);
}

// Both the menu's enabling and RunCommand ask this, so a hot key cannot do what a greyed menu item
// would not.
bool CPSMDPanelLayoutTree::IsCommandEnabled(UINT nID) {
  const SLayoutTreeItem* record = GetSelectedRecord();
  if (!record) return false;
  const ELayoutNodeKind kind = record->kind;
  switch (nID) {
    case eCmdCustomAdd: return kind == eLayoutNodeCustomFolder || kind == eLayoutNodeCustom;
    case eCmdCustomRename: return kind == eLayoutNodeLayout || kind == eLayoutNodeCustom;
    case eCmdCustomDelete:
    case eCmdMoveUp:
    case eCmdMoveDown:
    case eCmdCopy: return kind == eLayoutNodeCustom;
    case eCmdLayoutAdd: return kind == eLayoutNodeRoot || kind == eLayoutNodeLayout;
    case eCmdLayoutRename: return kind == eLayoutNodeLayout;
    // The same limit as in DeleteLayout: with one layout left the command is off.
    case eCmdLayoutDelete: return kind == eLayoutNodeLayout && m_pSheet && m_pSheet->GetLayouts().size() > 1;
    case eCmdPaste:
      // Only the presence of the format is tested here; the contents are examined in OnEditPaste.
      return (kind == eLayoutNodeCustomFolder || kind == eLayoutNodeCustom) &&
             ::IsClipboardFormatAvailable(kClipboardFormat) != FALSE;
    default: return false;
  }
}

bool CPSMDPanelLayoutTree::RunCommand(UINT nID) {
  if (!m_pSheet || !IsCommandEnabled(nID)) return false;
  // Adding or deleting a layout and moving a panel rebuild the tree and free this record, so
  // nothing may use it after the switch.
  SLayoutTreeItem* record = GetSelectedRecord();
  switch (nID) {
    case eCmdCustomAdd: m_pSheet->AddCustomPanel(record, nullptr); break;
    case eCmdCustomRename:
    case eCmdLayoutRename: EditLabel(record->item); break;
    case eCmdCustomDelete: m_pSheet->DeleteCustomPanel(record); break;
    case eCmdMoveUp: OnPanelMoveUp(); break;
    case eCmdMoveDown: OnPanelMoveDown(); break;
    case eCmdLayoutAdd: m_pSheet->AddLayout(); break;
    case eCmdLayoutDelete:
      if (m_pSheet->SetActivePage(CPSMDPanelLayout::ePageRoot)) m_pSheet->DeleteLayout(record);
      break;
    case eCmdCopy: OnEditCopy(); break;
    case eCmdPaste: OnEditPaste(); break;
    default: return false;
  }
  // True means that the command applied, not that something changed: a paste that finds no
  // readable panel ends here too.
  return true;
}

void CPSMDPanelLayoutTree::OnCommandRange(UINT nID) { RunCommand(nID); }

void CPSMDPanelLayoutTree::OnUpdateCommandRange(CCmdUI* pCmdUI) { pCmdUI->Enable(IsCommandEnabled(pCmdUI->m_nID)); }

void CPSMDPanelLayoutTree::OnPanelMoveUp() { MovePanel(-1); }

void CPSMDPanelLayoutTree::OnPanelMoveDown() { MovePanel(1); }

void CPSMDPanelLayoutTree::MovePanel(int nStep) {
  const SLayoutTreeItem* record = GetSelectedRecord();
  if (!record || record->kind != eLayoutNodeCustom || !record->layout || !m_pSheet) return;
  SPanelDef* panel = m_pSheet->FindPanelById(record->panelId);
  // The first panel cannot move up. Moving the last one down needs no test: of 0, 1, 2 the last
  // becomes 3, finds no partner and is numbered back to 2.
  if (!panel || (nStep < 0 && panel->nOrder <= 0)) return;
  // The custom page stores its values into the panel first.
  if (!m_pSheet->SetActivePage(CPSMDPanelLayout::ePageRoot)) return;
  CRKPanelLayout* layout = record->layout;
  const int from = panel->nOrder, to = panel->nOrder + nStep;
  // The neighbour takes the place given up. Moving panel 1 up sets it to 0 and the former 0 to 1;
  // the sort below then brings the list into that order.
  for (auto& other : layout->m_panels)
    if (other.get() != panel && other->nKind == SPanelRecord::eKindTags && other->nOrder == to) other->nOrder = from;
  panel->nOrder = to;
  PanelLayoutSortAndNumber(*layout);
  // The moved node keeps its key, so the rebuilt tree selects it again.
  StoreTreeState();
  BuildTree();
}

// ---- the clipboard

void CPSMDPanelLayoutTree::OnEditCopy() {
  const SLayoutTreeItem* record = GetSelectedRecord();
  if (!record || record->kind != eLayoutNodeCustom || !m_pSheet) return;
  const SPanelDef* panel = m_pSheet->FindPanelById(record->panelId);
  VXClipboardManager* clipboard = LayoutTreeClipboard();
  if (!panel || !clipboard) return;
  try {
    // The record is written in full before the clipboard is opened, so a panel that cannot be
    // written leaves the clipboard's contents alone.
    CRKMemFile stream(false, kLayoutTreeStreamSize, kLayoutTreeStreamSize);
    WritePanelDef(stream, *panel);
    stream.Seek(0, CRKFile::eSeekBegin);
    if (!clipboard->Open(true)) return;
    clipboard->SetClipboardData(kClipboardFormat, stream, 1);
    clipboard->Close();
  } catch (...) {
    LayoutTreeLog(u"The panel could not be copied.", __LINE__);
  }
}

void CPSMDPanelLayoutTree::OnEditPaste() {
  SLayoutTreeItem* record = GetSelectedRecord();
  if (!record || (record->kind != eLayoutNodeCustom && record->kind != eLayoutNodeCustomFolder) || !m_pSheet) return;
  VXClipboardManager* clipboard = LayoutTreeClipboard();
  if (!clipboard) return;
  std::unique_ptr<SPanelDef> panel = SPanelRecord::CreateNew();
  // Kept aside because reading the block replaces the new panel's id with the one that was copied.
  const CString id = panel->strID;
  try {
    CRKMemFile stream(false, kLayoutTreeStreamSize, kLayoutTreeStreamSize);
    DWORD header = 0;
    if (!clipboard->GetClipboardData(kClipboardFormat, stream, header)) return;
    // Any program may have written the block: the reader checks every
    // count against the bytes there, and a block it refuses pastes nothing.
    ReadPanelDef(stream, *panel);
  } catch (...) {
    LayoutTreeLog(u"The clipboard holds no readable panel.", __LINE__);
    return;
  }
  // A panel of another kind would get a custom node now but a different one, or none, at the next
  // BuildTree.
  if (panel->nKind != SPanelRecord::eKindTags) {
    LayoutTreeLog(u"The clipboard's panel is no tag-list panel.", __LINE__);
    return;
  }
  // With the copied id, FindPanelById would meet two panels of the same id and answer the first
  // for both nodes, so edits to the pasted one could land in the original.
  panel->strID = panel->strName = id;
  // The number read from the block does not matter for the place: AddCustomPanel puts the panel
  // behind the layout's other custom panels.
  m_pSheet->AddCustomPanel(record, std::move(panel));
}
