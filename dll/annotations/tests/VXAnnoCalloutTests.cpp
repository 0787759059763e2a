/*
 * Checks a callout as two parts that are placed separately, a box and an anchor, joined by an
 * arrow. The fixture makes the callout through the container's factory and adds it to the layer;
 * the tests then move either part by setters or by a MoveBegin, MoveDelta, MoveEnd drag and read
 * the positions back. Setters take fractions of the image size, while hit tests and drags take
 * image points. The last test draws the layer on a bitmap and samples pixels.
 */
#include <gtest/gtest.h>

#include <memory>

#include "annotations/VXAnnoCallout.h"
#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "dll/annotations/tests/AnnoTestCanvas.h"

using Gdiplus::Color;
using Gdiplus::PointF;

namespace {

constexpr const char16_t* kCalloutData = u"C720B321-93A1-4772-8FEE-81E7D901D204";

// A callout whose box is (450, 375, 100, 50) on a 1000 x 800 image; handles are 8 x 8.
class AnnoCalloutTest : public ::testing::Test {
 protected:
  // The image size is set before the location, which is a fraction of it: half of 1000 and half of
  // 800 put the box's centre on (500, 400), so its top left corner lies at (450, 375).
  void SetUp() override {
    c.Properties().ImageSize = Gdiplus::SizeF(1000, 800);
    callout =
        static_cast<VXAnnoCallout*>(VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classCallout, kCalloutData));
    ASSERT_NE(callout, nullptr);
    layer->AddObject(callout);
    callout->SetLocation(PointF(0.5f, 0.5f));
  }
  // Puts the anchor's top left corner on an image point.
  void AnchorAt(float x, float y) { callout->SetAnchorPos(PointF(x / 1000, y / 800)); }

  // Declared before layer, whose initialiser reads c.Layers(); members are initialised in the
  // order of their declaration.
  VXAnnoContainer c{nullptr};
  VXAnnoLayer* layer = c.Layers()[0];
  VXAnnoCallout* callout = nullptr;
};

TEST_F(AnnoCalloutTest, NewCalloutHasItsBoxAndDefaults) {
  EXPECT_EQ(callout->ClassID(), VXAnnoObject::classCallout);
  EXPECT_EQ(callout->GetFeatures(), 3u);
  EXPECT_EQ(callout->GetType(), VXAnnoCallout::calloutBox);
  const Gdiplus::RectF box = callout->GetBoxRect();
  EXPECT_FLOAT_EQ(box.X, 450);
  EXPECT_FLOAT_EQ(box.Y, 375);
  EXPECT_FLOAT_EQ(box.Width, 100);
  EXPECT_FLOAT_EQ(box.Height, 50);
  EXPECT_FLOAT_EQ(callout->GetAnchorPos().X, 0.5f);
  EXPECT_FLOAT_EQ(callout->GetAbsoluteAnchorRect().Width, 8);
  EXPECT_EQ(callout->GetAnchorFillColor().GetValue(), Color(200, 192, 0, 0).GetValue());
}

TEST_F(AnnoCalloutTest, OtherKindsHaveNoBox) {
  // A kind other than the box empties the outline but keeps the features. Going back to calloutBox
  // builds the 100 wide box again.
  callout->SetType(static_cast<VXAnnoCallout::EType>(7));
  EXPECT_EQ(callout->OutlinePath()->GetPointCount(), 0);
  EXPECT_EQ(callout->GetFeatures(), 3u);
  callout->SetType(VXAnnoCallout::calloutBox);
  EXPECT_FLOAT_EQ(callout->GetBoxRect().Width, 100);
}

TEST_F(AnnoCalloutTest, ArrowLeavesTheBoxTowardTheAnchor) {
  struct Case {
    const char* name;
    float anchorX, anchorY;  // top left of the anchor; its centre lies 4 further
    float startX, startY;
  } cases[] = {
      {"right of the box at mid height", 700, 396, 550, 400},
      {"below the bottom left corner", 300, 600, 450, 425},
      {"above the top right corner", 600, 100, 550, 375},
      {"left at mid height", 100, 396, 450, 400},
      {"inside the box", 480, 380, 500, 400},
  };
  // The expected start is chosen for each axis by itself: the near edge when the anchor lies
  // beyond the box, the box's centre when it lies within. For the anchor centre (304, 604) that
  // gives the left edge 450 and the bottom edge 425; for (484, 384) it gives the centre (500,
  // 400).
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    AnchorAt(k.anchorX, k.anchorY);
    const PointF start = callout->GetBoxAnchorPoint();
    EXPECT_FLOAT_EQ(start.X, k.startX);
    EXPECT_FLOAT_EQ(start.Y, k.startY);
  }
}

TEST_F(AnnoCalloutTest, BoxAndAnchorMoveApartAndCancelRestoresBoth) {
  AnchorAt(700, 396);
  EXPECT_EQ(callout->HitTest(PointF(500, 400)), VXAnnoObject::htInside);
  // The anchor covers (700, 396) to (708, 404) but is hit from further out: 7 to the left and 7
  // beyond the right edge still count, 8 beyond the right edge does not.
  EXPECT_EQ(callout->HitTest(PointF(693, 390)), VXAnnoObject::htAnchor);
  EXPECT_EQ(callout->HitTest(PointF(715, 411)), VXAnnoObject::htAnchor);
  EXPECT_EQ(callout->HitTest(PointF(716, 396)), VXAnnoObject::htNone);

  // The box moves, the anchor stays.
  ASSERT_TRUE(callout->MoveBegin(VXAnnoObject::htInside, PointF(500, 400)));
  // The drag adds (100, 80) image points, a tenth of the image each way, so the location goes from
  // 0.5 to 0.6 on both axes.
  EXPECT_TRUE(callout->MoveDelta(PointF(600, 480)));
  callout->MoveEnd(false);
  EXPECT_FLOAT_EQ(callout->GetLocation().X, 0.6f);
  EXPECT_FLOAT_EQ(callout->GetLocation().Y, 0.6f);
  EXPECT_FLOAT_EQ(callout->GetAbsoluteAnchorPos().X, 700);
  EXPECT_FLOAT_EQ(callout->GetAbsoluteAnchorPos().Y, 396);

  // The anchor moves (past the image's edge too), the box stays.
  ASSERT_TRUE(callout->MoveBegin(VXAnnoObject::htAnchor, PointF(704, 400)));
  // The drag counts from the point where it began, not from the anchor's corner: (700, 396) plus
  // (700, 80) is (1400, 476), stored as 1400 / 1000 = 1.4 and 476 / 800 = 0.595.
  EXPECT_TRUE(callout->MoveDelta(PointF(1404, 480)));
  EXPECT_FLOAT_EQ(callout->GetAnchorPos().X, 1.4f);
  EXPECT_FLOAT_EQ(callout->GetAnchorPos().Y, 0.595f);
  EXPECT_FLOAT_EQ(callout->GetLocation().X, 0.6f);
  callout->MoveEnd(true);
  EXPECT_FLOAT_EQ(callout->GetAbsoluteAnchorPos().X, 700);
  EXPECT_FLOAT_EQ(callout->GetAbsoluteAnchorPos().Y, 396);
  EXPECT_FLOAT_EQ(callout->GetLocation().X, 0.6f);

  // Cancelling a box move puts the box back and leaves the anchor.
  ASSERT_TRUE(callout->MoveBegin(VXAnnoObject::htInside, PointF(600, 480)));
  callout->MoveDelta(PointF(300, 100));
  callout->MoveEnd(true);
  EXPECT_FLOAT_EQ(callout->GetLocation().X, 0.6f);
  EXPECT_FLOAT_EQ(callout->GetLocation().Y, 0.6f);
  // The box rectangle has to follow the restored location too: 0.6 * 1000 less half the width of
  // 100 is 550.
  EXPECT_FLOAT_EQ(callout->GetBoxRect().X, 550);
  EXPECT_FLOAT_EQ(callout->GetAbsoluteAnchorPos().X, 700);
}

TEST_F(AnnoCalloutTest, DuplicateKeepsAnchorKindAndStyle) {
  AnchorAt(100, 700);
  callout->SetFrameColor(Color(255, 0, 128, 0));
  callout->Text()->SetExpression(u"note");
  // The copy has not been added to a layer, so the test owns it and frees it through the pointer.
  std::unique_ptr<VXAnnoObject> copy(callout->Clone());
  auto* twin = dynamic_cast<VXAnnoCallout*>(copy.get());
  ASSERT_NE(twin, nullptr);
  EXPECT_FLOAT_EQ(twin->GetAnchorPos().X, 0.1f);
  EXPECT_FLOAT_EQ(twin->GetAnchorPos().Y, 0.875f);
  EXPECT_EQ(twin->GetFrameColor().GetValue(), Color(255, 0, 128, 0).GetValue());
  EXPECT_EQ(twin->Text()->GetExpression(), CString(u"note"));
  EXPECT_FLOAT_EQ(twin->GetBoxRect().Width, 100);
  EXPECT_FLOAT_EQ(twin->GetBoxRect().Height, 50);
}

TEST_F(AnnoCalloutTest, DrawsTheArrowFromTheBoxToTheAnchor) {
  // The fixture's image size is replaced first, so that the fractions set below are taken of 400 x
  // 200.
  c.Properties().ImageSize = Gdiplus::SizeF(400, 200);
  callout->SetLocation(PointF(0.25f, 0.5f));   // box (50, 75) to (150, 125)
  callout->SetAnchorPos(PointF(0.8f, 0.48f));  // centre (324, 100)
  callout->SetFrameWidth(3);
  callout->SetFrameColor(Color(255, 0, 0, 255));
  AnnoTestCanvas canvas(400, 200);
  layer->Draw(canvas.g.get());
  testsupport::TestFolder folder;
  canvas.Write(folder, u"anno-callout");
  // The box's right edge is at 150 and the anchor's centre at (324, 100), so the arrow runs level
  // along y = 100. With a frame 3 wide it covers (230, 100) and leaves (230, 110) as transparent
  // as the canvas began.
  EXPECT_GT(canvas.At(230, 100).GetA(), 200);
  EXPECT_GT(canvas.At(230, 100).GetB(), 200);
  EXPECT_EQ(canvas.At(230, 110).GetA(), 0);
  EXPECT_EQ(canvas.At(100, 100).GetValue(), Color(255, 255, 255, 255).GetValue());  // the white box
}

}  // namespace
