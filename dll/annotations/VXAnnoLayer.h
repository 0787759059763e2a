#pragma once
// One layer of a container: a named, visible or hidden, translucent list of
// annotation objects in z-order (the first is the bottom one). It owns its
// objects, gives them their ids, keeps selection and focus, draws the grid
// and the objects, and holds the pens and brushes of the handles.
#include <memory>
#include <vector>

#include "annotations/VXAnnoObject.h"
#include "ui/WinUser.h"
#include "win32/Geometry.h"

class VXAnnoContainer;
class VXAnnoPolygon;

class RKANNO_API VXAnnoLayer {
 public:
  enum EState { layerNormal = 0, layerEditPolygon = 1 };

  explicit VXAnnoLayer(VXAnnoContainer* container);
  VXAnnoLayer(const VXAnnoLayer&) = delete;
  VXAnnoLayer& operator=(const VXAnnoLayer&) = delete;
  virtual ~VXAnnoLayer();

  virtual void SetVisible(bool visible);
  virtual void SetAlpha(float alpha);
  virtual void OnContainerPropertiesChanged();
  // ---- polygon drawing
  // Enters the polygon-drawing state with one of the layer's polygons; every
  // click then appends a point.
  virtual bool OnBeginEditPolygon(VXAnnoPolygon* polygon);
  // Keeps the polygon (selected) when not cancelled and it has two points or
  // more, else deletes it; true when it was kept. Outside the drawing state:
  // the negation of cancel, nothing else.
  virtual bool OnEndEditPolygon(bool cancel);
  // ----
  // A message of the container's window, its point in screen coordinates;
  // false (ignored) while the container has no window with a handle.
  virtual bool RelayEvent(MSG* msg);
  virtual void Clear();
  virtual void ResetSelection();
  virtual void SelectAll();
  virtual void SelectObject(VXAnnoObject* object, bool exclusive);
  virtual void FocusObject(VXAnnoObject* object);
  // Sets the cursor for the part of the object under the pointer (client area
  // only); true whenever an object is there.
  virtual bool OnSetCursor(UINT hitTest, UINT message);
  virtual void Draw(Gdiplus::Graphics* g);

  // Objects. AddObject takes the object over unless a position object not in
  // the layer is given (then the caller keeps it).
  void AddObject(VXAnnoObject* object, VXAnnoObject* position = nullptr, bool before = true);
  void DeleteObject(VXAnnoObject* object);
  bool DetachObject(VXAnnoObject* object);
  void DeleteSelection();
  const std::vector<VXAnnoObject*>& Objects() const { return m_objects; }

  // Z-order.
  int GetZOrder(const VXAnnoObject* object) const;
  void SetZOrder(VXAnnoObject* object, int index);
  void BringToTop(VXAnnoObject* object);
  void BringToBottom(VXAnnoObject* object);
  void BringUp(VXAnnoObject* object);
  void BringDown(VXAnnoObject* object);
  void BringToTop();
  void BringToBottom();
  void BringUp();
  void BringDown();

  // Selection and focus.
  void FocusNext(bool forward);
  bool HasSelection() const;
  void GetSelection(std::vector<VXAnnoObject*>& out, bool all) const;
  VXAnnoObject* GetFocusedObject() const;
  VXAnnoObject* GetObjectFromPoint(const Gdiplus::PointF& point, VXAnnoObject::EHitTarget& target) const;

  Gdiplus::SizeF GetGripperSize() const;
  Gdiplus::PointF AdjustPointToGrid(Gdiplus::PointF point) const;

  const Gdiplus::Pen* GetBoundingRectPen(const VXAnnoObject* object) const;
  const Gdiplus::Pen* GetGripperPen() const { return m_gripperPen.get(); }
  const Gdiplus::Brush* GetGripperBrush() const { return m_gripperBrush.get(); }
  const Gdiplus::Pen* GetRotateGripperPen() const { return m_rotateGripperPen.get(); }
  const Gdiplus::Brush* GetRotateGripperBrush() const { return m_rotateGripperBrush.get(); }
  const Gdiplus::Pen* GetCurveGripperPen() const { return m_curveGripperPen.get(); }
  const Gdiplus::Brush* GetCurveGripperBrush() const { return m_curveGripperBrush.get(); }

  const CString& Name() const { return m_name; }
  CString& Name() { return m_name; }
  const CString& ID() const { return m_id; }
  CString& ID() { return m_id; }
  bool Visible() const { return m_visible; }
  float GetAlpha() const { return m_alpha; }
  EState GetState() const { return m_layerState; }
  VXAnnoContainer* Container() const { return m_container; }
  int NextObjectID() const { return m_nextObjectId; }
  bool IsCtrl() const;
  bool IsShift() const;
  bool IsAlt() const;
  // Invalidates that rectangle (the whole client area without one) of the
  // container's window, with erasing; nothing without a window handle.
  void UpdateParent(const CRect* rect) const;

  // ---- interaction
  bool IsTracking() const { return m_trackedObject != nullptr || m_editPolygon != nullptr; }
  VXAnnoObject::EHitTarget TrackingTarget() const { return m_trackingTarget; }
  // ----
  // ---- polygon drawing
  VXAnnoPolygon* GetEditPolygon() const { return m_editPolygon; }
  // ----

  // The layer record. Load answers false when the objects stopped early (a
  // class id the factory does not create, or class data its kind rejects):
  // the rest of the record cannot be found then; and for an alpha that is no
  // number. A sticker whose catalogue entry is gone is kept without picture.
  bool Store(CRKFile* file) const;
  bool Load(CRKFile* file);

 protected:
  // Points in image units.
  virtual bool OnLButtonDown(UINT flags, Gdiplus::PointF point);
  virtual bool OnLButtonUp(UINT flags, Gdiplus::PointF point);
  virtual bool OnLButtonDblClk(UINT flags, Gdiplus::PointF point);
  virtual bool OnMouseMove(UINT flags, Gdiplus::PointF point);
  virtual bool OnChar(UINT key);

 private:
  // ---- interaction
  // The container's window handle; null without a window or handle.
  HWND WindowHandle() const;
  // A screen point through the window's client area to an image point.
  bool ScreenToImage(POINT screen, Gdiplus::PointF& image) const;
  void SetTrackingCapture(bool on) const;
  void EndTracking(bool cancel);
  // ----
  // ---- polygon drawing: the handlers of the drawing state
  bool EditPolygonLButtonDown(Gdiplus::PointF point);
  bool EditPolygonChar(UINT key);
  // Forgets the polygon being drawn (it is no longer the layer's).
  void DropEditPolygon();
  // ----
  void MarkModified();
  void Repaint() const { UpdateParent(nullptr); }
  void DeleteAll();

  int m_reserved = 0;
  EState m_layerState = layerNormal;
  CString m_name;
  CString m_id;
  bool m_visible = true;
  float m_alpha = 1;
  VXAnnoContainer* m_container;
  std::vector<VXAnnoObject*> m_objects;
  int m_nextObjectId = 0;
  std::unique_ptr<Gdiplus::Pen> m_boundingRectPen;
  std::unique_ptr<Gdiplus::Pen> m_gripperPen;
  std::unique_ptr<Gdiplus::SolidBrush> m_gripperBrush;
  std::unique_ptr<Gdiplus::Pen> m_rotateGripperPen;
  std::unique_ptr<Gdiplus::SolidBrush> m_rotateGripperBrush;
  std::unique_ptr<Gdiplus::Pen> m_curveGripperPen;
  std::unique_ptr<Gdiplus::SolidBrush> m_curveGripperBrush;
  VXAnnoObject* m_trackedObject = nullptr;
  VXAnnoObject::EHitTarget m_trackingTarget = VXAnnoObject::htNone;
  Gdiplus::PointF m_pressPoint{0, 0};
  bool m_beginNotified = false;
  bool m_dragChanged = false;
  bool m_dragStarted = false;
  // ---- polygon drawing: one of m_objects while drawing, else null
  VXAnnoPolygon* m_editPolygon = nullptr;
  // ----
};
