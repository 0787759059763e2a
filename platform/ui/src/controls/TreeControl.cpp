// The "SysTreeView32" window class (ui/TreeCtrl.h): its messages, the
// parent's notifications, expansion on demand, selection with the parent's
// veto, the rows' layout and hit tests, the user's clicks, drags and keys,
// check boxes and the in-place label edit. The items themselves are in
// TreeItems.cpp; the view on the screen reads them (TreeWidgets.cpp).
//
// The user's input, the label edit and the info tips are in TreeInput.cpp.
//
// Every entry into the control counts itself busy (TreeBusy): an item
// deleted while the parent is told about it leaves the tree at once and is
// freed only when the outermost entry returns, so the control's own code
// that notified never touches freed memory.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "controls/TreeControl.h"
#include "ui/AfxCtrls.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "win32/Shell.h"

namespace plat::ui::controls {
namespace {
const char kTreeViewKey = 0;
const int kTreeStateImageWidth = 16;
// The narrowest level a tree with buttons lays out, whatever indent it was
// given: each level's slot still holds an expand button a pointer can hit.
const int kTreeLeastButtonLevel = 16;
}  // namespace

LONG_PTR TreeStyle(HWND hwnd) { return ::GetWindowLongPtrW(hwnd, GWL_STYLE); }

LRESULT TreeNotify(HWND hwnd, UINT code, NMHDR* hdr) {
  hdr->hwndFrom = hwnd;
  hdr->idFrom = static_cast<UINT_PTR>(::GetWindowLongPtrW(hwnd, GWLP_ID));
  hdr->code = code;
  HWND parent = ::GetParent(hwnd);
  return parent ? ::SendMessageW(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)) : 0;
}

// The record of an item as notifications carry it (its text not filled).
TVITEMW TreeRecord(const TreeItem* item) {
  TVITEMW tv{};
  if (!item) return tv;
  tv.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
  tv.hItem = item->handle;
  tv.state = item->state;
  tv.stateMask = 0xFFFF;
  tv.lParam = item->data;
  tv.iImage = item->image;
  tv.iSelectedImage = item->selectedImage;
  tv.cChildren = item->childCount;
  return tv;
}

LRESULT TreeNotifyItems(HWND hwnd, UINT code, UINT action, const TreeItem* oldItem, const TreeItem* newItem,
                        POINT at) {
  NMTREEVIEWW nm{};
  nm.action = action;
  nm.itemOld = TreeRecord(oldItem);
  nm.itemNew = TreeRecord(newItem);
  nm.ptDrag = at;
  return TreeNotify(hwnd, code, &nm.hdr);
}

// TVN_GETDISPINFO for what the item gives as callbacks; the answers the
// parent marks TVIF_DI_SETITEM become the item's own.
TVITEMW TreeAskDispInfo(HWND hwnd, TreeItem* item, UINT mask, std::u16string* text) {
  std::u16string buffer(260, u'\0');
  NMTVDISPINFOW nm{};
  nm.item = TreeRecord(item);
  nm.item.mask = mask;
  nm.item.pszText = buffer.data();
  nm.item.cchTextMax = static_cast<int>(buffer.size());
  TreeNotify(hwnd, TVN_GETDISPINFOW, &nm.hdr);
  if ((mask & TVIF_TEXT) && text) {
    const LPWSTR answer = nm.item.pszText;
    *text = answer && answer != LPSTR_TEXTCALLBACKW ? std::u16string(answer) : std::u16string();
    if ((nm.item.mask & TVIF_DI_SETITEM) && !item->doomed) {
      item->text = *text;
      item->textCallback = false;
    }
  }
  if ((nm.item.mask & TVIF_DI_SETITEM) && !item->doomed) {
    if ((mask & TVIF_CHILDREN) && nm.item.cChildren != I_CHILDRENCALLBACK) item->childCount = nm.item.cChildren;
    if ((mask & TVIF_IMAGE) && nm.item.iImage != I_IMAGECALLBACK) item->image = nm.item.iImage;
    if ((mask & TVIF_SELECTEDIMAGE) && nm.item.iSelectedImage != I_IMAGECALLBACK)
      item->selectedImage = nm.item.iSelectedImage;
  }
  return nm.item;
}

bool TreeHasChildren(HWND hwnd, TreeItem* item) {
  if (!item->children.empty()) return true;
  if (item->childCount != I_CHILDRENCALLBACK) return item->childCount > 0;
  return TreeAskDispInfo(hwnd, item, TVIF_CHILDREN, nullptr).cChildren > 0;
}

std::u16string TreeText(HWND hwnd, TreeItem* item) {
  if (!item->textCallback) return item->text;
  std::u16string text;
  TreeAskDispInfo(hwnd, item, TVIF_TEXT, &text);
  return text;
}

bool TreeUnder(const TreeItem* item, const TreeItem* above) {
  for (const TreeItem* p = item; p; p = p->parent)
    if (p == above) return true;
  return false;
}

void TreeChanged(TreeState& s, TreeItem* item) {
  if (s.observer && item) s.observer->Changed(item);
}

void TreeRelayout(TreeState& s) {
  if (s.observer) s.observer->Relayout();
}

void TreeScrolled(TreeState& s) {
  if (s.observer) s.observer->Scrolled();
}

int TreeClientHeight(HWND hwnd) {
  RECT client{};
  ::GetClientRect(hwnd, &client);
  return client.bottom - client.top;
}

int TreeFullRows(HWND hwnd, const TreeState& s) { return std::max(TreeClientHeight(hwnd) / TreeRowHeight(hwnd, s), 1); }

TreeItem* TreeTop(TreeState& s) {
  if (!s.top || !TreeIsShown(s.top)) s.top = s.root.children.empty() ? nullptr : s.root.children.front();
  return s.top;
}

// Rows from the top row to the item (negative above it); false when the
// item is not shown or lies beyond `limit` rows either way.
bool TreeRowsFromTop(TreeState& s, TreeItem* item, int limit, int* rows) {
  TreeItem* top = TreeTop(s);
  if (!top || !TreeIsShown(item)) return false;
  int n = 0;
  for (TreeItem* at = top; at && n <= limit; at = TreeNextShown(at), ++n)
    if (at == item) return *rows = n, true;
  n = 0;
  for (TreeItem* at = top; at && n <= limit; at = TreePrevShown(at), ++n)
    if (at == item) return *rows = -n, true;
  return false;
}

// Scrolls as little as shows the item whole.
void TreeScrollTo(HWND hwnd, TreeState& s, TreeItem* item) {
  const int full = TreeFullRows(hwnd, s);
  int rows = 0;
  if (TreeRowsFromTop(s, item, full - 1, &rows) && rows >= 0) return;
  if (TreeRowsFromTop(s, item, full, &rows) && rows < 0) {
    s.top = item;
  } else {
    // Below: the item becomes the last full row (or the top above it).
    TreeItem* top = item;
    for (int i = 1; i < full; ++i)
      if (TreeItem* prev = TreePrevShown(top)) top = prev;
    int above = 0;
    s.top = TreeRowsFromTop(s, item, full, &above) && above < 0 ? item : top;
  }
  TreeScrolled(s);
}


// WM_VSCROLL's line steps: the top row one shown item up or down, never
// past the last full page.
void TreeScrollLine(HWND hwnd, TreeState& s, WORD code) {
  TreeItem* top = TreeTop(s);
  if (!top) return;
  TreeItem* to = nullptr;
  if (code == SB_LINEUP) {
    to = TreePrevShown(top);
  } else if (code == SB_LINEDOWN) {
    int below = 0;
    for (TreeItem* at = TreeNextShown(top); at && below < TreeFullRows(hwnd, s); at = TreeNextShown(at)) ++below;
    if (below >= TreeFullRows(hwnd, s)) to = TreeNextShown(top);
  }
  if (!to) return;
  s.top = to;
  TreeScrolled(s);
}

BOOL TreeEnsureVisible(HWND hwnd, TreeState& s, TreeItem* item) {
  std::vector<TreeItem*> closed;
  for (TreeItem* p = item->parent; p && p->parent; p = p->parent)
    if (!(p->state & TVIS_EXPANDED)) closed.push_back(p);
  for (auto it = closed.rbegin(); it != closed.rend(); ++it) TreeExpand(hwnd, s, *it, TVE_EXPAND);
  if (item->doomed || !TreeIsShown(item)) return FALSE;
  TreeScrollTo(hwnd, s, item);
  return TRUE;
}

// The caret moves to the item (null: no selection), asked of the parent
// first; the selection follows it.
BOOL TreeSelectCaret(HWND hwnd, TreeState& s, TreeItem* item, UINT action) {
  if (item == s.caret) {
    if (item) TreeEnsureVisible(hwnd, s, item);
    return TRUE;
  }
  TreeItem* before = s.caret;
  if (TreeNotifyItems(hwnd, TVN_SELCHANGINGW, action, before, item) != 0) return FALSE;
  if ((item && item->doomed) || s.caret != before) return FALSE;
  if (before) before->state &= ~TVIS_SELECTED;
  if (item) item->state |= TVIS_SELECTED;
  s.caret = item;
  TreeChanged(s, before);
  TreeChanged(s, item);
  if (item) TreeEnsureVisible(hwnd, s, item);
  TreeNotifyItems(hwnd, TVN_SELCHANGEDW, action, before, s.caret);
  return TRUE;
}


// Every child goes; the caret among them goes with them, to no other item.
void TreeDeleteChildren(HWND hwnd, TreeState& s, TreeItem* item) {
  const std::vector<TreeItem*> children = item->children;
  for (TreeItem* child : children)
    if (!child->doomed) TreeDelete(hwnd, s, child, false);
}

BOOL TreeExpand(HWND hwnd, TreeState& s, TreeItem* item, UINT code, UINT action) {
  const UINT what = code & 0x0F;
  const bool open = what == TVE_EXPAND || (what == TVE_TOGGLE && !(item->state & TVIS_EXPANDED));
  if (what != TVE_EXPAND && what != TVE_COLLAPSE && what != TVE_TOGGLE) return FALSE;
  const bool reset = !open && (code & TVE_COLLAPSERESET);
  if (open == ((item->state & TVIS_EXPANDED) != 0) && !reset) return TRUE;
  if (open && !TreeHasChildren(hwnd, item)) return FALSE;
  if (item->doomed) return FALSE;
  if (TreeNotifyItems(hwnd, TVN_ITEMEXPANDINGW, open ? TVE_EXPAND : TVE_COLLAPSE, nullptr, item) != 0) return FALSE;
  if (item->doomed) return FALSE;
  if (open) {
    item->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    // Nothing came: the item shows no button any more.
    if (item->children.empty()) {
      item->state &= ~TVIS_EXPANDED;
      if (item->childCount == I_CHILDRENCALLBACK) item->childCount = 0;
    }
  } else {
    item->state &= ~TVIS_EXPANDED;
    if (s.caret && s.caret != item && TreeUnder(s.caret, item)) TreeSelectCaret(hwnd, s, item, action);
    if (reset) {
      TreeDeleteChildren(hwnd, s, item);
      item->state &= ~TVIS_EXPANDEDONCE;
    }
  }
  if (s.observer) s.observer->Expanded(item, (item->state & TVIS_EXPANDED) != 0);
  TreeNotifyItems(hwnd, TVN_ITEMEXPANDEDW, open ? TVE_EXPAND : TVE_COLLAPSE, nullptr, item);
  return TRUE;
}

// The parent hears TVN_DELETEITEM for the item and each below it; then they
// leave the tree, freed when the outermost call into the control returns.
void TreeDelete(HWND hwnd, TreeState& s, TreeItem* item, bool moveCaret) {
  const std::vector<TreeItem*> subtree = TreeSubtree(item);
  // The caret deleted moves on, as Windows moves it: to the next sibling,
  // else the previous one, else the parent.
  TreeItem* successor = nullptr;
  if (moveCaret && s.caret && TreeUnder(s.caret, item)) {
    successor = TreeNextSibling(item) ? TreeNextSibling(item) : TreePrevSibling(item);
    if (!successor && item->parent && item->parent->parent) successor = item->parent;
  }
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    if ((*it)->doomed) continue;
    (*it)->doomed = true;
    TreeNotifyItems(hwnd, TVN_DELETEITEMW, TVC_UNKNOWN, *it, nullptr);
  }
  if (s.caret && TreeUnder(s.caret, item)) s.caret = nullptr;
  if (s.editing && TreeUnder(s.editing, item) && s.edit) ::DestroyWindow(s.edit);
  if (s.top && TreeUnder(s.top, item)) s.top = TreePrevShown(item) ? TreePrevShown(item) : TreeNextSibling(item);
  if (item->parent) TreeUnlink(s, item);
  for (TreeItem* gone : subtree) {
    if (s.tipItem == gone) TreeTipFollow(hwnd, s, nullptr);
    if (s.hot == gone) s.hot = nullptr;
    if (s.dropHilite == gone) s.dropHilite = nullptr;
    if (s.insertMark == gone) s.insertMark = nullptr;
    if (s.pressed == gone) s.pressed = nullptr;
    s.doomed.push_back(gone);
  }
  if (successor && !successor->doomed && !s.caret) TreeSelectCaret(hwnd, s, successor, TVC_UNKNOWN);
}

void TreeDeleteAll(HWND hwnd, TreeState& s) {
  TreeDeleteChildren(hwnd, s, &s.root);
  s.top = nullptr;
}

// ---- items: the records of TVM_GETITEM and TVM_SETITEM
BOOL TreeGetItem(HWND hwnd, TreeState& s, TVITEMW* tv) {
  TreeItem* item = tv ? TreeFind(s, tv->hItem) : nullptr;
  if (!item) return FALSE;
  if (tv->mask & TVIF_STATE) tv->state = item->state & tv->stateMask;
  if (tv->mask & TVIF_PARAM) tv->lParam = item->data;
  if (tv->mask & TVIF_IMAGE) tv->iImage = item->image;
  if (tv->mask & TVIF_SELECTEDIMAGE) tv->iSelectedImage = item->selectedImage;
  // Callbacks are answered by the parent, as the view asks them.
  if (tv->mask & TVIF_CHILDREN)
    tv->cChildren = item->childCount == I_CHILDRENCALLBACK ? (TreeHasChildren(hwnd, item) ? 1 : 0) : item->childCount;
  if ((tv->mask & TVIF_TEXT) && tv->pszText && tv->cchTextMax > 0) {
    const std::u16string text = TreeText(hwnd, item);
    const size_t n = std::min(text.size(), static_cast<size_t>(tv->cchTextMax - 1));
    std::copy_n(text.begin(), n, tv->pszText);
    tv->pszText[n] = u'\0';
  }
  return TRUE;
}

void TreeStateChanged(HWND hwnd, TreeItem* item, UINT before) {
  if (before == item->state) return;
  NMTVITEMCHANGE nm{};
  nm.uChanged = TVIF_STATE;
  nm.hItem = item->handle;
  nm.uStateNew = item->state;
  nm.uStateOld = before;
  nm.lParam = item->data;
  TreeNotify(hwnd, TVN_ITEMCHANGEDW, &nm.hdr);
}

BOOL TreeSetItem(HWND hwnd, TreeState& s, const TVITEMW* tv) {
  TreeItem* item = tv ? TreeFind(s, tv->hItem) : nullptr;
  if (!item) return FALSE;
  if (tv->mask & TVIF_TEXT) {
    item->textCallback = tv->pszText == LPSTR_TEXTCALLBACKW;
    item->text = tv->pszText && !item->textCallback ? std::u16string(tv->pszText) : std::u16string();
  }
  if (tv->mask & TVIF_PARAM) item->data = tv->lParam;
  if (tv->mask & TVIF_IMAGE) item->image = tv->iImage;
  if (tv->mask & TVIF_SELECTEDIMAGE) item->selectedImage = tv->iSelectedImage;
  if (tv->mask & TVIF_CHILDREN) item->childCount = tv->cChildren;
  if (tv->mask & TVIF_STATE) {
    const UINT before = item->state;
    // Selection and expansion go through their own rules; the rest is kept.
    const UINT mask = tv->stateMask & ~(TVIS_SELECTED | TVIS_EXPANDED);
    item->state = (item->state & ~mask) | (tv->state & mask);
    if ((mask & TVIS_DROPHILITED) && (item->state & TVIS_DROPHILITED)) s.dropHilite = item;
    if ((mask & TVIS_DROPHILITED) && !(item->state & TVIS_DROPHILITED) && s.dropHilite == item) s.dropHilite = nullptr;
    if ((tv->stateMask & TVIS_SELECTED) && ((tv->state & TVIS_SELECTED) != 0) != ((before & TVIS_SELECTED) != 0))
      item->state = (item->state & ~TVIS_SELECTED) | (tv->state & TVIS_SELECTED);
    if ((tv->stateMask & TVIS_EXPANDED) && ((tv->state & TVIS_EXPANDED) != 0) != ((before & TVIS_EXPANDED) != 0)) {
      item->state = (item->state & ~TVIS_EXPANDED) | (tv->state & TVIS_EXPANDED);
      if (s.observer) s.observer->Expanded(item, (item->state & TVIS_EXPANDED) != 0);
    }
    TreeStateChanged(hwnd, item, before);
  }
  TreeChanged(s, item);
  return TRUE;
}

HTREEITEM TreeInsertMessage(HWND hwnd, TreeState& s, const TVINSERTSTRUCTW* ins) {
  if (!ins) return nullptr;
  TreeItem* parent = TreeFind(s, ins->hParent ? ins->hParent : TVI_ROOT, true);
  if (!parent) return nullptr;
  TVITEMW tv = ins->item;
  if ((TreeStyle(hwnd) & TVS_CHECKBOXES) && !((tv.mask & TVIF_STATE) && (tv.stateMask & TVIS_STATEIMAGEMASK))) {
    tv.mask |= TVIF_STATE;
    tv.state = (tv.state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(1);
    tv.stateMask |= TVIS_STATEIMAGEMASK;
  }
  TreeItem* item = TreeInsert(s, parent, ins->hInsertAfter, tv);
  return TreeHandle(item);
}

// ---- navigation: TVM_GETNEXTITEM
HTREEITEM TreeNext(TreeState& s, UINT code, HTREEITEM from) {
  switch (code) {
    case TVGN_ROOT: return TreeHandle(TreeFirstChild(&s.root));
    case TVGN_CARET: return TreeHandle(s.caret);
    case TVGN_DROPHILITE: return TreeHandle(s.dropHilite);
    case TVGN_FIRSTVISIBLE: return TreeHandle(TreeTop(s));
    case TVGN_LASTVISIBLE: return TreeHandle(TreeLastShown(s));
    default: break;
  }
  TreeItem* item = TreeFind(s, from, code == TVGN_CHILD);
  if (!item) return nullptr;
  switch (code) {
    case TVGN_NEXT: return TreeHandle(TreeNextSibling(item));
    case TVGN_PREVIOUS: return TreeHandle(TreePrevSibling(item));
    case TVGN_PARENT: return item->parent && item->parent->parent ? item->parent->handle : nullptr;
    case TVGN_CHILD: return TreeHandle(TreeFirstChild(item));
    case TVGN_NEXTVISIBLE: return TreeIsShown(item) ? TreeHandle(TreeNextShown(item)) : nullptr;
    case TVGN_PREVIOUSVISIBLE: return TreeIsShown(item) ? TreeHandle(TreePrevShown(item)) : nullptr;
    default: return nullptr;
  }
}

BOOL TreeSelectMessage(HWND hwnd, TreeState& s, UINT code, HTREEITEM handle) {
  TreeItem* item = handle ? TreeFind(s, handle) : nullptr;
  if (handle && !item) return FALSE;
  switch (code) {
    case TVGN_CARET: return TreeSelectCaret(hwnd, s, item, TVC_UNKNOWN);
    case TVGN_DROPHILITE:
      if (s.dropHilite) s.dropHilite->state &= ~TVIS_DROPHILITED;
      TreeChanged(s, s.dropHilite);
      s.dropHilite = item;
      if (item) item->state |= TVIS_DROPHILITED;
      TreeChanged(s, item);
      return TRUE;
    case TVGN_FIRSTVISIBLE:
      if (!item || !TreeEnsureVisible(hwnd, s, item)) return FALSE;
      s.top = item;
      TreeScrolled(s);
      return TRUE;
    default: return FALSE;
  }
}

// ---- layout and hit tests
TreeItem* TreeItemAtRow(TreeState& s, int rows) {
  TreeItem* at = TreeTop(s);
  for (int i = 0; at && i < rows; ++i) at = TreeNextShown(at);
  return at;
}

UINT TreeHitParts(HWND hwnd, TreeState& s, TreeItem* item, int top, LONG x) {
  const TreeRowParts parts = TreeRowLayout(hwnd, s, item, top);
  if (x >= parts.button.left && x < parts.button.right && TreeShowsButton(hwnd, s, item)) return TVHT_ONITEMBUTTON;
  if (x < parts.stateImage.left) return TVHT_ONITEMINDENT;
  if (x < parts.stateImage.right) return TVHT_ONITEMSTATEICON;
  if (x < parts.image.right) return TVHT_ONITEMICON;
  if (x < parts.label.right) return TVHT_ONITEMLABEL;
  return TVHT_ONITEMRIGHT;
}

HTREEITEM TreeHitTest(HWND hwnd, TreeState& s, TVHITTESTINFO* info) {
  if (!info) return nullptr;
  RECT client{};
  ::GetClientRect(hwnd, &client);
  const POINT at = info->pt;
  info->hItem = nullptr;
  info->flags = 0;
  if (at.y < client.top) info->flags |= TVHT_ABOVE;
  if (at.y >= client.bottom) info->flags |= TVHT_BELOW;
  if (at.x < client.left) info->flags |= TVHT_TOLEFT;
  if (at.x >= client.right) info->flags |= TVHT_TORIGHT;
  if (info->flags) return nullptr;
  const int height = TreeRowHeight(hwnd, s);
  TreeItem* item = TreeItemAtRow(s, at.y / height);
  if (!item) {
    info->flags = TVHT_NOWHERE;
    return nullptr;
  }
  info->hItem = item->handle;
  info->flags = TreeHitParts(hwnd, s, item, at.y / height * height, at.x);
  return item->handle;
}

BOOL TreeItemRect(HWND hwnd, TreeState& s, RECT* rect, bool textOnly) {
  if (!rect) return FALSE;
  HTREEITEM handle = nullptr;
  std::memcpy(&handle, rect, sizeof handle);
  TreeItem* item = TreeFind(s, handle);
  int rows = 0;
  if (!item || !TreeRowsFromTop(s, item, TreeCount(s), &rows)) return FALSE;
  const TreeRowParts parts = TreeRowLayout(hwnd, s, item, rows * TreeRowHeight(hwnd, s));
  *rect = textOnly ? parts.label : parts.row;
  return TRUE;
}

void TreeMeasureFont(TreeState& s) {
  if (!s.measure) s.measure = ::CreateCompatibleDC(nullptr);
  ::SelectObject(s.measure, s.font ? static_cast<HGDIOBJ>(s.font) : ::GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICW tm{};
  if (::GetTextMetricsW(s.measure, &tm)) s.textHeight = tm.tmHeight;
}

COLORREF TreeSwapColor(COLORREF& slot, LPARAM value) {
  const COLORREF before = slot;
  slot = static_cast<COLORREF>(static_cast<uint32_t>(value));
  return before;
}

LRESULT TreeLookMessage(HWND hwnd, TreeState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case TVM_GETINDENT: return s.indent;
    case TVM_SETINDENT:
      s.indent = std::max(static_cast<int>(wParam), 4);
      TreeRelayout(s);
      return 0;
    case TVM_GETITEMHEIGHT: return TreeRowHeight(hwnd, s);
    case TVM_SETITEMHEIGHT: {
      const int before = TreeRowHeight(hwnd, s);
      const int height = static_cast<short>(wParam);
      // -1 goes back to the height of the font; an odd one rounds down.
      s.itemHeight = height < 0 ? 0 : (TreeStyle(hwnd) & TVS_NONEVENHEIGHT) ? height : height & ~1;
      TreeRelayout(s);
      return before;
    }
    case TVM_SETBKCOLOR: {
      const COLORREF before = TreeSwapColor(s.bkColor, lParam);
      TreeRelayout(s);
      return static_cast<LRESULT>(static_cast<uint32_t>(before));
    }
    case TVM_SETTEXTCOLOR: {
      const COLORREF before = TreeSwapColor(s.textColor, lParam);
      TreeRelayout(s);
      return static_cast<LRESULT>(static_cast<uint32_t>(before));
    }
    case TVM_SETINSERTMARKCOLOR: {
      const COLORREF before = TreeSwapColor(s.insertMarkColor, lParam);
      TreeRelayout(s);
      return static_cast<LRESULT>(static_cast<uint32_t>(before));
    }
    case TVM_GETBKCOLOR: return static_cast<LRESULT>(static_cast<uint32_t>(s.bkColor));
    case TVM_GETTEXTCOLOR: return static_cast<LRESULT>(static_cast<uint32_t>(s.textColor));
    case TVM_GETINSERTMARKCOLOR: return static_cast<LRESULT>(static_cast<uint32_t>(s.insertMarkColor));
    case TVM_SETINSERTMARK: {
      TreeItem* item = lParam ? TreeFind(s, reinterpret_cast<HTREEITEM>(lParam)) : nullptr;
      if (lParam && !item) return FALSE;
      s.insertMark = item;
      s.insertAfter = wParam != 0;
      TreeRelayout(s);
      return TRUE;
    }
    case TVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(wParam == TVSIL_STATE ? s.stateImages : wParam == TVSIL_NORMAL ? s.normalImages
                                                                                                       : nullptr);
    case TVM_SETIMAGELIST: {
      if (wParam != TVSIL_NORMAL && wParam != TVSIL_STATE) return 0;
      HIMAGELIST& slot = wParam == TVSIL_STATE ? s.stateImages : s.normalImages;
      HIMAGELIST before = slot;
      slot = reinterpret_cast<HIMAGELIST>(lParam);
      TreeRelayout(s);
      return reinterpret_cast<LRESULT>(before);
    }
    default: return 0;
  }
}

LRESULT TreeItemMessage(HWND hwnd, TreeState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto itemOf = [&s](LPARAM value) { return TreeFind(s, reinterpret_cast<HTREEITEM>(value)); };
  switch (msg) {
    case TVM_INSERTITEMW:
      return reinterpret_cast<LRESULT>(TreeInsertMessage(hwnd, s, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam)));
    case TVM_DELETEITEM: {
      if (reinterpret_cast<HTREEITEM>(lParam) == TVI_ROOT || lParam == 0) {
        TreeDeleteAll(hwnd, s);
        return TRUE;
      }
      TreeItem* item = itemOf(lParam);
      if (!item) return FALSE;
      TreeDelete(hwnd, s, item);
      return TRUE;
    }
    case TVM_EXPAND: {
      TreeItem* item = itemOf(lParam);
      return item ? TreeExpand(hwnd, s, item, static_cast<UINT>(wParam)) : FALSE;
    }
    case TVM_GETITEMRECT: return TreeItemRect(hwnd, s, reinterpret_cast<RECT*>(lParam), wParam != 0);
    case TVM_GETCOUNT: return TreeCount(s);
    case TVM_GETVISIBLECOUNT: return TreeFullRows(hwnd, s);
    case TVM_GETNEXTITEM:
      return reinterpret_cast<LRESULT>(TreeNext(s, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam)));
    case TVM_SELECTITEM:
      return TreeSelectMessage(hwnd, s, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam));
    case TVM_GETITEMW: return TreeGetItem(hwnd, s, reinterpret_cast<TVITEMW*>(lParam));
    case TVM_SETITEMW: return TreeSetItem(hwnd, s, reinterpret_cast<const TVITEMW*>(lParam));
    case TVM_GETITEMSTATE: {
      TreeItem* item = TreeFind(s, reinterpret_cast<HTREEITEM>(wParam));
      return item ? static_cast<LRESULT>(item->state & static_cast<UINT>(lParam)) : 0;
    }
    case TVM_HITTEST: return reinterpret_cast<LRESULT>(TreeHitTest(hwnd, s, reinterpret_cast<TVHITTESTINFO*>(lParam)));
    case TVM_ENSUREVISIBLE: {
      TreeItem* item = itemOf(lParam);
      return item ? TreeEnsureVisible(hwnd, s, item) : FALSE;
    }
    case TVM_SORTCHILDREN: {
      TreeItem* item = TreeFind(s, reinterpret_cast<HTREEITEM>(lParam), true);
      if (!item) return FALSE;
      TreeSortChildren(s, item, nullptr, 0, wParam != 0);
      return TRUE;
    }
    case TVM_SORTCHILDRENCB: {
      const auto* sort = reinterpret_cast<const TVSORTCB*>(lParam);
      TreeItem* item = sort ? TreeFind(s, sort->hParent ? sort->hParent : TVI_ROOT, true) : nullptr;
      if (!item || !sort->lpfnCompare) return FALSE;
      TreeSortChildren(s, item, sort->lpfnCompare, sort->lParam, wParam != 0);
      return TRUE;
    }
    case TVM_EDITLABELW: return reinterpret_cast<LRESULT>(TreeEditLabel(hwnd, s, itemOf(lParam)));
    case TVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(s.edit);
    case TVM_GETTOOLTIPS: return reinterpret_cast<LRESULT>(s.tips);
    case TVM_SETTOOLTIPS: {
      HWND before = s.tips;
      s.tipItem = nullptr;
      s.tips = reinterpret_cast<HWND>(wParam);
      return reinterpret_cast<LRESULT>(before);
    }
    case TVM_CREATEDRAGIMAGE: return reinterpret_cast<LRESULT>(TreeDragImage(hwnd, s, itemOf(lParam)));
    case TVM_ENDEDITLABELNOW:
      if (!s.edit) return FALSE;
      TreeEndEdit(hwnd, s, wParam != 0);
      return TRUE;
    default: return TreeLookMessage(hwnd, s, msg, wParam, lParam);
  }
}

bool TreeIsTreeMessage(UINT msg) { return msg >= TV_FIRST && msg < TV_FIRST + 0x100; }

LRESULT TreeWindowMessage(HWND hwnd, TreeState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      TreeMeasureFont(s);
      TreeTipsMake(hwnd, s);
      ControlViewCreated(hwnd, ControlKind::Tree);
      return 0;
    case WM_DESTROY:
      if (s.edit) TreeEndEdit(hwnd, s, true);
      TreeDeleteAll(hwnd, s);
      if (s.tips) ::DestroyWindow(s.tips);
      s.tips = nullptr;
      return 0;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (hdr && s.tips && hdr->hwndFrom == s.tips && hdr->code == TTN_GETDISPINFOW)
        return TreeTipText(hwnd, s, reinterpret_cast<NMTTDISPINFOW*>(lParam));
      break;
    }
    case WM_NCDESTROY:
      if (s.measure) ::DeleteDC(s.measure);
      s.measure = nullptr;
      break;
    case WM_SETFONT:
      s.font = reinterpret_cast<HFONT>(wParam);
      TreeMeasureFont(s);
      TreeRelayout(s);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      NMHDR hdr{};
      TreeNotify(hwnd, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, &hdr);
      TreeChanged(s, s.caret);
      return 0;
    }
    case WM_VSCROLL: TreeScrollLine(hwnd, s, LOWORD(wParam)); return 0;
    case WM_SIZE:
    case WM_ENABLE: TreeRelayout(s); break;
    default: break;
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    if (!plat::ui::SetWindowAttachment(hwnd, &kTreeViewKey, std::make_shared<TreeState>())) return FALSE;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  auto state = TreeOf(hwnd);
  if (!state) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  TreeBusy busy(state);
  TreeState& s = *state;
  if (TreeIsTreeMessage(msg)) return TreeItemMessage(hwnd, s, msg, wParam, lParam);
  if (TreeIsInput(msg)) return TreeInput(hwnd, s, msg, wParam, lParam);
  return TreeWindowMessage(hwnd, s, msg, wParam, lParam);
}

std::shared_ptr<TreeState> TreeOf(HWND hwnd) {
  return std::static_pointer_cast<TreeState>(plat::ui::GetWindowAttachment(hwnd, &kTreeViewKey));
}

int TreeStateImage(const TreeItem& item) { return static_cast<int>((item.state & TVIS_STATEIMAGEMASK) >> 12); }

bool TreeShowsButton(HWND hwnd, TreeState&, TreeItem* item) {
  const LONG_PTR style = TreeStyle(hwnd);
  if (!(style & TVS_HASBUTTONS) || !item || (item->depth == 0 && !(style & TVS_LINESATROOT))) return false;
  if (!item->children.empty() || item->childCount != I_CHILDRENCALLBACK) return TreeHasChildren(hwnd, item);
  auto s = TreeOf(hwnd);
  if (!s) return false;
  TreeBusy busy(s);
  return TreeHasChildren(hwnd, item);
}

std::u16string TreeShownText(HWND hwnd, TreeState&, TreeItem* item) {
  if (!item->textCallback) return item->text;
  auto s = TreeOf(hwnd);
  if (!s) return {};
  TreeBusy busy(s);
  return TreeText(hwnd, item);
}

int TreeShownImage(HWND hwnd, TreeState&, TreeItem* item) {
  const bool selected = (item->state & TVIS_SELECTED) != 0;
  const int image = selected ? item->selectedImage : item->image;
  auto s = TreeOf(hwnd);
  if (image != I_IMAGECALLBACK || !s) return image;
  TreeBusy busy(s);
  const TVITEMW answer = TreeAskDispInfo(hwnd, item, selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE, nullptr);
  return selected ? answer.iSelectedImage : answer.iImage;
}

int TreeRowHeight(HWND hwnd, const TreeState& s) {
  (void)hwnd;
  if (s.itemHeight > 0) return s.itemHeight;
  int cx = 0, cy = 0;
  if (s.normalImages) ImageList_GetIconSize(s.normalImages, &cx, &cy);
  int stateCy = 0;
  if (s.stateImages) ImageList_GetIconSize(s.stateImages, &cx, &stateCy);
  const int height = std::max({s.textHeight + 4, cy + 1, stateCy + 1, 16});
  return height & ~1;
}

int TreeLevelWidth(HWND hwnd, const TreeState& s) {
  return (TreeStyle(hwnd) & TVS_HASBUTTONS) ? std::max(s.indent, kTreeLeastButtonLevel) : s.indent;
}

TreeRowParts TreeRowLayout(HWND hwnd, TreeState& s, TreeItem* item, int top, bool measure) {
  const LONG_PTR style = TreeStyle(hwnd);
  TreeRowParts parts;
  RECT client{};
  ::GetClientRect(hwnd, &client);
  const int height = TreeRowHeight(hwnd, s);
  parts.row = RECT{client.left, top, client.right, top + height};
  const int levels = item->depth + ((style & TVS_LINESATROOT) ? 1 : 0);
  const int level = TreeLevelWidth(hwnd, s);
  LONG x = levels * level;
  parts.button = RECT{x - level, top, x, top + height};
  int stateWidth = 0;
  if (s.stateImages) {
    int cy = 0;
    ImageList_GetIconSize(s.stateImages, &stateWidth, &cy);
  } else if (style & TVS_CHECKBOXES) {
    stateWidth = kTreeStateImageWidth;
  }
  if (TreeStateImage(*item) == 0) stateWidth = 0;
  parts.stateImage = RECT{x, top, x + stateWidth, top + height};
  x += stateWidth;
  int imageWidth = 0;
  if (s.normalImages) {
    int cy = 0;
    ImageList_GetIconSize(s.normalImages, &imageWidth, &cy);
    imageWidth += 3;
  }
  parts.image = RECT{x, top, x + imageWidth, top + height};
  x += imageWidth;
  SIZE extent{};
  if (measure && s.measure) {
    const std::u16string text = TreeShownText(hwnd, s, item);
    ::GetTextExtentPoint32W(s.measure, text.c_str(), static_cast<int>(text.size()), &extent);
  }
  parts.label = RECT{x, top, x + extent.cx + 6, top + height};
  return parts;
}

void TreeViewScrolled(HWND hwnd, TreeItem* top) {
  if (auto s = TreeOf(hwnd); s && top && TreeIsShown(top)) s->top = top;
}

LRESULT TreeCustomDraw(HWND hwnd, DWORD stage, HDC dc, const RECT& rect, TreeItem* item, NMTVCUSTOMDRAW* record) {
  auto s = TreeOf(hwnd);
  if (!s) return CDRF_DODEFAULT;
  TreeBusy busy(s);
  NMTVCUSTOMDRAW local{};
  NMTVCUSTOMDRAW& nm = record ? *record : local;
  nm.nmcd.dwDrawStage = stage;
  nm.nmcd.hdc = dc;
  nm.nmcd.rc = rect;
  if (item) {
    nm.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(item->handle);
    nm.nmcd.lItemlParam = item->data;
    nm.nmcd.uItemState = ((item->state & TVIS_SELECTED) ? CDIS_SELECTED : 0) |
                         (item == s->caret && ::GetFocus() == hwnd ? CDIS_FOCUS : 0);
    nm.iLevel = item->depth;
  }
  return TreeNotify(hwnd, NM_CUSTOMDRAW, &nm.nmcd.hdr);
}

bool TreeMoveCaretQuietly(HWND hwnd, HTREEITEM handle) {
  auto s = TreeOf(hwnd);
  TreeItem* item = s ? TreeFind(*s, handle) : nullptr;
  if (!item) return false;
  TreeBusy busy(s);
  TreeItem* before = s->caret;
  s->caret = item;
  TreeChanged(*s, before);
  TreeChanged(*s, item);
  TreeEnsureVisible(hwnd, *s, item);
  return true;
}

bool TreeSetItemLook(HWND hwnd, HTREEITEM handle, COLORREF text, COLORREF back, HFONT font) {
  auto s = TreeOf(hwnd);
  TreeItem* item = s ? TreeFind(*s, handle) : nullptr;
  if (!item) return false;
  item->lookText = text;
  item->lookBack = back;
  item->lookFont = font;
  TreeChanged(*s, item);
  return true;
}

void RegisterTreeViewClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = TreeProc;
    wc.lpszClassName = WC_TREEVIEWW;
    RegisterClassW(&wc);
  });
}

namespace {
const bool kTreeViewClassRegistered = (RegisterTreeViewClass(), true);
}  // namespace

}  // namespace plat::ui::controls
