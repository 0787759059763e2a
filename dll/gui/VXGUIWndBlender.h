#pragma once
// A window that shows another window's picture behind a coloured veil: it
// asks its client window to paint into an off-screen DC (WM_PAINT with the
// DC in wParam), fills itself with the veil colour and blends the picture
// over it with the veil's opacity. The client is not owned; it must outlive
// the blender or be taken away with SetClientWindow(nullptr).
#include "gui/RKGuiExport.h"
#include "ui/AfxWin.h"

class RKGUI_API VXGUIWndBlender : public CWnd {
  DECLARE_DYNAMIC(VXGUIWndBlender)

 public:
  VXGUIWndBlender(CWnd* pClient = nullptr, COLORREF crBlinds = static_cast<COLORREF>(0), BYTE nOpacity = 128);
  void SetBlindsColor(COLORREF crBlinds, BYTE nOpacity);
  void SetClientWindow(CWnd* pClient);

 protected:
  // Takes WS_CLIPSIBLINGS and WS_CLIPCHILDREN off: the veil covers what
  // lies below it.
  BOOL PreCreateWindow(CREATESTRUCTW& cs) override;
  // Creation, destruction, sizing and focus take the base handling; the
  // background is never erased (the paint covers it).
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  CWnd* m_pClient = nullptr;
  COLORREF m_crBlinds = static_cast<COLORREF>(0);
  BYTE m_nOpacity = 128;
};
