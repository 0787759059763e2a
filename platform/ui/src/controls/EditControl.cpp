// What the edit control ("EDIT") does beyond keeping its text: the user's
// typing, deleting, caret keys and mouse selection, one level of undo, the
// limit of what the user may enter, the clipboard, the modify flag, its
// lines and the positions of its characters, and its notifications
// (EN_UPDATE before and EN_CHANGE after each change of the text, EN_MAXTEXT,
// EN_SETFOCUS and EN_KILLFOCUS), and its context menu of the clipboard
// commands. The procedure is in TextControls.cpp.
//
// The control takes its keys and mouse itself, with or without a screen; its
// widget only shows it. Positions come from the widget when there is one,
// else from the font's average character width and height.
#include <algorithm>
#include <cstring>

#include "controls/TextControlState.h"
#include "gdi/WinGdi.h"
#include "ui/Clipboard.h"
#include "ui/Keyboard.h"
#include "ui/Menus.h"
#include "ui/Mouse.h"
#include "win32/GlobalMemory.h"

namespace plat::ui::controls {

// Handles the edit control's messages in EditControlMessage, which passes each to a helper and
// says through its return value whether the message is finished. Typing, deleting, pasting and
// EM_REPLACESEL meet in EditReplace, which applies the limit, saves the undo state, changes the
// text and then tells the view and the parent. Undo and WM_SETTEXT change the text by their own
// paths. The selection runs from selStart, its fixed anchor, to selEnd, the caret, so it may run
// backwards. Line breaks stay in the text itself, and lines are worked out from it when they are
// needed.
std::vector<size_t> TextControlLineStarts(const std::u16string& text) {
  // The first 0 is there even for empty text, so there is always at least one line. "ab\r\ncd"
  // gives 0 and 4, and a break at the very end adds an empty last line.
  std::vector<size_t> starts{0};
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == u'\n') starts.push_back(i + 1);
  return starts;
}

namespace {

// Read from the window at each use, so a style changed while the control lives takes effect with
// the next message.
LONG_PTR EditStyle(HWND hwnd) { return ::GetWindowLongPtrW(hwnd, GWL_STYLE); }
bool EditMultiline(HWND hwnd) { return (EditStyle(hwnd) & ES_MULTILINE) != 0; }

size_t EditLineOf(const std::u16string& text, size_t index) {
  const std::vector<size_t> starts = TextControlLineStarts(text);
  return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), index) - starts.begin()) - 1;
}

// The end of a line's text, before its line break.
size_t EditLineEnd(const std::u16string& text, size_t lineStart) {
  size_t end = text.find(u'\n', lineStart);
  if (end == std::u16string::npos) return text.size();
  // The "\r" is looked for only inside this line; without the first test, an empty first line
  // would read before the text.
  if (end > lineStart && text[end - 1] == u'\r') --end;
  return end;
}

// Names no kind of change, unlike edits and selection moves, which pass TextEdited or Selection.
void EditChanged(HWND hwnd) { ControlViewChanged(hwnd); }

// The average character's size in the control's font, for a control
// without a view.
SIZE EditCharCell(const TextControlState& s) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ before = s.font ? SelectObject(dc, s.font) : nullptr;
  // Zeroed so that a failed measurement ends as a cell of 1 by 1.
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  // The control's font must not stay selected in a device context that is about to be deleted.
  if (before) SelectObject(dc, before);
  DeleteDC(dc);
  // At least 1 each way, because EditIndexAt divides by both.
  return SIZE{std::max<LONG>(tm.tmAveCharWidth, 1), std::max<LONG>(tm.tmHeight, 1)};
}

POINT EditPositionOf(HWND hwnd, const TextControlState& s, size_t index) {
  if (POINT at{}; ControlViewCharPosition(hwnd, index, &at)) return at;
  const SIZE cell = EditCharCell(s);
  const size_t line = EditLineOf(s.text, index);
  const size_t column = index - TextControlLineStarts(s.text)[line];
  const LONG row = static_cast<LONG>(line) - static_cast<LONG>(s.firstVisibleLine);
  return POINT{1 + static_cast<LONG>(column) * cell.cx, row * cell.cy};
}

// The reverse of EditPositionOf, always giving an index from 0 to the text's length, so callers
// may use it without a check of their own.
size_t EditIndexAt(HWND hwnd, const TextControlState& s, POINT at) {
  if (size_t index = 0; ControlViewCharAtPoint(hwnd, at, &index)) return std::min(index, s.text.size());
  const SIZE cell = EditCharCell(s);
  const std::vector<size_t> starts = TextControlLineStarts(s.text);
  // A point above the control counts as the first visible row; the next line holds a point below
  // the text to the last line.
  const LONG row = std::max<LONG>(at.y, 0) / cell.cy + static_cast<LONG>(s.firstVisibleLine);
  const size_t line = std::min<size_t>(static_cast<size_t>(row), starts.size() - 1);
  // Half a cell is added so that the nearer gap between characters wins: with cells 8 wide, x = 4
  // gives column 0 and x = 5 gives column 1.
  const size_t column = static_cast<size_t>(std::max<LONG>(at.x - 1 + cell.cx / 2, 0) / cell.cx);
  // A point to the right of a line's text lands before its line break, not on the next line.
  return std::min(starts[line] + column, EditLineEnd(s.text, starts[line]));
}

// Keeps the whole text and selection, and overwrites the one saved state there is.
void EditSaveUndo(TextControlState& s) {
  s.undoText = s.text;
  s.undoSelStart = s.selStart;
  s.undoSelEnd = s.selEnd;
  s.canUndo = true;
}

// Puts text in place of the selection as the user's change: held to the
// limit, undoable, modifying, told to the parent. A run of typing is one
// change for undo.
void EditReplace(HWND hwnd, TextControlState& s, std::u16string text, bool typing, bool undoable = true) {
  const size_t start = std::min(s.selStart, s.selEnd), end = std::max(s.selStart, s.selEnd);
  const size_t kept = s.text.size() - (end - start);
  // What is selected makes room for what replaces it: with a limit of 10, a text of 8 and 3
  // selected, 5 are kept and 5 may come in. A text already over the limit gives 0 instead of
  // wrapping round.
  const size_t room = s.limit > kept ? s.limit - kept : 0;
  bool full = false;
  if (text.size() > room) {
    full = true;
    // A typed character that does not fit is refused whole.
    text.resize(typing ? 0 : room);
  }
  if (full) NotifyControlParent(hwnd, EN_MAXTEXT);
  // Nothing to put in and nothing to take out is no change: the undo state and the modify flag
  // stay, and EN_UPDATE and EN_CHANGE are not sent.
  if (text.empty() && start == end) return;
  // A change that cannot be undone also drops the older saved state, which would otherwise take
  // back this change along with its own. Within a run of typing nothing is saved after the first
  // character, so undoing "abc" typed in one go removes all three.
  if (!undoable) s.canUndo = false;
  else if (!(typing && s.typing)) EditSaveUndo(s);
  s.typing = typing;
  s.text.replace(start, end - start, text);
  // The caret ends up behind the new text with nothing selected.
  s.selStart = s.selEnd = start + text.size();
  s.modified = true;
  // These three describe the edit as a replacement, for GetEditChange to hand out, and must be set
  // before the view is told. Typing "x" over characters 2 to 4 records start 2, removed 3 and
  // inserted "x".
  s.editStart = start;
  s.editRemoved = end - start;
  // Moved last, since the text and the caret above still needed it.
  s.editInserted = std::move(text);
  if (s.completes) EditSuggest(hwnd, s);
  NotifyControlParent(hwnd, EN_UPDATE);
  ControlViewChanged(hwnd, ControlChange::TextEdited);
  NotifyControlParent(hwnd, EN_CHANGE);
}

// Both ends are held to the text's length, and their order is kept so that the caret stays at the
// end that moved. It also ends a run of typing, so what is typed after a caret move is undone
// separately.
void EditSelect(HWND hwnd, TextControlState& s, size_t anchor, size_t caret) {
  s.typing = false;
  s.selStart = std::min(anchor, s.text.size());
  s.selEnd = std::min(caret, s.text.size());
  ControlViewChanged(hwnd, ControlChange::Selection);
}

// Deletes the selection, or the character before (backspace) or after the
// caret; a line break goes whole.
void EditDelete(HWND hwnd, TextControlState& s, bool before) {
  // With nothing selected, the character is first made the selection, and EditReplace then removes
  // it. The undo state is saved after that, so undo brings the character back selected.
  if (s.selStart == s.selEnd) {
    const size_t caret = s.selEnd;
    if (before && caret == 0) return;
    if (!before && caret >= s.text.size()) return;
    size_t from = before ? caret - 1 : caret, to = before ? caret : caret + 1;
    // Backspace at the start of "b" in "a\r\nb" has from = 2, on the "\n"; it steps back to 1 so
    // that the "\r" goes too.
    if (before && from > 0 && s.text[from] == u'\n' && s.text[from - 1] == u'\r') --from;
    if (!before && s.text[from] == u'\r' && to < s.text.size() && s.text[to] == u'\n') ++to;
    s.selStart = from;
    s.selEnd = to;
  }
  EditReplace(hwnd, s, u"", false);
}

bool EditReadOnly(HWND hwnd) { return (EditStyle(hwnd) & ES_READONLY) != 0; }

void EditCopy(HWND hwnd, const TextControlState& s) {
  // A password never leaves its control.
  if ((EditStyle(hwnd) & ES_PASSWORD) || s.selStart == s.selEnd) return;
  const size_t start = std::min(s.selStart, s.selEnd), end = std::max(s.selStart, s.selEnd);
  plat::ui::SetClipboardText(hwnd, s.text.substr(start, end - start));
}

std::u16string EditClipboardText(HWND hwnd) { return plat::ui::ClipboardText(hwnd); }

// Pasted text that is too long is cut to the room left, because it is not passed as typing.
void EditPaste(HWND hwnd, TextControlState& s) {
  if (EditReadOnly(hwnd)) return;
  std::u16string text = EditClipboardText(hwnd);
  // A single line takes the first line only.
  if (!EditMultiline(hwnd)) text = text.substr(0, text.find_first_of(u"\r\n"));
  EditReplace(hwnd, s, text, false);
}

// Swaps the current state with the saved one, so a second undo brings the change back. canUndo
// stays set for that reason.
void EditUndo(HWND hwnd, TextControlState& s) {
  if (!s.canUndo) return;
  std::swap(s.text, s.undoText);
  std::swap(s.selStart, s.undoSelStart);
  std::swap(s.selEnd, s.undoSelEnd);
  // The next typed character then saves a state of its own instead of joining the run before the
  // undo.
  s.typing = false;
  s.modified = true;
  NotifyControlParent(hwnd, EN_UPDATE);
  EditChanged(hwnd);
  NotifyControlParent(hwnd, EN_CHANGE);
}

// The first cases are the characters that Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z produce. WM_CUT and
// Shift+Delete also come here as 0x18, so one set of rules holds for every way to cut.
void EditTypeCharacter(HWND hwnd, TextControlState& s, char16_t c) {
  switch (c) {
    case 0x03: EditCopy(hwnd, s); return;
    case 0x16: EditPaste(hwnd, s); return;
    case 0x18:
      // For a password the whole cut is refused: EditCopy would put nothing on the clipboard, and
      // the text would be lost.
      if (EditReadOnly(hwnd) || (EditStyle(hwnd) & ES_PASSWORD)) return;
      EditCopy(hwnd, s);
      EditReplace(hwnd, s, u"", false);
      return;
    case 0x1A: EditUndo(hwnd, s); return;
    default: break;
  }
  if (EditReadOnly(hwnd)) return;
  if (c == 0x08) {
    EditDelete(hwnd, s, true);
    return;
  }
  if (c == u'\r' || c == u'\n') {
    // Enter counts as two characters against the limit, and as typing it is refused whole when
    // only one more fits.
    if (EditMultiline(hwnd)) EditReplace(hwnd, s, u"\r\n", true);
    return;
  }
  if (c == u'\t' && !EditMultiline(hwnd)) return;
  // Drops the other control characters, such as the 0x01 of Ctrl+A, which would otherwise land in
  // the text.
  if (c < 0x20 && c != u'\t') return;
  // Acts on typed characters; a paste goes to EditReplace without passing here.
  if ((EditStyle(hwnd) & ES_NUMBER) && (c < u'0' || c > u'9')) return;
  EditReplace(hwnd, s, std::u16string(1, c), true);
}

// The caret keys: to a character, a line's start or end, the line above or
// below at the same column; with Shift the selection grows from its anchor.
bool EditCaretKey(HWND hwnd, TextControlState& s, WPARAM key) {
  // The end that moves is selEnd, even when it lies before the anchor.
  const size_t caret = s.selEnd;
  const std::vector<size_t> starts = TextControlLineStarts(s.text);
  const size_t line = EditLineOf(s.text, caret);
  size_t to = caret;
  switch (key) {
    // Without Shift, a selection collapses to its left edge instead of moving: 2 to 6 leaves the
    // caret at 2. Otherwise the caret goes back one character, or two over "\r\n", so that it does
    // not stop inside the break. GetKeyState is negative while the key is down.
    case VK_LEFT:
      if (s.selStart != s.selEnd && GetKeyState(VK_SHIFT) >= 0) to = std::min(s.selStart, s.selEnd);
      else to = caret == 0 ? 0 : caret - ((caret >= 2 && s.text[caret - 1] == u'\n' && s.text[caret - 2] == u'\r') ? 2 : 1);
      break;
    case VK_RIGHT:
      if (s.selStart != s.selEnd && GetKeyState(VK_SHIFT) >= 0) to = std::max(s.selStart, s.selEnd);
      else if (caret < s.text.size()) to = caret + (s.text[caret] == u'\r' && caret + 1 < s.text.size() ? 2 : 1);
      break;
    case VK_HOME: to = starts[line]; break;
    case VK_END: to = EditLineEnd(s.text, starts[line]); break;
    case VK_UP:
    case VK_DOWN: {
      // In a single line these keys are not caret keys, and the selection stays as it is.
      if (!EditMultiline(hwnd)) return false;
      // On the first or last line the caret stays where it is, but without Shift the selection
      // still collapses to it.
      if ((key == VK_UP && line == 0) || (key == VK_DOWN && line + 1 >= starts.size())) break;
      const size_t next = key == VK_UP ? line - 1 : line + 1;
      // The column is counted in characters and held to the new line's end. Going from column 7 to
      // a line of 3 gives column 3, and the next step starts from 3, as the old column is not
      // kept.
      to = std::min(starts[next] + (caret - starts[line]), EditLineEnd(s.text, starts[next]));
      break;
    }
    default: return false;
  }
  // With Shift the anchor stays and only the caret moves; without it both ends go to the new
  // place, leaving nothing selected.
  EditSelect(hwnd, s, GetKeyState(VK_SHIFT) < 0 ? s.selStart : to, to);
  return true;
}

// Takes the run of characters without blanks or breaks around the index, so punctuation belongs to
// the word. In "ab cd", index 2 is the blank, and the search back still selects "ab". The index
// must not be past the text's end.
void EditSelectWordAt(HWND hwnd, TextControlState& s, size_t at) {
  const auto isWord = [](char16_t c) { return c != u' ' && c != u'\t' && c != u'\r' && c != u'\n'; };
  size_t from = at, to = at;
  while (from > 0 && isWord(s.text[from - 1])) --from;
  while (to < s.text.size() && isWord(s.text[to])) ++to;
  EditSelect(hwnd, s, from, to);
}

LRESULT EditMouse(HWND hwnd, TextControlState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  // These macros keep the sign, which matters while the mouse is captured and may be left of or
  // above the control.
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_LBUTTONDOWN: {
      ::SetFocus(hwnd);
      const size_t index = EditIndexAt(hwnd, s, at);
      // Shift+click keeps the old anchor and moves the caret to the click.
      const size_t anchor = (wParam & MK_SHIFT) ? s.selStart : index;
      s.dragAnchor = anchor;
      s.dragging = true;
      ::SetCapture(hwnd);
      EditSelect(hwnd, s, anchor, index);
      return 0;
    }
    case WM_MOUSEMOVE:
      // Both tests are needed: the press must have begun here and the button must still be down.
      if (s.dragging && (wParam & MK_LBUTTON)) EditSelect(hwnd, s, s.dragAnchor, EditIndexAt(hwnd, s, at));
      return 0;
    case WM_LBUTTONUP:
      if (s.dragging) ::ReleaseCapture();
      s.dragging = false;
      return 0;
    // Of the messages sent here, only the double click is left.
    default:
      EditSelectWordAt(hwnd, s, EditIndexAt(hwnd, s, at));
      return 0;
  }
}

UINT EditDialogCode(HWND hwnd, const TextControlState& s, LPARAM lParam) {
  UINT code = DLGC_HASSETSEL | DLGC_WANTCHARS | DLGC_WANTARROWS;
  // While suggestions are shown, Enter and Escape are theirs.
  if (!s.suggestions.empty()) return code | DLGC_WANTALLKEYS;
  // A single line leaves Enter, Tab and Escape to the dialog. A multiline control asks for all
  // keys, unless lParam carries a key press that is the dialog's.
  if (!EditMultiline(hwnd)) return code;
  // Enter without ES_WANTRETURN, Tab and Escape stay the dialog's.
  if (const auto* msg = reinterpret_cast<const MSG*>(lParam); msg && msg->message == WM_KEYDOWN) {
    if (msg->wParam == VK_TAB || msg->wParam == VK_ESCAPE) return code;
    if (msg->wParam == VK_RETURN && !(EditStyle(hwnd) & ES_WANTRETURN)) return code;
  }
  return code | DLGC_WANTALLKEYS;
}

LRESULT EditLines(HWND hwnd, const TextControlState& s, UINT msg, WPARAM wParam) {
  const std::vector<size_t> starts = TextControlLineStarts(s.text);
  switch (msg) {
    case EM_GETLINECOUNT: return static_cast<LRESULT>(starts.size());
    case EM_LINEFROMCHAR: {
      // The cast to int makes -1 recognizable, which here asks for the line where the selection
      // begins.
      const size_t index = static_cast<int>(wParam) < 0 ? std::min(s.selStart, s.selEnd) : wParam;
      return static_cast<LRESULT>(EditLineOf(s.text, std::min(index, s.text.size())));
    }
    case EM_LINEINDEX: {
      const size_t line = static_cast<int>(wParam) < 0 ? EditLineOf(s.text, s.selEnd) : wParam;
      // A line past the last has no start, and -1 cannot be mistaken for an index.
      return line < starts.size() ? static_cast<LRESULT>(starts[line]) : -1;
    }
    case EM_LINELENGTH: {
      // Takes a character's index, not a line's number: in "ab\r\ncd" index 1 gives 2, the length
      // of its line without the break.
      const size_t at = static_cast<int>(wParam) < 0 ? s.selEnd : std::min<size_t>(wParam, s.text.size());
      const size_t start = starts[EditLineOf(s.text, at)];
      return static_cast<LRESULT>(EditLineEnd(s.text, start) - start);
    }
    case EM_GETFIRSTVISIBLELINE: return EditMultiline(hwnd) ? static_cast<LRESULT>(s.firstVisibleLine) : 0;
    default: return 0;
  }
}

LRESULT EditCueBanner(TextControlState& s, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == EM_SETCUEBANNER) {
    s.cueBanner = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
    s.cueWhenFocused = wParam != 0;
    return TRUE;
  }
  auto* out = reinterpret_cast<LPWSTR>(wParam);
  const auto size = static_cast<size_t>(lParam);
  // The terminating zero needs room too, so a banner of 5 characters needs a buffer of 6. A
  // smaller one is left untouched instead of getting a part.
  if (!out || size == 0 || s.cueBanner.size() >= size) return FALSE;
  std::copy(s.cueBanner.begin(), s.cueBanner.end(), out);
  out[s.cueBanner.size()] = 0;
  return TRUE;
}

// ---- the standard context menu: each item's id is the message that does
// it (EM_SETSEL selects all), sent to the control as the user's command.
struct EditMenuItem {
  UINT command;
  // Null makes the entry a separator; the "&" marks the letter that picks the item from the
  // keyboard.
  const char16_t* text;
};
const EditMenuItem kEditMenuItems[] = {{WM_UNDO, u"&Undo"}, {0, nullptr},       {WM_CUT, u"Cu&t"},
                                       {WM_COPY, u"&Copy"}, {WM_PASTE, u"&Paste"}, {WM_CLEAR, u"&Delete"},
                                       {0, nullptr},        {EM_SETSEL, u"Select &All"}};

// Mirrors the rules of the commands themselves, so that an item shown as enabled has something to
// do.
bool EditMenuEnabled(HWND hwnd, const TextControlState& s, UINT command) {
  const bool selected = s.selStart != s.selEnd, writable = !EditReadOnly(hwnd);
  const bool secret = (EditStyle(hwnd) & ES_PASSWORD) != 0;
  switch (command) {
    case WM_UNDO: return s.canUndo && writable;
    case WM_CUT: return selected && writable && !secret;
    case WM_COPY: return selected && !secret;
    case WM_PASTE: return writable && ::IsClipboardFormatAvailable(CF_UNICODETEXT);
    case WM_CLEAR: return selected && writable;
    // Select All is greyed when the text is empty or already selected from end to end.
    default: return !s.text.empty() && std::max(s.selStart, s.selEnd) - std::min(s.selStart, s.selEnd) < s.text.size();
  }
}

// The caller owns the menu and must destroy it; null means that it could not be created.
HMENU EditControlMenu(HWND hwnd, const TextControlState& s) {
  HMENU menu = ::CreatePopupMenu();
  if (!menu) return nullptr;
  for (const EditMenuItem& item : kEditMenuItems) {
    if (!item.text) {
      ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const UINT enabled = EditMenuEnabled(hwnd, s, item.command) ? MF_ENABLED : MF_GRAYED;
    ::AppendMenuW(menu, MF_STRING | enabled, item.command, item.text);
  }
  return menu;
}

void EditContextMenu(HWND hwnd, const TextControlState& s, LPARAM lParam) {
  // Focus comes first, so that the items are enabled from the state the focus change leaves
  // behind.
  if (::GetFocus() != hwnd) ::SetFocus(hwnd);
  HMENU menu = EditControlMenu(hwnd, s);
  if (!menu) return;
  POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // WM_CONTEXTMENU gives -1 for both coordinates when it comes from the keyboard. Other points are
  // already in screen coordinates, as the menu needs them.
  if (at.x == -1 && at.y == -1) {
    // From the keyboard: at the middle of the control.
    RECT client{};
    ::GetClientRect(hwnd, &client);
    at = POINT{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    ::ClientToScreen(hwnd, &at);
  }
  // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND to the
  // control.
  const UINT command = static_cast<UINT>(
      ::TrackPopupMenuEx(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, hwnd, nullptr));
  ::DestroyMenu(menu);
  // 0 means the menu was closed without a choice. Messages run while it is open, so the window may
  // be gone by now.
  if (command == 0 || !::IsWindow(hwnd)) return;
  if (command == EM_SETSEL) ::SendMessageW(hwnd, EM_SETSEL, 0, -1);
  else ::SendMessageW(hwnd, command, 0, 0);
}
// ----

}  // namespace

// The caller has already put in the new text and selection. The saved undo state belongs to the
// old text, so it is dropped, and the new text counts as unmodified.
void EditControlTextSet(HWND hwnd, TextControlState& s) {
  s.canUndo = false;
  s.typing = false;
  s.modified = false;
  s.firstVisibleLine = 0;
  NotifyControlParent(hwnd, EN_UPDATE);
  EditChanged(hwnd);
  NotifyControlParent(hwnd, EN_CHANGE);
}

// True means the message is finished and *result is its answer; false leaves it to the caller to
// carry on with.
bool EditControlMessage(HWND hwnd, TextControlState& s, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case WM_SETTEXT:
      // A null pointer empties the text. The limit is not applied, since it holds for what the
      // user enters.
      s.text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      s.selStart = s.selEnd = 0;
      EditControlTextSet(hwnd, s);
      *result = TRUE;
      return true;
    case WM_CHAR:
      EditTypeCharacter(hwnd, s, static_cast<char16_t>(wParam));
      return true;
    case WM_KEYDOWN:
      // Delete arrives as a key, while Backspace arrives as the character 0x08 in WM_CHAR.
      if (wParam == VK_DELETE) {
        if (EditReadOnly(hwnd)) return true;
        if (GetKeyState(VK_SHIFT) < 0) EditTypeCharacter(hwnd, s, 0x18);
        else EditDelete(hwnd, s, false);
        return true;
      }
      // The suggestions see the key first, so keys they use do not move the caret as well.
      if (EditSuggestionKey(hwnd, s, wParam)) return true;
      // Other keys are nobody's: the widget never types by itself.
      EditCaretKey(hwnd, s, wParam);
      return true;
    case WM_KEYUP:
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDBLCLK:
      *result = EditMouse(hwnd, s, msg, wParam, lParam);
      return true;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Suggestions do not outlive a focus change; they are cleared before the parent is told, so
      // its handler already finds them gone.
      s.suggestions.clear();
      s.suggestion = -1;
      NotifyControlParent(hwnd, msg == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
      EditChanged(hwnd);
      return true;
    case WM_GETDLGCODE:
      *result = EditDialogCode(hwnd, s, lParam);
      return true;
    case WM_CONTEXTMENU:
      // A rich edit shows no menu of its own: its owner builds one.
      if (s.rich) return false;
      EditContextMenu(hwnd, s, lParam);
      return true;
    case WM_CLEAR:
      // With nothing selected this does nothing, unlike the Delete key, which then takes the next
      // character.
      if (!EditReadOnly(hwnd)) EditReplace(hwnd, s, u"", false);
      return true;
    case WM_CUT:
      EditTypeCharacter(hwnd, s, 0x18);
      return true;
    case WM_COPY:
      EditCopy(hwnd, s);
      return true;
    case WM_PASTE:
      EditPaste(hwnd, s);
      return true;
    case EM_REPLACESEL:
      // wParam says whether the change can be undone. The read-only style is not asked here, as
      // this is the program's own change.
      EditReplace(hwnd, s, lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"", false, wParam != 0);
      return true;
    // The answer is taken before the undo runs, because its notifications let the parent act on
    // the control.
    case EM_UNDO:
    case WM_UNDO:
      *result = s.canUndo ? TRUE : FALSE;
      EditUndo(hwnd, s);
      return true;
    case EM_CANUNDO:
      *result = s.canUndo ? TRUE : FALSE;
      return true;
    case EM_EMPTYUNDOBUFFER:
      s.canUndo = false;
      s.typing = false;
      return true;
    case EM_GETMODIFY:
      *result = s.modified ? TRUE : FALSE;
      return true;
    case EM_SETMODIFY:
      s.modified = wParam != 0;
      return true;
    case EM_LIMITTEXT:
      // 0 lifts the limit to the most the control can hold.
      s.limit = wParam ? wParam : (EditMultiline(hwnd) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
      return true;
    case EM_GETLIMITTEXT:
      *result = static_cast<LRESULT>(s.limit);
      return true;
    case EM_SETSEL:
      // Ends the run of typing here and returns false, so the selection itself is left to the
      // caller.
      s.typing = false;
      return false;
    case EM_SCROLLCARET:
      ControlViewChanged(hwnd, ControlChange::Selection);
      *result = TRUE;
      return true;
    case EM_LINESCROLL: {
      if (!EditMultiline(hwnd)) return true;
      // Through int, so that a negative count, which scrolls up, keeps its sign.
      const LONG_PTR lines = static_cast<LONG_PTR>(static_cast<int>(lParam));
      const LONG_PTR last = static_cast<LONG_PTR>(TextControlLineStarts(s.text).size()) - 1;
      s.firstVisibleLine = static_cast<size_t>(std::clamp<LONG_PTR>(
          static_cast<LONG_PTR>(s.firstVisibleLine) + lines, 0, std::max<LONG_PTR>(last, 0)));
      EditChanged(hwnd);
      *result = TRUE;
      return true;
    }
    case EM_GETLINECOUNT:
    case EM_LINEFROMCHAR:
    case EM_LINEINDEX:
    case EM_LINELENGTH:
    case EM_GETFIRSTVISIBLELINE:
      *result = EditLines(hwnd, s, msg, wParam);
      return true;
    case EM_POSFROMCHAR: {
      // The place behind the last character holds no character, so it gets -1 too.
      if (wParam >= s.text.size()) {
        *result = -1;
        return true;
      }
      const POINT at = EditPositionOf(hwnd, s, wParam);
      *result = MAKELPARAM(static_cast<WORD>(at.x), static_cast<WORD>(at.y));
      return true;
    }
    case EM_CHARFROMPOS: {
      // The answer carries the character's index in its low word and the line in its high word.
      const size_t index = EditIndexAt(hwnd, s, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      *result = MAKELPARAM(static_cast<WORD>(index), static_cast<WORD>(EditLineOf(s.text, index)));
      return true;
    }
    case EM_SETCUEBANNER:
    case EM_GETCUEBANNER:
      *result = EditCueBanner(s, msg, wParam, lParam);
      if (msg == EM_SETCUEBANNER) EditChanged(hwnd);
      return true;
    case EM_SETPASSWORDCHAR:
      s.passwordChar = static_cast<char16_t>(wParam);
      EditChanged(hwnd);
      return true;
    case EM_GETPASSWORDCHAR:
      *result = s.passwordChar;
      return true;
    default:
      return false;
  }
}

// Describes the last change made by EditReplace, so a view can apply just that piece. Undo and
// WM_SETTEXT do not touch these fields and call ControlViewChanged without naming TextEdited.
bool GetEditChange(HWND hwnd, EditChange* change) {
  auto state = TextControlOf(hwnd);
  if (!state || !change) return false;
  change->start = state->editStart;
  change->removed = state->editRemoved;
  change->inserted = state->editInserted;
  change->length = state->text.size();
  change->selStart = state->selStart;
  change->selEnd = state->selEnd;
  change->firstVisibleLine = state->firstVisibleLine;
  return true;
}

// Hands out the full state to draw from, where GetEditChange gives only the last edit's piece.
// False, with the view untouched, when the window has no text state.
bool GetEditView(HWND hwnd, EditView* view) {
  auto state = TextControlOf(hwnd);
  if (!state || !view) return false;
  view->style = EditStyle(hwnd);
  view->text = state->text;
  view->selStart = state->selStart;
  view->selEnd = state->selEnd;
  view->font = state->font;
  view->cueBanner = state->cueBanner;
  view->passwordChar = state->passwordChar;
  view->firstVisibleLine = state->firstVisibleLine;
  view->rich = state->rich;
  view->suggestions = state->suggestions;
  view->suggestion = state->suggestion;
  return true;
}

}  // namespace plat::ui::controls
