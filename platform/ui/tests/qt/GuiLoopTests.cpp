// The message loop of the GUI thread inside Qt's event loop: which thread is
// the GUI thread; posts from a worker wake the dispatcher at once and arrive
// in order, and the idle loop does not spin; timers end the wait when due;
// a polling PeekMessageW lets Qt's pending events in; handles and queue
// input end MsgWaitForMultipleObjects; a dialog of Qt's running its own loop
// keeps posted and sent messages and timers arriving, through the thread
// object's pre-translation, and leaves WM_QUIT to the loop that ends on it,
// which may be the application object's Run.
#include <gtest/gtest.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "testsupport/TestWindow.h"
#include "testsupport/Watchdog.h"
#include "ui/Gui.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/Handle.h"
#include "win32/Sync.h"
#include "win32/WinApp.h"

using uiqttest::GuiProcess;

namespace {

std::chrono::nanoseconds GuiLoopThreadCpuTime() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

// What the dialog test's window hears while a dialog of Qt's runs.
struct GuiLoopDialogLog {
  std::atomic<int> timers{0};
  std::atomic<int> posted{0};
  std::atomic<int> sent{0};
  int postsExpected = 0;
  bool ended = false;
};
GuiLoopDialogLog* g_guiLoopDialog = nullptr;

constexpr UINT kGuiLoopPosted = WM_APP + 1;
constexpr UINT kGuiLoopSent = WM_APP + 2;
constexpr UINT kGuiLoopOpenDialog = WM_APP + 3;

void GuiLoopEndDialogWhenAllCame() {
  GuiLoopDialogLog& log = *g_guiLoopDialog;
  if (log.ended || log.timers < 5 || log.posted < log.postsExpected || log.sent < 1) return;
  log.ended = true;
  // Left for the outer loop: the dialog's loop must not eat it.
  PostQuitMessage(3);
  plat::ui::EndDialogForTesting(7);
}

LRESULT CALLBACK GuiLoopDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER: ++g_guiLoopDialog->timers; break;
    case kGuiLoopPosted: ++g_guiLoopDialog->posted; break;
    case kGuiLoopSent: ++g_guiLoopDialog->sent; return 42;
    case kGuiLoopOpenDialog: return plat::ui::ExecDialogForTesting();
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  GuiLoopEndDialogWhenAllCame();
  return 0;
}

// The dialog tests' window with its 10 ms timer (null when it cannot be made).
HWND GuiLoopDialogWindow() {
  HWND hwnd = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, &GuiLoopDialogProc);
  if (hwnd && !SetTimer(hwnd, 1, 10, nullptr)) return nullptr;
  return hwnd;
}

// A worker posting the log's messages to the window, then sending it one.
std::thread GuiLoopDialogWorker(HWND hwnd, GuiLoopDialogLog& log) {
  return std::thread([hwnd, &log] {
    for (int i = 0; i < log.postsExpected; ++i) PostMessageW(hwnd, kGuiLoopPosted, 0, 0);
    EXPECT_EQ(SendMessageW(hwnd, kGuiLoopSent, 0, 0), 42);
  });
}

// Counts the worker's posts it sees before their window does.
class GuiLoopApp : public CWinApp {
 public:
  int pretranslated = 0;
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message == kGuiLoopPosted) ++pretranslated;
    return FALSE;
  }
};

}  // namespace

TEST_F(GuiProcess, StartGuiMakesTheCallingThreadTheGuiThreadUntilStopGui) {
  if (!StartGuiProcess()) return;
  EXPECT_TRUE(plat::ui::IsGuiThread());
  EXPECT_FALSE(plat::ui::StartGui({"again"}));
  bool otherIsGui = true, otherStarts = true;
  std::thread([&] {
    otherIsGui = plat::ui::IsGuiThread();
    otherStarts = plat::ui::StartGui({"other"});
  }).join();
  EXPECT_FALSE(otherIsGui);
  EXPECT_FALSE(otherStarts);
  plat::ui::StopGui();
  EXPECT_FALSE(plat::ui::IsGuiThread());
  // Headless again: the queue works on its own condition.
  ASSERT_TRUE(PostMessageW(nullptr, WM_APP, 5, 0));
  MSG msg{};
  ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), 1);
  EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(GuiProcess, AHundredThousandPostsFromAWorkerArriveInOrderAndTheIdleLoopDoesNotSpin) {
  if (!StartGuiProcess()) return;
  testsupport::Watchdog watchdog("the posts of a worker", 600);
  HWND hwnd = testsupport::MakeTestWindow(0, 0, 10, 10);
  ASSERT_TRUE(hwnd);
  constexpr WPARAM kPosts = 100000;
  std::atomic<bool> idleStarts{false};
  std::thread worker([&] {
    for (WPARAM i = 0; i < kPosts; ++i) ASSERT_TRUE(PostMessageW(hwnd, WM_APP, i, 0));
    while (!idleStarts) std::this_thread::yield();  // paces the hand-over only: the loop waits for the posts
    // The queue stays empty for one second on purpose: the test measures the
    // GUI thread's processor time (not the wall clock) across that window, so
    // a busy machine cannot fail it; nothing is awaited here.
    std::this_thread::sleep_for(std::chrono::seconds(1));  // paces only: the idle window being measured, no wait
    PostMessageW(hwnd, WM_APP + 1, 0, 0);
  });
  MSG msg{};
  WPARAM next = 0;
  while (next < kPosts && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (msg.message != WM_APP) continue;
    if (msg.wParam != next) break;
    ++next;
  }
  EXPECT_EQ(next, kPosts) << "message " << msg.wParam << " came where " << next << " was due";
  const auto cpuBefore = GuiLoopThreadCpuTime();
  idleStarts = true;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0 && msg.message != WM_APP + 1) {
  }
  const auto idleCpu = GuiLoopThreadCpuTime() - cpuBefore;
  worker.join();
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 1));
  EXPECT_LT(idleCpu, std::chrono::milliseconds(50))
      << "the GUI thread used " << std::chrono::duration_cast<std::chrono::microseconds>(idleCpu).count()
      << " us of processor time while its queue stayed empty for a second";
  DestroyWindow(hwnd);
}

TEST_F(GuiProcess, ATimerOfTheGuiThreadEndsTheWaitWhenDue) {
  if (!StartGuiProcess()) return;
  HWND hwnd = testsupport::MakeTestWindow(0, 0, 10, 10);
  ASSERT_TRUE(hwnd);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(SetTimer(hwnd, 9, 10, nullptr), 9u);
  MSG msg{};
  for (int ticks = 0; ticks < 3;) {
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), 1);
    if (msg.message == WM_TIMER && msg.hwnd == hwnd && msg.wParam == 9) ++ticks;
  }
  // Three periods have passed at least: no tick came early.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  // A thread timer with its procedure, dispatched as the outer loop does.
  static std::atomic<int> procTicks{0};
  const UINT_PTR id = SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++procTicks; });
  ASSERT_NE(id, 0u);
  while (procTicks == 0 && GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  EXPECT_EQ(procTicks, 1);
  KillTimer(nullptr, id);
  DestroyWindow(hwnd);
}

TEST_F(GuiProcess, APollingPeekLetsQtsPendingEventsIn) {
  if (!StartGuiProcess()) return;
  bool ran = false;
  plat::ui::PostToolkitCallForTesting([&] { ran = true; });
  MSG msg{};
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_TRUE(ran);
}

namespace {
int g_guiLoopPaints = 0;
bool g_guiLoopInvalidateInPaint = false;

LRESULT CALLBACK GuiLoopPaintCountProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    ++g_guiLoopPaints;
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    // Asked while the widget paints: the toolkit queues it for later, with its region.
    if (g_guiLoopInvalidateInPaint) InvalidateRect(hwnd, nullptr, FALSE);
    g_guiLoopInvalidateInPaint = false;
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Full turns of the loop until the window painted (the bound only ends a hang).
bool GuiLoopPumpUntilPainted() {
  const DWORD start = GetTickCount();
  MSG msg{};
  while (g_guiLoopPaints == 0 && GetTickCount() - start < 10000)
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  return g_guiLoopPaints > 0;
}
}  // namespace

// A look for a key in the middle of long work (PM_QS_INPUT) takes the key
// the toolkit holds, while the repaint it has queued waits for the next
// full turn of the loop, which paints it: one asked for at once, and one
// asked while the window painted.
TEST_F(GuiProcess, AnInputPeekTakesTheToolkitsKeyWhileItsQueuedRepaintWaits) {
  if (!StartGuiProcess()) return;
  HWND hwnd = testsupport::MakeTestWindow(10, 10, 200, 100, nullptr, &GuiLoopPaintCountProc);
  ASSERT_NE(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  SetFocus(hwnd);
  InvalidateRect(hwnd, nullptr, FALSE);
  ASSERT_TRUE(GuiLoopPumpUntilPainted());
  for (const bool inPaint : {false, true}) {
    SCOPED_TRACE(inPaint ? "asked while painting" : "asked at once");
    g_guiLoopPaints = 0;
    if (inPaint) {
      g_guiLoopInvalidateInPaint = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      ASSERT_TRUE(GuiLoopPumpUntilPainted());
      g_guiLoopPaints = 0;
    } else {
      InvalidateRect(hwnd, nullptr, FALSE);
  }
  std::thread worker([] {
    INPUT press{};
    press.type = INPUT_KEYBOARD;
    press.ki.wVk = VK_ESCAPE;
    SendInput(1, &press, sizeof(INPUT));
  });
  worker.join();
  MSG msg{};
  bool got = false;
  const DWORD start = GetTickCount();
  // The bound only ends a hang: each look lets the toolkit's input in.
  while (!got && GetTickCount() - start < 10000)
    got = PeekMessageW(&msg, hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE | PM_QS_INPUT) != FALSE;
  ASSERT_TRUE(got);
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_ESCAPE));
  EXPECT_EQ(g_guiLoopPaints, 0) << "an input look painted the window";
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
  EXPECT_TRUE(GuiLoopPumpUntilPainted()) << "the held repaint never came";
  }
  DestroyWindow(hwnd);
}

TEST_F(GuiProcess, HandlesAndQueueInputEndAWaitInTheDispatcher) {
  if (!StartGuiProcess()) return;
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(event);
  std::thread setter([&] { SetEvent(event); });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
  setter.join();
  ResetEvent(event);
  const DWORD gui = GetCurrentThreadId();
  std::thread poster([&] { PostThreadMessageW(gui, WM_APP, 0, 0); });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  poster.join();
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  std::thread again([&] { PostThreadMessageW(gui, WM_APP, 1, 0); });
  EXPECT_TRUE(WaitMessage());
  again.join();
  // A message sent by a worker is handled while the GUI thread waits.
  HWND hwnd = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    return m == WM_APP + 5 ? 77 : DefWindowProcW(h, m, w, l);
  });
  ASSERT_TRUE(hwnd);
  LRESULT answer = 0;
  std::thread sender([&] {
    answer = SendMessageW(hwnd, WM_APP + 5, 0, 0);
    PostThreadMessageW(gui, WM_APP + 6, 0, 0);
  });
  while (GetMessageW(&msg, nullptr, 0, 0) > 0 && msg.message != WM_APP + 6) {
  }
  sender.join();
  EXPECT_EQ(answer, 77);
  DestroyWindow(hwnd);
  CloseHandle(event);
}

// A dialog opened from a message the outer loop dispatched, and one opened
// from a call Qt makes while the outer loop waits in its dispatcher: both
// loops of Qt's keep our queue moving.
TEST_F(GuiProcess, PostsSendsAndTimersKeepArrivingWhileADialogOfQtRuns) {
  if (!StartGuiProcess()) return;
  testsupport::Watchdog watchdog("a dialog's loop", 300);
  for (const bool fromQt : {false, true}) {
    SCOPED_TRACE(fromQt ? "opened from a call of Qt's" : "opened from a dispatched message");
    GuiLoopDialogLog log;
    log.postsExpected = 1000;
    g_guiLoopDialog = &log;
    HWND hwnd = GuiLoopDialogWindow();
    ASSERT_TRUE(hwnd);
    int dialogResult = -1;
    if (fromQt)
      plat::ui::PostToolkitCallForTesting([&] { dialogResult = plat::ui::ExecDialogForTesting(); });
    else
      PostMessageW(hwnd, kGuiLoopOpenDialog, 0, 0);
    std::thread worker = GuiLoopDialogWorker(hwnd, log);
    MSG msg{};
    int quit = -1;
    while (quit < 0) {
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got == 0) {
        quit = static_cast<int>(msg.wParam);
        break;
      }
      const LRESULT result = DispatchMessageW(&msg);
      if (msg.message == kGuiLoopOpenDialog) dialogResult = static_cast<int>(result);
    }
    worker.join();
    EXPECT_TRUE(log.ended);
    EXPECT_EQ(dialogResult, 7);
    EXPECT_EQ(quit, 3);
    EXPECT_EQ(log.posted, log.postsExpected);
    DestroyWindow(hwnd);
    g_guiLoopDialog = nullptr;
  }
}

TEST_F(GuiProcess, TheApplicationsRunEndsWithTheQuitCodeAndPreTranslatesWhatADialogsLoopPumps) {
  if (!StartGuiProcess()) return;
  testsupport::Watchdog watchdog("the application's loop", 300);
  GuiLoopApp app;
  GuiLoopDialogLog log;
  log.postsExpected = 200;
  g_guiLoopDialog = &log;
  HWND hwnd = GuiLoopDialogWindow();
  ASSERT_TRUE(hwnd);
  PostMessageW(hwnd, kGuiLoopOpenDialog, 0, 0);
  std::thread worker = GuiLoopDialogWorker(hwnd, log);
  EXPECT_EQ(app.Run(), 3);
  worker.join();
  EXPECT_TRUE(log.ended);
  EXPECT_EQ(app.pretranslated, log.postsExpected);
  DestroyWindow(hwnd);
  g_guiLoopDialog = nullptr;
}
