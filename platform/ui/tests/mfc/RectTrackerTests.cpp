// The rectangle tracker over headless windows, the drags queued before
// Track runs, in one table: the middle moves the rectangle whole, a handle
// moves its edges only (not past the opposite ones unless inverting), a
// masked handle's place moves it whole, a drag past the clip window's client
// area stops at its edge, Escape and the right button put it back, a press
// outside does nothing; AdjustRect has the last word, and the capture is
// the window's only while it tracks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/RectTracker.h"
#include "ui/WinUser.h"

namespace {

// A tracker whose handles and adjustment a case chooses; it records the
// capture it saw while tracking.
class RectTrackerProbe : public CRectTracker {
 public:
  using CRectTracker::CRectTracker;
  UINT mask = 0xFF;
  bool keepWidth = false;
  int changes = 0;
  UINT GetHandleMask() const override { return mask; }
  void AdjustRect(int nHandle, LPRECT lpRect) override {
    CRectTracker::AdjustRect(nHandle, lpRect);
    if (keepWidth) lpRect->left = 20, lpRect->right = 120;
  }
  void OnChangedRect(const CRect& rectOld) override {
    CRectTracker::OnChangedRect(rectOld);
    ++changes;
  }
};

struct RectTrackerStep {
  UINT message;
  int x, y;
};

struct RectTrackerCase {
  const char* name;
  CPoint press;
  UINT mask;
  bool keepWidth;
  bool clipped;
  std::vector<RectTrackerStep> steps;
  BOOL changed;
  CRect result;
  BOOL invert = FALSE;
};

LRESULT CALLBACK RectTrackerTestsProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

TEST(RectTracker, DragsEndAsTheyShould) {
  // The rectangle 20,40 - 120,46 of a 300 x 200 window inside a 300 x 100 clip window at 0,0.
  const RectTrackerCase cases[] = {
      {"the middle moves it whole", {30, 43}, 0xFF, false, false,
       {{WM_MOUSEMOVE, 35, 20}, {WM_LBUTTONUP, 40, 23}}, TRUE, {30, 20, 130, 26}},
      {"the bottom handle moves the bottom only", {70, 45}, 0xFF, false, false,
       {{WM_MOUSEMOVE, 70, 60}, {WM_LBUTTONUP, 70, 75}}, TRUE, {20, 40, 120, 76}},
      {"the bottom handle stops at the top", {70, 45}, 0xFF, false, false,
       {{WM_LBUTTONUP, 70, 10}}, TRUE, {20, 40, 120, 40}},
      {"inverting, the bottom handle passes the top", {70, 45}, 0xFF, false, false,
       {{WM_LBUTTONUP, 70, 10}}, TRUE, {20, 40, 120, 11}, TRUE},
      {"a masked handle's place moves it whole", {70, 45}, 0x40 ^ 0xFF, false, false,
       {{WM_LBUTTONUP, 70, 55}}, TRUE, {20, 50, 120, 56}},
      {"the adjustment keeps the sides", {30, 43}, 0xFF, true, false,
       {{WM_LBUTTONUP, 90, 53}}, TRUE, {20, 50, 120, 56}},
      {"the clip window stops the pointer", {30, 43}, 0xFF, false, true,
       {{WM_LBUTTONUP, 30, 180}}, TRUE, {20, 96, 120, 102}},
      {"Escape puts it back", {30, 43}, 0xFF, false, false,
       {{WM_MOUSEMOVE, 35, 20}, {WM_KEYDOWN, VK_ESCAPE, 0}, {WM_LBUTTONUP, 40, 23}}, FALSE, {20, 40, 120, 46}},
      {"the right button puts it back", {30, 43}, 0xFF, false, false,
       {{WM_MOUSEMOVE, 35, 20}, {WM_RBUTTONDOWN, 35, 20}}, FALSE, {20, 40, 120, 46}},
      {"a release where it began changes nothing", {30, 43}, 0xFF, false, false,
       {{WM_MOUSEMOVE, 60, 80}, {WM_LBUTTONUP, 30, 43}}, FALSE, {20, 40, 120, 46}},
      {"a press outside does nothing", {200, 150}, 0xFF, false, false,
       {{WM_LBUTTONUP, 250, 10}}, FALSE, {20, 40, 120, 46}},
  };
  for (const RectTrackerCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND clipHwnd = testsupport::MakeTestWindow(0, 0, 300, 100, nullptr, RectTrackerTestsProc);
    HWND hwnd = testsupport::MakeTestWindow(0, 0, 300, 200, nullptr, RectTrackerTestsProc);
    ASSERT_NE(hwnd, nullptr);
    CWnd window, clip;
    window.Attach(hwnd);
    clip.Attach(clipHwnd);
    for (const RectTrackerStep& step : c.steps)
      ::PostMessageW(hwnd, step.message, step.message == WM_KEYDOWN ? WPARAM(step.x) : 0,
                     step.message == WM_KEYDOWN ? 0 : MAKELPARAM(step.x, step.y));
    const CRect start(20, 40, 120, 46);
    RectTrackerProbe tracker(&start, CRectTracker::hatchedBorder);
    tracker.mask = c.mask;
    tracker.keepWidth = c.keepWidth;
    EXPECT_EQ(tracker.Track(&window, c.press, c.invert, c.clipped ? &clip : nullptr), c.changed);
    EXPECT_EQ(tracker.m_rect, c.result) << tracker.m_rect.left << "," << tracker.m_rect.top << " - "
                                        << tracker.m_rect.right << "," << tracker.m_rect.bottom;
    EXPECT_EQ(::GetCapture(), nullptr);
    MSG left;
    while (::PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
    }
    window.DestroyWindow();
    clip.DestroyWindow();
  }
}

TEST(RectTracker, HitTestFindsTheHandlesTheMaskAllows) {
  const CRect r(0, 0, 100, 50);
  RectTrackerProbe tracker(&r, 0);
  EXPECT_EQ(tracker.HitTest({1, 1}), CRectTracker::hitTopLeft);
  EXPECT_EQ(tracker.HitTest({98, 48}), CRectTracker::hitBottomRight);
  EXPECT_EQ(tracker.HitTest({50, 48}), CRectTracker::hitBottom);
  EXPECT_EQ(tracker.HitTest({50, 25}), CRectTracker::hitMiddle);
  EXPECT_EQ(tracker.HitTest({150, 25}), CRectTracker::hitNothing);
  tracker.mask = 1u << CRectTracker::hitBottom;
  EXPECT_EQ(tracker.HitTest({1, 1}), CRectTracker::hitMiddle);
  EXPECT_EQ(tracker.HitTest({50, 48}), CRectTracker::hitBottom);
}

TEST(RectTracker, AnotherWindowsCaptureRefusesTheDrag) {
  HWND other = testsupport::MakeTestWindow(0, 0, 50, 50, nullptr, RectTrackerTestsProc);
  HWND hwnd = testsupport::MakeTestWindow(0, 0, 300, 200, nullptr, RectTrackerTestsProc);
  CWnd window;
  window.Attach(hwnd);
  ::SetCapture(other);
  const CRect start(20, 40, 120, 46);
  CRectTracker tracker(&start, 0);
  EXPECT_FALSE(tracker.Track(&window, {30, 43}));
  EXPECT_EQ(::GetCapture(), other);
  ::ReleaseCapture();
  window.DestroyWindow();
  ::DestroyWindow(other);
}
