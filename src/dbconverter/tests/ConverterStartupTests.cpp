// RKDBConverter5, the real program built beside this test, copied into an
// install folder of the test's with the build's plug-ins and tool link (or
// an empty plug-in folder), run as a child with its own HOME, profile,
// application-data folder (XDG_DATA_DIRS), runtime folder and temporary
// folder; its message boxes and its main dialog (with Close) are answered
// through the window layer's answers for started programs:
// - the application-data folder missing: the error box with the folder,
//   nothing logged or made;
// - a settings database that cannot be opened: the log's error with the
//   path and the box; an empty plug-in folder: the plug-in manager's error
//   and no box; the developer mode (its plug-in folder) only for "DevPC" 1;
// - a successful start-up: title, version 5.8.3, "Settings loaded", the
//   default settings database for an empty "SettingsDBFileName", the main
//   dialog shown until Close, and the shutdown lines;
// - the protocol file made anew at every start once the application-data
//   folder is known, also when a later step stops start-up, and closed
//   with its last line;
// - the log of the run before is kept as ".tx_", an older one replaced;
// - a second process holding the running-instance mutex makes the
//   converter ask until Cancel, and nothing starts; killed, it frees the
//   name; the converter holds the name while it runs and frees it when
//   killed;
// - on a desktop (an X server with its window manager) the main dialog
//   opens in the middle of the screen in the dialog colour, a click on the
//   cache check box toggles it as the space bar does, and a click on Close
//   ends the converter with exit code 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sq/VXSettingsStore.h"
#include "testsupport/DesktopProgram.h"
#include "testsupport/Eventually.h"
#include "testsupport/NamedMutexHolder.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/NoDisplayRuns.h"
#include "testsupport/TestFolder.h"
#include "testsupport/LogFile.h"
#include "testsupport/Utf16File.h"
#include "testsupport/XvfbServer.h"
#include "win32/Sync.h"
#include "win32/TextConv.h"
#include "win32/WinError.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kStartupTestsMutex = "OrvidaIsRunningMutx5";
// The answers a box takes: OK and Cancel.
constexpr const char* kStartupTestsOk = "1";
// The main dialog, answered with Close.
constexpr const char* kStartupTestsDialogClosed = "Dialog [Orvida 5 Database Converter] -> 2";

// What CreateMutexW of the name says in the session: ERROR_SUCCESS when it
// was new, ERROR_ALREADY_EXISTS when a process holds it. The probe's own
// handle goes with it.
DWORD StartupTestsProbeMutex(const std::string& runtimeDir, const char* name) {
  const pid_t probe = ::fork();
  if (probe == 0) {
    ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    HANDLE h = ::CreateMutexW(nullptr, FALSE, plat::FromUtf8(name).c_str());
    _exit(!h ? 9 : ::GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0);
  }
  int status = 0;
  if (probe < 0 || ::waitpid(probe, &status, 0) != probe || !WIFEXITED(status)) return ERROR_GEN_FAILURE;
  switch (WEXITSTATUS(status)) {
    case 0:
      return ERROR_SUCCESS;
    case 1:
      return ERROR_ALREADY_EXISTS;
    default:
      return ERROR_GEN_FAILURE;
  }
}

class ConverterStartup : public ::testing::Test {
 protected:
  enum class PlugIns { Built, Empty };

  void SetUp() override {
    // The system's data folder exists; the main program's folder in it only once it has run.
    for (const char* folder : {"home/config/orvida", "run", "tmp", "install", "appdata"})
      fs::create_directories(dir_.Posix(folder));
    fs::permissions(dir_.Posix("run"), fs::perms::owner_all, fs::perm_options::replace);
    fs::copy_file(testsupport::OwnProgramFolder() + "/RKDBConverter5", Program());
    fs::create_directory_symlink(testsupport::OwnProgramFolder() + "/exiftool", dir_.Posix("install/exiftool"));
  }

  std::string Program() const { return dir_.Posix("install/RKDBConverter5"); }
  void Install(PlugIns plugIns) const {
    if (plugIns == PlugIns::Built)
      fs::create_directory_symlink(testsupport::OwnProgramFolder() + "/plugins", dir_.Posix("install/plugins"));
    else
      fs::create_directories(dir_.Posix("install/plugins"));
  }
  // The main program's application-data folder and its config folder.
  void MakeAppData() const { fs::create_directories(dir_.Posix("appdata/Quelltar/Orvida5/config")); }
  std::u16string AppDataWin() const { return dir_.Win(u"appdata\\Quelltar\\Orvida5\\"); }
  // The main program's profile with the Settings entries given, each
  // written as the profile stores values (backslashes doubled).
  void WriteProfile(const std::vector<std::pair<std::string, std::string>>& settings) const {
    std::string text = "[Settings]\n";
    for (const auto& [entry, value] : settings) {
      text += entry + "=";
      for (char c : value) text += c == '\\' ? std::string("\\\\") : std::string(1, c);
      text += "\n";
    }
    dir_.Write("home/config/orvida/orvida5.ini", text);
  }
  std::string TempFolder() const { return dir_.Posix("tmp/orvida-" + std::to_string(::geteuid())); }
  std::string LogPath() const { return TempFolder() + "/OrvidaDBConverterLog.txt"; }
  std::string Log() const { return testsupport::LogFileAsUtf8(LogPath()); }
  std::string ProtocolPath() const { return TempFolder() + "/OrvidaDBConverter.txt"; }
  std::string RuntimeDir() const { return dir_.Posix("run"); }

  std::vector<std::string> Environment(const std::string& answers) const {
    std::vector<std::string> env = testsupport::ProgramChild::IsolatedEnvironment(
        dir_.Posix("home"), dir_.Posix("appdata"), RuntimeDir(), dir_.Posix("tmp"), answers);
    env.push_back("ORVIDA_DIALOG_ANSWERS=2");
    return env;
  }

  std::unique_ptr<testsupport::ProgramChild> Start(const std::string& answers) {
    auto child = std::make_unique<testsupport::ProgramChild>(std::vector<std::string>{Program()}, Environment(answers),
                                                             dir_.Posix("err-" + std::to_string(++runs_) + ".txt"));
    EXPECT_TRUE(child->Started());
    return child;
  }
  // Runs to its end; its standard error.
  std::string Run(const std::string& answers, int* exitCode = nullptr) {
    std::unique_ptr<testsupport::ProgramChild> child = Start(answers);
    const int code = child->Wait();
    if (exitCode) *exitCode = code;
    EXPECT_NE(code, -1) << "the converter did not end";
    return child->Err();
  }

  testsupport::TestFolder dir_;
  int runs_ = 0;
};

}  // namespace

TEST_F(ConverterStartup, WithoutTheApplicationDataFolderItShowsTheBoxAndStartsNothing) {
  Install(PlugIns::Built);
  int code = -1;
  const std::string err = Run(kStartupTestsOk, &code);
  EXPECT_EQ(code, 0) << err;
  EXPECT_NE(err.find("MessageBox [RKDBConverter5]: Cannot find the folder " + plat::ToUtf8(AppDataWin()) +
                     ".\r\nPlease run Orvida 5 at least once before running the converter. -> 1"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("MessageBox", err.find("MessageBox") + 1), std::string::npos) << "one box only: " << err;
  // Nothing else started: no log, no settings database.
  EXPECT_FALSE(fs::exists(LogPath()));
  EXPECT_FALSE(fs::exists(ProtocolPath()));
  EXPECT_FALSE(fs::exists(dir_.Posix("appdata/Quelltar")));
}

TEST_F(ConverterStartup, ASettingsDatabaseThatCannotBeOpenedIsLoggedAndShown) {
  Install(PlugIns::Built);
  MakeAppData();
  const std::u16string settings = dir_.Win(u"no such folder\\orvida5.pts");
  WriteProfile({{"SettingsDBFileName", plat::ToUtf8(settings)}});
  const std::string err = Run(kStartupTestsOk);
  const std::string log = Log();
  // The log shows the path in its POSIX form.
  EXPECT_NE(log.find("Failed to load PTS file from " + dir_.Posix("no such folder/orvida5.pts")), std::string::npos)
      << log;
  EXPECT_NE(err.find("Cannot access Settings Database at " + plat::ToUtf8(settings) + ". -> 1"), std::string::npos)
      << err;
  EXPECT_EQ(log.find("Settings loaded"), std::string::npos) << log;
  EXPECT_NE(log.find("  Shutting down plug-in manager"), std::string::npos) << log;
  EXPECT_NE(log.find("Logfile closed."), std::string::npos) << log;
}

TEST_F(ConverterStartup, APlugInFolderWithoutConfigurationEndsWithoutABox) {
  Install(PlugIns::Empty);
  MakeAppData();
  const std::string err = Run(kStartupTestsOk);
  EXPECT_EQ(err.find("MessageBox"), std::string::npos) << err;
  const std::string log = Log();
  EXPECT_NE(log.find("Settings loaded"), std::string::npos) << log;
  EXPECT_NE(log.find("Error while parsing the plug-in configuration file: "), std::string::npos) << log;
  EXPECT_NE(log.find("Logfile closed."), std::string::npos) << log;
}

// Developer mode is "DevPC" 1 only: it takes the plug-ins from the
// development folder beside the program.
TEST_F(ConverterStartup, ASuccessfulStartUpLogsItsLinesAndDeveloperModeIsOneOnly) {
  Install(PlugIns::Built);
  MakeAppData();
  // As the log shows them: in their POSIX form.
  const std::string program = dir_.Posix("install/RKDBConverter5");
  const std::string devPlugIns = dir_.Posix("install/dev/plugins/");
  struct Case {
    const char* devPc;  // null: no entry
    bool developer;
  };
  for (const Case& c : {Case{nullptr, false}, Case{"2", false}, Case{"1", true}}) {
    SCOPED_TRACE(c.devPc ? c.devPc : "(none)");
    std::vector<std::pair<std::string, std::string>> profile = {{"SettingsDBFileName", ""}};
    if (c.devPc) profile.emplace_back("DevPC", c.devPc);
    WriteProfile(profile);
    const std::string err = Run("");
    EXPECT_EQ(err.find("MessageBox"), std::string::npos) << err;
    EXPECT_NE(err.find(kStartupTestsDialogClosed), std::string::npos) << err;
    const std::string log = Log();
    EXPECT_NE(log.find("Orvida 5 Database Converter"), std::string::npos) << log;
    EXPECT_NE(log.find("  [" + program + "], version info: 5.8.3"), std::string::npos) << log;
    EXPECT_NE(log.find("Settings loaded"), std::string::npos) << log;
    EXPECT_EQ(log.find("Loading plug-ins from folder '" + devPlugIns + "'") != std::string::npos, c.developer) << log;
    const size_t shutdown = log.find("  Shutting down plug-in manager");
    EXPECT_NE(shutdown, std::string::npos) << log;
    EXPECT_NE(log.find("Logfile closed.", shutdown == std::string::npos ? 0 : shutdown), std::string::npos) << log;
  }
  // "SettingsDBFileName" present but empty: the config folder's settings database.
  EXPECT_TRUE(fs::is_regular_file(dir_.Posix("appdata/Quelltar/Orvida5/config/orvida5.pts")));
}

TEST_F(ConverterStartup, TheLogOfTheRunBeforeIsKeptAndAnOlderOneReplaced) {
  Install(PlugIns::Empty);
  MakeAppData();
  fs::create_directories(TempFolder());
  std::ofstream(TempFolder() + "/OrvidaDBConverterLog.tx_") << "the oldest";
  Run("");
  const std::string first = Log();
  ASSERT_NE(first.find("Logfile closed."), std::string::npos) << first;
  Run("");
  EXPECT_EQ(testsupport::LogFileAsUtf8(TempFolder() + "/OrvidaDBConverterLog.tx_"), first);
  EXPECT_NE(Log().find("Logfile closed."), std::string::npos);
  std::vector<std::string> logs;
  for (const auto& entry : fs::directory_iterator(TempFolder()))
    if (entry.path().filename().string().rfind("OrvidaDBConverterLog", 0) == 0)
      logs.push_back(entry.path().filename().string());
  std::sort(logs.begin(), logs.end());
  EXPECT_EQ(logs, (std::vector<std::string>{"OrvidaDBConverterLog.tx_", "OrvidaDBConverterLog.txt"}));
}

TEST_F(ConverterStartup, WhileAnotherProcessHoldsTheMutexItAsksUntilCancelled) {
  Install(PlugIns::Built);
  MakeAppData();
  testsupport::NamedMutexHolder mainProgram(RuntimeDir(), kStartupTestsMutex);
  ASSERT_TRUE(mainProgram.Holding());
  // OK while the main program still runs asks again; Cancel stops.
  const std::string err = Run("1,2");
  const std::string question =
      "The Database Converter has detected that Orvida 5 is currently running.\r\n\r\nPlease close Orvida 5 now via "
      "the Database > Exit menu and then click OK in this dialog to continue.";
  const size_t first = err.find(question + " -> 1");
  EXPECT_NE(first, std::string::npos) << err;
  EXPECT_NE(err.find(question + " -> 2", first == std::string::npos ? 0 : first), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(LogPath())) << "nothing is logged before the log opens";

  // The main program killed outright: the name is free and start-up goes on.
  mainProgram.Kill();
  const std::string after = Run("");
  EXPECT_EQ(after.find("MessageBox"), std::string::npos) << after;
  EXPECT_NE(Log().find("Logfile closed."), std::string::npos);
}

// The converter waits at the settings database's box, long after its check:
// the name is taken all that time, and free once the converter is killed.
TEST_F(ConverterStartup, TheConverterHoldsTheMutexWhileItRunsAndFreesItWhenKilled) {
  Install(PlugIns::Built);
  MakeAppData();
  WriteProfile({{"SettingsDBFileName", plat::ToUtf8(dir_.Win(u"no such folder\\orvida5.pts"))}});
  std::unique_ptr<testsupport::ProgramChild> converter = Start("");
  ASSERT_TRUE(
      testsupport::Eventually([&] { return Log().find("Failed to load PTS file from ") != std::string::npos; }));
  EXPECT_EQ(StartupTestsProbeMutex(RuntimeDir(), kStartupTestsMutex), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Another session has the name for itself.
  EXPECT_EQ(StartupTestsProbeMutex(dir_.Posix("home"), kStartupTestsMutex), static_cast<DWORD>(ERROR_SUCCESS));
  converter->Signal(SIGKILL);
  EXPECT_EQ(converter->Wait(), 128 + SIGKILL);
  // A child the converter was starting at that moment shares its open
  // descriptions until it runs its program, so the name is free once that
  // child has (within moments), not necessarily at the converter's end.
  EXPECT_TRUE(testsupport::Eventually([&] {
    return StartupTestsProbeMutex(RuntimeDir(), kStartupTestsMutex) == static_cast<DWORD>(ERROR_SUCCESS);
  }));
}

// The dialog is made once the application-data folder is known: its
// protocol file is new at every start, whether start-up then shows the
// dialog or stops at the settings database.
TEST_F(ConverterStartup, EveryStartMakesAFreshProtocolFileAndClosesIt) {
  Install(PlugIns::Built);
  MakeAppData();
  const std::string opening = "Orvida Database Converter started.\r\nVersion 5.8.3\r\n";
  const std::string closing = "Orvida database converter closed.\r\n";
  struct Case {
    const char* what;
    bool settingsReadable;
    bool dialogShown;
  };
  for (const Case& c : {Case{"dialog shown", true, true}, Case{"settings unreadable", false, false},
                        Case{"shown again", true, true}}) {
    SCOPED_TRACE(c.what);
    WriteProfile({{"SettingsDBFileName", c.settingsReadable ? "" : plat::ToUtf8(dir_.Win(u"no such\\orvida5.pts"))}});
    const std::string err = Run(c.settingsReadable ? "" : kStartupTestsOk);
    EXPECT_EQ(err.find(kStartupTestsDialogClosed) != std::string::npos, c.dialogShown) << err;
    const std::string protocol = testsupport::Utf16FileAsUtf8(ProtocolPath());
    EXPECT_EQ(protocol, opening + closing);
    std::ifstream in(ProtocolPath(), std::ios::binary);
    char mark[2] = {};
    in.read(mark, 2);
    EXPECT_EQ(std::string(mark, 2), "\xFF\xFE");
  }
}

TEST_F(ConverterStartup, OnTheDesktopAClickTogglesTheCacheBoxAndCloseEndsIt) {
  testsupport::XvfbServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb or its window manager did not start";
  Install(PlugIns::Built);
  MakeAppData();
  WriteProfile({{"SettingsDBFileName", ""}});
  testsupport::DesktopProgram desktop(server.Display(), dir_.Posix().string());
  // No scripted answer: the dialog stays until a click ends it.
  testsupport::ProgramChild converter({Program()},
                                      desktop.Environment(testsupport::ProgramChild::IsolatedEnvironment(
                                          dir_.Posix("home"), dir_.Posix("appdata"), RuntimeDir(), dir_.Posix("tmp"), "")),
                                      dir_.Posix("err-desktop.txt"));
  ASSERT_TRUE(converter.Started());
  std::string fault;
  const std::optional<testsupport::MappedWindow> dialog = desktop.AwaitShownDialog("Orvida 5 Database Converter", &fault);
  EXPECT_EQ(fault, "") << converter.Err();
  ASSERT_TRUE(dialog);

  constexpr const char* kBox = "Convert off-line c&ache files contained in this folder:";
  const std::optional<testsupport::MappedWindow> box = desktop.AwaitWindow("BUTTON", kBox);
  ASSERT_TRUE(box) << converter.Err();
  ASSERT_EQ(box->checked, 0) << "the cache option starts unchecked";
  ASSERT_TRUE(desktop.Click(*box));
  // The pointer moves on over the dialog's face, as a hand does: the
  // converter brings its controls up to date as its next message comes
  // (the cache folder's field follows the box), and the map is rewritten
  // with that change; a check box's own change does not rewrite it.
  ASSERT_TRUE(desktop.MoveTo(dialog->x + 3, dialog->y + dialog->height - 4));
  EXPECT_EQ(desktop.AwaitWindow("BUTTON", kBox, [](const testsupport::MappedWindow& w) { return w.checked == 1; })
                ->checked,
            1)
      << "clicked at " << box->CentreX() << "," << box->CentreY() << " on the box at " << box->x << "," << box->y
      << " of " << box->width << " x " << box->height;

  const std::optional<testsupport::MappedWindow> close = desktop.AwaitWindow("BUTTON", "C&lose");
  ASSERT_TRUE(close) << converter.Err();
  ASSERT_TRUE(desktop.Click(*close));
  EXPECT_EQ(converter.Wait(), 0) << converter.Err();
  EXPECT_NE(Log().find("Logfile closed."), std::string::npos) << Log();
  // The dialog kept what the click set as it closed.
  VXSettingsStore store;
  ASSERT_TRUE(store.Open((AppDataWin() + u"config\\orvida5.pts").c_str(), false, u"settings", false));
  EXPECT_TRUE(store.GetBoolU(u"rkdbconverter.cache.on", false));
  store.Close();
}

// Started where no display can be opened, it says so in one line and ends with an error code.
TEST_F(ConverterStartup, WithoutADisplayItSaysSoInOneLineAndEnds) {
  for (const testsupport::NoDisplayRun& run : testsupport::RunWithoutADisplay({Program()}, Environment(""), dir_.Posix("")))
    EXPECT_EQ(testsupport::NoDisplayFault(run, "RKDBConverter5"), "");
}
