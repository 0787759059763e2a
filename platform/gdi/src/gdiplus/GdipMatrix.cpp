// Affine matrices of row vectors, combined in double precision and kept in
// floats as GDI+ keeps them.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "gdi/GdiPlus.h"
#include "gdiplus/GdipShared.h"

namespace Gdiplus {

namespace {

// r = a then b (a x b for row vectors).
void MatrixProduct(const double* a, const double* b, double* r) {
  // The six elements are a 3 x 2 matrix whose missing third column is 0, 0, 1. A move by (10, 0)
  // followed by a scale of 2 gives r[4] = 10 * 2 = 20. r must not be a or b, because their
  // elements are still read after r[0] is written.
  r[0] = a[0] * b[0] + a[1] * b[2];
  r[1] = a[0] * b[1] + a[1] * b[3];
  r[2] = a[2] * b[0] + a[3] * b[2];
  r[3] = a[2] * b[1] + a[3] * b[3];
  r[4] = a[4] * b[0] + a[5] * b[2] + b[4];
  r[5] = a[4] * b[1] + a[5] * b[3] + b[5];
}

void MatrixRotation(REAL angle, double* t) {
  const double radians = static_cast<double>(angle) * std::numbers::pi / 180.0;
  double c = std::cos(radians), s = std::sin(radians);
  // Quarter turns exactly, so that rotated rectangles keep integral corners.
  if (std::fabs(c) < 1e-15) c = 0;
  // In double precision the cosine of 90 degrees comes out near 6e-17, not 0.
  if (std::fabs(s) < 1e-15) s = 0;
  // With row vectors, (1, 0) goes to (c, s), so 90 degrees takes it to (0, 1), which is clockwise
  // where y points down.
  t[0] = c;
  t[1] = s;
  t[2] = -s;
  t[3] = c;
  t[4] = 0;
  t[5] = 0;
}

}  // namespace

Matrix::Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
  SetElements(m11, m12, m21, m22, dx, dy);
}

Matrix* Matrix::Clone() const { return new Matrix(*this); }

Status Matrix::GetElements(REAL* m) const {
  if (!m) return Fail(InvalidParameter);
  for (int i = 0; i < 6; ++i) m[i] = m_e[i];
  return Ok;
}

Status Matrix::SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
  // All six values are checked before the first is stored, so a refused call keeps the old matrix.
  // Combine and Invert store their results through here as well.
  if (!GdipFinite({m11, m12, m21, m22, dx, dy})) return Fail(InvalidParameter);
  m_e[0] = m11;
  m_e[1] = m12;
  m_e[2] = m21;
  m_e[3] = m22;
  m_e[4] = dx;
  m_e[5] = dy;
  return Ok;
}

Status Matrix::Reset() { return SetElements(1, 0, 0, 1, 0, 0); }

Status Matrix::Combine(const double* t, MatrixOrder order) {
  if (order != MatrixOrderPrepend && order != MatrixOrderAppend) return Fail(InvalidParameter);
  double m[6], r[6];
  for (int i = 0; i < 6; ++i) m[i] = m_e[i];
  // Prepend applies t before the present matrix, append after it. On a scale of 2, Translate(10,
  // 0) gives dx = 20 when prepended and dx = 10 when appended.
  if (order == MatrixOrderPrepend) {
    MatrixProduct(t, m, r);
  } else {
    MatrixProduct(m, t, r);
  }
  REAL f[6];
  // Rounding to REAL happens once, after the whole product; a result that is no longer finite is
  // then refused by SetElements.
  for (int i = 0; i < 6; ++i) f[i] = static_cast<REAL>(r[i]);
  return SetElements(f[0], f[1], f[2], f[3], f[4], f[5]);
}

Status Matrix::Multiply(const Matrix* matrix, MatrixOrder order) {
  if (!matrix) return Fail(InvalidParameter);
  double t[6];
  // The elements are copied before Combine changes anything, so a matrix can be multiplied by
  // itself.
  for (int i = 0; i < 6; ++i) t[i] = matrix->m_e[i];
  return Combine(t, order);
}

Status Matrix::Translate(REAL offsetX, REAL offsetY, MatrixOrder order) {
  if (!GdipFinite({offsetX, offsetY})) return Fail(InvalidParameter);
  const double t[6] = {1, 0, 0, 1, offsetX, offsetY};
  return Combine(t, order);
}

Status Matrix::Scale(REAL scaleX, REAL scaleY, MatrixOrder order) {
  if (!GdipFinite({scaleX, scaleY})) return Fail(InvalidParameter);
  const double t[6] = {scaleX, 0, 0, scaleY, 0, 0};
  return Combine(t, order);
}

Status Matrix::Rotate(REAL angle, MatrixOrder order) {
  if (!GdipFinite({angle})) return Fail(InvalidParameter);
  double t[6];
  MatrixRotation(angle, t);
  return Combine(t, order);
}

Status Matrix::RotateAt(REAL angle, const PointF& center, MatrixOrder order) {
  if (!GdipFinite({angle, center.X, center.Y})) return Fail(InvalidParameter);
  // To the origin, rotated, and back.
  double rotation[6], there[6], t[6];
  MatrixRotation(angle, rotation);
  const double toOrigin[6] = {1, 0, 0, 1, -static_cast<double>(center.X), -static_cast<double>(center.Y)};
  const double back[6] = {1, 0, 0, 1, center.X, center.Y};
  // For 90 degrees about (10, 0) the product is {0, 1, -1, 0, 10, -10}, which maps (10, 0) to
  // itself. Swapping the steps would move the centre.
  MatrixProduct(toOrigin, rotation, there);
  MatrixProduct(there, back, t);
  return Combine(t, order);
}

Status Matrix::Invert() {
  const double det = static_cast<double>(m_e[0]) * m_e[3] - static_cast<double>(m_e[1]) * m_e[2];
  // This has to come before the divisions by det below.
  if (!IsInvertible()) return Fail(InvalidParameter);
  const double a = m_e[3] / det, b = -m_e[1] / det, c = -m_e[2] / det, d = m_e[0] / det;
  // The new offset is the old one sent through the inverted linear part and negated. {2, 0, 0, 4,
  // 10, 20} has det 8 and inverts to {0.5, 0, 0, 0.25, -5, -5}.
  const double dx = -(m_e[4] * a + m_e[5] * c), dy = -(m_e[4] * b + m_e[5] * d);
  return SetElements(static_cast<REAL>(a), static_cast<REAL>(b), static_cast<REAL>(c), static_cast<REAL>(d),
                     static_cast<REAL>(dx), static_cast<REAL>(dy));
}

Status Matrix::TransformPoints(PointF* pts, INT count) const {
  if (!pts || count <= 0) return Fail(InvalidParameter);
  for (INT i = 0; i < count; ++i) {
    // Both coordinates are read first, since X is overwritten before Y is computed. Results aren't
    // checked for overflow here; GraphicsPath checks them after its calls.
    const double x = pts[i].X, y = pts[i].Y;
    pts[i].X = static_cast<REAL>(x * m_e[0] + y * m_e[2] + m_e[4]);
    pts[i].Y = static_cast<REAL>(x * m_e[1] + y * m_e[3] + m_e[5]);
  }
  return Ok;
}

Status Matrix::TransformVectors(PointF* pts, INT count) const {
  if (!pts || count <= 0) return Fail(InvalidParameter);
  for (INT i = 0; i < count; ++i) {
    const double x = pts[i].X, y = pts[i].Y;
    // The offset is left out because a vector is a difference of two points, which a move doesn't
    // change.
    pts[i].X = static_cast<REAL>(x * m_e[0] + y * m_e[2]);
    pts[i].Y = static_cast<REAL>(x * m_e[1] + y * m_e[3]);
  }
  return Ok;
}

BOOL Matrix::IsIdentity() const {
  // The comparison is exact, so a matrix that is off by a rounding error is not the identity.
  return m_e[0] == 1 && m_e[1] == 0 && m_e[2] == 0 && m_e[3] == 1 && m_e[4] == 0 && m_e[5] == 0;
}

BOOL Matrix::IsInvertible() const {
  const double det = static_cast<double>(m_e[0]) * m_e[3] - static_cast<double>(m_e[1]) * m_e[2];
  // Relative to the size of the elements, so that tiny but regular scales invert.
  const double size = std::max({std::fabs(m_e[0]), std::fabs(m_e[1]), std::fabs(m_e[2]), std::fabs(m_e[3])});
  // A uniform scale of 1e-5 has det 1e-10 against a limit of about 1e-22 and passes, while {1, 1,
  // 1, 1} has det 0 and fails.
  return det != 0 && std::isfinite(det) && std::fabs(det) > size * size * 1e-12;
}

BOOL Matrix::Equals(const Matrix* matrix) const {
  if (!matrix) return FALSE;
  for (int i = 0; i < 6; ++i) {
    if (m_e[i] != matrix->m_e[i]) return FALSE;
  }
  return TRUE;
}

Status Matrix::GetLastStatus() const { return GdipTakeStatus(m_lastStatus); }
// Being const, this lets const methods such as GetElements record errors too, and it returns the
// status so that callers can record and return in one step.
Status Matrix::Fail(Status status) const { return m_lastStatus = status; }

}  // namespace Gdiplus
