// A window's system menu and icons: the menu a window with WS_SYSMENU gets
// (none without), an item the program appends, Alt+Space opening it on the
// screen with the item chosen reaching the window as WM_SYSCOMMAND, the
// default answers to minimise and restore, the menu gone with its window or
// reverted; WM_SETICON keeping a big and a small icon and answering the one
// it replaces, the big one (else the small one) shown by the desktop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/CommCtrl.h"
#include "qt/GuiProcess.h"
#include "testsupport/PictureFiles.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/Dialogs.h"
#include "ui/Keyboard.h"
#include "ui/Menus.h"
#include "ui/PopupMenusTesting.h"
#include "ui/WidgetTesting.h"
#include "ui/WinCtrls.h"
#include "ui/WinUser.h"
#include "win32/Resource.h"
#include "win32/Shell.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

using plat::ui::MenuEntryForTesting;
using uiqttest::GuiProcess;

namespace {

constexpr int kSystemMenuKeyReturn = 0x01000004;
constexpr int kSystemMenuKeyUp = 0x01000013;
constexpr UINT kSystemMenuAbout = 16;

std::vector<WPARAM>* g_systemMenuCommands = nullptr;

LRESULT CALLBACK SystemMenuOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SYSCOMMAND && g_systemMenuCommands) g_systemMenuCommands->push_back(wParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::vector<std::string> SystemMenuTexts(const std::vector<MenuEntryForTesting>& entries) {
  std::vector<std::string> texts;
  for (const MenuEntryForTesting& e : entries)
    texts.push_back(e.separator ? "-" : plat::ToUtf8(e.text) + (e.shortcut.empty() ? "" : "\t" + plat::ToUtf8(e.shortcut)));
  return texts;
}

}  // namespace

TEST_F(GuiProcess, AltSpaceOpensTheSystemMenuAndTheChosenItemComesAsASystemCommand) {
  if (!StartGuiProcess()) return;
  std::vector<WPARAM> commands;
  g_systemMenuCommands = &commands;
  HWND window = testsupport::MakeTestWindow(100, 100, 300, 200, nullptr, SystemMenuOwnerProc,
                                            WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU);
  ASSERT_TRUE(window);
  ShowWindow(window, SW_SHOW);
  HMENU menu = GetSystemMenu(window, FALSE);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(GetSystemMenu(window, FALSE), menu) << "one menu per window";
  ASSERT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING, kSystemMenuAbout, u"&About..."));

  std::vector<MenuEntryForTesting> shown;
  // The last item: Up from the top wraps round to it.
  plat::ui::TypeIntoPopupMenuForTesting({kSystemMenuKeyUp, kSystemMenuKeyReturn}, &shown);
  SendMessageW(window, WM_SYSCHAR, u' ', 1 << 29);
  EXPECT_EQ(SystemMenuTexts(shown), (std::vector<std::string>{"&Restore", "&Move", "&Size", "Mi&nimize", "Ma&ximize",
                                                              "-", "&Close\tAlt+F4", "-", "&About..."}));
  EXPECT_EQ(commands, (std::vector<WPARAM>{SC_KEYMENU, kSystemMenuAbout}));

  // The window's own answers: minimised and restored.
  SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(window));
  SendMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(window));

  // Reverted, the program's item is gone from a new menu; the window's end
  // takes the menu along.
  EXPECT_EQ(GetSystemMenu(window, TRUE), nullptr);
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  menu = GetSystemMenu(window, FALSE);
  EXPECT_EQ(GetMenuItemCount(menu), 7);
  DestroyWindow(window);
  SetLastError(0);
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  g_systemMenuCommands = nullptr;
}

TEST(SystemMenu, OnlyAWindowWithASystemMenuStyleHasOne) {
  HWND plain = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, DefWindowProcW, WS_OVERLAPPED | WS_CAPTION);
  EXPECT_EQ(GetSystemMenu(plain, FALSE), nullptr);
  DestroyWindow(plain);
  SetLastError(0);
  EXPECT_EQ(GetSystemMenu(plain, FALSE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST(WindowIcons, EachIconIsKeptAndTheOneReplacedIsAnswered) {
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, nullptr, u"Icons", WS_OVERLAPPED | WS_SYSMENU, CRect(0, 0, 50, 50), nullptr, 0));
  const HICON first = reinterpret_cast<HICON>(0x1001), second = reinterpret_cast<HICON>(0x1002),
              small = reinterpret_cast<HICON>(0x1003);
  EXPECT_EQ(window.GetIcon(TRUE), nullptr);
  EXPECT_EQ(window.SetIcon(first, TRUE), nullptr);
  EXPECT_EQ(window.SetIcon(small, FALSE), nullptr);
  EXPECT_EQ(window.SetIcon(second, TRUE), first);
  EXPECT_EQ(window.GetIcon(TRUE), second);
  EXPECT_EQ(window.GetIcon(FALSE), small);
  EXPECT_EQ(reinterpret_cast<HICON>(window.SendMessage(WM_GETICON, ICON_SMALL2, 0)), small);
  window.DestroyWindow();
}

TEST_F(GuiProcess, TheDesktopShowsTheBigIconElseTheSmallOne) {
  if (!StartGuiProcess()) return;
  constexpr UINT kIconsResource = 9700;
  const uint32_t red = 0xFFC80000, green = 0xFF00B400;
  plat::RegisterResource(nullptr, kIconsResource, RT_GROUP_ICON,
                         testsupport::IcoOfFourSizes({red, green, 0xFF0000A0, 0xFFFAD200}));
  auto load = [&](int size) {
    return static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(kIconsResource), IMAGE_ICON, size, size, 0));
  };
  const HICON big = load(32), small = load(16);
  ASSERT_TRUE(big && small);
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, nullptr, u"Icons", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                              CRect(50, 50, 250, 150), nullptr, 0));
  EXPECT_TRUE(plat::ui::WindowIconForTesting(window.m_hWnd, 32).empty());
  // The toolkit gives a smaller icon at its own size: the middle of the square.
  auto centre = [&] {
    const std::vector<uint32_t> shown = plat::ui::WindowIconForTesting(window.m_hWnd, 32);
    size_t side = 0;
    while ((side + 1) * (side + 1) <= shown.size()) ++side;
    return side == 0 ? 0u : shown[(side / 2) * side + side / 2];
  };
  window.SetIcon(small, FALSE);
  EXPECT_EQ(centre(), red);
  window.SetIcon(big, TRUE);
  EXPECT_EQ(centre(), green);
  window.SetIcon(nullptr, TRUE);
  window.SetIcon(nullptr, FALSE);
  EXPECT_TRUE(plat::ui::WindowIconForTesting(window.m_hWnd, 32).empty());
  window.DestroyWindow();
  DestroyIcon(big);
  DestroyIcon(small);
}
