// The application's own commands on the offscreen platform: the restart
// command closes the main window, starting again only for LPARAM 0; the
// log-level commands set and store the level and check only the current
// one, all four and the log commands disabled without a log; copying the
// log writes the running log to the path chosen in the save dialog and
// viewing it opens it in the desktop's program for text; the
// quick-start guide of a language without its own file is the English
// one; the file-protection password is kept only as a salted hash, hiding
// protected files never asks, and showing them while a password is set
// is refused until the program has its password prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppEventsTestSupport.h"
#include "base/RKPasswordHash.h"
#include "src/app/application/RKFileProtection.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/CommandUpdateState.h"
#include "testsupport/DesktopHandler.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/OwnProgram.h"
#include "ui/WidgetTesting.h"
#include "ui/WinUser.h"

namespace {

namespace fs = std::filesystem;

apptest::CommandUpdateState AppCommandsUpdate(CCmdTarget& target, UINT id) { return apptest::UpdateCommand(target, id); }

}  // namespace

TEST(OrvidaAppCommands, TheRestartCommandClosesTheMainWindowAndRestartsOnlyForLParamZero) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  appevents::Program program(folder);
  ASSERT_TRUE(program.Started());
  for (const LPARAM lParam : {LPARAM{0}, LPARAM{1}}) {
    SCOPED_TRACE(lParam);
    program.App().SetRestartAfterExit(!lParam);
    CMainFrame frame;
    ASSERT_TRUE(program.CreateFrame(frame));
    const HWND window = frame.m_hWnd;
    frame.SendMessage(WM_COMMAND, COrvidaApp::kAppRestartCommand, lParam);
    EXPECT_EQ(program.App().GetRestartAfterExit(), lParam == 0);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !::IsWindow(window); }));
  }
}

TEST(OrvidaAppCommands, TheLogLevelCommandsCheckOnlyTheCurrentLevelAndStoreIt) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  COrvidaApp& app = framed.program.App();
  app.SetProfilePathForTesting(framed.folder.Win(u"orvida5.ini").c_str());
  const int levels[] = {2, 5, 10, 50};
  for (UINT command = COrvidaApp::kCmdLogLevelFirst; command <= COrvidaApp::kCmdLogLevelLast; ++command) {
    const int level = levels[command - COrvidaApp::kCmdLogLevelFirst];
    SCOPED_TRACE(level);
    framed.frame.SendMessage(WM_COMMAND, command);
    EXPECT_EQ(app.GetLog()->GetLogLevel(), level);
    EXPECT_EQ(static_cast<int>(app.GetProfileInt(u"Settings", u"LogLevel", -1)), level);
    for (UINT other = COrvidaApp::kCmdLogLevelFirst; other <= COrvidaApp::kCmdLogLevelLast; ++other) {
      const apptest::CommandUpdateState state = AppCommandsUpdate(app, other);
      EXPECT_EQ(state.enabled, 1);
      EXPECT_EQ(state.checked, other == command ? 1 : 0) << other;
    }
  }
  // Without a log nothing of the log can be chosen.
  app.GetLog()->Close();
  for (UINT command : {COrvidaApp::kCmdLogLevelFirst, COrvidaApp::kCmdLogLevelLast, COrvidaApp::kCmdViewLog,
                       COrvidaApp::kCmdCopyLog}) {
    const apptest::CommandUpdateState state = AppCommandsUpdate(app, command);
    EXPECT_EQ(state.enabled, 0) << command;
    EXPECT_NE(state.checked, 1) << command;
  }
}

TEST(OrvidaAppCommands, CopyingTheLogWritesTheRunningLogToTheChosenPath) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  COrvidaApp& app = framed.program.App();
  app.GetLog()->AddInformal(u"a line the copy must hold", 0, __LINE__, u"test");
  const std::u16string typed = plat::FromUtf8(framed.folder.Posix("copy of the log.txt"));
  bool answered = false;
  testsupport::ModalScript script;
  script.step = [&] { return answered || (answered = plat::ui::AnswerFileDialogForTesting(typed, true)); };
  script.Start();
  framed.frame.SendMessage(WM_COMMAND, COrvidaApp::kCmdCopyLog);
  EXPECT_TRUE(answered);
  ASSERT_TRUE(framed.folder.Exists("copy of the log.txt")) << framed.program.LogText();
  const std::string copy = framed.folder.Read("copy of the log.txt");
  const std::string log = framed.folder.Read("log.txt");
  EXPECT_FALSE(copy.empty());
  EXPECT_EQ(log.compare(0, copy.size(), copy), 0);
  EXPECT_NE(testsupport::LogFileAsUtf8(framed.folder.Posix("copy of the log.txt")).find("a line the copy must hold"),
            std::string::npos);
}

TEST(OrvidaAppCommands, TheQuickStartGuideOfALanguageWithoutItsOwnFileIsTheEnglishOne) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  testsupport::TestFolder viewerDir;
  testsupport::DesktopTextHandler viewer(viewerDir, {"application/pdf"}, "%f");
  // The guides sit in the program's own folder, the test's here.
  const std::string docs = testsupport::OwnProgramFolder() + "/docs";
  fs::create_directories(docs);
  struct RemoveGuides {
    std::string docs;
    ~RemoveGuides() {
      for (const char* language : {"en", "de"}) fs::remove(docs + "/orvida_qsg_" + language + ".pdf");
    }
  } removeGuides{docs};
  for (const char* language : {"en", "de"}) std::ofstream(docs + "/orvida_qsg_" + language + ".pdf") << "%PDF-1.4\n";
  struct Case {
    const char16_t* language;
    const char* opened;
  } cases[] = {{u"de", "de"}, {u"fr", "en"}, {u"en", "en"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened);
    framed.program.App().SetLanguageForTesting(c.language);
    viewer.Forget();
    framed.frame.SendMessage(WM_COMMAND, COrvidaApp::kCmdHelpTutorial);
    ASSERT_TRUE(testsupport::Eventually([&] { return viewer.Opened(); }));
    EXPECT_EQ(viewer.OpenedFile(), docs + "/orvida_qsg_" + c.opened + ".pdf");
  }
}

namespace {

// The settings database's files as they lie on disk.
std::string AppCommandsStoredBytes(const testsupport::TestFolder& folder) {
  return folder.Read("settings.vxs") + folder.Read("settings.vxs-wal");
}

bool AppCommandsHolds(const std::string& bytes, const std::string& utf8) {
  std::string utf16;
  for (char c : utf8) utf16 += std::string{c, '\0'};
  return bytes.find(utf8) != std::string::npos || bytes.find(utf16) != std::string::npos;
}

size_t AppCommandsProtectedEvents(const std::vector<appevents::Heard>& heard) {
  return static_cast<size_t>(std::count_if(heard.begin(), heard.end(), [](const appevents::Heard& h) {
    return h.type == 65 && h.place == appevents::Place::eWelcomeView;
  }));
}

}  // namespace

TEST(OrvidaAppCommands, TheProtectionPasswordIsKeptOnlyAsASaltedHash) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  VXProperty* setting = framed.program.App().GetAppSettings()->VXPGetProperty(CAppSettings::ePrefProtectionPassword);
  const CString password = u"Kept-Secret 42";
  ASSERT_TRUE(RKSetFileProtectionPassword(password));
  const CString stored = setting->GetString();
  EXPECT_TRUE(RKIsPasswordHash(stored));
  EXPECT_EQ(stored.Find(password), -1);
  for (const char* form : {"Kept-Secret 42", "kept-secret 42", "S2VwdC1TZWNyZXQgNDI"})
    EXPECT_FALSE(AppCommandsHolds(AppCommandsStoredBytes(framed.folder), form)) << form;
  EXPECT_TRUE(RKCheckFileProtectionPassword(password));
  EXPECT_FALSE(RKCheckFileProtectionPassword(u"kept-secret 42"));
  EXPECT_FALSE(RKCheckFileProtectionPassword(u""));

  // The same digest under another salt matches nothing.
  CString otherSalt = stored;
  const int salt = otherSalt.Find(u'$', otherSalt.Find(u'$') + 1) + 1;
  otherSalt.SetAt(salt, otherSalt[salt] == u'0' ? u'1' : u'0');
  setting->SetString(otherSalt);
  EXPECT_FALSE(RKCheckFileProtectionPassword(password));

  // A clear text of an earlier version is accepted once and hashed.
  setting->SetString(u"old one");
  EXPECT_FALSE(RKCheckFileProtectionPassword(u"old on"));
  EXPECT_TRUE(RKCheckFileProtectionPassword(u"old one"));
  EXPECT_TRUE(RKIsPasswordHash(setting->GetString()));
  EXPECT_TRUE(RKCheckFileProtectionPassword(u"old one"));

  // No password: every text passes, and nothing is stored.
  ASSERT_TRUE(RKSetFileProtectionPassword(u""));
  EXPECT_TRUE(setting->GetString().IsEmpty());
  EXPECT_TRUE(RKCheckFileProtectionPassword(u"anything"));
}

TEST(OrvidaAppCommands, HidingProtectedFilesNeverAsksAndShowingThemWithAPasswordIsRefused) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  std::vector<appevents::Heard> heard;
  appevents::ListenEverywhere(framed.frame, heard);
  COrvidaApp& app = framed.program.App();
  struct Case {
    const char* what;
    const char16_t* password;
    bool show;
    bool shown;     // afterwards
    size_t events;  // event 65 so far
  } cases[] = {
      {"shown without a password", u"", true, true, 1},
      {"hidden with a password", u"pw", false, false, 2},
      {"shown with a password", u"pw", true, false, 2},
      {"hidden again", u"pw", false, false, 3},
      {"shown once the password is gone", u"", true, true, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(RKSetFileProtectionPassword(c.password));
    app.ShowProtectedFiles(c.show);
    EXPECT_EQ(app.AreProtectedFilesShown(), c.shown);
    EXPECT_EQ(AppCommandsProtectedEvents(heard), c.events);
  }
  for (int p = 0; p < static_cast<int>(appevents::Place::eCount); ++p)
    framed.frame.SetAppEventListenerForTesting(static_cast<appevents::Place>(p), nullptr);
}

TEST(OrvidaAppCommands, ViewingTheLogOpensItInTheDesktopsProgramForText) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  testsupport::TestFolder viewerDir;
  testsupport::DesktopTextHandler viewer(viewerDir);
  framed.frame.SendMessage(WM_COMMAND, COrvidaApp::kCmdViewLog);
  ASSERT_TRUE(testsupport::Eventually([&] { return viewer.Opened(); }));
  EXPECT_EQ(viewer.OpenedFile(), framed.folder.Posix("log.txt"));
  EXPECT_EQ(framed.frame.GetBusyCount(), 0);
}
