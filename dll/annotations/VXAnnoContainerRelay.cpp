// The container offers window messages and cursor requests to its layers.
#include "annotations/VXAnnoContainer.h"
#include "annotations/VXAnnoLayer.h"
#include "ui/AfxWin.h"

// A null message or a window without a handle ends here, before a layer is asked.
bool VXAnnoContainer::RelayEvent(MSG* msg) {
  if (!m_visible || !msg || !m_wnd || !m_wnd->GetSafeHwnd()) return false;
  for (VXAnnoLayer* layer : m_layers)
    if (layer->Visible() && layer->RelayEvent(msg)) return true;
  return false;
}

bool VXAnnoContainer::OnSetCursor(UINT hitTest, UINT message) {
  if (!m_visible) return false;
  // The active layer's answer is final: when it returns false, no other layer is asked.
  if (m_activeLayer && m_activeLayer->Visible()) return m_activeLayer->OnSetCursor(hitTest, message);
  for (VXAnnoLayer* layer : m_layers)
    if (layer->Visible()) return layer->OnSetCursor(hitTest, message);
  return false;
}

bool VXAnnoContainer::IsTracking() {
  if (!m_visible) return false;
  // Any visible layer that tracks is enough; the active one is asked first because it is the
  // likeliest.
  if (m_activeLayer && m_activeLayer->Visible() && m_activeLayer->IsTracking()) return true;
  for (VXAnnoLayer* layer : m_layers)
    if (layer->Visible() && layer->IsTracking()) return true;
  return false;
}
