// The layer's polygon-drawing state: every click appends a point to the
// polygon being drawn; Enter or a double click keeps it, Escape abandons it.
#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "annotations/VXAnnoPolygon.h"
#include "ui/Mouse.h"

using Gdiplus::PointF;

bool VXAnnoLayer::OnBeginEditPolygon(VXAnnoPolygon* polygon) {
  m_layerState = layerEditPolygon;
  ResetSelection();
  m_editPolygon = polygon;
  if (polygon && polygon->Points().empty()) polygon->AddPoint(PointF(0.5f, 0.5f));
  SetTrackingCapture(true);
  return true;
}

bool VXAnnoLayer::OnEndEditPolygon(bool cancel) {
  if (m_layerState != layerEditPolygon) return !cancel;
  m_layerState = layerNormal;
  bool kept = false;
  if (VXAnnoPolygon* polygon = m_editPolygon) {
    // Forgotten first: deleting it must not find it still being drawn.
    m_editPolygon = nullptr;
    if (!cancel && polygon->Points().size() >= 2) {
      polygon->SetSelected(true);
      kept = true;
    } else {
      DeleteObject(polygon);
    }
    MarkModified();
  }
  SetTrackingCapture(false);
  Repaint();
  return kept;
}

void VXAnnoLayer::DropEditPolygon() {
  if (!m_editPolygon) return;
  m_editPolygon = nullptr;
  SetTrackingCapture(false);
}

bool VXAnnoLayer::EditPolygonLButtonDown(PointF p) {
  if (!m_editPolygon) return false;
  p = AdjustPointToGrid(p);
  m_pressPoint = p;
  const Gdiplus::SizeF size = m_editPolygon->ImageSize();
  // Without an image size a point would be infinite and poison the stream.
  if (size.Width > 0 && size.Height > 0) m_editPolygon->AddPoint(PointF(p.X / size.Width, p.Y / size.Height));
  Repaint();
  return true;
}

bool VXAnnoLayer::EditPolygonChar(UINT key) {
  if (key == VK_RETURN) {
    OnEndEditPolygon(false);
    return true;
  }
  if (key == VK_ESCAPE) {
    OnEndEditPolygon(true);
    return true;
  }
  return false;
}
