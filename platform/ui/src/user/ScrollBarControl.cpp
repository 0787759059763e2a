// The "SCROLLBAR" control: a bar of its own (SB_CTL, ScrollBars.cpp) that
// answers the SBM_ messages, takes the keyboard's scrolling keys and tells
// its parent WM_HSCROLL or WM_VSCROLL (SBS_VERT) with itself in lParam.
// Error rule: messages answer as Windows does; nothing fails but a dead window.
#include <mutex>

#include "ui/Dialogs.h"
#include "ui/Keyboard.h"
#include "ui/WinUser.h"
#include "user/GuiHost.h"

namespace {

const char16_t kScrollBarControlClass[] = u"SCROLLBAR";

// The code a key scrolls by (a bar takes both arrows of either direction,
// as Windows' does), or -1.
int ScrollBarControlKeyCode(WPARAM key) {
  switch (key) {
    case VK_UP:
    case VK_LEFT:
      return SB_LINEUP;
    case VK_DOWN:
    case VK_RIGHT:
      return SB_LINEDOWN;
    case VK_PRIOR:
      return SB_PAGEUP;
    case VK_NEXT:
      return SB_PAGEDOWN;
    case VK_HOME:
      return SB_TOP;
    case VK_END:
      return SB_BOTTOM;
    default:
      return -1;
  }
}

LRESULT ScrollBarControlRange(HWND hwnd, WPARAM wParam, LPARAM lParam, BOOL redraw) {
  const int before = GetScrollPos(hwnd, SB_CTL);
  SetScrollRange(hwnd, SB_CTL, static_cast<int>(wParam), static_cast<int>(lParam), redraw);
  return before;
}

LRESULT CALLBACK ScrollBarControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
      if (!plat::ui::detail::MakeScrollBarControl(hwnd)) return FALSE;
      // A new control's range is 0..100, as Windows makes it.
      SetScrollRange(hwnd, SB_CTL, 0, 100, FALSE);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case SBM_SETPOS:
      return SetScrollPos(hwnd, SB_CTL, static_cast<int>(wParam), static_cast<BOOL>(lParam));
    case SBM_GETPOS:
      return GetScrollPos(hwnd, SB_CTL);
    case SBM_SETRANGE:
      return ScrollBarControlRange(hwnd, wParam, lParam, FALSE);
    case SBM_SETRANGEREDRAW:
      return ScrollBarControlRange(hwnd, wParam, lParam, TRUE);
    case SBM_GETRANGE: {
      int low = 0, high = 0;
      GetScrollRange(hwnd, SB_CTL, &low, &high);
      if (wParam) *reinterpret_cast<int*>(wParam) = low;
      if (lParam) *reinterpret_cast<int*>(lParam) = high;
      return 0;
    }
    case SBM_ENABLE_ARROWS:
      return EnableScrollBar(hwnd, SB_CTL, static_cast<UINT>(wParam));
    case SBM_SETSCROLLINFO:
      return SetScrollInfo(hwnd, SB_CTL, reinterpret_cast<LPCSCROLLINFO>(lParam), static_cast<BOOL>(wParam));
    case SBM_GETSCROLLINFO:
      return GetScrollInfo(hwnd, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lParam));
    case WM_KEYDOWN:
      if (const int code = ScrollBarControlKeyCode(wParam); code >= 0)
        plat::ui::detail::ScreenScrolled(hwnd, SB_CTL, static_cast<UINT>(code), 0);
      return 0;
    case WM_KEYUP:
      if (ScrollBarControlKeyCode(wParam) >= 0) plat::ui::detail::ScreenScrolled(hwnd, SB_CTL, SB_ENDSCROLL, 0);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void ScrollBarControlRegister() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ScrollBarControlProc;
    wc.lpszClassName = kScrollBarControlClass;
    RegisterClassW(&wc);
  });
}

// The class exists once the library is loaded, as the system's does.
const bool kScrollBarControlRegistered = (ScrollBarControlRegister(), true);

}  // namespace
