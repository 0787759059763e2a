// CRKViewerGadgetDashboard: the camera dashboard gadget (RKViewerGadgetDashboard.h).
#include "src/app/viewer/RKViewerGadgetDashboard.h"

#include <algorithm>
#include <vector>

#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "src/app/dashboard/DashboardRendererImage.h"
#include "src/app/resmanager/RKResManager.h"

namespace {

// The renderer's third argument: the gadget's own page.
constexpr int kDashboardRenderMode = 9;

}  // namespace

// The renderer must exist before the body runs, because the starting rectangle is taken from its
// page size.
CRKViewerGadgetDashboard::CRKViewerGadgetDashboard(CWnd* owner)
    : CRKViewerGadget(owner, eDashboard),
      m_renderer(std::make_unique<CDashboardRendererImage>()) {
  // The picture object exists from the start, still without an image, so Update, SetSize and Draw
  // use the pointer without a null check.
  m_picture = std::make_unique<VXPIP>();
  m_takesOutside = true;
  m_hasShadow = true;
  const CSize size = m_renderer->GetSize();
  // The page size plus 20 pixels each way, but at least 200 by 120: a page of 300 by 90 gives a
  // gadget of 320 by 120.
  m_rect = CRect(0, 0, std::max<int>(200, size.cx + 20), std::max<int>(120, size.cy + 20));
}

CRKViewerGadgetDashboard::~CRKViewerGadgetDashboard() = default;

void CRKViewerGadgetDashboard::GetSize(CSize& size) { size = m_renderer->GetSize(); }

void CRKViewerGadgetDashboard::SetSize(int cx, int cy) {
  // Each layout sizes the gadget again: the same size keeps the shadow and the picture.
  if (cx == m_rect.Width() && cy == m_rect.Height() && m_shadowImage) return;
  // The edges move before RenewShadow, which is handed the new rectangle. Unloading the picture
  // makes the next Draw render the page at the new size.
  m_rect.right = m_rect.left + cx;
  m_rect.bottom = m_rect.top + cy;
  RenewShadow(m_rect);
  m_picture->Unload();
}

void CRKViewerGadgetDashboard::Update() {
  const UINT file = OwnerFileId();
  // With no file shown the id is 0 and the renderer gets an empty list, not a list holding 0.
  m_renderer->SetFiles(file ? std::vector<unsigned int>{file} : std::vector<unsigned int>{}, file);
  m_picture->Unload();
  Repaint();
}

void CRKViewerGadgetDashboard::OnMouseEnter(int, int) { Repaint(); }
void CRKViewerGadgetDashboard::OnMouseLeave() { Repaint(); }

// Renders the page into m_picture at the gadget's size. False, for an empty rectangle or a failed
// Create, makes Draw skip the frame.
bool CRKViewerGadgetDashboard::RenderPicture(CDC* dc) {
  const int width = m_rect.Width(), height = m_rect.Height();
  if (width <= 0 || height <= 0 || !m_picture->Create(width, height, 24, kBackground)) return false;
  {
    VXPIPDC memory(m_picture.get(), dc, true);
    m_renderer->Render(&memory, CRect(0, 0, width, height), kDashboardRenderMode);
    VXPIP* overlay = nullptr;
    CRKResManager* resources = CRKResManager::Instance();
    if (resources && resources->GetBitmap(kOverlayBitmap, overlay) && overlay && overlay->HasImage()) {
      // The overlay is resized in a copy, so the bitmap obtained from the resource manager keeps
      // its own size. Without an overlay the page stays as rendered.
      VXPIP sized;
      if (sized.Copy(*overlay) && sized.Resize(width, height, VXPIP::eResampleSmooth, true))
        sized.AlphaBlend(&memory, 0, 0, 255, true);
    }
    memory.Flush(false);
  }
  // The alpha is set after the drawing is flushed, since GDI drawing does not maintain it. The
  // colours are premultiplied last because that depends on the final alpha.
  m_picture->FillAlphaMask(255);
  m_picture->SetPreMultiplyAlpha(true);
  PictureDrawn();
  ++m_renders;
  return true;
}

void CRKViewerGadgetDashboard::Draw(CDC* dc) {
  if (!dc || !m_visible) return;
  // Rendering happens only when no picture is kept. The opacity is applied in the blend below, so
  // changing it needs no new rendering.
  if (!m_picture->HasImage() && !RenderPicture(dc)) return;
  BlendWithShadow(dc, m_rect.TopLeft(), m_opacity);
}
