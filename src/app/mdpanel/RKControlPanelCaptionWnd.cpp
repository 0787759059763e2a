// The caption bar of a metadata panel section (see
// RKControlPanelCaptionWnd.h).
#include "src/app/mdpanel/RKControlPanelCaptionWnd.h"

#include "gui/RKPaintManager.h"
#include "gui/VXGUIOffScreenDC.h"
#include "src/app/mdpanel/RKControlPanel.h"
#include "ui/Mouse.h"

BEGIN_MESSAGE_MAP(CRKControlPanelCaptionWnd, CWnd)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

int CRKControlPanelCaptionWnd::TriangleWidth() {
  // The height of the normal font is divided in whole numbers before doubling: a height of 16
  // gives 16 / 3 = 5 and a width of 10. Without font metrics the width is 0.
  const TEXTMETRICW* tm = CRKPaintManager::Instance().GetFontMetrics(CRKPaintManager::FontNormal);
  return ((tm ? tm->tmHeight : 0) / 3) * 2;
}

CRect CRKControlPanelCaptionWnd::GetMenuButtonRect() const {
  CRect rect;
  GetClientRect(&rect);
  rect.DeflateRect(2, 2);
  // The + 2 takes back the deflation on the right, so the left edge matches the menu bars that
  // Paint draws: in a client 200 wide with a triangle of 10, 198 + 2 - 10 - 8 = 182.
  rect.left = rect.right + 2 - TriangleWidth() - 8;
  return rect;
}

// Paint covers the whole client through the off-screen bitmap, so erasing first would only add
// flicker.
BOOL CRKControlPanelCaptionWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CRKControlPanelCaptionWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // The paint DC already exists here, so an empty bar still validates its update region and gets
  // no endless WM_PAINT.
  if (client.IsRectEmpty()) return;
  VXGUIOffScreenDC offscreen(&dc, client);
  Paint(offscreen.DC(), client);
  offscreen.BitBlt(&dc, 0, 0, 0, 0, 0, 0);
}

void CRKControlPanelCaptionWnd::Paint(CDC* pDC, const CRect& rect) {
  using PM = CRKPaintManager;
  PM& paint = PM::Instance();
  COLORREF base = m_pPanel->GetPanelColor();
  if (m_bHot) base = PM::LightenColor(base, 32);
  CRect fill = rect;
  paint.GradientFill(pDC, &fill, PM::LightenColor(base, 16), PM::DarkenColor(base, 16), FALSE);
  pDC->Draw3dRect(&rect, PM::LightenColor(base, 64), PM::DarkenColor(base, 64));
  const TEXTMETRICW* tm = paint.GetFontMetrics(PM::FontNormal);
  // w repeats TriangleWidth and has to stay equal to it, or the drawn menu bars and the clickable
  // rectangle drift apart.
  const int h = tm ? tm->tmHeight : 0, w = (h / 3) * 2, d = w / 3;
  const COLORREF text = m_pPanel->GetPanelTextColor();
  CPen pen(PS_SOLID, 1, text);
  CBrush brush(text);
  CPen* oldPen = pDC->SelectObject(&pen);
  CBrush* oldBrush = pDC->SelectObject(&brush);
  if (m_pPanel->IsCollapsed()) {
    // Points right, centred in the bar: with h = 16, d is 3, so a bar 20 high gives f = 4 and the
    // corners (4,4), (10,10), (4,16).
    const int f = rect.top + (rect.Height() - 4 * d) / 2;
    const POINT points[] = {{4, f}, {2 * d + 4, f + 2 * d}, {4, f + 4 * d}};
    pDC->Polygon(points, 3);
  } else {
    // Points down, 2 * d high: the same font and bar give f = 7 and the corners (4,7), (14,7),
    // (9,13).
    const int f = rect.top + (rect.Height() - 2 * d) / 2;
    const POINT points[] = {{4, f}, {w + 4, f}, {h / 3 + 4, f + 2 * d}};
    pDC->Polygon(points, 3);
  }
  if (m_pPanel->HasMenuButton()) {
    // Three bars 2 high at a pitch of 3 take up 8 pixels, the height centred here.
    const int t = rect.top + (rect.Height() - 8) / 2;
    for (int bar = 0; bar < 3; ++bar) pDC->FillSolidRect(rect.right - w - 8, t + 3 * bar, w, 2, text);
    const int v = rect.right - 2 * w - 8;
    const POINT arrow[] = {{v, t}, {v + 4, t}, {v + 2, t + 2}};
    pDC->Polygon(arrow, 3);
  }
  // The old brush and pen go back before the local ones are destroyed, since a GDI object must not
  // be deleted while selected.
  pDC->SelectObject(oldBrush);
  pDC->SelectObject(oldPen);
  CString caption;
  GetWindowText(caption);
  CRect textRect = rect;
  // The triangle ends at w + 4 at the most, which leaves a gap of 4 before the caption.
  textRect.left += w + 8;
  paint.DrawTextW(pDC, PM::FontBold, textRect, caption, text,
                  DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void CRKControlPanelCaptionWnd::OnLButtonDown(UINT, CPoint point) {
  if (m_pPanel->HasMenuButton() && GetMenuButtonRect().PtInRect(point)) m_pPanel->OnMenuButton();
  else m_pPanel->Expand(m_pPanel->IsCollapsed());
}

// Windows reports the second press of a fast pair as a double click, so it is passed on to count
// as a click of its own.
void CRKControlPanelCaptionWnd::OnLButtonDblClk(UINT nFlags, CPoint point) { OnLButtonDown(nFlags, point); }

void CRKControlPanelCaptionWnd::OnMouseMove(UINT, CPoint) {
  // A leave request is used up by one WM_MOUSELEAVE, so each move asks again. Without it the bar
  // would stay light.
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof(track);
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = m_hWnd;
  ::TrackMouseEvent(&track);
  if (!m_bHot) {
    m_bHot = true;
    Invalidate(FALSE);
  }
}

void CRKControlPanelCaptionWnd::OnMouseLeave() {
  m_bHot = false;
  Invalidate(FALSE);
}
