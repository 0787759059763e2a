// The resource manager's menus on the GUI's offscreen platform, each test
// in a process of its own: a menu bar from GetMenu as the toolkit shows it
// (pop-ups, display texts with the hot keys as shortcut texts that the
// toolkit does not hold, separators); TrackPopupMenu: the menu of a number (or its sub-menu at a position)
// shows without the commands asked to be removed, with and without the
// command bars; the command chosen by keys typed into the open pop-up
// reaches the owner, Escape chooses nothing, the pop-up is destroyed before
// the call returns, and translator mode records the menu number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/resources/tests/ResourceMenuFile.h"
#include "dll/resources/tests/gui/OffscreenGui.h"
#include "resources/VXResManager.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/Watchdog.h"
#include "ui/AfxWin.h"
#include "ui/Gui.h"
#include "ui/Menus.h"
#include "ui/PopupMenusTesting.h"
#include "ui/XTPCommandBars.h"
#include "win32/TextConv.h"
#include "win32/WinApp.h"

namespace {

// Qt's key code of Escape (Qt::Key_Escape).
constexpr int kPopupMenuTestEscape = 0x01000000;

// Records the pop-ups it is told about and the commands it gets.
class PopupMenuTestOwner : public CWnd {
 public:
  std::vector<HMENU> shownMenus;
  std::vector<WPARAM> commands;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_INITMENUPOPUP) shownMenus.push_back(reinterpret_cast<HMENU>(wParam));
    if (message == WM_COMMAND) commands.push_back(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

std::string PopupMenuTestShape(const std::vector<plat::ui::MenuEntryForTesting>& entries) {
  std::string shape;
  for (const auto& e : entries) {
    if (!shape.empty()) shape += ", ";
    shape += e.separator ? std::string("-") : plat::ToUtf8(e.text);
  }
  return shape;
}

// With the shortcut texts, the pop-ups' entries and whether the toolkit
// holds a shortcut of its own (it never may: keys reach commands through
// the accelerators and hot key managers only).
std::string PopupMenuTestFullShape(const std::vector<plat::ui::MenuEntryForTesting>& entries) {
  std::string shape;
  for (const auto& e : entries) {
    if (!shape.empty()) shape += ", ";
    if (e.separator) {
      shape += "-";
      continue;
    }
    shape += plat::ToUtf8(e.text);
    if (!e.shortcut.empty()) shape += "\t" + plat::ToUtf8(e.shortcut);
    if (e.toolkitShortcut) shape += " (toolkit shortcut)";
    if (!e.popup.empty()) shape += ">[" + PopupMenuTestFullShape(e.popup) + "]";
  }
  return shape;
}

TEST(ResManagerPopupMenu, TheToolkitShowsTheMenuBarWithItsPopupsAndHotKeys) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(resourcetest::StartOffscreenGui());
  {
    testsupport::TestFolder folder;
    VXResManager manager;
    CString error;
    ASSERT_TRUE(resourcetest::LoadMenuManager(manager, folder, error)) << resourcetest::Utf8(error);
    const struct {
      const char16_t* menu;
      const char* shape;
    } cases[] = {
        // The top-level menu's own name is never shown, nor a sub-menu's hot key.
        {u"IDM_MAIN",
         "&File>[&Open\tCtrl+O, &Save, -, E&xit], &Open\tCtrl+O, -, &Edit>[&Find\tCtrl+K,F]"},
        {u"IDM_CONTEXT", "&Open\tCtrl+O, -, &More>[&Save, E&xit], Hot\tCtrl+Shift+H"},
    };
    for (const auto& c : cases) {
      LONG number = 0;
      for (const VXRMMenuItemBase* menu : manager.Menus())
        if (menu->ResID() == c.menu) number = menu->ID();
      CMenu bar;
      ASSERT_TRUE(bar.CreateMenu());
      ASSERT_TRUE(manager.GetMenu(number, bar)) << resourcetest::Utf8(c.menu);
      EXPECT_EQ(PopupMenuTestFullShape(plat::ui::ToolkitMenuEntriesForTesting(bar)), c.shape)
          << resourcetest::Utf8(c.menu);
    }
  }
  plat::ui::StopGui();
}

TEST(ResManagerPopupMenu, TheChosenCommandReachesTheOwnerAndThePopupIsGoneAfterwards) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(resourcetest::StartOffscreenGui());
  {
    CWinApp app;
    app.m_pszAppName = u"Orvida";
    PopupMenuTestOwner owner;
    ASSERT_TRUE(resourcetest::MakeOffscreenMainWindow(owner));
    testsupport::TestFolder folder;
    resourcetest::HistoryManager manager;
    CString error;
    ASSERT_TRUE(resourcetest::LoadMenuManager(manager, folder, error)) << resourcetest::Utf8(error);
    manager.SetTranslatorMode(true);
    LONG context = 0;
    for (const VXRMMenuItemBase* menu : manager.Menus())
      if (menu->ResID() == u"IDM_CONTEXT") context = menu->ID();
    const auto command = [&](const char16_t* id) { return manager.CommandIDs().MapStrID(id, nullptr); };
    CXTPCommandBars commandBars;

    const struct {
      const char* what;
      bool withBars;
      int subMenu;
      std::vector<LONG> remove;
      std::vector<int> keys;
      bool result;
      std::string shape;
      std::vector<WPARAM> commands;
    } cases[] = {
        {"the sub-menu at position 2 without its second item",
         false,
         2,
         {command(u"ID_EXIT")},
         {'S'},
         true,
         "&Save",
         {static_cast<WPARAM>(command(u"ID_SAVE"))}},
        {"the whole menu through the command bars without its last item",
         true,
         -1,
         {command(u"ID_HOT")},
         {'M', 'S'},
         true,
         "&Open, -, &More",
         {static_cast<WPARAM>(command(u"ID_SAVE"))}},
        {"Escape chooses nothing", false, -1, {}, {kPopupMenuTestEscape}, false, "&Open, -, &More, Hot", {}},
        // The command bars answer 1 also when nothing was chosen.
        {"Escape through the command bars", true, 2, {}, {kPopupMenuTestEscape}, true, "&Save, E&xit", {}},
    };
    for (const auto& c : cases) {
      owner.shownMenus.clear();
      owner.commands.clear();
      std::vector<plat::ui::MenuEntryForTesting> shown;
      plat::ui::TypeIntoPopupMenuForTesting(c.keys, &shown);
      bool result = false;
      {
        testsupport::Watchdog watchdog("the resource manager's pop-up menu", 120);
        result = manager.TrackPopupMenu(c.withBars ? &commandBars : nullptr, context, POINT{150, 150}, &c.remove,
                                        c.subMenu, TPM_LEFTALIGN, &owner, nullptr);
      }
      MSG msg{};
      while (PeekMessageW(&msg, owner.m_hWnd, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      EXPECT_EQ(result, c.result) << c.what;
      EXPECT_EQ(PopupMenuTestShape(shown), c.shape) << c.what;
      EXPECT_EQ(owner.commands, c.commands) << c.what;
      ASSERT_FALSE(owner.shownMenus.empty()) << c.what;
      for (HMENU menu : owner.shownMenus) EXPECT_FALSE(IsMenu(menu)) << c.what << ": destroyed before the return";
      const auto history = manager.History(VXResManager::SHistItem::eMenu);
      ASSERT_EQ(history.size(), 1u) << c.what;
      EXPECT_EQ(history.back().nID, context) << c.what;
    }
    AfxSetMainWnd(nullptr);
    owner.DestroyWindow();
  }
  plat::ui::StopGui();
}

}  // namespace
