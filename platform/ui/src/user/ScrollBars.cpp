// The scroll bars of a window: their range, page and position kept with
// the window, and the scrolling of its children.
#include <algorithm>
#include <memory>
#include <vector>

#include "ui/WinUser.h"

namespace {

struct ScrollBarsState {
  SCROLLINFO bars[2]{};
};

// The key under which the window keeps its bars.
const char kScrollBarsKey = 0;

std::shared_ptr<ScrollBarsState> ScrollBarsOf(HWND hwnd, bool make) {
  auto state = std::static_pointer_cast<ScrollBarsState>(plat::ui::GetWindowAttachment(hwnd, &kScrollBarsKey));
  if (!state && make && IsWindow(hwnd)) {
    state = std::make_shared<ScrollBarsState>();
    if (!plat::ui::SetWindowAttachment(hwnd, &kScrollBarsKey, state)) return nullptr;
  }
  return state;
}

bool ScrollBarsIsWindowBar(int bar) { return bar == SB_HORZ || bar == SB_VERT; }

void ScrollBarsClamp(SCROLLINFO& bar) {
  const long long span = static_cast<long long>(bar.nMax) - bar.nMin + 1;
  bar.nPage = static_cast<UINT>(std::clamp<long long>(bar.nPage, 0, std::max<long long>(span, 0)));
  const long long last = static_cast<long long>(bar.nMax) - std::max<long long>(static_cast<long long>(bar.nPage) - 1, 0);
  bar.nPos = static_cast<int>(std::clamp<long long>(bar.nPos, bar.nMin, std::max<long long>(last, bar.nMin)));
  bar.nTrackPos = bar.nPos;
}

// Shown while there is something to scroll, or kept when asked.
void ScrollBarsShow(HWND hwnd, int bar, const SCROLLINFO& info, bool keep) {
  const LONG_PTR flag = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  const long long span = static_cast<long long>(info.nMax) - info.nMin + 1;
  const bool shown = keep || (span > 0 && static_cast<long long>(info.nPage) < span && info.nMax > info.nMin);
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  const LONG_PTR changed = shown ? (style | flag) : (style & ~flag);
  if (changed != style) SetWindowLongPtrW(hwnd, GWL_STYLE, changed);
}

}  // namespace

int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL) {
  if (!lpsi || !ScrollBarsIsWindowBar(nBar)) return 0;
  std::shared_ptr<ScrollBarsState> state = ScrollBarsOf(hwnd, true);
  if (!state) return 0;
  SCROLLINFO& bar = state->bars[nBar];
  if (lpsi->fMask & SIF_RANGE) {
    bar.nMin = lpsi->nMin;
    bar.nMax = lpsi->nMax;
  }
  if (lpsi->fMask & SIF_PAGE) bar.nPage = lpsi->nPage;
  if (lpsi->fMask & SIF_POS) bar.nPos = lpsi->nPos;
  ScrollBarsClamp(bar);
  if (lpsi->fMask & (SIF_RANGE | SIF_PAGE)) ScrollBarsShow(hwnd, nBar, bar, (lpsi->fMask & SIF_DISABLENOSCROLL) != 0);
  return bar.nPos;
}

BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
  if (!lpsi || !ScrollBarsIsWindowBar(nBar) || !IsWindow(hwnd)) return FALSE;
  std::shared_ptr<ScrollBarsState> state = ScrollBarsOf(hwnd, false);
  const SCROLLINFO bar = state ? state->bars[nBar] : SCROLLINFO{};
  if (lpsi->fMask & SIF_RANGE) {
    lpsi->nMin = bar.nMin;
    lpsi->nMax = bar.nMax;
  }
  if (lpsi->fMask & SIF_PAGE) lpsi->nPage = bar.nPage;
  if (lpsi->fMask & SIF_POS) lpsi->nPos = bar.nPos;
  if (lpsi->fMask & SIF_TRACKPOS) lpsi->nTrackPos = bar.nTrackPos;
  return TRUE;
}

int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw) {
  const int before = GetScrollPos(hWnd, nBar);
  SCROLLINFO info{sizeof(info), SIF_POS, 0, 0, 0, nPos, 0};
  SetScrollInfo(hWnd, nBar, &info, bRedraw);
  return before;
}

int GetScrollPos(HWND hWnd, int nBar) {
  SCROLLINFO info{sizeof(info), SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(hWnd, nBar, &info) ? info.nPos : 0;
}

BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw) {
  if (!ScrollBarsIsWindowBar(nBar) || !IsWindow(hWnd)) return FALSE;
  SCROLLINFO info{sizeof(info), SIF_RANGE, nMinPos, nMaxPos, 0, 0, 0};
  SetScrollInfo(hWnd, nBar, &info, bRedraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos) {
  SCROLLINFO info{sizeof(info), SIF_RANGE, 0, 0, 0, 0, 0};
  if (!lpMinPos || !lpMaxPos || !GetScrollInfo(hWnd, nBar, &info)) return FALSE;
  *lpMinPos = info.nMin;
  *lpMaxPos = info.nMax;
  return TRUE;
}

BOOL ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect) {
  if (!IsWindow(hWnd)) return FALSE;
  if (!lpRect) {
    // The children as they are now: a move may make or destroy windows.
    std::vector<HWND> children;
    for (HWND child = GetWindow(hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) children.push_back(child);
    for (HWND child : children) {
      RECT at{};
      if (!GetWindowRect(child, &at)) continue;
      POINT origin{at.left, at.top};
      RECT parent{};
      GetWindowRect(hWnd, &parent);
      MoveWindow(child, origin.x - parent.left + XAmount, origin.y - parent.top + YAmount, at.right - at.left,
                 at.bottom - at.top, FALSE);
    }
  }
  return InvalidateRect(hWnd, lpClipRect ? lpClipRect : lpRect, TRUE);
}
