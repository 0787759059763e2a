/*
 * Checks GraphicsPath against figures worked out by hand: bounds, stored points and types, refusal
 * of bad input, and hit tests of fill and outline. PathTypes and PathPoints copy a path's two
 * parallel arrays into vectors, ExpectRect compares a box within a tolerance, and PathPlacement
 * builds the matrix for the placement test. Each test makes its own paths, so the tests share no
 * state and can run in any order. Hit tests and refusals are tables of cases walked by one loop,
 * where SCOPED_TRACE names the case that failed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "gdi/GdiPlus.h"

// The directive stays inside this file's own namespace, out of the other
// files of a unity batch.
namespace gdiplus_path_tests {
using namespace Gdiplus;


// Sized from GetPointCount and filled with that same count, so entry i here belongs to entry i of
// PathPoints.
std::vector<BYTE> PathTypes(const GraphicsPath& path) {
  std::vector<BYTE> types(static_cast<size_t>(path.GetPointCount()));
  // data() of an empty vector may be null, so a path without points skips the call and gives an
  // empty vector.
  if (!types.empty()) path.GetPathTypes(types.data(), path.GetPointCount());
  return types;
}

std::vector<PointF> PathPoints(const GraphicsPath& path) {
  std::vector<PointF> points(static_cast<size_t>(path.GetPointCount()));
  if (!points.empty()) path.GetPathPoints(points.data(), path.GetPointCount());
  return points;
}

// The tolerance is absolute and the same for position and size; the stroke test widens it to 0.01.
void ExpectRect(const RectF& r, REAL x, REAL y, REAL w, REAL h, double tolerance = 1e-3) {
  EXPECT_NEAR(r.X, x, tolerance);
  EXPECT_NEAR(r.Y, y, tolerance);
  EXPECT_NEAR(r.Width, w, tolerance);
  EXPECT_NEAR(r.Height, h, tolerance);
}

// A shape's outline placed on an image: the scaled outline's box rotated
// about its centre, that centre on the location.
Matrix PathPlacement(const RectF& outline, SizeF scale, REAL angle, PointF location) {
  // Only the outline's size enters, so its box has to start at the origin for its centre to land
  // on the location.
  const REAL w = outline.Width * scale.Width, h = outline.Height * scale.Height;
  Matrix m;
  // Append makes each step act on the result of the steps before it, so the order matters: the
  // scale comes first and the shifts are in scaled units. For a 100 x 100 box at (500, 400) the
  // centre goes to the origin, the turn happens there, the box returns to 0..100 and then moves by
  // (450, 350).
  m.Scale(scale.Width, scale.Height, MatrixOrderAppend);
  m.Translate(-w / 2, -h / 2, MatrixOrderAppend);
  m.Rotate(angle, MatrixOrderAppend);
  m.Translate(w / 2, h / 2, MatrixOrderAppend);
  m.Translate(location.X - w / 2, location.Y - h / 2, MatrixOrderAppend);
  return m;
}

TEST(GdiplusPath, PlacedSquareHasTheBoundsOfItsRotatedCorners) {
  GraphicsPath outline;
  outline.AddRectangle(RectF(0, 0, 100, 100));
  outline.CloseFigure();
  RectF box;
  outline.GetBounds(&box);
  // The square at the middle of a 1000 x 800 image, upright and at 45 degrees.
  struct {
    REAL angle;
    // At 45 degrees the box reaches half the diagonal, 50 * sqrt(2) = 70.711, from the centre
    // (500, 400): it starts at 429.289 and 329.289 and is 141.421 wide.
    RectF bounds;
  } cases[] = {{0, RectF(450, 350, 100, 100)}, {45, RectF(429.289f, 329.289f, 141.421f, 141.421f)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    // Transform rewrites the points in place, so each case works on a clone; the untouched outline
    // is still needed below for the bounds under a matrix.
    std::unique_ptr<GraphicsPath> placed(outline.Clone());
    const Matrix m = PathPlacement(box, SizeF(1, 1), c.angle, PointF(0.5f * 1000, 0.5f * 800));
    ASSERT_EQ(placed->Transform(&m), Ok);
    RectF bounds;
    ASSERT_EQ(placed->GetBounds(&bounds), Ok);
    ExpectRect(bounds, c.bounds.X, c.bounds.Y, c.bounds.Width, c.bounds.Height);
    // The bounds under a matrix are those of the transformed path.
    RectF viaMatrix;
    outline.GetBounds(&viaMatrix, &m);
    ExpectRect(viaMatrix, c.bounds.X, c.bounds.Y, c.bounds.Width, c.bounds.Height);
  }
}

TEST(GdiplusPath, BoundsWithAPenHoldTheStroke) {
  GraphicsPath square;
  square.AddRectangle(RectF(0, 0, 100, 100));
  // A sharp corner's miter reaches beyond half the width.
  GraphicsPath spike;
  // Half the angle at the tip has a sine of 15 / sqrt(100^2 + 15^2) = 0.148, so the miter reaches
  // 5 / 0.148, about 34, past the point. That is 6.7 times half the width, under the pen's default
  // miter limit of 10, so the corner is not cut off.
  const PointF sharp[] = {{0, 0}, {100, 15}, {0, 30}};
  spike.AddPolygon(sharp, 3);
  GraphicsPath line;
  line.AddLine(0, 0, 100, 0);
  Pen pen(Color(255, 0, 0, 0), 10);
  Pen arrow(Color(255, 0, 0, 0), 10);
  arrow.SetEndCap(LineCapArrowAnchor);
  RectF r;
  square.GetBounds(&r, nullptr, &pen);
  ExpectRect(r, -5, -5, 110, 110, 0.01);
  spike.GetBounds(&r, nullptr, &pen);
  EXPECT_GT(r.GetRight(), 130);  // the miter at (100, 15) reaches about 34 beyond it
  line.GetBounds(&r, nullptr, &pen);
  // The pen's half width counts past the end as well: 100 + 5, although the cap is flat.
  EXPECT_LE(r.GetRight(), 105.01);
  EXPECT_GE(r.GetRight(), 105);
  line.GetBounds(&r, nullptr, &arrow);
  EXPECT_GE(r.Height, 40);  // the arrow is four widths across
  // The matrix applies before the pen widens.
  Matrix twice(2, 0, 0, 2, 0, 0);
  // The square grows to 200 and the pen then adds 5 on each side, giving 210. A pen scaled along
  // with the matrix would give -10 and 220.
  square.GetBounds(&r, &twice, &pen);
  ExpectRect(r, -5, -5, 210, 210, 0.01);
}

TEST(GdiplusPath, KeepsPointsAndTypesFigureByFigure) {
  GraphicsPath path;
  path.AddRectangle(RectF(1, 2, 3, 4));
  const PointF line[] = {{0, 0}, {10, 0}};
  const PointF more[] = {{10, 10}, {0, 10}};
  path.AddLines(line, 2);
  path.AddLines(more, 2);  // continues the open figure
  path.CloseFigure();
  const PointF curve[] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}};
  path.AddBeziers(curve, 4);  // a new figure after the close
  // 0x00 starts a figure, 0x01 is a line point, 0x03 a Bezier point, and 0x80 is added to the last
  // point of a closed figure. The entries come in fours: the rectangle, the two AddLines calls
  // joined into one figure, and the Bezier, which stays open.
  const std::vector<BYTE> expected = {0x00, 0x01, 0x01, 0x81, 0x00, 0x01, 0x01, 0x81, 0x00, 0x03, 0x03, 0x03};
  EXPECT_EQ(PathTypes(path), expected);
  const auto points = PathPoints(path);
  ASSERT_EQ(points.size(), 12u);
  // The rectangle at (1, 2) of size 3 x 4 runs from its top left corner to the right, then down,
  // then back to the left.
  EXPECT_TRUE(points[1].Equals(PointF(4, 2)));
  EXPECT_TRUE(points[2].Equals(PointF(4, 6)));
  EXPECT_TRUE(points[3].Equals(PointF(1, 6)));

  path.Reset();
  EXPECT_EQ(path.GetPointCount(), 0);
  const PointF poly[] = {{0, 0}, {5, 0}, {5, 5}};
  // A polygon stores its three corners without repeating the first; the flag on the last one
  // closes it.
  path.AddPolygon(poly, 3);
  EXPECT_EQ(PathTypes(path), (std::vector<BYTE>{0x00, 0x01, 0x81}));
}

TEST(GdiplusPath, EllipseIsFourBezierArcsFromTheRightSide) {
  GraphicsPath path;
  ASSERT_EQ(path.AddEllipse(10, 20, 100, 60), Ok);
  const auto types = PathTypes(path);
  // One start point and three more for each of the four arcs make 13.
  ASSERT_EQ(types.size(), 13u);
  EXPECT_EQ(types[0], 0x00);
  for (size_t i = 1; i < 12; ++i) EXPECT_EQ(types[i], 0x03) << i;
  EXPECT_EQ(types[12], 0x83);
  const auto points = PathPoints(path);
  // The arcs pass the right, bottom, left and top middles, in that order.
  const PointF onCurve[] = {{110, 50}, {60, 80}, {10, 50}, {60, 20}, {110, 50}};
  // Every third point lies on the curve, the two between are control points. Index 12, at k = 4,
  // repeats the start.
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(points[static_cast<size_t>(3 * k)].X, onCurve[k].X, 1e-4) << k;
    EXPECT_NEAR(points[static_cast<size_t>(3 * k)].Y, onCurve[k].Y, 1e-4) << k;
  }
  RectF bounds;
  path.GetBounds(&bounds);
  ExpectRect(bounds, 10, 20, 100, 60);
}

TEST(GdiplusPath, RefusesBadInputAndKeepsWhatItHad) {
  const REAL nan = std::numeric_limits<REAL>::quiet_NaN();
  const REAL inf = std::numeric_limits<REAL>::infinity();
  GraphicsPath path;
  path.AddRectangle(RectF(0, 0, 10, 10));
  const PointF two[] = {{0, 0}, {1, 1}};
  // A Bezier chain needs one start point and three for each curve, so 4 or 7 points would do and 5
  // do not.
  const PointF five[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
  const PointF badPoints[] = {{0, 0}, {nan, 1}, {2, 2}};
  const struct {
    const char* name;
    // The calls capture the one path by reference, so the count of 4 checked after each call would
    // also show points left behind by an earlier one.
    std::function<Status()> call;
  } cases[] = {
      {"polygon of two points", [&] { return path.AddPolygon(two, 2); }},
      {"Bezier chain of five points", [&] { return path.AddBeziers(five, 5); }},
      {"lines through a NaN", [&] { return path.AddLines(badPoints, 3); }},
      {"infinite rectangle", [&] { return path.AddRectangle(RectF(0, 0, inf, 1)); }},
      {"NaN ellipse", [&] { return path.AddEllipse(nan, 0, 1, 1); }},
      {"no points", [&] { return path.AddLines(nullptr, 2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), InvalidParameter);
    // Reading the status also resets it, so the second read gives Ok and the next case starts
    // clear.
    EXPECT_EQ(path.GetLastStatus(), InvalidParameter);
    EXPECT_EQ(path.GetLastStatus(), Ok);
    EXPECT_EQ(path.GetPointCount(), 4);
  }
  // A transform that overflows the floats leaves the points as they were.
  Matrix huge(3e38f, 0, 0, 3e38f, 0, 0);
  // 10 * 3e38 is beyond the largest float, about 3.4e38, while the corner at the origin would
  // still fit; the bounds below show that no corner moved.
  EXPECT_EQ(path.Transform(&huge), InvalidParameter);
  RectF bounds;
  path.GetBounds(&bounds);
  ExpectRect(bounds, 0, 0, 10, 10);
  // A singular one is applied: every point falls on one line.
  Matrix flat(1, 0, 0, 0, 0, 0);
  EXPECT_EQ(path.Transform(&flat), Ok);
  path.GetBounds(&bounds);
  ExpectRect(bounds, 0, 0, 10, 0);
  // The point lies on the collapsed figure, but that encloses no area to hit.
  EXPECT_FALSE(path.IsVisible(5, 0));
}

TEST(GdiplusPath, FillHitTestsInsideOnTheEdgeAndOutside) {
  GraphicsPath rectangle;
  rectangle.AddRectangle(RectF(10, 10, 100, 50));
  GraphicsPath ellipse;
  ellipse.AddEllipse(RectF(0, 0, 100, 100));
  GraphicsPath triangle;
  const PointF corners[] = {{0, 0}, {100, 0}, {50, 100}};
  triangle.AddPolygon(corners, 3);
  // A five-pointed star drawn in one stroke crosses itself: under the
  // alternate fill its pentagon in the middle is a hole.
  GraphicsPath star;
  std::vector<PointF> tips;
  for (int k = 0; k < 5; ++k) {
    // Steps of 144 degrees join every second tip. With y pointing down, -90 degrees is the top, so
    // the first tip is (100, 10).
    const double a = (-90 + k * 144) * M_PI / 180;
    tips.emplace_back(static_cast<REAL>(100 + 90 * std::cos(a)), static_cast<REAL>(100 + 90 * std::sin(a)));
  }
  star.AddPolygon(tips.data(), 5);
  // Cloned before the fill mode is set, so both stars share their points and differ only in the
  // mode. The outline goes round the centre twice: an even count is outside for alternate, a count
  // other than zero is inside for winding.
  std::unique_ptr<GraphicsPath> windingStar(star.Clone());
  windingStar->SetFillMode(FillModeWinding);

  // Points on an edge count as inside, on the right and at the bottom too. On the diagonal the
  // circle of radius 50 passes 50 / sqrt(2) = 35.4 from the centre along each axis, so an offset
  // of 36 is outside and 34 inside.
  const struct {
    const char* name;
    const GraphicsPath* path;
    PointF p;
    bool inside;
  } cases[] = {
      {"rectangle inside", &rectangle, {50, 30}, true},
      {"rectangle left edge", &rectangle, {10, 30}, true},
      {"rectangle right edge", &rectangle, {110, 30}, true},
      {"rectangle corner", &rectangle, {110, 60}, true},
      {"rectangle just left", &rectangle, {9.9f, 30}, false},
      {"rectangle just below", &rectangle, {50, 60.1f}, false},
      {"ellipse centre", &ellipse, {50, 50}, true},
      {"ellipse near its right end", &ellipse, {99.5f, 50}, true},
      {"ellipse on its right end", &ellipse, {100, 50}, true},
      {"ellipse just beyond its right end", &ellipse, {100.1f, 50}, false},
      {"ellipse box corner", &ellipse, {5, 5}, false},
      {"ellipse just outside the diagonal", &ellipse, {50 + 36, 50 + 36}, false},
      {"ellipse just inside the diagonal", &ellipse, {50 + 34, 50 + 34}, true},
      {"triangle inside", &triangle, {50, 40}, true},
      {"triangle on its top edge", &triangle, {50, 0}, true},
      {"triangle above its top edge", &triangle, {50, -0.1f}, false},
      {"triangle beside its point", &triangle, {20, 80}, false},
      {"star tip", &star, {100, 20}, true},
      {"star centre, alternate fill", &star, {100, 100}, false},
      {"star centre, winding fill", windingStar.get(), {100, 100}, true},
      {"star outside", &star, {10, 190}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.path->IsVisible(c.p) != FALSE, c.inside);
  }
}

TEST(GdiplusPath, OutlineHitTestsFollowThePenAndKeepOpenFiguresOpen) {
  GraphicsPath polyline;
  const PointF points[] = {{0, 0}, {100, 0}, {100, 100}};
  polyline.AddLines(points, 3);
  Pen hitPen(Color(255, 255, 0, 0), 10);
  Pen thin(Color(255, 255, 0, 0), 1);
  Pen devicePixel(Color(255, 255, 0, 0), -1);
  // A point hits when it is within half the pen's width of a drawn segment, 5 for the wide pen
  // with the limit included. The diagonal from (100, 100) back to (0, 0) was not added, so (50,
  // 50) on it misses.
  const struct {
    const char* name;
    const Pen* pen;
    PointF p;
    bool on;
  } cases[] = {
      {"on the first segment", &hitPen, {50, 0}, true},
      {"within half the width", &hitPen, {50, 4.5f}, true},
      {"half the width above", &hitPen, {50, -5}, true},
      {"beyond half the width", &hitPen, {50, 5.5f}, false},
      {"beside the second segment", &hitPen, {104, 50}, true},
      {"the missing closing edge", &hitPen, {50, 50}, false},
      {"past the flat end", &hitPen, {100, 106}, false},
      {"a thin pen misses 4 units away", &thin, {50, 4}, false},
      {"a thin pen hits its line", &thin, {50, 0.4f}, true},
      {"a device-pixel pen counts one unit wide", &devicePixel, {50, 0.4f}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(polyline.IsOutlineVisible(c.p, c.pen) != FALSE, c.on);
  }
  EXPECT_FALSE(polyline.IsVisible(200, 200));
  EXPECT_TRUE(polyline.IsVisible(90, 10));  // filling closes the figure
  // A plain miss returns FALSE as well; the status tells the refused null pen apart from it.
  EXPECT_EQ(polyline.IsOutlineVisible(0, 0, nullptr), FALSE);
  EXPECT_EQ(polyline.GetLastStatus(), InvalidParameter);
}

}  // namespace gdiplus_path_tests
