// CRKSlideShowWnd: layout, full screen and the stored placements of the
// framed and the full-screen window.
#include <cstring>

#include "base/VXBlob.h"
#include "gui/MultiMonitor.h"
#include "sq/VXSettingsStore.h"
#include "src/app/viewer/RKSlideShowRibbon.h"
#include "src/app/viewer/RKSlideShowWnd.h"
#include "src/app/viewer/RKSlideShowWndHandler.h"
#include "src/app/viewer/RKSlideShowWndLoaderDel.h"
#include "ui/Monitors.h"
#include "ui/WinUser.h"

namespace {

// A stored placement is the 44-byte record or nothing.
constexpr UINT kSlideShowPlacementBytes = sizeof(WINDOWPLACEMENT);
// Milliseconds. Setting a running timer again restarts it, so a burst of size messages while the
// frame is dragged ends in one layout.
constexpr UINT kSlideShowPlacementLayoutDelay = 200;
constexpr UINT kSlideShowPlacementShowDelay = 100;
constexpr int kSlideShowPlacementInset = 100;
// The frame's extended styles a full-screen window drops (the static edge,
// and the window and client edges of an overlapped window).
constexpr DWORD kSlideShowPlacementEdges = 0x00020000L | 0x00000100L | WS_EX_CLIENTEDGE;

}  // namespace

// Without a window the monitor found last is kept.
void CRKSlideShowWnd::DetermineMonitor() {
  if (m_hWnd) m_hMonitor = CMultiMonitor().GetMonitorFromWindow(m_hWnd);
}

void CRKSlideShowWnd::OnSize(UINT nType, int cx, int cy) {
  CRKCommandBarsSiteBase::OnSize(nType, cx, cy);
  ::SetTimer(m_hWnd, eTimerLayout, kSlideShowPlacementLayoutDelay, nullptr);
}

// With delay set it only restarts the layout timer and returns; showCurrent is then not
// remembered.
void CRKSlideShowWnd::RecalcLayout(bool delay, bool showCurrent) {
  if (!m_hWnd) return;
  if (delay) {
    ::SetTimer(m_hWnd, eTimerLayout, kSlideShowPlacementLayoutDelay, nullptr);
    return;
  }
  CRect client;
  GetClientRect(&client);
  // The ribbon's strip has the height of its buttons; without a ribbon window none.
  const int height = m_pRibbon ? m_pRibbon->GetButtonSize() : 0;
  // The strip lies along the bottom edge: a client 1080 high with 64 pixel buttons gives rows 1016
  // to 1080.
  const CRect ribbon(client.left, client.bottom - height, client.right, client.bottom);
  if (ribbon != m_rcRibbon) {
    // Hidden while m_rcRibbon still holds the old strip; the new one is stored afterwards.
    HideRibbon();
    m_rcRibbon = ribbon;
  }
  DetermineMonitor();
  // The loader composes slides at the screen size it remembers, so cached ones do not fit a client
  // of another size.
  if (m_pLoader && m_pLoader->GetScreenSize() != client.Size()) ResetCache(true);
  if (m_pHandler) m_pHandler->OnSize();
  if (showCurrent && GetSlideCount() > 0) {
    m_nTarget = GetCurrentIndex();
    ::SetTimer(m_hWnd, eTimerShowTarget, kSlideShowPlacementShowDelay, nullptr);
  }
  Invalidate(FALSE);
}

void CRKSlideShowWnd::OnGetMinMaxInfo(MINMAXINFO* lpMMI) {
  CRKCommandBarsSiteBase::OnGetMinMaxInfo(lpMMI);
  // Lets the full-screen window grow to the whole monitor. Before its rectangle is known, the
  // default limits stand.
  if (!IsFullScreen() || m_rcMonitor.IsRectEmpty()) return;
  lpMMI->ptMaxSize = CPoint(m_rcMonitor.Width(), m_rcMonitor.Height());
  lpMMI->ptMaxTrackSize = lpMMI->ptMaxSize;
}

void CRKSlideShowWnd::SetFullScreen(bool on) {
  if (!m_hWnd) return;
  CRKSlideShow::SOptions& options = m_settings.m_options;
  const bool stayOnTop = options.Has(CRKSlideShow::eFlagStayOnTop);
  // Owned but top-level: the view stays the owner that hears the show end.
  CWnd* owner = GetOwner();
  try {
    ShowWindow(SW_HIDE);
    if (on) {
      if (stayOnTop) ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      // Must come before the style and flag changes, while the window still has its frame and the
      // placement goes under the framed window's key. A child window has no placement of its own
      // to keep.
      if (!IsFullScreen() && !(GetStyle() & WS_CHILD)) SavePlacement();
      {
        // The loader copies the options under the cache lock at the start of each round, so the
        // flag is changed under it too.
        CSingleLock lock(&m_cacheLock, TRUE);
        options.m_dwFlags |= CRKSlideShow::eFlagFullScreen;
      }
      ModifyStyle(WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_THICKFRAME, WS_POPUP, 0);
      ModifyStyleEx(kSlideShowPlacementEdges, 0, 0);
      SetParent(owner);
      m_savedPlacement.length = 0;
      if (::GetWindowPlacement(m_hWnd, &m_savedPlacement)) m_savedPlacement.length = kSlideShowPlacementBytes;
      CMultiMonitor monitors;
      MONITORINFOEXW info{};
      m_hMonitor = monitors.GetMonitorFromWindow(m_hWnd);
      // The monitor's full rectangle, not its work area, so the taskbar is covered as well. If the
      // query fails, the primary rectangle is used.
      m_rcMonitor = monitors.GetMonitorInfoW(m_hMonitor.load(), &info) ? CRect(info.rcMonitor) : monitors.GetPrimaryWindowRect();
      ::SetWindowPos(m_hWnd, nullptr, m_rcMonitor.left, m_rcMonitor.top, m_rcMonitor.Width(), m_rcMonitor.Height(),
                     SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
      BringWindowToTop();
    } else {
      if (stayOnTop) ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      // Saved before the flag is cleared, so that it goes under the full-screen key.
      if (IsFullScreen()) SavePlacement();
      {
        CSingleLock lock(&m_cacheLock, TRUE);
        options.m_dwFlags &= ~DWORD(CRKSlideShow::eFlagFullScreen);
      }
      ModifyStyle(WS_CHILD | WS_VISIBLE | WS_POPUP, WS_OVERLAPPEDWINDOW, SWP_FRAMECHANGED);
      SetParent(owner);
      // Comes after the flag is cleared, because the key to read is chosen by IsFullScreen().
      RestorePlacement();
    }
  } catch (...) {
    LogException(__LINE__);
  }
  // Outside the try block, so that the window hidden at the start is shown again even after an
  // exception.
  ShowWindow(SW_SHOW);
  SetFocus();
  RecalcLayout(true, false);
  Invalidate(TRUE);
}

// The framed and the full-screen window have separate keys, so neither overwrites the other's
// placement. If Windows cannot report one, the stored record stays.
void CRKSlideShowWnd::SavePlacement() {
  if (!m_hWnd || (GetStyle() & WS_CHILD)) return;
  WINDOWPLACEMENT placement{};
  placement.length = kSlideShowPlacementBytes;
  if (!::GetWindowPlacement(m_hWnd, &placement)) return;
  VXBlob blob;
  blob.Create(kSlideShowPlacementBytes, reinterpret_cast<const BYTE*>(&placement));
  VXSettingsStore::Instance()->SetBlobU(PlacementKey(IsFullScreen()), blob);
}

void CRKSlideShowWnd::RestorePlacement() {
  if (!m_hWnd) return;
  VXBlob blob;
  VXSettingsStore* store = VXSettingsStore::Instance();
  if (!store->GetBlobU(PlacementKey(IsFullScreen()), blob)) {
    CRect desktop = CMultiMonitor().GetPrimaryWindowRect();
    // A 1920 by 1080 rectangle leaves 1720 by 880 at 100, 100. One too small for the inset falls
    // back to a fixed 550 by 350 window.
    desktop.DeflateRect(kSlideShowPlacementInset, kSlideShowPlacementInset);
    if (desktop.IsRectEmpty()) desktop = CRect(50, 50, 600, 400);
    MoveWindow(&desktop, TRUE);
  } else if (blob.Size() == kSlideShowPlacementBytes) {
    WINDOWPLACEMENT placement{};
    // Copied only if the size matches exactly. A record of another size is ignored and the window
    // stays where it is.
    std::memcpy(&placement, blob.Buffer(), kSlideShowPlacementBytes);
    placement.flags &= ~UINT(WPF_RESTORETOMAXIMIZED);
    // Remembered before the command is overwritten with SW_HIDE, which keeps SetWindowPlacement
    // from showing the window too early.
    const bool maximized = placement.showCmd == SW_SHOWMAXIMIZED;
    placement.showCmd = SW_HIDE;
    ShowWindow(SW_HIDE);
    // The stored position may lie on a monitor that is no longer there, so it is adjusted before
    // use.
    CMultiMonitor().AdjustWindowPlacement(this, placement, true);
    ::SetWindowPlacement(m_hWnd, &placement);
    // Posted rather than sent, so the window is maximised only after the caller has finished and
    // shown it.
    if (maximized) PostMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  }
  DetermineMonitor();
}
