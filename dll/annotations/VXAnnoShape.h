#pragma once
// The built-in shapes: square, rectangle, circle, ellipse and triangle with
// a frame and a fill. Callouts and polygons build on it.
#include "annotations/VXAnnoShapeBase.h"

class RKANNO_API VXAnnoShape : public VXAnnoShapeBase {
 public:
  explicit VXAnnoShape(VXAnnoLayer* layer);
  VXAnnoShape(const VXAnnoShape& other);
  VXAnnoShape& operator=(const VXAnnoShape& other);
  ~VXAnnoShape() override;

  // The built-in kind the class data names; false for class data naming
  // none (or a kind without an outline of its own here, such as the callout's).
  bool Create(const CString& classData) override;
  EType GetShapeType() const { return m_shapeType; }
  Gdiplus::Color GetFrameColor() const { return m_frameColor; }
  virtual void SetFrameColor(const Gdiplus::Color& color);
  Gdiplus::Color GetFillColor() const { return m_fillColor; }
  virtual void SetFillColor(const Gdiplus::Color& color);
  float GetFrameWidth() const { return m_frameWidth; }
  virtual void SetFrameWidth(const float& width);

  void Draw(Gdiplus::Graphics* g) override;
  VXAnnoObject* Clone() override;
  bool CopyStyle(const VXAnnoObject* other, DWORD flags) override;
  bool Store(CRKFile* file) const override;
  bool Load(CRKFile* file) override;

 protected:
  void UpdateTransform() override;
  // The shape block after the shape-base block, and the style values of CopyStyle.
  bool StoreShape(CRKFile* file) const;
  bool LoadShape(CRKFile* file);
  void CopyShapeStyle(const VXAnnoShape& other);

  EType m_shapeType = typeNone;
  Gdiplus::Color m_frameColor{255, 0, 0, 0};
  Gdiplus::Color m_fillColor{255, 255, 255, 255};
  float m_frameWidth = 1.0f;
};
