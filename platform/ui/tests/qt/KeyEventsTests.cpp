// Qt's key events as Windows' key messages, on the offscreen platform: one
// table of key sequences (with Qt's key codes, modifiers, texts and X11 key
// codes, as the xcb platform delivers them) and the exact messages the
// window hears through the thread's loop (PeekMessageW, TranslateMessage,
// DispatchMessageW): their wParam and lParam, and the keys GetKeyState
// reports down as each is handled. Plain letters, Shift, Alt+F as system
// keys and characters, AltGr+Q on a German layout as left Ctrl with right
// Alt, F10, the keypad, the arrows, right Ctrl, a repeated key, Ctrl+A's
// control character, an emoji typed by a key and by an input method as its
// two UTF-16 units.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "testsupport/TestWindow.h"
#include "ui/Keyboard.h"
#include "ui/Menus.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

using uiqttest::GuiProcess;
using plat::ui::KeyEventForTesting;

namespace {

// Qt's key codes and modifier bits (Qt::Key, Qt::KeyboardModifier).
constexpr int kQtKeyEscape = 0x01000000;
constexpr int kQtKeyReturn = 0x01000004;
constexpr int kQtKeyEnter = 0x01000005;
constexpr int kQtKeyLeft = 0x01000012;
constexpr int kQtKeyShift = 0x01000020;
constexpr int kQtKeyControl = 0x01000021;
constexpr int kQtKeyAlt = 0x01000023;
constexpr int kQtKeyF10 = 0x01000039;
constexpr int kQtKeyF11 = 0x0100003a;
constexpr int kQtKeyAltGr = 0x01001103;
constexpr int kQtKeyUnknown = 0x01FFFFFF;
constexpr int kQtKeyAt = 0x40;
constexpr unsigned kQtShift = 0x02000000;
constexpr unsigned kQtControl = 0x04000000;
constexpr unsigned kQtAlt = 0x08000000;
constexpr unsigned kQtKeypad = 0x20000000;
constexpr unsigned kQtGroupSwitch = 0x40000000;

// X11 key codes (Linux input codes plus 8).
constexpr unsigned kX11Escape = 9, kX11A = 38, kX11F = 41, kX11V = 55, kX11F11 = 95, kX11Q = 24, kX11ShiftL = 50, kX11ControlL = 37,
                   kX11ControlR = 105, kX11AltL = 64, kX11AltGr = 108, kX11F10 = 76, kX11KpEnter = 104, kX11Kp7 = 79,
                   kX11Left = 113;

std::vector<std::string>* g_keyEventsLog = nullptr;

std::string KeyEventsMessageName(UINT message) {
  switch (message) {
    case WM_KEYDOWN: return "KEYDOWN";
    case WM_KEYUP: return "KEYUP";
    case WM_CHAR: return "CHAR";
    case WM_SYSKEYDOWN: return "SYSKEYDOWN";
    case WM_SYSKEYUP: return "SYSKEYUP";
    case WM_SYSCHAR: return "SYSCHAR";
    default: return {};
  }
}

// The modifier keys (and V) down as the state call reports them.
std::string KeyEventsHeld(SHORT (*state)(int)) {
  const struct {
    int vk;
    const char* name;
  } keys[] = {{VK_SHIFT, "Shift"}, {VK_LSHIFT, "LShift"}, {VK_RSHIFT, "RShift"}, {VK_CONTROL, "Ctrl"},
              {VK_LCONTROL, "LCtrl"}, {VK_RCONTROL, "RCtrl"}, {VK_MENU, "Alt"}, {VK_LMENU, "LAlt"},
              {VK_RMENU, "RAlt"}, {'V', "V"}};
  std::string down;
  for (const auto& k : keys)
    if (state(k.vk) < 0) down += std::string(down.empty() ? "" : " ") + k.name;
  return down;
}

// "<message> <wParam> <lParam> [the modifier keys down, and Key when the
// message's own key is down]", as GetKeyState reports them now.
std::string KeyEventsEntry(UINT message, WPARAM wParam, LPARAM lParam) {
  char head[64];
  std::snprintf(head, sizeof head, "%s %02X %08X [", KeyEventsMessageName(message).c_str(),
                static_cast<unsigned>(wParam), static_cast<unsigned>(lParam));
  std::string entry = head;
  std::string down = KeyEventsHeld(&GetKeyState);
  const bool keyMessage = message != WM_CHAR && message != WM_SYSCHAR;
  if (keyMessage && GetKeyState(static_cast<int>(wParam)) < 0) down += std::string(down.empty() ? "" : " ") + "Key";
  return entry + down + "]";
}

LRESULT CALLBACK KeyEventsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_keyEventsLog && !KeyEventsMessageName(message).empty())
    g_keyEventsLog->push_back(KeyEventsEntry(message, wParam, lParam));
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Everything queued now, through the loop a thread runs.
void KeyEventsPump() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

KeyEventForTesting Press(int key, unsigned modifiers, unsigned scan, std::u16string text = {}, bool repeat = false) {
  return KeyEventForTesting{true, key, modifiers, scan, std::move(text), repeat};
}
KeyEventForTesting Release(int key, unsigned modifiers, unsigned scan, std::u16string text = {}) {
  return KeyEventForTesting{false, key, modifiers, scan, std::move(text), false};
}

struct KeyEventsCase {
  const char* name;
  std::vector<KeyEventForTesting> events;
  std::vector<std::string> expected;
};

}  // namespace

TEST_F(GuiProcess, KeyEventsBecomeWindowsKeyMessagesWithTheirCharactersAndKeyState) {
  if (!StartGuiProcess()) return;
  HWND hwnd = testsupport::MakeTestWindow(10, 10, 200, 100, nullptr, &KeyEventsProc);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  const KeyEventsCase cases[] = {
      {"a letter",
       {Press('A', 0, kX11A, u"a"), Release('A', 0, kX11A, u"a")},
       {"KEYDOWN 41 001E0001 [Key]", "CHAR 61 001E0001 []", "KEYUP 41 C01E0001 []"}},
      {"Shift+A",
       {Press(kQtKeyShift, 0, kX11ShiftL), Press('A', kQtShift, kX11A, u"A"), Release('A', kQtShift, kX11A, u"A"),
        Release(kQtKeyShift, kQtShift, kX11ShiftL)},
       {"KEYDOWN 10 002A0001 [Shift LShift Key]", "KEYDOWN 41 001E0001 [Shift LShift Key]",
        "CHAR 41 001E0001 [Shift LShift]", "KEYUP 41 C01E0001 [Shift LShift]", "KEYUP 10 C02A0001 []"}},
      {"Alt+F",
       {Press(kQtKeyAlt, 0, kX11AltL), Press('F', kQtAlt, kX11F, u"f"), Release('F', kQtAlt, kX11F, u"f"),
        Release(kQtKeyAlt, kQtAlt, kX11AltL)},
       {"SYSKEYDOWN 12 20380001 [Alt LAlt Key]", "SYSKEYDOWN 46 20210001 [Alt LAlt Key]",
        "SYSCHAR 66 20210001 [Alt LAlt]", "SYSKEYUP 46 E0210001 [Alt LAlt]", "SYSKEYUP 12 E0380001 []"}},
      {"AltGr+Q typing @ on a German layout",
       {Press(kQtKeyAltGr, 0, kX11AltGr), Press(kQtKeyAt, kQtGroupSwitch, kX11Q, u"@"),
        Release(kQtKeyAt, kQtGroupSwitch, kX11Q, u"@"), Release(kQtKeyAltGr, kQtGroupSwitch, kX11AltGr)},
       {"KEYDOWN 11 001D0001 [Ctrl LCtrl Key]", "KEYDOWN 12 01380001 [Ctrl LCtrl Alt RAlt Key]",
        "KEYDOWN 51 00100001 [Ctrl LCtrl Alt RAlt Key]", "CHAR 40 00100001 [Ctrl LCtrl Alt RAlt]",
        "KEYUP 51 C0100001 [Ctrl LCtrl Alt RAlt]", "KEYUP 11 C01D0001 [Alt RAlt]", "KEYUP 12 C1380001 []"}},
      {"F10 alone is a system key",
       {Press(kQtKeyF10, 0, kX11F10), Release(kQtKeyF10, 0, kX11F10)},
       {"SYSKEYDOWN 79 00440001 [Key]", "SYSKEYUP 79 C0440001 []"}},
      {"the keypad's Enter and 7",
       {Press(kQtKeyEnter, kQtKeypad, kX11KpEnter, u"\r"), Release(kQtKeyEnter, kQtKeypad, kX11KpEnter, u"\r"),
        Press('7', kQtKeypad, kX11Kp7, u"7"), Release('7', kQtKeypad, kX11Kp7, u"7")},
       {"KEYDOWN 0D 011C0001 [Key]", "CHAR 0D 011C0001 []", "KEYUP 0D C11C0001 []", "KEYDOWN 67 00470001 [Key]",
        "CHAR 37 00470001 []", "KEYUP 67 C0470001 []"}},
      {"an arrow is extended and types nothing",
       {Press(kQtKeyLeft, 0, kX11Left), Release(kQtKeyLeft, 0, kX11Left)},
       {"KEYDOWN 25 014B0001 [Key]", "KEYUP 25 C14B0001 []"}},
      {"right Ctrl+A types its control character",
       {Press(kQtKeyControl, 0, kX11ControlR), Press('A', kQtControl, kX11A, u"\x01"),
        Release('A', kQtControl, kX11A, u"\x01"), Release(kQtKeyControl, kQtControl, kX11ControlR)},
       {"KEYDOWN 11 011D0001 [Ctrl RCtrl Key]", "KEYDOWN 41 001E0001 [Ctrl RCtrl Key]", "CHAR 01 001E0001 [Ctrl RCtrl]",
        "KEYUP 41 C01E0001 [Ctrl RCtrl]", "KEYUP 11 C11D0001 []"}},
      {"left Ctrl held while right Ctrl goes up",
       {Press(kQtKeyControl, 0, kX11ControlL), Press(kQtKeyControl, kQtControl, kX11ControlR),
        Release(kQtKeyControl, kQtControl, kX11ControlR), Release(kQtKeyControl, kQtControl, kX11ControlL)},
       {"KEYDOWN 11 001D0001 [Ctrl LCtrl Key]", "KEYDOWN 11 011D0001 [Ctrl LCtrl RCtrl Key]",
        "KEYUP 11 C11D0001 [Ctrl LCtrl Key]", "KEYUP 11 C01D0001 []"}},
      {"a held key repeats with its previous state set",
       {Press(kQtKeyEscape, 0, kX11Escape, u"\x1b"), Press(kQtKeyEscape, 0, kX11Escape, u"\x1b", true),
        Release(kQtKeyEscape, 0, kX11Escape, u"\x1b")},
       {"KEYDOWN 1B 00010001 [Key]", "CHAR 1B 00010001 []", "KEYDOWN 1B 40010001 [Key]", "CHAR 1B 40010001 []",
        "KEYUP 1B C0010001 []"}},
      {"an emoji typed by a key without a Windows code",
       {Press(kQtKeyUnknown, 0, 0, u"\U0001F600"), Release(kQtKeyUnknown, 0, 0, u"\U0001F600")},
       {"CHAR D83D 00000001 []", "CHAR DE00 00000001 []"}},
      {"a key without a scan code gets the layout's",
       {Press(kQtKeyReturn, 0, 0, u"\r"), Release(kQtKeyReturn, 0, 0, u"\r")},
       {"KEYDOWN 0D 001C0001 [Key]", "CHAR 0D 001C0001 []", "KEYUP 0D C01C0001 []"}},
  };
  std::vector<std::string> log;
  g_keyEventsLog = &log;
  for (const KeyEventsCase& c : cases) {
    log.clear();
    // All of a case's events reach the queue before the loop takes any: a
    // key's characters still come before the release queued after it.
    for (const KeyEventForTesting& e : c.events) ASSERT_TRUE(plat::ui::SendKeyEventForTesting(hwnd, e)) << c.name;
    KeyEventsPump();
    EXPECT_EQ(log, c.expected) << c.name;
    EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0) << c.name;
  }
  log.clear();
  ASSERT_TRUE(plat::ui::SendInputMethodTextForTesting(hwnd, u"\u00e9\U0001F600"));
  KeyEventsPump();
  EXPECT_EQ(log, (std::vector<std::string>{"CHAR E9 00000001 []", "CHAR D83D 00000001 []", "CHAR DE00 00000001 []"}));
  g_keyEventsLog = nullptr;
  DestroyWindow(hwnd);
}

TEST_F(GuiProcess, AsyncKeyStateFollowsTheInputBeforeTheLoopTakesIt) {
  if (!StartGuiProcess()) return;
  HWND hwnd = testsupport::MakeTestWindow(10, 10, 200, 100, nullptr, &KeyEventsProc);
  ASSERT_NE(hwnd, nullptr);
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(hwnd, Press(kQtKeyShift, 0, kX11ShiftL)));
  // Down now, and pressed since last asked; the thread's state waits for
  // the message.
  EXPECT_EQ(static_cast<unsigned short>(GetAsyncKeyState(VK_LSHIFT)), 0x8001u);
  EXPECT_EQ(static_cast<unsigned short>(GetAsyncKeyState(VK_LSHIFT)), 0x8000u);
  EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  KeyEventsPump();
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  ASSERT_TRUE(plat::ui::SendKeyEventForTesting(hwnd, Release(kQtKeyShift, kQtShift, kX11ShiftL)));
  EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  KeyEventsPump();
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  DestroyWindow(hwnd);
}

// The wait for a sequence's second key polls: each PeekMessageW that finds
// nothing lets Qt's pending events in, so a key Qt has queued arrives.
TEST_F(GuiProcess, APollingWaitForTheNextKeySeesAKeyQtHasQueued) {
  if (!StartGuiProcess()) return;
  HWND hwnd = testsupport::MakeTestWindow(10, 10, 200, 100, nullptr, &KeyEventsProc);
  ASSERT_NE(hwnd, nullptr);
  plat::ui::PostToolkitCallForTesting(
      [hwnd] { plat::ui::SendKeyEventForTesting(hwnd, Press('C', kQtControl, 54, u"\x03")); });
  MSG msg{};
  const DWORD start = GetTickCount();
  bool seen = false;
  // The bound only ends a hang; the key comes on the first turns.
  while (!seen && GetTickCount() - start < 10000)
    seen = PeekMessageW(&msg, hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE) != FALSE;
  ASSERT_TRUE(seen);
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('C'));
  EXPECT_EQ(static_cast<DWORD>(msg.lParam), 0x002E0001u);
  DestroyWindow(hwnd);
}

// Keys an open menu of the toolkit's takes are no messages of the window,
// yet the key state follows them as the keyboard goes: the releases of the
// Alt+V that opened the menu leave no Alt (nor V) held, so the next key
// after the menu is a plain key, not Alt with it; a Shift pressed in the
// menu is still down after it, until let go over the window.
TEST_F(GuiProcess, KeysAMenuTakesLeaveTheKeyStateAsTheKeyboardIs) {
  if (!StartGuiProcess()) return;
  HWND hwnd = testsupport::MakeTestWindow(10, 10, 300, 200, nullptr, &KeyEventsProc);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 11, u"&Open");
  struct Case {
    const char* name;
    std::vector<KeyEventForTesting> before, inMenu;
    const char* heldAfterMenu;
    std::vector<KeyEventForTesting> after;
    std::vector<std::string> heard;
  };
  const KeyEventForTesting escape = Press(kQtKeyEscape, 0, kX11Escape, u"\x1b");
  const KeyEventForTesting escapeUp = Release(kQtKeyEscape, 0, kX11Escape, u"\x1b");
  const Case cases[] = {
      {"the releases of the Alt+V that opened it",
       {Press(kQtKeyAlt, 0, kX11AltL), Press('V', kQtAlt, kX11V, u"v")},
       {Release('V', kQtAlt, kX11V, u"v"), Release(kQtKeyAlt, kQtAlt, kX11AltL), escape, escapeUp},
       "",
       {Press(kQtKeyF11, 0, kX11F11), Release(kQtKeyF11, 0, kX11F11)},
       {"KEYDOWN 7A 00570001 [Key]", "KEYUP 7A C0570001 []"}},
      {"a Shift pressed in it and let go after it",
       {},
       {Press(kQtKeyShift, 0, kX11ShiftL), escape, escapeUp},
       "Shift LShift",
       {Release(kQtKeyShift, kQtShift, kX11ShiftL)},
       {"KEYUP 10 C02A0001 []"}},
  };
  std::vector<std::string> log;
  g_keyEventsLog = &log;
  for (const Case& c : cases) {
    for (const KeyEventForTesting& e : c.before) ASSERT_TRUE(plat::ui::SendKeyEventForTesting(hwnd, e)) << c.name;
    KeyEventsPump();
    plat::ui::SendKeyEventsIntoPopupMenuForTesting(c.inMenu);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 50, 50, 0, hwnd, nullptr), 0) << c.name << ": Escape closes it";
    EXPECT_EQ(KeyEventsHeld(&GetKeyState), c.heldAfterMenu) << c.name << ": the thread's key state";
    EXPECT_EQ(KeyEventsHeld(&GetAsyncKeyState), c.heldAfterMenu) << c.name << ": the keys down now";
    log.clear();
    for (const KeyEventForTesting& e : c.after) ASSERT_TRUE(plat::ui::SendKeyEventForTesting(hwnd, e)) << c.name;
    KeyEventsPump();
    EXPECT_EQ(log, c.heard) << c.name;
    EXPECT_EQ(KeyEventsHeld(&GetKeyState), "") << c.name;
  }
  g_keyEventsLog = nullptr;
  DestroyMenu(menu);
  DestroyWindow(hwnd);
}
