// The file window's settings:
// - every property's id, key, type, container, second flag word and default,
//   as one table over the schema (derived colours from their sources);
// - a choice takes its template's default choice, else its first, else
//   stays empty; a key the resource file lacks is captioned "#MISSING (key)";
// - the per-view container comes from the database's part under the live
//   workspace's key for the view id; a value one window writes to the
//   user's store reaches a window made afterwards; a stored container that
//   cannot be read leaves the defaults; the background follows the
//   application's setting for windows made after it changed.
#include <gtest/gtest.h>

#include <string>

#include "base/VXProperty.h"
#include "base/VXPropertySchema.h"
#include "sq/RKSQLite.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/filewnd/FileWndTestSupport.h"
#include "win32/TextConv.h"

using filewndtest::FileWndTest;

namespace {

typedef VXPropertySchema S;
typedef VXFileWnd::CProperties Props;

// One row of the expected schema. How value is read depends on type: an RGB for a colour, 0 or 1
// for a bool, the Data of the chosen item for a string choice. For a choice, -1 means that no item
// is selected. No colour collides with that marker, as RGB gives at most 0xFFFFFF.
struct SchemaCase {
  int id;
  const char16_t* key;  // null: internal
  S::EType type;
  int container;
  // Compared as a whole word, so a flag beyond the listed ones fails the row as much as a lacking
  // one.
  DWORD options;
  long long value;  // colour, number or bool; -1 for a null value
};

constexpr S::EType C = S::TypeColor, B = S::TypeBool, I = S::TypeInteger, T = S::TypeString, H = S::TypeStringChoice;

// The table is held against the schema from both sides: the count catches a property that has no
// row, and the lookup by id catches a row that has no property. A new property therefore needs a
// row here. The order of the rows is free.
TEST_F(FileWndTest, EveryPropertyHasItsKeyTypeContainerAndDefault) {
  CAppSettings* settings = app_.GetAppSettings();
  // Both colours must be set before MakeWindow, because the new window takes its defaults for 10
  // and 11 from them. Six different components make a swap of background and text, or of two
  // channels, show up.
  settings->VXPGetProperty(CAppSettings::ePrefPanelBackgroundDark)->SetColor(static_cast<DWORD>(RGB(1, 2, 3)));
  settings->VXPGetProperty(CAppSettings::ePrefPanelTextDark)->SetColor(static_cast<DWORD>(RGB(4, 5, 6)));
  const SchemaCase cases[] = {
      {10000, nullptr, T, 0, 0, -1},
      {10020, nullptr, T, 0, 0, 0},
      {10021, nullptr, B, 0, 0, 0},
      {10050, nullptr, B, 0, 0, 1},
      {10100, nullptr, I, 0, 0, 1},
      {10110, nullptr, B, 0, 0, 0},
      {10120, nullptr, B, 0, 0, 0},
      {11000, nullptr, I, 0, 0, 1000},
      {10, u"filewnd.backcolor", C, 1, 0, RGB(1, 2, 3)},
      {11, u"filewnd.textcolor", C, 1, 0, RGB(4, 5, 6)},
      {25, u"filewnd.labelblend", I, 1, 256, 50},
      {20, u"filewnd.hladjust", H, 1, 0, 16},
      {30, u"filewnd.group.bar.normal", C, 1, 0, RGB(95, 95, 95)},
      {40, u"filewnd.group.bar.normaltext", C, 1, 0, RGB(192, 192, 192)},
      {50, u"filewnd.group.bar.focused", C, 1, 0, RGB(192, 192, 192)},
      {60, u"filewnd.group.bar.focusedtext", C, 1, 0, RGB(0, 0, 0)},
      {70, u"filewnd.group.bar.selected", C, 1, 0, RGB(220, 220, 220)},
      {80, u"filewnd.group.bar.selectedtext", C, 1, 0, RGB(0, 0, 0)},
      {90, u"filewnd.group.bar.selectedfocused", C, 1, 0, RGB(220, 220, 220)},
      {100, u"filewnd.group.bar.selectedfocusedtext", C, 1, 0, RGB(0, 0, 0)},
      {150, u"filewnd.group.container.backcolor", C, 1, 0, RGB(51, 51, 51)},
      {300, u"filewnd.panel.text", C, 1, 0, RGB(149, 149, 149)},
      {210, u"filewnd.panel.normal", C, 1, 0, RGB(41, 41, 41)},
      {400, u"filewnd.panel.3dhi.normal", C, 1, 0, RGB(41, 41, 41)},
      {500, u"filewnd.panel.3dsh.normal", C, 1, 0, RGB(16, 16, 16)},
      {550, u"filewnd.panel.framecolor.normal", C, 1, 0, RGB(36, 36, 36)},
      {220, u"filewnd.panel.selected", C, 1, 0, RGB(64, 0, 0)},
      {410, u"filewnd.panel.3dhi.selected", C, 1, 0, RGB(76, 16, 16)},
      {510, u"filewnd.panel.3dsh.selected", C, 1, 0, RGB(60, 0, 0)},
      {551, u"filewnd.panel.framecolor.selected", C, 1, 0, RGB(56, 0, 0)},
      {230, u"filewnd.panel.focused", C, 1, 0, RGB(192, 192, 192)},
      {420, u"filewnd.panel.3dhi.focused", C, 1, 0, RGB(196, 196, 196)},
      {520, u"filewnd.panel.3dsh.focused", C, 1, 0, RGB(180, 180, 180)},
      {552, u"filewnd.panel.framecolor.focused", C, 1, 0, RGB(255, 255, 9)},
      {240, u"filewnd.panel.selectedfocused", C, 1, 0, RGB(92, 0, 0)},
      {430, u"filewnd.panel.3dhi.selectedfocused", C, 1, 0, RGB(102, 16, 16)},
      {530, u"filewnd.panel.3dsh.selectedfocused", C, 1, 0, RGB(86, 0, 0)},
      {553, u"filewnd.panel.framecolor.selectedfocused", C, 1, 0, RGB(255, 255, 9)},
      {610, u"filewnd.panel.thumbframe.enabled", B, 1, 16, 0},
      {600, u"filewnd.panel.thumbframe.color", C, 1, 0, RGB(128, 0, 0)},
      {710, u"filewnd.panel.thumbback.enabled", B, 1, 16, 0},
      {700, u"filewnd.panel.thumbback.color", C, 1, 0, RGB(0, 0, 0)},
      {200, u"filewnd.panel.fill", H, 1, 0, 7},
      {1400, u"filewnd.grid.alternatecolors", B, 1, 16, 1},
      {900, u"filewnd.grid.text", C, 1, 0, RGB(234, 234, 234)},
      {800, u"filewnd.grid.normal", C, 1, 0, RGB(95, 95, 95)},
      {1000, u"filewnd.grid.3dhi.normal", C, 1, 0, RGB(119, 119, 119)},
      {1100, u"filewnd.grid.3dsh.normal", C, 1, 0, RGB(51, 51, 51)},
      {810, u"filewnd.grid.selected", C, 1, 0, RGB(89, 125, 150)},
      {1010, u"filewnd.grid.3dhi.selected", C, 1, 0, RGB(103, 139, 166)},
      {1110, u"filewnd.grid.3dsh.selected", C, 1, 0, RGB(83, 115, 140)},
      {820, u"filewnd.grid.focused", C, 1, 0, RGB(99, 168, 162)},
      {1020, u"filewnd.grid.3dhi.focused", C, 1, 0, RGB(111, 146, 170)},
      {1120, u"filewnd.grid.3dsh.focused", C, 1, 0, RGB(78, 108, 131)},
      {830, u"filewnd.grid.selectedfocused", C, 1, 0, RGB(138, 0, 0)},
      {1030, u"filewnd.grid.3dhi.selectedfocused", C, 1, 0, RGB(152, 0, 0)},
      {1130, u"filewnd.grid.3dsh.selectedfocused", C, 1, 0, RGB(100, 0, 0)},
      {1210, u"filewnd.grid.thumbframe.enabled", B, 1, 16, 0},
      {1200, u"filewnd.grid.thumbframe.color", C, 1, 0, RGB(128, 0, 0)},
      {1310, u"filewnd.grid.thumbback.enabled", B, 1, 16, 0},
      {1300, u"filewnd.grid.thumbback.color", C, 1, 0, RGB(0, 0, 0)},
      {1550, u"filewnd.caption.backcolor.dark", C, 1, 0, RGB(50, 50, 50)},
      {1560, u"filewnd.caption.backcolor.light", C, 1, 0, RGB(70, 70, 70)},
      {1561, u"filewnd.caption.backcolor.filtered", C, 1, 0, RGB(15, 80, 160)},
      {1562, u"filewnd.caption.backcolor.searching", C, 1, 0, RGB(160, 15, 80)},
      {1570, u"filewnd.caption.textcolor", C, 1, 0, RGB(192, 192, 192)},
      {1580, u"filewnd.caption.textcolor.highlight", C, 1, 0, RGB(255, 128, 0)},
      {1590, u"filewnd.caption.textcolor.dimmed", C, 1, 0, RGB(128, 128, 128)},
      {1591, u"filewnd.caption.textcolor.filtered", C, 1, 0, RGB(192, 192, 192)},
      {1595, u"filewnd.caption.showcolorbar", B, 1, 16, 1},
      {1800, u"filewnd.ui.kb.ldblclk", H, 2, 0, -1},
      {1801, u"filewnd.ui.kb.ldblclk.ctrl", H, 2, 0, -1},
      {1802, u"filewnd.ui.kb.ldblclk.shift", H, 2, 0, -1},
      {1803, u"filewnd.ui.kb.ldblclk.shiftctrl", H, 2, 0, -1},
  };
  auto window = MakeWindow(3, false);
  Props& props = window->GetSettings();
  EXPECT_EQ(static_cast<size_t>(props.VXPGetSchemaContainer()->Size()), std::size(cases));
  for (const SchemaCase& c : cases) {
    // The property is looked up in the container its row names, not across all of them, so one
    // that moved to another container is reported as not found.
    const VXPropertyContainer* container = props.VXPGetPropertyContainer(c.container);
    ASSERT_NE(container, nullptr) << c.id;
    const VXProperty* p = container->GetProperty(c.id);
    ASSERT_NE(p, nullptr) << c.id << " in container " << c.container;
    const S& schema = *p->Template();
    EXPECT_EQ(schema.Properties().Type, c.type) << c.id;
    // Works in both directions: a row without a key must be internal, and a row with a key must
    // not be.
    EXPECT_EQ(schema.IsInternal(), c.key == nullptr) << c.id;
    EXPECT_EQ(schema.Properties().Options, c.options) << c.id;
    // 1802 is the one id expected to be hidden; every other row must be visible.
    EXPECT_EQ(schema.IsHidden(), c.id == 1802) << c.id;
    // Holds for the -1 rows too: having a default and having a value are separate questions here,
    // so 10000 must pass this and still be null below.
    EXPECT_TRUE(schema.HasDefault()) << c.id;
    if (c.key) {
      const CString name = schema.Properties().Name;
      // These three ids are left out of the caption check. Any other keyed row must show the
      // placeholder, for example "#MISSING (filewnd.textcolor)" for 11, so a caption added to the
      // resources for another key means adding its id here.
      const bool described = c.id == 10 || c.id == 20 || c.id == 200;
      if (!described) {
        EXPECT_EQ(name, u"#MISSING (" + CString(c.key) + u")") << c.id;
      }
    }
    // Tested before the types, since -1 would otherwise be compared as a real value. A null
    // property passes at once; a string choice also passes when it is not null but has no selected
    // item, as allowed for 1800 to 1803.
    if (c.value == -1) {
      VXPropertySchema::SStringChoiceItem none;
      EXPECT_TRUE(p->IsNull() || (c.type == H && !p->GetSelectedStringChoice(none))) << c.id;
    } else if (c.type == C) {
      // Both sides are cast to COLORREF so that the same unsigned type is compared: RGB(255, 255,
      // 9) is 0x09FFFF, with red in the lowest byte.
      EXPECT_EQ(static_cast<COLORREF>(p->GetColor()), static_cast<COLORREF>(c.value)) << c.id;
    } else if (c.type == H) {
      VXPropertySchema::SStringChoiceItem choice;
      // Fatal on failure, because the next check reads Data from the item this call fills.
      ASSERT_TRUE(p->GetSelectedStringChoice(choice)) << c.id;
      EXPECT_EQ(choice.Data, static_cast<DWORD>(c.value)) << c.id;
    } else if (c.type == B) {
      EXPECT_EQ(p->GetBool(), c.value != 0) << c.id;
    } else if (c.type == I) {
      EXPECT_EQ(p->GetInt(), c.value) << c.id;
    }
  }
  // Resetting a derived colour gives the lightened source again.
  VXProperty* derived = props.VXPGetProperty(410);
  // Any colour other than the default of 410 would do; without this change the check after the
  // reset would pass even if Reset did nothing.
  derived->SetColor(static_cast<DWORD>(RGB(9, 9, 9)));
  // Resets the whole container, not one property. The pointer taken before is used again
  // afterwards, so the test relies on Reset changing the properties in place.
  props.VXPGetPropertyContainer(1)->Reset();
  EXPECT_EQ(static_cast<COLORREF>(derived->GetColor()), RGB(76, 16, 16));
  EXPECT_EQ(props.VXPGetProperty(25)->Template()->Properties().MaxInt, 100);
  EXPECT_EQ(props.VXPGetPropertyContainer(1)->Name(), u"Look");
}

TEST_F(FileWndTest, TheViewContainerIsReadUnderTheWorkspaceKeyOfTheViewId) {
  EXPECT_EQ(Props::ViewKey(3), u"workspace.|#ACTIVE#|.filewnd.settings.0.3");
  {
    // Lives only in this block and belongs to no window, so what the windows below read can have
    // come only through the store.
    Props stored;
    // This value and the next differ from the defaults, false and 1000, so a window that failed to
    // load them would be noticed.
    stored.VXPGetProperty(Props::ePropSortDescending)->SetBool(true);
    stored.VXPGetProperty(Props::ePropPauseCount)->SetInt(50);
    ASSERT_TRUE(stored.StoreContainer(Props::eContainerView, 3));
  }
  // Asks the part of the store that belongs to the current database, which is the part switched
  // further down.
  ASSERT_TRUE(VXSettingsStore::DBIDInstance()->HasU(u"workspace.|#ACTIVE#|.filewnd.settings.0.3"));
  auto three = MakeWindow(3, false);
  // The second argument is chosen to differ from the expected answer here and in the reads below,
  // so a call that merely handed it back would fail.
  EXPECT_TRUE(three->GetSettings().GetBool(Props::ePropSortDescending, false));
  EXPECT_EQ(three->GetSettings().GetInt(Props::ePropPauseCount, 0), 50);
  // Nothing was stored for view 4, so it must show the defaults although view 3 has values under
  // the same workspace.
  auto four = MakeWindow(4, false);
  EXPECT_FALSE(four->GetSettings().GetBool(Props::ePropSortDescending, true));
  EXPECT_EQ(four->GetSettings().GetInt(Props::ePropPauseCount, 0), 1000);
  // Another database's part holds none of it.
  VXSettingsStore::DBIDInstance()->SetDBID(u"db2");
  // The same view id as the stored one, so the database is the only difference. The switch has to
  // come before the window is made, as that is when the container is read.
  auto other = MakeWindow(3, false);
  EXPECT_EQ(other->GetSettings().GetInt(Props::ePropPauseCount, 0), 1000);
}

TEST_F(FileWndTest, AValueOneWindowStoresForTheUserReachesAWindowMadeAfterwards) {
  auto first = MakeWindow(1, false);
  first->GetSettings().VXPGetProperty(Props::ePropLabelBlend)->SetInt(70);
  first->GetSettings().VXPGetProperty(1800)->SetStringChoiceFromData(0);
  ASSERT_TRUE(first->GetSettings().StoreContainer(Props::eContainerColors, 1));
  // Made after the store and with another view id: the colour container is shared between views,
  // unlike the view container of the test above. 70 can't be mistaken for the default of 50.
  auto second = MakeWindow(2, false);
  EXPECT_EQ(second->GetSettings().GetInt(Props::ePropLabelBlend, 0), 70);
  // The first window must still hold its own value once another has loaded the container.
  EXPECT_EQ(first->GetSettings().GetInt(Props::ePropLabelBlend, 0), 70);
}

TEST_F(FileWndTest, AStoredContainerThatCannotBeReadLeavesTheDefaults) {
  {
    // A good container with 70 is stored first. It gives the UPDATE below a row to overwrite, and
    // a value that would show if the damaged bytes weren't what the window read.
    Props stored;
    stored.VXPGetProperty(Props::ePropLabelBlend)->SetInt(70);
    ASSERT_TRUE(stored.StoreContainer(Props::eContainerColors, 0));
  }
  CRKSQLite* connection = VXSettingsStore::Instance()->GetConnection();
  // SQLite also returns 0 for an UPDATE that matches no row. In that case the stored 70 would
  // reach the window and the check for 50 would fail, so a changed key name doesn't go unnoticed.
  // The column name is in double quotes because KEY is an SQL keyword.
  ASSERT_EQ(connection->Execute(u"UPDATE settings SET value = x'0100FFFFFF7F' WHERE \"key\" = 'filewnd.config.global'"),
            0);
  auto window = MakeWindow(3, false);
  EXPECT_EQ(window->GetSettings().GetInt(Props::ePropLabelBlend, 0), 50);
  // A second property of the same container, which was never changed, shows that the failed read
  // left no partial values behind.
  EXPECT_EQ(static_cast<COLORREF>(window->GetSettings().GetColor(30, COLORREF(0))), RGB(95, 95, 95));
}

TEST_F(FileWndTest, TheBackgroundFollowsTheApplicationSettingOnlyForWindowsMadeAfterIt) {
  CAppSettings* settings = app_.GetAppSettings();
  settings->VXPGetProperty(CAppSettings::ePrefPanelBackgroundDark)->SetColor(static_cast<DWORD>(RGB(10, 20, 30)));
  // The order of the four steps is the test: set, make, set again, make. Both windows stay alive
  // to the end.
  auto before = MakeWindow(1, false);
  settings->VXPGetProperty(CAppSettings::ePrefPanelBackgroundDark)->SetColor(static_cast<DWORD>(RGB(40, 50, 60)));
  auto after = MakeWindow(2, false);
  // Read only after the setting has changed to RGB(40, 50, 60), so a window that looked the colour
  // up live would fail here.
  EXPECT_EQ(before->GetSettings().GetColor(Props::ePropBackColor, COLORREF(0)), RGB(10, 20, 30));
  EXPECT_EQ(after->GetSettings().GetColor(Props::ePropBackColor, COLORREF(0)), RGB(40, 50, 60));
}

}  // namespace
