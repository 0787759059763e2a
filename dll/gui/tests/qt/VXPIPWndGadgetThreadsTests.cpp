// Image windows coming and going while their gadgets track the cursor and
// their status bars animate, each on its own thread: every window's gadgets
// and status bar end their threads as it goes, so none outlives it (the
// threads read the window, the gadgets and the bar).
#include <gtest/gtest.h>

#include <functional>

#include "GuiQtTestSupport.h"
#include "gui/VXPIPWnd.h"
#include "gui/VXPIPWndGadget.h"
#include "gui/VXPIPWndStatusBar.h"
#include "imaging/VXPIP.h"
#include "testsupport/FreshProcess.h"
#include "ui/AfxWin.h"
#include "ui/Mouse.h"
#include "testsupport/ThreadNames.h"

namespace {

VXPIP GadgetThreadsPlain(int width, int height) {
  VXPIP pip;
  EXPECT_TRUE(pip.Create(width, height, 24, COLORREF(0x808080)));
  return pip;
}

TEST(GUIPIPWndGadgetThreads, WindowsComeAndGoWhileTheirGadgetsTrackTheCursorLeavingNoThread) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(guiqttest::StartGui());
  CWnd owner;
  ASSERT_TRUE(guiqttest::CreateOwner(owner));
  const VXPIP picture = GadgetThreadsPlain(2400, 1600);
  // Counted once a first window has come and gone: the toolkit and a
  // sanitizer start helper threads of their own on first use.
  int before = 0;
  for (int i = -1; i < 20; ++i) {
    if (i == 0) before = testsupport::ThreadsNamed("");
    VXPIPWnd wnd;
    ASSERT_TRUE(guiqttest::CreateChild(wnd, owner, true));
    ASSERT_TRUE(wnd.LoadImageW(picture, 0));
    wnd.SetShowNavigator(VXPIPWnd::TopLeft);
    wnd.SetShowHistogram(VXPIPWnd::BottomRight);
    wnd.SetFitToWindow(false);
    wnd.SetScale(0.5, false, false);
    // Every other window goes while the cursor is on its navigator, the
    // others once it has left again.
    CPoint on(40, 40);
    wnd.ClientToScreen(&on);
    ASSERT_TRUE(::SetCursorPos(on.x, on.y));
    VXPIPWndGadget* navigator = wnd.GetGadget(VXPIPWnd::GadgetNavigator);
    ASSERT_TRUE(guiqttest::PumpUntil([&] { return navigator->IsHover(); }));
    if (i % 2) {
      ASSERT_TRUE(::SetCursorPos(on.x + 3000, on.y));
      ASSERT_TRUE(guiqttest::PumpUntil([&] { return !navigator->IsHover(); }));
    }
    ASSERT_TRUE(navigator->ThreadRunning());
    // The bar animates as the window goes: its spinner has turned (the
    // GUI thread is not pumped, so no rendering ends the work meanwhile).
    VXPIPWndStatusBar* bar = wnd.StatusBar();
    ASSERT_NE(bar, nullptr);
    bar->SetWorking(true);
    bar->SetFileOperation(true);
    ASSERT_TRUE(testsupport::Eventually([&] { return bar->SpinnerFrame() != 0; }));
    wnd.DestroyWindow();
  }
  EXPECT_TRUE(guiqttest::PumpUntil([&] { return testsupport::ThreadsNamed("") <= before; }))
      << testsupport::ThreadsNamed("") << " threads, " << before << " before";
}

}  // namespace
