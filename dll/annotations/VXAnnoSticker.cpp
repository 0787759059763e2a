/*
 * Shows a picture from the sticker catalogue as an annotation object with text over it. Create
 * looks the class data up, loads the picture and makes an outline of the picture's size, which
 * UpdateTransform places for hit testing. Drawing and placement multiply the object's scale by the
 * catalogue's base scale, and the two must stay the same or the picture and its hit area drift
 * apart. Load and assignment go through Create again, so the picture itself is not part of the
 * stored record.
 */
#include "annotations/VXAnnoSticker.h"

#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoRessourceManager.h"
#include "base/RKFile.h"

using Gdiplus::PointF;
using Gdiplus::RectF;
using Gdiplus::SizeF;

namespace {
constexpr WORD StickerRecordVersion = 1;
}  // namespace

VXAnnoSticker::VXAnnoSticker(VXAnnoLayer* layer) : VXAnnoShapeBase(layer) { m_classId = classSticker; }

VXAnnoSticker::VXAnnoSticker(const VXAnnoSticker& other) : VXAnnoShapeBase(other.m_layer) { *this = other; }

VXAnnoSticker& VXAnnoSticker::operator=(const VXAnnoSticker& other) {
  if (this == &other) return *this;
  // The catalogue gives the base scale again; a copy of a sticker whose
  // entry is gone keeps the one it had.
  m_baseScale = other.m_baseScale;
  // Runs Create, and with it UpdateTransform, so m_baseScale has to be set before this call.
  VXAnnoShapeBase::operator=(other);
  return *this;
}

VXAnnoSticker::~VXAnnoSticker() = default;

// The features are cut to the basic ones after Create, since a successful lookup would set others.
// The caller receives ownership of the new object.
VXAnnoSticker* VXAnnoSticker::CreateMissing(VXAnnoLayer* layer, const CString& classData) {
  auto* sticker = new VXAnnoSticker(layer);
  sticker->Create(classData);
  sticker->m_features = featureBasic;
  return sticker;
}

// Paths and picture are emptied before the lookup, so a failure cannot leave the previous
// sticker's image behind. An entry whose picture cannot be read still answers true, with an empty
// outline. Exceptions end here as false.
bool VXAnnoSticker::Create(const CString& classData) {
  m_outlinePath->Reset();
  m_transformedPath->Reset();
  m_classData = classData;
  m_picture.reset();
  try {
    VXAnnoRessourceManager& catalogue = VXAnnoRessourceManager::Instance();
    VXAnnoRessourceManager::SSticker entry;
    if (!catalogue.GetSticker(classData, entry)) return false;
    m_features = entry.KeepAspect ? (featureBasic | featureKeepAspect | featureRotate)
                                  : (featureBasic | featureResize | featureRotate);
    m_picture.reset(VXAnnoRessourceManager::LoadImageW(catalogue.RessourceFolder() + entry.File));
    // A picture that could not be read is none: nothing drawn, an empty outline.
    if (m_picture && m_picture->GetLastStatus() != Gdiplus::Ok) m_picture.reset();
    // Must precede UpdateTransform, which uses it for the placement.
    m_baseScale = static_cast<float>(entry.BaseScale);
    const SizeF size = PictureSize();
    if (size.Width > 0 && size.Height > 0) {
      m_outlinePath->AddRectangle(RectF(0, 0, size.Width, size.Height));
      m_outlinePath->CloseFigure();
    }
    UpdateTransform();
    return true;
  } catch (...) {
    m_picture.reset();
    return false;
  }
}

SizeF VXAnnoSticker::PictureSize() const {
  if (!m_picture) return SizeF(0, 0);
  RectF bounds;
  Gdiplus::Unit unit = Gdiplus::UnitPixel;
  m_picture->GetBounds(&bounds, &unit);
  return SizeF(bounds.Width, bounds.Height);
}

// A 400 x 200 picture with base scale 0.25 and object scale 2 is placed at factor 0.5, as 200 x
// 100 centred on the location. Without a picture the transformed path is just a copy of the
// outline.
void VXAnnoSticker::UpdateTransform() {
  m_transformedPath.reset(m_outlinePath->Clone());
  if (!m_picture) return;
  const SizeF size = PictureSize();
  Gdiplus::Matrix m;
  PlacementMatrix(m, GetAbsoluteLocation(), size.Width, size.Height,
                  SizeF(m_scale.Width * m_baseScale, m_scale.Height * m_baseScale), m_angle);
  m_transformedPath->Transform(&m);
}

void VXAnnoSticker::Draw(Gdiplus::Graphics* g) {
  if (!g) return;
  const SizeF size = PictureSize();
  const SizeF scale(m_scale.Width * m_baseScale, m_scale.Height * m_baseScale);
  if (m_picture) {
    const Gdiplus::GraphicsState saved = g->Save();
    Gdiplus::Matrix m;
    PlacementMatrix(m, GetAbsoluteLocation(), size.Width, size.Height, scale, m_angle);
    g->MultiplyTransform(&m);
    Gdiplus::ColorMatrix colours{};
    // An identity matrix leaves the colours alone; entry [3][3] then multiplies each pixel's
    // alpha, so transparent parts of the picture stay transparent.
    for (int i = 0; i < 5; ++i) colours.m[i][i] = 1;
    colours.m[3][3] = m_alpha * (m_layer ? m_layer->GetAlpha() : 1.0f);
    Gdiplus::ImageAttributes attributes;
    attributes.SetColorMatrix(&colours);
    g->DrawImage(m_picture.get(), RectF(0, 0, size.Width, size.Height), 0, 0, size.Width, size.Height,
                 Gdiplus::UnitPixel, &attributes);
    // Undone before the text, because DrawTextBlock applies the placement itself and would
    // otherwise apply it twice.
    g->Restore(saved);
  }
  DrawTextBlock(g, size.Width, size.Height, scale);
  DrawBoundingRect(g);
}

VXAnnoObject* VXAnnoSticker::Clone() { return new VXAnnoSticker(*this); }

bool VXAnnoSticker::Store(CRKFile* file) const {
  if (!VXAnnoObject::Store(file) || !StoreShapeBase(file)) return false;
  *file << StickerRecordVersion << m_baseScale;
  return true;
}

bool VXAnnoSticker::Load(CRKFile* file) {
  if (!VXAnnoObject::Load(file) || !LoadShapeBase(file)) return false;
  WORD version = 0;
  *file >> version >> m_baseScale;
  // Comes after the stored base scale is read; in the other order the stored value would replace
  // the catalogue's.
  return Create(m_classData);
}
