// The database view's full-screen viewer on a real X server (Xvfb, bare,
// one monitor of 1280 x 1024): full screen covers the whole screen, as the
// server's own pixels show, and switching back to Window puts the viewer
// where its window stood before.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "src/app/settings/AppSettings.h"
#include "src/app/tests/dbview/DbViewFramedTestSupport.h"
#include "src/app/viewer/RKViewerWnd.h"
#include "testsupport/FreshProcess.h"
#include "testsupport/OffscreenGui.h"
#include "testsupport/XvfbPixels.h"
#include "testsupport/XvfbServer.h"
#include "ui/Monitors.h"

namespace {

using XvfbView = CViewWndDatabase;

// The variable as it was, back at the end of the scope.
class XvfbViewEnvironment {
 public:
  XvfbViewEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~XvfbViewEnvironment() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The first process keeps the server, so that it goes whatever becomes of
// the test's process, which shows the GUI on it.
bool XvfbViewInProcessOnServer() {
  if (testsupport::IsFreshProcess()) {
    testsupport::RecordFreshProcessStart();
    return true;
  }
  testsupport::XvfbServer server("1280x1024x24", testsupport::XvfbServer::kBare);
  EXPECT_FALSE(server.Display().empty()) << "Xvfb did not start";
  if (server.Display().empty()) return false;
  const std::string asan = ::getenv("ASAN_OPTIONS") ? ::getenv("ASAN_OPTIONS") : "";
  XvfbViewEnvironment display("DISPLAY", server.Display());
  XvfbViewEnvironment platform("QT_QPA_PLATFORM", "xcb");
  // libxkbcommon-x11 hands strndup a name without its NUL, which the strict
  // string checks refuse.
  XvfbViewEnvironment checks("ASAN_OPTIONS", asan + ":strict_string_checks=0");
  testsupport::InFreshProcess();
  return false;
}

TEST(ViewWndDatabaseViewerUnderXvfb, FullScreenCoversTheWholeScreenAndWindowComesBackToItsPlace) {
  if (!XvfbViewInProcessOnServer()) return;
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

  shown.Command(XvfbView::kCmdViewerFullScreen);
  ASSERT_EQ(view.GetViewer(), viewer) << "the same viewer moves";
  CRect screen;
  viewer->GetWindowRect(&screen);
  EXPECT_EQ(screen, CRect(0, 0, 1280, 1024));
  const COLORREF dark = CAppSettings::ColorOf(CAppSettings::ePrefPanelBackgroundDark, RGB(50, 50, 50));
  const unsigned long expected = (static_cast<unsigned long>(GetRValue(dark)) << 16) |
                                 (static_cast<unsigned long>(GetGValue(dark)) << 8) | GetBValue(dark);
  // Every corner and the middle show the viewer's client.
  const struct {
    int x, y;
  } spots[] = {{0, 0}, {1279, 0}, {0, 1023}, {1279, 1023}, {640, 512}};
  for (const auto& spot : spots)
    EXPECT_TRUE(testsupport::PumpUntil([&] {
      const std::vector<unsigned long> pixel = testsupport::XvfbPixels(shownOn, spot.x, spot.y, 1, 1);
      return pixel.size() == 1 && pixel[0] == expected;
    })) << spot.x << "," << spot.y;

  shown.Command(XvfbView::kCmdViewerWindow);
  CRect back;
  viewer->GetWindowRect(&back);
  EXPECT_EQ(back, placed) << "the placement it had before full screen";
  EXPECT_TRUE(testsupport::PumpUntil([&] {
    const std::vector<unsigned long> outside = testsupport::XvfbPixels(shownOn, 1279, 1023, 1, 1);
    return outside.size() == 1 && outside[0] != expected;
  })) << "the screen beyond the window shows what lies under it again";
}

}  // namespace
