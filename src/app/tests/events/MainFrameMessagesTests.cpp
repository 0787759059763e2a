// The main frame's window and system messages on the offscreen platform,
// each test in a process of its own: setting changes (the immersive colour
// set in any case does nothing, a wallpaper change is only logged, a burst
// gives one refresh 2 s after its last change); the destroy stores the
// placement; the docking-pane, load-screen and print-queue messages and
// command help answer as their table says.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <tuple>
#include <string>
#include <vector>

#include "AppEventsTestSupport.h"
#include "base/VXBlob.h"
#include "src/app/application/OrvidaAppContext.h"
#include "src/app/application/OrvidaStaticTables.h"
#include "testsupport/FreshProcess.h"
#include "ui/WinUser.h"
#include "ui/XTPDockingPane.h"
#include "ui/XTPStatusBar.h"

namespace {

// Looks the timer up in the offscreen platform. When no timer with that id is armed on the frame's
// window it returns false and leaves elapse untouched, so a test asserts the result before it
// reads the interval.
bool MainFrameMessagesArmed(CMainFrame& frame, UINT_PTR id, UINT* elapse = nullptr) {
  plat::ui::WindowTimerStateForTesting state;
  if (!plat::ui::WindowTimerForTesting(frame.m_hWnd, id, &state)) return false;
  if (elapse) *elapse = state.elapse;
  return true;
}

// The message is sent, not posted: the frame has handled it when this returns, so the timer can be
// checked on the next line. A null section stands for a change that names none.
void MainFrameMessagesSettingChange(CMainFrame& frame, UINT flags, const char16_t* section) {
  frame.SendMessage(WM_SETTINGCHANGE, flags, reinterpret_cast<LPARAM>(section));
}

}  // namespace

TEST(MainFrameMessages, SettingChangesAreIgnoredLoggedOrRefreshedOnceAfterTheLast) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  CMainFrame& frame = framed.frame;
  int refreshes = 0;
  // The listener captures a local counter by reference, and framed, declared earlier, outlives
  // that counter. It is therefore taken off again at the end of the test, before the frame is torn
  // down.
  frame.SetAppEventListenerForTesting(appevents::Place::eWelcomeView, [&](const SAppEvent& e) {
    if (e.m_nType == eAppEventSettingsChanged) ++refreshes;
  });
  // The three spellings show that the name is found in any case and also inside a longer string,
  // as in the last one.
  for (const char16_t* section : {u"ImmersiveColorSet", u"immersivecolorset", u"xIMMERSIVECOLORSETx"}) {
    MainFrameMessagesSettingChange(frame, 0, section);
    EXPECT_FALSE(MainFrameMessagesArmed(frame, CMainFrame::kTimerMetricsRefresh)) << plat::ToUtf8(section);
  }
  // The log writes the flags in hexadecimal, so 20 appears as 0x14 below.
  MainFrameMessagesSettingChange(frame, 20, nullptr);
  EXPECT_FALSE(MainFrameMessagesArmed(frame, CMainFrame::kTimerMetricsRefresh));
  framed.program.App().GetLog()->Flush();
  EXPECT_NE(framed.program.LogText().find("System Settings Changed. Flags: 0x14, no section"), std::string::npos);

  // Each of the three changes restarts the wait. The clock is read after the last one, so a timer
  // still counting from the first would fire too early only by the time between the sends.
  for (int i = 0; i < 3; ++i) MainFrameMessagesSettingChange(frame, 0x2F, u"WindowMetrics");
  const auto last = std::chrono::steady_clock::now();
  UINT elapse = 0;
  ASSERT_TRUE(MainFrameMessagesArmed(frame, CMainFrame::kTimerMetricsRefresh, &elapse));
  EXPECT_EQ(elapse, 2000u);
  ASSERT_TRUE(testsupport::PumpUntil([&] { return refreshes > 0; }));
  // The clock starts just after the timer was armed, so the measured wait can fall slightly short
  // of 2000 ms; 10 ms are allowed for that.
  EXPECT_GE(std::chrono::steady_clock::now() - last, std::chrono::milliseconds(1990));
  // Pumping stops at the first refresh, so this count alone could miss a second one still to come.
  // The disarmed timer checked next rules that out.
  EXPECT_EQ(refreshes, 1);
  EXPECT_FALSE(MainFrameMessagesArmed(frame, CMainFrame::kTimerMetricsRefresh)) << "one refresh for the burst";
  frame.SetAppEventListenerForTesting(appevents::Place::eWelcomeView, nullptr);
}

TEST(MainFrameMessages, TheDestroyStoresThePlacementAndTheEditFontSize) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  CMainFrame& frame = framed.frame;
  VXSettingsStore& store = *VXSettingsStore::Instance();
  // With the old value gone, the placement read back below can only have been stored after this
  // point.
  store.DeleteUM(CMainFrame::kKeyPlacement);
  frame.MoveWindow(CRect(30, 40, 630, 440));
  WINDOWPLACEMENT expected{};
  expected.length = sizeof expected;
  // The expected placement has to be read while the window still exists.
  ASSERT_TRUE(::GetWindowPlacement(frame.m_hWnd, &expected));
  frame.DestroyWindow();
  VXBlob blob;
  ASSERT_TRUE(store.GetBlobUM(CMainFrame::kKeyPlacement, blob));
  // WINDOWPLACEMENT takes 44 bytes: three 4-byte fields, two points of 8 and a rectangle of 16.
  // The size is asserted before the copy, which would otherwise read past a shorter blob.
  ASSERT_EQ(blob.Size(), 44u);
  WINDOWPLACEMENT stored{};
  std::memcpy(&stored, blob.Buffer(), sizeof stored);
  EXPECT_EQ(stored.length, 44u);
  EXPECT_EQ(CRect(stored.rcNormalPosition), CRect(expected.rcNormalPosition));
  // The fallback of 0 makes a missing value fail the check.
  EXPECT_GT(store.GetInt32UM(u"app.editfontsize", 0), 0);
}

TEST(MainFrameMessages, TheNotificationsAndMessagesAnswerAsTheirTableSays) {
  if (!testsupport::InFreshProcess()) return;
  appevents::Framed framed;
  ASSERT_TRUE(framed.ready);
  CMainFrame& frame = framed.frame;
  struct Case {
    UINT message;
    WPARAM wParam;
    LRESULT result;
  };
  const UINT loadScreen = OrvidaRegisteredMessage(EOrvidaMessage::eDlgLoadScreen);
  // Docking-pane notifications 1 and 2 are answered with 1, and 7 with 0. The load-screen message
  // answers 0 for both WPARAM values used here, so only the timer tells them apart afterwards.
  for (const Case& c : {Case{XTPWM_DOCKINGPANE_NOTIFY, 1, 1}, Case{XTPWM_DOCKINGPANE_NOTIFY, 2, 1},
                        Case{XTPWM_DOCKINGPANE_NOTIFY, 7, 0}, Case{CMainFrame::kMsgPopupControlNotify, 1, 1},
                        Case{loadScreen, 1, 0}})
    EXPECT_EQ(frame.SendMessage(c.message, c.wParam), c.result) << c.message << " " << c.wParam;
  EXPECT_FALSE(MainFrameMessagesArmed(frame, CMainFrame::kTimerLoaderIdle)) << "only WPARAM 0 hides the load screen";
  UINT elapse = 0;
  EXPECT_EQ(frame.SendMessage(loadScreen, 0), 0);
  ASSERT_TRUE(MainFrameMessagesArmed(frame, CMainFrame::kTimerLoaderIdle, &elapse));
  EXPECT_EQ(elapse, 1000u);

  // The print queue's end hides its pane; a job printing with no worker changes nothing.
  const UINT printQueue = OrvidaRegisteredMessage(EOrvidaMessage::eVXPrintQueueMsg);
  CXTPStatusBarPane* pane = frame.GetStatusBar()->FindPane(CMainFrame::kPanePrintQueue);
  ASSERT_NE(pane, nullptr);
  frame.SendMessage(printQueue, 5);
  EXPECT_FALSE(pane->IsVisible());
  // Shown again by hand, so that the next check passes only if message 6 itself hides the pane.
  pane->SetVisible(TRUE);
  frame.SendMessage(printQueue, 6);
  EXPECT_FALSE(pane->IsVisible());

  // Command help asks for the context's topic, or the request's own under the base context.
  COrvidaAppContext& context = framed.program.App().AppContext();
  // The same request is sent under both contexts. Under 0x0F100000 its own topic is logged, in
  // decimal as 252707362; under 0x0F100333 the context's topic is, as 252707635. The numbers
  // differ, so the first log line cannot satisfy the second check.
  for (const auto& [set, request, topic] : {std::tuple{0x0F100000, 0x0F100222, 0x0F100222},
                                             std::tuple{0x0F100333, 0x0F100222, 0x0F100333}}) {
    context.SetContext(set);
    frame.SendMessage(WM_COMMANDHELP, 0, request);
    framed.program.App().GetLog()->Flush();
    EXPECT_NE(framed.program.LogText().find("Help request: topic " + std::to_string(topic)), std::string::npos)
        << std::hex << set;
  }
}
