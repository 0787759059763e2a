// VXPIPWnd's navigation: the mapping between client points and image
// pixels, scrolling, zooming and fit mode, the scroll bars' requests and the
// linked windows that follow each other. The rest of the window lives in
// VXPIPWnd.cpp, VXPIPWndTools.cpp and VXPIPWndServices.cpp.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "gui/VXGUIKeyboard.h"
#include "gui/VXPIPWnd.h"
#include "gui/VXPIPWndCrop.h"
#include "gui/VXPIPWndStatusBar.h"
#include "imaging/VXPIP.h"
#include "imaging/VXRenderPipeline.h"
#include "ui/WinUser.h"

namespace {

// Both navigation timers share this id, and SetTimer with an id already running on a window
// replaces that timer, so the delay set last counts.
constexpr UINT_PTR kNavigationTimerRender = 2;
// In milliseconds. SetScaleMode waits this long, while ScrollPos and SetScale use 0, which
// overrides a wait still pending.
constexpr UINT kNavigationScaleModeRenderDelay = 500;
// The page of the made-up scroll range the window uses without scroll bars.
constexpr int kNavigationMadeUpPage = 100;

// Every window alive, so that one going can leave the lists of the others
// and a link message is acted on only while its sender is listed.
struct NavigationLiveWindows {
  std::mutex lock;
  std::vector<VXPIPWnd*> windows;
};

// JoinLiveWindows and LeaveLinkedWindows hold its lock for as long as they touch the list.
NavigationLiveWindows& NavigationLive() {
  static NavigationLiveWindows* live = new NavigationLiveWindows;  // outlives every static window
  return *live;
}

// Rounds halves upward, below zero too: 2.5 gives 3 and -0.7 gives -1, where a plain cast after
// adding 0.5 would give 0.
int NavigationRound(double value) { return static_cast<int>(std::floor(value + 0.5)); }

}  // namespace

// Must stay in ascending order: ZoomIn and ZoomOut search it by bisection and take its two ends as
// the zoom limits.
const double VXPIPWnd::kZoomSteps[kZoomStepCount] = {0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09,
                                                     0.1,  0.15, 0.2,  0.25, 0.3,  0.35, 0.4,  0.5,  0.6,
                                                     0.8,  1.0,  1.2,  1.5,  2.0,  2.5,  3.0,  3.5,  4.0,
                                                     5.0,  6.0,  8.0,  10.0, 12.0, 14.0, 16.0, 18.0, 20.0};

// ---- the mapping

double VXPIPWnd::ViewScale() const {
  // In fit mode the scale follows from the drawn width and m_Scale is ignored: an image 2000
  // pixels wide drawn into 500 gives 0.25.
  if ((m_nScaleMode & FitToWindow) && m_pDisplay->HasImage() && m_pDisplay->Width() > 0)
    return static_cast<double>(m_RenderRect.Width()) / m_pDisplay->Width();
  return m_Scale > 0 ? m_Scale : 1.0;
}

// Fit mode reports the image's corner but leaves m_RenderOrigin as it is.
CPoint VXPIPWnd::ViewOrigin() const { return (m_nScaleMode & FitToWindow) ? CPoint(0, 0) : m_RenderOrigin; }

// With scale 2, the rectangle's left at 10 and origin 100, client x 31 gives 21 / 2 + 100 = 110.5,
// rounded to 111.
CPoint VXPIPWnd::ClientToImage(CPoint client) const {
  // In fit mode an empty render rectangle makes the scale 0, which must not become the divisor.
  const double s = ViewScale() > 0 ? ViewScale() : 1.0;
  const CPoint o = ViewOrigin();
  return CPoint(NavigationRound((client.x - m_RenderRect.left) / s + o.x),
                NavigationRound((client.y - m_RenderRect.top) / s + o.y));
}

// The inverse of ClientToImage up to rounding: with scale 2, left 10 and origin 100, image x 111
// gives client x 32, although 31 also maps to 111.
CPoint VXPIPWnd::ImageToClient(CPoint image) const {
  const double s = ViewScale();
  const CPoint o = ViewOrigin();
  return CPoint(m_RenderRect.left + NavigationRound((image.x - o.x) * s),
                m_RenderRect.top + NavigationRound((image.y - o.y) * s));
}

// Converts the point in place. On false it is unchanged and still holds client coordinates.
bool VXPIPWnd::MouseCoordsToImageCoord(CPoint& point) const {
  if (!m_RenderRect.PtInRect(point) || !m_pDisplay->HasImage()) return false;
  point = ClientToImage(point);
  return true;
}

// ---- scrolling and zooming

void VXPIPWnd::ScrollPos(int x, int y, bool bNotify, bool bUpdateLinked) {
  const CRect area = GetImageRect();
  const int W = m_pDisplay->HasImage() ? m_pDisplay->Width() : 0;
  const int H = m_pDisplay->HasImage() ? m_pDisplay->Height() : 0;
  const CPoint old = m_RenderOrigin;
  const double s = m_Scale > 0 ? m_Scale : 1.0;
  auto axis = [&](int requested, int size, int extent, int bar, LONG& origin) {
    if (requested < 0) return;
    // Stops the view at the far edge: at scale 2, width 1000 and a 400-pixel area, a request for
    // 1900 becomes 1600 and the origin 800. An image smaller than the area gives a negative limit,
    // which the next line turns into origin 0.
    const int limited = std::min(requested, static_cast<int>(s * size + 0.5) - extent);
    origin = std::max(0, static_cast<int>(limited / s));
    if (!(m_nScaleMode & NoScrollBars) && GetSafeHwnd()) ::SetScrollPos(m_hWnd, bar, std::max(0, limited), TRUE);
  };
  axis(x, W, area.Width(), SB_HORZ, m_RenderOrigin.x);
  axis(y, H, area.Height(), SB_VERT, m_RenderOrigin.y);
  CalcRects();
  // Old minus new, in image pixels. It must be stored before the linked windows are told, because
  // their message carries just this window's address and they read the shift from here.
  m_ScrollDelta[0] = old.x - m_RenderOrigin.x;
  m_ScrollDelta[1] = old.y - m_RenderOrigin.y;
  if (bUpdateLinked) UpdateLinkedWindows(LinkScroll);
  if (!GetSafeHwnd()) return;
  Invalidate(FALSE);
  // UpdateWindow paints first, so the owner hears of the scroll after the new view is drawn. The
  // point holds the requested position, -1 for an axis left alone, not the limited one.
  if (bNotify) {
    UpdateWindow();
    NotifyPoint(MsgScrolled, CPoint(x, y));
  }
  if (m_pPipeline->HasOperation()) ::SetTimer(m_hWnd, kNavigationTimerRender, 0, nullptr);
}

// Changes the scale around the centre of the view. From scale 1 to 2 with origin 300 and a
// 400-pixel area, the position is (300 + 200) * 2 - 200 = 800, so the origin becomes 400 and image
// pixel 500 stays in the middle.
void VXPIPWnd::SetScale(double scale, bool bLinkScroll, bool bLinkScale) {
  const double old = m_Scale > 0 ? m_Scale : 1.0;
  SetScaleMode(m_nScaleMode & ~static_cast<ULONG>(FitToWindow));
  // Set before ScrollPos, which divides by m_Scale to find the new origin.
  m_Scale = scale;
  const CRect area = GetImageRect();
  const int cx = area.Width() / 2, cy = area.Height() / 2;
  // Near the top or left edge the kept point would need a position before
  // the image: the view goes to the edge.
  const int x = std::max(0, static_cast<int>((m_RenderOrigin.x * old + cx) * scale / old - cx + 0.5));
  const int y = std::max(0, static_cast<int>((m_RenderOrigin.y * old + cy) * scale / old - cy + 0.5));
  ScrollPos(x, y, true, bLinkScroll);
  if (bLinkScale) UpdateLinkedWindows(LinkScale);
  // Replaces the delayed timer that SetScaleMode started above, so a new scale renders without
  // that wait.
  if (GetSafeHwnd()) ::SetTimer(m_hWnd, kNavigationTimerRender, 0, nullptr);
}

// Stores the flags even before the window exists; the rest needs a handle.
void VXPIPWnd::SetScaleMode(ULONG flags) {
  m_nScaleMode = flags;
  if (!GetSafeHwnd()) return;
  ::SetTimer(m_hWnd, kNavigationTimerRender, kNavigationScaleModeRenderDelay, nullptr);
  CalcScrollBars(false);
  if (m_pStatusBar && m_pStatusBar->GetSafeHwnd()) m_pStatusBar->Invalidate(FALSE);
  Invalidate(FALSE);
}

// Changes the fit bit alone and keeps the other mode flags. OnPIPWndMessage passes false for
// bUpdateLinked, so that linked windows don't send the change back and forth.
void VXPIPWnd::InnerSetFitToWindow(bool bFit, bool bUpdateLinked) {
  SetScaleMode(bFit ? (m_nScaleMode | FitToWindow) : (m_nScaleMode & ~static_cast<ULONG>(FitToWindow)));
  if (bUpdateLinked) UpdateLinkedWindows(LinkFit);
}

void VXPIPWnd::SetFitToWindow(bool bFit) { InnerSetFitToWindow(bFit, true); }

void VXPIPWnd::ZoomIn() {
  if (!m_pDisplay->HasImage()) return;
  // Leaving fit mode, the step is counted from the scale on the screen, not from the one stored
  // before.
  if (m_nScaleMode & FitToWindow) m_Scale = static_cast<double>(m_RenderRect.Width()) / m_pDisplay->Width();
  if (m_Scale >= kZoomSteps[kZoomStepCount - 1]) return;
  // Finds the first step strictly greater: 0.25 and 0.27 both go to 0.3. The limit check above
  // guarantees that there is one.
  const double* step = std::upper_bound(std::begin(kZoomSteps), std::end(kZoomSteps), m_Scale);
  // Links the scale but not the scroll: each linked window keeps its own centre.
  SetScale(*step, false, true);
  SMsgParams params;
  params.value = m_Scale;
  DoSend(MsgScaleChanged, params);
}

void VXPIPWnd::ZoomOut() {
  if (!m_pDisplay->HasImage()) return;
  if (m_nScaleMode & FitToWindow) m_Scale = static_cast<double>(m_RenderRect.Width()) / m_pDisplay->Width();
  if (m_Scale <= kZoomSteps[0]) return;
  // Finds the first step not below the scale, so the one before it is strictly smaller: 0.25 goes
  // to 0.2 and 0.27 to 0.25. The check above keeps step - 1 inside the table.
  const double* step = std::lower_bound(std::begin(kZoomSteps), std::end(kZoomSteps), m_Scale);
  SetScale(*(step - 1), false, true);
  SMsgParams params;
  params.value = m_Scale;
  DoSend(MsgScaleChanged, params);
}

// ---- the scroll bars

int VXPIPWnd::ScrollRequest(int bar, UINT code, UINT thumb) const {
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  const bool horizontal = bar == SB_HORZ;
  if (m_nScaleMode & NoScrollBars) {
    const int size = m_pDisplay->HasImage() ? (horizontal ? m_pDisplay->Width() : m_pDisplay->Height()) : 0;
    // Builds the range a scroll bar would have: at scale 0.5 a 4000-pixel width gives a maximum of
    // 2000, and origin 200 gives position 100, from which a page down goes to 200.
    info.nMax = static_cast<int>(m_Scale * size + 0.5);
    info.nPage = kNavigationMadeUpPage;
    info.nPos = static_cast<int>(m_Scale * (horizontal ? m_RenderOrigin.x : m_RenderOrigin.y));
  } else if (!::GetScrollInfo(m_hWnd, bar, &info)) {
    return -1;
  }
  const int low = horizontal ? 0 : info.nMin;
  const int page = static_cast<int>(info.nPage);
  switch (code) {
    case SB_LINEUP:
      return std::max(low, info.nPos - 1);
    case SB_LINEDOWN:
      return std::min(info.nMax, info.nPos + 1);
    case SB_PAGEUP:
      return info.nPos <= info.nMin ? -1 : std::max(info.nMin, info.nPos - page);
    case SB_PAGEDOWN:
      return info.nPos >= info.nMax ? -1 : std::min(info.nMax, info.nPos + page);
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      return static_cast<int>(thumb);
    case SB_TOP:
      return low;
    case SB_BOTTOM:
      // May lie beyond the last useful position; ScrollPos limits it to the scaled size less the
      // visible area.
      return info.nMax;
    default:
      return -1;
  }
}

void VXPIPWnd::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
  const int position = ScrollRequest(SB_HORZ, nSBCode, nPos);
  if (position < 0) return;
  // The -1 keeps the vertical position.
  ScrollPos(position, -1, true, true);
  Invalidate(FALSE);
}

void VXPIPWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
  const int position = ScrollRequest(SB_VERT, nSBCode, nPos);
  if (position < 0) return;
  ScrollPos(-1, position, true, true);
  Invalidate(FALSE);
}

// ---- linked windows

void VXPIPWnd::AddLinkedWindow(VXPIPWnd* pWnd) {
  if (pWnd && pWnd != this && !IsLinkedWindow(pWnd)) m_LinkedWindows.push_back(pWnd);
}

void VXPIPWnd::RemoveLinkedWindow(VXPIPWnd* pWnd) {
  m_LinkedWindows.erase(std::remove(m_LinkedWindows.begin(), m_LinkedWindows.end(), pWnd), m_LinkedWindows.end());
}

bool VXPIPWnd::IsLinkedWindow(const VXPIPWnd* pWnd) const {
  return std::find(m_LinkedWindows.begin(), m_LinkedWindows.end(), pWnd) != m_LinkedWindows.end();
}

void VXPIPWnd::ClearLinkedWindows() { m_LinkedWindows.clear(); }

// Posts instead of sending, so the receivers act later and read the sender's state at that time.
// Holding Ctrl moves this window alone.
void VXPIPWnd::UpdateLinkedWindows(ELinkMsg code) {
  if (!m_Config.linkedWindows || VXGUIKeyboard::CTRLPressed()) return;
  for (VXPIPWnd* linked : m_LinkedWindows)
    if (linked->GetSafeHwnd()) linked->PostMessage(m_RegMsg, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(this));
}

// Must be matched by LeaveLinkedWindows before the object goes, or the shared list keeps a dead
// pointer.
void VXPIPWnd::JoinLiveWindows() {
  NavigationLiveWindows& live = NavigationLive();
  std::lock_guard<std::mutex> guard(live.lock);
  live.windows.push_back(this);
}

// Afterwards, messages this window had already posted are refused, since no live window lists it
// as a sender.
void VXPIPWnd::LeaveLinkedWindows() {
  NavigationLiveWindows& live = NavigationLive();
  std::lock_guard<std::mutex> guard(live.lock);
  live.windows.erase(std::remove(live.windows.begin(), live.windows.end(), this), live.windows.end());
  for (VXPIPWnd* other : live.windows) other->RemoveLinkedWindow(this);
  m_LinkedWindows.clear();
}

LRESULT VXPIPWnd::OnPIPWndMessage(WPARAM wParam, LPARAM lParam) {
  // The sender's address is read only while the sender is in this window's
  // own list: a window that went has left every list.
  auto* sender = reinterpret_cast<VXPIPWnd*>(lParam);
  if (!sender || sender == this || !IsLinkedWindow(sender)) return 0;
  switch (static_cast<ELinkMsg>(wParam)) {
    // Both windows move by the same number of image pixels, whatever their scales. A sender going
    // from 100 to 150 has delta -50; a receiver at origin 30 and scale 2 then asks for 2 * 80 =
    // 160, which is origin 80.
    case LinkScroll:
      // A move past the top or left edge stops there.
      ScrollPos(std::max(0, static_cast<int>(m_Scale * (m_RenderOrigin.x - sender->m_ScrollDelta[0]) + 0.5)),
                std::max(0, static_cast<int>(m_Scale * (m_RenderOrigin.y - sender->m_ScrollDelta[1]) + 0.5)), false,
                false);
      Invalidate(FALSE);
      UpdateWindow();
      break;
    case LinkScale:
      // With both link arguments false the change ends here instead of returning to the sender.
      SetScale(sender->m_Scale, false, false);
      Invalidate(FALSE);
      break;
    case LinkFit:
      InnerSetFitToWindow(sender->GetFitToWindow(), false);
      break;
  }
  return 0;
}
