#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/Eventually.h"
#include "testsupport/TestWindow.h"
#include "testsupport/WaitLimit.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/Handle.h"
#include "win32/WinString.h"

namespace {

using namespace std::chrono_literals;

// Records what a test window receives; the window's user data points at it.
struct Log {
  std::mutex lock;
  std::vector<UINT> messages;
  std::vector<std::pair<WPARAM, LPARAM>> params;
  void Add(UINT m, WPARAM w, LPARAM l) {
    std::lock_guard<std::mutex> guard(lock);
    messages.push_back(m);
    params.emplace_back(w, l);
  }
  size_t Count(UINT m) {
    std::lock_guard<std::mutex> guard(lock);
    return static_cast<size_t>(std::count(messages.begin(), messages.end(), m));
  }
};

constexpr UINT kEcho = WM_USER + 1;     // answers wParam * 2
constexpr UINT kForward = WM_USER + 2;  // sends kEcho to the window in lParam and answers its result + 1

LRESULT CALLBACK TestProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  if (auto* log = reinterpret_cast<Log*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) log->Add(msg, wParam, lParam);
  if (msg == kEcho) return static_cast<LRESULT>(wParam * 2);
  if (msg == kForward) return SendMessageW(reinterpret_cast<HWND>(lParam), kEcho, wParam, 0) + 1;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class WinUserTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = TestProc;
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.lpszClassName = u"OrvTestWindow";
    static const ATOM atom = RegisterClassW(&wc);  // once per process, also when tests repeat
    ASSERT_NE(atom, 0);
  }
  static HWND Make(Log* log = nullptr) {
    return CreateWindowExW(0, u"orvtestwindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, log);
  }
};

// Drains the calling thread's queue without blocking.
void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

TEST_F(WinUserTest, ClassesAndWindowData) {
  WNDCLASSW dup{};
  dup.lpfnWndProc = TestProc;
  dup.lpszClassName = u"ORVTESTWINDOW";
  EXPECT_EQ(RegisterClassW(&dup), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));

  Log log;
  HWND hwnd = Make(&log);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(log.messages, (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(hwnd, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());

  // Extra bytes and the procedure, each returning the previous value.
  EXPECT_EQ(SetWindowLongPtrW(hwnd, sizeof(LONG_PTR), 42), 0);
  EXPECT_EQ(SetWindowLongPtrW(hwnd, sizeof(LONG_PTR), 43), 42);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, sizeof(LONG_PTR)), 43);
  SetLastError(0);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, 2 * sizeof(LONG_PTR)), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&TestProc));

  // A subclass procedure that chains to the original one.
  static WNDPROC original;
  original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC));
  auto subclass = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    return m == kEcho ? CallWindowProcW(original, h, m, w, l) + 1000 : CallWindowProcW(original, h, m, w, l);
  };
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+subclass));
  EXPECT_EQ(SendMessageW(hwnd, kEcho, 4, 0), 1008);

  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_EQ(log.Count(WM_DESTROY), 1u);
  EXPECT_EQ(log.Count(WM_NCDESTROY), 1u);
}

TEST_F(WinUserTest, CreationRefusedByTheProcedure) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpszClassName = u"OrvRefusingWindow";
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    return m == WM_CREATE ? -1 : DefWindowProcW(h, m, w, l);
  };
  ASSERT_NE(RegisterClassExW(&wc), 0);
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(CreateWindowExW(0, u"OrvRefusingWindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr),
            nullptr);
  // No window of the class is left behind.
  EXPECT_TRUE(UnregisterClassW(u"OrvRefusingWindow", nullptr));
}

TEST_F(WinUserTest, DestroyedWindowIsInvalidAndRefusesMessages) {
  Log log;
  HWND hwnd = Make(&log);
  ASSERT_TRUE(PostMessageW(hwnd, kEcho, 1, 0));
  ASSERT_TRUE(SetTimer(hwnd, 7, 10, nullptr));
  EXPECT_TRUE(DestroyWindow(hwnd));
  EXPECT_FALSE(IsWindow(hwnd));

  EXPECT_FALSE(PostMessageW(hwnd, kEcho, 2, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  SetLastError(0);
  EXPECT_EQ(SendMessageW(hwnd, kEcho, 2, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(DestroyWindow(hwnd));
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), 0);
  EXPECT_EQ(GetWindowThreadProcessId(hwnd, nullptr), 0u);
  EXPECT_FALSE(IsWindow(nullptr));

  // The message posted before and its timer went with the window.
  std::this_thread::sleep_for(30ms);
  Pump();
  EXPECT_EQ(log.Count(kEcho), 0u);
  EXPECT_EQ(log.Count(WM_TIMER), 0u);
}

TEST_F(WinUserTest, WindowOfAnotherThreadCannotBeDestroyedFromHere) {
  std::promise<HWND> made;
  std::promise<void> done;
  std::thread owner([&] {
    made.set_value(Make());
    done.get_future().wait();
    Pump();
  });
  HWND hwnd = made.get_future().get();
  EXPECT_FALSE(DestroyWindow(hwnd));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId(), false);
  done.set_value();
  owner.join();
  // A thread's windows end with it.
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(PostMessageW(hwnd, kEcho, 0, 0));
}

TEST(WinUser, RegisteredMessagesByName) {
  UINT a = RegisterWindowMessageW(u"vxVXEventQueueListenerWndMsg");
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(a, 0xFFFFu);
  EXPECT_EQ(RegisterWindowMessageW(u"VXVXEVENTQUEUELISTENERWNDMSG"), a);
  UINT other = RegisterWindowMessageW(u"OrvOtherMessage");
  EXPECT_NE(other, a);
  EXPECT_GE(other, 0xC000u);
  // The same id from another thread.
  UINT fromThread = 0;
  std::thread([&] { fromThread = RegisterWindowMessageW(u"vxvxeventqueuelistenerwndmsg"); }).join();
  EXPECT_EQ(fromThread, a);
  EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(RegisterWindowMessageW(nullptr), 0u);
}

TEST(WinUser, NamesCompareWithoutCaseAsCStringDoes) {
  // Each row has names of its own: the atom table lives as long as the process.
  const struct {
    const char16_t* a;
    const char16_t* b;
    bool same;
  } cases[] = {
      {u"OrvFold1Stra\u00DFe", u"ORVFOLD1STRASSE", false},       // no full folding: sharp s is not "ss"
      {u"OrvFold2Stra\u00DFe", u"OrvFold2STRA\u1E9EE", true},   // capital sharp s folds to sharp s
      {u"OrvFold3\uFB01le", u"OrvFold3FILE", false},             // a ligature stays one letter
      {u"OrvFold4\u0149", u"OrvFold4\u02BCN", false},
      {u"OrvFold5\u03A3\u0391\u03A3", u"orvfold5\u03C3\u03B1\u03C2", true},  // final sigma
      {u"OrvFold6\u00C4rger", u"orvfold6\u00E4RGER", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.a));
    ASSERT_EQ(CString(c.a).CompareNoCase(c.b) == 0, c.same);  // the one meaning
    const UINT message = RegisterWindowMessageW(c.a);
    ASSERT_NE(message, 0u);
    EXPECT_EQ(RegisterWindowMessageW(c.b) == message, c.same);

    // Class names share the table.
    std::u16string classA = std::u16string(c.a) + u"Class", classB = std::u16string(c.b) + u"CLASS";
    WNDCLASSW wc{};
    // The first class answers WM_APP, so that a window tells which class made it.
    wc.lpfnWndProc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
      return message == WM_APP ? 7 : DefWindowProcW(hwnd, message, wParam, lParam);
    };
    wc.lpszClassName = classA.c_str();
    const ATOM atom = RegisterClassW(&wc);
    ASSERT_NE(atom, 0);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = classB.c_str();
    const ATOM second = RegisterClassW(&wc);
    EXPECT_EQ(second == 0, c.same);
    if (c.same) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    }
    // Windows made by the other spelling, again and again, are of the first
    // class exactly when the names are the same.
    for (int round = 0; round < 3; ++round) {
      HWND window = CreateWindowExW(0, classB.c_str(), u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
      ASSERT_TRUE(window) << "round " << round;
      EXPECT_EQ(SendMessageW(window, WM_APP, 0, 0) == 7, c.same) << "round " << round;
      DestroyWindow(window);
    }
    EXPECT_TRUE(UnregisterClassW(classA.c_str(), nullptr));
    if (second) {
      EXPECT_TRUE(UnregisterClassW(classB.c_str(), nullptr));
    }
  }
}

TEST_F(WinUserTest, PostingAcrossThreadsKeepsEachSendersOrder) {
  Log log;
  HWND hwnd = Make(&log);
  constexpr int kSenders = 4, kEach = 200;
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s)
    senders.emplace_back([&, s] {
      for (int i = 0; i < kEach; ++i) ASSERT_TRUE(PostMessageW(hwnd, WM_APP, s, i));
    });
  for (auto& t : senders) t.join();
  Pump();
  std::vector<LPARAM> next(kSenders, 0);
  size_t seen = 0;
  for (auto [w, l] : log.params) {
    if (log.messages[seen++] != WM_APP) continue;
    EXPECT_EQ(l, next[w]) << "sender " << w;
    next[w] = l + 1;
  }
  for (int s = 0; s < kSenders; ++s) EXPECT_EQ(next[s], kEach);
  DestroyWindow(hwnd);
}

TEST(WinUser, ThreadMessagesAndQuit) {
  // A thread without a queue cannot be posted to.
  std::promise<DWORD> idOfIdle;
  std::promise<void> release;
  std::thread idle([&] {
    idOfIdle.set_value(GetCurrentThreadId());
    release.get_future().wait();
  });
  DWORD idleId = idOfIdle.get_future().get();
  EXPECT_FALSE(PostThreadMessageW(idleId, WM_APP, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
  release.set_value();
  idle.join();

  // A loop on another thread receives thread messages in order and ends with WM_QUIT.
  std::promise<DWORD> idOfLoop;
  std::vector<WPARAM> got;
  int exitCode = -1;
  std::thread loop([&] {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
    idOfLoop.set_value(GetCurrentThreadId());
    BOOL r;
    while ((r = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
      EXPECT_EQ(msg.hwnd, nullptr);
      if (msg.message == WM_APP) got.push_back(msg.wParam);
      if (msg.message == WM_CLOSE) PostQuitMessage(5);
    }
    EXPECT_EQ(r, 0);
    exitCode = static_cast<int>(msg.wParam);
  });
  DWORD loopId = idOfLoop.get_future().get();
  for (WPARAM i = 0; i < 10; ++i) ASSERT_TRUE(PostThreadMessageW(loopId, WM_APP, i, 0));
  ASSERT_TRUE(PostThreadMessageW(loopId, WM_CLOSE, 0, 0));
  loop.join();
  EXPECT_EQ(got, (std::vector<WPARAM>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(exitCode, 5);

  // A null window posts to the calling thread.
  ASSERT_TRUE(PostMessageW(nullptr, WM_APP + 3, 9, 0));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 3));
  EXPECT_EQ(msg.wParam, 9u);
}

TEST_F(WinUserTest, APostedMessageCarriesWhereThePointerWasWhenItWasPosted) {
  HWND a = Make();
  POINT before{};
  ASSERT_TRUE(GetCursorPos(&before));
  ASSERT_TRUE(SetCursorPos(120, 45));
  PostMessageW(a, WM_USER + 1, 0, 0);
  ASSERT_TRUE(SetCursorPos(300, 200));
  PostMessageW(a, WM_USER + 2, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, a, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.pt.x, 120);
  EXPECT_EQ(msg.pt.y, 45);
  ASSERT_TRUE(PeekMessageW(&msg, a, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.pt.x, 300);
  EXPECT_EQ(msg.pt.y, 200);
  SetCursorPos(before.x, before.y);
  DestroyWindow(a);
}

TEST_F(WinUserTest, PeekMessageFilters) {
  HWND a = Make();
  HWND b = Make();
  PostMessageW(a, WM_USER + 10, 1, 0);
  PostMessageW(b, WM_USER + 20, 2, 0);
  PostMessageW(nullptr, WM_USER + 30, 3, 0);
  PostMessageW(a, WM_USER + 40, 4, 0);
  MSG msg;
  // By window, leaving the message in place.
  ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  // By range: the first message in it, not the first in the queue.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 35, WM_USER + 45, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 4u);
  EXPECT_FALSE(PeekMessageW(&msg, a, WM_USER + 35, WM_USER + 45, PM_REMOVE));
  // Thread messages only.
  ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_EQ(msg.hwnd, nullptr);
  // What is left comes in posting order.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 1u);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  // WM_QUIT passes any filter and is taken once.
  PostQuitMessage(3);
  ASSERT_TRUE(PeekMessageW(&msg, a, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  // An invalid window filter.
  DestroyWindow(b);
  EXPECT_FALSE(PeekMessageW(&msg, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(GetMessageW(&msg, b, 0, 0), -1);
  DestroyWindow(a);
}

// A thread that owns a window and runs a message loop until told to quit.
class WindowThread {
 public:
  explicit WindowThread(Log* log = nullptr) {
    std::promise<HWND> made;
    thread_ = std::thread([this, log, &made] {
      made.set_value(CreateWindowExW(0, u"OrvTestWindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, log));
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    });
    hwnd_ = made.get_future().get();
  }
  ~WindowThread() {
    PostThreadMessageW(GetWindowThreadProcessId(hwnd_, nullptr), WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }

 private:
  std::thread thread_;
  HWND hwnd_ = nullptr;
};

TEST_F(WinUserTest, SendMessageAcrossThreads) {
  Log log;
  WindowThread other(&log);
  // Handled on the owner's thread, the result comes back.
  EXPECT_EQ(SendMessageW(other.hwnd(), kEcho, 21, 0), 42);
  DWORD_PTR result = 0;
  EXPECT_TRUE(SendMessageTimeoutW(other.hwnd(), kEcho, 5, 0, SMTO_ABORTIFHUNG, testsupport::kHangMilliseconds, &result));
  EXPECT_EQ(result, 10u);

  // The owner forwards to a window of ours: we answer while we wait for it.
  HWND mine = Make();
  EXPECT_EQ(SendMessageW(other.hwnd(), kForward, 8, reinterpret_cast<LPARAM>(mine)), 17);
  DestroyWindow(mine);
}

TEST_F(WinUserTest, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  // Each thread sends to the other's window while the other is itself sending.
  std::promise<HWND> firstMade, secondMade;
  std::shared_future<HWND> first = firstMade.get_future().share(), second = secondMade.get_future().share();
  std::atomic<int> ready{0};
  auto body = [&](std::promise<HWND>& mine, std::shared_future<HWND> theirs, WPARAM base, LRESULT* out) {
    HWND own = Make();
    mine.set_value(own);
    HWND peer = theirs.get();
    ++ready;
    while (ready < 2) std::this_thread::yield();
    LRESULT sum = 0;
    for (WPARAM i = 0; i < 50; ++i) sum += SendMessageW(peer, kEcho, base + i, 0);
    *out = sum;
    // Keep serving until the peer is done sending to us.
    ++ready;
    while (ready < 4) {
      MSG msg;
      PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
      std::this_thread::yield();
    }
    DestroyWindow(own);
  };
  LRESULT a = 0, b = 0;
  std::thread t1(body, std::ref(firstMade), second, 0, &a);
  std::thread t2(body, std::ref(secondMade), first, 1000, &b);
  t1.join();
  t2.join();
  EXPECT_EQ(a, 2 * (49 * 50 / 2));
  EXPECT_EQ(b, 2 * (1000 * 50 + 49 * 50 / 2));
}

TEST_F(WinUserTest, PostedMessagesRemovedFromAnotherThread) {
  Log log;
  WindowThread other(&log);
  const UINT notify = RegisterWindowMessageW(u"OrvRemovalTestMsg");
  // Hold the owner inside a sent message while the queue fills and is cleared.
  std::promise<void> entered, release;
  static std::promise<void>* s_entered;
  static std::shared_future<void> s_release;
  s_entered = &entered;
  s_release = release.get_future().share();
  static WNDPROC original;
  original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(other.hwnd(), GWLP_WNDPROC));
  auto holding = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_APP + 7) {
      s_entered->set_value();
      s_release.wait();
      return 0;
    }
    return CallWindowProcW(original, h, m, w, l);
  };
  SetWindowLongPtrW(other.hwnd(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+holding));
  ASSERT_TRUE(PostMessageW(other.hwnd(), WM_APP + 7, 0, 0));
  entered.get_future().wait();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(PostMessageW(other.hwnd(), notify, 0, i));
  ASSERT_TRUE(PostMessageW(other.hwnd(), kEcho, 0, 0));
  EXPECT_EQ(plat::ui::RemovePostedMessages(other.hwnd(), notify, notify, 1), 1u);
  EXPECT_EQ(plat::ui::RemovePostedMessages(other.hwnd(), notify, notify), 2u);
  release.set_value();
  // Posted messages are handled in order: once the posted kEcho was seen, the
  // notifications before it would have been too.
  EXPECT_TRUE(testsupport::Eventually([&] { return log.Count(kEcho) != 0; }));
  EXPECT_EQ(log.Count(kEcho), 1u);
  EXPECT_EQ(log.Count(notify), 0u);
}

TEST_F(WinUserTest, SendMessageTimeoutGivesUp) {
  std::promise<HWND> made;
  std::promise<void> release;
  std::thread busy([&] {
    made.set_value(Make());
    release.get_future().wait();  // looks into its queue only later
    Pump();
  });
  HWND hwnd = made.get_future().get();
  DWORD_PTR result = 77;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendMessageTimeoutW(hwnd, kEcho, 1, 0, SMTO_NORMAL, 50, &result), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 40ms);
  EXPECT_EQ(result, 77u);
  release.set_value();
  busy.join();
}

TEST_F(WinUserTest, SenderIsAnsweredWhenTheOwnerThreadEnds) {
  std::promise<HWND> made;
  std::thread owner([&] {
    made.set_value(Make());
    std::this_thread::sleep_for(50ms);  // ends without looking into its queue
  });
  HWND hwnd = made.get_future().get();
  EXPECT_EQ(SendMessageW(hwnd, kEcho, 3, 0), 0);
  owner.join();
}

std::atomic<int> g_procTicks{0};
void CALLBACK CountTick(HWND, UINT msg, UINT_PTR, DWORD) {
  if (msg == WM_TIMER) ++g_procTicks;
}

TEST_F(WinUserTest, TimersFireAndStop) {
  Log log;
  HWND hwnd = Make(&log);
  MSG msg;
  // A timer whose period has not elapsed gives nothing.
  ASSERT_EQ(SetTimer(hwnd, 9, 10000, nullptr), 9u);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  EXPECT_TRUE(KillTimer(hwnd, 9));

  // After several periods exactly one WM_TIMER is pending.
  ASSERT_EQ(SetTimer(hwnd, 3, 50, nullptr), 3u);
  std::this_thread::sleep_for(200ms);
  int pending = 0;
  while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) {
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.wParam, 3u);
    DispatchMessageW(&msg);
    ++pending;
  }
  EXPECT_EQ(pending, 1);
  EXPECT_EQ(log.Count(WM_TIMER), 1u);

  // Replacing the id keeps one timer; killing it stops it.
  ASSERT_EQ(SetTimer(hwnd, 3, 10000, nullptr), 3u);
  ASSERT_EQ(SetTimer(hwnd, 3, 10, nullptr), 3u);
  ASSERT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, testsupport::kHangMilliseconds, QS_TIMER), static_cast<DWORD>(WAIT_OBJECT_0));
  ASSERT_TRUE(PeekMessageW(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_TRUE(KillTimer(hwnd, 3));
  EXPECT_FALSE(KillTimer(hwnd, 3));
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));

  // A thread timer with a procedure, called by DispatchMessage.
  UINT_PTR id = SetTimer(nullptr, 0, 10, CountTick);
  ASSERT_NE(id, 0u);
  while (g_procTicks < 3) {
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.wParam, id);
    DispatchMessageW(&msg);
  }
  EXPECT_TRUE(KillTimer(nullptr, id));
  std::this_thread::sleep_for(30ms);
  Pump();
  EXPECT_EQ(g_procTicks, 3);

  // A posted WM_TIMER naming a procedure of no live timer does not call it.
  ASSERT_TRUE(PostMessageW(nullptr, WM_TIMER, id, reinterpret_cast<LPARAM>(&CountTick)));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  DispatchMessageW(&msg);
  EXPECT_EQ(g_procTicks, 3);
  DestroyWindow(hwnd);
}

TEST_F(WinUserTest, MsgWaitReturnsForInputAndHandles) {
  MSG msg;
  Pump();
  // Nothing: times out.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
  // A message from another thread ends the wait with WAIT_OBJECT_0 + count.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  HWND hwnd = Make();
  std::thread poster([&] {
    std::this_thread::sleep_for(20ms);
    PostMessageW(hwnd, WM_APP, 0, 0);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, testsupport::kHangMilliseconds, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
  poster.join();
  Pump();
  // A signalled handle ends it with its index.
  std::thread setter([&] {
    std::this_thread::sleep_for(20ms);
    SetEvent(event);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, testsupport::kHangMilliseconds, QS_ALLINPUT), static_cast<DWORD>(WAIT_OBJECT_0));
  setter.join();
  // Messages sent to our window are handled during the wait.
  ResetEvent(event);
  LRESULT answered = 0;
  std::thread sender([&] {
    answered = SendMessageW(hwnd, kEcho, 6, 0);
    SetEvent(event);
  });
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, testsupport::kHangMilliseconds, QS_POSTMESSAGE), static_cast<DWORD>(WAIT_OBJECT_0));
  sender.join();
  EXPECT_EQ(answered, 12);
  // WaitMessage returns for a posted message.
  std::thread later([&] {
    std::this_thread::sleep_for(20ms);
    PostMessageW(hwnd, WM_APP, 0, 0);
  });
  EXPECT_TRUE(WaitMessage());
  later.join();
  ASSERT_TRUE(PeekMessageW(&msg, hwnd, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
  CloseHandle(event);
  DestroyWindow(hwnd);
}

// The calls that find a window once under the registry lock (its fields,
// its text, its place among its siblings, a send to its own thread) while
// another thread changes the same windows: their ids and texts by sends and
// calls of its own, and the stack by children it makes and destroys under
// the same parent.
class WindowCoreThreads : public WinUserTest {};

TEST_F(WindowCoreThreads, ChildrenAreReadOnTheirThreadWhileAnotherThreadChangesThem) {
  constexpr int kChildren = 20, kRounds = 200;
  const HWND parent = CreateWindowExW(0, u"OrvTestWindow", u"", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  auto text = [](const char* who, int i) {
    const std::string t = who + std::to_string(i);
    return std::u16string(t.begin(), t.end());
  };
  std::vector<HWND> children;
  for (int i = 0; i < kChildren; ++i) {
    children.push_back(CreateWindowExW(0, u"OrvTestWindow", text("Owner ", i).c_str(), WS_CHILD, 0, i, 10, 1, parent,
                                       reinterpret_cast<HMENU>(static_cast<intptr_t>(100 + i)), nullptr, nullptr));
    ASSERT_NE(children.back(), nullptr);
  }
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    for (int round = 0; round < kRounds; ++round) {
      const int i = round % kChildren;
      const HWND own = CreateWindowExW(0, u"OrvTestWindow", text("Worker ", i).c_str(), WS_CHILD, 0, 0, 1, 1, parent,
                                       nullptr, nullptr, nullptr);
      SetWindowLongPtrW(children[static_cast<size_t>(i)], GWLP_ID, 200 + i);
      SetWindowTextW(children[static_cast<size_t>(i)], text("Worker ", i).c_str());
      SetWindowLongPtrW(children[static_cast<size_t>(i)], GWLP_ID, 100 + i);
      DestroyWindow(own);
    }
    workerDone = true;
  });
  // What a child may show or carry at any moment.
  auto known = [&](const std::u16string& shown, LONG_PTR id) {
    for (int i = 0; i < kChildren; ++i)
      if ((shown == text("Owner ", i) || shown == text("Worker ", i)) && (id == 100 + i || id == 200 + i)) return true;
    return false;
  };
  int odd = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (std::find(children.begin(), children.end(), child) == children.end()) continue;  // the worker's own
      char16_t buffer[32] = {};
      SendMessageW(child, WM_GETTEXT, 32, reinterpret_cast<LPARAM>(buffer));
      odd += known(buffer, GetWindowLongPtrW(child, GWLP_ID)) ? 0 : 1;
      const LONG_PTR id = GetWindowLongPtrW(child, GWLP_ID);
      SetWindowTextW(child, text("Owner ", static_cast<int>((id - 100) % 100)).c_str());
    }
    Pump();
  }
  // Serve the worker's sends until it is done.
  while (!workerDone) {
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    std::this_thread::yield();
  }
  worker.join();
  EXPECT_EQ(odd, 0);
  // The worker's children went; the parent's own are in the order they were made.
  std::vector<HWND> walked;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) walked.push_back(child);
  EXPECT_EQ(walked, children);
  for (int i = 0; i < kChildren; ++i) EXPECT_EQ(GetWindowLongPtrW(children[static_cast<size_t>(i)], GWLP_ID), 100 + i);
  DestroyWindow(parent);
}

// Windows that flash are tested by the count of their flashes.
TEST(WinUser, FlashingAWindowIsCountedEitherWay) {
  HWND window = testsupport::MakeTestWindow(0, 0, 100, 100);
  ASSERT_NE(window, nullptr);
  const unsigned before = plat::ui::WindowFlashesForTesting();
  FlashWindow(window, TRUE);
  FlashWindow(window, FALSE);
  EXPECT_EQ(plat::ui::WindowFlashesForTesting(), before + 2);
  DestroyWindow(window);
}

}  // namespace
