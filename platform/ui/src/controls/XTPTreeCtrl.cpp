// The toolkit's trees (ui/XTPTreeCtrl.h): multi-selection by clicks and
// keys with the parent's TVN_SELCHANGING and TVN_SELCHANGED, the focus as
// the tree's caret moved without selecting, the depth-first walk and find,
// and each item's own colours and font, which the tree's view paints.
#include <algorithm>
#include <cwctype>

#include "controls/TreeControl.h"
#include "gdi/WinGdi.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/XTPTreeCtrl.h"
#include "win32/WinString.h"

// Adds multi-selection, a depth-first walk, text search and per-item looks to a tree control. With
// multi-selection on, the window procedure offers button and key presses to the handlers here;
// true means handled, false lets the tree's own code select. In the second case m_bSelectAlone is
// set, and the TVN_SELCHANGED that comes back through OnChildNotify clears the other items.
// Selection is the TVIS_SELECTED state of each item, apart from the focus, which is the tree's
// single caret. Looks are kept here by handle, own their fonts and are handed on to the tree's
// view.
struct CXTPTreeBase::ItemLook {
  COLORREF text = CLR_DEFAULT;
  COLORREF back = CLR_DEFAULT;
  HFONT font = nullptr;
};

namespace {

HWND XTPTreeWindow(const CTreeCtrl* tree) { return tree ? tree->m_hWnd : nullptr; }

TVITEMW XTPTreeRecord(const CTreeCtrl* tree, HTREEITEM item) {
  TVITEMW tv{};
  tv.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  tv.hItem = item;
  tv.stateMask = 0xFFFF;
  // An item the tree does not know yields an empty record, so the parent sees a null handle and
  // not a stale one.
  if (item && !tree->GetItem(&tv)) tv = TVITEMW{};
  return tv;
}

LRESULT XTPTreeNotify(CTreeCtrl* tree, UINT code, HTREEITEM oldItem, HTREEITEM newItem) {
  NMTREEVIEWW nm{};
  nm.hdr.hwndFrom = tree->m_hWnd;
  nm.hdr.idFrom = static_cast<UINT_PTR>(::GetWindowLongPtrW(tree->m_hWnd, GWLP_ID));
  nm.hdr.code = code;
  nm.action = TVC_BYMOUSE;
  nm.itemOld = XTPTreeRecord(tree, oldItem);
  nm.itemNew = XTPTreeRecord(tree, newItem);
  HWND parent = ::GetParent(tree->m_hWnd);
  // A tree without a parent gets 0, which ChangeSelection reads as consent.
  return parent ? ::SendMessageW(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) : 0;
}

// GetKeyState sets the top bit of its short while the key is down, which makes the value negative.
bool XTPTreeHeld(int key) { return ::GetKeyState(key) < 0; }

// Whole-word rule: no letter or '_' on either side of the match.
bool XTPTreeWordEdge(const std::u16string& text, size_t at) {
  // The end of the text is an edge. Digits are edges too, so "item" is found as a whole word in
  // "item2" but not in "items".
  if (at >= text.size()) return true;
  const char16_t c = text[at];
  return c != u'_' && !std::iswalpha(static_cast<wint_t>(c));
}

bool XTPTreeHolds(std::u16string text, std::u16string search, bool caseSensitive, bool wholeWord) {
  if (!caseSensitive) {
    text = std::u16string(CString(text.c_str()).MakeLower().GetString());
    search = std::u16string(CString(search.c_str()).MakeLower().GetString());
  }
  // A match that fails the word test does not end the search. For "cat" in "cats cat", the match
  // at 0 is followed by s, and the one at 5 ends the text and counts.
  for (size_t at = text.find(search); at != std::u16string::npos; at = text.find(search, at + 1)) {
    if (!wholeWord) return true;
    if ((at == 0 || XTPTreeWordEdge(text, at - 1)) && XTPTreeWordEdge(text, at + search.size())) return true;
  }
  return false;
}

}  // namespace

// The map sits behind a pointer, which lets the const LookOf hand out entries that can be changed.
CXTPTreeBase::CXTPTreeBase() : m_looks(std::make_unique<std::map<HTREEITEM, ItemLook>>()) {}

// The looks own their fonts, so those not yet replaced or forgotten are deleted here.
CXTPTreeBase::~CXTPTreeBase() {
  for (auto& [item, look] : *m_looks)
    if (look.font) ::DeleteObject(look.font);
}

void CXTPTreeBase::EnableMultiSelect(BOOL bMultiSelect) { m_bMultiSelect = bMultiSelect; }
BOOL CXTPTreeBase::IsMultiSelect() const { return m_bMultiSelect; }

// Goes to the first child, else to the nearest next sibling on the way up, whether or not branches
// are expanded. Null starts at the first root, and null comes back after the last item, so a loop
// can begin and end with null.
HTREEITEM CXTPTreeBase::GetNextItem(HTREEITEM hItem) const {
  if (!m_pTreeCtrl) return nullptr;
  if (!hItem) return m_pTreeCtrl->GetRootItem();
  if (HTREEITEM child = m_pTreeCtrl->GetChildItem(hItem)) return child;
  for (HTREEITEM at = hItem; at; at = m_pTreeCtrl->GetParentItem(at))
    if (HTREEITEM next = m_pTreeCtrl->GetNextSiblingItem(at)) return next;
  return nullptr;
}

// Finds the last item of the walk below hItem, which is hItem itself when it has no children. For
// null it starts from the last root and so gives the last item of the whole tree.
HTREEITEM CXTPTreeBase::GetLastItem(HTREEITEM hItem) const {
  if (!m_pTreeCtrl) return nullptr;
  HTREEITEM at = hItem;
  if (!at)
    for (HTREEITEM root = m_pTreeCtrl->GetRootItem(); root; root = m_pTreeCtrl->GetNextSiblingItem(root)) at = root;
  for (HTREEITEM child = at ? m_pTreeCtrl->GetChildItem(at) : nullptr; child; child = m_pTreeCtrl->GetChildItem(at)) {
    at = child;
    while (HTREEITEM next = m_pTreeCtrl->GetNextSiblingItem(at)) at = next;
  }
  return at;
}

HTREEITEM CXTPTreeBase::GetPrevItem(HTREEITEM hItem) const {
  if (!m_pTreeCtrl) return nullptr;
  if (!hItem) return GetLastItem(nullptr);
  // The item before a sibling's subtree ends is that subtree's deepest last item, so the walk is
  // the exact reverse of GetNextItem. A first child goes back to its parent.
  if (HTREEITEM prev = m_pTreeCtrl->GetPrevSiblingItem(hItem)) return GetLastItem(prev);
  return m_pTreeCtrl->GetParentItem(hItem);
}

HTREEITEM CXTPTreeBase::GetFirstSelectedItem() const { return GetNextSelectedItem(nullptr); }

HTREEITEM CXTPTreeBase::GetNextSelectedItem(HTREEITEM hItem) const {
  // The search begins after hItem, so passing the last answer moves on to the next one; null
  // begins at the first root.
  for (HTREEITEM at = GetNextItem(hItem); at; at = GetNextItem(at))
    if (IsSelected(at)) return at;
  return nullptr;
}

void CXTPTreeBase::GetSelectedItems(std::vector<HTREEITEM>& items) const {
  items.clear();
  if (m_pTreeCtrl) m_pTreeCtrl->GetItemsInState(TVIS_SELECTED, items);
}

UINT CXTPTreeBase::GetSelectedCount() const {
  UINT count = 0;
  // Walks the whole tree and asks for the state of each item, so the cost grows with the tree, not
  // with the selection.
  for (HTREEITEM at = GetFirstSelectedItem(); at; at = GetNextSelectedItem(at)) ++count;
  return count;
}

BOOL CXTPTreeBase::IsSelected(HTREEITEM hItem) const {
  return m_pTreeCtrl && hItem && (m_pTreeCtrl->GetItemState(hItem, TVIS_SELECTED) & TVIS_SELECTED) ? TRUE : FALSE;
}

void CXTPTreeBase::SelectAll(BOOL bSelect) { SelectAllIgnore(bSelect, nullptr); }

void CXTPTreeBase::SelectAllIgnore(BOOL bSelect, HTREEITEM hIgnore) {
  if (!m_pTreeCtrl) return;
  // A click clears the others: only the selected ones, found in one walk of
  // the tree's items (not a message for each item of a tree of thousands).
  if (!bSelect) {
    std::vector<HTREEITEM> selected;
    m_pTreeCtrl->GetItemsInState(TVIS_SELECTED, selected);
    for (HTREEITEM at : selected)
      if (at != hIgnore) m_pTreeCtrl->SetItemState(at, 0, TVIS_SELECTED);
    return;
  }
  // Selecting all takes in the items of collapsed branches too, and sets the state only where it
  // differs.
  for (HTREEITEM at = GetNextItem(nullptr); at; at = GetNextItem(at))
    if (at != hIgnore && IsSelected(at) != bSelect) m_pTreeCtrl->SetItemState(at, bSelect ? TVIS_SELECTED : 0, TVIS_SELECTED);
}

BOOL CXTPTreeBase::SelectItems(HTREEITEM hFirst, HTREEITEM hLast, BOOL bAdd) {
  if (!m_pTreeCtrl || !hFirst || !hLast) return FALSE;
  // The shown rows between them, whichever comes first.
  std::vector<HTREEITEM> rows;
  bool inside = false;
  for (HTREEITEM at = m_pTreeCtrl->GetRootItem(); at; at = m_pTreeCtrl->GetNextVisibleItem(at)) {
    // Either end may come first. With hFirst on row 4 and hLast on row 2, row 2 opens the range, 3
    // joins it and 4 closes it; equal ends stop after one row.
    const bool end = at == hFirst || at == hLast;
    if (end || inside) rows.push_back(at);
    if (end && (inside || hFirst == hLast)) break;
    if (end) inside = true;
  }
  // Tested before the old selection is cleared, so a refused range changes nothing.
  if (rows.empty() || (rows.back() != hFirst && rows.back() != hLast)) return FALSE;
  if (!bAdd) SelectAll(FALSE);
  for (HTREEITEM item : rows) m_pTreeCtrl->SetItemState(item, TVIS_SELECTED, TVIS_SELECTED);
  return TRUE;
}

BOOL CXTPTreeBase::FocusItem(HTREEITEM hItem) {
  return plat::ui::controls::TreeMoveCaretQuietly(XTPTreeWindow(m_pTreeCtrl), hItem) ? TRUE : FALSE;
}

HTREEITEM CXTPTreeBase::GetFocusedItem() const { return m_pTreeCtrl ? m_pTreeCtrl->GetSelectedItem() : nullptr; }

BOOL CXTPTreeBase::IsFindValid(HTREEITEM) { return TRUE; }

HTREEITEM CXTPTreeBase::FindItem(LPCWSTR lpszSearch, BOOL bCaseSensitive, BOOL bDownDir, BOOL bWholeWord,
                                 HTREEITEM hItem) {
  if (!m_pTreeCtrl || !lpszSearch || !*lpszSearch) return nullptr;
  // Without a starting item the search begins at the focus, and without a focus at the first root.
  HTREEITEM start = hItem ? hItem : GetFocusedItem() ? GetFocusedItem() : m_pTreeCtrl->GetRootItem();
  if (!start) return nullptr;
  HTREEITEM at = start;
  do {
    // The starting item is tested first, so searching again from a match finds that same item.
    // Passing the match's neighbour goes on to the next.
    if (XTPTreeHolds(m_pTreeCtrl->GetItemText(at).GetString(), lpszSearch, bCaseSensitive, bWholeWord) &&
        IsFindValid(at))
      return at;
    at = bDownDir ? GetNextItem(at) : GetPrevItem(at);
    // Past either end the search goes on from the other one and stops when it is back at the
    // start, so each item is tried once.
    if (!at) at = bDownDir ? GetNextItem(nullptr) : GetLastItem(nullptr);
  } while (at && at != start);
  return nullptr;
}

CXTPTreeBase::ItemLook* CXTPTreeBase::LookOf(HTREEITEM hItem, bool make) const {
  auto it = m_looks->find(hItem);
  // A map's entries do not move when others are added, so the pointer holds until this item is
  // forgotten.
  if (it != m_looks->end()) return &it->second;
  return make ? &(*m_looks)[hItem] : nullptr;
}

void CXTPTreeBase::ApplyLook(HTREEITEM hItem) {
  const ItemLook* look = LookOf(hItem, false);
  // An item without an entry is left as it is; one with an entry is sent whole, so changing one
  // colour also sends the other and the font.
  if (look) plat::ui::controls::TreeSetItemLook(XTPTreeWindow(m_pTreeCtrl), hItem, look->text, look->back, look->font);
}

namespace {
bool XTPTreeHas(const CTreeCtrl* tree, HTREEITEM item) {
  TVITEMW tv{};
  tv.mask = TVIF_HANDLE;
  tv.hItem = item;
  // Asks the tree for the handle alone, which fails for a null or deleted item. The setters test
  // this first, so the map gains no entries for handles the tree does not have.
  return tree && item && tree->GetItem(&tv);
}
}  // namespace

BOOL CXTPTreeBase::SetItemColor(HTREEITEM hItem, COLORREF color) {
  if (!XTPTreeHas(m_pTreeCtrl, hItem)) return FALSE;
  // CLR_DEFAULT takes the item's own colour away again, but its entry stays.
  LookOf(hItem, true)->text = color;
  ApplyLook(hItem);
  return TRUE;
}

COLORREF CXTPTreeBase::GetItemColor(HTREEITEM hItem) const {
  const ItemLook* look = LookOf(hItem, false);
  return look ? look->text : CLR_DEFAULT;
}

BOOL CXTPTreeBase::SetItemBackColor(HTREEITEM hItem, COLORREF color) {
  if (!XTPTreeHas(m_pTreeCtrl, hItem)) return FALSE;
  LookOf(hItem, true)->back = color;
  ApplyLook(hItem);
  return TRUE;
}

COLORREF CXTPTreeBase::GetItemBackColor(HTREEITEM hItem) const {
  const ItemLook* look = LookOf(hItem, false);
  return look ? look->back : CLR_DEFAULT;
}

BOOL CXTPTreeBase::SetItemBold(HTREEITEM hItem, BOOL bBold) {
  return m_pTreeCtrl && m_pTreeCtrl->SetItemState(hItem, bBold ? TVIS_BOLD : 0, TVIS_BOLD);
}

BOOL CXTPTreeBase::IsItemBold(HTREEITEM hItem) const {
  return m_pTreeCtrl && (m_pTreeCtrl->GetItemState(hItem, TVIS_BOLD) & TVIS_BOLD) ? TRUE : FALSE;
}

BOOL CXTPTreeBase::SetItemFont(HTREEITEM hItem, LOGFONTW* pLogFont) {
  if (!XTPTreeHas(m_pTreeCtrl, hItem)) return FALSE;
  ItemLook* look = LookOf(hItem, true);
  if (look->font) ::DeleteObject(look->font);
  // The look owns the new font, and the caller keeps its LOGFONTW. A null pLogFont leaves the item
  // without a font of its own.
  look->font = pLogFont ? ::CreateFontIndirectW(pLogFont) : nullptr;
  ApplyLook(hItem);
  return TRUE;
}

BOOL CXTPTreeBase::GetItemFont(HTREEITEM hItem, LOGFONTW* pLogFont) const {
  const ItemLook* look = LookOf(hItem, false);
  // FALSE means the item has no font of its own, not that the item is missing. GetObjectW answers
  // with the bytes written, so only a complete copy counts.
  return look && look->font && pLogFont && ::GetObjectW(look->font, sizeof *pLogFont, pLogFont) == sizeof *pLogFont;
}

void CXTPTreeBase::ForgetItem(HTREEITEM hItem) {
  auto it = m_looks->find(hItem);
  if (it == m_looks->end()) return;
  if (it->second.font) ::DeleteObject(it->second.font);
  m_looks->erase(it);
  if (m_hAnchor == hItem) m_hAnchor = nullptr;
}

// The parent is asked first and told after, with the item's state then.
bool CXTPTreeBase::ChangeSelection(HTREEITEM hItem, const std::function<void()>& change) {
  // Taken before anything changes, because FocusItem moves the caret and both notes must name the
  // same old item.
  HTREEITEM before = GetFocusedItem();
  // A nonzero answer from the parent is a veto: neither the states nor the focus are touched, and
  // no TVN_SELCHANGED follows.
  if (XTPTreeNotify(m_pTreeCtrl, TVN_SELCHANGINGW, before, hItem) != 0) return false;
  change();
  FocusItem(hItem);
  XTPTreeNotify(m_pTreeCtrl, TVN_SELCHANGEDW, before, hItem);
  return true;
}

bool CXTPTreeBase::OnMultiSelectButtonDown(UINT nFlags, CPoint point) {
  UINT hit = 0;
  HTREEITEM item = m_pTreeCtrl->HitTest(point, &hit);
  const bool fullRow = (m_pTreeCtrl->GetStyle() & TVS_FULLROWSELECT) != 0;
  // TVHT_ONITEM includes the state icon's bit, so the icon needs its own test to leave its clicks
  // to the tree. The space right of the text counts only with TVS_FULLROWSELECT.
  if (!item || !((hit & TVHT_ONITEM) || (fullRow && (hit & TVHT_ONITEMRIGHT))) || (hit & TVHT_ONITEMSTATEICON))
    return false;
  const bool ctrl = (nFlags & MK_CONTROL) != 0, shift = (nFlags & MK_SHIFT) != 0;
  if (!ctrl && !shift) {
    m_hAnchor = item;
    // On the focused item itself the tree changes nothing: the change is
    // told here. Else the tree's own click selects, and the others let go
    // when it tells TVN_SELCHANGED, before the parent's handlers read it.
    if (item == GetFocusedItem()) {
      // When the item is already the only one selected there is nothing to change, and the parent
      // is not bothered.
      if (GetSelectedCount() != 1 || !IsSelected(item))
        ChangeSelection(item, [&] {
          SelectAllIgnore(FALSE, item);
          m_pTreeCtrl->SetItemState(item, TVIS_SELECTED, TVIS_SELECTED);
        });
      return false;
    }
    // OnChildNotify uses this flag up when the tree reports the change; the clearing waits until
    // then because the parent may still refuse.
    m_bSelectAlone = true;
    return false;
  }
  ::SetFocus(m_pTreeCtrl->m_hWnd);
  if (shift) {
    // The anchor may have been deleted since it was set, so it is checked, with the focused item
    // and then the clicked one to fall back on. Shift does not move it: from an anchor on row 3,
    // clicks on 6 and then 1 select 3 to 6 and then 1 to 3. With Ctrl held as well, the range is
    // added to the selection.
    HTREEITEM anchor = XTPTreeHas(m_pTreeCtrl, m_hAnchor) ? m_hAnchor : GetFocusedItem() ? GetFocusedItem() : item;
    ChangeSelection(item, [&] { SelectItems(anchor, item, ctrl); });
    return true;
  }
  ChangeSelection(item, [&] { m_pTreeCtrl->SetItemState(item, IsSelected(item) ? 0 : TVIS_SELECTED, TVIS_SELECTED); });
  // A later Shift click extends from the item toggled here.
  m_hAnchor = item;
  return true;
}

bool CXTPTreeBase::OnMultiSelectKeyDown(UINT nChar) {
  HTREEITEM focused = GetFocusedItem();
  const bool ctrl = XTPTreeHeld(VK_CONTROL), shift = XTPTreeHeld(VK_SHIFT);
  if (!focused) return false;
  if (nChar == VK_SPACE && ctrl) {
    ChangeSelection(focused, [&] { m_pTreeCtrl->SetItemState(focused, IsSelected(focused) ? 0 : TVIS_SELECTED, TVIS_SELECTED); });
    return true;
  }
  if (nChar != VK_UP && nChar != VK_DOWN) return false;
  HTREEITEM to = nChar == VK_UP ? m_pTreeCtrl->GetPrevVisibleItem(focused) : m_pTreeCtrl->GetNextVisibleItem(focused);
  // At the first or last row a key with Shift or Ctrl is swallowed, so the tree's own handling
  // does not act on it; a plain key goes on to the tree.
  if (!to) return shift || ctrl;
  if (shift) {
    HTREEITEM anchor = XTPTreeHas(m_pTreeCtrl, m_hAnchor) ? m_hAnchor : focused;
    // Stored so that repeated Shift moves grow or shrink the range from one fixed item, while the
    // focus moves on.
    m_hAnchor = anchor;
    ChangeSelection(to, [&] { SelectItems(anchor, to, ctrl); });
    return true;
  }
  // Ctrl moves the focus alone and leaves the selection, so that Ctrl+Space can then toggle the
  // item reached.
  if (ctrl) return FocusItem(to), true;
  // A plain move selects the next item alone, through the tree's own key.
  m_bSelectAlone = true;
  m_hAnchor = to;
  return false;
}

// The walks and selection code in the base reach the tree through this pointer and answer null,
// zero or FALSE while it is unset.
CXTPTreeCtrlBase::CXTPTreeCtrlBase() { m_pTreeCtrl = this; }
CXTPTreeCtrlBase::~CXTPTreeCtrlBase() = default;

BOOL CXTPTreeCtrlBase::SelectItem(HTREEITEM hItem) {
  if (IsMultiSelect() && hItem) SelectAllIgnore(FALSE, hItem);
  const BOOL done = CTreeCtrl::SelectItem(hItem);
  // After FocusItem an item can hold the caret without being selected, so the state is set here
  // and not left to the base call alone.
  if (done && IsMultiSelect() && hItem) SetItemState(hItem, TVIS_SELECTED, TVIS_SELECTED);
  return done;
}

LRESULT CXTPTreeCtrlBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Without multi-selection, messages go straight to the tree. A handled press returns 0 and never
  // reaches CTreeCtrl, which would otherwise select on its own.
  if (IsMultiSelect()) {
    if (message == WM_LBUTTONDOWN &&
        OnMultiSelectButtonDown(static_cast<UINT>(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))))
      return 0;
    if (message == WM_KEYDOWN && OnMultiSelectKeyDown(static_cast<UINT>(wParam))) return 0;
  }
  // The tree's TVN_SELCHANGED arrives during this call, so the flag must still be set here and is
  // dropped only afterwards. Otherwise a later, unrelated change would clear the selection.
  const LRESULT answer = CTreeCtrl::WindowProc(message, wParam, lParam);
  // A vetoed selection leaves the others as they were.
  if (message == WM_LBUTTONDOWN || message == WM_KEYDOWN) m_bSelectAlone = false;
  return answer;
}

BOOL CXTPTreeCtrlBase::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_NOTIFY) {
    // Other notifications arrive with smaller structures, so only the header is read until the
    // code shows it is a tree's.
    const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(lParam);
    if (nm->hdr.code == TVN_DELETEITEMW) ForgetItem(nm->itemOld.hItem);
    if (nm->hdr.code == TVN_SELCHANGEDW && m_bSelectAlone) {
      // Dropped before the others are cleared, so one press clears them once, even if that work
      // brings further notifications.
      m_bSelectAlone = false;
      SelectAllIgnore(FALSE, nm->itemNew.hItem);
    }
  }
  return CTreeCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

CXTPTreeCtrl::CXTPTreeCtrl() = default;
CXTPTreeCtrl::~CXTPTreeCtrl() = default;
