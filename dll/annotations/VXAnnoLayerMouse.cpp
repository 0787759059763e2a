// The layer's mouse and key handling in the normal state: one press selects,
// a drag beyond 3 image units moves, resizes or rotates, Escape cancels.
#include <cmath>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoCursors.h"
#include "annotations/VXAnnoLayer.h"
#include "ui/AfxWin.h"
#include "ui/Mouse.h"

using Gdiplus::PointF;

namespace {

// Image units the pointer must leave the press point by before a drag starts.
constexpr float kLayerMouseDragThreshold = 3;

enum class LayerMouseDrag { none, move, resize, rotate };

// The press, the moves and the end of tracking all classify the same stored target through this
// function, so an object that got ResizeBegin also gets ResizeDelta and ResizeEnd, never a mix. A
// target that falls to the default can still be pressed and tracked; it just gets no Begin, Delta
// or End call.
LayerMouseDrag LayerMouseDragOf(VXAnnoObject::EHitTarget target) {
  switch (target) {
    case VXAnnoObject::htTopLeft:
    case VXAnnoObject::htTop:
    case VXAnnoObject::htTopRight:
    case VXAnnoObject::htRight:
    case VXAnnoObject::htBottomRight:
    case VXAnnoObject::htBottom:
    case VXAnnoObject::htBottomLeft:
    case VXAnnoObject::htLeft:
      return LayerMouseDrag::resize;
    case VXAnnoObject::htInside:
    case VXAnnoObject::htPoint:
    case VXAnnoObject::htCurvePoint:
    case VXAnnoObject::htAnchor:
      return LayerMouseDrag::move;
    case VXAnnoObject::htRotate:
      return LayerMouseDrag::rotate;
    default:
      return LayerMouseDrag::none;
  }
}

// Opposite handles share a cursor because they resize along the same line. Zero means there is no
// cursor for the target, and OnSetCursor then leaves the current one alone.
UINT LayerMouseCursorOf(VXAnnoObject::EHitTarget target) {
  switch (target) {
    case VXAnnoObject::htRotate:
      return VXAnnoCursors::kRotate;
    case VXAnnoObject::htPoint:
    case VXAnnoObject::htCurvePoint:
    case VXAnnoObject::htAnchor:
      return VXAnnoCursors::kPoint;
    case VXAnnoObject::htInside:
    case VXAnnoObject::htLabel:
      return VXAnnoCursors::kMove;
    case VXAnnoObject::htRight:
    case VXAnnoObject::htLeft:
      return VXAnnoCursors::kSizeWE;
    case VXAnnoObject::htTop:
    case VXAnnoObject::htBottom:
      return VXAnnoCursors::kSizeNS;
    case VXAnnoObject::htTopRight:
    case VXAnnoObject::htBottomLeft:
      return VXAnnoCursors::kSizeNESW;
    case VXAnnoObject::htTopLeft:
    case VXAnnoObject::htBottomRight:
      return VXAnnoCursors::kSizeNWSE;
    default:
      return 0;
  }
}

}  // namespace

// A handle that is not null also proves that m_container is set, which is why ScreenToImage may
// use the container without testing it again.
HWND VXAnnoLayer::WindowHandle() const {
  CWnd* wnd = m_container ? m_container->Wnd() : nullptr;
  return wnd ? wnd->GetSafeHwnd() : nullptr;
}

bool VXAnnoLayer::ScreenToImage(POINT screen, PointF& image) const {
  HWND hwnd = WindowHandle();
  // The point was passed by value, so converting it in place leaves the caller's copy alone. On
  // failure the image point is not written.
  if (!hwnd || !::ScreenToClient(hwnd, &screen)) return false;
  const VXAnnoContainer::SProperties& props = m_container->Properties();
  // With Zoom 2 and Origin.X 30, client x 200 becomes 200 / 2 + 30 = 130.
  image = PointF(static_cast<float>(screen.x / props.Zoom + props.Origin.X),
                 static_cast<float>(screen.y / props.Zoom + props.Origin.Y));
  return true;
}

void VXAnnoLayer::SetTrackingCapture(bool on) const {
  HWND hwnd = WindowHandle();
  if (!hwnd) return;
  // Capture is given up only while this window holds it, so a capture that another window has
  // taken meanwhile is not broken.
  if (on)
    ::SetCapture(hwnd);
  else if (::GetCapture() == hwnd)
    ::ReleaseCapture();
}

bool VXAnnoLayer::RelayEvent(MSG* msg) {
  PointF p;
  if (!msg || !ScreenToImage(msg->pt, p)) return false;
  // For the mouse messages wParam holds the button and modifier flags, for the key messages the
  // key or character code; OnChar gets it as its key.
  const UINT flags = static_cast<UINT>(msg->wParam);
  switch (msg->message) {
    case WM_MOUSEMOVE:
      return OnMouseMove(flags, p);
    case WM_LBUTTONDOWN:
      return OnLButtonDown(flags, p);
    case WM_LBUTTONUP:
      return OnLButtonUp(flags, p);
    case WM_LBUTTONDBLCLK:
      return OnLButtonDblClk(flags, p);
    case WM_SETCURSOR:
      return OnSetCursor(LOWORD(msg->lParam), HIWORD(msg->lParam));
    // One press of Escape can arrive as both messages with the same code. The first ends the drag
    // and clears m_trackedObject, so the second finds nothing to cancel and returns false.
    case WM_KEYDOWN:
    case WM_CHAR:
      return OnChar(flags);
    default:
      return false;
  }
}

bool VXAnnoLayer::OnLButtonDown(UINT flags, PointF p) {
  if (m_layerState == layerEditPolygon) return EditPolygonLButtonDown(p);
  if (m_layerState != layerNormal) return false;
  m_pressPoint = p;
  // Everything left from the previous press is cleared before the hit test, so a press on an empty
  // spot leaves no object that a later move could drag.
  m_trackedObject = nullptr;
  m_beginNotified = m_dragChanged = m_dragStarted = false;
  m_trackingTarget = VXAnnoObject::htNone;
  m_trackedObject = GetObjectFromPoint(p, m_trackingTarget);
  VXAnnoObject* object = m_trackedObject;
  if (!object) {
    if (!IsShift()) {
      ResetSelection();
      Repaint();
    }
    return false;
  }
  // The object hears of the press before the selection changes, so it can still tell whether it
  // was selected beforehand.
  object->OnLButtonDown(flags, p);
  if (!IsShift()) ResetSelection();
  if (!object->GetSelected()) {
    object->SetSelected(true);
    object->SetFocused(true);
    m_container->OnObjectSelect(object);
    m_container->OnObjectFocus(object);
  } else if (IsCtrl()) {
    object->SetSelected(false);
    m_container->OnObjectSelect(object);
  }
  // The Begin calls only let the object record its starting state. The container hears of a drag
  // later, from OnMouseMove, once the pointer has really moved.
  bool begun = true;
  switch (LayerMouseDragOf(m_trackingTarget)) {
    case LayerMouseDrag::resize:
      begun = object->ResizeBegin(m_trackingTarget, p);
      break;
    case LayerMouseDrag::move:
      begun = object->MoveBegin(m_trackingTarget, p);
      break;
    case LayerMouseDrag::rotate:
      begun = object->RotateBegin(VXAnnoObject::htRotate, p);
      break;
    case LayerMouseDrag::none:
      break;
  }
  // An object that refuses the drag, such as one without a resize feature, is no longer tracked:
  // moves and the release then pass it by. The press still counts as handled because it changed
  // the selection.
  if (!begun) m_trackedObject = nullptr;
  // With the capture, moves and the release still reach this window when the pointer leaves it.
  if (m_trackedObject) SetTrackingCapture(true);
  Repaint();
  return true;
}

bool VXAnnoLayer::OnMouseMove(UINT flags, PointF p) {
  if (m_layerState == layerEditPolygon) {
    // The polygon draws the segment to the pointer itself.
    Repaint();
    return false;
  }
  if (m_layerState != layerNormal) return false;
  // The distance is tested per axis and must exceed the threshold: after a press at (100, 100), a
  // move to (103, 103) starts nothing, one to (103.5, 100) does. Once set, the flag stays until
  // the next press, so coming back near the press point does not stop the drag.
  if (!m_dragStarted && (std::fabs(p.X - m_pressPoint.X) > kLayerMouseDragThreshold ||
                         std::fabs(p.Y - m_pressPoint.Y) > kLayerMouseDragThreshold))
    m_dragStarted = true;
  if (!m_trackedObject || !m_dragStarted) {
    VXAnnoObject::EHitTarget target;
    if (VXAnnoObject* under = GetObjectFromPoint(p, target)) under->OnMouseMove(flags, p);
    return false;
  }
  VXAnnoObject* object = m_trackedObject;
  // Tells the container once per drag, and before the first Delta call, so the object is still
  // unchanged when the container hears of it.
  const auto begin = [&](const auto& notify) {
    if (m_beginNotified) return;
    notify();
    m_beginNotified = true;
  };
  bool changed = false;
  switch (LayerMouseDragOf(m_trackingTarget)) {
    case LayerMouseDrag::resize:
      p = AdjustPointToGrid(p);
      begin([&] { m_container->OnBeginObjectResize(object); });
      changed = object->ResizeDelta(p);
      break;
    case LayerMouseDrag::move:
      p = AdjustPointToGrid(p);
      begin([&] { m_container->OnBeginObjectMove(object); });
      changed = object->MoveDelta(p);
      break;
    case LayerMouseDrag::rotate:
      // Rotation takes the pointer as it is, while moving and resizing first snap it to the grid.
      begin([&] { m_container->OnBeginObjectRotate(object); });
      changed = object->RotateDelta(p);
      break;
    case LayerMouseDrag::none:
      break;
  }
  if (changed) m_dragChanged = true;
  Repaint();
  return true;
}

// Needs a tracked object, which both callers check first and clear only afterwards. A plain click
// without a drag ends here too and reports the object as unchanged.
void VXAnnoLayer::EndTracking(bool cancel) {
  VXAnnoObject* object = m_trackedObject;
  // A cancelled drag changed nothing that stays.
  const bool unchanged = cancel || !m_dragChanged;
  switch (LayerMouseDragOf(m_trackingTarget)) {
    case LayerMouseDrag::resize:
      // The object finishes first, so after a cancel the container is told about an object that is
      // already restored. The modified flag is only ever raised here: a container that was
      // modified before stays so after a click that changed nothing.
      object->ResizeEnd(cancel);
      if (!cancel) m_container->SetModified(m_container->Modified() || m_dragChanged);
      m_container->OnEndObjectResize(object, unchanged);
      break;
    case LayerMouseDrag::move:
      object->MoveEnd(cancel);
      if (!cancel) m_container->SetModified(m_container->Modified() || m_dragChanged);
      m_container->OnEndObjectMove(object, unchanged);
      break;
    case LayerMouseDrag::rotate:
      object->RotateEnd(cancel);
      if (!cancel) m_container->SetModified(m_container->Modified() || m_dragChanged);
      m_container->OnEndObjectRotate(object, unchanged);
      break;
    case LayerMouseDrag::none:
      break;
  }
}

bool VXAnnoLayer::OnLButtonUp(UINT flags, PointF p) {
  if (m_layerState == layerEditPolygon) {
    // The point was already appended when the button went down, so the release has nothing left to
    // do.
    m_beginNotified = false;
    return true;
  }
  if (m_layerState != layerNormal) return false;
  m_beginNotified = false;
  if (!m_trackedObject) return false;
  SetTrackingCapture(false);
  m_trackedObject->OnLButtonUp(flags, p);
  EndTracking(false);
  m_trackedObject = nullptr;
  m_dragChanged = false;
  Repaint();
  return true;
}

bool VXAnnoLayer::OnLButtonDblClk(UINT flags, PointF p) {
  if (m_layerState == layerEditPolygon) {
    // Windows sends the double click in place of the second button-down message, so the pair of
    // clicks appends one point, not two.
    OnEndEditPolygon(false);
    return true;
  }
  if (m_layerState != layerNormal) return false;
  VXAnnoObject::EHitTarget target;
  VXAnnoObject* under = GetObjectFromPoint(p, target);
  if (under) under->OnLButtonDblClk(flags, p);
  Repaint();
  return under != nullptr;
}

bool VXAnnoLayer::OnChar(UINT key) {
  if (m_layerState == layerEditPolygon) return EditPolygonChar(key);
  if (m_layerState != layerNormal || key != VK_ESCAPE || !m_trackedObject) return false;
  POINT cursor{};
  PointF p;
  // The release point comes through the window; without one the press is left alone.
  if (!::GetCursorPos(&cursor) || !ScreenToImage(cursor, p)) return false;
  // The drag is undone before the object hears of the release. When the real button comes up
  // later, OnLButtonUp finds no tracked object and returns false.
  EndTracking(true);
  SetTrackingCapture(false);
  m_trackedObject->OnLButtonUp(0, p);
  m_trackedObject = nullptr;
  m_beginNotified = m_dragChanged = false;
  Repaint();
  return true;
}

bool VXAnnoLayer::OnSetCursor(UINT hitTest, UINT) {
  if (hitTest != HTCLIENT) return false;
  POINT cursor{};
  PointF p;
  if (!::GetCursorPos(&cursor) || !ScreenToImage(cursor, p)) return false;
  VXAnnoObject::EHitTarget target;
  VXAnnoObject* object = GetObjectFromPoint(p, target);
  if (!object) return false;
  const UINT id = LayerMouseCursorOf(target);
  // The inside and the label can be grabbed on an unselected object, so their cursor always shows.
  // The other targets need a selected object; DrawBoundingRect draws its handles only then.
  const bool always = target == VXAnnoObject::htInside || target == VXAnnoObject::htLabel;
  if (id && (always || object->GetSelected())) ::SetCursor(VXAnnoCursors::Load(id));
  return true;
}
