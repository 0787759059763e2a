// The splitter grip on the offscreen platform: a drag upwards never makes
// the tracked window lower than 32 pixels, a drag downwards adds what the
// grip was dragged, Escape changes nothing, each as the parent hears it;
// a grip without a tracked window ignores clicks but lights up under the
// mouse (pictures of its base and hot colours); the cursor by its shape.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "gui/RKPaintManager.h"
#include "src/app/panes/SplitterTrackerWnd.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "src/app/tests/panes/SmallControlsTestSupport.h"
#include "testsupport/FreshProcess.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"

namespace {

// The grip's parent: it keeps the rectangle it heard and resizes the
// tracked window to it.
class SplitterParent : public CWnd {
 public:
  std::optional<CRect> heard;
  CSplitterTrackerWnd* grip = nullptr;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Only notices with wParam 0 are taken as a new size; other messages go on to the base class.
    if (message == CSplitterTrackerWnd::GetRegisteredMessage() && wParam == 0) {
      const auto* notice = reinterpret_cast<const CSplitterTrackerWnd::SSplitterMsg*>(lParam);
      // The rectangle is copied because the notice behind lParam belongs to the sender of the
      // message.
      heard = notice->rcClient;
      grip = notice->pGrip;
      if (CWnd* tracked = notice->pGrip->GetTrackedWnd()) tracked->MoveWindow(&notice->rcClient);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

struct SplitterDragCase {
  const char* name;
  int toY;  // the release, in the grip's coordinates (pressed at y 3)
  bool escape;
  // With no value the parent must hear nothing.
  std::optional<int> bottom;  // what the parent hears
};

class SplitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Outside a fresh process program_ stays null, so each test returns through InFreshProcess
    // before it touches the fixture.
    if (!testsupport::IsFreshProcess()) return;
    program_ = std::make_unique<panetest::Program>(folder_);
    ASSERT_TRUE(program_->Started());
  }
  // The tracked window fills y 0 to 100 and the grip lies right below it, 6 pixels high. Without
  // withTracked the window is still created, but the grip is not told of it.
  bool Make(bool withTracked) {
    if (!parent_.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 300), &program_->HostWindow(), 1) ||
        !tracked_.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 100), &parent_, 2) ||
        !grip_.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 100, 300, 106), &parent_, 3))
      return false;
    if (withTracked) grip_.SetTrackedWnd(&tracked_);
    return true;
  }

  // Members are destroyed in reverse order, so the windows go before the program and the program
  // before its folder.
  testsupport::TestFolder folder_;
  std::unique_ptr<panetest::Program> program_;
  SplitterParent parent_;
  CWnd tracked_;
  CSplitterTrackerWnd grip_;
};

}  // namespace

TEST_F(SplitterTest, DragsSetTheTrackedWindowsHeight) {
  if (!testsupport::InFreshProcess()) return;
  // The new height is 100 plus the release's y minus the pressed 3: -40 gives 100 - 43 = 57 and 43
  // gives 140. -147 would give -50, so the limit of 32 takes over.
  const SplitterDragCase cases[] = {
      {"upwards past the limit stops at 32 pixels", -147, false, 32},
      {"upwards a little", -40, false, 57},
      {"downwards", 43, false, 140},
      {"Escape", 43, true, std::nullopt},
  };
  for (const SplitterDragCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Make(true));
    ::PostMessageW(grip_.GetSafeHwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, c.toY));
    // The whole drag is queued before the press is sent, because the press is expected to read it
    // and return with the drag finished and the capture released.
    if (c.escape) ::PostMessageW(grip_.GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    ::PostMessageW(grip_.GetSafeHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(150, c.toY));
    grip_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 3));
    EXPECT_EQ(::GetCapture(), nullptr);
    EXPECT_EQ(parent_.heard.has_value(), c.bottom.has_value());
    // Both optionals are checked before they are read, so a mismatch fails above without reading
    // an empty one.
    if (parent_.heard && c.bottom) {
      EXPECT_EQ(*parent_.heard, CRect(0, 0, 300, *c.bottom));
      EXPECT_EQ(parent_.grip, &grip_);
      // The parent moved the borderless window to the rectangle it heard, so its client height has
      // to equal the bottom edge.
      CRect now;
      tracked_.GetClientRect(&now);
      EXPECT_EQ(now.Height(), *c.bottom);
    }
    // Messages the drag did not consume, such as a release queued behind Escape, are thrown away
    // before the next case.
    MSG left;
    while (::PeekMessageW(&left, grip_.GetSafeHwnd(), 0, 0, PM_REMOVE)) {
    }
    parent_.heard.reset();
    // Destroying the parent takes its child windows with it, which lets Make create all three
    // again on the same objects.
    parent_.DestroyWindow();
  }
}

TEST_F(SplitterTest, WithoutATrackedWindowClicksDoNothingButTheGripLightsUp) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Make(false));
  grip_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 3));
  EXPECT_EQ(::GetCapture(), nullptr);
  grip_.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(150, -60));
  EXPECT_FALSE(parent_.heard.has_value());

  const COLORREF base = grip_.GetBaseColor(), hot = grip_.GetHotColor();
  EXPECT_EQ(hot, CRKPaintManager::LightenColor(base, 32));
  smallcontrolstest::Picture cold = smallcontrolstest::Grab(grip_, folder_, "grip.png");
  ASSERT_EQ(cold.width, 300);
  // The grip is 6 pixels high, so y 0 is its light top edge and y 5 its dark bottom edge.
  EXPECT_EQ(cold.At(150, 0), CRKPaintManager::LightenColor(base, 32));
  EXPECT_EQ(cold.At(150, 5), CRKPaintManager::DarkenColor(base, 32));

  // The real cursor is put where the message says the mouse is, so the two agree.
  CPoint over(150, 3);
  grip_.ClientToScreen(&over);
  ::SetCursorPos(over.x, over.y);
  grip_.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(150, 3));
  EXPECT_TRUE(grip_.IsHot());
  smallcontrolstest::Picture lit = smallcontrolstest::Grab(grip_, folder_, "grip-hot.png");
  EXPECT_EQ(lit.At(150, 0), CRKPaintManager::LightenColor(hot, 32));
  EXPECT_EQ(lit.At(150, 5), CRKPaintManager::DarkenColor(hot, 32));
  const COLORREF inside = lit.At(150, 2);
  // The inside may vary by 16 steps around the hot colour, and only the red channel is compared.
  EXPECT_LE(GetRValue(inside), GetRValue(CRKPaintManager::LightenColor(hot, 16)));
  EXPECT_GE(GetRValue(inside), GetRValue(CRKPaintManager::DarkenColor(hot, 16)));
  grip_.SendMessage(WM_MOUSELEAVE);
  EXPECT_FALSE(grip_.IsHot());
}

TEST_F(SplitterTest, TheCursorFollowsTheGripsShape) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(Make(true));
  const struct {
    // A square grip counts as a horizontal one; only a grip higher than wide gets the sideways
    // cursor.
    CSize size;
    LPCWSTR cursor;
  } shapes[] = {{{300, 6}, IDC_SIZENS}, {{6, 6}, IDC_SIZENS}, {{6, 200}, IDC_SIZEWE}};
  for (const auto& shape : shapes) {
    grip_.MoveWindow(0, 100, shape.size.cx, shape.size.cy);
    ::SetCursor(nullptr);
    // The cursor was cleared first, since the first two shapes expect the same one and a leftover
    // would hide a missing change.
    EXPECT_TRUE(grip_.SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(grip_.GetSafeHwnd()),
                                  MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    EXPECT_EQ(::GetCursor(), ::LoadCursorW(nullptr, shape.cursor)) << shape.size.cx << " x " << shape.size.cy;
  }
}
