/*
 * Drives a layer's polygon drawing the way a user would, with relayed mouse and key messages, and
 * checks the points, the layer state, the mouse capture and the object list that result. The
 * fixture ties a container to a headless window; Send and Key turn image positions and key codes
 * into messages for the container's RelayEvent, which leads to the layer. Most tests start from
 * BeginWithOnePress, which leaves a polygon of two points in progress, and then end, abandon or
 * detach it. One test skips the messages and reads the pixels of the rubber band instead.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoPolygon.h"
#include "dll/annotations/tests/AnnoTestKinds.h"
#include "dll/annotations/tests/AnnoTestPolygons.h"
#include "testsupport/TestWindow.h"
#include "ui/AfxWin.h"
#include "ui/Mouse.h"

using Gdiplus::PointF;

namespace {

// The window's screen position: image points are screen points less this.
constexpr int kLayerPolygonLeft = 40, kLayerPolygonTop = 30;

// A layer of a container with a headless window, an image of 1000 x 1000
// units, zoom 1 and no grid snapping.
class AnnoLayerPolygonTest : public ::testing::Test {
 protected:
  CWnd wnd;
  std::unique_ptr<VXAnnoContainer> c;
  // Borrowed from the container, so it dangles once TearDown has reset c.
  VXAnnoLayer* layer = nullptr;

  void SetUp() override {
    wnd.Attach(testsupport::MakeTestWindow(kLayerPolygonLeft, kLayerPolygonTop, 1000, 1000));
    // A fatal failure here keeps the test body from running without a window, though TearDown
    // still runs.
    ASSERT_TRUE(wnd.GetSafeHwnd());
    c = std::make_unique<VXAnnoContainer>(&wnd);
    // A new container already has a layer at index 0, so none has to be added.
    layer = c->Layers()[0];
    c->Properties().ImageSize = Gdiplus::SizeF(1000, 1000);
    c->Properties().SnapToGrid = false;
  }
  void TearDown() override {
    // The container was given a pointer to wnd, so it goes while the window object still exists.
    c.reset();
    // The mouse capture outlives a test that stops in mid-drawing; releasing it keeps Captured()
    // meaningful for the next one.
    ReleaseCapture();
  }
  bool Send(UINT message, float x, float y) {
    // The real cursor moves along with msg.pt, so code that asks for the cursor position and code
    // that reads the message see the same place. Image (200, 300) becomes screen (240, 330) in
    // both.
    SetCursorPos(static_cast<int>(x) + kLayerPolygonLeft, static_cast<int>(y) + kLayerPolygonTop);
    MSG msg{};
    msg.message = message;
    msg.pt = POINT{static_cast<LONG>(x) + kLayerPolygonLeft, static_cast<LONG>(y) + kLayerPolygonTop};
    return c->RelayEvent(&msg);
  }
  bool Key(UINT key) {
    MSG msg{};
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    // A key press carries the current cursor position, which is where the last Send left it.
    GetCursorPos(&msg.pt);
    return c->RelayEvent(&msg);
  }
  bool Captured() const { return GetCapture() == wnd.GetSafeHwnd(); }
  // A new polygon of the layer being drawn, with one press at (200, 300).
  VXAnnoPolygon* BeginWithOnePress() {
    // The checks below are EXPECT and not ASSERT because gtest's fatal assertions need a function
    // that returns void, and this one returns the polygon.
    VXAnnoPolygon* polygon = AnnoTestAddPolygon(layer, kAnnoTestPolygonKind, {});
    EXPECT_TRUE(layer->OnBeginEditPolygon(polygon));
    EXPECT_TRUE(Send(WM_LBUTTONDOWN, 200, 300));
    EXPECT_TRUE(Send(WM_LBUTTONUP, 200, 300));
    return polygon;
  }
};

TEST_F(AnnoLayerPolygonTest, BeginAndOnePressGiveTwoPoints) {
  VXAnnoPolygon* polygon = BeginWithOnePress();
  EXPECT_EQ(layer->GetState(), VXAnnoLayer::layerEditPolygon);
  EXPECT_EQ(layer->GetEditPolygon(), polygon);
  EXPECT_TRUE(layer->IsTracking());
  EXPECT_TRUE(Captured());
  // Beginning places the first point by itself at the middle of the image, and the press adds the
  // second. Points are stored as fractions of the image size: 200 / 1000 = 0.2 and 300 / 1000 =
  // 0.3.
  ASSERT_EQ(polygon->Points().size(), 2u);
  EXPECT_FLOAT_EQ(polygon->Points()[0].X, 0.5f);
  EXPECT_FLOAT_EQ(polygon->Points()[0].Y, 0.5f);
  EXPECT_FLOAT_EQ(polygon->Points()[1].X, 0.2f);
  EXPECT_FLOAT_EQ(polygon->Points()[1].Y, 0.3f);
  // Moves only repaint; the press is snapped to the grid when snapping is on.
  EXPECT_FALSE(Send(WM_MOUSEMOVE, 400, 400));
  c->Properties().SnapToGrid = true;
  c->Properties().GridSize = PointF(50, 50);
  // With a spacing of 50, the press at (420, 380) goes down to (400, 350), hence 0.4 and 0.35.
  // Rounding to the nearest line would have given y = 400. The move to (400, 400) before it added
  // no point, so this one has index 2.
  EXPECT_TRUE(Send(WM_LBUTTONDOWN, 420, 380));
  EXPECT_FLOAT_EQ(polygon->Points()[2].X, 0.4f);
  EXPECT_FLOAT_EQ(polygon->Points()[2].Y, 0.35f);
}

TEST_F(AnnoLayerPolygonTest, EnterOrDoubleClickKeepsAndSelectsEscapeDeletes) {
  struct Case {
    const char* what;
    UINT key;  // 0: a double click
    bool kept;
  };
  const Case cases[] = {{"Enter", VK_RETURN, true}, {"double click", 0, true}, {"Escape", VK_ESCAPE, false}};
  for (const Case& k : cases) {
    // Deletes the polygon kept by the case before, so that the object count below is that of this
    // case alone.
    layer->Clear();
    // Cleared before the polygon is added, so the flag checked below covers the whole course from
    // adding to ending, not just the ending.
    c->SetModified(false);
    VXAnnoPolygon* polygon = BeginWithOnePress();
    EXPECT_TRUE(k.key ? Key(k.key) : Send(WM_LBUTTONDBLCLK, 200, 300)) << k.what;
    EXPECT_EQ(layer->GetState(), VXAnnoLayer::layerNormal) << k.what;
    EXPECT_EQ(layer->GetEditPolygon(), nullptr) << k.what;
    EXPECT_FALSE(layer->IsTracking()) << k.what;
    EXPECT_FALSE(Captured()) << k.what;
    EXPECT_TRUE(c->Modified()) << k.what;
    ASSERT_EQ(layer->Objects().size(), k.kept ? 1u : 0u) << k.what;
    // After Escape the layer has deleted the polygon, so the pointer may be used only for the
    // cases that keep it. The count of two also shows that a double click on the last point adds
    // no third one.
    if (k.kept) {
      EXPECT_EQ(layer->Objects()[0], polygon);
      EXPECT_TRUE(polygon->GetSelected()) << k.what;
      EXPECT_EQ(polygon->Points().size(), 2u) << k.what;
    }
  }
}

TEST_F(AnnoLayerPolygonTest, EndKeepsOnlyPolygonsOfTwoPointsOrMore) {
  VXAnnoPolygon* polygon = AnnoTestAddPolygon(layer, kAnnoTestPolylineKind, {});
  // No press follows, so the polygon has just the starting point that beginning gave it, one short
  // of what an ending without cancel needs to keep it.
  layer->OnBeginEditPolygon(polygon);
  EXPECT_FALSE(layer->OnEndEditPolygon(false));  // one point only
  EXPECT_TRUE(layer->Objects().empty());
  // Outside the drawing state: the negation of cancel, nothing else.
  EXPECT_TRUE(layer->OnEndEditPolygon(false));
  EXPECT_FALSE(layer->OnEndEditPolygon(true));
}

TEST_F(AnnoLayerPolygonTest, AddingOrDeletingObjectsAbandonsThePolygon) {
  AnnoTestKindScope kinds;
  VXAnnoPolygon* polygon = AnnoTestAddPolygon(layer, kAnnoTestPolylineKind, {});
  layer->OnBeginEditPolygon(polygon);
  auto* rect = new AnnoTestRect(layer);
  rect->Create(AnnoTestRect::KnownData);
  // The layer takes over the rectangle and deletes the unfinished polygon, so the list holds the
  // rectangle alone and the old polygon pointer must not be used again until it is reassigned.
  layer->AddObject(rect);
  EXPECT_EQ(layer->GetState(), VXAnnoLayer::layerNormal);
  EXPECT_EQ(layer->GetEditPolygon(), nullptr);
  ASSERT_EQ(layer->Objects().size(), 1u);
  EXPECT_EQ(layer->Objects()[0], rect);
  EXPECT_FALSE(Captured());

  // Two points are no protection: an added object always abandons the drawing.
  polygon = BeginWithOnePress();
  // Deleting an unrelated object ends the drawing as well: both the rectangle and the two-point
  // polygon are gone, which is why the list is empty rather than one long.
  layer->DeleteObject(rect);
  EXPECT_TRUE(layer->Objects().empty());
  EXPECT_FALSE(layer->IsTracking());
}

TEST_F(AnnoLayerPolygonTest, SelectionLeavesOutThePolygonBeingDrawn) {
  AnnoTestKindScope kinds;
  auto* rect = new AnnoTestRect(layer);
  rect->Create(AnnoTestRect::KnownData);
  layer->AddObject(rect);
  VXAnnoPolygon* polygon = BeginWithOnePress();
  layer->SelectAll();
  std::vector<VXAnnoObject*> selection;
  // The polygon in progress is left out here although SelectAll has just run. With true as the
  // second argument it is listed too, in z-order, and the vector is refilled rather than extended.
  layer->GetSelection(selection, false);
  EXPECT_EQ(selection, std::vector<VXAnnoObject*>({rect}));
  layer->GetSelection(selection, true);
  EXPECT_EQ(selection, std::vector<VXAnnoObject*>({rect, polygon}));
  // The selection goes to the top without the polygon.
  layer->BringToTop();
  // The polygon was added last and so began above the rectangle. Raising the selection moves just
  // the rectangle, which swaps the two.
  EXPECT_EQ(layer->GetZOrder(polygon), 0);
  EXPECT_EQ(layer->GetZOrder(rect), 1);
}

TEST_F(AnnoLayerPolygonTest, DetachingThePolygonBeingDrawnForgetsIt) {
  VXAnnoPolygon* polygon = BeginWithOnePress();
  // Detaching hands the object to the caller without deleting it, so the unique_ptr on the next
  // line becomes its owner.
  ASSERT_TRUE(layer->DetachObject(polygon));
  std::unique_ptr<VXAnnoPolygon> owned(polygon);
  EXPECT_EQ(layer->GetEditPolygon(), nullptr);
  EXPECT_FALSE(Captured());
  // Further presses add nothing anywhere; Escape still leaves the state.
  EXPECT_FALSE(Send(WM_LBUTTONDOWN, 100, 100));
  // The layer stays in the drawing state with no polygon to draw on; Escape is still handled and
  // brings it back to normal. The detached polygon keeps its two points throughout.
  EXPECT_TRUE(Key(VK_ESCAPE));
  EXPECT_EQ(layer->GetState(), VXAnnoLayer::layerNormal);
  EXPECT_EQ(owned->Points().size(), 2u);
}

TEST_F(AnnoLayerPolygonTest, DottedRubberBandReachesTheCursor) {
  VXAnnoPolygon* polygon = AnnoTestAddPolygon(layer, kAnnoTestPolylineKind, {});
  polygon->SetFrameColor(Gdiplus::Color(0xFF0000FF));
  layer->OnBeginEditPolygon(polygon);  // from (500, 500)
  // No message is relayed, so Draw has to find the end of the band from the cursor position
  // itself. The cursor stands at image point (500, 100), straight above the starting point.
  SetCursorPos(kLayerPolygonLeft + 500, kLayerPolygonTop + 100);
  // A new bitmap of this kind is fully transparent, so an alpha above zero marks a pixel that was
  // drawn.
  Gdiplus::Bitmap bitmap(1000, 1000);
  {
    // The inner block destroys the Graphics before pixels are read, so that all drawing has
    // reached the bitmap.
    Gdiplus::Graphics g(&bitmap);
    layer->Draw(&g);
  }
  // Along the band toward (500, 100), dots and gaps; nothing past the cursor
  // and nothing where no band is.
  int dots = 0, gaps = 0;
  // Takes 190 samples, from y = 490 up to y = 112, and stays clear of both ends of the band. More
  // than 40 of each sort rules out a solid line as well as a nearly empty one.
  for (int y = 490; y > 110; y -= 2) {
    Gdiplus::Color px;
    bitmap.GetPixel(500, y, &px);
    if (px.GetAlpha() > 0) {
      ++dots;
      EXPECT_EQ(px.GetBlue(), 255) << y;
      // The band has the frame's blue at about half its opacity: 255 becomes roughly 128.
      EXPECT_NEAR(px.GetAlpha(), 128, 2) << y;
    } else {
      ++gaps;
    }
  }
  EXPECT_GT(dots, 40);
  EXPECT_GT(gaps, 40);
  Gdiplus::Color near, past, aside;
  bool reached = false;
  // A gap of the pattern may fall right at the cursor, so a dot within the 21 rows from y = 100
  // counts as reaching it.
  for (int y = 100; y < 121 && !reached; ++y) {
    bitmap.GetPixel(500, y, &near);
    reached = near.GetAlpha() > 0;
  }
  EXPECT_TRUE(reached);
  bitmap.GetPixel(500, 80, &past);
  bitmap.GetPixel(700, 300, &aside);
  EXPECT_EQ(past.GetAlpha(), 0);
  EXPECT_EQ(aside.GetAlpha(), 0);
}

}  // namespace
