// Centring on the screen, offscreen: a top-level window owned by another
// shows in the middle of its owner, kept inside the work area when the
// owner sits at the screen's edge, and in the middle of the work area when
// its owner is hidden.
#include <gtest/gtest.h>

#include "qt/GuiProcess.h"
#include "qt/GuiTesting.h"
#include "ui/AfxWin.h"
#include "ui/Monitors.h"

using uiqttest::GuiProcess;

namespace {

void CenterWindowSettle() {
  for (int round = 0; round < 5; ++round) {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
}

}  // namespace

TEST_F(GuiProcess, AnOwnedWindowIsCentredOverItsOwnerInsideTheWorkArea) {
  if (!StartGuiProcess()) return;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  const RECT origin{0, 0, 1, 1};
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromRect(&origin, MONITOR_DEFAULTTOPRIMARY), &monitor));
  const CRect work(monitor.rcWork);
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_CAPTION | WS_VISIBLE, CRect(300, 200, 700, 500), nullptr, 0));
  const struct {
    const char* what;
    CRect ownerAt;
    bool ownerShown;
    CPoint expected;
  } cases[] = {
      {"over its owner", CRect(300, 200, 700, 500), true, CPoint(400, 300)},
      {"owner at the edge", CRect(work.right - 100, work.bottom - 50, work.right, work.bottom), true,
       CPoint(work.right - 200, work.bottom - 100)},
      {"owner hidden", CRect(300, 200, 700, 500), false,
       CPoint(work.left + (work.Width() - 200) / 2, work.top + (work.Height() - 100) / 2)},
  };
  for (const auto& c : cases) {
    owner.MoveWindow(&c.ownerAt);
    owner.ShowWindow(c.ownerShown ? SW_SHOW : SW_HIDE);
    CWnd owned;
    ASSERT_TRUE(owned.CreateEx(0, nullptr, u"owned", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), &owner, 0));
    CenterWindowSettle();
    owned.CenterWindow();
    CenterWindowSettle();
    CRect at;
    owned.GetWindowRect(&at);
    EXPECT_EQ(at, CRect(c.expected, CSize(200, 100))) << c.what << " at " << at.left << "," << at.top;
    // Where it shows on the screen.
    EXPECT_EQ(CRect(plat::ui::WidgetOfWindowForTesting(owned).geometry), at) << c.what;
    owned.DestroyWindow();
  }
  owner.DestroyWindow();
}
