/*
 * Builds, draws, copies and stores five shapes made from graphics paths. Create turns class data
 * into an outline at the origin and a set of allowed handles; UpdateTransform places a copy of
 * that outline by location, scale and angle, and Draw paints the placed copy. A change to the
 * outline or to a placement value must be followed by UpdateTransform, or drawing and hit testing
 * keep the old geometry. Store and Load go through the object, shape-base and shape blocks in the
 * same order.
 */
#include "annotations/VXAnnoShape.h"

#include <algorithm>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "base/RKFile.h"

using Gdiplus::Color;
using Gdiplus::PointF;
using Gdiplus::RectF;

namespace {
constexpr WORD ShapeRecordVersion = 1;
constexpr DWORD ShapeKeepAspectFeatures =
    VXAnnoObject::featureBasic | VXAnnoObject::featureKeepAspect | VXAnnoObject::featureRotate;
constexpr DWORD ShapeResizeFeatures =
    VXAnnoObject::featureBasic | VXAnnoObject::featureResize | VXAnnoObject::featureRotate;
}  // namespace

VXAnnoShape::VXAnnoShape(VXAnnoLayer* layer) : VXAnnoShapeBase(layer) { m_classId = classShape; }

VXAnnoShape::VXAnnoShape(const VXAnnoShape& other) : VXAnnoShapeBase(other.m_layer) { *this = other; }

// The base assignment runs Create, which sets m_shapeType from the class data or to typeNone when
// the lookup fails. The type is copied after it, so the copy ends with the source's type either
// way.
VXAnnoShape& VXAnnoShape::operator=(const VXAnnoShape& other) {
  if (this == &other) return *this;
  VXAnnoShapeBase::operator=(other);
  CopyShapeStyle(other);
  m_shapeType = other.m_shapeType;
  UpdateTransform();
  return *this;
}

VXAnnoShape::~VXAnnoShape() = default;

// The class data is kept even when the lookup fails, which leaves typeNone and an empty outline.
// Outlines start at (0, 0) because PlacementMatrix knows only their width and height.
bool VXAnnoShape::Create(const CString& classData) {
  m_outlinePath->Reset();
  m_classData = classData;
  m_shapeType = typeNone;
  const auto& kinds = VXAnnoContainer::BuiltInKinds();
  const auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return classData == k.classData; });
  if (kind == kinds.end() || kind->type == typeNone) return false;
  m_shapeType = static_cast<EType>(kind->type);
  switch (m_shapeType) {
    case typeSquare:
      m_outlinePath->AddRectangle(RectF(0, 0, 100, 100));
      m_features = ShapeKeepAspectFeatures;
      break;
    case typeRectangle:
      m_outlinePath->AddRectangle(RectF(0, 0, 100, 75));
      m_features = ShapeResizeFeatures;
      break;
    case typeCircle:
      m_outlinePath->AddEllipse(RectF(0, 0, 100, 100));
      m_features = ShapeKeepAspectFeatures;
      break;
    case typeEllipse:
      m_outlinePath->AddEllipse(RectF(0, 0, 100, 75));
      m_features = ShapeResizeFeatures;
      break;
    case typeTriangle: {
      const PointF corners[] = {PointF(0, 0), PointF(100, 0), PointF(50, 100), PointF(0, 0)};
      m_outlinePath->AddPolygon(corners, 4);
      m_features = ShapeResizeFeatures;
      break;
    }
    default:
      break;
  }
  if (m_outlinePath->GetPointCount() > 0) m_outlinePath->CloseFigure();
  UpdateTransform();
  return true;
}

void VXAnnoShape::SetFrameColor(const Color& color) { m_frameColor = color; }
void VXAnnoShape::SetFillColor(const Color& color) { m_fillColor = color; }
void VXAnnoShape::SetFrameWidth(const float& width) {
  m_frameWidth = width;
  UpdateTransform();
}

// Works from the untouched outline each time, so repeated calls do not add up. A 100 x 75
// rectangle at scale 2 and location (300, 200), unrotated, covers x 200 to 400 and y 125 to 275.
void VXAnnoShape::UpdateTransform() {
  RectF b;
  m_outlinePath->GetBounds(&b);
  Gdiplus::Matrix m;
  PlacementMatrix(m, GetAbsoluteLocation(), b.Width, b.Height, m_scale, m_angle);
  m_transformedPath.reset(m_outlinePath->Clone());
  m_transformedPath->Transform(&m);
}

void VXAnnoShape::Draw(Gdiplus::Graphics* g) {
  if (!g) return;
  const Gdiplus::SolidBrush fill(WithObjectAlpha(m_fillColor));
  g->FillPath(&fill, m_transformedPath.get());
  // The path is already scaled, so the pen keeps m_frameWidth whatever m_scale is.
  const Gdiplus::Pen frame(WithObjectAlpha(m_frameColor), m_frameWidth);
  g->DrawPath(&frame, m_transformedPath.get());
  RectF b;
  m_outlinePath->GetBounds(&b);
  DrawTextBlock(g, b.Width, b.Height, m_scale);
  DrawBoundingRect(g);
}

VXAnnoObject* VXAnnoShape::Clone() { return new VXAnnoShape(*this); }

void VXAnnoShape::CopyShapeStyle(const VXAnnoShape& other) {
  m_frameColor = other.m_frameColor;
  m_fillColor = other.m_fillColor;
  m_frameWidth = other.m_frameWidth;
}

bool VXAnnoShape::CopyStyle(const VXAnnoObject* other, DWORD) {
  if (!other) return false;
  // A sticker has no frame or fill to give: the call succeeds and changes nothing.
  if (other->ClassID() == classSticker) return true;
  if (other->ClassID() != classShape && other->ClassID() != classCallout) return false;
  const auto* shape = dynamic_cast<const VXAnnoShape*>(other);
  if (!shape) return false;
  CopyShapeStyle(*shape);
  m_text->CopyStyle(*shape->Text());
  UpdateTransform();
  return true;
}

bool VXAnnoShape::StoreShape(CRKFile* file) const {
  *file << ShapeRecordVersion << static_cast<int>(m_shapeType) << static_cast<DWORD>(m_frameColor.GetValue())
        << static_cast<DWORD>(m_fillColor.GetValue()) << m_frameWidth;
  return true;
}

// Reads in the order StoreShape writes. The type number is only recorded; no outline is built from
// it here.
bool VXAnnoShape::LoadShape(CRKFile* file) {
  WORD version = 0;
  int kind = 0;
  DWORD frame = 0, fill = 0;
  *file >> version >> kind >> frame >> fill >> m_frameWidth;
  m_shapeType = static_cast<EType>(kind);
  m_frameColor = Color(frame);
  m_fillColor = Color(fill);
  return true;
}

bool VXAnnoShape::Store(CRKFile* file) const {
  return VXAnnoObject::Store(file) && StoreShapeBase(file) && StoreShape(file);
}

bool VXAnnoShape::Load(CRKFile* file) {
  const bool loaded = VXAnnoObject::Load(file) && LoadShapeBase(file) && LoadShape(file);
  // Runs after a failed read too, so the placed path matches whatever values were taken in.
  UpdateTransform();
  return loaded;
}
