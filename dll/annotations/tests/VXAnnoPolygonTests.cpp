/*
 * Exercises a VXAnnoPolygon through its public calls: creation from kind identifiers, hit tests,
 * double clicks that delete or insert points, drags, copies and its stored record. The fixture
 * holds one container with an image of 1000 x 1000 units, and its helpers put selected polygons on
 * the container's first layer. A test then sends mouse positions in image units straight to the
 * polygon, without a window, and compares the points, which are fractions of the image size.
 * Bezier chains are built from a polyline, and the last test patches the point count in a stored
 * record.
 */
#include "annotations/VXAnnoPolygon.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoShape.h"
#include "annotations/VXAnnoText.h"
#include "base/RKException.h"
#include "dll/annotations/tests/AnnoTestPolygons.h"

using Gdiplus::PointF;

namespace {

std::vector<PointF> PolygonTestPoints(std::initializer_list<PointF> points) { return points; }

void PolygonTestExpectPoints(const std::vector<PointF>& actual, const std::vector<PointF>& expected) {
  // Different sizes end this helper here, so the loop cannot index past the shorter list; the
  // calling test itself goes on.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].X, expected[i].X, 1e-5) << "point " << i;
    EXPECT_NEAR(actual[i].Y, expected[i].Y, 1e-5) << "point " << i;
  }
}

// A selected polygon on an image of 1000 x 1000 units at zoom 1: handles of
// 8 units, relative point (x, y) at image point (1000 x, 1000 y).
class AnnoPolygonTest : public ::testing::Test {
 protected:
  // Must stay declared before layer, whose initializer reads it: members are built in order of
  // declaration. A new container already has a layer at index 0.
  VXAnnoContainer c{nullptr};
  VXAnnoLayer* layer = c.Layers()[0];

  // Polygons turn their fractions into image units with this size, so it is set before a test adds
  // one.
  void SetUp() override { c.Properties().ImageSize = Gdiplus::SizeF(1000, 1000); }
  // Selects the polygon because point handles and double clicks work only in that state; tests of
  // the unselected state switch it off again.
  VXAnnoPolygon* Add(const char16_t* kind, std::initializer_list<PointF> points) {
    VXAnnoPolygon* polygon = AnnoTestAddPolygon(layer, kind, points);
    polygon->SetSelected(true);
    return polygon;
  }
  // A Bezier chain a0 c c a3 c c a6 through (0.1, 0.1), (0.3, 0.1), (0.5, 0.1).
  VXAnnoPolygon* AddBezierChain() {
    // The chain starts as a polyline of one point, which AnnoTestAddWithKind takes as the model
    // for a polygon of the Bezier kind. The two AddPoint calls then add three points each, which
    // makes 1 + 3 + 3 = 7.
    VXAnnoPolygon* line = Add(kAnnoTestPolylineKind, {PointF(0.1f, 0.1f)});
    VXAnnoPolygon* bezier = AnnoTestAddWithKind(layer, *line, VXAnnoShapeBase::typeBezier);
    // The model has served its purpose; without this it would stay on the layer at the chain's
    // first anchor.
    layer->DeleteObject(line);
    bezier->AddPoint(PointF(0.3f, 0.1f));
    bezier->AddPoint(PointF(0.5f, 0.1f));
    bezier->SetSelected(true);
    return bezier;
  }
  // The factor 1000 fits the fixture's image size at scale 1. A test that sets another image size
  // has to call OnLButtonDblClk with image units itself.
  static void DoubleClickAt(VXAnnoPolygon* polygon, PointF relative) {
    polygon->OnLButtonDblClk(0, PointF(relative.X * 1000, relative.Y * 1000));
  }
};

TEST_F(AnnoPolygonTest, CreateTakesPolylineAndPolygonKindsOnly) {
  struct Case {
    const char16_t* data;
    bool created;
    int type;
    DWORD features;
  };
  // The class is classPolygon in each row, so the identifier alone decides the outcome. One
  // without a usable kind gives null, while the rectangle's still gives an object, though with
  // features 0.
  const Case cases[] = {
      {kAnnoTestPolylineKind, true, VXAnnoShapeBase::typePolyline, 11},
      {kAnnoTestPolygonKind, true, VXAnnoShapeBase::typePolygon, 11},
      {u"747CFC14-CBCF-4283-8B4D-34B36E482454", true, VXAnnoShapeBase::typeRectangle, 0},  // another kind of the table
      {u"C720B321-93A1-4772-8FEE-81E7D901D204", false, 0, 0},                              // the callout row: kind 0
      {u"00000000-0000-0000-0000-000000000000", false, 0, 0},
  };
  for (const Case& k : cases) {
    // The instance is not put on the layer; the test owns it and destroys it at the end of each
    // pass.
    std::unique_ptr<VXAnnoPolygon> made(VXAnnoPolygon::CreateInstance(layer, VXAnnoObject::classPolygon, k.data));
    EXPECT_EQ(made != nullptr, k.created) << k.type;
    if (!made) continue;
    EXPECT_EQ(made->GetShapeType(), k.type);
    EXPECT_EQ(made->GetFeatures(), k.features);
    EXPECT_EQ(made->ClassID(), VXAnnoObject::classPolygon);
    EXPECT_EQ(made->GetFrameColor().GetValue(), 0xFFFF0000u);
    EXPECT_FLOAT_EQ(made->GetFrameWidth(), 10);
  }
  // Unknown identifiers are refused by the factory as well.
  EXPECT_EQ(VXAnnoContainer::CreateInstance(layer, VXAnnoObject::classPolygon, u"not a kind"), nullptr);
}

TEST_F(AnnoPolygonTest, OutlineFollowsPointsScaleAndImageSize) {
  // The corners lie at (100, 200), (300, 200) and (300, 400), so the closing edge is y = x + 100.
  // That edge decides the hit tests below: (280, 250) lies above it, on the filled side, and (150,
  // 350) lies under it.
  VXAnnoPolygon* p = Add(kAnnoTestPolygonKind, {PointF(0.1f, 0.2f), PointF(0.3f, 0.2f), PointF(0.3f, 0.4f)});
  Gdiplus::RectF b = p->GetBoundingRect();
  EXPECT_NEAR(b.X, 100, 1e-3);
  EXPECT_NEAR(b.Y, 200, 1e-3);
  EXPECT_NEAR(b.Width, 200, 1e-3);
  EXPECT_NEAR(b.Height, 200, 1e-3);
  EXPECT_EQ(p->HitTest(PointF(280, 250)), VXAnnoObject::htInside);  // inside the closed outline
  EXPECT_EQ(p->HitTest(PointF(150, 350)), VXAnnoObject::htNone);    // outside it, within its bounds
  // The scale acts about the image's top-left corner.
  p->SetScale(Gdiplus::SizeF(2, 2));
  // A scale about the polygon's own corner would leave X at 100; about the image's corner it
  // becomes 100 * 2 = 200.
  b = p->GetBoundingRect();
  EXPECT_NEAR(b.X, 200, 1e-3);
  EXPECT_NEAR(b.Width, 400, 1e-3);
}

TEST_F(AnnoPolygonTest, PolylineHitsOnlyNearItsLine) {
  VXAnnoPolygon* p = Add(kAnnoTestPolylineKind, {PointF(0.1f, 0.5f), PointF(0.5f, 0.5f), PointF(0.5f, 0.9f)});
  // Takes the point handles out of the hit test, so that the line itself has to answer.
  p->SetSelected(false);
  EXPECT_EQ(p->HitTest(PointF(300, 504)), VXAnnoObject::htInside);  // within the 10-unit hit-test pen
  EXPECT_EQ(p->HitTest(PointF(300, 530)), VXAnnoObject::htNone);
  // This point lies on y = x + 400, the line from the last point back to the first, so it would be
  // hit if the outline were closed.
  EXPECT_EQ(p->HitTest(PointF(300, 700)), VXAnnoObject::htNone);  // where a closed outline would be filled
}

TEST_F(AnnoPolygonTest, PointHandlesWinWhileSelected) {
  VXAnnoPolygon* p = Add(kAnnoTestPolylineKind, {PointF(0.1f, 0.5f), PointF(0.5f, 0.5f)});
  PointF at;
  // Starts out of range, so the check for index 1 shows that the call wrote it.
  unsigned int index = 99;
  // Half a side of 8 units: left and top edges inside, right and bottom outside.
  EXPECT_TRUE(p->PolyPointFromPt(PointF(492, 492), at, index));
  EXPECT_EQ(index, 1u);
  EXPECT_FLOAT_EQ(at.X, 500);
  EXPECT_FALSE(p->PolyPointFromPt(PointF(508, 500), at, index));
  EXPECT_FALSE(p->PolyPointFromPt(PointF(500, 508), at, index));
  // The point wins over the right-hand resize handle there.
  EXPECT_EQ(p->HitTest(PointF(503, 500)), VXAnnoObject::htPoint);
  // The bounds of a horizontal line have no height, so their right-hand handle sits exactly on the
  // end point (500, 500). Without the selection the point no longer competes and the resize handle
  // answers.
  p->SetSelected(false);
  EXPECT_EQ(p->HitTest(PointF(503, 500)), VXAnnoObject::htRight);

  VXAnnoPolygon* bezier = AddBezierChain();
  EXPECT_EQ(bezier->HitTest(PointF(300, 100)), VXAnnoObject::htPoint);  // anchor 3
  // Index 4 is the first control point of the second curve, (-9.5, -9.9), so the hit test below is
  // made at (-9500, -9900). Control points far outside the image must still be found there.
  const PointF control = bezier->Points()[4];
  EXPECT_EQ(bezier->HitTest(PointF(control.X * 1000, control.Y * 1000)), VXAnnoObject::htCurvePoint);
}

TEST_F(AnnoPolygonTest, BezierPointsBringTheirControlPoints) {
  VXAnnoPolygon* bezier = AddBezierChain();
  // A new anchor brings two control points, one at the anchor minus 10 and one at the anchor plus
  // 10 in both coordinates. For (0.3, 0.1) these are (-9.7, -9.9) and (10.3, 10.1). They go in
  // front of the anchor, so anchors stand at indices 0, 3 and 6.
  PolygonTestExpectPoints(bezier->Points(), PolygonTestPoints({PointF(0.1f, 0.1f), PointF(-9.7f, -9.9f),
                                                               PointF(10.3f, 10.1f), PointF(0.3f, 0.1f),
                                                               PointF(-9.5f, -9.9f), PointF(10.5f, 10.1f),
                                                               PointF(0.5f, 0.1f)}));
  bezier->AddPoint(PointF(0.5f, 0.5f));
  const std::vector<PointF>& points = bezier->Points();
  // Stops the test before indices 7 to 9 are read from a shorter list.
  ASSERT_EQ(points.size(), 10u);
  PolygonTestExpectPoints({points[7], points[8], points[9]},
                          PolygonTestPoints({PointF(-9.5f, -9.5f), PointF(10.5f, 10.5f), PointF(0.5f, 0.5f)}));
  // The first point of a chain brings none.
  VXAnnoPolygon* line = Add(kAnnoTestPolylineKind, {});
  // The model line has no points, so the chain begins empty and the AddPoint below adds its very
  // first anchor.
  VXAnnoPolygon* fresh = AnnoTestAddWithKind(layer, *line, VXAnnoShapeBase::typeBezier);
  fresh->AddPoint(PointF(0.5f, 0.5f));
  EXPECT_EQ(fresh->Points().size(), 1u);
}

TEST_F(AnnoPolygonTest, DoubleClickOnAPointDeletesItWhileEnoughStay) {
  struct Case {
    const char16_t* kind;
    std::vector<PointF> points;
    size_t kept;
  };
  // A polyline keeps at least 2 points and a polygon at least 3. At that minimum the double click
  // changes nothing: it does not delete, and it does not fall back to inserting a point either.
  const Case cases[] = {
      {kAnnoTestPolylineKind, {PointF(0.1f, 0.1f), PointF(0.5f, 0.1f)}, 2},
      {kAnnoTestPolylineKind, {PointF(0.1f, 0.1f), PointF(0.5f, 0.1f), PointF(0.5f, 0.5f)}, 2},
      {kAnnoTestPolygonKind, {PointF(0.1f, 0.1f), PointF(0.5f, 0.1f), PointF(0.5f, 0.5f)}, 3},
      {kAnnoTestPolygonKind, {PointF(0.1f, 0.1f), PointF(0.5f, 0.1f), PointF(0.5f, 0.5f), PointF(0.1f, 0.5f)}, 3},
  };
  for (const Case& k : cases) {
    // Polygons of earlier cases stay on the layer. They do not interfere, because the click goes
    // directly to this polygon and not through the layer.
    VXAnnoPolygon* p = Add(k.kind, {});
    for (const PointF& point : k.points) p->AddPoint(point);
    // Cleared after the points are added, so that only the double click can set the flag again.
    c.SetModified(false);
    DoubleClickAt(p, k.points[1]);
    EXPECT_EQ(p->Points().size(), k.kept) << k.points.size() << " points";
    EXPECT_EQ(c.Modified(), k.kept < k.points.size()) << k.points.size() << " points";
    // After a deletion the old point 2 has moved down into slot 1.
    if (k.kept < k.points.size()) {
      EXPECT_FLOAT_EQ(p->Points()[1].X, k.points[2].X);
    }
  }
}

TEST_F(AnnoPolygonTest, BezierDoubleClickDeletesAnchorsWithTwoControlPoints) {
  struct Case {
    size_t clicked;
    std::vector<size_t> left;  // indices of the original chain that stay
  };
  // Anchors 0 and 3 go together with the two control points after them, for example 3, 4 and 5.
  // Either way 7 - 3 = 4 points stay, one whole curve. A double click on a control point, as at 1
  // and 5, deletes nothing.
  const Case cases[] = {
      {0, {3, 4, 5, 6}},
      {3, {0, 1, 2, 6}},
      {6, {0, 1, 2, 3}},  // the last anchor goes with the two control points before it
      {1, {0, 1, 2, 3, 4, 5, 6}},
      {5, {0, 1, 2, 3, 4, 5, 6}},
  };
  for (const Case& k : cases) {
    VXAnnoPolygon* bezier = AddBezierChain();
    // A copy is needed: the double click changes the chain, and the expected points are picked
    // from its old state.
    const std::vector<PointF> before = bezier->Points();
    DoubleClickAt(bezier, before[k.clicked]);
    std::vector<PointF> expected;
    for (size_t i : k.left) expected.push_back(before[i]);
    PolygonTestExpectPoints(bezier->Points(), expected);
  }
}

TEST_F(AnnoPolygonTest, DoubleClickOnTheOutlineInsertsIntoTheNearestSegment) {
  struct Case {
    const char* what;
    const char16_t* kind;
    std::vector<PointF> points;
    PointF click;
    size_t at;
  };
  // The new point takes the index of the nearest segment's later end. Distances are measured to
  // the endless line through a segment. For the closing edge, (0.1, 0.15) is 0.05 from the line y
  // = 0.1 but 0.35 and 0.4 from the other two, hence index 1. In the last case the first segment
  // is 0.003 away, while x = 0.3 through the last one is at distance 0.
  const Case cases[] = {
      {"the edge between points 2 and 3",
       kAnnoTestPolygonKind,
       {PointF(0.1f, 0.1f), PointF(0.5f, 0.1f), PointF(0.5f, 0.5f), PointF(0.1f, 0.5f)},
       PointF(0.3f, 0.5f),
       3},
      // The closing edge is no segment: the line of the first edge lies nearest.
      {"the closing edge",
       kAnnoTestPolygonKind,
       {PointF(0.1f, 0.1f), PointF(0.5f, 0.1f), PointF(0.5f, 0.5f), PointF(0.1f, 0.5f)},
       PointF(0.1f, 0.15f),
       1},
      // On the first segment, but on the line through the far last one.
      {"the extension of a far segment",
       kAnnoTestPolylineKind,
       {PointF(0.1f, 0.5f), PointF(0.5f, 0.5f), PointF(0.3f, 0.8f), PointF(0.3f, 0.9f)},
       PointF(0.3f, 0.503f),
       3},
  };
  for (const Case& k : cases) {
    VXAnnoPolygon* p = Add(k.kind, {});
    for (const PointF& point : k.points) p->AddPoint(point);
    c.SetModified(false);
    DoubleClickAt(p, k.click);
    // The extra point must exist before slot k.at is read, which can be the last one.
    ASSERT_EQ(p->Points().size(), k.points.size() + 1) << k.what;
    EXPECT_TRUE(c.Modified()) << k.what;
    EXPECT_NEAR(p->Points()[k.at].X, k.click.X, 1e-5) << k.what;
    EXPECT_NEAR(p->Points()[k.at].Y, k.click.Y, 1e-5) << k.what;
  }
}

TEST_F(AnnoPolygonTest, DoubleClickBesideTwoEqualPointsInsertsBetweenThem) {
  // Exact binary fractions make the distances of the two nearest segments
  // equal; the segment between the equal points is the later one. Small
  // handles keep the click off the points.
  c.Properties().ImageSize = Gdiplus::SizeF(1024, 1024);
  // Handles get smaller in image units as the zoom grows. At zoom 1 their half side of 8 units
  // would cover a click 4 units away, and the double click would land on a point.
  c.Properties().Zoom = 4;
  VXAnnoPolygon* p = Add(kAnnoTestPolygonKind, {PointF(0.5f, 0.875f), PointF(0.125f, 0.5f), PointF(0.5f, 0.5f),
                                                PointF(0.5f, 0.5f)});
  // The points lie at (512, 896), (128, 512) and twice at (512, 512). The second segment, on y =
  // 512, and the one of no length between the equal points are both 4 units away. The tie goes to
  // the later segment, so the new point gets index 3.
  p->OnLButtonDblClk(0, PointF(512, 516));  // on the closing edge, 4 units below the equal points
  ASSERT_EQ(p->Points().size(), 5u);
  EXPECT_FLOAT_EQ(p->Points()[3].Y, 516.0f / 1024);
  EXPECT_FLOAT_EQ(p->Points()[2].Y, 0.5f);
}

TEST_F(AnnoPolygonTest, NearestSegmentSearch) {
  struct Case {
    const char* what;
    std::vector<PointF> points;
    bool clamp;
    PointF p;
    float tolerance;
    unsigned int best;
  };
  // The result is the index of the segment's later end, and 0 means none found. For the short
  // segment, (0.9, 0.01) is 0.01 from its endless line and about 0.42 from the other segment, so 1
  // wins. Clamped, the distance is taken to its end (0.1, 0), about 0.8, and 2 wins. In the last
  // row 0.5 exceeds the tolerance 0.25.
  const Case cases[] = {
      {"one point", {PointF(0, 0)}, false, PointF(0, 0), 1, 0},
      {"only two equal points", {PointF(0.5f, 0.5f), PointF(0.5f, 0.5f)}, false, PointF(0.5f, 0.6f), 1, 1},
      {"equal distances: the later segment", {PointF(0, 0), PointF(1, 0), PointF(2, 0)}, false, PointF(1.5f, 0.1f),
       1, 2},
      {"the line through a short segment", {PointF(0, 0), PointF(0.1f, 0), PointF(0.9f, 0.5f)}, false,
       PointF(0.9f, 0.01f), 1, 1},
      {"clamped to its end", {PointF(0, 0), PointF(0.1f, 0), PointF(0.9f, 0.5f)}, true, PointF(0.9f, 0.01f), 1, 2},
      {"beyond the tolerance", {PointF(0, 0), PointF(0.1f, 0)}, false, PointF(0.05f, 0.5f), 0.25f, 0},
  };
  for (const Case& k : cases)
    EXPECT_EQ(VXAnnoPolygon::FindNearestSegment(k.points, k.clamp, k.p, k.tolerance), k.best) << k.what;
}

TEST_F(AnnoPolygonTest, DoubleClickDoesNothingUnlessSelectedOrWhileDrawn) {
  VXAnnoPolygon* p = Add(kAnnoTestPolylineKind, {PointF(0.1f, 0.1f), PointF(0.5f, 0.1f), PointF(0.5f, 0.5f)});
  // The click lies on a point that a selected polyline of three points would lose.
  p->SetSelected(false);
  DoubleClickAt(p, PointF(0.5f, 0.1f));
  EXPECT_EQ(p->Points().size(), 3u);
  layer->OnBeginEditPolygon(p);
  // Selected again, so that the state set by OnBeginEditPolygon is the one thing that holds the
  // double click back.
  p->SetSelected(true);
  DoubleClickAt(p, PointF(0.5f, 0.1f));
  EXPECT_EQ(p->Points().size(), 3u);
}

TEST_F(AnnoPolygonTest, SetLocationClampsAndShiftsEveryPoint) {
  VXAnnoPolygon* p = Add(kAnnoTestPolylineKind, {PointF(0.5f, 0.5f), PointF(0.6f, 0.7f)});
  ASSERT_FLOAT_EQ(p->GetLocation().X, 0);  // until a move the location is not the first point
  // The target is clamped to (1, 0), and the points shift by the clamped target minus the old
  // location (0, 0), that is by (1, 0). The points themselves are not clamped: 0.5 becomes 1.5.
  p->SetLocation(PointF(1.5f, -0.2f));
  EXPECT_FLOAT_EQ(p->GetLocation().X, 1);
  EXPECT_FLOAT_EQ(p->GetLocation().Y, 0);
  PolygonTestExpectPoints(p->Points(), PolygonTestPoints({PointF(1.5f, 0.5f), PointF(1.6f, 0.7f)}));
  EXPECT_NEAR(p->GetBoundingRect().X, 1500, 1e-3);
}

TEST_F(AnnoPolygonTest, DragsMoveAllPointsOrOneAndCancelRestoresThem) {
  VXAnnoPolygon* p = Add(kAnnoTestPolylineKind, {PointF(0.2f, 0.1f), PointF(0.4f, 0.1f), PointF(0.4f, 0.3f)});
  // A whole move takes every point; the location follows the first one.
  ASSERT_TRUE(p->MoveBegin(VXAnnoObject::htInside, PointF(300, 100)));
  // The mouse went down 100 units of 1000, so 0.1 is added to every Y.
  EXPECT_TRUE(p->MoveDelta(PointF(300, 200)));
  p->MoveEnd(false);
  const std::vector<PointF> before = p->Points();
  PolygonTestExpectPoints(before, PolygonTestPoints({PointF(0.2f, 0.2f), PointF(0.4f, 0.2f), PointF(0.4f, 0.4f)}));
  EXPECT_FLOAT_EQ(p->GetLocation().X, 0.2f);
  EXPECT_FLOAT_EQ(p->GetLocation().Y, 0.2f);

  // A point drag: the point jumps to the mouse on the first step.
  ASSERT_TRUE(p->MoveBegin(VXAnnoObject::htPoint, PointF(403, 198)));
  // The press was at (403, 198), off the point at (400, 200). That offset is dropped: the point
  // lands on (0.453, 0.248), not on (0.45, 0.25).
  EXPECT_TRUE(p->MoveDelta(PointF(453, 248)));
  PolygonTestExpectPoints(p->Points(), PolygonTestPoints({before[0], PointF(0.453f, 0.248f), before[2]}));
  p->MoveEnd(true);
  PolygonTestExpectPoints(p->Points(), before);
  EXPECT_FLOAT_EQ(p->GetLocation().X, 0.2f);
  EXPECT_FLOAT_EQ(p->GetLocation().Y, 0.2f);

  // Cancelling a drag of the first point puts the location back with it.
  ASSERT_TRUE(p->MoveBegin(VXAnnoObject::htPoint, PointF(200, 200)));
  p->MoveDelta(PointF(100, 150));
  // The location follows the first point during the drag, so cancelling has two things to restore.
  EXPECT_FLOAT_EQ(p->GetLocation().X, 0.1f);
  p->MoveEnd(true);
  EXPECT_FLOAT_EQ(p->GetLocation().X, 0.2f);
  PolygonTestExpectPoints(p->Points(), before);

  // A press beside every point begins no point drag.
  EXPECT_FALSE(p->MoveBegin(VXAnnoObject::htPoint, PointF(300, 300)));
  p->MoveEnd(true);
}

TEST_F(AnnoPolygonTest, CopyHasTheSamePointsAndOutline) {
  VXAnnoPolygon* p = Add(kAnnoTestPolygonKind, {PointF(0.1f, 0.1f), PointF(0.5f, 0.1f), PointF(0.6f, 0.4f),
                                                PointF(0.3f, 0.6f), PointF(0.1f, 0.4f)});
  p->SetFrameWidth(4);
  p->SetFillColor(Gdiplus::Color(0x8000FF00));
  // Unequal scales and an angle make the transformed path differ from the plain points, so the
  // copy has to carry both over to match it.
  p->SetScale(Gdiplus::SizeF(1.5f, 0.5f));
  p->SetAngle(30);
  // The clone belongs to the caller and is on no layer; q below is just a typed view of it.
  std::unique_ptr<VXAnnoObject> copy(p->Clone());
  auto* q = dynamic_cast<VXAnnoPolygon*>(copy.get());
  ASSERT_NE(q, nullptr);
  PolygonTestExpectPoints(q->Points(), p->Points());
  EXPECT_EQ(q->TransformedPath()->Points().size(), 5u);
  PolygonTestExpectPoints(q->TransformedPath()->Points(), p->TransformedPath()->Points());
  EXPECT_EQ(q->TransformedPath()->Types(), p->TransformedPath()->Types());
  EXPECT_EQ(q->GetShapeType(), VXAnnoShapeBase::typePolygon);
  EXPECT_FLOAT_EQ(q->GetFrameWidth(), 4);
  EXPECT_EQ(q->GetFillColor().GetValue(), 0x8000FF00u);
}

TEST_F(AnnoPolygonTest, CopyStyleOnlyFromShapesAndCallouts) {
  VXAnnoPolygon* p = Add(kAnnoTestPolylineKind, {PointF(0.1f, 0.1f), PointF(0.5f, 0.1f)});
  VXAnnoPolygon* other = Add(kAnnoTestPolygonKind, {PointF(0.1f, 0.1f), PointF(0.5f, 0.1f)});
  other->SetFrameColor(Gdiplus::Color(0xFF0000FF));
  other->SetFrameWidth(30);
  // A polygon is refused as a source, even for another polygon, and a refused copy leaves colour,
  // width and hit-test pen as they were.
  EXPECT_FALSE(p->CopyStyle(other, 0));
  EXPECT_EQ(p->GetFrameColor().GetValue(), 0xFFFF0000u);
  EXPECT_FLOAT_EQ(p->GetFrameWidth(), 10);
  EXPECT_FLOAT_EQ(p->HitTestPen()->GetWidth(), 10);

  // From a shape: the frame, fill and text style, and the hit-test pen follows.
  auto* shape = new VXAnnoShape(layer);
  layer->AddObject(shape);
  ASSERT_TRUE(shape->Create(u"747CFC14-CBCF-4283-8B4D-34B36E482454"));
  shape->SetFrameColor(Gdiplus::Color(0xFF0000FF));
  shape->SetFrameWidth(30);
  shape->Text()->SetFontSize(31);
  EXPECT_TRUE(p->CopyStyle(shape, 0));
  EXPECT_EQ(p->GetFrameColor().GetValue(), 0xFF0000FFu);
  EXPECT_FLOAT_EQ(p->GetFrameWidth(), 30);
  EXPECT_FLOAT_EQ(p->Text()->GetFontSize(), 31);
  // The frame is wider than the pen's minimum of 10, so the pen takes the full 30.
  EXPECT_FLOAT_EQ(p->HitTestPen()->GetWidth(), 30);
  Gdiplus::Color pen;
  p->HitTestPen()->GetColor(&pen);
  EXPECT_EQ(pen.GetValue(), 0xFF0000FFu);
}

TEST_F(AnnoPolygonTest, FrameSettersKeepTheHitTestPenAtLeastTenWide) {
  VXAnnoPolygon* p = Add(kAnnoTestPolylineKind, {PointF(0.1f, 0.1f), PointF(0.5f, 0.1f)});
  p->SetFrameWidth(3);
  EXPECT_FLOAT_EQ(p->HitTestPen()->GetWidth(), 10);
  p->SetFrameWidth(24);
  EXPECT_FLOAT_EQ(p->HitTestPen()->GetWidth(), 24);
  p->SetFrameColor(Gdiplus::Color(0xFF123456));
  Gdiplus::Color pen;
  p->HitTestPen()->GetColor(&pen);
  EXPECT_EQ(pen.GetValue(), 0xFF123456u);
  // A pen 24 wide reaches 12 units to each side, so 11 is a hit; at the minimum of 10 it would
  // reach only 5.
  EXPECT_EQ(p->HitTest(PointF(200, 111)), VXAnnoObject::htInside);  // 11 units off a 24-wide pen
}

TEST_F(AnnoPolygonTest, RecordKeepsTheSectionValues) {
  VXAnnoPolygon* p = Add(kAnnoTestPolylineKind, {PointF(0.1f, 0.1f), PointF(0.5f, 0.1f), PointF(0.5f, 0.5f)});
  p->SetFrameWidth(20);
  p->SetFrameColor(Gdiplus::Color(0xFF00FF00));
  // Width, colour and points come from the polyline's record, while the kind asked for replaces
  // the stored one.
  VXAnnoPolygon* loaded = AnnoTestAddWithKind(layer, *p, VXAnnoShapeBase::typePolygon);
  EXPECT_FLOAT_EQ(loaded->GetFrameWidth(), 20);
  EXPECT_EQ(loaded->GetFrameColor().GetValue(), 0xFF00FF00u);
  EXPECT_EQ(loaded->GetShapeType(), VXAnnoShapeBase::typePolygon);  // the section's kind wins
  PolygonTestExpectPoints(loaded->Points(), p->Points());
  // Another kind does not change the record's length.
  EXPECT_EQ(AnnoTestRecordOf(*loaded).size(), AnnoTestRecordOf(*p).size());
}

TEST_F(AnnoPolygonTest, DamagedPointCounts) {
  VXAnnoPolygon* p = Add(kAnnoTestPolylineKind, {PointF(0.1f, 0.1f), PointF(0.5f, 0.1f)});
  std::vector<BYTE> record = AnnoTestRecordOf(*p);
  // The point count follows 18 bytes of fixed fields, counted from the start of the polygon
  // section.
  const size_t countAt = AnnoTestPolygonSectionAt(*p, record) + 2 + 4 + 4 + 4 + 4;
  // One target takes every load below, also after the failed one, so each successful load has to
  // replace what it held.
  std::unique_ptr<VXAnnoPolygon> target(VXAnnoPolygon::CreateInstance(layer, VXAnnoObject::classPolygon,
                                                                      kAnnoTestPolylineKind));
  // A huge count in a short stream ends the load at once, without allocating for it.
  AnnoTestPatch(record, countAt, INT_MAX);
  EXPECT_THROW(AnnoTestLoadRecord(*target, record), CRKException);
  // Counts of 0 and below read no points.
  for (int count : {0, -1, INT_MIN}) {
    // Overwrites four bytes in place; the two stored points stay behind the count, and a count of
    // 0 or below leaves them unread.
    AnnoTestPatch(record, countAt, count);
    EXPECT_TRUE(AnnoTestLoadRecord(*target, record));
    EXPECT_TRUE(target->Points().empty()) << count;
  }
}

}  // namespace
