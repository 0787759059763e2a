#pragma once
// A box joined by an arrow to an anchor point on the image. The anchor is a
// fraction of the image like the location; it is dragged on its own knob.
#include "annotations/VXAnnoShape.h"

class RKANNO_API VXAnnoCallout : public VXAnnoShape {
 public:
  // Over int: a stream may hold any kind.
  enum EType : int { calloutBox = 0 };

  explicit VXAnnoCallout(VXAnnoLayer* layer);
  VXAnnoCallout(const VXAnnoCallout& other);
  VXAnnoCallout& operator=(const VXAnnoCallout& other);
  ~VXAnnoCallout() override;

  // Builds the box for calloutBox (other kinds stay empty); always true.
  bool Create(const CString& classData) override;
  EType GetType() const { return m_calloutType; }
  void SetType(EType type);
  Gdiplus::PointF GetAnchorPos() const { return m_anchor; }
  void SetAnchorPos(const Gdiplus::PointF& anchor);
  Gdiplus::PointF GetAbsoluteAnchorPos() const;
  // The anchor with the handle size as width and height.
  Gdiplus::RectF GetAnchorRect() const;
  Gdiplus::RectF GetAbsoluteAnchorRect() const;
  Gdiplus::RectF GetBoxRect() const;
  // Where the arrow leaves the box: a corner, the middle of a side, or the
  // centre when the anchor lies inside.
  Gdiplus::PointF GetBoxAnchorPoint() const;
  Gdiplus::Color GetAnchorPenColor() const { return m_anchorPenColor; }
  Gdiplus::Color GetAnchorFillColor() const { return m_anchorFillColor; }

  EHitTarget HitTest(const Gdiplus::PointF& point) override;
  bool MoveBegin(EHitTarget target, const Gdiplus::PointF& point) override;
  bool MoveDelta(const Gdiplus::PointF& point) override;
  void MoveEnd(bool cancel) override;
  void Draw(Gdiplus::Graphics* g) override;
  VXAnnoObject* Clone() override;
  bool CopyStyle(const VXAnnoObject* other, DWORD flags) override;
  bool Store(CRKFile* file) const override;
  bool Load(CRKFile* file) override;

 private:
  EType m_calloutType = calloutBox;
  Gdiplus::PointF m_anchor{0.5f, 0.5f};
  Gdiplus::PointF m_anchorStart{0, 0};
  Gdiplus::Color m_anchorPenColor{255, 0, 0, 0};
  Gdiplus::Color m_anchorFillColor{200, 192, 0, 0};
};
