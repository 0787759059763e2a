#include "annotations/VXAnnoShapeBase.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/RKFile.h"
#include "gui/VXGUIKeyboard.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::SizeF;

namespace {
// A factor below this would invert or collapse the shape.
constexpr double ShapeBaseSmallestFactor = 0.01;

double ShapeBaseFactor(double distance, double half) {
  const double factor = half != 0 ? distance / half : 1.0;
  return std::max(factor, ShapeBaseSmallestFactor);
}
}  // namespace

VXAnnoShapeBase::VXAnnoShapeBase(VXAnnoLayer* layer) : VXAnnoObject(layer) { VXAnnoShapeBase::Init(); }

VXAnnoShapeBase& VXAnnoShapeBase::operator=(const VXAnnoShapeBase& other) {
  if (this == &other) return *this;
  Init();
  VXAnnoObject::operator=(other);
  m_scaleText = other.m_scaleText;
  Create(m_classData);
  UpdateTransform();
  return *this;
}

VXAnnoShapeBase::~VXAnnoShapeBase() = default;

void VXAnnoShapeBase::Init() {
  m_classId = classNone;
  m_outlinePath = std::make_unique<Gdiplus::GraphicsPath>(Gdiplus::FillModeAlternate);
  m_transformedPath = std::make_unique<Gdiplus::GraphicsPath>(Gdiplus::FillModeAlternate);
  m_scale = SizeF(1, 1);
  m_scaleText = false;
}

void VXAnnoShapeBase::UpdateTransform() {
  m_transformedPath.reset(m_outlinePath->Clone());
  Gdiplus::Matrix scale;
  scale.Scale(m_scale.Width, m_scale.Height);
  m_transformedPath->Transform(&scale);
}

RectF VXAnnoShapeBase::GetBoundingRect() const {
  RectF bounds;
  m_transformedPath->GetBounds(&bounds);
  return bounds;
}

RectF VXAnnoShapeBase::GetAbsoluteBoundingRect() const { return GetBoundingRect(); }

VXAnnoObject::EHitTarget VXAnnoShapeBase::HitTest(const PointF& point) {
  const EHitTarget target = VXAnnoObject::HitTest(point);
  if (target != htNone) return target;
  return m_transformedPath->IsVisible(point) ? htInside : htNone;
}

bool VXAnnoShapeBase::ResizeBegin(EHitTarget target, const PointF& point) {
  m_trackMode = 2;
  m_trackTarget = target;
  m_trackStart = point;
  if (!(m_features & (featureResize | featureKeepAspect))) return false;
  m_startScale = m_scale;
  const int index = static_cast<int>(target);
  m_pivot = index >= 0 && index < 8 ? HandlePoint(GetBoundingRect(), index ^ 4) : GetBoundingRectCenter();
  m_startLocation = m_location;
  return true;
}

bool VXAnnoShapeBase::ResizeDelta(const PointF& p) {
  const double hx = (static_cast<double>(m_trackStart.X) - m_pivot.X) / 2;
  const double hy = (static_cast<double>(m_trackStart.Y) - m_pivot.Y) / 2;
  const double dx = (static_cast<double>(p.X) - m_pivot.X) - hx;
  const double dy = (static_cast<double>(p.Y) - m_pivot.Y) - hy;
  const bool shift = VXGUIKeyboard::SHIFTPressed();
  double sx = 1, sy = 1;
  switch (m_trackTarget) {
    case htTopLeft:
    case htTopRight:
    case htBottomRight:
    case htBottomLeft:
      sx = ShapeBaseFactor(dx, hx);
      sy = ShapeBaseFactor(dy, hy);
      if (shift || (m_features & featureKeepAspect)) sx = sy = std::min(sx, sy);
      break;
    case htTop:
    case htBottom:
      sy = ShapeBaseFactor(dy, hy);
      sx = shift ? sy : 1;
      break;
    case htRight:
    case htLeft:
      sx = ShapeBaseFactor(dx, hx);
      sy = shift ? sx : 1;
      break;
    default:
      return false;
  }
  const SizeF before = m_scale;
  m_scale = SizeF(static_cast<float>(m_startScale.Width * sx), static_cast<float>(m_startScale.Height * sy));
  UpdateTransform();
  return !m_scale.Equals(before);
}

void VXAnnoShapeBase::ResizeEnd(bool cancel) {
  m_trackMode = 0;
  if (!cancel) return;
  m_scale = m_startScale;
  m_location = m_startLocation;
  UpdateTransform();
}

bool VXAnnoShapeBase::RotateBegin(EHitTarget target, const PointF& s) {
  m_trackMode = 3;
  m_trackTarget = target;
  m_trackStart = s;
  m_startAngle = m_angle;
  const int index = static_cast<int>(target);
  m_pivot = VXGUIKeyboard::ALTPressed() && index >= 0 && index < 8 ? HandlePoint(GetBoundingRect(), index ^ 4)
                                                                    : GetBoundingRectCenter();
  m_rotateOffset = static_cast<float>(std::atan2(s.Y - m_pivot.Y, s.X - m_pivot.X) * 180 / std::numbers::pi - m_angle);
  return true;
}

float VXAnnoShapeBase::SnapAngle(double a) {
  // Whole turns at once (the snap repeats every 360 degrees): no angle, however
  // large, makes this loop or overflow an integer.
  if (!std::isfinite(a)) return 0;
  a = std::fmod(a, 360.0);
  if (a <= -180) a += 360;
  double i = std::trunc((a + 367.5) / 15) * 15;
  if (i > 180) i -= 360 * (1 + std::floor((i - 181) / 360));
  return static_cast<float>(i);
}

bool VXAnnoShapeBase::RotateDelta(const PointF& p) {
  double a = std::atan2(p.Y - m_pivot.Y, p.X - m_pivot.X) * 180 / std::numbers::pi - m_rotateOffset;
  if (VXGUIKeyboard::SHIFTPressed()) {
    // Unbounded above; angles of -180 and below are lifted by whole turns.
    if (a <= -180 && std::isfinite(a)) a += 360 * (std::floor((-180 - a) / 360) + 1);
    if (a <= -180 && std::isfinite(a)) a = std::fmod(a, 360.0) + 360;  // past a double's precision
  } else {
    a = SnapAngle(a);
  }
  const float before = m_angle;
  m_angle = static_cast<float>(a);
  UpdateTransform();
  return m_angle != before;
}

void VXAnnoShapeBase::RotateEnd(bool cancel) {
  m_trackMode = 0;
  if (!cancel) return;
  m_angle = m_startAngle;
  UpdateTransform();
}

void VXAnnoShapeBase::OnContainerPropertiesChanged() { UpdateTransform(); }

VXAnnoObject* VXAnnoShapeBase::Clone() { return nullptr; }

bool VXAnnoShapeBase::StoreShapeBase(CRKFile* file) const {
  *file << static_cast<WORD>(1) << m_scaleText;
  return true;
}

bool VXAnnoShapeBase::LoadShapeBase(CRKFile* file) {
  WORD version = 0;
  *file >> version >> m_scaleText;
  UpdateTransform();
  return true;
}
