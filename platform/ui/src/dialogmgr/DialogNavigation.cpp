// Keyboard navigation in dialogs: the tab order and the groups of controls,
// and IsDialogMessageW's keys (Tab, the arrows, Enter, Escape, mnemonics).
// The order of the controls is the order of the dialog's children, the
// template's; a child dialog with WS_EX_CONTROLPARENT adds its controls in
// its own place.
#include <vector>

#include "dialogmgr/DialogManager.h"
#include "ui/AfxCtrls.h"
#include "ui/Keyboard.h"
#include "win32/WinString.h"

namespace {

LONG_PTR DialogNavStyle(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWL_STYLE); }
LONG_PTR DialogNavExStyle(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWL_EXSTYLE); }

// Visible and enabled by its own style (a dialog being made is not shown
// yet, its controls are).
bool DialogNavUsable(HWND hwnd) {
  const LONG_PTR style = DialogNavStyle(hwnd);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

bool DialogNavIsControlParent(HWND hwnd) {
  return (DialogNavExStyle(hwnd) & WS_EX_CONTROLPARENT) && DialogNavUsable(hwnd);
}

// Every control under the window in navigation order: a control parent's
// controls take its place.
void DialogNavCollect(HWND parent, std::vector<HWND>& out) {
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (DialogNavIsControlParent(child))
      DialogNavCollect(child, out);
    else
      out.push_back(child);
  }
}

// The dialog whose tab order the control belongs to: past every child
// dialog that is part of its parent's.
HWND DialogNavTopDialog(HWND dialog) {
  while ((DialogNavStyle(dialog) & WS_CHILD) && (DialogNavExStyle(dialog) & WS_EX_CONTROLPARENT)) {
    HWND parent = GetParent(dialog);
    if (!parent) break;
    dialog = parent;
  }
  return dialog;
}

UINT DialogNavCode(HWND control, const MSG* msg) {
  return static_cast<UINT>(SendMessageW(control, WM_GETDLGCODE, msg ? msg->wParam : 0, reinterpret_cast<LPARAM>(msg)));
}

// The next entry of the list after from (before it with previous), wrapping
// round, that passes the test; from when none does (null when from is not in
// the list and none passes).
template <typename Test>
HWND DialogNavCycle(const std::vector<HWND>& list, HWND from, bool previous, Test test) {
  const size_t n = list.size();
  size_t at = n;
  for (size_t i = 0; i < n; ++i)
    if (list[i] == from) at = i;
  for (size_t step = 1; step <= n; ++step) {
    size_t i = 0;
    if (at == n)
      i = previous ? n - step : step - 1;
    else
      i = previous ? (at + n - step) % n : (at + step) % n;
    if (list[i] != from && test(list[i])) return list[i];
  }
  return from;
}

// ---- mnemonics

// The character after the single '&' of the text ("&&" is an ampersand), or 0.
char16_t DialogNavMnemonic(const std::u16string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] != u'&') return text[i + 1];
    ++i;
  }
  return 0;
}

bool DialogNavSameLetter(char16_t a, char16_t b) {
  CString x(std::u16string(1, a).c_str()), y(std::u16string(1, b).c_str());
  return x.CompareNoCase(y) == 0;
}

std::u16string DialogNavText(HWND control) {
  char16_t buffer[256] = {};
  const LRESULT n = SendMessageW(control, WM_GETTEXT, std::size(buffer), reinterpret_cast<LPARAM>(buffer));
  return std::u16string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

// A mnemonic's control acts: a push button is clicked, a check box or radio
// button gets the focus and is clicked, any other control gets the focus;
// a static text hands the mnemonic to the next control after it.
void DialogNavActOnMnemonic(HWND dialog, const std::vector<HWND>& controls, HWND control) {
  UINT code = DialogNavCode(control, nullptr);
  if (code & DLGC_STATIC) {
    HWND next = DialogNavCycle(controls, control, false, [](HWND c) {
      return DialogNavUsable(c) && !(DialogNavCode(c, nullptr) & DLGC_STATIC);
    });
    if (next == control) return;
    control = next;
    code = DialogNavCode(control, nullptr);
  }
  if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
    SendMessageW(control, BM_CLICK, 0, 0);
    return;
  }
  plat::ui::detail::DialogFocusControl(dialog, control);
  if (code & (DLGC_BUTTON | DLGC_RADIOBUTTON)) SendMessageW(control, BM_CLICK, 0, 0);
}

bool DialogNavMnemonicKey(HWND dialog, HWND focus, char16_t key) {
  std::vector<HWND> controls;
  DialogNavCollect(dialog, controls);
  HWND match = DialogNavCycle(controls, focus, false, [&](HWND c) {
    const char16_t mnemonic = DialogNavMnemonic(DialogNavText(c));
    return DialogNavUsable(c) && mnemonic && DialogNavSameLetter(mnemonic, key);
  });
  if (!match || match == focus) {
    // The focus's own mnemonic acts again only when no other control has it.
    const char16_t own = focus ? DialogNavMnemonic(DialogNavText(focus)) : 0;
    if (!focus || !own || !DialogNavSameLetter(own, key)) return false;
    match = focus;
  }
  DialogNavActOnMnemonic(dialog, controls, match);
  return true;
}

// ---- the keys

// Enter: the focused push button, else the default button, else IDOK; a
// disabled button does nothing.
void DialogNavEnter(HWND dialog, HWND focus, UINT code) {
  WORD id = IDOK;
  if (focus && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
    id = static_cast<WORD>(GetWindowLongPtrW(focus, GWLP_ID));
  } else {
    const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
    if (((def >> 16) & 0xFFFF) == DC_HASDEFID) id = static_cast<WORD>(def & 0xFFFF);
  }
  HWND button = GetDlgItem(dialog, id);
  if (button && !IsWindowEnabled(button)) return;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void DialogNavEscape(HWND dialog) {
  HWND cancel = GetDlgItem(dialog, IDCANCEL);
  if (cancel && !IsWindowEnabled(cancel)) return;
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
}

void DialogNavArrow(HWND dialog, HWND focus, bool previous) {
  HWND next = GetNextDlgGroupItem(dialog, focus, previous ? TRUE : FALSE);
  if (!next || next == focus) return;
  plat::ui::detail::DialogFocusControl(dialog, next);
  // Arrows choose among radio buttons as they go.
  if (DialogNavCode(next, nullptr) & DLGC_RADIOBUTTON) SendMessageW(next, BM_CLICK, 0, 0);
}

// True when the key is the dialog's (handled here).
bool DialogNavKeyDown(HWND dialog, HWND focus, const MSG& msg, UINT code) {
  switch (msg.wParam) {
    case VK_TAB:
      if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) return false;
      if (HWND next = GetNextDlgTabItem(dialog, focus, GetKeyState(VK_SHIFT) < 0 ? TRUE : FALSE))
        plat::ui::detail::DialogFocusControl(dialog, next);
      return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) return false;
      DialogNavArrow(dialog, focus, msg.wParam == VK_LEFT || msg.wParam == VK_UP);
      return true;
    case VK_RETURN:
      if (code & DLGC_WANTALLKEYS) return false;
      DialogNavEnter(dialog, focus, code);
      return true;
    case VK_ESCAPE:
    case VK_CANCEL:
      if (code & DLGC_WANTALLKEYS) return false;
      DialogNavEscape(dialog);
      return true;
    default:
      return false;
  }
}

bool DialogNavHandles(HWND dialog, const MSG& msg) {
  HWND focus = GetFocus();
  if (focus && focus != dialog && !IsChild(dialog, focus)) focus = nullptr;
  const UINT code = msg.hwnd != dialog ? DialogNavCode(msg.hwnd, &msg) : 0;
  if (code & DLGC_WANTMESSAGE) return false;
  switch (msg.message) {
    case WM_KEYDOWN:
      return DialogNavKeyDown(dialog, focus, msg, code);
    case WM_SYSCHAR:
      return DialogNavMnemonicKey(dialog, focus, static_cast<char16_t>(msg.wParam));
    case WM_CHAR:
      return !(code & DLGC_WANTCHARS) && DialogNavMnemonicKey(dialog, focus, static_cast<char16_t>(msg.wParam));
    default:
      return false;
  }
}

}  // namespace

void plat::ui::detail::DialogFocusControl(HWND dialog, HWND control) {
  if (DialogNavCode(control, nullptr) & DLGC_HASSETSEL) SendMessageW(control, EM_SETSEL, 0, -1);
  SetFocus(control);
  HWND top = DialogNavTopDialog(dialog);
  for (HWND d : {dialog, top})
    if (auto state = DialogStateOf(d)) state->lastFocus = control;
}

HWND GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  if (!IsWindow(hDlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::vector<HWND> controls;
  DialogNavCollect(DialogNavTopDialog(hDlg), controls);
  return DialogNavCycle(controls, hCtl, bPrevious != FALSE,
                        [](HWND c) { return (DialogNavStyle(c) & WS_TABSTOP) && DialogNavUsable(c); });
}

HWND GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  if (!IsWindow(hDlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  HWND parent = hCtl ? GetParent(hCtl) : hDlg;
  std::vector<HWND> siblings;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    siblings.push_back(child);
  if (!hCtl) return siblings.empty() ? nullptr : siblings.front();
  // The group: from the control with WS_GROUP at or before hCtl to the one
  // before the next control with WS_GROUP.
  size_t at = 0;
  while (at < siblings.size() && siblings[at] != hCtl) ++at;
  if (at == siblings.size()) return hCtl;
  size_t begin = at, end = at + 1;
  while (begin > 0 && !(DialogNavStyle(siblings[begin]) & WS_GROUP)) --begin;
  while (end < siblings.size() && !(DialogNavStyle(siblings[end]) & WS_GROUP)) ++end;
  const std::vector<HWND> group(siblings.begin() + static_cast<std::ptrdiff_t>(begin),
                                siblings.begin() + static_cast<std::ptrdiff_t>(end));
  return DialogNavCycle(group, hCtl, bPrevious != FALSE, DialogNavUsable);
}

BOOL IsDialogMessageW(HWND hDlg, LPMSG lpMsg) {
  if (!lpMsg || !hDlg || (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd))) return FALSE;
  if (!DialogNavHandles(DialogNavTopDialog(hDlg), *lpMsg)) {
    TranslateMessage(lpMsg);
    DispatchMessageW(lpMsg);
  }
  return TRUE;
}
