/*
 * Checks how window rectangles and the move and size messages follow creation and MoveWindow, and
 * how long an object attached to a window lives. The shared window procedure records WM_MOVE and
 * WM_SIZE in a log before default handling. The geometry test clears that log ahead of a move
 * whose messages it checks, so earlier ones don't count.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "testsupport/TestWindow.h"
#include "ui/WinUser.h"

namespace {

struct WindowGeometryTestsMessage {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// One log per thread: a window's procedure runs on the thread that created it, so no lock is
// needed.
std::vector<WindowGeometryTestsMessage>& WindowGeometryTestsLog() {
  thread_local std::vector<WindowGeometryTestsMessage> log;
  return log;
}

LRESULT CALLBACK WindowGeometryTestsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOVE || msg == WM_SIZE) WindowGeometryTestsLog().push_back({msg, wParam, lParam});
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND WindowGeometryTestsMake(int x, int y, int w, int h, HWND parent = nullptr) {
  return testsupport::MakeTestWindow(x, y, w, h, parent, WindowGeometryTestsProc);
}


}  // namespace

TEST(WindowGeometry, ClientAndWindowRectanglesFollowCreationAndMoves) {
  HWND top = WindowGeometryTestsMake(100, 50, 640, 480);
  ASSERT_TRUE(top);
  HWND child = WindowGeometryTestsMake(10, 20, 30, 40, top);
  ASSERT_TRUE(child);
  RECT r{};
  ASSERT_TRUE(GetClientRect(top, &r));
  EXPECT_EQ(CRect(r), CRect(0, 0, 640, 480));
  ASSERT_TRUE(GetWindowRect(top, &r));
  EXPECT_EQ(CRect(r), CRect(100, 50, 740, 530));
  // A child's window rectangle is on the screen: its parent's offset adds up.
  ASSERT_TRUE(GetWindowRect(child, &r));
  // 100 + 10 and 50 + 20 give the corner (110, 70); the size 30 by 40 gives (140, 110).
  EXPECT_EQ(CRect(r), CRect(110, 70, 140, 110));

  WindowGeometryTestsLog().clear();
  ASSERT_TRUE(MoveWindow(top, -5, 7, 800, 600, TRUE));
  ASSERT_TRUE(GetWindowRect(child, &r));
  EXPECT_EQ(CRect(r), CRect(5, 27, 35, 67));
  ASSERT_TRUE(GetClientRect(top, &r));
  EXPECT_EQ(CRect(r), CRect(0, 0, 800, 600));
  // The position's words as the procedures read them: -5 is 0xFFFB.
  const auto& log = WindowGeometryTestsLog();
  // The child shares this procedure and log, so a count of 2 also shows that moving the parent
  // sends the child neither message.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].message, UINT(WM_MOVE));
  EXPECT_EQ(log[0].lParam, LPARAM(0x0007FFFB));
  EXPECT_EQ(log[1].message, UINT(WM_SIZE));
  EXPECT_EQ(log[1].wParam, WPARAM(SIZE_RESTORED));
  EXPECT_EQ(log[1].lParam, LPARAM((600 << 16) | 800));

  // Only what changed is reported; a negative size counts as 0.
  WindowGeometryTestsLog().clear();
  // The position and height stay the same and the width goes from 800 to 0, so WM_SIZE comes
  // alone.
  ASSERT_TRUE(MoveWindow(top, -5, 7, -3, 600, FALSE));
  ASSERT_EQ(WindowGeometryTestsLog().size(), 1u);
  EXPECT_EQ(WindowGeometryTestsLog()[0].message, UINT(WM_SIZE));
  ASSERT_TRUE(GetClientRect(top, &r));
  EXPECT_EQ(CRect(r), CRect(0, 0, 0, 600));
  WindowGeometryTestsLog().clear();
  // Width 0 matches what -3 was stored as, so nothing changes and nothing is logged.
  ASSERT_TRUE(MoveWindow(top, -5, 7, 0, 600, FALSE));
  EXPECT_TRUE(WindowGeometryTestsLog().empty());

  ASSERT_TRUE(DestroyWindow(child));
  ASSERT_TRUE(DestroyWindow(top));
  // Cleared first, so that an older error can't satisfy the check below.
  SetLastError(0);
  EXPECT_FALSE(GetClientRect(top, &r));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(GetWindowRect(top, &r));
  EXPECT_FALSE(MoveWindow(top, 0, 0, 1, 1, FALSE));
}

TEST(WindowGeometry, AttachmentsGoWithTheirWindow) {
  HWND hwnd = WindowGeometryTestsMake(0, 0, 10, 10);
  ASSERT_TRUE(hwnd);
  // Keys are told apart by address: both hold 0, yet a lookup with the other finds nothing.
  static const char key = 0, other = 0;
  auto first = std::make_shared<int>(1);
  std::weak_ptr<int> firstWatch = first;
  ASSERT_TRUE(plat::ui::SetWindowAttachment(hwnd, &key, first));
  // Leaves the window as the only owner, so the weak pointer shows when it lets go.
  first.reset();
  EXPECT_EQ(*std::static_pointer_cast<int>(plat::ui::GetWindowAttachment(hwnd, &key)), 1);
  EXPECT_EQ(plat::ui::GetWindowAttachment(hwnd, &other), nullptr);
  // Replacing releases the previous object.
  auto second = std::make_shared<int>(2);
  std::weak_ptr<int> secondWatch = second;
  ASSERT_TRUE(plat::ui::SetWindowAttachment(hwnd, &key, std::move(second)));
  EXPECT_TRUE(firstWatch.expired());
  ASSERT_TRUE(DestroyWindow(hwnd));
  EXPECT_TRUE(secondWatch.expired());
  EXPECT_EQ(plat::ui::GetWindowAttachment(hwnd, &key), nullptr);
  EXPECT_FALSE(plat::ui::SetWindowAttachment(hwnd, &key, std::make_shared<int>(3)));

  // A thread that ends takes its windows' attachments with it.
  std::weak_ptr<int> threadWatch;
  // The window is left undestroyed on purpose; join ensures the thread's end has come before the
  // check.
  std::thread([&] {
    HWND own = WindowGeometryTestsMake(0, 0, 1, 1);
    auto value = std::make_shared<int>(4);
    threadWatch = value;
    EXPECT_TRUE(plat::ui::SetWindowAttachment(own, &key, std::move(value)));
  }).join();
  EXPECT_TRUE(threadWatch.expired());
}
