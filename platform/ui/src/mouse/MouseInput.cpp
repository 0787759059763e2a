// The pointer's input as mouse messages (ui/Mouse.h): which window gets it,
// its key flags and coordinates, double clicks, mouse tracking, what is sent
// as the thread takes a message, and the default answers of the mouse
// messages. Input arrives on the GUI thread, whose windows it is for, so the
// pointer's state here is that thread's.
#include <cstdlib>

#include "mouse/MouseInput.h"
#include "ui/Keyboard.h"
#include "win32/WinError.h"

namespace {

constexpr UINT kMouseInputDoubleClickTime = 500;

struct MouseInputButton {
  UINT down;
  UINT vk;
  WORD flag;
};
constexpr MouseInputButton kMouseInputButtons[] = {
    {WM_LBUTTONDOWN, VK_LBUTTON, MK_LBUTTON},
    {WM_RBUTTONDOWN, VK_RBUTTON, MK_RBUTTON},
    {WM_MBUTTONDOWN, VK_MBUTTON, MK_MBUTTON},
};

// The button of a press, release or double click (null for other messages).
// X buttons: the xButton word (1 or 2) picks VK_XBUTTON1 or VK_XBUTTON2.
struct MouseInputButtonOf {
  UINT vk = 0;
  bool down = false;
};
MouseInputButtonOf MouseInputButtonFor(UINT message, WORD xButton) {
  for (const MouseInputButton& b : kMouseInputButtons) {
    if (message == b.down || message == b.down + 2) return {b.vk, true};
    if (message == b.down + 1) return {b.vk, false};
  }
  const UINT xvk = xButton == XBUTTON2 ? VK_XBUTTON2 : VK_XBUTTON1;
  if (message == WM_XBUTTONDOWN || message == WM_XBUTTONDBLCLK) return {xvk, true};
  if (message == WM_XBUTTONUP) return {xvk, false};
  return {};
}

// The key flags of wParam from the keys down now.
WORD MouseInputKeyFlags() {
  WORD flags = 0;
  for (const MouseInputButton& b : kMouseInputButtons)
    if (GetAsyncKeyState(static_cast<int>(b.vk)) & 0x8000) flags |= b.flag;
  if (GetAsyncKeyState(VK_XBUTTON1) & 0x8000) flags |= MK_XBUTTON1;
  if (GetAsyncKeyState(VK_XBUTTON2) & 0x8000) flags |= MK_XBUTTON2;
  if (GetAsyncKeyState(VK_SHIFT) & 0x8000) flags |= MK_SHIFT;
  if (GetAsyncKeyState(VK_CONTROL) & 0x8000) flags |= MK_CONTROL;
  return flags;
}

// The pointer's windows on the GUI thread.
thread_local HWND t_mouseUnder = nullptr;
thread_local HWND t_mouseTracked = nullptr;

// The last press, for double clicks.
struct MouseInputPress {
  HWND hwnd = nullptr;
  UINT message = 0;
  WORD xButton = 0;
  DWORD time = 0;
  POINT screen{};
};
thread_local MouseInputPress t_mouseLastPress;

bool MouseInputIsPress(UINT message) {
  return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
         message == WM_XBUTTONDOWN;
}

// A press within the time and rectangle of the last one, in the same
// window of a class with double clicks, is a double click; the press after
// a double click starts afresh.
UINT MouseInputWithDoubleClick(HWND hwnd, const plat::ui::detail::MouseInput& input) {
  if (!MouseInputIsPress(input.message)) return input.message;
  const MouseInputPress& last = t_mouseLastPress;
  const bool doubled = last.hwnd == hwnd && last.message == input.message && last.xButton == input.xButton &&
                       input.time - last.time <= GetDoubleClickTime() &&
                       std::abs(input.screen.x - last.screen.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                       std::abs(input.screen.y - last.screen.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2 &&
                       (plat::ui::detail::ClassStyleOf(hwnd) & CS_DBLCLKS);
  if (doubled) {
    t_mouseLastPress = {};
    return input.message + 2;
  }
  t_mouseLastPress = {hwnd, input.message, input.xButton, input.time, input.screen};
  return input.message;
}

void MouseInputLeave(HWND hwnd) {
  if (!hwnd || t_mouseTracked != hwnd) return;
  t_mouseTracked = nullptr;
  PostMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
}

bool MouseInputIsMouseMessage(UINT message) {
  return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST && message != WM_MOUSEWHEEL &&
         message != WM_MOUSEHWHEEL;
}

HWND MouseInputLive(HWND hwnd) { return hwnd && IsWindow(hwnd) ? hwnd : nullptr; }

}  // namespace

namespace plat::ui::detail {

void QueueMouseInput(HWND hwnd, const MouseInput& input) {
  MouseSetPosition(input.screen);
  const HWND capture = GetCapture();
  const HWND target = capture ? capture : hwnd;
  if (!MouseInputLive(target)) return;
  if (!capture) {
    // Over another window now: a tracked window has been left.
    if (t_mouseTracked && t_mouseTracked != hwnd) MouseInputLeave(t_mouseTracked);
    t_mouseUnder = hwnd;
  }
  const MouseInputButtonOf button = MouseInputButtonFor(input.message, input.xButton);
  if (button.vk) AsyncKeyButton(button.vk, button.down);
  const UINT message = MouseInputWithDoubleClick(target, input);
  WORD high = 0;
  if (message == WM_MOUSEWHEEL || message == WM_MOUSEHWHEEL) high = static_cast<WORD>(input.wheelDelta);
  if (message >= WM_XBUTTONDOWN && message <= WM_XBUTTONDBLCLK) high = input.xButton;
  const WPARAM wParam = MAKEWPARAM(MouseInputKeyFlags(), high);
  // The wheel's messages carry screen coordinates, the others the target's
  // client coordinates (negative outside it, under a capture).
  POINT at = input.screen;
  if (message != WM_MOUSEWHEEL && message != WM_MOUSEHWHEEL) ScreenToClient(target, &at);
  PostInputMessage(target, message, wParam, MAKELPARAM(at.x, at.y), input.deliver);
}

void MousePressedOutsideWindows() { t_mouseLastPress = {}; }

void MouseLeftWindow(HWND hwnd) {
  if (t_mouseUnder == hwnd) t_mouseUnder = nullptr;
  // Under a capture the pointer still belongs to the window.
  if (!GetCapture()) MouseInputLeave(hwnd);
}

HWND MouseWindowUnderPointer() { return MouseInputLive(t_mouseUnder); }

bool MouseTakeMessage(MSG& msg) {
  if (!MouseInputIsMouseMessage(msg.message)) return true;
  const MouseInputButtonOf button = MouseInputButtonFor(msg.message, GET_XBUTTON_WPARAM(msg.wParam));
  if (button.vk) KeyStateTakeButton(button.vk, button.down);
  if (const HWND capture = GetCapture()) {
    // Windows routes input as it is taken: what was queued over another
    // window before a press's handler took the capture (a quick drag's
    // moves and release) goes to the capture, in its client coordinates.
    if (msg.hwnd != capture) {
      POINT at = msg.pt;
      ScreenToClient(capture, &at);
      msg.hwnd = capture;
      msg.lParam = MAKELPARAM(at.x, at.y);
    }
    return true;
  }
  if (button.vk && button.down) {
    const HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    if (root && root != GetActiveWindow()) {
      const LRESULT answer =
          SendMessageW(msg.hwnd, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(root), MAKELPARAM(HTCLIENT, msg.message));
      if (answer == MA_ACTIVATE || answer == MA_ACTIVATEANDEAT) SetForegroundWindow(root);
      if (answer == MA_ACTIVATEANDEAT || answer == MA_NOACTIVATEANDEAT) return false;
    }
  }
  if (IsWindow(msg.hwnd))
    SendMessageW(msg.hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(msg.hwnd), MAKELPARAM(HTCLIENT, msg.message));
  return true;
}

bool MouseDefaultAnswer(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  *result = 0;
  auto parentOf = [hwnd]() -> HWND { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr; };
  switch (message) {
    case WM_SETCURSOR: {
      const HWND parent = parentOf();
      // The parent decides first; else the class's cursor, when it has one.
      if (parent && SendMessageW(parent, WM_SETCURSOR, wParam, lParam)) return *result = TRUE, true;
      if (LOWORD(lParam) == HTCLIENT)
        if (HCURSOR cursor = ClassCursorOf(hwnd)) SetCursor(cursor);
      return true;
    }
    case WM_MOUSEACTIVATE: {
      const HWND parent = parentOf();
      *result = parent ? SendMessageW(parent, WM_MOUSEACTIVATE, wParam, lParam) : 0;
      if (!*result) *result = MA_ACTIVATE;
      return true;
    }
    case WM_CONTEXTMENU:
      if (const HWND parent = parentOf()) SendMessageW(parent, WM_CONTEXTMENU, wParam, lParam);
      return true;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      // A child that does not scroll hands the wheel to its parent: a wheel
      // over a panel's caption or label scrolls the pane that holds it.
      if (const HWND parent = parentOf()) *result = SendMessageW(parent, message, wParam, lParam);
      return true;
    case WM_RBUTTONUP: {
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &at);
      SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(at.x, at.y));
      return true;
    }
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
      // The menu key, and Shift+F10: a context menu at the keyboard's place.
      if ((message == WM_KEYUP && wParam == VK_APPS) ||
          (message == WM_SYSKEYDOWN && wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0)) {
        SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(-1, -1));
        return true;
      }
      return false;
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return true;
    default:
      return false;
  }
}

}  // namespace plat::ui::detail

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack) {
  if (!lpEventTrack || lpEventTrack->cbSize != sizeof(TRACKMOUSEEVENT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  TRACKMOUSEEVENT& track = *lpEventTrack;
  if (track.dwFlags & TME_QUERY) {
    track.dwFlags = MouseInputLive(t_mouseTracked) ? TME_LEAVE : 0;
    track.hwndTrack = MouseInputLive(t_mouseTracked);
    track.dwHoverTime = 0;
    return TRUE;
  }
  if ((track.dwFlags & TME_HOVER) || !IsWindow(track.hwndTrack) ||
      GetWindowThreadProcessId(track.hwndTrack, nullptr) != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!(track.dwFlags & TME_LEAVE)) return TRUE;
  if (track.dwFlags & TME_CANCEL) {
    if (t_mouseTracked == track.hwndTrack) t_mouseTracked = nullptr;
    return TRUE;
  }
  t_mouseTracked = track.hwndTrack;
  // Not over it now (and not holding it under a capture): left already.
  if (t_mouseUnder != track.hwndTrack && GetCapture() != track.hwndTrack) MouseInputLeave(track.hwndTrack);
  return TRUE;
}

UINT GetDoubleClickTime() { return kMouseInputDoubleClickTime; }
