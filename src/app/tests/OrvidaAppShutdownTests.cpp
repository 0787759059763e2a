// The shutdown of ORVIDA5, the real program run as a child (OrvidaInstall.h):
// - a normal end stores "app.updready" and the user's alias (the alias of
//   the system's own user name counts as none and removes the stored one),
//   writes SessionTracker 0, FirstRun 0 and LastVersion, and leaves a
//   ".bak" equal to the settings database;
// - with the default choice, a last backup more than a week old is
//   suggested as the session closes, and the answer that starts the
//   interval again stores the close's time;
// - a settings database damaged during the session (a page of its file
//   overwritten while the program runs) writes VXSCritical 1 and leaves the
//   previous ".bak" byte for byte;
// - a restart request (SIGUSR1, the restart command's way in from outside)
//   ends the program and starts it again with the same
//   argument vector, a parameter far longer than 8192 characters included,
//   and the new process passes the single-instance check;
// - in the test's own process: a backup copy that fails half way keeps the
//   old backup whole and is logged;
// - on a test's X server, with another program's data on the clipboard: the
//   end leaves that data alone, unless one of the program's own formats is
//   on it, when the clipboard is emptied.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/TZLLogfile.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/tests/OrvidaInstall.h"
#include "testsupport/ClipboardPeerFile.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/LogFile.h"
#include "testsupport/XvfbServer.h"
#include "win32/FileApi.h"
#include "win32/OleDateTime.h"
#include "win32/TextConv.h"

namespace {

using namespace apptest;

class ShutdownInstall : public OrvidaInstall {
 public:
  std::u16string Database() const { return plat::FromUtf8(SettingsDatabaseMadeWin()); }
  // A settings database of many pages, so that one in the middle holds
  // nothing the start-up needs.
  void FillDatabase() {
    VXSettingsStore store;
    ASSERT_TRUE(store.Open(Database().c_str(), true, u"settings", true));
    for (int i = 0; i < 3000; ++i)
      store.Set((u"fill.key." + plat::FromUtf8(std::to_string(i))).c_str(), u"a value that fills the pages");
    store.Close();
  }
};

class OrvidaShutdown : public ::testing::Test, public ShutdownInstall {};

// The process other than the one given whose program is the file.
std::optional<pid_t> ShutdownTestsProcessOf(const std::string& program, pid_t other) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code error;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (!error && exe == fs::path(program) && pid != other) return pid;
  }
  return std::nullopt;
}

}  // namespace

TEST_F(OrvidaShutdown, ANormalEndStoresTheSessionAndBacksTheSettingsUp) {
  struct Case {
    const char* name;
    // The alias stored for this machine's user before the start.
    std::u16string alias;
    // What is stored after the end (nothing: removed).
    std::optional<std::u16string> stored;
  };
  const std::u16string systemUser = VXSettingsStore::GetWindowsUserName().GetString();
  const Case cases[] = {
      {"an alias of the user's", u"Ann Alias", u"Ann Alias"},
      {"the system's user name as its own alias", systemUser, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShutdownInstall t;
    {
      VXSettingsStore store;
      ASSERT_TRUE(store.Open(t.Database().c_str(), true, u"settings", true));
      ASSERT_TRUE(store.Set(u"app.settings.user.alias", c.alias.c_str(), VXSettingsStore::GetMachineName(),
                            VXSettingsStore::GetWindowsUserName()));
      store.Close();
    }
    // The version of the program: the update flag is only read at start.
    t.WriteProfile({{"LastVersion", "5.8.3"}, {"FirstRun", "1"}});
    const COleDateTime before = COleDateTime::GetCurrentTime();
    std::string err;
    // The first run's assistant asks on the frame: "just look around".
    ASSERT_EQ(t.RunUntilShownAndClose("1004", &err), 0) << err;
    EXPECT_EQ(StartupTestsEntry(t.Profile(), "SessionTracker"), "0") << t.Profile();
    EXPECT_EQ(StartupTestsEntry(t.Profile(), "FirstRun"), "0") << t.Profile();
    EXPECT_EQ(StartupTestsEntry(t.Profile(), "LastVersion"), "5.8.3") << t.Profile();
    EXPECT_EQ(StartupTestsFile(t.SettingsDatabase() + ".bak"), StartupTestsFile(t.SettingsDatabase()));

    VXSettingsStore store;
    ASSERT_TRUE(store.Open(t.Database().c_str(), false, u"settings", false));
    CString alias;
    store.Get(u"app.settings.user.alias", alias, u"(none)", VXSettingsStore::GetMachineName(),
              VXSettingsStore::GetWindowsUserName());
    EXPECT_EQ(std::u16string(alias.GetString()), c.stored.value_or(u"(none)"));
    store.SetUserName(c.stored.value_or(systemUser).c_str());
    COleDateTime written;
    ASSERT_TRUE(store.GetTimestamp(u"app.updready", written, nullptr, store.GetUserName()));
    // The store keeps whole seconds.
    EXPECT_GE(written.m_dt + 1.0 / 86400, before.m_dt);
    store.Close();
  }
}

// The backup reminder as the program's own resources give it: with the
// default choice a last backup more than a week old is suggested as the
// session closes, a younger one is not; the reminder's third answer starts
// the interval again.
TEST_F(OrvidaShutdown, TheCloseSuggestsABackupOnceTheLastIsMoreThanAWeekOld) {
  const struct {
    const char* name;
    double daysAgo;
    bool reminded;
  } cases[] = {{"eight days ago", 8, true}, {"six days ago", 6, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShutdownInstall t;
    const COleDateTime last = COleDateTime::GetCurrentTime() - COleDateTimeSpan(c.daysAgo);
    {
      VXSettingsStore store;
      ASSERT_TRUE(store.Open(t.Database().c_str(), true, u"settings", true));
      store.SetUserName(VXSettingsStore::GetWindowsUserName());
      ASSERT_TRUE(store.SetDateTimeUM(u"app.backup.last", last));
      store.Close();
    }
    const COleDateTime before = COleDateTime::GetCurrentTime();
    std::string err;
    ASSERT_EQ(t.RunUntilShownAndClose("1003", &err), 0) << err;
    EXPECT_EQ(err.find(": Time for a backup of your database. -> 1003") != std::string::npos, c.reminded) << err;
    EXPECT_EQ(t.Log().find("Backup-Reminder activated. Last backup was on ") != std::string::npos, c.reminded);

    VXSettingsStore store;
    ASSERT_TRUE(store.Open(t.Database().c_str(), false, u"settings", false));
    store.SetUserName(VXSettingsStore::GetWindowsUserName());
    const COleDateTime stored = store.GetDateTimeUM(u"app.backup.last");
    store.Close();
    ASSERT_EQ(stored.GetStatus(), COleDateTime::valid);
    // The store keeps whole seconds.
    if (c.reminded)
      EXPECT_GE(stored.m_dt + 1.0 / 86400, before.m_dt);
    else
      EXPECT_NEAR(stored.m_dt, last.m_dt, 1.0 / 86400);
  }
}

TEST_F(OrvidaShutdown, ADatabaseDamagedDuringTheSessionLeavesThePreviousBackup) {
  FillDatabase();
  const std::string previous = "the backup of a session before, byte for byte";
  std::ofstream(SettingsDatabase() + ".bak", std::ios::binary) << previous;
  auto child = Start();
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << child->Err() << Log();
  {
    // A write of another connection makes the program's connection read
    // the file again instead of its cached pages.
    VXSettingsStore store;
    ASSERT_TRUE(store.Open(Database().c_str(), false, u"settings", false));
    ASSERT_TRUE(store.Set(u"another.writer", u"was here"));
    store.Close();
  }
  {
    const auto size = fs::file_size(SettingsDatabase());
    std::fstream file(SettingsDatabase(), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(size / 2 / 4096 * 4096));
    const std::string garbage(4096 * 4, '\x5a');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
  }
  child->Signal(SIGTERM);
  EXPECT_EQ(child->Wait(), 0) << child->Err();
  EXPECT_EQ(StartupTestsEntry(Profile(), "VXSCritical"), "1") << Profile();
  EXPECT_EQ(StartupTestsFile(SettingsDatabase() + ".bak"), previous);
  EXPECT_NE(Log().find("Critical error in settings database detected:"), std::string::npos) << Log();
}

TEST_F(OrvidaShutdown, ARestartStartsTheSameProgramWithTheSameArgumentsWhole) {
  const std::string longParameter = "/nologo" + std::string(9000, 'x');
  arguments_ = {"-nologo", "two words", longParameter};
  auto first = Start();
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << first->Err() << Log();
  first->Signal(SIGUSR1);
  EXPECT_EQ(first->Wait(), 0) << first->Err();
  // The new process keeps the log of the first aside when it opens its own.
  std::optional<pid_t> second;
  ASSERT_TRUE(testsupport::Eventually([&] {
    second = ShutdownTestsProcessOf(Program(), -1);
    return second && fs::exists(TempFolder() + "/Orvida5_LOG.TX_") &&
           Log().find(kStartupTestsShown) != std::string::npos;
  })) << Log();
  std::string expected = Program() + '\0';
  for (const std::string& argument : arguments_) expected += argument + '\0';
  EXPECT_EQ(StartupTestsFile("/proc/" + std::to_string(*second) + "/cmdline"), expected);
  EXPECT_EQ(StartupTestsEntry(Profile(), "SessionTracker"), "1") << Profile();
  ::kill(*second, SIGTERM);
  // Not this test's child: gone once its program is no longer readable.
  EXPECT_TRUE(testsupport::Eventually([&] { return !ShutdownTestsProcessOf(Program(), -1); }));
  EXPECT_TRUE(testsupport::Eventually([&] { return StartupTestsEntry(Profile(), "SessionTracker") == "0"; }))
      << Profile();
}

TEST(OrvidaSettingsBackup, ACopyThatFailsHalfWayKeepsTheOldBackupWhole) {
  testsupport::TestFolder dir;
  const std::string database(200000, 'd');
  dir.Write("orvida5.vxs", database);
  const std::string previous = "the previous backup";
  dir.Write("orvida5.vxs.bak", previous);
  CTZLLogfile log;
  ASSERT_TRUE(log.Open(dir.Win(u"log.txt"), 999999));
  const CString path(dir.Win(u"orvida5.vxs").c_str());
  {
    plat::FileCopyFaultForTesting fault(65536);
    EXPECT_FALSE(COrvidaApp::BackupSettingsDatabase(log, path));
  }
  EXPECT_EQ(dir.Read("orvida5.vxs.bak"), previous);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.Posix(""))) names.push_back(entry.path().filename());
  EXPECT_EQ(names.size(), 3u) << "a copy left aside";
  EXPECT_TRUE(COrvidaApp::BackupSettingsDatabase(log, path));
  EXPECT_EQ(dir.Read("orvida5.vxs.bak"), database);
  log.Close();
  const std::string text = testsupport::LogFileAsUtf8(dir.Posix("log.txt"));
  EXPECT_NE(text.find("The settings database could not be backed up."), std::string::npos) << text;
}

namespace {

// The platform's clipboard peer (another program on the X server) in a
// role, in the test's folder.
std::unique_ptr<testsupport::ProgramChild> ShutdownTestsPeer(const std::string& role, const std::string& folder,
                                                            const std::string& display) {
  std::vector<std::string> env =
      testsupport::ProgramChild::EnvironmentWithout({"DISPLAY=", "QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR="});
  env.push_back("DISPLAY=" + display);
  env.push_back("XDG_RUNTIME_DIR=" + folder);
  for (std::string& entry : env)
    if (entry.rfind("ASAN_OPTIONS=", 0) == 0) entry += ":strict_string_checks=0";
  return std::make_unique<testsupport::ProgramChild>(
      std::vector<std::string>{testsupport::OwnProgramFolder() + "/uiqt_clipboard_peer", role, folder}, env,
      folder + "/peer-" + role + ".txt");
}

}  // namespace

// Object ids mean nothing after the session: the end takes the program's
// own formats off the desktop's clipboard, and leaves another program's
// data alone.
TEST_F(OrvidaShutdown, TheEndTakesOnlyTheProgramsOwnFormatsOffTheClipboard) {
  testsupport::XvfbServer server;
  ASSERT_FALSE(server.Display().empty());
  struct Case {
    const char* name;
    bool ownFormat;
    const char* textAfter;
  };
  const Case cases[] = {
      {"another program's text stays", false, "someone's text"},
      {"with a format of the program's on it, everything goes", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShutdownInstall t;
    t.display_ = server.Display();
    t.platform_ = "xcb";
    const std::string peerFolder = t.dir_.Posix("peer");
    fs::create_directories(peerFolder);
    ::chmod(peerFolder.c_str(), 0700);
    testsupport::ClipboardPeerData placed;
    placed.text = "someone's text";
    if (c.ownFormat) placed.types = {{"application/x-orvida-format.514", std::string("\x01\x00\x00\x00", 4)}};
    ASSERT_TRUE(testsupport::WriteClipboardPeerFile(peerFolder + "/place", placed));
    auto placer = ShutdownTestsPeer("place", peerFolder, t.display_);
    ASSERT_TRUE(testsupport::Eventually([&] { return fs::exists(peerFolder + "/placed"); })) << placer->Err();

    std::string err;
    ASSERT_EQ(t.RunUntilShownAndClose("", &err), 0) << err;

    auto reader = ShutdownTestsPeer("read", peerFolder, t.display_);
    ASSERT_EQ(reader->Wait(), 0) << reader->Err();
    EXPECT_EQ(testsupport::ReadClipboardPeerFile(peerFolder + "/read").text, c.textAfter);
    std::ofstream(peerFolder + "/done").close();
    EXPECT_EQ(placer->Wait(), 0) << placer->Err();
  }
}
