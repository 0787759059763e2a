// The application's events as the main frame fires them, each test in a
// process of its own with the frame on the offscreen platform and a test
// object in the application script's place: the schedules a script sets
// through the Application object, polled by timer 18 on a clock of the
// test's own (a ticker of 0 seconds at the next tick, re-set restarts it,
// ids differing in case are two, deleting an unknown id is no error, a
// date a minute ahead fires once when the clock reaches it, one in the past
// never); nothing reaches the script while its setting is off or it is not
// loaded; Start at the start-up timer and Quit when the user closes the
// window; an object other programs make hears nothing. ReloadDatabase only
// posts: the frame arms its reload timer once the message comes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/VXProperty.h"
#include "src/app/application/AppScheduler.h"
#include "src/app/atlclasses/Application.h"
#include "src/app/settings/AppSettings.h"
#include "src/app/tests/atlclasses/ApplicationTestSupport.h"
#include "src/app/tests/events/AppEventsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "ui/WinUser.h"
#include "win32/OleDateTime.h"

namespace {

constexpr ULONGLONG kEventsTestStart = 5000000;  // ms: a tick count long after the machine started

// The program and its frame with the application's own object, the test's
// sink loaded as the application script and its setting on, and the
// scheduler on the test's clock (2026-06-01 12:00:00 at the start).
struct ScriptedFrame {
  ScriptedFrame() : library(framed.folder) {
    ready = framed.ready && library.Registered();
    if (!ready) return;
    App().CreateApplicationObjectForTesting();
    SetScriptSetting(true);
    App().GetScheduler()->SetClockForTesting({[this] { return now; }, [this] { return Moment(now - kEventsTestStart); }});
    sink = new apptest::EventSink;
    sink->AddRef();
    ready = App().GetApplicationObject() && App().SetAppScriptForTesting(sink);
  }
  ~ScriptedFrame() {
    App().SetAppScriptForTesting(nullptr);
    if (sink) sink->Release();
  }
  COrvidaApp& App() { return framed.program.App(); }
  IDispatch* Object() { return App().GetApplicationObject(); }
  void SetScriptSetting(bool on) { App().GetAppSettings()->VXPGetProperty(CAppSettings::ePrefAppScript)->SetBool(on); }
  static COleDateTime Moment(ULONGLONG ms) {
    return COleDateTime(DATE(COleDateTime(2026, 6, 1, 12, 0, 0)) + static_cast<double>(ms) / 86400000.0);
  }
  // One tick of timer 18 at `at` ms after the start: what the script heard.
  std::vector<std::string> Tick(ULONGLONG at) {
    now = kEventsTestStart + at;
    sink->heard.clear();
    framed.frame.OnScriptTimer(CMainFrame::kTimerScheduler);
    return sink->heard;
  }

  appevents::Framed framed;
  apptest::RegisteredLibrary library;
  apptest::EventSink* sink = nullptr;
  ULONGLONG now = kEventsTestStart;
  bool ready = false;
};

}  // namespace

TEST(ApplicationEvents, SchedulesSetThroughTheObjectReachTheScriptAtTheTicksTheyAreDue) {
  if (!testsupport::InFreshProcess()) return;
  ScriptedFrame s;
  ASSERT_TRUE(s.ready);
  auto call = [&](const char16_t* member, std::vector<_variant_t> args) {
    EXPECT_EQ(apptest::Call(s.Object(), member, std::move(args)), S_OK) << plat::ToUtf8(member);
  };
  auto ticker = [&](const char16_t* id, LONG seconds) { call(u"SetScheduleTicker", {_variant_t(id), _variant_t(seconds)}); };
  auto at = [&](const char16_t* id, ULONGLONG ms) {
    _variant_t when;
    when.vt = VT_DATE;
    when.date = DATE(ScriptedFrame::Moment(ms));
    call(u"SetScheduleDateTime", {_variant_t(id), when});
  };
  struct Step {
    ULONGLONG at;
    std::function<void()> change;
    std::vector<std::string> heard;
  };
  const Step steps[] = {
      // A ticker of 0 seconds is one of 1 second, due at the next tick.
      {0, [&] { ticker(u"t", 0); }, {"Scheduler(t)"}},
      {500, nullptr, {}},
      {1000, nullptr, {"Scheduler(t)"}},
      // Setting it again restarts it: due at once.
      {1200, [&] { ticker(u"t", 0); }, {"Scheduler(t)"}},
      // Ids that differ in case are two schedules; deleting an unknown id is no error.
      {1300,
       [&] {
         call(u"DeleteSchedule", {_variant_t(u"t")});
         ticker(u"A", 60);
         ticker(u"a", 60);
         call(u"DeleteSchedule", {_variant_t(u"nothing")});
       },
       {"Scheduler(A)", "Scheduler(a)"}},
      {1400, [&] { call(u"DeleteSchedule", {_variant_t(u"A")}); }, {}},
      {61300, nullptr, {"Scheduler(a)"}},
      // A date one minute ahead fires when the clock reaches it, not before, once.
      {62000, [&] { call(u"DeleteSchedule", {_variant_t(u"a")}); at(u"noon", 122000); }, {}},
      {121000, nullptr, {}},
      {122000, nullptr, {"Scheduler(noon)"}},
      {123000, nullptr, {}},
      // A date in the past never fires; one that is no date neither.
      {124000,
       [&] {
         at(u"gone", 60000);
         call(u"SetScheduleDateTime", {_variant_t(u"bad"), _variant_t(u"no date at all")});
       },
       {}},
      {86400000, nullptr, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.at);
    s.now = kEventsTestStart + step.at;
    if (step.change) step.change();
    EXPECT_EQ(s.Tick(step.at), step.heard);
  }
}

TEST(ApplicationEvents, NothingReachesTheScriptWhileItsSettingIsOffOrItIsNotLoaded) {
  if (!testsupport::InFreshProcess()) return;
  ScriptedFrame s;
  ASSERT_TRUE(s.ready);
  ASSERT_EQ(apptest::Call(s.Object(), u"SetScheduleTicker", {_variant_t(u"t"), _variant_t(LONG(1))}), S_OK);
  s.SetScriptSetting(false);
  EXPECT_EQ(s.Tick(0), std::vector<std::string>{});
  s.framed.frame.SendMessage(WM_TIMER, CMainFrame::kTimerStartup, 0);
  EXPECT_EQ(s.sink->heard, std::vector<std::string>{});
  // The schedule waited: it fires once the setting is on again.
  s.SetScriptSetting(true);
  EXPECT_EQ(s.Tick(1000), std::vector<std::string>{"Scheduler(t)"});
  // Unloaded, the script hears nothing, and nothing is taken from the scheduler.
  ASSERT_TRUE(s.App().SetAppScriptForTesting(nullptr));
  EXPECT_FALSE(s.App().IsAppScriptLoaded());
  EXPECT_EQ(s.Tick(5000), std::vector<std::string>{});
  ASSERT_TRUE(s.App().SetAppScriptForTesting(s.sink));
  EXPECT_EQ(s.Tick(5000), std::vector<std::string>{"Scheduler(t)"});
}

// Start at the start-up timer, Quit once the user closed the window (its
// database closed first); the application lets its object go with the
// window. A sink on an object made through the class object hears none.
TEST(ApplicationEvents, StartAndQuitReachOnlyTheApplicationsOwnObjectsScript) {
  if (!testsupport::InFreshProcess()) return;
  ScriptedFrame s;
  ASSERT_TRUE(s.ready);
  IClassFactory* factory = CApplication::MakeClassFactory();
  _com_ptr_t<IDispatch> other;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&other)), S_OK);
  factory->Release();
  auto* otherSink = new apptest::EventSink;
  _com_ptr_t<IDispatch> otherHeld(otherSink);
  _com_ptr_t<IConnectionPointContainer> container;
  ASSERT_EQ(other->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  _com_ptr_t<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(DIID__IApplicationEvents, &point), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(otherSink, &cookie), S_OK);
  ASSERT_EQ(apptest::Call(other, u"SetScheduleTicker", {_variant_t(u"shared"), _variant_t(LONG(1))}), S_OK);

  s.framed.frame.SendMessage(WM_TIMER, CMainFrame::kTimerStartup, 0);
  EXPECT_EQ(s.sink->heard, std::vector<std::string>{"Start"});
  // The schedule set through the other object is the application's: its
  // event goes to the application's own object.
  EXPECT_EQ(s.Tick(0), std::vector<std::string>{"Scheduler(shared)"});
  s.sink->heard.clear();
  s.framed.frame.SetSkipClosePrompts(true);
  s.framed.frame.SendMessage(WM_CLOSE);
  EXPECT_EQ(s.framed.frame.m_hWnd, nullptr);
  EXPECT_EQ(s.sink->heard, std::vector<std::string>{"Quit"});
  EXPECT_EQ(s.App().GetApplicationObject(), nullptr);
  EXPECT_FALSE(s.App().IsAppScriptLoaded());
  EXPECT_EQ(otherSink->heard, std::vector<std::string>{});
  point->Unadvise(cookie);
}

TEST(ApplicationEvents, ReloadDatabaseOnlyPostsAndTheFrameArmsItsReloadTimer) {
  if (!testsupport::InFreshProcess()) return;
  ScriptedFrame s;
  ASSERT_TRUE(s.ready);
  auto armed = [&] {
    plat::ui::WindowTimerStateForTesting state;
    return plat::ui::WindowTimerForTesting(s.framed.frame.m_hWnd, CMainFrame::kTimerReloadDB, &state);
  };
  ASSERT_FALSE(armed());
  ASSERT_EQ(apptest::Call(s.Object(), u"ReloadDatabase", {}), S_OK);
  // Nothing happened within the call: the message waits in the queue.
  EXPECT_FALSE(armed());
  EXPECT_TRUE(testsupport::PumpUntil(armed));
  ::KillTimer(s.framed.frame.m_hWnd, CMainFrame::kTimerReloadDB);
}
