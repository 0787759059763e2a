// The hot key manager: its list filled from commands and menus (copies,
// added twice, removed once, replaced by a menu), and key messages
// translated on real windows: single combinations with exact modifiers,
// AltGr as neither Ctrl nor Alt, the focus conditions and the disabled
// cases, and two-key sequences completed, broken by a click or a key that
// completes nothing, or ended by the time limit, the capture released in
// every case.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "dll/resources/tests/ResourceMenuFile.h"
#include "resources/VXRMHotKeyManager.h"
#include "resources/VXResManager.h"
#include "testsupport/TestWindow.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

std::vector<std::string>* g_hotKeyManagerHeard = nullptr;

LRESULT CALLBACK HotKeyManagerTargetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_hotKeyManagerHeard) {
    if (message == WM_COMMAND) g_hotKeyManagerHeard->push_back("command " + std::to_string(wParam));
    if (message == WM_LBUTTONDOWN) g_hotKeyManagerHeard->push_back("click");
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void HotKeyManagerKeysDown(const std::vector<BYTE>& keys) {
  BYTE state[256] = {};
  for (BYTE vk : keys) state[vk] = 0x80;
  SetKeyboardState(state);
}

std::vector<LONG> HotKeyManagerCommands(const VXRMHotKeyManager& manager) {
  std::vector<LONG> commands;
  for (const auto& entry : manager.KeyData()) commands.push_back(entry.Command);
  return commands;
}

TEST(RMHotKeyManager, TheListHoldsCopiesFromCommandsAndMenus) {
  testsupport::TestFolder folder;
  VXResManager resources;
  CString error;
  ASSERT_TRUE(resourcetest::LoadMenuManager(resources, folder, error)) << resourcetest::Utf8(error);
  const auto command = [&](const char16_t* id) { return resources.CommandIDs().MapStrID(id, nullptr); };
  VXRMHotKeyManager manager(&resources);
  EXPECT_TRUE(manager.AddAccel(command(u"ID_OPEN")));
  EXPECT_TRUE(manager.AddAccel(command(u"ID_HOT")));
  EXPECT_TRUE(manager.AddAccel(command(u"ID_OPEN")));
  EXPECT_TRUE(manager.AddAccel(command(u"ID_SAVE"))) << "no hot key: nothing added";
  EXPECT_TRUE(manager.AddAccel(99999)) << "no command: nothing added";
  EXPECT_EQ(HotKeyManagerCommands(manager), (std::vector<LONG>{command(u"ID_OPEN"), command(u"ID_HOT"), command(u"ID_OPEN")}));
  ASSERT_EQ(manager.KeyData()[0].HotKeys.size(), 1u);
  EXPECT_EQ(manager.KeyData()[0].HotKeys[0].Key1, 'O');
  EXPECT_EQ(manager.KeyData()[0].HotKeys[0].Modifiers1, FCONTROL);
  EXPECT_TRUE(manager.RemoveAccel(command(u"ID_OPEN")));
  EXPECT_EQ(HotKeyManagerCommands(manager), (std::vector<LONG>{command(u"ID_HOT"), command(u"ID_OPEN")}));
  EXPECT_FALSE(manager.RemoveAccel(command(u"ID_SAVE")));
  const VXRMHotKeyManager copy(manager);
  manager.KeyData().clear();
  EXPECT_EQ(copy.KeyData().size(), 2u);

  // A menu replaces what was added; mnemonics stand in for missing hot keys.
  LONG keys = 0;
  for (const VXRMMenuItemBase* menu : resources.Menus())
    if (menu->ResID() == u"IDM_KEYS") keys = menu->ID();
  manager.AddAccel(command(u"ID_OPEN"));
  EXPECT_TRUE(manager.LoadAccelFromMenu(keys, false));
  EXPECT_EQ(HotKeyManagerCommands(manager), (std::vector<LONG>{command(u"ID_HOT"), command(u"ID_FIND")}));
  EXPECT_TRUE(manager.LoadAccelFromMenu(keys, true));
  EXPECT_EQ(HotKeyManagerCommands(manager),
            (std::vector<LONG>{command(u"ID_FILECMD"), command(u"ID_LOWER"), command(u"ID_DIGIT"), command(u"ID_QUESTION"),
                               command(u"ID_HOT"), command(u"ID_FIND")}));
  const CVXRMHotKey::SHotKeyData question = manager.KeyData()[3].HotKeys.at(0);
  EXPECT_EQ(question.Key1, VK_OEM_2);
  EXPECT_EQ(question.Modifiers1, FSHIFT);
  EXPECT_EQ(manager.KeyData()[1].HotKeys.at(0).Key1, 'O') << "the letter's key, not the keypad's";
  EXPECT_TRUE(manager.LoadAccelFromMenu(std::vector<LONG>{keys, keys}, false));
  EXPECT_EQ(manager.KeyData().size(), 4u) << "the second menu appends";
  resources.CreateHotKeyManagerFromMenu(keys, manager, true, false);
  EXPECT_EQ(manager.KeyData().size(), 6u);
  resources.CreateHotKeyManagerFromMenu(keys, manager, false, false);
  EXPECT_EQ(manager.KeyData().size(), 2u);
  // The copies outlive a new load.
  ASSERT_TRUE(resourcetest::LoadMenuManager(resources, folder, error));
  resources.Clear();
  EXPECT_EQ(manager.KeyData()[0].HotKeys.at(0).Key1, 'H');
}

// A manager whose sequence wait a test shortens and whose key state it reads.
class HotKeyManagerProbe : public VXRMHotKeyManager {
 public:
  HotKeyManagerProbe() : VXRMHotKeyManager(nullptr) {
    Add(u"Ctrl+A", 101);
    Add(u"Ctrl+K", 102);
    Add(u"Ctrl+K|Ctrl+C", 103);
    Add(u"Ctrl+Alt+Q", 104);
    Add(u"Ctrl+K|Ctrl+D", 105);
  }
  using VXRMHotKeyManager::GetAccelKeyState;

 private:
  void Add(const char16_t* text, LONG command) {
    CVXRMHotKey key;
    ASSERT_TRUE(key.SetFromString(text, nullptr));
    KeyData().push_back(SKeyData{key.Keys(), command});
  }
};

struct HotKeyManagerWindows {
  HWND target = testsupport::MakeTestWindow(0, 0, 200, 200, nullptr, HotKeyManagerTargetProc);
  HWND child = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 50, 50, target, nullptr, nullptr, nullptr);
  HWND other = testsupport::MakeTestWindow(300, 0, 100, 100, nullptr, HotKeyManagerTargetProc);
  ~HotKeyManagerWindows() {
    DestroyWindow(other);
    DestroyWindow(target);
  }
};

// Translates the first key with the messages posted before; what the
// target heard, then the messages left in its queue.
std::vector<std::string> HotKeyManagerRun(const VXRMHotKeyManager& manager, HWND target, UINT message, WPARAM key,
                                          const std::vector<std::pair<UINT, WPARAM>>& posted, bool& translated) {
  std::vector<std::string> heard;
  g_hotKeyManagerHeard = &heard;
  for (const auto& [m, w] : posted) PostMessageW(target, m, w, 0);
  MSG first{target, message, key, 0, 0, {}};
  translated = manager.TranslateAcceleratorW(target, &first, false, false, nullptr);
  MSG left{};
  while (PeekMessageW(&left, target, 0, 0, PM_REMOVE)) heard.push_back("left " + std::to_string(left.wParam));
  g_hotKeyManagerHeard = nullptr;
  return heard;
}

TEST(RMHotKeyManager, KeyMessagesBecomeCommandsWithExactModifiersAndSequences) {
  HotKeyManagerWindows windows;
  ASSERT_TRUE(windows.target && windows.other);
  HotKeyManagerProbe manager;
  manager.SequenceWait() = 50;  // the limit's own length, shortened: the case without a second key waits it out
  const std::vector<BYTE> ctrl{VK_CONTROL, VK_LCONTROL};
  const struct {
    const char* what;
    std::vector<BYTE> down;
    UINT message;
    WPARAM key;
    std::vector<std::pair<UINT, WPARAM>> posted;
    bool translated;
    std::vector<std::string> heard;
  } cases[] = {
      {"Ctrl+A", ctrl, WM_KEYDOWN, 'A', {}, true, {"command 101"}},
      {"Ctrl+Shift+A has a modifier too many", {VK_CONTROL, VK_SHIFT}, WM_KEYDOWN, 'A', {}, false, {}},
      {"a plain A", {}, WM_KEYDOWN, 'A', {}, false, {}},
      {"a character message never matches", ctrl, WM_CHAR, 'A', {}, false, {}},
      {"a key going up is no key message of interest", ctrl, WM_KEYUP, 'A', {}, false, {}},
      {"Ctrl+Alt+Q", {VK_CONTROL, VK_LCONTROL, VK_MENU, VK_LMENU}, WM_SYSKEYDOWN, 'Q', {}, true, {"command 104"}},
      {"AltGr+Q is neither Ctrl nor Alt", {VK_CONTROL, VK_LCONTROL, VK_MENU, VK_RMENU}, WM_KEYDOWN, 'Q', {}, false, {}},
      {"AltGr with the other Ctrl and Alt",
       {VK_CONTROL, VK_LCONTROL, VK_RCONTROL, VK_MENU, VK_RMENU, VK_LMENU},
       WM_KEYDOWN,
       'Q',
       {},
       true,
       {"command 104"}},
      {"a sequence completed", ctrl, WM_KEYDOWN, 'K', {{WM_KEYDOWN, 'C'}}, true, {"command 103"}},
      {"the second sequence of the same first key, Shift alone between",
       ctrl,
       WM_KEYDOWN,
       'K',
       {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'D'}},
       true,
       {"command 105"}},
      {"a click breaks the sequence and still reaches its window",
       ctrl,
       WM_KEYDOWN,
       'K',
       {{WM_LBUTTONDOWN, 0}, {WM_KEYDOWN, 'C'}},
       true,
       {"click", "command 102", "left 67"}},
      {"a key that completes nothing is left for the window",
       ctrl,
       WM_KEYDOWN,
       'K',
       {{WM_KEYDOWN, 'X'}, {WM_KEYDOWN, 'C'}},
       true,
       {"command 102", "left 88", "left 67"}},
      {"no second key within the limit", ctrl, WM_KEYDOWN, 'K', {}, true, {"command 102"}},
  };
  for (const auto& c : cases) {
    HotKeyManagerKeysDown(c.down);
    bool translated = false;
    const std::vector<std::string> heard = HotKeyManagerRun(manager, windows.target, c.message, c.key, c.posted, translated);
    EXPECT_EQ(translated, c.translated) << c.what;
    EXPECT_EQ(heard, c.heard) << c.what;
    EXPECT_EQ(GetCapture(), nullptr) << c.what << ": the wait leaves the capture released";
  }
  HotKeyManagerKeysDown({});
}

// Keys go to the focus window: with the focus in a window inside the
// target, both keys of a sequence come to that window, and the command
// still goes to the target; a key that completes nothing stays there.
TEST(RMHotKeyManager, ASequenceTypedInAWindowInsideTheTargetReachesTheTarget) {
  HotKeyManagerWindows windows;
  ASSERT_TRUE(windows.target && windows.child);
  HotKeyManagerProbe manager;
  manager.SequenceWait() = 5000;  // an outer bound only: the second key is queued before
  HotKeyManagerKeysDown({VK_CONTROL, VK_LCONTROL});
  for (const auto& [second, heard, left] :
       {std::tuple<WPARAM, std::vector<std::string>, size_t>{'C', {"command 103"}, 0},
        std::tuple<WPARAM, std::vector<std::string>, size_t>{'X', {"command 102"}, 1}}) {
    std::vector<std::string> said;
    g_hotKeyManagerHeard = &said;
    PostMessageW(windows.child, WM_KEYDOWN, second, 0);
    MSG first{windows.child, WM_KEYDOWN, 'K', 0, 0, {}};
    EXPECT_TRUE(manager.TranslateAcceleratorW(windows.target, &first, false, false, nullptr));
    g_hotKeyManagerHeard = nullptr;
    EXPECT_EQ(said, heard) << static_cast<char>(second);
    size_t stayed = 0;
    for (MSG m{}; PeekMessageW(&m, windows.child, 0, 0, PM_REMOVE);) ++stayed;
    EXPECT_EQ(stayed, left) << static_cast<char>(second);
  }
  HotKeyManagerKeysDown({});
}

TEST(RMHotKeyManager, FocusTheTargetAndTheManagerDecideWhetherKeysAreTranslated) {
  HotKeyManagerWindows windows;
  ASSERT_TRUE(windows.target && windows.child && windows.other);
  HotKeyManagerProbe manager;
  const struct {
    const char* what;
    HWND focus;
    bool checkFocus;
    bool within;
    HWND focusWindow;  // null: the target
    bool translated;
  } cases[] = {
      {"focus unchecked", windows.other, false, false, nullptr, true},
      {"the target holds the focus", windows.target, true, false, nullptr, true},
      {"the focus in a child, not within", windows.child, true, false, nullptr, false},
      {"the focus in a child, within", windows.child, true, true, nullptr, true},
      {"the focus elsewhere, within", windows.other, true, true, nullptr, false},
      {"the focus window given and holding it", windows.other, true, false, windows.other, true},
      {"no focus at all, within", nullptr, true, true, nullptr, false},
  };
  for (const auto& c : cases) {
    SetFocus(c.focus);
    ASSERT_EQ(GetFocus(), c.focus) << c.what;
    HotKeyManagerKeysDown({VK_CONTROL});
    std::vector<std::string> heard;
    g_hotKeyManagerHeard = &heard;
    MSG msg{windows.target, WM_KEYDOWN, 'A', 0, 0, {}};
    const bool translated = manager.TranslateAcceleratorW(windows.target, &msg, c.checkFocus, c.within, c.focusWindow);
    g_hotKeyManagerHeard = nullptr;
    EXPECT_EQ(translated, c.translated) << c.what;
    EXPECT_EQ(heard.size(), c.translated ? 1u : 0u) << c.what;
  }
  SetFocus(nullptr);
  MSG msg{windows.target, WM_KEYDOWN, 'A', 0, 0, {}};
  manager.Enable(false);
  EXPECT_FALSE(manager.TranslateAcceleratorW(windows.target, &msg, false, false, nullptr)) << "a disabled manager";
  manager.Enable(true);
  EnableWindow(windows.target, FALSE);
  EXPECT_FALSE(manager.TranslateAcceleratorW(windows.target, &msg, false, false, nullptr)) << "a disabled target";
  EnableWindow(windows.target, TRUE);
  EXPECT_FALSE(manager.TranslateAcceleratorW(static_cast<const CWnd*>(nullptr), &msg, false, false, nullptr));
  EXPECT_TRUE(VXRMHotKeyManager::IsMessageOfInterest(WM_SYSCHAR));
  EXPECT_FALSE(VXRMHotKeyManager::IsMessageOfInterest(WM_SYSKEYUP));
  HotKeyManagerKeysDown({VK_SHIFT, VK_CONTROL, VK_MENU});
  EXPECT_EQ(manager.GetAccelKeyState(), FSHIFT | FCONTROL | FALT);
  HotKeyManagerKeysDown({});
}

}  // namespace
