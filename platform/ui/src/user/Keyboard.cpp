// The key state: the thread's (as of the key message it took last), the
// process's keys down now (as the input reports them), and the key messages
// the input makes. The message kinds and lParam bits are Windows': a key
// with Alt held and Ctrl not (and F10) is a system key; the repeat count is
// 1, bits 16-23 the scan code, bit 24 extended, bit 29 Alt held (system keys
// only), bit 30 the key's previous state, bit 31 the transition.
#include "ui/Keyboard.h"

#include <array>
#include <atomic>
#include <cstring>
#include <string>

#include "mouse/MouseInput.h"
#include "user/KeyInput.h"

namespace {
// One state per thread, as each thread has its own message queue.
thread_local BYTE KeyboardStateOfThread[256] = {};

// The keys down now, process-wide: bit 0x80 down, bit 0x01 went down since
// GetAsyncKeyState last answered for the key.
std::array<std::atomic<BYTE>, 256>& KeyboardAsync() {
  static auto* keys = new std::array<std::atomic<BYTE>, 256>{};  // outlives every static user
  return *keys;
}

// Until the input reports its first key and the thread takes its first key
// message (or is given a state), the modifiers come from the desktop as they
// are now, as a Windows thread's key state starts from the keys held when
// it first looks: Ctrl held while the program starts is seen at once, and
// nothing sticks once it is let go.
thread_local bool t_keyboardStateKnown = false;
std::atomic<bool> g_keyboardInputSeen{false};
std::atomic<bool (*)(UINT)> g_keyboardHeldNow{nullptr};

bool KeyboardIsModifier(int vk) {
  switch (vk) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_LSHIFT: case VK_RSHIFT:
    case VK_LCONTROL: case VK_RCONTROL: case VK_LMENU: case VK_RMENU: return true;
    default: return false;
  }
}

// The key message the thread took last and the text that came with it.
thread_local MSG t_keyboardLastKey{};
thread_local std::u16string t_keyboardLastText;

// The side of a modifier key from its scan code (0 for other keys).
UINT KeyboardSideOf(UINT vk, UINT scanCode) {
  const bool extended = (scanCode & KF_EXTENDED) != 0;
  switch (vk) {
    case VK_SHIFT: return (scanCode & 0xFF) == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
    default: return 0;
  }
}

// Sets one key down or up in a state table; a key going down flips its
// toggle bit.
template <typename Set, typename Get>
void KeyboardSetKey(UINT vk, bool down, bool repeat, Get get, Set set) {
  const BYTE old = get(vk);
  BYTE now = down ? static_cast<BYTE>(old | 0x80) : static_cast<BYTE>(old & ~0x80);
  if (down && !repeat && !(old & 0x80)) now ^= 0x01;
  set(vk, now);
}

// The key and its side in the thread's table; the generic modifier is down
// while either side is.
void KeyboardThreadKey(UINT vk, UINT scanCode, bool down, bool repeat) {
  auto get = [](UINT k) { return KeyboardStateOfThread[k]; };
  auto set = [](UINT k, BYTE v) { KeyboardStateOfThread[k] = v; };
  const UINT side = KeyboardSideOf(vk, scanCode);
  if (!side) return KeyboardSetKey(vk & 0xFF, down, repeat, get, set);
  KeyboardSetKey(side, down, repeat, get, set);
  const UINT other = (side & 1) ? side - 1 : side + 1;
  KeyboardSetKey(vk, down || (KeyboardStateOfThread[other] & 0x80), repeat, get, set);
}

void KeyboardAsyncKey(UINT vk, UINT scanCode, bool down) {
  g_keyboardInputSeen.store(true);
  auto& keys = KeyboardAsync();
  auto set = [&](UINT k) {
    if (down)
      keys[k].fetch_or(0x81);
    else
      keys[k].fetch_and(static_cast<BYTE>(~0x80));
  };
  set(vk & 0xFF);
  if (const UINT side = KeyboardSideOf(vk, scanCode)) {
    set(side);
    const UINT other = (side & 1) ? side - 1 : side + 1;
    if (!down && (keys[other].load() & 0x80)) keys[vk].fetch_or(0x80);
  }
}

// Whether the Alt key held now went down as a system key: its release is
// of the same kind (AltGr's right Alt, pressed with left Ctrl, is a plain key
// up and down, whichever of the two goes up first).
std::atomic<bool> g_keyboardAltPressSystem{false};

bool KeyboardAsyncDown(UINT vk) { return (KeyboardAsync()[vk].load() & 0x80) != 0; }

bool KeyboardIsKeyMessage(UINT message) {
  return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

bool KeyboardSameMessage(const MSG& a, const MSG& b) {
  return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam &&
         a.time == b.time;
}

}  // namespace

SHORT GetKeyState(int nVirtKey) {
  if (nVirtKey < 0 || nVirtKey > 255) return 0;
  if (!t_keyboardStateKnown && !g_keyboardInputSeen.load() && KeyboardIsModifier(nVirtKey)) {
    if (bool (*heldNow)(UINT) = g_keyboardHeldNow.load())
      return static_cast<SHORT>(heldNow(static_cast<UINT>(nVirtKey)) ? 0x8000 : 0);
  }
  const BYTE state = KeyboardStateOfThread[nVirtKey];
  // Down shows as the high bit of the 16-bit answer, toggled as its low bit.
  return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

BOOL GetKeyboardState(BYTE* lpKeyState) {
  if (!lpKeyState) return FALSE;
  std::memcpy(lpKeyState, KeyboardStateOfThread, sizeof KeyboardStateOfThread);
  return TRUE;
}

BOOL SetKeyboardState(const BYTE* lpKeyState) {
  if (!lpKeyState) return FALSE;
  t_keyboardStateKnown = true;
  std::memcpy(KeyboardStateOfThread, lpKeyState, sizeof KeyboardStateOfThread);
  return TRUE;
}

SHORT GetAsyncKeyState(int vKey) {
  if (vKey < 0 || vKey > 255) return 0;
  const BYTE state = KeyboardAsync()[vKey].fetch_and(static_cast<BYTE>(~0x01));
  return static_cast<SHORT>(((state & 0x80) ? 0x8000 : 0) | (state & 0x01));
}

namespace plat::ui::detail {

void KeyMessageOf(const KeyInput& key, UINT* message, LPARAM* lParam) {
  const bool alt = KeyboardAsyncDown(VK_MENU) || (key.vk == VK_MENU && key.down);
  const bool ctrl = KeyboardAsyncDown(VK_CONTROL) || (key.vk == VK_CONTROL && key.down);
  bool system = (alt && !ctrl) || key.vk == VK_F10;
  if (key.vk == VK_MENU && !key.down) system = g_keyboardAltPressSystem.load();
  const bool wasDown = key.down ? key.repeat : true;
  DWORD bits = 1 | ((key.scanCode & 0xFF) << 16);
  if (key.scanCode & KF_EXTENDED) bits |= 1u << 24;
  if (system && alt) bits |= 1u << 29;
  if (wasDown) bits |= 1u << 30;
  if (!key.down) bits |= 1u << 31;
  if (key.down)
    *message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
  else
    *message = system ? WM_SYSKEYUP : WM_KEYUP;
  *lParam = static_cast<LPARAM>(bits);
}

void QueueKeyInput(HWND hwnd, const KeyInput& key) {
  UINT message = 0;
  LPARAM lParam = 0;
  KeyMessageOf(key, &message, &lParam);
  if (key.vk == VK_MENU && key.down) g_keyboardAltPressSystem.store(message == WM_SYSKEYDOWN);
  KeyboardAsyncKey(key.vk, key.scanCode, key.down);
  PostKeyMessage(hwnd, message, key.vk, lParam, key.down ? key.text : std::u16string(), key.deliver);
}

void QueueCharInput(HWND hwnd, const std::u16string& text, std::function<void()> deliver) {
  for (char16_t unit : text) {
    PostInputMessage(hwnd, WM_CHAR, unit, 1, std::move(deliver));
    deliver = nullptr;
  }
}

void KeyStateTakeMessage(const MSG& msg, const std::u16string& text) {
  if (!KeyboardIsKeyMessage(msg.message)) return;
  const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  const UINT scan = ((static_cast<DWORD>(msg.lParam) >> 16) & 0xFF) | ((msg.lParam & (1 << 24)) ? KF_EXTENDED : 0);
  const bool repeat = (msg.lParam & (1 << 30)) != 0;
  KeyboardThreadKey(static_cast<UINT>(msg.wParam), scan, down, repeat);
  t_keyboardStateKnown = true;
  t_keyboardLastKey = msg;
  t_keyboardLastText = text;
}

void KeyStateTakeToolkitKey(UINT vk, UINT scanCode, bool down, bool repeat) {
  if (vk == VK_MENU && down && !repeat) g_keyboardAltPressSystem.store(!KeyboardAsyncDown(VK_CONTROL));
  KeyboardAsyncKey(vk, scanCode, down);
  KeyboardThreadKey(vk, scanCode, down, repeat);
  t_keyboardStateKnown = true;
}

void SetHeldKeyQuery(bool (*heldNow)(UINT vk)) { g_keyboardHeldNow.store(heldNow); }

void KeyStateTakeButton(UINT vk, bool down) {
  KeyboardThreadKey(vk, 0, down, false);
}

void AsyncKeyButton(UINT vk, bool down) { KeyboardAsyncKey(vk, 0, down); }

const std::u16string* KeyTextOf(const MSG& msg) {
  if (!KeyboardIsKeyMessage(msg.message) || !KeyboardSameMessage(msg, t_keyboardLastKey)) return nullptr;
  return &t_keyboardLastText;
}

}  // namespace plat::ui::detail
