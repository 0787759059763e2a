// A window's children read at one look (GetChildWindowIds, GetChildWindows), and the calls a
// thread makes on its own windows without the registry lock: their ids,
// fields and texts found through the thread's own index of them, through
// many windows made and destroyed, while other threads write the same
// fields, keep texts through the owner and make children under its windows;
// a standard window's text read in place, any other procedure asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/TestWindow.h"
#include "testsupport/WaitLimit.h"
#include "ui/ChildWindows.h"
#include "ui/WinUser.h"
#include "win32/Handle.h"

namespace {

std::u16string ChildWindowsText(const char* who, int i) {
  const std::string text = who + std::to_string(i);
  return std::u16string(text.begin(), text.end());
}

// The text a window answers WM_GETTEXT with.
std::u16string ChildWindowsShown(HWND hwnd) {
  char16_t buffer[64] = {};
  SendMessageW(hwnd, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

// What GetWindow and GetWindowLongPtrW give one call a child.
std::vector<std::pair<HWND, LONG_PTR>> ChildWindowsWalked(HWND parent) {
  std::vector<std::pair<HWND, LONG_PTR>> walked;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    walked.emplace_back(child, GetWindowLongPtrW(child, GWLP_ID));
  return walked;
}

// What GetChildWindows gives, with each handle's id read afterwards.
std::vector<std::pair<HWND, LONG_PTR>> ChildWindowsListed(HWND parent) {
  std::vector<HWND> children{nullptr};  // what was there goes
  EXPECT_TRUE(plat::ui::GetChildWindows(parent, &children));
  std::vector<std::pair<HWND, LONG_PTR>> listed;
  for (HWND child : children) listed.emplace_back(child, GetWindowLongPtrW(child, GWLP_ID));
  return listed;
}

std::vector<std::pair<HWND, LONG_PTR>> ChildWindowsLooked(HWND parent) {
  std::vector<plat::ui::ChildWindowId> children{{nullptr, 99}};  // what was there goes
  EXPECT_TRUE(plat::ui::GetChildWindowIds(parent, &children));
  std::vector<std::pair<HWND, LONG_PTR>> looked;
  for (const plat::ui::ChildWindowId& child : children) looked.emplace_back(child.hwnd, child.id);
  return looked;
}

// Serves the calls other threads make on this thread's windows (the wait
// handles them as they come) until the event is set; false on a hang.
bool ChildWindowsServeUntil(HANDLE event) {
  for (;;) {
    const DWORD woke = MsgWaitForMultipleObjects(1, &event, FALSE, testsupport::kHangMilliseconds, QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0) return true;
    if (woke != WAIT_OBJECT_0 + 1) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
}

// Two procedures that answer alike, for a procedure swapped from another thread.
LRESULT CALLBACK ChildWindowsProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}
LRESULT CALLBACK ChildWindowsProcB(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Counts the WM_SETTEXT its procedure is given.
thread_local int t_childWindowsSetTexts = 0;
LRESULT CALLBACK ChildWindowsCountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETTEXT) ++t_childWindowsSetTexts;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TEST(ChildWindows, TheChildrenComeInZOrderWithTheirIdsAsGetWindowWalksThem) {
  const HWND parent = testsupport::MakeTestWindow(0, 0, 100, 100);
  ASSERT_NE(parent, nullptr);
  std::vector<HWND> children;
  for (int i = 0; i < 5; ++i) {
    children.push_back(testsupport::MakeTestWindow(0, i, 10, 1, parent, DefWindowProcW, WS_CHILD));
    ASSERT_NE(children.back(), nullptr);
    SetWindowLongPtrW(children.back(), GWLP_ID, 100 + i);
  }
  // A grandchild is no child of the parent.
  ASSERT_NE(testsupport::MakeTestWindow(0, 0, 1, 1, children[1], DefWindowProcW, WS_CHILD), nullptr);
  struct Stage {
    const char* what;
    void (*change)(const std::vector<HWND>&);
  };
  const Stage stages[] = {
      {"as made", [](const std::vector<HWND>&) {}},
      {"the last raised to the top",
       [](const std::vector<HWND>& c) { SetWindowPos(c[4], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
      {"the first put below the third",
       [](const std::vector<HWND>& c) { SetWindowPos(c[0], c[2], 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }},
      {"an id changed", [](const std::vector<HWND>& c) { SetWindowLongPtrW(c[3], GWLP_ID, -7); }},
      {"a child destroyed with its own child", [](const std::vector<HWND>& c) { DestroyWindow(c[1]); }},
  };
  for (const Stage& stage : stages) {
    stage.change(children);
    EXPECT_EQ(ChildWindowsLooked(parent), ChildWindowsWalked(parent)) << stage.what;
    EXPECT_EQ(ChildWindowsListed(parent), ChildWindowsWalked(parent)) << stage.what;
  }
  EXPECT_EQ(ChildWindowsLooked(parent).size(), 4u);
  EXPECT_TRUE(ChildWindowsLooked(children[2]).empty());
  DestroyWindow(parent);
  std::vector<plat::ui::ChildWindowId> gone{{nullptr, 1}};
  SetLastError(0);
  EXPECT_FALSE(plat::ui::GetChildWindowIds(parent, &gone));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_TRUE(gone.empty());
  std::vector<HWND> goneHandles{parent};
  SetLastError(0);
  EXPECT_FALSE(plat::ui::GetChildWindows(parent, &goneHandles));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_TRUE(goneHandles.empty());
}

TEST(OwnWindows, EveryLivingWindowIsFoundThroughManyMadeAndDestroyed) {
  // Windows made and destroyed in a scrambled order, in rounds, so that the
  // thread's index grows, fills its neighbourhoods and closes the holes
  // destroyed windows leave; each round every window is asked for its user
  // data, its text and its procedure and keeps a new text, and every
  // destroyed one answers as dead.
  constexpr int kWindows = 700, kRounds = 4;
  std::vector<HWND> windows;
  std::vector<bool> alive;
  auto make = [&](int i) {
    const HWND hwnd = testsupport::MakeTestWindow(0, 0, 1, 1);
    ASSERT_NE(hwnd, nullptr);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 5000 + i);
    SetWindowTextW(hwnd, ChildWindowsText("Window ", i).c_str());
    windows.push_back(hwnd);
    alive.push_back(true);
  };
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kWindows / kRounds; ++i) make(static_cast<int>(windows.size()));
    for (size_t n = 0; n < windows.size() / 3; ++n) {
      const size_t i = next() % windows.size();
      if (!alive[i]) continue;
      ASSERT_TRUE(DestroyWindow(windows[i]));
      alive[i] = false;
    }
    int wrong = 0;
    for (size_t i = 0; i < windows.size(); ++i) {
      SetLastError(0);
      const LONG_PTR data = GetWindowLongPtrW(windows[i], GWLP_USERDATA);
      if (alive[i]) {
        wrong += data == static_cast<LONG_PTR>(5000 + i) ? 0 : 1;
        wrong += ChildWindowsShown(windows[i]) == ChildWindowsText("Window ", static_cast<int>(i)) ? 0 : 1;
        // A text is kept on the window's own thread only: a window the
        // thread did not find as its own would keep none.
        const std::u16string text = ChildWindowsText("Round ", round * kWindows + static_cast<int>(i));
        wrong += SetWindowTextW(windows[i], text.c_str()) && ChildWindowsShown(windows[i]) == text ? 0 : 1;
        SetWindowTextW(windows[i], ChildWindowsText("Window ", static_cast<int>(i)).c_str());
        wrong += GetWindowLongPtrW(windows[i], GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(DefWindowProcW) ? 0 : 1;
      } else {
        wrong += data == 0 && GetLastError() == ERROR_INVALID_WINDOW_HANDLE ? 0 : 1;
        wrong += SetWindowTextW(windows[i], u"late") ? 1 : 0;
      }
    }
    EXPECT_EQ(wrong, 0) << "round " << round;
  }
  for (size_t i = 0; i < windows.size(); ++i)
    if (alive[i]) DestroyWindow(windows[i]);
}

TEST(OwnWindows, ATextKeptFromAnotherThreadIsKeptOnTheOwnersThread) {
  // DefWindowProcW called on another thread for the window: the text is
  // kept by the owner (its procedure is not asked), read back there and on
  // the other thread, and a dead window keeps nothing.
  t_childWindowsSetTexts = 0;
  const HWND hwnd = testsupport::MakeTestWindow(0, 0, 1, 1, nullptr, ChildWindowsCountingProc);
  ASSERT_NE(hwnd, nullptr);
  struct Seen {
    LRESULT kept = 0;
    std::u16string text;
    LRESULT length = 0;
    LRESULT keptWhenGone = 1;
  };
  std::promise<void> destroyed;
  const HANDLE kept = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(kept, nullptr);
  auto worker = std::async(std::launch::async, [&] {
    Seen seen;
    seen.kept = DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"From the worker"));
    char16_t buffer[64] = {};
    DefWindowProcW(hwnd, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(buffer));
    seen.text = buffer;
    seen.length = DefWindowProcW(hwnd, WM_GETTEXTLENGTH, 0, 0);
    SetEvent(kept);
    destroyed.get_future().wait();
    seen.keptWhenGone = DefWindowProcW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Too late"));
    return seen;
  });
  EXPECT_TRUE(ChildWindowsServeUntil(kept));
  CloseHandle(kept);
  EXPECT_EQ(ChildWindowsShown(hwnd), u"From the worker");
  EXPECT_EQ(t_childWindowsSetTexts, 0);
  DestroyWindow(hwnd);
  destroyed.set_value();
  const Seen seen = worker.get();
  EXPECT_EQ(seen.kept, TRUE);
  EXPECT_EQ(seen.text, u"From the worker");
  EXPECT_EQ(seen.length, 15);
  EXPECT_EQ(seen.keptWhenGone, FALSE);
}

// Answers WM_GETTEXT itself, whatever text the window keeps.
LRESULT CALLBACK ChildWindowsAnsweringProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_GETTEXT || wParam < 7) return DefWindowProcW(hwnd, msg, wParam, lParam);
  std::copy_n(u"Answer", 7, reinterpret_cast<char16_t*>(lParam));
  return 6;
}

TEST(OwnWindows, AStandardWindowsTextIsReadInPlaceAndAnyOtherProcedureIsAsked) {
  // What WM_GETTEXT answers, and whether the text is read in place, for a
  // window of the standard procedure, of one of its own, given another
  // procedure after it was made and given the standard one back; and the
  // short buffers the standard answer fills.
  const HWND standard = testsupport::MakeTestWindow(0, 0, 1, 1);
  const HWND own = testsupport::MakeTestWindow(0, 0, 1, 1, nullptr, ChildWindowsAnsweringProc);
  ASSERT_NE(standard, nullptr);
  ASSERT_NE(own, nullptr);
  SetWindowTextW(standard, u"Kept");
  SetWindowTextW(own, u"Kept");
  SetWindowLongPtrW(standard, GWLP_ID, 41);
  SetWindowLongPtrW(own, GWLP_ID, 42);
  // The text read in place with the window's id behind it.
  auto peeked = [](HWND hwnd) -> std::u16string {
    std::u16string_view text = u"untouched";
    LONG_PTR id = 0;
    if (!plat::ui::PeekOwnWindowText(hwnd, &text, &id)) return u"(asked)";
    const std::string digits = " #" + std::to_string(id);
    return std::u16string(text) + std::u16string(digits.begin(), digits.end());
  };
  auto give = [](HWND hwnd, WNDPROC proc) { SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)); };
  const struct {
    const char* what;
    HWND hwnd;
    void (*change)(HWND, WNDPROC);
    WNDPROC proc;
    const char16_t* shown;
    const char16_t* peek;
  } stages[] = {
      {"the standard procedure", standard, nullptr, nullptr, u"Kept", u"Kept #41"},
      {"a procedure of its own", own, nullptr, nullptr, u"Answer", u"(asked)"},
      {"another procedure given", standard, give, ChildWindowsAnsweringProc, u"Answer", u"(asked)"},
      {"the standard procedure given back", standard, give, DefWindowProcW, u"Kept", u"Kept #41"},
  };
  for (const auto& stage : stages) {
    if (stage.change) stage.change(stage.hwnd, stage.proc);
    EXPECT_EQ(ChildWindowsShown(stage.hwnd), stage.shown) << stage.what;
    EXPECT_EQ(peeked(stage.hwnd), stage.peek) << stage.what;
  }
  char16_t buffer[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(SendMessageW(standard, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 0);
  EXPECT_EQ(buffer[0], u'x');
  EXPECT_EQ(SendMessageW(standard, WM_GETTEXT, 4, 0), 0);
  EXPECT_EQ(SendMessageW(standard, WM_GETTEXT, 3, reinterpret_cast<LPARAM>(buffer)), 2);
  EXPECT_EQ(std::u16string(buffer), u"Ke");
  // Another thread's window is asked, and so is a window that is gone.
  EXPECT_EQ(std::async(std::launch::async, [&] { return peeked(standard); }).get(), u"(asked)");
  DestroyWindow(standard);
  DestroyWindow(own);
  EXPECT_EQ(peeked(standard), u"(asked)");
}

class OwnWindowsThreads : public ::testing::Test {};

TEST_F(OwnWindowsThreads, OwnersReadTheirWindowsWhileAnotherThreadWritesThem) {
  // The owner reads its children's ids, user data, procedures and texts
  // without the lock and looks at all children at once, while a worker
  // writes the same fields, swaps the procedure, keeps and reads texts
  // through DefWindowProcW, and makes and destroys children of its own under
  // the same parent. Each side does a fixed number of rounds.
  constexpr int kChildren = 16, kRounds = 300;
  const HWND parent = testsupport::MakeTestWindow(0, 0, 100, 100);
  ASSERT_NE(parent, nullptr);
  std::vector<HWND> children;
  for (int i = 0; i < kChildren; ++i) {
    children.push_back(testsupport::MakeTestWindow(0, i, 10, 1, parent, ChildWindowsProcA, WS_CHILD));
    ASSERT_NE(children.back(), nullptr);
    SetWindowLongPtrW(children.back(), GWLP_ID, 100 + i);
    SetWindowTextW(children.back(), ChildWindowsText("Owner ", i).c_str());
  }
  auto knownText = [](const std::u16string& text) {
    for (int i = 0; i < kChildren; ++i)
      if (text == ChildWindowsText("Owner ", i) || text == ChildWindowsText("Worker ", i)) return true;
    return false;
  };
  auto knownId = [](LONG_PTR id) { return (id >= 100 && id < 100 + kChildren) || (id >= 200 && id < 200 + kChildren); };
  auto knownProc = [](LONG_PTR proc) {
    return proc == reinterpret_cast<LONG_PTR>(ChildWindowsProcA) || proc == reinterpret_cast<LONG_PTR>(ChildWindowsProcB);
  };
  const HANDLE workerDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(workerDone, nullptr);
  auto worker = std::async(std::launch::async, [&] {
    int odd = 0;
    for (int round = 0; round < kRounds; ++round) {
      const int i = round % kChildren;
      const HWND child = children[static_cast<size_t>(i)];
      SetWindowLongPtrW(child, GWLP_ID, 200 + i);
      SetWindowLongPtrW(child, GWLP_USERDATA, round);
      SetWindowLongPtrW(child, GWLP_WNDPROC,
                        reinterpret_cast<LONG_PTR>((round & 1) ? ChildWindowsProcB : ChildWindowsProcA));
      const std::u16string text = ChildWindowsText("Worker ", i);
      odd += DefWindowProcW(child, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())) == TRUE ? 0 : 1;
      char16_t buffer[32] = {};
      DefWindowProcW(child, WM_GETTEXT, 32, reinterpret_cast<LPARAM>(buffer));
      odd += knownText(buffer) ? 0 : 1;
      const HWND own = testsupport::MakeTestWindow(0, 0, 1, 1, parent, ChildWindowsProcA, WS_CHILD);
      std::vector<plat::ui::ChildWindowId> seen;
      plat::ui::GetChildWindowIds(parent, &seen);
      odd += std::any_of(seen.begin(), seen.end(), [&](const auto& c) { return c.hwnd == own; }) ? 0 : 1;
      DestroyWindow(own);
      SetWindowLongPtrW(child, GWLP_ID, 100 + i);
    }
    SetEvent(workerDone);
    return odd;
  });
  int odd = 0;
  std::vector<plat::ui::ChildWindowId> seen;
  for (int round = 0; round < kRounds; ++round) {
    plat::ui::GetChildWindowIds(parent, &seen);
    for (const plat::ui::ChildWindowId& c : seen) {
      const auto at = std::find(children.begin(), children.end(), c.hwnd);
      if (at == children.end()) continue;  // the worker's own
      odd += knownId(c.id) && knownId(GetWindowLongPtrW(c.hwnd, GWLP_ID)) ? 0 : 1;
      odd += GetWindowLongPtrW(c.hwnd, GWLP_USERDATA) < kRounds ? 0 : 1;
      odd += knownProc(GetWindowLongPtrW(c.hwnd, GWLP_WNDPROC)) ? 0 : 1;
      odd += knownText(ChildWindowsShown(c.hwnd)) ? 0 : 1;
      SetWindowTextW(c.hwnd, ChildWindowsText("Owner ", static_cast<int>(at - children.begin())).c_str());
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  EXPECT_TRUE(ChildWindowsServeUntil(workerDone));
  CloseHandle(workerDone);
  EXPECT_EQ(worker.get(), 0);
  EXPECT_EQ(odd, 0);
  std::vector<std::pair<HWND, LONG_PTR>> expected;
  for (int i = 0; i < kChildren; ++i) expected.emplace_back(children[static_cast<size_t>(i)], 100 + i);
  EXPECT_EQ(ChildWindowsLooked(parent), expected);
  DestroyWindow(parent);
}

}  // namespace
