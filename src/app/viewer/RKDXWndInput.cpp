// CRKDXWnd's mouse, keys, timers and focus.
#include <algorithm>
#include <cmath>

#include "src/app/viewer/RKDXWnd.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"
#include "win32/Sync.h"

namespace {

// GetKeyState sets the high bit of its SHORT while a key is down, so pressed reads as negative.
// The answer belongs to the input message being handled, not to the hardware at this instant.
bool DXWndKeyDown(int key) { return GetKeyState(key) < 0; }

// The numeric pad's zoom steps.
constexpr float kDXWndZoomSteps[] = {0.1f, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 2.0f, 2.5f, 3.0f, 4.0f, 6.0f, 8.0f};

// How long the zoom label stays after the last wheel zoom.
constexpr DWORD kDXWndZoomLabelMs = 500;

}  // namespace

// The order decides: Ctrl asks for the click zoom even when the image is not fitted, then Alt or
// Space refuses it, and only then does the free room count. With a client of 800 x 600 and a
// fitted image drawn 450 x 600, the width leaves room and the answer is true; an image that fills
// both sides gives false, and a press pans instead.
bool CRKDXWnd::WantsClickZoom() {
  if (DXWndKeyDown(VK_CONTROL)) return true;
  if (DXWndKeyDown(VK_MENU) || DXWndKeyDown(VK_SPACE)) return false;
  if (!m_fit) return false;
  CRect client;
  GetClientRect(&client);
  // Beside a fitted image there is room to show more of it.
  return float(client.Width()) > m_zoom * m_drawSize.width || float(client.Height()) > m_zoom * m_drawSize.height;
}

void CRKDXWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnLButtonDown(nFlags, point);
  // Must be read before SetFocus, after which the window would seem to have had the focus at every
  // press.
  m_hadFocus = ::GetFocus() == GetSafeHwnd();
  SetFocus();
  // The right and bottom edges are exclusive: an origin of 100, a draw width of 400 and a zoom of
  // 1.5 give 700, so x = 699 hits the image and x = 700 does not.
  const float right = m_origin.x + m_zoom * m_drawSize.width, bottom = m_origin.y + m_zoom * m_drawSize.height;
  if (point.x < m_origin.x || point.y < m_origin.y || point.x >= right || point.y >= bottom) return;
  m_lastPoint = point;
  // The click zoom waits so that a double click can still cancel it; a press that also brings the
  // focus waits longer, 250 ms instead of 100.
  if (WantsClickZoom())
    ::SetTimer(m_hWnd, eTimerClickDelay, m_hadFocus ? 100 : 250, nullptr);
  else
    BeginDrag();
}

void CRKDXWnd::BeginDrag() {
  // The click timer can fire after the button went up. Capturing the mouse then would start a drag
  // that has no release to end it.
  if (!DXWndKeyDown(VK_LBUTTON)) return;
  // Asked again because Ctrl, Alt, Space or the fit may have changed during the delay.
  if (WantsClickZoom()) {
    m_dragStartZoom = m_zoom;
    m_dragging = true;
    ::SetCapture(m_hWnd);
    SetTemporaryActualSize(true);
  } else if (m_cache && m_cache->GetDrawingContext() && m_state == eStateReady) {
    m_dragStartZoom = m_zoom;
    m_dragging = true;
    ::SetCapture(m_hWnd);
  }
  SDXWndNotify record{this, int(m_lastPoint.x), int(m_lastPoint.y), m_zoom};
  NotifyParent(eNotifyButtonHeld, &record);
}

void CRKDXWnd::OnMouseMove(UINT nFlags, CPoint point) {
  CWnd::OnMouseMove(nFlags, point);
  if (m_dragging && DXWndKeyDown(VK_MENU)) {
    m_fit = false;
    // With the flag cleared here, OnLButtonUp takes its plain drag branch and does not switch the
    // temporary size off, so the new zoom stays.
    if (m_temporaryActualSize) {
      // The temporary view becomes the lasting zoom the user drags from.
      m_savedFit = false;
      m_temporaryActualSize = false;
      m_dragStartZoom = 1.0f;
    }
    ::SetCursor(::LoadCursorW(nullptr, IDC_SIZEWE));
    // The distance is measured in inches from m_lastPoint, which stays put in this branch, so
    // moves do not add up errors. At 96 dpi, 48 pixels to the right of a start at 1.0 ask for 1.5
    // before snapping.
    const float zoom = SnapZoom(m_zoom, float(point.x - m_lastPoint.x) / float(m_dpiX) + m_dragStartZoom);
    const CPoint anchor = m_lastPoint;
    SetZoom(zoom, &anchor);
    return;
  }
  if (m_dragging) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    const int speed = DXWndKeyDown(VK_SHIFT) ? 5 : 1;
    // The image follows the hand, so moving right lowers the pan: from 100, a move of 20 with
    // Shift held takes off 5 * 20 and gives 0. Only the lower bound is kept here.
    m_panX = std::max(0, m_panX - speed * int(point.x - m_lastPoint.x));
    m_panY = std::max(0, m_panY - speed * int(point.y - m_lastPoint.y));
    m_lastPoint = point;
    UpdateLayout();
    Invalidate(FALSE);
    NotifyParent(eNotifyPan, nullptr);
    return;
  }
  // The overlay shows the mouse position.
  if (m_showInformation) Invalidate(FALSE);
}

void CRKDXWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  CWnd::OnLButtonUp(nFlags, point);
  // BeginDrag sets m_dragging for both modes, so the temporary view has to be tested first.
  if (m_temporaryActualSize) {
    SetTemporaryActualSize(false);
    m_dragging = false;
    ::ReleaseCapture();
  } else if (m_dragging) {
    m_dragging = false;
    ::ReleaseCapture();
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    Invalidate(FALSE);
  }
  SDXWndNotify record{this, int(point.x), int(point.y), m_zoom};
  NotifyParent(eNotifyButtonUp, &record);
}

// The pending click timer goes first: the button is down again during a double click, so a late
// BeginDrag would pass its button test and start a drag on top of the zoom change.
void CRKDXWnd::OnLButtonDblClk(UINT nFlags, CPoint point) {
  ::KillTimer(m_hWnd, eTimerClickDelay);
  CWnd::OnLButtonDblClk(nFlags, point);
  if (m_fit)
    SetZoom(1.0f, &point);
  else
    SetFit(true);
}

void CRKDXWnd::OnRButtonDown(UINT nFlags, CPoint point) {
  CWnd::OnRButtonDown(nFlags, point);
  SetFocus();
}

BOOL CRKDXWnd::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  CWnd::OnMouseWheel(nFlags, zDelta, pt);
  const bool ctrl = (nFlags & MK_CONTROL) || DXWndKeyDown(VK_CONTROL);
  const bool shiftOrAlt = (nFlags & MK_SHIFT) || DXWndKeyDown(VK_SHIFT) || DXWndKeyDown(VK_MENU);
  // Ctrl with Shift or Alt steps through the files like the plain wheel. Ctrl alone without a
  // ready image does nothing.
  if (ctrl && !shiftOrAlt) {
    if (m_cache && m_cache->GetDrawingContext() && m_state == eStateReady) {
      // A wheel turned towards the user zooms out.
      const float step = zDelta < 0 ? -0.1f : 0.1f;
      // Each message is one step of 0.1 whatever the size of zDelta, clamped before snapping: 7.95
      // becomes 8.0, not 8.05.
      const float zoom = SnapZoom(m_zoom, std::clamp(m_zoom + step, kMinZoom, kMaxZoom));
      ::SetTimer(m_hWnd, eTimerZoomLabel, 100, nullptr);
      // Zero is what OnTimer stores once the label is over, so a tick count of exactly 0 is moved
      // to 1.
      m_wheelZoomTick = std::max<DWORD>(1, GetTickCount());
      // The wheel's point is on the screen.
      POINT client{pt.x, pt.y};
      ::ScreenToClient(GetSafeHwnd(), &client);
      const CPoint at(client.x, client.y);
      SetZoom(zoom, &at);
    }
  } else {
    NotifyParent(zDelta > 0 ? eNotifyPrevious : eNotifyNext, nullptr);
  }
  return TRUE;
}

void CRKDXWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
  const bool ctrl = DXWndKeyDown(VK_CONTROL);
  CRect client;
  GetClientRect(&client);
  const CPoint centre(client.Width() / 2, client.Height() / 2);
  switch (nChar) {
    case VK_TAB:
      NotifyParent(eNotifyTab, nullptr);
      NotifyParent(eNotifyEscape, nullptr);
      NotifyParent(eNotifySpace, nullptr);
      return;
    case VK_ESCAPE:
      NotifyParent(eNotifyEscape, nullptr);
      NotifyParent(eNotifySpace, nullptr);
      return;
    case VK_SPACE: NotifyParent(eNotifySpace, nullptr); return;
    case VK_LEFT: NotifyParent(eNotifyPrevious, nullptr); return;
    case VK_RIGHT: NotifyParent(eNotifyNext, nullptr); return;
    default: break;
  }
  // The keys above work even when the keyboard zoom is switched off.
  if (!m_keyboardZoom) return;
  if (ctrl && nChar == '0') return SetFit(true);
  if (ctrl && nChar >= '1' && nChar <= '7') {
    constexpr float kZooms[] = {1.0f, 2.0f, 3.0f, 4.0f, 0.5f, 0.25f, 0.1f};
    return SetZoom(kZooms[nChar - '1'], &centre);
  }
  if (nChar == 'Z' || nChar == VK_F11) {
    if (m_fit)
      SetZoom(1.0f, &centre);
    else
      SetFit(true);
    return;
  }
  // From 1.1 the plus key goes to 1.25 and the minus key to 1.0. The slack of 0.0001 keeps a zoom
  // that is a rounding error off a step from landing on that same step again.
  if (nChar == VK_ADD && m_zoom < kMaxZoom) {
    for (const float step : kDXWndZoomSteps)
      if (step > m_zoom + 0.0001f) return SetZoom(step, nullptr);
  }
  if (nChar == VK_SUBTRACT && m_zoom >= kMinZoom) {
    for (auto it = std::rbegin(kDXWndZoomSteps); it != std::rend(kDXWndZoomSteps); ++it)
      if (*it < m_zoom - 0.0001f) return SetZoom(*it, nullptr);
  }
}

void CRKDXWnd::OnTimer(UINT_PTR nIDEvent) {
  CWnd::OnTimer(nIDEvent);
  switch (nIDEvent) {
    case eTimerZoomLabel:
      // The timer ticks every 100 ms while each wheel step renews the tick, so the label ends only
      // after a pause. The unsigned difference stays right when the tick count wraps.
      if (GetTickCount() - m_wheelZoomTick <= kDXWndZoomLabelMs) break;
      ::KillTimer(m_hWnd, eTimerZoomLabel);
      m_wheelZoomTick = 0;
      Invalidate(FALSE);
      break;
    case eTimerClickDelay:
      ::KillTimer(m_hWnd, eTimerClickDelay);
      BeginDrag();
      break;
    case eTimerRetry:
      ::KillTimer(m_hWnd, eTimerRetry);
      LoadFile(m_currentId);
      break;
    case eTimerFineFrame:
      ::KillTimer(m_hWnd, eTimerFineFrame);
      // Cleared before the repaint, so that the next frame is no longer a draft.
      if (m_draftFrame) {
        m_draftFrame = false;
        Invalidate(FALSE);
      }
      break;
    default: break;
  }
}

void CRKDXWnd::OnSetFocus(CWnd* pOldWnd) {
  CWnd::OnSetFocus(pOldWnd);
  Invalidate(FALSE);
  SDXWndNotify record{this};
  NotifyParent(eNotifyFocusGained, &record);
}

void CRKDXWnd::OnKillFocus(CWnd* pNewWnd) {
  CWnd::OnKillFocus(pNewWnd);
  Invalidate(FALSE);
  SDXWndNotify record{this};
  NotifyParent(eNotifyFocusLost, &record);
}
