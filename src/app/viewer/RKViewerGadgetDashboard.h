#pragma once
// CRKViewerGadgetDashboard (gadget 104): the camera settings of the shown
// file as the dashboard renderer draws them (CDashboardRendererImage, the
// metadata panel's too), over a drop shadow. The rendered picture is kept
// until the file's data or the gadget's size changes, so a frame only
// blends it. UI thread only.
#include <memory>

#include "src/app/viewer/RKViewerGadget.h"

class CDashboardRendererImage;

class CRKViewerGadgetDashboard : public CRKViewerGadget {
 public:
  static constexpr COLORREF kBackground{0x202020};
  // The overlay bitmap of the resources blended over the rendered page.
  static constexpr LONG kOverlayBitmap = 116;

  explicit CRKViewerGadgetDashboard(CWnd* owner);
  ~CRKViewerGadgetDashboard() override;

  void GetSize(CSize& size) override;
  void GetRect(CRect& rect) override { rect = m_rect; }
  void SetPos(int x, int y) override { m_rect.MoveToXY(x, y); }
  void SetSize(int cx, int cy) override;
  void Update() override;
  void OnMouseEnter(int x, int y) override;
  void OnMouseLeave() override;
  void Draw(CDC* dc) override;

  CDashboardRendererImage& Renderer() { return *m_renderer; }
  // The kept picture (empty until the next draw after a change).
  const VXPIP& CachedPicture() const { return *m_picture; }
  // How often the picture was rendered.
  int RenderCountForTesting() const { return m_renders; }

 private:
  bool RenderPicture(CDC* dc);

  std::unique_ptr<CDashboardRendererImage> m_renderer;
  CRect m_rect;
  int m_renders = 0;
};
