// ORVIDA5, the real program built beside this test, copied into an install
// folder of the test's with the build's plug-ins and metadata-tool link,
// its shared folder a copy of the build's, run as a child on the GUI's
// offscreen platform with its own HOME, XDG folders, runtime and temporary
// folders; its message boxes are answered through the window layer's
// answers for started programs, which also say their texts:
// - a first start asks for the language before anything else (the one the
//   resource file preselects taken, German, which the program then speaks),
//   makes the per-user and the shared folders, the settings
//   database "orvida5.vxs" in the per-user folder with its path in
//   the profile, keeps SessionTracker 1 while it runs, lists every folder
//   with its label in the log, shows the frame, and ends with exit code 0
//   when asked to end (its frame closed), SessionTracker 0 again;
// - one table of failing starts, each with its message and what it leaves:
//   a second instance, a read-only settings database, VXSCritical = 1 (the
//   next start succeeds), the resource file removed, the plug-in folder
//   not to be had, the plug-in configuration damaged, the presets and
//   scripts folders removed (both in one message, and the start goes on),
//   a screen of 16 bits a pixel;
// - on an X screen the frame shows with none of the web engine's libraries
//   mapped (the browser view is linked, its engine opens with a page);
// - a changed LastVersion and an alias of this machine's user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sq/VXSettingsStore.h"
#include "src/app/tests/OrvidaInstall.h"
#include "testsupport/Eventually.h"
#include "testsupport/NamedMutexHolder.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/MappedLibraries.h"
#include "testsupport/NoDisplayRuns.h"
#include "testsupport/TestFolder.h"
#include "testsupport/Utf16File.h"
#include "testsupport/XvfbServer.h"
#include "win32/OleDateTime.h"
#include "win32/TextConv.h"

namespace {

namespace fs = std::filesystem;
using namespace apptest;

}  // namespace

TEST_F(OrvidaStartup, AFirstStartMakesItsFoldersAndSettingsAndEndsWhenItsFrameCloses) {
  fs::remove_all(Shared("config"));
  firstRun_ = true;
  // The language chooser comes first, German preselected in the resource
  // file, and takes OK; the program then speaks German.
  PreselectLanguage("de");
  answerLanguageChooser_ = false;
  extraEnvironment_.push_back("ORVIDA_DIALOG_ANSWERS=1");
  // The first-run assistant asks on the frame; "just look around".
  auto child = Start("1004");
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << child->Err() << Log();
  EXPECT_EQ(StartupTestsEntry(Profile(), "SessionTracker"), "1") << Profile();
  EXPECT_EQ(StartupTestsEntry(Profile(), "SettingsDBFileName"),
            StartupTestsProfileValue(SettingsDatabaseWin()))
      << Profile();
  EXPECT_TRUE(fs::is_regular_file(SettingsDatabase()));
  for (const std::string& folder : {Personal(), Personal() + "/annotations", Shared("config"), Shared("resources"),
                                    Shared("plugins")})
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
  const std::string log = Log();
  // The log shows paths in their POSIX form.
  const std::string personal = dir_.Posix("home/config/Quelltar/Orvida5/");
  const std::vector<std::string> lines = {
      "List of folders used by Orvida",
      "    Personal Folder: " + personal,
      "    User Documents Folder: ",
      "    Common Images Folder: ",
      "    Common AppData Folder: " + SharedShown(""),
      "    Common Config Folder: " + SharedShown("config/"),
      "    Common Resource Folder: " + SharedShown("resources/"),
      "    Common Presets Folder: " + SharedShown("Presets/"),
      "    Common Geo Folder: " + SharedShown("geo/"),
      "    PlugIn Folder: " + SharedShown("plugins/"),
      "    HTML Template Folder: " + SharedShown("apppanel/"),
      "    Script Folder: " + SharedShown("Scripts/"),
  };
  size_t at = 0;
  for (const std::string& line : lines) {
    at = log.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << "\n" << log;
    if (at == std::string::npos) at = 0;
  }
  EXPECT_NE(log.find("Creating personal folder for user at '" + personal + "'"), std::string::npos) << log;
  // The undo stack is made with its limit of ten tasks.
  EXPECT_NE(log.find("Done, with 10 max. tasks", log.find("Starting Task Manager")), std::string::npos) << log;

  child->Signal(SIGTERM);
  EXPECT_EQ(child->Wait(), 0) << child->Err();
  const std::string err = child->Err();
  EXPECT_NE(err.find("-> 1004"), std::string::npos) << "the first-run assistant was answered\n" << err;
  EXPECT_NE(err.find("Dialog [Orvida] -> 1"), std::string::npos) << "the language chooser was answered\n" << err;
  EXPECT_NE(err.find("Willkommen bei Orvida"), std::string::npos) << "the assistant speaks German\n" << err;
  {
    VXSettingsStore store;
    ASSERT_TRUE(store.Open(plat::FromUtf8(SettingsDatabaseWin()).c_str(), false, u"settings", false));
    CString language;
    store.Get(u"app.rm.language", language, u"", VXSettingsStore::GetMachineName(),
              VXSettingsStore::GetWindowsUserName());
    EXPECT_EQ(std::u16string(language.GetString()), u"de");
    store.Close();
  }
  EXPECT_EQ(err.find("MessageBox"), err.rfind("MessageBox")) << "nothing else asked\n" << err;
  EXPECT_EQ(StartupTestsEntry(Profile(), "SessionTracker"), "0") << Profile();
  EXPECT_EQ(StartupTestsEntry(Profile(), "FirstRun"), "0") << Profile();
  EXPECT_EQ(StartupTestsEntry(Profile(), "LastVersion"), "5.8.3") << Profile();
  EXPECT_NE(Log().find(kStartupTestsClosed), std::string::npos) << Log();
  EXPECT_NE(Log().find("TaskManager Stats: 0 entries, 0 KB memory usage"), std::string::npos) << Log();
}

TEST_F(OrvidaStartup, EveryFailingStartSaysWhyAndLeavesWhatItMust) {
  struct Case {
    const char* name;
    std::function<void(OrvidaInstall&)> prepare;
    // The texts the message boxes say, in this order.
    std::function<std::vector<std::string>(OrvidaInstall&)> messages;
    std::function<std::vector<std::string>(OrvidaInstall&)> logged;
    // The start goes on after the message.
    bool continues;
    std::function<void(OrvidaInstall&)> after;
  };
  std::unique_ptr<testsupport::NamedMutexHolder> firstInstance;
  std::unique_ptr<testsupport::XvfbServer> server;
  const std::string firstLog = "the first instance's log";
  const std::vector<Case> cases = {
      {"a second instance",
       [&](OrvidaInstall& t) {
         firstInstance = std::make_unique<testsupport::NamedMutexHolder>(t.dir_.Posix("run"), "OrvidaIsRunningMutx5");
         ASSERT_TRUE(firstInstance->Holding());
         fs::create_directories(t.TempFolder());
         std::ofstream(t.LogPath()) << firstLog;
         t.WriteProfile({{"Other", "kept"}});
       },
       [](OrvidaInstall&) {
         return std::vector<std::string>{
             "Another instance of Orvida is already running. You cannot run Orvida more than once on one computer! "
             "-> 1"};
       },
       [](OrvidaInstall&) { return std::vector<std::string>{}; }, false,
       [&](OrvidaInstall& t) {
         EXPECT_EQ(StartupTestsFile(t.LogPath()), firstLog);
         EXPECT_EQ(t.Profile(), "[Settings]\nOther=kept\n");
         EXPECT_FALSE(fs::exists(t.SettingsDatabase()));
       }},
      {"a read-only settings database",
       [](OrvidaInstall& t) {
         VXSettingsStore store;
         ASSERT_TRUE(store.Open(plat::FromUtf8(t.SettingsDatabaseMadeWin()).c_str(), true, u"settings", true));
         store.Close();
         fs::permissions(t.SettingsDatabase(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       [](OrvidaInstall& t) {
         return std::vector<std::string>{"Orvida cannot write to its settings database\n" +
                                         t.SettingsDatabaseWin() + "\n"};
       },
       [](OrvidaInstall&) {
         return std::vector<std::string>{
             "Cannot open the settings database in writable mode or cannot create a new database.",
             "Error opening the orvida.vxs in writable mode. Check security for this file in Windows Explorer."};
       },
       false, nullptr},
      {"VXSCritical set by the session before",
       [](OrvidaInstall& t) { t.WriteProfile({{"VXSCritical", "1"}}); },
       [](OrvidaInstall& t) {
         return std::vector<std::string>{"Orvida cannot write to its settings database\n" +
                                         t.SettingsDatabaseWin() + "\n"};
       },
       [](OrvidaInstall&) {
         return std::vector<std::string>{"Critical error in settings database detected during last session."};
       },
       false,
       [](OrvidaInstall& t) {
         EXPECT_EQ(StartupTestsEntry(t.Profile(), "VXSCritical"), "0") << t.Profile();
         std::string err;
         EXPECT_EQ(t.RunUntilShownAndClose("", &err), 0) << err;
         EXPECT_EQ(err.find("MessageBox"), std::string::npos) << err;
       }},
      // Garbage over a page in the middle of the file: SQLite's check finds it.
      {"a damaged settings database",
       [](OrvidaInstall& t) {
         {
           VXSettingsStore store;
           ASSERT_TRUE(store.Open(plat::FromUtf8(t.SettingsDatabaseMadeWin()).c_str(), true, u"settings", true));
           for (int i = 0; i < 3000; ++i)
             store.Set((u"damage.key." + plat::FromUtf8(std::to_string(i))).c_str(), u"a value that fills the pages");
           store.Close();
         }
         const std::string path = t.SettingsDatabase();
         std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
         const auto size = fs::file_size(path);
         file.seekp(static_cast<std::streamoff>(size / 2 / 4096 * 4096));
         const std::string garbage(4096 * 4, '\x5a');
         file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
       },
       [](OrvidaInstall& t) {
         return std::vector<std::string>{"Orvida cannot write to its settings database\n" +
                                         t.SettingsDatabaseWin() + "\n"};
       },
       [](OrvidaInstall&) {
         return std::vector<std::string>{"Critical error in settings database found, database damaged on disk:",
                                         "Critical error in settings database detected during last session."};
       },
       false,
       nullptr},
      {"the resource file removed",
       [](OrvidaInstall& t) { fs::remove(t.Shared("resources/orvida5res.xml")); },
       [](OrvidaInstall& t) {
         return std::vector<std::string>{"Critical Error: Failed to load application resources from\n" +
                                         t.SharedWin(u"resources\\orvida5res.xml") + "\n\nMake sure this file exists"};
       },
       [](OrvidaInstall& t) {
         return std::vector<std::string>{"  Ressource Manager: Failed to load application resources from " +
                                         t.SharedShown("resources/orvida5res.xml") + ". Error: '"};
       },
       false, nullptr},
      // A file of the folder's name: the folder can neither be found nor made.
      {"the plug-in folder not to be had",
       [](OrvidaInstall& t) {
         fs::remove_all(t.Shared("plugins"));
         std::ofstream(t.Shared("plugins")) << "not a folder";
       },
       [](OrvidaInstall& t) {
         return std::vector<std::string>{"One or more standard folders of Orvida are missing or inaccessible:\n\n" +
                                         t.SharedWin(u"plugins\\") + "\n\n"};
       },
       [](OrvidaInstall&) {
         return std::vector<std::string>{"  Creating main frame", "One or more standard folders missing or inaccessible."};
       },
       false, nullptr},
      {"the plug-in configuration damaged",
       [](OrvidaInstall& t) {
         fs::remove(t.dir_.Posix("install/plugins"));
         fs::create_directories(t.dir_.Posix("install/plugins"));
         for (const char* plugIn : {"vxpiimgdef5E.rkpi", "vxpipip5E.rkpi"})
           fs::create_symlink(testsupport::OwnProgramFolder() + "/plugins/" + plugIn,
                              t.dir_.Posix("install/plugins/") + plugIn);
         std::ofstream(t.dir_.Posix("install/plugins/vxpiconfig.xml")) << "<vxpiconfig><formats><format tag=\"JPEG\"";
       },
       [](OrvidaInstall&) {
         return std::vector<std::string>{"Orvida could not start its plug-in manager."};
       },
       [](OrvidaInstall&) {
         return std::vector<std::string>{"Error while parsing the plug-in configuration file",
                                         "Error initializing the plug-in manager engine."};
       },
       false, nullptr},
      {"the presets and scripts folders removed",
       [](OrvidaInstall& t) {
         fs::remove_all(t.Shared("Presets"));
         fs::remove_all(t.Shared("Scripts"));
       },
       [](OrvidaInstall& t) {
         return std::vector<std::string>{"One or more standard folders of Orvida are missing or inaccessible:\n\n" +
                                         t.SharedWin(u"Presets\\") + "\r\n" + t.SharedWin(u"Scripts\\") + "\n\n"};
       },
       [](OrvidaInstall&) {
         return std::vector<std::string>{"One or more standard folders missing or inaccessible.", kStartupTestsShown};
       },
       true, nullptr},
      // Told once the frame shows; the program runs on without it.
      {"the object library not registered",
       [](OrvidaInstall& t) { t.registered_ = false; },
       [](OrvidaInstall&) { return std::vector<std::string>{"The Orvida object library is not registered."}; },
       [](OrvidaInstall&) {
         return std::vector<std::string>{"GetTypeInfo: Failed with 8002801d", kStartupTestsShown};
       },
       true,
       [](OrvidaInstall& t) {
         t.registered_ = true;
         fs::remove(t.LogPath());  // the next start's frame is awaited in the log
         std::string err;
         EXPECT_EQ(t.RunUntilShownAndClose("", &err), 0) << err;
         EXPECT_EQ(err.find("object library"), std::string::npos) << err;
       }},
      {"a screen of 16 bits a pixel",
       [&](OrvidaInstall& t) {
         server = std::make_unique<testsupport::XvfbServer>("640x480x16");
         ASSERT_FALSE(server->Display().empty()) << "Xvfb did not start";
         t.display_ = server->Display();
         t.platform_ = "xcb";
       },
       [](OrvidaInstall&) {
         return std::vector<std::string>{"Orvida needs a display with 32 bit color depth to operate.\n -> 1"};
       },
       [](OrvidaInstall&) { return std::vector<std::string>{}; }, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrvidaInstall t;
    c.prepare(t);
    if (HasFatalFailure()) return;
    // The first answer is for the start's own message; a start that goes on
    // and logged errors ends with the reminder of them, which 1002 passes.
    auto child = t.Start("1,1002");
    if (c.continues) {
      EXPECT_TRUE(t.WaitForLog(kStartupTestsShown)) << child->Err() << t.Log();
      // A message after the frame shows is answered before the end.
      EXPECT_TRUE(child->WaitForErr(c.messages(t).front())) << child->Err();
      child->Signal(SIGTERM);
    }
    EXPECT_EQ(child->Wait(), 0) << child->Err();
    const std::string err = child->Err();
    size_t at = 0;
    for (const std::string& message : c.messages(t)) {
      at = err.find(message, at);
      EXPECT_NE(at, std::string::npos) << message << "\n" << err;
      if (at == std::string::npos) at = 0;
    }
    const std::string log = t.Log();
    for (const std::string& line : c.logged(t)) EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    if (c.after) c.after(t);
    firstInstance.reset();
    server.reset();
  }
}

// SessionTracker still 1: the session before did not end normally.
TEST_F(OrvidaStartup, TheLogOfASessionThatDidNotEndIsKeptAndNamed) {
  WriteProfile({{"SessionTracker", "1"}});
  fs::create_directories(TempFolder());
  const std::string crashed = "the log of the session that did not end";
  std::ofstream(LogPath()) << crashed;
  std::string err;
  // The crash-recovery question is answered "start normally".
  ASSERT_EQ(RunUntilShownAndClose("1004", &err), 0) << err;
  EXPECT_EQ(StartupTestsFile(TempFolder() + "/Orvida5_LOG_BACKUP.TXT"), crashed);
  EXPECT_EQ(StartupTestsFile(TempFolder() + "/Orvida5_LOG.TX_"), crashed);
  const std::string log = Log();
  const std::string backup = dir_.Posix("tmp/orvida-" + std::to_string(::geteuid()) + "/Orvida5_LOG_BACKUP.TXT");
  EXPECT_NE(log.find("# The last Orvida session did apparently not complete normally. The log file has been saved to "
                     "this file: '" + backup + "'"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Last session did not shut-down properly."), std::string::npos) << log;
  EXPECT_EQ(StartupTestsEntry(Profile(), "SessionTracker"), "0") << Profile();
}

// After a crash the user is asked, with the kept log's path, whether to skip
// the last database, open the log, copy its path or start normally.
TEST_F(OrvidaStartup, AfterACrashTheUserChoosesHowToStart) {
  const struct Case {
    const char* answer;
    bool skipsDatabase;
  } cases[] = {{"1004", false}, {"1003", false}, {"1001", true}};  // the store keeps what 1001 writes: last
  // A crash of another version asks nothing: a first run notes this one.
  ASSERT_EQ(RunUntilShownAndClose(), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ASSERT_TRUE(LeaveSessionUnended());
    std::string err;
    ASSERT_EQ(RunUntilShownAndClose(c.answer, &err), 0) << err;
    EXPECT_NE(err.find("The last Orvida session did not end normally. -> " + std::string(c.answer)), std::string::npos)
        << err;
    const std::string log = Log();
    EXPECT_EQ(log.find("Skipping database load (crash recovery load)") != std::string::npos, c.skipsDatabase) << log;
    EXPECT_EQ(log.find("could not be put on the clipboard"), std::string::npos) << log;
    VXSettingsStore store;
    ASSERT_TRUE(store.Open(plat::FromUtf8(SettingsDatabaseWin()).c_str(), false, u"settings", false));
    store.SetUserName(VXSettingsStore::GetWindowsUserName());
    EXPECT_EQ(store.GetBoolUM(u"app.dbloaded", true), !c.skipsDatabase);
    store.Close();
  }
}

// A true-colour X screen of depth 24 has 32 bits a pixel: the program comes up there.
TEST_F(OrvidaStartup, OnATrueColourXScreenTheFrameShows) {
  testsupport::XvfbServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  display_ = server.Display();
  platform_ = "xcb";
  std::string err;
  EXPECT_EQ(RunUntilShownAndClose("", &err), 0) << err;
  EXPECT_EQ(err.find("MessageBox"), std::string::npos) << err;
}

// The program links the browser view but not the web engine: its frame comes
// up on an X screen with none of the engine's libraries mapped, and it ends
// cleanly (the sanitizer's leak check included).
TEST_F(OrvidaStartup, OnAnXScreenTheFrameShowsWithoutTheWebEngine) {
  testsupport::XvfbServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  display_ = server.Display();
  platform_ = "xcb";
  auto child = Start();
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << child->Err() << Log();
  const std::string pid = std::to_string(child->Pid());
  EXPECT_TRUE(testsupport::LibraryMapped("liborvuiweb.so", pid));
  for (const char* library : {"liborvuiwebengine.so", "libQt6WebEngineCore.so", "libQt6WebEngineWidgets.so"}) {
    SCOPED_TRACE(library);
    EXPECT_FALSE(testsupport::LibraryMapped(library, pid));
  }
  child->Signal(SIGTERM);
  EXPECT_EQ(child->Wait(), 0) << child->Err();
}

TEST_F(OrvidaStartup, AChangedVersionIsNotedAndTheMachinesAliasBecomesTheUser) {
  {
    VXSettingsStore store;
    ASSERT_TRUE(store.Open(plat::FromUtf8(SettingsDatabaseMadeWin()).c_str(), true, u"settings", true));
    ASSERT_TRUE(store.Set(u"app.settings.user.alias", u"Ann Alias", VXSettingsStore::GetMachineName(),
                          VXSettingsStore::GetWindowsUserName()));
    ASSERT_TRUE(store.Set(u"app.updready", true, nullptr, u"Ann Alias"));
    store.Close();
  }
  WriteProfile({{"LastVersion", "4.0.0"}, {"FirstRun", "0"}});
  const COleDateTime before = COleDateTime::GetCurrentTime();
  std::string err;
  ASSERT_EQ(RunUntilShownAndClose("", &err), 0) << err;
  const std::string log = Log();
  EXPECT_NE(log.find("Last version run: 4.0.0"), std::string::npos) << log;
  EXPECT_NE(log.find("User '" + plat::ToUtf8(VXSettingsStore::GetWindowsUserName().GetString()) +
                     "' aliased to 'Ann Alias'"),
            std::string::npos)
      << log;

  VXSettingsStore store;
  ASSERT_TRUE(store.Open(plat::FromUtf8(SettingsDatabaseWin()).c_str(), false, u"settings", false));
  store.SetUserName(u"Ann Alias");
  const COleDateTime noted = store.GetDateTimeUM(u"app.firstrunver");
  EXPECT_EQ(noted.GetStatus(), COleDateTime::valid);
  // The store keeps whole seconds.
  EXPECT_GE(noted.m_dt + 1.0 / 86400, before.m_dt);
  EXPECT_FALSE(store.GetBoolU(u"app.updready", true));
  EXPECT_TRUE(store.GetBoolUM(u"sys_writetest", false));
  EXPECT_EQ(std::u16string(store.GetStringUM(u"app.rm.language", u"")), u"en");
  store.Close();
}

// The coach reads the shared folder's tips at every start, shows the first
// tip at the first start and the next one at each start after; without its
// folder the start says so in the log and goes on.
TEST_F(OrvidaStartup, TheCoachReadsItsTipsAndEveryStartMovesOnByOne) {
  const struct Case {
    bool coachFolder;
    const char* stored;  // the tip the coach kept as the program ended
  } cases[] = {{true, "welcome"}, {true, "categories"}, {false, "categories"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    if (!c.coachFolder) fs::remove_all(Shared("coach"));
    // The start is known shown by its own log only.
    fs::remove(LogPath());
    std::string err;
    // Without its folder the coach logs errors, so the close reminds of them.
    ASSERT_EQ(RunUntilShownAndClose(c.coachFolder ? "" : "1002", &err), 0) << err;
    EXPECT_EQ(err.find("Orvida noted errors in this session.") != std::string::npos, !c.coachFolder) << err;
    const std::string log = Log();
    EXPECT_NE(log.find("  Creating coach"), std::string::npos) << log;
    const std::string failed = "  Failed to load coach config file from '" + SharedShown("coach/coach.xml") + "'";
    EXPECT_EQ(log.find(failed) != std::string::npos, !c.coachFolder) << log;
    VXSettingsStore store;
    ASSERT_TRUE(store.Open(plat::FromUtf8(SettingsDatabaseWin()).c_str(), false, u"settings", false));
    store.SetUserName(VXSettingsStore::GetWindowsUserName());
    EXPECT_EQ(plat::ToUtf8(store.GetStringU(u"dlg.coach.lastopic", u"").GetString()), c.stored);
    store.Close();
  }
}

// Started where no display can be opened, it says so in one line and ends with an error code.
TEST_F(OrvidaStartup, WithoutADisplayItSaysSoInOneLineAndEnds) {
  for (const testsupport::NoDisplayRun& run : testsupport::RunWithoutADisplay({Program()}, Environment(""), dir_.Posix("")))
    EXPECT_EQ(testsupport::NoDisplayFault(run, "ORVIDA5"), "");
}
