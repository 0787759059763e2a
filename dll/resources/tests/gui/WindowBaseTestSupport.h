#pragma once
// What the localised window bases' tests share: their resource file (their
// templates: WindowBaseDialogs.dlg), one record for the three templates,
// with a bold and a coloured control, help tips, a help id, a control help
// key and a text that keeps a backslash-r; the help program the tests
// observe; the windows' texts, places and mouse moves, and the screen's
// pixels the translator overlay draws.
#include <functional>
#include <string>
#include <vector>

#include "gdi/WindowPaint.h"
#include "ui/AfxWin.h"
#include "ui/Mouse.h"

#include "dll/resources/tests/ResourceLoaderRun.h"
#include "resources/VXResManager.h"
#include "testsupport/TestFolder.h"
#include "win32/WinApp.h"

namespace windowbasetest {

enum : UINT { kDialogTemplate = 500, kFormTemplate = 501, kPageTemplate = 502 };
enum : UINT {
  kBold = 101,
  kPlain = 102,
  kColour = 103,
  kApply = 104,
  kEdit = 105,
  kUnlisted = 106,
  kFar = 107,
  kEscaped = 108,
  kClear = 9998,
  kTranslatorButton = 9999,
};
// The colour of the coloured control.
constexpr COLORREF kMarkColour = RGB(0, 160, 0);

inline const char kWindowBaseTable[] =
    "<dialog resid=\"VXRMDLG_WB\" helpid=\"HID_WINDOWBASE\"><caption xml:lang=\"x-default\">Localised</caption>"
    "<ctrl text=\"#l_bold\" style=\"bold\"><c xml:lang=\"x-default\" helptext=\"Bold tip\">MMMMMMMM</c></ctrl>"
    "<ctrl text=\"#l_plain\"><c xml:lang=\"x-default\">MMMMMMMM</c></ctrl>"
    "<ctrl text=\"#l_colour\" style=\"color=#00A000\"><c xml:lang=\"x-default\">MMMMMMMM</c></ctrl>"
    "<ctrl text=\"#l_apply\"><c xml:lang=\"x-default\" helptext=\"Applies it\">Apply</c></ctrl>"
    "<ctrl text=\"#l_far\"><c xml:lang=\"x-default\">A text far too long for its place</c></ctrl>"
    "<ctrl text=\"#l_escaped\"><c xml:lang=\"x-default\">A\\rB</c></ctrl>"
    "<ctrlhelp text=\"H_EDIT\"><c xml:lang=\"x-default\">Type here</c></ctrlhelp>"
    "</dialog>";

// A manager loaded with the table, in a folder of its own.
struct Session {
  testsupport::TestFolder folder;
  VXResManager manager;
  CString error;
  bool loaded = Load();

  bool Load() {
    const auto file = resourcetest::SmallResourceFile({{"dialog_table", kWindowBaseTable}});
    return manager.Load(file.WriteTo(folder, "res.xml").c_str(), error, false);
  }
  LONG HelpID() const { return manager.Dialogs().at(u"VXRMDLG_WB").HelpID(); }
};

// The application whose help the windows open: the contexts it was asked for.
class HelpApp : public CWinApp {
 public:
  std::vector<DWORD_PTR> contexts;
  void WinHelpInternal(DWORD_PTR dwData, UINT) override { contexts.push_back(dwData); }
};

// Hands the queued messages of the thread to their windows, through each
// window's pre-translation as the message loop does.
inline void Pump() {
  MSG msg{};
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (CWnd::WalkPreTranslateTree(nullptr, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

inline std::u16string Text(HWND hWnd) {
  char16_t buffer[256] = {};
  ::SendMessageW(hWnd, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

// The child's place on the screen, and in its parent's client area.
inline CRect ScreenPlace(const CWnd& parent, UINT id) {
  RECT r{};
  ::GetWindowRect(::GetDlgItem(parent.m_hWnd, static_cast<int>(id)), &r);
  return CRect(r);
}
inline CRect Place(const CWnd& parent, UINT id) {
  CRect rect = ScreenPlace(parent, id);
  parent.ScreenToClient(&rect);
  return rect;
}

// A mouse move over the client point of the window, with the pointer there.
inline MSG MouseMove(const CWnd& window, POINT client) {
  POINT screen = client;
  ::ClientToScreen(window.m_hWnd, &screen);
  ::SetCursorPos(screen.x, screen.y);
  MSG msg{};
  msg.hwnd = window.m_hWnd;
  msg.message = WM_MOUSEMOVE;
  msg.pt = screen;
  msg.lParam = MAKELPARAM(client.x, client.y);
  return msg;
}

// A click of the window's button, as its notification tells the window.
inline void Click(const CWnd& window, UINT id) {
  ::SendMessageW(window.m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(window.m_hWnd, static_cast<int>(id))));
}

// The screen's pixels (0xRRGGBB, 0 where nothing was drawn) of the
// rectangle (screen coordinates) that match.
inline int ScreenCount(const CRect& r, const std::function<bool(uint32_t)>& match) {
  int count = 0;
  plat::gdi::ShowScreenPixels([&](const BYTE* bits, int width, int height, int stride) {
    for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, height); ++y)
      for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, width); ++x)
        count += match(reinterpret_cast<const uint32_t*>(bits + static_cast<size_t>(y) * static_cast<size_t>(stride))[x] &
                       0xFFFFFF);
  });
  return count;
}
inline int ScreenCount(const CRect& r, uint32_t colour) {
  return ScreenCount(r, [&](uint32_t pixel) { return pixel == colour; });
}
inline bool ScreenPixelIs(POINT at, uint32_t colour) { return ScreenCount(CRect(at, CSize(1, 1)), colour) == 1; }

}  // namespace windowbasetest
