// CRKFolderTreeCtrl: the check marks (the click cycle, reset, setting a
// stored mark, the ancestors' "marked below" state) and the view state by
// folder key (see RKFolderTreeCtrl.h; loading and display are in
// RKFolderTreeCtrl.cpp).
#include "gui/VXGUIKeyboard.h"
#include "src/app/panes/RKFolderTreeCtrl.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

using FolderChecksNode = CDBFolderTree::SNode;

// A marked-below state counts as a mark here too, so a parent can tell from a direct child that a
// mark lies deeper.
bool FolderChecksIsMark(int state) { return state != CRKObjectTreeBase::eStateNotCheckable && state != CRKObjectTreeBase::eStateUnchecked; }

}  // namespace

// Returns 0 for an item without a record, which differs from eStateUnchecked (2).
int CRKFolderTreeCtrl::GetCheckState(HTREEITEM hItem) const {
  const SItemData* data = GetItemRecord(hItem);
  return data ? data->CheckState : 0;
}

// The record takes the state whatever the style; the state image follows only with check boxes.
// The macro shifts the index into bits 12 to 15, so state 2 becomes 0x2000 and a state must stay
// below 16 to fit the mask.
void CRKFolderTreeCtrl::SetItemCheck(HTREEITEM hItem, int nState) {
  if (SItemEntry* entry = EntryOf(hItem)) entry->Data.CheckState = nState;
  if (Style & eStyleCheckBoxes) SetItemState(hItem, INDEXTOSTATEIMAGEMASK(nState), TVIS_STATEIMAGEMASK);
}

bool CRKFolderTreeCtrl::HasMarkedDescendant(HTREEITEM hItem) const {
  for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child))
    if (FolderChecksIsMark(GetCheckState(child)) || HasMarkedDescendant(child)) return true;
  return false;
}

// An unmarked ancestor shows that something below it is marked (3), and
// goes back to 2 when nothing below is marked any more.
void CRKFolderTreeCtrl::UpdateAncestors(HTREEITEM hItem, int nNewState) {
  // The walk must go upwards, with the item's own new state already stored. Example: A holds B, B
  // holds C, and C was the only mark. B falls from 3 to 2 first, so the test on A no longer finds
  // B marked. Starting at A would leave it at 3.
  for (HTREEITEM at = GetParentItem(hItem); at; at = GetParentItem(at)) {
    const int state = GetCheckState(at);
    if (nNewState == eStateUnchecked && state == eStateMarkedBelow && !HasMarkedDescendant(at))
      SetItemCheck(at, eStateUnchecked);
    else if (nNewState != eStateUnchecked && state == eStateUnchecked)
      SetItemCheck(at, eStateMarkedBelow);
    else
      SetItemCheck(at, state);
  }
}

// With the default style a folder with sub-folders runs unchecked, included, included below,
// excluded, excluded below, unchecked. One without them runs unchecked, included, excluded,
// unchecked. The children are the model's, so sub-folders hidden by a filter still count.
int CRKFolderTreeCtrl::NextCheckState(HTREEITEM hItem, int nState) {
  const NodePtr node = NodeOf(hItem);
  const bool children = node && !node->Children.empty();
  const bool single = (Style & eStyleSingleCheck) != 0, sub = (Style & eStyleWithSubFolders) != 0;
  const bool exclude = (Style & eStyleExclude) != 0;
  switch (nState) {
    case eStateUnchecked:
    case eStateMarkedBelow:
      if (single) ResetChecks();
      return eStateIncluded;
    case eStateIncluded:
      if (sub && children) {
        // The reset also clears this item and its ancestors' marked-below states; CycleCheck then
        // stores the returned state and rebuilds the ancestors.
        if (single) ResetChecks();
        return eStateIncludedBelow;
      }
      return exclude ? eStateExcluded : eStateUnchecked;
    case eStateIncludedBelow: return exclude ? eStateExcluded : eStateUnchecked;
    case eStateExcluded: return sub && children ? eStateExcludedBelow : eStateUnchecked;
    case eStateExcludedBelow: return eStateUnchecked;
    // These states are not part of the click cycle and come back unchanged.
    case 0:
    case eStateNotCheckable:
    case eStateSecondMark:
    case eStateSecondMarkOther: return nState;
    default: return eStateUnchecked;
  }
}

void CRKFolderTreeCtrl::CycleCheck(HTREEITEM hItem) {
  const SItemEntry* entry = EntryOf(hItem);
  if (!entry || entry->Data.CheckState == eStateNotCheckable) {
    Beep();
    return;
  }
  const int type = entry->Node ? entry->Node->Type : 0;
  // Only drives and media need a style bit of their own; other node types pass.
  if ((type == FolderChecksNode::eDrive && !(Style & eStyleCheckDrives)) ||
      (type == FolderChecksNode::eMedium && !(Style & eStyleCheckMedia))) {
    Beep();
    return;
  }
  int next = NextCheckState(hItem, entry->Data.CheckState);
  if (VXGUIKeyboard::CTRLPressed()) next = eStateUnchecked;
  // An item losing its own mark must still show marks beneath it. Passing marked-below on to
  // UpdateAncestors also keeps the ancestors at 3.
  if (next == eStateUnchecked && HasMarkedDescendant(hItem)) next = eStateMarkedBelow;
  SetItemCheck(hItem, next);
  UpdateAncestors(hItem, next);
  Invalidate();
  NotifyItemChanged();
}

void CRKFolderTreeCtrl::NotifyItemChanged() {
  CWnd* parent = GetParent();
  if (!parent || !m_hWnd) return;
  // Only a bare NMHDR is sent, so a parent handling this notification must not read it as a larger
  // tree view structure. SendMessage returns after the parent has handled it.
  NMHDR header{};
  header.hwndFrom = m_hWnd;
  header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  header.code = TVN_ITEMCHANGEDW;
  parent->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

// With every mark gone nothing is marked below any item either.
void CRKFolderTreeCtrl::ResetChecks() {
  ForEachEntry([this](HTREEITEM item, SItemEntry& entry) {
    // The range test relies on the enumerators' order: a state inserted between these two would be
    // reset as well.
    if (entry.Data.CheckState >= eStateMarkedBelow && entry.Data.CheckState <= eStateExcludedBelow)
      SetItemCheck(item, eStateUnchecked);
  });
  Invalidate();
}

bool CRKFolderTreeCtrl::SetCheckState(int nNodeType, int nState, UINT nFolderId, const CString& strDrive,
                                      DWORD dwSerial) {
  HTREEITEM found = nullptr;
  ForEachEntry([&](HTREEITEM item, SItemEntry& entry) {
    const NodePtr& node = entry.Node;
    // The visit cannot be stopped early, so once an item is found the remaining calls return at
    // once and the first match stands.
    if (found || !node || node->Type != nNodeType) return;
    bool match = false;
    if (nNodeType == FolderChecksNode::eDrive) match = node->Name.CompareNoCase(strDrive) == 0;
    if (nNodeType == FolderChecksNode::eMedium) {
      const NodePtr drive = node->GetDrive();
      // Both drive name and serial must agree, so a medium with the same serial under another
      // drive does not match.
      match = drive && drive->Name.CompareNoCase(strDrive) == 0 && node->MediumSerial == dwSerial;
    }
    if (nNodeType == FolderChecksNode::eFolder) match = node->FolderId == nFolderId;
    if (match) found = item;
  });
  if (found) {
    // The state is stored as given, without the click cycle or its style checks for drives and
    // media.
    SetItemCheck(found, nState);
    UpdateAncestors(found, nState);
  }
  Invalidate();
  return found != nullptr;
}

// ---- the clicks and keys that mark

void CRKFolderTreeCtrl::OnClick(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  if (!(Style & eStyleCheckBoxes)) return;
  // The click notification's plain header carries no position, so the cursor is asked. Only a hit
  // on the state icon marks; clicks on the label or the folder icon leave the marks alone.
  CPoint point;
  ::GetCursorPos(&point);
  ScreenToClient(&point);
  UINT flags = 0;
  const HTREEITEM item = HitTest(point, &flags);
  if (item && (flags & TVHT_ONITEMSTATEICON)) CycleCheck(item);
}

void CRKFolderTreeCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CRKObjectTreeBase::OnKeyDown(nChar, nRepCnt, nFlags);
  if (nChar == VK_SPACE && (Style & eStyleCheckBoxes))
    if (HTREEITEM focused = GetFocusedItem()) CycleCheck(focused);
}

// ---- the view state by folder key

void CRKFolderTreeCtrl::VisitPostOrder(HTREEITEM hItem, const std::function<void(HTREEITEM)>& visit) const {
  // Null starts at the root level; otherwise only the items below hItem are visited, not hItem
  // itself. The next sibling is read after the visit, so the callback must not delete its item.
  for (HTREEITEM child = hItem ? GetChildItem(hItem) : GetRootItem(); child; child = GetNextSiblingItem(child)) {
    VisitPostOrder(child, visit);
    visit(child);
  }
}

void CRKFolderTreeCtrl::SaveViewState(CTreeItemStateMap& states) {
  CWaitCursor wait;
  states.clear();
  const HTREEITEM focused = GetFocusedItem();
  VisitPostOrder(nullptr, [&](HTREEITEM item) {
    const SItemEntry* entry = EntryOf(item);
    if (!entry || !entry->Node) return;
    STreeItemState state;
    const UINT bits = GetItemState(item, TVIS_EXPANDED | TVIS_SELECTED);
    if (bits & TVIS_EXPANDED) state.m_dwFlags |= STreeItemState::eExpanded;
    if (bits & TVIS_SELECTED) state.m_dwFlags |= STreeItemState::eSelected;
    if (item == focused) state.m_dwFlags |= STreeItemState::eFocused;
    state.m_nValue2 = entry->Data.CheckState;
    // The node's key is used because item handles and node ids do not survive a reload.
    states[entry->Node->GetKey()] = state;
  });
}

void CRKFolderTreeCtrl::RestoreViewState(const CTreeItemStateMap& states) {
  CWaitCursor wait;
  VisitPostOrder(nullptr, [&](HTREEITEM item) {
    const SItemEntry* entry = EntryOf(item);
    if (!entry || !entry->Node) return;
    auto found = states.find(entry->Node->GetKey());
    // An item without a saved state, such as a folder new since the save, keeps what the load gave
    // it.
    if (found == states.end()) return;
    found->second.Apply(*this, item);
    // The saved values already include the ancestors' marked-below states, so UpdateAncestors is
    // not called.
    if (Style & eStyleCheckBoxes) SetItemCheck(item, found->second.m_nValue2);
  });
  // Scrolling waits until the whole walk is done, since states applied to later items can still
  // move the focused one.
  if (HTREEITEM focused = GetFocusedItem()) EnsureVisible(focused);
}
