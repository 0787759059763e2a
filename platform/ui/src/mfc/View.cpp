// The views: CView's painting and activation, CScrollView's scrolling.
#include "ui/AfxView.h"

#include <algorithm>

#include "gdi/AfxGdi.h"

// ---- CView

IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

void CView::OnInitialUpdate() { Invalidate(TRUE); }

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*) {
  // Takes the focus just when this view is the one being activated, not when it is losing
  // activation.
  if (bActivate && pActivateView == this && m_hWnd) SetFocus();
}

void CView::OnPaint() {
  // Constructing the paint DC validates the update region, so WM_PAINT doesn't repeat even if
  // OnDraw draws nothing.
  CPaintDC dc(this);
  OnDraw(&dc);
}

// ---- CScrollView

IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
END_MESSAGE_MAP()

const SIZE CScrollView::sizeDefault = {0, 0};

// Negative totals become 0. A zero page defaults to a tenth of the total and a zero line to a
// tenth of the page, so a total of 1000 gives 100 and 10; the page has to be settled before the
// line.
void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine) {
  m_nMapMode = nMapMode;
  m_totalLog = CSize(std::max<LONG>(sizeTotal.cx, 0), std::max<LONG>(sizeTotal.cy, 0));
  m_pageDev = sizePage;
  if (m_pageDev.cx == 0) m_pageDev.cx = m_totalLog.cx / 10;
  if (m_pageDev.cy == 0) m_pageDev.cy = m_totalLog.cy / 10;
  m_lineDev = sizeLine;
  if (m_lineDev.cx == 0) m_lineDev.cx = m_pageDev.cx / 10;
  if (m_lineDev.cy == 0) m_lineDev.cy = m_pageDev.cy / 10;
  // Without a window the sizes are just stored, and OnSize brings the bars up to date later.
  if (m_hWnd) UpdateBars();
}

// The bars themselves hold the position; no member keeps a copy that could drift from them.
CPoint CScrollView::GetScrollPosition() const {
  return CPoint(::GetScrollPos(m_hWnd, SB_HORZ), ::GetScrollPos(m_hWnd, SB_VERT));
}

// The furthest position at which the end of the content still touches the client edge: 1000 in a
// client of 300 gives 700, and content that fits gives 0.
CSize CScrollView::ScrollLimit() const {
  CRect client;
  GetClientRect(&client);
  return CSize(std::max<LONG>(m_totalLog.cx - client.Width(), 0), std::max<LONG>(m_totalLog.cy - client.Height(), 0));
}

void CScrollView::ScrollToPosition(POINT pt) {
  const CSize limit = ScrollLimit();
  ScrollToDevicePosition(CPoint(std::clamp<LONG>(pt.x, 0, limit.cx), std::clamp<LONG>(pt.y, 0, limit.cy)));
}

void CScrollView::ScrollToDevicePosition(CPoint target) {
  const CPoint now = GetScrollPosition();
  ::SetScrollPos(m_hWnd, SB_HORZ, target.x, TRUE);
  ::SetScrollPos(m_hWnd, SB_VERT, target.y, TRUE);
  // What the bars took: the range may keep the position from going there.
  const CPoint taken = GetScrollPosition();
  // The content moves against the position: going from 40 to 100 shifts the pixels by -60.
  if (taken != now) ::ScrollWindow(m_hWnd, now.x - taken.x, now.y - taken.y, nullptr, nullptr);
}

void CScrollView::UpdateBars() {
  if (!m_hWnd) return;
  CRect client;
  GetClientRect(&client);
  const CPoint before = GetScrollPosition();
  const struct {
    int bar;
    LONG total;
    LONG page;
  } bars[] = {{SB_HORZ, m_totalLog.cx, client.Width()}, {SB_VERT, m_totalLog.cy, client.Height()}};
  for (const auto& b : bars) {
    SCROLLINFO info{sizeof(info), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    // Nothing to scroll: no range, and the bar hides.
    if (b.total > b.page) {
      // The range is inclusive, hence the -1. A total of 1000 and a page of 300 let the bar reach
      // 999 - 299 = 700, the same as ScrollLimit.
      info.nMax = b.total - 1;
      info.nPage = static_cast<UINT>(b.page);
    }
    ::SetScrollInfo(m_hWnd, b.bar, &info, TRUE);
  }
  const CPoint after = GetScrollPosition();
  // A larger client lowers the limit, and the bar then pulls its position back. At 700 of 1000,
  // growing from 300 to 400 leaves 600, so the content moves by 100 to match.
  if (after != before) ::ScrollWindow(m_hWnd, before.x - after.x, before.y - after.y, nullptr, nullptr);
}

// The low byte of nScrollCode is the horizontal code and the next byte the vertical one; an
// unknown code such as 0xFF leaves that direction where it is. The steps may run past the ends, as
// OnScrollBy limits them.
BOOL CScrollView::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll) {
  const CPoint now = GetScrollPosition();
  const CSize limit = ScrollLimit();
  // The new place in one direction for the code.
  auto step = [](BYTE code, LONG at, LONG line, LONG page, LONG last, UINT thumb) -> LONG {
    switch (code) {
      case SB_TOP: return 0;
      case SB_BOTTOM: return last;
      case SB_LINEUP: return at - line;
      case SB_LINEDOWN: return at + line;
      case SB_PAGEUP: return at - page;
      case SB_PAGEDOWN: return at + page;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: return static_cast<LONG>(thumb);
      default: return at;
    }
  };
  const BYTE across = static_cast<BYTE>(nScrollCode & 0xFF), down = static_cast<BYTE>((nScrollCode >> 8) & 0xFF);
  const LONG x = step(across, now.x, m_lineDev.cx, m_pageDev.cx, limit.cx, nPos);
  const LONG y = step(down, now.y, m_lineDev.cy, m_pageDev.cy, limit.cy, nPos);
  return OnScrollBy(CSize(x - now.x, y - now.y), bDoScroll);
}

// Returns whether the position would change, so with bDoScroll FALSE it is a test without moving.
// At the end of the range a further step gives FALSE.
BOOL CScrollView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll) {
  const CPoint now = GetScrollPosition();
  const CSize limit = ScrollLimit();
  const CPoint target(std::clamp<LONG>(now.x + sizeScroll.cx, 0, limit.cx),
                      std::clamp<LONG>(now.y + sizeScroll.cy, 0, limit.cy));
  if (target == now) return FALSE;
  if (bDoScroll) ScrollToDevicePosition(target);
  return TRUE;
}

void CScrollView::OnSize(UINT nType, int cx, int cy) {
  CView::OnSize(nType, cx, cy);
  UpdateBars();
}

// 0xFF in the vertical byte keeps that direction still: SB_LINEDOWN, which is 1, becomes 0xFF01.
void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*) { OnScroll(0xFF00 | (nSBCode & 0xFF), nPos); }

// The mirror case, with the code in the upper byte: SB_PAGEDOWN, which is 3, becomes 0x03FF.
void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) { OnScroll(((nSBCode & 0xFF) << 8) | 0xFF, nPos); }
