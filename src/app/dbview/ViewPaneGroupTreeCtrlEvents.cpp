// CViewPaneGroupTreeCtrl over time: the model's and the engine's events,
// the timers, the announcement of the selection, the view state and its
// stored layout, the filter, the hot keys and the thumbnail tips (see
// ViewPaneGroupTreeCtrl.h; loading and display are in
// ViewPaneGroupTreeCtrl.cpp).
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "base/RKException.h"
#include "base/RKFile.h"
#include "base/TZLLogfile.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "base/VXXML.h"
#include "engine/core/RKEngine5.h"
#include "gui/RKPaintManager.h"
#include "resources/VXRMCommand.h"
#include "resources/VXRMHotKeyManager.h"
#include "src/app/application/AppEvent.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/dbview/ViewPaneGroupTreeCtrl.h"
#include "src/app/feedback/RKThumbTip.h"
#include "src/app/filewnd/VXFileWnd.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "ui/WinUser.h"

namespace {

using GroupViewEventNode = CDBGroupTree::SNode;

// The engine's event of a changed collection (first value: its id).
constexpr UINT kGroupViewCollectionChanged = 400;

COrvidaApp* GroupViewEventsApp() { return dynamic_cast<COrvidaApp*>(AfxGetApp()); }

}  // namespace

// ---- the model's and the engine's events

int CViewPaneGroupTreeCtrl::OnAppEvent(const SAppEvent& event) {
  if (event.m_nType < eAppEventSettingsChanged || event.m_nType > eGroupTreeNodeMoved) return 0;
  try {
    const auto* data = static_cast<const NodePtr*>(event.m_pData);
    const NodePtr node = data ? *data : nullptr;
    const bool model = event.m_nType >= eGroupTreeRebuild;
    if (model && !ClientActive()) {
      m_bReloadPending = true;
      return 0;
    }
    switch (event.m_nType) {
      case eAppEventSettingsChanged: ApplyColors(); break;
      case eAppEventEngine:
        if (event.m_pEvent && event.m_pEvent->Major() == CRKEngine5::kEventGroup &&
            event.m_pEvent->Minor() == kGroupViewCollectionChanged) {
          if (ClientActive()) OnCollectionChanged(event.m_pEvent->Data1());
          Invalidate();
        }
        break;
      case eGroupTreeRebuild:
        if (m_hWnd) ::SetTimer(m_hWnd, eTimerReload, kRebuildReloadDelay, nullptr);
        break;
      case eGroupTreeNodeChanged:
        if (node) OnNodeChanged(node, event.m_pEvent ? static_cast<DWORD>(event.m_pEvent->Data2()) : 0);
        Invalidate();
        break;
      case eGroupTreeNodeColors:
        if (node) UpdateItemColors(FindItemByNode(node), node);
        Invalidate();
        break;
      case eGroupTreeNodeAdded:
        if (node) OnNodeAdded(node);
        m_bSelectNewItem = m_bEditNewItem = false;
        SendMessage(WM_SETREDRAW, TRUE);
        Invalidate();
        break;
      // The model tells of a removal by the category id, before the node goes.
      case eGroupTreeNodeRemoving:
        RemoveNodeItem(FindItemById(static_cast<UINT>(event.m_nParam)));
        Invalidate();
        break;
      case eGroupTreeNodeMoved:
        if (node) OnNodeMoved(node, event.m_nValue);
        Invalidate();
        break;
      default: break;
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  return 0;
}

void CViewPaneGroupTreeCtrl::OnCollectionChanged(UINT collectionId) {
  CRKEngine5* engine = Engine();
  const NodePtr focused = GetFocusedNode();
  if (!engine || !focused) return;
  bool depends = false;
  if (engine->GroupDependsOnCollection(focused->CategoryId, static_cast<int>(collectionId), depends) == 10001u && depends) {
    m_notifiedItems.clear();
    ArmAnnounce(kAnnounceOtherDelay);
  }
}

// Whether the files the pane shows may have changed with the node: it is
// announced, or an announced category's formula uses it.
bool CViewPaneGroupTreeCtrl::AffectsNotified(const NodePtr& node) const {
  CRKEngine5* engine = Engine();
  for (HTREEITEM item : m_notifiedItems) {
    const NodePtr notified = GetNode(item);
    if (!notified) continue;
    if (notified == node) return true;
    bool depends = false;
    if (engine && engine->GroupDependsOn(notified->CategoryId, {node->CategoryId}, depends) == 10001u && depends)
      return true;
  }
  return false;
}

void CViewPaneGroupTreeCtrl::OnNodeChanged(const NodePtr& node, DWORD kind) {
  const HTREEITEM item = FindItemByNode(node);
  if (!item) return;
  const bool affected = AffectsNotified(node);
  if (kind == eChangeColors) UpdateItemColors(item, node);
  if ((kind == eChangeNotify2 || kind == eChangeNotify8) && affected) {
    m_notifiedItems.clear();
    ArmAnnounce(kAnnounceOtherDelay);
  }
  // The children mark follows the node: a first child or the last one gone.
  if (!GetChildItem(item)) MarkHasChildren(item, !node->Children.empty());
  if (kind == eChangeChildren)
    SortChildren(item);
  else
    SortChildren(GetParentItem(item));
}

void CViewPaneGroupTreeCtrl::OnNodeAdded(const NodePtr& node) {
  if (FindItemByNode(node)) return;
  const HTREEITEM parent = FindItemByNode(node->Parent.lock());
  if (!parent) return;
  const UINT bits = GetItemState(parent, TVIS_EXPANDED | TVIS_EXPANDEDONCE);
  HTREEITEM item = nullptr;
  // A branch that was loaded takes the node; one never opened only shows
  // that it has children now, and loads them all when it opens.
  if ((bits & (TVIS_EXPANDED | TVIS_EXPANDEDONCE)) && (GetChildItem(parent) || (bits & TVIS_EXPANDED))) {
    if (!GetChildItem(parent)) MarkHasChildren(parent, true);
    item = InsertNode(parent, node, false, true, false);
    SortChildren(parent);
  } else {
    if (!GetChildItem(parent)) MarkHasChildren(parent, true);
    if (m_bSelectNewItem) {
      const bool restoring = m_bRestoring;
      m_bRestoring = true;  // the branch loads at once as it opens
      Expand(parent, TVE_EXPAND);
      m_bRestoring = restoring;
      item = FindItemById(node->CategoryId);
    }
  }
  if (!m_bSelectNewItem || !item) return;
  SelectAlone(item);
  if (m_bEditNewItem) ::SetTimer(m_hWnd, eTimerEditNew, kEditNewDelay, nullptr);
}

// The item leaves its old place whether or not the new parent has one; a
// node whose old branch was never opened appears in a loaded new one. The
// node comes back closed, its children loaded when it opens, as after a
// reload.
void CViewPaneGroupTreeCtrl::OnNodeMoved(const NodePtr& node, int newParentKey) {
  CDBGroupTree* model = Model();
  NodePtr parent;
  if (!model || newParentKey < 0 || !model->FindNode(static_cast<UINT>(newParentKey), parent) || !parent) return;
  const HTREEITEM item = FindItemByNode(node);
  const HTREEITEM parentItem = FindItemByNode(parent);
  if (item) RemoveNodeItem(item);
  if (!parentItem) return;
  if ((GetItemState(parentItem, TVIS_EXPANDED) & TVIS_EXPANDED) || GetChildItem(parentItem)) {
    InsertNode(parentItem, node, false, false, false);
    SortChildren(parentItem);
  } else {
    MarkHasChildren(parentItem, true);
  }
  if (item && IsMultiSelect()) SelectAll(FALSE);
}

// ---- timers and the announcement

void CViewPaneGroupTreeCtrl::ArmAnnounce(UINT delay) {
  if (m_hWnd) ::SetTimer(m_hWnd, eTimerAnnounce, delay, nullptr);
}

void CViewPaneGroupTreeCtrl::Announce() {
  std::vector<HTREEITEM> items;
  GetSelectedItems(items, false);
  if (items == m_notifiedItems) return;
  m_notifiedItems = std::move(items);
  if (CWnd* parent = GetParent()) parent->SendMessage(NotifyMessage(), 0, 0);
}

void CViewPaneGroupTreeCtrl::LoadExpandItem() {
  const HTREEITEM item = m_hExpandItem;
  m_hExpandItem = nullptr;
  if (!item) return;
  LoadChildItems(item, false);
  const bool restoring = m_bRestoring;
  m_bRestoring = true;
  Expand(item, TVE_EXPAND);
  m_bRestoring = restoring;
}

void CViewPaneGroupTreeCtrl::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case eTimerAnnounce:
    case eTimerEditNew:
    case eTimerExpand:
    case eTimerReload:
    case eTimerContextMenu: break;
    default: CRKTreeBase::OnTimer(nIDEvent); return;
  }
  ::KillTimer(m_hWnd, nIDEvent);
  try {
    switch (nIDEvent) {
      case eTimerAnnounce: Announce(); break;
      case eTimerEditNew:
        if (HTREEITEM focused = IsMultiSelect() ? GetFocusedItem() : GetSelectedItem()) EditLabel(focused);
        break;
      case eTimerExpand: LoadExpandItem(); break;
      case eTimerReload: Reload(true); break;
      case eTimerContextMenu: ShowContextMenu(m_ptRButton.x, m_ptRButton.y); break;
      default: break;
    }
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// A branch opens and fills 100 ms later, so that a burst of openings (a
// held arrow key) loads only the last one; a view state being applied
// needs the children at once. The opening itself is never refused.
void CViewPaneGroupTreeCtrl::OnItemExpanding(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const auto* info = reinterpret_cast<NMTREEVIEWW*>(pNMHDR);
  if (!(info->action & TVE_EXPAND)) return;
  const HTREEITEM item = info->itemNew.hItem;
  if (!item || GetChildItem(item)) return;
  if (m_bRestoring) {
    try {
      LoadChildItems(item, false);
    } catch (...) {
      LogCurrentException(__LINE__);
    }
    return;
  }
  m_hExpandItem = item;
  ::SetTimer(m_hWnd, eTimerExpand, kExpandDelay, nullptr);
}

void CViewPaneGroupTreeCtrl::OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const auto* change = reinterpret_cast<NMTREEVIEWW*>(pNMHDR);
  // The root a reload selects is not the category to come back to.
  if ((change->itemNew.state & TVIS_SELECTED) && m_filter.IsActive() && !m_bOwnSelection) {
    const NodePtr focused = GetFocusedNode();
    if (focused && focused->CategoryId != m_nFirstMatchId) m_nIdBeforeFilter = focused->CategoryId;
  }
  ArmAnnounce(kAnnounceDelay);
}

// ---- view state

// Only items that are open, selected or focused: a reload makes every item
// closed and not selected, so the others' records would change nothing and
// make the stored layout of a large tree as large as the tree.
void CViewPaneGroupTreeCtrl::SaveViewState(CTreeItemStateMap& states) const {
  states.clear();
  const HTREEITEM focused = IsMultiSelect() ? GetFocusedItem() : GetSelectedItem();
  std::unordered_set<HTREEITEM> selected;
  for (HTREEITEM item = GetFirstSelectedItem(); item; item = GetNextSelectedItem(item)) selected.insert(item);
  for (const auto& [key, keyed] : m_itemsByKey) {
    const auto& [item, node] = keyed;
    // Only a parent can be open: a leaf neither selected nor focused has nothing to note.
    if (node->Children.empty() && item != focused && !selected.count(item)) continue;
    STreeItemState state;
    state.m_dwFlags = ItemStateFlags(item, focused);
    if (state.m_dwFlags == 0) continue;
    if (state.m_dwFlags & STreeItemState::eExpanded) state.m_dwValue1 = node->Id;
    states[node->GetKey()] = state;
  }
}

void CViewPaneGroupTreeCtrl::RestoreViewState(const CTreeItemStateMap& states) {
  CWaitCursor wait;
  if (IsMultiSelect()) SelectAll(FALSE);
  if (HTREEITEM root = GetRootItem()) RestoreItemState(root, states);
  if (HTREEITEM focused = IsMultiSelect() ? GetFocusedItem() : GetSelectedItem()) EnsureVisible(focused);
  m_notifiedItems.clear();
  ArmAnnounce(kAnnounceOtherDelay);
}

// The item's state as SaveViewState notes it.
DWORD CViewPaneGroupTreeCtrl::ItemStateFlags(HTREEITEM hItem, HTREEITEM hFocused) const {
  const UINT bits = GetItemState(hItem, TVIS_EXPANDED | TVIS_SELECTED);
  DWORD flags = 0;
  if (bits & TVIS_EXPANDED) flags |= STreeItemState::eExpanded;
  if (bits & TVIS_SELECTED) flags |= STreeItemState::eSelected;
  if (hItem == hFocused) flags |= STreeItemState::eFocused;
  return flags;
}

// The keys ("cat" and the category id) read once into ids: a walk over
// tens of thousands of items would otherwise write each item's key.
void CViewPaneGroupTreeCtrl::RestoreItemState(HTREEITEM hItem, const CTreeItemStateMap& states) {
  std::unordered_map<UINT, const STreeItemState*> byId;
  byId.reserve(states.size());
  for (const auto& [key, state] : states) {
    if (key.GetLength() < 4 || key.GetLength() > 13 || key.Left(3) != u"cat") continue;
    unsigned long long id = 0;
    bool digits = true;
    for (int at = 3; at < key.GetLength() && digits; ++at) {
      digits = key[at] >= u'0' && key[at] <= u'9';
      id = id * 10 + static_cast<unsigned>(key[at] - u'0');
    }
    if (digits && id <= 0xFFFFFFFFull) byId[static_cast<UINT>(id)] = &state;
  }
  const bool restoring = m_bRestoring;
  m_bRestoring = true;
  RestoreItemWalk(hItem, byId);
  m_bRestoring = restoring;
}

// Applied before the children (opening loads them) and after (their walk
// may have moved the caret). A state the item already has is left alone.
void CViewPaneGroupTreeCtrl::RestoreItemWalk(HTREEITEM hItem, const std::unordered_map<UINT, const STreeItemState*>& byId) {
  const NodePtr node = GetNode(hItem);
  const auto found = node ? byId.find(node->CategoryId) : byId.end();
  const auto apply = [&] {
    if (found == byId.end()) return;
    const HTREEITEM focused = IsMultiSelect() ? GetFocusedItem() : GetSelectedItem();
    if (ItemStateFlags(hItem, focused) != found->second->m_dwFlags) found->second->Apply(*this, hItem);
  };
  apply();
  for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child)) RestoreItemWalk(child, byId);
  apply();
}

void CViewPaneGroupTreeCtrl::StoreLayout(CRKFile& file) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CViewPaneGroupTreeCtrl::StoreLayout", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    CTreeItemStateMap states;
    SaveViewState(states);
    file << kLayoutVersion;
    RKStoreTreeState(file, states);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// A damaged block reads as no states (RKLoadTreeState): the tree stays as loaded.
void CViewPaneGroupTreeCtrl::LoadLayout(CRKFile& file) {
  CTZLogfileMethodTracker tracker(COrvidaApp::CurrentLog(), 50, u"CViewPaneGroupTreeCtrl::LoadLayout", __LINE__,
                                  RK_SOURCE_FILE);
  try {
    WORD version = 0;
    file >> version;
    CTreeItemStateMap states;
    if (RKLoadTreeState(file, states)) RestoreViewState(states);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
}

// ---- the filter

void CViewPaneGroupTreeCtrl::ApplyFilter(const SFilter* pFilter) {
  const NodePtr focused = GetFocusedNode();
  const UINT focusedId = focused ? focused->CategoryId : 0;
  const bool active = pFilter && pFilter->IsActive();
  bool starts = false;
  if (active) {
    if (m_savedState.empty()) {
      SaveViewState(m_savedState);
      starts = true;
    }
    m_filter.m_strText = pFilter->m_strText;
    m_filter.m_strText2 = pFilter->m_strText2;
    m_filter.m_nMode = pFilter->m_nMode;
    m_filter.m_dwFlags = pFilter->m_dwFlags;
  } else {
    m_filter = SFilter();
  }
  Reload(false);
  if (starts) m_nIdBeforeFilter = focusedId;
  if (!active) {
    if (!m_savedState.empty()) {
      RestoreViewState(m_savedState);
      m_savedState.clear();
    }
    if (HTREEITEM item = FindItemById(m_nIdBeforeFilter)) {
      SelectAlone(item);
    } else if (m_nIdBeforeFilter) {
      SelectGroups({m_nIdBeforeFilter});
    }
    return;
  }
  m_nFirstMatchId = 0;
  // An empty text finds nothing: a filter of options only selects nothing.
  if (m_filter.m_strText.IsEmpty()) return;
  if (HTREEITEM match = FindNext(m_filter.m_strText, true, false, false)) {
    const NodePtr node = GetNode(match);
    m_nFirstMatchId = node ? node->CategoryId : 0;
    SelectAlone(match);
  }
}

CString CViewPaneGroupTreeCtrl::GetItemText(HTREEITEM hItem) const {
  if (m_filter.m_dwFlags & eFilterDescription)
    if (const NodePtr node = GetNode(hItem)) return node->Description;
  return const_cast<CViewPaneGroupTreeCtrl*>(this)->GetDisplayText(hItem);
}

// ---- keys and tips

BOOL CViewPaneGroupTreeCtrl::PreTranslateMessage(MSG* pMsg) {
  m_pThumbTip->FilterToolTipMessage(this, pMsg);
  CWnd* main = AfxGetMainWnd();
  if (main && m_pHotKeys->TranslateAcceleratorW(main->GetSafeHwnd(), pMsg, true, false, m_hWnd)) return TRUE;
  return CRKTreeBase::PreTranslateMessage(pMsg);
}

INT_PTR CViewPaneGroupTreeCtrl::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  UINT flags = 0;
  const HTREEITEM item = HitTest(point, &flags);
  if (!item || !(flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))) return -1;
  CString text;
  try {
    text = TipText(item);
  } catch (...) {
    LogCurrentException(__LINE__);
  }
  if (text.IsEmpty()) return -1;
  text.Replace(u"{fg}", CRKPaintManager::HTMLColor(m_pThumbTip->Layout().clrFooterText));
  CRect row;
  GetItemRect(item, &row, FALSE);
  CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, row, reinterpret_cast<INT_PTR>(item), text);
  return reinterpret_cast<INT_PTR>(item);
}

CString CViewPaneGroupTreeCtrl::TipText(HTREEITEM hItem) const {
  const NodePtr node = GetNode(hItem);
  if (!node || (node->Type != GroupViewEventNode::eKeywords && node->Type != GroupViewEventNode::eOther)) return CString();
  if (node->DataDrivenFlags & GroupViewEventNode::eDataDrivenPending) return PendingTipText();
  COrvidaApp* app = GroupViewEventsApp();
  const VXProperty* on = app && app->GetAppSettings() ? app->GetAppSettings()->VXPGetProperty(CAppSettings::ePrefThumbTips) : nullptr;
  if (!on || on->IsNull() || !on->GetBool()) return CString();
  return ThumbTipText(*node);
}

CString CViewPaneGroupTreeCtrl::PendingTipText() const {
  CRKResManager* resources = CRKResManager::Instance();
  if (!resources) return CString();
  CString text = resources->GetString(u"VXR_CATEGORY_TT_PENDING");
  VXRMCommand command;
  CString key, caption;
  if (resources->GetCommand(kDataDrivenRefreshCommand, command)) {
    key = command.GetHotKeyName();
    caption = command.Text();
    caption.Replace(u"&", u"");
  }
  text.Replace(u"{0}", VXXML::EscapeString(key));
  text.Replace(u"{1}", VXXML::EscapeString(caption));
  return text;
}

// The same category hovered again shows the tip it has: no question to the engine.
CString CViewPaneGroupTreeCtrl::ThumbTipText(const SNode& node) const {
  CRKThumbTip& tip = *m_pThumbTip;
  if (m_nTipCategory != 0 && m_nTipCategory == static_cast<LONG>(node.CategoryId)) return tip.GetMarkup();
  CRKEngine5* engine = Engine();
  if (!engine) return CString();
  std::vector<UINT> files;
  ++m_nTipQueries;
  if (engine->GetGroupFiles(node.CategoryId, files) != 10001u) files.clear();
  if (files.empty() && node.Description.IsEmpty()) return CString();
  if (files.size() > kTipMaxFiles) files.resize(kTipMaxFiles);
  COrvidaApp* app = GroupViewEventsApp();
  CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
  if (VXFileWnd* fileWnd = frame ? frame->GetActiveFileWnd() : nullptr) fileWnd->SortFileIds(files, node.CategoryId);
  const size_t cut = static_cast<size_t>(std::max<UINT>(1, tip.Layout().nMaxColumns)) * kTipRows;
  if (files.size() > cut) files.resize(cut);
  tip.SetFileIds(files);
  tip.SetText(node.Description, false);
  m_nTipCategory = static_cast<LONG>(node.CategoryId);
  return tip.GetMarkup();
}
