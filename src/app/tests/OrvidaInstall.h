#pragma once
// One install of ORVIDA5 for the program's child-process tests: the real
// program built beside the test, linked into an install folder of the
// test's with the build's plug-ins and metadata-tool link, its shared folder
// a copy of the build's, run as a child on the GUI's offscreen platform with
// its own HOME, XDG folders, runtime and temporary folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sq/VXSettingsStore.h"
#include "testsupport/DesktopProgram.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileBytes.h"
#include "testsupport/LogFile.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/TestFolder.h"
#include "win32/TextConv.h"

namespace apptest {

namespace fs = std::filesystem;

inline constexpr const char* kStartupTestsShown = "  Main frame shown";
inline constexpr const char* kStartupTestsClosed = "Logfile closed.";

inline std::string StartupTestsFile(const std::string& path) {
  return testsupport::FileBytes(path);
}

// The Settings entry of the profile, or nothing.
inline std::optional<std::string> StartupTestsEntry(const std::string& profile, const std::string& entry) {
  const size_t at = profile.find("\n" + entry + "=");
  if (at == std::string::npos) return std::nullopt;
  const size_t begin = at + entry.size() + 2;
  return profile.substr(begin, profile.find('\n', begin) - begin);
}

// A value as the profile stores it: backslashes doubled.
inline std::string StartupTestsProfileValue(const std::string& value) {
  std::string text;
  for (char c : value) text += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return text;
}

// One install of the program with its folders, and its runs.
class OrvidaInstall {
 public:
  OrvidaInstall() {
    for (const char* folder : {"home/config", "run", "tmp", "install", "appdata/Quelltar", "desktop"})
      fs::create_directories(dir_.Posix(folder));
    fs::permissions(dir_.Posix("run"), fs::perms::owner_all, fs::perm_options::replace);
    const std::string built = testsupport::OwnProgramFolder();
    // A second name of the built program, not a copy of its 200 MB: every
    // test's install would write it again and read it again at each start.
    // The program knows its install by the name it was started under.
    std::error_code linked;
    fs::create_hard_link(built + "/ORVIDA5", Program(), linked);
    if (linked) fs::copy_file(built + "/ORVIDA5", Program());
    fs::create_directory_symlink(built + "/exiftool", dir_.Posix("install/exiftool"));
    fs::create_directory_symlink(built + "/plugins", dir_.Posix("install/plugins"));
    fs::copy(built + "/../share/Quelltar/Orvida5", Shared(),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }

  // ---- what a test reads and writes of the install
  std::string Program() const { return dir_.Posix("install/ORVIDA5"); }
  std::string Shared(const std::string& below = "") const {
    return dir_.Posix("appdata/Quelltar/Orvida5" + (below.empty() ? "" : "/" + below));
  }
  std::string SharedWin(const std::u16string& below) const {
    return plat::ToUtf8(dir_.Win(u"appdata\\Quelltar\\Orvida5\\" + below));
  }
  // A path below the shared folder as the log shows it: its POSIX form.
  std::string SharedShown(const std::string& below) const { return dir_.Posix("appdata/Quelltar/Orvida5/") + below; }
  std::string Personal() const { return dir_.Posix("home/config/Quelltar/Orvida5"); }
  // The settings database, in the per-user folder.
  std::string SettingsDatabase() const { return Personal() + "/orvida5.vxs"; }
  std::string SettingsDatabaseWin() const { return plat::ToUtf8(dir_.Win(u"home\\config\\Quelltar\\Orvida5\\orvida5.vxs")); }
  // The same, its folder made, for a database a test writes before the program first runs.
  std::string SettingsDatabaseMadeWin() const {
    fs::create_directories(Personal());
    return SettingsDatabaseWin();
  }
  std::string ProfilePath() const { return dir_.Posix("home/config/orvida/orvida5.ini"); }
  std::string Profile() const { return StartupTestsFile(ProfilePath()); }
  // The profile's "Settings" entries given, as the profile stores them.
  void WriteProfile(const std::vector<std::pair<std::string, std::string>>& settings) const {
    std::string text = "[Settings]\n";
    for (const auto& [entry, value] : settings) text += entry + "=" + StartupTestsProfileValue(value) + "\n";
    fs::create_directories(dir_.Posix("home/config/orvida"));
    dir_.Write("home/config/orvida/orvida5.ini", text);
  }
  // The profile and log as a session of this version that did not end
  // leaves them: SessionTracker 1 and that session's log. False when the
  // profile holds no ended session.
  bool LeaveSessionUnended() const {
    std::string profile = Profile();
    const size_t tracker = profile.find("SessionTracker=0");
    if (tracker == std::string::npos) return false;
    profile[tracker + std::string("SessionTracker=").size()] = '1';
    dir_.Write("home/config/orvida/orvida5.ini", profile);
    std::ofstream(LogPath()) << "the log of the session that did not end";
    return true;
  }
  std::string TempFolder() const { return dir_.Posix("tmp/orvida-" + std::to_string(::geteuid())); }
  std::string LogPath() const { return TempFolder() + "/Orvida5_LOG.TXT"; }
  // The program on the test's X server (display_): its window map and the
  // pointer's clicks, kept in a folder of their own.
  testsupport::DesktopProgram Desktop() const { return testsupport::DesktopProgram(display_, dir_.Posix("desktop")); }
  std::vector<testsupport::MappedWindow> WindowMap() const { return Desktop().Map(); }
  // The first shown window of the class (and text, unless null), or nothing.
  std::optional<testsupport::MappedWindow> MappedWindowOf(const std::string& className, const char* text = nullptr) const {
    return testsupport::MappedWindowOf(WindowMap(), className, text);
  }
  // The shown message box or dialog of its own: a dialog pane inside the
  // frame's panes has the same class.
  std::optional<testsupport::MappedWindow> MappedBox() const {
    for (const testsupport::MappedWindow& w : WindowMap())
      if (w.className == "#32770" && w.topLevel) return w;
    return std::nullopt;
  }
  std::string Log() const { return testsupport::LogFileAsUtf8(LogPath()); }
  // The whole program's start under the sanitizers, beside other tests on
  // two processors, has taken over a minute: this only bounds a hang.
  static constexpr std::chrono::minutes kStartLimit{5};

  bool WaitForLog(const std::string& text) const {
    return testsupport::Eventually([&] { return Log().find(text) != std::string::npos; }, kStartLimit);
  }

  std::vector<std::string> Environment(const std::string& answers) const {
    std::vector<std::string> env = testsupport::ProgramChild::IsolatedEnvironment(
        dir_.Posix("home"), dir_.Posix("appdata"), dir_.Posix("run"), dir_.Posix("tmp"), answers);
    // The C locale of a fresh machine, whatever the test's own: what the
    // program shows never depends on it (a test gives another as an entry).
    std::erase_if(env, [](const std::string& entry) {
      return entry.rfind("LC_", 0) == 0 || entry.rfind("LANG=", 0) == 0 || entry.rfind("LANGUAGE=", 0) == 0;
    });
    env.push_back("LANG=C.UTF-8");
    // On an X server: its display, with the window map.
    if (platform_ == "xcb") env = Desktop().Environment(std::move(env));
    // An added entry takes the place of the one of its name (PATH).
    for (const std::string& extra : extraEnvironment_) {
      const std::string name = extra.substr(0, extra.find('=') + 1);
      std::erase_if(env, [&](const std::string& entry) { return entry.rfind(name, 0) == 0; });
      env.push_back(extra);
    }
    return env;
  }
  // The user's class registry as the built program's "/RegServer" writes
  // it, made once for the test process: an install starts registered as
  // scripts/desktop leaves it (registered_), so no start says the object
  // library is missing.
  static const std::string& RegisteredClasses() {
    static const std::string classes = [] {
      testsupport::TestFolder folder;
      for (const char* below : {"home/config", "run", "tmp"}) fs::create_directories(folder.Posix(below));
      fs::permissions(folder.Posix("run"), fs::perms::owner_all, fs::perm_options::replace);
      testsupport::ProgramChild child(
          {testsupport::OwnProgramFolder() + "/ORVIDA5", "/RegServer"},
          testsupport::ProgramChild::IsolatedEnvironment(folder.Posix("home"), folder.Posix("appdata"),
                                                         folder.Posix("run"), folder.Posix("tmp"), ""),
          folder.Posix("err.txt"));
      EXPECT_EQ(child.Wait(), 0) << child.Err();
      return testsupport::FileBytes(folder.Posix("home/data/orvida/classes.reg"));
    }();
    return classes;
  }
  std::string ClassRegistryPath() const { return dir_.Posix("home/data/orvida/classes.reg"); }

  std::unique_ptr<testsupport::ProgramChild> Start(const std::string& answers = "") {
    // A start without a profile is the user's first, whose assistant asks
    // on the frame; starts that test something else begin as later ones.
    if (!firstRun_ && !fs::exists(ProfilePath())) WriteProfile({{"FirstRun", "0"}});
    if (registered_ && !fs::exists(ClassRegistryPath())) {
      fs::create_directories(dir_.Posix("home/data/orvida"));
      std::ofstream(ClassRegistryPath(), std::ios::binary) << RegisteredClasses();
    }
    std::vector<std::string> argv{Program()};
    argv.insert(argv.end(), arguments_.begin(), arguments_.end());
    std::vector<std::string> env = Environment(answers);
    if (answerLanguageChooser_ && LanguageChooserAsks()) {
      // OK on the preselected language, before the dialogs the test answers.
      const std::string name = "ORVIDA_DIALOG_ANSWERS=";
      auto given = std::find_if(env.begin(), env.end(), [&](const std::string& e) { return e.rfind(name, 0) == 0; });
      if (given == env.end())
        env.push_back(name + "1");
      else
        *given = name + "1," + given->substr(name.size());
    }
    auto child = std::make_unique<testsupport::ProgramChild>(argv, env,
                                                             dir_.Posix("err-" + std::to_string(++runs_) + ".txt"));
    EXPECT_TRUE(child->Started());
    return child;
  }
  // The shared resource file marks this language alone as the one the
  // start-up chooser preselects (and so takes at its OK).
  void PreselectLanguage(const std::string& code) const {
    const std::string path = Shared("resources/orvida5res.xml");
    std::string resources = StartupTestsFile(path);
    const size_t begin = resources.find("<supported_languages>"), end = resources.find("</supported_languages>");
    ASSERT_TRUE(begin != std::string::npos && end != std::string::npos) << path;
    std::string languages = resources.substr(begin, end - begin);
    for (size_t at; (at = languages.find(" default=\"true\"")) != std::string::npos;)
      languages.erase(at, std::string(" default=\"true\"").size());
    const std::string entry = "<language><code>" + code + "</code>";
    const size_t at = languages.find(entry);
    ASSERT_NE(at, std::string::npos) << code;
    languages.replace(at, entry.size(), "<language default=\"true\"><code>" + code + "</code>");
    resources.replace(begin, end - begin, languages);
    // A file of its own, never written through a link into the build.
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << resources;
  }
  // Whether the next start asks for the language: at a first run (the
  // profile's FirstRun not 0) and while the settings hold none for the user
  // (or the alias the user has).
  bool LanguageChooserAsks() const {
    const std::optional<std::string> firstRun = StartupTestsEntry(Profile(), "FirstRun");
    if (!firstRun || *firstRun != "0" || !fs::exists(SettingsDatabase())) return true;
    VXSettingsStore store;
    if (!store.Open(plat::FromUtf8(SettingsDatabaseWin()).c_str(), false, u"settings", false)) return true;
    // The settings are the alias's where this machine's user has one.
    CString user = VXSettingsStore::GetWindowsUserName(), alias, language;
    if (store.Get(u"app.settings.user.alias", alias, u"", VXSettingsStore::GetMachineName(), user) &&
        !alias.IsEmpty())
      user = alias;
    store.Get(u"app.rm.language", language, u"", VXSettingsStore::GetMachineName(), user);
    store.Close();
    return language.IsEmpty();
  }
  // A start that must come up: once the frame shows, it is asked to end as
  // the session's end asks (its frame closed); the exit code.
  int RunUntilShownAndClose(const std::string& answers = "", std::string* err = nullptr) {
    auto child = Start(answers);
    EXPECT_TRUE(WaitForLog(kStartupTestsShown)) << child->Err() << Log();
    child->Signal(SIGTERM);
    const int code = child->Wait();
    if (err) *err = child->Err();
    return code;
  }

  testsupport::TestFolder dir_;
  std::string platform_ = "offscreen";
  std::string display_;
  // The program's arguments after its name, and entries added to (or
  // replacing) its environment.
  std::vector<std::string> arguments_;
  std::vector<std::string> extraEnvironment_;
  int runs_ = 0;
  // Starts without a profile are first runs (the first-run assistant shows).
  bool firstRun_ = false;
  // The start-up language chooser, when it asks, is answered with OK on the
  // language it preselects; false: the test's own answers meet it.
  bool answerLanguageChooser_ = true;
  // Starts with the program's classes and object library registered.
  bool registered_ = true;
};

class OrvidaStartup : public ::testing::Test, public OrvidaInstall {};

}  // namespace apptest
