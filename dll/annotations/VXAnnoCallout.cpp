/*
 * Adds an anchor and an arrow to the shape it derives from: the base handles the box, and the code
 * here handles the anchor beside it. The anchor is kept as a fraction of the image, and drawing
 * and hit testing turn it into image units through GetAbsoluteAnchorPos. A drag runs MoveBegin,
 * MoveDelta and MoveEnd in that order, with m_anchorStart as the value that moves are measured
 * from and a cancel returns to. Store and Load must keep the same field order.
 */
#include "annotations/VXAnnoCallout.h"

#include "base/RKFile.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::SizeF;

namespace {
constexpr WORD CalloutRecordVersion = 1;
}  // namespace

VXAnnoCallout::VXAnnoCallout(VXAnnoLayer* layer) : VXAnnoShape(layer) { m_classId = classCallout; }

VXAnnoCallout::VXAnnoCallout(const VXAnnoCallout& other) : VXAnnoShape(other.m_layer) { *this = other; }

VXAnnoCallout& VXAnnoCallout::operator=(const VXAnnoCallout& other) {
  if (this == &other) return *this;
  // The kind first: the shape's copy rebuilds the outline through Create.
  m_calloutType = other.m_calloutType;
  VXAnnoShape::operator=(other);
  m_anchor = other.m_anchor;
  m_anchorPenColor = other.m_anchorPenColor;
  m_anchorFillColor = other.m_anchorFillColor;
  UpdateTransform();
  return *this;
}

VXAnnoCallout::~VXAnnoCallout() = default;

// The path is emptied first, so SetType and Load can call this again without adding a second box.
bool VXAnnoCallout::Create(const CString& classData) {
  m_outlinePath->Reset();
  m_classData = classData;
  if (m_calloutType == calloutBox) {
    m_outlinePath->AddRectangle(RectF(0, 0, 100, 50));
    m_outlinePath->CloseFigure();
  }
  m_features = featureBasic | featureResize;
  UpdateTransform();
  return true;
}

void VXAnnoCallout::SetType(EType type) {
  // Set before Create, which reads it to choose the outline.
  m_calloutType = type;
  Create(m_classData);
}

void VXAnnoCallout::SetAnchorPos(const PointF& anchor) {
  m_anchor = anchor;
  UpdateTransform();
}

PointF VXAnnoCallout::GetAbsoluteAnchorPos() const {
  const SizeF size = ImageSize();
  // An anchor of (0.25, 0.5) on an 800 by 600 image gives (200, 300).
  return PointF(m_anchor.X * size.Width, m_anchor.Y * size.Height);
}

RectF VXAnnoCallout::GetAnchorRect() const {
  const SizeF grip = GripperSize();
  return RectF(m_anchor.X, m_anchor.Y, grip.Width, grip.Height);
}

RectF VXAnnoCallout::GetAbsoluteAnchorRect() const {
  const SizeF grip = GripperSize();
  const PointF p = GetAbsoluteAnchorPos();
  return RectF(p.X, p.Y, grip.Width, grip.Height);
}

RectF VXAnnoCallout::GetBoxRect() const {
  RectF b;
  m_transformedPath->GetBounds(&b);
  return b;
}

PointF VXAnnoCallout::GetBoxAnchorPoint() const {
  const RectF b = GetBoxRect();
  const SizeF grip = GripperSize();
  const PointF a = GetAbsoluteAnchorPos();
  const PointF c(a.X + grip.Width / 2, a.Y + grip.Height / 2);
  // Each axis is settled alone, from the grip's centre. For a box from x 100 to 200 and y 50 to
  // 100, a centre at (250, 75) gives x 200 and y 75, the middle of the right side. A centre at
  // (250, 120) gives the corner (200, 100).
  const float x = c.X < b.GetLeft() ? b.GetLeft() : c.X > b.GetRight() ? b.GetRight() : b.X + b.Width / 2;
  const float y = c.Y < b.GetTop() ? b.GetTop() : c.Y > b.GetBottom() ? b.GetBottom() : b.Y + b.Height / 2;
  return PointF(x, y);
}

VXAnnoObject::EHitTarget VXAnnoCallout::HitTest(const PointF& p) {
  // The shape is asked first, so it wins where it overlaps the anchor.
  const EHitTarget target = VXAnnoShapeBase::HitTest(p);
  if (target != htNone) return target;
  const SizeF grip = GripperSize();
  const PointF a = GetAbsoluteAnchorPos();
  // The target reaches one grip size beyond the grip on each side: with a grip of 10 at x 200, it
  // runs from 190 to just under 220.
  if (p.X >= a.X - grip.Width && p.X < a.X + 2 * grip.Width && p.Y >= a.Y - grip.Height && p.Y < a.Y + 2 * grip.Height)
    return htAnchor;
  return htNone;
}

bool VXAnnoCallout::MoveBegin(EHitTarget target, const PointF& point) {
  const bool begun = VXAnnoShape::MoveBegin(target, point);
  if (target == htAnchor) m_anchorStart = m_anchor;
  return begun;
}

bool VXAnnoCallout::MoveDelta(const PointF& point) {
  if (m_trackTarget != htAnchor) return VXAnnoShape::MoveDelta(point);
  const SizeF size = ImageSize();
  // The division below needs a size that is not zero.
  if (size.Width == 0 || size.Height == 0) return false;
  // Measured from the start of the drag, not from the last point, so rounding does not add up.
  // Moving 80 to the right on an image 800 wide adds 0.1.
  m_anchor = PointF(m_anchorStart.X + (point.X - m_trackStart.X) / size.Width,
                    m_anchorStart.Y + (point.Y - m_trackStart.Y) / size.Height);
  UpdateTransform();
  return true;
}

void VXAnnoCallout::MoveEnd(bool cancel) {
  m_trackMode = 0;
  // Without a cancel there is nothing to apply, as MoveDelta has already changed the position.
  if (!cancel) return;
  m_location = m_trackStartLocation;
  if (m_trackTarget == htAnchor) m_anchor = m_anchorStart;
  UpdateTransform();
}

void VXAnnoCallout::Draw(Gdiplus::Graphics* g) {
  if (!g) return;
  VXAnnoShape::Draw(g);
  const Gdiplus::SmoothingMode smoothing = g->GetSmoothingMode();
  g->SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
  const SizeF grip = GripperSize();
  const PointF a = GetAbsoluteAnchorPos();
  Gdiplus::Pen arrow(WithObjectAlpha(m_frameColor), m_frameWidth);
  arrow.SetLineCap(Gdiplus::LineCapNoAnchor, Gdiplus::LineCapArrowAnchor, Gdiplus::DashCapRound);
  g->DrawLine(&arrow, GetBoxAnchorPoint(), PointF(a.X + grip.Width / 2, a.Y + grip.Height / 2));
  if (GetSelected()) {
    // The knob reaches 4 units past the grip on each side, so a grip of 10 gives a knob 18 wide
    // around the same centre as the arrow's tip.
    const RectF knob(a.X - 4, a.Y - 4, grip.Width + 8, grip.Height + 8);
    const Gdiplus::SolidBrush fill(WithObjectAlpha(m_anchorFillColor));
    const Gdiplus::Pen outline(WithObjectAlpha(m_anchorPenColor), 2);
    g->FillEllipse(&fill, knob);
    g->DrawEllipse(&outline, knob);
  }
  // The caller's smoothing mode is put back, so later drawing on the same graphics is not
  // affected.
  g->SetSmoothingMode(smoothing);
}

VXAnnoObject* VXAnnoCallout::Clone() { return new VXAnnoCallout(*this); }

bool VXAnnoCallout::CopyStyle(const VXAnnoObject* other, DWORD flags) {
  const bool copied = VXAnnoShape::CopyStyle(other, flags);
  // Only the colours are taken from another callout; its kind and anchor are not copied.
  if (copied && other->ClassID() == classCallout) {
    if (const auto* callout = dynamic_cast<const VXAnnoCallout*>(other)) {
      m_anchorPenColor = callout->m_anchorPenColor;
      m_anchorFillColor = callout->m_anchorFillColor;
    }
  }
  return copied;
}

bool VXAnnoCallout::Store(CRKFile* file) const {
  if (!VXAnnoShape::Store(file)) return false;
  *file << CalloutRecordVersion << static_cast<int>(m_calloutType) << m_anchor.X << m_anchor.Y;
  return true;
}

bool VXAnnoCallout::Load(CRKFile* file) {
  if (!VXAnnoShape::Load(file)) return false;
  WORD version = 0;
  int kind = 0;
  *file >> version >> kind >> m_anchor.X >> m_anchor.Y;
  m_calloutType = static_cast<EType>(kind);
  // The outline depends on the kind, which is known only now, so it is built last.
  return Create(m_classData);
}
