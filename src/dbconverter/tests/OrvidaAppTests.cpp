// The converter's application object in this process, over folders of the
// test's: the folders and the settings database's name follow the
// application-data folder and the profile; the engine's options are set,
// the cache folder only while the engine has none; the program's version
// is read by the rule of every version the converter shows (the third
// number the sum of both low words); both help entries open the help file
// at the converter's context whatever topic is asked for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/VXProperty.h"
#include "engine/core/RKEngine5.h"
#include "src/dbconverter/OrvidaApp.h"
#include "testsupport/Eventually.h"
#include "testsupport/ForkedChild.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"
#include "win32/Version.h"

namespace {

namespace fs = std::filesystem;

// Each test body builds its own COrvidaApp after SetUp has run, so the application already sees
// the redirected folders when it is constructed.
class ConverterApp : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.Posix("appdata/Quelltar/Orvida5/config"));
    fs::create_directories(dir_.Posix("config/orvida"));
    data_.emplace("XDG_DATA_DIRS", dir_.Posix("appdata").c_str());
    config_.emplace("XDG_CONFIG_HOME", dir_.Posix("config").c_str());
  }
  // A value as the profile stores it: backslashes doubled.
  static std::string ProfileValue(const std::u16string& value) {
    // A path such as C:\a becomes C:\\a in the ini text; the test that writes it expects the
    // single backslashes back.
    std::string text;
    for (char c : plat::ToUtf8(value)) text += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return text;
  }
  std::u16string AppData() const { return dir_.Win(u"appdata\\Quelltar\\Orvida5\\"); }

  // Declared before the environment overrides so that it is destroyed after them: the variables
  // stop pointing into the folder before the folder object goes.
  testsupport::TestFolder dir_;
  // Optional because their values need paths from dir_, which SetUp works out; emplace then starts
  // each override for the rest of the test.
  std::optional<testsupport::ScopedEnv> data_, config_;
};

}  // namespace

TEST_F(ConverterApp, FoldersAndTheSettingsDatabaseFollowTheProfile) {
  COrvidaApp app;
  EXPECT_EQ(std::u16string(app.GetAppDataFolder()), AppData());
  EXPECT_EQ(std::u16string(app.GetConfigFolder()), AppData() + u"config\\");
  EXPECT_EQ(std::u16string(app.GetResourceFolder()), AppData() + u"resources\\");
  const std::u16string program = app.GetProgramFolder().GetString();
  EXPECT_EQ(program.back(), u'\\');
  // A path that can't be converted becomes an empty string and fails the comparison, instead of
  // throwing from an empty optional.
  EXPECT_EQ(plat::ToPosixPath(program).value_or(""), testsupport::OwnProgramFolder());
  struct Case {
    std::string profile;  // the Settings section's lines
    std::u16string expected;
  };
  const std::u16string named = dir_.Win(u"elsewhere\\settings.pts");
  // A missing entry and an entry with an empty value must both give the default name under config;
  // only a non-empty value replaces the whole path.
  for (const Case& c :
       {Case{"", AppData() + u"config\\orvida5.pts"}, Case{"SettingsDBFileName=\n", AppData() + u"config\\orvida5.pts"},
        Case{"SettingsDBFileName=" + ProfileValue(named) + "\n", named}}) {
    // The same app object is asked again after each rewrite of the ini, so an answer kept from the
    // first pass would fail the third case.
    dir_.Write("config/orvida/orvida5.ini", "[Settings]\n" + c.profile);
    EXPECT_EQ(std::u16string(app.GetSettingsFileName()), c.expected) << c.profile;
  }
}

TEST_F(ConverterApp, EngineOptionsAreSetAndACacheFolderAlreadySetIsKept) {
  COrvidaApp app;
  struct Case {
    const char* name;
    std::u16string before;
    std::u16string after;
  };
  const std::u16string own = dir_.Win(u"own cache\\");
  for (const Case& c : {Case{"empty", u"", AppData() + u"previewcache\\"}, Case{"set", own, own}}) {
    // A new engine for each case keeps the folder filled in by the first pass from counting as
    // already set in the second.
    CRKEngine5 engine;
    engine.VXPGetProperty(1100)->SetString(c.before.c_str());
    app.SetEngineOptions(engine);
    EXPECT_EQ(std::u16string(engine.VXPGetProperty(1100)->GetString()), c.after) << c.name;
    // Unlike the cache folder, this option and the language are expected to have the same values
    // in both cases.
    EXPECT_EQ(std::u16string(engine.VXPGetProperty(CRKEngine5::eOptConfigFolder)->GetString()), AppData() + u"config\\")
        << c.name;
    EXPECT_EQ(std::u16string(engine.VXPGetProperty(CRKEngine5::eOptUILangID)->GetString()), u"en") << c.name;
  }
}

TEST(ConverterVersion, TheThirdNumberIsTheSumOfBothLowWords) {
  COrvidaApp app;
  struct Case {
    DWORD ms, ls, first, second, third;
  };
  // The second case has 2 and 3 in the halves of ls, giving 5; the third has 6 and 0, giving 6, so
  // reading just one half would fail.
  for (const Case& c : {Case{(5u << 16) | 8u, 3u, 5, 8, 3}, Case{(5u << 16) | 8u, (2u << 16) | 3u, 5, 8, 5},
                        Case{(17u << 16) | 1u, 6u << 16, 17, 1, 6}}) {
    // Registered after app exists and again on each pass, so the version has to be read at the
    // time of the call.
    plat::RegisterResource(nullptr, VS_VERSION_INFO, RT_VERSION, plat::FixedVersionBlock(c.ms, c.ls));
    DWORD first = 0, second = 0, third = 0;
    ASSERT_TRUE(app.GetProgramVersion(first, second, third));
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
    EXPECT_EQ(third, c.third) << std::hex << c.ls;
  }
}

TEST_F(ConverterApp, BothHelpEntriesOpenTheHelpFileAtTheConvertersContext) {
  fs::create_directories(dir_.Posix("bin"));
  dir_.Write("bin/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + dir_.Posix("opened.txt") + "\"\n");
  ::chmod(dir_.Posix("bin/xdg-open").c_str(), 0755);
  dir_.Write("orvida.chm", "help");
  // The test's bin folder comes first so that its xdg-open is found ahead of an installed one.
  testsupport::ScopedEnv path("PATH", (dir_.Posix("bin") + ":/usr/bin:/bin").c_str());
  const std::string errFile = dir_.Posix("err.txt");
  // Run in a child because descriptor 2 is redirected to a file there; the test's own error output
  // stays as it was.
  testsupport::ChildResult child = testsupport::RunInChild([&](std::string&) {
    const int fd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    COrvidaApp app;
    app.SetHelpFilePath(dir_.Win(u"orvida.chm").c_str());
    // The two calls pass different topics, 0x20064 and 7, yet the same context line is expected
    // from both.
    app.WinHelp(0x20064, HELP_CONTEXT);
    app.HtmlHelp(7, 0x0000);
    return 0;
  });
  EXPECT_EQ(child.exitCode, 0);
  const std::string line = "orvida.chm context 252707200\n";
  const std::string said = dir_.Read("err.txt");
  const size_t first = said.find(line);
  EXPECT_NE(first, std::string::npos) << said;
  // Searching from one past the first match demands a second occurrence; if there was no first
  // match, the search simply starts at 0.
  EXPECT_NE(said.find(line, first == std::string::npos ? 0 : first + 1), std::string::npos) << said;
  const std::string opened = dir_.Posix("orvida.chm") + "\n";
  // Polled because the opener may still be writing after the child has ended. The exact comparison
  // also rules out a third opening or an extra argument.
  EXPECT_TRUE(testsupport::Eventually([&] { return dir_.Read("opened.txt") == opened + opened; }))
      << dir_.Read("opened.txt");
}
