#include "annotations/VXAnnoRegion.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "base/RKFile.h"
#include "gui/VXGUIKeyboard.h"

using Gdiplus::Color;
using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::SizeF;

namespace {
constexpr const char16_t* RegionFontFace = u"Tahoma";
// The label's margins in screen pixels at zoom 1 and below.
constexpr float RegionLabelMarginX = 10, RegionLabelMarginY = 6;
constexpr float RegionLabelMeasure = 5000;
const Color RegionLabelSelected(0xDC006000);
const Color RegionLabelNormal(0x80000000);

bool RegionIsResizeTarget(VXAnnoObject::EHitTarget target) {
  return target >= VXAnnoObject::htTopLeft && target <= VXAnnoObject::htLeft;
}
}  // namespace

VXAnnoRegion::VXAnnoRegion(VXAnnoLayer* layer) : VXAnnoShapeBase(layer) { VXAnnoRegion::Init(); }

VXAnnoRegion::VXAnnoRegion(const VXAnnoRegion& other) : VXAnnoShapeBase(other.m_layer) {
  VXAnnoRegion::Init();
  *this = other;
}

VXAnnoRegion& VXAnnoRegion::operator=(const VXAnnoRegion& other) {
  if (this == &other) return *this;
  VXAnnoShapeBase::operator=(other);
  CopyRegionValues(other);
  UpdateTransform();
  return *this;
}

VXAnnoRegion::~VXAnnoRegion() = default;

void VXAnnoRegion::CopyRegionValues(const VXAnnoRegion& other) {
  m_shapeType = other.m_shapeType;
  m_frameColor = other.m_frameColor;
  m_fillColor = other.m_fillColor;
  m_frameWidth = other.m_frameWidth;
  m_height = other.m_height;
  m_width = other.m_width;
  m_diameter = other.m_diameter;
  m_resizeStart = other.m_resizeStart;
  m_labelRect = other.m_labelRect;
}

void VXAnnoRegion::Init() {
  VXAnnoShapeBase::Init();
  m_classId = classRegion;
  m_shapeType = typeNone;
  m_frameColor = Color(0xC000FF00);
  m_fillColor = Color(0x0000FF00);
  m_frameWidth = 3;
  m_height = m_width = m_diameter = 0;
  m_resizeStart = RectF(0, 0, 0, 0);
  m_labelRect = RectF(0, 0, 0, 0);
}

VXAnnoRegion* VXAnnoRegion::CreateInstance(VXAnnoLayer* layer, EClassID, const CString& classData) {
  auto region = std::make_unique<VXAnnoRegion>(layer);
  if (!region->Create(classData)) return nullptr;
  return region.release();
}

bool VXAnnoRegion::Create(const CString& classData) {
  m_outlinePath->Reset();
  m_classData = classData;
  const auto& kinds = VXAnnoContainer::BuiltInKinds();
  const auto kind = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return classData == k.classData; });
  m_shapeType = kind == kinds.end() ? typeNone : static_cast<EType>(kind->type);
  if (VXAnnoContainer* container = Container()) m_text->SetFontSize(container->Properties().FaceFontSize);
  m_text->SetFontFace(RegionFontFace);
  if (m_shapeType == typeRegion) {
    m_text->SetFontAutoScale(true);
    m_outlinePath->AddRectangle(RectF(0, 0, 100, 100));
    m_outlinePath->CloseFigure();
    m_features = featureBasic | featureResize;
  }
  UpdateTransform();
  return true;
}

bool VXAnnoRegion::CreateFace(const CString& classData, const RectF& rect) {
  if (!Create(classData)) return false;
  m_diameter = 0;
  m_width = rect.Width;
  m_height = rect.Height;
  m_scale = SizeF(1, 1);
  SetLocation(PointF(rect.X, rect.Y));
  return true;
}

void VXAnnoRegion::SetTag(const CString& tag) {
  VXAnnoShapeBase::SetTag(tag);
  UpdateTransform();
}

void VXAnnoRegion::SetFrameColor(const Color& color) { m_frameColor = color; }
void VXAnnoRegion::SetFillColor(const Color& color) { m_fillColor = color; }
void VXAnnoRegion::SetFrameWidth(const float& width) {
  m_frameWidth = width;
  UpdateTransform();
}

void VXAnnoRegion::UpdateTransform() {
  const SizeF size = ImageSize();
  if (m_shapeType == typeRegion) {
    m_text->SetFontAutoScale(true);
    if (m_height > 0 && m_width > 0) {
      m_outlinePath->Reset();
      m_outlinePath->AddRectangle(RectF(0, 0, size.Width * m_width, size.Height * m_height));
      m_outlinePath->CloseFigure();
    } else if (m_diameter > 0) {
      m_outlinePath->Reset();
      m_outlinePath->AddEllipse(RectF(0, 0, size.Width * m_diameter, size.Height * m_diameter));
      m_outlinePath->CloseFigure();
    }
  }
  RectF b;
  m_outlinePath->GetBounds(&b);
  const PointF a = GetAbsoluteLocation();
  PointF translation = a;
  if (m_shapeType == typeRegion) {
    m_text->SetExpression(m_tag);
    m_text->SetFillColor(Color(0xFFFFFFFF));
    m_text->SetOutlineColor(Color(0));
    m_text->SetBackgroundColor(Color(0));
    m_text->SetOutlineWidth(0.2f);
    m_text->SetHorzAlignment(Gdiplus::StringAlignmentCenter);
    m_text->SetVertAlignment(Gdiplus::StringAlignmentCenter);
    if (VXAnnoContainer* container = Container()) m_text->SetFontSize(container->Properties().FaceFontSize);
    if (m_text->GetFontFace() != RegionFontFace) m_text->SetFontFace(RegionFontFace);
    m_scaleText = false;
  } else {
    translation = PointF(a.X - m_scale.Width * b.Width / 2, a.Y - m_scale.Height * b.Height / 2);
  }
  Gdiplus::Matrix m;
  m.Translate(translation.X, translation.Y);
  m.RotateAt(m_angle, PointF(m_scale.Width * b.Width / 2, m_scale.Height * b.Height / 2));
  m.Scale(m_scale.Width, m_scale.Height);
  m_transformedPath.reset(m_outlinePath->Clone());
  m_transformedPath->Transform(&m);
}

VXAnnoObject::EHitTarget VXAnnoRegion::HitTest(const PointF& point) {
  const EHitTarget handle = VXAnnoObject::HitTest(point);
  if (handle != htNone) return handle;
  if (m_transformedPath->IsVisible(point)) return htInside;
  const RectF& l = m_labelRect;
  if (m_shapeType == typeRegion && point.X >= l.X && point.X < l.X + l.Width && point.Y >= l.Y &&
      point.Y < l.Y + l.Height)
    return htLabel;
  return htNone;
}

void VXAnnoRegion::OnLButtonDown(UINT, PointF) {
  VXAnnoContainer* container = Container();
  if (container && m_layer->TrackingTarget() == htLabel) container->OnBeginTextEdit(this);
}

bool VXAnnoRegion::ResizeBegin(EHitTarget target, const PointF& point) {
  if (!VXAnnoShapeBase::ResizeBegin(target, point)) return false;
  m_resizeStart = RectF(m_location.X, m_location.Y, m_width, m_height);
  // The dragged handle itself, so that its edge follows the mouse.
  m_pivot = GetBoundingRectPoint(target);
  return true;
}

bool VXAnnoRegion::ResizeDelta(const PointF& point) {
  const SizeF size = ImageSize();
  if (size.Width == 0 || size.Height == 0 || !RegionIsResizeTarget(m_trackTarget)) return false;
  const float dx = point.X - m_pivot.X, dy = point.Y - m_pivot.Y;
  const bool shift = VXGUIKeyboard::SHIFTPressed();
  const float x0 = m_resizeStart.X, y0 = m_resizeStart.Y, w0 = m_resizeStart.Width, h0 = m_resizeStart.Height;
  float x = m_location.X, y = m_location.Y, w = m_width, h = m_height;
  bool horizontal = true, vertical = true;
  switch (m_trackTarget) {
    case htTopLeft: {
      const float e = (shift ? dy : dx) / size.Width, f = dy / size.Height;
      x = x0 + e, w = w0 - e, y = y0 + f, h = h0 - f;
      break;
    }
    case htTop:
      y = y0 + dy / size.Height, h = h0 - dy / size.Height, horizontal = false;
      break;
    case htTopRight: {
      const float f = (shift ? -dx : dy) / size.Height;
      w = w0 + dx / size.Width, y = y0 + f, h = h0 - f;
      break;
    }
    case htRight:
      w = w0 + dx / size.Width, vertical = false;
      break;
    case htBottomRight:
      w = w0 + (shift ? dy : dx) / size.Width, h = h0 + dy / size.Height;
      break;
    case htBottom:
      h = h0 + dy / size.Height, horizontal = false;
      break;
    case htBottomLeft:
      h = h0 + (shift ? -dx : dy) / size.Height, x = x0 + dx / size.Width, w = w0 - dx / size.Width;
      break;
    case htLeft:
      x = x0 + dx / size.Width, w = w0 - dx / size.Width, vertical = false;
      break;
    default:
      return false;
  }
  // A step never takes a side to 0 or below: that axis keeps its last
  // values, so what is shown, stored and loaded again stays one rectangle.
  if (horizontal && w > 0) m_location.X = x, m_width = w;
  if (vertical && h > 0) m_location.Y = y, m_height = h;
  UpdateTransform();
  return m_width != w0 || m_height != h0;
}

void VXAnnoRegion::ResizeEnd(bool cancel) {
  m_trackMode = 0;
  if (!cancel) return;
  m_scale = m_startScale;
  m_location = m_startLocation;
  UpdateTransform();
  m_location = PointF(m_resizeStart.X, m_resizeStart.Y);
  m_width = m_resizeStart.Width;
  m_height = m_resizeStart.Height;
  UpdateTransform();
}

void VXAnnoRegion::Draw(Gdiplus::Graphics* g) {
  if (!g) return;
  const float alpha = m_alpha * (m_layer ? m_layer->GetAlpha() : 1.0f);
  Gdiplus::Pen pen(WithObjectAlpha(m_frameColor), m_frameWidth);
  Gdiplus::SolidBrush brush(WithObjectAlpha(m_fillColor));
  g->FillPath(&brush, m_transformedPath.get());
  g->DrawPath(&pen, m_transformedPath.get());

  VXAnnoContainer* container = Container();
  CString text = m_text->GetText(container);
  if (text.IsEmpty() && container) text = container->GetDefaultText(this);
  if (!text.IsEmpty()) DrawLabel(g, text, alpha);
  DrawBoundingRect(g);
}

void VXAnnoRegion::DrawLabel(Gdiplus::Graphics* g, const CString& text, float alpha) {
  VXAnnoContainer* container = Container();
  const Gdiplus::GraphicsState saved = g->Save();
  RectF b;
  m_outlinePath->GetBounds(&b);
  const PointF a = GetAbsoluteLocation();
  g->TranslateTransform(a.X, a.Y);
  m_text->SetAlpha(alpha);
  if (m_shapeType != typeRegion) {
    const float w = b.Width * m_scale.Width, h = b.Height * m_scale.Height;
    g->TranslateTransform(w / 2, h / 2);
    g->RotateTransform(m_angle);
    g->TranslateTransform(-w / 2, -h / 2);
    RectF layout(0, 0, w, h);
    if (m_scaleText) {
      g->ScaleTransform(m_scale.Width, m_scale.Height);
      layout = RectF(0, 0, b.Width, b.Height);
    }
    m_text->Draw(text, container, layout, g);
  } else {
    // The label is never rotated, and its text never scaled with the region.
    const SizeF t = m_text->CalcTextRect(container, g, RectF(0, 0, RegionLabelMeasure, RegionLabelMeasure), &text);
    const float w = b.Width * m_scale.Width;
    const float y = (b.Y + b.Height) * m_scale.Height + t.Height / 2;
    const double zoom = container ? std::min(container->Properties().Zoom, 1.0) : 1.0;
    const float mx = static_cast<float>(RegionLabelMarginX / zoom), my = static_cast<float>(RegionLabelMarginY / zoom);
    const RectF box(w / 2 - t.Width / 2 - mx, y - my, t.Width + 2 * mx, t.Height + 2 * my);
    Gdiplus::SolidBrush background(GetSelected() ? RegionLabelSelected : RegionLabelNormal);
    g->FillRectangle(&background, box);
    m_text->Draw(text, container, box, g);
    const float offset = t.Width > w ? w - t.Width : 0;
    m_labelRect = RectF(a.X + offset, a.Y + y, std::fabs(offset) + std::max(t.Width, w), t.Height);
  }
  g->Restore(saved);
}

VXAnnoObject* VXAnnoRegion::Clone() { return new VXAnnoRegion(*this); }

bool VXAnnoRegion::CopyStyle(const VXAnnoObject* other, DWORD) {
  const auto* region = other && other->ClassID() == classRegion ? dynamic_cast<const VXAnnoRegion*>(other) : nullptr;
  if (!region) return false;
  m_frameColor = region->m_frameColor;
  m_fillColor = region->m_fillColor;
  m_frameWidth = region->m_frameWidth;
  m_text->CopyStyle(*region->m_text);
  UpdateTransform();
  return true;
}

bool VXAnnoRegion::Store(CRKFile* file) const {
  if (!VXAnnoObject::Store(file)) return false;
  StoreShapeBase(file);
  *file << static_cast<WORD>(3) << static_cast<int>(m_shapeType) << static_cast<unsigned int>(m_frameColor.GetValue())
        << static_cast<unsigned int>(m_fillColor.GetValue()) << m_frameWidth << m_height << m_width << m_diameter;
  return true;
}

bool VXAnnoRegion::Load(CRKFile* file) {
  if (!VXAnnoObject::Load(file)) return false;
  LoadShapeBase(file);
  WORD version = 0;
  int kind = 0;
  unsigned int frame = 0, fill = 0;
  *file >> version >> kind >> frame >> fill >> m_frameWidth;
  m_shapeType = static_cast<EType>(kind);
  m_frameColor = Color(frame);
  m_fillColor = Color(fill);
  if (version >= 2) *file >> m_height >> m_width >> m_diameter;
  if (version < 3) {
    // Older records kept the centre.
    m_location.X -= m_width / 2;
    m_location.Y -= m_height / 2;
  }
  if (m_shapeType == typeRegion) {
    if (VXAnnoContainer* container = Container()) m_text->SetFontSize(container->Properties().FaceFontSize);
    m_text->SetFontFace(RegionFontFace);
  }
  UpdateTransform();
  return true;
}
