// CRKCollectionTreeCtrl: the marks (the click cycle with its options,
// reset, a stored mark, the ancestors' "marked below" state), the clicks
// and keys that mark, and the view state by collection id (see
// RKCollectionTreeCtrl.h; loading and display are in RKCollectionTreeCtrl.cpp).
#include "base/RKFile.h"
#include "gui/VXGUIKeyboard.h"
#include "src/app/panes/RKCollectionTreeCtrl.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

// The walk of CRKTreeBase::ForEachItem that stops at the first leaf that
// is not unchecked.
class CollectionChecksCFCC : public CRKTreeBase::CFECFunctor {
 public:
  explicit CollectionChecksCFCC(const CRKCollectionTreeCtrl& tree) : m_tree(tree) {}
  bool operator()(CRKTreeBase*, HTREEITEM hItem) override {
    const CRKCollectionTreeCtrl::SItemData* record = m_tree.GetItemRecord(hItem);
    if (!record || (record->Flags & CRKCollectionTreeCtrl::eItemHasChildren) ||
        record->CheckState == CRKObjectTreeBase::eStateUnchecked)
      return true;
    Marked = true;
    return false;
  }
  bool Marked = false;

 private:
  const CRKCollectionTreeCtrl& m_tree;
};

CString CollectionChecksKey(int collectionId) {
  CString key;
  key.Format(u"%lu", static_cast<ULONG>(collectionId));
  return key;
}

}  // namespace

int CRKCollectionTreeCtrl::GetCheckState(HTREEITEM hItem) const {
  const SItemData* record = GetItemRecord(hItem);
  return record ? record->CheckState : 0;
}

void CRKCollectionTreeCtrl::SetItemCheck(HTREEITEM hItem, int nState) {
  if (SItemData* record = RecordOf(hItem)) record->CheckState = nState;
  if (Options & eOptionCheckBoxes) SetItemState(hItem, INDEXTOSTATEIMAGEMASK(nState), TVIS_STATEIMAGEMASK);
}

bool CRKCollectionTreeCtrl::HasMarkedLeaf(HTREEITEM hItem) {
  CollectionChecksCFCC visitor(*this);
  ForEachItem(hItem, visitor, true);
  return visitor.Marked;
}

void CRKCollectionTreeCtrl::UpdateAncestorChecks(HTREEITEM hItem) {
  if (!(Options & eOptionCheckBoxes)) return;
  const int state = GetCheckState(hItem);
  for (HTREEITEM at = GetParentItem(hItem); at; at = GetParentItem(at)) {
    const int ancestor = GetCheckState(at);
    if (state == eStateUnchecked && ancestor == eStateMarkedBelow)
      SetItemCheck(at, HasMarkedLeaf(at) ? eStateMarkedBelow : eStateUnchecked);
    else if (state != eStateUnchecked && ancestor == eStateUnchecked)
      SetItemCheck(at, eStateMarkedBelow);
    else
      SetItemCheck(at, ancestor);
  }
}

void CRKCollectionTreeCtrl::CycleCheck(HTREEITEM hItem) {
  const SItemData* record = RecordOf(hItem);
  if (!record) {
    Beep();
    return;
  }
  if ((Options & eOptionMutableOnly) && !(record->Flags & eItemMutable)) return;
  if (record->Flags & eItemHasChildren) {
    Beep();
    return;
  }
  int next = eStateUnchecked;
  const int state = record->CheckState;
  if (state == eStateUnchecked || state == eStateMarkedBelow) {
    if (Options & eOptionSingleCheck) ResetChecks();
    next = eStateIncluded;
  } else if (state != eStateIncluded && state < 10) {
    next = state;
  }
  if (VXGUIKeyboard::CTRLPressed()) next = eStateUnchecked;
  if (next == eStateUnchecked && HasMarkedLeaf(hItem)) next = eStateMarkedBelow;
  SetItemCheck(hItem, next);
  UpdateAncestorChecks(hItem);
  Invalidate();
  NotifyItemChanged();
}

void CRKCollectionTreeCtrl::NotifyItemChanged() {
  CWnd* parent = GetParent();
  if (!parent || !m_hWnd) return;
  NMHDR header{};
  header.hwndFrom = m_hWnd;
  header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  header.code = TVN_ITEMCHANGEDW;
  parent->SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

void CRKCollectionTreeCtrl::ResetChecks() {
  if (Options & eOptionCheckBoxes) {
    for (auto& [item, record] : m_items)
      if (record.CheckState == eStateIncluded || record.CheckState == eStateExcluded) {
        SetItemCheck(item, eStateUnchecked);
        UpdateAncestorChecks(item);
      }
  }
  Invalidate();
}

void CRKCollectionTreeCtrl::SetCheckState(int nCollectionId, int nState) {
  if (Options & eOptionCheckBoxes)
    if (HTREEITEM item = ItemOfCollection(nCollectionId)) {
      SetItemCheck(item, nState);
      UpdateAncestorChecks(item);
    }
  Invalidate();
}

// ---- the clicks and keys that mark

void CRKCollectionTreeCtrl::OnClick(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  if (!(Options & eOptionCheckBoxes)) return;
  CPoint point;
  ::GetCursorPos(&point);
  ScreenToClient(&point);
  UINT flags = 0;
  const HTREEITEM item = HitTest(point, &flags);
  if (item && (flags & TVHT_ONITEMSTATEICON)) CycleCheck(item);
}

void CRKCollectionTreeCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CRKObjectTreeBase::OnKeyDown(nChar, nRepCnt, nFlags);
  if (nChar == VK_SPACE && (Options & eOptionCheckBoxes))
    if (HTREEITEM focused = IsMultiSelect() ? GetFocusedItem() : GetSelectedItem()) CycleCheck(focused);
}

// ---- the view state by collection id

void CRKCollectionTreeCtrl::VisitPostOrder(HTREEITEM hItem, const std::function<void(HTREEITEM)>& visit) const {
  for (HTREEITEM child = hItem ? GetChildItem(hItem) : GetRootItem(); child; child = GetNextSiblingItem(child)) {
    VisitPostOrder(child, visit);
    visit(child);
  }
}

void CRKCollectionTreeCtrl::SaveViewState(CTreeItemStateMap& states) {
  states.clear();
  const HTREEITEM focused = IsMultiSelect() ? GetFocusedItem() : GetSelectedItem();
  VisitPostOrder(nullptr, [&](HTREEITEM item) {
    const SItemData* record = GetItemRecord(item);
    if (!record) return;
    STreeItemState state;
    const UINT bits = GetItemState(item, TVIS_EXPANDED | TVIS_SELECTED);
    if (bits & TVIS_EXPANDED) state.m_dwFlags |= STreeItemState::eExpanded;
    if (bits & TVIS_SELECTED) state.m_dwFlags |= STreeItemState::eSelected;
    if (item == focused) state.m_dwFlags |= STreeItemState::eFocused;
    state.m_nValue2 = record->CheckState;
    states.emplace(CollectionChecksKey(record->CollectionId), state);
  });
}

void CRKCollectionTreeCtrl::RestoreViewState(const CTreeItemStateMap& states) {
  VisitPostOrder(GetRootItem(), [&](HTREEITEM item) {
    const SItemData* record = GetItemRecord(item);
    if (!record) return;
    const auto found = states.find(CollectionChecksKey(record->CollectionId));
    if (found == states.end()) return;
    found->second.Apply(*this, item);
    if (Options & eOptionCheckBoxes) SetItemCheck(item, found->second.m_nValue2);
  });
  const HTREEITEM focused = IsMultiSelect() ? GetFocusedItem() : GetSelectedItem();
  if (focused) EnsureVisible(focused);
}

void CRKCollectionTreeCtrl::StoreLayout(CRKFile& file) {
  CTreeItemStateMap states;
  SaveViewState(states);
  file << static_cast<unsigned short>(1);
  RKStoreTreeState(file, states);
}

void CRKCollectionTreeCtrl::LoadLayout(CRKFile& file) {
  unsigned short version = 0;
  file >> version;
  CTreeItemStateMap states;
  if (RKLoadTreeState(file, states)) RestoreViewState(states);
}
