#pragma once
// CRKControlPanelCaptionWnd: the caption bar across the top of a metadata
// panel section: the collapse triangle, the caption and, where the section
// shows one, the menu button. A click on the menu button opens the
// section's menu; a click anywhere else collapses or expands the section.
// The bar lightens while the pointer is over it.
//
// User-interface thread only; the section owns the bar and outlives its
// window. Nothing here fails.
#include "ui/AfxWin.h"
#include "win32/Geometry.h"

class CRKControlPanel;

class CRKControlPanelCaptionWnd : public CWnd {
 public:
  static constexpr UINT kControlID = 100;

  explicit CRKControlPanelCaptionWnd(CRKControlPanel* pPanel) : m_pPanel(pPanel) {}

  // The client rectangle shrunk by 2, from right - w - 8 (w from the
  // triangle's size of font 0).
  CRect GetMenuButtonRect() const;
  bool IsHot() const { return m_bHot; }

 protected:
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  DECLARE_MESSAGE_MAP()

 private:
  // The triangle's width: two thirds of the height of font 0.
  static int TriangleWidth();
  void Paint(CDC* pDC, const CRect& rect);

  CRKControlPanel* m_pPanel;
  bool m_bHot = false;
};
