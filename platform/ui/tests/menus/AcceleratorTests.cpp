// Accelerator tables, headless: a table of accelerators against key
// messages with modifier states (Ctrl+Shift+F5, Alt+Enter, characters, keys
// with a modifier too many), tables refused for a command wider than 16
// bits, and destroyed tables that translate nothing.
#include <gtest/gtest.h>

#include <vector>

#include "testsupport/TestWindow.h"
#include "ui/Keyboard.h"
#include "ui/Menus.h"

namespace {

// Points at a vector local to the running test. While it is null the window procedure records
// nothing, so it has to be cleared before that vector goes out of scope.
std::vector<WPARAM>* g_acceleratorTestsCommands = nullptr;

LRESULT CALLBACK AcceleratorTestsCommandProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The whole wParam is kept, not just the command id, so a test can also check the high word that
  // tells an accelerator from a menu choice.
  if (message == WM_COMMAND && g_acceleratorTestsCommands) g_acceleratorTestsCommands->push_back(wParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The modifiers down, as the key state of the message being translated.
void AcceleratorTestsHoldModifiers(bool shift, bool control, bool alt) {
  // The array replaces the state of all 256 keys, so each call also releases whatever the previous
  // case held. 0x80 is the high bit, which marks a key as down.
  BYTE keys[256] = {};
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  keys[VK_CONTROL] = control ? 0x80 : 0;
  keys[VK_MENU] = alt ? 0x80 : 0;
  SetKeyboardState(keys);
}

}  // namespace

TEST(Accelerators, KeysWithExactlyTheirModifiersAndCharactersBecomeCommands) {
  std::vector<WPARAM> commands;
  g_acceleratorTestsCommands = &commands;
  HWND hwnd = testsupport::MakeTestWindow(0, 0, 200, 100, nullptr, AcceleratorTestsCommandProc);
  ASSERT_TRUE(hwnd);
  // Entries with FVIRTKEY are matched against key-down messages, those without it against
  // character messages, where case counts: 'k' and 'K' differ.
  ACCEL entries[] = {
      {FVIRTKEY | FCONTROL | FSHIFT, VK_F5, 501},
      {FVIRTKEY | FALT, VK_RETURN, 502},
      {0, 'k', 503},
      {FVIRTKEY | FCONTROL, 'O', 504},
      {FALT, 'x', 505},
  };
  HACCEL table = CreateAcceleratorTableW(entries, 5);
  ASSERT_TRUE(table);
  // KF_ALTDOWN is a flag of the high word of lParam, so 0x2000 shifted by 16 gives 0x20000000, the
  // context bit that key messages carry while Alt is held.
  const LPARAM altContext = static_cast<LPARAM>(KF_ALTDOWN) << 16;
  struct Case {
    const char* what;
    UINT message;
    WPARAM key;
    LPARAM lParam;
    bool shift, control, alt;
    DWORD command;  // 0: not translated
  };
  const Case cases[] = {
      {"Ctrl+Shift+F5", WM_KEYDOWN, VK_F5, 0, true, true, false, 501},
      {"Ctrl+F5 lacks Shift", WM_KEYDOWN, VK_F5, 0, false, true, false, 0},
      {"Ctrl+Shift+Alt+F5 has Alt too", WM_KEYDOWN, VK_F5, 0, true, true, true, 0},
      {"F5 released", WM_KEYUP, VK_F5, 0, true, true, false, 0},
      {"Alt+Enter", WM_SYSKEYDOWN, VK_RETURN, altContext, false, false, true, 502},
      {"Enter alone", WM_KEYDOWN, VK_RETURN, 0, false, false, false, 0},
      {"the character k", WM_CHAR, 'k', 0, false, false, false, 503},
      {"the character K is another", WM_CHAR, 'K', 0, true, false, false, 0},
      {"the key K is no character", WM_KEYDOWN, 'K', 0, false, false, false, 0},
      {"Ctrl+O", WM_KEYDOWN, 'O', 0, false, true, false, 504},
      {"Ctrl+Shift+O has Shift too", WM_KEYDOWN, 'O', 0, true, true, false, 0},
      {"Alt+x as a system character", WM_SYSCHAR, 'x', altContext, false, false, true, 505},
      {"x without Alt", WM_CHAR, 'x', 0, false, false, false, 0},
  };
  for (const Case& c : cases) {
    commands.clear();
    AcceleratorTestsHoldModifiers(c.shift, c.control, c.alt);
    // The message is built by hand and never queued, so its modifiers come only from the key state
    // set just before.
    MSG msg{hwnd, c.message, c.key, c.lParam, 0, {}};
    EXPECT_EQ(TranslateAcceleratorW(hwnd, table, &msg), c.command ? 1 : 0) << c.what;
    // For command 501 (0x1F5) the expected wParam is 0x101F5. It is compared right after the call
    // with no message loop in between, so the command must have been sent, not posted.
    if (c.command) {
      // The command in the low word, 1 (an accelerator) in the high word.
      EXPECT_EQ(commands, std::vector<WPARAM>{(WPARAM{1} << 16) | c.command}) << c.what;
    } else {
      EXPECT_TRUE(commands.empty()) << c.what;
    }
  }
  // With no buffer the call returns the number of entries; with one it returns how many it copied.
  EXPECT_EQ(CopyAcceleratorTableW(table, nullptr, 0), 5);
  ACCEL copied[5] = {};
  EXPECT_EQ(CopyAcceleratorTableW(table, copied, 5), 5);
  // Index 3 is the Ctrl+O entry, so the copy keeps the order in which the table was given.
  EXPECT_EQ(copied[3].cmd, 504u);

  // A destroyed table is stale: nothing translates through it.
  EXPECT_TRUE(DestroyAcceleratorTable(table));
  SetLastError(0);
  EXPECT_FALSE(DestroyAcceleratorTable(table));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  commands.clear();
  // Ctrl+Shift+F5 translated to 501 while the table lived, so a result of 0 here can only come
  // from the destroyed handle.
  AcceleratorTestsHoldModifiers(true, true, false);
  MSG again{hwnd, WM_KEYDOWN, VK_F5, 0, 0, {}};
  SetLastError(0);
  EXPECT_EQ(TranslateAcceleratorW(hwnd, table, &again), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(commands.empty());
  // The key state outlives this test, so the modifiers are released for whatever runs next on the
  // thread.
  AcceleratorTestsHoldModifiers(false, false, false);
  g_acceleratorTestsCommands = nullptr;
  DestroyWindow(hwnd);
}

// WM_COMMAND has only the low word for the id: cut to 16 bits, 0x10000 would arrive as 0 and
// 0x1E001 as 0xE001, a different command. One such entry refuses the whole table, even after a
// good one.
TEST(Accelerators, ATableWithACommandWiderThanSixteenBitsIsRefused) {
  struct Case {
    const char* what;
    std::vector<ACCEL> entries;
    bool made;
  };
  const Case cases[] = {
      {"the largest command", {{FVIRTKEY, VK_F2, 0xFFFF}}, true},
      {"one past it", {{FVIRTKEY, VK_F2, 0x10000}}, false},
      {"a wide command after a good one", {{FVIRTKEY, VK_F2, 7}, {FVIRTKEY, VK_F3, 0x1E001}}, false},
      {"no entries", {}, false},
  };
  for (const Case& c : cases) {
    std::vector<ACCEL> entries = c.entries;
    // Clearing the last error first shows that the code checked below was set by this call.
    SetLastError(0);
    HACCEL table =
        CreateAcceleratorTableW(entries.empty() ? nullptr : entries.data(), static_cast<int>(entries.size()));
    EXPECT_EQ(table != nullptr, c.made) << c.what;
    if (table) {
      DestroyAcceleratorTable(table);
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
    }
  }
}
