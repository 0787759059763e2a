// The value windows of the rating and label rows, and the rating row's
// (see RKControlRatingWnd.h).
#include "src/app/mdpanel/RKControlRatingWnd.h"

#include "gui/VXGUIOffScreenDC.h"
#include "ui/Mouse.h"
#include "src/app/mdpanel/RKControlRating.h"

BEGIN_MESSAGE_MAP(CRKControlValueWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

bool CRKControlValueWnd::CreateFor(CWnd* pPanel, UINT nID) {
  if (GetSafeHwnd()) return true;
  if (!pPanel || !pPanel->GetSafeHwnd()) return false;
  return Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), pPanel, nID) != FALSE;
}

void CRKControlValueWnd::Place(const CRect& rectInPanel) {
  m_origin = rectInPanel.TopLeft();
  if (GetSafeHwnd()) MoveWindow(&rectInPanel, TRUE);
}

void CRKControlValueWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  VXGUIOffScreenDC buffer(&dc, client);
  DrawValue(buffer.DC(), CPoint(-m_origin.x, -m_origin.y));
  dc.BitBlt(0, 0, client.Width(), client.Height(), buffer.DC(), 0, 0, SRCCOPY);
}

BOOL CRKControlValueWnd::OnEraseBkgnd(CDC* /*pDC*/) { return TRUE; }

void CRKControlValueWnd::OnMouseMove(UINT /*nFlags*/, CPoint point) {
  if (!m_bTrackingLeave) {
    TRACKMOUSEEVENT track{};
    track.cbSize = sizeof(track);
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = GetSafeHwnd();
    m_bTrackingLeave = ::TrackMouseEvent(&track) != FALSE;
  }
  const CPoint at = ToPanel(point);
  m_pOwner->TrackHot(&at);
}

void CRKControlValueWnd::OnMouseLeave() {
  m_bTrackingLeave = false;
  m_pOwner->TrackHot(nullptr);
}

void CRKControlValueWnd::OnLButtonDown(UINT nFlags, CPoint point) { m_pOwner->OnLButtonDown(nFlags, ToPanel(point)); }

void CRKControlValueWnd::OnLButtonUp(UINT nFlags, CPoint point) { m_pOwner->OnLButtonUp(nFlags, ToPanel(point)); }

CRKControlRatingWnd::CRKControlRatingWnd(CRKControlRating* pOwner) : CRKControlValueWnd(pOwner) {}

void CRKControlRatingWnd::DrawValue(CDC* pDC, CPoint shift) {
  static_cast<CRKControlRating*>(m_pOwner)->DrawValue(pDC, shift);
}
