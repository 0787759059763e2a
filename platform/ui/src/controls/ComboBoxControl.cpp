// The "COMBOBOX" window class: a selection field (an edit's text with
// CBS_DROPDOWN, the selected item's with CBS_DROPDOWNLIST) over a list of
// items kept as a list box keeps them (ListItems.cpp), dropped and closed by
// the user or CB_SHOWDROPDOWN. Its notifications come in Windows' order: the
// selection moving in the dropped list tells CBN_SELCHANGE at once, closing
// it tells CBN_CLOSEUP and then CBN_SELENDOK (Enter, a click on an item) or
// CBN_SELENDCANCEL (Escape, a click elsewhere, the focus leaving). Its widget
// shows it; the box takes the clicks and keys itself.
#include <algorithm>
#include <mutex>

#include "controls/ListControls.h"
#include "ui/AfxCtrls.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"

namespace plat::ui::controls {
namespace {

// Keeps each combo box's state in a ComboState attached to its window and runs the window
// procedure over it. ComboBoxProc fetches that state for each message, reads the box's kind from
// the style bits, and hands item, field and input messages to separate handlers. Whatever the
// source, a choice of item ends in ComboSelect, which moves the flags, caret and field text
// together, while dropping and closing go through ComboDrop and ComboClose. Those change the
// state, then tell the view and the parent, and the order of these calls is what the parent sees
// as the order of notifications.
const char16_t kComboBoxClass[] = u"COMBOBOX";
// Only the address matters: it is the key under which the ComboState hangs on the window.
const char kComboBoxKey = 0;

LONG_PTR ComboStyle(HWND hwnd) { return ::GetWindowLongPtrW(hwnd, GWL_STYLE); }
// The low two style bits hold the box's type as a number, not as separate flags, so they are
// masked and compared whole.
bool ComboEditable(HWND hwnd) { return (ComboStyle(hwnd) & 0x3) != CBS_DROPDOWNLIST; }
// A valid caret is not enough: the item under it must also carry its selected flag, otherwise
// there is no selection and the answer is CB_ERR.
int ComboSelection(const ComboState& s) {
  return ListValid(s.list, s.list.caret) && s.list.items[static_cast<size_t>(s.list.caret)].selected ? s.list.caret
                                                                                                   : CB_ERR;
}

// Selects an item (-1: none); the field shows its text. With notify, a
// change is the user's and the parent hears CBN_SELCHANGE.
void ComboSelect(HWND hwnd, ComboState& s, int index, bool notify) {
  // Read before the flags are cleared, so that choosing the item already selected raises no
  // CBN_SELCHANGE at the end.
  const int before = ComboSelection(s);
  for (ListItem& item : s.list.items) item.selected = false;
  // An index outside the list is treated like -1 and clears both the selection and the field.
  s.list.caret = ListValid(s.list, index) ? index : -1;
  if (s.list.caret >= 0) {
    s.list.items[static_cast<size_t>(index)].selected = true;
    s.text = s.list.items[static_cast<size_t>(index)].text;
    s.editStart = 0;
    s.editEnd = s.text.size();
    if (index < s.list.top) s.list.top = index;
  } else {
    s.text.clear();
    s.editStart = s.editEnd = 0;
  }
  // The view is told before the parent, so a CBN_SELCHANGE handler that asks for the selection or
  // text finds the new one everywhere.
  ControlViewChanged(hwnd, ControlChange::Selection);
  if (notify && before != ComboSelection(s)) NotifyControlParent(hwnd, CBN_SELCHANGE);
}

void ComboDrop(HWND hwnd, ComboState& s) {
  // A repeated CB_SHOWDROPDOWN must not send a second CBN_DROPDOWN.
  if (s.dropped) return;
  // The parent may fill the list as it drops.
  NotifyControlParent(hwnd, CBN_DROPDOWN);
  // Set after the notification: a parent asking CB_GETDROPPEDSTATE inside its CBN_DROPDOWN handler
  // still gets FALSE.
  s.dropped = true;
  // Taken after the parent had its chance to refill the list, so the index belongs to the items
  // now held.
  s.droppedFrom = ComboSelection(s);
  ControlViewChanged(hwnd, ControlChange::Dropped);
}

// Closing: CBN_CLOSEUP, then the user's choice ended (ok) or given up;
// the program's CB_SHOWDROPDOWN tells no end.
void ComboClose(HWND hwnd, ComboState& s, int ending) {
  if (!s.dropped) return;
  // Cleared before anyone is told. A handler that moves the focus brings WM_KILLFOCUS back into
  // this function, and the check above then stops a second CBN_CLOSEUP.
  s.dropped = false;
  ControlViewChanged(hwnd, ControlChange::Dropped);
  NotifyControlParent(hwnd, CBN_CLOSEUP);
  if (ending) NotifyControlParent(hwnd, ending > 0 ? CBN_SELENDOK : CBN_SELENDCANCEL);
}

// The view's own rectangle for the items wins; without one, the list is taken to lie right below
// the field. With a field of 22, items of 16 and three items it spans 22 to 70, and an empty list
// still counts as one row.
RECT ComboListArea(HWND hwnd, const ComboState& s) {
  RECT area{};
  if (ControlViewItemsArea(hwnd, &area)) return area;
  RECT client{};
  ::GetClientRect(hwnd, &client);
  const LONG top = static_cast<LONG>(s.fieldHeight);
  return RECT{0, top, s.droppedWidth ? static_cast<LONG>(s.droppedWidth) : client.right,
              top + static_cast<LONG>(s.list.itemHeight) * std::max(ListCount(s.list), 1)};
}

// The first click only focuses and drops the box. Any click while it is dropped closes it, and one
// on the field counts as outside the list, so it ends in CBN_SELENDCANCEL.
void ComboClick(HWND hwnd, ComboState& s, LPARAM lParam) {
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (!s.dropped) {
    ::SetFocus(hwnd);
    ComboDrop(hwnd, s);
    return;
  }
  const RECT area = ComboListArea(hwnd, s);
  const bool inList = at.x >= area.left && at.x < area.right && at.y >= area.top && at.y < area.bottom;
  // With top 4, rows of 16 and a click 38 below the list's edge, 38 / 16 is 2 and the item is 6. A
  // zero height gives -1 instead of a division by zero. Division rounds toward zero, so a click 5
  // above the edge would also yield the top row; inList is what rules it out.
  const int item = s.list.itemHeight ? s.list.top + static_cast<int>((at.y - area.top) / static_cast<LONG>(s.list.itemHeight)) : -1;
  if (inList && ListValid(s.list, item)) {
    ComboSelect(hwnd, s, item, true);
    ComboClose(hwnd, s, 1);
  } else {
    ComboClose(hwnd, s, -1);
  }
}

void ComboTypeIntoField(HWND hwnd, ComboState& s, char16_t c) {
  // editStart is the fixed end and editEnd the moving one, so after Shift+Left the start can be
  // the larger; editing needs them in order.
  const size_t start = std::min(s.editStart, s.editEnd), end = std::max(s.editStart, s.editEnd);
  if (c == 0x08) {
    // Backspace at the very beginning has nothing to erase and must not tell the parent of an
    // edit.
    if (start == end && start == 0) return;
    // Without a selection the character before the caret goes: "abcd" with the caret at 2 becomes
    // "acd" with the caret at 1. With a selection, exactly the selected part goes.
    const size_t from = start == end ? start - 1 : start;
    s.text.erase(from, end - from);
    s.editStart = s.editEnd = from;
  } else {
    // The limit is checked against the length after replacement: 10 characters with 3 selected
    // give 10 - 3 + 1 = 8, which a limit of 8 still accepts. Control characters are dropped here
    // too.
    if (c < 0x20 || s.text.size() - (end - start) + 1 > s.limit) return;
    s.text.replace(start, end - start, 1, c);
    s.editStart = s.editEnd = start + 1;
  }
  // Both notifications find the new text in place; CBN_EDITUPDATE goes out before the view is
  // refreshed and CBN_EDITCHANGE after it.
  NotifyControlParent(hwnd, CBN_EDITUPDATE);
  ControlViewChanged(hwnd, ControlChange::Selection);
  NotifyControlParent(hwnd, CBN_EDITCHANGE);
}

// In a drop-down's field the caret keys move the caret as in an edit (Shift
// moves its end, the selection's start stays); they choose no item.
bool ComboMoveCaret(HWND hwnd, ComboState& s, WPARAM key) {
  // False hands the key back to ComboKey. That is how Home and End still choose items in a
  // drop-down list.
  if (!ComboEditable(hwnd) || (key != VK_HOME && key != VK_END && key != VK_LEFT && key != VK_RIGHT)) return false;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const size_t start = std::min(s.editStart, s.editEnd), end = std::max(s.editStart, s.editEnd);
  // With editStart 1 and editEnd 4, plain Left collapses to 1 and plain Right to 4, while
  // Shift+Left moves the end to 3 and keeps 1 as the start.
  size_t to = s.editEnd;
  if (key == VK_HOME) to = 0;
  else if (key == VK_END) to = s.text.size();
  else if (!shift && start != end) to = key == VK_LEFT ? start : end;
  else if (key == VK_LEFT) to = s.editEnd > 0 ? s.editEnd - 1 : 0;
  else to = std::min(s.editEnd + 1, s.text.size());
  s.editEnd = to;
  if (!shift) s.editStart = to;
  ControlViewChanged(hwnd, ControlChange::Selection);
  return true;
}

// The order of the tests matters: Alt+Down must toggle the list before plain Down can move the
// selection, and the editable field gets its caret keys before the items do.
void ComboKey(HWND hwnd, ComboState& s, UINT msg, WPARAM key) {
  const bool alt = msg == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0;
  if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
    // Closing with F4 or Alt+arrow accepts the current item, so the parent hears CBN_SELENDOK.
    if (s.dropped) ComboClose(hwnd, s, 1);
    else ComboDrop(hwnd, s);
    return;
  }
  if (key == VK_RETURN || key == VK_ESCAPE) {
    // On a closed box this does nothing, since ComboClose returns at once.
    ComboClose(hwnd, s, key == VK_RETURN ? 1 : -1);
    return;
  }
  if (ComboMoveCaret(hwnd, s, key)) return;
  const int count = ListCount(s.list);
  // An empty list must leave here: the clamp below would get an upper bound of -1, below its lower
  // bound, which std::clamp does not allow.
  if (count == 0) return;
  const int current = ComboSelection(s);
  int to = current;
  switch (key) {
    // With nothing selected, both Down and Up start at the first item.
    case VK_DOWN: to = current < 0 ? 0 : current + 1; break;
    case VK_UP: to = current < 0 ? 0 : current - 1; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    default: return;
  }
  // Down on the last of five items asks for 5 and is clamped to 4; as the selection has not
  // changed, the parent hears nothing.
  ComboSelect(hwnd, s, std::clamp(to, 0, count - 1), true);
}

void ComboChar(HWND hwnd, ComboState& s, const ListKind& kind, char16_t c) {
  if (ComboEditable(hwnd)) {
    ComboTypeIntoField(hwnd, s, c);
    return;
  }
  // In a drop-down list a typed character searches the items, which needs items that keep text.
  if (c < 0x20 || !kind.KeepsText()) return;
  // ListFind takes a zero-terminated string, so the single character gets its terminator here.
  const char16_t prefix[2] = {c, 0};
  // Starting from the current selection lets the same key pressed again move on to another item
  // with that prefix.
  const int found = ListFind(s.list, kind, ComboSelection(s), reinterpret_cast<LPARAM>(prefix), false);
  if (found >= 0) ComboSelect(hwnd, s, found, true);
}

LRESULT ComboTextMessage(HWND hwnd, ComboState& s, const ListKind& kind, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETTEXT) {
    const std::u16string text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
    if (!ComboEditable(hwnd)) {
      // A drop-down list shows only its items: the text selects one.
      const int found = ListFind(s.list, kind, -1, reinterpret_cast<LPARAM>(text.c_str()), true);
      // Text that matches no item leaves the selection and the field as they were.
      if (found < 0) return CB_ERR;
      ComboSelect(hwnd, s, found, false);
      return TRUE;
    }
    // s.limit restricts typing only; text set by the program may be longer, and no edit
    // notification is sent for it.
    s.text = text;
    s.editStart = s.editEnd = 0;
    ControlViewChanged(hwnd, ControlChange::Selection);
    return TRUE;
  }
  if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(s.text.size());
  auto* out = reinterpret_cast<LPWSTR>(lParam);
  // A size of zero has to stop here, because wParam - 1 below would wrap to a huge count.
  if (!out || wParam == 0) return 0;
  // wParam counts the terminator: "hello" into a buffer of 4 copies "hel" and returns 3.
  const size_t n = std::min<size_t>(s.text.size(), wParam - 1);
  std::copy_n(s.text.data(), n, out);
  out[n] = 0;
  return static_cast<LRESULT>(n);
}

LRESULT ComboItemMessage(HWND hwnd, ComboState& s, const ListKind& kind, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The cast to int turns a WPARAM of all one bits back into the -1 that callers pass for "none"
  // or "from the start".
  const int index = static_cast<int>(wParam);
  ListState& list = s.list;
  switch (msg) {
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
      const int at = ListInsert(list, kind, msg == CB_ADDSTRING ? -1 : index, lParam);
      // The view gets the position ListInsert reports, which need not be the index asked for; a
      // negative result is an error and changes nothing on screen.
      if (at >= 0) ControlViewChanged(hwnd, ControlChange::ItemInserted, at);
      return at;
    }
    case CB_DELETESTRING: {
      const int left = ListDelete(list, kind, index);
      if (left >= 0) ControlViewChanged(hwnd, ControlChange::ItemRemoved, index);
      return left;
    }
    case CB_RESETCONTENT:
      ListReset(list, kind);
      // A drop-down list's field mirrors the selected item, which is now gone; text in an editable
      // field belongs to the user and stays.
      if (!ComboEditable(hwnd)) s.text.clear();
      ControlViewChanged(hwnd, ControlChange::ItemsReset);
      return CB_OKAY;
    case CB_GETCOUNT: return ListCount(list);
    case CB_GETLBTEXT: return ListGetText(list, kind, index, reinterpret_cast<LPWSTR>(lParam));
    case CB_GETLBTEXTLEN: return ListGetTextLength(list, kind, index);
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: return ListFind(list, kind, index, lParam, msg == CB_FINDSTRINGEXACT);
    case CB_SETITEMDATA:
      if (!ListValid(list, index)) return CB_ERR;
      list.items[static_cast<size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
      return TRUE;
    case CB_GETITEMDATA:
      return ListValid(list, index) ? static_cast<LRESULT>(list.items[static_cast<size_t>(index)].data) : CB_ERR;
    case CB_GETCURSEL: return ComboSelection(s);
    case CB_SETCURSEL:
      if (index != -1 && !ListValid(list, index)) return CB_ERR;
      ComboSelect(hwnd, s, index, false);
      // Clearing the selection with -1 returns CB_ERR even though it worked, so callers cannot
      // tell success from failure by this value alone.
      return index == -1 ? CB_ERR : index;
    case CB_SELECTSTRING: {
      const int found = ListFind(list, kind, index, lParam, false);
      if (found < 0) return CB_ERR;
      // Selections made by the program pass notify as false, so CBN_SELCHANGE stays a sign of the
      // user's choice.
      ComboSelect(hwnd, s, found, false);
      return found;
    }
    case CB_SETTOPINDEX:
      if (!ListValid(list, index)) return CB_ERR;
      list.top = index;
      ControlViewChanged(hwnd, ControlChange::Selection);
      return CB_OKAY;
    case CB_GETTOPINDEX: return list.top;
    default: return CB_ERR;
  }
}

LRESULT ComboFieldMessage(HWND hwnd, ComboState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case CB_SHOWDROPDOWN:
      if (wParam) ComboDrop(hwnd, s);
      else ComboClose(hwnd, s, 0);
      return TRUE;
    case CB_GETDROPPEDSTATE: return s.dropped ? TRUE : FALSE;
    case CB_SETDROPPEDWIDTH:
      // Zero takes the set width away again: the list then falls back to the client width.
      s.droppedWidth = static_cast<UINT>(wParam);
      ControlViewChanged(hwnd);
      return static_cast<LRESULT>(wParam);
    case CB_GETDROPPEDWIDTH: {
      RECT client{};
      ::GetClientRect(hwnd, &client);
      return s.droppedWidth ? static_cast<LRESULT>(s.droppedWidth) : client.right;
    }
    case CB_SETITEMHEIGHT: {
      const UINT height = static_cast<UINT>(lParam & 0xFFFF);
      // Heights from 1 to 255 are accepted; a refused one leaves the old height in place.
      if (height == 0 || height > 255) return CB_ERR;
      // Index -1 means the field. Any other index sets the one height that all items share.
      if (static_cast<int>(wParam) == -1) s.fieldHeight = height;
      else s.list.itemHeight = height;
      ControlViewChanged(hwnd);
      return CB_OKAY;
    }
    case CB_GETITEMHEIGHT:
      return static_cast<int>(wParam) == -1 ? static_cast<LRESULT>(s.fieldHeight) : static_cast<LRESULT>(s.list.itemHeight);
    case CB_LIMITTEXT:
      s.limit = wParam ? wParam : 0x7FFFFFFE;
      return TRUE;
    case CB_SETEDITSEL: {
      if (!ComboEditable(hwnd)) return CB_ERR;
      // The 16-bit halves are sign-extended so that 0xFFFF arrives as -1.
      const int start = static_cast<short>(LOWORD(lParam)), end = static_cast<short>(HIWORD(lParam));
      // Negative positions mean the end of the text and larger ones are cut to it: for "hello",
      // (0, -1) selects 0 to 5 and (2, 99) selects 2 to 5.
      s.editStart = start < 0 ? s.text.size() : std::min<size_t>(static_cast<size_t>(start), s.text.size());
      s.editEnd = end < 0 ? s.text.size() : std::min<size_t>(static_cast<size_t>(end), s.text.size());
      ControlViewChanged(hwnd, ControlChange::Selection);
      return TRUE;
    }
    case CB_GETEDITSEL:
      // The pointers are optional and receive 32-bit positions; the packed return value keeps just
      // 16 bits of each.
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(s.editStart);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(s.editEnd);
      return MAKELPARAM(static_cast<WORD>(s.editStart), static_cast<WORD>(s.editEnd));
    case CB_SETCUEBANNER:
      s.cueBanner = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      ControlViewChanged(hwnd, ControlChange::Selection);
      return TRUE;
    case CB_GETCUEBANNER: {
      auto* out = reinterpret_cast<LPWSTR>(wParam);
      // The size must leave room for the terminator, so a banner of 5 needs at least 6; otherwise
      // nothing is copied.
      if (!out || static_cast<size_t>(lParam) <= s.cueBanner.size()) return FALSE;
      std::copy(s.cueBanner.begin(), s.cueBanner.end(), out);
      out[s.cueBanner.size()] = 0;
      return TRUE;
    }
    default: return 0;
  }
}

// Must agree with the cases in ComboItemMessage: a message missing here never reaches its case.
// 0x0145 lies inside the range but has no case, so it is left to DefWindowProcW.
bool ComboIsItemMessage(UINT msg) {
  return (msg >= CB_ADDSTRING && msg <= CB_SETCURSEL && msg != 0x0145) || msg == CB_GETITEMDATA ||
         msg == CB_SETITEMDATA || msg == CB_FINDSTRINGEXACT || msg == CB_GETTOPINDEX || msg == CB_SETTOPINDEX;
}
// The same bond holds with the cases of ComboFieldMessage.
bool ComboIsFieldMessage(UINT msg) {
  return msg == CB_GETEDITSEL || msg == CB_LIMITTEXT || msg == CB_SETEDITSEL || msg == CB_SHOWDROPDOWN ||
         msg == CB_SETITEMHEIGHT || msg == CB_GETITEMHEIGHT || msg == CB_GETDROPPEDSTATE ||
         msg == CB_GETDROPPEDWIDTH || msg == CB_SETDROPPEDWIDTH || msg == CB_SETCUEBANNER || msg == CB_GETCUEBANNER;
}

// A template gives the height of the dropped list: the box keeps its field's.
void ComboCreate(HWND hwnd, ComboState& s, const ListKind& kind) {
  // Fixed owner-draw boxes have their item height measured, with -1 standing for no particular
  // item; the others start from the default height.
  s.list.itemHeight = kind.ownerFixed ? ListMeasure(kind, s.list, -1) : ListDefaultHeight(s.list);
  s.fieldHeight = s.list.itemHeight + 6;
  RECT rect{};
  ::GetClientRect(hwnd, &rect);
  // The window is only ever shrunk: one 200 high with a field of 22 becomes 22, a lower one keeps
  // its height. This comes before the view is created, which thus meets the final size.
  if (rect.bottom > static_cast<LONG>(s.fieldHeight))
    ::SetWindowPos(hwnd, nullptr, 0, 0, rect.right, static_cast<int>(s.fieldHeight),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ControlViewCreated(hwnd, ControlKind::ComboBox);
}

LRESULT ComboInput(HWND hwnd, ComboState& s, const ListKind& kind, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN: ComboClick(hwnd, s, lParam); return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Other Alt combinations go to the system. Without this, Alt+F4 would reach the F4 test in
      // ComboKey and toggle the list instead of closing the window.
      if (msg == WM_SYSKEYDOWN && wParam != VK_DOWN && wParam != VK_UP) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
      ComboKey(hwnd, s, msg, wParam);
      return 0;
    case WM_CHAR: ComboChar(hwnd, s, kind, static_cast<char16_t>(wParam)); return 0;
    case WM_GETDLGCODE:
      // While dropped, Enter and Escape close the list, not the dialog.
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (s.dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS: NotifyControlParent(hwnd, CBN_SETFOCUS); return 0;
    case WM_KILLFOCUS:
      // Closing first lets the parent hear CBN_CLOSEUP and CBN_SELENDCANCEL before CBN_KILLFOCUS.
      ComboClose(hwnd, s, -1);
      NotifyControlParent(hwnd, CBN_KILLFOCUS);
      return 0;
    default: return 0;
  }
}

bool ComboIsInput(UINT msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN || msg == WM_CHAR ||
         msg == WM_GETDLGCODE || msg == WM_SETFOCUS || msg == WM_KILLFOCUS;
}

LRESULT CALLBACK ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    // Attached at the first creation step so that WM_CREATE finds it; returning FALSE makes the
    // window's creation fail.
    if (!plat::ui::SetWindowAttachment(hwnd, &kComboBoxKey, std::make_shared<ComboState>())) return FALSE;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  // The local shared_ptr keeps the state alive to the end of the call, even if a notified parent
  // destroys the window meanwhile.
  auto state = ComboBoxOf(hwnd);
  if (!state) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  ComboState& s = *state;
  // Rebuilt from the style for each message, so nothing about the kind is cached.
  const ListKind kind = ComboBoxKind(hwnd);
  if (ComboIsItemMessage(msg)) return ComboItemMessage(hwnd, s, kind, msg, wParam, lParam);
  if (ComboIsFieldMessage(msg)) return ComboFieldMessage(hwnd, s, msg, wParam, lParam);
  if (ComboIsInput(msg)) return ComboInput(hwnd, s, kind, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: ComboCreate(hwnd, s, kind); return 0;
    // The list is emptied while the window handle held in kind still exists.
    case WM_DESTROY: ListReset(s.list, kind); return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: return ComboTextMessage(hwnd, s, kind, msg, wParam, lParam);
    case WM_SETFONT:
      s.list.font = reinterpret_cast<HFONT>(wParam);
      // Owner-drawn boxes keep the height they were given; a new font changes only the others.
      if (!kind.OwnerDraw()) s.list.itemHeight = ListDefaultHeight(s.list);
      ControlViewChanged(hwnd);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(s.list.font);
    case WM_ENABLE: ControlViewChanged(hwnd); return 0;
    default: return ::DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

std::shared_ptr<ComboState> ComboBoxOf(HWND hwnd) {
  return std::static_pointer_cast<ComboState>(plat::ui::GetWindowAttachment(hwnd, &kComboBoxKey));
}

ListKind ComboBoxKind(HWND hwnd) {
  const LONG_PTR style = ComboStyle(hwnd);
  ListKind kind;
  kind.control = hwnd;
  kind.ctlType = ODT_COMBOBOX;
  kind.sorted = (style & CBS_SORT) != 0;
  kind.ownerFixed = (style & CBS_OWNERDRAWFIXED) != 0;
  kind.ownerVariable = (style & CBS_OWNERDRAWVARIABLE) != 0;
  // Ordinary boxes hold strings in any case; owner-drawn ones only when CBS_HASSTRINGS asks for
  // it.
  kind.hasStrings = !kind.OwnerDraw() || (style & CBS_HASSTRINGS);
  return kind;
}

// Acts on fixed owner-draw boxes alone, and renews the item height but not the field's.
void ComboBoxMeasureAgain(HWND hwnd) {
  auto state = ComboBoxOf(hwnd);
  const ListKind kind = ComboBoxKind(hwnd);
  if (!state || !kind.ownerFixed) return;
  state->list.itemHeight = ListMeasure(kind, state->list, -1);
  ControlViewChanged(hwnd);
}

// For a list closed from the view's side, which counts as giving up. If the box had already closed
// itself, ComboClose returns and nothing is told twice.
void ComboBoxViewClosed(HWND hwnd) {
  if (auto state = ComboBoxOf(hwnd)) ComboClose(hwnd, *state, -1);
}

void RegisterComboBoxClass() {
  // Registration is asked for from several places, at start-up and by CComboBox::Create; the flag
  // lets it happen once.
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ComboBoxProc;
    wc.lpszClassName = kComboBoxClass;
    RegisterClassW(&wc);
  });
}

namespace {
// The initializer registers the class at load time, so a window can name "COMBOBOX" without a
// CComboBox having been created first.
const bool kComboBoxClassRegistered = (RegisterComboBoxClass(), true);
}  // namespace

}  // namespace plat::ui::controls
