// The tree view's user input (TreeControl.h): clicks, drags and keys, the
// check boxes, the in-place label edit, the drag image and the info tips.
// The window procedure and the messages are in TreeControl.cpp.
#include <algorithm>
#include <cstring>

#include "controls/TreeControl.h"
#include "ui/AfxCtrls.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "win32/Shell.h"

namespace plat::ui::controls {

namespace {
// Its address is the key under which the edit's earlier window procedure is attached; the value is
// never read.
const char kTreeEditKey = 0;
// How far the pointer moves with a button held before it drags (SM_CXDRAG).
const LONG kTreeDragDistance = 4;
}  // namespace

// ---- check boxes
void TreeToggleCheck(HWND hwnd, TreeState& s, TreeItem* item) {
  if (!(TreeStyle(hwnd) & TVS_CHECKBOXES) || !item) return;
  const UINT before = item->state;
  const int image = TreeStateImage(*item);
  item->state = (item->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2);
  TreeChanged(s, item);
  TreeStateChanged(hwnd, item, before);
}

// ---- the in-place label edit
namespace {
// Subclass procedure of the label edit. It catches the keys and the focus loss that finish an edit
// and passes the rest to the procedure the edit had before, or to DefWindowProcW while none is
// attached.
LRESULT CALLBACK TreeEditProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto previous = std::static_pointer_cast<WNDPROC>(plat::ui::GetWindowAttachment(edit, &kTreeEditKey));
  const WNDPROC base = previous ? *previous : ::DefWindowProcW;
  HWND tree = ::GetParent(edit);
  switch (msg) {
    // Without DLGC_WANTALLKEYS a dialog would take Enter and Escape for its default and cancel
    // buttons, and the case below would not see them.
    case WM_GETDLGCODE: return ::CallWindowProcW(base, edit, msg, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
      // Enter keeps the text and Escape cancels. TreeEndEdit destroys this very window, so the key
      // must not be passed on to the base procedure afterwards.
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        if (auto s = TreeOf(tree)) {
          TreeBusy busy(s);
          TreeEndEdit(tree, *s, wParam == VK_ESCAPE);
        }
        return 0;
      }
      break;
    case WM_KILLFOCUS: {
      const LRESULT answer = ::CallWindowProcW(base, edit, msg, wParam, lParam);
      // The test against s->edit stops a second ending. TreeEndEdit clears that field before it
      // moves the focus or destroys the window, so the WM_KILLFOCUS it causes itself falls through
      // here. A real loss of focus keeps the text.
      if (auto s = TreeOf(tree); s && s->edit == edit) {
        TreeBusy busy(s);
        TreeEndEdit(tree, *s, false);
      }
      return answer;
    }
    default: break;
  }
  return ::CallWindowProcW(base, edit, msg, wParam, lParam);
}
}  // namespace

// Ends the edit whether it is cancelled or kept; with no edit open it does nothing. The text is
// read while the window still exists, the parent is asked, and the window is destroyed last.
void TreeEndEdit(HWND hwnd, TreeState& s, bool cancel) {
  HWND edit = s.edit;
  TreeItem* item = s.editing;
  if (!edit) return;
  // Both fields are cleared before any call that can come back in, such as the notification,
  // SetFocus or DestroyWindow. Otherwise the edit's WM_KILLFOCUS would end the same edit again.
  s.edit = nullptr;
  s.editing = nullptr;
  std::u16string text = ControlText(edit);
  if (item && !item->doomed) {
    NMTVDISPINFOW nm{};
    nm.item = TreeRecord(item);
    nm.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
    // A null text tells the parent that the edit was cancelled.
    nm.item.pszText = cancel ? nullptr : text.data();
    nm.item.cchTextMax = static_cast<int>(text.size()) + 1;
    const bool keep = TreeNotify(hwnd, TVN_ENDLABELEDITW, &nm.hdr) != 0;
    // The parent may delete the item while it handles the notification, so doomed is tested again
    // before the item is written to. A parent that answers 0 rejects the new label.
    if (keep && !cancel && !item->doomed) {
      item->text = text;
      item->textCallback = false;
      TreeChanged(s, item);
    }
  }
  // Focus goes back to the tree only if the edit still has it; when the edit ends because the user
  // moved elsewhere, the focus stays there.
  if (::GetFocus() == edit) ::SetFocus(hwnd);
  ::DestroyWindow(edit);
}

// The edit exists (TVM_GETEDITCONTROL) while the parent is asked
// TVN_BEGINLABELEDIT, so it can give the edit another text; it shows when
// the parent lets it.
HWND TreeEditLabel(HWND hwnd, TreeState& s, TreeItem* item) {
  // An edit already open is finished first and its text offered to the parent, since the state has
  // room for one edit only.
  if (s.edit) TreeEndEdit(hwnd, s, false);
  // The item has to be scrolled into view before its rectangle is measured. Doing so can run the
  // parent's code, hence the doomed test after it.
  if (!item || !TreeEnsureVisible(hwnd, s, item) || item->doomed) return nullptr;
  RECT rect{};
  // TreeItemRect reads the item handle from the start of the rectangle, as TVM_GETITEMRECT does.
  std::memcpy(&rect, &item->handle, sizeof item->handle);
  if (!TreeItemRect(hwnd, s, &rect, true)) return nullptr;
  RECT client{};
  ::GetClientRect(hwnd, &client);
  // The edit reaches past the label so a longer name fits while typing.
  const int right = std::min<int>(client.right, std::max<int>(rect.right + 40, rect.left + 120));
  const std::u16string text = TreeText(hwnd, item);
  HWND edit = ::CreateWindowExW(0, u"EDIT", text.c_str(), WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, rect.left, rect.top,
                                right - rect.left, rect.bottom - rect.top, hwnd, nullptr, nullptr, nullptr);
  if (!edit) return nullptr;
  if (s.font) ::SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), FALSE);
  // The earlier procedure is kept as an attachment of the edit window, where TreeEditProc looks it
  // up for each message.
  auto previous = std::make_shared<WNDPROC>(
      reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TreeEditProc))));
  plat::ui::SetWindowAttachment(edit, &kTreeEditKey, previous);
  s.edit = edit;
  s.editing = item;
  NMTVDISPINFOW nm{};
  nm.item = TreeRecord(item);
  nm.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  // The parent gets a copy of the text, so writing into the buffer leaves the original string
  // alone.
  std::u16string shown = text;
  nm.item.pszText = shown.data();
  nm.item.cchTextMax = static_cast<int>(shown.size()) + 1;
  // A nonzero answer forbids the edit. The handler may also have deleted the item or ended this
  // edit itself, so the state is reset only if it still names this window, and the window is
  // destroyed only if it still exists.
  if (TreeNotify(hwnd, TVN_BEGINLABELEDITW, &nm.hdr) != 0 || item->doomed || s.edit != edit) {
    if (s.edit == edit) s.edit = nullptr, s.editing = nullptr;
    if (::IsWindow(edit)) ::DestroyWindow(edit);
    return nullptr;
  }
  ::ShowWindow(edit, SW_SHOW);
  ::SendMessageW(edit, EM_SETSEL, 0, -1);
  ::SetFocus(edit);
  return edit;
}

// ---- the drag image: the item's image and label on white, white masked
HIMAGELIST TreeDragImage(HWND hwnd, TreeState& s, TreeItem* item) {
  if (!item) return nullptr;
  const TreeRowParts parts = TreeRowLayout(hwnd, s, item, 0);
  const int width = parts.label.right - parts.image.left, height = parts.row.bottom - parts.row.top;
  HIMAGELIST list = ImageList_Create(std::max(width, 1), std::max(height, 1), ILC_COLOR32 | ILC_MASK, 1, 0);
  BITMAPINFO bmi{};
  // The negative height makes the bitmap top-down, with row 0 at the top.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC dc = ::CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bitmap = ::CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Either creation may have failed alone, so each one that succeeded is released separately.
  if (!list || !bitmap) {
    if (bitmap) ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    if (list) ImageList_Destroy(list);
    return nullptr;
  }
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  RECT all{0, 0, width, height};
  HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
  ::FillRect(dc, &all, white);
  ::DeleteObject(white);
  const int image = TreeShownImage(hwnd, s, item);
  if (s.normalImages && image >= 0) {
    HICON icon = ImageList_GetIcon(s.normalImages, image, ILD_TRANSPARENT);
    if (icon) ::DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    if (icon) ::DestroyIcon(icon);
  }
  ::SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : ::GetStockObject(DEFAULT_GUI_FONT));
  RECT label{parts.label.left - parts.image.left + 2, 0, width, height};
  const std::u16string text = TreeShownText(hwnd, s, item);
  ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &label, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  ::SelectObject(dc, old);
  // The same bitmap serves as picture and mask: white pixels turn into the mask's transparent
  // ones. The list makes its own copy, so the bitmap can be deleted right after.
  ImageList_Add(list, bitmap, bitmap);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  return list;
}

// ---- info tips: one tool over the item under the pointer, its text the
// parent's answer to TVN_GETINFOTIP
TOOLINFOW TreeTipTool(HWND hwnd, TreeItem* item) {
  TOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = hwnd;
  tool.uId = reinterpret_cast<UINT_PTR>(item->handle);
  tool.lpszText = LPSTR_TEXTCALLBACKW;
  return tool;
}

// Keeps one tool registered at most: the old item's tool goes before the new one is added. While
// the pointer stays on the same item nothing is sent. A null item only removes the tool.
void TreeTipFollow(HWND hwnd, TreeState& s, TreeItem* item) {
  if (!s.tips || item == s.tipItem) return;
  if (s.tipItem) {
    TOOLINFOW old = TreeTipTool(hwnd, s.tipItem);
    ::SendMessageW(s.tips, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&old));
  }
  s.tipItem = item;
  if (!item) return;
  TOOLINFOW tool = TreeTipTool(hwnd, item);
  // The handle goes in where TreeItemRect expects it and is overwritten by the item's rectangle,
  // which becomes the tool's area.
  std::memcpy(&tool.rect, &item->handle, sizeof item->handle);
  if (!TreeItemRect(hwnd, s, &tool.rect, false)) return;
  ::SendMessageW(s.tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TreeTipRelay(HWND hwnd, TreeState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!s.tips) return;
  // On a move the tool is switched before the event is relayed, so the tooltip compares the
  // pointer with the area of the item now under it.
  if (msg == WM_MOUSEMOVE) {
    TVHITTESTINFO hit{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, nullptr};
    TreeHitTest(hwnd, s, &hit);
    TreeTipFollow(hwnd, s, (hit.flags & TVHT_ONITEM) ? TreeFind(s, hit.hItem) : nullptr);
  }
  MSG relayed{};
  relayed.hwnd = hwnd;
  relayed.message = msg;
  relayed.wParam = wParam;
  relayed.lParam = lParam;
  ::SendMessageW(s.tips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

// Answers the tooltip's request for text. If the parent leaves the buffer untouched the text is
// empty, and a tooltip with empty text does not show.
LRESULT TreeTipText(HWND hwnd, TreeState& s, NMTTDISPINFOW* info) {
  TreeItem* item = TreeFind(s, reinterpret_cast<HTREEITEM>(info->hdr.idFrom));
  if (!item) return 0;
  std::u16string buffer(1024, u'\0');
  NMTVGETINFOTIPW nm{};
  nm.pszText = buffer.data();
  nm.cchTextMax = static_cast<int>(buffer.size());
  nm.hItem = item->handle;
  nm.lParam = item->data;
  TreeNotify(hwnd, TVN_GETINFOTIPW, &nm.hdr);
  // The parent may fill the buffer or point pszText at a string of its own. Either way the text is
  // copied into the state, because the tooltip uses the pointer after this function and its local
  // buffer are gone.
  s.tipText = nm.pszText ? std::u16string(nm.pszText) : std::u16string();
  info->lpszText = s.tipText.data();
  return 0;
}

void TreeTipsMake(HWND hwnd, TreeState& s) {
  const LONG_PTR style = TreeStyle(hwnd);
  // Tips need TVS_INFOTIP and the absence of TVS_NOTOOLTIPS. Otherwise s.tips is not set here, and
  // the other tip functions return early while it is null.
  if (!(style & TVS_INFOTIP) || (style & TVS_NOTOOLTIPS)) return;
  s.tips = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
}

// ---- the user's input
void TreePress(HWND hwnd, TreeState& s, LPARAM lParam, bool right) {
  ::SetFocus(hwnd);
  TVHITTESTINFO hit{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, nullptr};
  TreeHitTest(hwnd, s, &hit);
  TreeItem* item = TreeFind(s, hit.hItem);
  // The press is forgotten first, so a click on empty space or on an expand button leaves nothing
  // for a later move or release to act on.
  s.pressed = nullptr;
  if (!item) return;
  if (!right && (hit.flags & TVHT_ONITEMBUTTON)) {
    TreeExpand(hwnd, s, item, TVE_TOGGLE, TVC_BYMOUSE);
    return;
  }
  // With TVS_FULLROWSELECT any part of the row counts, including the space beside the label;
  // without it the pointer has to be on the item's icon, label or state icon.
  const bool onRow = (hit.flags & TVHT_ONITEM) || ((TreeStyle(hwnd) & TVS_FULLROWSELECT) && hit.flags);
  if (!onRow) return;
  s.pressed = item;
  s.pressedAt = hit.pt;
  s.pressedRight = right;
  // The left button moves the caret at once. A press on the check box does not, since its toggle
  // waits for the release; the right button leaves the caret where it is.
  if (!right && !(hit.flags & TVHT_ONITEMSTATEICON)) TreeSelectCaret(hwnd, s, item, TVC_BYMOUSE);
}

// Completes what TreePress recorded. A release without a matching press, with the other button, or
// after a drag has begun sends no click.
void TreeRelease(HWND hwnd, TreeState& s, LPARAM lParam, bool right) {
  TreeItem* item = s.pressed;
  s.pressed = nullptr;
  if (!item || s.pressedRight != right) return;
  NMHDR hdr{};
  const LRESULT answer = TreeNotify(hwnd, right ? NM_RCLICK : NM_CLICK, &hdr);
  // The parent may have deleted the item while handling the click, and a nonzero answer means it
  // wants no further processing.
  if (item->doomed || answer != 0) return;
  TVHITTESTINFO hit{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, nullptr};
  if (right) {
    POINT screen = hit.pt;
    ::ClientToScreen(hwnd, &screen);
    ::SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(screen.x, screen.y));
    return;
  }
  // The box toggles only if the button comes up on the state icon of the same item it went down
  // on.
  if (TreeHitTest(hwnd, s, &hit) == item->handle && (hit.flags & TVHT_ONITEMSTATEICON)) TreeToggleCheck(hwnd, s, item);
}

// TVS_TRACKSELECT: the item under the pointer is hot.
void TreeTrack(HWND hwnd, TreeState& s, LPARAM lParam) {
  if (!(TreeStyle(hwnd) & TVS_TRACKSELECT)) return;
  TVHITTESTINFO hit{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, nullptr};
  TreeHitTest(hwnd, s, &hit);
  TreeItem* hot = (hit.flags & TVHT_ONITEM) ? TreeFind(s, hit.hItem) : nullptr;
  if (hot == s.hot) return;
  // The old hot item and the new one both need repainting. Either may be null, when the pointer
  // comes from or goes to empty space, so TreeChanged is called with null as well.
  TreeChanged(s, s.hot);
  s.hot = hot;
  TreeChanged(s, hot);
}

void TreeMove(HWND hwnd, TreeState& s, LPARAM lParam) {
  TreeTrack(hwnd, s, lParam);
  TreeItem* item = s.pressed;
  if (!item) return;
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // Both distances must stay under 4 for the press to remain a click: a move by 3 and 3 is
  // ignored, a move by 4 in one direction starts a drag.
  if (std::abs(at.x - s.pressedAt.x) < kTreeDragDistance && std::abs(at.y - s.pressedAt.y) < kTreeDragDistance) return;
  // Cleared before the parent is told, so one press starts one drag at most and the release that
  // follows is not taken for a click. The notification carries the point of the press, not the
  // current one.
  s.pressed = nullptr;
  if (TreeStyle(hwnd) & TVS_DISABLEDRAGDROP) return;
  TreeNotifyItems(hwnd, s.pressedRight ? TVN_BEGINRDRAGW : TVN_BEGINDRAGW, TVC_UNKNOWN, nullptr, item, s.pressedAt);
}

void TreeDoubleClick(HWND hwnd, TreeState& s, LPARAM lParam) {
  TVHITTESTINFO hit{{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, 0, nullptr};
  TreeItem* item = TreeFind(s, TreeHitTest(hwnd, s, &hit));
  // The second press of a quick pair arrives as a double click instead of a button-down, so the
  // expand button has to toggle here too, or fast clicking would lose that press.
  if (item && (hit.flags & TVHT_ONITEMBUTTON)) {
    TreeExpand(hwnd, s, item, TVE_TOGGLE, TVC_BYMOUSE);
    return;
  }
  NMHDR hdr{};
  if (TreeNotify(hwnd, NM_DBLCLK, &hdr) != 0 || !item || item->doomed) return;
  // The parent's nonzero answer stops this default toggle, and so does a double click outside the
  // icon and the label.
  if (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) TreeExpand(hwnd, s, item, TVE_TOGGLE, TVC_BYMOUSE);
}

void TreeExpandAll(HWND hwnd, TreeState& s, TreeItem* item) {
  std::vector<TreeItem*> todo{item};
  while (!todo.empty()) {
    TreeItem* at = todo.back();
    todo.pop_back();
    if (at->doomed) continue;
    TreeExpand(hwnd, s, at, TVE_EXPAND, TVC_BYKEYBOARD);
    // The children are read after the expansion, so those added while it ran are visited as well.
    // Items deleted in the meantime are skipped by the doomed test when their turn comes.
    for (TreeItem* child : at->children) todo.push_back(child);
  }
}

// Where a caret key takes the caret; null for keys that do something else.
TreeItem* TreeKeyTarget(HWND hwnd, TreeState& s, TreeItem* caret, WPARAM key) {
  // A page is one row less than fits, so one row stays in view as context: 10 full rows give a
  // step of 9. The lower limit of 1 keeps the page keys moving in a very low window.
  const int page = std::max(TreeFullRows(hwnd, s) - 1, 1);
  switch (key) {
    case VK_UP: return caret ? TreePrevShown(caret) : nullptr;
    case VK_DOWN: return caret ? TreeNextShown(caret) : TreeFirstChild(&s.root);
    case VK_HOME: return TreeFirstChild(&s.root);
    case VK_END: return TreeLastShown(s);
    case VK_PRIOR:
    case VK_NEXT: {
      TreeItem* at = caret ? caret : TreeFirstChild(&s.root);
      for (int i = 0; at && i < page; ++i) {
        TreeItem* next = key == VK_PRIOR ? TreePrevShown(at) : TreeNextShown(at);
        // Near either end the step is cut short, and the caret lands on the first or last shown
        // item.
        if (!next) break;
        at = next;
      }
      return at;
    }
    case VK_LEFT:
      if (!caret || (caret->state & TVIS_EXPANDED)) return nullptr;
      // Top-level items have the hidden root as their parent, recognisable by having no parent
      // itself. The caret must not go there, so Left on a collapsed top-level item gives null.
      return caret->parent && caret->parent->parent ? caret->parent : nullptr;
    case VK_RIGHT:
      if (!caret || !(caret->state & TVIS_EXPANDED)) return nullptr;
      return TreeFirstChild(caret);
    default: return nullptr;
  }
}

void TreeKey(HWND hwnd, TreeState& s, WPARAM key) {
  NMTVKEYDOWN nm{};
  nm.wVKey = static_cast<WORD>(key);
  TreeNotify(hwnd, TVN_KEYDOWN, &nm.hdr);
  // The caret is read after TVN_KEYDOWN, because the parent's handler may have moved it or deleted
  // its item.
  TreeItem* caret = s.caret && !s.caret->doomed ? s.caret : nullptr;
  switch (key) {
    case VK_SPACE: TreeToggleCheck(hwnd, s, caret); return;
    case VK_RETURN: {
      NMHDR hdr{};
      TreeNotify(hwnd, NM_RETURN, &hdr);
      return;
    }
    case VK_ADD: if (caret) TreeExpand(hwnd, s, caret, TVE_EXPAND, TVC_BYKEYBOARD); return;
    case VK_SUBTRACT: if (caret) TreeExpand(hwnd, s, caret, TVE_COLLAPSE, TVC_BYKEYBOARD); return;
    case VK_MULTIPLY: if (caret) TreeExpandAll(hwnd, s, caret); return;
    case VK_LEFT:
      // Left closes an open item first; only on a closed one does it break out and let
      // TreeKeyTarget go to the parent. Right mirrors this: it opens a closed item, and on an open
      // one goes to the first child.
      if (caret && (caret->state & TVIS_EXPANDED)) {
        TreeExpand(hwnd, s, caret, TVE_COLLAPSE, TVC_BYKEYBOARD);
        return;
      }
      break;
    case VK_RIGHT:
      if (caret && !(caret->state & TVIS_EXPANDED)) {
        TreeExpand(hwnd, s, caret, TVE_EXPAND, TVC_BYKEYBOARD);
        return;
      }
      break;
    default: break;
  }
  if (TreeItem* to = TreeKeyTarget(hwnd, s, caret, key)) TreeSelectCaret(hwnd, s, to, TVC_BYKEYBOARD);
}

// A typed character takes the caret to the next shown item whose text
// begins with it, without regard to case.
void TreeTypeAhead(HWND hwnd, TreeState& s, char16_t c) {
  if (c < 0x20) return;
  const CString prefix(std::u16string(1, c).c_str());
  // With no caret the search starts behind the last shown item, so it wraps at once and the first
  // item is tested first.
  TreeItem* start = s.caret ? s.caret : TreeLastShown(s);
  for (TreeItem* at = start ? TreeNextShown(start) : nullptr;; at = TreeNextShown(at)) {
    // Past the end the search continues from the top. With Alpha, Beta, apple and the caret on
    // Alpha, typing a reaches apple; typing it again wraps round to Alpha.
    if (!at) at = TreeFirstChild(&s.root);
    if (!at) return;
    const CString text(TreeText(hwnd, at).c_str());
    if (text.Left(1).CompareNoCase(prefix) == 0) {
      TreeSelectCaret(hwnd, s, at, TVC_BYKEYBOARD);
      return;
    }
    // The starting item is tested last, after which the full circle has been made without a match.
    if (at == start) return;
  }
}

LRESULT TreeInput(HWND hwnd, TreeState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Tooltips follow the mouse's moves and buttons; keys and the wheel are of no use to them. The
  // relay comes first, before the handlers below can change the tree.
  if (msg != WM_KEYDOWN && msg != WM_CHAR && msg != WM_MOUSEWHEEL) TreeTipRelay(hwnd, s, msg, wParam, lParam);
  switch (msg) {
    case WM_LBUTTONDOWN: TreePress(hwnd, s, lParam, false); return 0;
    case WM_RBUTTONDOWN: TreePress(hwnd, s, lParam, true); return 0;
    case WM_LBUTTONUP: TreeRelease(hwnd, s, lParam, false); return 0;
    case WM_RBUTTONUP: TreeRelease(hwnd, s, lParam, true); return 0;
    case WM_LBUTTONDBLCLK: TreeDoubleClick(hwnd, s, lParam); return 0;
    case WM_MOUSEMOVE: TreeMove(hwnd, s, lParam); return 0;
    case WM_KEYDOWN: TreeKey(hwnd, s, wParam); return 0;
    case WM_CHAR: TreeTypeAhead(hwnd, s, static_cast<char16_t>(wParam)); return 0;
    case WM_MOUSEWHEEL: {
      // The high word is signed, positive when the wheel turns away from the user. 240 gives 2
      // notches and moves the top row up 6 items; -120 gives -1 and moves it down 3.
      const int notches = static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA;
      TreeItem* top = TreeTop(s);
      for (int i = 0; top && i < std::abs(notches) * 3; ++i) {
        TreeItem* next = notches > 0 ? TreePrevShown(top) : TreeNextShown(top);
        // At the first or last shown item the walk stops and keeps the item reached so far.
        if (!next) break;
        top = next;
      }
      s.top = top;
      TreeScrolled(s);
      return 0;
    }
    default: return 0;
  }
}

// The list matches the cases of TreeInput, which answers 0 to anything it does not know; a message
// added to one has to be added to the other.
bool TreeIsInput(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_MOUSEWHEEL: return true;
    default: return false;
  }
}

}  // namespace plat::ui::controls
