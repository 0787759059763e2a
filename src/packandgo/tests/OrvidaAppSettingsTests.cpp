// The pack-and-go application object in this process, over an
// application-data folder, a profile and settings databases the test
// writes: the main program's folders become the folder map and the system
// items in their order (empty values kept, a folder as a single backslash),
// its language "en" when it has none, and a settings database that cannot
// be opened leaves "en" and nothing else with the log's error; stored run
// settings get the system items in place of their kinds' stored items, and
// only a first run takes the main program's most recent database; the
// large-screen flag follows the desktop's width; both help entries open the
// help file at the program's context whatever topic is asked for; the
// database checks' engines are set up with the main program's folders,
// its language and the program's own ExifTool.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "plugincore/VXPlugInManager.h"
#include "src/packandgo/OrvidaApp.h"
#include "testsupport/Eventually.h"
#include "testsupport/ForkedChild.h"
#include "testsupport/LogFile.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;

class PackAndGoApp : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_dir.Posix("appdata/Quelltar/Orvida5/config"));
    fs::create_directories(m_dir.Posix("config/orvida"));
    m_data.emplace("XDG_DATA_DIRS", m_dir.Posix("appdata").c_str());
    m_config.emplace("XDG_CONFIG_HOME", m_dir.Posix("config").c_str());
  }
  void TearDown() override { VXSettingsStore::Instance()->Close(); }

  std::u16string Config() const { return m_dir.Win(u"appdata\\Quelltar\\Orvida5\\config\\"); }
  // A value as the profile stores it: backslashes doubled.
  static std::string ProfileValue(const std::u16string& value) {
    std::string text;
    for (char c : plat::ToUtf8(value)) text += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return text;
  }
  void WriteProfile(const std::string& text) { m_dir.Write("config/orvida/orvida5.ini", text); }
  // Values of the main program's settings database, for this user on this machine.
  void WriteMainSettings(const std::vector<std::pair<const char16_t*, const char16_t*>>& values) {
    VXSettingsStore* store = VXSettingsStore::Instance();
    ASSERT_TRUE(store->Open((Config() + u"orvida5.pts").c_str(), true, u"settings", true));
    for (const auto& [key, value] : values) ASSERT_TRUE(store->SetStringUM(key, value));
    store->Close();
  }

  testsupport::TestFolder m_dir;
  std::optional<testsupport::ScopedEnv> m_data, m_config;
};

TEST_F(PackAndGoApp, TheDatabaseChecksAreSetUpWithTheMainProgramsFoldersAndLanguage) {
  WriteMainSettings({{u"pag.app.lang", u"fr"}});
  COrvidaApp app;
  ASSERT_TRUE(app.LoadOrvida5Settings());
  const CRKPaG::SDatabaseSetup setup = app.GetDatabaseSetup();
  EXPECT_EQ(plat::ToUtf8(setup.m_strCacheFolder.GetString()),
            plat::ToUtf8(m_dir.Win(u"appdata\\Quelltar\\Orvida5\\previewcache\\")));
  EXPECT_EQ(plat::ToUtf8(setup.m_strConfigFolder.GetString()), plat::ToUtf8(Config()));
  EXPECT_EQ(setup.m_strLanguage, u"fr");
  EXPECT_EQ(setup.m_strExifTool, app.GetProgramFolder() + u"exiftool\\exiftool");
  EXPECT_EQ(setup.m_pPlugIns, VXPlugInManager::Instance());
}

TEST_F(PackAndGoApp, TheMainProgramsFoldersBecomeTheMapAndTheSystemItemsInOrder) {
  WriteMainSettings({{u"pag.app.lang", u"de"},
                     {u"pag.app.cachefolder", u"C:\\Cache"},
                     {u"pag.folders.presets", u"C:\\Presets"},
                     {u"pag.folders.printing", u""},
                     {u"pag.folders.config", u"C:\\Config\\"},
                     {u"pag.folders.scripts", u"C:\\Scripts"},
                     {u"pag.folders.user", u"C:\\User"}});
  COrvidaApp app;
  ASSERT_TRUE(app.LoadOrvida5Settings());
  EXPECT_EQ(app.GetLanguage(), u"de");
  const std::u16string database = Config() + u"orvida5.pts";
  EXPECT_EQ(app.GetAppRunSettings().m_ScanItems, (std::vector<pag::SScanItem>{{400, 0, database.c_str()},
                                                                          {120, 0, u"C:\\Presets"},
                                                                          {125, 0, u""},
                                                                          {100, 0, u"C:\\Config\\"},
                                                                          {110, 0, u"C:\\Scripts"},
                                                                          {130, 0, u""},
                                                                          {140, 0, u"C:\\User"}}));
  EXPECT_EQ(app.GetFolderMap(), (std::map<CString, CString>{{u"etFileSettingsDB", Config().c_str()},
                                                            {u"etFolderCache", u"C:\\Cache"},
                                                            {u"etFolderPresets", u"C:\\Presets\\"},
                                                            {u"etFolderPrinting", u"\\"},
                                                            {u"etFolderConfig", u"C:\\Config\\"},
                                                            {u"etFolderScripts", u"C:\\Scripts\\"},
                                                            {u"etFolderApp", u"\\"},
                                                            {u"etFolderUser", u"C:\\User\\"}}));
  EXPECT_FALSE(VXSettingsStore::Instance()->IsOpen());
}

TEST_F(PackAndGoApp, WithoutALanguageOrASettingsDatabaseTheLanguageIsEnglish) {
  WriteMainSettings({{u"pag.folders.user", u"C:\\User"}});
  COrvidaApp app;
  ASSERT_TRUE(app.LoadOrvida5Settings());
  EXPECT_EQ(app.GetLanguage(), u"en");
  EXPECT_EQ(app.GetAppRunSettings().m_ScanItems.size(), 7u);

  // A folder where the database should be: it cannot be opened.
  fs::create_directories(m_dir.Posix("not a database.pts"));
  const std::u16string unreadable = m_dir.Win(u"not a database.pts");
  WriteProfile("[Settings]\nSettingsDBFileName=" + ProfileValue(unreadable) + "\n");
  ASSERT_TRUE(app.GetLog()->Open(m_dir.Win(u"app.log"), 999999));
  EXPECT_FALSE(app.LoadOrvida5Settings());
  app.GetLog()->Close();
  EXPECT_EQ(app.GetLanguage(), u"en");
  EXPECT_TRUE(app.GetFolderMap().empty());
  EXPECT_TRUE(app.GetAppRunSettings().m_ScanItems.empty());
  const std::string log = testsupport::LogTextOf(m_dir.Read("app.log"));
  EXPECT_NE(log.find("Failed to open Orvida settings database from " + m_dir.Posix("not a database.pts")),
            std::string::npos);
}

TEST_F(PackAndGoApp, StoredRunSettingsGetTheSystemItemsInPlaceOfTheirKinds) {
  WriteMainSettings({{u"pag.folders.config", u"C:\\Config\\"}});
  COrvidaApp app;
  ASSERT_TRUE(app.LoadOrvida5Settings());
  ASSERT_TRUE(app.OpenSettingsDB());
  pag::SRunSettings stored;
  stored.m_strPackageFolder = u"D:\\Packages\\";
  stored.m_ScanItems = {{100, 0, u"E:\\Other config\\"}, {300, 0, u"D:\\x\\Photos.rkd5"}};
  ASSERT_TRUE(app.StoreRunSettings(stored));
  // A recent file is not taken once run settings were stored.
  WriteProfile("[Recent File List]\nFile1=D:\\\\y\\\\Other.rkd5\n");

  pag::SRunSettings loaded;
  EXPECT_TRUE(app.LoadRunSettings(loaded));
  EXPECT_EQ(loaded.m_strPackageFolder, u"D:\\Packages\\");
  EXPECT_EQ(loaded.m_strPackageName, u"Orvida5.rkpag");
  std::vector<pag::SScanItem> kind100, kind300;
  for (const pag::SScanItem& item : loaded.m_ScanItems) {
    if (item.m_nKind == 100) kind100.push_back(item);
    if (item.m_nKind == 300) kind300.push_back(item);
  }
  EXPECT_EQ(kind100, (std::vector<pag::SScanItem>{{100, 0, u"C:\\Config\\"}}));
  EXPECT_EQ(kind300, (std::vector<pag::SScanItem>{{300, 0, u"D:\\x\\Photos.rkd5"}}));
  EXPECT_EQ(loaded.m_ScanItems.size(), 8u);
}

TEST_F(PackAndGoApp, OnlyAFirstRunTakesTheMostRecentDatabase) {
  const struct {
    const char* recent;  // as the profile stores it
    std::vector<pag::SScanItem> databases;
  } kCases[] = {
      {"D:\\\\x\\\\Photos.rkd5", {{300, 0, u"D:\\x\\Photos.rkd5"}}},
      {"D:\\\\x\\\\PHOTOS.RKD5", {{300, 0, u"D:\\x\\PHOTOS.RKD5"}}},
      {"D:\\\\x\\\\Photos.rkd4", {}},
      {"", {}},
  };
  COrvidaApp app;
  ASSERT_TRUE(app.OpenSettingsDB());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.recent);
    WriteProfile(std::string("[Recent File List]\nFile1=") + c.recent + "\n");
    pag::SRunSettings settings;
    EXPECT_FALSE(app.LoadRunSettings(settings));
    EXPECT_EQ(settings.m_ScanItems, c.databases);
    EXPECT_EQ(settings.m_strPackageName, u"Orvida5.rkpag");
  }
}

TEST_F(PackAndGoApp, TheLargeScreenFlagStartsAt2001Pixels) {
  for (const auto& [monitors, large] : {std::pair{"2000x1200+0+0", false}, std::pair{"2001x1200+0+0", true}}) {
    testsupport::ScopedEnv desktop("ORVIDA_MONITORS", monitors);
    COrvidaApp app;
    EXPECT_EQ(app.IsLargeScreen(), large) << monitors;
  }
}

TEST_F(PackAndGoApp, BothHelpEntriesOpenTheHelpFileAtTheProgramsContext) {
  fs::create_directories(m_dir.Posix("bin"));
  m_dir.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + m_dir.Posix("opened.txt") + "\"\n");
  ::chmod(m_dir.Posix("bin/xdg-open").c_str(), 0755);
  m_dir.Write("orvida.chm", "help");
  testsupport::ScopedEnv path("PATH", (m_dir.Posix("bin") + ":/usr/bin:/bin").c_str());
  const std::string errFile = m_dir.Posix("err.txt");
  testsupport::ChildResult child = testsupport::RunInChild([&](std::string&) {
    const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    COrvidaApp app;
    app.SetHelpFilePath(m_dir.Win(u"orvida.chm").c_str());
    app.WinHelp(0x20064, HELP_CONTEXT);
    app.HtmlHelp(7, 0x0000);
    return 0;
  });
  EXPECT_EQ(child.exitCode, 0);
  const std::string line = "orvida.chm context 252707201\n";
  const std::string said = m_dir.Read("err.txt");
  const size_t first = said.find(line);
  EXPECT_NE(first, std::string::npos) << said;
  EXPECT_NE(said.find(line, first == std::string::npos ? 0 : first + 1), std::string::npos) << said;
  const std::string opened = m_dir.Posix("orvida.chm") + "\n";
  EXPECT_TRUE(testsupport::Eventually([&] { return m_dir.Read("opened.txt") == opened + opened; }))
      << m_dir.Read("opened.txt");
}

}  // namespace
