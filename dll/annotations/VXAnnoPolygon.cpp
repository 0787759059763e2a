#include "annotations/VXAnnoPolygon.h"

#include <algorithm>
#include <cmath>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "base/RKFile.h"
#include "ui/AfxWin.h"
#include "ui/Mouse.h"

using Gdiplus::Color;
using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::SizeF;

namespace {
// The hit-test pen is never thinner than this, so thin lines stay easy to hit.
constexpr float PolygonHitPenMinimum = 10;
// The control points a new Bezier point brings, in relative units.
constexpr float PolygonControlOffset = 10;

double PolygonLength(double x, double y) { return std::hypot(x, y); }

bool PolygonIsPointTarget(VXAnnoObject::EHitTarget target) {
  return target == VXAnnoObject::htPoint || target == VXAnnoObject::htCurvePoint;
}
}  // namespace

VXAnnoPolygon::VXAnnoPolygon(VXAnnoLayer* layer) : VXAnnoShape(layer) { VXAnnoPolygon::Init(); }

VXAnnoPolygon::VXAnnoPolygon(const VXAnnoPolygon& other) : VXAnnoShape(other.m_layer) {
  VXAnnoPolygon::Init();
  *this = other;
}

VXAnnoPolygon& VXAnnoPolygon::operator=(const VXAnnoPolygon& other) {
  if (this == &other) return *this;
  VXAnnoShape::operator=(other);
  m_shapeType = other.m_shapeType;
  m_frameColor = other.m_frameColor;
  m_fillColor = other.m_fillColor;
  m_frameWidth = other.m_frameWidth;
  m_points = other.m_points;
  m_hitTestPen->SetColor(m_frameColor);
  m_hitTestPen->SetWidth(std::max(PolygonHitPenMinimum, m_frameWidth));
  UpdateTransform();
  return *this;
}

VXAnnoPolygon::~VXAnnoPolygon() = default;

void VXAnnoPolygon::Init() {
  VXAnnoShape::Init();
  m_classId = classPolygon;
  m_frameColor = Color(0xFFFF0000);
  m_fillColor = Color(0xFFFFFFFF);
  m_frameWidth = 10;
  m_shapeType = typePolyline;
  if (!m_hitTestPen) m_hitTestPen = std::make_unique<Gdiplus::Pen>(Color(0xFFFF0000), PolygonHitPenMinimum);
}

VXAnnoPolygon* VXAnnoPolygon::CreateInstance(VXAnnoLayer* layer, EClassID, const CString& classData) {
  auto polygon = std::make_unique<VXAnnoPolygon>(layer);
  if (!polygon->Create(classData)) return nullptr;
  return polygon.release();
}

bool VXAnnoPolygon::Create(const CString& classData) {
  m_outlinePath->Reset();
  m_classData = classData;
  const auto& kinds = VXAnnoContainer::BuiltInKinds();
  const auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return classData == k.classData; });
  if (kind == kinds.end()) {
    m_shapeType = typeNone;
    return false;
  }
  if (kind->type == typeNone) return false;
  m_shapeType = static_cast<EType>(kind->type);
  if (m_shapeType == typePolyline || m_shapeType == typePolygon) m_features = featureBasic | featureResize | featureRotate;
  UpdateTransform();
  return true;
}

void VXAnnoPolygon::AddPoint(const PointF& point) {
  if (m_shapeType == typeBezier && !m_points.empty()) {
    m_points.emplace_back(point.X - PolygonControlOffset, point.Y - PolygonControlOffset);
    m_points.emplace_back(point.X + PolygonControlOffset, point.Y + PolygonControlOffset);
  }
  m_points.push_back(point);
  UpdateTransform();
}

void VXAnnoPolygon::SetLocation(const PointF& location) {
  const PointF before = m_location;
  VXAnnoObject::SetLocation(location);
  const float dx = m_location.X - before.X, dy = m_location.Y - before.Y;
  for (PointF& p : m_points) p = PointF(p.X + dx, p.Y + dy);
  UpdateTransform();
}

void VXAnnoPolygon::SetFrameColor(const Color& color) {
  VXAnnoShape::SetFrameColor(color);
  m_hitTestPen->SetColor(color);
}

void VXAnnoPolygon::SetFrameWidth(const float& width) {
  m_hitTestPen->SetWidth(std::max(PolygonHitPenMinimum, width));
  VXAnnoShape::SetFrameWidth(width);
}

void VXAnnoPolygon::UpdateTransform() {
  m_outlinePath->Reset();
  switch (m_shapeType) {
    case typePolyline:
      SetLines(m_points, m_outlinePath.get());
      break;
    case typePolygon:
      if (m_points.size() >= 3)
        SetPolyon(m_points, m_outlinePath.get());
      else
        SetLines(m_points, m_outlinePath.get());
      m_outlinePath->CloseFigure();
      break;
    case typeBezier:
      SetBeziers(m_points, m_outlinePath.get());
      break;
    default:
      break;
  }
  RectF b;
  m_outlinePath->GetBounds(&b);
  const SizeF size = ImageSize();
  const float w = size.Width * m_scale.Width, h = size.Height * m_scale.Height;
  // No translation: the points carry the position, and the scale acts about
  // the image's top-left corner.
  Gdiplus::Matrix m;
  m.RotateAt(m_angle, PointF((b.X + b.Width / 2) * w, (b.Y + b.Height / 2) * h));
  m.Scale(w, h);
  m_transformedPath.reset(m_outlinePath->Clone());
  m_transformedPath->Transform(&m);
}

bool VXAnnoPolygon::PolyPointFromPt(const PointF& position, PointF& point, unsigned int& index) const {
  const SizeF half = GripperSize();
  const std::vector<PointF>& points = m_transformedPath->Points();
  for (size_t i = 0; i < points.size(); ++i) {
    const PointF& p = points[i];
    if (position.X >= p.X - half.Width && position.X < p.X + half.Width && position.Y >= p.Y - half.Height &&
        position.Y < p.Y + half.Height) {
      point = p;
      index = static_cast<unsigned int>(i);
      return true;
    }
  }
  return false;
}

VXAnnoObject::EHitTarget VXAnnoPolygon::HitTest(const PointF& point) {
  const EHitTarget handle = VXAnnoObject::HitTest(point);
  PointF at;
  unsigned int index = 0;
  if (GetSelected() && PolyPointFromPt(point, at, index))
    return m_shapeType == typeBezier && index % 3 != 0 ? htCurvePoint : htPoint;
  if (handle != htNone) return handle;
  if (m_shapeType == typePolyline) return m_transformedPath->IsOutlineVisible(point, m_hitTestPen.get()) ? htInside : htNone;
  return m_transformedPath->IsVisible(point) ? htInside : htNone;
}

bool VXAnnoPolygon::MoveBegin(EHitTarget target, const PointF& point) {
  VXAnnoObject::MoveBegin(target, point);
  m_savedPoints = m_points;
  m_lastDrag = point;
  if (!PolygonIsPointTarget(target)) return true;
  PointF at;
  unsigned int index = 0;
  if (!PolyPointFromPt(point, at, index)) return false;
  m_dragIndex = index;
  // From the point itself, so that it jumps to the mouse on the first step.
  m_lastDrag = at;
  return true;
}

bool VXAnnoPolygon::MoveDelta(const PointF& point) {
  const SizeF size = ImageSize();
  if (size.Width == 0 || size.Height == 0) return false;
  const PointF d((point.X - m_lastDrag.X) / size.Width, (point.Y - m_lastDrag.Y) / size.Height);
  if (PolygonIsPointTarget(m_trackTarget)) {
    if (m_dragIndex < m_points.size()) m_points[m_dragIndex] = PointF(m_points[m_dragIndex].X + d.X, m_points[m_dragIndex].Y + d.Y);
  } else {
    for (PointF& p : m_points) p = PointF(p.X + d.X, p.Y + d.Y);
  }
  if (!m_points.empty()) m_location = m_points.front();
  UpdateTransform();
  m_lastDrag = point;
  return true;
}

void VXAnnoPolygon::MoveEnd(bool cancel) {
  m_trackMode = 0;
  if (cancel) {
    m_location = m_trackStartLocation;
    m_points = m_savedPoints;
    UpdateTransform();
  }
  if (!m_points.empty()) m_location = m_points.front();
}

bool VXAnnoPolygon::IsEditPolygon() const { return m_layer && m_layer->GetEditPolygon() == this; }

void VXAnnoPolygon::OnLButtonUp(UINT, PointF) {
  // The rubber band follows the mouse.
  if (IsEditPolygon()) m_layer->UpdateParent(nullptr);
}

void VXAnnoPolygon::OnMouseMove(UINT flags, PointF point) { VXAnnoPolygon::OnLButtonUp(flags, point); }

bool VXAnnoPolygon::DeletePointAt(unsigned int index) {
  const size_t count = m_points.size();
  const size_t keep = m_shapeType == typePolyline ? 2 : 3;
  if (count <= keep || index >= count) return false;
  if (m_shapeType != typeBezier) {
    m_points.erase(m_points.begin() + index);
    return true;
  }
  // Only anchors go, each with two control points, so that the chain still
  // reads anchor, control, control, anchor: the ones after it, or for the
  // last anchor the ones before it.
  if (index % 3 != 0) return false;
  if (index + 3 <= count) {
    m_points.erase(m_points.begin() + index, m_points.begin() + index + 3);
    return true;
  }
  if (index < 2) return false;
  m_points.erase(m_points.begin() + (index - 2), m_points.begin() + index + 1);
  return true;
}

void VXAnnoPolygon::InsertPointAt(unsigned int index, const PointF& point) {
  std::vector<PointF> inserted{point};
  if (m_shapeType == typeBezier) {
    inserted.emplace_back(point.X - PolygonControlOffset, point.Y - PolygonControlOffset);
    inserted.emplace_back(point.X + PolygonControlOffset, point.Y + PolygonControlOffset);
  }
  m_points.insert(m_points.begin() + std::min<size_t>(index, m_points.size()), inserted.begin(), inserted.end());
}

void VXAnnoPolygon::OnLButtonDblClk(UINT, PointF position) {
  if (!GetSelected() || IsEditPolygon()) return;
  PointF at;
  unsigned int index = 0;
  bool changed = false;
  if (PolyPointFromPt(position, at, index)) {
    changed = DeletePointAt(index);
  } else if (m_transformedPath->IsOutlineVisible(position, m_hitTestPen.get())) {
    const SizeF size = ImageSize();
    if (size.Width == 0 || size.Height == 0) return;
    const PointF relative(position.X / size.Width, position.Y / size.Height);
    const unsigned int segment =
        FindNearestSegment(m_points, m_shapeType == typeBezier, relative, 4 * m_hitTestPen->GetWidth());
    if (segment) {
      InsertPointAt(segment, relative);
      changed = true;
    }
  }
  if (!changed) return;
  UpdateTransform();
  // A point added or taken away is an edit to be saved like any drag.
  if (VXAnnoContainer* container = Container()) container->SetModified(true);
}

unsigned int VXAnnoPolygon::FindNearestSegment(const std::vector<PointF>& points, bool clamp, const PointF& p,
                                               float tolerance) {
  if (points.size() < 2) return 0;
  unsigned int best = 0;
  double smallest = 1000000;
  for (size_t i = 1; i < points.size(); ++i) {
    const PointF& a = points[i - 1];
    const PointF& b = points[i];
    const double abx = b.X - a.X, aby = b.Y - a.Y;
    const double apx = p.X - a.X, apy = p.Y - a.Y;
    const double bpx = p.X - b.X, bpy = p.Y - b.Y;
    const double length = PolygonLength(abx, aby);
    double distance;
    if (length == 0) {
      // Two equal points (grid snapping makes them easily): the distance to the point.
      distance = PolygonLength(apx, apy);
    } else {
      distance = std::fabs(apx * aby - apy * abx) / length;
      if (clamp) {
        if (bpx * abx + bpy * aby > 0)
          distance = PolygonLength(bpx, bpy);
        else if (apx * -abx + apy * -aby > 0)
          distance = PolygonLength(apx, apy);
      }
    }
    // On equal distances the later segment wins.
    if (distance <= smallest) {
      smallest = distance;
      best = static_cast<unsigned int>(i);
    }
  }
  return smallest <= tolerance ? best : 0;
}

void VXAnnoPolygon::DrawRubberBand(Gdiplus::Graphics* g, const Color& frame) {
  CWnd* wnd = m_layer && m_layer->Container() ? m_layer->Container()->Wnd() : nullptr;
  HWND hwnd = wnd ? wnd->GetSafeHwnd() : nullptr;
  POINT cursor{};
  if (!hwnd || !::GetCursorPos(&cursor) || !::ScreenToClient(hwnd, &cursor)) return;
  const VXAnnoContainer::SProperties& props = m_layer->Container()->Properties();
  const PointF to(static_cast<float>(cursor.x / props.Zoom + props.Origin.X),
                  static_cast<float>(cursor.y / props.Zoom + props.Origin.Y));
  const SizeF size = ImageSize();
  const PointF from(m_points.back().X * size.Width, m_points.back().Y * size.Height);
  Gdiplus::Pen pen(Color(128, frame.GetRed(), frame.GetGreen(), frame.GetBlue()), m_frameWidth);
  pen.SetDashStyle(Gdiplus::DashStyleDot);
  g->DrawLine(&pen, from, to);
}

void VXAnnoPolygon::DrawPointHandles(Gdiplus::Graphics* g) {
  const std::vector<PointF>& points = m_transformedPath->Points();
  if (m_shapeType != typeBezier) {
    for (const PointF& p : points) DrawGripper(g, p, gripperRound);
    return;
  }
  Gdiplus::Pen white(Color(220, 255, 255, 255), 1);
  white.SetDashStyle(Gdiplus::DashStyleDash);
  Gdiplus::Pen black(Color(220, 0, 0, 0), 1);
  black.SetDashStyle(Gdiplus::DashStyleDash);
  black.SetDashOffset(2);
  PointF anchor;
  for (size_t i = 0; i < points.size(); ++i) {
    if (i % 3 == 0) {
      anchor = points[i];
      DrawGripper(g, points[i], gripperRound);
      continue;
    }
    g->DrawLine(&white, anchor, points[i]);
    g->DrawLine(&black, anchor, points[i]);
    DrawGripper(g, points[i], gripperCurve);
  }
}

void VXAnnoPolygon::DrawPolygonText(Gdiplus::Graphics* g) {
  VXAnnoContainer* container = Container();
  const CString text = m_text->GetText(container);
  if (text.IsEmpty()) return;
  const Gdiplus::GraphicsState saved = g->Save();
  m_text->SetAlpha(m_alpha * (m_layer ? m_layer->GetAlpha() : 1.0f));
  RectF r = GetBoundingRect();
  const PointF centre(r.X + r.Width / 2, r.Y + r.Height / 2);
  g->TranslateTransform(centre.X, centre.Y);
  g->RotateTransform(m_angle);
  g->TranslateTransform(-centre.X, -centre.Y);
  if (m_scaleText && m_scale.Width != 0 && m_scale.Height != 0) {
    g->ScaleTransform(m_scale.Width, m_scale.Height);
    r = RectF(r.X / m_scale.Width, r.Y / m_scale.Height, r.Width / m_scale.Width, r.Height / m_scale.Height);
  }
  m_text->Draw(text, container, r, g);
  g->Restore(saved);
}

void VXAnnoPolygon::Draw(Gdiplus::Graphics* g) {
  if (!g) return;
  Gdiplus::Pen pen(WithObjectAlpha(m_frameColor), m_frameWidth);
  Gdiplus::SolidBrush brush(WithObjectAlpha(m_fillColor));
  if (m_shapeType != typePolyline) g->FillPath(&brush, m_transformedPath.get());
  g->DrawPath(&pen, m_transformedPath.get());
  if (IsEditPolygon() && !m_points.empty()) DrawRubberBand(g, m_frameColor);
  DrawPolygonText(g);
  if (GetSelected()) DrawPointHandles(g);
  DrawBoundingRect(g);
}

VXAnnoObject* VXAnnoPolygon::Clone() { return new VXAnnoPolygon(*this); }

bool VXAnnoPolygon::CopyStyle(const VXAnnoObject* other, DWORD flags) {
  const bool copied = VXAnnoShape::CopyStyle(other, flags);
  // The hit-test pen follows the frame.
  m_hitTestPen->SetColor(m_frameColor);
  m_hitTestPen->SetWidth(std::max(PolygonHitPenMinimum, m_frameWidth));
  UpdateTransform();
  return copied;
}

bool VXAnnoPolygon::Store(CRKFile* file) const {
  if (!VXAnnoShape::Store(file)) return false;
  *file << static_cast<WORD>(1) << static_cast<int>(m_shapeType) << static_cast<unsigned int>(m_frameColor.GetValue())
        << static_cast<unsigned int>(m_fillColor.GetValue()) << m_frameWidth << static_cast<int>(m_points.size());
  for (const PointF& p : m_points) *file << p.X << p.Y;
  return true;
}

bool VXAnnoPolygon::Load(CRKFile* file) {
  if (!VXAnnoShape::Load(file)) return false;
  WORD version = 0;
  int kind = 0, count = 0;
  unsigned int frame = 0, fill = 0;
  float width = 0;
  *file >> version >> kind >> frame >> fill >> width >> count;
  std::vector<PointF> points;
  if (count > 0) {
    // A damaged count fails here rather than allocating for it.
    file->RequireBytes(static_cast<ULONGLONG>(count) * 2 * sizeof(float));
    points.resize(static_cast<size_t>(count));
    for (PointF& p : points) *file >> p.X >> p.Y;
  }
  m_shapeType = static_cast<EType>(kind);
  m_frameColor = Color(frame);
  m_fillColor = Color(fill);
  m_frameWidth = width;
  m_points.swap(points);
  UpdateTransform();
  return true;
}
