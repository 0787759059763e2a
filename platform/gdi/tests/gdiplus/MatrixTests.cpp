/*
 * Checks the matrix arithmetic by sending points through transforms and comparing where they land.
 * Operations are prepended unless asked otherwise, so the last one called acts on the point first.
 * Refused operations must report InvalidParameter and leave the elements as they were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "gdi/GdiPlus.h"

// The directive stays inside this file's own namespace, out of the other
// files of a unity batch.
namespace gdiplus_matrix_tests {
using namespace Gdiplus;


// One sequence of operations: build receives an identity matrix and changes it, and the result
// must carry in to out.
struct MatrixOrderCase {
  const char* name;
  std::function<void(Matrix&)> build;
  PointF in;
  PointF out;
};

TEST(GdiplusMatrix, PrependActsBeforeAndAppendAfter) {
  // The first two cases differ only in order. Prepended, (1, 0) turns to (0, 1) and then moves to
  // (10, 21); appended, it moves to (11, 20) and then turns to (-20, 11).
  const MatrixOrderCase cases[] = {
      {"translate, then rotate prepended", [](Matrix& m) { m.Translate(10, 20); m.Rotate(90); }, {1, 0}, {10, 21}},
      {"translate, then rotate appended",
       [](Matrix& m) { m.Translate(10, 20); m.Rotate(90, MatrixOrderAppend); }, {1, 0}, {-20, 11}},
      {"scale, then translate prepended", [](Matrix& m) { m.Scale(2, 3); m.Translate(5, 5); }, {1, 1}, {12, 18}},
      {"scale, then translate appended",
       [](Matrix& m) { m.Scale(2, 3); m.Translate(5, 5, MatrixOrderAppend); }, {1, 1}, {7, 8}},
      {"rotate about a centre", [](Matrix& m) { m.RotateAt(90, PointF(10, 10)); }, {20, 10}, {10, 20}},
      {"rotate about a centre, appended after a translation",
       [](Matrix& m) { m.Translate(10, 0); m.RotateAt(90, PointF(10, 10), MatrixOrderAppend); }, {10, 10}, {10, 20}},
      {"multiply prepended",
       [](Matrix& m) { m.Translate(1, 2); const Matrix b(10, 0, 0, 10, 0, 0); m.Multiply(&b); }, {1, 1}, {11, 12}},
      {"multiply appended",
       [](Matrix& m) { m.Translate(1, 2); const Matrix b(10, 0, 0, 10, 0, 0); m.Multiply(&b, MatrixOrderAppend); },
       {1, 1}, {20, 30}},
      {"clockwise on screen: 45 degrees", [](Matrix& m) { m.Rotate(45); }, {10, 0}, {7.0710678f, 7.0710678f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Matrix m;
    c.build(m);
    // TransformPoints writes its result over the point, so it works on a copy of the constant
    // case.
    PointF p = c.in;
    ASSERT_EQ(m.TransformPoints(&p), Ok);
    EXPECT_NEAR(p.X, c.out.X, 1e-4);
    EXPECT_NEAR(p.Y, c.out.Y, 1e-4);
  }
}

TEST(GdiplusMatrix, InvertUndoesAndRefusesSingularMatrices) {
  Matrix m;
  m.Translate(5, -3);
  m.Rotate(30);
  m.Scale(2, 0.5f);
  // Invert changes the matrix in place, so the clone is inverted and m stays usable for the
  // forward step.
  std::unique_ptr<Matrix> inverse(m.Clone());
  ASSERT_EQ(inverse->Invert(), Ok);
  PointF p(7, 11);
  m.TransformPoints(&p);
  inverse->TransformPoints(&p);
  EXPECT_NEAR(p.X, 7, 1e-4);
  EXPECT_NEAR(p.Y, 11, 1e-4);

  // The determinant is 1 * 4 - 2 * 2 = 0.
  Matrix singular(1, 2, 2, 4, 3, 3);
  EXPECT_FALSE(singular.IsInvertible());
  EXPECT_EQ(singular.Invert(), InvalidParameter);
  EXPECT_EQ(singular.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(singular.GetLastStatus(), Ok);  // read once
  REAL e[6];
  // The elements are still those given at construction, so the failed inversion wrote nothing.
  singular.GetElements(e);
  EXPECT_EQ(e[1], 2);
  EXPECT_EQ(e[4], 3);
}

TEST(GdiplusMatrix, NonFiniteArgumentsFailAndChangeNothing) {
  const REAL nan = std::numeric_limits<REAL>::quiet_NaN();
  const REAL inf = std::numeric_limits<REAL>::infinity();
  Matrix m;
  m.Translate(1, 2);
  EXPECT_EQ(m.Translate(nan, 0), InvalidParameter);
  EXPECT_EQ(m.Scale(inf, 1), InvalidParameter);
  EXPECT_EQ(m.Rotate(inf), InvalidParameter);
  EXPECT_EQ(m.RotateAt(10, PointF(nan, 0)), InvalidParameter);
  // An overflowing product is refused as well.
  Matrix huge(3e38f, 0, 0, 3e38f, 0, 0);
  // 3e38 squared is beyond the range of a float, although both factors are finite.
  EXPECT_EQ(huge.Multiply(&huge), InvalidParameter);
  // Still the (1, 2) from the one good translation, after four refused calls.
  EXPECT_EQ(m.OffsetX(), 1);
  EXPECT_EQ(m.OffsetY(), 2);
  Matrix bad(nan, 0, 0, 1, 0, 0);
  EXPECT_EQ(bad.GetLastStatus(), InvalidParameter);
  // A constructor given NaN falls back to the identity, so the bad value is not kept.
  EXPECT_TRUE(bad.IsIdentity());
}

}  // namespace gdiplus_matrix_tests
