// CRKBusyOverlayWnd (RKBusyOverlayWnd.h).
#include "src/app/panes/RKBusyOverlayWnd.h"

#include <algorithm>

#include "gdi/WindowPaint.h"
#include "gui/RKPaintManager.h"
#include "imaging/VXPIP.h"
#include "imaging/VXPIPDC.h"
#include "ui/WinUser.h"

namespace {
// The HSV value cannot drop by more than all of it.
constexpr int kBusyOverlayMostDarkening = 100;
}  // namespace

BEGIN_MESSAGE_MAP(CRKBusyOverlayWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
END_MESSAGE_MAP()

CRKBusyOverlayWnd::CRKBusyOverlayWnd(CWnd* pOwner, LPCWSTR lpszMessage)
    : m_pOwner(pOwner), m_strMessage(lpszMessage ? lpszMessage : u"") {}

CRKBusyOverlayWnd::~CRKBusyOverlayWnd() = default;

// Without clipping its siblings the overlay is drawn above them.
BOOL CRKBusyOverlayWnd::PreCreateWindow(CREATESTRUCTW& cs) {
  cs.style &= ~static_cast<LONG>(WS_CLIPSIBLINGS);
  return CWnd::PreCreateWindow(cs);
}

BOOL CRKBusyOverlayWnd::Show(bool bShow, bool bDisableOwner) {
  if (!m_hWnd || !m_pOwner || !m_pOwner->GetSafeHwnd()) return FALSE;
  if (bShow) {
    if (!m_pSnapshot) m_pSnapshot = std::make_unique<VXPIP>();
    m_bOwnerDisabled = bDisableOwner;
    if (bDisableOwner) m_pOwner->EnableWindow(FALSE);
    CRect client;
    m_pOwner->GetClientRect(&client);
    m_bPlacing = true;
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, client.Width(), client.Height(), SWP_SHOWWINDOW);
    m_bPlacing = false;
    if (!client.IsRectEmpty() &&
        (!m_bCaptured || m_pSnapshot->Width() != client.Width() || m_pSnapshot->Height() != client.Height()))
      Capture(client);
    m_bShown = true;
  } else if (m_bShown) {
    if (m_bOwnerDisabled) m_pOwner->EnableWindow(TRUE);
    m_bOwnerDisabled = false;
    ShowWindow(SW_HIDE);
    if (m_pSnapshot) m_pSnapshot->Unload();
    m_bCaptured = m_bShown = false;
  }
  return PaintNow();
}

bool CRKBusyOverlayWnd::Resize() {
  if (m_hWnd && m_pOwner && m_pOwner->GetSafeHwnd()) {
    CRect client;
    m_pOwner->GetClientRect(&client);
    MoveWindow(0, 0, client.Width(), client.Height(), TRUE);
  }
  return true;
}

// The owner's pixels as they are now, before the overlay paints over them.
void CRKBusyOverlayWnd::Capture(const CRect& client) {
  if (!m_pSnapshot->LoadWindow(m_pOwner, client)) return;
  const int darkening = std::min<int>(m_nDarkening, kBusyOverlayMostDarkening);
  m_pSnapshot->AdjustHSV(0, 0, static_cast<short>(-darkening));
  if (!m_strMessage.IsEmpty()) DrawMessage();
  m_bCaptured = true;
}

void CRKBusyOverlayWnd::DrawMessage() {
  VXPIPDC dc(m_pSnapshot.get(), nullptr, true);
  const CRect picture(0, 0, m_pSnapshot->Width(), m_pSnapshot->Height());
  CRKPaintManager::Instance().DrawTextW(&dc, m_bLargeText ? CRKPaintManager::Font14 : CRKPaintManager::FontNormal,
                                        picture, m_strMessage, m_clrText, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  dc.Flush(false);
}

// The picture is on the screen before the long work goes on on this thread.
BOOL CRKBusyOverlayWnd::PaintNow() {
  Invalidate(FALSE);
  MSG msg;
  while (::PeekMessageW(&msg, m_hWnd, WM_PAINT, WM_PAINT, PM_REMOVE)) ::DispatchMessageW(&msg);
  UpdateWindow();
  return ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

void CRKBusyOverlayWnd::OnPaint() {
  CPaintDC dc(this);
  if (m_bShown && m_pSnapshot && m_pSnapshot->HasImage()) m_pSnapshot->BitBlt(&dc, 0, 0, 0, 0, 0, 0);
}

// The picture covers the window: nothing is erased under it.
BOOL CRKBusyOverlayWnd::OnEraseBkgnd(CDC*) { return TRUE; }

// A new size needs a new picture; the owner stays as the last show left it.
void CRKBusyOverlayWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (!m_bShown || m_bPlacing) return;
  m_bCaptured = false;
  Show(true, m_bOwnerDisabled);
}
