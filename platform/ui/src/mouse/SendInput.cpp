// SendInput: synthesized keyboard and mouse records become the GUI
// thread's input, handed to it through the toolkit's event queue so they
// arrive in order with the real input, on the thread whose windows and
// pointer state they concern.
#include <vector>

#include "mouse/MouseInput.h"
#include "ui/Keyboard.h"
#include "ui/Monitors.h"
#include "user/GuiHost.h"
#include "user/KeyInput.h"
#include "win32/Sync.h"
#include "win32/WinError.h"

namespace {

HWND SendInputKeyTarget() {
  HWND focus = GetFocus();
  return focus ? focus : GetActiveWindow();
}

void SendInputKey(const KEYBDINPUT& ki) {
  const bool down = !(ki.dwFlags & KEYEVENTF_KEYUP);
  plat::ui::detail::KeyInput key;
  key.down = down;
  if (ki.dwFlags & KEYEVENTF_UNICODE) {
    key.vk = VK_PACKET;
    if (down) key.text = std::u16string(1, static_cast<char16_t>(ki.wScan));
  } else {
    const bool extended = (ki.dwFlags & KEYEVENTF_EXTENDEDKEY) != 0;
    key.vk = (ki.dwFlags & KEYEVENTF_SCANCODE)
                 ? MapVirtualKeyW((extended ? 0xE000 : 0) | ki.wScan, MAPVK_VSC_TO_VK)
                 : ki.wVk;
    key.scanCode = ((ki.dwFlags & KEYEVENTF_SCANCODE) ? ki.wScan : MapVirtualKeyW(key.vk, MAPVK_VK_TO_VSC)) & 0xFF;
    if (extended) key.scanCode |= KF_EXTENDED;
    if (down) key.text = plat::ui::detail::KeyTypedText(key.vk, GetAsyncKeyState(VK_SHIFT) < 0);
  }
  if (HWND target = SendInputKeyTarget()) plat::ui::detail::QueueKeyInput(target, key);
}

struct SendInputButton {
  DWORD flag;
  UINT message;
};
constexpr SendInputButton kSendInputButtons[] = {
    {MOUSEEVENTF_LEFTDOWN, WM_LBUTTONDOWN},   {MOUSEEVENTF_LEFTUP, WM_LBUTTONUP},
    {MOUSEEVENTF_RIGHTDOWN, WM_RBUTTONDOWN},  {MOUSEEVENTF_RIGHTUP, WM_RBUTTONUP},
    {MOUSEEVENTF_MIDDLEDOWN, WM_MBUTTONDOWN}, {MOUSEEVENTF_MIDDLEUP, WM_MBUTTONUP},
    {MOUSEEVENTF_XDOWN, WM_XBUTTONDOWN},      {MOUSEEVENTF_XUP, WM_XBUTTONUP},
};

POINT SendInputPoint(const MOUSEINPUT& mi) {
  POINT at{};
  GetCursorPos(&at);
  if (!(mi.dwFlags & MOUSEEVENTF_MOVE)) return at;
  if (mi.dwFlags & MOUSEEVENTF_ABSOLUTE) {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    return POINT{static_cast<LONG>(static_cast<long long>(mi.dx) * width / 65536),
                 static_cast<LONG>(static_cast<long long>(mi.dy) * height / 65536)};
  }
  return POINT{at.x + mi.dx, at.y + mi.dy};
}

void SendInputMouse(const MOUSEINPUT& mi) {
  plat::ui::detail::MouseInput input;
  input.screen = SendInputPoint(mi);
  input.time = GetTickCount();
  const HWND under = plat::ui::detail::MouseWindowUnderPointer();
  auto queue = [&](UINT message) {
    input.message = message;
    plat::ui::detail::QueueMouseInput(under, input);
  };
  // A move, also of nothing, when the record asks for one or for nothing else.
  if ((mi.dwFlags & MOUSEEVENTF_MOVE) || !(mi.dwFlags & ~MOUSEEVENTF_ABSOLUTE)) queue(WM_MOUSEMOVE);
  input.xButton = static_cast<WORD>(mi.mouseData);
  for (const SendInputButton& b : kSendInputButtons)
    if (mi.dwFlags & b.flag) queue(b.message);
  input.wheelDelta = static_cast<int>(mi.mouseData);
  if (mi.dwFlags & MOUSEEVENTF_WHEEL) queue(WM_MOUSEWHEEL);
  if (mi.dwFlags & MOUSEEVENTF_HWHEEL) queue(WM_MOUSEHWHEEL);
}

}  // namespace

UINT SendInput(UINT cInputs, LPINPUT pInputs, int cbSize) {
  if (cbSize != static_cast<int>(sizeof(INPUT)) || (cInputs && !pInputs)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  plat::ui::detail::GuiHost* host = plat::ui::detail::RunningGuiHost();
  if (!host) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  std::vector<INPUT> records(pInputs, pInputs + cInputs);
  host->RunOnGuiThread([records = std::move(records)] {
    for (const INPUT& record : records) {
      if (record.type == INPUT_KEYBOARD) SendInputKey(record.ki);
      if (record.type == INPUT_MOUSE) SendInputMouse(record.mi);
    }
  });
  return cInputs;
}
