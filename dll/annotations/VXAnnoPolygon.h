#pragma once
// An annotation drawn through points the user sets one by one: an open
// polyline, a closed polygon or a chain of cubic Bezier curves (anchor,
// control, control, anchor ...). The points are fractions of the image and
// carry the position; the shape's scale and angle act on them as a whole.
#include <memory>
#include <vector>

#include "annotations/VXAnnoShape.h"

class RKANNO_API VXAnnoPolygon : public VXAnnoShape {
 public:
  explicit VXAnnoPolygon(VXAnnoLayer* layer);
  // The shape part, kind, colours, frame width and points; not the drag state.
  VXAnnoPolygon(const VXAnnoPolygon& other);
  VXAnnoPolygon& operator=(const VXAnnoPolygon& other);
  ~VXAnnoPolygon() override;

  // Null (nothing left behind) when Create rejects the class data.
  static VXAnnoPolygon* CreateInstance(VXAnnoLayer* layer, EClassID id, const CString& classData);

  void SetLocation(const Gdiplus::PointF& location) override;
  EHitTarget HitTest(const Gdiplus::PointF& point) override;
  void Draw(Gdiplus::Graphics* g) override;
  bool MoveBegin(EHitTarget target, const Gdiplus::PointF& point) override;
  bool MoveDelta(const Gdiplus::PointF& point) override;
  void MoveEnd(bool cancel) override;
  void OnLButtonUp(UINT flags, Gdiplus::PointF point) override;
  void OnLButtonDblClk(UINT flags, Gdiplus::PointF point) override;
  void OnMouseMove(UINT flags, Gdiplus::PointF point) override;
  VXAnnoObject* Clone() override;
  bool Store(CRKFile* file) const override;
  bool Load(CRKFile* file) override;
  bool CopyStyle(const VXAnnoObject* other, DWORD flags) override;
  bool Create(const CString& classData) override;
  void SetFrameColor(const Gdiplus::Color& color) override;
  void SetFrameWidth(const float& width) override;

  // A point in relative units; a Bezier point after the first brings its two
  // control points (x - 10, y - 10) and (x + 10, y + 10) before it.
  void AddPoint(const Gdiplus::PointF& point);
  const std::vector<Gdiplus::PointF>& Points() const { return m_points; }
  // The first point of the transformed outline whose handle square holds the
  // position (image units): left and top edges inside, right and bottom not.
  bool PolyPointFromPt(const Gdiplus::PointF& position, Gdiplus::PointF& point, unsigned int& index) const;
  // The end index of the segment whose line (with clamp: whose stretch)
  // lies nearest the position, 0 when none is within the tolerance. The
  // closing edge of a polygon is no segment.
  static unsigned int FindNearestSegment(const std::vector<Gdiplus::PointF>& points, bool clamp,
                                         const Gdiplus::PointF& position, float tolerance);
  const Gdiplus::Pen* HitTestPen() const { return m_hitTestPen.get(); }

 protected:
  void Init() override;
  void UpdateTransform() override;

 private:
  // Removes the point under a double click when enough stay; true when it did.
  bool DeletePointAt(unsigned int index);
  void InsertPointAt(unsigned int index, const Gdiplus::PointF& point);
  void DrawRubberBand(Gdiplus::Graphics* g, const Gdiplus::Color& frame);
  void DrawPointHandles(Gdiplus::Graphics* g);
  // The text block in the bounds of the outline, turned with the polygon.
  void DrawPolygonText(Gdiplus::Graphics* g);
  bool IsEditPolygon() const;

  std::unique_ptr<Gdiplus::Pen> m_hitTestPen;
  std::vector<Gdiplus::PointF> m_points;
  std::vector<Gdiplus::PointF> m_savedPoints;
  unsigned int m_dragIndex = 0;
  Gdiplus::PointF m_lastDrag;
};
