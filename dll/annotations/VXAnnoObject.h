#pragma once
// The base of every annotation object: identity, placement, the handle frame
// and its hit test, the drag protocols the layer drives, and the object's
// record in the annotation stream.
#include <vector>

#include "annotations/RKAnnoExport.h"
#include "gdi/GdiPlus.h"
#include "win32/WinString.h"

class CRKFile;
class VXAnnoLayer;

class RKANNO_API VXAnnoObject {
 public:
  // Over int, as streams and files hold any number here.
  enum EClassID : int {
    classNone = 0,
    classObject = 10000,
    classSticker = 20000,
    classShape = 30000,
    classCallout = 40000,
    classPolygon = 60000,
    classRegion = 1000000,
  };
  enum EHitTarget {
    htTopLeft = 0,
    htTop,
    htTopRight,
    htRight,
    htBottomRight,
    htBottom,
    htBottomLeft,
    htLeft,
    htInside,
    htRotate,
    htPoint,
    htCurvePoint,
    htAnchor,
    htLabel,
    htNone,
  };
  enum EGripperType { gripperResize = 0, gripperRotate = 1, gripperRound = 2, gripperCurve = 3 };
  enum : DWORD { featureBasic = 0x1, featureResize = 0x2, featureKeepAspect = 0x4, featureRotate = 0x8 };
  enum : DWORD { stateSelected = 0x1, stateFocused = 0x2 };

  explicit VXAnnoObject(VXAnnoLayer* layer);
  // Init, then the assignment: a copy has an empty description.
  VXAnnoObject(const VXAnnoObject& other);
  VXAnnoObject& operator=(const VXAnnoObject& other);
  virtual ~VXAnnoObject();

  // A plain object of the layer, without Create; not added to the layer.
  static VXAnnoObject* CreateInstance(VXAnnoLayer* layer, EClassID id, const CString& classData);

  int ID() const { return m_id; }
  int& ID() { return m_id; }
  EClassID ClassID() const { return m_classId; }
  EClassID& ClassID() { return m_classId; }
  const CString& ClassData() const { return m_classData; }
  CString& ClassData() { return m_classData; }
  VXAnnoLayer* Layer() const { return m_layer; }
  VXAnnoLayer*& Layer() { return m_layer; }
  bool GetVisible() const { return m_visible; }
  void SetVisible(bool visible) { m_visible = visible; }
  DWORD GetFeatures() const { return m_features; }
  void SetFeatures(DWORD features) { m_features = features; }
  DWORD GetState() const { return m_state; }
  bool GetSelected() const { return (m_state & stateSelected) != 0; }
  void SetSelected(bool selected) { m_state = selected ? (m_state | stateSelected) : (m_state & ~stateSelected); }
  bool GetFocused() const { return (m_state & stateFocused) != 0; }
  void SetFocused(bool focused) { m_state = focused ? (m_state | stateFocused) : (m_state & ~stateFocused); }
  float GetAlpha() const { return m_alpha; }
  unsigned int& UpdateHint() { return m_updateHint; }
  const CString& LoadLayerName() const { return m_loadLayerName; }
  int TrackMode() const { return m_trackMode; }

  virtual void SetAlpha(float alpha);
  virtual void SetState(DWORD state);
  virtual Gdiplus::PointF GetLocation() const;
  virtual void SetLocation(const Gdiplus::PointF& location);
  virtual CString GetTag() const;
  virtual void SetTag(const CString& tag);
  virtual CString GetDescription() const;
  virtual void SetDescription(const CString& description);
  virtual Gdiplus::PointF GetAbsoluteLocation() const;
  virtual Gdiplus::SizeF GetScale() const;
  virtual void SetScale(Gdiplus::SizeF scale);
  virtual float GetAngle() const;
  virtual void SetAngle(float angle);
  virtual Gdiplus::RectF GetBoundingRect() const;
  virtual Gdiplus::RectF GetAbsoluteBoundingRect() const;
  virtual EHitTarget HitTest(const Gdiplus::PointF& point);
  virtual void Draw(Gdiplus::Graphics* g);
  virtual bool MoveBegin(EHitTarget target, const Gdiplus::PointF& point);
  virtual bool MoveDelta(const Gdiplus::PointF& point);
  virtual void MoveEnd(bool cancel);
  virtual bool ResizeBegin(EHitTarget target, const Gdiplus::PointF& point);
  virtual bool ResizeDelta(const Gdiplus::PointF& point);
  virtual void ResizeEnd(bool cancel);
  virtual bool RotateBegin(EHitTarget target, const Gdiplus::PointF& point);
  virtual bool RotateDelta(const Gdiplus::PointF& point);
  virtual void RotateEnd(bool cancel);

 protected:
  virtual void DrawGripper(Gdiplus::Graphics* g, const Gdiplus::PointF& point, EGripperType type);
  virtual void DrawBoundingRect(Gdiplus::Graphics* g);

 public:
  virtual void OnLButtonDown(UINT flags, Gdiplus::PointF point);
  virtual void OnLButtonUp(UINT flags, Gdiplus::PointF point);
  virtual void OnLButtonDblClk(UINT flags, Gdiplus::PointF point);
  virtual void OnMouseMove(UINT flags, Gdiplus::PointF point);
  virtual void OnContainerPropertiesChanged();
  virtual VXAnnoObject* Clone();
  virtual bool Store(CRKFile* file) const;
  // Reads the object's record; the object keeps the class id and class data
  // it was made with, whatever the record names. A placement or alpha that is
  // no number raises the stream's exception, as a broken stream does.
  virtual bool Load(CRKFile* file);
  virtual bool CopyStyle(const VXAnnoObject* other, DWORD flags);

 protected:
  virtual void Init();
  virtual void UpdateTransform();

 public:
  // Handle t's position on the bounding rectangle, and its centre.
  Gdiplus::PointF GetBoundingRectPoint(EHitTarget target) const;
  Gdiplus::PointF GetBoundingRectCenter() const;
  // One drawn handle in image units: 8 screen pixels at 96 DPI at any zoom.
  Gdiplus::SizeF GripperSize() const;
  // The absolute bounding rectangle grown by 8 image units on every side.
  Gdiplus::RectF HandleFrame() const;

  // Point lists of polygons.
  static void Transform(std::vector<Gdiplus::PointF>& points, const Gdiplus::Matrix* matrix);
  static void TransformPoint(std::vector<Gdiplus::PointF>& points, size_t index, const Gdiplus::Matrix* matrix);
  static void GetPoints(const Gdiplus::GraphicsPath* path, std::vector<Gdiplus::PointF>& points);
  // A new array the caller frees with delete[]; null and 0 for an empty list.
  static void ExtractPoints(const std::vector<Gdiplus::PointF>& points, Gdiplus::PointF*& array, int& count);
  static void SetLines(const std::vector<Gdiplus::PointF>& points, Gdiplus::GraphicsPath* path);
  static void SetPolyon(const std::vector<Gdiplus::PointF>& points, Gdiplus::GraphicsPath* path);
  static void SetBeziers(const std::vector<Gdiplus::PointF>& points, Gdiplus::GraphicsPath* path);

  // The handle positions as fractions of a rectangle, index by index.
  static Gdiplus::PointF HandlePoint(const Gdiplus::RectF& rect, int index);
  // The container's image size (0, 0 without layer or container).
  Gdiplus::SizeF ImageSize() const;

 protected:
  int m_id;
  EClassID m_classId;
  CString m_classData;
  CString m_tag;
  CString m_description;
  VXAnnoLayer* m_layer;
  bool m_visible;
  DWORD m_features;
  DWORD m_state;
  Gdiplus::PointF m_location;
  Gdiplus::SizeF m_scale;
  float m_angle;
  float m_alpha;
  int m_trackMode;
  Gdiplus::PointF m_trackStart;
  EHitTarget m_trackTarget;
  Gdiplus::PointF m_trackStartLocation;
  unsigned int m_updateHint;
  CString m_loadLayerName;
};
