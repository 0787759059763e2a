// Menus as the toolkit shows them, on the offscreen platform: after each
// call of the menu sequence (menus/MenuCallSteps.h) the toolkit's menu
// shows the texts, shortcut texts, enabled and checked states, separators
// and pop-ups the calls left, and holds no shortcut of its own; pop-ups
// tracked for an owner window with keys typed into the open menu: the
// command returned or posted, WM_INITMENUPOPUP letting the owner change
// items before they show (a pop-up within the menu too), WM_MENUSELECT as
// the keys move, Escape giving 0 and no command, TPM_NONOTIFY telling
// nothing, the owner hearing none of the keys; the same menu clicked with
// the pointer: an entry of a pop-up within gives its command and the owner
// behind the menus hears no click, a click beside the menu closes it with
// none; the command bars' pop-up routing the owner frame's update handlers
// and its chosen command to the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "menus/MenuCallSteps.h"
#include "qt/GuiProcess.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/Menus.h"
#include "ui/PopupMenusTesting.h"
#include "ui/WinUser.h"
#include "ui/XTPCommandBars.h"
#include "win32/TextConv.h"

using plat::ui::MenuEntryForTesting;
using uiqttest::GuiProcess;

namespace {

// Qt's key codes (Qt::Key).
constexpr int kPopupKeyEscape = 0x01000000;
constexpr int kPopupKeyReturn = 0x01000004;
constexpr int kPopupKeyDown = 0x01000015;

std::string PopupMenuShape(const std::vector<MenuEntryForTesting>& entries, bool* toolkitShortcut) {
  std::string shape;
  for (const MenuEntryForTesting& e : entries) {
    if (!shape.empty()) shape += ", ";
    if (e.toolkitShortcut) *toolkitShortcut = true;
    if (e.separator) {
      shape += "-";
      continue;
    }
    shape += plat::ToUtf8(e.text);
    if (!e.shortcut.empty()) shape += "\t" + plat::ToUtf8(e.shortcut);
    if (!e.popup.empty() || e.text == u"&Tools") {
      shape += ">[" + PopupMenuShape(e.popup, toolkitShortcut) + "]";
      continue;
    }
    if (!e.enabled) shape += " g";
    if (e.checked) shape += " c";
    if (e.isDefault) shape += " d";
  }
  return shape;
}

struct PopupMenuOwnerLog {
  std::vector<std::string> lines;
  HMENU grayOnInit = nullptr;
};
PopupMenuOwnerLog* g_popupMenuLog = nullptr;

// The owner records what it hears; its WM_INITMENUPOPUP plays an update
// handler: command 12 disabled, 13 checked.
LRESULT CALLBACK PopupMenuOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_popupMenuLog) {
    if (message == WM_INITMENUPOPUP) {
      const auto menu = reinterpret_cast<HMENU>(wParam);
      EnableMenuItem(menu, 12, MF_BYCOMMAND | MF_GRAYED);
      CheckMenuItem(menu, 13, MF_BYCOMMAND | MF_CHECKED);
      g_popupMenuLog->lines.push_back("init " + std::to_string(GetMenuItemCount(menu)) + " items at " +
                                      std::to_string(LOWORD(lParam)));
    } else if (message == WM_MENUSELECT) {
      g_popupMenuLog->lines.push_back("select " + std::to_string(LOWORD(wParam)) + " " +
                                      std::to_string(HIWORD(wParam)) + (lParam ? "" : " closed"));
    } else if (message == WM_COMMAND) {
      g_popupMenuLog->lines.push_back("command " + std::to_string(wParam));
    } else if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
      g_popupMenuLog->lines.push_back(message == WM_LBUTTONDOWN ? "pressed" : "released");
    } else if (message == WM_KEYDOWN || message == WM_CHAR) {
      // Keys typed into the menu are the menu's, never its owner's.
      g_popupMenuLog->lines.push_back("key " + std::to_string(wParam));
    }
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

TEST_F(GuiProcess, TheToolkitMenuShowsWhatEveryMenuCallLeft) {
  if (!StartGuiProcess()) return;
  menustest::MenuSet m;
  m.root = CreatePopupMenu();
  m.view = CreatePopupMenu();
  m.tools = CreatePopupMenu();
  for (const menustest::MenuCallStep& step : menustest::MenuCallSteps()) {
    SetLastError(0);
    EXPECT_EQ(step.call(m), step.expected) << step.what;
    if (!step.shape) continue;
    bool toolkitShortcut = false;
    EXPECT_EQ(PopupMenuShape(plat::ui::ToolkitMenuEntriesForTesting(m.root), &toolkitShortcut), step.shape)
        << step.what;
    EXPECT_FALSE(toolkitShortcut) << step.what;
  }
}

TEST_F(GuiProcess, APopupTrackedWithKeysGivesOrPostsTheChosenCommand) {
  if (!StartGuiProcess()) return;
  HWND owner = testsupport::MakeTestWindow(100, 100, 300, 200, nullptr, PopupMenuOwnerProc);
  ASSERT_TRUE(owner);
  ShowWindow(owner, SW_SHOW);
  HMENU menu = CreatePopupMenu();
  HMENU more = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 11, u"&Open\tCtrl+O");
  AppendMenuW(menu, MF_STRING, 12, u"&Save");
  AppendMenuW(menu, MF_STRING, 13, u"&Grid");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"&More");
  AppendMenuW(more, MF_STRING, 21, u"&Deep");
  AppendMenuW(more, MF_STRING, 12, u"&Save here");

  struct Case {
    const char* what;
    UINT flags;
    std::vector<int> keys;
    BOOL result;
    std::vector<std::string> heard;
  };
  const std::vector<Case> cases = {
      {"a mnemonic, the command returned",
       TPM_RETURNCMD,
       {'O'},
       11,
       {"init 4 items at 0", "select 11 128", "select 0 65535 closed"}},
      {"a mnemonic, the command posted",
       TPM_LEFTALIGN,
       {'O'},
       TRUE,
       {"init 4 items at 0", "select 11 128", "select 0 65535 closed", "command 11"}},
      {"the keys move and Enter chooses",
       TPM_RETURNCMD,
       {kPopupKeyDown, kPopupKeyReturn},
       11,
       {"init 4 items at 0", "select 11 128", "select 0 65535 closed"}},
      {"Escape with the command returned",
       TPM_RETURNCMD,
       {kPopupKeyEscape},
       0,
       {"init 4 items at 0", "select 0 65535 closed"}},
      {"Escape with the command posted",
       TPM_RIGHTBUTTON,
       {kPopupKeyEscape},
       0,
       {"init 4 items at 0", "select 0 65535 closed"}},
      {"a pop-up within, its items set as it opens",
       TPM_RETURNCMD,
       {'M', 'D'},
       21,
       // The pop-up's first item is selected as it opens, then chosen.
       {"init 4 items at 0", "select 3 144", "init 2 items at 3", "select 21 128", "select 21 128",
        "select 0 65535 closed"}},
      {"nothing told", TPM_RETURNCMD | TPM_NONOTIFY, {'O'}, 11, {}},
      {"nothing told, nothing posted", TPM_NONOTIFY, {'O'}, TRUE, {}},
  };
  for (const Case& c : cases) {
    // The items start plain each time: the owner's handler changes them.
    EnableMenuItem(menu, 12, MF_ENABLED);
    CheckMenuItem(menu, 13, MF_UNCHECKED);
    PopupMenuOwnerLog log;
    g_popupMenuLog = &log;
    std::vector<MenuEntryForTesting> shown;
    plat::ui::TypeIntoPopupMenuForTesting(c.keys, &shown);
    const BOOL result = TrackPopupMenu(menu, c.flags, 150, 150, 0, owner, nullptr);
    MSG msg{};
    while (PeekMessageW(&msg, owner, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    g_popupMenuLog = nullptr;
    EXPECT_EQ(result, c.result) << c.what;
    const std::vector<std::string>& heard = log.lines;
    EXPECT_EQ(heard, c.heard) << c.what;
    ASSERT_EQ(shown.size(), 4u) << c.what;
    const bool told = !(c.flags & TPM_NONOTIFY);
    EXPECT_EQ(shown[0].shortcut, u"Ctrl+O") << c.what;
    EXPECT_EQ(shown[1].enabled, !told) << c.what << ": the update handler disabled it";
    EXPECT_EQ(shown[2].checked, told) << c.what << ": the update handler checked it";
  }
  DestroyMenu(menu);
  DestroyWindow(owner);
}

TEST_F(GuiProcess, APopupClickedWithThePointerGivesTheEntrysCommandAndNothingFallsThrough) {
  if (!StartGuiProcess()) return;
  HWND owner = testsupport::MakeTestWindow(100, 100, 400, 300, nullptr, PopupMenuOwnerProc);
  ASSERT_TRUE(owner);
  ShowWindow(owner, SW_SHOW);
  HMENU menu = CreatePopupMenu();
  HMENU more = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 11, u"&Open\tCtrl+O");
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"&More");
  AppendMenuW(menu, MF_STRING, 13, u"&Grid");
  AppendMenuW(more, MF_STRING, 21, u"&Deep");
  AppendMenuW(more, MF_STRING, 22, u"&5 Stars");

  using Click = plat::ui::PopupMenuClickForTesting;
  struct Case {
    const char* what;
    UINT flags;
    std::vector<Click> clicks;
    BOOL result;
    const char* command;
  };
  const Case cases[] = {
      {"an entry of the menu, returned", TPM_RETURNCMD, {{u"&Open"}}, 11, nullptr},
      {"an entry of the pop-up within, returned", TPM_RETURNCMD, {{u"&More"}, {u"&5 Stars"}}, 22, nullptr},
      {"an entry of the pop-up within, posted", TPM_RIGHTBUTTON, {{u"&More"}, {u"&Deep"}}, TRUE, "command 21"},
      // On the owner, left of and above the menu.
      {"beside the menu, returned", TPM_RETURNCMD, {{u"", POINT{110, 110}}}, 0, nullptr},
      {"beside the menu, posted", TPM_RIGHTBUTTON, {{u"", POINT{110, 110}}}, 0, nullptr},
      {"beside the open pop-up within", TPM_RETURNCMD, {{u"&More"}, {u"", POINT{110, 110}}}, 0, nullptr},
  };
  for (const Case& c : cases) {
    PopupMenuOwnerLog log;
    g_popupMenuLog = &log;
    plat::ui::ClickIntoPopupMenuForTesting(c.clicks);
    const BOOL result = TrackPopupMenu(menu, c.flags, 150, 150, 0, owner, nullptr);
    MSG msg{};
    while (PeekMessageW(&msg, owner, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    g_popupMenuLog = nullptr;
    EXPECT_EQ(result, c.result) << c.what;
    const std::vector<std::string>& heard = log.lines;
    const auto heardOf = [&](const std::string& line) { return std::count(heard.begin(), heard.end(), line); };
    EXPECT_EQ(heardOf("pressed") + heardOf("released"), 0) << c.what << ": a click reached the owner";
    const auto commands =
        std::count_if(heard.begin(), heard.end(), [](const std::string& l) { return l.rfind("command", 0) == 0; });
    EXPECT_EQ(commands, c.command ? 1 : 0) << c.what;
    if (c.command) {
      EXPECT_EQ(heardOf(c.command), 1) << c.what;
    }
    // The menu went: the next one opens as before.
    EXPECT_EQ(heard.empty() ? std::string() : heard.back(), c.command ? c.command : "select 0 65535 closed") << c.what;
  }
  DestroyMenu(menu);
  DestroyWindow(owner);
}

class PopupMenuTestFrame : public CFrameWnd {
 public:
  std::vector<UINT> commands;

 protected:
  void OnOpen() { commands.push_back(11); }
  void OnSave() { commands.push_back(12); }
  void OnUpdateSave(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PopupMenuTestFrame, CFrameWnd)
ON_COMMAND(11, OnOpen)
ON_COMMAND(12, OnSave)
ON_UPDATE_COMMAND_UI(12, OnUpdateSave)
END_MESSAGE_MAP()

TEST_F(GuiProcess, TheCommandBarsPopupRoutesHandlersAndTheCommandToItsOwner) {
  if (!StartGuiProcess()) return;
  PopupMenuTestFrame frame;
  ASSERT_TRUE(frame.Create(nullptr, u"Frame", WS_OVERLAPPED | WS_VISIBLE, RECT{100, 100, 400, 300}));
  CWnd other;
  ASSERT_TRUE(other.Create(nullptr, u"", WS_OVERLAPPED, RECT{0, 0, 50, 50}, nullptr, 0));
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 11, u"&Open");
  menu.AppendMenu(MF_STRING, 12, u"&Save");
  menu.AppendMenu(MF_STRING, 13, u"&Print");
  struct Case {
    const char* what;
    UINT flags;
    int key;
    BOOL result;
    std::vector<UINT> ran;
  };
  const Case cases[] = {
      {"chosen and routed to the owner", TPM_LEFTALIGN, 'O', 1, {11}},
      {"returned, not routed", TPM_RETURNCMD, 'O', 11, {}},
      {"given up", TPM_LEFTALIGN, kPopupKeyEscape, 1, {}},
  };
  for (const Case& c : cases) {
    frame.commands.clear();
    std::vector<MenuEntryForTesting> shown;
    plat::ui::TypeIntoPopupMenuForTesting({c.key}, &shown);
    const RECT exclude{140, 140, 160, 160};
    // The window shown for is another; the owner is the frame.
    EXPECT_EQ(CXTPCommandBars::TrackPopupMenu(&menu, c.flags, 150, 150, &other, &exclude, &frame), c.result) << c.what;
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(frame.commands, c.ran) << c.what;
    ASSERT_EQ(shown.size(), 3u) << c.what;
    EXPECT_TRUE(shown[0].enabled) << c.what;
    EXPECT_FALSE(shown[1].enabled) << c.what << ": the owner's update handler disabled it";
    EXPECT_FALSE(shown[2].enabled) << c.what << ": the owner has no handler for it";
  }
  other.DestroyWindow();
  frame.DestroyWindow();
}

class PopupMenuTestOwner : public CWnd {
 protected:
  void OnUpdateSave(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
  void OnUpdateGrid(CCmdUI* pCmdUI) { pCmdUI->SetRadio(TRUE); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PopupMenuTestOwner, CWnd)
ON_UPDATE_COMMAND_UI(12, OnUpdateSave)
ON_UPDATE_COMMAND_UI(21, OnUpdateGrid)
END_MESSAGE_MAP()

// A window that is no frame (an image window's context menu) gets no
// update of its own as the pop-ups open: the command bars' pop-up has its
// handlers set the items, those of a pop-up within too, and leaves alone
// what no handler updates.
TEST_F(GuiProcess, TheCommandBarsPopupOfAWindowShowsWhatItsUpdateHandlersSet) {
  if (!StartGuiProcess()) return;
  PopupMenuTestOwner owner;
  ASSERT_TRUE(owner.Create(nullptr, u"", WS_OVERLAPPED | WS_VISIBLE, RECT{100, 100, 400, 300}, nullptr, 0));
  CMenu menu, more;
  ASSERT_TRUE(menu.CreatePopupMenu() && more.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 11, u"&Open");
  menu.AppendMenu(MF_STRING, 12, u"&Save");
  more.AppendMenu(MF_STRING, 21, u"&Grid");
  more.AppendMenu(MF_STRING, 22, u"&List");
  menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(more.Detach()), u"&More");
  std::vector<MenuEntryForTesting> shown;
  plat::ui::TypeIntoPopupMenuForTesting({kPopupKeyEscape}, &shown);
  EXPECT_EQ(CXTPCommandBars::TrackPopupMenu(&menu, TPM_RETURNCMD, 150, 150, &owner, nullptr, &owner), 0);
  bool toolkitShortcut = false;
  EXPECT_EQ(PopupMenuShape(shown, &toolkitShortcut), "&Open, &Save g, &More>[&Grid c, &List]");
  owner.DestroyWindow();
}
