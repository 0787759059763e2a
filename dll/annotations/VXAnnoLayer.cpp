/*
 * Keeps the annotation objects of one layer in a single list that sets both ownership and
 * stacking: the front is drawn first and lies at the bottom, and hit tests search from the back.
 * Edits to the list mark the container modified and ask for a repaint, while selection and focus
 * changes are reported to the container's hooks. The tracked object and the polygon being drawn
 * are plain pointers to objects of the layer, so code that removes objects has to reset them too.
 * Store and Load use the same field order and must change together.
 */
#include "annotations/VXAnnoLayer.h"

#include <algorithm>
#include <cmath>

#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoPolygon.h"
#include "annotations/VXAnnoRessourceManager.h"
#include "annotations/VXAnnoSticker.h"
#include "base/RKFile.h"
#include "base/VXGUID.h"
#include "gui/VXGUIKeyboard.h"
#include "ui/AfxWin.h"

using Gdiplus::Color;
using Gdiplus::PointF;
using Gdiplus::SizeF;

namespace {
// Grid lines are drawn at most this many per device pixel.
double AnnoLayerDeviceScale(Gdiplus::Graphics* g, bool vertical) {
  Gdiplus::Matrix m;
  g->GetTransform(&m);
  PointF v = vertical ? PointF(0, 1) : PointF(1, 0);
  // Transforming a vector leaves out the translation, so the length is the number of device units
  // per grid unit along that axis, under rotation as well.
  m.TransformVectors(&v, 1);
  return std::hypot(static_cast<double>(v.X), static_cast<double>(v.Y));
}

// Lines at origin + k x spacing (never summed up) while below the end,
// thinned to at most one per device pixel.
template <typename DrawLine>
void AnnoLayerGridLines(double origin, double spacing, double length, double deviceScale, DrawLine draw) {
  // Written as !(x > 0) so that NaN is turned away along with zero and negative values.
  if (!(spacing > 0) || !(length > 0) || !std::isfinite(spacing) || !std::isfinite(length)) return;
  double stride = 1;
  const double deviceSpacing = spacing * deviceScale;
  // Spacing 0.25 at scale 1 gives stride 4, so every fourth line is drawn, one pixel apart. The
  // lower bound keeps the division from dividing by zero.
  if (deviceSpacing < 1) stride = std::ceil(1 / std::max(deviceSpacing, 1e-300));
  // Length 10 with spacing 4 gives 3 lines, at offsets 0, 4 and 8.
  const double count = std::ceil(length / spacing);
  if (!std::isfinite(stride) || !std::isfinite(count)) return;
  for (double k = 0; k < count; k += stride) {
    const double at = origin + k * spacing;
    // Rounding can put the last line on or past the far edge in spite of the count.
    if (at >= origin + length) break;
    draw(static_cast<float>(at));
  }
}
}  // namespace

VXAnnoLayer::VXAnnoLayer(VXAnnoContainer* container)
    : m_name(VXAnnoRessourceManager::Instance().DefaultLayerName()),
      m_container(container),
      m_boundingRectPen(std::make_unique<Gdiplus::Pen>(Color(255, 255, 255, 255), 1.0f)),
      m_gripperPen(std::make_unique<Gdiplus::Pen>(Color(255, 255, 255, 255), 1.0f)),
      m_gripperBrush(std::make_unique<Gdiplus::SolidBrush>(Color(255, 220, 220, 220))),
      m_rotateGripperPen(std::make_unique<Gdiplus::Pen>(Color(255, 255, 255, 255), 1.0f)),
      m_rotateGripperBrush(std::make_unique<Gdiplus::SolidBrush>(Color(255, 0, 255, 0))),
      m_curveGripperPen(std::make_unique<Gdiplus::Pen>(Color(255, 64, 255, 255), 1.0f)),
      m_curveGripperBrush(std::make_unique<Gdiplus::SolidBrush>(Color(255, 32, 200, 200))) {
  // A new layer has its own id at once; Load replaces it with the stored one.
  VXGUID::GenerateGUID(m_id);
  m_boundingRectPen->SetDashStyle(Gdiplus::DashStyleDash);
  m_rotateGripperPen->SetDashStyle(Gdiplus::DashStyleDash);
}

VXAnnoLayer::~VXAnnoLayer() { DeleteAll(); }

void VXAnnoLayer::MarkModified() {
  if (m_container) m_container->SetModified(true);
}

// Only empties the layer: it neither releases the mouse capture nor marks or repaints anything.
// Clear does that around it, and the destructor needs none of it.
void VXAnnoLayer::DeleteAll() {
  m_trackedObject = nullptr;
  m_editPolygon = nullptr;
  m_trackingTarget = VXAnnoObject::htNone;
  for (VXAnnoObject* object : m_objects) delete object;
  m_objects.clear();
}

// A null rectangle invalidates the whole client area. Without a container, or a window with a
// handle, nothing happens.
void VXAnnoLayer::UpdateParent(const CRect* rect) const {
  CWnd* wnd = m_container ? m_container->Wnd() : nullptr;
  if (!wnd || !wnd->GetSafeHwnd()) return;
  wnd->InvalidateRect(rect, TRUE);
}

bool VXAnnoLayer::IsCtrl() const { return VXGUIKeyboard::CTRLPressed(); }
bool VXAnnoLayer::IsShift() const { return VXGUIKeyboard::SHIFTPressed(); }
bool VXAnnoLayer::IsAlt() const { return VXGUIKeyboard::ALTPressed(); }

void VXAnnoLayer::SetVisible(bool visible) {
  // Setting the value it already has does not mark the container modified.
  if (visible != m_visible) MarkModified();
  m_visible = visible;
}

// Holds the value to [0, 1]: 1.5 becomes 1 and -0.2 becomes 0. NaN fails the comparison and
// becomes 0 as well.
void VXAnnoLayer::SetAlpha(float alpha) { m_alpha = alpha >= 0 ? std::min(alpha, 1.0f) : 0.0f; }

void VXAnnoLayer::OnContainerPropertiesChanged() {
  for (VXAnnoObject* object : m_objects) object->OnContainerPropertiesChanged();
}

void VXAnnoLayer::Clear() {
  // A drag whose object goes ends with it, capture and all.
  if (m_trackedObject || m_editPolygon) SetTrackingCapture(false);
  DeleteAll();
  MarkModified();
  Repaint();
}

// The layer owns the object once it is in the list. When the position object is not found, the new
// one gets neither id nor layer and stays with the caller.
void VXAnnoLayer::AddObject(VXAnnoObject* object, VXAnnoObject* position, bool before) {
  ++m_nextObjectId;
  if (!position) {
    object->ID() = m_nextObjectId;
    object->Layer() = this;
    m_objects.push_back(object);
  } else {
    const auto at = std::find(m_objects.begin(), m_objects.end(), position);
    if (at != m_objects.end()) {
      object->ID() = m_nextObjectId;
      object->Layer() = this;
      // Beneath the position object, or directly above it.
      m_objects.insert(before ? at : at + 1, object);
    }
  }
  MarkModified();
  OnEndEditPolygon(true);
  Repaint();
}

void VXAnnoLayer::DeleteObject(VXAnnoObject* object) {
  OnEndEditPolygon(true);
  // Deletes only what this layer held, so an object of another layer is left alone.
  if (DetachObject(object)) delete object;
  MarkModified();
  Repaint();
}

// Takes the object out without destroying it; on true, ownership passes to the caller. False means
// it was not in this layer and nothing changed.
bool VXAnnoLayer::DetachObject(VXAnnoObject* object) {
  const auto at = std::find(m_objects.begin(), m_objects.end(), object);
  if (at == m_objects.end()) return false;
  if (m_trackedObject == object) {
    SetTrackingCapture(false);
    m_trackedObject = nullptr;
  }
  // The caller may delete it: the drawing state must not point at it.
  if (m_editPolygon && m_editPolygon == object) DropEditPolygon();
  m_objects.erase(at);
  MarkModified();
  Repaint();
  return true;
}

void VXAnnoLayer::DeleteSelection() {
  OnEndEditPolygon(true);
  std::vector<VXAnnoObject*> kept;
  // Goes by the selected flag alone, so hidden objects that are selected are deleted too. The
  // others keep their order.
  for (VXAnnoObject* object : m_objects) {
    if (object->GetSelected())
      delete object;
    else
      kept.push_back(object);
  }
  m_objects.swap(kept);
  if (m_trackedObject) SetTrackingCapture(false);
  m_trackedObject = nullptr;
  MarkModified();
  Repaint();
}

// The place counts from the bottom, 0 being the lowest; -1 means the object is not in this layer.
int VXAnnoLayer::GetZOrder(const VXAnnoObject* object) const {
  const auto at = std::find(m_objects.begin(), m_objects.end(), object);
  return at == m_objects.end() ? -1 : static_cast<int>(at - m_objects.begin());
}

// The index is the place in the list after the object has been taken out: moving a in [a, b, c] to
// 1 gives [b, a, c]. An index outside the remaining list, negative ones included, puts the object
// on top.
void VXAnnoLayer::SetZOrder(VXAnnoObject* object, int index) {
  const int from = GetZOrder(object);
  if (from < 0) return;
  m_objects.erase(m_objects.begin() + from);
  if (index >= 0 && index < static_cast<int>(m_objects.size()))
    m_objects.insert(m_objects.begin() + index, object);
  else
    m_objects.push_back(object);
  MarkModified();
  Repaint();
}

// The full size is one past the last valid index once the object is out, so SetZOrder appends it.
void VXAnnoLayer::BringToTop(VXAnnoObject* object) { SetZOrder(object, static_cast<int>(m_objects.size())); }
void VXAnnoLayer::BringToBottom(VXAnnoObject* object) {
  if (GetZOrder(object) >= 0) SetZOrder(object, 0);
}

void VXAnnoLayer::BringUp(VXAnnoObject* object) {
  const int at = GetZOrder(object);
  // An object that is already on top, or not in the layer, changes nothing and does not mark the
  // container.
  if (at < 0 || at + 1 >= static_cast<int>(m_objects.size())) return;
  std::swap(m_objects[at], m_objects[at + 1]);
  MarkModified();
  Repaint();
}

void VXAnnoLayer::BringDown(VXAnnoObject* object) {
  const int at = GetZOrder(object);
  if (at <= 0) return;
  std::swap(m_objects[at], m_objects[at - 1]);
  MarkModified();
  Repaint();
}

// The selected objects keep their relative order: single steps start from the
// end they move toward, moves to one end start from the other end.
void VXAnnoLayer::BringToTop() {
  std::vector<VXAnnoObject*> selection;
  GetSelection(selection, false);
  // With a and c selected in [a, b, c, d], the steps give [b, c, d, a] and then [b, d, a, c]. The
  // selection is a separate list, so reordering the layer does not disturb the loop.
  for (VXAnnoObject* object : selection) BringToTop(object);
}
void VXAnnoLayer::BringToBottom() {
  std::vector<VXAnnoObject*> selection;
  GetSelection(selection, false);
  for (auto it = selection.rbegin(); it != selection.rend(); ++it) BringToBottom(*it);
}
void VXAnnoLayer::BringUp() {
  std::vector<VXAnnoObject*> selection;
  GetSelection(selection, false);
  // With a and b selected in [a, b, c], starting at b gives [a, c, b] and then [c, a, b]. Starting
  // at a would end in [a, b, c] again.
  for (auto it = selection.rbegin(); it != selection.rend(); ++it) BringUp(*it);
}
void VXAnnoLayer::BringDown() {
  std::vector<VXAnnoObject*> selection;
  GetSelection(selection, false);
  for (VXAnnoObject* object : selection) BringDown(object);
}

// Clears focus along with selection, and calls both hooks for every object, even one that had
// neither.
void VXAnnoLayer::ResetSelection() {
  for (VXAnnoObject* object : m_objects) {
    object->SetSelected(false);
    object->SetFocused(false);
    if (m_container) {
      m_container->OnObjectSelect(object);
      m_container->OnObjectFocus(object);
    }
  }
}

void VXAnnoLayer::SelectAll() {
  for (VXAnnoObject* object : m_objects) {
    object->SetSelected(true);
    if (m_container) m_container->OnObjectSelect(object);
  }
}

void VXAnnoLayer::SelectObject(VXAnnoObject* object, bool exclusive) {
  if (exclusive) ResetSelection();
  // A null object with exclusive set simply clears the selection.
  if (!object) return;
  object->SetSelected(true);
  if (m_container) m_container->OnObjectSelect(object);
}

void VXAnnoLayer::FocusObject(VXAnnoObject* object) {
  // Takes the focus from every object that has it first, so at most the given one is left focused.
  // Null only removes the focus.
  for (VXAnnoObject* other : m_objects) {
    if (!other->GetFocused()) continue;
    other->SetFocused(false);
    if (m_container) m_container->OnObjectFocus(other);
  }
  if (!object) return;
  object->SetFocused(true);
  if (m_container) m_container->OnObjectFocus(object);
}

void VXAnnoLayer::FocusNext(bool forward) {
  if (m_objects.empty()) return;
  const auto focused = std::find_if(m_objects.begin(), m_objects.end(), [](auto* o) { return o->GetFocused(); });
  // With nothing focused, the lowest object gets the focus but is not selected.
  if (focused == m_objects.end()) {
    FocusObject(m_objects.front());
    return;
  }
  const size_t count = m_objects.size();
  const size_t at = static_cast<size_t>(focused - m_objects.begin());
  // Wraps at both ends. Adding count - 1 instead of subtracting 1 keeps the unsigned value from
  // going below zero: from 0 of 3, going back gives (0 + 2) % 3 = 2.
  VXAnnoObject* next = m_objects[forward ? (at + 1) % count : (at + count - 1) % count];
  // Selecting has to come first, as the exclusive selection also clears the focus.
  SelectObject(next, true);
  FocusObject(next);
}

bool VXAnnoLayer::HasSelection() const {
  return std::any_of(m_objects.begin(), m_objects.end(), [](auto* o) { return o->GetVisible() && o->GetSelected(); });
}

// Replaces what the list held, and fills it from bottom to top; the moves of a whole selection
// rely on that order. With all set, hidden objects and the polygon being drawn are included.
void VXAnnoLayer::GetSelection(std::vector<VXAnnoObject*>& out, bool all) const {
  out.clear();
  for (VXAnnoObject* object : m_objects) {
    if (!object->GetSelected()) continue;
    // The polygon being drawn is not yet one the user can act on.
    if (!all && (!object->GetVisible() || (m_editPolygon && m_editPolygon == object))) continue;
    out.push_back(object);
  }
}

VXAnnoObject* VXAnnoLayer::GetFocusedObject() const {
  for (VXAnnoObject* object : m_objects)
    if (object->GetFocused()) return object;
  return nullptr;
}

// Searches from the top down, so of overlapping objects the one drawn last wins. When nothing is
// hit the target keeps its old value.
VXAnnoObject* VXAnnoLayer::GetObjectFromPoint(const PointF& point, VXAnnoObject::EHitTarget& target) const {
  for (auto it = m_objects.rbegin(); it != m_objects.rend(); ++it) {
    if (!(*it)->GetVisible()) continue;
    const VXAnnoObject::EHitTarget hit = (*it)->HitTest(point);
    if (hit != VXAnnoObject::htNone) {
      target = hit;
      return *it;
    }
  }
  return nullptr;
}

SizeF VXAnnoLayer::GetGripperSize() const {
  if (!m_container) return SizeF(8, 8);
  const VXAnnoContainer::SProperties& p = m_container->Properties();
  // Eight pixels at 96 dpi, divided by the zoom so that grippers keep their size on screen: at
  // zoom 2 the result is 4, which is then drawn twice as large.
  return SizeF(static_cast<float>(p.Dpi.X * 8 / 96 / p.Zoom), static_cast<float>(p.Dpi.Y * 8 / 96 / p.Zoom));
}

PointF VXAnnoLayer::AdjustPointToGrid(PointF point) const {
  // Holding Alt suspends snapping.
  if (!m_container || IsAlt() || !m_container->Properties().SnapToGrid) return point;
  const VXAnnoContainer::SProperties& p = m_container->Properties();
  auto snap = [](float v, float g) {
    return g != 0 ? static_cast<float>(std::trunc((static_cast<double>(v) + 0.5) / g) * g) : v;
  };
  return PointF(snap(point.X, p.GridSize.X), snap(point.Y, p.GridSize.Y));
}

const Gdiplus::Pen* VXAnnoLayer::GetBoundingRectPen(const VXAnnoObject*) const { return m_boundingRectPen.get(); }

void VXAnnoLayer::Draw(Gdiplus::Graphics* g) {
  if (!g) return;
  if (m_container) {
    const VXAnnoContainer::SProperties& p = m_container->Properties();
    if (p.ShowGrid && p.SnapToGrid && p.GridSize.X > 0 && p.GridSize.Y > 0) {
      Gdiplus::Pen pen(Color(64, 128, 128, 255), -1.0f);
      const float left = p.Origin.X, top = p.Origin.Y;
      const float right = left + p.ImageSize.Width, bottom = top + p.ImageSize.Height;
      // Horizontal lines are spaced along y, so they are thinned by the vertical scale.
      AnnoLayerGridLines(top, p.GridSize.Y, p.ImageSize.Height, AnnoLayerDeviceScale(g, true),
                         [&](float y) { g->DrawLine(&pen, left, y, right, y); });
      AnnoLayerGridLines(left, p.GridSize.X, p.ImageSize.Width, AnnoLayerDeviceScale(g, false),
                         [&](float x) { g->DrawLine(&pen, x, top, x, bottom); });
    }
  }
  // Objects come after the grid and in list order, so they cover it and later ones cover earlier
  // ones.
  for (VXAnnoObject* object : m_objects) object->Draw(g);
}

bool VXAnnoLayer::Store(CRKFile* file) const {
  *file << static_cast<WORD>(1) << m_reserved << m_id << m_name << m_visible << m_alpha
        << static_cast<int>(m_objects.size());
  // Class id and class data go ahead of each object's own record, because Load needs them to
  // create the object that reads the rest.
  for (const VXAnnoObject* object : m_objects) {
    *file << static_cast<int>(object->ClassID()) << object->ClassData();
    object->Store(file);
  }
  return true;
}

// Replaces the content of the layer. On false, the fields and objects read so far stay in it, so
// the caller must not take the layer as unchanged.
bool VXAnnoLayer::Load(CRKFile* file) {
  Clear();
  WORD version = 0;
  int count = 0;
  *file >> version >> m_reserved >> m_id >> m_name >> m_visible >> m_alpha >> count;
  // An alpha that is no number was never set; one outside [0, 1] is held to
  // it, as SetAlpha holds it.
  if (!std::isfinite(m_alpha)) return false;
  // The qualified name calls this class's own version, whatever a derived class may define.
  VXAnnoLayer::SetAlpha(m_alpha);
  m_nextObjectId = 0;
  // A count of zero or less reads no objects.
  for (int i = 0; i < count; ++i) {
    int classId = 0;
    CString classData;
    *file >> classId >> classData;
    VXAnnoObject* object =
        VXAnnoContainer::CreateInstance(this, static_cast<VXAnnoObject::EClassID>(classId), classData);
    // A sticker gone from the catalogue keeps its record, so that it and the
    // objects after it are not lost.
    if (!object && classId == VXAnnoObject::classSticker) object = VXAnnoSticker::CreateMissing(this, classData);
    if (!object) return false;
    // The object joins the list before it reads its record, so the layer already owns it if
    // reading is cut short by an exception.
    m_objects.push_back(object);
    object->Load(file);
    // Keeps the counter at the highest id read: after ids 3 and 7, the next object added gets 8.
    m_nextObjectId = std::max(m_nextObjectId, object->ID());
  }
  return true;
}
