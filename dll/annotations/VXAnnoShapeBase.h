#pragma once
// The base of the kinds drawn from a graphics path: the outline and its
// transformed copy, the text block, resizing about the centre and rotation
// with 15-degree snapping.
#include <memory>

#include "annotations/VXAnnoObject.h"
#include "annotations/VXAnnoText.h"

class RKANNO_API VXAnnoShapeBase : public VXAnnoObject {
 public:
  // Kinds of the built-in objects.
  // Over int, as streams hold any number here.
  enum EType : int {
    typeNone = 0,
    typeSquare = 1000,
    typeRectangle = 1010,
    typeCircle = 1020,
    typeEllipse = 1030,
    typeTriangle = 1040,
    typePolyline = 2000,
    typePolygon = 2010,
    typeBezier = 2020,
    typeRegion = 3000,
  };

  explicit VXAnnoShapeBase(VXAnnoLayer* layer);
  // Copies rebuild their outline through Create, so the copy of a kind is made by the kind.
  VXAnnoShapeBase(const VXAnnoShapeBase& other) = delete;
  VXAnnoShapeBase& operator=(const VXAnnoShapeBase& other);
  ~VXAnnoShapeBase() override;

  // Also hands the value, unclamped, to the text block.
  void SetAlpha(float alpha) override;
  Gdiplus::RectF GetBoundingRect() const override;
  Gdiplus::RectF GetAbsoluteBoundingRect() const override;
  EHitTarget HitTest(const Gdiplus::PointF& point) override;
  void Draw(Gdiplus::Graphics* g) override = 0;
  bool ResizeBegin(EHitTarget target, const Gdiplus::PointF& point) override;
  bool ResizeDelta(const Gdiplus::PointF& point) override;
  void ResizeEnd(bool cancel) override;
  bool RotateBegin(EHitTarget target, const Gdiplus::PointF& point) override;
  bool RotateDelta(const Gdiplus::PointF& point) override;
  void RotateEnd(bool cancel) override;
  void OnContainerPropertiesChanged() override;
  VXAnnoObject* Clone() override;

  // Empties both paths and keeps the class data; kinds build their outline
  // here and answer false for class data they do not know.
  virtual bool Create(const CString& classData) = 0;

  // The colour with its alpha byte times the object's and its layer's alpha,
  // held to 0 to 255 (0 when the product is no number).
  Gdiplus::Color WithObjectAlpha(const Gdiplus::Color& color) const;

  VXAnnoText* Text() const { return m_text.get(); }
  bool GetScaleText() const { return m_scaleText; }
  void SetScaleText(bool scaleText) { m_scaleText = scaleText; }
  const Gdiplus::GraphicsPath* OutlinePath() const { return m_outlinePath.get(); }
  const Gdiplus::GraphicsPath* TransformedPath() const { return m_transformedPath.get(); }

  // The shape-base block that follows the object record, the text record included.
  bool StoreShapeBase(CRKFile* file) const;
  bool LoadShapeBase(CRKFile* file);

  // The placement of an outline of w x h: scaled, its box rotated about its
  // centre, and that centre on the location (image pixels).
  static void PlacementMatrix(Gdiplus::Matrix& m, const Gdiplus::PointF& location, float w, float h,
                              const Gdiplus::SizeF& scale, float angle);

  // The 15-degree snapping of a rotation: a in (-180, 180] on multiples of 15.
  static float SnapAngle(double angle);

 protected:
  void Init() override;
  void UpdateTransform() override;
  // The text block over an outline of w x h drawn at that scale: scaled with
  // ScaleText, else in the scaled box at its own size. Nothing for an empty text.
  void DrawTextBlock(Gdiplus::Graphics* g, float w, float h, const Gdiplus::SizeF& scale);
  // The container of the object's layer, null without one.
  VXAnnoContainer* Container() const;

  std::unique_ptr<Gdiplus::GraphicsPath> m_outlinePath;
  std::unique_ptr<Gdiplus::GraphicsPath> m_transformedPath;
  float m_rotateOffset = 0;
  float m_startAngle = 0;
  Gdiplus::PointF m_pivot;
  Gdiplus::PointF m_startLocation;
  Gdiplus::SizeF m_startScale;
  bool m_scaleText = false;
  std::unique_ptr<VXAnnoText> m_text;
};
