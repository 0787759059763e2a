// The start-up prompts of ORVIDA5, the real program run as a child on a
// test's X server (Xvfb) with its own folders (OrvidaInstall), its
// questions answered through the window layer's answers for started
// programs:
// - after a crash, answer 1003 leaves the kept log's path on the desktop's
//   clipboard, read back through the toolkit's clipboard by a small program
//   of the test's on the same X server while the program still runs;
// - with Ctrl held on the X server as the program starts, the Ctrl question
//   comes, asks again after an answer it does not know, and each answer
//   does what it says: OK starts normally, 1001 keeps the last database
//   closed, 1002 resets the window placements, 1003 the user's settings,
//   1004 starts normally;
// - a file of a type without a program goes to the desktop's opener as its one
//   argument, however it is called.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/tests/OrvidaInstall.h"
#include "testsupport/ArgumentRecorder.h"
#include "testsupport/DesktopHandler.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OwnProgram.h"
#include "testsupport/ProgramChild.h"
#include "testsupport/XvfbKeyHeld.h"
#include "testsupport/XvfbServer.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace {

using namespace apptest;

constexpr unsigned long kPromptsControlL = 0xFFE3;  // the X key symbol Control_L

class OrvidaPrompts : public ::testing::Test, public OrvidaInstall {
 protected:
  // The program on the X server, its first start done (a first run asks
  // nothing and notes this version).
  bool StartOnServer(testsupport::XvfbServer& server) {
    if (server.Display().empty()) return false;
    display_ = server.Display();
    platform_ = "xcb";
    return RunUntilShownAndClose() == 0;
  }
  // The store's value of the key for this user and machine.
  bool DatabaseLoaded() {
    VXSettingsStore store;
    EXPECT_TRUE(store.Open(plat::FromUtf8(SettingsDatabaseWin()).c_str(), false, u"settings", false));
    store.SetUserName(VXSettingsStore::GetWindowsUserName());
    const bool loaded = store.GetBoolUM(u"app.dbloaded", true);
    store.Close();
    return loaded;
  }
  // A value of the user's, and "app.dbloaded" true as a loaded database leaves it.
  void SetUserValues(const char16_t* key, const char16_t* value) {
    VXSettingsStore store;
    ASSERT_TRUE(store.Open(plat::FromUtf8(SettingsDatabaseWin()).c_str(), false, u"settings", false));
    store.SetUserName(VXSettingsStore::GetWindowsUserName());
    store.SetStringU(key, value);
    store.SetBoolUM(u"app.dbloaded", true);
    store.Close();
  }
  CString UserValue(const char16_t* key) {
    VXSettingsStore store;
    EXPECT_TRUE(store.Open(plat::FromUtf8(SettingsDatabaseWin()).c_str(), false, u"settings", false));
    store.SetUserName(VXSettingsStore::GetWindowsUserName());
    const CString value = store.GetStringU(key, u"(none)");
    store.Close();
    return value;
  }
};

}  // namespace

TEST_F(OrvidaPrompts, AfterACrashAnswer1003LeavesTheKeptLogsPathOnTheDesktopClipboard) {
  testsupport::XvfbServer server;
  ASSERT_TRUE(StartOnServer(server));
  ASSERT_TRUE(LeaveSessionUnended());
  auto child = Start("1003");
  ASSERT_TRUE(WaitForLog(kStartupTestsShown)) << child->Err() << Log();
  // The path as the person's other programs take it: the POSIX path.
  const std::string backup = dir_.Posix("tmp/orvida-" + std::to_string(::geteuid()) + "/Orvida5_LOG_BACKUP.TXT");
  // Read while the program still runs: the desktop asks the program for the text.
  testsupport::ProgramChild reader({testsupport::OwnProgramFolder() + "/app_clipboard_reader", backup},
                                   Environment(""), dir_.Posix("reader-err.txt"));
  EXPECT_EQ(reader.Wait(), 0) << reader.Err();
  EXPECT_EQ(apptest::StartupTestsFile(dir_.Posix("reader-err.txt.out")), backup + "\n");
  child->Signal(SIGTERM);
  EXPECT_EQ(child->Wait(), 0) << child->Err();
}

TEST_F(OrvidaPrompts, WithCtrlHeldAtStartTheUserChoosesHowToStart) {
  testsupport::XvfbServer server;
  ASSERT_TRUE(StartOnServer(server));
  const char* question = "Orvida was started with the Ctrl key held down.";
  const struct Case {
    const char* answers;
    int asked;  // times the question came
    bool skipsDatabase;
    bool resetsSettings;
    const char* logged;  // a line the log holds, or none
  } cases[] = {{"1", 1, false, false, nullptr},
               {"7,1001", 2, true, false, nullptr},  // 7 is no answer of this question: it comes again
               {"1002", 1, false, false, "Resetting window positions and layout (Ctrl)"},
               {"1004", 1, false, false, nullptr},
               {"1003", 1, false, true, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    SetUserValues(u"test.kept", u"kept");
    // The run waits for its own log's line, not for the last run's.
    std::remove(LogPath().c_str());
    std::string err;
    {
      testsupport::XvfbKeyHeld ctrl(server.Display(), kPromptsControlL);
      ASSERT_TRUE(ctrl.Held());
      ASSERT_EQ(RunUntilShownAndClose(c.answers, &err), 0) << err;
    }
    int asked = 0;
    for (size_t at = err.find(question); at != std::string::npos; at = err.find(question, at + 1)) ++asked;
    EXPECT_EQ(asked, c.asked) << err;
    const std::string log = Log();
    EXPECT_NE(log.find("Orvida started in Ctrl mode"), std::string::npos) << log;
    EXPECT_EQ(log.find("Skipping database load (Ctrl)") != std::string::npos, c.skipsDatabase) << log;
    EXPECT_EQ(DatabaseLoaded(), !c.skipsDatabase);
    EXPECT_EQ(plat::ToUtf8(UserValue(u"test.kept").view()), c.resetsSettings ? "(none)" : "kept");
    if (c.logged) EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  }
  // Without Ctrl held nothing is asked.
  std::remove(LogPath().c_str());
  std::string err;
  ASSERT_EQ(RunUntilShownAndClose("", &err), 0) << err;
  EXPECT_EQ(err.find(question), std::string::npos) << err;
}

// A file of a type the desktop has no program for goes to the desktop's
// opener (a recorder named "xdg-open" on PATH here) as its one argument, the
// absolute path, whatever the name holds; never to a program of the terminal.
TEST(OrvidaOpenWithDesktop, WithoutAProgramForTheTypeTheOpenerGetsThePathAsItsOneArgument) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder desktopDir, openerDir, files;
  testsupport::WriteArgumentRecorder(openerDir);
  std::filesystem::rename(openerDir.Posix("recorder"), openerDir.Posix("xdg-open"));
  testsupport::ScopedEnv path("PATH", (openerDir.Posix().string() + ":/usr/bin:/bin").c_str());
  testsupport::DesktopTextHandler desktop(desktopDir, {"image/png"});
  for (const std::string& name : testsupport::AwkwardFileNames()) {
    SCOPED_TRACE(name);
    files.Write(name, "text");
    const std::u16string file = plat::ToWindowsPath(files.Posix(name)).value_or(u"");
    ASSERT_TRUE(COrvidaApp::OpenWithDesktop(CString(file.c_str())));
    ASSERT_TRUE(testsupport::Eventually([&] { return openerDir.Exists("argv"); }));
    EXPECT_EQ(testsupport::RecordedArgv(openerDir), std::vector<std::string>{files.Posix(name)});
    std::filesystem::remove(openerDir.Posix("argv"));
    EXPECT_FALSE(desktop.Opened());
  }
}
