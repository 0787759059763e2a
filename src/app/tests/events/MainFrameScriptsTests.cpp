// The frame's script editor and script timers on the offscreen platform,
// with a plain window in the script editor's place: stopping a script is
// true without an editor and false with an editor that has no code editor;
// the editor is shown enabled and hidden disabled, and closing it destroys
// it; timer 15 hides it, timer 14 ends itself; timer 18 takes no schedule
// while no application script is loaded.
#include <gtest/gtest.h>

#include <vector>

#include "AppEventsTestSupport.h"
#include "base/VXProperty.h"
#include "src/app/application/AppScheduler.h"
#include "src/app/settings/AppSettings.h"
#include "testsupport/FreshProcess.h"
#include "ui/WinUser.h"

namespace {

// A window of the test standing in for the script editor; it notes its end.
class ScriptsTestEditor : public CWnd {
 public:
  explicit ScriptsTestEditor(bool& deleted) : deleted_(deleted) {}
  ~ScriptsTestEditor() override { deleted_ = true; }
  bool Create(CWnd& owner) {
    return CreateEx(0, nullptr, u"script editor", WS_POPUP, CRect(0, 0, 200, 100), &owner, 0) != FALSE;
  }

 private:
  bool& deleted_;
};

bool ScriptsTestTimerArmed(CMainFrame& frame, UINT_PTR id) {
  plat::ui::WindowTimerStateForTesting state;
  return plat::ui::WindowTimerForTesting(frame.m_hWnd, id, &state);
}

}  // namespace

TEST(MainFrameScripts, TheScriptEditorIsStoppedShownHiddenAndClosedByTheFrame) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  CMainFrame& frame = framed.frame;
  frame.ShowWindow(SW_SHOW);
  EXPECT_TRUE(frame.StopScript());
  EXPECT_FALSE(frame.IsScriptRunning());
  EXPECT_FALSE(frame.IsScriptIDEVisible());
  frame.ShowScriptIDE(true);  // nothing to show
  EXPECT_FALSE(frame.RunScript(framed.folder.Win(u"a.bas").c_str()));

  bool deleted = false;
  auto* editor = new ScriptsTestEditor(deleted);
  ASSERT_TRUE(editor->Create(frame));
  const HWND window = editor->m_hWnd;
  frame.SetScriptEditorForTesting(editor);
  EXPECT_FALSE(frame.StopScript());
  frame.ShowScriptIDE(true);
  EXPECT_TRUE(frame.IsScriptIDEVisible());
  EXPECT_TRUE(::IsWindowEnabled(window));
  ::SetTimer(frame.m_hWnd, CMainFrame::kTimerScriptIDE, 500, nullptr);
  frame.OnScriptTimer(CMainFrame::kTimerScriptIDE);
  EXPECT_FALSE(frame.IsScriptIDEVisible());
  EXPECT_FALSE(::IsWindowEnabled(window));
  EXPECT_FALSE(ScriptsTestTimerArmed(frame, CMainFrame::kTimerScriptIDE));
  frame.CloseScriptIDE();
  EXPECT_TRUE(deleted);
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_TRUE(frame.StopScript());
}

TEST(MainFrameScripts, TheScriptTimersEndThemselvesAndTheSchedulerWaitsForTheApplicationScript) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  CMainFrame& frame = framed.frame;
  ::SetTimer(frame.m_hWnd, CMainFrame::kTimerScriptMenu, 500, nullptr);
  frame.OnScriptTimer(CMainFrame::kTimerScriptMenu);
  EXPECT_FALSE(ScriptsTestTimerArmed(frame, CMainFrame::kTimerScriptMenu));

  COrvidaApp& app = framed.program.App();
  app.GetAppSettings()->VXPGetProperty(CAppSettings::ePrefAppScript)->SetBool(true);
  CAppScheduler& scheduler = *app.GetScheduler();
  scheduler.SetSchedule(SScheduleEntry::Ticker(u"tick", 1000));
  ::SetTimer(frame.m_hWnd, CMainFrame::kTimerScheduler, 1000, nullptr);
  frame.OnScriptTimer(CMainFrame::kTimerScheduler);
  // The poll took nothing: the ticker is still due as never fired, and the
  // repeating timer runs on.
  EXPECT_TRUE(ScriptsTestTimerArmed(frame, CMainFrame::kTimerScheduler));
  std::vector<SScheduleEntry> due;
  scheduler.GetDue(due);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].m_strName, u"tick");
  ::KillTimer(frame.m_hWnd, CMainFrame::kTimerScheduler);
}
