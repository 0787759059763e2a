// CRectTracker (ui/RectTracker.h).
#include "ui/RectTracker.h"

#include <algorithm>
#include <limits>

#include "gdi/AfxGdi.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

// Lets the user drag or resize a rectangle with the mouse by its eight handles or its middle.
// Track hit-tests the press, captures the mouse and runs its own message loop until release or
// cancellation. For each move Follow computes m_rect afresh from the starting rectangle and the
// total distance, so rounding or limits applied in AdjustRect don't build up. The outline is a
// focus rectangle, which XORs the screen, so drawing it a second time at the same place erases it.
constexpr int kRectTrackerHandles = 8;

// The point limited to the clip window's client area, in pWnd's coordinates.
CPoint RectTrackerClip(CPoint point, CWnd* pWnd, CWnd* pWndClipTo) {
  if (!pWndClipTo || !pWndClipTo->GetSafeHwnd()) return point;
  CRect clip;
  pWndClipTo->GetClientRect(&clip);
  pWndClipTo->ClientToScreen(&clip);
  pWnd->ScreenToClient(&clip);
  // The right and bottom edges are exclusive, hence the -1: a clip from 0 to 100 allows 0 to 99.
  // The max keeps the upper bound from falling below the lower one for an empty client area, which
  // std::clamp requires.
  point.x = std::clamp<LONG>(point.x, clip.left, std::max(clip.left, clip.right - 1));
  point.y = std::clamp<LONG>(point.y, clip.top, std::max(clip.top, clip.bottom - 1));
  return point;
}

}  // namespace

CRectTracker::CRectTracker(LPCRECT lpSrcRect, UINT nStyle) : m_rect(*lpSrcRect), m_nStyle(nStyle) {}

CRectTracker::~CRectTracker() = default;

// Bit n enables handle n. An override that clears a bit makes that spot count as the middle in
// HitTest.
UINT CRectTracker::GetHandleMask() const { return 0xFF; }

void CRectTracker::AdjustRect(int, LPRECT) {}

void CRectTracker::OnChangedRect(const CRect&) {}

void CRectTracker::DrawTrackerRect(LPCRECT lpRect, CWnd* pWndClipTo, CDC* pDC, CWnd* pWnd) {
  if (!pDC || !lpRect) return;
  CRect r(*lpRect);
  r.NormalizeRect();
  if (pWndClipTo && pWndClipTo != pWnd) {
    pWnd->ClientToScreen(&r);
    pWndClipTo->ScreenToClient(&r);
  }
  pDC->DrawFocusRect(&r);
}

// The handles lie inside the rectangle, numbered clockwise from the top left: corners 0 to 3, then
// the sides 4 to 7 from the top. For a 100x50 rectangle at the origin and size 8, handle 5 is (92,
// 21) to (100, 29). nHandle indexes the arrays directly and must be 0 to 7.
CRect CRectTracker::HandleRect(int nHandle) const {
  CRect r = m_rect;
  r.NormalizeRect();
  const int size = m_nHandleSize;
  const int midX = r.left + (r.Width() - size) / 2, midY = r.top + (r.Height() - size) / 2;
  const int x[kRectTrackerHandles] = {r.left, r.right - size, r.right - size, r.left, midX, r.right - size, midX, r.left};
  const int y[kRectTrackerHandles] = {r.top, r.top, r.bottom - size, r.bottom - size, r.top, midY, r.bottom - size, midY};
  return CRect(x[nHandle], y[nHandle], x[nHandle] + size, y[nHandle] + size);
}

int CRectTracker::HitTest(CPoint point) const {
  CRect r = m_rect;
  r.NormalizeRect();
  if (!r.PtInRect(point)) return hitNothing;
  const UINT mask = GetHandleMask();
  // Corners are tried before sides, so they win where handles overlap on a small rectangle.
  for (int handle = 0; handle < kRectTrackerHandles; ++handle)
    if ((mask & (1u << handle)) && HandleRect(handle).PtInRect(point)) return handle;
  return hitMiddle;
}

// The edges the handle holds follow the pointer; the middle moves all four.
void CRectTracker::Follow(int nHandle, const CRect& start, CSize delta, bool allowInvert) {
  CRect r = start;
  const bool left = nHandle == hitTopLeft || nHandle == hitBottomLeft || nHandle == hitLeft;
  const bool right = nHandle == hitTopRight || nHandle == hitBottomRight || nHandle == hitRight;
  const bool top = nHandle == hitTopLeft || nHandle == hitTopRight || nHandle == hitTop;
  const bool bottom = nHandle == hitBottomLeft || nHandle == hitBottomRight || nHandle == hitBottom;
  // LONG is 32 bits: the C limits of long are not its limits.
  constexpr LONG most = std::numeric_limits<LONG>::max(), least = std::numeric_limits<LONG>::min();
  if (nHandle == hitMiddle) {
    r.OffsetRect(delta);
  } else {
    // Without inversion an edge stops at the opposite one: left 10, right 50 and a move of 60 give
    // 50. With inversion the limit has no effect and left becomes 70, past the right edge.
    if (left) r.left = std::min<LONG>(start.left + delta.cx, allowInvert ? most : r.right);
    if (right) r.right = std::max<LONG>(start.right + delta.cx, allowInvert ? least : r.left);
    if (top) r.top = std::min<LONG>(start.top + delta.cy, allowInvert ? most : r.bottom);
    if (bottom) r.bottom = std::max<LONG>(start.bottom + delta.cy, allowInvert ? least : r.top);
  }
  // An override sees the proposed rectangle here and can change it before it is stored.
  AdjustRect(nHandle, &r);
  m_rect = r;
}

BOOL CRectTracker::Track(CWnd* pWnd, CPoint point, BOOL bAllowInvert, CWnd* pWndClipTo) {
  // Refuses to start while a window of this thread already holds the capture, so another drag
  // isn't broken.
  if (!pWnd || !pWnd->GetSafeHwnd() || ::GetCapture()) return FALSE;
  const int handle = HitTest(point);
  if (handle == hitNothing) return FALSE;
  const CRect start = m_rect;
  ::SetCapture(pWnd->GetSafeHwnd());
  CWnd* drawOn = pWndClipTo && pWndClipTo->GetSafeHwnd() ? pWndClipTo : pWnd;
  CDC* dc = drawOn->GetDC();
  bool shown = false, accepted = false;
  // The starting point is limited like the later ones, so the distance is measured between points
  // treated alike.
  const CPoint from = RectTrackerClip(point, pWnd, pWndClipTo);
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0)) {
    // Capture taken away by another window ends the drag as a cancellation.
    if (::GetCapture() != pWnd->GetSafeHwnd()) break;
    const bool up = msg.message == WM_LBUTTONUP;
    if (up || msg.message == WM_MOUSEMOVE) {
      const CPoint at = RectTrackerClip(CPoint(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)), pWnd, pWndClipTo);
      const CRect old = m_rect;
      Follow(handle, start, at - from, bAllowInvert != FALSE);
      if (!old.EqualRect(&m_rect)) {
        // Erase, notify, draw: OnChangedRect runs while no outline is on the screen, so painting
        // done there can't leave traces of it.
        if (shown) DrawTrackerRect(&old, pWndClipTo, dc, pWnd);
        OnChangedRect(old);
        DrawTrackerRect(&m_rect, pWndClipTo, dc, pWnd);
        shown = true;
      }
      if (up) {
        accepted = true;
        break;
      }
    } else if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) || msg.message == WM_RBUTTONDOWN) {
      break;
    } else {
      ::DispatchMessageW(&msg);
    }
  }
  // The last outline must be erased before m_rect is put back, since it was drawn from the current
  // value.
  if (shown) DrawTrackerRect(&m_rect, pWndClipTo, dc, pWnd);
  drawOn->ReleaseDC(dc);
  if (::GetCapture() == pWnd->GetSafeHwnd()) ::ReleaseCapture();
  if (!accepted) m_rect = start;
  // TRUE means the rectangle changed; a cancelled drag and one released at its starting place both
  // give FALSE.
  return !m_rect.EqualRect(&start);
}
