/*
 * Checks a thread's keyboard state, key names, code mappings and the queueing of key input. The
 * state belongs to the calling thread and outlives a test, so tests that change it write an
 * all-zero table back before they end. The name and mapping tests are tables of cases that leave
 * that state alone. The queue tests put key input on a window's thread and run the message loop by
 * hand, because the state moves when input is taken, not when it is queued.
 */
#include "ui/Keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testsupport/TestWindow.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "user/GuiHost.h"
#include "user/KeyInput.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

// The table's high bit (0x80) means down and its low bit (0x01) toggled. GetKeyState moves the
// down bit to the sign of a SHORT, so a held key reads below zero while a key that is only toggled
// reads exactly 1.
TEST(KeyboardState, DownKeysShowTheHighBitOnTheirOwnThreadOnly) {
  BYTE keys[256] = {};
  keys[VK_CONTROL] = 0x80;
  keys[VK_SHIFT] = 0x01;  // toggled, not down
  ASSERT_TRUE(SetKeyboardState(keys));
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  EXPECT_EQ(GetKeyState(VK_SHIFT), 1);
  EXPECT_EQ(GetKeyState(VK_MENU), 0);
  // Valid codes are 0 to 255; the first value outside at either end reads as up, with no table
  // access to go wrong.
  EXPECT_EQ(GetKeyState(-1), 0);
  EXPECT_EQ(GetKeyState(256), 0);
  SHORT other = 0;
  // The join comes before the check, so the other thread's write to the local is complete when it
  // is read.
  std::thread([&] { other = GetKeyState(VK_CONTROL); }).join();
  EXPECT_EQ(other, 0);
  BYTE back[256] = {};
  ASSERT_TRUE(GetKeyboardState(back));
  EXPECT_EQ(back[VK_CONTROL], 0x80);
  EXPECT_FALSE(SetKeyboardState(nullptr));
  BYTE none[256] = {};
  SetKeyboardState(none);
}

namespace {
// The name a key's display shows: the scan code of the key, with the
// extended bit for the codes 33 to 47 (page keys, arrows, Insert, Delete).
std::string KeyboardNameOf(UINT vk) {
  // The scan code goes in bits 16 to 23 and the extended flag in bit 24. VK_HOME is 36, inside the
  // range, so scan code 0x47 becomes 0x01470000 and is named "Home"; without the flag the same
  // scan code would be "Num 7".
  const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
  const LONG lParam = static_cast<LONG>((scan << 16) | ((vk >= 33 && vk <= 47) ? (1u << 24) : 0));
  char16_t name[128] = {};
  const int length = GetKeyNameTextW(lParam, name, 128);
  // A key without a name gives length 0 and so an empty string, which the mouse button cases
  // expect.
  return plat::ToUtf8(std::u16string(name, static_cast<size_t>(length)));
}
}  // namespace

// Names follow the scan code rather than the virtual key, which is why VK_CANCEL is called "Scroll
// Lock": it shares that key's scan code.
TEST(KeyboardNames, TheKeysOfHotKeysHaveWindowsEnglishNames) {
  const struct {
    UINT vk;
    const char* name;
  } cases[] = {
      {VK_RETURN, "Enter"},     {VK_CONTROL, "Ctrl"},       {VK_MENU, "Alt"},          {VK_SHIFT, "Shift"},
      {VK_LEFT, "Left"},        {VK_RIGHT, "Right"},        {VK_UP, "Up"},             {VK_DOWN, "Down"},
      {VK_SPACE, "Space"},      {VK_PAUSE, "Pause"},        {VK_CANCEL, "Scroll Lock"}, {VK_TAB, "Tab"},
      {VK_BACK, "Backspace"},   {VK_HOME, "Home"},          {VK_END, "End"},           {VK_DELETE, "Delete"},
      {VK_INSERT, "Insert"},    {VK_ESCAPE, "Esc"},         {VK_NEXT, "Page Down"},    {VK_PRIOR, "Page Up"},
      {VK_MULTIPLY, "Num *"},   {VK_SUBTRACT, "Num -"},     {VK_ADD, "Num +"},         {VK_OEM_PLUS, "="},
      {VK_OEM_MINUS, "-"},      {VK_F1, "F1"},              {VK_F5, "F5"},             {VK_F12, "F12"},
      {VK_F13, "F13"},          {VK_F24, "F24"},            {'A', "A"},                {'7', "7"},
      {VK_NUMPAD7, "Num 7"},    {VK_DECIMAL, "Num Del"},    {VK_LBUTTON, ""},          {VK_RBUTTON, ""},
      {VK_MBUTTON, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyboardNameOf(c.vk), c.name) << "virtual key " << c.vk;
}

// Bit 25 asks for a name without its side, turning "Right Shift" into "Shift". Bit 24 picks the
// extended key of two that share a scan code.
TEST(KeyboardNames, SidesExtendedKeysAndShortBuffers) {
  char16_t name[32] = {};
  const struct {
    LONG lParam;
    const char* name;
  } cases[] = {
      {0x36 << 16, "Right Shift"},
      {(0x36 << 16) | (1 << 25), "Shift"},
      {(0x1D << 16) | (1 << 24), "Right Ctrl"},
      {(0x1D << 16) | (1 << 24) | (1 << 25), "Ctrl"},
      {(0x38 << 16) | (1 << 24), "Right Alt"},
      {(0x1C << 16) | (1 << 24), "Num Enter"},
      {(0x35 << 16) | (1 << 24), "Num /"},
      {(0x45 << 16) | (1 << 24), "Num Lock"},
      {(0x47 << 16), "Num 7"},
      {(0x47 << 16) | (1 << 24), "Home"},
      {(0x7F << 16), ""},
  };
  for (const auto& c : cases) {
    // One buffer serves all cases, so the returned length decides what is compared, not what an
    // earlier case left behind.
    const int length = GetKeyNameTextW(c.lParam, name, 32);
    EXPECT_EQ(plat::ToUtf8(std::u16string(name, static_cast<size_t>(length))), c.name) << std::hex << c.lParam;
  }
  // Cut to the buffer, with its NUL.
  EXPECT_EQ(GetKeyNameTextW(0x49 << 16 | 1 << 24, name, 5), 4);
  // Built without a length, this string relies on the terminator: a buffer of 5 holds the four
  // letters of "Page" and the NUL.
  EXPECT_EQ(std::u16string(name), u"Page");
  EXPECT_EQ(GetKeyNameTextW(0x49 << 16, nullptr, 5), 0);
}

// The plain kinds drop the 0xE0 prefix and the side; the _EX kinds keep them. VK_DIVIDE is 0x35 or
// 0xE035, and scan code 0x36 comes back as VK_SHIFT or VK_RSHIFT. Codes without a mapping and
// unknown kinds give 0.
TEST(KeyboardNames, ScanCodesVirtualKeysAndCharactersMapBothWays) {
  const struct {
    UINT code;
    UINT type;
    UINT expected;
  } cases[] = {
      {VK_SHIFT, MAPVK_VK_TO_VSC, 0x2A},      {VK_RSHIFT, MAPVK_VK_TO_VSC, 0x36},
      {VK_CONTROL, MAPVK_VK_TO_VSC, 0x1D},    {VK_RCONTROL, MAPVK_VK_TO_VSC, 0x1D},
      {VK_LEFT, MAPVK_VK_TO_VSC, 0x4B},       {'Q', MAPVK_VK_TO_VSC, 0x10},
      {VK_F11, MAPVK_VK_TO_VSC, 0x57},        {VK_LBUTTON, MAPVK_VK_TO_VSC, 0},
      {VK_DIVIDE, MAPVK_VK_TO_VSC, 0x35},     {VK_DIVIDE, MAPVK_VK_TO_VSC_EX, 0xE035},
      {VK_HOME, MAPVK_VK_TO_VSC_EX, 0xE047},  {VK_NUMPAD7, MAPVK_VK_TO_VSC_EX, 0x47},
      {VK_F24, MAPVK_VK_TO_VSC_EX, 0x76},     {VK_LBUTTON, MAPVK_VK_TO_VSC_EX, 0},
      {0x2A, MAPVK_VSC_TO_VK, VK_SHIFT},      {0x36, MAPVK_VSC_TO_VK, VK_SHIFT},
      {0x36, MAPVK_VSC_TO_VK_EX, VK_RSHIFT},  {0xE01D, MAPVK_VSC_TO_VK_EX, VK_RCONTROL},
      {0xE01D, MAPVK_VSC_TO_VK, VK_CONTROL},  {0x47, MAPVK_VSC_TO_VK, VK_NUMPAD7},
      {0xE047, MAPVK_VSC_TO_VK, VK_HOME},     {0x1E, MAPVK_VSC_TO_VK, 'A'},
      {0x0C, MAPVK_VSC_TO_VK, VK_OEM_MINUS},  {0x7F, MAPVK_VSC_TO_VK, 0},
      {'A', MAPVK_VK_TO_CHAR, 'A'},           {VK_OEM_1, MAPVK_VK_TO_CHAR, ';'},
      {VK_F1, MAPVK_VK_TO_CHAR, 0},           {'A', 7, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MapVirtualKeyW(c.code, c.type), c.expected) << std::hex << c.code << " kind " << c.type;
  // The low byte is the virtual key and 0x100 means Shift is needed: '&' is Shift with '7' (0x37),
  // so 0x137. A character the layout cannot type gives -1.
  const struct {
    char16_t ch;
    SHORT expected;
  } typed[] = {
      {u'a', 'A'},  {u'A', 0x100 | 'A'}, {u'7', '7'},           {u'&', 0x100 | '7'}, {u'-', VK_OEM_MINUS},
      {u'+', 0x100 | VK_OEM_PLUS},        {u'"', 0x100 | VK_OEM_7}, {u' ', VK_SPACE}, {u'\u00e9', -1},
  };
  for (const auto& t : typed) EXPECT_EQ(VkKeyScanW(t.ch), t.expected) << static_cast<int>(t.ch);
}

namespace {
// Points at a vector local to the running test; null turns recording off, so it must be reset
// before that vector goes.
std::vector<std::pair<UINT, SHORT>>* g_keyboardSeen = nullptr;
// Reads the Shift state while each key message is being handled, which shows the state as of that
// message.
LRESULT CALLBACK KeyboardSeenProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_keyboardSeen && message >= WM_KEYFIRST && message <= WM_KEYLAST)
    g_keyboardSeen->push_back({message, GetKeyState(VK_SHIFT)});
  return DefWindowProcW(hwnd, message, wParam, lParam);
}
}  // namespace

TEST(KeyboardState, OnlyTheInputsKeyMessagesMoveTheThreadsState) {
  BYTE none[256] = {};
  SetKeyboardState(none);
  HWND hwnd = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, &KeyboardSeenProc);
  ASSERT_NE(hwnd, nullptr);
  std::vector<std::pair<UINT, SHORT>> seen;
  g_keyboardSeen = &seen;
  auto pump = [] {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  };
  // A program's own WM_KEYDOWN is no key press: nothing is down and
  // TranslateMessage types nothing for it.
  PostMessageW(hwnd, WM_KEYDOWN, VK_SHIFT, 0x002A0001);
  pump();
  EXPECT_EQ(seen, (std::vector<std::pair<UINT, SHORT>>{{WM_KEYDOWN, 0}}));
  seen.clear();
  // Shift is held around a press and release of 'B'. Only the press of 'B' carries text, so only
  // it leads to a WM_CHAR, which arrives before the release.
  plat::ui::detail::QueueKeyInput(hwnd, {VK_SHIFT, 0x2A, true, false, {}, {}});
  plat::ui::detail::QueueKeyInput(hwnd, {'B', 0x30, true, false, u"B", {}});
  plat::ui::detail::QueueKeyInput(hwnd, {'B', 0x30, false, false, {}, {}});
  plat::ui::detail::QueueKeyInput(hwnd, {VK_SHIFT, 0x2A, false, false, {}, {}});
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  pump();
  // Down and toggled together. From a cleared state the press sets both bits, and the release
  // clears only the high one, leaving 1 for the last message.
  const SHORT down = static_cast<SHORT>(0x8001);
  EXPECT_EQ(seen, (std::vector<std::pair<UINT, SHORT>>{
                      {WM_KEYDOWN, down}, {WM_KEYDOWN, down}, {WM_CHAR, down}, {WM_KEYUP, down}, {WM_KEYUP, 1}}));
  g_keyboardSeen = nullptr;
  DestroyWindow(hwnd);
  SetKeyboardState(none);
}

// What may wait for input asks whether the thread's queue holds any: the
// input's own messages until the loop takes them, never a program's posted
// message of the same kind.
TEST(KeyboardState, InputWaitsInTheQueueUntilTheLoopTakesIt) {
  HWND hwnd = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, &KeyboardSeenProc);
  ASSERT_NE(hwnd, nullptr);
  MSG msg{};
  PostMessageW(hwnd, WM_KEYDOWN, 'A', 0x001E0001);
  EXPECT_FALSE(plat::ui::detail::InputWaiting());
  plat::ui::detail::QueueKeyInput(hwnd, {'A', 0x1E, true, false, u"a", {}});
  EXPECT_TRUE(plat::ui::detail::InputWaiting());
  // The program's message is ahead of the key: the key still waits.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(plat::ui::detail::InputWaiting());
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  // Both messages are WM_KEYDOWN, so this cannot tell them apart; the change in InputWaiting
  // around the second removal does.
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_FALSE(plat::ui::detail::InputWaiting());
  DestroyWindow(hwnd);
  // No release is queued for 'A', so the state is cleared for later tests on this thread.
  BYTE none[256] = {};
  SetKeyboardState(none);
}

TEST(KeyboardState, SendInputWithoutAGuiHasNoInputToJoin) {
  INPUT record{};
  record.type = INPUT_KEYBOARD;
  record.ki.wVk = 'A';
  SetLastError(0);
  EXPECT_EQ(SendInput(1, &record, sizeof record), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The wrong record size is reported even though there is still no GUI, so the size is judged
  // first.
  EXPECT_EQ(SendInput(1, &record, 3), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}
