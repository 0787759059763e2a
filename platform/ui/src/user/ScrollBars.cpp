// The scroll bars of a window and of "SCROLLBAR" controls: their range,
// page, position, drag and arrows kept with the window, what the user's
// scrolling sends, and the scrolling of a window's children.
#include <algorithm>
#include <memory>
#include <vector>

#include "user/GuiHost.h"
#include "ui/WinUser.h"

namespace {

// Keeps each window's scroll bar values in an attachment on the window and turns the user's
// scrolling into messages. Range, page and position changes go through SetScrollInfo, which clamps
// them, updates the style bits and tells the GUI host; the other readers and setters of those
// values build on it and GetScrollInfo. ScreenScrolled runs the other way: it sends WM_HSCROLL or
// WM_VSCROLL and leaves nPos alone, so the thumb settles where the receiver set the position.
// State for a window's own bars appears on first write, while SB_CTL works only after
// MakeScrollBarControl.
struct ScrollBarsState {
  // SB_HORZ, SB_VERT and SB_CTL.
  SCROLLINFO bars[3]{};
  // True from the first SB_THUMBTRACK until SB_THUMBPOSITION or SB_ENDSCROLL; meanwhile nTrackPos
  // may differ from nPos.
  bool tracking[3]{};
  UINT disabledArrows[3]{};
  // Set only by MakeScrollBarControl; without it, SB_CTL calls on the window find no bar.
  bool control = false;
};

// The key under which the window keeps its bars.
const char kScrollBarsKey = 0;

// Null when the window is dead, or has no bars yet and make is false. The returned reference keeps
// the state alive even if the window is destroyed during the call.
std::shared_ptr<ScrollBarsState> ScrollBarsOf(HWND hwnd, bool make) {
  auto state = std::static_pointer_cast<ScrollBarsState>(plat::ui::GetWindowAttachment(hwnd, &kScrollBarsKey));
  if (!state && make && IsWindow(hwnd)) {
    state = std::make_shared<ScrollBarsState>();
    if (!plat::ui::SetWindowAttachment(hwnd, &kScrollBarsKey, state)) return nullptr;
  }
  return state;
}

bool ScrollBarsIsWindowBar(int bar) { return bar == SB_HORZ || bar == SB_VERT; }

// The bars a call may touch: a window's own two, or a control's one.
std::shared_ptr<ScrollBarsState> ScrollBarsFor(HWND hwnd, int bar, bool make) {
  if (ScrollBarsIsWindowBar(bar)) return ScrollBarsOf(hwnd, make);
  if (bar != SB_CTL) return nullptr;
  // make is ignored for SB_CTL, so a write to an ordinary window cannot turn it into a control.
  std::shared_ptr<ScrollBarsState> state = ScrollBarsOf(hwnd, false);
  return state && state->control ? state : nullptr;
}

void ScrollBarsTell(HWND hwnd, int bar) {
  if (plat::ui::detail::GuiHost* host = plat::ui::detail::RunningGuiHost()) host->ScrollBarChanged(hwnd, bar);
}

// The last position the thumb can take: the page's last line on the range's.
int ScrollBarsLastPos(const SCROLLINFO& bar) {
  // With range 0..100 and page 10 the last position is 100 - 9 = 91; pages 0 and 1 both give 100.
  // The 64-bit arithmetic keeps extreme ranges from overflowing.
  const long long last = static_cast<long long>(bar.nMax) - std::max<long long>(static_cast<long long>(bar.nPage) - 1, 0);
  return static_cast<int>(std::max<long long>(last, bar.nMin));
}

// std::clamp needs its low bound not above its high one; ScrollBarsLastPos ensures that by never
// going below nMin, even for a reversed range.
int ScrollBarsWithin(const SCROLLINFO& bar, int pos) { return std::clamp(pos, bar.nMin, ScrollBarsLastPos(bar)); }

void ScrollBarsClamp(SCROLLINFO& bar, bool tracking) {
  const long long span = static_cast<long long>(bar.nMax) - bar.nMin + 1;
  // The page is limited before the position, because the last position depends on it. For 0..100 a
  // page of 500 becomes 101, which leaves 0 as the only position.
  bar.nPage = static_cast<UINT>(std::clamp<long long>(bar.nPage, 0, std::max<long long>(span, 0)));
  bar.nPos = ScrollBarsWithin(bar, bar.nPos);
  // A drag keeps its thumb where the user holds it while the window scrolls.
  bar.nTrackPos = tracking ? ScrollBarsWithin(bar, bar.nTrackPos) : bar.nPos;
}

void ScrollBarsSetStyle(HWND hwnd, int bar, bool shown) {
  const LONG_PTR flag = bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL;
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  const LONG_PTR changed = shown ? (style | flag) : (style & ~flag);
  if (changed != style) SetWindowLongPtrW(hwnd, GWL_STYLE, changed);
}

// Shown while there is something to scroll, or kept when asked.
void ScrollBarsShow(HWND hwnd, int bar, const SCROLLINFO& info, bool keep) {
  const long long span = static_cast<long long>(info.nMax) - info.nMin + 1;
  // The range counts both ends: 0..100 spans 101, so page 100 shows the bar and page 101 hides it.
  ScrollBarsSetStyle(hwnd, bar, keep || (span > 0 && static_cast<long long>(info.nPage) < span && info.nMax > info.nMin));
}

bool ScrollBarsIsVertical(HWND hwnd, int bar) {
  if (bar == SB_CTL) return (GetWindowLongPtrW(hwnd, GWL_STYLE) & SBS_VERT) != 0;
  return bar == SB_VERT;
}

// Line and page codes towards an end whose arrow is disabled.
bool ScrollBarsBlocked(UINT disabled, UINT code) {
  // Thumb codes and SB_ENDSCROLL belong to neither direction, so disabled arrows never stop a drag
  // or its end.
  const bool towardsStart = code == SB_LINEUP || code == SB_PAGEUP || code == SB_TOP;
  const bool towardsEnd = code == SB_LINEDOWN || code == SB_PAGEDOWN || code == SB_BOTTOM;
  return (towardsStart && (disabled & ESB_DISABLE_LTUP)) || (towardsEnd && (disabled & ESB_DISABLE_RTDN));
}

}  // namespace

// Fields not named in fMask keep their values. The result is the position after clamping, or 0
// when there is no such bar, which a caller cannot tell from a real position 0.
int SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL) {
  if (!lpsi) return 0;
  std::shared_ptr<ScrollBarsState> state = ScrollBarsFor(hwnd, nBar, true);
  if (!state) return 0;
  SCROLLINFO& bar = state->bars[nBar];
  if (lpsi->fMask & SIF_RANGE) {
    bar.nMin = lpsi->nMin;
    bar.nMax = lpsi->nMax;
  }
  if (lpsi->fMask & SIF_PAGE) bar.nPage = lpsi->nPage;
  if (lpsi->fMask & SIF_POS) bar.nPos = lpsi->nPos;
  ScrollBarsClamp(bar, state->tracking[nBar]);
  const int pos = bar.nPos;
  // A change of position alone leaves visibility as it is, so a bar hidden by ShowScrollBar stays
  // hidden until its range or page is set.
  if (ScrollBarsIsWindowBar(nBar) && (lpsi->fMask & (SIF_RANGE | SIF_PAGE)))
    ScrollBarsShow(hwnd, nBar, bar, (lpsi->fMask & SIF_DISABLENOSCROLL) != 0);
  ScrollBarsTell(hwnd, nBar);
  return pos;
}

BOOL GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi) {
  if (!lpsi || !IsWindow(hwnd)) return FALSE;
  std::shared_ptr<ScrollBarsState> state = ScrollBarsFor(hwnd, nBar, false);
  // A window's own bar that was never set reads as all zeros and succeeds; SB_CTL on a window that
  // is no control fails.
  if (!state && !ScrollBarsIsWindowBar(nBar)) return FALSE;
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

// Returns the position before the change, which is also 0 when the bar could not be read.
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
  // SetScrollInfo returns a position, not success, so the bar is looked up here first to give the
  // BOOL.
  if (!ScrollBarsFor(hWnd, nBar, true)) return FALSE;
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

// Changes only the style bit of a window's bar; the next range or page change decides visibility
// anew.
BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow) {
  if (!IsWindow(hWnd)) return FALSE;
  if (wBar == SB_CTL) return ShowWindow(hWnd, bShow ? SW_SHOW : SW_HIDE), TRUE;
  if (!ScrollBarsIsWindowBar(wBar) && wBar != SB_BOTH) return FALSE;
  for (int bar : {SB_HORZ, SB_VERT}) {
    if (wBar != SB_BOTH && wBar != bar) continue;
    ScrollBarsSetStyle(hWnd, bar, bShow != FALSE);
    ScrollBarsTell(hWnd, bar);
  }
  return TRUE;
}

// TRUE only when the arrows of at least one bar really changed; repeating the same call gives
// FALSE.
BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows) {
  const int which = static_cast<int>(wSBflags);
  if (which != SB_BOTH && !ScrollBarsFor(hWnd, which, true)) return FALSE;
  bool changed = false;
  for (int bar : {SB_HORZ, SB_VERT, SB_CTL}) {
    // SB_BOTH means the window's two own bars and passes over SB_CTL.
    if (which == SB_BOTH ? bar == SB_CTL : which != bar) continue;
    std::shared_ptr<ScrollBarsState> state = ScrollBarsFor(hWnd, bar, true);
    if (!state || state->disabledArrows[bar] == (wArrows & ESB_DISABLE_BOTH)) continue;
    state->disabledArrows[bar] = wArrows & ESB_DISABLE_BOTH;
    changed = true;
    ScrollBarsTell(hWnd, bar);
  }
  return changed ? TRUE : FALSE;
}

UINT GetScrollBarDisabledArrows(HWND hWnd, int nBar) {
  std::shared_ptr<ScrollBarsState> state = ScrollBarsFor(hWnd, nBar, false);
  return state ? state->disabledArrows[nBar] : 0;
}

// No pixels are copied: the area is invalidated and painted again. Children move only when lpRect
// is null, and the clip rectangle takes precedence over lpRect for the invalidation.
BOOL ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect) {
  if (!IsWindow(hWnd)) return FALSE;
  if (!lpRect) plat::ui::MoveChildWindows(hWnd, XAmount, YAmount);
  return InvalidateRect(hWnd, lpClipRect ? lpClipRect : lpRect, TRUE);
}

void plat::ui::MoveChildWindows(HWND hwnd, int dx, int dy) {
  // The children as they are now: a move may make or destroy windows.
  std::vector<HWND> children;
  for (HWND child = GetWindow(hwnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) children.push_back(child);
  RECT parent{};
  GetWindowRect(hwnd, &parent);
  for (HWND child : children) {
    RECT at{};
    if (!GetWindowRect(child, &at)) continue;
    // GetWindowRect gives screen coordinates but MoveWindow takes a child's place within its
    // parent. A parent at 100 and a child at 130 moved by -5 give 25.
    MoveWindow(child, at.left - parent.left + dx, at.top - parent.top + dy, at.right - at.left, at.bottom - at.top,
               FALSE);
  }
}

namespace plat::ui::detail {

// Must run before any SB_CTL call on the window; the control's WM_NCCREATE does so before setting
// its first range.
bool MakeScrollBarControl(HWND hwnd) {
  std::shared_ptr<ScrollBarsState> state = ScrollBarsOf(hwnd, true);
  if (!state) return false;
  state->control = true;
  ScrollBarsTell(hwnd, SB_CTL);
  return true;
}

// True when the message was sent; false for an unknown code, a blocked direction, a missing bar or
// a control without a parent.
bool ScreenScrolled(HWND hwnd, int bar, UINT code, int thumb) {
  std::shared_ptr<ScrollBarsState> state = ScrollBarsFor(hwnd, bar, false);
  if (!state || code > SB_ENDSCROLL || ScrollBarsBlocked(state->disabledArrows[bar], code)) return false;
  SCROLLINFO& info = state->bars[bar];
  // Tracking is set before the message goes out, so a handler that calls SetScrollPos does not
  // overwrite the dragged position.
  if (code == SB_THUMBTRACK) {
    state->tracking[bar] = true;
    info.nTrackPos = ScrollBarsWithin(info, thumb);
  }
  // SB_THUMBPOSITION ignores the thumb argument and reports the last tracked position. A position
  // of 70000 travels as 4464; the handler can read it whole with SIF_TRACKPOS.
  const int track = info.nTrackPos;
  const UINT message = ScrollBarsIsVertical(hwnd, bar) ? WM_VSCROLL : WM_HSCROLL;
  const bool thumbCode = code == SB_THUMBTRACK || code == SB_THUMBPOSITION;
  // The message's own word holds the low 16 bits of the thumb, as on Windows.
  const WPARAM wParam = code | (thumbCode ? static_cast<WPARAM>(static_cast<WORD>(track & 0xFFFF)) << 16 : 0);
  HWND target = bar == SB_CTL ? GetParent(hwnd) : hwnd;
  const LPARAM lParam = bar == SB_CTL ? reinterpret_cast<LPARAM>(hwnd) : 0;
  if (target) SendMessageW(target, message, wParam, lParam);
  // The handler may have destroyed the window, so the state is looked up again before the drag is
  // ended.
  if (code == SB_THUMBPOSITION || code == SB_ENDSCROLL) {
    // The drag is over: the thumb shows the position the window kept.
    if (std::shared_ptr<ScrollBarsState> after = ScrollBarsFor(hwnd, bar, false)) {
      after->tracking[bar] = false;
      after->bars[bar].nTrackPos = after->bars[bar].nPos;
    }
  }
  ScrollBarsTell(hwnd, bar);
  return target != nullptr;
}

// Unlike GetScrollInfo, this fails for a window whose bars were never set.
bool GetGuiScrollBarState(HWND hwnd, int bar, GuiScrollBarState* out) {
  std::shared_ptr<ScrollBarsState> state = ScrollBarsFor(hwnd, bar, false);
  if (!out || !state) return false;
  out->info = state->bars[bar];
  // SetScrollInfo never stores the size or mask, so they are filled in for the copy.
  out->info.cbSize = sizeof(SCROLLINFO);
  out->info.fMask = SIF_ALL;
  out->disabledArrows = state->disabledArrows[bar];
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  out->shown = bar == SB_CTL ? true : (style & (bar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) != 0;
  return true;
}

}  // namespace plat::ui::detail
