// Message boxes: the box's template is built for its type, the dialog
// manager makes and runs it, and the box's own procedure lays out the icon,
// text and buttons in pixels once the font is known (ui/MessageBox.h).
#include "ui/MessageBox.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dialogmgr/DialogManager.h"
#include "gdi/CommCtrl.h"
#include "gdi/ShellIcons.h"
#include "gdi/WinGdi.h"
#include "ui/Clipboard.h"
#include "ui/DialogTemplate.h"
#include "ui/Keyboard.h"
#include "ui/WinCtrls.h"
#include "user/GuiHost.h"
#include "win32/Afx.h"
#include "win32/FileApi.h"
#include "win32/GlobalMemory.h"
#include "win32/Module.h"
#include "win32/TextConv.h"
#include "win32/WinApp.h"
#include "win32/WinError.h"

namespace {

// The id does three jobs: it is the button's control id in the template, the id its WM_COMMAND
// carries, and the answer MessageBoxW returns. The label points at a string literal, so a button
// can be copied freely.
struct MessageBoxButton {
  int id;
  const char16_t* label;
};

// Windows' buttons of each type, in their order on the row.
std::vector<MessageBoxButton> MessageBoxButtonsOf(UINT type) {
  static const MessageBoxButton kOk{IDOK, u"OK"}, kCancel{IDCANCEL, u"Cancel"}, kAbort{IDABORT, u"&Abort"},
      kRetry{IDRETRY, u"&Retry"}, kIgnore{IDIGNORE, u"&Ignore"}, kYes{IDYES, u"&Yes"}, kNo{IDNO, u"&No"};
  // A type value without a case of its own gets the lone OK, so the list is never empty.
  // DefaultIndex and MessageBoxWithoutGui rely on that when they pick a button by index.
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {kOk, kCancel};
    case MB_ABORTRETRYIGNORE: return {kAbort, kRetry, kIgnore};
    case MB_YESNOCANCEL: return {kYes, kNo, kCancel};
    case MB_YESNO: return {kYes, kNo};
    case MB_RETRYCANCEL: return {kRetry, kCancel};
    default: return {kOk};
  }
}

// Gives the ordinal of a predefined icon, to be loaded with a null module. nullptr means that the
// box has no icon, and the layout then keeps no room for one.
LPCWSTR MessageBoxIconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
  }
}

// What one box shows; the procedure finds it through DWLP_USER.
struct MessageBoxRun {
  // MessageBoxW holds this object as a local and hands its address to the dialog, so the pointers
  // kept in DWLP_USER and in the keysFirst handler are good just as long as that call runs.
  std::u16string text;
  std::u16string caption;
  UINT type = MB_OK;
  std::vector<MessageBoxButton> buttons;
  HICON icon = nullptr;

  bool Has(int id) const {
    for (const auto& b : buttons)
      if (b.id == id) return true;
    return false;
  }
  // A box without Cancel but with only OK answers Escape with IDOK.
  int EscapeAnswer() const {
    // The result 0 means that Escape has no answer, as with Yes and No or with Abort, Retry and
    // Ignore. MessageBoxTemplate then leaves out the close box, and MessageBoxProc keeps the box
    // open.
    if (Has(IDCANCEL)) return IDCANCEL;
    return buttons.size() == 1 && buttons[0].id == IDOK ? IDOK : 0;
  }
  size_t DefaultIndex() const {
    // MB_DEFBUTTON2 is 0x100, so the shift gives 1, the second button. An index past the row falls
    // back to the first: MB_DEFBUTTON3 on a Yes and No box gives 2, which is not below 2, so the
    // result is 0.
    const size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? index : 0;
  }
};

// The text Ctrl+C copies, in Windows' form.
std::u16string MessageBoxCopyText(const MessageBoxRun& run) {
  const std::u16string rule = u"---------------------------\r\n";
  std::u16string out = rule + run.caption + u"\r\n" + rule + run.text + u"\r\n" + rule;
  for (const auto& b : run.buttons) {
    // The ampersands mark the access keys and are dropped, so "&Yes" is copied as "Yes".
    for (const char16_t* c = b.label; *c; ++c)
      if (*c != u'&') out.push_back(*c);
    out += u"   ";
  }
  return out + u"\r\n" + rule;
}

void MessageBoxCopy(HWND box, const MessageBoxRun& run) {
  const std::u16string text = MessageBoxCopyText(run);
  // CF_UNICODETEXT is read up to its terminator, so the null is copied too: a text of 2 characters
  // takes (2 + 1) * 2 = 6 bytes.
  const size_t bytes = (text.size() + 1) * sizeof(char16_t);
  // SetClipboardData wants movable memory. The block is filled before the clipboard is opened and
  // emptied, so a failed allocation leaves the old contents in place.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!block) return;
  std::memcpy(GlobalLock(block), text.c_str(), bytes);
  GlobalUnlock(block);
  if (!OpenClipboard(box)) {
    GlobalFree(block);
    return;
  }
  EmptyClipboard();
  // On success the clipboard owns the block and it must not be freed here; on failure it is still
  // ours to free.
  if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
  CloseClipboard();
}

// The box's measures in dialog units (as Windows' boxes keep them).
constexpr LONG kMessageBoxMargin = 7, kMessageBoxButtonWidth = 50, kMessageBoxButtonHeight = 14,
               kMessageBoxButtonGap = 4, kMessageBoxTextWidth = 278;
// This one is in pixels, unlike the measures above, and must not go through MessageBoxUnits.
constexpr LONG kMessageBoxIconSize = 32;

// MapDialogRect scales by the dialog's font, so the box must already exist with its font set. With
// left and top at 0, the right and bottom edges come back as the converted x and y.
POINT MessageBoxUnits(HWND box, LONG x, LONG y) {
  RECT r{0, 0, x, y};
  MapDialogRect(box, &r);
  return POINT{r.right, r.bottom};
}

// The text's size when it wraps at the widest a box's text may be.
SIZE MessageBoxMeasureText(HWND box, const std::u16string& text, LONG maxWidth) {
  HDC dc = GetDC(box);
  // The text must be measured in the font the box draws it with; in the DC's own font the lines
  // could break elsewhere and the control would get the wrong size.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(box, WM_GETFONT, 0, 0)));
  RECT r{0, 0, maxWidth, 0};
  // DT_CALCRECT draws nothing and sets r to the size needed. DT_NOPREFIX goes with SS_NOPREFIX in
  // the template, so an ampersand in the text is measured as the character that is shown.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// Over the owner, else in the middle of the work area.
void MessageBoxPlace(HWND box, LONG width, LONG height) {
  RECT area{};
  HWND owner = GetWindow(box, GW_OWNER);
  if (!owner || !GetWindowRect(owner, &area)) SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  // With an owner reaching from 100 to 900 and a box 300 wide, x is 100 + (800 - 300) / 2 = 350. A
  // box wider than the area gets a negative offset and sticks out evenly on both sides.
  const LONG x = area.left + (area.right - area.left - width) / 2;
  const LONG y = area.top + (area.bottom - area.top - height) / 2;
  SetWindowPos(box, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void MessageBoxLayout(HWND box, const MessageBoxRun& run) {
  const POINT margin = MessageBoxUnits(box, kMessageBoxMargin, kMessageBoxMargin);
  const POINT button = MessageBoxUnits(box, kMessageBoxButtonWidth, kMessageBoxButtonHeight);
  const LONG gap = MessageBoxUnits(box, kMessageBoxButtonGap, 0).x;
  const LONG iconWidth = run.icon ? kMessageBoxIconSize + margin.x : 0;
  const SIZE text = MessageBoxMeasureText(box, run.text, MessageBoxUnits(box, kMessageBoxTextWidth, 0).x);
  // The text is centred beside a taller icon: 16 pixels of text next to the icon's 32 start 8
  // below the margin. Text taller than the icon starts at the margin, and the icon stays at the
  // top.
  const LONG contentHeight = std::max<LONG>(text.cy, run.icon ? kMessageBoxIconSize : 0);
  if (run.icon)
    MoveWindow(GetDlgItem(box, IDC_MESSAGEBOX_ICON), margin.x, margin.y, kMessageBoxIconSize, kMessageBoxIconSize,
               FALSE);
  MoveWindow(GetDlgItem(box, IDC_MESSAGEBOX_TEXT), margin.x + iconWidth, margin.y + (contentHeight - text.cy) / 2,
             text.cx, text.cy, FALSE);
  const LONG count = static_cast<LONG>(run.buttons.size());
  const LONG row = count * button.x + (count - 1) * gap;
  // The wider of content and button row decides. With a margin of 11, buttons of 75, a gap of 6
  // and 100 of text without an icon, two buttons make a row of 156, the width is max(122, 178) =
  // 178, and the buttons start at 11 and 92.
  const LONG width = std::max(margin.x + iconWidth + text.cx + margin.x, margin.x + row + margin.x);
  const LONG top = margin.y + contentHeight + margin.y;
  // The row keeps to the right, as Windows' boxes do.
  LONG x = width - margin.x - row;
  for (const auto& b : run.buttons) {
    MoveWindow(GetDlgItem(box, b.id), x, top, button.x, button.y, FALSE);
    x += button.x + gap;
  }
  MessageBoxPlace(box, width, top + button.y + margin.y);
}

// wParam is a virtual key code, so 'C' matches with or without Shift. GetKeyState is negative
// while the key is down, because its high bit is set.
bool MessageBoxIsCopyKey(const MSG& msg) {
  return msg.message == WM_KEYDOWN && (msg.wParam == 'C' || msg.wParam == VK_INSERT) &&
         GetKeyState(VK_CONTROL) < 0;
}

BOOL MessageBoxInit(HWND box, MessageBoxRun* run) {
  // Stored before anything else, as MessageBoxProc looks here for the run at each WM_COMMAND.
  SetWindowLongPtrW(box, DWLP_USER, reinterpret_cast<LONG_PTR>(run));
  if (run->icon) SendDlgItemMessageW(box, IDC_MESSAGEBOX_ICON, STM_SETICON, reinterpret_cast<WPARAM>(run->icon), 0);
  MessageBoxLayout(box, *run);
  if (auto state = plat::ui::detail::DialogStateOf(box)) {
    // The handler returns true for a copy key once the text is copied, and false for other
    // messages. It captures the run by pointer and makes no copy of it.
    state->keysFirst = [box, run](const MSG& msg) {
      if (!MessageBoxIsCopyKey(msg)) return false;
      MessageBoxCopy(box, *run);
      return true;
    };
  }
  // MB_YESNO with MB_DEFBUTTON2 gives index 1 and so IDNO. The same button becomes the dialog's
  // default and gets the focus, so Enter and Space both start out on it.
  const int defaultId = run->buttons[run->DefaultIndex()].id;
  SendMessageW(box, DM_SETDEFID, static_cast<WPARAM>(defaultId), 0);
  plat::ui::detail::DialogFocusControl(box, GetDlgItem(box, defaultId));
  if (run->type & MB_SETFOREGROUND) SetForegroundWindow(box);
  return FALSE;  // the focus is set
}

INT_PTR CALLBACK MessageBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) return MessageBoxInit(box, reinterpret_cast<MessageBoxRun*>(lParam));
  if (message != WM_COMMAND) return FALSE;
  // Null until WM_INITDIALOG has stored the run; a command that comes earlier is left unhandled.
  const auto* run = reinterpret_cast<const MessageBoxRun*>(GetWindowLongPtrW(box, DWLP_USER));
  if (!run) return FALSE;
  int id = static_cast<int>(wParam & 0xFFFF);
  // Escape and the close box come as IDCANCEL.
  if (id == IDCANCEL && !run->Has(IDCANCEL)) id = run->EscapeAnswer();
  // An id of 0 or one without a button ends nothing: Escape in a Yes and No box leaves it open.
  // The command still counts as handled.
  if (id && run->Has(id)) EndDialog(box, id);
  return TRUE;
}

std::vector<BYTE> MessageBoxTemplate(const MessageBoxRun& run) {
  DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  // No close box where neither Cancel nor a lone OK could answer it.
  if (run.EscapeAnswer()) style |= WS_SYSMENU;
  DWORD exStyle = 0;
  if (run.type & (MB_TOPMOST | MB_SYSTEMMODAL)) exStyle |= WS_EX_TOPMOST;
  // The positions and sizes here and in the controls below are placeholders. MessageBoxLayout sets
  // the real ones during WM_INITDIALOG, when the font can be measured.
  plat::ui::DialogTemplate t(style, 0, 0, 100, 50, run.caption);
  t.ExStyle(exStyle).Font(8, u"MS Shell Dlg");
  using plat::ui::DialogName;
  if (run.icon)
    t.Control(DialogName::Ordinal(plat::ui::kDialogStaticAtom), DialogName::Text({}), IDC_MESSAGEBOX_ICON, 0, 0, 21,
              20, SS_ICON | WS_VISIBLE);
  t.Control(DialogName::Ordinal(plat::ui::kDialogStaticAtom), DialogName::Text(run.text), IDC_MESSAGEBOX_TEXT, 0, 0,
            10, 10, SS_LEFT | SS_NOPREFIX | WS_VISIBLE | WS_GROUP);
  const size_t defaultIndex = run.DefaultIndex();
  for (size_t k = 0; k < run.buttons.size(); ++k) {
    DWORD buttonStyle = WS_VISIBLE | WS_TABSTOP | (k == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    // WS_GROUP on the first button starts a new group, so the arrow keys move among the buttons
    // and not to the text before them.
    if (k == 0) buttonStyle |= WS_GROUP;
    t.Control(DialogName::Ordinal(plat::ui::kDialogButtonAtom), DialogName::Text(run.buttons[k].label),
              static_cast<DWORD>(run.buttons[k].id), 0, 0, kMessageBoxButtonWidth, kMessageBoxButtonHeight,
              buttonStyle);
  }
  return t.Bytes();
}

// The window the box is modal to: the top-level window of the one given.
HWND MessageBoxOwner(HWND hWnd) {
  // A null or stale handle leaves the box without an owner instead of making it fail.
  if (!hWnd || !IsWindow(hWnd)) return nullptr;
  return GetAncestor(hWnd, GA_ROOT);
}

// MB_TASKMODAL without an owner: the thread's other top-level windows are
// disabled while the box shows, and enabled again after it.
std::vector<HWND> MessageBoxDisableThreadWindows() {
  std::vector<HWND> disabled;
  // The walk needs some window to start from; its root will do, as GW_HWNDFIRST then goes to the
  // top of the z-order. With no active or foreground window nothing is disabled.
  HWND any = GetActiveWindow() ? GetActiveWindow() : GetForegroundWindow();
  if (!any) return disabled;
  const DWORD thread = GetCurrentThreadId();
  for (HWND w = GetWindow(GetAncestor(any, GA_ROOT), GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT)) {
    // Windows that were disabled before are left out of the list, so MessageBoxW does not enable
    // them afterwards.
    if (GetWindowThreadProcessId(w, nullptr) != thread || !IsWindowEnabled(w)) continue;
    EnableWindow(w, FALSE);
    disabled.push_back(w);
  }
  return disabled;
}

struct MessageBoxStockIcon {
  WORD id;
  std::vector<std::string> names;
};

const std::vector<MessageBoxStockIcon>& MessageBoxStockIcons() {
  static const std::vector<MessageBoxStockIcon> icons = {
      {32512, {"application-x-executable"}},
      {32513, {"dialog-error"}},
      {32514, {"dialog-question"}},
      {32515, {"dialog-warning"}},
      {32516, {"dialog-information"}},
      {32518, {"security-high", "dialog-password"}},
  };
  return icons;
}

}  // namespace

// Serves ordinals only; a string name fails with ERROR_RESOURCE_NAME_NOT_FOUND. Loaded handles
// stay in a map keyed by module and ordinal and are shared between callers, so no caller may
// destroy one. A null module selects the themed stock icons.
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  if (!IS_INTRESOURCE(lpIconName)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(lpIconName));
  static std::mutex lock;
  static std::map<std::pair<HINSTANCE, WORD>, HICON> loaded;
  // The lock is held during loading too, so two threads that ask for the same icon get one handle.
  std::lock_guard<std::mutex> hold(lock);
  if (auto it = loaded.find({hInstance, id}); it != loaded.end()) return it->second;
  if (hInstance) {
    auto* icon = static_cast<HICON>(LoadImageW(hInstance, lpIconName, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    // A failure is not remembered, and the next call tries again.
    if (icon) loaded[{hInstance, id}] = icon;
    return icon;
  }
  for (const auto& stock : MessageBoxStockIcons()) {
    if (stock.id != id) continue;
    HICON icon = plat::ThemedIcon(stock.names, kMessageBoxIconSize);
    if (icon) loaded[{hInstance, id}] = icon;
    return icon;
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

// ---- answers for a program that a test starts (ui/MessageBox.h)
namespace {

struct MessageBoxScript {
  std::mutex lock;
  std::vector<int> answers;
  size_t next = 0;
};

// The list of ids in the variable, read once per list.
MessageBoxScript* MessageBoxScriptFrom(const char* variable) {
  auto* s = new MessageBoxScript;  // lives as long as the process: boxes may come from any destructor
  const char* list = std::getenv(variable);
  // An unset variable gives an empty script. "6,2" gives 6 and then 2; "6,x,2" gives just 6,
  // because strtol reads nothing at the x and the loop stops there.
  for (const char* p = list; p && *p;) {
    char* end = nullptr;
    const long id = std::strtol(p, &end, 10);
    if (end == p) break;
    s->answers.push_back(static_cast<int>(id));
    p = *end == ',' ? end + 1 : end;
  }
  return s;
}

MessageBoxScript& MessageBoxScriptOfProcess() {
  static MessageBoxScript* script = MessageBoxScriptFrom("ORVIDA_MESSAGEBOX_ANSWERS");
  return *script;
}

// The next answer of the script, said on standard error as "<kind> [caption]<text> -> id"; none when it is used up.
std::optional<int> MessageBoxNextAnswer(MessageBoxScript& script, const char* kind, const std::u16string& caption,
                                        const std::string& said) {
  // The lock covers the printing as well, so the lines on standard error come in the order in
  // which the answers were taken.
  std::lock_guard<std::mutex> guard(script.lock);
  if (script.next >= script.answers.size()) return std::nullopt;
  const int answer = script.answers[script.next++];
  std::fprintf(stderr, "%s [%s]%s -> %d\n", kind, plat::ToUtf8(caption).c_str(), said.c_str(), answer);
  std::fflush(stderr);
  return answer;
}

// The next scripted answer, the box said on standard error; none when the script is used up.
std::optional<int> MessageBoxScriptedAnswer(const std::u16string& caption, const std::u16string& text) {
  return MessageBoxNextAnswer(MessageBoxScriptOfProcess(), "MessageBox", caption, ": " + plat::ToUtf8(text));
}

}  // namespace

// Takes from the same script as MessageBoxW, so prompts and message boxes use up one common list
// in the order they appear.
std::optional<int> plat::ui::detail::ScriptedPromptAnswer(const std::u16string& caption, const std::u16string& text) {
  return MessageBoxScriptedAnswer(caption, text);
}

std::optional<int> plat::ui::detail::ScriptedDialogAnswer(const std::u16string& caption) {
  // Dialogs have a list and a position of their own and do not use up the answers meant for
  // message boxes.
  static MessageBoxScript* script = MessageBoxScriptFrom("ORVIDA_DIALOG_ANSWERS");
  return MessageBoxNextAnswer(*script, "Dialog", caption, "");
}
// ----

// ---- a process without a GUI (a console program) cannot show a box
namespace {

// The box said on standard error; its default button's id.
int MessageBoxWithoutGui(const std::u16string& caption, const std::u16string& text, UINT type) {
  const std::vector<MessageBoxButton> buttons = MessageBoxButtonsOf(type);
  // The index is held to the last button; the subtraction cannot wrap, as the list has at least
  // one entry.
  const size_t chosen = std::min<size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
  std::fprintf(stderr, "MessageBox [%s]: %s\n", plat::ToUtf8(caption).c_str(), plat::ToUtf8(text).c_str());
  std::fflush(stderr);
  return buttons[chosen].id;
}

}  // namespace
// ----

int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  // A scripted answer comes first, even where no GUI runs, and is returned without a check that
  // the box has such a button.
  if (const std::optional<int> answer =
          MessageBoxScriptedAnswer(lpCaption ? lpCaption : u"Error", lpText ? lpText : u""))
    return *answer;
  if (!plat::ui::detail::RunningGuiHost())
    return MessageBoxWithoutGui(lpCaption ? lpCaption : u"Error", lpText ? lpText : u"", uType);
  MessageBoxRun run;
  run.text = lpText ? lpText : u"";
  run.caption = lpCaption ? lpCaption : u"Error";
  run.type = uType;
  run.buttons = MessageBoxButtonsOf(uType);
  // If the icon cannot be loaded, run.icon stays null and the box is built and laid out without
  // one.
  if (LPCWSTR icon = MessageBoxIconOf(uType)) run.icon = LoadIconW(nullptr, icon);
  const std::vector<BYTE> bytes = MessageBoxTemplate(run);
  HWND owner = MessageBoxOwner(hWnd);
  std::vector<HWND> disabled;
  // Done before the box is created, so the box itself is not among the windows disabled.
  if (!owner && (uType & MB_TASKMODAL)) disabled = MessageBoxDisableThreadWindows();
  HWND box = plat::ui::CreateDialogFromTemplate(nullptr, bytes.data(), bytes.size(), owner, MessageBoxProc,
                                                reinterpret_cast<LPARAM>(&run));
  const INT_PTR result = box ? plat::ui::detail::RunDialogModal(box, owner) : 0;
  // Runs even when no box could be made. A window may have been destroyed while the box was up,
  // hence the check.
  for (HWND w : disabled)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  return result < 0 ? 0 : static_cast<int>(result);
}

namespace {
std::atomic<unsigned> g_messageBeeps{0};
}  // namespace

BOOL MessageBeep(UINT) {
  // Counted before the host is looked for, so a process without a GUI counts its beeps too.
  g_messageBeeps.fetch_add(1);
  if (auto* host = plat::ui::detail::RunningGuiHost()) host->RingBell();
  return TRUE;
}

unsigned plat::ui::MessageBeepsForTesting() { return g_messageBeeps.load(); }

CString AfxGetAppName() {
  if (CWinApp* app = AfxGetApp(); app && app->m_pszAppName) return CString(app->m_pszAppName);
  WCHAR path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::u16string name(path);
  // Without a name from the application object, the program's file name serves: a path ending in
  // "\Tool.v2.exe" gives "Tool.v2", as just the last extension is cut. A dot in first place is
  // kept, or the name would be empty.
  if (const size_t slash = name.find_last_of(u"\\/"); slash != std::u16string::npos) name.erase(0, slash + 1);
  if (const size_t dot = name.rfind(u'.'); dot != std::u16string::npos && dot > 0) name.erase(dot);
  return CString(name.c_str());
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
  // An icon the caller chose is kept. Otherwise the buttons decide: MB_YESNO is 4 and becomes 0x24
  // with the question mark, while Abort, Retry, Ignore and Retry, Cancel stay without an icon.
  if ((nType & MB_ICONMASK) == 0) {
    switch (nType & MB_TYPEMASK) {
      case MB_OK:
      case MB_OKCANCEL: nType |= MB_ICONEXCLAMATION; break;
      case MB_YESNO:
      case MB_YESNOCANCEL: nType |= MB_ICONQUESTION; break;
      default: break;
    }
  }
  CWinApp* app = AfxGetApp();
  // The context is put back after the box, so a box raised while another is up leaves the outer
  // one's help context as it was. With an nIDHelp of 0 the current context stays in force.
  const DWORD outerContext = app ? app->m_dwPromptContext : 0;
  if (app && nIDHelp != 0) app->m_dwPromptContext = HID_BASE_PROMPT + nIDHelp;
  CWnd* main = AfxGetMainWnd();
  HWND owner = main && main->m_hWnd ? GetAncestor(main->m_hWnd, GA_ROOT) : nullptr;
  const CString caption = AfxGetAppName();
  const int result = MessageBoxW(owner, lpszText, caption, nType);
  if (app) app->m_dwPromptContext = outerContext;
  return result;
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  LPCWSTR found = nullptr;
  // With a buffer size of 0, LoadStringW stores a pointer to the resource's own text, which need
  // not end in a null. The returned length is therefore needed to copy it; a missing string gives
  // an empty text.
  const int length = LoadStringW(AfxGetResourceHandle(), nIDPrompt, reinterpret_cast<LPWSTR>(&found), 0);
  const std::u16string text = length > 0 ? std::u16string(found, static_cast<size_t>(length)) : std::u16string();
  // The value -1 stands for "use the prompt's own id as the help id".
  if (nIDHelp == static_cast<UINT>(-1)) nIDHelp = nIDPrompt;
  return AfxMessageBox(text.c_str(), nType, nIDHelp);
}
