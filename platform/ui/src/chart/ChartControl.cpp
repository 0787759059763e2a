// The chart control's window (ui/XTPChartControl.h): it paints its content
// at the client size and answers the tips of the bars and slices from the
// layout of its last painting.
#include "ui/XTPChartControl.h"

CXTPChartControl::CXTPChartControl() { m_content.SetContainer(this); }

CXTPChartControl::~CXTPChartControl() { m_content.SetContainer(nullptr); }

void CXTPChartControl::RedrawControl() {
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void CXTPChartControl::Paint(CDC* pDC) {
  CRect client;
  GetClientRect(&client);
  m_content.DrawContent(pDC, client);
}

LRESULT CXTPChartControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      CPaintDC dc(this);
      Paint(&dc);
      return 0;
    }
    case WM_ERASEBKGND:
      return TRUE;
    case WM_SIZE: {
      const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
      RedrawControl();
      return result;
    }
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CXTPChartControl::PreTranslateMessage(MSG* pMsg) {
  if (m_bToolTips && pMsg && pMsg->hwnd == m_hWnd) m_toolTips.FilterToolTipMessage(this, pMsg);
  return CWnd::PreTranslateMessage(pMsg);
}

INT_PTR CXTPChartControl::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  if (!m_bToolTips) return -1;
  const int index = m_content.HitTest(point);
  const CXTPChartSeriesPoint* hit = m_content.HitTestPoint(point);
  if (index < 0 || !hit) return -1;
  const INT_PTR code = index + 1;
  CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, m_content.GetPointBounds(index), code, hit->GetTooltipText());
  return code;
}
