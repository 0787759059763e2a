// Graphics paths: GDI+'s points and point types, bounds from the points,
// hit tests through Cairo.
#include <algorithm>

#include "gdi/GdiPlus.h"
#include "gdiplus/GdipCairo.h"
#include "gdiplus/GdipShared.h"

namespace Gdiplus {

namespace {

// The distance of a cubic Bezier's inner control points from the ends of a
// quarter ellipse arc.
constexpr double kPathArcControl = 0.5522847498307936;

}  // namespace

GraphicsPath* GraphicsPath::Clone() const {
  auto* copy = new GraphicsPath(*this);
  copy->m_lastStatus = Ok;
  return copy;
}

Status GraphicsPath::Reset() {
  m_points.clear();
  m_types.clear();
  m_figureOpen = false;
  // The fill mode goes back to alternate too, so a winding path must have it set again.
  m_fillMode = FillModeAlternate;
  return Ok;
}

Status GraphicsPath::SetFillMode(FillMode fillMode) {
  if (fillMode != FillModeAlternate && fillMode != FillModeWinding) return Fail(InvalidParameter);
  m_fillMode = fillMode;
  return Ok;
}

Status GraphicsPath::StartFigure() {
  // Nothing is added or closed here; the next Append merely begins with a start point. Repeated
  // calls therefore leave no empty figures.
  m_figureOpen = false;
  return Ok;
}

Status GraphicsPath::CloseFigure() {
  // The close mark is a flag on the type of the figure's last point, so a line point 0x01 becomes
  // 0x81. Without an open figure there is nothing to mark, and a second call has no effect.
  if (!m_types.empty() && m_figureOpen) m_types.back() |= PathPointTypeCloseSubpath;
  m_figureOpen = false;
  return Ok;
}

// The only place where points are added, which keeps m_points and m_types equal in length and
// matched by index. count must be at least 1, as close marks the last type; the callers check
// this.
void GraphicsPath::Append(const PointF* points, INT count, BYTE type, bool newFigure, bool close) {
  const bool starts = newFigure || !m_figureOpen || m_points.empty();
  for (INT i = 0; i < count; ++i) {
    m_points.push_back(points[i]);
    BYTE t = type;
    // The first point either starts a figure or is joined to the previous point by a line,
    // whatever type was passed. Two AddLine calls in a row store Start, Line, Line, Line, even if
    // the second begins where the first ended.
    if (i == 0) t = starts ? PathPointTypeStart : PathPointTypeLine;
    m_types.push_back(t);
  }
  if (close) m_types.back() |= PathPointTypeCloseSubpath;
  // After a closed figure the next Append begins a new one, even with newFigure false.
  m_figureOpen = !close;
}

Status GraphicsPath::AddLine(const PointF& pt1, const PointF& pt2) {
  const PointF points[2] = {pt1, pt2};
  return AddLines(points, 2);
}

Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2) { return AddLine(PointF(x1, y1), PointF(x2, y2)); }

Status GraphicsPath::AddLines(const PointF* points, INT count) {
  if (!points || count <= 0 || !GdipFinitePoints(points, count)) return Fail(InvalidParameter);
  Append(points, count, PathPointTypeLine, false, false);
  return Ok;
}

Status GraphicsPath::AddBezier(const PointF& pt1, const PointF& pt2, const PointF& pt3, const PointF& pt4) {
  const PointF points[4] = {pt1, pt2, pt3, pt4};
  return AddBeziers(points, 4);
}

Status GraphicsPath::AddBeziers(const PointF* points, INT count) {
  // One start point plus three for each curve: 4, 7 or 10 points are accepted, 5 are not.
  if (!points || count < 4 || (count - 1) % 3 != 0 || !GdipFinitePoints(points, count)) {
    return Fail(InvalidParameter);
  }
  Append(points, count, PathPointTypeBezier, false, false);
  return Ok;
}

Status GraphicsPath::AddRectangle(const RectF& rect) {
  if (!GdipFinite({rect.X, rect.Y, rect.Width, rect.Height})) return Fail(InvalidParameter);
  const PointF points[4] = {PointF(rect.X, rect.Y), PointF(rect.X + rect.Width, rect.Y),
                            PointF(rect.X + rect.Width, rect.Y + rect.Height), PointF(rect.X, rect.Y + rect.Height)};
  // Four points are enough, as the close flag supplies the left edge. Passing true for newFigure
  // keeps the rectangle apart from a figure that is still open.
  Append(points, 4, PathPointTypeLine, true, true);
  return Ok;
}

Status GraphicsPath::AddEllipse(REAL x, REAL y, REAL width, REAL height) {
  if (!GdipFinite({x, y, width, height})) return Fail(InvalidParameter);
  // Four quarter arcs of three points each follow the start point, 13 in all. For a 200 x 100
  // ellipse at (0, 0), rx is 100 and ky about 27.6, so the first control point is (200, 77.6).
  const double rx = width / 2.0, ry = height / 2.0, cx = x + rx, cy = y + ry;
  const double kx = kPathArcControl * rx, ky = kPathArcControl * ry;
  const double right = x + static_cast<double>(width), bottom = y + static_cast<double>(height);
  const double xy[13][2] = {
      {right, cy},                                                    // start: middle of the right side
      {right, cy + ky}, {cx + kx, bottom}, {cx, bottom},              // to the bottom
      {cx - kx, bottom}, {x, cy + ky}, {x, cy},                       // to the left
      {x, cy - ky}, {cx - kx, y}, {cx, y},                            // to the top
      {cx + kx, y}, {right, cy - ky}, {right, cy},                    // back to the right
  };
  PointF points[13];
  for (int i = 0; i < 13; ++i) points[i] = PointF(static_cast<REAL>(xy[i][0]), static_cast<REAL>(xy[i][1]));
  Append(points, 13, PathPointTypeBezier, true, true);
  return Ok;
}

Status GraphicsPath::AddEllipse(const RectF& rect) { return AddEllipse(rect.X, rect.Y, rect.Width, rect.Height); }

Status GraphicsPath::AddPolygon(const PointF* points, INT count) {
  if (!points || count < 3 || !GdipFinitePoints(points, count)) return Fail(InvalidParameter);
  Append(points, count, PathPointTypeLine, true, true);
  return Ok;
}

Status GraphicsPath::Transform(const Matrix* matrix) {
  if (!matrix) return Fail(InvalidParameter);
  // TransformPoints refuses a count of 0, so an empty path has to succeed here.
  if (m_points.empty()) return Ok;
  // The points are moved in a copy that replaces m_points only once it proves finite, so a failure
  // leaves the path as it was. The types stay valid because an affine map keeps lines as lines and
  // Beziers as Beziers.
  std::vector<PointF> moved = m_points;
  matrix->TransformPoints(moved.data(), static_cast<INT>(moved.size()));
  if (!GdipFinitePoints(moved.data(), static_cast<INT>(moved.size()))) return Fail(InvalidParameter);
  m_points = std::move(moved);
  return Ok;
}

Status GraphicsPath::GetBounds(RectF* bounds, const Matrix* matrix, const Pen* pen) const {
  if (!bounds) return Fail(InvalidParameter);
  if (m_points.empty()) {
    *bounds = RectF();
    return Ok;
  }
  std::vector<PointF> points = m_points;
  if (matrix) matrix->TransformPoints(points.data(), static_cast<INT>(points.size()));
  // The box starts from the first point rather than from zero, which would pull the origin into
  // it. Bezier control points count as well, so the box may be larger than the curve itself.
  REAL left = points[0].X, right = left, top = points[0].Y, bottom = top;
  for (const PointF& p : points) {
    left = std::min(left, p.X);
    right = std::max(right, p.X);
    top = std::min(top, p.Y);
    bottom = std::max(bottom, p.Y);
  }
  if (pen) {
    // Large enough for the path as the pen strokes it: Cairo's extents of a
    // solid stroke with the pen's miter joins and square ends (which reach
    // as far as flat, round and triangle ends), grown by the anchor size when
    // an open figure may carry an anchor cap.
    const double width = std::max(pen->GetWidth(), 1.0f);
    cairo_t* cr = GdipScratchContext();
    // The points are already transformed, so the matrix does not scale the pen width.
    GdipAppendPath(cr, points, m_types);
    GdipApplyPen(cr, *pen, width);
    // These two calls follow GdipApplyPen so that they override any dash or cap it sets. Gaps in a
    // dashed line could otherwise make the box too small.
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    double x1, y1, x2, y2;
    cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
    const bool anchors = (pen->GetStartCap() & LineCapAnchorMask) || (pen->GetEndCap() & LineCapAnchorMask);
    bool open = false;
    for (size_t i = 0; i < m_types.size(); ++i) {
      // A figure ends at the last point of the path or just before the next start point. In Start,
      // Line, Start, Line with a close flag, the first figure ends at index 1 without the flag, so
      // the path counts as open.
      const bool last = i + 1 == m_types.size() || (m_types[i + 1] & PathPointTypePathTypeMask) == PathPointTypeStart;
      if (last && !(m_types[i] & PathPointTypeCloseSubpath)) open = true;
    }
    const double grow = anchors && open ? GdipAnchorHalfSize(width) * 2 : 0;
    // Taking the minimum and maximum with the box of the points means that the pen can only
    // enlarge it.
    left = static_cast<REAL>(std::min<double>(left, x1 - grow));
    top = static_cast<REAL>(std::min<double>(top, y1 - grow));
    right = static_cast<REAL>(std::max<double>(right, x2 + grow));
    bottom = static_cast<REAL>(std::max<double>(bottom, y2 + grow));
  }
  // The matrix or the pen can push an edge out of the range of REAL; the caller's rectangle is
  // then left unwritten.
  if (!GdipFinite({left, top, right, bottom})) return Fail(ValueOverflow);
  *bounds = RectF(left, top, right - left, bottom - top);
  return Ok;
}

BOOL GraphicsPath::IsVisible(REAL x, REAL y, const Graphics* g) const {
  (void)g;
  if (!GdipFinite({x, y})) {
    // The result can't tell an error from a miss, so the status is the only sign of bad
    // coordinates.
    Fail(InvalidParameter);
    return FALSE;
  }
  // Cairo counts points on the outline as inside; an outline without area
  // (collapsed by a singular transform) holds nothing.
  RectF bounds;
  // An empty path gets an empty rectangle and so returns FALSE below, as does a single horizontal
  // line, whose height is 0.
  GetBounds(&bounds);
  if (bounds.Width <= 0 || bounds.Height <= 0) return FALSE;
  cairo_t* cr = GdipScratchContext();
  GdipAppendPath(cr, m_points, m_types);
  // The rule matters where figures overlap: inside the inner of two nested rectangles drawn in the
  // same direction, winding answers TRUE and alternate FALSE.
  cairo_set_fill_rule(cr, m_fillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  return cairo_in_fill(cr, x, y) ? TRUE : FALSE;
}

BOOL GraphicsPath::IsVisible(const PointF& point, const Graphics* g) const { return IsVisible(point.X, point.Y, g); }

BOOL GraphicsPath::IsOutlineVisible(REAL x, REAL y, const Pen* pen, const Graphics* g) const {
  (void)g;
  if (!pen || !GdipFinite({x, y})) {
    Fail(InvalidParameter);
    return FALSE;
  }
  if (m_points.empty()) return FALSE;
  cairo_t* cr = GdipScratchContext();
  GdipAppendPath(cr, m_points, m_types);
  // Pens thinner than 1 are tested as 1 wide, the same minimum that GetBounds uses.
  GdipApplyPen(cr, *pen, std::max(pen->GetWidth(), 1.0f));
  return cairo_in_stroke(cr, x, y) ? TRUE : FALSE;
}

BOOL GraphicsPath::IsOutlineVisible(const PointF& point, const Pen* pen, const Graphics* g) const {
  return IsOutlineVisible(point.X, point.Y, pen, g);
}

Status GraphicsPath::GetPathPoints(PointF* points, INT count) const {
  // A short count is reported ahead of a null pointer: null with count 0 on a path of four points
  // gives InsufficientBuffer, null with count 4 gives InvalidParameter.
  if (!points || count < GetPointCount()) return Fail(count < GetPointCount() ? InsufficientBuffer : InvalidParameter);
  std::copy(m_points.begin(), m_points.end(), points);
  return Ok;
}

Status GraphicsPath::GetPathTypes(BYTE* types, INT count) const {
  if (!types || count < GetPointCount()) return Fail(count < GetPointCount() ? InsufficientBuffer : InvalidParameter);
  // Entry i belongs to point i from GetPathPoints, and close flags are copied along with the
  // types.
  std::copy(m_types.begin(), m_types.end(), types);
  return Ok;
}

Status GraphicsPath::GetLastPoint(PointF* lastPoint) const {
  // An empty path has no last point, and calling back() on an empty vector is undefined.
  if (!lastPoint || m_points.empty()) return Fail(InvalidParameter);
  *lastPoint = m_points.back();
  return Ok;
}

Status GraphicsPath::GetLastStatus() const { return GdipTakeStatus(m_lastStatus); }
Status GraphicsPath::Fail(Status status) const { return m_lastStatus = status; }

}  // namespace Gdiplus
