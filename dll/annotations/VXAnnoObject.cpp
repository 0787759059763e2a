/*
 * Holds the state and default behaviour that annotation objects share: placement, hit testing,
 * dragging, drawing of handles, and the stored record. The location is kept as a fraction of the
 * image, and ImageSize, reached through the layer and its container, turns it into image units. A
 * drag runs Begin, Delta, End: Begin saves the start, each move is worked out from that start, and
 * End can restore it. HitTest and DrawBoundingRect build on the same HandleFrame and HandlePoint,
 * so a handle is hit where it is drawn. Setters that change the geometry finish with
 * UpdateTransform, which does nothing here and is the place for derived shapes to rebuild theirs.
 */
#include "annotations/VXAnnoObject.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "base/RKException.h"
#include "base/RKFile.h"
#include "win32/WinError.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::SizeF;

namespace {
// The eight handles run clockwise from the top left corner, so even indexes are corners and odd
// ones are edge middles. The index is also the numeric value of the hit target, so the order of
// these tables and of EHitTarget must change together.
constexpr float HandleFractionX[8] = {0, 0.5f, 1, 1, 1, 0.5f, 0, 0};
constexpr float HandleFractionY[8] = {0, 0, 0, 0.5f, 1, 1, 1, 0.5f};
// The handle frame lies this many image units outside the bounds, at any zoom.
constexpr float HandleFrameMargin = 8;

// Left and top edges inclusive, right and bottom exclusive.
bool AnnoObjectBoxHolds(const PointF& centre, const SizeF& half, const PointF& p) {
  return p.X >= centre.X - half.Width && p.X < centre.X + half.Width && p.Y >= centre.Y - half.Height &&
         p.Y < centre.Y + half.Height;
}
}  // namespace

VXAnnoObject::VXAnnoObject(VXAnnoLayer* layer) : m_layer(layer) { VXAnnoObject::Init(); }

// Init comes first because the assignment leaves some members alone, such as the start of a drag
// and the update hint; without it they would be undefined in the copy.
VXAnnoObject::VXAnnoObject(const VXAnnoObject& other) : m_layer(other.m_layer) {
  VXAnnoObject::Init();
  VXAnnoObject::operator=(other);
}

// The copy points to the same layer but is not entered in its object list. It also takes over the
// id and the state bits, so a copy of a selected object counts as selected until its state is
// changed.
VXAnnoObject& VXAnnoObject::operator=(const VXAnnoObject& other) {
  if (this == &other) return *this;
  m_id = other.m_id;
  m_classId = other.m_classId;
  m_classData = other.m_classData;
  m_tag = other.m_tag;
  m_layer = other.m_layer;
  m_visible = other.m_visible;
  m_state = other.m_state;
  m_features = other.m_features;
  m_location = other.m_location;
  m_scale = other.m_scale;
  m_angle = other.m_angle;
  m_alpha = other.m_alpha;
  m_trackMode = other.m_trackMode;
  return *this;
}

VXAnnoObject::~VXAnnoObject() = default;

// Leaves m_layer alone, so the layer that the constructor was given survives.
void VXAnnoObject::Init() {
  m_id = 0;
  m_classId = classObject;
  m_classData.Empty();
  m_tag.Empty();
  m_description.Empty();
  m_visible = true;
  m_features = 0;
  m_state = 0;
  m_location = PointF(0, 0);
  m_scale = SizeF(1, 1);
  m_angle = 0;
  m_alpha = 1;
  m_trackMode = 0;
  m_trackStart = PointF(0, 0);
  m_trackTarget = htNone;
  m_trackStartLocation = PointF(0, 0);
  m_updateHint = 0;
  m_loadLayerName.Empty();
}

// Makes a plain base object that remembers the class id and class data it was asked for. Load
// keeps that pair too, so Store writes it out again unchanged. The caller owns the result.
VXAnnoObject* VXAnnoObject::CreateInstance(VXAnnoLayer* layer, EClassID id, const CString& classData) {
  auto* object = new VXAnnoObject(layer);
  object->m_classId = id;
  object->m_classData = classData;
  return object;
}

void VXAnnoObject::SetAlpha(float alpha) { m_alpha = std::clamp(alpha, 0.0f, 1.0f); }
void VXAnnoObject::SetState(DWORD state) { m_state = state; }
PointF VXAnnoObject::GetLocation() const { return m_location; }

void VXAnnoObject::SetLocation(const PointF& location) {
  // Also catches NaN: it compares false both ways and becomes 0.
  m_location.X = location.X >= 0 ? std::min(location.X, 1.0f) : 0.0f;
  // Held to the image: a location of (1.3, -0.2) becomes (1, 0).
  m_location.Y = location.Y >= 0 ? std::min(location.Y, 1.0f) : 0.0f;
  UpdateTransform();
}

CString VXAnnoObject::GetTag() const { return m_tag; }
void VXAnnoObject::SetTag(const CString& tag) { m_tag = tag; }
CString VXAnnoObject::GetDescription() const { return m_description; }
void VXAnnoObject::SetDescription(const CString& description) { m_description = description; }

// An object without a layer or container gets a zero size. Callers that divide by the size must
// test for it, as MoveDelta does.
SizeF VXAnnoObject::ImageSize() const {
  if (!m_layer || !m_layer->Container()) return SizeF(0, 0);
  return m_layer->Container()->Properties().ImageSize;
}

PointF VXAnnoObject::GetAbsoluteLocation() const {
  const SizeF size = ImageSize();
  return PointF(size.Width * m_location.X, size.Height * m_location.Y);
}

SizeF VXAnnoObject::GetScale() const { return m_scale; }
void VXAnnoObject::SetScale(SizeF scale) {
  m_scale = scale;
  UpdateTransform();
}
float VXAnnoObject::GetAngle() const { return m_angle; }
void VXAnnoObject::SetAngle(float angle) {
  m_angle = angle;
  UpdateTransform();
}

RectF VXAnnoObject::GetBoundingRect() const { return RectF(m_location.X, m_location.Y, 0, 0); }
RectF VXAnnoObject::GetAbsoluteBoundingRect() const {
  const PointF p = GetAbsoluteLocation();
  return RectF(p.X, p.Y, 0, 0);
}

// For a rectangle at (10, 20) of 100 by 40, index 3, the middle of the right edge, gives (110,
// 40). The index is not checked and must lie in 0 to 7.
PointF VXAnnoObject::HandlePoint(const RectF& rect, int index) {
  return PointF(HandleFractionX[index] * rect.Width + rect.X, HandleFractionY[index] * rect.Height + rect.Y);
}

// A target that is not one of the eight handles gives the centre. The result is in the units of
// GetBoundingRect, here fractions of the image, and lies on the bounds themselves rather than on
// the handle frame.
PointF VXAnnoObject::GetBoundingRectPoint(EHitTarget target) const {
  const int index = static_cast<int>(target);
  return index >= 0 && index < 8 ? HandlePoint(GetBoundingRect(), index) : GetBoundingRectCenter();
}

PointF VXAnnoObject::GetBoundingRectCenter() const {
  const RectF r = GetBoundingRect();
  return PointF(r.X + r.Width / 2, r.Y + r.Height / 2);
}

SizeF VXAnnoObject::GripperSize() const {
  if (m_layer) return m_layer->GetGripperSize();
  return SizeF(8, 8);
}

RectF VXAnnoObject::HandleFrame() const {
  const RectF r = GetAbsoluteBoundingRect();
  return RectF(r.X - HandleFrameMargin, r.Y - HandleFrameMargin, r.Width + 2 * HandleFrameMargin,
               r.Height + 2 * HandleFrameMargin);
}

// Only handles and the rotate knob are tested here; a point inside the shape also gives htNone, so
// a derived class has to add that test itself. Handles come before the knob, and where their boxes
// overlap the lowest index wins. That matters for tiny objects: with zero-sized bounds the frame
// is only 16 units wide.
VXAnnoObject::EHitTarget VXAnnoObject::HitTest(const PointF& point) {
  const RectF r = GetAbsoluteBoundingRect();
  const SizeF grip = GripperSize();
  const RectF f = HandleFrame();
  const bool keepAspect = (m_features & featureKeepAspect) != 0;
  // A handle centre lies one margin outside the bounds and its box reaches one grip further, so
  // this is the outer limit of all eight boxes. With a grip of 8 and a left edge at 100, nothing
  // left of 84 can hit, and the loop is skipped.
  const float reachX = grip.Width + HandleFrameMargin, reachY = grip.Height + HandleFrameMargin;
  const bool nearFrame = point.X >= r.X - reachX && point.X < r.X + r.Width + reachX && point.Y >= r.Y - reachY &&
                         point.Y < r.Y + r.Height + reachY;
  if (nearFrame && (m_features & (featureResize | featureKeepAspect))) {
    for (int i = 0; i < 8; ++i) {
      // Dragging the middle of an edge would change one side only, so objects that keep their
      // aspect offer just the corners.
      if (keepAspect && (i & 1)) continue;
      // The grip size is passed as half the box, so the sensitive area is twice as wide and high
      // as the gripper that DrawGripper paints.
      if (AnnoObjectBoxHolds(HandlePoint(f, i), grip, point)) return static_cast<EHitTarget>(i);
    }
  }
  if (m_features & featureRotate) {
    // Must match the knob position in DrawGripper: three grip heights below the middle of the
    // frame's bottom edge. With a grip of 8 and a frame bottom at 158, the knob's centre is at
    // 182.
    const PointF knob(f.X + f.Width / 2, f.Y + f.Height + 3 * grip.Height);
    if (AnnoObjectBoxHolds(knob, grip, point)) return htRotate;
  }
  return htNone;
}

void VXAnnoObject::Draw(Gdiplus::Graphics*) {}

bool VXAnnoObject::MoveBegin(EHitTarget target, const PointF& point) {
  m_trackMode = 1;
  m_trackTarget = target;
  m_trackStart = point;
  m_trackStartLocation = m_location;
  return true;
}

// The offset is always taken from the press point and added to the saved location, so rounding and
// clamping do not build up over many moves. In an image of 1000 by 500, going from (100, 100) to
// (150, 125) shifts the location by (0.05, 0.05). The result says whether the object is away from
// its start, not whether this call moved it.
bool VXAnnoObject::MoveDelta(const PointF& point) {
  const SizeF size = ImageSize();
  if (size.Width == 0 || size.Height == 0) return false;
  const PointF d((point.X - m_trackStart.X) / size.Width, (point.Y - m_trackStart.Y) / size.Height);
  SetLocation(PointF(m_trackStartLocation.X + d.X, m_trackStartLocation.Y + d.Y));
  return !m_location.Equals(m_trackStartLocation);
}

void VXAnnoObject::MoveEnd(bool cancel) {
  m_trackMode = 0;
  if (cancel) SetLocation(m_trackStartLocation);
}

// A false result makes the layer stop tracking the object, so no ResizeDelta or ResizeEnd follows.
bool VXAnnoObject::ResizeBegin(EHitTarget target, const PointF& point) {
  m_trackMode = 2;
  m_trackTarget = target;
  m_trackStart = point;
  return (m_features & (featureResize | featureKeepAspect)) != 0;
}
// The base has no size to change; reporting no change keeps the layer from marking the container
// as modified.
bool VXAnnoObject::ResizeDelta(const PointF&) { return false; }
void VXAnnoObject::ResizeEnd(bool) { m_trackMode = 0; }

bool VXAnnoObject::RotateBegin(EHitTarget target, const PointF& point) {
  m_trackMode = 3;
  m_trackTarget = target;
  m_trackStart = point;
  return true;
}
bool VXAnnoObject::RotateDelta(const PointF&) { return false; }
void VXAnnoObject::RotateEnd(bool) { m_trackMode = 0; }

void VXAnnoObject::DrawGripper(Gdiplus::Graphics* g, const PointF& p, EGripperType type) {
  if (!m_layer) return;
  const SizeF grip = GripperSize();
  const RectF box(p.X - grip.Width / 2, p.Y - grip.Height / 2, grip.Width, grip.Height);
  // Each outline is drawn twice, in the layer's pen and then in a black copy whose dash pattern is
  // shifted by two pen widths. With a dashed pen both colours then show, which keeps the outline
  // visible on light and dark images. The copy is owned here, and the layer's own pen stays
  // unchanged.
  auto blackCopy = [](const Gdiplus::Pen* pen) {
    std::unique_ptr<Gdiplus::Pen> copy(pen->Clone());
    copy->SetColor(Gdiplus::Color(255, 0, 0, 0));
    copy->SetDashOffset(2);
    return copy;
  };
  switch (type) {
    case gripperResize:
    case gripperCurve: {
      const bool curve = type == gripperCurve;
      const Gdiplus::Pen* pen = curve ? m_layer->GetCurveGripperPen() : m_layer->GetGripperPen();
      g->FillRectangle(curve ? m_layer->GetCurveGripperBrush() : m_layer->GetGripperBrush(), box);
      g->DrawRectangle(pen, box);
      g->DrawRectangle(blackCopy(pen).get(), box);
      break;
    }
    case gripperRound: {
      const Gdiplus::Pen* pen = m_layer->GetGripperPen();
      g->FillEllipse(m_layer->GetGripperBrush(), box);
      g->DrawEllipse(pen, box);
      g->DrawEllipse(blackCopy(pen).get(), box);
      break;
    }
    case gripperRotate: {
      const Gdiplus::Pen* pen = m_layer->GetRotateGripperPen();
      // The given point is where the stem begins on the frame; the knob hangs below it.
      const float knobY = p.Y + 3 * grip.Height;
      auto black = blackCopy(pen);
      g->DrawLine(pen, p.X, p.Y, p.X, knobY);
      g->DrawLine(black.get(), p.X, p.Y, p.X, knobY);
      const RectF knob(p.X - grip.Width / 2, knobY - grip.Height / 2, grip.Width, grip.Height);
      // Filled after the stem is drawn, so that the knob covers the stem's end.
      g->FillEllipse(m_layer->GetRotateGripperBrush(), knob);
      black->SetDashStyle(Gdiplus::DashStyleSolid);
      g->DrawEllipse(black.get(), knob);
      break;
    }
  }
}

void VXAnnoObject::DrawBoundingRect(Gdiplus::Graphics* g) {
  if (!(m_state & stateSelected) || !m_layer || !g) return;
  const RectF f = HandleFrame();
  // The caller's smoothing mode is saved and put back at the end, so whatever is drawn next is not
  // affected.
  const Gdiplus::SmoothingMode smoothing = g->GetSmoothingMode();
  g->SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);
  const Gdiplus::Pen* pen = m_layer->GetBoundingRectPen(this);
  g->DrawRectangle(pen, f);
  std::unique_ptr<Gdiplus::Pen> black(pen->Clone());
  black->SetColor(Gdiplus::Color(255, 0, 0, 0));
  black->SetDashOffset(2);
  g->DrawRectangle(black.get(), f);
  if (m_features & (featureResize | featureKeepAspect)) {
    const bool keepAspect = (m_features & featureKeepAspect) != 0;
    for (int i = 0; i < 8; ++i) {
      if (keepAspect && (i & 1)) continue;
      DrawGripper(g, HandlePoint(f, i), gripperResize);
    }
  }
  // Passes the middle of the bottom edge, the same starting point from which HitTest finds the
  // knob.
  if (m_features & featureRotate) DrawGripper(g, PointF(f.X + f.Width / 2, f.Y + f.Height), gripperRotate);
  g->SetSmoothingMode(smoothing);
}

void VXAnnoObject::OnLButtonDown(UINT, PointF) {}
void VXAnnoObject::OnLButtonUp(UINT, PointF) {}
void VXAnnoObject::OnLButtonDblClk(UINT, PointF) {}
void VXAnnoObject::OnMouseMove(UINT, PointF) {}
void VXAnnoObject::OnContainerPropertiesChanged() {}
// Makes a base object only, so a derived class must override this or its own data is lost in the
// copy. The caller owns the result.
VXAnnoObject* VXAnnoObject::Clone() { return new VXAnnoObject(*this); }
bool VXAnnoObject::CopyStyle(const VXAnnoObject*, DWORD) { return true; }
void VXAnnoObject::UpdateTransform() {}

// The order and types of the fields must match Load exactly, since the record has no field names
// or lengths. The leading number is the record version; the layer's name at the end is the part
// that Load expects only from version 2 on.
bool VXAnnoObject::Store(CRKFile* file) const {
  *file << static_cast<WORD>(2) << m_id << static_cast<int>(m_classId) << m_classData << m_tag << m_description
        << m_visible << m_location.X << m_location.Y << m_scale.Width << m_scale.Height << m_angle << m_alpha;
  *file << (m_layer ? m_layer->Name() : CString());
  return true;
}

// The members are overwritten while reading, so after an exception the object may hold part of the
// new record. The layer pointer is not touched; the stored layer name is only kept in
// m_loadLayerName.
bool VXAnnoObject::Load(CRKFile* file) {
  m_updateHint = 0;
  WORD version = 0;
  // The pair the object was made from stays: it chose the class that reads
  // the rest of this record, and a stored copy names it again. The record's
  // own copy of the pair is read past.
  int recordClassId = 0;
  CString recordClassData;
  *file >> version >> m_id >> recordClassId >> recordClassData >> m_tag >> m_description >> m_visible >>
      m_location.X >> m_location.Y >> m_scale.Width >> m_scale.Height >> m_angle >> m_alpha;
  // No object was ever placed by numbers that are none; an alpha outside
  // [0, 1] is held to it, as SetAlpha holds it.
  const float placement[] = {m_location.X, m_location.Y, m_scale.Width, m_scale.Height, m_angle, m_alpha};
  // Has to come before the clamp, which would pass a NaN through and quietly turn an infinite
  // alpha into 0 or 1.
  if (!std::all_of(std::begin(placement), std::end(placement), [](float v) { return std::isfinite(v); }))
    RKTHROW(RKERR_FILE_READ, ERROR_INVALID_DATA);
  m_alpha = std::clamp(m_alpha, 0.0f, 1.0f);
  if (version >= 2)
    *file >> m_loadLayerName;
  else
    m_loadLayerName.Empty();
  return true;
}

void VXAnnoObject::Transform(std::vector<PointF>& points, const Gdiplus::Matrix* matrix) {
  if (!points.empty()) matrix->TransformPoints(points.data(), static_cast<INT>(points.size()));
}

// An index past the end is ignored.
void VXAnnoObject::TransformPoint(std::vector<PointF>& points, size_t index, const Gdiplus::Matrix* matrix) {
  if (index < points.size()) matrix->TransformPoints(&points[index], 1);
}

void VXAnnoObject::GetPoints(const Gdiplus::GraphicsPath* path, std::vector<PointF>& points) {
  points = path->Points();
}

// The array is a new copy that the caller must free with delete[]. An empty list gives null and a
// count of 0.
void VXAnnoObject::ExtractPoints(const std::vector<PointF>& points, PointF*& array, int& count) {
  array = nullptr;
  count = 0;
  if (points.empty()) return;
  count = static_cast<int>(points.size());
  array = new PointF[points.size()];
  std::copy(points.begin(), points.end(), array);
}

void VXAnnoObject::SetLines(const std::vector<PointF>& points, Gdiplus::GraphicsPath* path) {
  if (!points.empty()) path->AddLines(points.data(), static_cast<INT>(points.size()));
}
void VXAnnoObject::SetPolyon(const std::vector<PointF>& points, Gdiplus::GraphicsPath* path) {
  if (!points.empty()) path->AddPolygon(points.data(), static_cast<INT>(points.size()));
}
// GDI+ expects one starting point and then three points for each curve, so 4, 7 or 10 points make
// one, two or three joined curves.
void VXAnnoObject::SetBeziers(const std::vector<PointF>& points, Gdiplus::GraphicsPath* path) {
  if (!points.empty()) path->AddBeziers(points.data(), static_cast<INT>(points.size()));
}
