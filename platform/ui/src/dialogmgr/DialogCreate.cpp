// Dialogs from templates: the dialog class and its default procedure, the
// dialog font and its units, the creation of the dialog and its controls,
// the search for a named template, and the Win32 modal run. Navigation
// lives in DialogNavigation.cpp.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "dialogmgr/DialogManager.h"
#include "gdi/WinGdi.h"
#include "gdi/WindowPaint.h"
#include "ui/AfxCtrls.h"
#include "ui/Keyboard.h"
#include "win32/Crt.h"
#include "win32/MulDiv.h"
#include "win32/WinString.h"

namespace {

const char16_t kDialogCreateClass[] = u"#32770";
// The key of a dialog's state among its window's attachments.
const char kDialogCreateStateKey = 0;

// Windows' dialog faces that stand for the system font.
constexpr const char16_t* kDialogCreateSystemFaces[] = {u"MS Shell Dlg", u"MS Shell Dlg 2", u"MS Sans Serif",
                                                        u"Microsoft Sans Serif", u"Segoe UI", u"System"};

bool DialogCreateIsSystemFace(const std::u16string& face) {
  if (face.empty()) return true;
  return std::any_of(std::begin(kDialogCreateSystemFaces), std::end(kDialogCreateSystemFaces),
                     [&](const char16_t* known) { return _wcsicmp(face.c_str(), known) == 0; });
}

// The font of a template's DS_SETFONT fields, at 96 dpi.
LOGFONTW DialogCreateLogFont(const std::u16string& face, WORD pointSize, WORD weight, BYTE italic) {
  LOGFONTW lf{};
  lf.lfHeight = -MulDiv(pointSize ? pointSize : 8, 96, 72);
  lf.lfWeight = weight ? weight : FW_NORMAL;
  lf.lfItalic = italic ? 1 : 0;
  std::u16string installed = face;
  if (DialogCreateIsSystemFace(face)) {
    LOGFONTW system{};
    // The system font's face: what the desktop (or a test) sets.
    if (SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof system, &system, 0)) installed = system.lfFaceName;
  }
  const size_t n = std::min(installed.size(), std::size(lf.lfFaceName) - 1);
  std::copy_n(installed.data(), n, lf.lfFaceName);
  return lf;
}

SIZE DialogCreateMeasureNow(const LOGFONTW& lf) {
  SIZE units{8, 16};
  HDC dc = CreateCompatibleDC(nullptr);
  HFONT font = CreateFontIndirectW(&lf);
  if (dc && font) {
    HGDIOBJ before = SelectObject(dc, font);
    TEXTMETRICW tm{};
    if (GetTextMetricsW(dc, &tm) && tm.tmAveCharWidth > 0 && tm.tmHeight > 0)
      units = SIZE{tm.tmAveCharWidth, tm.tmHeight};
    SelectObject(dc, before);
  }
  if (font) DeleteObject(font);
  if (dc) DeleteDC(dc);
  return units;
}

// A font's units are measured once: every dialog of a program shares a few fonts.
SIZE DialogCreateMeasure(const LOGFONTW& lf) {
  using Key = std::tuple<std::u16string, LONG, LONG, BYTE>;
  static std::mutex lock;
  static std::map<Key, SIZE> measured;
  const Key key{lf.lfFaceName, lf.lfHeight, lf.lfWeight, lf.lfItalic};
  {
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = measured.find(key); it != measured.end()) return it->second;
  }
  const SIZE units = DialogCreateMeasureNow(lf);
  std::lock_guard<std::mutex> guard(lock);
  measured[key] = units;
  return units;
}

SIZE DialogCreateSystemUnits() {
  const LONG units = GetDialogBaseUnits();
  return SIZE{units & 0xFFFF, (units >> 16) & 0xFFFF};
}

// Dialog units to pixels: a quarter of the base width across, an eighth of
// the base height down.
RECT DialogCreateScale(SIZE base, RECT r) {
  r.left = MulDiv(r.left, base.cx, 4);
  r.right = MulDiv(r.right, base.cx, 4);
  r.top = MulDiv(r.top, base.cy, 8);
  r.bottom = MulDiv(r.bottom, base.cy, 8);
  return r;
}

RECT DialogCreatePixels(SIZE base, short x, short y, short cx, short cy) {
  return DialogCreateScale(base, RECT{x, y, x + cx, y + cy});
}

// ---- the dialog class

ATOM DialogCreateClassAtom() {
  static const ATOM atom = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &DefDlgProcW;
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.lpszClassName = kDialogCreateClass;
    return RegisterClassW(&wc);
  }();
  return atom;
}

// Messages whose answer is the dialog procedure's own value, not DWLP_MSGRESULT.
bool DialogCreateAnswersDirectly(UINT message) {
  return message == WM_INITDIALOG || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

// The control DM_GETDEFID names when none was set: the one that says it
// is the default push button.
WORD DialogCreateDefaultButtonId(HWND dialog) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (SendMessageW(child, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)
      return static_cast<WORD>(GetWindowLongPtrW(child, GWLP_ID));
  return 0;
}

// DM_SETDEFID: the old default push button becomes a plain one, the new one the default.
void DialogCreateSetDefault(HWND dialog, plat::ui::detail::DialogState& state, WORD id) {
  const auto restyle = [&](WORD which, LONG_PTR style) {
    HWND button = which ? GetDlgItem(dialog, which) : nullptr;
    if (button && (SendMessageW(button, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
      SendMessageW(button, BM_SETSTYLE, static_cast<WPARAM>(style), TRUE);
  };
  const WORD before = state.defaultId ? state.defaultId : DialogCreateDefaultButtonId(dialog);
  if (before != id) restyle(before, BS_PUSHBUTTON);
  state.defaultId = id;
  restyle(id, BS_DEFPUSHBUTTON);
}

// A dialog is erased in the dialog colour, or with the brush its procedure
// answers WM_CTLCOLORDLG with.
LRESULT DialogCreateErase(HWND dialog, HDC hdc) {
  if (!hdc) return 0;
  auto brush = reinterpret_cast<HBRUSH>(
      SendMessageW(dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(dialog)));
  if (!brush) brush = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_3DFACE + 1));
  return plat::gdi::EraseBackground(dialog, hdc, brush) ? 1 : 0;
}

// The default procedure's own answers, after the dialog procedure's FALSE.
LRESULT DialogCreateDefault(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto state = plat::ui::detail::DialogStateOf(hwnd);
  if (!state) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case DM_GETDEFID: {
      const WORD id = state->defaultId ? state->defaultId : DialogCreateDefaultButtonId(hwnd);
      return id ? static_cast<LRESULT>(id | (static_cast<DWORD>(DC_HASDEFID) << 16)) : 0;
    }
    case DM_SETDEFID:
      DialogCreateSetDefault(hwnd, *state, static_cast<WORD>(wParam));
      return TRUE;
    case WM_NEXTDLGCTL: {
      HWND next = (lParam & 0xFFFF) ? reinterpret_cast<HWND>(wParam)
                                    : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0 ? TRUE : FALSE);
      if (next) plat::ui::detail::DialogFocusControl(hwnd, next);
      return 0;
    }
    case WM_ERASEBKGND:
      return DialogCreateErase(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(state->font);
    case WM_SETFONT:
      state->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_CLOSE: {
      // As the Cancel button would, unless it is there and disabled.
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      if (!cancel || IsWindowEnabled(cancel))
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case WM_ACTIVATE:
      if ((wParam & 0xFFFF) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) state->lastFocus = focus;
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SETFOCUS: {
      // The focus belongs on a control: the one that had it, else the first.
      HWND target = state->lastFocus && IsWindow(state->lastFocus) && IsChild(hwnd, state->lastFocus)
                        ? state->lastFocus
                        : GetNextDlgTabItem(hwnd, nullptr, FALSE);
      if (target) plat::ui::detail::DialogFocusControl(hwnd, target);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// ---- creation

// A control's title: a text, or 0xFFFF and the resource id as Windows hands
// an ordinal title to the control.
std::u16string DialogCreateTitle(const plat::ui::DialogName& title) {
  if (!title.isOrdinal) return title.text;
  return std::u16string{char16_t(0xFFFF), char16_t(title.ordinal)};
}

std::u16string DialogCreateControlClass(const plat::ui::DialogName& windowClass) {
  return windowClass.isOrdinal ? plat::ui::PredefinedControlClassName(windowClass.ordinal) : windowClass.text;
}

bool DialogCreateControl(HWND dialog, HINSTANCE instance, const plat::ui::DialogControlTemplate& c,
                         const plat::ui::detail::DialogState& state) {
  const std::u16string cls = DialogCreateControlClass(c.windowClass);
  if (cls.empty()) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return false;
  }
  const std::u16string title = DialogCreateTitle(c.title);
  // The control hears its creation data as Windows passes it: the size word, then the bytes.
  std::vector<BYTE> data;
  if (!c.creationData.empty()) {
    const WORD size = static_cast<WORD>(c.creationData.size());
    data.push_back(static_cast<BYTE>(size & 0xFF));
    data.push_back(static_cast<BYTE>(size >> 8));
    data.insert(data.end(), c.creationData.begin(), c.creationData.end());
  }
  const RECT r = DialogCreatePixels(state.baseUnits, c.x, c.y, c.cx, c.cy);
  HWND control = CreateWindowExW(c.exStyle | WS_EX_NOPARENTNOTIFY, cls.c_str(), title.c_str(), c.style | WS_CHILD,
                                 r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(c.id)), instance,
                                 data.empty() ? nullptr : data.data());
  if (!control) return false;
  if (state.font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
  return true;
}

// Where a top-level dialog goes: its template's place from the owner's
// client area (the screen's with DS_ABSALIGN or without an owner), or the
// middle of the work area with DS_CENTER. A child is placed in its parent.
RECT DialogCreatePlace(const plat::ui::DialogTemplateContents& t, RECT r, HWND parent) {
  if (t.style & WS_CHILD) return r;
  if (t.style & DS_CENTER) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    const LONG x = work.left + (work.right - work.left - w) / 2, y = work.top + (work.bottom - work.top - h) / 2;
    return RECT{x, y, x + w, y + h};
  }
  RECT owner{};
  if (parent && !(t.style & DS_ABSALIGN) && GetWindowRect(parent, &owner)) OffsetRect(&r, owner.left, owner.top);
  return r;
}

// The RT_DIALOG resource of that name of the module itself (null: the
// program's), or null with the resource error.
const void* DialogCreateTemplateOf(HINSTANCE module, LPCWSTR name, size_t* size) {
  HRSRC found = FindResourceW(module, name, RT_DIALOG);
  if (!found) return nullptr;
  if (size) *size = SizeofResource(module, found);
  return LockResource(LoadResource(module, found));
}

// The state of a dialog being made: its font and base units.
std::shared_ptr<plat::ui::detail::DialogState> DialogCreateState(const plat::ui::DialogTemplateContents& t) {
  auto state = std::make_shared<plat::ui::detail::DialogState>();
  if (t.style & DS_SETFONT) {
    const LOGFONTW lf = DialogCreateLogFont(t.typeface, t.pointSize, t.weight, t.italic);
    state->ownedFont = CreateFontIndirectW(&lf);
    state->baseUnits = DialogCreateMeasure(lf);
  } else {
    state->baseUnits = DialogCreateSystemUnits();
  }
  return state;
}

HWND DialogCreateWindow(HINSTANCE instance, const plat::ui::DialogTemplateContents& t,
                        const plat::ui::detail::DialogState& state, HWND parent) {
  DWORD style = t.style, exStyle = t.exStyle;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME;
  if (style & DS_CONTROL) {
    style &= ~static_cast<DWORD>(WS_CAPTION | WS_SYSMENU);
    exStyle |= WS_EX_CONTROLPARENT;
  }
  // Shown once WM_INITDIALOG has run.
  style &= ~static_cast<DWORD>(WS_VISIBLE);
  const RECT r = DialogCreatePlace(t, DialogCreatePixels(state.baseUnits, t.x, t.y, t.cx, t.cy), parent);
  const std::u16string cls = t.windowClass.isOrdinal || t.windowClass.text.empty() ? kDialogCreateClass
                                                                                    : t.windowClass.text;
  return CreateWindowExW(exStyle, cls.c_str(), t.title.c_str(), style, r.left, r.top, r.right - r.left,
                         r.bottom - r.top, parent, nullptr, instance, nullptr);
}

// A child form (a pane's page, a panel built when its data comes) takes
// the keyboard only from its own window's side: where the user is typing in
// another window of the program, a form made meanwhile leaves the focus
// there, or the keys after a click would land in a control of a pane the
// user never chose.
bool DialogCreateMayTakeFocus(HWND dialog, DWORD style) {
  if (!(style & WS_CHILD)) return true;
  const HWND focus = GetFocus();
  if (!focus) return true;
  for (HWND up = GetParent(dialog); up; up = GetParent(up))
    if (up == focus) return true;
  return false;
}

}  // namespace

namespace plat::ui::detail {

DialogState::~DialogState() {
  if (ownedFont) DeleteObject(ownedFont);
}

std::shared_ptr<DialogState> DialogStateOf(HWND hwnd) {
  return std::static_pointer_cast<DialogState>(plat::ui::GetWindowAttachment(hwnd, &kDialogCreateStateKey));
}

void FinishModalRun(HWND dialog, HWND owner, bool enableOwner) {
  if (owner && enableOwner) EnableWindow(owner, TRUE);
  // The owner takes the activation back before the dialog goes, so it does
  // not pass to another program's window.
  if (owner && IsWindow(owner) && !(GetWindowLongPtrW(owner, GWL_STYLE) & WS_CHILD)) SetForegroundWindow(owner);
  if (IsWindow(dialog)) ShowWindow(dialog, SW_HIDE);
}

}  // namespace plat::ui::detail

LRESULT DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hDlg, DWLP_DLGPROC));
  if (proc) {
    SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
    const INT_PTR handled = proc(hDlg, Msg, wParam, lParam);
    if (handled) return DialogCreateAnswersDirectly(Msg) ? handled : GetWindowLongPtrW(hDlg, DWLP_MSGRESULT);
    if (Msg == WM_INITDIALOG) return FALSE;
  }
  return DialogCreateDefault(hDlg, Msg, wParam, lParam);
}

namespace plat::ui {

SIZE DialogBaseUnitsOfFont(const std::u16string& face, WORD pointSize, WORD weight, BYTE italic) {
  if (face.empty()) return DialogCreateSystemUnits();
  return DialogCreateMeasure(DialogCreateLogFont(face, pointSize, weight, italic));
}

HWND CreateDialogFromTemplate(HINSTANCE hInstance, const void* bytes, size_t size, HWND hWndParent,
                              DLGPROC lpDialogFunc, LPARAM dwInitParam, const std::function<void(HWND)>& onMade) {
  DialogTemplateContents t;
  if (!ReadDialogTemplate(bytes, size, &t)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  if (!DialogCreateClassAtom()) return nullptr;
  auto state = DialogCreateState(t);
  HWND dialog = DialogCreateWindow(hInstance, t, *state, hWndParent);
  if (!dialog) return nullptr;
  SetWindowAttachment(dialog, &kDialogCreateStateKey, state);
  SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(lpDialogFunc));
  if (onMade) onMade(dialog);
  if (state->ownedFont) SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(state->ownedFont), FALSE);
  for (const DialogControlTemplate& c : t.controls) {
    if (DialogCreateControl(dialog, hInstance, c, *state) || (t.style & DS_NOFAILCREATE)) continue;
    const DWORD error = GetLastError();
    DestroyWindow(dialog);
    SetLastError(error ? error : ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  const LRESULT focus = SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), dwInitParam);
  // The dialog may have ended itself while it started.
  if (!IsWindow(dialog)) return nullptr;
  if (focus && first && DialogCreateMayTakeFocus(dialog, t.style)) detail::DialogFocusControl(dialog, first);
  if ((t.style & WS_VISIBLE) && !state->ended) ShowWindow(dialog, SW_SHOWNORMAL);
  return dialog;
}

const void* FindDialogTemplate(HINSTANCE hInstance, LPCWSTR lpTemplateName, size_t* size, HINSTANCE* foundIn) {
  std::vector<HINSTANCE> modules{hInstance};
  if (!hInstance)
    for (HMODULE m : plat::ModulesWithResource(RT_DIALOG))
      if (m) modules.push_back(m);
  DWORD error = ERROR_RESOURCE_TYPE_NOT_FOUND;
  for (HINSTANCE module : modules) {
    if (const void* bytes = DialogCreateTemplateOf(module, lpTemplateName, size)) {
      if (foundIn) *foundIn = module;
      return bytes;
    }
    if (GetLastError() == ERROR_RESOURCE_NAME_NOT_FOUND) error = ERROR_RESOURCE_NAME_NOT_FOUND;
  }
  SetLastError(error);
  return nullptr;
}

}  // namespace plat::ui

HWND CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW lpTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  return plat::ui::CreateDialogFromTemplate(hInstance, lpTemplate, plat::RegisteredResourceExtent(lpTemplate),
                                            hWndParent, lpDialogFunc, dwInitParam);
}

HWND CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
  size_t size = 0;
  const void* bytes = DialogCreateTemplateOf(hInstance, lpTemplateName, &size);
  if (!bytes) return nullptr;
  return plat::ui::CreateDialogFromTemplate(hInstance, bytes, size, hWndParent, lpDialogFunc, dwInitParam);
}

namespace {

// The Win32 modal run over a dialog just made.
INT_PTR DialogCreateRunModal(HWND dialog, HWND owner) {
  auto state = plat::ui::detail::DialogStateOf(dialog);
  const bool disableOwner = owner && IsWindowEnabled(owner);
  if (disableOwner) EnableWindow(owner, FALSE);
  state->modal = true;
  if (!state->ended) ShowWindow(dialog, SW_SHOWNORMAL);
  bool quit = false;
  WPARAM quitCode = 0;
  MSG msg{};
  while (!state->ended && IsWindow(dialog)) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (!got) {
      quit = true;
      quitCode = msg.wParam;
      break;
    }
    if (!IsDialogMessageW(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  plat::ui::detail::FinishModalRun(dialog, owner, disableOwner);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (!quit) return state->ended ? state->result : -1;
  PostQuitMessage(static_cast<int>(quitCode));
  return -1;
}

}  // namespace

INT_PTR plat::ui::detail::RunDialogModal(HWND dialog, HWND owner) { return DialogCreateRunModal(dialog, owner); }

INT_PTR DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATEW hDialogTemplate, HWND hWndParent,
                                DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  HWND dialog = CreateDialogIndirectParamW(hInstance, hDialogTemplate, hWndParent, lpDialogFunc, dwInitParam);
  return dialog ? DialogCreateRunModal(dialog, hWndParent) : -1;
}

INT_PTR DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                        LPARAM dwInitParam) {
  HWND dialog = CreateDialogParamW(hInstance, lpTemplateName, hWndParent, lpDialogFunc, dwInitParam);
  return dialog ? DialogCreateRunModal(dialog, hWndParent) : -1;
}

BOOL EndDialog(HWND hDlg, INT_PTR nResult) {
  auto state = plat::ui::detail::DialogStateOf(hDlg);
  if (!state) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  state->ended = true;
  state->result = nResult;
  if (!state->modal) ShowWindow(hDlg, SW_HIDE);
  return TRUE;
}

BOOL MapDialogRect(HWND hDlg, LPRECT lpRect) {
  auto state = plat::ui::detail::DialogStateOf(hDlg);
  if (!state || !lpRect) {
    SetLastError(state ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *lpRect = DialogCreateScale(state->baseUnits, *lpRect);
  return TRUE;
}
