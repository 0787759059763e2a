// Menus, headless: the sequence of menu calls with Windows' answers
// (MenuCallSteps.h) as the query calls read the menu after each; a
// window's menu bar; CMenu's objects of handles; where a pop-up goes for
// its flags and an excluded rectangle; no pop-up without the GUI.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/MenuCallSteps.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/Menus.h"
#include "win32/TextConv.h"

namespace {

// Writes a menu in the notation of the step table, using query calls only. A destroyed menu gives
// a count of -1, so the loop does not run and the result is empty.
std::string MenuTestsShape(HMENU menu, int depth = 0) {
  std::string shape;
  const int count = GetMenuItemCount(menu);
  // The depth limit ends the recursion even if menus were to contain each other; below it a pop-up
  // prints as empty.
  for (int i = 0; i < count && depth < 4; ++i) {
    if (!shape.empty()) shape += ", ";
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    // A separator has neither text nor marks, so it is finished before the text is read.
    if (state & MF_SEPARATOR) {
      shape += "-";
      continue;
    }
    WCHAR text[64] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
    shape += plat::ToUtf8(std::u16string(text));
    // A pop-up prints its items in brackets and skips the marks below, so its own grayed or
    // checked state never shows in a shape.
    if (HMENU sub = GetSubMenu(menu, i)) {
      shape += ">[" + MenuTestsShape(sub, depth + 1) + "]";
      continue;
    }
    // Either bit gives the same mark: the step that sets MF_DISABLED alone expects " g" just as
    // MF_GRAYED does.
    if (state & (MF_GRAYED | MF_DISABLED)) shape += " g";
    if (state & MF_CHECKED) shape += " c";
    if (state & MF_DEFAULT) shape += " d";
  }
  return shape;
}

}  // namespace

// Runs the whole table on one MenuSet. The checks inside the loop are EXPECTs, so a failing step
// is named and the sequence goes on; later failures may then be mere consequences of the first.
TEST(Menus, EveryCallAnswersAsWindowsDoesAndLeavesTheItemsItSays) {
  menustest::MenuSet m;
  m.root = CreatePopupMenu();
  m.view = CreatePopupMenu();
  m.tools = CreatePopupMenu();
  ASSERT_TRUE(IsMenu(m.root) && IsMenu(m.view) && IsMenu(m.tools));
  for (const menustest::MenuCallStep& step : menustest::MenuCallSteps()) {
    // Cleared before each call, so an error left by an earlier step cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(step.call(m), step.expected) << step.what;
    // Read before the shape is taken, since the query calls there could set an error of their own.
    if (step.error) {
      EXPECT_EQ(GetLastError(), step.error) << step.what;
    }
    if (step.shape) {
      EXPECT_EQ(MenuTestsShape(m.root), step.shape) << step.what;
    }
  }
  // view went with the root in the closing steps and tools with its deleted item, which is why the
  // test destroys nothing itself.
  EXPECT_FALSE(IsMenu(m.view));
  EXPECT_FALSE(IsMenu(m.tools));
}

TEST(Menus, AWindowsMenuBarIsTheMenuLastSet) {
  HWND hwnd = testsupport::MakeTestWindow(0, 0, 200, 100);
  ASSERT_TRUE(hwnd);
  HMENU bar = CreateMenu();
  EXPECT_EQ(GetMenu(hwnd), nullptr);
  EXPECT_TRUE(SetMenu(hwnd, bar));
  EXPECT_EQ(GetMenu(hwnd), bar);
  EXPECT_TRUE(DrawMenuBar(hwnd));
  // A bar destroyed leaves the window without one.
  DestroyMenu(bar);
  EXPECT_EQ(GetMenu(hwnd), nullptr);
  SetLastError(0);
  // bar still holds the old non-null value, so this tests a stale handle, not the null that
  // removes a menu bar.
  EXPECT_FALSE(SetMenu(hwnd, bar));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  // A null menu is a legal argument, so the error has to come from the window.
  EXPECT_FALSE(SetMenu(nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  DestroyWindow(hwnd);
}

// A window owns the bar it has when it is destroyed, pop-ups included. bar and file go with the
// first window and replaced with the second; kept was swapped out before and must be freed by the
// test.
TEST(Menus, AWindowDestroyedTakesItsMenuBarAndItsPopupsAlong) {
  HWND hwnd = testsupport::MakeTestWindow(0, 0, 200, 100);
  HWND other = testsupport::MakeTestWindow(0, 0, 200, 100);
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  HMENU kept = CreateMenu();
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
  ASSERT_TRUE(SetMenu(hwnd, bar) && SetMenu(other, kept));
  // A bar replaced is the caller's again: it stays.
  HMENU replaced = CreateMenu();
  ASSERT_TRUE(SetMenu(other, replaced));
  DestroyWindow(hwnd);
  DestroyWindow(other);
  EXPECT_FALSE(IsMenu(bar));
  EXPECT_FALSE(IsMenu(file));
  EXPECT_FALSE(IsMenu(replaced));
  EXPECT_TRUE(IsMenu(kept));
  DestroyMenu(kept);
}

// The inner scope ends the life of both CMenu objects, so the checks after it see what their
// destructors did.
TEST(Menus, CMenuOwnsWhatItHoldsAndLendsTemporaryObjects) {
  HMENU kept = nullptr;
  {
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    CMenu sub;
    ASSERT_TRUE(sub.CreatePopupMenu());
    sub.AppendMenu(MF_STRING, 11, u"&Inner");
    // Detach gives up the handle without destroying it. Without it, sub's destructor would destroy
    // a pop-up that now belongs to menu.
    ASSERT_TRUE(menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub.Detach()), u"&Outer"));
    EXPECT_EQ(CMenu::FromHandle(menu.m_hMenu), &menu);
    // The pop-up's object is a temporary one: the same for the same handle.
    CMenu* inner = menu.GetSubMenu(0);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner, menu.GetSubMenu(0));
    CString text;
    // The length includes the ampersand: "&Inner" has 6 characters.
    EXPECT_EQ(inner->GetMenuString(11, text, MF_BYCOMMAND), 6);
    EXPECT_EQ(text, CString(u"&Inner"));
    EXPECT_FALSE(menu.Attach(CreateMenu())) << "a menu is held already";
    // Only the handle value is carried out of the scope, as the temporary object is not the test's
    // to keep.
    kept = inner->m_hMenu;
  }
  // The holder destroyed its menu and the pop-up with it.
  EXPECT_FALSE(IsMenu(kept));
  EXPECT_EQ(CMenu::FromHandle(kept), nullptr);
}

// The pop-up is 100 wide and 200 high. Centring at x 300 gives 300 - 50 = 250, and x 750 is pulled
// back to 800 - 100 = 700. With an excluded rectangle it goes right of it, or below it with
// TPM_VERTICAL, and changes sides when that does not fit: 450 + 200 passes 600, so it goes above
// at 380 - 200 = 180.
TEST(Menus, APopupGoesWhereItsFlagsAndTheExcludedRectangleSay) {
  const RECT work{0, 0, 800, 600};
  const SIZE size{100, 200};
  struct Case {
    const char* what;
    POINT pt;
    UINT flags;
    RECT exclude;
    bool excluding;
    POINT expected;
  };
  const Case cases[] = {
      {"left and top", {300, 300}, TPM_LEFTALIGN | TPM_TOPALIGN, {}, false, {300, 300}},
      {"right", {300, 300}, TPM_RIGHTALIGN, {}, false, {200, 300}},
      {"centred", {300, 300}, TPM_CENTERALIGN, {}, false, {250, 300}},
      {"bottom", {300, 300}, TPM_BOTTOMALIGN, {}, false, {300, 100}},
      {"centred vertically", {300, 300}, TPM_VCENTERALIGN, {}, false, {300, 200}},
      {"kept inside on the right", {750, 100}, 0, {}, false, {700, 100}},
      {"kept inside at the bottom", {100, 500}, 0, {}, false, {100, 400}},
      {"beside the excluded rectangle", {300, 300}, 0, {280, 280, 420, 320}, true, {420, 300}},
      {"below the excluded rectangle", {300, 300}, TPM_VERTICAL, {280, 280, 420, 320}, true, {300, 320}},
      {"above it without room below", {300, 400}, TPM_VERTICAL, {280, 380, 420, 450}, true, {300, 180}},
      {"left of it without room right", {700, 300}, 0, {650, 280, 790, 320}, true, {550, 300}},
      {"clear of it already", {100, 100}, 0, {280, 280, 420, 320}, true, {100, 100}},
  };
  for (const Case& c : cases) {
    // Rows that exclude nothing pass a null pointer, not an empty rectangle.
    const POINT at = plat::ui::PopupMenuPosition(c.pt, size, c.flags, c.excluding ? &c.exclude : nullptr, work);
    EXPECT_EQ(at.x, c.expected.x) << c.what;
    EXPECT_EQ(at.y, c.expected.y) << c.what;
  }
}

// The menu handle is judged before the lack of a GUI: a live menu gives ERROR_NOT_SUPPORTED, the
// same call after DestroyMenu ERROR_INVALID_MENU_HANDLE.
TEST(Menus, TrackingAPopupNeedsTheGui) {
  HWND hwnd = testsupport::MakeTestWindow(0, 0, 200, 100);
  HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, 1, u"One");
  SetLastError(0);
  EXPECT_FALSE(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, hwnd, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  DestroyMenu(menu);
  EXPECT_FALSE(TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, hwnd, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  DestroyWindow(hwnd);
}
