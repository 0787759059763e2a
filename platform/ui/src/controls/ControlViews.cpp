// The view host of the standard controls and what every control shares:
// its parent's notifications and colours (ControlViews.h).
#include "controls/ControlViews.h"

#include <algorithm>
#include <atomic>

#include "ui/AfxWin.h"

namespace plat::ui::controls {

namespace {
// Connects the controls' window procedures to an optional view host and gives them shared handling
// of text, fonts, parent notifications and colours. The host pointer is the only state kept here;
// the forwarding functions do nothing, or answer false, while it is null, so controls also run
// without a screen. The host is not owned: whoever installs it keeps it alive until it is
// replaced. Text and font changes are stored first and announced through ControlViewChanged
// afterwards, so a host reading the control back finds the new state.
std::atomic<ControlViewHost*> g_controlViewHost{nullptr};
}  // namespace

void InstallControlViewHost(ControlViewHost* host) { g_controlViewHost.store(host); }

void ControlViewCreated(HWND hwnd, ControlKind kind) {
  // One load into a local makes the test and the call use the same pointer, even if the host is
  // replaced in between.
  if (ControlViewHost* host = g_controlViewHost.load()) host->ControlCreated(hwnd, kind);
}

void ControlViewChanged(HWND hwnd, ControlChange change, int index) {
  if (ControlViewHost* host = g_controlViewHost.load()) host->ControlChanged(hwnd, change, index);
}

bool ControlViewCharPosition(HWND hwnd, size_t index, POINT* at) {
  ControlViewHost* host = g_controlViewHost.load();
  // Without a host the answer is false and the output is left unwritten, so callers must test the
  // result before using it.
  return host && host->CharPosition(hwnd, index, at);
}

bool ControlViewCharAtPoint(HWND hwnd, POINT at, size_t* index) {
  ControlViewHost* host = g_controlViewHost.load();
  return host && host->CharAtPoint(hwnd, at, index);
}

bool ControlViewItemsArea(HWND hwnd, RECT* area) {
  ControlViewHost* host = g_controlViewHost.load();
  return host && host->ItemsArea(hwnd, area);
}

bool ControlViewItemRect(HWND hwnd, int index, RECT* rect) {
  ControlViewHost* host = g_controlViewHost.load();
  return host && host->ItemRect(hwnd, index, rect);
}

void ControlViewTakeTyped(HWND hwnd) {
  if (ControlViewHost* host = g_controlViewHost.load()) host->TakeTyped(hwnd);
}

void NotifyControlParent(HWND control, WORD code) {
  HWND parent = ::GetParent(control);
  if (!parent) return;
  // The id shares wParam with the code and so is cut to 16 bits: id 1001 with code 0x0300 gives
  // 0x030003E9.
  const auto id = static_cast<WORD>(::GetWindowLongPtrW(control, GWLP_ID));
  ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

ControlColors AskControlColors(HWND control, UINT message) {
  ControlColors colors;
  HWND parent = ::GetParent(control);
  // A memory DC made just for the question: the parent sets colours and font in it, and they are
  // read back without anything being drawn on the screen.
  HDC dc = CreateCompatibleDC(nullptr);
  if (!parent || !dc) {
    if (dc) DeleteDC(dc);
    return colors;
  }
  // The defaults go in before the parent is asked, so a parent that changes only one colour leaves
  // the other at its system value.
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX ? COLOR_WINDOW
                                                                                          : COLOR_BTNFACE));
  // ---- the control's font in the DC, so a parent's own choice shows
  const auto ownFont = reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0));
  const HGDIOBJ asked = ownFont ? static_cast<HGDIOBJ>(ownFont) : GetStockObject(DEFAULT_GUI_FONT);
  const HGDIOBJ original = SelectObject(dc, asked);
  // ----
  const auto brush = reinterpret_cast<HBRUSH>(
      ::SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  // ---- the font the parent left selected
  const HGDIOBJ answered = SelectObject(dc, original);
  // Putting the original font back returns whichever was selected last. If that differs from the
  // one offered, the parent chose it; the handle is passed on without taking ownership.
  if (answered && answered != asked) colors.font = static_cast<HFONT>(answered);
  // ----
  colors.text = GetTextColor(dc);
  colors.background = GetBkColor(dc);
  colors.bkMode = GetBkMode(dc);
  // The text colour, background and mode are filled in even when no brush came back;
  // parentAnswered tells the two cases apart.
  if (brush) {
    colors.parentAnswered = true;
    LOGBRUSH logBrush{};
    if (brush == GetStockObject(NULL_BRUSH) ||
        (GetObjectW(brush, sizeof logBrush, &logBrush) == sizeof logBrush && logBrush.lbStyle == BS_NULL))
      colors.nullBrush = true;
    else
      colors.brush = logBrush.lbColor;
  }
  DeleteDC(dc);
  return colors;
}

std::u16string ControlText(HWND hwnd) {
  const LRESULT length = ::SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0);
  // One unit more than the length leaves room for the terminator: "abc" gives a buffer of 4, a
  // reply of 3 and a final size of 3.
  std::u16string text(static_cast<size_t>(length > 0 ? length : 0) + 1, u'\0');
  const LRESULT got = ::SendMessageW(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

LRESULT ControlTextMessage(HWND hwnd, std::u16string& text, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETTEXT:
      text = lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"";
      ::DefWindowProcW(hwnd, msg, wParam, lParam);
      ControlViewChanged(hwnd);
      return TRUE;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      if (!out || wParam == 0) return 0;
      // wParam counts the terminator, so "Hello" with room for 4 copies "Hel" and returns 3. The
      // zero check above keeps the subtraction from wrapping.
      const size_t n = std::min<size_t>(text.size(), wParam - 1);
      std::copy_n(text.data(), n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    // Whatever is not a set or a get is answered as WM_GETTEXTLENGTH, so callers must pass just
    // the three text messages.
    default:
      return static_cast<LRESULT>(text.size());
  }
}

bool ControlCommonMessage(HWND hwnd, std::u16string& text, HFONT& font, UINT msg, WPARAM wParam, LPARAM lParam,
                          LRESULT* answer) {
  *answer = 0;
  switch (msg) {
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      *answer = ControlTextMessage(hwnd, text, msg, wParam, lParam);
      return true;
    case WM_SETFONT:
      // Only the handle is kept, so the font must outlive its use by the control.
      font = reinterpret_cast<HFONT>(wParam);
      ControlViewChanged(hwnd);
      return true;
    case WM_GETFONT:
      *answer = reinterpret_cast<LRESULT>(font);
      return true;
    case WM_ENABLE:
      ControlViewChanged(hwnd);
      return true;
    default:
      return false;
  }
}

// Takes the lParam of a creation message and returns an empty string for a null structure, a
// missing name or an ordinal.
std::u16string ControlCreateText(LPARAM createStruct) {
  const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(createStruct);
  // A template's image control names its resource by ordinal (0xFFFF, id).
  if (!cs || !cs->lpszName || cs->lpszName[0] == 0xFFFF) return {};
  return cs->lpszName;
}

}  // namespace plat::ui::controls
