// The "LISTBOX" window class: its items (ListItems.cpp) and their
// selection, single, multiple (LBS_MULTIPLESEL: each click toggles) or
// extended (LBS_EXTENDEDSEL: Shift a range, Ctrl one more), its top index
// and item heights, what the mouse, the caret keys and typed characters do,
// and its notifications (LBN_SELCHANGE and LBN_DBLCLK from the user's input
// only, with LBS_NOTIFY). Owner-drawn items are drawn by the owner
// (WM_DRAWITEM) where the list paints; a check list toggles its checks.
// Its widget shows it and takes no input of its own.
#include <algorithm>
#include <mutex>
#include <numeric>

#include "controls/ListControls.h"
#include "gdi/WindowPaint.h"
#include "ui/AfxCtrls.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"

namespace plat::ui::controls {
namespace {

// Runs the list box from its window messages: ListBoxProc fetches the ListState attached to the
// window, derives a ListKind from the style bits, and passes LB_ messages to ListBoxItemMessage
// and mouse and keyboard input to ListBoxInput. Selection lives in the items' selected flags, with
// the caret, the anchor of a Shift range and the top index beside them. Changes to items and
// selection are reported through ControlViewChanged so that the view follows. The state is
// attached in WM_NCCREATE and the item height set in WM_CREATE, before the view is created.
const char16_t kListBoxClass[] = u"LISTBOX";
// The attachment is looked up by this variable's address; its value is never read.
const char kListBoxKey = 0;

LONG_PTR ListBoxStyle(HWND hwnd) { return ::GetWindowLongPtrW(hwnd, GWL_STYLE); }
bool ListBoxMulti(HWND hwnd) { return (ListBoxStyle(hwnd) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// A list without LBS_NOTIFY drops the code silently; check changes do not pass through here and
// reach the parent regardless.
void ListBoxNotify(HWND hwnd, WORD code) {
  if (ListBoxStyle(hwnd) & LBS_NOTIFY) NotifyControlParent(hwnd, code);
}

// Only a variable owner-drawn list has a height for each item. Other lists, and an index that is
// not valid, get the common height.
UINT ListBoxHeightOf(const ListState& s, const ListKind& kind, int index) {
  return kind.ownerVariable && ListValid(s, index) ? s.items[static_cast<size_t>(index)].height : s.itemHeight;
}

// How many items fit from the top index on.
int ListBoxVisibleCount(HWND hwnd, const ListState& s, const ListKind& kind) {
  const RECT area = ListItemsArea(hwnd);
  LONG y = area.top;
  int count = 0;
  // An item counts as soon as its top lies above the bottom edge: in an area 50 high with items of
  // 20 the tops 0, 20 and 40 give 3. Near the end of the list only the remaining items count.
  for (int i = s.top; i < ListCount(s) && y < area.bottom; ++i, ++count) y += static_cast<LONG>(ListBoxHeightOf(s, kind, i));
  // At least 1, even for an empty list or an area with no height, so callers can step by the
  // result.
  return std::max(count, 1);
}

bool ListBoxItemRect(HWND hwnd, const ListState& s, const ListKind& kind, int index, RECT* rect) {
  // A failed call leaves *rect untouched.
  if (!ListValid(s, index)) return false;
  const RECT area = ListItemsArea(hwnd);
  LONG y = area.top;
  // The rectangle is not clipped to the area. An item above the top index gets a position above
  // it: with top 3, index 1 and heights of 20 it starts 40 above the area's top.
  if (index >= s.top)
    for (int i = s.top; i < index; ++i) y += static_cast<LONG>(ListBoxHeightOf(s, kind, i));
  else
    for (int i = index; i < s.top; ++i) y -= static_cast<LONG>(ListBoxHeightOf(s, kind, i));
  *rect = RECT{area.left, y, area.right, y + static_cast<LONG>(ListBoxHeightOf(s, kind, index))};
  return true;
}

// LB_ITEMFROMPOINT's answer: the item and, in the high word, 1 when the
// point is outside every item (the nearest one given).
LRESULT ListBoxItemFromPoint(HWND hwnd, const ListState& s, const ListKind& kind, POINT at) {
  const RECT area = ListItemsArea(hwnd);
  // An empty list answers item 0, which does not exist, so a caller that goes on to use the index
  // must test the count first, as ListBoxClick does.
  if (ListCount(s) == 0) return MAKELPARAM(0, 1);
  bool outside = at.x < area.left || at.x >= area.right || at.y < area.top;
  LONG y = area.top;
  int i = s.top;
  // Walks down from the top index adding heights. With top 2, heights of 20 and a point 45 below
  // the area's top, the bottoms 20 and 40 are passed and 60 is not, so the item is 4.
  for (; i < ListCount(s); ++i) {
    const LONG next = y + static_cast<LONG>(ListBoxHeightOf(s, kind, i));
    if (at.y < next) break;
    y = next;
  }
  if (i >= ListCount(s)) {
    i = ListCount(s) - 1;
    outside = true;
  }
  return MAKELPARAM(static_cast<WORD>(std::max(at.y < area.top ? s.top : i, 0)), outside ? 1 : 0);
}

// The top index that shows the item whole.
void ListBoxShow(HWND hwnd, ListState& s, const ListKind& kind, int index) {
  if (!ListValid(s, index)) return;
  // An item above the top becomes the top. For one below, the top moves down one item at a time
  // and the visible count is taken again, since heights may differ; reaching the item itself ends
  // the loop even when it is taller than the area.
  if (index < s.top) s.top = index;
  while (index >= s.top + ListBoxVisibleCount(hwnd, s, kind) && s.top < index) ++s.top;
}

// An index that is not valid, such as -1, clears the whole selection. The caret and anchor are
// left to the caller.
void ListBoxSelectOnly(ListState& s, int index) {
  for (ListItem& item : s.items) item.selected = false;
  if (ListValid(s, index)) s.items[static_cast<size_t>(index)].selected = true;
}

std::vector<bool> ListBoxSelection(const ListState& s) {
  std::vector<bool> selected;
  for (const ListItem& item : s.items) selected.push_back(item.selected);
  return selected;
}

// Guards what the user does; the LB_ selection messages do not ask it, so a program can still
// select a disabled item.
bool ListBoxItemEnabled(const ListState& s, int index) {
  return ListValid(s, index) && s.items[static_cast<size_t>(index)].enabled;
}

// What the user's click or key does to the selection: a new caret, and
// with toggle and range the multiple kinds' rules. True when the selection
// or caret changed.
bool ListBoxUserSelect(HWND hwnd, ListState& s, const ListKind& kind, int index, bool toggle, bool range) {
  // A disabled item refuses the whole action, so the caret and anchor stay where they were.
  if (!ListBoxItemEnabled(s, index)) return false;
  const std::vector<bool> before = ListBoxSelection(s);
  const int caretBefore = s.caret;
  const LONG_PTR style = ListBoxStyle(hwnd);
  // This style is tested first, so a list with both multiple styles behaves as LBS_MULTIPLESEL.
  if (style & LBS_MULTIPLESEL) {
    if (toggle) s.items[static_cast<size_t>(index)].selected = !s.items[static_cast<size_t>(index)].selected;
  } else if (style & LBS_EXTENDEDSEL) {
    // The anchor stays put so that later Shift clicks pivot on it: with anchor 2, Shift on 5
    // selects 2 to 5, then Shift on 1 selects 1 to 2. With Ctrl as well, the earlier selection is
    // kept. Without a valid anchor the action is treated as one without Shift.
    if (range && ListValid(s, s.anchor)) {
      if (!toggle) ListBoxSelectOnly(s, -1);
      for (int i = std::min(s.anchor, index); i <= std::max(s.anchor, index); ++i) s.items[static_cast<size_t>(i)].selected = true;
    } else if (toggle) {
      s.items[static_cast<size_t>(index)].selected = !s.items[static_cast<size_t>(index)].selected;
      s.anchor = index;
    } else {
      ListBoxSelectOnly(s, index);
      s.anchor = index;
    }
  } else {
    ListBoxSelectOnly(s, index);
  }
  s.caret = index;
  ListBoxShow(hwnd, s, kind, index);
  // The answer covers the selection alone. When only the caret moved the view is refreshed, but
  // false is returned and the callers send no LBN_SELCHANGE.
  const bool changed = before != ListBoxSelection(s);
  if (changed || caretBefore != s.caret) ControlViewChanged(hwnd, ControlChange::Selection);
  return changed;
}

// A check list's check in turn, as a check box of its style goes.
void ListBoxToggleCheck(HWND hwnd, ListState& s, int index) {
  if (!ListBoxItemEnabled(s, index)) return;
  int& check = s.items[static_cast<size_t>(index)].check;
  // A two-state box turns any value but BST_CHECKED into checked; a three-state one goes 0, 1, 2
  // and back to 0. For another style the value stays, though the view and the parent are still
  // told.
  if (s.checkStyle == BS_AUTOCHECKBOX) check = check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
  else if (s.checkStyle == BS_AUTO3STATE) check = (check + 1) % 3;
  ControlViewChanged(hwnd, ControlChange::Selection);
  NotifyControlParent(hwnd, CLBN_CHKCHANGE);
}

void ListBoxClick(HWND hwnd, ListState& s, const ListKind& kind, WPARAM keys, LPARAM lParam) {
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // Must come before the hit test, whose answer for an empty list is the index 0.
  if (ListCount(s) == 0) return;
  // Below the last item the click goes to the last.
  const LRESULT hit = ListBoxItemFromPoint(hwnd, s, kind, at);
  const int index = LOWORD(hit);
  const RECT area = ListItemsArea(hwnd);
  // A check list's box: as wide as the item is high.
  if (s.checkStyle && at.x - area.left < static_cast<LONG>(ListBoxHeightOf(s, kind, index))) {
    // The click then goes on to select the item as well, so the parent may hear CLBN_CHKCHANGE and
    // after it LBN_SELCHANGE.
    ListBoxToggleCheck(hwnd, s, index);
  }
  // LBS_MULTIPLESEL toggles without Ctrl. In a single-selection list the flag has no effect,
  // because ListBoxUserSelect does not look at it there.
  const bool toggle = (ListBoxStyle(hwnd) & LBS_MULTIPLESEL) || (keys & MK_CONTROL);
  if (ListBoxUserSelect(hwnd, s, kind, index, toggle, (keys & MK_SHIFT) != 0)) ListBoxNotify(hwnd, LBN_SELCHANGE);
}

bool ListBoxCaretKey(HWND hwnd, ListState& s, const ListKind& kind, WPARAM key) {
  const int count = ListCount(s);
  if (count == 0) return false;
  // With no caret the paging keys count from item 0, while Up and Down go to item 0 itself rather
  // than one step from it.
  const int caret = std::max(s.caret, 0);
  const int page = ListBoxVisibleCount(hwnd, s, kind);
  int to = caret;
  switch (key) {
    case VK_UP: to = s.caret < 0 ? 0 : caret - 1; break;
    case VK_DOWN: to = s.caret < 0 ? 0 : caret + 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    // A page is one item less than the visible count, so an item of the old page stays in sight:
    // with 10 visible the caret moves 9. The least step is 1.
    case VK_PRIOR: to = caret - std::max(page - 1, 1); break;
    case VK_NEXT: to = caret + std::max(page - 1, 1); break;
    case VK_SPACE:
      // The check needs a real caret, unlike the selection below, which takes item 0 when there is
      // none.
      if (s.checkStyle && ListValid(s, s.caret)) ListBoxToggleCheck(hwnd, s, s.caret);
      if ((ListBoxStyle(hwnd) & LBS_MULTIPLESEL) && ListBoxUserSelect(hwnd, s, kind, caret, true, false))
        ListBoxNotify(hwnd, LBN_SELCHANGE);
      return true;
    default: return false;
  }
  // Keeps the caret on a real item at either end: Up on item 0 stays at 0, and a page past the end
  // lands on the last.
  to = std::clamp(to, 0, count - 1);
  if (ListBoxStyle(hwnd) & LBS_MULTIPLESEL) {
    // The caret moves alone; the space bar selects.
    s.caret = to;
    ListBoxShow(hwnd, s, kind, to);
    ControlViewChanged(hwnd, ControlChange::Selection);
    return true;
  }
  // GetKeyState is negative while the key is down. Ctrl is not read here, so with Ctrl held a
  // caret key selects just as it does alone.
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  if (ListBoxUserSelect(hwnd, s, kind, to, false, shift)) ListBoxNotify(hwnd, LBN_SELCHANGE);
  return true;
}

// A typed character goes to the next item after the caret that begins with it.
void ListBoxTypeAhead(HWND hwnd, ListState& s, const ListKind& kind, char16_t c) {
  // Backspace, Enter and Escape also arrive as WM_CHAR, with codes below the space, and must not
  // start a search.
  if (c < 0x20 || !kind.KeepsText()) return;
  // The search takes its text as a pointer in an LPARAM, so the single character needs its own
  // terminated string.
  const char16_t prefix[2] = {c, 0};
  const int found = ListFind(s, kind, s.caret, reinterpret_cast<LPARAM>(prefix), false);
  if (found < 0) return;
  const bool multiple = (ListBoxStyle(hwnd) & LBS_MULTIPLESEL) != 0;
  // As with the caret keys, typing in an LBS_MULTIPLESEL list moves only the caret and leaves the
  // selection alone.
  if (multiple) {
    s.caret = found;
    ListBoxShow(hwnd, s, kind, found);
    ControlViewChanged(hwnd, ControlChange::Selection);
  } else if (ListBoxUserSelect(hwnd, s, kind, found, false, false)) {
    ListBoxNotify(hwnd, LBN_SELCHANGE);
  }
}

void ListBoxPaint(HWND hwnd, ListState& s, const ListKind& kind) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  const RECT area = ListItemsArea(hwnd);
  const bool focused = ::GetFocus() == hwnd;
  const UINT id = static_cast<UINT>(::GetWindowLongPtrW(hwnd, GWLP_ID));
  for (int i = s.top; i < ListCount(s); ++i) {
    DRAWITEMSTRUCT dis{};
    // Stops at the first item that starts at or below the bottom edge; one that is only partly
    // visible is still drawn.
    if (!ListBoxItemRect(hwnd, s, kind, i, &dis.rcItem) || dis.rcItem.top >= area.bottom) break;
    const ListItem& item = s.items[static_cast<size_t>(i)];
    dis.CtlType = ODT_LISTBOX;
    dis.CtlID = id;
    dis.itemID = static_cast<UINT>(i);
    dis.itemAction = ODA_DRAWENTIRE;
    // The focus mark needs both the window's focus and the caret, and an item is drawn disabled
    // when either it or the whole window is.
    dis.itemState = (item.selected ? ODS_SELECTED : 0) | (focused && i == s.caret ? ODS_FOCUS : 0) |
                    (::IsWindowEnabled(hwnd) && item.enabled ? 0 : ODS_DISABLED);
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.itemData = item.data;
    // The owner draws during this send, while dc is still valid; EndPaint must therefore wait
    // until the loop is over.
    if (HWND owner = ::GetParent(hwnd)) ::SendMessageW(owner, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&dis));
  }
  EndPaint(hwnd, &ps);
}

LRESULT ListBoxSelectionMessage(HWND hwnd, ListState& s, const ListKind& kind, UINT msg, WPARAM wParam, LPARAM lParam) {
  const bool multi = ListBoxMulti(hwnd);
  const int index = static_cast<int>(wParam);
  switch (msg) {
    case LB_GETCURSEL:
      // With multiple selection this is the caret, selected or not; a single-selection list
      // answers an index only when the caret's item is selected.
      if (multi) return s.caret;
      return ListValid(s, s.caret) && s.items[static_cast<size_t>(s.caret)].selected ? s.caret : LB_ERR;
    case LB_SETCURSEL:
      if (multi) return LB_ERR;
      if (index != -1 && !ListValid(s, index)) return LB_ERR;
      ListBoxSelectOnly(s, index);
      s.caret = index;
      ListBoxShow(hwnd, s, kind, index);
      ControlViewChanged(hwnd, ControlChange::Selection);
      // Clearing with -1 has succeeded by now, yet LB_ERR is the answer, as with the Windows list
      // box.
      return index == -1 ? LB_ERR : index;
    case LB_GETSEL:
      return ListValid(s, index) ? (s.items[static_cast<size_t>(index)].selected ? 1 : 0) : LB_ERR;
    case LB_SETSEL: {
      // LB_SETSEL has its parameters the other way round: the item is in lParam and wParam says
      // whether to select, so index is not used here.
      const int which = static_cast<int>(lParam);
      if (!multi || (which != -1 && !ListValid(s, which))) return LB_ERR;
      for (int i = 0; i < ListCount(s); ++i)
        if (which == -1 || i == which) s.items[static_cast<size_t>(i)].selected = wParam != 0;
      // Setting one item also moves the anchor, so a later Shift click ranges from it. Setting all
      // with -1 leaves the caret and anchor alone.
      if (which >= 0) s.caret = s.anchor = which;
      ControlViewChanged(hwnd, ControlChange::Selection);
      return 0;
    }
    case LB_GETSELCOUNT:
      if (!multi) return LB_ERR;
      return std::count_if(s.items.begin(), s.items.end(), [](const ListItem& i) { return i.selected; });
    case LB_GETSELITEMS: {
      if (!multi) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      int n = 0;
      // wParam is the buffer's capacity here, so index limits how many are written, not which item
      // is read. A null buffer gives 0.
      for (int i = 0; i < ListCount(s) && out && n < index; ++i)
        if (s.items[static_cast<size_t>(i)].selected) out[n++] = i;
      return n;
    }
    case LB_SELECTSTRING: {
      if (multi) return LB_ERR;
      // index is where the search starts; the item found is then selected through LB_SETCURSEL,
      // which also moves the caret and scrolls.
      const int found = ListFind(s, kind, index, lParam, false);
      if (found < 0) return LB_ERR;
      return ListBoxSelectionMessage(hwnd, s, kind, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
    }
    case LB_SETCARETINDEX:
      if (!ListValid(s, index)) return LB_ERR;
      s.caret = index;
      ListBoxShow(hwnd, s, kind, index);
      ControlViewChanged(hwnd, ControlChange::Selection);
      return LB_OKAY;
    default:
      // A missing caret is answered as 0, so this answer alone does not tell no caret from a caret
      // on the first item.
      return s.caret < 0 ? 0 : s.caret;
  }
}

LRESULT ListBoxItemMessage(HWND hwnd, ListState& s, const ListKind& kind, UINT msg, WPARAM wParam, LPARAM lParam) {
  const int index = static_cast<int>(wParam);
  switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      // Adding passes -1 for the position and inserting passes the caller's own. The view is told
      // the index ListInsert returned, and only when the insertion succeeded.
      const int at = ListInsert(s, kind, msg == LB_ADDSTRING ? -1 : index, lParam);
      if (at >= 0) ControlViewChanged(hwnd, ControlChange::ItemInserted, at);
      return at;
    }
    case LB_DELETESTRING: {
      const int left = ListDelete(s, kind, index);
      if (left >= 0) ControlViewChanged(hwnd, ControlChange::ItemRemoved, index);
      return left;
    }
    case LB_RESETCONTENT:
      ListReset(s, kind);
      ControlViewChanged(hwnd, ControlChange::ItemsReset);
      return 0;
    case LB_GETCOUNT: return ListCount(s);
    case LB_GETTEXT: return ListGetText(s, kind, index, reinterpret_cast<LPWSTR>(lParam));
    case LB_GETTEXTLEN: return ListGetTextLength(s, kind, index);
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: return ListFind(s, kind, index, lParam, msg == LB_FINDSTRINGEXACT);
    case LB_SETITEMDATA:
      if (!ListValid(s, index)) return LB_ERR;
      s.items[static_cast<size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
      // An owner may draw from the item's data, so an owner-drawn list has to be shown again.
      if (kind.OwnerDraw()) ControlViewChanged(hwnd, ControlChange::ItemChanged, index);
      return TRUE;
    case LB_GETITEMDATA:
      return ListValid(s, index) ? static_cast<LRESULT>(s.items[static_cast<size_t>(index)].data) : LB_ERR;
    case LB_SETITEMHEIGHT: {
      const UINT height = LOWORD(lParam);
      // Accepts heights from 1 to 255. The index matters only to a variable owner-drawn list; in
      // the others the height applies to the whole list.
      if (height == 0 || height > 255) return LB_ERR;
      if (kind.ownerVariable) {
        if (!ListValid(s, index)) return LB_ERR;
        s.items[static_cast<size_t>(index)].height = height;
      } else {
        s.itemHeight = height;
      }
      ControlViewChanged(hwnd);
      return 0;
    }
    case LB_GETITEMHEIGHT:
      if (kind.ownerVariable && !ListValid(s, index)) return LB_ERR;
      return static_cast<LRESULT>(ListBoxHeightOf(s, kind, index));
    case LB_GETITEMRECT:
      return lParam && ListBoxItemRect(hwnd, s, kind, index, reinterpret_cast<RECT*>(lParam)) ? 1 : LB_ERR;
    case LB_ITEMFROMPOINT:
      return ListBoxItemFromPoint(hwnd, s, kind, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case LB_SETTOPINDEX:
      if (!ListValid(s, index)) return LB_ERR;
      // Any valid item may become the top, even the last one; the top is not held back to keep the
      // area full.
      s.top = index;
      ControlViewChanged(hwnd, ControlChange::Scrolled);
      return 0;
    case LB_GETTOPINDEX: return s.top;
    default: return ListBoxSelectionMessage(hwnd, s, kind, msg, wParam, lParam);
  }
}

// A range test by message number: anything between these two that ListBoxItemMessage has no case
// for falls through to ListBoxSelectionMessage.
bool ListBoxIsListMessage(UINT msg) { return msg >= LB_ADDSTRING && msg <= LB_ITEMFROMPOINT; }

LRESULT ListBoxInput(HWND hwnd, ListState& s, const ListKind& kind, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const RECT area = ListItemsArea(hwnd);
      // Outside the items (the view's scroll bar) the view takes the click.
      if (GET_X_LPARAM(lParam) >= area.right) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
      ::SetFocus(hwnd);
      // Focus has moved by now, so a parent that gets LBN_SETFOCUS hears it before any
      // LBN_SELCHANGE from this click.
      ListBoxClick(hwnd, s, kind, wParam, lParam);
      // The second press has already gone through ListBoxClick, so it toggles a check or a
      // multiple selection once more before LBN_DBLCLK is sent.
      if (msg == WM_LBUTTONDBLCLK) ListBoxNotify(hwnd, LBN_DBLCLK);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
      if (GET_X_LPARAM(lParam) >= ListItemsArea(hwnd).right) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
      return 0;
    case WM_MOUSEWHEEL: {
      // One notch is 120 units and moves three items: a delta of -240 gives -2 notches and raises
      // the top by 6. A delta smaller than a full notch divides to 0 and does not scroll.
      const int notches = static_cast<short>(HIWORD(wParam)) / WHEEL_DELTA;
      s.top = std::clamp(s.top - notches * 3, 0, std::max(ListCount(s) - 1, 0));
      ControlViewChanged(hwnd, ControlChange::Scrolled);
      return 0;
    }
    case WM_KEYDOWN:
      ListBoxCaretKey(hwnd, s, kind, wParam);
      return 0;
    case WM_CHAR:
      ListBoxTypeAhead(hwnd, s, kind, static_cast<char16_t>(wParam));
      return 0;
    default:
      return 0;
  }
}

// Must match the cases of ListBoxInput: a message named only here would be answered 0 there and
// never reach the default procedure.
bool ListBoxIsInput(UINT msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || msg == WM_LBUTTONUP || msg == WM_MOUSEMOVE ||
         msg == WM_MOUSEWHEEL || msg == WM_KEYDOWN || msg == WM_CHAR;
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    // Messages that arrive before this find no state and get the default handling. Answering FALSE
    // makes the window's creation fail.
    if (!plat::ui::SetWindowAttachment(hwnd, &kListBoxKey, std::make_shared<ListState>())) return FALSE;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  // The local shared pointer keeps the state alive for the whole message, even if a parent drops
  // the window's attachment while answering a notification.
  auto state = ListBoxOf(hwnd);
  if (!state) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  ListState& s = *state;
  // Derived again for each message, so a style bit changed later takes effect on the next one.
  const ListKind kind = ListBoxKind(hwnd);
  if (ListBoxIsListMessage(msg)) return ListBoxItemMessage(hwnd, s, kind, msg, wParam, lParam);
  if (ListBoxIsInput(msg)) return ListBoxInput(hwnd, s, kind, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      // The height is set before the view is created so that the view starts from a real one. A
      // variable owner-drawn list gets the default as its common height.
      s.itemHeight = kind.ownerFixed ? ListMeasure(kind, s, -1) : ListDefaultHeight(s);
      ControlViewCreated(hwnd, ControlKind::ListBox);
      return 0;
    case WM_DESTROY:
      ListReset(s, kind);
      return 0;
    case WM_SETFONT:
      s.font = reinterpret_cast<HFONT>(wParam);
      // An owner-drawn list keeps the height it has, since its owner and not the font decides it.
      if (!kind.OwnerDraw()) s.itemHeight = ListDefaultHeight(s);
      ControlViewChanged(hwnd);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.font);
    // Without these a dialog would use the arrow keys to move between controls, and the list would
    // get neither them nor typed characters.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      ListBoxNotify(hwnd, msg == WM_SETFOCUS ? LBN_SETFOCUS : LBN_KILLFOCUS);
      ControlViewChanged(hwnd, ControlChange::Selection);
      return 0;
    case WM_ENABLE:
      ControlViewChanged(hwnd);
      return 0;
    case WM_PAINT:
      // Only owner-drawn lists paint here; for the rest the view shows the items and the default
      // procedure completes WM_PAINT.
      if (!kind.OwnerDraw()) break;
      ListBoxPaint(hwnd, s, kind);
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// The static cast holds because the key is private to this code and only ListBoxProc attaches
// under it, with a ListState. A window without that attachment gives a null pointer.
std::shared_ptr<ListState> ListBoxOf(HWND hwnd) {
  return std::static_pointer_cast<ListState>(plat::ui::GetWindowAttachment(hwnd, &kListBoxKey));
}

std::shared_ptr<const ListState> ListStateForView(HWND hwnd) { return ListBoxOf(hwnd); }

ListKind ListBoxKind(HWND hwnd) {
  const LONG_PTR style = ListBoxStyle(hwnd);
  ListKind kind;
  kind.control = hwnd;
  kind.ctlType = ODT_LISTBOX;
  kind.sorted = (style & LBS_SORT) != 0;
  kind.ownerFixed = (style & LBS_OWNERDRAWFIXED) != 0;
  kind.ownerVariable = (style & LBS_OWNERDRAWVARIABLE) != 0;
  // A list that draws its own items always holds strings; an owner-drawn one does so only with
  // LBS_HASSTRINGS.
  kind.hasStrings = !kind.OwnerDraw() || (style & LBS_HASSTRINGS);
  return kind;
}

RECT ListItemsArea(HWND hwnd) {
  RECT area{};
  // The view's area can be narrower than the client, leaving its scroll bar out. When the view
  // gives no area the whole client rectangle serves.
  if (ControlViewItemsArea(hwnd, &area)) return area;
  ::GetClientRect(hwnd, &area);
  return area;
}

void ListBoxViewScrolled(HWND hwnd, int top) {
  auto state = ListBoxOf(hwnd);
  // Takes over a scroll the view has already made, so it does not call ControlViewChanged, which
  // would send the view its own change back. An empty list accepts only 0.
  if (state && top >= 0 && top < std::max(ListCount(*state), 1)) state->top = top;
}

void ListBoxMeasureAgain(HWND hwnd) {
  auto state = ListBoxOf(hwnd);
  const ListKind kind = ListBoxKind(hwnd);
  // Only the common height of a fixed owner-drawn list is measured again; heights kept by each
  // item are left alone.
  if (!state || !kind.ownerFixed) return;
  state->itemHeight = ListMeasure(kind, *state, -1);
  ControlViewChanged(hwnd);
}

void SetListCheckStyle(HWND hwnd, UINT style) {
  if (auto state = ListBoxOf(hwnd)) {
    // Any style but 0 makes this a check list, in which a click on the box or the space bar
    // toggles the item's check.
    state->checkStyle = style;
    ControlViewChanged(hwnd);
  }
}

void RegisterListBoxClass() {
  static std::once_flag once;
  // Callers may ask repeatedly, but a class name can be registered only once in a module, so later
  // calls do nothing.
  std::call_once(once, [] {
    WNDCLASSW wc{};
    // Without this style Windows sends the second press as a plain WM_LBUTTONDOWN, and LBN_DBLCLK
    // would never go out.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ListBoxProc;
    wc.lpszClassName = kListBoxClass;
    RegisterClassW(&wc);
  });
}

namespace {
// Registers the class during static initialization, so a window can be created by class name
// without an explicit call first.
const bool kListBoxClassRegistered = (RegisterListBoxClass(), true);
}  // namespace

}  // namespace plat::ui::controls
