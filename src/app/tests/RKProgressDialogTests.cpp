// The frame's modeless progress dialog on the offscreen platform: its width
// by the screen's resolution and its reuse, positions beyond the range and
// below it, StepIt on the bar and on the task bar (the launcher-entry
// signal heard on a private session bus of dbus-run-session), one cancel
// request however often Cancel is pressed, the focus given back, the frame
// deleting the dialog once its window is gone; the estimate of the time
// left by a clock the test sets; the helper without a dialog.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "gdi/WindowPaint.h"
#include "src/app/feedback/RKProgressDialog.h"
#include "src/app/tests/MainFrameBusyTestSupport.h"
#include "testsupport/Eventually.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/ModalScript.h"
#include "testsupport/SessionBusProcess.h"
#include "testsupport/TestWindow.h"
#include "testsupport/Watchdog.h"
#include "ui/Taskbar.h"
#include "win32/TextConv.h"

namespace {

const std::string kProgressTestStrings =
    busytest::String("VXR_PROGRESSDIALOG_ESTIMATE", "Time left: {0}") +
    busytest::String("VXR_IDSCORE_TIME_LESSTHANNSECONDS", "less than {sec} seconds") +
    busytest::String("VXR_IDSCORE_TIME_LESSTHANONEMINUTE", "less than a minute");

int ProgressTestPostedCancels(HWND frame, std::vector<MSG>& taken) {
  int cancels = 0;
  MSG msg;
  while (::PeekMessageW(&msg, frame, CRKProgressDialog::s_nMessage, CRKProgressDialog::s_nMessage, PM_REMOVE)) {
    if (msg.wParam == CRKProgressDialog::kMsgCancel) ++cancels;
    taken.push_back(msg);
  }
  return cancels;
}

}  // namespace

TEST(RKProgressDialog, TheFramesDialogMovesTheBarAndTheTaskBarAndCancelsOnce) {
  if (!testsupport::InSessionBusProcess()) return;
  const char* address = ::getenv("DBUS_SESSION_BUS_ADDRESS");
  ASSERT_NE(address, nullptr);
  plat::ui::LauncherEntryListenerForTesting launcher(address);
  ASSERT_TRUE(testsupport::Eventually([&] { return launcher.Ready(); }));
  testsupport::TestFolder folder;
  busytest::Program program(folder, kProgressTestStrings);
  ASSERT_TRUE(program.Started());
  CMainFrame& frame = program.Frame();
  const HWND probe = testsupport::MakeTestWindow(10, 10, 100, 60, frame.GetSafeHwnd(), DefWindowProcW,
                                                 WS_CHILD | WS_VISIBLE);
  ::SetFocus(probe);
  ASSERT_EQ(::GetFocus(), probe);

  plat::gdi::SetScreenResolution(144);
  ASSERT_TRUE(frame.ShowProgressDialog(true, false, 500, true));
  plat::gdi::SetScreenResolution(0);
  CRKProgressDialog* dialog = frame.GetProgressDialog();
  ASSERT_NE(dialog, nullptr);
  const HWND window = dialog->GetSafeHwnd();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(dialog->GetWidth(), 750);
  EXPECT_EQ(CRKProgressDialog::CurrentProgressWindow(), window);
  EXPECT_NE(::GetFocus(), probe);
  EXPECT_NE(frame.GetBusyOverlay(), nullptr);
  ASSERT_TRUE(frame.ShowProgressDialog(true, false, 400, true));
  EXPECT_EQ(frame.GetProgressDialog(), dialog);
  EXPECT_EQ(dialog->GetSafeHwnd(), window);
  EXPECT_EQ(dialog->GetWidth(), 400);

  // Each case starts from its range's minimum: a position beyond a range
  // raises its maximum again when the range is set.
  struct Case {
    const char* what;
    int minimum, maximum, before, position;
    int expectedPos, expectedMax, expectedBar;
  };
  const Case cases[] = {
      {"beyond the maximum", 0, 100, 0, 150, 150, 150, 100},
      {"below the minimum", 0, 100, 0, -5, 0, 100, 0},
      {"a range of nothing", 7, 7, 7, 0, 7, 7, 100},
      {"a wider range after half of it", 0, 1000, 500, 500, 500, 1000, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialog->SetPos(c.minimum);
    dialog->SetRange(c.minimum, c.minimum);
    dialog->SetPos(c.before);
    dialog->SetRange(c.minimum, c.maximum);
    dialog->SetPos(c.position);
    EXPECT_EQ(dialog->GetPos(), c.expectedPos);
    EXPECT_EQ(dialog->GetRangeMax(), c.expectedMax);
    EXPECT_EQ(dialog->GetShownBarPos(), c.expectedBar);
  }

  dialog->SetPos(0);
  dialog->SetRange(0, 10);
  dialog->SetPos(0);
  dialog->StepIt();
  dialog->StepIt();
  EXPECT_EQ(dialog->GetPos(), 2);
  EXPECT_EQ(dialog->GetShownBarPos(), 20);
  plat::ui::TaskbarStateForTesting taskbar;
  ASSERT_TRUE(plat::ui::TaskbarStateOfWindowForTesting(frame.GetSafeHwnd(), &taskbar));
  EXPECT_EQ(taskbar.state, TBPF_NORMAL);
  EXPECT_EQ(taskbar.completed, 2u);
  EXPECT_EQ(taskbar.total, 10u);
  const auto heard = [&](double progress, bool visible) {
    for (const auto& update : launcher.Updates())
      if (update.appUri == "application://orvida5.desktop" && update.visible == visible &&
          (progress < 0 || update.progress == progress))
        return true;
    return false;
  };
  EXPECT_TRUE(testsupport::Eventually([&] { return heard(0.1, true) && heard(0.2, true); }));

  // Another progress dialog of the frame's cancelled: the frame's own stays.
  {
    CRKProgressDialogHelper other(true, false, 500, true, &frame);
    ASSERT_NE(other.GetDialog(), nullptr);
    ::SendMessageW(other.GetDialog()->GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(other.IsCancelled());
    std::vector<MSG> others;
    EXPECT_EQ(ProgressTestPostedCancels(frame.GetSafeHwnd(), others), 1);
    for (const MSG& msg : others) ::DispatchMessageW(&msg);
    EXPECT_TRUE(::IsWindow(window));
    EXPECT_FALSE(dialog->m_bCancelled);
  }
  EXPECT_EQ(CRKProgressDialog::CurrentProgressWindow(), window);

  // Cancel pressed twice: one request, the dialog stays for its owner.
  ::SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
  ::SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(dialog->m_bCancelled);
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(window, IDCANCEL)));
  EXPECT_TRUE(::IsWindow(window));
  std::vector<MSG> taken;
  EXPECT_EQ(ProgressTestPostedCancels(frame.GetSafeHwnd(), taken), 1);
  for (const MSG& msg : taken) ::DispatchMessageW(&msg);
  EXPECT_FALSE(::IsWindow(window));
  EXPECT_EQ(::GetFocus(), probe);
  EXPECT_EQ(CRKProgressDialog::CurrentProgressWindow(), nullptr);
  EXPECT_EQ(frame.GetBusyOverlay(), nullptr);
  EXPECT_TRUE(testsupport::PumpUntil([&] { return frame.GetProgressDialog() == nullptr; }));
  ASSERT_TRUE(plat::ui::TaskbarStateOfWindowForTesting(frame.GetSafeHwnd(), &taskbar));
  EXPECT_EQ(taskbar.state, TBPF_NOPROGRESS);
  EXPECT_TRUE(testsupport::Eventually([&] { return launcher.Updates().back().visible == false; }));
  ::DestroyWindow(probe);
}

namespace {
ULONGLONG g_progressTestNow = 1000000;
}  // namespace

TEST(RKProgressDialog, TheEstimateComesAfterItsIntervalAndShrinksAsTheWorkGoesOn) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  busytest::Program program(folder, kProgressTestStrings);
  ASSERT_TRUE(program.Started());
  CRKProgressDialog::SetClockForTesting([] { return g_progressTestNow; });
  CRKProgressDialogHelper helper(true, false, 500, true, &program.Frame());
  CRKProgressDialog* dialog = helper.GetDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->SetFooter(u"Copying");
  helper.SetRange(0, 100);
  const ULONGLONG start = g_progressTestNow;
  struct Step {
    ULONGLONG at;  // ms since the clock started
    int position;
    const char* footer;
  };
  const Step steps[] = {
      {3000, 5, ""},                                              // 5 % after 3 s: nothing yet
      {4800, 11, "Copying\nTime left: less than a minute"},       // 436 ms a file, 89 to go
      {5500, 30, "Copying\nTime left: less than a minute"},       // within 2 s of the last one
      {7000, 30, "Copying\nTime left: less than 30 seconds"},     // 233 ms a file, 70 to go
      {9500, 60, "Copying\nTime left: less than 15 seconds"},     // 158 ms a file, 40 to go
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.position);
    g_progressTestNow = start + s.at;
    helper.SetPos(s.position);
    EXPECT_EQ(plat::ToUtf8(dialog->GetShownFooter().view()), s.footer);
  }
  // Past a minute left the duration is the locale's.
  dialog->EnableEstimate(true);
  g_progressTestNow += 6000;
  helper.SetPos(1);
  const std::string longer = plat::ToUtf8(dialog->GetShownFooter().view());
  EXPECT_EQ(longer.rfind("Copying\nTime left: ", 0), 0u) << longer;
  EXPECT_EQ(longer.find("less than"), std::string::npos) << longer;
  CRKProgressDialog::SetClockForTesting({});
}

TEST(RKProgressDialog, AHelperWithoutADialogDoesNothing) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  busytest::Program program(folder);
  ASSERT_TRUE(program.Started());
  auto* helper = new CRKProgressDialogHelper(true, false, 500, true, &program.Frame());
  ASSERT_NE(helper->GetDialog(), nullptr);
  const HWND window = helper->GetDialog()->GetSafeHwnd();
  helper->StepIt();
  EXPECT_EQ(helper->GetDialog()->GetPos(), 1);
  EXPECT_FALSE(helper->IsCancelled());
  // The dialog deletes itself once its window is gone (the leak check sees it).
  CRKProgressDialogHelper::Delete(helper);
  EXPECT_EQ(helper, nullptr);
  EXPECT_FALSE(::IsWindow(window));
  CRKProgressDialogHelper::Delete(helper);
}

// The innermost dialog is the current progress window: a message hides it
// (and only it) while it is up, and closing it makes the outer one current.
TEST(RKProgressDialog, NestedDialogsFormAStackThatAMessageHidesTheTopOf) {
  if (!testsupport::InFreshProcess()) return;
  testsupport::TestFolder folder;
  busytest::Program program(folder, {}, {},
                            "<message_group><msg resid=\"VXR_MSG_TEST_NOTE\"><m xml:lang=\"x-default\">"
                            "<cap>A note</cap></m></msg></message_group>");
  ASSERT_TRUE(program.Started());
  auto* outer = new CRKProgressDialogHelper(true, false, 500, true, &program.Frame());
  auto* inner = new CRKProgressDialogHelper(true, false, 500, true, &program.Frame());
  ASSERT_NE(outer->GetDialog(), nullptr);
  ASSERT_NE(inner->GetDialog(), nullptr);
  const HWND outerWindow = outer->GetDialog()->GetSafeHwnd();
  const HWND innerWindow = inner->GetDialog()->GetSafeHwnd();
  EXPECT_EQ(CRKProgressDialog::CurrentProgressWindow(), innerWindow);

  // Inside the message's modal run: what the two progress windows show, then OK.
  bool seen = false, innerVisible = true, innerEnabled = true, outerVisible = false;
  testsupport::ModalScript script;
  script.step = [&] {
    const HWND dialog = ::GetActiveWindow();
    if (!dialog || dialog == innerWindow || dialog == outerWindow ||
        !::GetDlgItem(dialog, kTaskDialogMainInstructionId))
      return false;
    seen = true;
    innerVisible = ::IsWindowVisible(innerWindow) != FALSE;
    innerEnabled = ::IsWindowEnabled(innerWindow) != FALSE;
    outerVisible = ::IsWindowVisible(outerWindow) != FALSE;
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  };
  script.Start();
  {
    testsupport::Watchdog watchdog("the note over the progress dialogs", 120);
    EXPECT_EQ(CRKResManager::Instance()->ShowTaskDialog(u"VXR_MSG_TEST_NOTE", &program.Frame(), 1), IDOK);
  }
  EXPECT_TRUE(seen);
  EXPECT_FALSE(innerVisible);
  EXPECT_FALSE(innerEnabled);
  EXPECT_TRUE(outerVisible);
  EXPECT_TRUE(::IsWindowVisible(innerWindow));
  EXPECT_TRUE(::IsWindowEnabled(innerWindow));

  CRKProgressDialogHelper::Delete(inner);
  EXPECT_EQ(CRKProgressDialog::CurrentProgressWindow(), outerWindow);
  CRKProgressDialogHelper::Delete(outer);
  EXPECT_EQ(CRKProgressDialog::CurrentProgressWindow(), nullptr);
  script.DestroyWindow();
}
