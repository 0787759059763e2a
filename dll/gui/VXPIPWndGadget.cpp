// The gadgets' base (its thread, hover tracking and the relay of the
// window's mouse messages) and the navigator. The histogram and the text
// overlay live in VXPIPWndGadgetHistogram.cpp.
#include "gui/VXPIPWndGadget.h"

#include <algorithm>
#include <chrono>

#include "gdi/Vfw.h"
#include "gdi/WinGdi.h"
#include "gui/VXGUIOffScreenDC.h"
#include "gui/VXPIPWnd.h"
#include "imaging/VXPIP.h"
#include "ui/Keyboard.h"
#include "ui/Mouse.h"
#include "ui/WinUser.h"

namespace {

// Room a panel keeps right and below itself for its shadow.
constexpr int kGadgetShadowRight = 14;
constexpr int kGadgetShadowBottom = 16;

}  // namespace

// ---- the base

VXPIPWndGadget::VXPIPWndGadget(VXPIPWnd* pWnd, UINT id)
    : m_pWnd(pWnd), m_hWndOwner(pWnd ? pWnd->GetSafeHwnd() : nullptr), m_nID(id) {
  // m_bFinished is cleared before the thread exists, so no lock is needed and the new thread
  // cannot have its own later "true" overwritten. If std::thread throws, the flag goes back to
  // true, and StopThread then returns at once instead of waiting for a loop that never started.
  try {
    m_bFinished = false;
    m_Thread = std::thread([this] { ThreadLoop(); });
  } catch (...) {
    // Without a thread the gadget works, only without hover tracking.
    m_bFinished = true;
  }
}

VXPIPWndGadget::~VXPIPWndGadget() { EndThread(); }

// The wait's predicate is the stop flag: a timeout with the flag unset returns false and runs one
// tick, a set flag returns true and ends the loop. So a stop request cuts the 50 ms pause short
// but lets a tick under way finish.
void VXPIPWndGadget::ThreadLoop() {
  std::unique_lock lock(m_Mutex);
  try {
    while (!m_Wake.wait_for(lock, std::chrono::milliseconds(kTickMs), [this] { return m_bStop; })) {
      // The tick must run without the lock, because OnTick calls PublishedRect, which takes the
      // same non-recursive mutex. It also lets the window's thread publish a rectangle or ask for
      // a stop meanwhile.
      lock.unlock();
      if (WndAlive()) OnTick();
      lock.lock();
    }
  } catch (...) {
    // An exception ends the loop.
    if (!lock.owns_lock()) lock.lock();
  }
  // Set while the lock is held, so that StopThread, waiting on the same mutex and condition,
  // cannot miss the change.
  m_bFinished = true;
  m_Wake.notify_all();
}

// Only signals and waits; it does not join. The stop flag stays set even when the wait times out,
// and EndThread is still needed afterwards to join the thread.
bool VXPIPWndGadget::StopThread(DWORD milliseconds) {
  std::unique_lock lock(m_Mutex);
  m_bStop = true;
  m_Wake.notify_all();
  return m_Wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_bFinished; });
}

// The lock is released before the join, since the loop has to take it again to leave its wait. A
// second call finds the thread no longer joinable and does nothing, which is what lets both a
// derived destructor and the base one call it.
void VXPIPWndGadget::EndThread() {
  {
    std::lock_guard lock(m_Mutex);
    m_bStop = true;
  }
  m_Wake.notify_all();
  if (m_Thread.joinable()) m_Thread.join();
}

bool VXPIPWndGadget::ThreadRunning() const {
  std::lock_guard lock(m_Mutex);
  return !m_bFinished;
}

// GetRect reads members that belong to the window's thread, so this has to be called there. The
// rectangle is worked out before locking, and the mutex covers just the copy.
void VXPIPWndGadget::PublishRect() {
  const CRect rect = GetRect();
  std::lock_guard lock(m_Mutex);
  m_PublishedRect = rect;
}

CRect VXPIPWndGadget::PublishedRect() const {
  std::lock_guard lock(m_Mutex);
  return m_PublishedRect;
}

// The top left corner stays put: a panel at (10, 10, 110, 60) gives (10, 10, 124, 76).
CRect VXPIPWndGadget::WithShadowRoom(const CRect& r) {
  return CRect(r.left, r.top, r.right + kGadgetShadowRight, r.bottom + kGadgetShadowBottom);
}

bool VXPIPWndGadget::WndAlive() const { return m_hWndOwner && ::IsWindow(m_hWndOwner); }

void VXPIPWndGadget::InvalidateInWnd(const CRect& rect) const {
  if (WndAlive()) ::InvalidateRect(m_hWndOwner, &rect, FALSE);
}

// On failure the point may be untouched or still hold screen coordinates, so it is usable only
// when the result is true.
bool VXPIPWndGadget::CursorInClient(CPoint& point) const {
  if (!WndAlive() || !::GetCursorPos(&point)) return false;
  return ::ScreenToClient(m_hWndOwner, &point) != FALSE;
}

void VXPIPWndGadget::OnTick() {
  CPoint point;
  if (!CursorInClient(point)) return;
  const bool hover = PublishedRect().PtInRect(point) != FALSE;
  // The exchange stores the new state and yields the old one in one step, so enter and leave fire
  // once per change and not on every tick.
  if (m_bHover.exchange(hover) == hover) return;
  if (hover)
    OnMouseEnter(point.x, point.y);
  else
    OnMouseLeave();
}

bool VXPIPWndGadget::RelayEvent(const MSG* pMsg) {
  if (!pMsg) return false;
  // Kept even for a hidden gadget, as the visibility test comes after it.
  m_LastMsg = *pMsg;
  if (!m_bVisible) return false;
  // Handled before any coordinates are read, because this message carries none.
  if (pMsg->message == WM_CANCELMODE) {
    OnCancelMode();
    return false;
  }
  // Mouse messages carry client coordinates of the window they went to.
  CPoint point(GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam));
  // WM_MOUSEWHEEL is the exception: its lParam holds screen coordinates, which must be converted
  // before the hit test.
  if (pMsg->message == WM_MOUSEWHEEL && m_hWndOwner) ::ScreenToClient(m_hWndOwner, &point);
  // For gadgets whose GetRect adds the shadow room, a click on the shadow strip counts as inside
  // too.
  const bool inside = GetRect().PtInRect(point) != FALSE;
  // With m_bReceiveOutside set, handlers also run for points outside, but the result stays
  // "inside", so such a click is not reported as taken.
  if (!inside && !m_bReceiveOutside) return false;
  const UINT flags = static_cast<UINT>(pMsg->wParam);
  using Handler = void (VXPIPWndGadget::*)(UINT, int, int);
  // The handlers are virtual, so calling through these base class pointers still reaches the
  // override of the derived gadget.
  static constexpr struct {
    UINT message;
    Handler handler;
  } kButtons[] = {
      {WM_LBUTTONDOWN, &VXPIPWndGadget::OnLButtonDown}, {WM_LBUTTONUP, &VXPIPWndGadget::OnLButtonUp},
      {WM_LBUTTONDBLCLK, &VXPIPWndGadget::OnLButtonDblClk}, {WM_RBUTTONDOWN, &VXPIPWndGadget::OnRButtonDown},
      {WM_RBUTTONUP, &VXPIPWndGadget::OnRButtonUp}, {WM_RBUTTONDBLCLK, &VXPIPWndGadget::OnRButtonDblClk},
      {WM_MBUTTONDOWN, &VXPIPWndGadget::OnMButtonDown}, {WM_MBUTTONUP, &VXPIPWndGadget::OnMButtonUp},
      {WM_MBUTTONDBLCLK, &VXPIPWndGadget::OnMButtonDblClk}, {WM_XBUTTONDOWN, &VXPIPWndGadget::OnXButtonDown},
      {WM_XBUTTONUP, &VXPIPWndGadget::OnXButtonUp}, {WM_XBUTTONDBLCLK, &VXPIPWndGadget::OnXButtonDblClk},
  };
  if (pMsg->message == WM_MOUSEMOVE) {
    OnMouseMove(point.x, point.y);
    return false;
  }
  if (pMsg->message == WM_MOUSEWHEEL) {
    OnMouseWheel(pMsg->wParam, pMsg->lParam);
    return inside;
  }
  for (const auto& button : kButtons)
    if (button.message == pMsg->message) {
      (this->*button.handler)(flags, point.x, point.y);
      return inside;
    }
  return false;
}

// ---- the navigator

VXPIPWndGadgetNavigator::VXPIPWndGadgetNavigator(VXPIPWnd* pWnd, UINT id) : VXPIPWndGadget(pWnd, id) {}

VXPIPWndGadgetNavigator::~VXPIPWndGadgetNavigator() { EndThread(); }

CRect VXPIPWndGadgetNavigator::GetRect() const { return WithShadowRoom(m_Rect); }

void VXPIPWndGadgetNavigator::SetPosition(int x, int y) {
  m_Rect.OffsetRect(x - m_Rect.left, y - m_Rect.top);
  PublishRect();
}

void VXPIPWndGadgetNavigator::SetSize(int cx, int cy) {
  m_Rect.right = m_Rect.left + cx;
  m_Rect.bottom = m_Rect.top + cy;
  PublishRect();
}

void VXPIPWndGadgetNavigator::OnMouseEnter(int, int) { InvalidateInWnd(PublishedRect()); }

void VXPIPWndGadgetNavigator::OnMouseLeave() { InvalidateInWnd(PublishedRect()); }

// Unless m_bReceiveOutside is set, RelayEvent drops moves outside GetRect, so a drag scrolls only
// while the pointer is over the panel and goes on when it returns with the button still down.
void VXPIPWndGadgetNavigator::OnMouseMove(int x, int y) {
  if (m_bDragging) ScrollTo(x, y);
}

void VXPIPWndGadgetNavigator::OnLButtonDown(UINT, int x, int y) {
  m_bDragging = true;
  ScrollTo(x, y);
}

void VXPIPWndGadgetNavigator::OnLButtonUp(UINT, int, int) { m_bDragging = false; }

void VXPIPWndGadgetNavigator::OnTick() {
  VXPIPWndGadget::OnTick();
  // This thread has no key state of its own: the button as it is now ends
  // a drag whose release went elsewhere.
  if (m_bDragging && WndAlive() && (::GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0) {
    // A release outside the panel never reaches OnLButtonUp, so it is this tick that ends such a
    // drag, about 50 ms later at most when ticks are on time.
    m_bDragging = false;
    InvalidateInWnd(PublishedRect());
  }
}

// Turns the spot into a percentage of the panel, then into a point of the scaled image, and takes
// off half the view. With a panel 200 wide, a click 150 from its left (75 %), an image 2000 wide
// at scale 0.5 and a view 400 wide: 750 - 200 gives x = 550, so the point 750 sits in the middle.
void VXPIPWndGadgetNavigator::ScrollTo(int x, int y) {
  if (!m_pWnd || !m_pWnd->PIP() || m_Rect.IsRectEmpty()) return;
  const CPoint corner = GetRect().TopLeft();
  const double px = (x - corner.x) * 100.0 / m_Rect.Width();
  const double py = (y - corner.y) * 100.0 / m_Rect.Height();
  const double s = m_pWnd->GetScale();
  const int W = m_pWnd->PIP()->HasImage() ? m_pWnd->PIP()->Width() : 0;
  const int H = m_pWnd->PIP()->HasImage() ? m_pWnd->PIP()->Height() : 0;
  const CRect area = m_pWnd->GetImageRect();
  const double sx = s * W * px / 100 + 0.5 - static_cast<int>(area.Width()) / 2;
  const double sy = s * H * py / 100 + 0.5 - static_cast<int>(area.Height()) / 2;
  SGadgetMsgParams params;
  params.sender = this;
  params.id = m_nID;
  params.code = kScrollCode;
  // A click near the left or top edge would give a negative origin, hence the floor of 0. No upper
  // limit is applied here.
  params.x = static_cast<int>(std::max(0.0, sx));
  params.y = static_cast<int>(std::max(0.0, sy));
  // SendMessageW returns only after the window has handled the message, which is why a record on
  // the stack can be passed.
  if (WndAlive())
    ::SendMessageW(m_hWndOwner, VXPIPWnd::m_GadgetMsg, m_nID, reinterpret_cast<LPARAM>(&params));
}

// Expresses the render origin and the visible size as percentages of the image and applies them to
// the panel's size. With a panel 200 wide, an image 2000 wide, scale 0.5, a view 400 wide and
// origin 500: the view shows 800 image pixels (40 %) from 25 % on, so the frame runs from 50 to
// 130.
CRect VXPIPWndGadgetNavigator::ViewFrame(int bw, int bh) const {
  const VXPIP* image = m_pWnd ? m_pWnd->PIP() : nullptr;
  if (!image || !image->HasImage() || bw <= 0 || bh <= 0) return CRect();
  const double W = std::max(1, image->Width()), H = std::max(1, image->Height());
  // The lower bound keeps the divisions below from dividing by zero.
  const double s = std::max(1e-9, m_pWnd->GetScale());
  const CRect area = m_pWnd->GetImageRect();
  const CPoint o = m_pWnd->RenderOrigin();
  const double gw = m_Rect.Width(), gh = m_Rect.Height();
  const int vw = static_cast<int>(area.Width() / s + 0.5), vh = static_cast<int>(area.Height() / s + 0.5);
  const double left = static_cast<int>(gw * (o.x * 100 / W) / 100 + 0.5);
  const double top = static_cast<int>(gh * (o.y * 100 / H) / 100 + 0.5);
  // The frame is scaled to the gadget; its edges stay inside the thumbnail.
  const double right = std::min(left + gw * (vw * 100 / W) / 100, bw - 1.0);
  const double bottom = std::min(top + gh * (vh * 100 / H) / 100, bh - 1.0);
  return CRect(std::min(static_cast<int>(left), bw - 1), std::min(static_cast<int>(top), bh - 1),
               static_cast<int>(right + 0.5), static_cast<int>(bottom + 0.5));
}

void VXPIPWndGadgetNavigator::Draw(CDC* pDC) {
  if (!m_bVisible || !pDC || !m_pWnd || m_Rect.IsRectEmpty()) return;
  VXPIP* image = m_pWnd->PIP();
  const bool pixels = image && image->HasImage();
  // An image smaller than the panel is not enlarged: a 64 x 48 image in a 200 x 150 panel is drawn
  // at 64 x 48.
  const int bw = pixels ? std::min<int>(m_Rect.Width(), image->Width()) : m_Rect.Width();
  const int bh = pixels ? std::min<int>(m_Rect.Height(), image->Height()) : m_Rect.Height();
  VXGUIOffScreenDC buffer(pDC, CRect(0, 0, bw, bh));
  CDC* dc = buffer.DC();
  dc->FillSolidRect(0, 0, bw, bh, COLORREF(0));
  if (pixels) {
    const BITMAPINFO* info = image->GetDIBBitmapInfo();
    BYTE* bits = image->GetDIBBitsPtr();
    // AlphaBlend at full opacity is the fallback when there is no DrawDib handle, no DIB data, or
    // DrawDibDraw itself fails.
    if (!m_pWnd->DrawDibHandle() || !info || !bits ||
        !::DrawDibDraw(m_pWnd->DrawDibHandle(), dc->GetSafeHdc(), 0, 0, bw, bh,
                       const_cast<LPBITMAPINFOHEADER>(&info->bmiHeader), bits, 0, 0, image->Width(),
                       image->Height(), DDF_HALFTONE))
      image->AlphaBlend(dc, 0, 0, bw, bh, 0, 0, image->Width(), image->Height(), 255, false);
  }
  // Read once, because the gadget's thread may change it during the paint; the frame colour and
  // the final copy then agree.
  const bool hover = m_bHover;
  CBrush edge(hover ? kHoverFrame : COLORREF(0)), view(m_ViewColor);
  dc->FrameRect(CRect(0, 0, bw, bh), &edge);
  if (pixels) dc->FrameRect(ViewFrame(bw, bh), &view);
  if (hover)
    buffer.BitBlt(pDC, m_Rect.left, m_Rect.top, bw, bh, 0, 0);
  else
    buffer.AlphaBlend(pDC, m_Rect.left, m_Rect.top, kIdleAlpha);
}
