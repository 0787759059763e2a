/*
 * Create fills a plain 100 x 75 outline, UpdateTransform derives the placed, scaled and turned
 * path from it, and Draw fills that path. Scaling and rotation leave the outline as it is, so
 * repeated updates do not add up. While an AnnoTestKindScope lives, the container's factory makes
 * these rectangles for the shape class; its destructor sets that creator to null.
 */
#pragma once
// A rectangle kind over the shape base, placed as shapes are (the box's
// centre on the location), for the tests of the object base, the layer and
// the container.
#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoShapeBase.h"
#include "base/RKFile.h"

class AnnoTestRect : public VXAnnoShapeBase {
 public:
  static constexpr const char16_t* KnownData = u"747CFC14-CBCF-4283-8B4D-34B36E482454";
  explicit AnnoTestRect(VXAnnoLayer* layer, DWORD features = featureBasic | featureResize | featureRotate)
      : VXAnnoShapeBase(layer), m_initialFeatures(features) {}
  bool Create(const CString& classData) override {
    // Both paths are emptied and the class data is stored before the check, so a refused Create
    // leaves an object without geometry but with the new data.
    m_outlinePath->Reset();
    m_transformedPath->Reset();
    m_classData = classData;
    if (classData != KnownData) return false;
    m_classId = classShape;
    m_outlinePath->AddRectangle(Gdiplus::RectF(0, 0, 100, 75));
    m_outlinePath->CloseFigure();
    m_features = m_initialFeatures;
    UpdateTransform();
    return true;
  }
  void Draw(Gdiplus::Graphics* g) override {
    Gdiplus::SolidBrush fill(Gdiplus::Color(255, 255, 0, 0));
    g->FillPath(&fill, m_transformedPath.get());
    DrawBoundingRect(g);
  }
  bool Store(CRKFile* file) const override { return VXAnnoObject::Store(file) && StoreShapeBase(file); }
  bool Load(CRKFile* file) override { return VXAnnoObject::Load(file) && LoadShapeBase(file); }

 protected:
  void UpdateTransform() override {
    Gdiplus::RectF b;
    m_outlinePath->GetBounds(&b);
    const float w = b.Width * m_scale.Width, h = b.Height * m_scale.Height;
    const Gdiplus::PointF l = GetAbsoluteLocation();
    // GDI+ puts each new step in front of the earlier ones, so points are scaled first, then
    // turned about the box's centre, then moved. At scale 1, angle 0 and location (320, 240) the
    // box spans 270 to 370 across and 202.5 to 277.5 down.
    Gdiplus::Matrix m;
    m.Translate(l.X - w / 2, l.Y - h / 2);
    m.Translate(w / 2, h / 2);
    m.Rotate(m_angle);
    m.Translate(-w / 2, -h / 2);
    m.Scale(m_scale.Width, m_scale.Height);
    m_transformedPath.reset(m_outlinePath->Clone());
    m_transformedPath->Transform(&m);
  }

 private:
  DWORD m_initialFeatures;
};

// Registers the rectangle as the factory's shape kind while it lives.
struct AnnoTestKindScope {
  AnnoTestKindScope() {
    VXAnnoContainer::SetCreatorForTesting(VXAnnoObject::classShape, [](VXAnnoLayer* layer, const CString& data) {
      auto* object = new AnnoTestRect(layer);
      if (!object->Create(data)) {
        delete object;
        return static_cast<VXAnnoObject*>(nullptr);
      }
      return static_cast<VXAnnoObject*>(object);
    });
  }
  ~AnnoTestKindScope() { VXAnnoContainer::SetCreatorForTesting(VXAnnoObject::classShape, nullptr); }
};
