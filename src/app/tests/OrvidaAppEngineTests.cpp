// The application object in this process, over folders of the test's and
// the program's real resource file from the build's shared folder: the
// engine gets the start-up options (read back from the engine), the cache
// folder is kept for pack-and-go, the localised default names come from
// the resource file (a sample of each group), and the engine starts with
// them; its thread counts come from the preferences, which the program's
// resource file describes in full; the annotation resources are set up
// from the shared and the per-user folders and read again only when those
// or the language change.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "annotations/VXAnnoRessourceManager.h"
#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "gdi/GdiPlus.h"
#include "resources/VXResManager.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/resmanager/RKResManager.h"
#include "src/app/settings/AppSettings.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;

class OrvidaAppEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string share = testsupport::OwnProgramFolder() + "/../share/Quelltar/Orvida5";
    // The resource file with its picture strips beside it.
    fs::create_directories(dir_.Posix("appdata/Quelltar/Orvida5"));
    fs::copy(share + "/resources", dir_.Posix("appdata/Quelltar/Orvida5/resources"), fs::copy_options::recursive);
    fs::create_directories(dir_.Posix("config"));
    data_.emplace("XDG_DATA_DIRS", dir_.Posix("appdata").c_str());
    config_.emplace("XDG_CONFIG_HOME", dir_.Posix("config").c_str());
    cache_.emplace("XDG_CACHE_HOME", dir_.Posix("cache").c_str());
  }
  std::u16string AppData() const { return dir_.Win(u"appdata\\Quelltar\\Orvida5\\"); }
  // The previews are the user's: below the user's cache folder.
  std::u16string PreviewCache() const { return dir_.Win(u"cache\\orvida\\previewcache\\"); }
  // The settings database of the test opened for the user, and the
  // program's resource file loaded in English.
  void OpenSettingsAndResources(COrvidaApp& app, const char16_t* user) {
    VXSettingsStore& store = *VXSettingsStore::Instance();
    ASSERT_TRUE(store.Open(dir_.Win(u"settings.vxs").c_str(), true, u"settings", true));
    store.SetUserName(user);
    app.SetLanguageForTesting(u"en");
    app.ResManager().SetLanguage(u"en");
    CString error;
    ASSERT_TRUE(app.ResManager().Load(app.GetResourceFolder() + u"orvida5res.xml", error, false))
        << plat::ToUtf8(error.GetString());
  }

  testsupport::TestFolder dir_;
  std::optional<testsupport::ScopedEnv> data_, config_, cache_;
};

}  // namespace

TEST_F(OrvidaAppEngine, TheEngineStartsWithTheStartUpOptionsAndTheLocalisedNames) {
  COrvidaApp app;
  OpenSettingsAndResources(app, u"Ann Alias");
  if (HasFatalFailure()) return;
  VXSettingsStore& store = *VXSettingsStore::Instance();

  CRKEngine5 engine(app.GetLog(), nullptr, nullptr);
  app.SetEngineOptions(engine);

  using Value = std::variant<std::u16string, __int64, bool>;
  struct Case {
    int id;
    Value expected;
  };
  const std::u16string program = app.GetProgramFolder().GetString();
  const Case cases[] = {
      {35, u"Ann Alias"},
      {10, AppData() + u"config\\"},
      {30, u"en"},
      {140, program + u"exiftool\\exiftool"},
      {1100, PreviewCache()},
      {500, true},
      {510, false},
      {520, false},
      {640, true},
      {680, true},
      {630, static_cast<__int64>(1)},
      {650, static_cast<__int64>(100)},
      {660, static_cast<__int64>(100)},
      {670, static_cast<__int64>(75)},
      {800, static_cast<__int64>(640)},
      {810, static_cast<__int64>(480)},
      // One of each group of the default names.
      {5000, u"All files of the database."},
      {5054, u"Files Without Keywords"},
      {5150, u"Capture Time (Newest First)"},
      {5310, u"CR2 Buddy Files"},
      {5500, u"WHO|person"},
      {6012, u"Protected Files"},
      {6230, u"Last Three Months"},
      {6410, u"1 Star"},
      {6690, u"Relation"},
      {6780, u"Region"},
      {7110, u"Pending Write-back"},
      {7220, u"Category History"},
      {253, u"Faces"},
  };
  for (const Case& c : cases) {
    VXProperty* property = engine.VXPGetProperty(c.id);
    ASSERT_NE(property, nullptr) << c.id;
    if (const auto* text = std::get_if<std::u16string>(&c.expected))
      EXPECT_EQ(std::u16string(property->GetString()), *text) << c.id;
    else if (const auto* number = std::get_if<__int64>(&c.expected))
      EXPECT_EQ(property->GetInt(), *number) << c.id;
    else
      EXPECT_EQ(property->GetBool(), std::get<bool>(c.expected)) << c.id;
  }
  EXPECT_EQ(std::u16string(store.GetStringUM(u"pag.app.cachefolder", u"")), PreviewCache());
  // The metadata tool's link lies beside this test as beside the program.
  EXPECT_TRUE(engine.Startup());
  store.Close();
}

// The program's resource file describes every preference that has a key,
// and the engine's thread counts come from two of them.
TEST_F(OrvidaAppEngine, ThePreferencesAreDescribedAndGiveTheEngineItsThreadCounts) {
  COrvidaApp app;
  OpenSettingsAndResources(app, u"Ann");
  if (HasFatalFailure()) return;
  VXSettingsStore& store = *VXSettingsStore::Instance();
  ASSERT_TRUE(app.CreateAppSettingsForTesting());
  CAppSettings& settings = *app.GetAppSettings();
  for (const auto& schema : settings.VXPGetSchemaContainer()->Templates()) {
    const std::string name = plat::ToUtf8(schema->Properties().Name.GetString());
    EXPECT_EQ(name.rfind("#MISSING", 0), std::string::npos) << name;
    EXPECT_TRUE(!name.empty() || schema->IsInternal()) << schema->ID();
  }
  // The choices the program's getters and the larger sizes rely on.
  EXPECT_EQ(settings.GetTabAppearance(), 4);
  EXPECT_EQ(settings.GetToolBarIconSize(), CSize(24, 24));
  settings.SetHighResolutionDefaults();
  EXPECT_EQ(settings.GetToolBarIconSize(), CSize(32, 32));
  EXPECT_EQ(settings.GetMenuIconSize(), CSize(32, 32));
  EXPECT_EQ(settings.GetTreeIconSize(), 32);
  EXPECT_EQ(settings.GetIconSize(), 32);

  settings.VXPGetProperty(CAppSettings::ePrefCoreThreads)->SetInt(5);
  settings.VXPGetProperty(CAppSettings::ePrefMetaReadThreads)->SetInt(3);
  CRKEngine5 engine(app.GetLog(), nullptr, nullptr);
  app.SetEngineOptions(engine);
  EXPECT_EQ(engine.VXPGetProperty(90)->GetInt(), 5);
  EXPECT_EQ(engine.VXPGetProperty(91)->GetInt(), 3);
  store.Close();
}

// The shared and the per-user "annotations" folders in the user-interface
// language; a reload with the same folders and language reads nothing
// again, one with another folder does.
TEST_F(OrvidaAppEngine, AnnotationResourcesReloadOnlyWhenTheirFoldersOrLanguageChange) {
  const auto catalogue = [&](const std::string& name, const std::string& id) {
    dir_.Write("appdata/Quelltar/Orvida5/annotations/" + name,
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<vx_annotation_schema>\n<stickers>\n<sticker id=\"" + id +
                   "\"><s xml:lang=\"en\"><name>" + id + "</name><file>" + id +
                   ".png</file></s></sticker>\n</stickers>\n<shapes>\n</shapes>\n</vx_annotation_schema>\n");
    Gdiplus::Bitmap picture(2, 2);
    Gdiplus::SaveAsPngForTesting(picture, dir_.Win(u"appdata\\Quelltar\\Orvida5\\annotations\\" +
                                                  plat::FromUtf8(id) + u".png"));
  };
  fs::create_directories(dir_.Posix("appdata/Quelltar/Orvida5/annotations"));
  catalogue("a.rkad", "first");
  COrvidaApp app;
  app.SetLanguageForTesting(u"en");
  VXAnnoRessourceManager& annotations = VXAnnoRessourceManager::Instance();
  app.InitAnnotationResources(false);
  EXPECT_EQ(std::u16string(annotations.RessourceFolder()), AppData() + u"annotations\\");
  EXPECT_EQ(std::u16string(annotations.UserFolder()), dir_.Win(u"config\\Quelltar\\Orvida5\\annotations\\"));
  EXPECT_EQ(std::u16string(annotations.LangID()), u"en");
  EXPECT_EQ(annotations.Stickers().size(), 1u);

  catalogue("b.rkad", "second");
  app.InitAnnotationResources(true);
  EXPECT_EQ(annotations.Stickers().size(), 1u) << "the same folders and language are not read again";

  fs::create_directories(dir_.Posix("other"));
  config_.reset();
  config_.emplace("XDG_CONFIG_HOME", dir_.Posix("other").c_str());
  app.InitAnnotationResources(true);
  EXPECT_EQ(std::u16string(annotations.UserFolder()), dir_.Win(u"other\\Quelltar\\Orvida5\\annotations\\"));
  EXPECT_EQ(annotations.Stickers().size(), 2u);

  // The manager is the process's: it is left without this test's folders.
  annotations.Init(nullptr, dir_.Win(u"gone").c_str(), dir_.Win(u"gone").c_str(), u"en");
  CString ignored;
  annotations.Load(ignored);
}
