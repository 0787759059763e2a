// Application events from the dispatcher to the main frame's listeners, on
// the offscreen platform: an event before the frame exists changes only the
// application's state; 18 and 19 bracket the running batch type as the
// listeners see it; a posted event arrives after its sender returned with
// every field, and its copy is freed once, also when the window goes with
// copies still queued or when the post fails; the loader overlay, the view
// switch inside a listener and the load screen decide who hears an event;
// the frame's timers armed by events, the status text and busy state of
// the query-data loading and category updates, the repair notice once per run and
// the sleep inhibitor with "app.preventsleep" off; the help context stack,
// the mapping of help requests and translator mode's account of one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AppEventsTestSupport.h"
#include "base/VXEvent.h"
#include "base/VXProperty.h"
#include "sq/VXSettingsStore.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "src/app/dbview/ViewWndWelcome.h"
#include "src/app/settings/AppSettings.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/Watchdog.h"
#include "ui/WinUser.h"
#include "win32/Power.h"

namespace {

using appevents::Heard;

// Looks without taking: the range from message to message admits the frame's own registered
// message alone, and PM_NOREMOVE leaves it queued, so a later pump or DestroyWindow still meets
// it.
bool AppEventsQueued(HWND frame) {
  MSG msg;
  const UINT message = OrvidaRegisteredMessage(EOrvidaMessage::eCOrvidaCMainFrameRAM);
  return ::PeekMessageW(&msg, frame, message, message, PM_NOREMOVE) != FALSE;
}

// An application event of type 15 around an engine event.
struct AppEventsEngineEvent {
  // app stores the address of engine, not a copy of it. A copy of this struct would keep pointing
  // at the source's engine event, so hold it in a named local for as long as app is in use.
  VXEvent engine;
  SAppEvent app;
  // group and code form the id by which the frame tells engine events apart. text2 travels inside
  // the engine event, not in app; the repair notice test reads it back.
  AppEventsEngineEvent(UINT group, UINT code, const char16_t* text2 = nullptr)
      : engine(SEventID{group, code}, 0u, 0u, nullptr, text2, nullptr, 100, 0),
        app(eAppEventEngine, nullptr, 0, 0, nullptr, nullptr, &engine) {}
};

}  // namespace

TEST(AppEvents, BeforeTheFrameExistsOnlyTheApplicationStateChanges) {
  // The settings store, the resource manager and s_bMainFrameCreated are process-wide, so state
  // left by one test would reach the next. Outside its own process the body ends here, before it
  // touches any of them.
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  // Program keeps a reference to the folder and reads the log through it, so the folder is
  // declared first and outlives it.
  appevents::Program program(folder);
  ASSERT_TRUE(program.Started());
  CMainFrame frame;
  // Created directly, since Program::CreateFrame would also set s_bMainFrameCreated, the very flag
  // that has to stay false in this test.
  ASSERT_TRUE(frame.Create(nullptr, u"", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
  std::vector<Heard> heard;
  appevents::ListenEverywhere(frame, heard);
  program.App().m_pMainWnd = &frame;  // the window exists, start-up has not said so yet
  ASSERT_FALSE(COrvidaApp::s_bMainFrameCreated);
  // The three-argument form is type, parameter, value: the parameter 7 becomes the running batch
  // type. The last argument of DispatchAppEvent chooses between a direct call (false) and a post
  // (true).
  program.App().DispatchAppEvent(SAppEvent(eAppEventBatchBegin, 7, 0), false);
  EXPECT_EQ(program.App().GetRunningBatchType(), 7);
  // The state changes during the call even when a post is asked for. Without a finished frame
  // nothing may be queued either, or the event would reach the listeners later, once messages are
  // pumped.
  program.App().DispatchAppEvent(SAppEvent(eAppEventBatchBegin, 8, 0), true);
  EXPECT_EQ(program.App().GetRunningBatchType(), 8);
  EXPECT_FALSE(AppEventsQueued(frame.m_hWnd));
  // A new context is normally announced to the listeners as an event of its own; heard has to stay
  // empty after this too.
  program.App().AppContext().SetContext(0xF100100);
  program.App().DispatchAppEvent(SAppEvent(eAppEventBatchEnd, 0, 0), false);
  EXPECT_EQ(program.App().GetRunningBatchType(), 0);
  EXPECT_TRUE(heard.empty());
}

TEST(AppEvents, TheBatchEventsBracketTheRunningBatchTypeTheListenersSee) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  appevents::Program& program = framed.program;
  CMainFrame& frame = framed.frame;
  std::vector<std::pair<int, int>> seen;  // type, batch type while it was heard
  // The listener reads the application's state at the moment it hears the event, which a check
  // after the dispatch could not show.
  frame.SetAppEventListenerForTesting(appevents::Place::eWelcomeView, [&](const SAppEvent& e) {
    seen.emplace_back(e.m_nType, program.App().GetRunningBatchType());
  });
  program.App().DispatchAppEvent(SAppEvent(eAppEventBatchBegin, 4, 0), false);
  program.App().DispatchAppEvent(SAppEvent(eAppEventBatchEnding, 0, 0), false);
  program.App().DispatchAppEvent(SAppEvent(eAppEventBatchEnd, 0, 0), false);
  // The type is set before the begin event (18) is forwarded and cleared before the end event (19)
  // is. So the listeners see 4 with 18, still 4 with 17, and 0 with 19.
  const std::vector<std::pair<int, int>> expected{{18, 4}, {17, 4}, {19, 0}};
  EXPECT_EQ(seen, expected);
}

TEST(AppEvents, APostedEventArrivesWholeAfterItsSenderReturned) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  appevents::Program& program = framed.program;
  CMainFrame& frame = framed.frame;
  std::vector<SAppEvent> heard;
  frame.SetAppEventListenerForTesting(appevents::Place::eWelcomeView, [&](const SAppEvent& e) { heard.push_back(e); });
  // Lends only its address, to show that m_pData comes through as the same pointer.
  int sender = 0;
  // Declared outside the block below because the posted copy carries just the pointer to it; it
  // has to live until the event has been heard and compared.
  VXEvent engine(SEventID{110, 1}, 0u, 0u, nullptr, nullptr, nullptr, 100, 0);
  {
    // The sender's record lives on its stack only while it sends.
    SAppEvent event(42, &sender, 3, 9, u"first text", u"ignored", &engine);
    // The constructor leaves the second text empty even when one is passed, so a sender that needs
    // it sets the member afterwards, as the next statement does.
    EXPECT_TRUE(event.m_strText2.IsEmpty());
    event.m_strText2 = u"second text";
    program.App().DispatchAppEvent(event, true);
    // The copy is taken during the dispatch. If the queue held the sender's own record, the
    // listener would get this text, or read a record that is already gone after the block.
    event.m_strText = u"changed after the post";
    EXPECT_TRUE(heard.empty());
  }
  // The posted event is delivered only when messages are handled, so the test pumps until the
  // listener has noted it.
  ASSERT_TRUE(testsupport::PumpUntil([&] { return !heard.empty(); }));
  ASSERT_EQ(heard.size(), 1u);
  const SAppEvent& e = heard.front();
  EXPECT_EQ(e.m_nType, 42);
  EXPECT_EQ(e.m_pData, &sender);
  EXPECT_EQ(e.m_nParam, 3);
  EXPECT_EQ(e.m_nValue, 9);
  EXPECT_EQ(plat::ToUtf8(e.m_strText.view()), "first text");
  EXPECT_EQ(plat::ToUtf8(e.m_strText2.view()), "second text");
  EXPECT_EQ(e.m_pEvent, &engine);
  // Assignment carries the same seven fields.
  SAppEvent assigned(0, 0, 0);
  // The target starts with zeros and no pointers or texts, so what the checks below find can only
  // have come from the assignment.
  assigned = e;
  EXPECT_EQ(assigned.m_pData, &sender);
  EXPECT_EQ(assigned.m_nValue, 9);
  EXPECT_EQ(plat::ToUtf8(assigned.m_strText2.view()), "second text");
  EXPECT_EQ(assigned.m_pEvent, &engine);
}

// The leak check at the end of the process sees every copy freed: those
// still queued when the window went and one whose post failed.
TEST(AppEvents, CopiesQueuedWhenTheWindowGoesOrNeverPostedAreFreed) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  appevents::Program& program = framed.program;
  CMainFrame& frame = framed.frame;
  int heard = 0;
  frame.SetAppEventListenerForTesting(appevents::Place::eWelcomeView, [&](const SAppEvent&) { ++heard; });
  // Three copies, so that freeing just the first one queued would still show as a leak.
  for (int i = 0; i < 3; ++i) {
    SAppEvent event(44, nullptr, i, 0, u"a text long enough to live on the heap of its own", nullptr, nullptr);
    program.App().DispatchAppEvent(event, true);
  }
  // Makes sure the copies are still waiting; had they been delivered already, destroying the
  // window would prove nothing about them.
  ASSERT_TRUE(AppEventsQueued(frame.m_hWnd));
  // The window has to free what is queued for it without forwarding it: heard stays 0, so no
  // listener runs while the frame is being torn down.
  frame.DestroyWindow();
  EXPECT_EQ(heard, 0);
  // A frame object without its window is still the main window here: the post fails.
  program.App().m_pMainWnd = &frame;
  program.App().DispatchAppEvent(SAppEvent(44, nullptr, 0, 0, u"another text that needs the heap", nullptr, nullptr),
                                 true);
  // The log line is the visible trace of the failed post, since the dispatch itself reports
  // nothing to this caller. It names the event's type, 44.
  EXPECT_NE(program.LogText().find("Application event 44 could not be posted"), std::string::npos);
}

TEST(AppEvents, TheLoaderOverlayAndTheViewsDecideWhoHearsAnEvent) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  appevents::Program program(folder);
  ASSERT_TRUE(program.Started());
  struct Case {
    const char* what;
    bool overlay, databaseView;
    // The listener there, on hearing the event, brings up the overlay or
    // switches to the database view.
    std::optional<appevents::Place> raisesOverlay, switchesView;
    // In the order of hearing: the vectors are compared element by element, so the right places in
    // a wrong order fail too.
    std::vector<appevents::Place> expected;
  };
  // The overlay is asked about again between places, not once per event. When the folder tree
  // raises it, the category tree, the ID plate and the view are passed over and the load screen
  // hears the event instead. The database view is asked about after the welcome view has heard, so
  // a switch made there lets both views hear the same event.
  const Case cases[] = {
      {"the welcome view shown", false, false, {}, {},
       {appevents::Place::eFolderTree, appevents::Place::eCategoryTree, appevents::Place::eIDPlate, appevents::Place::eWelcomeView}},
      {"the database view shown", false, true, {}, {},
       {appevents::Place::eFolderTree, appevents::Place::eCategoryTree, appevents::Place::eIDPlate, appevents::Place::eDatabaseView}},
      {"the loader overlay up", true, false, {}, {}, {appevents::Place::eLoadScreen}},
      {"the folder tree brings the overlay up", false, false, appevents::Place::eFolderTree, {},
       {appevents::Place::eFolderTree, appevents::Place::eLoadScreen}},
      {"the ID plate brings the overlay up", false, true, appevents::Place::eIDPlate, {},
       {appevents::Place::eFolderTree, appevents::Place::eCategoryTree, appevents::Place::eIDPlate, appevents::Place::eLoadScreen}},
      {"the welcome view switches to the database view", false, false, {}, appevents::Place::eWelcomeView,
       {appevents::Place::eFolderTree, appevents::Place::eCategoryTree, appevents::Place::eIDPlate, appevents::Place::eWelcomeView, appevents::Place::eDatabaseView}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new frame for each case, since the overlay, the shown view and the listeners set by one
    // case would otherwise carry into the next.
    CMainFrame frame;
    ASSERT_TRUE(program.CreateFrame(frame));
    frame.SetLoaderOverlayForTesting(c.overlay);
    frame.SetDatabaseViewShownForTesting(c.databaseView);
    std::vector<appevents::Place> heard;
    for (int p = 0; p < static_cast<int>(appevents::Place::eCount); ++p) {
      const auto place = static_cast<appevents::Place>(p);
      frame.SetAppEventListenerForTesting(place, [&, place](const SAppEvent&) {
        heard.push_back(place);
        // An empty optional equals no place, so cases without a raiser or a switcher never enter
        // these branches.
        if (c.raisesOverlay == place) frame.SetLoaderOverlayForTesting(true);
        if (c.switchesView == place) frame.SetDatabaseViewShownForTesting(true);
      });
    }
    program.App().DispatchAppEvent(SAppEvent(46, 0, 0), false);
    EXPECT_EQ(heard, c.expected);
    // The listeners hold a reference to heard, which is destroyed before the frame because it was
    // declared later. Taking the window down here keeps heard alive while that happens.
    frame.DestroyWindow();
  }
}

TEST(AppEvents, EventsArmTheFrameTimersThatFollowThem) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  appevents::Program& program = framed.program;
  CMainFrame& frame = framed.frame;
  struct Case {
    const char* what;
    int type, parameter;
    UINT group, code;  // group 0: no engine event
    bool overlay;
    std::vector<UINT> armed;
  };
  // For type 15 the engine event's group and code pick the timer: group 80 with code 1 arms 12,
  // with code 100 arms 24, and with code 7 arms none. The end of background work (500/3) arms 25,
  // or 27 while the overlay is up. For type 54 the parameter decides: 59 arms 20, 56 nothing.
  const Case cases[] = {
      {"a reload request", 5, 0, 0, 0, false, {19}},
      {"the script editor gone", 62, 0, 0, 0, false, {15}},
      {"the script window changed its scripts", 54, 59, 0, 0, false, {20}},
      {"another script change", 54, 56, 0, 0, false, {}},
      {"a panic of code 1", 15, 0, 80, 1, false, {12}},
      {"a panic of code 100", 15, 0, 80, 100, false, {24}},
      {"a panic of code 200", 15, 0, 80, 200, false, {31}},
      {"a panic of an unknown code", 15, 0, 80, 7, false, {}},
      {"background work started", 15, 0, 500, 1, false, {9}},
      {"background work ended", 15, 0, 500, 3, false, {25}},
      {"background work ended under the overlay", 15, 0, 500, 3, true, {27}},
      {"data activity", 15, 0, 110, 0, false, {8}},
      {"cache activity", 15, 0, 520, 1, false, {8}},
  };
  // Only the timers listed here are looked for, so a timer newly armed by an event has to be added
  // to be noticed. Some, such as 13, 21 and 29, are expected in no case and guard against arming
  // too much. The ids ascend, and armed comes out in the same order.
  const UINT timers[] = {8, 9, 12, 13, 15, 19, 20, 21, 24, 25, 27, 29, 31};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame.SetLoaderOverlayForTesting(c.overlay);
    // Built for every case, but passed on only when the group is not 0; otherwise the event
    // carries a null engine pointer.
    VXEvent engine(SEventID{c.group, c.code}, 0u, 0u, nullptr, nullptr, nullptr, 100, 0);
    program.App().DispatchAppEvent(SAppEvent(c.type, nullptr, c.parameter, 0, nullptr, nullptr, c.group ? &engine : nullptr),
                                   false);
    std::vector<UINT> armed;
    // KillTimer succeeds only for a timer that exists, so it serves as the question and also
    // disarms the timer, leaving none of the listed ones for the next case.
    for (UINT timer : timers)
      if (::KillTimer(frame.m_hWnd, timer)) armed.push_back(timer);
    EXPECT_EQ(armed, c.armed);
  }
}

TEST(AppEvents, TheRepairNoticeIsScheduledOncePerRun) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  appevents::Program& program = framed.program;
  CMainFrame& frame = framed.frame;
  AppEventsEngineEvent first(500, 4, u"The database needs a repair.");
  program.App().DispatchAppEvent(first.app, false);
  // Removing the timer here is what gives the second check its meaning: a timer found after the
  // second notice could only have been armed anew.
  EXPECT_TRUE(::KillTimer(frame.m_hWnd, CMainFrame::kTimerRepairNotice));
  AppEventsEngineEvent second(500, 4, u"Another notice.");
  program.App().DispatchAppEvent(second.app, false);
  EXPECT_FALSE(::KillTimer(frame.m_hWnd, CMainFrame::kTimerRepairNotice));
  // The second notice neither schedules the timer nor replaces the text kept from the first.
  EXPECT_EQ(plat::ToUtf8(CMainFrame::RepairNoticeText().view()), "The database needs a repair.");
}

// The thread's execution state answers what the thread asked for last; a
// thread that never asked answers ES_CONTINUOUS.
TEST(AppEvents, WithPreventSleepOffTheBackgroundWorkNeverAsksToStayAwake) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  appevents::Program& program = framed.program;
  CMainFrame& frame = framed.frame;
  VXProperty* preventSleep = program.App().GetAppSettings()->VXPGetProperty(CAppSettings::ePrefPreventSleep);
  ASSERT_NE(preventSleep, nullptr);
  preventSleep->SetBool(false);
  AppEventsEngineEvent started(500, 1), ended(500, 3);
  program.App().DispatchAppEvent(started.app, false);
  EXPECT_FALSE(ThreadHoldsSleepInhibitorForTesting());
  program.App().DispatchAppEvent(ended.app, false);
  // SetThreadExecutionState returns the state that was in force before the call. ES_CONTINUOUS
  // alone means that no request to stay awake is pending.
  EXPECT_EQ(::SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS);
  // With the preference on, the work's start asks and its end lets go.
  preventSleep->SetBool(true);
  program.App().DispatchAppEvent(started.app, false);
  // Asks for the same state it expects to find, so the work's request stays in force. Passing
  // ES_CONTINUOUS alone would drop it here, and the check after the end event would pass even if
  // that event released nothing.
  EXPECT_EQ(::SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED), ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
  program.App().DispatchAppEvent(ended.app, false);
  EXPECT_EQ(::SetThreadExecutionState(ES_CONTINUOUS), ES_CONTINUOUS);
}

TEST(AppEvents, TheContextStackAnnouncesEachNewContext) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  appevents::Program& program = framed.program;
  CMainFrame& frame = framed.frame;
  std::vector<int> announced;
  // Placed at the welcome view, which hears events as long as it is shown and no overlay is up. It
  // is set after the frame was made, so the first context is not among those noted.
  frame.SetAppEventListenerForTesting(appevents::Place::eWelcomeView, [&](const SAppEvent& e) {
    if (e.m_nType == eAppEventContextChanged) announced.push_back(e.m_nParam);
  });
  COrvidaAppContext& context = program.App().AppContext();
  // The welcome view took the focus as the frame was made: its context is
  // the first one.
  EXPECT_EQ(context.GetContext(), CViewWndWelcome::kContextID);
  // PopContext answers the context that is current after the pop, and the last entry is never
  // removed: with one entry it answers that entry and leaves it.
  EXPECT_EQ(context.PopContext(), CViewWndWelcome::kContextID);
  // Replaces the current entry instead of adding one: the next pop answers 0xF100100, not the
  // welcome view's context.
  EXPECT_EQ(context.SetContext(0xF100100), 0);
  EXPECT_EQ(context.PopContext(), 0xF100100);
  EXPECT_EQ(context.GetContext(), 0xF100100);
  // From here the stack is 0xF100100, 45368, 0xF200204. The first pop uncovers 45368, the second
  // 0xF100100, and the third finds a single entry and answers it again.
  context.PushContext(45368);
  context.PushContext(0xF200204);
  EXPECT_EQ(context.PopContext(), 45368);
  EXPECT_EQ(context.PopContext(), 0xF100100);
  EXPECT_EQ(context.PopContext(), 0xF100100);
  // One announcement for the set and one for each push. The pops announce nothing, although two of
  // them change the current context.
  const std::vector<int> expected{0xF100100, 45368, 0xF200204};
  EXPECT_EQ(announced, expected);
}

TEST(AppEvents, HelpRequestsLoseTheirBaseAndFollowTheContext) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  appevents::Program program(folder);
  ASSERT_TRUE(program.Started());
  struct Case {
    const char* what;
    DWORD_PTR id;
    UINT command;
    int context;  // 0: none set
    unsigned long topic;
    unsigned command2;
  };
  // The bases are multiples of 0x10000 up to 0x60000: 0x10000 + 45090 becomes 45090, while
  // 0xF100153 lies beyond them and stays whole. A set context replaces the topic for HELP_CONTEXT
  // only, and 0xF100000 counts as none. Command -1 keeps its own topic but is logged as command 1;
  // HELP_CONTENTS (3) and HELP_FINDER (11) pass their id on unchanged, base included.
  const Case cases[] = {
      {"a context request below the bases", 0x1234, HELP_CONTEXT, 0, 0x1234, 1},
      {"a command's id", 0x10000 + 45090, HELP_CONTEXT, 0, 45090, 1},
      {"a resource's id", 0x20000 + 128, HELP_CONTEXT, 0, 128, 1},
      {"a prompt's id", 0x30000 + 7, HELP_CONTEXT, 0, 7, 1},
      {"an id of the fourth base", 0x40000 + 9, HELP_CONTEXT, 0, 9, 1},
      {"a non-client area's id", 0x50000 + 2, HELP_CONTEXT, 0, 2, 1},
      {"a control's id", 0x60000 + 1001, HELP_CONTEXT, 0, 1001, 1},
      {"an own context id", 0xF100153, HELP_CONTEXT, 0, 0xF100153, 1},
      {"the no-context id set", 0x10000 + 45090, HELP_CONTEXT, 0xF100000, 45090, 1},
      {"a context request with a context", 0x10000 + 45090, HELP_CONTEXT, 0xF100100, 0xF100100, 1},
      {"an unmapped request with a context", 0x10000 + 45090, static_cast<UINT>(-1), 0xF100100, 45090, 1},
      {"the contents with a context", 0x10000 + 45090, HELP_CONTENTS, 0xF100100, 0x10000 + 45090, 3},
      {"the finder with a context", 0x20000 + 5, HELP_FINDER, 0xF100100, 0x20000 + 5, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set in every case, also to 0, so that the context of the case before does not decide this
    // one.
    program.App().AppContext().SetContext(c.context);
    program.App().WinHelpInternal(c.id, c.command);
    char line[96];
    std::snprintf(line, sizeof line, "Help request: topic %lu, command %u", c.topic, c.command2);
    const std::string log = program.LogText();
    // The log grows over all the cases, so the last request in it is the one just made.
    const size_t last = log.rfind("Help request: topic");
    // Has to stop the test: compare and substr below throw when given npos as a position.
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(log.compare(last, std::strlen(line), line), 0) << log.substr(last, 60);
  }
}

// In translator mode the request is shown as the program understood it
// before the help opens.
TEST(AppEvents, TranslatorModeShowsWhatAHelpRequestBecame) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  framed.frame.ShowWindow(SW_SHOW);
  ASSERT_TRUE(VXSettingsStore::Instance()->SetBoolUM(u"app.rm.translatormode", true));
  framed.program.App().AppContext().SetContext(0xF100100);
  std::string shown;
  testsupport::ModalScript script;
  // Runs inside the message box's modal loop, because WinHelpInternal does not return until the
  // box is closed. False asks for another try later, true ends the script.
  script.step = [&] {
    // Walks the top-level windows in their stacking order and looks into those the frame owns. The
    // box is recognised by the text of one of its children, not by its title.
    for (HWND w = ::GetWindow(framed.frame.m_hWnd, GW_HWNDFIRST); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
      if (::GetWindow(w, GW_OWNER) != framed.frame.m_hWnd) continue;
      for (HWND c = ::GetWindow(w, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
        char16_t text[512] = {};
        const LRESULT n = ::SendMessageW(c, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text));
        // n is the number of characters copied; a negative answer counts as 0, since as a size_t
        // it would become a huge length.
        const std::string line = plat::ToUtf8(std::u16string(text, static_cast<size_t>(n > 0 ? n : 0)));
        if (line.find("Processing Help Request") == std::string::npos) continue;
        // Kept before OK is sent, as the box and its children may be gone afterwards.
        shown = line;
        ::SendMessageW(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return true;
      }
    }
    return false;
  };
  // Started before the request, since the call below blocks until the script has pressed OK.
  script.Start();
  testsupport::Watchdog watchdog("the translator's help message", 120);
  framed.program.App().WinHelpInternal(0x10000 + 45090, HELP_CONTEXT);
  // The data is the id as passed, 0x10000 + 45090 = 110626, and the base id is what remains
  // without 0x10000. The context 0xF100100, in decimal 252707072, then takes the place of 45090,
  // and the log shows that same topic.
  EXPECT_EQ(shown,
            " Processing Help Request for data 110626/0x1b022 (Base ID: 45090/0xb022) and command\r\n\r\n1 ''\r\n\r\n"
            " (HELP_CONTEXT mapped to context id 252707072)\n");
  EXPECT_NE(framed.program.LogText().find("Help request: topic 252707072, command 1"), std::string::npos);
}

TEST(AppEvents, QueryDataLoadingAndCategoryUpdatesShowTheirTextAndBusyStateWhileTheyRun) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed(appevents::String("VXR_MAINFRAME_STATUSBAR_QUERYMGR_LOADVQCACHE", "loading query data") +
                           appevents::String("VXR_MAINFRAME_STATUSBAR_DDCAT_UPDATE", "updating categories"));
  ASSERT_TRUE(framed.ready);
  struct Case {
    UINT group, code;
    int busy;
    const char* text;
  };
  // One running sequence, not separate cases: the busy count carries over from row to row. Loading
  // raises it to 1 and the category update to 2. The update's end brings it back to 1 and empties
  // the text, though the loading still runs. 5300/102 ends the loading, and 5300/100 changes
  // neither the count nor the text.
  const Case cases[] = {{5300, 101, 1, "loading query data"}, {5600, 100, 2, "updating categories"},
                        {5600, 101, 1, ""},                     {5300, 102, 0, ""},
                        {5300, 100, 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.group << "/" << c.code);
    // Lives until the end of the pass, which is enough because the event is dispatched directly
    // and not posted.
    AppEventsEngineEvent event(c.group, c.code);
    framed.program.App().DispatchAppEvent(event.app, false);
    EXPECT_EQ(framed.frame.GetBusyCount(), c.busy);
    EXPECT_EQ(plat::ToUtf8(framed.frame.GetStatusBar()->GetPaneText(0).view()), c.text);
  }
}
