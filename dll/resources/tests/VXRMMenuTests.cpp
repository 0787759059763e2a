// Menus: the loader's menu table (the trees with their numbers, texts,
// flags, hot keys and help, the menu references later texts expand, the
// four faults, the duplicate-mnemonic notes), the Windows menus built from
// a tree, the accelerators of hot keys and mnemonics as tables and what
// they translate, command arrays, the menu lookups and the pop-up menu's
// refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dll/resources/tests/ResourceMenuFile.h"
#include "resources/VXRMMenu.h"
#include "resources/VXResManager.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/Keyboard.h"
#include "ui/Menus.h"
#include "win32/TextConv.h"

namespace {

// Searches a tree depth first, checking a node before its children, and returns null when nothing
// matches. The type test must come before the cast, because only an eMenu node is a VXRMMenu with
// children. Items have an empty string id, so searching for an empty id would stop at the first
// item.
const VXRMMenuItemBase* MenuTestFind(const VXRMMenuItemBase* node, const CString& resid) {
  if (node->ResID() == resid) return node;
  if (node->Type() != VXRMMenuItemBase::eMenu) return nullptr;
  for (const VXRMMenuItemBase* child : static_cast<const VXRMMenu*>(node)->Items())
    if (const VXRMMenuItemBase* found = MenuTestFind(child, resid)) return found;
  return nullptr;
}

// Walks the loaded trees itself and does not call the manager's lookups, so finding a number adds
// nothing to the usage history that some tests compare. It gives 0 when no tree has the id.
LONG MenuTestNumber(const VXResManager& manager, const char16_t* resid) {
  for (const VXRMMenuItemBase* menu : manager.Menus())
    if (const VXRMMenuItemBase* found = MenuTestFind(menu, resid)) return found->ID();
  return 0;
}

// A Windows menu as one line: items with their command and text, "-" for
// separators, pop-ups with their entries in brackets.
std::string MenuTestShape(HMENU menu) {
  std::string shape;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (!shape.empty()) shape += ", ";
    // The buffer is cleared for each entry, so one without text gives an empty string. Text beyond
    // 127 characters would be cut, as the last place is for the terminator.
    char16_t text[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
    // Pop-ups are recognised before the command is read, because GetMenuItemID returns -1 for an
    // entry that opens a sub-menu and that would be printed as a number.
    if (HMENU popup = GetSubMenu(menu, i)) {
      shape += plat::ToUtf8(text) + ">[" + MenuTestShape(popup) + "]";
      continue;
    }
    const UINT id = GetMenuItemID(menu, i);
    // GetMenuItemID gives 0 for a separator. An item whose command is 0 would look the same in
    // this text.
    shape += id == 0 ? std::string("-") : std::to_string(id) + " " + plat::ToUtf8(text);
  }
  return shape;
}

// Each test gets its own manager with the menu file freshly loaded, so history, translator mode
// and lookups of one test do not reach the next.
class MenuTest : public ::testing::Test {
 protected:
  // A failed assertion in SetUp keeps the test body from running, so the tests can use the manager
  // without checking the load again.
  void SetUp() override { ASSERT_TRUE(resourcetest::LoadMenuManager(manager, folder, error)) << resourcetest::Utf8(error); }
  LONG Command(const char16_t* id) const { return manager.CommandIDs().MapStrID(id, nullptr); }
  // Expected shapes are put together from looked-up numbers, so they stay right if the numbering
  // of the commands changes.
  std::string Number(const char16_t* id) const { return std::to_string(Command(id)); }

  testsupport::TestFolder folder;
  resourcetest::HistoryManager manager;
  CString error;
};

TEST_F(MenuTest, TreesTakeTheirItemsFromTheCommandsAndTheirNamesFromTheLanguage) {
  // The list holds top-level menus only. Sub-menus such as IDM_EDIT and IDM_MORE are reached
  // through the items of their parents.
  ASSERT_EQ(manager.Menus().size(), 3u);
  const auto* main = static_cast<const VXRMMenu*>(manager.Menus()[0]);
  EXPECT_EQ(main->ResID(), CString(u"IDM_MAIN"));
  EXPECT_EQ(main->Type(), VXRMMenuItemBase::eMenu);
  EXPECT_EQ(main->Text(), CString(u"Main"));
  ASSERT_EQ(main->Items().size(), 4u) << "comments and unknown elements are passed over";
  const auto* file = static_cast<const VXRMMenu*>(main->Items()[0]);
  EXPECT_EQ(file->Type(), VXRMMenuItemBase::eMenu);
  EXPECT_EQ(file->Text(), CString(u"&File"));
  EXPECT_EQ(file->HelpText(), CString(u"File commands"));
  EXPECT_GT(file->HelpID(), 0);
  // A sub-menu keeps its hot key name in the tree, although the Windows menu built from it shows
  // the caption alone.
  EXPECT_EQ(file->GetHotKeyName(), CString(u"Alt+F"));
  EXPECT_EQ(main->Items()[2]->Type(), VXRMMenuItemBase::eSeparator);
  EXPECT_EQ(main->Items()[2]->ID(), 0);

  // What an item should take over from its command. The display text is the caption, then a tab
  // and the hot key if there is one; a command without a hot key, like ID_SAVE, gets no tab.
  struct Expected {
    const char16_t* command;
    const char16_t* display;
    const char16_t* help;
    ULONG flags;
  };
  const Expected expected[] = {{u"ID_OPEN", u"&Open\tCtrl+O", u"Opens a file (Ctrl+O)", 0},
                               {u"ID_SAVE", u"&Save", u"Saves the file", VXRMMenuItem::kSkipToolbar},
                               {nullptr, nullptr, nullptr, 0},
                               {u"ID_EXIT", u"E&xit", u"", VXRMMenuItem::kCanHide}};
  ASSERT_EQ(file->Items().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const Expected& e = expected[i];
    // The third entry is the separator. It is skipped before the cast, since it has no command to
    // compare.
    if (!e.command) continue;
    const auto* item = static_cast<const VXRMMenuItem*>(file->Items()[i]);
    SCOPED_TRACE(plat::ToUtf8(e.command));
    EXPECT_EQ(item->Type(), VXRMMenuItemBase::eItem);
    EXPECT_EQ(item->ID(), Command(e.command));
    EXPECT_EQ(item->CommandID(), item->ID());
    EXPECT_TRUE(*item == Command(e.command));
    EXPECT_TRUE(item->ResID().IsEmpty());
    EXPECT_EQ(item->GetDisplayText(), CString(e.display));
    EXPECT_EQ(item->HelpText(), CString(e.help));
    // The whole flag word is compared, so a stray extra bit fails too. The flag set on ID_SAVE
    // here is the reason that command drops out of the command arrays built with skipping on.
    EXPECT_EQ(item->Flags(), e.flags);
    EXPECT_EQ(item->CanHide(), (e.flags & VXRMMenuItem::kCanHide) != 0);
  }
  // The caption without its mnemonic marks where a later text names the menu.
  EXPECT_EQ(manager.GetString(u"VXR_SEE_FILE"), CString(u"See File"));
}

TEST_F(MenuTest, LookupsFindMenusAndSubMenusByNumber) {
  // Translator mode is switched on before the first lookup, so that the calls below are recorded
  // for the history check at the end.
  manager.SetTranslatorMode(true);
  const LONG main = MenuTestNumber(manager, u"IDM_MAIN");
  const LONG edit = MenuTestNumber(manager, u"IDM_EDIT");
  const LONG more = MenuTestNumber(manager, u"IDM_MORE");
  ASSERT_GT(main, 0);
  EXPECT_EQ(manager.GetMenuResID(edit), CString(u"IDM_EDIT"));
  EXPECT_EQ(manager.GetMenuResID(more), CString(u"IDM_MORE"));
  EXPECT_EQ(manager.GetMenuResID(Command(u"ID_OPEN")), CString()) << "items have no string id";
  EXPECT_EQ(manager.GetMenuResID(99999), CString());
  // Positions count the items and separators before the sub-menu.
  EXPECT_EQ(manager.GetSubMenuID(main, edit), 3);
  EXPECT_EQ(manager.GetSubMenuID(MenuTestNumber(manager, u"IDM_CONTEXT"), more), 2);
  // IDM_MORE lies in IDM_CONTEXT and not in IDM_MAIN. A sub-menu that exists elsewhere gives the
  // same -1 as an unknown parent.
  EXPECT_EQ(manager.GetSubMenuID(main, more), -1);
  EXPECT_EQ(manager.GetSubMenuID(99999, edit), -1);
  CString help;
  EXPECT_TRUE(manager.GetMenuHelp(Command(u"ID_OPEN"), help));
  EXPECT_EQ(help, CString(u"Opens a file (Ctrl+O)"));
  EXPECT_FALSE(manager.GetMenuHelp(99999, help));
  // GetMenuResID leaves no entry, as the missing IDM_EDIT and IDM_MORE show. The other calls
  // record main, context, main again, 99999, ID_OPEN and 99999 again. With repeated numbers moved
  // to the end, that leaves context, main, ID_OPEN, 99999; failed lookups are recorded as well.
  std::vector<LONG> recorded;
  for (const auto& entry : manager.History(VXResManager::SHistItem::eMenu)) recorded.push_back(entry.nID);
  // A number looked up again moves to the end.
  EXPECT_EQ(recorded, (std::vector<LONG>{MenuTestNumber(manager, u"IDM_CONTEXT"), main, Command(u"ID_OPEN"), 99999}));
}

TEST_F(MenuTest, GetMenuBuildsABarWithTheSubMenusAsPopups) {
  CMenu bar;
  // GetMenu fills a menu that already exists, so the handle has to be created first. Without one
  // the call returns false, as the unmade menu below shows.
  ASSERT_TRUE(bar.CreateMenu());
  ASSERT_TRUE(manager.GetMenu(MenuTestNumber(manager, u"IDM_MAIN"), bar));
  // The top-level menu's own name is never shown; a sub-menu's hot key neither.
  EXPECT_EQ(MenuTestShape(bar), "&File>[" + Number(u"ID_OPEN") + " &Open\tCtrl+O, " + Number(u"ID_SAVE") +
                                    " &Save, -, " + Number(u"ID_EXIT") + " E&xit], " + Number(u"ID_OPEN") +
                                    " &Open\tCtrl+O, -, &Edit>[" + Number(u"ID_FIND") + " &Find\tCtrl+K,F]");
  CMenu unmade;
  EXPECT_FALSE(manager.GetMenu(MenuTestNumber(manager, u"IDM_MAIN"), unmade)) << "the caller makes the menu";
  CMenu other;
  // An unknown number must leave the caller's menu as it was, here without entries.
  ASSERT_TRUE(other.CreatePopupMenu());
  EXPECT_FALSE(manager.GetMenu(99999, other));
  EXPECT_EQ(GetMenuItemCount(other), 0);
}

TEST_F(MenuTest, CommandArraysWalkTheTreeWithSeparatorsAsZero) {
  const LONG main = MenuTestNumber(manager, u"IDM_MAIN");
  const LONG open = Command(u"ID_OPEN");
  // Sub-menus add their commands in place, with no mark where one begins or ends. Main starts with
  // its File sub-menu, which gives open, save, 0 and exit; then come main's own open and 0, and
  // ID_FIND from Edit. With skipping on, only ID_SAVE falls out and the separators stay.
  const struct {
    bool skip;
    std::vector<LONG> commands;
  } cases[] = {{false, {open, Command(u"ID_SAVE"), 0, Command(u"ID_EXIT"), open, 0, Command(u"ID_FIND")}},
               {true, {open, 0, Command(u"ID_EXIT"), open, 0, Command(u"ID_FIND")}}};
  for (const auto& c : cases) {
    // The 42 is there to show that the call replaces the contents of the vector and does not
    // append to them. The failing call further down has to empty it too.
    std::vector<LONG> commands{42};
    ASSERT_TRUE(manager.GetCommandArrayFromMenu(main, commands, c.skip));
    EXPECT_EQ(commands, c.commands) << "skipping " << c.skip;
    // This overload allocates the array with new[] and hands it to the caller, who must release it
    // with delete[]. The pointer and the count are read only after the call has reported success.
    UINT* array = nullptr;
    UINT count = 0;
    ASSERT_TRUE(manager.GetCommandArrayFromMenu(main, array, count, c.skip));
    EXPECT_EQ(std::vector<LONG>(array, array + count), c.commands);
    delete[] array;
  }
  std::vector<LONG> none{42};
  EXPECT_FALSE(manager.GetCommandArrayFromMenu(99999, none, false));
  EXPECT_TRUE(none.empty());
}

// One accelerator as "key modifiers command".
struct MenuTestAccel {
  // The virtual-key code, not a character: letters and digits share their value with the ASCII
  // capital or digit, while the question mark needs the code of its key.
  WORD key;
  // Only the Shift, Control and Alt bits. The flags common to all entries, FVIRTKEY and FNOINVERT,
  // are added when the tables are compared.
  BYTE modifiers;
  const char16_t* command;
};

TEST_F(MenuTest, AcceleratorsComeFromHotKeysAndTheMnemonicsOfTheRest) {
  const LONG keys = MenuTestNumber(manager, u"IDM_KEYS");
  // An item with a hot key gives that key and no mnemonic entry. Ctrl+K,F appears as Ctrl+K
  // because an accelerator entry can hold one combination only. In the list form Ctrl+Shift+H
  // occurs in both menus and stays in the table twice, so entries are not merged across menus.
  const struct {
    const char* what;
    std::vector<LONG> menus;
    bool mnemonics;
    std::vector<MenuTestAccel> accels;
  } cases[] = {
      {"hot keys only, a sequence by its first combination",
       {keys},
       false,
       {{'H', FSHIFT | FCONTROL, u"ID_HOT"}, {'K', FCONTROL, u"ID_FIND"}}},
      // A letter by its capital's key, a digit by its own, "?" by the key
      // that types it with Shift; "A&&B" and the euro sign give none.
      {"mnemonics on",
       {keys},
       true,
       {{'F', 0, u"ID_FILECMD"},
        {'O', 0, u"ID_LOWER"},
        {'1', 0, u"ID_DIGIT"},
        {VK_OEM_2, FSHIFT, u"ID_QUESTION"},
        {'H', FSHIFT | FCONTROL, u"ID_HOT"},
        {'K', FCONTROL, u"ID_FIND"}}},
      {"the list form over two menus, an unknown number passed over",
       {99999, MenuTestNumber(manager, u"IDM_CONTEXT"), keys},
       false,
       {{'O', FCONTROL, u"ID_OPEN"}, {'H', FSHIFT | FCONTROL, u"ID_HOT"}, {'H', FSHIFT | FCONTROL, u"ID_HOT"},
        {'K', FCONTROL, u"ID_FIND"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // One number goes to the overload for a single menu, several go to the one taking a list, so
    // the case table covers both.
    HACCEL table = c.menus.size() == 1 ? manager.CreateAcceleratorTableFromMenu(c.menus[0], c.mnemonics)
                                       : manager.CreateAcceleratorTableFromMenu(c.menus, c.mnemonics);
    ASSERT_TRUE(table);
    // With a null buffer CopyAcceleratorTableW returns the number of entries, which gives the size
    // for the second call that copies them.
    const int count = CopyAcceleratorTableW(table, nullptr, 0);
    std::vector<ACCEL> got(static_cast<size_t>(count));
    CopyAcceleratorTableW(table, got.data(), count);
    ASSERT_EQ(got.size(), c.accels.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].key, c.accels[i].key) << i;
      EXPECT_EQ(got[i].fVirt, FVIRTKEY | FNOINVERT | c.accels[i].modifiers) << i;
      EXPECT_EQ(got[i].cmd, static_cast<DWORD>(Command(c.accels[i].command))) << i;
    }
    DestroyAcceleratorTable(table);
  }
  // When nothing was found to build from, the result is a null handle and not an empty table, so
  // callers can test the handle alone.
  EXPECT_FALSE(manager.CreateAcceleratorTableFromMenu(99999, true));
  EXPECT_FALSE(manager.CreateAcceleratorTableFromMenu(std::vector<LONG>{}, true));
}

// A window procedure receives no pointer from the test, so the place to collect commands is a
// global. It is set around the translating call only; while it is null the procedure records
// nothing.
std::vector<WPARAM>* g_menuTestCommands = nullptr;

// Keeps the whole wParam and not just the command, because its high word tells an accelerator, 1,
// from a menu choice, 0. Each message then goes on to the default handling.
LRESULT CALLBACK MenuTestOwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && g_menuTestCommands) g_menuTestCommands->push_back(wParam);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(MenuTest, TheMenusAcceleratorTableTurnsItsKeysIntoCommands) {
  HACCEL table = manager.CreateAcceleratorTableFromMenu(MenuTestNumber(manager, u"IDM_KEYS"), true);
  ASSERT_TRUE(table);
  HWND owner = testsupport::MakeTestWindow(0, 0, 100, 100, nullptr, MenuTestOwnerProc);
  ASSERT_TRUE(owner);
  // The divide case guards the conversion of mnemonics to keys. The character o has the value
  // 0x6F, which is also VK_DIVIDE, so using the letter of "&open" unchanged as a key would make
  // the keypad fire ID_LOWER. The key has to be that of the capital, 0x4F.
  const struct {
    const char* what;
    WPARAM key;
    std::vector<BYTE> down;
    const char16_t* command;  // null: nothing fires
  } cases[] = {
      {"the letter of a lower-case mnemonic", 'O', {}, u"ID_LOWER"},
      {"the keypad's divide key is no letter", VK_DIVIDE, {}, nullptr},
      {"a digit", '1', {}, u"ID_DIGIT"},
      {"the question mark with Shift", VK_OEM_2, {VK_SHIFT}, u"ID_QUESTION"},
      {"the question mark's key without Shift", VK_OEM_2, {}, nullptr},
      {"a hot key", 'H', {VK_CONTROL, VK_SHIFT}, u"ID_HOT"},
      {"a mnemonic with a modifier too many", 'O', {VK_CONTROL}, nullptr},
  };
  for (const auto& c : cases) {
    // The message carries only the main key; Shift and Control are taken from the thread's
    // keyboard state. That state must be set before translating, and 0x80 is the bit that marks a
    // key as down.
    BYTE state[256] = {};
    for (BYTE vk : c.down) state[vk] = 0x80;
    SetKeyboardState(state);
    std::vector<WPARAM> commands;
    g_menuTestCommands = &commands;
    MSG msg{owner, WM_KEYDOWN, c.key, 0, 0, {}};
    // The command is sent straight to the window procedure and handled before this call returns,
    // so the collecting vector can be detached on the next line.
    const int translated = ::TranslateAcceleratorW(owner, table, &msg);
    g_menuTestCommands = nullptr;
    EXPECT_EQ(translated != 0, c.command != nullptr) << c.what;
    const std::vector<WPARAM> expected =
        c.command ? std::vector<WPARAM>{MAKEWPARAM(Command(c.command), 1)} : std::vector<WPARAM>{};
    EXPECT_EQ(commands, expected) << c.what;
  }
  // The state belongs to the thread and would outlive the test, so the modifiers are released
  // again before later tests run.
  BYTE none[256] = {};
  SetKeyboardState(none);
  DestroyAcceleratorTable(table);
  DestroyWindow(owner);
}

TEST_F(MenuTest, APopupMenuThatCannotShowGivesFalse) {
  manager.SetTranslatorMode(true);
  const LONG context = MenuTestNumber(manager, u"IDM_CONTEXT");
  const POINT point{10, 10};
  // Position 3 is an item, not a sub-menu: nothing shows.
  EXPECT_FALSE(manager.TrackPopupMenu(nullptr, context, point, nullptr, 3, TPM_RETURNCMD, nullptr, nullptr));
  EXPECT_FALSE(manager.TrackPopupMenu(nullptr, 99999, point, nullptr, -1, TPM_RETURNCMD, nullptr, nullptr));
  // Without a GUI no menu shows at all.
  EXPECT_FALSE(manager.TrackPopupMenu(nullptr, context, point, nullptr, 2, TPM_RETURNCMD, nullptr, nullptr));
  // All three calls were refused, yet each was recorded. The first adds IDM_CONTEXT, the second
  // 99999, and the third moves IDM_CONTEXT behind it.
  std::vector<LONG> recorded;
  for (const auto& entry : manager.History(VXResManager::SHistItem::eMenu)) recorded.push_back(entry.nID);
  EXPECT_EQ(recorded, (std::vector<LONG>{99999, context}));
}

// ---- the loader's faults and notes

struct MenuLoad {
  bool loaded = false;
  CString error;
  // The string ids of the menus the load stored, copied out because the run that holds the menus
  // ends with the helper.
  std::vector<CString> kept;
  std::string log;
};

// Puts the given menus in place of the menu table of the usual file, so their items can still name
// its commands. The log must be open before the loader that writes to it is used, and it outlives
// the loader because it is declared first.
MenuLoad MenuTestLoad(const std::string& menus, int logLevel = 0) {
  testsupport::TestFolder folder;
  auto file = resourcetest::MenuResourceFile();
  // Menu numbers count up from this base. In the duplicate test below, IDM_F2 is the third menu in
  // the file and is logged as 2002.
  file.Set("menu_table", "<base_id>2000</base_id>" + menus);
  CTZLLogfile log;
  log.Open(folder.Win(u"load.log"), logLevel);
  VXRMLoader loader(&log);
  resourcetest::LoaderRun run;
  MenuLoad out;
  out.loaded = run.Load(loader, file.WriteTo(folder, "res.xml"));
  out.error = run.error;
  for (const VXRMMenuItemBase* menu : run.menus) out.kept.push_back(menu->ResID());
  out.log = resourcetest::LogText(log, folder, "load.log");
  return out;
}

TEST(RMMenuTable, AFaultFailsTheLoadAndKeepsTheMenusBeforeIt) {
  using resourcetest::MenuFileMenu;
  const std::string good = MenuFileMenu("IDM_GOOD", "Good", "<item>ID_OPEN</item>");
  // The error names the menu that directly holds the bad item, so the third case reports IDM_SUB
  // and not its parent IDM_BAD. The last two cases differ in how far the id gets: ID_NOWHERE has
  // no number at all, while ID_FRENCH has a number but no loaded command behind it.
  const struct {
    const char* what;
    std::string menu;
    const char* error;
  } cases[] = {
      {"no resid", "<menu><item>ID_OPEN</item></menu>", "Missing resid for menu "},
      {"no name in the language",
       "<menu resid=\"IDM_FR\"><name><n xml:lang=\"fr\">Fr</n></name></menu>",
       "Missing lang node for menu IDM_FR"},
      {"an unknown command id, in a sub-menu",
       MenuFileMenu("IDM_BAD", "Bad", MenuFileMenu("IDM_SUB", "Sub", "<item>ID_NOWHERE</item>")),
       "Missing command id for menu IDM_SUB item ID_NOWHERE"},
      {"a numbered command that was never loaded",
       "<menu resid=\"IDM_BAD\"><item>ID_FRENCH</item></menu>",
       "Command not found menu IDM_BAD item ID_FRENCH"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MenuLoad load = MenuTestLoad(good + c.menu);
    EXPECT_FALSE(load.loaded);
    EXPECT_EQ(resourcetest::Utf8(load.error), c.error);
    // A fault deep in a sub-menu discards the whole top-level menu around it. The menu completed
    // before it stays.
    EXPECT_EQ(load.kept, std::vector<CString>{CString(u"IDM_GOOD")});
  }
}

TEST(RMMenuTable, MnemonicsUsedTwiceOnAMenusFirstLevelAreNoted) {
  using resourcetest::MenuFileMenu;
  // Two pairs should be noted: ID_OPEN listed twice, and the captions "&Fa" and "&Fb" of the two
  // sub-menus.
  const std::string menus =
      MenuFileMenu("IDM_TWICE", "Twice",
                   "<item>ID_OPEN</item><item>ID_LOWER</item><item>ID_FILECMD</item><item>ID_OPEN</item>" +
                       MenuFileMenu("IDM_F1", "&amp;Fa", "<item>ID_OPEN</item><item>ID_OPEN</item>") +
                       MenuFileMenu("IDM_F2", "&amp;Fb", ""));
  // The same menus load at both levels, so a duplicate is a remark and not a fault. It is written
  // at log level 10 and left out at 9.
  const MenuLoad quiet = MenuTestLoad(menus, 9);
  ASSERT_TRUE(quiet.loaded) << resourcetest::Utf8(quiet.error);
  EXPECT_EQ(quiet.log.find("Duplicate hotkey"), std::string::npos);
  const MenuLoad noted = MenuTestLoad(menus, 10);
  ASSERT_TRUE(noted.loaded) << resourcetest::Utf8(noted.error);
  // "&Open" and "&open" differ in case, "&File" and the sub-menu "&Fa" are
  // of different kinds, and the sub-menu's own items are not compared.
  const std::string entry = "Duplicate hotkey for menu IDM_TWICE, entry 32000 (ID_OPEN), '&Open'";
  const size_t at = noted.log.find(entry);
  EXPECT_NE(at, std::string::npos) << noted.log;
  // Searching on from just after the first hit shows that there is a single note about items. The
  // note about sub-menus has no word "entry", so it cannot be counted here by mistake.
  EXPECT_EQ(noted.log.find("Duplicate hotkey for menu IDM_TWICE, entry", at + 1), std::string::npos) << noted.log;
  EXPECT_NE(noted.log.find("Duplicate hotkey for menu IDM_TWICE, 2002 (), '&Fb'"), std::string::npos) << noted.log;
}

}  // namespace
