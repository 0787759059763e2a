// The busy overlay on the offscreen platform, its cases in one table: over
// an owner with an empty client area it shows without a picture; the
// owner's pixels darkened by the darkening (150 darkens as 100 does) with
// the message centred in the text colour, or without text for an empty
// message, read from the overlay's own picture; hiding one not shown
// changes nothing but paints it; the owner disabled only when asked and
// enabled again by the hide only then; a size change of the owner takes a
// new picture of the new size.
#include <gtest/gtest.h>

#include <memory>

#include "imaging/VXPIP.h"
#include "src/app/panes/RKBusyOverlayWnd.h"
#include "src/app/tests/panes/PaneBaseTestSupport.h"
#include "src/app/tests/panes/SmallControlsTestSupport.h"
#include "testsupport/FreshProcess.h"

namespace {


// The overlay with its paints counted.
class BusyOverlayProbe : public CRKBusyOverlayWnd {
 public:
  using CRKBusyOverlayWnd::CRKBusyOverlayWnd;
  int paints = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_PAINT) ++paints;
    return CRKBusyOverlayWnd::WindowProc(message, wParam, lParam);
  }
};

constexpr COLORREF kBusyOverlayOwnerColour = RGB(200, 120, 40);
constexpr COLORREF kBusyOverlayText = RGB(220, 220, 220);

bool BusyOverlayLight(COLORREF c) { return GetRValue(c) > 150 && GetGValue(c) > 150 && GetBValue(c) > 150; }

struct BusyOverlayCase {
  const char* name;
  CSize owner;
  int darkening;
  const char16_t* message;
  bool show;          // false: hidden without a show before
  bool disableOwner;
  bool captured;      // a picture is taken
  COLORREF corner;    // the picture's corner (when captured)
  bool text;          // light pixels of the message in the middle
};

const BusyOverlayCase kBusyOverlayCases[] = {
    {"an owner with an empty client area", {0, 0}, 35, u"Loading", true, true, false, RGB(0, 0, 0), false},
    {"darkening 35 with the message", {240, 120}, 35, u"Loading", true, true, true, RGB(130, 78, 26), true},
    {"darkening 150 darkens as 100", {240, 120}, 150, u"Loading", true, true, true, RGB(0, 0, 0), true},
    {"an empty message", {240, 120}, 35, u"", true, false, true, RGB(130, 78, 26), false},
    {"disable owner false", {240, 120}, 35, u"Loading", true, false, true, RGB(130, 78, 26), true},
    {"hiding one not shown", {240, 120}, 35, u"Loading", false, true, false, RGB(0, 0, 0), false},
};

class BusyOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsFreshProcess()) return;
    program_ = std::make_unique<panetest::Program>(folder_);
    ASSERT_TRUE(program_->Started());
  }
  bool MakeOwner(CSize size) {
    owner_.colour = kBusyOverlayOwnerColour;
    if (!owner_.CreateEx(0, nullptr, u"owner", WS_CHILD | WS_VISIBLE, CRect(CPoint(10, 10), size),
                         &program_->HostWindow(), 1))
      return false;
    owner_.UpdateWindow();
    return true;
  }

  testsupport::TestFolder folder_;
  std::unique_ptr<panetest::Program> program_;
  smallcontrolstest::Owner owner_;
};

}  // namespace

TEST_F(BusyOverlayTest, EdgeCasesOfShowingAndHiding) {
  if (!testsupport::InFreshProcess()) return;
  for (const BusyOverlayCase& c : kBusyOverlayCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(MakeOwner(c.owner));
    BusyOverlayProbe overlay(&owner_, c.message);
    overlay.SetDarkening(static_cast<BYTE>(c.darkening));
    ASSERT_TRUE(overlay.Create(nullptr, nullptr, WS_CHILD, CRect(), &owner_, 1002));
    EXPECT_FALSE(overlay.GetStyle() & WS_CLIPSIBLINGS);
    const int paintsBefore = overlay.paints;
    if (c.show) {
      overlay.Show(true, c.disableOwner);
      EXPECT_TRUE(overlay.IsShown());
      EXPECT_TRUE(overlay.IsWindowVisible());
      EXPECT_EQ(owner_.IsWindowEnabled() == FALSE, c.disableOwner);
      CRect placed;
      overlay.GetWindowRect(&placed);
      owner_.ScreenToClient(&placed);
      EXPECT_EQ(placed, CRect(CPoint(0, 0), c.owner));
    } else {
      overlay.Show(false, c.disableOwner);
      EXPECT_FALSE(overlay.IsShown());
      EXPECT_FALSE(overlay.IsWindowVisible());
      EXPECT_TRUE(owner_.IsWindowEnabled());
    }
    // A hidden or empty window has nothing to paint.
    if (c.show && c.owner.cx > 0) EXPECT_GT(overlay.paints, paintsBefore) << "painted at once";
    EXPECT_EQ(overlay.IsCaptured(), c.captured);
    if (c.captured) {
      ASSERT_NE(overlay.GetSnapshot(), nullptr);
      EXPECT_EQ(overlay.GetSnapshot()->Width(), c.owner.cx);
      const smallcontrolstest::Picture picture = smallcontrolstest::Grab(overlay, folder_, "overlay.png");
      ASSERT_EQ(picture.width, c.owner.cx);
      EXPECT_TRUE(smallcontrolstest::Near(picture.At(2, 2), c.corner)) << std::hex << picture.At(2, 2);
      EXPECT_TRUE(smallcontrolstest::Near(picture.At(c.owner.cx - 3, c.owner.cy - 3), c.corner));
      const CRect text = picture.Bounds(BusyOverlayLight);
      EXPECT_EQ(!text.IsRectEmpty(), c.text) << "the message";
      if (c.text) {
        EXPECT_LE(std::abs(text.CenterPoint().x - c.owner.cx / 2), 3) << "centred across";
        EXPECT_LE(std::abs(text.CenterPoint().y - c.owner.cy / 2), 3) << "centred down";
        EXPECT_GT(picture.Count(text, kBusyOverlayText), 10) << "in the text colour";
      }
    } else if (c.show) {
      EXPECT_FALSE(overlay.GetSnapshot() && overlay.GetSnapshot()->HasImage());
    }
    overlay.Show(false, false);
    EXPECT_FALSE(overlay.IsShown());
    EXPECT_FALSE(overlay.IsWindowVisible());
    EXPECT_FALSE(overlay.GetSnapshot() && overlay.GetSnapshot()->HasImage()) << "the picture is dropped";
    EXPECT_TRUE(owner_.IsWindowEnabled()) << "enabled again only by the hide of a show that disabled it";
    overlay.DestroyWindow();
    owner_.DestroyWindow();
  }
}

TEST_F(BusyOverlayTest, AHideAfterAShowThatLeftTheOwnerEnabledDoesNotEnableIt) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(MakeOwner({200, 100}));
  CRKBusyOverlayWnd overlay(&owner_, u"Loading");
  ASSERT_TRUE(overlay.Create(nullptr, nullptr, WS_CHILD, CRect(), &owner_, 1002));
  overlay.Show(true, false);
  owner_.EnableWindow(FALSE);  // the owner's own doing while the work runs
  overlay.Show(false, false);
  EXPECT_FALSE(owner_.IsWindowEnabled());
}

TEST_F(BusyOverlayTest, TheOwnersNewSizeGetsANewPicture) {
  if (!testsupport::InFreshProcess()) return;
  ASSERT_TRUE(MakeOwner({200, 100}));
  CRKBusyOverlayWnd overlay(&owner_, u"");
  ASSERT_TRUE(overlay.Create(nullptr, nullptr, WS_CHILD, CRect(), &owner_, 1002));
  overlay.Show(true, false);
  ASSERT_EQ(overlay.GetSnapshot()->Width(), 200);
  owner_.MoveWindow(10, 10, 260, 140);
  owner_.UpdateWindow();
  EXPECT_TRUE(overlay.Resize());
  EXPECT_TRUE(overlay.IsCaptured());
  EXPECT_EQ(overlay.GetSnapshot()->Width(), 260);
  EXPECT_EQ(overlay.GetSnapshot()->Height(), 140);
  EXPECT_TRUE(owner_.IsWindowEnabled()) << "the resize keeps the owner as the show left it";
  overlay.Show(false, false);
}
