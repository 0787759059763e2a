#include "gui/VXGUIWndBlender.h"

#include "gui/VXGUIOffScreenDC.h"

IMPLEMENT_DYNAMIC(VXGUIWndBlender, CWnd)

BEGIN_MESSAGE_MAP(VXGUIWndBlender, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_SETFOCUS()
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

int VXGUIWndBlender::OnCreate(LPCREATESTRUCTW lpCreateStruct) { return CWnd::OnCreate(lpCreateStruct); }

void VXGUIWndBlender::OnDestroy() { CWnd::OnDestroy(); }

BOOL VXGUIWndBlender::OnEraseBkgnd(CDC*) { return TRUE; }

void VXGUIWndBlender::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  VXGUIOffScreenDC picture(&dc, client);
  if (m_pClient && m_pClient->m_hWnd)
    m_pClient->SendMessage(WM_PAINT, reinterpret_cast<WPARAM>(static_cast<HDC>(picture)), 0);
  dc.FillSolidRect(&client, m_crBlinds);
  picture.AlphaBlend(&dc, 0, 0, m_nOpacity);
}

void VXGUIWndBlender::OnSize(UINT nType, int cx, int cy) { CWnd::OnSize(nType, cx, cy); }

void VXGUIWndBlender::OnSetFocus(CWnd* pOldWnd) { CWnd::OnSetFocus(pOldWnd); }
