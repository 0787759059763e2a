#pragma once
// A named rectangular area of the image, such as a face: a frame sized in
// fractions of the image, its location the top-left corner, with the tag as
// a label below it. A press on the label asks the container to edit the name.
#include "annotations/VXAnnoShapeBase.h"

class RKANNO_API VXAnnoRegion : public VXAnnoShapeBase {
 public:
  explicit VXAnnoRegion(VXAnnoLayer* layer);
  VXAnnoRegion(const VXAnnoRegion& other);
  VXAnnoRegion& operator=(const VXAnnoRegion& other);
  ~VXAnnoRegion() override;

  // Null (nothing left behind) when Create fails; it does not for regions.
  static VXAnnoRegion* CreateInstance(VXAnnoLayer* layer, EClassID id, const CString& classData);

  // The label follows the tag at once, and so does the text record stored.
  void SetTag(const CString& tag) override;
  EHitTarget HitTest(const Gdiplus::PointF& point) override;
  void Draw(Gdiplus::Graphics* g) override;
  bool ResizeBegin(EHitTarget target, const Gdiplus::PointF& point) override;
  bool ResizeDelta(const Gdiplus::PointF& point) override;
  void ResizeEnd(bool cancel) override;
  void OnLButtonDown(UINT flags, Gdiplus::PointF point) override;
  VXAnnoObject* Clone() override;
  bool Store(CRKFile* file) const override;
  bool Load(CRKFile* file) override;
  bool CopyStyle(const VXAnnoObject* other, DWORD flags) override;
  // Kind from the table of built-in kinds (0 for class data not there); always true.
  bool Create(const CString& classData) override;

  // A region of that kind over the rectangle (relative units).
  virtual bool CreateFace(const CString& classData, const Gdiplus::RectF& rect);
  virtual void SetFrameColor(const Gdiplus::Color& color);
  virtual void SetFillColor(const Gdiplus::Color& color);
  virtual void SetFrameWidth(const float& width);

  EType GetShapeType() const { return m_shapeType; }
  Gdiplus::Color GetFrameColor() const { return m_frameColor; }
  Gdiplus::Color GetFillColor() const { return m_fillColor; }
  float GetFrameWidth() const { return m_frameWidth; }
  // Fractions of the image's width and height.
  float GetWidth() const { return m_width; }
  float GetHeight() const { return m_height; }
  float GetDiameter() const { return m_diameter; }
  // Where the label was last drawn (image units), for the hit test.
  const Gdiplus::RectF& LabelRect() const { return m_labelRect; }

 protected:
  void Init() override;
  void UpdateTransform() override;

 private:
  void CopyRegionValues(const VXAnnoRegion& other);
  void DrawLabel(Gdiplus::Graphics* g, const CString& text, float alpha);

  EType m_shapeType = typeNone;
  Gdiplus::Color m_frameColor;
  Gdiplus::Color m_fillColor;
  float m_frameWidth = 3;
  float m_height = 0;
  float m_width = 0;
  float m_diameter = 0;
  Gdiplus::RectF m_resizeStart;  // location x and y, width and height
  Gdiplus::RectF m_labelRect;
};
