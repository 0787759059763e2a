// The program's preferences over a real settings database and a resource
// file the test writes (a few preferences described, the others not):
// - a fresh database gives every preference its kind, flags and default,
//   in one table; a choice takes the item its entry marks, else its first,
//   and an empty one selects nothing; an undescribed key is "#MISSING (key)";
//   the info-popup font size follows the screen's density;
// - the file-protection password reaches the store only protected for the
//   user, also one stored as clear text by an earlier version;
// - values of each kind changed and saved come back in the next process,
//   also one changed after the save (the destruction stores it); a stored
//   block that lacks a preference leaves it at its default;
// - the pack-and-go keys follow the folders at construction and at every
//   save, also when another connection's write lock keeps the save's
//   transaction from beginning (the settings are then not stored);
// - the high-resolution defaults become the defaults, and the getters and
//   the tool-tip set-ups answer from the preferences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "base/TZLLogfile.h"
#include "base/VXProperty.h"
#include "base/VXPropertyHandler.h"
#include "gdi/WindowPaint.h"
#include "gui/RKPaintManager.h"
#include "sq/RKSQLiteTesting.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ResourceFiles.h"
#include "testsupport/SQLiteWriteLock.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "testsupport/LogFile.h"
#include "ui/ToolTips.h"
#include "ui/WinUser.h"
#include "ui/XTPToolTip.h"
#include "win32/Gdi.h"
#include "win32/Paths.h"
#include "win32/ScopeExit.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;
using Type = VXPropertySchema::EType;
using Int = __int64;
using Range = std::pair<Int, Int>;

// The folder the fresh process of a test works in is its first process's.
constexpr const char* kAppSettingsTestsRoot = "ORVIDA_APP_SETTINGS_TEST_ROOT";

// The described preferences: choices with a marked default (skin, sizes),
// one without (the tab style: its first item, value 1), one without items
// (the face source) and a plain one.
std::string AppSettingsTestsChoice(const std::string& key, const std::string& name,
                                   const std::vector<std::pair<int, bool>>& items) {
  // The text goes into the XML as it stands, without escaping, so keys and names must not contain
  // quotes, ampersands or angle brackets.
  std::string xml = "<property resid=\"" + key + "\"><name xml:lang=\"x-default\">" + name + "</name>";
  // Without items the choices element is left out altogether. That serves both the choice that
  // must come up empty and app.autoloaddb, which is a truth value and needs just a name.
  if (!items.empty()) {
    xml += "<choices>";
    // Each item becomes one choice whose label repeats its value: {7, true} gives data="7" with
    // default="true" and the label "item 7", while {0, false} gets no default attribute at all.
    for (const auto& [data, isDefault] : items)
      xml += "<choice data=\"" + std::to_string(data) + "\"" + (isDefault ? " default=\"true\"" : "") +
             "><c xml:lang=\"x-default\">item " + std::to_string(data) + "</c></choice>";
    xml += "</choices>";
  }
  return xml + "</property>";
}

// The keys set here and the list of described keys in the defaults test must agree: a key added to
// one of them alone makes that test expect the wrong name for the preference.
testsupport::ResourceFile AppSettingsTestsResources() {
  testsupport::ResourceFile file;
  file.languages = {{"en", "English", true, {}}};
  // The defaults test finds this file mask again as the Extra1 text of preference 1, which shows
  // that it was taken from the resources.
  file.Set("string_table",
           "<string_group><str resid=\"VXR_FILEDIALOG_MASK_SETTINGSDB\"><s xml:lang=\"x-default\">Settings "
           "(*.vxs)|*.vxs||</s></str></string_group>");
  file.Set("object_properties_table",
           "<base_id>9000</base_id><property_group>" +
               AppSettingsTestsChoice("app.skin", "Skin", {{0, false}, {7, true}}) +
               AppSettingsTestsChoice("app.ui.tabstyle", "Tabs", {{1, false}, {2, false}}) +
               AppSettingsTestsChoice("app.ui.menusize", "Menus", {{16, true}, {32, false}}) +
               AppSettingsTestsChoice("app.ui.tbsize", "Bars", {{16, false}, {24, true}, {32, false}}) +
               AppSettingsTestsChoice("app.ui.iconsize", "Icons", {{20, true}, {32, false}}) +
               AppSettingsTestsChoice("app.ui.treeiconsize", "Trees", {{18, true}, {32, false}}) +
               AppSettingsTestsChoice("app.ui.thumbtips.size", "Tips", {{80, true}, {100, false}}) +
               AppSettingsTestsChoice("app.viewer.face.source", "Faces", {}) +
               AppSettingsTestsChoice("app.autoloaddb", "Open the last database", {}) + "</property_group>");
  return file;
}

// A test may run its body in two processes over one folder. The first process makes the folder and
// publishes its path in the environment; the fresh process goes through the same SetUp but takes
// the path from there, so both open the same settings.vxs.
class AppSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second condition also guards the next line: a std::string must not be built from the
    // null pointer that getenv gives for a variable that is not set.
    if (testsupport::IsFreshProcess() && std::getenv(kAppSettingsTestsRoot)) {
      // folder_ and rootEnv_ stay empty in this branch, so the folder still belongs to the first
      // process alone.
      root_ = std::getenv(kAppSettingsTestsRoot);
    } else {
      folder_.emplace();
      root_ = folder_->Posix().string();
      rootEnv_.emplace(kAppSettingsTestsRoot, root_.c_str());
    }
    // Both folders must exist before the resource file is written below: an ofstream does not
    // create missing directories, it would just fail to open.
    fs::create_directories(root_ + "/appdata/Quelltar/Orvida5/resources");
    fs::create_directories(root_ + "/config");
    // Both variables are set before the application object is made, so that the folders it answers
    // with lie under root_. The tests compare those folders with paths built from root_.
    data_.emplace("XDG_DATA_DIRS", (root_ + "/appdata").c_str());
    config_.emplace("XDG_CONFIG_HOME", (root_ + "/config").c_str());
    app_ = std::make_unique<COrvidaApp>();
    // The process id in the name gives the first and the fresh process a log each, although they
    // share root_. Log() builds the same name and so reads the log of its own process.
    app_->GetLog()->Open(Win("log-" + std::to_string(::getpid()) + ".txt"), 10);
    VXSettingsStore& store = *VXSettingsStore::Instance();
    // A fatal failure here ends SetUp and skips the test's body, but TearDown still runs and uses
    // app_ and its log. That is why the application object is made before the first assertion.
    ASSERT_TRUE(store.Open(Win("settings.vxs").c_str(), true, u"settings", true));
    store.SetUserName(u"Ann");
    // The language is given to the application and to the resource manager separately, and before
    // the resources are loaded. The tests later expect "en" as the spelling language and as the
    // pag.app.lang key.
    app_->SetLanguageForTesting(u"en");
    app_->ResManager().SetLanguage(u"en");
    const std::string resources = root_ + "/appdata/Quelltar/Orvida5/resources/test.xml";
    // The stream is a temporary, destroyed at the end of this statement. That flushes and closes
    // the file before Load reads it; a named stream would have to be closed first.
    std::ofstream(resources) << AppSettingsTestsResources().Xml();
    CString error;
    ASSERT_TRUE(app_->ResManager().Load(Win("appdata/Quelltar/Orvida5/resources/test.xml").c_str(), error, false))
        << plat::ToUtf8(error.GetString());
  }
  // The preferences objects are locals of the test bodies, so they are gone by now and have stored
  // themselves while the store was still open. The log is closed through app_ and therefore before
  // app_ is reset.
  void TearDown() override {
    VXSettingsStore::Instance()->Close();
    app_->GetLog()->Close();
    app_.reset();
  }

  // The relative path is written with forward slashes and without a leading one. The converted
  // path is dereferenced unchecked, so the argument must give a path that can be converted.
  std::u16string Win(const std::string& relative) const {
    return *plat::ToWindowsPath(root_ + "/" + relative);
  }
  std::string Log() const { return testsupport::LogFileAsUtf8(root_ + "/log-" + std::to_string(::getpid()) + ".txt"); }
  // The trailing backslash is part of the value, so callers append a folder's name directly, as in
  // appData + u"Presets".
  std::u16string AppData() const { return Win("appdata/Quelltar/Orvida5") + u"\\"; }
  // The marker text equals none of the values the tests expect, so a key without a value shows up
  // as a difference that can be read in the failure message.
  static std::u16string Pag(const char16_t* key) {
    return VXSettingsStore::Instance()->GetStringUM(key, u"(none)").GetString();
  }

  // Members are destroyed in reverse order, so the application goes first, then the environment
  // guards, and last the folder that the variables point into.
  std::optional<testsupport::TestFolder> folder_;
  std::string root_;
  std::optional<testsupport::ScopedEnv> rootEnv_, data_, config_;
  std::unique_ptr<COrvidaApp> app_;
};

// What a preference holds: a truth value, a number, a colour, a text, a
// rectangle, the value of the selected item, or no selection.
struct AppSettingsNoChoice {};
// The struct keeps an item's value apart from a colour. COLORREF is itself a DWORD, and
// std::get_if by type needs each type to occur just once among the variant's alternatives.
struct AppSettingsChoiceData {
  DWORD data;
};
using AppSettingsValue =
    std::variant<bool, __int64, COLORREF, std::u16string, CRect, AppSettingsChoiceData, AppSettingsNoChoice>;

// The alternative held by the expected value picks the getter that is checked, not the property's
// own type. The spelling language, for example, is a string choice but is compared by its text,
// because its row holds a u16string. The schema's type therefore needs a check of its own.
void AppSettingsTestsExpect(const VXProperty& property, const AppSettingsValue& expected) {
  if (const bool* b = std::get_if<bool>(&expected)) {
    EXPECT_EQ(property.GetBool(), *b);
  } else if (const __int64* n = std::get_if<__int64>(&expected)) {
    EXPECT_EQ(property.GetInt(), *n);
  } else if (const COLORREF* c = std::get_if<COLORREF>(&expected)) {
    EXPECT_EQ(property.GetColor(), static_cast<DWORD>(*c));
  } else if (const std::u16string* t = std::get_if<std::u16string>(&expected)) {
    EXPECT_EQ(std::u16string(property.GetString()), *t);
  } else if (const CRect* r = std::get_if<CRect>(&expected)) {
    EXPECT_EQ(property.GetRect(), *r);
  } else {
    // Two alternatives end up here: the value of a selected item, and no selection. In both cases
    // the property is asked for its selected item first, and the answer itself is part of what is
    // checked.
    VXPropertySchema::SStringChoiceItem item;
    const bool selected = property.GetSelectedStringChoice(item);
    if (const auto* choice = std::get_if<AppSettingsChoiceData>(&expected)) {
      EXPECT_TRUE(selected);
      EXPECT_EQ(item.Data, choice->data);
    } else {
      EXPECT_FALSE(selected) << "selected " << item.Data;
    }
  }
}

}  // namespace

// The table is compared with the registered templates by position as well as by ID, so the test
// also fixes the order of registration.
TEST_F(AppSettingsTest, AFreshDatabaseGivesEveryPreferenceItsKindFlagsAndDefault) {
  // hidden and slider have the same value, 256, but belong to different columns: hidden is a bit
  // of the flags, slider one of the options. Swapping them would compile and compare the wrong
  // field.
  constexpr DWORD internal = 1, hidden = 256, yesNo = 16, masked = 2, slider = 256, spin = 512;
  const std::u16string appData = AppData();
  // The user's own dictionary lies under the configuration folder, while the shared dictionaries
  // folder lies under appData; the two spelling rows use one each.
  const std::u16string personal = Win("config/Quelltar/Orvida5") + u"\\";
  struct Case {
    int id;
    const char* key;  // null: internal, without key
    Type type;
    DWORD flags, options;
    AppSettingsValue value;
    // Left empty, it demands that the schema does not have both a minimum and a maximum.
    std::optional<Range> range;
  };
  const AppSettingsNoChoice none;
  // A new preference needs its row at the place where it is registered, not where its number would
  // sort: 944 stands before 940, and 3320 before 3000. The value must be spelled in the type it is
  // to be compared as, such as Int{3} for a number or RGB for a colour.
  const Case cases[] = {
      {11, nullptr, Type::TypeBool, internal, 0, true, {}},
      {12, nullptr, Type::TypeBool, internal, 0, true, {}},
      {5000, "app.ui.sec.apppanel.allow_om", Type::TypeBool, 0, yesNo, true, {}},
      {1, "app.settingsstorefilename", Type::TypeFileName, 0, 0, std::u16string(app_->GetSettingsFileName()), {}},
      {2, "app.skin", Type::TypeStringChoice, 0, 0, AppSettingsChoiceData{7}, {}},
      {3, "app.user.alias", Type::TypeString, 0, 0, std::u16string(), {}},
      {80, "app.shfhtmlpanel", Type::TypePath, 0, 0, appData + u"apppanel", {}},
      {81, "app.shfpresets", Type::TypePath, 0, 0, appData + u"Presets", {}},
      {82, "app.shfscripts", Type::TypePath, 0, 0, appData + u"Scripts", {}},
      {15, "app.checkforupdate", Type::TypeBool, 0, yesNo, true, {}},
      {16, "app.showpopups", Type::TypeBool, 0, yesNo, true, {}},
      {20, "app.autoloaddb", Type::TypeBool, 0, yesNo, true, {}},
      {21, "app.diagnosisprompt", Type::TypeStringChoice, 0, 0, none, {}},
      {22, "app.readonlydb", Type::TypeBool, 0, yesNo, false, {}},
      {25, "app.backup.prompt", Type::TypeStringChoice, 0, 0, none, {}},
      {30, "app.userecyclebin", Type::TypeBool, 0, yesNo, true, {}},
      {40, "app.useloaderoverlay", Type::TypeBool, 0, yesNo, true, {}},
      {50, "app.et.verboselogging", Type::TypeBool, 0, yesNo, false, {}},
      {60, "app.preventsleep", Type::TypeBool, 0, yesNo, true, {}},
      {100, "app.movecopystacks", Type::TypeBool, 0, yesNo, true, {}},
      {110, "app.autostackcopies", Type::TypeStringChoice, 0, 0, none, {}},
      {120, "app.autoversioncopies", Type::TypeStringChoice, 0, 0, none, {}},
      {400, "app.preview.showanno", Type::TypeBool, 0, yesNo, true, {}},
      {410, "app.preview.showmci", Type::TypeBool, 0, yesNo, true, {}},
      {411, "app.preview.showmhtml", Type::TypeBool, 0, yesNo, true, {}},
      {900, "app.ui.usegrayscaleicons", Type::TypeBool, 0, yesNo, false, {}},
      {920, "app.ui.menusize", Type::TypeStringChoice, 0, 0, AppSettingsChoiceData{16}, {}},
      {930, "app.ui.tbsize", Type::TypeStringChoice, 0, 0, AppSettingsChoiceData{24}, {}},
      {944, "app.ui.iconsize", Type::TypeStringChoice, 0, 0, AppSettingsChoiceData{20}, {}},
      {940, "app.ui.treeiconsize", Type::TypeStringChoice, 0, 0, AppSettingsChoiceData{18}, {}},
      {950, "app.ui.tabstyle", Type::TypeStringChoice, 0, 0, AppSettingsChoiceData{1}, {}},
      {980, "app.ui.autohidefast", Type::TypeBool, 0, yesNo, true, {}},
      {2000, "app.ui.tooltip.background", Type::TypeColor, 0, 0, RGB(230, 230, 230), {}},
      {2100, "app.ui.tooltip.textcolor", Type::TypeColor, 0, 0, RGB(0, 0, 0), {}},
      {2200, nullptr, Type::TypeRect, internal, 0, CRect(4, 4, 4, 4), {}},
      {2300, "app.ui.infopopup.background", Type::TypeColor, 0, 0, RGB(50, 50, 50), {}},
      {2310, "app.ui.infopopup.textcolor", Type::TypeColor, 0, 0, RGB(200, 200, 200), {}},
      {3320, "app.ui.infopopup.showtime", Type::TypeInteger, 0, 0, Int{3}, Range{1, 10}},
      {3330, "app.ui.infopopup.fontsize", Type::TypeInteger, 0, 0, Int{12}, Range{6, 99}},
      {3000, "app.ui.thumbbackcolor", Type::TypeColor, 0, 0, RGB(0, 0, 0), {}},
      {3003, "app.ui.thumbnailsettings", Type::TypeBool, 0, yesNo, true, {}},
      {3001, "app.ui.thumbnailsharpen", Type::TypeInteger, 0, slider, Int{100}, Range{0, 200}},
      {3002, "app.ui.thumbnailvibrance", Type::TypeInteger, 0, slider, Int{25}, Range{0, 100}},
      {3004, "app.ui.thumbnailapplyicc", Type::TypeBool, 0, yesNo, false, {}},
      {4000, "app.ui.resolution", Type::TypeInteger, 0, 0, Int{240}, Range{72, 99999}},
      {4001, "app.ui.useimagedpi", Type::TypeBool, 0, yesNo, true, {}},
      {4050, "app.ui.thumbtips", Type::TypeBool, 0, yesNo, true, {}},
      {4051, "app.ui.thumbtips.size", Type::TypeStringChoice, 0, 0, AppSettingsChoiceData{80}, {}},
      {4100, "app.ui.rejects.dim", Type::TypeBool, 0, yesNo, true, {}},
      {4110, "app.ui.rejects.usedel", Type::TypeBool, 0, yesNo, true, {}},
      {1000, "panels.colors.backgrounddark", Type::TypeColor, 0, 0, RGB(50, 50, 50), {}},
      {1001, "panels.colors.backgrounddark.selected", Type::TypeColor, 0, 0, RGB(80, 80, 80), {}},
      {1010, "panels.colors.textcolordark", Type::TypeColor, 0, 0, RGB(192, 192, 192), {}},
      {1020, "panels.colors.highlightcolordark", Type::TypeColor, 0, 0, RGB(255, 128, 0), {}},
      {1030, "panels.colors.textcolordark.dimmed", Type::TypeColor, 0, 0, RGB(128, 128, 128), {}},
      {1040, "panels.colors.textcolordark.readonly", Type::TypeColor, 0, 0, RGB(164, 164, 164), {}},
      {1050, "panels.colors.backgroundlight", Type::TypeColor, 0, 0, ::GetSysColor(COLOR_WINDOW), {}},
      {1060, "panels.colors.textcolorlight", Type::TypeColor, 0, 0, ::GetSysColor(COLOR_WINDOWTEXT), {}},
      {1070, "panels.colors.highlightcolorlight", Type::TypeColor, 0, 0, RGB(0, 0, 255), {}},
      {1080, "panels.colors.textcolorlight.dimmed", Type::TypeColor, 0, 0, ::GetSysColor(COLOR_WINDOWTEXT), {}},
      {1090, "panels.colors.textcolorlight.readonly", Type::TypeColor, 0, 0, ::GetSysColor(COLOR_WINDOWTEXT), {}},
      {3100, "panels.colors.attr.background", Type::TypeColor, 0, 0, RGB(255, 255, 255), {}},
      {3101, "panels.colors.attr.background.alt", Type::TypeColor, 0, 0, RGB(239, 239, 239), {}},
      {3102, "panels.colors.attr.background.sel", Type::TypeColor, 0, 0, RGB(49, 156, 255), {}},
      {3105, "panels.colors.attr.text", Type::TypeColor, 0, 0, RGB(0, 0, 0), {}},
      {3106, "panels.colors.attr.text.alt", Type::TypeColor, 0, 0, RGB(0, 0, 0), {}},
      {3107, "panels.colors.attr.text.sel", Type::TypeColor, 0, 0, RGB(255, 255, 255), {}},
      {3108, "panels.colors.attr.link", Type::TypeColor, 0, 0, RGB(0, 0, 255), {}},
      {3109, "panels.colors.attr.link.sel", Type::TypeColor, 0, 0, RGB(128, 128, 255), {}},
      {3500, "app.favorites.compactlayout", Type::TypeBool, 0, yesNo, true, {}},
      {10000, "app.viewer.delmoves", Type::TypeBool, 0, yesNo, true, {}},
      {10070, "app.viewer.skipdeleted", Type::TypeBool, 0, yesNo, false, {}},
      {10010, "app.viewer.ssclose", Type::TypeBool, 0, yesNo, false, {}},
      {10020, "app.viewer.fullload", Type::TypeBool, hidden, yesNo, false, {}},
      {10030, "app.viewer.fwtip.transparency", Type::TypeInteger, 0, spin, Int{25}, Range{1, 100}},
      {10040, "app.viewer.singlesel", Type::TypeBool, 0, yesNo, true, {}},
      {10045, "app.viewer.singlesel.openstack", Type::TypeBool, 0, yesNo, true, {}},
      {10050, "app.viewer.opencloses", Type::TypeBool, 0, yesNo, true, {}},
      {10060, "app.viewer.selonclose", Type::TypeBool, 0, yesNo, true, {}},
      {10080, "app.viewer.wrap", Type::TypeBool, 0, yesNo, true, {}},
      {10090, "app.viewer.shlevel", Type::TypeInteger, hidden, slider, Int{3}, Range{0, 8}},
      {10091, "app.viewer.shlevel100", Type::TypeInteger, hidden, slider, Int{3}, Range{0, 8}},
      {10100, "app.viewer.colormanage", Type::TypeBool, hidden, yesNo, true, {}},
      {10111, "app.viewer.preloader.max", Type::TypeInteger, 0, slider, Int{0}, Range{0, 25}},
      {10200, "app.viewer.face.fontsize", Type::TypeInteger, 0, 0,
       Int{CRKPaintManager::Instance().GetFontPointSize(CRKPaintManager::FontNormal)}, {}},
      {10210, "app.viewer.face.source", Type::TypeStringChoice, 0, 0, none, {}},
      {20000, "app.processcontrol.corethreads", Type::TypeInteger, 0, 0, Int{0}, Range{0, 32}},
      {20001, "app.processcontrol.metareadthreads", Type::TypeInteger, 0, 0, Int{0},
       Range{0, 32}},
      {30000, "app.spelling.dicfolder", Type::TypePath, 0, 0, appData + u"dictionaries", {}},
      {30010, "app.spelling.userdicfilename", Type::TypeFileName, 0, 0, personal + u"dictionaries\\user.dic", {}},
      {30020, "app.spelling.diclang", Type::TypeStringChoice, 0, 0, std::u16string(u"en"), {}},
      {30030, "app.spelling.auto", Type::TypeBool, 0, yesNo, true, {}},
      {31000, "app.protection.pw", Type::TypeString, 0, masked, std::u16string(), {}},
      {31010, "app.protection.style", Type::TypeStringChoice, internal, 0, none, {}},
  };
  // Removed before the preferences are made, so that the check at the end of the test proves that
  // their construction creates the folder. remove_all does not mind a folder that is not there.
  fs::remove_all(root_ + "/appdata/Quelltar/Orvida5/dictionaries");
  CAppSettings settings;
  // These are the keys of AppSettingsTestsResources. app.autoloaddb belongs here although it has
  // no items, since what counts is that it has a name.
  const std::vector<std::string> described = {"app.skin", "app.ui.tabstyle", "app.ui.menusize", "app.ui.tbsize",
                                              "app.ui.iconsize", "app.ui.treeiconsize", "app.ui.thumbtips.size",
                                              "app.viewer.face.source", "app.autoloaddb"};
  // The templates in the order they were registered: the internal ones first.
  const auto& templates = settings.VXPGetSchemaContainer()->Templates();
  // The one extra template is ID 10, which has no row and is checked by itself below. The
  // assertion is fatal because the loop indexes templates up to the size of the table plus one.
  ASSERT_EQ(templates.size(), std::size(cases) + 1);
  EXPECT_EQ(templates[0]->ID(), 10);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // The trace adds the preference's ID to each failure of this round; without it a failed
    // comparison would not tell which row it came from.
    SCOPED_TRACE(c.id);
    EXPECT_EQ(templates[i + 1]->ID(), c.id) << "registered in the table's order";
    VXProperty* property = settings.VXPGetProperty(c.id);
    // Fatal because the pointer is dereferenced next. It ends the whole test, whereas the EXPECT
    // checks let the remaining rows be tried.
    ASSERT_NE(property, nullptr);
    const VXPropertySchema& schema = *property->Template();
    EXPECT_EQ(schema.Properties().Type, c.type);
    // Just the internal and hidden bits are compared, so any other flag a schema carries goes
    // unnoticed here. The options on the next line are compared whole.
    EXPECT_EQ(schema.Properties().Flags & (internal | hidden), c.flags);
    EXPECT_EQ(schema.Properties().Options, c.options);
    AppSettingsTestsExpect(*property, c.value);
    // What a reset gives is the same value.
    ASSERT_TRUE(schema.HasDefault());
    // A second property on the same template receives the default's raw data, which is how the
    // high-resolution test resets a preference too. The live property is left untouched.
    VXProperty reset(property->Template());
    reset.SetNull(false);
    reset.Data() = schema.Default();
    // A default without data, as a choice with nothing to select may have, is not compared. That
    // the schema has a default at all was still demanded above.
    if (!schema.Default().empty()) AppSettingsTestsExpect(reset, c.value);
    // Comparing the two truth values checks both directions: a row with a range needs both limits,
    // and a row without one fails if the schema has both. The viewer's face font size, for
    // example, is a number without a range.
    EXPECT_EQ(schema.HasMinimum() && schema.HasMaximum(), c.range.has_value());
    if (c.range) {
      EXPECT_EQ(schema.Properties().MinInt, c.range->first);
      EXPECT_EQ(schema.Properties().MaxInt, c.range->second);
    }
    // Internal rows without a key get no name check. An undescribed key must give the exact text,
    // so app.user.alias is named "#MISSING (app.user.alias)"; a described one must merely not
    // begin with the marker, which rfind with position 0 tests at the start of the text alone.
    if (c.key && std::find(described.begin(), described.end(), c.key) == described.end())
      EXPECT_EQ(plat::ToUtf8(schema.Properties().Name.GetString()), "#MISSING (" + std::string(c.key) + ")");
    else if (c.key)
      EXPECT_EQ(std::string(plat::ToUtf8(schema.Properties().Name.GetString())).rfind("#MISSING", 0), std::string::npos);
  }
  EXPECT_EQ(std::u16string(settings.VXPGetProperty(1)->Template()->Properties().Extra1), u"Settings (*.vxs)|*.vxs||");
  EXPECT_TRUE(fs::is_directory(root_ + "/appdata/Quelltar/Orvida5/dictionaries")) << "made for the spelling folder";
}

// Font points at 12 points for the base density, more on denser screens.
TEST_F(AppSettingsTest, TheInfoPopupFontFollowsTheScreenDensity) {
  // The sizes grow in proportion to 96 dots per inch: 12 * 120 / 96 = 15 and 12 * 144 / 96 = 18.
  const struct {
    int dpi;
    __int64 size;
  } cases[] = {{96, 12}, {120, 15}, {144, 18}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    // The density has to be set before the preferences are made, because the default size is
    // worked out from it during construction.
    plat::gdi::SetScreenResolution(c.dpi);
    // The guard runs at the end of each round, also when the fatal assertion below leaves the test
    // early, so the changed density does not reach code that runs afterwards.
    const auto restore = plat::MakeScopeExit([] { plat::gdi::SetScreenResolution(0); });
    {
      // The inner block matters: the object stores itself when it is destroyed, and that must
      // happen before the key is deleted below. Otherwise the 12 of the first round would be
      // written back and read in the second, which expects 15.
      CAppSettings settings;
      EXPECT_EQ(settings.VXPGetProperty(CAppSettings::ePrefInfoPopupFontSize)->GetInt(), c.size);
    }
    // The next case starts from a fresh database again.
    ASSERT_TRUE(VXSettingsStore::Instance()->DeleteUM(CAppSettings::kStoreKey));
  }
}

// The first process changes a value of each kind and saves, then changes
// one more and only lets the object go; the next process reads them all.
TEST_F(AppSettingsTest, ChangedValuesOfEachKindComeBackInTheNextProcess) {
  // Both processes read this table, one to make the changes and the other to check them. The
  // values differ from the defaults, such as 300 against 240 for the resolution, so a value that
  // was lost cannot pass. The read-only entry must stay last, since reaching it triggers the save;
  // 32 must be one of the tool bar's items in the resources.
  const struct {
    int id;
    AppSettingsValue value;
  } changes[] = {
      {CAppSettings::ePrefShowPopups, false},
      {CAppSettings::ePrefResolution, Int{300}},
      {CAppSettings::ePrefToolTipBackground, RGB(1, 2, 3)},
      {CAppSettings::ePrefUserAlias, std::u16string(u"Ann's alias")},
      {CAppSettings::ePrefPresetsFolder, std::u16string(u"C:\\Elsewhere\\Presets")},
      {CAppSettings::ePrefToolTipMargins, CRect(1, 2, 3, 4)},
      {CAppSettings::ePrefToolBarSize, AppSettingsChoiceData{32}},
      {CAppSettings::ePrefReadOnlyDB, true},  // changed after the save
  };
  // This branch is the fresh process's share of the test. Its return destroys the object, and that
  // destruction is what stores the last change.
  if (testsupport::IsFreshProcess()) {
    CAppSettings settings;
    for (const auto& change : changes) {
      VXProperty& property = *settings.VXPGetProperty(change.id);
      // The save comes before the change of this round, so it covers the entries already applied
      // and not this one.
      if (change.id == CAppSettings::ePrefReadOnlyDB) settings.Save();
      // The conditions are independent, but a variant holds one alternative at a time, so exactly
      // one setter runs for each entry.
      if (const bool* b = std::get_if<bool>(&change.value)) property.SetBool(*b);
      if (const __int64* n = std::get_if<__int64>(&change.value)) property.SetInt(*n);
      if (const COLORREF* c = std::get_if<COLORREF>(&change.value)) property.SetColor(static_cast<DWORD>(*c));
      if (const std::u16string* t = std::get_if<std::u16string>(&change.value)) property.SetString(t->c_str());
      if (const CRect* r = std::get_if<CRect>(&change.value)) property.SetRect(*r);
      if (const auto* choice = std::get_if<AppSettingsChoiceData>(&change.value))
        ASSERT_TRUE(property.SetStringChoiceFromData(choice->data));
    }
    return;
  }
  // This process lets go of the database before the other one works on it, and opens it anew
  // afterwards. The values checked below therefore come from the file, not from anything this
  // process held.
  VXSettingsStore::Instance()->Close();
  if (testsupport::InFreshProcess()) return;
  ASSERT_TRUE(VXSettingsStore::Instance()->Open(Win("settings.vxs").c_str(), false, u"settings", false));
  // The same name as in SetUp, so that the values are looked up for the user under whom the other
  // process stored them.
  VXSettingsStore::Instance()->SetUserName(u"Ann");
  CAppSettings settings;
  for (const auto& change : changes) {
    SCOPED_TRACE(change.id);
    AppSettingsTestsExpect(*settings.VXPGetProperty(change.id), change.value);
  }
  EXPECT_EQ(settings.VXPGetProperty(CAppSettings::ePrefThumbnailSharpen)->GetInt(), 100) << "unchanged";
}

// A block stored by a program that had fewer preferences.
TEST_F(AppSettingsTest, AStoredBlockWithoutANewerPreferenceLeavesItAtItsDefault) {
  {
    // The block is made with a bare property handler that knows a single preference. It uses the
    // ID, the container and the store key of CAppSettings, so the constructor below finds it as
    // its own stored block.
    VXPropertyHandler older;
    older.AddInternalTemplate(Type::TypeBool, CAppSettings::ePrefShowPopups, CAppSettings::kContainer, 1);
    older.VXPGetProperty(CAppSettings::ePrefShowPopups)->SetBool(false);
    ASSERT_TRUE(VXSettingsStore::Instance()->SetUM(CAppSettings::kStoreKey, *older.VXPGetPropertyContainer(0)));
  }
  CAppSettings settings;
  EXPECT_FALSE(settings.VXPGetProperty(CAppSettings::ePrefShowPopups)->GetBool()) << "the stored value";
  // Neither this preference nor the next two are in the stored block. Their expected values are
  // the defaults of the large table: true, 25 and RGB(50, 50, 50).
  EXPECT_TRUE(settings.VXPGetProperty(CAppSettings::ePrefCheckForUpdate)->GetBool());
  EXPECT_EQ(settings.VXPGetProperty(CAppSettings::ePrefThumbnailVibrance)->GetInt(), 25);
  EXPECT_EQ(settings.VXPGetProperty(CAppSettings::ePrefInfoPopupBackground)->GetColor(),
            static_cast<DWORD>(RGB(50, 50, 50)));
}

// The file-protection password as the store keeps it, read without the
// preferences' own reading.
std::u16string AppSettingsTestsStoredPassword() {
  // The reader registers the password alone, as a plain string. It thus sees the stored text as it
  // is, without the conversion that CAppSettings applies when it reads its block.
  VXPropertyHandler reader;
  reader.AddInternalTemplate(Type::TypeString, CAppSettings::ePrefProtectionPassword, CAppSettings::kContainer, 1);
  // A non-fatal check, because the fatal ones return without a value and so cannot be used in a
  // function that returns one.
  EXPECT_TRUE(VXSettingsStore::Instance()->GetUM(CAppSettings::kStoreKey, *reader.VXPGetPropertyContainer(0),
                                                 reader.VXPGetSchemaContainer()));
  // The text is copied into the returned string before the reader, which owns the property, is
  // destroyed.
  return reader.VXPGetProperty(CAppSettings::ePrefProtectionPassword)->GetString().GetString();
}

// The password is stored only in the user's protected form; a clear text of
// an earlier version is read as it is and protected at the next save; one
// whose key is gone stays protected, so that no password opens the files.
TEST_F(AppSettingsTest, TheProtectionPasswordIsStoredOnlyInTheUsersProtectedForm) {
  // Returns a copy as a std::u16string, so that comparisons go by content and a result does not
  // depend on the preferences object living on.
  const auto password = [](CAppSettings& s) {
    return std::u16string(s.VXPGetProperty(CAppSettings::ePrefProtectionPassword)->GetString());
  };
  {
    // Writing through a bare handler bypasses CAppSettings, which is how a clear text gets into
    // the store at all.
    VXPropertyHandler older;
    older.AddInternalTemplate(Type::TypeString, CAppSettings::ePrefProtectionPassword, CAppSettings::kContainer, 1);
    older.VXPGetProperty(CAppSettings::ePrefProtectionPassword)->SetString(u"old secret");
    ASSERT_TRUE(VXSettingsStore::Instance()->SetUM(CAppSettings::kStoreKey, *older.VXPGetPropertyContainer(0)));
  }
  {
    CAppSettings settings;
    EXPECT_EQ(password(settings), u"old secret");
    settings.Save();
    EXPECT_EQ(password(settings), u"old secret") << "memory keeps the clear text";
  }
  std::u16string stored = AppSettingsTestsStoredPassword();
  // The escape ends before the O, which is no hexadecimal digit, so the marker is the character 1
  // followed by "ODP:". A result of 0 means that the stored text begins with it.
  EXPECT_EQ(stored.rfind(u"\x01ODP:", 0), 0u);
  EXPECT_EQ(stored.find(u"old secret"), std::u16string::npos);
  {
    // There is no call of Save in this block: the new password reaches the store through the
    // object's destruction, which must protect it just as a save does.
    CAppSettings settings;
    EXPECT_EQ(password(settings), u"old secret");
    settings.VXPGetProperty(CAppSettings::ePrefProtectionPassword)->SetString(u"open sesame");
  }
  stored = AppSettingsTestsStoredPassword();
  EXPECT_EQ(stored.rfind(u"\x01ODP:", 0), 0u);
  {
    CAppSettings settings;
    EXPECT_EQ(password(settings), u"open sesame");
  }
  // The key lies under the configuration folder that SetUp put in the environment. It must be gone
  // before the next object is made, since the password is read back during construction.
  fs::remove(root_ + "/config/orvida/dataprotection.key");
  CAppSettings keyless;
  // What the preference holds now is the protected text itself, recognised by its marker, and
  // neither an empty text nor the old password.
  EXPECT_EQ(password(keyless).rfind(u"\x01ODP:", 0), 0u) << "still a password that nothing typed matches";
  EXPECT_NE(Log().find("The file-protection password could not be read back for this user."), std::string::npos);
  EXPECT_EQ(Log().find("sesame"), std::string::npos) << "never in the log";
}

// Another connection holds the write lock: the save's transaction cannot
// begin, so the settings stay as stored; the lock goes once the save has
// said so, and the keys for pack-and-go are written after it all the same.
TEST_F(AppSettingsTest, ThePackAndGoKeysFollowTheFoldersAtConstructionAndEverySave) {
  // Held by pointer so that the object can be destroyed in the middle of the test, before another
  // one reads what it stored.
  auto settings = std::make_unique<CAppSettings>();
  const std::u16string appData = AppData();
  // The presets, scripts and panel folders are expected without a trailing backslash, as the
  // preferences hold them; the other folders are compared with exactly what the application
  // answers.
  const struct {
    const char16_t* key;
    std::u16string value;
  } keys[] = {
      {u"pag.app.lang", u"en"},
      {u"pag.folders.presets", appData + u"Presets"},
      {u"pag.folders.config", std::u16string(app_->GetConfigFolder())},
      {u"pag.folders.scripts", appData + u"Scripts"},
      {u"pag.folders.apppanel", appData + u"apppanel"},
      {u"pag.folders.user", std::u16string(app_->GetUserAppDataFolder())},
      {u"pag.folders.printing", std::u16string(app_->GetPrintingFolder())},
  };
  // Nothing has been saved explicitly yet, so these values show that construction alone writes the
  // keys.
  for (const auto& k : keys) EXPECT_EQ(Pag(k.key), k.value) << plat::ToUtf8(k.key);
  EXPECT_EQ(std::u16string(app_->GetConfigFolder()), appData + u"config\\");

  settings->VXPGetProperty(CAppSettings::ePrefPresetsFolder)->SetString(u"C:\\Moved\\Presets");
  settings->VXPGetProperty(CAppSettings::ePrefScriptsFolder)->SetString(u"C:\\Moved\\Scripts");
  {
    // The statements leave a write transaction open on a second connection for as long as the lock
    // is held. SQLite allows one writer at a time, so the save's own transaction has to wait and
    // then gives up.
    testsupport::SQLiteWriteLock lock(root_ + "/settings.vxs", "CREATE TABLE held(x); INSERT INTO held VALUES(1)");
    // Without the lock the save would simply succeed, and the wait for its failure message below
    // would be in vain.
    ASSERT_TRUE(lock.Held());
    // The save's thread waits out a short lock wait, not the program's 15 s:
    // the lock is held until the failure is logged whatever the wait.
    std::thread save([&] {
      // The save needs a thread of its own because this one has to watch the log and release the
      // lock while the save is still running.
      plat::sq::SetBusyTimeForTesting(*VXSettingsStore::Instance()->GetConnection(), 200);
      settings->Save();
    });
    // The outcome is kept and asserted only after the join: a fatal assertion here would leave the
    // block with the thread still joinable, and destroying such a thread ends the program.
    const bool said = testsupport::Eventually([&] { return Log().find("the settings could not be stored") != std::string::npos; });
    // Released before the join, whether or not the message was seen, since the save still has the
    // keys to write and would otherwise meet the lock again.
    lock.Release();
    save.join();
    ASSERT_TRUE(said) << Log();
  }
  // The keys show the moved folders although the settings themselves were not stored, so they are
  // written from the values in memory and outside the transaction that failed.
  EXPECT_EQ(Pag(u"pag.folders.presets"), u"C:\\Moved\\Presets");
  EXPECT_EQ(Pag(u"pag.folders.scripts"), u"C:\\Moved\\Scripts");
  EXPECT_EQ(Pag(u"pag.folders.apppanel"), appData + u"apppanel");
  {
    // A second object reads the store for itself, so it shows what was really kept: the presets
    // folder from before the move.
    CAppSettings stored;
    EXPECT_EQ(std::u16string(stored.VXPGetProperty(CAppSettings::ePrefPresetsFolder)->GetString()), appData + u"Presets")
        << "the save without its transaction stored nothing";
  }
  // The one just made wrote the keys from what was stored; a save puts them back.
  settings->Save();
  EXPECT_EQ(Pag(u"pag.folders.presets"), u"C:\\Moved\\Presets");
  // The first object is destroyed before the next one is made, so that its last storing cannot
  // come after the other's reading.
  settings.reset();
  CAppSettings again;
  EXPECT_EQ(std::u16string(again.VXPGetProperty(CAppSettings::ePrefPresetsFolder)->GetString()), u"C:\\Moved\\Presets");
}

TEST_F(AppSettingsTest, HighResolutionSizesBecomeTheDefaultsAndTheGettersFollow) {
  CAppSettings settings;
  struct Getters {
    int skin, tabs;
    CSize bar, menu;
    int tree, icon;
  };
  const auto read = [&] {
    // The values are listed in the order of the struct's fields, since aggregate initialization
    // goes by position; the two CSize fields could be swapped without an error from the compiler.
    return Getters{settings.GetSkin(),         settings.GetTabAppearance(), settings.GetToolBarIconSize(),
                   settings.GetMenuIconSize(), settings.GetTreeIconSize(),  settings.GetIconSize()};
  };
  // The tab style's selected item has the value 1, but its getter is expected to answer 4: it
  // translates the item into an appearance, while the skin's getter gives the item's value 7
  // itself. Neither changes with the high-resolution defaults.
  const struct {
    const char* when;
    Getters expected;
  } cases[] = {
      {"before", {7, 4, CSize(24, 24), CSize(16, 16), 18, 20}},
      {"after", {7, 4, CSize(32, 32), CSize(32, 32), 32, 32}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    // The rounds share one object, so "before" has to come first. The text is wrapped in a
    // std::string because comparing two char pointers would compare addresses.
    if (std::string(c.when) == "after") settings.SetHighResolutionDefaults();
    const Getters got = read();
    EXPECT_EQ(got.skin, c.expected.skin);
    EXPECT_EQ(got.tabs, c.expected.tabs);
    EXPECT_EQ(got.bar, c.expected.bar);
    EXPECT_EQ(got.menu, c.expected.menu);
    EXPECT_EQ(got.tree, c.expected.tree);
    EXPECT_EQ(got.icon, c.expected.icon);
  }
  VXPropertySchema::SStringChoiceItem item;
  ASSERT_TRUE(settings.VXPGetProperty(CAppSettings::ePrefThumbTipsSize)->GetSelectedStringChoice(item));
  // The thumbnail tips have no getter in the struct above and are checked by their item: the
  // default was 80 and is now the larger 100. The info popup's font size is expected to stay at
  // 12.
  EXPECT_EQ(item.Data, 100u);
  EXPECT_EQ(settings.VXPGetProperty(CAppSettings::ePrefInfoPopupFontSize)->GetInt(), 12);

  // A reset takes the defaults, which are the larger sizes now.
  VXProperty* bar = settings.VXPGetProperty(CAppSettings::ePrefToolBarSize);
  // 16 is neither the old default of 24 nor the new one of 32, so the result after the reset tells
  // which default was taken.
  ASSERT_TRUE(bar->SetStringChoiceFromData(16));
  bar->Data() = bar->Template()->Default();
  EXPECT_EQ(settings.GetToolBarIconSize(), CSize(32, 32));
  // A choice without items keeps nothing selected, and its getter answers 0.
  settings.VXPGetProperty(CAppSettings::ePrefTabStyle)->SetStringChoices({});
  // Before its items were removed the same getter answered 4, so the 0 comes from the missing
  // selection and not from an item.
  EXPECT_EQ(settings.GetTabAppearance(), 0);
}

TEST_F(AppSettingsTest, ToolTipContextsTakeTheirLookFromThePreferences) {
  CAppSettings settings;
  // The margins and the background are moved away from their defaults, CRect(4, 4, 4, 4) and
  // RGB(230, 230, 230), so a context filled from fixed values would fail. The text colour keeps
  // its default, black.
  settings.VXPGetProperty(CAppSettings::ePrefToolTipMargins)->SetRect(CRect(5, 6, 7, 8));
  settings.VXPGetProperty(CAppSettings::ePrefToolTipBackground)->SetColor(static_cast<DWORD>(RGB(1, 1, 1)));
  // Just the plain tip takes the margins from the preferences; the two markup styles are expected
  // to have -1 on each side. The info popup has colours of its own, so the changed tool-tip
  // background must not show there.
  const struct {
    const char* name;
    std::function<void(CXTPToolTipContext&)> init;
    XTPToolTipStyle style;
    CRect margins;
    COLORREF back, text;
  } cases[] = {
      {"plain", [&](CXTPToolTipContext& c) { settings.InitToolTipContext(&c, false); }, xtpToolTipLuna,
       CRect(5, 6, 7, 8), RGB(1, 1, 1), RGB(0, 0, 0)},
      {"balloon", [&](CXTPToolTipContext& c) { settings.InitToolTipContext(&c, true); }, xtpToolTipMarkup,
       CRect(-1, -1, -1, -1), RGB(1, 1, 1), RGB(0, 0, 0)},
      {"info popup", [&](CXTPToolTipContext& c) { settings.InitInfoPopupToolTip(&c); }, xtpToolTipMarkup,
       CRect(-1, -1, -1, -1), RGB(50, 50, 50), RGB(200, 200, 200)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new context for each case, so that a value set by the case before cannot satisfy the
    // checks.
    CXTPToolTipContext context;
    c.init(context);
    EXPECT_EQ(context.GetStyle(), c.style);
    EXPECT_EQ(context.GetMargin(), c.margins);
    // The delays, in milliseconds, and the width limit are the same for the three kinds of tip,
    // which is why they are written here and not in the table.
    EXPECT_EQ(context.GetDelayTime(TTDT_INITIAL), 1000);
    EXPECT_EQ(context.GetDelayTime(TTDT_RESHOW), 500);
    EXPECT_EQ(context.GetMaxTipWidth(), 300);
    EXPECT_EQ(context.GetTipBkColor(), c.back);
    EXPECT_EQ(context.GetTipTextColor(), c.text);
  }
}
