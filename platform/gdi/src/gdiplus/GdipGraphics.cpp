// Graphics over the drawing layer's surfaces. One Cairo context per
// Graphics draws into the target's surface under the target's pixel lock;
// every call sets the whole state it needs (transform, antialiasing, pen),
// so no call depends on what an earlier one left, and a context that
// reports an error is replaced before the next call.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>

#include "gdi/GdiPlus.h"
#include "gdi/WinGdi.h"
#include "gdiplus/GdipCairo.h"
#include "gdiplus/GdipShared.h"
#include "objects/GdiObjects.h"
#include "win32/ScopeExit.h"

namespace Gdiplus {

struct Graphics::Impl {
  std::shared_ptr<plat::gdi::Bitmap> target;
  cairo_t* cr = nullptr;
  cairo_surface_t* crSurface = nullptr;  // the surface cr draws on
  Matrix world;
  SmoothingMode smoothing = SmoothingModeNone;
  struct Kept {
    GraphicsState id;
    Matrix world;
    SmoothingMode smoothing;
  };
  std::vector<Kept> kept;
  GraphicsState nextState = 1;
  REAL dpiX = 96;
  REAL dpiY = 96;

  ~Impl() { DropContext(); }
  void DropContext() {
    if (cr) cairo_destroy(cr);
    cr = nullptr;
    crSurface = nullptr;
  }
  // With the pixel lock held.
  cairo_t* Context() {
    if (cr && (crSurface != target->surface || cairo_status(cr) != CAIRO_STATUS_SUCCESS)) DropContext();
    if (!cr) {
      cr = cairo_create(target->surface);
      crSurface = target->surface;
    }
    return cr;
  }
  bool Smooth() const { return smoothing == SmoothingModeHighQuality || smoothing == SmoothingModeAntiAlias ||
                               smoothing == SmoothingModeAntiAlias8x8; }
  // World to device: pixel centres lie on integer world coordinates, so a
  // device pixel (i, j) is Cairo's square around (i + 0.5, j + 0.5).
  cairo_matrix_t Device() const {
    REAL e[6];
    world.GetElements(e);
    cairo_matrix_t m;
    cairo_matrix_init(&m, e[0], e[1], e[2], e[3], e[4] + 0.5, e[5] + 0.5);
    return m;
  }
};

namespace {

bool GraphicsFlatLike(LineCap cap) { return cap == LineCapFlat || cap == LineCapNoAnchor; }

// A cap Cairo draws itself on both ends of a solid line.
bool GraphicsCairoCap(LineCap cap) { return GraphicsFlatLike(cap) || cap == LineCapSquare || cap == LineCapRound; }

struct GraphicsEnd {
  double x, y;    // the end point
  double dx, dy;  // unit direction out of the line at this end
};

// The unit direction from a to b, false when they coincide.
bool GraphicsDirection(const PointF& a, const PointF& b, double& dx, double& dy) {
  dx = static_cast<double>(b.X) - a.X;
  dy = static_cast<double>(b.Y) - a.Y;
  const double length = std::hypot(dx, dy);
  if (length == 0) return false;
  dx /= length;
  dy /= length;
  return true;
}

// Adds one cap's outline to the current path; s is the anchors' half size.
void GraphicsAddCap(cairo_t* cr, LineCap cap, const GraphicsEnd& e, double width, double s) {
  const double nx = -e.dy, ny = e.dx;  // normal
  const double h = width / 2;
  auto at = [&](double along, double across) {
    cairo_line_to(cr, e.x + e.dx * along + nx * across, e.y + e.dy * along + ny * across);
  };
  cairo_new_sub_path(cr);
  switch (cap) {
    case LineCapSquare:
      at(0, -h), at(h, -h), at(h, h), at(0, h);
      break;
    case LineCapRound: cairo_arc(cr, e.x, e.y, h, 0, 2 * M_PI); break;
    case LineCapTriangle:
      at(0, -h), at(h, 0), at(0, h);
      break;
    case LineCapSquareAnchor:
      at(-s, -s), at(s, -s), at(s, s), at(-s, s);
      break;
    case LineCapRoundAnchor: cairo_arc(cr, e.x, e.y, s, 0, 2 * M_PI); break;
    case LineCapDiamondAnchor:
      at(-s, 0), at(0, -s), at(s, 0), at(0, s);
      break;
    case LineCapArrowAnchor:
      // The tip on the end point, the base two half sizes back.
      at(0, 0), at(-2 * s, -s), at(-2 * s, s);
      break;
    default: break;
  }
  cairo_close_path(cr);
}

struct GraphicsFigure {
  size_t first, last;
  bool closed;
};

std::vector<GraphicsFigure> GraphicsFigures(const std::vector<BYTE>& types) {
  std::vector<GraphicsFigure> figures;
  for (size_t i = 0; i < types.size(); ++i) {
    if ((types[i] & PathPointTypePathTypeMask) == PathPointTypeStart || figures.empty()) {
      figures.push_back({i, i, false});
    }
    figures.back().last = i;
    if (types[i] & PathPointTypeCloseSubpath) figures.back().closed = true;
  }
  return figures;
}

}  // namespace

Graphics::Graphics(HDC hdc) : m_impl(std::make_unique<Impl>()) {
  m_impl->target = plat::gdi::ObjectTable::Get().TargetOf(hdc);
  if (!m_impl->target) {
    Fail(InvalidParameter);
    return;
  }
  m_impl->dpiX = static_cast<REAL>(GetDeviceCaps(hdc, LOGPIXELSX));
  m_impl->dpiY = static_cast<REAL>(GetDeviceCaps(hdc, LOGPIXELSY));
}

Graphics::Graphics(Image* image) : m_impl(std::make_unique<Impl>()) {
  if (!image || !image->Surface()) {
    Fail(InvalidParameter);
    return;
  }
  m_impl->target = image->Surface();
  m_impl->dpiX = image->GetHorizontalResolution();
  m_impl->dpiY = image->GetVerticalResolution();
}

Graphics::~Graphics() = default;

Graphics* Graphics::FromHDC(HDC hdc) { return new Graphics(hdc); }
Graphics* Graphics::FromImage(Image* image) { return new Graphics(image); }

Status Graphics::GetLastStatus() const { return GdipTakeStatus(m_lastStatus); }
Status Graphics::Fail(Status status) const { return m_lastStatus = status; }

// ---- transform and state ----

Status Graphics::Apply(const Matrix& next) {
  // A singular world would leave nothing to draw and no way back to device
  // space (hit tests, pens of device width).
  if (!next.IsInvertible()) return Fail(InvalidParameter);
  m_impl->world = next;
  return Ok;
}

Status Graphics::SetTransform(const Matrix* matrix) {
  if (!matrix) return Fail(InvalidParameter);
  return Apply(*matrix);
}

Status Graphics::GetTransform(Matrix* matrix) const {
  if (!matrix) return Fail(InvalidParameter);
  *matrix = m_impl->world;
  return Ok;
}

Status Graphics::ResetTransform() { return Apply(Matrix()); }

Status Graphics::MultiplyTransform(const Matrix* matrix, MatrixOrder order) {
  if (!matrix) return Fail(InvalidParameter);
  Matrix next = m_impl->world;
  if (Status s = next.Multiply(matrix, order); s != Ok) return Fail(s);
  return Apply(next);
}

Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) {
  Matrix next = m_impl->world;
  if (Status s = next.Translate(dx, dy, order); s != Ok) return Fail(s);
  return Apply(next);
}

Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) {
  Matrix next = m_impl->world;
  if (Status s = next.Scale(sx, sy, order); s != Ok) return Fail(s);
  return Apply(next);
}

Status Graphics::RotateTransform(REAL angle, MatrixOrder order) {
  Matrix next = m_impl->world;
  if (Status s = next.Rotate(angle, order); s != Ok) return Fail(s);
  return Apply(next);
}

GraphicsState Graphics::Save() {
  const GraphicsState id = m_impl->nextState++;
  m_impl->kept.push_back({id, m_impl->world, m_impl->smoothing});
  return id;
}

Status Graphics::Restore(GraphicsState state) {
  auto& kept = m_impl->kept;
  auto it = std::find_if(kept.begin(), kept.end(), [&](const Impl::Kept& k) { return k.id == state; });
  if (it == kept.end()) return Fail(InvalidParameter);
  m_impl->world = it->world;
  m_impl->smoothing = it->smoothing;
  kept.erase(it, kept.end());
  return Ok;
}

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
  if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias8x8) return Fail(InvalidParameter);
  // The default and high-speed modes are the mode without anti-aliasing.
  m_impl->smoothing = mode == SmoothingModeDefault || mode == SmoothingModeHighSpeed ? SmoothingModeNone : mode;
  return Ok;
}

SmoothingMode Graphics::GetSmoothingMode() const { return m_impl->smoothing; }
REAL Graphics::GetDpiX() const { return m_impl->dpiX; }
REAL Graphics::GetDpiY() const { return m_impl->dpiY; }

// ---- drawing ----

namespace {

// Holds the target's pixels for one drawing call and hands out the context.
class GraphicsDrawing {
 public:
  explicit GraphicsDrawing(plat::gdi::Bitmap& target) : m_target(target), m_guard(target.pixels) {
    m_target.BeginPixels();
  }
  ~GraphicsDrawing() { m_target.EndPixels(true); }
  GraphicsDrawing(const GraphicsDrawing&) = delete;
  GraphicsDrawing& operator=(const GraphicsDrawing&) = delete;

 private:
  plat::gdi::Bitmap& m_target;
  std::lock_guard<std::mutex> m_guard;
};

void GraphicsSource(cairo_t* cr, const Color& c, bool opaque = false) {
  cairo_set_source_rgba(cr, c.GetRed() / 255.0, c.GetGreen() / 255.0, c.GetBlue() / 255.0,
                        opaque ? 1.0 : c.GetAlpha() / 255.0);
}

}  // namespace

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path) {
  if (!brush || !path || brush->GetType() != BrushTypeSolidColor) return Fail(InvalidParameter);
  if (!m_impl->target) return Fail(InvalidParameter);
  Impl& d = *m_impl;
  if (path->GetPointCount() == 0 || d.target->width <= 0 || d.target->height <= 0) return Ok;
  Color color;
  static_cast<const SolidBrush*>(brush)->GetColor(&color);
  GraphicsDrawing drawing(*d.target);
  cairo_t* cr = d.Context();
  const cairo_matrix_t device = d.Device();
  cairo_set_matrix(cr, &device);
  cairo_new_path(cr);
  GdipAppendPath(cr, path->Points(), path->Types());
  cairo_set_fill_rule(cr, path->GetFillMode() == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_antialias(cr, d.Smooth() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  GraphicsSource(cr, color);
  cairo_fill(cr);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    d.DropContext();
    return Fail(GenericError);
  }
  return Ok;
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path) {
  if (!pen || !path || !m_impl->target) return Fail(InvalidParameter);
  Impl& d = *m_impl;
  if (path->GetPointCount() == 0 || d.target->width <= 0 || d.target->height <= 0) return Ok;
  Color color;
  pen->GetColor(&color);
  const LineCap startCap = pen->GetStartCap(), endCap = pen->GetEndCap();
  const bool dashed = pen->GetDashStyle() != DashStyleSolid;
  // Caps Cairo cannot give both ends are drawn as shapes of their own.
  const bool capsApart = !(GraphicsFlatLike(startCap) && GraphicsFlatLike(endCap)) &&
                         (dashed || startCap != endCap || !GraphicsCairoCap(startCap));
  // A pen of device width strokes in device space: its points go there first.
  const bool devicePen = pen->GetWidth() <= 0;
  const double width = devicePen ? 1.0 : pen->GetWidth();
  std::vector<PointF> points = path->Points();
  const cairo_matrix_t device = d.Device();
  if (devicePen) {
    for (PointF& p : points) {
      double x = p.X, y = p.Y;
      cairo_matrix_transform_point(&device, &x, &y);
      p = PointF(static_cast<REAL>(x), static_cast<REAL>(y));
    }
  }
  const double s = GdipAnchorHalfSize(width);
  std::vector<GraphicsEnd> starts, ends;
  if (capsApart) {
    for (const GraphicsFigure& f : GraphicsFigures(path->Types())) {
      if (f.closed || f.first == f.last) continue;
      GraphicsEnd start{points[f.first].X, points[f.first].Y, 0, 0}, end{points[f.last].X, points[f.last].Y, 0, 0};
      size_t i = f.first + 1;
      while (i <= f.last && !GraphicsDirection(points[i], points[f.first], start.dx, start.dy)) ++i;
      size_t j = f.last;
      while (j > f.first && !GraphicsDirection(points[j - 1], points[f.last], end.dx, end.dy)) --j;
      if (i > f.last) continue;  // every point the same: no direction, no caps
      starts.push_back(start);
      ends.push_back(end);
      // An arrow's line stops inside the arrow, so that its flat end stays
      // under the arrow's sides.
      auto pull = [&](size_t at, size_t from, LineCap cap, const GraphicsEnd& e) {
        if (cap != LineCapArrowAnchor || (path->Types()[at] & PathPointTypePathTypeMask) == PathPointTypeBezier) return;
        const double room = std::hypot(points[at].X - points[from].X, points[at].Y - points[from].Y);
        const double back = std::min(s, room);
        points[at] = PointF(static_cast<REAL>(e.x - e.dx * back), static_cast<REAL>(e.y - e.dy * back));
      };
      pull(f.last, j - 1, endCap, end);
      if ((path->Types()[f.first + 1] & PathPointTypePathTypeMask) == PathPointTypeLine) {
        pull(f.first, i, startCap, start);
      }
    }
  }
  GraphicsDrawing drawing(*d.target);
  cairo_t* cr = d.Context();
  if (devicePen) {
    cairo_identity_matrix(cr);
  } else {
    cairo_set_matrix(cr, &device);
  }
  cairo_set_antialias(cr, d.Smooth() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  GdipApplyPen(cr, *pen, width);
  // Solid lines whose caps are drawn apart end flat under them.
  if (capsApart && !dashed) cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  // Translucent pens with caps apart draw opaque into a group first, so that
  // where line and caps overlap the colour is laid once.
  const bool group = !starts.empty() && color.GetAlpha() < 255;
  cairo_new_path(cr);
  GdipAppendPath(cr, points, path->Types());
  if (group) {
    // The group covers the line and its caps only, not the whole surface.
    double x1, y1, x2, y2;
    cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
    const double grow = 2 * s + width;
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, x1 - grow, y1 - grow, x2 - x1 + 2 * grow, y2 - y1 + 2 * grow);
    cairo_clip(cr);
    cairo_push_group(cr);
    GdipAppendPath(cr, points, path->Types());
  }
  GraphicsSource(cr, color, group);
  cairo_stroke(cr);
  if (!starts.empty()) {
    cairo_new_path(cr);
    for (size_t k = 0; k < starts.size(); ++k) {
      if (!GraphicsFlatLike(startCap)) GraphicsAddCap(cr, startCap, starts[k], width, s);
      if (!GraphicsFlatLike(endCap)) GraphicsAddCap(cr, endCap, ends[k], width, s);
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
  }
  if (group) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, color.GetAlpha() / 255.0);
    cairo_restore(cr);
  }
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    d.DropContext();
    return Fail(GenericError);
  }
  return Ok;
}

namespace {

// The figure of a rectangle, an ellipse or a line; none for bad coordinates.
std::optional<GraphicsPath> GraphicsShape(const RectF& rect, bool ellipse) {
  std::optional<GraphicsPath> path(std::in_place);
  const Status s = ellipse ? path->AddEllipse(rect) : path->AddRectangle(rect);
  if (s != Ok) path.reset();
  return path;
}

std::optional<GraphicsPath> GraphicsLine(const PointF& pt1, const PointF& pt2) {
  std::optional<GraphicsPath> path(std::in_place);
  if (path->AddLine(pt1, pt2) != Ok) path.reset();
  return path;
}

}  // namespace

Status Graphics::FillRectangle(const Brush* brush, const RectF& rect) {
  const auto path = GraphicsShape(rect, false);
  return path ? FillPath(brush, &*path) : Fail(InvalidParameter);
}

Status Graphics::FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height) {
  return FillRectangle(brush, RectF(x, y, width, height));
}

Status Graphics::DrawRectangle(const Pen* pen, const RectF& rect) {
  const auto path = GraphicsShape(rect, false);
  return path ? DrawPath(pen, &*path) : Fail(InvalidParameter);
}

Status Graphics::DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height) {
  return DrawRectangle(pen, RectF(x, y, width, height));
}

Status Graphics::FillEllipse(const Brush* brush, const RectF& rect) {
  const auto path = GraphicsShape(rect, true);
  return path ? FillPath(brush, &*path) : Fail(InvalidParameter);
}

Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height) {
  return FillEllipse(brush, RectF(x, y, width, height));
}

Status Graphics::DrawEllipse(const Pen* pen, const RectF& rect) {
  const auto path = GraphicsShape(rect, true);
  return path ? DrawPath(pen, &*path) : Fail(InvalidParameter);
}

Status Graphics::DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height) {
  return DrawEllipse(pen, RectF(x, y, width, height));
}

Status Graphics::DrawLine(const Pen* pen, const PointF& pt1, const PointF& pt2) {
  const auto path = GraphicsLine(pt1, pt2);
  return path ? DrawPath(pen, &*path) : Fail(InvalidParameter);
}

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
  return DrawLine(pen, PointF(x1, y1), PointF(x2, y2));
}

// ---- images ----

namespace {

bool GraphicsAlphaOnly(const ColorMatrix& m) {
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      if (i == 3 && j == 3) continue;
      if (m.m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
    }
  }
  return true;
}

// Every pixel of the ARGB32 surface through the matrix, on colours without
// pre-multiplied alpha.
void GraphicsApplyMatrix(cairo_surface_t* surface, const ColorMatrix& m) {
  cairo_surface_flush(surface);
  BYTE* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const uint32_t p = row[x];
      const double a = (p >> 24) / 255.0;
      const double in[5] = {a > 0 ? ((p >> 16) & 0xFF) / 255.0 / a : 0, a > 0 ? ((p >> 8) & 0xFF) / 255.0 / a : 0,
                            a > 0 ? (p & 0xFF) / 255.0 / a : 0, a, 1.0};
      double out[4];
      for (int j = 0; j < 4; ++j) {
        double v = 0;
        for (int i = 0; i < 5; ++i) v += in[i] * m.m[i][j];
        out[j] = std::clamp(v, 0.0, 1.0);
      }
      auto byte = [](double v) { return static_cast<uint32_t>(std::lround(v * 255)); };
      row[x] = (byte(out[3]) << 24) | (byte(out[0] * out[3]) << 16) | (byte(out[1] * out[3]) << 8) |
               byte(out[2] * out[3]);
    }
  }
  cairo_surface_mark_dirty(surface);
}

// A copy of the image's pixels in the rectangle, taken under the image's own
// lock so that drawing never holds two pixel locks at once.
cairo_surface_t* GraphicsImageCopy(plat::gdi::Bitmap& image, int x0, int y0, int w, int h) {
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(copy);
    return nullptr;
  }
  std::lock_guard pixels(image.pixels);
  image.BeginPixels();
  cairo_t* cr = cairo_create(copy);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, image.surface, -x0, -y0);
  cairo_paint(cr);
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  image.EndPixels(false);
  if (!ok) {
    cairo_surface_destroy(copy);
    return nullptr;
  }
  return copy;
}

}  // namespace

Status Graphics::DrawImage(Image* image, const RectF& destRect, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                           Unit srcUnit, const ImageAttributes* imageAttributes) {
  if (!image || !m_impl->target ||
      !GdipFinite({destRect.X, destRect.Y, destRect.Width, destRect.Height, srcx, srcy, srcwidth, srcheight}) ||
      srcwidth <= 0 || srcheight <= 0) {
    return Fail(InvalidParameter);
  }
  if (srcUnit != UnitPixel) return Fail(NotImplemented);
  const auto& source = image->Surface();
  if (!source) return Fail(InvalidParameter);  // an image that could not be read
  Impl& d = *m_impl;
  if (destRect.Width == 0 || destRect.Height == 0 || d.target->width <= 0 || d.target->height <= 0) return Ok;
  // The part of the source rectangle that lies on the image.
  const double left = std::max<double>(srcx, 0), top = std::max<double>(srcy, 0);
  const double right = std::min<double>(static_cast<double>(srcx) + srcwidth, source->width);
  const double bottom = std::min<double>(static_cast<double>(srcy) + srcheight, source->height);
  if (right <= left || bottom <= top) return Ok;
  const int x0 = static_cast<int>(std::floor(left)), y0 = static_cast<int>(std::floor(top));
  const int x1 = static_cast<int>(std::ceil(right)), y1 = static_cast<int>(std::ceil(bottom));
  cairo_surface_t* pixels = GraphicsImageCopy(*source, x0, y0, x1 - x0, y1 - y0);
  if (!pixels) return Fail(OutOfMemory);
  auto dropPixels = plat::MakeScopeExit([&] { cairo_surface_destroy(pixels); });
  double alpha = 1;
  if (const ColorMatrix* m = imageAttributes ? imageAttributes->Matrix() : nullptr) {
    if (GraphicsAlphaOnly(*m)) {
      alpha = std::clamp<double>(m->m[3][3], 0, 1);
    } else {
      GraphicsApplyMatrix(pixels, *m);
    }
  }
  if (alpha == 0) return Ok;

  GraphicsDrawing drawing(*d.target);
  cairo_t* cr = d.Context();
  // Images map to pixel edges, not centres: unscaled at whole coordinates
  // they cover whole pixels.
  REAL e[6];
  d.world.GetElements(e);
  cairo_matrix_t device;
  cairo_matrix_init(&device, e[0], e[1], e[2], e[3], e[4], e[5]);
  cairo_set_matrix(cr, &device);
  cairo_translate(cr, destRect.X, destRect.Y);
  cairo_scale(cr, destRect.Width / srcwidth, destRect.Height / srcheight);
  cairo_translate(cr, -srcx, -srcy);
  cairo_new_path(cr);
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_set_antialias(cr, d.Smooth() ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_clip(cr);
  cairo_set_source_surface(cr, pixels, x0, y0);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_paint_with_alpha(cr, alpha);
  cairo_reset_clip(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);  // lets go of the copy
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    d.DropContext();
    return Fail(GenericError);
  }
  return Ok;
}

Status Graphics::DrawImage(Image* image, const RectF& destRect) {
  if (!image) return Fail(InvalidParameter);
  return DrawImage(image, destRect, 0, 0, static_cast<REAL>(image->GetWidth()), static_cast<REAL>(image->GetHeight()),
                   UnitPixel, nullptr);
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height) {
  return DrawImage(image, RectF(x, y, width, height));
}

}  // namespace Gdiplus
