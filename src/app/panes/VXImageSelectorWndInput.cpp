// VXImageSelectorWnd (VXImageSelectorWnd.h): the mouse, the keys, the
// timers and the tool tips; the rest is VXImageSelectorWnd.cpp.
#include <algorithm>

#include "base/VXProperty.h"
#include "src/app/application/OrvidaApp.h"
#include "src/app/panes/VXImageSelectorWnd.h"
#include "src/app/settings/AppSettings.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "ui/XTPToolTip.h"
#include "win32/Sync.h"

namespace {

// The auto-scroll's next delay: the farther into the edge zone, the faster.
UINT ImageSelectorInputScrollDelay(int distance) {
  // The distance counts from the inner border of the zone and can exceed its 16 pixels, because
  // the captured mouse may leave the window. A distance of 20 waits 200 ms, 40 waits 100 and 60
  // waits 50.
  if (distance < 31) return 200;
  return distance <= 50 ? 100 : 50;
}
// The first step comes soon after the mouse enters the zone; ScrollByTimer chooses the later
// delays.
constexpr UINT kImageSelectorInputFirstDelay = 50;

}  // namespace

BEGIN_MESSAGE_MAP(VXImageSelectorWnd, CWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_GETDLGCODE()
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_MOUSEWHEEL()
ON_WM_VSCROLL()
ON_WM_TIMER()
END_MESSAGE_MAP()

// ---- keys

UINT VXImageSelectorWnd::OnGetDlgCode() { return DLGC_WANTALLKEYS; }

// The index a key leads to from nIndex.
int VXImageSelectorWnd::KeyTarget(UINT nChar, int nIndex) const {
  // A page is a number of items here: 3 visible rows of 4 columns are 12.
  const int last = GetItemCount() - 1, page = GetVisibleRows() * m_nColumns;
  switch (nChar) {
    case VK_HOME: return 0;
    case VK_END: return last;
    case VK_LEFT: return std::max(nIndex - 1, 0);
    case VK_RIGHT: return std::min(nIndex + 1, last);
    // Beyond the first or last row the target is the first or last item, and the column is not
    // kept: with 4 columns, Up from index 2 leads to 0.
    case VK_UP: return std::max(nIndex - m_nColumns, 0);
    case VK_DOWN: return std::min(nIndex + m_nColumns, last);
    case VK_PRIOR: return nIndex - page >= 0 ? nIndex - page : 0;
    // With 40 items and a page of 12, Page Down from 35 leads to 39.
    case VK_NEXT: return nIndex + page <= last ? nIndex + page : last;
    // Other keys keep the place, which is how Enter, Space, Tab and Escape leave the selection
    // where it was.
    default: return nIndex;
  }
}

// Enter or Space with nothing selected chooses the first item.
void VXImageSelectorWnd::OnKeyDown(UINT nChar, UINT, UINT) {
  // With no items no key has an effect, Tab and Escape included.
  if (m_items.empty()) return;
  // No selection counts as index 0, so Right then leads to item 1.
  const int previous = std::max(m_nSelected, 0);
  ClearSelection();
  switch (nChar) {
    case VK_RETURN:
    // The message is only posted here; the selection cleared above is set again below before the
    // owner can read it.
    case VK_SPACE: Notify(eNotifyChosen); break;
    case VK_TAB: Notify(eNotifyTab); break;
    case VK_ESCAPE: Notify(eNotifyCancel); break;
    default: break;
  }
  const int index = KeyTarget(nChar, previous);
  Select(index);
  EnsureVisible(index);
}

// ---- mouse

void VXImageSelectorWnd::SelectAtCursor(CPoint point) {
  // Unlike ClearSelection this also takes the marked state from the items.
  for (auto& item : m_items) item->m_dwState &= ~DWORD{SImage::eStateSelected | SImage::eStateMarked};
  m_nSelected = -1;
  Select(HitTest(point.x, point.y));
}

void VXImageSelectorWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDown(nFlags, point);
  SetFocus();
  SelectAtCursor(point);
  // Stands for a press that began in this grid. It makes OnMouseMove carry the selection along,
  // hides the hot look, and lets OnLButtonUp accept the release. The capture set next brings both
  // events here even outside the window.
  m_bTracking = true;
  ::SetCapture(m_hWnd);
  Invalidate(FALSE);
}

void VXImageSelectorWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  CWnd::OnLButtonUp(nFlags, point);
  // A release whose press happened elsewhere chooses nothing.
  if (!m_bTracking) return;
  ::ReleaseCapture();
  m_bTracking = false;
  // What counts is the item under the release, not the one pressed. A release beside the items
  // leaves nothing selected and tells the owner nothing.
  SelectAtCursor(point);
  if (m_nSelected >= 0) Notify(eNotifyChosen);
}

void VXImageSelectorWnd::OnMouseMove(UINT nFlags, CPoint point) {
  CWnd::OnMouseMove(nFlags, point);
  m_nHot = HitTest(point.x, point.y);
  if (m_bTracking) {
    if (m_nHot != m_nSelected) SelectAtCursor(point);
    CRect client;
    GetClientRect(&client);
    // In a client area 200 high the zones are y below 16 and y from 184 on. The flag matters
    // because setting a running timer again restarts its wait, and steady mouse movement would
    // hold off the first step.
    if (!m_bAutoScrolling && (point.y < client.top + kEdgeZone || point.y >= client.bottom - kEdgeZone)) {
      ::SetTimer(m_hWnd, point.y < client.top + kEdgeZone ? eTimerScrollUp : eTimerScrollDown,
                 kImageSelectorInputFirstDelay, nullptr);
      m_bAutoScrolling = true;
    }
  }
  // Windows drops the request once it has sent WM_MOUSELEAVE, so it is renewed with each move.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
  ::TrackMouseEvent(&track);
  Invalidate(FALSE);
}

void VXImageSelectorWnd::OnMouseLeave() {
  // The cell's entry stays in m_trail, so the next paints let it fade.
  m_nHot = -1;
  Invalidate(FALSE);
}

// One row a notch; a step past either end is no step.
BOOL VXImageSelectorWnd::OnMouseWheel(UINT, short zDelta, CPoint pt) {
  const int page = GetVisibleRows();
  if (m_nRows <= page) return TRUE;
  // Turning the wheel forward is positive and scrolls up: 120 gives -1 and 240 gives -2. Less than
  // a full notch divides to 0 and leaves the position as it is.
  const int position = GetScrollPosition() + zDelta / -WHEEL_DELTA;
  // With 10 rows and 4 visible, position 6 is the last one allowed. A step of several rows that
  // would cross an end is dropped whole, not shortened.
  if (position < 0 || m_nRows - position < page) return TRUE;
  SetScrollPosition(position);
  // The wheel message brings screen coordinates. Another cell now lies under the resting mouse, so
  // the hot index is found again.
  ScreenToClient(&pt);
  m_nHot = HitTest(pt.x, pt.y);
  Invalidate(FALSE);
  return TRUE;
}

void VXImageSelectorWnd::OnVScroll(UINT nSBCode, UINT, CScrollBar*) {
  // Reading the bar gives the thumb's position in full width; the message itself carries just 16
  // bits of it.
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(m_hWnd, SB_VERT, &info);
  // The last position that still fills the page: a maximum of 9 and a page of 4 give 6.
  const int page = static_cast<int>(info.nPage), highest = std::max(info.nMax - std::max(page - 1, 0), info.nMin);
  int position = info.nPos;
  switch (nSBCode) {
    case SB_LINEUP: --position; break;
    case SB_LINEDOWN: ++position; break;
    case SB_PAGEUP: position -= page; break;
    case SB_PAGEDOWN: position += page; break;
    case SB_TOP: position = info.nMin; break;
    case SB_BOTTOM: position = highest; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: position = info.nTrackPos; break;
    default: break;
  }
  SetScrollPosition(std::clamp(position, info.nMin, highest));
  // Scrolling puts another item under the held mouse without a move message, so the selection is
  // brought up to date here. The auto-scroll relies on this.
  if (m_bTracking) {
    CPoint cursor;
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    SelectAtCursor(cursor);
  }
  Invalidate(FALSE);
}

// ---- timers

void VXImageSelectorWnd::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == eTimerScrollUp || nIDEvent == eTimerScrollDown) ScrollByTimer(nIDEvent);
  else if (nIDEvent == eTimerTrail) AgeTrail();
  else CWnd::OnTimer(nIDEvent);
}

// Each step scrolls a row; the next comes while the button is held in the zone.
void VXImageSelectorWnd::ScrollByTimer(UINT_PTR nIDEvent) {
  const bool up = nIDEvent == eTimerScrollUp;
  // Sent, not posted, so OnVScroll has moved the grid and the selection before the lines below
  // decide about another step.
  SendMessage(WM_VSCROLL, up ? SB_LINEUP : SB_LINEDOWN, 0);
  ::KillTimer(m_hWnd, nIDEvent);
  // Each timer serves one step and is set anew with a delay that fits the cursor's distance. With
  // the flag down, OnMouseMove can start the scrolling again after it has ended here.
  m_bAutoScrolling = false;
  if (!m_bTracking) return;
  CPoint cursor;
  ::GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  CRect client;
  GetClientRect(&client);
  const int inner = up ? client.top + kEdgeZone : client.bottom - kEdgeZone;
  // Back inside the inner border the scrolling ends. Scrolling up with the cursor at y = -30 is 46
  // from the border at 16, so the next step follows in 100 ms.
  if (up ? cursor.y >= inner : cursor.y <= inner) return;
  ::SetTimer(m_hWnd, nIDEvent, ImageSelectorInputScrollDelay(std::abs(cursor.y - inner)), nullptr);
  m_bAutoScrolling = true;
}

// Drops the hot cell and the old entries; the paint adds the hot one afresh.
void VXImageSelectorWnd::AgeTrail() {
  const VXProperty* trail = VXPGetProperty(ePropHoverTrail);
  if (!trail || !trail->GetBool()) return;
  if (m_bAutoScrolling) {
    m_trail.clear();
    return;
  }
  // Nothing is fading, so a resting grid is not repainted at each tick.
  if (m_trail.empty()) return;
  const ULONGLONG now = ::GetTickCount64();
  // Removing the hot cell's entry lets the next paint enter it with the current time. A cell's age
  // thus counts from about when the mouse left it, not from when it arrived.
  std::erase_if(m_trail, [&](const auto& entry) { return entry.first == m_nHot || now - entry.second >= kTrailLife; });
  Invalidate(FALSE);
}

// ---- tool tips

void VXImageSelectorWnd::InitToolTips() {
  m_pToolTipContext = std::make_unique<CXTPToolTipContext>();
  const auto* app = dynamic_cast<COrvidaApp*>(AfxGetApp());
  if (app && app->GetAppSettings()) app->GetAppSettings()->InitToolTipContext(m_pToolTipContext.get(), false);
  // Set after the application's settings, so the grid's own colours hold whatever the settings put
  // there.
  m_pToolTipContext->SetTipBkColor(Color(ePropToolTipBack));
  m_pToolTipContext->SetTipTextColor(Color(ePropToolTipText));
}

BOOL VXImageSelectorWnd::PreTranslateMessage(MSG* pMsg) {
  // The context exists from OnCreate on. It has to see the messages before they are dispatched,
  // which is why this is done here.
  if (m_bToolTips && m_pToolTipContext) m_pToolTipContext->FilterToolTipMessage(this, pMsg);
  return CWnd::PreTranslateMessage(pMsg);
}

// An item without a text has no tip.
INT_PTR VXImageSelectorWnd::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  const int index = HitTest(point.x, point.y);
  const SImage* item = GetItem(index);
  if (!item || item->m_strToolTip.IsEmpty()) return -1;
  if (pTI) CXTPToolTipContext::FillInToolInfo(pTI, m_hWnd, GetCellRect(index), index, item->m_strToolTip);
  // The item index serves as the tool's id, so moving to another cell counts as another tool. A
  // null pTI just asks for the id.
  return index;
}
