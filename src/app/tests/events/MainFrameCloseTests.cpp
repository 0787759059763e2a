// Closing the main window on the offscreen platform, each test in a process
// of its own with its answers scripted: the log-error reminder comes only
// with errors and its switch on, Help shows the topic and asks again, a
// dismissal ends it, its first answer opens the log with the desktop's
// program and the close goes on to the backup reminder; the backup reminder follows its choice and the last
// backup's date (8 days due for 50, 7 not; no date stores now and is not
// due for 20) and its answers set the pack-and-go flag and the date; the
// restart and skip flags keep it away; a WM_CLOSE during the close is
// ignored and the window goes once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AppEventsTestSupport.h"
#include "base/RKException.h"
#include "base/VXProperty.h"
#include "src/app/feedback/RKInfoPopupManager.h"
#include "src/app/settings/AppSettings.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ScopedEnv.h"
#include "win32/OleDateTime.h"

namespace {

std::string MainFrameCloseMessages() {
  return "<msg resid=\"VXR_MSG_LOGFILE_HAD_ERROR\"><m xml:lang=\"x-default\"><cap>log had errors</cap>"
         "<ver>Do not remind me</ver></m></msg>"
         "<msg resid=\"VXR_MSG_BACKUP_REMINDER\"><m xml:lang=\"x-default\"><cap>backup reminder</cap></m></msg>";
}

size_t MainFrameCloseCount(const std::string& said, const std::string& text) {
  size_t n = 0;
  for (size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1)) ++n;
  return n;
}

struct Closing {
  Closing() : framed({}, MainFrameCloseMessages()) {}
  COrvidaApp& App() { return framed.program.App(); }
  void Choose(DWORD choice) {
    VXProperty::SStringChoiceItem item;
    item.Data = choice;
    App().GetAppSettings()->VXPGetProperty(CAppSettings::ePrefBackupPrompt)->SetStringChoice(item);
  }
  COleDateTime LastBackup() { return VXSettingsStore::Instance()->GetDateTimeUM(u"app.backup.last"); }
  void SetLastBackup(double daysAgo) {
    VXSettingsStore::Instance()->SetDateTimeUM(u"app.backup.last",
                                               COleDateTime::GetCurrentTime() - COleDateTimeSpan(daysAgo));
  }
  appevents::Framed framed;
};

double MainFrameCloseDaysAgo(const COleDateTime& when) {
  return (COleDateTime::GetCurrentTime() - when).GetTotalDays();
}

}  // namespace

TEST(MainFrameClose, TheLogErrorReminderNeedsErrorsAndItsSwitchAndHelpAsksAgain) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1003,1002,2,1001");
  if (!testsupport::InFreshProcess()) return;
  Closing closing;
  ASSERT_TRUE(closing.framed.ready);
  CMainFrame& frame = closing.framed.frame;
  CTZLLogfile& log = *closing.App().GetLog();
  const std::string help = "Help request: topic " + std::to_string(CMainFrame::kHelpLogErrors);

  // The switch on but nothing went wrong: no question.
  std::string said = appevents::Said(closing.framed.folder, [&] { frame.RemindOfLogErrors(); });
  EXPECT_EQ(said, "");
  log.AddError(u"something failed", __LINE__, RK_SOURCE_FILE);
  ASSERT_TRUE(log.HadErrors());
  // Errors with the switch off: no question either.
  VXSettingsStore::Instance()->SetBoolU(RKInfoPopupSettingKey(u"mainfrm.errorreporting"), false);
  said = appevents::Said(closing.framed.folder, [&] { frame.RemindOfLogErrors(); });
  EXPECT_EQ(said, "");
  VXSettingsStore::Instance()->SetBoolU(RKInfoPopupSettingKey(u"mainfrm.errorreporting"), true);

  // Help (1003) shows the topic and asks again; "not now" (1002) ends it.
  said = appevents::Said(closing.framed.folder, [&] { frame.RemindOfLogErrors(); });
  EXPECT_EQ(MainFrameCloseCount(said, ": log had errors -> 1003\n"), 1u) << said;
  EXPECT_EQ(MainFrameCloseCount(said, ": log had errors -> 1002\n"), 1u) << said;
  log.Flush();
  EXPECT_EQ(MainFrameCloseCount(closing.framed.program.LogText(), help), 1u);
  // A dismissed reminder ends at once (a message the resources lack is dismissed too).
  said = appevents::Said(closing.framed.folder, [&] { frame.RemindOfLogErrors(); });
  EXPECT_EQ(MainFrameCloseCount(said, "log had errors"), 1u) << said;
  // The box left unticked keeps the reminder on.
  EXPECT_TRUE(frame.IsInfoPopupEnabled(u"mainfrm.errorreporting"));
}

TEST(MainFrameClose, TheLogErrorRemindersFirstAnswerOpensTheLogAndTheCloseGoesOn) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1001,1002");
  if (!testsupport::InFreshProcess()) return;
  Closing closing;
  ASSERT_TRUE(closing.framed.ready);
  CTZLLogfile& log = *closing.App().GetLog();
  log.AddError(u"something failed", __LINE__, RK_SOURCE_FILE);
  closing.Choose(10);
  const CString logFile(log.GetFilename().c_str());
  COrvidaApp::OpenWithDesktopForTesting desktop;
  const std::string said = appevents::Said(closing.framed.folder, [&] { closing.framed.frame.SendMessage(WM_CLOSE); });
  EXPECT_EQ(MainFrameCloseCount(said, "log had errors"), 1u) << said;
  EXPECT_EQ(MainFrameCloseCount(said, ": backup reminder -> 1002\n"), 1u) << said;
  ASSERT_EQ(desktop.Opened().size(), 1u);
  EXPECT_EQ(plat::ToUtf8(desktop.Opened()[0].view()), plat::ToUtf8(logFile.view()));
  EXPECT_EQ(closing.framed.frame.m_hWnd, nullptr) << "the window went";
}

TEST(MainFrameClose, TheBackupReminderFollowsItsChoiceTheLastDateAndTheAnswer) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1002,1001,1003,2,1002");
  if (!testsupport::InFreshProcess()) return;
  Closing closing;
  ASSERT_TRUE(closing.framed.ready);
  struct Case {
    const char* name;
    DWORD choice;
    double daysAgo;  // below 0: no stored date
    bool shown;
    bool packAndGo;  // the flag afterwards; it was true before
    bool dateNow;  // the stored date is the close's time afterwards
  };
  const Case cases[] = {
      {"50 after 8 days, later", 50, 8, true, false, false},
      {"50 after 7 days", 50, 7 - 0.01, false, false, false},
      {"20 without a date", 20, -1, false, false, true},
      {"10, back up now", 10, 3, true, true, true},
      {"10, start the interval again", 10, 3, true, false, true},
      {"10, dismissed", 10, 3, true, false, false},
      {"100 after 31 days, later", 100, 31, true, false, false},
      {"60 after 10 days", 60, 10, false, false, false},
      {"0 never", 0, 400, false, true, false},
  };
  for (const Case& c : cases) {
    closing.Choose(c.choice);
    if (c.daysAgo < 0)
      VXSettingsStore::Instance()->DeleteUM(u"app.backup.last");
    else
      closing.SetLastBackup(c.daysAgo);
    closing.App().SetPackAndGoAfterExit(true);
    const std::string said = appevents::Said(closing.framed.folder, [&] { closing.framed.frame.RemindOfBackup(); });
    EXPECT_EQ(MainFrameCloseCount(said, "backup reminder"), c.shown ? 1u : 0u) << c.name << said;
    EXPECT_EQ(closing.App().GetPackAndGoAfterExit(), c.packAndGo) << c.name;
    const COleDateTime last = closing.LastBackup();
    ASSERT_EQ(last.GetStatus(), COleDateTime::valid) << c.name;
    if (c.dateNow)
      EXPECT_LT(std::abs(MainFrameCloseDaysAgo(last)), 0.01) << c.name;
    else if (c.shown)
      EXPECT_NEAR(MainFrameCloseDaysAgo(last), c.daysAgo, 0.01) << c.name;
  }
}

namespace {

// A whole close with the backup reminder due at every close and the flags
// set: nothing is asked, and the pack-and-go flag ends as expected.
void MainFrameCloseWithFlags(bool restart, bool skip, bool packAndGoAfter) {
  Closing closing;
  ASSERT_TRUE(closing.framed.ready);
  closing.Choose(10);
  closing.App().SetRestartAfterExit(restart);
  closing.framed.frame.SetSkipClosePrompts(skip);
  closing.App().SetPackAndGoAfterExit(true);
  const std::string said = appevents::Said(closing.framed.folder, [&] { closing.framed.frame.SendMessage(WM_CLOSE); });
  EXPECT_EQ(said, "");
  EXPECT_EQ(closing.framed.frame.m_hWnd, nullptr) << "the window went";
  EXPECT_EQ(closing.App().GetPackAndGoAfterExit(), packAndGoAfter);
  closing.App().SetRestartAfterExit(false);
}

}  // namespace

TEST(MainFrameClose, TheRestartFlagKeepsTheBackupReminderAwayAndNoPackAndGo) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1001,1001");
  if (!testsupport::InFreshProcess()) return;
  MainFrameCloseWithFlags(true, false, false);
}

TEST(MainFrameClose, TheSkipFlagKeepsEveryLastQuestionAwayAndThePackAndGoFlag) {
  testsupport::ScopedEnv answers("ORVIDA_MESSAGEBOX_ANSWERS", "1001,1001");
  if (!testsupport::InFreshProcess()) return;
  MainFrameCloseWithFlags(false, true, true);
}

TEST(MainFrameClose, ACloseDuringTheCloseIsIgnoredAndTheLayoutIsStored) {
  if (!testsupport::InFreshProcess()) return;
  Closing closing;
  ASSERT_TRUE(closing.framed.ready);
  CMainFrame& frame = closing.framed.frame;
  int closingHeard = 0;
  bool guarded = false;
  // The database's closing event reaches the welcome view in the middle of the close.
  frame.SetAppEventListenerForTesting(appevents::Place::eWelcomeView, [&](const SAppEvent& e) {
    if (e.m_nType != eAppEventDatabaseClosing) return;
    ++closingHeard;
    guarded = CMainFrame::IsClosing();
    frame.SendMessage(WM_CLOSE);
    EXPECT_NE(frame.m_hWnd, nullptr) << "the inner close did nothing";
  });
  VXSettingsStore::Instance()->DeleteUM(CMainFrame::kKeyBars);
  frame.SendMessage(WM_CLOSE);
  EXPECT_EQ(closingHeard, 1);
  EXPECT_TRUE(guarded);
  EXPECT_FALSE(CMainFrame::IsClosing());
  EXPECT_EQ(frame.m_hWnd, nullptr);
  VXBlob blob;
  EXPECT_TRUE(VXSettingsStore::Instance()->GetBlobUM(CMainFrame::kKeyBars, blob));
}
