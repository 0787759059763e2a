// The property grid's rows (ui/XTPPropertyGrid.h): captions, values and
// descriptions, constraints and buttons, children, and the row's own
// virtuals. The grid is in PropertyGrid.cpp, the view and its painting in
// PropertyGridView.cpp, in-place editing in PropertyGridEdit.cpp.
#include <algorithm>
#include <utility>

#include "ui/XTPPropertyGrid.h"

// ---- constraints
int CXTPPropertyGridItemConstraints::AddConstraint(LPCWSTR lpszConstraint, DWORD_PTR dwData) {
  auto constraint = std::make_unique<CXTPPropertyGridItemConstraint>();
  constraint->m_strConstraint = lpszConstraint ? lpszConstraint : u"";
  constraint->m_dwData = dwData;
  // The index is the count before the push, so it equals the constraint's place in the list: the
  // third one added gets 2, the value returned below. FindConstraint hands back this stored
  // number.
  constraint->m_nIndex = GetCount();
  m_items.push_back(std::move(constraint));
  return GetCount() - 1;
}

CXTPPropertyGridItemConstraint* CXTPPropertyGridItemConstraints::GetConstraintAt(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_items[static_cast<size_t>(nIndex)].get() : nullptr;
}

CString CXTPPropertyGridItemConstraints::GetAt(int nIndex) const {
  const CXTPPropertyGridItemConstraint* constraint = GetConstraintAt(nIndex);
  return constraint ? constraint->m_strConstraint : CString();
}

// Compares the whole text and stops at the first match, so of two equal constraints the earlier
// one is found. The -1 for no match goes straight into SetCurrent from SetValue.
int CXTPPropertyGridItemConstraints::FindConstraint(LPCWSTR lpszConstraint) const {
  for (const auto& c : m_items)
    if (c->m_strConstraint == lpszConstraint) return c->m_nIndex;
  return -1;
}

void CXTPPropertyGridItemConstraints::RemoveAll() {
  m_items.clear();
  // The current index points into the list just emptied, so it goes back to -1, no choice.
  m_nCurrent = -1;
}

// ---- buttons
CXTPPropertyGridInplaceButton* CXTPPropertyGridInplaceButtons::GetAt(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_buttons[static_cast<size_t>(nIndex)].get() : nullptr;
}

CXTPPropertyGridInplaceButton* CXTPPropertyGridInplaceButtons::Find(UINT nID) const {
  for (const auto& b : m_buttons)
    if (b->GetID() == nID) return b.get();
  return nullptr;
}

// ---- collections
CXTPPropertyGridItem* CXTPPropertyGridItems::GetAt(int nIndex) const {
  return nIndex >= 0 && nIndex < GetCount() ? m_items[static_cast<size_t>(nIndex)].get() : nullptr;
}

// Searches depth first: a row is tested before its children, and its children before its next
// sibling. With repeated captions the first row in that order wins. Collapsed and hidden rows are
// searched too.
CXTPPropertyGridItem* CXTPPropertyGridItems::FindItem(LPCWSTR lpszCaption) const {
  for (const auto& item : m_items) {
    if (item->GetCaption() == lpszCaption) return item.get();
    if (CXTPPropertyGridItem* found = item->GetChilds()->FindItem(lpszCaption)) return found;
  }
  return nullptr;
}

CXTPPropertyGridItem* CXTPPropertyGridItems::FindItem(UINT nID) const {
  for (const auto& item : m_items) {
    if (item->GetID() == nID) return item.get();
    if (CXTPPropertyGridItem* found = item->GetChilds()->FindItem(nID)) return found;
  }
  return nullptr;
}

// ---- rows
CXTPPropertyGridItem::CXTPPropertyGridItem(LPCWSTR lpszCaption, LPCWSTR lpszValue)
    : m_strCaption(lpszCaption ? lpszCaption : u""), m_strValue(lpszValue ? lpszValue : u"") {}

CXTPPropertyGridItem::CXTPPropertyGridItem(UINT nID, LPCWSTR lpszValue)
    : m_strValue(lpszValue ? lpszValue : u""), m_nID(nID) {}

CXTPPropertyGridItem::~CXTPPropertyGridItem() = default;

// Passes the grid down the whole subtree, so rows may be nested before their top row joins a grid.
// Both pointers only refer back; ownership runs the other way, from each list to its rows.
void CXTPPropertyGridItem::Attach(CXTPPropertyGrid* pGrid, CXTPPropertyGridItem* pParent) {
  m_pGrid = pGrid;
  m_pParent = pParent;
  for (const auto& child : m_childs.m_items) child->Attach(pGrid, this);
}

void CXTPPropertyGridItem::SetCaption(LPCWSTR lpszCaption) {
  m_strCaption = lpszCaption ? lpszCaption : u"";
  if (m_pGrid) m_pGrid->OnLayoutChanged();
}

void CXTPPropertyGridItem::SetValue(CString strValue) {
  m_strValue = strValue;
  // Keeps the current choice in step with the text. With the constraints Red and Green, the value
  // Green makes 1 current, and Blue makes it -1. No notification goes out from here;
  // OnValueChanged sends that.
  m_constraints.SetCurrent(m_constraints.FindConstraint(strValue));
  if (m_pGrid) m_pGrid->Refresh();
}

void CXTPPropertyGridItem::SetDescription(LPCWSTR lpszDescription) {
  m_strDescription = lpszDescription ? lpszDescription : u"";
  if (m_pGrid) m_pGrid->Refresh();
}

void CXTPPropertyGridItem::SetReadOnly(BOOL bReadOnly) {
  m_bReadOnly = bReadOnly;
  // An editor open on this row has to close once the row is read-only. It is ended with FALSE,
  // where scrolling in SetTopIndex passes TRUE.
  if (m_pGrid && bReadOnly && m_pGrid->m_pEditing == this) m_pGrid->EndEditItem(FALSE);
  if (m_pGrid) m_pGrid->Refresh();
}

void CXTPPropertyGridItem::SetFlags(UINT nFlags) {
  m_nFlags = nFlags;
  RebuildButtons();
  if (m_pGrid) m_pGrid->Refresh();
}

// Destroys the old buttons and makes new ones, so a button pointer kept from before SetFlags is no
// longer valid. The order matters: the view lays buttons out from the right edge starting with the
// last, so the expand button is outermost and the combo button stands to its left.
void CXTPPropertyGridItem::RebuildButtons() {
  m_buttons.m_buttons.clear();
  if (m_nFlags & xtpGridItemHasComboButton)
    m_buttons.m_buttons.push_back(std::make_unique<CXTPPropertyGridInplaceButton>(XTP_ID_PROPERTYGRID_COMBOBUTTON, this));
  if (m_nFlags & xtpGridItemHasExpandButton)
    m_buttons.m_buttons.push_back(
        std::make_unique<CXTPPropertyGridInplaceButton>(XTP_ID_PROPERTYGRID_EXPANDBUTTON, this));
}

CXTPPropertyGridItem* CXTPPropertyGridItem::AddChildItem(CXTPPropertyGridItem* pItem) {
  // A row with a parent, or with a grid, already has an owner; top rows have a grid but no parent,
  // hence both tests. On nullptr the caller still owns the row, otherwise this list does.
  if (!pItem || pItem->m_pParent || pItem->m_pGrid || pItem == this) return nullptr;
  m_childs.m_items.emplace_back(pItem);
  // The grid pointers are set through the subtree before the grid hears of the new row.
  pItem->Attach(m_pGrid, this);
  if (m_pGrid) m_pGrid->OnItemAdded(pItem);
  return pItem;
}

void CXTPPropertyGridItem::Expand() {
  // Returning early when nothing changes spares the grid a new layout, and lets callers expand
  // without asking first. Collapse does the same.
  if (m_bExpanded) return;
  m_bExpanded = TRUE;
  if (m_pGrid) m_pGrid->OnLayoutChanged();
}

void CXTPPropertyGridItem::Collapse() {
  if (!m_bExpanded) return;
  m_bExpanded = FALSE;
  if (m_pGrid) m_pGrid->OnLayoutChanged();
}

void CXTPPropertyGridItem::Remove() {
  // A child is owned by its parent's list and a top row by the grid's categories. A row with
  // neither has no list to leave, and the call does nothing.
  CXTPPropertyGridItems* owner = m_pParent ? &m_pParent->m_childs : (m_pGrid ? &m_pGrid->m_categories : nullptr);
  if (!owner) return;
  auto& items = owner->m_items;
  const auto it = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.get() == this; });
  if (it == items.end()) return;
  CXTPPropertyGrid* grid = m_pGrid;
  // Moving the pointer out before the erase keeps this object alive while the method still runs.
  // With a grid, ownership passes to Dispose; without one, the row is destroyed as the method
  // returns, so the caller must not use it afterwards.
  std::unique_ptr<CXTPPropertyGridItem> self = std::move(*it);
  items.erase(it);
  if (grid) {
    grid->OnItemRemoving(this);
    grid->Dispose(std::move(self));
  }
}

void CXTPPropertyGridItem::SetDropDownItemCount(int nCount) { m_nDropDownItems = std::max(nCount, 1); }

void CXTPPropertyGridItem::SetHeight(int nHeight) {
  // Zero means no height of its own: RowHeight then falls back to the line count or the grid's
  // item height. Negative heights end up there too.
  m_nHeight = std::max(nHeight, 0);
  if (m_pGrid) m_pGrid->OnLayoutChanged();
}

void CXTPPropertyGridItem::SetMultiLinesCount(int nCount) {
  m_nLines = std::max(nCount, 1);
  if (m_pGrid) m_pGrid->OnLayoutChanged();
}

void CXTPPropertyGridItem::SetPasswordMask(WCHAR chMask) {
  m_chPasswordMask = chMask;
  if (m_pGrid) m_pGrid->Refresh();
}

void CXTPPropertyGridItem::Select() {
  if (m_pGrid) m_pGrid->SelectItem(this);
}

BOOL CXTPPropertyGridItem::IsSelected() const { return m_pGrid && m_pGrid->GetSelectedItem() == this; }

void CXTPPropertyGridItem::EnsureVisible() {
  if (!m_pGrid) return;
  CXTPPropertyGridView& view = m_pGrid->GetGridView();
  const int index = view.IndexOf(this);
  // A row that is not among the view's shown rows has no place to scroll to.
  if (index < 0) return;
  // Scrolls no further than needed. With rows 10 to 14 in view, row 9 becomes the top row, while
  // row 15 goes to the bottom through TopRowShowing, which for equal heights gives 11 as the new
  // top.
  if (index < view.m_nTopRow)
    view.SetTopIndex(index);
  else if (index >= view.m_nTopRow + view.VisibleRows())
    view.SetTopIndex(view.TopRowShowing(index));
}

CRect CXTPPropertyGridItem::GetItemRect() const {
  if (!m_pGrid) return CRect();
  const CXTPPropertyGridView& view = m_pGrid->GetGridView();
  const int index = view.IndexOf(this);
  // One test covers two cases, since IndexOf gives -1 for a row that is not shown and the top row
  // is at least 0. An empty rectangle is the answer for both, as for a row below the window.
  if (index < view.m_nTopRow || !view.m_hWnd) return CRect();
  CRect client;
  view.GetClientRect(&client);
  const int top = view.RowTop(index);
  if (top >= client.bottom) return CRect();
  return CRect(client.left, top, client.right, top + view.RowHeight(this));
}

CRect CXTPPropertyGridItem::GetValueRect() const {
  CRect rect = GetItemRect();
  if (rect.IsRectEmpty() || IsCategory()) return CRect();
  // Leaves out the divider's one-pixel line and the line under the row, the same cell that
  // DrawItem passes to DrawItemValue. The two must change together, or controls and clicks miss
  // the painted cell.
  rect.left = m_pGrid->GetGridView().GetDividerPos() + 1;
  rect.bottom -= 1;
  return rect;
}

// Adds up the levels above the row. Under a category of indent level 0, a row gets 1 and its own
// child 2; in the other sort orders each category counts one less, giving 0 and 1.
int CXTPPropertyGridItem::GetIndent() const {
  int indent = 0;
  for (const CXTPPropertyGridItem* p = m_pParent; p; p = p->m_pParent) {
    if (p->IsCategory()) {
      indent += static_cast<const CXTPPropertyGridItemCategory*>(p)->GetIndentLevel() + 1;
      if (m_pGrid && m_pGrid->GetPropertySort() != xtpGridSortCategorized) indent -= 1;
    } else {
      indent += 1;
    }
  }
  return std::max(indent, 0);
}

void CXTPPropertyGridItem::OnValueChanged(CString strValue) {
  // The new text is stored before the notification, so a handler that reads the row sees the new
  // value.
  SetValueText(strValue);
  if (m_pGrid) m_pGrid->SendNotifyMessage(XTP_PGN_ITEMVALUE_CHANGED, reinterpret_cast<LPARAM>(this));
}

BOOL CXTPPropertyGridItem::OnAfterEdit(CString&) { return TRUE; }

BOOL CXTPPropertyGridItem::OnRequestEdit() { return !GetReadOnly(); }

DWORD CXTPPropertyGridItem::GetEditStyle() const {
  // The conditions match RowHeight: only with variable heights and more than one line is the row
  // tall enough for a multi-line editor. There Enter starts a new line instead of going to a
  // dialog's default button.
  const bool multiLine = m_pGrid && m_pGrid->IsVariableItemsHeight() && m_nLines > 1;
  return multiLine ? ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL : ES_AUTOHSCROLL;
}

void CXTPPropertyGridItem::OnCancelEdit() {
  if (m_pGrid) m_pGrid->Refresh();
}

void CXTPPropertyGridItem::SetVisible(BOOL bVisible) {
  m_bVisible = bVisible;
  if (m_pGrid) m_pGrid->OnLayoutChanged();
}

void CXTPPropertyGridItem::OnInplaceButtonDown(CXTPPropertyGridInplaceButton* pButton) {
  if (!m_pGrid) return;
  // A nonzero answer means the owner dealt with the press, and no list opens. Otherwise the combo
  // button opens the list if the row has constraints and the grid still owns it, as the handler
  // may have removed it.
  if (m_pGrid->SendNotifyMessage(XTP_PGN_INPLACEBUTTONDOWN, reinterpret_cast<LPARAM>(pButton))) return;
  if (pButton && pButton->GetID() == XTP_ID_PROPERTYGRID_COMBOBUTTON && m_constraints.GetCount() > 0 &&
      m_pGrid->Owns(this))
    m_pGrid->OpenInplaceList(this);
}

// FALSE tells DrawItemValue to go on and draw the text; an override that paints the cell itself
// returns TRUE.
BOOL CXTPPropertyGridItem::OnDrawItemValue(CDC&, CRect) { return FALSE; }

void CXTPPropertyGridItem::OnDrawItemConstraint(CDC* pDC, CXTPPropertyGridItemConstraint* pConstraint, CRect rc,
                                                BOOL bSelected) {
  const CXTPPropertyGridPaintManager* paint = m_pGrid->GetPaintManager();
  pDC->FillSolidRect(rc, bSelected ? paint->m_clrHighlight : paint->m_clrBack);
  pDC->SetTextColor(bSelected ? paint->m_clrHighlightText : paint->m_clrFore);
  // The background is filled first at full width; only the text is moved in by 2 pixels on each
  // side.
  rc.DeflateRect(2, 0);
  ::DrawTextW(*pDC, pConstraint->m_strConstraint, pConstraint->m_strConstraint.GetLength(), &rc,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CXTPPropertyGridItem::OnSelect() {}
void CXTPPropertyGridItem::OnDeselect() {}

BOOL CXTPPropertyGridItem::OnLButtonDblClk(UINT, CPoint) {
  // Children come first, so a row with both children and constraints opens or closes and keeps its
  // value.
  if (HasChilds()) {
    if (m_bExpanded)
      Collapse();
    else
      Expand();
    return TRUE;
  }
  // A double click on a choice row takes the next choice.
  if (m_constraints.GetCount() > 0 && !m_bReadOnly && m_pGrid) {
    // The remainder wraps round: with three choices, 2 is followed by 0. A value outside the list
    // has -1 as its current index, which leads to choice 0.
    const int next = (m_constraints.GetCurrent() + 1) % m_constraints.GetCount();
    m_pGrid->Commit(this, m_constraints.GetAt(next));
    return TRUE;
  }
  return FALSE;
}

BOOL CXTPPropertyGridItem::OnKeyDown(UINT) { return FALSE; }

// ---- categories
CXTPPropertyGridItemCategory::CXTPPropertyGridItemCategory(LPCWSTR lpszCaption) : CXTPPropertyGridItem(lpszCaption) {
  // No flags means no in-place buttons, and the category starts open so that rows added to it show
  // at once.
  SetFlags(0);
  Expand();
}

CXTPPropertyGridItemCategory::CXTPPropertyGridItemCategory(UINT nID) : CXTPPropertyGridItem(nID) {
  SetFlags(0);
  Expand();
}
