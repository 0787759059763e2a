// The database view's full-screen viewer on a real X server (Xvfb, bare,
// one monitor of 1280 x 1024): full screen covers the whole screen with
// the viewer's picture area above its status bar, as the server's own
// pixels show, and switching
// back to Window puts the viewer where its window stood before.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "src/app/tests/dbview/DbViewFramedTestSupport.h"
#include "src/app/tests/dbview/DbViewXvfbTestSupport.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/XvfbPixels.h"
#include "testsupport/XvfbServer.h"
#include "ui/Monitors.h"

namespace {

using XvfbView = CViewWndDatabase;

TEST(ViewWndDatabaseViewerUnderXvfb, FullScreenCoversTheWholeScreenAndWindowComesBackToItsPlace) {
  if (!dbviewxvfb::InProcessOnServer()) return;
  const std::string shownOn = ::getenv("DISPLAY") ? ::getenv("DISPLAY") : "";
  ASSERT_TRUE(testsupport::StartTimedGui({"app_dbview_tests"}));
  dbviewframed::Shown shown;
  ASSERT_TRUE(shown.ready);
  // The monitors the server has, not the table of the offscreen tests.
  plat::ui::SetMonitorsForTesting(nullptr);
  XvfbView& view = *shown.view;

  shown.Command(XvfbView::kCmdViewerWindow);
  CRKViewerWnd* viewer = view.GetViewer();
  ASSERT_NE(viewer, nullptr);
  const CRect placed(140, 120, 740, 570);
  viewer->MoveWindow(&placed);

  // What the screen shows beyond the window before full screen.
  std::vector<unsigned long> beyond;
  ASSERT_TRUE(testsupport::PumpUntil([&] {
    beyond = testsupport::XvfbPixels(shownOn, 1279, 1023, 1, 1);
    return beyond.size() == 1;
  }));

  shown.Command(XvfbView::kCmdViewerFullScreen);
  ASSERT_EQ(view.GetViewer(), viewer) << "the same viewer moves";
  CRect screen;
  viewer->GetWindowRect(&screen);
  EXPECT_EQ(screen, CRect(0, 0, 1280, 1024));
  // The viewer's picture area fills its client: without a file the viewer's
  // own background shows there (its message lies in the middle).
  const auto isPictureArea = [](unsigned long rgb) { return rgb == 0x191919; };
  // Every corner of the picture area and its top middle show it; the status
  // bar takes the screen's bottom.
  const int bottom = viewer->GetGridRect().bottom - 1;
  EXPECT_GT(bottom, 900);
  const struct {
    int x, y;
  } spots[] = {{0, 0}, {1279, 0}, {0, bottom}, {1279, bottom}, {640, 100}};
  for (const auto& spot : spots)
    EXPECT_TRUE(testsupport::PumpUntil([&] {
      const std::vector<unsigned long> pixel = testsupport::XvfbPixels(shownOn, spot.x, spot.y, 1, 1);
      return pixel.size() == 1 && isPictureArea(pixel[0]);
    })) << spot.x << "," << spot.y;

  shown.Command(XvfbView::kCmdViewerWindow);
  CRect back;
  viewer->GetWindowRect(&back);
  EXPECT_EQ(back, placed) << "the placement it had before full screen";
  EXPECT_TRUE(testsupport::PumpUntil([&] {
    const std::vector<unsigned long> outside = testsupport::XvfbPixels(shownOn, 1279, 1023, 1, 1);
    return outside == beyond;
  })) << "the screen beyond the window shows what lies under it again";
}

}  // namespace
