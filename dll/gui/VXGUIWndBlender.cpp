/*
 * Holds a borrowed client pointer, a colour and an opacity that OnPaint reads anew at each paint;
 * the setters only store their values, so a change shows at the next repaint, which the caller has
 * to request.
 */
#include "gui/VXGUIWndBlender.h"

#include "gui/VXGUIOffScreenDC.h"

IMPLEMENT_DYNAMIC(VXGUIWndBlender, CWnd)

BEGIN_MESSAGE_MAP(VXGUIWndBlender, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
END_MESSAGE_MAP()

VXGUIWndBlender::VXGUIWndBlender(CWnd* pClient, COLORREF crBlinds, BYTE nOpacity)
    : m_pClient(pClient), m_crBlinds(crBlinds), m_nOpacity(nOpacity) {}

void VXGUIWndBlender::SetBlindsColor(COLORREF crBlinds, BYTE nOpacity) {
  m_crBlinds = crBlinds;
  m_nOpacity = nOpacity;
}

void VXGUIWndBlender::SetClientWindow(CWnd* pClient) { m_pClient = pClient; }

BOOL VXGUIWndBlender::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style &= ~(WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  return CWnd::PreCreateWindow(cs);
}



BOOL VXGUIWndBlender::OnEraseBkgnd(CDC*) { return TRUE; }

void VXGUIWndBlender::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  VXGUIOffScreenDC picture(&dc, client);
  if (m_pClient && m_pClient->m_hWnd)
    m_pClient->SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(static_cast<HDC>(picture)), 0);
  // The fill has to come before the blend, which mixes the picture with what the DC already holds.
  dc.FillSolidRect(&client, m_crBlinds);
  picture.AlphaBlend(&dc, 0, 0, m_nOpacity);
}
