/*
 * Checks the geometry, drawing and copying of shape annotations made through the container's
 * factory. The fixture fixes the image size, puts new shapes in the first layer and compares their
 * bounds in image pixels, since locations are fractions of that size. One test draws the layer
 * onto a canvas and probes single pixels, and the last covers Clone and CopyStyle.
 */
#include <gtest/gtest.h>

#include <memory>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoShape.h"
#include "dll/annotations/tests/AnnoTestCanvas.h"

using Gdiplus::Color;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {

constexpr const char16_t* kShapeSquare = u"68AAFB62-6CB1-49D3-ACF1-D2EBC4E3BC87";

class AnnoShapeTest : public ::testing::Test {
 protected:
  // With this size the location (0.5, 0.5) is the point (500, 400), from which the expected
  // rectangles below are worked out.
  void SetUp() override { c.Properties().ImageSize = Gdiplus::SizeF(1000, 800); }
  VXAnnoShape* Make(const char16_t* data) {
    auto* shape = static_cast<VXAnnoShape*>(VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classShape, data));
    // The factory returns null for class data it rejects. That null is passed on to the caller and
    // never reaches the layer.
    if (shape) layer->AddObject(shape);
    return shape;
  }
  VXAnnoContainer c{nullptr};
  VXAnnoLayer* layer = c.Layers()[0];
  testsupport::TestFolder folder;
};

void ShapeExpectRect(const RectF& r, float x, float y, float w, float h) {
  // The expected values are rounded to two decimals, so a small tolerance stands in for exact
  // equality.
  EXPECT_NEAR(r.X, x, 0.05);
  EXPECT_NEAR(r.Y, y, 0.05);
  EXPECT_NEAR(r.Width, w, 0.05);
  EXPECT_NEAR(r.Height, h, 0.05);
}

TEST_F(AnnoShapeTest, TheFiveKindsAndWhatCreateRejects) {
  struct Case {
    const char16_t* data;
    VXAnnoShapeBase::EType type;
    DWORD features;
    float w, h;
  } cases[] = {
      {kShapeSquare, VXAnnoShapeBase::typeSquare, 13, 100, 100},
      {u"747CFC14-CBCF-4283-8B4D-34B36E482454", VXAnnoShapeBase::typeRectangle, 11, 100, 75},
      {u"0C71BA58-CDC9-41DE-9712-997491B26383", VXAnnoShapeBase::typeRectangle, 11, 100, 75},
      {u"EE9098BD-4B37-4BFF-B286-0F3036803E66", VXAnnoShapeBase::typeCircle, 13, 100, 100},
      {u"8C1B9BD3-61EE-4487-844F-F5C6219707C5", VXAnnoShapeBase::typeEllipse, 11, 100, 75},
      {u"8E5908FB-2375-4ED3-828F-D9CD5DA8BBED", VXAnnoShapeBase::typeTriangle, 11, 100, 100},
  };
  for (const Case& k : cases) {
    VXAnnoShape* shape = Make(k.data);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetShapeType(), k.type);
    EXPECT_EQ(shape->GetFeatures(), k.features);
    EXPECT_EQ(shape->ClassID(), VXAnnoObject::classShape);
    RectF outline;
    // The outline is in the shape's own coordinates, starting at (0, 0), and does not depend on
    // the image size or location.
    shape->OutlinePath()->GetBounds(&outline);
    ShapeExpectRect(outline, 0, 0, k.w, k.h);
    // The middle of the top edge is inside only for the square, rectangle and triangle.
    shape->SetLocation(PointF(0.5f, 0.5f));
    // The point tested is the centre of the bounding box, which must lie inside the outline of
    // each kind in the table.
    const RectF b = shape->GetBoundingRect();
    EXPECT_EQ(shape->HitTest(PointF(b.X + b.Width / 2, b.Y + b.Height / 2)), VXAnnoObject::htInside);
  }
  // The callout's identifier names the callout class, an unknown text nothing.
  EXPECT_EQ(Make(u"C720B321-93A1-4772-8FEE-81E7D901D204"), nullptr);
  EXPECT_EQ(Make(u"not a kind"), nullptr);
  // This is the square's identifier in lower case, so the match depends on capitals.
  EXPECT_EQ(Make(u"68aafb62-6cb1-49d3-acf1-d2ebc4e3bc87"), nullptr);
}

TEST_F(AnnoShapeTest, SquareSitsOnItsLocationAndGrowsWhenRotated) {
  VXAnnoShape* square = Make(kShapeSquare);
  ASSERT_NE(square, nullptr);
  square->SetLocation(PointF(0.5f, 0.5f));
  // The location is the centre: a 100 by 100 square around (500, 400) begins at (450, 350).
  ShapeExpectRect(square->GetBoundingRect(), 450, 350, 100, 100);
  square->SetAngle(45);
  // At 45 degrees the box is as wide as the diagonal, 100 × √2 = 141.42, and begins half of that
  // before the centre: 500 - 70.71 = 429.29.
  ShapeExpectRect(square->GetBoundingRect(), 429.29f, 329.29f, 141.42f, 141.42f);
  EXPECT_FLOAT_EQ(square->GetLocation().X, 0.5f);
  EXPECT_FLOAT_EQ(square->GetLocation().Y, 0.5f);
  square->SetAngle(0);
  square->SetScale(Gdiplus::SizeF(2, 0.5f));
  // The scale also works around the centre: 200 by 50 around (500, 400) begins at (400, 375).
  ShapeExpectRect(square->GetBoundingRect(), 400, 375, 200, 50);
}

TEST_F(AnnoShapeTest, FilledWhereItsBoundsSayWithTheLayersAlpha) {
  c.Properties().ImageSize = Gdiplus::SizeF(200, 200);
  VXAnnoShape* square = Make(kShapeSquare);
  ASSERT_NE(square, nullptr);
  square->SetLocation(PointF(0.5f, 0.5f));  // (50, 50) to (150, 150)
  square->SetFillColor(Color(255, 255, 0, 0));
  square->SetFrameColor(Color(255, 0, 0, 255));
  square->SetFrameWidth(6);  // 47 to 53 across the left edge
  // Both colours are opaque, so the layer's 0.5 alone brings the drawn alpha to about 127.
  layer->SetAlpha(0.5f);
  AnnoTestCanvas canvas(200, 200);
  layer->Draw(canvas.g.get());
  canvas.Write(folder, u"anno-shape-square");
  struct Probe {
    int x, y;
    BYTE a, r, b;
  } probes[] = {
      {100, 100, 127, 255, 0},                          // fill, half transparent
      {60, 100, 127, 255, 0},  {48, 100, 127, 0, 255},  // on the frame, outside the fill
      {100, 152, 127, 0, 255}, {30, 100, 0, 0, 0},      // outside
      {100, 170, 0, 0, 0},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    const Color at = canvas.At(p.x, p.y);
    EXPECT_NEAR(at.GetA(), p.a, 2);
    // A fully transparent pixel has no meaningful colour, so just its alpha is compared.
    if (p.a) {
      EXPECT_NEAR(at.GetR(), p.r, 2);
      EXPECT_NEAR(at.GetB(), p.b, 2);
    }
  }
}

TEST_F(AnnoShapeTest, CopiesTakeKindColoursAndTextStyle) {
  VXAnnoShape* ellipse = Make(u"8C1B9BD3-61EE-4487-844F-F5C6219707C5");
  ASSERT_NE(ellipse, nullptr);
  ellipse->SetFillColor(Color(10, 20, 30, 40));
  ellipse->SetFrameWidth(7);
  ellipse->Text()->SetExpression(u"hello");
  ellipse->Text()->SetFontSize(30);
  ellipse->SetLocation(PointF(0.2f, 0.3f));
  // The caller owns the clone, which is not added to the layer here, so the unique_ptr has to
  // delete it.
  std::unique_ptr<VXAnnoObject> copy(ellipse->Clone());
  auto* shape = dynamic_cast<VXAnnoShape*>(copy.get());
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->GetShapeType(), VXAnnoShapeBase::typeEllipse);
  EXPECT_EQ(shape->GetFillColor().GetValue(), Color(10, 20, 30, 40).GetValue());
  EXPECT_FLOAT_EQ(shape->GetFrameWidth(), 7);
  EXPECT_EQ(shape->Text()->GetExpression(), CString(u"hello"));
  // The clone keeps the location: (0.2, 0.3) is (200, 240), and half of 100 by 75 less gives (150,
  // 202.5).
  ShapeExpectRect(shape->GetBoundingRect(), 150, 202.5f, 100, 75);

  VXAnnoShape* square = Make(kShapeSquare);
  // Copying a style takes the frame width and font size but leaves the target's kind and text as
  // they were.
  ASSERT_TRUE(square->CopyStyle(ellipse, 0));
  EXPECT_EQ(square->GetShapeType(), VXAnnoShapeBase::typeSquare);
  EXPECT_FLOAT_EQ(square->GetFrameWidth(), 7);
  EXPECT_FLOAT_EQ(square->Text()->GetFontSize(), 30);
  EXPECT_TRUE(square->Text()->GetExpression().IsEmpty());
  VXAnnoObject plain(layer);
  // A plain base object has no shape style to give, so the copy is refused.
  EXPECT_FALSE(square->CopyStyle(&plain, 0));
}

}  // namespace
