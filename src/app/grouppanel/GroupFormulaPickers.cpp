// The formula window's pickers: their clicks (the rest of each picker is
// its tree's; see GroupFormulaPickers.h).
#include "src/app/grouppanel/GroupFormulaPickers.h"

#include "src/app/grouppanel/GroupFormulaWnd.h"
#include "ui/Mouse.h"
#include "ui/TreeCtrl.h"

// NM_CLICK carries no position, so the cursor is read at the time of the call. HitTest also gives
// an item for clicks on its indent, its expand button or the space beside its label; the flags
// sort those out, so expanding a branch inserts nothing.
HTREEITEM GroupFormulaPickedItem(CTreeCtrl& tree) {
  CPoint point;
  if (!::GetCursorPos(&point)) return nullptr;
  tree.ScreenToClient(&point);
  UINT flags = 0;
  HTREEITEM item = tree.HitTest(point, &flags);
  return item && (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)) ? item : nullptr;
}

// The owner is tried first because AddPickerItem sets it to the formula window, while the tree's
// parent is the task panel. From there the search climbs the parents until the cast succeeds.
CGroupFormulaWnd* GroupFormulaWndOf(CWnd& tree) {
  for (CWnd* wnd = tree.GetOwner() ? tree.GetOwner() : tree.GetParent(); wnd; wnd = wnd->GetParent())
    if (auto* formula = dynamic_cast<CGroupFormulaWnd*>(wnd)) return formula;
  return nullptr;
}

// A tree control sends NM_CLICK to its parent. Reflection hands it back to the tree, so the task
// panel needs no code for it.
BEGIN_MESSAGE_MAP(CGFWFolderTree, CRKFolderTreeCtrl)
ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
END_MESSAGE_MAP()

void CGFWFolderTree::OnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  CRKFolderTreeCtrl::OnClick(pNMHDR, pResult);
  // The item is looked up after the base class's handler, so it reflects the tree as that handler
  // left it.
  if (HTREEITEM item = GroupFormulaPickedItem(*this))
    if (CGroupFormulaWnd* formula = GroupFormulaWndOf(*this)) formula->InsertFolder(item);
}

BEGIN_MESSAGE_MAP(CGFWGroupTree, CRKGroupTreeCtrl)
ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
END_MESSAGE_MAP()

void CGFWGroupTree::OnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  CRKGroupTreeCtrl::OnClick(pNMHDR, pResult);
  if (HTREEITEM item = GroupFormulaPickedItem(*this))
    if (CGroupFormulaWnd* formula = GroupFormulaWndOf(*this)) formula->InsertGroup(item);
}

BEGIN_MESSAGE_MAP(CGFWCollectionTree, CRKCollectionTreeCtrl)
ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
END_MESSAGE_MAP()

void CGFWCollectionTree::OnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  CRKCollectionTreeCtrl::OnClick(pNMHDR, pResult);
  if (HTREEITEM item = GroupFormulaPickedItem(*this))
    if (CGroupFormulaWnd* formula = GroupFormulaWndOf(*this)) formula->InsertCollection(item);
}
