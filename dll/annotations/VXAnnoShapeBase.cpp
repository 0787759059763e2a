/*
 * Gives path-drawn objects their shared geometry: placement, hit testing, and resizing and
 * rotating by dragging. The outline stays unscaled while the transformed path is rebuilt from it
 * through the virtual UpdateTransform after each change. A drag runs as Begin, Delta and End:
 * Begin records the start values and a pivot, Delta computes from those start values, and End puts
 * them back on cancel. The text block is drawn over the same placement, and its record is stored
 * inside the shape-base block.
 */
#include "annotations/VXAnnoShapeBase.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "base/RKFile.h"
#include "gui/VXGUIKeyboard.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::SizeF;

namespace {
// A factor below this would invert or collapse the shape.
constexpr double ShapeBaseSmallestFactor = 0.01;

// The ratio of the pointer's present distance from the centre to its distance at the start. With
// half 50, a distance of 100 gives 2, and one of -20, past the centre, is held at 0.01. A zero
// half, as on a box without extent, gives 1 instead of a division by zero.
double ShapeBaseFactor(double distance, double half) {
  const double factor = half != 0 ? distance / half : 1.0;
  return std::max(factor, ShapeBaseSmallestFactor);
}
}  // namespace

VXAnnoShapeBase::VXAnnoShapeBase(VXAnnoLayer* layer) : VXAnnoObject(layer) { VXAnnoShapeBase::Init(); }

// Init comes first because it resets m_classId and m_scale, among others; run later it would wipe
// what VXAnnoObject's assignment put there. Create is virtual and needs the class data already in
// place. Its answer is not checked, so an object whose class data is unknown still copies, with an
// empty outline.
VXAnnoShapeBase& VXAnnoShapeBase::operator=(const VXAnnoShapeBase& other) {
  if (this == &other) return *this;
  Init();
  VXAnnoObject::operator=(other);
  m_scaleText = other.m_scaleText;
  Create(m_classData);
  m_text->Clone(*other.m_text);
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
  // An existing text object is kept, so a pointer obtained from Text() survives an assignment.
  if (!m_text) m_text = std::make_unique<VXAnnoText>();
}

void VXAnnoShapeBase::SetAlpha(float alpha) {
  VXAnnoObject::SetAlpha(alpha);
  m_text->SetAlpha(alpha);
}

VXAnnoContainer* VXAnnoShapeBase::Container() const { return m_layer ? m_layer->Container() : nullptr; }

// Each step is appended, so they act on a point in the order written: scale, centre of the box to
// the origin, rotate, back, then to the location. Rotating before the scaling would shear a shape
// whose two scale factors differ.
void VXAnnoShapeBase::PlacementMatrix(Gdiplus::Matrix& m, const PointF& location, float w, float h,
                                      const SizeF& scale, float angle) {
  const float halfW = scale.Width * w / 2, halfH = scale.Height * h / 2;
  m.Reset();
  m.Scale(scale.Width, scale.Height, Gdiplus::MatrixOrderAppend);
  m.Translate(-halfW, -halfH, Gdiplus::MatrixOrderAppend);
  m.Rotate(angle, Gdiplus::MatrixOrderAppend);
  m.Translate(halfW, halfH, Gdiplus::MatrixOrderAppend);
  m.Translate(location.X - halfW, location.Y - halfH, Gdiplus::MatrixOrderAppend);
}

void VXAnnoShapeBase::DrawTextBlock(Gdiplus::Graphics* g, float w, float h, const SizeF& scale) {
  VXAnnoContainer* container = Container();
  if (m_text->GetText(container).IsEmpty()) return;
  const Gdiplus::GraphicsState saved = g->Save();
  // Replaces the text's alpha before each drawing, so the layer's present alpha counts as well.
  m_text->SetAlpha(m_alpha * (m_layer ? m_layer->GetAlpha() : 1.0f));
  const PointF l = GetAbsoluteLocation();
  const float scaledW = scale.Width * w, scaledH = scale.Height * h;
  // These calls prepend, so a point meets them in reverse: centre to the origin, rotation, then
  // placement. That matches PlacementMatrix and keeps the text aligned with the shape.
  g->TranslateTransform(l.X - scaledW / 2, l.Y - scaledH / 2);
  g->TranslateTransform(scaledW / 2, scaledH / 2);
  g->RotateTransform(m_angle);
  g->TranslateTransform(-scaledW / 2, -scaledH / 2);
  // For a 100 x 75 outline at scale 2, scaled text is laid out in 100 x 75 and magnified twofold;
  // otherwise it is laid out in 200 x 150 at its own font size.
  if (m_scaleText) {
    g->ScaleTransform(scale.Width, scale.Height);
    m_text->Draw(container, Gdiplus::RectF(0, 0, w, h), g);
  } else {
    m_text->Draw(container, Gdiplus::RectF(0, 0, scaledW, scaledH), g);
  }
  g->Restore(saved);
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

// Tracking values are set even when the answer is false, but the start scale and location are not;
// ResizeEnd(true) relies on those, so it belongs after a successful begin.
bool VXAnnoShapeBase::ResizeBegin(EHitTarget target, const PointF& point) {
  m_trackMode = 2;
  m_trackTarget = target;
  m_trackStart = point;
  if (!(m_features & (featureResize | featureKeepAspect))) return false;
  m_startScale = m_scale;
  const int index = static_cast<int>(target);
  // The exclusive-or pairs handle numbers four apart, such as 1 with 5 and 6 with 2. ResizeDelta
  // takes the midpoint between this pivot and the starting point as the centre.
  m_pivot = index >= 0 && index < 8 ? HandlePoint(GetBoundingRect(), index ^ 4) : GetBoundingRectCenter();
  m_startLocation = m_location;
  return true;
}

// The location is left alone, so the shape grows on both sides of its centre. With the pivot at x
// 0 and the start at 100, hx is 50; a pointer at 150 is 100 from the centre and doubles the width.
// The answer tells whether the scale changed.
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
      // The smaller factor wins: 1.5 and 1.2 become 1.2 for both axes.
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
  // Multiplies the start scale, not the current one, or every mouse move would compound the last.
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
  // The gap between the pointer's direction and the object's angle, so the object does not jump
  // when the drag starts. A pointer at 90 degrees with the object at 30 gives 60; moved to 120, it
  // turns the object to 60.
  m_rotateOffset = static_cast<float>(std::atan2(s.Y - m_pivot.Y, s.X - m_pivot.X) * 180 / std::numbers::pi - m_angle);
  return true;
}

float VXAnnoShapeBase::SnapAngle(double a) {
  // Whole turns at once (the snap repeats every 360 degrees): no angle, however
  // large, makes this loop or overflow an integer.
  if (!std::isfinite(a)) return 0;
  a = std::fmod(a, 360.0);
  if (a <= -180) a += 360;
  // Adding 360 keeps the sum positive, so truncation rounds down, and the other 7.5 makes that
  // rounding to the nearest step: 50 becomes 405, then 45 below.
  double i = std::trunc((a + 367.5) / 15) * 15;
  // The 181 keeps 180 itself from turning into -180: 540 comes down to 180, while 555 becomes
  // -165.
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

// For example, an alpha byte of 200 with object and layer both at 0.5 gives 50.
Gdiplus::Color VXAnnoShapeBase::WithObjectAlpha(const Gdiplus::Color& color) const {
  const float alpha = m_alpha * (m_layer ? m_layer->GetAlpha() : 1.0f);
  const float a = color.GetA() * alpha;
  return Gdiplus::Color(static_cast<BYTE>(a > 0 ? (a < 255 ? a : 255) : 0), color.GetR(), color.GetG(),
                        color.GetB());
}

bool VXAnnoShapeBase::StoreShapeBase(CRKFile* file) const {
  *file << static_cast<WORD>(1) << m_scaleText;
  return m_text->Store(file);
}

bool VXAnnoShapeBase::LoadShapeBase(CRKFile* file) {
  WORD version = 0;
  *file >> version >> m_scaleText;
  const bool loaded = m_text->Load(file);
  // Virtual, so each kind places its outline its own way; it runs even when the text record failed
  // to load.
  UpdateTransform();
  return loaded;
}
