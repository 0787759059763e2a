/*
 * Exercises the platform layer's mouse calls: capture, coordinate conversion, cursor position,
 * clipping, cursor images, wait cursors and the routing of wheel messages. The window procedures
 * here write what they receive to per-thread logs, which the tests clear before use and then
 * compare with what they sent. Cursor position, clip rectangle, shown cursor and display count
 * outlive a single test, so a test that leaves one changed can alter the result of a later one.
 */
#include "ui/Mouse.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "testsupport/TestWindow.h"
#include "win32/CmdTarget.h"
#include "win32/WinError.h"

namespace {

std::vector<std::pair<HWND, LPARAM>>& MouseTestsCaptureLog() {
  thread_local std::vector<std::pair<HWND, LPARAM>> log;
  return log;
}

LRESULT CALLBACK MouseTestsProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A window that loses capture is sent this message with the gaining window in lParam, or null
  // when capture is simply released.
  if (msg == WM_CAPTURECHANGED) MouseTestsCaptureLog().push_back({hwnd, lParam});
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A cursor resource in the documented layout: hot spot, AND mask, XOR mask.
std::vector<BYTE> MouseTestsCursorBytes(int hotX, int hotY) {
  // 32 by 32 pixels at one bit each need 4 bytes a row, so 128 a mask; with the 4-byte hot spot
  // that makes 260 bytes.
  std::vector<BYTE> bytes(4 + 2 * 128, 0);
  // The hot spot is two 16-bit little-endian words and just their low bytes are written, so 14
  // becomes 0E 00 and values above 255 would be cut.
  bytes[0] = static_cast<BYTE>(hotX);
  bytes[2] = static_cast<BYTE>(hotY);
  for (int i = 0; i < 128; ++i) bytes[4 + i] = 0xFF;  // all clear...
  // The leftmost pixel is the top bit. 0x3F clears the first two AND bits, and 0x40 sets the XOR
  // bit of the second pixel: AND 0 with XOR 0 is black, AND 0 with XOR 1 is white.
  bytes[4 + 0] = 0x3F;                                // ...but (0,0) black and (1,0) white
  bytes[4 + 128] = 0x40;
  return bytes;
}

}  // namespace

TEST(Mouse, CaptureIsHeldUntilReleasedAndTellsTheLoser) {
  MouseTestsCaptureLog().clear();
  HWND a = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, MouseTestsProc);
  HWND b = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, MouseTestsProc);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(GetCapture(), a);
  EXPECT_EQ(SetCapture(b), a);
  ASSERT_EQ(MouseTestsCaptureLog().size(), 1u);
  EXPECT_EQ(MouseTestsCaptureLog()[0], std::make_pair(a, reinterpret_cast<LPARAM>(b)));
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(MouseTestsCaptureLog().size(), 2u);
  // A destroyed window holds no capture; an invalid one cannot take it.
  SetCapture(a);
  DestroyWindow(a);
  EXPECT_EQ(GetCapture(), nullptr);
  // Null is also what a successful call returns when nobody held capture, so the check after this
  // one is what shows the refusal.
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  DestroyWindow(b);
}

TEST(Mouse, CaptureOfAnotherThreadsWindowIsRefused) {
  // The other thread's window lives until that thread ends.
  std::promise<HWND> made;
  std::promise<void> done;
  std::thread owner([&] {
    made.set_value(testsupport::MakeTestWindow(0, 0, 5, 5));
    done.get_future().wait();
  });
  HWND other = made.get_future().get();
  SetLastError(0);
  EXPECT_EQ(SetCapture(other), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(GetCapture(), nullptr);
  // Must come before the join: the owner thread waits on this promise, and joining first would
  // block forever.
  done.set_value();
  owner.join();
  EXPECT_TRUE(other);
}

TEST(Mouse, ScreenAndClientConvertThroughTheWindowsPositions) {
  HWND top = testsupport::MakeTestWindow(100, 50, 300, 200);
  HWND child = testsupport::MakeTestWindow(10, 20, 50, 50, top);
  ASSERT_TRUE(top && child);
  POINT p{125, 90};
  // The child's client origin is the sum of both positions, 100+10 and 50+20, so 125,90 on the
  // screen is 15,20 in the child.
  ASSERT_TRUE(ScreenToClient(child, &p));
  EXPECT_EQ(p.x, 15);
  EXPECT_EQ(p.y, 20);
  ASSERT_TRUE(ClientToScreen(child, &p));
  EXPECT_EQ(p.x, 125);
  EXPECT_EQ(p.y, 90);
  EXPECT_FALSE(ScreenToClient(child, nullptr));
  DestroyWindow(top);
  // Destroying the parent destroyed the child with it, so its handle no longer names a window.
  EXPECT_FALSE(ScreenToClient(child, &p));
}

TEST(Mouse, CursorPositionIsWhatWasSet) {
  POINT saved{};
  ASSERT_TRUE(GetCursorPos(&saved));
  ASSERT_TRUE(SetCursorPos(-7, 1234));
  POINT p{};
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, -7);
  EXPECT_EQ(p.y, 1234);
  EXPECT_FALSE(GetCursorPos(nullptr));
  SetCursorPos(saved.x, saved.y);
}

TEST(Mouse, CursorResourcesLoadOnceWithTheirHotSpotAndPixels) {
  HMODULE mod = reinterpret_cast<HMODULE>(0x7a3100);
  plat::RegisterResource(mod, 501, RT_CURSOR, MouseTestsCursorBytes(14, 15));
  HCURSOR cursor = LoadCursorW(mod, MAKEINTRESOURCEW(501));
  ASSERT_TRUE(cursor);
  EXPECT_EQ(LoadCursorW(mod, MAKEINTRESOURCEW(501)), cursor);
  POINT hot{};
  ASSERT_TRUE(plat::GetCursorHotSpot(cursor, &hot));
  EXPECT_EQ(hot.x, 14);
  EXPECT_EQ(hot.y, 15);
  // Pixel codes are 0 for black, 1 for white, 2 for transparent and -1 outside the 32 by 32 image.
  EXPECT_EQ(plat::GetCursorPixel(cursor, 0, 0), 0);
  EXPECT_EQ(plat::GetCursorPixel(cursor, 1, 0), 1);
  EXPECT_EQ(plat::GetCursorPixel(cursor, 31, 31), 2);
  EXPECT_EQ(plat::GetCursorPixel(cursor, 32, 0), -1);

  HCURSOR before = SetCursor(cursor);
  EXPECT_EQ(GetCursor(), cursor);
  EXPECT_EQ(SetCursor(before), cursor);

  // Missing, short and out-of-range records load nothing.
  EXPECT_EQ(LoadCursorW(mod, MAKEINTRESOURCEW(502)), nullptr);
  plat::RegisterResource(mod, 503, RT_CURSOR, {1, 2, 3});
  EXPECT_EQ(LoadCursorW(mod, MAKEINTRESOURCEW(503)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  plat::RegisterResource(mod, 504, RT_CURSOR, MouseTestsCursorBytes(32, 0));
  EXPECT_EQ(LoadCursorW(mod, MAKEINTRESOURCEW(504)), nullptr);
  EXPECT_FALSE(plat::GetCursorHotSpot(reinterpret_cast<HCURSOR>(&hot), &hot));
}

TEST(MouseCursor, WaitCursorsNestAndRestoreTheCursorShownBefore) {
  const HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
  ASSERT_NE(wait, nullptr);
  SetCursor(hand);
  CCmdTarget target;
  target.BeginWaitCursor();
  EXPECT_EQ(GetCursor(), wait);
  {
    CWaitCursor inner;
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));  // a dialog came and went
    inner.Restore();
    EXPECT_EQ(GetCursor(), wait);
  }
  // The inner wait ended; the outer one holds.
  EXPECT_EQ(GetCursor(), wait);
  target.EndWaitCursor();
  EXPECT_EQ(GetCursor(), hand);
  // Ending more waits than began changes nothing.
  target.EndWaitCursor();
  EXPECT_EQ(GetCursor(), hand);
  SetCursor(nullptr);
}

TEST(Mouse, AClippedCursorStaysInsideItsRectangleUntilFreed) {
  ASSERT_TRUE(SetCursorPos(5, 5));
  const RECT clip{100, 50, 200, 150};
  ASSERT_TRUE(ClipCursor(&clip));
  // The cursor outside moves in at once; later positions are held inside,
  // right and bottom excluded.
  struct Case {
    POINT set, want;
  } cases[] = {
      {{5, 5}, {100, 50}}, {{150, 100}, {150, 100}}, {{400, 400}, {199, 149}}, {{-30, 120}, {100, 120}},
  };
  // 400,400 lands on 199,149 because the right and bottom edges, 200 and 150, lie outside.
  for (const Case& c : cases) {
    ASSERT_TRUE(SetCursorPos(c.set.x, c.set.y));
    POINT at{};
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(std::vector<LONG>({at.x, at.y}), std::vector<LONG>({c.want.x, c.want.y})) << c.set.x << "," << c.set.y;
  }
  RECT inForce{};
  ASSERT_TRUE(GetClipCursor(&inForce));
  EXPECT_EQ(std::vector<LONG>({inForce.left, inForce.top, inForce.right, inForce.bottom}),
            std::vector<LONG>({100, 50, 200, 150}));
  // Null lifts the clip; left in force it would hold the cursor positions of later tests inside
  // the rectangle.
  ASSERT_TRUE(ClipCursor(nullptr));
  ASSERT_TRUE(SetCursorPos(400, 400));
  POINT at{};
  ASSERT_TRUE(GetCursorPos(&at));
  EXPECT_EQ(std::vector<LONG>({at.x, at.y}), std::vector<LONG>({400, 400}));
}

TEST(Mouse, TheDisplayCountRisesAndFallsByOne) {
  // Expects the count to start at 0 and returns it there: two hides give -1 and -2, two shows give
  // -1 and 0.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  EXPECT_EQ(ShowCursor(FALSE), -2);
  EXPECT_EQ(ShowCursor(TRUE), -1);
  EXPECT_EQ(ShowCursor(TRUE), 0);
}

TEST(Mouse, TheMessagePositionIsWhereTheCursorWasWhenTheMessageWasPosted) {
  HWND hwnd = testsupport::MakeTestWindow(0, 0, 10, 10, nullptr, MouseTestsProc);
  ASSERT_TRUE(SetCursorPos(300, -20));
  ASSERT_TRUE(PostMessageW(hwnd, WM_USER, 0, 0));
  // Moves the cursor between posting and reading, so a position sampled at read time would give
  // 7,8 and fail.
  ASSERT_TRUE(SetCursorPos(7, 8));
  MSG msg{};
  ASSERT_TRUE(PeekMessageW(&msg, hwnd, WM_USER, WM_USER, PM_REMOVE));
  const DWORD pos = GetMessagePos();
  // The coordinates are packed as 16-bit halves and have to be read as signed: -20 is stored as
  // 0xFFEC, which unsigned would read as 65516.
  EXPECT_EQ(std::vector<int>({GET_X_LPARAM(pos), GET_Y_LPARAM(pos)}), std::vector<int>({300, -20}));
  DestroyWindow(hwnd);
}

namespace {

std::vector<std::pair<WPARAM, LPARAM>>& MouseTestsWheelLog() {
  thread_local std::vector<std::pair<WPARAM, LPARAM>> log;
  return log;
}

// The window that scrolls: it notes each wheel message and answers it.
LRESULT CALLBACK MouseTestsScrollingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOUSEWHEEL || msg == WM_MOUSEHWHEEL) {
    MouseTestsWheelLog().push_back({wParam, lParam});
    // A nonzero answer, unlike the 0 from the default procedure, shows the sender that this window
    // took the wheel.
    return 7;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// A child that leaves the wheel to the default hands it up, as it came, to
// the first window that takes it; a top-level window's default drops it.
TEST(Mouse, TheWheelGoesUpFromAChildThatDoesNotScrollToTheFirstThatDoes) {
  MouseTestsWheelLog().clear();
  HWND scrolling = testsupport::MakeTestWindow(0, 0, 200, 200, nullptr, MouseTestsScrollingProc);
  HWND panel = testsupport::MakeTestWindow(0, 0, 100, 100, scrolling, DefWindowProcW, WS_CHILD | WS_VISIBLE);
  HWND label = testsupport::MakeTestWindow(0, 0, 50, 20, panel, DefWindowProcW, WS_CHILD | WS_VISIBLE);
  ASSERT_TRUE(scrolling && panel && label);
  // The high word carries the signed turn: -120 becomes 0xFF88, beside the key flags in the low
  // word.
  const WPARAM down = MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-WHEEL_DELTA));
  EXPECT_EQ(SendMessageW(label, WM_MOUSEWHEEL, down, MAKELPARAM(30, 40)), 7);
  EXPECT_EQ(SendMessageW(panel, WM_MOUSEHWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(5, 6)), 7);
  EXPECT_EQ(MouseTestsWheelLog(), (std::vector<std::pair<WPARAM, LPARAM>>{{down, MAKELPARAM(30, 40)},
                                                                          {MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(5, 6)}}));
  HWND alone = testsupport::MakeTestWindow(0, 0, 50, 50);
  EXPECT_EQ(SendMessageW(alone, WM_MOUSEWHEEL, down, 0), 0);
  for (HWND w : {alone, scrolling}) DestroyWindow(w);
}
