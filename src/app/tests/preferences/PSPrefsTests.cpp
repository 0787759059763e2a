// The preference sheet on the offscreen platform under a main frame whose
// folder tree's place records the application events, with test pages in
// its slots: which slots are present without a database, with a read-only
// and a writable one, and which page shows first (the stored last page,
// the caller's page, a slot without a page); what the program hears after
// OK and after Cancel (event 3 once after OK with a page's refresh flag, a
// posted event 5 with the frame's reload timer whenever a page set the
// reload flag); the Apply button as the chosen page asks; the last page
// and the placement in the next sheet, event 2 once per opening, the page
// colour of the chosen tab; the frame's command, its shortcut and the ID
// plate's command opening the sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/VXFileSystem.h"
#include "engine/core/RKEngine5.h"
#include "sq/VXSettingsStore.h"
#include "src/app/mainframe/IDPlate.h"
#include "src/app/mainframe/MainFrame.h"
#include "src/app/preferences/PPPrefsBase.h"
#include "src/app/preferences/PSPrefs.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/tests/AppEngineTestSupport.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "ui/AfxPropSheet.h"
#include "ui/DialogTemplate.h"
#include "ui/WinUser.h"
#include "win32/Resource.h"
#include "win32/TextConv.h"

namespace {

constexpr UINT kSheetPageTemplate = 31721;

void SheetRegisterTemplate() {
  plat::ui::DialogTemplate page(WS_CHILD | DS_CONTROL, 0, 0, 200, 120, u"Page");
  plat::RegisterResource(nullptr, kSheetPageTemplate, RT_DIALOG, page.Bytes());
}

// What a test page does when it is applied, and what it says of itself.
struct SheetPageRole {
  bool usesApply = false;
  bool modified = false;
  bool refuses = false;
  bool setsRefresh = false;
  bool setsReload = false;
};

class SheetTestPage : public CPPPrefsBase {
 public:
  SheetTestPage(int index, CPSPrefs* sheet, SheetPageRole role)
      : CPPPrefsBase(kSheetPageTemplate, CRKResManager::Instance(), u"VXRMDLG_TEST_SHEET_PAGE", sheet),
        m_nIndex(index),
        m_pSheet(sheet),
        m_role(role) {
    m_bModified = role.modified;
  }
  bool UsesApply() const override { return m_role.usesApply; }
  BOOL Apply(bool) override {
    if (m_role.setsRefresh) m_pSheet->m_bRefreshAfterOK = true;
    if (m_role.setsReload) m_pSheet->m_bReloadDatabase = true;
    return m_role.refuses ? FALSE : TRUE;
  }
  int Index() const { return m_nIndex; }

 private:
  int m_nIndex;
  CPSPrefs* m_pSheet;
  SheetPageRole m_role;
};

enum class SheetDatabase { kNone, kReadOnly, kWritable };

// The program with its frame, the events the frame's folder tree hears,
// and the database a case needs; the sheets' pages are the test's.
struct SheetRig {
  explicit SheetRig(const std::string& strings = {}, const std::function<void(testsupport::ResourceFile&)>& shape = {})
      : framed(strings, {}, shape) {
    SheetRegisterTemplate();
    ready = framed.ready;
    if (!ready) return;
    framed.frame.SetAppEventListenerForTesting(appevents::Place::eFolderTree,
                                               [this](const SAppEvent& e) { heard.push_back(e.m_nType); });
  }
  ~SheetRig() {
    framed.program.App().LendEngineForTesting(nullptr);
    for (auto* engine : {&readOnly, &writable})
      if (*engine) (*engine)->Close(nullptr, 0);
  }
  // The program's database from now on: none, one opened read-only or a writable one.
  bool Use(SheetDatabase database) {
    auto open = [&](std::unique_ptr<CRKEngine5>& engine, const char16_t* name, bool ro) {
      if (!engine) engine = apptest::OpenTestCatalogue(framed.program.App().GetLog(), &files, framed.folder, name, ro);
      return engine.get();
    };
    CRKEngine5* engine = nullptr;
    if (database == SheetDatabase::kReadOnly) engine = open(readOnly, u"prefs-ro", true);
    if (database == SheetDatabase::kWritable) engine = open(writable, u"prefs-rw", false);
    framed.program.App().LendEngineForTesting(engine);
    return database == SheetDatabase::kNone || engine != nullptr;
  }
  int Heard(int type) const { return static_cast<int>(std::count(heard.begin(), heard.end(), type)); }
  // Runs the sheet modally; the step runs once the sheet is up and ends it.
  INT_PTR Run(CPSPrefs& sheet, const std::function<void()>& step) {
    testsupport::ModalScript script;
    script.step = [&] {
      if (!sheet.GetSafeHwnd()) return false;
      step();
      return true;
    };
    script.Start();
    return sheet.DoModal();
  }
  // The slots of the pages the sheet holds, in order.
  static std::vector<int> Slots(CPSPrefs& sheet) {
    std::vector<int> slots;
    for (int i = 0; i < sheet.GetPageCount(); ++i) slots.push_back(sheet.GetPrefsIndex(sheet.GetPage(i)));
    return slots;
  }

  appevents::Framed framed;
  VXFileSystem files;
  std::unique_ptr<CRKEngine5> readOnly, writable;
  std::vector<int> heard;
  bool ready = false;
};

// Test pages in every slot except the missing ones.
CPSPrefs::PageMaker SheetPagesExcept(std::set<int> missing, std::function<SheetPageRole(int)> role = {}) {
  return [missing, role](int index, CPSPrefs* sheet) -> CPPPrefsBase* {
    if (missing.count(index)) return nullptr;
    return new SheetTestPage(index, sheet, role ? role(index) : SheetPageRole{});
  };
}

std::vector<int> SheetRange(int first, int last) {
  std::vector<int> slots;
  for (int i = first; i <= last; ++i) slots.push_back(i);
  return slots;
}

// The user's choice of the tab at the position, as the tab control reports it.
void SheetChooseTab(CPSPrefs& sheet, int position) {
  auto* nav = dynamic_cast<CPSPrefs::CNav*>(sheet.GetNavigator());
  ASSERT_NE(nav, nullptr);
  NMHDR header{nav->m_hWnd, static_cast<UINT_PTR>(nav->GetDlgCtrlID()), TCN_SELCHANGING};
  if (sheet.SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header)) != 0) return;
  nav->SetCurSel(position);
  header.code = TCN_SELCHANGE;
  sheet.SendMessage(WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

bool SheetApplyEnabled(CPSPrefs& sheet) {
  CWnd* apply = sheet.GetDlgItem(ID_APPLY_NOW);
  return apply && apply->IsWindowEnabled();
}

}  // namespace

TEST(PSPrefs, TheDatabaseDecidesWhichPagesThereAreAndTheSlotWhichShowsFirst) {
  if (!testsupport::InFreshProcess()) return;
  struct Case {
    const char* what;
    SheetDatabase database;
    int storedLast;  // -1: none stored
    int callersIndex;
    std::set<int> missing;
    std::vector<int> present;
    int shown;
  };
  const std::vector<int> always{0, 1, 2};
  const Case cases[] = {
      {"no database", SheetDatabase::kNone, -1, 0, {}, always, 0},
      {"a read-only database", SheetDatabase::kReadOnly, -1, 0, {}, always, 0},
      {"a writable database", SheetDatabase::kWritable, -1, 0, {}, SheetRange(0, 17), 0},
      {"a stored 5 without a database", SheetDatabase::kNone, 5, 0, {}, always, 0},
      {"a stored 2 without a database", SheetDatabase::kNone, 2, 0, {}, always, 2},
      {"the caller's 8 over a stored 2", SheetDatabase::kWritable, 2, 8, {}, SheetRange(0, 17), 8},
      {"the caller's 17 with slots 3 to 16 empty", SheetDatabase::kWritable, -1, 17,
       {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {0, 1, 2, 17}, 17},
      {"the caller's 12 with slot 12 empty", SheetDatabase::kWritable, 4, 12, {12},
       [] {
         std::vector<int> slots = SheetRange(0, 17);
         slots.erase(slots.begin() + 12);
         return slots;
       }(),
       0},
      {"a stored 9 with no caller's page", SheetDatabase::kWritable, 9, 0, {}, SheetRange(0, 17), 9},
  };
  SheetRig rig;
  ASSERT_TRUE(rig.ready);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(rig.Use(c.database));
    if (c.storedLast >= 0)
      ASSERT_TRUE(VXSettingsStore::Instance()->SetInt32UM(CPSPrefs::kLastPageKey, c.storedLast));
    else
      VXSettingsStore::Instance()->DeleteUM(CPSPrefs::kLastPageKey);
    CPSPrefs::PageMakerForTesting pages(SheetPagesExcept(c.missing));
    CPSPrefs sheet(u"Preferences", &rig.framed.frame, c.callersIndex, c.callersIndex != 0);
    std::vector<int> present;
    int shown = -1;
    EXPECT_EQ(rig.Run(sheet,
                      [&] {
                        present = SheetRig::Slots(sheet);
                        shown = sheet.GetPrefsIndex(sheet.GetActivePage());
                        sheet.PressButton(PSBTN_CANCEL);
                      }),
              IDCANCEL);
    EXPECT_EQ(present, c.present);
    EXPECT_EQ(shown, c.shown);
    // The page shown is the one the next sheet opens at.
    EXPECT_EQ(VXSettingsStore::Instance()->GetInt32UM(CPSPrefs::kLastPageKey, -1), c.shown);
  }
}

TEST(PSPrefs, AfterTheRunTheProgramHearsWhatThePagesAskedFor) {
  if (!testsupport::InFreshProcess()) return;
  SheetRig rig;
  ASSERT_TRUE(rig.ready);
  struct Case {
    const char* what;
    SheetDatabase database;
    SheetPageRole first, second;
    // Pressed in order once both pages were shown; the last one ends the sheet.
    std::vector<int> buttons;
    INT_PTR result;
    int settingsChanged, reload;
  };
  const SheetPageRole plain{}, refresh{.setsRefresh = true}, reload{.setsReload = true}, refuses{.refuses = true};
  const Case cases[] = {
      {"OK with a page that wants the refresh", SheetDatabase::kWritable, refresh, plain, {PSBTN_OK}, IDOK, 1, 0},
      {"OK without such a page", SheetDatabase::kWritable, plain, plain, {PSBTN_OK}, IDOK, 0, 0},
      {"Cancel after an Apply that asked for the refresh", SheetDatabase::kWritable, refresh, plain,
       {PSBTN_APPLYNOW, PSBTN_CANCEL}, IDCANCEL, 0, 0},
      {"a reload stored while another page refused OK, then Cancel", SheetDatabase::kWritable, reload, refuses,
       {PSBTN_OK, PSBTN_CANCEL}, IDCANCEL, 0, 1},
      {"OK with a page that wants the reload", SheetDatabase::kWritable, reload, plain, {PSBTN_OK}, IDOK, 0, 1},
      {"a reload asked for without a database", SheetDatabase::kNone, reload, plain, {PSBTN_OK}, IDOK, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(rig.Use(c.database));
    CPSPrefs::PageMakerForTesting pages(SheetPagesExcept({}, [&](int index) {
      return index == 0 ? c.first : index == 1 ? c.second : SheetPageRole{};
    }));
    CPSPrefs sheet(u"Preferences", &rig.framed.frame, 1, true);
    rig.heard.clear();
    const INT_PTR result = rig.Run(sheet, [&] {
      sheet.SetActivePage(0);
      for (int button : c.buttons) sheet.PressButton(button);
    });
    // A Cancel after an OK decides only when the OK left the sheet open.
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(rig.Heard(eAppEventSettingsChanged), c.settingsChanged);
    // The reload is posted: it arrives once the frame's queue is handled,
    // and the frame answers it with its reload timer.
    if (c.reload) {
      EXPECT_TRUE(testsupport::PumpUntil([&] { return rig.Heard(eAppEventReloadDatabase) > 0; }));
      EXPECT_TRUE(::KillTimer(rig.framed.frame.m_hWnd, CMainFrame::kTimerReloadDB));
    }
    EXPECT_EQ(rig.Heard(eAppEventReloadDatabase), c.reload);
  }
}

TEST(PSPrefs, TheChosenPageSaysWhetherApplyIsOn) {
  if (!testsupport::InFreshProcess()) return;
  SheetRig rig;
  ASSERT_TRUE(rig.ready);
  const SheetPageRole roles[] = {{}, {.usesApply = true, .modified = true}, {.usesApply = true, .modified = false}};
  CPSPrefs::PageMakerForTesting pages(SheetPagesExcept({}, [&](int index) { return roles[index]; }));
  struct Case {
    const char* what;
    int chosen;
    bool enabledBefore;
    bool enabledAfter;
  };
  const Case cases[] = {
      {"a page without Apply, the button on", 0, true, false},
      {"a page without Apply, the button off", 0, false, false},
      {"a modified page with Apply, the button off", 1, false, true},
      {"a modified page with Apply, the button on", 1, true, true},
      {"an unmodified page with Apply, the button on", 2, true, true},
      {"an unmodified page with Apply, the button off", 2, false, false},
  };
  CPSPrefs sheet(u"Preferences", &rig.framed.frame, 0, true);
  rig.Run(sheet, [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // From another page, so that the choice is a change.
      SheetChooseTab(sheet, c.chosen == 0 ? 1 : 0);
      sheet.GetDlgItem(ID_APPLY_NOW)->EnableWindow(c.enabledBefore);
      SheetChooseTab(sheet, c.chosen);
      EXPECT_EQ(sheet.GetPrefsIndex(sheet.GetActivePage()), c.chosen);
      EXPECT_EQ(SheetApplyEnabled(sheet), c.enabledAfter);
    }
    sheet.PressButton(PSBTN_CANCEL);
  });
}

TEST(PSPrefs, TheLastPageAndThePlacementComeBackAndTheChosenTabGivesThePageColour) {
  if (!testsupport::InFreshProcess()) return;
  SheetRig rig;
  ASSERT_TRUE(rig.ready);
  VXSettingsStore::Instance()->DeleteUM(CPSPrefs::kLastPageKey);
  CPSPrefs::PageMakerForTesting pages(SheetPagesExcept({}));
  const CPoint moved(321, 123);
  {
    CPSPrefs sheet(u"Preferences", &rig.framed.frame, 0, false);
    rig.Run(sheet, [&] {
      EXPECT_EQ(rig.Heard(eAppEventSettingsInit), 1);
      SheetChooseTab(sheet, 2);
      ::SetWindowPos(sheet.m_hWnd, nullptr, moved.x, moved.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
      sheet.PressButton(PSBTN_CANCEL);
    });
  }
  CPSPrefs sheet(u"Preferences", &rig.framed.frame, 0, false);
  rig.Run(sheet, [&] {
    EXPECT_EQ(rig.Heard(eAppEventSettingsInit), 2);
    EXPECT_EQ(sheet.GetPrefsIndex(sheet.GetActivePage()), 2);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    ASSERT_TRUE(::GetWindowPlacement(sheet.m_hWnd, &placement));
    EXPECT_EQ(CRect(placement.rcNormalPosition).TopLeft(), moved);
    auto* nav = dynamic_cast<CPSPrefs::CNav*>(sheet.GetNavigator());
    ASSERT_NE(nav, nullptr);
    nav->GetItem(0)->SetColor(RGB(1, 2, 3));
    nav->GetItem(2)->SetColor(RGB(4, 5, 6));
    struct Case {
      int tab;
      COLORREF colour;
    };
    for (const Case& c : {Case{2, RGB(4, 5, 6)}, Case{1, ::GetSysColor(COLOR_BTNFACE)}, Case{0, RGB(1, 2, 3)}}) {
      SCOPED_TRACE(c.tab);
      SheetChooseTab(sheet, c.tab);
      EXPECT_EQ(nav->GetPageBackColor(), c.colour);
    }
    sheet.PressButton(PSBTN_CANCEL);
  });
}

TEST(PSPrefs, TheFramesCommandItsShortcutAndTheIDPlatesCommandOpenTheSheet) {
  if (!testsupport::InFreshProcess()) return;
  SheetRig rig(appevents::String("VXR_APP_SETTINGS_DLG_CAPTION", "Program settings"),
               [](testsupport::ResourceFile& file) {
                 file.Set("id_map", file.Section("id_map") + "<rid resid=\"IDR_MAINFRAME\">128</rid>" +
                                        "<rid resid=\"ID_APP_SETTINGS\">45002</rid>");
                 std::string commands = file.Section("command_table");
                 commands.insert(commands.rfind("</command_group>"),
                                 "<cmd resid=\"ID_APP_SETTINGS\"><c xml:lang=\"x-default\" hotkey=\"Ctrl+Shift+P\">"
                                 "&amp;Preferences...</c></cmd>");
                 file.Set("command_table", commands);
                 std::string menus = file.Section("menu_table");
                 menus.insert(menus.find("</menu>"), "<item>ID_APP_SETTINGS</item>");
                 file.Set("menu_table", menus);
               });
  ASSERT_TRUE(rig.ready);
  CMainFrame& frame = rig.framed.frame;
  frame.ShowWindow(SW_SHOW);
  frame.SetFocus();
  std::vector<SheetTestPage*> made;
  CPSPrefs::PageMakerForTesting pages([&](int index, CPSPrefs* sheet) -> CPPPrefsBase* {
    made.push_back(new SheetTestPage(index, sheet, {}));
    return made.back();
  });
  struct Case {
    const char* what;
    std::function<void()> open;
    int shown;
  };
  const Case cases[] = {
      {"the menu's command", [&] { frame.SendMessage(WM_COMMAND, CMainFrame::kCmdAppSettings); }, 2},
      {"Ctrl+Shift+P",
       [&] {
         BYTE keys[256] = {};
         keys[VK_CONTROL] = keys[VK_SHIFT] = 0x80;
         ::SetKeyboardState(keys);
         MSG msg{frame.m_hWnd, WM_KEYDOWN, 'P', 0, 0, {}};
         const bool taken = frame.PreTranslateMessage(&msg) != FALSE;
         keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
         ::SetKeyboardState(keys);
         EXPECT_TRUE(taken);
       },
       2},
      {"the ID plate's command",
       [&] {
         ASSERT_NE(frame.GetIDPlate(), nullptr);
         frame.GetIDPlate()->SendMessage(WM_COMMAND, CIDPlate::kCmdPreferences);
       },
       CIDPlate::kPreferencesPage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(VXSettingsStore::Instance()->SetInt32UM(CPSPrefs::kLastPageKey, 2));
    made.clear();
    int shown = -1;
    std::string caption;
    testsupport::ModalScript script;
    script.step = [&] {
      auto shownPage = std::find_if(made.begin(), made.end(), [](SheetTestPage* p) { return p->GetSafeHwnd(); });
      if (shownPage == made.end()) return false;
      auto* sheet = dynamic_cast<CPSPrefs*>((*shownPage)->GetParentSheet());
      if (!sheet || !sheet->GetSafeHwnd()) return false;
      shown = sheet->GetPrefsIndex(sheet->GetActivePage());
      CString text;
      sheet->GetWindowText(text);
      caption = plat::ToUtf8(text.view());
      sheet->PressButton(PSBTN_CANCEL);
      return true;
    };
    script.Start();
    c.open();
    // A shortcut's command may come as a posted message.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return shown >= 0; }));
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(caption, "Program settings");
  }
}

// Until the program's pages exist the sheet opens without any, and closes.
TEST(PSPrefs, TheSheetOpensAndClosesWithoutPages) {
  if (!testsupport::InFreshProcess()) return;
  SheetRig rig(appevents::String("VXR_APP_SETTINGS_DLG_CAPTION", "Program settings"));
  ASSERT_TRUE(rig.ready);
  ASSERT_TRUE(rig.Use(SheetDatabase::kWritable));
  CMainFrame& frame = rig.framed.frame;
  bool found = false;
  testsupport::ModalScript script;
  script.step = [&] {
    for (HWND w = ::GetWindow(frame.m_hWnd, GW_HWNDFIRST); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
      auto* sheet = dynamic_cast<CPSPrefs*>(CWnd::FromHandlePermanent(w));
      if (!sheet) continue;
      found = true;
      EXPECT_EQ(sheet->GetPageCount(), 0);
      sheet->PressButton(PSBTN_OK);
      return true;
    }
    return false;
  };
  script.Start();
  frame.ShowPreferences(0);
  EXPECT_TRUE(found);
  EXPECT_EQ(rig.Heard(eAppEventSettingsInit), 1);
}
