// CTreeCtrl (ui/TreeCtrl.h): each member is the tree view's message.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

#include "controls/TreeControl.h"
#include "gdi/AfxGdi.h"
#include "ui/AfxCtrls.h"
#include "ui/TreeCtrl.h"

namespace {
// Every member below talks to the control through this call. With no window it answers 0, so
// before Create, or once the handle is gone, members come back with null, 0 or FALSE instead of
// sending a message to a null HWND.
LRESULT TreeCtrlMembersSend(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
  return hwnd ? ::SendMessageW(hwnd, msg, wParam, lParam) : 0;
}
// TVM_GETNEXTITEM takes the relation code in wParam and the starting item in lParam. The answer is
// a handle, null when there is no such item.
HTREEITEM TreeCtrlMembersNext(HWND hwnd, HTREEITEM item, UINT code) {
  return reinterpret_cast<HTREEITEM>(TreeCtrlMembersSend(hwnd, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}
LPARAM TreeCtrlMembersItem(HTREEITEM item) { return reinterpret_cast<LPARAM>(item); }
}  // namespace

CTreeCtrl::CTreeCtrl() = default;
CTreeCtrl::~CTreeCtrl() = default;

// The window class has to be registered before CWnd::Create names it, or window creation would
// find no class. Registration is requested on each Create, so it has to stand being repeated.
BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  plat::ui::controls::RegisterTreeViewClass();
  return CWnd::Create(WC_TREEVIEWW, nullptr, dwStyle, rect, pParentWnd, nID);
}

HTREEITEM CTreeCtrl::InsertItem(LPTVINSERTSTRUCT lpInsertStruct) {
  return reinterpret_cast<HTREEITEM>(
      TreeCtrlMembersSend(m_hWnd, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(lpInsertStruct)));
}

// Only the fields named in nMask count for the control; the rest are copied in regardless and
// ignored. hParent and hInsertAfter lie outside the item record and apply whatever the mask says.
HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCWSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  TVINSERTSTRUCTW ins{};
  ins.hParent = hParent;
  ins.hInsertAfter = hInsertAfter;
  ins.item.mask = nMask;
  // The structure has a non-const text pointer because it also serves for reading. An insertion
  // only reads the text, so the cast does not expose the caller's string to writing.
  ins.item.pszText = const_cast<LPWSTR>(lpszItem);
  ins.item.iImage = nImage;
  ins.item.iSelectedImage = nSelectedImage;
  ins.item.state = nState;
  ins.item.stateMask = nStateMask;
  ins.item.lParam = lParam;
  return InsertItem(&ins);
}

// The zeros for images, state and data never reach the item, since the mask holds TVIF_TEXT alone.
HTREEITEM CTreeCtrl::InsertItem(LPCWSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter) {
  return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0, hParent,
                    hInsertAfter);
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) {
  return static_cast<BOOL>(TreeCtrlMembersSend(m_hWnd, TVM_DELETEITEM, 0, TreeCtrlMembersItem(hItem)));
}
// TVI_ROOT in TVM_DELETEITEM stands for the whole tree, so no walk over the top-level items is
// needed.
BOOL CTreeCtrl::DeleteAllItems() { return DeleteItem(TVI_ROOT); }

// The navigation members that follow differ only in the TVGN_ code they pass here. Those whose
// answer depends on the tree as a whole, such as the root, the caret or the drop target, pass a
// null item.
HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const { return TreeCtrlMembersNext(m_hWnd, hItem, nCode); }
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXT); }
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUS); }
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PARENT); }
HTREEITEM CTreeCtrl::GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
HTREEITEM CTreeCtrl::GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_NEXTVISIBLE); }
HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_PREVIOUSVISIBLE); }
HTREEITEM CTreeCtrl::GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
HTREEITEM CTreeCtrl::GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }

// Two sources are combined. cChildren can be nonzero for an item that claims children it will only
// receive on expansion, while GetChildItem finds real children even where cChildren is 0. A failed
// GetItem gives FALSE.
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
  TVITEMW tv{};
  tv.mask = TVIF_CHILDREN | TVIF_HANDLE;
  tv.hItem = hItem;
  return GetItem(&tv) && (tv.cChildren != 0 || GetChildItem(hItem) != nullptr);
}

UINT CTreeCtrl::GetCount() const { return static_cast<UINT>(TreeCtrlMembersSend(m_hWnd, TVM_GETCOUNT)); }
UINT CTreeCtrl::GetVisibleCount() const { return static_cast<UINT>(TreeCtrlMembersSend(m_hWnd, TVM_GETVISIBLECOUNT)); }

// The code decides what the item becomes: the caret, the drop highlight or the first visible row.
// A null item with TVGN_CARET or TVGN_DROPHILITE removes the selection or the highlight.
BOOL CTreeCtrl::Select(HTREEITEM hItem, UINT nCode) {
  return static_cast<BOOL>(TreeCtrlMembersSend(m_hWnd, TVM_SELECTITEM, nCode, TreeCtrlMembersItem(hItem)));
}
BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) { return Select(hItem, TVGN_CARET); }
BOOL CTreeCtrl::SelectDropTarget(HTREEITEM hItem) { return Select(hItem, TVGN_DROPHILITE); }
BOOL CTreeCtrl::SelectSetFirstVisible(HTREEITEM hItem) { return Select(hItem, TVGN_FIRSTVISIBLE); }

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
  return static_cast<BOOL>(TreeCtrlMembersSend(m_hWnd, TVM_EXPAND, nCode, TreeCtrlMembersItem(hItem)));
}
BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem) {
  return static_cast<BOOL>(TreeCtrlMembersSend(m_hWnd, TVM_ENSUREVISIBLE, 0, TreeCtrlMembersItem(hItem)));
}

// The flags start at 0 and the overload below fills them in through the same structure. Without a
// window nothing writes to them, so *pFlags becomes 0 and the result is null. pFlags may be null
// when only the item matters.
HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
  TVHITTESTINFO info{{pt.x, pt.y}, 0, nullptr};
  HTREEITEM item = HitTest(&info);
  if (pFlags) *pFlags = info.flags;
  return item;
}
// The caller sets pt in client coordinates; the message writes flags and hItem back into the
// structure.
HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* pHitTestInfo) const {
  return reinterpret_cast<HTREEITEM>(
      TreeCtrlMembersSend(m_hWnd, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(pHitTestInfo)));
}

// The caller's mask selects what is read, and hItem must be set. The getters below each start from
// a zeroed record and ask for just the fields they need.
BOOL CTreeCtrl::GetItem(TVITEMW* pItem) const {
  return static_cast<BOOL>(TreeCtrlMembersSend(m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
}
BOOL CTreeCtrl::SetItem(TVITEMW* pItem) {
  return static_cast<BOOL>(TreeCtrlMembersSend(m_hWnd, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(pItem)));
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const {
  // Labels longer than this are cut, as MFC's buffer cuts them.
  std::u16string buffer(1024, u'\0');
  TVITEMW tv{};
  tv.mask = TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = hItem;
  tv.pszText = buffer.data();
  // The size counts the terminating null, so at most 1023 characters of a label come back.
  tv.cchTextMax = static_cast<int>(buffer.size());
  if (!GetItem(&tv)) return CString();
  return CString(buffer.c_str());
}

// Only the text is in the mask, so images, state and data keep their values.
BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCWSTR lpszItem) {
  TVITEMW tv{};
  tv.mask = TVIF_TEXT | TVIF_HANDLE;
  tv.hItem = hItem;
  tv.pszText = const_cast<LPWSTR>(lpszItem);
  return SetItem(&tv);
}

// A 0 can mean that the item holds 0 or that the lookup failed; callers who must tell these apart
// need GetItem.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
  TVITEMW tv{};
  tv.mask = TVIF_PARAM | TVIF_HANDLE;
  tv.hItem = hItem;
  return GetItem(&tv) ? static_cast<DWORD_PTR>(tv.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
  TVITEMW tv{};
  tv.mask = TVIF_PARAM | TVIF_HANDLE;
  tv.hItem = hItem;
  tv.lParam = static_cast<LPARAM>(dwData);
  return SetItem(&tv);
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
  return static_cast<UINT>(
      TreeCtrlMembersSend(m_hWnd, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(hItem), static_cast<LPARAM>(nStateMask)));
}

// Only the bits in nStateMask change. For example, nState 0 with mask TVIS_BOLD clears bold and
// leaves selection and expansion alone.
BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask) {
  TVITEMW tv{};
  tv.mask = TVIF_STATE | TVIF_HANDLE;
  tv.hItem = hItem;
  tv.state = nState;
  tv.stateMask = nStateMask;
  return SetItem(&tv);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
  TVITEMW tv{};
  tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  tv.hItem = hItem;
  // On failure both output references keep the values the caller gave them.
  if (!GetItem(&tv)) return FALSE;
  nImage = tv.iImage;
  nSelectedImage = tv.iSelectedImage;
  return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
  TVITEMW tv{};
  tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
  tv.hItem = hItem;
  tv.iImage = nImage;
  tv.iSelectedImage = nSelectedImage;
  return SetItem(&tv);
}

// The state image index sits in bits 12 to 15. State 0x2000 shifted right by 12 gives 2, the
// checked box; 0x1000 gives 1, unchecked; 0 means no state image and also reads as FALSE.
BOOL CTreeCtrl::GetCheck(HTREEITEM hItem) const {
  return ((GetItemState(hItem, TVIS_STATEIMAGEMASK) >> 12) == 2) ? TRUE : FALSE;
}

// Index 2 becomes 0x2000 and index 1 becomes 0x1000. The mask confines the write to the state
// image bits, the same ones GetCheck reads.
BOOL CTreeCtrl::SetCheck(HTREEITEM hItem, BOOL fCheck) {
  return SetItemState(hItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), TVIS_STATEIMAGEMASK);
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const {
  if (!lpRect) return FALSE;
  // TVM_GETITEMRECT takes the item handle in the first bytes of the rectangle it will fill, so the
  // caller's old contents are overwritten even if the call fails. Copying bytes avoids writing a
  // handle through a RECT pointer, whose alignment may be smaller.
  std::memcpy(lpRect, &hItem, sizeof hItem);
  return static_cast<BOOL>(TreeCtrlMembersSend(m_hWnd, TVM_GETITEMRECT, bTextOnly, reinterpret_cast<LPARAM>(lpRect)));
}

CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
  // The type doubles as the index into m_imageLists, so anything but these two values has to be
  // turned away before the array is touched.
  if (!m_hWnd || (nImageListType != TVSIL_NORMAL && nImageListType != TVSIL_STATE)) return nullptr;
  TreeCtrlMembersSend(m_hWnd, TVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
                      reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr));
  // The window only knows the raw handle, so the object pointer is remembered here for
  // GetImageList to return. Nothing here deletes a list: the caller keeps ownership and must keep
  // the object alive while it is set. The result is the object set before, or null.
  CImageList* before = m_imageLists[nImageListType];
  m_imageLists[nImageListType] = pImageList;
  return before;
}

CImageList* CTreeCtrl::GetImageList(UINT nImageList) const {
  return nImageList == TVSIL_NORMAL || nImageList == TVSIL_STATE ? m_imageLists[nImageList] : nullptr;
}

// The returned object belongs to this control and is replaced by the next successful EditLabel, so
// callers must neither delete it nor keep it past that.
CEdit* CTreeCtrl::EditLabel(HTREEITEM hItem) {
  HWND edit = reinterpret_cast<HWND>(TreeCtrlMembersSend(m_hWnd, TVM_EDITLABELW, 0, TreeCtrlMembersItem(hItem)));
  if (!edit) return nullptr;
  // The old wrapper lets go of its handle before make_unique replaces it, so destroying the
  // wrapper cannot act on a window.
  if (m_edit && m_edit->m_hWnd) m_edit->Detach();
  m_edit = std::make_unique<CEdit>();
  m_edit->Attach(edit);
  return m_edit.get();
}

// The wrapper is handed out only if it still holds the very window the control reports. An edit
// that did not come through EditLabel has no wrapper here and gives null.
CEdit* CTreeCtrl::GetEditControl() const {
  HWND edit = reinterpret_cast<HWND>(TreeCtrlMembersSend(m_hWnd, TVM_GETEDITCONTROL));
  return edit && m_edit && m_edit->m_hWnd == edit ? m_edit.get() : nullptr;
}

BOOL CTreeCtrl::EndEditLabelNow(BOOL fCancelWithoutSave) {
  return static_cast<BOOL>(TreeCtrlMembersSend(m_hWnd, TVM_ENDEDITLABELNOW, fCancelWithoutSave));
}

BOOL CTreeCtrl::SortChildren(HTREEITEM hItem) {
  return static_cast<BOOL>(TreeCtrlMembersSend(m_hWnd, TVM_SORTCHILDREN, 0, TreeCtrlMembersItem(hItem)));
}
// The parent item, the comparison function and its extra argument all travel inside pSort.
BOOL CTreeCtrl::SortChildrenCB(LPTVSORTCB pSort) {
  return static_cast<BOOL>(TreeCtrlMembersSend(m_hWnd, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(pSort)));
}

// The control creates the image list and the caller receives a new CImageList around it, which the
// caller must delete.
CImageList* CTreeCtrl::CreateDragImage(HTREEITEM hItem) {
  HIMAGELIST list =
      reinterpret_cast<HIMAGELIST>(TreeCtrlMembersSend(m_hWnd, TVM_CREATEDRAGIMAGE, 0, TreeCtrlMembersItem(hItem)));
  if (!list) return nullptr;
  auto* image = new CImageList;
  image->m_hImageList = list;
  return image;
}

// Children come out in sibling order as pairs of handle and item data. For a tree view of this
// library the state is read directly, which spares several messages per child; the shared pointer
// keeps that state alive during the loop.
void CTreeCtrl::GetChildItemsData(HTREEITEM hItem, std::vector<std::pair<HTREEITEM, DWORD_PTR>>& children) const {
  children.clear();
  const std::shared_ptr<plat::ui::controls::TreeState> state = m_hWnd ? plat::ui::controls::TreeOf(m_hWnd) : nullptr;
  if (!state) {
    // Not one of our tree views: the messages answer.
    for (HTREEITEM child = GetChildItem(hItem); child; child = GetNextSiblingItem(child))
      children.emplace_back(child, GetItemData(child));
    return;
  }
  const plat::ui::controls::TreeItem* item = plat::ui::controls::TreeFind(*state, hItem, true);
  // An unknown handle leaves the vector empty, since it was cleared at the start.
  if (!item) return;
  children.reserve(item->children.size());
  for (const plat::ui::controls::TreeItem* child : item->children)
    children.emplace_back(child->handle, static_cast<DWORD_PTR>(child->data));
}

// An item qualifies when any one bit of nStateMask is set in its state, not all of them. Both
// branches walk depth first with an explicit stack and give a parent before its children, so the
// order does not depend on which one runs.
void CTreeCtrl::GetItemsInState(UINT nStateMask, std::vector<HTREEITEM>& items) const {
  items.clear();
  const std::shared_ptr<plat::ui::controls::TreeState> state = m_hWnd ? plat::ui::controls::TreeOf(m_hWnd) : nullptr;
  if (!state) {
    std::vector<HTREEITEM> pending;
    for (HTREEITEM root = GetRootItem(); root; root = GetNextSiblingItem(root)) pending.push_back(root);
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
      const HTREEITEM at = pending.back();
      pending.pop_back();
      // The mask is applied again because the answer may carry bits beyond those asked for.
      if (GetItemState(at, nStateMask) & nStateMask) items.push_back(at);
      const size_t end = pending.size();
      for (HTREEITEM child = GetChildItem(at); child; child = GetNextSiblingItem(child)) pending.push_back(child);
      // Siblings can only be read first to last, so they are pushed that way and just the new tail
      // is reversed. Children A, B, C become C, B, A on the stack, and A is popped first; entries
      // below the tail keep their order.
      std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(end), pending.end());
    }
    return;
  }
  // Children pushed last first, so that the walk takes them in order.
  std::vector<const plat::ui::controls::TreeItem*> pending(state->root.children.rbegin(), state->root.children.rend());
  while (!pending.empty()) {
    const plat::ui::controls::TreeItem* at = pending.back();
    pending.pop_back();
    // State is tested with the same any-bit rule as in the message walk. Collapsed branches are
    // visited too, as nothing here looks at TVIS_EXPANDED.
    if (at->state & nStateMask) items.push_back(at->handle);
    pending.insert(pending.end(), at->children.rbegin(), at->children.rend());
  }
}

// A null item takes the mark away; otherwise fAfter places it after the item instead of before.
BOOL CTreeCtrl::SetInsertMark(HTREEITEM hItem, BOOL fAfter) {
  return static_cast<BOOL>(TreeCtrlMembersSend(m_hWnd, TVM_SETINSERTMARK, fAfter, TreeCtrlMembersItem(hItem)));
}

namespace {
// An LRESULT may be 64 bits wide while a colour has 32. Cutting it to uint32_t first turns an
// answer of -1 into 0xFFFFFFFF.
COLORREF TreeCtrlMembersColor(LRESULT value) { return static_cast<COLORREF>(static_cast<uint32_t>(value)); }
// Going through uint32_t widens without sign extension: 0xFF000000 stays 0x00000000FF000000 in a
// 64-bit LPARAM.
LPARAM TreeCtrlMembersColorParam(COLORREF c) { return static_cast<LPARAM>(static_cast<uint32_t>(c)); }
}  // namespace

// Like the other colour setters, this returns the colour that was in force before.
COLORREF CTreeCtrl::SetInsertMarkColor(COLORREF clrNew) {
  return TreeCtrlMembersColor(TreeCtrlMembersSend(m_hWnd, TVM_SETINSERTMARKCOLOR, 0, TreeCtrlMembersColorParam(clrNew)));
}
COLORREF CTreeCtrl::GetInsertMarkColor() const {
  return TreeCtrlMembersColor(TreeCtrlMembersSend(m_hWnd, TVM_GETINSERTMARKCOLOR));
}
UINT CTreeCtrl::GetIndent() const { return static_cast<UINT>(TreeCtrlMembersSend(m_hWnd, TVM_GETINDENT)); }
void CTreeCtrl::SetIndent(UINT nIndent) { TreeCtrlMembersSend(m_hWnd, TVM_SETINDENT, nIndent); }
SHORT CTreeCtrl::SetItemHeight(SHORT cyHeight) {
  // The cast keeps the sign, so -1, the request for the default height, arrives as a WPARAM with
  // all bits set.
  return static_cast<SHORT>(TreeCtrlMembersSend(m_hWnd, TVM_SETITEMHEIGHT, static_cast<WPARAM>(cyHeight)));
}
SHORT CTreeCtrl::GetItemHeight() const { return static_cast<SHORT>(TreeCtrlMembersSend(m_hWnd, TVM_GETITEMHEIGHT)); }
COLORREF CTreeCtrl::SetBkColor(COLORREF clr) {
  return TreeCtrlMembersColor(TreeCtrlMembersSend(m_hWnd, TVM_SETBKCOLOR, 0, TreeCtrlMembersColorParam(clr)));
}
COLORREF CTreeCtrl::GetBkColor() const { return TreeCtrlMembersColor(TreeCtrlMembersSend(m_hWnd, TVM_GETBKCOLOR)); }
COLORREF CTreeCtrl::SetTextColor(COLORREF clr) {
  return TreeCtrlMembersColor(TreeCtrlMembersSend(m_hWnd, TVM_SETTEXTCOLOR, 0, TreeCtrlMembersColorParam(clr)));
}
COLORREF CTreeCtrl::GetTextColor() const { return TreeCtrlMembersColor(TreeCtrlMembersSend(m_hWnd, TVM_GETTEXTCOLOR)); }
